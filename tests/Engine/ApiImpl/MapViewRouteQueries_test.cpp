// The map view's route and address queries: the closest shown route within 3 mm of this view's
// own scale with its distances, times and elevation, the route match as a selected landmark, the
// closest address and city, the opposite carriageway of the navigation match, and distance and
// bearing.
#include "support/AddressFormatCountries.h"
#include "support/ShownRoutes.h"
#include "support/InfoToolLabelsFixture.h"
#include "support/LegacyRouteBuilder.h"
#include "support/LinkProviderTestSupport.h"
#include "support/TownLinksFixture.h"

#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/SDK/SDKInternal.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/NodeWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MapViewRouteQueries_test {

using qortest::Utf8;

std::string ApiName(const qor::ILandmark& landmark)
{
    return QString::fromUtf16(landmark.GetName().GetData(), landmark.GetName().GetLength()).toStdString();
}

// A route at a scripted distance (map units) from any point, with its nearest point, its answers
// to the destination and its time-distance records; it records the elevation asked of it.
class QueryRoute : public CRouteSys {
public:
    int GetDistanceFromRoute(const pz::Vec2<int>&, int& instruction, int* pathLink, pz::Vec2<int>* near) const override
    {
        if (near)
            *near = pz::Vec2<int>(INT_MAX, INT_MAX);
        if (distance < 0)
            return -1;
        instruction = 0;
        if (pathLink)
            *pathLink = 0;
        if (near)
            *near = nearest;
        return distance;
    }
    int GetDistanceToDest(const qor::ICoordinates&, unsigned& metres) const override
    {
        if (distanceError == 0)
            metres = unsigned(toDestination);
        return distanceError;
    }
    int GetTimeToDest(const qor::ICoordinates&, unsigned& seconds) const override
    {
        if (timeError == 0)
            seconds = unsigned(toDestinationTime);
        return timeError;
    }
    TTimeDistance GetTimeDistance(bool remaining) const override { return remaining ? ahead : whole; }
    const qor::IRouteTerrainProfile* GetTerrainProfile() const override { return hasProfile ? this : nullptr; }
    int GetElevation(int at, float& value) const override
    {
        askedElevation = at;
        if (!elevationReadable)
            return -12;
        value = 12.5f;
        return 0;
    }

    int distance = 0;
    pz::Vec2<int> nearest;
    int toDestination = 700, toDestinationTime = 70;
    int distanceError = 0, timeError = 0;
    TTimeDistance ahead = Record(600, 400, 60, 40);
    TTimeDistance whole = Record(900, 300, 0, 0);
    bool hasProfile = false, elevationReadable = true;
    mutable int askedElevation = -1;

    static TTimeDistance Record(uint32 d0, uint32 d1, uint32 t0, uint32 t1)
    {
        TTimeDistance td;
        td.unrestrictedDistance = d0;
        td.restrictedDistance = d1;
        td.unrestrictedTime = t0;
        td.restrictedTime = t1;
        return td;
    }
};

// A route object over a described route with its legacy containers and map tools at the
// equator: it answers the distance queries itself.
class DescribedRoute : public CRouteSys {
public:
    explicit DescribedRoute(const std::string& text)
    {
        m_state = CRoutingEngine::Ready;
        std::string error;
        m_baseRoute = qortest::DescribedRoute(text, m_pathSegments, m_pathLinks, &error);
        EXPECT_EQ(error, "");
        CRoutingEngine::m_dbTools = CDBTools::CreateInstance(DBReader::eDBAccessShared, (DBReader::CDBReader*)nullptr);
        CWGS84Utils utils;
        utils.Init(INT_MAX, 1.0);
        CRoutingEngine::m_dbTools->SetWGS84Utils(utils);
    }
};

class MatchSys : public CNavigationSys {
public:
    bool GetCurrentNavigationMatchInfo(pz::Vec2<int>& p, int& h, uint64& link, int& provider) const override
    {
        if (!matched)
            return false;
        p = position;
        h = heading;
        link = linkId;
        provider = 0;
        return true;
    }
    bool matched = false;
    pz::Vec2<int> position;
    int heading = 0;
    uint64 linkId = 0;
};

class MatchNavigation : public qorImpl::CNavigationService {
public:
    explicit MatchNavigation(MatchSys* sys) : m_sys(sys) {}
    CNavigationSys* GetNavigationSys() override { return m_sys; }

private:
    MatchSys* m_sys;
};

// A scene view that also tells of the view's refreshes.
class RefreshView : public qortest::LabelsView {
public:
    explicit RefreshView(qortest::Heard& heard) : LabelsView(heard), m_journal(heard) {}
    void SetForceUpdateFlag() override { m_journal.push_back("refresh"); }
    // Takes the highlights' layers without drawing them.
    long CreateCustomElementInObject(const ILayerCustomization&, long, unsigned int) override { return ++m_layers; }

private:
    qortest::Heard& m_journal;
    long m_layers = 100;
};

class RouteQueries : public qortest::InfoToolLabelsTest {
protected:
    void TearDown() override
    {
        if (m_tool)
            m_tool->RoutesCollection()->RemoveAll();
        if (sdk_internal::TCollection* registry = sdk_internal::TCollection::Get())
            registry->m_pNavigationService.reset();
        m_toolbox.Close();
        DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
        m_town.Close();
        // A default landmark a notice made must not stand in for a refused one in later tests.
        qor::ApiObject<qor::ILandmark, true>::reset_default();
        InfoToolLabelsTest::TearDown();
    }
    // Attached at 254 dpi (10 pixels a millimetre) with world-to-screen factor (0: none).
    RefreshView& AttachAt(float factor)
    {
        m_host.dpi = 254;
        qorImpl::CScreen* screen = MakeScreen(m_host);
        EXPECT_EQ(m_tool->AttachRenderingArea(*screen, *m_camera, {0.f, 0.f, 1.f, 1.f}), 0);
        auto view = pz::make_shared<RefreshView>(m_heard);
        view->factor = factor;
        m_realView = m_tool->Swap(view);
        m_labels = view.get();
        m_heard.clear();
        return *view;
    }
    pz::shared_ptr<QueryRoute> Show(int distance, int resultType = 0)
    {
        const auto route = pz::make_shared<QueryRoute>();
        route->distance = distance;
        if (resultType == 1) {
            qorImpl::CListImpl<int, int> ranges;
            ranges.AppendItem(600);
            route->GetPreferences().SetRouteRanges(ranges, 100);
        }
        EXPECT_EQ(qortest::ShowRoute(*m_tool->RoutesCollection(), route), 0);
        return route;
    }
    struct TAnswers {
        int toDestination = -1, fromStart = -1, timeToDestination = -1, timeFromStart = -1;
        float elevation = -1.f;
    };
    bool Closest(TAnswers& a, const qorImpl::CCoordinates& point = qorImpl::CCoordinates(0.0, 0.0, 0.0))
    {
        return m_tool->GetDistanceOnClosestRoute(point, a.toDestination, a.fromStart, a.timeToDestination,
                                                 a.timeFromStart, a.elevation);
    }
    MatchSys& Navigation()
    {
        sdk_internal::TCollection::Get()->m_pNavigationService.reset(new MatchNavigation(&m_sys));
        return m_sys;
    }

    // The selection holds name before the "earlier" landmark the test put there, and the journal
    // what was heard: the general notice first, then the landmarks (shown by their first word).
    void ExpectPutFirst(const std::string& name, const qortest::Heard& heard)
    {
        const qor::IList<qor::ILandmark>& selection = Tool().GetLmkList();
        ASSERT_EQ(selection.GetCount(), 2);
        EXPECT_EQ(ApiName(*selection.GetItem(0)), name);
        EXPECT_EQ(ApiName(*selection.GetItem(1)), "earlier");
        qortest::Heard words;
        for (const std::string& entry : m_heard)
            words.push_back(entry.substr(0, entry.find(' ')));
        EXPECT_EQ(words, heard);
    }
    // The links in the test towns' tile, the map the view's queries read.
    void PutTown(const std::vector<qortest::TTownLink>& links)
    {
        m_toolbox.Close();
        ASSERT_TRUE(m_town.OpenJson(qortest::OneRegionRoutingJson(qortest::TownLinksJson(links)))) << m_town.Error();
        ASSERT_TRUE(m_toolbox.Open(m_town.Reader()));
    }
    // The link's id: its tile grid id above its record offset.
    uint64 LinkId(const std::string& name) const { return m_town.Id(name); }

    MatchSys m_sys;
    qortest::RoutingMapTree m_town;
    qortest::CustomizationToolbox m_toolbox;
};

// A one-way link through the town's centre metres east of it (on a fresh toolbox's plane),
// travelled along heading, 100 m each way, digitised twice when twice is set.
qortest::TTownLink Carriageway(const std::string& name, double east, double heading, bool twice = true)
{
    const CWGS84Utils plane = qortest::LocalPlaneAt(INT_MAX);
    const pz::Vec2<int> at = qortest::PlaneTowards(plane, qortest::TownTilePoint(20000, 20000), 90, east);
    qortest::TTownLink l;
    l.name = name;
    l.points = {qortest::PlaneTowards(plane, at, heading + 180, 100), qortest::PlaneTowards(plane, at, heading, 100)};
    l.oneWay = 1;
    l.masterValue = twice ? 0x20 : 0;
    return l;
}

// 3 mm at 10 pixels a millimetre over the world-to-screen factor, x 32, truncated, at least 5;
// a view with no factor of its own (not attached, or its scene view has none) takes 5, whatever
// the SDK's current view shows.
TEST_F(RouteQueries, ThresholdFromThisViewsOwnScale)
{
    // Another view, current in the SDK, with a scale of its own that must not count here.
    m_host.dpi = 254;
    auto other = pz::make_shared<qortest::LabelsView>(m_heard);
    other->factor = 1.f;
    AttachOver(other, {0.f, 0.f, 1.f, 1.f});
    qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
    ASSERT_TRUE(m_view->GetWTS().valid);
    ASSERT_EQ(qorImpl::SDK::GetCurrentMapView(), m_view.get());

    EXPECT_EQ(m_tool->ClosestRouteThreshold(), 5) << "not attached";
    RefreshView& view = AttachAt(0.f);
    // Attaching made this view the current one: the other is current again.
    qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
    ASSERT_EQ(qorImpl::SDK::GetCurrentMapView(), m_view.get());
    EXPECT_EQ(m_tool->ClosestRouteThreshold(), 5) << "no factor";
    const struct {
        float factor;
        int threshold;
    } cases[] = {
        {1.f, 960}, {48.f, 20}, {7.f, 137}, {200.f, 5}, {1000.f, 5},
    };
    for (const auto& c : cases) {
        view.factor = c.factor;
        EXPECT_EQ(m_tool->ClosestRouteThreshold(), c.threshold) << c.factor;
    }
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
    // The other view goes while the services its scene view was made with still run.
    m_view->Swap(m_realSceneView);
    m_realSceneView.reset();
    m_view.reset();
}

TEST_F(RouteQueries, ClosestRouteDistancesTimesAndElevation)
{
    AttachAt(1.f); // threshold 960
    TAnswers a;
    EXPECT_FALSE(Closest(a)) << "no route";

    const auto route = Show(100);
    route->hasProfile = true;
    ASSERT_TRUE(Closest(a));
    EXPECT_EQ(a.toDestination, 700);
    EXPECT_EQ(a.fromStart, 1000 - 700) << "the remaining record's two distance parts";
    EXPECT_EQ(a.timeToDestination, 70);
    EXPECT_EQ(a.timeFromStart, 100 - 70);
    EXPECT_EQ(route->askedElevation, 1200 - 700) << "along the whole route";
    EXPECT_FLOAT_EQ(a.elevation, 12.5f);

    route->elevationReadable = false;
    a = TAnswers();
    ASSERT_TRUE(Closest(a));
    EXPECT_EQ(a.elevation, 0.f) << "an elevation that cannot be read";
    route->hasProfile = false;
    a = TAnswers();
    ASSERT_TRUE(Closest(a));
    EXPECT_EQ(a.elevation, 0.f) << "no terrain profile";
}

// Routes are examined from the last added; a route only takes over when strictly nearer and
// strictly within the threshold; ranges (result type 1) and unmeasured routes take no part.
TEST_F(RouteQueries, WhichRouteIsClosest)
{
    AttachAt(1.f); // threshold 960
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> routes; // distance, result type
        int chosen;                              // index, -1 none
    } cases[] = {
        {"equal distances: the last added", {{100, 0}, {100, 0}}, 1},
        {"the nearer one first", {{50, 0}, {100, 0}}, 0},
        {"a nearer range skipped", {{100, 0}, {10, 1}}, 0},
        {"unmeasured skipped", {{-1, 0}, {300, 0}}, 1},
        {"the threshold itself is outside", {{960, 0}}, -1},
        {"just inside", {{959, 0}}, 0},
        {"only a range", {{10, 1}}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_tool->RoutesCollection()->RemoveAll();
        for (size_t i = 0; i < c.routes.size(); ++i)
            Show(c.routes[i].first, c.routes[i].second)->toDestination = int(i) * 10;
        TAnswers a;
        EXPECT_EQ(Closest(a), c.chosen >= 0);
        EXPECT_EQ(a.toDestination, c.chosen >= 0 ? c.chosen * 10 : -1);
    }
}

// Over a route that measures itself: three links of 111 m (0.001 degree) eastwards along the
// equator, the point half-way along the second; what is left of it and the third link.
TEST_F(RouteQueries, ClosestRouteMeasuredByTheRouteItself)
{
    AttachAt(1.f);
    const auto route = pz::make_shared<DescribedRoute>(
        "W 0 -0.001\nW 0 0.002\nS 0 1\nE 22\nE 25\n"
        "L 1 class=5 t=11,0,0 d=111,0,0 p=0,-0.001 p=0,0\n"
        "L 2 class=5 t=11,0,0 d=111,0,0 p=0,0 p=0,0.001\n"
        "L 3 class=5 t=11,0,0 d=111,0,0 p=0,0.001 p=0,0.002\n");
    ASSERT_EQ(qortest::ShowRoute(*m_tool->RoutesCollection(), route), 0);
    TAnswers a;
    ASSERT_TRUE(Closest(a, qorImpl::CCoordinates(0.0, 0.0005, 0.0)));
    EXPECT_NEAR(a.toDestination, 111 + 111 - 55.6, 1.0);
    EXPECT_EQ(a.fromStart, 333 - a.toDestination);
    EXPECT_NEAR(a.timeToDestination, 11 + 11 * (1.0 - 55.6 / 111.0), 1.0);
    EXPECT_EQ(a.timeFromStart, 33 - a.timeToDestination);
    // 0.001 degree north of the route: beyond 3 mm at this scale.
    EXPECT_FALSE(Closest(a, qorImpl::CCoordinates(0.001, 0.0005, 0.0)));
}

TEST_F(RouteQueries, ClosestRouteThatCannotAnswerLeavesTheOutputs)
{
    AttachAt(1.f);
    const auto route = Show(100);
    for (const bool distanceFails : {true, false}) {
        route->distanceError = distanceFails ? -18 : 0;
        route->timeError = distanceFails ? 0 : -18;
        TAnswers a;
        EXPECT_FALSE(Closest(a));
        EXPECT_EQ(a.toDestination, -1);
        EXPECT_EQ(a.fromStart, -1);
        EXPECT_EQ(a.timeToDestination, -1);
        EXPECT_EQ(a.elevation, -1.f);
    }
    // The seam of a route that is not computed yet.
    m_tool->RoutesCollection()->RemoveAll();
    const auto plain = pz::make_shared<CRouteSys>();
    unsigned metres = 5, seconds = 5;
    const qorImpl::CCoordinates anywhere(0.0, 0.0, 0.0);
    EXPECT_EQ(plain->GetDistanceToDest(anywhere, metres), -18);
    EXPECT_EQ(plain->GetTimeToDest(anywhere, seconds), -18);
    EXPECT_EQ(metres + seconds, 10u);
}

// 100 m from the route while 3 mm are about 20 m: no distances, but a match at any distance,
// named with the whole metres, first in the selection, told and refreshed.
TEST_F(RouteQueries, RouteMatchBeyondTheThreshold)
{
    AttachAt(1.5f); // threshold 30 / 1.5 x 32 = 640 map units, about 20 m
    // 2878 map units of latitude at the equator are 100.0 m by the distance routine (its flat
    // approximation over a sphere of 6,371,010 m, as for all close points).
    const auto route = Show(2878);
    route->nearest = pz::Vec2<int>(0, 2878);
    const qorImpl::CCoordinates point(0.0, 0.0, 0.0);
    TAnswers a;
    EXPECT_FALSE(Closest(a, point));

    Tool().GetLmkList().AppendItem()->SetName(qorImpl::CString(u"earlier", -1));
    m_heard.clear();
    qortest::PlacedEngineLandmark landmark;
    ASSERT_TRUE(m_tool->RouteMatch(point, landmark));
    EXPECT_EQ(ApiName(landmark), "Closest route: 100 m");
    EXPECT_EQ(Utf8(landmark.qorImpl::CLandmark::GetName()), "Closest route: 100 m");
    EXPECT_EQ(landmark.GetIcon().GetUid(), 6005);
    const qorImpl::CCoordinates placed(landmark.GetCoordinates());
    EXPECT_NEAR(placed.GetLatitude(), 2878 / 3200000.0, 1e-12);
    EXPECT_EQ(placed.GetLongitude(), 0.0);
    ExpectPutFirst("Closest route: 100 m", {"selection", "landmarks", "refresh"});
}

TEST_F(RouteQueries, RouteMatchTakesTheLastOfEqualRoutesAndNeedsARoute)
{
    AttachAt(0.f);
    qortest::PlacedEngineLandmark landmark;
    static_cast<qor::ILandmark&>(landmark).SetName(qorImpl::CString(u"kept", -1));
    const qorImpl::CCoordinates point(0.0, 0.0, 0.0);
    EXPECT_FALSE(m_tool->RouteMatch(point, landmark)) << "no route";
    Show(50, 1);
    m_heard.clear(); // the redraw of the route added
    EXPECT_FALSE(m_tool->RouteMatch(point, landmark)) << "only a range";
    EXPECT_EQ(ApiName(landmark), "kept");
    EXPECT_TRUE(m_heard.empty());

    Show(5000)->nearest = pz::Vec2<int>(0, 100000);
    Show(5000)->nearest = pz::Vec2<int>(0, 2878);
    ASSERT_TRUE(m_tool->RouteMatch(point, landmark));
    EXPECT_EQ(ApiName(landmark), "Closest route: 100 m");
}

TEST_F(RouteQueries, ClosestAddressNeedsAValidViewAndAFind)
{
    qortest::PlacedEngineLandmark landmark;
    static_cast<qor::ILandmark&>(landmark).SetName(qorImpl::CString(u"kept", -1));
    const qorImpl::CCoordinates point(1.0, 2.0, 0.0);
    for (const bool city : {false, true})
        EXPECT_FALSE(m_tool->GetClosestAddress(point, 100, landmark, city)) << "not valid";
    AttachAt(0.f);
    for (const bool city : {false, true})
        EXPECT_FALSE(m_tool->GetClosestAddress(point, 100, landmark, city)) << "nothing on the map there";
    EXPECT_EQ(ApiName(landmark), "kept");
    EXPECT_EQ(Tool().GetLmkList().GetCount(), 0);
    EXPECT_TRUE(m_heard.empty());
}

// A street found near the point: the landmark takes icon 6008 and goes first in the selection,
// told without a refresh.
TEST_F(RouteQueries, ClosestAddressFoundGoesFirstInTheSelection)
{
    qortest::TTownLink street = Carriageway("street", 5, 0, false);
    street.nameOffset = 12;
    street.adminPart = 9; // the address search takes only links with an administrative part
    PutTown({street});
    AttachAt(0.f);
    Tool().GetLmkList().AppendItem()->SetName(qorImpl::CString(u"earlier", -1));
    m_heard.clear();
    const qorImpl::CCoordinates centre(qortest::TownTilePoint(20000, 20000), 0.0);
    qortest::PlacedEngineLandmark landmark;
    static_cast<qor::ILandmark&>(landmark).SetName(qorImpl::CString(u"found", -1));
    ASSERT_TRUE(m_tool->GetClosestAddress(centre, 100, landmark, false));
    EXPECT_EQ(landmark.GetIcon().GetUid(), 6008);
    ExpectPutFirst("found", {"selection", "landmarks"});
}

// A city node near the point, its areas those of a country: the landmark stands on the city with
// its name, takes icon 6008 and goes first in the selection, told without a refresh.
TEST_F(RouteQueries, ClosestCityFoundGoesFirstInTheSelection)
{
    m_map.reset(new qortest::LandmarkTileReader(qortest::eNodesPlain));
    ASSERT_TRUE(m_map->IsValid());
    DBReader::RegisterDBReaderSingleton(m_map->Shared());
    m_map->Utils().m_Countries[3] = "AUT";
    m_map->Utils().m_CountryNames[3] = u"Austria";
    mapwriter::TAdminRecordDesc areas;
    areas.countryId = 3;
    mapwriter::TNodeRecordDesc city;
    city.type = 3;
    city.x = city.y = 4000; // from the tile's left and bottom edges
    city.names = mapwriter::NameFields({m_map->AddName(u"Igls")});
    city.admin = m_map->AddAdmin(mapwriter::EncodeAdminRecord(areas));
    mapwriter::TNodesSectionDesc nodes;
    nodes.nodeLevel = true;
    nodes.groups[0] = {city};
    m_map->SetNodes(mapwriter::EncodeNodesSection(nodes));
    pz::Envelope<int> tile;
    m_map->Reader().MapBaseValues()->GetTileEnvelope(qortest::LandmarkTileReader::Tile(), tile);

    AttachAt(0.f);
    Tool().GetLmkList().AppendItem()->SetName(qorImpl::CString(u"earlier", -1));
    m_heard.clear();
    const pz::Vec2<int> at(tile.left + 4000, tile.bottom - 4000), from(tile.left + 5000, tile.bottom - 4000);
    ASSERT_GT(CWGS84Utils::GetDistMFromWGS84(at, from), 10u);
    ASSERT_LT(CWGS84Utils::GetDistMFromWGS84(at, from), 1000u);
    const qorImpl::CCoordinates near(from, 0.0);
    qortest::PlacedEngineLandmark landmark;
    static_cast<qor::ILandmark&>(landmark).SetName(qorImpl::CString(u"found", -1));
    EXPECT_FALSE(m_tool->GetClosestAddress(near, 10, landmark, true)) << "beyond the radius";
    EXPECT_EQ(Tool().GetLmkList().GetCount(), 1);
    ASSERT_TRUE(m_tool->GetClosestAddress(near, 1000, landmark, true));
    EXPECT_EQ(landmark.GetIcon().GetUid(), 6008);
    EXPECT_EQ(Utf8(landmark.GetAddress().GetFieldName(qor::AF_City).GetData()), "Igls");
    EXPECT_EQ(Utf8(landmark.GetAddress().GetFieldName(qor::AF_Country).GetData()), "Austria");
    EXPECT_NEAR(landmark.GetCoordinates().GetLatitude(), at.y / 3200000.0, 1e-6);
    EXPECT_NEAR(landmark.GetCoordinates().GetLongitude(), at.x / 3200000.0, 1e-6);
    ExpectPutFirst("found", {"selection", "landmarks"});
}

TEST_F(RouteQueries, OppositeLinkErrorsBeforeTheSearch)
{
    AttachAt(0.f);
    EXPECT_EQ(m_tool->MatchOnOppositeMultiplyNavigationLink(), -11) << "no navigation";
    MatchSys& navigation = Navigation();
    EXPECT_EQ(m_tool->MatchOnOppositeMultiplyNavigationLink(), -11) << "no match";
    navigation.matched = true;
    navigation.linkId = (uint64(qortest::LandmarkTileReader::Tile()) << 32) | 12345;
    EXPECT_EQ(m_tool->MatchOnOppositeMultiplyNavigationLink(), -14) << "a link the map does not hold";
    DBReader::RegisterDBReaderSingleton(pz::shared_ptr<DBReader::CDBReader>());
    EXPECT_EQ(m_tool->MatchOnOppositeMultiplyNavigationLink(), -14) << "no map";
    EXPECT_TRUE(m_heard.empty());
}

// A search that finds nothing answers -11 (above); one that fails answers -21: while a map update
// suspends the input, a tile around the position that is not at hand ends it.
TEST_F(RouteQueries, OppositeLinkSearchThatFails)
{
    AttachAt(0.f);
    qortest::LinkProviderMap map;
    ASSERT_TRUE(map.IsValid());
    const uint32 tile = qttools::TTileIdOps::BuildID(300, 400, 12);
    mapwriter::TDetailedLinkDesc link = qortest::LinkRecordDesc({{100, 100}, {100, 1100}});
    link.masterValue = 0x20; // digitised twice
    std::vector<uint8_t> bytes;
    DBReader::TTileData header;
    ASSERT_TRUE(map.Put(qortest::LinkProviderMap::DetailedRecord(tile, {{1, false}},
                                                                 {mapwriter::EncodeDetailedLink(link, map.Params())}),
                        bytes, header));
    // The position in a tile the map does not hold, two columns over.
    pz::Envelope<int> away;
    map.Reader().MapBaseValues()->GetTileEnvelope(qttools::TTileIdOps::BuildID(302, 400, 12), away);
    MatchSys& navigation = Navigation();
    navigation.matched = true;
    navigation.position = pz::Vec2<int>((away.left + away.right) / 2, (away.top + away.bottom) / 2);
    navigation.linkId = uint64(tile) << 32;

    map.Reader().SuspendStorageIO(true);
    ASSERT_TRUE(map.Reader().IsIOSuspended());
    EXPECT_EQ(m_tool->MatchOnOppositeMultiplyNavigationLink(), -21);
    map.Reader().SuspendStorageIO(false);
    EXPECT_EQ(m_tool->MatchOnOppositeMultiplyNavigationLink(), -11) << "resumed, the search finds nothing there";
    qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark> shown;
    EXPECT_EQ(Tool().GetHighlight(shown, 0), -11) << "nothing highlighted";
    EXPECT_TRUE(m_heard.empty());
}

// The other carriageway lies in the window of 5 degrees around the reversed heading (wrapping
// through north); a link on it, not the matched one nor one running the same way, is highlighted.
TEST_F(RouteQueries, OppositeCarriagewayHighlighted)
{
    AttachAt(0.f);
    const pz::Vec2<int> centre = qortest::TownTilePoint(20000, 20000);
    const struct {
        const char* what;
        std::vector<qortest::TTownLink> links;
        int heading;
        int result;
    } cases[] = {
        {"north, the other way south",
         {Carriageway("here", 0, 0), Carriageway("same", -6, 0), Carriageway("there", 10, 180)}, 0, 0},
        {"south, the window wraps round north",
         {Carriageway("here", 0, 180), Carriageway("there", 10, 358)}, 182, 0},
        {"the matched link is digitised once", {Carriageway("here", 0, 0, false), Carriageway("there", 10, 180)}, 0, -11},
        {"no other carriageway", {Carriageway("here", 0, 0), Carriageway("same", 10, 0)}, 0, -11},
    };
    MatchSys& navigation = Navigation();
    navigation.matched = true;
    navigation.position = centre;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PutTown(c.links);
        navigation.heading = c.heading;
        navigation.linkId = LinkId("here");
        Tool().DeactivateHighlights();
        EXPECT_EQ(m_tool->MatchOnOppositeMultiplyNavigationLink(), c.result);
        qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark> shown;
        const int highlight = Tool().GetHighlight(shown, 0);
        if (c.result != 0) {
            EXPECT_EQ(highlight, -11) << "nothing highlighted";
            continue;
        }
        ASSERT_EQ(highlight, 0);
        ASSERT_EQ(shown.GetCount(), 1);
        const qorImpl::CCoordinates place(shown.GetItem(0)->GetCoordinates());
        const qortest::TTownLink& there = c.links.back();
        // Abreast of the match the other link's middle, a slanted one a few units aside.
        const double middle = (double(there.points[0].x) + there.points[1].x) / 2;
        EXPECT_NEAR(place.GetLongitude() * 3200000.0, middle, 10) << "on the other carriageway";
        EXPECT_NEAR(place.GetLatitude() * 3200000.0, centre.y, 200) << "abreast of the match";
    }
}

// Against GeographicLib's WGS84 geodesic; a western bearing is reported from 180 to 360.
TEST_F(RouteQueries, MeasureDistanceAndBearingFromZeroTo360)
{
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    const struct {
        double lat1, lon1, lat2, lon2;
        double angle;
    } cases[] = {
        {0.0, 0.0, 0.0, 1.0, 90.0},     {0.0, 0.0, 0.0, -1.0, 270.0}, {48.2, 16.3, 47.2, 16.3, 180.0},
        {48.2, 16.3, 49.2, 16.3, 0.0},  {10.0, 10.0, 9.0, 9.0, -1.0}, {52.5, 13.4, 52.5, 13.4, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lat2) + " " + std::to_string(c.lon2));
        double distance = -1.0, angle = -1.0;
        m_tool->MeasureDistanceAndAngle(qorImpl::CCoordinates(c.lat1, c.lon1, 0.0), qorImpl::CCoordinates(c.lat2, c.lon2, 0.0),
                                     distance, angle);
        double s12 = 0.0, azi1 = 0.0, azi2 = 0.0;
        wgs84.Inverse(c.lat1, c.lon1, c.lat2, c.lon2, s12, azi1, azi2);
        EXPECT_NEAR(distance, s12, 1e-3 * s12 + 0.5);
        const double want = c.angle >= 0.0 ? c.angle : (azi1 < 0.0 ? azi1 + 360.0 : azi1);
        EXPECT_NEAR(angle, want, 0.05);
        EXPECT_GE(angle, 0.0);
        EXPECT_LT(angle, 360.0);
    }
}

TEST_F(RouteQueries, FormatAddressOfTheEngineLandmarkOnly)
{
    const qortest::ScopedCountryFormats austria(
        qortest::TCountryFormats{{"AUT", "<Street>?<Number>!<Zip Code>?<SETTLEMENT>~<CITY>!<COUNTRY>", "AT"}});
    ASSERT_TRUE(austria.Loaded());
    qortest::EngineLandmark landmark;
    qorImpl::CAddressInfo address;
    address.SetFieldName(u"AUT", qor::AF_CountryCode);
    address.SetFieldName(u"High Street", qor::AF_StreetName);
    address.SetFieldName(u"12", qor::AF_StreetNumber);
    address.SetFieldName(u"Vienna", qor::AF_City);
    landmark.SetAddress(address);
    qorImpl::CString text(u"before", -1);
    m_tool->FormatAddress(landmark, text);
    EXPECT_EQ(Utf8(text.GetData()), "High Street 12, Vienna");
    qortest::FakeLandmark plain;
    m_tool->FormatAddress(plain, text);
    EXPECT_EQ(text.GetLength(), 0) << "no address to format";
}

} // namespace MapViewRouteQueries_test
} // namespace
