// The overlay service: its managers made from the registered overlay providers, requests by
// overlay id, the offline grabber wishes, the pending collection listeners and dropping managers
// nobody else holds.
#include <Engine/ApiImpl/OverlayServiceImpl.h>

#include <DataProvider/DataProviderController.h>
#include <DataProvider/OverlayDataProvider.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapOverlay/PublicTransport/PublicTransportOverlayMgr.h>
#include <Engine/MapOverlay/SphereOverlaysMgr.h>
#include <Engine/MapRes/WorldMapDB.h>

#include <algorithm>

namespace {

// Overlay providers are registered under this data source, their overlay id as parameter.
constexpr dp::TSourceId kOverlaySource = 6;

} // namespace

namespace qorImpl {

// A dying listener withdraws itself from the registered list and from every notification round
// still running, so no later call reaches its address. Without a service there is nothing to
// withdraw from.
COverlayService::IOverlayCollectionListener::~IOverlayCollectionListener()
{
    if (COverlayService* service = SDK::GetOverlayService())
        service->ForgetUpdateListener(this);
}

COverlayService::~COverlayService()
{
    // The entries go without RemoveOverlayManager: the collection base then has nothing to give back.
    Clear();
    // Swapping with an empty temporary gives the vector's storage back too, which clear() does not
    // promise.
    pz::vector<IOverlayCollectionListener*>().swap(m_listeners);
    pz::vector<pz::vector<IOverlayCollectionListener*>*>().swap(m_notifying);
    m_grabberEnabled.clear();
    pz::vector<TPendingListener>().swap(m_pendingListeners);
}

// Linear search that passes over entries without a manager. The result points into m_overlays, so
// use it before anything adds or drops entries; null means the id is unknown.
const COverlayCollection::TEntry* COverlayService::FindEntry(uint32 id) const
{
    for (const TEntry& entry : m_overlays)
        if (entry.first && uint32(entry.first->GetOverlayUid()) == id)
            return &entry;
    return nullptr;
}

// Only looks up and never makes a manager. The returned pointer counts as a holder, so
// DropUnreferenced spares the manager for as long as the caller keeps it.
pz::shared_ptr<COverlayManager> COverlayService::GetOverlayManager(uint32 id) const
{
    const TEntry* entry = FindEntry(id);
    return entry ? entry->first : pz::shared_ptr<COverlayManager>();
}

// Gives back the manager already in the collection, or makes one from the registered provider.
// With no controller, no matching provider or a failed Produce the result is empty, m_overlays
// stays as it was and no listener is called.
pz::shared_ptr<COverlayManager> COverlayService::CreateOverlayManager(uint32 id)
{
    if (const TEntry* entry = FindEntry(id))
        return entry->first;
    const pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    if (!controller)
        return pz::shared_ptr<COverlayManager>();
    pz::shared_ptr<COverlayManager> manager;
    // Made under the registry's read lock, so that the provider cannot be unregistered or replaced
    // while its manager is made; the walk holds the provider until the lock is released. Making a
    // manager does not reach the registry, and setting the provider's listener waits at most for
    // listener calls in flight, which do not take the registry's lock either.
    controller->WithDataProviderLocked(
        [id](const dp::CDataProvider& provider) {
            // The type test belongs to the match: the static_cast in the second callback relies on
            // it.
            return provider.GetSourceId() == kOverlaySource && provider.GetParamId() == id &&
                   dynamic_cast<const dp::COverlayDataProvider*>(&provider) != nullptr;
        },
        [&manager, id](dp::CDataProvider& found) {
            // The typed pointer shares ownership with held, so a manager that keeps it keeps the
            // provider itself alive.
            const pz::shared_ptr<dp::CDataProvider> held = found.shared_from_this();
            pz::shared_ptr<dp::COverlayDataProvider> provider(held, static_cast<dp::COverlayDataProvider*>(held.get()));
            if (id == kPublicTransportOverlayId)
                manager = CPublicTransportOverlayMgr::Produce(std::move(provider));
            else
                manager = CSphereOverlaysMgr::Produce(std::move(provider));
        });
    if (!manager)
        return manager;
    // Stored and given its language before the listeners hear of it, so a listener that looks the
    // id up finds a ready manager. The local pointer makes the use count at least 2 meanwhile, so
    // a listener that clears unreferenced overlays cannot drop it.
    m_overlays.push_back(TEntry(manager, pz::set<int>()));
    manager->LanguageChanged();
    NotifyCollectionUpdated();
    return manager;
}

// Drops the entries that pred accepts and whose manager has no holder but the collection, and
// tells whether any went, so that callers notify only on a real change.
template <class F> bool COverlayService::DropUnreferenced(F pred)
{
    const size_t before = m_overlays.size();
    m_overlays.erase(std::remove_if(m_overlays.begin(), m_overlays.end(),
                                    [&pred](const TEntry& entry) {
                                        // A count of 1 is the collection's own pointer. An entry
                                        // without a manager has count 0 and stays, and as the
                                        // count is tested first, pred never gets a null manager.
                                        return entry.first.use_count() == 1 && pred(*entry.first);
                                    }),
                     m_overlays.end());
    return m_overlays.size() != before;
}

// A request, not a command: while someone else holds the manager it stays, no listener is called,
// and a later call may still drop it.
void COverlayService::RemoveOverlayManager(uint32 id)
{
    if (DropUnreferenced([id](const COverlayManager& manager) { return uint32(manager.GetOverlayUid()) == id; }))
        NotifyCollectionUpdated();
}

// The use count alone decides here. However many managers go, the listeners are told once.
void COverlayService::ClearUnreferencedOverlays()
{
    if (DropUnreferenced([](const COverlayManager&) { return true; }))
        NotifyCollectionUpdated();
}

void COverlayService::LanguageChanged()
{
    for (const TEntry& entry : m_overlays)
        if (entry.first)
            entry.first->LanguageChanged();
}

void COverlayService::SetOnlineMode(bool online)
{
    for (const TEntry& entry : m_overlays)
        if (entry.first)
            entry.first->SetOnlineMode(online);
}

// Entries without a manager do not hold the answer back, and an empty collection counts as
// available.
bool COverlayService::IsAllDataAvailable() const
{
    return std::all_of(m_overlays.begin(), m_overlays.end(),
                       [](const TEntry& entry) { return !entry.first || entry.first->IsOverlayInfoAvailable(); });
}

// Returns the collection at once, complete or not. The listener is queued only while some
// overlay's info is missing; when available comes back true it gets no call from here.
const qor::IOverlayCollection& COverlayService::GetOverlayCollection(qor::Listener<qor::IProgressListener> listener,
                                                                     bool& available)
{
    available = IsAllDataAvailable();
    if (!available && !listener.isEmpty()) {
        m_pendingListeners.push_back(TPendingListener(listener));
        // The start goes to the stored copy, the same one that CheckOverlaysInfoAvailability
        // completes later.
        m_pendingListeners.back().NotifyStart(false, false);
    }
    return *this;
}

// The waiting listeners are completed together, once the last missing info is there; until then a
// call changes nothing.
void COverlayService::CheckOverlaysInfoAvailability() const
{
    if (m_pendingListeners.empty() || !IsAllDataAvailable())
        return;
    // A listener may ask for the collection again from its completion: it joins a fresh list.
    pz::vector<TPendingListener> pending;
    // Looping over the member itself would break when a completion adds to it, as growth can move
    // the elements.
    pending.swap(m_pendingListeners);
    for (TPendingListener& listener : pending)
        listener.NotifyComplete(0, qor::String());
}

// -11 means that no manager has this overlay id; other results are the manager's own.
int COverlayService::EnableOverlay(int overlayUid, int categoryUid)
{
    const pz::shared_ptr<COverlayManager> manager = GetOverlayManager(uint32(overlayUid));
    return manager ? manager->Enable(categoryUid) : -11;
}

int COverlayService::DisableOverlay(int overlayUid, int categoryUid)
{
    const pz::shared_ptr<COverlayManager> manager = GetOverlayManager(uint32(overlayUid));
    return manager ? manager->Disable(categoryUid) : -11;
}

bool COverlayService::IsOverlayEnabled(int overlayUid, int categoryUid)
{
    const pz::shared_ptr<COverlayManager> manager = GetOverlayManager(uint32(overlayUid));
    return manager && manager->IsEnabled(categoryUid);
}

// The wish is recorded even when the overlay has no manager yet. For such an overlay the first
// call gives 0, a second one -5, then disabling gives 0 and disabling again -11.
int COverlayService::EnableOverlayOfflineDataGrabber(int overlayUid)
{
    if (!m_grabberEnabled.insert(uint32(overlayUid)).second)
        return -5;
    const pz::shared_ptr<COverlayManager> manager = GetOverlayManager(uint32(overlayUid));
    return manager ? manager->EnableOfflineDataGrabber(true) : 0;
}

int COverlayService::DisableOverlayOfflineDataGrabber(int overlayUid)
{
    if (m_grabberEnabled.erase(uint32(overlayUid)) == 0)
        return -11;
    const pz::shared_ptr<COverlayManager> manager = GetOverlayManager(uint32(overlayUid));
    return manager ? manager->EnableOfflineDataGrabber(false) : 0;
}

// A living manager's own state outranks the recorded wish, which answers only while there is no
// manager.
bool COverlayService::IsOverlayOfflineDataGrabberEnabled(int overlayUid) const
{
    if (const pz::shared_ptr<COverlayManager> manager = GetOverlayManager(uint32(overlayUid)))
        return manager->IsOfflineDataGrabberEnabled();
    return m_grabberEnabled.count(uint32(overlayUid)) != 0;
}

bool COverlayService::IsOverlayOfflineDataGrabberSupported(int overlayUid)
{
    const pz::shared_ptr<COverlayManager> manager = GetOverlayManager(uint32(overlayUid));
    return manager && manager->IsOfflineDataGrabberSupported();
}

// The manager is needed only to exist; the world map does the work, under the source and overlay
// id that CancelGrabOverlayOfflineData names again to stop it.
int COverlayService::GrabOverlayOfflineData(int overlayUid, qor::Listener<qor::IProgressListener> listener)
{
    if (!GetOverlayManager(uint32(overlayUid)))
        return -11;
    const pz::shared_ptr<CWorldMapDB> worldMap = SDK::GetMapMgr();
    if (!worldMap)
        return -2;
    return worldMap->GrabOfflineData(kOverlaySource, uint32(overlayUid), TPendingListener(listener));
}

void COverlayService::CancelGrabOverlayOfflineData(int overlayUid)
{
    if (!GetOverlayManager(uint32(overlayUid)))
        return;
    if (const pz::shared_ptr<CWorldMapDB> worldMap = SDK::GetMapMgr())
        worldMap->CancelGrabOfflineData(kOverlaySource, uint32(overlayUid));
}

// Null and repeated listeners are ignored, so a listener is called once per change and one removal
// is enough.
void COverlayService::AddUpdateListener(IOverlayCollectionListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

// Compares addresses without touching the object, which lets the listener's destructor come
// through here. A round already running has its own copy and may still call a listener removed
// this way.
void COverlayService::RemoveUpdateListener(const IOverlayCollectionListener* listener)
{
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

// Slots in the running copies are nulled, not erased, so the indexes of the loops over them stay
// right.
void COverlayService::ForgetUpdateListener(const IOverlayCollectionListener* listener)
{
    RemoveUpdateListener(listener);
    for (pz::vector<IOverlayCollectionListener*>* copy : m_notifying)
        std::replace(copy->begin(), copy->end(), const_cast<IOverlayCollectionListener*>(listener),
                     static_cast<IOverlayCollectionListener*>(nullptr));
}

void COverlayService::NotifyCollectionUpdated() const
{
    // A listener may register or remove listeners from its call: that counts from the next one.
    // One destroyed meanwhile is taken out of the copy (ForgetUpdateListener).
    pz::vector<IOverlayCollectionListener*> listeners = m_listeners;
    // Makes the copy reachable for ForgetUpdateListener. A listener may cause a further change and
    // so a nested round; rounds end in reverse order, so pop_back takes off the right one.
    m_notifying.push_back(&listeners);
    // Each slot is read at its turn, so one nulled by an earlier listener's call is skipped.
    for (size_t i = 0; i < listeners.size(); ++i)
        if (IOverlayCollectionListener* listener = listeners[i])
            listener->OnCollectionUpdated();
    m_notifying.pop_back();
}

} // namespace qorImpl
