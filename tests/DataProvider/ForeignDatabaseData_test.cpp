/*
 * Pins down the byte format of foreign tiles and what a data tile makes of the decoded features.
 * The format tests hold the payload writer, the decoder and, where installed, protoc against the
 * same fixed bytes, and feed the decoder empty, cut and wrongly typed payloads. The data tile
 * tests write features, decode them and hand a tile the string pool followed by the features, then
 * read back vertices, triangles, labels and texts. Data objects depend on their tile, its pool and
 * its data source, and several tests take one of these away.
 */
#include <DataProvider/ForeignDatabaseData.h>
#include <PayloadWriter/ForeignTileWriter.h>
#include <QTreeTools/QTreeDef.h>

#include "support/PlatformFixture.h"
#include "support/ProgramOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace ForeignDatabaseData_test {

using Tile = dp::CFdwDataSource::CFdwDataTile;
using Data = Tile::CFdwData;
using Feature = Data::TFdwFeature;
using payloadwriter::ForeignCoordinate;
using payloadwriter::ForeignFeature;

constexpr uint64 kTile = 0x80;

struct Decoded {
    pz::DecStat status = pz::eFailed;
    dp::TFdwTileDecode tile;
};

// Runs one payload through a decoder bound to the returned tile. The result lives on the heap, so
// the tile the decoder fills is the very object the caller gets, along with whatever was decoded
// before a failure.
std::unique_ptr<Decoded> Decode(const std::string& bytes)
{
    std::unique_ptr<Decoded> out(new Decoded);
    pz::BinMem stream(const_cast<char*>(bytes.data()), bytes.size(), false);
    std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(out->tile));
    if (decoder)
        out->status = decoder->decode_all(stream);
    return out;
}

// Built with an explicit size because the pool is binary: four little-endian length bytes stand
// before each text, and their zeros would end a C string. With "name" taking 4 + 4 bytes, "X"
// starts at offset 8.
std::string Pool(const pz::BinMem& pool) { return std::string(reinterpret_cast<const char*>(pool.GetBuffer()), pool.GetSize()); }

// One polygon of three vertices with a key, a value, a count, triangles and clip indices; the
// pool holds "name" at 0 and "X" at 8.
const std::string kGolden("\x03\x0A\x25"
                          "\x08\x05\x10\x08"
                          "\x1A\x04\x08\x02\x10\x01"
                          "\x1A\x04\x08\x03\x10\x04"
                          "\x1A\x02\x10\x06"
                          "\x22\x01\x00\x2A\x01\x08\x30\x06"
                          "\x3A\x03\x00\x01\x02\x42\x02\x01\x02"
                          "\x12\x0D\x04\x00\x00\x00name\x01\x00\x00\x00X"
                          "\x04",
                          56);

// Describes the same feature as kGolden in the writer's terms. Vertices are deltas, and signed
// numbers are zigzag coded, so geometry type 4 appears as byte 08 and count 3 as 06. The third
// vertex flags its x as absent, which leaves its record at two bytes, 10 06.
ForeignFeature GoldenFeature()
{
    ForeignFeature f;
    f.id = 5;
    f.hasGeometryType = true;
    f.geometryType = 4;
    f.coordinates = {{1, -1}, {-2, 2}, {0, 3, false, true}};
    f.keyOffsets = {0};
    f.valueOffsets = {8};
    f.hasCount = true;
    f.count = 3;
    f.triangles = {0, 1, 2};
    f.clipIndices = {1, 2};
    return f;
}

class ForeignTileFormat : public qortest::PlatformTest {};

// The bytes are fixed in the source, so a mistake made alike in the writer and the decoder still
// shows, which a plain round trip would miss.
TEST_F(ForeignTileFormat, GoldenBytesBothWays)
{
    const std::string pool = payloadwriter::WriteForeignStringPool({"name", "X"}, nullptr);
    EXPECT_EQ(payloadwriter::WriteForeignTile({GoldenFeature()}, &pool), kGolden);

    const std::unique_ptr<Decoded> d = Decode(kGolden);
    ASSERT_EQ(d->status, pz::eDone);
    ASSERT_EQ(d->tile.features.size(), 1u);
    const Feature& f = d->tile.features[0];
    EXPECT_EQ(f.id, 5u);
    EXPECT_EQ(f.geometryType, 4);
    EXPECT_EQ(f.count, 3);
    ASSERT_EQ(f.coordinates.size(), 3u);
    // Raw 2 is +1, raw 1 is -1, raw 3 is -2; the third has no x.
    EXPECT_EQ(f.coordinates[0], pz::Vec2<int>(1, -1));
    EXPECT_EQ(f.coordinates[1], pz::Vec2<int>(-2, 2));
    EXPECT_EQ(f.coordinates[2], pz::Vec2<int>(0, 3));
    EXPECT_EQ(std::vector<uint16>(f.triangleIdxs.begin(), f.triangleIdxs.end()), (std::vector<uint16>{0, 1, 2}));
    EXPECT_EQ(std::vector<uint32>(f.clipVertexIdxs.begin(), f.clipVertexIdxs.end()), (std::vector<uint32>{1, 2}));
    EXPECT_EQ(std::vector<uint64>(f.keyOffsets.begin(), f.keyOffsets.end()), (std::vector<uint64>{0}));
    EXPECT_EQ(std::vector<uint64>(f.valueOffsets.begin(), f.valueOffsets.end()), (std::vector<uint64>{8}));
    EXPECT_EQ(Pool(d->tile.stringPool), pool);
}

// protoc's reading of the bytes between the group keys; empty when the program is not there.
std::string DecodeRaw(const std::string& record)
{
    // The outer bytes 03 and 04 open and close a group with field number 0, which protobuf does
    // not allow, so they are cut off and protoc sees an ordinary message.
    return qortest::ProgramOutput("protoc --decode_raw", record.substr(1, record.size() - 2));
}

// A third reader of the golden bytes, sharing nothing with ours or the writer.
TEST_F(ForeignTileFormat, GoldenBytesAsProtocReadsThem)
{
    const std::string text = DecodeRaw(kGolden);
    if (text.empty())
        GTEST_SKIP() << "protoc (protobuf-compiler) is not installed";
    // Without a schema protoc prints raw varints and octal bytes: geometry type 4 shows as 8, the
    // x delta -2 as 3, and the value offset 8 as octal 010.
    EXPECT_EQ(text, "1 {\n  1: 5\n  2: 8\n  3 {\n    1: 2\n    2: 1\n  }\n  3 {\n    1: 3\n    2: 4\n  }\n"
                    "  3 {\n    2: 6\n  }\n  4: \"\\000\"\n  5: \"\\010\"\n  6: 6\n  7: \"\\000\\001\\002\"\n"
                    "  8: \"\\001\\002\"\n}\n2: \"\\004\\000\\000\\000name\\001\\000\\000\\000X\"\n");
}

// Tells apart a payload that has not begun, which needs more input, from a group that opens and
// closes with nothing in it, which is complete.
TEST_F(ForeignTileFormat, DefaultsAndEmptyPayloads)
{
    const std::unique_ptr<Decoded> none = Decode(std::string());
    EXPECT_EQ(none->status, pz::eNeedMore);
    EXPECT_TRUE(none->tile.features.empty());

    const std::unique_ptr<Decoded> keys = Decode(std::string("\x03\x04", 2));
    EXPECT_EQ(keys->status, pz::eDone);
    EXPECT_TRUE(keys->tile.features.empty());
    EXPECT_EQ(keys->tile.stringPool.GetSize(), 0);

    // A feature without fields.
    const std::unique_ptr<Decoded> bare = Decode(std::string("\x03\x0A\x00\x04", 4));
    ASSERT_EQ(bare->status, pz::eDone);
    ASSERT_EQ(bare->tile.features.size(), 1u);
    EXPECT_EQ(bare->tile.features[0].id, 0u);
    EXPECT_EQ(bare->tile.features[0].geometryType, 0);
    // Unlike the id and the geometry type, the count does not default to zero: a feature that
    // sends none counts as 1.
    EXPECT_EQ(bare->tile.features[0].count, 1);
    EXPECT_TRUE(bare->tile.features[0].coordinates.empty());
}

// Varints can carry more bits than the target holds. Triangle indices keep 16 bits, so 0x10002
// becomes 2; clip indices keep 32, so 0x100000003 becomes 3; the key offset comes through whole.
TEST_F(ForeignTileFormat, WideValuesKeepTheirLowBits)
{
    ForeignFeature f;
    f.triangles = {0x10002};
    f.clipIndices = {0x100000003ull};
    f.keyOffsets = {0x123456789ull};
    const std::unique_ptr<Decoded> d = Decode(payloadwriter::WriteForeignTile({f}, nullptr));
    ASSERT_EQ(d->status, pz::eDone);
    ASSERT_EQ(d->tile.features.size(), 1u);
    EXPECT_EQ(d->tile.features[0].triangleIdxs[0], 2u);
    EXPECT_EQ(d->tile.features[0].clipVertexIdxs[0], 3u);
    EXPECT_EQ(d->tile.features[0].keyOffsets[0], 0x123456789ull);
}

// A key byte is the field number times 8 plus the wire type, so 0x32 is field 6 with type 2 and
// 0x38 is field 7 with type 0. The lengths in these payloads are right, which leaves the wire type
// as the sole cause of failure.
TEST_F(ForeignTileFormat, WrongWireTypesFailThePayload)
{
    const std::vector<std::string> cases = {
        std::string("\x03\x0A\x03\x0A\x01\x05\x04", 7), // id (field 1) length-delimited
        std::string("\x03\x0A\x03\x32\x01\x02\x04", 7), // count length-delimited
        std::string("\x03\x0A\x02\x38\x01\x04", 6),     // triangles as a varint
        std::string("\x03\x0A\x02\x20\x00\x04", 6),     // keys as a varint
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        EXPECT_EQ(Decode(bytes)->status, pz::eFailed);
    }
}

TEST_F(ForeignTileFormat, CutPayloadKeepsWhatCameBefore)
{
    ForeignFeature a, b;
    a.id = 1;
    a.coordinates = {{1, 1}};
    b.id = 2;
    b.coordinates = {{4, 5}, {6, 7}};
    // The payload ends in 08 0C 10 0E 04: the second vertex's x and y, then the closing group key.
    // Dropping four bytes leaves the x key without its value.
    const std::string whole = payloadwriter::WriteForeignTile({a, a, b}, nullptr);
    // Cut inside the third feature's second vertex.
    const std::unique_ptr<Decoded> d = Decode(whole.substr(0, whole.size() - 4));
    // The test leaves open whether a cut reads as failed or as needing more input; it just must
    // not read as done.
    EXPECT_NE(d->status, pz::eDone);
    ASSERT_EQ(d->tile.features.size(), 3u);
    EXPECT_EQ(d->tile.features[2].id, 2u);
    ASSERT_GE(d->tile.features[2].coordinates.size(), 1u);
    EXPECT_EQ(d->tile.features[2].coordinates[0], pz::Vec2<int>(4, 5));
}

class ForeignDataTileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pTile.reset(new Tile(kTile, &m_source));
    }
    void TearDown() override
    {
        // The decoded buffers and the tile go while the platform still runs, and the tile goes
        // before m_source, whose address it was given.
        m_decoded.reset();
        m_pTile.reset();
        PlatformTest::TearDown();
    }
    // Takes features the full way a payload goes: pool and tile are written, decoded, then given
    // to the tile with the pool ahead of the features.
    void Process(const std::vector<ForeignFeature>& features, const std::vector<std::string>& strings = {})
    {
        const std::string pool = payloadwriter::WriteForeignStringPool(strings, &m_offsets);
        m_decoded = Decode(payloadwriter::WriteForeignTile(features, &pool));
        pz::BinMem stream(const_cast<unsigned char*>(m_decoded->tile.stringPool.GetBuffer()),
                          m_decoded->tile.stringPool.GetSize(), false);
        m_pTile->ProcessTileInfo(stream);
        m_pTile->ProcessFeatures(kTile, m_decoded->tile.features);
    }
    dp::CFdwDataSource m_source;
    std::unique_ptr<Tile> m_pTile;
    std::vector<uint64_t> m_offsets;
    std::unique_ptr<Decoded> m_decoded;
};

// The first vertex counts from the envelope's left and bottom, later ones from the vertex before.
// Here y goes from -20 to -20 + 3 = -17, and x from 10 to 10 - 4 = 6; an absent part leaves that
// coordinate where it was. The feature without vertices gives no data object, so the one with id 9
// moves up to index 1.
TEST_F(ForeignDataTileTest, VerticesStartAtLeftBottomAndAddDeltas)
{
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(kTile, envelope);
    ForeignFeature f;
    f.coordinates = {{10, -20}, {0, 3, false, true}, {-4, 0, true, false}};
    ForeignFeature empty;
    ForeignFeature last;
    last.id = 9;
    last.coordinates = {{0, 0}};
    Process({f, empty, last});
    ASSERT_EQ(m_pTile->GetData().size(), 2u);
    const Data& d = *m_pTile->GetData()[0];
    ASSERT_EQ(d.GetCoordinatesCount(), 3u);
    EXPECT_EQ(d.GetCoordinates()[0], pz::Vec2<int>(envelope.left + 10, envelope.bottom - 20));
    EXPECT_EQ(d.GetCoordinates()[1], pz::Vec2<int>(envelope.left + 10, envelope.bottom - 17));
    EXPECT_EQ(d.GetCoordinates()[2], pz::Vec2<int>(envelope.left + 6, envelope.bottom - 17));
    EXPECT_EQ(m_pTile->GetData()[1]->GetId(), 9u);
}

// Triangles that do not fit the vertices would be read past them by the polygon layer.
TEST_F(ForeignDataTileTest, TrianglesThatDoNotFitAreDropped)
{
    struct Case {
        std::vector<uint64_t> triangles;
        bool kept;
    } cases[] = {
        {{0, 1, 2, 2, 1, 0}, true},
        {{0, 1, 3}, false},   // index at the vertex count
        {{0, 1, 900}, false}, // far past
        {{0, 1}, false},      // not whole triangles
        {{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.triangles.size());
        ForeignFeature f;
        f.hasGeometryType = true;
        f.geometryType = 4;
        f.coordinates = {{0, 0}, {1, 0}, {0, 1}};
        f.triangles = c.triangles;
        Process({f});
        ASSERT_EQ(m_pTile->GetData().size(), 1u);
        const Data& d = *m_pTile->GetData()[0];
        // The feature itself stays; a rejected list reads as a null pointer with count 0.
        EXPECT_EQ(d.GetTriangleIdxs() != nullptr, c.kept);
        EXPECT_EQ(d.GetTriangleIdxsCount(), c.kept ? c.triangles.size() : 0u);
    }
}

TEST_F(ForeignDataTileTest, LabelPointAndCount)
{
    ForeignFeature line, point;
    line.hasGeometryType = true;
    line.geometryType = 2;
    line.coordinates = {{0, 0}, {100, 0}};
    // A second vertex is given so that a label at the first one can be told from a midpoint.
    point.coordinates = {{5, 6}, {100, 0}};
    Process({line, point});
    ASSERT_EQ(m_pTile->GetData().size(), 2u);
    const Data& l = *m_pTile->GetData()[0];
    EXPECT_EQ(l.GetLabelCoord(), pz::Vec2<int>(l.GetCoordinates()[0].x + 50, l.GetCoordinates()[0].y));
    EXPECT_EQ(m_pTile->GetData()[1]->GetLabelCoord(), m_pTile->GetData()[1]->GetCoordinates()[0]);
    EXPECT_EQ(m_pTile->GetData()[1]->GetCount(), 1);
    EXPECT_EQ(Data().GetLabelCoord(), pz::Vec2<int>(0, 0));

    // Legs of 10 and 100: half the length lies 45 up the second leg, which no average or centre
    // gives; a polygon of the same vertices is labelled at its first one.
    ForeignFeature bent, polygon;
    bent.hasGeometryType = polygon.hasGeometryType = true;
    bent.geometryType = 2;
    polygon.geometryType = 4;
    // As deltas these give the vertices (0, 0), (10, 0) and (10, 100) from the start.
    bent.coordinates = polygon.coordinates = {{0, 0}, {10, 0}, {0, 100}};
    Process({bent, polygon});
    ASSERT_EQ(m_pTile->GetData().size(), 2u);
    const pz::Vec2<int> start = m_pTile->GetData()[0]->GetCoordinates()[0];
    EXPECT_EQ(m_pTile->GetData()[0]->GetLabelCoord(), pz::Vec2<int>(start.x + 10, start.y + 45));
    EXPECT_EQ(m_pTile->GetData()[1]->GetLabelCoord(), start);
}

TEST_F(ForeignDataTileTest, StringsReadOnDemandAndOutliveNothing)
{
    ForeignFeature a, b;
    a.coordinates = b.coordinates = {{0, 0}};
    Process({a, b}, {"name", "X"});
    const pz::shared_ptr<Data> first = m_pTile->GetData()[0];
    EXPECT_TRUE(first->IsValid());
    pz::StringA out;
    EXPECT_TRUE(first->GetKeyValueString(m_offsets[1], out));
    EXPECT_STREQ(out.GetPtr(), "X");
    EXPECT_TRUE(m_pTile->GetData()[1]->GetKeyValueString(m_offsets[0], out));
    EXPECT_STREQ(out.GetPtr(), "name");
    const uint64 size = uint64(m_pTile->GetStringPool().GetSize());
    // The pool is 13 bytes long, so 13 is the first offset past it, and offset 11 leaves two bytes
    // where a length needs four. The string still holds "name" from the read before, so its zero
    // length shows that a failed read clears it.
    EXPECT_FALSE(first->GetKeyValueString(size, out));
    EXPECT_EQ(out.GetLength(), 0u);
    EXPECT_FALSE(first->GetKeyValueString(size - 2, out)); // a count cut by the pool's end
    EXPECT_FALSE(Data().IsValid());
}

// A tile processed again: objects of the first pool, still held elsewhere, do not read their
// offsets in the new one.
TEST_F(ForeignDataTileTest, ObjectsOfAnEarlierPoolGoInvalid)
{
    ForeignFeature f;
    f.coordinates = {{0, 0}};
    Process({f}, {"name", "X"});
    const pz::shared_ptr<Data> old = m_pTile->GetData()[0];
    const uint64 offset = m_offsets[1];
    // Both pools have the same layout, so offset 8 is valid in each. If the old object read from
    // the new pool, it would answer "Y" instead of failing.
    Process({f}, {"road", "Y"});
    EXPECT_FALSE(old->IsValid());
    pz::StringA out;
    EXPECT_FALSE(old->GetKeyValueString(offset, out));
    EXPECT_EQ(out.GetLength(), 0u);
    ASSERT_EQ(m_pTile->GetData().size(), 1u);
    EXPECT_TRUE(m_pTile->GetData()[0]->IsValid());
    EXPECT_EQ(m_pTile->GetDataSource(), &m_source);
    EXPECT_TRUE(m_pTile->GetData()[0]->GetKeyValueString(offset, out));
    EXPECT_STREQ(out.GetPtr(), "Y");
}

// Two features naming the same key offset read the same text from the one pool.
TEST_F(ForeignDataTileTest, EqualKeyOffsetsShareOneText)
{
    std::vector<uint64_t> offsets;
    // Features must carry their offsets before Process writes the pool, so the same strings are
    // written once beforehand to learn them.
    payloadwriter::WriteForeignStringPool({"name", "X"}, &offsets);
    ForeignFeature a, b;
    a.coordinates = b.coordinates = {{0, 0}};
    a.keyOffsets = b.keyOffsets = {offsets[0]};
    a.valueOffsets = b.valueOffsets = {offsets[1]};
    Process({a, b}, {"name", "X"});
    ASSERT_EQ(m_pTile->GetData().size(), 2u);
    TLabelText rule;
    rule.m_concatenate = 0;
    rule.m_text1 = u"name";
    for (const pz::shared_ptr<Data>& d : m_pTile->GetData()) {
        ASSERT_EQ(d->GetKeyOffsets().size(), 1u);
        pz::StringA key;
        EXPECT_TRUE(d->GetKeyValueString(d->GetKeyOffsets()[0], key));
        EXPECT_STREQ(key.GetPtr(), "name");
        EXPECT_TRUE(d->UpdateLabelText(pz::vector<TLabelText>{rule}));
        EXPECT_EQ(std::u16string(d->GetLabelText()), u"X");
    }
}

// A symbol keeps its data object after the tile is gone: it then answers invalid and empty. A live
// tile without a data source gives invalid objects too.
TEST_F(ForeignTileFormat, DataOutlivingItsTileIsInvalid)
{
    ForeignFeature f;
    f.coordinates = {{0, 0}};
    const std::string pool = payloadwriter::WriteForeignStringPool({"name"}, nullptr);
    // Decoded afresh for each tile: processing moves the features out.
    const auto fill = [&](Tile& tile) {
        const std::unique_ptr<Decoded> d = Decode(payloadwriter::WriteForeignTile({f}, &pool));
        pz::BinMem stream(const_cast<unsigned char*>(d->tile.stringPool.GetBuffer()), d->tile.stringPool.GetSize(), false);
        tile.ProcessTileInfo(stream);
        tile.ProcessFeatures(kTile, d->tile.features);
    };
    // The source outlives the tile, so the loss of the tile alone is what makes the kept object
    // invalid.
    dp::CFdwDataSource source;
    pz::shared_ptr<Data> kept;
    {
        Tile tile(kTile, &source);
        fill(tile);
        kept = tile.GetData()[0];
        ASSERT_TRUE(kept->IsValid());
    }
    EXPECT_FALSE(kept->IsValid());
    pz::StringA out;
    EXPECT_FALSE(kept->GetKeyValueString(0, out));
    EXPECT_EQ(out.GetLength(), 0u);

    Tile sourceless(kTile, nullptr);
    fill(sourceless);
    ASSERT_EQ(sourceless.GetData().size(), 1u);
    EXPECT_FALSE(sourceless.GetData()[0]->IsValid());
}

} // namespace ForeignDatabaseData_test
} // namespace
