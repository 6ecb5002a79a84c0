// Node labels: the slots of a component are one run per style group, in the layer's order of
// groups, so that a node keeps its label (and its 3D point, text and fade state) across frames.
//
//   slots: | group 0: its index vector | group 1: its index vector | ... |
//            base 0                      base = size of group 0
#include <Sphere/Labels/NodesCollector.h>

#include <DataProvider/ExternalInterfaces.h>
#include <DataProvider/NodeDataProvider.h>
#include <Icon/IconImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/LabelRounding.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/VisualStringHandling.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/MapScheme.h>
#include <Sphere/MapSchemeResource.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

namespace nodescollector_detail {

using CNodeTile = dp::CNodeDataProvider::CNodeTile;
using CNodeData = CNodeTile::CNodeData;

// Style ids of a node group.
constexpr long kValueLayerId = 1;
constexpr long kValueMinZoom = 52;
constexpr long kValueMaxZoom = 53;
constexpr long kValueNodeType = 54;
constexpr long kValueMetaCategory = 75;
constexpr long kStyleSymbol = 20;
// Applies when a group gives no maximum zoom or gives 0.
constexpr unsigned int kDefaultMaxZoom = 17;
// Node types 9 and 10 without a style icon show this database icon.
constexpr unsigned int kFixedPointIconUid = 6069;
// Text centred on the anchor.
constexpr int32 kTextCentred = 9;
// Settlements ask for an icon up to and including this zoom; beyond it their text stands alone.
constexpr unsigned int kLastIconZoom = 7;
constexpr uint16 kFederalState = 10;

// Types 8 and 13 belong to neither this group nor the settlements; they get a centred text without
// an icon.
bool IsPoi(unsigned int type) { return type == 11 || type == 12; }
bool IsSettlement(unsigned int type) { return type <= 7; }

// The node indexes a group selects in the tile; null when the tile has none.
const pz::vector<uint32>* GroupNodes(CNodeTile& tile, IStyleContainer* style, unsigned int& type)
{
    type = 0;
    if (!style || !style->GetUInt32Value(kValueNodeType, type))
        return nullptr;
    // Metacategory 0 means no restriction, so the group then takes the nodes of its type as a
    // whole.
    const unsigned int meta = NodesCollector::GetMetaCategory(style, 0);
    if (IsPoi(type) && meta != 0)
        return tile.GetPositionsVectorOfNodesWithMetacategory(int(type), int(meta));
    return tile.GetPositionsVectorOfNodesWithId(int(type));
}

// Without render parameters the answer is false.
bool IsNative()
{
    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    return params && params->IsNativeLanguage();
}

// Millimetres to pixels as the scheme's label sizes are given: single precision, + 2.
double SchemeSize(float millimetres, int dpi)
{
    // For example 3 mm at 96 dpi is 11.34 pixels, rounded to 11, and the result is 13.
    const float pixels = millimetres * float(dpi) / 25.4f;
    return double(labelmath::RoundHalfAway(double(pixels)) + 2);
}

// The label of one node. It keeps the anchor as a 3D point, which PrepareForRender projects afresh
// on each call, while the text is built on first use and then kept. It refers to the node by plain
// pointer and does not own it.
class CLabelNode : public ISelectableLabel {
public:
    // The node must not be null, as its position and type are read at once. Type 0 is given
    // priority 1, other types 0.
    CLabelNode(CNodeData* node, uint32 layerId, const pz::Vec3<double>& point3D) : m_node(node)
    {
        m_layerId = layerId;
        m_position = node->GetPosition();
        m_point3D = point3D;
        m_priority = node->GetType() == 0 ? 1 : 0;
    }

    bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) override;
    bool IsSelectable() const override { return true; }
    int GetPriority() const override { return m_priority; }
    dp::ITileObject* GetTileObject() override { return m_node; }
    pz::Vec2<int> GetPos2D() override { return m_node->GetPosition(); }

private:
    IStyleContainer* FindGroup(IRenderLayer* layer) const;
    void FillText();

    CNodeData* m_node; // the tile keeps it alive while the component exists
    uint8 m_priority = 0;
    // Set once FillText has run, even if the text came out empty, so the name is not looked up
    // again.
    uint8 m_textReady = 0;
};

// Styles are searched in layer order and the first one with the node's type is taken; null means
// the label cannot be prepared.
IStyleContainer* CLabelNode::FindGroup(IRenderLayer* layer) const
{
    if (!layer || !layer->GetStyles())
        return nullptr;
    for (IStyleContainer* style : *layer->GetStyles()) {
        unsigned int type = 0;
        if (style && style->GetUInt32Value(kValueNodeType, type) && type == m_node->GetType())
            return style;
    }
    return nullptr;
}

// Types 11, 12 and 14 show a single name, the others the dual name. A missing name becomes an
// empty text.
void CLabelNode::FillText()
{
    const unsigned int type = m_node->GetType();
    const bool native = IsNative();
    const pz::StringWS& name =
        IsPoi(type) || type == 14 ? m_node->GetName(native, false) : m_node->GetDualName(native);
    const char16_t* logical = name.GetString() ? name.GetString() : u"";
    // The returned buffer has to be released with HeapFree, which happens only after m_text has
    // been built from it. On null the logical string is used unchanged.
    char16_t* visual = CVisualStringHandling::GetVisualString_Nodes(logical);
    m_text = pz::StringW(visual ? visual : logical);
    if (visual)
        pz::HeapFree(visual);
    m_textReady = 1;
}

// Projects the anchor, takes the cached style properties for the zoom, fills their gaps from the
// map scheme, picks icon and text placement by node type, and hands the result to the symbol
// renderer. Returns whether the symbol was placed; a missing group, symbol style, view or renderer
// gives false before anything is changed.
bool CLabelNode::PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer)
{
    IStyleContainer* group = FindGroup(layer);
    if (!group || !group->GetStyleAtId(kStyleSymbol) || !view || !labeller || !labeller->GetSymbolRenderer())
        return false;
    const pz::Vec2<double> anchor = view->TransformToScreen(m_point3D, nullptr);
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    int zoom = state ? state->GetMapZoomRange() : 0;
    // The zoom indexes the cached levels, so it is forced into 0 to kLevelCount - 1; without a
    // camera state it is 0.
    zoom = zoom < 0 ? 0 : (zoom >= int(IRenderLayer::kLevelCount) ? int(IRenderLayer::kLevelCount) - 1 : zoom);

    // Style properties are cached in the layer per group and zoom. The first member of each level
    // tells whether it has been filled, so labels of one group share the cost of reading the
    // style.
    IRenderLayer::TLabelLevels& levels = layer->GetLabelProperties()[group];
    if (levels.size() < IRenderLayer::kLevelCount)
        levels.resize(IRenderLayer::kLevelCount);
    if (!levels[size_t(zoom)].first) {
        CLayerUtils::GetSymbolProperties(levels[size_t(zoom)].second, group, zoom, labeller->GetDPI());
        levels[size_t(zoom)].first = true;
    }
    // A copy, because the position, fade times, colours and icon set below belong to this label
    // and must not enter the shared cache.
    TSymbolProperties properties(levels[size_t(zoom)].second);
    properties.m_position = anchor;
    properties.m_fadeInTimeCopy = m_fadeInTime;
    properties.m_fadeOutTimeCopy = m_fadeOutTime;
    // Starts out true only if the style makes neither icon nor text mandatory; the branches by
    // node type below may override it.
    bool requireBoth = !(properties.m_iconMandatory || properties.m_textMandatory);

    CSymbolRenderer* symbols = labeller->GetSymbolRenderer();
    const unsigned int type = m_node->GetType();
    // properties may later point at this local object, so it has to stay alive until
    // PrepareRenderSymbol has returned.
    const icon::CProtofileIcon candidate =
        IsPoi(type) ? symbols->GetPoiIcon(m_node->GetChainID(), m_node->GetModifier(), m_node->GetAttribute())
                    : symbols->GetCityIcon(type);
    if (!m_textReady)
        FillText();

    // The scheme supplies only what the style left at zero; colours and sizes given by the style
    // win.
    if (IsPoi(type) || IsSettlement(type)) {
        pz::shared_ptr<mapcustomization::CMapSchemeResource> resource =
            mapcustomization::CMapSchemeResource::Instance(nullptr);
        if (resource) {
            const mapcustomization::CScheme& scheme = resource->GetDefScheme();
            const mapcustomization::CLabelInfo& info =
                IsPoi(type) ? scheme.GetPoiLabelInfo(m_node->GetModifier()) : scheme.GetCityLabelInfo(type);
            if (properties.m_textColor == 0)
                properties.m_textColor = info.GetTextColor();
            if (properties.m_textOutlineColor == 0)
                properties.m_textOutlineColor = info.GetTextOuterColor();
            if (properties.m_iconSize == 0.0)
                properties.m_iconSize = SchemeSize(info.GetIconSize(), labeller->GetDPI());
            if (properties.m_textSize == 0.0)
                properties.m_textSize = SchemeSize(info.GetTextSize(), labeller->GetDPI());
        }
    }

    // Held until the symbol renderer has cloned what it queues.
    pz::shared_ptr<icon::CProtofileIcon> styleIcon;
    icon::IconImpl fixedIcon(kFixedPointIconUid);
    // A settlement asks for an icon at zoom 7 but not at 8, and one whose modifier equals
    // kFederalState not at any zoom. The other types listed do so at every zoom.
    const bool wantsIcon =
        IsPoi(type) || type == 9 || type == 10 ||
        (IsSettlement(type) && m_node->GetModifier() != kFederalState && unsigned(zoom) <= kLastIconZoom);
    if (wantsIcon)
        styleIcon = CLayerUtils::GetStyleIcon(group, zoom, state);
    // The style's icon goes before the one from the database; if neither exists, m_icon stays as
    // the style properties left it.
    if (IsPoi(type)) {
        if (styleIcon)
            properties.m_icon = styleIcon.get();
        else if (candidate.IsValid())
            properties.m_icon = const_cast<icon::CProtofileIcon*>(&candidate);
        // A node with text needs both parts, whatever the style said. Without text, demanding both
        // would rule out a node that has a valid icon to show, so the demand is dropped then.
        requireBoth = m_text.IsEmpty() ? !candidate.IsValid() : true;
    } else if (IsSettlement(type)) {
        if (wantsIcon) {
            if (styleIcon)
                properties.m_icon = styleIcon.get();
            else if (candidate.IsValid())
                properties.m_icon = const_cast<icon::CProtofileIcon*>(&candidate);
        }
        // With no icon beside it, the text moves onto the anchor itself and may be placed on its
        // own.
        if (!wantsIcon || !candidate.IsValid()) {
            properties.m_textPosition = kTextCentred;
            requireBoth = false;
        }
    } else if (type == 9 || type == 10) {
        // These types have an icon in either case: the style's, or else the fixed one.
        properties.m_icon = styleIcon ? static_cast<qor::IIcon*>(styleIcon.get()) : &fixedIcon;
    } else {
        properties.m_textPosition = kTextCentred;
        requireBoth = false;
    }

    if (state)
        CLayerUtils::OffsetsToScreen(properties, state->GetWorldToScreenFactor());
    const bool placed = symbols->PrepareRenderSymbol(properties, this, labeller, layer, camera, view, requireBoth,
                                                     true, pz::Envelope<float>(0.0f, 0.0f, 0.0f, 0.0f, false));
    if (!placed)
        m_lastTextPosition = 0;
    return placed;
}

} // namespace nodescollector_detail

using nodescollector_detail::CLabelNode;
using nodescollector_detail::CNodeData;
using nodescollector_detail::CNodeTile;
using nodescollector_detail::IsPoi;
using nodescollector_detail::IsSettlement;

// Returns 0 when the style is null or has no such value, which GroupNodes reads as no restriction.
// The zoom level has no influence.
unsigned int NodesCollector::GetMetaCategory(IStyleContainer* style, unsigned int zoomLevel)
{
    (void)zoomLevel;
    unsigned int meta = 0;
    if (style)
        style->GetUInt32Value(nodescollector_detail::kValueMetaCategory, meta);
    return meta;
}

// The kind is what CullAndCollectLabels passes to the kind callbacks. Types without a kind, such
// as 8 and 13, give -1, which arrives there as 0xFFFFFFFF.
int NodesCollector::GetLabelKind(unsigned int nodeType)
{
    if (IsSettlement(nodeType))
        return 4;
    if (nodeType == 14)
        return 2;
    if (IsPoi(nodeType))
        return 3;
    if (nodeType == 9 || nodeType == 10)
        return 5;
    return -1;
}

// Describes one node as named values and lets the layer judge them against the style's filter. The
// values are built in the member m_filterValues, so two calls on the same collector must not
// overlap; CullAndCollectLabels holds the labeller's lock around the call. A bad index, layer or
// tile type gives false, which hides the label.
bool NodesCollector::CheckFilter(pz::shared_ptr<dp::ITile>& tile, int nodeIndex, IStyleContainer* style,
                                 IRenderLayer* layer)
{
    // The two kinds of node fill in different keys, so values left from the previous node would
    // otherwise take part in the test.
    m_filterValues.clear();
    CNodeTile* nodes = dynamic_cast<CNodeTile*>(tile.get());
    if (!nodes || !layer || nodeIndex < 0 || size_t(nodeIndex) >= nodes->GetNodes().size())
        return false;
    CNodeData& node = nodes->GetNodeAt(nodeIndex);
    const bool native = nodescollector_detail::IsNative();
    // The flags are passed as the words Yes and No, not as numbers, while the category below is an
    // integer.
    auto yesNo = [](bool v) { return KeyContainer(pz::StringW(v ? u"Yes" : u"No")); };
    if (IsPoi(node.GetType())) {
        m_filterValues[pz::StringW(u"Categories")] = KeyContainer(int32(node.GetModifier()));
    } else {
        m_filterValues[pz::StringW(u"Is Capital")] = yesNo(node.IsCapital());
        m_filterValues[pz::StringW(u"Is Federal State")] = yesNo(node.IsFederalState());
        m_filterValues[pz::StringW(u"Is Region Capital")] = yesNo(node.IsRegionCapital());
    }
    const pz::StringWS& name = node.GetName(native, false);
    m_filterValues[pz::StringW(u"Name")] = KeyContainer(pz::StringW(name.GetString() ? name.GetString() : u""));
    return layer->CheckFilter(m_filterValues, style);
}

// Goes through the layer's groups twice, first to count the slots and then to fill them. Each node
// is tested for callbacks, a 3D point, visibility and filters in that order. Those that pass get a
// label if their slot is empty and are handed to the labeller as visible; the others keep whatever
// label they have.
void NodesCollector::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                          NCLabeller* labeller, pz::shared_ptr<dp::ITile>& tile, IRenderLayer* layer,
                                          bool skipVisibilityTest)
{
    CNodeTile* nodes = dynamic_cast<CNodeTile*>(tile.get());
    if (!component || !labeller || !nodes || !layer || !layer->GetStyles() || !layer->m_pSphere ||
        !layer->m_pCameraSpecific)
        return;
    const pz::vector<IStyleContainer*>& groups = *layer->GetStyles();
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;

    // Groups outside the zoom range are counted too. Slot numbers then do not depend on the zoom,
    // and a label stays in its place as the zoom changes.
    size_t count = 0;
    for (IStyleContainer* group : groups) {
        unsigned int type = 0;
        if (const pz::vector<uint32>* indexes = nodescollector_detail::GroupNodes(*nodes, group, type))
            count += indexes->size();
    }

    TComponentLabels* entry = labeller->AcquireComponentLabels(component, count);
    if (!entry)
        return;

    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    // A negative zoom would turn into a very large number here and so fail each group's upper
    // limit.
    const unsigned int zoom = unsigned(state->GetMapZoomRange());
    const uint32 tileKey = uint32(nodes->m_id & 0xFFFFFFFFu);
    // The first slot of the current group. Every path that leaves a group with nodes must add its
    // size, or later groups would use the wrong slots: with sizes 5 and 3 the second group owns
    // slots 5 to 7 even when the first is skipped.
    size_t base = 0;
    for (IStyleContainer* group : groups) {
        unsigned int type = 0;
        const pz::vector<uint32>* indexes = nodescollector_detail::GroupNodes(*nodes, group, type);
        if (!indexes)
            continue;
        const size_t size = indexes->size();
        unsigned int low = 0;
        unsigned int high = nodescollector_detail::kDefaultMaxZoom;
        group->GetUInt32Value(nodescollector_detail::kValueMinZoom, low);
        if (!group->GetUInt32Value(nodescollector_detail::kValueMaxZoom, high) || high == 0)
            high = nodescollector_detail::kDefaultMaxZoom;
        if (zoom < low || zoom > high) {
            base += size;
            continue;
        }
        unsigned int layerId = 0;
        group->GetUInt32Value(nodescollector_detail::kValueLayerId, layerId);
        const int kind = GetLabelKind(type);
        // A true answer suppresses the whole group: labels it already has get rank 0 and none is
        // collected.
        if (params && params->AskKindCallbacks(uint32(kind))) {
            for (size_t j = 0; j < size; ++j)
                if (ILabelItem* label = entry->m_labels[base + j])
                    label->m_placementRank = 0;
            base += size;
            continue;
        }
        const bool categoryFilters = params && IsPoi(type);
        for (size_t j = 0; j < size; ++j) {
            // A reference, so that a label created below is stored in the component's entry and
            // found again on the next call.
            ILabelItem*& slot = entry->m_labels[base + j];
            const uint32 index = (*indexes)[j];
            CNodeData& node = nodes->GetNodeAt(int(index));
            bool hidden = categoryFilters && params->AskPairCallbacks(node.GetModifier(), tileKey);
            pz::Vec3<double> point(0.0, 0.0, 0.0);
            if (!hidden) {
                // The 3D point is reused while the node's position is unchanged and the position
                // state is 0; otherwise it is computed anew.
                if (slot && slot->GetPos2D() == node.GetPosition() && slot->GetPositionState() == 0) {
                    point = slot->m_point3D;
                } else if (ComputeLabelPoint3D(*layer->m_pSphere, state, node.GetPosition(), point)) {
                    if (slot) {
                        slot->m_position = node.GetPosition();
                        slot->m_point3D = point;
                        // With the new point stored, the state bits are cleared so that the next
                        // call can reuse it; the other flags are kept.
                        slot->m_flags = uint8(slot->m_flags & ~ILabelItem::ePositionStateMask);
                    }
                } else {
                    hidden = true;
                }
            }
            // Without a view no point counts as visible, unless the caller has asked to skip this
            // test.
            if (!hidden && !skipVisibilityTest && (!view || !view->IsPointVisible(point)))
                hidden = true;
            // Filters come last, so the lock is taken only for nodes that passed the other tests.
            // It is needed because CheckFilter writes to m_filterValues.
            if (!hidden && layer->HasFilters()) {
                pz::ThreadSyncLock lock(labeller->GetCollectSync());
                hidden = !CheckFilter(tile, int(index), group, layer);
            }
            if (hidden) {
                // The label is not deleted, only ranked 0, so its text and fade state are still
                // there when the node shows again.
                if (slot)
                    slot->m_placementRank = 0;
                continue;
            }
            if (!slot) {
                slot = new CLabelNode(&node, layerId, point);
                if (!slot)
                    continue;
            }
            labeller->AddVisibleItem(slot, entry);
        }
        base += size;
    }
}
