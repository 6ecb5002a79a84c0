/*
 * Checks the area tile on its own, with no reader behind it: the tests fill a tile by hand and
 * read it back. Room comes first through Resize, then GetNextArea hands out a slot, Alloc gives
 * space for its points and Finished files the area under its draw type. The lookups by draw type
 * and the hit test then work on what was filed. The remaining tests cover the start values of an
 * area, the growth of the storage and the calls that only log an assertion.
 */
#include <DBReader/DrawArea.h>
#include <DataProvider/AreaDataProvider.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace AreaDataProvider_test {

using dp::CAreaDataProvider;
using CAreaTile = CAreaDataProvider::CAreaTile;
using CAreaData = CAreaTile::CAreaData;
using Points = std::vector<pz::Vec2<int>>;

pz::Envelope<int> Box(int left, int top, int right, int bottom)
{
    pz::Envelope<int> e;
    e.left = left;
    e.top = top;
    e.right = right;
    e.bottom = bottom;
    return e;
}

// A null list becomes {0xDEAD}, so it fails a comparison visibly instead of passing for an empty
// list or being dereferenced.
std::vector<uint32> Positions(const pz::vector<uint32>* positions)
{
    return positions ? std::vector<uint32>(positions->begin(), positions->end()) : std::vector<uint32>{0xDEAD};
}

class AreaTileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pTile = pz::make_shared<CAreaTile>(dp::TTileId(0x80));
        ASSERT_TRUE(m_pTile);
    }
    void TearDown() override
    {
        // The tile is released while the platform is still up, in the reverse order of SetUp.
        m_pTile.reset();
        PlatformTest::TearDown();
    }
    CAreaTile& Tile() { return *m_pTile; }
    // One area as the reader hands it over: its points in the tile's arena.
    void Add(uint16 drawType, bool polyline, const Points& points)
    {
        // Needs a free slot from an earlier Resize. A failed ASSERT leaves only this helper, so
        // the calling test runs on.
        DBReader::TDrawArea* area = Tile().GetNextArea(polyline);
        ASSERT_NE(area, nullptr);
        auto* vertices = static_cast<pz::Vec2<int>*>(Tile().Alloc(uint32(points.size() * sizeof(pz::Vec2<int>))));
        ASSERT_NE(vertices, nullptr);
        std::copy(points.begin(), points.end(), vertices);
        // The area keeps a bare pointer into the tile's arena, so nothing here frees the points.
        area->m_pPoints = vertices;
        area->m_uiNumPoints = uint16(points.size());
        area->m_uiType = drawType;
        // Comes last because the area is filed by its draw type, which must be set by then.
        Tile().Finished(area);
    }

    pz::shared_ptr<CAreaTile> m_pTile;
};

TEST_F(AreaTileTest, NextAreaStartsEmptyAndStopsWhenFull)
{
    EXPECT_EQ(Tile().GetNextArea(false), nullptr) << "no room before a Resize";
    ASSERT_TRUE(Tile().Resize(2));
    DBReader::TDrawArea* first = Tile().GetNextArea(true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_uiNameID, 0xFFFFFFFFu);
    EXPECT_EQ(first->m_uiTileID, 0xFFFFFFFFu);
    // The OR of the fields is zero only if each one is zero; the envelope check below works the
    // same way.
    EXPECT_EQ(first->m_uiFlags | first->m_uiNumPoints | first->m_uiNumIndices | first->m_uiType, 0u);
    EXPECT_EQ(first->m_pPoints, nullptr);
    EXPECT_EQ(first->m_pIndices, nullptr);
    EXPECT_EQ(first->m_Envelope.left | first->m_Envelope.top | first->m_Envelope.right | first->m_Envelope.bottom, 0);
    CAreaData& area = Tile().GetAreaAt(0);
    // The pointer handed out is the tile's own stored area, not a copy, so writes through it fill
    // the tile.
    EXPECT_EQ(&area.m_area, first);
    EXPECT_EQ(area.m_tile, m_pTile.get());
    EXPECT_TRUE(area.IsPolyline());
    EXPECT_TRUE(area.m_name.IsEmpty());
    ASSERT_NE(Tile().GetNextArea(false), nullptr);
    EXPECT_FALSE(Tile().GetAreaAt(1).IsPolyline());
    EXPECT_EQ(Tile().GetNextArea(false), nullptr) << "full: it never grows here";
    // Both areas count although Finished was not called for either.
    EXPECT_EQ(Tile().GetItemsCount(7), 2u);
    EXPECT_EQ(Tile().GetItemAt(1, 7), &Tile().GetAreaAt(1));
}

TEST_F(AreaTileTest, ResizeGrowsByTheVectorRuleAndMovesTheAreas)
{
    struct Case {
        uint32 reserved, asked, capacity;
    };
    // Asking for less than the capacity changes nothing (5 then 3 stays 5). A little more grows by
    // a step: 5 then 7 gives 10, and 2000 then 2001 gives 3000. A request beyond that step is
    // taken exactly, as with 5000.
    const Case cases[] = {{0, 5, 5}, {5, 3, 5}, {5, 7, 10}, {2000, 2001, 3000}, {2000, 5000, 5000}};
    for (const Case& c : cases) {
        CAreaTile tile(0x80);
        if (c.reserved) {
            ASSERT_TRUE(tile.Resize(c.reserved));
        }
        EXPECT_TRUE(tile.Resize(c.asked));
        EXPECT_EQ(tile.GetAreas().capacity(), c.capacity) << c.reserved << " then " << c.asked;
    }
    ASSERT_TRUE(Tile().Resize(1));
    Add(4, true, {{0, 0}, {10, 0}});
    // The single slot is in use, so this Resize has to move a live area; its type, polyline flag
    // and points must survive.
    ASSERT_TRUE(Tile().Resize(2));
    EXPECT_EQ(Tile().GetAreaAt(0).GetDrawType(), 4);
    EXPECT_TRUE(Tile().GetAreaAt(0).IsPolyline());
    EXPECT_EQ(Tile().GetAreaAt(0).GetBorVertices()[1], pz::Vec2<int>(10, 0));
    // A request that cannot be met returns false and leaves the size at 1 and the capacity at 2.
    EXPECT_FALSE(Tile().Resize(0xFFFFFFFFu));
    EXPECT_EQ(Tile().GetAreas().size(), 1u);
    EXPECT_EQ(Tile().GetAreas().capacity(), 2u);
}

TEST_F(AreaTileTest, IndexedReadsAreNotSupportedAndNamelessAreasReadNothing)
{
    ASSERT_TRUE(Tile().Resize(1));
    Add(1, false, {{0, 0}});
    // Opened after the tile is filled, so the three lines counted below come from the three calls
    // that follow.
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(Tile().GetArea(0, false), nullptr);
    EXPECT_EQ(Tile().GetStartArea(true), nullptr);
    // No reader is registered: a nameless area must not even look for one.
    EXPECT_TRUE(Tile().GetAreaAt(0).GetName().IsEmpty());
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(lines[0].find('|')), "|false");
    EXPECT_EQ(lines[1].substr(lines[1].find('|')), "|false");
    // A new area has the name ID 0xFFFFFFFF, which is the -1 this condition tests for.
    EXPECT_EQ(lines[2].substr(lines[2].find('|')), "|m_area.m_uiNameID != -1");
}

TEST_F(AreaTileTest, FinishedFilesPositionsByDrawType)
{
    ASSERT_TRUE(Tile().Resize(5));
    // Type 3 lands at positions 0, 2 and 4 and type 0 at position 3. An unused type such as 5
    // gives null, not an empty list.
    for (uint16 type : {3, 8, 3, 0, 3})
        Add(type, false, {{0, 0}});
    EXPECT_EQ(Positions(Tile().GetPositionsVectorOfAreasWithId(3)), (std::vector<uint32>{0, 2, 4}));
    EXPECT_EQ(Positions(Tile().GetPositionsVectorOfAreasWithId(0)), (std::vector<uint32>{3}));
    EXPECT_EQ(Tile().GetPositionsVectorOfAreasWithId(5), nullptr);
}

TEST_F(AreaTileTest, HitTestByDrawType)
{
    ASSERT_TRUE(Tile().Resize(2));
    // The polygon repeats its first point to close the ring; the polyline runs along y = 0.
    Add(1, false, {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
    Add(2, true, {{0, 0}, {100, 0}});
    struct Case {
        const char* name;
        uint32 drawType;
        pz::Envelope<int> query;
        bool selected;
    };
    // Polygons are tested with the query's centre: (90, 40)-(110, 60) has its centre at (100, 50),
    // on the right edge, which is excluded, while the left edge is included. For a polyline the
    // centre's distance must stay below the query's width: with width 10, the centre (50, 9) hits
    // and (50, 10) misses.
    const Case cases[] = {
        {"polygon inside", 1, Box(40, 40, 60, 60), true},
        {"polygon, centre on the box's right edge", 1, Box(90, 40, 110, 60), false},
        {"polygon, centre on the box's bottom edge", 1, Box(40, 90, 60, 110), false},
        {"polygon, centre on the left edge", 1, Box(-10, 40, 10, 60), true},
        {"polygon, another draw type", 2, Box(40, 40, 60, 60), false},
        {"polyline, 9 from the centre, width 10", 2, Box(45, -1, 55, 19), true},
        {"polyline, 10 from the centre, width 10", 2, Box(45, 0, 55, 20), false},
        {"polyline, box not met", 2, Box(45, 5, 55, 19), false},
        {"absent draw type", 9, Box(40, -10, 60, 10), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tile().IsLayerSelected(c.query, c.drawType), c.selected) << c.name;
    // The failed hit test on type 9 must not have left an empty list behind for that type.
    EXPECT_EQ(Tile().GetPositionsVectorOfAreasWithId(9), nullptr);
}

} // namespace AreaDataProvider_test
} // namespace
