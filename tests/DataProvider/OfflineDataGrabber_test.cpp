/*
 * Checks which offline tiles CDataProvider's GrabOfflineData hands to its cache, for the pair 2,
 * 3. The fixture installs a create callback, so the provider works on a fake cache that writes
 * each grab request into a log shared with the test. A test marks tiles of a fixed area in the
 * country map, sets the grabber's level and limit where it needs others than the provider's own,
 * grabs, and compares the log with the marked ids. The callback must be in place before the
 * controller makes the provider, because that is how the fake gets in.
 */
#include "../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"

#include <DataProvider/DataProviderController.h>
#include <DataProvider/ElevationDataProvider.h>
#include <PayloadWriter/StampRecordWriter.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/CountryMapTestSupport.h"
#include "support/DataProviderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {
namespace OfflineDataGrabber_test {

using qttools::TTileIdOps;

// A cache that records what it is asked to grab; it reports nothing.
struct GrabLog {
    // Grows with each request, while ids holds the last request's list only, since GrabTiles
    // assigns it anew.
    int calls = 0;
    std::vector<dp::TTileId> ids;
};

class GrabbingCache : public qortest::FakeMapCache {
public:
    GrabbingCache(std::shared_ptr<qortest::FakeCacheState> state, std::shared_ptr<GrabLog> log)
        : FakeMapCache(std::move(state)), m_pLog(std::move(log))
    {
    }
    // The callback parameter is unnamed and never called, so a grab through this cache ends with
    // no report and m_progress can grow only if the provider itself reports.
    bool GrabTiles(const pz::vector<dp::TTileId>& ids, pz::function<void, dp::TAsyncOpStatus, int>,
                   pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>) override
    {
        ++m_pLog->calls;
        m_pLog->ids.assign(ids.begin(), ids.end());
        return true;
    }

private:
    std::shared_ptr<GrabLog> m_pLog;
};

// Takes column before row, the same order as BuildID below.
pz::Envelope<int> EnvelopeOf(uint32 column, uint32 row, uint32 level)
{
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(column, row, level, envelope);
    return envelope;
}

// Level-9 tiles of columns 640..703 and rows 320..351: 2048 tiles, 512 at level 8.
const pz::Envelope<int> kArea = [] {
    // The union of two opposite corner tiles spans the block between them, 64 columns by 32 rows.
    pz::Envelope<int> e = EnvelopeOf(640, 320, 9);
    e.SetUnion(EnvelopeOf(703, 351, 9));
    return e;
}();

class OfflineDataGrabberTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pMap.reset(new qortest::ScopedCountryMap({}));
        ASSERT_TRUE(m_pMap->IsValid());
        MakeProvider(true);
    }
    // Runs in reverse of SetUp: the provider and its controller go while the map and the create
    // callback are still there, and the API thread's own teardown comes last.
    void TearDown() override
    {
        m_pProvider.reset();
        m_pController.reset();
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
        m_pMap.reset();
        ApiThreadTest::TearDown();
    }
    // Can be called again within a test: the old provider and controller are dropped first, so the
    // new pair asks the new callback for its cache. It returns void because ASSERT_TRUE leaves the
    // function with a plain return.
    void MakeProvider(bool withCache)
    {
        m_pProvider.reset();
        m_pController.reset();
        // Local copies let the lambda capture the shared pointers by value. The callback then
        // keeps state and log alive by itself and does not reach into the fixture.
        std::shared_ptr<qortest::FakeCacheState> state = m_pState;
        std::shared_ptr<GrabLog> log = m_pLog;
        dp::cache::CPersistentOnlineCache::SetCreateCallback([state, log, withCache](const dp::cache::TOnlineCacheRequest&) {
            return withCache ? pz::shared_ptr<dp::cache::ICache>(new GrabbingCache(state, log), [](dp::cache::ICache* c) { delete c; })
                             : pz::shared_ptr<dp::cache::ICache>();
        });
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        m_pProvider = m_pController->GetDataProvider(2, 3);
        ASSERT_TRUE(m_pProvider);
    }
    // Marks count tiles of the area at level, row by row from the first-th, as offline (location
    // 1) or at another location; answers them in that order.
    std::vector<dp::TTileId> MarkOffline(uint32 level, size_t count, DBReader::TDataLocation location = DBReader::eLocationRegionMap,
                                         size_t first = 0)
    {
        // Each level up halves both coordinates. Level 8 gives columns 320..351 and rows 160..175;
        // level 3 has shift 6 and leaves the single tile at column 10, row 5. The level must not
        // exceed 9, or the unsigned difference wraps.
        const uint32 shift = 9 - level;
        std::vector<dp::TTileId> marked;
        size_t seen = 0;
        for (uint32 row = 320 >> shift; row <= 351u >> shift; ++row)
            for (uint32 column = 640 >> shift; column <= 703u >> shift; ++column)
                if (seen++ >= first && marked.size() < count) {
                    // The same id marks the map and goes into the answer, so a test can compare
                    // the answer directly with what the cache was given.
                    const uint32 id = TTileIdOps::BuildID(column, row, level);
                    m_pMap->SetLocation(id, location);
                    marked.push_back(id);
                }
        return marked;
    }
    // Counts progress reports in m_progress and passes an empty transfer. The result is the
    // provider's answer on whether a grab was started.
    bool Grab(const pz::Envelope<int>& envelope)
    {
        return m_pProvider->GrabOfflineData(envelope, [this](dp::TAsyncOpStatus, int) { ++m_progress; },
                                            pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>());
    }

    std::unique_ptr<qortest::ScopedCountryMap> m_pMap;
    qortest::ScopedFakeMapCache m_MapCache;
    std::shared_ptr<qortest::FakeCacheState> m_pState = std::make_shared<qortest::FakeCacheState>();
    std::shared_ptr<GrabLog> m_pLog = std::make_shared<GrabLog>();
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<dp::CDataProvider> m_pProvider;
    int m_progress = 0;
};

// Ten marked tiles would be well within the limit of 100, so only the level of 13 can be what
// refuses the grab.
TEST_F(OfflineDataGrabberTest, LevelAboveTwelveDisables)
{
    MarkOffline(9, 10);
    m_pProvider->SetOfflineDataGrabberPreferences(13, 100);
    EXPECT_FALSE(m_pProvider->IsOfflineDataGrabberEnabled());
    EXPECT_FALSE(Grab(kArea));
    EXPECT_EQ(m_pLog->calls, 0);
}

// The elevation provider's own preferences, (9, 600): level 9 has too many tiles, level 8 fits.
TEST_F(OfflineDataGrabberTest, TakesTheFirstLevelThatFitsTheLimit)
{
    // 2000 tiles are over 600, 500 are not. One call in the log shows that the rejected level 9
    // sent nothing.
    MarkOffline(9, 2000);
    const std::vector<dp::TTileId> level8 = MarkOffline(8, 500);
    EXPECT_TRUE(Grab(kArea));
    EXPECT_EQ(m_pLog->calls, 1);
    EXPECT_EQ(m_pLog->ids, level8) << "walk order, plain grid ids";
}

// Tiles of the world map (2) or of the online cache (0) are neither counted nor grabbed: counted,
// level 9 would exceed the limit of 600.
TEST_F(OfflineDataGrabberTest, OnlyLocationOneIsOffline)
{
    // The three runs adjoin in walk order: 0..499, 500..699 and 700..899. All 900 would exceed 600
    // and push the grab to level 8, where no tile has location 1 and the list would come out
    // empty.
    const std::vector<dp::TTileId> offline = MarkOffline(9, 500);
    MarkOffline(9, 200, DBReader::eLocationWorldMap, 500);
    MarkOffline(9, 200, DBReader::eLocationOnlineCache, 700);
    MarkOffline(8, 5, DBReader::eLocationWorldMap);
    EXPECT_TRUE(Grab(kArea));
    EXPECT_EQ(m_pLog->ids, offline);
}

TEST_F(OfflineDataGrabberTest, LimitZero)
{
    // Zero tiles do not exceed a limit of zero, so the first grab succeeds at once with nothing in
    // its list.
    m_pProvider->SetOfflineDataGrabberPreferences(3, 0);
    // No offline tile at level 3: an empty list at level 3.
    EXPECT_TRUE(Grab(kArea));
    EXPECT_EQ(m_pLog->calls, 1);
    EXPECT_TRUE(m_pLog->ids.empty());
    // One at each of levels 3, 2 and 1: nothing fits above level 0, which is never grabbed.
    for (uint32 level : {3u, 2u, 1u})
        MarkOffline(level, 1);
    // One tile is already over the limit at each of the three levels, so the search runs out. The
    // call count stays at 1 from the first grab.
    EXPECT_FALSE(Grab(kArea));
    EXPECT_EQ(m_pLog->calls, 1);
    EXPECT_EQ(m_progress, 0);
}

// Marks the same 2000 tiles that the provider's own limit of 600 turns away from level 9; here the
// whole list goes out at that level.
TEST_F(OfflineDataGrabberTest, NoLimitTakesTheLevelAsSet)
{
    m_pProvider->SetOfflineDataGrabberPreferences(9, 0xFFFFFFFFu);
    const std::vector<dp::TTileId> level9 = MarkOffline(9, 2000);
    EXPECT_TRUE(Grab(kArea));
    EXPECT_EQ(m_pLog->ids, level9);
}

TEST_F(OfflineDataGrabberTest, ListIsSortedWithoutDuplicates)
{
    // This form takes the ids as given: none of them is marked in the map, and they still reach
    // the cache.
    EXPECT_TRUE(m_pProvider->GrabOfflineData(pz::vector<dp::TTileId>{7, 3, 7, 5}, nullptr,
                                             pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>()));
    EXPECT_EQ(m_pLog->ids, std::vector<dp::TTileId>({3, 5, 7}));
}

// With a stamp in force both forms still hand the cache plain grid ids, unstamped.
TEST_F(OfflineDataGrabberTest, IdsAreUnstampedWhileAStampIsInForce)
{
    {
        // The block releases the mutex before OnDatasetReady, as a std::mutex must not be locked
        // twice by one thread.
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->hasCustomInfo = true;
        m_pState->customInfo = payloadwriter::WriteStampRecord({100});
    }
    m_pProvider->OnDatasetReady(true);
    // Without a stamp in force the id checks below would pass without proving anything, so the
    // test stops here if it was not taken over.
    ASSERT_EQ(m_pProvider->GetCurrentStamp(), 100u);
    const std::vector<dp::TTileId> level9 = MarkOffline(9, 5);
    EXPECT_TRUE(Grab(kArea));
    EXPECT_EQ(m_pLog->ids, level9);
    EXPECT_TRUE(m_pProvider->GrabOfflineData(pz::vector<dp::TTileId>{7, 3}, nullptr,
                                             pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>()));
    EXPECT_EQ(m_pLog->ids, std::vector<dp::TTileId>({3, 7}));
}

// With a cache this grab would start: level 9 has no offline tile, and an empty list fits any
// limit, as LimitZero shows. The refusal therefore comes from the null cache, for the envelope
// form and the id list alike.
TEST_F(OfflineDataGrabberTest, WithoutCacheNothingStarts)
{
    MakeProvider(false);
    MarkOffline(8, 5);
    EXPECT_FALSE(Grab(kArea));
    EXPECT_FALSE(m_pProvider->GrabOfflineData(pz::vector<dp::TTileId>{1}, nullptr,
                                              pz::shared_ptr<pz::HTTPConnectionPool::ITransfer>()));
    EXPECT_EQ(m_pLog->calls, 0);
    EXPECT_EQ(m_progress, 0);
}

} // namespace OfflineDataGrabber_test
} // namespace
