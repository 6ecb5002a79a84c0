#pragma once
// renderer::CFontRenderer: the GPU text renderer. It keeps the text state, the display parameters
// and the selected font, measures with its internal software renderer and draws strings through
// it as textured quads from one 1024 x 1024 alpha atlas. Render thread only.
#include <Platform/Containers/data_cache.h>
#include <Platform/Graphics/FontRenderer.h>
#include <Renderer/GlyphQuad.h>
#include <Renderer/IFontRenderer.h>
#include <Renderer/RenderingListener.h>

#include <functional>

namespace renderer {

class ITextureAtlas;

class CFontRenderer : public IFontRenderer, public IRenderingListener {
public:
    // The working half: the software renderer for fonts, measuring and shaping, plus the glyph
    // cache, the glyph rendering through FreeType, the atlas upload and the glyph quads.
    class CFontRendererInternal : public pz::FontRenderer {
    public:
        // One glyph in the atlas.
        struct TextureCacheData {
            float m_Rect[4] = {};   // left, top, right, bottom in 0..1, widened by half a texel
            int32 m_GlyphIndex = 0; // the glyph rendered ("?" for a missing character)
            int16 m_Width = 0;      // bitmap pixels (LCD-divided)
            int16 m_Rows = 0;
            int16 m_Top = 0;  // bitmap top above the baseline
            int16 m_Left = 0; // bitmap left of the pen
            int32 m_AdvanceX = 0; // 1/64 pixel
            int32 m_AdvanceY = 0;
        };
        using TGlyphCache = pz::data_cache<TextureCacheData, 1, long, pz::_cache_hfnct<long>>;

        // What LoadGlyph renders.
        struct GlyphLoadInfo {
            PCachedFont* m_pFont;
            int32 m_GlyphIndex;
            bool m_bCached; // carried, not read
            bool m_bOutline;
            float m_StrokeSize; // the font size x 0.05
        };

        // Takes the strings DisplayText_ is given in place of the glyph drawing while set (tests
        // of the owner's placement); answers what DisplayText_ answers.
        using TDisplayStandIn = std::function<bool(const char16_t* text, const pz::Mat3<float>& m, int length)>;

        CFontRendererInternal();
        ~CFontRendererInternal() override;
        CFontRendererInternal(const CFontRendererInternal&) = delete;
        CFontRendererInternal& operator=(const CFontRendererInternal&) = delete;

        // Empties and rebuilds the glyph cache and resets the atlas (when there is one) before
        // the fonts go, so no glyph of an unloaded face survives.
        void UnloadFont() override;

        // Draws length characters (0: all) placed by m; false on a shaping failure.
        bool DisplayText_(const char16_t* text, const pz::Mat3<float>& m, int length);
        // The same with the placement (c, s, x / -s, c, y / 0, 0, 0).
        bool DisplayText_(const char16_t* text, float x, float y, float c, float s, int length);
        // Makes (size, style) current: the available style, no work when already current, a
        // logged line on failure.
        void SetFont(uint32 size, PFontStyle style);
        // Every entry unbound (storage kept) and the atlas reset.
        void ResetAtlasCache();
        // Frees the cache's storage and makes it again at its initial capacity: every key is lost.
        void RebuildGlyphCache();

        void SetDisplayStandIn(const TDisplayStandIn& standIn) { m_DisplayStandIn = standIn; }

        // The cache key of a glyph: code (added as signed 32 bits) | size << 32 | style << 40 |
        // outline << 47 | glyph mode << 63.
        static long GlyphKey(int code, uint32 size, uint32 style, bool outline, bool glyphMode);
        // Makes sure the glyph is in the atlas: the atlas's texture id, or 0xFFFFFFFF. rect gets
        // its atlas rectangle, cached whether the key was known, entry the cache entry in character
        // mode (null in glyph mode and on failure). The face's glyph slot then holds the glyph's
        // width and rows (LCD-divided) and, when it was loaded, its bearings and advance.
        unsigned GetCharTexture(PCachedFont* font, int code, pz::Envelope<float>& rect, bool& cached,
                                TextureCacheData*& entry, bool outline, bool glyphMode);
        // Loads and renders one glyph into the face's glyph slot; ownsBitmap tells that the slot's
        // bitmap is a copy the caller frees with FT_Bitmap_Done.
        bool LoadGlyph(const GlyphLoadInfo& info, bool& ownsBitmap);
        // Writes the text colour into the fill quad of the format, and the outline colour into its
        // outline quad when outline is set.
        void FillColors(bool twoD, bool outline, bool shortCoords);

        IRenderer* m_pRenderer = nullptr;
        CFontRenderer* m_pOwner = nullptr;
        unsigned char* m_pBitmap = nullptr; // glyph scratch, only grows
        uint32 m_BitmapCapacity = 0;
        TGlyphCache m_GlyphCache;
        ITextureAtlas* m_pAtlas = nullptr; // owned
        pz::Mat3<float> m_Placement;       // of the owner's anchored drawing; rows 0 and 1 only

        // 4096 entries at load 0.8: 5147 buckets, 4117 entries.
        static constexpr uint32 kCacheEntries = 4096;
        static constexpr float kCacheLoad = 0.8f;

        // The glyph quads, [fill, outline] per format.
        TGlyphQuad<2, float> m_Quad2F[2];
        TGlyphQuad<3, float> m_Quad3F[2];
        TGlyphQuad<2, short> m_Quad2S[2];
        TGlyphQuad<3, short> m_Quad3S[2];

    private:
        // The glyph's display kind from the owner (grey without one).
        TDisplay Display() const;
        // The copied bitmap of an outlined glyph freed, the slot keeping width and rows.
        void ReleaseSlotBitmap(FT_GlyphSlot slot, bool ownsBitmap, unsigned width, unsigned rows);
        // One quad of the current format and pass, placed by m, drawn.
        template <int D, class P>
        void EmitQuad(TGlyphQuad<D, P>& quad, const pz::Mat3<float>& m, float s, float f, const float x[2],
                      const float y[2], const pz::Envelope<float>& rect);

        TDisplayStandIn m_DisplayStandIn;
    };

    // A loader that InitFontRenderer uses in place of the built-in one while it is set (as the
    // resources' create callbacks); the host's loading or a test's stands in this way.
    using TInitCallback = std::function<bool(pz::FontRenderer&)>;
    static void SetInitCallback(const TInitCallback& callback) { InitCallback() = callback; }
    static void RemoveInitCallback() { InitCallback() = nullptr; }

    // A CFontRenderer from the platform heap, not usable for drawing before Construct; null when
    // memory runs out.
    static IFontRenderer* Produce();
    // Loads "Font.sys" and its style files beside "Fonts2.chf" of "Data\Res\Renderer" into fonts;
    // false when the range cache is missing or unreadable (silently) or a font fails (logged).
    static bool InitFontRenderer(pz::FontRenderer& fonts);

    CFontRenderer() = default;
    // Unregisters, empties the glyph cache and unloads the fonts.
    ~CFontRenderer() override;
    CFontRenderer(const CFontRenderer&) = delete;
    CFontRenderer& operator=(const CFontRenderer&) = delete;

    bool Construct(IRenderer* renderer) override;
    void Destroy() override;
    // The renderer is gone with its objects: it is forgotten untouched (no unregistering, no
    // flush), the atlas freed without a reset, so that the destructor frees only what is ours.
    void Detach();
    pz::FontRenderer* GetInternalFontRenderer() override { return &m_Internal; }
    unsigned GetTextureAtlasId() const override;
    void SetTextCoordinateRequirements(const TTextCoordinateRequirements& req) override { m_CoordReq = req; }
    const TTextCoordinateRequirements& GetTextCoordinateRequirements() const override { return m_CoordReq; }
    void SetSubPixelFactor(float factor) override { m_SubPixelFactor = factor; }
    float GetSubPixelFactor() const override { return m_SubPixelFactor; }
    bool SetDisplayParams(TDisplay type, pz::pair<float, bool> modifiers) override;
    TDisplay GetDisplayType() const override { return m_DisplayType; }
    pz::pair<double, bool> GetCustomModifiers() const override { return m_Modifiers; }
    void SetTextState(const TTextState& state) override;
    const TTextState& GetTextState() const override { return m_TextState; }
    int GetTextAscent() override;
    int GetTextDescent() override;
    int GetTextHeight() override;
    int GetTextWidth(const char16_t* text, int length, int* advances = nullptr, bool unused = false) override;
    int GetTextWidthFit(const char16_t* text, int maxWidth, int* fitCount) override;
    void DrawString(const char16_t* text, const TPosition& pos, const pz::Vec2<float>& dir, int length,
                    float width) override;
    void DrawString(const char16_t* text, const pz::Mat3<float>& m, int length) override;
    void DrawString(const char16_t* text, const TPosition& corner1, const TPosition& corner2) override;
    void ContextReset() override;

    // Loads the font set into the internal renderer and selects size 14.
    bool LoadFonts();
    // A new 1024 x 1024 alpha atlas in place of the current one; false for a null renderer or
    // when the atlas cannot be made.
    bool InitializeFontAtlas(IRenderer* renderer);
    // Selects a size and style without touching the text state (style 1 under force-bold).
    void SetFontState(uint32 size, TTextStyle style);
    // s for bold and italic, else regular.
    static TTextStyle GetFontStyle(TTextStyle s) { return s == Bold || s == Italic ? s : Regular; }
    // Makes the selected size and style the internal renderer's current font.
    void ApplyFont();

    uint32 GetSelectedFontSize() const { return m_SelectedSize; }
    uint32 GetSelectedFontStyle() const { return m_SelectedStyle; }

    static constexpr uint32 kAtlasSize = 1024;
    static constexpr uint32 kConstructedFontSize = 14;
    // Sizes are measured at 64 pixels by the rectangle form and scaled to fit.
    static constexpr uint32 kFitMeasureSize = 64;

private:
    static TInitCallback& InitCallback()
    {
        static TInitCallback callback;
        return callback;
    }
    // Releases the atlas and makes a new one; false when production or construction fails
    // (after a failed construction the new atlas stays).
    bool RenewAtlas(IRenderer* renderer);
    // The style to select for a requested one under the force-bold flag.
    uint32 SelectableStyle(uint32 style) const { return m_Modifiers.second ? uint32(Bold) : style; }

    CFontRendererInternal m_Internal;
    IRenderer* m_pRegistered = nullptr; // the renderer this object is registered with
    TTextCoordinateRequirements m_CoordReq{-32768.0f, 32767.0f, 1.0f / 1024.0f};
    float m_SubPixelFactor = 1.0f;
    TDisplay m_DisplayType = CommonDisplay;
    pz::pair<double, bool> m_Modifiers{1.0, false};
    TTextState m_TextState;
    uint32 m_SelectedSize = 0;
    uint32 m_SelectedStyle = 0;
};

} // namespace renderer
