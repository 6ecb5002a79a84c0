// The walking, cycling and track evaluators inside whole searches over the ladder town: the way
// and the cost they make the search choose.
#include <Routing/Dijkstra/RoutingLinkEval_OverTrack.h>

#include "support/DijkstraTestSupport.h"

#include <gtest/gtest.h>

namespace qortest {
namespace {

class EvalSearchTest : public DijkstraTest {
protected:
    SEdgeDirID Along(const char* name) const
    {
        const uint64 id = m_Map.Id(name);
        return {uint32(id >> 32), uint32(id) | SEdgeDirID::kDirBit};
    }
    std::vector<SEdgeDirID> Path() const
    {
        const auto& links = m_search->GetPathArrayGen().GetLastLinks();
        return std::vector<SEdgeDirID>(links.begin(), links.end());
    }
    // Both directions of the named link, sorted by key.
    void Favour(const char* name, uint32 value)
    {
        const uint64 id = m_Map.Id(name);
        for (bool dir : {false, true}) {
            TRouteFavLink fav;
            fav.qwLinkKey = COverTrackFavLinks::KeyOf(uint32(id >> 32), uint32(id), dir);
            fav.dwCost = value;
            m_track.push_back(fav);
        }
        std::sort(m_track.begin(), m_track.end(),
                  [](const TRouteFavLink& x, const TRouteFavLink& y) { return x.qwLinkKey < y.qwLinkKey; });
    }

    void TearDown() override
    {
        // The track lives on the platform heap: let it go before the platform stops.
        pz::vector<TRouteFavLink>().swap(m_track);
        DijkstraTest::TearDown();
    }

    pz::vector<TRouteFavLink> m_track;
};

TEST_F(EvalSearchTest, WalkersAndCyclistsTakeTheShorterRung)
{
    for (int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        m_prefs.mode = mode;
        PlaceStart("a", 0.5);
        PlaceDest("d", 0.5);
        ASSERT_TRUE(Compute());
        EXPECT_EQ(0, Error());
        ASSERT_EQ(0u, m_search->GetRoute(true, m_route));
        EXPECT_EQ(Path(), (std::vector<SEdgeDirID>{Along("a"), Along("b"), Along("d")}));
        m_route.ReleaseRouteCalculationData();
    }
}

TEST_F(EvalSearchTest, WalkingCostIsWalkingTime)
{
    m_prefs.mode = 2;
    PlaceStart("a", 0.5);
    PlaceDest("d", 0.5);
    ASSERT_TRUE(Compute());
    ASSERT_EQ(0u, m_search->GetRoute(true, m_route));
    // 50 m of a, 200 m of b and 50 m of d at 3.75 km/h: 300 x 57.6 / 3.75 in 1/16 s.
    EXPECT_NEAR(double(m_search->GetPathArrayGen().GetLastCost()), 4608.0, 2.0);
}

TEST_F(EvalSearchTest, OverATrackTheSearchFollowsTheFavourites)
{
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        m_prefs.mode = mode;
        m_track.clear();
        Favour("a", 1);
        Favour("c", 1);
        Favour("d", 1);
        PlaceStart("a", 0.5);
        PlaceDest("d", 0.5);
        ASSERT_TRUE(m_search->SetInfo(&m_start, &m_dest, &m_prefs, &m_collection, m_pTools.get(), m_progressInfo,
                                      nullptr, nullptr, 1, false, IRoutePreferencesModule::eAccessBoth, 0, true));
        ASSERT_TRUE(m_search->ComputeRouteOverTrack(m_track, 0));
        ASSERT_EQ(0u, m_search->GetRoute(true, m_route));
        EXPECT_EQ(Path(), (std::vector<SEdgeDirID>{Along("a"), Along("c"), Along("d")})) << "the longer rung";
        m_route.ReleaseRouteCalculationData();
    }
}

} // namespace
} // namespace qortest
