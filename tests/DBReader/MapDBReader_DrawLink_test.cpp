/*
 * Exercises ReadLinkDraw and the index text reader ParseIHT on small map tiles encoded in memory
 * by the MapWriter helpers. A link test builds a link description, stores the encoded tile, reads
 * it back into a TLinkAllData record and compares the fields; a 16-bit mask in the call decides
 * how much gets filled. DrawLinkTest runs its cases once on a byte-coded and once on a bit-coded
 * map, and its tile depends on its map, so the two are released in reverse order. The names test
 * assembles its tile section by section, and the closing tests decode text with tiny Huffman
 * tables.
 */
#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/HuffmanWriter.h>
#include <MapWriter/IndexTextWriter.h>
#include <MapWriter/LinkNamesWriter.h>
#include <MapWriter/OtmWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/TileRecordWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/LinkDrawTestSupport.h"
#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MapDBReader_DrawLink_test {

using DBReader::TLinkAllData;
using mapwriter::TDetailedLinkDesc;
using qortest::DetailedLinksTile;
using qortest::EDrawRead;
using qortest::LinkDrawTile;
using qortest::LinkRouteMap;
using qortest::TRouteMapOptions;
using Bytes = std::vector<uint8_t>;

// Returned by value, so a test can add names, signs or lanes to its own copy. The attribute byte
// is the one part of the base link that callers vary through the argument.
TDetailedLinkDesc Master(uint8 attr = 0)
{
    TDetailedLinkDesc d;
    d.route = qortest::PlainRoute();
    d.route.kind = 2;
    d.route.attrByte = attr;
    d.points = {{10, 10}, {20, 12}, {30, 15}};
    return d;
}

// The caller owns the record. Several tests pass the same one to a series of reads, which is how
// values left over from an earlier read would show up.
std::unique_ptr<TLinkAllData> NewData()
{
    return std::unique_ptr<TLinkAllData>(new TLinkAllData);
}

// The parameter is the coding of the map: true for the bit form, false for the byte form. Each
// TEST_P below therefore has to hold for both.
class DrawLinkTest : public qortest::PlatformTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new LinkRouteMap(TRouteMapOptions{GetParam()}));
        // A fatal failure here leaves SetUp before the tile is built. GoogleTest then skips the
        // test body but still calls TearDown, where resetting an empty pointer does nothing.
        ASSERT_TRUE(m_pMap->IsValid());
        m_pTile.reset(new LinkDrawTile(*m_pMap));
    }
    void TearDown() override
    {
        // The tile was built on a reference to the map, so it goes first; the platform goes last
        // because the map was created on top of it.
        m_pTile.reset();
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    DBReader::CDBReader& Reader() { return m_pMap->Reader(); }
    // A copy of the tile ids reported to the storage so far. The list grows over a test, so
    // compare it with an earlier size or with the complete expected list.
    std::vector<uint32> Reported() { return m_pMap->Storage().Reported(); }

    std::unique_ptr<LinkRouteMap> m_pMap;
    std::unique_ptr<LinkDrawTile> m_pTile;
};

// The generator turns the parameter into a readable suffix, so a failing case ends in "/Bits" or
// "/Bytes" instead of an index.
INSTANTIATE_TEST_SUITE_P(Codings, DrawLinkTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Bits" : "Bytes"; });

TEST_P(DrawLinkTest, ResultsByTileAndOffset)
{
    ASSERT_TRUE(m_pTile->Put({Master(), Master()}));
    // The size of the record area is also the first offset past its last byte, the smallest offset
    // that must be refused.
    const uint32 area = uint32(m_pTile->Records().size());
    auto data = NewData();
    // A tile that is not there: 0 and the tile-found flag cleared.
    Reader().SetTileFound(true);
    const DBReader::TReaderCustomization custom = m_pTile->Tile().Custom();
    // The id next to the stored tile was not put into the storage. The result 0 is distinct from
    // the -1 of a record that fails, and the flag was set beforehand so that the call itself must
    // clear it.
    EXPECT_EQ(Reader().ReadLinkDraw(DetailedLinksTile::Tile() + 1, 0, nullptr, data.get(), 2, nullptr, custom, 0), 0);
    EXPECT_FALSE(Reader().IsTileFound());
    for (const EDrawRead how : {EDrawRead::eBuffer, EDrawRead::eNoBuffer}) {
        // At the records' end: -1 without a report; one before it is read (and fails there).
        const size_t before = Reported().size();
        EXPECT_EQ(m_pTile->Read(*data, area, 2, how), -1);
        EXPECT_TRUE(Reader().IsTileFound());
        EXPECT_EQ(Reported().size(), before);
        EXPECT_EQ(m_pTile->Read(*data, area - 1, 2, how), -1);
        EXPECT_EQ(Reported().size(), before + 1);
    }
    // A null record is a broken call: reported.
    EXPECT_EQ(Reader().ReadLinkDraw(DetailedLinksTile::Tile(), 0, nullptr, nullptr, 2, nullptr, custom, 0), -1);
    // One report from offset area - 1 in each of the two rounds, plus one for the null record: 2 +
    // 1 = 3. The two reads at the end of the area added none.
    EXPECT_EQ(Reported().size(), 3u);
    // After all these failures the reader still works: a good read returns the length of the
    // record in bytes, here for the second link.
    EXPECT_EQ(m_pTile->Read(*data, m_pTile->Offset(1), 2, EDrawRead::eNoBuffer), int(m_pTile->Length(1)));
}

TEST_P(DrawLinkTest, RecordThatCannotBeReadIsLoggedAndReported)
{
    ASSERT_TRUE(m_pTile->Put({Master()}));
    const uint32 recordsAt = m_pTile->Tile().Data().m_RecordsOffset;
    // The header reads pass; the record's read of LINK_MAX_POINTS bytes brings nothing.
    const uint32 want = Reader().MapBaseValues()->LINK_MAX_POINTS;
    // The failure is tied to the requested size, so only reads of exactly this many bytes come
    // back empty and the smaller header reads still succeed.
    m_pTile->FailReads(want, 0);
    auto data = NewData();
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(m_pTile->Read(*data, 0, 2, EDrawRead::eNoBuffer), -1);
    // The logged offset is counted from the start of the tile, not of the record area: the link's
    // own offset is 0, so it equals recordsAt.
    EXPECT_EQ(log.Matching("<DBReader><DBReader::CDBReader::ReadLinkDraw> ReadLinkDraw: failed to read record from offset " +
                           std::to_string(recordsAt) + ", tile " + std::to_string(DetailedLinksTile::Tile()))
                  .size(),
              1u);
    EXPECT_EQ(Reported(), std::vector<uint32>{DetailedLinksTile::Tile()});
    m_pMap->Storage().m_ReadThrough = nullptr;
}

TEST_P(DrawLinkTest, EveryReadResetsWhatItFills)
{
    // This link sets as many optional fields as possible, so that the plain link read after it
    // into the same record would expose any field the reset forgets.
    TDetailedLinkDesc named = Master(0x63);
    named.nameField = 0x20;
    named.countryField = 3;
    named.linkSpeeds[0] = 4;
    named.route.w1 = 3;
    named.masterValue = (1u << 13) | (1u << 12);
    named.laneIds[0] = {3, 4};
    named.laneIds[1] = {5, 6};
    named.lanes = {{0x3FFFFFFF, 3}};
    named.signs = {{0, 0, 8}, {1, 9, 0x3FFFFFFF}};
    ASSERT_TRUE(m_pTile->Put({named, Master()}));
    auto data = NewData();
    // 0x041A is 0x0400 + 0x0010 + 0x0008 + 0x0002. The 0x0400 part fills the composed attributes,
    // the two master bits and the lane patterns checked below.
    ASSERT_GT(m_pTile->Read(*data, 0, 0x041A, EDrawRead::eBuffer), 0);
    EXPECT_EQ(data->m_ucLanesCount, 1);
    EXPECT_EQ(data->m_ucSignsCount, 2);
    EXPECT_EQ(data->m_arrSigns[1].m_unValue, 9);
    // The stored name field and the offset read from it differ: 0x20 in the description comes back
    // as 0x10.
    EXPECT_EQ(data->m_uiNameOffset, 0x10u);
    EXPECT_EQ(data->m_uiCountryRef, 3u);
    EXPECT_NE(data->m_uiComposedAttr, 0u);
    EXPECT_NE(data->m_uiComposedAttrEx, 0u);
    EXPECT_EQ(data->m_uiMasterBit13 + data->m_uiMasterBit12, 2u);
    // The patterns are grouped by position, not by pair: {3, 4} and {5, 6} give first the two
    // first members, 3 and 5, then the two second ones, 4 and 6.
    EXPECT_EQ(std::vector<uint16>(data->m_arrLanePatterns, data->m_arrLanePatterns + 4), (std::vector<uint16>{3, 5, 4, 6}));
    // Planted by hand, since the read above fills neither: the next read must wipe the
    // administrative name but keep the match point.
    data->m_strAdminName = u"old";
    data->m_ptMatch = pz::Vec2<int>(7, 8);
    ASSERT_EQ(m_pTile->Read(*data, m_pTile->Offset(1), 0x0002, EDrawRead::eBuffer), int(m_pTile->Length(1)));
    EXPECT_EQ(data->m_uiOffset, m_pTile->Offset(1));
    EXPECT_EQ(data->m_uiTileID, DetailedLinksTile::Tile());
    // "Absent" has a different value per field: 0xFFFFFFFF for the name offset, 0xFF for the
    // speed, 255 for the country id, and 0 for the counts and composed values.
    EXPECT_EQ(data->m_uiNameOffset, 0xFFFFFFFFu);
    EXPECT_EQ(data->m_uiCountryRef, 1u);
    // Written only with 0x0400: nothing but the reset clears them.
    EXPECT_EQ(data->m_uiComposedAttr, 0u);
    EXPECT_EQ(data->m_uiComposedAttrEx, 0u);
    EXPECT_EQ(data->m_uiMasterBit13, 0u);
    EXPECT_EQ(data->m_uiMasterBit12, 0u);
    EXPECT_EQ(std::vector<uint16>(data->m_arrLanePatterns, data->m_arrLanePatterns + 4), (std::vector<uint16>(4, 0)));
    EXPECT_EQ(data->m_ucLanesCount, 0);
    EXPECT_EQ(data->m_ucSignsCount, 0);
    EXPECT_EQ(data->m_ucSpeed0, 0xFF);
    EXPECT_EQ(data->m_unCountryId, 255);
    EXPECT_TRUE(data->m_strAdminName.IsEmpty());
    EXPECT_TRUE(data->m_vecNames.empty());
    // The match fields belong to the callers.
    EXPECT_EQ(data->m_ptMatch, pz::Vec2<int>(7, 8));
}

TEST_P(DrawLinkTest, MaskTwoAloneReadsNoStringsNorCountry)
{
    TDetailedLinkDesc d = Master(0x60);
    d.nameField = 0x20;
    d.signs = {{0x11, 0, 8}, {0, 0, 8}, {0, 0, 8}};
    ASSERT_TRUE(m_pTile->Put({d}));
    // Forgets the reads made so far, so that the count below covers the one ReadLinkDraw call.
    m_pMap->Storage().ClearReads();
    auto data = NewData();
    ASSERT_EQ(m_pTile->Read(*data, 0, 0x0002, EDrawRead::eBuffer), int(m_pTile->Length(0)));
    // At most one storage read leaves no room for fetching strings or administrative data
    // separately, although the link has a name field and its first sign a text reference.
    EXPECT_TRUE(m_pMap->Storage().Reads().size() <= 1u);
    EXPECT_EQ(data->m_ucSignsCount, 3);
    EXPECT_EQ(data->m_unCountryId, 255);
    EXPECT_TRUE(data->m_vecNames.empty());
    EXPECT_TRUE(data->m_arrSigns[0].m_strText.IsEmpty());
}

TEST_P(DrawLinkTest, SignTargets)
{
    TDetailedLinkDesc d = Master(0x40);
    // The third member is the packed target. 0x3FFFFFFF means no target and gives -1 in the link's
    // own tile. With the low bit clear the rest is an offset in the same tile: 0x10 >> 1 = 8. With
    // the low bit set the value also holds a step to another tile: 0x205 is offset 1 one column
    // on, adding 0x40 moves it one row on, and 0x207 steps one column back instead.
    d.signs = {{0, 0, 0x3FFFFFFF}, {0, 0, 0x205}, {0, 0, 0x245}, {0, 0, 0x207}, {0, 0, 0x10}};
    ASSERT_TRUE(m_pTile->Put({d}));
    auto data = NewData();
    ASSERT_GT(m_pTile->Read(*data, 0, 0x000A, EDrawRead::eBuffer), 0);
    ASSERT_EQ(data->m_ucSignsCount, 5);
    // The tile is column 101, row 202 of level 12.
    const auto at = [](uint32 column, uint32 row) { return qttools::TTileIdOps::BuildID(column, row, 12); };
    const std::pair<int32, uint32> expected[] = {{-1, at(101, 202)}, {1, at(102, 202)}, {1, at(102, 203)},
                                                 {1, at(100, 202)}, {8, at(101, 202)}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data->m_arrSigns[i].m_nTargetOffset, expected[i].first);
        EXPECT_EQ(data->m_arrSigns[i].m_uiTargetTileID, expected[i].second);
    }
}

TEST_P(DrawLinkTest, ChunkedReadOnlyForBitCodedMaps)
{
    ASSERT_TRUE(m_pTile->Put({Master()}));
    auto data = NewData();
    // Cleared first so that the check further down can tell whether the chunked reads touched the
    // flag.
    Reader().SetTileFound(false);
    qortest::ScopedCaptureLog log;
    // The chunked path answers 1 on success, not the record length. On a byte-coded map it refuses
    // the same good record.
    EXPECT_EQ(m_pTile->Read(*data, 0, 2, EDrawRead::eChunked), GetParam() ? 1 : -1);
    // A missing tile or offset past the records: false, nothing reported, the flag left.
    EXPECT_EQ(m_pTile->Read(*data, uint32(m_pTile->Records().size()), 2, EDrawRead::eChunked), -1);
    EXPECT_FALSE(Reader().ReadLinkDraw_ChunkRead(DetailedLinksTile::Tile() + 1, 0, data.get(), 2, m_pTile->Tile().Custom(), 0));
    EXPECT_FALSE(Reader().IsTileFound());
    EXPECT_TRUE(Reported().empty());
    if (!GetParam()) {
        // The refusal on a byte-coded map is silent as well: a caller can try the chunked read
        // first and fall back without filling the log.
        EXPECT_TRUE(log.lines().empty());
    }
}

// Names come from the string tile (here the link's own tile) only with 0x1000 and 0x0001 or
// 0x0004, split into the link's names; the country and administrative area from its
// administrative data.
class DrawLinkNames : public qortest::PlatformTest {};

TEST_F(DrawLinkNames, ReadWithTheirMasks)
{
    qortest::StringTileReader map(qortest::TestLanguagesSection(), nullptr, nullptr,
                                  qortest::RouteBaseValues(TRouteMapOptions{false}));
    ASSERT_TRUE(map.IsValid());
    // A single string record at offset 0 serves as link name, sign text and area name alike, which
    // is why "Main Street,2A7" turns up in all three roles below.
    const Bytes names = mapwriter::StringRecordBytes(mapwriter::TrivialOtmDictionary(),
                                                     qortest::TestRecord({{qortest::eEngZZZ, 0}}, {u"Main Street,2A7"}));
    TDetailedLinkDesc d = Master(0x60);
    d.countryField = 0;
    // One sign whose text is the same string, at offset 0.
    d.signs.push_back({0, 0, 0x3FFFFFFF});
    const Bytes record = mapwriter::EncodeDetailedLink(d, nullptr);
    mapwriter::TTileRecordDesc tile;
    tile.id = qortest::StringTileReader::Tile();
    // One bit per section present: section 0 (strings), 5 (administrative data) and 6 (links) give
    // 0x01 + 0x20 + 0x40 = 0x61. Filling another section means setting its bit too.
    tile.sectionFlags = 0x61;
    tile.sections[0] = names;
    // The country reference 1: the administrative record at 0, of country 3 with a level 1 named
    // by the string record at 0.
    mapwriter::TAdminRecordDesc admin;
    admin.countryId = 3;
    admin.present[0] = true;
    tile.sections[5] = mapwriter::EncodeAdminRecord(admin);
    map.Utils().m_Countries[3] = "AUT";
    map.Utils().m_CountryNames[3] = u"Austria";
    const Bytes zLevels = mapwriter::EncodeZLevels({{1, false}});
    // Section 6 starts with the z levels, and link offsets count from behind them. With
    // recordsOffset set to their size, offset 0 is the first byte of the link record.
    tile.recordsOffset = uint8(zLevels.size());
    tile.sections[6] = zLevels;
    tile.sections[6].insert(tile.sections[6].end(), record.begin(), record.end());
    map.Storage().Put(tile.id, mapwriter::EncodeTileRecord(tile, false));
    const DBReader::TReaderCustomization custom = {DBReader::eDBAccessShared, nullptr, nullptr};
    auto data = NewData();
    // Neither 0x0001 nor 0x1000 is enough without the other. The return value is still the full
    // record length, so a missing name is not an error.
    for (const uint16 mask : {0x0001, 0x1000, 0x0002}) {
        ASSERT_EQ(map.Reader().ReadLinkDraw(tile.id, 0, nullptr, data.get(), mask, nullptr, custom, 0), int(record.size()));
        EXPECT_TRUE(data->m_vecNames.empty()) << mask;
    }
    ASSERT_EQ(map.Reader().ReadLinkDraw(tile.id, 0, nullptr, data.get(), 0x1001, nullptr, custom, 0), int(record.size()));
    // The comma splits the string into two names. In "2A7" the leading digit is the kind of the
    // second name and is taken off its text: kind 2, "A7".
    ASSERT_EQ(data->m_vecNames.size(), 2u);
    EXPECT_EQ(std::u16string(data->m_vecNames[0].m_strName.GetString()), u"Main Street");
    EXPECT_EQ(std::u16string(data->m_vecNames[1].m_strName.GetString()), u"A7");
    EXPECT_EQ(data->m_vecNames[1].m_uiKind, 2u);
    EXPECT_TRUE(data->m_vecNames[0].m_strPhoneme.IsEmpty());
    // With 0x0004 the tagged form after the text gives the spoken forms.
    ASSERT_EQ(map.Reader().ReadLinkDraw(tile.id, 0, nullptr, data.get(), 0x1005, nullptr, custom, 0), int(record.size()));
    ASSERT_EQ(data->m_vecNames.size(), 2u);
    EXPECT_EQ(std::u16string(data->m_vecNames[0].m_strName.GetString()), u"Main Street");
    EXPECT_FALSE(data->m_vecNames[0].m_strPhoneme.IsEmpty());
    // The country id is filled although 0x0020 is not in the mask, because the tagged form needs
    // the country.
    EXPECT_EQ(data->m_unCountryId, 3);
    // The entry's region is "ZZZ": the tag carries the link's country (3, "AUT"), not its reference.
    EXPECT_EQ(std::u16string(data->m_vecNames[0].m_strPhoneme.GetString()), u"S[eng-AUT-Latn]Main Street");
    // The sign's text with 0x0008; its tagged form only with 0x0004.
    ASSERT_EQ(map.Reader().ReadLinkDraw(tile.id, 0, nullptr, data.get(), 0x1008, nullptr, custom, 0), int(record.size()));
    ASSERT_EQ(data->m_ucSignsCount, 1);
    EXPECT_EQ(std::u16string(data->m_arrSigns[0].m_strText.GetString()), u"Main Street,2A7");
    EXPECT_TRUE(data->m_arrSigns[0].m_strPhoneme.IsEmpty());
    ASSERT_EQ(map.Reader().ReadLinkDraw(tile.id, 0, nullptr, data.get(), 0x100C, nullptr, custom, 0), int(record.size()));
    EXPECT_EQ(std::u16string(data->m_arrSigns[0].m_strText.GetString()), u"Main Street,2A7");
    // For a sign the phoneme is the bare tag, whereas the link's name above has its text after the
    // tag.
    EXPECT_EQ(std::u16string(data->m_arrSigns[0].m_strPhoneme.GetString()), u"S[eng-AUT-Latn]");

    // The country alone with 0x0020; with 0x1000 the administrative area's name as well.
    ASSERT_EQ(map.Reader().ReadLinkDraw(tile.id, 0, nullptr, data.get(), 0x0002, nullptr, custom, 0), int(record.size()));
    // The reads before this one had set the id to 3, so 255 shows that it was reset and not read
    // again.
    EXPECT_EQ(data->m_unCountryId, 255);
    ASSERT_EQ(map.Reader().ReadLinkDraw(tile.id, 0, nullptr, data.get(), 0x0020, nullptr, custom, 0), int(record.size()));
    EXPECT_EQ(data->m_unCountryId, 3);
    EXPECT_TRUE(data->m_strAdminName.IsEmpty());
    ASSERT_EQ(map.Reader().ReadLinkDraw(tile.id, 0, nullptr, data.get(), 0x1020, nullptr, custom, 0), int(record.size()));
    EXPECT_EQ(data->m_unCountryId, 3);
    // The form is area name, country name and an empty last part, separated by semicolons within
    // brackets.
    EXPECT_EQ(std::u16string(data->m_strAdminName.GetString()), u"[Main Street,2A7;Austria;]");
    // A longer text keeps its first 32 units.
    map.Utils().m_CountryNames[3] = u"Republic of Austria";
    ASSERT_EQ(map.Reader().ReadLinkDraw(tile.id, 0, nullptr, data.get(), 0x1020, nullptr, custom, 0), int(record.size()));
    // "[Main Street,2A7;" takes 17 units, which leaves 15 for "Republic of Aus"; the rest of the
    // country name and the closing ";]" are cut.
    EXPECT_EQ(std::u16string(data->m_strAdminName.GetString()), u"[Main Street,2A7;Republic of Aus");

    // A link outside every administrative area (reference 0xFFFFFFFF) reads without one.
    d.countryField = 0xFFFFFFFE;
    const Bytes outside = mapwriter::EncodeDetailedLink(d, nullptr);
    // Starts again from the z levels alone, since appending to the old section would leave the
    // former link at offset 0.
    tile.sections[6] = zLevels;
    tile.sections[6].insert(tile.sections[6].end(), outside.begin(), outside.end());
    map.Storage().Put(tile.id, mapwriter::EncodeTileRecord(tile, false));
    qortest::ScopedCaptureLog log;
    // 0x1021 asks for names, country and area together. The names still arrive, the country and
    // area stay at their reset values, and nothing is logged, because having no area is a valid
    // state.
    ASSERT_EQ(map.Reader().ReadLinkDraw(tile.id, 0, nullptr, data.get(), 0x1021, nullptr, custom, 0), int(outside.size()));
    EXPECT_EQ(data->m_uiCountryRef, 0xFFFFFFFFu);
    EXPECT_TRUE(data->m_strAdminName.IsEmpty());
    EXPECT_EQ(data->m_unCountryId, 255);
    ASSERT_EQ(data->m_vecNames.size(), 2u);
    EXPECT_TRUE(log.lines().empty());
}

TEST(LinkAllData, DrawTypeImportance)
{
    // Types 0 to 4 map to 2t and types 8 to 12 to 2(t - 8) + 1, so the two groups interleave: type
    // 1 gives 2, type 9 gives 3. Types 5 to 7 give 255, while anything from 13 on gives -1; the
    // result must be wide enough to keep those two apart.
    const int expected[14] = {0, 2, 4, 6, 8, 255, 255, 255, 1, 3, 5, 7, 9, -1};
    for (int t = 0; t < 14; ++t)
        EXPECT_EQ(TLinkAllData::GetDrawTypeImportance(uint8(t)), expected[t]) << t;
    EXPECT_EQ(TLinkAllData::GetDrawTypeImportance(255), -1);
}

// Index text over a two-leaf table: bit 0 leads to the leaf of "ab", bit 1 to "c" and a zero.
class IndexText : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Each leaf holds two characters, low byte first: 0x6261 is 'a' then 'b', and 0x0063 is
        // 'c' followed by the zero that ends the text.
        m_pTiles.reset(new qortest::TileReader(qortest::PlainBaseValues(),
                                               {{8, mapwriter::EncodeHuffman(1, 2, {1, 2, 0x6261, 0x0063})}}));
        ASSERT_TRUE(m_pTiles->IsValid());
    }
    void TearDown() override
    {
        m_pTiles.reset();
        qortest::PlatformTest::TearDown();
    }
    std::unique_ptr<qortest::TileReader> m_pTiles;
};

TEST_F(IndexText, TwoLeavesGolden)
{
    const std::vector<std::pair<uint16_t, std::string>> codes = {{0x6261, "0"}, {0x0063, "1"}};
    // Bits 0 then 1, least significant first.
    const Bytes golden = {0x02};
    EXPECT_EQ(mapwriter::EncodeIndexText(codes, "abc"), golden);
    Bytes src = golden;
    // A byte behind the text that must not be used: the result is the number of source bytes
    // consumed, 1, not the size passed in.
    src.push_back(0xFF);
    pz::StringA text;
    EXPECT_EQ(m_pTiles->Reader().ParseIHT(src.data(), uint32(src.size()), text), 1);
    EXPECT_STREQ(text.GetPtr(), "abc");
    unsigned char dst[8];
    // Filled with a non-zero pattern so that the terminating zero can only come from ParseIHT.
    std::memset(dst, 0xEE, sizeof dst);
    EXPECT_EQ(m_pTiles->Reader().ParseIHT(src.data(), uint32(src.size()), dst, sizeof dst), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(dst), "abc");
    // Nine symbols of "ab" and the end: the bits run into the second byte.
    const Bytes nine = mapwriter::EncodeIndexText(codes, "ababababababababab" "c");
    ASSERT_EQ(nine.size(), 2u);
    // Nine one-bit codes and the end make 10 bits, which is 2 bytes consumed.
    EXPECT_EQ(m_pTiles->Reader().ParseIHT(nine.data(), uint32(nine.size()), text), 2);
    EXPECT_EQ(std::string(text.GetPtr()), std::string("ababababababababab") + "c");
}

TEST_F(IndexText, StopsAtTheEndOfSourceAndRoom)
{
    // Eight "ab" symbols and no end in one byte.
    const Bytes src = {0x00};
    pz::StringA text;
    // Running out of source before a zero symbol is a failure, even though the eight symbols
    // decoded were valid.
    EXPECT_EQ(m_pTiles->Reader().ParseIHT(src.data(), uint32(src.size()), text), -1);
    const Bytes abc = {0x02};
    unsigned char dst[3];
    // "abc" needs four bytes with its zero. With room for three the call fails but still leaves a
    // terminated "ab"; a buffer of exactly four is enough.
    EXPECT_EQ(m_pTiles->Reader().ParseIHT(abc.data(), 1, dst, sizeof dst), -1);
    EXPECT_STREQ(reinterpret_cast<const char*>(dst), "ab");
    unsigned char fits[4];
    EXPECT_EQ(m_pTiles->Reader().ParseIHT(abc.data(), 1, fits, sizeof fits), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(fits), "abc");
}

class IndexTextRootLeaf : public qortest::PlatformTest {};

TEST_F(IndexTextRootLeaf, FailsWithoutReadingABit)
{
    // A table of one leaf: every symbol is "ab" and uses no bit, so the text has no end.
    qortest::TileReader tiles(qortest::PlainBaseValues(), {{8, mapwriter::EncodeHuffman(0, 1, {0x6261})}});
    ASSERT_TRUE(tiles.IsValid());
    const Bytes src = {0x00};
    unsigned char dst[8];
    std::memset(dst, 0xEE, sizeof dst);
    // The room bounds this form, so it shows the fault without hanging; the string form would grow forever.
    ASSERT_EQ(tiles.Reader().ParseIHT(src.data(), uint32(src.size()), dst, sizeof dst), -1);
    // The buffer was filled with 0xEE, so the empty string shows that the failing call wrote a
    // terminator at the front.
    ASSERT_STREQ(reinterpret_cast<const char*>(dst), "");
    pz::StringA text;
    EXPECT_EQ(tiles.Reader().ParseIHT(src.data(), uint32(src.size()), text), -1);
}

} // namespace MapDBReader_DrawLink_test
} // namespace
