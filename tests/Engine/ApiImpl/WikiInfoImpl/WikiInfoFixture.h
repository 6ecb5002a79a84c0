/*
 * Puts one client into a closed world of fakes and lets a test drive it step by step. SetUp
 * replaces process-wide settings and creates the client last; TearDown drops the client first,
 * ends the transfers and then puts the settings back. A test starts a chain with Request, whose
 * return value is the immediate answer, and learns the outcome from a recording listener. Reports
 * are posted to the API thread, so they arrive while Completes or Settle ticks it.
 */
#pragma once
// The encyclopaedia client against the loopback MediaWiki over HTTPS: the test CA is trusted, the
// HTTP layer connects every "*.wiki.test" host to the loopback server, the domain setting names
// "wiki.test", and the country data is the resource writer's sample with encyclopaedia languages.
#include "../../../../Src/Platform/Src/Internet/Impl/CurlHttpEngine.h"
#include "Platform/IO/FileTestUtil.h"
#include "support/ApiThreadFixture.h"
#include "support/CountriesResource.h"
#include "support/Eventually.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/HttpPoolProbe.h"
#include "support/WikiServers.h"
#include <API/AddressInfo.h>
#include <API/ProgressListener.h>
#include <DBTools/CountryData.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/WikiInfoImpl/WikiImages.h>
#include <Engine/ApiImpl/WikiInfoImpl/WikiInfo.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qortest {

// A null string becomes the text "<null>", so a comparison fails with a readable message instead
// of crashing on the null.
inline std::string WikiText(const qor::IString* s)
{
    return s ? qorImpl::CString(*s).ConvertToString(0, -1) : std::string("<null>");
}

// Completions heard on the API thread.
class WikiProgress : public qor::IProgressListener {
public:
    void notifyStart(bool) override { Push("start"); }
    void notifyComplete(int result, qor::String) override { Push("complete " + std::to_string(result)); }
    // Returns a copy made under the lock, so the caller can go through it while further reports
    // come in.
    std::vector<std::string> Events() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }

private:
    void Push(const std::string& e)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(e);
    }
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

// The online services with restriction bits the test sets.
class RestrictedOnline : public FakeOnlineServices {
public:
    // The mask applies to the service with id 1; other services report no restriction whatever the
    // test sets.
    uint32 GetServiceRestrictions(pz::TServicesIDs id) const override { return id == 1 ? m_nMapRestrictions : 0; }
    uint32 m_nMapRestrictions = 0;
};

// The sample countries, France with "fr" as its encyclopaedia language and one country whose
// language cannot name a host.
inline resourcewriter::TCountries WikiCountries()
{
    // Works on a copy of the sample. The dot in "fr.evil" would add a label to the host name,
    // which is what the refusal tests need; the second French entry, "br", shows that a search
    // takes the first language.
    resourcewriter::TCountries r = SampleCountries();
    for (resourcewriter::TCountry& c : r.countries)
        if (c.iso3 == "FRA")
            c.wikiLanguages = {"fr", "br"};
        else if (c.iso3 == "DJI")
            c.wikiLanguages = {"fr.evil"};
    return r;
}

class WikiInfoTest : public ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        qor::SDKPtr = &m_Sdk;
        m_pRegistry = std::make_unique<ScopedRegistry>();
        // Has to be registered before the settings are constructed, since they create their online
        // services through it. It is removed right afterwards, so later code does not get the fake
        // by accident.
        IOnlineServicesController::SetCreateCallback([](IOnlineServicesController::IOnlineServiceRestrictionStateListener&) {
            return pz::shared_ptr<IOnlineServicesController>(pz::make_shared<RestrictedOnline>());
        });
        m_pRegistry->m_pSettings.reset(new qorImpl::CSdkSettings());
        IOnlineServicesController::RemoveCreateCallback();
        // The cast holds because the callback above made this very object. The settings own it, so
        // the pointer is good until the registry goes in TearDown.
        m_pOnline = static_cast<RestrictedOnline*>(m_pRegistry->m_pSettings->GetOnlineServices());
        ASSERT_NE(m_pOnline, nullptr);
        m_pPrevHost = pz::Platform::GetExtFunct();
        pz::Platform::RegisterExtFunct(&m_Host);
        // The interface language decides which language link is followed: with German set, the
        // chain tests end on the "de" page although the landmark is searched in English.
        m_pRegistry->m_UILanguage = pz::TLanguageCode("deu-DEU", pz::TLanguageCode::eNormalizeDefault);

        WriteText(CertFolder() + "test-ca.pem", TestPki::Get().ca.certPem);
        pz::HttpEnginePrivate::CurlCTXData::SetSystemCertFolder(CertFolder().c_str());
        const std::string countries = m_Scratch / "Countries.proto";
        WriteCountriesFile(countries, WikiCountries());
        m_pCountries = CCountryDataResource::CreateInstance(
            pz::StringW(countries.c_str()), pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource), false);
        ASSERT_TRUE(m_pCountries);

        ASSERT_TRUE(m_Wiki.Start());
        // Comes after the start of the server, which is when its port is known.
        pz::HttpEnginePrivate::SetTestConnectTo("wiki.test", m_Wiki.Server().Port());
        m_SavedDomain = std::move(pz::WIKI_DOMAIN);
        pz::WIKI_DOMAIN = "wiki.test";
        m_pInfo = std::make_unique<qorImpl::CWikiInfo>();
    }
    void TearDown() override
    {
        // Opened first: a handler still waiting at the gate could not return, and stopping the
        // server needs its handlers to finish.
        m_Gate.Open();
        m_pInfo.reset();
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        m_Wiki.Server().Stop();
        // Delivers what the cancelled transfers posted while the listeners and the fakes still
        // exist.
        Settle(2);
        pz::HttpEnginePrivate::SetTestConnectTo(nullptr, 0);
        pz::WIKI_DOMAIN = std::move(m_SavedDomain);
        CCountryDataResource::RemoveCreateCallback();
        m_pCountries.reset();
        pz::Platform::RegisterExtFunct(m_pPrevHost);
        m_Host.ForgetShare();
        m_pRegistry.reset();
        qor::SDKPtr = nullptr;
        ApiThreadTest::TearDown();
    }
    // The process's certificate folder: the store is built once, so it stays to the end.
    static const std::string& CertFolder()
    {
        // Allocated and not deleted, so no destructor at process exit takes the folder away.
        static FileScratch* scratch = new FileScratch;
        static const std::string folder = scratch->path() + "/";
        return folder;
    }

    // Listeners live as long as the fixture: a report posted late still finds its listener.
    WikiProgress& NewProgress()
    {
        m_Listeners.emplace_back();
        return m_Listeners.back();
    }
    int Request(qor::ILandmark& landmark, WikiProgress& progress)
    {
        return m_pInfo->RequestInfo(&landmark, qor::Listener<qor::IProgressListener>(&progress));
    }
    // Ticks until progress heard a completion.
    bool Completes(const WikiProgress& progress)
    {
        // Looks at the latest event and asks whether it begins with "complete", whatever the
        // result behind it. Ticking inside the condition is needed, because without it a posted
        // report would not be delivered.
        return Eventually([&] {
            Tick();
            const std::vector<std::string> e = progress.Events();
            return !e.empty() && e.back().rfind("complete", 0) == 0;
        });
    }
    // Ticks a while longer, so that a late or second completion would be heard.
    void Settle(int rounds = 20)
    {
        // Twenty rounds of 5 ms give at least 100 ms. Tests that expect silence call this before
        // they check, or a late report would go unnoticed.
        for (int i = 0; i < rounds; ++i) {
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static void AddExtra(qorImpl::CLandmark& landmark, const char* entry)
    {
        landmark.GetExtraInfo().AppendItem(qorImpl::CString(entry, -1));
    }
    static void SetCountry(qorImpl::CLandmark& landmark, const char* code)
    {
        landmark.GetAddress().SetFieldName(qorImpl::CString(code, -1), qor::AF_CountryCode);
    }
    static void SetPosition(qorImpl::CLandmark& landmark, double lat, double lon)
    {
        landmark.GetCoordinates().SetLatitude(lat);
        landmark.GetCoordinates().SetLongitude(lon);
    }
    const qorImpl::CWikiRequest& Current() const { return m_pInfo->GetState()->m_Request; }

    // A deque, because adding a listener leaves references to the earlier ones valid. It stands
    // before the other members and so is destroyed after them.
    std::deque<WikiProgress> m_Listeners;
    FakeSdk m_Sdk;
    std::unique_ptr<ScopedRegistry> m_pRegistry;
    RestrictedOnline* m_pOnline = nullptr;
    HttpHostHooks m_Host;
    pz::ExternalFunctions* m_pPrevHost = nullptr;
    FileScratch m_Scratch;
    pz::shared_ptr<CCountryDataResource> m_pCountries;
    Gate m_Gate;
    LoopbackWiki m_Wiki;
    pz::StringA m_SavedDomain;
    std::unique_ptr<qorImpl::CWikiInfo> m_pInfo;
};

} // namespace qortest
