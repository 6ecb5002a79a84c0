// Widths of two altitude factors computed on five threads at once: each caller gets its own
// factor's widths, and area scaling reads a whole table of one of them.
#include <Sphere/Layers/PrimitiveData.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace PrimitiveDataThreads_test {

TEST(WidthThreads, EachFactorKeepsItsOwnTable)
{
    const float factors[] = {1.0f, 4.0f};
    // Level 12, entry 5 over 800: 1 + 1600 f / 800.
    const float want[] = {3.0f, 9.0f};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 5; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const int which = (t + i) % 2;
                if (PrimitiveDataPolyLine::GetAdjustedWidthExternal(12, 1.0f, factors[which]) != want[which])
                    wrong.fetch_add(1);
                double w1 = 1.0, w2 = 1.0;
                PrimitiveDataPolyLine::AdjustLineWidths(12, w1, w2, factors[which], true, true);
                const float s1 = (1600.0f / 2500.0f + 1.0f) * 1.11229f;
                const float s4 = (6400.0f / 2500.0f + 1.0f) * 1.11229f;
                if (w1 != double(s1) && w1 != double(s4))
                    wrong.fetch_add(1);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace PrimitiveDataThreads_test
} // namespace
