#include <DataProvider/GenericTilesCache/CacheParams.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

namespace {
namespace CacheParams_test {

using dp::cache::TCacheParams;

uint32 Level(uint64) { return 3; }

// The callback's binder comes from the platform's heap.
class CacheParams : public qortest::PlatformTest {};

TEST_F(CacheParams, ArgumentsLandInTheirMembersWithDefaults)
{
    int calls = 0;
    TCacheParams p(2, 1024, &Level, nullptr, nullptr, 0, pz::function<void>([&calls] { ++calls; }), 17);
    EXPECT_EQ(p.m_version, 2u);
    EXPECT_EQ(p.m_pageSize, 1024u);
    EXPECT_EQ(p.m_zonesCacheSize, 256u);
    EXPECT_EQ(p.m_getLevel, &Level);
    EXPECT_EQ(p.m_fullCoverageMinLevel, 17u);
    p.m_outOfSpace();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(TCacheParams(2, 1024, nullptr, nullptr, nullptr, 40, nullptr, 0).m_zonesCacheSize, 40u);
}

TEST_F(CacheParams, PageSizeIsWholeStorageUnits)
{
    const struct {
        uint32 given, used;
    } cases[] = {{0, 4096},     {1000, 1024}, {1024, 1024}, {10240, 10240}, {1, 512}, {513, 1024},
                 // Above the largest page a page file may have: that page, never a size that wraps.
                 {1024 * 1024, 1024 * 1024}, {2 * 1024 * 1024 + 1, 1024 * 1024}, {0xFFFFFE01u, 1024 * 1024},
                 {0xFFFFFFFFu, 1024 * 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(TCacheParams(1, c.given, nullptr, nullptr, nullptr, 0, nullptr, 0).m_pageSize, c.used) << c.given;
}

} // namespace CacheParams_test
} // namespace
