// A route link's hash keeps a map link's driving directions apart: the id's high word, then the
// low word shifted left by one with the inverse flag in bit 0. Its traffic mark is one byte.
#include <Routing/Description/RouteDescriptionImpl.h>

#include <gtest/gtest.h>

namespace {
namespace RDRouteLinkHash_test {

// The hash reads the id and direction through the virtual accessors.
class Link : public CRDRouteLink {
public:
    Link(uint64 id, bool inverse) : m_id(id), m_bInverse(inverse) {}
    uint64 GetUUID() const override { return m_id; }
    bool GetInverse() const override { return m_bInverse; }

private:
    uint64 m_id;
    bool m_bInverse;
};

TEST(RouteLinkHash, DirectionInTheLowestBit)
{
    const struct {
        uint64 id;
        bool inverse;
        uint64 hash;
    } cases[] = {
        {0x0000000500000003ull, true, 0x0000000500000007ull},
        {0x0000000500000003ull, false, 0x0000000500000006ull},
        // The low word's top bit is shifted out; the high word stays whole.
        {0x0000000180000001ull, false, 0x0000000100000002ull},
        {0xFFFFFFFFFFFFFFFFull, false, 0xFFFFFFFFFFFFFFFEull},
        {0xFFFFFFFFFFFFFFFFull, true, 0xFFFFFFFFFFFFFFFFull},
        {0, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " inverse " << c.inverse);
        EXPECT_EQ(Link(c.id, c.inverse).GetHash(), c.hash);
    }
}

TEST(RouteLinkHash, TrafficImpactKeepsItsLowByte)
{
    const CRDRouteLink link;
    const IRDRouteLink& i = link;
    EXPECT_EQ(i.GetTrafficImpact(), 0u);
    for (uint32 impact : {3u, 0x1FFu, 0x100u, 0xFFFFFFFFu}) {
        i.SetTrafficImpact(impact);
        EXPECT_EQ(i.GetTrafficImpact(), impact & 0xFF) << impact;
    }
}

} // namespace RDRouteLinkHash_test
} // namespace
