// The texture atlas over a recording renderer: Construct, shelf placement and texture coordinates,
// a full atlas with and without a reset, the small sizes a renderer may ask for, the texture made
// once from a zero-filled image, uploads of each image's rectangle only, and an atlas that has no
// texture placing nothing; and the renderer core's Produce.
#include <Renderer/Renderer.h>
#include <Renderer/TextureAtlas.h>
#include <support/CaptureLog.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <support/StandInRenderer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace TextureAtlas_test {

using renderer::CTextureAtlas;
using renderer::ITextureAtlas;
using R = renderer::IRenderer;
using Calls = std::vector<std::string>;

constexpr uint32 kNone = 0xFFFFFFFF;

// Writes down what the atlas asks of its renderer: "FlushDrawCalls", "SetActiveTexture(7)",
// "UpdateTexture(0,4,10,10)", "LoadTexture"; keeps each created texture's parameter and bytes.
class AtlasRenderer : public qortest::FakeRenderer {
public:
    Calls calls;
    bool smallAtlases = false;
    uint32 nextTexture = 7; // what LoadTexture answers
    std::vector<R::TTextureParam> params;
    std::vector<std::vector<uint8>> layerBytes; // stride x height bytes of layer 0, rows of 4-byte alignment

    bool UseSmallAtlasTextures() override { return smallAtlases; }
    void FlushDrawCalls() override { calls.push_back("FlushDrawCalls"); }
    void SetActiveTexture(uint32 texture) override { calls.push_back("SetActiveTexture(" + Id(texture) + ")"); }
    bool DeleteTexture(uint32 texture) override
    {
        calls.push_back("DeleteTexture(" + Id(texture) + ")");
        return true;
    }
    uint32 LoadTexture(const TTextureParam& param, const void** layers) override
    {
        calls.push_back("LoadTexture");
        params.push_back(param);
        const size_t stride = (size_t(param.width) * (GetColorBits(param.format) / 8) + 3) / 4 * 4;
        const uint8* bytes = static_cast<const uint8*>(layers[0]);
        layerBytes.emplace_back(bytes, bytes + stride * size_t(param.height));
        return nextTexture;
    }
    void UpdateTexture(pz::Envelope<int32>& rect, TColorFormat format, const void* pixels) override
    {
        calls.push_back("UpdateTexture(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                        std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")");
        uploadFormats.push_back(format);
        uploadPixels.push_back(pixels);
    }
    std::vector<TColorFormat> uploadFormats;
    std::vector<const void*> uploadPixels;

    Calls Take()
    {
        Calls taken;
        taken.swap(calls);
        return taken;
    }

private:
    static std::string Id(uint32 id) { return id == kNone ? "none" : std::to_string(id); }
};

struct Coords {
    float left, top, right, bottom;
};

class TextureAtlas : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_atlas = new CTextureAtlas(&m_renderer);
    }
    void TearDown() override
    {
        m_atlas->Release();
        qortest::PlatformTest::TearDown();
    }
    static ITextureAtlas::TTextureData Image(uint32 width, uint32 height, const void* pixels = kPixels)
    {
        return ITextureAtlas::TTextureData{width, height, pixels, 0, 0, 0, 0};
    }
    // Adds the image; true when placed, with its texture coordinates and the reset flag.
    bool Add(const ITextureAtlas::TTextureData& data, bool allowReset = false, Coords* coords = nullptr,
             bool* reset = nullptr)
    {
        pz::Envelope<float> texCoords(-1.0f);
        bool wasReset = true;
        const bool placed = m_atlas->AddTexture(data, texCoords, wasReset, allowReset);
        if (coords != nullptr)
            *coords = Coords{texCoords.left, texCoords.top, texCoords.right, texCoords.bottom};
        if (reset != nullptr)
            *reset = wasReset;
        return placed;
    }
    // The upload of the last placement, or "" when the last call made none.
    std::string LastUpload()
    {
        const Calls calls = m_renderer.Take();
        return !calls.empty() && calls.back().rfind("UpdateTexture", 0) == 0 ? calls.back() : std::string();
    }

    static constexpr uint8 kPixels[4] = {1, 2, 3, 4};
    AtlasRenderer m_renderer;
    ITextureAtlas* m_atlas = nullptr;
};

void ExpectCoords(const Coords& c, float left, float top, float right, float bottom, const std::string& what)
{
    EXPECT_EQ(c.left, left) << what;
    EXPECT_EQ(c.top, top) << what;
    EXPECT_EQ(c.right, right) << what;
    EXPECT_EQ(c.bottom, bottom) << what;
}

TEST_F(TextureAtlas, ConstructSetsTheSizeAndForgetsTextureAndPacking)
{
    EXPECT_EQ(m_atlas->GetWidth(), 0u);
    EXPECT_EQ(m_atlas->GetHeight(), 0u);
    EXPECT_EQ(m_atlas->GetTextureId(), kNone);
    EXPECT_FALSE(Add(Image(1, 1))) << "an atlas of 0 x 0 holds nothing";

    ASSERT_TRUE(m_atlas->Construct(R::EClr_A8, 0, 0));
    EXPECT_EQ(m_atlas->GetColorFormat(), R::EClr_A8);
    EXPECT_EQ(m_atlas->GetWidth(), 512u);
    EXPECT_EQ(m_atlas->GetHeight(), 512u);
    EXPECT_EQ(m_atlas->GetTextureId(), kNone);
    ASSERT_TRUE(m_atlas->Construct(R::EClr_RGBA32_8_8_8_8, 40, 0));
    EXPECT_EQ(m_atlas->GetWidth(), 40u);
    EXPECT_EQ(m_atlas->GetHeight(), 512u);

    ASSERT_TRUE(m_atlas->Construct(R::EClr_A8, 16, 16));
    ASSERT_TRUE(Add(Image(10, 4)));
    EXPECT_EQ(m_atlas->GetTextureId(), 7u);
    m_renderer.Take();
    m_renderer.nextTexture = 9;
    ASSERT_TRUE(m_atlas->Construct(R::EClr_A8, 16, 16));
    EXPECT_EQ(m_atlas->GetTextureId(), kNone);
    EXPECT_TRUE(m_renderer.Take().empty()) << "the old texture is not deleted";
    // Packing from the corner again, into a new texture.
    ASSERT_TRUE(Add(Image(10, 4)));
    EXPECT_EQ(m_renderer.Take(), (Calls{"LoadTexture", "SetActiveTexture(9)", "UpdateTexture(0,0,10,4)"}));
}

TEST_F(TextureAtlas, ImagesGoOnShelvesFromTheTopLeftCorner)
{
    struct Step {
        uint32 width, height;
        const char* upload;
        Coords coords;
    };
    const Step steps[] = {
        {10, 4, "UpdateTexture(0,0,10,4)", {0.0f, 0.0f, 10.0f / 16, 4.0f / 16}},
        // Does not fit beside the first: a new shelf below it.
        {10, 6, "UpdateTexture(0,4,10,10)", {0.0f, 4.0f / 16, 10.0f / 16, 10.0f / 16}},
        {6, 6, "UpdateTexture(10,4,16,10)", {10.0f / 16, 4.0f / 16, 1.0f, 10.0f / 16}},
        // The next shelf starts below the tallest image of the last one.
        {3, 2, "UpdateTexture(0,10,3,12)", {0.0f, 10.0f / 16, 3.0f / 16, 12.0f / 16}},
        {13, 6, "UpdateTexture(3,10,16,16)", {3.0f / 16, 10.0f / 16, 1.0f, 1.0f}},
    };
    ASSERT_TRUE(m_atlas->Construct(R::EClr_A8, 16, 16));
    for (const Step& s : steps) {
        const std::string what = std::to_string(s.width) + " x " + std::to_string(s.height);
        Coords coords{};
        bool reset = true;
        ASSERT_TRUE(Add(Image(s.width, s.height), true, &coords, &reset)) << what;
        EXPECT_FALSE(reset) << what;
        EXPECT_EQ(LastUpload(), s.upload) << what;
        ExpectCoords(coords, s.coords.left, s.coords.top, s.coords.right, s.coords.bottom, what);
    }
    // Each upload carries the caller's pixels in the atlas's format.
    EXPECT_EQ(m_renderer.uploadPixels, std::vector<const void*>(5, kPixels));
    EXPECT_EQ(m_renderer.uploadFormats, std::vector<R::TColorFormat>(5, R::EClr_A8));
}

TEST_F(TextureAtlas, InnerRectangleAddressesPartOfThePlacedImage)
{
    struct Case {
        uint32 left, top, right, bottom;
        Coords coords;
    };
    // A rectangle at the image's corner still has its own right and bottom edges.
    const Case cases[] = {
        {2, 2, 7, 9, {34.0f / 1024.0f, 2.0f / 1024.0f, 39.0f / 1024.0f, 9.0f / 1024.0f}},
        {0, 0, 7, 9, {32.0f / 1024.0f, 0.0f, 39.0f / 1024.0f, 9.0f / 1024.0f}},
    };
    for (const Case& c : cases) {
        const std::string what = "inner " + std::to_string(c.left) + "," + std::to_string(c.top);
        ASSERT_TRUE(m_atlas->Construct(R::EClr_A8, 1024, 1024)) << what;
        ASSERT_TRUE(Add(Image(32, 1))) << what;
        ITextureAtlas::TTextureData data = Image(8, 10);
        data.innerLeft = c.left;
        data.innerTop = c.top;
        data.innerRight = c.right;
        data.innerBottom = c.bottom;
        Coords coords{};
        ASSERT_TRUE(Add(data, false, &coords)) << what;
        EXPECT_EQ(LastUpload(), "UpdateTexture(32,0,40,10)") << what;
        ExpectCoords(coords, c.coords.left, c.coords.top, c.coords.right, c.coords.bottom, what);
    }
}

// Coordinates are single-precision quotients: a product with a reciprocal of the size differs in the
// last bit when the size is not a power of two.
TEST_F(TextureAtlas, CoordinatesAreQuotientsOfTheAtlasSize)
{
    ASSERT_TRUE(m_atlas->Construct(R::EClr_A8, 1000, 600));
    Coords coords{};
    ASSERT_TRUE(Add(Image(5, 9), false, &coords));
    ExpectCoords(coords, 0.0f, 0.0f, 0x1.47ae14p-8f, 0x1.eb851ep-7f, "5 x 9 in 1000 x 600");
}

// Full atlases: the current shelf of a 16 x 16 atlas at row 12, or a shelf that the image overruns
// while no shelf below has room.
TEST_F(TextureAtlas, FullAtlasResetsOnlyWhenAllowedAndOtherwiseKeepsItsPacking)
{
    struct Case {
        const char* name;
        std::vector<std::pair<uint32, uint32>> before; // images placed first
        uint32 width;                                  // of the image, 8 texels high, that finds the atlas full
        bool allowReset;
        const char* next; // where a later 4 x 4 image lands
    };
    const Case cases[] = {
        {"shelf at row 12, reset allowed", {{16, 12}, {1, 1}}, 4, true, "UpdateTexture(4,0,8,4)"},
        {"shelf at row 12, no reset", {{16, 12}, {1, 1}}, 4, false, "UpdateTexture(1,12,5,16)"},
        {"shelf overrun, reset allowed", {{10, 12}}, 8, true, "UpdateTexture(8,0,12,4)"},
        // The room beside the first image stays usable.
        {"shelf overrun, no reset", {{10, 12}}, 8, false, "UpdateTexture(10,0,14,4)"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_atlas->Construct(R::EClr_A8, 16, 16)) << c.name;
        for (const auto& size : c.before)
            ASSERT_TRUE(Add(Image(size.first, size.second))) << c.name;
        m_renderer.Take();
        Coords coords{};
        bool reset = !c.allowReset;
        EXPECT_EQ(Add(Image(c.width, 8), c.allowReset, &coords, &reset), c.allowReset) << c.name;
        const Calls calls = m_renderer.Take();
        if (c.allowReset) {
            const std::string upload = "UpdateTexture(0,0," + std::to_string(c.width) + ",8)";
            EXPECT_EQ(calls, (Calls{"FlushDrawCalls", "SetActiveTexture(7)", upload})) << c.name;
            EXPECT_TRUE(reset) << c.name;
            ExpectCoords(coords, 0.0f, 0.0f, float(c.width) / 16, 0.5f, c.name);
        } else {
            EXPECT_TRUE(calls.empty()) << c.name;
            EXPECT_FALSE(reset) << c.name;
            ExpectCoords(coords, 0.0f, 0.0f, 0.0f, 0.0f, c.name);
        }
        ASSERT_TRUE(Add(Image(4, 4))) << c.name;
        EXPECT_EQ(LastUpload(), c.next) << c.name;
    }
}

TEST_F(TextureAtlas, ImageLargerThanTheAtlasNeverFits)
{
    for (bool allowReset : {false, true}) {
        for (const auto& size : {std::make_pair(17u, 1u), std::make_pair(1u, 17u)}) {
            const std::string what = std::to_string(size.first) + " x " + std::to_string(size.second) +
                                     (allowReset ? ", reset allowed" : "");
            ASSERT_TRUE(m_atlas->Construct(R::EClr_A8, 16, 16));
            ASSERT_TRUE(Add(Image(10, 4)));
            m_renderer.Take();
            Coords coords{};
            bool reset = true;
            EXPECT_FALSE(Add(Image(size.first, size.second), allowReset, &coords, &reset)) << what;
            EXPECT_FALSE(reset) << what;
            ExpectCoords(coords, 0.0f, 0.0f, 0.0f, 0.0f, what);
            EXPECT_TRUE(m_renderer.Take().empty()) << what;
            ASSERT_TRUE(Add(Image(6, 6))) << what;
            EXPECT_EQ(LastUpload(), "UpdateTexture(10,0,16,6)") << what;
        }
    }
}

TEST_F(TextureAtlas, RendererAskingForSmallAtlasesGetsThemAtTheFirstPlacement)
{
    struct Case {
        R::TColorFormat format;
        uint32 width, height;
    };
    const Case cases[] = {{R::EClr_A8, 256, 512}, {R::EClr_RGBA32_8_8_8_8, 128, 256}, {R::EClr_L8, 128, 256}};
    m_renderer.smallAtlases = true;
    for (const Case& c : cases) {
        ASSERT_TRUE(m_atlas->Construct(c.format, 1024, 1024));
        EXPECT_EQ(m_atlas->GetWidth(), 1024u) << c.format;
        ASSERT_TRUE(Add(Image(100, 2))) << c.format;
        EXPECT_EQ(m_atlas->GetWidth(), c.width) << c.format;
        EXPECT_EQ(m_atlas->GetHeight(), c.height) << c.format;
        EXPECT_EQ(m_atlas->GetColorFormat(), c.format);
        // Once only: the packing goes on in the small atlas.
        ASSERT_TRUE(Add(Image(2, 2)));
        EXPECT_EQ(m_atlas->GetWidth(), c.width) << c.format;
        EXPECT_EQ(m_renderer.params.back().width, int32(c.width)) << c.format;
        EXPECT_EQ(m_renderer.params.back().height, int32(c.height)) << c.format;
    }
}

TEST_F(TextureAtlas, TextureIsMadeOnceFromZeroFilledTexelsAndKeptByResetAndRelease)
{
    // 5 x 3 RGB: rows of 15 bytes padded to 16, the padding zero too.
    ASSERT_TRUE(m_atlas->Construct(R::EClr_RGB24_8_8_8, 5, 3));
    EXPECT_EQ(m_atlas->GetTextureId(), kNone);
    m_atlas->SetActive();
    EXPECT_EQ(m_renderer.Take(), (Calls{"LoadTexture", "SetActiveTexture(7)"}));
    EXPECT_EQ(m_atlas->GetTextureId(), 7u);
    ASSERT_EQ(m_renderer.params.size(), 1u);
    const R::TTextureParam& param = m_renderer.params[0];
    const R::TTextureParam defaults;
    EXPECT_EQ(param.type, R::ETex_2D);
    EXPECT_EQ(param.width, 5);
    EXPECT_EQ(param.height, 3);
    EXPECT_EQ(param.format, R::EClr_RGB24_8_8_8);
    EXPECT_EQ(param.layers, 1);
    EXPECT_EQ(param.alignment, 4);
    EXPECT_EQ(param.noMipmaps, defaults.noMipmaps);
    EXPECT_EQ(param.minFilter, R::EFilter_Linear);
    EXPECT_EQ(param.magFilter, R::EFilter_Linear);
    EXPECT_EQ(param.wrapS, R::EWrap_ClampToEdge);
    EXPECT_EQ(param.wrapT, R::EWrap_ClampToEdge);
    EXPECT_EQ(m_renderer.layerBytes[0], std::vector<uint8>(48, 0));

    ASSERT_TRUE(Add(Image(1, 1)));
    EXPECT_EQ(m_renderer.Take(), (Calls{"SetActiveTexture(7)", "UpdateTexture(0,0,1,1)"}));
    m_atlas->Reset();
    EXPECT_EQ(m_renderer.Take(), Calls{"FlushDrawCalls"});
    EXPECT_EQ(m_atlas->GetTextureId(), 7u);
    ASSERT_TRUE(Add(Image(1, 1)));
    EXPECT_EQ(m_renderer.Take(), (Calls{"SetActiveTexture(7)", "UpdateTexture(0,0,1,1)"}));
    m_atlas->Release();
    m_atlas = new CTextureAtlas(&m_renderer);
    EXPECT_TRUE(m_renderer.Take().empty()) << "released, the texture stays";
}

// Without a texture an upload would write into whatever 2D texture the unit has bound.
TEST_F(TextureAtlas, AtlasWithoutATexturePlacesNothing)
{
    struct Case {
        const char* name;
        R::TColorFormat format;
        uint32 texture; // what the renderer's LoadTexture answers
        Calls calls;
    };
    const Case cases[] = {
        {"two 32-bit float channels", R::EClr_RG64F, 7, {"SetActiveTexture(none)"}},
        {"creation refused", R::EClr_A8, kNone, {"LoadTexture", "SetActiveTexture(none)"}},
    };
    for (const Case& c : cases) {
        m_renderer.nextTexture = c.texture;
        ASSERT_TRUE(m_atlas->Construct(c.format, 16, 16)) << c.name;
        m_renderer.Take();
        Coords coords{};
        bool reset = true;
        EXPECT_FALSE(Add(Image(10, 4), true, &coords, &reset)) << c.name;
        EXPECT_EQ(m_renderer.Take(), c.calls) << c.name;
        EXPECT_FALSE(reset) << c.name;
        ExpectCoords(coords, 0.0f, 0.0f, 0.0f, 0.0f, c.name);
        EXPECT_EQ(m_atlas->GetTextureId(), kNone) << c.name;
    }
    // Once the texture can be made, the first image still goes to the corner.
    m_renderer.nextTexture = 7;
    ASSERT_TRUE(Add(Image(10, 4)));
    EXPECT_EQ(m_renderer.Take(), (Calls{"LoadTexture", "SetActiveTexture(7)", "UpdateTexture(0,0,10,4)"}));
}

TEST_F(TextureAtlas, AtlasWithoutARendererDoesNothing)
{
    CTextureAtlas atlas(nullptr);
    ASSERT_TRUE(atlas.Construct(R::EClr_A8, 16, 16));
    pz::Envelope<float> texCoords(1.0f);
    bool reset = true;
    EXPECT_FALSE(atlas.AddTexture(Image(1, 1), texCoords, reset, true));
    EXPECT_FALSE(reset);
    EXPECT_EQ(texCoords.right, 0.0f);
    atlas.SetActive();
    atlas.Reset();
    EXPECT_EQ(atlas.GetTextureId(), kNone);
}

TEST_F(TextureAtlas, RendererCoreProducesAnAtlasOrNullWhenOutOfMemory)
{
    qortest::StandInRenderer core;
    ITextureAtlas* atlas = nullptr;
    ASSERT_TRUE(core.CRenderer::Produce(atlas));
    ASSERT_NE(dynamic_cast<CTextureAtlas*>(atlas), nullptr);
    EXPECT_EQ(atlas->GetWidth(), 0u);
    EXPECT_EQ(atlas->GetTextureId(), kNone);
    atlas->Release();
    CTextureAtlas other(nullptr);
    atlas = &other;
    {
        qortest::ScopedCaptureLog quiet; // the heap's out-of-memory lines
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(core.CRenderer::Produce(atlas));
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_EQ(atlas, nullptr);
}

} // namespace TextureAtlas_test
} // namespace
