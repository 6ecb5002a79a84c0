// The buildings layer over tiles a map makes: sections written by the map writer, read by the map
// database reader and given their strips by the building provider.
#include <Sphere/CSphere.h>
#include <Sphere/Layers/PrimitiveBuffer.h>
#include <support/BuildingsLayerFixture.h>
#include <support/BuildingsLayerMapTiles.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {
namespace BuildingsLayerMap_test {

using qortest::BuildingOutline;
using qortest::BuildingsMapTiles;
using Outline = mapwriter::TBuildingDesc;

std::string Hex(const void* data, size_t size)
{
    std::string out;
    char byte[3];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", static_cast<const uint8_t*>(data)[i]);
        out += byte;
    }
    return out;
}

class BuildingsLayerMapTest : public qortest::BuildingsLayerTest {
protected:
    void SetUp() override
    {
        BuildingsLayerTest::SetUp();
        m_pMap.reset(new BuildingsMapTiles(HighPrecision()));
        ASSERT_TRUE(m_pMap->IsValid());
    }
    void TearDown() override
    {
        // The tiles go with the map, before the platform stops.
        m_components.clear();
        m_layer.reset();
        m_pMap.reset();
        BuildingsLayerTest::TearDown();
    }
    virtual bool HighPrecision() const { return false; }
    pz::shared_ptr<dp::ITile> Load(const std::vector<Outline>& buildings)
    {
        pz::shared_ptr<dp::ITile> tile = m_pMap->Load(buildings);
        EXPECT_TRUE(tile);
        return tile;
    }
    static const qortest::TTile::CBuildingData& Building(const CVBOBuildings& c, size_t i)
    {
        return static_cast<const qortest::TTile*>(c.m_tile.get())->GetBuildings()[i];
    }
    // A zigzag of n points (the closing one included) from (x, y).
    static Outline Zigzag(uint16_t x, uint16_t y, int n)
    {
        std::vector<std::pair<int32_t, int32_t>> deltas;
        for (int i = 1; i + 1 < n; ++i)
            deltas.push_back({1, i % 2 ? 1 : -1});
        return BuildingOutline(x, y, deltas);
    }
    void FlatStyle()
    {
        m_style.Child(20).UInt32(100, 0);
        m_style.Child(20).Child(27);
    }

    std::unique_ptr<BuildingsMapTiles> m_pMap;
};

// Four footprint points as the reader gives them: (0, 0), (40, 0), (40, 40) and the closing
// (0, 0), 100 and 200 steps in from the tile's corner, in a 2D view. Each vertex is x, y, z
// relative to the tile centre as little-endian floats, then s = 0 and t (ground 0xFFFF, roof
// 0x0040), both 16-bit.
TEST_F(BuildingsLayerMapTest, FourPointVolumeVertexBytes)
{
    MakeLayer();
    CVBOBuildings& c = ComponentOf(Load({BuildingOutline(100, 200, {{40, 0}, {0, 40}})}));
    ASSERT_TRUE(c.BuildBuffers());
    ASSERT_EQ(Building(c, 0).GetVerticesCount(), 4u);
    EXPECT_EQ(Building(c, 0).GetBoundingBox().left, m_envelope.left + 100);
    EXPECT_EQ(Building(c, 0).GetBoundingBox().top, m_envelope.top + 200);
    EXPECT_FALSE(c.IsFlat());
    ASSERT_EQ(c.GetFloatsUsed(), 32);
    const char* golden = "9136bf383dc4b838777e06b80000ffff"
                         "f8ffbe389aa5b838725d08b800004000"
                         "1045bf3868aab838777e06b80000ffff"
                         "780ebf38c48bb838725d08b800004000"
                         "3ee2be38f372b838384306b80000ffff"
                         "a5abbe384f54b838332208b800004000"
                         "9136bf383dc4b838777e06b80000ffff"
                         "f8ffbe389aa5b838725d08b800004000";
    EXPECT_EQ(Hex(c.GetVertexData().data(), 128), golden);
    // The provider's strip, copied unchanged.
    const uint16* strip = Building(c, 0).GetIndices();
    EXPECT_EQ(std::vector<unsigned short>(c.GetIndexData(false).begin(), c.GetIndexData(false).begin() + c.GetIndexSize(false)),
              std::vector<unsigned short>(strip, strip + Building(c, 0).GetIndicesCount()));
}

TEST_F(BuildingsLayerMapTest, FourPointFlatVertexBytes)
{
    FlatStyle();
    MakeLayer();
    EXPECT_EQ(m_layer->GetLayerType(), 1);
    CVBOBuildings& c = ComponentOf(Load({BuildingOutline(100, 200, {{40, 0}, {0, 40}})}));
    ASSERT_TRUE(c.BuildBuffers());
    EXPECT_EQ(m_layer->GetDrawingMode(), CLayerBuildings::eModeVolumes);
    EXPECT_TRUE(c.IsFlat());
    ASSERT_EQ(c.GetFloatsUsed(), 32);
    // Four vertices, then the four slots a volume would use, left unwritten.
    const char* golden = "9136bf383dc4b838777e06b800004000"
                         "1045bf3868aab838777e06b800004000"
                         "3ee2be38f372b838384306b800004000"
                         "9136bf383dc4b838777e06b800004000"
                         "00000000000000000000000000000000"
                         "00000000000000000000000000000000"
                         "00000000000000000000000000000000"
                         "00000000000000000000000000000000";
    EXPECT_EQ(Hex(c.GetVertexData().data(), 128), golden);
    EXPECT_EQ(std::vector<unsigned short>(c.GetIndexData(false).begin(), c.GetIndexData(false).begin() + c.GetIndexSize(false)),
              (std::vector<unsigned short>{0, 3, 1, 3, 2, 1}));
    EXPECT_EQ(std::vector<unsigned short>(c.GetIndexData(true).begin(), c.GetIndexData(true).begin() + c.GetIndexSize(true)),
              (std::vector<unsigned short>{0, 1, 1, 2, 2, 3, 3, 0}));
}

// Notes the model-view its fill pass is drawn with.
class MatrixNotingBuildings : public CVBOBuildings {
public:
    using CVBOBuildings::CVBOBuildings;
    void Render(int pass) override
    {
        if (pass == 0)
            modelView = m_pRenderer->TopMatrix(renderer::IRenderer::EMatrix_View);
        CVBOBuildings::Render(pass);
    }
    pz::Mat4<float> modelView;
};

// M v for a column-major matrix, as the vertex shader applies it.
template <class T> pz::Vec3<double> Apply(const T* m, double x, double y, double z)
{
    return pz::Vec3<double>(double(m[0]) * x + double(m[4]) * y + double(m[8]) * z + double(m[12]),
                            double(m[1]) * x + double(m[5]) * y + double(m[9]) * z + double(m[13]),
                            double(m[2]) * x + double(m[6]) * y + double(m[10]) * z + double(m[14]));
}

// With the camera 300 m above the tile, eye coordinates are some 5e-5 units while the tile centre
// and the camera are near 1: the per-tile matrix is composed in double and only then made float,
// so that the roofs land within millimetres (a float composition errs by about half a metre).
TEST_F(BuildingsLayerMapTest, TheTileMatrixIsComposedInDoublePrecision)
{
    const double lon = double((int64(m_envelope.left) + m_envelope.right) / 2) / CSphere::kShiftedPerDegree;
    const double lat = double((int64(m_envelope.top) + m_envelope.bottom) / 2) / CSphere::kShiftedPerDegree;
    PlaceCamera(lon, lat, 300.0);
    MakeLayer();
    pz::shared_ptr<MatrixNotingBuildings> c = pz::make_shared<MatrixNotingBuildings>(m_renderer.get(), m_envelope);
    c->m_tileId = m_tileId;
    c->m_tile = Load({BuildingOutline(100, 200, {{40, 0}, {0, 40}})});
    c->m_pLayer = m_layer.get();
    c->SetSphere(m_globe.get());
    ASSERT_TRUE(c->BuildBuffers());
    const std::vector<float> vertices(c->GetVertexData().begin(), c->GetVertexData().begin() + c->GetFloatsUsed());
    const pz::Vec3<double> centre = c->GetTileCentre();
    c->Upload();
    pz::set<uint64> drawn;
    m_layer->RenderOnScreen(c, drawn, m_view.get(), m_camera.get());
    const double* mv = m_view->GetModelViewd().GetData();
    for (size_t v = 0; v + 3 < vertices.size(); v += 4) {
        const double x = vertices[v], y = vertices[v + 1], z = vertices[v + 2];
        const pz::Vec3<double> drawnEye = Apply(c->modelView.GetData(), x, y, z);
        const pz::Vec3<double> exactEye = Apply(mv, centre.x + x, centre.y + y, centre.z + z);
        EXPECT_LT((drawnEye - exactEye).Length(), 1e-9) << v / 4; // 6 mm
        EXPECT_GT(exactEye.Length(), 1e-5) << v / 4;
    }
}

// 33 buildings of 1,000 points: 32 fill 64,000 slots, the 33rd would pass 65,535 and starts the
// second chunk, drawn from its own attribute offset.
TEST_F(BuildingsLayerMapTest, ThirtyThreeThousandPointsMakeTwoChunks)
{
    MakeLayer();
    CVBOBuildings& c = ComponentOf(Load(std::vector<Outline>(33, Zigzag(10, 10, 1000))));
    ASSERT_EQ(Building(c, 0).GetVerticesCount(), 1000u);
    const int strip = Building(c, 0).GetIndicesCount();
    ASSERT_GT(strip, 0);
    ASSERT_TRUE(c.BuildBuffers());
    ASSERT_EQ(c.GetVBOChunks().size(), 2u);
    EXPECT_EQ(c.GetVBOChunks()[0], pz::make_pair(0, 0));
    EXPECT_EQ(c.GetVBOChunks()[1], pz::make_pair(64000, 32 * strip));
    // 264,000 floats: two steps of 0x40000; the indices fit the first step of 0x20000.
    EXPECT_EQ(c.GetVertexData().size(), size_t(2 * 0x40000));
    EXPECT_EQ(c.GetIndexData(false).size(), size_t(0x20000));
    ASSERT_EQ(c.GetIndexSize(false), 33 * strip);
    for (int i = 0; i < c.GetIndexSize(false); ++i) {
        const size_t chunk = i < c.GetVBOChunks()[1].second ? 0 : 1;
        EXPECT_LT(c.GetVBOChunks()[chunk].first + c.GetIndexData(false)[size_t(i)], 33 * 2000);
    }
    // The 33rd building's strip is its own, rebased on the second chunk.
    EXPECT_EQ(c.GetIndexData(false)[size_t(32 * strip)], Building(c, 32).GetIndices()[0]);

    c.Upload();
    m_renderer->drawn.clear();
    pz::set<uint64> drawn;
    m_layer->RenderOnScreen(m_components.back(), drawn, m_view.get(), m_camera.get());
    ASSERT_EQ(m_renderer->drawn.size(), 2u);
    EXPECT_EQ(intptr_t(m_renderer->drawn[1].attributes[0].upload.data), 64000 * 16);
    EXPECT_EQ(intptr_t(m_renderer->drawn[1].attributes[1].upload.data), 64000 * 16 + 12);
    EXPECT_EQ(intptr_t(m_renderer->drawn[1].indices), 32 * strip * 2);
    EXPECT_EQ(m_renderer->drawn[1].indexCount, strip);
}

// Flat footprints with outlines over two chunks: the outline pass draws, per chunk, exactly the
// pairs of that chunk's buildings, from the chunk's attribute offset.
TEST_F(BuildingsLayerMapTest, OutlinesAreDrawnChunkByChunk)
{
    FlatStyle();
    MakeLayer();
    CVBOBuildings& c = ComponentOf(Load(std::vector<Outline>(33, Zigzag(10, 10, 1000))));
    ASSERT_TRUE(c.BuildBuffers());
    ASSERT_TRUE(c.IsFlat());
    ASSERT_EQ(c.GetFlatChunks().size(), 2u);
    EXPECT_EQ(c.GetFlatChunks()[1].first, 64000);
    ASSERT_EQ(c.GetIndexSize(true), 33 * 2000); // n pairs per building, none skipped
    EXPECT_EQ(c.GetIndexData(true)[32 * 2000], 0); // the 33rd building's, rebased on its chunk
    const int fill = c.GetFlatChunks()[1].second;
    const int fillTotal = c.GetIndexSize(false);
    c.Upload();
    m_renderer->drawn.clear();
    pz::set<uint64> drawn;
    m_layer->RenderOnScreen(m_components.back(), drawn, m_view.get(), m_camera.get());
    ASSERT_EQ(m_renderer->drawn.size(), 4u);
    struct Draw {
        renderer::IRenderer::TPrimitive primitive;
        intptr_t vertexByte, indexByte;
        int count;
    } expected[] = {
        {renderer::IRenderer::EPrim_Triangles, 0, 0, fill},
        {renderer::IRenderer::EPrim_Triangles, 64000 * 16, intptr_t(fill) * 2, fillTotal - fill},
        {renderer::IRenderer::EPrim_Lines, 0, 0, 32 * 2000},
        {renderer::IRenderer::EPrim_Lines, 64000 * 16, 32 * 2000 * 2, 2000},
    };
    for (size_t i = 0; i < 4; ++i) {
        const renderer::IRenderer::TMeshDesc& d = m_renderer->drawn[i];
        EXPECT_EQ(d.primitive, expected[i].primitive) << i;
        EXPECT_EQ(intptr_t(d.attributes[0].upload.data), expected[i].vertexByte) << i;
        EXPECT_EQ(intptr_t(d.indices), expected[i].indexByte) << i;
        EXPECT_EQ(d.indexCount, expected[i].count) << i;
        EXPECT_EQ(d.attributeCount, 1) << i; // positions only: flat buffers draw untextured
    }
}

// 70 flat footprints of 1,000 points with outlines: 140,000 outline indices and the roofs'
// triangle indices pass the first step of 0x20000 and take a second; 560,000 floats take three
// steps of 0x40000.
TEST_F(BuildingsLayerMapTest, ArraysGrowInWholeSteps)
{
    FlatStyle();
    MakeLayer();
    CVBOBuildings& c = ComponentOf(Load(std::vector<Outline>(70, Zigzag(10, 10, 1000))));
    ASSERT_TRUE(c.BuildBuffers());
    ASSERT_EQ(c.GetIndexSize(true), 70 * 2000);
    EXPECT_EQ(c.GetIndexData(true).size(), size_t(2 * 0x20000));
    ASSERT_GT(c.GetIndexSize(false), 0x20000);
    ASSERT_LE(c.GetIndexSize(false), 2 * 0x20000);
    EXPECT_EQ(c.GetIndexData(false).size(), size_t(2 * 0x20000));
    EXPECT_EQ(c.GetFloatsUsed(), 70 * 2000 * 4);
    EXPECT_EQ(c.GetVertexData().size(), size_t(3 * 0x40000));
    EXPECT_EQ(c.GetFlatChunks().size(), 3u); // 32 buildings a chunk
}

// On sloped terrain: each building stands on the lowest of its five samples, its roof above the
// highest, staggered -1.875, 0.125 and -1.75 units for the first three drawn.
TEST_F(BuildingsLayerMapTest, RoofsStandAboveTheTerrainAndStagger)
{
    qortest::SampledElevation& terrain = Terrain3D(-1);
    const int left = m_envelope.left;
    terrain.height = [left](const pz::Vec2<int>& p) { return 3200 + (p.x - left); };
    MakeLayer();
    const std::vector<std::pair<int32_t, int32_t>> square = {{40, 0}, {0, 40}, {-40, 0}};
    CVBOBuildings& c = ComponentOf(Load({BuildingOutline(0, 0, square), BuildingOutline(100, 0, square),
                                         BuildingOutline(200, 0, square)}));
    ASSERT_TRUE(c.BuildBuffers());
    EXPECT_FALSE(c.IsFlat());
    EXPECT_EQ(m_layer->GetLayerType(), 0);
    const double unit = 4.905038455501491e-9;
    const int stagger[3] = {-2, 0, -2}; // -1.875, 0.125, -1.75 truncated toward zero
    for (int k = 0; k < 3; ++k) {
        const int ground = 3200 + 100 * k, spread = 40;
        const int first = 2 * 5 * k; // five points per square, the closing one included
        EXPECT_NEAR(Absolute(c, first).Length(), 1.0 + ground * unit, 1e-9) << k;
        EXPECT_NEAR(Absolute(c, first + 1).Length(), 1.0 + (ground + spread + 96 + stagger[k]) * unit, 1e-9) << k;
    }
}

// A zoom change releases the components of a layer drawing flat buildings, so that they are made
// again with the new zoom's style; once a 3D tile whose buildings are not cut made volumes, the
// layer's components stay.
TEST_F(BuildingsLayerMapTest, AZoomChangeReleasesFlatBuildingsOnly)
{
    FlatStyle();
    pz::shared_ptr<CLayerBuildings> layer =
        pz::make_shared<CLayerBuildings>(m_globe.get(), m_renderer.get(), State(), nullptr, nullptr, &m_styles);
    m_factory->GetVisibleLayers()->push_back(layer);
    pz::shared_ptr<IGraphicComponent> component;
    layer->m_pStash->CreateEmptyComponent(component, m_tileId);
    ASSERT_TRUE(component);
    layer->m_pStash->Preprocess(component);
    component->m_pLayer = layer.get();
    component->m_tile = Load({BuildingOutline(100, 200, {{40, 0}, {0, 40}})});
    CVBOBuildings& c = static_cast<CVBOBuildings&>(*component);
    ASSERT_TRUE(c.BuildBuffers());
    c.Upload();
    ASSERT_NE(c.GetVBOID(), -1);
    EXPECT_EQ(layer->GetLayerType(), 1);
    m_globe->HandleZoomChange(m_view.get());
    EXPECT_EQ(c.GetVBOID(), -1);

    Terrain3D(-1).height = [](const pz::Vec2<int>&) { return 0; };
    ASSERT_TRUE(c.BuildBuffers());
    c.Upload();
    EXPECT_FALSE(c.IsFlat());
    EXPECT_EQ(layer->GetLayerType(), 0);
    m_globe->HandleZoomChange(m_view.get());
    EXPECT_NE(c.GetVBOID(), -1);
    m_factory->GetVisibleLayers()->clear();
}

// High-precision maps cut their buildings at the tile border: with a flat style the first build
// chooses flat polygons drawn into the tile texture, for good.
class BuildingsLayerCutMapTest : public BuildingsLayerMapTest {
protected:
    bool HighPrecision() const override { return true; }
};

TEST_F(BuildingsLayerCutMapTest, AFlatStyleDrawsCutTilesIntoTheTexture)
{
    FlatStyle();
    MakeLayer();
    CVBOBuildings& c = ComponentOf(Load({BuildingOutline(100, 200, {{40, 0}, {0, 40}, {-40, 0}})}));
    ASSERT_TRUE(static_cast<qortest::TTile*>(c.m_tile.get())->AreBuildingsTileClipped());
    ASSERT_TRUE(c.BuildBuffers());
    EXPECT_EQ(m_layer->GetDrawingMode(), CLayerBuildings::eModeTexture);
    ASSERT_NE(c.GetPrimitivePolygonBuffer(), nullptr);
    EXPECT_TRUE(c.GetPrimitivePolygonBuffer()->IsSetup());
    EXPECT_EQ(c.GetFloatsUsed(), 0);
    EXPECT_EQ(m_layer->GetLayerType(), 1);
}

TEST_F(BuildingsLayerCutMapTest, WithoutAFlatStyleCutTilesStillMakeVolumes)
{
    Terrain3D(-1);
    MakeLayer();
    CVBOBuildings& c = ComponentOf(Load({BuildingOutline(100, 200, {{40, 0}, {0, 40}, {-40, 0}})}));
    ASSERT_TRUE(c.BuildBuffers());
    EXPECT_EQ(m_layer->GetDrawingMode(), CLayerBuildings::eModeVolumes);
    EXPECT_FALSE(c.IsFlat());
    EXPECT_EQ(c.GetFloatsUsed(), 4 * 2 * 5);
}

} // namespace BuildingsLayerMap_test
} // namespace
