// The GPU text renderer's glyphs over the real atlas and a renderer that records uploads, flushes
// and quads: the glyph key and cache figures, the atlas tile of a glyph against FreeType's own
// rendering of it (grey, LCD, stroked), the strings' quads and pen, U+0007 runs against HarfBuzz
// shaping the run alone, the vertex formats, the atlas overflow and the glyph failures.
#include <Renderer/FontRenderer.h>
#include <Renderer/TextureAtlas.h>
#include <Platform/Strings/BidiParser.h>
#include <support/AssertionLines.h>
#include <support/CaptureLog.h>
#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <support/RendererFonts.h>
#include <gtest/gtest.h>

#include FT_GLYPH_H
#include FT_STROKER_H
#include <hb-ft.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace FontRendererGlyphs_test {

using renderer::CFontRenderer;
using renderer::IFontRenderer;
using TInternal = CFontRenderer::CFontRendererInternal;
using pz::FontRenderer;

// One quad as the renderer received it.
struct TQuad {
    uint32 positionWord = 0;
    uint8 vertexSize = 0;
    std::vector<unsigned char> bytes;
    int Components() const { return int(positionWord & 0xFF); }
    bool Shorts() const { return ((positionWord >> 8) & 0xFF) == renderer::ESto_Short; }
    float Pos(int vertex, int axis) const
    {
        const unsigned char* p = bytes.data() + vertex * vertexSize;
        if (Shorts()) {
            short v;
            std::memcpy(&v, p + 2 * axis, 2);
            return float(v);
        }
        float v;
        std::memcpy(&v, p + 4 * axis, 4);
        return v;
    }
    int TexOffset() const { return Shorts() ? (Components() == 3 ? 8 : 4) : 4 * Components(); }
    float Tex(int vertex, int axis) const
    {
        uint16 v;
        std::memcpy(&v, bytes.data() + vertex * vertexSize + TexOffset() + 2 * axis, 2);
        return float(v) / 65535.0f;
    }
    uint32 Colour(int vertex) const
    {
        uint32 v;
        std::memcpy(&v, bytes.data() + vertex * vertexSize + TexOffset() + 4, 4);
        return v;
    }
    float Width() const { return Pos(1, 0) - Pos(0, 0); }
};

struct TUpload {
    pz::Envelope<int32> rect;
    std::vector<unsigned char> texels;
};

class GlyphRenderer : public qortest::FakeRenderer {
public:
    bool Produce(renderer::ITextureAtlas*& atlas) override
    {
        atlas = new renderer::CTextureAtlas(this);
        return atlas != nullptr;
    }
    uint32 LoadTexture(const TTextureParam&, const void**) override { return 7; }
    void UpdateTexture(pz::Envelope<int32>& rect, TColorFormat, const void* pixels) override
    {
        const std::size_t n = std::size_t(rect.right - rect.left) * std::size_t(rect.bottom - rect.top);
        const auto* p = static_cast<const unsigned char*>(pixels);
        uploads.push_back({rect, std::vector<unsigned char>(p, p + n)});
        events += 'u';
    }
    void FlushDrawCalls() override { events += 'f'; }
    void DrawTriangles(const renderer::IPackedPolygon& polygon) override
    {
        ASSERT_EQ(polygon.vertexCount, 4);
        ASSERT_EQ(polygon.indexCount, 6);
        const std::vector<uint16> indices(polygon.indices, polygon.indices + 6);
        EXPECT_EQ(indices, (std::vector<uint16>{0, 1, 2, 2, 1, 3}));
        TQuad q;
        q.positionWord = polygon.GetPositionAttribute();
        q.vertexSize = polygon.GetVertexSize();
        const auto* p = static_cast<const unsigned char*>(polygon.vertices);
        q.bytes.assign(p, p + 4 * q.vertexSize);
        if (scribbleColours) // over the sender's own vertices: only a fresh write undoes it
            for (int k = 0; k < 4; ++k)
                std::memset(const_cast<unsigned char*>(p) + k * q.vertexSize + q.TexOffset() + 4, 0xEE, 4);
        quads.push_back(q);
        events += 'd';
    }
    void DrawTriangles(const TPolygonUnpacked_2D&) override {}
    void DrawTriangles(const TPolygonUnpacked&) override {}

    std::vector<TUpload> uploads;
    std::vector<TQuad> quads;
    std::string events; // u upload, f flush, d draw
    bool scribbleColours = false;
};

// FreeType on its own, on the same file as slot 0 (or another), for the expected bitmaps.
class ReferenceFace {
public:
    explicit ReferenceFace(int slot = 0)
    {
        if (FT_Init_FreeType(&m_Library) == 0)
            FT_New_Face(m_Library, qortest::kFontFixtureFiles[slot][1], 0, &m_Face);
    }
    ~ReferenceFace()
    {
        if (m_Face)
            FT_Done_Face(m_Face);
        FT_Done_FreeType(m_Library);
    }
    FT_Face Face(uint32 size)
    {
        FT_Set_Pixel_Sizes(m_Face, 0, size);
        return m_Face;
    }
    // The rendered bitmap of ch, rows packed.
    std::vector<unsigned char> Render(uint32 size, int ch, FT_Int32 target, unsigned& width, unsigned& rows)
    {
        FT_Face face = Face(size);
        EXPECT_EQ(FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER | target), 0);
        return Pack(face->glyph->bitmap, width, rows);
    }
    // ch stroked by radius (26.6) with round caps and joins, rendered grey.
    std::vector<unsigned char> Stroked(uint32 size, int ch, FT_Fixed radius, unsigned& width, unsigned& rows)
    {
        FT_Face face = Face(size);
        FT_Stroker stroker = nullptr;
        FT_Stroker_New(m_Library, &stroker);
        FT_Stroker_Set(stroker, radius, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        FT_Load_Char(face, FT_ULong(ch), FT_LOAD_DEFAULT);
        FT_Glyph glyph = nullptr;
        FT_Get_Glyph(face->glyph, &glyph);
        FT_Glyph_StrokeBorder(&glyph, stroker, false, true);
        FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, true);
        std::vector<unsigned char> out = Pack(reinterpret_cast<FT_BitmapGlyph>(glyph)->bitmap, width, rows);
        FT_Done_Glyph(glyph);
        FT_Stroker_Done(stroker);
        return out;
    }
    FT_Pos Advance(uint32 size, int ch)
    {
        FT_Face face = Face(size);
        FT_Load_Char(face, FT_ULong(ch), FT_LOAD_DEFAULT);
        return face->glyph->advance.x;
    }
    int Left(uint32 size, int ch)
    {
        FT_Face face = Face(size);
        FT_Load_Char(face, FT_ULong(ch), FT_LOAD_RENDER);
        return face->glyph->bitmap_left;
    }

private:
    static std::vector<unsigned char> Pack(const FT_Bitmap& b, unsigned& width, unsigned& rows)
    {
        width = b.width;
        rows = b.rows;
        std::vector<unsigned char> out(std::size_t(width) * rows);
        for (unsigned r = 0; r < rows; ++r)
            std::memcpy(out.data() + r * width, b.buffer + std::ptrdiff_t(r) * b.pitch, width);
        return out;
    }

    FT_Library m_Library = nullptr;
    FT_Face m_Face = nullptr;
};

unsigned Tile(unsigned pixels) { return (pixels + 4 + 3) / 4 * 4; }

class FontRendererGlyphs : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_pFolder = std::make_unique<qortest::RendererFontFolder>();
        ASSERT_TRUE(m_pFolder->Install());
        m_pText.reset(static_cast<CFontRenderer*>(CFontRenderer::Produce()));
        ASSERT_TRUE(m_pText->Construct(&m_R));
        SetState(14);
    }
    void TearDown() override
    {
        m_pText.reset();
        m_pFolder.reset();
        PlatformTest::TearDown();
    }
    TInternal& In() { return *static_cast<TInternal*>(m_pText->GetInternalFontRenderer()); }
    void SetState(uint8 size, uint32 style = 0, float outline = 0.0f)
    {
        IFontRenderer::TTextState s;
        s.m_fontSize = size;
        s.SetStyle(style);
        s.m_color = renderer::TColor(10, 20, 30, 255);
        s.m_outlineColor = renderer::TColor(200, 100, 50, 255);
        s.m_outlineWidth = outline;
        m_pText->SetTextState(s);
        m_pText->ApplyFont();
    }
    FontRenderer::PCachedFont* Font(uint32 size, FontRenderer::PFontStyle style = FontRenderer::fsRegular)
    {
        FontRenderer::PCachedFont* font = nullptr;
        EXPECT_TRUE(In().pz::FontRenderer::SetFont(font, size, style));
        return font;
    }
    TInternal::TextureCacheData* Entry(int code, uint32 size, bool outline = false, bool glyph = false,
                                       uint32 style = 0)
    {
        auto it = In().m_GlyphCache.get(TInternal::GlyphKey(code, size, style, outline, glyph), false);
        return it ? &it->m_Value : nullptr;
    }
    // Draws through the placement matrix (x, y) at scale 1.
    bool Draw(const char16_t* text, int length = 0, float x = 0, float y = 0)
    {
        return In().DisplayText_(text, pz::Mat3<float>(1, 0, x, 0, 1, y, 0, 0, 0), length);
    }
    // The quad drawn with the atlas rectangle of the entry.
    static bool Samples(const TQuad& q, const TInternal::TextureCacheData* e)
    {
        return e && std::fabs(q.Tex(2, 0) - e->m_Rect[0]) < 2e-5f && std::fabs(q.Tex(2, 1) - e->m_Rect[1]) < 2e-5f &&
               std::fabs(q.Tex(1, 0) - e->m_Rect[2]) < 2e-5f && std::fabs(q.Tex(1, 1) - e->m_Rect[3]) < 2e-5f;
    }
    void ExpectCacheFigures()
    {
        EXPECT_EQ(In().m_GlyphCache.m_Index.slot_count(), 5147u);
        EXPECT_EQ(In().m_GlyphCache.m_Chunks.size(), 4117u);
    }

    std::unique_ptr<qortest::RendererFontFolder> m_pFolder;
    GlyphRenderer m_R;
    std::unique_ptr<CFontRenderer> m_pText;
};

// ---- Keys and the cache ----

TEST_F(FontRendererGlyphs, KeyPacksCodeSizeStyleOutlineAndMode)
{
    struct {
        int code;
        uint32 size, style;
        bool outline, glyph;
        uint64 key;
    } const cases[] = {
        {0x41, 14, 0, false, false, 0x0000000E00000041ull},
        {0x41, 14, 1, false, false, 0x0000010E00000041ull},
        {0x41, 14, 2, true, false, 0x0000820E00000041ull},
        {0x1234, 0x1FF, 0xFF, false, true, 0x80007FFF00001234ull}, // size and style cut to 8 and 7 bits
        {-1, 14, 0, false, false, 0x0000000DFFFFFFFFull},            // added as signed: borrows from the size
        {0x7FFFFFFF, 0, 0, true, true, 0x800080007FFFFFFFull},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uint64(TInternal::GlyphKey(c.code, c.size, c.style, c.outline, c.glyph)), c.key) << c.code;
}

TEST_F(FontRendererGlyphs, CacheHas5147BucketsAnd4117EntriesAfterEveryRebuild)
{
    ExpectCacheFigures();
    ASSERT_TRUE(Draw(u"Ab"));
    m_pText->ContextReset();
    ExpectCacheFigures();
    EXPECT_EQ(Entry('A', 14), nullptr);
    m_pText->Destroy();
    ExpectCacheFigures();
}

// ---- The atlas tile ----

// The software drawing leaves its rotation and pen on the faces it shares with the glyph cache.
void LeaveATransformOn(FT_Face face)
{
    FT_Matrix shear{0x10000, 0x8000, 0, 0x10000};
    FT_Vector delta{640, 640};
    FT_Set_Transform(face, &shear, &delta);
}

TEST_F(FontRendererGlyphs, TileHoldsTheGlyphAtTwoTwoInZerosAndTheRectangleIsWidenedByHalfATexel)
{
    ReferenceFace ref;
    LeaveATransformOn(In().GetFace(0)); // ignored: the tile is the upright glyph
    for (int ch : {'H', 'g', '.', 'W'}) {
        SCOPED_TRACE(ch);
        unsigned w = 0, h = 0;
        const std::vector<unsigned char> glyph = ref.Render(14, ch, 0, w, h);
        m_R.uploads.clear();
        pz::Envelope<float> rect;
        bool cached = true;
        TInternal::TextureCacheData* entry = nullptr;
        ASSERT_EQ(In().GetCharTexture(Font(14), ch, rect, cached, entry, false, false), 7u);
        EXPECT_FALSE(cached);
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(m_R.uploads.size(), 1u);
        const TUpload& up = m_R.uploads[0];
        const unsigned tw = unsigned(up.rect.right - up.rect.left), th = unsigned(up.rect.bottom - up.rect.top);
        EXPECT_EQ(tw, Tile(w));
        EXPECT_EQ(th, Tile(h));
        for (unsigned y = 0; y < th; ++y)
            for (unsigned x = 0; x < tw; ++x) {
                const bool inside = x >= 2 && x < w + 2 && y >= 2 && y < h + 2;
                ASSERT_EQ(up.texels[y * tw + x], inside ? glyph[(y - 2) * w + x - 2] : 0) << x << "," << y;
            }
        const float L = (float(up.rect.left) + 2.0f - 0.5f) / 1024.0f, T = (float(up.rect.top) + 2.0f - 0.5f) / 1024.0f;
        EXPECT_FLOAT_EQ(rect.left, L);
        EXPECT_FLOAT_EQ(rect.top, T);
        EXPECT_FLOAT_EQ(rect.right, (float(up.rect.left) + 2.0f + float(w) + 0.5f) / 1024.0f);
        EXPECT_FLOAT_EQ(rect.bottom, (float(up.rect.top) + 2.0f + float(h) + 0.5f) / 1024.0f);
        EXPECT_EQ(entry->m_Width, int16(w));
        EXPECT_EQ(entry->m_Rows, int16(h));
        EXPECT_EQ(entry->m_GlyphIndex, int32(FT_Get_Char_Index(ref.Face(14), FT_ULong(ch))));

        // Again: a hit, nothing uploaded, the same rectangle, the slot's size from the entry.
        pz::Envelope<float> again;
        ASSERT_EQ(In().GetCharTexture(Font(14), ch, again, cached, entry, false, false), 7u);
        EXPECT_TRUE(cached);
        EXPECT_EQ(m_R.uploads.size(), 1u);
        EXPECT_EQ(again.left, rect.left);
        EXPECT_EQ(again.bottom, rect.bottom);
        EXPECT_EQ(In().GetFace(0)->glyph->bitmap.width, w);
        EXPECT_EQ(In().GetFace(0)->glyph->bitmap.rows, h);
    }
}

TEST_F(FontRendererGlyphs, LcdGlyphsAreDividedByThreeExactlyOnce)
{
    ReferenceFace ref;
    const struct {
        IFontRenderer::TDisplay display;
        FT_Int32 target;
    } cases[] = {{IFontRenderer::LcdDisplayH, FT_LOAD_TARGET_LCD}, {IFontRenderer::LcdDisplayV, FT_LOAD_TARGET_LCD_V}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.display));
        ASSERT_TRUE(m_pText->SetDisplayParams(c.display, pz::pair<float, bool>(1.0f, false)));
        unsigned w = 0, h = 0;
        ref.Render(20, 'W', c.target, w, h);
        m_R.uploads.clear();
        for (int pass = 0; pass < 2; ++pass) { // miss, then hit
            pz::Envelope<float> rect;
            bool cached = false;
            TInternal::TextureCacheData* entry = nullptr;
            ASSERT_EQ(In().GetCharTexture(Font(20), 'W', rect, cached, entry, false, false), 7u);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(cached, pass == 1);
            const bool h3 = c.display == IFontRenderer::LcdDisplayH;
            EXPECT_EQ(entry->m_Width, int16(h3 ? w / 3 : w));
            EXPECT_EQ(entry->m_Rows, int16(h3 ? h : h / 3));
            EXPECT_EQ(In().GetFace(0)->glyph->bitmap.width, unsigned(entry->m_Width));
            EXPECT_EQ(In().GetFace(0)->glyph->bitmap.rows, unsigned(entry->m_Rows));
        }
        ASSERT_EQ(m_R.uploads.size(), 1u);
        EXPECT_EQ(unsigned(m_R.uploads[0].rect.right - m_R.uploads[0].rect.left), Tile(w)); // all sub-pixels
        EXPECT_EQ(unsigned(m_R.uploads[0].rect.bottom - m_R.uploads[0].rect.top), Tile(h));
    }

    // A 30-byte-wide LCD-H bitmap is cached as width 10 and drawn 11 pixels wide at scale 1.
    ASSERT_TRUE(m_pText->SetDisplayParams(IFontRenderer::LcdDisplayH, pz::pair<float, bool>(2.0f, false)));
    uint8 size = 8;
    unsigned w = 0, h = 0;
    for (; size < 60; ++size) {
        ref.Render(size, 'W', FT_LOAD_TARGET_LCD, w, h);
        if (w == 30)
            break;
    }
    ASSERT_EQ(w, 30u);
    SetState(size);
    m_R.quads.clear();
    ASSERT_TRUE(Draw(u"W"));
    ASSERT_EQ(m_R.quads.size(), 1u);
    EXPECT_EQ(Entry('W', size)->m_Width, 10);
    EXPECT_FLOAT_EQ(m_R.quads[0].Width(), 11.0f);
}

TEST_F(FontRendererGlyphs, OutlineIsTheGlyphStrokedByFivePercentOfTheSizeOrByFiftyOne)
{
    ReferenceFace ref;
    // 14 x 0.05 = 0.7 px is below 0.8: 51; 17 x 0.05 x 64 = 54.4: 54; 40: 128.
    const struct {
        uint32 size;
        FT_Fixed radius;
    } cases[] = {{14, 51}, {17, 54}, {40, 128}};
    LeaveATransformOn(In().GetFace(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        unsigned w = 0, h = 0;
        const std::vector<unsigned char> stroked = ref.Stroked(c.size, 'O', c.radius, w, h);
        m_R.uploads.clear();
        pz::Envelope<float> rect;
        bool cached = false;
        TInternal::TextureCacheData* entry = nullptr;
        ASSERT_EQ(In().GetCharTexture(Font(c.size), 'O', rect, cached, entry, true, false), 7u);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_Width, int16(w));
        EXPECT_EQ(entry->m_Rows, int16(h));
        ASSERT_EQ(m_R.uploads.size(), 1u);
        const TUpload& up = m_R.uploads[0];
        const unsigned tw = unsigned(up.rect.right - up.rect.left);
        ASSERT_EQ(tw, Tile(w));
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                ASSERT_EQ(up.texels[(y + 2) * tw + x + 2], stroked[y * w + x]) << x << "," << y;
        // The outline has its own key beside the fill.
        EXPECT_NE(Entry('O', c.size, true), nullptr);
        EXPECT_EQ(Entry('O', c.size, false), nullptr);
    }
}

// A one-glyph BDF face (bitmap only: 'A' is an 8 x 8 frame, one bit per pixel) in the last style
// slot while it lives.
class BitmapFaceInSlot {
public:
    explicit BitmapFaceInSlot(TInternal& in) : m_Slot(in.m_pFTData->m_pFaces[FontRenderer::fsCambodian])
    {
        static const char kBdf[] = "STARTFONT 2.1\nFONT -qor-test-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                                   "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 4\nFONT_ASCENT 8\n"
                                   "FONT_DESCENT 0\nCHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n"
                                   "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\n"
                                   "BBX 8 8 0 0\nBITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\nENDFONT\n";
        EXPECT_EQ(FT_New_Memory_Face(in.m_pFTData->m_Library, reinterpret_cast<const FT_Byte*>(kBdf),
                                     FT_Long(sizeof(kBdf) - 1), 0, &m_Face),
                  0);
        m_Saved = m_Slot;
        m_Slot = m_Face;
        m_Font.nSize = 8;
        m_Font.nStyle = FontRenderer::fsCambodian;
    }
    ~BitmapFaceInSlot()
    {
        m_Slot = m_Saved;
        if (m_Face)
            FT_Done_Face(m_Face);
    }
    FT_Face Face() const { return m_Face; }
    FontRenderer::PCachedFont* Font() { return &m_Font; }

private:
    FT_Face& m_Slot;
    FT_Face m_Saved = nullptr;
    FT_Face m_Face = nullptr;
    FontRenderer::PCachedFont m_Font;
};

TEST_F(FontRendererGlyphs, ABitmapGlyphLoadsButCannotBeOutlined)
{
    BitmapFaceInSlot bdf(In());
    ASSERT_NE(bdf.Face(), nullptr);
    const int index = int(FT_Get_Char_Index(bdf.Face(), 'A'));
    bool owns = true;
    EXPECT_TRUE(In().LoadGlyph({bdf.Font(), index, false, false, 0.4f}, owns));
    EXPECT_FALSE(owns);
    EXPECT_EQ(bdf.Face()->glyph->format, FT_GLYPH_FORMAT_BITMAP);
    EXPECT_FALSE(In().LoadGlyph({bdf.Font(), index, false, true, 0.4f}, owns));
    EXPECT_FALSE(owns);
}

TEST_F(FontRendererGlyphs, AOneBitBitmapGlyphIsUnpackedToFullCoverageAndNeverDividedByThree)
{
    // FreeType hands the glyph over one bit per pixel (pitch 1 for 8 pixels) in every display.
    const IFontRenderer::TDisplay displays[] = {IFontRenderer::CommonDisplay, IFontRenderer::LcdDisplayH,
                                                IFontRenderer::LcdDisplayV};
    for (const IFontRenderer::TDisplay display : displays) {
        SCOPED_TRACE(int(display));
        m_pText->SetDisplayParams(display, pz::pair<float, bool>(2.0f, false)); // empties the cache
        ASSERT_EQ(m_pText->GetDisplayType(), display);
        BitmapFaceInSlot bdf(In());
        ASSERT_NE(bdf.Face(), nullptr);
        m_R.uploads.clear();
        pz::Envelope<float> rect;
        bool cached = true;
        TInternal::TextureCacheData* entry = nullptr;
        ASSERT_EQ(In().GetCharTexture(bdf.Font(), 'A', rect, cached, entry, false, false), 7u);
        EXPECT_EQ(bdf.Face()->glyph->bitmap.pixel_mode, FT_PIXEL_MODE_MONO);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_Width, 8);
        EXPECT_EQ(entry->m_Rows, 8);
        EXPECT_EQ(bdf.Face()->glyph->bitmap.width, 8u);
        EXPECT_EQ(bdf.Face()->glyph->bitmap.rows, 8u);
        ASSERT_EQ(m_R.uploads.size(), 1u);
        const TUpload& up = m_R.uploads[0];
        ASSERT_EQ(up.rect.right - up.rect.left, 12);
        ASSERT_EQ(up.rect.bottom - up.rect.top, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= 2 && x < 10 && y >= 2 && y < 10;
                const bool frame = inside && (x == 2 || x == 9 || y == 2 || y == 9);
                ASSERT_EQ(up.texels[std::size_t(y * 12 + x)], frame ? 255 : 0) << x << "," << y;
            }
    }
}

// ---- Strings ----

TEST_F(FontRendererGlyphs, SpacesAdvanceWithoutAQuadAndALineFeedIsTheQuestionMark)
{
    ReferenceFace ref;
    ASSERT_TRUE(Draw(u"a b\n", 0, 10.0f, 20.0f));
    // 'a', 'b' and the line feed (drawn like any character); the space only uploads its 4 x 4 tile.
    ASSERT_EQ(m_R.quads.size(), 3u);
    ASSERT_EQ(m_R.uploads.size(), 4u);
    EXPECT_EQ(m_R.uploads[1].rect.right - m_R.uploads[1].rect.left, 4);
    EXPECT_EQ(m_R.uploads[1].rect.bottom - m_R.uploads[1].rect.top, 4);
    ASSERT_NE(Entry(' ', 14), nullptr);
    FT_Face face = ref.Face(14);
    const int question = int(FT_Get_Char_Index(face, '?'));
    ASSERT_EQ(FT_Get_Char_Index(face, '\n'), 0u);
    ASSERT_NE(Entry('\n', 14), nullptr);
    EXPECT_EQ(Entry('\n', 14)->m_GlyphIndex, question);
    EXPECT_TRUE(Samples(m_R.quads[2], Entry('\n', 14)));
    // Pens at 0, a + space, a + space + b: the quad starts half a pixel left of the bitmap.
    const float pens[3] = {0.0f, float(ref.Advance(14, 'a') + ref.Advance(14, ' ')) / 64.0f,
                           float(ref.Advance(14, 'a') + ref.Advance(14, ' ') + ref.Advance(14, 'b')) / 64.0f};
    const int chars[3] = {'a', 'b', '?'};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(m_R.quads[std::size_t(i)].Pos(0, 0), 10.0f + pens[i] + float(ref.Left(14, chars[i])) - 0.5f);
        const TInternal::TextureCacheData* e = Entry(i == 2 ? '\n' : chars[i], 14);
        EXPECT_FLOAT_EQ(m_R.quads[std::size_t(i)].Pos(2, 1), 20.0f - float(e->m_Top) - 0.5f); // top edge
        EXPECT_FLOAT_EQ(m_R.quads[std::size_t(i)].Pos(0, 1), 20.0f - float(e->m_Top) + float(e->m_Rows) + 0.5f);
    }
    // Drawn again: every glyph a hit, the same quads.
    const std::vector<TQuad> first = m_R.quads;
    m_R.quads.clear();
    ASSERT_TRUE(Draw(u"a b\n", 0, 10.0f, 20.0f));
    EXPECT_EQ(m_R.uploads.size(), 4u);
    ASSERT_EQ(m_R.quads.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(m_R.quads[i].bytes, first[i].bytes);
}

TEST_F(FontRendererGlyphs, QuadVerticesRunBottomLeftBottomRightTopLeftTopRight)
{
    ASSERT_TRUE(Draw(u"H", 0, 5.0f, 30.0f));
    ASSERT_EQ(m_R.quads.size(), 1u);
    const TQuad& q = m_R.quads[0];
    const TInternal::TextureCacheData* e = Entry('H', 14);
    ASSERT_NE(e, nullptr);
    const float x0 = 5.0f + float(e->m_Left) - 0.5f, x1 = x0 + float(e->m_Width) + 1.0f;
    const float y0 = 30.0f - float(e->m_Top) - 0.5f, y1 = y0 + float(e->m_Rows) + 1.0f;
    const float expected[4][4] = {{x0, y1, e->m_Rect[0], e->m_Rect[3]},
                                  {x1, y1, e->m_Rect[2], e->m_Rect[3]},
                                  {x0, y0, e->m_Rect[0], e->m_Rect[1]},
                                  {x1, y0, e->m_Rect[2], e->m_Rect[1]}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(q.Pos(k, 0), expected[k][0]) << k;
        EXPECT_FLOAT_EQ(q.Pos(k, 1), expected[k][1]) << k;
        EXPECT_NEAR(q.Tex(k, 0), expected[k][2], 1.0f / 65535.0f) << k;
        EXPECT_NEAR(q.Tex(k, 1), expected[k][3], 1.0f / 65535.0f) << k;
        EXPECT_EQ(q.Colour(k), renderer::TColor(10, 20, 30, 255).value);
    }
}

TEST_F(FontRendererGlyphs, OutlinedGlyphsDrawTheOutlineFirstInItsColour)
{
    SetState(14, 0, 1.0f);
    ASSERT_TRUE(Draw(u"ab c"));
    ASSERT_EQ(m_R.quads.size(), 6u); // two per non-space glyph, none for the space
    for (std::size_t i = 0; i < 6; ++i) {
        const bool outline = i % 2 == 0;
        const int ch = "abc"[i / 2];
        SCOPED_TRACE(i);
        EXPECT_TRUE(Samples(m_R.quads[i], Entry(ch, 14, outline)));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(m_R.quads[i].Colour(k), outline ? renderer::TColor(200, 100, 50, 255).value
                                                      : renderer::TColor(10, 20, 30, 255).value);
        if (outline) { // the stroke reaches beyond the fill on both sides
            EXPECT_GT(m_R.quads[i].Width(), m_R.quads[i + 1].Width());
        }
    }
    EXPECT_EQ(Entry(' ', 14, true), nullptr);
}

TEST_F(FontRendererGlyphs, ColoursAreWrittenOncePerString)
{
    // The renderer scribbles over the colours of each quad it is given: a later glyph of the same
    // string arrives with the scribble, the next string writes its colours again.
    const uint32 fill = renderer::TColor(10, 20, 30, 255).value, ring = renderer::TColor(200, 100, 50, 255).value;
    const uint32 scribble = 0xEEEEEEEEu;
    const struct {
        float outline;
        std::vector<uint32> colours; // per quad of one string "ab"
    } cases[] = {
        {0.0f, {fill, scribble}},
        {1.0f, {ring, fill, scribble, scribble}},
    };
    m_R.scribbleColours = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outline);
        SetState(14, 0, c.outline);
        for (int string = 0; string < 2; ++string) {
            m_R.quads.clear();
            ASSERT_TRUE(Draw(u"ab"));
            ASSERT_EQ(m_R.quads.size(), c.colours.size());
            for (std::size_t i = 0; i < c.colours.size(); ++i)
                for (int k = 0; k < 4; ++k)
                    EXPECT_EQ(m_R.quads[i].Colour(k), c.colours[i]) << string << " " << i << " " << k;
        }
    }
}

// ---- U+0007 runs ----

// The glyph indices HarfBuzz gives the text alone on the slot-0 file at the size, and the first
// glyph's advance.
std::vector<int> Shaped(const std::u16string& text, uint32 size = 14, hb_position_t* firstAdvance = nullptr)
{
    ReferenceFace ref;
    hb_font_t* font = hb_ft_font_create(ref.Face(size), nullptr);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.c_str()), int(text.size()), 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
    std::vector<int> out;
    for (unsigned i = 0; i < n; ++i)
        out.push_back(int(infos[i].codepoint));
    if (firstAdvance && n > 0)
        *firstAdvance = hb_buffer_get_glyph_positions(buffer, &n)[0].x_advance;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    return out;
}

hb_position_t ShapedAdvance(const std::u16string& text, uint32 size)
{
    hb_position_t advance = 0;
    Shaped(text, size, &advance);
    return advance;
}

TEST_F(FontRendererGlyphs, RunsBetweenMarkersAreShapedAndDrawnInPlace)
{
    // Each drawn quad as "c:<char>" or "g:<char>" (its glyph) by the cache entry it samples; the
    // run "fi" shapes to one ligature glyph in DejaVu Sans.
    const std::vector<int> fi = Shaped(u"fi");
    ASSERT_EQ(fi.size(), 1u);
    const std::string lig = "g:fi";
    FT_Face face = In().GetFace(0);
    const struct {
        std::u16string text;
        int length;
        std::vector<std::string> drawn;
    } cases[] = {
        {u"ab\afi\acd", 0, {"c:a", "c:b", lig, "c:c", "c:d"}},
        {u"ab\afi", 0, {"c:a", "c:b", lig}},                 // a single marker runs to the end
        {u"ab\afi\acd\a", 0, {"c:a", "c:b", lig, "g:c", "g:d"}}, // odd count: the run takes "cd"
        {u"abfi\a", 0, {"c:a", "c:b", "c:f", "c:i"}},         // a last marker is skipped
        {u"ab\afi\acd", 4, {"c:a", "c:b", lig}},              // the length loses the marker
        {u"ab\afi\acd", 5, {"c:a", "c:b", lig, "c:c"}},
        {u"\afi\acd", 1, {}},                                   // reduced to nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()) + " / " + std::to_string(c.length));
        m_R.quads.clear();
        ASSERT_TRUE(Draw(c.text.c_str(), c.length));
        std::vector<std::string> drawn;
        float lastX = -1e9f;
        for (const TQuad& q : m_R.quads) {
            std::string name = "?";
            for (int ch : {'a', 'b', 'c', 'd', 'f', 'i'}) {
                if (Samples(q, Entry(ch, 14)))
                    name = std::string("c:") + char(ch);
                if (Samples(q, Entry(int(FT_Get_Char_Index(face, FT_ULong(ch))), 14, false, true)))
                    name = std::string("g:") + char(ch);
            }
            if (Samples(q, Entry(fi[0], 14, false, true)))
                name = lig;
            drawn.push_back(name);
            EXPECT_GT(q.Pos(0, 0), lastX); // left to right
            lastX = q.Pos(0, 0);
        }
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST_F(FontRendererGlyphs, RightToLeftRunsAreDrawnInVisualOrderAtHarfBuzzPositions)
{
    // The reference shapes the run's logical text alone on its slot's file; HarfBuzz answers a
    // right-to-left run's glyphs in visual order, left to right. (Arabic has a test of its own:
    // the bidi conversion already turns it into presentation forms, padding a lam-alef with a
    // space.)
    const struct {
        const char* name;
        std::u16string run;
        int slot;
    } cases[] = {
        {"hebrew", u"\u05E9\u05DC\u05D5\u05DD", 0},       // shin lamed vav final-mem
        {"hebrew with a space", u"\u05E9\u05DC\u05D5\u05DD \u05D8\u05D5\u05D1", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_R.quads.clear();
        ASSERT_TRUE(Draw((u"ab\a" + c.run + u"\acd").c_str()));
        ReferenceFace ref(c.slot);
        hb_font_t* font = hb_ft_font_create(ref.Face(14), nullptr);
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(c.run.c_str()), int(c.run.size()), 0, -1);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(font, buffer, nullptr, 0);
        unsigned n = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &n);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &n);
        // A space in the run advances the pen but draws nothing.
        unsigned spaces = 0;
        for (unsigned k = 0; k < n; ++k)
            spaces += c.run[infos[k].cluster] == u' ';
        ASSERT_EQ(m_R.quads.size(), 4u + n - spaces);
        ReferenceFace latin;
        float pen = float(latin.Advance(14, 'a') + latin.Advance(14, 'b')) / 64.0f;
        std::size_t quad = 2;
        for (unsigned k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            if (c.run[infos[k].cluster] != u' ') {
                const TQuad& q = m_R.quads[quad++];
                EXPECT_TRUE(Samples(q, Entry(int(infos[k].codepoint), 14, false, true, uint32(c.slot))));
                FT_Face face = ref.Face(14);
                ASSERT_EQ(FT_Load_Glyph(face, infos[k].codepoint, FT_LOAD_RENDER), 0);
                const float left = pen + float(positions[k].x_offset) / 64.0f + float(face->glyph->bitmap_left) - 0.5f;
                EXPECT_NEAR(q.Pos(0, 0), left, 0.01f);
            }
            pen += float(positions[k].x_advance) / 64.0f;
        }
        EXPECT_TRUE(Samples(m_R.quads[quad], Entry('c', 14)));
        hb_buffer_destroy(buffer);
        hb_font_destroy(font);
    }
}

TEST_F(FontRendererGlyphs, ArabicRunsAreDrawnAsTheirVisualPresentationFormsLeftToRight)
{
    // beh yeh teh (no lam-alef): the bidi conversion gives the run's presentation forms in visual
    // order, which are drawn left to right as they stand; the logically first letter ends up
    // rightmost.
    const std::u16string run = u"\u0628\u064A\u062A";
    m_R.quads.clear();
    ASSERT_TRUE(Draw((u"ab\a" + run + u"\acd").c_str()));
    pz::StringW visual;
    {
        FontRenderer::TBidiParserPtr parser = FontRenderer::GetBidiParserSingleton();
        ASSERT_TRUE(parser);
        ASSERT_EQ(parser->Logical2Visual(pz::StringW(run.c_str(), uint32(run.size())), visual), int(run.size()));
    }
    int slot = 0;
    FontRenderer::PCachedFont* runFont = In().GetAppropriateFont(run[0], slot);
    ASSERT_NE(runFont, nullptr);
    const uint32 style = runFont->nStyle;
    ReferenceFace ref{int(style)};
    FT_Face face = ref.Face(14);
    ASSERT_EQ(m_R.quads.size(), 4u + run.size());
    for (uint32 i = 0; i < visual.GetLength(); ++i) {
        SCOPED_TRACE(i);
        const int glyph = int(FT_Get_Char_Index(face, FT_ULong(visual.GetString()[i])));
        ASSERT_NE(glyph, 0);
        EXPECT_TRUE(Samples(m_R.quads[2 + i], Entry(glyph, 14, false, true, style)));
        EXPECT_GT(m_R.quads[2 + i].Pos(0, 0), m_R.quads[1 + i].Pos(0, 0)); // left to right
    }
    // The logically first letter, beh, is the rightmost of the run: its presentation form is the
    // last visual character.
    const char16_t beh = visual.GetString()[visual.GetLength() - 1];
    EXPECT_TRUE(beh >= 0xFE8F && beh <= 0xFE92) << std::hex << int(beh);
    EXPECT_TRUE(Samples(m_R.quads[2 + run.size()], Entry('c', 14)));
}

TEST_F(FontRendererGlyphs, AFailureBeforeTheGlyphsDrawsNothing)
{
    // The glyphs cached first: from then on the run's cleaning, its shaping and its glyph's load
    // ask the heap. From each point of failure on, the string answers false with no quad, or is
    // drawn without losing a character.
    const char16_t* text = u"ab\afi\acd";
    ASSERT_TRUE(Draw(text));
    const std::size_t whole = m_R.quads.size();
    uint64 requests = 0;
    {
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        ASSERT_TRUE(Draw(text));
        requests = counting.Requests();
    }
    ASSERT_GT(requests, 0u);
    qortest::ScopedCaptureLog quiet;
    int failed = 0;
    for (uint64 k = 1; k <= requests; ++k) {
        SCOPED_TRACE(k);
        m_R.quads.clear();
        pz::MemMgr::PFaultPlan plan;
        plan.skip = k - 1; // the k-th request and every later one refused
        bool drawn;
        {
            qortest::ScopedHeapFaults faults(plan);
            drawn = Draw(text);
        }
        if (!drawn) {
            EXPECT_TRUE(m_R.quads.empty());
            ++failed;
        } else {
            // Whole, but for the run's glyph, which is loaded on every use and skipped when it
            // cannot be: no character of the string goes missing.
            EXPECT_GE(m_R.quads.size() + 1, whole);
            ASSERT_FALSE(m_R.quads.empty());
            EXPECT_TRUE(Samples(m_R.quads.front(), Entry('a', 14)));
            EXPECT_TRUE(Samples(m_R.quads.back(), Entry('d', 14)));
        }
    }
    EXPECT_GT(failed, 0);
}

// ---- Formats ----

TEST_F(FontRendererGlyphs, LastRowAndCoordinateRequirementsChooseTheVertexFormat)
{
    const IFontRenderer::TTextCoordinateRequirements defaults{-32768.0f, 32767.0f, 1.0f / 1024.0f};
    const IFontRenderer::TTextCoordinateRequirements narrow{-4000.0f, 4000.0f, 0.0625f};
    const struct {
        float m6, m7, m8;
        IFontRenderer::TTextCoordinateRequirements req;
        float factor;
        int components;
        bool shorts;
        uint8 vertexSize;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, defaults, 1.0f, 2, false, 16},
        {-0.0f, 0.0f, 0.0f, defaults, 1.0f, 3, false, 20},
        {0.0f, 0.0f, 1.0f, defaults, 1.0f, 3, false, 20},
        {0.0f, 0.0f, 0.0f, narrow, 8.0f, 2, true, 12},
        {0.0f, -0.0f, 0.0f, narrow, 8.0f, 3, true, 16},
        {0.0f, 0.0f, 0.0f, narrow, 9.0f, 2, false, 16}, // 9 x 4000 leaves the 16-bit range
        {0.0f, 0.0f, 0.0f, {-4000.0f, 4000.0f, 0.05f}, 8.0f, 2, false, 16}, // 4000 / 0.1 too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.m6) + " " + std::to_string(c.m7) + " " + std::to_string(c.factor));
        m_pText->SetTextCoordinateRequirements(c.req);
        m_pText->SetSubPixelFactor(c.factor);
        m_R.quads.clear();
        ASSERT_TRUE(In().DisplayText_(u"H", pz::Mat3<float>(1, 0, 3, 0, 1, 4, c.m6, c.m7, c.m8), 0));
        ASSERT_EQ(m_R.quads.size(), 1u);
        const TQuad& q = m_R.quads[0];
        EXPECT_EQ(q.Components(), c.components);
        EXPECT_EQ(q.Shorts(), c.shorts);
        EXPECT_EQ(q.vertexSize, c.vertexSize);
        // Positions scale by the factor; shorts are rounded.
        const TInternal::TextureCacheData* e = Entry('H', 14);
        const float x0 = (3.0f + float(e->m_Left) - 0.5f) * c.factor;
        EXPECT_FLOAT_EQ(q.Pos(0, 0), c.shorts ? std::round(x0) : x0);
        EXPECT_EQ(q.Colour(3), renderer::TColor(10, 20, 30, 255).value);
    }
}

TEST_F(FontRendererGlyphs, ShortPositionsSaturateInsteadOfWrapping)
{
    m_pText->SetTextCoordinateRequirements({-4000.0f, 4000.0f, 0.0625f});
    m_pText->SetSubPixelFactor(8.0f);
    for (const float x : {5000.0f, -5000.0f}) {
        m_R.quads.clear();
        ASSERT_TRUE(Draw(u"H", 0, x, 10.0f));
        ASSERT_EQ(m_R.quads.size(), 1u);
        ASSERT_TRUE(m_R.quads[0].Shorts());
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(m_R.quads[0].Pos(k, 0), x > 0 ? 32767.0f : -32768.0f) << k;
    }
}

// ---- Overflow and failures ----

TEST_F(FontRendererGlyphs, OverflowFlushesFirstRebuildsTheCacheAndLaterStringsRenderAgain)
{
    SetState(255);
    m_R.events.clear();
    const std::u16string text = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    ASSERT_TRUE(Draw(text.c_str()));
    // Exactly one reset: the flush sits between a draw and the upload that starts the atlas anew.
    const std::size_t flush = m_R.events.find('f');
    ASSERT_NE(flush, std::string::npos);
    EXPECT_EQ(m_R.events.find('f', flush + 1), std::string::npos);
    EXPECT_EQ(m_R.events[flush - 1], 'd');
    ASSERT_EQ(m_R.events[flush + 1], 'u');
    const std::size_t before = std::size_t(std::count(m_R.events.begin(), m_R.events.begin() + long(flush), 'u'));
    EXPECT_EQ(m_R.uploads[before].rect.left, 0);
    EXPECT_EQ(m_R.uploads[before].rect.top, 0);
    EXPECT_EQ(m_R.quads.size(), text.size());
    ExpectCacheFigures();
    EXPECT_EQ(Entry('A', 255), nullptr); // gone with the old texels
    ASSERT_NE(Entry('z', 255), nullptr);
    EXPECT_TRUE(Samples(m_R.quads.back(), Entry('z', 255)));

    // The earlier glyphs come back by rendering, not from stale rectangles.
    const std::size_t uploads = m_R.uploads.size();
    m_R.quads.clear();
    ASSERT_TRUE(Draw(u"A"));
    EXPECT_EQ(m_R.uploads.size(), uploads + 1);
    EXPECT_TRUE(Samples(m_R.quads[0], Entry('A', 255)));
}

TEST_F(FontRendererGlyphs, AGlyphLargerThanTheAtlasFailsAndLeavesNoEntry)
{
    qortest::ScopedCaptureLog log;
    FontRenderer::PCachedFont* huge = Font(1200);
    ASSERT_NE(huge, nullptr);
    pz::Envelope<float> rect;
    bool cached = true;
    TInternal::TextureCacheData* entry = nullptr;
    // Refused before the scratch bitmap grows for it: nothing of its size is held afterwards.
    const uint32 capacity = In().m_BitmapCapacity;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(In().GetCharTexture(huge, 'W', rect, cached, entry, false, false), 0xFFFFFFFFu);
        EXPECT_EQ(In().m_BitmapCapacity, capacity);
        EXPECT_FALSE(cached); // the failed key was unbound: a later lookup misses again
        EXPECT_EQ(entry, nullptr);
        EXPECT_EQ(Entry('W', 1200), nullptr);
    }
    EXPECT_TRUE(m_R.uploads.empty());

    // In character mode the string stops with the runtime assertion; in a run the glyph is
    // skipped and the pen still moves on.
    In().m_pCurFont = huge;
    EXPECT_FALSE(Draw(u"W."));
    EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
    ASSERT_FALSE(qortest::AssertionLines(log).empty());
    EXPECT_NE(qortest::AssertionLines(log)[0].find("|false"), std::string::npos);
    EXPECT_TRUE(m_R.quads.empty());

    In().m_pCurFont = huge;
    ASSERT_TRUE(Draw(u"\aW."));
    ASSERT_EQ(m_R.quads.size(), 1u);
    ReferenceFace ref;
    const hb_position_t shapedW = ShapedAdvance(u"W.", 1200); // "W." is kerned
    EXPECT_NEAR(m_R.quads[0].Pos(0, 0), float(shapedW) / 64.0f + float(ref.Left(1200, '.')) - 0.5f, 1.0f);
    EXPECT_EQ(qortest::AssertionLines(log).size(), 1u);
}

} // namespace FontRendererGlyphs_test
} // namespace
