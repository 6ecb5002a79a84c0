/*
 * Checks the icon cache of the symbol renderer against a renderer double that records atlases,
 * added images and listeners. A look-up builds a key from the icon, its size and a custom number.
 * A hit answers the stored place and type, while a miss draws the icon, adds a border and puts the
 * image into the atlas. The painted icons count their renders, so an unchanged count means a hit
 * and a higher one means that the entry was missing. Failures, eviction and both kinds of reset
 * are observed through the same counts.
 */
#include <Sphere/Labels/CSymbolRenderer.h>

#include <Icon/IconImpl.h>
#include <Platform/Graphics/Icon.h>
#include <Renderer/IRenderer.h>
#include <support/CaptureLog.h>
#include <support/LabelAtlasDoubles.h>
#include <support/NullFontRenderer.h>
#include <support/PlatformFixture.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using qortest::AtlasRenderer;
using qortest::PaintedIcon;

// Supplies a type and a uid but no data, which is enough for building a key, since the icon made
// from it is never drawn here.
class ResourceSource : public pz::IconBlobDataSource {
public:
    ResourceSource(uint8 type, uint32 uid) : m_Type(type), m_Uid(uid) {}
    uint8 DoGetIconBlobDataSourceType() const override { return m_Type; }
    uint32 DoGetIconBlobDataUid() const override { return m_Uid; }
    pz::shared_ptr<pz::BlobData> DoIconGetBlobData() const override { return pz::shared_ptr<pz::BlobData>(); }

private:
    uint8 m_Type;
    uint32 m_Uid;
};

// Holds an initialised renderer together with the doubles it works on. Init receives the addresses
// of gl and fonts, so both have to outlive the renderer.
class SymbolRendererFixture : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        owned.reset(new CSymbolRenderer);
        ASSERT_TRUE(owned->Init(&gl, &fonts));
    }
    void TearDown() override
    {
        // The renderer goes before the platform is torn down and while gl is still alive, because
        // its destructor unregisters the listener and releases the atlas through gl.
        owned.reset();
        PlatformTest::TearDown();
    }

    // Looks up with the custom number 0 and drops the rectangle, for tests that need only the
    // texture id. 0xFFFFFFFF is the answer when no image could be cached.
    uint32 Lookup(const qor::IIcon& icon, int w, int h, TIconAtlasType* typeOut = nullptr)
    {
        pz::Envelope<float> rect;
        TIconAtlasType type = eIconColoured;
        const uint32 id = owned->GetTextureFromCache_Atlas(icon, rect, type, w, h, 0);
        if (typeOut)
            *typeOut = type;
        return id;
    }

    AtlasRenderer gl;
    qortest::NullFontRenderer fonts;
    // Declared after gl and fonts, so it would be destroyed before them even if TearDown had not
    // already emptied it.
    std::unique_ptr<CSymbolRenderer> owned;
};

TEST_F(SymbolRendererFixture, InitMakesOneRgbaAtlasAndListens)
{
    ASSERT_EQ(gl.atlases.constructs.size(), 1u);
    EXPECT_EQ(gl.atlases.constructs[0], std::to_string(0x4200) + " 512 512");
    ASSERT_EQ(gl.listeners.size(), 1u);
    EXPECT_EQ(gl.listeners[0], static_cast<renderer::IRenderingListener*>(owned.get()));
    EXPECT_NE(owned->GetScreenRenderer(), nullptr);
}

using SymbolRendererLife = qortest::PlatformTest;

// The renderer lives in an inner scope and the double outside it, so what the destructor did can
// still be read from gl afterwards.
TEST_F(SymbolRendererLife, DestructionUnregistersAndReleasesTheAtlas)
{
    AtlasRenderer gl;
    qortest::NullFontRenderer fonts;
    {
        CSymbolRenderer symbols;
        symbols.Init(&gl, &fonts);
    }
    EXPECT_TRUE(gl.listeners.empty());
    EXPECT_EQ(gl.atlases.released, 1);
}

using SymbolRendererKeys = qortest::PlatformTest;

TEST_F(SymbolRendererKeys, ResourceIconsByUuidOthersByUnsignedUid)
{
    icon::CProtofileIcon resource(pz::Icon(pz::shared_ptr<pz::IconBlobDataSource>(pz::make_shared<ResourceSource>(6, 0x1234))), 6,
                                  0, 0);
    // The type sits in the top byte and the uid in the low bits. The width is added from bit 32
    // and the height from bit 42, so each has ten bits, enough for values up to 1023.
    const int64 uuid = int64(6) << 56 | 0x1234;
    EXPECT_EQ(CSymbolRenderer::IconKey(resource, 24, 16, 0), uuid | int64(24) << 32 | int64(16) << 42);

    // The top bit of this 32-bit uid is set. Widened as a signed number it would fill the upper
    // half of the key with ones and swallow the width, so the widths 24 and 32 would give equal
    // keys.
    PaintedIcon high(0x90000001u, qortest::SolidPaint);
    const int64 a = CSymbolRenderer::IconKey(high, 24, 16, 0);
    const int64 b = CSymbolRenderer::IconKey(high, 32, 16, 0);
    EXPECT_EQ(a, int64(0x90000001u) | int64(24) << 32 | int64(16) << 42);
    EXPECT_NE(a, b);
    // The custom number starts at bit 52, above the height. That leaves it four bits before the
    // type byte of a resource icon at bit 56.
    EXPECT_EQ(CSymbolRenderer::IconKey(high, 24, 16, 3), a | int64(3) << 52);
}

TEST_F(SymbolRendererFixture, SameIconAtTwoSizesTakesTwoEntries)
{
    PaintedIcon icon(0x90000001u, qortest::SolidPaint);
    EXPECT_EQ(Lookup(icon, 16, 16), gl.last->GetTextureId());
    EXPECT_EQ(Lookup(icon, 24, 24), gl.last->GetTextureId());
    EXPECT_EQ(Lookup(icon, 16, 16), gl.last->GetTextureId());
    // Three look-ups and two renders: the size is part of the key, and the third call finds the
    // entry that the first one made.
    EXPECT_EQ(icon.renders, 2);
    EXPECT_EQ(gl.atlases.added.size(), 2u);
}

TEST_F(SymbolRendererFixture, AnIconLargerThanTheAtlasIsHalvedOnce)
{
    PaintedIcon icon(7, qortest::SolidPaint);
    Lookup(icon, 600, 40);
    // 600 is wider than the 512 of the atlas, so both sides are halved to 300 x 20, which keeps
    // the proportions.
    EXPECT_EQ(icon.lastSize.width, 300);
    EXPECT_EQ(icon.lastSize.height, 20);
    ASSERT_EQ(gl.atlases.added.size(), 1u);
    const qortest::AtlasImage& image = gl.atlases.added[0];
    // A border of one texel on every side makes 302 x 22. The inner rectangle runs from 1 to 301
    // and from 1 to 21, with the far edges exclusive, so it covers exactly the drawn 300 x 20.
    EXPECT_EQ(image.width, 302u);
    EXPECT_EQ(image.height, 22u);
    EXPECT_EQ(std::vector<int32>(image.inner, image.inner + 4), (std::vector<int32>{1, 1, 301, 21}));
}

TEST_F(SymbolRendererFixture, BorderRepeatsTheEdgeTexels)
{
    // 2 x 2: a b / c d.
    const uint32 px[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    PaintedIcon icon(8, [&](int x, int y) { return px[y * 2 + x]; });
    Lookup(icon, 2, 2);
    ASSERT_EQ(gl.atlases.added.size(), 1u);
    // The 2 x 2 image grows to 4 x 4. Each border texel copies its nearest neighbour in the image,
    // corners included, so every source texel ends up filling a 2 x 2 block.
    const std::vector<uint32> expected = {
        px[0], px[0], px[1], px[1], //
        px[0], px[0], px[1], px[1], //
        px[2], px[2], px[3], px[3], //
        px[2], px[2], px[3], px[3],
    };
    EXPECT_EQ(gl.atlases.added[0].pixels, expected);
}

TEST_F(SymbolRendererFixture, WhiteDetectionIgnoresAlpha)
{
    // Only the colour bits decide. 0x00FFFFFF is fully transparent and still counts as white,
    // while a single pixel of 0xFFFFFEFF, one step off in one channel, makes the whole icon
    // coloured.
    struct Case {
        const char* name;
        PaintedIcon::TPaint paint;
        TIconAtlasType type;
    } cases[] = {
        {"white with transparent parts", [](int x, int) { return x == 0 ? 0x00FFFFFFu : 0xFFFFFFFFu; }, eIconWhite},
        {"one pixel off white", [](int x, int y) { return x == 1 && y == 1 ? 0xFFFFFEFFu : 0xFFFFFFFFu; },
         eIconColoured},
        {"coloured", qortest::SolidPaint, eIconColoured},
    };
    uint32 uid = 100;
    for (const Case& c : cases) {
        // A new uid for each case, so that no case is answered from the entry of the one before.
        PaintedIcon icon(uid++, c.paint);
        TIconAtlasType type = TIconAtlasType(7);
        Lookup(icon, 4, 4, &type);
        EXPECT_EQ(type, c.type) << c.name;
        // A hit answers the stored type.
        type = TIconAtlasType(7);
        Lookup(icon, 4, 4, &type);
        EXPECT_EQ(type, c.type) << c.name;
    }
}

TEST_F(SymbolRendererFixture, LeastRecentlyUsedIconGoesFirst)
{
    std::vector<std::unique_ptr<PaintedIcon>> icons;
    for (uint32 i = 0; i < 151; ++i)
        icons.emplace_back(new PaintedIcon(1000 + i, qortest::SolidPaint));
    // Fills the cache to its limit of 150 entries, with icon 0 as the oldest.
    for (uint32 i = 0; i < 150; ++i)
        Lookup(*icons[i], 8, 8);
    Lookup(*icons[0], 8, 8); // a hit: icon 0 becomes the most recent
    EXPECT_EQ(icons[0]->renders, 1);
    Lookup(*icons[150], 8, 8); // evicts icon 1, the least recent
    Lookup(*icons[0], 8, 8);
    EXPECT_EQ(icons[0]->renders, 1);
    // Icons 2 to 149 must all be hits, which shows that exactly one entry was given up for icon
    // 150.
    for (uint32 i = 2; i < 150; ++i) {
        Lookup(*icons[i], 8, 8);
        ASSERT_EQ(icons[i]->renders, 1) << i;
    }
    // Has to come last: this miss inserts icon 1 again and pushes out another entry, which would
    // spoil the checks above if it ran before them.
    Lookup(*icons[1], 8, 8);
    EXPECT_EQ(icons[1]->renders, 2);
}

TEST_F(SymbolRendererFixture, CustomNumberOfAPlainIconIsAssertedAndKeyed)
{
    qortest::ScopedCaptureLog log;
    PaintedIcon icon(15, qortest::SolidPaint);
    pz::Envelope<float> rect;
    TIconAtlasType type = eIconColoured;
    // The custom number 2 on a plain icon is reported through the assertion, yet the look-up goes
    // on and answers a valid texture id.
    EXPECT_EQ(owned->GetTextureFromCache_Atlas(icon, rect, type, 8, 8, 2), gl.last->GetTextureId());
    EXPECT_EQ(log.Matching("!nCustom").size(), 1u);
    // The custom number is part of the key: custom 0 is another entry.
    Lookup(icon, 8, 8);
    EXPECT_EQ(icon.renders, 2);
}

TEST_F(SymbolRendererFixture, UnrenderableIconWithoutFallbackCachesNothing)
{
    qortest::ScopedCaptureLog log;
    // No icon service: the fallback icon cannot be drawn either.
    PaintedIcon broken(9, nullptr);
    EXPECT_EQ(Lookup(broken, 8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(Lookup(broken, 8, 8), 0xFFFFFFFFu);
    // The failure is not remembered, so the second look-up tries to draw again. The assertion is
    // therefore logged twice, once for each call.
    EXPECT_EQ(broken.renders, 2);
    EXPECT_TRUE(gl.atlases.added.empty());
    EXPECT_EQ(log.Matching("off != nullptr && off->GetColorDepth() == pz::Offscreen::clrDepthRGBA").size(), 2u);
}

TEST_F(SymbolRendererFixture, RefusedImageCachesNothing)
{
    PaintedIcon icon(10, qortest::SolidPaint);
    // Refuses a single image. The next look-up of the same icon must draw it again and succeed, so
    // neither an entry nor the failure may have been stored.
    gl.atlases.refuseNext = true;
    EXPECT_EQ(Lookup(icon, 8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(Lookup(icon, 8, 8), gl.last->GetTextureId());
    EXPECT_EQ(icon.renders, 2);
}

TEST_F(SymbolRendererFixture, ReportedAtlasResetEmptiesTheCache)
{
    PaintedIcon first(11, qortest::SolidPaint), second(12, qortest::SolidPaint);
    Lookup(first, 8, 8);
    // The atlas reports the reset while the second icon is being added. The cache has to drop the
    // older entries first and then store the new one; in the other order the new entry would be
    // lost as well.
    gl.atlases.reportResetNext = true;
    Lookup(second, 8, 8);
    Lookup(second, 8, 8);
    EXPECT_EQ(second.renders, 1); // inserted again after the reset
    Lookup(first, 8, 8);
    EXPECT_EQ(first.renders, 2);
}

TEST_F(SymbolRendererFixture, TheIconAddedAtAResetKeepsItsPlace)
{
    PaintedIcon first(11, qortest::SolidPaint), second(12, qortest::SolidPaint);
    Lookup(first, 8, 8);
    gl.atlases.reportResetNext = true;
    const pz::Envelope<float> placed(2.0f / 1024.0f, 0.0f, 3.0f / 1024.0f, 0.5f, false);
    for (int pass = 0; pass < 2; ++pass) { // the reset lookup, then the cache hit
        // Zeroed for each pass, so the hit has to write the stored place itself and cannot pass
        // with values left over from the first look-up.
        pz::Envelope<float> rect(0.0f);
        TIconAtlasType type = eIconColoured;
        EXPECT_EQ(owned->GetTextureFromCache_Atlas(second, rect, type, 8, 8, 0), gl.last->GetTextureId());
        EXPECT_EQ(rect.left, placed.left) << "pass " << pass;
        EXPECT_EQ(rect.right, placed.right) << "pass " << pass;
        EXPECT_EQ(rect.bottom, placed.bottom) << "pass " << pass;
    }
    EXPECT_EQ(second.renders, 1);
}

TEST_F(SymbolRendererFixture, ContextResetEmptiesTheCacheAndMakesANewAtlas)
{
    PaintedIcon icon(13, qortest::SolidPaint);
    const uint32 before = Lookup(icon, 8, 8);
    // Goes through the registered listener, the way the renderer would announce it. The old atlas
    // is released and a second one made, so texture ids from before the call no longer apply.
    gl.listeners[0]->ContextReset();
    EXPECT_EQ(gl.atlases.produced, 2);
    EXPECT_EQ(gl.atlases.released, 1);
    const uint32 after = Lookup(icon, 8, 8);
    EXPECT_NE(before, after);
    EXPECT_EQ(icon.renders, 2);
}

TEST_F(SymbolRendererFixture, PrepareAtlasOperationTurnsOnTexturedBlending)
{
    // An icon that cannot be drawn still gets the atlas texture id here, where a plain look-up
    // answers 0xFFFFFFFF. The blending state is set, the atlas is activated once, and the
    // rectangle keeps the value it came with.
    PaintedIcon broken(14, nullptr);
    pz::Envelope<float> rect(0.0f);
    TIconAtlasType type = eIconColoured;
    EXPECT_EQ(owned->PrepareAtlasOperation(broken, rect, type, 8, 8, 0), gl.last->GetTextureId());
    EXPECT_TRUE(gl.IsFlagSet(renderer::IRenderer::EFlg_Textured));
    EXPECT_TRUE(gl.IsFlagSet(renderer::IRenderer::EFlg_Blend));
    EXPECT_EQ(gl.last->activations, 1);
    EXPECT_EQ(rect.right, 0.0f);
}

TEST(RenderCommandDefaults, NewCommandDrawsNothingYet)
{
    RenderCommand c;
    EXPECT_TRUE(c.m_text.IsEmpty());
    EXPECT_FALSE(c.m_icon);
    EXPECT_EQ(c.m_color, 0u);
    // The same value that a failed icon look-up answers, so a new command cannot be taken for one
    // that has a texture.
    EXPECT_EQ(c.m_textureId, 0xFFFFFFFFu);
    EXPECT_EQ(c.m_textDirection.x, 1.0f);
    EXPECT_EQ(c.m_textDirection.y, 0.0f);
    EXPECT_EQ(c.m_charCount, 0);
    EXPECT_EQ(c.m_textWidth, -1.0f);
    EXPECT_EQ(c.m_textState.m_fontSize, 10);
    EXPECT_EQ(c.m_textState.m_scale, 1.0f);
    EXPECT_EQ(c.m_textState.m_color.value, 0u);
    EXPECT_EQ(c.m_textState.m_styleBits, 0);
}

} // namespace
