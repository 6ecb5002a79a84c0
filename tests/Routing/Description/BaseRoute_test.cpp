// A route's link checksum: CRC-32 over 8 little-endian bytes per link, the values worked out
// beside the code (zlib's crc32 of the packed words).
#include <Routing/Module/BaseRoute.h>

#include <Routing/Module/RCLink.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
namespace BaseRoute_test {

using BaseRouteCrc = qortest::PlatformTest;

TEST_F(BaseRouteCrc, LinksInOrderWithTheirDirection)
{
    const struct {
        const char* what;
        std::vector<std::pair<uint64, bool>> links;
        uint32 crc;
    } cases[] = {
        {"no link", {}, 0},
        {"one link", {{0x0000000200000005ull, false}}, 0x5eeb0b2au},
        {"two links", {{0x0000000200000005ull, true}, {0x12345678ABCDEF01ull, false}}, 0x90392c87u},
        {"the same links the other way round", {{0x12345678ABCDEF01ull, false}, {0x0000000200000005ull, true}},
         0x3e76c785u},
        // The low word shifted left drops its top bit.
        {"a low word's top bit", {{0x0000000180000001ull, false}}, 0x9fbbbf71u},
        {"without it", {{0x0000000100000001ull, false}}, 0x9fbbbf71u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBaseRoute route(1, 60);
        EXPECT_EQ(route.GetVerbose(), 1);
        EXPECT_EQ(route.GetTimeStampOffset(), 60u);
        for (const auto& l : c.links) {
            CRCLink* link = new CRCLink;
            link->m_uuid = l.first;
            link->m_bInverse = l.second;
            route.GetRCData()->m_links.push_back(link);
        }
        EXPECT_EQ(uint32(route.GetCRCFilter()), c.crc);
    }
    // Without calculation data there is nothing to sum.
    CBaseRoute bare;
    EXPECT_EQ(bare.GetCRCFilter(), 0);
    EXPECT_FALSE(bare.HasRCData());
}

} // namespace BaseRoute_test
} // namespace
