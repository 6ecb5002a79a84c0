// The debug service's route presentation: what it asks the routing service for, what it shows on
// the map view when the calculation completes (or why it shows nothing), what its progress
// listener hears, and what its release takes off the view.
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/RoutesViewFixture.h"

#include <API/NavigationService.h>
#include <API/RouteCollection.h>
#include <API/RoutePreferences.h>
#include <Engine/ApiImpl/NavPresentListener.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/Navigation/IRouteDataProvider.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace NavPresentListener_test {

using qorImpl::CNavPresentListener;
using qortest::FakeRouteSys;
using Journal = std::vector<std::string>;

// A computed route whose map presentation counts the navigation presentations asked of it and
// answers a set result; without a presentation it has none to give.
class PresentedRoute : public FakeRouteSys {
public:
    class Presentation : public IRouteDataProvider {
    public:
        void ShowTurnArrow(unsigned, qorImpl::CMapView*, pz::Vec2<int>&, double&) override {}
        void HideTurnArrow(unsigned, qorImpl::CMapView*) override {}
        const dp::CDataProvider* GetWaypointsDataProvider() const override { return nullptr; }
        bool IsTrafficRouteLink(unsigned, unsigned) const override { return false; }
        bool IsTrafficRouteTile(unsigned) const override { return false; }
        void AddToMapView(qorImpl::CMapView*, unsigned) override {}
        int SetNavigationPresentation() override { return ++m_presented, m_answer; }
        int m_answer = 0;
        int m_presented = 0;
    };

    static pz::shared_ptr<PresentedRoute> Make(bool withPresentation = true, int answer = 0)
    {
        pz::shared_ptr<PresentedRoute> route(new PresentedRoute(), [](PresentedRoute* r) { delete r; });
        route->m_hasPresentation = withPresentation;
        route->m_presentation.m_answer = answer;
        return route;
    }
    IRouteDataProvider* GetDataProvider() const override { return m_hasPresentation ? &m_presentation : nullptr; }

    bool m_hasPresentation = true;
    mutable Presentation m_presentation;
};

// Writes what it hears into a journal: "start", "start+" with progress, "done<result>:<hint>".
class Heard : public qor::IProgressListener {
public:
    void notifyStart(bool hasProgress) override { m_journal.push_back(hasProgress ? "start+" : "start"); }
    void notifyComplete(int result, qor::String hint) override
    {
        m_journal.push_back("done" + std::to_string(result) + ":" + hint->ConvertToString(0, -1));
    }
    Journal m_journal;
};

// A routing service that keeps what it was asked and completes when the test says, through the
// engine's progress notifier as a calculation does.
class FakeRoutingService : public qor::IRoutingService {
public:
    int CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>& waypoints,
                       const qor::IRoutePreferences& preferences, qor::Listener<qor::IProgressListener> listener) override
    {
        ++m_asked;
        m_routes = &routes;
        m_waypoints.clear();
        for (int i = 0; i < waypoints.GetCount(); ++i)
            m_waypoints.push_back(waypoints.GetItem(i)->GetName().ConvertToString(0, -1));
        m_mode = preferences.GetTransportMode();
        m_useTraffic = preferences.GetUseTraffic();
        m_schema = preferences.GetAlternativesSchema();
        m_listener = listener;
        return m_answer;
    }
    // The routes go into the list the calculation was given, then the result is reported.
    void Complete(int result, const std::vector<pz::shared_ptr<CRouteSys>>& found = {})
    {
        qorImpl::SafeProgressListener notifier(m_listener);
        notifier.NotifyStart(true);
        for (const pz::shared_ptr<CRouteSys>& route : found)
            m_routes->ToStd().push_back(qor::Route(new qorImpl::CRoute(route), qor::AdoptTag{}));
        notifier.NotifyComplete(result, qor::String());
    }
    void CancelRoute(qor::Listener<qor::IProgressListener>) override {}
    int SetRouteRoadBlock(const qor::IRouteInstruction&) override { return -4; }
    void ResetRouteRoadBlocks() override {}
    int GetRouteStatus(qor::Listener<qor::IProgressListener>) const override { return 0; }
    int SetWaypointTrackData(qor::ILandmark&, const qor::IPath&) override { return -4; }
    int GetWaypointTrackData(const qor::ILandmark&, qor::IPath*&) override { return -4; }
    bool WaypointHasTrackData(const qor::ILandmark&) override { return false; }
    int ReverseWaypointTrackData(qor::ILandmark&) override { return -4; }
    int SetWaypointTrackDepartureAndDestination(qor::ILandmark&, const qor::ICoordinates&,
                                                const qor::ICoordinates&) override
    {
        return -4;
    }
    void GetBaseUniqueName(const qor::IList<qor::ILandmark>&, qor::IString&) override {}
    qor::ITransferStatistics* GetTransferStatistics() const override { return nullptr; }

    int m_answer = 0;
    int m_asked = 0;
    qor::IList<qor::IRoute>* m_routes = nullptr;
    std::vector<std::string> m_waypoints;
    qor::ERouteTransportMode m_mode = qor::ERouteTransportMode_Car;
    bool m_useTraffic = true;
    qor::ERouteAlternativesSchema m_schema = qor::ERouteAlternativesSchema_Default;
    qor::Listener<qor::IProgressListener> m_listener;
};

// The collection's SDK with route lists and the test's routing service, when there is one.
class PresentationSdk : public qortest::RouteCollectionSdk {
public:
    int Produce(qor::IList<qor::IRoute>*& out) override
    {
        return out = new qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>(), 0;
    }
    int Produce(qor::IRoutingService*& out) override
    {
        out = m_routingService;
        return out ? 0 : -45;
    }
    using RouteCollectionSdk::Produce;
    qor::IRoutingService* m_routingService = nullptr;
};

class NavPresentListener : public qortest::RoutesViewTest {
protected:
    // The view the presentation runs on: it keeps every framing of a route it is asked for.
    class FramingView : public View {
    public:
        struct TFraming {
            const CRouteSys* route;
            qor::RectType<int> rect;
            int kind;
            const void* listener;
            int duration;
        };
        using View::View;
        using View::CenterOnRoute;
        int CenterOnRoute(const qor::IRoute& route, const qor::RectType<int>& rect, qor::EAnimation animation,
                          qor::Listener<qor::IProgressListener> listener, int durationMs) override
        {
            const auto* engine = dynamic_cast<const qorImpl::CRoute*>(&route);
            m_framed.push_back({engine ? engine->GetRoutePtr().get() : nullptr, rect, int(animation),
                                listener.getUid(), durationMs});
            return 0;
        }
        std::vector<TFraming> m_framed;
    };

    void SetUp() override
    {
        qortest::RoutesViewTest::SetUp();
        m_presentationSdk.reset(new PresentationSdk());
        m_presentationSdk->m_routingService = &m_service;
        qor::SDKPtr = m_presentationSdk.get();
        m_shown.reset(new FramingView(&m_screen));
        m_handle = std::make_shared<qor::MapView>(m_shown.get(), qor::AdoptTag{});
        m_shown->SetApiHandle(m_handle);
        m_animation.kind = 1;
        m_animation.listener = qor::Listener<qor::IProgressListener>(m_framingHeard);
        m_animation.duration = 700;
    }
    void TearDown() override
    {
        m_presentation.reset();
        m_handle.reset();
        m_shown.reset();
        m_framingHeard.reset();
        m_heard.reset();
        m_animation = qor::Animation();
        m_presentationSdk.reset();
        qor::SDKPtr = m_sdk.get();
        qortest::RoutesViewTest::TearDown();
    }

    static qor::Landmark Named(const char16_t* name)
    {
        qor::Landmark landmark;
        landmark.get()->SetName(qorImpl::CString(name, -1));
        return landmark;
    }
    std::shared_ptr<CNavPresentListener> Presentation()
    {
        return std::make_shared<CNavPresentListener>(std::weak_ptr<qor::Canvas>(m_handle),
                                                     qor::Listener<qor::IProgressListener>(m_heard), m_animation);
    }
    // A presentation started from "from" to "to" by car, as the debug service starts it.
    void Start()
    {
        m_presentation = Presentation();
        ASSERT_EQ(m_presentation->start(qor::ERouteTransportMode_Car, Named(u"from"), Named(u"to")), 0);
    }
    qorImpl::CRoutesCollection& Shown() { return *m_shown->RoutesCollection(); }
    bool IsShown(const pz::shared_ptr<CRouteSys>& route) { return Shown().ExistRoute(qorImpl::CRoute(route)); }

    std::unique_ptr<PresentationSdk> m_presentationSdk;
    FakeRoutingService m_service;
    std::unique_ptr<FramingView> m_shown;
    std::shared_ptr<qor::MapView> m_handle;
    std::shared_ptr<Heard> m_heard = std::make_shared<Heard>();
    std::shared_ptr<Heard> m_framingHeard = std::make_shared<Heard>();
    qor::Animation m_animation;
    std::shared_ptr<CNavPresentListener> m_presentation;
};

// One route between the two landmarks in their order, without traffic or alternatives, in the
// mode asked for, into the presentation's own list, reported to the presentation itself.
TEST_F(NavPresentListener, StartAsksForOneRouteOfTheModeFromTheFirstLandmarkToTheSecond)
{
    for (const qor::ERouteTransportMode mode :
         {qor::ERouteTransportMode_Car, qor::ERouteTransportMode_Pedestrian, qor::ERouteTransportMode_Bike}) {
        SCOPED_TRACE(int(mode));
        const std::shared_ptr<CNavPresentListener> presentation = Presentation();
        ASSERT_EQ(presentation->start(mode, Named(u"from"), Named(u"to")), 0);
        EXPECT_EQ(m_service.m_waypoints, (std::vector<std::string>{"from", "to"}));
        EXPECT_EQ(m_service.m_mode, mode);
        EXPECT_FALSE(m_service.m_useTraffic);
        EXPECT_EQ(m_service.m_schema, qor::ERouteAlternativesSchema_Never);
        EXPECT_EQ(m_service.m_listener.getUid(), presentation.get());
        EXPECT_EQ(m_service.m_routes, presentation->GetRoutes().getConst());
        EXPECT_NE(m_service.m_routes, qor::List<qor::Route>::peek_default()) << "the shared default list";
    }
}

// The routing service's answer is start's, and a refusal is the API's last result too.
TEST_F(NavPresentListener, StartAnswersTheCalculationsResult)
{
    for (const int answer : {0, -4, -15}) {
        SCOPED_TRACE(answer);
        m_service.m_answer = answer;
        qor::TypedApiError<int>::apiError = -1;
        EXPECT_EQ(Presentation()->start(qor::ERouteTransportMode_Car, Named(u"from"), Named(u"to")), answer);
        EXPECT_EQ(qor::TypedApiError<int>::apiError, answer);
    }
    m_presentationSdk->m_routingService = nullptr;
    EXPECT_EQ(Presentation()->start(qor::ERouteTransportMode_Car, Named(u"from"), Named(u"to")), -45);
}

// start reports to the presentation through a weak reference, which an object outside a shared
// pointer cannot give: a programming error, refused before anything is asked.
TEST_F(NavPresentListener, AnObjectOutsideASharedPointerIsRefused)
{
    CNavPresentListener unowned(m_handle, qor::Listener<qor::IProgressListener>(m_heard), m_animation);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(unowned.start(qor::ERouteTransportMode_Car, Named(u"from"), Named(u"to")), -21);
    EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
    EXPECT_EQ(m_service.m_asked, 0);
}

// The first route is shown as the main route with options 31 and no label, framed in the whole
// view with the presentation's animation, and drawn as navigated; the presentation's answer (or
// -45 without a presentation) is the final result, heard once after one start without progress.
TEST_F(NavPresentListener, ACompletedCalculationShowsFramesAndPresentsTheFirstRoute)
{
    struct Case {
        bool withPresentation;
        int answer;
        int result;
    };
    for (const Case c : {Case{true, 0, 0}, Case{true, -15, -15}, Case{false, 0, -45}}) {
        SCOPED_TRACE(c.result);
        m_heard->m_journal.clear();
        m_shown->m_framed.clear();
        Start();
        const pz::shared_ptr<PresentedRoute> first = PresentedRoute::Make(c.withPresentation, c.answer);
        const pz::shared_ptr<PresentedRoute> second = PresentedRoute::Make();
        m_service.Complete(0, {first, second});

        EXPECT_EQ(m_heard->m_journal, (Journal{"start", "done" + std::to_string(c.result) + ":"}));
        ASSERT_EQ(Shown().GetCount(), 1);
        EXPECT_TRUE(IsShown(first));
        EXPECT_TRUE(Shown().IsMainRoute(0));
        EXPECT_EQ(Shown().GetRenderSettings(0)->options, 31u);
        EXPECT_FALSE(Shown().HasLabel(first.get())) << "neither text nor icons";
        ASSERT_EQ(m_shown->m_framed.size(), 1u);
        const FramingView::TFraming& framing = m_shown->m_framed[0];
        EXPECT_EQ(framing.route, first.get());
        EXPECT_EQ(framing.rect, (qor::RectType<int>{0, 0, 0, 0}));
        EXPECT_EQ(framing.kind, 1);
        EXPECT_EQ(framing.listener, m_framingHeard.get());
        EXPECT_EQ(framing.duration, 700);
        EXPECT_EQ(first->m_presentation.m_presented, c.withPresentation ? 1 : 0);
        EXPECT_EQ(second->m_presentation.m_presented, 0);
        m_presentation.reset();
        EXPECT_EQ(Shown().GetCount(), 0) << "a released presentation leaves nothing shown";
    }
}

// A failed calculation is passed on unchanged and draws nothing; its release removes nothing.
TEST_F(NavPresentListener, AFailedCalculationIsPassedOnAndShowsNothing)
{
    const pz::shared_ptr<PresentedRoute> elsewhere = PresentedRoute::Make();
    ASSERT_EQ(qortest::ShowRoute(Shown(), elsewhere), 0);
    Start();
    m_service.Complete(-11);
    EXPECT_EQ(m_heard->m_journal, (Journal{"start", "done-11:"}));
    EXPECT_TRUE(m_shown->m_framed.empty());
    qor::TypedApiError<int>::apiError = 0;
    m_presentation.reset();
    EXPECT_EQ(Shown().GetCount(), 1) << "the application's route stays";
    EXPECT_EQ(qor::TypedApiError<int>::apiError, 0);
}

// A view gone before the route is computed gives -39, and nothing reaches the view object.
TEST_F(NavPresentListener, AViewGoneBeforeCompletionGivesMinus39AndDrawsNothing)
{
    Start();
    m_handle.reset();
    const pz::shared_ptr<PresentedRoute> route = PresentedRoute::Make();
    m_service.Complete(0, {route});
    EXPECT_EQ(m_heard->m_journal, (Journal{"start", "done-39:"}));
    EXPECT_EQ(Shown().GetCount(), 0);
    EXPECT_TRUE(m_shown->m_framed.empty());
    EXPECT_EQ(route->m_presentation.m_presented, 0);
    m_presentation.reset();
}

// The debug service keeps one presentation: the one replaced takes its route off the view, the
// new one's stays. A route the application took off already makes the release's -11 the last
// result.
TEST_F(NavPresentListener, AReplacedPresentationTakesItsRouteOff)
{
    Start();
    const pz::shared_ptr<PresentedRoute> before = PresentedRoute::Make();
    m_service.Complete(0, {before});
    const std::shared_ptr<CNavPresentListener> first = m_presentation;
    Start();
    const pz::shared_ptr<PresentedRoute> after = PresentedRoute::Make();
    m_service.Complete(0, {after});
    EXPECT_TRUE(IsShown(before));
    EXPECT_TRUE(IsShown(after));

    qor::TypedApiError<int>::apiError = 0;
    const_cast<std::shared_ptr<CNavPresentListener>&>(first).reset();
    EXPECT_FALSE(IsShown(before));
    EXPECT_TRUE(IsShown(after));
    EXPECT_EQ(qor::TypedApiError<int>::apiError, 0);

    ASSERT_EQ(qortest::HideRoute(Shown(), after), 0);
    m_presentation.reset();
    EXPECT_EQ(qor::TypedApiError<int>::apiError, -11);
}

// A released presentation whose view is gone leaves the view object alone.
TEST_F(NavPresentListener, ReleasingAfterTheViewWentTouchesNothing)
{
    Start();
    const pz::shared_ptr<PresentedRoute> route = PresentedRoute::Make();
    m_service.Complete(0, {route});
    ASSERT_TRUE(IsShown(route));
    m_handle.reset();
    m_presentation.reset();
    EXPECT_TRUE(IsShown(route));
    Shown().RemoveAll();
}

} // namespace NavPresentListener_test
} // namespace
