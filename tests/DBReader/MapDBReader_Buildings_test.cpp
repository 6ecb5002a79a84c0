#include <DBReader/BuildingsProvider.h>
#include <DBReader/DrawBuilding.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/BuildingsWriter.h>
#include <Platform/IO/BitStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Math.h>

#include "support/BuildingsTestSupport.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDBReader_Buildings_test {

using DBReader::TOutlineDrawBuilding;
using mapwriter::TBuildingDesc;
using mapwriter::TBuildingsSectionDesc;
using qortest::BuildingsMap;
using qortest::TBuildingsMapOptions;
using qortest::VectorBuildingsProvider;
using Bytes = std::vector<uint8_t>;
using Outline = std::vector<pz::Vec2<int>>;

TBuildingsMapOptions HighPrecision()
{
    TBuildingsMapOptions o;
    o.highPrecision = true;
    return o;
}

// Small tables for the typed sections: indexes 0, 1, 2, 7, 8, 9, 10, 0xFFFF (three bits each,
// 0 = 000 .. 0xFFFF = 111 in that order), points 0 .. 3 (two bits each).
TBuildingsMapOptions SmallTables(bool highPrecision)
{
    TBuildingsMapOptions o;
    o.highPrecision = highPrecision;
    o.indexes = {0, 1, 2, 7, 8, 9, 10, 0xFFFF};
    o.points = {0, 1, 2, 3};
    return o;
}

// A building of type 1 whose outline goes through the deltas (in steps) from (x, y).
TBuildingDesc Polygon(uint16_t x, uint16_t y, std::vector<std::pair<int32_t, int32_t>> deltas)
{
    TBuildingDesc b;
    b.x = x;
    b.y = y;
    b.deltas = std::move(deltas);
    b.vertexSymbol = uint16_t(b.deltas.size() + 1);
    return b;
}

Outline Vertices(const TOutlineDrawBuilding& b)
{
    return Outline(b.m_pVertices, b.m_pVertices + b.m_unVerticesCount);
}

std::vector<uint16_t> Indices(const TOutlineDrawBuilding& b)
{
    return std::vector<uint16_t>(b.m_pIndices, b.m_pIndices + b.m_unIndicesCount);
}

std::vector<uint16_t> EdgeSkips(const TOutlineDrawBuilding& b)
{
    return std::vector<uint16_t>(b.m_pEdgeSkips, b.m_pEdgeSkips + b.m_unEdgeSkipsCount);
}

// A building that failed is left with the provider: it must hold nothing the renderer would index
// the vertices with.
void ExpectNoIndices(const TOutlineDrawBuilding& b)
{
    EXPECT_EQ(b.m_pIndices, nullptr);
    EXPECT_EQ(b.m_unIndicesCount, 0);
    EXPECT_EQ(b.m_pEdgeSkips, nullptr);
    EXPECT_EQ(b.m_unEdgeSkipsCount, 0);
}

class BuildingsTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    void Make(const TBuildingsMapOptions& o)
    {
        m_pMap.reset(new BuildingsMap(o));
        ASSERT_TRUE(m_pMap->IsValid());
    }
    DBReader::TReaderCustomization Custom() { return {DBReader::eDBAccessShared, &m_Arena, nullptr}; }
    bool Load(const Bytes& section, VectorBuildingsProvider& provider)
    {
        m_Section = section;
        DBReader::TReaderCustomization custom = Custom();
        return m_pMap->Reader().LoadTileBuildings(BuildingsMap::Tile(uint32(section.size())), m_Section.data(), custom,
                                                  provider);
    }
    bool Load(const TBuildingsSectionDesc& d, VectorBuildingsProvider& provider)
    {
        bool ok = false;
        const Bytes section = m_pMap->Encode(d, &ok);
        EXPECT_TRUE(ok);
        return Load(section, provider);
    }
    // One building through ReadOutlineBuilding over the bytes.
    bool ReadOne(const Bytes& bytes, double cosLatitude, bool highPrecision, VectorBuildingsProvider& provider)
    {
        m_Section = bytes;
        pz::BinMem memory(m_Section.data(), uint32(m_Section.size()), false);
        unsigned char buffer[64];
        pz::BitStream stream(&memory, buffer, sizeof buffer);
        stream.StartRead();
        provider.Resize(1);
        return m_pMap->Reader().ReadOutlineBuilding(stream, m_Tile.m_Envelope, cosLatitude, Custom(), provider, highPrecision);
    }

    Bytes Encode(const TBuildingDesc& b, bool highPrecision = true) const
    {
        bool ok = false;
        Bytes bytes = mapwriter::EncodeBuilding(b, highPrecision, m_pMap->Points(), m_pMap->Indexes(), &ok);
        EXPECT_TRUE(ok);
        return bytes;
    }

    std::unique_ptr<BuildingsMap> m_pMap;
    qortest::ArenaAllocator m_Arena;
    Bytes m_Section;
    const DBReader::TTileData m_Tile = BuildingsMap::Tile(0);
};

// A count of 0 is one varint byte; a section of one byte more is not used up.
TEST_F(BuildingsTest, EmptySectionIsOneByte)
{
    Make(TBuildingsMapOptions());
    ASSERT_EQ(m_pMap->Encode(TBuildingsSectionDesc()), Bytes{0x00});
    VectorBuildingsProvider provider;
    EXPECT_TRUE(Load(Bytes{0x00}, provider));
    EXPECT_EQ(provider.m_Calls, (std::vector<std::string>{"clip 0", "resize 0", "clip 0"}));
    VectorBuildingsProvider longer;
    EXPECT_FALSE(Load(Bytes{0x00, 0x00}, longer));
}

// Typed with the small tables, other maps: count 1 (0x01); then from bit 0 the type bit 1, vertex
// symbol 1 (0 0 1), origin 3, 2 (1 1, 1 0): 0x79; an index count 0 (0 0 0) and the padding.
TEST_F(BuildingsTest, TypeBitMustBeZero)
{
    Make(SmallTables(false));
    TBuildingDesc b;
    b.typeBit = 1;
    b.vertexSymbol = 1;
    b.x = 3;
    b.y = 2;
    TBuildingsSectionDesc d;
    d.count = 1;
    d.buildings = {b};
    const Bytes golden = {0x01, 0x79, 0x00};
    ASSERT_EQ(m_pMap->Encode(d), golden);
    VectorBuildingsProvider provider;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(Load(golden, provider));
    EXPECT_EQ(qortest::ReaderErrors(log, true),
              std::vector<std::string>{"<DBReader><DBReader::CDBReader::LoadTileBuildings> LoadTileBuildings: Invalid building type: 1"});
}

// The rectangle: dx = 100, dy = 0, cosLatitude 0.5 and w = 100 L (k = 1): a = 0, c = R(50);
// before the move vertex 2 is (100, -50) and vertex 3 (0, -50); the box's top lies 50 above the
// origin, so every vertex moves down by 50. A first side of length 0, or cosLatitude 0, fails.
TEST_F(BuildingsTest, RectangleFromItsFirstSide)
{
    Make(HighPrecision());
    const pz::Vec2<int> origin(m_Tile.m_Envelope.left + 40, m_Tile.m_Envelope.top + 60);
    double length = 0;
    pz::Math<double>::GetDistWGS84(origin.y / 3200000.0, origin.x / 3200000.0, origin.y / 3200000.0,
                                   (origin.x + 100) / 3200000.0, length);
    TBuildingDesc b;
    b.type = 2;
    b.x = 40;
    b.y = 60;
    b.deltas = {{100, 0}};
    b.sideCm = uint16_t(std::lround(length * 100));
    VectorBuildingsProvider provider;
    ASSERT_TRUE(ReadOne(Encode(b), 0.5, true, provider));
    const TOutlineDrawBuilding& r = provider.m_Buildings[0];
    EXPECT_EQ(Vertices(r), (Outline{{0, 50}, {100, 50}, {100, 0}, {0, 0}, {0, 50}}));
    EXPECT_EQ(r.m_rcBoundingBox, pz::Envelope<int>(origin.x, origin.y - 50, origin.x + 100, origin.y, false));
    EXPECT_EQ(r.m_uiAltitude, 0x80808080u);
    EXPECT_EQ(r.m_pIndices, nullptr);
    EXPECT_EQ(r.m_pEdgeSkips, nullptr);

    // The failed building keeps no outline.
    EXPECT_FALSE(ReadOne(Encode(b), 0.0, true, provider));
    EXPECT_EQ(provider.m_Buildings[0].m_pVertices, nullptr);
    EXPECT_EQ(provider.m_Buildings[0].m_unVerticesCount, 0);
    b.deltas = {{0, 0}};
    EXPECT_FALSE(ReadOne(Encode(b), 0.5, true, provider));
    EXPECT_EQ(provider.m_Buildings[0].m_unVerticesCount, 0);
}

// Typed with the small tables, a high-precision rectangle from its type on: type 2 (0 1 from bit
// 0), origin 1, 2 (01, 10), the first side dx = 1 (symbol 2: 10) and dy = -1 (symbol 3: 11), then
// the other side w = 10 cm (110) and the edge bit 0: 0x5A 0x0F. At the tile's latitude (about
// -75.35 degrees) the first side is 0.0358 m long, so k = 2.79, a = R(-2.79) = -3 and c = R(1.39)
// = 1: from the origin the corners are (0, 0), (1, -1), (-5, -2), (-6, -1); the box's corner lies
// at (-6, -2).
TEST_F(BuildingsTest, RectangleBothWays)
{
    Make(SmallTables(true));
    TBuildingDesc b;
    b.type = 2;
    b.x = 1;
    b.y = 2;
    b.deltas = {{1, -1}};
    b.sideCm = 10;
    const Bytes golden = {0x5A, 0x0F};
    ASSERT_EQ(Encode(b), golden);
    const pz::Vec2<int> origin(m_Tile.m_Envelope.left + 1, m_Tile.m_Envelope.top + 2);
    double length = 0;
    pz::Math<double>::GetDistWGS84(origin.y / 3200000.0, origin.x / 3200000.0, (origin.y - 1) / 3200000.0,
                                   (origin.x + 1) / 3200000.0, length);
    ASSERT_NEAR(0.1 / length, 2.79, 0.01);
    VectorBuildingsProvider provider;
    ASSERT_TRUE(ReadOne(golden, 0.5, true, provider));
    const TOutlineDrawBuilding& r = provider.m_Buildings[0];
    EXPECT_EQ(r.m_rcBoundingBox, pz::Envelope<int>(origin.x - 6, origin.y - 2, origin.x + 1, origin.y, false));
    EXPECT_EQ(Vertices(r), (Outline{{6, 2}, {7, 1}, {1, 0}, {0, 1}, {6, 2}}));
}

// Typed with the small tables, other maps: count 1 (0x01); from bit 0 the type bit 0, vertex
// symbol 2 (010), origin 1, 2 (01, 10), the delta dx = 1 (10) and dy = -1 (11), an index count 2
// (010) with the indices 0 (000) and 1 (001), then the padding: 0x64 0x2D 0x10.
TEST_F(BuildingsTest, PolygonWithIndexListBothWays)
{
    Make(SmallTables(false));
    TBuildingDesc b = Polygon(1, 2, {{1, -1}});
    b.indices = {0, 1};
    TBuildingsSectionDesc d;
    d.count = 1;
    d.buildings = {b};
    const Bytes golden = {0x01, 0x64, 0x2D, 0x10};
    ASSERT_EQ(m_pMap->Encode(d), golden);
    VectorBuildingsProvider provider;
    ASSERT_TRUE(Load(golden, provider));
    ASSERT_EQ(provider.m_Buildings.size(), 1u);
    const TOutlineDrawBuilding& r = provider.m_Buildings[0];
    const pz::Envelope<int>& e = m_Tile.m_Envelope;
    EXPECT_EQ(r.m_rcBoundingBox, pz::Envelope<int>(e.left + 1, e.top + 1, e.left + 2, e.top + 2, false));
    EXPECT_EQ(Vertices(r), (Outline{{0, 1}, {1, 0}, {0, 1}}));
    EXPECT_EQ(Indices(r), (std::vector<uint16_t>{1, 3}));
}

// Vertex symbol 0: one vertex, at the box's corner; 0xFFFF (a count of 0) fails.
TEST_F(BuildingsTest, VertexCountSymbol)
{
    Make(SmallTables(false));
    TBuildingDesc b;
    b.x = 2;
    b.y = 3;
    VectorBuildingsProvider provider;
    ASSERT_TRUE(ReadOne(Encode(b, false), 0, false, provider));
    const TOutlineDrawBuilding& r = provider.m_Buildings[0];
    EXPECT_EQ(Vertices(r), (Outline{{0, 0}}));
    const pz::Vec2<int> at(m_Tile.m_Envelope.left + 2, m_Tile.m_Envelope.top + 3);
    EXPECT_EQ(r.m_rcBoundingBox, pz::Envelope<int>(at.x, at.y, at.x, at.y, false));
    b.vertexSymbol = 0xFFFF;
    EXPECT_FALSE(ReadOne(Encode(b, false), 0, false, provider));
}

// High-precision maps with the small tables, codes root bit first: count 1 (001); type 1 (1 0 from
// bit 0); vertex symbol 10 (110): eleven vertices; origin 0, 0 and nine zero deltas (two bits
// each); two triangles (010): 7 8 9 (011 100 101), then mode 2 (010) and 10 (110); edge bit 0.
TEST_F(BuildingsTest, TriangleModesBothWays)
{
    Make(SmallTables(true));
    TBuildingDesc b = Polygon(0, 0, std::vector<std::pair<int32_t, int32_t>>(9, {0, 0}));
    mapwriter::TTriangleDesc first, second;
    first.first = 7;
    first.second = 8;
    first.third = 9;
    second.mode = 2;
    second.third = 10;
    b.triangles = {first, second};
    TBuildingsSectionDesc d;
    d.count = 1;
    d.buildings = {b};
    const Bytes golden = {0x6C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x72, 0xAA, 0x01};
    ASSERT_EQ(m_pMap->Encode(d), golden);
    VectorBuildingsProvider provider;
    ASSERT_TRUE(Load(golden, provider));
    ASSERT_EQ(provider.m_Buildings.size(), 1u);
    EXPECT_EQ(Indices(provider.m_Buildings[0]), (std::vector<uint16_t>{15, 17, 19, 17, 19, 21}));
    EXPECT_EQ(provider.m_Calls, (std::vector<std::string>{"clip 1", "resize 1", "clip 1"}));
}

// Each mode's first two indices from the triangle before (7, 8, 9); modes above 6 and indices at
// or above the vertex count fail the building.
TEST_F(BuildingsTest, TriangleModesAndBadIndices)
{
    Make(HighPrecision());
    struct Case {
        uint16_t mode;
        bool ok;
        uint16_t a, b;
    };
    const Case cases[] = {{0, true, 3, 4}, {1, true, 7, 8}, {2, true, 8, 9}, {3, true, 7, 9}, {4, true, 8, 7},
                          {5, true, 9, 8}, {6, true, 9, 7}, {0x106, true, 9, 7}, {7, false, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TBuildingDesc b = Polygon(0, 0, std::vector<std::pair<int32_t, int32_t>>(10, {1, 1}));
        mapwriter::TTriangleDesc first, second;
        first.first = 7;
        first.second = 8;
        first.third = 9;
        second.mode = c.mode;
        second.first = 3;
        second.second = 4;
        second.third = 10;
        b.triangles = {first, second};
        VectorBuildingsProvider provider;
        ASSERT_EQ(ReadOne(Encode(b), 1, true, provider), c.ok);
        if (c.ok) {
            EXPECT_EQ(Indices(provider.m_Buildings[0]),
                      (std::vector<uint16_t>{15, 17, 19, uint16_t(2 * c.a + 1), uint16_t(2 * c.b + 1), 21}));
        } else {
            ExpectNoIndices(provider.m_Buildings[0]);
        }
    }
    // Twelve vertices: index 12 is none of them, in a triangle, in an index list or an edge list.
    TBuildingDesc b = Polygon(0, 0, std::vector<std::pair<int32_t, int32_t>>(10, {1, 1}));
    mapwriter::TTriangleDesc t;
    t.first = 0;
    t.second = 11;
    t.third = 12;
    b.triangles = {t};
    VectorBuildingsProvider provider;
    EXPECT_FALSE(ReadOne(Encode(b), 1, true, provider));
    ExpectNoIndices(provider.m_Buildings[0]);
    EXPECT_EQ(provider.m_Buildings[0].m_unVerticesCount, 12);
    b.triangles = {};
    b.hasEdgeList = true;
    b.edgeList = {3, 12};
    EXPECT_FALSE(ReadOne(Encode(b), 1, true, provider));
    ExpectNoIndices(provider.m_Buildings[0]);
    b.edgeList = {3, 11};
    EXPECT_TRUE(ReadOne(Encode(b), 1, true, provider));
    EXPECT_EQ(EdgeSkips(provider.m_Buildings[0]), (std::vector<uint16_t>{3, 11}));
    // An edge bit of 1 with a count of 0.
    b.edgeList = {};
    EXPECT_FALSE(ReadOne(Encode(b), 1, true, provider));

    Make(TBuildingsMapOptions());
    b.indices = {2, 12};
    EXPECT_FALSE(ReadOne(Encode(b, false), 0, false, provider));
    ExpectNoIndices(provider.m_Buildings[0]);
    b.indices = {2, 11};
    ASSERT_TRUE(ReadOne(Encode(b, false), 0, false, provider));
    EXPECT_EQ(Indices(provider.m_Buildings[0]), (std::vector<uint16_t>{5, 23}));
}

// Indices are stored as 2i + 1 in 16 bits: with 32,770 vertices, index 32,767 is the last that
// fits (65535), and 32,768 (which would wrap to vertex 0) fails, in a triangle or an index list.
TEST_F(BuildingsTest, IndicesAboveTheStoredRangeFail)
{
    struct Case {
        bool highPrecision;
        uint16_t index;
        bool ok;
    };
    const Case cases[] = {{true, 32767, true}, {true, 32768, false}, {false, 32767, true}, {false, 32768, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.highPrecision) + " " + std::to_string(c.index));
        TBuildingsMapOptions o;
        o.highPrecision = c.highPrecision;
        o.points = {0, 1};
        o.indexes = {0, 1, 2, 3, 32767, 32768, 32769};
        Make(o);
        TBuildingDesc b = Polygon(0, 0, std::vector<std::pair<int32_t, int32_t>>(32768, {0, 0}));
        ASSERT_EQ(b.vertexSymbol, 32769);
        mapwriter::TTriangleDesc t;
        t.first = 0;
        t.second = 1;
        t.third = c.index;
        b.triangles = {t};
        b.indices = {1, c.index};
        VectorBuildingsProvider provider;
        ASSERT_EQ(ReadOne(Encode(b, c.highPrecision), 1, c.highPrecision, provider), c.ok);
        const TOutlineDrawBuilding& r = provider.m_Buildings[0];
        EXPECT_EQ(r.m_unVerticesCount, 32770);
        if (c.ok)
            EXPECT_EQ(Indices(r).back(), 65535);
        else
            ExpectNoIndices(r);
    }
}

// Every vertex fits an int, but the outline is wider (or higher) than an int holds: relative to the
// box's corner it would wrap. With the step 255 a delta of 32767 steps is 8,355,585 units; 257 of
// them one way and 258 back span 2,155,740,930.
TEST_F(BuildingsTest, OutlineLargerThanAnIntFails)
{
    TBuildingsMapOptions o;
    o.coordStep = 255;
    o.points = {0, 65534, 65535};
    Make(o);
    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide);
        std::vector<std::pair<int32_t, int32_t>> deltas;
        const auto step = [&](int32_t d) { deltas.push_back(wide ? std::make_pair(d, 0) : std::make_pair(0, d)); };
        for (int i = 0; i < 257; ++i)
            step(32767);
        for (int i = 0; i < 258; ++i)
            step(-32767);
        VectorBuildingsProvider provider;
        EXPECT_FALSE(ReadOne(Encode(Polygon(0, 0, deltas), false), 0, false, provider));
        EXPECT_EQ(provider.m_Buildings[0].m_unVerticesCount, 0);
        // One step less back: 2,147,385,345 wide, which fits.
        deltas.pop_back();
        EXPECT_TRUE(ReadOne(Encode(Polygon(0, 0, deltas), false), 0, false, provider));
        const pz::Envelope<int>& box = provider.m_Buildings[0].m_rcBoundingBox;
        EXPECT_EQ(wide ? int64_t(box.right) - box.left : int64_t(box.bottom) - box.top, 2147385345);
    }
}

// A square drawn with a bridge to a triangular courtyard: edges 2 -> 3 and 6 -> 7 join the same
// points in opposite directions, so the computed edge list is 2, 6.
TEST_F(BuildingsTest, EdgeListFromTheOutline)
{
    Make(TBuildingsMapOptions());
    TBuildingsSectionDesc d;
    d.count = 2;
    d.buildings = {Polygon(10, 10, {{30, 0}, {0, 30}, {-10, -10}, {0, -10}, {-10, 0}, {10, 10}, {10, 10}, {-30, 0}}),
                   Polygon(50, 50, {{5, 0}, {0, 5}})};
    VectorBuildingsProvider provider;
    ASSERT_TRUE(Load(d, provider));
    ASSERT_EQ(provider.m_Buildings.size(), 2u);
    const TOutlineDrawBuilding& courtyard = provider.m_Buildings[0];
    EXPECT_EQ(Vertices(courtyard), (Outline{{0, 0}, {30, 0}, {30, 30}, {20, 20}, {20, 10}, {10, 10}, {20, 20}, {30, 30},
                                            {0, 30}, {0, 0}}));
    EXPECT_EQ(EdgeSkips(courtyard), (std::vector<uint16_t>{2, 6}));
    EXPECT_EQ(provider.m_Buildings[1].m_pEdgeSkips, nullptr);
    const pz::Envelope<int>& e = m_Tile.m_Envelope;
    EXPECT_EQ(provider.m_Buildings[1].m_rcBoundingBox, pz::Envelope<int>(e.left + 50, e.top + 50, e.left + 55, e.top + 55, false));
    // With the step of the map (32 by default) every coordinate scales.
    TBuildingsMapOptions stepped;
    stepped.coordStep = 32;
    Make(stepped);
    VectorBuildingsProvider scaled;
    ASSERT_TRUE(Load(d, scaled));
    EXPECT_EQ(scaled.m_Buildings[1].m_rcBoundingBox,
              pz::Envelope<int>(e.left + 1600, e.top + 1600, e.left + 1760, e.top + 1760, false));
}

TEST_F(BuildingsTest, LoadFailures)
{
    Make(TBuildingsMapOptions());
    TBuildingsSectionDesc d;
    d.count = 1;
    d.buildings = {Polygon(1, 1, {{2, 0}})};
    const Bytes section = m_pMap->Encode(d);
    VectorBuildingsProvider provider;
    ASSERT_TRUE(Load(section, provider));
    // Without an allocator, with a provider that refuses, or a count the section cannot hold.
    DBReader::TReaderCustomization none = {DBReader::eDBAccessShared, nullptr, nullptr};
    EXPECT_FALSE(m_pMap->Reader().LoadTileBuildings(BuildingsMap::Tile(uint32(section.size())), section.data(), none, provider));
    provider.m_bFailResize = true;
    EXPECT_FALSE(Load(section, provider));
    VectorBuildingsProvider plenty;
    d.count = 200;
    EXPECT_FALSE(Load(m_pMap->Encode(d), plenty));
    EXPECT_TRUE(plenty.m_Calls.empty());
    // A section that ends inside a building, or one with a byte after the last.
    EXPECT_FALSE(Load(Bytes(section.begin(), section.end() - 1), plenty));
    Bytes longer = section;
    longer.push_back(0);
    EXPECT_FALSE(Load(longer, plenty));
}

} // namespace MapDBReader_Buildings_test
} // namespace
