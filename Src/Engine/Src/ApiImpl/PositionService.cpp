/*
 * Keeps a stack of position sources whose top is the active one, and passes that source's data on
 * to registered listeners. SetDataSource and EndNavigation change the stack, move the service's
 * own subscription to the new top and hand that source to the default position tracker. Data then
 * arrives in onNewData, which calls the listeners and records the last live position. m_topLock
 * covers changes to the stack and the provider lookup, while m_dataSourcesLock covers a separate
 * weak registry of sources. MapUpdated suspends and resumes the event source manager, and
 * CalculateAzimuth is plain geometry without shared state.
 */
#include <Engine/ApiImpl/PositionServiceImpl.h>

#include <API/MapSceneObject.h>
#include <API/Sdk.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <EventSource/EventSourceManager/IEventSourceManager.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorImpl {

using qor::sense::EDataType;

namespace {

// Compared with the provider's GetType, whereas kLiveSourceType is compared with the source's
// getDataSourceType: the two numbers belong to different scales and cannot be exchanged.
constexpr int kSimulation = 2;
constexpr int kLiveSourceType = 1;

// Gives null for missing data, for a type other than the two position kinds, and for an object
// that has such a type without implementing IPosition. The result shares ownership with the data.
std::shared_ptr<qor::sense::IPosition> AsPosition(const std::shared_ptr<qor::sense::IData>& data)
{
    if (!data || (data->getType() != qor::sense::Position && data->getType() != qor::sense::ImprovedPosition))
        return nullptr;
    return std::dynamic_pointer_cast<qor::sense::IPosition>(data->shared_from_this());
}

// A null source or one of another class than SenseDataSource yields an empty pointer, which
// SetDataSource answers with -15.
pz::shared_ptr<esm::newdp::IPositionProvider> ProviderOf(const std::shared_ptr<qor::sense::IDataSource>& source)
{
    const auto* own = dynamic_cast<const SenseDataSource*>(source.get());
    return own ? own->GetPositionProvider() : pz::shared_ptr<esm::newdp::IPositionProvider>();
}

// Degrees to engine units, half away from zero.
int EngineUnits(double degrees)
{
    // 1.5 degrees gives 4800000, and 180 degrees 576000000, which still fits an int. The sign
    // decides the half because the cast cuts towards zero: -0.8 becomes -1.3 and then -1, where
    // adding 0.5 would end at 0.
    const double scaled = degrees * 3200000.0;
    return static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

// An emptied vector gives its storage back to the platform heap at once: a service of a test can
// outlive the platform, after which nothing would free it.
template <class V> void ReleaseWhenEmpty(V& vector)
{
    if (vector.empty())
        V().swap(vector);
}

} // namespace

void PositionListener::OnNewPosition(const std::weak_ptr<qor::sense::IDataSource>& source,
                                     const std::shared_ptr<qor::sense::IPosition>& position) const
{
    // Filled by getLockedPointer and kept until the call returns, so that a target it owns cannot
    // vanish halfway through. A listener that yields no pointer is skipped.
    std::shared_ptr<qor::IPositionListener> hold;
    if (qor::IPositionListener* target = listener.getLockedPointer(hold))
        target->onNewPosition(source, position);
}

CPositionService::CPositionService() : DBReader::IUpdateListener(true, true) {}

CPositionService::~CPositionService()
{
    // Unsubscribing comes first, while the members are still whole, so that the active source
    // stops calling a service that is being taken apart.
    if (const TActiveDataSource* top = Top())
        Unsubscribe(top->source);
    m_defaultTracker.reset();
    // The entries are swapped out under the lock but released after it. m_topLock is not
    // recursive, so a source whose destruction led back to GetPositionProvider would otherwise
    // block its own thread.
    pz::vector<TActiveDataSource> stack;
    {
        std::lock_guard<std::mutex> hold(m_topLock);
        stack.swap(m_activeDataSources);
    }
    stack.clear();
    std::lock_guard<std::recursive_mutex> hold(m_dataSourcesLock);
    m_dataSources.clear();
}

// Each handle wraps the same pointer, so the one Unsubscribe makes names the registration that
// Subscribe made with another.
qor::Listener<qor::sense::IDataSourceListener> CPositionService::SelfHandle()
{
    return qor::Listener<qor::sense::IDataSourceListener>(static_cast<qor::sense::IDataSourceListener*>(this));
}

void CPositionService::Subscribe(const std::shared_ptr<qor::sense::IDataSource>& source)
{
    // A source that still has the service refuses the duplicate: the refusal is harmless.
    const qor::List<qor::Parameter> none;
    (void)source->addListener(SelfHandle(), qor::sense::Position, none, false);
    (void)source->addListener(SelfHandle(), qor::sense::ImprovedPosition, none, false);
}

void CPositionService::Unsubscribe(const std::shared_ptr<qor::sense::IDataSource>& source)
{
    if (source)
        source->removeListener(SelfHandle());
}

// Hands the entry back instead of dropping it, so source and provider are released by the caller,
// with m_topLock already free. An empty stack gives an entry with null pointers.
CPositionService::TActiveDataSource CPositionService::PopTop()
{
    TActiveDataSource popped;
    std::lock_guard<std::mutex> hold(m_topLock);
    if (!m_activeDataSources.empty()) {
        popped = std::move(m_activeDataSources.back());
        m_activeDataSources.pop_back();
        ReleaseWhenEmpty(m_activeDataSources);
    }
    return popped;
}

// False means the vector did not grow; SetDataSource then leaves the source without a
// subscription.
bool CPositionService::PushTop(TActiveDataSource entry)
{
    std::lock_guard<std::mutex> hold(m_topLock);
    const size_t before = m_activeDataSources.size();
    m_activeDataSources.push_back(std::move(entry));
    return m_activeDataSources.size() != before;
}

// Takes no lock, because GetPositionProvider calls it while holding m_topLock. The pointer leads
// into the vector, so a push or pop invalidates it: callers fetch it again after each change.
const CPositionService::TActiveDataSource* CPositionService::Top() const
{
    return m_activeDataSources.empty() ? nullptr : &m_activeDataSources.back();
}

// Uniqueness is by uid and kind together: one listener may register once for Position and once for
// ImprovedPosition, and a second try for either gives -5. A list that did not grow gives -14.
int CPositionService::AddListener(qor::Listener<qor::IPositionListener> listener, EDataType kind)
{
    const void* uid = listener.getUid();
    for (const PositionListener& entry : m_positionListeners)
        if (entry.kind == kind && entry.listener.getUid() == uid)
            return -5;
    const size_t before = m_positionListeners.size();
    m_positionListeners.push_back(PositionListener{std::move(listener), kind});
    return m_positionListeners.size() != before ? 0 : -14;
}

// Drops the listener for all its kinds at once, so a listener registered for both position kinds
// loses two entries in one call. -11 means there was no entry.
int CPositionService::RemoveListener(qor::Listener<qor::IPositionListener> listener)
{
    const void* uid = listener.getUid();
    const size_t before = m_positionListeners.size();
    m_positionListeners.erase(std::remove_if(m_positionListeners.begin(), m_positionListeners.end(),
                                             [uid](const PositionListener& entry) {
                                                 return entry.listener.getUid() == uid;
                                             }),
                              m_positionListeners.end());
    ReleaseWhenEmpty(m_positionListeners);
    return m_positionListeners.size() != before ? 0 : -11;
}

bool CPositionService::HasListener(const qor::IPositionListener* listener, EDataType kind) const
{
    for (const PositionListener& entry : m_positionListeners)
        if (entry.kind == kind && entry.listener.getUid() == listener)
            return true;
    return false;
}

// Null when no source is active, when the source has no data of this kind, or when that data is no
// position.
std::shared_ptr<qor::sense::IPosition> CPositionService::GetPosition(EDataType kind) const
{
    const TActiveDataSource* top = Top();
    return top ? AsPosition(top->source->getLatestData(kind)) : nullptr;
}

// An empty stack reports the live type, so callers see no difference between a live source and
// none.
int CPositionService::GetSourceType() const
{
    const TActiveDataSource* top = Top();
    return top ? top->source->getDataSourceType() : kLiveSourceType;
}

// Null pops the top entry. Otherwise a simulation is stacked above the current source, and any
// other source takes the place of the top: a live source plus a simulation makes two entries, and
// a further live source then replaces the simulation and leaves two. Returns -5 if the source is
// already on top, -15 if it has no provider, or the error from wrapping it.
int CPositionService::SetDataSource(std::shared_ptr<qor::sense::IDataSource> source)
{
    if (!source) {
        if (const TActiveDataSource* top = Top()) {
            // Must precede PopTop, which invalidates top.
            Unsubscribe(top->source);
            PopTop();
            // The application unset its source: what lay below is active again, and heard.
            if (const TActiveDataSource* below = Top())
                Subscribe(below->source);
        }
        UpdateDefPosTrackerSceneObj();
        return 0;
    }
    if (const TActiveDataSource* top = Top())
        if (top->source == source)
            return -5;
    if (!m_eventSourceManager)
        m_eventSourceManager = esm::eventsource::IEventSourceManager::GetInstance();
    // A source made by the application is wrapped, and from here on the wrapper is what gets
    // stacked, subscribed to and returned by GetDataSource.
    if (!source->isSDKInstance()) {
        std::shared_ptr<qor::sense::IDataSource> wrapper;
        if (const int result = SenseDataSource::ProduceExternalDS(wrapper, std::move(source)))
            return result;
        source = std::move(wrapper);
    }
    // Checked before the stack is touched, so a refused source leaves the previous one active and
    // subscribed. It also ensures that each stacked entry has a provider, which IsSimulation and
    // EndNavigation dereference without a test.
    pz::shared_ptr<esm::newdp::IPositionProvider> provider = ProviderOf(source);
    if (!provider)
        return -15;
    // Holds the popped entry to the end of the call, so the old source is released only after the
    // new one is subscribed and the tracker has moved to it.
    TActiveDataSource replaced;
    if (const TActiveDataSource* top = Top()) {
        Unsubscribe(top->source);
        if (provider->GetType() != kSimulation)
            replaced = PopTop();
    }
    if (PushTop(TActiveDataSource{source, provider}))
        Subscribe(source);
    UpdateDefPosTrackerSceneObj();
    return 0;
}

std::shared_ptr<qor::sense::IDataSource> CPositionService::GetDataSource() const
{
    const TActiveDataSource* top = Top();
    return top ? top->source : nullptr;
}

// The pointer is copied while m_topLock is held, so a concurrent push or pop cannot move the entry
// during the copy, and the caller's provider outlives a later pop.
pz::shared_ptr<esm::newdp::IPositionProvider> CPositionService::GetPositionProvider() const
{
    std::lock_guard<std::mutex> hold(m_topLock);
    const TActiveDataSource* top = Top();
    return top ? top->provider : pz::shared_ptr<esm::newdp::IPositionProvider>();
}

bool CPositionService::IsSimulation() const
{
    const TActiveDataSource* top = Top();
    return top && top->provider->GetType() == kSimulation;
}

qor::Listener<qor::sense::IPlayback> CPositionService::GetPlayback() const
{
    const TActiveDataSource* top = Top();
    return top ? top->source->getPlayback() : qor::Listener<qor::sense::IPlayback>();
}

// Pops one simulation at most and tells whether it did. With a live source below a simulation, the
// live source is on top again and subscribed; with no simulation on top, the stack stays as it is
// and the result is false.
bool CPositionService::EndNavigation()
{
    bool ended = false;
    if (const TActiveDataSource* top = Top())
        if (top->provider->GetType() == kSimulation) {
            // A simulation that still plays would otherwise go on reaching the listeners.
            Unsubscribe(top->source);
            PopTop();
            ended = true;
        }
    if (const TActiveDataSource* top = Top())
        Subscribe(top->source);
    UpdateDefPosTrackerSceneObj();
    return ended;
}

void CPositionService::onNewData(std::weak_ptr<qor::sense::IDataSource> source, std::shared_ptr<qor::sense::IData> data)
{
    if (!data)
        return;
    // Data that is no position still reaches listeners registered for its kind, with a null
    // position.
    const EDataType kind = data->getType();
    const std::shared_ptr<qor::sense::IPosition> position = AsPosition(data);
    // A copy: listeners may add or remove listeners from inside their call.
    const std::vector<PositionListener> listeners(m_positionListeners.begin(), m_positionListeners.end());
    for (const PositionListener& entry : listeners)
        if (entry.kind == kind)
            entry.OnNewPosition(source, position);
    // Read only after the listeners have run, since one of them may have changed the source. The
    // type of the source on top decides whether the position is recorded as live.
    const TActiveDataSource* top = Top();
    if (position && top && top->source->getDataSourceType() == kLiveSourceType)
        m_lastLivePosition.Set(EngineUnits(position->getLongitude()), EngineUnits(position->getLatitude()));
}

// The map holds weak pointers, so registering keeps no source alive. The key is the raw address,
// and registering the same address again overwrites its entry.
void CPositionService::RegisterDataSource(const std::shared_ptr<qor::sense::IDataSource>& source)
{
    if (!source)
        return;
    std::lock_guard<std::recursive_mutex> hold(m_dataSourcesLock);
    m_dataSources[source.get()] = source;
}

void CPositionService::UnregisterDataSource(const qor::sense::IDataSource* source)
{
    std::lock_guard<std::recursive_mutex> hold(m_dataSourcesLock);
    m_dataSources.erase(source);
}

bool CPositionService::IsRegisteredDataSource(const qor::sense::IDataSource* source) const
{
    std::lock_guard<std::recursive_mutex> hold(m_dataSourcesLock);
    return m_dataSources.count(source) != 0;
}

// Returns a copy, which lets UpdateImprovedPosition notify sources without holding the lock and
// without its loop being upset when a source registers or unregisters meanwhile.
CPositionService::TDataSources CPositionService::GetDataSources() const
{
    std::lock_guard<std::recursive_mutex> hold(m_dataSourcesLock);
    return m_dataSources;
}

void CPositionService::UpdateImprovedPosition()
{
    // Entries whose source is gone fail to lock and are passed over, as are sources that are not a
    // SenseDataSource.
    for (const auto& entry : GetDataSources())
        if (const std::shared_ptr<qor::sense::IDataSource> source = entry.second.lock())
            if (auto* own = dynamic_cast<SenseDataSource*>(source.get()))
                own->NotifyImprovedPosition();
}

// Makes the tracker on the first call with create set and returns the same one afterwards. Without
// an SDK or a default scene it gives null and stores nothing, so a later call can still succeed.
std::shared_ptr<qor::MapSceneObject> CPositionService::GetDefPosTrackerSceneObj(bool create)
{
    if (m_defaultTracker || !create)
        return m_defaultTracker;
    qor::ISdk* sdk = qor::SDKPtr;
    if (!sdk || !sdk->DefScene(false))
        return nullptr;
    // A tracker made before there is an active source starts on a dummy;
    // UpdateDefPosTrackerSceneObj gives it the real one at the next change.
    std::shared_ptr<qor::sense::IDataSource> source = GetDataSource();
    if (!source)
        SenseDataSource::ProduceDummy(source);
    m_defaultTracker = qor::MapSceneObject::producePositionTracker(source, nullptr).first;
    return m_defaultTracker;
}

// Asks with create false, so changing the source does not bring a tracker into being. With an
// empty stack the tracker is given a null source.
void CPositionService::UpdateDefPosTrackerSceneObj()
{
    if (const std::shared_ptr<qor::MapSceneObject> tracker = GetDefPosTrackerSceneObj(false))
        SetPositionTrackerSceneObjectDataSource(*tracker, GetDataSource());
}

void CPositionService::MapUpdated(TUpdType type)
{
    // SetDataSource fetches the manager, so until a source has been set there is nothing to
    // suspend. Types beyond eUpdMapDeleting are ignored and do not resume it either.
    if (!m_eventSourceManager || type > eUpdMapDeleting)
        return;
    switch (type) {
    case eUpdClosing:
    case eUpdWorldMapReplacing:
    case eUpdMapAdding:
    case eUpdMapDeleting:
        m_eventSourceManager->Suspend();
        break;
    default:
        m_eventSourceManager->Resume();
        break;
    }
}

// The returned pointer owns nothing: the object lives on through the service's m_defaultTracker.
CMapSceneObject* DefaultPositionTracker(bool create)
{
    CPositionService* service = SDK::GetPositionService();
    const std::shared_ptr<qor::MapSceneObject> tracker = service ? service->GetDefPosTrackerSceneObj(create) : nullptr;
    return tracker ? static_cast<CMapSceneObject*>(tracker->get()) : nullptr;
}

// Takes degrees and returns the bearing from the first point to the second, with 0 for north and
// 90 for east.
double CalculateAzimuth(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double kRadians = 0.017453292519943295;
    constexpr double kDegrees = 57.29577951308232;
    // Coordinates are compared in whole steps of 1/360000 degree, so differences below a step
    // count as none: 0.00001 degree gives 3.6, then 4.1, then 4.
    const auto units = [](double v) { return static_cast<long long>(std::trunc(v * 360000.0 + 0.5)); };
    const long long iLat1 = units(lat1), iLon1 = units(lon1), iLat2 = units(lat2), iLon2 = units(lon2);
    // On one meridian only north or south remains, and identical points give 0. This also keeps
    // identical points away from the division by sin(c), which would be zero for them.
    if (iLon1 == iLon2)
        return iLat1 > iLat2 ? 180.0 : 0.0;
    const double phi1 = lat1 * kRadians;
    const double phi2 = lat2 * kRadians;
    const double dLambda = (lon2 - lon1) * kRadians;
    // The angular distance between the points, from the spherical law of cosines. The clamp is
    // needed because acos gives NaN for an argument that rounding has pushed past 1.
    const double c = std::acos(
        std::clamp(std::cos(phi2) * std::cos(phi1) * std::cos(dLambda) + std::sin(phi2) * std::sin(phi1), -1.0, 1.0));
    // Along one parallel rounding can carry the argument past 1 in magnitude.
    const double a = std::asin(std::clamp(std::sin(dLambda) * std::cos(phi2) / std::sin(c), -1.0, 1.0)) * kDegrees;
    // asin yields -90 to 90 only and cannot tell north from south, so the compared coordinates
    // pick the quadrant. From (0, 0) to (1, 1) a is about 45 and stands.
    if (iLat1 < iLat2 && iLon1 < iLon2)
        return a;
    // From (0, 0) to (-1, 1) a is about 45, which gives 135; to (-1, -1) it is about -45, which
    // gives 225.
    if (iLat1 > iLat2)
        return 180.0 - a;
    // Only north-west is left here: from (0, 0) to (1, -1) a is about -45, which gives 315.
    if (iLat1 < iLat2)
        return a + 360.0;
    return a;
}

} // namespace qorImpl
