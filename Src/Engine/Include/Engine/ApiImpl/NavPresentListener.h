#pragma once
// The debug service's route presentation: calculates a route between two landmarks, shows the
// first computed route on a map view, frames it and switches its drawing to the navigation
// presentation, as if navigation had reached the route's middle. It is the calculation's progress
// listener and always lives in a shared pointer; releasing it takes its route off the view.
//
// All of it runs on the API thread: the calculation reports through the engine's safe progress
// notifier, which delivers there.
#include <API/Animation.h>
#include <API/Landmark.h>
#include <API/List.h>
#include <API/ProgressListener.h>
#include <API/Route.h>
#include <API/RouteTransportMode.h>
#include <Engine/ApiImpl/SafeProgressListener.h>

#include <memory>

namespace qor {
class Canvas;
}

namespace qorImpl {

class CMapView;

class CNavPresentListener : public qor::IProgressListener, public std::enable_shared_from_this<CNavPresentListener> {
public:
    // mapView: the API handle of the view to present on, held weakly; progress hears the start
    // and the one completion of the presentation.
    CNavPresentListener(std::weak_ptr<qor::Canvas> mapView, qor::Listener<qor::IProgressListener> progress,
                        const qor::Animation& animation);
    // Removes the presented route from the view while the view lives.
    ~CNavPresentListener() override;
    CNavPresentListener(const CNavPresentListener&) = delete;
    CNavPresentListener& operator=(const CNavPresentListener&) = delete;

    // Starts calculating a route of mode from from to to: CalculateRoute's result (0 launched),
    // also the API's last result when negative. -21 (and an assertion) when this object is not
    // owned by a shared pointer, -45 without a routing service, -14 without memory.
    int start(qor::ERouteTransportMode mode, const qor::Landmark& from, const qor::Landmark& to);

    void notifyStart(bool hasProgress) override;
    // Shows the first route (a failed calculation is passed on as it is) and tells progress the
    // final result: the calculation's failure, -39 when the view is gone, -45 when the route has
    // no map presentation, else the navigation presentation's answer.
    void notifyComplete(int result, qor::String hint) override;

    // The routes the calculation filled.
    const qor::List<qor::Route>& GetRoutes() const { return m_routes; }

private:
    // The view behind the handle while it lives; hold keeps the handle for the caller's use.
    CMapView* LiveView(std::shared_ptr<qor::Canvas>& hold) const;
    // The first route of the list, null when there is none.
    const qor::IRoute* FirstRoute() const;
    int Present();

    std::weak_ptr<qor::Canvas> m_mapView;
    qor::List<qor::Route> m_routes;
    SafeProgressListener m_progress;
    qor::Animation m_animation;
};

} // namespace qorImpl
