/*
 * Checks how a descriptors body is decoded into TDecodeDescr. A test fills a DescriptorsBody or
 * spells out the bytes by hand, and Decode runs a StructDecoder over them with the target object
 * as its destination; the test then reads the object's fields. Two golden tests hold the writer
 * and the decoder to the same literal bytes, so the tests that feed WriteDescriptorsBody output to
 * the decoder do not rest on the two merely agreeing with each other. Options are set on the
 * object before Decode, and decoding twice into one object shows what a later body resets.
 */
#include <TileBuilder/Tile/DecodeDescr.h>

#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

namespace {
namespace DecodeDescr_test {

using payloadwriter::DescriptorKey;
using payloadwriter::DescriptorsBody;
using payloadwriter::WriteDescriptorsBody;

std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }
std::string Str(const pz::StringA& s) { return std::string(s.GetPtr(), s.GetLength()); }

class DecodeDescrTest : public qortest::PlatformTest {};

// As the owner decodes a body: a main decoder over the record, to the body's end.
bool Decode(tb::TDecodeDescr& descr, const std::string& body)
{
    // BinMem takes a non-const pointer, hence the cast. Each call makes a new stream and a new
    // decoder, so whatever carries over between two calls lives in descr.
    pz::BinMem in(const_cast<char*>(body.data()), static_cast<unsigned long>(body.size()), false);
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(descr));
    // A decoder that could not be created and a status other than eDone both give false, so a
    // caller cannot tell the two apart.
    return decoder && decoder->decode_all(in) == pz::eDone;
}

// Builds values v0, v1, ... with counts 1, 2, ...; for values = 3 the last is v2 with count 3. The
// key's own count is fixed at 500, unlike the number of values used here, so a mix-up of m_count
// and m_allValuesCount shows.
DescriptorKey KeyWithValues(const std::string& key, int values)
{
    DescriptorKey k{key, 500, 2, {}};
    for (int i = 0; i < values; ++i)
        k.values.emplace_back("v" + std::to_string(i), uint64_t(i + 1));
    return k;
}

// A key decoded whole: its text, counts and type, and every value record in stream order.
void ExpectKey(const tb::TKeyStats& key, const DescriptorKey& expected)
{
    EXPECT_EQ(Str(key.m_key), expected.key);
    EXPECT_EQ(key.m_count, expected.count);
    EXPECT_EQ(key.m_valuesType, expected.valuesType);
    // Holds while no option drops values, so this helper fits bodies decoded with the default
    // options and few values; the limit test makes its own checks.
    EXPECT_EQ(key.m_allValuesCount, expected.values.size());
    // Stops before the loop indexes past the shorter list. A fatal failure here leaves this helper
    // only, and the calling test runs on.
    ASSERT_EQ(key.m_values.size(), expected.values.size());
    for (size_t i = 0; i < expected.values.size(); ++i) {
        EXPECT_EQ(Str(key.m_values[i].m_value), expected.values[i].first) << "value " << i;
        EXPECT_EQ(key.m_values[i].m_count, expected.values[i].second) << "value " << i;
    }
}

TEST_F(DecodeDescrTest, GoldenBoxBothWays)
{
    // Box (-1, 2, -2147483648, 0): zig-zag 1, 4, 4294967295, 0.
    const std::string golden = Bytes({0x03, 0x0A, 0x0C, 0x08, 0x01, 0x10, 0x04, 0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F,
                                      0x20, 0x00, 0x04});
    // In the golden bytes 03 opens the record and 04 closes it. 0A 0C announces 12 bytes of box: 2
    // + 2 + 6 + 2, the right edge taking a one-byte key and a five-byte varint.
    DescriptorsBody body;
    body.hasBox = true;
    body.box[0] = -1;
    body.box[1] = 2;
    // Written as a subtraction because 2147483648 does not fit a 32-bit int, so negating that
    // literal would not give an int.
    body.box[2] = -2147483647 - 1;
    body.box[3] = 0;
    EXPECT_EQ(WriteDescriptorsBody(body), golden);

    tb::TDecodeDescr descr;
    ASSERT_TRUE(Decode(descr, golden));
    EXPECT_EQ(descr.m_bbox.m_left, -1);
    EXPECT_EQ(descr.m_bbox.m_top, 2);
    EXPECT_EQ(descr.m_bbox.m_right, -2147483648LL);
    EXPECT_EQ(descr.m_bbox.m_bottom, 0);
}

TEST_F(DecodeDescrTest, GoldenKeyWithAValueBothWays)
{
    // Key record (4): key "k", count 2, values type 1, one value record (4): "v", count 5.
    const std::string golden = Bytes({0x03, 0x22, 0x0E, 0x0A, 0x01, 'k', 0x10, 0x02, 0x18, 0x01, 0x22, 0x05, 0x0A,
                                      0x01, 'v', 0x10, 0x05, 0x04});
    // The lengths nest: the value record is 3 + 2 = 5 bytes, and the key record is 3 + 2 + 2 + 2 +
    // 5 = 14, the 0x0E above. A longer key or value text changes these lengths as well as its own.
    const DescriptorKey key{"k", 2, 1, {{"v", 5}}};
    DescriptorsBody body;
    body.keys = {key};
    EXPECT_EQ(WriteDescriptorsBody(body), golden);

    tb::TDecodeDescr descr;
    ASSERT_TRUE(Decode(descr, golden));
    ASSERT_EQ(descr.m_keyStats.size(), 1u);
    ExpectKey(descr.m_keyStats[0], key);
    EXPECT_TRUE(descr.m_geomStats.empty());
}

TEST_F(DecodeDescrTest, EveryTopLevelFieldAndNestedRecordIsStored)
{
    DescriptorsBody body;
    body.hasCentre = true;
    body.centre[0] = -100;
    body.centre[1] = 250;
    body.centre[2] = 7;
    body.withThird = true; // read and dropped
    // Kind 1 has a name in tileGeometry and kind 7 has none; below, only the first is used as an
    // index into that table.
    body.geometry = {{1, 10}, {7, 3}};
    const DescriptorKey amenity{"amenity", 42, 3, {{"cafe", 40}, {"bar", 2}}};
    body.keys = {amenity};
    body.hasSourceDataId = true;
    body.sourceDataId = 9;
    body.sourceType = "osm";
    body.hasGroupId = true;
    // The two ids differ, 9 and 11, so storing one in the other's field would fail the checks.
    body.groupId = 11;

    tb::TDecodeDescr descr;
    ASSERT_TRUE(Decode(descr, WriteDescriptorsBody(body)));
    EXPECT_EQ(descr.m_centre.x, -100.0);
    EXPECT_EQ(descr.m_centre.y, 250.0);
    ASSERT_EQ(descr.m_geomStats.size(), 2u);
    EXPECT_EQ(descr.m_geomStats[0].m_geomType, 1);
    EXPECT_STREQ(tb::tileGeometry[descr.m_geomStats[0].m_geomType], "Point");
    EXPECT_EQ(descr.m_geomStats[1].m_geomType, 7) << "a kind without a name is stored as it is";
    EXPECT_EQ(descr.m_geomStats[1].m_count, 3u);
    ASSERT_EQ(descr.m_keyStats.size(), 1u);
    ExpectKey(descr.m_keyStats[0], amenity);
    EXPECT_EQ(descr.m_sourceDataId, 9u);
    EXPECT_EQ(Str(descr.m_sourceType), "osm");
    EXPECT_EQ(descr.m_groupId, 11u);
    // No box in the body: the empty one.
    EXPECT_EQ(descr.m_bbox.m_left, 2147483647);
    // The empty box is inverted: left is the largest 32-bit value and right the smallest, top the
    // smallest and bottom the largest. A reader can tell it from a real box by left > right.
    EXPECT_EQ(descr.m_bbox.m_top, -2147483648LL);
    EXPECT_EQ(descr.m_bbox.m_right, -2147483648LL);
    EXPECT_EQ(descr.m_bbox.m_bottom, 2147483647);
}

TEST_F(DecodeDescrTest, ValueRecordsAreKeptUpToTheLimitAndAllCounted)
{
    struct Case {
        bool decodeValues;
        uint32 maxValues;
        size_t kept;
        uint64 all;
    };
    // With 150 values and a limit of 100, 100 are kept and 150 counted. A limit of 0 keeps none
    // but still counts all 150, so 0 does not mean unlimited. With m_decodeValues off the values
    // are not even counted, and a limit of 200 keeps all 150.
    const Case cases[] = {{true, 100, 100, 150}, {true, 0, 0, 150}, {false, 100, 0, 0}, {true, 200, 150, 150}};
    DescriptorsBody body;
    body.keys = {KeyWithValues("a", 150), KeyWithValues("b", 3)};
    const std::string bytes = WriteDescriptorsBody(body);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.decodeValues) + " " + std::to_string(c.maxValues));
        tb::TDecodeDescr descr;
        tb::TOptionsDecodeDescr options;
        options.m_decodeValues = c.decodeValues;
        options.m_maxValues = c.maxValues;
        // Has to come before Decode, since the limit acts while the value records are being read.
        descr.SetOptions(options);
        ASSERT_TRUE(Decode(descr, bytes));
        ASSERT_EQ(descr.m_keyStats.size(), 2u);
        const tb::TKeyStats& a = descr.m_keyStats[0];
        EXPECT_EQ(Str(a.m_key), "a") << "the key's own fields are read in every case";
        EXPECT_EQ(a.m_count, 500u);
        EXPECT_EQ(a.m_valuesType, 2);
        EXPECT_EQ(a.m_values.size(), c.kept);
        EXPECT_EQ(a.m_allValuesCount, c.all);
        // The kept values are the first ones of the stream: with a limit of 100 these are v0 to
        // v99.
        for (size_t i = 0; i < a.m_values.size(); ++i)
            ASSERT_EQ(Str(a.m_values[i].m_value), "v" + std::to_string(i)) << "stream order";
        // The count starts again at the next key.
        EXPECT_EQ(descr.m_keyStats[1].m_allValuesCount, c.decodeValues ? 3u : 0u);
        // Key "b" has 3 values, so limits 100 and 200 keep 3 and limit 0 keeps none. A limit used
        // up by the 150 values of "a" would leave "b" short.
        EXPECT_EQ(descr.m_keyStats[1].m_values.size(), c.decodeValues ? std::min<size_t>(3, c.maxValues) : 0u);
    }
}

TEST_F(DecodeDescrTest, ASecondBodyReplacesListsIdsSourceAndBoxButNotTheCentre)
{
    DescriptorsBody first;
    first.hasBox = true;
    first.box[0] = 1;
    first.hasCentre = true;
    first.centre[0] = 5;
    first.centre[1] = 6;
    first.geometry = {{2, 1}};
    first.keys = {KeyWithValues("k", 1)};
    first.hasSourceDataId = true;
    first.sourceDataId = 3;
    first.sourceType = "src";
    first.hasGroupId = true;
    first.groupId = 4;
    // Carries geometry alone, so each other field checked below shows what happens to a value the
    // second body does not mention.
    DescriptorsBody second;
    second.geometry = {{3, 9}};

    tb::TDecodeDescr descr;
    ASSERT_TRUE(Decode(descr, WriteDescriptorsBody(first)));
    ASSERT_TRUE(Decode(descr, WriteDescriptorsBody(second)));
    ASSERT_EQ(descr.m_geomStats.size(), 1u);
    EXPECT_EQ(descr.m_geomStats[0].m_geomType, 3);
    EXPECT_TRUE(descr.m_keyStats.empty());
    EXPECT_EQ(descr.m_sourceDataId, 0u);
    EXPECT_EQ(descr.m_groupId, 0u);
    EXPECT_TRUE(descr.m_sourceType.IsEmpty());
    EXPECT_EQ(descr.m_bbox.m_left, 2147483647);
    // The centre is the exception: it is not reset, so an object reused for a body without a
    // centre still reports the earlier 5, 6.
    EXPECT_EQ(descr.m_centre.x, 5.0);
    EXPECT_EQ(descr.m_centre.y, 6.0);
}

TEST_F(DecodeDescrTest, MalformedBodiesFail)
{
    const std::string whole = WriteDescriptorsBody(DescriptorsBody{});
    // Each body breaks one rule. In the second, the inner key 0A says field 1 is length-delimited
    // where the golden box has 08, a varint. In the third, 1A does the same to the point's third
    // coordinate, whose type matters although its value is dropped. In the fourth, 5 bytes are
    // announced and 2 remain.
    const std::string cases[] = {
        Bytes({0x03, 0x28, 0x01}),             // ends inside the record
        Bytes({0x03, 0x0A, 0x02, 0x0A, 0x00, 0x04}), // box field 1 as a length
        Bytes({0x03, 0x12, 0x02, 0x1A, 0x00, 0x04}), // point field 3 as a length
        Bytes({0x03, 0x32, 0x05, 'a', 0x04}),  // source type longer than the body
        Bytes({0x28, 0x01, 0x04}),             // no start key
    };
    for (const std::string& bytes : cases) {
        tb::TDecodeDescr descr;
        EXPECT_FALSE(Decode(descr, bytes)) << testing::PrintToString(bytes);
    }
    // The bytes 48 05 are field 9 as a varint with value 5; the decoder steps over it and still
    // reaches the closing 04.
    tb::TDecodeDescr descr;
    EXPECT_TRUE(Decode(descr, Bytes({0x03, 0x48, 0x05, 0x04}))) << "an unknown field is skipped";
}

} // namespace DecodeDescr_test
} // namespace
