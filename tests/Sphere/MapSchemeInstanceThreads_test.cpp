// Threads taking the process-wide map scheme resource while its last strong reference goes: a
// taken object is alive and loaded until the taker lets go, and once it is gone nobody gets it.
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <Sphere/MapSchemeData.h>
#include <support/MapSchemeFixture.h>
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace MapSchemeInstanceThreads_test {

using mapcustomization::CMapSchemeResource;

class MapSchemeInstanceThreadsTest : public qortest::MapSchemeFixture {};

TEST_F(MapSchemeInstanceThreadsTest, TakersNeverGetADyingInstance)
{
    mapschemewriter::TMapScheme m;
    m.schemes.emplace_back();
    m.schemes.back().id = std::string("d");
    const std::string bytes = mapschemewriter::WriteMapScheme(m);
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        pz::shared_ptr<CMapSchemeResource> owner = LoadInstance(bytes);
        ASSERT_TRUE(owner);
        std::atomic<int> started{0};
        std::atomic<int> bad{0};
        std::vector<std::thread> takers;
        for (int t = 0; t < kThreads; ++t) {
            takers.emplace_back([&]() {
                bool counted = false;
                // Ends once the instance is gone: nothing makes a new one.
                for (;;) {
                    const pz::shared_ptr<CMapSchemeResource> taken = CMapSchemeResource::Instance(nullptr);
                    if (!taken)
                        break;
                    if (!taken->GetData() || taken->GetSchemeCount() != 1 ||
                        taken->GetDefScheme().GetId().Compare("d") != 0)
                        ++bad;
                    if (!counted) {
                        counted = true;
                        ++started;
                    }
                }
                if (!counted)
                    ++started;
            });
        }
        // Let the first takers in before the owner lets go; a bounded spin, not a timing guess.
        while (started.load() < kThreads / 2)
            std::this_thread::yield();
        owner.reset();
        for (std::thread& t : takers)
            t.join();
        EXPECT_EQ(bad.load(), 0);
        EXPECT_FALSE(CMapSchemeResource::Instance(nullptr));
    }
}

} // namespace MapSchemeInstanceThreads_test
} // namespace
