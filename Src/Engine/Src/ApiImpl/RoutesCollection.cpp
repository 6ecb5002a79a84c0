/*
 * Keeps the routes shown on a map view in drawing order, with the last one as the main route, so
 * that moving an entry changes which route is main. A second table, sorted by route address, maps
 * a route to its position and must be rebuilt after the order changes. Edits happen under m_sync,
 * while the route data providers are called after the lock is released because they may call back
 * into the collection. Readers that work by route receive copies or shared objects that remain
 * usable without the lock.
 */
#include <Engine/ApiImpl/RoutesCollection.h>

#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Platform/Utils/System.h>

#include <algorithm>

namespace qorImpl {

namespace {

// Gives null for a route of another implementation or one without a route system; Find then
// reports it as not found.
const CRouteSys* RouteSysOf(const qor::IRoute& route)
{
    const CRoute* engine = dynamic_cast<const CRoute*>(&route);
    return engine ? engine->GetRoutePtr().get() : nullptr;
}

bool IndexLess(const pz::pair<const CRouteSys*, int>& a, const pz::pair<const CRouteSys*, int>& b)
{
    // std::less orders unrelated pointers consistently, which the built-in < does not promise. The
    // position is ignored, so Find can search with any number in that place.
    return std::less<const CRouteSys*>()(a.first, b.first);
}

// A new API object holding a copy of source; the handle's default when none can be made.
template <class H> H NewCopy(const typename H::Interface& source)
{
    typename H::Interface* copy = qor::ApiFactory<typename H::Interface>(source);
    return copy ? H(copy, qor::AdoptTag{}) : H();
}

} // namespace

CRoutesCollection::CRoutesCollection(CMapView* mapView) : m_mapView(mapView)
{
    // Without a view the collection still stores routes; the methods that talk to providers test
    // m_mapView and return.
    if (mapView == nullptr)
        pz::System::Assert(false, "pObserver != nullptr", PZ_FUNC_NAME, __FILE__, __LINE__);
    else
        m_routes.SetObserver(mapView);
}

CRoutesCollection::~CRoutesCollection()
{
    // The view owns the collection and is being destroyed around it: telling it now would call
    // into members already gone.
    m_routes.SetObserver(nullptr);
    pz::ThreadSyncLock lock(m_sync);
    m_index.clear();
    m_routes.RemoveAll();
}

// ---------------------------------------------------------------------------------------------
// Lookups

CRoutesCollection::TRoute* CRoutesCollection::Entry(int index) const
{
    // The callers hold m_sync. The raw pointer does not keep the entry alive, so it must not be
    // used after the lock is released unless something else holds the entry.
    const pz::shared_ptr<TRoute>* entry = m_routes.GetItem(index);
    return entry ? entry->get() : nullptr;
}

// Rebuilds the table from the list; the caller holds m_sync. One insertion or move can shift many
// positions, so entries are not patched singly. Routes at addresses 0x30, 0x10 and 0x20 give
// (0x10, 1), (0x20, 2), (0x30, 0).
void CRoutesCollection::RecreateRouteToIndex()
{
    m_index.clear();
    for (int i = 0, n = m_routes.GetCount(); i < n; ++i)
        m_index.push_back(pz::make_pair(static_cast<const CRouteSys*>(Entry(i)->m_route.GetRoutePtr().get()), i));
    // The two calls together are an in-place heap sort into ascending order, which the binary
    // search in Find requires.
    std::make_heap(m_index.begin(), m_index.end(), IndexLess);
    std::sort_heap(m_index.begin(), m_index.end(), IndexLess);
}

// Returns the position of a route, or -11 for null or a route not in the collection. The caller
// holds m_sync, and the table must match the list.
int CRoutesCollection::Find(const CRouteSys* route) const
{
    if (route == nullptr)
        return -11;
    const auto at = std::lower_bound(m_index.begin(), m_index.end(), pz::make_pair(route, 0), IndexLess);
    // The search stops at the first address not lower than the wanted one, which may belong to
    // another route, hence the test for equality.
    return at != m_index.end() && at->first == route ? at->second : -11;
}

int CRoutesCollection::GetCount() const
{
    pz::ThreadSyncLock lock(m_sync);
    return m_routes.GetCount();
}

// The pointer leads into the collection's own entry, and the lock ends on return, so it is usable
// only while that entry exists.
qor::IRoute* CRoutesCollection::GetRoute(int index)
{
    pz::ThreadSyncLock lock(m_sync);
    TRoute* entry = Entry(index);
    return entry ? &entry->m_route : nullptr;
}

int CRoutesCollection::GetIndex(const qor::IRoute& route) const
{
    pz::ThreadSyncLock lock(m_sync);
    return Find(RouteSysOf(route));
}

bool CRoutesCollection::IsMainRoute(int index) const
{
    pz::ThreadSyncLock lock(m_sync);
    // Without the test for a negative index, -1 would count as the main route of an empty
    // collection, where the count minus 1 is also -1.
    return index >= 0 && index == m_routes.GetCount() - 1;
}

qor::IRoute* CRoutesCollection::GetMainRoute() { return GetRoute(GetCount() - 1); }

bool CRoutesCollection::ExistRoute(const qor::IRoute& route) const { return GetIndex(route) >= 0; }

bool CRoutesCollection::ExistRoute(const CRouteSys& route) const
{
    pz::ThreadSyncLock lock(m_sync);
    return Find(&route) >= 0;
}

// ---------------------------------------------------------------------------------------------
// Entry contents

bool CRoutesCollection::StoreSettings(TRoute& entry, const qor::RouteRenderSettings& settings)
{
    entry.m_renderSettings = settings;
    // If the shared copy already has these values it is kept, which avoids an allocation and
    // leaves readers with the same object.
    if (entry.m_sharedSettings && *entry.m_sharedSettings == settings)
        return true;
    pz::shared_ptr<const qor::RouteRenderSettings> copy = pz::make_shared<qor::RouteRenderSettings>(settings);
    if (!copy)
        return false;
    // The shared object is replaced, never modified, so a reader still holding the previous one
    // sees unchanged values without taking the lock.
    entry.m_sharedSettings = copy;
    return true;
}

bool CRoutesCollection::StoreIcons(TRoute& entry, const qor::IList<qor::IIcon>* icons)
{
    if (!icons)
        entry.m_labelIcons.RemoveAll();
    else if (entry.m_labelIcons.Assign(*icons) != 0)
        return false;
    // The new list is built completely before it replaces the shared one. A failure on the way
    // leaves readers with the previous icons, and an entry without icons ends up with a null
    // pointer rather than an empty list.
    pz::shared_ptr<TIcons> copy;
    if (entry.m_labelIcons.GetCount() > 0) {
        copy = pz::make_shared<TIcons>();
        if (!copy)
            return false;
        for (int i = 0, n = entry.m_labelIcons.GetCount(); i < n; ++i)
            if (const qor::IIcon* icon = entry.m_labelIcons.GetItem(i)) {
                // A container of its own sharing the icon: the list may drop its item meanwhile.
                pz::shared_ptr<qor::IIcon> held = pz::make_shared<icon::CIconContainer>(*icon);
                if (!held)
                    return false;
                copy->push_back(held);
            }
    }
    entry.m_sharedIcons = copy;
    return true;
}

void CRoutesCollection::StoreText(TRoute& entry, const qor::IString* text)
{
    if (text)
        entry.m_labelText.Assign(*text);
    else
        entry.m_labelText.Assign(u"", 0);
}

// Returns the entry's settings with the Main bit set by position: of three entries, index 2 gets
// the bit and indexes 0 and 1 lose it. The index must be valid, as the entry is not checked, and
// the stored settings are not changed.
qor::RouteRenderSettings CRoutesCollection::InLineWithIndex(int index) const
{
    qor::RouteRenderSettings settings = Entry(index)->m_renderSettings;
    if (index == m_routes.GetCount() - 1)
        settings.options |= qor::RouteRenderSettings::Main;
    else
        settings.options &= ~uint32_t(qor::RouteRenderSettings::Main);
    return settings;
}

// Although a getter, it writes: moving routes does not touch the stored Main bits, so the bit is
// brought into line here before the settings are handed out.
const qor::RouteRenderSettings* CRoutesCollection::GetRenderSettings(int index)
{
    pz::ThreadSyncLock lock(m_sync);
    TRoute* entry = Entry(index);
    if (!entry)
        return nullptr;
    // Without memory for the readers' copy they keep the previous one: only the Main bit differs.
    StoreSettings(*entry, InLineWithIndex(index));
    return &entry->m_renderSettings;
}

// Stores the settings and lets their Main bit move the route. With [A, B, C], setting the bit on A
// gives [B, C, A], and clearing it on C gives [C, A, B] with B as main. Unknown indexes return
// -11.
int CRoutesCollection::SetRenderSettings(int index, const qor::RouteRenderSettings& settings)
{
    {
        pz::ThreadSyncLock lock(m_sync);
        TRoute* entry = Entry(index);
        if (!entry)
            return -11;
        // Against the stored settings with their Main in line with the order: an alternative that
        // was added as main still carries the bit, and asking it to become main must move it.
        if (InLineWithIndex(index) != settings) {
            if (!StoreSettings(*entry, settings))
                return -14;
            const bool main = index == m_routes.GetCount() - 1;
            if (settings.Has(qor::RouteRenderSettings::Main)) {
                if (!m_routes.MoveToBack(unsigned(index)))
                    return -14;
            } else if (main) {
                // To the front: the route before it becomes the main route.
                std::vector<pz::shared_ptr<TRoute>>& items = m_routes.ToStd();
                // Moves the last entry to the front and the others back by one. With a single
                // route nothing moves, and it remains main by its position.
                std::rotate(items.begin(), items.end() - 1, items.end());
            }
        }
        RecreateRouteToIndex();
    }
    // Called after the block above has released m_sync, because it calls the providers.
    SetLayerInformation(eSettings);
    return 0;
}

const qor::IString* CRoutesCollection::GetLabelText(int index) const
{
    pz::ThreadSyncLock lock(m_sync);
    const TRoute* entry = Entry(index);
    return entry ? &entry->m_labelText : nullptr;
}

int CRoutesCollection::SetLabelText(int index, const qor::IString* text)
{
    {
        pz::ThreadSyncLock lock(m_sync);
        TRoute* entry = Entry(index);
        if (!entry)
            return -11;
        StoreText(*entry, text);
    }
    SetLayerInformation(eLabels);
    return 0;
}

const qor::IList<qor::IIcon>* CRoutesCollection::GetLabelIcons(int index) const
{
    pz::ThreadSyncLock lock(m_sync);
    const TRoute* entry = Entry(index);
    // Null means either that there is no such entry or that the entry has no icons.
    return entry && entry->m_labelIcons.GetCount() > 0 ? &entry->m_labelIcons : nullptr;
}

int CRoutesCollection::SetLabelIcons(int index, const qor::IList<qor::IIcon>* icons)
{
    {
        pz::ThreadSyncLock lock(m_sync);
        TRoute* entry = Entry(index);
        if (!entry)
            return -11;
        if (!StoreIcons(*entry, icons))
            return -14;
    }
    SetLayerInformation(eLabels);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Membership

int CRoutesCollection::AddRoute(const qor::IRoute& route, const qor::RouteRenderSettings& settings,
                                const qor::IString* label, const qor::IList<qor::IIcon>* icons)
{
    // A route of another implementation, or one without a route system, is refused with -15 before
    // the collection is touched.
    const CRoute* engine = dynamic_cast<const CRoute*>(&route);
    const pz::shared_ptr<CRouteSys> live = engine ? engine->GetRoutePtr() : pz::shared_ptr<CRouteSys>();
    if (!live)
        return -15;
    // Declared outside the lock because a route already present is passed on to SetRenderSettings,
    // which takes the lock itself. Adding a route twice therefore updates its label, icons and
    // settings instead of creating a second entry; a null label clears the old one.
    int present;
    {
        pz::ThreadSyncLock lock(m_sync);
        present = Find(live.get());
        if (present >= 0) {
            TRoute& entry = *Entry(present);
            StoreText(entry, label);
            if (!StoreIcons(entry, icons))
                return -14;
        }
    }
    if (present >= 0)
        return SetRenderSettings(present, settings);

    {
        pz::ThreadSyncLock lock(m_sync);
        const int count = m_routes.GetCount();
        int at = count;
        switch (live->GetResultType()) {
        case 0:
            // A route not asked to be main goes just before the last one, so the current main
            // route stays main: adding C to [A, B] gives [A, C, B]. With the Main bit, or as the
            // first route, it goes to the end.
            if (!settings.Has(qor::RouteRenderSettings::Main) && count > 0)
                at = count - 1;
            break;
        case 1:
            // Routes of result type 1 stay ordered among themselves and ahead of those of type 0.
            // The new one goes before the first type 0 route or the first range it is lower than.
            // With ranges R1, R2 and normal route N, a range lower than neither gets position 2,
            // before N.
            for (at = 0; at < count; ++at) {
                const CRouteSys& existing = *Entry(at)->m_route.GetRoutePtr();
                if (existing.GetResultType() == 0 || live->IsRangeLower(existing))
                    break;
            }
            break;
        default:
            return -15;
        }
        // The entry is filled completely before it joins the list, so a failure up to that point
        // leaves the collection as it was.
        pz::shared_ptr<TRoute> entry = pz::make_shared<TRoute>();
        if (!entry || entry->m_route.Assign(*engine) != 0)
            return -14;
        if (label)
            StoreText(*entry, label);
        if (!StoreIcons(*entry, icons) || !StoreSettings(*entry, settings))
            return -14;
        if (m_routes.AddItem(entry, at) != 0)
            return -14;
        RecreateRouteToIndex();
    }
    SetLayerInformation(eMembership);
    return 0;
}

// Moves the route to the end: SetMainRoute(0) on [A, B, C] gives [B, C, A]. If it is already main,
// nothing changes and the providers are not called. An invalid index returns -14.
int CRoutesCollection::SetMainRoute(int index)
{
    {
        pz::ThreadSyncLock lock(m_sync);
        const int count = m_routes.GetCount();
        if (index >= 0 && index == count - 1)
            return 0;
        if (index < 0 || !m_routes.MoveToBack(unsigned(index)))
            return -14;
        RecreateRouteToIndex();
    }
    SetLayerInformation(eMembership);
    return 0;
}

void CRoutesCollection::RemoveFromMapView(const TRoute& entry)
{
    if (m_mapView == nullptr)
        return;
    // The shared pointer keeps the route, and with it the provider, in use for the length of the
    // call.
    if (const pz::shared_ptr<CRouteSys> route = entry.m_route.GetRoutePtr())
        if (IRouteDataProvider* provider = route->GetDataProvider())
            provider->RemoveFromMapView(m_mapView);
}

int CRoutesCollection::RemoveRoute(int index)
{
    // Held by shared pointer so that the entry survives between the two locked blocks, even if it
    // is removed from the list meanwhile.
    pz::shared_ptr<TRoute> entry;
    {
        pz::ThreadSyncLock lock(m_sync);
        const pz::shared_ptr<TRoute>* at = m_routes.GetItem(index);
        if (!at)
            return -11;
        entry = *at;
    }
    RemoveFromMapView(*entry);
    {
        pz::ThreadSyncLock lock(m_sync);
        // The provider may have called back: the entry is taken where it is now.
        const std::vector<pz::shared_ptr<TRoute>>& items = m_routes.ToStd();
        // The search is by entry identity, since the index passed in may no longer fit. If the
        // entry is already gone, nothing else is removed by mistake.
        const auto at = std::find(items.begin(), items.end(), entry);
        if (at != items.end())
            m_routes.RemoveItem(int(at - items.begin()));
        RecreateRouteToIndex();
    }
    SetLayerInformation(eMembership);
    return 0;
}

// Finds the first entry whose route equals the given one, unlike GetIndex, which looks for the
// same route system in the table. The lock is released before the removal, which takes it again.
int CRoutesCollection::RemoveRoute(const qor::IRoute& route)
{
    int index = -11;
    {
        pz::ThreadSyncLock lock(m_sync);
        for (int i = 0, n = m_routes.GetCount(); i < n && index < 0; ++i)
            if (Entry(i)->m_route.Equals(route))
                index = i;
    }
    return index < 0 ? -11 : RemoveRoute(index);
}

void CRoutesCollection::RemoveAll()
{
    // Keeps the entries alive while the providers are called without the lock. Being declared
    // before the last lock, it is also destroyed after that lock is released, so entries last held
    // here are freed outside it.
    std::vector<pz::shared_ptr<TRoute>> entries;
    {
        pz::ThreadSyncLock lock(m_sync);
        entries = m_routes.ToStd();
    }
    for (const pz::shared_ptr<TRoute>& entry : entries)
        RemoveFromMapView(*entry);
    pz::ThreadSyncLock lock(m_sync);
    m_routes.RemoveAll();
    m_index.clear();
}

// Passes the flags to the provider of every route in the collection, not just the one that
// changed, since a change of order can affect the others.
void CRoutesCollection::SetLayerInformation(unsigned flags)
{
    // Without a view there are no layers to update.
    if (m_mapView == nullptr)
        return;
    // The routes are gathered under the lock and visited without it, so a provider can call back
    // without disturbing the loop. The shared pointers keep the routes alive until the end.
    pz::vector<pz::shared_ptr<CRouteSys>> routes;
    {
        pz::ThreadSyncLock lock(m_sync);
        for (const pz::shared_ptr<TRoute>& entry : m_routes.ToStd())
            if (pz::shared_ptr<CRouteSys> route = entry->m_route.GetRoutePtr())
                routes.push_back(route);
    }
    for (const pz::shared_ptr<CRouteSys>& route : routes)
        if (IRouteDataProvider* provider = route->GetDataProvider()) {
            SDK::SetCurrentMapView(m_mapView, false);
            provider->AddToMapView(m_mapView, flags);
        }
}

// Returns copies of the route, label and icons, which the caller can use after the lock is
// released and the entry is gone. An unknown index is reported as -11 in the result field.
qor::MapViewRoute CRoutesCollection::GetMapViewRoute(int index) const
{
    qor::MapViewRoute out;
    pz::ThreadSyncLock lock(m_sync);
    const TRoute* entry = Entry(index);
    if (!entry) {
        out.result = -11;
        return out;
    }
    out.route = NewCopy<qor::Route>(entry->m_route);
    out.label = NewCopy<qor::String>(entry->m_labelText);
    out.labelIcons = NewCopy<qor::List<qor::Image>>(entry->m_labelIcons);
    out.renderSettings = entry->m_renderSettings;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Readers by route system

pz::vector<CRoutesCollection::TShown> CRoutesCollection::GetRoutes() const
{
    // A snapshot in list order, so the main route comes last. The label text is held by value,
    // while icons and settings are shared objects that later edits replace rather than change.
    pz::vector<TShown> shown;
    pz::ThreadSyncLock lock(m_sync);
    for (const pz::shared_ptr<TRoute>& entry : m_routes.ToStd())
        shown.push_back({entry->m_route.GetRoutePtr(), entry->m_labelText, entry->m_sharedIcons,
                         entry->m_sharedSettings});
    return shown;
}

pz::StringW CRoutesCollection::GetLabelText(const CRouteSys* route) const
{
    pz::ThreadSyncLock lock(m_sync);
    const int index = Find(route);
    // Returned by value, since a reference into the entry could outlive it once the lock is
    // released. An unknown route gives an empty text, the same as a route without a label.
    return index >= 0 ? pz::StringW(Entry(index)->m_labelText) : pz::StringW();
}

pz::shared_ptr<const CRoutesCollection::TIcons> CRoutesCollection::GetLabelIcons(const CRouteSys* route) const
{
    pz::ThreadSyncLock lock(m_sync);
    const int index = Find(route);
    // A null result covers both an unknown route and one without icons.
    return index >= 0 ? Entry(index)->m_sharedIcons : pz::shared_ptr<const TIcons>();
}

bool CRoutesCollection::IsMainRoute(const CRouteSys* route) const
{
    pz::ThreadSyncLock lock(m_sync);
    const int index = Find(route);
    return index >= 0 && index == m_routes.GetCount() - 1;
}

pz::shared_ptr<const qor::RouteRenderSettings> CRoutesCollection::GetRenderSettings(const CRouteSys* route) const
{
    pz::ThreadSyncLock lock(m_sync);
    const int index = Find(route);
    // The caller may keep and read the settings without the lock; a later change installs a new
    // object and does not show in this one.
    return index >= 0 ? Entry(index)->m_sharedSettings : pz::shared_ptr<const qor::RouteRenderSettings>();
}

// Works on a snapshot from GetRoutes and needs no lock. Text or at least one icon counts as a
// label.
bool CRoutesCollection::HasLabel(const TShown& entry)
{
    return !entry.m_labelText.IsEmpty() || (entry.m_labelIcons && !entry.m_labelIcons->empty());
}

// Applies the same rule to the current entry under the lock; an unknown route has no label.
bool CRoutesCollection::HasLabel(const CRouteSys* route) const
{
    pz::ThreadSyncLock lock(m_sync);
    const int index = Find(route);
    if (index < 0)
        return false;
    const TRoute& entry = *Entry(index);
    return entry.m_labelText.GetLength() > 0 || entry.m_labelIcons.GetCount() > 0;
}

} // namespace qorImpl
