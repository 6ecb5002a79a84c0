/*
 * Wires one SDK settings object to services that write down their calls instead of doing the work.
 * The SettingsTest fixture owns the journal and hands its address to the recorders, so entries
 * from different services land in one list in call order. Most overrides only append a short text
 * and skip the base class; two prompt methods also run the base. Services reach the settings
 * through the registry, through creation callbacks or through the process-wide endpoints, and
 * these are set up before the settings object is built. TearDown undoes that wiring before the
 * platform stops.
 */
#pragma once
// Recording stand-ins for the services the SDK settings reach: each writes what it was asked into
// one journal the test keeps, so that a test sees which services heard of a change and in what
// order. Also a localization with a language table of the test's choosing, content store items
// and a fixture that installs all of them in a registry around one SDK settings object.
#include "support/WalkedMapView.h"
#include "support/ApiThreadFixture.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpTestServer.h"
#include "support/TranslationsResource.h"
#include "Platform/IO/FileTestUtil.h"
#include <API/ContentStoreItem.h>
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/GenericCategoriesMapping.h>
#include <Engine/ApiImpl/LocalizationImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/OverlayServiceImpl.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/SDK/OnlineDataStorage.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Engine/SDK/Prompt.h>
#include <Sphere/MapSchemeResource.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

using Journal = std::vector<std::string>;

inline std::string Utf8(const qor::IString& text)
{
    return text.ConvertToString(0, -1);
}

inline std::string CodeText(const pz::TLanguageCode& code)
{
    return code.ToString().GetString();
}

// The translations resource as a table of (tag, native name), written by the resource writer;
// found unless m_bFound is cleared, which makes every new selection fail.
class TableLocalization : public qorImpl::CLocalization {
public:
    // Writes a resource of these languages (one string each) and reads its language list.
    void Offer(const std::vector<std::pair<const char*, const char16_t*>>& languages)
    {
        // The resource has a single string, id 1, and its text in each language is the language's
        // own tag. Offering "de" and "fr" thus makes string 1 read "de" or "fr", which shows the
        // table that was loaded.
        resourcewriter::TTranslations resource;
        resource.ids = {1};
        for (const auto& language : languages)
            resource.translations.emplace_back(language.first, QString::fromUtf16(language.second).toStdString(),
                                               std::vector<std::string>{language.first});
        // Every Offer writes to the same file name, so a second call replaces the first table.
        // That is why the cached lists and strings below have to be dropped.
        WriteTranslationsFile(m_Scratch / "Translations.proto", resource);
        // A new resource: its lists are read again.
        m_Languages.clear();
        m_Ids.clear();
        m_Aliases.clear();
        m_Entries.clear();
        // Loaded strings would make the empty code below answer at once, before the new list.
        pz::MemMgr::Instance()->Free(m_StringsBuff.data);
        // Clears the pointer that was just freed, so that the next load does not free or read it
        // again.
        m_StringsBuff = {};
        m_CurrentLanguage = pz::TLanguageCode();
        // The selection starts over from an empty code in its normalized form, not from the
        // language chosen under the previous table.
        m_CurrentLanguage.NormalizeLanguage(pz::TLanguageCode::eNormalizeDefault);
        SetCurrentLanguage(m_CurrentLanguage);
    }
    // Where the base class learns which file to read. On failure the path is left untouched. The
    // file exists only once Offer has been called.
    bool GetResPath(pz::StringW& path) override
    {
        if (!m_bFound)
            return false;
        return path.SetString(QString::fromStdString(m_Scratch / "Translations.proto").toStdU16String().c_str());
    }
    // Read again at each path lookup, so a test can clear it after Offer to make later selections
    // fail.
    bool m_bFound = true;

private:
    FileScratch m_Scratch;
};

// A content item that returns what its constructor was given. It holds its texts and language by
// value, so it can be kept in a vector and changed by the test.
class FakeContentItem : public qor::IContentStoreItem {
public:
    FakeContentItem(const char* tag, const char* name, const char* file, uint64_t id, bool completed = true)
        : m_Language(pz::TLanguageCode(tag, pz::TLanguageCode::eNormalizeDefault)), m_Name(name, -1),
          m_FileName(file, -1), m_Id(id), m_bCompleted(completed)
    {
    }
    FakeContentItem(const FakeContentItem&) = default;
    // Written out field by field, with the texts copied through Assign. A new field must be added
    // here by hand, while the defaulted copy constructor picks it up by itself.
    FakeContentItem& operator=(const FakeContentItem& other)
    {
        m_Language = other.m_Language;
        m_Name.Assign(other.m_Name);
        m_FileName.Assign(other.m_FileName);
        m_Id = other.m_Id;
        m_bCompleted = other.m_bCompleted;
        return *this;
    }
    // Copying from another item through the interface is refused with -4 and changes nothing;
    // copies between fake items use the operator above.
    int Assign(const qor::IContentStoreItem&) override { return -4; }
    // Does nothing because the item belongs to whoever holds it, here usually the store's vector,
    // and must not delete itself.
    void Release() override {}
    bool IsCompleted() const override { return m_bCompleted; }
    const qor::IString& GetName() const override { return m_Name; }
    const qor::IString& GetFileName() const override { return m_FileName; }
    const qor::ILanguage& GetLanguage() const override { return m_Language; }
    uint64_t GetId() const override { return m_Id; }

    qorImpl::CLanguage m_Language;
    qorImpl::CString m_Name;
    qorImpl::CString m_FileName;
    uint64_t m_Id;
    bool m_bCompleted;
};

// The pattern of the recorders below: the journal is borrowed, not owned, and must outlive the
// recorder.
class RecordingContentStore : public qorImpl::CContentStore {
public:
    explicit RecordingContentStore(Journal* journal) : m_pJournal(journal) {}
    // The flag is printed as a number, so going online gives "content:1" and going offline
    // "content:0".
    void ConnectionStatusUpdated(bool online) override { m_pJournal->push_back("content:" + std::to_string(online)); }
    // The type is journalled but does not filter: a request for type 3 writes "voices:3" and still
    // appends every item in m_Items, in order, behind whatever the list already holds. With no
    // items it still answers 0.
    int GetLocalContentList(int type, qor::IList<qor::IContentStoreItem>& out) override
    {
        m_pJournal->push_back("voices:" + std::to_string(type));
        for (const FakeContentItem& item : m_Items)
            out.AppendItem(item);
        return 0;
    }
    void Retranslate() override { m_pJournal->push_back("retranslate"); }
    // Filled by the test, before the settings ask for the list.
    std::vector<FakeContentItem> m_Items;

private:
    Journal* m_pJournal;
};

// The fixture creates none of these; a test that wants the "trafficOnline" entries makes one and
// puts it into RecordingTraffic::m_pManager.
class RecordingTrafficManager : public CTrafficManager {
public:
    explicit RecordingTrafficManager(Journal* journal) : m_pJournal(journal) {}
    void InitOnlineMode(bool online) override { m_pJournal->push_back("trafficOnline:" + std::to_string(online)); }

private:
    Journal* m_pJournal;
};

class RecordingTraffic : public qorImpl::CTraffic {
public:
    explicit RecordingTraffic(Journal* journal) : m_pJournal(journal) {}
    // Null until a test sets m_pManager, so by default the caller meets the case of no traffic
    // manager.
    pz::shared_ptr<CTrafficManager> GetTrafficOverlay() const override { return m_pManager; }
    void LanguageChanged() override { m_pJournal->push_back("traffic"); }
    pz::shared_ptr<CTrafficManager> m_pManager;

private:
    Journal* m_pJournal;
};

class RecordingTrafficParams : public CTrafficParamsEx {
public:
    explicit RecordingTrafficParams(Journal* journal) : CTrafficParamsEx(TReplace{}), m_pJournal(journal) {}
    void LanguageChanged() override { m_pJournal->push_back("trafficParams"); }

private:
    Journal* m_pJournal;
};

class RecordingOverlays : public qorImpl::COverlayService {
public:
    explicit RecordingOverlays(Journal* journal) : m_pJournal(journal) {}
    void LanguageChanged() override { m_pJournal->push_back("overlays"); }
    void SetOnlineMode(bool online) override { m_pJournal->push_back("overlaysOnline:" + std::to_string(online)); }

private:
    Journal* m_pJournal;
};

// Only the online switch and the waypoint redraw are replaced; the other methods stay those of the
// real service.
class RecordingNavigation : public qorImpl::CNavigationService {
public:
    explicit RecordingNavigation(Journal* journal) : m_pJournal(journal) {}
    void InitOnlineMode() override { m_pJournal->push_back("routingOnline"); }

protected:
    void RedrawRouteWaypoints() override { m_pJournal->push_back("waypoints"); }

private:
    Journal* m_pJournal;
};

class RecordingCategories : public qorImpl::CGenericCategoriesMapping {
public:
    explicit RecordingCategories(Journal* journal) : m_pJournal(journal) {}
    // The comma expression journals first and then answers true, so the caller sees a successful
    // start although no mapping was loaded.
    bool Init() override { return m_pJournal->push_back("categoriesInit"), true; }
    void Reset() override { m_pJournal->push_back("categoriesReset"); }

private:
    Journal* m_pJournal;
};

class RecordingWeather : public qorImpl::weather::CService {
public:
    explicit RecordingWeather(Journal* journal) : m_pJournal(journal) {}
    void LanguageChanged() override { m_pJournal->push_back("weather"); }

private:
    Journal* m_pJournal;
};

class RecordingMapScheme : public mapcustomization::CMapSchemeResource {
public:
    explicit RecordingMapScheme(Journal* journal) : m_pJournal(journal) {}
    // Reports success for any language without loading anything; a selection of German would be
    // journalled as "scheme:" followed by the code's text.
    bool SelectLanguage(const pz::TLanguageCode& code) override
    {
        m_pJournal->push_back("scheme:" + CodeText(code));
        return true;
    }

private:
    Journal* m_pJournal;
};

class RecordingCountries : public CCountryDataResource {
public:
    explicit RecordingCountries(Journal* journal) : m_pJournal(journal) {}
    bool SelectLanguage(const pz::TLanguageCode& code) override
    {
        m_pJournal->push_back("countries:" + CodeText(code));
        return true;
    }

private:
    Journal* m_pJournal;
};

class RecordingMapView : public qortest::WalkedMapView {
public:
    explicit RecordingMapView(Journal* journal) : m_pJournal(journal) {}

protected:
    void OnRefreshRequest() override { m_pJournal->push_back("refresh"); }
    void OnLanguageChange() override { m_pJournal->push_back("viewsLanguage"); }

private:
    Journal* m_pJournal;
};

// Accepts bundles and text-to-speech languages as the test says.
class RecordingPrompt : public Sound::Prompt {
public:
    explicit RecordingPrompt(Journal* journal) : m_pJournal(journal) {}
    // The base runs after the entry is written, so the mode really changes and "forceTts" stands
    // before anything the base may journal through the other overrides.
    void ForceTtsMode() override
    {
        m_pJournal->push_back("forceTts");
        Sound::Prompt::ForceTtsMode();
    }
    // The base is not called, so no bundle is opened. Text-to-speech mode is switched off even
    // when m_bAcceptBundle is false, so a refused bundle also leaves the prompt out of that mode.
    bool SetBundleFilePath(const pz::StringW& path) override
    {
        m_pJournal->push_back("bundle:" + std::string(pz::StringA(path).GetString()));
        m_bTtsMode = false;
        return m_bAcceptBundle;
    }
    void SetTtsMode(bool on) override
    {
        m_pJournal->push_back("ttsMode:" + std::to_string(on));
        Sound::Prompt::SetTtsMode(on);
    }
    // Only answers m_bAcceptTts; unlike SetTtsMode it leaves the mode as it was.
    bool SetTTSVoiceForLanguage(const qor::ILanguage& language) override
    {
        m_pJournal->push_back("ttsVoice:" + Utf8(language.GetLanguageCode()));
        return m_bAcceptTts;
    }
    // Gives tests a view of the base's mode flag, to check the final state beside the journalled
    // calls.
    bool IsTtsMode() const { return m_bTtsMode; }
    bool m_bAcceptBundle = true;
    bool m_bAcceptTts = true;

private:
    Journal* m_pJournal;
};

class RecordingStorage : public COnlineDataStorage {
public:
    explicit RecordingStorage(Journal* journal) : m_pJournal(journal) {}
    void CheckCacheSize(bool recheck) override { m_pJournal->push_back("check:" + std::to_string(recheck)); }

private:
    Journal* m_pJournal;
};

// A running platform (the test thread is the API thread), a fake SDK, a registry holding the
// recording services, the interface and speech localizations and one SDK settings object whose
// online services point at a closed loopback port: a test that allows the connection sends no
// request off the machine.
class SettingsTest : public ApiThreadTest {
protected:
    // The order matters: the platform comes first, then the services, callbacks and endpoints, and
    // the settings object last, so that its constructor already finds the fakes.
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        m_pSdk.reset(new ScopedFakeSdk());
        m_pUi.reset(new TableLocalization());
        m_pSpeech.reset(new TableLocalization());
        m_pRegistry.reset(new ScopedRegistry());
        // Lent, not given: the fixture keeps ownership of both localizations, so they must outlive
        // the registry.
        m_pRegistry->Lend(m_pRegistry->m_pLocalization, m_pUi.get());
        m_pRegistry->Lend(m_pRegistry->m_pTTSLocalization, m_pSpeech.get());
        // The registry takes ownership on the next line; the plain pointer is kept so that a test
        // can reach the fake's own members.
        m_pContentStore = new RecordingContentStore(&m_Journal);
        m_pRegistry->m_pContentStore.reset(m_pContentStore);
        m_pTraffic = new RecordingTraffic(&m_Journal);
        m_pRegistry->m_pTraffic.reset(m_pTraffic);
        m_pRegistry->m_pOverlayService.reset(new RecordingOverlays(&m_Journal));
        m_pRegistry->m_pNavigationService.reset(new RecordingNavigation(&m_Journal));
        m_pRegistry->m_pGenericCategories.reset(new RecordingCategories(&m_Journal));
        m_pRegistry->m_pWeather.reset(new RecordingWeather(&m_Journal));
        m_pPrompt = new RecordingPrompt(&m_Journal);
        m_pRegistry->m_pAudioPrompt.reset(m_pPrompt);
        m_pRegistry->m_pOnlineDataStorage.reset(new RecordingStorage(&m_Journal));
        m_pTrafficParams.reset(new RecordingTrafficParams(&m_Journal));
        m_pMapView.reset(new RecordingMapView(&m_Journal));
        // The callbacks capture this pointer by value, so they must be removed before the
        // fixture's journal goes away.
        Journal* journal = &m_Journal;
        // Builds a new recorder on each call, unlike the countries callback below, which hands out
        // one shared object.
        mapcustomization::CMapSchemeResource::SetCreateCallback([journal]() {
            return pz::shared_ptr<mapcustomization::CMapSchemeResource>(pz::make_shared<RecordingMapScheme>(journal));
        });
        // One object for the whole test: destroying a resource clears the callback.
        const pz::shared_ptr<CCountryDataResource> countries(pz::make_shared<RecordingCountries>(journal));
        CCountryDataResource::SetCreateCallback([countries]() { return countries; });
        // The endpoints belong to the whole process, so they are saved before being replaced and
        // put back in TearDown.
        m_SavedEndpoints.emplace(COnlineServicesController::GetEndpoints());
        const std::string closed = "http://127.0.0.1:" + std::to_string(ClosedLoopbackPort());
        COnlineServicesController::TEndpoints loopback;
        loopback.m_servicesUrl = closed.c_str();
        loopback.m_relayUrl = (closed + "/").c_str();
        COnlineServicesController::SetEndpoints(loopback);
        // Anything the construction itself journals is already in m_Journal when the test body
        // starts.
        m_pSettings.reset(new qorImpl::CSdkSettings());
        m_pRegistry->Lend(m_pRegistry->m_pSettings, m_pSettings.get());
    }
    // Takes things down roughly in reverse, so that nothing is destroyed while something still
    // alive points at it.
    void TearDown() override
    {
        // Removed first, since the callbacks hold the journal's address and would otherwise stay
        // installed for the next test.
        mapcustomization::CMapSchemeResource::RemoveCreateCallback();
        CCountryDataResource::RemoveCreateCallback();
        // Withdraws the settings from the registry before they are destroyed, so the registry
        // never holds a dangling pointer.
        m_pRegistry->Lend(m_pRegistry->m_pSettings, static_cast<qorImpl::CSdkSettings*>(nullptr));
        // Destroyed while the registry still holds the services, in case the destructor reaches
        // them.
        m_pSettings.reset();
        COnlineServicesController::SetEndpoints(*m_SavedEndpoints);
        // Its texts live on the platform's heap, which goes below.
        m_SavedEndpoints.reset();
        m_pMapView.reset();
        m_pTrafficParams.reset();
        // Deletes the recorders it owns, after which m_pContentStore, m_pTraffic and m_pPrompt
        // must not be used. It goes before the localizations because it still points at them.
        m_pRegistry.reset();
        m_pUi.reset();
        m_pSpeech.reset();
        m_pSdk.reset();
        ApiThreadTest::TearDown();
    }

    // SetUp and TearDown do not clear it, so a test interested in one change clears it just before
    // making that change.
    Journal m_Journal;
    // The interface and speech localizations; created with the platform.
    std::unique_ptr<TableLocalization> m_pUi;
    std::unique_ptr<TableLocalization> m_pSpeech;
    std::unique_ptr<ScopedFakeSdk> m_pSdk;
    std::unique_ptr<ScopedRegistry> m_pRegistry;
    std::unique_ptr<qorImpl::CSdkSettings> m_pSettings;
    // The process's endpoints before the test.
    std::optional<COnlineServicesController::TEndpoints> m_SavedEndpoints;
    std::unique_ptr<RecordingTrafficParams> m_pTrafficParams;
    std::unique_ptr<RecordingMapView> m_pMapView;
    // Owned by the registry.
    RecordingContentStore* m_pContentStore = nullptr;
    RecordingTraffic* m_pTraffic = nullptr;
    RecordingPrompt* m_pPrompt = nullptr;
};

} // namespace qortest
