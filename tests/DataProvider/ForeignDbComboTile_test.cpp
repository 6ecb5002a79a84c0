/*
 * These tests feed features, serialized to bytes, through a provider into one combined tile and
 * check the items its symbol, polyline and polygon sub-tiles make of them. SetUp creates the
 * provider and the tile, Fill writes the features and lets the provider process them, and
 * PrepareAll makes the items and returns their counts. Fill must come before PrepareAll, since the
 * items are made from the data objects it leaves in the tile. The tests then compare items with
 * those data objects, by pointer where they are shared and by vertices where an outline was cut.
 */
#include <DataProvider/ForeignDatabaseProvider.h>
#include <DataProvider/ForeignTile.h>
#include <PayloadWriter/ForeignTileWriter.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
namespace ForeignDbComboTile_test {

using Provider = dp::CForeignDatabaseProvider;
using Data = Provider::CFdwData;
using Tile = dp::CForeignTile;
using payloadwriter::ForeignFeature;
using TPoints = std::vector<std::pair<int, int>>;

// Column 0, row 0 at level 0 in the packing of tile ids.
constexpr dp::TTileId kTile = 0x80;

// A provider whose tiles expire only when told so.
class TestProvider : public Provider {
public:
    // Ignores the tile it is asked about, so one switch expires the data of whatever tile this
    // provider made.
    bool IsTileDataExpired(dp::ITile&) const override { return m_expired; }
    bool m_expired = false;
};

class ForeignDbComboTileTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pProvider = pz::make_shared<TestProvider>();
        m_pTile = m_pProvider->CreateTile(kTile);
        m_envelope = m_pTile->GetTileEnvelope();
        // The vertices lie up to 3000 units from the left and top edges, so this width keeps them
        // clear of the right border. A fatal failure in SetUp keeps the test body from running.
        ASSERT_GT(m_envelope.right - m_envelope.left, 8192);
    }
    void TearDown() override
    {
        // The tile goes before the provider that made it, and both go before the platform is torn
        // down.
        m_pTile.reset();
        m_pProvider.reset();
        PlatformTest::TearDown();
    }
    // A feature whose vertices are given from the tile's left and top edges.
    ForeignFeature Feature(uint64_t id, int32_t type, const TPoints& points, std::vector<uint64_t> clip = {})
    {
        ForeignFeature f;
        f.id = id;
        f.hasGeometryType = true;
        f.geometryType = type;
        // Coordinates are stored as steps from the vertex before, and the first step starts at the
        // left bottom corner. Points (1000, 1000) and (2000, 2000) become the steps (1000, top +
        // 1000 - bottom) and (1000, 1000).
        int x = m_envelope.left, y = m_envelope.bottom;
        for (const auto& p : points) {
            const int ax = m_envelope.left + p.first, ay = m_envelope.top + p.second;
            f.coordinates.push_back({ax - x, ay - y});
            x = ax;
            y = ay;
        }
        f.clipIndices = std::move(clip);
        return f;
    }
    void Fill(const std::vector<ForeignFeature>& features)
    {
        const std::string pool = payloadwriter::WriteForeignStringPool({"k"}, nullptr);
        const std::string bytes = payloadwriter::WriteForeignTile(features, &pool);
        pz::BinMem data;
        data.Write(bytes.data(), bytes.size());
        // Writing moved the position to the end of the buffer; Process has to read from its first
        // byte.
        data.SeekStart();
        m_pProvider->Process(m_pTile, data);
        // One data object per feature, which lets the tests index GetData() by the order of their
        // features. A failed ASSERT leaves only Fill, not the test that called it.
        ASSERT_EQ(Combo().GetData().size(), features.size());
    }
    // Looks at m_pTile on every call, so a test that puts another tile there works on the new one
    // from then on.
    Tile& Combo() { return *dynamic_cast<Tile*>(m_pTile.get()); }
    // Prepares all three sub-tiles; their item counts (symbols, polylines, polygons).
    std::vector<uint32> PrepareAll()
    {
        // Zero is expected even when expired or invalid data yields no items, so only the counts
        // below tell those cases apart.
        EXPECT_EQ(Combo().m_symbols.PrepareItemsAccess(nullptr, nullptr, nullptr), 0u);
        EXPECT_EQ(Combo().m_polylines.PrepareItemsAccess(nullptr, nullptr, nullptr), 0u);
        EXPECT_EQ(Combo().m_polygons.PrepareItemsAccess(nullptr, nullptr, nullptr), 0u);
        return {Combo().m_symbols.GetItemsCount(0), Combo().m_polylines.GetItemsCount(0),
                Combo().m_polygons.GetItemsCount(0)};
    }
    // The object belongs to the polyline sub-tile; the reference is good only while that tile
    // keeps its items.
    const Tile::CFdwPolylineTile::CFdwPolyline& Line(uint32 i)
    {
        return *dynamic_cast<Tile::CFdwPolylineTile::CFdwPolyline*>(Combo().m_polylines.GetItemAt(i, 0));
    }
    TPoints Vertices(const dp::CPolylineDataProvider::CPolylineTile::CPolyline& line)
    {
        TPoints out;
        for (uint32 i = 0; i < line.GetVerticesCount(); ++i)
            out.emplace_back(line.GetVertices()[i].x - m_envelope.left, line.GetVertices()[i].y - m_envelope.top);
        return out;
    }

    pz::shared_ptr<TestProvider> m_pProvider;
    dp::TTilePtr m_pTile;
    pz::Envelope<int> m_envelope;
};

TEST_F(ForeignDbComboTileTest, ACombinedTileHandsOutItsSubTiles)
{
    Tile& tile = Combo();
    EXPECT_TRUE(tile.IsCombo());
    const std::vector<dp::ITile*> subs = {tile.ToSymbolTile(), tile.ToPolylineTile(), tile.ToPolygonTile()};
    EXPECT_EQ(subs, (std::vector<dp::ITile*>{&tile.m_symbols, &tile.m_polylines, &tile.m_polygons}));
    EXPECT_EQ(tile.GetTileId(), kTile);
    EXPECT_EQ(static_cast<dp::ITile&>(tile).m_id, kTile) << "the combined tile's own id";
    for (dp::ITile* sub : subs) {
        EXPECT_EQ(sub->m_id, kTile);
        EXPECT_FALSE(sub->IsCombo());
    }
}

TEST_F(ForeignDbComboTileTest, ItemsByGeometryTypeMadeOnce)
{
    // Type 2 is a line, 4 a polygon and 0 a point. All three features get a symbol, the line and
    // the polygon's outline become polylines, and only the polygon becomes a polygon item, hence
    // the counts 3, 2, 1.
    const TPoints inside = {{1000, 1000}, {3000, 1000}, {3000, 3000}, {1000, 1000}};
    Fill({Feature(1, 2, {{1000, 1000}, {2000, 2000}}), Feature(2, 4, inside), Feature(3, 0, {{500, 500}})});
    const auto& data = Combo().GetData();
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{3, 2, 1}));
    // The symbol sub-tile hands out shared copies; a polygon touching no border is one outline
    // sharing its object.
    pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol> symbol = Combo().m_symbols.GetItemAt(2, 0);
    EXPECT_EQ(symbol.get(), Combo().m_symbols.m_items[2].get());
    EXPECT_EQ(dynamic_cast<Tile::CFdwSymbolTile::CFdwSymbol&>(*symbol).GetData(), data[2]);
    EXPECT_EQ(Line(0).GetData(), data[0]);
    EXPECT_EQ(Line(1).GetData(), data[1]);
    EXPECT_EQ(Combo().m_polylines.GetItemAt(1, 0), Combo().m_polylines.m_items[1].get());
    EXPECT_EQ(dynamic_cast<Tile::CFdwPolygonTile::CFdwPolygon*>(Combo().m_polygons.GetItemAt(0, 0))->GetData(), data[1]);
    // A second preparation adds nothing.
    const dp::ITileObject* first = Combo().m_polylines.GetItemAt(0, 0);
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{3, 2, 1}));
    // The same pointer, not just the same count, shows that the items were kept rather than made
    // anew.
    EXPECT_EQ(Combo().m_polylines.GetItemAt(0, 0), first);
}

TEST_F(ForeignDbComboTileTest, OutlinePiecesAreCopiesWithThePieceAsVertices)
{
    // A, B, C, D, A with A and D on the left border; a polygon cut between its vertices 1 and 2
    // (an index past its vertices is ignored).
    Fill({Feature(1, 4, {{0, 1000}, {2000, 1000}, {2000, 3000}, {0, 3000}, {0, 1000}}),
          Feature(2, 4, {{1000, 1000}, {1500, 1000}, {1800, 1200}, {1000, 2000}}, {1, 2, 99})});
    const auto& data = Combo().GetData();
    ASSERT_EQ(PrepareAll(), (std::vector<uint32>{2, 3, 2}));
    // The edge from D back to A runs along the border and is left out, so five stored vertices
    // give an open line of four.
    EXPECT_EQ(Vertices(Line(0)), (TPoints{{0, 1000}, {2000, 1000}, {2000, 3000}, {0, 3000}}));
    EXPECT_EQ(Vertices(Line(1)), (TPoints{{1000, 1000}, {1500, 1000}}));
    EXPECT_EQ(Vertices(Line(2)), (TPoints{{1800, 1200}, {1000, 2000}}));
    for (uint32 i = 0; i < 3; ++i) {
        const pz::shared_ptr<Data>& copy = Line(i).GetData();
        const pz::shared_ptr<Data>& of = data[i == 0 ? 0 : 1];
        EXPECT_NE(copy, of) << i;
        EXPECT_TRUE(copy->IsValid()) << i;
        EXPECT_EQ(copy->GetId(), of->GetId()) << i;
        EXPECT_EQ(copy->GetClipVertexIdxsCount(), of->GetClipVertexIdxsCount()) << i;
    }
    // The polygon itself keeps its whole outline.
    EXPECT_EQ(data[0]->GetCoordinatesCount(), 5u);
}

// Below level 12 the border is the tile's own, where its vertices were decoded, not the level-12
// ancestor's.
TEST_F(ForeignDbComboTileTest, DeepTilesCutAtTheirOwnBorder)
{
    // Column 21, row 14 at level 14 lies under column 5, row 3 at level 12, one column in from
    // that ancestor's left edge. The two left borders therefore differ, and a cut at the wrong one
    // would leave the outline closed.
    m_pTile = m_pProvider->CreateTile(qttools::TTileIdOps64::BuildID64(5 * 4 + 1, 3 * 4 + 2, 14));
    m_envelope = m_pTile->GetTileEnvelope();
    const int w = m_envelope.right - m_envelope.left;
    ASSERT_GT(w, 2048);
    Fill({Feature(1, 4, {{0, w / 4}, {w / 2, w / 4}, {w / 2, w / 2}, {0, w / 2}, {0, w / 4}})});
    ASSERT_EQ(PrepareAll(), (std::vector<uint32>{1, 1, 1}));
    EXPECT_EQ(Vertices(Line(0)), (TPoints{{0, w / 4}, {w / 2, w / 4}, {w / 2, w / 2}, {0, w / 2}}));
}

TEST_F(ForeignDbComboTileTest, ExpiredOrInvalidDataMakesNothingAndIsTriedAgain)
{
    Fill({Feature(1, 2, {{1000, 1000}, {2000, 2000}})});
    m_pProvider->m_expired = true;
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{0, 0, 0}));
    m_pProvider->m_expired = false;
    // The empty attempt must not count as a finished preparation, or these items would never
    // appear.
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{1, 1, 0}));

    // A new string pool leaves the data objects of before invalid: skipped.
    m_pTile = m_pProvider->CreateTile(kTile);
    // Needs the fresh tile, because the former one already holds its prepared items.
    Fill({Feature(1, 2, {{1000, 1000}, {2000, 2000}})});
    pz::BinMem pool;
    Combo().ProcessTileInfo(pool);
    ASSERT_FALSE(Combo().GetData()[0]->IsValid());
    EXPECT_EQ(PrepareAll(), (std::vector<uint32>{0, 0, 0}));
}

} // namespace ForeignDbComboTile_test
} // namespace
