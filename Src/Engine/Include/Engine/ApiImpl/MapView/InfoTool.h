#pragma once
// qorImpl::CInfoTool: what lies under a map view's cursor. Every map view owns one (through its
// render state); Select gathers the labels, overlay items, traffic events, marker matches, path,
// scene object, street and routes around the cursor into one list per kind and tells the view's
// listener. The same object carries hovering and the highlights of the view.
#include <API/Landmark.h>
#include <API/MapSceneObject.h>
#include <API/MarkerMatch.h>
#include <API/OverlayItem.h>
#include <API/Path.h>
#include <API/RenderSettings.h>
#include <API/Route.h>
#include <API/TrafficEvent.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/TrafficEventImpl.h>
#include <Engine/MapOverlay/OverlayItem.h>
#include <Engine/MapOverlay/OverlaySelection.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>

#include <memory>

class ILabelItem;
namespace dp {
class CDataProvider;
}

namespace qorImpl {

class CHighlightDataProvider;
class CMapView;

class CInfoTool : public IOverlaySelection, public pz::enable_shared_from_this<CInfoTool>, public pzAlloc {
public:
    using TLandmarkList = CObjListImpl<qor::ILandmark, CLandmark, qor::Landmark>;
    using TRouteList = CObjListImpl<qor::IRoute, CRoute, qor::Route>;
    using TOverlayItemList = CObjListImpl<qor::IOverlayItem, COverlayItem, qor::OverlayItem>;
    using TTrafficList = CObjListImpl<qor::ITrafficEvent, CTrafficEvent, qor::TrafficEvent>;
    using TMarkerList = CObjListImpl<qor::IMarkerMatch, CMarkerMatch, qor::MarkerMatch>;
    // Draws one highlight of the view; it may outlive the tool, so it keeps a pointer back to it
    // that the tool clears when it goes.
    using CHighlightDataProvider = qorImpl::CHighlightDataProvider;

    // view owns the tool (null for a tool of no view: Select then finds nothing).
    explicit CInfoTool(CMapView* view);
    CInfoTool(const CInfoTool&) = delete;
    CInfoTool& operator=(const CInfoTool&) = delete;
    ~CInfoTool() override;

    // The lists overlay managers, the traffic manager and landmark stores append to.
    qor::IList<qor::IOverlayItem>& GetOverlayItemList() override { return m_overlayItemSelection; }
    qor::IList<qor::ITrafficEvent>& GetTrafficList() override { return m_trafficSelection; }
    qor::IList<qor::ILandmark>& GetLmkList() override { return m_lmkSelection; }

    // Gathers what lies within 4 mm of the view's cursor and tells the listener. Does nothing
    // while a selection or a notification of the tool runs (a Select from a listener's callback).
    void Select();

    // What the last Select found.
    const TLandmarkList& GetLmkSelection() const { return m_lmkSelection; }
    const TLandmarkList& GetStreetSelection() const { return m_streetSelection; }
    const TRouteList& GetRouteSelection() const { return m_routeSelection; }
    const TOverlayItemList& GetOverlayItemSelection() const { return m_overlayItemSelection; }
    const TTrafficList& GetTrafficSelection() const { return m_trafficSelection; }
    const TMarkerList& GetMarkerSelection() const { return m_markerSelection; }
    // Not owned; null when no path was hit.
    const qor::IPath* GetPathSelection() const { return m_pathSelection; }
    // Null once the object is gone.
    qor::MapSceneObject* GetSceneObjectSelection() const { return m_sceneObjectSelection.lock().get(); }

    // --- highlights and hovering ---
    // The provider that draws the view's highlighted landmarks: that of the lowest id; null
    // without highlights.
    virtual const dp::CDataProvider* GetHighlightDataProvider() const;
    // A route that left the view leaves the selection too (entry: the routes collection's).
    virtual void RemoveRouteFromSelection(const void* entry) { (void)entry; }
    // The highlights, one provider per id. Activation answers whether the highlight shows (or
    // already showed the same); false when it could not be set up.
    bool ActivateHighlight(const qor::IList<qor::ILandmark>& items, const qor::RenderSettings<>& settings,
                           unsigned short id);
    // Each item becomes a landmark (name, coordinates, icon).
    bool ActivateHighlight(const qor::IList<qor::IOverlayItem>& items, const qor::RenderSettings<>& settings,
                           unsigned short id);
    // 0, -11 for an unknown id, or the first failing append.
    int GetHighlight(qor::IList<qor::ILandmark>& out, unsigned int id) const;
    // All zero for an unknown id.
    pz::Envelope<int> GetHighlightRect(unsigned int id) const;
    // 0, or -11 for an unknown id.
    int DeactivateHighlight(unsigned int id);
    void DeactivateHighlights();
    // The index of the item, or of the group label holding it, among highlight id's items: -15
    // without highlights or for an unknown id, -12 for an index not below the item count, -11
    // when the group label is not among the items.
    int GetHighlightGroupItemIndex(int item, unsigned int id) const;
    // pos relative to the view.
    virtual int HighlightHoveredMapLabel(int x, int y, bool highlight) { return (void)x, (void)y, (void)highlight, -11; }
    // --- end of highlights and hovering ---

private:
    // The pick rectangles of one Select: on the screen (pixels of the view) and its bounding box
    // on the map (map units), and the cursor on the map.
    struct TPickArea {
        pz::Envelope<int> screen;
        pz::Envelope<int> map;
        pz::Vec2<int> cursor;
    };
    TPickArea PickArea() const;
    // Each kind of what was gathered, nearest to cursor first.
    void SortByDistance(const pz::Vec2<int>& cursor);
    // What the view's listener hears after a Select; before* say what the previous one held.
    void NotifySelection(bool beforeLandmarks, bool beforeOverlayItems, bool beforeTraffic, bool beforePath,
                         bool beforeSceneObject) const;

    // --- the label callback ---
    // Called by the labeller for each label under the pick point, with the label's data-provider
    // source and param ids: appends what the label stands for; a route label names its route in
    // namedRoute (the last one wins).
    void OnLabelSelected(ILabelItem* label, unsigned int sourceId, unsigned int paramId, const CRouteSys*& namedRoute);
    // --- end of the label callback ---

    // --- the street ---
    // Appends the street nearest to the cursor, at most one, to the street selection.
    void SelectNearestMapLink(const TPickArea& area);
    // --- end of the street ---

    // --- the routes ---
    // Rebuilds the route selection; named is the route a route label named (null: none). True:
    // the selection is reported as changed in every case.
    bool UpdateRoutesSelection(const CRouteSys* named);
    // --- end of the routes ---

    // --- the highlights' back pointers ---
    // Clears, in every highlight provider, its pointer back to this tool.
    void DetachHighlightProviders();
    // --- end of the highlights' back pointers ---

    TLandmarkList m_lmkSelection;
    TLandmarkList m_streetSelection;
    TRouteList m_routeSelection;
    TOverlayItemList m_overlayItemSelection;
    TTrafficList m_trafficSelection;
    TMarkerList m_markerSelection;
    qor::IPath* m_pathSelection = nullptr;
    std::weak_ptr<qor::MapSceneObject> m_sceneObjectSelection;
    ILabelItem* m_hoveredLabel = nullptr;
    // Set while Select runs and while a selection or hover notification is delivered.
    bool m_busy = false;
    // Set while an online landmark lookup the tool started may still complete.
    bool m_requestPending = false;
    pz::map<unsigned int, pz::shared_ptr<CHighlightDataProvider>> m_highlights;
    CMapView* m_mapView = nullptr;
};

} // namespace qorImpl
