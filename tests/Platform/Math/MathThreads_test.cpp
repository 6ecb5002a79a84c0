// The one-entry result caches of the WGS84 functions under concurrent callers: every thread runs
// its own rotation of queries, each asked twice in a row so that the second answer comes from a
// cache, and every answer must be the one the query has on its own. A cache shared without care
// hands one thread the result stored for another's coordinates (and ThreadSanitizer sees the race).
#include <Platform/Math/Math.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {
namespace MathThreads_test {

namespace {

using Md = pz::Math<double>;

struct Query {
    double L1, O1, L2, O2;
    double dist, angle, bothDist, bothAngle;
};

// Long lines (the ellipsoid) and short ones (the flat path). The short ones' latitudes lie far
// apart, so each recomputes the latitude cosine and its answer does not depend on the query before.
std::vector<Query> Queries()
{
    std::vector<Query> q;
    for (int i = 0; i < 8; ++i) {
        q.push_back({-60.0 + 15 * i, 3.0 * i, 20.0 - 7 * i, 100.0 - 11 * i, 0, 0, 0, 0});
        q.push_back({5.0 + 9 * i, 8.0 + i, 5.01 + 9 * i, 8.013 + i, 0, 0, 0, 0});
    }
    return q;
}

void Answer(Query& q)
{
    Md::GetDistWGS84(q.L1, q.O1, q.L2, q.O2, q.dist);
    Md::GetAngleWGS84(q.L1, q.O1, q.L2, q.O2, q.angle);
    Md::GetDistAndAngleWGS84(q.L1, q.O1, q.L2, q.O2, q.bothDist, q.bothAngle);
}

TEST(MathThreads, CachesNeverMixTwoCalls)
{
    std::vector<Query> expected = Queries();
    for (Query& q : expected)
        Answer(q);

    constexpr int kThreads = 8;
    constexpr int kRounds = 4000;
    std::atomic<int> wrong{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            std::vector<Query> mine = Queries();
            for (int r = 0; r < kRounds; ++r) {
                const std::size_t k = (std::size_t(r) + std::size_t(t) * 3) % mine.size();
                for (int twice = 0; twice < 2; ++twice) {
                    Query q = mine[k];
                    Answer(q);
                    const Query& e = expected[k];
                    if (q.dist != e.dist || q.angle != e.angle || q.bothDist != e.bothDist || q.bothAngle != e.bothAngle)
                        wrong.fetch_add(1);
                }
            }
        });
    }
    go.store(true);
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(MathThreads, LatitudeCosineStaysWithItsLatitude)
{
    constexpr int kThreads = 8;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread alternates between its own two latitudes, far apart.
            const double a = 0.1 * (t + 1), b = -0.1 * (t + 1);
            const double ca = pz::Trig<double>::cos(a, pz::Trig<double>::eFast);
            const double cb = pz::Trig<double>::cos(b, pz::Trig<double>::eFast);
            for (int i = 0; i < 20000; ++i) {
                if (Md::GetCosLatitude(a) != ca || Md::GetCosLatitude(b) != cb)
                    wrong.fetch_add(1);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

} // namespace MathThreads_test
} // namespace
