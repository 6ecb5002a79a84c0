#pragma once
// The fixture of the text renderer's tests: a temporary folder holding the installed DejaVu and
// Noto faces under the renderer's slot file names, its range cache made by CreateFontRanges, and a
// renderer loaded from it; hand-built range cache files; and the peers the drawn text is compared
// with (FreeType's own coverage at HarfBuzz or FreeType pen positions, blended plainly).
#include "GraphicsTest.h"
#include "support/FontFolder.h"
#include "Platform/IO/FileTestUtil.h"
#include "support/ImageCompare.h"

#include <Platform/Graphics/FontRenderer.h>
#include <Platform/IO/BinFile.h>
#include <hb-ft.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// A log line's message: from its "<Platform>" on, without the source position at its end.
inline std::string LogMessage(const LogLine& line)
{
    std::string text = line.text;
    const std::size_t from = text.find("<Platform>");
    if (from != std::string::npos)
        text = text.substr(from);
    const std::size_t at = text.rfind(" [ ");
    return at == std::string::npos ? text : text.substr(0, at);
}

// Range cache bytes: "CHFF", the version, then the slots' runs (first, end pairs).
inline Bytes ChffBytes(const std::vector<std::vector<std::pair<unsigned, unsigned>>>& slotRuns, int version = 5,
                       const char* signature = "CHFF")
{
    Bytes b(signature, signature + 4);
    auto u16 = [&b](unsigned v) {
        b.push_back(static_cast<unsigned char>(v & 0xFF));
        b.push_back(static_cast<unsigned char>(v >> 8));
    };
    u16(unsigned(version) & 0xFFFF);
    for (const auto& runs : slotRuns) {
        u16(unsigned(runs.size()));
        for (const auto& r : runs) {
            u16(r.first);
            u16(r.second);
        }
    }
    return b;
}

// A renderer over the folder's faces and range cache (made by CreateFontRanges when absent).
class FontTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        m_Folder = std::make_unique<ScopedFolder>("fixture");
        m_Folder->LinkFaces();
        m_pRenderer = std::make_unique<pz::FontRenderer>();
        ASSERT_TRUE(Load(*m_pRenderer, *m_Folder));
    }
    void TearDown() override
    {
        m_pRenderer.reset();
        m_Folder.reset();
        GraphicsTest::TearDown();
    }

    // The range cache of all seven faces is made once per program and copied into each folder.
    static bool Load(pz::FontRenderer& renderer, const ScopedFolder& folder)
    {
        return WriteFontRangeCache(folder.Path()) &&
               LoadFrom(renderer, folder.File("Fonts2.chf"), folder.File("Font.sys"));
    }
    static bool LoadFrom(pz::FontRenderer& renderer, const std::string& cachePath, const std::string& fontPath)
    {
        pz::BinFile file;
        if (!file.Open(U16(cachePath).c_str(), pz::BinFile::eRead))
            return false;
        return renderer.LoadFont(file, U16(fontPath).c_str(), 1, 1.0f);
    }

    pz::FontRenderer& R() { return *m_pRenderer; }
    FT_Face Face(int style) { return R().GetFace(style); }
    // Selects the regular font at size as the utilities do.
    void Select(unsigned size, pz::FontRenderer::PFontStyle style = pz::FontRenderer::fsRegular)
    {
        ASSERT_TRUE(R().SetFont(R().m_pCurFont, size, style));
    }

    std::unique_ptr<ScopedFolder> m_Folder;
    std::unique_ptr<pz::FontRenderer> m_pRenderer;
};

// ---- Peers ----

// One glyph placed by a peer: the face, the glyph index and the pen in 26.6 (y up, FreeType's axes).
struct PeerGlyph {
    FT_Face face;
    unsigned glyph;
    FT_Vector pen;
};

// Blends FreeType's own coverage of each glyph at its pen into image with the plain formula
// ((u * C + d * (255 - u)) >> 8 for an opaque colour), through the given matrix; (dx, dy) moves
// every glyph (the halo's offsets).
inline void PeerDraw(RgbaImage& image, const std::vector<PeerGlyph>& glyphs, unsigned rgb, FT_Matrix* matrix = nullptr,
                     int dx = 0, int dy = 0)
{
    const unsigned C[3] = {rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF};
    for (const PeerGlyph& g : glyphs) {
        FT_Vector pen = g.pen;
        FT_Set_Transform(g.face, matrix, &pen);
        if (FT_Load_Glyph(g.face, g.glyph, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(g.face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            continue;
        const FT_Bitmap& bm = g.face->glyph->bitmap;
        const int left = g.face->glyph->bitmap_left + dx, top = image.height - g.face->glyph->bitmap_top + dy;
        for (unsigned r = 0; r < bm.rows; ++r)
            for (unsigned c = 0; c < bm.width; ++c) {
                const int x = left + int(c), y = top + int(r);
                const unsigned u = bm.buffer[r * unsigned(bm.pitch) + c];
                if (u == 0 || x < 0 || y < 0 || x >= image.width || y >= image.height)
                    continue;
                unsigned char* p = image.At(x, y);
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<unsigned char>((u * C[k] + p[k] * (255 - u)) >> 8);
            }
        FT_Set_Transform(g.face, nullptr, nullptr);
    }
}

// A left-to-right line laid out by hb_shape on the face from the baseline point (x, y) of an
// image of the given height, turned by matrix about that point. HarfBuzz is asked for hinted
// advances and no kerning, which is how the renderer sets plain glyphs.
inline std::vector<PeerGlyph> PeerLine(FT_Face face, const std::u16string& text, int x, int y, int height,
                                       const FT_Matrix* matrix = nullptr)
{
    FT_Set_Transform(face, nullptr, nullptr);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0, -1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_feature_t noKern;
    hb_feature_from_string("-kern", -1, &noKern);
    hb_shape(font, buffer, &noKern, 1);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &n);
    std::vector<PeerGlyph> out;
    // Each advance turned on its own, as FreeType turns the advance of each glyph it loads.
    FT_Vector pen{FT_Pos(x) * 64, FT_Pos(height - y) * 64};
    for (unsigned i = 0; i < n; ++i) {
        out.push_back({face, info[i].codepoint, pen});
        FT_Vector v{pos[i].x_advance, 0};
        if (matrix)
            FT_Vector_Transform(&v, matrix);
        pen.x += v.x;
        pen.y += v.y;
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    return out;
}

inline unsigned GlyphOf(FT_Face face, unsigned ch) { return FT_Get_Char_Index(face, ch); }

// FreeType's hinted advance of a character in 26.6, untransformed.
inline FT_Pos Advance(FT_Face face, unsigned ch)
{
    FT_Set_Transform(face, nullptr, nullptr);
    FT_Load_Char(face, ch, FT_LOAD_DEFAULT);
    return face->glyph->advance.x;
}

// The same in whole pixels, rounded as the width cache rounds it.
inline int PixelAdvance(FT_Face face, unsigned ch) { return int((Advance(face, ch) + 32) >> 6); }

} // namespace qortest
