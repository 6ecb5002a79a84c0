#include <DataProvider/DataProviderController.h>
#include <Platform/Threads/ThreadSync.h>

#include <thread>

namespace dp {

namespace controller_detail {

// The controller lives as long as its users hold it; the next Produce after the last one let go
// makes a new one.
pz::ThreadSync& Sync()
{
    static pz::ThreadSync sync;
    return sync;
}

pz::weak_ptr<CDataProviderController>& Instance()
{
    static pz::weak_ptr<CDataProviderController> instance;
    return instance;
}

CDataProviderController*& Living()
{
    static CDataProviderController* living = nullptr;
    return living;
}

} // namespace controller_detail

CDataProviderController::CDataProviderController() : m_pMapCache(cache::CMapCache::Produce()) {}

CDataProviderController::~CDataProviderController()
{
    {
        pz::ThreadSyncLock lock(controller_detail::Sync());
        if (controller_detail::Living() == this)
            controller_detail::Living() = nullptr;
    }
    delete m_pMapCache;
}

pz::shared_ptr<CDataProviderController> CDataProviderController::Produce()
{
    pz::ThreadSyncLock lock(controller_detail::Sync());
    pz::shared_ptr<CDataProviderController> controller = controller_detail::Instance().lock();
    if (controller)
        return controller;
    controller = pz::make_shared<CDataProviderController>();
    if (!controller)
        return controller;
    controller_detail::Instance() = controller;
    controller_detail::Living() = controller.get();
    return controller;
}

CDataProviderController* CDataProviderController::GetInstance()
{
    pz::ThreadSyncLock lock(controller_detail::Sync());
    return controller_detail::Living();
}

bool CDataProviderController::RegisterDataProvider(CDataProvider* provider)
{
    pz::ThreadSyncLock lock(m_Sync);
    for (CDataProvider* known : m_Providers)
        if (known == provider)
            return true;
    const size_t before = m_Providers.size();
    m_Providers.push_back(provider);
    return m_Providers.size() > before;
}

struct CDataProviderController::TCall {
    const CDataProvider* provider;
    std::thread::id thread;
    TCall* next;
};

bool CDataProviderController::IsRunningElsewhere(const CDataProvider* provider) const
{
    for (const TCall* c = m_pCalls; c; c = c->next)
        if (c->provider == provider && c->thread != std::this_thread::get_id())
            return true;
    return false;
}

void CDataProviderController::UnregisterDataProvider(CDataProvider* provider)
{
    pz::ThreadSyncLock lock(m_Sync);
    for (size_t i = 0; i < m_Providers.size(); ++i) {
        if (m_Providers[i] == provider) {
            m_Providers.erase(m_Providers.begin() + i);
            break;
        }
    }
    // The caller may free the provider next. A call on this thread (the provider unregistering
    // itself) is not waited for: it returns to its caller first.
    while (IsRunningElsewhere(provider))
        m_CallEnded.Wait(m_Sync);
}

template <class F> void CDataProviderController::ForEachProvider(F call) const
{
    pz::ThreadSyncLock lock(m_Sync);
    pz::vector<CDataProvider*> providers(m_Providers);
    if (providers.size() != m_Providers.size()) {
        // No copy to be had: call them under the lock, as the only way to reach them all.
        for (CDataProvider* provider : m_Providers)
            call(provider);
        return;
    }
    for (CDataProvider* provider : providers) {
        bool registered = false;
        for (CDataProvider* known : m_Providers)
            registered = registered || known == provider;
        if (!registered)
            continue;
        TCall running{provider, std::this_thread::get_id(), m_pCalls};
        m_pCalls = &running;
        m_Sync.StopSync();
        call(provider);
        m_Sync.StartSync();
        TCall** at = &m_pCalls;
        while (*at != &running)
            at = &(*at)->next;
        *at = running.next;
        m_CallEnded.SignalAll();
    }
}

void CDataProviderController::MapDataUpdated() const
{
    ForEachProvider([](CDataProvider* provider) { provider->FlushData(); });
}

void CDataProviderController::CancelAllRequests(TSourceId source) const
{
    ForEachProvider([source](CDataProvider* provider) {
        if (source == 0 || provider->GetSourceId() == source)
            provider->CancelAllRequests();
    });
}

void CDataProviderController::GrabOfflineData(const pz::Envelope<int>& envelope) const
{
    ForEachProvider([&envelope](CDataProvider* provider) { provider->GrabOfflineData(envelope); });
}

bool CDataProviderController::WithDataProvider(const pz::function<bool, const CDataProvider&>& match,
                                               const pz::function<void, CDataProvider&>& use) const
{
    bool found = false;
    ForEachProvider([&found, &match, &use](CDataProvider* provider) {
        if (found || !match(*provider))
            return;
        found = true;
        use(*provider);
    });
    return found;
}

bool CDataProviderController::GrabOfflineData(const pz::Envelope<int>& envelope, TSourceId source, TParamId param,
                                              TAsyncOpCallback callback,
                                              pz::shared_ptr<pz::HTTPConnectionPool::ITransfer> transfer) const
{
    bool started = false;
    WithDataProvider(
        [source, param](const CDataProvider& provider) {
            return provider.GetSourceId() == source && provider.GetParamId() == param;
        },
        [&](CDataProvider& provider) { started = provider.GrabOfflineData(envelope, callback, transfer); });
    return started;
}

} // namespace dp
