#include <Engine/MapOverlay/Traffic/OverlayTrafficTile.h>

#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/MapOverlay/Traffic/TrafficIcon.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>

#include "support/DataProviderTestSupport.h"
#include "support/RoutesViewFixture.h"
#include "support/TrafficTileFakes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
namespace OverlayTrafficTile_test {

using qortest::CutLine;
using qortest::TileCrossingRoute;
using qortest::TPointList;
using TPoints = dp::CDataProviderController::TPoints;

const uint32 kGrid12 = qttools::TTileIdOps::BuildID(100, 200, 12);
const uint32 kGrid11 = qttools::TTileIdOps::BuildID(50, 100, 11);

// Traffic tiles of the current map view, whose routes cross the tiles the test names, drawn with
// points arrays of a live controller through a view of the globe.
class TrafficTileTest : public qortest::RoutesViewTest {
public:
    void SetUp() override
    {
        RoutesViewTest::SetUp();
        m_pController = dp::CDataProviderController::Produce();
        ASSERT_TRUE(m_pController);
        m_pRoute = pz::make_shared<TileCrossingRoute>();
        m_pGlobe = std::make_unique<CSphere>(0);
        m_pCamera = std::make_unique<CSphereDataCameraSpecific>(nullptr, m_pGlobe.get(), nullptr);
        m_OldScale = CTrafficItem_DetLevel::m_fInvArcCosMedian.load();
    }
    void TearDown() override
    {
        CTrafficItem_DetLevel::m_fInvArcCosMedian.store(m_OldScale);
        m_pCamera.reset();
        m_pGlobe.reset();
        Routes().RemoveAll();
        m_pRoute.reset();
        m_pController.reset();
        RoutesViewTest::TearDown();
    }
    void ShowRouteAcross(uint32 grid)
    {
        m_pRoute->m_Presentation.m_Tiles.insert(grid);
        ASSERT_EQ(qortest::ShowRoute(Routes(), pz::shared_ptr<CRouteSys>(m_pRoute)), 0);
    }
    // Lines: one off the route, one cut into two pieces, one wholly on the route.
    static pz::shared_ptr<COverlayTrafficTile> Tile(uint64 id)
    {
        pz::shared_ptr<COverlayTrafficTile> tile = pz::make_shared<COverlayTrafficTile>(id);
        tile->m_geometries.push_back(
            pz::make_shared<CutLine>(TPointList{{0, 0}, {10, 0}}, false, std::vector<TPointList>()));
        tile->m_geometries.push_back(pz::make_shared<CutLine>(
            TPointList{{0, 5}, {5, 5}, {10, 5}, {15, 5}}, true,
            std::vector<TPointList>{TPointList{{0, 5}, {5, 5}}, TPointList{{10, 5}, {15, 5}}}));
        tile->m_geometries.push_back(
            pz::make_shared<CutLine>(TPointList{{0, 9}, {9, 9}}, true, std::vector<TPointList>()));
        return tile;
    }
    static std::vector<const CTrafficItem*> Drawn(COverlayTrafficTile& tile)
    {
        std::vector<const CTrafficItem*> lines;
        for (uint32 i = 0; i < tile.m_polylineTile.GetItemsCount(0); ++i)
            lines.push_back(dynamic_cast<const CTrafficItem*>(tile.m_polylineTile.GetItemAt(i, 0)));
        return lines;
    }
    static const CTrafficItem* Own(const COverlayTrafficTile& tile, size_t i)
    {
        return dynamic_cast<const CTrafficItem*>(tile.m_geometries[i].get());
    }
    // The tile's own lines, uncut, each holding lent (null: none).
    static void ExpectDrawnWhole(COverlayTrafficTile& tile, const TPoints* lent, const char* name = "")
    {
        EXPECT_FALSE(tile.m_polylineTile.m_preparedLines) << name;
        const std::vector<const CTrafficItem*> drawn = Drawn(tile);
        ASSERT_EQ(drawn.size(), 3u) << name;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(drawn[i], Own(tile, i)) << name;
            EXPECT_EQ(drawn[i]->GetPointsArray(), lent) << name;
        }
    }
    // The block a pass lent went back to the pool, once: the pool hands it out first again, and
    // not a second time.
    void ExpectArrayReturned(const TPoints* lent)
    {
        TPoints* next = m_pController->AllocPointsArray();
        TPoints* after = m_pController->AllocPointsArray();
        EXPECT_EQ(next, lent) << "the lent points array went back to the pool";
        EXPECT_NE(after, lent) << "the lent points array went back more than once";
        m_pController->FreePointsArray(after);
        m_pController->FreePointsArray(next);
    }

    qortest::ScopedFakeMapCache m_MapCache;
    pz::shared_ptr<dp::CDataProviderController> m_pController;
    pz::shared_ptr<TileCrossingRoute> m_pRoute;
    std::unique_ptr<CSphere> m_pGlobe;
    std::unique_ptr<CSphereDataCameraSpecific> m_pCamera;
    float m_OldScale = 1.0f;
};

TEST_F(TrafficTileTest, IsAComboTileOfLinesAndIconsWithoutAreas)
{
    const uint64 id = (uint64(3) << 60) | kGrid12;
    COverlayTrafficTile tile(id);
    EXPECT_EQ(tile.m_tileId, kGrid12);
    EXPECT_EQ(tile.dp::IComboTile::m_id, uint64(kGrid12));
    EXPECT_EQ(tile.m_polylineTile.m_id, uint64(kGrid12));
    EXPECT_EQ(tile.m_symbolTile.m_id, uint64(kGrid12));
    EXPECT_TRUE(tile.IsCombo());
    EXPECT_FALSE(tile.IsUpdateNeeded());
    EXPECT_FALSE(tile.m_polylineTile.m_loadSession);
    EXPECT_EQ(tile.ToPolygonTile(), nullptr);
    EXPECT_EQ(tile.ToPolylineTile(), &tile.m_polylineTile);
    EXPECT_EQ(tile.ToSymbolTile(), &tile.m_symbolTile);
    EXPECT_FALSE(tile.ToDataProviderTile());
}

TEST_F(TrafficTileTest, SymbolViewSharesTheTilesTrafficIcons)
{
    pz::shared_ptr<COverlayTrafficTile> tile = pz::make_shared<COverlayTrafficTile>(uint64(kGrid12));
    pz::shared_ptr<CTrafficIcon> icon = pz::make_shared<CTrafficIcon>(pz::shared_ptr<IOverlayManagerBase>());
    icon->SetIcon(1, 2, 0, 0, 0, pz::Vec2<int>(40, 50), pz::Vec2<float>(0, 0), 0, 0);
    tile->m_icons.push_back(icon);
    tile->m_icons.push_back(pz::shared_ptr<IOverlayIcon>());
    ASSERT_EQ(tile->m_symbolTile.GetItemsCount(0), 2u);
    pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol> symbol = tile->m_symbolTile.GetItemAt(0, 0);
    ASSERT_TRUE(symbol);
    EXPECT_EQ(symbol->GetPos(), pz::Vec2<int>(40, 50));
    EXPECT_EQ(icon.use_count(), 3) << "the symbol shares the entry's ownership";
    EXPECT_FALSE(tile->m_symbolTile.GetItemAt(1, 0));
    EXPECT_FALSE(tile->m_symbolTile.GetItemAt(2, 0));
    tile.reset();
    icon.reset();
    EXPECT_EQ(symbol->GetPos(), pz::Vec2<int>(40, 50)) << "the symbol keeps the icon alive";
}

// Every preparation sets the horizontal scale from its view, that of an empty tile too.
TEST_F(TrafficTileTest, PreparationSetsTheScaleForEveryTile)
{
    // A camera far off the equator: the median's cosine is well below 1.
    Camera camera;
    ASSERT_TRUE(camera.SetPosition(pz::Vec3<double>(1.0, 2.0, 2.0), false));
    m_pGlobe->SetCosArcMedian(&camera);
    ASSERT_GT(m_pGlobe->GetCosArcMedian(), 0.0f);
    ASSERT_LT(m_pGlobe->GetCosArcMedian(), 0.9f);
    for (const uint32 grid : {kGrid12, kGrid11}) {
        COverlayTrafficTile empty{uint64(grid)};
        CTrafficItem_DetLevel::m_fInvArcCosMedian.store(7.0f);
        empty.m_polylineTile.PrepareItemsAccess(m_pCamera.get(), nullptr, nullptr);
        EXPECT_EQ(CTrafficItem_DetLevel::m_fInvArcCosMedian.load(), 1.0f / m_pGlobe->GetCosArcMedian());
        EXPECT_EQ(empty.m_polylineTile.GetItemsCount(0), 0u);
        empty.m_polylineTile.DoneItemsAccess(0);
    }
}

// A route across a level-12 tile: the cut pieces stand in for their lines, a line off the route
// is drawn itself, one wholly on the route not at all; all with the lent array.
TEST_F(TrafficTileTest, RouteAcrossALevel12TileCutsItsLines)
{
    ShowRouteAcross(kGrid12);
    pz::shared_ptr<COverlayTrafficTile> tile = Tile(kGrid12);
    tile->m_polylineTile.PrepareItemsAccess(m_pCamera.get(), nullptr, nullptr);
    ASSERT_TRUE(tile->m_polylineTile.m_preparedLines);
    const std::vector<const CTrafficItem*> drawn = Drawn(*tile);
    ASSERT_EQ(drawn.size(), 3u) << "the whole line and two pieces, not the tile's three lines";
    EXPECT_EQ(drawn[0], Own(*tile, 0));
    ASSERT_EQ(drawn[1]->GetVerticesCount(), 2u);
    EXPECT_EQ(drawn[1]->GetVertices()[1], pz::Vec2<int>(5, 5));
    EXPECT_EQ(drawn[2]->GetVertices()[0], pz::Vec2<int>(10, 5));
    TPoints* lent = drawn[0]->GetPointsArray();
    ASSERT_NE(lent, nullptr);
    for (const CTrafficItem* line : drawn)
        EXPECT_EQ(line->GetPointsArray(), lent);
    EXPECT_EQ(tile->m_polylineTile.GetItemAt(3, 0), nullptr);

    // Held here, so that the pieces' slots can be read after the tile lets the list go.
    const pz::shared_ptr<TOverlayGeometryList> prepared = tile->m_polylineTile.m_preparedLines;
    tile->m_polylineTile.DoneItemsAccess(0);
    EXPECT_FALSE(tile->m_polylineTile.m_preparedLines);
    EXPECT_EQ(tile->m_polylineTile.GetItemsCount(0), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Own(*tile, i)->GetPointsArray(), nullptr);
    for (const CTrafficItem* line : drawn)
        EXPECT_EQ(line->GetPointsArray(), nullptr) << "every drawn line, the pieces too, gave the array back";
    ExpectArrayReturned(lent);
}

// A line wholly on the route leaves no line to hold the lent array: it still goes back.
TEST_F(TrafficTileTest, ArrayGoesBackWhenTheRouteCoversEveryLine)
{
    ShowRouteAcross(kGrid12);
    pz::shared_ptr<COverlayTrafficTile> tile = pz::make_shared<COverlayTrafficTile>(uint64(kGrid12));
    tile->m_geometries.push_back(pz::make_shared<CutLine>(TPointList{{0, 0}, {9, 0}}, true, std::vector<TPointList>()));
    TPoints* expected = m_pController->AllocPointsArray();
    m_pController->FreePointsArray(expected);
    tile->m_polylineTile.PrepareItemsAccess(m_pCamera.get(), nullptr, nullptr);
    EXPECT_EQ(tile->m_polylineTile.GetItemsCount(0), 0u);
    tile->m_polylineTile.DoneItemsAccess(0);
    EXPECT_EQ(tile->m_polylineTile.GetItemsCount(0), 1u);
    ExpectArrayReturned(expected);
}

// A tile dropped in the middle of a pass gives the array back, and a line that outlives it (held
// by a selection) keeps no pointer to the freed array.
TEST_F(TrafficTileTest, TileDroppedInAPassLeavesNoLineWithTheArray)
{
    pz::shared_ptr<COverlayTrafficTile> tile = Tile(kGrid12);
    const pz::shared_ptr<IOverlayGeometry> kept = tile->m_geometries[0];
    tile->m_polylineTile.PrepareItemsAccess(m_pCamera.get(), nullptr, nullptr);
    TPoints* lent = Own(*tile, 0)->GetPointsArray();
    ASSERT_NE(lent, nullptr);
    tile.reset();
    EXPECT_EQ(dynamic_cast<const CTrafficItem&>(*kept).GetPointsArray(), nullptr);
    ExpectArrayReturned(lent);
}

// Without a route across the tile (none shown, another tile crossed, no presentation, no current
// view) the lines are drawn whole with the lent array.
TEST_F(TrafficTileTest, WithoutARouteAcrossTheLinesAreDrawnWhole)
{
    struct Case {
        const char* name;
        void (*arrange)(TrafficTileTest&);
    };
    const Case cases[] = {
        {"no route", [](TrafficTileTest&) {}},
        {"another tile", [](TrafficTileTest& t) { t.ShowRouteAcross(kGrid12 + 1); }},
        {"no presentation",
         [](TrafficTileTest& t) {
             t.ShowRouteAcross(kGrid12);
             t.m_pRoute->m_HasPresentation = false;
         }},
        {"no current view",
         [](TrafficTileTest& t) {
             t.ShowRouteAcross(kGrid12);
             qorImpl::SDK::SetCurrentMapView(nullptr, false);
         }},
    };
    for (const Case& c : cases) {
        c.arrange(*this);
        pz::shared_ptr<COverlayTrafficTile> tile = Tile(kGrid12);
        tile->m_polylineTile.PrepareItemsAccess(m_pCamera.get(), nullptr, nullptr);
        TPoints* lent = Own(*tile, 0)->GetPointsArray();
        EXPECT_NE(lent, nullptr) << c.name;
        ExpectDrawnWhole(*tile, lent, c.name);
        tile->m_polylineTile.DoneItemsAccess(0);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(Own(*tile, i)->GetPointsArray(), nullptr) << c.name;
        ExpectArrayReturned(lent);

        Routes().RemoveAll();
        m_pRoute = pz::make_shared<TileCrossingRoute>();
        qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
    }
}

// The cut lines' list cannot be made: the lines are drawn whole with the lent array.
TEST_F(TrafficTileTest, NoMemoryForTheCutLinesDrawsThemWhole)
{
    ShowRouteAcross(kGrid12);
    pz::shared_ptr<COverlayTrafficTile> tile = Tile(kGrid12);
    // A block in the pool already: lending it asks the heap for nothing.
    TPoints* warm = m_pController->AllocPointsArray();
    m_pController->FreePointsArray(warm);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(0));
        tile->m_polylineTile.PrepareItemsAccess(m_pCamera.get(), nullptr, nullptr);
    }
    ExpectDrawnWhole(*tile, warm);
    tile->m_polylineTile.DoneItemsAccess(0);
    ExpectArrayReturned(warm);
}

// Only level 12 is cut: a coarser tile draws its own lines without a lent array, also with a route
// across it. The level is the view's, of the kept grid id: a 64-bit id whose level offset would
// make level 12 of a level-11 grid id is drawn as level 11.
TEST_F(TrafficTileTest, OtherLevelsDrawTheirOwnLinesWithoutAnArray)
{
    ShowRouteAcross(kGrid11);
    for (const uint64 id : {uint64(kGrid11), (uint64(1) << 60) | kGrid11}) {
        pz::shared_ptr<COverlayTrafficTile> tile = Tile(id);
        tile->m_polylineTile.PrepareItemsAccess(m_pCamera.get(), nullptr, nullptr);
        ExpectDrawnWhole(*tile, nullptr);
        tile->m_polylineTile.DoneItemsAccess(0);
        ExpectDrawnWhole(*tile, nullptr);
    }
}

TEST_F(TrafficTileTest, IsTrafficRouteTileAsksTheShownRoutesInTurn)
{
    EXPECT_FALSE(qorImpl::CMapView::IsTrafficRouteTile(kGrid12));
    pz::shared_ptr<TileCrossingRoute> first = m_pRoute;
    first->m_HasPresentation = false;
    ShowRouteAcross(kGrid12);
    EXPECT_FALSE(qorImpl::CMapView::IsTrafficRouteTile(kGrid12)) << "a route without presentation is skipped";
    m_pRoute = pz::make_shared<TileCrossingRoute>();
    ShowRouteAcross(kGrid12);
    EXPECT_TRUE(qorImpl::CMapView::IsTrafficRouteTile(kGrid12));
    EXPECT_FALSE(qorImpl::CMapView::IsTrafficRouteTile(kGrid11));
    qorImpl::SDK::SetCurrentMapView(nullptr, false);
    EXPECT_FALSE(qorImpl::CMapView::IsTrafficRouteTile(kGrid12));
    qorImpl::SDK::SetCurrentMapView(m_view.get(), false);
}

} // namespace OverlayTrafficTile_test
} // namespace
