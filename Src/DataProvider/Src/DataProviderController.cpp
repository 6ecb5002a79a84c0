#include <DataProvider/DataProviderController.h>
#include <Platform/Threads/ThreadSync.h>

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

void CDataProviderController::UnregisterDataProvider(CDataProvider* provider)
{
    pz::ThreadSyncLock lock(m_Sync);
    for (size_t i = 0; i < m_Providers.size(); ++i) {
        if (m_Providers[i] == provider) {
            m_Providers.erase(m_Providers.begin() + i);
            return;
        }
    }
}

void CDataProviderController::MapDataUpdated() const
{
    pz::ThreadSyncLock lock(m_Sync);
    for (CDataProvider* provider : m_Providers)
        provider->FlushData();
}

void CDataProviderController::CancelAllRequests(TSourceId source) const
{
    pz::ThreadSyncLock lock(m_Sync);
    for (CDataProvider* provider : m_Providers)
        if (source == 0 || provider->GetSourceId() == source)
            provider->CancelAllRequests();
}

void CDataProviderController::GrabOfflineData(const pz::Envelope<int>& envelope) const
{
    pz::ThreadSyncLock lock(m_Sync);
    for (CDataProvider* provider : m_Providers)
        provider->GrabOfflineData(envelope);
}

} // namespace dp
