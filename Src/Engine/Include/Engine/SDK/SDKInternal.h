#pragma once
// The SDK's service registry: every engine service lives in one of its members while the SDK
// lives. Only the members that engine code reaches so far are here; the SDK object creates the
// collection at start-up and destroys it at shut-down, and until it does, nothing is registered.
#include <Platform/Strings/LanguageCode.h>
#include <Platform/Strings/String.h>
#include <API/FileSystem.h>
#include <API/StringFormatter.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Threads/ThreadSync.h>

#include <memory>
#include <vector>

#include <API/RenderingUtils.h>

class COnlineServicesController;

namespace qor {
class ILocalizationManager;
}
namespace Sound {
class Prompt;
}
class COnlineDataStorage;

namespace qorImpl {
class CDebug;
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
} // namespace qorImpl

namespace icon {
class Service;
}

class CWorldMapDB;
class CCountryDataResource;
namespace mapcustomization {
class CMapSchemeResource;
}
namespace qorImpl {
class CLandmarkStoreMgr;
class CSearchService;
} // namespace qorImpl

namespace sdk_internal {

class CCrashHandler;
class CResourceUpdater;
class TDataAcq;

class TCollection {
public:
    // Not owned by the collection until the SDK object owns its services.
    qorImpl::CDebug* m_pDebug = nullptr;
    qorImpl::CPositionService* m_pPositionService = nullptr;
    COnlineServicesController* m_pOnlineServices = nullptr;
    qor::ILocalizationManager* m_pLocalization = nullptr;
    qor::ILocalizationManager* m_pTTSLocalization = nullptr;
    // The interface localization's current language.
    pz::TLanguageCode m_UILanguage;
    // The text GetErrDetailsA hands out, valid until its next call.
    pz::StringA m_ErrDetails;

    // Not owned until the SDK object owns its services.
    qorImpl::CSdkSettings* m_pSettings = nullptr;
    // Set by the map views; a reference only.
    const qorImpl::CMapView* m_pCurrentMapView = nullptr;
    std::vector<qorImpl::ICurrentMapViewChangeListener*> m_CurrentMapViewListeners;
    // Owned: freed with the collection.
    qorImpl::CContentStore* m_pContentStore = nullptr;
    qorImpl::CTraffic* m_pTraffic = nullptr;
    qorImpl::COverlayService* m_pOverlayService = nullptr;
    qorImpl::CNavigationService* m_pNavigationService = nullptr;
    qorImpl::CGenericCategoriesMapping* m_pGenericCategories = nullptr;
    qorImpl::weather::CService* m_pWeather = nullptr;
    Sound::Prompt* m_pAudioPrompt = nullptr;
    COnlineDataStorage* m_pOnlineDataStorage = nullptr;
    TCollection() = default;
    TCollection(const TCollection&) = delete;
    TCollection& operator=(const TCollection&) = delete;
    ~TCollection();

    // Held around look-ups in the icon databases.
    pz::ThreadSync m_IconDatabaseLock;
    // Made on first access and owned by the collection.
    std::unique_ptr<qor::IStringFormatter> m_pStringFormatter;
    std::unique_ptr<qor::IFileSystem> m_pFileSystem;
    // Not owned until the SDK object owns its services.
    icon::Service* m_pIconService = nullptr;
    CResourceUpdater* m_pResourceUpdater = nullptr;
    TDataAcq* m_pDataAcq = nullptr;
    // The shared transfer statistics of the service groups 31, 1, 2, 11, 8 and 38, in this order.
    pz::shared_ptr<qorImpl::TOffboardDataTransferStatistics> m_TransferStatistics[6];

    // The collection of the running SDK, or null.
    static TCollection* Get() { return m_pCurrent; }
    static void Set(TCollection* collection) { m_pCurrent = collection; }

private:
    static inline TCollection* m_pCurrent = nullptr;

public:
    // The first map view the SDK created; a reference only, set by the SDK object.
    qorImpl::CMapView* m_pPrimaryMapView = nullptr;
    // Made on first request; freed with the collection.
    std::unique_ptr<qor::IRenderingUtils> m_pRenderingUtils;

    // What the start-up adds; the SDK object frees the services it made at shut-down.
    // Which data root must be writable; 3 until Startup stores the one given.
    int m_DataSavePolicy = 3;
    // The host's last notices: foreground 1 / background 0, and the memory card's state.
    int m_ForegroundState = 1;
    int m_MmcState = 0;
    // With it each tick renders pending screens and updates the improved position.
    bool m_bAutoUpdate = true;
    // Called after a crash record was written; read by the crash handler on the crashing thread.
    void (*m_pCrashCallback)(bool success) = nullptr;
    CCrashHandler* m_pCrashHandler = nullptr;
    // The speech-recognition localization beside the two above.
    qor::ILocalizationManager* m_pSTTLocalization = nullptr;
    // The statistics of the statistics service itself (service group 16).
    qorImpl::TOffboardDataTransferStatistics* m_pStatsServiceStatistics = nullptr;
    pz::shared_ptr<CWorldMapDB> m_pWorldMap;
    qorImpl::CLandmarkStoreMgr* m_pLandmarkStoreMgr = nullptr;
    qorImpl::CSearchService* m_pSearchService = nullptr;
    // Made by the lazy loaders at the first request; empty until a load succeeded.
    pz::shared_ptr<mapcustomization::CMapSchemeResource> m_MapScheme;
    pz::shared_ptr<CCountryDataResource> m_CountryData;
    pz::ThreadSync m_CountryDataLock;
};

} // namespace sdk_internal
