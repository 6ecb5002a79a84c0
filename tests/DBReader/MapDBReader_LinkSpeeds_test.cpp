/*
 * Checks how the map reader decodes a link's speed groups and its time-limited speeds. Each test
 * packs a block with the map writer, parses it and compares the decoded values and, in most cases,
 * the amount consumed. Several bit-form blocks are parsed twice, once from a memory buffer with a
 * bit position and once through a refilled 64-bit accumulator, and both paths have to agree.
 * Byte-coded blocks move a cursor instead.
 */
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/BitWriter.h>
#include <MapWriter/MapBytes.h>

#include "support/CaptureLog.h"
#include "support/ChunkedBits.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkRouteTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace MapDBReader_LinkSpeeds_test {

using DBReader::TLinkConditionalSpeeds;
using qortest::LinkRouteMap;
using Bytes = std::vector<uint8_t>;

qortest::TRouteMapOptions Groups(uint8 count, bool bitForm = true)
{
    qortest::TRouteMapOptions o;
    o.speedGroups = count;
    o.bitForm = bitForm;
    return o;
}

// A speed-group block in bit form: the mask, then the values.
Bytes SpeedBlock(uint32 mask, const std::vector<uint32>& values)
{
    const mapwriter::TLinkCodeParams params = qortest::RouteCodeParams();
    mapwriter::CBitWriter w;
    w.ClassCode(mask, params);
    for (uint32 v : values)
        w.ClassCode(v, params);
    // Align fills up the last byte, so the block's size is the bit count rounded up to whole
    // bytes.
    return w.Align().Bytes();
}

class LinkSpeedsTest : public qortest::PlatformTest {};

TEST_F(LinkSpeedsTest, SpeedGroupsByTheMask)
{
    struct Case {
        const char* name;
        uint8 groups;
        uint32 mask;
        std::vector<uint32> values;
        uint8 group;
        uint32 speed, reverse;
    };
    // Each group owns two mask bits, forward at 2 * group and reverse at 2 * group + 1, and values
    // follow only for set bits, lowest first. Mask 0b1011 with {90, 80, 60} gives group 0 the pair
    // 90 and 80 and group 1 only a reverse speed of 60, so group 1 takes its forward speed 90 from
    // group 0. A missing reverse speed falls back to the forward one, and 255 means no speed.
    const Case cases[] = {
        {"group 0 forward only", 2, 0b0001, {50}, 0, 50, 50},
        {"group 1 takes group 0's forward speed", 2, 0b0001, {50}, 1, 50, 50},
        {"group 0 without speeds", 2, 0b0100, {70}, 0, 255, 255},
        {"group 1's forward speed is its reverse too", 2, 0b0100, {70}, 1, 70, 70},
        {"0 reads as none", 2, 0b0011, {0, 0}, 0, 255, 255},
        {"both directions", 2, 0b1011, {90, 80, 60}, 1, 90, 60},
        {"an index at the count changes nothing", 2, 0b0011, {90, 80}, 2, 11, 22},
        {"no groups: the mask only", 0, 0b0011, {90, 80}, 0, 11, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LinkRouteMap map(Groups(c.groups));
        Bytes bytes = SpeedBlock(c.mask, c.values);
        uint8* cursor = bytes.data();
        uint32 pos = 0;
        // 11 and 22 are markers: the last two cases expect them back, which shows that the parser
        // left both outputs alone.
        uint8 speed = 11, reverse = 22;
        const bool byteCoded = false;
        ASSERT_TRUE(map.Reader().ParseLinkSpeeds(cursor, pos, byteCoded, speed, reverse, c.group, uint32(bytes.size())));
        EXPECT_EQ(speed, c.speed);
        EXPECT_EQ(reverse, c.reverse);
        // The whole block is read whatever the index; with no groups only the mask.
        // (A mask below 16 is a class code of 5 bits.)
        if (c.groups == 0)
            EXPECT_EQ(pos, 5u);
        else
            EXPECT_EQ((pos + 7) / 8, bytes.size());

        // The second pass feeds the same bytes through the accumulator overload, whose counter has
        // to end at the same bit as pos above.
        qortest::ChunkSource source(bytes);
        uint64 accumulator = 0;
        pz::procedure<bool> refill = source.Refill(accumulator);
        uint32 counter = 0;
        uint8 chunkedSpeed = 11, chunkedReverse = 22;
        ASSERT_TRUE(map.Reader().ParseLinkSpeeds(accumulator, refill, counter, chunkedSpeed, chunkedReverse, c.group));
        EXPECT_EQ(counter, pos);
        EXPECT_EQ(chunkedSpeed, c.speed);
        EXPECT_EQ(chunkedReverse, c.reverse);
    }
}

TEST_F(LinkSpeedsTest, ByteCodedBlockAndTheMissingDecoder)
{
    LinkRouteMap map(Groups(2, false));
    // Mask 9 sets bit 0 (group 0 forward, 40) and bit 3 (group 1 reverse, 30). Group 1 has no
    // forward speed of its own, so it decodes to 40 and 30. The 0xEE byte lies behind the block to
    // show where parsing stops.
    Bytes bytes = mapwriter::CMapBytes().VarUInt(0b1001).U8(40).U8(30).U8(0xEE).Bytes();
    uint8* cursor = bytes.data();
    uint32 pos = 0;
    uint8 speed = 0, reverse = 0;
    bool byteCoded = true;
    ASSERT_TRUE(map.Reader().ParseLinkSpeeds(cursor, pos, byteCoded, speed, reverse, 1, uint32(bytes.size())));
    EXPECT_EQ(cursor, bytes.data() + 3);
    EXPECT_EQ(speed, 40);
    EXPECT_EQ(reverse, 30);

    // Bit form asked of a map without the decoder.
    byteCoded = false;
    cursor = bytes.data();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(map.Reader().ParseLinkSpeeds(cursor, pos, byteCoded, speed, reverse, 0, uint32(bytes.size())));
    uint64 accumulator = 0;
    // A refill that succeeds leaves the missing decoder as the reason for the failure, which the
    // logged text confirms.
    pz::procedure<bool> refill([] { return true; });
    EXPECT_FALSE(map.Reader().ParseLinkSpeeds(accumulator, refill, pos, speed, reverse, 0));
    const std::string missing = "Routing roads encoded without bit encoder. Update maps!";
    EXPECT_EQ(qortest::ReaderErrors(log), (std::vector<std::string>{missing, missing}));
}

TEST_F(LinkSpeedsTest, ConditionalEntryWindows)
{
    struct Case {
        uint32 unit, start, duration;
        uint16 timeStart, timeEnd;
    };
    // The unit scales both numbers to minutes: 0 is an hour, 1 a quarter of an hour, 2 five
    // minutes and 3 one minute. The record holds a duration, and the decoded end is start plus
    // duration: with unit 1, 30 * 15 = 450 and 450 + 8 * 15 = 570. In the last case 1200 * 60 =
    // 72000 does not fit 16 bits and becomes 72000 - 65536 = 6464.
    const Case cases[] = {
        {1, 30, 8, 450, 570},  // 7:30 to 9:30
        {0, 22, 4, 1320, 1560}, // hours; the end is past midnight, as stored
        {2, 100, 6, 500, 530},
        {3, 1439, 2, 1439, 1441},
        {0, 1200, 0, uint16(72000), uint16(72000)}, // truncated to 16 bits
    };
    LinkRouteMap map(Groups(1));
    const mapwriter::TLinkCodeParams params = qortest::RouteCodeParams();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        mapwriter::CBitWriter w;
        w.ClassCode(25, params).Bits(3, 2).ClassCode(0x60, params).Bits(c.unit, 2).ClassCode(c.start, params).ClassCode(c.duration, params);
        // Counted before Align, so that pos is compared with the entry's own bits and not with the
        // padding.
        const uint32 bits = w.BitCount();
        Bytes bytes = w.Align().Bytes();
        TLinkConditionalSpeeds e = {};
        uint8* record = bytes.data();
        uint32 pos = 0;
        ASSERT_TRUE(map.Reader().ParseConditionalLinkSpeed(record, pos, e, uint32(bytes.size())));
        EXPECT_EQ(e.nbSpeed, 25);
        EXPECT_EQ(e.nbQualifier, 3);
        EXPECT_EQ(e.nbDayMask, 0x60);
        EXPECT_EQ(e.unTimeStart, c.timeStart);
        EXPECT_EQ(e.unTimeEnd, c.timeEnd);
        EXPECT_EQ(pos, bits);

        qortest::ChunkSource source(bytes);
        uint64 accumulator = 0;
        pz::procedure<bool> refill = source.Refill(accumulator);
        uint32 counter = 0;
        TLinkConditionalSpeeds chunked = {};
        ASSERT_TRUE(map.Reader().ParseConditionalLinkSpeed(accumulator, refill, counter, chunked));
        EXPECT_EQ(chunked.unTimeEnd, c.timeEnd);
        EXPECT_EQ(counter, pos);
    }
}

// Conditional-speed groups in bit form: per group a count and its entries (speed = 10 * group +
// index, one hour from 8:00).
Bytes CondGroups(const std::vector<uint32>& counts)
{
    const mapwriter::TLinkCodeParams params = qortest::RouteCodeParams();
    mapwriter::CBitWriter w;
    // Groups follow each other without an index, so a reader has to decode the entries of earlier
    // groups to reach a later one. Unit 0 counts hours, hence start 8 and duration 1 decode to 480
    // and 540.
    for (size_t g = 0; g < counts.size(); ++g) {
        w.ClassCode(counts[g], params);
        for (uint32 i = 0; i < counts[g]; ++i)
            w.ClassCode(uint32(10 * g + i), params).Bits(0, 2).ClassCode(0, params).Bits(0, 2).ClassCode(8, params).ClassCode(1, params);
    }
    return w.Align().Bytes();
}

TEST_F(LinkSpeedsTest, ConditionalGroupsStoreTheAskedOne)
{
    LinkRouteMap map(Groups(3));
    Bytes bytes = CondGroups({2, 0, 3});
    // Groups 0 to 2 exist, group 1 is empty, and 3 equals the group count and so names no group.
    for (uint8 group : {0, 1, 2, 3}) {
        SCOPED_TRACE(int(group));
        auto routing = qortest::FilledRouting();
        DBReader::TLinkAllData drawing;
        drawing.m_ucCondSpeedsCount = 99;
        uint8* record = bytes.data();
        uint32 pos = 0, pos2 = 0;
        ASSERT_TRUE(map.Reader().ParseConditionalLinkSpeeds(record, pos, *routing, group, uint32(bytes.size())));
        ASSERT_TRUE(map.Reader().ParseConditionalLinkSpeeds(record, pos2, drawing, group, uint32(bytes.size())));
        EXPECT_EQ(pos, pos2);
        // The position ends in the block's last byte for each index, so the data behind the block
        // can be found whichever group was asked for.
        EXPECT_EQ((pos + 7) / 8, bytes.size());
        // An empty group stores a count of 0, while a missing one stores nothing; the two must
        // stay distinct.
        const uint32 expected = group == 0 ? 2 : group == 2 ? 3 : 0;
        if (group == 3) {
            // No such group: the counts stay as they were.
            EXPECT_EQ(routing->nbCondSpeedCount, 0xA5);
            EXPECT_EQ(drawing.m_ucCondSpeedsCount, 99);
            continue;
        }
        ASSERT_EQ(routing->nbCondSpeedCount, expected);
        ASSERT_EQ(drawing.m_ucCondSpeedsCount, expected);
        for (uint32 i = 0; i < expected; ++i) {
            EXPECT_EQ(routing->arrCondSpeeds[i].nbSpeed, 10 * group + i);
            EXPECT_EQ(drawing.m_arrCondSpeeds[i].nbSpeed, 10 * group + i);
            EXPECT_EQ(routing->arrCondSpeeds[i].unTimeStart, 480);
            EXPECT_EQ(routing->arrCondSpeeds[i].unTimeEnd, 540);
        }

        qortest::ChunkSource source(bytes);
        uint64 accumulator = 0;
        pz::procedure<bool> refill = source.Refill(accumulator);
        uint32 counter = 0;
        DBReader::TLinkAllData chunked;
        ASSERT_TRUE(map.Reader().ParseConditionalLinkSpeeds(accumulator, refill, counter, chunked, group));
        EXPECT_EQ(chunked.m_ucCondSpeedsCount, expected);
        auto chunkedRouting = qortest::FilledRouting();
        qortest::ChunkSource source2(bytes);
        pz::procedure<bool> refill2 = source2.Refill(accumulator);
        counter = 0;
        ASSERT_TRUE(map.Reader().ParseConditionalLinkSpeeds(accumulator, refill2, counter, *chunkedRouting, group));
        EXPECT_EQ(counter, pos);
        EXPECT_EQ(chunkedRouting->nbCondSpeedCount, expected);
    }
}

TEST_F(LinkSpeedsTest, AGroupBeyondThirtyEntriesIsRefused)
{
    LinkRouteMap map(Groups(2));
    for (uint32 count : {30u, 31u}) {
        // The oversized group is the second one, and it has to fail the parse even when group 0 is
        // asked for and its entries are only skipped.
        for (uint8 group : {0, 1}) {
            SCOPED_TRACE(testing::Message() << count << " in group 1, asking for " << int(group));
            Bytes bytes = CondGroups({1, count});
            auto routing = qortest::FilledRouting();
            uint8* record = bytes.data();
            uint32 pos = 0;
            EXPECT_EQ(map.Reader().ParseConditionalLinkSpeeds(record, pos, *routing, group, uint32(bytes.size())), count <= 30);
            // 0xA5 is the filler left when no count was stored and is taken as 0 here; a count
            // that was stored may not pass 30, even after a failure.
            EXPECT_LE(routing->nbCondSpeedCount == 0xA5 ? 0 : routing->nbCondSpeedCount, 30);
        }
    }
    // The unified coding has the same limit.
    LinkRouteMap bytesMap(Groups(1, false));
    for (uint32 count : {30u, 31u}) {
        mapwriter::CMapBytes b;
        b.U8(count);
        // Each entry is speed, day mask, unit byte, start and end.
        for (uint32 i = 0; i < count; ++i)
            b.U8(10).U8(0).U8(0).VarUInt(1).VarUInt(2);
        Bytes bytes = b.Bytes();
        auto routing = qortest::FilledRouting();
        uint8* cursor = bytes.data();
        EXPECT_EQ(bytesMap.Reader().ParseConditionalLinkSpeeds_Uf(cursor, *routing, 0, uint32(bytes.size())), count <= 30) << count;
    }
}

TEST_F(LinkSpeedsTest, UnifiedEntriesStoreTheEnd)
{
    struct Case {
        uint8 unitByte;
        uint32 start, end;
        uint8 qualifier;
        uint16 timeStart, timeEnd;
    };
    // The unit byte keeps the qualifier in its two low bits and the unit above them: 0x0B is
    // qualifier 3 and unit 2, so 100 and 110 become 500 and 550 minutes. Unlike the bit form, the
    // entry holds the end itself and not a duration.
    const Case cases[] = {
        {0x05, 30, 38, 1, 450, 570},
        {0x0C, 30, 38, 0, 30, 38}, // unit 3
        {0x10, 30, 38, 0, 30, 38}, // unit 4: minutes as well
        {0x02, 7, 9, 2, 420, 540},
        {0x0B, 100, 110, 3, 500, 550},
    };
    LinkRouteMap map(Groups(2, false));
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.unitByte));
        // Group 0 with one entry that is dropped, group 1 with the case's entry.
        Bytes bytes = mapwriter::CMapBytes()
                          .U8(1).U8(99).U8(0).U8(0).VarUInt(1).VarUInt(2)
                          .U8(1).U8(45).U8(0x7F).U8(c.unitByte).VarUInt(c.start).VarUInt(c.end)
                          .U8(0xEE)
                          .Bytes();
        auto out = qortest::FilledRouting();
        uint8* cursor = bytes.data();
        ASSERT_TRUE(map.Reader().ParseConditionalLinkSpeeds_Uf(cursor, *out, 1, uint32(bytes.size())));
        EXPECT_EQ(cursor, bytes.data() + bytes.size() - 1);
        ASSERT_EQ(out->nbCondSpeedCount, 1);
        EXPECT_EQ(out->arrCondSpeeds[0].nbSpeed, 45);
        EXPECT_EQ(out->arrCondSpeeds[0].nbDayMask, 0x7F);
        EXPECT_EQ(out->arrCondSpeeds[0].nbQualifier, c.qualifier);
        EXPECT_EQ(out->arrCondSpeeds[0].unTimeStart, c.timeStart);
        EXPECT_EQ(out->arrCondSpeeds[0].unTimeEnd, c.timeEnd);
        // Cut short, the list fails.
        cursor = bytes.data();
        // Two bytes less take away the 0xEE byte and the one-byte end of the last entry. Group 0
        // is still complete, yet the failed list has to leave the cursor at its start and not
        // halfway.
        EXPECT_FALSE(map.Reader().ParseConditionalLinkSpeeds_Uf(cursor, *out, 1, uint32(bytes.size() - 2)));
        EXPECT_EQ(cursor, bytes.data());
    }
}

} // namespace MapDBReader_LinkSpeeds_test
} // namespace
