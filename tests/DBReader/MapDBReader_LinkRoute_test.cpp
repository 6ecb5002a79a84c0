/*
 * Checks the decoding of a link's routing record against bytes typed by hand and against records
 * from the map writer. ParseLinkRut takes the header, the attribute words, the connections and the
 * cost section in that order, and ParseLinkCost is also called directly for the cost section of
 * detailed and unified records. Records come in a byte form and a bit form, and many tests run
 * both with the same expectations. Output structures start out filled with a pattern, so a field
 * that the parser leaves alone can be told from one it sets. The last parts cover the holder that
 * borrows a sample buffer from its reader's pool, and ReadLinkRoute, which finds the tile, reads
 * the record and tells an absent tile from a bad one.
 */
#include <DBReader/LinkCommons.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/UnifiedTiles.h>
#include <MapWriter/LinkRouteWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/ChunkedBits.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapDBReader_LinkRoute_test {

using DBReader::CDBReader;
using DBReader::TLinkCommons;
using DBReader::TLinkRoutingData;
using DBReader::TReaderCustomization;
using DBReader::TTileData;
using qortest::LinkRouteMap;
using qortest::TRouteMapOptions;
using qttools::TTileIdOps;
using Bytes = std::vector<uint8_t>;

// Column 1234, row 2345, level 12. The neighbour tiles expected below are one or two steps away
// from these numbers.
const uint32 kTile = TTileIdOps::BuildID(1234, 2345, 12);
// The last member is the tile access. Null means that the reader looks the tile up itself.
const TReaderCustomization kPlain = {DBReader::eDBAccessShared, nullptr, nullptr};

// The byte form of PlainRoute: header 0x00, attribute byte, w1, class byte, length 100 with no
// cross-tile flags (400 as a varint), connections 5 3 7 2, speed 50, turn costs 1 2 | 3 4 as
// nibbles, point (0x80, 0x40).
const Bytes kPlainRouteBytes = {0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x03, 0x05, 0x03,
                                0x07, 0x02, 0x32, 0x21, 0x43, 0x80, 0x40};

// The bit form, codes p = 2, c = 4, of the same layout with length 5, connections 5 3 4 6 and
// speed 2: header byte, class code 0 (3 bits), byte group 0, class code 0, length class 1
// ("10" + 3 bits), 2 flag bits, four byte groups, class code 2, four 4-bit costs, two bytes.
const Bytes kBitRouteBytes = {0x00, 0x00, 0x40, 0x41, 0xC1, 0x00, 0x81, 0x81, 0x21, 0x43, 0x80, 0x40};

// PlainRoute with small numbers, matching kBitRouteBytes. The connections decode to 5 and 5 + 3 =
// 8 for group A, then 4 and 4 + 6 = 10 for group B.
mapwriter::TLinkRouteDesc BitRoute()
{
    mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
    d.length = 5;
    d.connections = {5, 3, 4, 6};
    d.cost.speed = 2;
    return d;
}

// Chooses between the bit form and the byte form and leaves the other options at their defaults.
TRouteMapOptions Form(bool bitForm)
{
    TRouteMapOptions o;
    o.bitForm = bitForm;
    return o;
}

TRouteMapOptions ByteForm()
{
    return Form(false);
}

// Keeps the default form and sets the two code parameters that kBitRouteBytes was typed for. With
// other parameters the same values would give other bits.
TRouteMapOptions SmallCodes()
{
    TRouteMapOptions o;
    o.params.p = 2;
    o.params.c = 4;
    return o;
}

// A decoded header of the tile: id and envelope.
TTileData Tile(uint32 id = kTile)
{
    // Value-initialised, so whatever is not set below is zero. The parser needs the id for the
    // connections' tiles and the envelope for the points.
    TTileData tile = TTileData();
    tile.m_uiID = id;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(id, tile.m_Envelope);
    return tile;
}

// The time span is given either by duration or by end, with the other one 0. With unit 1 the times
// count quarter hours: start 30 with end 38, and start 30 with duration 8, both mean minutes 450
// to 570.
mapwriter::TCondSpeedDesc CondSpeed(uint8 speed, uint8 qualifier, uint8 dayMask, uint8 unit, uint32 start, uint32 duration,
                                    uint32 end)
{
    mapwriter::TCondSpeedDesc e;
    e.speed = speed;
    e.qualifier = qualifier;
    e.dayMask = dayMask;
    e.unit = unit;
    e.start = start;
    e.duration = duration;
    e.end = end;
    return e;
}

// Parses single records straight from memory, without a tile in the storage. The commons that
// Parse fills are dropped, so tests that look at them call ParseLinkRut themselves.
class LinkRouteTest : public qortest::PlatformTest {
protected:
    // Parses bytes in the pointer form of the map.
    bool Parse(LinkRouteMap& map, Bytes bytes, TLinkRoutingData* out, uint32& pos, uint16 mask = 0, uint8 group = 0,
               uint32 tileId = kTile)
    {
        TLinkCommons commons;
        commons.unReadMask = mask;
        const TTileData tile = Tile(tileId);
        // The parser takes a pointer to writable bytes, so the parameter is moved into the member
        // and the pointer refers to storage that outlives this call.
        m_Bytes = std::move(bytes);
        // The size bounds the read. pos counts bytes in the byte form and bits in the bit form,
        // and a caller has to start it at 0 for a record at the start of the bytes.
        return map.Reader().ParseLinkRut(m_Bytes.data(), pos, out, commons, tile, group, uint32(m_Bytes.size()));
    }
    // Encodes with the parameters of the same map that decodes, so writer and reader agree on the
    // form. The end position is dropped; use the other overload to check it.
    bool Parse(LinkRouteMap& map, const mapwriter::TLinkRouteDesc& desc, TLinkRoutingData* out, uint16 mask = 0)
    {
        uint32 pos = 0;
        return Parse(map, map.Encode(desc), out, pos, mask);
    }
    // The bytes parsed last. A further Parse replaces them.
    Bytes m_Bytes;
};

// ---- The writer's bytes and the reader's values of the typed records ----

TEST_F(LinkRouteTest, GoldenRecordsBothWays)
{
    LinkRouteMap bytes(ByteForm()), bits(SmallCodes());
    ASSERT_TRUE(bytes.IsValid() && bits.IsValid());
    // The writer is checked against the typed bytes first, and the reader is then fed the typed
    // bytes rather than the writer's output. An error that both sides share would therefore still
    // show.
    EXPECT_EQ(bytes.Encode(qortest::PlainRoute()), kPlainRouteBytes);
    EXPECT_EQ(bits.Encode(BitRoute()), kBitRouteBytes);

    struct Case {
        LinkRouteMap* map;
        const Bytes* bytes;
        // endPos is in the unit of the form: 16 bytes for the first record, and 96 bits, which is
        // 12 bytes, for the second.
        uint32 length, offsets[4], speed, endPos;
    };
    const Case cases[] = {{&bytes, &kPlainRouteBytes, 100, {5, 8, 7, 9}, 50, 16},
                          {&bits, &kBitRouteBytes, 5, {5, 8, 4, 10}, 2, 96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        // Starts from the fill pattern, so each value expected below must have been written by the
        // parser, the zeros and the all-ones included.
        auto out = qortest::FilledRouting();
        uint32 pos = 0;
        // Bit 0x100 of the read mask asks for the points. Without it ptStart and ptEnd keep the
        // fill pattern.
        ASSERT_TRUE(Parse(*c.map, *c.bytes, out.get(), pos, 0x100));
        EXPECT_EQ(pos, c.endPos);
        EXPECT_EQ(out->nbConnStartCount, 2);
        EXPECT_EQ(out->nbConnEndCount, 2);
        EXPECT_EQ(out->unLength, c.length);
        // All ones stands for a record without a unified reference.
        EXPECT_EQ(out->unUFLinkRef, 0xFFFFFFFFu);
        EXPECT_EQ(out->nCdmCount, 0);
        for (int i = 0; i < 4; ++i) {
            // The second value of each group is a delta to the first. Connections 5 3 | 7 2 give
            // 5, 8, 7 and 9, so the sum starts anew with group B.
            EXPECT_EQ(out->arrConnections[i].unOffset, c.offsets[i]) << i;
            EXPECT_EQ(out->arrConnections[i].unTileId, kTile);
            EXPECT_EQ(out->arrConnections[i].nbRoadClass, 0);
            // The stored costs are 1 to 4 and the reader doubles them, giving 2, 4, 6 and 8.
            EXPECT_EQ(out->arrConnections[i].nbTurnCost, 2 * (i + 1));
        }
        EXPECT_EQ(out->nbSpeed, c.speed);
        // The record has no reverse speed, so the forward speed serves both directions.
        EXPECT_EQ(out->nbSpeedReverse, c.speed);
        // Draw type 0 sets bit 14; w1 = w2 = 0 give nothing else.
        EXPECT_EQ(out->unAttributes, 0x4000u);
        EXPECT_EQ(out->nbLinkDrawType, 0);
        // These fields have no source in the record, and 255 is the value they get then.
        EXPECT_EQ(out->unTerrainValue1, 255u);
        EXPECT_EQ(out->unSurfaceType, 255u);
        EXPECT_EQ(out->unTerrainValue4, 255u);
        const pz::Envelope<int> e = Tile().m_Envelope;
        // A point coordinate is one byte, so 255 steps span the tile. The factor comes from the
        // width and is used for y as well.
        const double f = (double(e.right) - double(e.left)) / 255.0;
        EXPECT_EQ(out->ptStart.x, e.left + int(0x80 * f));
        EXPECT_EQ(out->ptStart.y, e.top + int(0x40 * f));
        // The record holds a single point, which is given as the start and as the end.
        EXPECT_EQ(out->ptEnd.x, out->ptStart.x);
        EXPECT_EQ(out->ptEnd.y, out->ptStart.y);
    }
}

// Byte form with every optional field of the header: long header (A 2, B 1, kind 2, selector 0),
// attribute byte 0x04 (w2 follows), w1 0x0804 (a CDM list, a unified reference), w2 0xBEEF,
// class byte 0xE7, reference 0x123456, length 5 (varint 5 << 2), connections 5 3 | 4, one CDM
// (flags 0x0140, values 0x25 and 0xA4B, one date-time with presence 0xC0: end 1080, start 420),
// speed 50, the costs 1 2 of group A, point (0x80, 0x40).
const Bytes kFullRouteBytes = {0x83, 0x80, 0x04, 0x04, 0x08, 0xEF, 0xBE, 0xE7, 0x56, 0x34, 0x12, 0x14, 0x05, 0x03, 0x04, 0x01,
                               0x40, 0x01, 0x25, 0xCB, 0x14, 0x01, 0xC0, 0x38, 0x04, 0xA4, 0x01, 0x32, 0x21, 0x80, 0x40};

// The descriptor behind kFullRouteBytes. Fields that depend on each other have to be set together:
// a bit in w1 or attrByte announces a part, and the part itself must be filled in too.
mapwriter::TLinkRouteDesc FullRoute()
{
    mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
    d.longHeader = true;
    d.countA = 2;
    d.countB = 1;
    d.kind = 2;
    // Bit 4 says that w2 follows. Without it the reader would take the bytes of w2 for the class
    // byte and what comes after it.
    d.attrByte = 0x04;
    // 0x0004 announces the CDM list and 0x0800 the unified reference. The low two bits are 0, so
    // no group is excluded from turn costs.
    d.w1 = 0x0804;
    d.w2 = 0xBEEF;
    // 0xE7 is 111 00111 in binary: road class 7 in the top three bits and draw type 7 in the low
    // five.
    d.classByte = 0xE7;
    d.hasUfRef = true;
    d.ufRef = 0x123456;
    d.length = 5;
    d.connections = {5, 3, 4};
    d.hasCdm = true;
    d.cdm.resize(1);
    d.cdm[0].flags = 0x0140;
    d.cdm[0].value1 = 0x25;
    d.cdm[0].value2 = 0xA4B;
    d.cdm[0].dateTimes.resize(1);
    d.cdm[0].dateTimes[0].presence = 0xC0;
    // Presence 0xC0 marks the first two fields, the end before the start. Each takes 16 bits: 1080
    // is 0x0438, stored as 38 04.
    d.cdm[0].dateTimes[0].fields[0] = 1080;
    d.cdm[0].dateTimes[0].fields[1] = 420;
    // Group B has a single connection here, and a detailed record stores no cost for it. The
    // reader gives that connection 0.
    d.cost.costsB = {};
    return d;
}

TEST_F(LinkRouteTest, GoldenLongHeaderRecordBothWays)
{
    TRouteMapOptions o = ByteForm();
    o.ufSelector = 2;
    LinkRouteMap map(o);
    ASSERT_TRUE(map.IsValid());
    EXPECT_EQ(map.Encode(FullRoute()), kFullRouteBytes);

    auto out = qortest::FilledRouting();
    TLinkCommons commons;
    const TTileData tile = Tile();
    m_Bytes = kFullRouteBytes;
    uint32 pos = 0;
    // Called directly rather than through Parse, because the commons are checked below. The mask
    // stays at its default.
    ASSERT_TRUE(map.Reader().ParseLinkRut(m_Bytes.data(), pos, out.get(), commons, tile, 0, uint32(m_Bytes.size())));
    EXPECT_EQ(pos, 31u);
    EXPECT_EQ(out->nbConnStartCount, 2);
    EXPECT_EQ(out->nbConnEndCount, 1);
    EXPECT_EQ(commons.bMaster, 1);
    EXPECT_EQ(commons.nbAttrByte, 0x04);
    EXPECT_EQ(commons.unAttrWord1, 0x0804);
    EXPECT_EQ(commons.unAttrWord2, 0xBEEF);
    EXPECT_EQ(out->nbLinkDrawType, 7);
    EXPECT_EQ(out->nbRoadClass, 7);
    // The low half is w1 unchanged. The high half is w2 with its bits moved: of 0xBEEF, the bits
    // 0x0003 land on 16 and 17, 0x000C on 19 and 20, 0x00E0 on 21 to 23, 0x0800 on 25, 0x0600 on
    // 26 and 27, and 0x3000 on 28 and 29, which makes 0x3EFB. Bit 0x8000 goes nowhere, and draw
    // type 7 adds nothing.
    EXPECT_EQ(out->unAttributes, 0x3EFB0804u);
    // The stored reference is shifted up by two bits and the low bits carry a 1, here with
    // ufSelector 2.
    EXPECT_EQ(out->unUFLinkRef, 0x123456u << 2 | 1);
    EXPECT_EQ(out->unLength, 5u);
    // The third connection starts group B, so its 4 is absolute and not 8 + 4.
    const uint32 offsets[3] = {5, 8, 4}, costs[3] = {2, 4, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out->arrConnections[i].unOffset, offsets[i]) << i;
        EXPECT_EQ(out->arrConnections[i].unTileId, kTile) << i;
        EXPECT_EQ(out->arrConnections[i].nbRoadClass, 7) << i;
        EXPECT_EQ(out->arrConnections[i].nbTurnCost, costs[i]) << i;
    }
    EXPECT_EQ(out->nbSpeed, 50);
    EXPECT_EQ(out->nbSpeedReverse, 50);
    ASSERT_EQ(out->nCdmCount, 1);
    const DBReader::TLinkCdmRecord& cdm = out->arrCdm[0];
    EXPECT_EQ(cdm.unFlags, 0x0140);
    // References are stored one higher than they are: 0x25 gives 0x24.
    EXPECT_EQ(cdm.unRef1, 0x24u);
    EXPECT_EQ(cdm.unRef1Tile, kTile);
    EXPECT_EQ(cdm.unRef2, 4u);
    // The second value holds a reference and a tile step together. Here the tile is two columns
    // back and one row on from kTile.
    EXPECT_EQ(cdm.unRef2Tile, TTileIdOps::BuildID(1232, 2346, 12));
    ASSERT_EQ(cdm.nbDateTimeCount, 1);
    const DBReader::TLinkCdmDateTime& dt = cdm.arrDateTime[0];
    EXPECT_EQ(dt.unTimeEnd, 1080);
    EXPECT_EQ(dt.unTimeStart, 420);
    // Date-time fields whose presence bit is off are set to all ones, in 16 bits or 8 depending on
    // the field.
    EXPECT_EQ(dt.unRangeStart, 0xFFFF);
    EXPECT_EQ(dt.unRangeEnd, 0xFFFF);
    EXPECT_EQ(dt.unRange2Start, 0xFFFF);
    EXPECT_EQ(dt.unRange2End, 0xFFFF);
    EXPECT_EQ(dt.nbDayMask, 0xFF);
    EXPECT_EQ(dt.nbKind, 0xFF);
}

TEST_F(LinkRouteTest, GoldenLongHeaderBeyondTheConnectionLimit)
{
    // H0 0xC1, H1 0x03: count A field 15, count B 0; the extension 50 makes A 65, refused before
    // anything after the extension is read.
    const Bytes prefix = {0xC1, 0x03, 0x32};
    LinkRouteMap map(ByteForm());
    mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
    d.longHeader = true;
    d.countA = 65;
    d.countB = 0;
    d.connections.assign(65, 1);
    d.cost.costsA.assign(65, 1);
    d.cost.costsB = {};
    // Just the first three bytes matter. The field can say 15 at most, and the extension byte 0x32
    // adds 50, which gives 65.
    const Bytes written = map.Encode(d);
    ASSERT_GE(written.size(), 3u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 3), prefix);

    qortest::ScopedCaptureLog log;
    auto out = qortest::FilledRouting();
    uint32 pos = 0;
    // The input ends right after the extension, so reading on would fail as well. The logged
    // message below proves that the limit was the reason.
    EXPECT_FALSE(Parse(map, prefix, out.get(), pos));
    EXPECT_EQ(qortest::ReaderErrors(log), std::vector<std::string>{"Route connections are exceeding the maximum limit at offset 0, "
                                                                   "tile " + std::to_string(kTile)});
}

TEST_F(LinkRouteTest, CommonsCarryTheHeaderForTheBlocksAfter)
{
    struct Case {
        uint8 kind, attrByte, classByte, crossFlags;
        uint16 w1, w2;
    };
    // The second case sets each of the checked fields. 0x84 combines the reversed flag, bit 7,
    // with bit 4 for w2. The w1 values avoid 0x0004, 0x0800 and 0x8000, so no CDM list, reference
    // or reverse speed has to follow.
    const Case cases[] = {{0, 0, 0, 0, 0, 0}, {2, 0x84, 0xE7, 3, 0x1203, 0xBEEF}, {3, 0x04, 0x1F, 1, 0x0001, 0}};
    for (bool bitForm : {true, false}) {
        LinkRouteMap map(Form(bitForm));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << int(c.kind) << (bitForm ? " bits" : " bytes"));
            mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
            d.kind = c.kind;
            d.attrByte = c.attrByte;
            d.classByte = c.classByte;
            d.crossFlags = c.crossFlags;
            d.w1 = c.w1;
            d.w2 = c.w2;
            // A value may carry 3 bits of road class and 4 bits of tile code below the offset. 1
            // << 7 leaves offset 1 when both are present and a larger one otherwise, so the same
            // values suit each kind and flag used here.
            d.connections = {1 << 7, 1 << 7, 1 << 7, 1 << 7};
            m_Bytes = map.Encode(d);
            // The commons must be filled without an output structure too, because the blocks after
            // this record depend on them.
            for (bool keep : {true, false}) {
                TLinkCommons commons;
                const TTileData tile = Tile();
                uint32 pos = 0;
                auto out = qortest::FilledRouting();
                ASSERT_TRUE(map.Reader().ParseLinkRut(m_Bytes.data(), pos, keep ? out.get() : nullptr, commons, tile, 0,
                                                      uint32(m_Bytes.size())));
                EXPECT_EQ(commons.nbAttrByte, c.attrByte);
                EXPECT_EQ(commons.bReversed, c.attrByte >> 7);
                EXPECT_EQ(commons.unAttrWord1, c.w1);
                // Without bit 4 in the attribute byte the word is not in the record, and the
                // commons report 0.
                EXPECT_EQ(commons.unAttrWord2, (c.attrByte & 4) ? c.w2 : 0);
                EXPECT_EQ(commons.nbLinkDrawType, c.classByte & 31);
                EXPECT_EQ(commons.nbRoadClass, c.classByte >> 5);
                EXPECT_EQ(commons.nbCrossTileFlags, c.crossFlags);
                EXPECT_EQ(commons.bMaster, (c.kind >> 1) & 1);
            }
        }
    }
}

TEST_F(LinkRouteTest, PointsOnlyWithTheReadMask)
{
    LinkRouteMap map;
    auto out = qortest::FilledRouting();
    // Bit 0x0200 is a different part of the mask, so the points stay as the fill left them: four
    // bytes of 0xA5 for each coordinate.
    ASSERT_TRUE(Parse(map, qortest::PlainRoute(), out.get(), 0x0200));
    EXPECT_EQ(out->ptStart.x, int(0xA5A5A5A5));
    EXPECT_EQ(out->ptEnd.y, int(0xA5A5A5A5));
}

// With a null output the parser has to step over each part exactly as if it stored it, since the
// next block starts where it stops. The record carries CDM entries with and without date-times, so
// the variable parts are walked as well.
TEST_F(LinkRouteTest, ANullOutputWalksTheWholeRecord)
{
    for (bool bitForm : {true, false}) {
        LinkRouteMap map(Form(bitForm));
        mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
        d.w1 = 0x8004; // a CDM list and a reverse speed
        d.hasCdm = true;
        d.cdm.resize(2);
        d.cdm[1].flags = 0x0140;
        d.cdm[1].value2 = 7;
        d.cdm[1].dateTimes.resize(2);
        // All presence bits on, next to a date-time that keeps its default presence, so the walk
        // meets two different lengths in one entry.
        d.cdm[1].dateTimes[1].presence = 0xFF;
        d.cost.hasReverse = true;
        d.cost.reverse = 30;
        Bytes record = map.Encode(d);
        const size_t size = record.size();
        // One more byte makes a parser that runs too far visible in the end position instead of
        // failing at the end of the data.
        record.push_back(0x99); // the next block
        uint32 withOut = 0, without = 0;
        auto out = qortest::FilledRouting();
        ASSERT_TRUE(Parse(map, record, out.get(), withOut));
        ASSERT_TRUE(Parse(map, record, nullptr, without));
        EXPECT_EQ(without, withOut);
        // The bit form ends at a bit, and the writer fills up the last byte. Rounding up to bytes
        // must give the size the writer produced.
        EXPECT_EQ(bitForm ? (without + 7) / 8 : without, size);
        EXPECT_EQ(out->nCdmCount, 2);
        EXPECT_EQ(out->nbSpeedReverse, 30);
    }
}

// The chunked overload draws its bits from an accumulator that a callback refills, instead of from
// a pointer with a size. Both must give the same structure and the same position.
TEST_F(LinkRouteTest, ChunkedFormReadsTheSameRecord)
{
    LinkRouteMap map;
    mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
    d.w1 = 0x0004;
    d.hasCdm = true;
    d.cdm.resize(1);
    d.cdm[0].value1 = 3;
    d.length = 4000;
    const Bytes record = map.Encode(d);
    // Both structures start from the same fill, so the memcmp below also covers fields and padding
    // that neither form writes.
    auto pointer = qortest::FilledRouting(), chunked = qortest::FilledRouting();
    uint32 pos = 0;
    ASSERT_TRUE(Parse(map, record, pointer.get(), pos, 0x100));

    qortest::ChunkSource source(record);
    uint64 accumulator = 0;
    // The callback writes into this accumulator and the parser takes from it. Both must therefore
    // be given the same variable, and it has to outlive the callback.
    pz::procedure<bool> refill = source.Refill(accumulator);
    uint32 counter = 0;
    TLinkCommons commons;
    commons.unReadMask = 0x100;
    const TTileData tile = Tile();
    ASSERT_TRUE(map.Reader().ParseLinkRut(accumulator, refill, counter, chunked.get(), commons, tile, 0));
    EXPECT_EQ(counter, pos);
    EXPECT_EQ(std::memcmp(pointer.get(), chunked.get(), sizeof(TLinkRoutingData)), 0);
    EXPECT_EQ(chunked->unLength, 4000u);
    // The stored 3 less one, as for each CDM reference of this kind.
    EXPECT_EQ(chunked->arrCdm[0].unRef1, 2u);

    // Without a bit decoder the chunked form fails at once.
    LinkRouteMap bytes(ByteForm());
    // Set back to 0 so that the check below shows that nothing was consumed. The refusal comes
    // before any reading.
    counter = 0;
    EXPECT_FALSE(bytes.Reader().ParseLinkRut(accumulator, refill, counter, chunked.get(), commons, tile, 0));
    EXPECT_EQ(counter, 0u);
}

// Each proper prefix must be refused, the empty one included. The mask does not ask for points
// here, yet a record cut inside its last two bytes, the point, fails as well: the bytes must be
// there even if they are not kept.
TEST_F(LinkRouteTest, RecordsCutAnywhereFail)
{
    for (bool bitForm : {true, false}) {
        LinkRouteMap map(Form(bitForm));
        const Bytes record = map.Encode(qortest::PlainRoute());
        for (size_t n = 0; n < record.size(); ++n) {
            uint32 pos = 0;
            auto out = qortest::FilledRouting();
            EXPECT_FALSE(Parse(map, Bytes(record.begin(), record.begin() + long(n)), out.get(), pos)) << n;
        }
    }
}

// ---- Header ----

TEST_F(LinkRouteTest, ConnectionCountsAboveTheArrayAreRefused)
{
    struct Case {
        uint32 a, b;
        bool accepted;
    };
    // 40 + 30 fit each group's limit, not the 60 slots they share.
    const Case cases[] = {{65, 0, false}, {40, 30, false}, {0, 61, false}, {30, 30, true}, {15, 15, true}};
    // The limit counts connections, not bytes, so both forms refuse the same counts. 15 + 15 is
    // the case where each count fills its header field and still fits.
    for (bool bitForm : {true, false}) {
        LinkRouteMap map(Form(bitForm));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.a << "+" << c.b << (bitForm ? " bits" : " bytes"));
            mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
            d.longHeader = true;
            d.countA = c.a;
            d.countB = c.b;
            d.connections.assign(c.a + c.b, 1);
            d.cost.costsA.assign(c.a, 1);
            d.cost.costsB.assign(c.b, 1);
            qortest::ScopedCaptureLog log;
            auto out = qortest::FilledRouting();
            EXPECT_EQ(Parse(map, d, out.get()), c.accepted);
            // The second argument keeps the function's name in front of the text, so the message
            // is also tied to ParseLinkRut.
            const std::vector<std::string> errors = qortest::ReaderErrors(log, true);
            if (c.accepted) {
                EXPECT_TRUE(errors.empty());
                EXPECT_EQ(out->nbConnStartCount, c.a);
                EXPECT_EQ(out->nbConnEndCount, c.b);
            } else {
                EXPECT_EQ(errors, std::vector<std::string>{"<DBReader><DBReader::CDBReader::ParseLinkRut> Route connections are "
                                                           "exceeding the maximum limit at offset 0, tile " +
                                                           std::to_string(kTile)});
            }
        }
    }
}

// Instead of spelling out w1, a header can pick it from a table of three columns per row. The row
// is the connection code, or 8 for long headers, and selector s takes column s - 1; selector 0
// means the word is in the record. Each case adds the part its table word announces, since the
// reader expects it.
TEST_F(LinkRouteTest, PredefinedAttributeWordsByCodeAndSelector)
{
    TRouteMapOptions o;
    o.ufSelector = 2;
    // Row 5 (counts 3, 2), column 1: a unified reference and direction code 3; row 8 (long
    // headers), column 2: a CDM list.
    o.headerTriples[5 * 3 + 1] = 0x0803;
    // Row 8, column 2 is index 26, reached by a long header with selector 3.
    o.headerTriples[8 * 3 + 2] = 0x0004;
    LinkRouteMap map(o);
    ASSERT_TRUE(map.IsValid());

    mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
    d.connectionCode = 5;
    d.selector = 2;
    d.hasUfRef = true;
    d.ufRef = 0x123456;
    d.connections = {1, 1, 1, 1, 1};
    d.cost.costsA = {1, 1, 1};
    d.cost.costsB = {1, 1};
    auto out = qortest::FilledRouting();
    ASSERT_TRUE(Parse(map, d, out.get()));
    EXPECT_EQ(out->nbConnStartCount, 3);
    EXPECT_EQ(out->nbConnEndCount, 2);
    // The descriptor's own w1 is not what shows up here; 0x0803 comes from the table. The mask
    // leaves out the bits that the draw type adds.
    EXPECT_EQ(out->unAttributes & 0x1FFF, 0x0803u);
    EXPECT_EQ(out->unUFLinkRef, 0x123456u << 2 | 1);

    d = qortest::PlainRoute();
    d.longHeader = true;
    d.countA = d.countB = 2;
    d.selector = 3;
    d.hasCdm = true;
    d.cdm.resize(1);
    d.cdm[0].value1 = 1;
    ASSERT_TRUE(Parse(map, d, out.get()));
    EXPECT_EQ(out->nCdmCount, 1);
    // The output still held the reference of the record before. The parser has to set the field
    // back when a record has none, as callers may reuse a structure.
    EXPECT_EQ(out->unUFLinkRef, 0xFFFFFFFFu);
}

// ---- Connections ----

TEST_F(LinkRouteTest, ConnectionDeltasClassesAndNeighbourTiles)
{
    struct Case {
        const char* name;
        uint8 kind, crossFlags;
        std::vector<uint32> values;
        std::vector<uint32> offsets, classes, tiles;
    };
    // Tile codes hold two bits for the column, the low ones, and two for the row. In each pair 1
    // is a step on and 2 a step back, so 0b0110 is row on and column back, and 0b1001 is row back
    // and column on.
    const uint32 back = TTileIdOps::BuildID(1233, 2346, 12), on = TTileIdOps::BuildID(1235, 2344, 12);
    // Within a group that stays in the tile, a value is a delta to the one before. With a class
    // per connection the delta works on offset and class together: 42 + 25 = 67 is 8 << 3 | 3, so
    // offset 8 and class 3, and 67 + 8 = 75 gives offset 9 and class 3. In a group that crosses
    // tiles each value stands for itself. crossFlags bit 0 is group A, bit 1 group B.
    const Case cases[] = {
        {"deltas within a group", 0, 0, {5, 3, 4, 7, 1}, {5, 8, 12, 7, 8}, {6, 6, 6, 6, 6}, {kTile, kTile, kTile, kTile, kTile}},
        // Class 2 then 3; the delta adds the full values (5 << 3 | 2) + (3 << 3 | 1).
        {"a road class per connection", 1, 0, {42, 25, 8, 0, 9}, {5, 8, 9, 0, 1}, {2, 3, 3, 0, 1}, {kTile, kTile, kTile, kTile, kTile}},
        // 0b0110: column step back, row step on; then a new absolute value.
        {"group B across tiles", 0, 2, {5, 3, 4, 9 << 4 | 6, 4 << 4 | 9}, {5, 8, 12, 9, 4}, {6, 6, 6, 6, 6}, {kTile, kTile, kTile, back, on}},
        // Class first (v & 7), then the tile code, then the offset: 0x4B5 is class 5, code 0b0110,
        // offset 9; then class 1, code 0b1001 (column on, row back), offset 4, absolute again.
        {"a road class per connection across tiles", 1, 2, {42, 25, 8, 9 << 7 | 6 << 3 | 5, 4 << 7 | 9 << 3 | 1},
         {5, 8, 9, 9, 4}, {2, 3, 3, 5, 1}, {kTile, kTile, kTile, back, on}},
        // Group A across tiles: every value absolute, the row stepping back.
        {"group A across tiles", 0, 1, {1 << 4 | 8, 2 << 4, 5 << 4, 7, 1}, {1, 2, 5, 7, 8}, {6, 6, 6, 6, 6},
         {TTileIdOps::BuildID(1234, 2344, 12), kTile, kTile, kTile, kTile}},
    };
    for (bool bitForm : {true, false})
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(bitForm ? "bit form" : "byte form");
        LinkRouteMap map(Form(bitForm));
        mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
        d.connectionCode = 5; // A = 3, B = 2
        d.kind = c.kind;
        // Road class 6 for the link itself. Connections take it over when the kind has no class
        // per connection, hence the sixes in the table.
        d.classByte = 6 << 5 | 3;
        d.crossFlags = c.crossFlags;
        d.connections = c.values;
        d.cost.costsA = {1, 1, 1};
        d.cost.costsB = {1, 1};
        auto out = qortest::FilledRouting();
        ASSERT_TRUE(Parse(map, d, out.get()));
        EXPECT_EQ(out->nbRoadClass, 6);
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(out->arrConnections[i].unOffset, c.offsets[i]) << i;
            EXPECT_EQ(out->arrConnections[i].nbRoadClass, c.classes[i]) << i;
            EXPECT_EQ(out->arrConnections[i].unTileId, c.tiles[i]) << i;
        }
    }
}

TEST_F(LinkRouteTest, ByteFormConnectionValuesAtTheLimitWithAndWithoutBytesAfterTheRecord)
{
    // Five values up to the largest 32-bit one (FF FF FF FF 0F), deltas wrapping as 32 bits.
    mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
    d.connectionCode = 5; // A = 3, B = 2
    d.connections = {0x7F, 0x80, 0x0FFFFFFF, 0x10000000, 0xFFFFFFFF};
    d.cost.costsA = {1, 1, 1};
    d.cost.costsB = {1, 1};
    LinkRouteMap map(ByteForm());
    const Bytes record = map.Encode(d);
    const Bytes largest = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    // Finds the last connection by its byte pattern. The value before it, 0x10000000, encodes
    // without a run of FF bytes, so the match is the right one.
    const auto at = std::search(record.begin(), record.end(), largest.begin(), largest.end());
    ASSERT_NE(at, record.end());
    // The fifth byte of that value. Four bytes of 7 bits make 28, so it has room for 4 more bits,
    // and 0x0F is the largest it may hold.
    const size_t fifth = size_t(at - record.begin()) + 4;
    struct Case {
        const char* name;
        uint8 fifthByte;
        bool ok;
    };
    // 0x1F sets bit 32, which has no place in the result. 0x8F sets the continuation bit and asks
    // for a sixth byte.
    const Case cases[] = {
        {"the largest value", 0x0F, true},
        {"a bit past 32 in the fifth byte", 0x1F, false},
        {"a sixth byte", 0x8F, false},
    };
    for (const Case& c : cases) {
        // The answer must not depend on how many bytes lie behind the record.
        for (size_t after : {size_t(0), size_t(40)}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(after);
            Bytes bytes = record;
            bytes[fifth] = c.fifthByte;
            bytes.insert(bytes.end(), after, 0x00);
            auto out = qortest::FilledRouting();
            uint32 pos = 0;
            ASSERT_EQ(Parse(map, bytes, out.get(), pos), c.ok);
            if (!c.ok)
                continue;
            EXPECT_EQ(pos, record.size());
            // 0x7F + 0x80 is 0xFF, and adding 0x0FFFFFFF gives 0x100000FE. Group B starts at
            // 0x10000000, and adding 0xFFFFFFFF wraps to 0x0FFFFFFF, one less.
            const uint32 offsets[] = {0x7F, 0xFF, 0x100000FE, 0x10000000, 0x0FFFFFFF};
            for (uint32 i = 0; i < 5; ++i)
                EXPECT_EQ(out->arrConnections[i].unOffset, offsets[i]) << i;
        }
    }
}

// ---- Attributes ----

TEST_F(LinkRouteTest, RoutingAttributesFromTheWordsAndTheDrawType)
{
    struct Case {
        uint16 w1, w2;
        uint8 drawType;
        uint32 attributes;
    };
    // Each row isolates one group of bits. Draw type 1 adds nothing, so the word rows show the
    // words alone, and the last rows show the draw types alone: 25 sets bit 13, 0 and 8 set bit
    // 14, and 15, 21, 23 and 24 set bit 24, while 22 sets none. Bits 13 to 15 of w1 are dropped,
    // which leaves places 13 and 14 to the draw type.
    const Case cases[] = {
        {0x1FFF, 0, 1, 0x1FFF},        {0xE000, 0, 1, 0},            {0, 0x0001, 1, 1u << 16},
        {0, 0x0002, 1, 1u << 17},      {0, 0x000C, 1, 3u << 19},     {0, 0x0010, 1, 1u << 30},
        {0, 0x00E0, 1, 7u << 21},      {0, 0x0100, 1, 0},            {0, 0x0600, 1, 3u << 26},
        {0, 0x0800, 1, 1u << 25},      {0, 0x3000, 1, 3u << 28},     {0, 0x4000, 1, 1u << 31},
        {0, 0x8000, 1, 0},             {0, 0, 25, 1u << 13},         {0, 0, 0, 1u << 14},
        {0, 0, 8, 1u << 14},           {0, 0, 15, 1u << 24},         {0, 0, 21, 1u << 24},
        {0, 0, 23, 1u << 24},          {0, 0, 24, 1u << 24},         {0, 0, 22, 0},
    };
    LinkRouteMap map;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.w1 << " " << c.w2 << " " << std::dec << int(c.drawType));
        mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
        // Direction code 3 and no CDM or unified reference, whatever the case's low bits.
        d.w1 = c.w1 & ~0x0804u;
        // Makes the writer store w2 and the reader expect it.
        d.attrByte = 4;
        d.w2 = c.w2;
        d.classByte = c.drawType;
        // Bit 0x8000 of w1 announces a reverse speed, so the record has to contain one or the
        // costs would be read from the wrong place.
        d.cost.hasReverse = (c.w1 & 0x8000) != 0;
        auto out = qortest::FilledRouting();
        ASSERT_TRUE(Parse(map, d, out.get()));
        // The two bits removed from the input are removed from the expectation too, which matters
        // for the 0x1FFF row.
        EXPECT_EQ(out->unAttributes, c.attributes & ~0x0804u);
        EXPECT_EQ(out->nbLinkDrawType, c.drawType);
    }
}

TEST(LinkRouteAttributes, ComposeAttrDrawingOutput)
{
    struct Case {
        uint16 w1, w2, w3;
        uint32 drawing;
    };
    // The rows cover the bits of the three words that reach the drawing attributes. The last row
    // sets nearly all others at once and expects 0; bit 0x0040 of w3 has its own row.
    const Case cases[] = {
        {0, 0, 0x003F, 0x3F},      {0, 0, 0x0040, 0},        {0, 0, 0x0F80, 0x1F << 6}, {0x0001, 0, 0, 1 << 11},
        {0x0002, 0, 0, 1 << 12},   {0x1000, 0, 0, 1 << 13},  {0x2000, 0, 0, 1 << 14},   {0, 0, 0x4000, 1 << 15},
        {0, 0x0003, 0, 3 << 16},   {0, 0, 0x8000, 1 << 18},  {0xCFFC, 0xFFFC, 0x3000, 0},
    };
    for (const Case& c : cases) {
        // A non-zero start shows that the result is assigned and not merged into what was there.
        uint32 drawing = 0xDEAD;
        CDBReader::ComposeAttr(c.w1, c.w2, c.w3, 0xFFFF, &drawing, nullptr);
        EXPECT_EQ(drawing, c.drawing) << std::hex << c.w1 << " " << c.w2 << " " << c.w3;
    }
    // Either output may be null. Bit 0 of w1 stays in place and bit 0 of w2 goes to bit 16, which
    // makes 0x10001.
    uint32 routing = 0;
    CDBReader::ComposeAttr(0x0001, 0x0001, 0, 0, nullptr, &routing);
    EXPECT_EQ(routing, 0x10001u);
}

// ---- Cost section ----

TEST_F(LinkRouteTest, TurnCostsByDirectionAndForm)
{
    struct Case {
        const char* name;
        uint16 w1;
        std::vector<uint8_t> a, b;
        std::vector<uint32> costs; // of the five connections (A = 3, B = 2); 0 where none is stored
    };
    // The low two bits of w1 are the direction code. 1 leaves out the costs of group A and 2 those
    // of group B, and the left-out connections get 0. A stored cost has 4 bits and is doubled, so
    // 15 becomes 30.
    const Case cases[] = {
        {"both groups", 0, {1, 2, 3}, {4, 5}, {2, 4, 6, 8, 10}},
        {"direction 1: none for group A", 1, {}, {4, 5}, {0, 0, 0, 8, 10}},
        {"direction 2: none for group B", 2, {1, 2, 3}, {}, {2, 4, 6, 0, 0}},
        {"the largest cost", 3, {15, 0, 15}, {15, 15}, {30, 0, 30, 30, 30}},
    };
    for (bool bitForm : {true, false}) {
        LinkRouteMap map(Form(bitForm));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (bitForm ? " bits" : " bytes"));
            mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
            d.connectionCode = 5;
            d.w1 = c.w1;
            d.connections = {1, 1, 1, 1, 1};
            d.cost.costsA = c.a;
            d.cost.costsB = c.b;
            // A point that differs from the default. If the parser read too many or too few costs,
            // other bits would land here and the check of ptStart would fail.
            d.cost.x1 = 0x12;
            d.cost.y1 = 0x34;
            auto out = qortest::FilledRouting();
            uint32 pos = 0;
            Bytes record = map.Encode(d);
            ASSERT_TRUE(Parse(map, record, out.get(), pos, 0x100));
            for (size_t i = 0; i < c.costs.size(); ++i)
                EXPECT_EQ(out->arrConnections[i].nbTurnCost, c.costs[i]) << i;
            // The direction code is handed on for the restriction evaluators.
            EXPECT_EQ(out->nbDirection, c.w1 & 3);
            // The point after the costs lands where it was written.
            const pz::Envelope<int> e = Tile().m_Envelope;
            EXPECT_EQ(out->ptStart.x, e.left + int(0x12 * ((double(e.right) - e.left) / 255.0)));
        }
    }
}

// Costs are packed two to a byte, low nibble first, and group B goes on where group A stopped. For
// 1 2 3 | 4 5 that gives 0x21, 0x43 and 0x05.
TEST_F(LinkRouteTest, ByteFormCostsShareTheirNibbles)
{
    LinkRouteMap map(ByteForm());
    mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
    d.connectionCode = 5;
    d.connections = {1, 1, 1, 1, 1};
    d.cost.costsA = {1, 2, 3};
    d.cost.costsB = {4, 5};
    Bytes record = map.Encode(d);
    // Three cost bytes: A's third cost and B's first share the second one; then the point.
    const Bytes tail = {0x32, 0x21, 0x43, 0x05, 0x80, 0x40};
    // 0x32 in front is the speed, 50. Comparing the tail pins the packing itself and not just what
    // the reader makes of it.
    ASSERT_EQ(Bytes(record.end() - 6, record.end()), tail);
    // The unused high nibble is skipped whatever it holds.
    record[record.size() - 3] = 0xF5;
    // Parsing must still end at the end of the record: the point is read from the byte after the
    // half-used one.
    auto out = qortest::FilledRouting();
    uint32 pos = 0;
    ASSERT_TRUE(Parse(map, record, out.get(), pos, 0x100));
    EXPECT_EQ(pos, record.size());
    EXPECT_EQ(out->arrConnections[3].nbTurnCost, 8);
    EXPECT_EQ(out->arrConnections[4].nbTurnCost, 10);
}

// Without speed groups the section has one speed and, if w1 says so, a reverse speed. A forward
// speed of 0 must stay 0 and not be replaced by the reverse one, and the announcing bit 0x8000
// must not appear among the attributes.
TEST_F(LinkRouteTest, OldSpeedBlockWithAndWithoutTheReverseSpeed)
{
    for (bool bitForm : {true, false}) {
        LinkRouteMap map(Form(bitForm));
        mapwriter::TLinkRouteDesc d = qortest::PlainRoute();
        d.w1 = 0x8000;
        d.cost.hasReverse = true;
        d.cost.speed = 0; // stored as read
        d.cost.reverse = 40;
        auto out = qortest::FilledRouting();
        ASSERT_TRUE(Parse(map, d, out.get()));
        EXPECT_EQ(out->nbSpeed, 0);
        EXPECT_EQ(out->nbSpeedReverse, 40);
        EXPECT_EQ(out->unAttributes & 0x8000, 0u);
    }
}

// Unified records have their own cost section: byte coded, with 16-bit points relative to the tile
// in the header that is passed in. The section is parsed alone here, without the record around it.
TEST_F(LinkRouteTest, UnifiedCostSectionWithItsHeaderTile)
{
    TRouteMapOptions o = ByteForm();
    o.speedGroups = 1;
    LinkRouteMap map(o);
    mapwriter::TLinkCostDesc cost;
    cost.speed = 70;
    cost.costsA = {3};
    cost.costsB = {2, 1};
    cost.x1 = 0;
    cost.y1 = 65535;
    cost.x2 = 1000;
    cost.y2 = 40000;
    Bytes bytes = mapwriter::EncodeUnifiedLinkCost(cost);
    // Speed, costs 3 2 | 1 as nibbles, four 16-bit values.
    ASSERT_EQ(bytes, (Bytes{0x46, 0x23, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xE8, 0x03, 0x40, 0x9C}));
    // A byte behind the section, which the cursor must not pass.
    bytes.push_back(0x77);

    const uint32 unifiedTile = TTileIdOps::BuildID(300, 500, 10);
    const DBReader::TUFHeaderRec header = {unifiedTile, 0, 0, 0};
    auto out = qortest::FilledRouting();
    // ParseLinkCost does not read the counts. They must be in the output beforehand, because they
    // say how many costs to take and where group B starts.
    out->nbConnStartCount = 1;
    out->nbConnEndCount = 2;
    TLinkCommons commons;
    commons.unReadMask = 0x380;
    // Passed by reference and moved on by the parser, so it is set back to the start before each
    // further call.
    uint8* cursor = bytes.data();
    uint32 pos = 0;
    ASSERT_TRUE(map.Reader().ParseLinkCost(cursor, *out, commons, &header, true, pos, 0, uint32(bytes.size())));
    EXPECT_EQ(cursor, bytes.data() + 11);
    EXPECT_EQ(out->nbSpeed, 70);
    EXPECT_EQ(out->nbSpeedReverse, 70);
    // Unified records cost a single connection of group A too.
    EXPECT_EQ(out->arrConnections[0].nbTurnCost, 6);
    EXPECT_EQ(out->arrConnections[1].nbTurnCost, 4);
    EXPECT_EQ(out->arrConnections[2].nbTurnCost, 2);
    pz::Envelope<int> e;
    map.Reader().MapBaseValues()->GetTileEnvelope(unifiedTile, e);
    // The span is the tile's width plus 1000, divided into 65535 steps. A coordinate can therefore
    // lie outside the tile: y1 = 65535 ends up about 1000 units past one tile width from the top.
    const double f = (double(e.right) - double(e.left) + 1000.0) / 65535.0;
    EXPECT_EQ(out->ptStart.x, e.left);
    EXPECT_EQ(out->ptStart.y, e.top + int(65535 * f));
    EXPECT_EQ(out->ptEnd.x, e.left + int(1000 * f));
    EXPECT_EQ(out->ptEnd.y, e.top + int(40000 * f));
    // Cut anywhere, the section fails.
    for (uint32 n = 0; n < 11; ++n) {
        cursor = bytes.data();
        // 11 bytes are needed, so the lengths 0 to 10 must all be refused.
        EXPECT_FALSE(map.Reader().ParseLinkCost(cursor, *out, commons, &header, true, pos, 0, n)) << n;
    }
}

TEST_F(LinkRouteTest, UnifiedSpeedGroupsAndConditionalSpeeds)
{
    // Mask 0b1001 (group 0 forward 40, group 1 reverse 30), group 0's one conditional speed (45,
    // days 0x7F, qualifier 1 and quarter hours, start 30, end 38), group 1 empty, the costs 3 | 2,
    // four 16-bit values.
    const Bytes golden = {0x09, 0x28, 0x1E, 0x01, 0x2D, 0x7F, 0x05, 0x1E, 0x26, 0x00,
                          0x23, 0x00, 0x00, 0xFF, 0xFF, 0xE8, 0x03, 0x40, 0x9C};
    mapwriter::TLinkCostDesc cost;
    cost.speedBlock = true;
    // Two bits per group, forward below reverse: bit 0 is group 0 forward, bit 3 is group 1
    // reverse. The values follow in bit order, one for each set bit, so there must be as many as
    // there are ones in the mask.
    cost.speedMask = 0b1001;
    cost.speedValues = {40, 30};
    // One list per group, and an empty one still takes its count byte. It is the 0x00 before the
    // costs.
    cost.condGroups = {{CondSpeed(45, 1, 0x7F, 1, 30, 0, 38)}, {}};
    cost.costsA = {3};
    cost.costsB = {2};
    cost.y1 = 65535;
    cost.x2 = 1000;
    cost.y2 = 40000;
    EXPECT_EQ(mapwriter::EncodeUnifiedLinkCost(cost), golden);

    const DBReader::TUFHeaderRec header = {TTileIdOps::BuildID(300, 500, 10), 0, 0, 0};
    // Unified records are byte coded whether or not the map has the bit decoder.
    for (bool bitForm : {false, true}) {
        TRouteMapOptions o = Form(bitForm);
        o.speedsAndExtraInfo = true;
        o.speedGroups = 2;
        LinkRouteMap map(o);
        ASSERT_TRUE(map.IsValid());
        for (uint8 group : {0, 1}) {
            SCOPED_TRACE(testing::Message() << int(group) << (bitForm ? " bits" : " bytes"));
            Bytes bytes = golden;
            bytes.push_back(0x77);
            auto out = qortest::FilledRouting();
            // One connection on each side, matching the one cost given for each.
            out->nbConnStartCount = out->nbConnEndCount = 1;
            TLinkCommons commons;
            uint8* cursor = bytes.data();
            uint32 pos = 0;
            // Captures the log to show that byte coding is no error for unified records, unlike
            // for detailed ones.
            qortest::ScopedCaptureLog log;
            ASSERT_TRUE(map.Reader().ParseLinkCost(cursor, *out, commons, &header, true, pos, group, uint32(bytes.size())));
            EXPECT_TRUE(qortest::ReaderErrors(log).empty());
            EXPECT_EQ(cursor, bytes.data() + golden.size());
            EXPECT_EQ(out->nbSpeed, 40);
            // Group 0 has no reverse speed, so its forward 40 is used. Group 1 has no forward
            // speed and takes 40 from group 0, while its own reverse 30 counts.
            EXPECT_EQ(out->nbSpeedReverse, group == 0 ? 40 : 30);
            EXPECT_EQ(out->arrConnections[0].nbTurnCost, 6);
            EXPECT_EQ(out->arrConnections[1].nbTurnCost, 4);
            // Conditional speeds do not fall back as the plain ones do: group 1's list is empty,
            // and group 0's entry must not show up.
            if (group == 1) {
                EXPECT_EQ(out->nbCondSpeedCount, 0);
                continue;
            }
            ASSERT_EQ(out->nbCondSpeedCount, 1);
            const DBReader::TLinkConditionalSpeeds& e = out->arrCondSpeeds[0];
            EXPECT_EQ(e.nbSpeed, 45);
            EXPECT_EQ(e.nbDayMask, 0x7F);
            EXPECT_EQ(e.nbQualifier, 1);
            // Quarter hours turned into minutes: 30 * 15 = 450 and 38 * 15 = 570.
            EXPECT_EQ(e.unTimeStart, 450);
            EXPECT_EQ(e.unTimeEnd, 570);
        }
    }
}

// A map with the speeds capability whose detailed records are byte coded is refused with a
// message, before a speed is taken from it.
TEST_F(LinkRouteTest, SpeedGroupsNeedTheBitDecoderInDetailedRecords)
{
    TRouteMapOptions o = ByteForm();
    o.speedsAndExtraInfo = true;
    o.speedGroups = 1;
    LinkRouteMap map(o);
    ASSERT_TRUE(map.IsValid());
    // Makes sure the capability is set. Without it the section would be read in the old layout and
    // the test would say nothing.
    ASSERT_TRUE(map.Reader().MapBaseValues()->CheckExtendedMapCapability(DBReader::EMC_SpeedsAndExtraInfo));
    // Mask, one speed, four costs and a point: a complete section by the byte layout, so the
    // refusal cannot come from missing data.
    Bytes bytes = {0x01, 50, 0x21, 0x43, 0x80, 0x40};
    auto out = qortest::FilledRouting();
    out->nbConnStartCount = out->nbConnEndCount = 2;
    TLinkCommons commons;
    const TTileData tile = Tile();
    uint8* cursor = bytes.data();
    uint32 pos = 0;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(map.Reader().ParseLinkCost(cursor, *out, commons, &tile, false, pos, 0, uint32(bytes.size())));
    EXPECT_EQ(qortest::ReaderErrors(log, true), std::vector<std::string>{"<DBReader><DBReader::CDBReader::ParseLinkCost> "
                                                                         "Routing roads encoded without bit encoder. Update maps!"});
}

TEST_F(LinkRouteTest, SpeedGroupsAndConditionalSpeedsInTheCostSection)
{
    TRouteMapOptions o;
    o.speedsAndExtraInfo = true;
    o.speedGroups = 2;
    LinkRouteMap map(o);
    ASSERT_TRUE(map.IsValid());
    mapwriter::TLinkCostDesc cost;
    cost.speedBlock = true;
    // Three ones in the mask take the three values in order: 80 is group 0 forward, 60 group 1
    // forward and 40 group 1 reverse.
    cost.speedMask = 0b1101; // group 0 forward; group 1 forward and reverse
    cost.speedValues = {80, 60, 40};
    // Given by duration instead of end: 30 quarter hours is minute 450, and 8 more make 570.
    const mapwriter::TCondSpeedDesc slow = CondSpeed(30, 2, 0x1F, 1, 30, 8, 0);
    cost.condGroups = {{slow}, {slow, slow}};
    // Sets the two entries of group 1 apart, so a swapped order or an entry taken twice would
    // show.
    cost.condGroups[1][1].speed = 20;
    cost.costsA = {1, 2};
    cost.costsB = {3, 4};
    Bytes bytes = mapwriter::EncodeLinkCost(cost, map.Params());
    for (uint8 group : {0, 1}) {
        SCOPED_TRACE(int(group));
        auto out = qortest::FilledRouting();
        out->nbConnStartCount = out->nbConnEndCount = 2;
        TLinkCommons commons;
        const TTileData tile = Tile();
        uint8* cursor = bytes.data();
        uint32 pos = 0;
        ASSERT_TRUE(map.Reader().ParseLinkCost(cursor, *out, commons, &tile, false, pos, group, uint32(bytes.size())));
        // The section is consumed to its end whichever group is asked for. The other group's
        // speeds have to be read past to reach the costs.
        EXPECT_EQ((pos + 7) / 8, bytes.size());
        EXPECT_EQ(out->nbSpeed, group == 0 ? 80 : 60);
        EXPECT_EQ(out->nbSpeedReverse, group == 0 ? 80 : 40);
        ASSERT_EQ(out->nbCondSpeedCount, group + 1);
        EXPECT_EQ(out->arrCondSpeeds[0].nbSpeed, 30);
        EXPECT_EQ(out->arrCondSpeeds[0].nbQualifier, 2);
        EXPECT_EQ(out->arrCondSpeeds[0].nbDayMask, 0x1F);
        EXPECT_EQ(out->arrCondSpeeds[0].unTimeStart, 450);
        EXPECT_EQ(out->arrCondSpeeds[0].unTimeEnd, 570);
        // Index group is the last entry of the list: the 30 of group 0, or the 20 of group 1.
        EXPECT_EQ(out->arrCondSpeeds[group].nbSpeed, group == 0 ? 30 : 20);
        EXPECT_EQ(out->arrConnections[3].nbTurnCost, 8);

        qortest::ChunkSource source(bytes);
        uint64 accumulator = 0;
        pz::procedure<bool> refill = source.Refill(accumulator);
        uint32 counter = 0;
        auto chunked = qortest::FilledRouting();
        chunked->nbConnStartCount = chunked->nbConnEndCount = 2;
        // The chunked overload has no unified variant in its arguments and takes the tile header
        // by reference. Position and structure must match the pointer form bit for bit.
        ASSERT_TRUE(map.Reader().ParseLinkCost(accumulator, refill, *chunked, commons, tile, counter, group));
        EXPECT_EQ(counter, pos);
        EXPECT_EQ(std::memcmp(out.get(), chunked.get(), sizeof(TLinkRoutingData)), 0);
    }
}

// ---- The holder ----

TEST_F(LinkRouteTest, HolderTakesItsSamplesFromItsReadersPool)
{
    // Samples of more than the pool's smallest buffer (64 KB) show the size asked: a float each.
    TRouteMapOptions o;
    // 20000 floats are 80000 bytes, above the 65536 of the smallest buffer. With fewer samples the
    // size check could not tell a right request from a default one.
    o.linkMaxShapePoints = 20000;
    LinkRouteMap map(o);
    ASSERT_TRUE(map.IsValid());
    pz::BuffSystem& pool = map.Reader().GetBuffSystem();
    // Counted relative to the start, as the reader may hold buffers of its own.
    const uint32 inUse = pool.GetAllocBuffCount();
    {
        // The inner scope ends with a bound holder, so that the count after it checks the
        // destructor.
        DBReader::TLinkRoutingDataEx holder(&map.Reader());
        ASSERT_NE(holder.pElvSamples, nullptr);
        EXPECT_GE(pool.AllocSize(holder.pElvSamples), 4u * 20000);
        EXPECT_EQ(holder.nbCondSpeedCount, 0);
        EXPECT_EQ(holder.unElvSampleCount, 0);
        EXPECT_EQ(holder.ptStart.x, 0);
        EXPECT_EQ(pool.GetAllocBuffCount(), inUse + 1);
        // Binding the same reader again keeps the buffer.
        float* samples = holder.pElvSamples;
        // A second buffer taken here without giving back the first would show as a count one too
        // high.
        EXPECT_TRUE(holder.Set(&map.Reader()));
        EXPECT_EQ(holder.pElvSamples, samples);
        holder.Reset();
        EXPECT_EQ(holder.pElvSamples, nullptr);
        EXPECT_FALSE(holder.Reader());
        EXPECT_EQ(pool.GetAllocBuffCount(), inUse);
        // Resetting twice must not give the buffer back a second time.
        holder.Reset();
        // Binds through a shared pointer this time. The holder is usable again after Reset.
        EXPECT_TRUE(holder.Set(map.Reader().shared_from_this()));
        EXPECT_EQ(pool.GetAllocBuffCount(), inUse + 1);
    }
    EXPECT_EQ(pool.GetAllocBuffCount(), inUse);

    // An unbound holder: no reader, no buffer, nothing to give back.
    DBReader::TLinkRoutingDataEx none(pz::shared_ptr<CDBReader>{});
    EXPECT_EQ(none.pElvSamples, nullptr);
    // Binding to no reader counts as success, and Reset has nothing to do afterwards.
    EXPECT_TRUE(none.Set(static_cast<CDBReader*>(nullptr)));
    none.Reset();
}

// Two readers have two pools. On rebinding, the old buffer has to go back to the pool it came from
// before the new reader's pool takes over, so the counts of both are followed.
TEST_F(LinkRouteTest, HolderGivesItsBufferBackToItsOwnPoolWhenRebound)
{
    LinkRouteMap first, second;
    ASSERT_TRUE(first.IsValid() && second.IsValid());
    pz::BuffSystem& a = first.Reader().GetBuffSystem();
    pz::BuffSystem& b = second.Reader().GetBuffSystem();
    const uint32 inA = a.GetAllocBuffCount(), inB = b.GetAllocBuffCount();
    DBReader::TLinkRoutingDataEx holder(&first.Reader());
    ASSERT_EQ(a.GetAllocBuffCount(), inA + 1);
    ASSERT_TRUE(holder.Set(&second.Reader()));
    EXPECT_EQ(a.GetAllocBuffCount(), inA);
    EXPECT_EQ(b.GetAllocBuffCount(), inB + 1);
    EXPECT_EQ(holder.Reader().get(), &second.Reader());
    holder.Reset();
    EXPECT_EQ(b.GetAllocBuffCount(), inB);
}

// A holder shares ownership of its reader. This one lives on the stack with no shared pointer to
// it, so there is nothing to share, and the holder stays without reader and buffer.
TEST_F(LinkRouteTest, HolderOfAReaderThatNoOwnerHoldsStaysUnbound)
{
    CDBReader reader(nullptr);
    DBReader::TLinkRoutingDataEx holder(&reader);
    EXPECT_FALSE(holder.Reader());
    EXPECT_EQ(holder.pElvSamples, nullptr);
}


// ---- ReadLinkRoute ----

class ReadLinkRouteTest : public qortest::PlatformTest {
protected:
    // The reader goes before the platform does.
    void TearDown() override
    {
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    // Two records in kTile: PlainRoute at offset 0, a second one after it.
    void Build(bool bitForm)
    {
        // Replaces the map of an earlier Build, so a test can call it once per form.
        m_pMap.reset(new LinkRouteMap(Form(bitForm)));
        ASSERT_TRUE(m_pMap->IsValid());
        mapwriter::TLinkRouteDesc second = qortest::PlainRoute();
        second.length = 777;
        // Other values than PlainRoute in length and connections, so a read from the wrong offset
        // is noticed. They decode to 9, 10, 2 and 5.
        second.connections = {9, 1, 2, 3};
        m_First = m_pMap->Encode(qortest::PlainRoute());
        m_Records = m_First;
        const Bytes more = m_pMap->Encode(second);
        m_Records.insert(m_Records.end(), more.begin(), more.end());
        m_pMap->PutTile(kTile, m_Records);
        // Taken after the tile is stored. Read compares against it after each call.
        m_nInUse = Reader().GetBuffSystem().GetAllocBuffCount();
    }
    CDBReader& Reader() { return m_pMap->Reader(); }
    // The tiles reported to the storage as bad, in order and since the map was built.
    std::vector<uint32> Reported() { return m_pMap->Storage().Reported(); }
    bool Read(uint32 offset, TLinkRoutingData* out, uint8* buffer = nullptr, uint32 tileId = kTile,
              const TReaderCustomization& customization = kPlain)
    {
        // Mask 0x100 asks for the points and the last argument picks speed group 0. Without a
        // buffer from the caller the reader has to borrow one.
        const bool read = Reader().ReadLinkRoute(tileId, offset, buffer, out, 0x100, customization, 0);
        // Checked for failing reads as well, where an early return could keep the buffer.
        EXPECT_EQ(Reader().GetBuffSystem().GetAllocBuffCount(), m_nInUse) << "the scratch buffer is given back";
        return read;
    }
    std::unique_ptr<LinkRouteMap> m_pMap;
    // m_First ends where the second record starts, so its size is that record's offset.
    Bytes m_First, m_Records;
    uint32 m_nInUse = 0;
};

TEST_F(ReadLinkRouteTest, ReadsFromTheTileAndFromTheCallersBuffer)
{
    for (bool bitForm : {true, false}) {
        SCOPED_TRACE(bitForm ? "bits" : "bytes");
        Build(bitForm);
        // Offsets count from the start of the records, not from the start of the tile or of its
        // leading block.
        const uint32 second = uint32(m_First.size());
        auto read = qortest::FilledRouting(), copied = qortest::FilledRouting();
        ASSERT_TRUE(Read(second, read.get()));
        EXPECT_TRUE(Reader().IsTileFound());
        EXPECT_EQ(read->unLength, 777u);
        // The offset as passed in, kept in the structure beside the decoded values.
        EXPECT_EQ(read->unRecordOffset, second);
        EXPECT_EQ(read->arrConnections[1].unOffset, 10u);
        EXPECT_EQ(read->ptStart.x, Tile().m_Envelope.left + int(0x80 * ((double(Tile().m_Envelope.right) - Tile().m_Envelope.left) / 255.0)));
        // The caller's buffer starts with the first record too, so the same offset applies and the
        // result must be identical.
        ASSERT_TRUE(Read(second, copied.get(), m_Records.data()));
        EXPECT_EQ(std::memcmp(read.get(), copied.get(), sizeof(TLinkRoutingData)), 0);
        // Read back to the first record into the structure the second one filled: its values must
        // be replaced.
        ASSERT_TRUE(Read(0, read.get()));
        EXPECT_EQ(read->unLength, 100u);
        EXPECT_TRUE(Reported().empty());
    }
}

// A tile that is not there gives true with IsTileFound false, so callers have to ask both. The
// output is not touched, and no tile is reported.
TEST_F(ReadLinkRouteTest, AnAbsentTileIsNoFailure)
{
    Build(true);
    auto out = qortest::FilledRouting();
    const auto before = qortest::FilledRouting();
    // A successful read first, so the flag has to change from true to false and not merely start
    // out false.
    ASSERT_TRUE(Read(0, out.get()));
    ASSERT_TRUE(Reader().IsTileFound());
    EXPECT_TRUE(Read(0, out.get(), nullptr, TTileIdOps::BuildID(1, 2, 12)));
    EXPECT_FALSE(Reader().IsTileFound());
    // The absent tile left the structure as the read before it made it.
    auto again = qortest::FilledRouting();
    ASSERT_TRUE(Read(0, again.get()));
    EXPECT_TRUE(Read(0, again.get(), nullptr, TTileIdOps::BuildID(1, 2, 12)));
    EXPECT_EQ(std::memcmp(out.get(), again.get(), sizeof(TLinkRoutingData)), 0);
    auto untouched = qortest::FilledRouting();
    EXPECT_TRUE(Read(0, untouched.get(), nullptr, TTileIdOps::BuildID(1, 2, 12)));
    EXPECT_EQ(std::memcmp(untouched.get(), before.get(), sizeof(TLinkRoutingData)), 0);
    EXPECT_TRUE(Reported().empty());
}

TEST_F(ReadLinkRouteTest, AnAbsentTileOfTheTileAccessIsNoFailure)
{
    Build(true);
    // Says that the tile is missing but still returns a header. The reader has to go by the flag
    // and not by the pointer.
    struct Absent : DBReader::ITileAccess {
        bool InitTileAccess(bool, DBReader::TDBAccessSlot) override { return true; }
        const TTileData* GetTile(uint32, bool& found, DBReader::TDBAccessSlot) override
        {
            found = false;
            return &m_Tile;
        }
        bool RequestTiles(const pz::vector<uint32>&, DBReader::TDBAccessSlot) override { return true; }
        TTileData m_Tile = TTileData();
    } access;
    // Forgets the reads made so far. kTile does exist in the storage, and the check at the end
    // shows that the reader does not go there once the tile access has said no.
    m_pMap->Storage().ClearReads();
    auto out = qortest::FilledRouting();
    EXPECT_TRUE(Read(0, out.get(), nullptr, kTile, {DBReader::eDBAccessRouting, nullptr, &access}));
    EXPECT_FALSE(Reader().IsTileFound());
    EXPECT_TRUE(m_pMap->Storage().Reads().empty());
}

TEST_F(ReadLinkRouteTest, TheTileAccessGivesTheTile)
{
    Build(false);
    // Counts the calls and remembers the slot, then lets the reader do the lookup. It passes a
    // customization without a tile access, so that the lookup does not come back here.
    struct Access : DBReader::ITileAccess {
        explicit Access(CDBReader& reader) : m_Reader(reader) {}
        bool InitTileAccess(bool, DBReader::TDBAccessSlot) override { return true; }
        const TTileData* GetTile(uint32 tileId, bool& found, DBReader::TDBAccessSlot slot) override
        {
            ++m_nCalls;
            m_Slot = slot;
            return m_Reader.GetTile(tileId, m_Tile, found, {slot, nullptr, nullptr});
        }
        bool RequestTiles(const pz::vector<uint32>&, DBReader::TDBAccessSlot) override { return true; }
        CDBReader& m_Reader;
        // A member, since the pointer returned from GetTile has to stay valid after the call.
        TTileData m_Tile = TTileData();
        int m_nCalls = 0;
        DBReader::TDBAccessSlot m_Slot = DBReader::eDBAccessDefault;
    } access(Reader());
    auto out = qortest::FilledRouting();
    ASSERT_TRUE(Read(uint32(m_First.size()), out.get(), m_Records.data(), kTile, {DBReader::eDBAccessSearch, nullptr, &access}));
    EXPECT_TRUE(Reader().IsTileFound());
    EXPECT_EQ(out->unLength, 777u);
    EXPECT_EQ(access.m_nCalls, 1);
    // The slot of the customization is handed on unchanged to the tile access.
    EXPECT_EQ(access.m_Slot, DBReader::eDBAccessSearch);
}

// Reads that return false although the tile is there. Where the tile itself is at fault, and for a
// missing output, the storage gets one report; an offset beyond the records fails without one.
TEST_F(ReadLinkRouteTest, RefusedReadsAndTheirReports)
{
    Build(true);
    const uint32 noLinks = TTileIdOps::BuildID(10, 10, 12), leadOnly = TTileIdOps::BuildID(11, 10, 12),
                 cutTile = TTileIdOps::BuildID(12, 10, 12), badRecord = TTileIdOps::BuildID(13, 10, 12);
    // A tile with a names section and no links, so the tile is found and the section is not.
    mapwriter::TTileRecordDesc names;
    names.id = noLinks;
    names.sectionFlags = 0x01;
    names.sections[0] = {1, 2, 3};
    m_pMap->Storage().Put(noLinks, mapwriter::EncodeTileRecord(names, false));
    m_pMap->PutTile(leadOnly, {});
    // The header claims the records, the stored bytes end before them.
    Bytes cut = LinkRouteMap::TileBytes(cutTile, m_Records, 3);
    // Cuts off exactly the records. The header and the leading block stay whole, so the failure
    // comes when the record is fetched and not when the header is read.
    cut.resize(cut.size() - m_Records.size());
    m_pMap->Storage().Put(cutTile, cut);
    m_pMap->PutTile(badRecord, Bytes(m_First.begin(), m_First.begin() + 3));

    struct Case {
        const char* name;
        uint32 tile, offset;
        bool nullOut;
        bool reported;
        std::vector<std::string> errors;
    };
    // The offset 0xFFFFFFF0 is 16 below the 32-bit limit, so a sum with a length could wrap and
    // seem to lie inside the records. Offset 3 in the message is the requested 0 plus the 3 bytes
    // of the leading block.
    const Case cases[] = {
        {"no detailed links section", noLinks, 0, false, true, {}},
        {"no output", kTile, 0, true, true, {}},
        {"no records after the leading block", leadOnly, 0, false, true, {}},
        {"an offset past the records", kTile, uint32(m_Records.size()), false, false, {}},
        {"an offset far past the records", kTile, 0xFFFFFFF0u, false, false, {}},
        {"nothing to read", cutTile, 0, false, true,
         {"ReadLinkDraw: failed to read record from offset 3, tile " + std::to_string(cutTile)}},
        {"a record that does not decode", badRecord, 0, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one map and the reports add up, so each case looks at the difference.
        const size_t reportsBefore = Reported().size();
        auto out = qortest::FilledRouting();
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Read(c.offset, c.nullOut ? nullptr : out.get(), nullptr, c.tile));
        // This tells a refused read from an absent tile, which gives true and not found.
        EXPECT_TRUE(Reader().IsTileFound());
        const std::vector<uint32> reports = Reported();
        EXPECT_EQ(reports.size(), reportsBefore + (c.reported ? 1 : 0));
        if (c.reported && !reports.empty()) {
            EXPECT_EQ(reports.back(), c.tile);
        }
        // For cases that list no message, just lines naming ReadLinkDraw count. Other messages,
        // such as those of the decoder on the cut record, may appear and are dropped before
        // comparing.
        std::vector<std::string> errors = qortest::ReaderErrors(log);
        if (c.errors.empty())
            errors.erase(std::remove_if(errors.begin(), errors.end(),
                                        [](const std::string& e) { return e.find("ReadLinkDraw") == std::string::npos; }),
                         errors.end());
        EXPECT_EQ(errors, c.errors);
    }
}

} // namespace MapDBReader_LinkRoute_test
} // namespace
