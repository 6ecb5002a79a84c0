#pragma once
// The elevation layers: the hillshade multiplied into the tile textures from each tile's normal
// map, and the terrain questions (tile boxes, ground heights, camera collision) that the layer
// factory forwards to the 3D terrain layer.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/Math/Vectors/Vector3.h>
#include <Sphere/ICollisionCheck.h>
#include <Platform/Strings/DString.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/Threads/ThreadSync.h>
#include <Renderer/RenderingListener.h>
#include <DataProvider/ElevationDataProvider.h>

class CProgram_NormalShader;
class CProgram_ShadowShader;

// The base of the elevation layers: draws the hillshade of a tile into its texture and declares
// the terrain interface. Its two programs are made on first need and deleted on a context reset.
class IElevationLayer : public IRenderLayer, public renderer::IRenderingListener {
public:
    // For layers without renderer or style (test layers): nothing registered.
    IElevationLayer() = default;
    // Reads the style data through the render-layer base and registers with the renderer.
    IElevationLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                    PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    // Unregisters, deletes the programs.
    ~IElevationLayer() override;

    // Multiplies the shading of the tile's normal map into the bound tile texture (size x size);
    // a tile whose component and parent both lack data is left alone.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;

    // The lowest and highest terrain height of the tile in 1/32 m, widened by a fifth of the range
    // on each side, and in sourceTileId the tile whose data answered; true when the box is exact.
    virtual bool GetAABox(uint64 tileId, int& minimum, int& maximum, uint64& sourceTileId) = 0;
    // The terrain height at a shifted point in 1/32 m; limit bounds the search by the zoom level.
    virtual int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode mode, bool limit) = 0;
    // As GetElevationOnPoint, loading the best locally cached tile when it is not in memory.
    virtual int GetElevationOnPointLocalCache(const pz::Vec2<int>& point, eElevationOnPointMode mode) = 0;
    virtual int GetParentDivision(uint64 tileId)
    {
        (void)tileId;
        return 0;
    }
    // How far terrain rises above the camera's collision samples in 1/32 m (negative when all lie
    // above it); INT32_MIN when none met terrain or the camera is above the highest summit.
    virtual int GetCollisionOffset(const pz::Vec3<double>& position, const pz::Vec3<double>* axes,
                                   const pz::Vec3<double>* samples, double scale) = 0;
    // A tile's measured lowest and highest height (1/32 m) for the box cache; ignored by layers
    // without one.
    virtual void AddTileBox(uint64 tileId, int minimum, int maximum)
    {
        (void)tileId;
        (void)minimum;
        (void)maximum;
    }
    // Deletes both programs (the next RenderToTexture makes them again); without a renderer they
    // are kept and the fact logged.
    void ContextReset() override;

    CProgram_NormalShader* GetNormalProgram() const { return m_pNormalProgram; }
    CProgram_ShadowShader* GetShadowProgram() const { return m_pShadowProgram; }
    const char* NormalProgramName() const;
    const char* ShadowProgramName() const;

    bool m_bEnabled = true;
    CProgram_ShadowShader* m_pShadowProgram = nullptr; // owned
    CProgram_NormalShader* m_pNormalProgram = nullptr; // owned
    // The program names the factory gives; empty ones mean "ElevationShadow" and "ElevationTexture".
    pz::StringA m_shadowTextureName;
    pz::StringA m_heightTextureName;
};

// The 3D terrain layer: draws the hillshade, keeps the tile boxes (an LRU cache of 5000) and
// answers the terrain queries from the elevation provider's grids. Its queries may come from any
// thread; one recursive lock guards the box cache and the box queries to the provider. Heights at
// points are read under the provider's table hold alone, so that many threads read side by side.
class CLayerElevation : public IElevationLayer {
public:
    struct TTileBox {
        int32 minimum = 0;
        int32 maximum = 0;
        bool exact = false;
    };
    using TElevationTilePtr = pz::shared_ptr<dp::CElevationDataProvider::CElevationTile>;
    static constexpr size_t kBoxCapacity = 5000;

    CLayerElevation(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                    PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    ~CLayerElevation() override;

    bool GetAABox(uint64 tileId, int& minimum, int& maximum, uint64& sourceTileId) override;
    int GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode mode, bool limit) override;
    int GetElevationOnPointLocalCache(const pz::Vec2<int>& point, eElevationOnPointMode mode) override;
    int GetCollisionOffset(const pz::Vec3<double>& position, const pz::Vec3<double>* axes,
                           const pz::Vec3<double>* samples, double scale) override;
    void AddTileBox(uint64 tileId, int minimum, int maximum) override;

    // The extent of descendant tileId within the ancestor tile's grid; false when the grid has
    // fewer than 2 cells across the descendant (a 2-cell window around it is scanned then).
    static bool GetMinMaxElevationForSubtile(const TElevationTilePtr& tile, uint64 tileId, int& minimum, int& maximum);
    // The height at a point from one tile's grid; INT32_MIN outside [left, right) x [top, bottom)
    // or without a grid.
    static int GetElevationOnPoint(const TElevationTilePtr& tile, const pz::Vec2<int>& point, eElevationOnPointMode mode);
    // The cached, unwidened box of a tile; false when none is cached. Does not refresh the entry.
    bool PeekTileBox(uint64 tileId, TTileBox& box);

    bool m_bNonSatellite = true;

private:
    // The tile-level height on the tile's grid, which the caller keeps alive and unchanged.
    static int HeightOnGrid(const dp::CElevationDataProvider::CElevationTile& tile, const int* grid,
                            const pz::Vec2<int>& point, eElevationOnPointMode mode);
    dp::CElevationDataProvider* Provider() const;

    pz::data_cache<TTileBox, 1, unsigned long> m_boxes;
    pz::ThreadSync m_sync;
};

// The hillshade layer: draws the shading only and knows no terrain.
class CHillshadeLayer : public IElevationLayer {
public:
    CHillshadeLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                    PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    bool GetAABox(uint64, int&, int&, uint64&) override { return false; }
    int GetElevationOnPoint(const pz::Vec2<int>&, eElevationOnPointMode, bool) override { return 2147483647; }
    int GetElevationOnPointLocalCache(const pz::Vec2<int>&, eElevationOnPointMode) override { return 2147483647; }
    int GetCollisionOffset(const pz::Vec3<double>&, const pz::Vec3<double>*, const pz::Vec3<double>*, double) override
    {
        return 2147483647;
    }
};

// The elevation texture companion of the temperature layer: draws nothing; its components' height
// textures feed the custom scalar layer beside it.
class CLayerElevationTex : public IElevationLayer {
public:
    CLayerElevationTex(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                       PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    void RenderToTexture(int, const pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, TRenderBufferData*) override {}
    bool GetAABox(uint64, int&, int&, uint64&) override { return false; }
    int GetElevationOnPoint(const pz::Vec2<int>&, eElevationOnPointMode, bool) override { return 0; }
    int GetElevationOnPointLocalCache(const pz::Vec2<int>&, eElevationOnPointMode) override { return 0; }
    int GetCollisionOffset(const pz::Vec3<double>&, const pz::Vec3<double>*, const pz::Vec3<double>*, double) override
    {
        return 0;
    }
};
