/*
 * Checks how time stamps are decoded from a cache's record, chosen by the clock and carried in
 * tile ids, first through the free functions and then through a provider over a fake map cache. A
 * stamped id holds the stamp in its upper 32 bits and a 32-bit tile id in its lower ones; stamp 0
 * means that no stamp is in force and ids pass unchanged. In the provider tests the record goes
 * into a state shared by the fixture and the fake cache, and the provider reads it at Init, on a
 * dataset report or in FetchStamps. The clock counts only at the moment a stamp is chosen, so a
 * test that moves it must trigger a new choice to see an effect.
 */
#include <DataProvider/DataProvider.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/TileStamps.h>
#include <Platform/Serialization/DecStat.h>
#include <PayloadWriter/PayloadDescription.h>
#include <PayloadWriter/StampRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeDataProviderSdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace TileStamps_test {

using qttools::TTileIdOps;
using qttools::TTileIdOps64;

// Stamps 100, 200 and 300 as a cache publishes them.
const std::string kStampRecord("\x03\x0A\x05\x64\xC8\x01\xAC\x02\x04", 9);

pz::vector<uint32> Stamps(std::initializer_list<uint32> list)
{
    pz::vector<uint32> out;
    for (uint32 s : list)
        out.push_back(s);
    return out;
}

// Copies into a std::vector so that a result can be compared with a std::vector literal.
std::vector<uint32> Plain(const pz::vector<uint32>& stamps) { return std::vector<uint32>(stamps.begin(), stamps.end()); }

int Decode(const std::string& bytes, pz::vector<uint32>& stamps)
{
    // The size is passed explicitly because a record may hold zero bytes, as the one with a stamp
    // 0 does. The const_cast only satisfies the constructor's parameter type.
    pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
    return dp::DecodeTimestamps(in, stamps);
}

// pz containers need the platform's allocator.
class StampRecord : public qortest::PlatformTest {};
using StampChoice = StampRecord;
using StampedIds = StampRecord;

TEST_F(StampRecord, GoldenBytesBothWays)
{
    EXPECT_EQ(payloadwriter::WriteStampRecord({100, 200, 300}), kStampRecord);
    EXPECT_EQ(payloadwriter::WriteStampRecord({}), std::string("\x03\x04", 2));
    // The list starts with other values so that appending would show up as a failure.
    pz::vector<uint32> stamps = Stamps({7, 8});
    EXPECT_EQ(Decode(kStampRecord, stamps), pz::eDone);
    EXPECT_EQ(Plain(stamps), (std::vector<uint32>{100, 200, 300})) << "a decoded record replaces the list";
    // A record without stamps is still a whole record, so it empties the list instead of leaving
    // the three stamps above.
    EXPECT_EQ(Decode(std::string("\x03\x04", 2), stamps), pz::eDone);
    EXPECT_TRUE(stamps.empty());
    std::string described, error;
    ASSERT_TRUE(payloadwriter::WritePayload(R"({"record": "stamps", "stamps": [100, 200, 300]})", described, error))
        << error;
    EXPECT_EQ(described, kStampRecord);
    EXPECT_FALSE(payloadwriter::WritePayload(R"({"record": "stamps", "stamps": [-1]})", described, error));
    EXPECT_FALSE(payloadwriter::WritePayload(R"({"record": "none"})", described, error));
}

TEST_F(StampRecord, DamageKeepsWhatDecoded)
{
    // One list runs through all the cases, so each expectation also shows whether the call before
    // it was replaced or kept.
    pz::vector<uint32> stamps;
    // Cut after a stamp, inside one, and a record broken by a stamp that runs past its run.
    EXPECT_EQ(Decode(kStampRecord.substr(0, 6), stamps), pz::eNeedMore);
    EXPECT_EQ(Plain(stamps), (std::vector<uint32>{100, 200}));
    // One byte less than the case above cuts the two-byte stamp 200 in half, and the half is
    // dropped: only 100 is left.
    EXPECT_EQ(Decode(kStampRecord.substr(0, 5), stamps), pz::eNeedMore);
    EXPECT_EQ(Plain(stamps), (std::vector<uint32>{100}));
    EXPECT_EQ(Decode(std::string("\x03\x0A\x02\x64\xC8\x01\x04", 7), stamps), pz::eFailed);
    // Only the first stamp is pinned here; what else the list holds after a broken run is left
    // open.
    ASSERT_FALSE(stamps.empty());
    EXPECT_EQ(stamps[0], 100u);
    // A whole stamp 0 stays; the one in progress does not.
    EXPECT_EQ(Decode(std::string("\x03\x0A\x04\x00\x64\xC8", 6), stamps), pz::eNeedMore);
    EXPECT_EQ(Plain(stamps), (std::vector<uint32>{0, 100}));
    EXPECT_EQ(Decode(std::string("\x05\x04", 2), stamps), pz::eFailed) << "a record opens with 03";
    // The list is cleared when a record opens, not when decoding is called, so input refused at
    // its first byte leaves the previous stamps in place.
    EXPECT_EQ(Plain(stamps), (std::vector<uint32>{0, 100})) << "no record began";
}

TEST_F(StampChoice, LatestStampStrictlyBeforeNow)
{
    const pz::vector<uint32> stamps = Stamps({100, 200, 300});
    // With now 250 the latest earlier stamp is 200. With now 200 the stamp 200 is not strictly
    // earlier, so 100 is chosen. With now 50, 100 or -5 nothing is earlier and the first stamp is
    // the fallback.
    const struct {
        int32 now;
        uint32 stamp;
    } cases[] = {{250, 200}, {50, 100}, {400, 300}, {200, 100}, {100, 100}, {201, 200}, {301, 300}, {-5, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(dp::ChooseStamp(stamps, c.now), c.stamp) << c.now;
    // With nothing to choose from, the answer is 0, the value for no stamp.
    EXPECT_EQ(dp::ChooseStamp(pz::vector<uint32>(), 250), 0u);
    // Stamps before 1970 sort first as signed values; read unsigned they would sort last.
    const pz::vector<uint32> signedStamps = Stamps({0xFFFFFF9Cu, 100});
    // 0xFFFFFF9C is -100 as a signed 32-bit value. At 200 both stamps are earlier and 100 is the
    // later one; at 0 only -100 is earlier; at -200 neither is, so the first is the fallback.
    EXPECT_EQ(dp::ChooseStamp(signedStamps, 200), 100u);
    EXPECT_EQ(dp::ChooseStamp(signedStamps, 0), 0xFFFFFF9Cu);
    EXPECT_EQ(dp::ChooseStamp(signedStamps, -200), 0xFFFFFF9Cu);
}

TEST_F(StampedIds, Levels)
{
    // The level follows from the highest set bit of the low word: bit 7 (0x80) is level 0 and each
    // level moves it up by two, so bit 31 is level 12. The high word must not count, even when it
    // is all ones. A low word below 0x80 has no marker and reads as level 0.
    const struct {
        uint64 id;
        int level;
    } cases[] = {
        {0x80000000ull, 12},          {0xFFFFFFFF80000000ull, 12}, {0x00000000FFFFFFFFull, 12},
        {0x1234567800000080ull, 0},   {0x80ull, 0},                {0ull, 0},
        {0xFFFFFFFF00000000ull, 0},   {0x40ull, 0},                {TTileIdOps::BuildID(5, 9, 7), 7},
        {(uint64(77) << 32) | TTileIdOps::BuildID(1, 1, 3), 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dp::GetLevel_Id32Stamp32(c.id), c.level) << std::hex << c.id;
}

TEST_F(StampedIds, ParentsKeepTheStamp)
{
    const uint64 stamp = uint64(1700000000) << 32;
    const uint64 tile = stamp | TTileIdOps::BuildID(12, 8, 12);
    // Two levels up, column and row are each divided by four: (12, 8) becomes (3, 2).
    EXPECT_EQ(dp::GetParentId_Id32Stamp32(tile, 10), stamp | TTileIdOps::BuildID(3, 2, 10));
    EXPECT_EQ(dp::GetParentId_Id32Stamp32(tile, 12), tile);
    EXPECT_EQ(dp::GetParentId_Id32Stamp32(tile, 0), stamp | TTileIdOps::BuildID(0, 0, 0));
    // The 32-bit rule on the low word, tile by tile.
    for (uint32 level = 0; level <= 12; ++level)
        for (uint32 up = 0; up <= level; ++up) {
            // Gives each level a different tile. The row works out to the level itself, and level
            // 12 gives column 87, row 12. The inner loop includes the tile's own level, where the
            // id must come back as it is.
            const uint32 g = TTileIdOps::BuildID((7u * level + 3u) % (1u << (level + 2)), level % (1u << level | 1u), level);
            EXPECT_EQ(dp::GetParentId_Id32Stamp32(stamp | g, up), stamp | TTileIdOps::BuildParentId(g, up))
                << level << " " << up;
        }
}

// A deeper level and a word without a marker are caller errors: logged, and the id is unchanged.
TEST_F(StampedIds, CallerErrorsLogAndKeepTheId)
{
    const uint64 stamp = uint64(5) << 32;
    // A word without a marker reads as level 0 in GetLevel_Id32Stamp32, but it is refused here
    // even when level 0 is asked for, as the second case shows.
    const uint64 cases[][2] = {
        {stamp | TTileIdOps::BuildID(3, 2, 10), 11},
        {stamp | 0u, 0},
        {stamp | 0x40u, 3},
        {0, 12},
    };
    for (const auto& c : cases) {
        // A new capture for each case, so that the count of one covers this call alone.
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(dp::GetParentId_Id32Stamp32(c[0], uint32(c[1])), c[0]) << std::hex << c[0];
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        ASSERT_EQ(lines.size(), 1u) << std::hex << c[0];
        EXPECT_NE(lines[0].find("|nL >= nLevel"), std::string::npos) << lines[0];
    }
}

// A provider whose clock the test sets and whose stamp use it may switch off.
class StampedProvider : public qortest::RecordingProvider {
public:
    static pz::shared_ptr<StampedProvider> Make(int32 now, bool stamps = true)
    {
        pz::shared_ptr<StampedProvider> made = pz::make_shared<StampedProvider>();
        if (made) {
            // The clock and the switch must be set before Init, because Init already fetches the
            // stamps and chooses one by them.
            made->m_nNow = now;
            made->m_bStamps = stamps;
            made->Init(1, 3);
        }
        return made;
    }
    // The switch can only turn stamps off; with it on, the base class still decides.
    bool HasTileStamps() const override { return m_bStamps && RecordingProvider::HasTileStamps(); }
    int32 GetStampNow() const override { return m_nNow; }
    using CDataProvider::Reduce;

    int32 m_nNow = 0;
    bool m_bStamps = true;
};

// A map cache that climbs stamped ids as the stamped caches do.
class StampedCache : public qortest::FakeMapCache {
public:
    using FakeMapCache::FakeMapCache;
    // Ids with an empty high word go to the base class. For stamped ids this climbs from the tile
    // itself to level 0 and returns the first id that GetTile can load, still stamped, or 0 when
    // there is none.
    dp::TTileId GetBestLoadableTileId(dp::TTileId cacheId, uint32 param, uint32& info, int flags) override
    {
        if ((cacheId >> 32) == 0)
            return FakeMapCache::GetBestLoadableTileId(cacheId, param, info, flags);
        // Called only so that the base class sees the look-up and its flags, which a test reads
        // back from bestFlags; its answer is dropped.
        FakeMapCache::GetBestLoadableTileId(cacheId, param, info, flags);
        // The counter starts one above the tile's level and is lowered right after the test, so
        // the body sees level 12 down to 0 for a level-12 tile and the unsigned value is never
        // used after wrapping.
        for (uint32 level = dp::GetLevel_Id32Stamp32(cacheId) + 1; level-- > 0;) {
            const dp::TTileId id = dp::GetParentId_Id32Stamp32(cacheId, level);
            pz::BinMem out(-1);
            if (GetTile(id, param, out, false))
                return id;
        }
        return 0;
    }
};

// Gives each test a controller and a fake map cache whose contents the test sets through m_pState.
class TileStampsTest : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        // Online providers keep their caches in the locator's temporary folder.
        m_pLocator = std::make_unique<qortest::ScopedFakeLocator>();
        // The callback holds its own reference to the state, so the caches it makes do not depend
        // on the fixture's pointer.
        auto state = m_pState;
        dp::cache::CMapCache::SetCreateCallback([state]() -> dp::cache::CMapCache* { return new StampedCache(state); });
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
    }
    void TearDown() override
    {
        // The controller goes first, while the locator and the create callback it was produced
        // under are still in place; the base class is torn down last.
        m_pController.reset();
        m_pLocator.reset();
        dp::cache::CMapCache::RemoveCreateCallback();
        ApiThreadTest::TearDown();
    }
    // Only changes what the cache will answer. A provider that already exists keeps its stamp
    // until it fetches again.
    void Publish(const std::string& record)
    {
        m_pState->hasCustomInfo = true;
        m_pState->customInfo = record;
    }

    std::shared_ptr<qortest::FakeCacheState> m_pState = std::make_shared<qortest::FakeCacheState>();
    std::unique_ptr<qortest::ScopedFakeLocator> m_pLocator;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
};

TEST_F(TileStampsTest, InitAndDatasetReportsFetchTheStamps)
{
    Publish(kStampRecord);
    pz::shared_ptr<StampedProvider> provider = StampedProvider::Make(250);
    EXPECT_EQ(provider->GetCurrentStamp(), 200u);
    provider->m_nNow = 400;
    EXPECT_EQ(provider->GetCurrentStamp(), 200u) << "a stamp stays in force while time passes";
    // The report fetches the record again and chooses by the present clock: at 400 the latest
    // earlier stamp is 300.
    provider->OnDatasetReady(true);
    EXPECT_EQ(provider->GetCurrentStamp(), 300u);
}

// Without custom information no stamp is in force, and the old list stays to choose from again.
TEST_F(TileStampsTest, NoCustomInformationKeepsTheOldList)
{
    Publish(kStampRecord);
    pz::shared_ptr<StampedProvider> provider = StampedProvider::Make(250);
    m_pState->hasCustomInfo = false;
    provider->FetchStamps();
    EXPECT_EQ(provider->GetCurrentStamp(), 0u);
    // The clock moves to 50 so that the new choice, 100, differs from the earlier 200 and can only
    // come from the kept list.
    provider->m_nNow = 50;
    provider->SetCurrentStamp();
    EXPECT_EQ(provider->GetCurrentStamp(), 100u);
}

TEST_F(TileStampsTest, ADamagedRecordLogsAndKeepsWhatDecoded)
{
    // The first six bytes hold 100 and 200 whole. At 400 the full record would give 300, so the
    // 200 below shows that the choice was made from the shortened list.
    Publish(kStampRecord.substr(0, 6));
    qortest::ScopedCaptureLog log;
    pz::shared_ptr<StampedProvider> provider = StampedProvider::Make(400);
    const std::vector<qortest::LogLine> lines = log.Matching("Failed decoding extra info");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("<DataProvider><"), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find("FetchStamps> Failed decoding extra info for DataProvider: 1"), std::string::npos)
        << lines[0].text;
    EXPECT_EQ(provider->GetCurrentStamp(), 200u) << "100 and 200 decoded";
}

TEST_F(TileStampsTest, WithoutStampsTheCacheIsNotAsked)
{
    Publish(kStampRecord);
    pz::shared_ptr<StampedProvider> provider = StampedProvider::Make(250, false);
    EXPECT_EQ(provider->GetCurrentStamp(), 0u);
    provider->OnDatasetReady(true);
    // Neither Init nor the dataset report may read the custom information when the provider does
    // not use stamps.
    EXPECT_EQ(m_pState->customInfoReads, 0);
    provider->SetCurrentStamp();
    EXPECT_EQ(provider->GetCurrentStamp(), 0u) << "no list was kept to choose from";
}

TEST_F(TileStampsTest, CacheIdsCarryTheStamp)
{
    const uint64 deep = TTileIdOps64::BuildID64(5000, 3000, 16);
    const uint64 grid = TTileIdOps::BuildID(40, 20, 12);
    pz::shared_ptr<StampedProvider> provider = StampedProvider::Make(250);
    // The provider was made before anything was published, so ids must pass both ways unchanged,
    // even one that needs more than 32 bits.
    ASSERT_EQ(provider->GetCurrentStamp(), 0u);
    for (uint64 id : {deep, grid, uint64(0)}) {
        EXPECT_EQ(provider->MakeCacheTileId(id), id);
        EXPECT_EQ(provider->UnMakeCacheTileId(id), id);
    }
    Publish(kStampRecord);
    provider->FetchStamps();
    ASSERT_EQ(provider->GetCurrentStamp(), 200u);
    EXPECT_EQ(provider->MakeCacheTileId(grid), (uint64(200) << 32) | grid);
    for (uint32 level = 0; level <= 12; ++level)
        for (uint32 k = 0; k < 64; ++k) {
            // Three columns at level 0, doubling with each level, made odd by the last bit; rows
            // stay within about half of that. The products below wrap as unsigned values, which
            // scatters the 64 tiles over the grid.
            const uint32 side = (6u << level) >> 1 | 1u;
            const uint64 t = TTileIdOps::BuildID((k * 2654435761u) % side, (k * 40503u) % (side / 2 + 1), level);
            EXPECT_EQ(provider->UnMakeCacheTileId(provider->MakeCacheTileId(t)), t) << std::hex << t;
        }
    qortest::ScopedCaptureLog log;
    // An id of level 16 does not fit in the low word. The call logs one assertion and replaces the
    // upper bits with the stamp, so the original id cannot be got back from the result.
    EXPECT_EQ(provider->MakeCacheTileId(deep), (uint64(200) << 32) | (deep & 0xFFFFFFFFu));
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("|(nId & 0xffffffff00000000) == 0"), std::string::npos) << lines[0];
}

// With a stamp in force the cache sees stamped ids and the best tile comes back unstamped; the
// look-up passes the best-tile flags.
TEST_F(TileStampsTest, CachedTilesUnderAStamp)
{
    // Tile (40, 20) of level 12 lies under (10, 5) of level 10, as 40 / 4 = 10 and 20 / 4 = 5. The
    // tile stored as "own" has column 44 and so lies under column 11, outside that ancestor.
    const uint64 level12 = TTileIdOps::BuildID(40, 20, 12);
    const uint64 level10 = TTileIdOps::BuildID(10, 5, 10);
    const uint64 stamp = uint64(200) << 32;
    m_pState->tiles[stamp | level10] = "ancestor";
    m_pState->tiles[stamp | TTileIdOps::BuildID(44, 20, 12)] = "own";
    m_pState->expected = {stamp | level12};
    Publish(kStampRecord);
    pz::shared_ptr<StampedProvider> provider = StampedProvider::Make(250);
    dp::TTileId best = 99;
    // The tile itself is not stored, so the answer is false, yet best still receives the nearest
    // stored ancestor, found by climbing through levels 12, 11 and 10.
    EXPECT_FALSE(provider->IsTileCached(level12, best));
    EXPECT_EQ(best, level10);
    EXPECT_EQ(m_pState->bestFlags, 1);
    EXPECT_TRUE(provider->IsTileCached(TTileIdOps::BuildID(44, 20, 12), best));
    EXPECT_EQ(best, TTileIdOps::BuildID(44, 20, 12));
    EXPECT_TRUE(provider->IsTileExpected(level12));
    // A tile deeper than the reduce level is asked at its level-12 ancestor and never cached.
    const uint64 deep = TTileIdOps64::BuildID64(161, 82, 14);
    // Tile (161, 82) of level 14 reduces to (40, 20) of level 12, the one id marked as expected.
    EXPECT_TRUE(provider->IsTileExpected(deep));
    EXPECT_FALSE(provider->IsTileCached(deep, best));
    EXPECT_EQ(best, level10);
    dp::TTileId reduced = deep;
    // Reduce changes the id in place and returns true only if it did; a tile already at level 12
    // stays as it is.
    EXPECT_TRUE(provider->Reduce(reduced));
    EXPECT_EQ(reduced, level12);
    reduced = level12;
    EXPECT_FALSE(provider->Reduce(reduced));
    EXPECT_EQ(reduced, level12);
}

TEST_F(TileStampsTest, ExpiryWithoutACacheIsTrue)
{
    // This is the plain recording provider, and nothing is published in this test, so its stamp
    // stays 0.
    pz::shared_ptr<qortest::RecordingProvider> none = qortest::RecordingProvider::Make(6, 1);
    qortest::RecordingTile tile(TTileIdOps::BuildID(1, 1, 3));
    EXPECT_TRUE(none->IsTileDataExpired(tile));
    EXPECT_EQ(none->GetCurrentStamp(), 0u);
}

} // namespace TileStamps_test
} // namespace
