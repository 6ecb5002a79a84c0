// The waypoint step of requests over a track without accurate matching, on the town's links:
// every link in a corridor round a stretch is its favourite both ways, and the waypoints come from
// the track alone.
#include <Routing/Module/RouteWaypointModule.h>

#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/GridRowTrack.h"
#include "support/TrackStepFixture.h"



#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace RouteWaypointModuleOverCorridor_test {

// The step called directly, so that its own error codes show (the module's transition turns every
// failure into 15).
class Probe : public CRouteWaypointModule {
public:
    bool Run(const pz::shared_ptr<TRouteStateVector>& state, const pz::shared_ptr<CDBTools>& tools,
             const std::vector<pz::shared_ptr<IRouteWaypoint>>& list = {})
    {
        m_spDBTools = tools;
        for (const auto& wp : list)
            AddWaypoint(wp);
        return DoTransition_OverCorridor(state);
    }
};

class OverCorridorStepTest : public qortest::TrackStepTest {
protected:
    void SetUp() override
    {
        qortest::TrackStepTest::SetUp();
        Prefs().m_accurateTrackMatch = false;
        SetTrack(AlongA(), {0, 4, 9});
    }
    // Five points up link a, then five up link b.
    static std::vector<std::pair<double, double>> AThenB()
    {
        std::vector<std::pair<double, double>> track;
        for (int i = 0; i < 10; ++i)
            track.push_back({i < 5 ? 0.0 : 300.0, -90.0 + 20.0 * (i % 5) + (i < 5 ? 0 : 10)});
        return track;
    }
    // The same, the last point back on link a.
    static std::vector<std::pair<double, double>> AThenBThenA()
    {
        std::vector<std::pair<double, double>> track = AThenB();
        track.back() = {0, 90};
        return track;
    }
    static int Flags(const IRouteWaypoint& wp)
    {
        int flags = 0;
        for (int f : {0x08, 0x10, 0x20, 0x40})
            flags |= wp.GetCustomFlagSet(IRouteWaypoint::EFlag(f)) ? f : 0;
        return flags;
    }
    // "name:flags:part" per output waypoint.
    std::vector<std::string> Summary()
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < Out().size(); ++i) {
            const IRouteWaypoint& wp = *Out()[i];
            EXPECT_EQ(wp.GetEnumeration(), int32(i));
            EXPECT_EQ(wp.GetCustomID(), IRouteWaypoint::GetDefaultCustomID());
            out.push_back(NameAt(uint32(wp.GetLinkUUID())) + ":" +
                          std::to_string(Flags(wp)) + ":" +
                          std::to_string(PartIndex(wp)));
        }
        return out;
    }

};

TEST_F(OverCorridorStepTest, WaypointsFromTheTrackAlone)
{
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> track;
        TRouteIndexList ctrl;
        std::vector<std::string> expected; // 16 start, 8 intermediate, 32 end
    } cases[] = {
        {"two control points on one link: start and destination", AlongA(), {0, 9}, {"a:16:0", "a:32:-1"}},
        {"consecutive control points on one link make one waypoint", AlongA(), {0, 4, 9}, {"a:16:0", "a:32:-1"}},
        {"the end on the last waypoint's link makes it the destination", AThenB(), {0, 5, 9}, {"a:16:0", "b:32:1"}},
        {"a skipped part leaves the later ones their indices", AThenB(), {0, 2, 5, 9}, {"a:16:0", "b:32:2"}},
        {"an end on a link of its own", AThenB(), {0, 4}, {"a:16:0", "b:32:-1"}},
        {"an intermediate waypoint before a separate end", AThenBThenA(), {0, 5, 8}, {"a:16:0", "b:8:1", "a:32:-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetTrack(c.track, c.ctrl);
        Out().clear();
        Probe probe;
        // The caller's waypoints never reach the list.
        const auto own = At(300, 0, IRouteWaypoint::EFTrackStart);
        ASSERT_TRUE(probe.Run(m_state, m_pTools, {own, At(0, 50, IRouteWaypoint::EFTrackEnd)}));
        EXPECT_EQ(Summary(), c.expected);
        for (const auto& wp : Out())
            EXPECT_NE(wp.get(), own.get());
        EXPECT_EQ(Prefs().m_trackFavLinks->size(), c.ctrl.size() - 1) << "every stretch's list is stored";
        // Placed on the track's own points.
        EXPECT_TRUE(Out()[0]->GetCoordinate().Vec2iN() == (*Prefs().m_track)[0]);
        if (c.expected.back().find(":-1") != std::string::npos) {
            EXPECT_TRUE(Out().back()->GetCoordinate().Vec2iN() == Prefs().m_track->back());
        }
    }
}

TEST_F(OverCorridorStepTest, EveryCorridorLinkBothWaysSortedAndRebuiltOnEachCall)
{
    SetTrack(AThenB(), {0, 4, 9});
    // Stale lists of an earlier call are replaced, never reused.
    TRouteFavLink stale;
    stale.qwLinkKey = 12345;
    stale.nPosFromEnd = 7;
    Prefs().m_trackFavLinks->resize(4);
    (*Prefs().m_trackFavLinks)[0].push_back(stale);
    Probe probe;
    ASSERT_TRUE(probe.Run(m_state, m_pTools));

    const TRouteFavLinkParts& favs = *Prefs().m_trackFavLinks;
    ASSERT_EQ(favs.size(), 2u);
    const uint64 a = uint64(Tile()) << 32 | uint64(Offset("a")) << 1;
    const uint64 b = uint64(Tile()) << 32 | uint64(Offset("b")) << 1;
    // Stretch 0 lies along link a alone; stretch 1 jumps to link b, 300 m away, and runs up it.
    const std::vector<std::vector<uint64>> keys = {{a, a | 1}, {a, a | 1, b, b | 1}};
    for (size_t j = 0; j < 2; ++j) {
        SCOPED_TRACE(j);
        std::vector<uint64> got;
        for (size_t i = 0; i < favs[j].size(); ++i) {
            got.push_back(favs[j][i].qwLinkKey);
            EXPECT_EQ(favs[j][i].nPosFromEnd, 0);
            EXPECT_GE(favs[j][i].dwCost, 1u);
            if (i) {
                EXPECT_LT(favs[j][i - 1].qwLinkKey, favs[j][i].qwLinkKey);
            }
        }
        std::vector<uint64> expected = keys[j];
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
    EXPECT_TRUE(Prefs().m_trackCtrlPtFlags->empty()) << "the flags are neither read nor written";
}

TEST_F(OverCorridorStepTest, FailuresSetTheirErrors)
{
    // Fewer than two control points: refused before the corridor service is asked for n - 1
    // (for none, 0xFFFFFFFF) stretch lists.
    for (const TRouteIndexList& ctrl : {TRouteIndexList{}, TRouteIndexList{0}}) {
        SCOPED_TRACE(ctrl.size());
        SetTrack(AlongA(), ctrl);
        m_state->SetError(0);
        qortest::ScopedCaptureLog log;
        Probe probe;
        EXPECT_FALSE(probe.Run(m_state, m_pTools));
        EXPECT_EQ(m_state->GetError(), 15);
        EXPECT_EQ(qortest::AssertionLines(log, true),
                  (std::vector<std::string>{
                      "CRouteWaypointModule::DoTransition_OverCorridor|TrackCtrlPts.size() >= 2|RouteModulesImpl:777"}));
        EXPECT_TRUE(Prefs().m_trackFavLinks->empty());
        EXPECT_TRUE(Out().empty());
    }
    // A control point past the track's end: nothing outside the track is read.
    {
        SetTrack(AlongA(), {0, 10});
        m_state->SetError(0);
        Probe probe;
        EXPECT_FALSE(probe.Run(m_state, m_pTools));
        EXPECT_EQ(m_state->GetError(), 15);
    }
    // No accessible link anywhere near the track's end.
    {
        std::vector<std::pair<double, double>> far = AlongA();
        far.back() = {0, 40000};
        SetTrack(far, {0, 4});
        m_state->SetError(0);
        Probe probe;
        EXPECT_FALSE(probe.Run(m_state, m_pTools));
        EXPECT_EQ(m_state->GetError(), 15);
        EXPECT_EQ(Out().size(), 1u) << "what was appended before the failure stays";
    }
    // Every heap request of a call refused in turn: a clean failure with 7 (parts, lists) or the
    // matching code (the service's own memory), or a complete list.
    SetTrack(AThenB(), {0, 4, 9});
    uint64 requests = 0;
    {
        Probe probe;
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        ASSERT_TRUE(probe.Run(m_state, m_pTools));
        requests = counting.Requests();
    }
    ASSERT_GT(requests, 0u);
    for (uint64 k = 1; k <= requests; ++k) {
        SCOPED_TRACE(k);
        SetTrack(AThenB(), {0, 4, 9});
        m_state->SetError(0);
        // No room kept from the last run: appending asks the heap too.
        pz::vector<pz::shared_ptr<IRouteWaypoint>>().swap(Out());
        Probe probe;
        bool ok = true;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            ok = probe.Run(m_state, m_pTools);
        }
        if (k == 1) {
            EXPECT_FALSE(ok) << "the parts are the first request";
            EXPECT_EQ(m_state->GetError(), 7);
        }
        if (ok) {
            EXPECT_EQ(Summary(), (std::vector<std::string>{"a:16:0", "b:32:-1"}));
        } else if (m_state->GetError() != 0) {
            EXPECT_TRUE(m_state->GetError() == 7 || m_state->GetError() == 15) << m_state->GetError();
        }
    }
}

// The whole request within a corridor on a street grid: the waypoint step, then the over-track
// module with the graph search over each stretch's favourites, then the clean-up.
class OverCorridorRouteTest : public qortest::GridTrackTest {};

TEST_F(OverCorridorRouteTest, TheRouteFollowsTheTrackWithoutItsWaypoints)
{
    OpenRowTrack();
    const TRouteTrackPoints& track = m_row.points;
    TRouteIndexList controls;
    for (uint32 i = 0; i + 1 < track.size(); i += 15)
        controls.push_back(i);
    controls.push_back(uint32(track.size() - 1));
    const pz::shared_ptr<TRouteStateVector> state =
        qortest::GridTrackState(m_toolbox.m_pTools, m_params.get(), track, controls, false);
    ASSERT_TRUE(state);

    Probe probe;
    ASSERT_TRUE(probe.Run(state, m_toolbox.m_pTools)) << state->GetError();
    ASSERT_GT(state->m_pWaypoints->GetWaypoints().size(), 2u) << "intermediate waypoints to drop";
    EXPECT_EQ(qortest::OverTrackRouteLinks(state), m_row.links) << state->GetError();
    EXPECT_EQ(state->m_pWaypoints->GetWaypoints().size(), 2u);
    EXPECT_EQ(qortest::LastLinkWaypoint(*state), 1);
}

// A spur up the cross street at column 4 and back, its tip a control point: the route runs up
// and back down that street, and the clean-up cuts the back-and-forth out with the tip's waypoint.
TEST_F(OverCorridorRouteTest, ASpurOffTheTrackIsCutOut)
{
    OpenRowTrack();
    const TRouteTrackPoints& row = m_row.points;
    const roadnet::TPoint& foot = Net().nodes[m_grid->Node(2, 4)];
    const roadnet::TPoint& head = Net().nodes[m_grid->Node(3, 4)];
    // Node (2, 4) is point 20 of the row: two links of ten points before it.
    TRouteTrackPoints track;
    track.insert(track.end(), row.begin(), row.begin() + 21);
    std::vector<pz::Vec2<int>> up;
    for (int k = 1; k <= 8; ++k)
        up.push_back(pz::Vec2<int>(int(foot.first + (head.first - foot.first) * k / 10),
                                   int(foot.second + (head.second - foot.second) * k / 10)));
    const uint32 tip = uint32(track.size() + up.size() - 1);
    track.insert(track.end(), up.begin(), up.end());
    track.insert(track.end(), up.rbegin() + 1, up.rend());
    track.insert(track.end(), row.begin() + 20, row.end());
    const pz::shared_ptr<TRouteStateVector> state = qortest::GridTrackState(
        m_toolbox.m_pTools, m_params.get(), track, TRouteIndexList{0, tip, uint32(track.size() - 1)}, false);
    ASSERT_TRUE(state);

    Probe probe;
    ASSERT_TRUE(probe.Run(state, m_toolbox.m_pTools)) << state->GetError();
    ASSERT_EQ(state->m_pWaypoints->GetWaypoints().size(), 3u) << "the start, the tip and the end";
    EXPECT_EQ(qortest::OverTrackRouteLinks(state), m_row.links) << state->GetError();
    EXPECT_EQ(state->m_pWaypoints->GetWaypoints().size(), 2u);
    EXPECT_EQ(qortest::LastLinkWaypoint(*state), 1);
}

} // namespace RouteWaypointModuleOverCorridor_test
} // namespace
