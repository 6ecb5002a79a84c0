#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/LocalizationImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/PermissionsHelperImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKHooks.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SettingsServiceImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/Searching/LandmarkDetailsGrabber.h>
#include <Engine/Navigation/GPSLogGenerator.h>
#include <Engine/ApiImpl/RouteObject.h>
#include <Engine/SDK/CrashHandler.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/Prompt.h>
#include <Engine/SDK/SDKInternal.h>
#include <Engine/SDK/SDKObject.h>
#include <Engine/SDK/SDKResources.h>
#include <Search/LocationEngine.h>
#include <Routing/Dijkstra/ExternalRouteAnswerReader.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Engine/ApiImpl/SearchServiceImpl.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <EventSource/ExecutionControllerHolder.h>
#include <DBTools/CountryData.h>
#include <Icon/IconService.h>
#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngine.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Utils/Platform.h>
#include <Sphere/Layers/StyleSizeFactors.h>
#include <Sphere/MainController.h>
#include <Sphere/MapSchemeResource.h>

#include <pthread.h>

namespace qorImpl {

namespace sdk_shutdown_detail {

sdk_internal::CExternalFunctions* Hooks()
{
    return static_cast<sdk_internal::CExternalFunctions*>(pz::Platform::GetExtFunct());
}

} // namespace sdk_shutdown_detail

CSdk::~CSdk()
{
    Shutdown();
    // After the services: a clean-up only resets static data.
    for (TCleanup cleanup : m_Cleanups)
        if (cleanup)
            cleanup();
    m_Cleanups.clear();
}

void CSdk::Shutdown()
{
    using namespace sdk_shutdown_detail;
    // Settings services outlive the SDK (their Release does nothing then): their changes go now.
    CSettingsService::SyncAll();
    pz::Platform::StopMainTimer();
    sdk_internal::TCollection* r = m_pRegistry;
    if (!r)
        return;
    // The cancels come right after the timer, before the first service goes: no request or
    // worker may still run when the services its work refers to are freed.
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(0, true, 0, true, true);
    if (pz::ThreadsPool* workers = pz::ThreadsPool::Instance())
        workers->Release();

    r->m_pIconService.reset();
    r->m_pGenericCategories.reset();
    r->m_pContentStore.reset();
    r->m_pMapSceneConfiguration.reset();
    r->m_pSphereRender.reset();
    r->m_pResourceUpdater.reset();
    r->m_pDebug.reset();
    r->m_pSearchService.reset();
    // The details requests still pending end with their service.
    CLandmarkDetailsGrabber::FinishAll();
    // With the searches the offline search worker goes, once no location engine holds it.
    IAtomicSearchObj::ReleaseStaticData();
    r->m_pNavigationService.reset();
    // The alarm services still listed, which navigation reached, in the order they were made.
    while (!r->m_AlarmServices.empty()) {
        CAlarmService* alarm = r->m_AlarmServices.front();
        r->m_AlarmServices.erase(r->m_AlarmServices.begin());
        delete alarm;
    }
    GPSLogGenerator::Stop();
    r->m_pPositionService.reset();
    r->m_pLandmarkStoreMgr.reset();
    r->m_pOverlayService.reset();
    esm::ExecutionControllerHolder::Stop();
    r->m_pTraffic.reset();
    r->m_pWorldMap.reset();

    // The rest of what the start-up made, before the registry's own reverse order frees the others.
    r->m_pAudioPrompt.reset();
    r->m_pSettings.reset();
    r->m_pStatisticsTransferStats.reset();
    if (r->m_pDataAcq) {
        r->m_pDataAcq->m_pAcquisition.reset();
        r->m_pDataAcq.reset();
    }
    r->m_pLocalization.reset();
    r->m_pTTSLocalization.reset();
    r->m_pSTTLocalization.reset();
    r->m_pCrashHandler.reset();
    r->m_CrashCallback = nullptr;

    if (sdk_internal::TCollection::Get() == r)
        sdk_internal::TCollection::Set(nullptr);
    m_pRegistry = nullptr;
    r->~TCollection();
    pz::HeapFree(r);
}

void CSdk::Release(qor::IShared* object)
{
    if (object)
        delete object;
}

void CSdk::RegisterAPICleanup(TCleanup cleanup)
{
    const size_t before = m_Cleanups.size();
    m_Cleanups.push_back(cleanup);
    if (m_Cleanups.size() == before && before == 0)
        m_bCleanupsFailed = true;
}

const char* CSdk::GetErrDetailsA(int code, bool speech) { return SDK::GetErrDetailsA(code, speech); }

void CSdk::Release()
{
    if (!qor::SDKPtr)
        return;
    PermissionsHelperImpl::ReleaseInstance();
    qor::ISdk* self = qor::SDKPtr;
    delete static_cast<CSdk*>(self);
    qor::SDKPtr = nullptr;
    SDK::ReleaseCore();
}

void CSdk::NotifyBackgroundEvent(qor::EBackgroundEvent event)
{
    sdk_internal::TCollection* r = m_pRegistry;
    if (!r || r->m_ForegroundState == static_cast<uint32_t>(event))
        return;
    r->m_ForegroundState = static_cast<uint32_t>(event);
    if (event == qor::BE_Foreground) {
        pz::HttpEngine::ResumeBackgroundTasks();
        if (COnlineServicesController* online = SDK::GetOnlineServices())
            online->Refresh(0);
    } else {
        if (r->m_pResourceUpdater)
            r->m_pResourceUpdater->ResetLastCheck();
        TOffboardDataTransferStatistics::FlushStats(true);
    }
}

void CSdk::NotifyMemoryCardEvent(qor::EMmcEvent event)
{
    sdk_internal::TCollection* r = m_pRegistry;
    if (!r || r->m_MemoryCardState == static_cast<uint32_t>(event))
        return;
    r->m_MemoryCardState = static_cast<uint32_t>(event);
    if (event == qor::MMC_Removed)
        pz::Platform::SuspendActiveFiles();
}

void SDK::ReleaseCore()
{
    // The size factors' source first: it asks the render parameters, which would be made anew
    // by a label read after their release and outlive the SDK.
    CStyleSizeFactors::SetSource(nullptr);
    sdk_internal::CDataProviderCustomization::Release();
    mapcustomization::CMapSchemeResource::RemoveCreateCallback();
    CCountryDataResource::RemoveCreateCallback();
    SenseEngineSeams::UninstallEngine();
    IRouteObject::ReleaseStaticData();
    // The routing parameters' lists live on the platform heap: the next start reads them again.
    TrafficAndRoutingParams::ReleaseResource();
    // The outside routing client's idle answer readers, kept on the platform heap.
    ExternalRouteAnswerReader::ReleaseIdle();
    // Also releases the host hooks, which tell the host's timer to forget the listener.
    pz::Platform::Uninitialize(false);
}

void SDK::TickTimer()
{
    if (sdk_internal::CExternalFunctions* hooks = sdk_shutdown_detail::Hooks())
        hooks->onTimer();
    else
        OnAPITimerEvent();
}

bool SDK::CanTickTimer()
{
    sdk_internal::CExternalFunctions* hooks = sdk_shutdown_detail::Hooks();
    pz::MultiTimer* timer = hooks ? hooks->GetRegisteredMainTimer() : nullptr;
    return !timer || !timer->IsTicking();
}

void SDK::OnAPITimerEvent()
{
    sdk_internal::TCollection* r = sdk_internal::TCollection::Get();
    if (!qor::SDKPtr || !r)
        return;
    if (r->m_bAutoUpdateMode) {
        if (r->m_ForegroundState != 0)
            CScreen::RenderPendingScreens();
        if (r->m_pPositionService)
            r->m_pPositionService->UpdateImprovedPosition();
    }
    if (pz::BlockAllocMgr* blocks = pz::Platform::GetBlockAllocMgr())
        blocks->TruncateEx(0.3, 0);
    TOffboardDataTransferStatistics::FlushStats(false);
    pz::MemMgr::Instance()->TrackAllocations(true);
}

} // namespace qorImpl
