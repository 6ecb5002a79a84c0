// The per-view layer factory: without layers its containers are still there and its terrain
// answers are neutral; with scripted layers and tiles, the frame steps choose components, start
// their work, collect labels, size textures and draw in their fixed order.
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Labels/BubbleLabelCollector.h>
#include <Sphere/Labels/CountryLabelsCollector.h>
#include <Sphere/Labels/NodesCollector.h>
#include <Sphere/Labels/SymbolGroupDSLabelCollector.h>
#include <Sphere/Labels/SymbolGroupLabelCollector.h>
#include <Sphere/Labels/SymbolLabelCollector.h>
#include <Sphere/Labels/TurnArrowLabelCollector.h>
#include <Sphere/SphereViewState.h>
#include <support/CaptureLog.h>
#include <support/LayerFactoryFixture.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {
namespace CLayerFactory_test {

class CLayerFactoryTest : public qortest::PlatformTest {};

// With every collaborator null, Init and SetStyle still have to leave a factory that answers: both
// containers exist and are empty, so callers may iterate them without a null check.
TEST_F(CLayerFactoryTest, NoLayersAndNoTerrain)
{
    CLayerFactory factory;
    factory.Init(nullptr, nullptr, nullptr, nullptr, nullptr);
    factory.SetStyle(nullptr);
    ASSERT_NE(factory.GetVisibleLayers(), nullptr);
    EXPECT_TRUE(factory.GetVisibleLayers()->empty());
    ASSERT_NE(factory.GetCustomLayersMap(), nullptr);
    EXPECT_TRUE(factory.GetCustomLayersMap()->empty());
    EXPECT_FALSE(factory.Is3DMap());
    EXPECT_EQ(factory.GetElevationOnPoint(pz::Vec2<int>(1, 2), eElevationOnPointBilinear, false, false), 0);
    // The outputs start at non-zero values, but only the return value is checked: on false a
    // caller has no promise about lo, hi or tile here.
    int lo = 5, hi = 6;
    unsigned long tile = 7;
    EXPECT_FALSE(factory.GetAABox(1, lo, hi, tile));
    EXPECT_EQ(factory.GetCollisionOffset(pz::Vec3<double>(0, 0, 2), nullptr, nullptr, 1e-5), -203872000);
    pz::vector<unsigned long> ids;
    EXPECT_FALSE(factory.GetLayersByType(u"atmosphere", ids));
    EXPECT_TRUE(ids.empty());
}


using qortest::CountingBuildComponent;
using qortest::ScriptLayer;

class LayerFactoryLoad : public qortest::LayerFactoryTest {};

// The third argument of Id is the level, so kTile is at level 12, kParent at 11 and kGrand at 10.
// kRoot is at level 0 and has no parent to fall back on.
const uint64 kTile = qortest::LayerFactoryTest::Id(1200, 1300, 12);
const uint64 kParent = qortest::LayerFactoryTest::Parent(kTile);
const uint64 kGrand = qortest::LayerFactoryTest::Parent(kTile, 2);
const uint64 kRoot = qortest::LayerFactoryTest::Id(0, 0, 0);

// At rest the cache is asked for the tile itself, in motion for its parent. If the answer is the
// tile's own id, its component is used directly. If it is another id, the tile gets an empty
// component that borrows from the one found. If nothing is found, the tile gets either an empty
// component or none.
TEST_F(LayerFactoryLoad, ChoosesOwnBorrowedEmptyOrNoComponent)
{
    enum Kind { eNone, eOwn, eBorrow, eEmpty };
    struct Case {
        const char* name;
        // Moving alone is a drag, and moving together with continuous is a flight. Both key the
        // lookup on the parent, but only the drag adds 4 to the lookup flags, giving 5 where rest
        // and flight give 1.
        bool moving, continuous;
        int source, param; // source -1: no provider
        uint64 tile;
        // Maps the id asked for to the id of the best data available. {kTile, kGrand} means a
        // request for kTile is answered with data two levels up, which forces a borrow.
        std::vector<std::pair<uint64, uint64>> best;
        bool loaded;
        Kind kind;
        uint64 shown; // the component's (own) or the fallback's (borrow) tile id
        std::vector<uint64> asks;
        int32 flags; // what the cache lookups were asked with, -1 without provider
    } cases[] = {
        {"at rest, own data", false, false, 2, 3, kTile, {{kTile, kTile}}, false, eOwn, kTile, {kTile}, 1},
        {"at rest, an ancestor only", false, false, 2, 3, kTile, {{kTile, kGrand}}, false, eBorrow, kGrand, {kTile}, 1},
        {"dragging keys on the parent", true, false, 2, 3, kTile, {{kParent, kParent}}, false, eBorrow, kParent, {kParent}, 5},
        {"a flight is moving, not interacting", true, true, 2, 3, kTile, {{kParent, kParent}}, false, eBorrow, kParent, {kParent}, 1},
        {"moving, nothing loadable, no provider", true, false, -1, 0, kTile, {}, false, eEmpty, 0, {kParent}, -1},
        {"at rest, nothing loadable, no provider", false, false, -1, 0, kTile, {}, false, eNone, 0, {kTile}, -1},
        {"moving, nothing loadable, provider 2/3", true, false, 2, 3, kTile, {}, false, eNone, 0, {kParent}, 5},
        {"moving, nothing loadable, provider 0/0", true, false, 0, 0, kTile, {}, false, eEmpty, 0, {kParent}, 5},
        {"a loaded component skips the cache", true, false, 2, 3, kTile, {}, true, eOwn, kTile, {}, -1},
        {"a moving level-0 tile keys on itself", true, false, 2, 3, kRoot, {{kRoot, kRoot}}, false, eBorrow, kRoot, {kRoot}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_view->moving = c.moving;
        m_view->continuous = c.continuous;
        ScriptLayer& layer = AddLayer(c.source, c.param);
        qortest::ScriptStash& stash = layer.Stash();
        for (auto& b : c.best)
            stash.best[b.first] = b.second;
        if (c.loaded)
            stash.loaded.insert(c.tile);
        AddTile(c.tile);
        Load();
        // Components are built on worker threads, so the build counters below have their final
        // values only after this wait.
        WaitAll();
        EXPECT_TRUE(CLayerFactoryProbe::IsLoaded(*m_factory));
        EXPECT_EQ(c.asks, stash.cacheAsks);
        if (c.flags >= 0) {
            ASSERT_FALSE(stash.flagsSeen.empty());
            EXPECT_EQ(c.flags, stash.flagsSeen.back());
        }
        // The already-loaded question is put once and with the tile's own id, even when the cache
        // is then keyed on the parent. That is how a loaded component is found during a drag
        // without any cache request.
        ASSERT_EQ(1u, stash.loadedAsks.size());
        EXPECT_EQ(std::make_pair(c.tile, true), stash.loadedAsks[0]);
        pz::shared_ptr<IGraphicComponent> e = Entry(0);
        switch (c.kind) {
        case eNone:
            EXPECT_FALSE(e);
            break;
        case eOwn:
            ASSERT_TRUE(e);
            EXPECT_EQ(stash.components[c.shown].get(), e.get());
            EXPECT_FALSE(e->m_parent);
            EXPECT_EQ(1, stash.components[c.shown]->builds.load()) << "built once";
            break;
        // A borrowing entry belongs to the tile but holds no data: m_tileId is the tile's, m_tile
        // is null and m_parent points to the component that has the data. For kTile answered by
        // kGrand, the entry carries kTile and its parent carries kGrand.
        case eBorrow:
            ASSERT_TRUE(e);
            EXPECT_EQ(stash.empties[c.tile].get(), e.get());
            EXPECT_EQ(stash.components[c.shown].get(), e->m_parent.get());
            EXPECT_FALSE(e->m_tile);
            EXPECT_FALSE(e->m_bBuffersRequested);
            EXPECT_EQ(c.tile, e->m_tileId);
            EXPECT_EQ(c.shown, e->m_parent->m_tileId);
            EXPECT_EQ(1, stash.components[c.shown]->builds.load()) << "the lent component is built";
            EXPECT_EQ(0, stash.empties[c.tile]->builds.load()) << "a component without tile is never posted";
            break;
        case eEmpty:
            ASSERT_TRUE(e);
            EXPECT_EQ(stash.empties[c.tile].get(), e.get());
            EXPECT_FALSE(e->m_parent);
            break;
        }
        // kRoot is left out because it is its own key while moving, so a load of it is legitimate.
        // An own component is left out because there the tile's data was already loaded.
        if (c.moving && c.kind != eOwn && c.tile != kRoot) {
            EXPECT_EQ(stash.loads.end(), std::find(stash.loads.begin(), stash.loads.end(), c.tile))
                << "no load of the moving tile itself";
        }
        // All cases share one factory. A tile or layer left behind would stay at index 0, and the
        // next case would check the old entry instead of its own.
        Tiles().clear();
        m_factory->GetVisibleLayers()->clear();
    }
}

// The asks recorded in the stash add up over the whole test, so each expected count includes the
// earlier steps: one lookup at rest, one for the stale component, one for the flight, three in the
// end.
TEST_F(LayerFactoryLoad, InteractionKeepsListsAndRequeuesOnlyWhereNeeded)
{
    ScriptLayer& layer = AddLayer(2, 3);
    qortest::ScriptStash& stash = layer.Stash();
    // Both keys can be answered, so a lookup under the wrong id would succeed too. Only the
    // recorded asks show which one was used.
    stash.best[kTile] = kTile;
    stash.best[kParent] = kParent;
    AddTile(kTile);
    Load();
    WaitAll();
    pz::shared_ptr<IGraphicComponent> own = Entry(0);
    ASSERT_TRUE(own);
    CountingBuildComponent& c = *stash.components[kTile];
    EXPECT_EQ(1, c.builds.load());

    // Dragging: the current component is kept, nothing asked, nothing rebuilt.
    m_view->moving = true;
    Load();
    WaitAll();
    EXPECT_EQ(own.get(), Entry(0).get());
    // Still the single ask from the load at rest; the drag has added none.
    EXPECT_EQ(1u, stash.cacheAsks.size());
    EXPECT_EQ(1u, stash.loadedAsks.size());
    EXPECT_EQ(1, c.builds.load());

    // A kept component whose buffers were given back is queued again.
    c.m_bBuffersRequested = false;
    Load();
    WaitAll();
    EXPECT_EQ(own.get(), Entry(0).get());
    EXPECT_EQ(2, c.builds.load());
    EXPECT_TRUE(c.m_bBuffersRequested);

    // Its data changed: the stale component goes through the load path again.
    c.m_tile->MarkUpdateNeeded(true);
    Load();
    WaitAll();
    ASSERT_EQ(2u, stash.loadedAsks.size());
    EXPECT_EQ(std::make_pair(kTile, true), stash.loadedAsks[1]);
    EXPECT_EQ(2u, stash.cacheAsks.size());
    EXPECT_EQ(kParent, stash.cacheAsks[1]) << "moving: the parent is the key";
    // The mark is taken back so that the next lookup can only come from the flight emptying the
    // lists, not from stale data.
    c.m_tile->MarkUpdateNeeded(false);

    // A flight does not interact: every list is emptied and rebuilt.
    m_view->continuous = true;
    Load();
    WaitAll();
    EXPECT_EQ(3u, stash.cacheAsks.size());
}

// With exactly one style container, 52 carries the minimum zoom and 53 the maximum, both
// inclusive: with 5 and 10 the layer shows at 5 and 10 but not at 4 or 11. With no container or
// several, the window is ignored, so a minimum of 5 does not hide the layer at zoom 2.
TEST_F(LayerFactoryLoad, ZoomWindowsHiddenLayersAndSlots)
{
    struct Case {
        const char* name;
        // The outer list has one element per style container, and each inner list holds that
        // container's pairs of property id and value.
        std::vector<std::vector<std::pair<long, unsigned>>> styles;
        int z;
        bool hidden, slotBeyond;
        bool shown;
    } cases[] = {
        {"below the minimum", {{{52, 5}, {53, 10}}}, 4, false, false, false},
        {"at the minimum", {{{52, 5}, {53, 10}}}, 5, false, false, true},
        {"at the maximum", {{{52, 5}, {53, 10}}}, 10, false, false, true},
        {"above the maximum", {{{52, 5}, {53, 10}}}, 11, false, false, false},
        {"a maximum of 0 is none", {{{53, 0}}}, 17, false, false, true},
        {"the minimum is signed", {{{52, 0xFFFFFFFFu}, {53, 3}}}, 0, false, false, true},
        {"several containers have no window", {{{52, 5}}, {{52, 5}}}, 2, false, false, true},
        {"no container has no window", {}, 2, false, false, true},
        {"hidden", {{}}, 12, true, false, false},
        {"a slot at the layer count", {{}}, 12, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptLayer& layer = AddLayerWithStyles(c.styles);
        layer.m_bHidden = c.hidden;
        if (c.slotBeyond)
            layer.m_componentSlot = 1;
        layer.Stash().best[kTile] = kTile;
        // The window is compared with the zoom of the view state, not with the tile's level: kTile
        // is at level 12 in every case and is still shown with a maximum of 10.
        State()->SetMapZoomRange(c.z);
        AddTile(kTile);
        Load();
        WaitAll();
        EXPECT_EQ(c.shown, bool(Entry(0))) << c.name;
        // Styles are updated before the zoom window and the slot are taken into account: a layer
        // shut out by either still gets its one update, and only a hidden one gets none.
        EXPECT_EQ(c.hidden ? 0 : 1, layer.styleUpdates);
        Tiles().clear();
        m_factory->GetVisibleLayers()->clear();
    }
}

// Reports a grid division of 4 but an original division of 7, so a test can tell which of the two
// the factory passed on to the tile.
class ElevationGridComponent : public IElevationComponent {
public:
    ElevationGridComponent() : IElevationComponent(nullptr, pz::Envelope<int>()) {}
    void Upload() override {}
    void CreateBuffers() override { ++builds; }
    void Render(int) override {}
    pz::shared_ptr<int[]> GetElevationGrid(int& division) override
    {
        // A division of 4 needs 5 x 5 = 25 points. The parentheses zero them, which gives flat
        // terrain, and the deleter uses delete[] to match the array allocation.
        division = 4;
        return pz::shared_ptr<int[]>(new int[25](), [](int* p) { delete[] p; });
    }
    int GetOriginalDivision() override { return 7; }
    std::atomic<int> builds{0};
};

// The map layer fills slot 0 and the elevation layer slot 1. Three tiles cover the cases: one for
// elevation only, one with its own grid, and one whose grid is lent by an ancestor at level 8.
TEST_F(LayerFactoryLoad, ElevationOnlyTilesAndMeshes)
{
    ScriptLayer& map = AddLayer(2, 3);
    ScriptLayer& elevation = AddLayer(2, 5);
    CLayerFactoryProbe::SetElevationLayer(*m_factory, &elevation, true);
    const uint64 other = Id(1201, 1300, 12), borrowing = Id(1202, 1300, 12);
    for (uint64 id : {kTile, other, borrowing}) {
        map.Stash().best[id] = id;
        elevation.Stash().best[id] = id;
    }
    pz::shared_ptr<ElevationGridComponent> own = pz::make_shared<ElevationGridComponent>();
    pz::shared_ptr<ElevationGridComponent> lent = pz::make_shared<ElevationGridComponent>();
    // Having a parent is what marks this grid as borrowed. The tile then takes the original
    // division, 7, while the mesh still follows the division of the grid it really gets, 4.
    lent->m_parent = pz::make_shared<ElevationGridComponent>();
    lent->m_parent->m_tileId = Id(75, 81, 8);
    elevation.Stash().preset[other] = own;
    elevation.Stash().preset[borrowing] = lent;
    own->m_tile = pz::make_shared<dp::ITile>(other);
    pz::shared_ptr<CTileRender> only = AddTile(kTile, true);
    pz::shared_ptr<CTileRender> plain = AddTile(other);
    pz::shared_ptr<CTileRender> borrower = AddTile(borrowing);
    Load();
    WaitAll();
    EXPECT_FALSE(Entry(0, 0)) << "an elevation-only tile gets no map component";
    ASSERT_TRUE(Entry(0, 1));
    CountingBuildComponent& terrain = *elevation.Stash().components[kTile];
    // The component counts as requested although no build was posted. The flag alone therefore
    // does not prove that a build ran.
    EXPECT_TRUE(terrain.m_bBuffersRequested);
    EXPECT_EQ(0, terrain.builds.load()) << "nothing is queued for an elevation-only tile";
    EXPECT_FALSE(only->HasMeshCreated());
    EXPECT_TRUE(plain->HasMeshCreated());
    EXPECT_EQ(4, plain->GetOriginalDivision()) << "the grid's own division";
    EXPECT_EQ(7, borrower->GetOriginalDivision()) << "a borrowed grid keeps its original division";
    EXPECT_EQ(4, plain->GetMeshDivision()) << "the mesh follows the elevation grid";
    EXPECT_EQ(4, borrower->GetMeshDivision());
}

// The 3D flag is on but the layer pointer is null. The factory has to log this once and still
// create a mesh, with an original division of 0, so the tile can be drawn flat.
TEST_F(LayerFactoryLoad, ThreeDimensionalMapWithoutElevationLayerBuildsFlat)
{
    AddLayer(2, 3);
    CLayerFactoryProbe::SetElevationLayer(*m_factory, nullptr, true);
    pz::shared_ptr<CTileRender> tile = AddTile(kTile);
    {
        // The wait is inside the capture's scope, so a message written from a worker thread would
        // be counted as well.
        qortest::ScopedCaptureLog log;
        Load();
        WaitAll();
        EXPECT_EQ(1u, log.Matching("m_pElevationLayer").size());
    }
    EXPECT_TRUE(tile->HasMeshCreated());
    EXPECT_EQ(0, tile->GetOriginalDivision());
}

class CountingNotifier : public ISceneUpdateNotifier {
public:
    void SetUpdateDataProvider() override { ++updates; }
    int updates = 0;
};

TEST_F(LayerFactoryLoad, OnlyAMovingFrameAsksForTheNextOne)
{
    // Declared before the state that keeps a pointer to it, so it is destroyed after the state.
    CountingNotifier notifier;
    CSphereDataCameraSpecific state(&notifier, m_globe.get(), nullptr);
    state.Init(m_renderer.get(), nullptr);
    CLayerFactory& factory = *state.GetLayerFactory();
    factory.Init(m_globe.get(), &state, m_renderer.get(), nullptr, &notifier);
    // The second pass at rest shows that the request is made anew for each moving frame and does
    // not carry over from the one before.
    for (bool moving : {false, true, false}) {
        SCOPED_TRACE(moving ? "moving" : "at rest");
        m_view->moving = moving;
        // Taken anew in each pass, so updates asked for during setup or by earlier passes do not
        // count.
        const int before = notifier.updates;
        factory.Load(m_camera.get(), m_view.get(), &Labeller());
        EXPECT_EQ(moving ? before + 1 : before, notifier.updates);
        EXPECT_TRUE(CLayerFactoryProbe::IsLoaded(factory));
    }
}

class LayerFactoryLabels : public qortest::LayerFactoryTest {};

TEST_F(LayerFactoryLabels, InitMakesTheCollectorsOfTheLabelLayers)
{
    CLayerFactory factory;
    factory.Init(m_globe.get(), nullptr, m_renderer.get(), nullptr, nullptr);
    const CLayerFactoryProbe::TCollectors c = CLayerFactoryProbe::Collectors(factory);
    // A dynamic_cast gives null both for a missing collector and for one of another type, so a
    // single check covers both mistakes.
    EXPECT_NE(nullptr, dynamic_cast<NodesCollector*>(c.nodes));
    EXPECT_NE(nullptr, dynamic_cast<CountryLabelsCollector*>(c.countries));
    EXPECT_NE(nullptr, dynamic_cast<CSymbolLabelCollector*>(c.symbols));
    EXPECT_NE(nullptr, dynamic_cast<CBubbleLabelCollector*>(c.bubbles));
    EXPECT_NE(nullptr, dynamic_cast<CSymbolGroupLabelCollector*>(c.symbolGroups));
    EXPECT_NE(nullptr, dynamic_cast<CSymbolGroupDSLabelCollector*>(c.dsSymbolGroups));
    EXPECT_NE(nullptr, dynamic_cast<TurnArrowLabelCollector*>(c.turnArrows));
}

// Of all the components put on the tiles, only two may be collected: shared, which is on two
// tiles, and fallback, which is lent to two. Each of the others breaks one condition: distant is
// too far from the zoom level, hidden is lent to a tile whose own data is on its way, and noStyles
// belongs to a layer without containers.
TEST_F(LayerFactoryLabels, EachComponentOnceInAddressOrderAndFallbacksOnlyWhenNotExpected)
{
    ScriptLayer& labelled = AddLayer(2, 3);
    ScriptLayer& bare = AddLayer(2, 4, 0); // no style containers
    auto make = [](ScriptLayer& layer, uint64 id, bool withTile) {
        pz::shared_ptr<CountingBuildComponent> c = pz::make_shared<CountingBuildComponent>();
        c->m_pLayer = &layer;
        c->m_tileId = id;
        if (withTile)
            c->m_tile = pz::make_shared<dp::ITile>(id);
        return c;
    };
    const uint64 a = Id(10, 10, 12), b = Id(11, 10, 12), far = Id(1, 1, 8), e1 = Id(12, 10, 12), e2 = Id(13, 10, 12);
    auto shared = make(labelled, a, true);
    auto distant = make(labelled, far, true);
    auto fallback = make(labelled, Id(3, 2, 10), true);
    auto hidden = make(labelled, Id(3, 3, 10), true);
    auto noStyles = make(bare, a, true);
    auto borrowerOne = make(labelled, e1, false);
    auto borrowerTwo = make(labelled, e2, false);
    auto expected = make(labelled, Id(14, 10, 12), false);
    borrowerOne->m_parent = fallback;
    borrowerTwo->m_parent = fallback;
    expected->m_parent = hidden;
    // Marks the tile's own data as still to come. Its borrowed parent is then skipped, so labels
    // of the coarser level do not appear just before the real ones.
    labelled.Stash().expected.insert(expected->m_tileId);
    // Starts as true so that the false checked later proves that collecting resets it for a lent
    // component. An own component on a visible tile ends up true.
    fallback->m_bInsideFrustum = true;
    auto put = [this](uint64 id, std::vector<pz::shared_ptr<IGraphicComponent>> list, bool inside) {
        pz::shared_ptr<CTileRender> tile = AddTile(id);
        tile->SetInsideFrustum(inside);
        for (auto& c : list)
            tile->GetGraphicComponents().push_back(c);
    };
    put(a, {shared, noStyles}, true);
    put(b, {shared}, true);
    put(far, {distant}, true);
    put(e1, {borrowerOne}, true);
    put(e2, {borrowerTwo}, true);
    put(Id(14, 10, 12), {expected}, true);
    // A leftover reservation and a stale labelled layer are planted here, because on a fresh
    // labeller the checks for clearing and replacing would pass without any work done.
    Labeller().GetReservations().push_back(pz::weak_ptr<ITrolReserve>());
    pz::set<IRenderLayer*> stale;
    stale.insert(&bare);
    Labeller().SetLabelledLayers(stale);
    ASSERT_EQ(1u, Labeller().GetLabelledLayers().size());

    m_factory->CollectLabels(m_view.get(), m_camera.get(), &Labeller());
    // Collecting runs as one task per component. The counters may be read only after each task is
    // done, and for components that were never posted the wait has nothing to wait for.
    for (auto& c : {shared, distant, fallback, hidden, noStyles})
        c->WaitSessionCollectLabels();
    EXPECT_EQ(1, shared->collects.load()) << "shown on two tiles, collected once";
    // The task runs beside the tile drawing: what it reads is copied here first.
    EXPECT_EQ(1, shared->prepares);
    EXPECT_EQ(0, shared->collectsBeforePrepare);
    EXPECT_EQ(std::this_thread::get_id(), shared->prepareThread);
    EXPECT_EQ(0, distant->prepares);
    EXPECT_TRUE(shared->m_bInsideFrustum);
    EXPECT_EQ(1, fallback->collects.load()) << "lent to two tiles, collected once";
    EXPECT_FALSE(fallback->m_bInsideFrustum);
    EXPECT_EQ(0, distant->collects.load()) << "four levels from the zoom level";
    EXPECT_EQ(0, hidden->collects.load()) << "the tile's own data is expected";
    EXPECT_EQ(0, noStyles->collects.load()) << "a layer without style containers";
    EXPECT_TRUE(Labeller().GetReservations().empty());
    ASSERT_EQ(1u, Labeller().GetLabelledLayers().size()) << "replaced, not added to";
    EXPECT_EQ(&labelled, *Labeller().GetLabelledLayers().begin());
    std::vector<IGraphicComponent*> order;
    // The list holds weak pointers, so it does not keep components alive. The local shared
    // pointers do that until the test ends.
    for (auto& w : Labeller().GetCollectedComponents())
        order.push_back(pz::shared_ptr<IGraphicComponent>(w).get());
    ASSERT_EQ(2u, order.size());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // The labeller's end of collection consumes the list, so it never grows frame by frame.
    Labeller().EndCollecting(m_view.get(), m_camera.get());
    EXPECT_TRUE(Labeller().GetCollectedComponents().empty());
    Tiles().clear();
}

class LayerFactoryTextureSize : public qortest::LayerFactoryTest {
protected:
    // The tile's screen perimeter as the factory measures it: the envelope's corners on the unit
    // sphere, projected, |dx| + |dy| along the four edges.
    int Perimeter(const pz::Envelope<int>& r)
    {
        const pz::Vec2<int> corners[4] = {pz::Vec2<int>(r.left, r.top), pz::Vec2<int>(r.right, r.top),
                                          pz::Vec2<int>(r.right, r.bottom), pz::Vec2<int>(r.left, r.bottom)};
        pz::Vec2<double> screen[4];
        for (int i = 0; i < 4; ++i)
            screen[i] = m_view->TransformToScreen(m_globe->TransformShiftedToCartesian(corners[i]), nullptr);
        double sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += std::fabs(screen[(i + 1) % 4].x - screen[i].x) + std::fabs(screen[(i + 1) % 4].y - screen[i].y);
        return int(sum);
    }
    // A square round the point under the camera whose perimeter is the target; empty when the
    // search cannot meet it.
    bool EnvelopeOfPerimeter(int target, pz::Envelope<int>& out)
    {
        int lo = 1, hi = 2000000;
        while (lo <= hi) {
            const int half = lo + (hi - lo) / 2;
            pz::Envelope<int> e(-half, -half, half, half, false);
            const int p = Perimeter(e);
            if (p == target) {
                out = e;
                return true;
            }
            if (p < target)
                lo = half + 1;
            else
                hi = half - 1;
        }
        return false;
    }
};

// For a tile without a size, a step comes where a quarter of the perimeter first passes 128, 256
// or 512: 515 / 4 = 128 gives 128, 516 / 4 = 129 gives 256. A tile that has a size keeps it for a
// while: at 1100 a new tile would take 512, but one at 256 stays there, so small camera moves do
// not switch textures back and forth.
TEST_F(LayerFactoryTextureSize, KeepsItsSizeInTheBandElseTakesTheThresholds)
{
    // The search builds its squares round the origin, so the camera has to look down on that same
    // point.
    PlaceCamera(0, 0, 20000);
    struct Case {
        int current, perimeter, expected;
    } cases[] = {
        {256, 1100, 256}, {256, 1400, 512}, {512, 900, 256}, {0, 2052, 1024}, {0, 2051, 512},
        {0, 1028, 512},   {0, 1027, 256},   {0, 516, 256},   {0, 515, 128},   {1024, 3000, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " at perimeter " + std::to_string(c.perimeter));
        pz::Envelope<int> e;
        ASSERT_TRUE(EnvelopeOfPerimeter(c.perimeter, e));
        pz::shared_ptr<CTileRender> tile = AddTile(Id(0, 0, 12));
        // Replaces the envelope that came with the id; only this one decides the perimeter.
        tile->Init(e);
        if (c.current)
            tile->UploadComponents(c.current);
        ASSERT_EQ(c.current, tile->GetTextureSize());
        EXPECT_EQ(c.expected, m_factory->GetTileTextureSize(tile, m_view.get()));
        Tiles().clear();
    }
}

// Comparisons with NaN are false, so no threshold is reached. The current size does not help
// either: a tile at 256 also drops to 128.
TEST_F(LayerFactoryTextureSize, UnprojectableCornersGiveTheSmallestSize)
{
    // The view's matrices are not computed yet: every corner projects to NaN.
    pz::shared_ptr<CTileRender> tile = AddTile(Id(0, 0, 12));
    // 0 has to come first: both passes use the same tile, and once it has been uploaded at 256 it
    // has a size.
    for (int current : {0, 256}) {
        SCOPED_TRACE(current);
        if (current)
            tile->UploadComponents(current);
        EXPECT_EQ(128, m_factory->GetTileTextureSize(tile, m_view.get()));
    }
}

class LayerFactoryRender : public qortest::LayerFactoryTest {};

// Also writes down the state calls the globe's recorder leaves out; its viewport is (10, 20) 300 x 400.
class StateOrderRecorder : public qortest::GlobeRenderRecorder {
public:
    void SetCullMode(TCullMode mode) override { log.push_back("SetCullMode(" + std::to_string(int(mode)) + ")"); }
    void SetColor(renderer::TColor c) override
    {
        GlobeRenderRecorder::SetColor(c);
        char text[32];
        std::snprintf(text, sizeof text, "SetColor(0x%08x)", unsigned(c.value));
        log.push_back(text);
    }
    void EnableDrawCallBatching() override
    {
        GlobeRenderRecorder::EnableDrawCallBatching();
        log.push_back("EnableDrawCallBatching");
    }
    void DisableDrawCallBatching() override
    {
        GlobeRenderRecorder::DisableDrawCallBatching();
        log.push_back("DisableDrawCallBatching");
    }
    // The method is const but has to write to the log, hence the cast. The rectangle gives edges,
    // so its size is 310 - 10 = 300 by 420 - 20 = 400, as seen in the SetViewport entries.
    void GetViewport(pz::Envelope<int32>& rect) const override
    {
        rect.left = 10;
        rect.top = 20;
        rect.right = 310;
        rect.bottom = 420;
        const_cast<StateOrderRecorder*>(this)->log.push_back("GetViewport");
    }
    void LoadDefaultState() override { log.push_back("LoadDefaultState"); }
};

// Writes into the recorder's own log, so the layer's call appears in sequence with the renderer's.
// It keeps only a reference, so the log must outlive the layer.
class NotingLayer : public ScriptLayer {
public:
    explicit NotingLayer(std::vector<std::string>& log) : m_log(log) {}
    void PostRenderOnScreen(C3DCameraView*, Camera*) override { m_log.push_back("PostRenderOnScreen"); }
    std::vector<std::string>& m_log;
};

TEST_F(LayerFactoryRender, RendererCallsInTheirOrder)
{
    StateOrderRecorder recorder;
    m_factory->Init(m_globe.get(), State(), &recorder, nullptr, nullptr);
    pz::shared_ptr<NotingLayer> layer = pz::make_shared<NotingLayer>(recorder.log);
    layer->m_pCameraSpecific = State();
    m_factory->GetVisibleLayers()->push_back(layer);
    // Drops what Init recorded, so the comparison starts with the first call of Render.
    recorder.log.clear();
    m_factory->Render(m_view.get(), m_camera.get(), nullptr);
    // There are no tiles, so nothing stands between switching batching on and off. The layer's own
    // drawing comes after the viewport is restored and before the default state is loaded, so
    // whatever state it changes does not last beyond the frame.
    const std::vector<std::string> expected = {
        "ResetFlag(4)", "SetFlag(2)", "SetCullMode(0)", "SetColor(0xffffffff)", "SetFlag(4)",
        "EnableDrawCallBatching", "DisableDrawCallBatching", "ResetFlag(4)", "GetViewport",
        "SetColor(0xffffffff)", "EnableShaderAutoselect", "SetViewport(10,20,300,400)", "SetViewport(10,20,300,400)",
        "PostRenderOnScreen", "LoadDefaultState"};
    EXPECT_EQ(expected, recorder.log);
    m_factory->GetVisibleLayers()->clear();
    // The recorder is a local object. The factory has to be pointed back at the fixture's renderer
    // before the recorder is destroyed, or it would be left with a dangling pointer.
    m_factory->Init(m_globe.get(), State(), m_renderer.get(), nullptr, nullptr);
}

// The window for post-rendering is not the one used for loading. Here a maximum of 0 is a real
// bound that admits only level 0, while in loading it means no maximum; and several containers
// give the range 0 to 17 instead of no window.
TEST_F(LayerFactoryRender, SortsTilesDescendingAndPostRendersInTheWindow)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<long, unsigned>>> styles;
        int z;
        int posts;
    } cases[] = {
        {"a maximum of 0 admits level 0", {{{53, 0}}}, 0, 1},
        {"a maximum of 0 shuts level 3 out", {{{53, 0}}}, 3, 0},
        {"below the minimum", {{{52, 5}, {53, 9}}}, 4, 0},
        {"at the maximum", {{{52, 5}, {53, 9}}}, 9, 1},
        {"several containers: 0 to 17", {{{53, 2}}, {{53, 2}}}, 17, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptLayer& layer = AddLayerWithStyles(c.styles);
        State()->SetMapZoomRange(c.z);
        m_factory->Render(m_view.get(), m_camera.get(), nullptr);
        EXPECT_EQ(c.posts, layer.postRenders);
        m_factory->GetVisibleLayers()->clear();
    }

    // The top bit is set, so as a signed number this id would be negative and sort last. In
    // unsigned order it has to come first.
    const uint64 high = 0x8000000000000001ull, low = Id(5, 5, 12), mid = Id(9, 9, 14);
    AddTile(low);
    AddTile(high);
    AddTile(mid);
    GLESAtmosphereRenderer atmosphere(m_renderer.get());
    CLayerFactoryProbe::SetSatellite(*m_factory, false);
    m_factory->Render(m_view.get(), m_camera.get(), &atmosphere);
    EXPECT_TRUE(atmosphere.IsGround());
    // Render sorts the tile list itself, so the order can be read back from it afterwards. The
    // expected order is sorted separately from a copy.
    std::vector<uint64> ids;
    for (auto& t : Tiles())
        ids.push_back(t->GetId());
    std::vector<uint64> sorted = ids;
    std::sort(sorted.begin(), sorted.end(), std::greater<uint64>());
    EXPECT_EQ(sorted, ids);
    EXPECT_EQ(high, ids[0]) << "unsigned order";
    CLayerFactoryProbe::SetSatellite(*m_factory, true);
    m_factory->Render(m_view.get(), m_camera.get(), &atmosphere);
    EXPECT_FALSE(atmosphere.IsGround());
}

// RenderToTexture acts only after a Load and then clears the loaded flag, so one load allows one
// texture step. Regeneration is simply the emptying of a tile's component list, which makes the
// next load choose its components again.
TEST_F(LayerFactoryRender, TextureStepNeedsALoadAndRegenerationForgetsLists)
{
    pz::shared_ptr<CTileRender> one = AddTile(Id(5, 5, 12));
    pz::shared_ptr<CTileRender> two = AddTile(Id(6, 5, 12));
    // A mesh session that only a loaded frame waits for.
    one->GetMeshSession() = pz::ThreadsPool::Instance()->Execute(pz::procedure<void>([] {}));
    // The task is finished here, but its handle stays set. The handle is therefore a clear sign of
    // whether RenderToTexture has dealt with the tile.
    pz::ThreadsPool::Instance()->Wait(one->GetMeshSession(), -1);
    m_factory->RenderToTexture(m_camera.get(), m_view.get());
    EXPECT_TRUE(one->GetMeshSession()) << "nothing without the loaded flag";

    struct Case {
        const char* name;
        uint64 id;
        bool oneEmptied, twoEmptied;
    } cases[] = {
        {"an id no visible tile has", Id(7, 5, 12), false, false},
        {"one tile", Id(6, 5, 12), false, true},
        {"all ones", ~uint64(0), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are refilled before each case, so an empty list can only come from the call
        // under test.
        for (auto& t : Tiles()) {
            t->GetGraphicComponents().clear();
            t->GetGraphicComponents().push_back(pz::make_shared<CountingBuildComponent>());
        }
        m_factory->TriggerTextureRegeneration((unsigned long)c.id);
        EXPECT_EQ(c.oneEmptied, one->GetGraphicComponents().empty());
        EXPECT_EQ(c.twoEmptied, two->GetGraphicComponents().empty());
    }
    Load();
    m_factory->RenderToTexture(m_camera.get(), m_view.get());
    EXPECT_FALSE(one->GetMeshSession());
    EXPECT_FALSE(CLayerFactoryProbe::IsLoaded(*m_factory));
}

} // namespace CLayerFactory_test
} // namespace
