#pragma once
// The waypoint steps over a track on the town's links: link a runs 200 m north through the town
// centre, link b likewise 300 m east of it; a state for an over-track request whose track is given
// in metres east and north of the centre.
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/TownLinksFixture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qortest {

class TrackStepTest : public TownLinksTest {
protected:
    void SetUp() override
    {
        TownLinksTest::SetUp();
        Put({StraightTownLink("a", 0, 0), StraightTownLink("b", 300, 0)});
        m_state = TRouteStateVector::Produce(m_pTools, nullptr);
        ASSERT_TRUE(m_state);
        Prefs().m_calculationType = 3;
    }
    void TearDown() override
    {
        m_state.reset();
        TownLinksTest::TearDown();
    }
    // Ten points 20 m apart northwards along link a.
    static std::vector<std::pair<double, double>> AlongA()
    {
        std::vector<std::pair<double, double>> track;
        for (int i = 0; i < 10; ++i)
            track.push_back({0, -90.0 + 20.0 * i});
        return track;
    }
    // The track and its control points, nothing matched yet.
    void SetTrack(const std::vector<std::pair<double, double>>& points, const TRouteIndexList& ctrl)
    {
        Prefs().m_track = pz::make_shared<TRouteTrackPoints>();
        for (const auto& p : points)
            Prefs().m_track->push_back(Point(p.first, p.second));
        Prefs().m_trackCtrlPts = pz::make_shared<TRouteIndexList>(ctrl);
        Prefs().m_trackFavLinks = pz::make_shared<TRouteFavLinkParts>();
        Prefs().m_trackCtrlPtFlags = pz::make_shared<TRouteFlagList>();
    }
    CRoutePreferencesData& Prefs() { return static_cast<CRoutePreferencesData&>(*m_state->m_pPreferences); }
    pz::vector<pz::shared_ptr<IRouteWaypoint>>& Out() { return m_state->m_pWaypoints->GetWaypoints(); }
    static pz::Vec2<int> Point(double east, double north)
    {
        const CWGS84Utils plane = ToolboxPlane();
        return Towards(plane, Towards(plane, TownCentre(), 90, east), 0, north);
    }
    static pz::shared_ptr<IRouteWaypoint> At(double east, double north, int flag = 0,
                                             uint64 customId = IRouteWaypoint::GetDefaultCustomID())
    {
        pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
        CCoordinate c;
        c.AssignN(Point(east, north));
        wp->SetCoordinate(c);
        if (flag)
            wp->SetCustomFlag(IRouteWaypoint::EFlag(flag));
        wp->SetCustomID(customId);
        return wp;
    }
    static int32 PartIndex(const IRouteWaypoint& wp) { return static_cast<const CRouteWaypoint&>(wp).m_trackPartIndex; }

    pz::shared_ptr<TRouteStateVector> m_state;
};

} // namespace qortest
