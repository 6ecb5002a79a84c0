#pragma once
// The terrain side of an elevation layer: the questions the layer factory forwards once the layer
// feeds the tile meshes. The elevation layers fill these from their cached height grids.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Sphere/ICollisionCheck.h>
#include <Platform/Strings/DString.h>
#include <Sphere/Layers/RenderLayer.h>

class IElevationLayer : public IRenderLayer {
public:
    // The lowest and highest terrain height of the tile in 1/32 m, and in sourceTileId the tile
    // whose cached data answered (the tile itself or its best cached ancestor); false without data.
    virtual bool GetAABox(uint64 tileId, int& minimum, int& maximum, uint64& sourceTileId) = 0;
    // The terrain height at a shifted point in 1/32 m; mode and flag are the layer's to read.
    virtual int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode mode, bool flag) = 0;
    // As GetElevationOnPoint, from the data already held by this view only.
    virtual int GetElevationOnPointLocalCache(const pz::Vec2<int>& point, eElevationOnPointMode mode) = 0;
    // How far the position lies below the terrain surface in 1/32 m (negative above it).
    virtual int GetCollisionOffset(const pz::Vec3<double>& position, const pz::Vec3<double>* a,
                                   const pz::Vec3<double>* b, double d) = 0;
    // A tile's lowest and highest height (1/32 m) as its component learnt them, for the box
    // cache of the terrain queries; nothing until the layer keeps one.
    virtual void AddTileBox(uint64 tileId, int minimum, int maximum)
    {
        (void)tileId;
        (void)minimum;
        (void)maximum;
    }
};

// The terrain layer over the elevation provider: the source of the tile meshes' heights. The
// factory names its height and shadow textures per view (the names its normal and shading
// programs are registered under; empty ones mean "ElevationTexture" and "ElevationShadow") and
// sets the non-satellite flag after each style change. Its drawing and terrain answers are the elevation subsystem's and still
// neutral: no height is known yet.
class CLayerElevation : public IElevationLayer {
public:
    CLayerElevation(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                    PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    bool GetAABox(uint64 tileId, int& minimum, int& maximum, uint64& sourceTileId) override;
    int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode mode, bool flag) override;
    int GetElevationOnPointLocalCache(const pz::Vec2<int>& point, eElevationOnPointMode mode) override;
    int GetCollisionOffset(const pz::Vec3<double>& position, const pz::Vec3<double>* a, const pz::Vec3<double>* b,
                           double d) override;

    pz::StringA m_heightTextureName;
    pz::StringA m_shadowTextureName;
    bool m_bNonSatellite = true;
};

// The hillshade layer: shading drawn from the elevation provider's heights.
class CHillshadeLayer : public IRenderLayer {
public:
    CHillshadeLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                    PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;

    pz::StringA m_heightTextureName;
    pz::StringA m_shadowTextureName;
};

// The elevation texture companion of the temperature layer: heights as a texture per tile.
class CLayerElevationTex : public IRenderLayer {
public:
    CLayerElevationTex(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                       PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
};
