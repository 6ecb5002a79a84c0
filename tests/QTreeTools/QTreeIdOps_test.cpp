/*
 * Checks the 64-bit tile ids, which carry the grid past level 12 down to level 26. Up to level 12
 * such an id equals the 32-bit one; below that the low half stays the id of the level 12 ancestor
 * and the high half adds the depth and the remaining column and row bits. The tests build ids,
 * take them apart again, derive parents and compare the results with plain shifts of the
 * coordinates and with the 32-bit operations.
 */
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <random>

namespace {
namespace QTreeIdOps_test {

namespace {

using qttools::CQTOps;
using qttools::TTileIdOps;
using qttools::TTileIdOps64;
using Pt = pz::Vec2<int>;

// Six root columns, doubled at each level; the largest used here, 6 << 26, still fits in 32 bits.
uint32 Columns(uint32 level)
{
    return 6u << level;
}

uint32 Rows(uint32 level)
{
    return 3u << level;
}

void ExpectRoundTrip(uint32 column, uint32 row, uint32 level)
{
    const uint64 id = TTileIdOps64::BuildID64(column, row, level);
    // Preset to values no tile has, so an output that was not written fails the comparison.
    uint32 c = ~0u, r = ~0u, l = ~0u;
    ASSERT_TRUE(TTileIdOps64::UnbuildID64(id, c, r, l));
    EXPECT_EQ(c, column) << "level " << level;
    EXPECT_EQ(r, row) << "level " << level;
    EXPECT_EQ(l, level);
    EXPECT_EQ(TTileIdOps64::GetLevel64(id), level);
    // Past level 12 the top four bits hold level - 12, which is at least 1, so the high half
    // cannot be zero.
    EXPECT_EQ((id >> 32) == 0, level <= 12) << "level " << level;
}

TEST(TileId64, RoundTripsEveryLevel)
{
    std::mt19937 gen(3);
    for (uint32 level = 0; level <= 26; ++level) {
        const uint32 lastColumn = Columns(level) - 1, lastRow = Rows(level) - 1;
        // The four corners of the grid set the smallest and largest values in both fields, where
        // an overlap of column and row bits would show.
        ExpectRoundTrip(0, 0, level);
        ExpectRoundTrip(lastColumn, 0, level);
        ExpectRoundTrip(0, lastRow, level);
        ExpectRoundTrip(lastColumn, lastRow, level);
        std::uniform_int_distribution<uint32> cs(0, lastColumn), rs(0, lastRow);
        for (int i = 0; i < 200; ++i)
            ExpectRoundTrip(cs(gen), rs(gen), level);
    }
    // Level 27 would need 15 extra bits for each coordinate, but the fields have 14, so the answer
    // is the invalid id 0.
    EXPECT_EQ(TTileIdOps64::BuildID64(0, 0, 27), 0u);
}

// Worked layout: column 49,146 is 12,286 * 4 + 2 and row 24,573 is 6,143 * 4 + 1. The low half
// holds tile (12,286, 6,143) of level 12, and the high half is 2 << 28 | 2 << 14 | 1.
TEST(TileId64, PointAtLevel14)
{
    const uint64 id = CQTOps::m_QTDefs.GetTileId64_Shifted(Pt(0, 0), 14);
    const uint32 low12 = CQTOps::m_QTDefs.GetTileId(Pt(0, 0), 12);
    const uint32 high = uint32(id >> 32);
    EXPECT_EQ(uint32(id), low12);
    EXPECT_EQ(high >> 28, 2u);
    EXPECT_EQ(high & 0x3FFFu, 1u);          // row 24,573: binary ...01
    EXPECT_EQ((high >> 14) & 0x3FFFu, 2u);  // column 49,146: binary ...10
    EXPECT_EQ(id, TTileIdOps64::BuildID64(49146, 24573, 14));
    EXPECT_EQ(TTileIdOps64::GetLevel64(id), 14u);
    EXPECT_EQ(TTileIdOps64::BuildParentId64(id, 12), uint64(low12));
    // One level up, the extra bits have to move down as well: column 24,573 leaves 1 and row
    // 12,286 leaves 0.
    const uint64 parent13 = TTileIdOps64::BuildParentId64(id, 13);
    EXPECT_EQ(parent13 >> 60, 1u);
    EXPECT_EQ(parent13, CQTOps::m_QTDefs.GetTileId64_Shifted(Pt(0, 0), 13));
    EXPECT_EQ(TTileIdOps64::BuildParentId64(id, 0), 0x92u);
    // a tile grid id is the 64-bit id of the same tile
    EXPECT_EQ(CQTOps::m_QTDefs.GetTileId64_Shifted(Pt(0, 0), 12), uint64(low12));
}

TEST(TileId64, EnvelopesMatchTheGridCoordinates)
{
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> xs(-576000000, 576122879), ys(-288000000, 288061439);
    for (int i = 0; i < 500; ++i) {
        const Pt p(xs(gen), ys(gen));
        // Stops at 17, the last level with a tile side, although the ids themselves go deeper.
        for (int level = 0; level <= 17; ++level) {
            pz::Envelope<int> box;
            CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(CQTOps::m_QTDefs.GetTileId64_Shifted(p, level), box);
            ASSERT_TRUE(box.PointInEnvelope(p)) << "level " << level;
            ASSERT_EQ(box.right - box.left, int(CQTOps::m_QTDefs.GetTileSide(uint32(level))));
        }
    }
    // below the side table, and without a marker: no envelope
    pz::Envelope<int> none(1);
    // This id is well formed, yet without a side at level 18 no envelope can be computed.
    CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(TTileIdOps64::BuildID64(0, 0, 18), none);
    EXPECT_EQ(none, pz::Envelope<int>());
    none = pz::Envelope<int>(1);
    CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(0xF000000000000000ull, none);
    EXPECT_EQ(none, pz::Envelope<int>());
    EXPECT_EQ(CQTOps::m_QTDefs.GetTileId64_Shifted(Pt(0, 0), 18), 0u);
    EXPECT_EQ(TTileIdOps64::GetLevel64(0), TTileIdOps64::InvalidLevel);
}

TEST(TileId64, ParentsAtEveryCoarserLevel)
{
    std::mt19937 gen(9);
    for (uint32 level = 0; level <= 26; ++level) {
        std::uniform_int_distribution<uint32> cs(0, Columns(level) - 1), rs(0, Rows(level) - 1);
        const uint32 c = cs(gen), r = rs(gen);
        const uint64 id = TTileIdOps64::BuildID64(c, r, level);
        for (uint32 up = 0; up <= level; ++up) {
            const uint64 parent = TTileIdOps64::BuildParentId64(id, up);
            // A parent is the tile's column and row shifted right by the level difference, for
            // instance 49,146 >> 2 = 12,286 from level 14 to 12.
            EXPECT_EQ(parent, TTileIdOps64::BuildID64(c >> (level - up), r >> (level - up), up));
            if (up <= 12) {
                EXPECT_EQ(parent, TTileIdOps::BuildParentId(uint32(TTileIdOps64::BuildParentId64(id, 12)), up));
            }
        }
    }
}

class TileId64Log : public qortest::PlatformTest {};

TEST_F(TileId64Log, DeeperParentLevelIsLogged)
{
    const uint64 id = TTileIdOps64::BuildID64(5, 6, 14);
    qortest::ScopedCaptureLog log;
    // Asks a level 14 tile for a parent at level 15. The result is not looked at, just the single
    // log entry.
    TTileIdOps64::BuildParentId64(id, 15);
    EXPECT_EQ(log.Matching("nL >= nLevel").size(), 1u);
}

} // namespace

} // namespace QTreeIdOps_test
} // namespace
