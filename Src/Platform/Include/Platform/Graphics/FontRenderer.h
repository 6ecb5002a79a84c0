#pragma once
// pz::FontRenderer: measures and draws UTF-16 text into a pz::Offscreen with FreeType faces,
// HarfBuzz shaping and the bidi parser. Seven style slots, each one font file; a character range
// cache ("CHFF" file) tells which characters each slot has; one cached font record per (style,
// size) keeps metrics and glyph advance widths. One renderer serves one thread at a time; only
// the pool of bidi parsers is shared between renderers and threads.
//
// Character range cache file (little-endian):
//   "CHFF" | int16 version 5 | 7 x { uint16 count | count x { uint16 first | uint16 end } }
// A run is first <= c < end; its glyph slot numbers follow those of the slot's earlier runs.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/mbuffer.h>
#include <Platform/Containers/obuffer.h>
#include <Platform/Graphics/RGBAColor.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>
#include <Platform/Utils/BuffSystem.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H
#include <hb.h>

#include <memory>
#include <mutex>

namespace pz {

class BaseBidiParser;
class BinFile;
class CHBString;
class FontRenderer;
class Offscreen;

// The FreeType data of one renderer (a plain record on the platform heap). The GPU text renderer
// reads the faces and the stroker directly.
struct TFTData {
    FT_Library m_Library;
    FT_Face* m_pFaces;         // 7 faces, null where the slot's file is absent
    FT_Matrix m_Transform;     // set on the faces while drawing
    FT_MemoryRec_ m_Memory;    // FreeType's allocations go to the platform heap
    FT_Stroker m_Stroker;
    CHBString** m_pHBStrings;  // 7, made on demand
    FT_StreamRec* m_pStreams;  // 7 stream records of slots read from files, on first use
    mbuffer<unsigned char>* m_pFontData; // 7 whole files of slots read from memory, on first use

    // Opens one font file into the slot's face: a real file is read through a stream on demand,
    // a resource is read whole into memory. False (with a log line) when it cannot be opened or
    // FreeType refuses it.
    bool LoadFont(const char16_t* path, uint32 slot);

    // A record with every member null and the memory callbacks set; null when memory runs out.
    static TFTData* Create();
    // Releases everything in the record's order of teardown and the record itself.
    static void Destroy(TFTData* data);
};

// The HarfBuzz shaping of one style slot: the last text given, in visual order, with its glyphs.
class CHBString : public pzAlloc {
public:
    CHBString() = default;
    ~CHBString();
    CHBString(const CHBString&) = delete;
    CHBString& operator=(const CHBString&) = delete;

    // Converts the length characters at text to visual order and shapes them with face. False when
    // the HarfBuzz font cannot be made or the conversion fails.
    bool SetText(FontRenderer* renderer, FT_Face face, const char16_t* text, uint32 length);

    uint32 GetGlyphCount() const { return uint32(m_GlyphInfos.size()); }
    const hb_glyph_info_t* GetGlyphInfos() const { return m_GlyphInfos.data(); }
    const hb_glyph_position_t* GetGlyphPositions() const { return m_GlyphPositions.data(); }
    const StringW& GetText() const { return m_Text; }

    StringW m_Text;
    mbuffer<hb_glyph_info_t> m_GlyphInfos;
    mbuffer<hb_glyph_position_t> m_GlyphPositions;
    hb_font_t* m_pHBFont = nullptr;
};

class FontRenderer : public pzAlloc {
public:
    enum PFontStyle : int32 {
        fsRegular = 0,
        fsBold = 1,
        fsItalic = 2,
        fsMyanmar = 3,
        fsEthiopia = 4,
        fsArabic = 5,
        fsCambodian = 6,
    };
    static constexpr int32 kStyleCount = 7;

    // One run of characters of a style slot.
    struct PCharRange {
        uint16 nFirst; // first character
        uint16 nEnd;   // the character after the last
        uint16 nBase;  // glyph slot number of nFirst within the style slot
    };

    struct PFontMetrics {
        uint32 nSize = 0;       // pixel size
        int32 nAscent = 0;      // pixels above the baseline
        int32 nDescent = 0;     // size - ascent - 1
        int32 nMaxAscent = 0;   // tallest glyph of the face's box, plus 1
        int32 nMaxDescent = 0;  // deepest glyph of the face's box, plus 1
        int32 nStyle = 0;       // PFontStyle
    };

    // Blocks of 512 cache entries, made when one of their entries is first asked for.
    struct PCachedFont : PFontMetrics {
        obuffer<mbuffer<unsigned char>> m_Widths; // advance in pixels; 0 = not known yet
        obuffer<mbuffer<int>> m_Extents;          // int16 top (low) and bottom (high); top 0 = not known
    };
    static constexpr uint32 kCacheBlock = 512;

    // Saves the current and fallback fonts and puts them back at scope end.
    class PFontRestore {
    public:
        explicit PFontRestore(FontRenderer* renderer);
        ~PFontRestore();
        PFontRestore(const PFontRestore&) = delete;
        PFontRestore& operator=(const PFontRestore&) = delete;

    private:
        FontRenderer* m_pRenderer;
        PCachedFont* m_pCurFont = nullptr;
        PCachedFont* m_pDefFont = nullptr;
    };

    // The pool of bidi parsers every renderer shares: 16-byte buffers, each holding a parser that
    // is built the first time its buffer is handed out and reused after.
    class TParserCollection : public BuffSystem {
    public:
        TParserCollection() = default;
        // Destroys every parser it built, then the buffers.
        ~TParserCollection();
        // A parser of the pool; null when memory runs out.
        BaseBidiParser* Take();
        void Give(BaseBidiParser* parser);

    private:
        std::mutex m_BuiltSync;
        vector<BaseBidiParser*> m_Built;
    };

    // A parser lent from the pool; its deleter gives it back.
    using TBidiParserPtr = std::unique_ptr<BaseBidiParser, void (*)(BaseBidiParser*)>;

    FontRenderer();
    virtual ~FontRenderer();
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    // ---- Font files ----
    // Reads the cache file (open for reading) and the font file of every slot, named after
    // fontPath ("…/Font.sys" gives "…/Font-2.sys" for slot 0); a missing font file is skipped.
    // False with a log line on a bad cache file or a font file that cannot be loaded.
    bool LoadFont(BinFile& cacheFile, const char16_t* fontPath, uint32 reserved, float fScale);
    // Writes folder + "Fonts2.chf" from the font files in folder; a missing file gets a record of
    // no runs, so the later slots keep their places.
    bool CreateFontRanges(const StringW& folder);
    // Releases the FreeType data; the ranges and cached fonts stay.
    virtual void UnloadFont();
    uint32 GetUsedMemSize() const;

    // ---- Font selection ----
    // Finds or makes the record of (style, size) into font and sets the face's pixel size; false
    // when the record cannot be had or initialised (no face).
    bool SetFont(PCachedFont*& font, uint32 size, PFontStyle style);
    // The size at which the face's whole glyph box fits lineHeight pixels (at least 1).
    bool SetFontInsideLine(PCachedFont*& font, uint32 lineHeight, PFontStyle style);
    void SetFTCharSize(const PFontMetrics& metrics);
    // Glyph slot number of ch in the style slot, or -1.
    int CharToIndex(int ch, PFontStyle style) const;
    // Advance width in pixels, cached under cacheIndex; -1 when FreeType cannot load ch, 0 when
    // a cache block cannot be had.
    int GetGlyphWidth(const PCachedFont* font, int ch, int cacheIndex);
    // The font for ch (the current one when it has it; may move the current font) and its glyph
    // slot number, -1 when no slot has it (the fallback font is then returned).
    PCachedFont* GetAppropriateFont(int ch, int& glyphSlot);
    PCachedFont* GetAppropriateFont(const char16_t* text, int length, bool* mixed);
    PFontStyle GetAvailableStyle(PFontStyle style) const;
    CHBString* GetHBString(PFontStyle style);

    // ---- Measuring and drawing ----
    // Draws NUL-terminated text with its baseline starting at (x, y), rotated by the matrix of
    // cosA and sinA. clip of four zeros is the whole image. False for a depth other than 16, 24
    // and 32 (image untouched) and when FreeType cannot load a glyph.
    bool DrawTextFT_(const char16_t* text, int x, int y, float angle, float cosA, float sinA, Offscreen& dst,
                     int colour, int haloWidth, int haloColour, const Envelope<int>& clip, bool replace);
    // angle in radians.
    void DrawText(const char16_t* text, int x, int y, float angle, Offscreen& dst, int colour, int haloWidth,
                  int haloColour, const Envelope<int>& clip, bool replace);
    // Width of the first length characters (-1: to the NUL); 0 on failure. widths gets one entry
    // per item, never more than the prepared text has characters.
    int GetTextWidthFT_(const char16_t* text, int length, int maxWidth, int* fitCount, int* widths, int* top,
                        int* bottom);
    void BlendChar16(const byte* coverage, Offscreen& dst, const Envelope<int>& clip, const Envelope<int>& glyphRect,
                     const RGBAColor& colour) const;
    void BlendChar24(const byte* coverage, Offscreen& dst, const Envelope<int>& clip, const Envelope<int>& glyphRect,
                     const RGBAColor& colour) const;
    void BlendChar24Ex(const byte* coverage, Offscreen& dst, const Envelope<int>& clip,
                       const Envelope<int>& glyphRect, const RGBAColor& colour) const;

    // ---- Bidi parsers ----
    TBidiParserPtr GetBidiParser();
    // From the shared pool; empty when no pool exists.
    static TBidiParserPtr GetBidiParserSingleton();
    static void BidiParserDeleter(BaseBidiParser* parser);

    const char* m_StyleSuffixes[kStyleCount];
    obuffer<PCharRange> m_CharRanges[kStyleCount];
    int32 m_GlyphSlots[kStyleCount];
    // Key: style << 32 | size, so that every size has a record of its own.
    map<uint64, PCachedFont> m_FontCache;
    bool m_bCacheAllocFailed = false;
    PCachedFont* m_pCurFont = nullptr;
    PCachedFont* m_pDefFont = nullptr;
    TFTData* m_pFTData = nullptr;
    bool m_bFlag = false;
    shared_ptr<TParserCollection> m_ParserCollection;

    static uint64 FontKey(uint32 size, PFontStyle style) { return uint64(uint32(style)) << 32 | size; }
    // The face of a slot, null without FreeType data or face.
    FT_Face GetFace(int32 style) const;

private:
    // The pool all renderers share. Renderers on several threads load and go at once, so the
    // reference has a lock of its own.
    static std::mutex m_SingletonSync;
    static weak_ptr<TParserCollection> m_BidiParserCollectionSingleton;
    static shared_ptr<TParserCollection> LockSingleton();

    bool ObtainParserPool();
    // Blends one glyph bitmap of pitch bytes per row with the chosen blend.
    void BlendGlyph(int blend, const byte* coverage, int pitch, Offscreen& dst, const Envelope<int>& clip,
                    const Envelope<int>& glyphRect, const RGBAColor& colour) const;
    bool GlyphExtents(PCachedFont* font, FT_Face face, int ch, int cacheIndex, int& top, int& bottom);
};

} // namespace pz
