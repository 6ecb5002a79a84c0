/*
 * Drives overlay tile data from feature records to the answers of single items: texts, labels,
 * icons, coordinates, centres and layer filtering. A test describes its overlay info and texts in
 * the fixture, decodes the info through a fake cache, and fills a tile with features whose
 * absolute points are first turned into stored differences. Keys and values travel as byte offsets
 * of texts, so the texts must be laid out before features can name them. Several tests run the
 * same data at version 2.0, where the tile carries its own string block, and at 1.1, where the
 * texts come from the overlay info. Golden byte strings check the writer and the reader
 * separately.
 */
#include <DataProvider/LabelExpression.h>
#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>
#include <PayloadWriter/OverlayTileWriter.h>
#include <PayloadWriter/PayloadDescription.h>
#include <QTreeTools/QTreeDef.h>

#include "support/OverlayTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace OverlayTileData_test {

using Provider = dp::COverlayDataProvider;
using Item = Provider::COverlayItemData;
using qortest::OverlayUtf8;

// The tile id behind both the fixture's envelope and the tiles it creates. The two must agree,
// because stored points count from that tile's left and top.
constexpr dp::TTileId kTile = 0x80;

struct Pair {
    std::string key;
    std::string value;
};

// A feature with absolute points (turned into the stored differences) and its attribute offsets.
struct Feat {
    // The defaults make a feature that survives filling: it has one point, and a feature without
    // points is left out of the tile.
    uint64 id = 1;
    uint8 type = 0;
    std::vector<pz::Vec2<double>> points = {{0, 0}};
    std::vector<uint32> keys;
    std::vector<uint32> values;
    tb::CBox box;
    pz::Vec2<double> centre{0, 0};
};

class OverlayTileDataTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // Serial subtracts this left and top from the first point, which lets tests write absolute
        // coordinates and compare them directly with what the item returns.
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(kTile, m_Envelope);
        m_Spec.placeholder = "$";
        // Icon id and content. Id 0 has to exist because items without a usable icon value resolve
        // to it, and its place at the front makes "zero" the default icon content.
        m_Spec.icons = {{0, "zero"}, {12, "twelve"}};
        m_pCache = pz::make_shared<qortest::FakeOverlayCache>();
        m_pProvider = pz::make_shared<Provider>();
        // The provider gets the cache before any Decode, since the info bytes are handed over
        // through the cache's customInfo.
        m_pProvider->SetCache(m_pCache);
    }
    void TearDown() override
    {
        m_pTile.reset();
        m_pProvider.reset();
        // Platform memory goes back before the platform stops.
        m_pCache.reset();
        PlatformTest::TearDown();
    }
    void Decode()
    {
        // The info bytes are rebuilt from m_Spec on each call, so a later change to m_Spec has no
        // effect until Decode runs again.
        m_pCache->customInfo = qortest::OverlayInfoBytes(m_Spec);
        ASSERT_EQ(m_pProvider->DecodeOverlayInfo(true), Provider::eDecoded);
    }
    // The 2.0 string block of the pairs' texts; keys and values are offsets into it. Below 2.0 the
    // same offsets address the info's key and value blobs, which hold the same texts.
    void Strings(const std::vector<std::string>& texts, std::vector<uint64_t> labelKeys = {}, std::vector<uint64_t> iconKeys = {})
    {
        // Offsets of an earlier call are dropped, so that At counts from the first text of the
        // latest call. A test may call Strings twice: once to learn the offsets, once more to pass
        // some of them as label or icon keys.
        m_Offsets.clear();
        payloadwriter::OverlayTileInfo info;
        info.strings = payloadwriter::WriteOverlayStringBlock(texts, &m_Offsets);
        info.labelKeys = labelKeys;
        info.iconKeys = iconKeys;
        m_Info = payloadwriter::WriteOverlayTileInfo(info);
        // One offset list can serve both layouts only while the two writers place texts alike. For
        // "name", "ref" the offsets are 0 and 8: four count bytes and four letters come before
        // "ref".
        ASSERT_EQ(payloadwriter::TextsBlobOffsets(texts), m_Offsets);
        m_Spec.keys = texts;
        m_Spec.values = texts;
    }
    // Turns a text's position in the last Strings call into its byte offset. The position is not
    // range-checked, so it must be below the number of texts given there.
    uint32 At(size_t text) const { return uint32(m_Offsets[text]); }
    tb::TSerialFeat Serial(const Feat& f) const
    {
        tb::TSerialFeat s;
        s.m_id = f.id;
        s.m_geomType = f.type;
        // The running point starts at the tile's corner, so the first difference is taken from
        // there and each later one from the point before. Points (0,0), (10,0), (10,10) are stored
        // as (-left,-top), (10,0), (0,10).
        pz::Vec2<double> last(m_Envelope.left, m_Envelope.top);
        for (const pz::Vec2<double>& p : f.points) {
            tb::TSerialPoint point;
            point.m_x = p.x - last.x;
            point.m_y = p.y - last.y;
            s.m_points.push_back(point);
            last = p;
        }
        if (f.points.empty())
            s.m_points.clear();
        for (uint32 k : f.keys)
            s.m_keyIdxs.push_back(k);
        for (uint32 v : f.values)
            s.m_valueIdxs.push_back(v);
        // The box and the centre are passed on as absolute values; only points are stored as
        // differences.
        s.m_bbox = f.box;
        s.m_centre = f.centre;
        return s;
    }
    // A tile of the features, filled as Process fills it for the info's version.
    dp::COverlayTile& Fill(const std::vector<Feat>& feats)
    {
        // Replaces the tile of an earlier Fill. The returned reference, and the item list read
        // through it, are good only as long as m_pTile holds this tile.
        m_pTile = m_pProvider->CreateTile(kTile);
        dp::COverlayTile& tile = *dynamic_cast<dp::COverlayTile*>(m_pTile.get());
        pz::vector<tb::TSerialFeat> serial;
        for (const Feat& f : feats)
            serial.push_back(Serial(f));
        // The version is the one the provider took from the last decoded info. Below 2.0 the
        // features go in alone; otherwise the tile needs its info block first, because that block
        // holds the texts the feature offsets point to.
        if (m_pProvider->GetVersion() < 2.0f) {
            tile.AddFeatures(kTile, serial);
        } else {
            pz::BinMem info;
            info.Write(m_Info.data(), m_Info.size());
            tile.GetTileInfo(info);
            tile.GetFeatures(kTile, serial);
        }
        return tile;
    }
    // The first item of a freshly filled tile, or null for an empty list. The item does not keep
    // the tile alive; m_pTile does.
    pz::shared_ptr<Item> First(const std::vector<Feat>& feats)
    {
        const auto& items = Fill(feats).GetSerialFeats();
        return items.empty() ? pz::shared_ptr<Item>() : items[0];
    }
    // Second half of the pair that the provider's GetIcon takes: for icon 12, the hash of the text
    // "42_12".
    uint32 Key(uint32 iconId) const { return pz::StringA::FormatString("%u_%u", 42u, iconId).HashCode(); }

    pz::Envelope<int> m_Envelope;
    qortest::OverlayInfoContent m_Spec;
    pz::shared_ptr<qortest::FakeOverlayCache> m_pCache;
    pz::shared_ptr<Provider> m_pProvider;
    dp::TTilePtr m_pTile;
    // Starts as a valid info block without texts or keys, so Fill also works in tests that never
    // call Strings.
    std::string m_Info = payloadwriter::WriteOverlayTileInfo({});
    std::vector<uint64_t> m_Offsets;
};

// Writer and reader of feature records, both against the same literals.
TEST_F(OverlayTileDataTest, FeatureRecordGoldenBothWays)
{
    payloadwriter::OverlayFeature point;
    point.id = 1;
    point.points.push_back({10, 20, false, 0});
    point.keys = {0};
    point.values = {4};
    // Sets each optional part once and mixes negative with positive numbers, so a lost sign or a
    // swapped field shows up.
    payloadwriter::OverlayFeature full;
    full.id = 5;
    full.hasGeometryType = true;
    full.geometryType = 4;
    full.hasBox = true;
    full.box[0] = -1;
    full.box[1] = 2;
    full.box[2] = 3;
    full.box[3] = -4;
    full.points.push_back({-5, 6, true, 3});
    full.triangles = {0, 1, 2};
    full.keys = {7, 9};
    full.values = {11, 13};
    full.hasCentre = true;
    full.centre[0] = -7;
    full.centre[1] = 8;
    const struct {
        const char* name;
        payloadwriter::OverlayFeature feature;
        std::string golden;
    } cases[] = {
        {"point", point, std::string("\x03\x08\x01\x22\x04\x18\x14\x20\x28\x32\x01\x00\x3A\x01\x04\x04", 16)},
        {"every field", full,
         std::string("\x03\x08\x05\x10\x08"
                     "\x1A\x08\x08\x01\x10\x04\x18\x06\x20\x07"
                     "\x22\x06\x18\x09\x20\x0C\x28\x03"
                     "\x2A\x03\x00\x01\x02\x32\x02\x07\x09\x3A\x02\x0B\x0D"
                     "\x42\x04\x08\x0D\x10\x10\x04",
                     43)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(payloadwriter::WriteOverlayFeature(c.feature), c.golden);
        tb::TGeoTileDec features;
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(features));
        // The reader is fed the golden bytes and not the writer's output. A mistake made alike in
        // writer and reader would cancel out in a plain round trip.
        pz::BinMem in(const_cast<char*>(c.golden.data()), static_cast<unsigned long>(c.golden.size()), false);
        ASSERT_EQ(decoder->decode_all(in), pz::eDone);
        ASSERT_EQ(features.size(), 1u);
        const tb::TSerialFeat& f = features[0];
        const payloadwriter::OverlayFeature& w = c.feature;
        EXPECT_EQ(f.m_id, w.id);
        EXPECT_EQ(f.m_geomType, w.geometryType);
        ASSERT_EQ(f.m_points.size(), 1u);
        EXPECT_EQ(f.m_points[0].m_x, double(w.points[0].x));
        EXPECT_EQ(f.m_points[0].m_y, double(w.points[0].y));
        EXPECT_EQ(f.m_points[0].m_tag, w.points[0].tag);
        EXPECT_EQ(f.m_triangleIdxs.size(), w.triangles.size());
        // Both counts are asserted before the loop, which runs over the keys and uses the same
        // index for the values. Each case therefore needs as many values as keys.
        ASSERT_EQ(f.m_keyIdxs.size(), w.keys.size());
        ASSERT_EQ(f.m_valueIdxs.size(), w.values.size());
        for (size_t i = 0; i < w.keys.size(); ++i) {
            EXPECT_EQ(f.m_keyIdxs[i], w.keys[i]);
            EXPECT_EQ(f.m_valueIdxs[i], w.values[i]);
        }
        if (w.hasBox) {
            EXPECT_EQ(f.m_bbox.m_left, -1);
            EXPECT_EQ(f.m_bbox.m_top, 2);
            EXPECT_EQ(f.m_bbox.m_right, 3);
            EXPECT_EQ(f.m_bbox.m_bottom, -4);
            EXPECT_EQ(f.m_triangleIdxs[2], 2u);
            EXPECT_EQ(f.m_centre.x, -7.0);
            EXPECT_EQ(f.m_centre.y, 8.0);
        } else {
            EXPECT_EQ(f.m_bbox.m_left, 2147483647) << "no box: the empty box";
            EXPECT_EQ(f.m_bbox.m_bottom, 2147483647);
        }
    }
}

TEST_F(OverlayTileDataTest, DescribedTilesInBothLayouts)
{
    std::vector<uint64_t> offsets;
    payloadwriter::OverlayTileInfo info;
    info.strings = payloadwriter::WriteOverlayStringBlock({"name", "A"}, &offsets);
    // The writer takes offsets, while the description below gives positions in its "strings" list.
    // The value position 1 has to come out as offsets[1], which is 8 behind "name".
    info.labelKeys = {offsets[0]};
    payloadwriter::OverlayFeature f;
    f.id = 1;
    f.hasGeometryType = true;
    f.points.push_back({10, 20, false, 0});
    f.keys = {uint32_t(offsets[0])};
    f.values = {uint32_t(offsets[1])};
    std::string bytes, error;
    ASSERT_TRUE(payloadwriter::WritePayload(R"({"record": "overlaytile", "version": 2.0, "strings": ["name", "A"],
        "labelKeys": [0], "features": [{"id": 1, "type": 0, "points": [[10, 20]], "keys": [0], "values": [1]}]})",
                                            bytes, error))
        << error;
    EXPECT_EQ(bytes, payloadwriter::WriteOverlayTile(payloadwriter::WriteOverlayTileInfo(info), payloadwriter::WriteOverlayFeature(f)));
    // Without a string list there is nothing to translate, so the 5 of the description is expected
    // unchanged. The key needs no change here: offsets[0] is 0, the same number the description
    // gives.
    f.values = {5};
    ASSERT_TRUE(payloadwriter::WritePayload(R"({"record": "overlaytile", "version": 1.1,
        "features": [{"id": 1, "type": 0, "points": [[10, 20]], "keys": [0], "values": [5]}]})",
                                            bytes, error));
    EXPECT_EQ(bytes, payloadwriter::WriteOverlayFeature(f)) << "below 2.0: the records alone, offsets as given";
    // With one string the only valid position is 0, so label key 1 makes the whole description
    // fail.
    EXPECT_FALSE(payloadwriter::WritePayload(R"({"record": "overlaytile", "strings": ["a"], "labelKeys": [1]})", bytes, error));
}

TEST_F(OverlayTileDataTest, TileInfoGoldenBothWays)
{
    const std::string golden("\x06\0\0\0\0\0\0\0"
                             "\x02\0\0\0ab"
                             "\x01\0\0\0"
                             "\0\0\0\0\0\0\0\0"
                             "\x01\0\0\0"
                             "\x09\0\0\0\0\0\0\0",
                             38);
    payloadwriter::OverlayTileInfo info;
    info.strings = payloadwriter::WriteOverlayStringBlock({"ab"}, nullptr);
    info.labelKeys = {0};
    info.iconKeys = {9};
    EXPECT_EQ(payloadwriter::WriteOverlayTileInfo(info), golden);
    // No info is decoded here: reading the block needs nothing from the provider's overlay info.
    m_pTile = m_pProvider->CreateTile(kTile);
    dp::COverlayTile& tile = *dynamic_cast<dp::COverlayTile*>(m_pTile.get());
    pz::BinMem in(const_cast<char*>(golden.data()), golden.size(), false);
    tile.GetTileInfo(in);
    pz::StringA text;
    ASSERT_TRUE(tile.GetString(text, 0));
    EXPECT_STREQ(text.GetPtr(), "ab");
    // The block of "ab" is six bytes long, four for the count and two letters, so 6 is the first
    // offset outside it.
    EXPECT_FALSE(tile.GetString(text, 6)) << "past the block";
    EXPECT_EQ(tile.GetLabelKeyOffsets().size(), 1u);
    ASSERT_EQ(tile.GetIconKeyOffsets().size(), 1u);
    // Key offsets are kept as read: 9 lies outside the six-byte string block and is still
    // reported. Only GetString decides whether an offset is usable.
    EXPECT_EQ(tile.GetIconKeyOffsets()[0], 9u);
}

// The sizes and counts of the info block are outside input: none reads beyond the block.
TEST_F(OverlayTileDataTest, TileInfoReadsNoFurtherThanTheBlock)
{
    const struct {
        const char* name;
        payloadwriter::OverlayTileInfo info;
        // Expected result: the length of the string block kept, used below as the first offset
        // GetString refuses, and the number of keys kept in each list. The 14 of the first case is
        // the six text bytes plus the two four-byte counts of the empty key lists.
        size_t strings, labels, icons;
    } cases[] = {
        // Everything after the size is string block then, and no count is left.
        {"string block longer than the info", {std::string("\x02\0\0\0ab", 6), {}, {}, true, 1u << 30}, 14, 0, 0},
        // Five label keys said, one there: the next eight bytes are the icon count and half a key.
        {"counts beyond the info", {std::string("\x01\0\0\0a", 5), {3}, {4}, false, 0, true, 5, 6}, 5, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = payloadwriter::WriteOverlayTileInfo(c.info);
        m_pTile = m_pProvider->CreateTile(kTile);
        dp::COverlayTile& tile = *dynamic_cast<dp::COverlayTile*>(m_pTile.get());
        pz::BinMem in(const_cast<char*>(bytes.data()), bytes.size(), false);
        tile.GetTileInfo(in);
        pz::StringA text;
        EXPECT_FALSE(tile.GetString(text, c.strings));
        EXPECT_TRUE(tile.GetString(text, 0));
        EXPECT_FALSE(text.IsEmpty()) << "the string block's bytes that are there";
        EXPECT_EQ(tile.GetLabelKeyOffsets().size(), c.labels);
        EXPECT_EQ(tile.GetIconKeyOffsets().size(), c.icons);
    }
    // A counted string that runs past the block reads empty.
    Decode();
    // Thirteen bytes. The text at 0 claims ten letters where only nine bytes follow, the one at 7
    // ends exactly with the block, and at 11 just two bytes are left.
    m_Info = payloadwriter::WriteOverlayTileInfo({std::string("\x0A\0\0\0abc\x02\0\0\0xy", 13), {}, {}});
    dp::COverlayTile& tile = Fill({});
    // Starts non-empty, so the check for an empty text proves that GetString cleared it. A damaged
    // text still returns true; false is kept for an offset outside the block.
    pz::StringA text("x");
    EXPECT_TRUE(tile.GetString(text, 0));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_TRUE(tile.GetString(text, 7));
    EXPECT_STREQ(text.GetPtr(), "xy");
    EXPECT_TRUE(tile.GetString(text, 11));
    EXPECT_TRUE(text.IsEmpty()) << "fewer than four count bytes";
}

TEST_F(OverlayTileDataTest, FeaturesWithoutPointsAreLeftOut)
{
    Feat a, none, b;
    a.id = 1;
    none.id = 2;
    none.points.clear();
    b.id = 3;
    const auto& items = Fill({a, none, b}).GetSerialFeats();
    // The list keeps the length of the input. Items with points move up to the front in their old
    // order and the slots left over at the end are null, so a reader of the list must expect null
    // entries.
    ASSERT_EQ(items.size(), 3u);
    ASSERT_TRUE(items[0] && items[1]);
    EXPECT_EQ(items[0]->GetFeatureId(), 1u);
    EXPECT_EQ(items[1]->GetFeatureId(), 3u);
    EXPECT_FALSE(items[2]);
}

TEST_F(OverlayTileDataTest, PointsStartFromTheTilesLeftAndTop)
{
    // The differences are written by hand instead of through Serial, so that the expected sums do
    // not depend on the helper's own subtraction. The second point is 10 + 5 = 15 and 20 - 3 = 17
    // from the corner.
    m_pTile = m_pProvider->CreateTile(kTile);
    dp::COverlayTile& tile = *dynamic_cast<dp::COverlayTile*>(m_pTile.get());
    pz::vector<tb::TSerialFeat> serial;
    serial.resize(1);
    serial[0].m_points.resize(2);
    serial[0].m_points[0].m_x = 10;
    serial[0].m_points[0].m_y = 20;
    serial[0].m_points[1].m_x = 5;
    serial[0].m_points[1].m_y = -3;
    serial[0].m_points[1].m_tag = 3;
    tile.GetFeatures(kTile, serial);
    const pz::Vec2<int>* p = tile.GetSerialFeats()[0]->GetCoordinates();
    ASSERT_TRUE(p);
    EXPECT_EQ(p[0].x, m_Envelope.left + 10);
    EXPECT_EQ(p[0].y, m_Envelope.top + 20);
    EXPECT_EQ(p[1].x, m_Envelope.left + 15);
    EXPECT_EQ(p[1].y, m_Envelope.top + 17);
}

TEST_F(OverlayTileDataTest, DefaultLabelIsTheLastLabelKeyTheItemCarries)
{
    for (const bool sectioned : {true, false}) {
        SCOPED_TRACE(sectioned);
        // Texts 0 name, 1 ref, 2 A, 3 B at offsets of the string block, or of the info below 2.0.
        Strings({"name", "ref", "A", "B"}, {}, {});
        std::vector<uint64_t> labelKeys = {m_Offsets[0], m_Offsets[1]};
        // The second call lays out the same texts at the same offsets and adds the label keys,
        // whose offsets were known only after the first.
        Strings({"name", "ref", "A", "B"}, labelKeys);
        m_Spec.version = sectioned ? 2.0f : 1.1f;
        // Below 2.0 the label keys come from the overlay info, so they are set before Decode; at
        // 2.0 the tile's info block brings them.
        m_Spec.labelKeyOffsets = labelKeys;
        Decode();
        Feat both, nameOnly;
        // The label keys are listed as name, ref. This feature carries both, so the later one wins
        // and gives "ref: B"; the next has only name and gets "name: A".
        both.keys = {At(0), At(1)};
        both.values = {At(2), At(3)};
        nameOnly.keys = {At(0)};
        nameOnly.values = {At(2)};
        const auto& items = Fill({both, nameOnly}).GetSerialFeats();
        EXPECT_EQ(OverlayUtf8(items[0]->GetDefaultLabelString()), "ref: B");
        EXPECT_EQ(OverlayUtf8(items[1]->GetDefaultLabelString()), "name: A");
    }
}

TEST_F(OverlayTileDataTest, PlaceholdersAndTheirTranslations)
{
    m_Spec.placeholders = {"$shop"};
    m_Spec.languages = {{"eng", {"Laden"}}};
    Decode();
    Strings({"$shop", "$none", "Shop"});
    Feat f;
    // Offset 999 lies far outside the string block. It makes a pair that counts as present but
    // whose key text cannot be read.
    f.keys = {At(0), At(1), 999};
    f.values = {At(2), At(2), At(2)};
    pz::shared_ptr<Item> item = First({f});
    pz::StringA text;
    ASSERT_TRUE(item->GetKeyStringAtIdx(0, text));
    EXPECT_STREQ(text.GetPtr(), "Laden");
    ASSERT_TRUE(item->GetKeyStringAtIdx(1, text));
    EXPECT_STREQ(text.GetPtr(), "$none") << "an untranslated placeholder is its own text";
    EXPECT_FALSE(item->GetKeyStringAtIdx(2, text)) << "an offset outside the block";
    EXPECT_FALSE(item->GetKeyStringAtIdx(3, text)) << "past the pairs";
    // The placeholder getters return the stored text, where the string getters return its
    // translation: "$shop" here against "Laden" above.
    ASSERT_TRUE(item->GetKeyPlaceholderAtIdx(0, text));
    EXPECT_STREQ(text.GetPtr(), "$shop");
    ASSERT_TRUE(item->GetValuePlaceholderAtIdx(0, text));
    EXPECT_STREQ(text.GetPtr(), "Shop");
    uint32 index = 7;
    // The search ignores case, so "$NONE" finds "$none" at pair 1. A failed search leaves the
    // index as it was, which the second check shows.
    EXPECT_TRUE(item->GetKeyPlaceholderIdx("$NONE", index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(item->GetKeyPlaceholderIdx("$other", index));
    EXPECT_EQ(index, 1u);
}

TEST_F(OverlayTileDataTest, UnequalKeyAndValueListsHaveNoPairs)
{
    Decode();
    Strings({"name", "A"});
    Feat f;
    // Two keys against one value: the pair count is 0 and not the shorter length, because it
    // cannot be told which key the value belongs to.
    f.keys = {At(0), At(0)};
    f.values = {At(1)};
    pz::shared_ptr<Item> item = First({f});
    EXPECT_EQ(item->GetKeyValueCount(), 0u);
    uint32 index = 0;
    EXPECT_FALSE(item->GetKeyPlaceholderIdx("name", index));
    qortest::FakeOverlayLayer layer;
    // Filtering is skipped without a non-null first style, so the list needs an entry; the layer's
    // own address serves as one.
    layer.styles.push_back(reinterpret_cast<IStyleContainer*>(&layer));
    dp::IsItemFilteredOut(*item, &layer);
    EXPECT_EQ(layer.given.size(), 1u) << "only the geometry type";
}

TEST_F(OverlayTileDataTest, IconOfAnItemIsTheNumberOfItsIconValue)
{
    const struct {
        // The number is read from the front of the text, so "12a" still gives 12. A text without a
        // leading number, or no icon key at all (null here), gives icon 0.
        const char* value;
        uint32 icon;
    } cases[] = {{"12", 12}, {"12a", 12}, {"x", 0}, {nullptr, 0}};
    for (const bool sectioned : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.value ? c.value : "(none)") + (sectioned ? " 2.0" : " 1.1"));
            Strings({"icon", c.value ? c.value : "", "other"});
            const std::vector<uint64_t> iconKeys = {m_Offsets[0]};
            Strings({"icon", c.value ? c.value : "", "other"}, {}, iconKeys);
            m_Spec.version = sectioned ? 2.0f : 1.1f;
            m_Spec.iconIds = iconKeys;
            Decode();
            Feat f;
            // The first pair has the same value under another key, so the icon must be found by
            // its key and beyond pair 0. In the null case both pairs use "other".
            f.keys = {At(2), c.value ? At(0) : At(2)};
            f.values = {At(1), At(1)};
            pz::shared_ptr<Item> item = First({f});
            const Provider::COverlayIcon* icon = item->GetIcon();
            EXPECT_TRUE(icon);
            EXPECT_EQ(icon, m_pProvider->GetIcon({c.icon, Key(c.icon)}));
        }
    }
}

TEST_F(OverlayTileDataTest, CoordinatesRoundHalfAwayFromZero)
{
    Feat f;
    // The second point is stored as the difference (5, -15). Added to the already rounded (-3, 8)
    // it would give (2, -7), so the sum has to be kept unrounded and each point rounded on its
    // own.
    f.points = {{-2.5, 7.5}, {2.5, -7.5}};
    pz::shared_ptr<Item> item = First({f});
    const pz::Vec2<int>* p = item->GetCoordinates();
    ASSERT_TRUE(p);
    EXPECT_EQ(p[0].x, -3);
    EXPECT_EQ(p[0].y, 8);
    EXPECT_EQ(p[1].x, 3);
    EXPECT_EQ(p[1].y, -8);
    // An item made without a tile answers null pointers and a zero centre.
    const Item bare(pz::shared_ptr<Provider::COverlayTileData>{});
    EXPECT_FALSE(bare.GetCoordinates());
    EXPECT_FALSE(bare.GetTriangleIdxs());
    EXPECT_EQ(bare.GetCentreCoord().x, 0);
}

TEST_F(OverlayTileDataTest, CentreByGeometryType)
{
    const struct {
        const char* name;
        uint8 type;
        // Points that must not be used are set far from the expected centre: the box case has
        // (50,50) but expects the middle of its box, 2.5 rounded to 3 and 5. The three-point line
        // expects its second point, not an average.
        std::vector<pz::Vec2<double>> points;
        tb::CBox box;
        pz::Vec2<double> centre;
        int x, y;
    } cases[] = {
        {"line of one point", 2, {{100, 100}}, {}, {0, 0}, 0, 0},
        {"line", 2, {{0, 0}, {10, 0}, {10, 10}}, {}, {0, 0}, 10, 0},
        {"type 1: the box centre", 1, {{50, 50}}, {0, 10, 5, 0}, {0, 0}, 3, 5},
        {"polygon: its centre", 4, {{50, 50}}, {}, {-2.5, 4.4}, -3, 4},
        {"point: its first point", 0, {{7, 9}, {1, 1}}, {}, {0, 0}, 7, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Feat f;
        f.type = c.type;
        f.points = c.points;
        f.box = c.box;
        f.centre = c.centre;
        const pz::Vec2<int> centre = First({f})->GetCentreCoord();
        EXPECT_EQ(centre.x, c.x);
        EXPECT_EQ(centre.y, c.y);
    }
}

// Expressions here are key lists ("name,ref"): each key's value, joined by nothing.
class LabelTest : public OverlayTileDataTest {
protected:
    void SetUp() override
    {
        OverlayTileDataTest::SetUp();
        // The evaluator is set on the class and not on an item, so it would outlive the test;
        // TearDown takes it away again.
        dp::CLabelExpression::SetEvaluator(
            [](pz::StringA& out, const pz::StringA& expression, const dp::CLabelExpression::TResolver& resolve) {
                std::string keys = expression.GetPtr();
                size_t at = 0;
                // The bound includes the size so that the last key is handled too: without another
                // comma, end becomes the size and at moves one past it, which ends the loop.
                // "ref,name" is cut at 3 and then at 8.
                while (at <= keys.size()) {
                    const size_t end = std::min(keys.find(',', at), keys.size());
                    pz::StringA value;
                    // A key that does not resolve adds nothing, and the evaluation still succeeds.
                    // An expression with only unknown keys therefore gives an empty label.
                    if (resolve(value, pz::StringA(keys.substr(at, end - at).c_str())))
                        out += value.GetPtr();
                    at = end + 1;
                }
                return true;
            });
        Decode();
        Strings({"name", "ref", "", "A", "B", "50%"});
    }
    void TearDown() override
    {
        dp::CLabelExpression::SetEvaluator(nullptr);
        OverlayTileDataTest::TearDown();
    }
    // name = "", name = A, ref = B, pct = 50%.
    pz::shared_ptr<Item> Labelled()
    {
        Feat f;
        // The key name comes twice, first with an empty value. An expression for name must pass
        // over that pair and give "A".
        f.keys = {At(0), At(0), At(1), At(5)};
        f.values = {At(2), At(3), At(4), At(5)};
        return First({f});
    }
};

TEST_F(LabelTest, LabelsFromExpressionsAndRules)
{
    // Mode 0 ends the label at the first rule that gives a text, mode 1 goes on and appends. The
    // key names a pair whose value is taken, the text is a literal, and showKey puts the key and a
    // colon before the value.
    auto Rule = [](int32 mode, bool showKey, const char16_t* key, const char16_t* text) {
        TLabelText r;
        r.m_concatenate = mode;
        r.m_partKind = showKey;
        r.m_text1 = key;
        r.m_text2 = text;
        return r;
    };
    const struct {
        const char* name;
        const char16_t* expression; // null: the rules
        std::vector<TLabelText> rules;
        const char* label;
    } cases[] = {
        {"expression: first pair with a value", u"name", {}, "A"},
        {"expression: two keys", u"ref,name", {}, "BA"},
        {"expression: no such key", u"shop", {}, ""},
        {"expression: a percent stays", u"50%", {}, "50%"},
        {"literal ends at mode 0", nullptr, {Rule(0, false, u"", u"X"), Rule(0, false, u"name", u"")}, "X"},
        {"mode 0 stops at the first text", nullptr, {Rule(0, false, u"ref", u""), Rule(0, false, u"name", u"")}, "B"},
        {"concatenation joins with nothing", nullptr,
         {Rule(1, false, u"name", u""), Rule(1, false, u"", u"-"), Rule(1, false, u"ref", u"")}, "A-B"},
        {"show key", nullptr, {Rule(1, true, u"ref", u"")}, "ref: B"},
        {"first rule's mode 0 falls back to pair 0", nullptr, {Rule(0, true, u"shop", u"")}, ""},
        {"percent signs stay", nullptr, {Rule(1, false, u"", u"100% "), Rule(1, false, u"50%", u"")}, "100% 50%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new item, because a label once set is not replaced.
        pz::shared_ptr<Item> item = Labelled();
        pz::vector<TLabelText> rules;
        for (const TLabelText& r : c.rules)
            rules.push_back(r);
        EXPECT_TRUE(c.expression ? item->UpdateLabelText(pz::StringW(c.expression)) : item->UpdateLabelText(rules));
        EXPECT_EQ(OverlayUtf8(item->GetLabelText()), c.label);
    }
}

// Pair 0 of the fallback has an empty value here; with a valued pair 0 the fallback gives it.
TEST_F(LabelTest, FallbackTakesPairZeroAndASetLabelNeverChanges)
{
    Feat f;
    // Pair 0 is ref = B. The rule asks for shop, which no pair has, so the fallback gives "ref:
    // B".
    f.keys = {At(1), At(0)};
    f.values = {At(4), At(3)};
    pz::shared_ptr<Item> item = First({f});
    TLabelText rule;
    rule.m_partKind = true;
    rule.m_text1 = u"shop";
    EXPECT_TRUE(item->UpdateLabelText(pz::vector<TLabelText>{rule}));
    EXPECT_EQ(OverlayUtf8(item->GetLabelText()), "ref: B");
    // On a fresh item this would give "A" and the rule after it "name: A". Both calls still return
    // true, so the result does not tell whether the label was changed.
    EXPECT_TRUE(item->UpdateLabelText(pz::StringW(u"name")));
    rule.m_text1 = u"name";
    EXPECT_TRUE(item->UpdateLabelText(pz::vector<TLabelText>{rule}));
    EXPECT_EQ(OverlayUtf8(item->GetLabelText()), "ref: B") << "a set label never changes";
}

TEST_F(OverlayTileDataTest, LayerFilterMapAndVerdict)
{
    Decode();
    Strings({"Geometry Type", "shop", "x", "bakery", "butcher"});
    qortest::FakeOverlayLayer layer;
    layer.styles.push_back(reinterpret_cast<IStyleContainer*>(&layer));
    const struct {
        uint8 type;
        const char* geometry;
    } types[] = {{0, "point"}, {2, "line"}, {4, "polygon"}, {1, ""}, {3, ""}};
    for (const auto& t : types) {
        SCOPED_TRACE(int(t.type));
        Feat f;
        f.type = t.type;
        // Its own "Geometry Type" and a repeated key: the first value stays.
        f.keys = {At(0), At(1), At(1)};
        f.values = {At(2), At(3), At(4)};
        pz::shared_ptr<Item> item = First({f});
        layer.accept = true;
        EXPECT_FALSE(dp::IsItemFilteredOut(*item, &layer));
        ASSERT_TRUE(layer.checked);
        // Three pairs and the geometry type make two entries: the feature's own "Geometry Type"
        // does not replace the one made from its type, and the second shop value is dropped.
        ASSERT_EQ(layer.given.size(), 2u);
        EXPECT_EQ(OverlayUtf8(layer.given.find(pz::StringW(u"Geometry Type"))->second.GetText().GetPtr()), t.geometry);
        EXPECT_EQ(OverlayUtf8(layer.given.find(pz::StringW(u"shop"))->second.GetText().GetPtr()), "bakery");
        layer.accept = false;
        EXPECT_TRUE(dp::IsItemFilteredOut(*item, &layer));
    }
    pz::shared_ptr<Item> item = First({Feat()});
    // The layer now rejects whatever it is asked about, so each false below means that the filters
    // were not consulted. The checked flag, cleared here and tested at the end, confirms it.
    layer.accept = false;
    layer.checked = false;
    layer.m_pStyles = nullptr;
    EXPECT_FALSE(dp::IsItemFilteredOut(*item, &layer)) << "no styles";
    layer.m_pStyles = &layer.styles;
    layer.styles[0] = nullptr;
    EXPECT_FALSE(dp::IsItemFilteredOut(*item, &layer)) << "no first style";
    layer.hasFilters = false;
    EXPECT_FALSE(dp::IsItemFilteredOut(*item, &layer)) << "no filters";
    EXPECT_FALSE(dp::IsItemFilteredOut(*item, nullptr));
    EXPECT_FALSE(layer.checked);
}

TEST_F(OverlayTileDataTest, AnItemWhoseTileOrProviderIsGoneAnswersEmpty)
{
    Strings({"icon", "12"}, {}, {0});
    for (const bool tileGone : {true, false}) {
        SCOPED_TRACE(tileGone);
        if (!m_pProvider) {
            m_pProvider = pz::make_shared<Provider>();
            m_pProvider->SetCache(m_pCache);
        }
        Decode();
        Feat f;
        f.keys = {At(0)};
        f.values = {At(1)};
        pz::shared_ptr<Item> item = First({f});
        ASSERT_TRUE(item->GetIcon());
        // Dropping the fixture's pointer is enough to make the tile go, so neither the item nor
        // the provider owns it.
        if (tileGone)
            m_pTile.reset();
        else
            m_pProvider.reset();
        // GetParent gives the tile and the provider. A missing tile takes the provider with it,
        // since the item reaches the provider through the tile; a missing provider leaves the tile
        // in place.
        EXPECT_EQ(!item->GetParent().first, tileGone);
        EXPECT_FALSE(item->GetParent().second);
        pz::StringA text;
        EXPECT_FALSE(item->GetKeyStringAtIdx(0, text));
        EXPECT_FALSE(item->GetValuePlaceholderAtIdx(0, text));
        EXPECT_FALSE(item->TranslatePlaceholder("$a", text));
        uint32 index = 0;
        EXPECT_FALSE(item->GetKeyPlaceholderIdx("icon", index));
        EXPECT_FALSE(item->GetIcon());
        pz::BinMem bytes;
        EXPECT_FALSE(item->GetDefaultIconContent(bytes));
        // Setting a label still reports success when no text can be read any more; the label is
        // just empty.
        EXPECT_TRUE(item->UpdateLabelText(pz::StringW(u"icon")));
        EXPECT_TRUE(OverlayUtf8(item->GetLabelText()).empty());
        EXPECT_EQ(item->GetCoordinatesCount(), 1u) << "what the item holds stays";
    }
    // Below 2.0 a tile whose provider is gone takes no features.
    m_pProvider = pz::make_shared<Provider>();
    m_Spec.version = 1.0f;
    m_pProvider->SetCache(m_pCache);
    Decode();
    dp::TTilePtr tile = m_pProvider->CreateTile(kTile);
    m_pProvider.reset();
    pz::vector<tb::TSerialFeat> serial;
    serial.push_back(Serial(Feat()));
    dynamic_cast<dp::COverlayTile*>(tile.get())->AddFeatures(kTile, serial);
    // The list itself is empty here, unlike the null slots that features without points leave
    // behind.
    EXPECT_TRUE(dynamic_cast<dp::COverlayTile*>(tile.get())->GetSerialFeats().empty());
}

TEST_F(OverlayTileDataTest, DefaultIconContentIsTheFirstIcon)
{
    Decode();
    // The feature has no pairs at all, so the content cannot come from an icon value; it is the
    // first icon of the info.
    pz::shared_ptr<Item> item = First({Feat()});
    pz::BinMem bytes;
    ASSERT_TRUE(item->GetDefaultIconContent(bytes));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetBuffer()), size_t(bytes.GetSize())), "zero");
}

} // namespace OverlayTileData_test
} // namespace
