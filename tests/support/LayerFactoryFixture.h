/*
 * Runs the layer factory's frame loading against tiles and layers that a test assembles by hand.
 * AddTile puts tiles straight into the culler's visible list and AddLayer appends to the factory's
 * visible layers, so both must come before Load, which runs the factory on them. Loading can leave
 * sessions running; WaitAll joins them, after which Entry reads the component a tile holds for a
 * layer's slot. The fixture owns the style lists, style nodes, labeller and buffer pool that tiles
 * and layers refer to by plain pointers, so teardown order matters.
 */
#pragma once
// qortest::LayerFactoryTest: the real layer factory of a globe view's state, its culler's
// visible tiles set by the test, scripted layers in drawing order (their slots their positions)
// and a view whose motion the test sets: moving answers only the 150 ms window.
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/Culler.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/TileRender.h>
#include <support/GlobeViewFixture.h>
#include <support/LayerFactoryFakes.h>
#include <support/StyleTreeSupport.h>

#include <deque>
#include <memory>
#include <vector>

namespace qortest {

class MotionView : public C3DCameraView {
public:
    using C3DCameraView::C3DCameraView;
    bool IsMotionActive(int ms) const override { return moving && ms == 150; }
    bool IsContinuousMotion() const override { return continuous; }
    bool moving = false;
    bool continuous = false;
};

class LayerFactoryTest : public GlobeViewTestOf<Camera, MotionView> {
protected:
    void SetUp() override
    {
        // The base goes first: the state, globe, renderer, camera and view used below come from
        // it.
        GlobeViewTestOf<Camera, MotionView>::SetUp();
        ASSERT_NE(State(), nullptr);
        m_factory = State()->GetLayerFactory().get();
        ASSERT_NE(m_factory, nullptr);
        State()->SetMapZoomRange(12);
        m_labellerHolder.reset(new NCLabeller());
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(m_renderer.get());
        m_pool->Create();
    }
    void TearDown() override
    {
        // Sessions must end before anything they use is destroyed. A build held at a BuildGate has
        // to be let go by the test beforehand, or this blocks forever.
        WaitAll();
        // Tiles were given the pool's raw pointer, so they leave before the pool is disposed of.
        // Likewise layers go before the style lists they point to, and those lists before the
        // nodes they point to.
        Tiles().clear();
        m_factory->GetVisibleLayers()->clear();
        m_layers.clear();
        m_styleNodes.clear();
        m_labellerHolder.reset();
        m_pool->Dispose();
        m_pool.reset();
        GlobeViewTestOf<Camera, MotionView>::TearDown();
    }
    pz::vector<pz::shared_ptr<CTileRender>>& Tiles() { return State()->GetCuller()->GetVisTiles(); }

public:
    static uint64 Id(uint32 column, uint32 row, uint32 level)
    {
        return qttools::TTileIdOps64::BuildID64(column, row, level);
    }
    static uint64 Parent(uint64 id, uint32 levels = 1)
    {
        // levels must not exceed the tile's own level, since the subtraction is unsigned. A level
        // 12 tile with levels = 2 gives its ancestor at level 10.
        return qttools::TTileIdOps64::BuildParentId64(id, qttools::TTileIdOps64::GetLevel64(id) - levels);
    }

protected:
    pz::shared_ptr<CTileRender> AddTile(uint64 id, bool elevationOnly = false)
    {
        pz::shared_ptr<CTileRender> tile =
            pz::make_shared<CTileRender>(m_globe.get(), m_renderer.get(), State(), m_pool.get());
        tile->SetId(id);
        // Every tile gets this same extent whatever its id, so tests tell tiles apart by id and
        // not by position.
        pz::Envelope<int> envelope(0, 0, 320000, 320000, false);
        tile->Init(envelope);
        tile->SetElevationOnly(elevationOnly);
        Tiles().push_back(tile);
        return tile;
    }
    // A layer with a stash (and a provider of these ids unless source is negative), one empty
    // style container unless told otherwise, and a label collector.
    ScriptLayer& AddLayer(int source = -1, int param = 0, int styles = 1)
    {
        return AddLayerOf<ScriptLayer>(source, param, styles);
    }
    template <class Layer>
    Layer& AddLayerOf(int source = -1, int param = 0, int styles = 1)
    {
        pz::shared_ptr<Layer> layer = pz::make_shared<Layer>();
        pz::shared_ptr<ScriptStash> stash = pz::make_shared<ScriptStash>();
        // With a negative source the provider stays empty, and ScriptStash then notes no tile
        // flags.
        if (source >= 0)
            stash->provider = IdProvider::Make(dp::TSourceId(source), dp::TParamId(param));
        layer->m_pStash = stash;
        layer->m_pCameraSpecific = State();
        layer->m_pLabelCollector = pz::make_shared<NoLabels>();
        m_layers.emplace_back();
        for (int k = 0; k < styles; ++k) {
            // The node is owned by m_styleNodes; the layer's list holds only its raw pointer.
            m_styleNodes.push_back(pz::make_shared<StyleNode>());
            m_layers.back().push_back(m_styleNodes.back().get());
        }
        // Points into m_layers, whose earlier elements stay put when later ones are appended at
        // the end. With styles = 0 the layer has no list at all, rather than an empty one.
        layer->m_pStyles = styles > 0 ? &m_layers.back() : nullptr;
        // Taken before the push, so the first layer gets slot 0 and the second slot 1; pass the
        // same number to Entry.
        layer->m_componentSlot = uint32(m_factory->GetVisibleLayers()->size());
        m_factory->GetVisibleLayers()->push_back(layer);
        // The list is filled directly here, so the factory's separate count has to be brought in
        // line after each layer.
        CLayerFactoryProbe::SetLayerCount(*m_factory, int32(m_factory->GetVisibleLayers()->size()));
        return *layer;
    }
    // Unchecked: the layer needs a style list with more than k containers, all of them StyleNode
    // as AddLayerOf makes them.
    StyleNode& StyleOf(IRenderLayer& layer, size_t k = 0) { return static_cast<StyleNode&>(*(*layer.m_pStyles)[k]); }
    // A layer of provider 2/3 with one container per entry, each holding its uint32 values.
    ScriptLayer& AddLayerWithStyles(const std::vector<std::vector<std::pair<long, unsigned>>>& styles)
    {
        ScriptLayer& layer = AddLayer(2, 3, int(styles.size()));
        // An entry {{7, 5}, {9, 1}} sets value 5 under id 7 and 1 under id 9 in its container; an
        // empty entry leaves its container without values.
        for (size_t k = 0; k < styles.size(); ++k)
            for (auto& v : styles[k])
                StyleOf(layer, k).UInt32(v.first, v.second);
        return layer;
    }
    NCLabeller& Labeller() { return *m_labellerHolder; }
    void Load() { m_factory->Load(m_camera.get(), m_view.get(), &Labeller()); }
    // Every session the frame started has finished.
    void WaitAll()
    {
        for (auto& tile : Tiles()) {
            tile->WaitMeshSession();
            for (auto& c : tile->GetGraphicComponents())
                if (c) {
                    c->WaitSessionGPU();
                    c->WaitSessionCollectLabels();
                    // The parent may be in neither a visible tile nor a stash, so its build is
                    // waited for through the child.
                    if (c->m_parent)
                        c->m_parent->WaitSessionGPU();
                }
        }
        for (auto& layer : *m_factory->GetVisibleLayers()) {
            // Layers added by other means may carry another kind of stash, or none; those are
            // skipped.
            ScriptStash* stash = dynamic_cast<ScriptStash*>(layer->m_pStash.get());
            if (!stash)
                continue;
            // Covers components that were loaded but are not held by a visible tile. The stash's
            // empties and preset ones are waited for only through the tiles.
            for (auto& c : stash->components) {
                c.second->WaitSessionGPU();
                c.second->WaitSessionCollectLabels();
            }
        }
    }
    pz::shared_ptr<IGraphicComponent> Entry(size_t tile, uint32 slot = 0)
    {
        auto& list = Tiles()[tile]->GetGraphicComponents();
        // A slot the tile's list does not reach gives an empty pointer, so tests can check that
        // nothing was placed; the tile index itself is not checked.
        return slot < list.size() ? list[slot] : pz::shared_ptr<IGraphicComponent>();
    }

    // Borrowed from the view's state, which keeps ownership.
    CLayerFactory* m_factory = nullptr;
    std::unique_ptr<NCLabeller> m_labellerHolder; // from the platform's heap: made in SetUp
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    std::vector<pz::shared_ptr<StyleNode>> m_styleNodes;
    std::deque<pz::vector<IStyleContainer*>> m_layers; // the style lists; a deque keeps them in place
};

} // namespace qortest
