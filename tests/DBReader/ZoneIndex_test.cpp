#include <DBReader/Storage/Client/TilesDiskCache.h>
#include <MapWriter/ZoneFileWriter.h>

#include "support/PlatformFixture.h"

#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace ZoneIndex_test {

using DBReader::TTilesDiskCache;
using DBReader::TZoneData;
using Bytes = std::vector<uint8_t>;

class ZoneIndexFormat : public qortest::PlatformTest {};

// A zone of 10 tiles holding tiles 1 and 9: two bytes of presence bits (bit 1 of each), the
// sizes 2 and 1, the records. Read at offset 100 of location 5: the records start at 104.
TEST_F(ZoneIndexFormat, GoldenIndexBothWays)
{
    const Bytes golden = {0x02, 0x02, 0x02, 0x01, 0xAA, 0xBB, 0xCC};
    EXPECT_EQ(mapwriter::EncodeZoneIndex(10, {{1, {0xAA, 0xBB}}, {9, {0xCC}}}), golden);
    std::vector<TZoneData::TLocation> table(10, {0, 0});
    bool complete = true;
    ASSERT_TRUE(TTilesDiskCache::ParseZoneIndex(golden.data(), uint32(golden.size()), 10, 100, 5, table.data(), complete));
    EXPECT_FALSE(complete);
    EXPECT_EQ(table[1].m_uiOffset, 104u);
    EXPECT_EQ(table[1].m_uiLocation, 5u);
    EXPECT_EQ(table[9].m_uiOffset, 106u);
    EXPECT_EQ(table[0].m_uiOffset, 0u);

    // Bit 31 of a size is the writer's mark: 0x80000002 in five bytes still advances by 2.
    const Bytes marked = {0x03, 0x82, 0x80, 0x80, 0x80, 0x08, 0x01, 0xAA, 0xBB, 0xCC};
    mapwriter::TZoneTile first = {0, {0xAA, 0xBB}};
    first.highBits = 0x80000000u;
    EXPECT_EQ(mapwriter::EncodeZoneIndex(2, {first, {1, {0xCC}}}), marked);
    ASSERT_TRUE(TTilesDiskCache::ParseZoneIndex(marked.data(), uint32(marked.size()), 2, 0, 7, table.data(), complete));
    EXPECT_TRUE(complete);
    EXPECT_EQ(table[0].m_uiOffset, 7u);
    EXPECT_EQ(table[1].m_uiOffset, 9u);

    // A size claimed longer than its record moves every later record by the difference.
    mapwriter::TZoneTile claimed = {0, {0xAA}};
    claimed.claimedSize = 5;
    const Bytes damaged = {0x03, 0x05, 0x01, 0xAA, 0xBB};
    EXPECT_EQ(mapwriter::EncodeZoneIndex(2, {claimed, {1, {0xBB}}}), damaged);
    ASSERT_TRUE(TTilesDiskCache::ParseZoneIndex(damaged.data(), uint32(damaged.size()), 2, 0, 7, table.data(), complete));
    EXPECT_EQ(table[0].m_uiOffset, 3u);
    EXPECT_EQ(table[1].m_uiOffset, 8u);
}

// The presence bits and sizes must lie in the bytes read: (5, 4) otherwise; an earlier source's
// entries fill the tiles this one lacks.
TEST_F(ZoneIndexFormat, ShortIndexesAndEarlierEntries)
{
    std::vector<TZoneData::TLocation> table(10, {0, 0});
    bool complete = false;
    const Bytes cases[] = {{0x02}, {0x02, 0x02, 0x02}, {0x02, 0x02, 0x82}};
    for (const Bytes& bytes : cases) {
        EXPECT_FALSE(TTilesDiskCache::ParseZoneIndex(bytes.data(), uint32(bytes.size()), 10, 0, 1, table.data(), complete));
        EXPECT_EQ(pz::Platform::GetLastErrorData()->m_Type, pz::Exception::eFileRead);
        EXPECT_EQ(pz::Platform::GetLastErrorData()->m_SysErr, 4);
    }
    std::vector<TZoneData::TLocation> filled(2, {40, 9});
    const Bytes one = {0x01, 0x03, 'a', 'b', 'c'};
    ASSERT_TRUE(TTilesDiskCache::ParseZoneIndex(one.data(), uint32(one.size()), 2, 10, 2, filled.data(), complete));
    EXPECT_TRUE(complete);
    EXPECT_EQ(filled[0].m_uiOffset, 12u);
    EXPECT_EQ(filled[0].m_uiLocation, 2u);
    EXPECT_EQ(filled[1].m_uiOffset, 40u);
    EXPECT_EQ(filled[1].m_uiLocation, 9u);
}

// A zone file of 3 tiles at a unit of 16: the table padded to 16, tile 2's record at 16, padded.
TEST(ZoneFileWriter, GoldenFileAndZoneSection)
{
    const mapwriter::TZoneFile file = mapwriter::EncodeZoneFile(3, 16, {{2, {1, 2, 3}}});
    Bytes golden = {0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
    golden.resize(32, 0);
    EXPECT_EQ(file.bytes, golden);
    EXPECT_EQ(file.positions, std::vector<uint32_t>{16});
    // Count, (zone, size) pairs as varints, then the blocks.
    EXPECT_EQ(mapwriter::EncodeWorldMapZones({{0x80, {0xEE}}, {0x1000, {1, 2}}}),
              Bytes({0x02, 0x80, 0x01, 0x01, 0x80, 0x20, 0x02, 0xEE, 0x01, 0x02}));
    EXPECT_EQ(mapwriter::ZoneFileName(7, 128), "WM_7_128.dat1");
}

} // namespace ZoneIndex_test
} // namespace
