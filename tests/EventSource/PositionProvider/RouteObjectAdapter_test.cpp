// The route object adapters over descriptions read from the text fixture: the links walked from
// the description's beginning to its end and owned by the route object, the getters read from the
// route links when called, the geometry kept after its first conversion, the class-to-road-type
// table, and the read-only setters.
#include <EventSource/PositionProvider/RouteObjectAdapter.h>
#include <EventSource/RouteBuilder.h>


#include "support/AssertionLines.h"
#include "support/DescribedBaseRoute.h"
#include "support/DescribedTextTest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace RouteObjectAdapter_test {

using esm::datatypes::AbstractRouteLink;
using esm::datatypes::IRouteObject;
using esm::datatypes::TRouteGeometry;
using Points = std::vector<std::pair<double, double>>;
using esm::newdp::RouteBuilder;

// Copies the points in order into plain pairs of doubles, so that a geometry can be compared with
// a literal list in one expectation. An empty geometry gives an empty vector.
Points Of(const TRouteGeometry& geometry)
{
    Points out;
    for (const auto& p : geometry)
        out.emplace_back(p.first, p.second);
    return out;
}

using DescribedRoute = qortest::DescribedBaseRoute;

// Two segments of route links 1, 2, 3 || 4 | 5, 6; each segment's departure element has none.
const char* const kTwoSegments = "S\nE 22\nE 24\nL 1\nL 2\nL 3\n"
                                 "S\nE 23\nE 10\nL 4\nE 25\nL 5\nL 6\n";

// Load parses the text into m_text, whose description Adapt wraps in a route and turns into the
// adapter kept in m_object. Tests then read through the adapter while Segment and Link reach the
// described objects underneath it, which is how they can change or watch what the adapter reads.
class RouteObjectAdapterTest : public qortest::DescribedTextTest {
protected:
    void TearDown() override
    {
        // The route object holds the description as well, so it lets go here, before the base
        // fixture is torn down.
        m_object.reset();
        DescribedTextTest::TearDown();
    }
    // The adapter of the loaded description with mode 4 and id 77.
    IRouteObject& Adapt(const std::string& text)
    {
        // The returned reference points into m_object: it lasts until the next Adapt call or until
        // m_object is reset.
        Load(text);
        m_object = RouteBuilder::BuildRouteObject(pz::make_shared<DescribedRoute>(m_text.description),
                                                  esm::datatypes::ETransportMode_Car, 77);
        EXPECT_TRUE(m_object);
        return *m_object;
    }
    // Gives access to the setters, which the write test calls through AbstractRouteLink. The cast
    // is unchecked, so it relies on the adapter's links deriving from that class.
    AbstractRouteLink& Adapted(unsigned long index)
    {
        AbstractRouteLink* link = static_cast<AbstractRouteLink*>(m_object->GetLink(index));
        EXPECT_NE(link, nullptr);
        return *link;
    }

    pz::shared_ptr<IRouteObject> m_object;
};

TEST_F(RouteObjectAdapterTest, EmptyRouteObjectsHaveNoLinks)
{
    // The id handed in comes back unchanged, 0 as well as 9, while the mode is Unknown and asking
    // for link 0 gives null.
    pz::shared_ptr<IRouteObject> empty = RouteBuilder::BuildEmptyRouteObject(0);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetId(), 0u);
    EXPECT_EQ(empty->GetTransportMode(), esm::datatypes::ETransportMode_Unknown);
    EXPECT_EQ(empty->GetNumberOfLinks(), 0u);
    EXPECT_EQ(empty->GetLink(0), nullptr);
    EXPECT_EQ(empty->GetType(), esm::datatypes::DT_RouteObject);
    EXPECT_EQ(empty->GetAcquisitionTimestamp(), 0);
    EXPECT_EQ(RouteBuilder::BuildEmptyRouteObject(9)->GetId(), 9u);

    // A description with only a departure element, and a route not described yet.
    EXPECT_EQ(Adapt("S\nE 22\n").GetNumberOfLinks(), 0u);
    // Here the route exists but its description pointer is null. The result is still a route
    // object, with 0 links, unlike the null route below, which gives none.
    EXPECT_EQ(RouteBuilder::BuildRouteObject(pz::make_shared<DescribedRoute>(pz::shared_ptr<CRouteDescription>()),
                                             esm::datatypes::ETransportMode_Car, 1)
                  ->GetNumberOfLinks(),
              0u);
    // No route, no route object (the navigation detaches its route so).
    EXPECT_FALSE(RouteBuilder::BuildRouteObject(pz::shared_ptr<IBaseRoute>(), esm::datatypes::ETransportMode_Car, 1));
}

TEST_F(RouteObjectAdapterTest, EveryRouteLinkOfTheWholeDescriptionInDrivingOrder)
{
    IRouteObject& route = Adapt(kTwoSegments);
    EXPECT_EQ(route.GetId(), 77u);
    EXPECT_EQ(route.GetTransportMode(), esm::datatypes::ETransportMode_Car);
    EXPECT_EQ(route.GetType(), esm::datatypes::DT_RouteObject);
    EXPECT_EQ(route.GetAcquisitionTimestamp(), 0);
    ASSERT_EQ(route.GetNumberOfLinks(), 6u);
    std::vector<unsigned long> ids;
    for (unsigned long i = 0; i < route.GetNumberOfLinks(); ++i)
        ids.push_back(route.GetLink(i)->GetLinkUUID());
    // The order crosses a segment boundary between 3 and 4 and an element boundary between 4 and
    // 5. The elements without links, E 22 and E 23, add nothing and do not end the walk.
    EXPECT_EQ(ids, (std::vector<unsigned long>{1, 2, 3, 4, 5, 6}));
    // The first index past the end and the largest unsigned long both give null, so an index out
    // of range is answered and not wrapped round.
    EXPECT_EQ(route.GetLink(6), nullptr);
    EXPECT_EQ(route.GetLink(~0ul), nullptr);
}

TEST_F(RouteObjectAdapterTest, TheRouteObjectOwnsItsLinksAndHoldsTheRoute)
{
    Adapt(kTwoSegments);
    // Element 0 is the departure element without links, so element 1 is the first that has any,
    // and its link 0 is route link 1.
    pz::shared_ptr<IRDRouteLink> first = Segment(0).m_routeElements[1]->GetRouteLinks()[0];
    pz::weak_ptr<IRDRouteLink> watched = first;
    // The local strong reference has to go, or the weak pointer could never expire and the last
    // check would fail.
    first.reset();
    // The caller lets go of the description: the route object keeps it.
    m_text.description.reset();
    EXPECT_FALSE(watched.expired());
    EXPECT_EQ(m_object->GetLink(0)->GetLinkUUID(), 1u);
    // With the caller's description already released, the route object is the last holder. The
    // expiry right after this reset shows that nothing else keeps the links alive.
    m_object.reset();
    EXPECT_TRUE(watched.expired());
}

TEST_F(RouteObjectAdapterTest, RoadTypeOfEveryLinkClass)
{
    // Indexed by link class, with the expected road type as the value: class 5 gives 10 and class
    // 28 gives 100. Classes 14, 30 and 31 share 18, which is also the answer for a class outside
    // the table.
    const unsigned char expected[32] = {0,  8,  1,  9,  2,  10, 3,  11, 4,   12,  6,  13, 14, 5,  18, 7,
                                        24, 23, 15, 20, 19, 22, 21, 25, 26, 17, 16, 27, 100, 101, 18, 18};
    std::string text = "S\nE 22\nE 10\n";
    // Link c + 1 gets class c, so the link at index c of the route object is the one to compare
    // with expected[c].
    for (int c = 0; c < 32; ++c)
        text += "L " + std::to_string(c + 1) + " class=" + std::to_string(c) + "\n";
    IRouteObject& route = Adapt(text);
    ASSERT_EQ(route.GetNumberOfLinks(), 32u);
    for (unsigned long c = 0; c < 32; ++c) {
        EXPECT_EQ(int(route.GetLink(c)->GetRoadType()), int(expected[c])) << "class " << c;
    }
    // Class 1000 lies far beyond the 32 entries and must get the fallback 18 without an index into
    // the table.
    EXPECT_EQ(int(esm::datasource::RouteLinkAdapter::RoadTypeOfClass(1000)), 18);
}

TEST_F(RouteObjectAdapterTest, GettersReadTheRouteLinkWhenCalled)
{
    IRouteObject& route = Adapt("S\nE 22\nE 10\nL 0x500000003 inv d=1234,0,0\nL 8\n");
    // The described link behind adapter 0: segment 0, element 1, link 0. Both references are taken
    // once and kept, so the later changes to link must show through the same adapted object.
    CRDRouteLink& link = Link(0, 1, 0);
    esm::datatypes::IRouteLink& adapted = *route.GetLink(0);
    // The id needs 35 bits; cut to 32 bits it would read as 3.
    EXPECT_EQ(adapted.GetLinkUUID(), 0x500000003ul);
    EXPECT_TRUE(adapted.GetIsGeometryInverse());
    EXPECT_FALSE(route.GetLink(1)->GetIsGeometryInverse());
    EXPECT_EQ(adapted.GetLinkLengthM(), 1234.0);

    // Changed after the adapter was made: the adapter holds no copy.
    link.m_uuid = 42;
    link.m_inverse = false;
    link.m_attributes.m_dSpeedMS = 13.5;
    link.m_attributes.SetSpeedLimitMS(22.25, nullptr, 0);
    link.m_attributes.m_bCircular = true;
    link.m_attributes.m_bTunnel = true;
    EXPECT_EQ(adapted.GetLinkUUID(), 42u);
    EXPECT_FALSE(adapted.GetIsGeometryInverse());
    EXPECT_EQ(adapted.GetLinkFreeSpeed(), 13.5);
    EXPECT_EQ(adapted.GetLinkSpeedLimit(), 22.25);
    EXPECT_TRUE(adapted.GetIsRoundabout());
    EXPECT_TRUE(adapted.GetIsTunnel());

    // Only eDriveLeft reads as driving on the left. Right, not set and the cast value 7 all give
    // false, so the getter has to test for left and not for "other than right".
    const struct {
        IRDRouteLinkAttributes::EDriveSide side;
        bool left;
    } sides[] = {{IRDRouteLinkAttributes::eDriveRight, false},
                 {IRDRouteLinkAttributes::eDriveLeft, true},
                 {IRDRouteLinkAttributes::eDriveNotSet, false},
                 {IRDRouteLinkAttributes::EDriveSide(7), false}};
    for (const auto& c : sides) {
        link.m_attributes.m_eDriveSide = c.side;
        EXPECT_EQ(adapted.GetIsDriveOnLeft(), c.left) << "drive side " << c.side;
    }
}

TEST_F(RouteObjectAdapterTest, GeometryIsConvertedOnceAsLongitudeLatitude)
{
    // The text gives latitude before longitude and the adapter turns them round: p=52.0,13.0
    // becomes the pair (13.0, 52.0).
    IRouteObject& route = Adapt("S\nE 22\nE 10\nL 1 p=52.0,13.0 p=52.5,13.25\nL 2\n");
    const TRouteGeometry& first = route.GetLink(0)->GetLinkGeometry();
    EXPECT_EQ(Of(first), (Points{{13.0, 52.0}, {13.25, 52.5}}));
    // Moving a coordinate afterwards does not reach the kept geometry.
    static_cast<CCoordinate*>(Link(0, 1, 0).m_geometryRaw[0])->Assign(pz::Vec2<double>(1.0, 2.0));
    const TRouteGeometry& second = route.GetLink(0)->GetLinkGeometry();
    // The same address shows that the first conversion was kept, and the old values below show
    // that it was not refilled from the moved coordinate.
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(Of(second)[0], std::make_pair(13.0, 52.0));

    // An empty geometry is nothing kept: a later coordinate is read.
    EXPECT_TRUE(route.GetLink(1)->GetLinkGeometry().empty());
    // Assign takes longitude first, unlike the p= entries in the text, so (7.5, 47.0) comes back
    // in the same order.
    CCoordinate* added = new CCoordinate;
    added->Assign(pz::Vec2<double>(7.5, 47.0));
    Link(0, 1, 1).m_geometryRaw.push_back(added);
    EXPECT_EQ(Of(route.GetLink(1)->GetLinkGeometry()), (Points{{7.5, 47.0}}));
}

TEST_F(RouteObjectAdapterTest, WritesAreRefusedWithAnAssertion)
{
    IRouteObject& route = Adapt("S\nE 22\nE 10\nL 5 d=40,0,0 p=1.0,2.0\n");
    AbstractRouteLink& link = Adapted(0);
    // Each entry pairs a setter's name with a call to it. The name is also used to build the
    // expected log line, so it must match the method exactly.
    const std::vector<std::pair<std::string, std::function<void()>>> writes = {
        {"SetLinkUUID", [&] { link.SetLinkUUID(9); }},
        {"AddPointToGeometry", [&] { link.AddPointToGeometry(3.0, 4.0); }},
        {"SetIsGeometryInverse", [&] { link.SetIsGeometryInverse(true); }},
        {"SetLinkLengthM", [&] { link.SetLinkLengthM(1.0); }},
        {"SetLinkFreeSpeed", [&] { link.SetLinkFreeSpeed(1.0); }},
        {"SetLinkSpeedLimit", [&] { link.SetLinkSpeedLimit(1.0); }},
        {"SetIsRoadType", [&] { link.SetIsRoadType(3); }},
        {"SetIsDriveOnLeft", [&] { link.SetIsDriveOnLeft(true); }},
        {"SetIsRoundabout", [&] { link.SetIsRoundabout(true); }},
        {"SetIsTunnel", [&] { link.SetIsTunnel(true); }},
        {"SetTransportMode", [&] { route.SetTransportMode(esm::datatypes::ETransportMode_Bike); }},
        {"AddEmptyRouteLink", [&] { EXPECT_EQ(route.AddEmptyRouteLink(), nullptr); }},
    };
    for (const auto& w : writes) {
        // A fresh capture for each write, so that the lines read back belong to this call alone.
        qortest::ScopedCaptureLog log;
        w.second();
        const std::vector<std::string> lines = qortest::AssertionLines(log);
        // The last two entries are methods of the route object and the others belong to the link,
        // which decides the class name in the log. SetIsTunnel, for example, must log exactly one
        // line, "esm::datasource::RouteLinkAdapter::SetIsTunnel|false".
        const std::string owner = w.first == "SetTransportMode" || w.first == "AddEmptyRouteLink"
                                      ? "esm::datasource::RouteObjectAdapter::"
                                      : "esm::datasource::RouteLinkAdapter::";
        EXPECT_EQ(lines, std::vector<std::string>{owner + w.first + "|false"});
    }
    // After all the refused writes the getters still give what the text described: id 5 and not 9,
    // one point without the added (3.0, 4.0), length 40 and not 1. The text names no class for the
    // link, and its road type reads as 18.
    EXPECT_EQ(link.GetLinkUUID(), 5u);
    EXPECT_EQ(Of(link.GetLinkGeometry()), (Points{{2.0, 1.0}}));
    EXPECT_FALSE(link.GetIsGeometryInverse());
    EXPECT_EQ(link.GetLinkLengthM(), 40.0);
    EXPECT_EQ(int(link.GetRoadType()), 18);
    EXPECT_FALSE(link.GetIsDriveOnLeft());
    EXPECT_FALSE(link.GetIsRoundabout());
    EXPECT_FALSE(link.GetIsTunnel());
    EXPECT_EQ(route.GetTransportMode(), esm::datatypes::ETransportMode_Car);
    EXPECT_EQ(route.GetNumberOfLinks(), 1u);
}

} // namespace RouteObjectAdapter_test
} // namespace
