// Street labels: the slots of a component are one run per style group, in the layer's order of
// groups, so that a link keeps its label (its projected line and fade state) across frames.
//
//   slots: | group 0: its link positions | group 1: its link positions | ... |
//            base 0                        base = positions of group 0
#include <Sphere/Labels/LinksLabelsCollector.h>

#include <DBReader/MapDBReader.h>
#include <DataProvider/LinkDataProvider.h>
#include <Platform/Threads/ThreadSync.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/StreetLabel.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <algorithm>
#include <cstdlib>

namespace linkslabels_detail {

using CLinkTile = dp::CLinkDataProvider::CLinkTile;
using CLinkData = CLinkTile::CLinkData;

// Ids handed to GetUInt32Value. Callers preset the variable with the value meant for a style that
// has none, such as 0 for the lowest zoom.
constexpr long kValueLayerId = 1;
constexpr long kValueMinZoom = 52;
constexpr long kValueMaxZoom = 53;
constexpr long kValueLinkType = 54;
constexpr unsigned int kDefaultMaxZoom = 17;
// Below this many world units times the length scale a link is too short on screen to name.
constexpr double kMinScreenLength = 8.0;

// The text of the first name without a road-number digit; null when there is none.
const pz::StringWS* FirstPlainName(const CLinkData::TNames& names)
{
    // The first match in stored order wins. The result points into names, so it must not outlive
    // them.
    for (const CLinkData::TName& name : names)
        if (name.m_type == 0)
            return &name.m_text;
    return nullptr;
}

} // namespace linkslabels_detail

namespace lld = linkslabels_detail;

// Counting and collecting both find a group's links through here, which keeps the slot layout the
// same in both. A null group has no links; type 0 is looked up when the style gives none.
const pz::vector<uint32>* LinksLabelsCollector::GroupLinks(const lld::CLinkTile& tile, IStyleContainer* group)
{
    unsigned int type = 0;
    if (group)
        group->GetUInt32Value(lld::kValueLinkType, type);
    return group ? tile.GetPositionsVectorOfLinksWithId(int(type)) : nullptr;
}

// Groups outside their zoom range count too, so the layout does not move when the zoom changes.
// Groups with 3, no and 5 positions need 8 slots, with the last group starting at 3. Two groups of
// one link type count its links twice, each having its own slots.
std::size_t LinksLabelsCollector::CountGroupLinks(const lld::CLinkTile& tile, const pz::vector<IStyleContainer*>& groups)
{
    std::size_t count = 0;
    for (IStyleContainer* group : groups)
        if (const pz::vector<uint32>* positions = GroupLinks(tile, group))
            count += positions->size();
    return count;
}

// Both ends are inclusive, and group must not be null. A minimum of 10 with a maximum of 0 shows
// the group from zoom 10 to 17.
bool LinksLabelsCollector::IsGroupShownAtZoom(IStyleContainer* group, unsigned int zoom)
{
    unsigned int low = 0;
    unsigned int high = lld::kDefaultMaxZoom;
    group->GetUInt32Value(lld::kValueMinZoom, low);
    if (!group->GetUInt32Value(lld::kValueMaxZoom, high) || high == 0)
        high = lld::kDefaultMaxZoom;
    return zoom >= low && zoom <= high;
}

// Estimates the straight distance without a square root. Offsets of 300 and 400 take the second
// form: 400 - 50 + 150 = 500. Offsets of 800 and 80 take the first: 800 + 10 = 810, against a true
// 804. The two forms meet where hi is 3 * lo: 240 and 80 give 250 either way.
int LinksLabelsCollector::ApproxDistance(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    const int dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
    const int hi = std::max(dx, dy), lo = std::min(dx, dy);
    return hi >= 3 * lo ? hi + (lo >> 3) : hi - (hi >> 3) + (lo >> 1);
}

// Rebuilds m_filterValues for one link and lets the layer test it against the style. That map is a
// member, so the caller holds the labeller's collect lock.
bool LinksLabelsCollector::CheckFilter(pz::shared_ptr<dp::ITile>& tile, int index, IStyleContainer* style,
                                       IRenderLayer* layer)
{
    // Name is set only for some links, so without this the previous link's name would still be
    // matched.
    m_filterValues.clear();
    lld::CLinkTile* links = dynamic_cast<lld::CLinkTile*>(tile.get());
    if (!links || !layer || index < 0 || std::size_t(index) >= links->GetLinks().size())
        return false;
    const lld::CLinkData* link = static_cast<const lld::CLinkData*>(links->GetItemAt(uint32(index), 0));
    pz::vector<pz::StringW> classes;
    // The classes add up: a one-way bridge gets both Bridge and Oneway. A link with none still
    // stores an empty list under Class.
    if (link->IsBridge())
        classes.push_back(pz::StringW(u"Bridge"));
    if (link->IsConstruction())
        classes.push_back(pz::StringW(u"Construction"));
    if (link->IsOneWayFromTo() || link->IsOneWayToFrom())
        classes.push_back(pz::StringW(u"Oneway"));
    if (link->IsTollway())
        classes.push_back(pz::StringW(u"Tollway"));
    if (link->IsTunnel())
        classes.push_back(pz::StringW(u"Tunnel"));
    if (link->IsRoundAbout())
        classes.push_back(pz::StringW(u"Roundabout"));
    m_filterValues[pz::StringW(u"Class")] = KeyContainer(classes);
    m_filterValues[pz::StringW(u"Lanes count")] = KeyContainer(int32(link->GetLanesCount()));
    pz::vector<char16_t> iso; // ASCII letters, widened
    if (pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton())
        if (const char* text = reader->GetCountryISOTextById(link->GetCountryId()))
            for (const char* c = text; *c; ++c)
                iso.push_back(char16_t(static_cast<unsigned char>(*c)));
    // The terminator also covers a missing reader or country text: the key is then present with an
    // empty string.
    iso.push_back(0);
    m_filterValues[pz::StringW(u"Country ISO Code")] = KeyContainer(pz::StringW(iso.data()));
    // Unlike the country, the Name key stays absent when there is no usable text.
    if (link->HasName())
        if (const pz::StringWS* name = lld::FirstPlainName(link->GetNames()))
            if (name->GetString() && name->GetString()[0])
                m_filterValues[pz::StringW(u"Name")] = KeyContainer(pz::StringW(name->GetString()));
    return layer->CheckFilter(m_filterValues, style);
}

void LinksLabelsCollector::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                                NCLabeller* labeller, pz::shared_ptr<dp::ITile>& tile,
                                                IRenderLayer* layer, bool skipVisibilityTest)
{
    lld::CLinkTile* links = dynamic_cast<lld::CLinkTile*>(tile.get());
    if (!component || !labeller || !links || !layer || !layer->GetStyles() || !layer->m_pCameraSpecific)
        return;
    const pz::vector<IStyleContainer*>& groups = *layer->GetStyles();
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    // DPI / 25.4 is dots per millimetre. At 254 DPI and a screen-to-world factor of 1, scale is 1
    // / 320, so a link spanning 2500 units scores 7.8 and is dropped, while one of 2600 scores 8.1
    // and stays.
    const float scale =
        float(1.0 / ((double(labeller->GetDPI()) / 25.4) * double(state->GetScreenToWorldFactor()) * 32.0));

    // The count must come from the same groups in the same order as the loop below, which indexes
    // the slots by base + j.
    TComponentLabels* entry = labeller->AcquireComponentLabels(component, CountGroupLinks(*links, groups));
    if (!entry)
        return;

    const unsigned int zoom = unsigned(state->GetMapZoomRange());
    const bool level12 = qttools::TTileIdOps64::GetLevel64(component->m_tileId) == 12;
    std::size_t base = 0;
    for (IStyleContainer* group : groups) {
        const pz::vector<uint32>* positions = GroupLinks(*links, group);
        if (!positions)
            continue;
        const std::size_t size = positions->size();
        // A group out of range still advances base; otherwise the next group would take over its
        // slots and show labels of other links.
        if (!IsGroupShownAtZoom(group, zoom)) {
            base += size;
            continue;
        }
        unsigned int layerId = 0;
        group->GetUInt32Value(lld::kValueLayerId, layerId);
        for (std::size_t j = 0; j < size; ++j) {
            ILabelItem*& slot = entry->m_labels[base + j];
            const uint32 position = (*positions)[j];
            const lld::CLinkData* link = static_cast<const lld::CLinkData*>(links->GetItemAt(position, 0));
            // Only the rank is cleared: the label stays in its slot, ready for when the link
            // qualifies again.
            auto hide = [&slot] {
                if (slot)
                    slot->m_placementRank = 0;
            };
            // Past this test the link has at least one vertex, which the first and last vertex
            // reads below depend on. skipVisibilityTest waives the envelope test alone.
            if ((level12 && !link->IsMaster()) || !link->HasName() ||
                (!skipVisibilityTest &&
                 !state->IsEnvelopeVisible((unsigned long)(links->m_id), link->GetEnvelope(), view)) ||
                !link->GetVertices() || link->GetVerticesCount() == 0) {
                hide();
                continue;
            }
            const pz::StringWS* name = nullptr;
            {
                // The first call decodes into the tile's memory.
                pz::ThreadSyncLock lock(labeller->GetCollectSync());
                const lld::CLinkData::TNames& names = link->GetNames();
                name = names.empty() ? nullptr : lld::FirstPlainName(names);
            }
            // Labels are created only past this point, so a link without a plain name has none to
            // hide.
            if (!name)
                continue;
            // The lock guards m_filterValues, which CheckFilter rewrites for each link; layers
            // without filters avoid taking it.
            if (layer->HasFilters()) {
                pz::ThreadSyncLock lock(labeller->GetCollectSync());
                if (!CheckFilter(tile, int(position), group, layer)) {
                    hide();
                    continue;
                }
            }
            const pz::Vec2<int>* vertices = link->GetVertices();
            // Measured between the end points, not along the line: a closed loop gives 0 and is
            // hidden however long it is.
            const int d = ApproxDistance(vertices[0], vertices[link->GetVerticesCount() - 1]);
            if (double(d) * double(scale) < lld::kMinScreenLength) {
                hide();
                continue;
            }
            // Text and layer id are set once, at creation; later frames reuse the label and its
            // state.
            if (!slot) {
                CStreetLabel* label = new CStreetLabel(group, name->GetString() ? name->GetString() : u"", link);
                if (!label)
                    continue;
                label->m_layerId = layerId;
                slot = label;
            }
            // New and reused labels alike are submitted on each pass, once every test above has
            // let the link through.
            labeller->AddVisibleItem(slot, entry);
        }
        base += size;
    }
}
