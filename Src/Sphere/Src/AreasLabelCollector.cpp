// Area labels: the slots of a component are one run per style group, in the layer's order of
// groups, as for the other collectors. A polygon is named at its centroid by the symbol renderer,
// an outline along its line by the polyline label.
#include <Sphere/Labels/AreasLabelCollector.h>

#include <DataProvider/AreaDataProvider.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Strings/StrOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CSphere.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/GenericPolyLineLabel.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Labels/VisualStringHandling.h>
#include <Sphere/Layers/GraphicComponent.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/Layers/RenderLayer.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleContainer.h>

#include <algorithm>

namespace areaslabels_detail {

using CAreaTile = dp::CAreaDataProvider::CAreaTile;
using CAreaData = CAreaTile::CAreaData;

// These numbers are the keys handed to GetUInt32Value when a group's settings are read, so
// changing one makes the collector read another setting.
constexpr long kValueLayerId = 1;
constexpr long kValueMinZoom = 52;
constexpr long kValueMaxZoom = 53;
constexpr long kValueDrawType = 54;
constexpr long kStyleLabel = 20;
// Upper zoom limit for a group that stores none, or stores 0.
constexpr unsigned int kDefaultMaxZoom = 17;
constexpr int32 kTextCentred = 9;

// The first group whose draw type is the area's; groups without one are passed over.
IStyleContainer* GroupOf(IRenderLayer* layer, const CAreaData& area)
{
    if (!layer || !layer->GetStyles())
        return nullptr;
    for (IStyleContainer* style : *layer->GetStyles()) {
        unsigned int type = 0;
        // Only the low 16 bits of the group's value take part: a stored 65541 matches an area of
        // draw type 5. Null groups are skipped too.
        if (style && style->GetUInt32Value(kValueDrawType, type) && uint16(type) == area.GetDrawType())
            return style;
    }
    return nullptr;
}

// Positions, within the tile, of the areas with the group's draw type; null when the group is null
// or has no draw type. The list is borrowed from the tile. Counting and filling the slots both go
// through here, which keeps their numbering in step.
const pz::vector<uint32>* GroupAreas(const CAreaTile& tile, IStyleContainer* style)
{
    unsigned int type = 0;
    if (!style || !style->GetUInt32Value(kValueDrawType, type))
        return nullptr;
    return tile.GetPositionsVectorOfAreasWithId(int(type));
}

// Label of a polygon area. The collector sets its text and 3D point; the style is looked up again
// from the area's draw type at each preparation, so no style pointer is kept here.
class CLabelArea : public ISelectableLabel {
public:
    explicit CLabelArea(CAreaData* area) : m_area(area) {}
    bool PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer) override;
    bool IsSelectable() const override { return true; }

    CAreaData* m_area; // the area tile keeps it alive while the component exists
};

// Projects the stored 3D point with the current view and has the symbol renderer place the text
// there. Every path that returns false also sets m_lastTextPosition to 0, so no position from an
// earlier frame survives a failed placement.
bool CLabelArea::PrepareForRender(C3DCameraView* view, Camera* camera, NCLabeller* labeller, IRenderLayer* layer)
{
    if (!view || !labeller || !layer || !labeller->GetSymbolRenderer()) {
        m_lastTextPosition = 0;
        return false;
    }
    const pz::Vec2<double> anchor = view->TransformToScreen(m_point3D, nullptr);
    IStyleContainer* group = GroupOf(layer, *m_area);
    if (!group) {
        m_lastTextPosition = 0;
        return false;
    }
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;
    int zoom = state ? state->GetMapZoomRange() : 0;
    // The zoom becomes an index below, so it is held within 0 to kLevelCount - 1; without a camera
    // state it is 0.
    zoom = std::max(0, std::min(zoom, int(IRenderLayer::kLevelCount) - 1));
    IRenderLayer::TLabelLevels& levels = layer->GetLabelProperties()[group];
    // A group seen for the first time has an empty list, which must grow before it is indexed by
    // zoom.
    if (levels.size() < IRenderLayer::kLevelCount)
        levels.resize(IRenderLayer::kLevelCount);
    // The flag in first marks a level whose properties are already read, so the style is queried
    // once per group and zoom and the other labels share the result.
    if (!levels[std::size_t(zoom)].first) {
        CLayerUtils::GetSymbolProperties(levels[std::size_t(zoom)].second, group, zoom, labeller->GetDPI());
        levels[std::size_t(zoom)].first = true;
    }
    // Works on a copy: the text position and anchor belong to this label and must not reach the
    // shared level entry.
    TSymbolProperties properties(levels[std::size_t(zoom)].second);
    properties.m_textPosition = kTextCentred;
    properties.m_position = anchor;
    const bool placed = labeller->GetSymbolRenderer()->PrepareRenderSymbol(
        properties, this, labeller, layer, camera, view, false, false, pz::Envelope<float>(0.0f, 0.0f, 0.0f, 0.0f, false));
    if (!placed)
        m_lastTextPosition = 0;
    return placed;
}

// Label of an outline area. It reads the vertices straight from the area instead of holding its
// own.
class CAreaPolyLineLabel : public CGenericPolylineLabel {
public:
    CAreaPolyLineLabel(IStyleContainer* style, const char16_t* text, CAreaData* area)
        : CGenericPolylineLabel(style, text, 0), m_area(area)
    {
    }
    const pz::Vec2<int>* GetVertices() override { return m_area->GetVertices(); }
    int GetVerticesCount() override { return int(m_area->GetVerticesCount()); }

    CAreaData* m_area; // the area tile keeps it alive while the component exists

protected:
    // The constructor receives the layer's first group whatever the area's type, so the group that
    // really fits is found here by draw type.
    IStyleContainer* LabelContainer(IRenderLayer* layer) override { return GroupOf(layer, *m_area); }
};

} // namespace areaslabels_detail

namespace ald = areaslabels_detail;

// Answers false for a tile of another kind, a missing layer or an index out of range. The values
// are gathered in a member, so callers on several threads need a common lock.
bool AreasLabelCollector::CheckFilter(pz::shared_ptr<dp::ITile>& tile, int index, IStyleContainer* style,
                                      IRenderLayer* layer)
{
    // Without this, an unnamed area would be filtered with the name of the area checked before it.
    m_filterValues.clear();
    ald::CAreaTile* areas = dynamic_cast<ald::CAreaTile*>(tile.get());
    if (!areas || !layer || index < 0 || std::size_t(index) >= areas->GetAreas().size())
        return false;
    ald::CAreaData& area = areas->GetAreaAt(index);
    m_filterValues[pz::StringW(u"Geometry Type")] =
        KeyContainer(pz::StringW(area.IsPolyline() ? u"Line" : u"Polygon"));
    if (area.HasName()) {
        const pz::StringWS& name = area.GetName();
        m_filterValues[pz::StringW(u"Name")] = KeyContainer(pz::StringW(name.GetString() ? name.GetString() : u""));
    }
    return layer->CheckFilter(m_filterValues, style);
}

// Counts the slots of all groups first, then walks the groups again in the same order to fill or
// refresh them. Labels stay in their slots between calls and are reused; a label that fails a test
// is hidden, not deleted.
void AreasLabelCollector::CullAndCollectLabels(pz::shared_ptr<IGraphicComponent>& component, C3DCameraView* view,
                                               NCLabeller* labeller, pz::shared_ptr<dp::ITile>& tile,
                                               IRenderLayer* layer, bool force)
{
    ald::CAreaTile* areas = dynamic_cast<ald::CAreaTile*>(tile.get());
    if (!component || !labeller || !areas || !layer || !layer->GetStyles() || !layer->m_pSphere ||
        !layer->m_pCameraSpecific)
        return;
    const pz::vector<IStyleContainer*>& groups = *layer->GetStyles();
    CSphereDataCameraSpecific* state = layer->m_pCameraSpecific;

    // Areas without a name and groups outside their zoom range count as well, so an area's slot
    // number does not depend on zoom or names. Groups of 3 and 2 areas give 5 slots, the second
    // group starting at slot 3.
    std::size_t count = 0;
    for (IStyleContainer* group : groups)
        if (const pz::vector<uint32>* positions = ald::GroupAreas(*areas, group))
            count += positions->size();

    TComponentLabels* entry = labeller->AcquireComponentLabels(component, count);
    if (!entry)
        return;

    IStyleContainer* firstGroup = groups.empty() ? nullptr : groups[0];
    const unsigned int zoom = unsigned(state->GetMapZoomRange());
    std::size_t base = 0;
    for (IStyleContainer* group : groups) {
        const pz::vector<uint32>* positions = ald::GroupAreas(*areas, group);
        if (!positions)
            continue;
        const std::size_t size = positions->size();
        unsigned int low = 0;
        unsigned int high = ald::kDefaultMaxZoom;
        group->GetUInt32Value(ald::kValueMinZoom, low);
        // Both limits are inclusive: a lower limit of 10 with an upper limit of 0 admits zooms 10
        // to 17.
        if (!group->GetUInt32Value(ald::kValueMaxZoom, high) || high == 0)
            high = ald::kDefaultMaxZoom;
        if (zoom < low || zoom > high) {
            // The skipped group still uses up its slots; otherwise the next group would write over
            // them.
            base += size;
            continue;
        }
        unsigned int layerId = 0;
        group->GetUInt32Value(ald::kValueLayerId, layerId);
        for (std::size_t q = 0; q < size; ++q) {
            // A reference to the pointer in the entry, so assigning a new label below stores it
            // for later calls.
            ILabelItem*& slot = entry->m_labels[base + q];
            const int index = int((*positions)[q]);
            ald::CAreaData& area = areas->GetAreaAt(index);
            if (!area.HasName())
                continue;
            const pz::StringWS& name = area.GetName();
            if (!name.GetString() || pz::wcscmp_nocase(name.GetString(), u"") == 0)
                continue;
            auto hide = [&slot] {
                if (slot)
                    slot->m_placementRank = 0;
            };
            const pz::Vec2<int>* vertices = area.GetVertices();
            const unsigned int n = area.GetVerticesCount();
            pz::Vec2<int> anchor(0, 0);
            // The centroid is written to anchor as part of this test; a polygon for which none can
            // be computed gets no label.
            if (!vertices || n == 0 ||
                (!area.IsPolyline() && !pz::Geometry2D<int>::PolygonCentroid(vertices, n, anchor))) {
                hide();
                continue;
            }
            // The middle vertex by count, not by length: index 2 of 5 vertices, index 0 of a
            // single one. n is at least 1 here, so the index is in range.
            if (area.IsPolyline())
                anchor = vertices[n / 2];
            pz::Vec3<double> point(0.0, 0.0, 0.0);
            // An unmoved anchor with position state 0 reuses the stored 3D point. Any other state
            // forces a new computation, and success clears those bits so that the next call can
            // take this shortcut.
            if (slot && slot->GetPos2D() == anchor && slot->GetPositionState() == 0) {
                point = slot->m_point3D;
            } else if (ComputeLabelPoint3D(*layer->m_pSphere, state, anchor, point)) {
                if (slot) {
                    slot->m_position = anchor;
                    slot->m_point3D = point;
                    slot->m_flags = uint8(slot->m_flags & ~ILabelItem::ePositionStateMask);
                }
            } else {
                hide(); // no elevation yet on a 3D map
                continue;
            }
            // A line may cross the view while its middle vertex lies outside, so only polygons are
            // tested by their point. With force the test is skipped; without a view a polygon is
            // hidden.
            if (!force && !area.IsPolyline() && (!view || !view->IsPointVisible(point))) {
                hide();
                continue;
            }
            if (layer->HasFilters()) {
                // CheckFilter refills the shared m_filterValues, so the lock must cover the whole
                // call.
                pz::ThreadSyncLock lock(labeller->GetCollectSync());
                if (!CheckFilter(tile, index, group, layer)) {
                    hide();
                    continue;
                }
            }
            if (!slot) {
                ILabelItem* made = nullptr;
                if (area.IsPolyline()) {
                    made = new ald::CAreaPolyLineLabel(firstGroup, name.GetString(), &area);
                } else if (ald::CLabelArea* label = new ald::CLabelArea(&area)) {
                    // The returned buffer belongs to this code: it is freed once m_text has been
                    // built from it. When there is none, the plain name is used.
                    char16_t* visual = CVisualStringHandling::GetVisualString(name.GetString());
                    label->m_text = pz::StringW(visual ? visual : name.GetString());
                    if (visual)
                        pz::HeapFree(visual);
                    made = label;
                }
                if (!made)
                    continue;
                made->m_layerId = layerId;
                made->m_position = anchor;
                made->m_point3D = point;
                // Stored only after the id and both positions are set, so the entry never holds a
                // half-filled label.
                slot = made;
            }
            labeller->AddVisibleItem(slot, entry);
        }
        base += size;
    }
}
