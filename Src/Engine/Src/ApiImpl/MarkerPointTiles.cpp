// The point tiles of a marker collection: the density grid, the merging of neighbouring cells,
// the group icons, the label styles and the application's own drawing of a marker.
#include <Engine/ApiImpl/MarkerDataProviders.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Icon/IconImpl.h>
#include <Platform/Math/Geometry2D.h>
#include <Sphere/Labels/LabelRecords.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace qorImpl {

// Ordered by rising DPI, because PointGroupGridOf stops at the first entry that is not below the
// screen's DPI. A 160 DPI screen gets the 180 entry, factor 7.
const TPointGroupGridFactor kPointGroupGridFactorBase[6] = {{110, 16}, {120, 12}, {150, 8},
                                                            {180, 7},  {200, 6},  {220, 5}};

namespace {

using TPointPtr = pz::shared_ptr<CDataProvider_Points::CPoint>;

// Stands in the members array for a marker that has not been put into a cell.
constexpr uint32_t kNoMember = 0xFFFFFFFFu;
// Text heights use this as "unset".
constexpr double kUnsetHeight = 2147483647.0;

// A reused point is found by the collection entry and the coordinate.
struct TPointKey {
    // The address of the collection's entry, not of its core, so Process compares the cores as
    // well after a hit.
    const CMarker* marker;
    int x, y;
    bool operator==(const TPointKey& o) const { return marker == o.marker && x == o.x && y == o.y; }
};
// The first point of each key, by its index among the tile's points: open addressing in one
// array, so that a rebuild of many points allocates nothing per point.
class TPointIndex {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    explicit TPointIndex(size_t expected) { Reset(expected); }
    // kNone when the key has no point.
    uint32_t Find(const TPointKey& key) const
    {
        // Linear probing from the hashed slot. The loop ends because Insert keeps at least half of
        // the slots empty, and the mask wraps the index because the capacity is a power of two.
        for (size_t i = Hash(key) & m_mask;; i = (i + 1) & m_mask) {
            const TSlot& slot = m_slots[i];
            if (slot.index == kNone || slot.key == key)
                return slot.index;
        }
    }
    // Keeps an earlier point of the key.
    void Insert(const TPointKey& key, uint32_t index)
    {
        // Growing comes before the search for a slot, so the table never passes half full: with 16
        // slots the ninth key makes it grow.
        if ((m_used + 1) * 2 > m_slots.size())
            Grow();
        for (size_t i = Hash(key) & m_mask;; i = (i + 1) & m_mask) {
            TSlot& slot = m_slots[i];
            if (slot.index == kNone) {
                slot = TSlot{key, index};
                ++m_used;
                return;
            }
            if (slot.key == key)
                return;
        }
    }

private:
    struct TSlot {
        TPointKey key;
        uint32_t index;
    };
    static size_t Hash(const TPointKey& k)
    {
        // The casts through uint32_t stop a negative y from spreading its sign over the half that
        // holds x. The final shift brings high bits down to where the mask looks.
        uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(k.marker)) * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<uint64_t>(static_cast<uint32_t>(k.x)) << 32 | static_cast<uint32_t>(k.y)) * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>(h ^ (h >> 29));
    }
    void Reset(size_t expected)
    {
        // The smallest power of two, from 16 up, with room for twice the expected keys: 7 keys
        // give 16 slots, 10 give 32.
        size_t capacity = 16;
        while (capacity < 2 * expected + 2)
            capacity <<= 1;
        m_slots.assign(capacity, TSlot{TPointKey{nullptr, 0, 0}, kNone});
        m_mask = capacity - 1;
        m_used = 0;
    }
    void Grow()
    {
        std::vector<TSlot> old;
        old.swap(m_slots);
        // Passing the old slot count, not the number of keys, takes 16 slots to 64. Reinserting
        // the old keys through Insert therefore cannot start another Grow.
        Reset(old.size());
        for (const TSlot& slot : old)
            if (slot.index != kNone)
                Insert(slot.key, slot.index);
    }

    std::vector<TSlot> m_slots;
    size_t m_mask = 0;
    size_t m_used = 0;
};

// The settings that apply to one marker: the settings function's answer, else the collection's.
const qor::MarkerRenderSettings& SettingsFor(const qor::MarkerCollectionRenderSettings& collection, const CMarker& marker)
{
    // The function may answer null for a marker, which then falls back to the collection's
    // settings. The result is a reference to settings owned elsewhere, so callers use it at once.
    if (collection.markerRenderSettingsFunction)
        if (const qor::MarkerRenderSettings* own = collection.markerRenderSettingsFunction(qor::ApiRef<qor::Marker>(&marker)))
            return *own;
    return collection;
}

float PixelsPerMM(const CMapView* view) { return view ? view->GetPixelsPerMM() : static_cast<float>(1 / 25.4); }

} // namespace

// Gives the number of cells along a side, margin included, as a. At 96 DPI (factor 16) a 1024
// pixel tile has y 1 and a 16, a 512 pixel tile y 2 and a 8, a 256 pixel tile y 4 and a 4.
TPointGroupGrid PointGroupGridOf(int tileSizePx, int dpi)
{
    TPointGroupGrid grid;
    const unsigned size = static_cast<unsigned>(tileSizePx);
    const unsigned t = size != 0 ? 1024u / size : 0u;
    // No tile size (0, -1) or one above 1024 pixels: no grid, so no grouping.
    if (t == 0)
        return grid;
    grid.y = t < 5 ? static_cast<double>(t) : 4.0;
    const unsigned side = static_cast<unsigned>(16.0 / grid.y);
    grid.cells = side * side;
    // Kept when the DPI is above the last entry of the table.
    int32_t factor = 5;
    for (const TPointGroupGridFactor& entry : kPointGroupGridFactorBase)
        if (static_cast<unsigned>(entry.dpi) >= static_cast<unsigned>(dpi)) {
            factor = entry.factor;
            break;
        }
    // At least 4, since Process gives two of the cells to the margin and divides the tile by a -
    // 2.
    grid.a = std::max(4u, static_cast<unsigned>(factor / grid.y));
    return grid;
}

// ---------------------------------------------------------------------------------------------
// Points

CDataProvider_Points::CPoint::CPoint(const CMarker* marker, const pz::Vec2<int>& position, int32_t count,
                                     const pz::weak_ptr<CMarkerCollectionCore>& core)
    : m_marker(marker), m_position(position), m_count(count), m_core(core), m_handle(*marker)
{
}

// The pointer leads into the point's own buffer and holds until a later call finds a different
// text. Null means that the collection is gone or gave no text; an empty text comes back as an
// empty string.
const char16_t* CDataProvider_Points::CPoint::GetText() const
{
    // Only a weak reference is kept, so a point that a reader still holds does not keep the
    // collection alive.
    const pz::shared_ptr<CMarkerCollectionCore> core = m_core.lock();
    pz::StringW text;
    if (!core || !core->GetPointText(static_cast<unsigned>(GetMarkerCount()), &m_handle, text))
        return nullptr;
    pz::ThreadSyncLock lock(m_handedSync);
    // An unchanged text keeps the buffer a reader may still hold.
    if (m_text.Compare(text.GetPtr() ? text.GetPtr() : u"") != 0 || m_text.GetPtr() == nullptr)
        m_text = text;
    return m_text.GetPtr() ? m_text.GetPtr() : u"";
}

// A single marker shows its own image, a group one of three icons by its count. The limits are
// exclusive: with a low limit of 10, a group of 9 gets the low density icon and a group of 10 the
// next one.
const qor::IIcon* CDataProvider_Points::CPoint::GetImage() const
{
    const pz::shared_ptr<CMarkerCollectionCore> core = m_core.lock();
    if (!core)
        return nullptr;
    CMarkerCollectionCore::TReadHold hold(*core);
    const TMapViewState* state = core->GetCurrentState(nullptr);
    if (!state)
        return nullptr;
    const TMapViewState::TRenderSettings& s = state->renderSettings;
    const int32_t count = GetMarkerCount();
    const qor::Image* image;
    if (count != 1)
        image = count < s.lowDensityPointsGroupMaxCount      ? &s.lowDensityPointsGroupIcon
                : count < s.mediumDensityPointsGroupMaxCount ? &s.mediumDensityPointsGroupIcon
                                                             : &s.highDensityPointsGroupIcon;
    else
        image = &SettingsFor(s, m_handle).image;
    // The point keeps a share of the icon: the settings may be replaced while a reader holds it.
    pz::ThreadSyncLock lock(m_handedSync);
    m_image = *image;
    return m_image.getConst();
}

const icon::CProtofileIcon* CDataProvider_Points::CPoint::GetIcon() const
{
    return icon::IIconBase::GetProtofileIcon(GetImage());
}

// ---------------------------------------------------------------------------------------------
// Tiles

CDataProvider_Points::TTile::TTile(dp::TTileId id, const CDataProvider_Points* provider, bool grouping)
    : dp::CSymbolDataProvider::CSymbolTile(id), m_provider(provider), m_grouping(grouping)
{
    // The raw provider pointer is followed later only while this weak reference can be locked,
    // since a tile may outlive its provider.
    if (provider)
        m_providerRef = provider->weak_from_this();
}

// Besides an explicit mark, a tile is stale when the view has crossed the grouping zoom level
// since its mode was last taken.
bool CDataProvider_Points::TTile::IsUpdateNeeded() const
{
    if (m_updateNeeded)
        return true;
    const pz::shared_ptr<dp::CDataProvider> provider = m_providerRef.lock();
    return provider && m_provider->IsGroupingNow() != IsGrouping();
}

// Takes the grouping mode anew whichever way the mark is set, so the next Process builds in the
// current mode and IsUpdateNeeded compares against it.
void CDataProvider_Points::TTile::MarkUpdateNeeded(bool needed)
{
    m_updateNeeded = needed;
    const pz::shared_ptr<dp::CDataProvider> provider = m_providerRef.lock();
    m_grouping.store(provider && m_provider->IsGroupingNow(), std::memory_order_relaxed);
}

uint32 CDataProvider_Points::TTile::GetItemsCount(uint32) const
{
    pz::ThreadSyncLock lock(m_sync);
    return static_cast<uint32>(m_points.size());
}

pz::shared_ptr<dp::CSymbolDataProvider::CSymbolTile::CSymbol> CDataProvider_Points::TTile::GetItemAt(uint32 index,
                                                                                                      uint32)
{
    pz::ThreadSyncLock lock(m_sync);
    // A rebuild may have shortened the list since the caller asked for the count, so a late index
    // gives an empty pointer.
    if (index >= m_points.size())
        return pz::shared_ptr<CSymbol>();
    return m_points[index];
}

pz::deque<pz::shared_ptr<CDataProvider_Points::CPoint>> CDataProvider_Points::TTile::GetPoints() const
{
    // The list is copied under the lock but the points in it are shared with the tile.
    pz::ThreadSyncLock lock(m_sync);
    return m_points;
}

CDataProvider_Points::TTile::TGroupTable CDataProvider_Points::TTile::GetGroupTable() const
{
    pz::ThreadSyncLock lock(m_sync);
    return m_groupTable;
}

// Rebuilds the tile in one pass over the collection's coordinates. Without grouping each distinct
// coordinate of a marker becomes a point of its own; with grouping the first coordinate in a cell
// heads it and later ones raise its count, after which BuildFromCells joins neighbouring cells.
// Points of the previous build are reused where marker and coordinate match, so readers keep the
// same objects.
void CDataProvider_Points::TTile::Process(const CMarkerCollectionCore& core)
{
    const CMapView* view = SDK::GetCurrentMapView();
    const CScreen* screen = SDK::GetCurrentScreen();
    const TPointGroupGrid grid = PointGroupGridOf(view ? view->GetTileSizeInPx() : -1, screen ? screen->GetDPI() : 0);
    const unsigned a = grid.a;
    const pz::Envelope<int> own = GetTileEnvelope();

    // The collection window: the tile, and with grouping a margin of one cell on every side.
    int64_t left = own.left, top = own.top, right = own.right, bottom = own.bottom;
    uint32_t cellW = 0, cellH = 0;
    bool grouping = IsGrouping() && a != 0;
    if (grouping) {
        // The tile spans a - 2 cells and the margin adds one on each side. With a 4 and a tile
        // 1000 units wide, cells are 500 wide and the window 2000.
        cellW = static_cast<uint32_t>(std::llabs(int64_t(own.right) - own.left)) / (a - 2);
        cellH = static_cast<uint32_t>(std::llabs(int64_t(own.bottom) - own.top)) / (a - 2);
        // A tile narrower than its cells has no grid to fill.
        grouping = cellW != 0 && cellH != 0;
    }
    if (grouping) {
        // The bounds are 64-bit, so the margin may reach past the int range at the edge of the
        // world.
        left -= cellW, right += cellW;
        top -= cellH, bottom += cellH;
    }

    const unsigned markers = core.GetMarkerCount();
    pz::vector<uint32_t> members;
    const bool withMembers = core.IsBuildGroupingConfigEnabled();
    // Each entry will name the marker that heads the cell of the marker at that index; a head
    // names itself.
    if (withMembers)
        members.assign(markers, kNoMember);
    uint32_t grouped = 0;

    // The rebuild works on a copy; readers see the old points until the new ones are swapped in.
    pz::deque<TPointPtr> points = GetPoints();
    TPointIndex shown(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const TPointPtr& p = points[i];
        // Marks the point as not seen yet. A point met again below gets a real count, and the
        // ungrouped path drops those still at -1.
        p->SetMarkerCount(-1);
        shown.Insert(TPointKey{p->GetMarker(), p->GetPos().x, p->GetPos().y}, static_cast<uint32_t>(i));
    }
    pz::vector<TGroup> cells;
    // Cells are addressed as row * a + column, so a * a entries are the least that will do.
    if (grouping)
        cells.resize(std::max(grid.cells, a * a));

    for (unsigned i = 0; i < markers; ++i) {
        const CMarker* marker = core.GetMarker(i);
        const CMarkerCore* data = marker ? marker->GetCore() : nullptr;
        if (!data)
            continue;
        for (const CMarkerCore::TPart& part : data->m_parts)
            for (unsigned k = 0, n = part.Size(); k < n; ++k) {
                const pz::Vec2<int>& c = part.coordinates[k];
                // Left and top belong to the window, right and bottom do not, so without grouping
                // a coordinate on a shared edge falls to one tile only.
                if (!(left <= c.x && c.x < right && top <= c.y && c.y < bottom))
                    continue;
                TPointPtr found;
                const uint32_t hit = shown.Find(TPointKey{marker, c.x, c.y});
                // An address the list reused for another marker is no match.
                if (hit != TPointIndex::kNone && points[hit]->GetMarkerHandle().GetCore() == data)
                    found = points[hit];
                if (!grouping) {
                    if (found) {
                        // Also reached when a marker repeats a coordinate: the second one finds
                        // the point made for the first, and no double is added.
                        found->SetMarkerCount(1);
                    } else {
                        TPointPtr made = pz::make_shared<CPoint>(marker, c, 1, core.GetSelf());
                        const size_t before = points.size();
                        if (made)
                            points.push_back(made);
                        // An unchanged size means the point was not stored, and its index must not
                        // be entered in the lookup.
                        if (points.size() == before)
                            continue;
                        shown.Insert(TPointKey{marker, c.x, c.y}, static_cast<uint32_t>(points.size() - 1));
                    }
                    continue;
                }
                // Rounding down the cell size can leave a strip past the last cell. A tile 1003
                // wide with a 4 has cells of 501 and a window of 2005; offset 2004 gives column 4,
                // which is pulled back to 3.
                const unsigned column = std::min(static_cast<uint32_t>(c.x - left) / cellW, a - 1);
                const unsigned row = std::min(static_cast<uint32_t>(c.y - top) / cellH, a - 1);
                TGroup& cell = cells[row * a + column];
                // The cell already has a head, which keeps its position, so a group stands on a
                // real coordinate of its first marker and not on an average.
                if (cell.head) {
                    cell.head->AddMarkerCount(1);
                    if (withMembers) {
                        // A marker with several coordinates has one entry here, and the last
                        // coordinate handled decides it.
                        members[i] = cell.index;
                        ++grouped;
                    }
                    continue;
                }
                if (found)
                    found->SetMarkerCount(1);
                else
                    found = pz::make_shared<CPoint>(marker, c, 1, core.GetSelf());
                if (!found)
                    continue;
                cell.head = found;
                cell.index = i;
                if (withMembers)
                    members[i] = i;
            }
    }

    if (grouping) {
        // Heads merge when closer than three quarters of the shorter cell side. Cells of 500 give
        // 375, compared squared as 140625; the square is taken in 64 bits so that large cells do
        // not overflow it.
        const uint32_t d = static_cast<uint32_t>(3u * std::min(cellW, cellH) / 4u);
        BuildFromCells(cells, a, uint64_t(d) * d, withMembers ? &members : nullptr, grouped, points);
    } else {
        // Markers or coordinates that went away; the others keep their order.
        pz::deque<TPointPtr> kept;
        for (TPointPtr& p : points)
            if (p->GetMarkerCount() != -1)
                kept.push_back(std::move(p));
        points.swap(kept);
    }

    TGroupTable table;
    // Pairs each grouped marker with the marker that heads its group.
    if (withMembers && grouped > 0) {
        table.reserve(grouped);
        for (unsigned i = 0; i < markers; ++i) {
            const uint32_t m = members[i];
            if (m == kNoMember || m == i)
                continue;
            // Follow the chain to the root head; a chain that never ends (a marker's later
            // coordinate may point its entry back along it) is skipped.
            uint32_t root = m;
            unsigned steps = 0;
            // If marker 7 sits in the cell of 4 and that cell was merged into the one of 2, the
            // entries read 7 to 4, 4 to 2, 2 to 2, and the walk ends at 2. The step limit breaks
            // cycles.
            while (root < markers && members[root] != root && members[root] != kNoMember && ++steps <= markers)
                root = members[root];
            if (root >= markers || members[root] != root)
                continue;
            const CMarker* head = core.GetMarker(root);
            const CMarkerCore* headData = head ? head->GetCore() : nullptr;
            // The margin brings in groups headed outside the tile; a pair is kept only if the area
            // of the head marker meets the tile itself.
            if (!headData || !headData->m_area.Intersect(own))
                continue;
            table.push_back(pz::make_pair(core.GetMarker(i), head));
        }
    }

    // Held just for the swaps. The old points and table are released after the lock, as the locals
    // holding them were declared before it.
    pz::ThreadSyncLock lock(m_sync);
    m_points.swap(points);
    m_groupTable.swap(table);
}

// Joins the heads of neighbouring cells and replaces points with what is left in the inner cells.
// Heads in the margin take part in the merging but are not emitted, so an inner head absorbed by a
// margin cell does not show in this tile.
void CDataProvider_Points::TTile::BuildFromCells(pz::vector<TGroup>& cells, unsigned a, uint64_t d2,
                                                 pz::vector<uint32_t>* members, uint32_t& grouped,
                                                 pz::deque<TPointPtr>& points) const
{
    const unsigned g = a - 2;
    const unsigned total = a * a;
    const auto at = [a](unsigned r, unsigned c) { return r * a + c; };
    const auto merge = [&](unsigned index) {
        TGroup& cell = cells[index];
        if (!cell.head)
            return;
        // Looks right, below and diagonally below right. The callers pass rows and columns up to
        // g, one short of the last, so the step to the right cannot wrap into the next row.
        for (unsigned offset : {1u, a, a + 1}) {
            const unsigned n = index + offset;
            if (n >= total)
                continue;
            TGroup& next = cells[n];
            // Only the two heads are measured, not the other markers of their groups, and a
            // distance equal to the limit does not merge.
            if (!next.head || pz::Geometry2D<int>::SquareDistance(cell.head->GetPos(), next.head->GetPos()) >= d2)
                continue;
            // Adds the whole count, so whatever the neighbour had absorbed earlier comes along.
            // Only the link of the absorbed head is redirected; its own members still name it,
            // which is why Process has to follow chains.
            cell.head->AddMarkerCount(next.head->GetMarkerCount());
            if (members) {
                (*members)[next.index] = cell.index;
                ++grouped;
            }
            // An emptied cell can neither be counted into another group nor be emitted.
            next.head.reset();
        }
    };
    std::vector<TPointPtr> emitted;
    const auto emit = [&](unsigned index) {
        if (cells[index].head)
            emitted.push_back(cells[index].head);
    };

    // The order decides which head survives. The last inner corner, column and row absorb their
    // margin neighbours first, then the remaining cells go row by row.
    merge(at(g, g));
    for (unsigned r = 0; r < g; ++r)
        merge(at(r, g));
    for (unsigned c = 0; c < g; ++c)
        merge(at(g, c));
    for (unsigned r = 0; r < g; ++r) {
        for (unsigned c = 0; c < g; ++c) {
            merge(at(r, c));
            // By now the cells to the left, above and diagonally above left have merged, and only
            // those could still absorb this one. Emitting earlier could show a point whose count
            // had moved elsewhere.
            if (r >= 1 && c >= 1)
                emit(at(r, c));
        }
        if (r >= 1)
            emit(at(r, g));
    }
    for (unsigned c = 1; c <= g; ++c)
        emit(at(g, c));

    // Largest groups first.
    const auto fewer = [](const TPointPtr& x, const TPointPtr& y) {
        // Despite its name it puts the higher count first. Points of equal count have no promised
        // order.
        return static_cast<uint32_t>(x->GetMarkerCount()) > static_cast<uint32_t>(y->GetMarkerCount());
    };
    std::make_heap(emitted.begin(), emitted.end(), fewer);
    std::sort_heap(emitted.begin(), emitted.end(), fewer);
    points.clear();
    for (const TPointPtr& p : emitted)
        points.push_back(p);
}

// ---------------------------------------------------------------------------------------------
// Provider

bool CDataProvider_Points::IsGroupingNow() const
{
    // Without a collection or a current view the answer is no grouping.
    const pz::shared_ptr<CMarkerCollectionCore> core = GetCore();
    const CMapView* view = SDK::GetCurrentMapView();
    if (!core || !view)
        return false;
    // Asked in the serial context, where the view states change: no hold (a marker edit asks
    // while it holds the core for writing).
    const TMapViewState* state = core->GetCurrentState(view);
    // The level itself still groups: with a setting of 10, zoom 10 groups and zoom 11 does not.
    // Compared unsigned, a negative setting is above any ordinary zoom level and so groups at all
    // of them.
    return state && static_cast<unsigned>(state->renderSettings.pointsGroupingZoomLevel) >=
                        static_cast<unsigned>(view->GetZoomLevel());
}

dp::TTilePtr CDataProvider_Points::CreateTile(dp::TTileId id)
{
    // The tile is created without points, only with the mode in force now; BuildTile fills it.
    return pz::make_shared<TTile>(id, this, IsGroupingNow());
}

void CDataProvider_Points::BuildTile(const dp::TTilePtr& tile, const CMarkerCollectionCore& core) const
{
    if (TTile* own = dynamic_cast<TTile*>(tile.get()))
        own->Process(core);
}

pz::shared_ptr<dp::CDataProvider> CDataProvider_Points::GetDataProvider() const
{
    // Gives null, where shared_from_this would throw, if no shared pointer owns the provider.
    return weak_from_this().lock();
}

// Fills in only what the settings decide; fields not written here keep the values the caller put
// in.
void CDataProvider_Points::UpdateProperties(const dp::ITileObject& item, unsigned, TProperties& properties) const
{
    TSymbolProperties* style = dynamic_cast<TSymbolProperties*>(&properties);
    const CPoint* point = dynamic_cast<const CPoint*>(&item);
    if (!style || !point)
        return;
    style->m_customPoint = true;
    const CMapView* view = SDK::GetCurrentMapView();
    const float ppm = PixelsPerMM(view);
    const pz::shared_ptr<CMarkerCollectionCore> core = GetCore();
    if (!core)
        return;
    // The settings are read through references, so the hold has to last to the end of the method.
    CMarkerCollectionCore::TReadHold hold(*core);
    const TMapViewState* state = core->GetCurrentState(nullptr);
    // Without a view state the text goes over the icon, 5 mm high.
    if (!state) {
        style->m_fitIconToText = true;
        style->m_textOverIcon = true;
        style->m_textPosition = 9;
        style->m_textSize = 5.0 * ppm;
        return;
    }
    const qor::MarkerCollectionRenderSettings& collection = state->renderSettings;
    const qor::MarkerRenderSettings& settings = SettingsFor(collection, point->GetMarkerHandle());
    if (settings.imageSize > 0)
        style->m_iconSize = settings.imageSize;
    const int mode = settings.labelingMode;
    const bool fit = (mode & qor::LM_FitImage) != 0;
    bool group;
    // The low two bits choose the label: 1 styles it as a single marker and 2 as a group whatever
    // the count, while 3 decides by the count, a group being more than one. With 0 neither text
    // size nor colour is touched.
    switch (mode & 3) {
    case 0:
        style->m_fitIconToText = false;
        style->m_textOverIcon = false;
        return;
    case 1: group = false; break;
    case 2: group = true; break;
    default: group = static_cast<uint32_t>(point->GetMarkerCount()) > 1; break;
    }
    style->m_fitIconToText = fit;
    const bool centred = (mode & (group ? qor::LM_GroupCenter : qor::LM_ItemCenter)) != 0;
    style->m_textOverIcon = centred;
    if (centred)
        style->m_textPosition = 9;
    // Group labels follow the collection, since a group has no one marker to ask; single labels
    // follow the marker's own settings.
    const double height = group ? collection.labelGroupTextHeightMM : settings.labelTextHeightMM;
    const qor::Rgba colour = group ? collection.labelGroupTextColor : settings.labelTextColor;
    if (height > 0 && height != kUnsetHeight)
        style->m_textSize = height * ppm;
    // A colour of zero means none was chosen and leaves the caller's colour.
    if (colour.Value() != 0)
        style->m_textColor = colour.Value();
}

// Lets the application draw the marker and reports the size it answers, in physical pixels. False
// means that the ordinary drawing applies; true means that two int32_t values were written to out,
// which must have room for them.
bool CDataProvider_Points::ApplyDataProcessExceptions(const dp::ITileObject& item, uint32 flags, void* out)
{
    const CPoint* point = dynamic_cast<const CPoint*>(&item);
    const pz::shared_ptr<CMarkerCollectionCore> core = GetCore();
    if ((flags & 1u) == 0 || !point || !core || !out)
        return false;
    const CMapView* view = SDK::GetCurrentMapView();
    const TMapViewState* state;
    {
        CMarkerCollectionCore::TReadHold hold(*core);
        if (core->GetType() != qor::MT_Point)
            return false;
        state = core->GetCurrentState(nullptr);
        // The application is asked only while the collection's image is the default one or absent;
        // a chosen image wins.
        if (!state || !(state->renderSettings.image.isDefault() || !state->renderSettings.image.getConst()))
            return false;
    }
    // The listener is called without the core's hold: it may edit the collection.
    const CMarkerCollection collection(core->GetSelf().lock());
    const qor::MarkerCustomRenderData data(&point->GetMarkerHandle(), collection.GetCore() ? &collection : nullptr,
                                           point->GetMarkerCount(),
                                           static_cast<int64_t>(reinterpret_cast<intptr_t>(
                                               static_cast<const qor::MarkerCollectionRenderSettings*>(&state->renderSettings))));
    // Stays zero without a view, a listener or an override of onMarkerRender, and the method then
    // still answers true with both sizes zero.
    uint64_t size = 0;
    if (view) {
        // Keeps the listener alive until its call returns.
        std::shared_ptr<qor::IMapViewListener> held;
        if (qor::IMapViewListener* listener = view->GetListener().m_listener.getLockedPointer(held))
            if (OverridesMember(*listener, &qor::IMapViewListener::onMarkerRender))
                size = listener->onMarkerRender(data);
    }
    const float ratio = view ? view->GetPixelRatio() : 1.0f;
    // Truncated; the application's answer may scale past the 32-bit range, which ends at its bounds.
    const auto physical = [ratio](uint64_t half) {
        const float scaled = static_cast<float>(static_cast<int32_t>(half & 0xFFFFFFFFu)) * ratio;
        // Written as a negation so that NaN is caught too and becomes 0. Converting a float
        // outside the int32_t range is undefined, hence the bounds on both sides.
        if (!(scaled < 2147483648.0f))
            return scaled != scaled ? 0 : INT32_MAX;
        return scaled < -2147483648.0f ? INT32_MIN : static_cast<int32_t>(scaled);
    };
    int32_t* sizes = static_cast<int32_t*>(out);
    // The answer packs two sizes, the first in the low half. With 16 low and 32 high, a pixel
    // ratio of 1.5 gives 24 and 48.
    sizes[0] = physical(size);
    sizes[1] = physical(size >> 32);
    return true;
}

} // namespace qorImpl
