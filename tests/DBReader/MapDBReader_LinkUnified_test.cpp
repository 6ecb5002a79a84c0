/*
 * Checks the decoding of byte-coded unified route records and composed records. The first fixture
 * hands bytes straight to the record parser; the second writes a region file, opens it and reads
 * through the unified tables, where the header found for a tile supplies the offset of its data.
 * Two fixed byte strings are compared with the writer's output and then parsed, so writer and
 * parser are held to one layout; most other route records are variations of the first one's
 * description. In the first fixture Map has to run before Parse, which uses the map it made.
 */
#include <DBReader/DBStorage.h>
#include <DBReader/LinkCommons.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/UnifiedTiles.h>
#include <MapWriter/UnifiedWriter.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/UnifiedTilesTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MapDBReader_LinkUnified_test {

using DBReader::TLinkCommons;
using DBReader::TLinkRoutingData;
using DBReader::TUFHeaderRec;
using qortest::LinkRouteMap;
using qortest::TRouteMapOptions;
using qttools::TTileIdOps;
using Bytes = std::vector<uint8_t>;

const DBReader::TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};
// Column 5, row 3, level 10; the tiles expected for composed records are worked out from these
// numbers.
const uint32 kUnified = TTileIdOps::BuildID(5, 3, 10);

TRouteMapOptions ByteForm(bool surfaceFlags = false)
{
    // With surfaceFlags set, the map's records carry a surface flags value and a speed-group
    // block, so a record's description has to be switched along with the map or the two layouts
    // differ.
    TRouteMapOptions o;
    o.bitForm = false;
    o.speedsAndExtraInfo = surfaceFlags;
    // Code 0, m = 2: a unified reference and a CDM list.
    o.headerTriples[0 * 3 + 1] = 0x0804;
    return o;
}

// Leading value 5, short header code 0 (two connections at each end), w1 = 0x0500, length 10,
// connections 3, +1 and 7, +2, speed 50, costs 1..4, points (1, 2) and (3, 4) x 256.
const Bytes kGolden = {0x05, 0x00, 0x00, 0x05, 0x28, 0x03, 0x01, 0x07, 0x02, 0x32,
                       0x21, 0x43, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04};

mapwriter::TUFRouteDesc GoldenDesc()
{
    mapwriter::TUFRouteDesc d;
    d.leading = 5;
    d.route.w1 = 0x0500;
    d.route.length = 10;
    // Each end starts with a full offset and goes on with differences: 3, +1 is 3 and 4, then 7,
    // +2 is 7 and 9.
    d.route.connections = {3, 1, 7, 2};
    d.route.cost.speed = 50;
    // Costs take four bits each, low half first, so 1 and 2 become the byte 0x21 and 3 and 4
    // become 0x43.
    d.route.cost.costsA = {1, 2};
    d.route.cost.costsB = {3, 4};
    d.route.cost.x1 = 0x100;
    d.route.cost.y1 = 0x200;
    d.route.cost.x2 = 0x300;
    d.route.cost.y2 = 0x400;
    return d;
}

class LinkUnifiedTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The map is released first, while the platform of the base fixture is still up.
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    LinkRouteMap& Map(bool surfaceFlags = false)
    {
        // Replaces the map of an earlier call, so a reference returned before is no longer valid.
        // The new map is built before the old one is destroyed.
        m_pMap.reset(new LinkRouteMap(ByteForm(surfaceFlags)));
        EXPECT_TRUE(m_pMap->IsValid());
        return *m_pMap;
    }
    // Parses the bytes as a record of the selector's table of kUnified (base number 100).
    bool Parse(Bytes bytes, TLinkRoutingData* out, uint8 selector, uint32& pos, uint16 mask = 0)
    {
        TLinkCommons commons;
        commons.unRecordOffset = 7;
        commons.unReadMask = mask;
        commons.nbUFSelector = selector;
        // The base number 100 is added to a record's leading value: the golden record with 5 comes
        // out with record offset 105.
        TUFHeaderRec header = {kUnified, 0, 100, 0};
        // Moved into a member so that the buffer stays alive until the next Parse.
        m_Bytes = std::move(bytes);
        // The limit passed is the exact size of the bytes, which is what lets the tests with
        // shortened records expect a failure.
        return m_pMap->Reader().ParseLinkUfRut(m_Bytes.data(), pos, out, commons, header, 0, uint32(m_Bytes.size()));
    }
    // Encodes a description and parses it with mask 0; the end position is dropped, so tests that
    // check it use the other overload.
    bool Parse(const mapwriter::TUFRouteDesc& desc, TLinkRoutingData* out, uint8 selector = 0)
    {
        uint32 pos = 0;
        return Parse(mapwriter::EncodeUnifiedRoute(desc), out, selector, pos);
    }
    // The fields of a golden record: its head, speed 50, the connections (offset, turn cost) in
    // the header's tile, no terrain values, and the points (1, 2) and (3, 4) x 256.
    struct TGolden {
        uint32 recordOffset;
        // The counts a and b are the connections at the start and at the end; bit1 and bit0 are
        // the two halves of the link kind, with bit1 holding 0 or 2.
        uint8 a, b, roadClass, bit1, bit0;
        uint32 attributes, ufLinkRef, length;
        int16 cdmCount;
        // Connections of both ends in one list, the start's first, with offsets already shifted
        // and joined with the selector.
        std::vector<std::pair<uint32, uint8>> connections;
    };
    void ExpectGolden(const TLinkRoutingData& out, const TGolden& g)
    {
        EXPECT_EQ(out.unRecordOffset, g.recordOffset);
        EXPECT_EQ(out.nbConnStartCount, g.a);
        EXPECT_EQ(out.nbConnEndCount, g.b);
        EXPECT_EQ(out.nbRoadClass, g.roadClass);
        EXPECT_EQ(out.nbUFHeaderBit1, g.bit1);
        EXPECT_EQ(out.nbUFHeaderBit0, g.bit0);
        EXPECT_EQ(out.unAttributes, g.attributes);
        EXPECT_EQ(out.unUFLinkRef, g.ufLinkRef);
        EXPECT_EQ(out.unLength, g.length);
        EXPECT_EQ(out.nCdmCount, g.cdmCount);
        EXPECT_EQ(out.nbSpeed, 50);
        EXPECT_EQ(out.nbSpeedReverse, 50);
        // An ASSERT here leaves only this helper, and the calling test goes on. The sizes must
        // agree before the loop indexes both lists.
        ASSERT_EQ(g.connections.size(), size_t(g.a) + g.b);
        for (size_t i = 0; i < g.connections.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(out.arrConnections[i].unOffset, g.connections[i].first);
            EXPECT_EQ(out.arrConnections[i].unTileId, kUnified);
            EXPECT_EQ(out.arrConnections[i].nbRoadClass, g.roadClass);
            EXPECT_EQ(out.arrConnections[i].nbTurnCost, g.connections[i].second);
        }
        EXPECT_EQ(out.unTerrainValue1, 255u);
        EXPECT_EQ(out.unSurfaceType, 255u);
        EXPECT_EQ(out.unTerrainValue4, 255u);
        pz::Envelope<int> e;
        m_pMap->Reader().MapBaseValues()->GetTileEnvelope(kUnified, e);
        // A stored coordinate runs from 0 to 65535 over the tile's width plus 1000 units, so the
        // largest value lies beyond the tile's right edge. The same factor serves x and y, and the
        // product is cut to an integer before the tile's corner is added.
        const double f = (double(e.right) - double(e.left) + 1000.0) / 65535.0;
        EXPECT_EQ(out.ptStart.x, e.left + int(0x100 * f));
        EXPECT_EQ(out.ptStart.y, e.top + int(0x200 * f));
        EXPECT_EQ(out.ptEnd.x, e.left + int(0x300 * f));
        EXPECT_EQ(out.ptEnd.y, e.top + int(0x400 * f));
    }
    std::unique_ptr<LinkRouteMap> m_pMap;
    Bytes m_Bytes;
};

TEST_F(LinkUnifiedTest, GoldenRecordBothWays)
{
    EXPECT_EQ(mapwriter::EncodeUnifiedRoute(GoldenDesc()), kGolden);
    Map();
    auto out = qortest::FilledRouting();
    // The record has no unified reference, so the parser itself has to write the 0xFFFFFFFF
    // expected below over this zero.
    out->unUFLinkRef = 0;
    uint32 pos = 0;
    ASSERT_TRUE(Parse(kGolden, out.get(), 2, pos, 0x100));
    EXPECT_EQ(pos, kGolden.size());
    // Selector 2 gives road class 255 - 2 = 253 and ends up in the low two bits of each connection
    // offset. Bits 8 and 10 of w1 = 0x0500 move to bits 23 and 24, which makes 0x01800000. The
    // stored turn costs 1 to 4 come out doubled.
    ExpectGolden(*out, {105, 2, 2, 253, 0, 0, 0x01800000, 0xFFFFFFFF, 10, 0,
                        {{3 << 2 | 2, 2}, {4 << 2 | 2, 4}, {7 << 2 | 2, 6}, {9 << 2 | 2, 8}}});

    // Cut anywhere, the record fails.
    for (size_t n = 0; n < kGolden.size(); ++n) {
        // Runs through each shorter length, from the empty buffer up to one byte missing, so a
        // length check left out between two fields shows up here.
        uint32 at = 0;
        EXPECT_FALSE(Parse(Bytes(kGolden.begin(), kGolden.begin() + long(n)), out.get(), 2, at)) << n;
    }
}

// Leading value 7; long header: A = 15 (extension 0), B = 1, m = 0, kind 1; w1 = 0x0804 (a CDM
// list and a unified reference), r = 0x35, length 10; one CDM body with flags 0x0140 and one
// date-time holding its first field (600); connections 5, then +1 fourteen times, and 160; the CDM
// values 0 and 10; speed 50, costs 1..15 and 9, points (1, 2) and (3, 4) x 256.
const Bytes kGoldenLong = {0x07, 0xC3, 0x43, 0x00, 0x04, 0x08, 0x35, 0x28, 0x01, 0x40, 0x01, 0x01, 0x80, 0x58,
                           0x02, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
                           0x01, 0x01, 0xA0, 0x01, 0x00, 0x0A, 0x32, 0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB, 0xED,
                           0x9F, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04};

mapwriter::TUFRouteDesc GoldenLongDesc()
{
    // Length, speed and points stay those of the short golden record; the rest is replaced below.
    mapwriter::TUFRouteDesc d = GoldenDesc();
    d.leading = 7;
    d.route.longHeader = true;
    d.route.countA = 15;
    d.route.countB = 1;
    d.route.kind = 1;
    d.route.w1 = 0x0804;
    d.route.hasUfRef = true;
    d.route.ufRef = 0x35;
    d.route.hasCdm = true;
    mapwriter::TCdmDateTimeDesc window;
    window.presence = 0x80;
    window.fields[0] = 600;
    // Flag 0x0100 announces the date-time list. The value 10 is written after the connections, not
    // with this body.
    d.route.cdm = {{0x0140, 0, 10, {window}}};
    d.route.connections = {5};
    // The differences apply within the start's list only; the end's single connection is the full
    // offset 160, which needs two bytes.
    d.route.connections.insert(d.route.connections.end(), 14, 1);
    d.route.connections.push_back(160);
    // Fifteen costs leave half a byte free, and the end's cost follows without a gap: 15 and 9
    // share the byte 0x9F.
    d.route.cost.costsA.clear();
    for (uint8_t c = 1; c <= 15; ++c)
        d.route.cost.costsA.push_back(c);
    d.route.cost.costsB = {9};
    return d;
}

TEST_F(LinkUnifiedTest, GoldenLongRecordBothWays)
{
    EXPECT_EQ(mapwriter::EncodeUnifiedRoute(GoldenLongDesc()), kGoldenLong);
    Map();
    auto out = qortest::FilledRouting();
    uint32 pos = 0;
    ASSERT_TRUE(Parse(kGoldenLong, out.get(), 1, pos, 0x100));
    EXPECT_EQ(pos, kGoldenLong.size());
    // Connections 5..19, then 160; turn costs twice the stored ones.
    std::vector<std::pair<uint32, uint8>> connections;
    for (uint32 i = 0; i < 15; ++i)
        connections.push_back({(5 + i) << 2 | 1, uint8(2 * (i + 1))});
    connections.push_back({160 << 2 | 1, 18});
    // The reference 0x35 is split into its low four bits, 5, and the rest, 3, which is shifted
    // left by two; for selector 1 the low two bits of the result are 0. Bits 2 and 11 of w1
    // (0x0004 for the CDM list, 0x0800 for the reference) stay in the attributes.
    ExpectGolden(*out, {107, 15, 1, 254, 0, 1, 0x0804, 3 << 2, 10, 1, connections});
    EXPECT_EQ(out->nbUFRefLow, 5);
    ASSERT_EQ(out->nCdmCount, 1);
    const DBReader::TLinkCdmRecord& cdm = out->arrCdm[0];
    EXPECT_EQ(cdm.unFlags, 0x0140);
    ASSERT_EQ(cdm.nbDateTimeCount, 1);
    const DBReader::TLinkCdmDateTime& dt = cdm.arrDateTime[0];
    // The single presence bit 0x80 selects the first stored field, which is the end time and not
    // the start; the fields without a bit are set to all ones.
    EXPECT_EQ(dt.unTimeEnd, 600);
    for (uint16 absent : {dt.unTimeStart, dt.unRangeStart, dt.unRangeEnd, dt.unRange2Start, dt.unRange2End})
        EXPECT_EQ(absent, 0xFFFF);
    EXPECT_EQ(dt.nbDayMask, 0xFF);
    EXPECT_EQ(dt.nbKind, 0xFF);
    EXPECT_EQ(cdm.unRef1, 0xFFFFFFFFu);
    EXPECT_EQ(cdm.unRef1Tile, kUnified);
    // The low bit of 10 is clear, so the target lies in the record's own tile. The rest is 5, one
    // more than the real offset 4, which is then joined with selector 1.
    EXPECT_EQ(cdm.unRef2, (4u << 2) | 1);
    EXPECT_EQ(cdm.unRef2Tile, kUnified);
}

// The selector goes into the road class, the connection offsets and the unified reference, whose
// low four bits are kept apart; w1 may come from the predefined words (m = 2), the link kind
// from the header's top bits.
TEST_F(LinkUnifiedTest, SelectorKindAndUnifiedReference)
{
    Map();
    for (uint8 selector = 0; selector < 4; ++selector) {
        SCOPED_TRACE(int(selector));
        mapwriter::TUFRouteDesc d = GoldenDesc();
        // This is the header's own selector for w1, not the table selector that Parse gets: 2
        // picks the predefined word 0x0804 in place of the 0x0500 from the golden description.
        d.route.selector = 2;
        d.route.kind = 3;
        d.route.hasUfRef = true;
        d.route.ufRef = 0x35;
        // The predefined word has the CDM bit set, so the record must hold a list, here an empty
        // one.
        d.route.hasCdm = true;
        auto out = qortest::FilledRouting();
        ASSERT_TRUE(Parse(d, out.get(), selector));
        EXPECT_EQ(out->nbRoadClass, uint8(255 - selector));
        EXPECT_EQ(out->arrConnections[1].nbRoadClass, uint8(255 - selector));
        EXPECT_EQ(out->arrConnections[3].unOffset, 9u << 2 | selector);
        EXPECT_EQ(out->nbUFRefLow, 5);
        // The low bits name the selector before the record's own, wrapping around: 0 gives 3, 1
        // gives 0, 2 gives 1 and 3 gives 2. The unsigned subtraction makes the wrap at 0 work.
        EXPECT_EQ(out->unUFLinkRef, 3u << 2 | ((selector - 1u) & 3));
        EXPECT_EQ(out->unAttributes, 0x0804u);
        // Kind 3 is split into 2 and 1.
        EXPECT_EQ(out->nbUFHeaderBit1, 2);
        EXPECT_EQ(out->nbUFHeaderBit0, 1);
    }
}

// Without the surface flags bits 8 and 10 of w1 move to 23 and 24; with them (maps with
// elevation and routing flags) bits 7 and 8 of the flags give 23 and 24. Bit 15 is never kept.
TEST_F(LinkUnifiedTest, AttributeBitsFromTheWordOrTheSurfaceFlags)
{
    // With flags 0x80 and w1 = 0x0500 the word keeps its bits 8 and 10 and only bit 23 is added:
    // 0x00800500. Flags 0x7F reach neither bit 7 nor bit 8 and add nothing.
    struct Case {
        bool surfaceFlags;
        uint16 w1;
        uint32 flags, attributes;
    } cases[] = {
        {false, 0x0500, 0, 0x01800000}, {false, 0x0100, 0, 0x00800000}, {false, 0x0402, 0, 0x01000002},
        {false, 0x8003, 0, 0x00000003}, {true, 0x0500, 0x180, 0x01800500}, {true, 0x0500, 0x80, 0x00800500},
        {true, 0x0100, 0x100, 0x01000100}, {true, 0x0000, 0x7F, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.surfaceFlags << " " << c.w1 << " " << c.flags);
        // The layout depends on the map's options, so each case needs a map of its own.
        Map(c.surfaceFlags);
        mapwriter::TUFRouteDesc d = GoldenDesc();
        d.route.w1 = c.w1;
        d.hasSurfaceFlags = c.surfaceFlags;
        d.surfaceFlags = c.flags;
        // Maps with the flags store the speed-group block (no groups: the mask alone).
        d.route.cost.speedBlock = c.surfaceFlags;
        // Bit 15 of w1 goes with a reverse part in the cost data; the description has to follow
        // it, or word and data would disagree.
        d.route.cost.hasReverse = (c.w1 & 0x8000) != 0;
        auto out = qortest::FilledRouting();
        ASSERT_TRUE(Parse(d, out.get()));
        EXPECT_EQ(out->unAttributes, c.attributes);
        EXPECT_EQ(out->nbDirection, c.w1 & 3);
    }
}

// CDM bodies (flags, date-times) come before the connections, their values after them, turned
// into unified offsets of the header's tile or kept as plain values.
TEST_F(LinkUnifiedTest, CdmBodiesFirstTheirValuesAfterTheConnections)
{
    Map();
    mapwriter::TUFRouteDesc d = GoldenDesc();
    d.route.w1 = 0x0004;
    d.route.hasCdm = true;
    mapwriter::TCdmDateTimeDesc window;
    // The bits of 0xC3 select the first two fields, the day mask and the kind; the fields in
    // between are absent.
    window.presence = 0xC3;
    window.fields[0] = 600;
    window.fields[1] = 480;
    window.dayMask = 0x3E;
    window.kind = 0x11;
    // For references 0 means none and other values are one too high, so the first body's 3 becomes
    // offset 2 and its second value 0 becomes 0xFFFFFFFF. The bodies with flags 0x0200 and 0x0400
    // hold plain numbers, which are not shifted or joined with the selector.
    d.route.cdm = {{0x0000, 3, 0, {}}, {0x0200, 77, 9, {}}, {0x0140, 0, 5 << 1, {window}}, {0x0040, 2, (4 << 9) | (0x21 << 1) | 1, {}},
                   {0x0400, 2, 0, {}}};
    auto out = qortest::FilledRouting();
    ASSERT_TRUE(Parse(d, out.get(), 1));
    ASSERT_EQ(out->nCdmCount, 5);
    const DBReader::TLinkCdmRecord* cdm = out->arrCdm;
    EXPECT_EQ(cdm[0].unRef1, (2u << 2) | 1);
    EXPECT_EQ(cdm[0].unRef1Tile, kUnified);
    EXPECT_EQ(cdm[0].unRef2, 0xFFFFFFFFu);
    EXPECT_EQ(cdm[1].unRef1, 77u);
    EXPECT_EQ(cdm[1].unRef2, 9u);
    EXPECT_EQ(cdm[2].unRef1, 0xFFFFFFFFu);
    EXPECT_EQ(cdm[2].unRef2, (4u << 2) | 1);
    EXPECT_EQ(cdm[2].unRef2Tile, kUnified);
    ASSERT_EQ(cdm[2].nbDateTimeCount, 1);
    const DBReader::TLinkCdmDateTime& dt = cdm[2].arrDateTime[0];
    EXPECT_EQ(dt.unTimeEnd, 600);
    EXPECT_EQ(dt.unTimeStart, 480);
    EXPECT_EQ(dt.unRangeStart, 0xFFFF);
    EXPECT_EQ(dt.unRange2End, 0xFFFF);
    EXPECT_EQ(dt.nbDayMask, 0x3E);
    EXPECT_EQ(dt.nbKind, 0x11);
    // Tile code 0x21 in bits 1-8: one column on, two rows back.
    uint32 moved = kUnified;
    DBReader::AdjustTileGridID(2, 1, 2, moved);
    EXPECT_EQ(cdm[3].unRef2Tile, moved);
    // The set low bit of this value announces a tile code, so the offset starts at bit 9: 4
    // stored, 3 after taking off one, joined with selector 1.
    EXPECT_EQ(cdm[3].unRef2, (3u << 2) | 1);
    // A direction record keeps its value as read.
    EXPECT_EQ(cdm[4].unRef1, 2u);
    // The connections stay where the bodies put them.
    EXPECT_EQ(out->arrConnections[2].unOffset, (7u << 2) | 1);
}

// Counts the arrays cannot hold refuse the record with their limit message, before anything is
// written past them.
TEST_F(LinkUnifiedTest, CountsAboveTheArraysAreRefused)
{
    Map();
    // Named after the public parser.
    const std::string rut = "<DBReader><DBReader::CDBReader::ParseLinkUfRut> ", tile = std::to_string(kUnified);
    // An empty error means that the record has to parse. The 65 goes over the limit at one end
    // alone, while 40 + 30 does so only as a sum, so the check has to cover both ends together.
    struct Case {
        const char* name;
        uint32 a, b, cdm, dateTimes;
        std::string error;
    } cases[] = {
        {"A of 65", 65, 0, 0, 0, rut + "UF route connections are exceeding the maximum limit at offset 7, tile " + tile},
        {"40 + 30", 40, 30, 0, 0, rut + "UF route connections are exceeding the maximum limit at offset 7, tile " + tile},
        {"31 CDM records", 2, 2, 31, 0, rut + "Number CDM is exceeding the maximum limit at offset 7, tile " + tile},
        {"31 date-times", 2, 2, 1, 31,
         rut + "Number CDM datetime records is exceeding the maximum limit at offset 7, tile " + tile},
        {"the limits", 30, 30, 30, 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mapwriter::TUFRouteDesc d = GoldenDesc();
        // The limits are tested through the long header, which takes the counts given here.
        d.route.longHeader = true;
        d.route.countA = c.a;
        d.route.countB = c.b;
        // Connections and costs are filled to match the counts, so a refused record is otherwise
        // complete and the count is the reason for the refusal.
        d.route.connections.assign(c.a + c.b, 1);
        d.route.cost.costsA.assign(c.a, 1);
        d.route.cost.costsB.assign(c.b, 1);
        d.route.w1 = c.cdm ? 0x0004 : 0;
        d.route.hasCdm = c.cdm != 0;
        for (uint32 i = 0; i < c.cdm; ++i)
            d.route.cdm.push_back({uint16(c.dateTimes ? 0x0100 : 0), 1, 0, std::vector<mapwriter::TCdmDateTimeDesc>(c.dateTimes)});
        qortest::ScopedCaptureLog log;
        auto out = qortest::FilledRouting();
        EXPECT_EQ(Parse(d, out.get()), c.error.empty());
        EXPECT_EQ(qortest::ReaderErrors(log, true),
                  c.error.empty() ? std::vector<std::string>() : std::vector<std::string>{c.error});
    }
}

// ---- Reads through the unified tables ----

mapwriter::TBaseValuesDesc ReadValues()
{
    TRouteMapOptions o = ByteForm();
    // At most 4 entries per composed record; the read tests expect this limit and the read size
    // that follows from it.
    o.ufMaxComposedSize = 4;
    return qortest::RouteBaseValues(o);
}

class UnifiedReadTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The platform has to be up before the regions map is created and installed; TearDown goes
        // the other way round.
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new qortest::UnifiedRegionsMap(ReadValues()));
        ASSERT_TRUE(m_pMap->Install());
    }
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    // A region whose unified data (its tail) is given: kUnified's records at the tail, in table
    // 1, base number 100. The header as the manager gives it.
    TUFHeaderRec Install(const Bytes& data)
    {
        mapwriter::TUFSectionDesc s;
        // What is put in groups[0] is looked up with selector 1 below; selector 0 finds nothing
        // for this tile.
        s.groups.resize(2);
        s.groups[0].records = {{kUnified, 0, 100, 0}};
        // The section's size does not depend on the offset it holds.
        s.groups[0].records[0].recordOffset = m_pMap->WriteRegion("a.cmap", 1, mapwriter::EncodeUnifiedHeaders(s), data);
        // The first write serves to learn where the data lands. This one writes the region again
        // with that offset in the header, so it has to come before Open.
        EXPECT_NE(m_pMap->WriteRegion("a.cmap", 1, mapwriter::EncodeUnifiedHeaders(s), data), 0u);
        EXPECT_TRUE(m_pMap->Open());
        TUFHeaderRec header = {};
        EXPECT_TRUE(Reader().GetUnifiedTileOffset(1, kUnified, header));
        return header;
    }
    DBReader::CDBReader& Reader() { return m_pMap->Reader(); }
    std::unique_ptr<qortest::UnifiedRegionsMap> m_pMap;
};

TEST_F(UnifiedReadTest, ReadUFRutDataDecodesTheRecordAtItsOffset)
{
    // Three filler bytes put the record at offset 3 from the header's offset, so a reader that
    // ignores the record offset would decode the filler.
    Bytes data = {0xEE, 0xEE, 0xEE};
    data.insert(data.end(), kGolden.begin(), kGolden.end());
    TUFHeaderRec header = Install(data);
    ASSERT_NE(header.m_RecordOffset, 0u);
    auto out = qortest::FilledRouting();
    qortest::ScopedCaptureLog log;
    // Success returns the number of bytes the record takes, not the size of the read.
    EXPECT_EQ(Reader().ReadUFRutData(1, 3, out.get(), 0, header, kPlain, 0), int32(kGolden.size()));
    EXPECT_TRUE(qortest::ReaderErrors(log).empty());
    EXPECT_EQ(out->unRecordOffset, 105u);
    EXPECT_EQ(out->nbRoadClass, 254);
    EXPECT_EQ(out->arrConnections[3].unOffset, 9u << 2 | 1);
    // The points are decoded whatever the caller's mask.
    pz::Envelope<int> e;
    Reader().MapBaseValues()->GetTileEnvelope(kUnified, e);
    EXPECT_EQ(out->ptEnd.x, e.left + int(0x300 * ((double(e.right) - double(e.left) + 1000.0) / 65535.0)));
    const auto& read = m_pMap->Storage().Counts().regionReads.back();
    EXPECT_EQ(read.offset, header.m_RecordOffset + 3);
    // The size asked from storage is a fixed limit of the map, since a record's length is known
    // only after decoding it.
    EXPECT_EQ(read.size, uint32(Reader().MapBaseValues()->UF_MAX_POINTS));
}

TEST_F(UnifiedReadTest, ReadUFRutDataFailuresAreLoggedNotReported)
{
    Bytes data = kGolden;
    // Leaves 8 of the golden record's 20 bytes, so the read succeeds and the parser runs out of
    // data.
    data.resize(8);
    TUFHeaderRec header = Install(data);
    const std::string at = std::to_string(header.m_RecordOffset), rut = "<DBReader><DBReader::CDBReader::ReadUFRutData> ";
    TUFHeaderRec past4G = header;
    // 0xFFFFFFF0 + 0x20 is 0x100000010, which would be 0x10 in 32 bits; the call has to fail
    // without a read.
    past4G.m_RecordOffset = 0xFFFFFFF0u;
    struct Case {
        const char* name;
        uint8 selector;
        TUFHeaderRec header;
        uint32 recordOffset;
        bool reads;
        std::string error;
    } cases[] = {
        {"a cut record", 1, header, 0, true,
         rut + "Failed to parse UF route record from offset(" + at + "), link id + graph(1) tile(" +
             std::to_string(kUnified) + ")"},
        {"a tile of the other table", 0, header, 0, false, rut + "Failed to read UF route record from offset(" + at + ")"},
        // Wrapped to 32 bits the sum would read the file's start.
        {"an offset past 4 GiB", 1, past4G, 0x20, false, rut + "Failed to read UF route record from offset(-1)"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        qortest::ScopedCaptureLog log;
        auto out = qortest::FilledRouting();
        const size_t reads = m_pMap->Storage().Counts().regionReads.size();
        EXPECT_EQ(Reader().ReadUFRutData(c.selector, c.recordOffset, out.get(), 0x100, c.header, kPlain, 0), -1);
        // Only the cut record reaches storage; the other two are turned down before a read.
        EXPECT_EQ(m_pMap->Storage().Counts().regionReads.size(), reads + (c.reads ? 1 : 0));
        EXPECT_EQ(qortest::ReaderErrors(log, true), std::vector<std::string>{c.error});
    }
    // A record that fails to decode is not reported to storage as corruption.
    EXPECT_TRUE(m_pMap->Storage().Counts().corruptReports.empty());
}

// Entries (dx, dy, offset) below the unified tile become detailed link ids; N (4 here) bounds
// the count and the bytes.
TEST_F(UnifiedReadTest, ComposedRecords)
{
    // A count, then dx, dy and offset for each entry. Offsets are variable-length: 300 is 0xAC
    // 0x02, that is 44 + 2 * 128.
    const Bytes golden = {0x02, 0x01, 0x02, 0x07, 0x03, 0x00, 0xAC, 0x02};
    EXPECT_EQ(mapwriter::EncodeUnifiedComposed({{1, 2, 7}, {3, 0, 300}}), golden);
    Bytes data = golden;
    // Positions of the three further records: 8 holds a count of 0, 9 a count of 5, which is over
    // the limit of 4, and 10 starts the cut entry, whose last byte 0x80 promises another one.
    const size_t empty = data.size(), tooMany = empty + 1, cut = tooMany + 1;
    data.push_back(0x00);
    data.push_back(0x05);
    // Last: an entry that the end of the data cuts.
    const Bytes last = {0x01, 0x01, 0x01, 0x80};
    data.insert(data.end(), last.begin(), last.end());
    const TUFHeaderRec header = Install(data);
    const uint32 base = header.m_RecordOffset;

    // One slot for each of the 4 entries a record may have.
    int64 ids[4] = {};
    uint32 consumed = 0;
    {
        qortest::ScopedCaptureLog log;
        ASSERT_EQ(Reader().ReadUFComposedData(base, kUnified, 1, ids, kPlain, &consumed), 2u);
        EXPECT_EQ(consumed, 8u);
        // The target lies two levels below, where a tile has 4 columns and 4 rows of children: 5 *
        // 4 + 1 = 21, 3 * 4 + 2 = 14, level 12. The tile id fills the high 32 bits and the offset
        // the low ones.
        EXPECT_EQ(uint64(ids[0]), uint64(TTileIdOps::BuildID(21, 14, 12)) << 32 | 7);
        EXPECT_EQ(uint64(ids[1]), uint64(TTileIdOps::BuildID(23, 12, 12)) << 32 | 300);
        EXPECT_EQ(m_pMap->Storage().Counts().regionReads.back().size, 32u);
        // An empty record is a success with count 0 and one byte consumed; failures return
        // 0xFFFFFFFF instead.
        EXPECT_EQ(Reader().ReadUFComposedData(base + uint32(empty), kUnified, 1, ids, kPlain, &consumed), 0u);
        EXPECT_EQ(consumed, 1u);
        EXPECT_TRUE(qortest::ReaderErrors(log).empty());
    }

    const std::string tooManyAt = std::to_string(base + tooMany), cutAt = std::to_string(base + cut);
    const std::string farAt = std::to_string(base + 1000);
    struct Case {
        uint32 offset, selector;
        std::string error;
    } cases[] = {
        {base + uint32(tooMany), 1, "ReadUFComposedData: Record at offset " + tooManyAt + " failed to be processed !"},
        {base + uint32(cut), 1, "ReadUFComposedData: Buffer overflow! Record offset(" + cutAt + ")"},
        {base + 1000, 1, "ReadUFComposedData: Record at offset " + farAt + " could not be read !"},
        {base, 0, "ReadUFComposedData: Record at offset " + std::to_string(base) + " could not be read !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        qortest::ScopedCaptureLog log;
        // The consumed size is optional, so null is passed here.
        EXPECT_EQ(Reader().ReadUFComposedData(c.offset, kUnified, c.selector, ids, kPlain, nullptr), 0xFFFFFFFFu);
        EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{c.error});
    }
}

} // namespace MapDBReader_LinkUnified_test
} // namespace
