// The route waypoint tiles over a route with waypoints and a counting icon database: type and own
// icons and how often the database is asked, the icon the render settings choose, level-0 tiles
// and the boundary between them, the cached tile ids, the layer kind and the waypoint text style.
#include "support/RouteWaypointsFixture.h"
#include "support/ShownRoutes.h"
#include <Engine/Navigation/RouteWaypointsDataProvider.h>
#include <Icon/IconImpl.h>
#include <Icon/IconService.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Routing/Module/RouteWaypoint.h>
#include <Routing/RoutingParams.h>
#include <Sphere/Labels/LabelRecords.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteWaypointsDataProvider_test {

using TProvider = CRouteWaypointsDataProvider;
using Settings = qor::RouteRenderSettings;

// The ids the database does not know; every ask is counted.
struct IconAsks {
    // Number of requests per icon id, including those that got no icon.
    std::map<unsigned, int> asked;
    std::vector<unsigned> unknown;
};

// One waypoint of a test route. The type selects the type icon, while icon is the id of the
// waypoint's own icon.
struct Stop {
    pz::Vec2<int> position;
    int type;
    unsigned icon;
    const char16_t* name;
};

// Fixture that plays the icon database and builds a provider over a list of stops. The route
// belongs to the base fixture, and the view's collection knows it only after ShowWith.
class RouteWaypointsTest : public qortest::RouteWaypointsViewTest {
protected:
    qor::IIcon* MakeIcon(unsigned id) override
    {
        // Counted before the lookup, so that a request answered with null is counted too.
        ++m_asks.asked[id];
        for (unsigned u : m_asks.unknown)
            if (u == id)
                return nullptr;
        return new icon::IconImpl(id);
    }
    void TearDown() override
    {
        m_provider.reset();
        RouteWaypointsViewTest::TearDown();
    }

    // Replaces route and provider on each call; a reference from an earlier call must not be used
    // afterwards.
    TProvider& Make(const std::vector<Stop>& stops)
    {
        m_route = qortest::FakeRouteSys::New();
        for (const Stop& stop : stops)
            EXPECT_TRUE(AddWaypoint(*m_route, stop.position, stop.type, stop.icon, stop.name));
        m_provider = pz::make_shared<TProvider>(m_route);
        m_provider->Init(8, 4);
        m_provider->BuildQtree();
        return *m_provider;
    }
    // Puts the route into the view's collection together with the settings. Until then the
    // provider finds no render settings for it.
    void ShowWith(const Settings& settings) { EXPECT_EQ(qortest::ShowRoute(Routes(), m_route, nullptr, nullptr, settings), 0); }
    pz::shared_ptr<TProvider::TTile> Filled(uint32 tile)
    {
        const dp::TTilePtr made = m_provider->CreateTile(tile);
        EXPECT_TRUE(made);
        m_provider->Process(made, pz::BinMem());
        // Shares ownership with the created tile and only changes the type it is seen as.
        return pz::shared_ptr<TProvider::TTile>(made, static_cast<TProvider::TTile*>(made.get()));
    }
    static std::vector<std::u16string> Names(const TProvider::TTile& tile)
    {
        std::vector<std::u16string> names;
        for (const auto& waypoint : tile.GetItems())
            names.push_back(waypoint->GetText());
        return names;
    }
    std::vector<uint32> TileIds() const
    {
        const pz::vector<uint32> ids = m_provider->GetTileIds();
        return std::vector<uint32>(ids.begin(), ids.end());
    }
    // 0 stands for no icon, which keeps a missing icon apart from the ids used in these tests.
    static unsigned IconId(const TProvider::TIcon& icon) { return icon ? unsigned(icon->GetUid()) : 0u; }

    IconAsks m_asks;
    pz::shared_ptr<TProvider> m_provider;
};

// A point well inside root tile (column, row).
pz::Vec2<int> InRoot(uint32 column, uint32 row, int dx = 1000, int dy = 1000)
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(qttools::TTileIdOps::BuildID(column, row, 0), e);
    return pz::Vec2<int>(e.left + dx, e.top + dy);
}

// ---------------------------------------------------------------------------------------------
// Icons

TEST_F(RouteWaypointsTest, TypeIcons)
{
    // Types 1 and 2 share an icon, and 4 and 9 both get the id used for types outside 0 to 3.
    const struct {
        int type;
        uint32 icon;
    } cases[] = {{0, 6036}, {1, 6035}, {2, 6035}, {3, 6034}, {4, 6008}, {9, 6008}};
    for (const auto& c : cases)
        EXPECT_EQ(TProvider::TypeIconId(c.type), c.icon) << c.type;

    // The own icons 100 and 101 are set but must not be chosen, as the route is not shown with the
    // option that selects them.
    TProvider& provider = Make({{InRoot(0, 0), 0, 100, u"from"}, {InRoot(0, 0, 2000), 3, 101, u"to"}});
    const auto waypoints = provider.GetWaypoints();
    ASSERT_EQ(waypoints.size(), 2u);
    EXPECT_EQ(IconId(waypoints[0]->ChosenIcon()), 6036u);
    EXPECT_EQ(IconId(waypoints[1]->ChosenIcon()), 6034u);
    EXPECT_EQ(waypoints[0]->GetOverlapPolicy(), 2);
    EXPECT_EQ(std::u16string(waypoints[1]->GetText()), u"to");
}

TEST_F(RouteWaypointsTest, IconsAskedOncePerIdUnlessUnanswered)
{
    m_asks.unknown = {77};
    TProvider& provider = Make({{InRoot(0, 0), 0, 50, u"a"}, {InRoot(0, 0), 1, 50, u"b"}, {InRoot(0, 0), 1, 77, u"c"},
                                {InRoot(0, 0), 3, 77, u"d"}});
    const auto waypoints = provider.GetWaypoints();
    ASSERT_EQ(waypoints.size(), 4u);
    EXPECT_EQ(waypoints[0]->m_ownIcon, waypoints[1]->m_ownIcon) << "one icon object for one id";
    EXPECT_EQ(waypoints[1]->m_typeIcon, waypoints[2]->m_typeIcon);
    // Id 50 is used by two waypoints and asked for once. Id 77 is also used by two, but a null
    // answer is not remembered, so it is asked for twice. The four waypoints have the types 0, 1,
    // 1 and 3, which need three type icons, each asked for once.
    EXPECT_EQ(m_asks.asked, (std::map<unsigned, int>{{50, 1}, {77, 2}, {6034, 1}, {6035, 1}, {6036, 1}}));

    // A rebuild asks only for the id never answered, once per waypoint using it.
    provider.BuildQtree();
    EXPECT_EQ(m_asks.asked[50], 1);
    EXPECT_EQ(m_asks.asked[6035], 1);
    // Two requests from the first build and two from this one.
    EXPECT_EQ(m_asks.asked[77], 4);

    // Own icons chosen: the unanswered one gives no icon, the symbol is still served.
    Settings own;
    own.options |= Settings::UseWaypointOwnIcons;
    ShowWith(own);
    const auto rebuilt = provider.GetWaypoints();
    EXPECT_EQ(IconId(rebuilt[0]->ChosenIcon()), 50u);
    // There is no fallback to the type icon here, although this waypoint has one: the option alone
    // decides which of the two is taken.
    EXPECT_FALSE(rebuilt[3]->ChosenIcon());
    EXPECT_EQ(rebuilt[3]->GetIcon(), nullptr);
}

TEST_F(RouteWaypointsTest, OptionUseOwnIconsSwitchesAtTheNextRead)
{
    TProvider& provider = Make({{InRoot(0, 0), 0, 50, u"a"}});
    // The same waypoint object is kept through all the changes below. No build follows, so a
    // changed icon proves that the choice is made at each read.
    const pz::shared_ptr<TProvider::CWaypoint> waypoint = provider.GetWaypoints()[0];
    EXPECT_EQ(IconId(waypoint->ChosenIcon()), 6036u) << "not in the view's collection: the type icon";
    Settings settings;
    ShowWith(settings);
    EXPECT_EQ(IconId(waypoint->ChosenIcon()), 6036u);
    settings.options |= Settings::UseWaypointOwnIcons;
    ShowWith(settings);
    EXPECT_EQ(IconId(waypoint->ChosenIcon()), 50u);
}

// ---------------------------------------------------------------------------------------------
// Tiles

TEST_F(RouteWaypointsTest, LevelZeroTilesAndTheirBoundary)
{
    pz::Envelope<int> west;
    const uint32 rootWest = qttools::TTileIdOps::BuildID(0, 0, 0), rootEast = qttools::TTileIdOps::BuildID(1, 0, 0);
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(rootWest, west);
    // On the shared edge x = west.right = east.left: east's left bound.
    TProvider& provider = Make({{InRoot(0, 0), 0, 1, u"w1"}, {pz::Vec2<int>(west.right, west.top + 5), 1, 1, u"edge"},
                                {InRoot(0, 0, 3000), 3, 1, u"w2"}});
    // The edge point lies on the bounds of both tiles but counts only for the east one: a tile
    // includes its left bound and excludes its right one.
    EXPECT_EQ(TileIds(), (std::vector<uint32>{rootWest, rootEast}));
    // Waypoints keep their route order in the tile, even with one of another tile between them.
    EXPECT_EQ(Names(*Filled(rootWest)), (std::vector<std::u16string>{u"w1", u"w2"}));
    EXPECT_EQ(Names(*Filled(rootEast)), (std::vector<std::u16string>{u"edge"}));

    // A root tile without waypoints is still a tile, and enters the map.
    const uint32 empty = qttools::TTileIdOps::BuildID(5, 2, 0);
    EXPECT_TRUE(Filled(empty)->GetItems().empty());
    // The two tiles with waypoints and the empty one just created.
    EXPECT_EQ(TileIds().size(), 3u);
    EXPECT_EQ(provider.CreateTile(rootWest), provider.CreateTile(rootWest));

    // Column 3 and row 3 at level 5 still fall under column 0 and row 0 at level 0, as the
    // assertion confirms.
    const uint32 under = qttools::TTileIdOps::BuildID(3, 3, 5);
    ASSERT_EQ(qttools::TTileIdOps::BuildParentId(under, 0), rootWest);
    // An id below a root is not cached itself but is answered with that root. For a root that was
    // never made, the output is set to 0 and does not keep the 77.
    const struct {
        dp::TTileId id;
        bool cached;
        dp::TTileId cache;
    } cases[] = {{rootWest, true, rootWest}, {under, false, rootWest}, {qttools::TTileIdOps::BuildID(7, 7, 0), false, 0}};
    for (const auto& c : cases) {
        dp::TTileId cache = 77;
        EXPECT_EQ(provider.IsTileCached(c.id, cache), c.cached) << std::hex << c.id;
        EXPECT_EQ(cache, c.cache) << std::hex << c.id;
    }
    EXPECT_EQ(provider.GetReduceLevel(), 0u);
    EXPECT_EQ(std::string(provider.GetType().GetPtr()), "route_waypoints");
}

TEST_F(RouteWaypointsTest, GroupedFromTheMinimumCountFixedForLife)
{
    // The limit comes from the routing parameters, so the test builds its routes around it and
    // assumes no fixed number.
    const uint32 minimum = CRoutingParams::Instance()->GetGroupWaypointsMinCount();
    // From 2 upwards the shorter route below still has at least one waypoint.
    ASSERT_GE(minimum, 2u);
    std::vector<Stop> stops;
    // Makes one stop fewer than the limit: with a limit of 3, two stops give kind 4 and the third
    // gives kind 8.
    for (uint32 i = 0; i + 1 < minimum; ++i)
        stops.push_back({InRoot(0, 0, 1000 + int(i)), 1, 1, u"s"});
    EXPECT_EQ(Make(stops).GetDataType(), 4);
    stops.push_back({InRoot(0, 0), 1, 1, u"s"});
    TProvider& grouped = Make(stops);
    EXPECT_EQ(grouped.GetDataType(), 8);
    // Even with no waypoint left, a rebuild does not decide the kind again.
    m_route->Waypoints()->DeleteAllWaypoints();
    grouped.BuildQtree();
    EXPECT_EQ(grouped.GetDataType(), 8);
    EXPECT_TRUE(grouped.GetWaypoints().empty());
}

TEST_F(RouteWaypointsTest, RouteGoneFillsNoTile)
{
    TProvider& provider = Make({{InRoot(0, 0), 0, 1, u"a"}});
    m_route.reset();
    // A root tile is made without looking for waypoints, so there is a tile to fill. It stays
    // empty although the last build had found one waypoint.
    EXPECT_TRUE(Filled(qttools::TTileIdOps::BuildID(0, 0, 0))->GetItems().empty());
    // A build without a route must also clear the waypoints kept from the build before.
    provider.BuildQtree();
    EXPECT_TRUE(provider.GetWaypoints().empty());
}

// ---------------------------------------------------------------------------------------------
// Text style

TEST_F(RouteWaypointsTest, TextStyleOfTheRenderSettings)
{
    // The view's screen has 160 DPI.
    const double perInch = 25.399999618530273;
    // The fields up to styleSize are the input, the rest is what the symbol must hold afterwards.
    // A size of 3 mm at 160 DPI gives 160 * 3 / 25.4, about 18.9 pixels; a grouped symbol without
    // a size of its own gets 2.5 mm, about 15.7.
    const struct {
        const char* what;
        bool shown;
        bool grouped;
        double mm;
        uint32 outer, inner;
        double styleSize;
        bool showText;
        int position;
        double size;
        uint32 outline, colour;
        double outlineWidth;
    } cases[] = {
        {"without render settings nothing changes", false, false, 3.0, 0x11, 0x22, 7.0, true, 0, 7.0, 0, 0, 0.0},
        {"a size and both colours", true, false, 3.0, 0x11, 0x22, 7.0, true, 1, 160 * 3.0 / perInch, 0x11, 0x22, 1.0},
        {"no outer colour: no outline", true, false, 3.0, 0, 0x22, 7.0, true, 1, 160 * 3.0 / perInch, 0, 0x22, 0.0},
        {"size 0 switches the text off", true, false, 0.0, 0x11, 0x22, 0.0, false, 0, 0.0, 0, 0, 0.0},
        {"grouped without a style size", true, true, 0.0, 0, 0, 0.0, false, 0, 160 * 2.5 / perInch, 0, 0, 0.0},
        {"grouped keeps the style's size", true, true, -1.0, 0, 0, 9.0, false, 0, 9.0, 0, 0, 0.0},
    };
    const uint32 minimum = CRoutingParams::Instance()->GetGroupWaypointsMinCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Grouping cannot be switched on directly; it follows from the number of waypoints, so a
        // grouped row repeats one stop up to the limit.
        std::vector<Stop> stops(c.grouped ? minimum : 1, Stop{InRoot(0, 0), 1, 1, u"s"});
        TProvider& provider = Make(stops);
        if (c.shown) {
            Settings settings;
            settings.waypointTextSizeMM = c.mm;
            // The first component ends up in the low byte of the symbol's colour, so 0x11 is
            // expected back as 0x11.
            settings.waypointTextOuterColor = qor::Rgba(c.outer & 0xFF, 0, 0, 0);
            settings.waypointTextInnerColor = qor::Rgba(c.inner & 0xFF, 0, 0, 0);
            ShowWith(settings);
        }
        // Only the text size is set here. The first row expects no change, so its other expected
        // values are the defaults of the symbol.
        TSymbolProperties symbol;
        symbol.m_textSize = c.styleSize;
        provider.UpdateProperties(*provider.GetWaypoints()[0], 0, symbol);
        EXPECT_EQ(symbol.m_showText, c.showText);
        EXPECT_EQ(symbol.m_textPosition, c.position);
        EXPECT_DOUBLE_EQ(symbol.m_textSize, c.size);
        EXPECT_EQ(symbol.m_textOutlineColor, c.outline);
        EXPECT_EQ(symbol.m_textColor, c.colour);
        EXPECT_EQ(symbol.m_textOutlineWidth, c.outlineWidth);
        // Takes the route out of the view's collection before the next row replaces it; in the
        // first row it was never shown.
        qortest::HideRoute(Routes(), m_route);
    }
}

} // namespace RouteWaypointsDataProvider_test
} // namespace
