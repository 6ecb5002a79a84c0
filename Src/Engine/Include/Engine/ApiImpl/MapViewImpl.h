#pragma once
// The engine object behind a public map view: a canvas of one API screen that drives one scene
// view of the rendering core, attached on the screen's render thread, with the per-view render
// state, the notices of every frame and the camera control (MapViewCamera.cpp). The process-wide
// list of views and the notices the SDK sends to all of them live here too until their owners
// grow them.
#include <API/Canvas.h>
#include <API/DataBuffer.h>
#include <API/Geometry.h>
#include <API/List.h>
#include <API/MapControls.h>
#include <API/MapDebugDetails.h>
#include <API/MapSceneObject.h>
#include <API/MapViewListener.h>
#include <API/MarkerCollection.h>
#include <API/OverlayCollection.h>
#include <API/Route.h>
#include <API/StoreLocationResult.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/CanvasListener.h>
#include <Engine/ApiImpl/MapView/InfoTool.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/LandmarkStoresCollection.h>
#include <Engine/ApiImpl/MapViewMarkerCollections.h>
#include <Engine/ApiImpl/MapViewPreferenceObjects.h>
#include <Engine/ApiImpl/PathCollection.h>
#include <Engine/ApiImpl/ProducerSeam.h>
#include <Engine/ApiImpl/RoutesCollection.h>
#include <DBReader/UpdateListener.h>
#include <Engine/MapOverlay/OverlayCollection.h>
#include <Renderer/IFontRenderer.h>
#include <Sphere/ICameraTrackingObserver.h>
#include <Sphere/IViewListener.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/map.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

class C3DCameraView;
class ICamera;
class CTrafficManager;
class ILayerCustomization;
class IView;
struct TMapLinkCurrentWidths;
class CRouteSys;
enum TNavigationEvents : int;
class ISceneNode;
class ILabelItem;
namespace dp {
class ITileObject;
}
class NCScreenRenderer;
namespace pz {
class Offscreen;
}
namespace qor {
namespace sense {
class IPosition;
}
} // namespace qor

namespace qor {
class ICamera;
class MapSceneObject;
class ICoordinates;
class IGeographicArea;
class ILandmark;
class IProgressListener;
class IRectangleGeographicArea;
class IRouteInstruction;
class IRouteTrafficEvent;
struct StyleLayerInfo;
enum EViewOnlineServiceType : int;
// The buildings a view shows; 0 is the default.
enum EBuildingsVisibility : int;
// 0 the whole routes, 1 where they differ.
enum ERouteDisplayMode : int;
} // namespace qor

namespace qorImpl {

class CLandmarkCategory;
class CLandmarkStoreMgr;
class CMarkerCollection;
class TOffboardDataTransferStatistics;
class CMapSceneObject;
class CPositionTrackerSceneObject;

// The pitch of the tilted perspective, and of following the position by default (degrees).
constexpr double kTiltedViewAngle = 56.0;

class CMapView : public CCanvas,
                 public qor::IMapView,
                 public qor::IMapDebugDetails,
                 public qor::IMapControls,
                 public CLandmarkStoresCollection::IListener,
                 public qor::ILandmarkStoreListener,
                 public DBReader::IUpdateListener,
                 public CMapViewMarkerCollections::IMapViewMarkerCollectionsListener,
                 public CRoutesCollection::TRoutes::IListImplObserver,
                 public pz::EmulTimer::CancellableSingleShot<CMapView>,
                 public pzAlloc {
public:
    // The per-view state the view owns: cursor, camera kept while detached, style, cross-fade and
    // following values.
    struct TRenderState {
        explicit TRenderState(CMapView& owner);

        int m_cursorPos[2] = {0, 0};
        unsigned char m_cursorEnabled = 1;
        unsigned char m_cursorRenderEnabled = 1;
        unsigned char m_capturing = 0;
        // The camera a later attach restores; a saved zoom of -1 means none.
        double m_savedLonLat[2] = {9.15924875, 46.0895140625};
        pz::Quat<double> m_savedOrientation{0, 0, 0, 1};
        int m_savedZoom = 30;
        // The content-store item id of the current map style (0: none) and its path.
        long long m_styleId = 0;
        CString m_stylePath;
        // Bit 1: the current style has a traffic layer; bit 2: traffic is switched on for the view.
        // Traffic is drawn only with both.
        unsigned int m_trafficVisibility = 2;
        qor::EBuildingsVisibility m_buildingsVisibility = static_cast<qor::EBuildingsVisibility>(0);
        // The temporary view of a style cross-fade (0: none) and the frames drawn since it began.
        int m_transitionViewId = 0;
        long long m_transitionFrames = 0;
        unsigned char m_frameBegun = 0;
        int m_detailsQualityLevel = 2;
        // The camera pitch of the last centring (degrees).
        double m_pitch = 0;
        // The last rotation set, for a view not valid (degrees).
        double m_savedRotation = 0;
        // The pitch while following the position (degrees).
        double m_followViewAngle = kTiltedViewAngle;
        pz::Vec2<double> m_followScreenPos{0.5, 0.75};
        int m_rotationMode = 0;
        double m_lastCompassAngle = 0;
        unsigned char m_accuracyDisplay = 0;
        int m_lastAccuracy = 0;
        CMapSceneObject* m_trackedObject = nullptr;
        // Holds the API object of an object that started following on its own, so the application
        // dropping it leaves no dangling followed or default object behind.
        std::shared_ptr<qor::MapSceneObject> m_trackedObjectApi;
        // The object a restore follows; after following stops, the one last followed.
        CMapSceneObject* m_defaultTracker = nullptr;
        // What the camera may do under a touch while following: leave it, and the heading, pitch
        // (degrees) and distance (metres) limits of an adjustment.
        bool m_touchHandlerExitAllow = true;
        std::pair<double, double> m_touchHandlerHorizontalAngleLimits{0.0, 0.0};
        std::pair<double, double> m_touchHandlerVerticalAngleLimits{0.0, 70.0};
        std::pair<double, double> m_touchHandlerDistanceLimits{50.0, 1.7976931348623157e308};
        // Bit value 2: a follow zoom level was set while the camera was not tracking.
        int m_followPreferenceFlags = 0;
        // The map orientation last handed to the scene view.
        pz::Quat<double> m_trackingOrientation{0, 0, 0, 1};
        // A turn arrow shown on a route: the instruction index (-1: none) and the route.
        struct TTurnArrow {
            int m_index = -1;
            pz::weak_ptr<CRouteSys> m_route;
        };
        // The arrow of a route instruction, and the one of the navigated route.
        TTurnArrow m_instructionTurnArrow;
        TTurnArrow m_navigationTurnArrow;
        // Selects again whenever the cursor moves; what it posts holds it weakly.
        pz::shared_ptr<CInfoTool> m_infoTool;
        // Debug drawings of the screen overlay: the scene view's TROL image and the focus viewport.
        bool m_trolDisplay = false;
        bool m_focusViewportDisplay = false;
        // The preferences of the view (degrees, seconds, fractions of the view).
        double m_viewAngle = 0;
        int m_timeBeforeTurnPresentation = 0;
        bool m_followViewAngleSet = false;
        double m_rotationAngle = 0;
        bool m_trackObjectFollowsMapRotation = true;
        bool m_touchHandlerModifyPersistent = false;
        int m_touchGestures = -1;
        // Visibility chosen for scene nodes while the view could not draw.
        std::map<ISceneNode*, bool> m_pendingSceneObjectVisibility;
        // The paths the debug drawings added to the path collection, in order; a path's position
        // gives its colour.
        pz::vector<pz::shared_ptr<CPath>> m_debugPaths;
    };

    // A drawing scale the scene view may not be able to give: valid false and value 0 then.
    struct TFactor {
        float value = 0.f;
        bool valid = false;
    };

    // The listener the view installs on its scene view: frame activation, tracking orientation,
    // which nodes need a redraw and heading changes.
    // The view's answers to its camera's tracking: the touch limits, and the notices of following
    // and of a touch adjustment passed on to the view's listeners.
    class CCameraTrackingListener : public ICameraTrackingObserver {
    public:
        explicit CCameraTrackingListener(CMapView& view) : m_view(view) {}
        // Request 0: whether a gesture may leave following; 1..3: the heading, pitch or distance
        // limits, true when they differ; false for any other request.
        bool OnTrackingModeRequest(ERequest request, pz::pair<double, double>& limits) override;
        void OnEnterManuallyAdjustedTracking() override;
        void OnExitManuallyAdjustedTracking() override;
        void OnEnterTracking() override { m_view.OnFollowPositionStarted(); }
        void OnExitTracking() override { m_view.OnFollowPositionStopped(); }

    private:
        CMapView& m_view;
    };

    class CSphereViewListener : public IViewListener, public pzAlloc {
    public:
        explicit CSphereViewListener(CMapView& view) : m_view(view) {}
        // Active: the view becomes the current one (with notice), then registers its filters.
        void ActivateStateChanged(bool active) override;
        const pz::Quat<double>& GetTrackingOrientation() const override;
        bool IsUpdateRequestedByObject(ISceneNode* node) const override;
        void onMapAngleUpdated(double angle) override;

    private:
        CMapView& m_view;
    };

    // Bound to storeManager (null: none), which hears the view's store events while it lives.
    CMapView(CLandmarkStoreMgr* storeManager, qor::Listener<qor::IMapViewListener> listener);
    explicit CMapView(qor::Listener<qor::IMapViewListener> listener = {}) : CMapView(nullptr, std::move(listener)) {}
    CMapView(const CMapView&) = delete;
    CMapView& operator=(const CMapView&) = delete;
    ~CMapView() override;

    // The handle's last act frees the view, with the host context current for the GL objects that
    // go with it; after the SDK's shut-down it only logs.
    void Release() override;

    // While current, the view's point-of-interest filters hide what its landmark stores leave
    // out; not current, it has none. Nothing without the render parameters.
    void SetCurrentView(bool current);
    // Shown at once on a valid view (the attach's result), queued behind a pending attachment,
    // else not shown (both 0).
    int CollectionAdded(const CMapViewMarkerCollections& list, CMarkerCollection& collection,
                        const qor::MarkerCollectionRenderSettings& settings) override;
    // The (store, category) pairs the view shows, and the path-marker and marker collections.
    CLandmarkStoresCollection* LandmarkStores() { return &m_landmarkStores; }
    const CLandmarkStoresCollection* LandmarkStores() const { return &m_landmarkStores; }
    CMapViewMarkerCollections& MarkerCollections() { return m_markerCollections; }
    CMapViewMarkerCollections& PathMarkerCollections() { return m_pathMarkerCollections; }
    CPathCollection* PathCollection() { return &m_paths; }
    // The canvas's initialisation, then a fresh render state (and the overlay collection, once);
    // false when either fails, or when the construction could not complete.
    bool Init() override;
    // area is x, y, width, height as fractions of the screen: -15 outside it (or for a screen that
    // is not the engine's), -35 when the view already shows that area of that screen. Called off
    // the screen's render thread the attachment is queued there and answers 0; the queued run logs
    // its failure. Otherwise InitMapView's result.
    int AttachRenderingArea(const qor::IScreen& screen, const qor::ICamera& camera, qor::RectType<float> area) override;
    using CCanvas::AttachRenderingArea;
    CMapView* AsMapView() override { return this; }
    // Keeps the camera's position, orientation and zoom for a later attach, then leaves the screen.
    void DetachRenderingArea() override;
    // The canvas's validity; a valid view becomes the current one (silently).
    bool IsValid() const override;
    void ScreenResized() override;

    // --- registry of live views ---
    // Live views are the map views carried by the scene views of the rendering core's screens;
    // nothing keeps a list of its own. Each walk below visits them all, under the SDK lock.
    // Visits the live views, screens in ascending id and each screen's views in ascending view
    // id, until action answers false; whether none did. Never brings the rendering core up.
    static bool IterateMapViews(pz::function<bool, CMapView*> action);
    // Forces a scene update in every live view.
    static void RefreshAllActiveViews();
    // Drops the labels of every live view, to be collected again in the new language.
    static void LanguageChanged();
    // Every live view drops the categories of the removed store.
    static void RemoveLmsFromAllViews(unsigned int storeId);
    // The walk's stand-in for tests that run no rendering core: set, it replaces the screen walk.
    using TWalkSeam = std::function<bool(const pz::function<bool, CMapView*>&)>;
    static void SetWalkSeam(TWalkSeam walk);
    // The landmark stores collection of the view drops the store's categories.
    void onLandmarkStoreRemoved(unsigned int storeId) override;
    // The pair leaves the landmark stores collection, whose notice does the rest.
    void onCategoryRemoved(int storeId, int categoryId) override;
    // A category gone from the landmark stores collection: a user store (type 1) with none left
    // leaves the view, a point-of-interest category (type 3) is hidden through every visibility
    // callback. Nothing for null or on a view not valid.
    void ItemRemoved(const CLandmarkCategory* category) override;
    // Appends the city nearest to coordinates, named "Near <city>" when the map names its city,
    // with the nearest-location icon: 0; -2 on a view not valid, -14 when nothing can be appended,
    // -11 when no city is near (the list is then as it was).
    virtual int GetNearestLocations(qor::IList<qor::ILandmark>& locations, const qor::ICoordinates& coordinates) const;
    // The view's overlays with one render-settings entry for each, index-parallel to them.
    class CMapViewOverlayCollection : public COverlayCollection {
    public:
        int AddOnlineOverlay(int overlayUid) override;
        // A first category brings the overlay in: it gets its entry too.
        int AddOnlineOverlay(int overlayUid, int categoryUid) override;
        // -4 for the reserved uids 0xA200 and 0xA300, -11 for an overlay not in the collection.
        int SetRenderSettings(int overlayUid, const qor::OverlayRenderSettings& settings) override;
        // A failed removal keeps the settings.
        int RemoveOverlay(int overlayUid) override;
        int RemoveOverlay(int overlayUid, int categoryUid) override;
        void RemoveAll() override;
        // -15 when the overlay has no entry (one not in the collection included).
        int GetRenderSettings(int overlayUid, qor::OverlayRenderSettings& out) const override;
        size_t GetSettingsCount() const { return m_settings.size(); }

    private:
        // Clear empties the overlays behind our back: their entries go with them.
        void DropStaleSettings();
        pz::deque<qor::OverlayRenderSettings> m_settings;
    };
    // Notices of the view's sources; nothing on a view not valid unless said.
    void ItemAdded(const pz::shared_ptr<CRoutesCollection::TRoute>* route) override;
    void ItemRemoved(const pz::shared_ptr<CRoutesCollection::TRoute>* route) override;
    // A category of the landmark stores collection: a user store (type 1) joins the view, the
    // map's points of interest (type 3) become visible through every visibility callback.
    void ItemAdded(const CLandmarkCategory* category) override;
    // Kinds 0..2 change nothing shown; 3 invalidates every route; others redraw.
    void MapUpdated(DBReader::IUpdateListener::TUpdType type) override;
    // Also on a view not valid: the collection leaves the view.
    void CollectionRemoved(CMarkerCollection& collection) override;
    // --- end of registry of live views ---

    // --- selection and highlights ---
    // Through the selection tool; -2 on a view not valid, the tool untouched. A change of the
    // highlights has the labels collected again at the next frame.
    // -14 when the tool cannot build the highlight.
    virtual int ActivateHighlight(const qor::IList<qor::ILandmark>& items, const qor::RenderSettings<>& settings,
                                  short id);
    int ActivateHighlight(const qor::IList<qor::IOverlayItem>& items, const qor::RenderSettings<>& settings, short id);
    int GetHighlight(qor::IList<qor::ILandmark>& out, int id) const;
    // The rectangle of highlight id; an empty one on a view not valid.
    void GetHighlightArea(qor::IRectangleGeographicArea& out, int id) const;
    int DeactivateHighlight(short id);
    int DeactivateHighlights();
    int GetHighlightGroupItemIndex(int highlight, int item) const;
    // pos in screen pixels of the host.
    int HighlightHoveredMapLabel(const qor::XyType<int>& pos, bool highlight) const;
    // What the last cursor selection found; null on a view not valid.
    const qor::IList<qor::ILandmark>* LandmarkCursorSelection() const;
    const qor::IList<qor::ILandmark>* StreetsCursorSelection() const;
    const qor::IList<qor::IRoute>* RoutesCursorSelection() const override;
    const qor::IList<qor::IOverlayItem>* OverlayItemsCursorSelection() const;
    const qor::IList<qor::ITrafficEvent>* TrafficCursorSelection() const;
    const qor::IList<qor::IMarkerMatch>* MarkersCursorSelection() const;
    const qor::IPath* PathCursorSelection() const;
    // Null too once the selected object is gone.
    qor::MapSceneObject* SceneObjectCursorSelection() const;
    // The view's selection tool while the view is valid, else null.
    const CInfoTool* SelectionTool() const;
    // The scene view's picking for the selection tool; nothing without a scene view.
    void SelectLabels(const pz::Envelope<int>& area, const pz::Envelope<int>& viewArea,
                      pz::function<void, ILabelItem*, unsigned int, unsigned int> found);
    // The API object owning the scene object in viewArea; null without one.
    CMapSceneObject* SelectSceneObject(const pz::Envelope<int>& area, const pz::Envelope<int>& viewArea);
    void ParseGroupLabels(pz::function<bool, const dp::ITileObject*, const dp::ITileObject*, unsigned int, unsigned int> visit);
    // Redraws and asks for a frame.
    void SetMapLabelHighlightState(ILabelItem* label, bool highlighted);
    // --- end of selection and highlights ---

    // --- debug details (MapViewDebugImpl.cpp) ---
    // The setters do nothing on a view not valid; the others refresh the view and ask for a
    // frame. The switch getters read the stored value whatever the validity.
    void SetWireMode(bool on) override;
    // False on a view not valid.
    bool IsWireMode() const override;
    // No refresh and no frame asked.
    void ToggleCullingFreeze(bool freeze) override;
    void EnableTrolDisplay(bool on) override;
    bool IsTrolDisplayEnabled() const override { return m_renderState && m_renderState->m_trolDisplay; }
    void EnableFocusViewportDisplay(bool on) override;
    bool IsFocusViewportDisplayEnabled() const override { return m_renderState && m_renderState->m_focusViewportDisplay; }
    // The whole rectangle of a tile of any level (degrees).
    void GetTileCenter(long tileId, qor::IRectangleGeographicArea& area) const override;
    // The level-12 grid id of the tile holding position.
    unsigned int GetTileId(const qor::ICoordinates& position) const override;
    // Appends the tiles the scene view shows, ascending as unsigned 64-bit ids, and their levels.
    void GetVisibleTiles(qor::IList<long>& tileIds, qor::IList<int>& levels) const override;
    // Appends ids sorted (unsigned) and their levels; the lists stay index-aligned.
    static void AppendTiles(pz::vector<unsigned long> ids, qor::IList<long>& tileIds, qor::IList<int>& levels);
    // The level of a 64-bit tile id: that of its low word (marker bit p: (p - 7) / 2) plus bits 60-63.
    static int TileLevel(uint64_t tileId);
    // Has store storeId fill itself with count random landmarks between the corners (corner1 the
    // left/top one, not reordered); -5 for an unknown store, else the store's answer, logged.
    int GenerateRandomLmkData(int storeId, const short* text, int count, const qor::ICoordinates& corner1,
                              const qor::ICoordinates& corner2) override;
    // Stubs: 0, info left as it is.
    int GetLinkInfo(qor::IMapDebugDetails::TLinkDebugInfo& info, unsigned int, unsigned int) override { return (void)info, 0; }
    int HighlightMatch(const qor::XyType<int>& screenPoint, unsigned int, int) override { return (void)screenPoint, 0; }
    int HighlightMatch(const qor::ICoordinates& position, unsigned int, int) override { return (void)position, 0; }
    // The cursor in engine coordinates.
    pz::Vec2<int> GetCursorWorldPosition() const;

    // --- route terrain profile (MapViewTerrainProfile.cpp) ---
    // The route's elevation chart with its height grid, climb sections and the surface, road-type
    // and steepness strips, drawn in software into the bitmap's own 32-bit pixels (encodings 3
    // and 6), with the summary, cursor or interval texts; a cursor or an interval also highlights
    // its places on the map (highlight 0). 0; the route's error (-11 without a profile), the
    // samples' error, -4 for another encoding, -15 for a bitmap without pixels or under 144 pixels
    // high and for a route of length 0. Nothing is drawn on a failure.
    int RenderRouteTerrainProfile(const qor::IRoute& route, qor::IBitmap& bitmap,
                                  const qor::IList<float>& steepCategories, int startDistance, int endDistance,
                                  int startX, int endX) override;
    // The band of the same layout over rect under point: 1 header or chart (also without a
    // profile), 2 surface, 3 road-type, 4 steepness strip, 0 elsewhere and for a rect of no width;
    // index is the strip's section under the point (0 outside the strips).
    int TerrainProfileHitTest(const qor::IRoute& route, const qor::IList<float>& steepCategories,
                              const qor::RectType<int>& rect, qor::XyType<int> point, int& index) override;

    // --- path loops (MapViewPathLoops.cpp) ---
    // Shows where the path's loops would be cut as landmarks "0", "1", ... of the store
    // "__PATH_LOOPS__" (made when missing, emptied first) added to the view's stores. Nothing for
    // a path not valid or of fewer than 2 coordinates, or when the split or the store fails.
    void VisualSplitPathLoops(const qor::IPath& path, bool splitOverGeometry) override;
    // Takes the loop store out of the view and deletes it; nothing without one.
    void HideSplitPathLoops() override;

    // --- custom sketch markers (MapViewSketchMarkers.cpp) ---
    // The item's watched sectors (a circle without directions) in the polygon sketches, named name;
    // nothing for an empty item or one without icon or position.
    void DisplayCustomMarkers_OverlayItemFOV(const qor::MarkerRenderSettings& settings, const qor::OverlayItem& item,
                                             const qor::String& name) const override;
    // An arrow of length metres from position toward angle (degrees, 0 east, 90 north) in the
    // polygon sketches; with a pointName also the position in the point sketches.
    void DisplayCustomMarkers_Arrow(const qor::MarkerRenderSettings& settings, const qor::Coordinates& position,
                                    int length, double angle, const qor::String& arrowName,
                                    const qor::String& pointName) const override;
    // One marker of the point-pair text (kinds 0 and 1 only, one part per polygon) in the sketches
    // of markerType; false for another kind, a text without points or a type without sketches.
    bool DisplayCustomMarkers_Polygon(const qor::MarkerRenderSettings& settings, const qor::IDataBuffer& buffer,
                                      TPolyType kind, const qor::String& name, int markerType) const override;
    // Deletes every sketch marker named name (case-sensitive) of the three types.
    void HideCustomMarkers(const qor::String& name) const override;

    // --- debug polygons and links (MapViewDebugPolygons.cpp) ---
    // The polygons of a coordinate text as paths of the path collection coloured by their place
    // in the debug list (border 1.5, inner 0), the view centred on them all without animation.
    // Earlier debug paths go first when clearPrevious is set. False only when memory runs out
    // while reading (the paths read stay listed, not shown) and on a view without render state.
    bool LoadAndDisplayPolygons(const qor::IDataBuffer& buffer, bool clearPrevious, TPolyType kind) override;
    // One polygon of the coordinates, as above.
    bool LoadAndDisplayPolygonsCoord(const qor::IList<qor::ICoordinates>& coordinates, bool clearPrevious) override;
    // The links of a list of 64-bit ids (tile grid id high, offset low), read with map tools of
    // this call, as paths named by their ids in one colour (border 0.8, inner 0); the view stays.
    // Ids that do not resolve are skipped.
    bool LoadAndDisplayLinksList(const qor::IDataBuffer& buffer, bool clearPrevious) override;
    // Not available: false, nothing drawn.
    bool TileAndDisplayPolygon(const qor::IDataBuffer& buffer, bool clearPrevious, TPolyType kind) override;
    // Takes the debug paths away; the application's own paths stay.
    void RemoveDisplayPolygons() override;

    // --- route and address queries (MapViewRouteQueries.cpp) ---
    // The shown route (result type 0) within about 3 mm of point: metres and seconds to its
    // destination and from its start, and the elevation there (0 without a terrain profile).
    // False, the outputs left as they were, without such a route or when the route cannot answer.
    bool GetDistanceOnClosestRoute(const qor::ICoordinates& point, int& distanceToDestination,
                                   int& distanceFromStart, int& timeToDestination, int& timeFromStart,
                                   float& elevation) override;
    // The nearest point of the nearest shown route, at any distance, as landmark ("Closest route:
    // %u m", icon 6005), put first in the selection list with its notices and a refresh.
    bool RouteMatch(const qor::ICoordinates& point, qor::ILandmark& landmark) override;
    // The closest address (or city) within radius as landmark (icon 6008), put first in the
    // selection list with its notices. False on a view not valid or when nothing is found.
    bool GetClosestAddress(const qor::ICoordinates& point, unsigned int radius, qor::ILandmark& landmark,
                           bool city) override;
    // Highlights (id 0) the point of the opposite carriageway of the link navigation is matched
    // to: 0; -11 without a match, for a link not digitised twice or an empty find, -14 without a
    // map, when the matched link cannot be read or the highlight cannot be set up, -21 when the
    // search fails.
    int MatchOnOppositeMultiplyNavigationLink() override;
    // The engine landmark's address in one line; an empty text for another landmark.
    void FormatAddress(const qor::ILandmark& landmark, qor::IString& text) override;
    // The WGS84 distance (metres) and initial bearing (degrees, 0 to 360) from from to to.
    void MeasureDistanceAndAngle(const qor::ICoordinates& from, const qor::ICoordinates& to, double& distance,
                                 double& angle) override;
    // trunc(3 mm in pixels / this view's world-to-screen factor x 32), at least 5 (also without a
    // factor): the ground length of 3 mm of screen in map units.
    int ClosestRouteThreshold() const;
    // --- end of debug details ---

    // A data provider the new style brings: a "traffic_icons" or "traffic_links" layer marks the
    // style as one with traffic; a nameless one of the overlay source (6) shows overlay param in
    // the view through its manager. Anything else is ignored. 0 always.
    virtual int ApplyMapStyleCustomLayer(unsigned int source, unsigned int param, const char16_t* name);

    // --- layers and styles ---
    // A custom layer on the globe drawn from customization (kept by address: remove the layer
    // before it goes); anchor reaches the scene view unchanged. The new layer's id, or -1 on a view
    // not valid or when the scene view refuses. A view that never had a style loads the content
    // store's default one first, so that the layer is made against a style.
    virtual long CreateLayer(const ILayerCustomization& customization, long anchor);
    // Also from the temporary view while a style cross-fade runs; nothing on a view not valid.
    virtual void RemoveLayer(unsigned long layerId);
    // Whether the scene view has a layer of overlay id; only the overlay source (low 8 bits 6) is
    // answered, false for any other and without a scene view.
    bool HasDataLayer(unsigned int source, unsigned int id) const;
    // The details quality level (0..2) as the scene view's culler and field-of-view detail (other
    // levels change neither), then a redraw; nothing on a view not valid.
    void ApplyMapDetailsQualityLevel();
    // The view's own style preferences again over a new style: the buildings visibility.
    void ApplyLayerStyleCustomPrefs();
    // Around the loading of a new style: begin takes the old style's traffic flag and overlays off
    // the view (the new style's providers bring them back through ApplyMapStyleCustomLayer); end
    // drops the overlays no view shows any more, re-applies the preferences and asks for a frame.
    void BeginApplyMapStyle();
    void EndApplyMapStyle();
    // The style layers at the position, in the order the scene view gives them; result is emptied
    // first. 0, -2 on a view not valid.
    int GetStyleLayerInfo(const qor::ICoordinates& position, qor::IList<qor::StyleLayerInfo>& result) const;
    // The widths at which road links are drawn now; false on a view not valid.
    bool GetMapLinkWidths(pz::map<unsigned long, TMapLinkCurrentWidths>& widths) const;

    // A procedure, owning a copy of styles (style id to new path), that tells every live view of
    // each updated style in ascending id order.
    static pz::procedure<void> GetStylesUpdateCallbacks(const pz::map<unsigned long, pz::StringW>& styles);
    // Shows traffic in every live view that draws it (both traffic bits), or takes it off all.
    static void RegisterTrafficLayer(CTrafficManager* traffic);
    static void UnregisterTrafficLayer(CTrafficManager* traffic);
    // Whether a route shown in the current view has the link (tile, link), or a link in the tile;
    // false without a current view. Routes without a map provider are skipped.
    static bool IsTrafficRouteLink(unsigned int tile, unsigned int link);
    static bool IsTrafficRouteTile(unsigned int tile);

    // When styleId is the view's style, loads the updated style at path (not animated).
    virtual void StyleUpdated(unsigned long styleId, const pz::StringW& path);
    // Sets (on) or clears the bits of the traffic visibility.
    virtual void SetTrafficLayerVisibility(unsigned int bits, bool on);
    unsigned int GetTrafficLayerVisibility() const { return m_renderState ? m_renderState->m_trafficVisibility : 0; }
    virtual void SetBuildingsVisibility(qor::EBuildingsVisibility visibility);

    // --- camera control ---
    // Zoom scales: the API's whole levels 0..98, the slippy real 0..24 and the scene's real 0..20;
    // every rounding is half away from zero.
    static constexpr int kMaxZoomLevel = 98;
    // api x 20 / 98, in single precision.
    static float SceneZoomOfApi(int level);
    // round(scene x 98 / 20).
    static int ApiZoomOfScene(double scene);
    // round(slippy x 98 / 24), in double precision.
    static int ApiZoomOfSlippy(double slippy);
    // api x 24 / 98, in single precision.
    static double SlippyOfApi(int level);
    // The quadtree level of an API level: -1 above 98, else min(round(level x 20 / 98), 17).
    static int GetQTLevelForZoomLevel(unsigned int level);
    // The closest zoom of a centring on the scene scale: 0..97 scaled, anything else API level 88.
    static float ClosestSceneZoom(int zoomLevel);
    // A flight's duration (ms): 0 without animation, 3000 for a request of 0 or less, else the
    // request clamped to 500..10000.
    static int FlightDuration(qor::EAnimation animation, int requestedMs);

    // The centrings: the area's box framed in the view rectangle (all zeros: the focus viewport)
    // with the camera no lower than zoomLevel's altitude. Nothing on a view not valid, and its
    // listener hears nothing; an animated flight's listener hears its start and then 0 at the end
    // or -3 when it is cut short. The point form centres in the focus viewport whatever xy. The
    // interface's forms answer -2 on a view not valid, else 0.
    int CenterOnArea(const qor::IGeographicArea& area, int zoomLevel, const qor::XyType<int>& xy,
                     qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                     int durationMs) override;
    void CenterOnArea(const qor::IGeographicArea& area, int zoomLevel, const qor::RectType<int>& viewRect,
                      qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener, int durationMs);
    // Without a view rectangle the focus viewport shrunk by the route's waypoint icons.
    int CenterOnRoute(const qor::IRoute& route, const qor::RectType<int>& viewRect, qor::EAnimation animation,
                      qor::Listener<qor::IProgressListener> listener, int durationMs) override;
    // The stretch from..to of the route; nothing for an empty stretch.
    void CenterOnRoute(const qor::IRoute& route, const qor::RectType<int>& viewRect, int from, int to,
                       qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener, int durationMs);
    // Mode 0 all of the routes, 1 where they differ (one route: all of it); nothing for another
    // mode, an empty list or an area without extent.
    int CenterOnRoutes(const qor::IList<qor::IRoute>& routes, const qor::RectType<int>& viewRect,
                       qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                       qor::ERouteDisplayMode mode, int durationMs) override;
    // The landmark's own area when it has one, else its position.
    void CenterOnLocation(const qor::ILandmark& landmark, const qor::RectType<int>& viewRect,
                          qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener, int durationMs);
    // The rectangle (all zeros: the focus viewport) shrunk by the first route's waypoint icons,
    // or by the highlighted icons.
    qor::RectType<int> GetOptimalRoutesCenterViewport(const qor::IList<qor::IRoute>& routes,
                                                      const qor::RectType<int>& viewRect) const;
    qor::RectType<int> GetOptimalHighlightCenterViewport(const qor::RectType<int>& viewRect) const;

    // -12 for a level outside 0..98, nothing changed; else 0. The view zooms about xy ((0, 0): the
    // cursor), at once for a duration of 0 or less; a view waiting for its deferred
    // initialisation zooms once it is ready.
    int SetZoomLevel(const qor::XyType<int>& xy, int level, int durationMs) override;
    // The scene's level scaled; the last level set while the view is not valid or the scene knows none.
    int GetZoomLevel() const override;
    int SetSlippyZoomLevel(const qor::XyType<int>& xy, double level, int durationMs) override;
    // Negative results as they are.
    double GetSlippyZoomLevel() const override;
    int MaxZoomLevel() const override { return kMaxZoomLevel; }
    double MaxSlippyZoomLevel() const override { return 24.0; }

    // 0 always. A non-zero angle (NaN too) turns to that heading at the current pitch and reports
    // to the listener; 0 turns north up without telling it (animated: 400 ms whatever durationMs).
    int Rotate(const qor::XyType<int>& xy, double angleDeg, qor::EAnimation animation,
               qor::Listener<qor::IProgressListener> listener, int durationMs) override;
    // Stores an angle that is not NaN and turns to it in whole degrees, at once.
    void SetRotationAngle(double angleDeg);
    // 0 to below 360; the last angle set while the view is not valid.
    double GetRotationAngle() const;
    // The camera view's; 0 without a scene view.
    double GetHeadingInDegrees() const;
    double GetPitchInDegrees() const;
    // 1 (3D) above the minimum view angle + 3 degrees, else 0.
    qor::EMapViewPerspective GetMapViewPerspective() const;
    qor::EMapViewPerspective GetFollowPositionPerspective() const;
    // The smallest pitch the view accepts (degrees).
    double GetMinViewAngle() const { return 0.0; }
    // -2 on a view not valid.
    int Scroll(float dx, float dy);
    int Fling(float vx, float vy);
    // The rendering core's answer mapped to the API's; -2 on a view not valid that waits for
    // nothing, -15 for a camera not the engine's.
    int SetCamera(const qor::ICamera& camera);
    // jumpToDestination: the running flight ends where it was going, else where it is.
    void SkipAnimation(bool jumpToDestination) override;
    bool IsAnimationInProgress() const override;
    bool GetNorthFixedFlag() const;
    void SetNorthFixedFlag(bool fixed);
    // The metres 32 mm of screen cover at the cursor (the largest double until known): 0, -2 on a
    // view not valid or without drawing scales, -12 for a cursor off the map grid.
    int GetScale(double& metres) const;
    // The follow zoom: a level outside 0..97 becomes 88.
    void SetFollowPositionZoomLevel(int level, int durationMs);

    // --- perspective, point centrings, keys and the visible route (MapViewCameraControl.cpp) ---
    // Stores the view angle (56 degrees tilted, 0 flat) at once. A view following the position keeps
    // it for when following ends; any other valid view tilts about its centre (duration -1: 1000 ms
    // animated, else 0). A view not valid repeats the call once its pending work has run.
    void SetMapViewPerspective(qor::EMapViewPerspective perspective, qor::EAnimation animation,
                               qor::Listener<qor::IProgressListener> listener, int durationMs);
    // Flies to look at the coordinates (their altitude in whole metres) from zoomLevel's altitude
    // (-1 with an altitude above 0: that altitude), keeping them at screenPosition ((0, 0): the
    // cursor). Heading 0 and the current pitch unless given. Following stops first; a view not
    // valid repeats the call once its pending work has run, else nothing happens.
    void CenterOnCoordinates(const qor::ICoordinates& coordinates, int zoomLevel, const qor::XyType<int>& screenPosition,
                             qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener, int durationMs);
    // 0: the flight starts or waits for the view's pending work; nothing else is refused.
    int CenterOnCoordinates(const qor::ICoordinates& coordinates, const double* heading, const double* pitch,
                            int zoomLevel, const qor::XyType<int>& screenPosition, qor::EAnimation animation,
                            qor::Listener<qor::IProgressListener> listener, int durationMs) override;
    void CenterOnCoordinates(const double& latitude, const double& longitude, int altitude, const double* heading,
                             const double* pitch, int zoomLevel, const qor::XyType<int>& screenPosition,
                             qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener, int durationMs);
    // Shows the instruction's turn arrow and centres on it along its heading (zoom 85 unless a
    // level 1..98 is given); nothing on a view not valid, completion -15 for an instruction whose
    // route is gone or not calculated.
    int CenterOnRouteInstruction(const qor::IRouteInstruction& instruction, const double* pitch, int zoomLevel,
                                 const qor::XyType<int>& screenPosition, qor::EAnimation animation,
                                 qor::Listener<qor::IProgressListener> listener, int durationMs) override;
    // Centres the event in the middle of viewport along the route's direction (zoom 75 unless a
    // level 1..98 is given); nothing on a view not valid or for an event not the engine's.
    void CenterOnRouteTrafficEvent(const qor::IRouteTrafficEvent& event, const double* pitch, int zoomLevel,
                                   const qor::RectType<int>& viewport, qor::EAnimation animation,
                                   qor::Listener<qor::IProgressListener> listener, int durationMs);
    // C pressed cycles the scene's cameras (at most once in 300 ms); A pressed switches the followed
    // tracker's automatic zoom while a route is navigated. Both answer 0 (false); any other key goes
    // to the canvas.
    bool HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action) override;
    // The metres from the route's start of the first and last visible route point (with
    // screenRect, inside it too): 0; -15 without a route object, -2 on a view not valid, -12 when
    // nothing of the route is visible.
    int GetVisibleRouteInterval(int& start, int& end, const qor::IRoute& route, const qor::RectType<int>* screenRect) const;

    // The rectangle centrings use by default (screen pixels); the whole view until one is set.
    qor::RectType<int> GetFocusViewport() const;
    // All zeros clears it; -15 for a rectangle not inside the viewport (nothing changes). The
    // cursor keeps its place relative to the focus viewport.
    int SetFocusViewport(const qor::RectType<int>& rect);
    // Ends any flight and, with restoreView, turns the camera north up at the saved pitch and zoom.
    void StopFollowingPosition(bool restoreView) override;
    // RestoreFollowingPositionAndPreferences with the preferences reset.
    int RestoreFollowingPosition(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                                 int durationMs) override;
    // Follows the followed (else the default) object again at the default targets: 0, -2 on a
    // view not valid. The animation and the listener take no part.
    int RestoreFollowingPositionAndPreferences(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                                               int durationMs, bool resetPreferences);
    // A valid view whose camera tracks (with includeManuallyAdjusted, also while flying to the
    // moving target).
    bool IsFollowingPosition(bool includeManuallyAdjusted) const override;
    // The followed object's zoom for the view's camera, else the follow zoom level set (-1: none).
    int GetFollowPositionZoomLevel() const;
    // Whether a touch switched the followed object's auto zoom off.
    bool IsFollowingPositionTouchHandlerModified() const;
    // Follows sceneObject (null: the default tracker) with the view's camera: 0 started (or
    // postponed), -10 already following (the tracking values are still updated), -21 nothing to
    // follow, -2 on a view not valid with nothing pending. viewAngle null: the stored follow angle.
    int StartFollowingPosition(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                               int zoomLevel, double* viewAngle, int durationMs, qor::IMapSceneObject* sceneObject,
                               std::function<void(double&, std::tuple<double, double, double>&)> positionFunction) override;
    // The pitch while following: 56 degrees for any perspective but 0 (flat).
    void SetFollowPositionPerspective(qor::EMapViewPerspective perspective, qor::EAnimation animation,
                                      qor::Listener<qor::IProgressListener> listener);

    // --- preferences (MapViewPreferences.cpp) ---
    double GetViewAngle() const { return m_renderState ? m_renderState->m_viewAngle : 0.0; }
    double GetMaxViewAngle() const { return 90.0; }
    // Stores the angle unclamped; a valid view tilts about its centre (750 ms when animated).
    virtual void SetViewAngle(double angle, bool animated);
    // Both traffic bits set.
    bool GetTrafficVisibility() const { return (GetTrafficLayerVisibility() & 3u) == 3u; }
    // 0 when traffic is then shown; -11 otherwise; postponed by the rule of the style setters.
    int SetTrafficVisibility(bool visible);
    void EnableCursor(bool enable);
    bool IsCursorEnabled() const { return m_renderState && m_renderState->m_cursorEnabled; }
    void EnableCursorRender(bool enable);
    bool IsCursorRenderEnabled() const { return m_renderState && m_renderState->m_cursorRenderEnabled; }
    qor::EBuildingsVisibility GetBuildingsVisibility() const;
    // Feature ids 20091118 (extensions), 20091216 (debug details), 20100113 (controls): the view
    // itself, which carries those interfaces; null for any other.
    CMapView* GetFeature(int id);
    // The API's form: each feature as its own interface (the extensions, the debug details, the
    // controls).
    void* GetMapFeature(int id) override;
    // The objects of the preferences, which the view owns.
    qor::IMapViewPreferences* Preferences() override { return &m_preferenceObjects; }
    // True for a node never touched.
    bool IsSceneObjectVisible(const qor::IMapSceneObject& object) const;
    void SetSceneObjectVisibility(const qor::IMapSceneObject& object, bool visible);
    void SetDrawFPS(bool enable, const qor::XyType<int>& position);
    bool GetDrawFPS() const;
    // -15 outside 0..2.
    int SetMapDetailsQualityLevel(int level);
    int GetMapDetailsQualityLevel() const { return m_renderState ? m_renderState->m_detailsQualityLevel : 2; }
    int EnableTouchGestures(int gestures, bool enable);
    bool IsTouchGestureEnabled(int gesture) const;
    // The scene view's; 0 on a view not valid.
    int GetTouchGesturesStates() const;
    int SetTouchGesturesStates(int states);
    // Always 0; a followed tracker hears the new time at once.
    int SetTimeBeforeTurnPresentation(int seconds);
    int GetTimeBeforeTurnPresentation() const;
    // -15 for a coordinate outside 0 <= v < 1.
    int SetCameraFocus(const qor::XyType<float>& focus);
    qor::XyType<float> GetCameraFocus() const;
    void SetTouchHandlerModifyPersistent(bool persistent);
    bool GetTouchHandlerModifyPersistent() const;
    void SetTouchHandlerExitAllow(bool allow);
    bool GetTouchHandlerExitAllow() const;
    // Each end clamped (heading -180..180, pitch 0..90, distance at least 0), stored low first.
    void SetTouchHandlerHorizontalAngleLimits(const std::pair<double, double>& limits);
    void SetTouchHandlerVerticalAngleLimits(const std::pair<double, double>& limits);
    void SetTouchHandlerDistanceLimits(const std::pair<double, double>& limits);
    std::pair<double, double> GetTouchHandlerHorizontalAngleLimits() const;
    std::pair<double, double> GetTouchHandlerVerticalAngleLimits() const;
    std::pair<double, double> GetTouchHandlerDistanceLimits() const;
    double GetFollowPositionViewAngle() const { return m_renderState ? m_renderState->m_followViewAngle : kTiltedViewAngle; }
    // Stored unclamped; a followed object's camera takes it at once.
    void SetFollowPositionViewAngle(double angle, bool animated);
    void SetMapRotationMode(qor::EFollowPositionMapRotationMode mode, double angle, bool trackObjectFollows);
    std::pair<qor::EFollowPositionMapRotationMode, double> GetMapRotationMode() const;
    bool IsTrackObjectFollowingMapRotation() const;
    // -11 (nothing stored) when the followed tracker has no accuracy object.
    int EnablePositionAccuracyDisplay(bool enable);
    bool IsPositionAccuracyDisplayEnabled() const { return m_renderState && m_renderState->m_accuracyDisplay; }
    // The allowed zoom levels cannot be changed: -12, and 0 read.
    int SetMinimumAllowedZoomLevel(int) { return -12; }
    int SetMaximumAllowedZoomLevel(int) { return -12; }
    int GetMinimumAllowedZoomLevel() const { return 0; }
    int GetMaximumAllowedZoomLevel() const { return 0; }
    // --- end of preferences ---
    // The camera started or stopped tracking: the cursor, the followed object and the notices.
    void OnFollowPositionStarted();
    void OnFollowPositionStopped();
    CCameraTrackingListener* GetCameraTrackingListener() const { return m_cameraTrackingListener.get(); }
    // Hides the instruction's (or the navigation's) arrow unless the other one shows the same
    // arrow of the same route; the arrow is forgotten either way.
    void ResetRouteTurnArrowDisplay(bool instructionArrow);
    // Ends a running style cross-fade; with start begins one over a clone of the view's scene
    // view (a failed creation is only logged).
    void DoViewTransition(bool start);
    // Event 3 shows arrow value on the navigated route in place of the one shown; 4 hides it.
    void NavigationEvents(TNavigationEvents event, std::shared_ptr<qor::sense::IPosition> position, unsigned value);

    // Whether the current style is a day style: its "Background-Color" brighter than mid-grey; a
    // view without a style, or whose style says nothing of it, is.
    virtual bool IsDayStyle() const;

    // The screen's GPU text renderer; null while the view has no screen.
    virtual renderer::IFontRenderer* GetFontRenderer() const;

    // Conversions between WGS84 (degrees, metres), map units (1/3,200,000 degree, x longitude) and
    // logical screen pixels (origin at the screen's top left), all rounded half away from zero.
    // None changes state. The WGS forms answer -2 and the map forms (0, 0) on a view not valid.
    int TransformWgsToScreen(qor::XyType<int>& out, const qor::ICoordinates& coords) const override;
    int TransformScreenToWgs(qor::ICoordinates& out, const qor::XyType<int>& point) const override;
    // Appends the geographic rectangles the screen rectangle covers (all zeros: the whole view),
    // two when it spans more than 180 degrees of longitude, the western one first; the list is
    // never cleared. -2 on a view not valid, -15 for a rectangle off the view or with no globe.
    int TransformScreenToWgs(qor::IList<qor::IRectangleGeographicArea>& out, const qor::RectType<int>& rect) const;
    pz::Vec2<int> TransformScreenToMap(const pz::Vec2<int>& point) const;
    pz::Vec2<int> TransformMapToScreen(const pz::Vec2<int>& point) const;
    // trunc(v + 0.5) for v >= 0, trunc(v - 0.5) below: -10.5 gives -11. Beyond int's range it
    // saturates; NaN gives 0.
    static int RoundHalfAway(double v);
    // The globe's world-to-screen and screen-to-world factors.
    TFactor GetWTS() const;
    TFactor GetSTW() const;
    // Screen DPI / 25.4; 1 / 25.4 without a screen.
    float GetPixelsPerMM() const;
    // The screen's pixel ratio; 1.0 on a view not valid.
    float GetPixelRatio() const;
    // The scene view's optimal texture quad size; -1 when the view type has none or on no view.
    int GetTileSizeInPx() const;
    // area (fractions of the screen) cuts the drawing of the view; -15 on a view not valid or for
    // an area reaching out of the view's own.
    int SetClippingArea(const qor::RectType<float>& area);
    // The scene view's screen renderer; null without a view.
    NCScreenRenderer* GetScreenRenderer() const;
    // Kept alive by the SDK.
    TOffboardDataTransferStatistics* GetTransferStatistics(qor::EViewOnlineServiceType type) const;
    // Whether route point (map units) is on the visible globe and, with rect, on screen inside it
    // (left and top edges inclusive, right and bottom exclusive).
    bool IsRoutePointVisible(const pz::Vec2<int>& point, const qor::RectType<int>* rect) const;

    // The cursor, in logical screen pixels. -15 outside the screen (nothing changes); on a view
    // waiting for its deferred attachment the move is queued behind it, else -2 while not valid.
    int SetCursorScreenPosition(const qor::XyType<int>& pos) override;
    // -13 on a view not valid.
    int GetCursorScreenPosition(qor::XyType<int>& pos) const override;
    // The cursor on the globe; -2 on a view not valid.
    int CursorWgsPosition(qor::ICoordinates& coords) const override;
    // The view's screen-renderer callback: the TROL image and the focus frame when their debug
    // switches are on, then the cursor at cursorScale (max(DPI / 140, 1), fixed when installed).
    void RenderScreenOverlay(NCScreenRenderer* renderer, float cursorScale) const;
    // The cursor step: the crosshair at the cursor (times the pixel ratio), unless a capture runs
    // or the cursor or its drawing is off.
    void RenderCursorOverlay(NCScreenRenderer* renderer, float scale) const;
    // An 8-bit image as a texture of power-of-two sides (at least 16), tinted, centred in viewport.
    static void DrawOverlayImage(NCScreenRenderer* renderer, const pz::Offscreen& image, unsigned int tint,
                                 const pz::Envelope<int>& viewport);
    // The crosshair stays out of a capture.
    void BeginCapture() const override;
    void EndCapture() const override;

    // The screen's frame hooks, around the rendering of this view in every frame: the default
    // style while none is set, the cross-fade and the prepare-render and rendered notices.
    virtual void BeginRenderFrame();
    virtual void EndRenderFrame();
    // The scene view redraws everything at its next frame.
    virtual void RefreshView();
    // The screen lost its GL context: the labels are made again.
    virtual void NotifyParentScreenContextReset();

    // A second listener told every notice after the application's; kept only while the view has
    // an application listener, and always handed to the touch-event observer.
    void SetHookListener(std::shared_ptr<qor::IMapViewListener> hook);
    // Loads the map style file at path: 0 applied or postponed, -11 for no readable file or a
    // style the scene view rejects (the path then reads empty), -2 when it cannot postpone.
    virtual int SetMapStyleByPath(const CString& path, bool animated);
    // Whether the camera is still moving: the view is valid and its scene view moves.
    virtual bool IsCameraMoving() const;

    // The scene zoom (0..20) of a saved API zoom (0..98); -1.0 for anything else, negatives too.
    static float SceneZoomOfSaved(int savedZoom);

    // --- map styles ---
    // The content store's style of id, by path; -11 when the store has none.
    virtual int SetMapStyleById(long id, bool animated);
    // The style held in buffer (the path reads "__External__"); the postponed call keeps a copy
    // of the bytes. 0, -11 for a style the scene view rejects, -2 when it cannot postpone.
    virtual int SetMapStyle(const qor::IDataBuffer& buffer, bool animated);
    // Converts a JSON style patch and applies it over the current style (the default one when
    // none is set): -2 on a view not valid, -14 without room for the result, else what the
    // conversion answers. The result is applied on the render thread with the context current;
    // the listener hears of it only when the load succeeds.
    virtual int UpdateCurrentStyleFromJson(const qor::IDataBuffer& json);
    const qor::IString& GetMapStylePath() const;
    long GetMapStyleId() const;
    // The view's setters that need the GL context: 1 to go on now, 0 when replay was queued
    // (the view waits for its attachment or its context for the render thread), -2 when nothing
    // can take it. askFrame asks for a frame when the context is what it waits for.
    int PostponeUntilDrawable(pz::procedure<int> replay, bool askFrame);
    // Whether PostponeUntilDrawable would not let the work go on now: a setter makes its copies
    // only then.
    bool MustPostpone() const;
    // The change common to the setters, once they may draw: context current, transition, begin,
    // load(&id); then end, the reported id and the notice, or the transition dropped and -11.
    // The context is released either way.
    int ChangeStyle(bool animated, const pz::function<int, unsigned long*>& load);
    // work now when the view can draw, else queued by the rule above (dropped when it cannot be).
    void PostponeAndRun(pz::procedure<int> work);
    // The style-changed notice to the view's listeners.
    virtual void MapStyleChanged(const long& id, const qor::String& path);

    CMapView* GetParentView() override { return this; }
    TRenderState* GetRenderState() const { return m_renderState.get(); }
    // The routes the view shows; owned by the view.
    CRoutesCollection* RoutesCollection() { return &m_routes; }
    const MapViewListener& GetListener() const { return m_listener; }
    // The view's overlays and their render settings in this view; null before Init made it.
    const qor::IOverlayCollection* OverlayCollection() const { return m_overlayCollection.get(); }

    // --- drawing controls, store locator ---
    // Issued at once, with no postponing: the caller is on the render thread with the context
    // current. Without the screen, its renderer or the scene view nothing is drawn and no texture
    // is made (0xFFFFFFFF); text also needs the font renderer, textures and rectangles the
    // screen-space drawer. An encoding other than 1 (RGB), 3 (RGBA) or 5 (RGB 565) makes no texture.
    unsigned int CreateTexture(qor::IBitmap* bitmap) const override;
    void DeleteTexture(unsigned int id) const override;
    void DrawTexture(unsigned int id, const qor::RectType<int>& rect, double u, double v) const override;
    // Opaque black at 16 pixels times the pixel ratio, plus 2; the renderer's colour and pen width stay.
    void DrawText(const qor::IString& text, int x, int y) const override;
    // Pipeline flags 0x10 and 0x20 are as they were afterwards.
    void DrawRect(const qor::RectType<int>& rect, bool fill) const override;
    void SetPenColor(qor::Rgba colour) override;
    void SetTransparent(bool transparent) override;
    // The store locator of the online service. Every operation answers -25 without the
    // service's URL. Creation uploads the store file and blocks until the service answers: the
    // result (-15 for a file that cannot be read, -14 without room for the body, -21 when the
    // request is refused, fails or times out) and the service's message. The queries answer at
    // once (-15 for no result, or no first area, -14, -21 as above) and report their completion
    // through listener; a query in areas first cancels the running ones of the same id.
    // Creation's deadline is for the whole transfer, so that a reply trickling in cannot hold the
    // caller beyond it.
    static constexpr uint32_t kStoreCreationTimeoutSeconds = 60;
    // The deadline (seconds) of creations started from now on; 0 restores the default above.
    static void SetStoreCreationTimeout(uint32_t seconds);
    std::pair<int, qor::String> CreateStoreLocator(int id, const qor::String& filePath) override;
    int QueryStoreLocator(int id, const qor::IList<qor::IRectangleGeographicArea>& areas, qor::StoreLocationList result,
                          qor::Listener<qor::IProgressListener> listener, int value,
                          const qor::IList<qor::IString>& strings, bool flag) override;
    // Details of the locations already in result, filled in their order.
    int QueryStoreLocator(int id, qor::StoreLocationList result, qor::Listener<qor::IProgressListener> listener) override;
    // The languages are appended to configuration.
    int QueryStoreLocatorConfiguration(int id, qor::StoreLocationConfigurationPtr configuration,
                                       qor::Listener<qor::IProgressListener> listener) override;
    // Cancels the creation and the queries of id, not its configuration query.
    void CancelQueryStoreLocator(int id) override;
    // --- end of drawing controls, store locator ---

    // --- GeoJSON import (MapViewGeoJson.cpp) ---
    // Every feature of a GeoJSON feature collection as a marker of the collection of its kind,
    // named by its properties as compact JSON; the collections are named name and are not shown.
    // Synchronous; listener hears start, progress by bytes read and completion. -15 for text that
    // is no JSON, else the last marker or collection operation's result.
    TGeoJsonCollections AddGeoJsonAsMarkerCollection(const qor::DataBuffer& buffer, const qor::String& name,
                                                     qor::Listener<qor::IProgressListener> listener) override;
    // The file at path through the buffer form, the collections named after the file without its
    // folder and type: -6 for a file that cannot be opened or read whole, -14 without room for it.
    TGeoJsonCollections AddGeoJsonAsMarkerCollection(const qor::String& path,
                                                     qor::Listener<qor::IProgressListener> listener) override;
    // --- end of GeoJSON import ---

protected:
    // What a live view does with the process-wide notices: a forced scene update, clean labels.
    virtual void OnRefreshRequest();
    virtual void OnLanguageChange();

    // Sets the view up on its scene view: a new one over m_area when create is true (a new
    // attachment), else a resize. 0, -1 without an engine screen or camera, or the rendering
    // core's error; a failed creation leaves no scene view behind.
    int InitMapView(bool create, const qor::ICamera* camera);
    // While the view waits for its deferred initialisation, queues replay (a call with copies of
    // its arguments) behind it and answers true; false when nothing is waiting.
    bool DeferUntilInitialised(pz::procedure<int> replay);
    // The scene view's screen controller; empty while detached.
    pz::shared_ptr<::IScreen> ScreenController() const;
    // The temporary scene view of the running style cross-fade; empty when none runs or the
    // screen no longer has it.
    virtual pz::shared_ptr<IView> TransitionView() const;
    // While the view has no style path, loads the content store's default style (not animated).
    void ApplyDefaultStyleIfNone();
    pz::shared_ptr<C3DCameraView> CameraView() const;

    MapViewListener m_listener;
    std::unique_ptr<TRenderState> m_renderState;
    // The overlays the current style shows; made by Init, since it lives on the platform's heap.
    std::unique_ptr<COverlayCollection> m_overlayCollection;
    std::unique_ptr<CSphereViewListener> m_sphereViewListener;
    std::unique_ptr<CCameraTrackingListener> m_cameraTrackingListener{new CCameraTrackingListener(*this)};
    // Before the routes: it goes after them.
    CLandmarkStoresCollection m_landmarkStores;
    CRoutesCollection m_routes{this};

private:
    // The debug drawings' start: the debug paths taken away when clearPrevious is set; the
    // position of the first new path.
    size_t BeginDebugPaths(bool clearPrevious);
    // Shows the debug paths from first on and centres the view on their union when it has an area.
    void ShowDebugPaths(size_t first);
    // Places the camera of a new attachment: the state saved at the detach, when the camera was
    // never moved.
    void RestoreCamera();
    // A failed creation takes its scene view with it.
    int AbandonView(int error);
    // Takes every manager of the style's overlays off this view, in collection order.
    void TakeOverlaysOffView();
    // Both factors of the globe, or false and zeros.
    bool GlobeFactors(float& worldToScreen, float& screenToWorld) const;

    // Frames area (map units) in viewRect, no lower than the altitude of zoomLevel (the float is
    // not used).
    void CenterOnRectangle(const pz::Envelope<int>& area, qor::RectType<int> viewRect, int zoomLevel, float,
                           qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener, int durationMs);
    // A screen rectangle as pixels of the scene view: relative to the canvas, times the pixel ratio.
    pz::Envelope<int> ToViewPixels(const qor::RectType<int>& rect) const;
    // Hands the rectangle, or the focus point (fractions of the view), to the camera view of every
    // map view looking through this view's camera.
    void SetCameraFocusToAllCameraViews(const pz::Envelope<int>& rect) const;
    void SetCameraFocusToAllCameraViews(const pz::Vec2<double>& focus, bool animate) const;
    // Calls apply on the camera view of every map view looking through this view's camera.
    void ForEachCameraViewOfCamera(const std::function<void(C3DCameraView&)>& apply) const;
    // Attaches the scene's camera after the current one in id order (the first after the last).
    void SwitchToNextCamera();
    // Copies the 2D screen position of the first other view over the same camera; false without one.
    bool InheritPropertiesFromSibling();
    // Adds this view's tracking listener to camera's observers, or takes it off them.
    void WatchCameraTracking(::ICamera* camera, bool watch);
    // The followed object, else the default one; null with neither.
    CMapSceneObject* ObjectToFollow() const;
    // The object when it is a position tracker, else null.
    static CPositionTrackerSceneObject* AsTracker(CMapSceneObject* object);
    // The core's id of the API camera the scene view looks through; all ones without one.
    unsigned int ApiCameraId() const;
    // The track method's operations and answers, and the automatic zoom's value for off.
    enum ETrackCommand : int {
        eTrackRead = 0,
        eTrackSetPitch = 1,
        eTrackSetDistance = 3,
        eTrackGetAutoZoom = 15,
        eTrackSetAutoZoom = 16,
        eTrackNoPosition = 21,
    };
    static constexpr int kTrackAutoZoomOff = 2;
    // Sends command (operation, camera id, value) through object's track method with distance
    // and pitch (degrees).
    static pz::Vec3<int> SendTrackCommand(CMapSceneObject& object, pz::Vec3<int> command, double distance = 0.0,
                                          double pitch = 0.0);

    qor::RectType<int> m_focusViewport{0, 0, 0, 0};
    int m_followZoomLevel = -1;

public:
    // A new initialised view bound to the store manager and listener, and 0; null and -14 when it
    // cannot be made (nothing is left behind).
    static int Produce(CMapView*& out, CLandmarkStoreMgr* manager, qor::Listener<qor::IMapViewListener> listener);

protected:
    // Initialises made into out: 0; -14 for null or a failed initialisation, made deleted.
    static int AdoptProduced(CMapView*& out, CMapView* made);

private:
    // Construction's store steps and their undoing, in reverse; false when a step failed.
    bool JoinStores();
    void LeaveStores();
    // The three tables of the render parameters without this view.
    void RemoveFilters();

    // The screen's renderer while the view has a scene view; null otherwise.
    renderer::IRenderer* ControlsRenderer() const;

    CLandmarkStoreMgr* m_storeManager = nullptr;
    // The built-in stores' categories, the item listener and the manager's listener are in place.
    bool m_joinedStores = false;
    // Set once a filter went into the render parameters: a view that never had one does not
    // bring the parameters up just to find nothing to remove.
    bool m_hadFilters = false;
    CMapViewMarkerCollections m_markerCollections{this};
    CMapViewMarkerCollections m_pathMarkerCollections{this};
    CPathCollection m_paths{m_pathMarkerCollections};
    CMapViewPreferenceObjects m_preferenceObjects{*this};
};

// The second kind of map view: zoom on the API and the slippy-map scales, tilt and heading, and
// tracking of the position with a mode deciding which camera values carry over into following.
class CMapViewV2 : public CMapView {
public:
    using CMapView::CMapView;
    // As the first kind's.
    static int Produce(CMapView*& out, CLandmarkStoreMgr* manager, qor::Listener<qor::IMapViewListener> listener);

    int GetMapViewVer() const override { return 2; }
    // Mode 1 keeps the current tilt, 2 the tilt and the zoom; StartFollowingPosition's result.
    int StartTrackingPosition(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                              qor::ETrackingPositionMode mode, int durationMs, qor::IMapSceneObject* sceneObject,
                              std::function<void(double&, std::tuple<double, double, double>&)> positionFunction);
    // The interface's slot: its level argument is the duration, and adjust moves the followed
    // position's first two components.
    int StartTrackingPosition(qor::EAnimation animation, qor::Listener<qor::IProgressListener> listener,
                              qor::ETrackingPositionMode mode, int durationMs, qor::IMapSceneObject* sceneObject,
                              qor::PositionAdjustFn adjust) override;
    void StopTrackingPosition() override { StopFollowingPosition(false); }
    bool IsTrackingPosition() override { return IsFollowingPosition(true); }
    int GetMapZoomLevel() override { return GetZoomLevel(); }
    int GetMapSlippyZoomLevel() override;
    void SetMapZoomLevel(int zoomLevel, qor::XyType<int> screenPosition, int durationMs) override;
    void SetMapSlippyZoomLevel(int slippyLevel, qor::XyType<int> screenPosition, int durationMs) override;
    double GetMapTiltAngle() override;
    double GetMapHeadingAngle() override;
    void SetMapTiltAngle(double angle, int durationMs) override;
    void SetMapHeadingAngle(double angle, int durationMs) override;
    qor::EMapViewPerspective GetMapPerspective() override;
    void SetMapPerspective(qor::EMapViewPerspective perspective, int durationMs) override;
    // The API level that gives a tracking camera the distance zoomLevel gives a free one; the
    // level itself when the camera looks at no globe.
    int ConvertToTrackingZoomLevel(int zoomLevel);
    int GetTrackingMode() const { return m_trackingMode; }

private:
    int m_trackingMode = 0;
};

// Told when the current map view changes explicitly; it is registered while it lives, in
// construction order.
class ICurrentMapViewChangeListener {
public:
    ICurrentMapViewChangeListener();
    ICurrentMapViewChangeListener(const ICurrentMapViewChangeListener&) = delete;
    ICurrentMapViewChangeListener& operator=(const ICurrentMapViewChangeListener&) = delete;
    virtual ~ICurrentMapViewChangeListener();
    virtual void OnCurrentViewChange(const CMapView* newView, const CMapView* oldView) = 0;
};

} // namespace qorImpl
