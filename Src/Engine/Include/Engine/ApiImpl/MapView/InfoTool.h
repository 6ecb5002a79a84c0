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
    class CHighlightDataProvider;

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
    // The provider that draws the view's highlighted landmarks; null while nothing was ever
    // highlighted (always, until highlights land here).
    virtual const dp::CDataProvider* GetHighlightDataProvider() const { return nullptr; }
    // A route that left the view leaves the selection too (entry: the routes collection's).
    virtual void RemoveRouteFromSelection(const void* entry) { (void)entry; }
    // The highlights: 0 or the tool's error (-14: none could be built); nothing to undo until
    // highlights land here. Activation answers whether the highlight shows (none can be built
    // here yet); an unknown id reads -11 and an all-zero rectangle.
    virtual bool ActivateHighlight(const qor::IList<qor::ILandmark>& items, const qor::RenderSettings<>& settings,
                                   unsigned short id)
    {
        return (void)items, (void)settings, (void)id, false;
    }
    virtual bool ActivateHighlight(const qor::IList<qor::IOverlayItem>& items, const qor::RenderSettings<>& settings,
                                   unsigned short id)
    {
        return (void)items, (void)settings, (void)id, false;
    }
    virtual int GetHighlight(qor::IList<qor::ILandmark>& out, unsigned int id) const { return (void)out, (void)id, -11; }
    virtual pz::Envelope<int> GetHighlightRect(unsigned int id) const { return (void)id, pz::Envelope<int>(); }
    virtual int DeactivateHighlight(short id) { return (void)id, -11; }
    virtual void DeactivateHighlights() {}
    virtual int GetHighlightGroupItemIndex(int highlight, int item) const { return (void)highlight, (void)item, -11; }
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
public:
    // The cursor as the street search sees it: on the screen (pixels of the view) and on the map,
    // the view's pixels per millimetre and its screen-to-map transform.
    struct TStreetPick {
        pz::Vec2<int> screen{0, 0};
        pz::Vec2<int> cursor{0, 0};
        double pixelsPerMM = 0.0;
        pz::function<pz::Vec2<int>, const pz::Vec2<int>&> toMap;
    };
    // Appends the street nearest to the view's cursor, at most one, to the street selection,
    // looking only at the road tiles already loaded for drawing. True when one was appended;
    // false without a view.
    bool SelectNearestMapLink();
    // The same for the given cursor.
    bool SelectNearestMapLink(const TStreetPick& pick);

    // Fill landmark's address and coordinates from the open map around latitude and longitude
    // (degrees): the nearest street address within radius (the queried position is kept), or the
    // nearest city within radius metres, 0 meaning 20000 (the landmark moves to the city). False,
    // with the landmark unchanged, when nothing is found, the position lies off the map or the
    // landmark is not the engine's own.
    bool GetClosestAddressLandmark(qor::ILandmark& landmark, double latitude, double longitude,
                                   unsigned int radius) const;
    bool GetClosestCityLandmark(qor::ILandmark& landmark, double latitude, double longitude,
                                unsigned int radius) const;

private:
    // Select's street step.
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
    // Tests stand in for the lookups the label callback and hovering start.
    friend class CInfoToolProbe;
    pz::map<unsigned int, pz::shared_ptr<CHighlightDataProvider>> m_highlights;
    CMapView* m_mapView = nullptr;
};

} // namespace qorImpl
