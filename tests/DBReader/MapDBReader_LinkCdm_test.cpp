/*
 * Checks how the CDM records of a link are decoded, both inside a complete route record through
 * ParseLinkRut and one at a time through ParseLinkCdm. Descriptions are encoded in the bit or byte
 * form, or typed as raw bytes, and then parsed into a TLinkRoutingData. The difference between the
 * two entry points matters throughout: ParseLinkRut resolves references to offsets and tile ids,
 * while ParseLinkCdm stores the values as read into the slot given by nCdmCount and leaves that
 * count to its caller. The limits of 30 records and 30 date-times, and the messages for exceeding
 * them, are covered as well.
 */
#include <DBReader/LinkCommons.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/LinkRouteWriter.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/ChunkedBits.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace MapDBReader_LinkCdm_test {

using DBReader::TLinkCdmRecord;
using DBReader::TLinkCommons;
using DBReader::TLinkRoutingData;
using DBReader::TTileData;
using mapwriter::TCdmDesc;
using qortest::LinkRouteMap;
using qttools::TTileIdOps;
using Bytes = std::vector<uint8_t>;

// The tile lies well inside the grid, so the neighbours one or two columns and a row away are real
// tiles and no case meets an edge.
const uint32 kColumn = 1234, kRow = 2345;
const uint32 kTile = TTileIdOps::BuildID(kColumn, kRow, 12);

// Parse encodes a route in the form of the given map and reads it back with that map's reader, so
// one description can be run through both forms.
class LinkCdmTest : public qortest::PlatformTest {
protected:
    // A record with the CDM list, read with the link's cross-tile flags and offset.
    bool Parse(LinkRouteMap& map, const std::vector<TCdmDesc>& cdm, TLinkRoutingData& out, uint8 crossFlags = 0,
               uint32 recordOffset = 0)
    {
        mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
        d.w1 = 0x0004;
        d.hasCdm = true;
        d.cdm = cdm;
        d.crossFlags = crossFlags;
        d.connections = {1 << 4, 1 << 4, 1 << 4, 1 << 4};
        Bytes bytes = map.Encode(d);
        TLinkCommons commons;
        // Only carried along for messages; the bytes themselves are parsed from position 0.
        commons.unRecordOffset = recordOffset;
        TTileData tile = TTileData();
        tile.m_uiID = kTile;
        // The envelope is derived from the same id, so the tile data handed to the parser is
        // consistent.
        qttools::CQTOps::m_QTDefs.GetTileEnvelope(kTile, tile.m_Envelope);
        uint32 pos = 0;
        return map.Reader().ParseLinkRut(bytes.data(), pos, &out, commons, tile, 0, uint32(bytes.size()));
    }
};

TCdmDesc Cdm(uint16 flags, uint32 value1, uint32 value2 = 0)
{
    TCdmDesc c;
    c.flags = flags;
    c.value1 = value1;
    c.value2 = value2;
    return c;
}

// In the link's own tile a stored reference is one more than the offset, with 0 for none: 1 gives
// 0 and 0 gives 0xFFFFFFFF. With a cross-tile flag the offset starts above four bits that select
// the neighbour: 0x25 >> 4 = 2, so offset 1, and the low bits 0101 mean one column and one row on.
// Flags 0x0001, 0x0200, 0x0400 and 0x0800 keep the first value as it is.
TEST_F(LinkCdmTest, ReferencesResolvedAgainstTheLinksTile)
{
    struct Case {
        const char* name;
        TCdmDesc cdm;
        uint8 crossFlags;
        uint32 ref1, ref1Tile, ref2, ref2Tile;
    };
    // The second reference carries its own tile bit. 0xA4B has the low bit set, the column step in
    // bits 1 to 4 as 0101 (low bit for minus, then 2) and the row step in bits 5 to 8 as 0010
    // (plus 1). 0xA4B >> 9 = 5 gives offset 4. With the low bit clear, 6 >> 1 = 3 gives offset 2.
    // Under 0x0200 the second value, 77, is plain.
    const Case cases[] = {
        {"the link at offset 0", Cdm(0, 1), 0, 0, kTile, 0xFFFFFFFF, kTile},
        {"no reference", Cdm(0, 0), 0, 0xFFFFFFFF, kTile, 0xFFFFFFFF, kTile},
        {"a direction kept as read", Cdm(0x0400, 2), 0, 2, kTile, 0xFFFFFFFF, kTile},
        {"a plain value with 0x001", Cdm(0x0001, 9), 3, 9, kTile, 0xFFFFFFFF, kTile},
        {"a plain value with 0x800", Cdm(0x0800, 9), 0, 9, kTile, 0xFFFFFFFF, kTile},
        {"the diagonal neighbour (0x25)", Cdm(0, 0x25), 2, 1, TTileIdOps::BuildID(kColumn + 1, kRow + 1, 12), 0xFFFFFFFF, kTile},
        {"a neighbour without an offset", Cdm(0, 0x02), 1, 0xFFFFFFFF, TTileIdOps::BuildID(kColumn - 1, kRow, 12), 0xFFFFFFFF,
         kTile},
        {"second reference two columns back, one row on (0xA4B)", Cdm(0x0040, 1, 0xA4B), 0, 0, kTile, 4,
         TTileIdOps::BuildID(kColumn - 2, kRow + 1, 12)},
        {"second reference in the tile", Cdm(0x0040, 1, 6), 0, 0, kTile, 2, kTile},
        {"no second reference", Cdm(0x0040, 1, 0), 0, 0, kTile, 0xFFFFFFFF, kTile},
        {"a plain second value", Cdm(0x0200, 5, 77), 0, 5, kTile, 77, kTile},
    };
    for (bool bitForm : {true, false}) {
        qortest::TRouteMapOptions o;
        o.bitForm = bitForm;
        LinkRouteMap map(o);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (bitForm ? " bits" : " bytes"));
            auto out = qortest::FilledRouting();
            // The record under test comes second, so it is read correctly only if the parser
            // consumed exactly the bits or bytes of the first.
            ASSERT_TRUE(Parse(map, {Cdm(0, 1), c.cdm}, *out, c.crossFlags));
            ASSERT_EQ(out->nCdmCount, 2);
            const TLinkCdmRecord& r = out->arrCdm[1];
            EXPECT_EQ(r.unFlags, c.cdm.flags);
            EXPECT_EQ(r.unRef1, c.ref1);
            EXPECT_EQ(r.unRef1Tile, c.ref1Tile);
            EXPECT_EQ(r.unRef2, c.ref2);
            EXPECT_EQ(r.unRef2Tile, c.ref2Tile);
            EXPECT_EQ(r.nbDateTimeCount, 0);
        }
    }
}

// An entry of the daily window alone: the other fields absent.
void ExpectWindowAlone(const DBReader::TLinkCdmDateTime& e, uint16 end, uint16 start)
{
    EXPECT_EQ(e.unTimeEnd, end);
    EXPECT_EQ(e.unTimeStart, start);
    EXPECT_EQ(e.unRangeStart, 0xFFFF);
    EXPECT_EQ(e.unRangeEnd, 0xFFFF);
    EXPECT_EQ(e.unRange2Start, 0xFFFF);
    EXPECT_EQ(e.unRange2End, 0xFFFF);
    EXPECT_EQ(e.nbDayMask, 0xFF);
    EXPECT_EQ(e.nbKind, 0xFF);
}

// The two presence values complement each other: 0xC0 announces the end and start times, 0x3F the
// four range fields, the day mask and the kind. Absent fields are not stored and must read as all
// ones.
TEST_F(LinkCdmTest, DateTimeFieldsByThePresenceByte)
{
    TCdmDesc c = Cdm(0x0100, 1);
    c.dateTimes.resize(2);
    c.dateTimes[0].presence = 0xC0;
    c.dateTimes[0].fields[0] = 1080;
    c.dateTimes[0].fields[1] = 420;
    c.dateTimes[1].presence = 0x3F;
    c.dateTimes[1].fields[2] = 11;
    c.dateTimes[1].fields[3] = 12;
    c.dateTimes[1].fields[4] = 13;
    c.dateTimes[1].fields[5] = 14;
    c.dateTimes[1].dayMask = 0x41;
    c.dateTimes[1].kind = 0x12;
    for (bool bitForm : {true, false}) {
        qortest::TRouteMapOptions o;
        o.bitForm = bitForm;
        LinkRouteMap map(o);
        auto out = qortest::FilledRouting();
        ASSERT_TRUE(Parse(map, {c}, *out));
        const TLinkCdmRecord& r = out->arrCdm[0];
        ASSERT_EQ(r.nbDateTimeCount, 2);
        const DBReader::TLinkCdmDateTime& a = r.arrDateTime[0];
        const DBReader::TLinkCdmDateTime& b = r.arrDateTime[1];
        ExpectWindowAlone(a, 1080, 420);
        EXPECT_EQ(b.unTimeEnd, 0xFFFF);
        EXPECT_EQ(b.unTimeStart, 0xFFFF);
        EXPECT_EQ(b.unRangeStart, 11);
        EXPECT_EQ(b.unRangeEnd, 12);
        EXPECT_EQ(b.unRange2Start, 13);
        EXPECT_EQ(b.unRange2End, 14);
        EXPECT_EQ(b.nbDayMask, 0x41);
        EXPECT_EQ(b.nbKind, 0x12);
    }
}

// Typed from the record layout, byte form: flags 0x0100, first value 1, one entry of presence
// 0xC0: the end 1080 and start 420 follow, the other 16-bit fields read 0xFFFF and the day mask
// and the kind, absent, 0xFF. The writer gives the same bytes for that entry.
TEST_F(LinkCdmTest, EntryWithoutKindGoldenBytesBothWays)
{
    // Multi-byte values are little-endian: 00 01 is 0x0100, 38 04 is 0x0438 = 1080 and A4 01 is
    // 0x01A4 = 420. The fourth byte is the number of date-times.
    const Bytes golden = {0x00, 0x01, 0x01, 0x01, 0xC0, 0x38, 0x04, 0xA4, 0x01};
    TCdmDesc c = Cdm(0x0100, 1);
    c.dateTimes.resize(1);
    c.dateTimes[0].presence = 0xC0;
    c.dateTimes[0].fields[0] = 1080;
    c.dateTimes[0].fields[1] = 420;
    mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
    d.hasCdm = true;
    d.cdm = {c};
    const Bytes route = mapwriter::EncodeLinkRoute(d, nullptr);
    // In a full route the list is preceded by its record count, here 1. The search looks for count
    // and record together because the route holds other fields around them.
    Bytes counted = {0x01};
    counted.insert(counted.end(), golden.begin(), golden.end());
    const bool written = std::search(route.begin(), route.end(), counted.begin(), counted.end()) != route.end();
    EXPECT_TRUE(written);

    LinkRouteMap map(qortest::TRouteMapOptions{false});
    Bytes bytes = golden;
    uint8* record = bytes.data();
    uint32 pos = 0;
    auto out = qortest::FilledRouting();
    out->nCdmCount = 0;
    ASSERT_TRUE(map.Reader().ParseLinkCdm(record, *out, 0, pos, uint32(bytes.size())));
    // ParseLinkCdm advances the caller's pointer, so ending at the end of the nine bytes proves
    // that nothing was left over or read beyond.
    EXPECT_EQ(record, bytes.data() + bytes.size());
    const TLinkCdmRecord& r = out->arrCdm[0];
    EXPECT_EQ(r.unFlags, 0x0100);
    ASSERT_EQ(r.nbDateTimeCount, 1);
    ExpectWindowAlone(r.arrDateTime[0], 1080, 420);
}

TEST_F(LinkCdmTest, LimitsRefuseTheRecord)
{
    LinkRouteMap map;
    TCdmDesc many = Cdm(0x0100, 1);
    many.dateTimes.resize(31);
    TCdmDesc thirty = Cdm(0x0100, 1);
    thirty.dateTimes.resize(30);
    struct Case {
        const char* name;
        std::vector<TCdmDesc> cdm;
        bool accepted;
        std::string error;
    };
    const std::string kRut = "<DBReader><DBReader::CDBReader::ParseLinkRut> ";
    // Each limit is tested on both sides, 30 accepted and 31 refused. Inside a route both errors
    // carry the name of ParseLinkRut, but only the one for too many records adds the tile.
    const Case cases[] = {
        {"31 date-times", {many}, false, kRut + "Number CDM datetime records is exceeding the maximum limit at offset 321"},
        {"30 date-times", {thirty}, true, ""},
        {"31 records", std::vector<TCdmDesc>(31, Cdm(0, 1)), false,
         kRut + "Number CDM is exceeding the maximum limit at offset 321, tile " + std::to_string(kTile)},
        {"30 records", std::vector<TCdmDesc>(30, Cdm(0, 1)), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = qortest::FilledRouting();
        // A new capture for each case keeps an earlier error out of the comparison; accepted cases
        // must log no reader error.
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Parse(map, c.cdm, *out, 0, 321), c.accepted);
        EXPECT_EQ(qortest::ReaderErrors(log, true), c.accepted ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    }

    // Read alone, the record names its own parser: flags 0x0100, value 1, 31 date-times.
    LinkRouteMap bytesMap(qortest::TRouteMapOptions{false});
    // The count of 31 has no entries behind it. The limit is still the error reported, so it is
    // checked before any entry is read.
    Bytes record = {0x00, 0x01, 0x01, 31};
    auto out = qortest::FilledRouting();
    out->nCdmCount = 0;
    // A record read alone gets the offset for its message from the output structure, not from a
    // TLinkCommons.
    out->unRecordOffset = 77;
    uint8* cursor = record.data();
    uint32 pos = 0;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(bytesMap.Reader().ParseLinkCdm(cursor, *out, 0, pos, uint32(record.size())));
    EXPECT_EQ(qortest::ReaderErrors(log, true),
              std::vector<std::string>{"<DBReader><DBReader::CDBReader::ParseLinkCdm> Number CDM datetime records is "
                                       "exceeding the maximum limit at offset 77"});
}

TEST_F(LinkCdmTest, OneRecordInEachFormUnresolved)
{
    LinkRouteMap map;
    mapwriter::CBitWriter w;
    const mapwriter::TLinkCodeParams params = qortest::RouteCodeParams();
    // Flags 0x40, first value 0x25, second value 0xA4B: as stored, for the caller to resolve.
    w.ClassCode(0x40, params).ByteGroups(0x25).ByteGroups(0xA4B).Align();
    Bytes bytes = w.Bytes();
    auto out = qortest::FilledRouting();
    // The count chooses the slot, so the record lands in arrCdm[3]. It is still 3 after the call:
    // a caller reading a list has to raise it itself.
    out->nCdmCount = 3;
    uint8* record = bytes.data();
    uint32 pos = 0;
    ASSERT_TRUE(map.Reader().ParseLinkCdm(record, *out, 1, pos, uint32(bytes.size())));
    EXPECT_EQ(out->arrCdm[3].unRef1, 0x25u);
    EXPECT_EQ(out->arrCdm[3].unRef2, 0xA4Bu);
    EXPECT_EQ(out->nCdmCount, 3);

    qortest::ChunkSource source(bytes);
    uint64 accumulator = 0;
    pz::procedure<bool> refill = source.Refill(accumulator);
    uint32 counter = 0;
    // 29 is the last usable slot. The chunked form must reach the same position as the buffer
    // form, which the comparison of counter and pos checks.
    out->nCdmCount = 29;
    ASSERT_TRUE(map.Reader().ParseLinkCdm(accumulator, refill, *out, 1, counter));
    EXPECT_EQ(counter, pos);
    EXPECT_EQ(out->arrCdm[29].unRef2, 0xA4Bu);
    // A full array takes no more.
    out->nCdmCount = 30;
    // Back to the start of a record known to be good, so the refusal is due to the full array and
    // not to exhausted input.
    pos = 0;
    EXPECT_FALSE(map.Reader().ParseLinkCdm(record, *out, 1, pos, uint32(bytes.size())));
    // A negative count is refused too, before it could be used as an index.
    out->nCdmCount = -1;
    EXPECT_FALSE(map.Reader().ParseLinkCdm(record, *out, 1, pos, uint32(bytes.size())));

    // Byte form: the cursor moves past the record.
    LinkRouteMap bytesMap(qortest::TRouteMapOptions{false});
    // Flags 0x0200 with the first value 5 and second value 7 take four bytes; 0xEE lies behind the
    // record and must stay unread, so the cursor stops on it.
    Bytes plain = {0x00, 0x02, 0x05, 0x07, 0xEE};
    record = plain.data();
    out->nCdmCount = 0;
    ASSERT_TRUE(bytesMap.Reader().ParseLinkCdm(record, *out, 0, pos, uint32(plain.size())));
    EXPECT_EQ(record, plain.data() + 4);
    EXPECT_EQ(out->arrCdm[0].unFlags, 0x0200);
    EXPECT_EQ(out->arrCdm[0].unRef1, 5u);
    EXPECT_EQ(out->arrCdm[0].unRef2, 7u);
}

} // namespace MapDBReader_LinkCdm_test
} // namespace
