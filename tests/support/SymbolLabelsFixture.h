#pragma once
// The symbol label tests' set-up: a globe, a 1280 x 720 view at zoom 12, a labeller at 96 DPI
// and pixel ratio 2, and a symbol layer (or a group layer) whose first style ranges from zoom 10
// to 17 (high end 0) with layer id 44; its symbol records are fixed: icon 20, text 14 pixels.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerBubble.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/SphereViewState.h>
#include <support/LabelScreen.h>
#include <support/PlatformFixture.h>
#include <support/StyleTreeSupport.h>
#include <support/SymbolLayerSupport.h>
#include <support/SymbolTileDoubles.h>
#include <support/TenPixelFonts.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qortest {

// Hands out texture ids from 1 (or refuses every upload) and keeps the size of each texture it
// was given.
class TextureRecordingRenderer : public ViewportRenderer {
public:
    using ViewportRenderer::LoadTexture;
    uint32 LoadTexture(const TTextureParam& param, const pz::Offscreen*) override
    {
        m_loaded.push_back(pz::Vec2<int>(param.width, param.height));
        return m_refuse ? 0xFFFFFFFFu : uint32(m_loaded.size());
    }
    std::vector<pz::Vec2<int>> m_loaded;
    bool m_refuse = false;
};

class SymbolLabelsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_state.reset(new CSphereDataCameraSpecific(nullptr, m_globe.get(), nullptr));
        m_state->SetMapZoomRange(12);
        m_style.UInt32(52, 10).UInt32(53, 0).UInt32(1, 44);
        qortest::FillSymbolStyle(m_style, u"", 0);
        m_styles.push_back(&m_style);
        m_labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        m_labeller->Init(&m_gl, &m_fonts, rect, 96, 2);
        // Masks made by Init hold whatever their memory held until the labeller's pass clears them.
        m_labeller->GetCustomTrol()->Reset();
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(1280, 720));
        m_tile = pz::make_shared<TestSymbolTile>();
        MakeLayer(CLayerSymbol::ProduceLabelsCollector());
    }
    void TearDown() override
    {
        m_labeller.reset();
        m_component = pz::shared_ptr<IGraphicComponent>();
        m_layer = pz::shared_ptr<IRenderLayer>();
        m_collector = pz::shared_ptr<ILabelCollector>();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        m_state.reset();
        m_globe.reset();
        m_tile = pz::shared_ptr<TestSymbolTile>();
        m_styles = pz::vector<IStyleContainer*>();
        m_customization.reset();
        m_pStyle.reset();
        qortest::PlatformTest::TearDown();
    }
    enum class ELayer { Symbol, Group, Bubble, TrackingBubble };
    void MakeLayer(pz::shared_ptr<ILabelCollector> collector, pz::shared_ptr<dp::CDataProvider> provider = {},
                   ELayer kind = ELayer::Symbol)
    {
        m_labeller->ClearLabelsList();
        m_labeller->RemoveGroups();
        m_component = pz::shared_ptr<IGraphicComponent>();
        m_layer = pz::shared_ptr<IRenderLayer>();
        m_collector = collector;
        m_customization.reset(new qortest::ProviderCustomization(provider));
        if (kind == ELayer::Bubble || kind == ELayer::TrackingBubble)
            m_layer = pz::make_shared<CLayerBubble>(m_globe.get(), &m_gl, m_state.get(), nullptr, nullptr,
                                                    *m_customization, m_collector, &m_styles,
                                                    kind == ELayer::TrackingBubble);
        else if (kind == ELayer::Group)
            m_layer = pz::make_shared<CLayerSymbolGroup>(m_globe.get(), &m_gl, m_state.get(), nullptr, nullptr,
                                                         *m_customization, m_collector, &m_styles);
        else
            m_layer = pz::make_shared<CLayerSymbol>(m_globe.get(), &m_gl, m_state.get(), nullptr, nullptr,
                                                    *m_customization, m_collector, &m_styles);
        m_layer->CreateEmptyComponent(m_component, m_tile->m_id);
        ASSERT_TRUE(m_component);
        m_component->m_tile = m_tile;
        // The symbol renderer's record, as the style would give it.
        IRenderLayer::TLabelLevels& levels = m_layer->GetLabelProperties()[&m_style];
        levels.resize(IRenderLayer::kLevelCount);
        for (auto& level : levels) {
            level.first = true;
            level.second.m_iconSize = 20;
            level.second.m_textSize = 14;
            level.second.m_textColor = 0xFF000000u;
        }
    }
    pz::shared_ptr<TestSymbol> Add(std::u16string text, int x = 1000)
    {
        pz::shared_ptr<TestSymbol> s = pz::make_shared<TestSymbol>(pz::Vec2<int>(x, 2000), std::move(text));
        m_tile->m_items.push_back(s);
        return s;
    }
    // One collection pass; the labels handed over, in order.
    std::vector<ILabelItem*> Collect(bool skipVisibilityTest = true)
    {
        m_labeller->PrepareUpdate();
        pz::shared_ptr<dp::ITile> tile = m_tile;
        m_collector->CullAndCollectLabels(m_component, m_view.get(), m_labeller.get(), tile, m_layer.get(),
                                          skipVisibilityTest);
        std::vector<ILabelItem*> handed;
        for (const NCLabeller::TLabelPair& pair : m_labeller->GetVisibleLabels())
            handed.push_back(pair.first);
        return handed;
    }
    pz::vector<ILabelItem*>& Slots()
    {
        static pz::vector<ILabelItem*> none;
        return m_labeller->GetLabelsList().empty() ? none : m_labeller->GetLabelsList()[0]->m_labels;
    }
    std::vector<std::u16string> SlotTexts()
    {
        std::vector<std::u16string> texts;
        for (ILabelItem* label : Slots())
            texts.push_back(label ? std::u16string(label->m_text.GetString()) : u"-");
        return texts;
    }
    // Prepares the only label with the camera above it over a clear mask, or one taken whole.
    bool Prepare(ILabelItem* label, bool maskTaken = false)
    {
        EXPECT_TRUE(qortest::LookDownAt(*m_camera, *m_view, label->m_point3D));
        return PrepareInPlace(label, maskTaken);
    }
    // The same with the camera where it is; the custom mask is left as the test made it.
    bool PrepareInPlace(ILabelItem* label, bool maskTaken = false)
    {
        m_labeller->GetCommands().clear();
        m_labeller->GetTopCommands().clear();
        m_labeller->TrolAdd(pz::Envelope<int>(0, 0, 1, 1, false)); // Reset clears only a mask drawn on
        m_labeller->GetTrol()->Reset();
        if (maskTaken)
            m_labeller->TrolAdd(pz::Envelope<int>(0, 0, 1280, 720, false));
        return label->PrepareForRender(m_view.get(), m_camera.get(), m_labeller.get(), m_layer.get());
    }

    TextureRecordingRenderer m_gl;
    qortest::TenPixelFonts m_fonts;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    // Freed in TearDown, before the platform stops, so that the leak check stays clean.
    std::unique_ptr<qortest::StyleNode> m_pStyle{new qortest::StyleNode()};
    qortest::StyleNode& m_style = *m_pStyle;
    pz::vector<IStyleContainer*> m_styles;
    std::unique_ptr<qortest::ProviderCustomization> m_customization;
    pz::shared_ptr<ILabelCollector> m_collector;
    pz::shared_ptr<IRenderLayer> m_layer;
    std::unique_ptr<NCLabeller> m_labeller;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    pz::shared_ptr<TestSymbolTile> m_tile;
    pz::shared_ptr<IGraphicComponent> m_component;
};

} // namespace qortest
