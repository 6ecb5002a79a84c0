#pragma once
// A road layer for the road tests and benchmark: its view state, map operations and margin points
// creator, and the road styles it draws with, read from their JSON by the style writer and the
// style decoder. Make it with the platform up: the layer's maps allocate through it.
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructDecoder.h>
#include <Sphere/IconData.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/StyleFile.h>
#include <StyleWriter/StyleWriter.h>

#include "support/RoadStyleJson.h"

#include <memory>
#include <string>
#include <vector>

namespace qortest {

class RoadLayerRig {
public:
    // renderer (not owned) may be null.
    explicit RoadLayerRig(renderer::IRenderer* renderer) : m_pRenderer(renderer)
    {
        m_state.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        m_margins.reset(new CMarginPointsCreator());
        m_ops.reset(new MapOperations());
        m_ops->Init(nullptr, m_margins.get(), nullptr);
    }
    virtual ~RoadLayerRig()
    {
        m_component.reset();
        m_layer.reset();
        m_state.reset();
        pz::vector<IStyleContainer*>().swap(m_styles);
        m_holder.reset();
        m_ops.reset();
        m_margins.reset();
    }
    RoadLayerRig(const RoadLayerRig&) = delete;
    RoadLayerRig& operator=(const RoadLayerRig&) = delete;

    // A new layer over the roads at zoom, its cache filled; false when the style does not load.
    // With icons (see StyleJson), the view's icons are the style's.
    bool Load(const std::vector<TRoad>& roads, int zoom, const std::string& icons = "")
    {
        std::string bytes, error;
        if (!stylewriter::WriteStyle(StyleJson(roads, icons), bytes, error))
            return false;
        pz::BinMem in(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<unsigned long>(bytes.size()), false);
        CStyleFile::SeekToStruct(in);
        if (CStyleFile::Decode(&in, m_holder, "roads") != pz::eDone || !m_holder)
            return false;
        IStyleContainer* set = m_holder->GetStyleAtId(0);
        for (long key : {5L, 1L, 8L})
            set = set ? set->GetStyleAtId(key) : nullptr;
        if (!set)
            return false;
        m_styles.clear();
        for (size_t i = 0; i < roads.size(); ++i)
            m_styles.push_back(set->GetStyleAtId(long(i + 3)));
        if (!icons.empty())
            m_state->GetIconDataContainer() = pz::make_shared<IconData>(m_holder->GetStyleAtId(0)->GetStyleAtId(98));
        m_state->SetMapZoomRange(zoom);
        m_layer.reset(new CLayerLinks(nullptr, m_pRenderer, m_state.get(), m_pPrimitives, m_ops.get(), &m_styles));
        m_layer->UpdateLayerDataFromStyle();
        return true;
    }

    renderer::IRenderer* m_pRenderer;
    PrimitivesRenderer* m_pPrimitives = nullptr; // not owned; set before Load to draw
    std::unique_ptr<CMarginPointsCreator> m_margins;
    std::unique_ptr<MapOperations> m_ops;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    pz::shared_ptr<CStyleContainer> m_holder;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<CLayerLinks> m_layer;
    pz::shared_ptr<IGraphicComponent> m_component;
};

} // namespace qortest
