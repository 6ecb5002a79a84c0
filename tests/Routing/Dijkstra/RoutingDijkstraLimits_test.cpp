#include <Routing/Dijkstra/RoutingDijkstraLimits.h>

#include <DBTools/WGS84Utils.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/LinkEvalTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

namespace qortest {
namespace {

class DijkstraLimitsTest : public PlatformTest {
protected:
    // Start at 0/0 and the destination due north at metres (ellipsoid distance, as the limits
    // measure it), found by bisection on the latitude.
    void Apart(uint32 metres)
    {
        int lo = 0, hi = 3200000 * 80;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (CWGS84Utils::GetGlobalDistMWGS84(pz::Vec2<int>(0, 0), pz::Vec2<int>(0, mid)) < metres)
                lo = mid + 1;
            else
                hi = mid;
        }
        CCoordinate a, b;
        a.SetVec2iN(pz::Vec2<int>(0, 0));
        b.SetVec2iN(pz::Vec2<int>(0, lo));
        m_start.SetCoordinateOnLink(a);
        m_dest.SetCoordinateOnLink(b);
    }
    CRouteWaypoint m_start{0}, m_dest{0};
    LinkEvalPrefs m_prefs;
    CRoutingDijkstraLimits m_limits;
};

// The cap on links read comes from the distance row of the waypoints' distance, rounded to
// kilometres; fallbacks double the distance (at least 50 km) or take the 1500 km row, and
// pedestrians and cyclists read four times the row's cap with no limits in force.
TEST_F(DijkstraLimitsTest, TheCapComesFromTheDistanceRow)
{
    using A = CRoutingDijkstraLimits;
    struct Case {
        uint32 metres;
        int mode;
        A::THTAdjust adjust;
        uint32 threshold, maxLinks;
    } cases[] = {
        {2000, 0, A::eAdjustNone, 3, 12000},
        {2000, 2, A::eAdjustNone, 3, 48000},
        {2000, 3, A::eAdjustNone, 3, 48000},
        {2499, 0, A::eAdjustNone, 3, 12000},
        {3500, 0, A::eAdjustNone, 50, 1000000},
        {49400, 0, A::eAdjustNone, 50, 1000000},
        {49600, 0, A::eAdjustNone, 150, 1500000},
        {10000, 0, A::eAdjustDoubleDistance, 150, 1500000},
        {400000, 1, A::eAdjustDoubleDistance, 1500, 2500000},
        {2000, 0, A::eAdjustRow1500, 2000, 3000000},
        {3000000, 0, A::eAdjustNone, 0xFFFFFFFFu, 10000000},
    };
    for (const Case& c : cases) {
        Apart(c.metres);
        m_prefs.mode = c.mode;
        EXPECT_TRUE(m_limits.SetInfo(&m_start, &m_dest, &m_prefs, nullptr, c.adjust));
        EXPECT_EQ(c.threshold, m_limits.GetDistanceThreshold()) << c.metres << " m, adjust " << c.adjust;
        EXPECT_EQ(c.maxLinks, m_limits.GetMaxTotalLinksToCheck()) << c.metres << " m, adjust " << c.adjust;
        EXPECT_EQ(c.mode >= 2, m_limits.IsSwitchedOff());
        EXPECT_EQ(c.mode < 2, m_limits.CanCheckUFLinks());
    }
}

// Links are counted per side and level slot (levels below 0 after the five above), every level
// stays readable, and the cap stops reading only while the limits are in force.
TEST_F(DijkstraLimitsTest, CountsLinksPerSideAndLevel)
{
    Apart(2000);
    ASSERT_TRUE(m_limits.SetInfo(&m_start, &m_dest, &m_prefs, nullptr, CRoutingDijkstraLimits::eAdjustNone));
    const uint8 levels[] = {0, 4, 4, 255, 254, 253, 253};
    for (uint8 level : levels)
        m_limits.OnReadLink(level != 4, level);
    const CRoutingDijkstraLimits::_SDirLimits& fwd = m_limits.GetSide(true);
    const CRoutingDijkstraLimits::_SDirLimits& bwd = m_limits.GetSide(false);
    const uint32 fwdCounts[8] = {1, 0, 0, 0, 0, 1, 1, 2};
    const uint32 bwdCounts[8] = {0, 0, 0, 0, 2, 0, 0, 0};
    for (uint32 slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(fwdCounts[slot], fwd.m_linkCount[slot]) << slot;
        EXPECT_EQ(bwdCounts[slot], bwd.m_linkCount[slot]) << slot;
    }
    EXPECT_EQ(5u, fwd.m_total);
    EXPECT_EQ(2u, bwd.m_total);
    EXPECT_EQ(7u, m_limits.GetLinksRead());
    for (int level : {0, 1, 2, 3, 4, 255, 254, 253})
        EXPECT_TRUE(m_limits.IsLevelAllowed(level & 1, uint8(level))) << level;

    EXPECT_FALSE(m_limits.IsLinksReadLimitReached());
    while (m_limits.GetLinksRead() < m_limits.GetMaxTotalLinksToCheck())
        m_limits.OnReadLink(true, 0);
    EXPECT_TRUE(m_limits.IsLinksReadLimitReached());
    m_limits.SwitchOff();
    EXPECT_FALSE(m_limits.IsLinksReadLimitReached());
    EXPECT_FALSE(m_limits.CanCheckUFLinks());

    // A new search starts from nothing.
    ASSERT_TRUE(m_limits.SetInfo(&m_start, &m_dest, &m_prefs, nullptr, CRoutingDijkstraLimits::eAdjustNone));
    EXPECT_EQ(0u, m_limits.GetLinksRead());
    EXPECT_EQ(0u, m_limits.GetSide(true).m_total);
    EXPECT_FALSE(m_limits.IsSwitchedOff());
}

} // namespace
} // namespace qortest
