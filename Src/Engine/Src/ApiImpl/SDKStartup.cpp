#include <API/ApiCallLogger.h>
#include <API/Error.h>
#include <API/Listener.h>
#include <API/OpenGLContext.h>
#include <API/ProgressListener.h>
#include <API/String.h>
#include <API/TimerService.h>
#include <DBTools/CountryData.h>
#include <DataProvider/ExternalInterfaces.h>
#include <DataAcquisition/DataAcquisition.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/DebugImpl.h>
#include <Engine/ApiImpl/LandmarkStoreMgrImpl.h>
#include <Engine/ApiImpl/LocalizationImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/OffboardDataTransferStatistics.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/ApiImpl/SDKHooks.h>
#include <Engine/SDK/SDKHttp.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/MapRes/WorldMapDB.h>
#include <Engine/SDK/CrashHandler.h>
#include <Engine/SDK/DataProviderCustomization.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/Prompt.h>
#include <Engine/SDK/SDKInternal.h>
#include <Engine/SDK/SDKObject.h>
#include <Engine/SDK/SDKResources.h>
#include <Icon/IconService.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Strings/IsoCodes.h>
#include <Platform/Threads/ThreadsPool.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/System.h>
#include <Sphere/Layers/StyleSizeFactors.h>
#include <Sphere/MapSchemeResource.h>

#include <cstring>
#include <new>
#include <string>

namespace qorImpl {

namespace sdk_startup_detail {

constexpr char kApiVersion[] = "qorSDK/1.0";
constexpr uint32 kWriteTestValue = 0x5A5AA5A5;

std::u16string Units(const qor::String& text)
{
    const qor::IString* s = text.getConst();
    if (!s || !s->GetData())
        return std::u16string();
    return std::u16string(s->GetData(), static_cast<size_t>(s->GetLength()));
}

// Language tags, paths and version texts: what does not fit one byte becomes '?'.
std::string Narrow(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The major number after the last "/" up to the next "."; false without a "/".
bool MajorVersion(const std::string& text, long& major)
{
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    const size_t dot = text.find('.', slash + 1);
    major = std::strtol(text.substr(slash + 1, dot == std::string::npos ? std::string::npos : dot - slash - 1).c_str(),
                        nullptr, 10);
    return true;
}

// The registry and the host hooks come from the platform memory manager; the services are
// made by sdk_internal::MakeService, as the registry frees them.
template <class T, class... A> T* PlatformNew(A&&... args)
{
    void* p = pz::MemMgr::Instance()->Malloc(sizeof(T));
    return p ? ::new (p) T(std::forward<A>(args)...) : nullptr;
}

void LogStep(pz::Log::LogLevel level, const char* format, const char* a = "", const char* b = "")
{
    pz::LogHelper(level, __FILE__, __LINE__, "E").LogA_(format, "SDK", "Startup", a, b);
}

// "__xqtestRW__" in the folder: written, read back and deleted.
bool WriteTest(const char16_t* folder)
{
    pz::StringW path(folder);
    const size_t length = std::char_traits<char16_t>::length(folder);
    if (length == 0 || (folder[length - 1] != u'/' && folder[length - 1] != u'\\'))
        path.Append(u"/");
    path.Append(u"__xqtestRW__");
    if (!pz::Files::CreateAllFolders(path.GetString()))
        return false;
    bool ok = false;
    {
        pz::BinFile file;
        if (file.Open(path.GetString(), pz::BinFile::eReadWriteAlways)) {
            uint32 value = kWriteTestValue;
            uint32 back = 0;
            ok = file.Write(&value, sizeof value) == sizeof value && file.Flush() && file.SeekStart() &&
                 file.Read(&back, sizeof back) == sizeof back && back == kWriteTestValue;
            file.Close();
        }
    }
    pz::Files::DeleteFile(path.GetString());
    return ok;
}

void CreateFolders(const pz::StringW& root)
{
    static const char16_t* const kFolders[] = {u"Data",           u"Data/AudioRes", u"Data/Maps",
                                               u"Data/Res",       u"Data/Acq",      u"Data/Update",
                                               u"Data/Temporary", u"Data/Temporary/Tiles",
                                               u"Data/Landmarks", u"Data/SceneRes", u"Data/Tracks"};
    for (const char16_t* folder : kFolders) {
        // A refused copy would leave the bare relative name, made in the working folder.
        pz::StringW path(root);
        if (path.GetLength() != root.GetLength() || !path.Append(folder))
            continue;
        pz::Files::CreateFolder(path.GetString());
    }
}

// The crash handler's callback: the application hears whether the record was written, then
// the platform context goes to the log, best effort, on the crashing thread.
void OnCrashRecorded(bool success)
{
    if (qor::SDKPtr) {
        sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
        if (c && c->m_CrashCallback)
            c->m_CrashCallback(success);
    }
    pz::Platform::DumpPlatformContext();
}

pz::shared_ptr<mapcustomization::CMapSchemeResource> LoadMapScheme()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return pz::shared_ptr<mapcustomization::CMapSchemeResource>();
    if (!c->m_pMapScheme) {
        pz::StringW path;
        if (pz::System::GetAppropriateFilePath(u"Data\\Res\\MapScheme.proto", path)) {
            c->m_pMapScheme = mapcustomization::CMapSchemeResource::Instance(path.GetString());
            // A resource without names in the SDK's language is kept: its structure still serves.
            if (!c->m_pMapScheme || !c->m_pMapScheme->SelectLanguage(c->m_UILanguage))
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                    .LogA_("<%s><%s> Cannot load map scheme resource from %s !", "SDK", "GetMapScheme",
                           pz::StringA(path.GetString()).GetString());
        } else {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA_("<%s><%s> Cannot find map scheme resource !", "SDK", "GetMapScheme");
        }
    }
    return c->m_pMapScheme;
}

pz::shared_ptr<CCountryDataResource> LoadCountryData()
{
    sdk_internal::TCollection* c = sdk_internal::TCollection::Get();
    if (!c)
        return pz::shared_ptr<CCountryDataResource>();
    if (!c->m_pCountryData) {
        pz::ThreadSyncLock lock(c->m_CountryDataLock);
        if (!c->m_pCountryData) {
            pz::StringW path;
            if (pz::System::GetAppropriateFilePath(u"Data\\Res\\Countries.proto", path)) {
                c->m_pCountryData = CCountryDataResource::CreateInstance(path, c->m_UILanguage, true);
                if (!c->m_pCountryData)
                    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                        .LogA_("<%s><%s> Country data resource loading failed from %s !", "SDK",
                               "GetCountryDataResource", pz::StringA(path.GetString()).GetString());
            } else {
                pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                    .LogA_("<%s><%s> Cannot find country data resource !", "SDK", "GetCountryDataResource");
            }
        }
    }
    return c->m_pCountryData;
}

const void* LiveObject(const void* raw) { return raw; }

// The style size factors of the SDK's render parameters.
TStyleSizeFactors StyleSizeFactors()
{
    return sdk_internal::StyleSizeFactorsOf(dp::IExternalRenderParams::Instance().get());
}

} // namespace sdk_startup_detail

int SDK::InitCore(const qor::Listener<qor::IApiCallLogger>& logger, const qor::Listener<qor::ITimerService>& timer,
                  const char16_t* phonePath, bool testPhone, const char16_t* mmcPath, bool testMmc, int appVariant)
{
    pz::TAppVariant::SetAppVariant(appVariant == 0 ? 0xFFFFF0u : static_cast<uint32>(appVariant));
    if (!pz::Platform::Initialize(false))
        return -14;

    // A failed write test releases the core as the other failures do.
    std::u16string lastTested;
    const std::pair<const char16_t*, bool> roots[] = {{phonePath, testPhone}, {mmcPath, testMmc}};
    for (const auto& root : roots) {
        if (!root.first || !root.second)
            continue;
        if (lastTested == root.first)
            continue;
        lastTested = root.first;
        if (!sdk_startup_detail::WriteTest(root.first)) {
            ReleaseCore();
            return -8;
        }
    }

    if (pz::Log* log = pz::Platform::GetPlatformData()->m_pLog) {
        // The log deletes its hook itself.
        if (sdk_internal::CLogHook* hook = new (std::nothrow) sdk_internal::CLogHook(logger))
            log->SetLogHookInterface(hook);
    }

    int failure = 0;
    pz::System* system = pz::Platform::GetPlatformData()->m_pSystem;
    if (!system || !system->SetAppPaths(phonePath, testPhone, mmcPath, testMmc))
        failure = -15;
    else if (!sdk_resources::CheckResources())
        failure = -36;
    if (failure != 0) {
        pz::Exception* record = pz::Platform::GetLastErrorData();
        if (record)
            record->Set(failure, pz::Exception::eResultCode, __LINE__, __FILE__, nullptr);
        const int code = record ? record->m_SysErr : failure;
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Failed (%d), phoneDataPath=%s, mmcDataPath=%s", "SDK", "InitCore", code,
                   pz::StringA(phonePath ? phonePath : u"").GetString(),
                   pz::StringA(mmcPath ? mmcPath : u"").GetString());
        ReleaseCore();
        return code;
    }

    sdk_internal::CExternalFunctions* hooks = sdk_startup_detail::PlatformNew<sdk_internal::CExternalFunctions>(timer);
    if (!hooks) {
        ReleaseCore();
        return -14;
    }
    std::shared_ptr<qor::ITimerService> hold;
    if (qor::ITimerService* service = timer.getLockedPointer(hold))
        service->onRegisterListener(hooks);
    pz::Platform::RegisterExtFunct(hooks);

    sdk_internal::InitAppFolders();

    if (pz::Platform::GetMainTimer(true) && !pz::System::SetMinOpenedFileCount(1000))
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> System::SetMinOpenedFileCount failed for %u count", "SDK", "InitCore", 1000u);
    return 0;
}

std::pair<qor::ISdk*, int> SDK::Produce(unsigned int appVariant, const qor::String& phonePath,
                                        const qor::String& mmcPath, const qor::Listener<qor::ITimerService>& timer,
                                        qor::EDataSavePolicy savePolicy, const qor::String& language,
                                        const qor::String& ttsLanguage, bool useExceptions,
                                        const qor::Listener<qor::IApiCallLogger>& logger,
                                        const qor::Listener<qor::IProgressListener>& progress,
                                        qor::CrashCallback crashCallback)
{
    using namespace sdk_startup_detail;
    if (qor::SDKPtr)
        return {qor::SDKPtr, -5};
    qor::TypedApiError<int>::useExceptions = useExceptions;
    const std::u16string phone = Units(phonePath);
    const std::u16string mmc = Units(mmcPath);
    if (phone.empty() && mmc.empty())
        return {nullptr, -15};
    pz::Chronometer watch;
    watch.Start();

    const bool testMmc = savePolicy != qor::DSP_Phone || phone == mmc;
    const bool testPhone = savePolicy != qor::DSP_MemoryCard || phone == mmc;
    const int core = InitCore(logger, timer, phone.empty() ? nullptr : phone.c_str(), testPhone,
                              mmc.empty() ? nullptr : mmc.c_str(), testMmc, static_cast<int>(appVariant));
    if (core != 0)
        return {nullptr, core};

    const std::string lang = Narrow(Units(language));
    const std::string ttsLang = Narrow(Units(ttsLanguage));
    {
        const pz::System* system = pz::Platform::GetPlatformData()->m_pSystem;
        std::shared_ptr<qor::ITimerService> timerHold;
        std::shared_ptr<qor::IApiCallLogger> loggerHold;
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
            .LogA_("<%s><%s> Device=%s, OS=%s:%s, timer=0x%0lX, appVariant=%u ( client=%u, product=%u, hosting=%u, "
                   "flavor=%u ), phoneDataPath=%s, mmcDataPath=%s, savePolicy=%d, lang=%s, ttsLang=%s logger=0x%0lX, "
                   "platform support=%s",
                   "SDK", "Produce", system && system->GetDevType() ? system->GetDevType() : "",
                   system ? pz::System::GetOSTypeStr(system->GetOSType()) : "",
                   system && system->GetOSInfo() ? system->GetOSInfo() : "",
                   reinterpret_cast<unsigned long>(LiveObject(timer.getLockedPointer(timerHold))), appVariant,
                   (appVariant >> 4) & 0xFFFu, appVariant >> 24, appVariant & 0xFu, (appVariant >> 16) & 0xFFu,
                   Narrow(phone).c_str(), Narrow(mmc).c_str(), static_cast<int>(savePolicy), lang.c_str(),
                   ttsLang.c_str(), reinterpret_cast<unsigned long>(LiveObject(logger.getLockedPointer(loggerHold))),
                   "qt");
    }

    CSdk* sdk = new CSdk();
    if (!sdk) {
        ReleaseCore();
        return {nullptr, -14};
    }
    qor::SDKPtr = sdk;

    ProgressListenerTemplate<qor::Listener<qor::IProgressListener>> notifier(progress);
    notifier.NotifyStart(false);

    const std::u16string uiLanguage = Units(language).empty() ? std::u16string(u"eng") : Units(language);
    const std::u16string speechLanguage = !Units(ttsLanguage).empty() ? Units(ttsLanguage) : uiLanguage;
    const int result = sdk->Startup(uiLanguage.c_str(), speechLanguage.c_str(), savePolicy, crashCallback);
    notifier.NotifyComplete(result, qor::String(u""));
    if (result != 0) {
        sdk->Release();
        return {nullptr, result};
    }
    watch.Stop();
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
        .LogA_("<%s><%s> SDK alloc mem : %.2f MB, startup time: %.2f msec, free sys RAM %.2f MB", "SDK", "Produce",
               static_cast<double>(pz::MemMgr::Instance()->GetCurrentAllocSize()) / 1048576.0,
               watch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds),
               static_cast<double>(pz::System::GetSysFreeMemorySize()) / 1048576.0);
    return {sdk, 0};
}

int CSdk::Startup(const char16_t* language, const char16_t* ttsLanguage, qor::EDataSavePolicy savePolicy,
                  qor::CrashCallback crashCallback)
{
    using namespace sdk_startup_detail;
    using pz::Log;

    // 1. Languages; a two-letter form is tried in its three-letter form.
    const std::string uiText = Narrow(language);
    const std::string ttsText = Narrow(ttsLanguage);
    pz::TLanguageCode uiTag(uiText.c_str(), pz::TLanguageCode::eNormalizeDefault);
    pz::TLanguageCode ttsTag(ttsText.c_str(), pz::TLanguageCode::eNormalizeDefault);
    std::string uiUsed = uiText;
    std::string ttsUsed = ttsText;
    if (uiTag.m_Language == 0 || ttsTag.m_Language == 0) {
        uiUsed = pz::IsoLangCountry::ConvertLangCountryIso2_to_Iso3(pz::StringA(uiText.c_str()), true).GetString();
        ttsUsed = pz::IsoLangCountry::ConvertLangCountryIso2_to_Iso3(pz::StringA(ttsText.c_str()), true).GetString();
        uiTag = pz::TLanguageCode(uiUsed.c_str(), pz::TLanguageCode::eNormalizeDefault);
        ttsTag = pz::TLanguageCode(ttsUsed.c_str(), pz::TLanguageCode::eNormalizeDefault);
        if (uiTag.m_Language == 0 || ttsTag.m_Language == 0) {
            LogStep(Log::eError, "<%s><%s> Invalid languages SDK: %s, TTS: %s !", uiText.c_str(), ttsText.c_str());
            return -15;
        }
    }

    // 2. Registry. One already there goes through the ordered shut-down; the main timer and
    // the workers that it stopped serve the new one again.
    if (m_pRegistry) {
        pz::ThreadsPool* workers = pz::ThreadsPool::Instance();
        const uint32 count = workers ? workers->GetThreadsCount() : 0;
        Shutdown();
        if (workers && count)
            workers->Create(count, pz::Thread::ePriorityNormal);
        pz::Platform::GetMainTimer(true);
    }
    m_pRegistry = PlatformNew<sdk_internal::TCollection>();
    if (!m_pRegistry)
        return -14;
    sdk_internal::TCollection::Set(m_pRegistry);
    sdk_internal::TCollection& r = *m_pRegistry;

    // 3. Crash handler over "XQcrashlogs" under the writable root of type 0.
    {
        pz::StringW folder;
        pz::System::GetAppResBasePath(folder, pz::System::eResResource, true);
        // Without a root (or with the name refused) the records would go to the working folder.
        const bool rooted = !folder.IsEmpty() && folder.Append(u"XQcrashlogs/");
        r.m_CrashCallback = crashCallback;
        if (rooted) {
            pz::Files::CreateAllFolders(folder.GetString());
            if (sdk_internal::CCrashHandler* handler = sdk_internal::MakeService<sdk_internal::CCrashHandler>(
                    pz::StringA(folder.GetString()).GetString(), &OnCrashRecorded)) {
                r.m_pCrashHandler.reset(handler);
                handler->Install();
            }
        }
    }

    // 4. Resource updater.
    r.m_pResourceUpdater.reset(sdk_internal::MakeService<sdk_internal::CResourceUpdater>());
    if (!r.m_pResourceUpdater)
        return -14;

    // 5. Data acquisition, its uploader and its request type.
    r.m_pDataAcq.reset(sdk_internal::MakeService<sdk_internal::TDataAcq>());
    if (!r.m_pDataAcq)
        return -14;
    r.m_pDataAcq->m_pAcquisition =
        acq::CDataAcquisition::Produce(0x9000000, r.m_pDataAcq.get(), r.m_pDataAcq.get());
    if (!r.m_pDataAcq->m_pAcquisition)
        return -14;
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->RegisterRequestType(0x9000000);

    // 6. The statistics service's own statistics.
    r.m_pStatisticsTransferStats.reset(sdk_internal::MakeService<TOffboardDataTransferStatistics>(16u));
    if (!r.m_pStatisticsTransferStats)
        return -14;

    // 7. SDK settings.
    r.m_pSettings.reset(sdk_internal::MakeService<CSdkSettings>());
    if (!r.m_pSettings)
        return -14;

    // 8. Icon service over the read-only and the read-write icon databases.
    {
        pz::StringW roPath;
        if (!pz::System::GetAppropriateFilePath(u"Data\\Res\\Icon.db", roPath)) {
            LogStep(Log::eFatal, "<%s><%s> Cannot find icon resource");
            return -11;
        }
        pz::StringW rwPath;
        if (!pz::System::GetAppropriateFilePath(u"Data\\Res\\RWIcon.db", rwPath)) {
            pz::System::GetAppResBasePath(rwPath, pz::System::eResResource, true);
            // A path whose base or name could not be made would name the working folder or the
            // base folder itself, and the writable database would be made there. The name is in
            // the generic form: joined as a path, its separators become the host's.
            const uint32 base = rwPath.GetLength();
            static const char16_t kName[] = u"Data\\Res\\RWIcon.db";
            if (base == 0 || pz::Files::MakePath(rwPath, kName).GetLength() < base + sizeof kName / sizeof kName[0] - 1)
                return -14;
        }
        r.m_pIconService.reset(sdk_internal::MakeService<icon::Service>(&SDK::CreateIconFromIconUid));
        if (!r.m_pIconService)
            return -14;
        if (r.m_pIconService->Open(roPath.GetString(), false, true) != 0) {
            LogStep(Log::eFatal, "<%s><%s> RO icon resource init failed from %s", pz::StringA(roPath.GetString()).GetString());
            return -36;
        }
        const int rw = r.m_pIconService->Open(rwPath.GetString(), false, false);
        if (rw != 0) {
            LogStep(Log::eFatal, "<%s><%s> RW icon resource init failed from %s", pz::StringA(rwPath.GetString()).GetString());
            return rw;
        }
    }

    // 9. Lazy resources.
    mapcustomization::CMapSchemeResource::SetCreateCallback(&LoadMapScheme);
    CStyleSizeFactors::SetSource(&StyleSizeFactors);
    CCountryDataResource::SetCreateCallback(&LoadCountryData);
    // The positioning interface's live source and providers over the engine.
    SenseEngineSeams::InstallEngine();

    // 10. Localizations: speech, speech recognition, interface.
    {
        using sdk_internal::MakeService;
        CLocalization* speech = MakeService<CLocalization>();
        r.m_pTTSLocalization.reset(speech);
        CLocalization* recognition = speech && speech->Create(ttsUsed.c_str()) ? MakeService<CLocalization>() : nullptr;
        r.m_pSTTLocalization.reset(recognition);
        CLocalization* ui = recognition && recognition->Create(ttsUsed.c_str()) ? MakeService<CLocalization>() : nullptr;
        r.m_pLocalization.reset(ui);
        if (!ui || !ui->Create(uiUsed.c_str())) {
            LogStep(Log::eError, "<%s><%s> Localization init failed!");
            return -36;
        }
        r.m_UILanguage = uiTag;
        LogStep(Log::eInfo, "<%s><%s> UI language: %s", uiTag.ToString().GetString());
        LogStep(Log::eInfo, "<%s><%s> TTS language: %s", ttsTag.ToString().GetString());
        LogStep(Log::eInfo, "<%s><%s> STT language: %s", ttsTag.ToString().GetString());
    }

    // 11. Online data storage.
    if (!r.m_pOnlineDataStorage)
        r.m_pOnlineDataStorage.reset(sdk_internal::MakeService<COnlineDataStorage>());
    if (!r.m_pOnlineDataStorage || !r.m_pOnlineDataStorage->Init()) {
        LogStep(Log::eError, "<%s><%s> Online storage init failed");
        return -6;
    }

    // 12. The SDK's HTTP engine.
    if (!CSDKHttpEngine::Initialize()) {
        LogStep(Log::eError, "<%s><%s> SDK Http init failed");
        return -21;
    }

    // 13. World map.
    {
        std::pair<pz::shared_ptr<CWorldMapDB>, int> world = CWorldMapDB::Inititialize();
        r.m_pWorldMap = world.first;
        if (world.second != 0) {
            LogStep(Log::eError, "<%s><%s> World map init failed!");
            return world.second;
        }
    }

    // 14. Content store.
    if (!SDK::GetContentStore(true)) {
        LogStep(Log::eError, "<%s><%s> Content manager init failed!");
        return -14;
    }

    // 15. Traffic (-21 as it always was).
    r.m_pTraffic.reset(sdk_internal::MakeService<CTraffic>());
    if (!r.m_pTraffic)
        return -21;

    // 16. Overlays.
    r.m_pOverlayService.reset(sdk_internal::MakeService<COverlayService>());
    if (!r.m_pOverlayService)
        return -14;

    // 17. Landmark stores.
    r.m_pLandmarkStoreMgr.reset(sdk_internal::MakeService<CLandmarkStoreMgr>());
    if (!r.m_pLandmarkStoreMgr || !r.m_pLandmarkStoreMgr->Init()) {
        LogStep(Log::eError, "<%s><%s> Landmark service init failed");
        return -6;
    }

    // 18. Voice prompt.
    r.m_pAudioPrompt.reset(sdk_internal::MakeService<Sound::Prompt>());
    if (!r.m_pAudioPrompt)
        return -14;
    r.m_pAudioPrompt->SetStringsManager(static_cast<CLocalization*>(r.m_pTTSLocalization.get()));

    // 19. Position service (-6 as it always was).
    r.m_pPositionService.reset(sdk_internal::MakeService<CPositionService>());
    if (!r.m_pPositionService)
        return -6;

    // 20. Routing and navigation.
    r.m_pNavigationService.reset(sdk_internal::MakeService<CNavigationService>());
    if (!r.m_pNavigationService || !r.m_pNavigationService->Initialize(r.m_pPositionService.get())) {
        LogStep(Log::eError, "<%s><%s> Navigation service init failed");
        return -14;
    }

    // 21. Traffic use.
    if (const int traffic = r.m_pTraffic->SetUseTraffic(1)) {
        LogStep(Log::eError, "<%s><%s> Traffic init failed");
        return traffic;
    }

    // 22. Transfer statistics of the service groups 31, 1, 2, 11, 8 and 38.
    static const unsigned kGroups[] = {31, 1, 2, 11, 8, 38};
    for (int i = 0; i < 6; ++i) {
        r.m_TransferStatistics[i] = pz::make_shared<TOffboardDataTransferStatistics>(kGroups[i]);
        if (!r.m_TransferStatistics[i])
            return -14;
    }

    // 23. Finish.
    r.m_DataSavePolicy = savePolicy;
    r.m_pSettings->SetStartupLanguage(uiTag);
    if (CGenericCategoriesMapping* categories = SDK::GetGenericCategories())
        categories->Init();
    sdk_internal::CRunExceptionLogger::SerializeCrashLogs();
    return 0;
}

} // namespace qorImpl

namespace sdk_internal {

void InitAppFolders()
{
    pz::StringW first;
    pz::System::GetAppResBasePath(first, pz::System::eResData, true);
    if (!first.IsEmpty())
        qorImpl::sdk_startup_detail::CreateFolders(first);
    pz::StringW second;
    pz::System::GetAppResBasePath(second, pz::System::eResResource, true);
    if (second.Compare(first.GetString()) == 0)
        return;
    if (!second.IsEmpty())
        qorImpl::sdk_startup_detail::CreateFolders(second);
}

} // namespace sdk_internal

namespace qor {

std::pair<ISdk*, int> CreateSDKInstance(const String& apiVersion, unsigned int appVariant, const String& phonePath,
                                        const String& mmcPath, const Listener<ITimerService>& timer,
                                        EDataSavePolicy savePolicy, const String& language,
                                        const String& ttsLanguage, bool useExceptions,
                                        const Listener<IApiCallLogger>& logger,
                                        const Listener<IProgressListener>& progress, CrashCallback crashCallback)
{
    using namespace qorImpl::sdk_startup_detail;
    const std::string given = Narrow(Units(apiVersion));
    if (given != kApiVersion) {
        long givenMajor = 0, ownMajor = 0;
        if (!MajorVersion(given, givenMajor) || !MajorVersion(kApiVersion, ownMajor))
            return {nullptr, -15};
        if (givenMajor != ownMajor)
            return {nullptr, -39};
    }
    return qorImpl::SDK::Produce(appVariant, phonePath, mmcPath, timer, savePolicy, language, ttsLanguage,
                                 useExceptions, logger, progress, crashCallback);
}

} // namespace qor
