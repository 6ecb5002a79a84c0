// A computed route: its link checksum (CRC-32 over 8 little-endian bytes per link, the expected
// values are Python's zlib.crc32 of the same bytes), its validity, and the life of its calculation
// data and links.
#include <Routing/Module/BaseRoute.h>

#include <Routing/Module/RCLink.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
namespace BaseRoute_test {

using BaseRouteCrc = qortest::PlatformTest;
using BaseRouteData = qortest::PlatformTest;

void AddLink(const CBaseRoute& route, uint64 id, bool inverse)
{
    CRCLink* link = new CRCLink;
    link->m_uuid = id;
    link->m_bInverse = inverse;
    route.GetRouteCalculationLinks().push_back(link);
}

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
        {"the second link reversed", {{0x0000000200000005ull, true}, {0x12345678ABCDEF01ull, true}}, 0x5c932c19u},
        // The low word shifted left drops its top bit: kept, earlier values were formed so.
        {"a low word's top bit", {{0x0000000180000001ull, false}}, 0x9fbbbf71u},
        {"without it", {{0x0000000100000001ull, false}}, 0x9fbbbf71u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBaseRoute route(1, 60);
        EXPECT_EQ(route.GetVerbose(), 1);
        EXPECT_EQ(route.GetTimeStampOffset(), 60u);
        for (const auto& l : c.links)
            AddLink(route, l.first, l.second);
        EXPECT_EQ(route.GetCRCFilter(), c.crc);
    }
    // Without calculation data there is nothing to sum, and asking makes none.
    CBaseRoute bare;
    EXPECT_EQ(bare.GetCRCFilter(), 0u);
    EXPECT_FALSE(bare.HasRCData());
}

TEST_F(BaseRouteCrc, LongRoutesChainAcrossEveryLink)
{
    // Python: c = 0; for each link c = zlib.crc32(struct.pack('<II', (low << 1 | inverse) & 0xFFFFFFFF,
    // high), c), with id i * 0x9E3779B97F4A7C15 and inverse every third link.
    const struct {
        uint32 links, crc;
    } cases[] = {{512, 0x5524f1bcu}, {1500, 0x373d7b73u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.links);
        CBaseRoute route(0, 0);
        for (uint32 i = 0; i < c.links; ++i)
            AddLink(route, uint64(i) * 0x9E3779B97F4A7C15ull, i % 3 == 0);
        EXPECT_EQ(route.GetCRCFilter(), c.crc);
    }
}

// Counts its destructions: the route must destroy its links through their virtual destructor.
class CountedLink : public CRCLink {
public:
    explicit CountedLink(int& destroyed) : m_destroyed(destroyed) {}
    ~CountedLink() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

TEST_F(BaseRouteData, MadeOnFirstUseAndReleasedWithTheLinks)
{
    int destroyed = 0;
    {
        CBaseRoute route(2, 0);
        EXPECT_FALSE(route.HasRCData());
        EXPECT_FALSE(route.IsValid());
        // A new record: no links and every summary value zero.
        CBaseRoute::CRCData* data = route.GetRCData();
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(route.GetRCData(), data);
        EXPECT_TRUE(data->m_links.empty());
        EXPECT_EQ(data->m_nTrafficDelay, 0);
        EXPECT_EQ(data->m_nTravelTime, 0);
        EXPECT_EQ(data->m_nLength, 0);
        EXPECT_EQ(data->m_nOptimizeRatio, 0);
        EXPECT_EQ(data->m_nAvoidAreaExitIndex, 0u);
        EXPECT_EQ(&route.GetRouteCalculationLinks(), &data->m_links);
        // Calculation data without links does not make a route.
        EXPECT_FALSE(route.IsValid());

        for (int i = 0; i < 3; ++i)
            route.GetRouteCalculationLinks().push_back(new CountedLink(destroyed));
        EXPECT_TRUE(route.IsValid());
        route.ReleaseRouteCalculationData();
        EXPECT_EQ(destroyed, 3);
        EXPECT_FALSE(route.HasRCData());
        EXPECT_FALSE(route.IsValid());
        EXPECT_EQ(route.GetCRCFilter(), 0u);
        // Again: nothing left to release.
        route.ReleaseRouteCalculationData();
        EXPECT_EQ(destroyed, 3);

        // The links a dropped route still holds go with it.
        route.GetRouteCalculationLinks().push_back(new CountedLink(destroyed));
        route.GetRouteCalculationLinks().push_back(new CountedLink(destroyed));
    }
    EXPECT_EQ(destroyed, 5);
}

TEST_F(BaseRouteData, ValidByItsLinksOrElseItsDescribedSegments)
{
    const struct {
        const char* what;
        bool data, link, segment, valid;
    } cases[] = {
        {"nothing", false, false, false, false},
        {"calculation data without links", true, false, false, false},
        {"a calculation link", true, true, false, true},
        {"a described segment, calculation data released", false, false, true, true},
        {"a described segment beside empty calculation data", true, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBaseRoute route(0, 0);
        if (c.data)
            route.GetRCData();
        if (c.link)
            AddLink(route, 5, false);
        if (c.segment)
            static_cast<CRouteDescription*>(route.GetDescription())->m_segments.push_back(pz::make_shared<CRDSegment>());
        EXPECT_EQ(route.IsValid(), c.valid);
        EXPECT_EQ(route.HasRCData(), c.data);
    }
}

TEST_F(BaseRouteData, StartsEmpty)
{
    const CBaseRoute route(4, 90);
    EXPECT_EQ(route.GetLinkUniqueUUID(), 0u);
    EXPECT_FALSE(route.GetLinkUniqueUUIDIsInverse());
    EXPECT_EQ(route.GetMaxCostDiffFromOptimal(), 0u);
    ASSERT_NE(route.GetDescription(), nullptr);
    EXPECT_FALSE(static_cast<const CRouteDescription*>(route.GetDescription())->IsValid());
    // An on-board route's public-transport summary: invalid and empty.
    const CPTRoute& pt = route.GetPTRoute();
    EXPECT_FALSE(pt.IsValid());
    EXPECT_EQ(pt.GetFrequency(), 0);
    EXPECT_TRUE(pt.GetFare().IsEmpty());
    EXPECT_FALSE(pt.GetRespectsAllConditions());
    EXPECT_TRUE(pt.GetBuyTicketDataList().empty());
}

} // namespace BaseRoute_test
} // namespace
