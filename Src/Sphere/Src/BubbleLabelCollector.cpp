// Bubble labels. A plain layer keeps one slot per item index of a component. A tracking layer
// keeps one bubble: its entry is the last the labeller got for the tracked component, and the
// bubble is rebuilt from the frame's gathered components only when its item stops being visible.
#include <Sphere/Labels/BubbleLabelCollector.h>

#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/BubbleLabel.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/SymbolLabel.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerBubble.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

namespace bubblecollector_detail {

using TBubbleSymbol = dp::CBubbleSymbolDataProvider::CBubbleSymbolTile::CBubbleSymbol;
using TItemTile = dp::CSymbolDataProvider::CSymbolTile;

constexpr long kValueLayerId = 1;
// Levels up to this one show the globe whole: the far side must be culled.
constexpr uint32 kFarSideLevel = 8;


// Shares ownership with the item through the aliasing constructor, so a held bubble symbol keeps
// its item alive although the pointer has another type. A null item or an item of another kind
// gives an empty pointer, which callers must test.
pz::shared_ptr<TBubbleSymbol> AsBubble(const pz::shared_ptr<TItemTile::CSymbol>& item)
{
    TBubbleSymbol* bubble = dynamic_cast<TBubbleSymbol*>(item.get());
    return bubble ? pz::shared_ptr<TBubbleSymbol>(item, bubble) : pz::shared_ptr<TBubbleSymbol>();
}

// Stays 0 for a layer without a style.
uint32 LayerIdOf(IRenderLayer* layer)
{
    unsigned int id = 0;
    if (IStyleContainer* style = symbollabels::FirstStyle(layer))
        style->GetUInt32Value(kValueLayerId, id);
    return id;
}

// The item's point on the globe if it passes the tests of a tracked bubble: terrain known, facing
// the camera on the whole-globe levels, inside the view.
bool TrackedPoint(IRenderLayer* layer, C3DCameraView* view, Camera* camera, uint32 tileLevel,
                  const TBubbleSymbol& symbol, pz::Vec3<double>& point)
{
    // May be null: the terrain step is then left out and the point stays on the unit sphere.
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    const pz::Vec2<int> position = symbol.GetPos();
    point = layer->m_pSphere->TransformShiftedToCartesian(position);
    if (state && state->Is3DMap()) {
        const int elevation = state->GetElevationOnPoint(position, eElevationOnPointNearestVertexRaised, false);
        // The lowest int marks an unknown elevation. Used as a height it would give 1.0 - 10.5, a
        // negative length, so the item is rejected instead.
        if (elevation == int(0x80000000))
            return false;
        // Raises the point from the unit sphere by the elevation in 1/32 m: 3200, or 100 m, gives
        // a length of about 1.0000157. This has to precede the view test, which must see the
        // raised point.
        point.SetLength(1.0 + elevation * 4.905038455501491e-9);
    }
    if (tileLevel <= kFarSideLevel && !layer->m_pSphere->IsNormalFrontFacing(point, camera))
        return false;
    return view->IsPointVisible(point);
}

// The level is read from the low 32 bits of the 64-bit tile id, the form that TTileIdOps takes.
uint32 TileLevelOf(const IGraphicComponent& component)
{
    return qttools::TTileIdOps::GetLevel(uint32(component.m_tileId & 0xFFFFFFFFu));
}

// Linear search that compares live components. Locking first means that an entry whose component
// has died cannot match by a reused address. The result points to the list's own entry and is null
// when there is none.
TComponentLabels* EntryOf(NCLabeller& labeller, const IGraphicComponent* component)
{
    for (TComponentLabels* entry : labeller.GetLabelsList()) {
        const pz::shared_ptr<IGraphicComponent> locked = entry->m_component.lock();
        if (locked && locked.get() == component)
            return entry;
    }
    return nullptr;
}

} // namespace bubblecollector_detail

// Takes one of two routes. A tracking layer just notes the component for FinishCollecting, while a
// plain layer fills the component's label slots here and reports the visible ones to the labeller.
void CBubbleLabelCollector::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                                 NCLabeller* labeller, pz::shared_ptr<dp::ITile>& tile,
                                                 IRenderLayer* layer, bool)
{
    using namespace bubblecollector_detail;
    // The cast also covers a null layer: it then gives null, and the test below stops before the
    // layer is dereferenced.
    CLayerBubble* bubbles = dynamic_cast<CLayerBubble*>(layer);
    TItemTile* items = symbollabels::SymbolTileOf(tile.get());
    if (!component || !labeller || !bubbles || !items || !layer->m_pCameraSpecific)
        return;
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    if (TBubbleTracking* tracking = bubbles->GetTracking()) {
        // Items are read once, in FinishCollecting; here the component is only noted.
        const uint32 access = items->PrepareItemsAccess(state, bubbles->GetCustomization(), layer);
        {
            // This lock guards the insertion into the layer's one shared set. FinishCollecting
            // walks and clears that set without taking the lock, so it must run after the frame's
            // collecting has ended.
            pz::ThreadSyncLock lock(labeller->GetCollectSync());
            tracking->m_components.insert(component);
        }
        items->DoneItemsAccess(access);
        return;
    }
    IStyleContainer* style = symbollabels::FirstStyle(layer);
    // Leaves before the items are prepared, so no matching DoneItemsAccess is owed on this path.
    if (!style || !symbollabels::InZoomRange(style, unsigned(state->GetMapZoomRange())))
        return;
    const uint32 layerId = LayerIdOf(layer);
    // The value returned here goes with the item reads and must be handed back to DoneItemsAccess.
    // The loop below skips items with continue rather than returning, so that the closing call is
    // reached.
    const uint32 access = items->PrepareItemsAccess(state, bubbles->GetCustomization(), layer);
    const uint32 count = items->GetItemsCount(access);
    // Asks for count slots, because the item index addresses m_labels directly. A null entry ends
    // the loop before its first pass, and the access is still closed.
    TComponentLabels* entry = labeller->AcquireComponentLabels(component, count);
    for (uint32 index = 0; entry && index < count; ++index) {
        const pz::shared_ptr<TBubbleSymbol> symbol = AsBubble(items->GetItemAt(index, access));
        if (!symbol)
            continue;
        const pz::Vec2<int> position = symbol->GetPos();
        // A single point is tested as an envelope of zero size, with the position as both corners.
        if (!state->IsEnvelopeVisible((unsigned long)items->m_id,
                                      pz::Envelope<int>(position.x, position.y, position.x, position.y, false), view))
            continue;
        ILabelItem*& slot = entry->m_labels[index];
        // A slot follows its index: when another item took the index, the old bubble would show
        // nothing (its item gone) or the old item, and the new one never.
        if (slot && slot->GetTileObject() != symbol.get()) {
            // Deleted and cleared together, so that the slot does not keep a dangling pointer and
            // the next test builds the new label.
            delete slot;
            slot = nullptr;
        }
        // An existing label for the same item is reused from frame to frame. The empty vector is
        // the candidate list, which a plain bubble does not use.
        if (!slot)
            slot = new CBubbleLabel(symbol, pz::vector<pz::Vec3<double>>(), layerId);
        if (slot)
            labeller->AddVisibleItem(slot, entry);
    }
    items->DoneItemsAccess(access);
}

// Runs after the components have been noted. It first tries to keep the current bubble, otherwise
// drops its entry and searches the noted components for a new one, and it empties the set on both
// routes.
void CBubbleLabelCollector::FinishCollecting(IRenderLayer* layer, NCLabeller* labeller, C3DCameraView* view,
                                             Camera* camera)
{
    using namespace bubblecollector_detail;
    CLayerBubble* bubbles = dynamic_cast<CLayerBubble*>(layer);
    TBubbleTracking* tracking = bubbles ? bubbles->GetTracking() : nullptr;
    if (!tracking || !labeller || !view || !layer->m_pSphere)
        return;

    // Keep the current bubble while its item passes the tests.
    const pz::shared_ptr<TBubbleSymbol> current = tracking->m_trackedSymbol.lock();
    // Both weak pointers are locked for the whole call, so neither the item nor its component can
    // die between the tests and the use of the entry.
    const pz::shared_ptr<IGraphicComponent> currentComponent = tracking->m_trackedComponent.lock();
    if (current && currentComponent) {
        pz::Vec3<double> point;
        TComponentLabels* entry = EntryOf(*labeller, currentComponent.get());
        if (TrackedPoint(layer, view, camera, TileLevelOf(*currentComponent), *current, point) && entry &&
            !entry->m_labels.empty() && entry->m_labels.back()) {
            labeller->AddVisibleItem(entry->m_labels.back(), entry);
            // The components noted in this frame are dropped unread; left in place they would pile
            // up and stay alive into later frames.
            tracking->m_components.clear();
            return;
        }
    }
    // The old entry has to go before a new one is appended, or the list would hold two entries for
    // a layer that shows one bubble.
    if (currentComponent)
        labeller->EraseComponentLabels(currentComponent.get());

    pz::shared_ptr<TBubbleSymbol> chosen;
    pz::shared_ptr<IGraphicComponent> chosenComponent;
    pz::vector<pz::Vec3<double>> candidates;
    for (const pz::shared_ptr<IGraphicComponent>& component : tracking->m_components) {
        TItemTile* items = component ? symbollabels::SymbolTileOf(component->m_tile.get()) : nullptr;
        if (!items)
            continue;
        const uint32 level = TileLevelOf(*component);
        const uint32 count = items->GetItemsCount(0);
        for (uint32 index = 0; index < count; ++index) {
            const pz::shared_ptr<TBubbleSymbol> symbol = AsBubble(items->GetItemAt(index, 0));
            pz::Vec3<double> point;
            if (!symbol || !TrackedPoint(layer, view, camera, level, *symbol, point))
                continue;
            // Points of passing items are gathered beyond the first: with three visible items, the
            // first met becomes the symbol and three points, its own included, go to the label.
            candidates.push_back(point);
            if (!chosen) {
                chosen = symbol;
                chosenComponent = component;
            }
        }
    }
    if (chosen) {
        TComponentLabels* entry = new TComponentLabels(chosenComponent);
        CBubbleLabel* label = entry ? new CBubbleLabel(chosen, std::move(candidates), LayerIdOf(layer)) : nullptr;
        if (label) {
            entry->m_labels.push_back(label);
            labeller->GetLabelsList().push_back(entry);
            labeller->AddVisibleItem(label, entry);
            tracking->m_trackedSymbol = chosen;
            tracking->m_trackedComponent = chosenComponent;
        } else {
            // Nothing was added to the list yet, so the entry is freed here. Resetting chosen
            // makes the block below clear the tracking too.
            delete entry;
            chosen = pz::shared_ptr<TBubbleSymbol>();
        }
    }
    // With both weak pointers empty, the next frame goes straight to the search.
    if (!chosen) {
        tracking->m_trackedSymbol = pz::weak_ptr<TBubbleSymbol>();
        tracking->m_trackedComponent = pz::weak_ptr<IGraphicComponent>();
    }
    tracking->m_components.clear();
}
