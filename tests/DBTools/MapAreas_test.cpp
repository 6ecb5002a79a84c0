// Area records of map descriptions, read back by the map reader from the written files.
#include <DBReader/DrawArea.h>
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
        // Level 9 of a region: units of 32.
        {false, 9, 1562, 875, {{true, 1, "Bay", {{32, 32}, {3200, 32}, {3200, 3200}}}}},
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
        }
        EXPECT_EQ(got.m_Polygons.size(), next[0]);
        EXPECT_EQ(got.m_Polylines.size(), next[1]);
    }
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
        // A zigzag along the tile, every point on a unit.
        for (size_t i = 0; i < c.points; ++i)
            t.areas[0].points.emplace_back(int64_t(i % 11000) * 4, int64_t(((i / 11000) * 2 + i % 2) * 4));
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
        {Description({{false, 12, 12500, 7000, {{true, 70000, "", {}}}}}), "type"},
        {Description({{false, 12, 12500, 7000, {{false, 1, "x", {{0, 0}, {4, 4}}}}}},
                     BaseValues(kSearch) + R"(, { "id": 1, "hex": "00" })"),
         "section 1"},
        {world + BaseValues(kSearch) + R"(, { "id": 9, "tiles": [)" + goodTile + "] } ] }", "section 10"},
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
