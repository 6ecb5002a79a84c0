// Traffic events and delays of the live route: links merged into events, delays per link and in
// total, severity and impacts, roadblocks, the walk's end, the events handed out while navigating
// and the delay inside the avoided area. Routes are described from text along 48 N east of 11 E;
// their traffic comes from the routing traffic session's test tile cache.
#include "support/RouteTrafficEventsSupport.h"

#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteDataProviderSys.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteSysTrafficEvents_test {

using TLinkDelay = CRouteSys::TLinkDelay;

// The total delay of a closed route. It is the unsigned form of the -1 that a closed link or event
// carries as its own signed delay.
constexpr uint32 kClosed = 0xFFFFFFFFu;
// Make and At must share this step, so that At(n) is the start of link n and the end of link n -
// 1. The expected coordinates below rest on that.
constexpr double kStepDegrees = 0.002;

// Texts and previews of the traffic manager.
class EventCache : public qortest::TestTileCache {
public:
    // The text holds the code, so a test can tell from the description which event code was looked
    // up.
    pz::StringW GetEventDescription(unsigned int code) const override
    {
        return pz::StringW(QString("event %1").arg(code).toStdU16String().c_str());
    }
    // With previews off the url is left as it came in, so an event keeps its empty preview.
    void GetPreviewUrl(pz::StringW& url, unsigned int eventId) const override
    {
        if (m_previews)
            url = pz::StringW(QString("preview %1").arg(eventId).toStdU16String().c_str());
    }
    bool m_previews = true;
};

// Stands in for the navigation state that a route consults. Tests change the fields directly,
// along with the inherited m_route and m_gps.
class Navigation : public qortest::TestNavigationSys {
public:
    bool IsNavigationEnabled() const override { return m_enabled; }
    pz::shared_ptr<IRDTimeDistance> GetTimeDistanceToFinalDestination() const override { return m_toFinal; }
    bool IsGpsPosValid() const override { return m_gpsValid; }
    bool m_enabled = false;
    bool m_gpsValid = false;
    pz::shared_ptr<IRDTimeDistance> m_toFinal;
};

class NavigationService : public qortest::TestNavigationService {
public:
    // Hands out the address of a member, so the pointer is valid just as long as the service that
    // the registry owns.
    CNavigationSys* GetNavigationSys() override { return &m_events; }
    Navigation m_events;
};

// Counts the traffic redraws of the route's presentation.
class CountingProvider : public CRouteDataProvider {
public:
    explicit CountingProvider(const pz::shared_ptr<CRouteSys>& route) : CRouteDataProvider(route) {}
    bool Init() override { return true; }
    void UpdateTraffic() override { ++Count(); }
    // The route makes its provider itself through the producer seam and a test holds no pointer to
    // it. The counter is therefore shared by all instances and outlives them, which is why SetUp
    // sets it to zero.
    static int& Count()
    {
        static int count = 0;
        return count;
    }
};

using LinkSpec = qortest::TrafficLinkSpec;
using EventsRoute = qortest::TrafficEventsRoute;
using EventSdk = qortest::RouteEventSdk;

class RouteTrafficEvents : public qortest::RoutingTrafficTest {
protected:
    // Builds on the base fixture, which has to run first: the registry, the roadblocks and the
    // time base used here come from it. Whatever is global or static and is changed here has to be
    // put back in TearDown, or it would leak into later tests.
    void SetUp() override
    {
        RoutingTrafficTest::SetUp();
        m_eventSdk.reset(new EventSdk());
        // Replaces the base fixture's SDK with one that can count and refuse events.
        qor::SDKPtr = m_eventSdk.get();
        m_events = pz::make_shared<EventCache>();
        // The fixture's pointer and the traffic service's pointer must name the same cache: Make
        // writes the tiles through the first, and the session reads through the second.
        m_cache = m_events;
        static_cast<qortest::TestTrafficService*>(m_registry->m_pTraffic.get())->m_cache = m_events;
        NavigationService* service = new NavigationService();
        service->m_roadblocks = m_roadblocks.get();
        // The registry takes ownership here. m_navigation and m_nav remain plain pointers into the
        // service and must not be used once the registry lets it go.
        m_registry->m_pNavigationService.reset(service);
        m_navigation = service;
        m_nav = &service->m_events;
        m_nav->m_toFinal = IRDTimeDistance::Produce(true);
        m_threshold = COpenLR_RoutingSession::m_nHDFlowSpeedThreshold.load();
        // At 0x10000 this threshold stays above the built-in bound on the speed ratio, so that
        // bound decides which links count as slowed. SlowedTest lowers it.
        COpenLR_RoutingSession::m_nHDFlowSpeedThreshold = 0x10000;
        CountingProvider::Count() = 0;
        // The provider takes a shared pointer to its route, so shared_from_this must work: a route
        // in these tests has to be owned by a shared_ptr before its provider is produced.
        CRouteDataProvider::ProducerSeam() = [](const CRouteSys* route) {
            return new CountingProvider(const_cast<CRouteSys*>(route)->shared_from_this());
        };
        m_decoded.clear();
        // The decoder hook is a static function without access to the fixture, so it reaches this
        // test's words through a static pointer. The pointer has to be set before a tile is
        // decoded.
        s_words = &m_words;
        COpenLR_RoutingSession::TileDecoderHook() = &DecodeWithWords;
    }
    void TearDown() override
    {
        CRouteDataProvider::ProducerSeam() = nullptr;
        COpenLR_RoutingSession::m_nHDFlowSpeedThreshold = m_threshold;
        // The navigation may still hold the route that a test put under guidance. It is released
        // here, while the SDK and the cache are still alive.
        m_nav->m_toFinal.reset();
        m_nav->m_route.reset();
        // DecodeWithWords reads through this pointer, so no tile may be decoded with that hook
        // after this line.
        s_words = nullptr;
        // The global pointer goes back to the base SDK before the event SDK is deleted, so it is
        // at no time left pointing at a destroyed object.
        qor::SDKPtr = &m_sdk->sdk();
        m_eventSdk.reset();
        m_events.reset();
        RoutingTrafficTest::TearDown();
    }

    // The fixture's tiles, with the event words the test sets over its class-1 words.
    static bool DecodeWithWords(COpenLR_RoutingSession::TMaps& maps, COpenLR_RoutingSession::ETileKind kind,
                                unsigned int key, pz::Stream& stream)
    {
        // The fixture fills the maps first, because the loop below replaces entries and adds none.
        // A word set for an event that the tile does not contain has no effect, and a failed
        // decode is passed on unchanged.
        if (!qortest::DecodeTrafficTile(maps, kind, key, stream))
            return false;
        for (const auto& word : *s_words)
            if (maps.m_eventData.count(word.first))
                maps.m_eventData[word.first] = word.second;
        return true;
    }

    // Gives the position in integer units of 1/3200000 degree, which is why the tests divide by
    // 3200000.0. With far set, the point lies 40 degrees further east.
    static pz::Vec2<int> At(double step, bool far = false) { return qortest::TrafficRouteStep(step, kStepDegrees, far); }

    // Turns the link list into a route and stores its traffic in the cache, stamped kNow. m_ids
    // receives the link ids in driving order, each with the tile in the upper 32 bits and the link
    // within the tile in the lower 32.
    pz::shared_ptr<EventsRoute> Make(const std::vector<LinkSpec>& links)
    {
        std::string error;
        pz::shared_ptr<EventsRoute> route = qortest::MakeTrafficEventsRoute(links, kStepDegrees, *m_cache, kNow, m_ids, error);
        // A fatal assertion cannot be used in a function that returns a value, so a bad
        // description is recorded as a failure and the route is returned all the same.
        EXPECT_EQ(error, "");
        return route;
    }

    // Plain pairs can be compared and printed by the test framework: distance to the destination
    // in metres, then delay in 1/32 s, or -1 for a closed link.
    static std::vector<std::pair<uint32, int32>> Delays(const pz::deque<TLinkDelay>& delays)
    {
        std::vector<std::pair<uint32, int32>> out;
        for (const TLinkDelay& d : delays)
            out.emplace_back(d.m_distanceToDestination, d.m_delay);
        return out;
    }
    // The cast to a reference throws if the item is of another type, so a wrong item cannot be
    // read by mistake. The result is valid while the list keeps the item.
    static const qorImpl::CRouteTrafficEvent& Event(const qor::IList<qor::IRouteTrafficEvent>& list, int i)
    {
        return dynamic_cast<const qorImpl::CRouteTrafficEvent&>(*list.GetItem(i));
    }
    static std::string Text(const pz::StringW& text) { return QString::fromUtf16(text.GetPtr()).toStdString(); }

    std::unique_ptr<EventSdk> m_eventSdk;
    pz::shared_ptr<EventCache> m_events;
    Navigation* m_nav = nullptr;
    std::vector<uint64> m_ids;
    std::map<uint32, COpenLR_RoutingSession::TEventData> m_words;
    std::vector<uint32> m_decoded;
    uint32 m_threshold = 0;
    static std::map<uint32, COpenLR_RoutingSession::TEventData>* s_words;
};

std::map<uint32, COpenLR_RoutingSession::TEventData>* RouteTrafficEvents::s_words = nullptr;

using TList = CRouteSys::TTrafficEventList;

// Covers three missing preconditions in turn: no traffic manager, a route that is not ready, and
// no base route. Each must give -1 and leave the outputs as they were.
TEST_F(RouteTrafficEvents, WithoutTrafficManagerOrReadyRouteNothingIsWritten)
{
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        pz::shared_ptr<EventsRoute> route = Make({{1000, 25.0, 30, 1}});
        if (c == 0)
            static_cast<qortest::TestTrafficService*>(m_registry->m_pTraffic.get())->m_cache.reset();
        if (c == 1)
            route->m_state = CRoutingEngine::Idle;
        if (c == 2)
            route->m_baseRoute.reset();
        // The odd starting values show whether an output was touched: a call that wrote 0 and
        // false would be noticed.
        unsigned total = 77;
        bool roadblock = true;
        TList list;
        pz::deque<TLinkDelay> delays;
        EXPECT_EQ(route->ComputeTrafficEvents(-1, &list, total, &delays, &roadblock), -1);
        EXPECT_EQ(total, 77u);
        EXPECT_TRUE(roadblock);
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_TRUE(delays.empty());
        EXPECT_EQ(route->GetTrafficDelayInAvoidArea(0), 0);
        // Case 0 took the cache from the service, so it is put back before the next round.
        // Otherwise the later cases would fail for the wrong reason.
        static_cast<qortest::TestTrafficService*>(m_registry->m_pTraffic.get())->m_cache = m_events;
    }
}

// Three links of 1000 m at 90 km/h: distances to the destination 3000, 2000 and 1000.
TEST_F(RouteTrafficEvents, LinksMergeIntoEventsWithTheirDelays)
{
    struct Case {
        const char* name;
        // A link is given as metres, its own speed in m/s, the traffic speed in km/h and the event
        // id. An empty link has no traffic, which line checks further down recognise by a negative
        // speed.
        std::vector<LinkSpec> links;
        std::vector<std::pair<int32, uint32>> events; // delay s, length m
        uint32 total;
        // Distance from the start of the link to the destination, and the link's delay in 1/32 s.
        // In the first case the middle link starts 2000 m before the end and has 2560 / 32 = 80 s.
        std::vector<std::pair<uint32, int32>> delays;
    };
    // 30 km/h on 1000 m of 90 km/h: (90 - 30) x 1000 x 32 x 3.6 / (30 x 90) = 2560 (80 s).
    const Case cases[] = {
        {"one slowed link", {{}, {1000, 25.0, 30, 1}, {}}, {{80, 1000}}, 80, {{2000, 2560}}},
        {"adjacent links of two traffic events", {{1000, 25.0, 30, 1}, {1000, 25.0, 30, 2}, {}}, {{160, 2000}}, 160,
         {{3000, 2560}, {2000, 2560}}},
        {"an affected link that is not slowed joins", {{1000, 25.0, 30, 1}, {1000, 25.0, 80, 1}, {}}, {{80, 2000}}, 80,
         {{3000, 2560}}},
        // 30 km/h on 100 m: 256 (8 s), under the 30 s an event needs; its link delay goes too.
        {"a short event leaves nothing", {{1000, 25.0, 30, 1}, {}, {100, 25.0, 30, 2}}, {{80, 1000}}, 80,
         {{2100, 2560}}},
        {"a closed link absorbs the rest of its event", {{1000, 25.0, 0, 1}, {1000, 25.0, 30, 1}, {1000, 25.0, 30, 2}},
         {{-1, 3000}}, kClosed, {{3000, -1}}},
        // 34 km/h: 2108 each (65 s and 28/32); 4216 >> 5 = 131, not 65 + 65.
        {"events apart are summed in 1/32 s", {{1000, 25.0, 34, 1}, {}, {1000, 25.0, 34, 2}}, {{65, 1000}, {65, 1000}},
         131, {{3000, 2108}, {1000, 2108}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::shared_ptr<EventsRoute> route = Make(c.links);
        unsigned total = 5;
        // Starts as true so that the call has to clear it. Even the closed link of the fifth case
        // must leave false, since traffic with speed 0 is not a user's roadblock.
        bool roadblock = true;
        TList list;
        pz::deque<TLinkDelay> delays;
        ASSERT_EQ(route->ComputeTrafficEvents(-1, &list, total, &delays, &roadblock), 0);
        EXPECT_EQ(total, c.total);
        EXPECT_FALSE(roadblock);
        EXPECT_EQ(Delays(delays), c.delays);
        // Fatal, because the loop below indexes the list by the expected count.
        ASSERT_EQ(list.GetCount(), int(c.events.size()));
        for (size_t i = 0; i < c.events.size(); ++i) {
            EXPECT_EQ(Event(list, int(i)).m_event.m_delay, c.events[i].first) << i;
            EXPECT_EQ(Event(list, int(i)).m_event.m_length, c.events[i].second) << i;
        }
        // The first link's event names the merged one.
        if (!c.events.empty()) {
            const qorImpl::CTrafficEvent::TValues& first = Event(list, 0).m_event;
            // A negative speed means that the first link has no traffic, and then the second names
            // the event. This suffices because each case has an affected link among its first two.
            const uint32 id = c.links[0].speed >= 0 ? c.links[0].eventId : c.links[1].eventId;
            EXPECT_EQ(first.m_eventId, id);
            EXPECT_EQ(first.m_eventCode, id);
            EXPECT_EQ(first.m_eventClass, 1u);
            EXPECT_EQ(Text(Event(list, 0).m_description), "event " + std::to_string(id));
        }
        unsigned alone = 9;
        // The delay on its own must agree with the total of the full computation, including the
        // rounding of the sum and the value for a closed route.
        EXPECT_EQ(route->GetTrafficDelay(-1, alone), 0);
        EXPECT_EQ(alone, c.total);
    }
}

TEST_F(RouteTrafficEvents, EventFieldsImpactsAndTheProviderRedraw)
{
    // Link 1 slowed at 30 km/h, link 2 at 45 km/h (1280, 40 s): one event of 2000 m, 120 s.
    pz::shared_ptr<EventsRoute> route = Make({{}, {1000, 25.0, 30, 7}, {1000, 25.0, 45, 8}, {}});
    // A value the computation does not produce here, so the check below can tell a written 0 from
    // a link that was not visited.
    for (size_t i = 0; i < 4; ++i)
        route->Link(i).SetTrafficImpact(9);
    unsigned total = 0;
    TList list;
    ASSERT_EQ(route->ComputeTrafficEvents(-1, &list, total, nullptr, nullptr), 0);
    EXPECT_EQ(total, 120u);
    ASSERT_EQ(list.GetCount(), 1);
    const qorImpl::CRouteTrafficEvent& event = Event(list, 0);
    const qorImpl::CTrafficEvent::TValues& v = event.m_event;
    // Measured from the start of the event: links 1, 2 and 3 lie ahead, 3 x 1000 m.
    EXPECT_EQ(v.m_distanceToDestination, 3000u);
    EXPECT_EQ(v.m_lastLinkId, m_ids[2]);
    EXPECT_EQ(v.m_icon, CTrafficParamsEx::Instance().GetIconId(1, 7));
    EXPECT_FALSE(v.m_userRoadblock);
    // The event runs from the start of link 1 to the end of link 2, which is At(3). The comparison
    // is exact because both sides divide the same integer by the same constant.
    EXPECT_EQ(event.m_from.GetLongitude(), At(1).x / 3200000.0);
    EXPECT_EQ(event.m_to.GetLongitude(), At(3).x / 3200000.0);
    EXPECT_EQ(event.m_from.GetAltitude(), 0.0);
    // Half the length (1000 m) is the end of link 1, that is the start of link 2 (path link 1).
    ASSERT_TRUE(event.GetReferencePoint().HasCoordinates());
    EXPECT_NEAR(event.GetReferencePoint().GetLongitude(), At(2).x / 3200000.0, 1e-6);
    EXPECT_NEAR(event.GetReferencePoint().GetLatitude(), 48.0, 1e-6);
    // Path links are counted from the destination, the reverse of the driving order. Of four
    // links, driving link 2 has path index 4 - 1 - 2 = 1.
    EXPECT_EQ(v.m_routeLinkIndex, 1u);
    // The route runs due east, a quarter turn from north, in radians.
    EXPECT_NEAR(event.GetRouteBearing(), M_PI / 2, 1e-6);
    // Free flow 80 s: ((2000 x 100) / (120 + 80)) / (2000 / 80) = 1000 / 25 = 40: severity 1.
    EXPECT_EQ(v.m_severity, 1u);
    // An affected link gets 3 minus the severity, here 3 - 1 = 2. The links outside the event are
    // reset to 0.
    const uint32 impacts[] = {0, 2, 2, 0};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(route->Link(i).GetTrafficImpact(), impacts[i]) << i;
    // The box: links 1 and 2, widened by a tenth of its width on each side.
    const int width = At(3).x - At(1).x;
    qorImpl::CCoordinates topLeft, bottomRight;
    event.m_boundingBox.GetTopLeft(topLeft);
    event.m_boundingBox.GetBottomRight(bottomRight);
    EXPECT_NEAR(topLeft.GetLongitude(), (At(1).x - width / 10) / 3200000.0, 1e-6);
    EXPECT_NEAR(bottomRight.GetLongitude(), (At(3).x + width / 10) / 3200000.0, 1e-6);
    // The event also keeps the corners as separate fields, and these must match the widened box
    // and not the bare links.
    EXPECT_NEAR(event.m_topLeft.GetLongitude(), topLeft.GetLongitude(), 1e-9);
    EXPECT_NEAR(event.m_bottomRight.GetLongitude(), bottomRight.GetLongitude(), 1e-9);
    // No preview without the flag.
    EXPECT_TRUE(event.m_previewUrl.IsEmpty());
    // Redrawn once; the session's maps are emptied.
    EXPECT_EQ(CountingProvider::Count(), 1);
    EXPECT_TRUE(Session(*route).GetMaps()->m_affectedLinks.empty());
    EXPECT_TRUE(Session(*route).GetMaps()->m_eventData.empty());
    // Without events: no redraw and no impact written.
    route->Link(0).SetTrafficImpact(9);
    EXPECT_EQ(route->ComputeTrafficEvents(-1, nullptr, total, nullptr, nullptr), 0);
    EXPECT_EQ(CountingProvider::Count(), 1);
    EXPECT_EQ(route->Link(0).GetTrafficImpact(), 9u);
}

TEST_F(RouteTrafficEvents, AnEventThatCannotBeAppendedEndsTheWalk)
{
    pz::shared_ptr<EventsRoute> route = Make({{1000, 25.0, 30, 1}, {}, {1000, 25.0, 30, 2}, {}, {1000, 25.0, 30, 3}});
    TList list;
    m_eventSdk->m_made = 0;
    // Lets the first event through and refuses the next one. Between the slowed links lie free
    // ones, so the three stay separate events and the refusal falls on the second.
    m_eventSdk->m_refused = 1;
    unsigned total = 0;
    EXPECT_EQ(route->ComputeTrafficEvents(-1, &list, total, nullptr, nullptr), -14);
    m_eventSdk->m_refused = -1;
    // The first event stays; the third was never reached, and the maps stay as the walk left them.
    ASSERT_GE(list.GetCount(), 1);
    ASSERT_LE(list.GetCount(), 2);
    EXPECT_EQ(Event(list, 0).m_event.m_eventId, 1u);
    EXPECT_EQ(m_eventSdk->m_made, 1);
    EXPECT_FALSE(Session(*route).GetMaps()->m_affectedLinks.empty());
    // The walk left with an error before the redraw, so the presentation keeps what it showed.
    EXPECT_EQ(CountingProvider::Count(), 0);
}

// The start is a path index counted from the destination. With three links, 2 is the first link
// driven and gives 80 + 80 s, 1 leaves one slowed link, and 0 leaves the free one. Values outside
// the route, -1 and 3, take the whole of it.
TEST_F(RouteTrafficEvents, StartLinkSkipsTheLinksBeforeIt)
{
    pz::shared_ptr<EventsRoute> route = Make({{1000, 25.0, 30, 1}, {1000, 25.0, 30, 2}, {}});
    const struct {
        int start;
        uint32 total;
    } cases[] = {{-1, 160}, {3, 160}, {2, 160}, {1, 80}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        route->Link(0).SetTrafficImpact(9);
        unsigned total = 0;
        TList list;
        ASSERT_EQ(route->ComputeTrafficEvents(c.start, &list, total, nullptr, nullptr), 0);
        EXPECT_EQ(total, c.total);
        // A skipped link is not left alone: its impact is cleared, so 9 becomes 0. When the walk
        // includes it, it gets 2.
        EXPECT_EQ(route->Link(0).GetTrafficImpact(), c.start == 0 || c.start == 1 ? 0u : 2u);
    }
}

TEST_F(RouteTrafficEvents, SlowedTest)
{
    // Without a minimum, events with no delay or a tiny one stay in the list, so the length and
    // the preview can be checked for links that are not slowed too.
    m_params->Settings().m_minValidEventDelay = 0;
    struct Case {
        const char* name;
        double ownSpeedMS;
        int speed;
        bool preview;
        uint32 threshold;
        bool slowed;
    };
    // Without a preview the ratio of traffic speed to own speed is compared in 1/65536. 53 / 90
    // gives 38593, under the bound of 39320, while 54 / 90 gives 39321, just over it. 45 / 90
    // gives exactly 0x8000 and still counts as slowed, so the bound is inclusive.
    const Case cases[] = {
        {"0.6 of 90 km/h at the default bound", 25.0, 53, false, 0x10000, true},
        {"just above 39320", 25.0, 54, false, 0x10000, false},
        {"a threshold of one half", 25.0, 45, false, 0x8000, true},
        {"just above one half", 25.0, 46, false, 0x8000, false},
        {"with a preview: below the own speed", 25.0, 89, true, 0x10000, true},
        {"with a preview: at the own speed", 25.0, 90, true, 0x10000, false},
        // 3.75 m/s is 13.5 km/h, taken as 14.
        {"halves round up", 3.75, 13, true, 0x10000, true},
        {"no own speed", 0.0, 1, false, 0x10000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        COpenLR_RoutingSession::m_nHDFlowSpeedThreshold = c.threshold;
        m_events->m_previews = c.preview;
        // The two words differ in the preview flag alone. They must be set before the route is
        // made and computed, since the hook applies them while a tile is decoded.
        m_words[1] = c.preview ? 0x01010001u : 0x00010001u;
        pz::shared_ptr<EventsRoute> route = Make({{1000, c.ownSpeedMS, c.speed, 1}});
        unsigned total = 0;
        TList list;
        pz::deque<TLinkDelay> delays;
        ASSERT_EQ(route->ComputeTrafficEvents(-1, &list, total, &delays, nullptr), 0);
        // The delay list has slowed links only, whereas the event list below has the affected link
        // in every case.
        EXPECT_EQ(delays.size(), c.slowed ? 1u : 0u);
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(Event(list, 0).m_event.m_length, 1000u) << "every affected link adds its length";
        EXPECT_EQ(Text(Event(list, 0).m_previewUrl), c.preview ? "preview 1" : "");
    }
}

// The ratio divides by the rounded free-flow time and by length / free flow; when either is 0 the
// exact ratio 100 F / (delay + F) stands in.
TEST_F(RouteTrafficEvents, SeverityWithoutDivisionByZero)
{
    // Most of these delays are too short for the usual minimum, and their events would be dropped
    // before the severity could be read.
    m_params->Settings().m_minValidEventDelay = 0;
    struct Case {
        const char* name;
        uint32 metres;
        double ownSpeedMS;
        int speed;
        bool preview;
        uint32 severity;
    };
    const Case cases[] = {
        // 10 m at 25 m/s: 0.4 s of free flow, rounded 0: ratio 0.
        {"under a second of free flow", 10, 25.0, 30, false, 0},
        // 0.5 m/s (2 km/h) at 1 km/h on 1000 m: F = 2000 s, delay 1800 s, length / F = 0:
        // 100 x 2000 / 3800 = 52.
        {"slower than 1 m/s", 1000, 0.5, 1, false, 1},
        // 1000 m at 90 km/h (F = 40 s) at 50 km/h: delay 32 s; (100000 / 72) / 25 = 1388 / 25 = 55.
        {"the rounded form", 1000, 25.0, 50, false, 1},
        // 89 of 90 km/h on 1990 m: delay 0 s, F = 80 s, (199000 / 80) / 24 = 103: above 100; the
        // impact 3 - 4 wraps.
        {"above the free flow by rounding", 1990, 25.0, 89, true, 4},
        {"closed", 1000, 25.0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_words[1] = c.preview ? 0x01010001u : 0x00010001u;
        pz::shared_ptr<EventsRoute> route = Make({{c.metres, c.ownSpeedMS, c.speed, 1}});
        unsigned total = 0;
        TList list;
        ASSERT_EQ(route->ComputeTrafficEvents(-1, &list, total, nullptr, nullptr), 0);
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(Event(list, 0).m_event.m_severity, c.severity);
        // The description's link keeps the impact in a byte.
        EXPECT_EQ(route->Link(0).GetTrafficImpact(), uint32(uint8(3u - c.severity)));
    }
}

// The cases sit on both sides of each limit: 0 to 25 gives 0, 26 to 74 gives 1, 75 to 99 gives 2,
// exactly 100 gives 3 and anything above gives 4. The argument is a byte, so 255 is the largest
// input.
TEST_F(RouteTrafficEvents, GravityClasses)
{
    const struct {
        unsigned char percent;
        uint32 severity;
    } cases[] = {{255, 4}, {101, 4}, {100, 3}, {99, 2}, {75, 2}, {74, 1}, {26, 1}, {25, 0}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(CTrafficParamsEx::GetTMCGravity(c.percent), c.severity) << int(c.percent);
}

TEST_F(RouteTrafficEvents, UserRoadblockClosesEvenWithoutRealtimeTraffic)
{
    // A pedestrian route uses no realtime traffic: the slowed link after the roadblock counts not.
    pz::shared_ptr<EventsRoute> route = Make({{}, {}, {1000, 25.0, 30, 1}});
    route->GetPreferences().SetTransportMode(qor::ERouteTransportMode(2));
    // The test proves nothing if this mode could use realtime traffic, so it stops here in that
    // case.
    ASSERT_FALSE(route->GetPreferences().CanUseRealtimeTraffic());
    // The key is rebuilt from the id of link 1: upper half tile, lower half link, and the
    // direction flag. The roadblock id 41 comes back below as the event id.
    ASSERT_TRUE(m_roadblocks->Add(41, 2, {COpenLR_RoutingSession::LinkKey(uint32(m_ids[1] >> 32), uint32(m_ids[1]), true)}));
    unsigned total = 0;
    bool roadblock = false;
    TList list;
    pz::deque<TLinkDelay> delays;
    ASSERT_EQ(route->ComputeTrafficEvents(-1, &list, total, &delays, &roadblock), 0);
    EXPECT_TRUE(roadblock);
    EXPECT_EQ(total, kClosed);
    // One entry alone, for the blocked link that starts 2000 m before the destination. The slowed
    // link behind it adds none.
    EXPECT_EQ(Delays(delays), (std::vector<std::pair<uint32, int32>>{{2000, -1}}));
    ASSERT_EQ(list.GetCount(), 1);
    const qorImpl::CRouteTrafficEvent& event = Event(list, 0);
    EXPECT_EQ(event.m_event.m_delay, -1);
    EXPECT_TRUE(event.m_event.m_userRoadblock);
    EXPECT_EQ(event.m_event.m_eventId, 41u);
    // Class and code are fixed for a user's roadblock and do not come from a traffic tile.
    EXPECT_EQ(event.m_event.m_eventClass, 100u);
    EXPECT_EQ(event.m_event.m_eventCode, 401u);
    EXPECT_EQ(event.m_event.m_severity, 0u);
    // Its word has the preview flag, but roadblocks carry none.
    EXPECT_TRUE(event.m_previewUrl.IsEmpty());
    EXPECT_EQ(route->Link(1).GetTrafficImpact(), 3u);
    // The delay inside the avoided area: -1.
    EXPECT_EQ(route->GetTrafficDelayInAvoidArea(~0u), -1);
}

TEST_F(RouteTrafficEvents, WalkEndsOutsideTheRoadblockRectangleUnlessAnEventIsOpen)
{
    // Link 1 lies in a tile 40 degrees east, far outside the 300 km roadblock rectangle.
    const LinkSpec slowed{1000, 25.0, 30, 1};
    LinkSpec far;
    far.far = true;
    // The far link comes before the slowed one and no event is open when the walk gets there, so
    // the slowed link behind it is not reached.
    pz::shared_ptr<EventsRoute> closedWalk = Make({{}, far, slowed});
    unsigned total = 0;
    TList list;
    ASSERT_EQ(closedWalk->ComputeTrafficEvents(-1, &list, total, nullptr, nullptr), 0);
    EXPECT_EQ(total, 0u) << "the walk ended at the far link";
    EXPECT_EQ(closedWalk->GetTrafficDelayInAvoidArea(~0u), 0);

    // Here the first link opens an event before the far link. The event ends there with its own
    // 1000 m, and the walk goes on to the last link: 80 + 80 s in two events.
    pz::shared_ptr<EventsRoute> openWalk = Make({slowed, far, slowed});
    TList open;
    ASSERT_EQ(openWalk->ComputeTrafficEvents(-1, &open, total, nullptr, nullptr), 0);
    EXPECT_EQ(total, 160u) << "the open event carried the walk across the far link";
    ASSERT_EQ(open.GetCount(), 2);
    EXPECT_EQ(Event(open, 0).m_event.m_length, 1000u);
    // The avoided area's walk stops at the far link whatever lies before.
    EXPECT_EQ(openWalk->GetTrafficDelayInAvoidArea(~0u), 80);
}

TEST_F(RouteTrafficEvents, EventsWhileNavigatingAreThoseNotYetPassed)
{
    // The route is 3500 m long. Event 1 covers 3500 to 2500 m before the destination and event 2
    // covers 1500 to 1000 m. At 20 km/h the 500 m cost 70 s, enough to pass the 30 s minimum.
    pz::shared_ptr<EventsRoute> route = Make({{1000, 25.0, 30, 1}, {}, {500, 25.0, 20, 2}, {}});
    unsigned total = 0;
    // Fills the route's stored list, from which GetTrafficEvents picks below. Nothing is computed
    // anew in the loop.
    ASSERT_EQ(route->ComputeTrafficEvents(-1, &route->GetStoredTrafficEvents(), total, nullptr, nullptr), 0);
    ASSERT_EQ(route->GetStoredTrafficEvents().GetCount(), 2);
    // Ends at 2500 m and 1000 m before the destination.
    const struct {
        const char* name;
        bool enabled, thisRoute;
        uint32 remaining;
        std::vector<uint32> distances;
    } cases[] = {
        {"not navigating", false, true, 100, {3500, 1500}},
        {"another route navigated", true, false, 100, {3500, 1500}},
        {"before the first event's end", true, true, 2500, {3500, 1500}},
        {"past the first event", true, true, 2499, {1500}},
        {"past both", true, true, 499, {}},
    };
    pz::shared_ptr<EventsRoute> other = Make({{}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_nav->m_enabled = c.enabled;
        m_nav->m_route = c.thisRoute ? pz::shared_ptr<CRouteSys>(route) : pz::shared_ptr<CRouteSys>(other);
        m_nav->m_toFinal->Assign(0, c.remaining);
        qor::IList<qor::IRouteTrafficEvent>* out = nullptr;
        ASSERT_EQ(route->GetTrafficEvents(out), 0);
        ASSERT_TRUE(out);
        std::vector<uint32> got;
        for (int i = 0; i < out->GetCount(); ++i)
            got.push_back(Event(*out, i).m_event.m_distanceToDestination);
        EXPECT_EQ(got, c.distances);
        // Through its handle, the event answers what a map view centres on.
        if (out->GetCount() > 0) {
            const qor::RouteTrafficEvent handle(*out->GetItem(0));
            const qorImpl::CRouteTrafficEvent* engine =
                dynamic_cast<const qorImpl::CRouteTrafficEvent*>(handle.getConst());
            ASSERT_TRUE(engine);
            EXPECT_TRUE(engine->GetReferencePoint().HasCoordinates());
            EXPECT_NEAR(engine->GetRouteBearing(), M_PI / 2, 1e-6);
        }
        // The list was handed out with a reference for the caller, which is given back in each
        // round.
        out->Release();
    }
}

TEST_F(RouteTrafficEvents, DelayInsideTheAvoidedArea)
{
    // 30 km/h on 1000 m: 80000 ms; 45 km/h on 500 m of 90 km/h: 20000 ms; 89 on 10 m: 4.49 ms, 4.
    pz::shared_ptr<EventsRoute> route =
        Make({{1000, 25.0, 30, 1}, {}, {500, 25.0, 45, 2}, {10, 25.0, 89, 3}, {1000, 25.0, 95, 4}});
    // The sum is kept in milliseconds and cut to seconds at the end: 80000 + 20000 + 4 gives 100.
    // The last link, faster than its own speed, takes nothing off.
    EXPECT_EQ(route->GetTrafficDelayInAvoidArea(~0u), 100);
    // Five links, so path link 3 is driving link 5 - 1 - 3 = 1. The 20 s of the 500 m link count
    // here although an event of that size would be dropped from the event list.
    EXPECT_EQ(route->GetTrafficDelayInAvoidArea(3), 20) << "from path link 3 (driving link 1)";
    EXPECT_TRUE(Session(*route).GetMaps()->m_affectedLinks.empty());
    // A valid GPS position 40 degrees east puts the whole route outside the rectangle.
    m_nav->m_gps = At(0, true);
    m_nav->m_gpsValid = true;
    EXPECT_EQ(route->GetTrafficDelayInAvoidArea(~0u), 0);
    // Once the position is invalid, m_gps is ignored even though it still holds the far point.
    m_nav->m_gpsValid = false;
    EXPECT_EQ(route->GetTrafficDelayInAvoidArea(~0u), 100);

    pz::shared_ptr<EventsRoute> closed = Make({{1000, 25.0, 30, 1}, {1000, 25.0, 0, 2}});
    // One closed link makes the whole answer -1; the 80 s before it are not reported.
    EXPECT_EQ(closed->GetTrafficDelayInAvoidArea(~0u), -1);
}

} // namespace RouteSysTrafficEvents_test
} // namespace
