/*
 * Turns symbols into placed labels and holds helpers that the group label and the collector share.
 * A label keeps a weak reference to its symbol; PrepareForRender locks it, offers the symbol to
 * the data provider, then copies the style's properties for the zoom level, adjusts them and asks
 * the symbol renderer to place the result. The variant with a count runs the same base path and
 * adds the number. Properties are cached in the layer per style and level, so labels of one style
 * share them.
 */
#include <Sphere/Labels/SymbolLabel.h>

#include <DataProvider/DataProvider.h>
#include <Icon/IconImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/NCTROL.h>
#include <Sphere/Labels/VisualStringHandling.h>
#include <Sphere/Layers/GraphicStash.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <algorithm>
#include <cstdio>

namespace symbollabel_detail {

constexpr int kPolicySkipTests = 2;
constexpr int kPolicyIgnorePlacement = 3;
// Kind of the provider's exception question for a single symbol.
constexpr uint32 kExceptionSymbol = 1;

// A heap string of the visual-order helpers as a label text; the logical text when it gives none.
pz::StringW Converted(char16_t* visual, const char16_t* logical)
{
    // Takes over visual: the text is built before the buffer is freed, and the caller must not use
    // the buffer afterwards.
    pz::StringW text(visual ? visual : (logical ? logical : u""));
    if (visual)
        pz::HeapFree(visual);
    return text;
}

const ILayerCustomization* CustomizationOf(IRenderLayer* layer)
{
    CLayerSymbol* symbols = dynamic_cast<CLayerSymbol*>(layer);
    return symbols ? symbols->GetCustomization() : nullptr;
}

dp::CDataProvider* ProviderOf(IRenderLayer* layer)
{
    return layer && layer->m_pStash ? layer->m_pStash->GetDataProvider() : nullptr;
}

} // namespace symbollabel_detail

using namespace symbollabel_detail;

void symbollabels::ApplyStyleIcon(TSymbolProperties& properties, IRenderLayer* layer, int zoom,
                                  pz::shared_ptr<icon::CProtofileIcon>& holder)
{
    // holder keeps the icon alive behind the raw m_icon, so it must outlast every use of
    // properties. Without a style icon, m_icon stays as it was. layer must not be null here,
    // although FirstStyle accepts that.
    holder = CLayerUtils::GetStyleIcon(FirstStyle(layer), zoom, layer->m_pCameraSpecific);
    if (holder)
        properties.m_icon = holder.get();
}

void symbollabels::ApplyOverlapPolicy(TSymbolProperties& properties, int policy, bool iconIgnores)
{
    // Policy 3 turns the ignore flags on and leaves those already set as they are; the icon's is
    // turned on only when iconIgnores is true.
    if (policy == kPolicyIgnorePlacement) {
        if (!properties.m_iconIgnorePlacement && iconIgnores)
            properties.m_iconIgnorePlacement = 1;
        if (!properties.m_textIgnorePlacement)
            properties.m_textIgnorePlacement = 1;
    }
    // Assigned whatever the policy, so an earlier value in properties does not survive: only
    // policy 2 gives 1.
    properties.m_skipPlacementTests = policy == kPolicySkipTests ? 1 : 0;
}

bool symbollabels::InZoomRange(IStyleContainer* style, unsigned int zoom)
{
    constexpr long kValueMinZoom = 52;
    constexpr long kValueMaxZoom = 53;
    constexpr unsigned int kDefaultMaxZoom = 17;
    unsigned int low = 0;
    unsigned int high = kDefaultMaxZoom;
    style->GetUInt32Value(kValueMinZoom, low);
    // A missing or zero maximum means 17, and both ends count: minimum 5 with maximum 0 shows
    // zooms 5 to 17. high is set again after a failed read because the read may have put 0 in it.
    if (!style->GetUInt32Value(kValueMaxZoom, high) || high == 0)
        high = kDefaultMaxZoom;
    return low <= zoom && zoom <= high;
}

void symbollabels::ShowCount(int count, const TSymbolProperties& properties, NCLabeller* labeller)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    // Screen y grows downwards, so the count sits at the icon's upper right corner: size 24 at
    // (100, 80) gives (112, 68).
    const float half = float(properties.m_iconSize / 2.0);
    const pz::Envelope<int> shown = labeller->GetSymbolRenderer()->DisplayGroupIcon(
        pz::StringW(text), pz::Vec2<float>(float(properties.m_position.x) + half, float(properties.m_position.y) - half),
        properties, labeller);
    if (shown != pz::Envelope<int>(0, 0, 0, 0, false) && labeller->GetTrol())
        labeller->GetTrol()->Add(shown);
}

bool symbollabels::ProviderHandles(IRenderLayer* layer, const dp::ITileObject& item, uint32 kind, int first,
                                   NCLabeller* labeller, int32& iconSize)
{
    dp::CDataProvider* provider = ProviderOf(layer);
    // The provider may change both numbers; the larger one, times the pixel ratio, becomes the
    // icon size. Sizes 24 and 30 at ratio 2 give 60. If the provider declines, iconSize is left
    // alone.
    int sizes[2] = {first, 0};
    if (!provider || !provider->ApplyDataProcessExceptions(item, kind, sizes))
        return false;
    iconSize = std::max(sizes[0], sizes[1]) * labeller->GetPixelRatio();
    return true;
}

dp::CSymbolDataProvider::CSymbolTile* symbollabels::SymbolTileOf(dp::ITile* tile)
{
    // A combo tile is swapped for its symbol tile first; the cast then gives null for a null tile
    // or one of another kind.
    if (tile && tile->IsCombo())
        tile = static_cast<dp::IComboTile*>(tile)->ToSymbolTile();
    return dynamic_cast<dp::CSymbolDataProvider::CSymbolTile*>(tile);
}

IStyleContainer* symbollabels::FirstStyle(IRenderLayer* layer)
{
    const pz::vector<IStyleContainer*>* styles = layer ? layer->GetStyles() : nullptr;
    return styles && !styles->empty() ? (*styles)[0] : nullptr;
}

int symbollabels::ZoomOf(IRenderLayer* layer)
{
    // Clamped so that the result can index the per-level cache; without camera state it is 0.
    const int zoom = layer && layer->m_pCameraSpecific ? layer->m_pCameraSpecific->GetMapZoomRange() : 0;
    return std::max(0, std::min(zoom, int(IRenderLayer::kLevelCount) - 1));
}

const TSymbolProperties* symbollabels::CachedProperties(IRenderLayer* layer, int zoom, int dpi)
{
    // FirstStyle gives null for a null layer, so the test below also covers the use of layer after
    // it.
    IStyleContainer* style = FirstStyle(layer);
    if (!style)
        return nullptr;
    IRenderLayer::TLabelLevels& levels = layer->GetLabelProperties()[style];
    if (levels.size() < IRenderLayer::kLevelCount)
        levels.resize(IRenderLayer::kLevelCount);
    const std::size_t level = std::size_t(std::max(0, std::min(zoom, int(IRenderLayer::kLevelCount) - 1)));
    // Filled on first use, with the flag in first as the mark. dpi is not part of the key: an
    // entry keeps the dpi of the call that filled it.
    if (!levels[level].first) {
        CLayerUtils::GetSymbolProperties(levels[level].second, style, int(level), dpi);
        levels[level].first = true;
    }
    // Points into the layer's cache: valid while the style's entry stays there, as this method
    // resizes the vector only while it is too short.
    return &levels[level].second;
}

CSymbolLabel::CSymbolLabel(const pz::shared_ptr<TSymbol>& symbol) : m_symbol(symbol)
{
    const char16_t* text = symbol ? symbol->GetText() : nullptr;
    m_text = Converted(text ? CVisualStringHandling::GetVisualString(text) : nullptr, text);
}

bool CSymbolLabel::Shows(const TSymbol* symbol) const
{
    const pz::shared_ptr<TSymbol> own = m_symbol.lock();
    // Without the test of own, an expired label would match a null symbol.
    return own && own.get() == symbol;
}

bool CSymbolLabel::IsSelectable() const
{
    const pz::shared_ptr<TSymbol> symbol = m_symbol.lock();
    return symbol && symbol->IsSelectable();
}

bool CSymbolLabel::IsForceRenderLastFlag() const
{
    const pz::shared_ptr<TSymbol> symbol = m_symbol.lock();
    return symbol && symbol->GetOverlapPolicy() == kPolicyIgnorePlacement;
}

pz::pair<float, float> CSymbolLabel::GetIconAspectRatio()
{
    const pz::shared_ptr<TSymbol> symbol = m_symbol.lock();
    const icon::CProtofileIcon* icon = symbol ? symbol->GetIcon() : nullptr;
    if (!icon)
        return pz::pair<float, float>(1.0f, 1.0f);
    const std::pair<float, float> ratio = icon->GetAspectRatio();
    return pz::pair<float, float>(ratio.first, ratio.second);
}

int CSymbolLabel::GetPriority() const
{
    const pz::shared_ptr<TSymbol> symbol = m_symbol.lock();
    return symbol ? symbol->GetLabelPriority() : 0;
}

dp::ITileObject* CSymbolLabel::GetTileObject()
{
    // The tile holds the symbol while its label is collected; the pointer is not kept.
    const pz::shared_ptr<TSymbol> symbol = m_symbol.lock();
    return symbol.get();
}

pz::Vec2<int> CSymbolLabel::GetPos2D()
{
    const pz::shared_ptr<TSymbol> symbol = m_symbol.lock();
    return symbol ? symbol->GetPos() : pz::Vec2<int>(0, 0);
}

bool CSymbolLabel::PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer)
{
    const pz::shared_ptr<TSymbol> symbol = m_symbol.lock();
    if (!symbol || !view || !labeller || !layer || !labeller->GetSymbolRenderer())
        return false;
    // When the provider takes the symbol, the label counts as prepared without a renderer call,
    // and the text and fade times stay untouched.
    if (symbollabels::ProviderHandles(layer, *symbol, kExceptionSymbol, 0, labeller, m_iconSize))
        return true;
    const char16_t* text = symbol->GetText();
    m_text = Converted(text ? CVisualStringHandling::GetVisualString_Nodes(text) : nullptr, text);

    const pz::Vec2<double> screen = view->TransformToScreen(m_point3D, nullptr);
    const int zoom = symbollabels::ZoomOf(layer);
    const TSymbolProperties* cached = symbollabels::CachedProperties(layer, zoom, labeller->GetDPI());
    if (!cached)
        return false;
    // A copy, because the cached entry serves other labels of the same style and level, while the
    // changes below belong to this symbol.
    TSymbolProperties properties(*cached);
    if (const ILayerCustomization* customization = CustomizationOf(layer))
        customization->UpdateProperties(*symbol, unsigned(zoom), properties);
    properties.m_position = screen;
    // Comes after the customization and so replaces any icon it set; a style icon in turn replaces
    // the symbol's.
    properties.m_icon = const_cast<icon::CProtofileIcon*>(symbol->GetIcon());
    symbollabels::ApplyOverlapPolicy(properties, symbol->GetOverlapPolicy(), true);
    pz::shared_ptr<icon::CProtofileIcon> styleIcon;
    symbollabels::ApplyStyleIcon(properties, layer, zoom, styleIcon);

    // Icon and text are required together only if both are there to show and neither ignores
    // placement. This has to follow ApplyOverlapPolicy, whose policy 3 sets the text flag and so
    // makes it false.
    const bool requireBoth = properties.m_icon && properties.m_icon->IsValid() && !m_text.IsEmpty() &&
                             properties.m_showText && !properties.m_iconIgnorePlacement &&
                             !properties.m_textIgnorePlacement;
    const bool fade = symbol->IsFading();
    if (!fade) {
        // Shown at full alpha at once: no fade is running or pending.
        m_flags = uint8(m_flags & ~eFadingOut);
        properties.m_fadingOut = false;
        m_fadeInTime = 0;
        m_fadeOutTime = 0;
    }
    // Copied after the reset above, so a symbol that does not fade passes zeros.
    properties.m_fadeInTimeCopy = m_fadeInTime;
    properties.m_fadeOutTimeCopy = m_fadeOutTime;
    properties.m_checkSameText = symbol->AllowTSOLFilter();
    const bool placed = labeller->GetSymbolRenderer()->PrepareRenderSymbol(
        properties, this, labeller, layer, camera, view, requireBoth, fade,
        pz::Envelope<float>(0.0f, 0.0f, 0.0f, 0.0f, false));
    if (!placed)
        m_lastTextPosition = 0;
    return placed;
}

CSymbolGroupDSLabel::CSymbolGroupDSLabel(const pz::shared_ptr<TSymbol>& symbol, IRenderLayer* layer)
    : CSymbolLabel(symbol), m_pLayer(layer), m_countSymbol(symbol)
{
    // Replaces the visual text stored by the base constructor with the logical one; the base
    // PrepareForRender converts it anew.
    const char16_t* text = symbol ? symbol->GetText() : nullptr;
    m_text = pz::StringW(text ? text : u"");
}

int CSymbolGroupDSLabel::GetPriority() const
{
    const pz::shared_ptr<TSymbol> symbol = m_countSymbol.lock();
    // 255 once the symbol is gone, where the base class gives 0.
    return symbol ? symbol->GetLabelPriority() : 255;
}

bool CSymbolGroupDSLabel::PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller,
                                           IRenderLayer* layer)
{
    const pz::shared_ptr<TSymbol> symbol = m_countSymbol.lock();
    // The layer given at construction wins; it is a raw pointer, so that layer must outlive the
    // label. The base call below still gets the parameter.
    IRenderLayer* own = m_pLayer ? m_pLayer : layer;
    if (!symbol || !own || !view || !labeller || !labeller->GetSymbolRenderer())
        return false;
    const int zoom = symbollabels::ZoomOf(own);
    TSymbolProperties bubble;
    const icon::CProtofileIcon* icon = symbol->GetIcon();
    if (icon && icon->IsValid())
        bubble.m_icon = const_cast<icon::CProtofileIcon*>(icon);
    CLayerUtils::GetSymbolProperties(bubble, symbollabels::FirstStyle(own), zoom, labeller->GetDPI());
    pz::shared_ptr<icon::CProtofileIcon> styleIcon;
    symbollabels::ApplyStyleIcon(bubble, own, zoom, styleIcon);
    bubble.m_position = view->TransformToScreen(m_point3D, nullptr);
    bubble.m_textPosition = 1;
    symbollabels::ApplyOverlapPolicy(bubble, symbol->GetOverlapPolicy(), true);
    if (const ILayerCustomization* customization = CustomizationOf(own))
        customization->UpdateProperties(*symbol, unsigned(zoom), bubble);
    CSphereDataCameraSpecific* state = own->m_pCameraSpecific;
    // Tested before the base call, so a symbol hidden in 3D gets neither icon nor count.
    if (state && state->Is3DMap() && !state->GetDepthTest(bubble.m_position, m_point3D, view, camera))
        return false;

    const int count = int(symbol->GetCount());
    // bubble serves the depth test and the count; the symbol itself is placed by the base class
    // with properties of its own. A count of 1 shows no number.
    const bool placed = CSymbolLabel::PrepareForRender(view, camera, labeller, layer);
    if (placed && count > 1)
        symbollabels::ShowCount(count, bubble, labeller);
    return placed;
}
