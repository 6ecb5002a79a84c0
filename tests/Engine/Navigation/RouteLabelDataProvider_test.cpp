/*
 * Tests where a route's labels are placed, when they are rebuilt and how they are tiled and
 * styled. Fake routes with links of known length go into the current view's collection, and a
 * provider made for one of them compares its links with those of its siblings, the other labelled
 * routes there. It picks a stretch that no sibling uses and puts labels at half, a quarter and
 * three quarters of it. Links made from lengths lie end to end along x, so a label's x is the
 * stretch's start plus the distance. Routes have to be shown before the check that should see
 * them.
 */
#include "support/RoutesViewFixture.h"
#include <Engine/Navigation/RouteDataProviderSys.h>
#include <Icon/IconImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/Labels/LabelRecords.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteLabelDataProvider_test {

using qortest::FakeRouteSys;
using TLinks = std::vector<std::pair<uint64, uint32>>;
using TRoutes = qorImpl::CRoutesCollection;

// Helpers for the label tests. The two list helpers keep the provider's label order, which is
// half, quarter, three quarters, so the expected lists below are not sorted by x.
class RouteLabelTest : public qortest::RoutesViewTest {
protected:
    pz::shared_ptr<CRouteLabelDataProvider> Provider(const pz::shared_ptr<FakeRouteSys>& route)
    {
        pz::shared_ptr<CRouteLabelDataProvider> provider = pz::make_shared<CRouteLabelDataProvider>(route);
        // The forced check collects the siblings and builds the labels at once. Routes that should
        // count as siblings must be shown before this; a provider made without it knows no
        // siblings until its first check.
        provider->CheckSiblingsConfig(true);
        return provider;
    }
    // The label objects, by identity: a rebuild makes new ones.
    static std::vector<const void*> Made(const CRouteLabelDataProvider& provider)
    {
        // These addresses are compared and not read. A freed label's address may be reused, so a
        // test that compares two sets has to hold the first labels while the second are made.
        std::vector<const void*> made;
        for (const auto& label : provider.GetLabels())
            made.push_back(label.get());
        return made;
    }
    static std::vector<int> Xs(const CRouteLabelDataProvider& provider)
    {
        std::vector<int> xs;
        for (const auto& label : provider.GetLabels())
            xs.push_back(label->GetPos().x);
        return xs;
    }
};

// ---------------------------------------------------------------------------------------------
// Where the labels go

TEST_F(RouteLabelTest, AloneThreeLabelsAtHalfQuarterAndThreeQuarters)
{
    auto route = FakeRouteSys::Make({{1, 300}, {2, 500}, {3, 201}});
    Show(route);
    auto provider = Provider(route);
    // d = 1001: 500, 250 and 3003 >> 2 = 750, all from the first link, in that order.
    EXPECT_EQ(Xs(*provider), (std::vector<int>{500, 250, 750}));
    // One placement query per label. The distances count from link 0 even when the point lies on a
    // later link: 500 is already past the 300 m of the first.
    ASSERT_EQ(route->m_calls.size(), 3u);
    for (const auto& call : route->m_calls)
        EXPECT_EQ(call.fromLink, 0);
}

TEST_F(RouteLabelTest, ThreeTimesTheLengthWrapsIn32Bits)
{
    // 3 * 2000000000 = 6000000000 does not fit in 32 bits and leaves 1705032704, a quarter of
    // which is 426258176. Doing the product in 64 bits would give 1500000000 and fail here.
    auto route = FakeRouteSys::Make({{1, 2000000000u}}, pz::Vec2<int>(-500000000, 0));
    Show(route);
    auto provider = Provider(route);
    ASSERT_EQ(route->m_calls.size(), 3u);
    EXPECT_EQ(route->m_calls[0].distance, 1000000000);
    EXPECT_EQ(route->m_calls[1].distance, 500000000);
    EXPECT_EQ(route->m_calls[2].distance, 426258176) << "(3 * 2e9 mod 2^32) >> 2";
}

TEST_F(RouteLabelTest, AnUnplaceableDistanceDropsOnlyItsLabel)
{
    auto route = FakeRouteSys::Make({{1, 1000}});
    // For d = 1000 the quarter point is 250, which the fake refuses. The labels after it move up,
    // so a label's index tells its place on the stretch only when none was dropped.
    route->m_unplaceable = {250};
    Show(route);
    auto provider = Provider(route);
    EXPECT_EQ(Xs(*provider), (std::vector<int>{500, 750}));
}

TEST_F(RouteLabelTest, ForkedRoutesAreLabelledOnlyAfterTheFork)
{
    auto a = FakeRouteSys::Make({{1, 100}, {2, 100}, {3, 100}, {10, 400}, {11, 400}});
    auto b = FakeRouteSys::Make({{1, 100}, {2, 100}, {3, 100}, {20, 1000}});
    // Both routes go into the collection before either provider is made, because a provider's
    // forced check takes its siblings from what is shown at that moment.
    Show(a);
    Show(b);
    auto pa = Provider(a);
    auto pb = Provider(b);
    // a's own part starts at x 300, 800 m long; b's at 300, 1000 m.
    EXPECT_EQ(Xs(*pa), (std::vector<int>{700, 500, 900}));
    EXPECT_EQ(Xs(*pb), (std::vector<int>{800, 550, 1050}));
    // fromLink is an index into the route's links, not a link id: 3 is the first link after the
    // three shared ones, and the distances count from its start.
    for (const auto& call : a->m_calls)
        EXPECT_EQ(call.fromLink, 3);
}

TEST_F(RouteLabelTest, IdenticalRoutesGetNoLabel)
{
    // With both links shared there is no stretch left to label. This holds from either side;
    // neither route takes precedence over the other.
    auto a = FakeRouteSys::Make({{1, 100}, {2, 100}});
    auto b = FakeRouteSys::Make({{1, 100}, {2, 100}});
    Show(a);
    Show(b);
    EXPECT_TRUE(Provider(a)->GetLabels().empty());
    EXPECT_TRUE(Provider(b)->GetLabels().empty());
}

// The first stretch, when it ends at a shared link, must be more than a tenth of the route's
// (remaining) distance; the middle and last stretches are labelled whatever their length.
TEST_F(RouteLabelTest, OnlyTheFirstStretchBeforeASharedLinkNeedsATenth)
{
    // The sibling uses links 1 and 2, so the other ids are the route's own. A total of 1000 sets
    // the limit at 100, and the limit is strict: 100 m gets no label, 101 m does. Remaining parts
    // of 500 and 400 lower it to 90, so the same 100 m is labelled. In the last row the first 10 m
    // fail, and the 10 m between the shared links are labelled instead.
    const struct {
        const char* name;
        TLinks own;
        uint32 remaining[2]; // 0, 0: the sum of the links
        size_t labels;
    } cases[] = {
        {"first stretch of exactly a tenth", {{30, 100}, {1, 900}}, {0, 0}, 0},
        {"first stretch just over a tenth", {{30, 101}, {1, 899}}, {0, 0}, 3},
        {"remaining distance counts, both parts", {{30, 100}, {1, 900}}, {500, 400}, 3},
        {"remaining parts summed", {{30, 100}, {1, 900}}, {500, 500}, 0},
        {"a short middle stretch", {{1, 900}, {40, 10}, {2, 900}}, {0, 0}, 3},
        {"a short stretch into the destination", {{1, 990}, {41, 10}}, {0, 0}, 3},
        {"a short first and a middle stretch", {{30, 10}, {1, 900}, {42, 10}, {2, 80}}, {0, 0}, 3},
    };
    for (const auto& c : cases) {
        // The collection outlives a row. A route left over from the row before would be one more
        // sibling and could change the stretch.
        Routes().RemoveAll();
        auto own = FakeRouteSys::Make(c.own);
        if (c.remaining[0] || c.remaining[1])
            own->SetRemainingParts(c.remaining[0], c.remaining[1]);
        auto sibling = FakeRouteSys::Make({{1, 900}, {2, 900}});
        Show(own);
        Show(sibling);
        EXPECT_EQ(Provider(own)->GetLabels().size(), c.labels) << c.name;
    }
}

TEST_F(RouteLabelTest, AOneMetreStretchPutsItsLabelsAtItsStart)
{
    // For d = 1 the half, the quarter and 3 >> 2 all come out as 0, so the three labels meet at x
    // 500, the start of link 40, whose index is 1.
    auto own = FakeRouteSys::Make({{1, 500}, {40, 1}, {2, 500}});
    auto sibling = FakeRouteSys::Make({{1, 500}, {2, 500}});
    Show(own);
    Show(sibling);
    auto provider = Provider(own);
    EXPECT_EQ(Xs(*provider), (std::vector<int>{500, 500, 500}));
    for (const auto& call : own->m_calls) {
        EXPECT_EQ(call.distance, 0);
        EXPECT_EQ(call.fromLink, 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Siblings

TEST_F(RouteLabelTest, RoutesThatAreNoSiblingsShareNothing)
{
    // The other route has the same links as this one, so as a sibling it would leave no label at
    // all. The full set at 400, 200 and 600 for d = 800 therefore shows that it was passed over.
    const struct {
        const char* name;
        const char16_t* text;
        // A null list and an empty one are separate cases, as neither may count as a label when
        // there is no text.
        bool emptyIconList;
        void (*spoil)(FakeRouteSys& route);
    } cases[] = {
        {"no text, no icons", nullptr, false, [](FakeRouteSys&) {}},
        {"no text, an empty icon list", nullptr, true, [](FakeRouteSys&) {}},
        {"not ready", u"other", false, [](FakeRouteSys& r) { r.SetReady(false); }},
        {"a range", u"other", false,
         [](FakeRouteSys& r) {
             qorImpl::CListImpl<int, int> ranges;
             ranges.AppendItem(600);
             r.GetPreferences().SetRouteRanges(ranges, 100);
         }},
        {"a draft", u"other", false,
         [](FakeRouteSys& r) { r.GetPreferences().SetResultDetails(qor::ERouteResultDetails_Draft); }},
    };
    for (const auto& c : cases) {
        Routes().RemoveAll();
        auto own = FakeRouteSys::Make({{1, 400}, {2, 400}});
        auto other = FakeRouteSys::Make({{1, 400}, {2, 400}});
        Show(own);
        // The route is changed before it is shown, so the provider's check meets it in its final
        // state.
        c.spoil(*other);
        TRoutes::TIconList none;
        ASSERT_EQ(qortest::ShowRoute(Routes(), other, c.text, c.emptyIconList ? &none : nullptr), 0) << c.name;
        auto provider = Provider(own);
        EXPECT_TRUE(provider->GetSiblings().empty()) << c.name;
        EXPECT_EQ(Xs(*provider), (std::vector<int>{400, 200, 600})) << c.name;
    }
    // With icons only, the route is labelled, hence a sibling.
    Routes().RemoveAll();
    auto own = FakeRouteSys::Make({{1, 400}});
    auto other = FakeRouteSys::Make({{1, 400}});
    Show(own);
    TRoutes::TIconList icons;
    qortest::FillIcons(icons, {pz::make_shared<icon::CProtofileIcon>()});
    ASSERT_EQ(qortest::ShowRoute(Routes(), other, nullptr, &icons), 0);
    EXPECT_EQ(Provider(own)->GetSiblings().size(), 1u);
}

TEST_F(RouteLabelTest, UnforcedCheckRebuildsOnlyForAChangedSet)
{
    // The positions tell which siblings were used, as b shares the front link and c the back one.
    // With b alone the stretch is 400 to 1200, giving 800, 600 and 1000; with both it is 400 to
    // 800; with c alone it is 0 to 800.
    auto own = FakeRouteSys::Make({{1, 400}, {2, 400}, {3, 400}});
    auto b = FakeRouteSys::Make({{1, 400}});
    auto c = FakeRouteSys::Make({{3, 400}});
    Show(own);
    Show(b);
    auto provider = Provider(own);
    const auto kept = provider->GetLabels(); // no address of theirs can come back
    auto labels = Made(*provider);
    ASSERT_EQ(labels.size(), 3u);

    provider->CheckSiblingsConfig(false);
    EXPECT_EQ(Made(*provider), labels) << "same set: no rebuild";

    Show(c); // one more: a member missing from the set
    provider->CheckSiblingsConfig(false);
    EXPECT_EQ(provider->GetSiblings().size(), 2u);
    EXPECT_EQ(Xs(*provider), (std::vector<int>{600, 500, 700}));

    qortest::HideRoute(Routes(), b); // one fewer: the count differs
    provider->CheckSiblingsConfig(false);
    EXPECT_EQ(Xs(*provider), (std::vector<int>{400, 200, 600}));

    // No check runs between these two steps, so the provider goes from c to b with the count
    // staying at 1. Comparing counts alone would miss the change.
    qortest::HideRoute(Routes(), c); // same count, another member
    Show(b);
    provider->CheckSiblingsConfig(false);
    ASSERT_EQ(provider->GetSiblings().size(), 1u);
    EXPECT_EQ(provider->GetSiblings()[0].get(), b.get());
    EXPECT_EQ(Xs(*provider), (std::vector<int>{800, 600, 1000}));
}

TEST_F(RouteLabelTest, WithoutACurrentViewTheRebuildKeepsTheSet)
{
    auto own = FakeRouteSys::Make({{1, 400}, {2, 400}});
    auto b = FakeRouteSys::Make({{1, 400}});
    Show(own);
    Show(b);
    auto provider = Provider(own);
    const auto kept = provider->GetLabels(); // no address of theirs can come back
    auto labels = Made(*provider);
    // Without a current view there is no collection to read, so the set can be neither compared
    // nor replaced. Link 1 stays shared, and the 400 m from x 400 give 600, 500 and 700.
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
    provider->CheckSiblingsConfig(false);
    EXPECT_NE(Made(*provider), labels) << "rebuilt";
    EXPECT_EQ(Xs(*provider), (std::vector<int>{600, 500, 700})) << "still against b";
    ASSERT_EQ(provider->GetSiblings().size(), 1u);
}

// Siblings and the route are held weakly: a sibling that left the collection and died shares
// nothing, even in a rebuild that walks the kept set.
TEST_F(RouteLabelTest, AGoneSiblingSharesNothing)
{
    auto own = FakeRouteSys::Make({{1, 400}, {2, 400}});
    auto b = FakeRouteSys::Make({{1, 400}});
    Show(own);
    Show(b);
    auto provider = Provider(own);
    ASSERT_EQ(Xs(*provider), (std::vector<int>{600, 500, 700}));
    qortest::HideRoute(Routes(), b);
    b.reset();
    // By now both the collection and the test have let go of b. With no view the check cannot
    // collect a new set, so the rebuild meets the dead entry in the old one and link 1 counts as
    // the route's own again.
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
    provider->CheckSiblingsConfig(false);
    EXPECT_EQ(Xs(*provider), (std::vector<int>{400, 200, 600}));
    EXPECT_TRUE(provider->GetSiblings().empty());
}

TEST_F(RouteLabelTest, AProviderWhoseRouteIsGoneHasNoLabels)
{
    auto own = FakeRouteSys::Make({{1, 400}});
    Show(own);
    auto provider = Provider(own);
    ASSERT_EQ(provider->GetLabels().size(), 3u);
    // This copy keeps the label alive after the rebuild below has dropped it from the provider's
    // list.
    auto label = provider->GetLabels()[0];
    qortest::HideRoute(Routes(), own);
    own.reset();
    provider->BuildQtree();
    EXPECT_TRUE(provider->GetLabels().empty());
    // Starts at 1 so that the 0 checked below must have been written by the call.
    dp::TTileId best = 1;
    EXPECT_FALSE(provider->IsTileCached(qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(0, 0), 0), best));
    EXPECT_EQ(best, 0u);
    EXPECT_EQ(std::u16string(label->GetText()), u"") << "a label kept by a layer reads no route";
    EXPECT_EQ(label->GetIcon(), nullptr);
    EXPECT_EQ(std::string(provider->GetType().GetPtr()), "route_label_car_secondary");
}

// ---------------------------------------------------------------------------------------------
// Tiles

TEST_F(RouteLabelTest, ALabelOnATilesRightOrBottomEdgeBelongsToTheNeighbour)
{
    const int side = int(qttools::CQTOps::m_QTDefs.GetTileSide(0));
    const int edgeX = qttools::CQTDef::Qtree_Left + side;
    const int edgeY = qttools::CQTDef::Qtree_Top + side;
    for (bool vertical : {false, true}) {
        Routes().RemoveAll();
        // 200 m whose middle lies on the edge; the quarter before it, three quarters past it.
        pz::shared_ptr<FakeRouteSys> route;
        // The vertical link is built by hand because Make lays links along x. The 1000 on the
        // other axis keeps the points away from the tile's corner, so one edge is tested at a
        // time.
        if (vertical) {
            route = FakeRouteSys::New();
            route->m_links.emplace_back(1, 200, pz::Vec2<int>(edgeX - 1000, edgeY - 100),
                                        pz::Vec2<int>(edgeX - 1000, edgeY + 100));
        } else {
            route = FakeRouteSys::Make({{1, 200}}, pz::Vec2<int>(edgeX - 100, edgeY - 1000));
        }
        Show(route);
        auto provider = Provider(route);
        const auto labels = provider->GetLabels();
        ASSERT_EQ(labels.size(), 3u);
        // labels[1] is the quarter point, 50 m before the edge, and labels[0] is the middle,
        // exactly on it. Both tile ids come from the points themselves, so filling a tile has to
        // agree with GetTileId about edges.
        const uint32 before = qttools::CQTOps::m_QTDefs.GetTileId(labels[1]->GetPos(), 0);
        const uint32 after = qttools::CQTOps::m_QTDefs.GetTileId(labels[0]->GetPos(), 0);
        ASSERT_NE(before, after);
        auto first = provider->CreateTile(before);
        auto second = provider->CreateTile(after);
        // The payload is empty because the items come from the provider's own labels and not from
        // tile data.
        provider->Process(first, pz::BinMem());
        provider->Process(second, pz::BinMem());
        auto& a = static_cast<CRouteLabelDataProvider::TTile&>(*first);
        auto& b = static_cast<CRouteLabelDataProvider::TTile&>(*second);
        ASSERT_EQ(a.GetItemsCount(0), 1u) << (vertical ? "bottom edge" : "right edge");
        EXPECT_EQ(a.GetItemAt(0, 0), labels[1]);
        ASSERT_EQ(b.GetItemsCount(0), 2u);
        EXPECT_EQ(b.GetItemAt(0, 0), labels[0]) << "the edge's label, in label order";
        EXPECT_EQ(b.GetItemAt(1, 0), labels[2]);
        // An index past the item count gives null.
        EXPECT_FALSE(b.GetItemAt(2, 0));
    }
}

TEST_F(RouteLabelTest, OnlyLabelledLevel0TilesAreCached)
{
    auto route = FakeRouteSys::Make({{1, 400}});
    Show(route);
    auto provider = Provider(route);
    const pz::Vec2<int> at(200, 0);
    const uint32 root = qttools::CQTOps::m_QTDefs.GetTileId(at, 0);
    const uint32 deep = qttools::CQTOps::m_QTDefs.GetTileId(at, 3);
    const uint32 elsewhere = qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(-500000000, -200000000), 3);
    // A deeper tile over the labels is not cached itself but names the level 0 tile that holds
    // them as the best one to use. A tile away from the labels gives 0.
    const struct {
        uint32 id;
        bool cached;
        dp::TTileId best;
    } cases[] = {{deep, false, root}, {root, true, root}, {elsewhere, false, 0}};
    for (const auto& c : cases) {
        // A value that no row expects, so a result left unwritten would show.
        dp::TTileId best = 12345;
        EXPECT_EQ(provider->IsTileCached(c.id, best), c.cached) << std::hex << c.id;
        EXPECT_EQ(best, c.best) << std::hex << c.id;
    }
}

TEST_F(RouteLabelTest, ProcessFillsATileOnce)
{
    auto route = FakeRouteSys::Make({{1, 400}});
    Show(route);
    auto provider = Provider(route);
    const uint32 root = qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(0, 0), 0);
    auto tile = provider->CreateTile(root);
    EXPECT_EQ(provider->CreateTile(root), tile) << "the stored tile";
    provider->Process(tile, pz::BinMem());
    // The second call must not append, or the count would be 6. Since CreateTile hands out the
    // stored tile again, one tile can pass through here more than once.
    provider->Process(tile, pz::BinMem());
    EXPECT_EQ(static_cast<CRouteLabelDataProvider::TTile&>(*tile).GetItemsCount(0), 3u);
}

TEST_F(RouteLabelTest, ChangedLabelledRoutesMoveTheLabelsAtTheNextTileQuery)
{
    auto own = FakeRouteSys::Make({{1, 400}, {2, 400}});
    auto b = FakeRouteSys::Make({{1, 400}});
    Show(own);
    Show(b);
    // Made without the Provider helper, so no sibling check has run and link 1 still counts as the
    // route's own. The tile query below runs the check itself, and the labels move behind link 1.
    auto provider = pz::make_shared<CRouteLabelDataProvider>(own);
    provider->BuildQtree();
    EXPECT_EQ(Xs(*provider), (std::vector<int>{400, 200, 600})) << "no siblings known yet";
    dp::TTileId best = 0;
    provider->IsTileCached(qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(0, 0), 0), best);
    EXPECT_EQ(Xs(*provider), (std::vector<int>{600, 500, 700}));
    // b stays in the collection and only its text goes, so the sibling set can shrink without a
    // route being removed.
    Show(b, u""); // b loses its label
    provider->IsTileCached(qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(0, 0), 0), best);
    EXPECT_EQ(Xs(*provider), (std::vector<int>{400, 200, 600}));
}

// ---------------------------------------------------------------------------------------------
// Items and style

TEST_F(RouteLabelTest, ItemsReadTheCurrentViewAtEachCall)
{
    auto route = FakeRouteSys::Make({{1, 400}});
    Show(route, u"12 min");
    auto provider = Provider(route);
    auto label = provider->GetLabels()[0];
    EXPECT_EQ(std::u16string(label->GetText()), u"12 min");
    EXPECT_EQ(label->GetIcon(), nullptr);
    EXPECT_TRUE(label->GetIcons().empty());
    EXPECT_TRUE(label->IsSelectable());
    EXPECT_FALSE(label->AllowTSOLFilter());
    EXPECT_EQ(label->GetOverlapPolicy(), 1);

    auto first = pz::make_shared<icon::CProtofileIcon>();
    auto second = pz::make_shared<icon::CProtofileIcon>();
    TRoutes::TIconList icons;
    qortest::FillIcons(icons, {first, second});
    ASSERT_EQ(qortest::ShowRoute(Routes(), route, u"11 min", &icons), 0);
    EXPECT_EQ(std::u16string(label->GetText()), u"11 min") << "no rebuild needed";
    // GetIcon gives the first of the icons, while GetIcons gives both in the order they were
    // shown.
    EXPECT_EQ(label->GetIcon(), first.get());
    ASSERT_EQ(label->GetIcons().size(), 2u);
    EXPECT_EQ(icon::IIconBase::GetProtofileIcon(label->GetIcons()[1].get()), second.get()) << "shared, not copied";

    qorImpl::SDK::SetCurrentMapView(nullptr, false);
    EXPECT_EQ(std::u16string(label->GetText()), u"");
    EXPECT_EQ(label->GetIcon(), nullptr);
}

TEST_F(RouteLabelTest, StyleNameByTransportModeAndMainRoute)
{
    // Modes 0 and 1 share the car styles. One provider serves the whole table without a rebuild,
    // so the name has to be worked out from the route's present mode and rank at each call.
    const struct {
        int mode;
        const char* primary;
        const char* secondary;
    } cases[] = {
        {0, "route_label_car_primary", "route_label_car_secondary"},
        {1, "route_label_car_primary", "route_label_car_secondary"},
        {2, "route_label_pedestrian_primary", "route_label_pedestrian_secondary"},
        {3, "route_label_bike_primary", "route_label_bike_secondary"},
        {4, "route_label_pt_primary", "route_label_pt_secondary"},
    };
    auto route = FakeRouteSys::Make({{1, 400}});
    auto other = FakeRouteSys::Make({{2, 400}});
    Show(route);
    Show(other);
    auto provider = Provider(route);
    EXPECT_EQ(provider->GetDataType(), 7);
    EXPECT_EQ(provider->GetReduceLevel(), 0);
    EXPECT_EQ(provider->GetDataProvider().get(), provider.get());
    for (const auto& c : cases) {
        route->GetPreferences().SetTransportMode(qor::ERouteTransportMode(c.mode));
        ASSERT_EQ(Routes().SetMainRoute(Routes().GetIndex(qorImpl::CRoute(route))), 0);
        EXPECT_TRUE(provider->IsMainRoute());
        EXPECT_EQ(std::string(provider->GetType().GetPtr()), c.primary);
        ASSERT_EQ(Routes().SetMainRoute(Routes().GetIndex(qorImpl::CRoute(other))), 0);
        EXPECT_EQ(std::string(provider->GetType().GetPtr()), c.secondary);
    }
}

TEST_F(RouteLabelTest, RenderSettingsOverrideTheStyleWhenSet)
{
    auto route = FakeRouteSys::Make({{1, 400}});
    Show(route);
    auto provider = Provider(route);
    auto label = provider->GetLabels()[0];
    TSymbolProperties style;
    style.m_textSize = 11;
    style.m_iconSize = 22;
    style.m_textColor = 0x33;
    style.m_iconColor = 0x44;
    provider->UpdateProperties(*label, 10, style);
    EXPECT_EQ(style.m_textSize, 11) << "no render settings: the style stays";

    // Splits the number lowest byte first: 0x11223344 becomes (0x44, 0x33, 0x22, 0x11). The
    // expected colours are the same numbers, so they have to be packed back in that order.
    const auto colour = [](uint32 v) { return qor::Rgba(uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)); };
    // Sizes become 160 * mm / 25.4, so 3 mm give about 18.9 and 5 mm about 31.5. The long divisor
    // is 25.4 as a float widened to double, which the exact comparison needs. In the second row a
    // colour of 0 and a size of 0 or -1 count as not set and leave the style's value.
    const struct {
        uint32 inner, text;
        double textSizeMM, imageSizeMM;
        double textSize, iconSize;
        uint32 textColor, fillColor;
    } cases[] = {
        {0x11223344, 0x55667788, 3.0, 5.0, 160 * 3.0 / 25.399999618530273, 160 * 5.0 / 25.399999618530273,
         0x55667788u, 0x11223344u},
        {0, 0, 0, -1.0, 11, 22, 0x33u, 0x44u},
    };
    for (const auto& c : cases) {
        qor::RouteRenderSettings settings;
        settings.innerColor = colour(c.inner);
        settings.textColor = colour(c.text);
        settings.textSizeMM = c.textSizeMM;
        settings.imageSizeMM = c.imageSizeMM;
        ASSERT_EQ(qortest::ShowRoute(Routes(), route, u"label", nullptr, settings), 0);
        // A new copy for each row. Otherwise the first row's values would still be there when the
        // second shows that unset settings change nothing.
        TSymbolProperties out = style;
        provider->UpdateProperties(*label, 10, out);
        EXPECT_EQ(out.m_textSize, c.textSize);
        EXPECT_EQ(out.m_iconSize, c.iconSize);
        EXPECT_EQ(out.m_textColor, c.textColor);
        EXPECT_EQ(out.m_iconColor, c.fillColor);
    }
}

} // namespace RouteLabelDataProvider_test
} // namespace
