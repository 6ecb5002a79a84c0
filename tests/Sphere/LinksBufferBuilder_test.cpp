// The road component's build: which buffers a tile's links go to, the elevated pass, the filter
// attributes a link shows, and the colours, offsets and widths of the built lines.
#include <Sphere/Layers/LinksLayer.h>

#include "../../Src/Sphere/Src/LinksComponent.h"

#include <DataProvider/LinkDataProvider.h>
#include <MapSchemeWriter/MapSchemeWriter.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/MapSchemeResource.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>
#include <support/FakeRenderer.h>
#include <support/GlobeRenderRecorder.h>
#include <support/LayerFactoryFakes.h>
#include <support/LinkProviderTestSupport.h>
#include <support/MapSchemeFixture.h>
#include <support/MapTextureScheme.h>
#include <support/PngIconHex.h>
#include <support/RoadLayerRig.h>
#include <support/StyleTreeSupport.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace LinksBufferBuilder_test {

using qortest::StyleJson;
using qortest::TRoad;

using qttools::TTileIdOps64;
using CLinkTile = dp::CLinkDataProvider::CLinkTile;
using qortest::HandLink;

// A straight link of n vertices along x, at row y.
HandLink Link(uint8 type, uint32 flags, int n = 3, int y = 500)
{
    // Vertices are 200 units apart from x = 100, so n = 3 gives x = 100, 300, 500. Tests give
    // links different n, because the vertex count is how they recognise which links reached a
    // buffer.
    std::vector<pz::Vec2<int>> v;
    for (int i = 0; i < n; ++i)
        v.push_back(pz::Vec2<int>(100 + 200 * i, y));
    return HandLink(v, type, 0, 0xFFFFFFFFu, flags);
}
// Set on nearly every hand-made link, since a level-12 build leaves out links without it.
constexpr uint32 kMaster = DBReader::eDrawLinkMaster;

// Pattern textures get ids of their own.
class TextureRenderer : public qortest::FakeRenderer {
public:
    // Ids run 101, 102 and so on, so two loaded textures never share one and a buffer's id can be
    // matched to the style it came from.
    uint32 LoadTexture(const TTextureParam&, const pz::Offscreen*) override { return ++m_made + 100; }
    uint32 m_made = 0;
};
// A base of RoadRig rather than a member: bases are constructed in the order listed, so the
// renderer exists before RoadLayerRig's constructor receives its address, and it is destroyed
// after that base.
struct FakeRendererHolder {
    TextureRenderer m_renderer;
};

// The road layer over a renderer that draws nothing, and components built from its tiles.
class RoadRig : public FakeRendererHolder, public qortest::RoadLayerRig {
public:
    RoadRig() : RoadLayerRig(&m_renderer) {}
    void Load(const std::vector<TRoad>& roads, int zoom, const std::string& icons = "")
    {
        // A failed assertion returns from this function only; the calling test carries on with the
        // failure recorded.
        ASSERT_TRUE(RoadLayerRig::Load(roads, zoom, icons));
    }
    // A new component of the tile (level from its id), built.
    CVBOLinks& Build(const pz::shared_ptr<CLinkTile>& tile)
    {
        // The returned reference is to the component in m_component, which the next Build hands to
        // CreateEmptyComponent again. Read one build's buffers before starting another.
        m_layer->CreateEmptyComponent(m_component, tile->m_id);
        EXPECT_TRUE(m_component);
        m_component->m_tileId = tile->m_id;
        m_component->m_tile = pz::shared_ptr<dp::ITile>(tile);
        auto& links = static_cast<CVBOLinks&>(*m_component);
        // The component is filled in by hand here, so the margin creator and the atlas have to be
        // in place before CreateBuffers. The atlas is null except in LinksBufferAtlasTest.
        links.m_pMarginPointsCreator = m_margins.get();
        links.m_pMapTexture = m_pAtlas;
        links.CreateBuffers();
        return links;
    }
    // The component of a new tile at level built from the links (placed inside the tile, so that
    // the tile-relative floats are exact) and z-level runs.
    CVBOLinks& Build(const std::vector<HandLink>& links, uint32 level, const std::vector<uint32>& runs = {})
    {
        // A tile of its own each time: the stash keeps built components.
        const uint64 id = TTileIdOps64::BuildID64(m_column++, 1, level);
        auto tile = pz::make_shared<CLinkTile>(dp::TTileId(id));
        pz::Envelope<int> envelope;
        // Links are written in coordinates local to the tile, while the tile takes absolute ones.
        // The envelope's left and top corner is what turns the first into the second.
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, envelope);
        // A run is packed into one word, with the z-level in the low four bits and the number of
        // links above them. For example (3 << 4) | 1 = 49 becomes AddZLevel(1, 3): three links at
        // level 1.
        for (uint32 run : runs)
            tile->AddZLevel(uint8(run & 0xF), run >> 4);
        // Shifted in a copy, so a test can build the same links again at another level, where the
        // envelope differs.
        std::vector<HandLink> placed = links;
        for (HandLink& h : placed)
            for (pz::Vec2<int>& v : h.vertices)
                v = pz::Vec2<int>(v.x + envelope.left, v.y + envelope.top);
        EXPECT_TRUE(qortest::FillByHand(*tile, placed));
        return Build(tile);
    }

    // The x of the next hand-built tile. It only grows, so builds within one test never share an
    // id, even at the same level.
    uint32 m_column = 1;
    // Not owned. Whoever sets it must keep the atlas alive until the rig is gone.
    CMapTexture* m_pAtlas = nullptr;
};

// The colour words of a mesh, without repeats.
std::set<uint32> Colours(const PrimitiveBufferPolyLine& b, bool outer)
{
    // A vertex takes seven floats: x comes first, the colour word is at index 2 and the texture
    // coordinates are at 3 and 4. A mesh without vertices, or with a null pointer, gives an empty
    // set, which tests use to say that nothing was drawn.
    std::set<uint32> out;
    const float* v = b.GetVertices(outer);
    for (unsigned f = 0; v && f + 7 <= b.GetFloatsUsed(outer); f += 7) {
        uint32 c;
        // The slot holds the colour's bits, not a number, so they are copied out unchanged;
        // converting the float to an integer would give another value.
        std::memcpy(&c, &v[f + 2], 4);
        out.insert(c);
    }
    return out;
}
// The texture coordinates of a mesh's vertices, without repeats.
std::set<std::pair<float, float>> TexCoords(const PrimitiveBufferPolyLine& b, bool outer)
{
    std::set<std::pair<float, float>> out;
    const float* v = b.GetVertices(outer);
    for (unsigned f = 0; v && f + 7 <= b.GetFloatsUsed(outer); f += 7)
        out.insert(std::make_pair(v[f + 3], v[f + 4]));
    return out;
}
float MinX(const PrimitiveBufferPolyLine& b, bool outer)
{
    // Stays at 1e30 when the mesh is empty, so a missing line cannot pass for one that starts near
    // zero.
    float x = 1e30f;
    const float* v = b.GetVertices(outer);
    for (unsigned f = 0; v && f + 7 <= b.GetFloatsUsed(outer); f += 7)
        x = std::min(x, v[f]);
    return x;
}
// The vertex step a buffer hinted with vertexHint gets.
unsigned StepOf(int vertexHint)
{
    // Puts the expected vertex count through the same Setup as a real buffer, so tests state how
    // many vertices a buffer was hinted with and need not know how the step is worked out from
    // that.
    PrimitiveBufferPolyLine b;
    b.Setup(vertexHint, 0, nullptr);
    return b.GetVertexStep();
}

// Holds a fresh rig for each test and, where a test loads one, a map scheme. Tests call Scheme if
// they need its factors, then Load for the styles, then Build as often as they like.
class LinksBufferBuilderTest : public qortest::MapSchemeFixture {
protected:
    void SetUp() override
    {
        qortest::MapSchemeFixture::SetUp();
        m_rig.reset(new RoadRig());
    }
    void TearDown() override
    {
        // The rig with its layer and components goes first, then the scheme, and the base fixture
        // last.
        m_rig.reset();
        m_scheme.reset();
        qortest::MapSchemeFixture::TearDown();
    }
    void Load(const std::vector<TRoad>& roads, int zoom) { m_rig->Load(roads, zoom); }
    CVBOLinks& Build(const std::vector<HandLink>& links, uint32 level, const std::vector<uint32>& runs = {})
    {
        return m_rig->Build(links, level, runs);
    }
    void Scheme(float tunnel, float bridge)
    {
        // Only the two "set" factors vary; the "clear" ones stay at 1. The scheme is written to
        // its file form and loaded back, so the factors also pass through the writer and the
        // loader.
        mapschemewriter::TMapScheme m;
        m.schemes.emplace_back();
        m.schemes.back().id = std::string("d");
        mapschemewriter::TLink link;
        link.tunnelSet = tunnel;
        link.bridgeSet = bridge;
        link.tunnelClear = 1.0f;
        link.bridgeClear = 1.0f;
        m.schemes.back().link = link;
        m_scheme = LoadInstance(mapschemewriter::WriteMapScheme(m));
        ASSERT_TRUE(m_scheme);
    }

    std::unique_ptr<RoadRig> m_rig;
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_scheme;
};

// Sharing needs neighbours in style order: styles 1 and 2 fill the first buffer and blurred style
// 3 takes the second. Style 4 is plain again but opens a third instead of going back to the first,
// which would put it beneath style 3.
TEST_F(LinksBufferBuilderTest, PlainStylesInARowShareABufferEachBlurredOneHasItsOwn)
{
    TRoad blurred{3};
    blurred.blur = 2;
    Load({{1}, {2}, blurred, {4}}, 14);
    // The counts 3, 4, 5 and 2 differ so that each hint points to particular links: 3 + 4 = 7 for
    // the first buffer, then 5, then 2. Level 13 keeps the elevated pass out of the count.
    CVBOLinks& c = Build({Link(1, kMaster, 3), Link(2, kMaster, 4), Link(3, kMaster, 5), Link(4, kMaster, 2)}, 13);
    ASSERT_EQ(c.m_vPolylineBuffers.size(), 3u);
    const auto& b = c.m_vPolylineBuffers;
    for (const auto& buffer : b) {
        ASSERT_TRUE(buffer);
        EXPECT_TRUE(buffer->IsSetup());
        EXPECT_FALSE(buffer->IsMixedRendering());
    }
    EXPECT_FALSE(b[0]->GetBlur());
    EXPECT_TRUE(b[1]->GetBlur());
    EXPECT_FALSE(b[2]->GetBlur());
    // Hints: every vertex of the buffer's links, gathered before the first line.
    EXPECT_EQ(b[0]->GetVertexStep(), StepOf(3 + 4));
    EXPECT_EQ(b[1]->GetVertexStep(), StepOf(5));
    EXPECT_EQ(b[2]->GetVertexStep(), StepOf(2));
    EXPECT_EQ(Colours(*b[0], false).size(), 1u) << "both plain styles share the paint here";
}

TEST_F(LinksBufferBuilderTest, ATexturedStyleHasABufferOfItsOwnWithItsTexture)
{
    TRoad textured{3};
    textured.icon = 7;
    // The style refers to icon 7, so the icon table must hold an entry with that id for a texture
    // to be made at all.
    m_rig->Load({TRoad(1), TRoad(2), textured, TRoad(4)}, 14,
                "{\"1:uint32\": 7, \"59:binary\": \"" + qortest::PngIconHex(32, 32) + "\"}");
    // The texture id is given out by the renderer at load time, so it is read back from the
    // layer's record of the third style instead of being written here as a number.
    TLineProperties p;
    ASSERT_TRUE(m_rig->m_layer->GetLineProperties(m_rig->m_styles[2], 14, p));
    ASSERT_NE(p.m_textureId, -1);
    CVBOLinks& c = Build({Link(1, kMaster, 3), Link(2, kMaster, 4), Link(3, kMaster, 8), Link(4, kMaster, 2)}, 13);
    ASSERT_EQ(c.m_vPolylineBuffers.size(), 3u) << "A and B, C, D";
    const auto& b = c.m_vPolylineBuffers;
    EXPECT_EQ(b[0]->GetTextureId(), PrimitiveBufferPolyLine::kNoTexture);
    EXPECT_EQ(b[1]->GetTextureId(), uint32(p.m_textureId));
    EXPECT_EQ(b[2]->GetTextureId(), PrimitiveBufferPolyLine::kNoTexture);
    EXPECT_EQ(b[0]->GetVertexStep(), StepOf(3 + 4));
    EXPECT_EQ(b[1]->GetVertexStep(), StepOf(8));
    EXPECT_EQ(b[2]->GetVertexStep(), StepOf(2));
}

// The tile stays at level 13, so the view zoom alone decides. At 14 only style 2 draws its 3
// vertices; at 15 both styles draw and, being plain neighbours, share one buffer hinted with 6.
TEST_F(LinksBufferBuilderTest, AStyleFromZoomFifteenDrawsFromFifteenOnAndOneWithoutAtEveryZoom)
{
    TRoad late{1};
    late.fromZoom = 15;
    for (int zoom : {14, 15}) {
        Load({late, {2}}, zoom);
        CVBOLinks& c = Build({Link(1, kMaster), Link(2, kMaster)}, 13);
        ASSERT_EQ(c.m_vPolylineBuffers.size(), 1u) << zoom;
        EXPECT_EQ(c.m_vPolylineBuffers[0]->GetVertexStep(), StepOf(zoom == 15 ? 6 : 3)) << zoom;
    }
}

// The master has 3 vertices and the other link 4, so a hint of 3 means the master alone and 7
// means both. Levels 11 and 13 show that the rule holds for 12 itself and not from 12 upwards or
// downwards.
TEST_F(LinksBufferBuilderTest, AtLevelTwelveOnlyMastersDraw)
{
    Load({{1}}, 14);
    for (uint32 level : {11u, 12u, 13u}) {
        CVBOLinks& c = Build({Link(1, kMaster, 3), Link(1, 0, 4)}, level);
        ASSERT_EQ(c.m_vPolylineBuffers.size(), 1u);
        EXPECT_EQ(c.m_vPolylineBuffers[0]->GetVertexStep(), StepOf(level == 12 ? 3 : 7)) << level;
    }
}

TEST_F(LinksBufferBuilderTest, ElevatedLinksDrawAgainInAMixedBufferAtLevelTwelveOnly)
{
    Load({{1}}, 14);
    std::vector<HandLink> links;
    // The first ten links have 3 vertices and the last three have 2, so the full pass counts 36
    // and the elevated one 6.
    for (int i = 0; i < 13; ++i)
        links.push_back(Link(1, kMaster, i >= 10 ? 2 : 3));
    // Ten links at level 0, then three at level 1. Runs follow the order of the links in the tile,
    // so the second one covers links 10 to 12.
    const std::vector<uint32> runs = {(10u << 4) | 0, (3u << 4) | 1};
    CVBOLinks& c = Build(links, 12, runs);
    ASSERT_EQ(c.m_vPolylineBuffers.size(), 2u);
    EXPECT_FALSE(c.m_vPolylineBuffers[0]->IsMixedRendering());
    EXPECT_EQ(c.m_vPolylineBuffers[0]->GetVertexStep(), StepOf(10 * 3 + 3 * 2));
    ASSERT_TRUE(c.m_vPolylineBuffers[1]->IsMixedRendering());
    EXPECT_EQ(c.m_vPolylineBuffers[1]->GetVertexStep(), StepOf(3 * 2)) << "links 10-12 once more";

    // Links past the last run keep its level.
    links.push_back(Link(1, kMaster, 5));
    // The runs cover 13 links and this is the fourteenth. It takes level 1 from the last run, so
    // the elevated buffer grows from 6 to 6 + 5 = 11 vertices.
    CVBOLinks& longer = Build(links, 12, runs);
    ASSERT_EQ(longer.m_vPolylineBuffers.size(), 2u);
    EXPECT_EQ(longer.m_vPolylineBuffers[1]->GetVertexStep(), StepOf(3 * 2 + 5));

    CVBOLinks& deeper = Build(links, 13, runs);
    EXPECT_EQ(deeper.m_vPolylineBuffers.size(), 1u) << "no elevated pass off level 12";

    // Over satellite imagery nothing is drawn twice.
    m_rig->m_state->Init(&m_rig->m_renderer, nullptr);
    // The satellite flag sits on the state's layer factory, which the next line dereferences.
    ASSERT_TRUE(m_rig->m_state->GetLayerFactory());
    CLayerFactoryProbe::SetSatellite(*m_rig->m_state->GetLayerFactory(), true);
    CVBOLinks& satellite = Build(links, 12, runs);
    ASSERT_EQ(satellite.m_vPolylineBuffers.size(), 1u) << "no elevated pass over satellite imagery";
    EXPECT_FALSE(satellite.m_vPolylineBuffers[0]->IsMixedRendering());
}

// A container without a link type keeps its place in the buffer plan but draws no link.
TEST_F(LinksBufferBuilderTest, AContainerWithoutALinkTypeDrawsNothing)
{
    // The first container has no type and the first link has type 0. Had the container matched
    // that link, the buffer would be hinted with 3 + 4 = 7 vertices instead of 4.
    Load({TRoad(-1), TRoad(2)}, 14);
    CVBOLinks& c = Build({Link(0, kMaster, 3), Link(2, kMaster, 4)}, 13);
    ASSERT_EQ(c.m_vPolylineBuffers.size(), 1u);
    EXPECT_EQ(c.m_vPolylineBuffers[0]->GetVertexStep(), StepOf(4)) << "type 2's link alone";
}

TEST_F(LinksBufferBuilderTest, ColoursByFlagsWithTheSchemesFactors)
{
    // The expected words follow from these factors: the tunnel's 0.5 halves both lines, 0x40 to
    // 0x20 and 0xC0 to 0x60. The bridge's 1.5 acts on the casing only; the inner line stays at
    // 0x40, where it would otherwise be 0x60.
    Scheme(0.5f, 1.5f);
    TRoad road{1};
    road.color = 0x404040;
    road.border = 0xC0C0C0;
    Load({road}, 14);
    struct Case {
        const char* name;
        uint32 flags;
        // An empty set means that the mesh has no vertices: a link under construction is one
        // patterned line in the outer mesh, with no inner line.
        std::set<uint32> inner, outer;
    } cases[] = {
        {"tunnel", DBReader::eDrawLinkTunnel, {0xFF202020u}, {0xFF606060u}},
        // Factor 1.5 on 0xC0 would be 0x120: kept to a byte, not carried.
        {"bridge", DBReader::eDrawLinkBridge, {0xFF404040u}, {0xFFFFFFFFu}},
        {"plain", 0, {0xFF404040u}, {0xFFC0C0C0u}},
        // The atlas pattern shows unchanged in white.
        {"construction", DBReader::eDrawLinkUnderConstruction, {}, {0xFFFFFFFFu}},
        {"bridge under construction", DBReader::eDrawLinkUnderConstruction | DBReader::eDrawLinkBridge, {}, {0xFFFFFFFFu}},
    };
    for (const Case& k : cases) {
        CVBOLinks& c = Build({Link(1, kMaster | k.flags)}, 13);
        ASSERT_EQ(c.m_vPolylineBuffers.size(), 1u) << k.name;
        EXPECT_EQ(Colours(*c.m_vPolylineBuffers[0], false), k.inner) << k.name;
        EXPECT_EQ(Colours(*c.m_vPolylineBuffers[0], true), k.outer) << k.name;
    }
}

// A build between a clean of the layer's cache and its refill draws with a default record of its
// own and leaves the cache for the refill to fill.
TEST_F(LinksBufferBuilderTest, ABuildAfterACleanLeavesTheCacheToTheLayer)
{
    Load({TRoad(1)}, 14);
    m_rig->m_layer->CleanCachedLayerProperties();
    CVBOLinks& early = Build({Link(1, kMaster)}, 13);
    ASSERT_EQ(early.m_vPolylineBuffers.size(), 1u);
    EXPECT_EQ(early.m_vPolylineBuffers[0]->GetFloatsUsed(true), 0u) << "a default record has no width";

    m_rig->m_layer->UpdateLayerDataFromStyle();
    TLineProperties p;
    // Had the early build stored its default record in the cache, the width read here would still
    // be 0 after the refill.
    ASSERT_TRUE(m_rig->m_layer->GetLineProperties(m_rig->m_styles[0], 14, p));
    EXPECT_GT(p.m_width, 0.0) << "the refill read the style";
    CVBOLinks& later = Build({Link(1, kMaster)}, 13);
    ASSERT_EQ(later.m_vPolylineBuffers.size(), 1u);
    EXPECT_GT(later.m_vPolylineBuffers[0]->GetFloatsUsed(true), 0u);
}

TEST_F(LinksBufferBuilderTest, WithoutCasingOneLineInTheInnerColourAndWithoutWidthsNone)
{
    TRoad single{1};
    // Here border_ is the casing's width, while border, used in the colour test, is its colour.
    // With no casing the single line goes into the outer mesh, so the inner mesh has to stay
    // empty.
    single.border_ = 0;
    single.color = 0x0000FF;
    TRoad none{2};
    none.border_ = 0;
    // With neither a casing nor a width this style has nothing to draw, yet it causes no extra
    // buffer.
    none.width = 0;
    Load({single, none}, 14);
    CVBOLinks& c = Build({Link(1, kMaster), Link(2, kMaster)}, 13);
    ASSERT_EQ(c.m_vPolylineBuffers.size(), 1u);
    const PrimitiveBufferPolyLine& b = *c.m_vPolylineBuffers[0];
    EXPECT_EQ(Colours(b, true), (std::set<uint32>{0xFF0000FFu}));
    EXPECT_EQ(b.GetFloatsUsed(false), 0u) << "no inner line";
}

TEST_F(LinksBufferBuilderTest, APixelOffsetShiftsByThePixelSizeAndSetsTheTranslation)
{
    m_rig->m_state->Init(&m_rig->m_renderer, nullptr); // the pixel sizes
    // The left end of the casing in map units, and the first buffer's translation, per offset.
    const auto build = [&](double pixelX, int zoom, uint32 level, pz::Vec2<float>& translate) {
        TRoad road{1};
        road.pixelX = pixelX;
        Load({road}, zoom);
        CVBOLinks& c = Build({Link(1, kMaster)}, level);
        EXPECT_EQ(c.m_vPolylineBuffers.size(), 1u);
        translate = c.m_vPolylineBuffers[0]->GetTranslateValue();
        return MinX(*c.m_vPolylineBuffers[0], true);
    };
    // At zoom 14 with a level-13 tile the pixel size of 14 applies; at zoom 9 with a level-8 tile
    // it is that of 8. Zoom and level differ in both cases, so taking the wrong one would show.
    struct Case {
        int zoom;
        uint32 level;
        int pixelLevel; // above zoom 10 the zoom's pixel size, else the tile's
    } cases[] = {{14, 13, 14}, {9, 8, 8}};
    for (const Case& k : cases) {
        pz::Vec2<float> none, shifted;
        // Measured once without an offset, so that the casing's own half width cancels out in x1 -
        // x0. The two builds use different tiles, but vertices are relative to their tile and can
        // be compared.
        const float x0 = build(0, k.zoom, k.level, none);
        const float x1 = build(200, k.zoom, k.level, shifted);
        EXPECT_EQ(none.x, 0.0f);
        EXPECT_EQ(shifted.x, 200.0f);
        EXPECT_EQ(shifted.y, 0.0f);
        // The shift in map units is cut to a whole number before it is added, hence the int cast.
        // The translation checked above stays in pixels, as the style gives it.
        EXPECT_EQ(x1 - x0, float(int(200 * double(m_rig->m_state->GetPixelSize(k.pixelLevel))))) << k.zoom;
    }
}

// The line-pattern atlas of a scheme holding its images.
class LinksBufferAtlasTest : public LinksBufferBuilderTest {
protected:
    void SetUp() override
    {
        LinksBufferBuilderTest::SetUp();
        // The scheme with the images is loaded before PrepareMapTexture, which makes the atlas
        // from them.
        m_scheme = LoadInstance(qortest::MapTextureScheme::File());
        ASSERT_TRUE(m_scheme);
        m_atlas.reset(new CMapTexture);
        m_atlas->SetScreenToWorldFactor(1.0f);
        m_atlas->PrepareMapTexture(&m_recorder, 0, 0, 0);
        m_rig->m_pAtlas = m_atlas.get();
    }
    void TearDown() override
    {
        // The rig holds a plain pointer to the atlas and must go before it. The base TearDown
        // resets the rig again, which does nothing on an empty pointer.
        m_rig.reset();
        m_atlas.reset();
        LinksBufferBuilderTest::TearDown();
    }
    qortest::GlobeRenderRecorder m_recorder;
    std::unique_ptr<CMapTexture> m_atlas;
};

// A link under construction is drawn with the atlas's road pattern, or its bridge pattern when it
// is a bridge: the pattern's columns are the line's texture coordinates across.
TEST_F(LinksBufferAtlasTest, ConstructionTakesTheRoadOrTheBridgePattern)
{
    pz::Envelope<float> road(0, 0, 0, 0, false), bridge(0, 0, 0, 0, false);
    m_atlas->GetTextureCoordinatesByType(CMapTexture::ETextureConstruction, road);
    m_atlas->GetTextureCoordinatesByType(CMapTexture::ETextureBridgeConstruction, bridge);
    ASSERT_NE(road.left, bridge.left) << "the atlas holds both patterns apart";
    Load({TRoad(1)}, 14);
    const struct {
        uint32 flags;
        pz::Envelope<float> pattern;
    } cases[] = {{DBReader::eDrawLinkUnderConstruction, road},
                 {DBReader::eDrawLinkUnderConstruction | DBReader::eDrawLinkBridge, bridge}};
    for (const auto& k : cases) {
        CVBOLinks& c = Build({Link(1, kMaster | k.flags)}, 13);
        ASSERT_EQ(c.m_vPolylineBuffers.size(), 1u);
        // Each vertex lies on one side of the line and takes the pattern's left or right column,
        // so exactly two values are expected, however many vertices there are.
        std::set<float> across;
        for (const auto& uv : TexCoords(*c.m_vPolylineBuffers[0], true))
            across.insert(uv.first);
        EXPECT_EQ(across, (std::set<float>{k.pattern.left, k.pattern.right})) << k.flags;
    }
}

// The first link of a type in the build computes the type's texture coordinates; later links of
// the type take them, even from a wider style.
TEST_F(LinksBufferAtlasTest, ALinkTypesTextureCoordinatesComeFromItsFirstLink)
{
    // Two styles for the same link type, split by filter: the narrow one refuses tunnels and the
    // wide one takes nothing else. The kind of link therefore decides which style draws it.
    TRoad narrow{1};
    narrow.filter = R"("63:string": "all", "74:nested": [{"1:uint32": 1, "63:string": "notin", "64:string": "Class", "65:strings": ["Tunnel"]}])";
    TRoad wide{1};
    wide.width = 16;
    wide.border_ = 8;
    wide.filter = R"("63:string": "all", "74:nested": [{"1:uint32": 1, "63:string": "in", "64:string": "Class", "65:strings": ["Tunnel"]}])";
    const auto coords = [&](const std::vector<TRoad>& roads, const std::vector<HandLink>& links) {
        Load(roads, 14);
        CVBOLinks& c = Build(links, 13);
        EXPECT_EQ(c.m_vPolylineBuffers.size(), 1u);
        return c.m_vPolylineBuffers.empty() ? std::set<std::pair<float, float>>()
                                            : TexCoords(*c.m_vPolylineBuffers[0], true);
    };
    // The tunnel runs along another row, 900 instead of 500, so the two links do not overlap.
    const HandLink plain = Link(1, kMaster), tunnel = Link(1, kMaster | DBReader::eDrawLinkTunnel, 3, 900);
    const auto narrowOnly = coords({narrow, wide}, {plain});
    // Built after the narrow one and for the same type, yet with coordinates of its own: the
    // stored ones last for one build and are not carried over to the next component.
    const auto wideOnly = coords({narrow, wide}, {tunnel});
    ASSERT_NE(narrowOnly, wideOnly) << "the widths take different atlas columns";
    // The wide tunnel link adds no coordinates of its own: the set equals that of the narrow link
    // alone.
    EXPECT_EQ(coords({narrow, wide}, {plain, tunnel}), narrowOnly);
}

// Tiles written by the map writer, read by the real reader through the link provider.
class LinksBufferReaderTest : public qortest::LinkMapTest {
protected:
    static constexpr uint32 kCountry = 11; // the admin record of the test map's string tiles
    void SetUp() override
    {
        // Eleven entries, the last of them "LUX" and the others fillers, so the link's country
        // text proves that the right record was looked up. They are added before
        // LinkMapTest::SetUp so that it finds them.
        for (uint32 i = 1; i <= kCountry; ++i)
            m_Countries.push_back(mapwriter::TCountryDesc{i == kCountry ? "LUX" : "AAA", 0, 0, {}});
        LinkMapTest::SetUp();
        // A fatal failure in the base SetUp returns only from there, so it is checked before the
        // controller is used.
        if (HasFatalFailure())
            return;
        m_pProvider = m_pController->GetDataProvider(1, 1);
        // Serve casts the provider's tiles to CLinkTile without a check and relies on this one.
        ASSERT_TRUE(dynamic_cast<dp::CLinkDataProvider*>(m_pProvider.get()));
        m_rig.reset(new RoadRig());
    }
    void TearDown() override
    {
        m_rig.reset();
        LinkMapTest::TearDown();
    }
    // A master link of type 1 with the reader's flag bits, lanes and name.
    static mapwriter::TDetailedLinkDesc Desc(uint32 flags, uint32 lanes = 0, uint32 name = 0xFFFFFFFFu)
    {
        mapwriter::TDetailedLinkDesc d = qortest::LinkRecordDesc({{10, 10}, {200, 10}, {400, 30}}, name, 1);
        // The draw flags are spread over the record's fields: both one-way bits, tunnel and
        // tollway go into w1, roundabout and construction into w2, and the bridge into masterValue
        // below. A tunnel with a toll gives w1 = 0x3000 and w2 = 0.
        d.route.w1 = uint16((flags & 3) | (flags & DBReader::eDrawLinkTunnel ? 0x2000 : 0) |
                            (flags & DBReader::eDrawLinkTollway ? 0x1000 : 0));
        d.route.w2 = uint16((flags & DBReader::eDrawLinkRoundabout ? 1 : 0) |
                            (flags & DBReader::eDrawLinkUnderConstruction ? 2 : 0));
        d.route.attrByte |= 4;
        // A one-way link carries the costs of its own direction only.
        if ((flags & 3) == DBReader::eDrawLinkOneWayFromTo)
            d.route.cost.costsA.clear();
        // Both comparisons are exact, so a link with both one-way bits set keeps both cost lists.
        if ((flags & 3) == DBReader::eDrawLinkOneWayToFrom)
            d.route.cost.costsB.clear();
        if (flags & DBReader::eDrawLinkBridge)
            d.masterValue |= 0x8000;
        if (lanes) {
            // The attribute bit and the lane list go together: the bit is set only when lanes are
            // added.
            d.route.attrByte |= 2;
            for (uint32 i = 0; i < lanes; ++i)
                d.lanes.push_back({1, 2});
        }
        return d;
    }
    pz::shared_ptr<CLinkTile> Serve(const std::vector<mapwriter::TDetailedLinkDesc>& links,
                                    const std::vector<mapwriter::TZLevelGroupDesc>& runs = {})
    {
        std::vector<std::vector<uint8_t>> records;
        for (const auto& d : links)
            records.push_back(mapwriter::EncodeDetailedLink(d, m_pMap->Params()));
        // Without runs given, all links form a single run, so a tile gets an elevated part only
        // when a test asks for one.
        EXPECT_TRUE(m_pMap->Serve(m_Cache, qortest::LinkProviderMap::DetailedRecord(
                                               kDetailed, runs.empty() ? std::vector<mapwriter::TZLevelGroupDesc>{{uint32(links.size()), false}} : runs,
                                               records)));
        dp::TTilePtr tile = m_pProvider->CreateTile(qortest::ProviderTileId(kDetailed));
        m_pProvider->SyncLoadTile(tile, nullptr);
        // Shares ownership with the loaded tile, so the result keeps it alive after the local
        // pointer is gone.
        auto links_ = pz::shared_ptr<CLinkTile>(tile, static_cast<CLinkTile*>(tile.get()));
        EXPECT_EQ(links_->GetItemsCount(0), links.size());
        return links_;
    }
    // The link's attributes as CheckFilter leaves them for the style, under the layer's lock.
    TFilterAttributes Attributes(const pz::shared_ptr<CLinkTile>& tile, int index, size_t style)
    {
        CVBOLinks& c = m_rig->Build(tile);
        // The attributes are one record on the layer, overwritten from link to link. The return
        // value is copied from it before the lock is released, so callers keep a result that later
        // calls do not change.
        pz::ThreadSyncLock lock(m_rig->m_layer->GetLock());
        pz::shared_ptr<dp::ITile> t(tile);
        c.CheckFilter(t, index, m_rig->m_styles[style], m_rig->m_layer.get());
        return m_rig->m_layer->GetFilterAttributes();
    }
    static std::vector<std::string> Classes(const TFilterAttributes& a)
    {
        std::vector<std::string> out;
        const auto found = a.find(pz::StringW(u"Class"));
        // A missing key and an empty list are told apart: a link without flags must still have
        // "Class", with nothing in it.
        if (found == a.end())
            return {"absent"};
        EXPECT_EQ(found->second.GetKind(), KeyContainer::eStringRefs);
        for (const pz::StringW* text : found->second.GetTextRefs())
            out.push_back(pz::StringA(*text).GetPtr());
        return out;
    }
    static std::string Text(const TFilterAttributes& a, const char16_t* key)
    {
        // As in Classes, "absent" stands for a missing key, while a key holding no text gives an
        // empty string.
        const auto found = a.find(pz::StringW(key));
        if (found == a.end())
            return "absent";
        EXPECT_EQ(found->second.GetKind(), KeyContainer::eString) << pz::StringA(pz::StringW(key)).GetPtr();
        return pz::StringA(found->second.GetText()).GetPtr();
    }

    // Level 12, where only masters draw and the elevated pass runs, so Desc has to make its links
    // masters.
    const uint32 kDetailed = qttools::TTileIdOps::BuildID(101, 202, 12);
    std::unique_ptr<RoadRig> m_rig;
};

const char* const kFilterName = R"("63:string": "all", "74:nested": [{"1:uint32": 1, "63:string": "has", "64:string": "Name"}])";
const char* const kFilterTunnel = R"("63:string": "all", "74:nested": [{"1:uint32": 1, "63:string": "in", "64:string": "Class", "65:strings": ["Tunnel"]}])";

TEST_F(LinksBufferReaderTest, ClassListsTheFlagsInTheirOrderWithOnewayOnce)
{
    TRoad road{1};
    road.filter = kFilterTunnel;
    m_rig->Load({road}, 14);
    using namespace DBReader;
    // The flags of the long case are written in another order than its classes, since the result
    // must follow the builder's order. Most cases fail the tunnel filter, which does not matter:
    // Attributes reads what CheckFilter gathered and ignores its verdict.
    struct Case {
        uint32 flags;
        std::vector<std::string> classes;
    } cases[] = {
        {0, {}},
        {eDrawLinkOneWayFromTo | eDrawLinkOneWayToFrom, {"Oneway"}},
        {eDrawLinkOneWayToFrom, {"Oneway"}},
        {eDrawLinkRoundabout | eDrawLinkTunnel | eDrawLinkTollway | eDrawLinkOneWayFromTo | eDrawLinkUnderConstruction |
             eDrawLinkBridge,
         {"Bridge", "Construction", "Oneway", "Tollway", "Tunnel", "Roundabout"}},
        {eDrawLinkTunnel | eDrawLinkBridge, {"Bridge", "Tunnel"}},
    };
    std::vector<mapwriter::TDetailedLinkDesc> links;
    for (const Case& k : cases)
        links.push_back(Desc(k.flags));
    pz::shared_ptr<CLinkTile> tile = Serve(links);
    for (size_t i = 0; i < links.size(); ++i)
        EXPECT_EQ(Classes(Attributes(tile, int(i), 0)), cases[i].classes) << i;
}

TEST_F(LinksBufferReaderTest, LanesCountryAndNameOnlyWhereTheFilterTestsIt)
{
    TRoad named{1};
    named.filter = kFilterName;
    TRoad classed{1};
    classed.filter = kFilterTunnel;
    m_rig->Load({named, classed}, 14);
    const uint32 name = m_pMap->AddName(kDetailed, u"1abc,,Def");
    // The first link has three lanes and a name, the second has neither; style 0 tests the name
    // and style 1 only the class.
    pz::shared_ptr<CLinkTile> tile = Serve({Desc(0, 3, name), Desc(0, 0)});
    const TFilterAttributes first = Attributes(tile, 0, 0);
    const auto lanes = first.find(pz::StringW(u"Lanes count"));
    ASSERT_NE(lanes, first.end());
    EXPECT_EQ(lanes->second.GetKind(), KeyContainer::eInteger);
    EXPECT_EQ(lanes->second.GetInteger(), 3);
    EXPECT_EQ(Text(first, u"Country ISO Code"), "LUX") << "the reader's text of the link's country";
    EXPECT_EQ(Text(first, u"Name"), "Def") << "the first name of kind 0";
    EXPECT_EQ(Text(Attributes(tile, 1, 0), u"Name"), "") << "a link without a name";

    // A style that does not test the name leaves it alone (here: as the last link left it).
    m_rig->m_layer->GetFilterAttributes().clear();
    // The record was cleared just before, so a missing key shows that the class-only style did not
    // write the name, although this link has one.
    EXPECT_EQ(Text(Attributes(tile, 0, 1), u"Name"), "absent");
}

TEST_F(LinksBufferReaderTest, FilteredLinksAreLeftOutOfTheBuild)
{
    TRoad road{1};
    road.filter = kFilterTunnel;
    m_rig->Load({road}, 14);
    // A plain link between two tunnels: letting it through would raise the hint from 6 vertices to
    // 9.
    pz::shared_ptr<CLinkTile> tile = Serve({Desc(DBReader::eDrawLinkTunnel), Desc(0), Desc(DBReader::eDrawLinkTunnel)});
    CVBOLinks& c = m_rig->Build(tile);
    ASSERT_EQ(c.m_vPolylineBuffers.size(), 1u);
    EXPECT_EQ(c.m_vPolylineBuffers[0]->GetVertexStep(), StepOf(2 * 3)) << "the two tunnels";
}

TEST_F(LinksBufferReaderTest, ElevatedRunsOfTheReaderDrawAgain)
{
    m_rig->Load({TRoad(1)}, 14);
    std::vector<mapwriter::TDetailedLinkDesc> links(5, Desc(0));
    // The groups carry only their sizes, three links and then two. The second group counts as
    // elevated and is drawn again, giving 2 * 3 = 6 vertices in the mixed buffer.
    pz::shared_ptr<CLinkTile> tile = Serve(links, {{3, false}, {2, false}});
    CVBOLinks& c = m_rig->Build(tile);
    ASSERT_EQ(c.m_vPolylineBuffers.size(), 2u);
    EXPECT_TRUE(c.m_vPolylineBuffers[1]->IsMixedRendering());
    EXPECT_EQ(c.m_vPolylineBuffers[1]->GetVertexStep(), StepOf(2 * 3));
}

} // namespace LinksBufferBuilder_test
