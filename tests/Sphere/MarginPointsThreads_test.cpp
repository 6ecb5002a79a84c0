// Building threads compute band points while the render thread flips the cosine factor: every
// strip must come from one factor and its own inverse, never a new factor with an old inverse.
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <support/MathPrinters.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace MarginPointsThreads_test {

using P = pz::Vec2<int>;

// A line whose strip differs between factors 0.5 and 1 in both its sectors and its x offsets.
const P kLine[] = {{0, 0}, {4000, 3000}, {4000, 9000}, {-2000, 12000}, {-6000, 5000}};
const int kN = 5;

std::vector<P> Strip(const CMarginPointsCreator& creator)
{
    std::vector<P> out(4 * kN);
    int count = 0;
    creator.ComputeMarginPoints(kLine, kN, count, 3.f, out.data(), 0.f, nullptr, false, nullptr, nullptr);
    out.resize(count);
    return out;
}

TEST(MarginPointsThreads, StripsNeverMixTwoFactors)
{
    CMarginPointsCreator creator;
    creator.SetCosArcMedian(0.5f);
    const std::vector<P> half = Strip(creator);
    creator.SetCosArcMedian(1.f);
    const std::vector<P> whole = Strip(creator);
    ASSERT_NE(half, whole);

    std::atomic<bool> stop(false), started(false);
    std::thread writer([&] {
        for (int i = 0; i < 20000000 && !stop.load(); ++i) {
            creator.SetCosArcMedian(i % 2 ? 0.5f : 1.f);
            started = true;
        }
        started = true;
    });
    std::atomic<int> mixed(0);
    std::vector<std::thread> builders;
    for (int t = 0; t < 3; ++t)
        builders.emplace_back([&] {
            while (!started.load())
                std::this_thread::yield();
            for (int i = 0; i < 20000; ++i) {
                const std::vector<P> strip = Strip(creator);
                if (strip != half && strip != whole)
                    ++mixed;
                const CMarginPointsCreator::TFactors f = creator.GetFactors();
                if (f.invCosFactor != 1.f / f.cosFactor)
                    ++mixed;
            }
        });
    for (auto& b : builders)
        b.join();
    stop = true;
    writer.join();
    EXPECT_EQ(mixed.load(), 0);
}

} // namespace MarginPointsThreads_test
} // namespace
