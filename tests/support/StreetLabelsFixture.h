/*
 * Runs the street label collector on its own, with a hand-made tile standing in for loaded map
 * data. A test adds style groups and names, loads links that refer to them, then calls Collect,
 * which makes one pass and returns the labels the labeller shows. Names and links meet in one grid
 * tile, kStreetGrid, whose strings the provider reads. The layer asks its filter questions of the
 * test, which can therefore decide the answers and inspect what was asked.
 */
#pragma once
// A road layer over a hand-filled link tile, a labeller and a view, for the street label
// collector's tests: style groups, names in the tile's strings, one collection pass.
#include <DBReader/DrawLink.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/LinksLabelsCollector.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/LinksLayer.h>
#include <Sphere/SphereViewState.h>

#include "support/BareComponent.h"
#include "support/LabelScreen.h"
#include "support/LinkProviderTestSupport.h"
#include "support/MapSchemeFixture.h"
#include "support/StyleTreeSupport.h"
#include "support/TenPixelFonts.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace qortest {

inline const uint32 kStreetGrid = qttools::TTileIdOps::BuildID(101, 202, 12);
constexpr uint32 kMasterLink = DBReader::eDrawLinkMaster;

// HasFilters and CheckFilter are answered from public fields, so a test steers filtering without
// building real filters.
class FilterLinks : public CLayerLinks {
public:
    using CLayerLinks::CLayerLinks;
    bool HasFilters() const override { return m_filtered; }
    bool CheckFilter(const TFilterAttributes& attributes, IStyleContainer* style) override
    {
        m_askedStyles.push_back(style);
        m_asked.push_back(attributes);
        // Recorded as false when no labeller has been set.
        m_lockHeld.push_back(m_labeller && m_labeller->GetCollectSync().IsHeldByCaller());
        return m_answer(attributes);
    }
    bool m_filtered = false;
    std::function<bool(const TFilterAttributes&)> m_answer = [](const TFilterAttributes&) { return true; };
    // Entry i of m_asked, m_askedStyles and m_lockHeld belongs to the same CheckFilter call.
    // Nothing here clears them, so they add up over several passes.
    std::vector<TFilterAttributes> m_asked;
    std::vector<IStyleContainer*> m_askedStyles;
    std::vector<bool> m_lockHeld;
    NCLabeller* m_labeller = nullptr;
};

class LinksLabelsTest : public LinkMapTest {
protected:
    void SetUp() override
    {
        // A fixture that fills m_Countries before calling this keeps its own list.
        if (m_Countries.empty()) {
            mapwriter::TCountryDesc germany;
            germany.iso = "DEU";
            m_Countries = {germany};
        }
        LinkMapTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked here before building on it.
        if (HasFatalFailure())
            return;
        m_globe.reset(new CSphere(0));
        ASSERT_TRUE(m_globe->Init());
        m_state.reset(new CSphereDataCameraSpecific(nullptr, m_globe.get(), nullptr));
        // With the factor set below, 96 / 25.4 is about 3.78 dots per millimetre; times 32 and 0.5
        // that is about 60.5, so the factor is about 0.0165.
        m_state->SetMapZoomRange(10);
        // s = 1 / ((dpi / 25.4) f 32) = 0.5 at 96 dpi.
        m_state->SetScreenToWorldFactor(float(1.0 / (0.5 * (96.0 / 25.4) * 32.0)));
        m_collector = CLayerLinks::ProduceStreetsLabelsCollector();
        m_layer.reset(new FilterLinks(m_globe.get(), &m_gl, m_state.get(), nullptr, nullptr, &m_styles));
        m_labeller.reset(new NCLabeller);
        pz::Envelope<int> rect(0, 0, 1280, 720, false);
        m_labeller->Init(&m_gl, &m_fonts, rect, 96, 1);
        m_layer->m_labeller = m_labeller.get();
        m_camera = pz::make_shared<Camera>();
        m_view.reset(new C3DCameraView(m_camera));
        ASSERT_TRUE(m_view->Init(1280, 720));
    }
    // Objects go before those they were given pointers to: the layer before the state and globe,
    // the view before the camera. The tile is let go before the base class tears down its
    // provider.
    void TearDown() override
    {
        m_labeller.reset();
        m_component = pz::shared_ptr<IGraphicComponent>();
        m_layer.reset();
        m_collector = pz::shared_ptr<LinksLabelsCollector>();
        m_view.reset();
        m_camera = pz::shared_ptr<Camera>();
        m_state.reset();
        m_globe.reset();
        m_tile = pz::shared_ptr<dp::ITile>();
        m_groups.clear();
        m_styles = pz::vector<IStyleContainer*>();
        ClearMapSchemeStatics();
        LinkMapTest::TearDown();
    }
    StyleNode& Group(unsigned type, unsigned low = 0, int high = -1)
    {
        // A deque keeps its elements in place when it grows at the end, so the pointers in
        // m_styles and references returned earlier stay valid.
        m_groups.emplace_back();
        StyleNode& g = m_groups.back();
        g.UInt32(54, type).UInt32(52, low).UInt32(1, 40 + type);
        // A negative high leaves the upper value unset rather than storing a number.
        if (high >= 0)
            g.UInt32(53, unsigned(high));
        g.Child(20);
        m_styles.push_back(&g);
        return g;
    }
    uint32 Name(const std::u16string& text) { return m_pMap->AddName(kStreetGrid, text); }
    static HandLink Link(uint8 type, uint32 name, uint32 flags = kMasterLink, std::vector<pz::Vec2<int>> v = {{0, 0}, {40, 0}})
    {
        return HandLink(std::move(v), type, 1, name, flags);
    }
    // Replaces the provider, tile and component of an earlier call. A failed assertion only
    // returns from here, leaving m_component as it was.
    void Load(const std::vector<HandLink>& links, uint64 tileId = ProviderTileId(kStreetGrid))
    {
        pz::shared_ptr<HandLinkProvider> provider = pz::make_shared<HandLinkProvider>();
        provider->m_Tiles[tileId] = links;
        provider->m_StringTile = LinkProviderMap::StringTile(kStreetGrid);
        provider->Init(1, 1);
        m_pProvider = provider;
        {
            // The cache needs an entry under this id before LoadTile; the scope frees the mutex
            // before loading starts.
            std::lock_guard<std::mutex> lock(m_Cache.State().mutex);
            m_Cache.State().tiles[tileId] = "x";
        }
        dp::TTilePtr tile = m_pProvider->LoadTile(tileId, nullptr, nullptr).first;
        ASSERT_TRUE(tile);
        // The pass must not start on a half-loaded tile.
        tile->WaitForLoad();
        m_tile = tile;
        m_component = pz::make_shared<BareComponent>(nullptr, pz::Envelope<int>());
        m_component->m_tileId = tileId;
    }
    // Call Load first, since the pass uses its tile and component. The returned pointers are not
    // owned by the caller.
    std::vector<ILabelItem*> Collect(bool skipVisibilityTest = true)
    {
        m_labeller->PrepareUpdate();
        m_collector->CullAndCollectLabels(m_component, m_view.get(), m_labeller.get(), m_tile, m_layer.get(),
                                          skipVisibilityTest);
        std::vector<ILabelItem*> handed;
        for (const NCLabeller::TLabelPair& pair : m_labeller->GetVisibleLabels())
            handed.push_back(pair.first);
        return handed;
    }
    // Null when the labeller's list is empty, otherwise its first entry.
    TComponentLabels* Entry() { return m_labeller->GetLabelsList().empty() ? nullptr : m_labeller->GetLabelsList()[0]; }

    ViewportRenderer m_gl;
    TenPixelFonts m_fonts;
    std::unique_ptr<CSphere> m_globe;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    std::deque<StyleNode> m_groups;
    pz::vector<IStyleContainer*> m_styles;
    pz::shared_ptr<LinksLabelsCollector> m_collector;
    std::unique_ptr<FilterLinks> m_layer;
    std::unique_ptr<NCLabeller> m_labeller;
    pz::shared_ptr<Camera> m_camera;
    std::unique_ptr<C3DCameraView> m_view;
    pz::shared_ptr<dp::ITile> m_tile;
    pz::shared_ptr<IGraphicComponent> m_component;
};

} // namespace qortest
