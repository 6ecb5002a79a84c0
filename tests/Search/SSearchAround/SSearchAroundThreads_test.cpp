/*
 * Drives one search over 200000 tiles of one candidate each and lets a second thread call Abort
 * once the provider's step hook has seen tile 10. An atomic flag carries that signal, so the abort
 * comes after reading has begun. The results are checked after the join.
 */
#include "Search/SSearchAround/SearchAroundScripts.h"
#include "support/PlatformFixture.h"

#include <atomic>
#include <memory>
#include <thread>

namespace {
namespace SSearchAroundThreads_test {

using qortest::ScriptedController;
using qortest::ScriptedProvider;
using qortest::TScriptedCandidate;

// The abort flag is set by another thread while the run reads its tiles: the run stops at the next
// tile with error 11 and keeps what it found, without a data race on the flag.
class SearchAroundThreads : public qortest::PlatformTest {};

TEST_F(SearchAroundThreads, AbortFromAnotherThreadMidRun)
{
    std::unique_ptr<TLocationSearchInfo> request(new TLocationSearchInfo());
    TLocationSearchInfo& info = *request;
    info.m_input.m_type = TSearchInput::eAround;
    info.m_input.m_maxMatches = 1000;
    std::unique_ptr<CSearchResults> list(new CSearchResults());
    CSearchResults& results = *list;
    std::unique_ptr<CSSearchAround> made(new CSSearchAround(nullptr, &info, &results, nullptr, nullptr, 0));
    CSSearchAround& driver = *made;
    std::unique_ptr<ScriptedController> scriptedController(new ScriptedController());
    std::unique_ptr<ScriptedProvider> scriptedProvider(new ScriptedProvider());
    ScriptedController& controller = *scriptedController;
    ScriptedProvider& provider = *scriptedProvider;
    // The list is long so that the abort arrives with tiles still unread, which the last
    // expectation depends on.
    const unsigned tiles = 200000;
    for (unsigned t = 1; t <= tiles; ++t) {
        controller.m_tileList.push_back(t);
        TScriptedCandidate c;
        c.distance = t;
        c.name = u"x";
        provider.m_tiles[t] = {c};
    }
    std::atomic<bool> started{false};
    // The release store pairs with the acquire load in the waiting thread.
    provider.m_onStep = [&](unsigned tile, size_t) {
        if (tile == 10)
            started.store(true, std::memory_order_release);
    };
    std::thread canceller([&] {
        while (!started.load(std::memory_order_acquire))
            std::this_thread::yield();
        info.Abort();
    });
    const bool ok = driver.SearchLocations(&controller, &provider, 0xFFFFFFFF);
    canceller.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(info.GetError(), 11u);
    // Tiles 1 to 10 give one result each, and the tile being read when the flag rises is finished
    // first. The maximum of 1000 cannot cut the list below ten.
    EXPECT_GE(results.GetCount(), 10u);
    EXPECT_LT(controller.m_tilesHanded, tiles);
    results.Clear();
}

} // namespace SSearchAroundThreads_test
} // namespace
