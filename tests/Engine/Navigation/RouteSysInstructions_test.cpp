// The route API's view of a live route: segments and instructions over the path-segment array,
// valid bits, texts, icons, the turn index, positions, road names, leg flags, waypoints and route
// facts. Routes are described from text and their legacy containers filled as the calculation
// fills them; the navigation, the icon selector and the API objects come through their seams.
#include "support/CaptureLog.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/LegacyRouteBuilder.h"
#include "support/PlatformFixture.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/NavigationInstructionImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PTDetailsImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/ApiImpl/RouteSegmentImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteSys.h>

#include <DBTools/DBTools.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Description/RouteDescriptionImpl.h>
#include <Routing/Module/BaseRoute.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace RouteSysInstructions_test {

// The W lines in TwoLegs spell this latitude out as 45, so a change here has to be made there too,
// or the waypoints leave the road.
constexpr double kLatitude = 45.0;

// Starts Ready because the list getters refuse in another state, as the Idle checks below show.
// The using declarations open the engine's members so a test can edit an entry in place and ask
// again.
class Route : public CRouteSys {
public:
    Route() { m_state = CRoutingEngine::Ready; }
    // DescribedRoute fills the path segments and path links along with the returned base route. A
    // parse error fails the test through EXPECT_EQ but does not stop it, so the result tells the
    // caller whether there is a route at all.
    bool Describe(const std::string& text)
    {
        std::string error;
        m_baseRoute = qortest::DescribedRoute(text, m_pathSegments, m_pathLinks, &error);
        EXPECT_EQ(error, "");
        CRoutingEngine::m_dbTools = qortest::PlaneToolsAt(kLatitude);
        return bool(m_baseRoute);
    }
    // Waypoint i goes to 10 + 0.0045 * i degrees east, which has to match the W lines of TwoLegs:
    // i = 2 gives 10.009 degrees, or 32028800 units. Rounding matters because a bare cast could
    // land one unit short when the product falls just below a whole number.
    void AddWaypoints(const std::vector<std::u16string>& names)
    {
        for (size_t i = 0; i < names.size(); ++i) {
            TWayPoint waypoint(pz::Vec2<int>(int(std::lround((10.0 + 0.0045 * double(i)) * 3200000.0)),
                                             int(std::lround(kLatitude * 3200000.0))));
            waypoint.SetName(pz::StringW(names[i].c_str()));
            m_waypoints.InsertWaypoint(waypoint, int(i), false);
        }
    }
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_gpsWaypoint;
    using CRoutingEngine::m_pathLinks;
    using CRoutingEngine::m_pathSegments;
    using CRoutingEngine::m_state;
    using CRoutingEngine::m_waypoints;
};

// A test makes a route the navigated one by storing it in m_route, and ends that by resetting it.
// m_withRoute is separate, so navigation can be enabled while it reports that it has no route.
class Navigation : public CNavigationSys {
public:
    bool IsNavigationEnabled() const override { return bool(m_route); }
    bool IsNavigationWithRoute() const override { return m_withRoute; }
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    pz::shared_ptr<CRouteSys> m_route;
    bool m_withRoute = true;
};

class Service : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    Navigation m_navigation;
};

// The SDK makes the route API's objects the lists copy.
class Sdk : public qortest::FakeSdk {
public:
    int Produce(qor::IRouteSegment*& out) override { return Make(out, new qorImpl::CRouteSegment()); }
    int Produce(qor::IRouteInstruction*& out) override { return Make(out, new qorImpl::CRouteInstruction()); }
    int Produce(qor::IRoadInfo*& out) override { return Make(out, new qorImpl::TRoadInfo()); }
    int Produce(qor::ISignpostItem*& out) override { return Make(out, new qorImpl::CSignpostItem()); }

private:
    // Converts the concrete object to the interface the overload asks for and hands the raw
    // pointer to the caller. The result is 0, or -14 for a null object, the same code GetRoadInfo
    // gives below when the heap fails.
    template <class I, class C> static int Make(I*& out, C* made)
    {
        out = made;
        return made ? 0 : -14;
    }
};

using SegmentList = qorImpl::CObjListImpl<qor::IRouteSegment, qorImpl::CRouteSegment, qor::RouteSegment>;
using InstructionList =
    qorImpl::CObjListImpl<qor::IRouteInstruction, qorImpl::CRouteInstruction, qor::RouteInstruction>;
using LandmarkList = qorImpl::CObjListImpl<qor::ILandmark, qortest::FakeLandmark, qor::Landmark>;
using RoadList = qorImpl::CObjListImpl<qor::IRoadInfo, qorImpl::TRoadInfo, qor::RoadInfo>;

// Degrees to the engine's integer coordinates, 3200000 units to a degree: 45 becomes 144000000. In
// a Vec2 x is the longitude and y the latitude, the reverse of the order in the text's p= points.
int Units(double degrees) { return int(std::lround(degrees * 3200000.0)); }

// Builds one L line for a straight link along the parallel. The id holds the tile of the link's
// start point in its upper 32 bits and the number in its lower 32, so numbers need to differ only
// within a tile. Ten significant digits keep the coordinates from being cut to the stream's
// default six.
std::string Link(int number, double from, double to, const std::string& values)
{
    const pz::Vec2<int> first(Units(from), Units(kLatitude));
    const uint64 id = (uint64(qttools::CQTOps::m_QTDefs.GetTileId(first, -1)) << 32) | uint64(number);
    std::ostringstream out;
    out.precision(10);
    out << "L " << id << " class=5 " << values << " p=" << kLatitude << "," << from << " p=" << kLatitude << ","
        << to << "\n";
    return out.str();
}

// Two legs along 45 N from 10 E: leg 0 of 3 elements (departure, a turn, the arrival at waypoint
// 1), leg 1 of 4 (departure, two turns, the arrival at waypoint 2). Instructions 0 to 2 and 3 to 6.
std::string TwoLegs()
{
    // Each S line opens a leg between two waypoints, and the E lines after it become its
    // instructions in order: 22, 10, 24 for leg 0 and 23, 10, 11, 25 for leg 1. The tests rely on
    // these positions, so an added E line shifts the expected indexes after it.
    std::string text = "W 45 10\nW 45 10.0045\nW 45 10.009\nS 0 1\nE 22 type=0\nE 10 type=0\n";
    // The five links join end to end from 10.000 to 10.009, and leg 1 begins at 10.004. The path
    // links are stored from the destination backwards, so link 1 is m_pathLinks.back() and link 3,
    // the first of leg 1, is m_pathLinks[2].
    text += Link(1, 10.000, 10.002, "t=10,0,0 d=100,0,0 name=High_Street");
    text += "E 24 type=0\n" + Link(2, 10.002, 10.004, "t=20,0,0 d=200,0,0 name=Low_Road");
    text += "S 1 2\nE 23 type=0\nE 10 type=0\n" + Link(3, 10.004, 10.006, "t=30,0,0 d=300,0,0");
    text += "E 11 type=0\n" + Link(4, 10.006, 10.008, "t=40,0,0 d=400,0,0");
    text += "E 25 type=0\n" + Link(5, 10.008, 10.009, "t=50,0,0 d=500,0,0");
    return text;
}

// Returns the live element, so an edit through it shows in the next query on the route. The cast
// is unchecked: the instruction has to be below the entry count and its entry has to hold an
// element.
CRDRouteElement& ElementOf(Route& route, unsigned instruction)
{
    return static_cast<CRDRouteElement&>(*route.m_pathSegments[instruction].m_routeElement);
}

// Needs a base route, so it must not be called once a test has reset m_baseRoute.
CBaseRoute& ComputedOf(Route& route) { return static_cast<CBaseRoute&>(*route.m_baseRoute); }

// Keeps the low byte of each UTF-16 unit, which is right for ASCII texts alone; strings with other
// characters go through Text further down. A null pointer gives an empty string.
std::string Narrow(const pz::StringW& text)
{
    std::string out;
    for (const char16_t* p = text.GetPtr(); p && *p; ++p)
        out += char(*p);
    return out;
}

class RouteInstructions : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        qor::SDKPtr = &m_sdk;
        m_registry.reset(new qortest::ScopedRegistry());
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
    }
    // The navigation may hold the last reference to a test's route, whose own pointer is already
    // out of scope. Dropping it first destroys the route while the registry, the static data and
    // the SDK are still there. The SDK's cleanups likewise run before SDKPtr is cleared.
    void TearDown() override
    {
        m_service.m_navigation.m_route.reset();
        m_registry.reset();
        CRouteSys::ReleaseStaticData();
        m_sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        PlatformTest::TearDown();
    }
    // The three names pair with the three W lines of TwoLegs: leg 0 runs from Home to Shop, leg 1
    // from Shop to Work.
    pz::shared_ptr<Route> Make()
    {
        pz::shared_ptr<Route> route = pz::make_shared<Route>();
        EXPECT_TRUE(route->Describe(TwoLegs()));
        route->AddWaypoints({u"Home", u"Shop", u"Work"});
        return route;
    }

    Sdk m_sdk;
    Service m_service;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
};

TEST_F(RouteInstructions, SegmentsAndTheirInstructions)
{
    const pz::shared_ptr<Route> route = Make();
    ASSERT_EQ(route->m_pathSegments.size(), 7u);

    SegmentList segments;
    ASSERT_TRUE(route->PopulateSegmentsList(segments));
    ASSERT_EQ(segments.GetCount(), 2);
    // Leg 0 takes entries 0 to 2, so leg 1 begins at entry 3.
    const unsigned firsts[] = {0, 3};
    for (int leg = 0; leg < 2; ++leg) {
        const auto* segment = dynamic_cast<const qorImpl::CRouteSegment*>(segments.GetItem(leg));
        ASSERT_NE(segment, nullptr);
        pz::shared_ptr<CRouteSys> owner;
        unsigned index = 0;
        qorImpl::CRectangleGeographicArea area;
        bool incursCosts = true;
        qorImpl::CString text;
        int first = -1;
        qor::TimeDistance stored;
        segment->GetValues(owner, index, area, incursCosts, text, first, stored);
        EXPECT_EQ(first, int(firsts[leg])) << leg;
        EXPECT_EQ(index, unsigned(leg));
        EXPECT_EQ(owner.get(), route.get());
        // The engine's summary of the leg's first instruction, the leg's own time and area.
        pz::StringW summary;
        route->GetFormattedRouteItem(summary, CRoutingEngine::eRouteSummary, int(firsts[leg]));
        EXPECT_EQ(text.ConvertToString(0, text.GetLength()), Narrow(summary)) << leg;
        const IRDSegment& described = *route->m_baseRoute->GetDescription()->GetSegments()[size_t(leg)];
        qor::TimeDistance td;
        described.GetTimeDistance().Get(td);
        EXPECT_EQ(stored.unrestrictedDistance, td.unrestrictedDistance) << leg;
        EXPECT_GT(td.unrestrictedDistance, 0u);
        const pz::Envelope<int>& envelope = described.GetEnvelopeIN();
        EXPECT_LT(envelope.left, envelope.right) << leg;
        qorImpl::CCoordinates topLeft, bottomRight;
        area.GetTopLeft(topLeft);
        area.GetBottomRight(bottomRight);
        // The vertical names swap between the two types: the area's top left takes the envelope's
        // bottom, and its bottom right the envelope's top. Left and right keep their sides.
        EXPECT_DOUBLE_EQ(topLeft.GetLatitude(), envelope.bottom / 3200000.0) << leg;
        EXPECT_DOUBLE_EQ(topLeft.GetLongitude(), envelope.left / 3200000.0) << leg;
        EXPECT_DOUBLE_EQ(bottomRight.GetLatitude(), envelope.top / 3200000.0) << leg;
        EXPECT_DOUBLE_EQ(bottomRight.GetLongitude(), envelope.right / 3200000.0) << leg;
    }

    // Leg 2 is the first index past the two legs and 7 lies well beyond; both must give false and
    // leave the list empty.
    const struct {
        unsigned leg;
        bool result;
        std::vector<unsigned> indexes;
    } cases[] = {{0, true, {0, 1, 2}}, {1, true, {3, 4, 5, 6}}, {2, false, {}}, {7, false, {}}};
    for (const auto& c : cases) {
        InstructionList list;
        EXPECT_EQ(route->PopulateSegmentInstructions(list, c.leg), c.result) << c.leg;
        std::vector<unsigned> indexes;
        for (int i = 0; i < list.GetCount(); ++i) {
            pz::shared_ptr<CRouteSys> owner;
            unsigned index = 0;
            dynamic_cast<const qorImpl::CRouteInstruction*>(list.GetItem(i))->GetValues(owner, index);
            EXPECT_EQ(owner.get(), route.get());
            indexes.push_back(index);
        }
        EXPECT_EQ(indexes, c.indexes) << c.leg;
    }

    // A leg whose last entry lies before its first: nothing appended, yet an answer.
    route->m_pathSegments[3].m_legEnd = 1;
    InstructionList none;
    EXPECT_TRUE(route->PopulateSegmentInstructions(none, 1));
    EXPECT_EQ(none.GetCount(), 0);

    route->m_state = CRoutingEngine::Idle;
    SegmentList notReady;
    EXPECT_FALSE(route->PopulateSegmentsList(notReady));
    EXPECT_FALSE(route->PopulateSegmentInstructions(none, 0));
    // Ready again, so that the refusal below can come from the missing base route alone.
    route->m_state = CRoutingEngine::Ready;
    route->m_baseRoute.reset();
    EXPECT_FALSE(route->PopulateSegmentsList(notReady));
    EXPECT_EQ(notReady.GetCount(), 0);
}

TEST_F(RouteInstructions, ValidBitsIconsAndTurnIndex)
{
    const pz::shared_ptr<Route> route = Make();
    const struct {
        unsigned index;
        // A bit mask. In this table the two destinations, 2 and 6, have bit 0 alone, the other
        // entries in range bits 0 and 1 (3), and an index past the end has none.
        uint8 valid;
        int icon;
        // With skip, the search walks back from the index to the nearest ordinary turn. From 3 it
        // passes the departure and the intermediate destination and stops at 1; from 6 it stops at
        // 5; from 0 there is nothing before it, hence -1.
        int turn; // ComputeTurnIndex with skip
    } cases[] = {
        {0, 3, 6036, -1},     // the departure: the icon of its id; no ordinary entry at or before it
        {1, 3, 16028, 1},     // a right turn
        {2, 1, 6035, 1},      // an intermediate destination
        {3, 3, 6036, 1},      // the next leg's departure
        {5, 3, 16029, 5},     // a right-left turn
        {6, 1, 6034, 5},      // the final destination: the icon of the destination id
        {7, 0, -1, -1},       // out of range
    };
    for (const auto& c : cases) {
        EXPECT_EQ(route->GetValidInstructions(c.index), c.valid) << c.index;
        // 42 shows whether the call wrote the exit: an entry in range without a roundabout sets it
        // to -1, while index 7 leaves it alone.
        int exit = 42;
        EXPECT_EQ(route->GetInstructionIconIndex(c.index, exit), c.icon) << c.index;
        EXPECT_EQ(exit, c.index < 7 ? -1 : 42) << c.index;
        EXPECT_EQ(route->ComputeTurnIndex(int(c.index), true), c.turn) << c.index;
    }
    // Signposts add bit 3.
    for (const unsigned index : {1u, 6u}) {
        CRDSign* sign = new CRDSign();
        sign->m_strText = "A 7";
        ElementOf(*route, index).m_guidance.m_signs.m_signs.push_back(sign);
    }
    // The sign bit is worth 8 and joins what was there: 3 becomes 11 for the turn, 1 becomes 9 for
    // the destination.
    EXPECT_EQ(route->GetValidInstructions(1), 11);
    EXPECT_EQ(route->GetValidInstructions(6), 9);
    // Without skip the index comes back as given, even for a departure.
    EXPECT_EQ(route->ComputeTurnIndex(3, false), 3);
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(route->ComputeTurnIndex(7, false), -1);
        // Skipping from the departure runs off the front of the array, so the logged index is -1
        // and not the 0 that was passed in. The two log checks tell the calls apart by that
        // number.
        EXPECT_EQ(route->ComputeTurnIndex(0, true), -1);
        EXPECT_EQ(log.Matching("<SDK><CRouteSys::ComputeTurnIndex> Index 7 should be smaller than the array size 7").size(), 1u);
        EXPECT_EQ(log.Matching("Index -1 should be smaller than the array size 7").size(), 1u);
    }

    route->m_pathSegments[5].m_roundaboutExit = 2;
    int exit = 0;
    route->GetInstructionIconIndex(5, exit);
    EXPECT_EQ(exit, 2);

    // Navigated with a route, the first instruction shows the departure icon whatever its id.
    route->m_pathSegments[0].m_kind = 0x8A849B69u;
    m_service.m_navigation.m_route = route;
    EXPECT_EQ(route->GetInstructionIconIndex(0, exit), 6036);
    // The route is still the navigated one, but navigation now reports none, so the icon follows
    // the entry's changed kind again.
    m_service.m_navigation.m_withRoute = false;
    EXPECT_EQ(route->GetInstructionIconIndex(0, exit), 16028);
}

TEST_F(RouteInstructions, TextsNameTheWaypoints)
{
    const pz::shared_ptr<Route> route = Make();
    // The engine's own texts, fetched by naming the base class so that the override is bypassed.
    // The expected strings are built from them, which leaves the check on what the override adds
    // and not on the engine's wording.
    std::vector<std::string> engine;
    for (unsigned i = 0; i < 7; ++i) {
        pz::StringW text;
        ASSERT_TRUE(route->CRoutingEngine::GetTurnInstruction(text, i)) << i;
        engine.push_back(Narrow(text));
    }
    // Entry 2 ends leg 0 and entry 3 starts leg 1, so both name the same waypoint, Shop. The
    // ordinary turn at 1 keeps the engine's text unchanged.
    const struct {
        unsigned index;
        std::string expected;
    } cases[] = {
        {0, "Home."},
        {1, engine[1]},
        {2, engine[2] + "Shop."},
        {3, "Shop."},
        {6, engine[6] + "Work."},
    };
    for (const auto& c : cases) {
        pz::StringW text;
        EXPECT_TRUE(route->GetTurnInstruction(text, c.index)) << c.index;
        EXPECT_EQ(Narrow(text), c.expected) << c.index;
    }
    pz::StringW text;
    EXPECT_FALSE(route->GetTurnInstruction(text, 7));
    EXPECT_EQ(Narrow(text), "");

    // A valid public-transport route names its first and last waypoint only.
    const_cast<CPTRoute&>(route->m_baseRoute->GetPTRoute()).m_valid = true;
    // While the public-transport summary is valid, the intermediate destination gets no name, and
    // the last entry gets Shop, the waypoint at index 1, where the car route above gives Work.
    route->GetTurnInstruction(text, 2);
    EXPECT_EQ(Narrow(text), engine[2]);
    route->GetTurnInstruction(text, 6);
    EXPECT_EQ(Narrow(text), engine[6] + "Shop.");
    // Switched back so that the navigated case below is tested on a car route.
    const_cast<CPTRoute&>(route->m_baseRoute->GetPTRoute()).m_valid = false;

    // Navigated: the saved departure's name comes first.
    TWayPoint saved;
    // The waypoint list still begins with Home, so a text starting with Here can come from the
    // saved waypoint alone.
    saved.SetName(pz::StringW(u"Here"));
    route->m_gpsWaypoint = saved;
    m_service.m_navigation.m_route = route;
    route->GetTurnInstruction(text, 0);
    EXPECT_EQ(Narrow(text), "Here." + engine[0]);
}

TEST_F(RouteInstructions, EntryFactsCoordinatesAndRoads)
{
    const pz::shared_ptr<Route> route = Make();
    // The sevens must be overwritten. The flat map position becomes a point on the ground plane: x
    // stays x, the map's y moves to z, and the height y is 0.
    pz::Vec3<int> point(7, 7, 7);
    bool isWaypoint = false;
    int link = 7;
    ASSERT_TRUE(route->GetEntryInfo(2, point, isWaypoint, link));
    EXPECT_EQ(point.x, route->m_pathSegments[2].m_position.x);
    EXPECT_EQ(point.y, 0);
    EXPECT_EQ(point.z, route->m_pathSegments[2].m_position.y);
    EXPECT_TRUE(isWaypoint);
    EXPECT_EQ(link, route->m_pathSegments[2].m_linkIndex);
    EXPECT_FALSE(route->GetEntryInfo(7, point, isWaypoint, link));
    // The failed call leaves the outputs as they were, so the link index is still that of entry 2.
    EXPECT_EQ(link, route->m_pathSegments[2].m_linkIndex);

    qorImpl::CCoordinates coordinates(1.0, 2.0, 3.0);
    route->GetInstructionCoordinates(coordinates, 1);
    EXPECT_DOUBLE_EQ(coordinates.GetLatitude(), route->m_pathSegments[1].m_position.y / 3200000.0);
    EXPECT_DOUBLE_EQ(coordinates.GetLongitude(), route->m_pathSegments[1].m_position.x / 3200000.0);
    // Out of range, the coordinates are zeroed, altitude included, and not left at the values of
    // the call before.
    route->GetInstructionCoordinates(coordinates, 7);
    EXPECT_EQ(coordinates.GetLatitude(), 0.0);
    EXPECT_EQ(coordinates.GetLongitude(), 0.0);
    EXPECT_EQ(coordinates.GetAltitude(), 0.0);

    // Signposts and the junction model are emptied first, and stay empty out of range.
    CRDSign* sign = new CRDSign();
    sign->m_strText = "Centre";
    ElementOf(*route, 1).m_guidance.m_signs.m_signs.push_back(sign);
    qorImpl::CSignpostDetails details(false);
    {
        // The described roads carry no region: no country, and nothing to report.
        qortest::ScopedCaptureLog log;
        route->GetSignpostDetails(details, 1);
        EXPECT_EQ(details.GetItems().GetCount(), 1);
        EXPECT_EQ(details.GetCountryIsoCode(), 0u);
        EXPECT_EQ(log.Matching("RUNTIME ASSERTION").size(), 0u);
    }
    ElementOf(*route, 1).m_guidance.m_attributes.m_region = "DEU";
    route->GetSignpostDetails(details, 1);
    // The country code packs its letters with the first in the lowest byte: D is 0x44, E is 0x45
    // and U is 0x55, which gives 0x554544.
    EXPECT_EQ(details.GetCountryIsoCode(), 0x554544u);
    route->GetSignpostDetails(details, 7);
    EXPECT_EQ(details.GetItems().GetCount(), 0);
    qorImpl::CAbstractGeometry geometry;
    route->GetAbstractGeometry(geometry, 7);
    EXPECT_TRUE(geometry.IsEmpty());
    pz::StringW country(u"XYZ");
    route->GetCountryCodeISO(country, 7);
    EXPECT_EQ(Narrow(country), "");

    // The names of the road taken at instruction 1; the list keeps what it held.
    auto& attributes = static_cast<CRDRouteElement&>(*route->m_pathSegments[1].m_routeElement).m_guidance.m_attributes;
    DBReader::TLinkName name;
    name.m_strName = pz::StringW(u"High Street");
    name.m_uiKind = 3;
    attributes.m_names.push_back(name);
    RoadList roads;
    roads.AddItem(-1)->Assign(qorImpl::TRoadInfo(pz::StringW(u"Old"), qor::ERoadShieldType::Invalid));
    // An index out of range gives -15 and must add nothing, which the count of 2 after the next
    // call confirms: the old road plus one new name.
    EXPECT_EQ(route->GetRoadInfo(roads, 7), -15);
    ASSERT_EQ(route->GetRoadInfo(roads, 1), 0);
    ASSERT_EQ(roads.GetCount(), 2);
    EXPECT_EQ(roads.GetItem(1)->GetRoadName().ConvertToString(0, -1), "High Street");
    EXPECT_EQ(roads.GetItem(1)->GetShieldType(), qor::ERoadShieldType::Federal);
    // The arrival has no road names. That counts as success, and the list stays at 2.
    EXPECT_EQ(route->GetRoadInfo(roads, 2), 0);
    EXPECT_EQ(roads.GetCount(), 2);
    {
        // The same call that gave 0 above must report -14 when its allocations fail. The inner
        // scope ends the faults before the test's objects are torn down.
        const pz::MemMgr::PFaultPlan plan = qortest::ScopedHeapFaults::AtLeast(1);
        qortest::ScopedHeapFaults faults(plan);
        EXPECT_EQ(route->GetRoadInfo(roads, 1), -14);
    }
}

// A signpost of 12 items, read through the route's own instruction: the instruction keeps all of
// them, while the navigation's instruction shows 8 of the same signs and leaves them whole.
TEST_F(RouteInstructions, AnInstructionReadsEveryItemOfItsSignpost)
{
    const pz::shared_ptr<Route> route = Make();
    CRDSigns& signs = ElementOf(*route, 1).m_guidance.m_signs;
    for (int i = 0; i < 12; ++i) {
        CRDSign* sign = new CRDSign();
        sign->m_strText = ("S" + std::to_string(i)).c_str();
        signs.m_signs.push_back(sign);
    }
    InstructionList list;
    ASSERT_TRUE(route->PopulateSegmentInstructions(list, 0));
    ASSERT_EQ(list.GetCount(), 3);
    const qor::IRouteInstruction& instruction = *list.GetItem(1);
    EXPECT_TRUE(instruction.HasSignpostInfo());
    const qor::IList<qor::ISignpostItem>& items = instruction.GetSignpostDetails().GetItems();
    ASSERT_EQ(items.GetCount(), 12);
    EXPECT_EQ(items.GetItem(11)->GetText().ConvertToString(0, -1), "S11");

    struct Shown : qorImpl::CNavigationInstruction {
        Shown() : CNavigationInstruction(nullptr) {}
    } shown;
    // This hands over the route's own sign object, not a copy, so cutting the shown list to 8 by
    // shortening the source would also shorten what the route's instruction reads. The size check
    // below guards against that.
    shown.SetSignpostDetails(&signs, u"DEU");
    EXPECT_EQ(shown.GetSignpostDetails().GetItems().GetCount(), 8);
    EXPECT_EQ(signs.GetSigns().size(), 12u);
    const qor::IRouteInstruction& again = *list.GetItem(1);
    EXPECT_EQ(again.GetSignpostDetails().GetItems().GetCount(), 12);
    // The earlier instruction could answer from what it had already read. A second list makes new
    // instructions, which have to read the signs after the navigation's instruction used them.
    InstructionList fresh;
    ASSERT_TRUE(route->PopulateSegmentInstructions(fresh, 0));
    EXPECT_EQ(fresh.GetItem(1)->GetSignpostDetails().GetItems().GetCount(), 12);

    // The texts are the route's own.
    pz::StringW turn;
    ASSERT_TRUE(route->GetTurnInstruction(turn, 1));
    EXPECT_EQ(instruction.GetTurnInstruction().ConvertToString(0, -1), Narrow(turn));
}

TEST_F(RouteInstructions, LegFlagsAndRouteFacts)
{
    const pz::shared_ptr<Route> route = Make();
    EXPECT_TRUE(route->IsCommonInstruction(1));
    EXPECT_FALSE(route->IsCommonInstruction(7));
    EXPECT_TRUE(route->IsCommonSegment(3));
    EXPECT_FALSE(route->IsCommonSegment(4)); // no leg recorded in a turn entry
    EXPECT_FALSE(route->IsStationWalk(0));
    // The answer and the output are separate: the call returns false and still sets the flag to
    // true.
    bool significant = false;
    EXPECT_FALSE(route->GetIsSignificant(4, significant));
    EXPECT_TRUE(significant);

    // A leg is recorded at its first entry, so leg 1 is reached through entry 3. The edits to its
    // type below therefore change the answers for that index.
    auto& leg1 = static_cast<CRDSegment&>(*route->m_pathSegments[3].m_segment);
    leg1.m_segmentType = 2;
    EXPECT_TRUE(route->IsStationWalk(3));
    // In public-transport mode the type decides what is common: the leg with type 2 is not and
    // with type 1 is, and the instruction becomes common once its element is marked as public
    // transport.
    route->GetPreferences().SetTransportMode(qor::ERouteTransportMode_PublicTransport);
    EXPECT_FALSE(route->IsCommonSegment(3));
    EXPECT_FALSE(route->IsCommonInstruction(1));
    ElementOf(*route, 1).m_elementType = IRDRouteElement::EETPublicTransport;
    EXPECT_TRUE(route->IsCommonInstruction(1));
    leg1.m_segmentType = 1;
    EXPECT_TRUE(route->IsCommonSegment(3));

    EXPECT_FALSE(route->GetIncursCosts());
    const TLinkPathData& first = route->m_pathLinks.back();
    // The flag is part of the match: the same id is found with true and not with false. The
    // description numbers its links 1 to 5, so adding 100 to the low half names a link that is not
    // on the path.
    EXPECT_TRUE(route->IsLinkOnRoute(uint32(first.m_linkIdLow), uint32(first.m_linkIdHigh), true));
    EXPECT_FALSE(route->IsLinkOnRoute(uint32(first.m_linkIdLow), uint32(first.m_linkIdHigh), false));
    EXPECT_FALSE(route->IsLinkOnRoute(uint32(first.m_linkIdLow) + 100, uint32(first.m_linkIdHigh), true));

    // One toll link, here the first of leg 1, is enough for the whole route to incur costs.
    static_cast<CRDRouteLink&>(*route->m_pathLinks[2].m_routeLink).m_attributes.m_bTollway = 1;
    EXPECT_TRUE(route->GetIncursCosts());
    // The value needs more than 32 bits, so a result cut to 32 would come back as 7 and fail the
    // check.
    ComputedOf(*route).m_linkUniqueUUID = 0x500000007ull;
    ComputedOf(*route).m_linkUniqueUUIDIsInverse = true;
    ComputedOf(*route).SetMaxCostDiffFromOptimal(90);
    EXPECT_EQ(route->GetRouteUniqueLinkUUID(), 0x500000007ull);
    EXPECT_TRUE(route->GetRouteUniqueLinkInverse());
    EXPECT_EQ(route->GetMaxDiffCostFromOptimal(), 90u);

    route->m_baseRoute.reset();
    // The toll link is still among the path links, yet without a base route the answer is false.
    EXPECT_FALSE(route->GetIncursCosts());
    EXPECT_EQ(route->GetRouteUniqueLinkUUID(), 0u);
    EXPECT_FALSE(route->GetRouteUniqueLinkInverse());
    EXPECT_EQ(route->GetMaxDiffCostFromOptimal(), 0u);
}

std::vector<std::string> Names(const LandmarkList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetItem(i)->GetName().ConvertToString(0, -1));
    return names;
}

TEST_F(RouteInstructions, Waypoints)
{
    const pz::shared_ptr<Route> route = Make();
    LandmarkList all;
    route->GetWaypoints(all, -1);
    EXPECT_EQ(Names(all), (std::vector<std::string>{"Home", "Shop", "Work"}));
    LandmarkList leg;
    route->GetWaypoints(leg, 1);
    EXPECT_EQ(Names(leg), (std::vector<std::string>{"Shop", "Work"}));
    LandmarkList none;
    route->GetWaypoints(none, 2);
    EXPECT_EQ(none.GetCount(), 0);

    // Lies 0.0002 degrees north of the road at 10.007, within leg 1, so it belongs between Shop
    // and Work.
    qortest::FakeLandmark via;
    via.SetName(qorImpl::CString(u"Via", 3));
    via.GetCoordinates().Set(kLatitude + 0.0002, 10.007, 0.0);
    LandmarkList withVia;
    EXPECT_EQ(route->GetWaypoints(withVia, via), 0);
    EXPECT_EQ(Names(withVia), (std::vector<std::string>{"Home", "Shop", "Via", "Work"}));

    // Navigated, the list has lost the departure: inserted at the leg's index.
    const pz::shared_ptr<Route> moving = Make();
    moving->ConvertToNavigationRoute();
    m_service.m_navigation.m_route = moving;
    LandmarkList navigated;
    // The same leg 1 needs a different position here. The full list Home, Shop, Work takes the new
    // waypoint at 2, one past the leg's index; without Home the list is Shop, Work and it goes in
    // at 1.
    EXPECT_EQ(moving->GetWaypoints(navigated, via), 0);
    EXPECT_EQ(Names(navigated), (std::vector<std::string>{"Shop", "Via", "Work"}));
    // Its legs start at the saved departure, then at the waypoints left.
    LandmarkList first, second;
    moving->GetWaypoints(first, 0);
    moving->GetWaypoints(second, 1);
    EXPECT_EQ(Names(first), (std::vector<std::string>{"Home", "Shop"}));
    EXPECT_EQ(Names(second), (std::vector<std::string>{"Shop", "Work"}));
    // A leg past the waypoint list (the route's markers name a third leg, the list holds two
    // waypoints): nothing inserted.
    m_service.m_navigation.m_route.reset();
    // The route is no longer navigated, and its list shrinks to Home and Shop. The point at 10.007
    // falls on link 4, which is m_pathLinks[1], so the marker of 3 set below asks for a position
    // the two waypoints cannot offer. The call gives -12 but still fills in the existing
    // waypoints.
    route->m_waypoints.DeleteWaypoint(2);
    route->m_pathLinks[2].m_waypointIndex = 2;
    route->m_pathLinks[1].m_waypointIndex = 3;
    route->m_pathLinks[0].m_waypointIndex = 3;
    qortest::FakeLandmark late;
    late.GetCoordinates().Set(kLatitude + 0.0002, 10.007, 0.0);
    LandmarkList past;
    EXPECT_EQ(route->GetWaypoints(past, late), -12);
    EXPECT_EQ(Names(past), (std::vector<std::string>{"Home", "Shop"}));

    // A route that is not ready gives -11, which differs from the -12 for a leg past the list.
    route->m_state = CRoutingEngine::Idle;
    LandmarkList off;
    EXPECT_EQ(route->GetWaypoints(off, via), -11);
}

using AlertList = qorImpl::CPTAlertList;
using OfferList = qorImpl::CPTBuyTicketInformationList;

// Length -1 takes the whole string. The result is UTF-8, as the euro sign in the fare check shows,
// so unlike Narrow it suits names beyond ASCII.
std::string Text(const qor::IString& text) { return text.ConvertToString(0, -1); }

pz::shared_ptr<IRDPTTranslation> Translation(const char* text, const char* language)
{
    return pz::make_shared<CRDPTTranslation>(pz::StringA(text), pz::StringA(language));
}

// The ride facts of leg 1 made a public-transport ride; the route's summary made valid.
TEST_F(RouteInstructions, PublicTransportDetails)
{
    const pz::shared_ptr<Route> route = Make();
    // Every output starts with a stale value, to prove that a car route clears them and does not
    // merely skip them.
    qorImpl::CString fare(u"old", 3);
    bool valid = true, respects = true;
    uint16 frequency = 5;
    OfferList offers;
    // A car route: an answer, with nothing in it.
    EXPECT_TRUE(route->GetPTInformationRoute(fare, frequency, respects, valid, offers));
    EXPECT_FALSE(valid);
    EXPECT_EQ(Text(fare), "");
    EXPECT_EQ(frequency, 0);
    EXPECT_EQ(offers.GetCount(), 0);

    CPTRoute& summary = const_cast<CPTRoute&>(route->m_baseRoute->GetPTRoute());
    summary.m_valid = true;
    summary.m_fare = pz::StringA("2,80 \xE2\x82\xAC");
    summary.m_frequency = 12;
    summary.m_respectsAllConditions = true;
    // Part index 200 does not fit a signed byte, where it would turn into -56; the list of int
    // must still show 200.
    for (const std::vector<uint8>& parts : {std::vector<uint8>{0, 2}, std::vector<uint8>{200}}) {
        auto offer = pz::make_shared<CPTBuyTicketData>();
        offer->m_url = pz::StringA(parts.size() == 2 ? "https://a.example/t" : "https://b.example/t");
        offer->m_solutionPartIndexes.assign(parts.begin(), parts.end());
        summary.m_buyTicketData.push_back(offer);
    }
    respects = false;
    ASSERT_TRUE(route->GetPTInformationRoute(fare, frequency, respects, valid, offers));
    EXPECT_TRUE(valid);
    EXPECT_TRUE(respects);
    EXPECT_EQ(Text(fare), "2,80 \xE2\x82\xAC");
    EXPECT_EQ(frequency, 12);
    ASSERT_EQ(offers.GetCount(), 2);
    auto parts = [](const qor::IList<int>& list) {
        std::vector<int> out;
        for (int i = 0; i < list.GetCount(); ++i)
            out.push_back(*list.GetItem(i));
        return out;
    };
    EXPECT_EQ(Text(offers.GetItem(0)->GetBuyTicketURL()), "https://a.example/t");
    EXPECT_EQ(parts(offers.GetItem(0)->GetSolutionPartIndexes()), (std::vector<int>{0, 2}));
    EXPECT_EQ(parts(offers.GetItem(1)->GetSolutionPartIndexes()), (std::vector<int>{200}));

    qorImpl::CString name, shortName, routeUrl, agency, phone, agencyUrl, fareUrl, from, towards;
    qorImpl::CTime arrival, departure;
    int arrivalDelay = 1, departureDelay = 1, block = 0;
    bool wheelchair = false, bicycle = false, stay = false;
    qor::Rgba colour, textColour;
    qor::ETransitType transit = qor::ETT_Walk;
    qor::ERealtimeStatus status = qor::ERS_OnTime;
    AlertList alerts;
    // The lambda captures by reference, so all calls write to the same variables and a refused
    // call can be checked for leaving them untouched.
    auto ask = [&](int first) {
        return route->GetPTInformation(first, name, shortName, routeUrl, agency, phone, agencyUrl, fareUrl, from,
                                       towards, arrival, arrivalDelay, departure, departureDelay, wheelchair, bicycle,
                                       stay, block, colour, textColour, transit, status, alerts);
    };
    // A walking leg has no ride facts.
    EXPECT_FALSE(ask(3));
    EXPECT_EQ(arrivalDelay, 1);

    auto& leg = static_cast<CRDSegment&>(*route->m_pathSegments[3].m_segment);
    // Type 1 turns the walking leg into a ride; without it the facts filled in below would not be
    // reported.
    leg.m_segmentType = 1;
    CRDPTInformation& ride = leg.m_ptInformation;
    // The literal is split because e is a hex digit: written in one piece, the escape would run on
    // into it. The two UTF-8 bytes form one character, so the length checked later is 13 and not
    // 14.
    ride.m_strName = "Stra\xC3\x9F" "enbahn 4";
    ride.m_strLineTowards = "Nord";
    // The stored delay is the unsigned 16-bit form of a negative one: 65476 - 65536 = -60, a
    // minute early.
    ride.m_nArrivalDelayS = 65476;
    ride.m_nDepartureDelayS = 30;
    ride.m_bHasBicycleSupport = true;
    ride.m_nLineBlockID = 17;
    ride.m_nLineColor = 0xFF0000FFu;
    ride.m_nTransitType = IRDPTInformation::eTransitTram;
    ride.m_nRealtimeStatus = IRDPTInformation::eRealtimeDelayed;
    ride.m_arrivalTime = pz::Time(int64(5000000));
    // Filling the URL translations alone shows that the three kinds of translation stay apart: the
    // header and description counts must remain 0.
    auto alert = pz::make_shared<CRDPTAlert>();
    alert->m_urlTranslations.push_back(Translation("https://x.example/de", "de"));
    alert->m_urlTranslations.push_back(Translation("https://x.example/en", "en"));
    ride.m_alerts.push_back(alert);

    EXPECT_FALSE(ask(4)); // no leg recorded at a turn
    ASSERT_TRUE(ask(3));
    EXPECT_EQ(Text(name), "Stra\xC3\x9F" "enbahn 4");
    EXPECT_EQ(name.GetLength(), 13);
    EXPECT_EQ(Text(towards), "Nord");
    EXPECT_EQ(arrivalDelay, -60);
    EXPECT_EQ(departureDelay, 30);
    EXPECT_TRUE(bicycle);
    EXPECT_EQ(block, 17);
    EXPECT_EQ(colour, qor::Rgba(0xFF, 0, 0, 0xFF));
    EXPECT_EQ(transit, qor::ETT_Tram);
    EXPECT_EQ(status, qor::ERS_Delay);
    EXPECT_EQ(arrival.GetTime().GetTime(), 5000000);
    ASSERT_EQ(alerts.GetCount(), 1);
    const qorImpl::CPTAlert* copied = alerts.GetItem(0);
    ASSERT_EQ(copied->GetCountUrlTranslations(), 2);
    EXPECT_EQ(Text(copied->GetUrlTranslation(1)->GetText()), "https://x.example/en");
    EXPECT_EQ(Text(copied->GetUrlTranslation(1)->GetLanguage()), "en");
    EXPECT_EQ(copied->GetCountHeaderTextTranslations(), 0);
    EXPECT_EQ(copied->GetCountDescriptionTextTranslations(), 0);

    // The leg is still a ride with all its facts, but an invalid route summary is enough to refuse
    // them.
    summary.m_valid = false;
    EXPECT_FALSE(ask(3));

    // The stop of a public-transport instruction.
    qorImpl::CString stop, platform;
    EXPECT_FALSE(route->GetPTInformationBase(4, stop, platform, arrival, departure, wheelchair));
    CRDRouteElement& element = ElementOf(*route, 4);
    // The stop is read from the element, not from a leg, so entry 4 can answer although no leg is
    // recorded there. The route summary is still invalid at this point and does not prevent it.
    element.m_elementType = IRDRouteElement::EETPublicTransport;
    element.m_guidance.m_ptInformation.m_strName = "Hauptbahnhof";
    element.m_guidance.m_ptInformation.m_strPlatformCode = "3b";
    element.m_guidance.m_ptInformation.m_bHasWheelchairSupport = true;
    wheelchair = false;
    ASSERT_TRUE(route->GetPTInformationBase(4, stop, platform, arrival, departure, wheelchair));
    EXPECT_EQ(Text(stop), "Hauptbahnhof");
    EXPECT_EQ(Text(platform), "3b");
    EXPECT_TRUE(wheelchair);
    EXPECT_FALSE(route->GetPTInformationBase(7, stop, platform, arrival, departure, wheelchair));
}

} // namespace RouteSysInstructions_test
} // namespace
