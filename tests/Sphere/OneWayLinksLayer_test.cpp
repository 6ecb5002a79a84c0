/*
 * Draws the arrows of one-way links for hand-made tiles and reads them back from a recording
 * renderer. A test first loads road styles into the rig, then builds a component from links given
 * relative to a tile's corner, and draws it. The TRenderBufferData passed to the draw carries the
 * mask of occupied cells, so reusing it or taking a fresh one decides whether earlier arrows block
 * later ones. The checks lean on the arrow's vertex order, in which 2 is the tip and 5 a corner of
 * the tail.
 */
#include <Sphere/Layers/OneWayLinksLayer.h>

#include <DataProvider/LinkDataProvider.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/OneWayArrowPlacement.h>
#include <Sphere/Layers/RenderBufferData.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <support/FakeRenderer.h>
#include <support/LayerFactoryFakes.h>
#include <support/LinkProviderTestSupport.h>
#include <support/OneWayLinksRig.h>
#include <support/PlatformFixture.h>
#include <support/RoadStyleJson.h>
#include <support/StyleTreeSupport.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace OneWayLinksLayer_test {

using qttools::TTileIdOps64;
using CLinkTile = dp::CLinkDataProvider::CLinkTile;
using qortest::HandLink;
using qortest::TRoad;

constexpr uint32 kFromTo = DBReader::eDrawLinkOneWayFromTo;
constexpr uint32 kToFrom = DBReader::eDrawLinkOneWayToFrom;

// Keeps every triangle draw: its vertices (x, y) and indices, and the colours set.
class ArrowRecorder : public qortest::FakeRenderer {
public:
    struct Draw {
        std::vector<std::pair<float, float>> vertices;
        std::vector<uint16> indices;
    };
    // Copies vertices and indices, because the tests read them after the drawing call has
    // returned.
    void DrawTriangles(const renderer::IPackedPolygon& p) override
    {
        Draw d;
        const float* v = static_cast<const float*>(p.vertices);
        // GetVertexSize counts bytes; divided by 4 it is the step in floats. Only the first two
        // floats of each vertex, x and y, are kept.
        const int stride = p.GetVertexSize() / 4;
        for (int i = 0; i < p.vertexCount; ++i)
            d.vertices.emplace_back(v[i * stride], v[i * stride + 1]);
        d.indices.assign(p.indices, p.indices + p.indexCount);
        draws.push_back(d);
    }
    void SetColor(renderer::TColor colour) override { colours.push_back(colour.value); }
    void LoadMatrix(TMatrixType type, const pz::Mat4<float>& m) override { matrices[type] = m; }
    std::vector<Draw> draws;
    std::map<int, pz::Mat4<float>> matrices;
    std::vector<uint32> colours;
};

class OneWayLinksLayerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_rig.reset(new qortest::OneWayLinksRig(&m_recorder, 14));
        m_state = m_rig->m_state.get();
    }
    void TearDown() override
    {
        m_rig.reset();
        qortest::PlatformTest::TearDown();
    }
    void Load(const std::vector<TRoad>& roads) { m_rig->Load(roads); }
    static pz::Envelope<int> Envelope(uint64 id) { return qortest::OneWayLinksRig::Envelope(id); }
    // Null links give a tile without data of its own, as the fallback tests need.
    pz::shared_ptr<IGraphicComponent> Component(uint64 id, const std::vector<HandLink>* links,
                                                const pz::Envelope<int>* placeIn = nullptr)
    {
        return m_rig->Component(id, links, placeIn);
    }
    // The tile id goes into data and the component is uploaded before the layer renders. The mask
    // in data outlives the call, so a second Draw with the same data meets the cells taken by the
    // first.
    void Draw(const pz::shared_ptr<IGraphicComponent>& c, TRenderBufferData& data)
    {
        data.m_tileId = c->m_tileId;
        c->Upload();
        m_rig->m_layer->RenderToTexture(256, c, nullptr, &data);
    }

    // Declared before m_rig, which is given its address, so it is also destroyed after it.
    ArrowRecorder m_recorder;
    std::unique_ptr<qortest::OneWayLinksRig> m_rig;
    // Borrowed from m_rig and dangling once TearDown has reset it.
    CSphereDataCameraSpecific* m_state = nullptr;
};

// A straight link along x from (x0, y) to (x1, y).
HandLink Straight(uint8 type, uint32 flags, int x0, int x1, int y)
{
    // The points run from x0 to x1 whatever the flags say; the direction of the arrows comes from
    // flags alone.
    return HandLink({pz::Vec2<int>(x0, y), pz::Vec2<int>(x1, y)}, type, 0, 0xFFFFFFFFu, flags);
}

// 5036 units are 322304 in 64ths, between D = 107424 and 4 D = 429696, which gives three arrows.
// The other two links are just as long, so only the missing one-way flag and the other type keep
// them from getting arrows.
TEST_F(OneWayLinksLayerTest, OnlyOneWayLinksOfTheStyleClassGetArrowsDrawnInGrey)
{
    TRoad road(3);
    road.width = 0; // 2-pixel arrows at DPI 96: L = 6714, D = 107424 (1678.5 map units)
    Load({road});
    const uint64 id = TTileIdOps64::BuildID64(1, 1, 12);
    const pz::Envelope<int> e = Envelope(id);
    ASSERT_GT(e.right - e.left, 6000) << "the links below must fit in the tile";
    // 5036 units (3 D): three arrows; two-way and other-class links: none.
    const std::vector<HandLink> links = {Straight(3, kFromTo, 100, 5136, 1000), Straight(3, 0, 100, 5136, 2000),
                                         Straight(4, kFromTo, 100, 5136, 3000)};
    auto c = Component(id, &links);
    TRenderBufferData data;
    Draw(c, data);
    ASSERT_EQ(m_recorder.draws.size(), 3u);
    ASSERT_FALSE(m_recorder.colours.empty());
    EXPECT_EQ(m_recorder.colours.back(), 0xFFC0C0C0u);
    for (const auto& d : m_recorder.draws) {
        ASSERT_EQ(d.vertices.size(), 7u);
        // Triangles 0 4 6 and 6 4 5 make the shaft, 1 2 3 the head.
        EXPECT_EQ(d.indices, (std::vector<uint16>{0, 4, 6, 6, 4, 5, 1, 2, 3}));
        EXPECT_FLOAT_EQ(d.vertices[2].second, 1000.0f) << "tip on the link, relative to the tile top";
        EXPECT_GT(d.vertices[2].first, d.vertices[5].first) << "pointing from the first vertex";
    }
}

TEST_F(OneWayLinksLayerTest, StyleFilterSeesTheLinksRoadAttributes)
{
    // Only tunnels pass: the filter reads the "Class" list the component fills for each link.
    TRoad road(3);
    road.width = 0;
    // Both links have type 3 and the one-way flag, so the tunnel flag is the only attribute the
    // filter can tell them apart by; without the filter six arrows would come.
    road.filter = R"("63:string": "all", "74:nested": [{"1:uint32": 1, "63:string": "in", "64:string": "Class", "65:strings": ["Tunnel"]}])";
    Load({road});
    const uint64 id = TTileIdOps64::BuildID64(1, 1, 12);
    const std::vector<HandLink> links = {Straight(3, kFromTo, 100, 5136, 1000),
                                         Straight(3, kFromTo | DBReader::eDrawLinkTunnel, 100, 5136, 3000)};
    auto c = Component(id, &links);
    TRenderBufferData data;
    Draw(c, data);
    ASSERT_EQ(m_recorder.draws.size(), 3u);
    for (const auto& d : m_recorder.draws)
        EXPECT_FLOAT_EQ(d.vertices[2].second, 3000.0f) << "only the tunnel's arrows";
}

TEST_F(OneWayLinksLayerTest, ToFromLinksPointTowardsTheFirstVertex)
{
    TRoad road(3);
    road.width = 0;
    Load({road});
    const uint64 id = TTileIdOps64::BuildID64(1, 1, 12);
    const std::vector<HandLink> links = {Straight(3, kToFrom, 100, 5136, 1000)};
    auto c = Component(id, &links);
    TRenderBufferData data;
    Draw(c, data);
    ASSERT_EQ(m_recorder.draws.size(), 3u);
    for (const auto& d : m_recorder.draws)
        EXPECT_LT(d.vertices[2].first, d.vertices[5].first);
}

// A level 12 tile is eight times as wide as one of level 15, with mask cells of about 183 units,
// wider than a whole arrow. At level 15 an arrow covers several cells, so overlaps show.
TEST_F(OneWayLinksLayerTest, MaskKeepsArrowsApartWithinOneTextureAndIsRebuiltPerRedraw)
{
    TRoad road(3);
    road.width = 0;
    Load({road});
    // Level 15: the tile is 5860 map units, a mask cell 23, so a 105 by 54 unit arrow takes cells.
    const uint64 id = TTileIdOps64::BuildID64(1, 1, 15);
    // Two copies of one link: the second's arrows meet the first's cells.
    const std::vector<HandLink> links = {Straight(3, kFromTo, 100, 5136, 1000), Straight(3, kFromTo, 100, 5136, 1000)};
    auto c = Component(id, &links);
    TRenderBufferData data;
    Draw(c, data);
    // Three and not six: the copy lands on the same cells and is refused arrow by arrow.
    EXPECT_EQ(m_recorder.draws.size(), 3u);
    m_recorder.draws.clear();
    Draw(c, data); // the same texture's mask is full where the arrows go
    EXPECT_EQ(m_recorder.draws.size(), 0u);
    TRenderBufferData fresh;
    Draw(c, fresh); // a new texture: computed and drawn anew
    EXPECT_EQ(m_recorder.draws.size(), 3u);
}

// At y = 0 the upper half of each arrow has negative y and so lies outside the tile. A refused
// arrow must also leave its cells free, or it would block others that fit.
TEST_F(OneWayLinksLayerTest, ArrowsCrossingTheTileEdgeAreNeitherDrawnNorReserved)
{
    TRoad road(3);
    road.width = 0;
    Load({road});
    const uint64 id = TTileIdOps64::BuildID64(1, 1, 12);
    // The link runs along the tile's top edge: every arrow's box leaves the tile.
    const std::vector<HandLink> links = {Straight(3, kFromTo, 100, 5136, 0)};
    auto c = Component(id, &links);
    TRenderBufferData data;
    Draw(c, data);
    EXPECT_TRUE(m_recorder.draws.empty());
    ASSERT_NE(data.m_pTrolData, nullptr);
    EXPECT_FALSE(data.m_pTrolData->GetTrol()->Intersects(pz::Envelope<int>(0, 0, 256, 256, false)));
}

TEST_F(OneWayLinksLayerTest, SizeIsCappedOnceTheScreenFactorMakesItTooLarge)
{
    TRoad road(3);
    road.width = 0; // size 2
    Load({road});
    // i = 1 / f = 20 and 20 x 2 > 7 on no satellite map? The cap is 20: 40 > 20, so size = 0.05 x 20 = 1.
    m_state->SetScreenToWorldFactor(0.05f);
    const uint64 id = TTileIdOps64::BuildID64(1, 1, 12);
    const std::vector<HandLink> links = {Straight(3, kFromTo, 100, 5136, 1000)};
    auto c = Component(id, &links);
    TRenderBufferData data;
    Draw(c, data);
    ASSERT_FALSE(m_recorder.draws.empty());
    // w = 1: the head is 1576 / 64 = 24.6 units long.
    const auto& d = m_recorder.draws[0];
    // Vertex 1 is a back corner of the head, so the difference is the head's length. Without the
    // cap w would be 2 and the length 3152 / 64 = 49.25, far outside the tolerance of 1.
    EXPECT_NEAR(d.vertices[2].first - d.vertices[1].first, 1576.0f / 64.0f, 1.0f);
}

TEST_F(OneWayLinksLayerTest, SatelliteMapsCapTheSizeAtSevenPixelsOthersAtTwenty)
{
    TRoad road(3);
    road.width = 0; // size 2
    Load({road});
    // i = 1 / f = 5: 5 x 2 = 10 passes the cap of 20 but not that of 7, which makes the size 0.2 x 7.
    m_state->SetScreenToWorldFactor(0.2f);
    // The probe below dereferences the state's layer factory, so one is put in place first.
    m_state->GetLayerFactory() = pz::make_shared<CLayerFactory>();
    // On the satellite map 0.2 x 7 = 1.4 is cut to w = 1, a head of 24.6 units; otherwise size 2
    // stays and gives 49.25.
    struct Case {
        bool satellite;
        int32 w;
    } cases[] = {{false, 2}, {true, 1}};
    const uint64 id = TTileIdOps64::BuildID64(1, 1, 12);
    const std::vector<HandLink> links = {Straight(3, kFromTo, 100, 5136, 1000)};
    for (const Case& k : cases) {
        CLayerFactoryProbe::SetSatellite(*m_state->GetLayerFactory(), k.satellite);
        // The recorder serves both cases, and draws[0] must be an arrow of this one. The new
        // TRenderBufferData below likewise keeps the first case's mask from blocking the second.
        m_recorder.draws.clear();
        auto c = Component(id, &links);
        TRenderBufferData data;
        Draw(c, data);
        ASSERT_FALSE(m_recorder.draws.empty()) << k.satellite;
        const auto& d = m_recorder.draws[0];
        EXPECT_NEAR(d.vertices[2].first - d.vertices[1].first, float(owarrows::ArrowMetrics(k.w).a) / 64.0f, 1.0f)
            << k.satellite;
    }
}

// Tile (1, 1) of level 12 is the quarter of its level 11 parent with the larger x and y, so its
// window runs from 0.5 to 1 on both axes.
TEST_F(OneWayLinksLayerTest, FallbackLinksDrawThroughTheFallbackWindow)
{
    TRoad road(3);
    road.width = 0;
    Load({road});
    const uint64 parentId = TTileIdOps64::BuildID64(0, 0, 11);
    const uint64 childId = TTileIdOps64::BuildID64(1, 1, 12);
    const pz::Envelope<int> child = Envelope(childId);
    const pz::Envelope<int> parent = Envelope(parentId);
    // A link inside the child tile, held by the parent's data.
    const std::vector<HandLink> links = {Straight(3, kFromTo, child.left - parent.left + 100,
                                                  child.left - parent.left + 5136, child.top - parent.top + 1000)};
    auto p = Component(parentId, &links, &parent);
    // It has no links of its own, so whatever is drawn comes from m_parent, which has to be set
    // before Draw.
    auto c = Component(childId, nullptr);
    c->m_parent = p;
    TRenderBufferData data;
    Draw(c, data);
    const auto& window = static_cast<CVBOOneWayLinksLayer&>(*c).GetTexCoordinate();
    EXPECT_FLOAT_EQ(window.left, 0.5f);
    EXPECT_FLOAT_EQ(window.top, 0.5f);
    EXPECT_FLOAT_EQ(window.right, 1.0f);
    ASSERT_EQ(m_recorder.draws.size(), 3u);
    // Relative to the source (parent) tile's corner.
    EXPECT_FLOAT_EQ(m_recorder.draws[0].vertices[2].second, float(child.top - parent.top + 1000));
    // Matrix 1 takes the child's corners, relative to the parent's, onto the clip square's.
    ASSERT_EQ(m_recorder.matrices.count(1), 1u);
    // The scales sit at 0 and 5 and the offsets at 12 and 13, so x becomes m[0] * x + m[12]. Left
    // and top go to -1, right and bottom to 1: y is not flipped.
    const float* m = m_recorder.matrices[1].GetData();
    EXPECT_NEAR(m[0] * float(child.left - parent.left) + m[12], -1.0f, 1e-5f);
    EXPECT_NEAR(m[0] * float(child.right - parent.left) + m[12], 1.0f, 1e-5f);
    EXPECT_NEAR(m[5] * float(child.top - parent.top) + m[13], -1.0f, 1e-5f);
    EXPECT_NEAR(m[5] * float(child.bottom - parent.top) + m[13], 1.0f, 1e-5f);
}

} // namespace OneWayLinksLayer_test

namespace OneWayLinksLayer_test {

TEST_F(OneWayLinksLayerTest, DeeperFallbackGetsAnEmptyWindowAndDrawsNothing)
{
    TRoad road(3);
    road.width = 0;
    Load({road});
    // A fallback below the tile's level: 2^d with d < 0 has no window in this tile.
    const uint64 id = TTileIdOps64::BuildID64(1, 1, 12);
    const uint64 deeperId = TTileIdOps64::BuildID64(2, 2, 13);
    const std::vector<HandLink> links = {Straight(3, kFromTo, 100, 5136, 1000)};
    // The deeper tile holds the same kind of link that gives three arrows in other tests, so an
    // empty draw list comes from the fallback's level and not from a lack of data.
    auto deeper = Component(deeperId, &links);
    auto c = Component(id, nullptr);
    c->m_parent = deeper;
    TRenderBufferData data;
    Draw(c, data);
    const auto& window = static_cast<CVBOOneWayLinksLayer&>(*c).GetTexCoordinate();
    EXPECT_EQ(window.right - window.left, 0.0f);
    EXPECT_TRUE(m_recorder.draws.empty());
}

} // namespace OneWayLinksLayer_test
