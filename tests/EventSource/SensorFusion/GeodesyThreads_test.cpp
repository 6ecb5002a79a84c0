#include <EventSource/SensorFusion/Geodesy.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {
namespace GeodesyThreads_test {

// Two fusion instances on two threads, each mostly at its own latitude and every fourth call a
// step beyond the cache's reach: an answer must always be the cosine of a latitude within
// 0.00087 rad of the argument, never one paired with the other thread's latitude.
TEST(FusionCosineThreads, EachThreadKeepsItsLatitude)
{
    std::atomic<int> ready{0};
    auto run = [&ready](double base, long* wrong) {
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int i = 0; i < 1000000; ++i) {
            const double lat = base + (i % 4 == 3) * 0.001;
            const double c = esm::sf::CosLatitude(lat);
            if (!(std::fabs(c - std::cos(lat)) <= 0.00087 + 1e-6))
                ++*wrong;
        }
    };
    long wrongLow = 0, wrongHigh = 0;
    std::thread low(run, 0.1, &wrongLow);
    std::thread high(run, 1.2, &wrongHigh);
    low.join();
    high.join();
    EXPECT_EQ(wrongLow, 0);
    EXPECT_EQ(wrongHigh, 0);
}

} // namespace GeodesyThreads_test
} // namespace
