/*
 * Implements a collection handle whose copies share one core, so an edit made through one handle
 * shows through the others. Showing the collection on a view first registers a state for that view
 * in the core, then makes the data providers or reuses those of another view, then asks the view
 * for up to three layers. The layer ids and the adjusted settings end up in the view's state, and
 * removal finds the layers there. The providers are let go with the last view. A handle may have
 * no core, and the methods then answer with an empty value or a negative code.
 */
#include <Engine/ApiImpl/MarkerCollectionImpl.h>

#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionCore.h>
#include <Engine/ApiImpl/MarkerDataProviders.h>
#include <Engine/ApiImpl/MarkerMatchImpl.h>
#include <Engine/ApiImpl/MarkerRenderSettings.h>

#include <algorithm>
#include <unordered_set>

namespace qorImpl {

namespace {

constexpr dp::TSourceId kMarkerSource = 8;
constexpr dp::TParamId kPointsParam = 12;
constexpr dp::TParamId kPolylinesParam = 1;
constexpr dp::TParamId kPolygonsParam = 2;

// An image that draws: neither none nor the default one.
bool IsDrawnImage(const qor::Image& image) { return image.getConst() && !image.isDefault(); }

// The addresses of the collection's entries: the group tables of tiles not rebuilt since an edit
// may still name entries that are gone, which are left out without being read.
std::unordered_set<const CMarker*> EntriesOf(const CMarkerCollectionCore& core)
{
    std::unordered_set<const CMarker*> entries;
    entries.reserve(core.GetMarkerCount());
    for (unsigned i = 0, n = core.GetMarkerCount(); i < n; ++i)
        entries.insert(core.GetMarker(i));
    return entries;
}

// Calls visit(grouped, head) for each pair of the group tables of the point tiles, from the
// highest tile id down, both entries of the collection.
template <class Visit> void ForEachGroupPair(const CMarkerCollectionCore& core, Visit visit)
{
    const pz::shared_ptr<CDataProvider_Points>& points = core.GetPointsProvider();
    if (!points)
        return;
    const std::unordered_set<const CMarker*> entries = EntriesOf(core);
    const pz::vector<dp::TTilePtr> tiles = points->GetTiles();
    // Counts down with an unsigned index: three tiles are visited as 2, 1, 0, and an empty list
    // ends at once without wrapping.
    for (size_t i = tiles.size(); i-- > 0;) {
        // The cast gives null for an empty tile pointer as well as for a tile of another class;
        // both are passed over.
        const auto* tile = dynamic_cast<const CDataProvider_Points::TTile*>(tiles[i].get());
        if (!tile)
            continue;
        // Both ends are looked up before the visit because visit reads through the pointers. A
        // false from visit ends the whole walk, not just this tile.
        for (const auto& pair : tile->GetGroupTable())
            if (entries.count(pair.first) && entries.count(pair.second))
                if (!visit(pair.first, pair.second))
                    return;
    }
}

} // namespace

// Returns null when no core can be made. The name is optional: a null one leaves the core's
// initial name in place.
CMarkerCollection* CMarkerCollection::Produce(qor::EMarkerType type, const qor::IString* name)
{
    pz::shared_ptr<CMarkerCollectionCore> core = CMarkerCollectionCore::Create(type);
    if (!core)
        return nullptr;
    CMarkerCollection* made = new CMarkerCollection(std::move(core));
    if (made && name)
        made->SetName(*name);
    return made;
}

CMarkerCollection::~CMarkerCollection() { Drop(); }

// Shares the other core instead of copying markers; handles already on the same core are left
// alone. The new reference is taken before Drop, so the new core is held whatever the release of
// the old one destroys.
CMarkerCollection& CMarkerCollection::operator=(const CMarkerCollection& other)
{
    if (m_core != other.m_core) {
        pz::shared_ptr<CMarkerCollectionCore> next = other.m_core;
        Drop();
        m_core = std::move(next);
    }
    return *this;
}

// Refuses another implementation of the interface with -15. After success both collections are
// one: later edits show in both.
int CMarkerCollection::Assign(const qor::IMarkerCollection& other)
{
    const CMarkerCollection* o = dynamic_cast<const CMarkerCollection*>(&other);
    if (!o)
        return -15;
    *this = *o;
    return 0;
}

// Compares identity, not content: two collections with equal markers but separate cores differ,
// while two handles without a core are equal.
bool CMarkerCollection::Equals(const qor::IMarkerCollection& other) const
{
    const CMarkerCollection* o = dynamic_cast<const CMarkerCollection*>(&other);
    return o && o->m_core == m_core;
}

// The id is the core's address: the same for handles that share it, 0 without a core, and of no
// use once the core is gone or in another run.
long long CMarkerCollection::GetId() const { return static_cast<long long>(reinterpret_cast<intptr_t>(m_core.get())); }

qor::String CMarkerCollection::GetName() const
{
    if (!m_core)
        return qor::String(u"");
    const pz::StringW& name = m_core->GetName();
    return qor::String(name.GetPtr(), static_cast<int>(name.GetLength()));
}

void CMarkerCollection::SetName(const qor::IString& name)
{
    if (!m_core)
        return;
    pz::StringW text;
    text.SetString(name.GetData(), static_cast<uint32>(name.GetLength()));
    m_core->SetName(text);
}

qor::EMarkerType CMarkerCollection::GetType() const
{
    return static_cast<qor::EMarkerType>(m_core ? m_core->GetType() : 0);
}

int CMarkerCollection::GetCount() const { return m_core ? static_cast<int>(m_core->GetMarkerCount()) : 0; }

// Hands out the core's own entry with const cast away, not a copy, so the pointer is good only
// while the entry stays in the collection.
qor::IMarker* CMarkerCollection::GetMarker(int index)
{
    return m_core ? const_cast<CMarker*>(m_core->GetMarker(static_cast<unsigned>(index))) : nullptr;
}

// Puts the marker with this id into head first, so a caller that gets -2 (no core or grouping off)
// or -11 (no tile groups the marker) still has the marker itself. The first pair that matches
// decides, counted from the highest tile id, and replaces head with the group's head.
int CMarkerCollection::GetPoinsGroupHead(long long id, qor::IMarker*& head)
{
    head = m_core ? m_core->FindMarker(id) : nullptr;
    if (!m_core || !m_core->IsBuildGroupingConfigEnabled())
        return -2;
    const CMarker* found = nullptr;
    ForEachGroupPair(*m_core, [&](const CMarker* grouped, const CMarker* groupHead) {
        if (grouped->GetId() != id)
            return true;
        found = groupHead;
        return false;
    });
    if (!found)
        return -11;
    head = const_cast<CMarker*>(found);
    return 0;
}

// Appends to the list without emptying it and returns 0 even when nothing was found. A marker
// grouped under this head in two tiles is appended twice.
int CMarkerCollection::GetPointsGroupComponents(long long id, qor::IList<qor::IMarker>& list)
{
    if (!m_core || !m_core->IsBuildGroupingConfigEnabled())
        return -2;
    ForEachGroupPair(*m_core, [&](const CMarker* grouped, const CMarker* groupHead) {
        if (groupHead->GetId() == id)
            list.AppendItem(*grouped);
        return true;
    });
    return 0;
}

// The argument must be an engine marker, else -15; the handling of the index and the result come
// from the core's InsertMarker.
int CMarkerCollection::AddMarker(const qor::IMarker& marker, int index)
{
    const CMarker* own = dynamic_cast<const CMarker*>(&marker);
    if (!own || !m_core)
        return -15;
    return m_core->InsertMarker(*own, index);
}

int CMarkerCollection::AddMarker(const qor::IMarker&, int, const qor::MarkerRenderSettings&) { return -4; }

int CMarkerCollection::DelMarker(int index)
{
    // The cast lets one comparison cover both ends: with 3 markers, index 3 and index -1
    // (4294967295 as unsigned) both give -12.
    if (!m_core || static_cast<unsigned>(index) >= m_core->GetMarkerCount())
        return -12;
    m_core->DeleteMarker(static_cast<unsigned>(index));
    return 0;
}

void CMarkerCollection::DelAllMarkers()
{
    if (m_core)
        m_core->DeleteAllMarkers();
}

void CMarkerCollection::HitTest(const qor::IRectangleGeographicArea& area, qor::IList<qor::IMarkerMatch>& matches,
                                const qor::IMarker* marker) const
{
    if (m_core) {
        // A null marker, or one of another implementation, casts to null and then nothing is
        // excluded.
        const CMarker* excluded = dynamic_cast<const CMarker*>(marker);
        const pz::Envelope<int> envelope = CRectangleGeographicArea(area).ToMapEnvelope(true);
        m_core->HitTest(
            envelope,
            [this, &matches](const CMarker& hit, const TMatchDetails& d) {
                const CMarkerMatch match(hit, *this, d.markerIndex, d.partIndex, d.segment, d.type, d.distance,
                                         d.position);
                matches.AppendItem(match);
            },
            excluded ? excluded->GetCore() : nullptr);
    }
    // Old and new matches together: points first, then segments, then areas. A list short of
    // memory may hold empty items, which rank as empty matches (type 0).
    auto& items = matches.ToStd();
    const auto typeOf = [](const qor::MarkerMatch& m) { return m.getConst() ? m.getConst()->GetType() : 0; };
    // std::sort promises no order among equals, so matches of one type may change places,
    // including those the caller put in earlier.
    std::sort(items.begin(), items.end(),
              [&typeOf](const qor::MarkerMatch& a, const qor::MarkerMatch& b) { return typeOf(a) < typeOf(b); });
}

void CMarkerCollection::GetArea(qor::IRectangleGeographicArea& area) const
{
    area.Assign(CRectangleGeographicArea(m_core ? m_core->GetArea() : pz::Envelope<int>()));
}

const qor::MarkerRenderSettings* CMarkerCollection::GetRenderSettings(int) const { return nullptr; }

int CMarkerCollection::SetRenderSettings(int, const qor::MarkerRenderSettings&) { return -4; }

// Returns -15 without a view or core, -14 when a state or provider cannot be made, and -1 when the
// view refuses a layer. The state is registered early, so the failure paths that follow have to
// take it back.
int CMarkerCollection::AddToMapView(CMapView* view, const qor::MarkerCollectionRenderSettings& settings, bool isPaths)
{
    if (!view || !m_core)
        return -15;
    CMarkerCollectionCore& core = *m_core;
    // A view showing the collection already keeps its layers and settings.
    if (core.EditViewState(view))
        return 0;
    if (!core.AddViewState(view))
        return -14;
    const int type = core.GetType();
    // A polygon collection needs the polyline provider and layer as well as the polygon ones.
    const bool lines = type == qor::MT_Polyline || type == qor::MT_Polygon;
    const bool areas = type == qor::MT_Polygon;

    // Providers of another view stay as they are.
    pz::shared_ptr<CDataProvider_Points> points = core.GetPointsProvider();
    pz::shared_ptr<CDataProvider_Polylines> polylines = core.GetPolylinesProvider();
    pz::shared_ptr<CDataProvider_Polygons> polygons = core.GetPolygonsProvider();
    // Made for every collection type, since lines and areas get a point layer too when their image
    // draws.
    if (!points) {
        points = pz::make_shared<CDataProvider_Points>(m_core);
        if (points)
            points->Init(kMarkerSource, kPointsParam);
    }
    // isPaths counts only when the provider is made here; if another view's provider is reused,
    // the argument has no effect.
    if (lines && !polylines) {
        if (IsSketchesCollection())
            polylines = pz::make_shared<CDataProvider_PolylinesSketches>(m_core, isPaths);
        else
            polylines = pz::make_shared<CDataProvider_Polylines>(m_core, isPaths);
        if (polylines)
            polylines->Init(kMarkerSource, kPolylinesParam);
    }
    if (areas && !polygons) {
        if (IsSketchesCollection())
            polygons = pz::make_shared<CDataProvider_PolygonsSketches>(m_core);
        else
            polygons = pz::make_shared<CDataProvider_Polygons>(m_core);
        if (polygons)
            polygons->Init(kMarkerSource, kPolygonsParam);
    }
    // The new providers are still held by locals alone, so returning before SetProviders discards
    // them.
    if (!points || (lines && !polylines) || (areas && !polygons)) {
        core.RemoveViewState(view);
        return -14;
    }
    core.SetProviders(points, polylines, polygons);

    const qor::MarkerCollectionRenderSettings adjusted =
        GetAdjustedRenderSettings(static_cast<qor::EMarkerType>(type), settings);

    // Each layer asks for an id of its own; a refused layer takes the ones made before it along,
    // point layer first, and the view's state.
    long made[3] = {0, 0, 0};
    // A polyline collection without a drawn image gives {false, true, false}: one layer, although
    // the points provider exists.
    bool wanted[3] = {type == qor::MT_Point || IsDrawnImage(adjusted.image), lines, areas};
    const ILayerCustomization* customization[3] = {points.get(), polylines.get(), polygons.get()};
    for (int k = 0; k < 3; ++k) {
        if (!wanted[k])
            continue;
        made[k] = view->CreateLayer(*customization[k], static_cast<long>(GetSphereLayerId()));
        if (made[k] != -1)
            continue;
        // Stops short of k, which made no layer. If the polygon layer is refused and no image
        // draws, only layer 1 is removed, as entry 0 was not wanted.
        for (int before = 0; before < k; ++before)
            if (wanted[before])
                view->RemoveLayer(static_cast<unsigned long>(made[before]));
        core.RemoveViewState(view);
        return -1;
    }

    CMarkerCollectionCore::TWriteHold hold(core);
    TMapViewState* state = core.EditViewState(view);
    if (!state)
        return -14;
    // A layer that was not wanted keeps the id 0, which RemoveFromMapView reads as no layer.
    state->pointsLayerId = made[0];
    state->polylinesLayerId = made[1];
    state->polygonsLayerId = made[2];
    // Textures go before the settings they belong to are replaced. The cast below assigns just the
    // base part of the state's settings.
    state->renderSettings.ClearTextures();
    static_cast<qor::MarkerCollectionRenderSettings&>(state->renderSettings) = adjusted;
    return 0;
}

// Takes the layers away first, then the textures and the state, and the providers last, so the
// layer ids can still be read from the state. A view that does not show the collection is ignored.
void CMarkerCollection::RemoveFromMapView(CMapView* view)
{
    if (!view || !m_core)
        return;
    CMarkerCollectionCore& core = *m_core;
    const TMapViewState* state = core.EditViewState(view);
    if (!state)
        return;
    for (const int64_t layer : {state->pointsLayerId, state->polylinesLayerId, state->polygonsLayerId})
        if (layer != 0)
            view->RemoveLayer(static_cast<unsigned long>(layer));
    {
        CMarkerCollectionCore::TWriteHold hold(core);
        if (TMapViewState* own = core.EditViewState(view))
            own->renderSettings.ClearTextures();
    }
    core.RemoveViewState(view);
    // Layers and tiles that still hold a provider keep it alive until they go.
    if (!core.HasViewStates())
        core.SetProviders(nullptr, nullptr, nullptr);
    // Comes after the state and providers have changed, so nothing cached from before outlives
    // them.
    core.ResetStateCache();
}

// Points into the core's state for the view, not to a copy, so it must not be kept past
// RemoveFromMapView.
const qor::MarkerCollectionRenderSettings* CMarkerCollection::GetRenderSettings(const CMapView* view) const
{
    const TMapViewState* state = m_core ? m_core->GetCurrentState(view) : nullptr;
    return state ? &state->renderSettings : nullptr;
}

// Needs a view that already shows the collection, else -15. The set of layers was settled by
// AddToMapView and is not changed here.
int CMarkerCollection::SetRenderSettings(CMapView* view, const qor::MarkerCollectionRenderSettings& settings)
{
    if (!m_core || !view || !m_core->EditViewState(view))
        return -15;
    CMarkerCollectionCore& core = *m_core;
    const qor::MarkerCollectionRenderSettings adjusted =
        GetAdjustedRenderSettings(static_cast<qor::EMarkerType>(core.GetType()), settings);
    {
        CMarkerCollectionCore::TWriteHold hold(core);
        TMapViewState* state = core.EditViewState(view);
        state->renderSettings.ClearTextures();
        static_cast<qor::MarkerCollectionRenderSettings&>(state->renderSettings) = adjusted;
    }
    // The providers are shared between views, so flushing them also reaches the data of other
    // views that show the collection.
    if (core.GetPointsProvider())
        core.GetPointsProvider()->FlushData();
    if (core.GetPolylinesProvider())
        core.GetPolylinesProvider()->FlushData();
    if (core.GetPolygonsProvider())
        core.GetPolygonsProvider()->FlushData();
    core.ResetStateCache();
    return 0;
}

// Markers are deleted only when this is the core's last reference; otherwise the other holders
// keep them. The handle is empty afterwards, and a second call does nothing.
void CMarkerCollection::Drop()
{
    if (m_core && m_core.use_count() == 1)
        m_core->DeleteAllMarkers();
    m_core.reset();
}

} // namespace qorImpl
