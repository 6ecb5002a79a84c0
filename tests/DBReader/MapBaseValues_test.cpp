/*
 * Checks how a map's base values are decoded from section 0, and how the type tables, extended
 * values and sign patterns are read. Most tests start from a plain description, change a few
 * fields, encode it with the map writer and read it back through the fixture. Golden byte arrays
 * pin the stored format as well, so an error shared by writer and reader would still show. Other
 * tests call single steps such as ApplyParam or AddDrawResDependency directly, after a Reset that
 * puts the fields into a known state. Cut, oversized and memory-starved input is covered too, and
 * one test opens a map file through CDBReader to resolve tile ids.
 */
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/WorldMapWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/DBReaderTestSupport.h"
#include "support/PlatformFixture.h"

#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapBaseValues_test {

using DBReader::CMapBaseValues;
using mapwriter::TBaseValuesDesc;
using mapwriter::TDataTypeRecord;
using qttools::TTileIdOps;
using Bytes = std::vector<uint8_t>;

// Owns one CMapBaseValues per test and the bytes last read into it. A test may call Read several
// times on the same object, since each call resets the values first.
class BaseValuesTest : public qortest::PlatformTest {
protected:
    // The values live on the platform's heap: made after it starts, gone before it stops.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pValues.reset(new CMapBaseValues());
        ASSERT_TRUE(m_pValues);
    }
    void TearDown() override
    {
        m_pValues.reset();
        qortest::PlatformTest::TearDown();
    }
    // Reads the bytes as section 0's handler does: Reset, then Read.
    bool Read(const Bytes& bytes)
    {
        // The copy gives the stream a writable buffer, which a const vector cannot supply, and as
        // a member it outlives the stream built over it.
        m_Bytes = bytes;
        pz::BinMem stream(m_Bytes.data(), (unsigned long)m_Bytes.size(), false);
        // Without the Reset, fields and lists filled by an earlier Read in the same test could
        // pass for results of this one.
        Values().Reset();
        return Values().Read(stream);
    }
    bool Read(const TBaseValuesDesc& desc) { return Read(mapwriter::EncodeBaseValues(desc)); }

    Bytes m_Bytes;
    // Fetch the object through this accessor each time when m_pValues may be replaced: a reference
    // kept across m_pValues.reset() would dangle.
    CMapBaseValues& Values() { return *m_pValues; }
    std::unique_ptr<CMapBaseValues> m_pValues;
};

// Pins the state before anything is read. Many fields start with all bits set rather than 0, so a
// later test can tell an untouched field from one that was stored as 0. A version packs its high
// half above its low half, so 0x0000FFFF is high 0, low 0xFFFF.
TEST_F(BaseValuesTest, ResetDefaults)
{
    CMapBaseValues& v = Values();
    v.Reset();
    EXPECT_EQ(v.MAP_FACTOR, 0.5);
    EXPECT_EQ(v.MAP_VERSION, 0x0000FFFFu);
    EXPECT_EQ(v.EXT_VERSION, 0x0000FFFFu);
    EXPECT_EQ(v.DATA_TYPES[14].PARAM_A, ~0ull);
    EXPECT_EQ(v.DATA_TYPES[14].LEVEL_MASK, 0);
    EXPECT_EQ(v.UF_MAX_COMPOSED_SIZE, ~0u);
    EXPECT_EQ(v.HEADER_TRIPLES[8][2], 0xFFFF);
    EXPECT_EQ(v.LINK_MAX_ROUTE_POINTS, 0xFFFF);
    EXPECT_EQ(v.PARAM_3_1, 15);
    EXPECT_EQ(v.PARAM_5_0_HIGH, 0u);
    EXPECT_EQ(v.MAP_ENVELOPE[3], -1);
    EXPECT_EQ(v.MAP_DETAILED_LEVEL, 0xFF);
    EXPECT_EQ(v.MAP_ROOT_COLUMNS, 0xFFFF);
    EXPECT_EQ(v.BUILDING_COORD_STEP, 32);
    EXPECT_TRUE(std::u16string(v.POI_CATEGORY_TOKEN_FORMAT.GetString()) == u":a%03d");
    EXPECT_TRUE(std::u16string(v.POI_SUBCATEGORY_TOKEN_FORMAT.GetString()) == u":b%03d");
    // The grid the object begins with is the map's quadtree.
    const qttools::CQTDef& grid = v;
    EXPECT_EQ(grid.GetTileSide(0), qttools::CQTOps::m_QTDefs.GetTileSide(0));
}

// Covers a stream without the optional blocks. The envelope and the grid work together: the width
// is 95000 + 1000 = 96000, six root columns make 16000 each, and four halvings down to detailed
// level 4 leave 1000.
TEST_F(BaseValuesTest, ProviderTwoStreamEndingAfterTheAddressValuesReads)
{
    TBaseValuesDesc d = qortest::PlainBaseValues();
    d.idWord = 0x1234;
    d.idByte = 9;
    d.linkMaxPoints = 700;
    d.envelope[0] = -1000;
    d.envelope[2] = 95000;
    d.detailedLevel = 4;
    d.rootColumns = 6;
    d.zoneLevel = 2;
    // One count belongs to each level from 0 to the detailed level, so level 4 needs five. Entry 5
    // of the table is not in the stream and must stay 0.
    d.levelZoneCounts = {11, 12, 13, 14, 15};
    ASSERT_TRUE(Read(d));
    const CMapBaseValues& v = Values();
    EXPECT_EQ(v.MAP_VERSION, 187u << 16 | 7u);
    // Here the extended version and provider repeat the map's own. The provider 12 test stores a
    // separate identity and expects different values.
    EXPECT_EQ(v.EXT_VERSION, v.MAP_VERSION);
    EXPECT_EQ(v.EXT_PROVIDER, 2);
    EXPECT_EQ(v.EXT_ID_WORD, 0x1234);
    EXPECT_EQ(v.EXT_ID_BYTE, 9);
    // The single stored limit of 700 fills both point limits.
    EXPECT_EQ(v.LINK_MAX_ROUTE_POINTS, 700);
    EXPECT_EQ(v.UF_MAX_POINTS, 700);
    // The short form is expected with 65535 added to the stored 10 and 20. The wide form in the
    // next test is taken as it stands, 70000 and 80000.
    EXPECT_EQ(v.ADDR_MATCH_A, 65535u + 10);
    EXPECT_EQ(v.ADDR_MATCH_B, 65535u + 20);
    EXPECT_EQ(v.LEVEL_ZONE_COUNT[4], 15u);
    EXPECT_EQ(v.LEVEL_ZONE_COUNT[5], 0u);
    // (95000 + 1000) / 6 >> 4
    EXPECT_EQ(v.DETAILED_TILE_WIDTH, 1000);
    EXPECT_EQ(v.GetLinkTypesCount(), 0u);
    EXPECT_EQ(v.GetPoiCategoriesCount(), 0u);
}

// Turns on each optional block in one stream, so a block read with the wrong size shifts those
// behind it and spoils their values. Version high 386 matters: it is the value at which the
// capability test below finds most of provider 12's capabilities present.
TEST_F(BaseValuesTest, ProviderTwelveReadsEveryOptionalBlock)
{
    TBaseValuesDesc d = qortest::PlainBaseValues();
    d.provider = 12;
    d.versionHigh = 386;
    d.hasExtIdentity = true;
    d.extVersionLow = 8;
    d.extVersionHigh = 400;
    d.extProvider = 3;
    d.wideAddrMatch = true;
    d.addrMatchA = 70000;
    d.addrMatchB = 80000;
    d.hasElevation = true;
    d.elevationScale = 10;
    d.elevationStep = 20;
    d.elevationWord = 30;
    // The type tables come before the search developments block, which they are taken for when absent.
    d.hasTypeTables = true;
    d.hasSearchDevelopments = true;
    d.searchDevA = 1;
    d.searchDevB = 2;
    // A value above 32 bits shows that the offset keeps its full 64-bit width.
    d.searchDevOffset = 1ull << 40;
    ASSERT_TRUE(Read(d));
    const CMapBaseValues& v = Values();
    EXPECT_EQ(v.EXT_VERSION, 400u << 16 | 8u);
    EXPECT_EQ(v.EXT_PROVIDER, 3);
    EXPECT_EQ(v.ADDR_MATCH_A, 70000u);
    EXPECT_EQ(v.ADDR_MATCH_B, 80000u);
    EXPECT_EQ(v.ELEVATION_STEP, 20);
    EXPECT_EQ(v.SEARCH_DEV_OFFSET, 1ull << 40);
    // The last block must be whole.
    Bytes cut = mapwriter::EncodeBaseValues(d);
    // Dropping a single byte leaves the search developments block incomplete, while everything
    // before it still reads.
    cut.pop_back();
    EXPECT_FALSE(Read(cut));
}

// Runs capability numbers 0 to 13 against both sides of each limit. The two version halves are
// judged separately: for provider 12, 386/7 is enough, but 999/6 is not, although 999 << 16 | 6 is
// the larger packed number.
TEST_F(BaseValuesTest, CapabilitiesFollowTheProvidersVersionLimits)
{
    using DBReader::TExtendedMapCapabilities;
    auto has = [](uint32 cap, uint32 low, uint32 high, uint16 provider) {
        return CMapBaseValues::CheckExtendedMapCapability(TExtendedMapCapabilities(cap), high << 16 | low, provider);
    };
    for (uint32 cap = 0; cap <= 13; ++cap) {
        const bool twelve = cap == 1 || (cap >= 3 && cap <= 10);
        EXPECT_EQ(has(cap, 7, 386, 12), twelve) << cap;
        EXPECT_FALSE(has(cap, 6, 999, 12)) << cap;
        EXPECT_EQ(has(cap, 0xFFFF, 0xFFFF, 2), cap == 1 || cap == 2) << cap;
        EXPECT_FALSE(has(cap, 7, 186, 2)) << cap;
        // Every provider but 2 and 12 lacks every capability, whatever its version.
        for (uint16 provider : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 0xFFFF})
            EXPECT_FALSE(has(cap, 0xFFFF, 0xFFFF, provider)) << cap << " provider " << provider;
    }
    // Capability 12 has a later limit than the others of this provider: high 409 passes, 408 does
    // not.
    EXPECT_TRUE(has(12, 7, 409, 12));
    EXPECT_FALSE(has(12, 7, 408, 12));
    // The member form uses the map's own version and provider.
    TBaseValuesDesc d = qortest::PlainBaseValues();
    ASSERT_TRUE(Read(d));
    // The plain map has provider 2 and version 187/7, just past the 186 refused above.
    EXPECT_TRUE(Values().CheckExtendedMapCapability(DBReader::EMC_AvoidCarpools));
    EXPECT_FALSE(Values().CheckExtendedMapCapability(DBReader::EMC_SearchDevelopments));
}

// The data type record of type 1 with parameter 3 = 0x00200010, typed from the format.
TEST_F(BaseValuesTest, RouteAndUnifiedPointLimitsGoldenRecord)
{
    // Integers are little-endian, so the level mask 0x1000 is stored as 00 10. The byte after it
    // has one bit per parameter present: 0x08 is bit 3, and one 32-bit value follows. That value
    // carries two limits, 0x0010 = 16 in the low half for route points and 0x0020 = 32 in the high
    // half.
    const Bytes golden = {0x01,                                           // type
                          0x01, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, // PARAM_A, PARAM_B
                          0x00, 0x10,                                     // level mask
                          0x08,                                           // parameter 3
                          0x10, 0x00, 0x20, 0x00};
    TDataTypeRecord record;
    record.type = 1;
    record.paramA = 1;
    record.paramB = 2;
    record.levelMask = 0x1000;
    record.params = {{3, 0x00200010}};
    EXPECT_EQ(mapwriter::EncodeDataTypeRecord(record), golden);

    // The record read as it stands, in place of the empty record list of a plain stream.
    TBaseValuesDesc framed = qortest::PlainBaseValues();
    Bytes stream = mapwriter::EncodeBaseValues(framed);
    // Four bytes of version, two of provider, two of id word and one of id byte make 9. If the
    // fixed fields in front change, this offset must change with them; the assertion below catches
    // a shift onto a nonzero byte.
    const size_t countAt = 9; // after version, provider, id word and id byte
    ASSERT_EQ(stream[countAt], 0);
    // The count must go up together with the insertion behind it, or the record's bytes would be
    // read as the fields that follow the list.
    stream[countAt] = 1;
    stream.insert(stream.begin() + long(countAt + 1), golden.begin(), golden.end());
    ASSERT_TRUE(Read(stream));
    EXPECT_EQ(Values().LINK_MAX_ROUTE_POINTS, 16);
    EXPECT_EQ(Values().UF_MAX_POINTS, 32);
    EXPECT_EQ(Values().DATA_TYPES[1].PARAM_A, 1u);
    EXPECT_EQ(Values().DATA_TYPES[1].PARAM_B, 2u);
    EXPECT_EQ(Values().DATA_TYPES[1].LEVEL_MASK, 0x1000);

    // The same record goes through the writer this time, so the hand-built stream and the encoded
    // one must give equal results.
    TBaseValuesDesc d = qortest::PlainBaseValues();
    d.dataTypes = {record};
    ASSERT_TRUE(Read(d));
    EXPECT_EQ(Values().LINK_MAX_ROUTE_POINTS, 16);
    EXPECT_EQ(Values().UF_MAX_POINTS, 32);
    EXPECT_EQ(Values().DATA_TYPES[1].PARAM_B, 2u);
    // The levels are derived for record positions, not type numbers: one record reaches position
    // 0 only, so type 1 gets no top level and no level map.
    EXPECT_EQ(Values().DATA_TYPES[1].TOP_LEVEL, 0);
    EXPECT_TRUE(Values().DRAW_RES_DEPENDENCY[1].empty());
}

// The parameters of a record with an unknown type still have to be consumed, or the next record
// would start at the wrong byte. The count of 6 from the second record proves the position is
// right, and PARAM_0_0 still at ~0 shows that the unknown record's parameter 0 was not applied to
// type 0.
TEST_F(BaseValuesTest, RecordOfUnknownTypeIsSkippedButItsParametersRead)
{
    TDataTypeRecord unknown;
    unknown.type = 15;
    unknown.paramA = 5;
    unknown.levelMask = 0x1FFF;
    unknown.params = {{0, 77}, {4, 99}};
    TDataTypeRecord speeds;
    speeds.type = 1;
    speeds.params = {{4, 6}};
    TBaseValuesDesc d = qortest::PlainBaseValues();
    d.dataTypes = {unknown, speeds};
    ASSERT_TRUE(Read(d));
    EXPECT_EQ(Values().LINK_SPEED_COUNT, 6);
    EXPECT_EQ(Values().PARAM_0_0, ~0u);
    for (const auto& info : Values().DATA_TYPES)
        EXPECT_NE(info.PARAM_A, 5u);
}

TEST_F(BaseValuesTest, ParametersLandInTheirFields)
{
    CMapBaseValues& v = Values();
    v.Reset();
    // The value is split three ways. Its low byte 0x77 gives the selector in the bottom two bits,
    // 3, and the shift in the six above, 0x77 >> 2 = 29; the remaining 24 bits are 0x123456.
    v.ApplyParam(2, 0, 0x12345677);
    EXPECT_EQ(v.UF_ID_SELECTOR, 3);
    EXPECT_EQ(v.UF_LEVEL_SHIFT, 0x77 >> 2);
    EXPECT_EQ(v.PARAM_2_0_HIGH, 0x123456u);
    // This one splits into 16-bit halves, 0x0004 and 0x0030, whereas the next splits off only the
    // low byte 0xDD.
    v.ApplyParam(3, 4, 0x00300004);
    EXPECT_EQ(v.PARAM_3_4_LOW, 4);
    EXPECT_EQ(v.MAP_MAX_EXTRA_INFO_BUFF, 0x30);
    v.ApplyParam(11, 0, 0xAABBCCDD);
    EXPECT_EQ(v.PARAM_11_0_LOW, 0xDD);
    EXPECT_EQ(v.PARAM_11_0_HIGH, 0xAABBCCu);
    v.ApplyParam(4, 2, 0x1FF);
    EXPECT_EQ(v.AREA_TYPE_COUNT, 0xFF);
    // Types 7..10 and above 11, and unknown indexes, are ignored.
    const uint32 param00 = v.PARAM_0_0, param10 = v.PARAM_1_0, param62 = v.PARAM_6_2;
    for (uint8 type : {7, 8, 9, 10, 12, 200})
        v.ApplyParam(type, 0, 1);
    v.ApplyParam(0, 8, 1);
    v.ApplyParam(6, 3, 1);
    EXPECT_EQ(v.PARAM_0_0, param00);
    EXPECT_EQ(v.PARAM_1_0, param10);
    EXPECT_EQ(v.PARAM_6_2, param62);
}

// Levels the per-level table and the zone quadtree cannot hold refuse the map.
TEST_F(BaseValuesTest, UnusableGridIsRefused)
{
    struct Case {
        const char* name;
        uint8_t detailedLevel;
        uint16_t rootColumns;
        uint8_t zoneLevel;
        bool reads;
    } cases[] = {
        {"deepest usable levels", 12, 6, 6, true},
        {"detailed level 13", 13, 6, 4, false},
        {"detailed level 255", 255, 6, 4, false},
        {"no root columns", 12, 0, 4, false},
        {"zone level 7", 12, 6, 7, false},
    };
    // The first row sits on the limits and must read; each refused row breaks one limit of the
    // grid.
    for (const Case& c : cases) {
        TBaseValuesDesc d = qortest::PlainBaseValues();
        d.detailedLevel = c.detailedLevel;
        d.rootColumns = c.rootColumns;
        d.zoneLevel = c.zoneLevel;
        // The counts are sized to match each level, 13 for level 12 and 256 for level 255, so a
        // refusal comes from the grid and not from a stream that ends early.
        d.levelZoneCounts.assign(size_t(c.detailedLevel) + 1, 1);
        EXPECT_EQ(Read(d), c.reads) << c.name;
    }
}

// POI table entries 4, 5, 8 (odd entries are skipped), typed from the format: length 3, entries.
TEST_F(BaseValuesTest, TypeTablesGoldenBytes)
{
    const Bytes poiGolden = {0x03, 0x04, 0x05, 0x08};
    EXPECT_EQ(mapwriter::EncodeTypeTable({4, 5, 8}), poiGolden);
    {
        // The stream constructor wants a writable pointer; the cast is enough here because the
        // bytes are only read.
        pz::BinMem literal(const_cast<uint8_t*>(poiGolden.data()), (unsigned long)poiGolden.size(), false);
        CMapBaseValues& v = Values();
        v.ReadPoiTypes(literal);
        ASSERT_EQ(v.GetPoiCategoriesCount(), 2u);
        EXPECT_EQ(v.GetPoiCategoryId(0), 2);
        EXPECT_EQ(v.GetPoiCategoryId(1), 4);
        EXPECT_EQ(v.POI_CATEGORY_COUNT, 5);
    }

    TBaseValuesDesc d = qortest::PlainBaseValues();
    d.hasTypeTables = true;
    d.roadTypes = {3, 0x105, 200};
    d.areaTypes = {};
    d.poiEntries = {4, 5, 8};
    ASSERT_TRUE(Read(d));
    const CMapBaseValues& v = Values();
    ASSERT_EQ(v.GetPoiCategoriesCount(), 2u);
    EXPECT_EQ(v.GetPoiCategoryId(0), 2);
    EXPECT_EQ(v.GetPoiCategoryId(1), 4);
    EXPECT_EQ(v.POI_CATEGORY_COUNT, 5);
    ASSERT_EQ(v.GetLinkTypesCount(), 3u);
    EXPECT_EQ(v.GetLinkTypeId(1), 0x105);
    // The count follows from type 200, not from 0x105 = 261, even though 0x105 stays in the list.
    // Code that uses LINK_TYPE_COUNT as a bound for the listed ids must allow for that.
    EXPECT_EQ(v.LINK_TYPE_COUNT, 201);
    EXPECT_EQ(v.GetAreaTypesCount(), 0u);

    // A table that claims more bytes than the stream holds ends with what it has.
    pz::BinMem shortTable;
    // The length byte claims 127 bytes, but two follow: entries 2 and 4, which give two
    // categories.
    const Bytes claimed = {0x7F, 0x02, 0x04};
    shortTable.Write(claimed.data(), (unsigned long)claimed.size());
    // Reading has to begin at the first byte, so the stream is rewound after the write.
    shortTable.SeekStart();
    CMapBaseValues values;
    values.ReadPoiTypes(shortTable);
    EXPECT_EQ(values.GetPoiCategoriesCount(), 2u);

    // Room is reserved for what the stream can hold, not for what the length claims.
    pz::BinMem hugeTable;
    // The length is a variable-length number of seven bits per byte. Its five bytes spell
    // 0xFFFFFFFF, and only the entries 1 and 2 stand behind it.
    const Bytes huge = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x01, 0x02};
    hugeTable.Write(huge.data(), (unsigned long)huge.size());
    hugeTable.SeekStart();
    {
        // A request of 4096 bytes or more would be refused and counted, so zero refusals shows
        // that the claimed length did not set the size of the reservation.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(4096));
        values.ReadRoadTypes(hugeTable);
        EXPECT_EQ(faults.Refused(), 0u);
    }
    EXPECT_EQ(values.GetLinkTypesCount(), 2u);
}

// Each table holds one entry, so index 1 is the first one past the end. An index out of range is
// reported as an assertion and answered with 0, which a caller cannot tell from a stored id of 0
// by the result alone.
TEST_F(BaseValuesTest, TypeGettersPastTheEndAnswerZero)
{
    TBaseValuesDesc d = qortest::PlainBaseValues();
    d.hasTypeTables = true;
    d.roadTypes = {9};
    d.areaTypes = {8};
    d.poiEntries = {6};
    ASSERT_TRUE(Read(d));
    // Capturing starts after the Read, so the lines compared below come from the three getters
    // alone.
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(Values().GetLinkTypeId(1), 0);
    EXPECT_EQ(Values().GetAreaTypeId(1), 0);
    EXPECT_EQ(Values().GetPoiCategoryId(500), 0);
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    // Function names and condition texts are compared literally, in call order: renaming a getter,
    // its parameter or its list means changing these strings too.
    EXPECT_EQ(lines, std::vector<std::string>({"DBReader::CMapBaseValues::GetLinkTypeId|linkTypeIndex < m_LinksInMap.size()",
                                               "DBReader::CMapBaseValues::GetAreaTypeId|areaTypeIndex < m_AreasInMap.size()",
                                               "DBReader::CMapBaseValues::GetPoiCategoryId|poiCategoryIndex < m_PoisInMap.size()"}));
}

// Bit n of a mask says that level n is stored. A level that is not stored maps to the nearest
// stored level below it in number, or to 0 when there is none.
TEST_F(BaseValuesTest, StorageLevelsOfAMask)
{
    CMapBaseValues& v = Values();
    v.Reset();
    // Reset leaves 0xFF in this field, so the mask's deepest level is set by hand.
    v.MAP_DETAILED_LEVEL = 12;
    pz::map<uint32, uint32> levels;
    v.AddDrawResDependency((1u << 12) | (1u << 9) | (1u << 5), levels);
    std::vector<std::pair<uint32, uint32>> got;
    for (const auto& entry : levels)
        got.emplace_back(entry.first, entry.second);
    // Stored levels 5, 9 and 12 have no entry, nor has level 0: 1 to 4 fall back to 0, 6 to 8 to
    // 5, and 10 and 11 to 9.
    const std::vector<std::pair<uint32, uint32>> expected = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {6, 5},
                                                             {7, 5}, {8, 5}, {10, 9}, {11, 9}};
    EXPECT_EQ(got, expected);
    // An existing entry keeps the larger level; new levels join; mask 0 adds nothing.
    v.AddDrawResDependency((1u << 12) | (1u << 3), levels);
    // The second mask offers level 3 for 4 to 11. Level 4 rises from 0 to 3, level 5 is new, and
    // level 11 keeps its 9.
    EXPECT_EQ(levels.find(4)->second, 3u);
    EXPECT_EQ(levels.find(5)->second, 3u);
    EXPECT_EQ(levels.find(11)->second, 9u);
    EXPECT_EQ(levels.find(2)->second, 0u);
    v.AddDrawResDependency(0, levels);
    // Levels 1 to 11 now have one entry each, and the empty mask leaves them so.
    EXPECT_EQ(levels.size(), 11u);
}

// A level map short of an entry would send tiles to the wrong storage level: Read fails instead,
// and says that memory, not the bytes, was at fault.
TEST_F(BaseValuesTest, RefusedLevelMapEntryFailsRead)
{
    // The two records stand at positions 0 and 1, matching their types, so both get level maps.
    TBaseValuesDesc d = qortest::PlainBaseValues();
    TDataTypeRecord first, second;
    first.type = 0;
    first.levelMask = (1u << 12) | (1u << 5);
    second.type = 1;
    second.levelMask = (1u << 12) | (1u << 9) | (1u << 2);
    d.dataTypes = {first, second};
    const Bytes bytes = mapwriter::EncodeBaseValues(d);
    using TLevels = std::vector<std::pair<uint32, uint32>>;
    auto levels = [this](uint32 type) {
        TLevels out;
        for (const auto& entry : *Values().GetLevelMap(type))
            out.emplace_back(entry.first, entry.second);
        return out;
    };
    ASSERT_TRUE(Read(bytes));
    // Maps from an undisturbed read serve as the reference. The check below makes sure that the
    // comparison for type 15 is not one of two empty maps.
    const TLevels whole[] = {levels(0), levels(1), levels(15)};
    ASSERT_FALSE(whole[2].empty());
    bool failed = false, refused = true;
    // Round k refuses the k-th allocation. The loop goes on until a round passes with nothing
    // refused, which means k has moved past the last allocation Read makes.
    for (uint64 k = 1; k < 200 && refused; ++k) {
        // A new object per round keeps maps and the failure flag of the previous round out of this
        // one. It is made before the faults begin, so its own construction is not part of the
        // count.
        m_pValues.reset(new CMapBaseValues());
        bool read;
        {
            // The inner scope lifts the faults before the results are examined, because building
            // the comparison lists allocates as well.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            read = Read(bytes);
            refused = faults.Refused() > 0;
        }
        // Just two outcomes are allowed: a failed Read with the allocation flag set, or a
        // successful one with complete maps. A success with a missing entry would be caught by the
        // comparisons below.
        if (!read) {
            EXPECT_TRUE(Values().IsAllocFailed()) << "fault " << k;
            failed = true;
            continue;
        }
        EXPECT_FALSE(Values().IsAllocFailed()) << "fault " << k;
        EXPECT_EQ(levels(0), whole[0]) << "fault " << k;
        EXPECT_EQ(levels(1), whole[1]) << "fault " << k;
        EXPECT_EQ(levels(15), whole[2]) << "fault " << k;
    }
    EXPECT_TRUE(failed);
    // A loop stopped by the bound of 200 would leave this true, with later allocations untried.
    EXPECT_FALSE(refused);
}

TEST_F(BaseValuesTest, ResourceTilesOfStoredAndUnstoredLevels)
{
    qortest::ScopedFakeStorage storage;
    qortest::WorldMapFolder folder;
    TDataTypeRecord strings;
    strings.type = 5;
    strings.levelMask = (1u << 12) | (1u << 9) | (1u << 5);
    TBaseValuesDesc d = qortest::PlainBaseValues();
    // Level maps are derived by record position, so types 0 to 5 are laid out in order to put the
    // strings record at position 5.
    d.dataTypes.resize(6);
    for (uint8_t t = 0; t < 6; ++t)
        d.dataTypes[t].type = t;
    d.dataTypes[5] = strings;
    mapwriter::CWorldMapWriter map;
    map.Section(0, mapwriter::EncodeBaseValues(d));
    pz::shared_ptr<DBReader::CDBReader> reader = pz::make_shared<DBReader::CDBReader>(nullptr);
    ASSERT_TRUE(reader->Create(folder.Write("WM_1.map", map.Bytes()).c_str(), nullptr));
    const CMapBaseValues& v = *reader->MapBaseValues();
    EXPECT_EQ(v.DATA_TYPES[5].TOP_LEVEL, 12);

    const uint32 tile11 = TTileIdOps::BuildID(100, 50, 11);
    // Each level up halves the column and row. From 11 to 9 that is a shift by two: 100 >> 2 = 25
    // and 50 >> 2 = 12. Level 9 is the nearest stored level, since the mask holds 5, 9 and 12.
    const uint32 tile9 = TTileIdOps::BuildID(25, 12, 9);
    EXPECT_EQ(v.GetResourceParentTileId(tile11, DBReader::eMapDataStrings), tile9);
    EXPECT_EQ(reader->GetResourceTileId(tile11, DBReader::eMapDataStrings), tile9);
    EXPECT_EQ(reader->GetResourceTileId(tile11, DBReader::eMapDataWholeTile), tile9);
    // A stored level, level 0, another type and a value without a marker name themselves.
    for (uint32 id : {tile9, TTileIdOps::BuildID(3, 1, 0), 0u, 0x40u, 0x55555555u & ~0xAAAAAA80u}) {
        EXPECT_EQ(v.GetResourceParentTileId(id, DBReader::eMapDataStrings), id) << id;
        EXPECT_EQ(reader->GetResourceTileId(id, DBReader::eMapDataStrings), id) << id;
    }
    EXPECT_EQ(reader->GetResourceTileId(tile11, DBReader::eMapDataNodes), tile11);
    EXPECT_EQ(reader->GetResourceTileId(tile11, DBReader::TMapDataTypes(16)), tile11);
}

TEST_F(BaseValuesTest, ExtendedValues)
{
    // Each pair is an index and a value. Index 11 carries 0x110, of which the building step keeps
    // 0x10, the low byte; 1 << 40 at index 4 checks the 64-bit width.
    const Bytes bytes = mapwriter::EncodeExtendedValues({{0, 1}, {4, 1ull << 40}, {5, 9}, {11, 0x110}, {12, 77}});
    pz::BinMem stream;
    stream.Write(bytes.data(), (unsigned long)bytes.size());
    stream.SeekStart();
    CMapBaseValues& v = Values();
    v.Reset();
    ASSERT_TRUE(v.ReadExtended(stream));
    EXPECT_EQ(v.EXTENDED_VALUES[0], 1u);
    EXPECT_EQ(v.EXTENDED_VALUES[4], 1ull << 40);
    EXPECT_EQ(v.BUILDING_COORD_STEP, 0x10);
    EXPECT_EQ(v.EXTENDED_VALUE_12, 77u);

    // The missing byte belongs to the last value, so the whole read fails although the values
    // before it are complete.
    const Bytes cut(bytes.begin(), bytes.end() - 1);
    pz::BinMem shortStream;
    shortStream.Write(cut.data(), (unsigned long)cut.size());
    shortStream.SeekStart();
    EXPECT_FALSE(v.ReadExtended(shortStream));
}

TEST_F(BaseValuesTest, SignSchemes)
{
    const Bytes scheme = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Bytes bytes = mapwriter::EncodeSignPatterns({scheme, scheme});
    // Two bytes of count and nine per scheme: 2 + 2 * 9 = 20.
    EXPECT_EQ(bytes.size(), 2u + 18u);
    pz::BinMem stream;
    stream.Write(bytes.data(), (unsigned long)bytes.size());
    stream.SeekStart();
    CMapBaseValues& v = Values();
    v.Reset();
    ASSERT_TRUE(v.ReadSignPatterns(stream));
    ASSERT_EQ(v.SIGN_COLOR_SCHEMES.size(), 2u);
    EXPECT_EQ(v.SIGN_COLOR_SCHEMES[1].m_Colors[8], 9);

    // One trailing byte: logged, asserted, refused.
    bytes.push_back(0);
    pz::BinMem trailing;
    trailing.Write(bytes.data(), (unsigned long)bytes.size());
    trailing.SeekStart();
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(v.ReadSignPatterns(trailing));
    EXPECT_EQ(qortest::ReaderErrors(log),
              std::vector<std::string>{"Loading sign color patterns: Inconsistent data recognized"});
    const std::vector<std::string> lines = qortest::AssertionLines(log);
    ASSERT_EQ(lines.size(), 1u);
    // Only the condition after the separator is compared, so the name of the reporting function
    // may change.
    EXPECT_EQ(lines[0].substr(lines[0].find('|') + 1), "false");

    // A count the section cannot hold is refused before any room is made for it.
    const Bytes huge = {0xFF, 0xFF, 1, 2, 3};
    pz::BinMem hugeStream;
    hugeStream.Write(huge.data(), (unsigned long)huge.size());
    hugeStream.SeekStart();
    {
        // With a threshold of one byte any heap request would be counted, so zero refusals shows
        // that the size check comes before the first allocation.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_FALSE(v.ReadSignPatterns(hugeStream));
        EXPECT_EQ(faults.Refused(), 0u);
    }
}

} // namespace MapBaseValues_test
} // namespace
