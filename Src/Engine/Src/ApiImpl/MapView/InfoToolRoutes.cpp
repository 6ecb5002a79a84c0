// The routes of a map view under its cursor: the route a route label names, or every shown route
// within 2 mm of the cursor, nearest first with a tie tolerance that favours the newer route.
#include <Engine/ApiImpl/MapView/InfoTool.h>

#include <Engine/ApiImpl/MapView/InfoToolRoutes.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <Platform/STL/InsertionSort.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace qorImpl {
namespace infotool {

namespace {

// 32 map units per rounded scaled pixel; a factor near zero gives the widest reach, not an
// overflow.
int ThirtySeconds(float pixels)
{
    const int64_t units = int64_t(32) * CMapView::RoundHalfAway(pixels);
    return int(std::min<int64_t>(std::max<int64_t>(units, INT_MIN), INT_MAX));
}

} // namespace

TRouteReach RouteReach(float pixelsPerMM, bool wtsValid, float wts)
{
    // Without a world-to-screen factor the globe's usual one stands in.
    const float scale = wtsValid ? 1.0f / wts : 1.3333334f;
    TRouteReach reach;
    reach.reach = ThirtySeconds(pixelsPerMM * 2.0f * scale);
    reach.tolerance = ThirtySeconds(pixelsPerMM * 0.5f * scale);
    return reach;
}

bool RouteBefore(const TSelRoute& a, const TSelRoute& b, int tolerance)
{
    const int64_t gap = int64_t(a.distance) - int64_t(b.distance);
    if ((gap < 0 ? -gap : gap) <= int64_t(tolerance)) {
        const uint32 orderA = a.route ? a.route->GetOrderId() : 0;
        const uint32 orderB = b.route ? b.route->GetOrderId() : 0;
        return orderA > orderB;
    }
    return a.distance < b.distance;
}

void OrderRoutes(pz::vector<TSelRoute>& candidates, int tolerance)
{
    // The order is not a strict weak ordering (routes 0, T and 2T apart), on which std::sort may
    // run past the ends.
    pz::InsertionSort(candidates.begin(), candidates.end(),
                      [tolerance](const TSelRoute& a, const TSelRoute& b) { return RouteBefore(a, b, tolerance); });
}

} // namespace infotool

// --- the routes ---
bool CInfoTool::UpdateRoutesSelection(const CRouteSys* named)
{
    using namespace infotool;
    pz::vector<TSelRoute> candidates;
    int tolerance = 0;
    const bool namedGone = m_namedRouteGone;
    m_namedRouteGone = false;
    if (named == nullptr && namedGone) {
        // A route label named a route that no longer exists: it alone would have been selected.
    } else if (named != nullptr) {
        TSelRoute candidate;
        candidate.route = named->weak_from_this().lock();
        candidate.distance = 0;
        candidate.detail = INT_MAX;
        candidate.nearest = pz::Vec2<int>(INT_MAX, INT_MAX);
        candidates.push_back(candidate);
    } else if (m_mapView != nullptr) {
        const CMapView::TFactor wts = m_mapView->GetWTS();
        const TRouteReach reach = RouteReach(m_mapView->GetPixelsPerMM(), wts.valid, wts.value);
        tolerance = reach.tolerance;
        const pz::Vec2<int> cursor = m_mapView->GetCursorWorldPosition();
        for (const CRoutesCollection::TShown& entry : m_mapView->RoutesCollection()->GetRoutes()) {
            TSelRoute candidate;
            candidate.route = entry.m_route;
            if (!candidate.route)
                continue;
            // The detail is the closest link's instruction; a negative distance: no link near.
            candidate.distance = candidate.route->GetDistanceFromRoute(cursor, candidate.detail, nullptr,
                                                                       &candidate.nearest);
            if (candidate.distance >= 0 && unsigned(candidate.distance) < unsigned(reach.reach))
                candidates.push_back(std::move(candidate));
        }
    }
    OrderRoutes(candidates, tolerance);
    m_routeSelection.RemoveAll();
    for (const TSelRoute& candidate : candidates)
        if (candidate.route)
            m_routeSelection.AddItemImpl(CRoute(candidate.route), -1);
    return true;
}
// --- end of the routes ---

void CInfoTool::RemoveRouteFromSelection(const qor::IRoute* route)
{
    if (route == nullptr) {
        m_routeSelection.RemoveAll();
        return;
    }
    for (int i = 0; i < m_routeSelection.GetCount(); ++i) {
        const auto* selected = dynamic_cast<const CRoute*>(m_routeSelection.GetItem(i));
        if (selected != nullptr && selected->Equals(*route)) {
            m_routeSelection.RemoveItem(i);
            return;
        }
    }
}

} // namespace qorImpl
