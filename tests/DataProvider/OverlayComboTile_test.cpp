/*
 * Checks how a combined overlay tile turns decoded features into symbol, polyline and polygon
 * items. The fixture writes features as payload bytes, lets the provider process them into one
 * tile, then prepares the three sub-tiles and looks at what the listener made. The fake items keep
 * the decoded item they were made of, so a test can tell a shared item from a cut copy. Nothing is
 * made unless the listener is set, the provider is alive and the data is fresh when the sub-tiles
 * are prepared.
 */
#include <DataProvider/OverlayDataProvider.h>
#include <DataProvider/OverlayTile.h>
#include <PayloadWriter/OverlayTileWriter.h>

#include "support/OverlayTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace OverlayComboTile_test {

using Provider = dp::COverlayDataProvider;
using Item = Provider::COverlayItemData;
using Tile = dp::COverlayTile;
using TPoints = std::vector<std::pair<int, int>>;
using payloadwriter::OverlayFeature;

constexpr dp::TTileId kTile = 0x80;
// Without this flag a vertex lying on the tile's edge is an ordinary one and the outline stays
// whole.
constexpr uint8_t kOnBorder = 0x1;

// A provider whose tiles expire only when told so.
class TestProvider : public Provider {
public:
    // Answers from a plain member, so one test can turn the same tile's data from stale to fresh
    // between two calls.
    bool IsTileDataExpired(dp::ITile&) const override { return m_expired; }
    bool m_expired = false;
};

// An item of the polyline or polygon kind: the item it was made of.
class FakeArea : public dp::CPolygonDataProvider::CPolygonTile::CPolygon {
public:
    explicit FakeArea(pz::shared_ptr<Item> item) : m_item(std::move(item)) {}
    uint32 GetVerticesCount() const override { return m_item->GetCoordinatesCount(); }
    const pz::Vec2<int>* GetVertices() const override { return m_item->GetCoordinates(); }
    // The zero count goes with the null pointer from GetIndexes: these items have vertices but no
    // triangles.
    uint32 GetIndexesCount() const override { return 0; }
    const uint16* GetIndexes() const override { return nullptr; }
    pz::shared_ptr<Item> m_item;
};

// Makes lines and areas too.
class Listener : public qortest::FakeOverlayListener {
public:
    pz::shared_ptr<dp::CPolylineDataProvider::CPolylineTile::CPolyline> CreatePolyline(pz::shared_ptr<Item> item) override
    {
        // FakeArea derives from the polygon type, which converts to the polyline pointer too. One
        // class serves both kinds, and LineItem can cast back to it.
        return pz::make_shared<FakeArea>(item);
    }
    pz::shared_ptr<dp::CPolygonDataProvider::CPolygonTile::CPolygon> CreatePolygon(pz::shared_ptr<Item> item) override
    {
        return pz::make_shared<FakeArea>(item);
    }
};

class OverlayComboTileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pProvider = qortest::MakeDecodedOverlayProvider<TestProvider>();
        ASSERT_TRUE(m_pProvider);
        m_pProvider->SetListener(&m_listener);
        m_pTile = m_pProvider->CreateTile(kTile);
        m_envelope = m_pTile->GetTileEnvelope();
        // The tests place points up to 3000 units in, so a tile this wide keeps them well away
        // from the right border.
        ASSERT_GT(m_envelope.right - m_envelope.left, 8192);
    }
    void TearDown() override
    {
        // Needs a provider: a test that releases it has to put another in its place before it
        // ends.
        m_pProvider->SetListener(nullptr);
        m_pTile.reset();
        m_pProvider.reset();
        PlatformTest::TearDown();
    }
    // Points from the tile's left and top edges, each with its flags.
    static OverlayFeature Feature(uint64_t id, int32_t type, const std::vector<std::pair<std::pair<int, int>, uint8_t>>& points)
    {
        OverlayFeature f;
        f.id = id;
        f.hasGeometryType = true;
        f.geometryType = type;
        int x = 0, y = 0;
        for (const auto& p : points) {
            // Each point is stored as the step from the one before, starting at the tile's corner:
            // (1000, 1000), (2000, 2000) is written as (1000, 1000), (1000, 1000).
            f.points.push_back({p.first.first - x, p.first.second - y, true, p.second});
            x = p.first.first;
            y = p.first.second;
        }
        return f;
    }
    void Fill(const std::vector<OverlayFeature>& features)
    {
        payloadwriter::OverlayTileInfo info;
        info.strings = payloadwriter::WriteOverlayStringBlock({"k"}, nullptr);
        const std::string bytes = payloadwriter::WriteOverlayTile(payloadwriter::WriteOverlayTileInfo(info),
                                                                  payloadwriter::WriteOverlayFeatures(features));
        pz::BinMem data;
        data.Write(bytes.data(), bytes.size());
        data.SeekStart();
        m_pProvider->Process(m_pTile, data);
        // A fatal failure here returns from Fill only; the calling test goes on.
        ASSERT_EQ(Combo().GetSerialFeats().size(), features.size());
    }
    // Looks at m_pTile anew on each call, so it follows a test that replaces the tile halfway.
    Tile& Combo() { return *dynamic_cast<Tile*>(m_pTile.get()); }
    // Answers the counts in the order symbols, polylines, polygons. It may be called repeatedly:
    // filled lists stay as they are, while an empty one is tried again under the new conditions.
    std::vector<uint32> PrepareAll(IRenderLayer* layer = nullptr)
    {
        EXPECT_EQ(Combo().m_symbols.PrepareItemsAccess(nullptr, nullptr, layer), 0u);
        EXPECT_EQ(Combo().m_polylines.PrepareItemsAccess(nullptr, nullptr, layer), 0u);
        EXPECT_EQ(Combo().m_polygons.PrepareItemsAccess(nullptr, nullptr, layer), 0u);
        return {Combo().m_symbols.GetItemsCount(0), Combo().m_polylines.GetItemsCount(0),
                Combo().m_polygons.GetItemsCount(0)};
    }
    // The index counts polylines, not features: a polygon cut into two pieces takes two of them.
    // The reference points into an item held by the tile.
    const pz::shared_ptr<Item>& LineItem(uint32 i) { return dynamic_cast<FakeArea&>(*Combo().m_polylines.GetItemAt(i, 0)).m_item; }
    TPoints Points(const Item& item)
    {
        TPoints out;
        // Item points are absolute. Taking the corner off gives back the numbers passed to
        // Feature.
        for (const tb::TSerialPoint& p : item.GetPoints())
            out.emplace_back(int(p.m_x) - m_envelope.left, int(p.m_y) - m_envelope.top);
        return out;
    }

    Listener m_listener;
    pz::shared_ptr<TestProvider> m_pProvider;
    dp::TTilePtr m_pTile;
    // Stays right when a test swaps the tile, because the new one is made with the same id.
    pz::Envelope<int> m_envelope;
};

TEST_F(OverlayComboTileTest, ACombinedTileHandsOutItsSubTiles)
{
    Tile& tile = Combo();
    EXPECT_TRUE(tile.IsCombo());
    const std::vector<dp::ITile*> subs = {tile.ToSymbolTile(), tile.ToPolylineTile(), tile.ToPolygonTile()};
    // Compares addresses: the sub-tiles are the tile's own members, so preparing m_symbols fills
    // the list that users of ToSymbolTile see.
    EXPECT_EQ(subs, (std::vector<dp::ITile*>{&tile.m_symbols, &tile.m_polylines, &tile.m_polygons}));
    EXPECT_EQ(tile.m_tileId, kTile);
    EXPECT_EQ(static_cast<dp::ITile&>(tile).m_id, kTile) << "the combined tile's own id";
    for (dp::ITile* sub : subs) {
        EXPECT_EQ(sub->m_id, kTile);
        EXPECT_FALSE(sub->IsCombo());
    }
}

TEST_F(OverlayComboTileTest, ItemsByGeometryTypeMadeOnceThroughTheListener)
{
    // A line, a polygon and a point give three symbols, since each feature gets one, two
    // polylines, the line and the polygon's outline, and one polygon.
    Fill({Feature(1, 2, {{{1000, 1000}, 0}, {{2000, 2000}, 0}}),
          Feature(2, 4, {{{1000, 1000}, 0}, {{3000, 1000}, 0}, {{3000, 3000}, 0}, {{1000, 1000}, 0}}),
          Feature(3, 0, {{{500, 500}, 0}})});
    const auto& items = Combo().GetSerialFeats();
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{3, 2, 1}));
    EXPECT_EQ(Combo().m_symbols.GetItemAt(1, 0).get(), Combo().m_symbols.m_items[1].get());
    EXPECT_EQ(LineItem(0), items[0]);
    EXPECT_EQ(LineItem(1), items[1]) << "a polygon touching no border is one outline sharing its item";
    EXPECT_EQ(dynamic_cast<FakeArea&>(*Combo().m_polygons.GetItemAt(0, 0)).m_item, items[1]);
    // The same address after a second preparation shows that the list was kept, which equal counts
    // alone would not.
    const dp::ITileObject* first = Combo().m_polylines.GetItemAt(0, 0);
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{3, 2, 1}));
    EXPECT_EQ(Combo().m_polylines.GetItemAt(0, 0), first);
}

TEST_F(OverlayComboTileTest, OnlyFlaggedBorderVerticesCutTheOutline)
{
    // Both rings have the same shape with two corners on the left edge. In the first these are
    // flagged, so the edge from (0, 3000) back to (0, 1000) is dropped and four of the five points
    // remain as one open piece.
    Fill({Feature(1, 4, {{{0, 1000}, kOnBorder}, {{2000, 1000}, 0}, {{2000, 3000}, 0}, {{0, 3000}, kOnBorder},
                         {{0, 1000}, kOnBorder}}),
          Feature(2, 4, {{{0, 1000}, 0}, {{2000, 1000}, 0}, {{2000, 3000}, 0}, {{0, 3000}, 0}, {{0, 1000}, 0}})});
    const auto& items = Combo().GetSerialFeats();
    ASSERT_EQ(PrepareAll(), (std::vector<uint32>{2, 2, 2}));
    const pz::shared_ptr<Item>& piece = LineItem(0);
    EXPECT_NE(piece, items[0]) << "a partial piece is a copy";
    EXPECT_EQ(Points(*piece), (TPoints{{0, 1000}, {2000, 1000}, {2000, 3000}, {0, 3000}}));
    EXPECT_EQ(piece->GetFeatureId(), 1u);
    EXPECT_EQ(piece->GetCoordinatesCount(), 4u);
    EXPECT_EQ(piece->GetParent().second, items[0]->GetParent().second);
    EXPECT_EQ(items[0]->GetCoordinatesCount(), 5u);
    EXPECT_EQ(LineItem(1), items[1]) << "flagless vertices give the whole outline";
}

// The outline walk sees each vertex truncated toward zero (not rounded, as the coordinates are)
// and both of its flags. The tile lies left of the origin, so toward zero is into the tile: 63.3
// units in becomes 64, off the border (rounding or flooring would give 63, near it); clip-flagged
// ends make a cut edge.
TEST_F(OverlayComboTileTest, OutlineVerticesAreTruncatedAndKeepTheirClipFlag)
{
    // Fractional positions come only through the older layout's features.
    const std::vector<std::pair<std::pair<double, double>, uint8_t>> ring = {
        {{63.3, 1000}, kOnBorder}, {{2000, 1000}, 0}, {{2000, 3000}, 0}, {{63.3, 3000}, kOnBorder}, {{63.3, 1000}, kOnBorder}};
    tb::TSerialFeat polygon;
    polygon.m_id = 1;
    polygon.m_geomType = 4;
    double x = 0, y = 0;
    for (const auto& p : ring) {
        tb::TSerialPoint point;
        point.m_tag = p.second;
        // Steps again, but with fractions, as AddFeatures takes them without going through the
        // payload bytes.
        point.m_x = p.first.first - x;
        point.m_y = p.first.second - y;
        polygon.m_points.push_back(point);
        x = p.first.first;
        y = p.first.second;
    }
    pz::vector<tb::TSerialFeat> features;
    features.push_back(polygon);
    // Truncating and flooring differ only below zero. With a left edge of -10000, 63.3 units in is
    // -9936.7, which truncates to -9936, or 64 units in.
    ASSERT_LT(m_envelope.left, 0);
    Combo().AddFeatures(kTile, features);
    ASSERT_EQ(Combo().GetSerialFeats().size(), 1u);
    ASSERT_EQ(PrepareAll(), (std::vector<uint32>{1, 1, 1}));
    EXPECT_EQ(LineItem(0), Combo().GetSerialFeats()[0]) << "off the border: the whole outline";

    // The first tile's lists are already made and would not be made again, so the second polygon
    // needs a new tile.
    m_pTile = m_pProvider->CreateTile(kTile);
    const uint8_t kClipped = 0x2;
    // The edge between the two flagged corners is cut although it lies inside the tile. The first
    // point is not repeated at the end, so the two pieces are not joined there.
    Fill({Feature(2, 4, {{{1000, 1000}, 0}, {{3000, 1000}, kClipped}, {{3000, 3000}, kClipped}, {{1000, 3000}, 0}})});
    ASSERT_EQ(PrepareAll(), (std::vector<uint32>{1, 2, 1}));
    EXPECT_EQ(Points(*LineItem(0)), (TPoints{{1000, 1000}, {3000, 1000}}));
    EXPECT_EQ(Points(*LineItem(1)), (TPoints{{3000, 3000}, {1000, 3000}}));
}

TEST_F(OverlayComboTileTest, NothingIsMadeWithoutListenerProviderOrFreshDataAndItIsTriedAgain)
{
    Fill({Feature(1, 2, {{{1000, 1000}, 0}, {{2000, 2000}, 0}})});
    m_pProvider->SetListener(nullptr);
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{0, 0, 0}));
    m_pProvider->SetListener(&m_listener);
    m_pProvider->m_expired = true;
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{0, 0, 0}));
    m_pProvider->m_expired = false;
    qortest::FakeOverlayLayer rejecting;
    rejecting.accept = false;
    // Any non-null style: the fake layer never reads it.
    rejecting.styles.push_back(reinterpret_cast<IStyleContainer*>(&rejecting));
    EXPECT_EQ(PrepareAll(&rejecting), (std::vector<uint32>{0, 0, 0})) << "the layer filter rejects every item";
    EXPECT_TRUE(rejecting.checked);
    // The tile that came out empty three times now fills: a failed attempt is not remembered as
    // done.
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{1, 1, 0}));

    // Once the provider is gone its tiles make nothing.
    dp::TTilePtr orphan = m_pProvider->CreateTile(kTile);
    // The unfilled tile becomes m_pTile. The old one would report its finished lists whatever
    // happened to the provider.
    m_pTile.swap(orphan);
    Fill({Feature(1, 2, {{{1000, 1000}, 0}, {{2000, 2000}, 0}})});
    m_pProvider->SetListener(nullptr);
    const pz::weak_ptr<TestProvider> weak = m_pProvider;
    m_pProvider.reset();
    // Both tiles are still alive here, so this also shows that a tile does not keep its provider
    // alive.
    ASSERT_FALSE(weak.lock());
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{0, 0, 0}));
    // TearDown calls SetListener through this pointer without a null check.
    m_pProvider = pz::make_shared<TestProvider>();
}

} // namespace OverlayComboTile_test
} // namespace
