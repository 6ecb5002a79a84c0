#pragma once
// A one-way arrows layer for the tests: its view state, margin points creator (cosine 1) and map
// operations, road styles from the style writer, and components over link tiles filled by hand.
// Make it with the platform up: the layer's maps allocate through it.
#include <DataProvider/LinkDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/OneWayLinksLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include "support/LinkProviderTestSupport.h"
#include "support/RoadStyleJson.h"
#include "support/StyleTreeSupport.h"

#include <memory>
#include <vector>

namespace qortest {

class OneWayLinksRig {
public:
    explicit OneWayLinksRig(renderer::IRenderer* renderer, int zoom) : m_pRenderer(renderer)
    {
        m_state.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        m_state->SetMapZoomRange(zoom);
        m_margins.reset(new CMarginPointsCreator());
        m_margins->SetCosArcMedian(1.0f);
        m_ops.reset(new MapOperations());
        m_ops->Init(nullptr, m_margins.get(), nullptr);
    }
    ~OneWayLinksRig()
    {
        m_components.clear();
        m_layer.reset();
        pz::vector<IStyleContainer*>().swap(m_styles);
        m_holder.reset();
        m_ops.reset();
        m_margins.reset();
        m_state.reset();
    }
    OneWayLinksRig(const OneWayLinksRig&) = delete;
    OneWayLinksRig& operator=(const OneWayLinksRig&) = delete;

    // A new layer over the road styles (ids 3, 4, ...).
    void Load(const std::vector<TRoad>& roads)
    {
        IStyleContainer* set = LoadStyleAt(StyleJson(roads), m_holder, {5, 1, 8});
        ASSERT_NE(set, nullptr);
        m_styles.clear();
        for (size_t i = 0; i < roads.size(); ++i)
            m_styles.push_back(set->GetStyleAtId(long(i + 3)));
        m_layer.reset(new CLayerOWLinksLayer(nullptr, m_pRenderer, m_state.get(), nullptr, m_ops.get(), &m_styles));
    }
    static pz::Envelope<int> Envelope(uint64 id)
    {
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
        return e;
    }
    // The tile's component, with the links (offsets from placeIn's top left, the tile's own by
    // default) as its data unless links is null.
    pz::shared_ptr<IGraphicComponent> Component(uint64 id, const std::vector<HandLink>* links,
                                                const pz::Envelope<int>* placeIn = nullptr)
    {
        pz::shared_ptr<IGraphicComponent> c;
        m_layer->CreateEmptyComponent(c, id);
        EXPECT_TRUE(c);
        if (!c)
            return c;
        c->m_tileId = id;
        static_cast<CVBOOneWayLinksLayer&>(*c).SetMarginPointsCreator(m_margins.get());
        if (links) {
            auto tile = pz::make_shared<dp::CLinkDataProvider::CLinkTile>(dp::TTileId(id));
            const pz::Envelope<int> e = placeIn ? *placeIn : Envelope(id);
            std::vector<HandLink> placed = *links;
            for (HandLink& h : placed)
                for (pz::Vec2<int>& v : h.vertices)
                    v = pz::Vec2<int>(v.x + e.left, v.y + e.top);
            EXPECT_TRUE(FillByHand(*tile, placed));
            c->m_tile = pz::shared_ptr<dp::ITile>(tile);
        }
        m_components.push_back(c);
        return c;
    }

    renderer::IRenderer* m_pRenderer;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    std::unique_ptr<CMarginPointsCreator> m_margins;
    std::unique_ptr<MapOperations> m_ops;
    pz::shared_ptr<CStyleContainer> m_holder;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<CLayerOWLinksLayer> m_layer;
    std::vector<pz::shared_ptr<IGraphicComponent>> m_components;
};

} // namespace qortest
