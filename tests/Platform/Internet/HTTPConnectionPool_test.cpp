// The HTTP pool over loopback servers: admission by type, parking, host affinity, limits,
// cancellation, the monitor, owned observers, and callbacks never under the main lock.
#include "support/CaptureLog.h"
#include "support/Eventually.h"
#include "support/HttpPoolProbe.h"
#include "support/HttpTestServer.h"
#include "support/PlatformFixture.h"
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Utils/Platform.h>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>


namespace {
namespace HTTPConnectionPool_test {

namespace {

using pz::HTTPConnectionPool;
using pz::HTTPConnectionPoolProbe;
using pz::SafeHttpEngineObserver;
using pz::StringA;
using qortest::Gate;

constexpr uint32_t kNoLimit = HTTPConnectionPool::kNoLimit;

// Records what reaches it; the destructor counts itself in deaths.
class Probe : public pz::HttpEngineObserver {
public:
    explicit Probe(std::atomic<int>* deaths = nullptr) : m_pDeaths(deaths) {}
    ~Probe() override
    {
        if (m_pDeaths)
            ++*m_pDeaths;
    }
    void HttpHeaderReceived(const pz::HttpEngineHeader&) override {}
    int32 HttpDataReceived(const signed char* data, uint32 count) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Body.append(reinterpret_cast<const char*>(data), count);
        return 0;
    }
    void HttpRequestCompleted(int32) override {}
    void HttpRequestCompleted(int32 result, const char* message) override
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Results.push_back(result);
            m_Message = message;
            m_Thread = pthread_self();
        }
        if (m_OnComplete)
            m_OnComplete(result);
        ++m_nDone;
    }
    int Done() const { return m_nDone.load(); }
    int32 Result() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Results.empty() ? 1 : m_Results.back();
    }
    std::string Message() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Message;
    }
    std::string Body() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Body;
    }
    pthread_t Thread() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Thread;
    }

    std::function<void(int32)> m_OnComplete;

private:
    std::atomic<int>* m_pDeaths;
    mutable std::mutex m_Mutex;
    std::vector<int32> m_Results;
    std::string m_Message;
    std::string m_Body;
    pthread_t m_Thread = 0;
    std::atomic<int> m_nDone{0};
};

class Monitor : public HTTPConnectionPool::IRequestMonitor {
public:
    StringA RequestComplete(const char* host, int32& result, uint32, uint32 status, bool noElapsed) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Calls.push_back({host, result, status, noElapsed});
        return StringA(m_Moves.count(host) ? m_Moves[host].c_str() : "");
    }
    void RequestHeaderComplete(const char*, uint32, const pz::HttpEngineHeader&) override
    {
        ++m_nHeaders;
        if (m_OnHeader)
            m_OnHeader();
    }
    // Runs under the pool's main lock, as an engine is about to start url.
    StringA GetHostName(const char* url) override
    {
        if (m_OnHostName)
            m_OnHostName(url);
        return HTTPConnectionPool::GetHostName(url, false, 0);
    }

    struct Call {
        std::string host;
        int32 result;
        uint32 status;
        bool noElapsed;
    };
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Calls;
    }
    std::map<std::string, std::string> m_Moves; // origin -> origin to re-run on
    std::function<void(const char*)> m_OnHostName;
    std::function<void()> m_OnHeader; // on the transfer thread
    std::atomic<int> m_nHeaders{0};

private:
    std::mutex m_Mutex;
    std::vector<Call> m_Calls;
};

class HttpPool : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        for (auto& s : m_Servers) {
            ASSERT_TRUE(s.Start());
            s.Reply("/fast", 200, "ok");
            s.Reply("/unavailable", 503, "");
        }
    }
    void TearDown() override
    {
        for (auto& g : m_Gates)
            g.second->Open();
        m_pPool.reset();
        for (auto& s : m_Servers)
            s.Stop();
        m_Probes.clear();
        PlatformTest::TearDown();
    }

    HTTPConnectionPool& MakePool(uint32_t engines, uint32_t active, uint32_t waiting)
    {
        m_pPool.reset(new HTTPConnectionPool(5));
        m_pPool->SetMaxConnections(engines, active, waiting);
        return *m_pPool;
    }
    // A path of server s that holds each request at its own gate.
    Gate& Hold(const std::string& path, int s = 0)
    {
        auto& g = m_Gates[std::to_string(s) + path];
        if (!g) {
            g = std::make_unique<Gate>();
            Gate* raw = g.get();
            m_Servers[s].Handle(path, [raw](const httplib::Request&, httplib::Response& res) {
                raw->Pass();
                res.set_content("held", "text/plain");
            });
        }
        return *g;
    }
    StringA Url(const std::string& path, int s = 0) const { return StringA(m_Servers[s].Url(path).c_str()); }
    Probe& NewProbe()
    {
        m_Probes.push_back(std::make_unique<Probe>());
        return *m_Probes.back();
    }
    bool Get(Probe& p, const std::string& path, uint32 type = 0, size_t tag = 0, int s = 0)
    {
        return m_pPool->MakeRequest(Url(path, s), SafeHttpEngineObserver(&p), type, tag);
    }
    // Until at most running engines are busy or finishing.
    bool Settle(size_t running = 0)
    {
        return qortest::Eventually([&] { return HTTPConnectionPoolProbe::Running(*m_pPool) <= running; });
    }

    qortest::HttpTestServer m_Servers[4];
    std::map<std::string, std::unique_ptr<Gate>> m_Gates;
    std::deque<std::unique_ptr<Probe>> m_Probes; // outlive the pool
    std::unique_ptr<HTTPConnectionPool> m_pPool;
};

class HttpPoolUrls : public qortest::PlatformTest {};

TEST_F(HttpPoolUrls, HostNamesAndSchemes)
{
    struct Case {
        const char* url;
        bool strip;
        uint32 skip;
        const char* host;
    } cases[] = {
        {"s://h/p/q", true, 1, "h/p"},
        {"s://h/p/q", false, 0, "s://h"},
        {"https://a.b:8080/x?y=/z", false, 0, "https://a.b:8080"},
        {"https://a.b:8080/x?y=/z", true, 0, "a.b:8080"},
        {"s://h/p/q", true, 5, "h/p/q"},
        {"plain", false, 0, "plain"},
        {"plain", true, 2, "plain"},
        {"h/p", true, 0, "h"},
        {"", false, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(HTTPConnectionPool::GetHostName(c.url, c.strip, c.skip).GetString(), c.host)
            << c.url << " " << c.strip << " " << c.skip;
    EXPECT_STREQ(HTTPConnectionPool::GetSSLUrl("http://h/p").GetString(), "https://h/p");
    EXPECT_STREQ(HTTPConnectionPool::GetSSLUrl("h/p").GetString(), "https://h/p");
    EXPECT_STREQ(HTTPConnectionPool::GetPlainUrl("h/p").GetString(), "http://h/p");
    EXPECT_STREQ(HTTPConnectionPool::GetPlainUrl("https://h/p").GetString(), "http://h/p");
}

TEST_F(HttpPoolUrls, NetworkAndConnectionErrors)
{
    for (int32 code = -50; code <= 0; ++code) {
        const bool network = code == -42 || code == -31 || code == -30 || code == -29 || code == -27 ||
                             code == -26 || code == -24 || code == -23;
        const bool connection = code == -31 || code == -30 || code == -24;
        EXPECT_EQ(HTTPConnectionPool::IsNetworkError(code), network) << code;
        EXPECT_EQ(HTTPConnectionPool::IsConnectionError(code), connection) << code;
    }
}

// A weak reference that expired yields nothing, never a stale pointer, and is no longer valid.
TEST_F(HttpPoolUrls, SafeObserverIsValidWhilePlainOrAlive)
{
    {
        Probe plain;
        EXPECT_FALSE(SafeHttpEngineObserver().IsValid());
        SafeHttpEngineObserver byPointer(&plain);
        EXPECT_TRUE(byPointer.IsValid());
        EXPECT_FALSE(byPointer.IsWeak());
        pz::shared_ptr<pz::HttpEngineObserver> shared = pz::make_shared<Probe>();
        SafeHttpEngineObserver byWeak(shared);
        EXPECT_TRUE(byWeak.IsValid());
        EXPECT_TRUE(byWeak.IsWeak());
        EXPECT_EQ(byWeak.GetPlain(), nullptr);
        const void* identity = shared.get();
        shared.reset();
        EXPECT_FALSE(byWeak.IsValid());
        pz::shared_ptr<pz::HttpEngineObserver> hold;
        EXPECT_EQ(byWeak.Lock(hold), nullptr);
        EXPECT_EQ(byWeak.GetIdentity(), identity);
    }
}

// A pool that goes short of memory still deletes every engine it made (two here, one of them
// used twice): the heap grows by what a pool deleted in plenty leaves, no more.
TEST_F(HttpPool, APoolGoingShortOfMemoryLeavesNoEngine)
{
    int cycle = 0;
    // The heap's growth over one pool whose delete meets the fault plan (none for k = 0).
    const auto growth = [&](uint64 k, uint64& refused) {
        const long before = Mem()->GetCurrentAllocSize();
        HTTPConnectionPool* pool = new HTTPConnectionPool(5);
        pool->SetMaxConnections(2, kNoLimit, kNoLimit);
        const std::string held = "/held" + std::to_string(cycle++);
        Gate& gate = Hold(held);
        Probe first, second;
        EXPECT_TRUE(pool->MakeRequest(Url(held), SafeHttpEngineObserver(&first), 0, 1));
        EXPECT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 1; }));
        EXPECT_TRUE(pool->MakeRequest(Url("/fast"), SafeHttpEngineObserver(&second), 0, 2));
        EXPECT_TRUE(qortest::Eventually([&] { return second.Done() == 1; }));
        gate.Open();
        EXPECT_TRUE(qortest::Eventually([&] { return first.Done() == 1; }));
        {
            // Twice: the memory manager tries a refused request once more.
            pz::MemMgr::PFaultPlan plan = k ? qortest::ScopedHeapFaults::Kth(k) : qortest::ScopedHeapFaults::AtLeast(~0ul);
            plan.count = 2;
            qortest::ScopedHeapFaults faults(plan);
            delete pool;
            refused = faults.Refused();
        }
        return Mem()->GetCurrentAllocSize() - before;
    };
    uint64 none = 0;
    growth(0, none);
    uint64 refused = 1;
    for (uint64 k = 1; refused; ++k) {
        const long plenty = growth(0, none);
        EXPECT_EQ(growth(k, refused), plenty) << k;
    }
}

// With (5, 2, 20) a third request of one type waits though an engine is idle, and starts when
// one of the two ends; type 0 is limited like any other.
TEST_F(HttpPool, ThirdRequestOfATypeWaitsThoughAnEngineIsIdle)
{
    HTTPConnectionPool& pool = MakePool(5, 2, 20);
    ASSERT_TRUE(pool.RegisterRequestType(7));
    EXPECT_FALSE(pool.RegisterRequestType(7));
    // Three engines made busy by other types, then idle again.
    Gate& warm = Hold("/warm");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Get(NewProbe(), "/warm", i == 2 ? 0 : 7, 100 + i, 0));
    ASSERT_TRUE(qortest::Eventually([&] { return warm.Arrived() == 3; }));
    warm.Release(3);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(HTTPConnectionPoolProbe::Engines(pool), 3u);

    Gate& gate = Hold("/hold");
    Probe& a = NewProbe();
    Probe& b = NewProbe();
    Probe& c = NewProbe();
    ASSERT_TRUE(Get(a, "/hold", 0, 1));
    ASSERT_TRUE(Get(b, "/hold", 0, 2));
    ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 2; }));
    ASSERT_TRUE(Get(c, "/hold", 0, 3));
    EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 1u) << "parked beside an idle engine";
    gate.Release();
    ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 3; })) << "started when one ended";
    EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 0u);
    gate.Open();
    ASSERT_TRUE(qortest::Eventually([&] { return a.Done() + b.Done() + c.Done() == 3; }));
    EXPECT_EQ(a.Result() | b.Result() | c.Result(), 0);
}

// Admission: an unregistered type is refused; the waiting list holds 20 and refuses the 21st;
// Cancel by type tells every parked match before it returns and cancels the running ones.
TEST_F(HttpPool, AdmissionByTypeAndTheBoundedWaitingList)
{
    HTTPConnectionPool& pool = MakePool(5, 2, 20);
    Probe& stranger = NewProbe();
    EXPECT_FALSE(Get(stranger, "/fast", 99));
    ASSERT_TRUE(pool.RegisterRequestType(8));

    Gate& gate = Hold("/hold");
    std::vector<Probe*> running, parked, other;
    for (int i = 0; i < 4; ++i) {
        Probe* p = &NewProbe();
        (i < 2 ? running : other).push_back(p);
        ASSERT_TRUE(Get(*p, "/hold", i < 2 ? 0 : 8));
    }
    ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 4; }));
    // Both types at their limit of 2, one engine idle: 18 of type 0 and 2 of type 8 wait.
    for (int i = 0; i < 20; ++i) {
        Probe* p = &NewProbe();
        (i < 18 ? parked : other).push_back(p);
        ASSERT_TRUE(Get(*p, "/hold", i < 18 ? 0 : 8)) << i;
    }
    EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 20u);
    Probe& twentyFirst = NewProbe();
    EXPECT_FALSE(Get(twentyFirst, "/hold"));

    pool.Cancel(0, false, 0, true, false);
    for (Probe* p : parked) {
        EXPECT_EQ(p->Done(), 1) << "told before Cancel returned";
        EXPECT_EQ(p->Result(), -3);
        EXPECT_EQ(p->Message(), "User cancel");
    }
    for (Probe* p : running) {
        ASSERT_TRUE(qortest::Eventually([&] { return p->Done() == 1; }));
        EXPECT_EQ(p->Result(), -3);
    }
    gate.Open();
    for (Probe* p : other) {
        ASSERT_TRUE(qortest::Eventually([&] { return p->Done() == 1; }));
        EXPECT_EQ(p->Result(), 0) << "another type is left alone, its parked ones started later";
    }
    EXPECT_EQ(stranger.Done() + twentyFirst.Done(), 0);
    EXPECT_EQ(m_Servers[0].RequestCount(), 6u);
}

// Suspended restrictions: nothing waits for its type, and the waiting list has no bound.
TEST_F(HttpPool, SuspendedRestrictionsParkNothingForType)
{
    HTTPConnectionPool& pool = MakePool(5, kNoLimit, kNoLimit);
    Gate& gate = Hold("/hold");
    std::vector<Probe*> probes;
    for (int i = 0; i < 5; ++i) {
        probes.push_back(&NewProbe());
        ASSERT_TRUE(Get(*probes.back(), "/hold"));
    }
    ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 5; }));
    EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 0u);
    for (int i = 0; i < 40; ++i) {
        probes.push_back(&NewProbe());
        ASSERT_TRUE(Get(*probes.back(), "/fast"));
    }
    EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 40u) << "all five engines are busy";
    gate.Open();
    for (Probe* p : probes) {
        ASSERT_TRUE(qortest::Eventually([&] { return p->Done() == 1; }));
        EXPECT_EQ(p->Result(), 0);
    }
}

// Host affinity: a host goes back to the idle engine that served it, even behind another idle
// one; below the limit a new host gets a new engine; at the limit the front idle engine.
// An engine is known by its transfer thread, which it keeps for life.
TEST_F(HttpPool, HostsReturnToTheirEngines)
{
    HTTPConnectionPool& pool = MakePool(5, kNoLimit, kNoLimit);
    Gate& ga = Hold("/hold", 0);
    Gate& gb = Hold("/hold", 1);
    Probe& a1 = NewProbe();
    Probe& b1 = NewProbe();
    ASSERT_TRUE(Get(a1, "/hold", 0, 0, 0));
    ASSERT_TRUE(Get(b1, "/hold", 0, 0, 1));
    ASSERT_TRUE(qortest::Eventually([&] { return ga.Arrived() == 1 && gb.Arrived() == 1; }));
    ga.Release();
    ASSERT_TRUE(qortest::Eventually([&] { return a1.Done() == 1; }));
    ASSERT_TRUE(Settle(1));
    gb.Release(); // B's engine finishes last: it stands first among the idle ones
    ASSERT_TRUE(qortest::Eventually([&] { return b1.Done() == 1; }));
    ASSERT_TRUE(Settle());
    ASSERT_FALSE(pthread_equal(a1.Thread(), b1.Thread()));

    Probe& a2 = NewProbe();
    ASSERT_TRUE(Get(a2, "/fast", 0, 0, 0));
    ASSERT_TRUE(qortest::Eventually([&] { return a2.Done() == 1; }));
    EXPECT_TRUE(pthread_equal(a2.Thread(), a1.Thread())) << "the engine that served A, though not first";
    ASSERT_TRUE(Settle());

    Probe& c1 = NewProbe();
    ASSERT_TRUE(Get(c1, "/fast", 0, 0, 2));
    ASSERT_TRUE(qortest::Eventually([&] { return c1.Done() == 1; }));
    EXPECT_FALSE(pthread_equal(c1.Thread(), a1.Thread()));
    EXPECT_FALSE(pthread_equal(c1.Thread(), b1.Thread())) << "a new engine below the limit";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(HTTPConnectionPoolProbe::Engines(pool), 3u);

    pool.SetMaxConnections(3, kNoLimit, kNoLimit);
    Probe& d1 = NewProbe();
    ASSERT_TRUE(Get(d1, "/fast", 0, 0, 3));
    ASSERT_TRUE(qortest::Eventually([&] { return d1.Done() == 1; }));
    EXPECT_TRUE(pthread_equal(d1.Thread(), c1.Thread())) << "at the limit: the front idle engine";
    EXPECT_EQ(HTTPConnectionPoolProbe::Engines(pool), 3u);
}

// A request made while the only engine of its host is still telling its observer the result
// takes that engine, and its warm connection, once it is free, rather than opening a second one;
// an observer that keeps its engine for long holds the request back for a moment only.
TEST_F(HttpPool, RequestDuringACompletionWaitsForThatEngineBriefly)
{
    // The quick case waits up to 10 s, so that an engine slowed by a loaded machine (or a
    // sanitizer) is still free in time; the long one keeps the pool's own bound.
    struct Case {
        int holdMs; // how long the first completion goes on once the second request waits
        uint32 waitMs;
        size_t engines;
        bool sameThread;
    } cases[] = {{0, 10000, 1u, true}, {400, 2, 2u, false}};
    for (const Case& c : cases) {
        HTTPConnectionPool& pool = MakePool(5, kNoLimit, kNoLimit);
        HTTPConnectionPoolProbe::SetHandOffWait(pool, c.waitMs);
        Probe& first = NewProbe();
        Probe& second = NewProbe();
        std::atomic<bool> inCompletion{false};
        first.m_OnComplete = [&](int32) {
            inCompletion = true;
            // Until the second request waits for this engine (a pool that does not wait: 1 s).
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (HTTPConnectionPoolProbe::HandOffWaiters(pool) == 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
        };
        ASSERT_TRUE(Get(first, "/fast"));
        ASSERT_TRUE(qortest::Eventually([&] { return inCompletion.load(); }));
        ASSERT_TRUE(Get(second, "/fast")) << c.holdMs;
        ASSERT_TRUE(qortest::Eventually([&] { return second.Done() == 1; })) << c.holdMs;
        if (c.holdMs) {
            EXPECT_EQ(first.Done(), 0) << "served while the long completion still ran";
        }
        ASSERT_TRUE(qortest::Eventually([&] { return first.Done() == 1; }));
        ASSERT_TRUE(Settle());
        EXPECT_EQ(first.Result() | second.Result(), 0);
        EXPECT_EQ(HTTPConnectionPoolProbe::Engines(pool), c.engines) << c.holdMs;
        EXPECT_EQ(pthread_equal(first.Thread(), second.Thread()) != 0, c.sameThread) << c.holdMs;
    }
}

// A parked request whose type is at its limit is passed over for a later one of another type,
// and keeps its place.
TEST_F(HttpPool, ParkedRequestAtItsLimitKeepsItsPlace)
{
    HTTPConnectionPool& pool = MakePool(2, 1, 20);
    ASSERT_TRUE(pool.RegisterRequestType(7));
    ASSERT_TRUE(pool.RegisterRequestType(8));
    Gate& gx = Hold("/x");
    Gate& gy = Hold("/y");
    Probe& x1 = NewProbe();
    Probe& y1 = NewProbe();
    Probe& x2 = NewProbe();
    Probe& y2 = NewProbe();
    ASSERT_TRUE(Get(x1, "/x", 7));
    ASSERT_TRUE(Get(y1, "/y", 8));
    ASSERT_TRUE(qortest::Eventually([&] { return gx.Arrived() == 1 && gy.Arrived() == 1; }));
    ASSERT_TRUE(Get(x2, "/x", 7));
    ASSERT_TRUE(Get(y2, "/fast", 8));
    EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 2u);
    gy.Release();
    ASSERT_TRUE(qortest::Eventually([&] { return y2.Done() == 1; }));
    EXPECT_EQ(y2.Result(), 0);
    EXPECT_EQ(x2.Done(), 0);
    EXPECT_EQ(gx.Arrived(), 1);
    EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 1u);
    gx.Release(2);
    ASSERT_TRUE(qortest::Eventually([&] { return x2.Done() == 1; }));
    EXPECT_EQ(x2.Result(), 0);
}

// A lowered limit destroys each surplus engine as it finishes, without taking parked requests
// onto it: the parked one runs on the engine that remains.
TEST_F(HttpPool, LoweredLimitRetiresSurplusEnginesAsTheyFinish)
{
    HTTPConnectionPool& pool = MakePool(5, kNoLimit, kNoLimit);
    Gate* gates[3] = {&Hold("/h0"), &Hold("/h1"), &Hold("/h2")};
    Probe* held[3];
    for (int i = 0; i < 3; ++i) {
        held[i] = &NewProbe();
        ASSERT_TRUE(Get(*held[i], "/h" + std::to_string(i)));
    }
    ASSERT_TRUE(
        qortest::Eventually([&] { return gates[0]->Arrived() + gates[1]->Arrived() + gates[2]->Arrived() == 3; }));
    pool.SetMaxConnections(1, kNoLimit, kNoLimit);
    EXPECT_EQ(HTTPConnectionPoolProbe::Engines(pool), 3u) << "busy engines stay";
    Probe& parked = NewProbe();
    ASSERT_TRUE(Get(parked, "/fast"));
    for (int i = 0; i < 2; ++i) {
        gates[i]->Release();
        ASSERT_TRUE(qortest::Eventually([&] { return held[i]->Done() == 1; }));
        ASSERT_TRUE(qortest::Eventually([&] { return HTTPConnectionPoolProbe::Engines(pool) == 2u - i; }));
        EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 1u);
    }
    gates[2]->Release();
    ASSERT_TRUE(qortest::Eventually([&] { return parked.Done() == 1; }));
    EXPECT_EQ(parked.Result(), 0);
    EXPECT_TRUE(pthread_equal(parked.Thread(), held[2]->Thread()));
    EXPECT_EQ(HTTPConnectionPoolProbe::Engines(pool), 1u);
}

// An observer that cancels everything with wait from its own completion does not wait for its
// own engine; the other running request is over when Cancel returns.
TEST_F(HttpPool, CancelWithWaitFromACompletionSkipsItsOwnEngine)
{
    HTTPConnectionPool& pool = MakePool(5, kNoLimit, kNoLimit);
    Gate& gate = Hold("/hold");
    Probe& other = NewProbe();
    ASSERT_TRUE(Get(other, "/hold"));
    ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 1; }));
    Probe& self = NewProbe();
    std::atomic<int> otherDoneAtReturn{-1};
    self.m_OnComplete = [&](int32) {
        pool.Cancel(0, true, 0, true, true);
        otherDoneAtReturn = other.Done();
    };
    ASSERT_TRUE(Get(self, "/fast"));
    ASSERT_TRUE(qortest::Eventually([&] { return self.Done() == 1; }));
    EXPECT_EQ(self.Result(), 0);
    EXPECT_EQ(otherDoneAtReturn.load(), 1);
    EXPECT_EQ(other.Result(), -3);
}

// The monitor moves a finished request to another origin: it runs again there on the same
// engine with its url rewritten, and the observer hears one completion.
TEST_F(HttpPool, MonitorMovesARequestToAnotherOrigin)
{
    HTTPConnectionPool& pool = MakePool(5, 2, 20);
    Monitor monitor;
    m_Servers[0].Reply("/doc", 200, "from A");
    m_Servers[1].Reply("/doc", 200, "from B");
    const std::string a = HTTPConnectionPool::GetHostName(Url("/doc", 0).GetString(), false, 0).GetString();
    const std::string b = HTTPConnectionPool::GetHostName(Url("/doc", 1).GetString(), false, 0).GetString();
    monitor.m_Moves[a] = b;
    pool.SetRequestMonitor(&monitor);
    Probe& p = NewProbe();
    ASSERT_TRUE(Get(p, "/doc", 0, 0, 0));
    ASSERT_TRUE(qortest::Eventually([&] { return p.Done() == 1; }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(p.Done(), 1);
    EXPECT_EQ(p.Result(), 0);
    EXPECT_EQ(p.Body(), "from Afrom B");
    ASSERT_EQ(m_Servers[1].RequestCount(), 1u);
    EXPECT_EQ(m_Servers[1].Last().path, "/doc");
    auto calls = monitor.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].host, a);
    EXPECT_EQ(calls[1].host, b);
    EXPECT_EQ(calls[0].status, 200u);
    EXPECT_TRUE(calls[0].noElapsed);
    EXPECT_EQ(monitor.m_nHeaders.load(), 2);
    pool.SetRequestMonitor(nullptr);
}

// Removing a monitor takes it off only while it is the pool's (a newer one stays), and returns
// only once no call of it is in flight on a transfer thread; from inside its own call it does not
// wait for that call.
TEST_F(HttpPool, RemovedMonitorIsOffThePoolOnceItsCallsAreOver)
{
    HTTPConnectionPool& pool = MakePool(2, kNoLimit, kNoLimit);
    Monitor older;
    Monitor newer;
    pool.SetRequestMonitor(&older);
    pool.RemoveRequestMonitor(&newer);
    Probe& first = NewProbe();
    ASSERT_TRUE(Get(first, "/fast"));
    ASSERT_TRUE(qortest::Eventually([&] { return first.Done() == 1; }));
    EXPECT_EQ(older.Calls().size(), 1u) << "removing another monitor leaves this one";

    Gate held;
    older.m_OnHeader = [&] { held.Pass(); };
    Probe& second = NewProbe();
    ASSERT_TRUE(Get(second, "/fast"));
    ASSERT_TRUE(qortest::Eventually([&] { return held.Arrived() == 1; }));
    pool.SetRequestMonitor(&newer);
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        pool.RemoveRequestMonitor(&older);
        removed = true;
    });
    EXPECT_TRUE(qortest::Eventually([&] { return HTTPConnectionPoolProbe::MonitorRemovers(pool) == 1; }))
        << "the remover waits for the call in flight";
    EXPECT_FALSE(removed.load());
    held.Release();
    remover.join();
    EXPECT_TRUE(removed.load());
    ASSERT_TRUE(qortest::Eventually([&] { return second.Done() == 1; }));
    Probe& third = NewProbe();
    ASSERT_TRUE(Get(third, "/fast"));
    ASSERT_TRUE(qortest::Eventually([&] { return third.Done() == 1; }));
    EXPECT_EQ(older.Calls().size(), 1u);
    EXPECT_EQ(newer.Calls().size(), 2u) << "the newer monitor stayed";

    newer.m_OnHostName = [&](const char*) { pool.RemoveRequestMonitor(&newer); };
    Probe& fourth = NewProbe();
    ASSERT_TRUE(Get(fourth, "/fast"));
    ASSERT_TRUE(qortest::Eventually([&] { return fourth.Done() == 1; }));
    EXPECT_EQ(newer.Calls().size(), 2u) << "removed from inside its own call";
}

// Translated results: 503 without a monitor is -24, logged; a request whose weakly held
// observer died completes with -13 (the monitor sees it), and its engine takes the next request
// once the old transfer is over.
TEST_F(HttpPool, ServiceUnavailableAndAVanishedObserver)
{
    HTTPConnectionPool& pool = MakePool(1, kNoLimit, kNoLimit);
    {
        qortest::ScopedCaptureLog log;
        Probe& p = NewProbe();
        ASSERT_TRUE(Get(p, "/unavailable"));
        ASSERT_TRUE(qortest::Eventually([&] { return p.Done() == 1; }));
        EXPECT_EQ(p.Result(), -24);
        auto lines = log.Matching("HTTP Service Unavailable detected: headers count ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find(", status 503"), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find("<Platform><"), std::string::npos) << lines[0].text;
    }
    ASSERT_TRUE(Settle());

    Monitor monitor;
    pool.SetRequestMonitor(&monitor);
    Gate& gate = Hold("/hold");
    std::atomic<int> deaths{0};
    pz::shared_ptr<pz::HttpEngineObserver> shared = pz::make_shared<Probe>(&deaths);
    ASSERT_TRUE(pool.MakeRequest(Url("/hold"), SafeHttpEngineObserver(shared), 0, 0));
    ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 1; }));
    shared.reset();
    EXPECT_EQ(deaths.load(), 1);
    Probe& next = NewProbe();
    EXPECT_TRUE(Get(next, "/fast")) << "waits for the one engine's old transfer";
    gate.Release();
    ASSERT_TRUE(qortest::Eventually([&] { return next.Done() == 1; }));
    EXPECT_EQ(next.Result(), 0);
    auto calls = monitor.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].result, -13);
    pool.SetRequestMonitor(nullptr);
}

// An owned plain observer is deleted once: after its completion, or after "User cancel"; one
// refused by the pool stays the caller's.
TEST_F(HttpPool, OwnedObserversAreDeletedOnce)
{
    HTTPConnectionPool& pool = MakePool(1, kNoLimit, kNoLimit);
    std::atomic<int> deaths{0};
    Gate& gate = Hold("/hold");
    ASSERT_TRUE(pool.MakeRequest(Url("/hold"), SafeHttpEngineObserver(new Probe(&deaths)), 0, 1, true));
    ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 1; }));
    ASSERT_TRUE(pool.MakeRequest(Url("/fast"), SafeHttpEngineObserver(new Probe(&deaths)), 0, 2, true));
    EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 1u);
    pool.Cancel(0, false, 2, false, false);
    EXPECT_EQ(deaths.load(), 1) << "the parked one, at its User cancel";
    gate.Release();
    ASSERT_TRUE(qortest::Eventually([&] { return deaths.load() == 2; })) << "the running one, at its completion";
    ASSERT_TRUE(Settle());
    Probe* refused = new Probe(&deaths);
    EXPECT_FALSE(pool.MakeRequest(Url("/fast"), SafeHttpEngineObserver(refused), 55, 0, true));
    EXPECT_EQ(deaths.load(), 2);
    delete refused;
    deaths = 0;
    // A weakly held owned observer lives until its request is over, though its owner let go.
    pz::shared_ptr<pz::HttpEngineObserver> shared = pz::make_shared<Probe>(&deaths);
    ASSERT_TRUE(pool.MakeRequest(Url("/hold"), SafeHttpEngineObserver(shared), 0, 3, true));
    ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 2; }));
    shared.reset();
    EXPECT_EQ(deaths.load(), 0) << "held by the pool until its request is over";
    gate.Release();
    ASSERT_TRUE(qortest::Eventually([&] { return deaths.load() == 1; }));
}

// Parked requests that the engine which just finished cannot start (its HTTP engine was taken
// from outside the pool as it started them) get -21 "Fail request" on that engine's thread; an
// owned plain observer is deleted after its notice.
TEST_F(HttpPool, ParkedRequestsThatCannotStartGetFailRequest)
{
    HTTPConnectionPool& pool = MakePool(1, kNoLimit, kNoLimit);
    Gate& gate = Hold("/hold");
    Gate& squat = Hold("/squat");
    Probe& running = NewProbe();
    ASSERT_TRUE(Get(running, "/hold", 0, 1));
    ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 1; }));
    Probe& parked = NewProbe();
    std::atomic<int> deaths{0};
    ASSERT_TRUE(Get(parked, "/parked", 0, 2));
    ASSERT_TRUE(pool.MakeRequest(Url("/parked"), SafeHttpEngineObserver(new Probe(&deaths)), 0, 3, true));
    ASSERT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 2u);

    pz::HttpEngine& engine = HTTPConnectionPoolProbe::FrontHttpEngine(pool);
    Probe& squatter = NewProbe();
    Monitor monitor;
    monitor.m_OnHostName = [&](const char* url) {
        if (std::strstr(url, "/parked") && !engine.IsBusy()) {
            EXPECT_EQ(engine.GetRequest(Url("/squat"), squatter, 0), 0);
        }
    };
    pool.SetRequestMonitor(&monitor);
    gate.Release();
    ASSERT_TRUE(qortest::Eventually([&] { return parked.Done() == 1 && deaths.load() == 1; }));
    EXPECT_EQ(running.Result(), 0);
    EXPECT_EQ(parked.Result(), pz::eHttpInternalAbort);
    EXPECT_EQ(parked.Message(), "Fail request");
    EXPECT_TRUE(pthread_equal(parked.Thread(), running.Thread()));
    EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 0u);
    pool.SetRequestMonitor(nullptr);
    squat.Open();
    ASSERT_TRUE(qortest::Eventually([&] { return squatter.Done() == 1; }));
    EXPECT_EQ(parked.Done(), 1);
    EXPECT_EQ(deaths.load(), 1);
}

// Memory that cannot be had for a new engine or a waiting entry makes DoRequest false with
// nothing registered: no engine or entry is left behind and the observer hears nothing.
TEST_F(HttpPool, NoMemoryForAnEngineOrAnEntryRefusesCleanly)
{
    struct Case {
        bool park;
        unsigned long refusedFrom; // every allocation of at least this many bytes fails
    } cases[] = {
        {false, sizeof(pz::HTTPConnectionPoolEngine)},
        {true, sizeof(pz::_list_node<HTTPConnectionPool::TCachedRequest>)},
    };
    for (const Case& c : cases) {
        // One engine busy on another host: the next request needs a new engine, or (limit 1) waits.
        HTTPConnectionPool& pool = MakePool(c.park ? 1 : 5, kNoLimit, kNoLimit);
        Gate& gate = Hold("/hold", 1);
        ASSERT_TRUE(Get(NewProbe(), "/hold", 0, 0, 1));
        ASSERT_TRUE(qortest::Eventually([&] { return gate.Arrived() == 1; }));
        const size_t engines = HTTPConnectionPoolProbe::Engines(pool);
        Probe& p = NewProbe();
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(c.refusedFrom));
            EXPECT_FALSE(Get(p, "/fast")) << c.park;
            EXPECT_GT(faults.Refused(), 0u);
        }
        EXPECT_EQ(HTTPConnectionPoolProbe::Engines(pool), engines);
        EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 0u);
        EXPECT_TRUE(Get(p, "/fast")) << "the same request once memory is back";
        gate.Open();
        ASSERT_TRUE(qortest::Eventually([&] { return p.Done() == 1; }));
        EXPECT_EQ(p.Result(), 0);
        ASSERT_TRUE(Settle());
        m_pPool.reset();
        m_Gates.clear();
    }
}

// The transfer hook: the request's size (a GET: its url's length) when it starts, then the
// statistics in order, with the observer's identity, the payload delivered and the status.
TEST_F(HttpPool, TransferHookSeesRequestAndResponse)
{
    struct Hook : HTTPConnectionPool::ITransfer {
        void NewRequest() override { Add("request"); }
        void NewRequestData(uint32 bytes) override { Add("up " + std::to_string(bytes > 0)); }
        void NewResponseData(uint32 bytes) override { Add("down " + std::to_string(bytes > 2)); }
        void NewRequestInfo(size_t id, uint32 type, size_t bytes, const char* host, const char* details) override
        {
            Add("info " + std::to_string(id) + " " + std::to_string(type) + " " + std::to_string(bytes) + " " + host +
                " " + details);
        }
        void NewResponseInfo(size_t id, uint32 type, size_t delivered, size_t tls, size_t, const char* host,
                             uint32 status, const char* details) override
        {
            Add("response " + std::to_string(id) + " " + std::to_string(type) + " " + std::to_string(delivered) + " " +
                std::to_string(tls) + " " + host + " " + std::to_string(status) + " " + details);
        }
        void Add(const std::string& c)
        {
            std::lock_guard<std::mutex> lock(m);
            calls.push_back(c);
        }
        std::mutex m;
        std::vector<std::string> calls;
    };
    struct Described : Probe {
        StringA GetRequestDetails() const override { return StringA("described"); }
    };
    HTTPConnectionPool& pool = MakePool(5, 2, 20);
    ASSERT_TRUE(pool.RegisterRequestType(4));
    const std::string host = HTTPConnectionPool::GetHostName(Url("/fast").GetString(), false, 0).GetString();
    for (bool post : {true, false}) {
        Hook hook;
        Described p;
        pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>(0);
        body->Write("hello", 5);
        const bool ok = post ? pool.MakeRequest(Url("/fast"), HTTPConnectionPool::TPostStreamData(body),
                                                SafeHttpEngineObserver(&p), 4, 0, false, &hook)
                             : pool.MakeRequest(Url("/fast"), SafeHttpEngineObserver(&p), 4, 0, false, &hook);
        ASSERT_TRUE(ok);
        ASSERT_TRUE(qortest::Eventually([&] { return p.Done() == 1; }));
        ASSERT_TRUE(Settle());
        const std::string id = std::to_string(reinterpret_cast<size_t>(static_cast<pz::HttpEngineObserver*>(&p)));
        const std::string size = post ? "5" : std::to_string(Url("/fast").GetLength());
        EXPECT_EQ(hook.calls, (std::vector<std::string>{"info " + id + " 4 " + size + " " + host + " described",
                                                        "request", post ? "up 1" : "up 0", "down 1",
                                                        "response " + id + " 4 2 0 " + host + " 200 described"}))
            << post;
        EXPECT_EQ(p.Body(), "ok");
        EXPECT_EQ(m_Servers[0].Last().method, post ? "POST" : "GET");
    }
}

// An engine that could not be made whole (its HTTP engine's parts refused) is not kept to refuse
// every request: the pool made with the k-th allocation refused still serves one.
TEST_F(HttpPool, AnEngineMadeWithoutMemoryIsReplaced)
{
    for (uint64 k = 1; k <= 12; ++k) {
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            m_pPool.reset(new HTTPConnectionPool(5));
        }
        if (!m_pPool || !m_pPool->IsValid()) {
            EXPECT_FALSE(m_pPool && Get(NewProbe(), "/fast")) << "an invalid pool takes nothing";
            continue; // the pool itself, or its lists, were refused
        }
        Probe& p = NewProbe();
        ASSERT_TRUE(Get(p, "/fast")) << k;
        ASSERT_TRUE(qortest::Eventually([&] { return p.Done() == 1; })) << k;
        EXPECT_EQ(p.Result(), 0) << k;
        m_pPool.reset();
    }
}

// Eight threads post and cancel while observers post and cancel from their own callbacks: no
// callback runs under the main lock, nothing hangs, and every owned observer the pool accepted
// hears exactly one completion and is deleted exactly once.
class Chatty : public pz::HttpEngineObserver {
public:
    struct Tally {
        std::atomic<int> made{0}, deaths{0}, underLock{0}, wrongCount{0};
    };
    Chatty(HTTPConnectionPool& pool, Tally& tally, const StringA& url, unsigned seed, int depth)
        : m_Pool(pool), m_Tally(tally), m_Url(url), m_Rng(seed), m_nDepth(depth)
    {
        ++m_Tally.made;
    }
    ~Chatty() override
    {
        if (!m_bRefused && m_nCompletions != 1)
            ++m_Tally.wrongCount;
        ++m_Tally.deaths;
    }
    void HttpHeaderReceived(const pz::HttpEngineHeader&) override { Check(); }
    int32 HttpDataReceived(const signed char*, uint32) override
    {
        Check();
        if (m_Rng() % 8 == 0)
            m_Pool.Cancel(m_Rng() % 3, false, 0, true, m_Rng() % 2 == 0);
        return 0;
    }
    void HttpRequestCompleted(int32) override
    {
        Check();
        ++m_nCompletions;
        if (m_nDepth < 2 && m_Rng() % 2 == 0)
            Post(m_Pool, m_Tally, m_Url, m_Rng(), m_nDepth + 1);
        if (m_Rng() % 4 == 0)
            m_Pool.Cancel(m_Rng() % 3, false, 0, true, true);
    }
    // A new owned observer; one the pool refuses stays ours to delete.
    static void Post(HTTPConnectionPool& pool, Tally& tally, const StringA& url, unsigned seed, int depth)
    {
        Chatty* c = new Chatty(pool, tally, url, seed, depth);
        if (!pool.MakeRequest(url, SafeHttpEngineObserver(c), seed % 3, seed % 5, true)) {
            c->m_bRefused = true;
            delete c;
        }
    }

private:
    void Check()
    {
        if (HTTPConnectionPoolProbe::MainLockHeldByCaller(m_Pool))
            ++m_Tally.underLock;
    }
    HTTPConnectionPool& m_Pool;
    Tally& m_Tally;
    StringA m_Url;
    std::minstd_rand m_Rng;
    int m_nDepth;
    int m_nCompletions = 0;
    bool m_bRefused = false;
};

TEST_F(HttpPool, EightThreadsPostAndCancelWhileCallbacksDoTheSame)
{
    HTTPConnectionPool& pool = MakePool(5, 2, 20);
    for (uint32 t = 1; t < 3; ++t)
        ASSERT_TRUE(pool.RegisterRequestType(t));
    m_Servers[0].Delayed("/slow", 3, "slow body");
    Chatty::Tally tally;
    const StringA urls[2] = {Url("/slow"), Url("/fast", 1)};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::minstd_rand rng(t + 1);
            for (int i = 0; i < 30; ++i) {
                Chatty::Post(pool, tally, urls[rng() % 2], rng(), 0);
                if (rng() % 5 == 0)
                    pool.Cancel(rng() % 3, rng() % 4 == 0, rng() % 5, rng() % 2 == 0, rng() % 2 == 0);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(qortest::Eventually([&] { return tally.deaths.load() == tally.made.load(); }, 30000))
        << tally.deaths.load() << " of " << tally.made.load();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(HTTPConnectionPoolProbe::Waiting(pool), 0u);
    EXPECT_EQ(tally.underLock.load(), 0);
    EXPECT_EQ(tally.wrongCount.load(), 0);
    EXPECT_GE(tally.made.load(), 240);
}

// The platform's pool through 100 start and stop cycles, every tenth stop with requests in
// flight: the pool's end cancels them, deletes their owned observers and leaves no thread behind.
// (The others keep the cycles cheap: each first transfer of a process image reads the system's
// certificates.)
TEST(HttpPoolPlatform, HundredStartsAndStopsWithRequestsInFlight)
{
    qortest::HttpTestServer server;
    ASSERT_TRUE(server.Start());
    server.Reply("/fast", 200, "ok");
    server.Delayed("/slow", 50, "slow");
    std::atomic<int> deaths{0};
    int made = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_TRUE(pz::Platform::Initialize(false));
        HTTPConnectionPool* pool = HTTPConnectionPool::Instance();
        ASSERT_NE(pool, nullptr);
        ASSERT_EQ(pool, pz::Platform::GetHTTPEngine());
        for (const char* path : {"/fast", "/slow", "/slow"}) {
            if (cycle % 10)
                break;
            ++made;
            ASSERT_TRUE(pool->MakeRequest(StringA(server.Url(path).c_str()), SafeHttpEngineObserver(new Probe(&deaths)),
                                          0, 0, true));
        }
        if (cycle % 20 == 10)
            qortest::Eventually([&] { return deaths.load() >= made - 2; });
        pz::Platform::Uninitialize(false);
        ASSERT_EQ(HTTPConnectionPool::Instance(), nullptr);
        ASSERT_EQ(deaths.load(), made) << cycle;
    }
    server.Stop();
}

} // namespace

} // namespace HTTPConnectionPool_test
} // namespace

