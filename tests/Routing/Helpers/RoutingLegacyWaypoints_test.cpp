// The exchange between the routing engine's waypoint list and request record and the pipeline's
// waypoints: what goes in before a calculation and what comes back after it.
#include <Routing/Module/LegacyLayer.h>

#include <Routing/Helpers/RoutingHelpers.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/Module/RouteStateVector.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/Module/RoutingInfo.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>
#include <Routing/WaypointsList.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RoutingLegacyWaypoints_test {

// Helpers that build waypoints on both sides from one number x. The values derived from x differ
// per field, so an expected value shows which waypoint and which field it came from.
class LegacyLayerTest : public qortest::PlatformTest {
protected:
    // A waypoint as a calculation leaves it: all the link fields are set. For x = 13 the
    // coordinate is (13, 14), the link id 1013 and the custom id 513.
    static pz::shared_ptr<IRouteWaypoint> Pipeline(int x, uint32 flags = 0,
                                                   IRouteWaypoint::EType type = IRouteWaypoint::ETSegmentDeparture)
    {
        pz::shared_ptr<IRouteWaypoint> w = IRouteWaypoint::Produce(0);
        CCoordinate c;
        c.AssignN(pz::Vec2<int>(x, x + 1));
        w->SetCoordinate(c);
        w->SetCoordinateOnLink(c);
        w->SetLinkUUID(uint64(1000 + x));
        w->SetPositionOnLink(0.25);
        w->SetHeadingOnLink(90.0);
        w->SetType(type);
        w->SetCustomID(uint64(500 + x));
        if (flags)
            w->SetCustomFlag(IRouteWaypoint::EFlag(flags));
        return w;
    }
    // An entry of the engine's list with just a coordinate and flags; its link fields keep their
    // defaults until a result is copied in.
    static TWayPoint Engine(int x, uint32 flags = 0)
    {
        TWayPoint w;
        w.SetCoordinate(pz::Vec2<int>(x, x + 1));
        if (flags)
            w.GetRouteWpt()->SetCustomFlag(IRouteWaypoint::EFlag(flags));
        return w;
    }
    // A state whose waypoint list holds exactly the given waypoints in order. It shares them with
    // the test, so a later change to a waypoint is seen through the state as well.
    pz::shared_ptr<TRouteStateVector> State(std::vector<pz::shared_ptr<IRouteWaypoint>> waypoints)
    {
        pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
        for (const auto& w : waypoints)
            state->m_pWaypoints->GetWaypoints().push_back(w);
        return state;
    }
    // The coordinate x of each entry, with its icon when it is a generated one.
    static std::vector<std::string> Entries(const CWaypointsList& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list.GetCount(); ++i) {
            const TWayPoint* w = list.GetWaypoint(i);
            // Reads the coordinate on the link, the one a result copy writes, so the text shows
            // which pipeline waypoint reached the entry.
            out.push_back(std::to_string(w->GetCoordinateOnLink().x) + (w->GetIcon() == 6035 ? "*" : ""));
        }
        return out;
    }
};

TEST_F(LegacyLayerTest, DirectionsBothWays)
{
    // The value going in, then what it must become on each side. Values outside the known
    // directions, here 3 and 255, fall back to both directions, or 0.
    const struct {
        int value;
        IRoutePreferencesModule::EAccessDirection module;
        uint8 legacy;
    } cases[] = {{0, IRoutePreferencesModule::eAccessBoth, 0},
                 {1, IRoutePreferencesModule::eAccessWithFlag, 1},
                 {2, IRoutePreferencesModule::eAccessAgainstFlag, 2},
                 {3, IRoutePreferencesModule::eAccessBoth, 0},
                 {255, IRoutePreferencesModule::eAccessBoth, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CRoutePreferencesModule module(nullptr);
        // Starts from a direction other than the fallback, so the rows that expect both directions
        // fail if nothing is written.
        module.SetDepartureDirection(IRoutePreferencesModule::eAccessAgainstFlag);
        TRoutingInfo info;
        info.m_departureDirection = uint8(c.value);
        // For 1 the destination gets 2, so that a mix-up of departure and destination is noticed.
        info.m_destinationDirection = uint8(c.value == 1 ? 2 : c.value);
        CLegacyLayer::AssignFromLegacy(&module, &info);
        EXPECT_EQ(module.data().GetDepartureDirection(), int(c.module));
        EXPECT_EQ(module.data().GetDestinationDirection(),
                  int(c.value == 1 ? IRoutePreferencesModule::eAccessAgainstFlag : c.module));

        const pz::shared_ptr<TRouteStateVector> state = State({});
        // The cast needs the state to hold a CRoutePreferencesData; writing the fields directly
        // lets values through that are no valid direction.
        auto* prefs = static_cast<CRoutePreferencesData*>(state->m_pPreferences.get());
        prefs->m_departureDirection = uint32(c.value);
        prefs->m_destinationDirection = uint32(c.value);
        TRoutingInfo out;
        // A value that no row expects, to show that the field is really written.
        out.m_departureDirection = 9;
        // The route has no legs, and the directions must still be copied.
        CLegacyLayer::AssignFromRouting(state, CBaseRoute(), &out);
        EXPECT_EQ(out.m_departureDirection, c.legacy);
        EXPECT_EQ(out.m_destinationDirection, c.legacy);
    }
}

// The eleven texts in their order, empty ones keeping their place; then what the route waypoint
// carries over: icon, both coordinates and the track start and end flags only.
TEST_F(LegacyLayerTest, WaypointNameAndCarriedFields)
{
    // Three flags are set so that the test can see one of them being dropped.
    TWayPoint from = Engine(70, IRouteWaypoint::EFTrackStart | IRouteWaypoint::EFTrackEnd |
                                    IRouteWaypoint::EFTrackIntermediate);
    // Name is the first text and city the third; the empty street between them leaves two tabs in
    // a row.
    from.m_name = pz::StringW(u"A");
    from.m_city = pz::StringW(u"B");
    from.SetIcon(12);
    // Differs from the plain coordinate (70, 71), so a copy from the wrong one is seen.
    from.SetCoordinateOnLink(pz::Vec2<int>(71, 72));
    pz::shared_ptr<IRouteWaypoint> w = IRouteWaypoint::Produce(0);
    CLegacyLayer::AssignFromLegacy(w.get(), &from, nullptr, true);
    // Eleven texts need ten tabs: two before the city and eight after it.
    EXPECT_EQ(std::string(w->GetName().GetString()), "A\t\tB" + std::string(8, '\t'));
    EXPECT_EQ(w->GetIcon(), 12u);
    EXPECT_EQ(w->GetCoordinate().Vec2iN(), pz::Vec2<int>(70, 71));
    EXPECT_EQ(w->GetCoordinateOnLink().Vec2iN(), pz::Vec2<int>(71, 72));
    EXPECT_TRUE(w->GetCustomFlagSet(IRouteWaypoint::EFTrackStart));
    EXPECT_TRUE(w->GetCustomFlagSet(IRouteWaypoint::EFTrackEnd));
    EXPECT_FALSE(w->GetCustomFlagSet(IRouteWaypoint::EFTrackIntermediate));

    TWayPoint texts;
    // The order in which the texts are joined. Readers split the name by position, so a changed
    // order would give wrong fields without any error.
    pz::StringW* order[] = {&texts.m_name,    &texts.m_street,     &texts.m_city,      &texts.m_postalCode,
                            &texts.m_description, &texts.m_district, &texts.m_settlement, &texts.m_county,
                            &texts.m_state,   &texts.m_streetNumber, &texts.m_country};
    std::string expected;
    for (size_t i = 0; i < 11; ++i) {
        // A letter from a to k followed by U+00E9, which becomes the two bytes C3 A9 in UTF-8;
        // this checks the conversion of each text along with its place.
        const char16_t text[] = {char16_t(u'a' + i), u'\u00e9', 0};
        *order[i] = pz::StringW(text);
        expected += (i ? "\t" : "") + std::string(1, char('a' + i)) + "\xc3\xa9";
    }
    // The same waypoint is used again: the name must be replaced, not extended.
    CLegacyLayer::AssignFromLegacy(w.get(), &texts, nullptr, true);
    EXPECT_EQ(std::string(w->GetName().GetString()), expected);
}

TEST_F(LegacyLayerTest, PositionOnTheLink)
{
    TRoutingInfo info;
    info.m_startLink = 77;
    info.m_endLink = 88;
    info.nfMatchPositionOnLinkStart = 0.5f;
    info.nfMatchHeadingOnLinkStart = 45.0f;
    info.m_endPosition = 0.75f;
    // Copies of the full record with one thing changed: here the link is known but its position
    // and heading are not.
    TRoutingInfo unset = info;
    unset.nfMatchPositionOnLinkStart = PZ_FLOAT_ERR;
    unset.nfMatchHeadingOnLinkStart = PZ_FLOAT_ERR;
    TRoutingInfo noStart = info;
    // A start link of -1 means none, even though position and heading are set.
    noStart.m_startLink = -1;
    const uint64 none = IRouteWaypoint::GetDefaultCustomID();
    // Without info the waypoint's own 0.25 is kept. The end link supplies id and position but no
    // heading. A start link without values still passes the error values on and logs twice.
    // Without a start link the position becomes 0.0, not the waypoint's own 0.25.
    const struct {
        const char* name;
        TRoutingInfo* info;
        bool isStart;
        uint64 id;
        double position, heading;
        size_t asserts;
    } cases[] = {
        {"no info: the waypoint's own", nullptr, true, none, 0.25, -1.0, 0},
        {"end link", &info, false, 88, 0.75, -1.0, 0},
        {"start link", &info, true, 77, 0.5, 45.0, 0},
        {"start link without values", &unset, true, 77, double(PZ_FLOAT_ERR), double(PZ_FLOAT_ERR), 2},
        {"no start link", &noStart, true, none, 0.0, -1.0, 0},
    };
    TWayPoint from = Engine(5);
    // A position of its own, to tell it from those in the routing info.
    from.GetRouteWpt()->SetPositionOnLink(0.25);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pz::shared_ptr<IRouteWaypoint> w = IRouteWaypoint::Produce(0);
        qortest::ScopedCaptureLog log;
        CLegacyLayer::AssignFromLegacy(w.get(), &from, c.info, c.isStart);
        EXPECT_EQ(w->GetCustomID(), c.id);
        EXPECT_DOUBLE_EQ(w->GetPositionOnLink(), c.position);
        EXPECT_DOUBLE_EQ(w->GetHeadingOnLink(), c.heading);
        const std::vector<std::string> asserts = qortest::AssertionLines(log);
        // Stops the test on a wrong count, so the two index accesses below stay in range.
        ASSERT_EQ(asserts.size(), c.asserts);
        if (c.asserts) {
            // The position is checked before the heading, and the lines are expected in that
            // order.
            EXPECT_NE(asserts[0].find("|pRoutingInfo->nfMatchPositionOnLinkStart != PZ_FLOAT_ERR"), std::string::npos);
            EXPECT_NE(asserts[1].find("|pRoutingInfo->nfMatchHeadingOnLinkStart != PZ_FLOAT_ERR"), std::string::npos);
        }
    }
}

// A leg between two of the test's own waypoints; the shares own nothing.
pz::shared_ptr<IRDSegment> Leg(IRouteWaypoint* from, IRouteWaypoint* to)
{
    // A deleter that does nothing, because the waypoints are local variables of the test. They
    // must outlive the leg, which holds plain pointers to them in effect.
    const auto none = [](IRouteWaypoint*) {};
    pz::shared_ptr<CRDSegment> leg = pz::make_shared<CRDSegment>();
    leg->m_departure = pz::shared_ptr<IRouteWaypoint>(from, none);
    leg->m_destination = pz::shared_ptr<IRouteWaypoint>(to, none);
    return leg;
}

// A route whose description holds the legs the test adds.
class Described : public CBaseRoute {
public:
    // Bound when the object is created, after the base class is complete, so the description
    // already exists. The cast needs it to be a CRouteDescription.
    pz::deque<pz::shared_ptr<IRDSegment>>& m_segments = static_cast<CRouteDescription*>(GetDescription())->m_segments;
};

TEST_F(LegacyLayerTest, RoutingInfoOfANewRoute)
{
    // Declared before the route, and so destroyed after it, as the legs refer to them without
    // owning them.
    CRouteWaypoint a(0), b(0), c(0), d(0);
    // Only the outer ends of the route are restricted at first: the departure of the first leg and
    // the destination of the last.
    a.m_restrictedTransport = 1;
    d.m_restrictedTransport = 1;
    Described route;
    route.m_segments.push_back(Leg(&a, &b));
    route.m_segments.push_back(Leg(&c, &d));
    const pz::shared_ptr<TRouteStateVector> state = State({});
    static_cast<CRoutePreferencesData*>(state->m_pPreferences.get())->m_departureDirection = 2;
    static_cast<CRoutePreferencesData*>(state->m_pPreferences.get())->m_destinationDirection = 1;
    TRoutingInfo info;
    // Every field that must be reset starts with some other value, so a field the call forgets
    // shows up.
    info.m_startLinkSkipCount = 4;
    info.m_startLink = 7;
    info.m_endLink = 8;
    info.nfMatchPositionOnLinkStart = info.nfMatchHeadingOnLinkStart = info.m_endPosition = info.m_endHeading = 3.0f;
    info.m_updateMode = 2;
    info.m_error = 5;
    CLegacyLayer::AssignFromRouting(state, route, &info);
    EXPECT_EQ(info.m_startLinkSkipCount, -1);
    EXPECT_EQ(info.m_startLink, -1);
    EXPECT_EQ(info.m_endLink, -1);
    for (float f :
         {info.nfMatchPositionOnLinkStart, info.nfMatchHeadingOnLinkStart, info.m_endPosition, info.m_endHeading})
        EXPECT_EQ(f, PZ_FLOAT_ERR);
    EXPECT_EQ(info.m_updateMode, 0);
    EXPECT_EQ(info.m_error, 0);
    // The directions are taken from the preferences and differ, so a swap would fail.
    EXPECT_EQ(info.m_departureDirection, 2);
    EXPECT_EQ(info.m_destinationDirection, 1);
    EXPECT_EQ(info.m_departureRestriction, 1);
    EXPECT_EQ(info.m_destinationRestriction, 1);

    // Now the inner waypoints b and c are restricted and a is not. The departure turns to 0, and
    // the destination stays 1 because of d, which has not changed.
    a.m_restrictedTransport = 0;
    b.m_restrictedTransport = c.m_restrictedTransport = 1;
    CLegacyLayer::AssignFromRouting(state, route, &info);
    EXPECT_EQ(info.m_departureRestriction, 0) << "the first segment's departure alone counts";
    EXPECT_EQ(info.m_destinationRestriction, 1);
}

// A navigation route starts at the current position, which is the engine's GPS waypoint; the
// list's own entries take the waypoints after it.
TEST_F(LegacyLayerTest, ResultsIntoTheListAndTheGPSWaypoint)
{
    CRoutingEngine engine(nullptr);
    CWaypointsList& list = *engine.Waypoints();
    ASSERT_TRUE(list.InsertWaypoint(Engine(1), 0, false));
    ASSERT_TRUE(list.InsertWaypoint(Engine(2), 1, false));
    pz::shared_ptr<IRouteWaypoint> here = Pipeline(30, 0, IRouteWaypoint::ETRouteDeparture);
    // This flag on the first waypoint sends it to the GPS waypoint and moves the rest one place
    // down: pipeline waypoint 1 goes to list entry 0.
    here->SetNavigationMode(true);
    const pz::shared_ptr<IRouteWaypoint> via = Pipeline(31, 0, IRouteWaypoint::ETSegmentDestination);
    const pz::shared_ptr<IRouteWaypoint> end = Pipeline(32, 0, IRouteWaypoint::ETRouteDestination);
    // Three pipeline waypoints fit two list entries, because the first does not use one.
    CLegacyLayer::CopyResultWaypointData(State({here, via, end}), &list);
    const struct {
        const TWayPoint* target;
        const IRouteWaypoint* from;
    } expected[] = {
        {list.GetGPSWaypoint(), here.get()}, {list.GetWaypoint(0), via.get()}, {list.GetWaypoint(1), end.get()}};
    for (const auto& e : expected) {
        const pz::shared_ptr<IRouteWaypoint> r = e.target->GetRouteWpt();
        EXPECT_EQ(r->GetCoordinateOnLink().Vec2iN(), e.from->GetCoordinateOnLink().Vec2iN());
        EXPECT_EQ(r->GetLinkUUID(), e.from->GetLinkUUID());
        EXPECT_DOUBLE_EQ(r->GetPositionOnLink(), 0.25);
        EXPECT_DOUBLE_EQ(r->GetHeadingOnLink(), 90.0);
        EXPECT_EQ(r->GetType(), e.from->GetType());
        EXPECT_EQ(r->GetCustomID(), IRouteWaypoint::GetDefaultCustomID()) << "the plain copy takes no custom id";
    }
    // The same route without navigation mode writes every waypoint into the list; one more
    // pipeline waypoint than entries is left out.
    here->SetNavigationMode(false);
    CLegacyLayer::CopyResultWaypointData(State({here, via, end}), &list);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetWaypoint(0)->GetCoordinateOnLink().x, 30);
    EXPECT_EQ(list.GetWaypoint(1)->GetCoordinateOnLink().x, 31);
}

// Generated waypoints of the last calculation leave the list and this calculation's go in at
// their places with the generated icon; the track copy also takes the custom id of a track end.
TEST_F(LegacyLayerTest, TrackAndChargingStopsReplaceTheGeneratedEntries)
{
    const uint32 kTrack = IRouteWaypoint::EFTrackIntermediate, kStop = IRouteWaypoint::EFChargingStation;
    // Both copies go through the same steps with their own kind of generated waypoint, so they are
    // held to the same list rules.
    for (const bool track : {true, false}) {
        SCOPED_TRACE(track ? "track" : "charging stops");
        const uint32 generated = track ? kTrack : kStop;
        CWaypointsList list(nullptr);
        ASSERT_TRUE(list.InsertWaypoint(Engine(1), 0, false));
        // An entry left by an earlier calculation; it must be gone after the first copy.
        ASSERT_TRUE(list.InsertWaypoint(Engine(9, generated), 1, false));
        // Flagged as a track end, which matters only for the custom id in the track copy.
        ASSERT_TRUE(list.InsertWaypoint(Engine(2, IRouteWaypoint::EFTrackEnd), 2, false));
        const auto copy = [&](const pz::shared_ptr<TRouteStateVector>& state) {
            if (track)
                CLegacyLayer::CopyTrackResultWaypointData(state, &list);
            else
                CLegacyLayer::CopyEVResultWaypointData(state, &list, true);
        };
        // Entry 9 is removed first, leaving two entries. 10 is written to the first, 11 and 12 are
        // inserted at places 1 and 2, and 13 then meets the old last entry, now at place 3.
        copy(State({Pipeline(10), Pipeline(11, generated), Pipeline(12, generated), Pipeline(13)}));
        EXPECT_EQ(Entries(list), (std::vector<std::string>{"10", "11*", "12*", "13"}));
        EXPECT_EQ(list.GetWaypoint(0)->GetRouteWpt()->GetCustomID(), IRouteWaypoint::GetDefaultCustomID());
        // 513 is 500 + 13, the pipeline's custom id. The charging copy leaves the default although
        // the entry has the same flag.
        EXPECT_EQ(list.GetWaypoint(3)->GetRouteWpt()->GetCustomID(),
                  track ? uint64(513) : IRouteWaypoint::GetDefaultCustomID());
        EXPECT_EQ(list.GetWaypoint(3)->GetRouteWpt()->GetLinkUUID(), uint64(1013));

        // A second copy: the two generated entries go, the new one comes; the other kind of
        // generated waypoint is an ordinary one here.
        const uint32 other = track ? kStop : kTrack;
        // After the removal two entries remain. 20 and 21 overwrite them, so 21 gets no generated
        // icon, and 22 is inserted at place 2, the end of the list.
        copy(State({Pipeline(20), Pipeline(21, other), Pipeline(22, generated)}));
        EXPECT_EQ(Entries(list), (std::vector<std::string>{"20", "21", "22*"}));

        // More pipeline waypoints than entries: those past the end are left out, a generated one
        // right at the end is appended.
        copy(State({Pipeline(30), Pipeline(31), Pipeline(32, generated), Pipeline(33), Pipeline(34)}));
        EXPECT_EQ(Entries(list), (std::vector<std::string>{"30", "31", "32*"}));
        // Two entries remain again. 42 has no entry at place 2 and is skipped, so the list still
        // ends there when 43 comes for place 3, and it is not inserted either.
        copy(State({Pipeline(40), Pipeline(41), Pipeline(42), Pipeline(43, generated)}));
        EXPECT_EQ(Entries(list), (std::vector<std::string>{"40", "41"})) << "no entry 2 to place it after";
    }
}

} // namespace RoutingLegacyWaypoints_test
} // namespace
