// The polygon layer of the custom layers over tiles and a customization made in the test: the
// style its customization adjusts per layer and per item, the one buffer per tile, combined
// tiles, the build on a worker thread, and the fallback window and matrix of the draw.
#include <Sphere/Layers/PolygonLayer.h>

#include "../../Src/Sphere/Src/PolygonComponent.h"

#include <DataProvider/ForeignDatabaseProvider.h>
#include <DataProvider/ForeignTile.h>
#include <DataProvider/PolygonDataProvider.h>
#include <PayloadWriter/ForeignTileWriter.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/LayerProperties.h>
#include <Sphere/Layers/PrimitiveStyleRenderer.h>
#include <Sphere/SphereViewState.h>
#include <support/DataProviderTestSupport.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace PolygonLayer_test {

using qttools::TTileIdOps64;
using CPolygon = dp::CPolygonDataProvider::CPolygonTile::CPolygon;

// Keeps each matrix given to LoadMatrix, type 0 in matrix0 and any other type in matrix1, so that
// a test can check what a draw loaded. Buffers are ids only; their contents are not kept.
class RecordingRenderer : public qortest::FakeRenderer {
public:
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& matrix) override
    {
        (type == 0 ? matrix0 : matrix1).push_back(matrix);
    }
    // Vertex and index buffers draw from one counter that is raised before it is returned, so the
    // first id is 1 and the two kinds do not share ids.
    uint32 CreateVertexBuffer(const void*, uint32) override { return ++buffers; }
    uint32 CreateIndexBuffer(const void*, uint32) override { return ++buffers; }
    bool DeleteBuffer(uint32) override { return true; }
    std::vector<pz::Mat4<float>> matrix0, matrix1;
    uint32 buffers = 0;
};

// A polygon item that owns its points and indices. The getters hand out pointers into the vectors,
// which hold only while the item lives and its vectors are not resized.
class Polygon : public CPolygon {
public:
    // The default texture of -1 means that the test's customization leaves the texture property as
    // it was.
    Polygon(std::vector<pz::Vec2<int>> points, std::vector<uint16> indices, int32 texture = -1)
        : m_points(std::move(points)), m_indices(std::move(indices)), m_texture(texture)
    {
    }
    uint32 GetVerticesCount() const override { return uint32(m_points.size()); }
    const pz::Vec2<int>* GetVertices() const override { return m_points.data(); }
    uint32 GetIndexesCount() const override { return uint32(m_indices.size()); }
    // An empty vector's data() may be null or not, so the empty case returns null explicitly: an
    // item without indices then looks the same on every library.
    const uint16* GetIndexes() const override { return m_indices.empty() ? nullptr : m_indices.data(); }
    std::vector<pz::Vec2<int>> m_points;
    std::vector<uint16> m_indices;
    int32 m_texture; // what the customization gives the item
};

// Items handed out under access 7, which must come back to DoneItemsAccess.
class PolygonTile : public dp::CPolygonDataProvider::CPolygonTile {
public:
    using CPolygonTile::CPolygonTile;
    uint32 PrepareItemsAccess(CSphereDataCameraSpecific*, const ILayerCustomization* customization,
                              IRenderLayer* layer) override
    {
        // True only if both the customization and the layer were passed in; the tests read it to
        // see that this tile was really asked for its items.
        m_prepared = customization != nullptr && layer != nullptr;
        return 7;
    }
    // Any access value other than 7 sees no items, so a caller that loses the value it got from
    // PrepareItemsAccess ends up with nothing to build.
    uint32 GetItemsCount(uint32 access) const override { return access == 7 ? uint32(m_items.size()) : 0; }
    // The pointer leads into m_items, so the list must not change while a build uses it, and the
    // index must be below GetItemsCount.
    CPolyline* GetItemAt(uint32 index, uint32) override { return &m_items[index]; }
    void DoneItemsAccess(uint32 access) override { m_done = access; }
    std::vector<Polygon> m_items;
    bool m_prepared = false;
    // Starts at 0, which PrepareItemsAccess does not hand out, so a 7 here proves that the access
    // was given back.
    uint32 m_done = 0;
};

// A combined tile with a polygon part only; the other two conversions return null. The part is a
// member, so the pointer from ToPolygonTile is valid as long as the combined tile is.
class ComboTile : public dp::IComboTile {
public:
    explicit ComboTile(dp::TTileId id) : IComboTile(id), m_polygons(id) {}
    ITile* ToPolylineTile() override { return nullptr; }
    ITile* ToPolygonTile() override { return &m_polygons; }
    ITile* ToSymbolTile() override { return nullptr; }
    PolygonTile m_polygons;
};

// Sets the layer-wide fill and, per item, the item's texture; notes the threads it is called on.
class Customization : public ILayerCustomization {
public:
    pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return m_provider; }
    // The interface's methods are const, so what they record goes into mutable members.
    void PrepareRendering(renderer::IRenderer* renderer) const override { m_prepared = renderer; }
    void UpdateProperties(unsigned level, TProperties& properties) const override
    {
        // The cast is unchecked: it relies on the polygon layer passing its own property type
        // here.
        auto& p = static_cast<TPolygonProperties&>(properties);
        p.m_fillColor = 0xAB3366CCu;
        // The opacity replaces the alpha 0xAB of the fill: 127.9 is cut to 127, or 0x7F, giving
        // 0x7F3366CC. Rounding would give 0x80 instead.
        p.m_fillOpacity = 127.9;
        Note(level);
    }
    void UpdateProperties(const dp::ITileObject& item, unsigned level, TProperties& properties) const override
    {
        // Also unchecked: the item must be this test's Polygon, so this customization cannot serve
        // tiles of another kind.
        const int32 texture = static_cast<const Polygon&>(item).m_texture;
        if (texture != -1)
            static_cast<TPolygonProperties&>(properties).m_textureId = texture;
        Note(level);
    }
    pz::StringA GetType() const override { return "test_polygon"; }
    int GetDataType() const override { return 3; }
    void Note(unsigned level) const
    {
        // Builds may call this from a worker thread, so adding to the list is locked. The tests
        // read the list without the lock, after the worker has been joined.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back({std::this_thread::get_id(), level});
    }

    pz::shared_ptr<dp::CDataProvider> m_provider;
    mutable renderer::IRenderer* m_prepared = nullptr;
    mutable std::mutex m_mutex;
    mutable std::vector<std::pair<std::thread::id, unsigned>> m_calls;
};

// Sets up a polygon layer over the fake renderer, with the customization above as its style and a
// recording provider as its data source. The layer gets plain pointers to the view state and the
// primitives renderer, which the fixture owns.
class PolygonLayerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Set before the layer is constructed, because the layer's stash is expected to hold this
        // same provider.
        m_customization.m_provider = qortest::RecordingProvider::Make(9, 3);
        m_state.reset(new CSphereDataCameraSpecific(nullptr, nullptr, nullptr));
        // The tiles built below are mostly of level 12, so a 13 reaching the customization is the
        // view's zoom and not the tile's level.
        m_state->SetMapZoomRange(13);
        m_primitives.reset(new PrimitivesRenderer());
        m_primitives->Init(&m_renderer);
        m_layer.reset(new CLayerPolygon(nullptr, &m_renderer, m_state.get(), m_primitives.get(), nullptr,
                                        m_customization, nullptr));
    }
    void TearDown() override
    {
        // The layer goes first, as it was given pointers to the two objects released after it; the
        // platform is taken down last.
        m_layer.reset();
        m_primitives.reset();
        m_state.reset();
        m_customization.m_provider.reset();
        qortest::PlatformTest::TearDown();
    }
    // Has the layer create a component and gives it an id and a tile. The holder owns it, so the
    // returned reference is good only while the holder keeps it.
    CVBOPolygon& Component(uint32 column, uint32 row, uint32 level, pz::shared_ptr<dp::ITile> tile,
                           pz::shared_ptr<IGraphicComponent>& holder)
    {
        const uint64 id = TTileIdOps64::BuildID64(column, row, level);
        m_layer->CreateEmptyComponent(holder, id);
        holder->m_tileId = id;
        holder->m_tile = tile;
        return static_cast<CVBOPolygon&>(*holder);
    }
    static std::vector<pz::Vec2<int>> Square(int x, int y, int s)
    {
        // A closed ring of five points, the last repeating the first: Square(0, 0, 64) runs (0,
        // 0), (64, 0), (64, 64), (0, 64), (0, 0).
        return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}, {x, y}};
    }

    Customization m_customization;
    RecordingRenderer m_renderer;
    std::unique_ptr<CSphereDataCameraSpecific> m_state;
    std::unique_ptr<PrimitivesRenderer> m_primitives;
    std::unique_ptr<CLayerPolygon> m_layer;
};

TEST_F(PolygonLayerTest, ASelectablePolygonTypeLayerOverTheCustomizationsProvider)
{
    EXPECT_EQ(m_layer->GetLayerType(), 1);
    EXPECT_TRUE(m_layer->IsSelectable());
    ASSERT_TRUE(m_layer->m_pStash);
    EXPECT_EQ(m_layer->m_pStash->GetDataProvider(), m_customization.m_provider.get());
    m_layer->UpdateLayerDataFromStyle();
    // m_prepared starts as null, so this shows that the style update called PrepareRendering with
    // the layer's own renderer.
    EXPECT_EQ(m_customization.m_prepared, &m_renderer);
}

// One buffer for the tile: the customization's fill with its alpha truncated, fans for items
// without indices, the items' own triangles otherwise, the first item's texture.
TEST_F(PolygonLayerTest, TheTilesPolygonsGoIntoOneBuffer)
{
    auto tile = pz::make_shared<PolygonTile>(dp::TTileId(1));
    tile->m_items = {Polygon(Square(100, 100, 400), {}, 55), Polygon(Square(600, 600, 100), {0, 1, 2}, 66),
                     Polygon(Square(800, 100, 50), {})};
    pz::shared_ptr<IGraphicComponent> holder;
    CVBOPolygon& c = Component(3, 5, 12, tile, holder);
    ASSERT_TRUE(c.BuildBuffer());
    EXPECT_FALSE(c.BuildBuffer()) << "built";
    EXPECT_TRUE(tile->m_prepared);
    EXPECT_EQ(tile->m_done, 7u) << "the access goes back";
    ASSERT_TRUE(c.m_pBuffer && c.m_pBuffer->IsSetup());
    // A square's fan without the closing point is two triangles.
    EXPECT_EQ(c.m_pBuffer->GetIndexSize(), 6u + 3u + 6u);
    // The second item asks for 66 and the third for none, so 55 rules out that a later item
    // overwrites the texture.
    EXPECT_EQ(c.m_pBuffer->GetTextureID(), 55u) << "the first item decides";
    uint32 word;
    // The colour follows x and y as the third 4-byte word of a vertex. Its bits are copied, since
    // reading it as a float value and converting would change them.
    std::memcpy(&word, c.m_pBuffer->GetVertices() + 2, 4);
    EXPECT_EQ(word, 0x7F3366CCu) << "alpha 127.9 truncated over the fill's RGB";
    EXPECT_TRUE(c.UploadBuffer());
    EXPECT_EQ(c.m_textureWindow, pz::Envelope<float>(0.0f, 0.0f, 1.0f, 1.0f, false));

    // Releasing drops the client buffer, and with it the reason why the second build above
    // returned false.
    c.Release(false);
    EXPECT_FALSE(c.m_pBuffer);
    EXPECT_TRUE(c.BuildBuffer()) << "built again after a release";

    auto empty = pz::make_shared<PolygonTile>(dp::TTileId(2));
    pz::shared_ptr<IGraphicComponent> other;
    CVBOPolygon& none = Component(4, 5, 12, empty, other);
    // A tile without items still counts as built and gets a buffer object, but that buffer stays
    // without set-up and the upload returns false.
    EXPECT_TRUE(none.BuildBuffer());
    EXPECT_FALSE(none.m_pBuffer->IsSetup()) << "no items: never set up";
    EXPECT_FALSE(none.UploadBuffer());
}

TEST_F(PolygonLayerTest, ACombinedTileIsReadThroughItsPolygonPart)
{
    auto combo = pz::make_shared<ComboTile>(dp::TTileId(3));
    combo->m_polygons.m_items = {Polygon(Square(0, 0, 64), {})};
    pz::shared_ptr<IGraphicComponent> holder;
    CVBOPolygon& c = Component(0, 0, 12, combo, holder);
    ASSERT_TRUE(c.BuildBuffer());
    // The flag belongs to the inner part, so the component reached it through ToPolygonTile.
    EXPECT_TRUE(combo->m_polygons.m_prepared);
    EXPECT_EQ(c.m_pBuffer->GetIndexSize(), 6u);
}

TEST_F(PolygonLayerTest, BothPropertyUpdatesRunOnTheBuildingThread)
{
    auto tile = pz::make_shared<PolygonTile>(dp::TTileId(4));
    tile->m_items = {Polygon(Square(0, 0, 64), {}), Polygon(Square(100, 0, 64), {})};
    pz::shared_ptr<IGraphicComponent> holder;
    CVBOPolygon& c = Component(0, 0, 12, tile, holder);
    std::thread worker([&] { c.CreateBuffersS(); });
    // Read before the join: a joined thread's get_id returns the id of no thread, and the
    // comparison below would fail.
    const std::thread::id id = worker.get_id();
    worker.join();
    ASSERT_EQ(m_customization.m_calls.size(), 3u) << "once for the layer, once per item";
    for (const auto& call : m_customization.m_calls) {
        EXPECT_EQ(call.first, id);
        EXPECT_EQ(call.second, 13u) << "at the view's zoom";
    }
}

// A level-14 tile drawn through its level-12 fallback: the window is its quarter of a quarter,
// the fallback's buffer is drawn through it, and flag 4 is cleared first.
TEST_F(PolygonLayerTest, AFallbackTwoLevelsUpIsDrawnThroughAQuarterOfAQuarter)
{
    auto tile = pz::make_shared<PolygonTile>(dp::TTileId(5));
    tile->m_items = {Polygon(Square(0, 0, 64), {})};
    pz::shared_ptr<IGraphicComponent> parentHolder, childHolder;
    CVBOPolygon& parent = Component(1, 1, 12, tile, parentHolder);
    // The helper sets only the id and the tile, so the layer pointer is set here for the draw.
    parent.m_pLayer = m_layer.get();
    ASSERT_TRUE(parent.BuildBuffer());
    ASSERT_TRUE(parent.UploadBuffer());
    // Two levels up, column 6 and row 7 become 6 / 4 = 1 and 7 / 4 = 1, which is the parent tile
    // (1, 1, 12). The remainders 2 and 3 give the window's corner, 2 / 4 = 0.5 and 3 / 4 = 0.75,
    // with sides of 1 / 4.
    CVBOPolygon& child = Component(6, 7, 14, pz::shared_ptr<dp::ITile>(), childHolder);
    child.m_pLayer = m_layer.get();
    child.m_parent = parentHolder;
    // The child has no tile and so nothing of its own to upload, yet the call still works out the
    // window into the parent.
    EXPECT_FALSE(child.UploadBuffer());
    EXPECT_EQ(child.m_textureWindow, pz::Envelope<float>(0.5f, 0.75f, 0.75f, 1.0f, false));

    m_renderer.SetFlag(4 | 1);
    // Emptied so that the one matrix expected below comes from Render alone.
    m_renderer.matrix1.clear();
    child.Render(0);
    EXPECT_FALSE(m_renderer.IsFlagSet(4));
    EXPECT_TRUE(m_renderer.IsFlagSet(1)) << "only flag 4";
    ASSERT_EQ(m_renderer.matrix1.size(), 1u);
    const double w = double(parent.m_envelope.right - parent.m_envelope.left);
    EXPECT_FLOAT_EQ(m_renderer.matrix1[0].m[0], float(1.0 / (w * 0.5 * 0.25))) << "the fallback tile's width";
    // The offset is -1 - 4 = -5 and the scale is 8 / w. The window's left edge at 0.5 w lands on 4
    // - 5 = -1 and its right edge at 0.75 w on 6 - 5 = 1, so the quarter fills the clip range.
    EXPECT_FLOAT_EQ(m_renderer.matrix1[0].m[12], -1.0f - 2.0f * 0.5f / 0.25f);
    EXPECT_FLOAT_EQ(m_renderer.matrix1[0].m[13], -1.0f - 2.0f * 0.75f / 0.25f);
    EXPECT_EQ(parent.m_pBuffer->GetTextureCoords(), child.m_textureWindow) << "the fallback's buffer is drawn";
}

// A foreign-database tile from the payload writer, drawn through its polygon part with the
// provider's own polygon customization.
using PolygonLayerForeignTest = qortest::PlatformTest;

// Its tiles' data never expires here, as a freshly downloaded tile's does not.
class ForeignProvider : public dp::CForeignDatabaseProvider {
public:
    bool IsTileDataExpired(dp::ITile&) const override { return false; }
};

TEST_F(PolygonLayerForeignTest, AForeignTilesPolygonsGoIntoTheBuffer)
{
    auto provider = pz::make_shared<ForeignProvider>();
    ASSERT_TRUE(provider);
    const uint64 id = TTileIdOps64::BuildID64(20, 30, 12);
    dp::TTilePtr tile = provider->CreateTile(dp::TTileId(id));
    ASSERT_TRUE(tile && tile->IsCombo());
    const pz::Envelope<int> envelope = tile->GetTileEnvelope();
    // A polygon (geometry type 4) and a line (2), their vertices relative to the one before.
    payloadwriter::ForeignFeature polygon, line;
    polygon.id = 1;
    polygon.hasGeometryType = true;
    polygon.geometryType = 4;
    // Added up from the first vertex, the steps return to it: 2000 right, 2000 in y, then back by
    // both. That leaves three distinct points, hence one triangle and three indices.
    polygon.coordinates = {{1000, envelope.top - envelope.bottom + 1000}, {2000, 0}, {0, 2000}, {-2000, -2000}};
    line.id = 2;
    line.hasGeometryType = true;
    line.geometryType = 2;
    line.coordinates = {{500, envelope.top - envelope.bottom + 500}, {300, 300}};
    const std::string pool = payloadwriter::WriteForeignStringPool({"k"}, nullptr);
    const std::string bytes = payloadwriter::WriteForeignTile({polygon, line}, &pool);
    pz::BinMem data;
    data.Write(bytes.data(), bytes.size());
    // Rewinds the data after writing, so that Process reads it from the beginning.
    data.SeekStart();
    provider->Process(tile, data);
    // Both features are in the tile's data, so the line missing from the buffer below was left out
    // by the polygon part and not lost while reading.
    ASSERT_EQ(dynamic_cast<dp::CForeignTile&>(*tile).GetData().size(), 2u);

    RecordingRenderer renderer;
    CSphereDataCameraSpecific view(nullptr, nullptr, nullptr);
    CLayerPolygon layer(nullptr, &renderer, &view, nullptr, nullptr, provider->m_polygonCustomization, nullptr);
    // The customization belongs to the provider and leads the layer back to that same provider.
    EXPECT_EQ(layer.m_pStash->GetDataProvider(), provider.get());
    pz::shared_ptr<IGraphicComponent> holder;
    layer.CreateEmptyComponent(holder, id);
    holder->m_tileId = id;
    holder->m_tile = tile;
    CVBOPolygon& c = static_cast<CVBOPolygon&>(*holder);
    ASSERT_TRUE(c.BuildBuffer());
    ASSERT_TRUE(c.m_pBuffer->IsSetup());
    EXPECT_EQ(c.m_pBuffer->GetIndexSize(), 3u) << "the triangle of the polygon alone, not the line";
    uint32 word;
    std::memcpy(&word, c.m_pBuffer->GetVertices() + 2, 4);
    EXPECT_EQ(word, 0xFF000000u) << "the defaults: fill 0, alpha 255";
    // Lets the component go while the layer, view and renderer still exist; c must not be used
    // after this.
    holder.reset();
}

} // namespace PolygonLayer_test
