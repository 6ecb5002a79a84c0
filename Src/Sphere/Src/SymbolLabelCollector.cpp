// Symbol labels: a component's slots follow the tile's symbols in order. A slot whose label lost
// its symbol is removed, one holding another symbol's label gets an empty slot before it, so an
// unchanged tile costs one weak-reference comparison per symbol.
#include <Sphere/Labels/SymbolGroupDSLabelCollector.h>
#include <Sphere/Labels/SymbolLabelCollector.h>

#include <DataProvider/SymbolDataProvider.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/SymbolLabel.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <functional>

namespace symbolcollector_detail {

using CSymbolTile = dp::CSymbolDataProvider::CSymbolTile;
using TSymbol = CSymbolTile::CSymbol;
using TMakeLabel = std::function<CSymbolLabel*(const pz::shared_ptr<TSymbol>&, IRenderLayer*)>;

constexpr long kValueLayerId = 1;


// Under the collection lock: the slot at cursor made ready for symbol (see the file's head).
void AlignSlot(pz::vector<ILabelItem*>& slots, std::size_t cursor, const TSymbol* symbol)
{
    // Dead labels are removed until the cursor meets a live one, an empty slot or the end. An
    // empty slot stops the loop and is reused as it is. With slots [A, dead, C] and the cursor at
    // 1, the dead label goes and C moves to 1.
    while (cursor < slots.size() && slots[cursor]) {
        // The cast relies on every filled slot of a symbol component holding a CSymbolLabel, which
        // is the type TMakeLabel returns.
        CSymbolLabel* label = static_cast<CSymbolLabel*>(slots[cursor]);
        if (label->Lock())
            break;
        // The slots own their labels through raw pointers, so the label must be deleted before
        // erase drops the pointer.
        delete label;
        slots.erase(slots.begin() + std::ptrdiff_t(cursor));
    }
    // Afterwards slots[cursor] exists and is either null or this symbol's own label. With [A, C]
    // and a new symbol B at cursor 1, the slots become [A, null, C], and C is met again at cursor
    // 2.
    if (cursor == slots.size())
        slots.push_back(nullptr);
    else if (slots[cursor] && !static_cast<CSymbolLabel*>(slots[cursor])->Shows(symbol))
        slots.insert(slots.begin() + std::ptrdiff_t(cursor), nullptr);
}

// Walks the tile's symbols once and gives the labeller a label for each one that has a 3D point
// and passes the visibility test. Only make differs between the two collectors.
void Collect(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view, NCLabeller* labeller,
             pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer, bool skipVisibilityTest, const TMakeLabel& make)
{
    CSymbolTile* symbols = symbollabels::SymbolTileOf(tile.get());
    IStyleContainer* style = symbollabels::FirstStyle(layer);
    // The order of the tests matters: layer is dereferenced only after a style was found for it.
    if (!component || !labeller || !symbols || !style || !layer->m_pSphere || !layer->m_pCameraSpecific)
        return;
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    const bool is3D = state->Is3DMap();
    if (!symbollabels::InZoomRange(style, unsigned(state->GetMapZoomRange())))
        return;
    CLayerSymbol* symbolLayer = dynamic_cast<CLayerSymbol*>(layer);
    // The access value ties the later count, item and release calls together. From here on every
    // way out has to pass DoneItemsAccess, which is why the loop uses continue and never returns.
    const uint32 access =
        symbols->PrepareItemsAccess(state, symbolLayer ? symbolLayer->GetCustomization() : nullptr, layer);
    if (is3D)
        state->GetMinimumElevation((unsigned long)symbols->m_id);
    unsigned int layerId = 0;
    style->GetUInt32Value(kValueLayerId, layerId);

    const uint32 count = symbols->GetItemsCount(access);
    TComponentLabels* entry = labeller->AcquireComponentLabels(component, count);
    if (!entry) {
        symbols->DoneItemsAccess(access);
        return;
    }
    // The cursor advances only when a label is handed over, so it can fall behind index: the slot
    // of a skipped symbol is offered to the next one.
    std::size_t cursor = 0;
    for (uint32 index = 0; index < count; ++index) {
        const pz::shared_ptr<TSymbol> symbol = symbols->GetItemAt(index, access);
        if (!symbol)
            continue;
        ILabelItem* slot = nullptr;
        {
            pz::ThreadSyncLock lock(labeller->GetCollectSync());
            AlignSlot(entry->m_labels, cursor, symbol.get());
            slot = entry->m_labels[cursor];
        }
        const pz::Vec2<int> position = symbol->GetPos();
        pz::Vec3<double> point(0.0, 0.0, 0.0);
        // An unchanged position with a clear position state lets the stored 3D point be used
        // again, without a new elevation lookup.
        if (slot && slot->GetPos2D() == position && slot->GetPositionState() == 0) {
            point = slot->m_point3D;
        } else {
            // No elevation known yet: skipped without taking the slot.
            if (!ComputeLabelPoint3D(*layer->m_pSphere, state, position, point))
                continue;
            // Storing the new point and clearing the state bits lets the next pass take the short
            // way above.
            if (slot) {
                slot->m_position = position;
                slot->m_point3D = point;
                slot->m_flags = uint8(slot->m_flags & ~ILabelItem::ePositionStateMask);
            }
        }
        // Without a view nothing counts as visible, unless the caller has switched the test off.
        if (!skipVisibilityTest && (!view || !view->IsPointVisible(point)))
            continue;
        // Labels are made only after the visibility test, so hidden symbols cost no allocation.
        if (!slot) {
            CSymbolLabel* made = make(symbol, layer);
            if (!made)
                continue;
            made->m_layerId = layerId;
            made->m_position = position;
            made->m_point3D = point;
            // Making the label needs no lock, only storing it does. The store relies on slot
            // cursor still being the empty one AlignSlot left.
            pz::ThreadSyncLock lock(labeller->GetCollectSync());
            entry->m_labels[cursor] = made;
            slot = made;
        }
        labeller->AddVisibleItem(slot, entry);
        ++cursor;
    }
    {
        pz::ThreadSyncLock lock(labeller->GetCollectSync());
        // Slots past the item count are surplus: with 3 items and 5 slots, slots 3 and 4 are
        // deleted. Empty slots need no test, as deleting null does nothing, and the size check
        // keeps resize from growing the vector.
        for (std::size_t i = count; i < entry->m_labels.size(); ++i)
            delete entry->m_labels[i];
        if (entry->m_labels.size() > count)
            entry->m_labels.resize(count);
    }
    symbols->DoneItemsAccess(access);
}

} // namespace symbolcollector_detail

void CSymbolLabelCollector::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                                 NCLabeller* labeller, pz::shared_ptr<dp::ITile>& tile,
                                                 IRenderLayer* layer, bool skipVisibilityTest)
{
    symbolcollector_detail::Collect(component, view, labeller, tile, layer, skipVisibilityTest,
                                    [](const pz::shared_ptr<symbolcollector_detail::TSymbol>& symbol, IRenderLayer*) {
                                        return new CSymbolLabel(symbol);
                                    });
}

void CSymbolGroupDSLabelCollector::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component,
                                                        C3DCameraView* view, NCLabeller* labeller,
                                                        pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer,
                                                        bool skipVisibilityTest)
{
    // The group label also receives the layer, which the plain symbol label does without.
    symbolcollector_detail::Collect(
        component, view, labeller, tile, layer, skipVisibilityTest,
        [](const pz::shared_ptr<symbolcollector_detail::TSymbol>& symbol, IRenderLayer* owner) -> CSymbolLabel* {
            return new CSymbolGroupDSLabel(symbol, owner);
        });
}
