#pragma once
// Seam for the layer framework's per-view layer factory: the render layers of one camera view of
// the globe and the frame steps that load, draw and drop their tile components. Only what the
// globe and its per-view state call; the layer-framework issues fill in the bodies and the
// callers do not change. Until then a factory has no layers: queries answer empty, 0 or false and
// the frame steps do nothing.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Sphere/ICollisionCheck.h>
#include <Sphere/Layers/RenderLayer.h>

class Camera;
class C3DCameraView;
class CSphere;
class CSphereDataCameraSpecific;
class CTileRender;
class GLESAtmosphereRenderer;
class ILayerCustomization;
class ISceneUpdateNotifier;
class IStyleContainer;
class MapOperations;
class NCLabeller;
namespace renderer {
class IRenderer;
}

// A plain class: the bodies live in a source file of their own (CLayerFactory.cpp), so that a
// test program can link its own definitions of these members in place of the neutral ones.
class CLayerFactory {
public:
    CLayerFactory();
    CLayerFactory(const CLayerFactory&) = delete;
    CLayerFactory& operator=(const CLayerFactory&) = delete;

    // Binds the factory to the globe, the view's state, the renderer, the layers' shared state and
    // the scene notifier; none is owned.
    void Init(CSphere*, CSphereDataCameraSpecific*, renderer::IRenderer*, MapOperations*, ISceneUpdateNotifier*);
    // Builds the view's layers from the style.
    void SetStyle(IStyleContainer*);
    // Whether the style shows terrain elevation / satellite imagery.
    bool Is3DMap() const;
    bool IsSatelliteMap() const;
    // Whether the style lists a layer of type "atmosphere" (the globe draws the sky) / of type
    // "wireframe" (the globe draws its tile outlines).
    bool HasAtmosphereLayer() const;
    bool HasWireframeLayer() const;
    // Every layer of the view in drawing order; never null.
    pz::vector<pz::shared_ptr<IRenderLayer>>* GetVisibleLayers();

    // Frame steps, in the order the globe calls them.
    void Load(Camera*, C3DCameraView*, NCLabeller*);
    void CollectLabels(C3DCameraView*, Camera*, NCLabeller*);
    void RenderToTexture(Camera*, C3DCameraView*);
    // The atmosphere renderer may be null.
    void Render(C3DCameraView*, Camera*, GLESAtmosphereRenderer*);
    void RenderLateObjects(C3DCameraView*, Camera*);
    void ClearComponents();

    // The texture size of a tile this frame; 0 without layers.
    int GetTileTextureSize(pz::shared_ptr<CTileRender>, C3DCameraView*);
    void HandleElevationLayer();
    // Forgets the components of one visible tile, or of all (all ones).
    void TriggerTextureRegeneration(unsigned long);

    // The tile's elevation range in 1/32 m; false without an elevation layer.
    bool GetAABox(unsigned long, int&, int&, unsigned long&);
    // The terrain height at a shifted point in 1/32 m; 0 on a flat map.
    int GetElevationOnPoint(const pz::Vec2<int>&, eElevationOnPointMode, bool, bool);
    // The camera collision offset against the terrain; 2147483647 when nothing is near.
    int GetCollisionOffset(const pz::Vec3<double>&, const pz::Vec3<double>*, const pz::Vec3<double>*, double);

    // Layer management by layer id.
    bool RemoveLayer(long);
    bool MoveLayer(unsigned long, unsigned long);
    bool HideLayer(bool, unsigned long);
    bool IsLayerHidden(unsigned long);
    // The new layer's id, -1 when none was made.
    long CreateCustomLayer(const ILayerCustomization&, long);
    // Custom layers by custom id; never null.
    pz::map<long, const ILayerCustomization*>* GetCustomLayersMap();
    bool GetLayersByType(const char16_t*, pz::vector<unsigned long>&);
    // Whether an overlay layer was made for the parameter id (the scene view asks); its body lives
    // in CLayerFactoryOverlays.cpp.
    bool HasOverlayLayer(unsigned int) const;

private:
    pz::vector<pz::shared_ptr<IRenderLayer>> m_visibleLayers;
    pz::map<long, const ILayerCustomization*> m_customLayers;
};
