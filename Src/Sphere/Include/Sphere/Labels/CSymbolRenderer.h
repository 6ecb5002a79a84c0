#pragma once
// The label icon atlas: every label icon is rendered once per size into one shared atlas texture
// and remembered in a small LRU cache, so that the labeller's icon draws batch into few calls.
// Beside it, the placement of one label's icon and text: where the text goes around the icon, the
// occupancy tests, fading and the queued draw commands; and the text operations other labels use.
// Render thread only, no locks.
#include <Icon/IconImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Renderer/IFontRenderer.h>
#include <Renderer/RenderingListener.h>

#include <Sphere/Labels/RenderCommand.h>

class C3DCameraView;
class Camera;
class CSphereDataCameraSpecific;
class ILabelItem;
class IRenderLayer;
class NCLabeller;
class NCScreenRenderer;
class NCTROL;
struct TSymbolProperties;
namespace icon {
class CBitmapImpl;
}
namespace pz {
class Offscreen;
}
namespace renderer {
class IRenderer;
class IFontRenderer;
class ITextureAtlas;
} // namespace renderer

// 1: every pixel is white (alpha aside) and may be tinted; 0: drawn in its own colours.
enum TIconAtlasType : uint8 { eIconColoured = 0, eIconWhite = 1 };

// The line split of one label text; the caller clears it before each use.
struct TTextSplit {
    int32 m_lineEnds[3] = {0, 0, 0}; // UTF-16 index at which each line ends (exclusive)
    int32 m_lineCount = 0;           // 0..3
    bool m_truncated = false;        // more than three lines were needed: the third gets "..."
};

class CSymbolRenderer : public pzAlloc, public renderer::IRenderingListener {
public:
    using TTextAlignment = uint8; // 3 x column + row, as the font renderer's anchor

    // Fading takes this long to bring a label in, and this long to take it out (milliseconds).
    static constexpr int64 kFadeInMs = 300;
    static constexpr int64 kFadeOutMs = 250;
    static constexpr uint32 kBoxIconUid = 4095;    // the plain box behind a text
    static constexpr uint32 kBubbleIconUid = 6070; // the round bubble of a group count
    struct TextureCacheDataA {
        pz::Envelope<float> m_textureRect; // normalised atlas coordinates, border excluded
        TIconAtlasType m_atlasType = eIconColoured;
    };

    static constexpr uint32 kAtlasSide = 512;
    static constexpr int kCacheEntries = 150;
    static constexpr uint32 kFallbackIconUid = 54002; // drawn in place of an unrenderable icon
    static constexpr uint32 kNoTexture = 0xFFFFFFFFu;

    CSymbolRenderer();
    ~CSymbolRenderer() override;
    CSymbolRenderer(const CSymbolRenderer&) = delete;
    CSymbolRenderer& operator=(const CSymbolRenderer&) = delete;

    // GL context lost: the cache is emptied and a new atlas produced.
    void ContextReset() override;

    // Neither is owned; registers as the renderer's rendering listener. Answers true.
    bool Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer);
    // Releases the current atlas, then produces and constructs a new one (none when Produce fails).
    void CreateTextureAtlas();
    void CleanTextureCache();
    NCScreenRenderer* GetScreenRenderer() { return m_screenRenderer; }
    renderer::ITextureAtlas* GetTextureAtlas() { return m_atlas; }

    // Makes sure the icon at width x height is in the atlas: the atlas texture id with the icon's
    // rectangle and type, or 0xFFFFFFFF when it can't be rendered or placed (nothing cached).
    uint32 GetTextureFromCache_Atlas(const qor::IIcon& icon, pz::Envelope<float>& textureRect,
                                     TIconAtlasType& type, int width, int height, int custom);
    // Activates the atlas with textured blending, looks the icon up and answers the atlas's
    // texture id whatever the lookup gave (the rectangle then stays as the caller set it).
    uint32 PrepareAtlasOperation(const qor::IIcon& icon, pz::Envelope<float>& textureRect, TIconAtlasType& type,
                                 int width, int height, int custom);

    // The cache key of an icon at a size (after the halving rule).
    static int64 IconKey(const qor::IIcon& icon, int width, int height, int custom);

    // ---- Icons ----
    icon::CProtofileIcon GetCityIcon(unsigned int cityType);
    // The chain's icon when it has one, else the category's; may be invalid.
    icon::CProtofileIcon GetPoiIcon(unsigned short chainId, unsigned short category, unsigned short attribute) const;
    // 2 when the icon stands on its anchor (bottom centre), else 0.
    int GetIconAlignment(unsigned int iconUid);

    // ---- Placement and queuing ----
    // Places one label's icon and text and queues their commands; true when anything was queued.
    // requireBoth: icon and text together or not at all. contentBox: the fractions of the icon
    // the text occupies (road shields), all zero for ordinary labels. properties is the label's
    // own working copy: the chosen text position and alignment, the faded alphas and colours are
    // written into it, so a style record shared by several labels must be copied per label.
    bool PrepareRenderSymbol(TSymbolProperties& properties, ILabelItem* item, NCLabeller* labeller,
                             IRenderLayer* layer, Camera* camera, C3DCameraView* view, bool requireBoth, bool fade,
                             pz::Envelope<float> contentBox);
    // Splits the text into lines and picks the first free text position; with none free the
    // rectangle and the positions stay as they were.
    void GetTextRectangleByPosition(pz::Envelope<float>& textRect, const char16_t* text,
                                    TSymbolProperties& properties, NCTROL* occupancy, TTextSplit& split,
                                    ILabelItem* item, int margin, pz::Size<float> iconAspect);
    // The point of the alignment inside rect; (2147483647, 2147483647) for an unknown alignment.
    static pz::Vec2<double>& GetLabelRenderingPosition(TTextAlignment alignment, pz::Vec2<double>& out,
                                                       pz::Envelope<float> rect);
    // The text anchor around an icon centre; a position outside 1..9 asserts and changes nothing.
    static void GetIconTextPos(uint8 position, const pz::Vec2<float>& iconCentre, float dx, float dy,
                               pz::Vec2<float>& out, TTextAlignment& alignment);
    // Direction bits of a text position (1 left, 2 right, 4 centred, 8 above, 16 below); 0 else.
    static uint8 GetPoiTextDirFlags(uint8 position);

    // ---- Text operations ----
    // Appends the words (cut at runs of spaces and ';') and answers their count; two words of
    // which one has at most 3 characters stay one word, the whole text.
    static int GetNumberOfWords(const char16_t* text, pz::vector<pz::StringW>& words);
    // Replaces the words by lines of about targetWidth (0: from width and the word count); never
    // starts a line with a word of 3 characters or fewer.
    void BalanceNameMultipleLines(int width, pz::vector<pz::StringW>& words, int wordCount, bool fontFlag,
                                  unsigned int targetWidth);
    // Draws a symbol's text at once; false (nothing drawn) when a line leaves the viewport, hits
    // the mask, or there are more than 5 lines.
    bool DrawSymbolText(const char16_t* text, TSymbolProperties& properties, const pz::Envelope<float>& iconRect,
                        pz::Envelope<float>& textRect, NCTROL* occupancy, pz::Vec2<float> direction);
    // The bounding box of rect turned by angle degrees about its centre.
    static void RotateRectangle(pz::Envelope<double> rect, pz::Envelope<double>& out, int angle);

    // ---- Fading (times in ms of the labeller's clock, -1 unset) ----
    static bool DoFading(bool& fadingOut, long now, long& referenceTime, long& endTime, uint8& alpha,
                         CSphereDataCameraSpecific* sphere, uint8 maxAlpha);
    static bool CheckAndStartFade(long& endTime, long& now, bool start, uint8& alpha, uint8 maxAlpha);
    static bool CheckAndStartFadeIn(long& startTime, long now, bool running, uint8& alpha, uint8 maxAlpha);

    // ---- Group bubble ----
    // Queues a round bubble with a count; its screen square, or (0, 0, 0, 0) when not all on screen.
    pz::Envelope<int> DisplayGroupIcon(const pz::StringW& countText, const pz::Vec2<float>& centre,
                                       const TSymbolProperties& properties, NCLabeller* labeller);

private:
    using TCache = pz::data_cache<TextureCacheDataA, 1, int64, pz::_cache_hfnct<int64>>;

    // Renders the icon (or the fallback) into a transparent-white 32-bit image; false when neither
    // could be drawn.
    static bool RenderIcon(const qor::IIcon& icon, int width, int height, int nCustom, icon::CBitmapImpl& image);
    // The bordered copy handed to the atlas; false when the atlas refuses it.
    bool AddToAtlas(const pz::Offscreen& image, int64 key, TCache::iterator& entry);

    // The text's width in pixels through the font renderer; 0 without one.
    float TextWidth(const char16_t* text, int count = -1) const;
    // The icon command's clone, released by its deleter.
    static pz::shared_ptr<qor::IIcon> CloneIcon(const qor::IIcon& icon);

    NCScreenRenderer* m_screenRenderer = nullptr;
    renderer::IRenderer* m_renderer = nullptr;
    renderer::IFontRenderer* m_fontRenderer = nullptr;
    renderer::ITextureAtlas* m_atlas = nullptr;
    TCache m_cache;
    // Scratch of the text lines drawn around an icon.
    float m_lineWidths[5] = {};
    pz::Envelope<float> m_lineRects[5];
};
