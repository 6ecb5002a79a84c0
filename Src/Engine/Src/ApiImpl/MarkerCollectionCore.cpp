/*
 * Keeps an ordered list of markers, render settings per marker sorted by id, and one state per map
 * view, and derives label texts, areas and refresh regions from them. The methods that change
 * these lists do so under a write hold, while GetPointText reads under a TReadHold that one thread
 * may nest. Lookups such as FindMarker and GetMarker take no hold themselves, so their callers
 * have to keep edits away while using the result. Adding or deleting a marker also informs its
 * core, which is shared by the copies of that marker in the list. The three data providers are
 * optional and are told which envelopes to refresh.
 */
#include <Engine/ApiImpl/MarkerCollectionCore.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Platform/Math/EnvelopeBuilder.h>

#include <cstdio>

namespace qorImpl {

namespace {

pz::Envelope<int> ZeroSizeEnvelopeAt(const pz::Vec2<int>& p) { return pz::Envelope<int>(p.x, p.y, p.x, p.y, false); }

void CountTextOf(unsigned count, pz::StringW& text)
{
    // Ten digits are the most a 32-bit count needs (4294967295), so 16 bytes leave room for the
    // terminator.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", count);
    text.SetString(digits);
}

const CMarkerCore* CoreOf(const CMarker& marker) { return marker.GetCore(); }

// The cores this thread holds for reading, innermost last; a deeper nesting just takes the lock.
constexpr int kHeldCores = 8;
// Per thread, so the list needs no lock of its own. t_heldCount may run past kHeldCores; the holds
// beyond it are counted but not recorded, which is why HeldHere checks both bounds.
thread_local const CMarkerCollectionCore* t_heldCores[kHeldCores];
thread_local int t_heldCount = 0;

bool HeldHere(const CMarkerCollectionCore* core)
{
    for (int i = 0; i < t_heldCount && i < kHeldCores; ++i)
        if (t_heldCores[i] == core)
            return true;
    return false;
}

} // namespace

pz::shared_ptr<CMarkerCollectionCore> CMarkerCollectionCore::Create(qor::EMarkerType type)
{
    pz::shared_ptr<CMarkerCollectionCore> core = pz::make_shared<CMarkerCollectionCore>(type);
    // The core keeps a weak reference to itself so that AddMarker and InsertMarker can hand a
    // shared pointer to the marker. It can only be set once the shared pointer exists, so a core
    // built in another way would hand out an empty one.
    if (core)
        core->m_self = core;
    return core;
}

// Takes the read lock only if this thread has no recorded hold on the same core; a nested hold
// does nothing on entry or exit. The outer hold must therefore outlive the nested ones.
CMarkerCollectionCore::TReadHold::TReadHold(const CMarkerCollectionCore& core)
    : m_core(core), m_taken(!HeldHere(&core))
{
    if (!m_taken)
        return;
    m_core.m_lock.LockForRead();
    if (t_heldCount < kHeldCores)
        t_heldCores[t_heldCount] = &m_core;
    ++t_heldCount;
}

CMarkerCollectionCore::TReadHold::~TReadHold()
{
    if (!m_taken)
        return;
    // Drops the last entry without looking at it, so holds have to end in the reverse order of
    // their start, as scoped objects on one thread do.
    --t_heldCount;
    m_core.m_lock.Unlock();
}

CMarkerCollectionCore::~CMarkerCollectionCore() = default;

void CMarkerCollectionCore::SetType(int type)
{
    TWriteHold hold(*this);
    m_markerType = type;
}

void CMarkerCollectionCore::SetName(const pz::StringW& name)
{
    TWriteHold hold(*this);
    m_name = name;
}

namespace {

// The first entry whose id is not below id: the newest of that id when there is one.
template <class List> size_t LowerBoundOf(const List& list, int64_t id)
{
    // For ids 3, 5, 5, 8 and id 5 the range shrinks from 0..4 to 0..2, 0..1 and 1..1, giving 1,
    // the first 5. For the absent id 6 it gives 3, the place to insert it.
    size_t lo = 0, hi = list.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (list[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

// A second entry for an id goes in front of the first and hides it from FindMarkerSettings. The
// position is found before the hold is taken, so it is right only while no other thread edits the
// list.
bool CMarkerCollectionCore::AddMarkerSettings(int64_t id, const qor::MarkerRenderSettings& settings)
{
    const size_t at = LowerBoundOf(m_markerSettings, id);
    TWriteHold hold(*this);
    const size_t before = m_markerSettings.size();
    m_markerSettings.insert(m_markerSettings.begin() + static_cast<std::ptrdiff_t>(at),
                            TMarkerSettingsEntry{id, settings});
    // A failed allocation shows as an unchanged size. The allocator's failure flag is then
    // cleared, so that it does not linger after the failure has been reported by the return value.
    if (m_markerSettings.size() == before + 1)
        return true;
    m_markerSettings.get_allocator().set_alloc_failed(false);
    return false;
}

// The result points into the list and holds only until settings are next added, erased or cleared.
qor::MarkerRenderSettings* CMarkerCollectionCore::FindMarkerSettings(int64_t id)
{
    const size_t at = LowerBoundOf(m_markerSettings, id);
    return at < m_markerSettings.size() && m_markerSettings[at].id == id ? &m_markerSettings[at].settings : nullptr;
}

void CMarkerCollectionCore::EraseMarkerSettings(int64_t id)
{
    const size_t at = LowerBoundOf(m_markerSettings, id);
    if (at >= m_markerSettings.size() || m_markerSettings[at].id != id)
        return;
    TWriteHold hold(*this);
    // Removes just the newest entry of the id. After two adds and one erase, the settings added
    // first apply again.
    m_markerSettings.erase(m_markerSettings.begin() + static_cast<std::ptrdiff_t>(at));
}

const qor::MarkerRenderSettings* CMarkerCollectionCore::GetSettings(const qor::ApiRef<qor::Marker>& marker) const
{
    const qor::IMarker* m = marker.getConst();
    if (!m)
        return nullptr;
    return const_cast<CMarkerCollectionCore*>(this)->FindMarkerSettings(m->GetId());
}

void CMarkerCollectionCore::ClearMarkerSettings()
{
    TWriteHold hold(*this);
    m_markerSettings.clear();
}

// A null view stands for the current map view. The last view found is cached under its own lock,
// because several readers may get here at once and each may replace the cache.
const TMapViewState* CMarkerCollectionCore::GetCurrentState(const CMapView* view) const
{
    if (!view)
        view = SDK::GetCurrentMapView();
    pz::ThreadSyncLock cache(m_cacheSync);
    if (view == m_cachedView)
        return m_cachedState;
    auto found = m_viewStates.find(view);
    // A miss is not cached: AddViewState leaves the cache alone, so a remembered miss would hide a
    // state added later.
    if (found == m_viewStates.end())
        return nullptr;
    m_cachedView = view;
    m_cachedState = &found->second;
    return m_cachedState;
}

void CMarkerCollectionCore::SetViewState(const CMapView* view, const TMapViewState& state)
{
    TWriteHold hold(*this);
    auto found = m_viewStates.find(view);
    // Overwrites in place, so a cached pointer to this entry sees the new state.
    if (found != m_viewStates.end())
        found->second = state;
    else
        m_viewStates.insert(pz::make_pair(view, state));
}

void CMarkerCollectionCore::RemoveViewState(const CMapView* view)
{
    TWriteHold hold(*this);
    m_viewStates.erase(view);
    // The cache may point at the erased state, so it is dropped before the write hold ends. The
    // cache lock is taken inside the collection's lock, the same order as in GetPointText; the
    // reverse order could deadlock.
    pz::ThreadSyncLock cache(m_cacheSync);
    m_cachedView = nullptr;
    m_cachedState = nullptr;
}

// False means either that the view already has a state, which is left untouched, or that the
// insertion failed.
bool CMarkerCollectionCore::AddViewState(const CMapView* view)
{
    TWriteHold hold(*this);
    if (m_viewStates.find(view) != m_viewStates.end())
        return false;
    const size_t before = m_viewStates.size();
    m_viewStates.insert(pz::make_pair(view, TMapViewState()));
    return m_viewStates.size() == before + 1;
}

TMapViewState* CMarkerCollectionCore::EditViewState(const CMapView* view)
{
    auto found = m_viewStates.find(view);
    return found == m_viewStates.end() ? nullptr : &found->second;
}

void CMarkerCollectionCore::ResetStateCache() const
{
    pz::ThreadSyncLock cache(m_cacheSync);
    m_cachedView = nullptr;
    m_cachedState = nullptr;
}

// Looks through the states of all views, but compares with the current view's zoom: a grouping
// level of 10 counts at zoom 8 or 10, not at 11. Without a current view the zoom is 0.
bool CMarkerCollectionCore::IsBuildGroupingConfigEnabled() const
{
    const CMapView* current = SDK::GetCurrentMapView();
    const int zoom = current ? current->GetZoomLevel() : 0;
    for (const auto& entry : m_viewStates) {
        const TMapViewState::TRenderSettings& s = entry.second.renderSettings;
        if (s.buildPointsGroupConfig && s.pointsGroupingZoomLevel >= zoom)
            return true;
    }
    return false;
}

// Gives the label for a point that stands for count markers, and false if it gets none. Without a
// view state, groups of two or more show their count.
bool CMarkerCollectionCore::GetPointText(unsigned count, const CMarker* marker, pz::StringW& text) const
{
    // Held to the end, since state and chosen may point into the collection's data. The two
    // callbacks below run under it as well.
    TReadHold hold(*this);
    text.SetString(u"");
    const TMapViewState* state = GetCurrentState(nullptr);
    if (!state) {
        if (count < 2)
            return false;
        CountTextOf(count, text);
        return true;
    }
    const qor::MarkerCollectionRenderSettings& collection = state->renderSettings;
    const qor::MarkerRenderSettings* chosen = &collection;
    if (collection.markerRenderSettingsFunction)
        if (const qor::MarkerRenderSettings* own = collection.markerRenderSettingsFunction(qor::ApiRef<qor::Marker>(marker)))
            chosen = own;
    // The low two bits choose: 0 no label, 1 the marker's text, 2 the count for groups only, 3 the
    // count for groups and the text for a single marker. In mode 3 a count of 5 gives "5" and a
    // count of 1 gives the marker's text.
    const int mode = chosen->labelingMode & 3;
    if (mode == 0 || (mode == 2 && count < 2))
        return false;
    if (mode == 2 || (mode == 3 && count >= 2)) {
        CountTextOf(count, text);
        return true;
    }
    if (!marker)
        return false;
    // The marker's own settings decide only the mode; the text function is taken from the
    // collection's settings. A null string leaves the text empty but still returns true.
    const qor::String own = collection.labelTextFunction ? collection.labelTextFunction(qor::ApiRef<qor::Marker>(marker))
                                                         : marker->GetName();
    if (const qor::IString* s = own.getConst())
        text.SetString(s->GetData(), static_cast<uint32>(s->GetLength()));
    return true;
}

void CMarkerCollectionCore::RefreshKind(int kind, const pz::Envelope<int>& envelope) const
{
    dp::CDataProvider* provider = kind == 0   ? static_cast<dp::CDataProvider*>(m_points.get())
                                  : kind == 1 ? static_cast<dp::CDataProvider*>(m_polylines.get())
                                  : kind == 2 ? static_cast<dp::CDataProvider*>(m_polygons.get())
                                              : nullptr;
    if (provider)
        provider->RefreshEnvelope(envelope, false);
}

// A part of -1 means the whole marker.
void CMarkerCollectionCore::RefreshMarker(unsigned index, int part)
{
    if (index >= m_markers.size())
        return;
    const CMarkerCore* core = CoreOf(m_markers[index]);
    if (!core)
        return;
    const size_t parts = core->m_parts.size();
    // The cast turns other negative parts into huge numbers, so -2 is refused by the same test as
    // a part past the end.
    if (part != -1 && static_cast<unsigned>(part) >= parts)
        return;
    const size_t first = part == -1 ? 0 : static_cast<size_t>(part);
    const size_t last = part == -1 ? parts : first + 1;
    if (m_points)
        for (size_t i = first; i < last; ++i) {
            const CMarkerCore::TPart& p = core->m_parts[i];
            for (unsigned k = 0, n = p.Size(); k < n; ++k)
                m_points->RefreshEnvelope(ZeroSizeEnvelopeAt(p.coordinates[k]), false);
        }
    // Refreshes segment by segment, not by the part's whole envelope, so a long diagonal line does
    // not refresh the wide area around it. Four points give three envelopes, a single point none.
    if (m_polylines)
        for (size_t i = first; i < last; ++i) {
            const CMarkerCore::TPart& p = core->m_parts[i];
            for (unsigned k = 1, n = p.Size(); k < n; ++k)
                m_polylines->RefreshEnvelope(pz::Envelope<int>(p.coordinates[k - 1], p.coordinates[k]), false);
        }
    if (m_polygons)
        m_polygons->RefreshEnvelope(part == -1 ? core->m_area : core->m_parts[first].envelope, false);
}

bool CMarkerCollectionCore::AddMarker(const CMarker& marker)
{
    // The copy is not const and so picks the GetCore that returns a shared pointer; the const one,
    // used by CoreOf, does not share ownership.
    const pz::shared_ptr<CMarkerCore> core = CMarker(marker).GetCore();
    if (!core)
        return false;
    const size_t before = m_markers.size();
    {
        TWriteHold hold(*this);
        m_markers.push_back(CMarker(core));
        NoteMarkerEdit();
    }
    if (m_markers.size() != before + 1)
        return false;
    // Called after the write hold has ended, so the marker's code does not run under this lock.
    // The old size is the new marker's index.
    core->MarkerAddedToCollection(m_self.lock(), static_cast<unsigned>(before));
    return true;
}

int CMarkerCollectionCore::InsertMarker(const CMarker& marker, int index)
{
    const pz::shared_ptr<CMarkerCore> core = CMarker(marker).GetCore();
    if (!core)
        return -15;
    const size_t before = m_markers.size();
    // The cast sends negative indexes to the end as well: with three markers, -1 and 7 both insert
    // at 3.
    const unsigned at = static_cast<unsigned>(index) < before ? static_cast<unsigned>(index) : static_cast<unsigned>(before);
    {
        TWriteHold hold(*this);
        m_markers.insert(m_markers.begin() + static_cast<std::ptrdiff_t>(at), CMarker(core));
        NoteMarkerEdit();
    }
    if (m_markers.size() != before + 1) {
        m_markers.get_allocator().set_alloc_failed(false);
        return -14;
    }
    core->MarkerAddedToCollection(m_self.lock(), at);
    return 0;
}

CMarker* CMarkerCollectionCore::FindMarker(int64_t id)
{
    for (CMarker& marker : m_markers)
        if (marker.GetId() == id)
            return &marker;
    return nullptr;
}

pz::Envelope<int> CMarkerCollectionCore::GetArea() const
{
    // Markers by their points: an all-zero area may be a marker at (0, 0) or one with none.
    pz::EnvelopeBuilder<int> area;
    for (const CMarker& marker : m_markers)
        if (const CMarkerCore* core = CoreOf(marker))
            if (MarkerHasPoints(*core))
                area.Add(core->m_area);
    return area.Get();
}

bool CMarkerCollectionCore::DeleteMarker(unsigned index)
{
    if (index >= m_markers.size())
        return false;
    // The handle keeps the core alive until its bookkeeping is done.
    CMarker gone(m_markers[index]);
    // The marker is told while its entry is still in the list, so index still names it.
    // DeleteAllMarkers tells it after the list is emptied and passes false instead.
    if (const CMarkerCore* core = CoreOf(gone))
        const_cast<CMarkerCore*>(core)->MarkerDeletedFromCollection(this, index, true);
    // Declared after gone and so destroyed first: if gone is the last owner, the core is destroyed
    // outside the lock.
    TWriteHold hold(*this);
    m_markers.erase(m_markers.begin() + static_cast<std::ptrdiff_t>(index));
    NoteMarkerEdit();
    return true;
}

void CMarkerCollectionCore::DeleteAllMarkers()
{
    if (m_markers.empty())
        return;
    // Swapping keeps the write hold short; the markers are informed and released after it has
    // ended.
    pz::deque<CMarker> gone;
    {
        TWriteHold hold(*this);
        m_markers.swap(gone);
        NoteMarkerEdit();
    }
    // With the list empty no copy remains, so every marker unlists the collection.
    for (size_t i = 0; i < gone.size(); ++i)
        if (const CMarkerCore* core = CoreOf(gone[i]))
            const_cast<CMarkerCore*>(core)->MarkerDeletedFromCollection(this, static_cast<unsigned>(i), false);
    if (m_points)
        m_points->FlushData();
    if (m_polylines)
        m_polylines->FlushData();
    if (m_polygons)
        m_polygons->FlushData();
}

const CMarker* CMarkerCollectionCore::GetMarker(unsigned index) const
{
    return index < m_markers.size() ? &m_markers[index] : nullptr;
}

// Copies share one core, so this is the entry with the lowest index among them.
const CMarker* CMarkerCollectionCore::GetGroupHead(const CMarkerCore* core) const
{
    for (const CMarker& marker : m_markers)
        if (CoreOf(marker) == core)
            return &marker;
    return nullptr;
}

// In a list A, B, A, counting A's core except index 0 gives 1. An index past the end excludes
// nothing and gives 2.
unsigned CMarkerCollectionCore::CountCopies(const CMarkerCore* core, unsigned exceptIndex) const
{
    unsigned copies = 0;
    for (size_t i = 0; i < m_markers.size(); ++i)
        if (i != exceptIndex && CoreOf(m_markers[i]) == core)
            ++copies;
    return copies;
}

void CMarkerCollectionCore::SetProviders(pz::shared_ptr<CDataProvider_Points> points,
                                         pz::shared_ptr<CDataProvider_Polylines> polylines,
                                         pz::shared_ptr<CDataProvider_Polygons> polygons)
{
    // Any provider may be null, as the refresh and flush code tests each before use.
    TWriteHold hold(*this);
    m_points = std::move(points);
    m_polylines = std::move(polylines);
    m_polygons = std::move(polygons);
}

} // namespace qorImpl
