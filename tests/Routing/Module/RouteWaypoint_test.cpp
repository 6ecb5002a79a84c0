/*
 * Checks how a CRouteWaypoint starts out, is copied, changes its flags and is placed at the end of
 * a link, mostly through IRouteWaypoint. Fill gives a waypoint non-default values and ExpectFilled
 * reads them back, so the two must stay in step: a new field needs a line in both and one in
 * ExpectDefaults. Both copy paths run over that pair, because Produce copies coordinate flags as
 * they are while assignment keeps those the target already had. The allocation test counts heap
 * requests and then refuses them, and a recording subclass shows in which order SetAsLinkDest
 * calls the virtual setters.
 */
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <string>
#include <vector>

namespace {

class RouteWaypointTest : public qortest::PlatformTest {};

// The waypoint only points at its solution part, never reads it.
const int kSolutionPartObject = 0;
const IPTSolutionPart* const kPart = reinterpret_cast<const IPTSolutionPart*>(&kSolutionPartObject);

// Vec2 takes longitude first, the reverse of this helper's parameters: PlaceAt(48.5, 11.25, 530.0)
// passes 11.25 and then 48.5. The result is valid and has an altitude, which the flag checks below
// depend on.
CCoordinate PlaceAt(double latitude, double longitude, double altitude)
{
    CCoordinate c;
    c.Assign(pz::Vec2<double>(longitude, latitude));
    c.SetAltitude(altitude);
    return c;
}

void ExpectDefaults(const IRouteWaypoint& wp, uint32 routeId)
{
    // The cast reaches members that are read straight from the class and is not checked at run
    // time, so wp must really be a CRouteWaypoint.
    const CRouteWaypoint& c = static_cast<const CRouteWaypoint&>(wp);
    EXPECT_EQ(routeId, wp.GetRouteID());
    EXPECT_EQ(IRouteWaypoint::ETNone, wp.GetType());
    // Pinned as a number too: "no type" is 4, not 0, so the type must not be tested against zero.
    EXPECT_EQ(4, int(wp.GetType()));
    EXPECT_FALSE(wp.IsValid());
    EXPECT_FALSE(wp.GetCoordinate().IsValid());
    EXPECT_FALSE(wp.GetCoordinateOnLink().IsValid());
    EXPECT_EQ(-32640.0, wp.GetCoordinate().GetAltitude());
    EXPECT_TRUE(wp.GetName().IsEmpty());
    EXPECT_EQ(0xFFFFFFFFu, wp.GetIcon());
    EXPECT_EQ(0xFFFFFFFFFFFFFFFFull, IRouteWaypoint::GetDefaultCustomID());
    EXPECT_EQ(IRouteWaypoint::GetDefaultCustomID(), wp.GetCustomID());
    // The query is true as soon as one of the asked bits is set, so a single call with all 32 bits
    // proves that no flag is set.
    EXPECT_FALSE(wp.GetCustomFlagSet(IRouteWaypoint::EFlag(0xFFFFFFFFu)));
    EXPECT_EQ(~uint64(0), wp.GetLinkUUID());
    EXPECT_EQ(0.0, wp.GetPositionOnLink());
    EXPECT_EQ(-1.0, wp.GetHeadingOnLink());
    EXPECT_EQ(0, wp.GetOrientationOnLink());
    EXPECT_EQ(-1, wp.GetEnumeration());
    EXPECT_EQ(0, wp.GetRestrictedTransport());
    EXPECT_FALSE(wp.GetNavigationMode());
    EXPECT_FALSE(c.m_headingAdjusted);
    EXPECT_EQ(nullptr, wp.GetSolutionPart());
    EXPECT_EQ(-1, c.m_trackPartIndex);
    EXPECT_EQ(FLT_MAX, wp.GetTemperature());
}

TEST_F(RouteWaypointTest, ANewWaypointHoldsTheDefaults)
{
    const pz::shared_ptr<IRouteWaypoint> made = IRouteWaypoint::Produce(7);
    ASSERT_TRUE(made);
    ExpectDefaults(*made, 7);
    ExpectDefaults(CRouteWaypoint(0), 0);
    // An empty source gives a default waypoint of route 0, not an empty pointer.
    const pz::shared_ptr<IRouteWaypoint> fromNothing = IRouteWaypoint::Produce(pz::shared_ptr<IRouteWaypoint>());
    ASSERT_TRUE(fromNothing);
    ExpectDefaults(*fromNothing, 0);
    // Only the type is set on this one. Its coordinates stay invalid, yet it counts as valid until
    // the type goes back to ETNone.
    CRouteWaypoint typed(1);
    for (IRouteWaypoint::EType t : {IRouteWaypoint::ETRouteDeparture, IRouteWaypoint::ETSegmentDeparture,
                                    IRouteWaypoint::ETSegmentDestination, IRouteWaypoint::ETRouteDestination}) {
        typed.SetType(t);
        EXPECT_TRUE(typed.IsValid()) << int(t);
    }
    typed.SetType(IRouteWaypoint::ETNone);
    EXPECT_FALSE(typed.IsValid());
}

TEST_F(RouteWaypointTest, CustomFlagsAnswerAnyAndClearExactly)
{
    using F = IRouteWaypoint;
    const IRouteWaypoint::EFlag trackStartOrIntermediate = IRouteWaypoint::EFlag(F::EFTrackIntermediate | F::EFTrackStart);
    const struct {
        // remaining is what must be left of set once the bits of unset are gone. unset may name a
        // bit that was not set, as EFTrackStart in the fourth row, and that must not switch it on.
        uint32 set, unset, remaining;
    } cases[] = {
        {F::EFTrackIntermediate, 0, F::EFTrackIntermediate},
        {F::EFTrackStart, 0, F::EFTrackStart},
        {F::EFTrackIntermediate | F::EFTrackStart | F::EFChargingStation, F::EFTrackStart,
         F::EFTrackIntermediate | F::EFChargingStation},
        {F::EFNormalWalk | F::EFTrackEnd, F::EFTrackStart | F::EFTrackEnd, F::EFNormalWalk},
        {0xFF, trackStartOrIntermediate, 0xFF & ~uint32(trackStartOrIntermediate)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.set << " less " << c.unset);
        CRouteWaypoint wp(0);
        wp.SetCustomFlag(IRouteWaypoint::EFlag(c.set));
        // One bit of the mask is enough: EFTrackStart alone answers true to this two-bit question,
        // while EFNormalWalk with EFTrackEnd answers false.
        EXPECT_EQ((c.set & trackStartOrIntermediate) != 0, wp.GetCustomFlagSet(trackStartOrIntermediate));
        wp.UnsetCustomFlag(IRouteWaypoint::EFlag(c.unset));
        // Bits are asked one at a time, since a question with several bits could not tell which of
        // them is left.
        for (uint32 bit = 1; bit <= 128; bit <<= 1)
            EXPECT_EQ((c.remaining & bit) != 0, wp.GetCustomFlagSet(IRouteWaypoint::EFlag(bit))) << bit;
    }
}

// Every field off its default, and the coordinate made invalid-but-numbered by an assignment.
void Fill(CRouteWaypoint& wp, const IPTSolutionPart* part)
{
    // This leaves the coordinate invalid only on a waypoint whose coordinate has no flags yet.
    // Setting a default coordinate does not clear them, so Fill needs a fresh waypoint.
    wp.SetCoordinate(CCoordinate()); // numbers of a default, no flags
    wp.SetCoordinateOnLink(PlaceAt(48.5, 11.25, 530.0));
    wp.SetName(pz::StringA("Marienplatz"));
    wp.SetIcon(17);
    wp.SetCustomID(0x123456789ull);
    wp.SetCustomFlag(IRouteWaypoint::EFlag(IRouteWaypoint::EFTrackJoin | IRouteWaypoint::EFNotSignificant));
    wp.SetType(IRouteWaypoint::ETSegmentDestination);
    wp.SetLinkUUID(0x0000000500000009ull);
    wp.SetPositionOnLink(0.25);
    wp.SetHeadingOnLink(271.5);
    wp.m_orientationOnLink = 2;
    wp.m_enumeration = 3;
    wp.m_restrictedTransport = 1;
    wp.SetNavigationMode(true);
    wp.m_headingAdjusted = true;
    wp.SetSolutionPart(part);
    wp.m_trackPartIndex = 4;
    wp.SetTemperature(-3.5f);
}

// targetFlags: the coordinate's validity and altitude bits came from the target, the source had none.
void ExpectFilled(const CRouteWaypoint& wp, uint32 routeId, const IPTSolutionPart* part, bool targetFlags)
{
    EXPECT_EQ(routeId, wp.GetRouteID());
    EXPECT_EQ(targetFlags, wp.GetCoordinate().IsValid());
    EXPECT_EQ(targetFlags, wp.GetCoordinate().HasAltitude());
    EXPECT_EQ(0.0, wp.GetCoordinate().GetLatitude());
    EXPECT_TRUE(wp.GetCoordinateOnLink() == PlaceAt(48.5, 11.25, 530.0));
    EXPECT_TRUE(wp.GetCoordinateOnLink().IsValid());
    EXPECT_TRUE(wp.GetCoordinateOnLink().HasAltitude());
    EXPECT_EQ(std::string("Marienplatz"), wp.GetName().GetPtr());
    EXPECT_EQ(17u, wp.GetIcon());
    EXPECT_EQ(0x123456789ull, wp.GetCustomID());
    EXPECT_TRUE(wp.GetCustomFlagSet(IRouteWaypoint::EFTrackJoin));
    EXPECT_TRUE(wp.GetCustomFlagSet(IRouteWaypoint::EFNotSignificant));
    // One matching bit would make the answer true, so false shows the rest of the low eight bits
    // clear in one call.
    EXPECT_FALSE(wp.GetCustomFlagSet(IRouteWaypoint::EFlag(0xFF & ~uint32(IRouteWaypoint::EFTrackJoin |
                                                                            IRouteWaypoint::EFNotSignificant))));
    EXPECT_EQ(IRouteWaypoint::ETSegmentDestination, wp.GetType());
    EXPECT_EQ(0x0000000500000009ull, wp.GetLinkUUID());
    EXPECT_EQ(0.25, wp.GetPositionOnLink());
    EXPECT_EQ(271.5, wp.GetHeadingOnLink());
    EXPECT_EQ(2, wp.GetOrientationOnLink());
    EXPECT_EQ(3, wp.GetEnumeration());
    EXPECT_EQ(1, wp.GetRestrictedTransport());
    EXPECT_TRUE(wp.GetNavigationMode());
    EXPECT_TRUE(wp.m_headingAdjusted);
    EXPECT_EQ(part, wp.GetSolutionPart());
    EXPECT_EQ(4, wp.m_trackPartIndex);
    EXPECT_EQ(-3.5f, wp.GetTemperature());
}

TEST_F(RouteWaypointTest, ProduceCopiesEveryFieldAndTheFlagsExactly)
{
    const pz::shared_ptr<IRouteWaypoint> source = IRouteWaypoint::Produce(9);
    ASSERT_TRUE(source);
    Fill(static_cast<CRouteWaypoint&>(*source), kPart);
    // Unlike assignment, this takes the coordinate flags over as they are. The source has none, so
    // the copy has none, hence false for targetFlags below.
    const pz::shared_ptr<IRouteWaypoint> copy = IRouteWaypoint::Produce(source);
    ASSERT_TRUE(copy);
    ASSERT_NE(source.get(), copy.get());
    ExpectFilled(static_cast<const CRouteWaypoint&>(*copy), 9, kPart, false);
    // The name is a string of its own.
    EXPECT_NE(source->GetName().GetPtr(), copy->GetName().GetPtr());
    // If both waypoints shared one buffer, renaming the source would show in the copy.
    source->SetName(pz::StringA("Stachus"));
    EXPECT_EQ(std::string("Marienplatz"), copy->GetName().GetPtr());
}

TEST_F(RouteWaypointTest, AssignmentAddsCoordinateFlags)
{
    CRouteWaypoint source(9);
    Fill(source, kPart);
    CRouteWaypoint target(2);
    // Gives the target the validity and altitude bits that the source lacks, so that keeping them
    // can be told from copying them.
    target.SetCoordinate(PlaceAt(1.0, 2.0, 3.0));
    // Were the shorter name written over this one without a new end, the comparison with
    // "Marienplatz" would show the old tail.
    target.SetName(pz::StringA("a longer name than the source's, so that the buffer is reused"));
    target = source;
    // Numbers of the source, the target's validity and altitude bits kept.
    ExpectFilled(target, 9, kPart, true);
    // The bit comes from the target and the number from the source, so HasAltitude is true here
    // beside the default altitude.
    EXPECT_EQ(-32640.0, target.GetCoordinate().GetAltitude());
    // The setters assign the same way.
    CRouteWaypoint set(0);
    set.SetCoordinateOnLink(PlaceAt(1.0, 2.0, 3.0));
    // The numbers are replaced, latitude 1.0 by 0.0, but a default coordinate cannot make a valid
    // one invalid again.
    set.SetCoordinateOnLink(CCoordinate());
    EXPECT_TRUE(set.GetCoordinateOnLink().IsValid());
    EXPECT_EQ(0.0, set.GetCoordinateOnLink().GetLatitude());
}

// Pipeline waypoints are made often; each must be one block, object and count together.
TEST_F(RouteWaypointTest, ProduceMakesOneAllocation)
{
    // Made before counting starts, so that its own block is not charged to the copy case.
    const pz::shared_ptr<IRouteWaypoint> source = IRouteWaypoint::Produce(3);
    ASSERT_TRUE(source);
    source->SetLinkUUID(5);
    const struct {
        const char* what;
        // Returns only a bool, so the produced object is released before the call ends.
        std::function<bool()> produce;
    } cases[] = {
        {"waypoint of a route id", [] { return bool(IRouteWaypoint::Produce(1)); }},
        {"copy of a waypoint", [&] { return bool(IRouteWaypoint::Produce(source)); }},
        {"waypoint from nothing", [] { return bool(IRouteWaypoint::Produce(pz::shared_ptr<IRouteWaypoint>())); }},
        {"coordinate", [] { return bool(ICoordinate::Produce()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uint64 requests = 0;
        {
            qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
            EXPECT_TRUE(c.produce());
            // Copied out because the counter ends with this block, which must close before the
            // refusing scope below begins.
            requests = counting.Requests();
        }
        EXPECT_EQ(1u, requests);
        // With that one refused there is nothing, and no crash.
        qortest::ScopedHeapFaults refusing(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(c.produce());
    }
}

// Records the setters a waypoint's own operations go through.
class RecordingWaypoint : public CRouteWaypoint {
public:
    RecordingWaypoint() : CRouteWaypoint(0) {}
    void SetCoordinate(const ICoordinate& c) override
    {
        // The name is noted first and the base setter still runs, so a test can check the order of
        // calls and the resulting state together.
        calls.push_back("SetCoordinate");
        CRouteWaypoint::SetCoordinate(c);
    }
    void SetCoordinateOnLink(const ICoordinate& c) override
    {
        calls.push_back("SetCoordinateOnLink");
        CRouteWaypoint::SetCoordinateOnLink(c);
    }
    void SetLinkUUID(uint64 id) override
    {
        calls.push_back("SetLinkUUID");
        CRouteWaypoint::SetLinkUUID(id);
    }
    void SetPositionOnLink(double position) override
    {
        calls.push_back("SetPositionOnLink");
        CRouteWaypoint::SetPositionOnLink(position);
    }
    std::vector<std::string> calls;
};

TEST_F(RouteWaypointTest, SetAsLinkDestEndsTheWaypointWhereTheTraversalEnds)
{
    const CCoordinate cut = PlaceAt(52.52, 13.405, 34.0);
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse);
        CRCLink link;
        link.m_uuid = 0x0000000700000042ull;
        link.m_bInverse = inverse;
        RecordingWaypoint wp;
        // Type, flag and heading get values that SetAsLinkDest must leave alone; they are checked
        // again below.
        wp.SetType(IRouteWaypoint::ETSegmentDeparture);
        wp.SetCustomFlag(IRouteWaypoint::EFTrackStart);
        wp.SetHeadingOnLink(90.0);
        wp.SetPositionOnLink(0.5);
        // The SetPositionOnLink call above was recorded too and would spoil the order check.
        wp.calls.clear();
        wp.SetAsLinkDest(link, cut);
        // The position is measured along the link, not along the traversal: a link passed in its
        // own direction ends at 1.0, an inverse one at 0.0. Starting from 0.5 makes either a
        // visible change.
        EXPECT_EQ(inverse ? 0.0 : 1.0, wp.GetPositionOnLink());
        EXPECT_EQ(0x0000000700000042ull, wp.GetLinkUUID());
        EXPECT_TRUE(wp.GetCoordinate() == cut);
        EXPECT_TRUE(wp.GetCoordinateOnLink() == wp.GetCoordinate());
        EXPECT_TRUE(wp.GetCoordinate().IsValid());
        EXPECT_TRUE(wp.GetCoordinateOnLink().HasAltitude());
        EXPECT_EQ(IRouteWaypoint::ETSegmentDeparture, wp.GetType());
        EXPECT_TRUE(wp.GetCustomFlagSet(IRouteWaypoint::EFTrackStart));
        EXPECT_EQ(90.0, wp.GetHeadingOnLink());
        // A different order fails even if the final state is the same. The outer parentheses keep
        // the commas inside the braces from splitting the macro's arguments.
        EXPECT_EQ((std::vector<std::string>{"SetPositionOnLink", "SetCoordinateOnLink", "SetCoordinate", "SetLinkUUID"}),
                  wp.calls);
    }
}

} // namespace
