// The route calculation requests of the routing-and-navigation service: the distance limit, the
// split at a waypoint with a track, the waypoint and over-track requests, the insertion of their
// waypoints into a real route object, and the waypoint names. Starting is recorded, not run.
#include "support/CaptureLog.h"
#include "support/FakeLandmark.h"
#include "support/PlatformFixture.h"
#include "support/RouteStatesRig.h"

#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/LandmarkFormat.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/RoutingParams.h>
#include <Routing/WaypointsList.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {
namespace NavigationRouteRequests_test {

using qortest::FakeLandmark;
using TLandmarks = qorImpl::CObjListImpl<qor::ILandmark, FakeLandmark, qor::Landmark>;
using TRoutes = qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>;

// A service whose start is recorded and whose waypoints' tracks the test gives.
class RequestService : public qorImpl::CNavigationService {
public:
    using CNavigationService::CalculateRoute;
    // Records instead of computing. The shared pointer keeps the route alive after CalculateRoute
    // returns, so the tests can inspect the waypoints, filters and track it was given.
    int StartRouteComputing(pz::shared_ptr<CRouteSys> route) override
    {
        m_started.push_back(route);
        return m_startResult;
    }
    // Matches by address, not by content: a test must enter pointers to the items of the very list
    // it passes to CalculateRoute.
    bool WaypointHasTrackData(const qor::ILandmark& waypoint) override { return m_tracked.count(&waypoint) > 0; }
    // On success the caller receives a reference of its own and has to release it, which the
    // reference counts in the track tests check. On failure the output pointer stays untouched and
    // no reference is added.
    int GetWaypointTrackData(const qor::ILandmark& waypoint, qor::IPath*& track) override
    {
        // Recorded before the result is chosen, so a failing read counts as asked too.
        m_trackAsked.push_back(&waypoint);
        if (m_trackResult != 0)
            return m_trackResult;
        m_track->AddRef();
        track = m_track;
        return 0;
    }
    std::vector<pz::shared_ptr<CRouteSys>> m_started;
    // An internal result code, not an API one: CalculateRoute translates it before returning, as
    // StartFailureThroughTheApiError shows.
    int m_startResult = 0;
    std::set<const qor::ILandmark*> m_tracked;
    std::vector<const qor::ILandmark*> m_trackAsked;
    int m_trackResult = 0;
    // Borrowed, not owned: the fixture's m_track keeps the object alive. It must be set before a
    // tracked waypoint is read, because a successful read dereferences it.
    qor::IPath* m_track = nullptr;
};

// The shared last-matched record of the navigation, set by the test.
class LastMatch : public CNavigationSys {
public:
    // The record is static in the navigation class, so it outlives a test unless TearDown replaces
    // it with an empty one.
    static void Set(const pz::shared_ptr<CLastMatchedPositionInfo>& record) { m_LastMatchedPosInfoRef = record; }
};

// Landmarks at (latitude, longitude) degrees.
void Add(TLandmarks& list, double latitude, double longitude, const char* name = "")
{
    FakeLandmark landmark;
    landmark.SetName(qorImpl::CString(name, -1));
    landmark.SetCoordinates(qorImpl::CCoordinates(latitude, longitude, 0.0));
    list.AppendItem(landmark);
}
// Landmarks L1, L2 and so on along latitude 50, starting at longitude 8 and 0.01 degrees apart,
// which is roughly 700 m. A count of 0 gives an empty list. No two of them coincide, so none is
// dropped on insertion.
TLandmarks Line(int count)
{
    TLandmarks list;
    for (int i = 0; i < count; ++i)
        Add(list, 50.0, 8.0 + 0.01 * i, ("L" + std::to_string(i + 1)).c_str());
    return list;
}

// A track along one latitude, from longitude 8.1 in steps of 0.001 degrees. The waypoints are
// zero-based indexes into its points: MakeTrack(4, {0, 3}) marks the first and the last. They are
// not checked here, so a test can also pass an index past the end.
pz::shared_ptr<qorImpl::CPath> MakeTrack(int points, const std::vector<int>& waypoints, double latitude = 50.1)
{
    qorImpl::CPath::TCoordinateList list;
    for (int i = 0; i < points; ++i)
        list.AppendItem(qorImpl::CCoordinates(latitude, 8.1 + 0.001 * i, 0.0));
    qorImpl::CListImpl<int, int> indexes;
    for (int w : waypoints)
        indexes.AppendItem(w);
    return qorImpl::CPath::Produce(list, &indexes, false);
}

qorImpl::CRoutePreferences Preferences(qor::ERouteTransportMode mode = qor::ERouteTransportMode_Car)
{
    qorImpl::CRoutePreferences preferences;
    preferences.SetTransportMode(mode);
    preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Never);
    return preferences;
}

std::vector<unsigned> Icons(const CRouteSys& route)
{
    std::vector<unsigned> icons;
    for (int i = 0; i < route.Waypoints()->GetCount(); ++i)
        icons.push_back(route.Waypoints()->GetWaypoint(i)->GetIcon());
    return icons;
}

// Narrows character by character, so the result is right only for names within ASCII, as the ones
// used here are.
std::string Ascii(const pz::StringW& text) { return std::string(text.GetPtr(), text.GetPtr() + text.GetLength()); }

std::vector<std::string> Names(const CRouteSys& route)
{
    std::vector<std::string> names;
    for (int i = 0; i < route.Waypoints()->GetCount(); ++i)
        names.push_back(Ascii(route.Waypoints()->GetWaypoint(i)->GetName()));
    return names;
}

// Returns which of the bits 16 and 32 are set on the waypoint, combined. A waypoint without a
// route waypoint object also gives 0, the same as one with neither flag. In the tests the first
// waypoint of a track carries 16 and its later ones 32.
uint32 CustomFlags(const CRouteSys& route, int index)
{
    const pz::shared_ptr<IRouteWaypoint> wp = route.Waypoints()->GetWaypoint(index)->GetRouteWpt();
    uint32 flags = 0;
    for (uint32 bit : {16u, 32u})
        if (wp && wp->GetCustomFlagSet(IRouteWaypoint::EFlag(bit)))
            flags |= bit;
    return flags;
}

// The cast is unchecked and relies on the preferences module keeping its data as
// CRoutePreferencesData. The reference points into the route, so it must not be used after
// m_started is cleared.
const CRoutePreferencesData& Filters(const CRouteSys& route)
{
    return static_cast<const CRoutePreferencesData&>(route.GetPreferencesModule()->data());
}

class RouteRequestsTest : public qortest::RouteStatesTest {
protected:
    void SetUp() override
    {
        RouteStatesTest::SetUp();
        m_params = CRoutingParams::Instance();
        ASSERT_TRUE(m_params);
        // The limits are shared by the whole process, so a test that changes them would affect
        // later ones. The order car, pedestrian, bike, public transport has to match the indexes
        // TearDown restores from.
        m_saved = {Params().m_car.m_maxDist, Params().m_pedestrian.m_maxDist, Params().m_bike.m_maxDist,
                   Params().m_pt.m_maxDist};
    }
    void TearDown() override
    {
        // The conversion hook set by RecordKinds captures this fixture; left in place it would be
        // called on a destroyed object by a later test.
        qorImpl::CLandmarkFormat::LandmarkToWaypointSeam() = nullptr;
        LastMatch::Set(pz::shared_ptr<CNavigationSys::CLastMatchedPositionInfo>());
        m_record.reset();
        // Started routes hold references to the track, so they go before the fixture lets go of
        // its own.
        m_requests.m_started.clear();
        m_track.reset();
        m_routes.RemoveAll();
        Params().m_car.m_maxDist = m_saved[0];
        Params().m_pedestrian.m_maxDist = m_saved[1];
        Params().m_bike.m_maxDist = m_saved[2];
        Params().m_pt.m_maxDist = m_saved[3];
        m_params.reset();
        RouteStatesTest::TearDown();
    }
    // The live parameters the service reads, not a copy: a write takes effect on the next request.
    TRoutingParamsData& Params() { return *TrafficAndRoutingParams::_RoutingParams; }
    // Records the kinds the landmark conversion is asked for, converting the coordinates only.
    void RecordKinds()
    {
        qorImpl::CLandmarkFormat::LandmarkToWaypointSeam() = [this](TWayPoint& wp, const qorImpl::CLandmark& lm,
                                                                      int kind) {
            m_kinds.push_back(kind);
            wp.SetCoordinate(lm.GetCoordinates().ToVec2i());
            // The conversion reports failure on the call whose one-based number is
            // m_failConversionAt. The size is at least 1 here, so the default of 0 never fails a
            // call.
            return m_kinds.size() != m_failConversionAt;
        };
    }
    // Makes a new record each time, so a record published earlier is not altered behind its
    // holder's back. The link carries the tile in its upper 32 bits and the link number in its
    // lower 32.
    void SetLastMatch(uint64 link, bool fromReference, double latitude, double longitude)
    {
        m_record = pz::make_shared<CNavigationSys::CLastMatchedPositionInfo>();
        m_record->linkId = link;
        m_record->fromReferenceNode = fromReference;
        m_record->latitude = latitude;
        m_record->longitude = longitude;
        LastMatch::Set(m_record);
    }
    // Uses at(), so a request that started nothing ends the test with an exception instead of an
    // undefined read.
    const CRouteSys& Started(size_t i = 0) const { return *m_requests.m_started.at(i); }

    RequestService m_requests;
    TRoutes m_routes;
    pz::shared_ptr<CRoutingParams> m_params;
    // The distance limits the tests change.
    std::array<IRoutingParameters::TMaxDistConstraint, 4> m_saved;
    // Grows over all requests of a test; clearing m_started does not reset it. The tests see 0 for
    // the departure, 2 for waypoints between and 3 for the destination.
    std::vector<int> m_kinds;
    size_t m_failConversionAt = 0;
    pz::shared_ptr<CNavigationSys::CLastMatchedPositionInfo> m_record;
    // The test's own reference: it is the 1 that remains in the reference count once the service
    // and the routes have let go.
    pz::shared_ptr<qorImpl::CPath> m_track;
};

// --- the distance limit ---

TEST_F(RouteRequestsTest, DistanceLimitByModeAndDetails)
{
    const TLandmarks two = Line(2);
    const qorImpl::CCoordinates a(two.GetItem(0)->GetCoordinates()), b(two.GetItem(1)->GetCoordinates());
    // Measured on the integer coordinates, so that the cases can sit exactly on the limit: a limit
    // of d admits the request and d - 1 refuses it, which makes the limit inclusive.
    const uint32 d = CWGS84Utils::GetDistMFromWGS84(a.ToVec2i(), b.ToVec2i());
    ASSERT_GT(d, 100u);
    // Details 1 is checked against the second field of a record, details 0 and 2 against the
    // first. With car limits d and d - 1, details 1 is refused although the first field would
    // admit it. The check also precedes the waypoint count: one waypoint gives -20 under a limit
    // of 0, but -15 once a limit of 1 lets it through.
    struct Case {
        const char* name;
        int mode;
        int details;
        uint32 car1, car2, other1, other2;
        int waypoints;
        int expected;
    } cases[] = {
        {"car full at the limit", 0, 0, d, 0, 0, 0, 2, 0},
        {"car full a metre short", 0, 0, d - 1, d, d, d, 2, -20},
        {"car path reads field 1", 0, 2, d, 0, 0, 0, 2, 0},
        {"car draft reads field 2", 0, 1, d, d - 1, d, d, 2, -20},
        {"car draft within field 2", 0, 1, 0, d, 0, 0, 2, 0},
        {"truck reads the car record", 1, 0, d, d, 0, 0, 2, 0},
        {"pedestrian its own record", 2, 0, d, d, d - 1, d - 1, 2, -20},
        {"bike its own record", 3, 0, d, d, d - 1, d - 1, 2, -20},
        {"public transport its own record", 4, 0, d, d, d - 1, d - 1, 2, -20},
        {"pedestrian within its own", 2, 0, 0, 0, d, d, 2, 0},
        {"a limit of 0 refuses one waypoint", 0, 0, 0, 0, d, d, 1, -20},
        {"one waypoint passes a set limit", 0, 0, 1, 1, 1, 1, 1, -15},
        {"a mode above 4 refuses first", 5, 0, d, d, d, d, 0, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Params().m_car.m_maxDist = {c.car1, c.car2};
        // The records other than the car's share one pair of limits. A refusal at d - 1 while the
        // car still admits d shows that the car's record was not the one read.
        Params().m_pedestrian.m_maxDist = Params().m_bike.m_maxDist = Params().m_pt.m_maxDist = {c.other1, c.other2};
        qorImpl::CRoutePreferences preferences = Preferences(qor::ERouteTransportMode(c.mode));
        preferences.SetResultDetails(qor::ERouteResultDetails(c.details));
        preferences.SetMaximumDistanceConstraint(true);
        TLandmarks list = Line(c.waypoints);
        m_requests.m_started.clear();
        EXPECT_EQ(m_requests.CalculateRoute(m_routes, list, preferences, qor::Listener<qor::IProgressListener>()),
                  c.expected);
        // A refusal has to come before the start, not merely be reported after it.
        EXPECT_EQ(m_requests.m_started.size(), c.expected == 0 ? 1u : 0u);
    }
}

TEST_F(RouteRequestsTest, NoDistanceCheckWithTheConstraintOff)
{
    // With the constraint on, a limit of 0 refuses even a single waypoint, so a started route
    // proves that the check was skipped, not passed. The two points lie more than a thousand
    // kilometres apart.
    Params().m_car.m_maxDist = {0, 0};
    TLandmarks far;
    Add(far, 50.0, 8.0);
    Add(far, 40.0, -3.0);
    qorImpl::CRoutePreferences preferences = Preferences();
    preferences.SetMaximumDistanceConstraint(false);
    EXPECT_EQ(m_requests.CalculateRoute(m_routes, far, preferences, qor::Listener<qor::IProgressListener>()), 0);
    // A mode above 4 is refused only with the constraint on: without it the preferences judge it.
    EXPECT_EQ(m_requests.m_started.size(), 1u);
}

// --- the split at a waypoint with a track ---

TEST_F(RouteRequestsTest, SplitsAtTheFirstWaypointWithATrack)
{
    RecordKinds();
    m_track = MakeTrack(4, {0, 3});
    m_requests.m_track = m_track.get();
    TLandmarks list = Line(5);
    // Two landmarks have tracks, but the request splits at the first only; the fourth is then
    // treated as a plain landmark.
    m_requests.m_tracked = {list.GetItem(2), list.GetItem(3)};
    qorImpl::CRoutePreferences preferences = Preferences();
    // Needed because landmarks lead to the track and follow it: without accurate matching such a
    // request is refused with -4.
    preferences.SetAccurateTrackMatch(true);
    ASSERT_EQ(m_requests.CalculateRoute(m_routes, list, preferences, qor::Listener<qor::IProgressListener>()), 0);
    ASSERT_EQ(m_requests.m_started.size(), 1u);
    EXPECT_EQ(m_requests.m_trackAsked, std::vector<const qor::ILandmark*>{list.GetItem(2)});
    const CRouteSys& route = Started();
    EXPECT_EQ(route.GetTrack(), m_track.get());
    // Landmarks 1 and 2 lead to the track, 4 and 5 follow it; the fourth's own track is not read.
    EXPECT_EQ(m_kinds, (std::vector<int>{0, 2, 2, 3}));
    // Five landmarks less the third, which its track replaces, plus the two waypoints of the
    // track: 2 + 2 + 2. The track's waypoints do not pass through the landmark conversion, hence
    // four kinds for six waypoints.
    ASSERT_EQ(route.Waypoints()->GetCount(), 6);
    EXPECT_EQ(CustomFlags(route, 2), 16u);
    EXPECT_EQ(CustomFlags(route, 3), 32u);
    EXPECT_EQ(CustomFlags(route, 4), 0u);
    // Held by the route only, besides the test.
    EXPECT_EQ(m_track->GetRefCount(), 2);
    // Dropping the route must bring the count back to the test's own reference. Had the service
    // kept the one it got from GetWaypointTrackData, 2 would remain.
    m_requests.m_started.clear();
    EXPECT_EQ(m_track->GetRefCount(), 1);
}

TEST_F(RouteRequestsTest, TrackReadFailureAndRefusalReleaseTheTrack)
{
    m_track = MakeTrack(4, {0, 3});
    m_requests.m_track = m_track.get();
    TLandmarks list = Line(3);
    m_requests.m_tracked = {list.GetItem(1)};
    qorImpl::CRoutePreferences preferences = Preferences();

    // The result of the track read reaches the caller as it is, without translation. No reference
    // was handed out in this case, so the service must not release one either.
    m_requests.m_trackResult = -12;
    EXPECT_EQ(m_requests.CalculateRoute(m_routes, list, preferences, qor::Listener<qor::IProgressListener>()), -12);
    // Accurate match off refuses the departure: the track goes back all the same.
    m_requests.m_trackResult = 0;
    preferences.SetAccurateTrackMatch(false);
    EXPECT_EQ(m_requests.CalculateRoute(m_routes, list, preferences, qor::Listener<qor::IProgressListener>()), -4);
    EXPECT_TRUE(m_requests.m_started.empty());
    // Covers both requests: a missing release would leave the count above 1, and a release too
    // many would take away the fixture's reference.
    EXPECT_EQ(m_track->GetRefCount(), 1);
}

// --- the waypoint request ---

TEST_F(RouteRequestsTest, WaypointCountsOfPathAndRangeRequests)
{
    // A range request needs only a departure, a path request at least two waypoints. Setting the
    // ranges on the preferences is what turns one into the other.
    qorImpl::CListImpl<int, int> ranges;
    ranges.AppendItem(600);
    struct Case {
        const char* name;
        bool range;
        int waypoints;
        int expected;
    } cases[] = {
        {"range of one", true, 1, 0},
        {"range of none", true, 0, -15},
        {"path of one", false, 1, -15},
        {"path of two", false, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qorImpl::CRoutePreferences preferences = Preferences();
        if (c.range)
            preferences.SetRouteRanges(ranges, 100);
        m_requests.m_started.clear();
        TLandmarks list = Line(c.waypoints);
        // The last argument picks the overload that takes a base route; an empty one makes this an
        // ordinary new request.
        EXPECT_EQ(m_requests.CalculateRoute(m_routes, list, preferences, qor::Listener<qor::IProgressListener>(),
                                            pz::shared_ptr<CRouteSys>()),
                  c.expected);
        ASSERT_EQ(m_requests.m_started.size(), c.expected == 0 ? 1u : 0u);
        if (c.expected == 0) {
            EXPECT_EQ(Started().Waypoints()->GetCount(), c.waypoints);
        }
    }
}

TEST_F(RouteRequestsTest, PreferencesRefusalComesBackUnchanged)
{
    // Shortest public transport is refused by the preferences themselves.
    qorImpl::CRoutePreferences preferences = Preferences(qor::ERouteTransportMode_PublicTransport);
    preferences.SetRouteType(qor::ERouteType_Shortest);
    // The expected code is taken from the preferences, so the test holds whatever the code is. The
    // assertion that it is not 0 keeps the comparison from passing on an accepted request.
    const int refusal = preferences.ValidatePreferences(false);
    ASSERT_NE(refusal, 0);
    TLandmarks list = Line(2);
    EXPECT_EQ(m_requests.CalculateRoute(m_routes, list, preferences, qor::Listener<qor::IProgressListener>()), refusal);
    EXPECT_TRUE(m_requests.m_started.empty());
}

TEST_F(RouteRequestsTest, KindsIconsAndNamesInOrder)
{
    TLandmarks list = Line(4);
    ASSERT_EQ(m_requests.CalculateRoute(m_routes, list, Preferences(), qor::Listener<qor::IProgressListener>()), 0);
    const CRouteSys& route = Started();
    // The first waypoint gets 6036, the last 6034 and those between 6035.
    EXPECT_EQ(Icons(route), (std::vector<unsigned>{6036, 6035, 6035, 6034}));
    EXPECT_EQ(Names(route), (std::vector<std::string>{"L1", "L2", "L3", "L4"}));
    const qorImpl::CCoordinates first(list.GetItem(0)->GetCoordinates());
    EXPECT_EQ(route.Waypoints()->GetWaypoint(0)->GetCoordinate(), first.ToVec2i());

    // Set only after the names are checked, because the recording conversion fills in coordinates
    // and leaves the names out. The first request ran without it, so m_kinds starts empty for the
    // second.
    RecordKinds();
    m_requests.m_started.clear();
    ASSERT_EQ(m_requests.CalculateRoute(m_routes, list, Preferences(), qor::Listener<qor::IProgressListener>()), 0);
    EXPECT_EQ(m_kinds, (std::vector<int>{0, 2, 2, 3}));
}

TEST_F(RouteRequestsTest, NewRequestSetsTheRoutesListAndTheStartLinkFilter)
{
    // The link splits into two filters: the lower half 0x123 becomes the link filter and the upper
    // half 7 the tile filter.
    const uint64 link = 0x0000000700000123ull;
    // Direction is 1 when the link was travelled from its reference node, 2 when towards it, and 0
    // along with zero filters when none is set. The missing-match line is expected only where a
    // match is looked for and not found: the pedestrian has one right at the departure, yet gets
    // neither a filter nor a log line.
    struct Case {
        const char* name;
        qor::ERouteTransportMode mode;
        bool matched; // a record near the departure
        bool fromReference;
        uint32 low, high, direction;
        bool logsMissing;
    } cases[] = {
        {"car from the reference node", qor::ERouteTransportMode_Car, true, true, 0x123, 7, 1, false},
        {"truck towards it", qor::ERouteTransportMode_Truck, true, false, 0x123, 7, 2, false},
        {"car without a match", qor::ERouteTransportMode_Car, false, true, 0, 0, 0, true},
        {"pedestrian never asks", qor::ERouteTransportMode_Pedestrian, true, true, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLandmarks list = Line(2);
        // Far from the departure when there is no match.
        SetLastMatch(link, c.fromReference, c.matched ? 50.0 : 10.0, 8.0);
        m_requests.m_started.clear();
        qortest::ScopedCaptureLog log;
        ASSERT_EQ(m_requests.CalculateRoute(m_routes, list, Preferences(c.mode), qor::Listener<qor::IProgressListener>()),
                  0);
        CRouteSys& route = *m_requests.m_started.at(0);
        // Compared by address: the route must refer to the application's own list.
        EXPECT_EQ(route.GetRoutesList(), &m_routes);
        const CRoutePreferencesData& data = Filters(route);
        EXPECT_EQ(data.m_startLinkIdFilter, c.low);
        EXPECT_EQ(data.m_startTileIdFilter, c.high);
        EXPECT_EQ(data.m_startDirFilter, c.direction);
        EXPECT_EQ(log.Matching("<SDK><CalculateRoute> Not available last matched info").size(), c.logsMissing ? 1u : 0u);
        EXPECT_EQ(log.Matching("<SDK><CalculateRoute> Route calculation launched successfully").size(), 1u);
    }
}

TEST_F(RouteRequestsTest, BetterRouteSearchKeepsListAndFilter)
{
    TLandmarks list = Line(2);
    // The match lies exactly on the departure, so a filter of 0 below comes from the base route
    // being given, not from a match out of reach.
    SetLastMatch(0x0000000700000123ull, true, 50.0, 8.0);
    qortest::StatesProgress progress;
    pz::shared_ptr<qortest::StateRoute> base = qortest::StateRoute::Make(&progress, Preferences());
    qortest::ScopedCaptureLog log;
    ASSERT_EQ(m_requests.CalculateRoute(m_routes, list, Preferences(), qor::Listener<qor::IProgressListener>(), base),
              0);
    const CRouteSys& route = Started();
    EXPECT_EQ(route.GetPreviousRoute(), base);
    // GetRoutesList is not a const method, while Started gives a const route; the cast serves only
    // to read it.
    EXPECT_EQ(const_cast<CRouteSys&>(route).GetRoutesList(), nullptr);
    EXPECT_EQ(Filters(route).m_startLinkIdFilter, 0u);
    EXPECT_TRUE(log.Matching("Not available last matched info").empty());
}

TEST_F(RouteRequestsTest, StartFailureThroughTheApiError)
{
    TLandmarks list = Line(2);
    // The results are compared with the translation table itself; only 8 is pinned to a fixed API
    // code, after the loop.
    for (int internal : {8, 12, 45}) {
        SCOPED_TRACE(internal);
        m_requests.m_startResult = internal;
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(m_requests.CalculateRoute(m_routes, list, Preferences(), qor::Listener<qor::IProgressListener>()),
                  qorTranslations::GetApiError(internal));
        // The success line may be written only after the start has returned 0.
        EXPECT_TRUE(log.Matching("launched successfully").empty());
    }
    // The empty route's internal result is the API's invalid input.
    EXPECT_EQ(qorTranslations::GetApiError(8), -15);
}

TEST_F(RouteRequestsTest, NoMemoryGivesMinus14AndStartsNothing)
{
    TLandmarks list = Line(3);
    const qorImpl::CRoutePreferences preferences = Preferences();
    uint64 failed = 0;
    for (qortest::RefusalSweep sweep; sweep.Next();) {
        m_requests.m_started.clear();
        int result = 0;
        {
            // Lives to the end of the inner braces, so that only the request runs with memory
            // refused, not the assertions and trace messages after it.
            auto refusing = sweep.Refusing();
            result = m_requests.CalculateRoute(m_routes, list, preferences, qor::Listener<qor::IProgressListener>());
        }
        SCOPED_TRACE(sweep.Step());
        // Whichever allocation fails, the outcome must be one of two: a started route with 0, or
        // -14 with nothing started.
        ASSERT_TRUE(result == 0 || result == -14) << result;
        EXPECT_EQ(m_requests.m_started.size(), result == 0 ? 1u : 0u);
        failed += result == -14;
    }
    // Without at least one failed step the sweep would have proved nothing about the -14 path.
    EXPECT_GT(failed, 0u);
}

// --- insertion ---

TEST_F(RouteRequestsTest, CoincidentLandmarksDropAfterTheirLogLine)
{
    TLandmarks list;
    Add(list, 50.0, 8.0, "A");
    // On the point of the landmark before it but under another name: the position alone decides
    // the drop, and the names show that the earlier one stays.
    Add(list, 50.0, 8.0, "A again");
    Add(list, 50.5, 8.25, "B");
    qortest::ScopedCaptureLog log;
    ASSERT_EQ(m_requests.CalculateRoute(m_routes, list, Preferences(), qor::Listener<qor::IProgressListener>()), 0);
    EXPECT_EQ(Names(Started()), (std::vector<std::string>{"A", "B"}));
    // The count of the list, longitude first: the dropped one logs index 1, and so does B.
    EXPECT_EQ(log.Matching("<SDK><InsertRouteWaypoints> Waypoint 0 - coordinates (8.00000, 50.00000)").size(), 1u);
    EXPECT_EQ(log.Matching("Waypoint 1 - coordinates (8.00000, 50.00000)").size(), 1u);
    EXPECT_EQ(log.Matching("Waypoint 1 - coordinates (8.25000, 50.50000)").size(), 1u);

    // The count is checked first: two landmarks on one point launch one waypoint.
    TLandmarks same;
    Add(same, 50.0, 8.0);
    Add(same, 50.0, 8.0);
    m_requests.m_started.clear();
    ASSERT_EQ(m_requests.CalculateRoute(m_routes, same, Preferences(), qor::Listener<qor::IProgressListener>()), 0);
    EXPECT_EQ(Started().Waypoints()->GetCount(), 1);
}

TEST_F(RouteRequestsTest, ResolvesMapDataUpToTheGroupMinimum)
{
    // On a world map without maps every resolution fails with a log line: one per resolved
    // waypoint.
    m_registry->m_pWorldMap = pz::make_shared<CWorldMapDB>();
    const int limit = int(m_params->GetGroupWaypointsMinCount());
    // Pinned so that a changed parameter is noticed here. The loop then takes both sides of the
    // boundary, 5 and 6 waypoints.
    ASSERT_EQ(limit, 5);
    for (int count : {limit, limit + 1}) {
        SCOPED_TRACE(count);
        TLandmarks list = Line(count);
        m_requests.m_started.clear();
        qortest::ScopedCaptureLog log;
        ASSERT_EQ(m_requests.CalculateRoute(m_routes, list, Preferences(), qor::Listener<qor::IProgressListener>()),
                  0);
        EXPECT_EQ(Started().Waypoints()->GetCount(), count);
        // The total count decides for the whole request: 5 waypoints give five failed resolutions,
        // 6 give none, rather than the first five being resolved.
        EXPECT_EQ(int(log.Matching("FindNearestMapObjects failed").size()), count <= limit ? count : 0);
    }
}

TEST_F(RouteRequestsTest, FailingConversionStartsNothing)
{
    RecordKinds();
    // The second of three conversions fails: the third is not attempted, and the request returns
    // -14, the same code as for lack of memory.
    m_failConversionAt = 2;
    TLandmarks list = Line(3);
    EXPECT_EQ(m_requests.CalculateRoute(m_routes, list, Preferences(), qor::Listener<qor::IProgressListener>()), -14);
    EXPECT_TRUE(m_requests.m_started.empty());
    EXPECT_EQ(m_kinds.size(), 2u);
}

// --- the over-track request ---

TEST_F(RouteRequestsTest, OverTrackInputChecks)
{
    TLandmarks none, one = Line(1);
    // A malformed track gives -15, a combination the preferences do not allow gives -4. Each
    // refused row breaks one rule only: the track of one point still names two waypoints, both
    // within it. The last row shows that accurate matching is required by the landmarks around the
    // track, not by the track.
    struct Case {
        const char* name;
        int points;
        std::vector<int> waypoints;
        bool accurate;
        qor::ERouteType type;
        bool departures, destinations;
        int expected;
    } cases[] = {
        {"one point", 1, {0, 0}, true, qor::ERouteType_Fastest, false, false, -15},
        {"one waypoint", 3, {0}, true, qor::ERouteType_Fastest, false, false, -15},
        {"waypoint past the track", 3, {0, 3}, true, qor::ERouteType_Fastest, false, false, -15},
        {"shortest over a track", 3, {0, 2}, true, qor::ERouteType_Shortest, false, false, -4},
        {"departures without accurate match", 3, {0, 2}, false, qor::ERouteType_Fastest, true, false, -4},
        {"destinations without accurate match", 3, {0, 2}, false, qor::ERouteType_Fastest, false, true, -4},
        {"track alone without accurate match", 3, {0, 2}, false, qor::ERouteType_Fastest, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pz::shared_ptr<qorImpl::CPath> track = MakeTrack(c.points, c.waypoints);
        qorImpl::CRoutePreferences preferences = Preferences();
        preferences.SetAccurateTrackMatch(c.accurate);
        preferences.SetRouteType(c.type);
        m_requests.m_started.clear();
        EXPECT_EQ(m_requests.CalculateRoute(m_routes, c.departures ? one : none, *track, c.destinations ? one : none,
                                            preferences, qor::Listener<qor::IProgressListener>()),
                  c.expected);
        EXPECT_EQ(m_requests.m_started.size(), c.expected == 0 ? 1u : 0u);
    }
}

TEST_F(RouteRequestsTest, OverTrackFlagsAndIcons)
{
    // The track brings three waypoints. Without a destination landmark, its second and third both
    // get 6034, not just the last one. With a destination, that landmark alone gets 6034 and the
    // track's waypoints after the departure get 6035.
    struct Case {
        bool departures, destinations;
        std::vector<unsigned> icons;
    } cases[] = {
        {false, false, {6036, 6034, 6034}},
        {true, false, {6036, 6035, 6034, 6034}},
        {false, true, {6036, 6035, 6035, 6034}},
        {true, true, {6036, 6035, 6035, 6035, 6034}},
    };
    // Exactly the first point of the track, and the mode is car, so an ordinary request departing
    // there would get the filter.
    SetLastMatch(0x0000000700000123ull, true, 50.1, 8.1);
    const pz::shared_ptr<qorImpl::CPath> track = MakeTrack(5, {0, 2, 4});
    TLandmarks none, departure, destination;
    Add(departure, 50.0, 8.0, "from");
    Add(destination, 50.2, 8.2, "to");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icons.size());
        qorImpl::CRoutePreferences preferences = Preferences();
        preferences.SetAccurateTrackMatch(true);
        m_requests.m_started.clear();
        qortest::ScopedCaptureLog log;
        ASSERT_EQ(m_requests.CalculateRoute(m_routes, c.departures ? departure : none, *track,
                                            c.destinations ? destination : none, preferences,
                                            qor::Listener<qor::IProgressListener>()),
                  0);
        CRouteSys& route = *m_requests.m_started.at(0);
        EXPECT_EQ(Icons(route), c.icons);
        // A departure landmark moves the track's waypoints up by one. Their flags stay the same in
        // all four cases: 16 on the first, 32 on the other two.
        const int first = c.departures ? 1 : 0;
        EXPECT_EQ(CustomFlags(route, first), 16u);
        EXPECT_EQ(CustomFlags(route, first + 1), 32u);
        EXPECT_EQ(CustomFlags(route, first + 2), 32u);
        EXPECT_EQ(route.GetTrack(), track.get());
        EXPECT_EQ(route.GetRoutesList(), &m_routes);
        // No departure filter over a track, however near the last match.
        EXPECT_EQ(Filters(route).m_startLinkIdFilter, 0u);
        EXPECT_TRUE(log.Matching("Not available last matched info").empty());
        EXPECT_EQ(log.Matching("<SDK><CalculateRoute> Route calculation over track launched successfully").size(), 1u);
    }
}

// The routes list hands the route to the application's list, which reads distances through the
// route's latitude cosine: the cosine of the track's own latitudes must be in place by then.
using TOps = qorImpl::CNavigationService::TLiveRouteOps;
// At namespace scope because the replacement operations capture nothing and still have to call the
// originals.
TOps g_savedOps;
// Written by the replaced routes-list operation and set back to 0 before each request, so a value
// from the previous latitude cannot pass for a new one.
float g_cosineAtRoutesList = 0.0f;

// Map tools without a map, so that the route has a cosine to set.
struct RouteTools : CRoutingEngine {
    static void Give(CRoutingEngine& route)
    {
        // The pointer to member is named through the derived struct, but the member belongs to the
        // base, so it can be applied to a route that is not a RouteTools. The null reader gives
        // tools with no map behind them.
        route.*(&RouteTools::m_dbTools) =
            CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), (DBReader::CDBReader*)nullptr);
    }
};

TEST_F(RouteRequestsTest, OverTrackCosineIsSetBeforeTheRoutesList)
{
    // A reference to the table the service itself calls through, so assigning to it changes every
    // later request until it is restored.
    TOps& ops = qorImpl::CNavigationService::LiveRouteOps();
    ASSERT_TRUE(ops.m_init && ops.m_setRoutesList);
    g_savedOps = ops;
    // Puts the originals back from its destructor, because a failing ASSERT leaves the test early
    // and would skip a plain assignment at the end.
    struct Restore {
        ~Restore() { qorImpl::CNavigationService::LiveRouteOps() = g_savedOps; }
    } restore;
    ops.m_init = [](CRouteSys& route, DBReader::CDBReader* reader, const qor::IPath* track) {
        // The original runs first and its result is passed on; the tools are given afterwards, so
        // that nothing it sets replaces them.
        const bool ok = g_savedOps.m_init(route, reader, track);
        RouteTools::Give(route);
        return ok;
    };
    ops.m_setRoutesList = [](CRouteSys& route, qor::IList<qor::IRoute>* list) {
        // Read before the original is called, which is the latest moment at which the cosine still
        // has to be in place.
        g_cosineAtRoutesList = route.GetArcCosMedian(false);
        return g_savedOps.m_setRoutesList(route, list);
    };
    qorImpl::CRoutePreferences preferences = Preferences();
    preferences.SetAccurateTrackMatch(true);
    TLandmarks none;
    // The cosines are 0.5 and about 0.94. So far apart, and both away from 0, they cannot be met
    // within 0.01 by a fixed default or by a list set too early.
    for (double latitude : {60.0, 20.0}) {
        SCOPED_TRACE(latitude);
        const pz::shared_ptr<qorImpl::CPath> track = MakeTrack(3, {0, 2}, latitude);
        g_cosineAtRoutesList = 0.0f;
        m_requests.m_started.clear();
        EXPECT_EQ(m_requests.CalculateRoute(m_routes, none, *track, none, preferences,
                                            qor::Listener<qor::IProgressListener>()),
                  0);
        ASSERT_EQ(m_requests.m_started.size(), 1u);
        EXPECT_NEAR(g_cosineAtRoutesList, std::cos(latitude * M_PI / 180.0), 0.01);
    }
}

TEST_F(RouteRequestsTest, TrackWaypointsAreNeverDropped)
{
    // Two track waypoints on one point, and a destination on the last of them.
    const pz::shared_ptr<qorImpl::CPath> track = MakeTrack(3, {1, 1});
    TLandmarks none, destination;
    // Longitude 8.101 is point 1 of the track, 8.1 + 0.001. Of three waypoints on this one point,
    // both of the track's stay and the destination is dropped, which leaves 2.
    Add(destination, 50.1, 8.101);
    qorImpl::CRoutePreferences preferences = Preferences();
    preferences.SetAccurateTrackMatch(true);
    ASSERT_EQ(m_requests.CalculateRoute(m_routes, none, *track, destination, preferences,
                                        qor::Listener<qor::IProgressListener>()),
              0);
    EXPECT_EQ(Started().Waypoints()->GetCount(), 2);
}

// --- names ---

TEST_F(RouteRequestsTest, WaypointNameIsTheConvertedLandmarksName)
{
    TWayPoint waypoint;
    waypoint.SetName(pz::StringW("Harbour"));
    waypoint.SetCoordinate(pz::Vec2<int>(3200000, 160000000));
    // The flag makes no difference here: the name comes out the same for both values, and the call
    // succeeds.
    for (bool flag : {false, true}) {
        pz::StringW name;
        EXPECT_TRUE(qorImpl::CNavigationService::FormatWaypointName(waypoint, name, flag));
        EXPECT_EQ(Ascii(name), "Harbour");
    }
}

} // namespace NavigationRouteRequests_test
} // namespace
