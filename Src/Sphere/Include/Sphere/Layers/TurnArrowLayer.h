#pragma once
// CLayerTurnArrow: the turn arrows of a route, one CTurnArrowElement per arrow of the turn arrow
// provider's tiles, drawn into the tile textures; each component also keeps labels off its arrows
// by reserving their screen area in the labeller's occupancy mask.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>

#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Layers/CGraphicStash.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerCustomization.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/Layers/TurnArrowElement.h>

class CMapTexture;
class CMarginPointsCreator;

class CVBOTurnArrow : public IGraphicComponent, public ITrolReserve, public pz::enable_shared_from_this<CVBOTurnArrow> {
public:
    // A list of point strips, each reserved as a triangle strip of its screen points.
    using TTrolPolygons = pz::vector<pz::vector<pz::Vec2<int>>>;

    CVBOTurnArrow(renderer::IRenderer* renderer, const pz::Envelope<int>& tileEnvelope);
    ~CVBOTurnArrow() override;

    // Sets the texture rectangle of a component with its own tile; nothing goes to the GPU.
    void Upload() override;
    // Builds the arrow elements of the tile (worker thread); false for a tile without arrows.
    void CreateBuffers() override { CreateTurnArrows(); }
    bool CreateTurnArrows();
    // The layer draws the elements.
    void Render(int) override {}
    // Render thread, just before the label task is posted: copies the outlines that the last
    // drawing left in the elements, so that the task never reads what the next drawing rewrites.
    void PrepareLabelCollection() override;
    // Only a component with its own tile: its trol polygons and its registration with the labeller.
    void CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& self, C3DCameraView* view,
                              NCLabeller* labeller) override;
    // Rebuilds the trol polygons from the copied outlines; registers the component when any.
    void AddTrolPolygon(NCLabeller* labeller);
    // Marks the screen area of the trol polygons, unless the view's zoom is outside the layer's
    // style window (values 52 and 53).
    void Reserve(NCTROL* mask, C3DCameraView* view, Camera* camera) override;

    void SetMarginPointsCreator(CMarginPointsCreator* creator) { m_pMarginPointsCreator = creator; }
    CMarginPointsCreator* GetMPCreator() const { return m_pMarginPointsCreator; }
    void SetMapTexture(CMapTexture* atlas) { m_pMapTexture = atlas; }
    CMapTexture* GetMapTexture() const { return m_pMapTexture; }
    pz::vector<CTurnArrowElement>& GetTurnArrows() { return m_turnArrows; }
    void SetTexCoords(pz::Envelope<float> rect) { m_texCoords = rect; }
    pz::Envelope<float> GetTexCoords() const { return m_texCoords; }
    const TTrolPolygons& GetTrolPolygons() const { return m_trolPolygons; }

    CMarginPointsCreator* m_pMarginPointsCreator = nullptr; // not owned
    pz::vector<CTurnArrowElement> m_turnArrows;
    CMapTexture* m_pMapTexture = nullptr; // not owned
    pz::Envelope<float> m_texCoords;
    TTrolPolygons m_trolPolygons;

private:
    // The outlines as PrepareLabelCollection copied them; only the label task reads them.
    TTrolPolygons m_outlines;
};

// Takes the customization's provider at construction; Preprocess hands the component the map
// operations' margin points creator and line-pattern atlas.
class CStashTurnArrow : public CLineStash<CVBOTurnArrow> {
public:
    CStashTurnArrow(CSphere* globe, renderer::IRenderer* renderer, MapOperations* operations,
                    pz::shared_ptr<dp::CDataProvider> provider);
};

class CLayerTurnArrow : public IRenderLayerWithTexture {
public:
    // The customization is not owned and must outlive the layer.
    CLayerTurnArrow(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                    PrimitivesRenderer* primitives, MapOperations* operations, const ILayerCustomization& customization,
                    pz::shared_ptr<ILabelCollector>& collector, pz::vector<IStyleContainer*>* styles);

    // The collector every turn arrow layer of a view shares: it collects nothing, but without
    // one the label step would not visit the components.
    static pz::shared_ptr<ILabelCollector> ProduceLabelsCollector();

    // Draws the component's arrows (or its fallback's) into the bound tile texture; the size is
    // not looked at.
    void RenderToTexture(int size, const pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                         TRenderBufferData* data) override;
    void RenderOnScreen(const pz::shared_ptr<IGraphicComponent>&, pz::set<uint64>&, C3DCameraView*, Camera*) override {}
    int GetLayerType() const override { return 2; }

    const ILayerCustomization* GetCustomization() const { return m_pCustomization; }

private:
    const ILayerCustomization* m_pCustomization; // not owned
};
