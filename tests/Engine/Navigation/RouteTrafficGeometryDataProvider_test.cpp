// The route traffic tiles over routes decoded from online answers with impacts written on their
// links: the traffic link keys, the tile set with its ancestors and the overlay's notices around
// a build, tiles made on first use, membership of links wholly inside a tile, runs and their
// colour class, thinning, navigation events and a route that is gone.
#include "support/AnsweredRouteSys.h"
#include "support/FlushCounter.h"
#include "support/RouteGeometryTestSupport.h"
#include "support/RouteTrafficOverlay.h"
#include "support/RoutesViewFixture.h"
#include <Engine/Navigation/RouteTrafficGeometryDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/LayerProperties.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {
namespace RouteTrafficGeometryDataProvider_test {

using qortest::AnsweredLink;
using qortest::AnsweredRouteSys;
using qortest::In;
using qortest::kA;
using qortest::kB;
using qortest::kC;
using qortest::LinkIn;
using TProvider = CRouteTrafficGeometryDataProvider;
using TPoints = std::vector<pz::Vec2<int>>;
using TRuns = std::vector<std::pair<uint32, uint32>>;

// The provider with the view's scale set by the test.
using ScaledProvider = qortest::ScaledRouteProvider<TProvider>;

// A traffic link: the link with the impact its traffic evaluation stores (3 - gravity).
struct TrafficLink {
    AnsweredLink link;
    // 0 marks a link without traffic; 3, 2 and 1 lead to the colour classes 0, 1 and 2.
    uint32 impact;
};

// Lists each tile with its parents from level 0 down to its own level, so a tile at level 12
// yields 13 ids. The result is in ascending unsigned order, the form in which the provider's tile
// set is compared.
std::vector<uint32> WithAncestors(std::vector<uint32> tiles)
{
    std::vector<uint32> all;
    for (uint32 tile : tiles)
        for (uint32 level = 0; level <= qttools::TTileIdOps::GetLevel(tile); ++level)
            all.push_back(qttools::TTileIdOps::BuildParentId(tile, level));
    std::sort(all.begin(), all.end());
    // Removing duplicates this way needs the sort above; tiles under one parent bring the same
    // ancestors more than once.
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// Fixture that turns a list of links with impacts into a route and a provider already built over
// it. The helpers below copy what the provider and its tiles return into standard containers, so
// that a whole result can be compared at once.
class RouteTrafficTest : public qortest::RouteTrafficViewTest {
protected:
    // The provider is released before the route it was made for, and both before the base class
    // takes down the view and its overlay.
    void TearDown() override
    {
        m_provider.reset();
        m_route.reset();
        RouteTrafficViewTest::TearDown();
    }

    // Can be called again within a test: route and provider are then replaced, and a reference
    // from an earlier call must not be used any more.
    ScaledProvider& Make(const std::vector<TrafficLink>& links)
    {
        std::vector<AnsweredLink> answered;
        for (const TrafficLink& l : links)
            answered.push_back(l.link);
        m_route = AnsweredRouteSys::Make(answered);
        EXPECT_TRUE(m_route) << "the answer decodes";
        // A failed expectation does not leave the function, so a default route takes the place of
        // the null pointer that is dereferenced below.
        if (!m_route)
            m_route = pz::make_shared<AnsweredRouteSys>();
        std::vector<uint32> impacts;
        for (const TrafficLink& l : links)
            impacts.push_back(l.impact);
        // The impacts must be on the links before BuildQtree, since the build collects the keys
        // and tiles from them; a later change shows only after another build.
        SetImpacts(impacts);
        m_provider = pz::make_shared<ScaledProvider>(m_route);
        m_provider->Init(8, 8);
        m_provider->BuildQtree();
        return *m_provider;
    }
    // Writes the impacts in route order, one per link. If the list is shorter than the route, the
    // remaining links keep the impact they had.
    void SetImpacts(const std::vector<uint32>& impacts)
    {
        const IRouteDescription* description = m_route->GetBaseRoute()->GetDescription();
        size_t i = 0;
        for (IRDIterRLEx it = description->beginRLEx(0, 1, 0), end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
             it != end && i < impacts.size(); ++it, ++i)
            it->SetTrafficImpact(impacts[i]);
    }
    pz::shared_ptr<TProvider::TTile> Built(uint32 tile)
    {
        const dp::TTilePtr made = m_provider->CreateTile(tile);
        EXPECT_TRUE(made) << std::hex << tile;
        if (made)
            m_provider->Process(made, pz::BinMem());
        // The returned pointer shares ownership with the created tile and only views it as the
        // concrete type. If no tile was made, the result is null.
        return pz::shared_ptr<TProvider::TTile>(made, static_cast<TProvider::TTile*>(made.get()));
    }
    // Each pair is a half-open range of link positions in the route: {0, 1} is the first link
    // alone, {0, 3} the first three. A tile without a run list gives an empty result.
    static TRuns Runs(const TProvider::TTile& tile)
    {
        TRuns out;
        if (const pz::shared_ptr<const TProvider::TRuns> runs = tile.GetRuns())
            for (const auto& r : *runs)
                out.emplace_back(r.first, r.second);
        return out;
    }
    // The items of one layer pass: vertices and colour class of each.
    static std::vector<std::pair<TPoints, uint32>> Read(TProvider::TTile& tile)
    {
        std::vector<std::pair<TPoints, uint32>> items;
        const uint32 access = tile.PrepareItemsAccess(nullptr, nullptr, nullptr);
        for (uint32 i = 0; i < tile.GetItemsCount(access); ++i) {
            const auto* item = tile.GetItemAt(i, access);
            // The tile serves as its own item: each index gives back the same object. Vertices and
            // class are therefore copied out before the next index is asked for.
            EXPECT_EQ(item, &tile);
            // Leaves only the loop, so the access opened above is still closed below.
            if (!item)
                break;
            const pz::Vec2<int>* v = item->GetVertices();
            items.emplace_back(v ? TPoints(v, v + item->GetVerticesCount()) : TPoints(), tile.GetTrafficClass());
        }
        tile.DoneItemsAccess(access);
        return items;
    }
    // Keeps the provider's order, so a comparison also checks that the set is sorted.
    std::vector<uint32> TileSet() const
    {
        const pz::deque<uint32> set = m_provider->GetTileSet();
        return std::vector<uint32>(set.begin(), set.end());
    }
    std::vector<uint64> Keys() const
    {
        const pz::vector<uint64> keys = m_provider->GetTrafficLinkKeys();
        return std::vector<uint64>(keys.begin(), keys.end());
    }
    qortest::TilesOverlay& Overlay() { return m_traffic->Overlay(); }

    pz::shared_ptr<AnsweredRouteSys> m_route;
    pz::shared_ptr<ScaledProvider> m_provider;
};

// A straight link at y 100 of the tile, from x0 to x1. With inverse set, the route runs it against
// its direction, which shows as bit 0 of the traffic key.
AnsweredLink Along(uint32 tile, uint32 n, int x0, int x1, bool inverse = false)
{
    AnsweredLink link = LinkIn(tile, n, {In(tile, x0, 100), In(tile, x1, 100)});
    link.inverse = inverse;
    return link;
}

// ---------------------------------------------------------------------------------------------
// Keys, tile set and notices

TEST_F(RouteTrafficTest, KeysAndTileSetOfTrafficLinks)
{
    // A level-0 tile of its own, away from A's root.
    const uint32 root = qttools::TTileIdOps::BuildID(3, 1, 0);
    // With equal ids the push_back below would put the root into the expected set twice.
    ASSERT_NE(root, qttools::TTileIdOps::BuildParentId(kA, 0));
    AnsweredLink atRoot = LinkIn(root, 3, {In(root, 10, 10), In(root, 20, 10)});
    // A low word whose double wraps.
    AnsweredLink wrapping = Along(kA, 0, 2000, 3000);
    // 0x80000003 doubled is 0x100000006; cut to 32 bits it leaves 6, hence the key a | 6. The
    // carry must not reach the tile in the high word.
    wrapping.id = uint64(kA) << 32 | 0x80000003u;
    // The first two links are one link driven in both directions and give two keys, a and a | 1.
    // The link of B has impact 0 and must leave neither a key nor a tile.
    TProvider& provider = Make({{Along(kA, 0, 0, 1000), 2},
                                {Along(kA, 0, 1000, 2000, true), 2},
                                {wrapping, 1},
                                {Along(kB, 1, 0, 1000), 0},
                                {atRoot, 1}});
    // The low word doubled, bit 0 the direction; sorted unsigned, so the root's key comes first.
    const uint64 a = uint64(kA) << 32;
    EXPECT_EQ(Keys(), (std::vector<uint64>{uint64(root) << 32 | 12, a, a | 1, a | 6}));
    std::vector<uint32> expected = WithAncestors({kA});
    expected.push_back(root);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(TileSet(), expected) << "B carries no traffic; the root adds only itself";

    // The misses are chosen close to real keys: a | 2 lies between a | 1 and a | 6, and the key
    // with B's tile belongs to the route's own link that has no traffic.
    const struct {
        uint64 key;
        bool found;
    } links[] = {{a, true}, {a | 1, true}, {a | 2, false}, {uint64(kB) << 32 | 4, false}, {uint64(root) << 32 | 12, true}};
    for (const auto& c : links)
        EXPECT_EQ(provider.IsTrafficLink(c.key), c.found) << std::hex << c.key;
    EXPECT_TRUE(provider.IsTrafficTile(kA));
    EXPECT_FALSE(provider.IsTrafficTile(kB));
}

TEST_F(RouteTrafficTest, OverlayHearsOldTilesBeforeAndNewAfter)
{
    // The overlay asks back at once, as its rebuild does: no lock may be held while it is told.
    std::vector<bool> asked;
    // Each notice records whether A's first link is a traffic link at that very moment, which
    // shows on which side of the key exchange the notice was sent.
    Overlay().m_asking = [this, &asked](const std::vector<unsigned>&) {
        asked.push_back(m_provider && m_provider->IsTrafficLink(uint64(kA) << 32));
    };
    TProvider& provider = Make({{Along(kA, 0, 0, 1000), 1}});
    const std::vector<unsigned> tiles = WithAncestors({kA});
    // The first build has no old tiles to report, so only the notice with the new ones is sent.
    EXPECT_EQ(Overlay().Notices(), (std::vector<std::vector<unsigned>>{tiles}));

    Overlay().Forget();
    SetImpacts({0});
    provider.BuildQtree();
    // The first notice still names the old tiles; the second comes after the exchange and is
    // empty, because no link has traffic any more.
    EXPECT_EQ(Overlay().Notices(), (std::vector<std::vector<unsigned>>{tiles, {}}));
    EXPECT_TRUE(TileSet().empty());
    EXPECT_TRUE(Keys().empty());

    // Without traffic: one notice with an empty list, none before it.
    Overlay().Forget();
    provider.BuildQtree();
    EXPECT_EQ(Overlay().Notices(), (std::vector<std::vector<unsigned>>{{}}));
    EXPECT_FALSE(provider.CreateTile(kA));
    // 77 is a marker: when the provider knows no tile for the id, it must leave the output value
    // alone.
    dp::TTileId cache = 77;
    EXPECT_FALSE(provider.IsTileCached(kA, cache));
    EXPECT_EQ(cache, 77u);

    Overlay().Forget();
    provider.NotifyRouteTrafficLayerVisibilityChanged();
    EXPECT_EQ(Overlay().Notices().size(), 1u);
    // One entry per notice: true after the first build, true and false before and after the
    // exchange of the second, false for the build without traffic and false for the visibility
    // change.
    EXPECT_EQ(asked, (std::vector<bool>{true, true, false, false, false}));
    // The callback holds a reference to the local vector, and TearDown runs after that vector is
    // gone.
    Overlay().m_asking = nullptr;
}

TEST_F(RouteTrafficTest, TilesMadeOnFirstUseAndKeptUntilTheNextBuild)
{
    TProvider& provider = Make({{Along(kA, 0, 0, 1000), 1}});
    const dp::TTilePtr first = provider.CreateTile(kA);
    ASSERT_TRUE(first);
    EXPECT_EQ(provider.CreateTile(kA), first);
    EXPECT_FALSE(provider.CreateTile(kC)) << "outside the set";
    provider.BuildQtree();
    // The old tile is still held by first, so the new one cannot lie at the same address and the
    // pointers really tell them apart.
    EXPECT_NE(provider.CreateTile(kA), first);

    // An id wider than 32 bits with kA in its low word. It is not cached itself, but the provider
    // names kA as the tile to use in its place.
    const uint64 deeper = uint64(0x12345) << 32 | kA;
    const struct {
        dp::TTileId id;
        bool cached;
        dp::TTileId cache;
    } cases[] = {
        {kA, true, kA},
        {qttools::TTileIdOps::BuildParentId(kA, 3), true, qttools::TTileIdOps::BuildParentId(kA, 3)},
        {deeper, false, kA},
        {kC, false, 77},
    };
    // A cached id is returned as itself, ancestors included. For kC, which has no tile in the set,
    // the marker 77 must survive.
    for (const auto& c : cases) {
        dp::TTileId cache = 77;
        EXPECT_EQ(provider.IsTileCached(c.id, cache), c.cached) << std::hex << c.id;
        EXPECT_EQ(cache, c.cache) << std::hex << c.id;
    }
    EXPECT_EQ(provider.GetReduceLevel(), 12u);
    EXPECT_EQ(std::string(provider.GetType().GetPtr()), "route_traffic");
    EXPECT_EQ(provider.GetDataType(), 2);
    EXPECT_EQ(provider.GetDataProvider().get(), static_cast<dp::CDataProvider*>(&provider));
}

// ---------------------------------------------------------------------------------------------
// Membership and runs

TEST_F(RouteTrafficTest, RunsOfLinksWhollyInsideTheTile)
{
    // A and B are neighbours under this level-11 tile, so a link crossing their border can still
    // lie wholly inside it.
    const uint32 parentAB = qttools::TTileIdOps::BuildParentId(kA, 11);
    pz::Envelope<int> a;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(kA, a);
    const int size = a.right - a.left;
    // Two level-0 tiles side by side: the last point of A's root on its east edge, then beyond.
    const uint32 rootA = qttools::TTileIdOps::BuildParentId(kA, 0);
    pz::Envelope<int> r;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(rootA, r);
    // Starts in A and ends 10 units beyond the east edge of A's root tile, so no tile at any level
    // contains both points.
    const AnsweredLink acrossRoots = LinkIn(kA, 9, {In(kA, 10, 10), pz::Vec2<int>(r.right + 10, a.top + 10)});

    // Each row names the tiles to look at and the runs expected in them. In the second row A sees
    // links 0 and 2 as separate runs and B sees link 1, while the parent holds all three and joins
    // them to {0, 3}.
    const struct {
        const char* what;
        std::vector<TrafficLink> links;
        std::vector<std::pair<uint32, TRuns>> runs;
    } cases[] = {
        {"a stretch broken by a link without traffic",
         {{Along(kA, 0, 0, 100), 1}, {Along(kA, 1, 100, 200), 0}, {Along(kA, 2, 200, 300), 1}},
         {{kA, {{0, 1}, {2, 3}}}, {parentAB, {{0, 1}, {2, 3}}}}},
        {"two stretches of A around one of B",
         {{Along(kA, 0, 0, 100), 1}, {Along(kB, 0, 0, 100), 1}, {Along(kA, 1, 200, 300), 1}},
         {{kA, {{0, 1}, {2, 3}}}, {kB, {{1, 2}}}, {parentAB, {{0, 3}}}}},
        {"links of different impacts in a row",
         {{Along(kA, 0, 0, 100), 3}, {Along(kA, 1, 100, 200), 1}},
         {{kA, {{0, 2}}}}},
        {"gravity 3 is no traffic", {{Along(kA, 0, 0, 100), 0}}, {}},
        {"edges included: a link along A's whole width",
         {{LinkIn(kA, 0, {In(kA, 0, 0), In(kA, size, 0)}), 1}},
         {{kA, {{0, 1}}}}},
        {"over the border of A and B: only their parent",
         {{LinkIn(kA, 0, {In(kA, size - 10, 5), In(kB, 10, 5)}), 1}},
         {{kA, {}}, {parentAB, {{0, 1}}}}},
        {"over two root tiles: no tile", {{acrossRoots, 1}}, {{kA, {}}, {parentAB, {}}, {rootA, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Make(c.links);
        // A row without tiles expects that the build found no traffic at all, so even the
        // ancestors must be missing.
        if (c.runs.empty()) {
            EXPECT_TRUE(TileSet().empty());
        }
        // Built expects a tile even where the runs are empty. A link across a border puts its tile
        // into the set, but the link's points decide whether the tile shows it.
        for (const auto& expected : c.runs)
            EXPECT_EQ(Runs(*Built(expected.first)), expected.second) << std::hex << expected.first;
    }
}

TEST_F(RouteTrafficTest, ItemTakesTheClassOfItsLastLinkAndItsColour)
{
    // The class is 3 minus the impact in unsigned arithmetic: 3 - 1 = 2, and 3 - 0xFFFFFFFF wraps
    // round to 4.
    const struct {
        uint32 impact;
        uint32 cls;
    } cases[] = {{3, 0}, {2, 1}, {1, 2}, {0xFFFFFFFFu, 4}};
    for (const auto& c : cases) {
        // Every link before the last one is of another class.
        Make({{Along(kA, 0, 0, 100), c.impact == 3 ? 1u : 3u}, {Along(kA, 1, 100, 200), c.impact}});
        const pz::shared_ptr<TProvider::TTile> tile = Built(kA);
        const auto items = Read(*tile);
        // Links of different impact still form one run, so there is one item; the assertion also
        // guards the access to items[0] below.
        ASSERT_EQ(items.size(), 1u) << c.impact;
        EXPECT_EQ(items[0].second, c.cls) << c.impact;

        TLineProperties line;
        // Both colours start with values that are easy to recognise, so it shows which field was
        // written and which was left alone.
        line.m_color = 0x12345678u;
        line.m_borderColor = 0x0BADF00Du;
        // Read has closed its access, so a new one is opened: the item must be selected again
        // before UpdateProperties takes the class from it.
        const uint32 access = tile->PrepareItemsAccess(nullptr, nullptr, nullptr);
        m_provider->UpdateProperties(*tile->GetItemAt(0, access), 0, line);
        tile->DoneItemsAccess(access);
        EXPECT_EQ(line.m_color, CTrafficParamsEx::Instance().GetColor(c.cls, 0)) << c.impact;
        EXPECT_EQ(line.m_borderColor, 0x0BADF00Du) << "the rest of the style untouched";
    }
    // Distinct colours per class; classes beyond the table have none.
    std::vector<uint32> colours;
    for (uint32 cls = 0; cls <= 4; ++cls)
        colours.push_back(CTrafficParamsEx::Instance().GetColor(cls, 0));
    std::sort(colours.begin(), colours.end());
    // In sorted order equal colours would be neighbours; unique returns the end only if there are
    // none.
    EXPECT_EQ(std::unique(colours.begin(), colours.end()), colours.end());
    EXPECT_EQ(CTrafficParamsEx::Instance().GetColor(5, 0), 0u);
}

TEST_F(RouteTrafficTest, VerticesThinnedAtTheViewsScale)
{
    // Steps of 32 units are a third of a pixel's threshold at factor 1; 100 units are beyond it.
    const AnsweredLink link = LinkIn(kA, 0, {In(kA, 0, 0), In(kA, 32, 0), In(kA, 64, 0), In(kA, 164, 0), In(kA, 196, 0)});
    ScaledProvider& provider = Make({{link, 1}});
    const pz::shared_ptr<TProvider::TTile> tile = Built(kA);
    EXPECT_EQ(Read(*tile)[0].first.size(), 5u) << "without a valid factor every vertex";
    // The scale is set after the tile was filled, and the same tile then returns fewer points:
    // thinning happens when an item is read, not in Process.
    provider.m_wts = 1.f;
    provider.m_wtsValid = true;
    // The points at 32 and 64 are too near the kept point 0 and drop out, 164 is far enough, and
    // 196 stays as the end of the line although it is only 32 from 164.
    EXPECT_EQ(Read(*tile)[0].first, (TPoints{In(kA, 0, 0), In(kA, 164, 0), In(kA, 196, 0)}));
}

// ---------------------------------------------------------------------------------------------
// Navigation and lifetime

TEST_F(RouteTrafficTest, RouteUpdatedEventRebuildsAndFlushes)
{
    TProvider& provider = Make({{Along(kA, 0, 0, 100), 1}});
    qortest::FlushCounter flushes;
    provider.AddListener(&flushes);
    // Make has already built once, so the count is compared with this start value.
    const unsigned builds = provider.GetBuildCount();
    // An event other than the route update must neither build nor flush.
    provider.NavigationEventsListener(2, nullptr, 0);
    EXPECT_EQ(provider.GetBuildCount(), builds);
    EXPECT_EQ(flushes.flushes, 0);
    // The changed impact is picked up only by the build that the event starts, so the empty keys
    // below prove that the route was really read again.
    SetImpacts({0});
    provider.NavigationEventsListener(TProvider::kEventRouteUpdated, nullptr, 0);
    EXPECT_EQ(provider.GetBuildCount(), builds + 1);
    EXPECT_EQ(flushes.flushes, 1);
    EXPECT_TRUE(Keys().empty());
    // The counter is a local object, while the provider lives until TearDown.
    provider.RemoveListener(&flushes);
}

TEST_F(RouteTrafficTest, RouteGoneServesNothing)
{
    TProvider& provider = Make({{Along(kA, 0, 0, 100), 1}});
    const pz::shared_ptr<TProvider::TTile> tile = Built(kA);
    // The provider does not keep the route alive, so dropping the test's pointer ends it while the
    // provider and a filled tile remain.
    m_route.reset();
    EXPECT_FALSE(provider.IsTrafficLink(uint64(kA) << 32));
    EXPECT_FALSE(provider.IsTrafficTile(kA));
    EXPECT_TRUE(Keys().empty());
    EXPECT_FALSE(provider.CreateTile(kA));
    const uint32 access = tile->PrepareItemsAccess(nullptr, nullptr, nullptr);
    // The tile was filled while the route existed, yet it must give no item now. The access is
    // opened and closed as usual all the same.
    EXPECT_EQ(tile->GetItemAt(0, access), nullptr);
    tile->DoneItemsAccess(access);
}

} // namespace RouteTrafficGeometryDataProvider_test
} // namespace
