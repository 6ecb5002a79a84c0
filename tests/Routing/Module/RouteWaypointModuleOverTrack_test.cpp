// The waypoint step of requests over a track, on the town's links: the track matched once into
// sorted favourite lists per part, one waypoint per part between the caller's waypoints.
#include <Routing/Module/RouteWaypointModule.h>

#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>

#include "../../../Src/Routing/Src/Module/RouteModulesImpl_TrackSteps.h"
#include "support/GridRowTrack.h"
#include "support/PlatformFixture.h"
#include "support/TrackStepFixture.h"



#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {
namespace RouteWaypointModuleOverTrack_test {

const uint64 kNoId = IRouteWaypoint::GetDefaultCustomID();

// The track follows link a northwards in ten points 20 m apart.
class OverTrackStepTest : public qortest::TrackStepTest {
protected:
    void SetUp() override
    {
        qortest::TrackStepTest::SetUp();
        SetTrack(TRouteIndexList{0, 4, 9});
    }
    void SetTrack(const TRouteIndexList& ctrl) { qortest::TrackStepTest::SetTrack(AlongA(), ctrl); }
    bool Transition(const std::vector<pz::shared_ptr<IRouteWaypoint>>& list, bool reroute = false)
    {
        CRouteWaypointModule module;
        for (const auto& wp : list)
            EXPECT_TRUE(module.AddWaypoint(wp));
        return module.DoTransition(m_state, false, reroute);
    }
    std::string LinkName(const IRouteWaypoint& wp) const { return NameAt(uint32(wp.GetLinkUUID())); }

};

TEST_F(OverTrackStepTest, TrackStartAndEndFrameOneWaypointPerPart)
{
    const auto start = At(0, -90, IRouteWaypoint::EFTrackStart);
    const auto end = At(0, 90, IRouteWaypoint::EFTrackEnd);
    ASSERT_TRUE(Transition({start, end}));

    // Every control point lies on link a: two parts, each with a sorted list of link a along.
    const TRouteFavLinkParts& favs = *Prefs().m_trackFavLinks;
    ASSERT_EQ(favs.size(), 2u);
    for (const pz::vector<TRouteFavLink>& part : favs) {
        ASSERT_FALSE(part.empty());
        for (size_t i = 0; i < part.size(); ++i) {
            EXPECT_EQ(part[i].qwLinkKey & 1, 1u) << "the track runs along link a's points";
            EXPECT_GE(part[i].dwCost, 1u);
            if (i) {
                EXPECT_LE(part[i - 1].qwLinkKey, part[i].qwLinkKey);
            }
        }
    }
    EXPECT_EQ(Prefs().m_trackCtrlPtFlags->size(), 3u);

    struct Expected {
        int flag;
        uint64 customId;
        int32 part;
    };
    const Expected expected[] = {{IRouteWaypoint::EFTrackStart, 3, 0},
                                 {IRouteWaypoint::EFTrackIntermediate, 2, 1},
                                 {IRouteWaypoint::EFTrackEnd, 1, -1}};
    auto check = [&]() {
        ASSERT_EQ(Out().size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const IRouteWaypoint& wp = *Out()[i];
            EXPECT_TRUE(wp.GetCustomFlagSet(IRouteWaypoint::EFlag(expected[i].flag)));
            EXPECT_EQ(wp.GetCustomID(), expected[i].customId);
            EXPECT_EQ(PartIndex(wp), expected[i].part);
            EXPECT_EQ(wp.GetEnumeration(), int32(i));
            EXPECT_EQ(LinkName(wp), "a");
        }
        EXPECT_NE(Out()[0].get(), start.get()) << "the track start is replaced";
        EXPECT_EQ(Out()[2].get(), end.get());
        // The part waypoints sit at their control points: 0 and 4.
        EXPECT_TRUE(Out()[1]->GetCoordinate().Vec2iN() == (*Prefs().m_track)[4]);
    };
    check();

    // A second calculation reuses the stored lists.
    const TRouteFavLink* stored = (*Prefs().m_trackFavLinks)[0].data();
    end->SetCustomID(kNoId);
    ASSERT_TRUE(Transition({At(0, -90, IRouteWaypoint::EFTrackStart), end}));
    EXPECT_EQ((*Prefs().m_trackFavLinks)[0].data(), stored);
    check();
}

TEST_F(OverTrackStepTest, CallerWaypointsAloneWithoutTrackFlags)
{
    ASSERT_TRUE(Transition({At(3, -50), At(297, 50)}));
    ASSERT_EQ(Out().size(), 2u);
    EXPECT_EQ(LinkName(*Out()[0]), "a");
    EXPECT_EQ(LinkName(*Out()[1]), "b");
    EXPECT_EQ(Prefs().m_trackFavLinks->size(), 2u) << "the lists are stored all the same";
}

TEST_F(OverTrackStepTest, RerouteGivesTheFirstPartToTheDeparture)
{
    // Two control points: the only part is the departure's.
    SetTrack(TRouteIndexList{0, 9});
    const auto departure = At(2, -85);
    ASSERT_TRUE(Transition({departure, At(0, 90, IRouteWaypoint::EFTrackEnd)}, true));
    ASSERT_EQ(Out().size(), 2u);
    EXPECT_TRUE(Out()[0]->GetCustomFlagSet(IRouteWaypoint::EFTrackJoin));
    EXPECT_EQ(PartIndex(*Out()[0]), 0);
    EXPECT_EQ(Out()[1]->GetCustomID(), 1u);

    // More parts: the first created waypoint joins and takes the link held in the track end's id.
    SetTrack(TRouteIndexList{0, 4, 9});
    const uint64 held = Out()[0]->GetLinkUUID();
    const auto end = At(0, 90, IRouteWaypoint::EFTrackEnd, held);
    ASSERT_TRUE(Transition({At(2, -85), end}, true));
    ASSERT_EQ(Out().size(), 3u);
    EXPECT_EQ(PartIndex(*Out()[1]), 1);
    EXPECT_TRUE(Out()[1]->GetCustomFlagSet(IRouteWaypoint::EFTrackIntermediate));
    EXPECT_EQ(Out()[1]->GetLinkUUID(), held);
    EXPECT_TRUE(Out()[1]->GetCoordinateOnLink().Vec2iN() == end->GetCoordinate().Vec2iN());
    EXPECT_EQ(end->GetCustomID(), 1u);

    // Nothing before the track: the parts begin at 0 as without a reroute.
    ASSERT_TRUE(Transition({At(0, 90, IRouteWaypoint::EFTrackEnd)}, true));
    ASSERT_EQ(Out().size(), 3u);
    EXPECT_EQ(PartIndex(*Out()[0]), 0);
    EXPECT_TRUE(Out()[0]->GetCustomFlagSet(IRouteWaypoint::EFTrackIntermediate));
}

// Control points away from every link: a middle one joins its two stretches into one part, and
// the first one still gets its waypoint from the expanding search.
TEST_F(OverTrackStepTest, ControlPointsFarFromLinks)
{
    (*Prefs().m_track)[4] = Point(100, -10);
    ASSERT_TRUE(Transition({At(0, -90, IRouteWaypoint::EFTrackStart), At(0, 90, IRouteWaypoint::EFTrackEnd)}));
    ASSERT_EQ(Prefs().m_trackCtrlPtFlags->size(), 3u);
    EXPECT_FALSE((*Prefs().m_trackCtrlPtFlags)[1]);
    ASSERT_EQ(Prefs().m_trackFavLinks->size(), 1u);
    ASSERT_EQ(Out().size(), 2u);
    EXPECT_EQ(Out()[0]->GetCustomID(), 3u);
    EXPECT_EQ(PartIndex(*Out()[0]), 0);

    SetTrack(TRouteIndexList{0, 4, 9});
    (*Prefs().m_track)[0] = Point(140, -90);
    ASSERT_TRUE(Transition({At(0, -90, IRouteWaypoint::EFTrackStart), At(0, 90, IRouteWaypoint::EFTrackEnd)}));
    ASSERT_EQ(Out().size(), 3u);
    EXPECT_EQ(LinkName(*Out()[0]), "a") << "140 m from link a, 160 m from link b";
    EXPECT_TRUE(Out()[0]->GetCoordinate().Vec2iN() == Point(140, -90));
}

// The step called directly, so that its own error codes show (the module's transition turns every
// failure into 15).
class Probe : public CRouteWaypointModule {
public:
    bool Run(const pz::shared_ptr<TRouteStateVector>& state, const pz::shared_ptr<CDBTools>& tools,
             const std::vector<pz::shared_ptr<IRouteWaypoint>>& list)
    {
        m_spDBTools = tools;
        for (const auto& wp : list)
            AddWaypoint(wp);
        return DoTransition_OverTrack(state, false);
    }
    size_t Added() const { return m_ctWaypoints.size(); }
};

TEST_F(OverTrackStepTest, FailuresSetTheirErrors)
{
    const auto track = [this]() {
        return std::vector<pz::shared_ptr<IRouteWaypoint>>{At(0, -90, IRouteWaypoint::EFTrackStart),
                                                            At(0, 90, IRouteWaypoint::EFTrackEnd)};
    };
    // One control point: refused before the matching service is asked for any stretch.
    {
        SetTrack(TRouteIndexList{0});
        Probe probe;
        EXPECT_FALSE(probe.Run(m_state, m_pTools, track()));
        EXPECT_EQ(m_state->GetError(), 15);
        EXPECT_TRUE(Prefs().m_trackFavLinks->empty() && Prefs().m_trackCtrlPtFlags->empty());
    }
    // A control point past the track's end.
    {
        SetTrack(TRouteIndexList{0, 12});
        Probe probe;
        EXPECT_FALSE(probe.Run(m_state, m_pTools, track()));
        EXPECT_EQ(m_state->GetError(), 15);
    }
    // A caller waypoint before the track with no link anywhere near: 15, the caller's list emptied.
    {
        SetTrack(TRouteIndexList{0, 4, 9});
        m_state->SetError(0);
        Probe probe;
        std::vector<pz::shared_ptr<IRouteWaypoint>> list = track();
        list.insert(list.begin(), At(0, 20000));
        EXPECT_FALSE(probe.Run(m_state, m_pTools, list));
        EXPECT_EQ(m_state->GetError(), 15);
        EXPECT_EQ(probe.Added(), 0u);
        EXPECT_TRUE(Out().empty());
    }
    // No memory for the track parts.
    {
        Prefs().m_track = pz::make_shared<TRouteTrackPoints>();
        Prefs().m_trackCtrlPts = pz::make_shared<TRouteIndexList>();
        for (uint32 i = 0; i < 2000; ++i) {
            Prefs().m_track->push_back(Point(0, 0));
            Prefs().m_trackCtrlPts->push_back(i);
        }
        m_state->SetError(0);
        Probe probe;
        bool ok = true;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(60000));
            ok = probe.Run(m_state, m_pTools, track());
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(m_state->GetError(), 7);
    }
}

// The track driven against link a's points over its whole length, once on the link and once 4 m
// beside it: every favourite carries the direction bit 0, and a track lying on the link (a mean
// distance of 0) still costs 1.
TEST_F(OverTrackStepTest, FavouritesAgainstTheLinkAndOnIt)
{
    for (const double beside : {0.0, 4.0}) {
        SCOPED_TRACE(beside);
        SetTrack(TRouteIndexList{0, 9});
        for (int i = 0; i < 10; ++i)
            (*Prefs().m_track)[size_t(i)] = Point(beside, 100.0 - 200.0 * i / 9);
        ASSERT_TRUE(Transition({At(beside, 90, IRouteWaypoint::EFTrackStart), At(beside, -90, IRouteWaypoint::EFTrackEnd)}));
        ASSERT_EQ(Prefs().m_trackFavLinks->size(), 1u);
        const pz::vector<TRouteFavLink>& part = (*Prefs().m_trackFavLinks)[0];
        ASSERT_FALSE(part.empty());
        std::set<uint32> costs;
        for (const TRouteFavLink& fav : part) {
            EXPECT_EQ(fav.qwLinkKey, uint64(Tile()) << 32 | uint64(Offset("a")) << 1) << "link a, against it";
            costs.insert(fav.dwCost);
        }
        if (beside == 0.0) {
            EXPECT_EQ(costs, std::set<uint32>{1});
        } else {
            EXPECT_GT(*costs.begin(), 1u);
        }
    }
}

// The favourite filter's lookups: the previous part along and against, then the current part
// likewise, stopping at the first hit.
TEST(OverTrackFavouriteFilter, LooksUpThePreviousPartFirst)
{
    pz::vector<TRouteFavLink> previous, current;
    const auto key = [](bool along) { return COverTrackFavLinks::KeyOf(7, 40, along); };
    const struct {
        const char* what;
        bool withPrevious;
        uint64 hit; // the key found, 0 for none
        std::vector<std::string> expected;
        bool accepted;
    } cases[] = {
        {"nowhere", true, 0, {"P1", "P0", "C1", "C0"}, false},
        {"previous along", true, key(true), {"P1"}, true},
        {"previous against", true, key(false), {"P1", "P0"}, true},
        {"current along", true, key(true) | (uint64(1) << 63), {"P1", "P0", "C1"}, true},
        {"first part: current only", false, 0, {"C1", "C0"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> lookups;
        // The high bit marks a hit in the current part.
        const bool inCurrent = (c.hit >> 63) != 0;
        const uint64 hit = c.hit & ~(uint64(1) << 63);
        const auto find = [&](const pz::vector<TRouteFavLink>& list, uint64 k) {
            const bool isCurrent = &list == &current;
            lookups.push_back(std::string(isCurrent ? "C" : "P") + ((k & 1) ? "1" : "0"));
            return hit != 0 && k == hit && isCurrent == inCurrent;
        };
        EXPECT_EQ(track_steps::IsFavourite(c.withPrevious ? &previous : nullptr, current, 7, 40, find), c.accepted);
        EXPECT_EQ(lookups, c.expected);
    }
}

// Every heap request of a first matching refused in turn: the parts, the favourite lists and the
// output list fail with 7, the matching service's own memory with the matching code; nothing half
// done passes for a success.
TEST_F(OverTrackStepTest, EveryRefusedRequestFailsCleanly)
{
    const auto run = [this](const qortest::ScopedHeapFaults* counting, uint64 k, bool& ok) {
        SetTrack(TRouteIndexList{0, 4, 9});
        m_state->SetError(0);
        // No room kept from the last run: appending asks the heap too.
        pz::vector<pz::shared_ptr<IRouteWaypoint>>().swap(Out());
        // The caller's waypoints are added before the count starts.
        Probe probe;
        EXPECT_TRUE(probe.AddWaypoint(At(0, -90, IRouteWaypoint::EFTrackStart)));
        EXPECT_TRUE(probe.AddWaypoint(At(0, 90, IRouteWaypoint::EFTrackEnd)));
        if (counting) {
            ok = probe.Run(m_state, m_pTools, {});
            return;
        }
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
        ok = probe.Run(m_state, m_pTools, {});
    };
    uint64 requests = 0;
    {
        bool ok = false;
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        run(&counting, 0, ok);
        ASSERT_TRUE(ok);
        requests = counting.Requests();
    }
    std::set<int32> errors;
    bool memoryAfterMatching = false;
    for (uint64 k = 1; k <= requests; ++k) {
        SCOPED_TRACE(k);
        bool ok = false;
        run(nullptr, k, ok);
        if (ok) {
            // A matching service short of memory may find fewer links: one waypoint per part all
            // the same, and the end.
            EXPECT_EQ(Out().size(), Prefs().m_trackFavLinks->size() + 1);
            continue;
        }
        errors.insert(m_state->GetError());
        if (k > 1 && m_state->GetError() == 7)
            memoryAfterMatching = true;
    }
    EXPECT_TRUE(errors.count(7));
    EXPECT_TRUE(memoryAfterMatching) << "a favourite list refused after the matching gives 7";
    for (int32 e : errors)
        EXPECT_TRUE(e == 0 || e == 7 || e == 15) << e;
}

// The whole request over a track on a street grid: the waypoint step, the over-track module with
// the graph search over each part's favourites, and the clean-up of the seams, which here all lie
// inside links.
class OverTrackRouteTest : public qortest::GridTrackTest {};

TEST_F(OverTrackRouteTest, TheRouteFollowsTheTrackAndItsSeamsMergeAway)
{
    OpenRowTrack();
    const qortest::TGridRowTrack& row = m_row;
    // Control points in the middle of links 1 and 2 (ten points a link).
    const TRouteIndexList controls{0, 15, 25, uint32(row.points.size() - 1)};
    const pz::shared_ptr<TRouteStateVector> state =
        qortest::GridTrackState(m_toolbox.m_pTools, m_params.get(), row.points, controls, true);
    ASSERT_TRUE(state);

    const auto at = [&](const pz::Vec2<int>& p, IRouteWaypoint::EFlag flag) {
        pz::shared_ptr<IRouteWaypoint> wp = IRouteWaypoint::Produce(0);
        CCoordinate c;
        c.AssignN(p);
        wp->SetCoordinate(c);
        wp->SetCustomFlag(flag);
        return wp;
    };
    Probe probe;
    ASSERT_TRUE(probe.Run(state, m_toolbox.m_pTools,
                          {at(row.points.front(), IRouteWaypoint::EFTrackStart),
                           at(row.points.back(), IRouteWaypoint::EFTrackEnd)}))
        << state->GetError();
    ASSERT_EQ(state->m_pWaypoints->GetWaypoints().size(), 4u) << "three parts and the end";
    EXPECT_EQ(qortest::OverTrackRouteLinks(state), row.links) << state->GetError();
    ASSERT_EQ(state->m_pWaypoints->GetWaypoints().size(), 2u);
    EXPECT_TRUE(state->m_pWaypoints->GetWaypoints()[0]->GetCustomFlagSet(IRouteWaypoint::EFTrackStart));
    EXPECT_EQ(state->m_pWaypoints->GetWaypoints()[1]->GetEnumeration(), 3) << "enumerations stay";
    EXPECT_EQ(qortest::LastLinkWaypoint(*state), 1);
}

} // namespace RouteWaypointModuleOverTrack_test
} // namespace
