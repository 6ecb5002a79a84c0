#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>
#include <Platform/DateTime/EmulTimer.h>

#include <algorithm>
#include <utility>

namespace qorImpl {

using qor::sense::EDataType;

namespace {

constexpr int kKinds = SenseDataSourceListener::kKinds;

bool SameListener(const SenseDataSourceListener& wrapper, const void* uid)
{
    return wrapper.GetListener().getUid() == uid;
}

// The factory's last step: the source is handed out and registered with the service.
int Registered(TDataSourcePtr& out, TDataSourcePtr source)
{
    if (CPositionService* service = SDK::GetPositionService())
        service->RegisterDataSource(source);
    out = std::move(source);
    return 0;
}

// A new engine-backed source opened by open (setLogPath or setRoute), registered when it opened.
template <class F> int Playback(TDataSourcePtr& out, F open)
{
    out.reset();
    auto source = std::make_shared<SenseDataSourceImpl_Internal>();
    if (const int result = open(*source))
        return result;
    return Registered(out, std::move(source));
}

} // namespace

int SenseDataSource::ProduceLiveDS(TDataSourcePtr& out)
{
    if (TLiveSeam::GetMaker())
        return TLiveSeam::Produce(out);
    out.reset();
    if (CPositionService* service = SDK::GetPositionService())
        for (const auto& entry : service->GetDataSources())
            if (TDataSourcePtr live = entry.second.lock())
                if (live->getDataSourceType() == 1 && live->getOrigin() == 1) {
                    out = std::move(live);
                    return 0;
                }
    pz::shared_ptr<esm::datasource::IDataSource> engine;
    const auto& makeLive = SenseEngineSeams::TLiveSource::GetMaker();
    if (!makeLive || !makeLive(engine) || !engine)
        return -14;
    if (!engine->StartSource())
        return -21;
    auto source = std::make_shared<SenseDataSourceImpl_Internal>();
    if (!source || !source->Init(engine))
        return -14;
    return Registered(out, std::move(source));
}

int SenseDataSource::ProduceDummy(TDataSourcePtr& out)
{
    if (TDummySeam::GetMaker())
        return TDummySeam::Produce(out);
    out = std::make_shared<SenseDataSourceImpl_Internal>();
    return 0;
}

int SenseDataSource::ProduceLogDS(TDataSourcePtr& out, const qor::String& path)
{
    if (TLogSeam::GetMaker())
        return TLogSeam::Produce(out, path);
    return Playback(out, [&path](SenseDataSourceImpl_Internal& source) { return source.setLogPath(path); });
}

int SenseDataSource::ProduceSimulationDS(TDataSourcePtr& out, const qor::Route& route)
{
    if (TSimulationSeam::GetMaker())
        return TSimulationSeam::Produce(out, route);
    return Playback(out, [&route](SenseDataSourceImpl_Internal& source) { return source.setRoute(route); });
}

int SenseDataSource::ProduceExternalDS(TDataSourcePtr& out, TDataSourcePtr source)
{
    if (TExternalSeam::GetMaker())
        return TExternalSeam::Produce(out, std::move(source));
    out.reset();
    if (!source || source->getOrigin() != 2)
        return -15;
    auto wrapper = std::make_shared<SenseDataSourceImpl_External>(std::move(source));
    if (!wrapper->Init())
        return -14;
    return Registered(out, std::move(wrapper));
}

SenseDataSource::~SenseDataSource()
{
    if (CPositionService* service = SDK::GetPositionService())
        service->UnregisterDataSource(this);
}

std::shared_ptr<qor::sense::IData> SenseDataSource::getLatestData(EDataType kind) const
{
    if (kind == qor::sense::ImprovedPosition) {
        pz::ThreadSyncLock hold(m_registryLock);
        return m_latestImprovedPosition;
    }
    return GetEsmLatestData(kind);
}

int SenseDataSource::addListener(TListener listener, EDataType kind, const qor::List<qor::Parameter>& parameters,
                                 bool direct)
{
    if (!m_positionProvider)
        return 0;
    if (kind != qor::sense::ImprovedPosition && kind != qor::sense::Reserved12 && kind != qor::sense::MountInformation &&
        !isDataTypeAvailable(kind))
        return -15;
    if (listener.isEmpty())
        return -15;
    // The check, the engine call and the change go as one against other adds and removals.
    pz::ThreadSyncLock change(m_changeLock);
    bool first = false;
    {
        pz::ThreadSyncLock hold(m_registryLock);
        std::shared_ptr<const TWrappers>& listeners = m_registry[kind];
        if (!listeners)
            listeners = std::make_shared<const TWrappers>();
        const void* const uid = listener.getUid();
        if (std::any_of(listeners->begin(), listeners->end(),
                        [uid](const SenseDataSourceListener& w) { return SameListener(w, uid); }))
            return -5;
        first = listeners->empty();
    }
    // Kind 9 has no engine registration: its records come from NotifyImprovedPosition only.
    if (first && kind != qor::sense::ImprovedPosition)
        if (const int result = AddProxyListener(kind, parameters))
            return result;
    pz::ThreadSyncLock hold(m_registryLock);
    std::shared_ptr<const TWrappers>& listeners = m_registry[kind];
    auto grown = std::make_shared<TWrappers>(*listeners);
    grown->emplace_back(listener, direct);
    listeners = std::move(grown);
    return 0;
}

int SenseDataSource::removeListener(TListener listener, EDataType kind)
{
    pz::ThreadSyncLock change(m_changeLock);
    const void* const uid = listener.getUid();
    int result = -11;
    bool emptied = false;
    {
        pz::ThreadSyncLock hold(m_registryLock);
        const auto entry = m_registry.find(kind);
        if (entry == m_registry.end())
            return -15;
        const TWrappers& listeners = *entry->second;
        if (listeners.empty()) {
            emptied = true;
        } else {
            const auto found = std::find_if(listeners.begin(), listeners.end(),
                                            [uid](const SenseDataSourceListener& w) { return SameListener(w, uid); });
            if (found != listeners.end()) {
                m_retiredKeys[uid].push_back(found->GetPostKey());
                auto shrunk = std::make_shared<TWrappers>(listeners.begin(), found);
                shrunk->insert(shrunk->end(), found + 1, listeners.end());
                entry->second = std::move(shrunk);
                result = 0;
                emptied = entry->second->empty();
            }
        }
    }
    if (emptied && kind != qor::sense::ImprovedPosition)
        RemoveProxyListener(kind);
    // At the listener's last removal from this source, the posts of its registrations here go,
    // and only those: its registrations with other sources keep theirs.
    std::vector<const void*> keys;
    {
        pz::ThreadSyncLock hold(m_registryLock);
        for (const auto& other : m_registry)
            if (std::any_of(other.second->begin(), other.second->end(),
                            [uid](const SenseDataSourceListener& w) { return SameListener(w, uid); }))
                return result;
        const auto retired = m_retiredKeys.find(uid);
        if (retired != m_retiredKeys.end()) {
            keys.swap(retired->second);
            m_retiredKeys.erase(retired);
        }
    }
    for (const void* key : keys)
        pz::EmulTimer::CancelSingleShot(key);
    return result;
}

void SenseDataSource::removeListener(TListener listener)
{
    for (int kind = 0; kind < kKinds; ++kind)
        removeListener(listener, EDataType(kind));
}

void SenseDataSource::NotifyListeners(TNotify member, EDataType kind, std::weak_ptr<qor::sense::IDataSource> source,
                                      std::shared_ptr<qor::sense::IData> data)
{
    const std::shared_ptr<const TWrappers> listeners = Snapshot(kind);
    if (!listeners)
        return;
    // The last wrapper takes the references themselves, the others copies.
    const size_t count = listeners->size();
    for (size_t i = 0; i + 1 < count; ++i)
        ((*listeners)[i].*member)(source, data);
    if (count)
        (listeners->back().*member)(std::move(source), std::move(data));
}

void SenseDataSource::NotifyImprovedPosition()
{
    if (!m_positionProvider)
        return;
    const std::pair<pz::shared_ptr<esm::datatypes::IPosition>, bool> improved = m_positionProvider->GetImprovedPosition();
    if (!improved.second)
        return;
    // The adapter stamps itself with the current UTC time.
    std::shared_ptr<qor::sense::IData> position =
        std::make_shared<qor2esm::ImprovedPositionDataAdapter>(esm::datatypes::DataPtr(improved.first));
    const std::shared_ptr<qor::sense::IDataSource> self = shared_from_this();
    {
        pz::ThreadSyncLock hold(m_registryLock);
        m_latestImprovedPosition = position;
    }
    if (const std::shared_ptr<const TWrappers> listeners = Snapshot(qor::sense::ImprovedPosition))
        for (const SenseDataSourceListener& listener : *listeners)
            listener.OnNewData(self, position);
}

std::map<EDataType, std::vector<SenseDataSourceListener>> SenseDataSource::GetListeners() const
{
    std::map<EDataType, std::vector<SenseDataSourceListener>> copy;
    pz::ThreadSyncLock hold(m_registryLock);
    for (const auto& entry : m_registry)
        copy[entry.first] = *entry.second;
    return copy;
}

std::shared_ptr<const SenseDataSource::TWrappers> SenseDataSource::Snapshot(EDataType kind) const
{
    pz::ThreadSyncLock hold(m_registryLock);
    const auto entry = m_registry.find(kind);
    return entry == m_registry.end() ? nullptr : entry->second;
}

template <class TEngineSource> bool SenseDataSource::InitOver(const pz::shared_ptr<TEngineSource>& engine)
{
    // Nothing is replaced until the new provider runs: a source that fails to reopen keeps the
    // proxy listener and provider it had, and one that never opened stays uninitialised.
    pz::shared_ptr<ProxyListener> proxy =
        pz::make_shared<ProxyListener>(std::static_pointer_cast<SenseDataSource>(shared_from_this()));
    if (!proxy || !engine)
        return false;
    using TSeam = std::conditional_t<std::is_same<TEngineSource, esm::datasource::IPlaybackDataSource>::value,
                                     SenseEngineSeams::TPlaybackProvider, SenseEngineSeams::TProvider>;
    const auto& produce = TSeam::GetMaker();
    if (!produce)
        return false;
    std::pair<int, pz::shared_ptr<esm::newdp::IPositionProvider>> made = produce(engine);
    if (made.first != 0 || !made.second)
        return false;
    const int started = made.second->Start();
    if (started != 0 && started != 1)
        return false;
    m_proxyListener = std::move(proxy);
    m_positionProvider = std::move(made.second);
    return true;
}

template bool SenseDataSource::InitOver(const pz::shared_ptr<esm::datasource::IDataSource>&);
template bool SenseDataSource::InitOver(const pz::shared_ptr<esm::datasource::IPlaybackDataSource>&);

} // namespace qorImpl
