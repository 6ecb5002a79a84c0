#include "support/ApiThreadFixture.h"
#include "support/Eventually.h"
#include "support/HttpTestServer.h"
#include "support/OnlineServicesProbe.h"
#include "support/StartGate.h"
#include <API/String.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <PayloadWriter/ServicesListWriter.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace OnlineServicesControllerThreads_test {

using Proxy = qor::INetworkListener::ProxyDetails;
using qor::INetworkListener;

class QuietSettings : public IOnlineServicesController::IOnlineServiceRestrictionStateListener {
public:
    void OnlineServiceStateChanged(pz::TServicesIDs, bool) override { ++m_nChanges; }
    std::atomic<int> m_nChanges{0};
};

class CountingOffboard : public qor::IOffboardListener {
public:
    void onConnectionStatusUpdated(bool) override { ++m_nReports; }
    void onWorldwideRoadMapSupportDisabled(EReason) override {}
    void onWorldwideRoadMapSupportStatus(EStatus) override {}
    std::atomic<int> m_nReports{0};
};

// A host provider that keeps the listener it is given; its threads call back on their own.
class ThreadedProvider : public qor::INetworkProvider {
public:
    void setListener(INetworkListener* listener) override { m_pListener = listener; }
    int connect() override { return 0; }
    qor::String getPublicIp() override { return qor::String("203.0.113.5"); }
    std::atomic<INetworkListener*> m_pListener{nullptr};
};

using OnlineServicesThreadsTest = qortest::ApiThreadTest;

// The provider reports connections and losses from threads of its own while the API thread
// changes the permission, the provider, the listener and the token, and reads what they give;
// another thread reads the token meanwhile.
TEST_F(OnlineServicesThreadsTest, ProviderCallsFromForeignThreadsWhileTheApiThreadChangesSettings)
{
    QuietSettings settings;
    CountingOffboard app;
    // The services lists asked for meanwhile go to a loopback port that refuses them.
    const COnlineServicesController::TEndpoints endpoints = COnlineServicesController::GetEndpoints();
    COnlineServicesController::TEndpoints refusing;
    refusing.m_servicesUrl = ("http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort())).c_str();
    refusing.m_relayUrl = ("http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort()) + "/").c_str();
    COnlineServicesController::SetEndpoints(refusing);
    const pz::shared_ptr<IOnlineServicesController> made = IOnlineServicesController::Instance(settings);
    COnlineServicesController::SetEndpoints(endpoints);
    auto& online = static_cast<COnlineServicesController&>(*made);
    auto first = std::make_shared<ThreadedProvider>();
    auto second = std::make_shared<ThreadedProvider>();
    online.SetNetworkProvider(qor::Listener<qor::INetworkProvider>(first));
    INetworkListener* listener = first->m_pListener.load();
    ASSERT_EQ(listener, static_cast<INetworkListener*>(&online));
    online.SetAllowConnection(true);

    std::atomic<bool> stop{false};
    std::vector<std::thread> hosts;
    for (int t = 0; t < 3; ++t) {
        hosts.emplace_back([&, t] {
            const Proxy proxies[] = {Proxy(0, qor::String(""), 0), Proxy(1, qor::String("a.test"), 80), Proxy(2, qor::String("b.test"), 1080)};
            for (int i = 0; i < 200 || !stop.load(); ++i) {
                const auto type = static_cast<INetworkListener::ENetworkType>((i + t) % 2);
                if (i % 7 == 3)
                    listener->onNetworkFailed(-23);
                else if (i % 11 == 5)
                    listener->onConnectFinished(-5, type, proxies[0], proxies[0]);
                else
                    listener->onConnectFinished(0, type, proxies[i % 3], proxies[(i + t) % 3]);
                if (i % 13 == 0)
                    COnlineServicesControllerProbe::SetConnectedReported(online, true);
            }
        });
    }
    const std::string jwt = "eyJhbGciOiJub25lIn0.eyJhdWQiOiJ0aHJlYWRzIn0.";
    const qor::String tokens[] = {qor::String(std::string(64, 'k').c_str()), qor::String(jwt.c_str()),
                                  qor::String("")};
    // A reader of the token beside the API thread's changes of it: each text it gets is whole.
    hosts.emplace_back([&] {
        for (int i = 0; i < 200 || !stop.load(); ++i) {
            const std::string token = online.GetApiToken();
            EXPECT_TRUE(token.empty() || token == std::string(64, 'k') || token == jwt) << token;
            (void)online.GetAppAuthorization();
            (void)online.GetTokenAud();
        }
    });
    for (int i = 0; i < 300; ++i) {
        online.SetAllowConnection(i % 5 != 0);
        if (i % 17 == 0)
            online.SetNetworkProvider(qor::Listener<qor::INetworkProvider>(i % 2 ? first : second));
        online.SetOffboardListener(qor::Listener<qor::IOffboardListener>(i % 3 ? &app : nullptr));
        online.SetApiToken(tokens[i % 3].getConst());
        (void)online.GetTokenAud();
        (void)online.GetAppAuthorization();
        (void)online.GetApiToken();
        pz::StringA host;
        uint32 port = 0;
        const int kind = online.GetProxyInfo(host, port);
        EXPECT_TRUE(kind == 0 || kind == 1 || kind == 2) << kind;
        (void)online.GetPublicIp();
        (void)online.IsConnected();
        (void)online.GetNetworkType();
        (void)online.GetServiceRestrictions(pz::eMapService);
        Tick();
    }
    stop = true;
    for (std::thread& h : hosts)
        h.join();
    online.SetAllowConnection(false);
    online.onNetworkFailed(-23);
    EXPECT_FALSE(online.IsConnected());
    EXPECT_FALSE(COnlineServicesControllerProbe::ConnectedReported(online));
    online.SetNetworkProvider(qor::Listener<qor::INetworkProvider>());
    Tick();
}

// The pool calls its monitor on transfer threads: a controller destroyed while requests run is
// taken off the pool first, and the requests that follow do not reach it.
TEST_F(OnlineServicesThreadsTest, AControllerGoneWhileRequestsRunIsNotCalledAgain)
{
    qortest::HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Trickle("/slow", 5, 1, "piece");
    pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance();
    ASSERT_NE(pool, nullptr);
    struct Ending : pz::HttpEngineObserver {
        void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
        int32 HttpDataReceived(const signed char*, uint32) override { return 0; }
        void HttpRequestCompleted(int32) override { ++m_nDone; }
        std::atomic<int> m_nDone{0};
    } requests;
    const pz::StringA url(server.Url("/slow").c_str());
    QuietSettings settings;
    for (int round = 0; round < 4; ++round) {
        pz::shared_ptr<IOnlineServicesController> made = IOnlineServicesController::Instance(settings);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(pool->MakeRequest(url, pz::SafeHttpEngineObserver(&requests), 0, 0));
        std::thread gone([&made] { made.reset(); });
        gone.join();
    }
    ASSERT_TRUE(qortest::Eventually([&] { return requests.m_nDone.load() == 16; }, 20000));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(pool->MakeRequest(url, pz::SafeHttpEngineObserver(&requests), 0, 0));
    ASSERT_TRUE(qortest::Eventually([&] { return requests.m_nDone.load() == 18; }, 20000));
    server.Stop();
}

// Lists arrive on transfer threads, each with a tag and a token of its own, while the API thread
// refreshes and ticks and another thread reads the tag line and the token they set.
TEST_F(OnlineServicesThreadsTest, ListsOnTransferThreadsWhileTheApiThreadRefreshes)
{
    qortest::HttpTestServer server;
    ASSERT_TRUE(server.Start());
    std::atomic<int> served{0};
    server.Handle("/services_list", [&](const httplib::Request&, httplib::Response& res) {
        const int n = ++served;
        payloadwriter::ServicesListReply reply;
        reply.hasToken = true;
        reply.token = "token-" + std::to_string(n % 3);
        payloadwriter::ServicesListService service;
        service.id = 7;
        service.urls.push_back({true, "https://r" + std::to_string(n), false, std::string()});
        reply.services.push_back(service);
        res.set_header("ETag", std::to_string(n));
        res.set_content(payloadwriter::WriteServicesList(reply), "application/octet-stream");
    });
    const COnlineServicesController::TEndpoints endpoints = COnlineServicesController::GetEndpoints();
    COnlineServicesController::TEndpoints loopback;
    loopback.m_servicesUrl = server.Url("").c_str();
    loopback.m_relayUrl = server.Url("/relay/").c_str();
    COnlineServicesController::SetEndpoints(loopback);
    QuietSettings settings;
    const pz::shared_ptr<IOnlineServicesController> made = IOnlineServicesController::Instance(settings);
    COnlineServicesController::SetEndpoints(endpoints);
    auto& online = static_cast<COnlineServicesController&>(*made);
    COnlineServicesControllerProbe::SetFallbackStep(online, 0);
    online.SetAllowConnection(true);
    COnlineServicesControllerProbe::RequestServicesList(online);

    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::string line = online.SentHeader(0).GetString();
            EXPECT_EQ(line.rfind("If-None-Match: \"", 0), 0u) << line;
            const std::string authorization = online.GetAppAuthorization().GetString();
            EXPECT_EQ(authorization.rfind("Authorization: ", 0), 0u) << authorization;
            (void)online.GetTokenAud();
        }
    });
    // The limit only bounds a failing run.
    for (int i = 0; i < 20000 && served.load() < 20; ++i) {
        online.Refresh(static_cast<uint32>(i % 40));
        if (i % 2)
            online.DelayedRefreshServicesList(0);
        Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stop = true;
    reader.join();
    EXPECT_GE(served.load(), 20);
    online.SetAllowConnection(false);
    Tick();
    server.Stop();
}

// First lookups of a service with many URLs race on 8 threads: every one answers the entry that
// was stored, round after round.
TEST_F(OnlineServicesThreadsTest, RacingFirstLookupsAllAnswerTheStoredUrl)
{
    const COnlineServicesController::TEndpoints endpoints = COnlineServicesController::GetEndpoints();
    COnlineServicesController::TEndpoints refusing;
    refusing.m_servicesUrl = ("http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort())).c_str();
    refusing.m_relayUrl = ("http://127.0.0.1:" + std::to_string(qortest::ClosedLoopbackPort()) + "/").c_str();
    COnlineServicesController::SetEndpoints(refusing);
    QuietSettings settings;
    const pz::shared_ptr<IOnlineServicesController> made = IOnlineServicesController::Instance(settings);
    COnlineServicesController::SetEndpoints(endpoints);
    auto& online = static_cast<COnlineServicesController&>(*made);
    using Probe = COnlineServicesControllerProbe;
    online.SetAllowConnection(true);
    Probe::SetState(online, COnlineServicesController::ServicesListValid);
    std::vector<std::string> urls;
    for (int i = 0; i < 64; ++i)
        urls.push_back("https://s" + std::to_string(i));
    Probe::SetServices(online, {{pz::eOnlineSearch, urls}});
    constexpr int kThreads = 8;
    int mismatches = 0;
    for (int round = 0; round < 200; ++round) {
        Probe::SetChosenUrl(online, pz::eOnlineSearch, -1);
        qortest::StartGate gate(kThreads);
        std::vector<std::string> answers(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                gate.Arrive();
                const pz::shared_ptr<const pz::StringA> url = online.GetServiceURL(pz::eOnlineSearch, false);
                answers[t] = url ? url->GetString() : "<none>";
            });
        for (std::thread& thread : threads)
            thread.join();
        const int32 chosen = Probe::ChosenUrl(online, pz::eOnlineSearch);
        ASSERT_GE(chosen, 0);
        for (const std::string& answer : answers)
            mismatches += answer != urls[static_cast<size_t>(chosen)];
    }
    EXPECT_EQ(mismatches, 0);
    online.SetAllowConnection(false);
    Tick();
}

} // namespace OnlineServicesControllerThreads_test
} // namespace
