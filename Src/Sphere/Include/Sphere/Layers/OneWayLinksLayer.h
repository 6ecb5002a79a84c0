#pragma once
// CLayerOWLinksLayer: small arrows along one-way roads, drawn into the tile textures in the
// direction the road may be driven. Nothing is built on workers or kept on the GPU: each redraw of
// a tile texture computes the arrows from the link tile and draws them one call each, where the
// tile's occupancy mask is free, reserving their boxes so that they never overlap.
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>

#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderLayer.h>

class CMapTexture;
class CMarginPointsCreator;
class CRoadFilterKeys;
class CTileTrolData;

class CVBOOneWayLinksLayer : public IGraphicComponent {
public:
    CVBOOneWayLinksLayer(renderer::IRenderer* renderer, const pz::Envelope<int>& tileRect);
    ~CVBOOneWayLinksLayer() override;

    // Sets the texture window: the whole tile with data of its own, else this tile's part of the
    // fallback's. Nothing goes to the GPU.
    void Upload() override;
    void Release(bool) override {}
    // Fills the component's attribute map with the link's road attributes and asks the layer.
    bool CheckFilter(pz::shared_ptr<dp::ITile>& tile, int position, IStyleContainer* style, IRenderLayer* layer) override;
    // Nothing to build: the arrows are made while drawing.
    void CreateBuffers() override {}
    void Render(int) override {}
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>&, C3DCameraView*, NCLabeller*) override {}

    // Draws the tile's arrows into the bound tile texture; nothing without mask data.
    void RenderBuffer(C3DCameraView* view, CTileTrolData* mask);

    void SetMarginPointsCreator(CMarginPointsCreator* creator) { m_pMarginPointsCreator = creator; }
    void SetMapTexture(CMapTexture* texture) { m_pMapTexture = texture; }
    void UploadData() {}
    const pz::Envelope<float>& GetTexCoordinate() const { return m_texCoordinate; }

    CMarginPointsCreator* m_pMarginPointsCreator = nullptr; // not owned
    CMapTexture* m_pMapTexture = nullptr;                   // not owned; kept, not drawn with
    pz::Envelope<float> m_texCoordinate;

private:
    CRoadFilterKeys* m_pFilterKeys; // owned
};

// Hands the component the map operations' margin points creator and line-pattern atlas.
class CStashOWLinksLayer : public CLineStash<CVBOOneWayLinksLayer> {
public:
    using CLineStash<CVBOOneWayLinksLayer>::CLineStash;
};

class CLayerOWLinksLayer : public IRenderLayer {
public:
    CLayerOWLinksLayer(CSphere* sphere, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                       PrimitivesRenderer* primitives, MapOperations* operations, pz::vector<IStyleContainer*>* styles);

    // Draws the component's arrows over the tile's mask for that texture size.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    void RenderOnScreen(const pz::shared_ptr<IGraphicComponent>&, pz::set<uint64>&, C3DCameraView*, Camera*) override {}
    void RenderPhase() {}
    void PrepareTileMatrix() {}
};
