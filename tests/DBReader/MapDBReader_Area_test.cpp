#include <DBReader/AreasProvider.h>
#include <DBReader/DrawArea.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AreaWriter.h>
#include <MapWriter/PForWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AreaReaderTestSupport.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDBReader_Area_test {

using DBReader::TDrawArea;
using DBReader::TReaderCustomization;
using DBReader::TTileData;
using mapwriter::TAreaRecordDesc;
using mapwriter::TAreasSectionDesc;
using qortest::AreaList;
using qortest::AreaTileReader;
using Bytes = std::vector<uint8_t>;
using Point = pz::Vec2<int>;
using Points = std::vector<std::pair<int32_t, int32_t>>;

const uint32 kAreasTile = qttools::TTileIdOps::BuildID(100, 200, 12); // the areas level: units of 4
const uint32 kUpperTile = qttools::TTileIdOps::BuildID(25, 50, 10);   // two levels up: units of 16
const uint32 kUpperStrings = qttools::TTileIdOps::BuildID(12, 25, 9);

const qortest::TAreaMapKind kFormats[] = {qortest::eAreasFormat1, qortest::eAreasFormat2};

const char* Name(qortest::TAreaMapKind kind)
{
    return kind == qortest::eAreasFormat2 ? "format 2" : "format 1";
}

class AreasTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    void Make(qortest::TAreaMapKind kind, uint32 areaLevels = qortest::kAreaLevels)
    {
        m_pMap.reset(new AreaTileReader(kind, {2, 20}, areaLevels));
        m_Provider = AreaList();
        ASSERT_TRUE(m_pMap->IsValid());
    }
    TReaderCustomization Custom() { return {DBReader::eDBAccessShared, &m_Arena, nullptr}; }
    // The section on a tile, loaded into a fresh provider.
    bool Load(const Bytes& section, uint32 tileId = kAreasTile)
    {
        // A buffer of exactly the section's bytes, so that a sanitizer sees any read past it.
        Bytes exact(section.begin(), section.end());
        m_Section.swap(exact);
        m_Tile = m_pMap->Put(tileId, section);
        m_Provider = AreaList();
        return m_pMap->Reader().LoadTileAreas(m_Tile, m_Section.data(), Custom(), m_Provider);
    }
    bool LoadDesc(const TAreasSectionDesc& desc, uint32 tileId = kAreasTile)
    {
        bool ok = false;
        const Bytes section = m_pMap->Encode(desc, &ok);
        EXPECT_TRUE(ok);
        return Load(section, tileId);
    }
    std::vector<Point> PointsOf(const TDrawArea& a) { return std::vector<Point>(a.m_pPoints, a.m_pPoints + a.m_uiNumPoints); }
    std::vector<uint16> IndicesOf(const TDrawArea& a)
    {
        return std::vector<uint16>(a.m_pIndices, a.m_pIndices + a.m_uiNumIndices);
    }
    // An offset point of the loaded tile at the areas level.
    Point At(int x, int y, int unit = 4) const { return Point(m_Tile.m_Envelope.left + unit * x, m_Tile.m_Envelope.top + unit * y); }
    std::vector<uint32> Reported() const { return m_pMap->Storage().Reported(); }

    std::unique_ptr<AreaTileReader> m_pMap;
    qortest::NodeArena m_Arena;
    AreaList m_Provider;
    Bytes m_Section;
    TTileData m_Tile = TTileData();
};

TAreaRecordDesc Record(Points points)
{
    TAreaRecordDesc r;
    r.points = std::move(points);
    return r;
}

// The polygon of both formats' golden sections: (1, 2), (3, 2), (3, 5), named 5, one triangle.
TAreaRecordDesc NamedTriangle()
{
    TAreaRecordDesc polygon = Record({{1, 2}, {3, 2}, {3, 5}});
    polygon.hasName = true;
    polygon.nameId = 5;
    polygon.triangulated = true;
    polygon.indices = {0, 1, 2};
    return polygon;
}

// Typed from the layout (k = 2, three classes): counts 1, 1; a short-form polygon: head
// (1 << 3 | triangulated) = 10 "10 011", name 5 "10 100", first point (+1, +2) "0 01" "10 000",
// then (+2, 0) "10 000" "0 00", (0, +3) "0 00" "10 010", one triangle "0 10", indices 0, 1, 2;
// a long-form polyline: head 1 "0 10", second 0 "0 00", (+4, 0) from fresh accumulators
// "10 001" "0 00", then (0, +1) "0 00" "0 01".
TEST_F(AreasTest, Format1GoldenBytesBothWays)
{
    Make(qortest::eAreasFormat1);
    const Bytes golden = {0x01, 0x01, 0xB9, 0x30, 0x04, 0x20, 0x09, 0x22, 0x42, 0x04, 0x08};
    TAreasSectionDesc desc;
    const TAreaRecordDesc polygon = NamedTriangle();
    TAreaRecordDesc polyline = Record({{4, 0}, {4, 1}});
    polyline.longForm = true;
    desc.polygons = {polygon};
    desc.polylines = {polyline};
    ASSERT_EQ(mapwriter::EncodeAreasSection1(desc, m_pMap->Params()), golden);

    ASSERT_TRUE(Load(golden));
    EXPECT_EQ(m_Provider.m_Calls, (std::vector<std::string>{"Resize 2", "Finished polygon", "Finished polyline"}));
    ASSERT_EQ(m_Provider.m_Polygons.size(), 1u);
    ASSERT_EQ(m_Provider.m_Polylines.size(), 1u);
    const TDrawArea& a = m_Provider.m_Polygons[0];
    EXPECT_EQ(a.m_uiFlags, DBReader::kAreaFlagHasName);
    EXPECT_EQ(a.m_uiNameID, 5u);
    EXPECT_EQ(a.m_uiType, 255);
    EXPECT_EQ(a.m_uiTileID, kAreasTile);
    EXPECT_EQ(PointsOf(a), (std::vector<Point>{At(1, 2), At(3, 2), At(3, 5), At(1, 2)}));
    EXPECT_EQ(IndicesOf(a), (std::vector<uint16>{0, 1, 2}));
    EXPECT_EQ(a.m_Envelope, pz::Envelope<int>(At(1, 2).x, At(1, 2).y, At(3, 5).x, At(3, 5).y, false));
    const TDrawArea& l = m_Provider.m_Polylines[0];
    EXPECT_EQ(l.m_uiFlags, DBReader::kAreaFlagNoTriangulation);
    EXPECT_EQ(l.m_uiNameID, 0xFFFFFFFFu);
    EXPECT_EQ(PointsOf(l), (std::vector<Point>{At(4, 0), At(4, 1)}));
    EXPECT_EQ(l.m_pIndices, nullptr);
    EXPECT_TRUE(Reported().empty());
}

// Typed from the layout: one block (b = B = 2): counts 0 "00", 1 "10"; the polyline's fields 0
// "000" (plain bits between the values), n 0 "00", x 1 "10", y 2 "01", var-byte deltas +1 "01"
// and 0 "00".
TEST_F(AreasTest, Format2GoldenBytesBothWays)
{
    Make(qortest::eAreasFormat2);
    const Bytes golden = {0x11, 0x04, 0x52, 0x00};
    TAreasSectionDesc desc;
    desc.polylines = {Record({{1, 2}, {2, 2}})};
    ASSERT_EQ(mapwriter::EncodeAreasSection2(desc), golden);

    ASSERT_TRUE(Load(golden));
    ASSERT_EQ(m_Provider.m_Polylines.size(), 1u);
    const TDrawArea& l = m_Provider.m_Polylines[0];
    EXPECT_EQ(l.m_uiFlags, DBReader::kAreaFlagNoTriangulation);
    EXPECT_EQ(l.m_uiType, 255);
    EXPECT_EQ(PointsOf(l), (std::vector<Point>{At(1, 2), At(2, 2)}));
    EXPECT_EQ(m_Provider.m_Calls, (std::vector<std::string>{"Resize 1", "Finished polyline"}));
}

// Typed from the layout: two blocks of b = B = 3. Block 1: counts 1 "100", 0 "000"; the
// polygon's fields (named, triangulated) "011" as plain bits; n 1 "100", name 5 "101", x 1 "100",
// y 2 "010", deltas +2 "001", 0 "000"; block 2: deltas 0 "000", +3 "011", one triangle "100",
// indices 0, 1, 2 (the first triangle has no sharing mode).
TEST_F(AreasTest, Format2TriangulatedPolygonGoldenBytesBothWays)
{
    Make(qortest::eAreasFormat2);
    const Bytes golden = {0x22, 0x81, 0xD3, 0x88, 0x10, 0x81, 0x83, 0x08};
    TAreasSectionDesc desc;
    const TAreaRecordDesc polygon = NamedTriangle();
    desc.polygons = {polygon};
    ASSERT_EQ(mapwriter::EncodeAreasSection2(desc), golden);

    ASSERT_TRUE(Load(golden));
    ASSERT_EQ(m_Provider.m_Polygons.size(), 1u);
    const TDrawArea& a = m_Provider.m_Polygons[0];
    EXPECT_EQ(a.m_uiFlags, DBReader::kAreaFlagHasName);
    EXPECT_EQ(a.m_uiNameID, 5u);
    EXPECT_EQ(PointsOf(a), (std::vector<Point>{At(1, 2), At(3, 2), At(3, 5), At(1, 2)}));
    EXPECT_EQ(IndicesOf(a), (std::vector<uint16>{0, 1, 2}));
}

// Offsets count in units of 2^(s + 2) from the top-left corner, s the levels below the detailed
// one; a point beyond an edge lands on it.
TEST_F(AreasTest, PointsScaleFromTheTopLeftAndClampIntoTheTile)
{
    for (qortest::TAreaMapKind kind : kFormats) {
        Make(kind);
        TAreasSectionDesc desc;
        desc.polylines = {Record({{0, 0}, {3, 1}, {60000, 70000}, {-5, 2}, {7, -9}})};
        ASSERT_TRUE(LoadDesc(desc, kUpperTile)) << Name(kind);
        const pz::Envelope<int>& e = m_Tile.m_Envelope;
        ASSERT_EQ(m_Provider.m_Polylines.size(), 1u);
        const TDrawArea& l = m_Provider.m_Polylines[0];
        EXPECT_EQ(PointsOf(l), (std::vector<Point>{Point(e.left, e.top), At(3, 1, 16), Point(e.right, e.bottom),
                                                   Point(e.left, At(0, 2, 16).y), Point(At(7, 0, 16).x, e.top)}))
            << Name(kind);
        EXPECT_EQ(l.m_Envelope, e) << Name(kind);
        EXPECT_EQ(l.m_uiTileID, kUpperStrings) << Name(kind);
    }
}

// The areas level counts in units of 4 even below the detailed level; the levels under it shift
// by their distance from the detailed level.
TEST_F(AreasTest, AreasLevelBelowTheDetailedOneIsNotShifted)
{
    struct Case {
        uint32 tileId;
        int unit;
    } cases[] = {{kUpperTile, 4}, {qttools::TTileIdOps::BuildID(6, 12, 8), 64}};
    for (qortest::TAreaMapKind kind : kFormats) {
        Make(kind, (1u << 10) | (1u << 8));
        for (const Case& c : cases) {
            TAreasSectionDesc desc;
            desc.polylines = {Record({{3, 1}, {5, 2}})};
            ASSERT_TRUE(LoadDesc(desc, c.tileId)) << Name(kind) << " " << c.unit;
            EXPECT_EQ(PointsOf(m_Provider.m_Polylines.at(0)), (std::vector<Point>{At(3, 1, c.unit), At(5, 2, c.unit)}))
                << Name(kind) << " " << c.unit;
        }
    }
}

// Point field 0: a polygon is the tile, closed, with nothing more read; a polyline has two points.
TEST_F(AreasTest, PointFieldZero)
{
    for (qortest::TAreaMapKind kind : kFormats) {
        Make(kind);
        TAreasSectionDesc desc;
        TAreaRecordDesc tile;
        tile.triangulated = true;
        tile.hasName = true;
        tile.nameId = 3;
        desc.polygons = {tile};
        desc.polylines = {Record({{2, 3}, {4, 5}})};
        ASSERT_TRUE(LoadDesc(desc)) << Name(kind);
        const pz::Envelope<int>& e = m_Tile.m_Envelope;
        const TDrawArea& a = m_Provider.m_Polygons.at(0);
        EXPECT_EQ(PointsOf(a), (std::vector<Point>{Point(e.left, e.bottom), Point(e.left, e.top), Point(e.right, e.top),
                                                   Point(e.right, e.bottom), Point(e.left, e.bottom)}))
            << Name(kind);
        EXPECT_EQ(a.m_pIndices, nullptr);
        EXPECT_EQ(a.m_uiNameID, 3u);
        EXPECT_EQ(a.m_Envelope, e);
        EXPECT_EQ(PointsOf(m_Provider.m_Polylines.at(0)), (std::vector<Point>{At(2, 3), At(4, 5)})) << Name(kind);
    }
}

TEST_F(AreasTest, PolylineOfMoreThanFourThousandPointsKeepsTheFirstFourThousand)
{
    for (qortest::TAreaMapKind kind : kFormats) {
        Make(kind);
        Points points;
        for (int i = 0; i < 4500; ++i)
            points.push_back({i % 100, i / 100});
        TAreasSectionDesc desc;
        desc.polylines = {Record(points)};
        ASSERT_TRUE(LoadDesc(desc)) << Name(kind);
        const TDrawArea& l = m_Provider.m_Polylines.at(0);
        EXPECT_EQ(l.m_uiNumPoints, 4000) << Name(kind);
        EXPECT_EQ(l.m_pPoints[3999], At(99, 39)) << Name(kind);
    }
}

// A polygon point count, the closing point included, that the area's 16-bit count and indices
// cannot hold fails the record rather than wrap to a short count. A polyline keeps only its first
// 4000 points anyway, so any point field of the format loads.
TEST_F(AreasTest, PointCountsBeyondSixteenBits)
{
    struct Case {
        bool polygon;
        int written;
        bool ok;
        int kept;
    } cases[] = {{true, 65534, true, 65535}, {true, 65535, false, 0}, {false, 65535, true, 4000},
                 {false, 65536, true, 4000}, {false, 65537, true, 4000}};
    for (qortest::TAreaMapKind kind : kFormats) {
        Make(kind);
        for (const Case& c : cases) {
            Points points;
            for (int i = 0; i < c.written; ++i)
                points.push_back({i % 2, i / 2 % 3});
            TAreasSectionDesc desc;
            if (c.polygon)
                desc.polygons.push_back(Record(points));
            else
                desc.polylines.push_back(Record(points));
            const size_t reports = Reported().size();
            const bool loaded = LoadDesc(desc);
            EXPECT_EQ(loaded, c.ok) << Name(kind) << " " << c.written;
            EXPECT_EQ(Reported().size(), reports + (c.ok ? 0 : 1)) << Name(kind) << " " << c.written;
            if (loaded && c.ok) {
                const TDrawArea& a = m_Provider.Kind(!c.polygon).at(0);
                ASSERT_EQ(a.m_uiNumPoints, c.kept) << Name(kind) << " " << c.written;
                EXPECT_EQ(a.m_pPoints[c.kept - 2], At((c.kept - 2) % 2, (c.kept - 2) / 2 % 3)) << Name(kind) << " " << c.written;
            }
        }
    }
}

// An area without a type of its own has its predecessor's; each kind starts at 255.
TEST_F(AreasTest, TypesCarryWithinEachKind)
{
    for (qortest::TAreaMapKind kind : kFormats) {
        Make(kind);
        TAreasSectionDesc desc;
        TAreaRecordDesc typed = Record({{1, 1}, {2, 1}, {2, 2}});
        typed.hasType = true;
        typed.type = 7;
        desc.polygons = {Record({{1, 1}, {2, 1}, {2, 2}}), typed, Record({{1, 1}, {2, 1}, {2, 2}})};
        TAreaRecordDesc typedLine = Record({{1, 1}, {2, 1}});
        typedLine.hasType = true;
        typedLine.type = 9;
        desc.polylines = {Record({{1, 1}, {2, 1}}), typedLine, Record({{1, 1}, {2, 1}})};
        ASSERT_TRUE(LoadDesc(desc)) << Name(kind);
        std::vector<uint16> types;
        for (const TDrawArea& a : m_Provider.m_Polygons)
            types.push_back(a.m_uiType);
        for (const TDrawArea& a : m_Provider.m_Polylines)
            types.push_back(a.m_uiType);
        EXPECT_EQ(types, (std::vector<uint16>{255, 7, 7, 255, 9, 9})) << Name(kind);
    }
}

// Format 1 codes each first point against running accumulators: one pair for all polygons, a
// fresh pair for the polylines. Typed: the second polygon's first point (12, 9) is (+2, -1) from
// the first one's (10, 10) "10 000" "0 11"; the polyline's (3, 3) is (+3, +3) from (0, 0).
TEST_F(AreasTest, Format1FirstPointsAccumulatePerKind)
{
    Make(qortest::eAreasFormat1);
    const Bytes golden = {0x02, 0x01, 0x11, 0xC3, 0x21, 0x01, 0x02, 0x11, 0xC1, 0x04, 0x08, 0x42, 0x4A, 0x20};
    TAreasSectionDesc desc;
    for (const Points& p : {Points{{10, 10}, {11, 10}, {11, 11}}, Points{{12, 9}, {13, 9}, {13, 10}}}) {
        TAreaRecordDesc r = Record(p);
        r.hasName = true;
        desc.polygons.push_back(r);
    }
    TAreaRecordDesc line = Record({{3, 3}, {3, 4}});
    line.longForm = true;
    desc.polylines = {line};
    ASSERT_EQ(mapwriter::EncodeAreasSection1(desc, m_pMap->Params()), golden);
    ASSERT_TRUE(Load(golden));
    EXPECT_EQ(m_Provider.m_Polygons.at(1).m_pPoints[0], At(12, 9));
    EXPECT_EQ(m_Provider.m_Polylines.at(0).m_pPoints[0], At(3, 3));
    EXPECT_EQ(m_Provider.m_Polylines.at(0).m_pPoints[1], At(3, 4));
}

// Format 1 indices are 8 bits wide and at most count - 1 for closed polygons of up to 255 points,
// full width and below count - 1 for larger ones.
TEST_F(AreasTest, Format1TriangleIndicesInRange)
{
    Make(qortest::eAreasFormat1);
    struct Case {
        int closedPoints;
        uint32 index;
        bool ok;
    } cases[] = {{255, 254, true}, {255, 255, false}, {256, 254, true}, {256, 255, false}, {300, 298, true}, {300, 299, false}};
    for (const Case& c : cases) {
        Points points;
        for (int i = 0; i + 1 < c.closedPoints; ++i)
            points.push_back({i % 50, i / 50});
        TAreaRecordDesc r = Record(points);
        r.triangulated = true;
        r.indices = {0, 1, c.index};
        TAreasSectionDesc desc;
        desc.polygons = {r};
        const size_t reports = Reported().size();
        EXPECT_EQ(LoadDesc(desc), c.ok) << c.closedPoints << " " << c.index;
        EXPECT_EQ(Reported().size(), reports + (c.ok ? 0 : 1));
        if (c.ok) {
            EXPECT_EQ(IndicesOf(m_Provider.m_Polygons.at(0)), (std::vector<uint16>{0, 1, uint16(c.index)}));
        }
    }
}

// After the first triangle a 3-bit mode shares two of the previous triangle's indices; mode 7
// shares none and leaves both 0.
TEST_F(AreasTest, Format2TriangleSharingModes)
{
    Make(qortest::eAreasFormat2);
    const uint32 expected[8][2] = {{1, 2}, {3, 4}, {4, 5}, {3, 5}, {4, 3}, {5, 4}, {5, 3}, {0, 0}};
    for (uint8_t mode = 0; mode < 8; ++mode) {
        TAreaRecordDesc r = Record({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}});
        r.triangulated = true;
        r.indices = {3, 4, 5, expected[mode][0], expected[mode][1], 6};
        r.modes = {mode};
        TAreasSectionDesc desc;
        desc.polygons = {r};
        ASSERT_TRUE(LoadDesc(desc)) << int(mode);
        EXPECT_EQ(IndicesOf(m_Provider.m_Polygons.at(0)),
                  (std::vector<uint16>{3, 4, 5, uint16(expected[mode][0]), uint16(expected[mode][1]), 6}))
            << int(mode);
    }
}

// Format 2 checks its indices as format 1 does: one beyond the closed polygon's last point fails
// the record, which would otherwise send a consumer past the points.
TEST_F(AreasTest, Format2TriangleIndicesInRange)
{
    Make(qortest::eAreasFormat2);
    struct Case {
        std::vector<uint32> indices;
        bool ok;
    } cases[] = {{{0, 1, 4}, true}, {{0, 1, 5}, false}, {{5, 1, 2}, false}, {{0, 1, 2, 0, 1, 9}, false}};
    for (const Case& c : cases) {
        TAreaRecordDesc r = Record({{0, 0}, {4, 0}, {4, 4}, {0, 4}}); // five points closed
        r.triangulated = true;
        r.indices = c.indices;
        TAreasSectionDesc desc;
        desc.polygons = {r};
        const size_t reports = Reported().size();
        EXPECT_EQ(LoadDesc(desc), c.ok) << c.indices.size() << " " << c.indices.back();
        EXPECT_EQ(Reported().size(), reports + (c.ok ? 0 : 1));
    }
}

// A format 2 name id is a var-byte number of up to 64 bits; one beyond 32 bits fails the record,
// as format 1 refuses a name code beyond 32 bits, rather than be cut to a wrong offset.
TEST_F(AreasTest, Format2NameIdsBeyondThirtyTwoBitsFailTheRecord)
{
    Make(qortest::eAreasFormat2);
    struct Case {
        uint64_t name;
        bool ok;
    } cases[] = {{0xFFFFFFFFu, true}, {uint64_t(1) << 32, false}};
    for (const Case& c : cases) {
        // One named polyline of two points: counts, fields, n, name, first point, one delta.
        mapwriter::CPForWriter w(16, 8);
        w.Value(0).Value(1).Plain(4, 3).Value(0).VarByte(c.name).Value(1).Value(2).SignedVarByte(1).SignedVarByte(0);
        ASSERT_TRUE(w.Ok());
        const size_t reports = Reported().size();
        EXPECT_EQ(Load(w.Bytes()), c.ok) << c.name;
        EXPECT_EQ(Reported().size(), reports + (c.ok ? 0 : 1)) << c.name;
        if (c.ok) {
            EXPECT_EQ(m_Provider.m_Polylines.at(0).m_uiNameID, uint32(c.name));
        }
    }
}

// Records that end before the section does, or run past its end, fail the load and report the
// tile; the reads stay inside the section (its bytes are exactly the section).
TEST_F(AreasTest, SectionMustBeUsedUpExactly)
{
    for (qortest::TAreaMapKind kind : kFormats) {
        Make(kind);
        TAreasSectionDesc desc;
        TAreaRecordDesc r = Record({{1, 1}, {5, 1}, {5, 5}});
        r.triangulated = true;
        r.hasName = true;
        r.nameId = 40000;
        r.indices = {0, 1, 2};
        desc.polygons = {r};
        desc.polylines = {Record({{1, 1}, {2, 2}, {3, 1}})};
        const Bytes section = m_pMap->Encode(desc);
        ASSERT_TRUE(Load(section)) << Name(kind);

        Bytes trailing = section;
        trailing.push_back(0);
        {
            qortest::ScopedCaptureLog log;
            EXPECT_FALSE(Load(trailing)) << Name(kind);
            const std::string function = kind == qortest::eAreasFormat2 ? "LoadTileAreas_2" : "LoadTileAreas_1";
            EXPECT_EQ(qortest::ReaderErrors(log, true),
                      std::vector<std::string>{"<DBReader><" + function + "> Error parsing area for tile : " +
                                               std::to_string(int32(kAreasTile))});
        }
        EXPECT_EQ(Reported(), std::vector<uint32>{kAreasTile});
        // Every shorter section fails, inside its bytes.
        for (size_t n = 1; n < section.size(); ++n) {
            qortest::ScopedCaptureLog quiet;
            EXPECT_FALSE(Load(Bytes(section.begin(), section.begin() + n))) << Name(kind) << " " << n;
        }
    }
}

// Counts that the section cannot hold are refused before they size anything.
TEST_F(AreasTest, CountsBeyondTheSectionFailBeforeResize)
{
    for (qortest::TAreaMapKind kind : kFormats) {
        Make(kind);
        TAreasSectionDesc desc;
        desc.polylines.assign(60, Record({{1, 1}, {2, 2}}));
        Bytes section = m_pMap->Encode(desc);
        // Claim 60 polylines over the bytes of 2.
        TAreasSectionDesc two;
        two.polylines.assign(2, Record({{1, 1}, {2, 2}}));
        const Bytes small = m_pMap->Encode(two);
        Bytes lie = kind == qortest::eAreasFormat2 ? Bytes(section.begin(), section.begin() + 4) : Bytes{0x00, 60};
        if (kind != qortest::eAreasFormat2)
            lie.insert(lie.end(), small.begin() + 2, small.end());
        qortest::ScopedCaptureLog quiet;
        EXPECT_FALSE(Load(lie)) << Name(kind);
        EXPECT_TRUE(m_Provider.m_Calls.empty()) << Name(kind);
        EXPECT_EQ(Reported(), std::vector<uint32>{kAreasTile}) << Name(kind);
    }
}

TEST_F(AreasTest, MissingMemoryIsLoggedAndReported)
{
    for (qortest::TAreaMapKind kind : kFormats) {
        Make(kind);
        TAreasSectionDesc desc;
        desc.polygons = {Record({{1, 1}, {5, 1}, {5, 5}})};
        m_Arena.m_nFailFrom = int64_t(m_Arena.Count());
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(LoadDesc(desc)) << Name(kind);
        EXPECT_EQ(qortest::ReaderErrors(log, true), std::vector<std::string>{"<DBReader><" +
                                                                            std::string(kind == qortest::eAreasFormat2 ? "ReadArea" : "ReadPolygonArea_1") +
                                                                            "> Memory allocation error!"});
        EXPECT_EQ(m_Provider.m_Polygons.at(0).m_pPoints, nullptr);
        EXPECT_EQ(Reported(), std::vector<uint32>{kAreasTile});
        m_Arena.m_nFailFrom = -1;
    }
}

TEST_F(AreasTest, RefusalsBeforeAnyRecord)
{
    for (qortest::TAreaMapKind kind : kFormats) {
        Make(kind);
        TAreasSectionDesc desc;
        desc.polygons = {Record({{1, 1}, {5, 1}, {5, 5}})};
        const Bytes section = m_pMap->Encode(desc);
        m_Tile = m_pMap->Put(kAreasTile, section);
        // No allocator: false at once.
        AreaList provider;
        TReaderCustomization bare = {DBReader::eDBAccessShared, nullptr, nullptr};
        EXPECT_FALSE(m_pMap->Reader().LoadTileAreas(m_Tile, section.data(), bare, provider)) << Name(kind);
        EXPECT_TRUE(provider.m_Calls.empty());
        // A provider that refuses the room stops the load; the tile is not to blame.
        provider.m_bResize = false;
        EXPECT_FALSE(m_pMap->Reader().LoadTileAreas(m_Tile, section.data(), Custom(), provider)) << Name(kind);
        EXPECT_EQ(provider.m_Calls, std::vector<std::string>{"Resize 1"});
        EXPECT_TRUE(Reported().empty());
    }
}

// Format 1 records need the reader's areas decoder; a map without one reads only empty sections.
// The fault is the map header's, not the tile's: the tile is not reported, to be fetched again
// only to fail the same way.
TEST_F(AreasTest, Format1WithoutDecoderReadsNoRecord)
{
    Make(qortest::eAreasNoDecoder);
    EXPECT_FALSE(m_pMap->Reader().HasAreasDecoder());
    EXPECT_TRUE(Load(Bytes{0x00, 0x00}));
    AreaTileReader coded(qortest::eAreasFormat1);
    TAreasSectionDesc desc;
    desc.polylines = {Record({{1, 1}, {2, 2}})};
    EXPECT_FALSE(Load(coded.Encode(desc)));
    EXPECT_TRUE(m_Provider.m_Polylines.empty());
    EXPECT_TRUE(Reported().empty());
}

} // namespace MapDBReader_Area_test
} // namespace
