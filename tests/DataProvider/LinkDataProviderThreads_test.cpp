/*
 * Puts the link provider under two threads' worth of stress: a nearest-link walk whose callback
 * calls back into the controller, and two readers decoding the names of one tile at once. Both
 * tests get their tile from Provide, which hands the links to a provider, marks tile 0x80 as
 * cached and waits for the load. The walk runs through Finishes, so a deadlock becomes a failed
 * assertion instead of a hung run.
 */
#include <DBTools/WGS84Utils.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/LinkDataProvider.h>

#include "support/ApiThreadFixture.h"
#include "support/FakeDataProviderSdk.h"
#include "support/LinkProviderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace LinkDataProviderThreads_test {

using dp::CLinkDataProvider;
using CLinkTile = CLinkDataProvider::CLinkTile;
using CLinkData = CLinkTile::CLinkData;
using qortest::HandLink;
using qortest::LinkProviderMap;

// Bounds a hang only.
constexpr std::chrono::seconds kDeadline(10);
// Names are added under this id and the provider's string tile is built from it; the two must
// agree for the links' names to be found.
const uint32 kGrid = qttools::TTileIdOps::BuildID(101, 202, 12);

class LinkThreadsTest : public qortest::LinkMapTest {
protected:
    // The link provider with one loaded tile of these links.
    dp::TTilePtr Provide(const std::vector<HandLink>& links)
    {
        pz::shared_ptr<qortest::HandLinkProvider> provider = pz::make_shared<qortest::HandLinkProvider>();
        provider->m_Tiles[0x80] = links;
        provider->m_StringTile = LinkProviderMap::StringTile(kGrid);
        provider->Init(1, 1);
        m_pProvider = provider;
        {
            // The inner scope drops the cache's lock before LoadTile runs.
            std::lock_guard<std::mutex> lock(m_Cache.State().mutex);
            m_Cache.State().tiles[0x80] = "x";
        }
        dp::TTilePtr tile = m_pProvider->LoadTile(0x80, nullptr, nullptr).first;
        // A null tile is passed on for the caller to assert on; otherwise the wait ensures that
        // the links are in place before the test reads them.
        if (tile)
            tile->WaitForLoad();
        return tile;
    }
    // Runs f on a thread; false (the thread left behind) when it does not end in time.
    static bool Finishes(std::function<void()> f)
    {
        // Shared, not a local captured by reference: after a timeout the detached thread may still
        // set the flag when this call has returned.
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread runner([f, done] {
            f();
            *done = true;
        });
        const auto until = std::chrono::steady_clock::now() + kDeadline;
        while (!*done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Destroying a joinable std::thread terminates the process, so a stuck one is detached.
        // Reading the flag again lets a run that ended right at the deadline count as finished.
        if (!*done) {
            runner.detach();
            return false;
        }
        runner.join();
        return true;
    }

};

// The registry's lock does not nest: a callback that asks the controller for a provider, or
// lets a provider's last reference go, must run outside it.
TEST_F(LinkThreadsTest, TheWalksCallbackMayUseTheController)
{
    struct Case {
        const char* name;
        std::function<void()> inCallback;
    };
    pz::shared_ptr<dp::CDataProvider> other;
    // The second case captures the variable by reference, so it resets whichever provider the
    // current round of the loop has put there.
    const Case cases[] = {
        {"asks for a provider", [this] { EXPECT_EQ(m_pController->GetDataProvider(1, 1), m_pProvider); }},
        {"lets a provider go", [&other] { other.reset(); }},
    };
    const pz::Envelope<int> envelope = dp::ITile(0x80).GetTileEnvelope();
    const pz::Vec2<int> centre((envelope.left + envelope.right) / 2, (envelope.top + envelope.bottom) / 2);
    ASSERT_TRUE(Provide({{{centre, centre + pz::Vec2<int>(10, 0)}, 0, 4}}));
    CWGS84Utils wgs;
    wgs.Init(0, 1.0);
    for (const Case& c : cases) {
        // This is the sole reference, so the reset in the callback destroys the provider during
        // the walk. Init takes 3 where Provide used 1, and the lookup of (1, 1) must still give
        // m_pProvider.
        other = pz::make_shared<qortest::HandLinkProvider>();
        other->Init(1, 3);
        int heard = 0;
        const bool finished = Finishes([&] {
            pz::Vec2<int> nearest;
            uint32 distance = 0;
            dp::GetNearestLinkForInfoTool(*m_pController, wgs, false, envelope, pz::Vec2<int>(0, 0), nearest, distance,
                                          [&](const CLinkData&) {
                                              ++heard;
                                              c.inCallback();
                                          });
        });
        ASSERT_TRUE(finished) << c.name << ": the walk deadlocked on the registry's lock";
        // Shows that the callback really ran; a walk that found no link would finish in time as
        // well. The plain int is readable here because Finishes has joined the thread.
        EXPECT_EQ(heard, 1) << c.name;
    }
}

// Label collectors and the information tool read one tile's names on their threads: each link
// decodes once, from the reader's buffer of the reading thread.
TEST_F(LinkThreadsTest, TwoThreadsReadOneTilesNames)
{
    std::vector<HandLink> links;
    std::vector<std::u16string> texts;
    for (uint32 i = 0; i < 200; ++i) {
        // For i = 27 the text is "Road B,7x", which must decode to "Road B" with type 0 and "x"
        // with type 7.
        texts.push_back(u"Road " + std::u16string(1, char16_t(u'A' + i % 26)) + u"," + std::u16string(1, char16_t(u'0' + i % 10)) +
                        u"x");
        links.push_back({{{int(i), 0}, {int(i) + 1, 0}}, 0, i * 4, m_pMap->AddName(kGrid, texts.back())});
    }
    dp::TTilePtr tile = Provide(links);
    ASSERT_TRUE(tile);
    auto* linkTile = static_cast<CLinkTile*>(tile.get());
    std::atomic<int> ready{0};
    std::vector<std::string> failures[2];
    auto read = [&](int who) {
        // Each thread waits for the other, so that their first reads of the same links overlap.
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        for (uint32 i = 0; i < linkTile->GetItemsCount(0); ++i) {
            const CLinkData& link = static_cast<const CLinkData&>(*linkTile->GetItemAt(i, 0));
            const CLinkData::TNames& names = link.GetNames();
            const std::u16string first = texts[i].substr(0, texts[i].find(u','));
            // The size is tested first, so a short list is reported without indexing past its end.
            // Each thread writes to its own failure list, which needs no lock.
            if (names.size() != 2 || std::u16string(names[0].m_text.GetString()) != first || names[0].m_type != 0 ||
                names[1].m_type != int(i % 10) || std::u16string(names[1].m_text.GetString()) != u"x")
                failures[who].push_back("link " + std::to_string(i));
        }
    };
    std::thread a(read, 0), b(read, 1);
    a.join();
    b.join();
    // front() is evaluated only when the expectation fails, that is, when the list has an entry.
    EXPECT_TRUE(failures[0].empty()) << failures[0].front();
    EXPECT_TRUE(failures[1].empty()) << failures[1].front();
}

} // namespace LinkDataProviderThreads_test
} // namespace
