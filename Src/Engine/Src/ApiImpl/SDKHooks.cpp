#include <Engine/ApiImpl/SDKHooks.h>

#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/SDKResources.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <pthread.h>

namespace sdk_internal {

CExternalFunctions::CExternalFunctions(qor::Listener<qor::ITimerService> timerService)
    : m_TimerService(std::move(timerService))
{
}

CExternalFunctions::~CExternalFunctions()
{
    std::shared_ptr<qor::ITimerService> hold;
    if (qor::ITimerService* service = m_TimerService.getLockedPointer(hold))
        service->onUnregisterListener();
}

pz::Time CExternalFunctions::GetCurrentUTC(bool positionOnly)
{
    if (qorImpl::CPositionService* service = qorImpl::SDK::GetPositionService()) {
        // The current matched position, never flagged: this may run on any thread, and a flag
        // taken here would keep the position service from publishing its next position.
        const pz::shared_ptr<esm::newdp::IPositionProvider> provider = service->GetPositionProvider();
        if (provider && provider->GetType() == 0) {
            if (const pz::shared_ptr<esm::datatypes::IPosition> position = esm::newdp::CurrentImprovedPosition(*provider))
                return pz::Time(int64(position->GetAcquisitionTimestamp()) * 1000);
        }
    }
    if (positionOnly)
        return pz::Time(0);
    pz::Time now;
    now.SetUniversalTime();
    return now;
}

pz::TLanguageCode CExternalFunctions::GetInterfaceLanguage() const { return qorImpl::SDK::GetUILanguage(); }

pz::StringA CExternalFunctions::DefHttpAuthorization() const
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    return online ? online->GetAppAuthorization() : pz::StringA();
}

bool CExternalFunctions::IsSslDisabled() const
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    return online && online->IsSslDisabled();
}

pz::StringA CExternalFunctions::GetPublicIp() const
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    return online ? online->GetPublicIp() : pz::StringA();
}

int CExternalFunctions::GetNetworkType() const
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    if (!online)
        return 0;
    // The controller counts WiFi as 0 and mobile as 1; the foundation as 1 and 2.
    switch (online->GetNetworkType()) {
    case 0:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}

void CExternalFunctions::AppException(const char* name, const char* text) const
{
    CRunExceptionLogger::DumpSystemException(0, text, name);
}

pz::shared_ptr<pz::CurlShareData> CExternalFunctions::GetCurlShareData()
{
    pz::ThreadSyncLock lock(m_Sync);
    pz::shared_ptr<pz::CurlShareData> share = m_CurlShare.lock();
    if (share && share->IsValid())
        return share;
    share = pz::CurlShareData::Produce();
    if (share) {
        share->InitData();
        m_CurlShare = share;
    }
    return share;
}

void CExternalFunctions::MaxRAMAllocThresholdHit(unsigned long size)
{
    if (qorImpl::CDebug* debug = qorImpl::SDK::GetDebug())
        debug->OnMaxAllocHit(size);
}

void CExternalFunctions::RAMAllocHit(const char* name, unsigned int line, unsigned long size)
{
    if (qorImpl::CDebug* debug = qorImpl::SDK::GetDebug())
        debug->OnAllocHit(name, line, size);
}

bool CExternalFunctions::StartExternalTimer(unsigned int ms, pz::MultiTimer* timer)
{
    if (m_pMainTimer)
        return false;
    // Kept even when the host cannot tick: the platform stops it through StopExternalTimer.
    m_pMainTimer = timer;
    std::shared_ptr<qor::ITimerService> hold;
    qor::ITimerService* service = m_TimerService.getLockedPointer(hold);
    return service && service->onStartTimer(static_cast<int>(ms)) == 0;
}

void CExternalFunctions::StopExternalTimer(pz::MultiTimer* timer)
{
    if (!m_pMainTimer || timer != m_pMainTimer)
        return;
    m_pMainTimer = nullptr;
    std::shared_ptr<qor::ITimerService> hold;
    if (qor::ITimerService* service = m_TimerService.getLockedPointer(hold))
        service->onStopTimer();
}

bool CExternalFunctions::IsExternalTimerAvailable() { return !m_pMainTimer && !m_TimerService.isEmpty(); }

int CExternalFunctions::GetProxyInfo(pz::StringABase& host, unsigned int& port)
{
    COnlineServicesController* online = qorImpl::SDK::GetOnlineServices();
    if (!online)
        return 0;
    // The controller answers the kind in the HTTP engine's numbering.
    uint32 proxyPort = 0;
    const int kind = online->GetProxyInfo(host, proxyPort);
    port = proxyPort;
    return kind;
}

void CExternalFunctions::Release() { delete this; }

void CExternalFunctions::onTimer()
{
    if (m_pMainTimer) {
        if (pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr())
            data->m_MainThreadId.store(static_cast<uint64>(pthread_self()), std::memory_order_relaxed);
        m_pMainTimer->TimerEvent();
    }
    qorImpl::SDK::OnAPITimerEvent();
}

void CLogHook::Log(int level, char* text, unsigned int length)
{
    std::shared_ptr<qor::IApiCallLogger> hold;
    if (qor::IApiCallLogger* logger = m_Logger.getLockedPointer(hold))
        logger->onLog(level, text, length);
}

int CLogHook::GetLogLevel() const
{
    std::shared_ptr<qor::IApiCallLogger> hold;
    qor::IApiCallLogger* logger = m_Logger.getLockedPointer(hold);
    return logger ? logger->onGetLogLevel() : pz::Log::kSilent;
}

bool CLogHook::UseSystemLog() const
{
    std::shared_ptr<qor::IApiCallLogger> hold;
    qor::IApiCallLogger* logger = m_Logger.getLockedPointer(hold);
    return logger ? logger->onUseSystemLogging() : true;
}

void CExternalFunctions::SSLNeedCacertBundleResource() { sdk_resources::EnableCacertsResourceException(); }

} // namespace sdk_internal
