#pragma once
// The SDK's service registry: every engine service lives in one of its members from start-up (or
// its first access) until the registry is destroyed at shut-down. The registry owns what it holds;
// engine code reaches the members only through the static accessors of qorImpl::SDK.
#include <Engine/ApiImpl/CString.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Utils/NoticeWalk.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

class COnlineDataStorage;
class CCountryDataResource;
class CWorldMapDB;
class MainController;

namespace qor {
class ILocalizationManager;
class MapScene;
// How much the SDK keeps of what it downloads; 3 unless the application sets another.
enum EDataSavePolicy : int;
} // namespace qor
namespace Sound {
class Prompt;
}
namespace mapcustomization {
class CMapSchemeResource;
}
namespace icon {
class Service;
}
namespace pz {
class FontRenderer;
}

namespace qorImpl {
class CAlarmService;
class CContentStore;
class CDebug;
class CFileSystem;
class CGenericCategoriesMapping;
class CISOCodeConversions;
class CLandmarkStoreMgr;
class CMapDetails;
class CMapSceneConfiguration;
class CMapView;
class CNavigationService;
class COperationScheduler;
class COverlayService;
class CPositionService;
class CPushNotificationService;
class CRenderingUtils;
class CSdkSettings;
class CSearchService;
class CStringFormatter;
class CTraffic;
class ICurrentMapViewChangeListener;
class ProjectionService;
class TOffboardDataTransferStatistics;
class TimezoneService;
namespace vrp {
class Service;
}
namespace weather {
class CService;
}
} // namespace qorImpl

namespace sdk_internal {

class CCrashHandler;
class CResourceUpdater;
class TDataAcq;

// A maker that MakeService uses in place of new while it is set (as the resources' create
// callbacks): tests stand a service of their own in, or refuse one with null. It is called
// without the arguments of the call it replaces.
template <class T> std::function<T*()>& ServiceCreateCallback()
{
    static std::function<T*()> callback;
    return callback;
}
template <class T> void SetServiceCreateCallback(std::function<T*()> callback)
{
    ServiceCreateCallback<T>() = std::move(callback);
}
template <class T> void RemoveServiceCreateCallback() { ServiceCreateCallback<T>() = nullptr; }

// A new service: engine classes come from the platform heap through their own operator new (null
// when it is exhausted), the others from the C++ heap without throwing.
template <class T, class... A> T* MakeService(A&&... args)
{
    if (const std::function<T*()>& make = ServiceCreateCallback<T>())
        return make();
    if constexpr (std::is_base_of<pzAlloc, T>::value)
        return new T(std::forward<A>(args)...);
    else
        return new (std::nothrow) T(std::forward<A>(args)...);
}

// The member's object, made first when missing; null when it cannot be allocated. The object is
// stored after its constructor ran: one that the constructor had the registry make by then is
// destroyed and replaced.
template <class T> T* OnDemand(std::unique_ptr<T>& member)
{
    if (!member) {
        T* made = MakeService<T>();
        if (!made)
            return nullptr;
        member.reset(made);
    }
    return member.get();
}

// An owned member that threads other than the API thread may make on demand: readers see either
// null or the finished object, and the maker's lock keeps two threads from making it twice.
template <class T> class TMadeOnce {
public:
    TMadeOnce() = default;
    TMadeOnce(const TMadeOnce&) = delete;
    TMadeOnce& operator=(const TMadeOnce&) = delete;
    ~TMadeOnce() { reset(); }

    T* get() const { return m_Object.load(std::memory_order_acquire); }
    explicit operator bool() const { return get() != nullptr; }
    T* operator->() const { return get(); }
    // Takes object over; the one held before is destroyed.
    void reset(T* object = nullptr) { delete release(object); }
    // Gives up the object held (its caller's now) and holds object instead.
    T* release(T* object = nullptr) { return m_Object.exchange(object, std::memory_order_acq_rel); }
    // The maker's lock (recursive: a constructor may ask the registry again).
    pz::ThreadSync& Lock() { return m_Lock; }

private:
    std::atomic<T*> m_Object{nullptr};
    pz::ThreadSync m_Lock;
};

// The same for members made from any thread: made once, under the member's lock.
template <class T> T* OnDemand(TMadeOnce<T>& member)
{
    if (T* made = member.get())
        return made;
    pz::ThreadSyncLock lock(member.Lock());
    if (T* made = member.get())
        return made;
    if (T* made = MakeService<T>())
        member.reset(made);
    return member.get();
}

class TCollection {
public:
    TCollection();
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;
    ~TCollection();

    // Lent by GetApiString / GetSdkString with their locks held.
    qorImpl::CString m_ApiString;
    pz::ThreadSync m_ApiStringLock;
    pz::StringA m_SdkString;
    pz::ThreadSync m_SdkStringLock;
    // Icons and the read-only and read-write icon databases.
    std::unique_ptr<icon::Service> m_pIconService;
    // Held around look-ups in the icon databases.
    pz::ThreadSync m_IconDatabaseLock;
    // Made by their loaders on first use.
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_pMapScheme;
    pz::shared_ptr<CCountryDataResource> m_pCountryData;
    pz::ThreadSync m_CountryDataLock;
    std::unique_ptr<TDataAcq> m_pDataAcq;
    std::unique_ptr<CResourceUpdater> m_pResourceUpdater;
    // The statistics service's own transfers (service group 16).
    std::unique_ptr<qorImpl::TOffboardDataTransferStatistics> m_pStatisticsTransferStats;
    pz::shared_ptr<MainController> m_pSphereRender;
    std::shared_ptr<qor::MapScene> m_pDefScene;
    // 0 while the application runs in the background.
    uint32_t m_ForegroundState = 1;
    bool m_bAutoUpdateMode = true;
    uint32_t m_MemoryCardState = 0;
    std::unique_ptr<qorImpl::COverlayService> m_pOverlayService;
    // Made on demand, also from the memory manager's allocation reports on any thread.
    TMadeOnce<qorImpl::CDebug> m_pDebug;
    std::unique_ptr<qorImpl::CContentStore> m_pContentStore;
    // Made on demand, also from the data providers' questions on their threads.
    TMadeOnce<qorImpl::CGenericCategoriesMapping> m_pGenericCategories;
    std::unique_ptr<qorImpl::weather::CService> m_pWeather;
    std::unique_ptr<qorImpl::CStringFormatter> m_pStringFormatter;
    std::unique_ptr<qorImpl::CFileSystem> m_pFileSystem;
    std::unique_ptr<qorImpl::CRenderingUtils> m_pRenderingUtils;
    std::unique_ptr<qorImpl::CSdkSettings> m_pSettings;
    std::unique_ptr<qorImpl::CPushNotificationService> m_pPushNotifications;
    std::unique_ptr<qorImpl::COperationScheduler> m_pOperationScheduler;
    std::unique_ptr<qorImpl::CMapSceneConfiguration> m_pMapSceneConfiguration;
    std::unique_ptr<qorImpl::vrp::Service> m_pVRP;
    std::unique_ptr<qorImpl::TimezoneService> m_pTimezone;
    std::unique_ptr<qorImpl::ProjectionService> m_pProjection;
    // The shared transfer statistics of the service groups 31, 1, 2, 11, 8 and 38, in this order.
    pz::shared_ptr<qorImpl::TOffboardDataTransferStatistics> m_TransferStatistics[6];
    std::unique_ptr<qorImpl::CISOCodeConversions> m_pIsoConversions;
    std::unique_ptr<qorImpl::CMapDetails> m_pMapDetails;
    // Created at start-up and initialised once the data roots are known.
    std::unique_ptr<COnlineDataStorage> m_pOnlineDataStorage;
    pz::shared_ptr<CWorldMapDB> m_pWorldMap;
    std::unique_ptr<qorImpl::CTraffic> m_pTraffic;
    // Set by the map views on the API thread; a reference only (the view clears it before it
    // goes). Read on the loader and render threads too: published whole.
    std::atomic<const qorImpl::CMapView*> m_pCurrentMapView{nullptr};
    std::unique_ptr<Sound::Prompt> m_pAudioPrompt;
    std::unique_ptr<qorImpl::CLandmarkStoreMgr> m_pLandmarkStoreMgr;
    std::unique_ptr<qorImpl::CSearchService> m_pSearchService;
    std::unique_ptr<qorImpl::CNavigationService> m_pNavigationService;
    std::unique_ptr<qorImpl::CPositionService> m_pPositionService;
    // The alarm services alive; each one removes itself through DeleteAlarmService.
    pz::vector<qorImpl::CAlarmService*> m_AlarmServices;
    // The interface, speech and speech-recognition localizations.
    std::unique_ptr<qor::ILocalizationManager> m_pLocalization;
    std::unique_ptr<qor::ILocalizationManager> m_pTTSLocalization;
    std::unique_ptr<qor::ILocalizationManager> m_pSTTLocalization;
    // A copy of the interface localization's language.
    pz::TLanguageCode m_UILanguage;
    // The text GetErrDetailsA hands out, valid until its next call.
    pz::StringA m_ErrDetails;
    qor::EDataSavePolicy m_DataSavePolicy;
    // In registration order; a listener registered twice is here twice.
    pz::vector<qorImpl::ICurrentMapViewChangeListener*> m_CurrentMapViewListeners;
    // The notices under way over m_CurrentMapViewListeners, told of each removal.
    pz::NoticeWalks m_CurrentMapViewNotices;
    std::unique_ptr<pz::FontRenderer> m_pFontRenderer;
    // Told whether the crash record was written, on the crashing thread.
    std::function<void(bool)> m_CrashCallback;
    std::shared_ptr<CCrashHandler> m_pCrashHandler;

    // The registry of the running SDK, or null: the SDK object sets it when it has made its
    // registry and clears it before destroying it.
    static TCollection* Get() { return m_pCurrent; }
    static void Set(TCollection* collection) { m_pCurrent = collection; }

private:
    static inline TCollection* m_pCurrent = nullptr;
};

} // namespace sdk_internal
