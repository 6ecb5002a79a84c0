#include <DBReader/Storage/Client/QTreeZones.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace QTreeZones_test {

using DBReader::CQTreeZones;

struct TBandWant {
    uint32 zone, last, count;
};

void ExpectBands(const CQTreeZones& zones, const std::vector<TBandWant>& want, uint32 largest)
{
    for (uint32 b = 0; b < 4; ++b) {
        SCOPED_TRACE("band " + std::to_string(b));
        EXPECT_EQ(zones.GetBand(b).m_nZoneLevel, want[b].zone);
        EXPECT_EQ(zones.GetBand(b).m_nLastLevel, want[b].last);
        EXPECT_EQ(zones.GetBand(b).m_nTileCount, want[b].count);
    }
    EXPECT_EQ(zones.GetMaxTileCount(), largest);
}

using QTreeZonesTest = qortest::PlatformTest;

// Bands A, B, C, D for the map's levels; a zone level of 0 or less stands for 1.
TEST_F(QTreeZonesTest, BandsFollowTheMapLevels)
{
    struct TCase {
        int detailed, zone;
        std::vector<TBandWant> bands;
        uint32 largest;
    };
    const std::vector<TCase> cases = {
        {12, 3, {{6, 12, 5461}, {3, 5, 21}, {0, 0, 1}, {0, 2, 21}}, 5461},
        {12, 0, {{6, 12, 5461}, {1, 5, 341}, {0, 0, 1}, {0, 0, 1}}, 5461},
        {12, -4, {{6, 12, 5461}, {1, 5, 341}, {0, 0, 1}, {0, 0, 1}}, 5461},
        {10, 2, {{6, 10, 341}, {2, 5, 85}, {0, 0, 1}, {0, 1, 5}}, 341},
        {6, 5, {{6, 6, 1}, {5, 5, 1}, {0, 0, 1}, {0, 4, 341}}, 341},
        // Band B has no level: levels 6 on are A's, the ones above D's.
        {12, 6, {{6, 12, 5461}, {6, 5, 0}, {0, 0, 1}, {0, 5, 1365}}, 5461},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("Init(" + std::to_string(c.detailed) + ", " + std::to_string(c.zone) + ")");
        CQTreeZones zones;
        ASSERT_TRUE(zones.Init(c.detailed, c.zone));
        ExpectBands(zones, c.bands, c.largest);
        EXPECT_EQ(zones.GetZoneBits(), 12u);
    }
}

TEST_F(QTreeZonesTest, RefusedLevelsKeepTheBands)
{
    CQTreeZones zones;
    ASSERT_TRUE(zones.Init(12, 3));
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(zones.Init(5, 3));
    EXPECT_FALSE(zones.Init(13, 3));
    EXPECT_FALSE(zones.Init(12, 7));
    EXPECT_EQ(qortest::AssertionLines(log), std::vector<std::string>(3, "DBReader::CQTreeZones::Init|false"));
    ExpectBands(zones, {{6, 12, 5461}, {3, 5, 21}, {0, 0, 1}, {0, 2, 21}}, 5461);
}

TEST_F(QTreeZonesTest, LevelConfig)
{
    int a = -1, b = -1;
    CQTreeZones::GetLevelConfig(12, 0, a, b);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 1);
    CQTreeZones::GetLevelConfig(5, 3, a, b);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 3);
}

TEST_F(QTreeZonesTest, ZoneAndIndexOfATile)
{
    CQTreeZones zones;
    ASSERT_TRUE(zones.Init(12, 3));
    uint32 index = 0;
    const uint32 zone = zones.BuildID(65, 35, 6);
    EXPECT_EQ(zones.GetZoneId(zones.BuildID(130, 70, 7), &index), zone);
    EXPECT_EQ(index, 5456u);
    EXPECT_EQ(zones.GetZoneId(zones.BuildID(131, 71, 7), &index), zone);
    EXPECT_EQ(index, 5459u);
    EXPECT_EQ(zones.GetZoneId(zone, &index), zone);
    EXPECT_EQ(index, 5460u);
    EXPECT_EQ(zones.GetZoneId(zones.BuildID(65 << 6, 35 << 6, 12), &index), zone);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(zones.GetTileId(zone, 5456), zones.BuildID(130, 70, 7));
    EXPECT_EQ(zones.GetTileId(zone, 5460), zone);
    // Band D: a root tile of level 0 and its tiles down to level 2.
    EXPECT_EQ(zones.GetZoneId(zones.BuildID(5, 3, 2), &index), zones.BuildID(1, 0, 0));
    EXPECT_EQ(index, (5u % 4u) + 3u * 4u);
    EXPECT_LT(zone, 0x100000u);

    // Every tile of a sample across all levels comes back from its zone and index.
    for (uint32 level = 0; level <= 12; ++level)
        for (uint32 step = 0; step < 64; ++step) {
            const uint32 side = 1u << level;
            const uint32 x = (step * 2654435761u) % side, y = (step * 40503u + 7u) % side;
            const uint32 tile = zones.BuildID(x, y, level);
            const uint32 z = zones.GetZoneId(tile, &index);
            ASSERT_EQ(zones.GetTileId(z, index), tile) << level << " " << x << " " << y;
        }
}

// With zone level 6 every tile still belongs to band A (levels 6 to 12) or D (levels 0 to 5):
// its zone is its ancestor at level 6 or 0, its index as that band numbers it.
TEST_F(QTreeZonesTest, ZoneLevelSixKeepsEveryZoneAndIndex)
{
    CQTreeZones zones;
    ASSERT_TRUE(zones.Init(12, 6));
    for (uint32 level = 0; level <= 12; ++level) {
        const uint32 root = level >= 6 ? 6 : 0, last = level >= 6 ? 12 : 5;
        const uint32 g = level - root;
        uint32 deeper = 0; // tiles of the deeper levels of one zone, numbered first
        for (uint32 l = level + 1; l <= last; ++l)
            deeper += 1u << (2 * (l - root));
        EXPECT_EQ(zones.GetZoneTileCount(level), level >= 6 ? 5461u : 1365u) << level;
        for (uint32 step = 0; step < 64; ++step) {
            const uint32 side = 1u << level;
            const uint32 x = (step * 2654435761u) % side, y = (step * 40503u + 7u) % side;
            const uint32 tile = zones.BuildID(x, y, level);
            uint32 index = ~0u;
            const uint32 zone = zones.GetZoneId(tile, &index);
            ASSERT_EQ(zone, zones.BuildID(x >> g, y >> g, root)) << level << " " << x << " " << y;
            ASSERT_EQ(index, deeper + (x & ((1u << g) - 1)) + ((y & ((1u << g) - 1)) << g)) << level << " " << x << " " << y;
            ASSERT_EQ(zones.GetTileId(zone, index), tile) << level << " " << x << " " << y;
        }
    }
}

TEST_F(QTreeZonesTest, IdsRoundTripOnEveryLevel)
{
    CQTreeZones zones;
    for (uint32 level = 0; level <= 12; ++level) {
        const uint32 side = 1u << level;
        for (uint32 y = 0; y < side; ++y)
            for (uint32 x = 0; x < side; ++x) {
                uint32 cx = ~0u, cy = ~0u, cl = ~0u;
                const uint32 id = zones.BuildID(x, y, level);
                zones.UnbuildID(id, cx, cy, cl);
                if (cx != x || cy != y || cl != level || zones.GetLevel(id) != level)
                    FAIL() << "level " << level << " column " << x << " row " << y;
            }
    }
    EXPECT_EQ(zones.BuildID(0, 0, 8), 0x00800000u);
    EXPECT_EQ(zones.GetLevel(0x00800000u), 8u);
    EXPECT_EQ(zones.GetLevel(0x80000000u | 0x1234u), 12u);
    EXPECT_EQ(zones.GetLevel(0xFFFFFFFFu), 12u);
}

} // namespace QTreeZones_test
} // namespace
