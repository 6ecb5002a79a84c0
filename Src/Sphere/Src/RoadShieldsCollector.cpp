// Road shields: the slots of a component are one run per style group, in the layer's order of
// groups, as for the street labels; a link carries at most one shield per group, at its middle
// vertex, for its first numbered name.
#include <Sphere/Labels/RoadShieldsCollector.h>

#include <DBReader/MapDBReader.h>
#include <Platform/Threads/ThreadSync.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/LinksLabelsCollector.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/RoadShieldLabel.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

namespace roadshields_detail {

using CLinkTile = dp::CLinkDataProvider::CLinkTile;
using CLinkData = CLinkTile::CLinkData;

constexpr long kValueLayerId = 1;
// Below this many world units times the length scale a link is too short on screen for a shield.
constexpr float kMinScreenLength = 8.0f;

} // namespace roadshields_detail

namespace rsd = roadshields_detail;

// A name with a non-zero type holds the road code, and that type later selects the country's
// shield. The result points into names and is valid only as long as they are.
const rsd::CLinkData::TName* RoadShieldsCollector::FirstNumberedName(const rsd::CLinkData::TNames& names)
{
    for (const rsd::CLinkData::TName& name : names)
        if (name.m_type != 0)
            return &name;
    return nullptr;
}

// Clears the shared map first, so no value of the previous link remains. The name is left out when
// it is null or empty, while the country code is set in each case.
void RoadShieldsCollector::FillAttributes(const rsd::CLinkData& link, const char16_t* name)
{
    m_filterValues.clear();
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    const char* iso = reader ? reader->GetCountryISOTextById(link.GetCountryId()) : nullptr;
    m_filterValues[pz::StringW(u"Country ISO Code")] = KeyContainer(pz::StringW(iso ? iso : ""));
    if (name && name[0])
        m_filterValues[pz::StringW(u"Name")] = KeyContainer(pz::StringW(name));
}

// Tests a single link, given by its index in the tile, against the filter of a style. A tile of
// another kind, a missing layer or an index out of range gives false and leaves m_filterValues
// empty.
bool RoadShieldsCollector::CheckFilter(pz::shared_ptr<dp::ITile>& tile, int index, IStyleContainer* style,
                                       IRenderLayer* layer)
{
    m_filterValues.clear();
    rsd::CLinkTile* links = dynamic_cast<rsd::CLinkTile*>(tile.get());
    if (!links || !layer || index < 0 || std::size_t(index) >= links->GetLinks().size())
        return false;
    const rsd::CLinkData* link = static_cast<const rsd::CLinkData*>(links->GetItemAt(uint32(index), 0));
    const rsd::CLinkData::TName* name = link->HasName() ? FirstNumberedName(link->GetNames()) : nullptr;
    FillAttributes(*link, name ? name->m_text.GetString() : nullptr);
    return layer->CheckFilter(m_filterValues, style);
}

// Walks the links of each group shown at the current zoom and creates, repositions or hides the
// label in the link's slot. A link that passes all tests has its slot handed to AddVisibleItem;
// hiding only sets the rank to 0, so the label can be used again in a later pass.
void RoadShieldsCollector::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                                NCLabeller* labeller, pz::shared_ptr<dp::ITile>& tile,
                                                IRenderLayer* layer, bool skipVisibilityTest)
{
    rsd::CLinkTile* links = dynamic_cast<rsd::CLinkTile*>(tile.get());
    if (!component || !labeller || !links || !layer || !layer->GetStyles() || !layer->m_pSphere ||
        !layer->m_pCameraSpecific)
        return;
    const pz::vector<IStyleContainer*>& groups = *layer->GetStyles();
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    // At 254 DPI and a screen-to-world factor of 1 this is 1 / (10 * 1 * 32) = 0.003125, so the
    // length test below asks for a distance of at least 2560 units.
    const float scale =
        float(1.0 / ((double(labeller->GetDPI()) / 25.4) * double(state->GetScreenToWorldFactor()) * 32.0));

    // Grown to the slots this pass addresses, so that a style change adding links stays inside.
    TComponentLabels* entry =
        labeller->AcquireComponentLabels(component, LinksLabelsCollector::CountGroupLinks(*links, groups));
    if (!entry)
        return;

    IStyleContainer* firstGroup = groups.empty() ? nullptr : groups[0];
    const unsigned int zoom = unsigned(state->GetMapZoomRange());
    const bool level12 = qttools::TTileIdOps64::GetLevel64(component->m_tileId) == 12;
    // Index of the current group's first slot. With groups of 3, 2 and 4 links the runs start at
    // 0, 3 and 5.
    std::size_t base = 0;
    for (IStyleContainer* group : groups) {
        const pz::vector<uint32>* positions = LinksLabelsCollector::GroupLinks(*links, group);
        // A group without a link list takes no slots, so base stays where it is.
        if (!positions)
            continue;
        const std::size_t size = positions->size();
        if (!LinksLabelsCollector::IsGroupShownAtZoom(group, zoom)) {
            // A group that is not shown still owns its slots. Without this step the groups after
            // it would write into the labels of another group.
            base += size;
            continue;
        }
        unsigned int layerId = 0;
        group->GetUInt32Value(rsd::kValueLayerId, layerId);
        for (std::size_t j = 0; j < size; ++j) {
            // A reference to the stored pointer, so that the label created below lands in the
            // entry itself.
            ILabelItem*& slot = entry->m_labels[base + j];
            const uint32 position = (*positions)[j];
            const rsd::CLinkData* link = static_cast<const rsd::CLinkData*>(links->GetItemAt(position, 0));
            auto hide = [&slot] {
                if (slot)
                    slot->m_placementRank = 0;
            };
            // On tiles of level 12 only master links carry a shield.
            if (level12 && !link->IsMaster()) {
                hide();
                continue;
            }
            const pz::Vec2<int>* vertices = link->GetVertices();
            const uint32 n = link->GetVerticesCount();
            if ((!link->HasName() && !link->HasCode()) || !vertices || n == 0)
                continue;
            if (!skipVisibilityTest &&
                !state->IsEnvelopeVisible((unsigned long)(links->m_id), link->GetEnvelope(), view)) {
                hide();
                continue;
            }
            // Measured between the two end vertices and not along the link, so a winding link
            // counts as shorter than it is.
            const int d = LinksLabelsCollector::ApproxDistance(vertices[0], vertices[n - 1]);
            if (float(d) * scale < rsd::kMinScreenLength) {
                hide();
                continue;
            }
            const pz::Vec2<int> anchor = vertices[CRoadShieldLabel::AnchorIndex(n)];
            pz::Vec3<double> point(0.0, 0.0, 0.0);
            // The 3D point is worked out for a new label or when the position state bits ask for
            // it. Otherwise the label keeps the point it has, and the zero point here is not used.
            if (!slot || slot->GetPositionState() != 0) {
                if (!ComputeLabelPoint3D(*layer->m_pSphere, state, anchor, point)) {
                    hide(); // no elevation yet on a 3D map
                    continue;
                }
                if (slot) {
                    slot->m_position = anchor;
                    slot->m_point3D = point;
                    // Clearing the state bits marks the position as current, so later passes skip
                    // the computation. The other flags are kept.
                    slot->m_flags = uint8(slot->m_flags & ~ILabelItem::ePositionStateMask);
                }
            }
            const rsd::CLinkData::TName* name = nullptr;
            if (link->HasName()) {
                // The first call decodes into the tile's memory.
                pz::ThreadSyncLock lock(labeller->GetCollectSync());
                name = FirstNumberedName(link->GetNames());
            }
            // A link with a code but no numbered name gets past the earlier test and ends here, as
            // the label needs both the text and the type of such a name.
            if (!name)
                continue;
            if (layer->HasFilters()) {
                // Every group's links are tested against the first group's filter.
                pz::ThreadSyncLock lock(labeller->GetCollectSync());
                // The lock spans the fill and the check, because m_filterValues is a member that
                // each fill clears.
                FillAttributes(*link, name->m_text.GetString());
                if (!layer->CheckFilter(m_filterValues, firstGroup)) {
                    hide();
                    continue;
                }
            }
            // An existing label keeps the text and shield type it was made with; only an empty
            // slot gets a new one. The type is cut to its low eight bits, so 0x102 would give
            // shield type 2.
            if (!slot) {
                CRoadShieldLabel* label =
                    new CRoadShieldLabel(name->m_text.GetString(), link, uint8(name->m_type & 0xFF));
                if (!label)
                    continue;
                label->m_layerId = layerId;
                label->m_position = anchor;
                label->m_point3D = point;
                slot = label;
            }
            labeller->AddVisibleItem(slot, entry);
        }
        base += size;
    }
}
