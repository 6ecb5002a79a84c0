// The storage's searches on stores of tile level 5 and 12: the grid tiles of a rectangle, the
// landmarks of a rectangle against a scan of every landmark, the tiles of a rectangle through the
// tile cache (reads, holders, the end-of-search drop, failures), the landmarks of one tile and the
// word search.
#include "support/LandmarkSearchStore.h"
#include "support/PlatformFixture.h"
#include "../../../../Src/Engine/Src/ApiImpl/Landmarks/LandmarkStorageGrid.h"

#include <QTreeTools/QTreeDef.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {
namespace LandmarkStorageSearch_test {

using qorImpl::TLmkGridRange;
using qortest::LandmarkIds;
using TileList = CLandmarkStorage::TLandmarkList;

std::string U8(const pz::StringW& s) { return pz::StringA(s).GetPtr(); }

const qttools::CQTDef& Grid() { return qttools::CQTOps::m_QTDefs; }

// The centre of the tile of column x and row y, in engine units.
pz::Vec2<int> TileCentre(int level, int x, int y)
{
    pz::Envelope<int> e;
    Grid().GetTileEnvelope(uint32(x), uint32(y), uint32(level), e);
    return pz::Vec2<int>(e.left + (e.right - e.left) / 2, e.top + (e.bottom - e.top) / 2);
}

class StorageSearch : public qortest::LandmarkSearchStoreTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        LandmarkSearchStoreTest::SetUp();
        MakeStore(GetParam());
    }
    int Level() const { return GetParam(); }
    // The tile ids onTile saw, holding none of the tiles.
    std::vector<uint32> WalkTiles(const pz::Envelope<int>& rect, bool* result = nullptr)
    {
        std::vector<uint32> seen;
        const bool r = m_pStorage->SearchInRect(rect, CLandmarkStorage::TTileCallback([&](pz::shared_ptr<TStorageTile> t) {
                                                    seen.push_back(t->m_nTileId);
                                                    return true;
                                                }));
        if (result)
            *result = r;
        return seen;
    }
    std::vector<uint32> CachedIds() const
    {
        std::vector<uint32> ids;
        for (const auto& t : m_pStorage->GetTileCache())
            ids.push_back(t->m_nTileId);
        return ids;
    }
};

INSTANTIATE_TEST_SUITE_P(Levels, StorageSearch, ::testing::Values(5, 12));

TEST(LandmarkGridTiles, IdsOfColumnsAndRows)
{
    struct Case {
        uint32 level, x, y, id;
    } cases[] = {
        {12, 0, 0, 0x80000000u},     {12, 1, 0, 0x80000001u},     {12, 0, 1, 0x80010000u},
        {12, 24575, 12287, 0xAFFF5FFFu}, {5, 0, 0, 0x00020000u}, {5, 3, 2, 0x00020403u},
        {5, 191, 95, 0x0002BEBFu},   {0, 5, 2, 0x000000A5u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TLmkGridRange::TileId(c.level, c.x, c.y), c.id) << c.level << " " << c.x << " " << c.y;
        // The grid's own id of a point inside that tile.
        pz::Envelope<int> e;
        Grid().GetTileEnvelope(c.x, c.y, c.level, e);
        EXPECT_EQ(Grid().GetTileId(pz::Vec2<int>(e.left, e.top), int(c.level)), c.id);
    }
    // Levels no id has room for cover nothing.
    for (int level : {-1, 13, 17, 99})
        EXPECT_TRUE(TLmkGridRange(Grid().GetMapRect(), level).IsEmpty()) << level;
}

TEST_P(StorageSearch, TilesOfARectangleRowsOuterColumnsInner)
{
    const pz::Vec2<int> a = TileCentre(Level(), 20, 10);
    const pz::Vec2<int> b = TileCentre(Level(), 22, 11);
    const pz::Envelope<int> rect(a.x, a.y, b.x, b.y, false);
    pz::Envelope<int> range;
    Grid().GetGridEnvelope(rect, uint32(Level()), range);
    ASSERT_EQ(range.left, 20);
    ASSERT_EQ(range.right, 23);
    ASSERT_EQ(range.top, 10);
    ASSERT_EQ(range.bottom, 12);
    std::vector<uint32> expected;
    for (uint32 y = 10; y < 12; ++y)
        for (uint32 x = 20; x < 23; ++x)
            expected.push_back(TLmkGridRange::TileId(uint32(Level()), x, y));
    EXPECT_EQ(WalkTiles(rect), expected);
}

TEST_P(StorageSearch, RectangleListFindsInsideAndLeavesRightAndBottomEdges)
{
    const pz::Vec2<int> c = TileCentre(Level(), 40, 20);
    const pz::Envelope<int> rect(c.x - 1000, c.y - 1000, c.x + 1000, c.y + 1000, false);
    ASSERT_EQ(Add(101, {rect.left, rect.top}, 10001, u"corner", u"at the top left"), 0);
    ASSERT_EQ(Add(102, {c.x, c.y}, 10002, u"middle"), 0);
    ASSERT_EQ(Add(103, {rect.right, c.y}, 10001, u"right edge"), 0);
    ASSERT_EQ(Add(104, {c.x, rect.bottom}, 10001, u"bottom edge"), 0);
    ASSERT_EQ(Add(105, {rect.left - 1, c.y}, 10001, u"left of it"), 0);

    TileList list;
    ASSERT_TRUE(m_pStorage->SearchInRect(rect, uint32(-2), list));
    std::vector<int> ids = LandmarkIds(list);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{101, 102}));
    for (int i = 0; i < list.GetCount(); ++i) {
        const qorImpl::CLandmark& lm = static_cast<const qorImpl::CLandmark&>(*list.GetItem(i));
        EXPECT_EQ(lm.GetLandmarkStoreId(), kStoreId);
        if (lm.GetLandmarkId() == 101) {
            EXPECT_EQ(lm.GetDescription().ConvertToString(0, -1), "at the top left");
            EXPECT_EQ(lm.GetPosition(), pz::Vec2<int>(rect.left, rect.top));
        }
    }

    // One category: its term before the position test, the values bound in order; appended to
    // what the list holds.
    ClearTrace();
    ASSERT_TRUE(m_pStorage->SearchInRect(rect, 10001u, list));
    EXPECT_EQ(LandmarkIds(list).size(), 3u);
    EXPECT_EQ(LandmarkIds(list).back(), 101);
    EXPECT_EQ(Traced("FROM LMK WHERE"),
              (std::vector<std::string>{"SELECT * FROM LMK WHERE tile BETWEEN ?1 AND ?2 AND (tile & ?3) BETWEEN ?4 AND ?5 "
                                        "AND categ = ?6 AND qor_pt_in_area( ?7, ?8, ?9, ?10, coord);"}));
}

TEST_P(StorageSearch, RectangleListEmptyAndOutsideTheDomain)
{
    ASSERT_EQ(Add(7, TileCentre(Level(), 3, 3)), 0);
    const pz::Vec2<int> c = TileCentre(Level(), 3, 3);
    qortest::ScopedCaptureLog log;
    ClearTrace();
    TileList list;
    // Empty: true and no query.
    EXPECT_TRUE(m_pStorage->SearchInRect(pz::Envelope<int>(c.x, c.y - 10, c.x, c.y + 10, false), uint32(-2), list));
    EXPECT_TRUE(m_pStorage->SearchInRect(pz::Envelope<int>(c.x - 10, c.y, c.x + 10, c.y, false), uint32(-2), list));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(Traced("LMK").empty());
    EXPECT_TRUE(log.Matching("SearchInRect").empty());

    // Wholly east of the domain: no tile, no query, false with the line.
    const pz::Envelope<int> east(700000000, 0, 700001000, 1000, false);
    EXPECT_FALSE(m_pStorage->SearchInRect(east, uint32(-2), list));
    EXPECT_TRUE(Traced("LMK").empty());
    ASSERT_EQ(log.Matching("<SDK><SearchInRect> ").size(), 1u);
}

TEST_P(StorageSearch, RectangleListKeepsWhatCameBeforeAFailedRow)
{
    // Two tiles of one row: the index returns the first tile's rows first.
    ASSERT_EQ(Add(1, TileCentre(Level(), 50, 30)), 0);
    ASSERT_EQ(Add(2, TileCentre(Level(), 51, 30)), 0);
    ASSERT_TRUE(Exec("UPDATE LMK SET body = x'ff' WHERE id = 2"));
    const pz::Vec2<int> a = TileCentre(Level(), 50, 30), b = TileCentre(Level(), 51, 30);
    qortest::ScopedCaptureLog log;
    TileList list;
    EXPECT_FALSE(m_pStorage->SearchInRect(pz::Envelope<int>(a.x - 5, a.y - 5, b.x + 5, b.y + 5, false), uint32(-2), list));
    ASSERT_GE(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0)->GetLandmarkId(), 1);
    EXPECT_EQ(log.Matching("<SDK><SearchInRect> ").size(), 1u);
}

// Random landmarks against a scan of all of them, with rectangles from a few tiles to more than a
// thousand rows of level 12, on a connection whose statements may not exceed 1 MB (SQLite's
// historical limit): the query cannot grow with the rectangle.
TEST_P(StorageSearch, RectangleListMatchesAScanOfEveryLandmark)
{
    std::mt19937 rng(GetParam());
    // Within 30 degrees of (10, 45): 1 degree is 3,200,000 units.
    std::uniform_int_distribution<int> lon(-20 * 3200000, 40 * 3200000), lat(15 * 3200000, 75 * 3200000);
    std::vector<pz::Vec2<int>> points;
    ASSERT_TRUE(m_pStorage->StartBulkMode());
    for (int i = 0; i < 4000; ++i) {
        pz::Vec2<int> p(lon(rng), lat(rng));
        if (i % 50 == 0)
            p = pz::Vec2<int>(5 * 3200000, 30 * 3200000 + i); // a column of points on one edge
        points.push_back(p);
        qorImpl::CLandmark lm;
        lm.SetPosition(p);
        ASSERT_EQ(m_pStorage->AddLandmark(lm, i % 3 ? 10001 : 10002), 0);
    }
    ASSERT_TRUE(m_pStorage->StopBulkMode(false));
    sqlite3_limit(m_pStorage->GetDatabase()->GetHandle(), SQLITE_LIMIT_SQL_LENGTH, 1000000);

    // Row ids are 1.. in the order added.
    auto scan = [&](const pz::Envelope<int>& r, int category) {
        std::set<int> ids;
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i].x >= r.left && points[i].x < r.right && points[i].y >= r.top && points[i].y < r.bottom &&
                (category == -2 || (i % 3 ? 10001 : 10002) == category))
                ids.insert(int(i) + 1);
        return ids;
    };
    std::vector<pz::Envelope<int>> rects = {
        // 17 degrees high: more than 1000 rows of level 12 (a tile is 0.0146 degrees high).
        pz::Envelope<int>(5 * 3200000, 20 * 3200000, 13 * 3200000 / 2, 37 * 3200000, false),
        // The edge column on the left edge (inside), then on the right edge (outside).
        pz::Envelope<int>(5 * 3200000, 29 * 3200000, 9 * 3200000, 31 * 3200000, false),
        pz::Envelope<int>(2 * 3200000, 25 * 3200000, 5 * 3200000, 35 * 3200000, false),
        // Every column of the grid: the whole domain, and a band of rows ending on the edge column.
        Grid().GetMapRect(),
        pz::Envelope<int>(Grid().GetMapRect().left, 20 * 3200000, Grid().GetMapRect().right, 30 * 3200000 + 1, false),
    };
    std::uniform_int_distribution<int> side(1000, 8 * 3200000);
    for (int i = 0; i < 12; ++i) {
        const int x = lon(rng), y = lat(rng);
        rects.push_back(pz::Envelope<int>(x, y, x + side(rng), y + side(rng), false));
    }
    for (const pz::Envelope<int>& r : rects) {
        TLmkGridRange range(r, Level());
        for (int category : {-2, 10002}) {
            TileList list;
            ASSERT_TRUE(m_pStorage->SearchInRect(r, uint32(category), list)) << range.TileCount();
            const std::vector<int> found = LandmarkIds(list);
            EXPECT_EQ(std::set<int>(found.begin(), found.end()), scan(r, category))
                << r.left << " " << r.top << " " << r.right << " " << r.bottom << " rows "
                << range.m_Grid.bottom - range.m_Grid.top;
            EXPECT_EQ(std::set<int>(found.begin(), found.end()).size(), found.size());
        }
    }
}

TEST_P(StorageSearch, TileFormReadsEachTileOnceAndDropsWhatNobodyHolds)
{
    const pz::Vec2<int> a = TileCentre(Level(), 60, 40);
    const pz::Vec2<int> b = TileCentre(Level(), 61, 40);
    ASSERT_EQ(Add(11, a, 10001, u"Ada"), 0);
    ASSERT_EQ(Add(12, {a.x + 1, a.y}, -1, u"Bo"), 0);
    ASSERT_EQ(Add(13, b, 10002, u"Cy"), 0);
    ASSERT_TRUE(Exec("UPDATE LMK SET icon = -1 WHERE id = 12"));
    const uint32 tileA = TLmkGridRange::TileId(uint32(Level()), 60, 40);
    const uint32 tileB = TLmkGridRange::TileId(uint32(Level()), 61, 40);
    const pz::Envelope<int> both(a.x, a.y, b.x + 1, b.y + 1, false);
    const pz::Envelope<int> onlyA(a.x, a.y, a.x + 2, a.y + 1, false);

    // Keep the first tile, let the second go.
    pz::shared_ptr<TStorageTile> kept;
    ClearTrace();
    EXPECT_TRUE(m_pStorage->SearchInRect(both, CLandmarkStorage::TTileCallback([&](pz::shared_ptr<TStorageTile> t) {
                                             if (!kept)
                                                 kept = t;
                                             return true;
                                         })));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->m_nTileId, tileA);
    EXPECT_EQ(Traced("WHERE tile = ?1").size(), 2u);
    ASSERT_EQ(kept->m_Landmarks.size(), 2u);
    const TLmkBaseData& ada = kept->m_Landmarks[0];
    const TLmkBaseData& bo = kept->m_Landmarks[1];
    EXPECT_EQ(ada.m_nId, 11);
    EXPECT_EQ(ada.m_nCategory, 10001);
    EXPECT_EQ(ada.m_Position, a);
    EXPECT_EQ(U8(ada.m_Name), "Ada");
    EXPECT_EQ(bo.m_nCategory, -1);
    EXPECT_FALSE(bo.m_Icon.IsValid());
    // Only the held tile stays.
    EXPECT_EQ(CachedIds(), (std::vector<uint32>{tileA}));

    // The held tile comes from the cache without a read: the same object.
    ClearTrace();
    pz::shared_ptr<TStorageTile> again;
    EXPECT_TRUE(m_pStorage->SearchInRect(onlyA, CLandmarkStorage::TTileCallback([&](pz::shared_ptr<TStorageTile> t) {
                                             again = t;
                                             return true;
                                         })));
    EXPECT_EQ(again.get(), kept.get());
    EXPECT_TRUE(Traced("WHERE tile = ?1").empty());
    again.reset();

    // Let go: an empty rectangle reads nothing, calls nothing and still drops it.
    kept.reset();
    bool result = false;
    EXPECT_TRUE(WalkTiles(pz::Envelope<int>(a.x, a.y, a.x, a.y + 5, false), &result).empty());
    EXPECT_TRUE(result);
    EXPECT_TRUE(CachedIds().empty());
    (void)tileB;
}

TEST_P(StorageSearch, TileFormKeepsTheCacheSortedAndStopsWhenAsked)
{
    std::vector<pz::shared_ptr<TStorageTile>> held;
    auto hold = CLandmarkStorage::TTileCallback([&](pz::shared_ptr<TStorageTile> t) {
        held.push_back(t);
        return true;
    });
    const pz::Vec2<int> p = TileCentre(Level(), 70, 33), q = TileCentre(Level(), 72, 33);
    const pz::Vec2<int> r = TileCentre(Level(), 69, 32), s = TileCentre(Level(), 73, 34);
    EXPECT_TRUE(m_pStorage->SearchInRect(pz::Envelope<int>(q.x, q.y, q.x + 1, q.y + 1, false), hold));
    EXPECT_TRUE(m_pStorage->SearchInRect(pz::Envelope<int>(p.x, p.y, p.x + 1, p.y + 1, false), hold));
    EXPECT_TRUE(m_pStorage->SearchInRect(pz::Envelope<int>(r.x, r.y, s.x + 1, s.y + 1, false), hold));
    std::vector<uint32> ids = CachedIds();
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.size(), 15u); // 5 columns x 3 rows, each once
    EXPECT_EQ(std::set<uint32>(ids.begin(), ids.end()).size(), ids.size());

    // Stopped at the first tile: false after one call; the new tile stays until the next search.
    held.clear();
    const pz::Vec2<int> u = TileCentre(Level(), 80, 20), v = TileCentre(Level(), 81, 21);
    int calls = 0;
    EXPECT_FALSE(m_pStorage->SearchInRect(pz::Envelope<int>(u.x, u.y, v.x, v.y, false),
                                          CLandmarkStorage::TTileCallback([&](pz::shared_ptr<TStorageTile>) {
                                              ++calls;
                                              return false;
                                          })));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(CachedIds().size(), 16u);
    // A rectangle outside the domain: true, no call, and the unheld tiles go.
    bool result = false;
    EXPECT_TRUE(WalkTiles(pz::Envelope<int>(700000000, 0, 700001000, 1000, false), &result).empty());
    EXPECT_TRUE(result);
    EXPECT_TRUE(CachedIds().empty());
}

// The cache grows as tiles arrive: a rectangle over the whole domain (302 million tiles at level
// 12) hands its first tile with no request for the room of the whole grid.
TEST_P(StorageSearch, TileFormMakesRoomAsTilesArrive)
{
    ASSERT_EQ(Add(61, TileCentre(Level(), 0, 0)), 0);
    int calls = 0;
    bool result = true;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(256 * 1024));
        result = m_pStorage->SearchInRect(Grid().GetMapRect(), CLandmarkStorage::TTileCallback([&](pz::shared_ptr<TStorageTile> t) {
                                              EXPECT_EQ(t->m_Landmarks.size(), calls == 0 ? 1u : 0u);
                                              return ++calls < 3;
                                          }));
        EXPECT_EQ(faults.Refused(), 0u);
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(CachedIds().size(), 3u);
}

// Inside a bulk update neither rectangle search commits or ends it: both see what was added in
// it, and cancelling takes that back.
TEST_P(StorageSearch, RectangleFormsLeaveTheBulkUpdateOpen)
{
    const pz::Vec2<int> a = TileCentre(Level(), 90, 45);
    ASSERT_EQ(Add(21, a), 0);
    int calls = 0;
    auto count = CLandmarkStorage::TTileCallback([&](pz::shared_ptr<TStorageTile>) { return ++calls, true; });
    ASSERT_TRUE(m_pStorage->StartBulkMode());
    qorImpl::CLandmark lm;
    lm.SetPosition(a);
    ASSERT_EQ(m_pStorage->AddLandmark(lm, -1), 0);
    EXPECT_TRUE(m_pStorage->SearchInRect(pz::Envelope<int>(a.x, a.y, a.x + 2, a.y + 1, false), count));
    EXPECT_EQ(calls, 1);
    TileList list;
    EXPECT_TRUE(m_pStorage->SearchInRect(pz::Envelope<int>(a.x, a.y, a.x + 2, a.y + 1, false), uint32(-2), list));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_TRUE(m_pStorage->IsBulkState());
    EXPECT_TRUE(m_pStorage->StopBulkMode(true));
    EXPECT_EQ(Column("SELECT COUNT(*) FROM LMK"), (std::vector<std::string>{"1"}));
}

// A tile whose list cannot grow fails its read: false, no call and no trace in the cache.
TEST_P(StorageSearch, TileFormListThatCannotGrowFailsTheRead)
{
    const pz::Vec2<int> a = TileCentre(Level(), 100, 50);
    ASSERT_EQ(Add(31, a), 0);
    ASSERT_EQ(WalkTiles(pz::Envelope<int>(a.x, a.y, a.x + 1, a.y + 1, false)).size(), 1u); // warm
    int calls = 0;
    bool result = true;
    {
        // The deque's first node is the largest request of the read.
        const size_t node = pz::_deque_node_elems(sizeof(TLmkBaseData)) * sizeof(TLmkBaseData);
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(node));
        result = m_pStorage->SearchInRect(pz::Envelope<int>(a.x, a.y, a.x + 1, a.y + 1, false),
                                          CLandmarkStorage::TTileCallback([&](pz::shared_ptr<TStorageTile>) {
                                              return ++calls, true;
                                          }));
        EXPECT_GE(faults.Refused(), 1u);
    }
    EXPECT_FALSE(result);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(CachedIds().empty());
    EXPECT_EQ(m_pStorage->GetDatabase()->GetLastError(), 0);
    // And read again once memory is back.
    EXPECT_EQ(WalkTiles(pz::Envelope<int>(a.x, a.y, a.x + 1, a.y + 1, false)).size(), 1u);
}

// A tile that someone besides the cache holds (the map symbols, reading it on other threads) is
// never changed under them: each write puts a changed copy into the cache and the holder keeps
// the old tile as it was. A tile only the cache holds is changed in place.
TEST_P(StorageSearch, WritesNeverChangeAHeldTile)
{
    const pz::Vec2<int> a = TileCentre(Level(), 120, 60), b = TileCentre(Level(), 121, 60);
    const uint32 tileA = TLmkGridRange::TileId(uint32(Level()), 120, 60);
    const uint32 tileB = TLmkGridRange::TileId(uint32(Level()), 121, 60);
    ASSERT_EQ(Add(51, a, 10001, u"one"), 0);
    ASSERT_EQ(Add(52, b, 10001, u"two"), 0);
    std::vector<pz::shared_ptr<TStorageTile>> held;
    ASSERT_TRUE(m_pStorage->SearchInRect(pz::Envelope<int>(a.x, a.y, b.x + 1, b.y + 1, false),
                                         CLandmarkStorage::TTileCallback([&](pz::shared_ptr<TStorageTile> t) {
                                             held.push_back(t);
                                             return true;
                                         })));
    ASSERT_EQ(held.size(), 2u);
    auto names = [](const TStorageTile& t) {
        std::vector<std::string> out;
        for (const TLmkBaseData& e : t.m_Landmarks)
            out.push_back(U8(e.m_Name) + "/" + std::to_string(e.m_nCategory));
        return out;
    };
    auto cached = [&](uint32 id) { return m_pStorage->FindCachedTile(id); };
    const std::vector<std::string> heldA = names(*held[0]), heldB = names(*held[1]);

    // Add to a held tile; move an existing id to another category.
    ASSERT_EQ(Add(53, {a.x + 1, a.y}, 10002, u"three"), 0);
    ASSERT_EQ(Add(51, a, 10002), 0);
    // Update in place of the same tile, then move one landmark to the other tile.
    qorImpl::CLandmark lm;
    int category = 0;
    ASSERT_EQ(m_pStorage->GetLandmark(lm, category, 53), 0);
    lm.SetName(qorImpl::CString(u"three!", -1));
    EXPECT_EQ(m_pStorage->UpdLandmark(lm), 0u);
    ASSERT_EQ(m_pStorage->GetLandmark(lm, category, 52), 0);
    lm.SetPosition({a.x + 2, a.y});
    EXPECT_EQ(m_pStorage->UpdLandmark(lm) >> 32, tileB);
    // And delete one.
    EXPECT_EQ(m_pStorage->DelLandmark(51), 0u | (uint64(tileA) << 32));

    EXPECT_EQ(names(*held[0]), heldA);
    EXPECT_EQ(names(*held[1]), heldB);
    ASSERT_TRUE(cached(tileA));
    ASSERT_TRUE(cached(tileB));
    EXPECT_NE(cached(tileA).get(), held[0].get());
    EXPECT_EQ(names(*cached(tileA)), (std::vector<std::string>{"three!/10002", "two/10001"}));
    EXPECT_TRUE(names(*cached(tileB)).empty());

    // Let go: the cache's own tile is changed in place.
    held.clear();
    TStorageTile* own = cached(tileA).get();
    ASSERT_EQ(Add(54, {a.x + 3, a.y}, -1, u"four"), 0);
    EXPECT_EQ(cached(tileA).get(), own);
    EXPECT_EQ(names(*own).size(), 3u);
}

TEST_P(StorageSearch, LandmarksOfOneTile)
{
    const pz::Vec2<int> a = TileCentre(Level(), 110, 55);
    ASSERT_EQ(Add(41, a, -1, u"Eve", u"first"), 0);
    ASSERT_EQ(Add(42, {a.x + 3, a.y + 4}, -1, u"Flo", u"second"), 0);
    ASSERT_EQ(Add(43, TileCentre(Level(), 111, 55), -1, u"Gil"), 0);
    std::vector<TLmkSearchData> rows;
    // The answers are not looked at: false does not stop the rows.
    auto collect = CLandmarkStorage::TSearchCallback([&](const TLmkSearchData& d) {
        rows.push_back(d);
        return false;
    });
    EXPECT_TRUE(m_pStorage->GetTileLmks(TLmkGridRange::TileId(uint32(Level()), 110, 55), collect));
    ASSERT_EQ(rows.size(), 2u);
    std::sort(rows.begin(), rows.end(), [](const TLmkSearchData& x, const TLmkSearchData& y) { return x.m_nId < y.m_nId; });
    EXPECT_EQ(rows[1].m_nId, 42);
    EXPECT_EQ(rows[1].m_Position, pz::Vec2<int>(a.x + 3, a.y + 4));
    EXPECT_EQ(U8(rows[1].m_Name), "Flo");
    EXPECT_EQ(U8(rows[1].m_Description), "second");

    rows.clear();
    EXPECT_TRUE(m_pStorage->GetTileLmks(TLmkGridRange::TileId(uint32(Level()), 112, 55), collect));
    EXPECT_TRUE(rows.empty());
}

TEST_P(StorageSearch, WordSearch)
{
    ASSERT_EQ(Add(1, {0, 0}, -1, u"Apple store", u"fruit"), 0);
    ASSERT_EQ(Add(2, {10, 20}, -1, u"banana", u"Yellow apple"), 0);
    ASSERT_EQ(Add(3, {0, 0}, -1, u"cherry", u"red"), 0);
    ASSERT_EQ(Add(4, {0, 0}, -1, u"Éclair", u"a_b 50%"), 0);
    ASSERT_EQ(Add(5, {0, 0}, -1, u"date", u"x'y\"z"), 0);
    struct Case {
        std::vector<const char16_t*> words;
        std::vector<int> ids;
    } cases[] = {
        {{u"a"}, {1, 4}},              // one letter: a beginning, either case
        {{u"Y"}, {2}},                 // the description's beginning
        {{u"e"}, {}},                  // inside a word is not a beginning
        {{u"apple"}, {1, 2}},          // anywhere, either field
        {{u"apple", u"yell"}, {2}},    // both words in one field
        {{u"store", u"fruit"}, {1}},   // one word in each field
        {{u"apple", u"red"}, {}},      // every word must occur
        {{u"a_b"}, {4}},               // '_' keeps its meaning: any one character
        {{u"b_n"}, {2}},
        {{u"50%"}, {4}},
        {{u"x'y\"z"}, {5}},            // quotes are text
        {{u"' OR 1=1 --"}, {}},
        {{u"É"}, {4}},                 // one character of two UTF-8 bytes
    };
    for (const Case& c : cases) {
        pz::deque<const char16_t*> words;
        for (const char16_t* w : c.words)
            words.push_back(w);
        std::vector<int> ids;
        std::vector<TLmkSearchData> rows;
        ClearTrace();
        ASSERT_TRUE(m_pStorage->SearchText(words, CLandmarkStorage::TSearchCallback([&](const TLmkSearchData& d) {
                                              rows.push_back(d);
                                              return true;
                                          })));
        for (const TLmkSearchData& d : rows) {
            ids.push_back(d.m_nId);
            EXPECT_TRUE(d.m_Name.IsEmpty());
            EXPECT_TRUE(d.m_Description.IsEmpty());
            if (d.m_nId == 2) {
                EXPECT_EQ(d.m_Position, pz::Vec2<int>(10, 20));
            }
        }
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << pz::StringA(c.words[0]).GetPtr();
        // The words travel as parameters: the text is the same for any words.
        std::string sql = "SELECT id, coord, '', '' FROM LMK WHERE (name LIKE ? OR desc LIKE ?)";
        for (size_t i = 1; i < c.words.size(); ++i)
            sql += " AND (name LIKE ? OR desc LIKE ?)";
        EXPECT_EQ(Traced("LIKE"), (std::vector<std::string>{sql + ";"}));
    }
    ClearTrace();
    EXPECT_FALSE(m_pStorage->SearchText(pz::deque<const char16_t*>(), CLandmarkStorage::TSearchCallback()));
    EXPECT_TRUE(Traced("LIKE").empty());
}

} // namespace LandmarkStorageSearch_test
} // namespace
