// The writer's manoeuvre periods, surfaces, elevation samples and drawing fields as the map
// reader gives them back.
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBTools/DBTools.h>
#include <MapWriter/RoutingMapWriter.h>

#include "support/ApiThreadFixture.h"
#include "support/LinkRouteTestSupport.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RoutingMapWriterRead_test {

// A bit-coded map with speed groups and elevation data (scale 10, a sample every 100 m); link a
// leads into b, and takes its own keys from the caller.
std::string Town(const std::string& aKeys, const char* scale = "10")
{
    return std::string(R"({ "worldMap": "WM_7.map", "sections": [
    { "id": 0, "baseValues": { "versionLow": 7, "versionHigh": 386, "provider": 12,
        "extIdentity": { "versionLow": 7, "versionHigh": 386, "provider": 12 },
        "wideAddrMatch": true, "addrMatchA": 65545, "addrMatchB": 65555,
        "elevation": { "scale": )") +
           scale + R"(, "step": 100 }, "typeTables": {}, "searchDevelopments": {},
        "linkMaxPoints": 500, "linkMaxShapePoints": 100, "ufMaxComposedSize": 8, "detailedLevel": 12, "zoneLevel": 3,
        "dataTypes": [ { "type": 2, "params": [[0, 10]] }, { "type": 1, "params": [[4, 2]] } ] } },
    { "id": 4, "linksDecoder": [4, 29, 8, 16, 5] }, { "id": 10, "hex": "00" } ],
  "routing": { "levelShift": 2, "zoneLevel": 6, "speedGroups": 2, "regions": [
      { "file": "Data/Maps/b.cmap", "id": 1, "version": 7, "versionHigh": 386, "locationHead": 3,
        "tiles": [ { "column": 4000, "row": 2000, "links": [
            { "name": "a", "length": 250, "start": [], "end": ["b"], "speeds": [80, 60])" +
           aKeys + R"( },
            { "name": "b", "length": 80, "start": ["a"], "end": [], "speeds": [50, 30] } ] } ] } ] } })";
}

class RoutingMapWriterRead : public qortest::ApiThreadTest {
protected:
    void TearDown() override
    {
        m_pTools.reset();
        m_Map.Close();
        ApiThreadTest::TearDown();
    }
    // Link a of the description read back, its samples into a buffer of the map's shape points.
    std::unique_ptr<DBReader::TLinkRoutingData> ReadA(const std::string& json)
    {
        std::unique_ptr<DBReader::TLinkRoutingData> r = qortest::FilledRouting();
        if (!m_Map.OpenJson(json)) {
            ADD_FAILURE() << m_Map.Error();
            return r;
        }
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        m_Samples.assign(104, 777.0f);
        r->pElvSamples = m_Samples.data();
        EXPECT_TRUE(m_pTools->ReadLinkRouteData(r.get(), int64(m_Map.Id("a"))));
        return r;
    }
    // Link a of a one-tile map of those links as drawing reads it, bit coded when bits is set;
    // null after a failure.
    std::unique_ptr<DBReader::TLinkAllDataEx> DrawA(const std::string& links, bool bits)
    {
        std::string json = qortest::OneTileRoutingJson(links);
        if (bits)
            json.insert(json.find(R"({"id": 10)"), R"({"id": 4, "linksDecoder": [4, 29, 8, 16, 5]}, )");
        if (!m_Map.OpenJson(json)) {
            ADD_FAILURE() << m_Map.Error();
            return nullptr;
        }
        m_pTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_Map.Reader());
        std::unique_ptr<DBReader::TLinkAllDataEx> draw(new DBReader::TLinkAllDataEx(m_pTools->GetReaderPtr()));
        const uint64 id = m_Map.Id("a");
        if (!m_pTools->GetLinkDrawData(uint32(id), draw.get(), uint32(id >> 32), 0x147F)) {
            ADD_FAILURE() << "link a is not read";
            return nullptr;
        }
        return draw;
    }

    qortest::RoutingMapTree m_Map;
    pz::shared_ptr<CDBTools> m_pTools;
    std::vector<float> m_Samples;
};

// Samples go out as the first value and changes, a change equal to the last value read as a
// repeat bit: 100, 102.5, 105 at scale 10 is first 1000, change 25, repeat. Uneven, negative,
// flat and two-sample profiles come back to the tenth of a metre they were stored in.
TEST_F(RoutingMapWriterRead, ElevationSamplesAndSurfaceComeBack)
{
    const struct {
        const char* keys;
        std::vector<float> samples;
        uint32 surface;
    } cases[] = {
        {R"(, "elevation": [100, 102.5, 105], "surface": 3)", {100.0f, 102.5f, 105.0f}, 3},
        {R"(, "elevation": [-3.2, 7, 7, 1.5])", {-3.2f, 7.0f, 7.0f, 1.5f}, 255},
        {R"(, "elevation": [40, 12], "surface": 1)", {40.0f, 12.0f}, 1},
        // A flat start is a change of 0, not the first value again.
        {R"(, "elevation": [5, 5, 5, 6])", {5.0f, 5.0f, 5.0f, 6.0f}, 255},
        {R"(, "elevation": [55])", {55.0f}, 255},
        {R"(, "surface": 6)", {}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        const std::unique_ptr<DBReader::TLinkRoutingData> r = ReadA(Town(c.keys));
        ASSERT_EQ(r->unElvSampleCount, c.samples.size());
        for (size_t i = 0; i < c.samples.size(); ++i)
            EXPECT_NEAR(m_Samples[i], c.samples[i], 1e-4) << i;
        EXPECT_EQ(m_Samples[c.samples.size()], 777.0f);
        EXPECT_EQ(r->unSurfaceType, c.surface);
        // The speeds after the profile still read: the block ended where the reader expects.
        EXPECT_EQ(r->nbSpeed, 80);
        TearDown();
        ApiThreadTest::SetUp();
    }
}

// A manoeuvre's periods are its record's date-time entries, the flag set with them; fields not
// given read as absent, except the kind, which is written as 0 when not given (absent it would
// read as 0xFF, a negated period).
TEST_F(RoutingMapWriterRead, ManoeuvrePeriodsComeBack)
{
    const std::unique_ptr<DBReader::TLinkRoutingData> r = ReadA(Town(
        R"(, "cdm": [{ "flags": 20, "to": "b", "periods": [{ "timeStart": 420, "timeEnd": 540 },
            { "timeStart": 1320, "timeEnd": 300, "days": 65, "kind": 16, "yearStart": 2026, "yearEnd": 2030 }] },
            { "flags": 20, "to": "b" }])"));
    ASSERT_EQ(r->nCdmCount, 2);
    const DBReader::TLinkCdmRecord& c = r->arrCdm[0];
    EXPECT_EQ(c.unFlags, 0x114);
    ASSERT_EQ(c.nbDateTimeCount, 2);
    const DBReader::TLinkCdmDateTime& p = c.arrDateTime[0];
    EXPECT_EQ(p.unTimeStart, 420);
    EXPECT_EQ(p.unTimeEnd, 540);
    EXPECT_EQ(p.unRangeStart, 0xFFFF);
    EXPECT_EQ(p.unRange2End, 0xFFFF);
    EXPECT_EQ(p.nbDayMask, 0xFF);
    EXPECT_EQ(p.nbKind, 0);
    const DBReader::TLinkCdmDateTime& q = c.arrDateTime[1];
    EXPECT_EQ(q.unTimeStart, 1320);
    EXPECT_EQ(q.unTimeEnd, 300);
    EXPECT_EQ(q.unRangeStart, 0xFFFF);
    EXPECT_EQ(q.unRange2Start, 2026);
    EXPECT_EQ(q.unRange2End, 2030);
    EXPECT_EQ(q.nbDayMask, 65);
    EXPECT_EQ(q.nbKind, 16);
    EXPECT_EQ(c.unRef1, m_Map.Id("b") & 0xFFFFFFFFu);
    // The record without periods keeps its flags and reads none.
    EXPECT_EQ(r->arrCdm[1].unFlags, 0x14);
    EXPECT_EQ(r->arrCdm[1].nbDateTimeCount, 0);
}

// The byte form's entry of a period given without a kind, as the record holds it: count 1,
// presence 0xC1 (end, start, kind), end 540 and start 420 little-endian, kind 0.
TEST(RoutingMapWriterPeriods, KindWrittenWhenNotGiven)
{
    const std::string json = qortest::OneTileRoutingJson(
        R"({"name": "a", "start": [], "end": ["b"], "cdm": [{"flags": 20, "to": "b", "periods": [{"timeStart": 420, "timeEnd": 540}]}]},
           {"name": "b", "start": ["a"], "end": []})");
    mapwriter::TRoutingTree tree;
    std::string error;
    ASSERT_TRUE(mapwriter::BuildRoutingTree(json, tree, error)) << error;
    ASSERT_EQ(tree.files.size(), 2u);
    const std::vector<uint8_t>& region = tree.files[1].second;
    const std::vector<uint8_t> entry = {0x01, 0xC1, 0x1C, 0x02, 0xA4, 0x01, 0x00};
    const bool found = std::search(region.begin(), region.end(), entry.begin(), entry.end()) != region.end();
    EXPECT_TRUE(found);
}

// What the map cannot store is refused with the reason.
TEST(RoutingMapWriterTerrain, RefusedWithTheirReason)
{
    std::string periods = R"(, "cdm": [{ "flags": 20, "to": "b", "periods": [)";
    for (int i = 0; i < 31; ++i)
        periods += i ? ", {}" : "{}";
    periods += "] }]";
    std::string samples = R"(, "elevation": [0)";
    for (int i = 0; i < 1000; ++i)
        samples += ", 1";
    samples += ']';
    const std::string byteForm = R"({ "worldMap": "WM_7.map", "sections": [], "routing": { "regions": [ { "file": "r.cmap",
        "tiles": [ { "column": 10, "row": 10, "links": [ { "name": "a", "elevation": [1, 2] } ] } ] } ] } })";
    const struct {
        std::string json, error;
    } cases[] = {
        {Town(periods), "link a has a manoeuvre with more than 30 periods"},
        {Town(samples), "link a has more than 1000 elevation samples"},
        {Town(R"(, "elevation": [1, 2])", "0"), "link a: elevation samples need the map's elevation scale"},
        {byteForm, "link a: a surface or elevation samples need a map with speed groups"},
    };
    for (const auto& c : cases) {
        mapwriter::TRoutingTree tree;
        std::string error;
        EXPECT_FALSE(mapwriter::BuildRoutingTree(c.json, tree, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// The drawing fields of a link in either record form: the second attribute word composes into
// the drawing flags and the access word, the lane ids follow the one-way code, the speed pair
// comes back per direction.
TEST_F(RoutingMapWriterRead, DrawingFieldsComeBack)
{
    const std::string link =
        R"({"name": "a", "oneWay": %ONEWAY%, "secondAttributes": 12417, "laneIds": [[3, 4], [5, 6]],
            "drawSpeeds": [20, 110], "points": [[100, 100], [300, 400]], "start": [], "end": []})";
    const struct {
        const char* form;
        bool bits;
        int oneWay;
        uint16 ids[4];
    } cases[] = {
        {"byte form, both ways", false, 0, {3, 5, 4, 6}},
        {"byte form, one-way", false, 1, {3, 0, 4, 0}},
        {"bit form, both ways", true, 0, {3, 5, 4, 6}},
        {"bit form, against the digitised direction", true, 2, {0, 5, 0, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        std::string l = link;
        l.replace(l.find("%ONEWAY%"), 8, std::to_string(c.oneWay));
        std::unique_ptr<DBReader::TLinkAllDataEx> read = DrawA(l, c.bits);
        ASSERT_TRUE(read);
        const DBReader::TLinkAllDataEx& draw = *read;
        // 12417 = 0x3081: word bit 0 is drawing flag 16, bit 7 access bit 23, bits 12 and 13
        // access bits 28 and 29.
        EXPECT_EQ(draw.m_uiComposedAttr & 0x30000u, 0x10000u);
        EXPECT_EQ(draw.m_uiComposedAttrEx & 0x30FF0000u, 0x30810000u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(draw.m_arrLanePatterns[i], c.ids[i]) << i;
        EXPECT_EQ(draw.m_ucSpeed0, 20);
        EXPECT_EQ(draw.m_ucSpeed1, 110);
        ASSERT_EQ(draw.m_nNumPoints, 2);
        EXPECT_EQ(draw.m_pPoints[1].x - draw.m_pPoints[0].x, 200);
        read.reset();
        TearDown();
        ApiThreadTest::SetUp();
    }
}

// A bit-coded link's first point goes into the 8-bit fields when it fits and into the 16-bit ones
// when it needs them, each coordinate on its own: every point reads back where it was written,
// from the tile's west and south edges, up to the widest the fields hold.
TEST_F(RoutingMapWriterRead, FirstShapePointTakesTheFieldItNeeds)
{
    // Column 4000, row 2000 of level 12: tiles of 46,880 units.
    const int left = -576000000 + 4000 * 46880, bottom = -288000000 + 2001 * 46880;
    const std::vector<std::vector<std::pair<int, int>>> cases = {
        {{255, 255}, {0, 0}},
        {{256, 0}, {300, 20}},
        {{7, 256}, {9, 258}},
        {{46879, 40000}, {1000, 1025}, {300, 900}},
        {{65535, 65535}, {65534, 0}},
    };
    for (const auto& points : cases) {
        std::string list;
        for (const auto& p : points)
            list += (list.empty() ? "[" : ", [") + std::to_string(p.first) + ", " + std::to_string(p.second) + "]";
        SCOPED_TRACE(list);
        std::unique_ptr<DBReader::TLinkAllDataEx> draw =
            DrawA(R"({"name": "a", "points": [)" + list + R"(], "start": [], "end": []})", true);
        ASSERT_TRUE(draw);
        ASSERT_EQ(draw->m_nNumPoints, int(points.size()));
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(draw->m_pPoints[i].x, left + points[i].first) << i;
            EXPECT_EQ(draw->m_pPoints[i].y, bottom - points[i].second) << i;
        }
        draw.reset();
        TearDown();
        ApiThreadTest::SetUp();
    }
}

TEST(RoutingMapWriterDrawing, RefusedWithTheirReason)
{
    auto byteForm = [](const std::string& keys) {
        return qortest::OneTileRoutingJson(R"({"name": "a", )" + keys +
                                           R"("points": [[100, 100], [300, 400]], "start": [], "end": []})");
    };
    const struct {
        std::string json, error;
    } cases[] = {
        {byteForm(R"("laneIds": [[1, 2]], )"), "link a: laneIds holds two [pattern, figure] pairs"},
        {byteForm(R"("laneIds": [[1, 2], [0, 3]], )"),
         "link a: a lane pair is [pattern, figure] of 16 bits, no figure without a pattern"},
        {byteForm(R"("drawSpeeds": [50], )"), "link a: drawSpeeds holds two speeds of 8 bits"},
        {byteForm(R"("drawSpeeds": [20, 256], )"), "link a: drawSpeeds holds two speeds of 8 bits"},
        {byteForm(R"("drawSpeeds": [32, 50], )"), "link a: the byte form's first drawing speed is below 32"},
        {Town(R"(, "drawSpeeds": [20, 30])"), "link a: drawSpeeds need a map without speed groups"},
        // Beyond the 16-bit fields of the bit form's first point, or west or north of the tile.
        {Town(R"(, "points": [[65536, 0], [0, 0]])"),
         "link a: point 0 (65536, 0) does not fit 16 unsigned bits, the widest first point field of the map"},
        {Town(R"(, "points": [[5, 65536], [0, 0]])"),
         "link a: point 0 (5, 65536) does not fit 16 unsigned bits, the widest first point field of the map"},
        {Town(R"(, "points": [[-1, 5], [0, 0]])"),
         "link a: point 0 (-1, 5) does not fit 16 unsigned bits, the widest first point field of the map"},
    };
    for (const auto& c : cases) {
        mapwriter::TRoutingTree tree;
        std::string error;
        EXPECT_FALSE(mapwriter::BuildRoutingTree(c.json, tree, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace RoutingMapWriterRead_test
} // namespace
