// Symbol groups: every pixel of the layer's group mask holds 0 or the head id of the group whose
// square covers it. Existing groups are painted first, in list order, so that they keep their
// place; a symbol whose square (grown by the margin) meets a painted id joins that group.
#include <Sphere/Labels/SymbolGroupLabelCollector.h>

#include <DataProvider/SymbolDataProvider.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/SymbolGroupLabel.h>
#include <Sphere/Labels/SymbolGroupMask.h>
#include <Sphere/Labels/SymbolLabel.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerSymbol.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <cmath>

namespace symbolgroupcollector_detail {

using TSymbolTile = dp::CSymbolDataProvider::CSymbolTile;
using TSymbol = TSymbolTile::CSymbol;

constexpr long kValueLayerId = 1;
constexpr double kElevationToRadius = 4.905038455501491e-9;


pz::Vec2<int> Truncated(const pz::Vec2<double>& p) { return pz::Vec2<int>(int(p.x), int(p.y)); }

// The group in the list that a symbol at position joins under the head id: not deleted, of that
// id and not the symbol itself. Null when none is. Groups not deleted have distinct ids, and the
// id of one kept from the last frame is its place in the list plus 1: that place is looked at
// first, so a symbol costs no pass over the groups.
IGroupLabel* ParentOf(pz::deque<pz::shared_ptr<IGroupLabel>>& groups, short headId, const pz::Vec2<int>& position)
{
    auto joins = [headId](const pz::shared_ptr<IGroupLabel>& group) {
        return group && !group->HasDeleteFlag() && group->GetHeadId() == headId;
    };
    IGroupLabel* found = nullptr;
    const std::size_t place = std::size_t(headId - 1);
    if (headId > 0 && place < groups.size() && joins(groups[place])) {
        found = groups[place].get();
    } else {
        for (const pz::shared_ptr<IGroupLabel>& group : groups)
            if (joins(group)) {
                found = group.get();
                break;
            }
    }
    return found && found->GetPos2D() != position ? found : nullptr;
}

} // namespace symbolgroupcollector_detail

void CSymbolGroupLabelCollector::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView*,
                                                      NCLabeller* labeller, pz::shared_ptr<dp::ITile>&,
                                                      IRenderLayer* layer, bool)
{
    using namespace symbolgroupcollector_detail;
    CLayerSymbolGroup* groups = dynamic_cast<CLayerSymbolGroup*>(layer);
    IStyleContainer* style = symbollabels::FirstStyle(layer);
    if (!component || !labeller || !groups || !style || !layer->m_pCameraSpecific)
        return;
    if (!symbollabels::InZoomRange(style, unsigned(layer->m_pCameraSpecific->GetMapZoomRange())))
        return;
    pz::ThreadSyncLock lock(labeller->GetCollectSync());
    groups->m_collectedComponents.push_back(component);
}

void CSymbolGroupLabelCollector::FinishCollecting(IRenderLayer* layer, NCLabeller* labeller, C3DCameraView* view,
                                                  Camera*)
{
    using namespace symbolgroupcollector_detail;
    CLayerSymbolGroup* groupLayer = dynamic_cast<CLayerSymbolGroup*>(layer);
    IStyleContainer* style = symbollabels::FirstStyle(layer);
    if (!groupLayer || !labeller || !view || !style || !layer->m_pSphere || !layer->m_pCameraSpecific)
        return;
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    const int zoom = state->GetMapZoomRange();
    TSymbolProperties properties;
    CLayerUtils::GetSymbolProperties(properties, style, zoom, labeller->GetDPI());
    unsigned int layerId = 0;
    style->GetUInt32Value(kValueLayerId, layerId);
    layer->InitGroupTrol();
    pz::SoftDrawContext16* mask = layer->GetGroupTrol();
    if (!mask)
        return;
    symbolgroups::Clear(*mask);
    // 1 mm in pixels, in single precision, plus 2.
    const int margin = int(float(labeller->GetDPI()) / 25.4f + 0.5f) + 2;

    pz::deque<pz::shared_ptr<IGroupLabel>>& groups = labeller->GetGroups();
    for (std::size_t i = 0; i < groups.size(); ++i) {
        IGroupLabel* group = groups[i].get();
        if (!group)
            continue;
        const pz::Envelope<int> square = symbolgroups::Square(
            Truncated(view->TransformToScreen(group->m_point3D, nullptr)), group->GetIconSize());
        if (symbolgroups::Find(*mask, square, margin) != 0 || !group->GetTileObject()) {
            group->MarkDeleted();
            continue;
        }
        group->SetHeadId(int16(i + 1));
        symbolgroups::Paint(*mask, square, short(i + 1));
        group->RemoveChildrens();
    }

    const pz::weak_ptr<CLayerSymbolGroup> weakLayer = groupLayer->weak_from_this();
    const ILayerCustomization* customization = groupLayer->GetCustomization();
    const bool is3D = state->Is3DMap();
    for (const pz::shared_ptr<IGraphicComponent>& component : groupLayer->m_collectedComponents) {
        TSymbolTile* symbols = component ? symbollabels::SymbolTileOf(component->m_tile.get()) : nullptr;
        if (!symbols)
            continue;
        const uint32 access = symbols->PrepareItemsAccess(state, customization, layer);
        // One elevation for the whole tile: the grouping asks none per point.
        const int elevation = is3D ? state->GetMinimumElevation((unsigned long)symbols->m_id) : 0;
        const uint32 count = symbols->GetItemsCount(access);
        for (uint32 index = 0; index < count; ++index) {
            const pz::shared_ptr<TSymbol> symbol = symbols->GetItemAt(index, access);
            if (!symbol)
                continue;
            const pz::Vec2<int> position = symbol->GetPos();
            pz::Vec3<double> point = layer->m_pSphere->TransformShiftedToCartesian(position);
            const double length = std::sqrt(point.x * point.x + point.y * point.y + point.z * point.z);
            if (is3D && length != 0.0) {
                const double scale = (1.0 + elevation * kElevationToRadius) / length;
                point = pz::Vec3<double>(point.x * scale, point.y * scale, point.z * scale);
            }
            if (!view->IsPointVisible(point))
                continue;
            if (customization)
                customization->UpdateProperties(*symbol, unsigned(zoom), properties);
            const pz::Vec2<int> screen = Truncated(view->TransformToScreen(point, nullptr));
            const short headId = groups.empty() ? short(1) : short(groups.back()->GetHeadId() + 1);
            const pz::Envelope<int> square = symbolgroups::Square(screen, int(properties.m_iconSize));
            const short found = symbolgroups::Find(*mask, square, margin);
            IGroupLabel* parent = nullptr;
            if (found) {
                parent = ParentOf(groups, found, position);
                if (!parent)
                    continue; // the group's own head
            } else {
                symbolgroups::Paint(*mask, square, headId);
            }
            pz::shared_ptr<CSymbolGroupLabel> label = pz::make_shared<CSymbolGroupLabel>(symbol, weakLayer);
            if (!label)
                continue;
            label->m_layerId = layerId;
            label->m_iconSize = int32(properties.m_iconSize);
            label->m_position = position;
            label->m_point3D = point;
            label->SetHeadId(headId);
            if (parent)
                parent->AddChildren(label);
            else
                labeller->AddGroupLabel(label);
        }
        symbols->DoneItemsAccess(access);
    }

    for (std::size_t i = groups.size(); i-- > 0;)
        if (!groups[i] || groups[i]->HasDeleteFlag())
            groups.erase(groups.begin() + std::ptrdiff_t(i));
    groupLayer->m_collectedComponents.clear();
}
