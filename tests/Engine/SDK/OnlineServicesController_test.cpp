#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/OnlineServicesFixture.h"
#include "support/OnlineServicesProbe.h"
#include <API/String.h>
#include <Engine/ApiImpl/NetworkProvider.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace OnlineServicesController_test {

using Journal = qortest::OnlineJournal;
using Probe = COnlineServicesControllerProbe;
using Proxy = qor::INetworkListener::ProxyDetails;
using qor::INetworkListener;

// No proxy, its host a text of its own: a default API string made without an SDK would outlive
// the test as the process's default.
Proxy NoProxy() { return Proxy(0, qor::String(""), 0); }

// The host's provider: its calls in a journal, the connection request answered as set.
class JournalProvider : public qor::INetworkProvider {
public:
    explicit JournalProvider(const char* name, Journal* journal) : m_Name(name), m_pJournal(journal) {}
    void setListener(INetworkListener* listener) override
    {
        m_pListener = listener;
        m_pJournal->push_back(m_Name + (listener ? ":listener" : ":null"));
    }
    int connect() override
    {
        m_pJournal->push_back(m_Name + ":connect");
        return m_nAnswer;
    }
    qor::String getPublicIp() override { return qor::String("198.51.100.7"); }

    std::string m_Name;
    Journal* m_pJournal;
    INetworkListener* m_pListener = nullptr;
    int m_nAnswer = 0;
};

using EndingObserver = qortest::EndingHttpObserver;

class OnlineServicesTest : public qortest::OnlineServicesFixture {
protected:
    // Connected without a provider, and "connected" reported as the services list would.
    void ConnectReported()
    {
        m_pOnline->SetAllowConnection(true);
        Probe::SetConnectedReported(*m_pOnline, true);
    }
};

TEST_F(OnlineServicesTest, EachInstanceIsANewControllerThatStartsOffline)
{
    using Monitor = pz::HTTPConnectionPool::IRequestMonitor;
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    const auto monitorOf = [](const pz::shared_ptr<IOnlineServicesController>& c) {
        return static_cast<Monitor*>(static_cast<COnlineServicesController*>(c.get()));
    };
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::Monitor(pool), monitorOf(m_Made));
    {
        pz::shared_ptr<IOnlineServicesController> older = IOnlineServicesController::Instance(m_Settings);
        pz::shared_ptr<IOnlineServicesController> newer = IOnlineServicesController::Instance(m_Settings);
        EXPECT_NE(older.get(), newer.get());
        EXPECT_NE(older.get(), m_Made.get());
        EXPECT_EQ(pz::HTTPConnectionPoolProbe::Monitor(pool), monitorOf(newer)) << "the latest made";
        older.reset();
        EXPECT_EQ(pz::HTTPConnectionPoolProbe::Monitor(pool), monitorOf(newer)) << "a newer one stays";
        newer.reset();
        EXPECT_EQ(pz::HTTPConnectionPoolProbe::Monitor(pool), nullptr) << "the one gone is not called again";
    }
    // Registered at construction: registering again finds it there.
    EXPECT_FALSE(pz::HTTPConnectionPool::Instance()->RegisterRequestType(0x1F00BAAD));
    EXPECT_FALSE(m_pOnline->GetAllowConnection());
    EXPECT_FALSE(m_pOnline->IsConnected());
    EXPECT_EQ(m_pOnline->GetNetworkType(), INetworkListener::ENT_Mobile);
    for (int id = 0; id < 32; ++id) {
        const auto s = static_cast<pz::TServicesIDs>(id);
        const uint32 expected = (id == 1 || id == 5 || id == 7) ? 0x3u : 0x1u;
        EXPECT_EQ(m_pOnline->GetServiceRestrictions(s, INetworkListener::ENT_WiFi), expected) << id;
        EXPECT_EQ(m_pOnline->GetServiceRestrictions(s, INetworkListener::ENT_Mobile), expected) << id;
    }
    EXPECT_FALSE(m_pOnline->IsSslDisabled());
    EXPECT_EQ(m_pOnline->GetOffboardDetails(), static_cast<qor::IHttpDetails*>(m_pOnline));
    qortest::ScopedCaptureLog log;
    Advance(10000);
    EXPECT_EQ(Count(log, "Request services list"), 0u) << "nothing goes online before the permission";

    const struct {
        uint32 id;
        bool external;
    } ids[] = {{0, false}, {22, false}, {31, false}, {33, false}, {34, true}, {36, true}, {38, true}, {39, false}};
    for (const auto& c : ids)
        EXPECT_EQ(IOnlineServicesController::IsExternalService(c.id), c.external) << c.id;
}

// The endpoints are settings; fleet optimisation gets a custom URL only when its development
// endpoint is set, since that endpoint would receive the application token.
TEST_F(OnlineServicesTest, EndpointsAreSettingsAndNoDevelopmentUrlByDefault)
{
    EXPECT_EQ(Probe::CustomServiceUrl(*m_pOnline, pz::eFleetOptimisation), nullptr);
    EXPECT_TRUE(COnlineServicesController::DefaultEndpoints().m_fleetDevelopmentUrl.IsEmpty());
    const COnlineServicesController::TEndpoints before = COnlineServicesController::GetEndpoints();
    COnlineServicesController::TEndpoints loopback;
    loopback.m_servicesUrl = "http://127.0.0.1:9";
    loopback.m_relayUrl = "http://127.0.0.1:10/";
    loopback.m_fleetDevelopmentUrl = "http://127.0.0.1:11";
    COnlineServicesController::SetEndpoints(loopback);
    const pz::shared_ptr<IOnlineServicesController> made = IOnlineServicesController::Instance(m_Settings);
    COnlineServicesController::SetEndpoints(before);
    auto& withSettings = static_cast<COnlineServicesController&>(*made);
    EXPECT_STREQ(withSettings.GetDefAnnounceUrl(), "http://127.0.0.1:9");
    const pz::StringA* fleet = Probe::CustomServiceUrl(withSettings, pz::eFleetOptimisation);
    ASSERT_NE(fleet, nullptr);
    EXPECT_STREQ(fleet->GetString(), "http://127.0.0.1:11");
    EXPECT_STREQ(m_pOnline->GetDefAnnounceUrl(), before.m_servicesUrl.GetString()) << "read when made";
}

TEST_F(OnlineServicesTest, WithoutAProviderPermissionConnectsOnWiFiAndAsksForTheListLater)
{
    qortest::ScopedCaptureLog log;
    Probe::SetFallbackStep(*m_pOnline, 4);
    m_pOnline->SetAllowConnection(true);
    EXPECT_EQ(Count(log, "<SDK><"), log.lines().size());
    EXPECT_EQ(Count(log, "> Connection allowed: 1"), 1u);
    EXPECT_EQ(Count(log, "> Result 0, network type WI-FI"), 1u);
    EXPECT_EQ(Count(log, "> HTTPS PROXY settings : none"), 1u);
    EXPECT_EQ(Count(log, "> HTTP PROXY settings : none"), 1u);
    EXPECT_EQ(m_pOnline->GetConnectionState(), 1u);
    EXPECT_EQ(m_pOnline->GetNetworkType(), INetworkListener::ENT_WiFi);
    EXPECT_FALSE(m_pOnline->Verbose()) << "the fallback step starts again";
    Advance(499);
    EXPECT_EQ(Count(log, "Request services list"), 0u);
    Advance(1);
    EXPECT_EQ(Count(log, "Request services list"), 1u);
    // Its transfer has logged its start once the server holds it.
    ASSERT_TRUE(qortest::Eventually([&] { return m_ListServer.RequestCount() == 1; }));

    // The same value again only logs.
    log.Clear();
    m_pOnline->SetAllowConnection(true);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(Count(log, "> Connection allowed: 1"), 1u);
    log.Clear();
    Advance(1000);
    EXPECT_EQ(Count(log, "Request services list"), 0u);
    EXPECT_EQ(m_pOnline->GetConnectionState(), 2u) << "the request still in flight";
}

TEST_F(OnlineServicesTest, LosingPermissionRunsTheLossWithCancel)
{
    qortest::ScopedCaptureLog log;
    m_pOnline->SetAllowConnection(false);
    EXPECT_EQ(Count(log, "> Connection allowed: 0"), 1u);
    EXPECT_EQ(Count(log, "status = disconnected"), 0u) << "unchanged: it only logs";
    ConnectReported();
    log.Clear();
    m_pOnline->SetAllowConnection(false);
    EXPECT_EQ(Count(log, "> Reason -3"), 1u);
    EXPECT_EQ(Count(log, "> status = disconnected"), 1u);
    EXPECT_EQ(m_App.m_Journal, Journal{"conn0"});
    EXPECT_EQ(m_pOnline->GetConnectionState(), 0u);
    EXPECT_FALSE(Probe::ConnectedReported(*m_pOnline));
    Advance(1000);
    EXPECT_EQ(Count(log, "Request services list"), 0u) << "the pending request went with the connection";
}

TEST_F(OnlineServicesTest, ARefusingProviderLogsAndReportsDisconnectedOnlyIfConnectedWas)
{
    for (bool reported : {false, true}) {
        SCOPED_TRACE(reported ? "connected reported" : "never reported");
        m_App.m_Journal.clear();
        m_pOnline->SetAllowConnection(false);
        Probe::SetConnectedReported(*m_pOnline, reported);
        Journal calls;
        JournalProvider provider("p", &calls);
        provider.m_nAnswer = -7;
        m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>(&provider));
        qortest::ScopedCaptureLog log;
        m_pOnline->SetAllowConnection(true);
        EXPECT_EQ(calls, (Journal{"p:listener", "p:connect"}));
        const auto failed = log.Matching("> Network provider connection fail: -7");
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].level, pz::Log::eError);
        EXPECT_EQ(m_App.m_Journal, reported ? Journal{"conn0"} : Journal{});
        EXPECT_FALSE(Probe::ConnectedReported(*m_pOnline));
        EXPECT_EQ(m_pOnline->GetConnectionState(), 0u) << "the state stays";
        EXPECT_EQ(Count(log, "status = disconnected"), 0u);
        m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>());
    }
    // A handle that yields no provider object has the answer -13.
    qorImpl::NetworkProvider none;
    EXPECT_EQ(none.Connect(), -13);
    EXPECT_FALSE(none.IsHeld());
}

TEST_F(OnlineServicesTest, AProviderConnectsLaterThroughTheListener)
{
    Journal calls;
    JournalProvider provider("p", &calls);
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>(&provider));
    ASSERT_EQ(provider.m_pListener, static_cast<INetworkListener*>(m_pOnline));
    qortest::ScopedCaptureLog log;
    // Ignored while not allowed, the proxies too.
    provider.m_pListener->onConnectFinished(0, INetworkListener::ENT_WiFi, Proxy(3, qor::String("tls.test"), 443), NoProxy());
    EXPECT_EQ(m_pOnline->GetConnectionState(), 0u);
    pz::StringA host;
    uint32 port = 9;
    EXPECT_EQ(m_pOnline->GetProxyInfo(host, port), 0);
    EXPECT_EQ(log.lines().size(), 0u);

    m_pOnline->SetAllowConnection(true);
    EXPECT_EQ(m_pOnline->GetConnectionState(), 0u) << "the provider answers later";
    provider.m_pListener->onConnectFinished(0, static_cast<INetworkListener::ENetworkType>(7), NoProxy(), NoProxy());
    EXPECT_EQ(Count(log, "> Result 0, network type Mobile"), 1u);
    EXPECT_EQ(m_pOnline->GetConnectionState(), 1u);
    EXPECT_STREQ(m_pOnline->GetPublicIp().GetString(), "198.51.100.7");
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>());
}

// Each proxy is logged by its own type; the HTTP engine gets the HTTPS proxy in its own numbering.
TEST_F(OnlineServicesTest, ProxiesAreLoggedByTheirOwnTypeAndHandedOnInTheEnginesNumbering)
{
    const struct {
        int httpsType;
        int httpType;
        const char* httpsLine;
        const char* httpLine;
        int kind;
    } cases[] = {
        {2, 1, "> HTTPS PROXY settings : s.test:1080 type: SOCKS", "> HTTP PROXY settings : h.test:8080 type: HTTP", 1},
        {1, 3, "> HTTPS PROXY settings : s.test:1080 type: HTTP", "> HTTP PROXY settings : h.test:8080 type: HTTPS", 2},
        {3, 0, "> HTTPS PROXY settings : s.test:1080 type: HTTPS", "> HTTP PROXY settings : none", 3},
        {7, 9, "> HTTPS PROXY settings : s.test:1080 type: UNKNOWN", "> HTTP PROXY settings : h.test:8080 type: UNKNOWN", 0},
        {0, 2, "> HTTPS PROXY settings : none", "> HTTP PROXY settings : h.test:8080 type: SOCKS", 0},
    };
    m_pOnline->SetAllowConnection(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.httpsLine);
        qortest::ScopedCaptureLog log;
        m_pOnline->onConnectFinished(0, INetworkListener::ENT_WiFi, Proxy(c.httpsType, qor::String("s.test"), 1080),
                                     Proxy(c.httpType, qor::String("h.test"), 8080));
        EXPECT_EQ(Count(log, c.httpsLine), 1u);
        EXPECT_EQ(Count(log, c.httpLine), 1u);
        pz::StringA host("old");
        uint32 port = 5;
        EXPECT_EQ(m_pOnline->GetProxyInfo(host, port), c.kind);
        EXPECT_STREQ(host.GetString(), c.kind ? "s.test" : "");
        EXPECT_EQ(port, c.kind ? 1080u : 0u);
    }
}

// Another network type, proxy host (case counts) or port while connected drops the connection
// silently and connects again; the same network keeps it, yet asks for the list again.
TEST_F(OnlineServicesTest, ANewNetworkWhileConnectedDropsSilentlyAndReconnects)
{
    const Proxy base(1, qor::String("proxy.test"), 3128);
    const struct {
        const char* what;
        INetworkListener::ENetworkType type;
        Proxy https;
        Proxy http;
        bool drops;
    } cases[] = {
        {"same", INetworkListener::ENT_WiFi, base, NoProxy(), false},
        {"network type", INetworkListener::ENT_Mobile, base, NoProxy(), true},
        {"https host case", INetworkListener::ENT_WiFi, Proxy(1, qor::String("Proxy.test"), 3128), NoProxy(), true},
        {"https port", INetworkListener::ENT_WiFi, Proxy(1, qor::String("proxy.test"), 3129), NoProxy(), true},
        {"https type", INetworkListener::ENT_WiFi, Proxy(3, qor::String("proxy.test"), 3128), NoProxy(), true},
        {"http proxy", INetworkListener::ENT_WiFi, base, Proxy(1, qor::String("proxy.test"), 3128), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_pOnline->SetAllowConnection(false);
        m_pOnline->SetAllowConnection(true);
        m_pOnline->onConnectFinished(0, INetworkListener::ENT_WiFi, base, NoProxy());
        Probe::SetConnectedReported(*m_pOnline, true);
        Probe::SetFallbackStep(*m_pOnline, 1);
        Advance(500);
        m_App.m_Journal.clear();
        qortest::ScopedCaptureLog log;
        m_pOnline->onConnectFinished(0, c.type, c.https, c.http);
        EXPECT_EQ(Count(log, "status = disconnected"), c.drops ? 1u : 0u);
        EXPECT_EQ(Count(log, "> Reason "), 0u);
        EXPECT_EQ(m_App.m_Journal, Journal{}) << "the application hears nothing";
        EXPECT_TRUE(Probe::ConnectedReported(*m_pOnline));
        EXPECT_EQ(m_pOnline->GetConnectionState(), 1u);
        EXPECT_EQ(m_pOnline->GetNetworkType(), c.type);
        EXPECT_FALSE(m_pOnline->Verbose()) << "the fallback step starts again";
        Advance(500);
        EXPECT_EQ(Count(log, "Request services list"), 1u);
    }
}

TEST_F(OnlineServicesTest, AFailedConnectionRunsTheLossOnlyWhileConnected)
{
    m_pOnline->SetAllowConnection(true);
    m_pOnline->onNetworkFailed(-23);
    {
        qortest::ScopedCaptureLog log;
        m_pOnline->onConnectFinished(-5, INetworkListener::ENT_WiFi, NoProxy(), NoProxy());
        EXPECT_EQ(Count(log, "> Result -5, network type WI-FI"), 1u);
        EXPECT_EQ(Count(log, "status = disconnected"), 0u);
        EXPECT_EQ(m_pOnline->GetConnectionState(), 0u);
    }
    m_pOnline->onConnectFinished(0, INetworkListener::ENT_WiFi, NoProxy(), NoProxy());
    Probe::SetConnectedReported(*m_pOnline, true);
    m_App.m_Journal.clear();
    qortest::ScopedCaptureLog log;
    m_pOnline->onConnectFinished(-5, INetworkListener::ENT_WiFi, NoProxy(), NoProxy());
    EXPECT_EQ(Count(log, "> Reason -23"), 1u);
    EXPECT_EQ(Count(log, "> status = disconnected"), 1u);
    EXPECT_EQ(m_App.m_Journal, Journal{"conn0"});
    EXPECT_EQ(m_pOnline->GetConnectionState(), 0u);
}

// A connect, a reconnect to the same network and a loss each clean the HTTP caches: the next
// request starts a new session, where a request without a clean before it keeps its own.
TEST_F(OnlineServicesTest, EveryConnectAndLossCleansTheHttpCaches)
{
    qortest::HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/ok", 200, "fine");
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    // The new sessions the next request starts.
    auto nextRequest = [&]() -> size_t {
        qortest::ScopedCaptureLog log;
        EndingObserver request;
        if (!pool.MakeRequest(pz::StringA(server.Url("/ok").c_str()), pz::SafeHttpEngineObserver(&request), 0, 0))
            return 99;
        EXPECT_TRUE(qortest::Eventually([&] { return request.m_Result.load() != 1; }));
        EXPECT_EQ(request.m_Result.load(), 0);
        return Count(log, "Curl init new session done");
    };
    ASSERT_EQ(nextRequest(), 1u) << "the first request makes the engine";
    EXPECT_EQ(nextRequest(), 0u) << "the session is kept between requests";
    const struct {
        const char* what;
        std::function<void()> step;
    } cases[] = {
        {"connect without a provider", [&] { m_pOnline->SetAllowConnection(true); }},
        {"same network again",
         [&] { m_pOnline->onConnectFinished(0, INetworkListener::ENT_WiFi, NoProxy(), NoProxy()); }},
        {"loss", [&] { m_pOnline->onNetworkFailed(-23); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.step();
        EXPECT_EQ(nextRequest(), 1u);
    }
    server.Stop();
}

// The loss: the reason (only after a reported connect), the state and the restrictions, one
// report to the application, then every request of the pool cancelled.
TEST_F(OnlineServicesTest, LossReportsOnceThenCancelsEveryRequest)
{
    qortest::HttpTestServer server;
    ASSERT_TRUE(server.Start());
    qortest::Gate gate;
    server.Handle("/held", [&](const httplib::Request&, httplib::Response& res) {
        gate.Pass();
        res.set_content("late", "text/plain");
    });
    EndingObserver request, queued;
    pz::HTTPConnectionPool& pool = *pz::HTTPConnectionPool::Instance();
    uint32 engines = 0, active = 0, waiting = 0;
    pool.GetMaxConnections(engines, active, waiting);
    // One engine: the second request waits in the list, which the cancel empties before it
    // returns, while the running one only hears of it later on its transfer thread.
    pool.SetMaxConnections(1, pz::HTTPConnectionPool::kNoLimit, pz::HTTPConnectionPool::kNoLimit);
    ConnectReported();
    ASSERT_TRUE(pool.MakeRequest(pz::StringA(server.Url("/held").c_str()), pz::SafeHttpEngineObserver(&request), 0, 0));
    ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 1; }));
    ASSERT_TRUE(pool.MakeRequest(pz::StringA(server.Url("/held").c_str()), pz::SafeHttpEngineObserver(&queued), 0, 0));
    ASSERT_EQ(pz::HTTPConnectionPoolProbe::Waiting(pool), 1u);
    // Reachable, as a services list would leave them.
    for (int id = 0; id < 32; ++id)
        m_pOnline->SetServiceRestriction(static_cast<pz::TServicesIDs>(id), COnlineServicesController::kNoConnection,
                                         false);
    bool connectedAtReport = true;
    int queuedAtReport = 0;
    size_t waitingAtReport = 0;
    std::vector<int> reachableAtReport;
    m_App.m_OnConnection = [&] {
        connectedAtReport = m_pOnline->IsConnected();
        queuedAtReport = queued.m_Result.load();
        waitingAtReport = pz::HTTPConnectionPoolProbe::Waiting(pool);
        for (int id = 0; id < 32; ++id)
            for (auto type : {INetworkListener::ENT_WiFi, INetworkListener::ENT_Mobile})
                if (!(m_pOnline->GetServiceRestrictions(static_cast<pz::TServicesIDs>(id), type) &
                      COnlineServicesController::kNoConnection))
                    reachableAtReport.push_back(id);
    };
    qortest::ScopedCaptureLog log;
    m_pOnline->onNetworkFailed(-23);
    EXPECT_EQ(m_App.m_Journal, Journal{"conn0"});
    EXPECT_FALSE(connectedAtReport);
    EXPECT_EQ(reachableAtReport, std::vector<int>{}) << "every service restricted before the report";
    EXPECT_EQ(queuedAtReport, 1) << "the application heard before the pool's requests were cancelled";
    EXPECT_EQ(waitingAtReport, 1u);
    EXPECT_EQ(queued.m_Result.load(), -3) << "cancelled before the loss returned";
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::Waiting(pool), 0u);
    const int reason = IndexOf(log, "> Reason -23");
    const int status = IndexOf(log, "> status = disconnected");
    ASSERT_GE(reason, 0);
    EXPECT_LT(reason, status);
    ASSERT_TRUE(qortest::Eventually([&] { return request.m_Result.load() != 1; }));
    EXPECT_EQ(request.m_Result.load(), -3);
    // A second loss: nothing more to report.
    log.Clear();
    m_pOnline->onNetworkFailed(-23);
    EXPECT_EQ(Count(log, "Reason"), 0u);
    EXPECT_EQ(m_App.m_Journal, Journal{"conn0"});
    gate.Open();
    server.Stop();
    pool.SetMaxConnections(engines, active, waiting);

    for (uint32 state : {0u, 1u, 2u, 3u}) {
        Probe::SetState(*m_pOnline, state);
        EXPECT_EQ(m_pOnline->IsConnected(), state != 0) << state;
    }
}

TEST_F(OnlineServicesTest, ANewProviderFirstDetachesTheOldOne)
{
    Journal calls;
    JournalProvider first("first", &calls);
    auto second = std::make_shared<JournalProvider>("second", &calls);
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>(&first));
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>(second));
    EXPECT_EQ(m_pOnline->GetNetworkProvider().getRawPointer(), second.get());
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>());
    EXPECT_EQ(calls, (Journal{"first:listener", "first:null", "second:listener", "second:null"}));
    EXPECT_TRUE(m_pOnline->GetNetworkProvider().isEmpty());
    EXPECT_STREQ(m_pOnline->GetPublicIp().GetString(), "");
    // A provider that is gone is not told.
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>(second));
    second.reset();
    calls.clear();
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>(&first));
    EXPECT_EQ(calls, Journal{"first:listener"});
    m_pOnline->SetNetworkProvider(qor::Listener<qor::INetworkProvider>());
}

// Restriction bits per network row; the settings hear when a service's availability on the

// A controller that goes leaves no listener behind with a provider it can still reach; a plain
// pointer is the host's to detach (it may be gone by then), a provider already gone is not told.
TEST_F(OnlineServicesTest, DestructionDetachesAProviderThatStillLives)
{
    struct Case {
        const char* name;
        bool shared;
        bool keep;
        bool dropFirst;
        Journal expected;
    };
    const Case cases[] = {
        {"weak", true, false, false, {"p:listener", "p:null"}},
        {"strong", true, true, false, {"p:listener", "p:null"}},
        {"weak, gone", true, false, true, {"p:listener"}},
        {"plain", false, false, false, {"p:listener"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal calls;
        JournalProvider plain("p", &calls);
        auto shared = std::make_shared<JournalProvider>("p", &calls);
        pz::shared_ptr<IOnlineServicesController> made = IOnlineServicesController::Instance(m_Settings);
        auto* online = static_cast<COnlineServicesController*>(made.get());
        online->SetNetworkProvider(c.shared ? qor::Listener<qor::INetworkProvider>(shared, c.keep)
                                            : qor::Listener<qor::INetworkProvider>(&plain));
        if (c.dropFirst)
            shared.reset();
        made.reset();
        EXPECT_EQ(calls, c.expected);
    }
}
// current network changes, and the loss of the connection restricts every service again.
TEST_F(OnlineServicesTest, RestrictionsTellTheSettingsOfEachChangeOfAvailability)
{
    m_pOnline->SetAllowConnection(true);
    using C = COnlineServicesController;
    EXPECT_TRUE(m_pOnline->SetServiceRestriction(pz::eContentCatalogs, C::kNoConnection, false));
    EXPECT_FALSE(m_pOnline->SetServiceRestriction(pz::eContentCatalogs, C::kNoConnection, false));
    EXPECT_TRUE(m_pOnline->IsOnline(pz::eContentCatalogs, nullptr));
    EXPECT_FALSE(m_pOnline->SetServiceRestriction(pz::eContentCatalogs, INetworkListener::ENT_Mobile, C::kBusy, true))
        << "another row than the current network's";
    EXPECT_EQ(m_pOnline->GetServiceRestrictions(pz::eContentCatalogs, INetworkListener::ENT_Mobile), C::kBusy);
    EXPECT_FALSE(m_pOnline->SetServiceRestriction(static_cast<pz::TServicesIDs>(32), C::kBusy, true));
    EXPECT_EQ(m_pOnline->GetServiceRestrictions(static_cast<pz::TServicesIDs>(32)), 0u);
    m_pOnline->onNetworkFailed(-23);
    EXPECT_EQ(m_Settings.m_Journal, (Journal{"4:1", "4:0"}));
    EXPECT_FALSE(m_pOnline->IsOnline(pz::eContentCatalogs, nullptr));
}

TEST_F(OnlineServicesTest, HttpDetailsListenerIsKept)
{
    struct : qor::IHttpDetailsListener {
    } details;
    EXPECT_TRUE(m_pOnline->GetOffboardDetailsListener().isEmpty());
    m_pOnline->GetOffboardDetails()->SetHttpDetailsListener(qor::Listener<qor::IHttpDetailsListener>(&details));
    EXPECT_EQ(m_pOnline->GetOffboardDetailsListener().getRawPointer(), &details);
    EXPECT_EQ(m_pOnline->GetOffboardListener().getRawPointer(), &m_App);
}

// The token's source and acceptance through the application's calls, and over a token the
// services list issued; every call clears the busy marks and refreshes a valid list at once.
TEST_F(OnlineServicesTest, TokenSourceAndAcceptance)
{
    const qor::String application("app-token");
    const qor::String empty("");
    const struct {
        const char* what;
        const qor::String* token; // null: no token given
        bool listTokenFirst;
        int source;
        int acceptance;
        const char* shown;
        const char* authorization;
        bool told;
    } steps[] = {
        {"application token", &application, false, 2, 0, "app-token", "Authorization: app-token", true},
        {"removed by empty", &empty, false, 0, 2, "", "Authorization: ", true},
        {"application token again", &application, false, 2, 0, "app-token", "Authorization: app-token", true},
        {"removed by null", nullptr, false, 0, 2, "", "Authorization: ", false},
        {"empty over a list token", &empty, true, 1, 1, "", "Authorization: list-token", true},
        {"null over a list token", nullptr, true, 1, 1, "", "Authorization: list-token", false},
        {"application over a list token", &application, true, 2, 0, "app-token", "Authorization: app-token", true},
    };
    EXPECT_EQ(Probe::TokenState(*m_pOnline), std::make_pair(0, 1));
    EXPECT_STREQ(m_pOnline->GetApiToken(), "");
    EXPECT_STREQ(m_pOnline->GetAppAuthorization().GetString(), "Authorization: ");
    m_pOnline->SetAllowConnection(true);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.listTokenFirst)
            Probe::IssueListToken(*m_pOnline, "list-token");
        Probe::SetAudienceCache(*m_pOnline, "cached");
        m_pOnline->SetServiceRestriction(pz::eTraffic, COnlineServicesController::kBusy, true);
        Probe::SetState(*m_pOnline, COnlineServicesController::ServicesListValid);
        m_App.m_Journal.clear();
        qortest::ScopedCaptureLog log;
        m_pOnline->SetApiToken(s.token ? s.token->getConst() : nullptr);
        EXPECT_EQ(Probe::TokenState(*m_pOnline), std::make_pair(s.source, s.acceptance));
        EXPECT_STREQ(m_pOnline->GetApiToken(), s.shown);
        EXPECT_STREQ(m_pOnline->GetAppAuthorization().GetString(), s.authorization);
        EXPECT_STREQ(Probe::AudienceCache(*m_pOnline).GetString(), "") << "emptied on every call";
        EXPECT_EQ(m_pOnline->GetServiceRestrictions(pz::eTraffic) & COnlineServicesController::kBusy, 0u);
        Tick();
        EXPECT_EQ(m_App.m_Journal, s.told ? Journal{"token"} : Journal{});
        EXPECT_EQ(Count(log, "Request services list"), 1u) << "refreshed at once";
        EXPECT_EQ(m_pOnline->GetConnectionState(), 2u);
    }
}

// Base64url segments of JSON web tokens ('-', '_', no padding), written out by hand.
constexpr const char* kJwtHeader = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9";
// {"sub":"u1","aud":"svc.one"}
constexpr const char* kPlainAud = "eyJzdWIiOiJ1MSIsImF1ZCI6InN2Yy5vbmUifQ";
// {"aud" : "  spaced aud  ","x":1}
constexpr const char* kSpacedAud = "eyJhdWQiIDogIiAgc3BhY2VkIGF1ZCAgIiwieCI6MX0";
// {"aud":["first","second"],"iat":1}
constexpr const char* kListAud = "eyJhdWQiOlsiZmlyc3QiLCJzZWNvbmQiXSwiaWF0IjoxfQ";
// {"sub":"nobody"}
constexpr const char* kNoAud = "eyJzdWIiOiJub2JvZHkifQ";
// {"n":"\xFB\xFF\xFE?>","aud":"url-safe"}: the URL-safe letters are needed
constexpr const char* kUrlSafeAud = "eyJuIjoi-__-Pz4iLCJhdWQiOiJ1cmwtc2FmZSJ9";

TEST_F(OnlineServicesTest, TokenAudience)
{
    const auto jwt = [](const char* payload) { return std::string(kJwtHeader) + "." + payload + ".c2lnbmF0dXJl"; };
    const struct {
        const char* what;
        std::string token;
        const char* audience;
    } cases[] = {
        {"64 characters", std::string(64, 'z'), "xq-pellucor-aud"},
        {"64 characters, a JWT's shape", std::string(kJwtHeader) + "." + std::string(63 - 36, 'A'), "xq-pellucor-aud"},
        {"aud", jwt(kPlainAud), "svc.one"},
        {"aud trimmed", jwt(kSpacedAud), "spaced aud"},
        {"aud list", jwt(kListAud), "first"},
        {"no aud", jwt(kNoAud), ""},
        {"URL-safe letters", jwt(kUrlSafeAud), "url-safe"},
        {"padded", jwt((std::string(kPlainAud) + "==").c_str()), "svc.one"},
        {"padded beyond its group", jwt((std::string(kPlainAud) + "===").c_str()), "svc.one"},
        {"not a token", "....", ""},
    };
    EXPECT_STREQ(m_pOnline->GetTokenAud().GetString(), "") << "no token";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qor::String token(c.token.c_str());
        m_pOnline->SetApiToken(token.getConst());
        EXPECT_STREQ(m_pOnline->GetTokenAud().GetString(), c.audience);
    }
    // Computed once per token: a changed text under the same cache answers the cached audience.
    const qor::String token(jwt(kPlainAud).c_str());
    m_pOnline->SetApiToken(token.getConst());
    EXPECT_STREQ(m_pOnline->GetTokenAud().GetString(), "svc.one");
    Probe::ReplaceTokenText(*m_pOnline, jwt(kListAud).c_str());
    EXPECT_STREQ(m_pOnline->GetTokenAud().GetString(), "svc.one");
    // A list token counts as well.
    Probe::IssueListToken(*m_pOnline, std::string(64, 'q').c_str());
    m_pOnline->SetApiToken(nullptr);
    EXPECT_STREQ(m_pOnline->GetTokenAud().GetString(), "xq-pellucor-aud");
}

} // namespace OnlineServicesController_test
} // namespace
