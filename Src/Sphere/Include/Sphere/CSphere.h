#pragma once
// The globe: the scene object that carries the whole map. Its geometry (centre and radius, the
// transforms between longitude/latitude, shifted integer coordinates, heights and cartesian world
// points, the front-facing test, the cos-arc median, the collision directions), its render
// containers per renderer, its per-view states, and the frame steps that load, texture and draw
// the visible tiles of each view.
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Sphere/IGraphicObject.h>

class Camera;
class C3DCameraView;
class CSphereDataCameraSpecific;
class ILayerCustomization;
class IStyleContainer;
class ISceneUpdateNotifier;
class RenderContainer;
namespace renderer {
class IRenderer;
class IFontRenderer;
} // namespace renderer

class CSphere : public IGraphicObject {
public:
    // Shifted units per degree, and the reciprocal of 32 * 6,371,000 (1/32 m per world unit).
    static constexpr double kShiftedPerDegree = 3200000.0;
    static constexpr double kHeightScale = 4.905038455501491e-9;
    static constexpr int kCollisionDirections = 37;

    explicit CSphere(long id);
    CSphere(long id, ISceneUpdateNotifier* notifier, pz::Vec3<double>& centre, double radius);
    ~CSphere() override;

    // The centre as the scene sees it: the node position. SetCenter leaves the centre field alone.
    pz::Vec3<double>& GetCenter() override { return m_vPosition; }
    void SetCenter(pz::Vec3<double>& centre) override { m_vPosition = centre; }
    double GetRadius() override { return m_radius; }
    // Fills the collision directions and both altitude tables. True.
    bool Init() override;

    // Centre from the style's double values 41, 42, 43 and radius from 12; a style lacking any of
    // them leaves centre and radius as they were. Returns true.
    bool InitWithProperties(IStyleContainer* style) override;

    pz::Vec3<double> TransformLatLonToCartesian(const pz::Vec2<float>& lonLat) const;
    pz::Vec3<double> TransformLatLonToCartesian(const pz::Vec2<double>& lonLat) const;
    // (longitude, latitude, height in 1/32 m) to world.
    pz::Vec3<double> TransformSpherePointToCartesian(const pz::Vec3<double>& point) const;
    pz::Vec3<double> TransformShiftedToCartesian(const pz::Vec2<int>& shifted) const;
    pz::Vec3<double> TransformShiftedToCartesian(const pz::Vec3<int>& shifted) const;
    pz::Vec2<double> TransformShiftedToLatLon(const pz::Vec2<int>& shifted) const;
    // Truncates toward zero.
    pz::Vec2<int> TransformLatLonToShifted(const pz::Vec2<double>& lonLat) const;
    // Any point off the centre gives the angles of its direction; the centre itself gives latitude 0.
    pz::Vec2<double> TransformCartesianToLatLon(const pz::Vec3<double>& p) const;
    pz::Vec2<int> TransformCartesianToShifted(const pz::Vec3<double>& p) const;
    pz::Vec2<double> ProjectLatLonPointToScreen(const pz::Vec2<double>& lonLat, C3DCameraView* view) const;
    pz::Vec2<double> ProjectShiftedPointToScreen(const pz::Vec2<int>& shifted, C3DCameraView* view) const;
    pz::Vec2<double> ProjectShiftedElevationPointToScreen(const pz::Vec3<int>& shifted, C3DCameraView* view) const;

    // Whether the outward normal at surface point p does not face away from the camera.
    bool IsNormalFrontFacing(pz::Vec3<double>& p, Camera* camera) const;
    void SetCosArcMedian(Camera* camera);
    float GetCosArcMedian() const { return m_cosArcMedian; }
    void ComputeCollisionSphere();
    const pz::Vec3<double>* GetCollisionSphere() const { return m_collisionDirections; }
    // |camera - C| - R in world units.
    double GetCameraAltitude(Camera* camera) const;
    float GetMinimumAltitude(C3DCameraView*) const { return 1e-5f; }

    // Records the view with its renderer, building the renderer's container on its first view.
    void InitGraphics(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer, C3DCameraView* view) override;
    // The container of a renderer, null before its first InitGraphics.
    RenderContainer* GetRenderContainer(renderer::IRenderer* renderer) const;
    void InitMapOperations() {}

    // The view's state, made on first use once the view has a renderer (InitGraphics); null while
    // it has none.
    CSphereDataCameraSpecific* GetSphereDataCameraSpecific(C3DCameraView* view);
    // Drops the view's state, and the container of its renderer when no other view uses it.
    void DeleteCameraSphereObject(C3DCameraView* view);
    void NotifyCameraViewErased(C3DCameraView* view) override { DeleteCameraSphereObject(view); }
    // The view whose state this is; null when none.
    C3DCameraView* GetCameraView(CSphereDataCameraSpecific* state) const;
    // The view's animation step, from its state; false without one.
    bool GetNextFramePositionAndOrientation(C3DCameraView* view, pz::Vec3<double>& position,
                                            pz::Quat<double>& orientation) override;

    // --- zoom levels and reference altitudes (metres); the flag picks the 21-level table ---
    // A table maps each level to the camera altitude in metres that shows it, falling as the level
    // rises: 100 f 2^(17 - L) for levels 0..17, 12 f 2^(20 - L) for levels 0..20.
    using TAltitudeTable = pz::map<int, double>;
    void ComputeReferenceAltitudes();
    void SetReferenceAltitudeFactor(float factor);
    float GetReferenceAltitudeFactor() const { return m_referenceAltitudeFactor; }
    // The level is clamped to the table.
    float GetReferenceAltitude(int level, bool table21) const;
    // Linear in metres between two levels; above level 0 (or NaN) 0, below the deepest level the
    // deepest level.
    float GetZoomLevelForAltitude(double meters, bool table21) override;
    double GetAltitudeForZoomLevel(float zoomLevel, bool table21) override;
    void GetZoomLevelBoundaries(float& minimum, float& maximum, bool table21) override;
    // Where x falls in a table of falling altitudes: 0 not found (or NaN), 1 on level a = b,
    // 2 between levels b and a = b + 1, 3 above the table, 4 below it (a its deepest level).
    int BinarySearchRangeDescendedSort(const TAltitudeTable& table, double x, int& a, int& b) const;
    // The factors of the map zoom level as the view sees it: pixels per metre, metres per pixel.
    void SetWorldToScreenFactor(C3DCameraView* view);
    void SetScreenToWorldFactor(C3DCameraView* view);
    float GetWorldToScreenFactor() const { return m_worldToScreenFactor; }
    float GetScreenToWorldFactor() const { return m_screenToWorldFactor; }
    // The factors kept in the view's state; false when the view has none.
    bool GetWorldToScreenAndScreenToWorldFactors(float& worldToScreen, float& screenToWorld,
                                                 C3DCameraView* view) override;
    // Measures the camera's height above the terrain the view shows (the elevated altitude) and
    // sets the map zoom level from it. The values are the globe's: the last updated view's stand.
    void SetMapZoomRange(C3DCameraView* view, Camera* camera);
    float GetElevatedAltitude() const { return float(m_elevatedAltitude); }
    int GetMapZoomLevel() const { return m_mapZoomLevel; }
    void ClearElevatedAltitudeHistory() { m_elevatedHistoryCount = 0; }
    // The history count after a smoothed sample taken at count n. Past the ring's eight entries
    // only n mod 8 matters, so the count cycles through 8..15 instead of growing without bound.
    static int NextElevatedHistoryCount(int n) { return n >= 8 ? 8 + ((n + 1) & 7) : n + 1; }
    // The map zoom level kept in the view's state; -1 when the view has none.
    int GetCurrentZoomLevel(C3DCameraView* view) override;
    // Whether the view's map shows terrain; false when the view has no state.
    bool HasElevation(C3DCameraView* view) override;

    // --- frame steps, in the scene's order for one view; each does nothing (and returns true)
    // for a view without a state: the scene updates its objects before InitGraphics registers
    // the view's renderer ---
    // Zoom level, elevated altitude and factors, the view's matrices, the zoom change and the
    // loading of the visible tiles' data.
    bool Update(C3DCameraView* view, Camera* camera, NCLabeller* labeller) override;
    void UpdateLabels(C3DCameraView* view, Camera* camera, NCLabeller* labeller) override;
    // The visible tiles' layers into their textures.
    bool UploadDataToGPU(C3DCameraView* view, Camera* camera) override;
    // The sky when the style has an "atmosphere" layer, then the textured tiles.
    bool Render(renderer::IRenderer* renderer, C3DCameraView* view, Camera* camera) override;
    bool RenderLateSubObjects(renderer::IRenderer* renderer, C3DCameraView* view, Camera* camera) override;
    // Drops the components not used this frame.
    bool EraseOldVisibleObjects(C3DCameraView* view, Camera* camera) override;
    // The area and line layers rebuild their components; the visible tiles are drawn again,
    // keeping their textures until then.
    void HandleZoomChange(C3DCameraView* view);
    // Makes the view's state when it has none and the view has a renderer.
    void CreateCameraSphereObject(C3DCameraView* view);
    void InitStyle(C3DCameraView* view, IStyleContainer* style) override;

    // --- diagnostic drawings, with the view's renderer ---
    // The visible tiles' outlines.
    void DrawWireframe(C3DCameraView* view) override;
    // The frustum the view had when it was frozen, its edges ending where they meet the ground.
    void DrawFreeze(C3DCameraView* view) override;
    // Each visible tile's id, column, row, level and texture size at its centre; nothing
    // without a font renderer.
    void DrawTilesInfo(C3DCameraView* view, renderer::IFontRenderer* fontRenderer) override;

    // --- the view's layers (false, -1 or null without a state) ---
    bool RemoveLayer(unsigned long id, C3DCameraView* view) override;
    bool MoveLayer(unsigned long id, unsigned long before, C3DCameraView* view) override;
    bool HideLayer(bool hide, unsigned long id, C3DCameraView* view) override;
    bool IsElementFromObjectHidden(unsigned long id, C3DCameraView* view) override;
    long CreateCustomElement(const ILayerCustomization& customization, C3DCameraView* view, long customId) override;
    TCustomElementsMap* GetCustomElementsMap(C3DCameraView* view) override;
    bool GetLayersByType(const char16_t* type, pz::vector<unsigned long>& ids, C3DCameraView* view) override;

    // --- picking and the surface ---
    // The globe's point under the pixel; always true (a miss on a 3D map leaves x = -10).
    bool ProjectScreenPointToObjectMesh(pz::Vec2<int>& pixel, C3DCameraView* view, Camera* camera,
                                        pz::Vec3<double>& out) override;
    bool CalcIntersectionWithMesh(const pz::Vec3<double>& p0, const pz::Vec3<double>& p1, pz::Vec3<double>& out,
                                  C3DCameraView* view) override;
    // The point at (longitude, latitude) on the terrain; heights below 0 stay on the sphere.
    void ProjectLongLatOnObjectSurface(C3DCameraView* view, const pz::Vec2<double>& lonLat, pz::Vec3<double>& out,
                                       eElevationOnPointMode mode) override;
    // The terrain height in 1/32 m: bilinear when bilinear is true, on the cell's plane otherwise.
    int GetAltitudeForCoordinates(C3DCameraView* view, const pz::Vec2<double>& lonLat, bool bilinear,
                                  bool flag) override;
    int GetCollisionOffset(C3DCameraView* view, const pz::Vec3<double>* position,
                           const pz::Vec3<double>* axes) override;

private:
    // The container of the view's renderer, held by the caller for a step; empty when none.
    pz::shared_ptr<RenderContainer> GetViewContainer(C3DCameraView* view) const;
    // The camera altitude stands in for the elevated one: no terrain, or none hit.
    void SetZoomFromCameraAltitude(double cameraMeters);
    // The ground height in metres that the view covers from halfway between the map zoom level's
    // altitude and the next deeper one; 0 without a frustum.
    float GetGroundHeightCovered(C3DCameraView* view) const;

    pz::map<C3DCameraView*, pz::shared_ptr<CSphereDataCameraSpecific>> m_perViewStates;
    double m_elevatedHistory[8] = {};
    int m_elevatedHistoryCount = 0;
    double m_elevatedAltitude = 0.0;
    double m_lastCameraAltitude = 0.0;
    int m_mapZoomLevel = 0;
    float m_worldToScreenFactor = 1.0f;
    float m_screenToWorldFactor = 0.0f;
    float m_referenceAltitudeFactor = 1.0f;
    pz::Vec3<double> m_collisionDirections[kCollisionDirections];
    TAltitudeTable m_altitudes18;
    TAltitudeTable m_altitudes21;
    pz::map<renderer::IRenderer*, pz::shared_ptr<RenderContainer>> m_renderContainers;
    pz::map<C3DCameraView*, renderer::IRenderer*> m_viewRenderers;
    pz::Vec3<double> m_center;
    double m_radius = 1.0;
    float m_cosArcMedian = 1.0f;
    // Global to the globe, not per view: a flight in one view carries the zoom change of all.
    bool m_lastFlightState = false;
    bool m_zoomChangedDuringFlight = false;
    // The tables' values by level, 0..count - 1, rebuilt with them: the zoom of an altitude is
    // asked many times a frame, and each map lookup is a tree walk.
    struct TAltitudeMirror {
        double altitude[21] = {};
        int count = 0;
    };
    TAltitudeMirror m_mirror18;
    TAltitudeMirror m_mirror21;
};
