// The route data provider over fake routes and layer-recording map views: its providers and their
// identities, the layers it keeps per view and their order, the customisation it chooses, the
// range result's polygon collection and colours, navigation's travelled layers and the traffic
// key search.
#include "support/CaptureLog.h"
#include "support/FakeRouteSys.h"
#include "support/FakeSdkServices.h"
#include "support/FlushCounter.h"
#include "support/LayerRecordingMapView.h"
#include "support/LegacyRouteBuilder.h"
#include "support/PlatformFixture.h"
#include "support/RouteTrafficOverlay.h"
#include "support/ShownRoutes.h"
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Routing/Module/BaseRoute.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteDataProvider_test {

using qortest::FakeRouteSys;
using qortest::LayerRecordingMapView;
using qortest::LegacyRouteBuilder;
using Settings = qor::RouteRenderSettings;

// The navigated route and the listeners registered, by key.
class Navigation : public CNavigationSys {
public:
    // Empty until a test assigns a route, which stands for nothing being navigated. A provider
    // added to a view in that state makes no travelled layer.
    pz::shared_ptr<CRouteSys> GetRoutePtr() override { return m_route; }
    // Listeners are keyed by the address of the object behind them, so registering the same object
    // twice leaves one entry and the map's size counts distinct listeners.
    void AddNavigationEventsListener(TNavigationEventsListener listener) override
    {
        m_listeners[const_cast<void*>(listener.obj_ref())] = listener;
    }
    void RemoveNavigationEventsListener(void* key) override { m_listeners.erase(key); }
    pz::shared_ptr<CRouteSys> m_route;
    std::map<void*, TNavigationEventsListener> m_listeners;
};

// Hands the provider the fake navigation above. The fixture lends this object to the registry, so
// that a test can set the navigated route and look at the registered listeners directly.
class Service : public qorImpl::CNavigationService {
public:
    CNavigationSys* GetNavigationSys() override { return &m_navigation; }
    Navigation m_navigation;
};

using qortest::FlushCounter;

// A car route whose computed route begins with a restricted stretch.
class RestrictedRoute : public FakeRouteSys {
public:
    // Builds a computed route whose description has one segment, 50 m marked as the beginning of a
    // restriction. That is enough for the geometry provider to report drawing mode 2, which the
    // customisation test relies on.
    RestrictedRoute()
    {
        pz::shared_ptr<CBaseRoute> computed = pz::make_shared<CBaseRoute>();
        pz::shared_ptr<CRDSegment> segment = pz::make_shared<CRDSegment>();
        segment->m_timeDistance.SetDistanceM(50, CRDTimeDistance::ETDSRestrictedBegin);
        static_cast<CRouteDescription*>(computed->GetDescription())->m_segments.push_back(segment);
        m_baseRoute = computed;
    }
};

// Lists the layer types in the order of creation. A test that takes the size of m_created before a
// step can pass it as the start and see just what that step made.
std::vector<std::string> Types(const LayerRecordingMapView& view, size_t from = 0)
{
    std::vector<std::string> types;
    for (size_t i = from; i < view.m_created.size(); ++i)
        types.push_back(view.m_created[i].type);
    return types;
}

class RouteDataProviderTest : public qortest::PlatformTest {
protected:
    // The SDK pointer and the registry's services are in place before the views are made and the
    // first of them is made current. Tests set up the route and provider on top of that, and the
    // second view stays non-current.
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_sdk.reset(new qortest::RouteCollectionSdk());
        qor::SDKPtr = m_sdk.get();
        m_registry.reset(new qortest::ScopedRegistry());
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
        m_traffic.reset(new qortest::OverlayTraffic());
        m_registry->Lend(m_registry->m_pTraffic, m_traffic.get());
        m_view.reset(new LayerRecordingMapView());
        m_other.reset(new LayerRecordingMapView());
        // The first view is the current one by default. A test that needs another one current has
        // to switch to it and back.
        qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
        m_route = Computed(FakeRouteSys::New());
    }
    // Takes things down from the user to the used: the provider goes before the route, views and
    // services it works with, and the registry before the traffic object it was lent.
    void TearDown() override
    {
        m_provider.reset();
        // The service is a plain member and outlives the platform test, so its route and its
        // listeners are dropped by hand here, while the platform is still up.
        m_service.m_navigation.m_route.reset();
        m_service.m_navigation.m_listeners.clear();
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_other.reset();
        m_view.reset();
        m_route.reset();
        m_registry.reset();
        m_traffic.reset();
        m_sdk.reset();
        PlatformTest::TearDown();
    }

    // Two links of 100 m with their legacy path links.
    static pz::shared_ptr<FakeRouteSys> Computed(pz::shared_ptr<FakeRouteSys> route)
    {
        // The links join at (100, 0) and the second one bends off to (200, 50). The range test
        // looks for that joint among the polygon's vertices.
        route->m_links.emplace_back(1, 100, pz::Vec2<int>(0, 0), pz::Vec2<int>(100, 0));
        route->m_links.emplace_back(2, 100, pz::Vec2<int>(100, 0), pz::Vec2<int>(200, 50));
        // The legacy path links are needed as well: without them Init answers false, as one of the
        // tests below shows by clearing them.
        LegacyRouteBuilder(*route).Links(LegacyRouteBuilder::Straight({100, 100}, 1));
        return route;
    }
    // The provider is built on the route that m_route holds at this moment, so a test that
    // replaces the route or changes its preferences does so before calling this. The former
    // provider is freed only after the new one has been constructed.
    CRouteDataProvider& Make(bool init = true)
    {
        m_provider.reset(new CRouteDataProvider(m_route));
        if (init) {
            // An expectation and not an assertion, because a fatal assertion returns without a
            // value and cannot stand in a function that returns a reference.
            EXPECT_TRUE(m_provider->Init());
        }
        return *m_provider;
    }
    // Adds the route to the view's collection, or updates it there, with the given settings. The
    // provider's layers follow only at the next AddToMapView. A failed assertion leaves just this
    // helper and not the calling test.
    void Show(LayerRecordingMapView& view, const pz::shared_ptr<FakeRouteSys>& route, Settings settings = Settings(),
              const char16_t* label = u"label")
    {
        ASSERT_EQ(qortest::ShowRoute(*view.RoutesCollection(), route, label, nullptr, settings), 0);
    }
    // Having a range in its preferences is what makes the route a range result. It must be set
    // before Init, which then makes a polygon collection in place of the geometry, traffic and
    // arrow providers.
    void MakeRange()
    {
        qorImpl::CListImpl<int, int> ranges;
        ranges.AppendItem(600);
        m_route->GetPreferences().SetRouteRanges(ranges, 100);
    }

    Service m_service;
    // Made and freed inside the platform test: its overlay lives on the engine heap.
    std::unique_ptr<qortest::OverlayTraffic> m_traffic;
    std::unique_ptr<qortest::RouteCollectionSdk> m_sdk;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<LayerRecordingMapView> m_view, m_other;
    // Shared with the provider, the collections and, in some tests, the navigation. Tests may
    // point it to another route, but a provider made earlier keeps working for the one it was
    // given.
    pz::shared_ptr<FakeRouteSys> m_route;
    std::unique_ptr<CRouteDataProvider> m_provider;
};

// Checks the identities after the first Init, then runs Init a second time on the same provider to
// see what a recomputation keeps and what it resets.
TEST_F(RouteDataProviderTest, InitMakesTheProvidersOfAPathWithTheirIdentities)
{
    CRouteDataProvider& provider = Make();
    ASSERT_TRUE(provider.GetGeometryProvider() && provider.GetTrafficProvider() && provider.GetTurnArrowsProvider());
    ASSERT_NE(provider.GetWaypointsDataProvider(), nullptr);
    const dp::CDataProvider* all[] = {provider.GetGeometryProvider().get(), provider.GetWaypointsDataProvider(),
                                      provider.GetTurnArrowsProvider().get(), provider.GetTrafficProvider().get()};
    // In the same order as the list above, so the waypoints provider at index 1 has to answer 4
    // and the traffic provider at index 3 has to answer 8. The source id is 8 for all four.
    const int params[] = {1, 4, 7, 8};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(all[i]->GetSourceId(), 8) << i;
        EXPECT_EQ(all[i]->GetParamId(), params[i]) << i;
    }
    EXPECT_EQ(provider.GetRangeCollection(), nullptr);

    // Again at the end of a recomputation: the same providers, rebuilt and flushed.
    const pz::shared_ptr<CRouteGeometryDataProvider> geometry = provider.GetGeometryProvider();
    FlushCounter flushes;
    geometry->AddListener(&flushes);
    // Gives the navigation record a link first, so that its absence after the second Init shows a
    // real reset and not a record that was empty all along.
    EXPECT_EQ(geometry->SetNavigationPresentation(), 0);
    ASSERT_TRUE(geometry->GetNavigationRecord().m_hasLink);
    const unsigned builds = geometry->GetBuildCount();
    EXPECT_TRUE(provider.Init());
    EXPECT_EQ(provider.GetGeometryProvider(), geometry);
    // One rebuild and one flush for the whole of Init. A second flush would mean that the tiles
    // are dropped twice for a single recomputation.
    EXPECT_EQ(geometry->GetBuildCount(), builds + 1);
    EXPECT_EQ(flushes.flushes, 1);
    EXPECT_FALSE(geometry->GetNavigationRecord().m_hasLink) << "navigation starts again";
    // The counter lives on the stack and is destroyed before the provider, so it has to be taken
    // off the listeners first.
    geometry->RemoveListener(&flushes);
}

TEST_F(RouteDataProviderTest, InitWithoutPathLinksOrAsADraft)
{
    m_route->m_pathLinks.clear();
    // Made without Init, because the helper expects success and this call has to answer false.
    EXPECT_FALSE(Make(false).Init());

    m_route = Computed(FakeRouteSys::New());
    // With this result detail Init succeeds but makes no providers. Every later call then has to
    // cope with their absence: adding to a view creates no layer and no record, and the navigation
    // presentation answers -15.
    m_route->GetPreferences().SetResultDetails(qor::ERouteResultDetails(1));
    CRouteDataProvider& draft = Make();
    EXPECT_FALSE(draft.GetGeometryProvider());
    EXPECT_EQ(draft.GetWaypointsDataProvider(), nullptr);
    Show(*m_view, m_route);
    // Clears whatever was recorded while the route was being shown, so that the list holds just
    // what the provider makes.
    m_view->m_created.clear();
    draft.AddToMapView(m_view.get(), 0);
    EXPECT_TRUE(m_view->m_created.empty());
    EXPECT_EQ(draft.GetState(m_view.get()), nullptr);
    EXPECT_EQ(draft.SetNavigationPresentation(), -15);
}

// Adds the provider twice to one view and then once to another. The second call must change
// nothing, while the second view must get a full set of its own.
TEST_F(RouteDataProviderTest, LayersAreMadeInOrderOncePerView)
{
    CRouteDataProvider& provider = Make();
    Show(*m_view, m_route);
    m_view->m_created.clear();
    qortest::ScopedCaptureLog log;
    provider.AddToMapView(m_view.get(), 0);
    const std::vector<std::string> plain = {"route_car_primary", "route_traffic", "route_waypoints", "turn_arrow",
                                            "route_label_car_primary"};
    EXPECT_EQ(Types(*m_view), plain);
    // The anchor of -1 means that no layer is placed relative to another one, so the order of the
    // calls is what decides how they are stacked.
    for (const auto& created : m_view->m_created)
        EXPECT_EQ(created.anchor, -1);
    const CRouteDataProvider::TRouteState* state = provider.GetState(m_view.get());
    ASSERT_NE(state, nullptr);
    // The ids follow the order of creation: the ahead layer is the first at 100, and the label
    // layer, four places later, gets 104. An id of 0 in the record means that there is no such
    // layer.
    EXPECT_EQ(state->m_ahead, 100u);
    EXPECT_EQ(state->m_label, 104u);
    EXPECT_EQ(state->m_travelled, 0u);
    EXPECT_TRUE(state->m_labelProvider);
    EXPECT_EQ(state->m_labelProvider->GetParamId(), 10);

    // Nothing changed: nothing made again, nothing logged again.
    provider.AddToMapView(m_view.get(), 0);
    EXPECT_EQ(m_view->m_created.size(), 5u);
    EXPECT_TRUE(m_view->m_removed.empty());
    char expected[64];
    std::snprintf(expected, sizeof(expected), "<SDK><AddToMapView> Add to map service %p",
                  static_cast<void*>(m_view.get()));
    // The pointer in the text ties the line to this view. One match after two calls shows that the
    // message goes with the making of the record and not with each update.
    EXPECT_EQ(log.Matching(expected).size(), 1u);

    // The navigated route gets its travelled layer after the ahead one; a second view its own
    // record and layers.
    m_service.m_navigation.m_route = m_route;
    Show(*m_other, m_route);
    m_other->m_created.clear();
    provider.AddToMapView(m_other.get(), 0);
    const std::vector<std::string> navigated = {"route_car_primary", "traveled_route_car",
                                                "route_traffic",  "route_waypoints",
                                                "turn_arrow",     "route_label_car_primary"};
    EXPECT_EQ(Types(*m_other), navigated);
    EXPECT_NE(provider.GetState(m_other.get()), state);
    // The label provider belongs to the view's record, so each view gets its own, whereas the
    // geometry, traffic, waypoint and arrow providers are held once by the route's provider.
    EXPECT_NE(provider.GetState(m_other.get())->m_labelProvider, state->m_labelProvider);
    EXPECT_EQ(log.Matching("Add to map service").size(), 2u);
}

// Follows one view through three updates: the route loses its main place, regains it with
// highlights off, then gets highlights back. Each step compares the layers made and removed since
// the one before.
TEST_F(RouteDataProviderTest, MainChangeRecreatesAheadAndLabelHighlightsOnlyAhead)
{
    CRouteDataProvider& provider = Make();
    m_service.m_navigation.m_route = m_route;
    Show(*m_view, m_route);
    provider.AddToMapView(m_view.get(), 0);
    // A copy, because the pointer leads to the live record and would show the new ids after the
    // next update.
    const CRouteDataProvider::TRouteState before = *provider.GetState(m_view.get());

    // Another route made main.
    Show(*m_view, Computed(FakeRouteSys::New()));
    // Remembers the size instead of clearing the list, so that earlier layers stay available and
    // Types can start from here.
    const size_t made = m_view->m_created.size();
    provider.AddToMapView(m_view.get(), 0);
    // These are the two layers whose type carries primary or secondary, so a change of the main
    // route needs them made anew. The others have one type for both and stay where they are.
    EXPECT_EQ(Types(*m_view, made), (std::vector<std::string>{"route_car_secondary", "route_label_car_secondary"}));
    EXPECT_EQ(m_view->m_removed, (std::vector<long>{long(before.m_ahead), long(before.m_label)}));
    const CRouteDataProvider::TRouteState* after = provider.GetState(m_view.get());
    EXPECT_EQ(after->m_travelled, before.m_travelled);
    // Just the layer is replaced. The label provider stays in the record and serves the new layer
    // too.
    EXPECT_EQ(after->m_labelProvider, before.m_labelProvider);

    // Highlights off: only the ahead layer again.
    Settings settings;
    settings.options &= ~Settings::ShowHighlights;
    Show(*m_view, m_route, settings);
    m_view->m_removed.clear();
    const size_t made2 = m_view->m_created.size();
    const uint64 travelled = provider.GetState(m_view.get())->m_travelled;
    provider.AddToMapView(m_view.get(), 0);
    // Main again: the label too.
    EXPECT_EQ(Types(*m_view, made2), (std::vector<std::string>{"route_car_primary", "route_label_car_primary"}));
    settings.options |= Settings::ShowHighlights;
    Show(*m_view, m_route, settings);
    m_view->m_removed.clear();
    const size_t made3 = m_view->m_created.size();
    provider.AddToMapView(m_view.get(), 0);
    // The route was main before this step and still is, so the highlights are the only difference
    // and the label layer is left alone.
    EXPECT_EQ(Types(*m_view, made3), (std::vector<std::string>{"route_car_primary"}));
    EXPECT_EQ(m_view->m_removed.size(), 1u);
    // The id was read before highlights were turned off, so the travelled layer has survived both
    // the change of main route and the two changes of highlights.
    EXPECT_EQ(provider.GetState(m_view.get())->m_travelled, travelled);
}

// Each case makes a fresh route, provider and view. Without highlights the plain pair is used
// whatever the drawing mode is; with them, mode 1 takes the public transport pair and mode 2 the
// restricted one. The layer type depends on the mode alone.
TEST_F(RouteDataProviderTest, CustomisationByHighlightsAndDrawingMode)
{
    using G = CRouteGeometryDataProvider;
    // The collection makes its view current before it asks for the layers: the route is main there.
    struct Case {
        bool highlights;
        int mode;
        G::ECustomization pair;
        const char* ahead;
        const char* travelled;
    } cases[] = {
        {false, 1, G::eAhead, "route_pt_primary", "traveled_route_pt"},
        {false, 2, G::eAhead, "route_car_primary", "traveled_route_car"},
        {true, 0, G::eAhead, "route_car_primary", "traveled_route_car"},
        {true, 1, G::ePublicTransportAhead, "route_pt_primary", "traveled_route_pt"},
        {true, 2, G::eRestrictedAhead, "route_car_primary", "traveled_route_car"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ahead) + (c.highlights ? " highlights" : ""));
        m_route = Computed(
            c.mode == 2 ? pz::shared_ptr<FakeRouteSys>(new RestrictedRoute(), [](FakeRouteSys* route) { delete route; })
                        : FakeRouteSys::New());
        if (c.mode == 1)
            m_route->GetPreferences().SetTransportMode(qor::ERouteTransportMode_PublicTransport);
        // Must be the navigated route before the provider is added to the view, or there would be
        // no travelled layer at index 1 to compare.
        m_service.m_navigation.m_route = m_route;
        CRouteDataProvider& provider = Make();
        EXPECT_EQ(provider.GetGeometryProvider()->GetDrawingMode(), c.mode);
        Settings settings;
        if (!c.highlights)
            settings.options &= ~Settings::ShowHighlights;
        LayerRecordingMapView view;
        Show(view, m_route, settings);
        view.m_created.clear();
        qorImpl::SDK::SetCurrentMapView(&view, false);
        provider.AddToMapView(&view, 0);
        // The case's view is destroyed at the end of this iteration, so the fixture's view is made
        // current again before that.
        qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
        ASSERT_GE(view.m_created.size(), 2u);
        EXPECT_EQ(view.m_created[0].type, c.ahead);
        EXPECT_EQ(view.m_created[1].type, c.travelled);
        const pz::shared_ptr<CRouteGeometryDataProvider> geometry = provider.GetGeometryProvider();
        EXPECT_EQ(view.m_created[0].customization, geometry->GetCustomization(c.pair));
        // The customisations come in pairs, the travelled one directly after its ahead one, so
        // adding 1 to the case's value gives the partner. Inserting a value between the two in the
        // enumeration would break this.
        EXPECT_EQ(view.m_created[1].customization, geometry->GetCustomization(G::ECustomization(c.pair + 1)));
        EXPECT_EQ(view.m_created[0].customization->GetDataProvider(), geometry);
        // Destroying the provider takes no layers off a view, so they are removed explicitly while
        // the local view still exists.
        provider.RemoveFromMapView(&view);
        m_provider.reset();
    }
}

TEST_F(RouteDataProviderTest, TrafficOffRemovesItsLayerOnMakesANewOne)
{
    CRouteDataProvider& provider = Make();
    Show(*m_view, m_route);
    provider.AddToMapView(m_view.get(), 0);
    // The overlay hears of the traffic tiles whenever the layer comes or goes.
    qortest::TilesOverlay& overlay = m_traffic->Overlay();
    // Drops the notices caused by the first addition, so the counts below begin at zero: one after
    // the removal, two after the layer is made again.
    overlay.Forget();
    const uint64 traffic = provider.GetState(m_view.get())->m_traffic;
    ASSERT_NE(traffic, 0u);

    Settings settings;
    settings.options &= ~Settings::ShowTraffic;
    Show(*m_view, m_route, settings);
    // The flags ask for tiles to be dropped as well. That must not lead to more layers being
    // removed or made than the traffic one.
    provider.AddToMapView(m_view.get(), 3);
    EXPECT_EQ(m_view->m_removed, std::vector<long>{long(traffic)});
    EXPECT_EQ(provider.GetState(m_view.get())->m_traffic, 0u);
    EXPECT_EQ(overlay.Notices().size(), 1u);

    const size_t made = m_view->m_created.size();
    Show(*m_view, m_route);
    provider.AddToMapView(m_view.get(), 3);
    EXPECT_EQ(Types(*m_view, made), std::vector<std::string>{"route_traffic"});
    // A removed layer is not brought back: the record gets the id of a new one.
    EXPECT_NE(provider.GetState(m_view.get())->m_traffic, traffic);
    EXPECT_EQ(overlay.Notices().size(), 2u);
}

// Bit 0 drops the tiles of the geometry and the turn arrows, bit 1 those of the label, and 3 does
// both. With 0 an unchanged view is left entirely alone.
TEST_F(RouteDataProviderTest, FlagsDropTheTilesOfExistingLayers)
{
    struct Case {
        unsigned flags;
        int geometry, arrows, label;
    } cases[] = {{0, 0, 0, 0}, {1, 1, 1, 0}, {2, 0, 0, 1}, {3, 1, 1, 1}};
    CRouteDataProvider& provider = Make();
    Show(*m_view, m_route);
    provider.AddToMapView(m_view.get(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // New counters for each case, so the expected numbers are those of a single call and do
        // not add up over the table.
        FlushCounter geometry, arrows, label;
        provider.GetGeometryProvider()->AddListener(&geometry);
        provider.GetTurnArrowsProvider()->AddListener(&arrows);
        // Holds the label provider itself, so that the listener is added to and removed from the
        // same object even if the record were to change in between.
        const pz::shared_ptr<CRouteLabelDataProvider> labels = provider.GetState(m_view.get())->m_labelProvider;
        labels->AddListener(&label);
        provider.AddToMapView(m_view.get(), c.flags);
        EXPECT_EQ(geometry.flushes, c.geometry);
        EXPECT_EQ(arrows.flushes, c.arrows);
        EXPECT_EQ(label.flushes, c.label);
        provider.GetGeometryProvider()->RemoveListener(&geometry);
        provider.GetTurnArrowsProvider()->RemoveListener(&arrows);
        labels->RemoveListener(&label);
    }
    // Dropping tiles works through the providers. The five layers made at the start serve all the
    // cases.
    EXPECT_EQ(m_view->m_created.size(), 5u);
}

TEST_F(RouteDataProviderTest, OptionsOffRemoveWaypointsArrowsAndLabel)
{
    CRouteDataProvider& provider = Make();
    Show(*m_view, m_route);
    provider.AddToMapView(m_view.get(), 0);
    const CRouteDataProvider::TRouteState before = *provider.GetState(m_view.get());
    Settings settings;
    settings.options &= ~(Settings::ShowWaypoints | Settings::ShowTurnArrows);
    Show(*m_view, m_route, settings, u"");
    provider.AddToMapView(m_view.get(), 3);
    // The removals come in the order in which the layers were made: waypoints, arrows, label. The
    // ahead and traffic layers stay.
    EXPECT_EQ(m_view->m_removed,
              (std::vector<long>{long(before.m_waypoints), long(before.m_turnArrows), long(before.m_label)}));
    const CRouteDataProvider::TRouteState* after = provider.GetState(m_view.get());
    EXPECT_EQ(after->m_waypoints + after->m_turnArrows + after->m_label, 0u);
    // Here the label provider goes together with its layer, unlike after a change of the main
    // route, where it is kept.
    EXPECT_FALSE(after->m_labelProvider);
}

// With the route navigated, each of the two views holds six layers. The test removes one view and
// checks that the other is untouched, then removes from all.
TEST_F(RouteDataProviderTest, RemovalPerViewAndFromAll)
{
    CRouteDataProvider& provider = Make();
    m_service.m_navigation.m_route = m_route;
    for (LayerRecordingMapView* view : {m_view.get(), m_other.get()}) {
        Show(*view, m_route);
        provider.AddToMapView(view, 0);
    }
    qortest::TilesOverlay& traffic = m_traffic->Overlay();
    traffic.Forget();
    qortest::ScopedCaptureLog log;
    LayerRecordingMapView stranger;
    // A view that the provider was never added to has no record, so the call does nothing and logs
    // nothing for it.
    provider.RemoveFromMapView(&stranger);
    EXPECT_TRUE(stranger.m_removed.empty());

    provider.RemoveFromMapView(m_view.get());
    std::vector<long> all;
    for (const auto& created : m_view->m_created)
        all.push_back(created.id);
    std::vector<long> removed = m_view->m_removed;
    // The order of removal is not part of what is tested. Ids grow with creation, so sorting them
    // allows a comparison with the last six made.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, std::vector<long>(all.end() - 6, all.end()));
    EXPECT_EQ(provider.GetState(m_view.get()), nullptr);
    EXPECT_TRUE(m_other->m_removed.empty());
    EXPECT_EQ(traffic.Notices().size(), 1u);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "Remove from map service %p", static_cast<void*>(m_view.get()));
    EXPECT_EQ(log.Matching(expected).size(), 1u);

    provider.RemoveFromAllMapViews();
    // Exactly six, so the first view, already removed, did not keep the second from being cleared
    // completely.
    EXPECT_EQ(m_other->m_removed.size(), 6u);
    EXPECT_EQ(provider.GetState(m_other.get()), nullptr);
}

// The label refers to the provider that made it, and through that the route is found. A tile
// object of another kind has no such link and gives null.
TEST_F(RouteDataProviderTest, LabelSymbolGivesItsRoute)
{
    CRouteDataProvider& provider = Make();
    Show(*m_view, m_route);
    provider.AddToMapView(m_view.get(), 0);
    const pz::shared_ptr<CRouteLabelDataProvider> labels = provider.GetState(m_view.get())->m_labelProvider;
    ASSERT_TRUE(labels);
    const CRouteLabelDataProvider::CLabel label(pz::Vec2<int>(1, 2), labels.get());
    EXPECT_EQ(IRouteDataProvider::GetRouteFromSymbol(&label), m_route.get());
    const dp::ITileObject other;
    EXPECT_EQ(IRouteDataProvider::GetRouteFromSymbol(&other), nullptr);
}

// Whoever owns the provider has to call RemoveFromMapView or RemoveFromAllMapViews first if the
// layers are to go. Destruction frees the providers but does not touch the view.
TEST_F(RouteDataProviderTest, DestructionRemovesNoLayer)
{
    Make();
    Show(*m_view, m_route);
    m_provider->AddToMapView(m_view.get(), 0);
    // Weak pointers, so that the test does not keep the providers alive. They expire with the
    // provider, which shows that the recorded layers do not hold on to them either.
    const pz::weak_ptr<CRouteGeometryDataProvider> geometry = m_provider->GetGeometryProvider();
    const pz::weak_ptr<CRouteLabelDataProvider> label = m_provider->GetState(m_view.get())->m_labelProvider;
    m_provider.reset();
    EXPECT_TRUE(m_view->m_removed.empty());
    EXPECT_FALSE(geometry.lock());
    EXPECT_FALSE(label.lock());
}

// Registers, registers again, unregisters and then sets the presentation, with two views attached
// throughout. No navigated route is set, so the views start with five layers each and the
// travelled ones come from these calls.
TEST_F(RouteDataProviderTest, NavigationEventsMakeAndRemoveTravelledLayers)
{
    CRouteDataProvider& provider = Make();
    for (LayerRecordingMapView* view : {m_view.get(), m_other.get()}) {
        Show(*view, m_route);
        provider.AddToMapView(view, 0);
    }
    FlushCounter flushes;
    provider.GetGeometryProvider()->AddListener(&flushes);
    qortest::ScopedCaptureLog log;
    provider.RegisterToNavigationEvents();
    const auto& listeners = m_service.m_navigation.m_listeners;
    EXPECT_EQ(listeners.size(), 2u);
    EXPECT_TRUE(listeners.count(provider.GetGeometryProvider().get()));
    EXPECT_TRUE(listeners.count(provider.GetTrafficProvider().get()));
    // Two views and two flushes when the travelled layers are made. The repeated registration and
    // the removal together add two more, which gives the 4 checked further down.
    EXPECT_EQ(flushes.flushes, 2);
    for (LayerRecordingMapView* view : {m_view.get(), m_other.get()}) {
        EXPECT_EQ(view->m_created.back().type, "traveled_route_car");
        EXPECT_EQ(provider.GetState(view)->m_travelled, uint64(view->m_created.back().id));
    }
    // Both views answer the same ids.
    const std::string travelled = std::to_string(m_view->m_created.back().id);
    EXPECT_EQ(log.Matching("<SDK><RegisterToNavigationEvents> Create " + travelled + " traveled geometry layer").size(),
              2u);
    // Registered again: no second travelled layer.
    provider.RegisterToNavigationEvents();
    // The five layers of the first addition and one travelled layer. A travelled id already in the
    // record keeps the second call from making another.
    EXPECT_EQ(m_view->m_created.size(), 6u);

    provider.UnregisterFromNavigationEvents();
    EXPECT_TRUE(listeners.empty());
    // The travelled layer was the last one made, so the back of the list still gives its id after
    // the repeated registration.
    EXPECT_EQ(m_view->m_removed, std::vector<long>{m_view->m_created.back().id});
    EXPECT_EQ(provider.GetState(m_view.get())->m_travelled, 0u);
    EXPECT_EQ(
        log.Matching("<SDK><UnregisterFromNavigationEvents> Remove " + travelled + " traveled geometry layer").size(),
        2u);
    EXPECT_EQ(flushes.flushes, 4);

    // The presentation makes them without dropping tiles.
    EXPECT_EQ(provider.SetNavigationPresentation(), 0);
    EXPECT_EQ(log.Matching("<SDK><SetNavigationPresentation> Create ").size(), 2u);
    EXPECT_EQ(m_view->m_created.back().type, "traveled_route_car");
    EXPECT_TRUE(provider.GetGeometryProvider()->GetNavigationRecord().m_hasLink);
    // Still 4 although two travelled layers have just been made, which is the difference from
    // registering to the events.
    EXPECT_EQ(flushes.flushes, 4);
    provider.GetGeometryProvider()->RemoveListener(&flushes);
}

// A range result keeps the waypoints provider but has no geometry, traffic or arrows, so the calls
// that depend on those answer false, answer -15 or do nothing.
TEST_F(RouteDataProviderTest, RangeResultIsAPolygonCollection)
{
    MakeRange();
    CRouteDataProvider& provider = Make(false);
    EXPECT_EQ(provider.SetNavigationPresentation(), -15);
    ASSERT_TRUE(provider.Init());
    EXPECT_FALSE(provider.GetGeometryProvider() || provider.GetTrafficProvider() || provider.GetTurnArrowsProvider());
    ASSERT_NE(provider.GetWaypointsDataProvider(), nullptr);
    EXPECT_EQ(provider.GetWaypointsDataProvider()->GetParamId(), 4);
    const qorImpl::CMarkerCollection* collection = provider.GetRangeCollection();
    ASSERT_NE(collection, nullptr);
    EXPECT_EQ(collection->GetType(), qor::MT_Polygon);
    char name[64];
    // The collection's name contains the address of the route, which keeps the collections of
    // different routes apart.
    std::snprintf(name, sizeof(name), "__RANGE_ROUTE__RESULT_%p__", static_cast<const void*>(m_route.get()));
    const qor::String got = collection->GetName();
    ASSERT_TRUE(got.getConst());
    EXPECT_EQ(got.getConst()->ConvertToString(0, -1), std::string(name));
    ASSERT_EQ(collection->GetCount(), 1);
    qorImpl::CPath::TCoordinateList vertices;
    ASSERT_EQ(const_cast<qorImpl::CMarkerCollection*>(collection)->GetMarker(0)->GetCoordinates(vertices, 0), 0);
    ASSERT_EQ(vertices.GetCount(), 2);
    // Vertex 1 has the longitude of (100, 0), the point where the fixture's second link starts.
    // The small tolerance allows for the conversion to degrees in floating point.
    EXPECT_NEAR(vertices.GetItem(1)->GetLongitude(), qorImpl::CCoordinates(pz::Vec2<int>(100, 0), 0).GetLongitude(),
                1e-12);

    // A recomputation replaces it.
    EXPECT_TRUE(provider.Init());
    EXPECT_NE(provider.GetRangeCollection(), nullptr);
    EXPECT_FALSE(provider.IsTrafficRouteTile(0));
    EXPECT_FALSE(provider.IsTrafficRouteLink(0, 0));
    // The listeners registered for a path are its geometry and traffic providers. A range result
    // has neither, so nothing may reach the navigation.
    provider.RegisterToNavigationEvents();
    EXPECT_TRUE(m_service.m_navigation.m_listeners.empty());
}

// Neither a fill nor an inner colour is given at first, so both are taken from the table of six
// colours. Later cases give them explicitly and check that the table is then left alone.
TEST_F(RouteDataProviderTest, RangeColoursAndMarkerSettings)
{
    MakeRange();
    CRouteDataProvider& provider = Make();
    Settings given;
    given.innerSizeMM = 2.5;
    given.outerSizeMM = 0.5;
    given.outerColor = qor::Rgba(1, 2, 3, 4);
    Show(*m_view, m_route, given);
    // Takes a colour and moves the shared position on by one. The test starts from whatever comes
    // out, because earlier use in the same process may have moved the position already.
    const uint32 first = CRouteDataProvider::NextRangeResultColor();
    // Valid while the collection is added, so that it is shown at once (and not when a canvas
    // would come).
    m_view->m_valid = true;
    provider.AddToMapView(m_view.get(), 0);
    m_view->m_valid = false;
    qorImpl::CMapViewMarkerCollections& collections = m_view->MarkerCollections();
    const int index = collections.IndexOf(*provider.GetRangeCollection());
    ASSERT_GE(index, 0);
    const qor::MarkerCollectionRenderSettings* settings = collections.GetRenderSettings(index);
    ASSERT_NE(settings, nullptr);
    // The entry after the first one, wrapping round: if the first was at index 5, then (5 + 1) % 6
    // gives index 0.
    const uint32 next =
        CRouteDataProvider::kRangeResultColors[(std::find(CRouteDataProvider::kRangeResultColors,
                                                          CRouteDataProvider::kRangeResultColors + 6, first) -
                                                CRouteDataProvider::kRangeResultColors + 1) %
                                               6];
    EXPECT_EQ(settings->polygonFillColor.Value(), next);
    EXPECT_EQ(settings->polylineInnerColor.Value(), next);
    EXPECT_EQ(settings->polylineOuterColor.Value(), given.outerColor.Value());
    EXPECT_EQ(settings->polylineInnerSizeMM, 2.5);
    EXPECT_EQ(settings->polylineOuterSizeMM, 0.5);
    // The grouping level is the collection's own for polygons; the counts are passed through.
    EXPECT_EQ(settings->lowDensityPointsGroupMaxCount, 50);
    EXPECT_EQ(settings->mediumDensityPointsGroupMaxCount, 300);

    // Shown again: settings replaced in place, with the colour after.
    provider.AddToMapView(m_view.get(), 3);
    // The same index and an unchanged count show that the collection was not removed and added
    // again, which could have changed its place among the others.
    EXPECT_EQ(collections.IndexOf(*provider.GetRangeCollection()), index);
    EXPECT_EQ(collections.GetCount(), index + 1);
    const uint32 after =
        CRouteDataProvider::kRangeResultColors[(std::find(CRouteDataProvider::kRangeResultColors,
                                                          CRouteDataProvider::kRangeResultColors + 6, next) -
                                                CRouteDataProvider::kRangeResultColors + 1) %
                                               6];
    EXPECT_EQ(collections.GetRenderSettings(index)->polygonFillColor.Value(), after);

    // An inner colour gives the fill with alpha 0x50; a fill colour is taken as it is.
    struct Case {
        // The value holds alpha in the top byte, then blue, green and red. Inner (10, 20, 30) is
        // 0a, 14, 1e in hexadecimal, so with alpha 0x50 the fill is 0x501e140a. The given fill (1,
        // 2, 3, 4) comes out as 0x04030201.
        qor::Rgba fill, inner;
        uint32 expected;
    } cases[] = {{qor::Rgba(), qor::Rgba(10, 20, 30, 0xFF), 0x501e140a},
                 {qor::Rgba(1, 2, 3, 4), qor::Rgba(10, 20, 30, 0xFF), 0x04030201}};
    for (const Case& c : cases) {
        given.fillColor = c.fill;
        given.innerColor = c.inner;
        Show(*m_view, m_route, given);
        // Taken just before the update and compared with the one taken just after it. They have to
        // be neighbours in the table; if the update had used a colour, they would lie two apart.
        const uint32 before = CRouteDataProvider::NextRangeResultColor();
        provider.AddToMapView(m_view.get(), 3);
        EXPECT_EQ(collections.GetRenderSettings(index)->polygonFillColor.Value(), c.expected);
        EXPECT_EQ(collections.GetRenderSettings(index)->polylineInnerColor.Value(), c.inner.Value());
        // No table colour was taken.
        const uint32 following = CRouteDataProvider::NextRangeResultColor();
        EXPECT_EQ(
            following,
            CRouteDataProvider::kRangeResultColors[(std::find(CRouteDataProvider::kRangeResultColors,
                                                              CRouteDataProvider::kRangeResultColors + 6, before) -
                                                    CRouteDataProvider::kRangeResultColors + 1) %
                                                   6]);
    }

    // A recomputation takes the old polygon off the view; the next update shows the new one.
    ASSERT_TRUE(provider.Init());
    // The polygon was the last collection, at this index, so a count equal to the index means that
    // it is gone and nothing else is.
    EXPECT_EQ(collections.GetCount(), index);
    m_view->m_valid = true;
    provider.AddToMapView(m_view.get(), 0);
    m_view->m_valid = false;
    EXPECT_EQ(collections.IndexOf(*provider.GetRangeCollection()), index);
    EXPECT_EQ(collections.GetCount(), index + 1);

    provider.RemoveFromMapView(m_view.get());
    // A negative index is the answer for a collection that the view does not hold. The provider
    // itself still has it after the removal.
    EXPECT_LT(collections.IndexOf(*provider.GetRangeCollection()), 0);
    EXPECT_EQ(provider.GetState(m_view.get()), nullptr);
}

using RouteDataProviderKeys = qortest::PlatformTest;

// A key holds the tile in its upper 32 bits, and the search must find a tile whatever the lower
// half is. Tile 5 has two keys and tile 7 has one with a lower half of 0, the smallest possible.
TEST_F(RouteDataProviderKeys, TileSearchOverUnsignedKeys)
{
    // Sorted as unsigned: tiles with the high bit set come last.
    pz::vector<uint64> keys;
    for (uint64 key : {0x0000000500000002ull, 0x0000000500000009ull, 0x0000000700000000ull, 0x8000000100000004ull})
        keys.push_back(key);
    ASSERT_EQ(keys.size(), 4u);
    struct Case {
        unsigned tile;
        // The misses cover each place where a search can end: 0 lies before the first key, 6
        // between two tiles, 0x80000000 just below an existing tile and 0xFFFFFFFF after the last
        // one. A signed comparison would misplace tile 0x80000001.
        bool found;
    } cases[] = {{5, true}, {6, false}, {7, true}, {0x80000001u, true}, {0x80000000u, false}, {0xFFFFFFFFu, false},
                 {0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CRouteDataProvider::HasTileKey(keys, c.tile), c.found) << std::hex << c.tile;
    EXPECT_FALSE(CRouteDataProvider::HasTileKey(pz::vector<uint64>(), 5));
}

// Before Init there are no providers and no records, so each of these calls must return quietly.
// None may assume that Init has run.
TEST_F(RouteDataProviderTest, TrafficQueriesAndArrowsBeforeInit)
{
    CRouteDataProvider& provider = Make(false);
    EXPECT_FALSE(provider.IsTrafficRouteTile(5));
    EXPECT_FALSE(provider.IsTrafficRouteLink(5, 2));
    EXPECT_EQ(provider.GetWaypointsDataProvider(), nullptr);
    // Values that differ from zero, so that a call which wrote defaults into them would be
    // noticed. Without an arrow provider both must come back unchanged.
    pz::Vec2<int> position(3, 4);
    double heading = 1.5;
    provider.ShowTurnArrow(0, m_view.get(), position, heading);
    provider.HideTurnArrow(0, m_view.get());
    EXPECT_EQ(position, pz::Vec2<int>(3, 4));
    EXPECT_EQ(heading, 1.5);
    provider.UpdateGeometry();
    provider.UpdateTraffic();
    provider.UpdateWaypoints();
    provider.UnregisterFromNavigationEvents();
    EXPECT_TRUE(m_view->m_created.empty());
}

} // namespace RouteDataProvider_test
} // namespace
