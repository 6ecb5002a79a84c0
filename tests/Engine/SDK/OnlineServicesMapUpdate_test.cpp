#include "support/AppMapsRoot.h"
#include "support/FakeSdkServices.h"
#include "support/OnlineServicesFixture.h"
#include "support/OnlineServicesProbe.h"
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/Extras/DelayedMapUpdateLogic.h>
#include <Engine/SDK/OnlineServicesServiceData.h>
#include <PayloadWriter/ServiceDataWriter.h>
#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace OnlineServicesMapUpdate_test {

using C = COnlineServicesController;
using Probe = COnlineServicesControllerProbe;
using payloadwriter::MapServiceVersion;
using TInfo = qorImpl::CContentUpdatePreview::TInfo;

// A controller whose world map has the test's version, with the two steps at hand.
class StepController : public COnlineServicesController {
public:
    using COnlineServicesController::COnlineServicesController;
    uint32 LocalMapVersion() const override { return m_nLocal; }
    bool MapStep(TService& service) { return ParseServiceSpecificData_MapService(service); }
    bool StoreStep(TService& service) { return ParseServiceSpecificData_ContentStoreService(service); }
    uint32 m_nLocal = 0;
};

// What the content store is told, as one line.
class JournalContentStore : public qorImpl::CContentStore {
    struct Preview : qorImpl::CContentUpdatePreview {
        explicit Preview(JournalContentStore& store) : m_Store(store) {}
        bool SaveUpdatePreview(uint32 type, const pz::vector<TInfo>& items) override
        {
            m_Store.Note("save " + std::to_string(type) + ":" + Items(items));
            return !m_Store.m_bSaveFails;
        }
        void ClearUpdatePreview(uint32 type) override { m_Store.Note("clear " + std::to_string(type)); }
        JournalContentStore& m_Store;
    };
    struct Update : qorImpl::CContentUpdate {
        bool IsStarted() const override { return true; }
    };

public:
    static std::string Items(const pz::vector<TInfo>& items)
    {
        std::string text;
        for (const TInfo& info : items)
            text += " " + std::to_string(info.m_nItemId) + "/" + std::to_string(info.m_nVersion) + "/" +
                    std::to_string(info.m_nSize);
        return text;
    }
    qorImpl::CContentUpdate* GetContentUpdate(uint32 type) const override
    {
        return m_bUpdating && type == 3 ? const_cast<Update*>(&m_Update) : nullptr;
    }
    void SetContentUpdatePreview(const pz::map<uint32, pz::vector<TInfo>>& previews,
                                 const uint32* refresh) const override
    {
        std::string text = "previews";
        for (const auto& type : previews)
            text += " " + std::to_string(type.first) + ":" + Items(type.second);
        text += refresh ? " refresh " + std::to_string(*refresh) : " no refresh";
        const_cast<JournalContentStore*>(this)->Note(text);
    }
    void SetOnlineVersion(uint32 type, uint32 version) override
    {
        Note("online " + std::to_string(type) + "=" + std::to_string(version));
    }
    qorImpl::CContentUpdatePreview& UpdatePreview() override { return m_Preview; }
    void Note(const std::string& text) { m_Journal += (m_Journal.empty() ? "" : "; ") + text; }

    std::string m_Journal;
    bool m_bSaveFails = false;
    bool m_bUpdating = false;

private:
    Preview m_Preview{*this};
    Update m_Update;
};

// The application's road-map events with the numbers it receives: status 0 old data, 1 expired
// data, 2 up to date; reason 1 an engine too old for every offered map.
class RoadMapListener : public qortest::JournalOffboardListener {
public:
    void onWorldwideRoadMapSupportDisabled(EReason reason) override { Note("disabled " + std::to_string(reason)); }
    void onWorldwideRoadMapSupportStatus(EStatus status) override { Note("status " + std::to_string(status)); }
    void onWorldwideRoadMapUnsupportedCapabilities() override { Note("unsupported"); }
    void Note(const std::string& text) { m_Events += (m_Events.empty() ? "" : ", ") + text; }
    std::string m_Events;
};

MapServiceVersion V(uint32_t version, uint32_t capability = 12)
{
    MapServiceVersion v;
    v.version = version;
    v.capability = capability;
    v.items = {{int32_t(version), 100}, {1, 20}};
    return v;
}

// A map service whose entries offer the versions given (no versions: data without any).
C::TService MapService(const std::vector<std::vector<MapServiceVersion>>& entries)
{
    C::TService service;
    int n = 0;
    for (const auto& versions : entries) {
        const auto data = pz::make_shared<C::TService::TMapServiceData>();
        const std::string bytes = payloadwriter::WriteMapServiceData(versions);
        pz::BinMem in(const_cast<char*>(bytes.data()), static_cast<unsigned long>(bytes.size()), false);
        if (!versions.empty()) {
            EXPECT_TRUE(C::TMapServiceSpecificDataDecoder::Decode(in, *data));
        }
        const std::string url = "https://m" + std::to_string(++n);
        service.m_urls.push_back(C::TService::TUrl(pz::make_shared<pz::StringA>(url.c_str()), data));
    }
    return service;
}

std::string Urls(const C::TService& service)
{
    std::string text;
    for (const auto& url : service.m_urls)
        text += (text.empty() ? "" : " ") + std::string(url.first->GetString());
    return text;
}

class MapUpdateStep : public qortest::OnlineServicesFixture {
protected:
    void SetUp() override
    {
        OnlineServicesFixture::SetUp();
        m_pOnline->SetOffboardListener(qor::Listener<qor::IOffboardListener>(&m_Listener));
        m_Registry.Lend(m_Registry.m_pContentStore, &m_Store);
        CDelayedMapUpdateLogic::m_bExpireTimerCreated = false;
    }
    void TearDown() override
    {
        CDelayedMapUpdateLogic::m_bExpireTimerCreated = false;
        OnlineServicesFixture::TearDown();
    }
    pz::shared_ptr<IOnlineServicesController> Make() override
    {
        return pz::shared_ptr<IOnlineServicesController>(pz::make_shared<StepController>(m_Settings));
    }
    StepController& Steps() { return static_cast<StepController&>(*m_pOnline); }
    bool MapRestricted() { return (m_pOnline->GetServiceRestrictions(pz::eMapService) & C::kMapVersionUnusable) != 0; }
    // A maps folder whose preset fixes the delay of an update notice (null: no preset).
    void Maps(const char* preset)
    {
        m_pRoot = std::make_unique<qortest::AppMapsRoot>();
        ASSERT_TRUE(m_pRoot->Install());
        if (preset) {
            ASSERT_TRUE(qortest::AppMapsRoot::WriteFile(m_pRoot->MapPath("_preset_delay.upd"),
                                                        std::vector<uint8_t>(preset, preset + strlen(preset))));
        }
    }

    RoadMapListener m_Listener;
    qortest::ScopedRegistry m_Registry;
    JournalContentStore m_Store;
    std::unique_ptr<qortest::AppMapsRoot> m_pRoot;
};

TEST_F(MapUpdateStep, DecidesByVersionsCapabilitiesAndTheLocalMap)
{
    const std::vector<MapServiceVersion> v8and9{V(8), V(9)};
    const struct {
        const char* name;
        bool customUrl;
        int refresh; // the id noted by Refresh; 0: no refresh set
        std::vector<std::vector<MapServiceVersion>> entries;
        uint32 local;
        bool saveFails, updating;
        bool restrictedBefore;
        bool result;
        bool restrictedAfter;
        const char* urls;
        const char* events;
        const char* store;
        const char* log; // "": none of the step's lines
    } cases[] = {
        {"a custom URL clears the restriction and stops", true, 0, {{V(7)}}, 0, false, false, true, true, false,
         "https://m1", "", "", ""},
        {"a refresh set without 3 stops", false, 5, {{V(8)}}, 6, false, false, true, true, true, "https://m1", "", "",
         ""},
        {"no URL", false, 0, {}, 6, false, false, true, false, true, "", "", "", ""},
        {"no version anywhere", false, 0, {{}, {}}, 6, false, false, true, false, true, "https://m1 https://m2", "", "",
         ""},
        {"entries below the top version are dropped", false, 0, {{V(7)}, {V(8)}, {V(7), V(8)}}, 8, false, false, true,
         true, false, "https://m2 https://m3", "", "online 3=8; clear 3", ""},
        {"up to date, told on a refresh of 3", false, 3, {v8and9}, 9, false, false, true, true, false, "https://m1",
         "status 2", "online 3=9; clear 3", ""},
        {"best 8 of 8 and 9 (capability 13)", false, 0, {{V(8), V(9, 13)}}, 8, false, false, true, true, false,
         "https://m1", "unsupported", "online 3=8; clear 3", ""},
        {"nothing usable", false, 0, {{V(9, 13)}}, 8, false, false, false, true, true, "https://m1",
         "unsupported, disabled 1", "", "Expired SDK version !"},
        {"old local map, no delay", false, 0, {v8and9}, 8, false, false, true, true, false, "https://m1", "status 0",
         "online 3=9; save 3: 9/9/100 10/9/120", "Old local map version !"},
        {"old local map while an update runs", false, 0, {v8and9}, 8, false, true, true, true, false, "https://m1", "",
         "online 3=9; save 3: 9/9/100 10/9/120", "Old local map version !"},
        {"expired local map", false, 0, {v8and9}, 6, false, false, false, true, true, "https://m1", "status 1",
         "online 3=9; save 3: 9/9/100 10/9/120", "Expired local map version !"},
        {"expired local map while an update runs", false, 0, {v8and9}, 6, false, true, false, true, true, "https://m1",
         "", "online 3=9; save 3: 9/9/100 10/9/120", "Expired local map version !"},
        {"a preview that cannot be saved", false, 0, {v8and9}, 6, true, false, false, false, false, "https://m1", "",
         "online 3=9; save 3: 9/9/100 10/9/120", "Error saving map service update preview !"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Maps("0");
        m_Store.m_Journal.clear();
        m_Store.m_bSaveFails = c.saveFails;
        m_Store.m_bUpdating = c.updating;
        m_Listener.m_Events.clear();
        m_pOnline->SetCustomServiceUrl(pz::eMapService, c.customUrl ? "https://custom" : nullptr);
        Probe::SetRefreshRequests(*m_pOnline, c.refresh == 0 ? 0 : 1u << c.refresh);
        m_pOnline->SetMapServiceRestrictions(c.restrictedBefore);
        Steps().m_nLocal = c.local;
        C::TService service = MapService(c.entries);
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(Steps().MapStep(service), c.result);
        Tick();
        EXPECT_EQ(MapRestricted(), c.restrictedAfter);
        EXPECT_EQ(Urls(service), c.urls);
        EXPECT_EQ(m_Listener.m_Events, c.events);
        EXPECT_EQ(m_Store.m_Journal, c.store);
        for (const char* line : {"Expired SDK version !", "Old local map version !", "Expired local map version !",
                                 "Error saving map service update preview !"}) {
            const auto lines =
                log.Matching(std::string("<SDK><COnlineServicesController::ParseServiceSpecificData_MapService> ") + line);
            const bool expected = std::string(c.log) == line;
            ASSERT_EQ(lines.size(), expected ? 1u : 0u) << line;
            // Only the failed save is an error; the rest tell how the local map stands.
            if (expected) {
                EXPECT_EQ(lines[0].level, std::string(line).rfind("Error", 0) == 0 ? pz::Log::eError : pz::Log::eInfo)
                    << line;
            }
        }
        EXPECT_FALSE(CDelayedMapUpdateLogic::m_bExpireTimerCreated);
    }
}

// With a delay the notice waits: one single shot in the process, which asks for a new list.
TEST_F(MapUpdateStep, ADelayStartsOneShotThatRefreshesTheList)
{
    Maps("60");
    Steps().m_nLocal = 8;
    Probe::SetState(*m_pOnline, C::ServicesListValid);
    C::TService service = MapService({{V(8), V(9)}});
    ASSERT_TRUE(Steps().MapStep(service));
    EXPECT_TRUE(CDelayedMapUpdateLogic::m_bExpireTimerCreated);
    // The decision is kept for the version: a second list starts no second shot.
    ASSERT_TRUE(Steps().MapStep(service));
    Tick();
    EXPECT_EQ(m_Listener.m_Events, "");
    const size_t before = m_ListServer.RequestCount();
    Advance(59999);
    EXPECT_EQ(m_ListServer.RequestCount(), before);
    Advance(1);
    Tick();
    ASSERT_TRUE(qortest::Eventually([&] { return m_ListServer.RequestCount() == before + 1; }));
    Advance(120000);
    EXPECT_EQ(m_ListServer.RequestCount(), before + 1) << "one shot only";
}

TEST_F(MapUpdateStep, ContentStoreTakesTheFirstEntrysListOfEachType)
{
    auto first = pz::make_shared<C::TService::TContentStoreServiceData>();
    first->m_previews[2] = {TInfo{1, 2, 3}};
    auto second = pz::make_shared<C::TService::TContentStoreServiceData>();
    second->m_previews[2] = {TInfo{4, 5, 6}};
    second->m_previews[7] = {TInfo{7, 8, 9}};
    C::TService service;
    service.m_urls.push_back(C::TService::TUrl(pz::make_shared<pz::StringA>("https://c0"), nullptr));
    service.m_urls.push_back(C::TService::TUrl(pz::make_shared<pz::StringA>("https://c1"), first));
    service.m_urls.push_back(C::TService::TUrl(pz::make_shared<pz::StringA>("https://c2"), second));
    EXPECT_TRUE(Steps().StoreStep(service));
    EXPECT_EQ(m_Store.m_Journal, "previews 2: 1/2/3 7: 7/8/9 no refresh");
    m_Store.m_Journal.clear();
    Probe::SetRefreshRequests(*m_pOnline, 1u << 3);
    EXPECT_TRUE(Steps().StoreStep(service));
    EXPECT_EQ(m_Store.m_Journal, "previews 2: 1/2/3 7: 7/8/9 refresh 8");
}

} // namespace OnlineServicesMapUpdate_test
} // namespace
