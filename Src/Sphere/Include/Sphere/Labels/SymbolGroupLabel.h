#pragma once
// A group of symbols that came close on the screen: drawn as its head symbol with a bubble
// counting the group, kept in the labeller's group list from frame to frame while its square
// stays clear of earlier groups and its head exists. Its children are rebuilt every collection.
#include <DataProvider/SymbolDataProvider.h>
#include <Sphere/Labels/ILabelItem.h>

class CLayerSymbolGroup;

class CSymbolGroupLabel : public IGroupLabel {
public:
    using TSymbol = dp::CSymbolDataProvider::CSymbolTile::CSymbol;

    // Made as a shared object. The text is the symbol's (an assertion is logged without one).
    CSymbolGroupLabel(const pz::shared_ptr<TSymbol>& head, const pz::weak_ptr<CLayerSymbolGroup>& layer);

    // The layer argument is not used: group labels draw with the layer they keep. False when the
    // head or the layer is gone, the point is off the view or faces away, or nothing was placed.
    bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) override;
    bool IsSelectable() const override { return true; }
    // The head symbol; null once it is gone.
    dp::ITileObject* GetTileObject() override;
    // (0, 0) once the head is gone.
    pz::Vec2<int> GetPos2D() override;
    bool IsExpired() const override;
    // The source and parameter id of the layer's provider; -1 without layer or stash, 0 without
    // provider.
    int GetDataProviderID() override;
    int GetDataParamId() override;

private:
    pz::weak_ptr<CLayerSymbolGroup> m_layer;
    pz::weak_ptr<TSymbol> m_head;
};
