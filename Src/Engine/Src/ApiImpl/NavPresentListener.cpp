// The debug service's route presentation: one calculation, then the first route shown, framed and
// drawn as the navigated route.
#include <Engine/ApiImpl/NavPresentListener.h>

#include <API/Canvas.h>
#include <API/NavigationService.h>
#include <API/RouteCollection.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Engine/Navigation/RouteSys.h>
#include <Platform/Utils/System.h>

#include <utility>

namespace qorImpl {

namespace {

// What the presentation asks of the view's route collection: every option but the waypoints' own
// icons, and as the main route.
constexpr uint32_t kPresentedRouteOptions = 31;

} // namespace

CNavPresentListener::CNavPresentListener(std::weak_ptr<qor::Canvas> mapView,
                                         qor::Listener<qor::IProgressListener> progress,
                                         const qor::Animation& animation)
    : m_mapView(std::move(mapView)), m_progress(progress), m_animation(animation)
{
}

CNavPresentListener::~CNavPresentListener()
{
    std::shared_ptr<qor::Canvas> hold;
    CMapView* view = LiveView(hold);
    const qor::IRoute* route = FirstRoute();
    if (view && route) {
        CRoutesCollection& shown = *view->RoutesCollection();
        const int removed = shown.RemoveRoute(shown.GetIndex(*route));
        if (removed < 0)
            qor::RecordResult(removed);
    }
}

CMapView* CNavPresentListener::LiveView(std::shared_ptr<qor::Canvas>& hold) const
{
    hold = m_mapView.lock();
    return hold ? dynamic_cast<CMapView*>(hold->get()) : nullptr;
}

const qor::IRoute* CNavPresentListener::FirstRoute() const
{
    const qor::IList<qor::IRoute>* routes = m_routes.getConst();
    return routes && routes->GetCount() > 0 ? routes->GetItem(0) : nullptr;
}

int CNavPresentListener::start(qor::ERouteTransportMode mode, const qor::Landmark& from, const qor::Landmark& to)
{
    qor::IRoutingService* service = nullptr;
    if (qor::ISdk* sdk = qor::SDKPtr)
        sdk->Produce(service);
    if (!service)
        return qor::RecordResult(-45);
    // The calculation reports to this object through a weak reference: one not owned by a shared
    // pointer could be called after it is gone.
    const std::shared_ptr<CNavPresentListener> self = weak_from_this().lock();
    PZ_ASSERT(self);
    if (!self)
        return qor::RecordResult(-21);

    CRoutePreferences preferences;
    preferences.SetTransportMode(mode);
    preferences.SetUseTraffic(false);
    preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Never);

    CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark> landmarks;
    landmarks.ToStd().push_back(from);
    landmarks.ToStd().push_back(to);

    qor::IList<qor::IRoute>* routes = m_routes.get();
    if (!routes)
        return qor::RecordResult(-14);
    return qor::RecordResult(
        service->CalculateRoute(*routes, landmarks, preferences, qor::Listener<qor::IProgressListener>(self)));
}

void CNavPresentListener::notifyStart(bool hasProgress)
{
    (void)hasProgress;
    m_progress.NotifyStart(false, false);
}

void CNavPresentListener::notifyComplete(int result, qor::String hint)
{
    (void)hint;
    m_progress.NotifyComplete(result != 0 ? result : Present(), qor::String(), false);
}

int CNavPresentListener::Present()
{
    std::shared_ptr<qor::Canvas> hold;
    CMapView* view = LiveView(hold);
    if (!view)
        return -39;
    const qor::IRoute* route = FirstRoute();
    // A calculation that succeeded with nothing to show has no presentation either.
    const CRoute* engine = dynamic_cast<const CRoute*>(route);
    const pz::shared_ptr<CRouteSys> live = engine ? engine->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (!live)
        return -45;

    qor::RouteRenderSettings settings;
    settings.options = kPresentedRouteOptions;
    view->RoutesCollection()->AddRoute(*route, settings, nullptr, nullptr);
    view->CenterOnRoute(*route, qor::RectType<int>{0, 0, 0, 0}, static_cast<qor::EAnimation>(m_animation.kind),
                        m_animation.listener, m_animation.duration);
    IRouteDataProvider* presentation = live->GetDataProvider();
    return presentation ? presentation->SetNavigationPresentation() : -45;
}

} // namespace qorImpl
