// The cosine cache of the matching geodesy is one pair per thread: two threads measuring at
// different latitudes never see each other's cosine.
#include <EventSource/MapMatching/LatLon.h>

#include <Platform/Math/Trig.h>

#include <support/StartGate.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
namespace CosineCacheThreads_test {

using esm::mm::TLatLon;

double FastCos(double lat)
{
    return pz::Trig<double>::cos(lat, pz::Trig<double>::eFast);
}

TEST(CosineCacheThreads, EachThreadKeepsItsOwnLatitude)
{
    // The first gate orders north's 0.8 before south's 0.2, the second south's 0.2 before north
    // reads again.
    qortest::StartGate first(2), second(2);
    double northCos = 0, southCos = 0;
    std::thread north([&] {
        TLatLon::CosLatitude(0.8);
        first.Arrive();
        second.Arrive();
        // Within 0.00087 of its own 0.8: still that cosine, whatever the other thread cached.
        northCos = TLatLon::CosLatitude(0.8004);
    });
    std::thread south([&] {
        first.Arrive();
        TLatLon::CosLatitude(0.2);
        second.Arrive();
        southCos = TLatLon::CosLatitude(0.2004);
    });
    north.join();
    south.join();
    EXPECT_EQ(northCos, FastCos(0.8));
    EXPECT_EQ(southCos, FastCos(0.2));
}

TEST(CosineCacheThreads, ConcurrentDistancesUseTheirOwnCosine)
{
    std::atomic<int> wrong{0};
    auto measure = [&](double lat) {
        const TLatLon a(lat, 0.1), b(lat, 0.1 + 1e-4);
        const float expected = a.DistanceTo(b);
        for (int i = 0; i < 100000; ++i) {
            // A detour to the far latitude and back refreshes only this thread's pair.
            TLatLon(lat + 0.3, 0.1).DistanceTo(TLatLon(lat + 0.3, 0.2));
            if (a.DistanceTo(b) != expected || TLatLon::CosLatitude(lat) != FastCos(lat))
                ++wrong;
        }
    };
    std::thread one(measure, 0.2), two(measure, 1.1);
    one.join();
    two.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace CosineCacheThreads_test
} // namespace
