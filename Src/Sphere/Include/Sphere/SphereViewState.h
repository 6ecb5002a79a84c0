#pragma once
// The globe's state for one camera view: the view's tile culler, layer factory and tile render
// targets, the style's icon data and the view's copies of the map zoom level, the elevated
// altitude and the world/screen factors. It answers the terrain questions of the layers and labels
// and passes the data layers' update requests to the scene; each frame it steps the view's
// animations that the camera node does not step itself.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Quaternion.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Sphere/ICollisionCheck.h>

class Camera;
class CCuller;
class CLayerFactory;
class C3DCameraView;
class CSphere;
class CTileRender;
class IconData;
class ISceneUpdateNotifier;
class IStyleContainer;
class MapOperations;
namespace renderer {
class IRenderer;
}

class CSphereDataCameraSpecific {
public:
    using TTileRenderMap = pz::map<unsigned long, pz::shared_ptr<CTileRender>>;

    // None of the three is owned: the scene's notifier (may be null), the globe, the layers'
    // shared state of the view's render container.
    CSphereDataCameraSpecific(ISceneUpdateNotifier* notifier, CSphere* sphere, MapOperations* mapOperations);
    ~CSphereDataCameraSpecific();
    CSphereDataCameraSpecific(const CSphereDataCameraSpecific&) = delete;
    CSphereDataCameraSpecific& operator=(const CSphereDataCameraSpecific&) = delete;

    // Makes the culler and the layer factory, the pixel sizes and the tile render map.
    void Init(renderer::IRenderer* renderer, C3DCameraView* view);
    void InitStyle(IStyleContainer* style);
    // The view's animation step of this frame, chosen by the camera's status: true while the
    // animation goes on, false when it ended or no step belongs to the status. The step moves
    // the camera itself: the arguments are not written.
    bool GetNextFramePositionAndOrientation(C3DCameraView*, pz::Vec3<double>&, pz::Quat<double>&);
    // Binds the step of the camera's current status (none for the others).
    void SetCurrentFlyFunction();

    // --- the steps of the view's animations ---
    bool ZoomStep();
    bool FlyPilotedStep();
    bool OrbitStep();
    bool AutoCenterStep();
    bool TargetRelativeRotationStep();
    bool TargetRelativeRotationStep3();
    bool FlyNewStep();
    // The time fraction t of the running animation and its eased fraction f (reversed: the
    // curve run from the end, as the rotations do); false while it has not begun.
    bool AnimationFraction(bool reversed, double& t, double& f) const;

    // --- accessors ---
    pz::Vec3<double> GetCenter() const;
    double GetRadius() const;
    pz::shared_ptr<CCuller>& GetCuller() { return m_culler; }
    pz::shared_ptr<CLayerFactory>& GetLayerFactory() { return m_layerFactory; }
    pz::shared_ptr<IconData>& GetIconDataContainer() { return m_iconData; }
    // The culler's deepest level; 0 before Init.
    int GetZoomLevel() const;
    // The map zoom level (one level, not a range).
    int GetMapZoomRange() const { return m_mapZoomLevel; }
    // The globe this state belongs to; not owned.
    CSphere* GetSphere() const { return m_pSphere; }
    void SetMapZoomRange(int level) { m_mapZoomLevel = level; }
    float GetWorldToScreenFactor() const { return m_worldToScreenFactor; }
    void SetWorldToScreenFactor(float factor) { m_worldToScreenFactor = factor; }
    float GetScreenToWorldFactor() const { return m_screenToWorldFactor; }
    void SetScreenToWorldFactor(float factor) { m_screenToWorldFactor = factor; }
    float GetElevatedAltitude() const { return m_elevatedAltitude; }
    void SetElevatedAltitude(float meters) { m_elevatedAltitude = meters; }
    // Metres per texel of a 512-texel tile at the equator; 0 for a level outside 0..17 or before
    // Init, so that a layer building before the view is set up reads no stray memory.
    float GetPixelSize(int level) const
    {
        return level >= 0 && size_t(level) < m_pixelSizes.size() ? m_pixelSizes[size_t(level)] : 0.0f;
    }
    float GetArcCosMedian() const;
    // False before Init.
    bool Is3DMap() const;
    bool IsSatelliteMap() const;

    // --- terrain (heights in 1/32 m, points in shifted units) ---
    int GetElevationOnPoint(pz::Vec2<int> point, eElevationOnPointMode mode, bool flag);
    // These three are for 3D maps: the layer factory reports a flat map.
    int GetAverageElevation(unsigned long tile);
    int GetMinimumElevation(unsigned long tile);
    bool GetMinMaxElevation(unsigned long tile, pz::pair<int, int>& range);
    // Points around the tile's piece of terrain for the culler's frustum tests: 18 (dense, 3D),
    // 16 (dense), 10 (3D) or 5; points needs room for them. False when a 3D tile's elevation range
    // is unknown (heights 0 are used).
    bool GetTileEnclosure(unsigned long tile, pz::Vec3<double>* points, int& averageElevation, int& pointCount,
                          bool dense);
    // Whether a shifted rectangle in the tile can be in the view's frustum.
    bool IsEnvelopeVisible(unsigned long tile, pz::Envelope<int> envelope, C3DCameraView* view);
    // The ray from p0 through p1 against the terrain of the visible tiles, then the sphere. On a
    // 3D map a miss leaves out at x = -10; on a flat map a miss leaves out untouched.
    bool CalcIntersectionWithSphere(pz::Vec3<double> p0, pz::Vec3<double> p1, pz::Vec3<double>& out);
    // The point of the globe under a pixel; x = -10 when there is none.
    pz::Vec3<double> ProjectScreenPointToSphere(pz::Vec2<int>& pixel, C3DCameraView* view, Camera* camera);
    // The label occlusion test: the point is at most 5 % farther from the camera than the terrain
    // under the pixel.
    bool GetDepthTest(pz::Vec2<double>& pixel, pz::Vec3<double>& point, C3DCameraView* view, Camera* camera);

    // --- tile render targets ---
    // The tile's render target, made when absent unless lookupOnly (then an empty handle).
    pz::shared_ptr<CTileRender>& GetTileProperties(unsigned long tile, bool lookupOnly);
    void EraseTile(unsigned long tile);

    // --- update requests of the data layers ---
    void OnNewTileData(unsigned long tile);
    void TriggerDataUpdate(unsigned long a, unsigned long b);
    void TriggerSceneUpdate();
    void TriggerSceneTextureRegeneration(unsigned long tile);
    void SetNeedRedraw();

private:
    pz::vector<float> m_pixelSizes;
    MapOperations* m_pMapOperations;
    pz::shared_ptr<CCuller> m_culler;
    pz::shared_ptr<CLayerFactory> m_layerFactory;
    pz::shared_ptr<TTileRenderMap> m_tileRenders;
    pz::shared_ptr<IconData> m_iconData;
    C3DCameraView* m_pView = nullptr;
    Camera* m_pCamera = nullptr;
    ISceneUpdateNotifier* m_pNotifier;
    CSphere* m_pSphere;
    renderer::IRenderer* m_pRenderer = nullptr;
    float m_worldToScreenFactor = 0.0f;
    float m_screenToWorldFactor = 0.0f;
    int m_mapZoomLevel = 0;
    float m_elevatedAltitude = 0.0f;
    pz::function<bool> m_currentStepFunction;
    // What a lookup of an absent tile hands back; emptied before each such answer.
    pz::shared_ptr<CTileRender> m_noTile;
};
