/*
 * Checks the way from an overlay data tile to a GeoJSON text, in single steps and as a whole. The
 * first tests decode a tile's head record and turn features into degrees with tb::MakeGeojsonFeat;
 * the later ones call tb::DecodeTileToGeojson, mostly through Convert. The head record locates the
 * features section by offset and size, the features refer to key and value texts in a separate
 * info stream by offset, and the tile id gives the corner their points are added to. A failed
 * conversion has to leave the output with its former size and position.
 */
#include <TileBuilder/Tile/InfoDecoder.h>
#include <TileBuilder/Tile/TileDecoder.h>

#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeIdOps.h>

#include <PayloadWriter/OverlayInfoStreamWriter.h>
#include <PayloadWriter/OverlayTileWriter.h>

#include "support/CaptureLog.h"
#include "support/InfoStreamTestSupport.h"
#include "support/PlatformFixture.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace TileGeojson_test {

using payloadwriter::OverlayDataTile;
using payloadwriter::OverlayFeature;
using payloadwriter::WriteInfoStream;
using payloadwriter::WriteOverlayDataTile;
using payloadwriter::WriteOverlayFeatures;

// Adds nothing to the shared fixture; the class of its own gives these tests their suite name.
class TileGeojsonTest : public qortest::PlatformTest {};

// Keys "name", "kind", "\xFF" and values "Alpha", "shop" at the offsets of their counts.
const uint32_t kName = 0, kKind = 8, kBadKey = 16, kAlpha = 0, kShop = 9;

// A text takes 4 bytes of count plus its characters, which gives the offsets above: "name" ends at
// 4 + 4 = 8, where "kind" starts, and "Alpha" ends at 4 + 5 = 9, where "shop" starts. Changing a
// text here moves the offsets of those after it. The key "\xFF" is not valid UTF-8 and does no
// harm until a feature refers to it.
std::string OverlayInfo()
{
    return WriteInfoStream({{"ores", qortest::InfoSectionBody(2.0f, 7)},
                            {"kres", qortest::KeyValBodyOf({"name", "kind", "\xFF"}, {"Alpha", "shop"})}});
}

// Points are deltas, as in the record. keys and values hold text offsets and are paired by
// position, so the first key goes with the first value; lists of different length can be passed on
// purpose.
OverlayFeature Feature(uint64_t id, const std::vector<std::pair<int32_t, int32_t>>& points, std::vector<uint32_t> keys = {},
                       std::vector<uint32_t> values = {})
{
    OverlayFeature f;
    f.id = id;
    for (const auto& p : points)
        f.points.push_back({p.first, p.second, false, 0});
    f.keys = std::move(keys);
    f.values = std::move(values);
    return f;
}

// Wraps a features section in a data tile and leaves the other fields at the writer's defaults.
// field2 is a parameter because one test probes its longest accepted length.
std::string Tile(const std::string& features, const std::string& field2 = "")
{
    OverlayDataTile tile;
    tile.features = features;
    tile.field2 = field2;
    return WriteOverlayDataTile(tile);
}

// OverlayInfo() decoded as the conversion decodes it; the bytes outlive the decoder.
struct TDecodedInfo {
    // Declared before the decoder on purpose: members are destroyed in reverse order, so the bytes
    // go last.
    std::string bytes = OverlayInfo();
    tb::COverlayInfoDecode decoder;
    bool ok = false;
    TDecodedInfo()
    {
        pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        // A constructor has no return value, so the result is kept in ok, and a test has to assert
        // it before using the decoder.
        ok = decoder.DecodeProviderInfo(in, pz::StringA("eng"));
    }
};

// Level 0, column 3, row 1: its corner is (61440, -95979520).
const uint64 kTileId = qttools::TTileIdOps::BuildID(3, 1, 0);

// geojson starts with a prefix and stands after it; what the call added.
struct TResult {
    bool ok;
    std::string added;
    bool prefixKept;
};

// Runs one conversion into a stream that already holds 6 bytes and stands behind them. The output
// is therefore appended, and a failed call must leave exactly those 6 bytes.
TResult Convert(const std::string& info, const std::string& tile)
{
    pz::BinMem geojson;
    geojson.Write("prefix", 6);
    pz::BinMem infoStream(const_cast<char*>(info.data()), static_cast<unsigned long>(info.size()), false);
    pz::BinMem tileStream(const_cast<char*>(tile.data()), static_cast<unsigned long>(tile.size()), false);
    TResult r;
    r.ok = tb::DecodeTileToGeojson(geojson, infoStream, kTileId, tileStream);
    const std::string all(reinterpret_cast<const char*>(geojson.GetBuffer()), static_cast<size_t>(geojson.GetSize()));
    // The position counts as well as the bytes: after success or failure the stream must stand at
    // its end, ready for the next write.
    r.prefixKept = all.compare(0, 6, "prefix") == 0 && geojson.Tell() == geojson.GetSize();
    // The minimum keeps substr from throwing when the output came back shorter than the prefix;
    // the result is then an empty text and prefixKept is false.
    r.added = all.substr(std::min<size_t>(6, all.size()));
    return r;
}

// A second, independent JSON reader.
bool PythonAccepts(const std::string& document)
{
    QProcess python;
    // json.tool reads standard input when it gets no file name and exits with a non-zero code when
    // the text does not parse. If the interpreter cannot be started the answer is false, so a
    // machine without it fails these tests instead of skipping the check.
    python.start("/usr/bin/python3", {"-m", "json.tool"});
    if (!python.waitForStarted(30000))
        return false;
    python.write(document.data(), qint64(document.size()));
    // Closing the channel gives the reader its end of input. Without it json.tool would go on
    // waiting and the call would end in the 30 second timeout.
    python.closeWriteChannel();
    // The exit code means something only after a normal exit, so the status is tested first.
    return python.waitForFinished(30000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
}

TEST_F(TileGeojsonTest, DataTileGoldenBothWays)
{
    // 5 head bytes, then field 1 = 1, field 2 = "ab", field 3 = the features 03 04, field 4 = 2.
    const std::string golden("\0\0\0\0\0"
                             "\x03\x08\x01\x12\x02"
                             "ab"
                             "\x1A\x02\x03\x04\x20\x02\x04",
                             19);
    // The golden text keeps "ab" in a literal of its own because a and b are hex digits and would
    // otherwise be read as part of the escape \x02.
    OverlayDataTile tile;
    tile.field1 = 1;
    tile.field2 = "ab";
    tile.features = std::string("\x03\x04", 2);
    tile.field4 = 2;
    EXPECT_EQ(WriteOverlayDataTile(tile), golden);

    tb::TData data;
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(data));
    pz::BinMem in(const_cast<char*>(golden.data()), static_cast<unsigned long>(golden.size()), false);
    // The 5 head bytes are not part of the record, so decoding has to start behind them.
    in.Seek(5, pz::Stream::eSeekStart);
    ASSERT_EQ(decoder->decode_all(in), pz::eDone);
    EXPECT_EQ(data.m_field1, 1u);
    EXPECT_STREQ(data.m_field2.GetPtr(), "ab");
    EXPECT_EQ(data.m_field4, 2u);
    // The offset counts from the start of the stream, not of the record: 5 head bytes, the begin
    // key, 2 bytes of field 1, 4 of field 2 and the key and count of field 3 make 5 + 1 + 2 + 4 +
    // 2 = 14. The section is located here, not decoded.
    EXPECT_EQ(data.m_featuresInfo.m_offset, 14);
    EXPECT_EQ(data.m_featuresInfo.m_size, 2u);

    // A head whose features section is missing or empty is no head.
    for (const std::string& head : {std::string("\x03\x08\x01\x20\x02\x04", 6), std::string("\x03\x1A\x00\x04", 4)}) {
        // The first head goes from field 1 straight to field 4; the second has field 3 with a
        // count of 0. Both are well framed, so it is the lacking section that keeps them from
        // eDone.
        tb::TData none;
        std::unique_ptr<pz::StructDecoder> d(pz::StructDecoder::create(none));
        pz::BinMem bytes(const_cast<char*>(head.data()), static_cast<unsigned long>(head.size()), false);
        EXPECT_NE(d->decode_all(bytes), pz::eDone) << head.size();
    }
}

TEST_F(TileGeojsonTest, FeaturesBecomeAbsoluteDegrees)
{
    const TDecodedInfo info;
    ASSERT_TRUE(info.ok);
    const tb::COverlayInfoDecode& decoder = info.decoder;

    // The points are given as tag, x, y. With the corner (1000, 2000) they add up to (1005, 2007)
    // and (1006, 2005), and 3200000 units make a degree, so the first x is 1005 / 3200000 =
    // 0.0003140625.
    tb::TSerialFeat f;
    f.m_id = 9;
    f.m_points.push_back({1, 5, 7});
    f.m_points.push_back({2, 1, -2});
    f.m_keyIdxs = {kName, kKind, kName};
    f.m_valueIdxs = {kAlpha, kShop, kShop};
    tb::TGeojsonFeat g;
    ASSERT_TRUE(tb::MakeGeojsonFeat(f, pz::Vec2<double>(1000, 2000), decoder, g));
    EXPECT_EQ(g.m_id, 9u);
    ASSERT_EQ(g.m_points.size(), 2u);
    EXPECT_EQ(g.m_points[0].m_x, 0.0003140625);
    EXPECT_EQ(g.m_points[0].m_y, 0.0006271875);
    EXPECT_EQ(g.m_points[1].m_x, 1006 / 3200000.0);
    EXPECT_EQ(g.m_points[1].m_y, 2005 / 3200000.0);
    EXPECT_EQ(g.m_points[1].m_tag, 2);
    ASSERT_EQ(g.m_properties.size(), 3u);
    // The repeated key "name" stays twice, in the order of the lists; properties are not merged as
    // a map would do.
    const char* const expected[3][2] = {{"name", "Alpha"}, {"kind", "shop"}, {"name", "shop"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(g.m_properties[i].first.GetPtr(), expected[i][0]);
        EXPECT_STREQ(g.m_properties[i].second.GetPtr(), expected[i][1]);
    }

    // Lists that do not pair up cost the feature its properties but not its place: the call still
    // succeeds. g still holds three properties from the call before, so the empty list also shows
    // that old content is cleared.
    f.m_valueIdxs.pop_back();
    ASSERT_TRUE(tb::MakeGeojsonFeat(f, pz::Vec2<double>(1000, 2000), decoder, g));
    EXPECT_TRUE(g.m_properties.empty()) << "three keys, two values";
    f.m_points.clear();
    EXPECT_FALSE(tb::MakeGeojsonFeat(f, pz::Vec2<double>(1000, 2000), decoder, g));
}

// The lists are sized once (growing by the foundation's rule would leave room for 4 of 3), and a
// feature without a point is not worked on: out is left empty.
TEST_F(TileGeojsonTest, FeatureListsAreSizedOnce)
{
    const TDecodedInfo info;
    ASSERT_TRUE(info.ok);
    const tb::COverlayInfoDecode& decoder = info.decoder;

    tb::TSerialFeat f;
    f.m_id = 9;
    // Three elements are needed for this check: with a count that growth happens to hit exactly,
    // the capacity would look right without any sizing up front.
    for (int i = 0; i < 3; ++i)
        f.m_points.push_back({0, 1, 1});
    f.m_keyIdxs = {kName, kKind, kName};
    f.m_valueIdxs = {kAlpha, kShop, kShop};
    tb::TGeojsonFeat g;
    ASSERT_TRUE(tb::MakeGeojsonFeat(f, pz::Vec2<double>(0, 0), decoder, g));
    EXPECT_EQ(g.m_points.capacity(), 3u);
    EXPECT_EQ(g.m_properties.capacity(), 3u);

    f.m_points.clear();
    EXPECT_FALSE(tb::MakeGeojsonFeat(f, pz::Vec2<double>(0, 0), decoder, g));
    // g was filled with id 9 and two full lists just before, so these values prove a reset and not
    // merely an untouched object.
    EXPECT_EQ(g.m_id, 0u);
    EXPECT_TRUE(g.m_points.empty());
    EXPECT_TRUE(g.m_properties.empty());
}

TEST_F(TileGeojsonTest, WritesTheCollection)
{
    // The first feature has two points, and the golden text carries just the first one. The second
    // is left out entirely. The third pairs three keys with two values, so it is written with
    // empty properties, and its id 2^63 comes out as the negative number with the same 64 bits.
    const std::string features = WriteOverlayFeatures({
        Feature(1, {{5, 7}, {1, -2}}, {kName, kKind}, {kAlpha, kShop}),
        Feature(2, {}), // no point to write it at
        Feature(uint64_t(1) << 63, {{0, 0}}, {kName, kKind, kName}, {kAlpha, kShop}),
    });
    const std::string golden = "{\n"
                               "  \"type\": \"FeatureCollection\",\n"
                               "  \"features\": [\n"
                               "    {\n"
                               "      \"type\": \"Feature\",\n"
                               "      \"id\": 1,\n"
                               "      \"geometry\": {\n"
                               "        \"type\": \"Point\",\n"
                               "        \"coordinates\": [\n"
                               "          0.019201562500000001615,\n" // (61440 + 5) / 3200000
                               "          -29.993597812499999122\n"   // (-95979520 + 7) / 3200000
                               "        ]\n"
                               "      },\n"
                               "      \"properties\": {\n"
                               "        \"name\": \"Alpha\",\n"
                               "        \"kind\": \"shop\"\n"
                               "      }\n"
                               "    },\n"
                               "    {\n"
                               "      \"type\": \"Feature\",\n"
                               "      \"id\": -9223372036854775808,\n"
                               "      \"geometry\": {\n"
                               "        \"type\": \"Point\",\n"
                               "        \"coordinates\": [\n"
                               "          0.019199999999999998318,\n"
                               "          -29.993600000000000705\n"
                               "        ]\n"
                               "      },\n"
                               "      \"properties\": {\n"
                               "\n"
                               "      }\n"
                               "    }\n"
                               "  ]\n"
                               "}\n";
    const TResult r = Convert(OverlayInfo(), Tile(features));
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.prefixKept);
    // Compared byte for byte, so indentation, the 20 digits of a coordinate and the blank line
    // inside empty properties are all part of what is pinned.
    EXPECT_EQ(r.added, golden);
    EXPECT_TRUE(PythonAccepts(r.added));
}

// Nothing is written unless a whole collection is; a feature that fails to decode is logged and
// the ones before it are written.
TEST_F(TileGeojsonTest, FailuresAreLoggedAndLeaveTheOutput)
{
    const std::string info = OverlayInfo();
    // One good feature of 10 bytes: begin key, 2 for the id, 6 for the point and the end key.
    const std::string one = WriteOverlayFeatures({Feature(1, {{5, 7}})});
    std::string headCut = Tile(one);
    headCut.pop_back();
    OverlayDataTile noSection;
    noSection.hasFeatures = false;
    // The section's place ends one byte after the tile: its count also covers the 3 bytes of
    // field 4 and the end key that follow the features.
    OverlayDataTile pastEnd;
    pastEnd.features = one;
    pastEnd.hasDeclaredFeaturesSize = true;
    // In numbers: the section starts at 5 + 1 + 2 + 2 = 10 and the tile is 10 + 10 + 3 = 23 bytes
    // long. The declared 14 bytes would end at 24, one byte too far.
    pastEnd.declaredFeaturesSize = one.size() + 3 + 1;
    // Guards that sum. If the writer laid out the tile differently, the case would no longer miss
    // the end by exactly one byte and would test something else.
    ASSERT_EQ(WriteOverlayDataTile(pastEnd).size(), 5 + 1 + 2 + 2 + one.size() + 3);
    // ok and logged are independent: a damaged head fails without a line from this function, while
    // a bad feature behind a good one is logged and the call still succeeds. Field 2 is probed on
    // both sides of its limit, 32 bytes accepted and 33 refused.
    const struct {
        const char* name;
        std::string info, tile;
        bool ok;
        const char* logged; // the one error line, or null for none
    } cases[] = {
        {"empty tile", info, "", false, "<tb::DecodeTileToGeojson> could not decode tile to geojson"},
        {"empty info", "", Tile(one), false, "<tb::DecodeTileToGeojson> could not decode tile to geojson"},
        {"bad info stream", std::string("ores\xFF\0\0\0\0\0\0\0", 12), Tile(one), false,
         "<tb::DecodeTileToGeojson> could not decode overlay info"},
        {"head record cut", info, headCut, false, nullptr},
        {"head field 2 of 33 bytes", info, Tile(one, std::string(33, 'x')), false, nullptr},
        {"head field 2 of 32 bytes", info, Tile(one, std::string(32, 'x')), true, nullptr},
        {"only the 5 head bytes", info, std::string(5, '\0'), false, nullptr},
        {"empty features section", info, Tile(""), false, nullptr},
        {"no features section", info, WriteOverlayDataTile(noSection), false, nullptr},
        {"features section one byte past the tile", info, WriteOverlayDataTile(pastEnd), false, nullptr},
        {"features that do not decode", info, Tile(std::string("\x03\x30\x05\x04", 4)), false,
         "<tb::DecodeTileToGeojson> tile decoding failed"},
        {"only featureless features", info, Tile(WriteOverlayFeatures({Feature(1, {})})), false, nullptr},
        {"a failing feature after a good one", info, Tile(one + std::string("\x03\x30\x05\x04", 4)), true,
         "<tb::DecodeTileToGeojson> tile decoding failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case and before the call, so the lines counted below belong to this
        // conversion alone.
        qortest::ScopedCaptureLog log;
        const TResult r = Convert(c.info, c.tile);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_TRUE(r.prefixKept);
        const std::vector<qortest::LogLine> lines = log.Matching("<tb::DecodeTileToGeojson>");
        // Asserted because lines[0] is read next; a null logged means that no line with this
        // prefix may appear.
        ASSERT_EQ(lines.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_NE(lines[0].text.find(c.logged), std::string::npos) << lines[0].text;
            EXPECT_EQ(lines[0].level, pz::Log::eError);
        }
        if (!c.ok) {
            EXPECT_EQ(r.added, "");
        } else {
            // The comma belongs to the search text: without it an id such as 10 would match as
            // well.
            EXPECT_NE(r.added.find("\"id\": 1,"), std::string::npos);
            EXPECT_TRUE(PythonAccepts(r.added));
        }
    }
}

// A text the JSON writer refuses (not UTF-8) would shift every key after it: the call fails and
// the output goes back to what it was.
TEST_F(TileGeojsonTest, ARefusedTextWritesNothing)
{
    for (const bool badKey : {true, false}) {
        SCOPED_TRACE(badKey ? "key" : "value");
        std::string info = OverlayInfo();
        // 0xC3 opens a two-byte UTF-8 sequence and "(" cannot continue it. This stream has one key
        // and one value, both at offset 0, so kName and kAlpha still refer to them.
        if (!badKey)
            info = WriteInfoStream({{"ores", qortest::InfoSectionBody(2.0f, 7)},
                                    {"kres", qortest::KeyValBodyOf({"name"}, {"\xC3("})}});
        // The good feature comes first, so the refusal strikes when part of the document is
        // already written and there is something to take back.
        const std::string tile =
            Tile(WriteOverlayFeatures({Feature(1, {{5, 7}}), Feature(2, {{1, 1}}, {badKey ? kBadKey : kName}, {kAlpha})}));
        const TResult r = Convert(info, tile);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.prefixKept);
        EXPECT_EQ(r.added, "");
    }
}

// Written at the caller's position before the end: a failure gives back the size and the position,
// not the bytes the partial document overwrote.
TEST_F(TileGeojsonTest, AFailureRestoresSizeAndPosition)
{
    const std::string info = OverlayInfo();
    const std::string tile =
        Tile(WriteOverlayFeatures({Feature(1, {{5, 7}}), Feature(2, {{1, 1}}, {kBadKey}, {kAlpha})}));
    pz::BinMem geojson;
    geojson.Write("prefix-and-a-tail", 17);
    // The stream holds 17 bytes and writing starts at 6. The opening lines of the document are
    // longer than the 11 bytes of tail, so the stream grows past 17 before the second feature's
    // key is refused, and giving back the size means cutting it again.
    geojson.Seek(6, pz::Stream::eSeekStart);
    pz::BinMem infoStream(const_cast<char*>(info.data()), static_cast<unsigned long>(info.size()), false);
    pz::BinMem tileStream(const_cast<char*>(tile.data()), static_cast<unsigned long>(tile.size()), false);
    EXPECT_FALSE(tb::DecodeTileToGeojson(geojson, infoStream, kTileId, tileStream));
    EXPECT_EQ(geojson.GetSize(), 17);
    EXPECT_EQ(geojson.Tell(), 6);
    // Just the 6 bytes before the starting position are compared; the tail may have been
    // overwritten.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(geojson.GetBuffer()), 6), "prefix");
}

} // namespace TileGeojson_test
} // namespace
