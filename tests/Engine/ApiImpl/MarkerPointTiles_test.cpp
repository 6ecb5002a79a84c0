// The point tiles of a marker collection: the grid of a tile, which coordinates a tile takes, the
// reuse of points across rebuilds, the merging and emit order of groups, the group table, group
// icons, label styles and the application's drawing, over a detached map view whose tile size and
// zoom level the test sets.
#include "support/FakeSdkFixture.h"
#include "support/FakeSdkServices.h"
#include "support/MapViewFixture.h"
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconImpl.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/Labels/LabelRecords.h>
#include <Sphere/SceneView.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace MarkerPointTiles_test {

namespace {

using qorImpl::CDataProvider_Points;
using qorImpl::CMarker;
using qorImpl::CMarkerCollectionCore;
using qorImpl::TMapViewState;
using Point = pz::Vec2<int>;
using TPoints = pz::deque<pz::shared_ptr<CDataProvider_Points::CPoint>>;

constexpr int kLevel = 12;

// A scene view that only tells its tile size.
class TileSizeSceneView : public SceneView {
public:
    explicit TileSizeSceneView(int size)
        : SceneView(9, 0, 0, 400, 300, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_size(size)
    {
    }
    int getOptimalTextureQuadSize() override { return m_size; }
    int m_size;
};

// A detached view: its zoom level is the one last requested, its tile size the test's.
class TileView : public qorImpl::CMapView {
public:
    TileView(int tileSize, int zoom, qor::Listener<qor::IMapViewListener> listener = {})
        : qorImpl::CMapView(std::move(listener))
    {
        // The render state keeps the level a detached view reports.
        Init();
        SetZoomLevel({0, 0}, zoom, 0);
        if (tileSize != 0)
            m_view = pz::make_shared<TileSizeSceneView>(tileSize);
    }
    ~TileView() override { m_view.reset(); }
    void Release() override {}
};

std::string Utf8(const char16_t* text) { return text ? pz::StringA(pz::StringW(text)).GetPtr() : "<none>"; }

qor::Image IconOf(unsigned uid) { return qor::Image(new icon::IconImpl(uid), qor::AdoptTag{}); }

class PointTilesTest : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_Registry = std::make_unique<qortest::ScopedRegistry>();
        m_core = CMarkerCollectionCore::Create(qor::MT_Point);
        m_provider = pz::make_shared<CDataProvider_Points>(m_core);
        m_core->SetProviders(m_provider, nullptr, nullptr);
        m_tileId = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(Point(1 << 22, 1 << 22), kLevel);
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(m_tileId, m_own);
    }
    void TearDown() override
    {
        qorImpl::SDK::SetCurrentMapView(nullptr, false);
        m_provider.reset();
        m_core.reset();
        m_markers.clear();
        m_views.clear();
        m_Registry.reset();
        FakeSdkTest::TearDown();
    }
    // A current view of that tile size and zoom showing the collection with s.
    TileView& Show(const qor::MarkerCollectionRenderSettings& s, int tileSize = 256, int zoom = 0,
                   qor::IMapViewListener* listener = nullptr)
    {
        // One view shows the collection at a time: the group table asks every state.
        for (const auto& shown : m_views)
            m_core->RemoveViewState(shown.get());
        m_views.push_back(std::make_unique<TileView>(tileSize, zoom, qor::Listener<qor::IMapViewListener>(listener)));
        TMapViewState state;
        state.renderSettings = TMapViewState::TRenderSettings(s);
        m_core->SetViewState(m_views.back().get(), state);
        qorImpl::SDK::SetCurrentMapView(m_views.back().get(), false);
        return *m_views.back();
    }
    // Grouping settings: the grouping level reaches every zoom of the tests.
    static qor::MarkerCollectionRenderSettings Grouping(int level = 20, bool table = false)
    {
        qor::MarkerCollectionRenderSettings s(qor::Image(), level, IconOf(1), 50, IconOf(2), 300, IconOf(3));
        s.buildPointsGroupConfig = table;
        return s;
    }
    // Appends a marker of those points (one part) named name.
    CMarker& Add(const std::vector<Point>& points, const std::string& name = "")
    {
        m_markers.emplace_back();
        CMarker& marker = m_markers.back();
        for (const Point& p : points)
            EXPECT_EQ(marker.AddCoordinate(qorImpl::CCoordinates(p, 0.0), -1, 0), 0);
        marker.SetName(name.c_str());
        EXPECT_TRUE(m_core->AddMarker(marker));
        return marker;
    }
    // A provider tile held as the framework holds it.
    struct TileRef {
        dp::TTilePtr held;
        CDataProvider_Points::TTile* operator->() const { return static_cast<CDataProvider_Points::TTile*>(held.get()); }
        CDataProvider_Points::TTile& operator*() const { return *operator->(); }
    };
    // The tile made now and built.
    TileRef Build(dp::TTileId id = 0)
    {
        TileRef tile{m_provider->CreateTile(id ? id : m_tileId)};
        EXPECT_TRUE(tile.held);
        m_provider->Process(tile.held, pz::BinMem());
        return tile;
    }
    // The names and counts of a tile's points, in order.
    std::vector<std::pair<std::string, int>> Shown(const CDataProvider_Points::TTile& tile) const
    {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& p : tile.GetPoints())
            out.emplace_back(pz::StringA(p->GetMarkerHandle().GetCore()->m_name).GetPtr(), p->GetMarkerCount());
        return out;
    }
    // The centre of cell (row, column) of a grid of a cells per side around the tile.
    Point Cell(unsigned a, unsigned row, unsigned column) const
    {
        const int w = int(uint32_t(m_own.right - m_own.left) / (a - 2));
        const int h = int(uint32_t(m_own.bottom - m_own.top) / (a - 2));
        return Point(m_own.left - w + int(column) * w + w / 2, m_own.top - h + int(row) * h + h / 2);
    }
    int CellWidth(unsigned a) const { return int(uint32_t(m_own.right - m_own.left) / (a - 2)); }
    int CellHeight(unsigned a) const { return int(uint32_t(m_own.bottom - m_own.top) / (a - 2)); }

    std::unique_ptr<qortest::ScopedRegistry> m_Registry;
    pz::shared_ptr<CMarkerCollectionCore> m_core;
    pz::shared_ptr<CDataProvider_Points> m_provider;
    std::deque<CMarker> m_markers;
    std::vector<std::unique_ptr<TileView>> m_views;
    dp::TTileId m_tileId = 0;
    pz::Envelope<int> m_own;
};

using TShown = std::vector<std::pair<std::string, int>>;

TEST(PointGroupGrid, SideByTileSizeAndDpi)
{
    const struct {
        int tileSize, dpi;
        double y;
        unsigned cells, a;
    } cases[] = {
        {256, 0, 4, 16, 4},     {256, 300, 4, 16, 4},   {512, 110, 2, 64, 8},   {512, 111, 2, 64, 6},
        {512, 150, 2, 64, 4},   {512, 221, 2, 64, 4},   {1024, 0, 1, 256, 16},  {1024, 180, 1, 256, 7},
        {1024, 181, 1, 256, 6}, {1024, 220, 1, 256, 5}, {1024, 221, 1, 256, 5}, {1024, -1, 1, 256, 5},
        {300, 96, 3, 25, 5},    {100, 96, 4, 16, 4},    {0, 96, 0, 0, 0},       {-1, 96, 0, 0, 0},
        {1025, 96, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const qorImpl::TPointGroupGrid grid = qorImpl::PointGroupGridOf(c.tileSize, c.dpi);
        EXPECT_EQ(grid.y, c.y) << c.tileSize << " px " << c.dpi << " dpi";
        EXPECT_EQ(grid.cells, c.cells) << c.tileSize << " px " << c.dpi << " dpi";
        EXPECT_EQ(grid.a, c.a) << c.tileSize << " px " << c.dpi << " dpi";
        EXPECT_GE(grid.cells, grid.a * grid.a);
    }
}

// Left and top edges belong to the tile, right and bottom ones to the next; without grouping two
// markers on one coordinate keep a point each, with grouping the second counts in the first.
TEST_F(PointTilesTest, EdgesAndSharedCoordinates)
{
    Add({Point(m_own.left, m_own.top)}, "corner");
    Add({Point(m_own.right, m_own.top + 5)}, "right");
    Add({Point(m_own.left + 5, m_own.bottom)}, "bottom");
    const int w = m_own.right - m_own.left, h = m_own.bottom - m_own.top;
    Add({Point(m_own.left + w * 3 / 4, m_own.top + h * 3 / 4)}, "one");
    Add({Point(m_own.left + w * 3 / 4, m_own.top + h * 3 / 4)}, "two");

    auto tile = Build();
    EXPECT_FALSE(tile->IsGrouping()) << "no state: no grouping";
    EXPECT_EQ(Shown(*tile), (TShown{{"corner", 1}, {"one", 1}, {"two", 1}}));
    const dp::TTileId right = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(Point(m_own.right, m_own.top + 5), kLevel);
    const dp::TTileId below = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(Point(m_own.left + 5, m_own.bottom), kLevel);
    EXPECT_EQ(Shown(*Build(right)), (TShown{{"right", 1}}));
    EXPECT_EQ(Shown(*Build(below)), (TShown{{"bottom", 1}}));

    Show(Grouping());
    auto grouped = Build();
    ASSERT_TRUE(grouped->IsGrouping());
    EXPECT_EQ(Shown(*grouped), (TShown{{"one", 2}, {"corner", 1}}));
}

// A rebuilt tile keeps the point object of every coordinate it showed, drops the ones that went
// and appends the new ones.
TEST_F(PointTilesTest, RebuildReusesPointsAndDropsTheGone)
{
    CMarker& a = Add({Point(m_own.left + 10, m_own.top + 10), Point(m_own.left + 20, m_own.top + 20)}, "a");
    Add({Point(m_own.left + 30, m_own.top + 30)}, "b");
    auto tile = Build();
    const TPoints before = tile->GetPoints();
    ASSERT_EQ(before.size(), 3u);

    EXPECT_EQ(a.DelCoordinate(0, 0), 0);
    Add({Point(m_own.left + 40, m_own.top + 40)}, "c");
    m_provider->Process(tile.held, pz::BinMem());
    const TPoints after = tile->GetPoints();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].get(), before[1].get()) << "same object for a's remaining coordinate";
    EXPECT_EQ(after[1].get(), before[2].get());
    EXPECT_EQ(Shown(*tile), (TShown{{"a", 1}, {"b", 1}, {"c", 1}}));
    EXPECT_EQ(before[0]->GetMarkerCount(), -1) << "the gone point stays marked";
    // The labeller may still rank it: the difference wraps, ranking it last.
    EXPECT_EQ(before[0]->GetLabelPriority(), INT_MIN);

    // With grouping the head of a cell is the reused point too.
    Show(Grouping());
    tile->MarkUpdateNeeded(false);
    ASSERT_TRUE(tile->IsGrouping());
    m_provider->Process(tile.held, pz::BinMem());
    ASSERT_EQ(tile->GetPoints().size(), 1u);
    EXPECT_EQ(tile->GetPoints()[0].get(), before[1].get());
    EXPECT_EQ(tile->GetPoints()[0]->GetMarkerCount(), 3);
    EXPECT_EQ(tile->GetPoints()[0]->GetLabelPriority(), INT_MAX - 3);
}

// Deleting a marker moves the collection's entries: a point still held shows its own marker, and
// a rebuild does not hand another marker's point to whichever marker now sits at its entry.
TEST_F(PointTilesTest, PointsKeepTheirMarkerWhenEntriesMove)
{
    const Point shared(m_own.left + 10, m_own.top + 10);
    Add({shared}, "alpha, the first marker");
    Add({shared}, "bravo, the second marker");
    Add({Point(m_own.left + 30, m_own.top + 30)}, "charlie, the third marker");
    qor::MarkerCollectionRenderSettings s{qor::MarkerRenderSettings()};
    s.labelingMode = qor::LM_Item;
    s.pointsGroupingZoomLevel = 0;
    Show(s, 256, 10);
    auto tile = Build();
    const TPoints before = tile->GetPoints();
    ASSERT_EQ(before.size(), 3u);

    ASSERT_TRUE(m_core->DeleteMarker(1));
    EXPECT_EQ(Utf8(before[0]->GetText()), "alpha, the first marker");
    EXPECT_EQ(Utf8(before[1]->GetText()), "bravo, the second marker");

    m_provider->Process(tile.held, pz::BinMem());
    const TPoints after = tile->GetPoints();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].get(), before[2].get()) << "charlie kept its entry";
    EXPECT_NE(after[1].get(), before[1].get()) << "bravo's point went with bravo";
    EXPECT_EQ(Utf8(after[0]->GetText()), "charlie, the third marker");
    EXPECT_EQ(Utf8(after[1]->GetText()), "alpha, the first marker");
}

// A tile size that gives no grid (none, 0, above 1024) builds the tile without grouping.
TEST_F(PointTilesTest, NoGridNoGrouping)
{
    Add({Point(m_own.left + 9, m_own.top + 9)}, "one");
    Add({Point(m_own.left + 9, m_own.top + 9)}, "two");
    for (int size : {-1, 2048}) {
        Show(Grouping(), size);
        auto tile = Build();
        EXPECT_TRUE(tile->IsGrouping()) << size;
        EXPECT_EQ(Shown(*tile), (TShown{{"one", 1}, {"two", 1}})) << size;
    }
}

// A 512-pixel tile at 0 DPI has 8 cells a side: rows and columns 1 to 6 are the tile's own.
class GroupGridTest : public PointTilesTest {
protected:
    static constexpr unsigned a = 8;
    void SetUp() override
    {
        PointTilesTest::SetUp();
        Show(Grouping(20, true), 512);
    }
    Point At(unsigned row, unsigned column, int dx = 0, int dy = 0) const
    {
        const Point c = Cell(a, row, column);
        return Point(c.x + dx, c.y + dy);
    }
    int D() const { return 3 * std::min(CellWidth(a), CellHeight(a)) / 4; }
};

TEST_F(GroupGridTest, HeadsExactlyDApartStayApart)
{
    const int d = D();
    // Each pair straddles a column border, one head in each cell.
    const Point apart = At(2, 2, CellWidth(a) / 2 - 1);
    Add({apart}, "a");
    Add({Point(apart.x + d, apart.y)}, "b");
    const Point near = At(4, 2, CellWidth(a) / 2 - 1);
    Add({near}, "c");
    Add({Point(near.x + d - 1, near.y)}, "d");
    auto tile = Build();
    ASSERT_TRUE(tile->IsGrouping());
    const TShown shown = Shown(*tile);
    std::map<std::string, int> counts(shown.begin(), shown.end());
    EXPECT_EQ(counts, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 2}})) << "d - 1 apart merge, d do not";
}

// Row by row from the top left: a head takes its right neighbour before that one looks further,
// margin cells merge but are never shown, and an interior cell a margin cell took is gone here.
TEST_F(GroupGridTest, MergeAndEmitOrder)
{
    const int w = CellWidth(a), h = CellHeight(a);
    // Neighbouring heads 0.6 cells apart (below d), two cells 1.2 apart (above it).
    Add({At(2, 2, w * 4 / 10)}, "first");
    Add({At(2, 3)}, "second");
    Add({At(2, 4, -w * 4 / 10)}, "third");
    Add({At(0, 4, 0, h / 3)}, "margin-head");
    Add({At(1, 4, 0, -h / 3)}, "taken-by-margin");
    Add({At(0, 6)}, "margin-alone");
    // The last interior cell merges first and takes its right margin neighbour; its whole group
    // then goes to the cell above left. Merged in plain row order, the margin point would stay.
    Add({At(6, 6, 0, -h * 3 / 10)}, "last");
    Add({At(6, 6, 5, -h * 3 / 10 + 5)}, "last");
    Add({At(6, 7, -w * 45 / 100, -h * 3 / 10)}, "last-right");
    Add({At(5, 5, w * 45 / 100, h * 45 / 100)}, "diagonal");
    auto tile = Build();
    EXPECT_EQ(Shown(*tile), (TShown{{"diagonal", 4}, {"first", 2}, {"third", 1}}));

    // Membership: every grouped marker names the root of its chain, unless that root lies
    // outside the tile's own envelope; no head is its own member.
    std::vector<std::pair<std::string, std::string>> table;
    for (const auto& pair : tile->GetGroupTable())
        table.emplace_back(pz::StringA(pair.first->GetCore()->m_name).GetPtr(),
                           pz::StringA(pair.second->GetCore()->m_name).GetPtr());
    EXPECT_EQ(table, (std::vector<std::pair<std::string, std::string>>{
                         {"second", "first"}, {"last", "diagonal"}, {"last", "diagonal"}, {"last-right", "diagonal"}}));
    EXPECT_EQ(m_core->GetGroupHead(m_core->GetMarker(9)->GetCore()), m_core->GetMarker(9));
    CMarker stranger;
    EXPECT_EQ(m_core->GetGroupHead(stranger.GetCore().get()), nullptr);
}

// A root heading from the margin is kept while its envelope touches the tile's own edge.
TEST_F(GroupGridTest, ARootTouchingTheTileEdgeKeepsItsMembers)
{
    const int w = CellWidth(a), h = CellHeight(a);
    for (const int shift : {0, -1}) {
        m_core->DeleteAllMarkers();
        // In margin cells (1, 0) and (0, 1); the envelope's right edge is the tile's left one.
        Add({Point(m_own.left - w / 2 + shift, At(1, 1).y), Point(m_own.left + shift, m_own.top - h / 2)}, "root");
        Add({Point(m_own.left + w / 10, At(1, 1).y)}, "member");
        auto tile = Build();
        EXPECT_TRUE(tile->GetPoints().empty()) << shift;
        EXPECT_EQ(tile->GetGroupTable().size(), shift == 0 ? 1u : 0u) << shift;
    }
}

// A marker whose later coordinate joins the cell of a head that its own cell then absorbs points
// the chain back at itself: such members are left out, and the table is still made.
TEST_F(GroupGridTest, ACircularChainEnds)
{
    Add({At(2, 3)}, "right");
    Add({At(2, 2, CellWidth(a) / 3), At(2, 3, 5)}, "left");
    Add({At(4, 4)}, "head");
    Add({At(4, 4, 3)}, "member");
    auto tile = Build();
    EXPECT_EQ(Shown(*tile), (TShown{{"left", 3}, {"head", 2}}));
    ASSERT_EQ(tile->GetGroupTable().size(), 1u);
    EXPECT_EQ(tile->GetGroupTable()[0].first, m_core->GetMarker(3));
    EXPECT_EQ(tile->GetGroupTable()[0].second, m_core->GetMarker(2));
}

TEST_F(PointTilesTest, GroupingComparesUnsignedTheGroupTableSignedAndOnlyWhenAsked)
{
    Add({Point(m_own.left + 9, m_own.top + 9)}, "one");
    Add({Point(m_own.left + 9, m_own.top + 9)}, "two");
    const struct {
        int level, zoom;
        bool table;
        bool grouping;
        size_t pairs;
    } cases[] = {
        {20, 5, false, true, 0}, {20, 5, true, true, 1}, {5, 5, true, true, 1}, {4, 5, true, false, 0},
        // A negative level groups at every zoom (unsigned) but asks for no table (signed).
        {-1, 5, true, true, 0},
    };
    for (const auto& c : cases) {
        Show(Grouping(c.level, c.table), 256, c.zoom);
        auto tile = Build();
        EXPECT_EQ(tile->IsGrouping(), c.grouping) << c.level << " " << c.zoom;
        EXPECT_EQ(tile->GetGroupTable().size(), c.pairs) << c.level << " " << c.zoom;
    }
}

TEST_F(PointTilesTest, AZoomChangeAcrossTheLevelRebuildsTheTile)
{
    Add({Point(m_own.left + 9, m_own.top + 9)}, "one");
    TileView& view = Show(Grouping(10), 256, 10);
    auto tile = Build();
    EXPECT_TRUE(tile->IsGrouping());
    EXPECT_FALSE(tile->IsUpdateNeeded());
    view.SetZoomLevel({0, 0}, 11, 0);
    EXPECT_TRUE(tile->IsUpdateNeeded());
    tile->MarkUpdateNeeded(false);
    EXPECT_FALSE(tile->IsGrouping());
    EXPECT_FALSE(tile->IsUpdateNeeded());
    view.SetZoomLevel({0, 0}, 3, 0);
    EXPECT_TRUE(tile->IsUpdateNeeded());
}

TEST_F(PointTilesTest, IconsByCountAndMarker)
{
    CMarker& marker = Add({Point(m_own.left + 9, m_own.top + 9)}, "m");
    CMarker& plain = Add({Point(m_own.left + 19, m_own.top + 9)}, "p");
    auto point = [&](CMarker& m, int count) { return CDataProvider_Points::CPoint(&m, Point(1, 1), count, m_core); };
    EXPECT_EQ(point(marker, 1).GetImage(), nullptr) << "no state: no icon";

    qor::MarkerCollectionRenderSettings s = Grouping();
    s.image = IconOf(10);
    qor::MarkerRenderSettings own;
    own.image = IconOf(11);
    const int64_t ownId = marker.GetId();
    s.markerRenderSettingsFunction = [&](const qor::ApiRef<qor::Marker>& m) {
        return m.getConst() && m->GetId() == ownId ? &own : nullptr;
    };
    Show(s);
    const struct {
        CMarker* marker;
        int count;
        int uid;
    } cases[] = {{&marker, 1, 11}, {&plain, 1, 10}, {&plain, 2, 1},    {&plain, 49, 1},  {&plain, 50, 2},
                 {&plain, 299, 2}, {&plain, 300, 3}, {&plain, 5000, 3}, {&plain, -1, 1}, {&marker, 0, 1}};
    for (const auto& c : cases) {
        const CDataProvider_Points::CPoint p(c.marker, Point(1, 1), c.count, m_core);
        const qor::IIcon* icon = p.GetImage();
        ASSERT_NE(icon, nullptr) << c.count;
        EXPECT_EQ(icon->GetUid(), c.uid) << c.count;
    }
}

// Each point keeps its own label: long texts (past the short-string room) stay readable while
// other points are asked.
TEST_F(PointTilesTest, LabelsStayThePointsOwn)
{
    CMarker& a = Add({Point(m_own.left + 9, m_own.top + 9)}, "the first marker's long label");
    CMarker& b = Add({Point(m_own.left + 19, m_own.top + 9)}, "a second label of some length");
    const CDataProvider_Points::CPoint pa(&a, Point(1, 1), 1, m_core), pb(&b, Point(1, 1), 1, m_core),
        group(&a, Point(1, 1), 7, m_core);
    EXPECT_EQ(pa.GetText(), nullptr) << "no state: a single point has no label";
    EXPECT_EQ(Utf8(group.GetText()), "7");
    qor::MarkerCollectionRenderSettings s{qor::MarkerRenderSettings()};
    s.labelingMode = qor::LM_Item;
    Show(s);
    const char16_t* first = pa.GetText();
    const char16_t* second = pb.GetText();
    EXPECT_EQ(Utf8(first), "the first marker's long label");
    EXPECT_EQ(Utf8(second), "a second label of some length");
    EXPECT_EQ(pa.GetText(), first) << "an unchanged text keeps its buffer";

    // A point outliving its collection has neither text nor icon.
    const CDataProvider_Points::CPoint orphan(&a, Point(1, 1), 1, m_core);
    m_core->SetProviders(nullptr, nullptr, nullptr);
    m_provider.reset();
    m_core.reset();
    EXPECT_EQ(orphan.GetText(), nullptr);
    EXPECT_EQ(orphan.GetImage(), nullptr);
}

TEST_F(PointTilesTest, LabelStyles)
{
    CMarker& marker = Add({Point(m_own.left + 9, m_own.top + 9)}, "m");
    const float ppm = float(1 / 25.4);
    auto styled = [&](int count) {
        TSymbolProperties p;
        p.m_textSize = -1;
        p.m_iconSize = -1;
        p.m_textColor = 0x11223344;
        p.m_textPosition = 1;
        p.m_fitIconToText = true;
        p.m_textOverIcon = true;
        m_provider->UpdateProperties(CDataProvider_Points::CPoint(&marker, Point(1, 1), count, m_core), 0, p);
        return p;
    };
    const TSymbolProperties none = styled(1);
    EXPECT_TRUE(none.m_customPoint);
    EXPECT_TRUE(none.m_fitIconToText);
    EXPECT_TRUE(none.m_textOverIcon);
    EXPECT_EQ(none.m_textPosition, 9);
    EXPECT_DOUBLE_EQ(none.m_textSize, 5.0 * ppm);

    const qor::Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255};
    const struct {
        int mode, count;
        double itemHeight, imageSize;
        bool fit, centred;
        int position;
        double size;
        uint32_t colour;
    } cases[] = {
        {0, 1, 2, 0, false, false, 1, -1, 0x11223344},
        {1, 5, 2, 30, false, false, 1, 2 * ppm, red.Value()},
        {1 | 4 | 16, 1, 0, 0, true, true, 9, -1, red.Value()},
        {2 | 8, 1, 2, 0, false, true, 9, 3 * ppm, blue.Value()},
        {2 | 4, 5, 2, 0, false, false, 1, 3 * ppm, blue.Value()},
        {3 | 4 | 8 | 16, 1, 2147483647.0, 0, true, true, 9, -1, red.Value()},
        {3 | 4, 2, 2, 0, false, false, 1, 3 * ppm, blue.Value()},
    };
    for (const auto& c : cases) {
        qor::MarkerCollectionRenderSettings s{qor::MarkerRenderSettings()};
        s.labelingMode = c.mode;
        s.labelTextHeightMM = c.itemHeight;
        s.labelTextColor = red;
        s.labelGroupTextHeightMM = 3;
        s.labelGroupTextColor = blue;
        s.imageSize = c.imageSize;
        Show(s);
        const TSymbolProperties p = styled(c.count);
        EXPECT_EQ(p.m_fitIconToText, c.fit) << c.mode << "/" << c.count;
        EXPECT_EQ(p.m_textOverIcon, c.centred) << c.mode << "/" << c.count;
        EXPECT_EQ(p.m_textPosition, c.position) << c.mode << "/" << c.count;
        EXPECT_FLOAT_EQ(float(p.m_textSize), float(c.size)) << c.mode << "/" << c.count;
        EXPECT_EQ(p.m_textColor, c.colour) << c.mode << "/" << c.count;
        EXPECT_EQ(p.m_iconSize, c.imageSize > 0 ? c.imageSize : -1) << c.mode << "/" << c.count;
    }
    // The marker's own settings take the place of the collection's.
    qor::MarkerRenderSettings own;
    own.labelingMode = 1 | 4;
    own.labelTextHeightMM = 7;
    qor::MarkerCollectionRenderSettings s{qor::MarkerRenderSettings()};
    s.markerRenderSettingsFunction = [&](const qor::ApiRef<qor::Marker>&) { return &own; };
    Show(s);
    EXPECT_FLOAT_EQ(float(styled(1).m_textSize), float(7 * ppm));
    EXPECT_EQ(styled(1).m_textPosition, 9);
}

class DrawingListener : public qor::IMapViewListener {
public:
    uint64_t onMarkerRender(const qor::MarkerCustomRenderData& data) override
    {
        ++calls;
        count = data.value32;
        settings = reinterpret_cast<const qor::MarkerCollectionRenderSettings*>(static_cast<intptr_t>(data.value64));
        markerId = data.marker.getConst() ? data.marker->GetId() : 0;
        const auto* handle = dynamic_cast<const qorImpl::CMarkerCollection*>(data.collection.getConst());
        collection = handle ? handle->GetCore() : nullptr;
        return size;
    }
    uint64_t size = uint64_t(21) << 32 | 33;
    int calls = 0;
    int32_t count = 0;
    const qor::MarkerCollectionRenderSettings* settings = nullptr;
    long long markerId = 0;
    pz::shared_ptr<CMarkerCollectionCore> collection;
};

TEST_F(PointTilesTest, DrawingByTheApplication)
{
    CMarker& marker = Add({Point(m_own.left + 9, m_own.top + 9)}, "m");
    const CDataProvider_Points::CPoint point(&marker, Point(1, 1), 4, m_core);
    int32_t out[2] = {-7, -7};
    EXPECT_FALSE(m_provider->ApplyDataProcessExceptions(point, 1, out)) << "no state";

    DrawingListener drawing;
    Show(qor::MarkerCollectionRenderSettings{qor::MarkerRenderSettings()}, 256, 0, &drawing);
    EXPECT_FALSE(m_provider->ApplyDataProcessExceptions(point, 2, out)) << "bit 0 clear";
    ASSERT_TRUE(m_provider->ApplyDataProcessExceptions(point, 3, out));
    EXPECT_EQ(out[0], 33);
    EXPECT_EQ(out[1], 21);
    EXPECT_EQ(drawing.count, 4);
    EXPECT_EQ(drawing.markerId, marker.GetId());
    EXPECT_EQ(drawing.collection, m_core);
    ASSERT_NE(drawing.settings, nullptr);
    EXPECT_EQ(drawing.settings, &m_core->GetCurrentState(nullptr)->renderSettings);
    // Sizes past the 32-bit range once scaled end at its bounds.
    drawing.size = uint64_t(0x80000000u) << 32 | 0x7FFFFFFFu;
    ASSERT_TRUE(m_provider->ApplyDataProcessExceptions(point, 1, out));
    EXPECT_EQ(out[0], INT_MAX);
    EXPECT_EQ(out[1], INT_MIN);
    drawing.size = uint64_t(21) << 32 | 33;

    // A state with an image of its own draws it.
    qor::MarkerCollectionRenderSettings imaged{qor::MarkerRenderSettings()};
    imaged.image = IconOf(5);
    Show(imaged, 256, 0, &drawing);
    EXPECT_FALSE(m_provider->ApplyDataProcessExceptions(point, 1, out));

    // A listener that leaves the call alone gives no size.
    class Quiet : public qor::IMapViewListener {
    } quiet;
    Show(qor::MarkerCollectionRenderSettings{qor::MarkerRenderSettings()}, 256, 0, &quiet);
    ASSERT_TRUE(m_provider->ApplyDataProcessExceptions(point, 1, out));
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);

    // Only point collections hand their markers out.
    m_core->SetType(qor::MT_Polyline);
    Show(qor::MarkerCollectionRenderSettings{qor::MarkerRenderSettings()}, 256, 0, &drawing);
    EXPECT_FALSE(m_provider->ApplyDataProcessExceptions(point, 1, out));
    EXPECT_EQ(drawing.calls, 2);
}

// On an attached view the drawn size is in physical pixels (truncated) and label sizes follow the
// screen's DPI.
class AttachedViewTilesTest : public qortest::MapViewTest {
protected:
    void SetUp() override
    {
        qortest::MapViewTest::SetUp();
        m_core = CMarkerCollectionCore::Create(qor::MT_Point);
        m_provider = pz::make_shared<CDataProvider_Points>(m_core);
        m_marker = std::make_unique<CMarker>();
    }
    void TearDown() override
    {
        m_drawing.collection.reset();
        m_provider.reset();
        m_core.reset();
        m_marker.reset();
        qortest::MapViewTest::TearDown();
    }
    pz::shared_ptr<CMarkerCollectionCore> m_core;
    pz::shared_ptr<CDataProvider_Points> m_provider;
    std::unique_ptr<CMarker> m_marker;
    DrawingListener m_drawing;
};

TEST_F(AttachedViewTilesTest, PhysicalSizesAndDpi)
{
    m_host.dpi = 254;
    m_host.pixelRatio = 1.5f;
    m_view.reset(new qortest::StyledMapView(qor::Listener<qor::IMapViewListener>(&m_drawing)));
    ASSERT_TRUE(m_view->Init());
    ASSERT_EQ(Attach(*MakeScreen(m_host), {0.f, 0.f, 1.f, 1.f}), 0);
    ASSERT_TRUE(m_view->IsValid());
    ASSERT_EQ(qorImpl::SDK::GetCurrentMapView(), m_view.get());
    EXPECT_EQ(m_marker->AddCoordinate(qorImpl::CCoordinates(Point(5, 5), 0.0), -1, 0), 0);
    ASSERT_TRUE(m_core->AddMarker(*m_marker));
    qor::MarkerCollectionRenderSettings s{qor::MarkerRenderSettings()};
    s.labelingMode = qor::LM_Item;
    s.labelTextHeightMM = 2;
    TMapViewState state;
    state.renderSettings = TMapViewState::TRenderSettings(s);
    m_core->SetViewState(m_view.get(), state);

    const CDataProvider_Points::CPoint point(m_core->GetMarker(0), Point(5, 5), 1, m_core);
    int32_t out[2] = {0, 0};
    ASSERT_TRUE(m_provider->ApplyDataProcessExceptions(point, 1, out));
    EXPECT_EQ(out[0], 49) << "33 x 1.5, truncated";
    EXPECT_EQ(out[1], 31) << "21 x 1.5, truncated";
    TSymbolProperties p;
    m_provider->UpdateProperties(point, 0, p);
    EXPECT_FLOAT_EQ(float(p.m_textSize), 20.0f) << "2 mm at 10 pixels a millimetre";
}

// A world of uneven points, in engine units: dense clusters that group, a thin scatter between
// them, and points on the edges and corners of the level-4 tiles around the clusters.
std::vector<Point> UnevenWorld()
{
    uint32_t state = 12345u;
    const auto next = [&state](int range) {
        state = state * 1664525u + 1013904223u;
        return int((state >> 8) % uint32_t(2 * range + 1)) - range;
    };
    std::vector<Point> out;
    const Point centres[] = {{30000000, 150000000}, {-230000000, 130000000}, {400000000, 100000000},
                             {-150000000, -70000000}, {90000000, -20000000}};
    for (const Point& c : centres) {
        for (int i = 0; i < 30; ++i)
            out.emplace_back(c.x + next(3000000), c.y + next(3000000));
        pz::Envelope<int> tile;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(c, 4), tile);
        for (const Point& edge : {Point(tile.left, tile.top), Point(tile.right, tile.bottom), Point(tile.left, c.y),
                                  Point(tile.right, c.y), Point(c.x, tile.top), Point(c.x, tile.bottom)})
            out.push_back(edge);
    }
    for (int i = 0; i < 60; ++i)
        out.emplace_back(next(570000000), next(280000000));
    return out;
}

// Over an uneven world every coordinate lands in the tile the quadtree names for it, once;
// grouped tiles show only heads inside their own envelope, largest first.
TEST_F(PointTilesTest, UnevenPointsLandInTheirOwnTile)
{
    const std::vector<Point> points = UnevenWorld();
    std::map<dp::TTileId, size_t> expected;
    for (size_t i = 0; i < points.size(); ++i) {
        Add({points[i]}, std::to_string(i));
        ++expected[qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(points[i], 4)];
    }
    std::map<dp::TTileId, size_t> plain;
    for (const auto& tile : expected)
        plain[tile.first] = Build(tile.first)->GetItemsCount(0);
    EXPECT_EQ(plain, expected);

    Show(Grouping(), 256);
    size_t heads = 0;
    for (const auto& id : expected) {
        auto tile = Build(id.first);
        pz::Envelope<int> own;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id.first, own);
        int last = INT_MAX;
        for (const auto& p : tile->GetPoints()) {
            EXPECT_TRUE(own.PointInEnvelope(p->GetPos())) << id.first;
            EXPECT_LE(p->GetMarkerCount(), last);
            last = p->GetMarkerCount();
            ++heads;
        }
    }
    EXPECT_GT(heads, 0u);
    EXPECT_LT(heads, points.size()) << "the clusters group";
}

} // namespace

} // namespace MarkerPointTiles_test
} // namespace
