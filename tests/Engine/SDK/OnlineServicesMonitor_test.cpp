#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/FakeSdkServices.h"
#include "support/HttpTestServer.h"
#include "support/OnlineServicesFixture.h"
#include "support/OnlineServicesProbe.h"
#include <API/String.h>
#include <Engine/ApiImpl/SdkSettingsImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Utils/Platform.h>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {
namespace OnlineServicesMonitor_test {

using Journal = qortest::OnlineJournal;
using Probe = COnlineServicesControllerProbe;
using C = COnlineServicesController;

// Request types of the pool: the service in the top byte.
constexpr uint32 kRouting = 0x07000001;
constexpr uint32 kTraffic = 0x05000001;
constexpr uint32 kServicesList = 0x1F000001;
constexpr uint32 kExternal34 = 0x22000001;
constexpr uint32 kExternal38 = 0x26000001;
constexpr uint32 kNoService = 0x00FFFFFF;

// A request's completions: how many came and the last result.
struct CountingObserver : pz::HttpEngineObserver {
    void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
    int32 HttpDataReceived(const signed char*, uint32) override { return 0; }
    void HttpRequestCompleted(int32 result) override
    {
        m_Result = result;
        ++m_nCompletions;
    }
    std::atomic<int> m_Result{1};
    std::atomic<int> m_nCompletions{0};
};

// The host's provider: the hosts of its connection errors.
class ErrorJournalProvider : public qor::INetworkProvider {
public:
    void setListener(qor::INetworkListener*) override {}
    int connect() override { return 0; }
    qor::String getPublicIp() override { return qor::String(""); }
    void connectionError(const qor::String& error) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const qor::IString* text = error.getConst();
        m_Hosts.push_back(text ? text->ConvertToString(0, text->GetLength()) : std::string());
    }
    std::vector<std::string> Hosts()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Hosts;
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Hosts;
};

// The fixture's controller as the SDK's, which the monitor's posted steps reach; connected with a
// valid list, every service reachable, and a loopback server whose paths the tests script.
class RequestMonitor : public qortest::OnlineServicesFixture {
protected:
    void SetUp() override
    {
        OnlineServicesFixture::SetUp();
        m_pRegistry = std::make_unique<qortest::ScopedRegistry>();
        IOnlineServicesController::SetCreateCallback(
            [this](IOnlineServicesController::IOnlineServiceRestrictionStateListener&) { return m_Made; });
        m_pRegistry->m_pSettings.reset(new qorImpl::CSdkSettings());
        IOnlineServicesController::RemoveCreateCallback();
        ASSERT_TRUE(m_Server.Start());
        for (uint32 type : {kRouting, kTraffic, kServicesList, kExternal34, kExternal38, kNoService})
            Pool().RegisterRequestType(type);
        m_pOnline->SetAllowConnection(true);
        Probe::SetState(*m_pOnline, C::ServicesListValid);
        for (int id = 0; id < 32; ++id)
            m_pOnline->SetServiceRestriction(static_cast<pz::TServicesIDs>(id), 0xFFFFFFFFu, false);
        m_Settings.m_Journal.clear();
    }
    void TearDown() override
    {
        m_Server.Stop();
        m_pRegistry.reset();
        OnlineServicesFixture::TearDown();
    }
    pz::HTTPConnectionPool& Pool() { return *pz::HTTPConnectionPool::Instance(); }
    // Sends a GET of the server's path under the type; the result once it completed (1 when it
    // did not within seconds).
    int Send(const std::string& url, uint32 type, CountingObserver& observer)
    {
        if (!Pool().MakeRequest(pz::StringA(url.c_str()), pz::SafeHttpEngineObserver(&observer), type, 0))
            return 2;
        qortest::Eventually([&] { return observer.m_nCompletions.load() > 0; });
        return observer.m_Result.load();
    }
    int Send(const std::string& path, uint32 type)
    {
        CountingObserver observer;
        return Send(m_Server.Url(path), type, observer);
    }
    void Script403()
    {
        m_Server.HeaderOnly("/refused", 403);
        m_Server.HeaderOnly("/rejected", 403, {{"X-TW-ELAP_MS", "12"}});
    }

    std::unique_ptr<qortest::ScopedRegistry> m_pRegistry;
    qortest::HttpTestServer m_Server;
};

TEST_F(RequestMonitor, StatusesOfOurServicesBecomeResults)
{
    m_Server.HeaderOnly("/busy", 429);
    m_Server.HeaderOnly("/unavailable", 503);
    m_Server.HeaderOnly("/teapot", 418);
    Script403();
    const struct {
        const char* path;
        uint32 type;
        int result;
    } cases[] = {
        {"/busy", kRouting, -38},      {"/unavailable", kRouting, -24}, {"/refused", kRouting, -7},
        {"/rejected", kRouting, -15},  {"/teapot", kRouting, 0},        {"/busy", kServicesList, -38},
        // External services and requests of no service keep their results.
        {"/busy", kExternal34, 0},     {"/unavailable", kExternal38, 0}, {"/rejected", kExternal34, 0},
        {"/busy", kNoService, 0},      {"/unavailable", kNoService, 0}, {"/rejected", kNoService, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.type >> 24));
        EXPECT_EQ(Send(c.path, c.type), c.result);
        // The rejection posted by a -15 runs here, so that every case starts without one.
        Tick();
    }
}

// A 429's Retry-After marks the service busy for that long, through two posted shots.
TEST_F(RequestMonitor, RetryAfterMarksTheServiceBusyForItsDelay)
{
    m_Server.HeaderOnly("/later", 429, {{"Retry-After", "1.5"}});
    m_Server.HeaderOnly("/nothing", 429);
    m_Server.HeaderOnly("/zero", 429, {{"Retry-After", "0"}});
    m_Server.HeaderOnly("/date", 429, {{"Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT"}});
    m_Server.HeaderOnly("/ok", 200, {{"Retry-After", "3"}});
    for (const char* path : {"/nothing", "/zero", "/date", "/ok"}) {
        Send(path, kTraffic);
        Tick();
        Advance(10000);
        EXPECT_TRUE(m_Settings.m_Journal.empty()) << path;
    }
    EXPECT_EQ(Send("/later", kTraffic), -38);
    EXPECT_TRUE(m_pOnline->IsOnline(pz::eTraffic, nullptr)) << "a shot of the API thread";
    Tick();
    int reason = 0;
    EXPECT_FALSE(m_pOnline->IsOnline(pz::eTraffic, &reason));
    EXPECT_EQ(reason, -38);
    EXPECT_EQ(m_pOnline->GetServiceRestrictions(pz::eTraffic, qor::INetworkListener::ENT_Mobile), C::kBusy);
    Advance(1499);
    EXPECT_FALSE(m_pOnline->IsOnline(pz::eTraffic, nullptr));
    Advance(1);
    EXPECT_TRUE(m_pOnline->IsOnline(pz::eTraffic, nullptr));
    EXPECT_EQ(m_Settings.m_Journal, (Journal{"5:0", "5:1"}));
}

// The external services' ids are beyond the table's rows: their 429s mark nothing anywhere.
TEST_F(RequestMonitor, ExternalServicesGetNoBusyMark)
{
    m_Server.HeaderOnly("/later", 429, {{"Retry-After", "2"}});
    for (uint32 type : {kExternal34, kExternal38, kNoService}) {
        EXPECT_EQ(Send("/later", type), 0);
        Tick();
    }
    for (int id = 0; id < 32; ++id)
        for (auto row : {qor::INetworkListener::ENT_WiFi, qor::INetworkListener::ENT_Mobile})
            EXPECT_EQ(m_pOnline->GetServiceRestrictions(static_cast<pz::TServicesIDs>(id), row), 0u) << id;
    EXPECT_TRUE(m_Settings.m_Journal.empty());
}

TEST_F(RequestMonitor, RetryAfterReading)
{
    const struct {
        const char* text;
        uint32 ms;
    } cases[] = {
        {"1.5", 1500},    {"2", 2000},      {" 3", 3000},      {"0.0005", 1},     {"0.0004", 0},
        {"1.0005", 1001}, {"1.23449", 1234}, {"0.9999", 1000},  {"7.", 7000},      {"12abc", 12000},
        {"", 0},          {"abc", 0},       {"-1", 0},         {".5", 500},         {"0", 0},
        {"99999999999", 0xFFFFFFFFu},       {"4294967.2955", 0xFFFFFFFFu},        {"4294967.295", 4294967295u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(C::RetryAfterMs(c.text), c.ms) << c.text;
    EXPECT_EQ(C::RetryAfterMs(nullptr), 0u);
}

// A 503 drops the chosen URL and the pool runs the request again on the next one: the observer
// hears only of the second.
TEST_F(RequestMonitor, A503FailsOverToTheServicesNextUrl)
{
    qortest::HttpTestServer other;
    ASSERT_TRUE(other.Start());
    m_Server.HeaderOnly("/route", 503);
    other.Reply("/route", 200, "routed");
    const std::string failing = m_Server.Url("");
    const std::string next = other.Url("");
    Probe::SetServices(*m_pOnline, {{pz::eRouting, {failing, next}}});
    Probe::SetChosenUrl(*m_pOnline, pz::eRouting, 0);
    CountingObserver observer;
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(Send(failing + "/route", kRouting, observer), 0);
    EXPECT_EQ(observer.m_nCompletions.load(), 1);
    EXPECT_EQ(m_Server.RequestCount(), 1u);
    ASSERT_EQ(other.RequestCount(), 1u);
    EXPECT_EQ(other.Last().path, "/route");
    EXPECT_EQ(log.Matching("> 7, " + failing).size(), 1u);
    pz::vector<pz::StringA> urls;
    m_pOnline->GetServiceURLs(pz::eRouting, urls);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(std::string(urls[0].GetString()), next);
    other.Stop();
}

// A next base that reduces to the failed host (a custom URL with a trailing slash, a listed URL
// with a path: neither is ever dropped) is not tried again: the request ends with its error.
TEST_F(RequestMonitor, ANextBaseOnTheFailedHostEndsTheRequest)
{
    ErrorJournalProvider provider;
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>(&provider));
    m_Server.HeaderOnly("/route", 503);
    const std::string closed = "http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort());
    const std::string served = m_Server.Url("");
    const struct {
        std::string host;
        std::string base;
        bool custom;
        size_t served;
    } cases[] = {
        {closed, closed + "/", true, 0},
        {served, served + "/v1", false, 1},
    };
    size_t servedBefore = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        const std::vector<std::string> listed = c.custom ? std::vector<std::string>{} : std::vector<std::string>{c.base};
        Probe::SetServices(*m_pOnline, {{pz::eRouting, listed}});
        m_pOnline->SetCustomServiceUrl(pz::eRouting, c.custom ? c.base.c_str() : nullptr);
        provider.m_Hosts.clear();
        CountingObserver observer;
        const int result = Send(c.host + "/route", kRouting, observer);
        // Ends a request that would otherwise go on for ever.
        if (observer.m_nCompletions.load() == 0)
            Pool().Cancel(kRouting, false, 0, true, true);
        EXPECT_TRUE(pz::HTTPConnectionPool::IsConnectionError(result)) << result;
        EXPECT_EQ(observer.m_nCompletions.load(), 1);
        EXPECT_EQ(provider.Hosts(), std::vector<std::string>{c.host}) << "one try";
        EXPECT_EQ(m_Server.RequestCount() - servedBefore, c.served);
        servedBefore = m_Server.RequestCount();
    }
    m_pOnline->SetCustomServiceUrl(pz::eRouting, nullptr);
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>());
}

TEST_F(RequestMonitor, AConnectionErrorReachesTheProviderWithTheHost)
{
    ErrorJournalProvider provider;
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>(&provider));
    const std::string closed = "http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort());
    for (uint32 type : {kRouting, kExternal34, kNoService}) {
        CountingObserver observer;
        const int result = Send(closed + "/x/y", type, observer);
        EXPECT_TRUE(pz::HTTPConnectionPool::IsConnectionError(result)) << result;
    }
    EXPECT_EQ(provider.Hosts(), (std::vector<std::string>{closed, closed, closed}));
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>());
}

// However many 403s of the online services race, one rejection runs; a services-list token is
// then refused until a new list came.
TEST_F(RequestMonitor, ARejectedListTokenStopsTheUrlsUntilANewList)
{
    Script403();
    Probe::SetServices(*m_pOnline, {{pz::eRouting, {"https://r1"}}});
    Probe::IssueListToken(*m_pOnline, "list-secret");
    std::vector<std::unique_ptr<CountingObserver>> observers;
    for (int i = 0; i < 4; ++i) {
        observers.push_back(std::make_unique<CountingObserver>());
        ASSERT_TRUE(Pool().MakeRequest(pz::StringA(m_Server.Url("/rejected").c_str()),
                                       pz::SafeHttpEngineObserver(observers.back().get()), kRouting, 0));
    }
    for (auto& o : observers) {
        ASSERT_TRUE(qortest::Eventually([&] { return o->m_nCompletions.load() == 1; }));
        EXPECT_EQ(o->m_Result.load(), -15);
    }
    EXPECT_EQ(Probe::TokenState(*m_pOnline), std::make_pair(1, 1)) << "on the API thread";
    const size_t listRequests = m_ListServer.RequestCount();
    qortest::ScopedCaptureLog log;
    Tick();
    const auto lines = log.Matching("API token rejected");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    EXPECT_TRUE(log.Matching("list-secret").empty());
    EXPECT_EQ(Probe::TokenState(*m_pOnline), std::make_pair(1, 2));
    EXPECT_FALSE(m_pOnline->GetServiceURL(pz::eRouting, false));
    EXPECT_FALSE(m_pOnline->ExistServiceURL(pz::eRouting));
    Advance(4999);
    EXPECT_EQ(m_ListServer.RequestCount(), listRequests);
    Advance(1);
    EXPECT_TRUE(qortest::Eventually([&] {
        Tick();
        return m_ListServer.RequestCount() > listRequests;
    }));
    // A 403 from elsewhere leaves the token alone.
    Probe::IssueListToken(*m_pOnline, "list-secret");
    EXPECT_EQ(Send("/refused", kRouting), -7);
    Tick();
    EXPECT_EQ(Probe::TokenState(*m_pOnline), std::make_pair(1, 1));
}

TEST_F(RequestMonitor, ARejectedApplicationTokenIsToldAndRemoved)
{
    Script403();
    m_Server.Reply("/ok", 200, "fine");
    const qor::String token("app-secret");
    const size_t listBefore = m_ListServer.RequestCount();
    m_pOnline->SetApiToken(token.getConst());
    Tick();
    // The token's own refresh has arrived, and the list is valid again, so that a refresh asks.
    ASSERT_TRUE(qortest::Eventually([&] { return m_ListServer.RequestCount() > listBefore; }));
    Probe::SetState(*m_pOnline, C::ServicesListValid);
    Probe::SetAudienceCache(*m_pOnline, "cached-audience");
    m_App.m_Journal.clear();
    m_pOnline->SetServiceRestriction(pz::eRouting, C::kBusy, true);
    EXPECT_EQ(Send("/rejected", kRouting), -15);
    EXPECT_EQ(Send("/rejected", kTraffic), -15);
    const size_t listRequests = m_ListServer.RequestCount();
    qortest::ScopedCaptureLog log;
    Tick();
    Tick();
    EXPECT_EQ(m_App.m_Journal, Journal{"rejected"});
    EXPECT_EQ(log.Matching("API token rejected").size(), 1u);
    EXPECT_TRUE(log.Matching("app-secret").empty());
    EXPECT_EQ(Probe::TokenState(*m_pOnline), std::make_pair(0, 2));
    EXPECT_STREQ(m_pOnline->GetApiToken(), "");
    EXPECT_STREQ(m_pOnline->GetAppAuthorization().GetString(), "Authorization: ");
    EXPECT_STREQ(m_pOnline->GetTokenAud().GetString(), "");
    EXPECT_TRUE(m_pOnline->IsOnline(pz::eRouting, nullptr)) << "busy cleared";
    // The list is asked for at once: the clock stands still.
    EXPECT_TRUE(qortest::Eventually([&] {
        Tick();
        return m_ListServer.RequestCount() > listRequests;
    }));
    // Without a token only the line.
    EXPECT_EQ(Send("/rejected", kRouting), -15);
    Tick();
    Tick();
    EXPECT_EQ(m_App.m_Journal, Journal{"rejected"});
    EXPECT_EQ(log.Matching("API token rejected").size(), 2u);
}

// A rejection whose shot a stopped main timer dropped unrun leaves no pending mark behind: the
// next 403 of the online services posts one again.
TEST_F(RequestMonitor, ARejectionDroppedUnrunLetsTheNextOnePost)
{
    Script403();
    EXPECT_EQ(Send("/rejected", kRouting), -15);
    pz::Platform::StopMainTimer();
    m_pTimer = pz::Platform::GetMainTimer(true);
    ASSERT_NE(m_pTimer, nullptr);
    qortest::ScopedCaptureLog log;
    Tick();
    EXPECT_TRUE(log.Matching("API token rejected").empty()) << "dropped with the timer";
    EXPECT_EQ(Send("/rejected", kRouting), -15);
    Tick();
    EXPECT_EQ(log.Matching("API token rejected").size(), 1u);
}

// The first good request of a service other than the services list accepts the application's token.
TEST_F(RequestMonitor, AGoodRequestAcceptsTheApplicationToken)
{
    m_Server.Reply("/ok", 200, "fine");
    m_Server.HeaderOnly("/unavailable", 503);
    const qor::String token("app");
    m_pOnline->SetApiToken(token.getConst());
    ASSERT_EQ(Probe::TokenState(*m_pOnline), std::make_pair(2, 0));
    const struct {
        const char* path;
        uint32 type;
        int acceptance;
    } steps[] = {
        {"/ok", kServicesList, 0}, {"/ok", kExternal34, 0}, {"/ok", kNoService, 0},
        {"/unavailable", kRouting, 0}, {"/ok", kRouting, 1},
    };
    for (const auto& s : steps) {
        Send(s.path, s.type);
        EXPECT_EQ(Probe::TokenState(*m_pOnline).second, s.acceptance) << s.path << " " << (s.type >> 24);
    }
}

} // namespace OnlineServicesMonitor_test
} // namespace
