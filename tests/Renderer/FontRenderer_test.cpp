// The GPU text renderer over a renderer that records its atlases, listeners and flags, with the
// installed faces found under "Data\Res\Renderer": construction and the font set, the display
// parameters and the glyph cache, the text state and font selection, metrics, the three string
// draws as the glyph drawing receives them, the context reset and the teardown.
#include <Renderer/FontRenderer.h>
#include <Renderer/ITextureAtlas.h>
#include <support/CaptureLog.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <support/RendererFonts.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace FontRenderer_test {

using renderer::CFontRenderer;
using renderer::IFontRenderer;
using TInternal = CFontRenderer::CFontRendererInternal;

// What happened to the atlases one renderer made; outlives them.
struct TAtlasLog {
    // Each atlas writes here through a reference, so the counts survive the atlas deleting itself.
    // The tests read them as totals or as differences from a value saved earlier.
    int produced = 0, released = 0, resets = 0;
    std::vector<std::string> constructs; // "format width height"
    // Makes Construct() answer false. The call is still logged in constructs, and the atlas object
    // still exists and waits for its Release().
    bool failConstruct = false;
};

// A texture atlas that holds no pixels and notes what is done to it. It keeps a reference to the
// log, so the log must live at least as long as the atlas.
class RecordingAtlas : public renderer::ITextureAtlas {
public:
    RecordingAtlas(TAtlasLog& log, uint32 id) : m_Log(log), m_Id(id) {}
    bool Construct(TColorFormat format, uint32 width, uint32 height) override
    {
        // The format is written as a decimal number: 0x1080 becomes "4224", so a 1024 x 1024 atlas
        // logs "4224 1024 1024".
        m_Log.constructs.push_back(std::to_string(unsigned(format)) + " " + std::to_string(width) + " " +
                                   std::to_string(height));
        return !m_Log.failConstruct;
    }
    void Release() override
    {
        ++m_Log.released;
        // The atlas owns itself and must come from new, as Produce() makes it. The count is taken
        // first because no member may be touched after this line, and a second Release() would act
        // on freed memory.
        delete this;
    }
    bool AddTexture(const TTextureData&, pz::Envelope<float>&, bool&, bool) override { return false; }
    void Reset() override { ++m_Log.resets; }
    TColorFormat GetColorFormat() const override { return TColorFormat(0x1080); }
    uint32 GetWidth() const override { return 1024; }
    uint32 GetHeight() const override { return 1024; }
    uint32 GetTextureId() const override { return m_Id; }
    void SetActive() override {}

private:
    TAtlasLog& m_Log;
    uint32 m_Id;
};

// A fake renderer that hands out recording atlases and keeps the listener list itself, so that a
// test can look at the list or call a listener as the renderer would.
class RecordingRenderer : public qortest::FakeRenderer {
public:
    bool Produce(renderer::ITextureAtlas*& atlas) override
    {
        // Ids follow the number of atlases made: the first is 100, the next 101. A refused request
        // returns null and is not counted, so the first atlas after a failure still gets 100.
        atlas = failProduce ? nullptr : new RecordingAtlas(atlases, 100 + uint32(atlases.produced));
        if (atlas)
            ++atlases.produced;
        return atlas != nullptr;
    }
    // Duplicates are not filtered, so an object that registers twice shows up as two entries.
    void RegisterObserver(renderer::IRenderingListener* l) override { listeners.push_back(l); }
    void UnregisterObserver(renderer::IRenderingListener* l) override
    {
        listeners.erase(std::remove(listeners.begin(), listeners.end(), l), listeners.end());
        // Counted even when the listener was not in the list, so a needless call shows as well.
        ++unregistered;
    }
    // Collects the set flags into one number by asking for each bit from 0x01 to 0x80. Flags from
    // 0x100 up are not reported.
    int Flags() const
    {
        int f = 0;
        for (int bit = 1; bit < 0x100; bit <<= 1)
            f |= IsFlagSet(bit) ? bit : 0;
        return f;
    }

    // Belongs to the renderer, so the renderer has to outlive each atlas it made.
    TAtlasLog atlases;
    bool failProduce = false;
    std::vector<renderer::IRenderingListener*> listeners;
    int unregistered = 0;
};

// One string as the glyph drawing receives it, with the renderer's flags and the text state then.
struct TDrawn {
    // A copy of the characters up to the terminator, whatever length was passed, so the record
    // stays valid after the caller's string is gone.
    std::u16string text;
    pz::Mat3<float> m;
    int length;
    int flags;
    // Taken during the draw. The rectangle form changes the state while it draws and puts it back
    // afterwards, so this copy is how a test sees the fitted size and anchor.
    IFontRenderer::TTextState state;
};

// Installs a font folder before each test and owns one text renderer at a time. Make() gives a
// renderer without atlas or fonts, and Constructed() also runs Construct() against m_R.
class FontRendererTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pFolder = std::make_unique<qortest::RendererFontFolder>();
        ASSERT_TRUE(m_pFolder->Install());
    }
    void TearDown() override
    {
        // The text renderer goes first, while m_R, the font folder and the platform set up by the
        // base class still exist.
        m_pText.reset();
        m_pFolder.reset();
        PlatformTest::TearDown();
    }

    // A produced text renderer whose glyph drawing records into m_Drawn.
    CFontRenderer& Make()
    {
        // The new renderer is produced before the old one is destroyed. References returned by an
        // earlier Make() or Constructed() dangle from here on.
        m_pText.reset(static_cast<CFontRenderer*>(CFontRenderer::Produce()));
        Internal().SetDisplayStandIn([this](const char16_t* text, const pz::Mat3<float>& m, int length) {
            m_Drawn.push_back({text, m, length, m_R.Flags(), m_pText->GetTextState()});
            return true;
        });
        return *m_pText;
    }
    CFontRenderer& Constructed()
    {
        CFontRenderer& t = Make();
        // A failure is reported but does not end the test, because a function that returns a value
        // cannot use the ASSERT macros.
        EXPECT_TRUE(t.Construct(&m_R));
        return t;
    }
    TInternal& Internal() { return *static_cast<TInternal*>(m_pText->GetInternalFontRenderer()); }
    // Binds a key in the glyph cache; CacheHas tells whether it is still bound.
    void CacheKey(long key)
    {
        TInternal::TGlyphCache::iterator it = nullptr;
        // A key that is bound for the first time answers false and still hands back an entry.
        // Binding a key that is already in the cache would fail here, so callers use a fresh key
        // or erase the old one first.
        ASSERT_FALSE(Internal().m_GlyphCache.cache(key, it, true));
        ASSERT_NE(it, nullptr);
    }
    bool CacheHas(long key) { return Internal().m_GlyphCache.get(key, false) != nullptr; }
    IFontRenderer::TTextState State(uint8 size, uint32 anchor = 0, float scale = 1.0f, uint32 style = 0)
    {
        IFontRenderer::TTextState s;
        s.m_fontSize = size;
        s.m_scale = scale;
        s.SetStyle(style);
        s.SetAnchor(anchor);
        return s;
    }
    // The glyph-space point (x, y) placed by a drawn matrix (2D: the last row is zero).
    static pz::Vec2<float> Place(const pz::Mat3<float>& m, float x, float y)
    {
        // The matrix is stored by rows, with the translation in elements 2 and 5. For {1, 0, 5, 0,
        // 1, 6, ...} the point (10, 0) lands on (15, 6).
        return pz::Vec2<float>(m.m[0] * x + m.m[1] * y + m.m[2], m.m[3] * x + m.m[4] * y + m.m[5]);
    }

    // Members are destroyed in reverse order, so m_pText goes before m_R even without TearDown().
    // Keep the renderer declared ahead of the text renderer that points to it.
    std::unique_ptr<qortest::RendererFontFolder> m_pFolder;
    RecordingRenderer m_R;
    std::unique_ptr<CFontRenderer> m_pText;
    std::vector<TDrawn> m_Drawn;
};

// ---- Creation and the font set ----

TEST_F(FontRendererTest, ProducedHasNoAtlasAndDefaults)
{
    CFontRenderer& t = Make();
    // All bits set is the id reported while there is no atlas.
    EXPECT_EQ(t.GetTextureAtlasId(), 0xFFFFFFFFu);
    const IFontRenderer::TTextCoordinateRequirements& req = t.GetTextCoordinateRequirements();
    EXPECT_EQ(req.m_minCoordinate, -32768.0f);
    EXPECT_EQ(req.m_maxCoordinate, 32767.0f);
    EXPECT_EQ(req.m_precision, 1.0f / 1024.0f);
    EXPECT_EQ(t.GetSubPixelFactor(), 1.0f);
    EXPECT_EQ(t.GetDisplayType(), IFontRenderer::CommonDisplay);
    EXPECT_EQ(t.GetCustomModifiers().first, 1.0);
    EXPECT_FALSE(t.GetCustomModifiers().second);
    EXPECT_EQ(t.GetTextState().m_fontSize, 10);
    EXPECT_EQ(t.GetTextState().m_scale, 1.0f);
    // The text state starts at size 10, but nothing has been selected from it yet. State and
    // selection are separate values, and Construct() is what first selects a size, 14.
    EXPECT_EQ(t.GetSelectedFontSize(), 0u);
    EXPECT_EQ(Internal().GetFace(0), nullptr);
}

TEST_F(FontRendererTest, ConstructRegistersMakesTheAtlasAndLoadsTheSevenSlots)
{
    CFontRenderer& t = Constructed();
    ASSERT_EQ(m_R.listeners.size(), 1u);
    EXPECT_EQ(m_R.listeners[0], static_cast<renderer::IRenderingListener*>(&t));
    // 4224 is the decimal form of the format 0x1080.
    EXPECT_EQ(m_R.atlases.constructs, std::vector<std::string>{"4224 1024 1024"});
    EXPECT_EQ(t.GetTextureAtlasId(), 100u);
    for (int slot = 0; slot < 7; ++slot)
        EXPECT_NE(Internal().GetFace(slot), nullptr) << slot;
    // Loading the fonts empties the glyph cache over the new atlas.
    EXPECT_EQ(m_R.atlases.resets, 1);
    EXPECT_EQ(Internal().m_pRenderer, &m_R);
    EXPECT_EQ(Internal().m_pOwner, &t);
    // Construct() selects size 14 by itself, not the 10 held in the default text state.
    EXPECT_EQ(t.GetSelectedFontSize(), 14u);
    EXPECT_EQ(t.GetSelectedFontStyle(), 0u);

    // Constructed again: the old atlas goes, one listener stays.
    EXPECT_TRUE(t.Construct(&m_R));
    EXPECT_EQ(m_R.atlases.released, 1);
    // The fake list accepts duplicates, so a size of 1 proves that the second Construct() left no
    // second registration behind.
    EXPECT_EQ(m_R.listeners.size(), 1u);
    EXPECT_EQ(t.GetTextureAtlasId(), 101u);
}

TEST_F(FontRendererTest, ConstructUnderForceBoldSelectsBold)
{
    CFontRenderer& t = Make();
    // The parameters can be set before there is an atlas or a renderer. The answer is true because
    // force bold differs from the default, although display type and factor do not.
    EXPECT_TRUE(t.SetDisplayParams(IFontRenderer::CommonDisplay, pz::pair<float, bool>(1.0f, true)));
    ASSERT_TRUE(t.Construct(&m_R));
    EXPECT_EQ(t.GetSelectedFontStyle(), 1u);
}

TEST_F(FontRendererTest, MissingOrUnopenableRangeCacheFailsWithoutALogLine)
{
    // No "Fonts2.chf"; one that is a dangling link; one that is a folder.
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        // The second argument false leaves "Fonts2.chf" out of the folder, and the kinds below
        // then put something unusable in its place.
        m_pFolder = std::make_unique<qortest::RendererFontFolder>(std::vector<int>{}, false);
        // The link's target is never created, so the name is present in the folder but opening it
        // fails.
        if (kind == 1)
            std::filesystem::create_symlink(m_pFolder->File("gone.chf"), m_pFolder->File("Fonts2.chf"));
        if (kind == 2)
            std::filesystem::create_directory(m_pFolder->File("Fonts2.chf"));
        ASSERT_TRUE(m_pFolder->Install());
        CFontRenderer& t = Make();
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(t.Construct(&m_R));
        EXPECT_TRUE(log.lines().empty());
        // The steps before the fonts stay done.
        EXPECT_EQ(m_R.listeners.size(), 1u);
        // Compared with "no atlas" and not with a fixed id, because the fake renderer numbers on
        // from round to round: 100, 101, 102.
        EXPECT_NE(t.GetTextureAtlasId(), 0xFFFFFFFFu);
        pz::FontRenderer soft;
        // The static loader is tried on its own font set too, to show that the silent failure
        // comes from the font loading and not from the Construct() steps around it.
        EXPECT_FALSE(CFontRenderer::InitFontRenderer(soft));
        EXPECT_TRUE(log.lines().empty());
        // Destruction unregisters the listener, so each round starts with an empty list and the
        // count of 1 above holds for all three kinds.
        m_pText.reset();
    }
}

TEST_F(FontRendererTest, FailingFontLoadIsLogged)
{
    // A bold slot file that FreeType refuses.
    std::filesystem::remove(m_pFolder->File("Font-Bold2.sys"));
    // The temporary stream is closed at the end of this statement, so the content is in the file
    // before the fonts are loaded.
    std::ofstream(m_pFolder->File("Font-Bold2.sys")) << "not a font";
    pz::FontRenderer soft;
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(CFontRenderer::InitFontRenderer(soft));
    const std::vector<qortest::LogLine> lines = log.Matching("Load font ");
    // One failed load gives exactly one line, at error level.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("> Load font " + m_pFolder->File("Font.sys") + " failed!"), std::string::npos)
        << lines[0].text;
    EXPECT_EQ(lines[0].level, pz::Log::eError);
}

TEST_F(FontRendererTest, InitCallbackStandsInForTheBuiltInLoading)
{
    int calls = 0;
    // The callback belongs to the class and not to one renderer, and it captures a local by
    // reference. It must be removed before this test ends, or a later font load would call it with
    // a dead counter.
    CFontRenderer::SetInitCallback([&calls](pz::FontRenderer&) { return ++calls, false; });
    pz::FontRenderer soft;
    // The callback's answer is passed on as the result, and the font set is left to the callback.
    EXPECT_FALSE(CFontRenderer::InitFontRenderer(soft));
    CFontRenderer::RemoveInitCallback();
    EXPECT_EQ(calls, 1);
    // With the callback gone the same font set object loads the built-in way, so the earlier false
    // came from the callback.
    EXPECT_TRUE(CFontRenderer::InitFontRenderer(soft));
    EXPECT_NE(soft.GetFace(0), nullptr);
}

TEST_F(FontRendererTest, AtlasFailuresFailConstruct)
{
    m_R.failProduce = true;
    CFontRenderer& t = Make();
    EXPECT_FALSE(t.Construct(&m_R));
    // A refused atlas leaves the renderer without one, and the same object can be constructed
    // again below.
    EXPECT_EQ(t.GetTextureAtlasId(), 0xFFFFFFFFu);
    m_R.failProduce = false;
    m_R.atlases.failConstruct = true;
    EXPECT_FALSE(t.Construct(&m_R));
    EXPECT_EQ(t.GetTextureAtlasId(), 100u); // the new atlas stays
    // The atlas step comes before the fonts, so its failure means that no face was loaded.
    EXPECT_EQ(Internal().GetFace(0), nullptr);
    EXPECT_FALSE(t.InitializeFontAtlas(nullptr));
}

// ---- Display parameters and the glyph cache ----

TEST_F(FontRendererTest, DisplayParamsEmptyTheCacheOnlyWhenSomethingChanged)
{
    // The rows depend on their order: each is compared with the parameters left by the row before
    // it. The third repeats the second and so counts as unchanged, while the last three each alter
    // one value.
    struct {
        IFontRenderer::TDisplay type;
        float factor;
        bool bold;
        bool changed;
    } const cases[] = {
        {IFontRenderer::CommonDisplay, 1.0f, false, false}, // the defaults again
        {IFontRenderer::CommonDisplay, 1.25f, false, true}, // the factor alone
        {IFontRenderer::CommonDisplay, 1.25f, false, false},
        {IFontRenderer::LcdDisplayH, 1.25f, false, true},
        {IFontRenderer::LcdDisplayH, 1.25f, true, true},
        {IFontRenderer::LcdDisplayV, 1.25f, true, true},
    };
    CFontRenderer& t = Constructed();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        TInternal::TextureCacheData* gone = nullptr;
        // An unchanged row leaves key 42 bound, and CacheKey() requires a key that is not yet
        // there. Erasing it first gives each row the same start.
        Internal().m_GlyphCache.erase(42, gone);
        CacheKey(42);
        // Taken per row, so that resets from Construct() and earlier rows do not count.
        const int resets = m_R.atlases.resets;
        EXPECT_EQ(t.SetDisplayParams(c.type, pz::pair<float, bool>(c.factor, c.bold)), c.changed);
        EXPECT_EQ(CacheHas(42), !c.changed);
        EXPECT_EQ(m_R.atlases.resets - resets, c.changed ? 1 : 0);
        EXPECT_EQ(t.GetDisplayType(), c.type);
        EXPECT_EQ(t.GetCustomModifiers().first, double(c.factor));
        EXPECT_EQ(t.GetCustomModifiers().second, c.bold);
        // Emptied, not rebuilt: the storage stays.
        EXPECT_EQ(Internal().m_GlyphCache.m_Chunks.size(), 4117u);
    }
}

// The factor arrives as a float but is kept as a double. 0.1f widened is about 0.1000000015, not
// 0.1, so the comparison has to be made against the widened value for a repeated call to count as
// unchanged.
TEST_F(FontRendererTest, FactorIsComparedWidenedToDouble)
{
    CFontRenderer& t = Constructed();
    EXPECT_TRUE(t.SetDisplayParams(IFontRenderer::CommonDisplay, pz::pair<float, bool>(0.1f, false)));
    EXPECT_EQ(t.GetCustomModifiers().first, double(0.1f));
    EXPECT_FALSE(t.SetDisplayParams(IFontRenderer::CommonDisplay, pz::pair<float, bool>(0.1f, false)));
}

// ---- Text state and font selection ----

TEST_F(FontRendererTest, StateSelectsSizeAndStyleAndForceBoldTurnsStylesBold)
{
    // Without force bold the style is selected as given. With it each style becomes plain bold:
    // italic (2) gives 1, not 3, and 5 gives 1 as well.
    struct {
        uint32 style;
        bool forceBold;
        uint32 selected;
    } const cases[] = {{0, false, 0}, {1, false, 1}, {2, false, 2}, {5, false, 5},
                       {0, true, 1},  {2, true, 1},  {5, true, 1}};
    CFontRenderer& t = Constructed();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.style) + (c.forceBold ? " bold" : ""));
        t.SetDisplayParams(IFontRenderer::CommonDisplay, pz::pair<float, bool>(1.0f, c.forceBold));
        IFontRenderer::TTextState s = State(21, 7, 2.0f, c.style);
        // A bit outside the style values and an extra byte are set to show that the record comes
        // back whole, even where the selection differs from it.
        s.m_styleBits |= 0x80;
        s.m_extra = 9;
        t.SetTextState(s);
        EXPECT_EQ(t.GetSelectedFontSize(), 21u);
        EXPECT_EQ(t.GetSelectedFontStyle(), c.selected);
        EXPECT_EQ(t.GetTextState().m_styleBits, s.m_styleBits); // the record as given
        EXPECT_EQ(t.GetTextState().m_extra, 9);
        // SetFontState() changes the selection alone: size 17 is selected while the text state
        // keeps 21.
        t.SetFontState(17, IFontRenderer::TTextStyle(c.style));
        EXPECT_EQ(t.GetSelectedFontSize(), 17u);
        EXPECT_EQ(t.GetSelectedFontStyle(), c.selected);
        EXPECT_EQ(t.GetTextState().m_fontSize, 21); // untouched
    }
}

// The result is chosen by exact value and not by masking bits: 3, which has the bits of both bold
// and italic, gives 0, as do 4 and 7.
TEST_F(FontRendererTest, FontStyleKeepsBoldAndItalicOnly)
{
    const uint32 in[] = {0, 1, 2, 3, 4, 7};
    const uint32 out[] = {0, 1, 2, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(CFontRenderer::GetFontStyle(IFontRenderer::TTextStyle(in[i])), out[i]) << in[i];
}

TEST_F(FontRendererTest, ApplyFontSelectsTheCachedFontOnceAndFallsBackToAvailableStyles)
{
    CFontRenderer& t = Constructed();
    t.SetFontState(20, IFontRenderer::Italic);
    t.ApplyFont();
    const pz::FontRenderer::PCachedFont* font = Internal().m_pCurFont;
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->nSize, 20u);
    EXPECT_EQ(font->nStyle, 2);
    // The face set to another size behind its back: a current font makes no call, so it stays.
    FT_Face italic = Internal().GetFace(2);
    // Size 33 serves as a mark. If the next ApplyFont() set the size again the face would go back
    // to 20, so finding 33 proves that the font was taken as current.
    FT_Set_Pixel_Sizes(italic, 0, 33);
    t.ApplyFont();
    EXPECT_EQ(italic->size->metrics.y_ppem, 33);
    // A different size makes the current font stale, so this time the face is really set, to 21.
    t.SetFontState(21, IFontRenderer::Italic);
    t.ApplyFont();
    EXPECT_EQ(italic->size->metrics.y_ppem, 21);

    // Without an italic face the regular one serves.
    m_pFolder = std::make_unique<qortest::RendererFontFolder>(std::vector<int>{2});
    ASSERT_TRUE(m_pFolder->Install());
    // This destroys the renderer behind t along with its faces. From here on t, font and italic
    // must not be used.
    CFontRenderer& u = Constructed();
    u.SetFontState(20, IFontRenderer::Italic);
    u.ApplyFont();
    ASSERT_NE(Internal().m_pCurFont, nullptr);
    EXPECT_EQ(Internal().m_pCurFont->nStyle, 0);
}

TEST_F(FontRendererTest, WithoutFontsSelectionIsLoggedAndMetricsAreNegative)
{
    CFontRenderer& t = Make();
    // Make() without Construct() leaves the font set empty, so each selection below has to fail.
    t.SetFontState(12, IFontRenderer::Bold);
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(t.GetTextAscent(), -1);
    EXPECT_EQ(t.GetTextDescent(), -1);
    // The height is the sum of the two failed values, -1 + -1.
    EXPECT_EQ(t.GetTextHeight(), -2);
    const std::vector<qortest::LogLine> lines = log.Matching("Failed to set font");
    // One line for each of the three metric calls. GetTextHeight() needs both ascent and descent
    // but logs a single failure.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].text.find("> Failed to set font 12 0"), std::string::npos) << lines[0].text;
    EXPECT_EQ(lines[0].level, pz::Log::eError);
}

// ---- Metrics ----

TEST_F(FontRendererTest, MetricsAreThoseOfTheSelectedCachedFont)
{
    CFontRenderer& t = Constructed();
    for (uint8 size : {uint8(10), uint8(14), uint8(40)}) {
        SCOPED_TRACE(int(size));
        t.SetTextState(State(size));
        const int ascent = t.GetTextAscent();
        ASSERT_NE(Internal().m_pCurFont, nullptr);
        EXPECT_EQ(Internal().m_pCurFont->nSize, size);
        EXPECT_EQ(ascent, Internal().m_pCurFont->nAscent);
        EXPECT_EQ(t.GetTextDescent(), Internal().m_pCurFont->nDescent);
        EXPECT_EQ(t.GetTextHeight(), ascent + t.GetTextDescent());
        // The height must lie between size - 2 and size, for example 12 to 14 pixels at size 14.
        // The slack allows for rounding and for the faces installed on the machine.
        EXPECT_NEAR(t.GetTextHeight(), size - 1, 1);
        // The bigger font is taller: the record follows the selection.
        EXPECT_GT(ascent, 0);
    }
    t.SetTextState(State(14, 0, 1.0f, 1));
    // Called for its effect: asking for a metric makes the selected bold font the current one.
    t.GetTextAscent();
    EXPECT_EQ(Internal().m_pCurFont->nStyle, 1);
}

TEST_F(FontRendererTest, WidthsAreFreeTypeAdvancesAndMarkersAndMarksHaveNone)
{
    CFontRenderer& t = Constructed();
    t.SetTextState(State(16));
    FT_Face face = Internal().GetFace(0);
    int expected = 0;
    for (char16_t ch : std::u16string(u"Hello")) {
        // Works directly on the renderer's own face, so the expected widths come from the same
        // font file as the measured ones.
        FT_Set_Pixel_Sizes(face, 0, 16);
        FT_Load_Char(face, ch, FT_LOAD_DEFAULT);
        // FreeType gives advances in 1/64 pixel. Adding 32 before the shift rounds to the nearest
        // pixel: 608 (9.5) gives 10 and 600 gives 9. Each glyph is rounded by itself, so rounding
        // the total instead could give another width.
        expected += int((face->glyph->advance.x + 32) >> 6);
    }
    // The loop above changed the face behind the renderer's back. Dropping the current font forces
    // the next measurement to select it again instead of relying on the face's present size.
    Internal().m_pCurFont = nullptr;
    // A length of -1 measures up to the terminator. The next call limits a longer string to its
    // first five characters and must give the same width.
    EXPECT_EQ(t.GetTextWidth(u"Hello", -1), expected);
    EXPECT_EQ(t.GetTextWidth(u"Hello world", 5), expected);

    // A combining acute and a U+0007 at the end (a marker that opens no run) advance nothing.
    const char16_t text[] = {u'a', u'e', 0x0301, u'b', 0x0007, 0};
    // One entry per character. They start at -1 so that an entry that was never written cannot
    // pass for a zero advance.
    int advances[5] = {-1, -1, -1, -1, -1};
    const int width = t.GetTextWidth(text, -1, advances);
    EXPECT_EQ(advances[2], 0);
    EXPECT_EQ(advances[4], 0);
    EXPECT_GT(advances[0], 0);
    EXPECT_EQ(advances[0] + advances[1] + advances[3], width);
    EXPECT_EQ(width, t.GetTextWidth(u"aeb", -1));
}

TEST_F(FontRendererTest, WidthFitCountsTheCharactersWithinTheMaximum)
{
    CFontRenderer& t = Constructed();
    t.SetTextState(State(16));
    const int whole = t.GetTextWidth(u"Hello", -1);
    const int he = t.GetTextWidth(u"He", -1);
    struct {
        int maxWidth;
        // The limit is inclusive: a maximum equal to the width of "He" fits 2 characters. One
        // pixel more is not enough for the next letter, and a maximum beyond the whole text still
        // gives 5, never more than its length.
        int fit;
    } const cases[] = {{he, 2}, {he + 1, 2}, {whole, 5}, {whole * 3, 5}};
    for (const auto& c : cases) {
        int fit = -1;
        // The return value is the width of the whole text whatever the maximum; only the count
        // depends on it.
        EXPECT_EQ(t.GetTextWidthFit(u"Hello", c.maxWidth, &fit), whole);
        EXPECT_EQ(fit, c.fit) << c.maxWidth;
    }
}

// ---- Drawing ----

TEST_F(FontRendererTest, ZeroSizeOrScaleDrawsNothingAndLeavesTheFlags)
{
    CFontRenderer& t = Constructed();
    const IFontRenderer::TPosition a{0, 0}, b{100, 50};
    // Either a zero size or a zero scale is enough to draw nothing, and this holds for all three
    // forms of DrawString().
    for (const IFontRenderer::TTextState& s : {State(0), State(14, 0, 0.0f)}) {
        t.SetTextState(s);
        // A flag set by the caller shows that the early return neither clears flags nor leaves the
        // text flags behind.
        m_R.SetFlag(0x10);
        t.DrawString(u"Hi", pz::Mat3<float>(), 0);
        t.DrawString(u"Hi", a, pz::Vec2<float>(1, 0), 0, -1.0f);
        t.DrawString(u"Hi", a, b);
        EXPECT_TRUE(m_Drawn.empty());
        EXPECT_EQ(m_R.Flags(), 0x10);
        m_R.ResetFlag(0x10);
    }
}

TEST_F(FontRendererTest, StringsAreDrawnWithTheTextFlagsAroundThem)
{
    CFontRenderer& t = Constructed();
    t.SetTextState(State(18, 0, 1.0f, 1));
    const pz::Mat3<float> m(1, 0, 5, 0, 1, 6, 0, 0, 1);
    m_R.SetFlag(0x04);
    t.DrawString(u"Hi", m, 3);
    ASSERT_EQ(m_Drawn.size(), 1u);
    EXPECT_EQ(m_Drawn[0].text, u"Hi");
    EXPECT_EQ(m_Drawn[0].length, 3);
    // The caller's 0x04 plus the text flags 0x20 and 0x01. After the call 0x04 alone is left, so
    // the caller's flag survives and the added ones are taken off.
    EXPECT_EQ(m_Drawn[0].flags, 0x25);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m_Drawn[0].m.m[i], m.m[i]);
    EXPECT_EQ(m_R.Flags(), 0x04);
    // The selected font is made current before the glyphs are drawn.
    ASSERT_NE(Internal().m_pCurFont, nullptr);
    EXPECT_EQ(Internal().m_pCurFont->nSize, 18u);
    EXPECT_EQ(Internal().m_pCurFont->nStyle, 1);
}

TEST_F(FontRendererTest, AnchoredMatrixPutsTheAnchorOnThePosition)
{
    CFontRenderer& t = Constructed();
    // A size whose ascent is 10 pixels.
    uint8 size = 6;
    // The ascent depends on the installed face, so a size is searched for. With an ascent of 10
    // the middle anchor lies at a whole -5 and the expected numbers stay simple.
    for (; size < 30; ++size) {
        t.SetTextState(State(size));
        if (t.GetTextAscent() == 10)
            break;
    }
    // If no size matched, the loop ends with 30 and the test stops here instead of checking
    // against a wrong ascent.
    ASSERT_LT(size, 30);
    const IFontRenderer::TPosition pos{300, 200};
    // The glyph-space point of the anchor: x 0, 50 or 100 along a text 100 wide; y -10 (top), -5
    // (middle) or 0 (baseline), glyph y growing downwards.
    for (uint32 anchor = 0; anchor < 16; ++anchor) {
        SCOPED_TRACE(anchor);
        // Anchors 0 to 8 are column * 3 + row. Values from 9 to 15 have no place of their own and
        // act as 2, left on the baseline.
        const uint32 a = anchor > 8 ? 2 : anchor;
        // Anchor 5, for example, has column 5 / 3 = 1 and row 5 % 3 = 2, so its point is (50, 0),
        // the middle of the baseline.
        const float gx = float(a / 3) * 50.0f, gy = a % 3 == 0 ? -10.0f : a % 3 == 1 ? -5.0f : 0.0f;
        // Both directions have length 1 (0.6 * 0.6 + 0.8 * 0.8 = 1), so distances in glyph space
        // and on the screen agree.
        for (const pz::Vec2<float>& dir : {pz::Vec2<float>(1, 0), pz::Vec2<float>(0.6f, 0.8f)}) {
            m_Drawn.clear();
            t.SetTextState(State(size, anchor));
            // The width of 100 is given and not negative, so it is used as it stands and the real
            // width of "Label" plays no part.
            t.DrawString(u"Label", pos, dir, 4, 100.0f);
            ASSERT_EQ(m_Drawn.size(), 1u);
            const pz::Vec2<float> p = Place(m_Drawn[0].m, gx, gy);
            EXPECT_NEAR(p.x, 300.0f, 1e-3f);
            EXPECT_NEAR(p.y, 200.0f, 1e-3f);
            // The baseline runs along dir, and glyph y down turns with it: a quarter turn clockwise
            // of dir on the y-down screen.
            const pz::Vec2<float> q = Place(m_Drawn[0].m, gx + 10.0f, gy);
            EXPECT_NEAR(q.x - p.x, 10.0f * dir.x, 1e-3f);
            EXPECT_NEAR(q.y - p.y, 10.0f * dir.y, 1e-3f);
            const pz::Vec2<float> down = Place(m_Drawn[0].m, gx, gy + 10.0f);
            EXPECT_NEAR(down.x - p.x, -10.0f * dir.y, 1e-3f);
            EXPECT_NEAR(down.y - p.y, 10.0f * dir.x, 1e-3f);
            EXPECT_EQ(m_Drawn[0].m.m[6], 0.0f);
            EXPECT_EQ(m_Drawn[0].m.m[7], 0.0f);
            EXPECT_EQ(m_Drawn[0].m.m[8], 0.0f);
            EXPECT_EQ(m_Drawn[0].length, 4);
            EXPECT_EQ(m_Drawn[0].flags, 0x21);
        }
    }
    EXPECT_EQ(m_R.Flags(), 0);

    // Two matrices in full: right-top along (0.6, 0.8), and right-baseline along (1, 0).
    const struct {
        uint32 anchor;
        pz::Vec2<float> dir;
        float m[9];
    } literals[] = {{6, {0.6f, 0.8f}, {0.6f, -0.8f, 232, 0.8f, 0.6f, 126, 0, 0, 0}},
                    {8, {1, 0}, {1, 0, 200, 0, 1, 200, 0, 0, 0}}};
    for (const auto& c : literals) {
        SCOPED_TRACE(c.anchor);
        m_Drawn.clear();
        t.SetTextState(State(size, c.anchor));
        t.DrawString(u"Label", pos, c.dir, 0, 100.0f);
        ASSERT_EQ(m_Drawn.size(), 1u);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(m_Drawn[0].m.m[i], c.m[i], 1e-4f) << i;
    }
}

TEST_F(FontRendererTest, AnchoredWidthIsMeasuredAndScaledWhenNegative)
{
    CFontRenderer& t = Constructed();
    t.SetTextState(State(20, 8, 2.0f)); // right-baseline
    const float w = float(t.GetTextWidth(u"Wide", -1));
    t.DrawString(u"Wide", IFontRenderer::TPosition{0, 0}, pz::Vec2<float>(1, 0), 0, -1.0f);
    ASSERT_EQ(m_Drawn.size(), 1u);
    // A right anchor at x 0 makes the text start one full width to the left. GetTextWidth() does
    // not include the scale, so a measured 40 at scale 2 has to give -80.
    EXPECT_EQ(m_Drawn[0].m.m[2], -2.0f * w);
}

TEST_F(FontRendererTest, RectangleFormFitsTheTextAndRestoresTheState)
{
    CFontRenderer& t = Constructed();
    // The caller's state differs from what the fit will use in size and anchor, and it carries
    // italic and the extra bit 0x80, so each lost or unrestored part can be seen.
    const IFontRenderer::TTextState given = [&] {
        IFontRenderer::TTextState s = State(12, 1, 1.0f, 2);
        s.m_styleBits |= 0x80;
        return s;
    }();
    // 64 is the size at which the rectangle form measures before fitting, so w and c are the same
    // numbers it works with.
    t.SetTextState(State(64));
    const float w = float(t.GetTextWidth(u"Fit me", -1)), c = float(t.GetTextAscent());
    ASSERT_GT(w, 0.1f);
    ASSERT_GT(c, 0.1f);
    // A 400 x 40 text in 200 x 20 (height rule, equal ratios) and 100 x 50 (width rule),
    // here in units of the measured text; and a fit above 255 pixels, which the size byte cannot
    // hold, clamped rather than wrapped (300 would become 44).
    struct {
        // The fitted size is 64 times the smaller of L / w and H / c. Half of both gives 32. A
        // quarter of the width gives 16 although the height would allow 80. The last row allows
        // 300 by height and 640 by width, and is cut to 255.
        float L, H;
        int size;
    } const cases[] = {{w / 2, c / 2, 32}, {w / 4, c * 1.25f, 16}, {w * 10, c * 300.5f / 64.0f, 255}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.size);
        m_Drawn.clear();
        t.SetTextState(given);
        const IFontRenderer::TPosition a{10, 20}, b{10 + k.L, 20 + k.H};
        t.DrawString(u"Fit me", b, a); // either corner first
        ASSERT_EQ(m_Drawn.size(), 1u);
        const TDrawn& d = m_Drawn[0];
        EXPECT_EQ(d.state.m_fontSize, k.size);
        // Anchor 4 is column 1, row 1. The caller's anchor 1 is replaced for the draw, because the
        // text is centred in the rectangle.
        EXPECT_EQ(d.state.GetAnchor(), 4u);
        // The mask compares the low three style bits and bit 0x80, which the fit must carry over.
        // The anchor differs on purpose and is checked by itself above.
        EXPECT_EQ(d.state.m_styleBits & 0x87, given.m_styleBits & 0x87);
        EXPECT_EQ(d.flags, 0x21);
        EXPECT_EQ(d.length, 0);
        // Centre-middle on the rectangle's centre.
        t.SetTextState(d.state);
        const float dw = float(t.GetTextWidth(u"Fit me", -1)), da = float(t.GetTextAscent());
        const pz::Vec2<float> centre = Place(d.m, dw / 2, -da / 2);
        EXPECT_NEAR(centre.x, 10 + k.L / 2, 1e-2f);
        EXPECT_NEAR(centre.y, 20 + k.H / 2, 1e-2f);
        // Undoes the measuring above. After the last round this is the state that the draw
        // following the loop starts with and has to restore.
        t.SetTextState(given);
        EXPECT_EQ(t.GetTextState().m_fontSize, 12);
    }
    // Drawn and restored: the state and the selection are the caller's again.
    t.DrawString(u"Fit me", IFontRenderer::TPosition{0, 0}, IFontRenderer::TPosition{100, 50});
    // No SetTextState() comes between the draw and these checks, so the values are those that
    // DrawString() put back, in the state as well as in the selection.
    EXPECT_EQ(t.GetTextState().m_fontSize, given.m_fontSize);
    EXPECT_EQ(t.GetTextState().m_styleBits, given.m_styleBits);
    EXPECT_EQ(t.GetSelectedFontSize(), 12u);
    EXPECT_EQ(t.GetSelectedFontStyle(), 2u);
    EXPECT_EQ(m_R.Flags(), 0);
}

TEST_F(FontRendererTest, RectangleFormSkipsThinRectanglesAndEmptyText)
{
    CFontRenderer& t = Constructed();
    t.SetTextState(State(12));
    const IFontRenderer::TPosition a{10, 20};
    // A side of 0.05 is too thin whether the second corner lies to the right or to the left, and
    // so is a height of 0.05 or a rectangle that is a single point.
    for (const IFontRenderer::TPosition& b :
         {IFontRenderer::TPosition{10.05f, 80}, IFontRenderer::TPosition{9.95f, 80},
          IFontRenderer::TPosition{90, 20.05f}, IFontRenderer::TPosition{10, 20}})
        t.DrawString(u"Thin", a, b);
    t.DrawString(u"", a, IFontRenderer::TPosition{90, 80});
    EXPECT_TRUE(m_Drawn.empty());
    // 0.2 is high enough to be fitted, but the size comes out below 1: with an ascent of 50 at
    // size 64 it is 64 * 0.2 / 50 = 0.256, which becomes 0.
    t.DrawString(u"Thin", a, IFontRenderer::TPosition{90, 20.2f}); // fits at size 0: nothing
    EXPECT_TRUE(m_Drawn.empty());
    // The same text and state do draw in an ordinary rectangle, so the skips above come from the
    // shape of the rectangle.
    t.DrawString(u"Thin", a, IFontRenderer::TPosition{90, 80});
    EXPECT_EQ(m_Drawn.size(), 1u);
}

TEST_F(FontRendererTest, RectangleFormWithoutAFontDrawsAtTheMeasuringSize)
{
    // Constructed without the range cache: a renderer to draw through, no face to measure with.
    m_pFolder = std::make_unique<qortest::RendererFontFolder>(std::vector<int>{}, false);
    ASSERT_TRUE(m_pFolder->Install());
    CFontRenderer& t = Make();
    // Construct() fails at the fonts, after the renderer has been taken over. That is enough for
    // DrawString() to reach the glyph drawing.
    ASSERT_FALSE(t.Construct(&m_R));
    qortest::ScopedCaptureLog log; // every font selection fails
    t.SetTextState(State(12));
    // Zero or negative measurements are the condition under test: the fit must not divide by them
    // or derive a size from them.
    ASSERT_LE(t.GetTextAscent(), 0);
    ASSERT_LE(t.GetTextWidth(u"Thin", -1), 0);
    // 80 x 60 is narrower than the 4 characters (width rule, nothing measured), 80 x 10 wider.
    for (const IFontRenderer::TPosition& b : {IFontRenderer::TPosition{90, 80}, IFontRenderer::TPosition{90, 30}}) {
        SCOPED_TRACE(b.y);
        m_Drawn.clear();
        t.DrawString(u"Thin", IFontRenderer::TPosition{10, 20}, b);
        ASSERT_EQ(m_Drawn.size(), 1u);
        // With nothing measured there is no ratio to apply, so the text keeps the measuring size
        // 64. The caller's 12 still comes back afterwards.
        EXPECT_EQ(m_Drawn[0].state.m_fontSize, 64);
        EXPECT_EQ(t.GetTextState().m_fontSize, 12);
    }
}

// ---- Context reset and teardown ----

TEST_F(FontRendererTest, ContextResetMakesANewAtlasAndRebuildsTheCache)
{
    CFontRenderer& t = Make();
    // Without a renderer there is nothing to ask for an atlas, so the call must return quietly.
    t.ContextReset(); // no renderer yet
    EXPECT_EQ(m_R.atlases.produced, 0);
    ASSERT_TRUE(t.Construct(&m_R));
    CacheKey(7);
    // Called through the registered listener, the way the renderer reports a reset.
    m_R.listeners[0]->ContextReset();
    EXPECT_EQ(m_R.atlases.produced, 2);
    EXPECT_EQ(m_R.atlases.released, 1);
    EXPECT_EQ(m_R.atlases.constructs.back(), "4224 1024 1024");
    EXPECT_EQ(t.GetTextureAtlasId(), 101u);
    EXPECT_FALSE(CacheHas(7));
    // The rebuilt cache has its full index and storage again; it has lost its entries, not its
    // capacity.
    EXPECT_EQ(Internal().m_GlyphCache.m_Index.slot_count(), 5147u);
    EXPECT_EQ(Internal().m_GlyphCache.m_Chunks.size(), 4117u);
    EXPECT_NE(Internal().GetFace(0), nullptr); // the fonts stay

    // A new atlas that fails to construct stays, and the reset stops before the cache.
    CacheKey(8);
    // Covers the case where the atlas is produced but its Construct() fails. The old one has been
    // replaced by then, so the id moves on to 102 while the cached keys stay.
    m_R.atlases.failConstruct = true;
    t.ContextReset();
    EXPECT_EQ(m_R.atlases.produced, 3);
    EXPECT_EQ(t.GetTextureAtlasId(), 102u);
    EXPECT_TRUE(CacheHas(8));
    m_R.atlases.failConstruct = false;

    m_R.failProduce = true;
    t.ContextReset();
    // The old atlas is given up before the new one is known to exist, so a refused request leaves
    // none.
    EXPECT_EQ(t.GetTextureAtlasId(), 0xFFFFFFFFu);
    EXPECT_TRUE(CacheHas(8)); // stopped before the cache
}

TEST_F(FontRendererTest, DestroyUnloadsTheFontsAndConstructMayFollow)
{
    CFontRenderer& t = Constructed();
    CacheKey(9);
    // Construct() has already caused a reset, so the one made by Destroy() is counted from here.
    const int resets = m_R.atlases.resets;
    t.Destroy();
    EXPECT_FALSE(CacheHas(9));
    EXPECT_EQ(m_R.atlases.resets - resets, 1);
    EXPECT_EQ(Internal().GetFace(0), nullptr);
    // The flag is set once the fonts are unloaded and cleared by the next successful Construct().
    EXPECT_TRUE(Internal().m_bFlag);
    // Metrics may still be asked for after Destroy(); they give the same -1 as a renderer that
    // never had fonts.
    EXPECT_EQ(t.GetTextAscent(), -1);
    EXPECT_TRUE(t.Construct(&m_R));
    EXPECT_NE(Internal().GetFace(0), nullptr);
    EXPECT_FALSE(Internal().m_bFlag);
}

TEST_F(FontRendererTest, DestructionUnregistersAndReleasesTheAtlas)
{
    Constructed();
    const int resets = m_R.atlases.resets;
    m_pText.reset();
    EXPECT_TRUE(m_R.listeners.empty());
    EXPECT_EQ(m_R.unregistered, 1);
    // Destruction empties the glyph cache once, and that reset needs the atlas, so it has to come
    // before the release.
    EXPECT_EQ(m_R.atlases.resets - resets, 1);
    EXPECT_EQ(m_R.atlases.released, 1);
    // Never constructed: nothing to unregister.
    Make();
    m_pText.reset();
    // Still 1 from the first renderer. The fake counts calls for unknown listeners too, so an
    // unneeded call from this one would show.
    EXPECT_EQ(m_R.unregistered, 1);
}

// Detach() is for a renderer that goes away before the text renderer. Afterwards the destructor
// must not call it, neither to unregister nor through an atlas reset.
TEST_F(FontRendererTest, DetachedItFreesItsAtlasAndFontsWithoutTouchingTheRenderer)
{
    Constructed();
    const int resets = m_R.atlases.resets;
    m_pText->Detach();
    EXPECT_EQ(m_R.atlases.released, 1) << "freed at once, the renderer not asked";
    m_pText.reset();
    EXPECT_EQ(m_R.unregistered, 0);
    EXPECT_EQ(m_R.listeners.size(), 1u) << "the listener list is the dead renderer's";
    EXPECT_EQ(m_R.atlases.resets, resets) << "the real atlas's reset flushes through the renderer";
    // Still 1 after destruction: Detach() gave up the atlas, and releasing it again would delete
    // it twice.
    EXPECT_EQ(m_R.atlases.released, 1);
}

} // namespace FontRenderer_test
} // namespace
