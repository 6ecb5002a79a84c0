// The cursor selection of a map view: the pick area, the gatherers in their order, the sort by
// distance and the notices.
#include <Engine/ApiImpl/MapView/InfoTool.h>

#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/MapView/HighlightDataProvider.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapOverlay/OverlayCollection.h>
#include <Engine/SDK/SDKHttp.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace qorImpl {

namespace {

// The pick radius on the screen, whatever the display density.
constexpr double kPickRadiusMM = 4.0;

bool HasPosition(const qor::ICoordinates& coordinates)
{
    return coordinates.GetLatitude() != kNoPosition && coordinates.GetLongitude() != kNoPosition;
}

// Map units of coordinates; the origin for coordinates that are not set.
pz::Vec2<int> ToMap(const qor::ICoordinates& coordinates)
{
    if (!HasPosition(coordinates))
        return pz::Vec2<int>(0, 0);
    return pz::Vec2<int>(DegreesToUnits(coordinates.GetLongitude()), DegreesToUnits(coordinates.GetLatitude()));
}

pz::Vec2<int> PositionOf(const qor::ILandmark& landmark)
{
    CCoordinates coordinates;
    coordinates.Assign(landmark.GetCoordinates());
    return ToMap(coordinates);
}

pz::Vec2<int> PositionOf(const qor::IOverlayItem& item)
{
    const qor::Coordinates coordinates = item.GetCoordinates();
    const qor::ICoordinates* held = coordinates.getConst();
    return held ? ToMap(*held) : pz::Vec2<int>(0, 0);
}

pz::Vec2<int> PositionOf(const qor::ITrafficEvent& event)
{
    const CTrafficEvent* engine = dynamic_cast<const CTrafficEvent*>(&event);
    return engine ? ToMap(engine->GetReferencePoint()) : pz::Vec2<int>(0, 0);
}

uint64_t SquaredDistance(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    const uint64_t dx = static_cast<uint64_t>(std::llabs(static_cast<long long>(a.x) - b.x));
    const uint64_t dy = static_cast<uint64_t>(std::llabs(static_cast<long long>(a.y) - b.y));
    return dx * dx + dy * dy;
}

// Orders the list's items by their squared distance from cursor, nearest first (not stable).
template <class TList> void SortList(TList& list, const pz::Vec2<int>& cursor)
{
    auto& items = list.ToStd();
    if (items.size() < 2)
        return;
    std::vector<std::pair<uint64_t, size_t>> keys;
    keys.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const auto* item = items[i].getConst();
        keys.emplace_back(item ? SquaredDistance(PositionOf(*item), cursor) : SquaredDistance({0, 0}, cursor), i);
    }
    std::sort(keys.begin(), keys.end(),
              [](const std::pair<uint64_t, size_t>& a, const std::pair<uint64_t, size_t>& b) { return a.first < b.first; });
    std::remove_reference_t<decltype(items)> sorted;
    sorted.reserve(items.size());
    for (const auto& key : keys)
        sorted.push_back(std::move(items[key.second]));
    items.swap(sorted);
}

} // namespace

CInfoTool::CInfoTool(CMapView* view) : m_mapView(view) {}

CInfoTool::~CInfoTool()
{
    // Providers may outlive the tool: none may reach back into it.
    DetachHighlightProviders();
}

void CInfoTool::Select()
{
    if (m_busy)
        return;
    if (m_requestPending)
        CSDKHttpEngine::CancelSearchRequest(reinterpret_cast<unsigned long>(this));
    const bool beforeLandmarks = m_lmkSelection.GetCount() > 0;
    const bool beforeOverlayItems = m_overlayItemSelection.GetCount() > 0;
    const bool beforeTraffic = m_trafficSelection.GetCount() > 0;
    const bool beforePath = m_pathSelection != nullptr;
    const bool beforeSceneObject = !m_sceneObjectSelection.expired();
    m_busy = true;
    m_requestPending = false;
    // Lookups of the Selects before this one may no longer add to the selection.
    ++m_selectGeneration;

    if (m_mapView != nullptr) {
        const TPickArea area = PickArea();
        m_lmkSelection.RemoveAll();
        m_streetSelection.RemoveAll();
        m_overlayItemSelection.RemoveAll();
        m_trafficSelection.RemoveAll();
        m_markerSelection.RemoveAll();

        const pz::Envelope<int>& point = area.point;
        const CRouteSys* namedRoute = nullptr;
        m_mapView->SelectLabels(area.map, point,
                                [this, &namedRoute](ILabelItem* label, unsigned int source, unsigned int param) {
                                    OnLabelSelected(label, source, param, namedRoute);
                                });
        // The view only hands out its overlays as the interface; they are a COverlayCollection.
        if (const auto* overlays = static_cast<const COverlayCollection*>(m_mapView->OverlayCollection()))
            overlays->IterateOverlays([this, &area](const COverlayManagerPtr& manager) {
                if (manager)
                    manager->AddItemToSelection(*this, area.map);
            });
        if (CTraffic* traffic = SDK::GetTraffic())
            if (const pz::shared_ptr<CTrafficManager> manager = traffic->GetTrafficOverlay())
                manager->AddItemToSelection(*this, area.map);
        m_mapView->MarkerCollections().HitTest(CRectangleGeographicArea(area.map), m_markerSelection, nullptr);
        m_pathSelection = m_mapView->PathCollection()->HitTest(area.map);
        // An owner already gone (its node outlived it) selects nothing.
        const CMapSceneObject* owner = m_mapView->SelectSceneObject(area.map, point);
        m_sceneObjectSelection = owner ? owner->GetAPIObject() : std::shared_ptr<qor::MapSceneObject>();

        SortByDistance(area.cursor);
        SelectNearestMapLink(area);
        UpdateRoutesSelection(namedRoute);
        NotifySelection(beforeLandmarks, beforeOverlayItems, beforeTraffic, beforePath, beforeSceneObject);
    }
    m_busy = false;
}

CInfoTool::TPickArea CInfoTool::PickArea() const
{
    qor::XyType<int> cursor{};
    m_mapView->GetCursorScreenPosition(cursor);
    return PickArea(cursor);
}

CInfoTool::TPickArea CInfoTool::PickArea(const qor::XyType<int>& cursor) const
{
    TPickArea area;
    area.cursor = m_mapView->GetCursorWorldPosition();
    const int half = static_cast<int>(m_mapView->GetPixelsPerMM() * kPickRadiusMM);
    area.screen = pz::Envelope<int>(cursor.x - half, cursor.y - half, cursor.x + half, cursor.y + half, false);
    const pz::Vec2<int> corners[] = {
        m_mapView->TransformScreenToMap(pz::Vec2<int>(area.screen.left, area.screen.top)),
        m_mapView->TransformScreenToMap(pz::Vec2<int>(area.screen.right, area.screen.top)),
        m_mapView->TransformScreenToMap(pz::Vec2<int>(area.screen.left, area.screen.bottom)),
        m_mapView->TransformScreenToMap(pz::Vec2<int>(area.screen.right, area.screen.bottom)),
    };
    area.map = pz::Envelope<int>(corners, 4);
    // Labels and scene objects are picked at the centre pixel only.
    area.point = area.screen;
    const int halfWidth = (area.point.right - area.point.left) / 2;
    const int halfHeight = (area.point.bottom - area.point.top) / 2;
    area.point.left += halfWidth;
    area.point.right -= halfWidth;
    area.point.top += halfHeight;
    area.point.bottom -= halfHeight;
    return area;
}

void CInfoTool::SortByDistance(const pz::Vec2<int>& cursor)
{
    SortList(m_lmkSelection, cursor);
    SortList(m_overlayItemSelection, cursor);
    SortList(m_trafficSelection, cursor);
}

void CInfoTool::NotifySelection(bool beforeLandmarks, bool beforeOverlayItems, bool beforeTraffic, bool beforePath,
                                bool beforeSceneObject) const
{
    // Each notice reads the view's holder anew: a listener may replace it from a callback.
    m_mapView->GetListener().MapCursorSelectionUpdated();
    if (beforeLandmarks || m_lmkSelection.GetCount() > 0)
        m_mapView->GetListener().MapCursorSelectionUpdated(qor::ApiRef<qor::List<qor::Landmark>>(&m_lmkSelection));
    if (beforeOverlayItems || m_overlayItemSelection.GetCount() > 0)
        m_mapView->GetListener().MapCursorSelectionUpdated(
            qor::ApiRef<qor::List<qor::OverlayItem>>(&m_overlayItemSelection));
    if (beforeTraffic || m_trafficSelection.GetCount() > 0)
        m_mapView->GetListener().MapCursorSelectionUpdated(
            qor::ApiRef<qor::List<qor::TrafficEvent>>(&m_trafficSelection));
    if (m_routeSelection.GetCount() > 0)
        m_mapView->GetListener().MapCursorSelectionUpdated(qor::ApiRef<qor::List<qor::Route>>(&m_routeSelection));
    if (beforePath || m_pathSelection != nullptr)
        m_mapView->GetListener().MapCursorSelectionUpdated(static_cast<const qor::Path&>(qor::ApiRef<qor::Path>(m_pathSelection)));
    const std::shared_ptr<qor::MapSceneObject> object = m_sceneObjectSelection.lock();
    if (beforeSceneObject || object)
        m_mapView->GetListener().MapCursorSelectionUpdated(object);
}

// --- the label callback ---
// In InfoToolLabels.cpp.
// --- end of the label callback ---

// --- the street ---
// InfoToolStreet.cpp and InfoToolAddress.cpp.
// --- end of the street ---

// --- the routes ---
// In InfoToolRoutes.cpp.
// --- end of the routes ---

// --- the highlights' back pointers ---
void CInfoTool::DetachHighlightProviders() { CInfoToolHighlights(this, m_mapView, m_highlights).DetachAll(); }
// --- end of the highlights' back pointers ---

} // namespace qorImpl
