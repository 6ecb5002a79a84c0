#include "support/OnlineServicesFixture.h"
#include "support/OnlineServicesProbe.h"
#include <API/String.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <PayloadWriter/ServiceDataWriter.h>
#include <PayloadWriter/ServicesListWriter.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Utils/AppVariant.h>

#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
namespace OnlineServicesExchange_test {

using Journal = qortest::OnlineJournal;
using Probe = COnlineServicesControllerProbe;
using C = COnlineServicesController;
using payloadwriter::ServicesListReply;
using payloadwriter::ServicesListService;

ServicesListService Service(uint32_t id, std::vector<std::string> urls)
{
    ServicesListService service;
    service.id = id;
    for (const std::string& url : urls)
        // Map version 8 with one item for the map service.
        service.urls.push_back(
            {true, url, id == 1, id == 1 ? std::string("\x03\x08\x08\x1A\x05\x08\x0A\x10\xC8\x01\x04", 11) : std::string()});
    return service;
}

std::string List(std::vector<ServicesListService> services, const char* token = nullptr)
{
    ServicesListReply reply;
    reply.hasToken = token != nullptr;
    reply.token = token ? token : "";
    reply.services = std::move(services);
    return payloadwriter::WriteServicesList(reply);
}

class ServicesListExchange : public qortest::OnlineServicesFixture {
protected:
    void SetUp() override
    {
        m_nVariant = pz::TAppVariant::GetAppVariant();
        pz::TAppVariant::SetAppVariant(pz::TAppVariant::kDefaultVariant);
        OnlineServicesFixture::SetUp();
    }
    void TearDown() override
    {
        m_Gate.Open();
        OnlineServicesFixture::TearDown();
        pz::TAppVariant::SetAppVariant(m_nVariant);
    }
    pz::HTTPConnectionPool& Pool() { return *pz::HTTPConnectionPool::Instance(); }
    // The list path answers 200 with bytes.
    void Serve(const std::string& bytes, const httplib::Headers& headers = {})
    {
        m_ListServer.Reply("/services_list", 200, bytes, headers, "application/octet-stream");
    }
    // Connected, and the first request sent.
    void Connect()
    {
        m_pOnline->SetAllowConnection(true);
        Advance(500);
    }
    // Ticks until the state is reached, then waits until no transfer runs, so that the log and
    // the journals are the test's alone.
    bool Reach(uint32 state)
    {
        const bool reached = qortest::Eventually([&] {
            Tick();
            return m_pOnline->GetConnectionState() == state;
        });
        if (!reached || !qortest::Eventually([&] { return pz::HTTPConnectionPoolProbe::Running(Pool()) == 0; }))
            return false;
        // The application's events are posted: they arrive at the next tick.
        Tick();
        return true;
    }
    // Ticks until the server has seen n requests: retries at once are shots of the next tick.
    bool TickUntilRequests(size_t n)
    {
        return qortest::Eventually([&] {
            Tick();
            return m_ListServer.RequestCount() >= n;
        });
    }
    bool Requests(size_t n)
    {
        return qortest::Eventually([&] { return m_ListServer.RequestCount() >= n; });
    }

    uint32 m_nVariant = 0;
    // Holds the replies of the paths that pass it.
    qortest::Gate m_Gate;
};

TEST_F(ServicesListExchange, RequestCarriesTheVariantTheTagAndNoToken)
{
    const qor::String token("app-token");
    m_pOnline->SetApiToken(token.getConst());
    qortest::ScopedCaptureLog log;
    // Not connected, in flight or valid: nothing goes.
    for (uint32 state : {C::Disconnected, C::RequestingServicesList, C::ServicesListValid}) {
        Probe::SetState(*m_pOnline, state);
        Probe::RequestServicesList(*m_pOnline);
        EXPECT_EQ(m_pOnline->GetConnectionState(), state);
    }
    EXPECT_EQ(Count(log, "Request services list"), 0u);
    Connect();
    ASSERT_TRUE(Requests(1));
    const qortest::SeenRequest seen = m_ListServer.Last();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/services_list");
    EXPECT_EQ(seen.body, std::string("\x03\x08\xFF\xFF\xFF\xFF\x0F\x04", 8));
    EXPECT_EQ(seen.headers.count("If-None-Match"), 1u);
    EXPECT_EQ(seen.Header("If-None-Match"), "\"0\"");
    EXPECT_FALSE(seen.Has("Authorization"));
    EXPECT_EQ(m_pOnline->GetConnectionState(), C::RequestingServicesList);
    const auto lines = log.Matching("> Request services list");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    EXPECT_NE(lines[0].text.find("<SDK><"), std::string::npos);

    // A new request stops the one in flight before it starts.
    Probe::SetState(*m_pOnline, C::Connected);
    Probe::RequestServicesList(*m_pOnline);
    ASSERT_TRUE(Requests(2));
    EXPECT_EQ(pz::HTTPConnectionPoolProbe::Running(Pool()), 1u);
    EXPECT_EQ(m_pOnline->GetConnectionState(), C::RequestingServicesList);
}

TEST_F(ServicesListExchange, ARefusedRequestGoesBackToConnected)
{
    pz::HTTPConnectionPool& pool = Pool();
    uint32 engines = 0, active = 0, waiting = 0;
    pool.GetMaxConnections(engines, active, waiting);
    // One engine, held by another request, and no waiting list.
    pool.SetMaxConnections(1, pz::HTTPConnectionPool::kNoLimit, 0);
    m_ListServer.Silent("/held");
    qortest::EndingHttpObserver held;
    ASSERT_TRUE(pool.MakeRequest(pz::StringA(m_ListServer.Url("/held").c_str()), pz::SafeHttpEngineObserver(&held),
                                 0, 0));
    ASSERT_TRUE(Requests(1));
    Connect();
    EXPECT_EQ(m_pOnline->GetConnectionState(), C::Connected);
    Advance(10000);
    EXPECT_EQ(m_ListServer.RequestCount(), 1u) << "nothing is retried";
    pool.Cancel(0, false, 0, true, true);
    pool.SetMaxConnections(engines, active, waiting);
}

// The tag of a 200 or 304 goes into the next request; a reply without one leaves it; a 304
// applies the list decoded last again.
TEST_F(ServicesListExchange, EntityTagAndNotModified)
{
    Serve(List({Service(7, {"https://r1", "https://r2"})}), {{"ETag", "abc"}});
    Connect();
    ASSERT_TRUE(Reach(C::ServicesListValid));
    EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"abc\"");
    Probe::ChooseUrl(*m_pOnline, pz::eRouting);
    ASSERT_NE(Probe::ServiceTable(*m_pOnline), "7#-1: https://r1 https://r2");

    Serve(List({Service(6, {"https://s"})}));
    ASSERT_TRUE(m_pOnline->Refresh(0));
    ASSERT_TRUE(Reach(C::ServicesListValid));
    ASSERT_EQ(m_ListServer.RequestCount(), 2u);
    EXPECT_EQ(m_ListServer.Last().Header("If-None-Match"), "\"abc\"");
    EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"abc\"") << "no tag, no change";
    EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "6#-1: https://s") << "replaced whole";

    Probe::ChooseUrl(*m_pOnline, pz::eOnlineSearch);
    m_ListServer.HeaderOnly("/services_list", 304, {{"ETag", "def"}});
    ASSERT_TRUE(m_pOnline->Refresh(0));
    ASSERT_TRUE(Reach(C::ServicesListValid));
    EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "6#-1: https://s") << "the same list, its choice reset";
    EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"def\"");
}

// A status other than 200 and 304 that leaves the result at 0 is a failure: step 0, a retry
// after 5 s with tag 0, and no connection reported.
TEST_F(ServicesListExchange, AnErrorStatusIsAFailureLoggedWithItsHeadersAndBody)
{
    m_ListServer.Reply("/services_list", 500, "oops", {{"X-Why", "broken"}, {"Set-Cookie", "session=secret"}});
    Probe::SetIfNoneMatch(*m_pOnline, "If-None-Match: \"abc\"");
    // From a relay step: the failure goes back to step 0 all the same.
    m_ListServer.Reply("/relay/127.0.0.1:" + std::to_string(m_ListServer.Port()) + "/services_list", 500, "oops",
                       {{"X-Why", "broken"}, {"Set-Cookie", "session=secret"}});
    qortest::ScopedCaptureLog log;
    m_pOnline->SetAllowConnection(true);
    Probe::SetFallbackStep(*m_pOnline, 3);
    Advance(500);
    ASSERT_TRUE(Requests(1));
    ASSERT_TRUE(Reach(C::Connected));
    const auto error = log.Matching("> HTTP error: 500");
    ASSERT_EQ(error.size(), 1u);
    EXPECT_EQ(error[0].level, pz::Log::eError);
    EXPECT_EQ(Count(log, "> Response header: X-WHY : broken"), 1u);
    EXPECT_EQ(Count(log, "> Response header: SET-COOKIE : <redacted>"), 1u);
    EXPECT_EQ(Count(log, "secret"), 0u);
    EXPECT_EQ(Count(log, "> Services list dump: b29wcw=="), 1u);
    EXPECT_EQ(Count(log, "status = connected"), 0u);
    EXPECT_EQ(m_App.m_Journal, Journal{});
    EXPECT_EQ(Probe::FallbackStep(*m_pOnline), 0u);
    EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"0\"");
    Advance(4999);
    EXPECT_EQ(m_ListServer.RequestCount(), 1u);
    Advance(1);
    ASSERT_TRUE(Requests(2));
    EXPECT_EQ(m_ListServer.Last().path, "/services_list");
}

// A body that does not decode ends the transfer with -15: step 0, 5 s, the table kept.
TEST_F(ServicesListExchange, AnUndecodableBodyKeepsTheTable)
{
    Serve(List({Service(7, {"https://r1"})}));
    Connect();
    ASSERT_TRUE(Reach(C::ServicesListValid));
    Serve(List({Service(0, {"https://zero"})}));
    qortest::ScopedCaptureLog log;
    ASSERT_TRUE(m_pOnline->Refresh(0));
    ASSERT_TRUE(Reach(C::Connected));
    const auto lines = log.Matching("> Error decoding services list response");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "7#-1: https://r1");
    EXPECT_EQ(Probe::FallbackStep(*m_pOnline), 0u);
    Advance(4999);
    EXPECT_EQ(m_ListServer.RequestCount(), 2u);
    Advance(1);
    EXPECT_TRUE(Requests(3));
}

// The body as the transfer delivers it, a byte at a time: the decoder resumes across chunks.
TEST_F(ServicesListExchange, ABodyInOneBytePiecesIsTheWholeList)
{
    const std::string bytes = List({Service(7, {"https://r1", "https://r2"}), Service(1, {"https://m"})}, "tok");
    Probe::SetState(*m_pOnline, C::RequestingServicesList);
    m_pOnline->HttpHeaderReceived(pz::HttpEngineHeader(pz::StringA("HTTP/1.1 200 OK\r\nETag: t\r\n\r\n"), false));
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(m_pOnline->HttpDataReceived(reinterpret_cast<const signed char*>(bytes.data() + i), 1), 0) << i;
    m_pOnline->HttpRequestCompleted(0);
    Tick();
    EXPECT_EQ(m_pOnline->GetConnectionState(), C::ServicesListValid);
    // The map-service step has chosen the map service's entry in use.
    EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "1#0: https://m, 7#-1: https://r1 https://r2");
    EXPECT_STREQ(m_pOnline->GetAppAuthorization().GetString(), "Authorization: tok");
    EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"t\"");
}

// A 200 whose body ends before the list does (empty, or cut where a close-delimited body ends
// cleanly) is no list: step 0, a retry after 5 s with tag 0, the table and its tag kept.
TEST_F(ServicesListExchange, ABodyCutShortIsAFailure)
{
    const std::string whole = List({Service(6, {"https://s"}), Service(5, {"https://t"})});
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"empty", ""},
        {"without its end key", whole.substr(0, whole.size() - 1)},
        {"inside a record", whole.substr(0, whole.size() / 2)},
    };
    Serve(List({Service(7, {"https://r1"})}));
    Connect();
    ASSERT_TRUE(Reach(C::ServicesListValid));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(c.body, {{"ETag", "cut"}});
        Probe::SetFallbackStep(*m_pOnline, 1);
        Probe::SetState(*m_pOnline, C::ServicesListValid);
        Probe::SetConnectedReported(*m_pOnline, false);
        m_App.m_Journal.clear();
        const size_t before = m_ListServer.RequestCount();
        qortest::ScopedCaptureLog log;
        ASSERT_TRUE(m_pOnline->Refresh(0));
        ASSERT_TRUE(Reach(C::Connected));
        EXPECT_EQ(Count(log, "> Error decoding services list response"), 1u);
        EXPECT_EQ(Count(log, "status = connected"), 0u);
        EXPECT_EQ(m_App.m_Journal, Journal{});
        EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "7#-1: https://r1");
        EXPECT_EQ(Probe::FallbackStep(*m_pOnline), 0u);
        EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"0\"");
        // The retry is the last request of the case: a list that ends it.
        Serve(List({Service(7, {"https://r1"})}));
        Advance(4999);
        EXPECT_EQ(m_ListServer.RequestCount(), before + 1);
        Advance(1);
        ASSERT_TRUE(Reach(C::ServicesListValid));
        EXPECT_EQ(m_ListServer.RequestCount(), before + 2);
        EXPECT_EQ(m_ListServer.Last().Header("If-None-Match"), "\"0\"");
    }
}

// A completion posted before the connection went, or before a newer request started, is stale:
// it neither applies its list nor reports a connection.
TEST_F(ServicesListExchange, AStaleCompletionIsDropped)
{
    // The n-th request's transfer has ended: its completion step waits for the next tick.
    const auto postedNotApplied = [this](size_t n) {
        return qortest::Eventually([&] {
            return m_ListServer.RequestCount() >= n && pz::HTTPConnectionPoolProbe::Running(Pool()) == 0;
        });
    };
    // Each reply waits at the gate until the tick that sent its request has returned: a reply that
    // came within that tick would have its completion applied by it.
    const std::string list = List({Service(7, {"https://r"})});
    m_ListServer.Handle("/services_list", [this, list](const httplib::Request&, httplib::Response& res) {
        m_Gate.Pass();
        res.set_content(list, "application/octet-stream");
    });
    {
        SCOPED_TRACE("the connection went");
        Connect();
        m_Gate.Release();
        ASSERT_TRUE(postedNotApplied(1));
        m_Settings.m_Journal.clear();
        m_pOnline->SetAllowConnection(false);
        Advance(0);
        Tick();
        EXPECT_EQ(m_pOnline->GetConnectionState(), C::Disconnected);
        EXPECT_FALSE(m_pOnline->IsConnected());
        EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "");
        EXPECT_EQ(std::count(m_App.m_Journal.begin(), m_App.m_Journal.end(), "conn1"), 0);
        for (const std::string& event : m_Settings.m_Journal)
            EXPECT_EQ(event.find(":1"), std::string::npos) << event;
        EXPECT_FALSE(m_pOnline->Refresh(0));
    }
    {
        SCOPED_TRACE("a newer request started");
        Connect();
        m_Gate.Release();
        ASSERT_TRUE(postedNotApplied(2));
        m_ListServer.Silent("/services_list");
        Probe::SetState(*m_pOnline, C::Connected);
        Probe::RequestServicesList(*m_pOnline);
        ASSERT_TRUE(Requests(3));
        Advance(0);
        Tick();
        EXPECT_EQ(m_pOnline->GetConnectionState(), C::RequestingServicesList);
        EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "");
        EXPECT_EQ(m_App.m_Journal, Journal{});
    }
}

// Another controller that goes leaves this one's request running.
TEST_F(ServicesListExchange, AnotherControllerThatGoesLeavesTheRequest)
{
    const std::string list = List({Service(7, {"https://r"})});
    m_ListServer.Handle("/services_list", [this, list](const httplib::Request&, httplib::Response& res) {
        m_Gate.Pass();
        res.set_content(list, "application/octet-stream");
    });
    Connect();
    ASSERT_TRUE(qortest::Eventually([&] { return m_Gate.Arrived() == 1; }));
    IOnlineServicesController::Instance(m_Settings).reset();
    m_Gate.Release();
    ASSERT_TRUE(Reach(C::ServicesListValid));
    EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "7#-1: https://r");
    EXPECT_EQ(m_ListServer.RequestCount(), 1u);
}

// A failure that lands after the connection went leaves the state and sends nothing.
TEST_F(ServicesListExchange, AFailureAfterTheConnectionWentChangesNothing)
{
    for (int32 result : {-1, -27}) {
        SCOPED_TRACE(result);
        Probe::SetState(*m_pOnline, C::Disconnected);
        Probe::SetFallbackStep(*m_pOnline, 1);
        Probe::SetIfNoneMatch(*m_pOnline, "If-None-Match: \"abc\"");
        m_pOnline->HttpRequestCompleted(result);
        EXPECT_EQ(m_pOnline->GetConnectionState(), C::Disconnected);
        Advance(10000);
        EXPECT_EQ(m_pOnline->GetConnectionState(), C::Disconnected);
        EXPECT_FALSE(m_pOnline->IsConnected());
        EXPECT_EQ(Probe::FallbackStep(*m_pOnline), 1u);
        EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"abc\"");
        EXPECT_EQ(pz::HTTPConnectionPoolProbe::Running(Pool()), 0u);
        EXPECT_EQ(m_ListServer.RequestCount(), 0u);
    }
}

// Each failure result from each step: the next step, the delay of the retry, where it goes,
// and that it asks with tag 0.
TEST_F(ServicesListExchange, FallbackSteps)
{
    // Each retry ends in a list, so that no request is left running into the next case.
    const std::string relayPath = "/relay/127.0.0.1:" + std::to_string(m_ListServer.Port()) + "/services_list";
    const std::string list = List({Service(7, {"https://r"})});
    for (const std::string& path : {std::string("/services_list"), relayPath, std::string("/custom/services_list")})
        m_ListServer.Reply(path, 200, list);
    const struct {
        int32 result;
        uint32 from;
        bool custom;
        uint32 to;
        int delayMs;
    } cases[] = {
        {-1, 0, false, 1, 0},      {-1, 1, false, 3, 0},     {-1, 3, false, 4, 0},     {-1, 4, false, 2, 5000},
        {-1, 2, false, 2, 5000},   {-42, 0, false, 1, 0},    {-42, 1, false, 3, 0},    {-42, 3, false, 4, 0},
        {-42, 4, false, 2, 5000},  {-24, 0, false, 1, 0},    {-24, 1, false, 2, 5000}, {-24, 3, false, 4, 0},
        {-24, 4, false, 2, 5000},  {-24, 2, false, 2, 5000}, {-1, 1, true, 2, 5000},   {-42, 1, true, 2, 5000},
        {-1, 0, true, 1, 0},       {-15, 3, false, 0, 5000}, {-27, 1, false, 0, 5000}, {-38, 2, false, 0, 5000},
        {-29, 4, false, 0, 5000},
    };
    m_pOnline->SetAllowConnection(true);
    Advance(500);
    ASSERT_TRUE(Reach(C::ServicesListValid));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " from " + std::to_string(c.from) + (c.custom ? " custom" : ""));
        // In flight first, so that the URL's refresh sends nothing.
        Probe::SetState(*m_pOnline, C::RequestingServicesList);
        m_pOnline->SetCustomServicesListUrl(c.custom ? m_ListServer.Url("/custom").c_str() : nullptr);
        Probe::SetFallbackStep(*m_pOnline, c.from);
        Probe::SetIfNoneMatch(*m_pOnline, "If-None-Match: \"abc\"");
        const size_t before = m_ListServer.RequestCount();
        m_pOnline->HttpRequestCompleted(c.result);
        EXPECT_EQ(Probe::FallbackStep(*m_pOnline), c.to);
        EXPECT_EQ(m_pOnline->Verbose(), c.to == 1 || c.to == 4);
        EXPECT_EQ(m_pOnline->GetConnectionState(), C::Connected);
        if (c.delayMs > 0) {
            Advance(c.delayMs - 1);
            EXPECT_EQ(m_ListServer.RequestCount(), before);
        }
        Advance(c.delayMs > 0 ? 1 : 0);
        ASSERT_TRUE(Requests(before + 1));
        const qortest::SeenRequest seen = m_ListServer.Last();
        const std::string expected = c.custom                  ? "/custom/services_list"
                                     : (c.to == 3 || c.to == 4) ? relayPath
                                                                : "/services_list";
        EXPECT_EQ(seen.path, expected);
        EXPECT_EQ(seen.Header("If-None-Match"), "\"0\"");
        ASSERT_TRUE(Reach(C::ServicesListValid));
    }
    // A cancelled request leaves everything to whoever cancelled it.
    Probe::SetState(*m_pOnline, C::RequestingServicesList);
    Probe::SetFallbackStep(*m_pOnline, 3);
    const size_t before = m_ListServer.RequestCount();
    m_pOnline->HttpRequestCompleted(-3);
    Advance(10000);
    EXPECT_EQ(m_pOnline->GetConnectionState(), C::RequestingServicesList);
    EXPECT_EQ(Probe::FallbackStep(*m_pOnline), 3u);
    EXPECT_EQ(m_ListServer.RequestCount(), before);
}

// Through the loopback: three failures walk to the relay and back to 5 s retries; a list
// fetched through the relay is stored in relay form and keeps its step.
TEST_F(ServicesListExchange, FailuresWalkToTheRelayAndAListThereKeepsItsStep)
{
    const std::string host = "127.0.0.1:" + std::to_string(m_ListServer.Port());
    const std::string relayPath = "/relay/" + host + "/services_list";
    // 503 is no connection (-24) for the pool's monitor.
    m_ListServer.Reply("/services_list", 503, "");
    m_pOnline->SetAllowConnection(true);
    Advance(500);
    ASSERT_TRUE(TickUntilRequests(2));
    ASSERT_TRUE(Reach(C::Connected));
    EXPECT_EQ(Probe::FallbackStep(*m_pOnline), 2u) << "-24 goes 0 -> 1 -> 2";
    ASSERT_EQ(m_ListServer.RequestCount(), 2u);
    EXPECT_FALSE(m_pOnline->Verbose());

    // Stored with the relay the list came through, even where the process's has changed since.
    COnlineServicesController::TEndpoints elsewhere = COnlineServicesController::GetEndpoints();
    elsewhere.m_relayUrl = "http://elsewhere.test/";
    COnlineServicesController::SetEndpoints(elsewhere);
    Probe::SetFallbackStep(*m_pOnline, 3);
    m_ListServer.Reply(relayPath, 200, List({Service(7, {"https://far:8443/a/b"})}));
    Advance(5000);
    ASSERT_TRUE(Reach(C::ServicesListValid));
    EXPECT_EQ(m_ListServer.Last().path, relayPath);
    EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "7#-1: " + m_ListServer.Url("/relay/") + "far:8443");
    EXPECT_EQ(Probe::FallbackStep(*m_pOnline), 3u);
    ASSERT_TRUE(m_pOnline->Refresh(0));
    ASSERT_TRUE(Reach(C::ServicesListValid));
    EXPECT_EQ(m_ListServer.Last().path, relayPath);
}

// What the completion applies: the token of the list unless the application has its own (a new
// token, or none, empties the audience cache), the services reachable, connected reported once.
TEST_F(ServicesListExchange, CompletionAppliesTokenServicesAndConnection)
{
    const struct {
        const char* what;
        const char* listToken; // null: the list has none
        bool appToken;
        const char* authorization;
        bool told;
        const char* audience; // the cache after the completion
    } steps[] = {
        {"issued", "t1", false, "Authorization: t1", true, ""},
        {"the same again", "t1", false, "Authorization: t1", false, "cached"},
        {"another", "t2", false, "Authorization: t2", true, ""},
        {"none", nullptr, false, "Authorization: ", true, ""},
        {"none again", nullptr, false, "Authorization: ", false, ""},
        {"the application's wins", "t3", true, "Authorization: app", false, "cached"},
    };
    m_pOnline->SetAllowConnection(true);
    const qor::String app("app");
    bool first = true;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.appToken) {
            // Its refresh finds no valid list.
            Probe::SetState(*m_pOnline, C::Connected);
            m_pOnline->SetApiToken(app.getConst());
            Tick();
        }
        m_App.m_Journal.clear();
        m_Settings.m_Journal.clear();
        Serve(List({Service(7, {"https://r"}), Service(4, {"https://c"})}, s.listToken));
        qortest::ScopedCaptureLog log;
        Probe::SetAudienceCache(*m_pOnline, "cached");
        Probe::SetState(*m_pOnline, C::ServicesListValid);
        ASSERT_TRUE(m_pOnline->Refresh(3));
        EXPECT_EQ(Probe::RefreshRequests(*m_pOnline), std::make_pair(1u << 3, 1u));
        ASSERT_TRUE(Reach(C::ServicesListValid));
        EXPECT_STREQ(Probe::AudienceCache(*m_pOnline).GetString(), s.audience);
        EXPECT_STREQ(m_pOnline->GetAppAuthorization().GetString(), s.authorization);
        EXPECT_EQ(Probe::TokenState(*m_pOnline), s.appToken ? std::make_pair(2, 0)
                                                            : std::make_pair(s.listToken ? 1 : 0, 1));
        Journal expected;
        if (first)
            expected.push_back("conn1");
        if (s.told)
            expected.push_back("token");
        std::sort(m_App.m_Journal.begin(), m_App.m_Journal.end());
        EXPECT_EQ(m_App.m_Journal, expected);
        EXPECT_EQ(Probe::RefreshRequests(*m_pOnline), std::make_pair(0u, 0u)) << "dropped";
        const auto done = log.Matching("<Engine><COnlineServicesController::HttpRequestCompleted> status = connected");
        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].level, pz::Log::eInfo);
        EXPECT_EQ(Count(log, "> Services list finished"), 1u);
        // Every service reachable but those that wait for a usable map version.
        EXPECT_EQ(m_Settings.m_Journal.size(), first ? 29u : 0u);
        EXPECT_EQ(m_pOnline->GetServiceRestrictions(pz::eContentCatalogs), 0u);
        EXPECT_EQ(m_pOnline->GetServiceRestrictions(pz::eRouting), C::kMapVersionUnusable);
        first = false;
    }
}

// Records the order in which the parsers run, and fails the one it is told to.
class ParserJournalController : public COnlineServicesController {
public:
    using COnlineServicesController::COnlineServicesController;
    bool ParseServiceSpecificData_MapService(TService&) override { return Note(1); }
    bool ParseServiceSpecificData_ContentStoreService(TService&) override { return Note(4); }
    bool ParseServiceSpecificData_CredentialService(TService&) override { return Note(22); }
    bool Note(uint32 id)
    {
        m_Order.push_back(id);
        m_bUnlockedOnce = m_bUnlockedOnce || Probe::ReadableElsewhere(*this);
        return id != m_nFailing;
    }
    std::vector<uint32> m_Order;
    // A parser ran while others could read the table.
    bool m_bUnlockedOnce = false;
    uint32 m_nFailing = 0;
};

class ServicesListParsers : public ServicesListExchange {
protected:
    pz::shared_ptr<IOnlineServicesController> Make() override
    {
        return pz::shared_ptr<IOnlineServicesController>(pz::make_shared<ParserJournalController>(m_Settings));
    }
    ParserJournalController& Parsers() { return static_cast<ParserJournalController&>(*m_pOnline); }
};

// The parsers run in id order; one that fails is logged, and the list is not valid: the state
// goes back to Connected and the request is retried from step 0 after 5 s.
TEST_F(ServicesListParsers, RunInIdOrderAndAFailureRetries)
{
    const std::string bytes =
        List({Service(22, {"https://x"}), Service(7, {"https://r"}), Service(4, {"https://c"}), Service(1, {"https://m"})});
    Serve(bytes);
    Connect();
    ASSERT_TRUE(Reach(C::ServicesListValid));
    EXPECT_EQ(Parsers().m_Order, (std::vector<uint32>{1, 4, 22}));
    EXPECT_FALSE(Parsers().m_bUnlockedOnce) << "under the exclusive lock";

    const struct {
        uint32 failing;
        const char* line;
        std::vector<uint32> order;
    } cases[] = {
        {1, "> Fail to parse map service specific data !", {1}},
        {4, "> Fail to parse content store service specific data !", {1, 4}},
        {22, "> Fail to parse credential service specific data !", {1, 4, 22}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        Parsers().m_Order.clear();
        Parsers().m_nFailing = c.failing;
        Probe::SetConnectedReported(*m_pOnline, false);
        Probe::SetFallbackStep(*m_pOnline, 1);
        m_App.m_Journal.clear();
        const size_t before = m_ListServer.RequestCount();
        qortest::ScopedCaptureLog log;
        Probe::SetState(*m_pOnline, C::ServicesListValid);
        ASSERT_TRUE(m_pOnline->Refresh(5));
        ASSERT_TRUE(Reach(C::Connected));
        EXPECT_EQ(Parsers().m_Order, c.order);
        const auto lines = log.Matching(c.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, pz::Log::eError);
        EXPECT_EQ(Count(log, "status = connected"), 0u);
        EXPECT_EQ(m_App.m_Journal, Journal{});
        EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "1#-1: https://m, 4#-1: https://c, 7#-1: https://r, 22#-1: https://x")
            << "applied all the same";
        EXPECT_EQ(Probe::RefreshRequests(*m_pOnline).first, 1u << 5) << "kept for the next list";
        EXPECT_EQ(Probe::FallbackStep(*m_pOnline), 0u);
        EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"0\"");
        Advance(4999);
        EXPECT_EQ(m_ListServer.RequestCount(), before + 1);
        Parsers().m_nFailing = 0;
        Advance(1);
        ASSERT_TRUE(Reach(C::ServicesListValid));
        EXPECT_EQ(m_ListServer.RequestCount(), before + 2);
        EXPECT_EQ(m_App.m_Journal, Journal{"conn1"});
    }
}

// An applied list whose credentials-service URL comes without data has them fetched, under the
// lock the completion holds; they are handed out once the fetch is back.
TEST_F(ServicesListExchange, CredentialsOfAUrlWithoutDataAreFetched)
{
    payloadwriter::CredentialsRecord record;
    record.id = 7;
    record.credentials = {{"k", "v"}};
    record.hasServiceValue = true;
    record.serviceValue = "s";
    ServicesListService fetched = Service(22, {"https://elsewhere"});
    fetched.urls[0].hasData = true;
    fetched.urls[0].data = payloadwriter::WriteCredentialsData({record});
    m_ListServer.Reply("/cred/credentials/get_credentials", 200, List({fetched}), {}, "application/octet-stream");
    Serve(List({Service(22, {m_ListServer.Url("/cred")}), Service(7, {"https://r"})}));
    Connect();
    ASSERT_TRUE(Reach(C::ServicesListValid));
    ASSERT_TRUE(qortest::Eventually([&] {
        Tick();
        return m_pOnline->GetExternalServiceCredentials(7, false) != nullptr;
    }));
    EXPECT_STREQ(m_pOnline->GetExternalServiceCredentials(7, false)->m_strValue1.GetString(), "k");
    const auto requests = m_ListServer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(requests[1].path, "/cred/credentials/get_credentials");
}

// The map step clears the map restriction (here for a custom map-service URL) while the table is
// held exclusively; the SDK settings hear of it once the table is free, so that a listener that
// asks the controller again returns.
TEST_F(ServicesListExchange, AvailabilityNoticesOfTheStepsComeAfterTheTableIsFree)
{
    m_pOnline->SetCustomServiceUrl(pz::eMapService, "https://custom");
    Serve(List({Service(1, {"https://m"}), Service(7, {"https://r"})}));
    Journal heard;
    m_Settings.m_OnChange = [&] {
        // Asked with the table held, the controller would never answer: noted instead.
        if (!Probe::ReadableElsewhere(*m_pOnline)) {
            heard.push_back(m_Settings.m_Journal.back() + " held");
            return;
        }
        const pz::shared_ptr<const pz::StringA> url = m_pOnline->GetServiceURL(pz::eRouting, false);
        heard.push_back(m_Settings.m_Journal.back() + " " + (url ? url->GetString() : "none"));
    };
    Connect();
    ASSERT_TRUE(Reach(C::ServicesListValid));
    m_Settings.m_OnChange = nullptr;
    Journal ofTheMapStep;
    for (const std::string& line : heard)
        if (line.find(" held") != std::string::npos || line.rfind("1:", 0) == 0 || line.rfind("5:", 0) == 0 ||
            line.rfind("7:", 0) == 0)
            ofTheMapStep.push_back(line);
    EXPECT_EQ(ofTheMapStep, (Journal{"1:1 https://r", "7:1 https://r", "5:1 https://r"}));
}

TEST_F(ServicesListExchange, RefreshNotesServicesAndRequestsOnlyAValidList)
{
    EXPECT_FALSE(m_pOnline->Refresh(5));
    EXPECT_EQ(Probe::RefreshRequests(*m_pOnline), std::make_pair(0u, 0u)) << "nothing noted while disconnected";
    Serve(List({Service(7, {"https://r"})}));
    Connect();
    ASSERT_TRUE(Reach(C::ServicesListValid));
    ASSERT_EQ(m_ListServer.RequestCount(), 1u);
    m_ListServer.Silent("/services_list");
    EXPECT_TRUE(m_pOnline->Refresh(5));
    EXPECT_EQ(m_pOnline->GetConnectionState(), C::RequestingServicesList) << "at once";
    ASSERT_TRUE(Requests(2));
    for (uint32 state : {C::Connected, C::RequestingServicesList}) {
        Probe::SetState(*m_pOnline, state);
        EXPECT_TRUE(m_pOnline->Refresh(9));
        EXPECT_TRUE(m_pOnline->Refresh(5));
        EXPECT_TRUE(m_pOnline->Refresh(32));
        EXPECT_TRUE(m_pOnline->Refresh(0));
        EXPECT_EQ(m_pOnline->GetConnectionState(), state);
    }
    EXPECT_EQ(Probe::RefreshRequests(*m_pOnline), std::make_pair((1u << 5) | (1u << 9), 2u));
    Advance(10000);
    EXPECT_EQ(m_ListServer.RequestCount(), 2u) << "the request in flight serves";
}

TEST_F(ServicesListExchange, DelayedRefreshOnceAfterTheFirstDelayOnAValidList)
{
    Serve(List({Service(7, {"https://r"})}), {{"ETag", "abc"}});
    Connect();
    ASSERT_TRUE(Reach(C::ServicesListValid));
    m_ListServer.Silent("/services_list");
    m_pOnline->DelayedRefreshServicesList(5000);
    m_pOnline->DelayedRefreshServicesList(0);
    Advance(4999);
    EXPECT_EQ(m_ListServer.RequestCount(), 1u);
    Advance(1);
    ASSERT_TRUE(Requests(2));
    EXPECT_EQ(m_ListServer.Last().Header("If-None-Match"), "\"0\"") << "the tag is forgotten";
    Advance(10000);
    EXPECT_EQ(m_ListServer.RequestCount(), 2u);

    // One pending in the process: another controller's call meanwhile does nothing.
    const pz::shared_ptr<IOnlineServicesController> made = IOnlineServicesController::Instance(m_Settings);
    auto& other = static_cast<COnlineServicesController&>(*made);
    Probe::SetState(other, C::ServicesListValid);
    Probe::SetState(*m_pOnline, C::ServicesListValid);
    m_pOnline->DelayedRefreshServicesList(5000);
    other.DelayedRefreshServicesList(0);
    Advance(0);
    EXPECT_EQ(other.GetConnectionState(), C::ServicesListValid);
    Advance(5000);
    ASSERT_TRUE(Requests(3));
    EXPECT_EQ(other.GetConnectionState(), C::ServicesListValid);

    // On a list that is not valid when it fires, it does nothing but clear its mark.
    Probe::SetIfNoneMatch(*m_pOnline, "If-None-Match: \"abc\"");
    m_pOnline->DelayedRefreshServicesList(100);
    Advance(100);
    EXPECT_EQ(Probe::IfNoneMatch(*m_pOnline), "If-None-Match: \"abc\"");
    Probe::SetState(*m_pOnline, C::ServicesListValid);
    m_pOnline->DelayedRefreshServicesList(100);
    Advance(100);
    EXPECT_TRUE(Requests(4)) << "the mark was cleared";
}

TEST_F(ServicesListExchange, CustomServicesListUrlRefreshesAndServesTheNextRequest)
{
    Serve(List({Service(7, {"https://r"})}));
    m_ListServer.Reply("/custom/services_list", 200, List({Service(6, {"https://s"})}));
    Connect();
    ASSERT_TRUE(Reach(C::ServicesListValid));
    m_pOnline->SetCustomServicesListUrl(m_ListServer.Url("/custom").c_str());
    ASSERT_TRUE(Reach(C::ServicesListValid));
    ASSERT_EQ(m_ListServer.RequestCount(), 2u);
    EXPECT_EQ(m_ListServer.Last().path, "/custom/services_list");
    EXPECT_EQ(Probe::ServiceTable(*m_pOnline), "6#-1: https://s");
    m_pOnline->SetCustomServicesListUrl(nullptr);
    ASSERT_TRUE(Reach(C::ServicesListValid));
    ASSERT_EQ(m_ListServer.RequestCount(), 3u);
    EXPECT_EQ(m_ListServer.Last().path, "/services_list");
}

} // namespace OnlineServicesExchange_test
} // namespace
