// Area records of map descriptions, read back by the map reader from the written files.
#include <DBReader/DrawArea.h>
#include <DBReader/LinkAllData.h>
#include <DBTools/DBTools.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/RoutingMapWriter.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/ApiThreadFixture.h"
#include "support/AreaReaderTestSupport.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <deque>
#include <string>
#include <vector>

namespace {
namespace MapAreas_test {

using Point = pz::Vec2<int>;
using Points = std::vector<std::pair<int64_t, int64_t>>;

// Provider 12, version 334: the search developments (areas in the second format). Areas at levels
// 12, 9, 5 and 3, strings at every level (no strings record: each tile keeps its own names).
std::string BaseValues(const std::string& extra = "", uint32 areaLevels = (1u << 12) | (1u << 9) | (1u << 5) | (1u << 3))
{
    return R"({ "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 334, "provider": 12,
        "linkMaxPoints": 500, "addrMatchA": 65545, "addrMatchB": 65555, "detailedLevel": 12, "zoneLevel": 4,
        "elevation": { "scale": 0, "step": 0, "word": 0 },
        "typeTables": { "roads": [], "areas": [], "pois": [] },)" +
           extra + R"(
        "dataTypes": [ { "type": 0 }, { "type": 1 }, { "type": 2 }, { "type": 3 },
                       { "type": 4, "levelMask": )" +
           std::to_string(areaLevels) + R"( } ] } })";
}
const std::string kSearch = R"("searchDevelopments": { "a": 0, "b": 0, "offset": 0 },)";

struct TArea {
    bool polygon = true;
    int type = -1; // none
    std::string name;
    Points points;
};

struct TTile {
    bool world = true;
    uint32 level = 12, column = 0, row = 0;
    std::vector<TArea> areas;
};

std::string PointsJson(const Points& points)
{
    std::string out = "[";
    for (size_t i = 0; i < points.size(); ++i)
        out += (i ? ", [" : "[") + std::to_string(points[i].first) + ", " + std::to_string(points[i].second) + "]";
    return out + "]";
}

std::string TileJson(const TTile& t)
{
    std::string kinds[2];
    for (const TArea& a : t.areas) {
        std::string& list = kinds[a.polygon ? 0 : 1];
        list += list.empty() ? "{" : ", {";
        list += R"("points": )" + PointsJson(a.points);
        if (a.type >= 0)
            list += R"(, "type": )" + std::to_string(a.type);
        if (!a.name.empty())
            list += R"(, "name": ")" + a.name + "\"";
        list += "}";
    }
    return R"({ "level": )" + std::to_string(t.level) + R"(, "column": )" + std::to_string(t.column) + R"(, "row": )" +
           std::to_string(t.row) + R"(, "areas": { "polygons": [)" + kinds[0] + R"(], "polylines": [)" + kinds[1] + "] } }";
}

// The world map's tiles in section 10, the others in one region.
std::string Description(const std::vector<TTile>& tiles, const std::string& base = BaseValues(kSearch))
{
    std::string world, region;
    for (const TTile& t : tiles)
        (t.world ? world : region) += ((t.world ? world : region).empty() ? "" : ", ") + TileJson(t);
    return R"({ "worldMap": "WM_7.map", "sections": [ )" + base + R"(, { "id": 10, "tiles": [)" + world +
           R"(] } ], "routing": { "regions": [ { "file": "Data/Maps/b.cmap", "id": 1, "version": 7, "versionHigh": 334, "locationHead": 2, "tiles": [)" + region +
           "] } ] } }";
}

uint32 TileId(const TTile& t)
{
    return qttools::TTileIdOps::BuildID(t.column, t.row, t.level);
}

int64_t Cross(const Point& a, const Point& b, const Point& c)
{
    return (int64_t(b.x) - a.x) * (int64_t(c.y) - a.y) - (int64_t(b.y) - a.y) * (int64_t(c.x) - a.x);
}

// Whether the triangles the layer fills a polygon with (its own, else the fan from point 0) all
// turn the ring's way and add up to its area: a fan over a concave ring fails.
bool TrianglesFillTheRing(const DBReader::TDrawArea& a)
{
    const uint32 n = a.m_uiNumPoints - 1; // without the closing point
    const Point* p = a.m_pPoints;
    int64_t ring = 0;
    for (uint32 i = 1; i + 1 < n; ++i)
        ring += Cross(p[0], p[i], p[i + 1]);
    std::vector<uint32> indices(a.m_pIndices, a.m_pIndices + a.m_uiNumIndices);
    if (indices.empty())
        for (uint32 i = 1; i + 1 < n; ++i)
            indices.insert(indices.end(), {0, i, i + 1});
    int64_t sum = 0;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const int64_t area = Cross(p[indices[t]], p[indices[t + 1]], p[indices[t + 2]]);
        if ((ring > 0 && area < 0) || (ring < 0 && area > 0))
            return false;
        sum += area;
    }
    return sum == ring;
}

class MapAreas : public qortest::ApiThreadTest {
protected:
    void TearDown() override
    {
        m_Map.Close();
        qortest::ApiThreadTest::TearDown();
    }
    // The tile's areas as the reader decodes them from the written files.
    bool Load(uint32 tileId, qortest::AreaList& areas)
    {
        DBReader::CDBReader& reader = *m_Map.Reader();
        const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
        bool found = false;
        if (!reader.GetTile(tileId, m_Tile, found, plain) || !found || !m_Tile.HasSection(DBReader::eTileSectionAreas))
            return false;
        const uint32 at = m_Tile.m_SectionOffset[DBReader::eTileSectionAreas];
        std::vector<uint8_t> record(at + m_Tile.m_SectionSize[DBReader::eTileSectionAreas]);
        if (reader.ReadMapData(tileId, 0, record.data(), uint32(record.size()), DBReader::eMapDataWholeTile, plain, nullptr) !=
            int32(record.size()))
            return false;
        m_Section.assign(record.begin() + at, record.end());
        const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, &m_Arena, nullptr};
        return reader.LoadTileAreas(m_Tile, m_Section.data(), custom, areas);
    }
    std::string NameOf(const DBReader::TDrawArea& a)
    {
        if (!(a.m_uiFlags & DBReader::kAreaFlagHasName))
            return "";
        const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
        const char16_t* text = m_Map.Reader()->ReadString(a.m_uiNameID, a.m_uiTileID, false, plain, 0, DBReader::eMapDataStrings);
        return QString::fromStdU16String(text ? std::u16string(text) : std::u16string()).toStdString();
    }
    // A described point as the reader places it: from the left and bottom edges, to the unit.
    static Point Placed(const pz::Envelope<int>& tile, const std::pair<int64_t, int64_t>& p, int64_t unit)
    {
        const int64_t side = int64_t(tile.right) - tile.left;
        const int64_t ox = (p.first + unit / 2) / unit, oy = (side - p.second + unit / 2) / unit;
        return Point(int(tile.left + ox * unit), int(tile.top + oy * unit));
    }

    qortest::RoutingMapTree m_Map;
    qortest::NodeArena m_Arena;
    DBReader::TTileData m_Tile = DBReader::TTileData();
    std::vector<uint8_t> m_Section;
};

// Polygons and polylines, named and typed, at the levels the map stores areas at, in the world map
// and in a region, come back with their points, types and names.
TEST_F(MapAreas, TilesReadBackAtEveryAreaLevel)
{
    const int64_t side3 = qttools::CQTDef().GetTileSide(3), side12 = qttools::CQTDef().GetTileSide(12);
    const std::vector<TTile> tiles = {
        // Level 3, nine levels above the detailed one: units of 2^11; a ring's repeated first point.
        {true, 3, 23, 13,
         {{true, 2, "France", {{0, 0}, {2048 * 100, 0}, {2048 * 100, 2048 * 70}, {0, 0}}},
          {true, -1, "", {{2048, 2048}, {4096, 2048}, {4096, 4096}}},
          {true, 7, "Atlantic", {}},
          {false, 5, "Border", {{0, side3}, {side3, 0}}},
          {false, -1, "", {{side3 / 2, 0}, {side3 / 2, side3}}}}},
        // Level 5 of the world map, a polyline first: its kind starts over at type 255.
        {true, 5, 95, 54, {{false, -1, "", {{0, 0}, {512, 512}, {1024, 0}}}, {true, 3, "Land", {{0, 0}, {0, 512}, {512, 0}}}}},
        // The areas level (12) of a region: units of 4, and a point between units goes to the nearest.
        {false, 12, 12500, 7000,
         {{true, 9, "Park", {{4, 8}, {400, 8}, {401, 402}, {3, side12}}}, {false, 4, "Coast", {{0, 0}, {side12, side12}}}}},
        // Level 9 of a region: units of 32; concave rings both ways round.
        {false, 9, 1562, 875,
         {{true, 1, "Bay", {{32, 32}, {3200, 32}, {3200, 3200}}},
          {true, 1, "", {{0, 0}, {3200, 0}, {3200, 1600}, {1600, 1600}, {1600, 3200}, {0, 3200}}},
          {true, 1, "", {{0, 0}, {0, 3200}, {3200, 3200}, {3200, 2880}, {320, 2880}, {320, 320}, {3200, 320}, {3200, 0}}}}},
    };
    ASSERT_TRUE(m_Map.OpenJson(Description(tiles))) << m_Map.Error();
    for (const TTile& t : tiles) {
        SCOPED_TRACE("level " + std::to_string(t.level));
        qortest::AreaList got;
        ASSERT_TRUE(Load(TileId(t), got));
        const int64_t unit = t.level == 12 ? 4 : int64_t(1) << (14 - t.level);
        size_t next[2] = {0, 0};
        uint16 carried[2] = {255, 255};
        for (const TArea& want : t.areas) {
            std::deque<DBReader::TDrawArea>& kind = got.Kind(!want.polygon);
            const size_t index = next[want.polygon ? 0 : 1]++;
            ASSERT_LT(index, kind.size());
            const DBReader::TDrawArea& a = kind[index];
            uint16& type = carried[want.polygon ? 0 : 1];
            type = want.type >= 0 ? uint16(want.type) : type;
            EXPECT_EQ(a.m_uiType, type) << index;
            EXPECT_EQ(NameOf(a), want.name) << index;
            std::vector<Point> expected;
            if (want.points.empty()) {
                const pz::Envelope<int>& e = m_Tile.m_Envelope;
                expected = {Point(e.left, e.bottom), Point(e.left, e.top), Point(e.right, e.top), Point(e.right, e.bottom),
                            Point(e.left, e.bottom)};
            } else {
                Points own = want.points;
                if (want.polygon && own.size() > 3 && own.front() == own.back())
                    own.pop_back();
                for (const auto& p : own)
                    expected.push_back(Placed(m_Tile.m_Envelope, p, unit));
                if (want.polygon)
                    expected.push_back(expected.front());
            }
            EXPECT_EQ(std::vector<Point>(a.m_pPoints, a.m_pPoints + a.m_uiNumPoints), expected) << index;
            if (want.polygon) {
                EXPECT_TRUE(TrianglesFillTheRing(a)) << index;
            }
        }
        EXPECT_EQ(got.m_Polygons.size(), next[0]);
        EXPECT_EQ(got.m_Polylines.size(), next[1]);
    }
}

// Links' labels share the tile's names section with its areas' names; each reads back as its own.
// The links of a later map: bit-coded records with speed groups.
TEST_F(MapAreas, LinkLabelsAndAreaNamesShareTheTilesNames)
{
    std::string json = R"({ "worldMap": "WM_7.map", "sections": [
        { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 386, "provider": 12,
            "extIdentity": { "versionLow": 7, "versionHigh": 386, "provider": 12 }, "wideAddrMatch": true,
            "addrMatchA": 65545, "addrMatchB": 65555, "elevation": { "scale": 10, "step": 100 }, "typeTables": {},
            "searchDevelopments": {}, "linkMaxPoints": 500, "linkMaxShapePoints": 100, "ufMaxComposedSize": 8,
            "dataTypes": [ { "type": 0 }, { "type": 1, "params": [[4, 2]] }, { "type": 2, "params": [[0, 10]] },
                           { "type": 3 }, { "type": 4, "levelMask": 4096 } ] } },
        { "id": 4, "linksDecoder": [4, 29, 8, 16, 5] }, { "id": 10, "hex": "00" } ],
      "routing": { "speedGroups": 2, "regions": [ { "file": "Data/Maps/b.cmap", "id": 1, "version": 7,
        "versionHigh": 386, "locationHead": 3, "tiles": [ { "column": 11900, "row": 6900,
          "links": [ { "name": "a", "label": "Rue Haute", "end": ["b"] },
                     { "name": "b", "label": "Park", "start": ["a"], "points": [[100, 100], [0, 0]] },
                     { "name": "c" } ],
          "areas": { "polygons": [ { "type": 3, "name": "Park", "points": [[0, 0], [400, 0], [400, 400]] } ] } } ] } ] } })";
    ASSERT_TRUE(m_Map.OpenJson(json)) << m_Map.Error();
    const pz::shared_ptr<CDBTools> tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
    const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
    const struct {
        const char* link;
        std::u16string name;
    } cases[] = {{"a", u"Rue Haute"}, {"b", u"Park"}, {"c", u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const uint64 id = m_Map.Id(c.link);
        DBReader::TLinkAllData draw;
        ASSERT_TRUE(tools->GetLinkDrawData(uint32(id), &draw, uint32(id >> 32), 0x2002));
        const char16_t* text = draw.m_uiNameOffset == 0xFFFFFFFFu
                                   ? u""
                                   : m_Map.Reader()->ReadString(draw.m_uiNameOffset, uint32(id >> 32), false, plain, 0,
                                                                DBReader::eMapDataStrings);
        EXPECT_EQ(std::u16string(text), c.name);
    }
    qortest::AreaList got;
    ASSERT_TRUE(Load(qttools::TTileIdOps::BuildID(11900, 6900, 12), got));
    ASSERT_EQ(got.m_Polygons.size(), 1u);
    EXPECT_EQ(NameOf(got.m_Polygons[0]), "Park");

    mapwriter::TRoutingTree tree;
    std::string error;
    json.replace(json.find(R"("label": "Park")"), 15, R"("label": "Park", "nameOffset": 3)");
    EXPECT_FALSE(mapwriter::BuildRoutingTree(json, tree, error));
    EXPECT_NE(error.find("nameOffset"), std::string::npos) << error;
}

// The largest records the reader holds are written whole; one point more is refused, not cut.
TEST_F(MapAreas, RecordsUpToTheirLimitsAndNoFurther)
{
    const struct {
        bool polygon;
        size_t points;
        bool written;
        size_t read; // points the reader hands over (a polygon's closing one included)
    } cases[] = {{false, 65537, true, 4000}, {false, 65538, false, 0}, {true, 65534, true, 65535},
                 {true, 65535, false, 0},     {false, 1, false, 0},     {true, 2, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.polygon ? "polygon of " : "polyline of ") + std::to_string(c.points));
        // A tile of its own per case: the trees share their folders.
        TTile t{false, 12, uint32(12500 + (&c - cases)), 7000, {{c.polygon, 6, "", {}}}};
        // Along the tile's edges in steps of half a unit: a convex ring (its fan is its fill).
        const int64_t side = qttools::CQTDef().GetTileSide(12);
        for (size_t i = 0; i < c.points; ++i) {
            const int64_t d = int64_t(i) * 2;
            t.areas[0].points.emplace_back(d <= side ? std::make_pair(d, int64_t(0))
                                           : d <= 2 * side ? std::make_pair(side, d - side)
                                           : d <= 3 * side ? std::make_pair(3 * side - d, side)
                                                           : std::make_pair(int64_t(0), 4 * side - d));
        }
        mapwriter::TRoutingTree tree;
        std::string error;
        if (!c.written) {
            EXPECT_FALSE(mapwriter::BuildRoutingTree(Description({t}), tree, error));
            EXPECT_NE(error.find("points"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(m_Map.OpenJson(Description({t}))) << m_Map.Error();
        qortest::AreaList got;
        ASSERT_TRUE(Load(TileId(t), got));
        const std::deque<DBReader::TDrawArea>& kind = got.Kind(!c.polygon);
        ASSERT_EQ(kind.size(), 1u);
        ASSERT_EQ(kind[0].m_uiNumPoints, c.read);
        for (size_t i = 0; i < c.read && i < c.points; ++i)
            ASSERT_EQ(kind[0].m_pPoints[i], Placed(m_Tile.m_Envelope, t.areas[0].points[i], 4)) << i;
        m_Map.Close();
    }
}

// Descriptions the writer cannot make into readable areas are refused with the reason.
TEST_F(MapAreas, BadAreasAreRefusedWithTheReason)
{
    const TTile good{true, 3, 23, 13, {{true, 2, "", {{0, 0}, {2048, 0}, {2048, 2048}}}}};
    const std::string goodTile = TileJson(good);
    const std::string world = R"({ "worldMap": "WM_7.map", "sections": [ )";
    const struct {
        std::string json, reason;
    } cases[] = {
        {Description({{true, 3, 23, 13, {{true, 2, "", {{0, 0}, {2048, 0}, {2048, 24002561}}}}}}), "point 2"},
        {Description({{true, 3, 23, 13, {{true, 2, "", {{0, 0}, {-1, 0}, {2048, 2048}}}}}}), "point 1"},
        {Description({{true, 4, 46, 26, good.areas}}), "does not store areas"},
        {Description({good}, BaseValues()), "search developments"},
        {Description({good}, BaseValues(kSearch, 0)), "does not store areas"},
        {Description({{true, 3, 48, 13, good.areas}}), "not in the tile grid"},
        {Description({good, good}), "listed twice"},
        // With areas no deeper than level 6, that level stores units of 4: too fine for a far first point.
        {Description({{true, 6, 184, 104, {{false, 1, "", {{300000, 0}, {0, 0}}}}}}, BaseValues(kSearch, (1u << 6) | (1u << 3))),
         "more than 65535"},
        {Description({{false, 12, 12500, 7000, {{true, 70000, "", {}}}}}), "type"},
        {Description({{false, 12, 12500, 7000, {{false, 1, "x", {{0, 0}, {4, 4}}}}}},
                     BaseValues(kSearch) + R"(, { "id": 1, "hex": "00" })"),
         "section 1"},
        {world + BaseValues(kSearch) + R"(, { "id": 9, "tiles": [)" + goodTile + "] } ] }", "section 10"},
        {world + BaseValues(kSearch) + R"(, { "id": 10, "tiles": [ { "level": 3, "column": 23, "row": 13,
             "areas": { "polygons": [ { "type": 1, "points": 5 } ] } } ] } ] })",
         "is a list"},
        {world + BaseValues(kSearch) + R"(, { "id": 10, "tiles": [ { "level": 12, "links": [] } ] } ] })", "areas only"},
        {world + BaseValues(kSearch) + R"( ], "routing": { "regions": [ { "file": "b.cmap", "tiles": [
             { "level": 9, "column": 1, "row": 1, "links": [ { "name": "a" } ] } ] } ] } })",
         "level 12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        mapwriter::TRoutingTree tree;
        std::string error;
        EXPECT_FALSE(mapwriter::BuildRoutingTree(c.json, tree, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace MapAreas_test
} // namespace
