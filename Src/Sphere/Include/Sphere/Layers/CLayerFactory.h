#pragma once
// The per-view layer factory: the render layers of one camera view of the globe and the frame
// steps that load, draw and drop their tile components, and the terrain questions answered from
// the tile meshes and the elevation layer, and the layers' making from a style, their order,
// visibility and removal (CLayerFactoryStyle.cpp).
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <DataProvider/DataProviderTypes.h>
#include <Sphere/ICollisionCheck.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/Layers/RenderLayer.h>

class Camera;
class C3DCameraView;
class CSphere;
class CSphereDataCameraSpecific;
class CCuller;
class CTileRender;
class GLESAtmosphereRenderer;
class IElevationLayer;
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
    // Whether the background is light; tunnel and bridge colours darken by their factor of it.
    bool IsLightBackground() const { return m_bLightBackground; }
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
    // Adopts or drops the elevation layer for the view's zoom level; a change makes every visible
    // tile rebuild its components and mesh.
    void HandleElevationLayer();
    // Forgets the components of one visible tile, or of all (all ones).
    void TriggerTextureRegeneration(unsigned long);

    // The tile's elevation range in 1/32 m and the tile whose data gave it; without an elevation
    // layer false, both heights 0 and the source id unchanged.
    bool GetAABox(unsigned long, int&, int&, unsigned long&);
    // The terrain height at a shifted point in 1/32 m, from the deepest built tile mesh holding it
    // (but in mode 2) or else the elevation layer (its local cache on the last flag); 0 on a flat map.
    int GetElevationOnPoint(const pz::Vec2<int>&, eElevationOnPointMode, bool, bool);
    // How far the position lies below the terrain in 1/32 m, negative above it; on a flat map
    // against the sphere.
    int GetCollisionOffset(const pz::Vec3<double>&, const pz::Vec3<double>*, const pz::Vec3<double>*, double);

    // Makes the layer of one layer style group and appends it; false (nothing added) for a pair
    // without a layer class. "atmosphere" and "wireframe" only set their flags.
    bool CreateLayer(dp::TSourceId source, dp::TParamId param, pz::vector<IStyleContainer*>* styles);
    // An overlay / foreign-database layer into out; false with out untouched on a bad style.
    bool CreateOverlayLayer(pz::shared_ptr<IRenderLayer>& out, pz::vector<IStyleContainer*>* styles);
    bool CreateFdwLayer(dp::TSourceId source, pz::shared_ptr<IRenderLayer>& out, pz::vector<IStyleContainer*>* styles);

    // Layer management by layer id (creation index; HideLayer and IsLayerHidden try the order
    // value first).
    bool RemoveLayer(long);
    // Moves the layer id directly before the layer before; false when either is missing.
    bool MoveLayer(unsigned long id, unsigned long before);
    // The list operation behind it: item ends directly before position (both in the list).
    void MoveLayer(pz::shared_ptr<IRenderLayer>* position, pz::shared_ptr<IRenderLayer>* item);
    bool HideLayer(bool, unsigned long);
    bool IsLayerHidden(unsigned long);
    // The new layer's id, -1 when none was made. An id of 0 or more is taken unless a visible
    // layer holds it or the custom map holds it for another customization: then, as for a
    // negative id, the next automatic id, process-wide from 4294967295.
    long CreateCustomLayer(const ILayerCustomization&, long);
    // Recreates every registered custom layer from the current style's templates, each under
    // its own id; an entry without a template stays registered.
    void ReloadCustomLayers();
    // Sorts the visible layers by order value, then creation index, and renumbers their slots.
    void RearangeVisibleLayers();
    // The visible-list entry of the creation index, or null.
    pz::shared_ptr<IRenderLayer>* GetLayerById(long id);
    // Custom layers by custom id; never null.
    pz::map<long, const ILayerCustomization*>* GetCustomLayersMap();
    bool GetLayersByType(const char16_t*, pz::vector<unsigned long>&);
    // Whether an overlay layer was made for the parameter id (the scene view asks); its body lives
    // in CLayerFactoryOverlays.cpp.
    bool HasOverlayLayer(unsigned int) const;

    // One layer to make, or one custom-layer template: its layer type and its style containers
    // (the style tree's). Layers point at m_styles, so a record stays put while its layer lives.
    struct IdStackedStyle {
        LayerTypeInfo m_info{0, 0, false};
        pz::vector<IStyleContainer*> m_styles;
    };
    // The foreign-database param id of a query key: its hash, or when another key took that hash,
    // the next one free; the same key always answers the same id (process-wide).
    static dp::TParamId FdwParamId(const pz::StringA& key);

private:
    // The style operations fill the layers; a test stands in for them.
    friend class CLayerFactoryProbe;

    // The elevation layer of a 3D map as the terrain source; null on a flat map.
    IElevationLayer* GetTerrainLayer() const;
    long CreateCustomLayerAt(const ILayerCustomization&, long id, bool keepId);
    void AddLayer(const pz::shared_ptr<IRenderLayer>& layer);
    // The first visible layer of the order value, else of the creation index; null when none.
    IRenderLayer* FindLayerForHiding(unsigned long id);
    // Every visible tile forgets its components (release: its framebuffers and meshes too).
    void ClearTileComponents(bool release);
    // The light-background flag from the background's fill colour at the deepest zoom level.
    void UpdateLightBackground(pz::vector<IStyleContainer*>* styles);

    pz::vector<IdStackedStyle> m_layerStyleGroups;
    pz::vector<IdStackedStyle> m_customStyleGroups;
    pz::vector<pz::shared_ptr<IRenderLayer>> m_visibleLayers; // the only owning list, drawing order
    pz::map<long, const ILayerCustomization*> m_customLayers; // not owned
    pz::map<unsigned, IRenderLayer*> m_overlayLayers;         // not owned
    pz::shared_ptr<CCuller> m_culler;
    renderer::IRenderer* m_pRenderer = nullptr;    // not owned
    CSphere* m_pSphere = nullptr;                  // not owned
    MapOperations* m_pMapOperations = nullptr;     // not owned
    int32 m_layerCount = 0;                        // next creation index and component slot
    bool m_b3DMap = false;
    bool m_bSatelliteMap = false;
    IRenderLayer* m_pElevationLayer = nullptr;        // an elevation layer; not owned
    IRenderLayer* m_pElevationTextureLayer = nullptr; // not owned
    CSphereDataCameraSpecific* m_pCameraSpecific = nullptr; // not owned
    PrimitivesRenderer m_primitivesRenderer;
    ISceneUpdateNotifier* m_pNotifier = nullptr; // not owned
    pz::shared_ptr<ILabelCollector> m_nodesCollector;
    pz::shared_ptr<ILabelCollector> m_streetsCollector;
    pz::shared_ptr<ILabelCollector> m_areasCollector;
    pz::shared_ptr<ILabelCollector> m_shieldsCollector;
    pz::shared_ptr<ILabelCollector> m_countriesCollector;
    pz::shared_ptr<ILabelCollector> m_symbolsCollector;
    pz::shared_ptr<ILabelCollector> m_bubblesCollector;
    pz::shared_ptr<ILabelCollector> m_symbolGroupsCollector;
    pz::shared_ptr<ILabelCollector> m_dsSymbolGroupsCollector;
    pz::shared_ptr<ILabelCollector> m_turnArrowsCollector;
    bool m_bLoaded = false;
    bool m_bAtmosphere = false;
    bool m_bWireframe = false;
    bool m_bLightBackground = true;
};
