// The elevation layers: the hillshade pass (neighbour look-ups, when the normal map is rendered
// again, the blending, the programs and their names, context resets) and the layers' neutral
// terrain answers.
#include <Sphere/Layers/ElevationLayer.h>

#include <Sphere/CSphere.h>
#include <Sphere/FBOPoolMgr.h>
#include <Sphere/Layers/ElevationData.h>
#include <Sphere/Layers/ElevationShaders.h>
#include <Sphere/Layers/LayerStashes.h>
#include <support/AssertionLines.h>
#include <support/CaptureLog.h>
#include <support/ElevationComponentFakes.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace ElevationLayer_test {

using qortest::MakeElevationTile;
using qortest::TileId;
using Strings = std::vector<std::string>;
using R = renderer::IRenderer;

// Notes the ids the layer looks up and lets a test place components.
class NotingStash : public CStashElevation {
public:
    using CStashElevation::CStashElevation;
    // Each look-up is noted before the real stash answers, so a miss counts as much as a hit, and
    // the tests can check both the number and the order of the look-ups.
    bool GetComponentS(pz::shared_ptr<IGraphicComponent>& out, uint64 tileId, bool noLoad) override
    {
        asked.push_back(tileId);
        EXPECT_TRUE(noLoad) << "the hillshade only takes what the stash holds";
        return CStashElevation::GetComponentS(out, tileId, noLoad);
    }
    // Writes straight into the stash's table. A null component may be put too: the id then has an
    // entry, but the layer treats the neighbour as missing.
    void Put(uint64 tileId, const pz::shared_ptr<IGraphicComponent>& component) { m_components[tileId] = component; }
    std::vector<uint64> asked;
};

// Notes the blending and colour state around the draws.
class BlendNotingRenderer : public qortest::ElevationRenderer {
public:
    // Blending, colour and draw events share one list, so a test can compare their order and not
    // merely that they happened.
    Strings state;
    void SetFlag(int mask) override
    {
        // Other flags are passed on without a note, which keeps unrelated state changes out of the
        // expected lists.
        if (mask & EFlg_Blend)
            state.push_back("blend on");
        qortest::ElevationRenderer::SetFlag(mask);
    }
    void ResetFlag(int mask) override
    {
        if (mask & EFlg_Blend)
            state.push_back("blend off");
        qortest::ElevationRenderer::ResetFlag(mask);
    }
    void SetBlendFactorMode(TBlendFactorMode a, TBlendFactorMode b, TBlendFactorMode c, TBlendFactorMode d) override
    {
        // The factors are noted as their enum numbers and, unlike in the other overrides here, the
        // call is not passed on to the base class.
        state.push_back("factors " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                        std::to_string(d));
    }
    void SetColor(renderer::TColor color) override
    {
        state.push_back("colour " + std::to_string(color.value));
        qortest::ElevationRenderer::SetColor(color);
    }
    void Draw(const TMeshDesc& mesh) override
    {
        state.push_back("draw");
        qortest::ElevationRenderer::Draw(mesh);
    }
};

// Sets up a hillshade layer without a globe over the recording renderer, with a noting stash in
// place of the layer's own. Tests build tiles with WithData or Borrowing, call Render and then
// read the recorded quads, look-ups and programs.
class HillshadeTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pool.reset(new NCFBOPoolMgr());
        m_pool->SetRenderer(&m_gl);
        m_pool->Create();
        m_layer.reset(new CHillshadeLayer(nullptr, &m_gl, nullptr, nullptr, nullptr, nullptr));
        m_stash = pz::make_shared<NotingStash>(nullptr, &m_gl, nullptr);
        // The fixture shares ownership of the stash with the layer, so a test can place neighbours
        // and read the look-ups while the layer uses it.
        m_layer->m_pStash = m_stash;
    }
    void TearDown() override
    {
        // The order matters: tiles placed with Put live in the stash and hold the pool's raw
        // pointer, so the stash has to go before the pool. The layer goes first because it owns a
        // share of the stash.
        m_layer.reset();
        m_stash.reset();
        m_pool.reset();
        m_gl.shaders.programs.clear();
        qortest::PlatformTest::TearDown();
    }
    // Makes a tile with elevation data of its own. With samples false the tile object exists but
    // its sample list is empty, which is the case of a neighbour that is present yet unusable.
    pz::shared_ptr<CElevationData> WithData(uint64 id, bool samples = true)
    {
        auto c = pz::make_shared<CElevationData>(&m_gl, pz::Envelope<int>(0, 0, 100, 100, false));
        c->m_tile = MakeElevationTile(id, 2, samples ? std::vector<uint16_t>{1, 2, 3, 4} : std::vector<uint16_t>{});
        c->m_tileId = id;
        c->SetFBOPoolMgr(m_pool.get());
        c->Upload();
        return c;
    }
    // Makes a component without a tile of its own, which can only shade from its parent. Its 50 by
    // 50 envelope covers a quarter of the 100 by 100 one from WithData. Upload is left to the
    // caller.
    pz::shared_ptr<CElevationData> Borrowing(uint64 id, const pz::shared_ptr<CElevationData>& parent)
    {
        auto c = pz::make_shared<CElevationData>(&m_gl, pz::Envelope<int>(0, 0, 50, 50, false));
        c->m_parent = parent;
        c->m_tileId = id;
        c->SetFBOPoolMgr(m_pool.get());
        return c;
    }
    void Render(const pz::shared_ptr<CElevationData>& c) { m_layer->RenderToTexture(256, c, nullptr, nullptr); }
    // Counts the quads since the fixture was set up. No test clears the list, so the expected
    // counts add up from one Render to the next.
    size_t Draws() const { return m_gl.quads.size(); }
    Strings Created() const
    {
        Strings out;
        // The prefix with its space is 14 characters long, so what remains is the bare program
        // name. Other entries, such as activations and unloads, are skipped.
        for (const std::string& line : m_gl.shaders.log)
            if (line.compare(0, 14, "CreateProgram ") == 0)
                out.push_back(line.substr(14));
        return out;
    }

    // Declared first and therefore destroyed last: the pool, the layer and the stash below all
    // keep its address.
    BlendNotingRenderer m_gl;
    std::unique_ptr<NCFBOPoolMgr> m_pool;
    std::unique_ptr<IElevationLayer> m_layer;
    pz::shared_ptr<NotingStash> m_stash;
};

// One tile position and the look-ups it should cause. A side beyond the grid is left out of the
// list rather than marked, so the lists have two, three or four entries.
struct NeighbourCase {
    const char* name;
    uint32 column, row;
    std::vector<std::pair<uint32, uint32>> asked; // left, top, right, bottom where there is one
};

TEST_F(HillshadeTest, NeighboursStopAtTheGridEdgesWithoutWrapping)
{
    // Level 2: columns 0 to 23, rows 0 to 11.
    const NeighbourCase cases[] = {
        {"inside", 5, 5, {{4, 5}, {5, 6}, {6, 5}, {5, 4}}},
        {"column 0", 0, 5, {{0, 6}, {1, 5}, {0, 4}}},
        {"last column", 23, 5, {{22, 5}, {23, 6}, {23, 4}}},
        {"row 0", 5, 0, {{4, 0}, {5, 1}, {6, 0}}},
        {"last row", 5, 11, {{4, 11}, {6, 11}, {5, 10}}},
        {"corner", 0, 0, {{0, 1}, {1, 0}}},
    };
    // Top means row + 1: tile (5, 5) asks for (4, 5), (5, 6), (6, 5) and (5, 4). At column 0 the
    // left side is dropped and column 23 is not asked for in its place. Comparing whole vectors
    // checks the order as well.
    for (const NeighbourCase& c : cases) {
        m_stash->asked.clear();
        // A new tile for each case, so no neighbour remembered by an earlier one can save a
        // look-up.
        Render(WithData(TileId(c.column, c.row, 2)));
        std::vector<uint64> expected;
        for (const auto& p : c.asked)
            expected.push_back(TileId(p.first, p.second, 2));
        EXPECT_EQ(expected, m_stash->asked) << c.name;
    }
}

TEST_F(HillshadeTest, NormalMapIsRenderedOnceAndAgainWhenANeighbourArrives)
{
    // The counts run on through the test: 2 quads for the first Render, 3 after an unchanged one,
    // 5 once the left neighbour has arrived and 6 after the next unchanged one.
    auto tile = WithData(TileId(5, 5, 2));
    Render(tile);
    EXPECT_EQ(2u, Draws()) << "the normal map, then the shading";
    EXPECT_EQ(4u, m_stash->asked.size());
    const uint32 shadow = tile->GetShadowTexture();
    EXPECT_NE(CElevationData::kNoObject, shadow);

    Render(tile);
    EXPECT_EQ(3u, Draws()) << "an unchanged tile is only shaded";
    EXPECT_EQ(8u, m_stash->asked.size()) << "missing neighbours are looked for again";

    auto left = WithData(TileId(4, 5, 2));
    m_stash->Put(TileId(4, 5, 2), left);
    Render(tile);
    EXPECT_EQ(5u, Draws()) << "the arrival renders the normal map again";
    // Slot 1 is the left side. The slot holds a weak reference, so a tile does not keep its
    // neighbours alive.
    EXPECT_EQ(left.get(), tile->GetRenderData()->tiles[1].lock().get());

    m_stash->asked.clear();
    Render(tile);
    EXPECT_EQ(6u, Draws());
    EXPECT_EQ((std::vector<uint64>{TileId(5, 6, 2), TileId(6, 5, 2), TileId(5, 4, 2)}), m_stash->asked)
        << "a known neighbour is not looked up again";

    // A neighbour that died is missing again, and looked for.
    left.reset();
    // The local pointer and the stash entry both have to go before the weak slot expires. The id
    // keeps an entry with a null component, and the tile then asks for all four sides again.
    m_stash->Put(TileId(4, 5, 2), pz::shared_ptr<IGraphicComponent>());
    m_stash->asked.clear();
    Render(tile);
    EXPECT_EQ(4u, m_stash->asked.size());
}

TEST_F(HillshadeTest, EmptyNeighbourIsLoggedAndLeftOut)
{
    auto tile = WithData(TileId(5, 5, 2));
    // The right-hand neighbour is found by the look-up but has no samples, so it differs from a
    // neighbour that is simply missing.
    m_stash->Put(TileId(6, 5, 2), WithData(TileId(6, 5, 2), false));
    qortest::ScopedCaptureLog log;
    Render(tile);
    Strings errors;
    for (const qortest::LogLine& line : log.lines())
        if (line.text.find("empty elevation data") != std::string::npos)
            errors.push_back(line.text);
    ASSERT_EQ(1u, errors.size());
    // The tile has data of its own, so it is also the one shaded from, and the message gives the
    // same id twice. Side 3 is the right, the same number as the slot checked below.
    const std::string expected = "Error: empty elevation data when creating shadow, tile " +
                                 std::to_string(TileId(5, 5, 2)) + ", parent " + std::to_string(TileId(5, 5, 2)) +
                                 ", side 3";
    EXPECT_NE(std::string::npos, errors[0].find("<Sphere><"));
    EXPECT_NE(std::string::npos, errors[0].find(expected)) << errors[0];
    // The stash still owns the neighbour, so an expired slot means that it was not stored, not
    // that it has died since.
    EXPECT_TRUE(tile->GetRenderData()->tiles[3].expired());
}

TEST_F(HillshadeTest, TileWithoutDataShadesFromItsParentAndOneWithoutEitherIsLeftAlone)
{
    // With neither data nor a parent, Render returns before it makes programs or looks for
    // neighbours.
    auto orphan = Borrowing(TileId(10, 10, 3), pz::shared_ptr<CElevationData>());
    Render(orphan);
    EXPECT_EQ(0u, Draws());
    EXPECT_TRUE(Created().empty());
    EXPECT_TRUE(m_stash->asked.empty());

    // A parent that has no tile either does not help: the layer must check the parent's data, not
    // just that there is a parent.
    auto emptyParent = Borrowing(TileId(5, 5, 2), pz::shared_ptr<CElevationData>());
    Render(Borrowing(TileId(10, 10, 3), emptyParent));
    EXPECT_EQ(0u, Draws());

    auto parent = WithData(TileId(5, 5, 2));
    // Tile (10, 10) of level 3 lies in (5, 5) of level 2, since 10 / 2 = 5.
    auto child = Borrowing(TileId(10, 10, 3), parent);
    child->Upload();
    Render(child);
    ASSERT_EQ(2u, Draws());
    EXPECT_EQ(4u, m_stash->asked.size());
    // The left neighbour is (4, 5) on the parent's level 2, not (9, 10) on the child's level 3,
    // because the normal map is made from the parent's grid.
    EXPECT_EQ(TileId(4, 5, 2), m_stash->asked[0]) << "the parent's neighbours";
    EXPECT_NE(CElevationData::kNoObject, parent->GetShadowTexture());
    // The normal map is kept on the component that owns the data; the child has no texture of its
    // own.
    EXPECT_EQ(CElevationData::kNoObject, child->GetShadowTexture());
    // The shading quad spans the child's rectangle of the parent's normal map.
    const float* st = child->GetTextureCoords();
    // Quad 0 is the normal map and quad 1 the shading. A vertex takes four floats with the texture
    // pair last, so 2 and 3 belong to the first vertex, 10 = 2 * 4 + 2 to the third and 15 = 3 * 4
    // + 3 to the fourth.
    const std::vector<float>& quad = m_gl.quads[1];
    EXPECT_FLOAT_EQ(st[2], quad[2]);
    EXPECT_FLOAT_EQ(st[1], quad[3]);
    EXPECT_FLOAT_EQ(st[0], quad[10]);
    EXPECT_FLOAT_EQ(st[3], quad[15]);
}

TEST_F(HillshadeTest, ShadingMultipliesTheColourKeepsAlphaAndRestoresTheBlending)
{
    auto tile = WithData(TileId(5, 5, 2));
    // The first Render makes the programs and the normal map. With the logs cleared after it, the
    // second one leaves just the shading pass to compare.
    Render(tile);
    m_gl.state.clear();
    m_gl.log.clear();
    Render(tile);
    EXPECT_EQ((Strings{"colour 4294967295", "blend on", "factors 0 2 0 1", "draw", "factors 6 7 0 1", "blend off"}),
              m_gl.state);
    // The shadow texture is bound on unit 0 for the draw, the previous binding put back after.
    ASSERT_GE(m_gl.log.size(), 3u);
    // Counted from the end, where the entries are the bind, the draw and the restored binding. The
    // size check above keeps the unsigned subtraction from wrapping.
    EXPECT_EQ("bind 0:" + std::to_string(tile->GetShadowTexture()), m_gl.log[m_gl.log.size() - 3]);
    EXPECT_EQ("draw", m_gl.log[m_gl.log.size() - 2]);
}

TEST_F(HillshadeTest, ProgramsTakeTheFactoryNamesOrTheDefaultsAndComeBackAfterAContextReset)
{
    struct Case {
        const char* normal;
        const char* shadow;
        Strings created;
    };
    const Case cases[] = {
        {"", "", {"ElevationTexture", "ElevationShadow"}},
        {"ElevationTextureH7F3A", "ElevationShadowH7F3A", {"ElevationTextureH7F3A", "ElevationShadowH7F3A"}},
    };
    for (const Case& c : cases) {
        m_gl.shaders.log.clear();
        // A new layer for each case, so that no program is carried over. The old layer is
        // destroyed after the log was cleared, but Created picks out creations only, so its
        // unloads do not disturb the comparison.
        m_layer.reset(new CHillshadeLayer(nullptr, &m_gl, nullptr, nullptr, nullptr, nullptr));
        m_layer->m_pStash = m_stash;
        // The names have to be in place before the first Render, which is when the programs are
        // made.
        m_layer->m_heightTextureName = c.normal;
        m_layer->m_shadowTextureName = c.shadow;
        auto tile = WithData(TileId(5, 5, 2));
        Render(tile);
        Render(tile);
        EXPECT_EQ(c.created, Created()) << "made once";

        m_layer->ContextReset();
        EXPECT_EQ(nullptr, m_layer->GetNormalProgram());
        EXPECT_EQ(nullptr, m_layer->GetShadowProgram());
        tile->ContextReset(); // the renderer tells the components as well
        // Quads from the earlier steps and cases are still in the list, so the check below is
        // relative to this count.
        const size_t draws = Draws();
        Render(tile);
        // The log is not cleared after the reset, so the expected list is both names followed by
        // both names again.
        Strings twice = c.created;
        twice.insert(twice.end(), c.created.begin(), c.created.end());
        EXPECT_EQ(twice, Created()) << "the same names again";
        EXPECT_EQ(draws + 2, Draws()) << "the lost normal map is rendered again";
    }
}

TEST_F(HillshadeTest, ContextResetWithoutRendererKeepsThePrograms)
{
    Render(WithData(TileId(5, 5, 2)));
    ASSERT_NE(nullptr, m_layer->GetNormalProgram());
    // Without a renderer the programs cannot be unloaded. The layer then logs that and keeps the
    // pointers instead of dropping them.
    m_layer->m_pRenderer = nullptr;
    {
        qortest::ScopedCaptureLog log;
        m_layer->ContextReset();
        bool found = false;
        for (const qortest::LogLine& line : log.lines())
            found = found || (line.text.find("<Sphere><") != std::string::npos &&
                                 line.text.find("> Hillshade shaders weren't deleted.") != std::string::npos);
        EXPECT_TRUE(found);
    }
    EXPECT_NE(nullptr, m_layer->GetNormalProgram());
    EXPECT_NE(nullptr, m_layer->GetShadowProgram());
    // Put back because TearDown still has to destroy the layer, programs included.
    m_layer->m_pRenderer = &m_gl;
}

TEST_F(HillshadeTest, RefusedShadingProgramIsAssertedAndTheDrawingGoesOn)
{
    // Set before the first Render, since that is when the layer asks for its programs.
    m_gl.shaders.refuse = true;
    qortest::ScopedCaptureLog log;
    Render(WithData(TileId(5, 5, 2)));
    const Strings lines = qortest::AssertionLines(log);
    bool found = false;
    for (const std::string& line : lines)
        found = found || line.find("|m_pShadowProgram->Set(m_pRenderer)") != std::string::npos;
    EXPECT_TRUE(found);
    // The failed Set is reported but does not end the pass: both the normal map quad and the
    // shading quad are still drawn.
    EXPECT_EQ(2u, Draws());
}

TEST_F(HillshadeTest, DisabledLayerDrawsNothing)
{
    m_layer->m_bEnabled = false;
    // The same kind of tile gives two quads on an enabled layer, so the zero is due to the flag.
    Render(WithData(TileId(5, 5, 2)));
    EXPECT_EQ(0u, Draws());
}

TEST_F(HillshadeTest, LayersRegisterWithTheRendererUntilDestroyed)
{
    // Kept outside the block so that the address can be compared after the layer is gone; it is
    // not dereferenced. The fixture's own layer uses the same renderer, hence the look at the last
    // entry.
    renderer::IRenderingListener* listener = nullptr;
    {
        CLayerElevationTex tex(nullptr, &m_gl, nullptr, nullptr, nullptr, nullptr);
        listener = &tex;
        ASSERT_FALSE(m_gl.registered.empty());
        EXPECT_EQ(listener, m_gl.registered.back());
    }
    ASSERT_FALSE(m_gl.unregistered.empty());
    EXPECT_EQ(listener, m_gl.unregistered.back());
}

TEST_F(HillshadeTest, NeutralOverridesOfTheLayersWithoutTerrain)
{
    pz::Vec3<double> origin(0, 0, 0);
    CSphere globe(0, nullptr, origin, 1.0);
    CHillshadeLayer hillshade(&globe, &m_gl, nullptr, nullptr, nullptr, nullptr);
    CLayerElevationTex tex(&globe, &m_gl, nullptr, nullptr, nullptr, nullptr);
    CLayerElevation terrain(&globe, &m_gl, nullptr, nullptr, nullptr, nullptr);
    struct Case {
        const char* name;
        IElevationLayer* layer;
        int point; // GetElevationOnPoint, the local-cache form and GetCollisionOffset
    };
    // The two layers give different neutral answers: the hillshade returns the largest 32-bit int,
    // the elevation texture 0.
    const Case cases[] = {{"hillshade", &hillshade, 2147483647}, {"elevation texture", &tex, 0}};
    const pz::Vec3<double> axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const std::vector<pz::Vec3<double>> samples(37, pz::Vec3<double>(0, 0, 0));
    for (const Case& c : cases) {
        int minimum = 7, maximum = 7;
        uint64 source = 7;
        EXPECT_FALSE(c.layer->GetAABox(TileId(1, 1, 3), minimum, maximum, source)) << c.name;
        EXPECT_EQ(c.point, c.layer->GetElevationOnPoint(pz::Vec2<int>(10, 10), eElevationOnPointBilinear, true))
            << c.name;
        EXPECT_EQ(c.point, c.layer->GetElevationOnPointLocalCache(pz::Vec2<int>(10, 10), eElevationOnPointBilinear))
            << c.name;
        EXPECT_EQ(c.point, c.layer->GetCollisionOffset(pz::Vec3<double>(0, 0, 1), axes, samples.data(), 1.0))
            << c.name;
        c.layer->AddTileBox(TileId(1, 1, 3), 1, 2);
        EXPECT_FALSE(c.layer->GetAABox(TileId(1, 1, 3), minimum, maximum, source)) << c.name << ": no box kept";
    }
    // The casts give the braced list one element type; three different pointer types could not be
    // deduced as one.
    for (IElevationLayer* layer : {static_cast<IElevationLayer*>(&hillshade), static_cast<IElevationLayer*>(&tex),
                                   static_cast<IElevationLayer*>(&terrain)})
        EXPECT_EQ(0, layer->GetParentDivision(TileId(1, 1, 3)));

    // The temperature companion leaves the tile texture alone.
    tex.m_pStash = m_stash;
    // This tile has data, and the hillshade would draw it and look for its neighbours. The noting
    // stash is set so that a look-up would show as well.
    tex.RenderToTexture(256, WithData(TileId(5, 5, 2)), nullptr, nullptr);
    EXPECT_EQ(0u, Draws());
    EXPECT_TRUE(m_stash->asked.empty());
}

TEST_F(HillshadeTest, TerrainLayerAssertsItsUnitSphereAtTheOrigin)
{
    struct Case {
        const char* name;
        double x, radius;
        bool asserted;
    };
    // Each failing case breaks one half of the condition, so the radius and the position are shown
    // to be checked separately.
    const Case cases[] = {{"unit", 0, 1, false}, {"radius 2", 0, 2, true}, {"moved", 0.5, 1, true}};
    for (const Case& c : cases) {
        pz::Vec3<double> centre(c.x, 0, 0);
        CSphere globe(0, nullptr, centre, c.radius);
        // The capture has to start before the layer is built, because the assertion comes from the
        // constructor.
        qortest::ScopedCaptureLog log;
        CLayerElevation terrain(&globe, &m_gl, nullptr, nullptr, nullptr, nullptr);
        bool found = false;
        for (const std::string& line : qortest::AssertionLines(log))
            found = found ||
                    line.find("|pSphere->GetRadius() == 1 && pSphere->GetPosition() == pz::vec3d()") != std::string::npos;
        EXPECT_EQ(c.asserted, found) << c.name;
    }
}

} // namespace ElevationLayer_test
} // namespace
