#pragma once
// The image layers over a tile provider's pictures: the raster imagery layer, the background
// layer (its fill, no data) and the weather layer (CLayerCustom, drawn over an optional elevation
// texture companion). Each makes its stash on construction; the factory then gives the stash its
// provider and view. The raster and background layers draw each component into its tile's
// render target.
#include <DataProvider/DataProviderTypes.h>
#include <Renderer/RenderingListener.h>
#include <Sphere/Layers/RenderLayer.h>

class CLayerElevationTex;
class ColorPalletShaderWithContourIdentifier;
class GenericShaderWithPalletAndAlpha;

class CLayerRaster : public IRenderLayer {
public:
    CLayerRaster(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                 PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
};

class CBackgroundLayer : public IRenderLayer {
public:
    CBackgroundLayer(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                     PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
};

// The weather fields (temperature, pressure, clouds, precipitation, humidity, radar): tiles whose
// blue and green bytes encode a scalar, coloured by a palette shader into the tile textures. The
// pressure is banded into a screen-size image instead, of which only the band edges reach the
// screen. Pairs of source and param it does not know draw nothing. A lost GL context makes it
// forget its palettes, programs and screen image, which its next pass makes anew.
class CLayerCustom : public IRenderLayer, public renderer::IRenderingListener {
public:
    // elevation: the elevation texture layer the temperature is corrected by; may be null, not
    // owned. Loads the palettes and makes the shader (GL context current).
    CLayerCustom(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                 dp::TSourceId source, dp::TParamId param, PrimitivesRenderer* primitives, MapOperations* operations,
                 pz::vector<IStyleContainer*>* styles, CLayerElevationTex* elevation);
    // Deletes the shaders and the palettes and gives the screen framebuffer back.
    ~CLayerCustom() override;
    // Forgets every GL id without handing one back (the pool and the shader manager forget theirs);
    // nothing is made here, as the renderer drops what exists once its listeners are told.
    void ContextReset() override;
    // One tile into the bound tile texture; nothing in contour mode.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    // Contour mode: one tile into the screen-size image.
    void RenderOnScreen(const pz::shared_ptr<IGraphicComponent>& component, pz::set<uint64>& drawn,
                        C3DCameraView* view, Camera* camera) override;
    // Contour mode: the band edges of the screen-size image onto the render target, then clears it.
    void PostRenderOnScreen(C3DCameraView* view, Camera* camera) override;

    static constexpr uint32 kNoObject = 0xFFFFFFFF;
    // Zooms above this draw no pressure: the step 12 / zoom would be 0.
    static constexpr int kMaxContourZoom = 12;

    dp::TSourceId m_sourceId;
    dp::TParamId m_paramId;
    CLayerElevationTex* m_pElevationLayer;              // not owned
    GenericShaderWithPalletAndAlpha* m_pShader = nullptr; // owned
    pz::shared_ptr<ColorPalletShaderWithContourIdentifier> m_contourShader;
    uint32 m_nScreenTextureId = kNoObject;
    uint32 m_nScreenFramebufferId = kNoObject;
    int32 m_screenSize[2] = {0, 0};
    uint32 m_nPaletteTextureId = kNoObject;
    uint32 m_nContourPaletteTextureId = kNoObject;
    bool m_bContourMode = false;
    int32 m_nMeshAltitudeLevel = 0; // the contour meshes lie 32 times this (1/32 m) above the globe
    bool m_bContextLost = false;    // palettes and programs are made again at the next pass

private:
    // Loads the palettes and makes, initialises and sets up the shaders of the layer's kind.
    void MakeGLObjects();
    // After a context loss: MakeGLObjects once more.
    void RestoreGLObjects();
    // The step shader's factor for the view's zoom; 0 above kMaxContourZoom.
    int StepForZoom() const;
};
