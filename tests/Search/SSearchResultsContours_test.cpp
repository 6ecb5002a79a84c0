// The contour information of results over node contours and links of a written tile: the
// display and auxiliary boxes, length and area, the pass over a result list and the grid cells
// of a record's grown extent.
#include <DBReader/LinkDataHolders.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/Utils/Platform.h>

#include "support/AbortOnLogLine.h"
#include "support/CaptureLog.h"
#include "support/LocationRecordsFixture.h"

#include <climits>
#include <gtest/gtest.h>

using qortest::ELocRecordForm;
using qortest::LocationRecordsMap;

namespace resultcontours_test {

using Box = pz::Envelope<int>;

// left, top (max y), right, bottom (min y)
Box B(int l, int t, int r, int b) { return Box(l, t, r, b, false); }
const Box kEmpty = B(INT_MAX, INT_MIN, INT_MIN, INT_MAX);

void ExpectBox(const Box& got, const Box& want)
{
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
}

uint64 Id(uint32 offset, uint32 tile) { return uint64(offset) << 32 | tile; }

using qortest::ScopedAbortOnLine;

class ResultContours : public qortest::LocationRecordsTest {
protected:
    static const uint32 kTile;

    // The map with two links and two areas: a lake of two rings (the smaller holds the node) and
    // a pond, and a node without contour.
    void Build()
    {
        Map(ELocRecordForm::eCompact, 0, true);
        m_Lake = AddArea({{{0, 0}, {100, 0}, {100, 50}, {0, 0}}, {{-20, -30}, {-10, -30}, {-10, -20}}}, 700);
        m_Pond = AddArea({{{500, 500}, {900, 500}, {900, 520}}}, 50);
        m_Plain = m_pMap->AddNode(Place(3, 10, 10, {m_pMap->AddName(u"Ort")}));
        m_Links = m_pMap->SetLinks({Link({{0, 0}, {0, 3200}, {1600, 6400}}), Link({{100, 0}, {100, 9600}})});
        Open();
        m_pInfo->m_input.m_text.SetString(u"Seeweg");
    }
    static mapwriter::TDetailedLinkDesc Link(const std::vector<std::pair<int, int>>& points)
    {
        return qortest::PointsLink(points);
    }
    // A link's points as the reader decodes them.
    std::vector<pz::Vec2<int>> Points(uint32 link)
    {
        DBReader::TLinkAllDataEx decoded(&m_pMap->Reader());
        EXPECT_GE(m_pMap->Reader().ReadLinkDraw(kTile, link, nullptr, &decoded, 0, nullptr,
                                                m_pMap->Tools().GetCustomization(), 0),
                  1);
        return std::vector<pz::Vec2<int>>(decoded.m_pPoints, decoded.m_pPoints + decoded.m_nNumPoints);
    }
    static TLocationData Record(uint8 type, std::vector<uint64> ids, uint8 rank = 3)
    {
        TLocationData r;
        r.m_kind = type;
        r.m_rankLevel = rank;
        for (uint64 id : ids)
            r.m_contourIds.push_back(id);
        return r;
    }
    CSSearchResults& Results() { return *m_pResults; }

    uint32 m_Lake = 0, m_Pond = 0, m_Plain = 0;
    std::vector<uint32> m_Links;
};
const uint32 ResultContours::kTile = LocationRecordsMap::NodeTile();

TEST_F(ResultContours, AreasGiveBoxesLengthAndArea)
{
    Build();
    const pz::Vec2<int> o = AreaOrigin();
    const Box all = B(o.x - 20, o.y + 520, o.x + 900, o.y - 30);
    const Box pondRing = B(o.x + 500, o.y + 520, o.x + 900, o.y + 500);
    struct Case {
        const char* name;
        std::vector<uint64> ids;
        uint8 rank;
        pz::Vec2<int> position;
        Box box, aux;
        int64 length;
        size_t unread;
    };
    const Case cases[] = {
        {"position in the largest ring", {Id(m_Pond, kTile), Id(m_Lake, kTile)}, 3, {o.x + 600, o.y + 510}, all, pondRing,
         750, 0},
        {"position outside it", {Id(m_Pond, kTile), Id(m_Lake, kTile)}, 3, {o.x, o.y}, all, all, 750, 0},
        {"the larger edge is outside", {Id(m_Pond, kTile)}, 3, {o.x + 900, o.y + 510}, pondRing, pondRing, 50, 0},
        {"rank 8 ends with equal boxes", {Id(m_Pond, kTile), Id(m_Lake, kTile)}, 8, {o.x + 600, o.y + 510}, all, all,
         750, 0},
        {"an unreadable contour is skipped", {Id(0xFFFFF, kTile), Id(m_Pond, kTile)}, 3, {o.x + 600, o.y + 510},
         pondRing, pondRing, 50, 1},
        {"a node without contour", {Id(m_Plain, kTile)}, 3, {o.x, o.y}, kEmpty, kEmpty, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLocationData r = Record(3, c.ids, c.rank);
        r.m_Pos = c.position;
        r.m_auxBoundingBox = kEmpty;
        r.m_surface1 = r.m_surface2 = 1234;
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(Results().ReadContourInfo(r, false));
        ExpectBox(r.m_boundingBox, c.box);
        ExpectBox(r.m_auxBoundingBox, c.aux);
        EXPECT_EQ(r.m_surface1, c.length);
        EXPECT_EQ(r.m_surface2, c.length) << "the area takes the first stored surface value too";
        EXPECT_EQ(log.Matching("Could not read node polyline info.").size(),
                  c.unread);
        EXPECT_TRUE(std::is_sorted(r.m_contourIds.begin(), r.m_contourIds.end()));
    }

    // No contour ids: an empty box, the auxiliary box and the extent untouched.
    TLocationData poi = Record(11, {});
    poi.m_boundingBox = B(1, 2, 3, 0);
    poi.m_auxBoundingBox = B(5, 6, 7, 4);
    poi.m_surface1 = 77;
    ASSERT_TRUE(Results().ReadContourInfo(poi, false));
    ExpectBox(poi.m_boundingBox, kEmpty);
    ExpectBox(poi.m_auxBoundingBox, B(5, 6, 7, 4));
    EXPECT_EQ(poi.m_surface1, 77);
}

TEST_F(ResultContours, StreetsAddTheirLinks)
{
    Build();
    const std::vector<pz::Vec2<int>> a = Points(m_Links[0]), b = Points(m_Links[1]);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 2u);
    const int64 d = int64(CWGS84Utils::GetGlobalDistMWGS84(a[0], a[1])) + CWGS84Utils::GetGlobalDistMWGS84(a[1], a[2]) +
                    CWGS84Utils::GetGlobalDistMWGS84(b[0], b[1]);
    ASSERT_GT(d, 300) << "segments of about 100 m";

    TLocationData street = Record(255, {Id(m_Links[1], kTile), Id(0xFFFFFF, kTile), Id(m_Links[0], kTile)});
    street.m_auxBoundingBox = B(1, 2, 3, 0);
    {
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(Results().ReadContourInfo(street, false));
        const std::vector<qortest::LogLine> unread = log.Matching("<Search><CSSearchResults::ReadContourInfo> Could not read node link info.");
        ASSERT_EQ(unread.size(), 1u);
        EXPECT_EQ(unread[0].level, pz::Log::eError);
    }
    EXPECT_EQ(street.m_surface1, d);
    EXPECT_EQ(street.m_surface2, 10 * d);
    Box all = kEmpty;
    for (const std::vector<pz::Vec2<int>>* link : {&a, &b})
        for (const pz::Vec2<int>& p : *link) {
            all.left = std::min(all.left, p.x), all.right = std::max(all.right, p.x);
            all.bottom = std::min(all.bottom, p.y), all.top = std::max(all.top, p.y);
        }
    ASSERT_LT(all.left, all.right);
    ASSERT_LT(all.bottom, all.top);
    ExpectBox(street.m_boundingBox, all);
    ExpectBox(street.m_auxBoundingBox, street.m_boundingBox);
    EXPECT_TRUE(std::is_sorted(street.m_contourIds.begin(), street.m_contourIds.end()));

    TLocationData bare = Record(255, {});
    bare.m_auxBoundingBox = B(1, 2, 3, 0);
    ASSERT_TRUE(Results().ReadContourInfo(bare, false));
    ExpectBox(bare.m_boundingBox, kEmpty);
    ExpectBox(bare.m_auxBoundingBox, kEmpty);
}

TEST_F(ResultContours, AbortBeforeAndBetweenIds)
{
    Build();
    for (uint8 type : {uint8(255), uint8(3)}) {
        SCOPED_TRACE(int(type));
        m_pInfo->Abort();
        m_pEngine->m_error = 0;
        TLocationData r = Record(type, {Id(m_Links[0], kTile)});
        EXPECT_FALSE(Results().ReadContourInfo(r, false));
        EXPECT_EQ(m_pEngine->m_error, 11);
        m_pInfo->Reset();
    }
    // The unreadable id sorts first; the abort that its log line brings stops the next one.
    m_pEngine->m_error = 0;
    TLocationData street = Record(255, {Id(m_Links[0], kTile), Id(0, 12345)});
    {
        ScopedAbortOnLine abort(*m_pInfo, "Could not read node link info.");
        EXPECT_FALSE(Results().ReadContourInfo(street, false));
    }
    EXPECT_EQ(m_pEngine->m_error, 11);
    ExpectBox(street.m_boundingBox, kEmpty);
    m_pInfo->Reset();

    m_pEngine->m_error = 0;
    TLocationData area = Record(3, {Id(m_Pond, kTile), Id(0, 12345)});
    {
        ScopedAbortOnLine abort(*m_pInfo, "Could not read node polyline info.");
        EXPECT_FALSE(Results().ReadContourInfo(area, false));
    }
    EXPECT_EQ(m_pEngine->m_error, 11);
    ExpectBox(area.m_boundingBox, kEmpty);
}

TEST_F(ResultContours, SurfacesOfAListStopAtTheFirstAbort)
{
    Build();
    pz::deque<TLocationData> list;
    list.push_back(Record(3, {Id(m_Pond, kTile)}));
    list.push_back(Record(255, {Id(m_Links[0], kTile)}));
    {
        qortest::ScopedCaptureLog log;
        Results().CalculateContourSurfaces(list);
        const std::vector<qortest::LogLine> lines =
            log.Matching("<Search><CSSearchResults::CalculateContourSurfaces> Filling contours for searched string 'Seeweg' consumed ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, pz::Log::eInfo);
        EXPECT_NE(lines[0].text.find("ms"), std::string::npos);
    }
    EXPECT_EQ(list[0].m_surface1, 50);
    EXPECT_GT(list[1].m_surface1, 100);

    list.push_back(Record(3, {Id(m_Pond, kTile)}));
    for (TLocationData& r : list)
        r.m_boundingBox = B(1, 2, 3, 0);
    list[0].m_contourIds.push_back(Id(0, 12345));
    {
        ScopedAbortOnLine abort(*m_pInfo, "Could not read node polyline info.");
        Results().CalculateContourSurfaces(list);
    }
    EXPECT_EQ(m_pEngine->m_error, 11);
    ExpectBox(list[1].m_boundingBox, B(1, 2, 3, 0));
    ExpectBox(list[2].m_boundingBox, B(1, 2, 3, 0));
}

// The grid is set on the reader so that the first link's points lie in the middle of cell
// (column, row), 10000 units square.
class TileCover : public ResultContours {
protected:
    void Grid(int64 column, int64 row)
    {
        const pz::Vec2<int> p = Points(m_Links[0])[0];
        DBReader::CMapBaseValues* values = m_pMap->Reader().MapBaseValues();
        values->DETAILED_TILE_WIDTH = 10000;
        values->MAP_ENVELOPE[0] = int32(p.x - column * 10000 - 5000);
        values->MAP_ENVELOPE[1] = int32(p.y - row * 10000 - 5000);
    }
    using Cells = pz::vector<CSSearchResults::TileCover>;
};

TEST_F(TileCover, CellsOfAGrownStreet)
{
    Build();
    // The first link: two segments from the cell's middle, 3200 units down, then 1600 right and
    // 3200 down; grown by 8000 they span three columns and three, then two rows.
    struct Case {
        const char* name;
        int64 column, row;
        uint8 rank;
        uint32 count;
        int32 firstColumn, firstRow, lastColumn, lastRow;
    };
    const Case cases[] = {
        {"rank 3 grows by 8000", 100, 100, 3, 3 * 3 + 3 * 2, 99, 99, 101, 101},
        {"rank 8 grows by 160000", 100, 100, 8, 33 * 33 + 33 * 34, 84, 84, 116, 116},
        {"the last column is 24574", 24574, 100, 3, 2 * 3 + 2 * 2, 24573, 99, 24574, 101},
        {"beyond it nothing", 24576, 100, 3, 0, 0, 0, 0, 0},
        {"columns below 0 clamp to 0", 0, 100, 8, 17 * 33 + 17 * 34, 0, 84, 16, 116},
        {"the last row is 12287", 100, 12287, 3, 3 * 2 + 3 * 2, 99, 12286, 101, 12287},
        {"rows below 0 clamp to 0", 100, 0, 8, 33 * 17 + 33 * 17, 84, 0, 116, 16},
        {"a row truncates toward zero", 100, 0, 3, 3 * 2 + 3 * 1, 99, 0, 101, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Grid(c.column, c.row);
        TLocationData street = Record(255, {Id(m_Links[0], kTile)}, c.rank);
        uint32 count = 5;
        Cells cells, refTiles;
        ASSERT_TRUE(Results().GetContourTileCoverage(street, 7, cells, refTiles, count, true));
        EXPECT_EQ(count, 5 + c.count);
        EXPECT_TRUE(cells.empty());
        ASSERT_TRUE(Results().GetContourTileCoverage(street, 7, cells, refTiles, count, false));
        ASSERT_EQ(cells.size(), c.count);
        ASSERT_EQ(refTiles.size(), c.count);
        if (!c.count)
            continue;
        EXPECT_EQ(cells[0].m_column, c.firstColumn);
        EXPECT_EQ(cells[0].m_row, c.firstRow);
        int32 lastColumn = 0, lastRow = 0;
        for (size_t i = 0; i < cells.size(); ++i) {
            lastColumn = std::max(lastColumn, cells[i].m_column);
            lastRow = std::max(lastRow, cells[i].m_row);
            EXPECT_EQ(cells[i].m_ref, 7u);
            EXPECT_EQ(refTiles[i].m_column, cells[i].m_column);
            EXPECT_EQ(refTiles[i].m_row, cells[i].m_row);
        }
        EXPECT_EQ(lastColumn, c.lastColumn);
        EXPECT_EQ(lastRow, c.lastRow);
    }
}

TEST_F(TileCover, FailuresAndEmptyExtents)
{
    Build();
    Grid(100, 100);
    Cells cells, refTiles;
    uint32 count = 0;
    // A link that cannot be read ends the cover with what the earlier links gave.
    TLocationData street = Record(255, {Id(0xFFFFFFFF, kTile), Id(m_Links[0], kTile)});
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Results().GetContourTileCoverage(street, 0, cells, refTiles, count, false));
        EXPECT_EQ(log.Matching("Could not read node link info.").size(), 1u);
    }
    EXPECT_EQ(cells.size(), 15u);
    EXPECT_EQ(refTiles.size(), 15u);
    TLocationData area = Record(3, {Id(0xFFFFF, kTile)});
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Results().GetContourTileCoverage(area, 0, cells, refTiles, count, true));
        EXPECT_EQ(log.Matching("Could not read node polyline info.").size(),
                  1u);
    }
    // No contour ids, and contours without a point: nothing covered.
    for (uint8 type : {uint8(255), uint8(3)}) {
        TLocationData none = Record(type, {});
        EXPECT_TRUE(Results().GetContourTileCoverage(none, 0, cells, refTiles, count, true));
    }
    TLocationData plain = Record(3, {Id(m_Plain, kTile)});
    EXPECT_TRUE(Results().GetContourTileCoverage(plain, 0, cells, refTiles, count, true));
    EXPECT_EQ(count, 0u) << "an extent with no point would cover the whole grid";
    // An area's box (920 x 550 units) grown by 8000 spans two or three cells of 10000 a side.
    m_pMap->Reader().MapBaseValues()->DETAILED_TILE_WIDTH = 10000;
    TLocationData lake = Record(3, {Id(m_Pond, kTile), Id(m_Lake, kTile)});
    ASSERT_TRUE(Results().GetContourTileCoverage(lake, 3, cells, refTiles, count, true));
    Cells areaCells, areaRefs;
    uint32 unused = 0;
    ASSERT_TRUE(Results().GetContourTileCoverage(lake, 3, areaCells, areaRefs, unused, false));
    EXPECT_EQ(areaCells.size(), count);
    EXPECT_GE(count, 4u);
    EXPECT_LE(count, 9u);

    // Aborted: error 11 in both modes.
    m_pInfo->Abort();
    for (bool countOnly : {true, false}) {
        m_pEngine->m_error = 0;
        TLocationData s = Record(255, {Id(m_Links[0], kTile)});
        EXPECT_FALSE(Results().GetContourTileCoverage(s, 0, cells, refTiles, count, countOnly));
        EXPECT_EQ(m_pEngine->m_error, 11);
    }
}

// The cover keeps the index of the record's reference: it still names the record after the
// reference list has grown (and moved).
TEST_F(TileCover, EntriesNameTheReferenceByIndex)
{
    Build();
    Grid(100, 100);
    pz::deque<TLocationData> records;
    records.push_back(Record(3, {}));
    records.push_back(Record(255, {Id(m_Links[0], kTile)}));
    Results().m_resultRefs.push_back(records.begin());
    Results().m_resultRefs.push_back(records.begin() + 1);
    Cells cells, refTiles;
    uint32 count = 0;
    ASSERT_TRUE(Results().GetContourTileCoverage(1, cells, refTiles, count, false));
    ASSERT_EQ(cells.size(), 15u);
    for (int i = 0; i < 2000; ++i)
        Results().m_resultRefs.push_back(records.begin());
    EXPECT_EQ(&*Results().m_resultRefs[cells[0].m_ref], &records[1]);
    EXPECT_EQ(refTiles.back().m_ref, 1u);
    EXPECT_FALSE(Results().GetContourTileCoverage(5000, cells, refTiles, count, false)) << "no such reference";
}

} // namespace resultcontours_test
