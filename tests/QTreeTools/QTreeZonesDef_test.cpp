/*
 * Checks how tiles are grouped into storage zones. The levels are split into four bands, and a
 * zone is one tile at a band's top level together with its descendants down to the band's last
 * level. GetZoneId turns a tile into its zone and an index within it, and GetTileId leads back;
 * the tests walk whole zones both ways with 64-bit and 32-bit ids. They also pin the order of the
 * indices, the answers for ids without a zone, and the refusal of impossible bands.
 */
#include <QTreeTools/QTreeZonesDef.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/QTreeTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace QTreeZonesDef_test {

namespace {

using qttools::CQTreeZonesDef;
using qttools::TTileIdOps;
using qttools::TTileIdOps64;

using Zones64 = qortest::TestZones<uint64>;
using Zones32 = qortest::TestZones<uint32>;

// Every tile of the zone rooted at (zc, zr) of a band maps to that zone and to a distinct index,
// and the index leads back to the tile.
template <class Z> void ExpectZoneRoundTrip(const Z& zones, uint32 band, uint32 zc, uint32 zr)
{
    const auto& b = zones.GetBand(band);
    const auto zone = zones.BuildID(zc, zr, b.m_nZoneLevel);
    // Together with the range check below this proves the indices unique: no two tiles of the zone
    // may claim the same slot.
    std::vector<bool> seen(b.m_nTileCount, false);
    for (uint32 level = b.m_nZoneLevel; level <= b.m_nLastLevel; ++level) {
        // Levels below the zone root; there the zone is a square of 2^g by 2^g tiles.
        const uint32 g = level - b.m_nZoneLevel;
        for (uint32 dr = 0; dr < (1u << g); ++dr)
            for (uint32 dc = 0; dc < (1u << g); ++dc) {
                const auto id = zones.BuildID((zc << g) + dc, (zr << g) + dr, level);
                // Preset to a value outside the zone, so an index left unwritten is caught by the
                // next checks.
                uint32 index = ~0u;
                ASSERT_EQ(zones.GetZoneId(id, &index), zone) << "band " << band << " level " << level;
                // Has to stop here on failure, since the index is used to address seen right
                // after.
                ASSERT_LT(index, b.m_nTileCount);
                ASSERT_FALSE(seen[index]) << "index " << index << " twice";
                seen[index] = true;
                ASSERT_EQ(zones.GetTileId(zone, index), id) << "band " << band << " index " << index;
                // The index is optional; leaving it out must not change the zone.
                ASSERT_EQ(zones.GetZoneId(id, nullptr), zone);
            }
    }
}

template <class Z> void ExpectEveryBandRoundTrips(const Z& zones)
{
    for (uint32 band = 0; band < 4; ++band) {
        const uint32 zl = zones.GetBand(band).m_nZoneLevel;
        ExpectZoneRoundTrip(zones, band, 0, 0);                                  // south-western corner
        ExpectZoneRoundTrip(zones, band, (6u << zl) - 1, (3u << zl) - 1);        // north-eastern corner
        ExpectZoneRoundTrip(zones, band, (3u << zl) - 1, (3u << zl) / 2);        // near (0, 0)
    }
}

TEST(StorageZones, EveryTileOfEveryBandRoundTrips)
{
    ExpectEveryBandRoundTrips(qortest::VolatileCacheZones());
    ExpectEveryBandRoundTrips(qortest::MapFileZones());
}

// A band of levels 11 to 17 holds 1 + 4 + ... + 4,096 = 5,461 tiles. Numbering starts at the
// deepest level: 0 to 4,095 for level 17, 4,096 to 5,119 for level 16, and so on up to the root at
// 5,460.
TEST(StorageZones, IndicesRunFromTheDeepestLevelToTheRoot)
{
    const Zones64 zones = qortest::VolatileCacheZones();
    EXPECT_EQ(zones.GetBand(0).m_nTileCount, 5461u);
    EXPECT_EQ(zones.GetBand(1).m_nTileCount, 85u);
    EXPECT_EQ(zones.GetBand(2).m_nTileCount, 85u);
    EXPECT_EQ(zones.GetBand(3).m_nTileCount, 21u);
    EXPECT_EQ(zones.GetMaxTileCount(), 5461u);

    const uint32 zc = 100, zr = 50;
    const uint64 root = TTileIdOps64::BuildID64(zc, zr, 11);
    uint32 index = 0;
    EXPECT_EQ(zones.GetZoneId(root, &index), root);
    EXPECT_EQ(index, 5460u);
    // A column shifted left by 6 is the first of the zone's 64 columns at level 17: 100 becomes
    // 6,400, and 6,463 is the last.
    EXPECT_EQ(zones.GetZoneId(TTileIdOps64::BuildID64(zc << 6, zr << 6, 17), &index), root);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(zones.GetZoneId(TTileIdOps64::BuildID64((zc << 6) + 63, (zr << 6) + 63, 17), &index), root);
    EXPECT_EQ(index, 4095u);
    EXPECT_EQ(zones.GetZoneId(TTileIdOps64::BuildID64(zc << 5, zr << 5, 16), &index), root);
    EXPECT_EQ(index, 4096u);
    // The last tile of the 32 by 32 square: 4,096 + 31 * 32 + 31 = 5,119.
    EXPECT_EQ(zones.GetZoneId(TTileIdOps64::BuildID64((zc << 5) + 31, (zr << 5) + 31, 16), &index), root);
    EXPECT_EQ(index, 5119u);
    // row by row, the column fastest
    EXPECT_EQ(zones.GetZoneId(TTileIdOps64::BuildID64((zc << 5) + 1, zr << 5, 16), &index), root);
    EXPECT_EQ(index, 4097u);
    EXPECT_EQ(zones.GetZoneId(TTileIdOps64::BuildID64(zc << 5, (zr << 5) + 1, 16), &index), root);
    EXPECT_EQ(index, 4096u + 32u);
}

TEST(StorageZones, WhatHasNoZoneOrNoTile)
{
    // Both id widths are covered, because the 32-bit form has its own marker scan and answers 0 as
    // well.
    const Zones64 zones = qortest::VolatileCacheZones();
    const Zones32 zones32 = qortest::MapFileZones();
    const uint64 root = TTileIdOps64::BuildID64(4, 2, 11);
    uint32 index = 0;
    struct Case {
        const char* what;
        uint64 id;
    } const noZone[] = {
        {"no marker", 0},
        {"below the deepest band", TTileIdOps64::BuildID64(0, 0, 18)},
        {"marker with a depth past the format", 0xF000000080000000ull},
    };
    for (const Case& c : noZone) {
        // Reset for each case, so that the ~0u expected below must come from this call and not
        // from the one before.
        index = 0;
        EXPECT_EQ(zones.GetZoneId(c.id, &index), 0u) << c.what;
        EXPECT_EQ(index, ~0u) << c.what;
    }
    EXPECT_EQ(zones32.GetZoneId(0x7Fu, &index), 0u);
    // tiles past the zone's count, or a zone id that is no zone root
    EXPECT_EQ(zones.GetTileId(root, 5461), 0u);
    EXPECT_EQ(zones.GetTileId(root, ~0u), 0u);
    // Level 12 lies inside the band, but its tiles are not zone roots, so they cannot be used as a
    // zone id.
    EXPECT_EQ(zones.GetTileId(TTileIdOps64::BuildID64(4, 2, 12), 0), 0u);
    EXPECT_EQ(zones.GetTileId(0, 0), 0u);
    EXPECT_EQ(zones32.GetTileId(0, 0), 0u);
}

class StorageZonesBands : public qortest::PlatformTest {};

TEST_F(StorageZonesBands, LevelsThatMakeNoBandAreRefused)
{
    // Must be in place before the zones are built, as the constructor is what logs the bad bands.
    qortest::ScopedCaptureLog log;
    // band 0 upside down, band 1 too deep for a 32-bit count; the other two stand
    const Zones64 zones(11, 10, 0, 16, 3, 6, 0, 2);
    EXPECT_EQ(log.Matching("valid").size(), 2u);
    // A refused band keeps its place with a count of 0, so the numbers of the others do not shift
    // and the maximum comes from those that stand.
    EXPECT_EQ(zones.GetBand(0).m_nTileCount, 0u);
    EXPECT_EQ(zones.GetBand(1).m_nTileCount, 0u);
    EXPECT_EQ(zones.GetBand(2).m_nTileCount, 85u);
    EXPECT_EQ(zones.GetMaxTileCount(), 85u);
    // the deepest band with 15 levels below its roots still counts in 32 bits
    EXPECT_EQ(Zones64(2, 17, 1, 1, 1, 1, 0, 0).GetBand(0).m_nTileCount, 1431655765u);
}

} // namespace

} // namespace QTreeZonesDef_test
} // namespace
