// The route segment over a counting live route: the values the route sets, which index each
// query goes by, the live or stored time and distance, the area kinds, the public-transport ride
// read once from a ready route, and what a segment without a route answers.
#include "support/CountingRouteSys.h"
#include "support/SdkObjectTest.h"

#include <API/Landmark.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/ApiImpl/RouteSegmentImpl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RouteSegmentImpl_test {

using qortest::CountingRouteSys;

std::string Utf8(const qor::IString& text) { return text.ConvertToString(0, text.GetLength()); }

using InstructionList =
    qorImpl::CObjListImpl<qor::IRouteInstruction, qorImpl::CRouteInstruction, qor::RouteInstruction>;

// Tests give the live and the stored record different distances, so the distance that comes back
// tells which of the two was answered.
qor::TimeDistance Td(uint32 unrestrictedTime, uint32 restrictedTime, uint32 distance)
{
    qor::TimeDistance td;
    td.unrestrictedTime = unrestrictedTime;
    td.restrictedTime = restrictedTime;
    td.unrestrictedDistance = distance;
    td.restrictedBeginEndRatio = 1.0;
    return td;
}

class RouteSegment : public qortest::SdkObjectTest {
protected:
    void SetUp() override
    {
        SdkObjectTest::SetUp();
        m_route = pz::make_shared<CountingRouteSys>();
    }
    void TearDown() override
    {
        // The fixture gives up its route before the static data of CRouteSys is released, and the
        // base class is torn down last.
        m_route.reset();
        CRouteSys::ReleaseStaticData();
        SdkObjectTest::TearDown();
    }
    // Leg 1, whose first instruction is 5.
    void SetUpLeg(qorImpl::CRouteSegment& segment, const qor::TimeDistance& stored = Td(60, 0, 900))
    {
        // Because leg index 1 and first instruction 5 differ, a query that passes the wrong one of
        // the two shows up in the recorded argument. The area spans latitude 45 to 46 and
        // longitude 10 to 11, so its top left corner is 46/10 and its bottom right corner 45/11.
        segment.SetValues(m_route, 1, qorImpl::CRectangleGeographicArea(45.0, 46.0, 10.0, 11.0), true,
                          qorImpl::CString(u"Car 900 m", 9), 5, stored);
    }

    pz::shared_ptr<CountingRouteSys> m_route;
};

TEST_F(RouteSegment, SetValuesAndAssignKeepTheSevenValues)
{
    qorImpl::CRouteSegment segment;
    SetUpLeg(segment);
    qorImpl::CRouteSegment copy;
    // The copy is made before either segment has read a ride, so the ride calls counted further
    // down are the copy's own.
    ASSERT_EQ(copy.Assign(segment), 0);
    pz::shared_ptr<CRouteSys> route;
    unsigned index = 0;
    qorImpl::CRectangleGeographicArea area;
    bool costs = false;
    qorImpl::CString summary;
    int first = 0;
    qor::TimeDistance td;
    copy.GetValues(route, index, area, costs, summary, first, td);
    EXPECT_EQ(route.get(), m_route.get());
    EXPECT_EQ(index, 1u);
    qorImpl::CCoordinates topLeft;
    area.GetTopLeft(topLeft);
    EXPECT_DOUBLE_EQ(topLeft.GetLatitude(), 46.0);
    EXPECT_DOUBLE_EQ(topLeft.GetLongitude(), 10.0);
    EXPECT_TRUE(costs);
    EXPECT_TRUE(copy.GetIncursCosts());
    EXPECT_EQ(Utf8(summary), "Car 900 m");
    qorImpl::CString out;
    copy.GetSummary(out);
    EXPECT_EQ(Utf8(out), "Car 900 m");
    EXPECT_EQ(first, 5);
    EXPECT_EQ(td.unrestrictedDistance, 900u);

    // Each copy reads the ride itself: Assign and SetValues read it again.
    EXPECT_EQ(copy.GetCountAlerts(), 2);
    // The second count is answered from the ride the first one read, so the route has been asked
    // once, not twice.
    EXPECT_EQ(copy.GetCountAlerts(), 2);
    EXPECT_EQ(m_route->Calls("GetPTInformation"), 1);
    // Assign drops the ride the copy had read, so the next count asks the route a second time;
    // appending the alerts to the old ones would give four. SetValues drops the ride again and
    // GetName causes the third read.
    ASSERT_EQ(copy.Assign(segment), 0);
    EXPECT_EQ(copy.GetCountAlerts(), 2) << "the alerts are not appended twice";
    SetUpLeg(copy);
    (void)copy.GetName();
    EXPECT_EQ(m_route->Calls("GetPTInformation"), 3);
}

TEST_F(RouteSegment, LegQueriesGoByTheSegmentIndexAndFactsByTheFirstInstruction)
{
    m_route->common = m_route->stationWalk = m_route->significant = true;
    qorImpl::CRouteSegment segment;
    SetUpLeg(segment);
    InstructionList instructions;
    segment.GetInstructions(instructions);
    EXPECT_EQ(instructions.GetCount(), 3);
    qor::IList<qor::ILandmark>* waypoints = nullptr;
    // The caller owns the list it gets back and has to release it.
    ASSERT_EQ(segment.GetWaypoints(waypoints), 0);
    ASSERT_NE(waypoints, nullptr);
    waypoints->Release();
    (void)segment.GetTimeDistance();
    EXPECT_TRUE(segment.IsCommon());
    EXPECT_TRUE(segment.IsStationWalk());
    EXPECT_TRUE(segment.IsSignificant());
    (void)segment.GetLineColor();
    // For each call name the route keeps the number it was asked with: 1 for the leg queries, 5
    // for the facts. GetLineColor appears as GetPTInformation, because it makes the segment read
    // its ride, which is looked up by the first instruction.
    const std::vector<std::pair<std::string, int64_t>> expected = {
        {"PopulateSegmentInstructions", 1}, {"GetWaypoints", 1}, {"GetDistanceToNextWaypoint", 1},
        {"IsCommonSegment", 5},             {"IsStationWalk", 5}, {"GetIsSignificant", 5},
        {"GetPTInformation", 5}};
    for (const auto& e : expected)
        EXPECT_EQ(m_route->asked[e.first], e.second) << e.first;

    // IsSignificant asks each time and keeps the last answer.
    m_route->significant = false;
    EXPECT_FALSE(segment.IsSignificant());
    EXPECT_EQ(m_route->Calls("GetIsSignificant"), 2);

    // A segment without a leg index has no instructions to ask for.
    qorImpl::CRouteSegment none(m_route);
    // The list still holds the three instructions filled in above. The segment neither touches it
    // nor asks the route, so the count stays 3 and the calls stay at 1.
    none.GetInstructions(instructions);
    EXPECT_EQ(instructions.GetCount(), 3);
    EXPECT_EQ(m_route->Calls("PopulateSegmentInstructions"), 1);
}

TEST_F(RouteSegment, TimeDistanceIsTheLiveValueUnlessItHasNoTime)
{
    // The stored distance is 900 and the live one 400. With both live times at 0 the stored record
    // is answered, so 900 comes back; one nonzero time, even the restricted one alone, is enough
    // for the live 400.
    const struct {
        const char* name;
        qor::TimeDistance live;
        uint32 distance;
    } cases[] = {{"no time", Td(0, 0, 400), 900},
                 {"unrestricted time", Td(30, 0, 400), 400},
                 {"restricted time only", Td(0, 5, 400), 400}};
    for (const auto& c : cases) {
        m_route->toNextWaypoint = c.live;
        qorImpl::CRouteSegment segment;
        SetUpLeg(segment);
        EXPECT_EQ(segment.GetTimeDistance().unrestrictedDistance, c.distance) << c.name;
    }
    qorImpl::CRouteSegment routeless;
    routeless.SetValues(nullptr, 0, qorImpl::CRectangleGeographicArea(), false, qorImpl::CString(), 0,
                        Td(7, 0, 70));
    EXPECT_EQ(routeless.GetTimeDistance().unrestrictedDistance, 70u);
}

TEST_F(RouteSegment, OnlyARectangleTakesTheArea)
{
    qorImpl::CRouteSegment segment;
    SetUpLeg(segment);
    qorImpl::CRectangleGeographicArea rectangle;
    segment.GetGeographicArea(rectangle);
    qorImpl::CCoordinates bottomRight;
    rectangle.GetBottomRight(bottomRight);
    EXPECT_DOUBLE_EQ(bottomRight.GetLatitude(), 45.0);
    EXPECT_DOUBLE_EQ(bottomRight.GetLongitude(), 11.0);

    qorImpl::CCircleGeographicArea circle;
    circle.SetCenterPoint(qorImpl::CCoordinates(1.0, 2.0, 0.0));
    circle.SetRadius(30);
    // The segment's area is a rectangle, so a circle passed in keeps its own centre 1/2 and radius
    // 30.
    segment.GetGeographicArea(circle);
    qorImpl::CCoordinates centre;
    circle.GetCenterPoint(centre);
    EXPECT_EQ(centre.GetLatitude(), 1.0);
    EXPECT_EQ(centre.GetLongitude(), 2.0);
    EXPECT_EQ(circle.GetRadius(), 30);
}

TEST_F(RouteSegment, TheRideIsReadOnceInTheRoutesOrder)
{
    m_route->alertCount = 3;
    qorImpl::CRouteSegment segment;
    SetUpLeg(segment);
    // The count is the first access and already reads the ride.
    EXPECT_EQ(segment.GetCountAlerts(), 3);
    const qor::IPTInformation& ride = *segment.GetPTInformation();
    // The segment itself implements IPTInformation and returns its own address, so the reference
    // is valid only as long as the segment lives.
    EXPECT_EQ(&ride, static_cast<const qor::IPTInformation*>(&segment));
    // The route's texts are numbered t1 to t9, so two swapped fields would show as two swapped
    // entries.
    const std::vector<std::string> texts = {
        Utf8(ride.GetName()),       Utf8(ride.GetShortName()),     Utf8(ride.GetRouteUrl()),
        Utf8(ride.GetAgencyName()), Utf8(ride.GetAgencyPhone()),   Utf8(ride.GetAgencyUrl()),
        Utf8(ride.GetAgencyFareUrl()), Utf8(ride.GetLineFrom()), Utf8(ride.GetLineTowards())};
    EXPECT_EQ(texts, (std::vector<std::string>{"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9"}));
    qorImpl::CTime arrival, departure;
    arrival.FromInt(10000);
    departure.FromInt(12000);
    EXPECT_EQ(ride.GetArrivalTime().AsInt(), arrival.AsInt());
    EXPECT_EQ(ride.GetArrivalDelayInSeconds(), 11);
    EXPECT_EQ(ride.GetDepartureTime().AsInt(), departure.AsInt());
    EXPECT_EQ(ride.GetDepartureDelayInSeconds(), -13);
    EXPECT_TRUE(ride.GetHasWheelchairSupport());
    EXPECT_FALSE(ride.GetHasBicycleSupport());
    EXPECT_TRUE(ride.GetStayOnSameTransit());
    EXPECT_EQ(ride.GetLineBlockID(), 17);
    EXPECT_EQ(ride.GetLineColor(), qor::Rgba(1, 2, 3, 4));
    EXPECT_EQ(ride.GetLineTextColor(), qor::Rgba(5, 6, 7, 8));
    EXPECT_EQ(ride.GetTransitType(), qor::ETT_Bus);
    EXPECT_EQ(ride.GetRealtimeStatus(), qor::ERS_OnTime);
    EXPECT_EQ(Utf8(ride.GetPlatformCode()), "") << "no answer of the route carries one";
    // The three translation counts differ, so a mix-up between URL, header and description lists
    // cannot go unnoticed.
    for (int a = 0; a < 3; ++a) {
        const qor::IPTAlert* alert = ride.GetAlert(a);
        ASSERT_NE(alert, nullptr) << a;
        EXPECT_EQ(alert->GetCountUrlTranslations(), 1);
        EXPECT_EQ(alert->GetCountHeaderTextTranslations(), 2);
        EXPECT_EQ(alert->GetCountDescriptionTextTranslations(), 3);
    }
    // With three alerts the valid indices are 0 to 2; -1 and 3, the first past the end, both
    // answer null.
    EXPECT_EQ(ride.GetAlert(-1), nullptr);
    EXPECT_EQ(ride.GetAlert(3), nullptr);
    EXPECT_EQ(m_route->Calls("GetPTInformation"), 1);

    // Every transit type and real-time state passes through.
    for (int type = 0; type <= 10; ++type)
        for (int realtime = 0; realtime <= 2; ++realtime) {
            m_route->transit = qor::ETransitType(type);
            m_route->realtime = qor::ERealtimeStatus(realtime);
            // Setting the values again discards the ride already read. Without this the segment
            // would keep answering the type and state of its earlier read through all 33
            // combinations.
            SetUpLeg(segment);
            EXPECT_EQ(segment.GetTransitType(), type);
            EXPECT_EQ(segment.GetRealtimeStatus(), realtime);
        }
}

TEST_F(RouteSegment, ARideAskedTooEarlyStaysEmptyAndIsAskedAgain)
{
    m_route->ptReady = false;
    qorImpl::CRouteSegment segment;
    SetUpLeg(segment);
    EXPECT_EQ(Utf8(segment.GetName()), "");
    EXPECT_EQ(segment.GetCountAlerts(), 0);
    EXPECT_EQ(segment.GetAlert(0), nullptr);
    // A read that finds the ride not ready is not remembered, so the name, the count and the alert
    // each asked the route: three calls. Once the ride is ready the fourth call is kept, and the
    // alert count after it needs no further one.
    EXPECT_EQ(m_route->Calls("GetPTInformation"), 3);
    m_route->ptReady = true;
    EXPECT_EQ(Utf8(segment.GetLineTowards()), "t9");
    EXPECT_EQ(segment.GetCountAlerts(), 2);
    EXPECT_EQ(m_route->Calls("GetPTInformation"), 4);
}

TEST_F(RouteSegment, WithoutARouteTheStoredOrEmptyValues)
{
    const qorImpl::CRouteSegment segment;
    qor::IList<qor::ILandmark>* waypoints = nullptr;
    // Even with no route the query succeeds and hands out an empty list, which the caller must
    // release as usual.
    ASSERT_EQ(segment.GetWaypoints(waypoints), 0);
    ASSERT_NE(waypoints, nullptr);
    EXPECT_EQ(waypoints->GetCount(), 0);
    waypoints->Release();
    InstructionList instructions;
    segment.GetInstructions(instructions);
    EXPECT_EQ(instructions.GetCount(), 0);
    EXPECT_FALSE(segment.IsCommon());
    EXPECT_FALSE(segment.IsSignificant());
    EXPECT_FALSE(segment.IsStationWalk());
    EXPECT_FALSE(segment.GetIncursCosts());
    EXPECT_EQ(segment.GetCountAlerts(), 0);
    EXPECT_EQ(segment.GetTransitType(), qor::ETT_Walk);
    // An unset time and distance carries the ratio -1.0, where Td would have given 1.0.
    EXPECT_EQ(segment.GetTimeDistance().restrictedBeginEndRatio, -1.0);
    EXPECT_NE(segment.GetPTInformation(), nullptr);
}

} // namespace RouteSegmentImpl_test
} // namespace
