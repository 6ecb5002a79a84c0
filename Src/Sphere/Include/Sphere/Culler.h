#pragma once
// The tile culler of one camera view: which quadtree tiles the view shows, at which level of
// detail, as render targets sorted by descending tile id. One persistent quadtree per root tile;
// each pass splits by screen size (screen mode) or by bands parallel to the screen's bottom edge
// (horizon mode, a tilted view at zoom 6 and more), then adds elevation-only tiles under the
// camera. Render thread only, under the engine's global lock.
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Sphere/CullerQuadTree.h>

class Camera;
class C3DCameraView;
class CSphere;
class CSphereDataCameraSpecific;
class CTileRender;

class CCuller {
public:
    // Neither is owned.
    CCuller(CSphere* sphere, CSphereDataCameraSpecific* viewState) : m_pSphere(sphere), m_pViewState(viewState) {}
    // Waits for the mesh sessions of the visible tiles before letting them go.
    ~CCuller();
    CCuller(const CCuller&) = delete;
    CCuller& operator=(const CCuller&) = delete;

    void Init();
    // One pass; is3D is the per-view state's Is3DMap. Nothing happens while the view is frozen or
    // when camera, view size and elevated altitude are those of the last pass, unless forced.
    void CullingTiles(bool is3D, Camera* camera, C3DCameraView* view);
    // The visible tiles of the last pass, by descending tile id.
    pz::vector<pz::shared_ptr<CTileRender>>& GetVisTiles() { return m_visTiles; }
    // The deepest level of the tiles of the last pass.
    int GetZoomLevel() const { return m_zoomLevel; }
    // The bands of the last pass that filled them (zero until one did); the subdivision reads them
    // only while ConstantProps' horizon flag is set, a frozen view's drawing shows them.
    const THorizonLine* GetHorizonLines() const { return m_props.horizonLines; }
    // The cos-arc median the bands' longitudes were multiplied by when they were last filled (0
    // until then): the globe's own median moves on with any view that is not frozen.
    float GetHorizonCosArcMedian() const { return m_horizonCosArcMedian; }
    void ComputeHorizonStuff();
    void AddCameraTiles();
    // Strictly descending by unsigned 64-bit tile id.
    static bool SortTilesById(const pz::shared_ptr<CTileRender>& a, const pz::shared_ptr<CTileRender>& b);

    // The next pass runs even when nothing moved.
    void SetForce() { m_bForce = true; }
    bool IsForced() const { return m_bForce; }
    const ConstantProps& GetConstantProps() const { return m_props; }
    // The quadtree of a root tile id; empty before a pass reached it.
    pz::shared_ptr<QuadTree> GetQuadTree(uint64 rootId) const;
    float GetContinuousZoomLevel() const { return m_continuousZoomLevel; }
    // Milliseconds of the last pass.
    double GetLastDuration() const { return m_lastDuration; }
    // The viewed position of a pass from its viewed pitch: the view's viewed point below 85
    // degrees, the camera position from there; set in the properties above 10 degrees only.
    void SetViewedPosition(double viewedPitchDeg, C3DCameraView* view, Camera* camera);
    // The width factor of a tile from camera altitude over its nearest distance (single precision).
    static float WidthFactor(float ratio);
    // The screen size above which a tile is split; 5 % more for a tile already shown.
    static float SplitThreshold(int32 tileSize, float widthFactor, bool shown);

private:
    // Waits for the tile's mesh session: a tile let go here must not die on a worker.
    static void Release(pz::vector<pz::shared_ptr<CTileRender>>& tiles);

    pz::map<uint64, pz::shared_ptr<QuadTree>> m_roots;
    int32 m_lastRowLevel3 = 0;
    CSphere* m_pSphere;
    CSphereDataCameraSpecific* m_pViewState;
    int32 m_zoomLevel = 0;
    bool m_b3D = false;
    float m_continuousZoomLevel = -1.0f;
    int32 m_lastWidth = -1;
    int32 m_lastHeight = -1;
    float m_lastElevatedAltitude = -1.0f;
    pz::vector<pz::shared_ptr<CTileRender>> m_visTiles;
    double m_lastDuration = 0;
    pz::Vec3<double> m_lastPosition = pz::Vec3<double>(0, 0, 0);
    pz::Quat<double> m_lastOrientation = pz::Quat<double>(0, 0, 0, 1);
    bool m_bForce = false;
    ConstantProps m_props;
    float m_horizonCosArcMedian = 0.0f;
    // What m_props.pViewedPosition points at while set.
    pz::Vec2<double> m_viewedPosition;
};
