// The records of an online route answer around the route chain, each from answers the payload
// writer makes: preferences, waypoints, the collection and the route, coordinates, envelopes, time
// and distance, the terrain profile, segments with their waypoints, the guidance point's parts and
// the public-transport records.
#include "support/CaptureLog.h"
#include "support/DescribedRouteSys.h"
#include "support/LinkRouteTestSupport.h"
#include "support/RouteAnswerTest.h"
#include "support/SdkObjectTest.h"
#include <DBTools/DBTools.h>
#include <Engine/ApiImpl/PTRoute.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Routing/Module/LegacyLayer.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypointData.h>
#include <Routing/TerrainProfile.h>

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {
namespace RouteSerializerRecords_test {

using qortest::RouteAnswer;

// An answer of two bare waypoints and one route whose one segment, from the first to the second,
// has the given elements (a JSON list body); segmentExtra and descriptionExtra add keys.
std::string OneSegment(const std::string& elements, const std::string& segmentExtra = "",
                       const std::string& descriptionExtra = "")
{
    // Both extras stand in front of another key, so one that is not empty has to end with a comma.
    // The two bare waypoints are needed as well: the indexes 0 and 1 must lie inside the list, or
    // decoding fails.
    return RouteAnswer(R"({"record": "routeanswer", "waypoints": {"waypoints": [{}, {}]}, "routes": {"error": 0,)"
                       R"( "routes": [{"description": {)" +
                       descriptionExtra + R"("segments": [{"departure": 0, "destination": 1, )" + segmentExtra +
                       R"("elements": [)" + elements + "]}]}}]}}");
}

// Gives the tests the decoded state as its concrete classes. The casts are unchecked and so are
// the indexes, so a test checks a list's size first where it is in doubt. The references point
// into the state and should not be used after another answer has been decoded or the state has
// been reset.
class RouteRecords : public qortest::RouteAnswerTest {
protected:
    CRoutePreferencesData& Preferences() { return static_cast<CRoutePreferencesData&>(*m_state->m_pPreferences); }
    CRouteWaypointData& Waypoints() { return static_cast<CRouteWaypointData&>(*m_state->m_pWaypoints); }
    const CRouteWaypoint& Waypoint(size_t i) { return static_cast<const CRouteWaypoint&>(*Waypoints().GetWaypoints()[i]); }
    const CBaseRoute& Route(size_t i) { return static_cast<const CBaseRoute&>(*Collection().GetRoutes()[i]); }
    const CRDSegment& Segment(size_t route, size_t i)
    {
        return static_cast<const CRDSegment&>(*Description(route).GetSegments()[i]);
    }
    // Looks in the first segment of the first route, which is where OneSegment puts its elements.
    const CRDRouteElement& Element(size_t i) { return static_cast<const CRDRouteElement&>(*Segment(0, 0).GetRouteElements()[i]); }
};

// ---- Preferences and waypoints ----

TEST_F(RouteRecords, PreferencesFillInPlace)
{
    // These values serve two ends. Fields that the answer leaves out must keep them, and the upper
    // bits of m_calculationType and m_trafficAvoidance must survive a write to the low byte.
    CRoutePreferencesData& p = Preferences();
    p.m_calculationType = 0x12345607;
    p.m_manyToManyMaxWeight = 77;
    p.m_avoidFerries = true;
    // False here and false in the answer, so the true found below can come only from the decoder.
    p.m_optimalRoute = false;
    p.m_timeStampOffset = 5;
    p.m_trafficAvoidance = 0xAB00;
    // Field 1 comes as a number and as bytes: neither is read.
    ASSERT_TRUE(Whole(RouteAnswer(R"({"record": "routeanswer", "preferences": {"calculationType": 300, "routeType": 1,)"
                                  R"( "avoidMotorways": true, "optimalRoute": false, "trafficAvoidance": 2, "alternatives": 259,)"
                                  R"( "alternativeLink": 1099511627781, "alternativeLinkInverse": true, "raw": "08 09 0a 01 ff"}})")));
    // 300 is 0x12C. Its low byte 0x2C takes the place of 0x07, and 0x123456 stays above it.
    EXPECT_EQ(p.m_calculationType, 0x1234562Cu) << "the low byte of 300, the upper bits kept";
    EXPECT_EQ(p.m_trafficAvoidance, 0xAB02u);
    EXPECT_EQ(p.GetRouteType(), 1);
    EXPECT_TRUE(p.GetAvoidMotorways());
    // 259 is 0x103 and comes out as its low byte, 3.
    EXPECT_EQ(p.GetNumberOfRequestedAlternativeRoutes(), 3);
    // This is 2^40 + 5. An id cut to 32 bits on the way would come out as 5.
    EXPECT_EQ(p.GetRequestedLinkUUIDForAlternativeRoute(), 1099511627781ull);
    EXPECT_TRUE(p.GetRequestedLinkInverseForAlternativeRoute());
    EXPECT_TRUE(p.GetOptimalRoute()) << "whatever field 9 said";
    // Absent fields keep their values.
    EXPECT_EQ(p.GetManyToManyMaxWeight(), 77u);
    EXPECT_TRUE(p.GetAvoidFerries());
    EXPECT_EQ(p.GetTimeStampOffset(), 5u);
}

TEST_F(RouteRecords, WaypointsReplaceTheListInAnswerOrder)
{
    // An entry and a time from before, to show that the answer replaces the list. If it appended,
    // the count below would be 3.
    Waypoints().m_waypoints.push_back(IRouteWaypoint::Produce(3));
    Waypoints().m_timestamp.SetTime(5);
    // Waypoint field 3 as a number is passed over.
    ASSERT_TRUE(Whole(RouteAnswer(
        R"({"record": "routeanswer", "waypoints": {"timestamp": 1700000000000001, "waypoints": [)"
        R"({"position": {"latitude": 48.5, "longitude": 2.25, "flags": 3}, "positionOnLink": {"latitude": 48.5, "flags": 7},)"
        R"( "name": "Gare \u00c9", "customId": 9, "customFlags": 5, "type": 258, "linkUUID": 1099511627781,)"
        R"( "linkPosition": 0.25, "linkHeading": 90.5, "linkOrientation": 2, "enumeration": 7,)"
        R"( "restrictedTransport": true, "navigationMode": true, "raw": "18 05"}, {}]}})")));
    ASSERT_EQ(Waypoints().GetWaypoints().size(), 2u);
    EXPECT_EQ(Waypoints().GetTimestamp().GetTime(), 1700000000000001);
    const CRouteWaypoint& a = Waypoint(0);
    EXPECT_TRUE(a.GetCoordinate().IsValid());
    EXPECT_DOUBLE_EQ(a.GetCoordinate().GetLatitude(), 48.5);
    EXPECT_DOUBLE_EQ(a.GetCoordinate().GetLongitude(), 2.25);
    // The point on the link was sent with flags 7 but without an altitude number, and it still
    // reports having one: the flags decide, not the numbers.
    EXPECT_TRUE(a.GetCoordinateOnLink().HasAltitude());
    // The escaped character must arrive as its two UTF-8 bytes, C3 89.
    EXPECT_STREQ(a.GetName().GetString(), "Gare \xc3\x89");
    EXPECT_EQ(a.GetCustomID(), 9u);
    EXPECT_TRUE(a.GetCustomFlagSet(IRouteWaypoint::EFNotSignificant));
    EXPECT_FALSE(a.GetCustomFlagSet(IRouteWaypoint::EFStationWalk));
    EXPECT_EQ(a.GetType(), IRouteWaypoint::ETSegmentDestination);
    EXPECT_EQ(a.GetLinkUUID(), 1099511627781ull);
    EXPECT_DOUBLE_EQ(a.GetPositionOnLink(), 0.25);
    EXPECT_DOUBLE_EQ(a.GetHeadingOnLink(), 90.5);
    EXPECT_EQ(a.GetOrientationOnLink(), 2);
    EXPECT_EQ(a.GetEnumeration(), 7);
    EXPECT_EQ(a.GetRestrictedTransport(), 1);
    EXPECT_TRUE(a.GetNavigationMode());
    // A waypoint without fields is a new one with its defaults.
    const CRouteWaypoint& b = Waypoint(1);
    EXPECT_EQ(b.GetType(), IRouteWaypoint::ETNone);
    EXPECT_FALSE(b.IsValid());
    // An id that was not sent is all ones and not 0, so a test against 0 would take this waypoint
    // for one with a custom id and a link. The heading uses -1 in the same way.
    EXPECT_EQ(b.GetCustomID(), ~uint64(0));
    EXPECT_EQ(b.GetLinkUUID(), ~uint64(0));
    EXPECT_DOUBLE_EQ(b.GetHeadingOnLink(), -1.0);
    EXPECT_EQ(uint32(b.GetEnumeration()), 0xFFFFFFFFu);
    EXPECT_EQ(b.GetRouteID(), 0u);

    // A record without waypoints empties the list and its time.
    ASSERT_TRUE(Whole(RouteAnswer(R"({"record": "routeanswer", "waypoints": {}})")));
    EXPECT_TRUE(Waypoints().GetWaypoints().empty());
    EXPECT_EQ(Waypoints().GetTimestamp().GetTime(), 0);
}

TEST_F(RouteRecords, CoordinateFlagsAreTakenAsSent)
{
    // The flags alone decide what counts as present. 3 makes the point valid and 7 also gives it
    // an altitude, even with no number behind it, while numbers without flags switch nothing on.
    // -32640 is what the altitude reads when none was sent.
    struct Case {
        const char* name;
        const char* json;
        bool valid;
        bool altitude;
        double altitudeMetres;
    } cases[] = {
        {"no fields", "{}", false, false, -32640.0},
        {"latitude and longitude without flags", R"({"latitude": 1, "longitude": 2})", false, false, -32640.0},
        {"altitude without its flag", R"({"latitude": 1, "longitude": 2, "altitude": 30, "flags": 3})", true, false, 30.0},
        {"all three", R"({"latitude": 1, "longitude": 2, "altitude": 30, "flags": 7})", true, true, 30.0},
        {"flags without numbers", R"({"flags": 7})", true, true, -32640.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No reset is needed between rows: each answer brings its own waypoint list, so
        // Waypoint(0) is this row's point.
        ASSERT_TRUE(Whole(RouteAnswer(std::string(R"({"record": "routeanswer", "waypoints": {"waypoints": [{"position": )") +
                                      c.json + "}]}}")));
        const ICoordinate& at = Waypoint(0).GetCoordinate();
        EXPECT_EQ(at.IsValid(), c.valid);
        EXPECT_EQ(at.HasAltitude(), c.altitude);
        EXPECT_DOUBLE_EQ(at.GetAltitude(), c.altitudeMetres);
    }
}

// ---- The collection and the route ----

TEST_F(RouteRecords, RouteCarriesItsSummaryOffersAndNumbers)
{
    // A route from before, to show that the decoded ones replace it. If they were added, the count
    // would be 3.
    Collection().m_routes.push_back(pz::make_shared<CBaseRoute>());
    ASSERT_TRUE(Whole(RouteAnswer(
        R"({"record": "routeanswer", "routes": {"routes": [{"ptValid": true, "ptFrequency": 70000, "ptFare": "2,10 \u20ac",)"
        R"( "ptRespectsAllConditions": true, "uniqueLink": 12, "uniqueLinkInverse": true, "timeStampOffset": 9, "verbose": 258,)"
        R"( "maxCostDiff": 600, "tickets": [{"url": "https://t.example", "parts": "00 02 05"}, {}]}, {}]}})")));
    EXPECT_EQ(m_state->GetError(), 1) << "no error field";
    ASSERT_EQ(Collection().GetRoutes().size(), 2u);
    const CBaseRoute& a = Route(0);
    const CPTRoute& transit = a.GetPTRoute();
    EXPECT_TRUE(transit.IsValid());
    // The frequency keeps 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(transit.GetFrequency(), 70000 - 65536);
    EXPECT_STREQ(transit.GetFare().GetString(), "2,10 \xe2\x82\xac");
    EXPECT_TRUE(transit.GetRespectsAllConditions());
    EXPECT_EQ(a.GetLinkUniqueUUID(), 12u);
    EXPECT_TRUE(a.GetLinkUniqueUUIDIsInverse());
    EXPECT_EQ(a.GetTimeStampOffset(), 9u);
    // 258 is 0x102 and comes out as its low byte, 2.
    EXPECT_EQ(a.GetVerbose(), 2);
    EXPECT_EQ(a.GetMaxCostDiffFromOptimal(), 600u);
    // The second offer has no fields and still makes an entry, so offers keep the positions they
    // have in the answer.
    ASSERT_EQ(transit.GetBuyTicketDataList().size(), 2u);
    EXPECT_STREQ(transit.GetBuyTicketDataList()[0]->GetBuyTicketURL().GetString(), "https://t.example");
    const pz::vector<uint8>& parts = transit.GetBuyTicketDataList()[0]->GetSolutionPartIndexes();
    EXPECT_EQ(std::vector<int>(parts.begin(), parts.end()), (std::vector<int>{0, 2, 5}));
    EXPECT_TRUE(transit.GetBuyTicketDataList()[1]->GetSolutionPartIndexes().empty());
    // Without fields 1 and 10: an invalid summary without offers.
    EXPECT_FALSE(Route(1).GetPTRoute().IsValid());
    EXPECT_TRUE(Route(1).GetPTRoute().GetBuyTicketDataList().empty());

    // With the error field sent as 0 the state's error goes from 1, the result without the field,
    // to 0. A routes record that holds no route empties the collection.
    ASSERT_TRUE(Whole(RouteAnswer(R"({"record": "routeanswer", "routes": {"error": 0}})")));
    EXPECT_EQ(m_state->GetError(), 0);
    EXPECT_TRUE(Collection().GetRoutes().empty());
}

// Envelope and time and distance at each of their places in the tree.
TEST_F(RouteRecords, EnvelopesAndTimesLandWhereTheyBelong)
{
    // Four different numbers, so a swapped edge shows. The same box goes to the description, the
    // segment and the element, while their time records differ, so a record that lands on the
    // wrong level is noticed too.
    const char* box = R"({"top": 10, "left": 20, "bottom": 30, "right": 40})";
    ASSERT_TRUE(Whole(OneSegment(std::string(R"({"envelope": )") + box +
                                     R"(, "td": {}, "nextDestination": {"time": 5, "endDistance": 7},)"
                                     R"( "finalDestination": {"distance": 8}, "type": 1})",
                                 std::string(R"("envelope": )") + box + R"(, "td": {"distance": 3}, )",
                                 std::string(R"("envelope": )") + box +
                                     R"(, "td": {"time": 60, "beginTime": 10, "endTime": 20}, )")));
    for (const pz::Envelope<int>* e : {&Description(0).GetEnvelopeIN(), &Segment(0, 0).GetEnvelopeIN(), &Element(0).GetEnvelopeIN()}) {
        EXPECT_EQ(e->left, 20);
        EXPECT_EQ(e->top, 10);
        EXPECT_EQ(e->right, 40);
        EXPECT_EQ(e->bottom, 30);
    }
    const IRDTimeDistance& whole = Description(0).GetTimeDistance();
    EXPECT_TRUE(whole.IsValid());
    // beginTime and endTime make up the restricted part, 10 + 20 = 30, and the total adds the
    // plain time: 60 + 30 = 90.
    EXPECT_EQ(whole.GetTimeS(IRDTimeDistance::ETDTAll), 90u);
    EXPECT_EQ(whole.GetTimeS(IRDTimeDistance::ETDTUnrestricted), 60u);
    EXPECT_EQ(whole.GetTimeS(IRDTimeDistance::ETDTRestricted), 30u);
    EXPECT_EQ(Segment(0, 0).GetTimeDistance().GetDistanceM(IRDTimeDistance::ETDTAll), 3u);
    // An empty record is valid and all zero.
    const IRDTimeDistance& empty = Element(0).GetTimeDistance();
    EXPECT_TRUE(empty.IsValid());
    EXPECT_EQ(empty.GetTimeS(IRDTimeDistance::ETDTAll), 0u);
    EXPECT_EQ(empty.GetDistanceM(IRDTimeDistance::ETDTAll), 0u);
    EXPECT_EQ(Element(0).GetNextDestinationTD(false).GetTimeS(IRDTimeDistance::ETDTAll), 5u);
    // An end part alone is enough to fill the restricted distance: 7, with nothing added for a
    // beginning.
    EXPECT_EQ(Element(0).GetNextDestinationTD(false).GetDistanceM(IRDTimeDistance::ETDTRestricted), 7u);
    EXPECT_EQ(Element(0).GetFinalDestinationTD(false).GetDistanceM(IRDTimeDistance::ETDTAll), 8u);
    EXPECT_EQ(Element(0).GetElementType(), 1u);
}

// ---- The terrain profile ----

// A map whose elevation samples lie 20 m apart, as the state's map.
std::unique_ptr<qortest::LinkRouteMap> AttachElevationMap(TRouteStateVector& state)
{
    // The state gets database tools over the map's reader, and the decoder takes the profile's
    // sample spacing from there. The caller owns the returned map and has to release the state
    // before it, as both fixtures that call this do. The checks use EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    qortest::TRouteMapOptions options;
    options.speedsAndExtraInfo = true;
    options.elevationStep = 20;
    std::unique_ptr<qortest::LinkRouteMap> map(new qortest::LinkRouteMap(options));
    EXPECT_TRUE(map->IsValid());
    state.m_pDBTools = CDBTools::CreateInstance(DBReader::eDBAccessDefault, map->Reader().shared_from_this());
    EXPECT_TRUE(state.m_pDBTools);
    return map;
}

// Adds a map to the state, because a terrain record does not carry the spacing of its samples.
class RouteTerrainRecords : public RouteRecords {
protected:
    void SetUp() override
    {
        // The base comes first, since it makes the state that the map is attached to.
        RouteRecords::SetUp();
        m_map = AttachElevationMap(*m_state);
    }
    void TearDown() override
    {
        // The order matters: the serializer goes before the state it fills, and the state before
        // the map that its database tools read. The base is torn down last.
        m_serializer.reset();
        m_state.reset();
        m_map.reset();
        RouteRecords::TearDown();
    }
    // Two routes of 40 m: the first without a profile, the second with the given terrain record.
    std::string TwoRoutes(const std::string& terrain)
    {
        // The %s is a mark that is replaced by hand, not a printf format. It stands in front of
        // the segments key, so a terrain text has to end with a comma; the first route gets an
        // empty text in its place.
        const std::string route = R"({"description": {"td": {"distance": 40}, %s"segments": [{"departure": 0, "destination": 1}]}})";
        std::string second = route;
        second.replace(second.find("%s"), 2, terrain);
        std::string first = route;
        first.replace(first.find("%s"), 2, "");
        return RouteAnswer(R"({"record": "routeanswer", "waypoints": {"waypoints": [{}, {}]}, "routes": {"routes": [)" +
                           first + ", " + second + "]}}");
    }

    std::unique_ptr<qortest::LinkRouteMap> m_map;
};

TEST_F(RouteTerrainRecords, OnlyTheDescriptionWithTheRecordGetsAProfile)
{
    // Set before decoding, because the profile takes its threshold from the state's preferences
    // while it is made, and this answer brings no preferences of its own.
    Preferences().m_buildTerrainProfileMinVariation = 2.5f;
    // 1.5, 1.2, 3.0 m (AC 02 | 3B | E8 02) in two occurrences of field 1, which append; field 15
    // of the same shape is accepted and nothing of it is kept.
    ASSERT_TRUE(Whole(TwoRoutes(R"("terrain": {"samples": [150, 120], "raw": "0a 02 e8 02"},)"
                                R"( "terrainIgnored": {"bytes": "01 02"}, )")));
    EXPECT_EQ(Description(0).GetTerrainProfile(), nullptr);
    const CTerrainProfile* profile = Description(1).GetTerrainProfile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->GetSpacing(), 20u) << "the map's sample spacing";
    EXPECT_FLOAT_EQ(profile->GetMinVariation(), 2.5f) << "the preferences' threshold";
    // Three samples 20 m apart span 40 m, which is also the distance in the description.
    EXPECT_EQ(profile->GetCoveredLength(), 40);
    ASSERT_EQ(profile->GetElevations().size(), 3u);
    EXPECT_FLOAT_EQ(profile->GetElevations()[0], 1.5f);
    EXPECT_FLOAT_EQ(profile->GetElevations()[1], 1.2f);
    EXPECT_FLOAT_EQ(profile->GetElevations()[2], 3.0f);
}

TEST_F(RouteTerrainRecords, AProfileThatCannotBeReadFailsTheAnswer)
{
    // The capture has to be in place before decoding starts, or the message would be missed.
    qortest::ScopedCaptureLog log;
    // A value cut inside its last byte.
    EXPECT_FALSE(Whole(TwoRoutes(R"("terrain": {"bytes": "ac"}, )")));
    EXPECT_FALSE(log.Matching("Err decoding state vector !").empty());
}

// ---- Segments and their waypoints ----

TEST_F(RouteRecords, SegmentSharesTheAnswersWaypoints)
{
    ASSERT_TRUE(Whole(RouteAnswer(R"({"record": "routeanswer", "waypoints": {"waypoints": [{"name": "A"}, {"name": "B"}]},)"
                                  R"( "routes": {"routes": [{"description": {"segments": [{"departure": 0, "destination": 1,)"
                                  R"( "incursCosts": true, "significant": false, "type": 1}, {"departure": 1, "destination": 1}]}}]}})")));
    const CRDSegment& s = Segment(0, 0);
    // Pointers are compared here and not names. A segment holds the very objects of the answer's
    // list, so a change to a waypoint is seen from both sides, and two segments can meet at one
    // object.
    EXPECT_EQ(s.GetDeparture().get(), Waypoints().GetWaypoints()[0].get());
    EXPECT_EQ(s.GetDestination().get(), Waypoints().GetWaypoints()[1].get());
    EXPECT_TRUE(s.GetIncursCosts());
    EXPECT_FALSE(s.GetIsSignificant());
    EXPECT_EQ(s.GetSegmentType(), 1u);
    // This segment starts and ends at the same waypoint, which is accepted: an index is checked
    // against the size of the list, not against the other index.
    EXPECT_EQ(Segment(0, 1).GetDeparture().get(), Waypoints().GetWaypoints()[1].get());
}

// A segment whose waypoint index is absent or past the list fails the answer: no segment without
// its waypoints reaches the route objects.
TEST_F(RouteRecords, SegmentWithoutItsWaypointFailsTheAnswer)
{
    // With two waypoints, 2 is the first index past the list and 4294967295 the largest that 32
    // bits can hold. An absent index fails the same check as one that is too large, so it is not
    // read as 0, which would pass and tie the segment to the first waypoint.
    struct Case {
        const char* name;
        const char* segment;
        // The text of the failed condition as it is logged, matched word for word. Renaming a
        // variable in that check means changing it here too.
        const char* assertion;
    } cases[] = {
        {"no departure", R"({"destination": 1})", "m_unWPIndexDeparture < pWaypoints->GetWaypoints().size()"},
        {"no destination", R"({"departure": 0})", "m_unWPIndexDestination < pWaypoints->GetWaypoints().size()"},
        {"destination past the list", R"({"departure": 0, "destination": 2})",
         "m_unWPIndexDestination < pWaypoints->GetWaypoints().size()"},
        {"departure all ones", R"({"departure": 4294967295, "destination": 0})",
         "m_unWPIndexDeparture < pWaypoints->GetWaypoints().size()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer of the row before failed part of the way through. A new state keeps what it
        // left behind out of this row.
        Reset();
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(Whole(RouteAnswer(std::string(R"({"record": "routeanswer", "waypoints": {"waypoints": [{}, {}]},)"
                                                   R"( "routes": {"routes": [{"description": {"segments": [)") +
                                       c.segment + "]}}]}}")));
        // One message for the bad index and one for the answer: the failure is reported where it
        // is found and once more at the end, without repeats.
        EXPECT_EQ(log.Matching(c.assertion).size(), 1u);
        EXPECT_EQ(log.Matching("Err decoding state vector !").size(), 1u);
    }
}

// ---- The guidance point ----

TEST_F(RouteRecords, GuidanceAndItsAttributes)
{
    // Three elements in a row: one without guidance, one with nearly everything and one with
    // little. The short one follows the full one so that values carried over from it would show.
    ASSERT_TRUE(Whole(OneSegment(
        R"({}, {"guidance": {"coordinate": {"latitude": 1, "longitude": 2, "flags": 3}, "heading": 12.5, "direction": 10,)"
        R"( "extension": 3, "roundaboutExit": -2, "motorwayAccess": 1, "attributes": {"class": 3, "region": "FRA",)"
        R"( "driveSide": 1, "multiply": true, "tunnel": true, "noUturn": true, "speed": 8.5, "limit": 13.9,)"
        R"( "restrictedModes": 6, "names": [{"name": "B", "order": 2}, {"name": "A", "kind": 3, "order": 1}]}}},)"
        R"( {"guidance": {"attributes": {"region": "DE", "joined": true}}})")));
    // Without field 12 the guidance stays the model's default.
    const CRDGuidance& none = Element(0).m_guidance;
    EXPECT_EQ(none.GetGuidanceDirection().GetDirection(), IRDGuidanceDirection::EDNone);
    // The default is 3 and not 0, so an element without guidance can be told from one that sent an
    // access of 0.
    EXPECT_EQ(none.GetMotorwayAccess(), 3u);
    EXPECT_FALSE(none.GetCoordinate().IsValid());

    const CRDGuidance& g = Element(1).m_guidance;
    EXPECT_TRUE(g.GetCoordinate().IsValid());
    EXPECT_DOUBLE_EQ(g.GetHeading(), 12.5);
    EXPECT_EQ(g.GetGuidanceDirection().GetDirection(), IRDGuidanceDirection::EDRight);
    EXPECT_EQ(g.GetGuidanceDirection().GetExtension(), 3u);
    // The cast compares the stored bits as a signed number, so the -2 that was sent is also the
    // value expected.
    EXPECT_EQ(int32(g.GetGuidanceDirection().GetRoundaboutExit()), -2);
    EXPECT_EQ(g.GetMotorwayAccess(), 1u);
    const CRDRouteLinkAttributes& a = g.m_attributes;
    EXPECT_EQ(a.GetClass(), 3u);
    EXPECT_STREQ(a.GetRegion(), "FRA");
    EXPECT_EQ(a.GetDriveSide(), IRDRouteLinkAttributes::eDriveLeft);
    EXPECT_TRUE(a.GetMultiply() && a.GetTunnel() && a.GetNoUturn());
    EXPECT_FALSE(a.GetRamp() || a.GetBridge() || a.GetTollway() || a.GetJoinedLink());
    EXPECT_DOUBLE_EQ(a.GetSpeedMS(), 8.5);
    EXPECT_DOUBLE_EQ(a.GetSpeedLimitMS(pz::Time::PDateTime()), 13.9);
    // Sent as restrictedModes 6. No access and avoided are asked for separately, and this value
    // sets the first without the second.
    EXPECT_TRUE(a.IsRestrictedAccess(IRDRouteLinkAttributes::ERANoAccess));
    EXPECT_FALSE(a.IsRestrictedAccess(IRDRouteLinkAttributes::ERAAvoided));
    EXPECT_EQ(a.GetSurfaceType(), 255u) << "not part of the record";
    // B was sent first with order 2 and A second with order 1. The list is not sorted by that key
    // while decoding, so code that needs the order has to look at it.
    ASSERT_EQ(a.GetNames().size(), 2u);
    EXPECT_EQ(a.GetNames()[0].m_strName.GetLength(), 1u);
    EXPECT_EQ(a.GetNames()[0].m_strName.GetString()[0], u'B') << "the answer's order";
    EXPECT_EQ(a.GetNames()[1].m_uiKind, 3u);

    // The flags of the record before stay with it.
    const CRDRouteLinkAttributes& next = Element(2).m_guidance.m_attributes;
    EXPECT_FALSE(next.GetTunnel() || next.GetMultiply() || next.GetNoUturn());
    EXPECT_TRUE(next.GetJoinedLink());
    // The record before had a region of three letters. A letter left over from it would make this
    // one read DEA.
    EXPECT_STREQ(next.GetRegion(), "DE");
    EXPECT_TRUE(next.GetNames().empty());
}

TEST_F(RouteRecords, SignpostAndJunctionModelKeepTheirItemsInOrder)
{
    ASSERT_TRUE(Whole(OneSegment(
        R"({"guidance": {"signpost": {"icon": -3, "description": "Paris", "descriptionAlt": "Paris Centre", "background": 1,)"
        R"( "border": 2, "textColor": 3, "items": [{"text": "Paris", "phoneme": "pa", "type": 2, "connection": 1,)"
        R"( "pictogram": 5, "shield": 4, "row": 1, "column": 2, "ambiguous": true, "sameShieldLevel": true},)"
        R"( {"text": "Lyon"}, {"text": "Nice"}]},)"
        R"( "junction": {"anchor": 1, "leftTurns": 2, "rightTurns": 3, "driveSide": 0, "removed": true, "items": [)"
        R"({"shapeForm": 2, "shapeType": 3, "arrowType": 4, "restrictionType": 1, "beginSlot": -1, "beginArrow": 5,)"
        R"( "endSlot": 7, "endArrow": 6, "slotAllocation": 9, "beginSlot2": 3, "endSlot2": -1}, {"endSlot": 5}]}}})")));
    const CRDSigns& signs = Element(0).m_guidance.m_signs;
    // The icon keeps its sign, unlike the slots of the junction below, where -1 reads as 255.
    EXPECT_EQ(signs.GetIcon(), -3);
    EXPECT_STREQ(signs.GetDescription(false).GetString(), "Paris");
    EXPECT_STREQ(signs.GetDescription(true).GetString(), "Paris Centre");
    EXPECT_EQ(signs.GetBackgroundColor(), 1u);
    EXPECT_EQ(signs.GetBorderColor(), 2u);
    EXPECT_EQ(signs.GetTextColor(), 3u);
    ASSERT_EQ(signs.GetSigns().size(), 3u);
    // The texts are gathered into one list so that a wrong order, a missing item and a doubled one
    // all show in a single comparison.
    std::vector<std::string> texts;
    for (const IRDSign* s : signs.GetSigns())
        texts.push_back(s->GetText().GetString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Paris", "Lyon", "Nice"}));
    const IRDSign& first = *signs.GetSigns()[0];
    EXPECT_STREQ(first.GetTextPhoneme().GetString(), "pa");
    EXPECT_EQ(first.GetType(), 2u);
    EXPECT_EQ(first.GetConnectionInfo(), 1u);
    EXPECT_EQ(first.GetPictogramType(), 5u);
    EXPECT_EQ(first.GetShieldType(), 4u);
    EXPECT_EQ(first.GetRow(), 1);
    EXPECT_EQ(first.GetColumn(), 2);
    EXPECT_TRUE(first.GetHasAmbiguity() && first.GetHasSameShieldLevel());

    const CRDAbstractGeometry& model = Element(0).m_guidance.m_abstractGeometry;
    EXPECT_EQ(model.GetAnchorType(), 1);
    EXPECT_EQ(model.GetLeftIntermediateTurns(), 2);
    EXPECT_EQ(model.GetRightIntermediateTurns(), 3);
    EXPECT_EQ(model.GetDriveSide(), 0);
    EXPECT_TRUE(model.GetRemoved());
    ASSERT_EQ(model.GetItems().size(), 2u);
    const IRDAbstractGeometryItem& arm = *model.GetItems()[0];
    EXPECT_EQ(arm.GetShapeForm(), 2);
    EXPECT_EQ(arm.GetShapeType(), 3);
    EXPECT_EQ(arm.GetArrowType(), 4);
    EXPECT_EQ(arm.GetRestrictionType(), 1);
    // -1 in a single byte is 255, which is also what a second slot reads when it was not sent, so
    // the two cases cannot be told apart afterwards. The cast to uint8 makes the comparison hold
    // whether the getter's type is signed or not.
    EXPECT_EQ(uint8(arm.GetBeginSlot(false)), 255) << "sent as -1";
    EXPECT_EQ(arm.GetBeginArrowDirection(), 5);
    EXPECT_EQ(uint8(arm.GetEndSlot(false)), 7);
    EXPECT_EQ(arm.GetEndArrowDirection(), 6);
    EXPECT_EQ(arm.GetSlotAllocation(), 9);
    // The argument picks the pair of slots: true reads beginSlot2 and endSlot2, false reads
    // beginSlot and endSlot.
    EXPECT_EQ(uint8(arm.GetBeginSlot(true)), 3);
    EXPECT_EQ(uint8(arm.GetEndSlot(true)), 255);
    // Without fields 10 and 11 both second slots are 255.
    const IRDAbstractGeometryItem& bare = *model.GetItems()[1];
    EXPECT_EQ(uint8(bare.GetEndSlot(false)), 5);
    EXPECT_EQ(uint8(bare.GetBeginSlot(true)), 255);
    EXPECT_EQ(uint8(bare.GetEndSlot(true)), 255);
}

// ---- Public transport ----

TEST_F(RouteRecords, PublicTransportLegStopAndAlerts)
{
    // The first segment has a full leg, and a stop on its one element. The second has an empty leg
    // and comes after the full one, so it also shows that nothing of the first is carried over.
    ASSERT_TRUE(Whole(RouteAnswer(
        R"({"record": "routeanswer", "waypoints": {"waypoints": [{}, {}]}, "routes": {"routes": [{"description": {"segments": [)"
        R"({"departure": 0, "destination": 1, "leg": {"name": "RER B", "shortName": "B", "routeUrl": "r", "agencyName": "a",)"
        R"( "agencyPhone": "p", "agencyUrl": "u", "agencyFareUrl": "f", "lineFrom": "Nord", "lineTowards": "Sud",)"
        R"( "arrival": 1700000000, "arrivalDelay": -30, "departureDelay": 45, "wheelchair": true, "bicycle": true,)"
        R"( "staySameTransit": true, "transitType": 3, "realtimeStatus": 1, "lineBlockId": -4, "lineColor": -1,)"
        R"( "lineTextColor": 255, "alerts": [{"header": [{"text": "Works", "language": "en"}, {"text": "Travaux", "language": "fr"}],)"
        R"( "description": [{"text": "d"}]}]},)"
        R"( "elements": [{"guidance": {"stop": {"name": "Gare", "platform": "2", "departure": 1700000000, "wheelchair": true}}}]},)"
        R"( {"departure": 1, "destination": 0, "leg": {}}]}}]}})")));
    const IRDPTInformation& leg = Segment(0, 0).GetPTInformation();
    EXPECT_STREQ(leg.GetName().GetString(), "RER B");
    EXPECT_STREQ(leg.GetShortName().GetString(), "B");
    EXPECT_STREQ(leg.GetRouteUrl().GetString(), "r");
    EXPECT_STREQ(leg.GetAgencyName().GetString(), "a");
    EXPECT_STREQ(leg.GetAgencyPhone().GetString(), "p");
    EXPECT_STREQ(leg.GetAgencyUrl().GetString(), "u");
    EXPECT_STREQ(leg.GetAgencyFareUrl().GetString(), "f");
    EXPECT_STREQ(leg.GetLineFrom().GetString(), "Nord");
    EXPECT_STREQ(leg.GetLineTowards().GetString(), "Sud");
    // Times are sent in seconds and kept in microseconds: 1700000000 * 1000000.
    EXPECT_EQ(leg.GetArrivalTime().GetTime(), 1700000000000000);
    EXPECT_EQ(leg.GetDepartureTime().GetTime(), 0) << "absent: the instant 0";
    // The decoded record holds the delay in 16 bits without a sign: 65536 - 30 = 65506. Code that
    // reads the record directly has to turn it back; the route API gives -30, as the end-to-end
    // test below checks.
    EXPECT_EQ(leg.GetArrivalDelayInSeconds(), 65506) << "-30 read unsigned";
    EXPECT_EQ(leg.GetDepartureDelayInSeconds(), 45);
    EXPECT_TRUE(leg.GetHasWheelchairSupport() && leg.GetHasBicycleSupport() && leg.GetStayOnSameTransit());
    EXPECT_EQ(leg.GetTransitType(), IRDPTInformation::eTransitRailway);
    EXPECT_EQ(leg.GetRealtimeStatus(), IRDPTInformation::eRealtimeOnTime);
    EXPECT_EQ(leg.GetLineBlockID(), -4);
    // -1 taken as 32 unsigned bits has all of them set.
    EXPECT_EQ(leg.GetLineColor(), 0xFFFFFFFFu);
    EXPECT_EQ(leg.GetLineTextColor(), 255u);
    ASSERT_EQ(leg.GetAlerts().size(), 1u);
    const IRDPTAlert& alert = *leg.GetAlerts()[0];
    EXPECT_TRUE(alert.GetUrlTranslations().empty());
    // An alert keeps separate lists of translations for its url, header and description. A list
    // keeps the answer's order, and text and language share one entry, so "fr" at index 1 belongs
    // to "Travaux".
    ASSERT_EQ(alert.GetHeaderTextTranslations().size(), 2u);
    EXPECT_STREQ(alert.GetHeaderTextTranslations()[0]->GetText().GetString(), "Works");
    EXPECT_STREQ(alert.GetHeaderTextTranslations()[1]->GetLanguage().GetString(), "fr");
    ASSERT_EQ(alert.GetDescriptionTextTranslations().size(), 1u);
    // A translation sent without a language is kept, with an empty language, and not dropped.
    EXPECT_TRUE(alert.GetDescriptionTextTranslations()[0]->GetLanguage().IsEmpty());

    // The stop belongs to an element's guidance and not to the segment's leg, so it has a name and
    // times of its own. The arrival that was not sent reads as 0, like the leg's missing
    // departure.
    const IRDPTInformationBase& stop = Element(0).GetGuidance().GetPTInformationBase();
    EXPECT_STREQ(stop.GetName().GetString(), "Gare");
    EXPECT_STREQ(stop.GetPlatformCode().GetString(), "2");
    EXPECT_EQ(stop.GetArrivalTime().GetTime(), 0);
    EXPECT_EQ(stop.GetDepartureTime().GetTime(), 1700000000000000);
    EXPECT_TRUE(stop.GetHasWheelchairSupport());

    // A leg without field 22 has no alerts, and its defaults.
    const IRDPTInformation& bare = Segment(0, 1).GetPTInformation();
    EXPECT_TRUE(bare.GetAlerts().empty());
    EXPECT_EQ(bare.GetTransitType(), IRDPTInformation::eTransitUnknown);
    EXPECT_EQ(bare.GetArrivalTime().GetTime(), 0);
}

// ---- End to end: the answer through the route API ----

// Three waypoints; a public-transport route whose ride leg ends at a stop, then a walk, with a
// terrain profile and two ticket offers; a car route over a toll road straight to the end.
std::string TwoRouteAnswer()
{
    // The links differ in their uuid alone: 1 and 2 lie on the ride, 3 on the walk and 4 on the
    // car route.
    const auto link = [](int uuid) {
        return R"({"packed": {"uuid": )" + std::to_string(uuid) +
               R"(, "bits": [20], "class": 3, "speed": 10, "limit": 13.5, "td": [12, 150], "points": [[10, 20], [5, 5]]}})";
    };
    // The terrain samples are centimetres, so 1000, 1500 and 1200 read back as 10, 15 and 12 m,
    // which makes the minimum 10 and the maximum 15. The stop sits on the second element of the
    // ride, which ReadBack asks for as instruction 1.
    const std::string transit =
        R"({"ptValid": true, "ptFrequency": 12, "ptFare": "3 \u20ac", "ptRespectsAllConditions": true,)"
        R"( "tickets": [{"url": "https://a.example", "parts": "00 01"}, {"url": "https://b.example", "parts": "02"}],)"
        R"( "description": {"name": "transit", "td": {"time": 600, "distance": 4000}, "terrain": {"samples": [1000, 1500, 1200]},)"
        R"( "segments": [{"departure": 0, "destination": 1, "type": 1, "td": {"time": 400, "distance": 3000},)"
        R"( "leg": {"name": "RER B", "shortName": "B", "agencyName": "RATP", "arrival": 1700000600, "arrivalDelay": -30,)"
        R"( "departure": 1700000000, "transitType": 3, "realtimeStatus": 0, "lineColor": 255,)"
        R"( "alerts": [{"header": [{"text": "Works", "language": "en"}, {"text": "Travaux", "language": "fr"}]}]},)"
        R"( "elements": [{"guidance": {"direction": 22}}, {"type": 1, "guidance": {"direction": 24,)"
        R"( "stop": {"name": "Gare", "platform": "2", "arrival": 1700000600, "wheelchair": true}}, "links": [)" +
        link(1) + ", " + link(2) +
        R"(]}]}, {"departure": 1, "destination": 2, "type": 0, "td": {"time": 200, "distance": 1000},)"
        R"( "elements": [{"guidance": {"direction": 23}}, {"guidance": {"direction": 25}, "links": [)" +
        link(3) + "]}]}]}}";
    // This route has no transit fields and no terrain, so the read-back can check what the API
    // answers without them. Its beginTime of 20 comes back as restricted time, apart from the
    // plain 500.
    const std::string car =
        R"({"uniqueLink": 4, "description": {"name": "car", "td": {"time": 500, "beginTime": 20, "distance": 3500},)"
        R"( "segments": [{"departure": 0, "destination": 2, "elements": [{"guidance": {"direction": 22}},)"
        R"( {"guidance": {"direction": 25, "attributes": {"tollway": true}}, "links": [)" +
        link(4) + "]}]}]}}";
    // The order of the waypoints fixes the segment indexes above: 0 is Start, 1 is Gare and 2 is
    // Fin, so moving one means changing departures and destinations too. The error has to be sent
    // as 0, since an answer without the field leaves the state's error at 1.
    return RouteAnswer(R"({"record": "routeanswer", "state": 4, "waypoints": {"timestamp": 5, "waypoints": [)"
                       R"({"name": "Start", "type": 0}, {"name": "Gare", "type": 2}, {"name": "Fin", "type": 3}]},)"
                       R"( "routes": {"timestamp": 9, "error": 0, "routes": [)" +
                       transit + ", " + car + "]}}");
}

std::string Text(const qor::IString& text) { return text.ConvertToString(0, text.GetLength()); }
// The cast selects the overload above. Without it this function would call itself without end.
std::string Text(const qorImpl::CString& text) { return Text(static_cast<const qor::IString&>(text)); }

// A live route over one decoded route, its legacy arrays made from the description.
class DecodedRouteSys : public qortest::DescribedRouteSys {
public:
    explicit DecodedRouteSys(const pz::shared_ptr<IBaseRoute>& route)
    {
        // Shares the decoded route, so the route stays alive as long as this object does. The
        // arrays made from it are checked with EXPECT, because ASSERT contains a return that a
        // constructor does not allow.
        m_baseRoute = route;
        EXPECT_TRUE(CLegacyLayer::CreateLegacyContainers(route.get(), m_pathSegments, m_pathLinks, nullptr));
    }
};

// Runs the decoder on top of the SDK object fixture, because the result is read through API
// objects as well as from the state. The map is needed here too, since the transit route has a
// terrain record.
class RouteAnswerReadBack : public qortest::RouteAnswerTestOver<qortest::SdkObjectTest> {
protected:
    void SetUp() override
    {
        RouteAnswerTestOver::SetUp();
        m_map = AttachElevationMap(*m_state);
    }
    void TearDown() override
    {
        // The serializer, the state and the map go in the same order as in the terrain tests. The
        // static data of CRouteSys is released after them, while the base fixture is still set up.
        m_serializer.reset();
        m_state.reset();
        m_map.reset();
        CRouteSys::ReleaseStaticData();
        RouteAnswerTestOver::TearDown();
    }
    // Compares one decoded copy of TwoRouteAnswer with what was sent, so a change to that text has
    // to be made here as well. The text in what names the round in a failure message. A failed
    // ASSERT leaves only this function, and the calling loop goes on with its next round.
    void ReadBack(const std::string& what)
    {
        ASSERT_EQ(Collection().GetRoutes().size(), 2u) << what;
        // The live routes are made anew from the collection at each call and end with it, before
        // the next round resets the state.
        const pz::shared_ptr<CRouteSys> transitSys = pz::make_shared<DecodedRouteSys>(Collection().GetRoutes()[0]);
        const pz::shared_ptr<CRouteSys> carSys = pz::make_shared<DecodedRouteSys>(Collection().GetRoutes()[1]);
        const qorImpl::CRoute transit(transitSys), car(carSys);

        const qor::TimeDistance td = transit.GetTimeDistance(false);
        EXPECT_EQ(td.unrestrictedTime, 600u) << what;
        EXPECT_EQ(td.unrestrictedDistance, 4000u) << what;
        // A beginTime without an endTime: 20 + 0 seconds of restricted time.
        EXPECT_EQ(car.GetTimeDistance(false).restrictedTime, 20u) << what;
        EXPECT_EQ(car.GetTimeDistance(false).unrestrictedDistance, 3500u) << what;

        const qor::IPTInformationRoute* summary = transit.GetPTInformationRoute();
        ASSERT_NE(summary, nullptr) << what;
        EXPECT_EQ(Text(summary->GetPTFare()), "3 \xe2\x82\xac") << what;
        EXPECT_EQ(summary->GetPTFrequency(), 12) << what;
        EXPECT_TRUE(summary->GetPTRespectsAllConditions()) << what;
        ASSERT_EQ(summary->GetCountBuyTicketInformation(), 2) << what;
        EXPECT_EQ(Text(summary->GetBuyTicketInformation(1)->GetBuyTicketURL()), "https://b.example") << what;
        EXPECT_EQ(summary->GetBuyTicketInformation(0)->GetSolutionPartIndexes().ToStd(), (std::vector<int>{0, 1})) << what;
        // Without a valid transit summary the API gives null and not an empty summary, so a caller
        // has to test the pointer before using it.
        EXPECT_EQ(car.GetPTInformationRoute(), nullptr) << what;

        // The result code says whether there is a profile: 0 for the transit route and -11 for the
        // car route, which sent none. The pointer is read only after a 0.
        const qor::IRouteTerrainProfile* profile = nullptr;
        ASSERT_EQ(transit.GetTerrainProfile(profile), 0) << what;
        EXPECT_FLOAT_EQ(profile->GetMinElevation(), 10.0f) << what;
        EXPECT_FLOAT_EQ(profile->GetMaxElevation(), 15.0f) << what;
        EXPECT_EQ(car.GetTerrainProfile(profile), -11) << what;

        // The ride leg from its first instruction, the stop at the second.
        qorImpl::CString name, shortName, routeUrl, agency, phone, agencyUrl, fareUrl, from, towards, platform;
        qorImpl::CTime arrival, departure;
        // The starting values differ from the expected ones where the test looks: 0 against a
        // delay of -30, unknown against railway and not available against delay. An output that
        // the call leaves unwritten would therefore fail.
        int arrivalDelay = 0, departureDelay = 0, block = 0;
        bool wheelchair = false, bicycle = false, stay = false;
        qor::Rgba line, lineText;
        qor::ETransitType type = qor::ETT_Unknown;
        qor::ERealtimeStatus realtime = qor::ERS_NotAvailable;
        qorImpl::CPTAlertList alerts;
        ASSERT_TRUE(transitSys->GetPTInformation(0, name, shortName, routeUrl, agency, phone, agencyUrl, fareUrl, from,
                                                 towards, arrival, arrivalDelay, departure, departureDelay, wheelchair,
                                                 bicycle, stay, block, line, lineText, type, realtime, alerts))
            << what;
        EXPECT_EQ(Text(name), "RER B") << what;
        EXPECT_EQ(Text(shortName), "B") << what;
        EXPECT_EQ(Text(agency), "RATP") << what;
        EXPECT_EQ(arrival.GetTime().GetTime(), 1700000600000000) << what;
        EXPECT_EQ(departure.GetTime().GetTime(), 1700000000000000) << what;
        // The sign is back here, where the decoded record itself reads 65506.
        EXPECT_EQ(arrivalDelay, -30) << what;
        EXPECT_EQ(type, qor::ETT_Railway) << what;
        EXPECT_EQ(realtime, qor::ERS_Delay) << what;
        ASSERT_EQ(alerts.GetCount(), 1) << what;
        ASSERT_EQ(alerts.GetItem(0)->GetCountHeaderTextTranslations(), 2) << what;
        EXPECT_EQ(Text(alerts.GetItem(0)->GetHeaderTextTranslation(1)->GetText()), "Travaux") << what;
        EXPECT_EQ(alerts.GetItem(0)->GetCountUrlTranslations(), 0) << what;
        // The same variables are passed again, so the call has to overwrite them. departure still
        // holds the leg's 1700000000000000 and must become 0, because the stop sent no departure;
        // leaving it alone would hand the caller a wrong time.
        ASSERT_TRUE(transitSys->GetPTInformationBase(1, name, platform, arrival, departure, wheelchair)) << what;
        EXPECT_EQ(Text(name), "Gare") << what;
        EXPECT_EQ(Text(platform), "2") << what;
        EXPECT_EQ(arrival.GetTime().GetTime(), 1700000600000000) << what;
        EXPECT_EQ(departure.GetTime().GetTime(), 0) << what;
        EXPECT_TRUE(wheelchair) << what;

        // The legs run between the answer's waypoints.
        const IRouteDescription& legs = *Collection().GetRoutes()[0]->GetDescription();
        ASSERT_EQ(legs.GetSegments().size(), 2u) << what;
        EXPECT_STREQ(legs.GetSegments()[0]->GetDeparture()->GetName().GetString(), "Start") << what;
        EXPECT_STREQ(legs.GetSegments()[1]->GetDeparture()->GetName().GetString(), "Gare") << what;
        EXPECT_STREQ(legs.GetSegments()[1]->GetDestination()->GetName().GetString(), "Fin") << what;
        // Links 1 and 2 of the ride and link 3 of the walk: the count runs over both segments.
        EXPECT_EQ(legs.GetRouteLinksCount(), 3u) << what;
        EXPECT_EQ(Collection().GetRoutes()[1]->GetLinkUniqueUUID(), 4u) << what;
    }

    std::unique_ptr<qortest::LinkRouteMap> m_map;
};

TEST_F(RouteAnswerReadBack, TwoRoutesInRandomChunksReadBackThroughTheRouteApi)
{
    const std::string body = TwoRouteAnswer();
    // The standard fixes the sequence of this generator, and % is used in place of a distribution,
    // whose results may differ between libraries. The cuts are therefore the same on each run, and
    // a failing round can be repeated from its number.
    std::mt19937 random(334);
    for (int round = 0; round < 20; ++round) {
        std::vector<size_t> cuts;
        for (size_t at = 0;;) {
            // Steps of 1 to 48 bytes, so the cuts rise strictly and no piece is empty. A piece can
            // end in the middle of a number, a text or a nested record, and the result must not
            // depend on that. A position at or past the end is not stored, as the last piece runs
            // to the end anyway.
            at += 1 + random() % 48;
            if (at >= body.size())
                break;
            cuts.push_back(at);
        }
        // The first round uses the state made by SetUp. Later rounds need a new one, and with it
        // new database tools, or the terrain record would have no spacing. The assignment drops
        // the old map after Reset has dropped the state that used it.
        if (round) {
            Reset();
            m_map = AttachElevationMap(*m_state);
        }
        for (bool ok : Feed(body, cuts))
            ASSERT_TRUE(ok) << "round " << round;
        // The end is announced apart from the data, after the last piece has been taken, and the
        // results are read after that.
        ASSERT_TRUE(m_serializer->EndDeserialize());
        EXPECT_EQ(m_state->GetError(), 0);
        ReadBack("round " + std::to_string(round));
    }
}

} // namespace RouteSerializerRecords_test
} // namespace
