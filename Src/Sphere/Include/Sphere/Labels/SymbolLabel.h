#pragma once
// The labels of symbol layers: one per symbol of a data tile, following its symbol by a weak
// reference (the label never keeps it alive; every call answers a "gone" value once it went).
// The data-source group label also shows the count its provider gave the symbol.
#include <DataProvider/SymbolDataProvider.h>
#include <Sphere/Labels/ILabelItem.h>
#include <Sphere/Labels/LabelRecords.h>

class IStyleContainer;
namespace icon {
class CProtofileIcon;
}

class CSymbolLabel : public ISelectableLabel {
public:
    using TSymbol = dp::CSymbolDataProvider::CSymbolTile::CSymbol;

    // The text is the visual-order form of the symbol's text (or the text itself when that gives
    // nothing).
    explicit CSymbolLabel(const pz::shared_ptr<TSymbol>& symbol);

    // Places the icon and text through the symbol renderer; false when the symbol is gone or
    // nothing was queued. A provider that handles the symbol itself makes it true, queuing nothing.
    bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) override;
    bool IsSelectable() const override;
    // The symbol draws regardless of other labels (overlap policy 3).
    bool IsForceRenderLastFlag() const override;
    pz::pair<float, float> GetIconAspectRatio() override;
    int GetPriority() const override;
    dp::ITileObject* GetTileObject() override;
    // (0, 0) once the symbol is gone.
    pz::Vec2<int> GetPos2D() override;

    pz::shared_ptr<TSymbol> Lock() const { return m_symbol.lock(); }
    bool Shows(const TSymbol* symbol) const;

protected:
    pz::weak_ptr<TSymbol> m_symbol;
};

// A symbol of a provider that groups its symbols itself: the symbol's count, when above 1, in a
// bubble at the icon's top-right corner.
class CSymbolGroupDSLabel : public CSymbolLabel {
public:
    // The layer outlives its labels. The text is the symbol's own, unconverted.
    CSymbolGroupDSLabel(const pz::shared_ptr<TSymbol>& symbol, IRenderLayer* layer);

    bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) override;
    // 255 once the symbol is gone, so that a vanishing group is not placed under its neighbours.
    int GetPriority() const override;

private:
    IRenderLayer* m_pLayer; // not owned
    pz::weak_ptr<TSymbol> m_countSymbol;
};

namespace symbollabels {

// The symbol renderer's record of the layer's first style at zoom, from the layer's per-zoom
// records (filled on a miss). Null when the layer has no style.
const TSymbolProperties* CachedProperties(IRenderLayer* layer, int zoom, int dpi);

// The symbol tile of a data tile (a combined tile's own), or null.
dp::CSymbolDataProvider::CSymbolTile* SymbolTileOf(dp::ITile* tile);

// The layer's first style container, or null.
IStyleContainer* FirstStyle(IRenderLayer* layer);

// Whether zoom lies in the style's range (52 lowest, 53 highest; 53 absent or 0: up to 17).
bool InZoomRange(IStyleContainer* style, unsigned int zoom);

// Queues the count bubble at the icon's top-right corner of properties and reserves its square.
void ShowCount(int count, const TSymbolProperties& properties, NCLabeller* labeller);

// The view's zoom level of the layer, clamped to the per-zoom records.
int ZoomOf(IRenderLayer* layer);

// The style's own icon replaces the properties' icon when the view has its bytes; holder keeps it
// until the symbol renderer has taken its copy.
void ApplyStyleIcon(TSymbolProperties& properties, IRenderLayer* layer, int zoom,
                    pz::shared_ptr<icon::CProtofileIcon>& holder);

// Policy 3 makes icon and text ignore placement, policy 2 (only) skips the placement tests.
void ApplyOverlapPolicy(TSymbolProperties& properties, int policy, bool iconIgnores);

// Whether the layer's provider handles the item itself (kind 1 a symbol, 2 a group, asked with
// (first, 0)); then iconSize becomes the larger size it answered times the pixel ratio.
bool ProviderHandles(IRenderLayer* layer, const dp::ITileObject& item, uint32 kind, int first,
                     NCLabeller* labeller, int32& iconSize);

} // namespace symbollabels
