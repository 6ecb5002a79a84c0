#pragma once
// The SDK object's engine side: the static accessors through which engine code reaches the
// registry's services, and the result texts and conversions. Each accessor answers null while no
// SDK registry exists.
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/LanguageCode.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/String.h>
#include <Platform/Threads/ThreadSync.h>
#include <API/Sdk.h>

#include <utility>

class COnlineServicesController;
class COnlineDataStorage;
class CCountryDataResource;
class CWorldMapDB;
class MainController;
namespace pz {
class FontRenderer;
}
namespace esm {
namespace newdp {
class IPositionProvider;
}
} // namespace esm
namespace Sound {
class Prompt;
}
namespace mapcustomization {
class CMapSchemeResource;
}
namespace icon {
class Service;
namespace DB {
class Service;
}
} // namespace icon

namespace qor {
class ISdk;
class IRenderingUtils;
class ILocalizationManager;
class IString;
class IFileSystem;
class IStringFormatter;
class IIcon;
// The online service type of a map view: 0 to 3.
enum EViewOnlineServiceType : int;
} // namespace qor

namespace qorImpl {

class CDebug;
class TOffboardDataTransferStatistics;
class CPositionService;
class CMapView;
class CSdkSettings;
class ICurrentMapViewChangeListener;
class CContentStore;
class CTraffic;
class COverlayService;
class CNavigationService;
class CGenericCategoriesMapping;
namespace weather {
class CService;
}

class CLandmarkStoreMgr;
class CSearchService;
class CMapDetails;
class CPushNotificationService;
class CMapSceneConfiguration;
class ProjectionService;
class TimezoneService;
class CISOCodeConversions;
class COperationScheduler;
class CScreen;
class CAlarmService;
namespace vrp {
class Service;
}

// A loan of one of the SDK's scratch objects: the object's lock is held until the loan ends.
template <class T> class TLent {
public:
    TLent() = default;
    TLent(T& object, pz::ThreadSync& lock) : m_pObject(&object), m_pLock(&lock) {}
    TLent(TLent&& other) noexcept : m_pObject(other.m_pObject), m_pLock(other.m_pLock)
    {
        other.m_pObject = nullptr;
        other.m_pLock = nullptr;
    }
    TLent(const TLent&) = delete;
    TLent& operator=(const TLent&) = delete;
    TLent& operator=(TLent&&) = delete;
    ~TLent()
    {
        if (m_pLock)
            m_pLock->StopSync();
    }
    // Null for an empty loan.
    T* get() const { return m_pObject; }
    T* operator->() const { return m_pObject; }

private:
    T* m_pObject = nullptr;
    pz::ThreadSync* m_pLock = nullptr;
};

class SDK {
public:
    static CDebug* GetDebug();
    static CPositionService* GetPositionService();
    static COnlineServicesController* GetOnlineServices();
    // The interface, speech and speech recognition localizations.
    static qor::ILocalizationManager* GetLocalization();
    static qor::ILocalizationManager* GetTTSLocalization();
    // The interface localization's language; the empty code without an SDK.
    static pz::TLanguageCode GetUILanguage();

    // The text of a result code: fixed English words for 0, -33, -39, -41 and -45, otherwise
    // the translated string of the code's string id from the speech or the interface
    // localization; the empty text when that localization does not exist.
    static const char16_t* GetErrDetails(int code, bool speech);
    // The same in UTF-8, valid until the next call (the fixed texts for ever); the empty text
    // for a translated one without an SDK registry.
    static const char* GetErrDetailsA(int code, bool speech);
    // The string id behind a code's translated text (0 for the codes with a fixed text).
    static unsigned int GetErrDetailsStringId(int code);
    // A result of the scene layer as an API result.
    static int GetQorFromSphereError(int code);
    // -9 after a failure for lack of disk space, else -6; the failure is forgotten either way.
    static int GetSystemIoErrorCode();
    // Records an exception (type 1 low memory, 2 UI, other generic) with its text and name in
    // the crash logs; callable from any thread.
    static void DumpSystemException(int type, const char16_t* text, const char* name);
    static void DumpOSExceptionInfo(int type, const qor::IString& info);

    // The SDK settings; null without an SDK.
    static CSdkSettings* GetSettings();
    // The current map view (not owned); null when there is none.
    static CMapView* GetCurrentMapView();
    // Makes view the current one; with notify the registered listeners hear (view, previous) in
    // registration order.
    static void SetCurrentMapView(const CMapView* view, bool notify);
    static void RegisterCurrentMapViewChangeListener(ICurrentMapViewChangeListener* listener);
    static void UnregisterCurrentMapViewChangeListener(ICurrentMapViewChangeListener* listener);
    // The content store; with create it is made and initialised first when missing (null when
    // that fails, and a later call tries again).
    static CContentStore* GetContentStore(bool create);
    static CTraffic* GetTraffic();
    static COverlayService* GetOverlayService();
    static CNavigationService* GetNavigationService();
    static Sound::Prompt* GetAudioPrompt();
    static COnlineDataStorage* GetOnlineDataStorage();
    // Made on demand.
    static CGenericCategoriesMapping* GetGenericCategories();
    static weather::CService* GetWeather();
    // The weather service when it was made; null otherwise (nothing is made).
    static weather::CService* GetExistingWeather();
    // The shared instances of the resources' create callbacks; empty without one.
    static pz::shared_ptr<mapcustomization::CMapSchemeResource> GetMapScheme();
    static pz::shared_ptr<CCountryDataResource> GetCountryDataResource();
    // The SDK settings' map language code; the empty code without settings.
    static pz::TLanguageCode GetMapLanguage();

    // The one file system service and string formatter, made on first call; null without an SDK
    // registry or memory.
    static qor::IFileSystem* FileSystem();
    static qor::IStringFormatter* StringFormatter();
    // The shared statistics of a view type (0 to 3: service groups 1, 2, 11 and 38); empty, after
    // the assertion "false", for another type.
    static pz::shared_ptr<TOffboardDataTransferStatistics> GetDataTransferStatistics(qor::EViewOnlineServiceType type);
    // Whether (id, type) is a content item built into the SDK, which may not be deleted.
    static bool IsSDKResource(unsigned int id, unsigned int type);
    // The icon service with the icon databases; null before start-up made it.
    static icon::Service* GetIconDatabase();
    // A new icon (count 1, the caller's) for a stored icon id, or null when none can be made.
    // testOnly makes nothing and answers the marker 1 (not an object) when one could be made.
    static qor::IIcon* CreateIconFromIconUid(unsigned id, bool testOnly);
    // The first map view the SDK created, or null.
    static CMapView* GetPrimaryMapView();
    // The rendering utilities, made on first request; null without an SDK registry.
    static qor::IRenderingUtils* RenderingUtils();

    // True when an SDK exists and has a registry. Every accessor answers null (or its neutral
    // value) otherwise: the data providers, the upload thread and the memory manager's hooks ask
    // during start-up and shut-down too.
    static bool IsValid();
    static qor::ISdk* GetServicesManager();
    static pz::shared_ptr<CWorldMapDB> GetMapMgr();
    static qor::IIconDatabase* GetIconDatabaseI();
    static CLandmarkStoreMgr* GetLandmarkService();
    // The position service's default position provider; null without one.
    static pz::shared_ptr<esm::newdp::IPositionProvider> GetDefPositionProvider();
    static qor::ILocalizationManager* GetSTTLocalization();
    // Made on demand (null when that cannot be allocated).
    static CSearchService* GetSearchService();
    static CMapDetails* GetMapDetails();
    static CPushNotificationService* GetPushNotificationService();
    static CMapSceneConfiguration* GetMapSceneConfiguration();
    static vrp::Service* GetVRP();
    static ProjectionService* GetProjectionService();
    static TimezoneService* GetTimezone();
    static CISOCodeConversions* GetIsoConversions();
    static COperationScheduler* GetOperationScheduler();
    // The font renderer, made and initialised on demand; null when that fails (a later call
    // tries again).
    static pz::FontRenderer* GetFontRenderer();
    // The shared sphere render controller and whether this call made it; with create it is made
    // first when missing.
    static std::pair<pz::shared_ptr<MainController>, bool> GetSphereRender(bool create);
    // The screen of the current map view's canvas; null without a current map view.
    static CScreen* GetCurrentScreen();
    static CScreen* GetPrimaryScreen();
    static pz::vector<CAlarmService*>* GetAlarmServiceList();
    // Takes the first equal entry off the list and destroys service, listed or not.
    static void DeleteAlarmService(CAlarmService* service);
    static void SetAutoUpdateMode(bool on);
    static bool IsAutoUpdateMode();
    static bool IsBackgroundRunning();
    // The transfer statistics of the statistics service (group 16), data acquisition (9), the
    // resource updater (10), content (8) and external services (38).
    static TOffboardDataTransferStatistics* GetStatisticsTransferStats();
    static TOffboardDataTransferStatistics* GetDataAcqTransferStats();
    static TOffboardDataTransferStatistics* GetResUpdaterTransferStats();
    static pz::shared_ptr<TOffboardDataTransferStatistics> GetContentTransferStats();
    static pz::shared_ptr<TOffboardDataTransferStatistics> GetExternalTransferStats();
    // The transfer statistics of service group 31.
    static pz::shared_ptr<TOffboardDataTransferStatistics> GetTransferStatistics();
    static void* GetSocial();
    // The scratch strings set to text, lent with their lock held until the loan ends; the text
    // is valid only until then. An empty loan without a registry.
    static TLent<qor::IString> GetApiString(const char* text);
    static TLent<qor::IString> GetApiString(const char16_t* text);
    static TLent<const pz::StringA> GetSdkString(const char16_t* text);
    static TLent<const pz::StringA> GetSdkString(const qor::IString& text);
    // Creation, the tick and the core's release (the SDK object itself is CSdk).
    // The creation behind qor::CreateSDKInstance, once the API version passed.
    static std::pair<qor::ISdk*, int> Produce(unsigned int appVariant, const qor::String& phonePath,
                                              const qor::String& mmcPath,
                                              const qor::Listener<qor::ITimerService>& timer,
                                              qor::EDataSavePolicy savePolicy, const qor::String& language,
                                              const qor::String& ttsLanguage, bool useExceptions,
                                              const qor::Listener<qor::IApiCallLogger>& logger,
                                              const qor::Listener<qor::IProgressListener>& progress,
                                              qor::CrashCallback crashCallback);
    // Platform, log hook, write tests, paths, required resources, host hooks, folders, main
    // timer; 0 or the failure's code (null paths are not given).
    static int InitCore(const qor::Listener<qor::IApiCallLogger>& logger,
                        const qor::Listener<qor::ITimerService>& timer, const char16_t* phonePath, bool testPhone,
                        const char16_t* mmcPath, bool testMmc, int appVariant);
    // Undoes InitCore: the platform goes whatever other users it has.
    static void ReleaseCore();
    // One host tick on this thread, as the host's timer listener runs it.
    static void TickTimer();
    // False while the registered main timer is inside its own tick.
    static bool CanTickTimer();
    // The per-tick work: render and position in auto-update mode, then trim, flush and track.
    static void OnAPITimerEvent();
};

} // namespace qorImpl
