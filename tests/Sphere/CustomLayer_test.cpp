// The weather layer without GL: for each layer type the pair it maps to, the palette file loaded
// (clamped, linear, without mipmaps), the shader variant and its settings; pairs outside the table
// make no shader and draw nothing; a palette that cannot be read becomes a transparent 1 x 1
// texture (logged once), and a colour-mapped TGA, which the host framework refuses, is read.
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Layers/CustomLayerTexture.h>
#include <Sphere/Layers/ElevationData.h>
#include <Sphere/Layers/ElevationLayer.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/Layers/PaletteShaders.h>
#include <Sphere/Layers/RasterLayer.h>
#include <Sphere/Layers/ShaderTools.h>

#include <support/CaptureLog.h>
#include <support/ElevationComponentFakes.h>
#include <support/PlatformFixture.h>
#include <support/RecordingGL.h>
#include <support/WeatherPalettes.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {
namespace CustomLayer_test {

using qortest::Rgb;
using qortest::WeatherPalette;
using R = renderer::IRenderer;

// What the renderer was asked to make of each texture.
struct TextureRecord {
    int width = 0, height = 0, bits = 0;
    R::TTextureParam param;
    // Filled for 24-bit images only; any other depth leaves it empty.
    std::vector<Rgb> pixels; // decoded images only
    std::vector<unsigned char> raw; // textures from pixel layers: the first layer's 4 bytes
};

// Keeps a copy of what each texture was made from and of the vertices of each draw, so a test can
// inspect them after the caller's buffers are gone. Texture ids are 900 plus the index in
// textures, which is how the fixture finds the record for an id.
class TextureRecordingRenderer : public qortest::ElevationRenderer {
public:
    using qortest::ElevationRenderer::LoadTexture;
    uint32 LoadTexture(const TTextureParam& param, const pz::Offscreen* image) override
    {
        TextureRecord r;
        r.param = param;
        r.width = image->GetWidth();
        r.height = image->GetHeight();
        r.bits = int(image->GetColorDepth());
        // Only the first row is read, three bytes per pixel, which covers a whole palette because
        // palettes are one pixel high.
        const auto* p = static_cast<const unsigned char*>(image->GetImage());
        for (int i = 0; i < r.width && r.bits == 24; ++i)
            r.pixels.push_back({p[3 * i], p[3 * i + 1], p[3 * i + 2]});
        textures.push_back(r);
        // The record is already in the list, hence the - 1: the first texture gets 900, the second
        // 901.
        return uint32(900 + textures.size() - 1);
    }
    uint32 LoadTexture(const TTextureParam& param, const void** layers) override
    {
        TextureRecord r;
        r.param = param;
        r.width = param.width;
        r.height = param.height;
        const auto* p = static_cast<const unsigned char*>(layers[0]);
        // Reads four bytes, so the first layer must hold at least one 32-bit pixel; the
        // transparent 1 x 1 texture is exactly that.
        r.raw.assign(p, p + 4);
        textures.push_back(r);
        return uint32(900 + textures.size() - 1);
    }
    // The texture floats (attribute 1) of each vertex drawn.
    void Draw(const TMeshDesc& mesh) override
    {
        // The vertices are copied out as floats. The stride is in bytes, so the pointer steps as
        // unsigned char and is cast to float only at each vertex.
        std::vector<std::vector<float>> vertices;
        const auto& up = mesh.attributes[1].upload;
        for (int v = 0; v < mesh.vertexCount; ++v) {
            const auto* f = reinterpret_cast<const float*>(static_cast<const unsigned char*>(up.data) + v * up.stride);
            vertices.emplace_back(f, f + up.size);
        }
        drawn.push_back(vertices);
        // The draw also goes into the shared log, so an empty log proves that nothing was drawn as
        // well as that nothing was bound.
        log.push_back("draw");
    }
    std::vector<TextureRecord> textures;
    std::vector<std::vector<std::vector<float>>> drawn;
};

class CustomLayerTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The palettes must be in place before a layer is made, because the layer loads its
        // palette while it is constructed.
        ASSERT_TRUE(m_palettes.Install());
        m_operations.reset(new MapOperations());
        m_operations->Init(nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        // The shader programs and the operations are released while the platform is still up. Left
        // to the fixture's own destructor, they would go only after PlatformTest::TearDown.
        m_renderer.shaders.programs.clear();
        m_operations.reset();
        qortest::PlatformTest::TearDown();
    }
    // The layer gets plain pointers to the fixture's renderer and operations, so it must end
    // before TearDown; a local of the test body does. No elevation layer is passed here, so the
    // temperature test constructs its layer itself.
    std::unique_ptr<CLayerCustom> Make(dp::TSourceId source, dp::TParamId param)
    {
        return std::unique_ptr<CLayerCustom>(new CLayerCustom(nullptr, &m_renderer, nullptr, source, param, nullptr,
                                                              m_operations.get(), nullptr, nullptr));
    }
    // The texture the renderer made under that id.
    const TextureRecord& Texture(uint32 id) { return m_renderer.textures.at(id - 900); }
    void ExpectPalette(uint32 id, WeatherPalette p)
    {
        // Checked before the lookup, which would throw for an id the renderer did not hand out. A
        // failed ASSERT leaves only this function, and the calling test goes on.
        ASSERT_NE(id, CLayerCustom::kNoObject);
        const TextureRecord& t = Texture(id);
        EXPECT_EQ(qortest::PaletteWidth(p), t.width) << qortest::PaletteFile(p);
        EXPECT_EQ(1, t.height);
        EXPECT_EQ(24, t.bits);
        // Guards the indexing below, which samples the first entry, entry 100 and the last one.
        ASSERT_EQ(size_t(t.width), t.pixels.size());
        for (int i : {0, 100, t.width - 1})
            EXPECT_EQ(qortest::Entry(p, i), t.pixels[size_t(i)]) << qortest::PaletteFile(p) << " entry " << i;
        EXPECT_EQ(R::EWrap_ClampToEdge, t.param.wrapS);
        EXPECT_EQ(R::EWrap_ClampToEdge, t.param.wrapT);
        EXPECT_EQ(R::EFilter_Linear, t.param.minFilter);
        EXPECT_EQ(R::EFilter_Linear, t.param.magFilter);
        EXPECT_EQ(1, t.param.noMipmaps);
    }

    qortest::RecordingGL m_gl;
    qortest::WeatherPaletteRoot m_palettes;
    TextureRecordingRenderer m_renderer;
    std::unique_ptr<MapOperations> m_operations;
};

TEST_F(CustomLayerTest, EachLayerTypeTakesItsPaletteShaderAndSettings)
{
    // The rain palette is not among the installed ones and has to be written first. Without it the
    // precipitation row would get the 1 x 1 replacement texture and fail the palette check.
    ASSERT_TRUE(m_palettes.Write(WeatherPalette::Rain));
    using V2 = pz::Vec2<float>;
    struct Row {
        const char16_t* type;
        dp::TSourceId source;
        dp::TParamId param;
        WeatherPalette palette;
        // A reference because type_info cannot be copied; the objects behind typeid live as long
        // as the program.
        const std::type_info& shader;
        const char* program;
        std::function<void(GenericShaderWithPalletAndAlpha*)> settings;
    };
    // Makes the settings check for the rows whose shader is ColorPalletShaderWithWithBlending; the
    // cast is valid for that type only. In each pair used below the first factor is 256 times the
    // second, as in 0.0255 * 256 = 6.528.
    auto unpack = [](float x, float y) {
        return [x, y](GenericShaderWithPalletAndAlpha* s) {
            auto* b = static_cast<ColorPalletShaderWithWithBlending*>(s);
            EXPECT_EQ(x, b->m_unpackFactors.value.x);
            EXPECT_EQ(y, b->m_unpackFactors.value.y);
        };
    };
    const std::vector<Row> rows = {
        {u"weather:temperature", 4, 1, WeatherPalette::ColorPallet,
         typeid(ColorPalletShaderWithOffsetsAndComposedWithScalarTexture), "TemperatureShader",
         [](GenericShaderWithPalletAndAlpha* s) {
             auto* t = static_cast<ColorPalletShaderWithOffsetsAndComposedWithScalarTexture*>(s);
             EXPECT_EQ(6000.0f, t->m_offsets.value.x);
             EXPECT_EQ(0.00011111111f, t->m_offsets.value.y);
         }},
        {u"weather:pressure", 4, 5, WeatherPalette::FullGrey, typeid(ColorPalletShaderWithSteps),
         "ColorPalletShaderWithSteps",
         [](GenericShaderWithPalletAndAlpha* s) {
             auto* t = static_cast<ColorPalletShaderWithSteps*>(s);
             EXPECT_EQ(3.703703e-5f, t->m_offsets.value.x);
             EXPECT_EQ(0.0039215684f, t->m_offsets.value.y);
             EXPECT_EQ(8, t->m_stepFactorInt.value);
             // The step count and this factor belong together: 8 * 31.875 = 255.
             EXPECT_EQ(31.875f, t->m_stepFactorDif.value);
         }},
        {u"weather:clouds", 5, 10, WeatherPalette::CappedGrey, typeid(ColorPalletShaderWithWithBlending),
         "ColorPalletShaderWithWithBlending", unpack(6.528f, 0.0255f)},
        {u"weather:precipitation", 4, 11, WeatherPalette::Rain, typeid(ColorPalletShaderWithWithBlending),
         "ColorPalletShaderWithWithBlending", unpack(652.8f, 2.55f)},
        {u"weather:humidity", 4, 14, WeatherPalette::Humidity, typeid(ColorPalletShaderWithOffsets),
         "ColorPalletShaderWithOffsetsShader",
         [](GenericShaderWithPalletAndAlpha* s) {
             auto* t = static_cast<ColorPalletShaderWithOffsets*>(s);
             EXPECT_EQ(V2(0.0f, 0.0001f).x, t->m_offsets.value.x);
             EXPECT_EQ(0.0001f, t->m_offsets.value.y);
         }},
        {u"weather:radar", 4, 252, WeatherPalette::Radar, typeid(ColorPalletShaderWithWithBlending),
         "ColorPalletShaderWithWithBlending", unpack(6.528f, 0.0255f)},
        {u"weatherforecast:radar", 5, 252, WeatherPalette::Radar, typeid(ColorPalletShaderWithWithBlending),
         "ColorPalletShaderWithWithBlending", unpack(6.528f, 0.0255f)},
    };
    for (const Row& row : rows) {
        const std::string type = pz::StringA(pz::StringW(row.type)).GetPtr();
        SCOPED_TRACE(type);
        const auto info = m_operations->GetLayerTypes().find(pz::StringW(row.type));
        // Has to stop the test here, because the next lines dereference the iterator.
        ASSERT_NE(info, m_operations->GetLayerTypes().end());
        EXPECT_EQ(row.source, dp::TSourceId(info->second.m_sourceId));
        EXPECT_EQ(row.param, info->second.m_paramId);

        // The layer is made from the row's own pair, not from the entry found, so a wrong entry in
        // the type table and a wrong choice of shader show up as separate failures.
        std::unique_ptr<CLayerCustom> layer = Make(row.source, row.param);
        ASSERT_NE(layer->m_pShader, nullptr);
        // typeid on the dereferenced pointer gives the dynamic type, and it would throw on a null
        // pointer, hence the ASSERT before it.
        EXPECT_EQ(row.shader, typeid(*layer->m_pShader));
        EXPECT_STREQ(row.program, layer->m_pShader->GetProgramName());
        EXPECT_EQ(1, layer->m_pShader->m_texture1.value);
        // These are the values straight after construction, before any draw has set them.
        EXPECT_EQ(0.0f, layer->m_pShader->m_alpha.value);
        EXPECT_EQ(1.0f, layer->m_pShader->m_opacity.value);
        row.settings(layer->m_pShader);
        ExpectPalette(layer->m_nPaletteTextureId, row.palette);
        // Pressure is the one row with parameter 5. It alone has a contour shader and a second
        // palette; the other rows must leave both unset.
        const bool pressure = row.param == 5;
        EXPECT_EQ(pressure, layer->m_bContourMode);
        EXPECT_EQ(pressure, bool(layer->m_contourShader));
        if (pressure) {
            EXPECT_STREQ("ColorPalletShaderWithContourIdentifier", layer->m_contourShader->GetProgramName());
            ExpectPalette(layer->m_nContourPaletteTextureId, WeatherPalette::ColorPallet);
            // Construction alone does not create the screen framebuffer, not even in contour mode.
            EXPECT_EQ(CLayerCustom::kNoObject, layer->m_nScreenFramebufferId);
        } else {
            EXPECT_EQ(CLayerCustom::kNoObject, layer->m_nContourPaletteTextureId);
        }
    }
}

TEST_F(CustomLayerTest, PairsOutsideTheTableMakeNoShaderAndDrawNothing)
{
    struct Pair {
        dp::TSourceId source;
        dp::TParamId param;
    };
    // The last three pairs use parameters that are valid with another source: 5, 1 and 14 work
    // with source 4 but not with 2, 3 or 6. The choice must therefore depend on both numbers.
    for (const Pair& p : {Pair{4, 31}, Pair{5, 2}, Pair{2, 5}, Pair{3, 1}, Pair{6, 14}}) {
        SCOPED_TRACE(std::to_string(p.source) + "," + std::to_string(p.param));
        // Cleared before the layer is made, so the check at the end of the loop covers the
        // constructor as well as the three render calls.
        m_renderer.log.clear();
        std::unique_ptr<CLayerCustom> layer = Make(p.source, p.param);
        EXPECT_EQ(nullptr, layer->m_pShader);
        EXPECT_FALSE(layer->m_bContourMode);
        EXPECT_EQ(CLayerCustom::kNoObject, layer->m_nPaletteTextureId);
        pz::shared_ptr<IGraphicComponent> component;
        layer->CreateEmptyComponent(component, 0);
        ASSERT_TRUE(component);
        pz::set<uint64> drawn;
        layer->RenderToTexture(256, component, nullptr, nullptr);
        layer->RenderOnScreen(component, drawn, nullptr, nullptr);
        layer->PostRenderOnScreen(nullptr, nullptr);
        EXPECT_TRUE(m_renderer.log.empty());
    }
    // Checked once after the loop, since the texture list is not cleared between pairs.
    EXPECT_TRUE(m_renderer.textures.empty());
}

TEST_F(CustomLayerTest, UnreadablePaletteBindsATransparentTextureLoggedOnce)
{
    // rain_colorbar.tga is not in the bundle.
    qortest::ScopedCaptureLog log;
    // Two layers of the same kind, because the message must appear once in total while each layer
    // still gets a texture of its own to bind.
    std::unique_ptr<CLayerCustom> first = Make(4, 11);
    std::unique_ptr<CLayerCustom> second = Make(4, 11);
    for (CLayerCustom* layer : {first.get(), second.get()}) {
        ASSERT_NE(CLayerCustom::kNoObject, layer->m_nPaletteTextureId)
            << "the unit would keep another layer's palette";
        const TextureRecord& t = Texture(layer->m_nPaletteTextureId);
        EXPECT_EQ(1, t.width);
        EXPECT_EQ(1, t.height);
        EXPECT_EQ(R::EClr_RGBA32_8_8_8_8, t.param.format);
        // All four bytes are zero, alpha included, so the replacement adds no colour.
        EXPECT_EQ((std::vector<unsigned char>{0, 0, 0, 0}), t.raw);
    }
    EXPECT_EQ(1u, log.Matching("rain_colorbar.tga cannot be read").size());
}

TEST_F(CustomLayerTest, ColourMappedTgaIsReadThoughTheHostRefusesIt)
{
    pz::StringW path(m_palettes.Path(WeatherPalette::Radar).c_str());
    pz::Offscreen image;
    // A result of 0 is a refusal. This is the premise of the test: if the framework could read the
    // file, the check below would no longer show that ShaderTools reads it by other means.
    ASSERT_EQ(0, image.Load(path.GetString(), pz::Offscreen::otMemory, pz::Offscreen::clrDepthRGB,
                            pz::Offscreen::ctRGB, 1))
        << "the host framework's reader takes true-colour TGA only";
    const uint32 id = ShaderTools::LoadTexture(path.GetString(), &m_renderer, false, false, pz::Offscreen::clrDepthRGB, false);
    ExpectPalette(id, WeatherPalette::Radar);
    // A missing file gives kNoTexture; the transparent replacement seen on a layer is not
    // LoadTexture's doing.
    EXPECT_EQ(ShaderTools::kNoTexture, ShaderTools::LoadTexture(u"/nonexistent/x.tga", &m_renderer, false, false,
                                                                pz::Offscreen::clrDepthRGB, false));
}

TEST_F(CustomLayerTest, RepeatAndMipmapsAsAsked)
{
    pz::StringW path(m_palettes.Path(WeatherPalette::Humidity).c_str());
    const uint32 id = ShaderTools::LoadTexture(path.GetString(), &m_renderer, true, false, pz::Offscreen::clrDepthRGB, true);
    ASSERT_NE(ShaderTools::kNoTexture, id);
    EXPECT_EQ(R::EWrap_Repeat, Texture(id).param.wrapS);
    // Repeating applies to the horizontal direction only; the vertical one stays clamped even when
    // repeat is asked for.
    EXPECT_EQ(R::EWrap_ClampToEdge, Texture(id).param.wrapT);
    EXPECT_EQ(0, Texture(id).param.noMipmaps);
}

// A lost context takes the layer's objects with it, and the new context may hand their names out
// again: the layer ending after the renderer told its listeners must delete none of them.
TEST_F(CustomLayerTest, AfterAContextLossTheLayerDeletesNothingOfTheDeadContext)
{
    // The pressure layer is used because it holds two palette textures, so forgetting either one
    // would show up as a deletion.
    std::unique_ptr<CLayerCustom> layer = Make(4, 5);
    ASSERT_NE(CLayerCustom::kNoObject, layer->m_nPaletteTextureId);
    ASSERT_NE(CLayerCustom::kNoObject, layer->m_nContourPaletteTextureId);
    // Plays the renderer's part after a context loss by calling the listeners that registered with
    // it.
    for (renderer::IRenderingListener* listener : m_renderer.registered)
        listener->ContextReset();
    // Ends the layer here rather than at the end of the scope, so that whatever its destructor
    // deletes is recorded before the check.
    layer.reset();
    EXPECT_TRUE(m_renderer.deleted.empty());
}

// The temperature tile samples the height texture of the elevation layer's component for the same
// tile (else its parent's) on unit 4, over that component's scalar rectangle; without one the
// rectangle is zero, and a component still waiting for its height asks to be drawn again.
TEST_F(CustomLayerTest, TemperatureTakesTheHeightOfTheSameTileOrItsParent)
{
    using Ids = qttools::TTileIdOps64;
    // Halving the child's coordinates (1, 0) on level 2 gives the parent's (0, 0) on level 1. The
    // third id is on the child's level but gets no elevation component.
    const uint64 parentId = Ids::BuildID64(0, 0, 1), childId = Ids::BuildID64(1, 0, 2), otherId = Ids::BuildID64(3, 3, 2);
    CLayerElevationTex elevation(nullptr, &m_renderer, nullptr, nullptr, m_operations.get(), nullptr);
    pz::shared_ptr<IGraphicComponent> parent, child;
    elevation.CreateEmptyComponent(parent, parentId);
    elevation.CreateEmptyComponent(child, childId);
    parent->m_tileId = parentId;
    child->m_tileId = childId;
    // The link to the parent is set by hand; the fallback to the parent's height needs it.
    child->m_parent = parent;
    // Declared after the elevation layer it points to, so it is destroyed first.
    CLayerCustom layer(nullptr, &m_renderer, nullptr, 4, 1, nullptr, m_operations.get(), nullptr, &elevation);
    // The cast holds because the pair 4, 1 makes this shader type, as the table test checks.
    auto* shader = static_cast<ColorPalletShaderWithOffsetsAndComposedWithScalarTexture*>(layer.m_pShader);

    struct Case {
        const char* what;
        uint64 tile;
        uint32 own, ofParent;   // height textures of the elevation components
        const char* bind;       // the unit-4 binding expected, or null
        std::vector<float> pq0; // height coordinates of the first and second vertex
        std::vector<float> pq1;
        bool redraw;
    };
    // The first two rows expect the same coordinates, so the rectangle does not depend on whose
    // texture is bound. Without a texture both vertices get 0, 1. The last row sets both heights
    // yet expects neither, and no redraw either, since there is no component to wait for.
    const std::vector<Case> cases = {
        {"own height", childId, 77, 88, "bind 4:77", {1.0f, 0.0f}, {0.5f, 0.0f}, false},
        {"parent's height", childId, CElevationData::kNoObject, 88, "bind 4:88", {1.0f, 0.0f}, {0.5f, 0.0f}, false},
        {"no height yet", childId, CElevationData::kNoObject, CElevationData::kNoObject, nullptr, {0, 1}, {0, 1}, true},
        {"no elevation component", otherId, 77, 88, nullptr, {0, 1}, {0, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both heights are set anew for each case because the two elevation components live
        // through the whole loop.
        static_cast<CElevationData&>(*child).m_nHeightTexture = c.own;
        static_cast<CElevationData&>(*parent).m_nHeightTexture = c.ofParent;
        pz::shared_ptr<IGraphicComponent> tile;
        layer.CreateEmptyComponent(tile, c.tile);
        tile->m_tileId = c.tile;
        auto& weather = static_cast<CustomTLayerTexture&>(*tile);
        // Gives the tile a texture id without loading one, so that it has something to draw.
        weather.m_nTextureId = 5;
        // Starts false, so a true value afterwards can come only from the render call.
        weather.m_bRedraw = false;
        // Cleared after the tile is created, leaving only what RenderToTexture does.
        m_renderer.log.clear();
        m_renderer.drawn.clear();
        layer.RenderToTexture(256, tile, nullptr, nullptr);
        EXPECT_EQ(7.96875f, shader->m_bitPrecision.value);
        const bool bound = std::find(m_renderer.log.begin(), m_renderer.log.end(), "bind 4:77") != m_renderer.log.end() ||
                           std::find(m_renderer.log.begin(), m_renderer.log.end(), "bind 4:88") != m_renderer.log.end();
        if (c.bind)
            EXPECT_NE(std::find(m_renderer.log.begin(), m_renderer.log.end(), c.bind), m_renderer.log.end());
        else
            EXPECT_FALSE(bound);
        // One draw of four vertices is expected; both checks stop the test before the indexing
        // below could run past the end.
        ASSERT_EQ(1u, m_renderer.drawn.size());
        ASSERT_EQ(4u, m_renderer.drawn[0].size());
        // The height coordinates are the floats from the third on, so the first two of each vertex
        // are skipped.
        EXPECT_EQ(c.pq0, std::vector<float>(m_renderer.drawn[0][0].begin() + 2, m_renderer.drawn[0][0].end()));
        EXPECT_EQ(c.pq1, std::vector<float>(m_renderer.drawn[0][1].begin() + 2, m_renderer.drawn[0][1].end()));
        EXPECT_EQ(c.redraw, weather.m_bRedraw);
        // Takes the made-up id back before the tile ends, so the tile does not end holding a
        // texture that this renderer never made.
        weather.m_nTextureId = CRasterLayerTexture::kINVALID_ID;
    }
    // The made-up heights are withdrawn for the same reason, but only here, because the components
    // outlast the loop.
    static_cast<CElevationData&>(*child).m_nHeightTexture = CElevationData::kNoObject;
    static_cast<CElevationData&>(*parent).m_nHeightTexture = CElevationData::kNoObject;
}

} // namespace CustomLayer_test
} // namespace
