// The public route object over a live route of a described route: the empty route's answers,
// identity, the status table, positions and distances, the export, the route listener, the
// public-transport summary with its records, and the lists and areas it hands out.
#include "support/DescribedRouteSys.h"
#include "support/FakeSdk.h"
#include "support/SdkObjectTest.h"

#include <API/DataBuffer.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/PTInformation.h>
#include <Engine/ApiImpl/PTRoute.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RouteSegmentImpl.h>
#include <Engine/ApiImpl/TrafficEventImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Routing/Module/BaseRoute.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteImpl_test {

using qortest::At;
using qortest::DescribedRouteSys;
using qortest::RouteText;
using qortest::ThreeLinks;

// Converts the full text to UTF-8, so expectations can spell non-ASCII text as escaped bytes, for
// example "\xe2\x82\xac" for the euro sign.
std::string Utf8(const qor::IString& text) { return text.ConvertToString(0, text.GetLength()); }

// A computed route whose only content is its public-transport summary.
class TransitBaseRoute : public IBaseRoute {
public:
    bool IsValid() const override { return true; }
    // The base method is const yet returns a non-const reference, which is why the empty m_links
    // below is mutable.
    pz::deque<IRCLink*>& GetRouteCalculationLinks() const override { return m_links; }
    const CPTRoute& GetPTRoute() const override { return transit; }
    // Public, so a test can fill in the summary after the route object exists and change it again
    // later.
    CPTRoute transit;
    mutable pz::deque<IRCLink*> m_links;
};

// A described route with scripted distances to the destination, elevations, and a count of the
// public-transport summaries read.
class ApiRouteSys : public DescribedRouteSys {
public:
    // The output is written on success alone. A scripted error leaves the caller's metres as they
    // were, which lets a test tell a passed-on error from an overwritten result.
    int GetDistanceToDest(const qor::ICoordinates&, unsigned& metres) const override
    {
        if (toDestinationError == 0)
            metres = toDestination;
        return toDestinationError;
    }
    // With scripting on, remaining selects ahead and its absence selects whole. With scripting
    // off, the described route's own values come back, so tests that don't set the flag see real
    // lengths.
    TTimeDistance GetTimeDistance(bool remaining) const override
    {
        return scriptTimeDistance ? (remaining ? ahead : whole) : DescribedRouteSys::GetTimeDistance(remaining);
    }
    // The object is its own terrain profile, so a query for the profile ends up in GetElevation
    // below. With hasProfile off there is a route but no profile.
    const qor::IRouteTerrainProfile* GetTerrainProfile() const override { return hasProfile ? this : nullptr; }
    int GetElevation(int at, float& value) const override
    {
        // Recorded before the readability check, so the asked position is known even when the read
        // then fails with -12 and value stays unwritten.
        askedElevation = at;
        if (!elevationReadable)
            return -12;
        value = 12.5f;
        return 0;
    }
    bool GetPTInformationRoute(qorImpl::CString& fare, uint16& frequency, bool& respects, bool& isPT,
                               qorImpl::CPTBuyTicketInformationList& offers) const override
    {
        // Counted before forwarding, so a read that yields no summary counts too. The caching
        // tests depend on this.
        ++ptReads;
        return DescribedRouteSys::GetPTInformationRoute(fare, frequency, respects, isPT, offers);
    }
    // Replaces the computed route by one that is only a public-transport summary.
    CPTRoute& Transit()
    {
        // The local pointer goes away on return, but m_baseRoute keeps the object alive, so the
        // returned reference holds until the computed route is replaced. A second call replaces it
        // and ends the life of the first summary.
        pz::shared_ptr<TransitBaseRoute> base = pz::make_shared<TransitBaseRoute>();
        m_baseRoute = base;
        return base->transit;
    }

    // Waypoints named and placed as given, in route order.
    void AddWaypoints(const std::vector<std::pair<std::u16string, qortest::Degrees>>& places)
    {
        for (const auto& place : places) {
            // Places are latitude first, while the engine's point is x = longitude, y = latitude,
            // in units of 1/3200000 degree. A place at 45.0, 10.0 becomes x = 32000000, y =
            // 144000000. Rounding rather than truncating keeps a product just under a whole number
            // from losing a unit.
            TWayPoint waypoint(pz::Vec2<int>(int(std::lround(place.second.second * 3200000.0)),
                                             int(std::lround(place.second.first * 3200000.0))));
            waypoint.SetName(pz::StringW(place.first.c_str()));
            // Inserting at the current count appends, which is what keeps the waypoints in the
            // order given.
            m_waypoints.InsertWaypoint(waypoint, m_waypoints.GetCount(), false);
        }
    }

    unsigned toDestination = 0;
    // Zero means success; another value is returned as is by GetDistanceToDest.
    int toDestinationError = 0;
    bool scriptTimeDistance = false;
    TTimeDistance whole, ahead;
    bool hasProfile = false;
    bool elevationReadable = true;
    // Stays at -1 until an elevation is asked for. Mutable, like the counter below, because the
    // overrides that write them are const.
    mutable int askedElevation = -1;
    mutable int ptReads = 0;
};

class RouteObject : public qortest::SdkObjectTest {
protected:
    void TearDown() override
    {
        // The engine's static data is released before the base fixture is taken down, while what
        // that fixture set up is still in place.
        CRouteSys::ReleaseStaticData();
        SdkObjectTest::TearDown();
    }
    static pz::shared_ptr<ApiRouteSys> Make()
    {
        // The check below is an EXPECT because gtest's ASSERT macros return without a value and so
        // can't be used in a function that returns one.
        pz::shared_ptr<ApiRouteSys> route = pz::make_shared<ApiRouteSys>();
        EXPECT_TRUE(route->Describe(RouteText(ThreeLinks())));
        return route;
    }
    // Upcasts to the engine's pointer type while sharing ownership. The CRoute built from it and
    // the test then work on one object, and changing a scripted field or the state takes effect in
    // the route under test.
    static pz::shared_ptr<CRouteSys> Sys(const pz::shared_ptr<ApiRouteSys>& route) { return route; }
};

TEST_F(RouteObject, WithoutALiveRouteEveryQueryAnswersEmpty)
{
    const qorImpl::CRoute route;
    // An address that is compared and not dereferenced. Starting from nullptr could not tell an
    // untouched output from one that was reset.
    qor::IList<qor::ILandmark>* landmarks = reinterpret_cast<qor::IList<qor::ILandmark>*>(0x1);
    EXPECT_EQ(route.GetWaypoints(landmarks), -18);
    EXPECT_EQ(route.GetWaypointsVia(landmarks, qortest::FakeLandmark()), -18);
    EXPECT_EQ(landmarks, reinterpret_cast<qor::IList<qor::ILandmark>*>(0x1)) << "out untouched";

    // Covers both forms of the query. The times and distances are zero, but the ratio is -1.0, so
    // an empty answer is not simply an all-zero struct.
    for (const qor::TimeDistance& td : {route.GetTimeDistance(), route.GetTimeDistance(false)}) {
        EXPECT_EQ(td.unrestrictedTime, 0u);
        EXPECT_EQ(td.restrictedTime, 0u);
        EXPECT_EQ(td.unrestrictedDistance, 0u);
        EXPECT_EQ(td.restrictedDistance, 0u);
        EXPECT_EQ(td.restrictedBeginEndRatio, -1.0);
    }
    EXPECT_EQ(route.GetStatus(), 0);
    qorImpl::CCoordinates at(45.0, 10.0, 7.0);
    EXPECT_EQ(route.GetClosestSegment(at), -1);
    // Starts out with text, so a length of 0 afterwards shows that GetSummary cleared it rather
    // than left it alone.
    qorImpl::CString summary(u"old", 3);
    route.GetSummary(summary);
    EXPECT_EQ(summary.GetLength(), 0);

    // Unlike the waypoint queries above, this one resets its output to nullptr before it fails
    // with the same -18.
    qor::IList<qor::IRouteTrafficEvent>* events = reinterpret_cast<qor::IList<qor::IRouteTrafficEvent>*>(0x1);
    EXPECT_EQ(route.GetTrafficEvents(events), -18);
    EXPECT_EQ(events, nullptr);

    qor::IDataBuffer* exported = nullptr;
    EXPECT_EQ(route.Export(exported, 0), -18);
    EXPECT_EQ(route.GetCoordinateOnRoute(10, at), -18);
    int metres = 77;
    EXPECT_EQ(route.GetDistanceOnRoute(metres, at, true), -18);
    EXPECT_EQ(metres, 77);
    EXPECT_EQ(at.GetLatitude(), 45.0) << "out untouched";
    qor::IPath* path = nullptr;
    EXPECT_EQ(route.GetPath(0, 10, path), -18);
    qor::IList<qor::TimeDistanceCoordinate>* samples = nullptr;
    EXPECT_EQ(route.GetTimeDistanceCoordinates(0, 10, 1, true, samples), -18);
    // Error codes differ by query on an empty route: the profile gives -11, the dump, track and
    // extra info give -15, and most of the others -18. Callers can tell them apart, so they are
    // pinned one by one.
    const qor::IRouteTerrainProfile* profile = nullptr;
    EXPECT_EQ(route.GetTerrainProfile(profile), -11);

    qorImpl::CDataBuffer dump;
    EXPECT_EQ(route.Dump(dump), -15);
    EXPECT_EQ(route.GetRouteTrack(path), -15);
    qorImpl::CObjListImpl<qor::IParameter, qorImpl::CParameter, qor::Parameter> info;
    EXPECT_EQ(route.GetExtraInfo(info), -15);
    EXPECT_EQ(const_cast<qorImpl::CRoute&>(route).SetExtraInfo(info), -15);

    // Given bounds beforehand, because a default area could not show whether the call had written
    // an empty box over it.
    qorImpl::CRectangleGeographicArea area(46.0, 47.0, 11.0, 12.0);
    route.GetGeographicArea(area);
    EXPECT_TRUE(area.Equals(qorImpl::CRectangleGeographicArea(46.0, 47.0, 11.0, 12.0))) << "area untouched";
    EXPECT_TRUE(route.GetGeographicArea(0, 5) == pz::Envelope<int>());

    EXPECT_FALSE(route.GetIncursCosts());
    EXPECT_EQ(route.GetDominantRoads(), nullptr);
    EXPECT_EQ(route.GetPreferences(), nullptr);
    EXPECT_EQ(route.GetPTInformationRoute(), nullptr);
    EXPECT_FALSE(route.HasFerryConnections());
    EXPECT_FALSE(route.HasTollRoads());
    EXPECT_TRUE(route.GetRouteListener().isEmpty());
}

TEST_F(RouteObject, RoutesAreEqualExactlyWhenTheyShareTheLiveRoute)
{
    const pz::shared_ptr<ApiRouteSys> live = Make(), other = Make();
    const qorImpl::CRoute a(Sys(live)), b(Sys(live)), c(Sys(other));
    // Two routes without a live one compare equal, since both hold no pointer; an empty one
    // differs from one that has a live route.
    const qorImpl::CRoute emptyA, emptyB;
    EXPECT_TRUE(a.Equals(b));
    EXPECT_FALSE(a.Equals(c));
    EXPECT_TRUE(emptyA.Equals(emptyB));
    EXPECT_FALSE(emptyA.Equals(a));

    qorImpl::CRoute copy;
    ASSERT_EQ(copy.Assign(c), 0);
    EXPECT_TRUE(copy.Equals(c));
    // Compares the pointers themselves: after Assign both objects stand over the same live route,
    // so a state change through one is seen by the other.
    EXPECT_EQ(copy.GetRoutePtr().get(), other.get()) << "shared, not copied";
}

TEST_F(RouteObject, AssignDropsThePublicTransportValuesOfTheOldRoute)
{
    const pz::shared_ptr<ApiRouteSys> transit = Make(), car = Make();
    CPTRoute& summary = transit->Transit();
    summary.m_valid = true;
    summary.m_fare = "2,40 \xe2\x82\xac";
    summary.m_frequency = 12;
    pz::shared_ptr<CPTBuyTicketData> offer = pz::make_shared<CPTBuyTicketData>();
    offer->m_url = "https://tickets.example/\xc3\xa9";
    summary.m_buyTicketData.push_back(offer);

    qorImpl::CRoute route(Sys(transit));
    // This first query loads the fare, frequency and offers into the route object. Without it
    // there would be no old values for Assign to drop, and the checks below would prove nothing.
    ASSERT_NE(route.GetPTInformationRoute(), nullptr);
    EXPECT_EQ(Utf8(route.GetPTFare()), "2,40 \xe2\x82\xac");
    ASSERT_EQ(route.GetCountBuyTicketInformation(), 1);

    ASSERT_EQ(route.Assign(qorImpl::CRoute(Sys(car))), 0);
    // Asked before the other getters on purpose. GetBuyTicketInformation does not trigger a read,
    // so if Assign had kept the cached offers, this call would return the old one, while a read by
    // another getter first could hide that.
    EXPECT_EQ(route.GetBuyTicketInformation(0), nullptr) << "no offer of the old route, even unread";
    EXPECT_EQ(route.GetPTInformationRoute(), nullptr);
    EXPECT_EQ(route.GetPTFare().GetLength(), 0);
    EXPECT_EQ(route.GetCountBuyTicketInformation(), 0);
    EXPECT_EQ(route.GetPTFrequency(), 0);
}

TEST_F(RouteObject, StatusFollowsTheEngineState)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    const qorImpl::CRoute route(Sys(live));
    // Pairs of engine state and public status. States 1, 3, 4 and 5 fold into status 1; -1 has a
    // status of its own, 4; and 7, the highest tried, gives 0 just as state 0 does.
    const struct {
        int state, status;
    } cases[] = {{-1, 4}, {0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 1}, {5, 1}, {6, 3}, {7, 0}};
    for (const auto& c : cases) {
        // One CRoute serves the whole table, so this also shows that the status is worked out from
        // the live state at the time of the call and not stored at construction.
        live->SetState(CRoutingEngine::TStatus(c.state));
        EXPECT_EQ(route.GetStatus(), c.status) << "state " << c.state;
    }
}

TEST_F(RouteObject, CoordinateOnRouteTakesThePointAndTheProfilesElevation)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    const qorImpl::CRoute route(Sys(live));
    pz::Vec2<int> expected;
    // The live route's own answer for 150 is the reference; the public object must give the same
    // point, converted from engine units to degrees.
    ASSERT_EQ(live->GetPositionOnRoute(150, expected, -1, true, nullptr), 0);

    // A missing profile and an unreadable elevation both give altitude 0.0 and still succeed. The
    // position is the result that counts, and the altitude is filled in when it can be had.
    const struct {
        bool profile, readable;
        double altitude;
    } cases[] = {{false, true, 0.0}, {true, false, 0.0}, {true, true, 12.5}};
    for (const auto& c : cases) {
        live->hasProfile = c.profile;
        live->elevationReadable = c.readable;
        qorImpl::CCoordinates out;
        ASSERT_EQ(route.GetCoordinateOnRoute(150, out), 0);
        EXPECT_DOUBLE_EQ(out.GetLongitude(), expected.x / 3200000.0);
        EXPECT_DOUBLE_EQ(out.GetLatitude(), expected.y / 3200000.0);
        EXPECT_EQ(out.GetAltitude(), c.altitude) << c.profile << c.readable;
    }
    // The distance along the route is handed to the profile unchanged. The first case has no
    // profile and asks nothing; the later two both ask at 150.
    EXPECT_EQ(live->askedElevation, 150);

    // A distance far past the end fails with -12, and the output must keep its earlier values,
    // altitude included.
    qorImpl::CCoordinates kept(1.0, 2.0, 3.0);
    EXPECT_EQ(route.GetCoordinateOnRoute(1000000, kept), -12);
    EXPECT_EQ(kept.GetLatitude(), 1.0);
    EXPECT_EQ(kept.GetAltitude(), 3.0);
}

TEST_F(RouteObject, DistanceOnRouteIsTheLengthLessTheWayToTheDestination)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    live->scriptTimeDistance = true;
    // The third and fourth values are the two distances, and the route's length is their sum: 900
    // + 100 = 1000 for the whole route, 400 + 0 for the part ahead. With 250 left to the
    // destination the answers are 750 and 150.
    live->whole = qor::TimeDistance{10, 2, 900, 100, 1.0};
    live->ahead = qor::TimeDistance{5, 0, 400, 0, -1.0};
    live->toDestination = 250;
    const qorImpl::CRoute route(Sys(live));
    const qorImpl::CCoordinates at(45.001, 10.0, 0.0);
    int metres = -1;
    ASSERT_EQ(route.GetDistanceOnRoute(metres, at, false), 0);
    EXPECT_EQ(metres, 1000 - 250);
    ASSERT_EQ(route.GetDistanceOnRoute(metres, at, true), 0);
    EXPECT_EQ(metres, 400 - 250) << "of the active part";

    // The live route's error reaches the caller unchanged, and metres keeps its 5 instead of
    // receiving a half-computed difference.
    live->toDestinationError = -11;
    metres = 5;
    EXPECT_EQ(route.GetDistanceOnRoute(metres, at, true), -11);
    EXPECT_EQ(metres, 5);
}

TEST_F(RouteObject, ExportWritesIntoANewBufferOrFails)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    const qorImpl::CRoute route(Sys(live));
    qor::IDataBuffer* out = nullptr;
    ASSERT_EQ(route.Export(out, 4), 0);
    ASSERT_NE(out, nullptr);
    // The reference is a direct export with the same second argument. Both sides are compared as
    // strings built with explicit sizes, so zero bytes inside the data don't cut the comparison
    // short.
    pz::BinMem direct;
    ASSERT_TRUE(live->ExportRoute(direct, 4));
    ASSERT_GT(out->GetSize(), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(out->GetBytes()), size_t(out->GetSize())),
              std::string(reinterpret_cast<const char*>(direct.GetBuffer()), size_t(direct.GetSize())));
    // The buffer belongs to the caller after a successful export and has to be released here.
    out->Release();

    live->SetState(CRoutingEngine::TStatus(5));
    out = nullptr;
    EXPECT_EQ(route.Export(out, 4), -18) << "not ready";
    EXPECT_EQ(out, nullptr);

    // Ready, but nothing the engine can write.
    live->SetState(CRoutingEngine::Ready);
    // The state was set to Ready first, so the failure now comes from the export itself: -14 here,
    // against -18 for the state check above. This comes last because it replaces the computed
    // route the earlier exports relied on.
    live->Transit();
    EXPECT_EQ(route.Export(out, 4), -14);
    EXPECT_EQ(out, nullptr);
}

class TrimListener : public qor::IRouteListener {
public:
    void onRouteTrackTrimmed() override { ++calls; }
    int calls = 0;
};

TEST_F(RouteObject, RouteListenerIsStoredWholeAndCalledWhileItLives)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    qorImpl::CRoute route(Sys(live));
    TrimListener raw;
    std::shared_ptr<TrimListener> held = std::make_shared<TrimListener>();
    // The second argument asks for a strong reference. Without it, as for weak below, the listener
    // does not keep its target alive.
    route.SetRouteListener(qor::Listener<qor::IRouteListener>(held, true));
    // Read through a second CRoute over the same live route, which shows that the listener is kept
    // in the live route and not in the object it was set on.
    const qor::Listener<qor::IRouteListener> stored = qorImpl::CRoute(Sys(live)).GetRouteListener();
    EXPECT_EQ(stored.getRawPointer(), held.get()) << "seen by every route over the live one";
    // The three owners are held, the listener stored in the live route and the copy in stored. The
    // temporary passed to SetRouteListener is already gone.
    EXPECT_EQ(held.use_count(), 3) << "the strong reference is kept, in the route and in the copy";

    qorImpl::RouteListenerBase<qor::Listener<qor::IRouteListener>> weak{
        qor::Listener<qor::IRouteListener>(std::shared_ptr<qor::IRouteListener>(held))};
    weak.RouteTrackTrimmed();
    EXPECT_EQ(held->calls, 1);

    // Built from a plain pointer, which carries no ownership: raw has to outlive the calls made
    // through it.
    qorImpl::RouteListenerBase<qor::Listener<qor::IRouteListener>> plain{qor::Listener<qor::IRouteListener>(&raw)};
    plain.RouteTrackTrimmed();
    EXPECT_EQ(raw.calls, 1);

    // A weak reference whose listener went: nothing is called.
    std::shared_ptr<TrimListener> gone = std::make_shared<TrimListener>();
    qorImpl::RouteListenerBase<qor::Listener<qor::IRouteListener>> late{qor::Listener<qor::IRouteListener>(gone)};
    // Drops the last strong reference, so the object is destroyed while late still refers to it.
    // The call that follows must notice this and do nothing.
    gone.reset();
    late.RouteTrackTrimmed();
    // A default-built holder has no listener at all. There is nothing to assert on here or in the
    // call above; the test passes by getting through both.
    qorImpl::RouteListenerBase<qor::Listener<qor::IRouteListener>>().RouteTrackTrimmed();
}

TEST_F(RouteObject, PublicTransportSummaryIsReadOnceTheRouteIsReady)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    CPTRoute& summary = live->Transit();
    summary.m_valid = true;
    summary.m_fare = "3 \xe2\x82\xac";
    summary.m_frequency = 15;
    summary.m_respectsAllConditions = true;
    for (const char* url : {"https://a.example/\xc3\xbc", "https://b.example/"}) {
        pz::shared_ptr<CPTBuyTicketData> offer = pz::make_shared<CPTBuyTicketData>();
        offer->m_url = url;
        offer->m_solutionPartIndexes.push_back(0);
        // A value above 127 would turn negative if it passed through a signed byte on its way to
        // int; the check below expects 200 back.
        offer->m_solutionPartIndexes.push_back(200);
        summary.m_buyTicketData.push_back(offer);
    }
    live->SetState(CRoutingEngine::TStatus(4));
    const qorImpl::CRoute route(Sys(live));
    EXPECT_EQ(route.GetPTInformationRoute(), nullptr);
    EXPECT_EQ(route.GetCountBuyTicketInformation(), 0);
    EXPECT_EQ(route.GetPTFrequency(), 0);
    // Three getters, three reads: an attempt while the route is not ready is not remembered, so
    // the summary can still be picked up later.
    EXPECT_EQ(live->ptReads, 3) << "asked again while not ready";

    live->SetState(CRoutingEngine::Ready);
    // The count stays at 3 here. A caller that wants offers has to call one of the reading getters
    // first, such as GetPTInformationRoute or the count.
    EXPECT_EQ(route.GetBuyTicketInformation(0), nullptr) << "the offer getter does not read";
    const qor::IPTInformationRoute* view = route.GetPTInformationRoute();
    // The returned view is the route object itself under another interface, not a separate object,
    // so it is usable for as long as the route is.
    ASSERT_EQ(view, static_cast<const qor::IPTInformationRoute*>(&route));
    EXPECT_EQ(Utf8(view->GetPTFare()), "3 \xe2\x82\xac");
    EXPECT_EQ(view->GetPTFrequency(), 15);
    EXPECT_TRUE(view->GetPTRespectsAllConditions());
    ASSERT_EQ(view->GetCountBuyTicketInformation(), 2);
    // Both ends are checked: with two offers the valid indexes are 0 and 1, and -1 and 2 give
    // nullptr.
    EXPECT_EQ(view->GetBuyTicketInformation(-1), nullptr);
    EXPECT_EQ(view->GetBuyTicketInformation(2), nullptr);
    const qor::IPTBuyTicketInformation* first = view->GetBuyTicketInformation(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Utf8(first->GetBuyTicketURL()), "https://a.example/\xc3\xbc");
    EXPECT_EQ(first->GetSolutionPartIndexes().ToStd(), (std::vector<int>{0, 200}));
    // Three failed reads plus one successful one. The fare, frequency, conditions and offers above
    // were all answered from that fourth read.
    EXPECT_EQ(live->ptReads, 4) << "read once";

    // The summary changing later is not read again.
    summary.m_frequency = 99;
    // The live summary now says 99, but the route keeps the 15 it loaded. Fresh values need a new
    // route object or an Assign.
    EXPECT_EQ(route.GetPTFrequency(), 15);
    EXPECT_EQ(live->ptReads, 4);
}

TEST_F(RouteObject, ForwardedQueriesAnswerAsTheLiveRoute)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    const qorImpl::CRoute route(Sys(live));
    // Compares addresses: the route hands out the live route's own preferences, so a change to
    // those is visible through the pointer.
    EXPECT_EQ(route.GetPreferences(), &live->GetPreferences());
    // The call without an argument must match remaining = true, which pins the default of the
    // public method.
    const qor::TimeDistance whole = live->GetTimeDistance(true);
    EXPECT_EQ(route.GetTimeDistance().unrestrictedDistance, whole.unrestrictedDistance);
    EXPECT_GT(whole.unrestrictedDistance, 0u);

    qorImpl::CRectangleGeographicArea box;
    route.GetGeographicArea(box);
    EXPECT_TRUE(box.Equals(qorImpl::CRectangleGeographicArea(live->GetRectEnclosePath())));
    EXPECT_TRUE(route.GetGeographicArea(0, 2) == live->GetRectEnclosePath(0, 2));

    // The polygon kind takes every point of the route, latitude and longitude in their places.
    qorImpl::CPolygonGeographicArea outline;
    route.GetGeographicArea(outline);
    qorImpl::CPath::TCoordinateList vertices;
    outline.GetCoordinates(vertices);
    pz::vector<pz::Vec2<double>> points;
    live->GetPolygon(points);
    ASSERT_EQ(vertices.GetCount(), int(points.size()));
    ASSERT_GT(vertices.GetCount(), 2);
    EXPECT_DOUBLE_EQ(vertices.GetItem(0)->GetLatitude(), At(0).first);
    EXPECT_DOUBLE_EQ(vertices.GetItem(0)->GetLongitude(), At(0).second);

    qor::IPath* path = nullptr;
    qor::IPath* direct = nullptr;
    // Compares the result codes, whatever they are. Either call may hand out a path, so both are
    // released below if set.
    ASSERT_EQ(route.GetPath(0, 100, path), live->GetPath(0, 100, direct));
    if (path)
        path->Release();
    if (direct)
        direct->Release();
    EXPECT_EQ(route.GetRouteTrack(path), -15) << "no track";

    qorImpl::CObjListImpl<qor::IParameter, qorImpl::CParameter, qor::Parameter> info, back;
    info.AppendItem();
    ASSERT_EQ(const_cast<qorImpl::CRoute&>(route).SetExtraInfo(info), 0);
    // Read back through another CRoute, since the extra info has to be stored in the live route to
    // be shared between the objects over it.
    ASSERT_EQ(qorImpl::CRoute(Sys(live)).GetExtraInfo(back), 0);
    EXPECT_EQ(back.GetCount(), 1);
}

// The records' texts are the SDK's strings.
class PTRecords : public qortest::SdkObjectTest {};

TEST_F(PTRecords, AlertGettersAndCopies)
{
    qorImpl::CPTTranslation en, de;
    en.SetValues(qorImpl::CString(u"Delay", 5), qorImpl::CString(u"en", 2));
    // A length of -1 takes the text up to its terminator, which saves counting the bytes of a
    // UTF-8 literal; the UTF-16 ones above give their length.
    de.SetValues(qorImpl::CString("Versp\xc3\xa4tung", -1), qorImpl::CString(u"de", 2));

    qorImpl::CPTAlert alert;
    // One URL, two descriptions and no header: the three lists get different counts, so a getter
    // that reads the wrong list is caught.
    alert.AppendUrlTranslation(en);
    alert.AppendDescriptionTextTranslation(en);
    alert.AppendDescriptionTextTranslation(de);
    EXPECT_EQ(alert.GetCountHeaderTextTranslations(), 0);
    EXPECT_EQ(alert.GetHeaderTextTranslation(0), nullptr);
    EXPECT_EQ(alert.GetUrlTranslation(-1), nullptr);
    EXPECT_EQ(alert.GetDescriptionTextTranslation(2), nullptr);
    ASSERT_NE(alert.GetDescriptionTextTranslation(1), nullptr);
    EXPECT_EQ(Utf8(alert.GetDescriptionTextTranslation(1)->GetText()), "Versp\xc3\xa4tung");

    // The copy replaces every list of the target and stands on its own.
    qorImpl::CPTAlert other;
    // The target has headers and the source has none. Assign must therefore empty this list, not
    // just add to or skip it.
    other.AppendHeaderTextTranslation(de);
    other.AppendHeaderTextTranslation(de);
    ASSERT_EQ(other.Assign(alert), 0);
    EXPECT_EQ(other.GetCountUrlTranslations(), 1);
    EXPECT_EQ(other.GetCountHeaderTextTranslations(), 0);
    EXPECT_EQ(other.GetCountDescriptionTextTranslations(), 2);
    // Different addresses show that the items themselves were copied, not the pointers to them.
    EXPECT_NE(other.GetDescriptionTextTranslation(0), alert.GetDescriptionTextTranslation(0));
    {
        // The source is destroyed at the end of this block, so the checks after it would read
        // freed items if the copy still leaned on them.
        qorImpl::CPTAlert gone;
        gone.AppendUrlTranslation(de);
        ASSERT_EQ(other.Assign(gone), 0);
    }
    ASSERT_NE(other.GetUrlTranslation(0), nullptr);
    EXPECT_EQ(Utf8(other.GetUrlTranslation(0)->GetLanguage()), "de");

    qorImpl::CPTBuyTicketInformation ticket, copy;
    qorImpl::CListImpl<int, int> parts;
    parts.AppendItem(3);
    ticket.SetValues(qorImpl::CString("https://t.example/\xc3\xa9", -1), parts);
    ASSERT_EQ(copy.Assign(ticket), 0);
    EXPECT_EQ(Utf8(copy.GetBuyTicketURL()), "https://t.example/\xc3\xa9");
    EXPECT_EQ(copy.GetSolutionPartIndexes().ToStd(), std::vector<int>{3});
}

// The SDK here makes the objects the route's lists copy, and the platform's heap takes back the
// default objects those lists fall back on: its clean-ups run in TearDown, while the heap runs.
class ListsSdk : public qortest::FakeSdk {
public:
    // The overload is chosen by the type of the output pointer. Success is 0 with a new object in
    // out, which then belongs to the caller.
    int Produce(qor::IRouteSegment*& out) override
    {
        out = new qorImpl::CRouteSegment();
        return out ? 0 : -14;
    }
    int Produce(qor::IRouteTrafficEvent*& out) override
    {
        out = new qorImpl::CRouteTrafficEvent();
        return out ? 0 : -14;
    }
};

using LandmarkNames = std::vector<std::string>;
using SegmentList = qorImpl::CObjListImpl<qor::IRouteSegment, qorImpl::CRouteSegment, qor::RouteSegment>;

// Owns what the route hands out, released before the test ends.
template <class T> struct Owned {
    // Releasing in the destructor also covers a failed ASSERT, which returns from the test at once
    // and would skip a release written at the end of the body.
    ~Owned()
    {
        if (list)
            list->Release();
    }
    qor::IList<T>* list = nullptr;
};

LandmarkNames Names(const qor::IList<qor::ILandmark>& list)
{
    // Names are gathered in list order, so comparing the result checks both which landmarks are
    // present and where they stand.
    LandmarkNames names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(Utf8(list.GetItem(i)->GetName()));
    return names;
}

class RouteLists : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The platform is started first, then the SDK is published through the global pointer,
        // because the code under test creates its list objects through that pointer.
        PlatformTest::SetUp();
        qor::SDKPtr = &m_sdk;
    }
    void TearDown() override
    {
        // The order is the reverse of set-up: static data first, then the SDK's clean-ups while
        // SDKPtr and the heap are still there, then the pointer, and the platform last.
        CRouteSys::ReleaseStaticData();
        m_sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        PlatformTest::TearDown();
    }
    // The described route from its first point to its last, Start to End.
    static pz::shared_ptr<ApiRouteSys> Make(bool waypoints = true)
    {
        pz::shared_ptr<ApiRouteSys> route = pz::make_shared<ApiRouteSys>();
        EXPECT_TRUE(route->Describe(RouteText(ThreeLinks())));
        // Passing false leaves a route with links but no waypoints, which is how the test for a
        // leg past the waypoints gets its case.
        if (waypoints)
            route->AddWaypoints({{u"Start", At(0)}, {u"End", At(5, 1)}});
        return route;
    }
    static pz::shared_ptr<CRouteSys> Sys(const pz::shared_ptr<ApiRouteSys>& route) { return route; }

    ListsSdk m_sdk;
};

TEST_F(RouteLists, WaypointsAreTheLiveRoutesWithViaWhereItLies)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    const qorImpl::CRoute route(Sys(live));
    Owned<qor::ILandmark> all;
    ASSERT_EQ(route.GetWaypoints(all.list), 0);
    ASSERT_NE(all.list, nullptr);
    EXPECT_EQ(Names(*all.list), (LandmarkNames{"Start", "End"}));

    qortest::FakeLandmark via;
    via.SetName(qorImpl::CString(u"Via", 3));
    // At(2) lies between the first point and the last, so the expected place for Via is the middle
    // of the list.
    via.GetCoordinates().Set(At(2).first, At(2).second, 0.0);
    // The live route places via on a leg; where it cannot, its error reaches the caller and no
    // list is handed out (an empty route has -18 above).
    const struct {
        const char* name;
        bool waypoints;
        int state;
        int result;
        LandmarkNames names;
    } cases[] = {
        {"on the route", true, CRoutingEngine::Ready, 0, {"Start", "Via", "End"}},
        {"not ready: no leg to place it on", true, 5, -11, {}},
        {"its leg past the waypoints", false, CRoutingEngine::Ready, -12, {}},
    };
    for (const auto& c : cases) {
        // A new live route per case, because both the waypoints and the state vary and nothing may
        // carry over.
        const pz::shared_ptr<ApiRouteSys> other = Make(c.waypoints);
        other->SetState(CRoutingEngine::TStatus(c.state));
        Owned<qor::ILandmark> withVia;
        EXPECT_EQ(qorImpl::CRoute(Sys(other)).GetWaypointsVia(withVia.list, via), c.result) << c.name;
        if (c.result != 0) {
            // The list is still null after an error, so the caller has nothing to release, and the
            // names of such a case are not looked at.
            EXPECT_EQ(withVia.list, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(withVia.list, nullptr) << c.name;
        EXPECT_EQ(Names(*withVia.list), c.names) << c.name;
    }
}

TEST_F(RouteLists, SegmentsOfAReadyPathOnly)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    const qorImpl::CRoute route(Sys(live));
    SegmentList segments;
    route.GetSegments(segments);
    ASSERT_EQ(segments.GetCount(), int(live->Description().GetSegments().size()));
    const auto* first = dynamic_cast<const qorImpl::CRouteSegment*>(segments.GetItem(0));
    ASSERT_NE(first, nullptr);
    pz::shared_ptr<CRouteSys> owner;
    unsigned index = 0;
    qorImpl::CRectangleGeographicArea area;
    bool incursCosts = false;
    qorImpl::CString text;
    int firstInstruction = -1;
    qor::TimeDistance td;
    first->GetValues(owner, index, area, incursCosts, text, firstInstruction, td);
    // Compares addresses. The segment holds a shared pointer to the live route, so it can outlast
    // the CRoute it came from.
    EXPECT_EQ(owner.get(), live.get()) << "the segment shares the live route";

    // Nothing added, and what the list held stays.
    qorImpl::CListImpl<int, int> ranges;
    // Range values in the preferences are what mark the result as a range result; the route is
    // otherwise ready and the same as in the passing case.
    ranges.AppendItem(600);
    const struct {
        const char* name;
        bool live, range;
        int state;
    } cases[] = {
        {"without a live route", false, false, CRoutingEngine::Ready},
        {"a range result", true, true, CRoutingEngine::Ready},
        {"not ready", true, false, 4},
    };
    for (const auto& c : cases) {
        const pz::shared_ptr<ApiRouteSys> other = Make();
        if (c.range)
            other->GetPreferences().SetRouteRanges(ranges, 100);
        other->SetState(CRoutingEngine::TStatus(c.state));
        SegmentList kept;
        // One item is put in beforehand, so a count of 1 rules out both an addition and a clearing
        // of the list.
        kept.AppendItem(*first);
        (c.live ? qorImpl::CRoute(Sys(other)) : qorImpl::CRoute()).GetSegments(kept);
        EXPECT_EQ(kept.GetCount(), 1) << c.name;
    }
}

TEST_F(RouteLists, TrafficEventsAreACopyOfTheLiveRoutes)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    qorImpl::CRouteTrafficEvent event;
    event.m_event.m_distanceToDestination = 420;
    // Put directly into the live route's store, which gives a known event to look for without a
    // traffic source.
    ASSERT_EQ(live->GetStoredTrafficEvents().AppendItem(event), 0);

    Owned<qor::IRouteTrafficEvent> events;
    ASSERT_EQ(qorImpl::CRoute(Sys(live)).GetTrafficEvents(events.list), 0);
    ASSERT_NE(events.list, nullptr);
    ASSERT_EQ(events.list->GetCount(), 1);
    const auto* copy = dynamic_cast<const qorImpl::CRouteTrafficEvent*>(events.list->GetItem(0));
    ASSERT_NE(copy, nullptr);
    // The list handed out has items of its own, so the caller may release it without touching the
    // live route's store.
    EXPECT_NE(copy, live->GetStoredTrafficEvents().GetItem(0)) << "the caller's own list";
    EXPECT_EQ(copy->m_event.m_distanceToDestination, 420u);
}

TEST_F(RouteLists, TileAreaHoldsTheTilesTheRouteCrosses)
{
    const pz::shared_ptr<ApiRouteSys> live = Make();
    // Each link in the level-12 tile of its first point, as the map's link ids name them.
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    for (size_t i = 0; i < live->m_pathLinks.size(); ++i) {
        TLinkPathData& link = live->m_pathLinks[i];
        // The tile id goes into the high part of the link id, where the tile query expects it. The
        // test route's links are not taken from a map, so the ids have to be set here for the
        // tiles to match the geometry.
        link.m_linkIdHigh = int32(grid.GetTileId(link.m_firstPoint, 12));
    }
    const qorImpl::CRoute route(Sys(live));
    qorImpl::CTileCollectionGeographicArea area;
    // A stale tile is put in first. If the route's tiles were added to it instead of replacing it,
    // the comparison with expected would fail.
    area.SetTilesList(qorImpl::CTileCollectionGeographicArea::TTiles{0x80000001u});
    route.GetGeographicArea(area);

    pz::vector<uint32> direct;
    live->GetTilesList(direct);
    qorImpl::CTileCollectionGeographicArea expected;
    expected.SetTilesList(qorImpl::CTileCollectionGeographicArea::TTiles(direct));
    EXPECT_TRUE(area.Equals(expected)) << "the old tiles replaced by the route's";
    // Guards the comparison above: two empty areas would be equal too.
    ASSERT_FALSE(area.GetTilesList().empty());
    const qorImpl::CCoordinates start(At(0).first, At(0).second, 0.0);
    EXPECT_TRUE(area.ContainsCoordinates(start));
    // One degree further north than the start, far enough off the crossed tiles to show that the
    // area does not simply accept every point.
    const qorImpl::CCoordinates far(At(0).first + 1.0, At(0).second, 0.0);
    EXPECT_FALSE(area.ContainsCoordinates(far));
}

} // namespace RouteImpl_test
} // namespace
