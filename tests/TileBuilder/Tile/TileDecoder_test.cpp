/*
 * Checks how an overlay tile is taken apart: where its sections lie, what a feature record decodes
 * to and which triangle lists survive. Input comes from the payload writers or is spelled out byte
 * by byte, which pins the exact format. Feature tests go through Decode, which runs the struct
 * decoder over a tb::TGeoTileDec and then ends the tile, so the assertions see the state a
 * consumer would get. The cases sit in tables, and SCOPED_TRACE adds a case's name to its
 * failures.
 */
#include <TileBuilder/Tile/TileDecoder.h>

#include <Platform/IO/MemStream.h>

#include <PayloadWriter/OverlayTileWriter.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace TileDecoder_test {

using payloadwriter::OverlayFeature;
using payloadwriter::OverlayPoint;
using payloadwriter::WriteOverlayFeature;
using payloadwriter::WriteOverlayFeatures;
using payloadwriter::WriteOverlayTile;

class TileDecoderTest : public qortest::PlatformTest {};

// Treat the stream as a view of the string: the string has to stay alive and unchanged while the
// stream is in use, so do not pass a temporary. The constructor takes a mutable pointer, hence the
// const_cast. The length comes from size(), so zero bytes inside the data count.
pz::BinMem View(const std::string& bytes)
{
    return pz::BinMem(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
}

// EndTile runs whatever decode_all returned, because triangle lists are checked there and partly
// read features need that check too. The status is returned afterwards, so a test can look at a
// failure and at the features it left behind.
pz::DecStat Decode(const std::string& bytes, tb::TGeoTileDec& features)
{
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(features));
    pz::BinMem in = View(bytes);
    const pz::DecStat result = decoder->decode_all(in);
    features.EndTile();
    return result;
}

// Copies into a standard vector so that gtest can compare a list with an expected one and print
// both.
template <class T> std::vector<T> Std(const pz::vector<T>& v)
{
    return std::vector<T>(v.begin(), v.end());
}

// Points go in as the record stores them: the first relative to the tile corner, a later one
// relative to the point before it. {5, 7}, {1, -2} thus stands for corner + (5, 7) and corner +
// (6, 5). They carry no tag; a test that needs one sets hasTag and tag afterwards.
OverlayFeature WithPoints(const std::vector<std::pair<int32_t, int32_t>>& points)
{
    OverlayFeature f;
    for (const auto& p : points)
        f.points.push_back({p.first, p.second, false, 0});
    return f;
}

TEST_F(TileDecoderTest, SectionsAreBoundedByTheTile)
{
    // A 2.0 tile is an 8-byte info size, the info, an 8-byte features size and the features. With
    // 10 bytes of info the features start at 8 + 10 + 8 = 26, the offset the good 2.0 cases
    // expect. A 1.1 tile has no such sizes, so its features run from 0 to the end.
    const std::string info = "0123456789";
    const std::string features = WriteOverlayFeature({});
    const std::string tile = WriteOverlayTile(info, features);
    // Without its last byte the tile holds one byte less than its features size declares. A tile
    // written with empty features ends in that size, so replacing the last 8 bytes below changes
    // the size and nothing else.
    std::string featuresPast = tile;
    featuresPast.resize(tile.size() - 1);
    std::string featuresHuge = WriteOverlayTile(info, "");
    featuresHuge.replace(featuresHuge.size() - 8, 8, std::string(8, '\xFF'));
    // False info sizes. With 18 the info would end at 8 + 18 = 26, where the features begin, and
    // 19 goes one byte further. The huge one probes overflow: 8 + (2^64 - 1) wraps to 7, so a
    // check that adds before it compares would accept it. The huge features size does the same at
    // 26, wrapping to 25.
    const uint64_t pastEnd = info.size() + 9, huge = ~uint64_t(0), fits = info.size() + 8;
    const struct {
        const char* name;
        std::string bytes;
        float version;
        bool ok;
        uint64 infoSize, featuresOffset, featuresSize;
        long left; // where a good tile leaves the stream
    } cases[] = {
        {"1.1: all features", tile, 1.1f, true, 0, 0, tile.size(), 0},
        {"2.0", tile, 2.0f, true, 10, 26, features.size(), 26},
        {"2.0, nothing after the features size", WriteOverlayTile(info, ""), 2.0f, true, 10, 26, 0, 26},
        {"2.0, info past the end", WriteOverlayTile(info, features, &pastEnd), 2.0f, false, 0, 0, 0, 0},
        {"2.0, info size 2^64 - 1", WriteOverlayTile(info, features, &huge), 2.0f, false, 0, 0, 0, 0},
        {"2.0, no room for the features size", WriteOverlayTile(info, features, &fits), 2.0f, false, 0, 0, 0, 0},
        {"2.0, features past the end", featuresPast, 2.0f, false, 0, 0, 0, 0},
        {"2.0, features size 2^64 - 1", featuresHuge, 2.0f, false, 0, 0, 0, 0},
        {"2.0, shorter than a size", std::string("\x01\0\0", 3), 2.0f, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pz::BinMem in = View(c.bytes);
        // Starting at 2 shows that the sections are found from the start of the tile and not from
        // the current position: afterwards the stream stands at 0 for 1.1 and at 26 for 2.0.
        in.Seek(2, pz::Stream::eSeekStart);
        // Preset to 9 so that an output left unset cannot pass for the 0 that several cases
        // expect.
        uint64 infoOffset = 9, infoSize = 9, featuresOffset = 9, featuresSize = 9;
        ASSERT_EQ(tb::GetTileSections(in, c.version, infoOffset, infoSize, featuresOffset, featuresSize), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(infoOffset, 0u);
        EXPECT_EQ(infoSize, c.infoSize);
        EXPECT_EQ(featuresOffset, c.featuresOffset);
        EXPECT_EQ(featuresSize, c.featuresSize);
        EXPECT_EQ(in.Tell(), c.left);
    }
}

TEST_F(TileDecoderTest, GoldenFeatureBothWays)
{
    // In the first golden 22 04 opens a point of 4 bytes, 18 14 is its x and 20 28 its y.
    // Coordinates are zig-zag coded: 10 is stored as 20 (0x14), 20 as 40 (0x28) and, in the second
    // golden, -2 as 3. Keys and values are packed lists, 32 01 00 and 3A 01 04, left out when
    // empty. The explicit lengths keep the zero bytes, where a plain C string would end.
    OverlayFeature keyed = WithPoints({{10, 20}});
    keyed.id = 1;
    keyed.keys = {0};
    keyed.values = {4};
    const struct {
        const char* name;
        std::string golden;
        OverlayFeature feature;
        std::vector<std::pair<double, double>> stored;
        std::vector<uint32> keys, values;
    } cases[] = {
        {"a point (10, 20) with key 0 and value 4",
         std::string("\x03\x08\x01\x22\x04\x18\x14\x20\x28\x32\x01\x00\x3A\x01\x04\x04", 16), keyed,
         {{10, 20}}, {0}, {4}},
        // Negative deltas: a zig-zag slip shared by writer and reader would pass a round trip.
        {"points (5, 7), (1, -2), (1, -2)",
         std::string("\x03\x08\x00\x22\x04\x18\x0A\x20\x0E"
                     "\x22\x04\x18\x02\x20\x03\x22\x04\x18\x02\x20\x03\x04",
                     22),
         WithPoints({{5, 7}, {1, -2}, {1, -2}}), {{5, 7}, {1, -2}, {1, -2}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WriteOverlayFeature(c.feature), c.golden);

        tb::TGeoTileDec features;
        ASSERT_EQ(Decode(c.golden, features), pz::eDone);
        ASSERT_EQ(features.size(), 1u);
        EXPECT_EQ(features[0].m_id, c.feature.id);
        // Sizes are asserted rather than expected before indexing, since a shorter list would be
        // read past its end.
        ASSERT_EQ(features[0].m_points.size(), c.stored.size());
        for (size_t i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ(features[0].m_points[i].m_x, c.stored[i].first);
            EXPECT_EQ(features[0].m_points[i].m_y, c.stored[i].second);
        }
        EXPECT_EQ(Std(features[0].m_keyIdxs), c.keys);
        EXPECT_EQ(Std(features[0].m_valueIdxs), c.values);
    }
}

TEST_F(TileDecoderTest, FeatureRecords)
{
    // The values sit at the edges: the id fills all 64 bits and the box holds both ends of the
    // 32-bit range. -2147483647 - 1 spells the smallest int because 2147483648 by itself does not
    // fit one.
    OverlayFeature full = WithPoints({{5, 7}, {1, -2}, {1, -2}});
    full.id = 0xFFFFFFFFFFFFFFFFull;
    full.hasBox = true;
    full.box[0] = -3;
    full.box[1] = 4;
    full.box[2] = 2147483647;
    full.box[3] = -2147483647 - 1;
    full.hasCentre = true;
    full.centre[0] = -11;
    full.centre[1] = 12;
    full.points[1].hasTag = true;
    full.points[1].tag = 3;
    full.triangles = {0, 1, 2};
    OverlayFeature second;
    second.id = 2;

    using Check = std::function<void(const tb::TGeoTileDec&)>;
    // count is what the container holds afterwards, also after a failure. A record that has begun
    // counts, so a good record followed by a failing one gives 2. The failing one has key 30,
    // field 6 as a single varint, where the packed list has key 32. Geometry is zig-zag coded too:
    // varint 8 gives 4, and varint 1 gives -1, which the unsigned byte holds as 255.
    const struct {
        const char* name;
        std::string bytes;
        pz::DecStat result;
        size_t count;
        Check check;
    } cases[] = {
        {"every field", WriteOverlayFeature(full), pz::eDone, 1,
         [](const tb::TGeoTileDec& d) {
             const tb::TSerialFeat& f = d[0];
             EXPECT_EQ(f.m_id, 0xFFFFFFFFFFFFFFFFull);
             EXPECT_EQ(f.m_bbox.m_left, -3);
             EXPECT_EQ(f.m_bbox.m_top, 4);
             EXPECT_EQ(f.m_bbox.m_right, 2147483647);
             EXPECT_EQ(f.m_bbox.m_bottom, -2147483648LL);
             EXPECT_EQ(f.m_centre.x, -11.0);
             EXPECT_EQ(f.m_centre.y, 12.0);
             EXPECT_EQ(Std(f.m_triangleIdxs), std::vector<uint16>({0, 1, 2}));
             ASSERT_EQ(f.m_points.size(), 3u);
             EXPECT_EQ(f.m_points[1].m_tag, 3);
             // Stored as read; a consumer adds the corner (1000, 2000) and the points before.
             const double stored[3][2] = {{5, 7}, {1, -2}, {1, -2}};
             const double absolute[3][2] = {{1005, 2007}, {1006, 2005}, {1007, 2003}};
             double x = 1000, y = 2000;
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(f.m_points[i].m_x, stored[i][0]);
                 EXPECT_EQ(f.m_points[i].m_y, stored[i][1]);
                 x += f.m_points[i].m_x;
                 y += f.m_points[i].m_y;
                 EXPECT_EQ(x, absolute[i][0]);
                 EXPECT_EQ(y, absolute[i][1]);
             }
         }},
        {"geometry varint 8 is a polygon", std::string("\x03\x10\x08\x04", 4), pz::eDone, 1,
         [](const tb::TGeoTileDec& d) { EXPECT_EQ(d[0].m_geomType, 4); }},
        {"geometry varint 4 is a line", std::string("\x03\x10\x04\x04", 4), pz::eDone, 1,
         [](const tb::TGeoTileDec& d) { EXPECT_EQ(d[0].m_geomType, 2); }},
        {"geometry varint 1 is -1", std::string("\x03\x10\x01\x04", 4), pz::eDone, 1,
         [](const tb::TGeoTileDec& d) { EXPECT_EQ(d[0].m_geomType, 255); }},
        // An 8-bit zig-zag takes the varint's low byte: 300 is 44, that is 22.
        {"geometry varint 300 is 22", std::string("\x03\x10\xAC\x02\x04", 5), pz::eDone, 1,
         [](const tb::TGeoTileDec& d) { EXPECT_EQ(d[0].m_geomType, 22); }},
        {"keys twice append", std::string("\x03\x32\x03\x01\x02\x03\x32\x02\x04\x05\x04", 11), pz::eDone, 1,
         [](const tb::TGeoTileDec& d) { EXPECT_EQ(Std(d[0].m_keyIdxs), std::vector<uint32>({1, 2, 3, 4, 5})); }},
        {"point fields 1 and 2 are skipped", std::string("\x03\x22\x08\x08\x09\x10\x0B\x18\x0A\x20\x0E\x04", 12),
         pz::eDone, 1,
         [](const tb::TGeoTileDec& d) {
             // The point is 8 bytes long. Its fields 1 and 2 (08 09 and 10 0B) are stepped over,
             // and 18 0A and 20 0E after them still give 5 and 7.
             ASSERT_EQ(d[0].m_points.size(), 1u);
             EXPECT_EQ(d[0].m_points[0].m_x, 5.0);
             EXPECT_EQ(d[0].m_points[0].m_y, 7.0);
             EXPECT_EQ(d[0].m_points[0].m_tag, 0);
         }},
        {"two records in order", WriteOverlayFeatures({full, second}), pz::eDone, 2,
         [](const tb::TGeoTileDec& d) {
             EXPECT_EQ(d[0].m_id, 0xFFFFFFFFFFFFFFFFull);
             EXPECT_EQ(d[1].m_id, 2u);
         }},
        {"no fields: the default feature", std::string("\x03\x04", 2), pz::eDone, 1,
         [](const tb::TGeoTileDec& d) {
             const tb::TSerialFeat& f = d[0];
             EXPECT_EQ(f.m_id, 0u);
             EXPECT_EQ(f.m_geomType, 0);
             EXPECT_TRUE(f.m_points.empty() && f.m_triangleIdxs.empty() && f.m_keyIdxs.empty() && f.m_valueIdxs.empty());
             // The default box is inside out, with left beyond right and top below bottom, so a
             // feature without a box differs from one whose box is really 0, 0, 0, 0.
             EXPECT_EQ(f.m_bbox.m_left, 2147483647);
             EXPECT_EQ(f.m_bbox.m_top, -2147483648LL);
             EXPECT_EQ(f.m_bbox.m_right, -2147483648LL);
             EXPECT_EQ(f.m_bbox.m_bottom, 2147483647);
             EXPECT_EQ(f.m_centre.x, 0.0);
             EXPECT_EQ(f.m_centre.y, 0.0);
         }},
        {"an empty section is an incomplete record", std::string(), pz::eNeedMore, 0, nullptr},
        {"a packed field as a single varint fails", std::string("\x03\x08\x01\x04\x03\x30\x05\x04", 8), pz::eFailed, 2,
         [](const tb::TGeoTileDec& d) { EXPECT_EQ(d[0].m_id, 1u) << "the complete feature stays"; }},
        {"a point running past the section is incomplete", std::string("\x03\x08\x07\x22\x09\x18", 6), pz::eNeedMore, 1,
         [](const tb::TGeoTileDec& d) { EXPECT_EQ(d[0].m_id, 7u) << "the fields read stay"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tb::TGeoTileDec features;
        EXPECT_EQ(Decode(c.bytes, features), c.result);
        ASSERT_EQ(features.size(), c.count);
        // The empty-section case has no check, and calling an empty std::function would throw.
        if (c.check)
            c.check(features);
    }
}

// Consumers index the points with the triangle list: one that is not whole triangles of points
// the feature has is dropped when the tile's decode ends, whether or not the decode completed.
TEST_F(TileDecoderTest, TrianglesOutsideThePointsAreDropped)
{
    const struct {
        const char* name;
        std::vector<uint32_t> triangles;
        bool kept;
    } cases[] = {
        {"whole and inside", {0, 1, 2, 2, 1, 0}, true},
        {"an index at the point count", {0, 1, 3}, false},
        {"an index far beyond", {0, 65535, 1}, false},
        {"not a multiple of three", {0, 1}, false},
    };
    // The second round drops the end key, so decode_all reports eNeedMore, and the same lists must
    // still be kept or dropped.
    for (const bool cut : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (cut ? ", record cut" : ""));
            // Three points allow the indices 0 to 2, so 3 is the first one outside and 65535, the
            // largest a uint16 index can hold, the last.
            OverlayFeature f = WithPoints({{1, 1}, {2, 2}, {3, 3}});
            f.triangles = c.triangles;
            std::string bytes = WriteOverlayFeature(f);
            if (cut)
                bytes.pop_back(); // the end key
            tb::TGeoTileDec features;
            EXPECT_EQ(Decode(bytes, features), cut ? pz::eNeedMore : pz::eDone);
            ASSERT_EQ(features.size(), 1u);
            EXPECT_EQ(features[0].m_points.size(), 3u);
            // One bad index empties the whole list, not just its own triangle, while the 3 points
            // stay.
            EXPECT_EQ(features[0].m_triangleIdxs.size(), c.kept ? c.triangles.size() : 0u);
        }
    }
}

} // namespace TileDecoder_test
} // namespace
