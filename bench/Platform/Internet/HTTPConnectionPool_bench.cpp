// 100 queued loopback GETs through the HTTP pool, at the platform's limits (5, 2, 20) and with
// its restrictions suspended, against the same 100 on five HTTP engines driven directly and on a
// libcurl multi handle of five connections. Each driver walks the 100 requests in order and
// hands each on as soon as it can (the pool refuses what it cannot park: the driver then waits
// for a completion and offers it again; the direct drivers wait for a free engine or handle).
// Counters: requests per second, and the dispatch latency: all 100 count as queued when the
// batch starts, and the latency is the mean time from there to each one's first header byte. At (5, 2, 20) the requests alternate
// over three request types, so that five may run; suspended they are all of type 0.
#include <Platform/IO/Log.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Internet/HttpEngine.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Utils/Platform.h>
#include "support/BenchMain.h"
#include "support/CurlMulti.h"
#include "support/LoopbackHttpServer.h"
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRequests = 100;
constexpr int kConnections = 5;

qorbench::LoopbackHttpServer* g_pServer = nullptr;

// One batch: when its requests were queued, when their headers came, and the completions.
class Batch {
public:
    void Reset()
    {
        const Clock::time_point now = Clock::now();
        for (Clock::time_point& t : m_Reached)
            t = now;
        m_nDone = 0;
        m_nLatencyNs = 0;
        m_nFailed = 0;
    }
    void Header(int i)
    {
        m_nLatencyNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_Reached[i]).count();
    }
    void Done(int32 result)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_nDone;
        m_nFailed += result != 0;
        m_Cv.notify_all();
    }
    // Waits until more than seen requests are done; returns the count.
    int WaitBeyond(int seen)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cv.wait(lock, [&] { return m_nDone > seen; });
        return m_nDone;
    }
    int DoneCount()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_nDone;
    }
    void Report(benchmark::State& state) const
    {
        state.counters["req/s"] = benchmark::Counter(kRequests, benchmark::Counter::kIsIterationInvariantRate);
        state.counters["dispatch_us"] = benchmark::Counter(
            double(m_nLatencyTotalNs) / 1000.0 / kRequests, benchmark::Counter::kAvgIterations);
    }
    void Close(benchmark::State& state)
    {
        m_nLatencyTotalNs += m_nLatencyNs.load();
        if (m_nFailed)
            state.SkipWithError("a request failed");
    }

private:
    Clock::time_point m_Reached[kRequests];
    std::atomic<long long> m_nLatencyNs{0};
    long long m_nLatencyTotalNs = 0;
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    int m_nDone = 0;
    int m_nFailed = 0;
};

class BenchRequest : public pz::HttpEngineObserver {
public:
    void HttpHeaderReceived(const pz::HttpEngineHeader&) override { m_pBatch->Header(m_nIndex); }
    int32 HttpDataReceived(const signed char*, uint32) override { return 0; }
    void HttpRequestCompleted(int32 result) override
    {
        if (!m_bDirect)
            m_pBatch->Done(result);
        m_nResult = result;
    }
    // Driven directly, an engine is free for the next request only once it calls this.
    pz::THttpFinishFlags _HttpRequestCompletedEx(int32 result, const char* message) override
    {
        HttpEngineObserver::_HttpRequestCompletedEx(result, message);
        return pz::THttpFinishFlags(m_bDirect, false);
    }
    void HttpFinished(int32, bool, const char*) override { m_pBatch->Done(m_nResult); }

    Batch* m_pBatch = nullptr;
    int m_nIndex = 0;
    bool m_bDirect = false;
    int32 m_nResult = 0;
};

std::vector<BenchRequest> MakeRequests(Batch& batch, bool direct)
{
    std::vector<BenchRequest> requests(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        requests[i].m_pBatch = &batch;
        requests[i].m_nIndex = i;
        requests[i].m_bDirect = direct;
    }
    return requests;
}

class SilentPoolLog : public pz::LogInterface {
public:
    void Log(int, char*, unsigned) override {}
    int GetLogLevel() const override { return pz::Log::kSilent; }
    bool UseSystemLog() const override { return false; }
};

void ThroughPool(benchmark::State& state, bool limited)
{
    pz::HTTPConnectionPool pool(kConnections);
    pool.SetMaxConnections(kConnections, limited ? 2 : pz::HTTPConnectionPool::kNoLimit,
                           limited ? 20 : pz::HTTPConnectionPool::kNoLimit);
    for (uint32 t = 1; t <= 3; ++t)
        pool.RegisterRequestType(t);
    const pz::StringA url(g_pServer->Url().c_str());
    Batch batch;
    std::vector<BenchRequest> requests = MakeRequests(batch, false);
    for (auto _ : state) {
        batch.Reset();
        int done = 0;
        for (int i = 0; i < kRequests; ++i) {
            while (!pool.MakeRequest(url, pz::SafeHttpEngineObserver(&requests[i]), limited ? 1 + i % 3 : 0, 0))
                done = batch.WaitBeyond(done);
        }
        while (done < kRequests)
            done = batch.WaitBeyond(done);
        batch.Close(state);
    }
    batch.Report(state);
}

void PoolLimited(benchmark::State& state) { ThroughPool(state, true); }
void PoolSuspended(benchmark::State& state) { ThroughPool(state, false); }

void FiveEngines(benchmark::State& state)
{
    std::vector<std::unique_ptr<pz::HttpEngine>> engines;
    for (int i = 0; i < kConnections; ++i)
        engines.emplace_back(new pz::HttpEngine);
    const pz::StringA url(g_pServer->Url().c_str());
    Batch batch;
    std::vector<BenchRequest> requests = MakeRequests(batch, true);
    for (auto _ : state) {
        batch.Reset();
        int done = 0;
        for (int i = 0; i < kRequests; ++i) {
            // A free engine: one that takes the request; the driver waits for a finish when none does.
            for (;;) {
                bool started = false;
                for (auto& e : engines)
                    if (!e->IsBusy() && e->GetRequest(url, requests[i], 0) == 0) {
                        started = true;
                        break;
                    }
                if (started)
                    break;
                done = batch.WaitBeyond(done);
            }
        }
        while (done < kRequests)
            done = batch.WaitBeyond(done);
        batch.Close(state);
    }
    batch.Report(state);
}

size_t MultiWrite(char*, size_t size, size_t count, void*)
{
    return size * count;
}

struct MultiSlot {
    CURL* easy = nullptr;
    int index = -1;
    bool headerSeen = false;
    Batch* batch = nullptr;
};

size_t MultiHeader(char*, size_t size, size_t count, void* p)
{
    MultiSlot* slot = static_cast<MultiSlot*>(p);
    if (!slot->headerSeen) {
        slot->headerSeen = true;
        slot->batch->Header(slot->index);
    }
    return size * count;
}

void MultiFive(benchmark::State& state)
{
    qorbench::CurlMulti multi(kConnections);
    const std::string url = g_pServer->Url();
    Batch batch;
    MultiSlot slots[kConnections];
    for (MultiSlot& s : slots) {
        s.easy = curl_easy_init();
        s.batch = &batch;
    }
    auto start = [&](MultiSlot& s, int i) {
        s.index = i;
        s.headerSeen = false;
        curl_easy_setopt(s.easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(s.easy, CURLOPT_WRITEFUNCTION, &MultiWrite);
        curl_easy_setopt(s.easy, CURLOPT_HEADERFUNCTION, &MultiHeader);
        curl_easy_setopt(s.easy, CURLOPT_HEADERDATA, &s);
        curl_easy_setopt(s.easy, CURLOPT_PRIVATE, &s);
        multi.Add(s.easy);
    };
    for (auto _ : state) {
        batch.Reset();
        int next = 0;
        for (MultiSlot& s : slots)
            start(s, next++);
        multi.RunUntil(kRequests, [&](CURL* easy, bool ok) {
            MultiSlot* s = nullptr;
            curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char**>(&s));
            batch.Done(ok ? 0 : -1);
            if (next < kRequests)
                start(*s, next++);
        });
        batch.Close(state);
    }
    batch.Report(state);
    for (MultiSlot& s : slots)
        curl_easy_cleanup(s.easy);
}

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    qorbench::LoopbackHttpServer server("/r", std::string(512, 'p'));
    g_pServer = &server;
    // The pool at its limits and suspended, each beside libcurl's multi handle and beside five of
    // the platform's own engines driven directly: no outside peer, the floor of the pool's work.
    // The peers have no limits: they run the same for both rows.
    int rc = qorbench::RunWithPlatform(argc, argv, "curl_multi,floor:engines", "pool", [] {
        pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new SilentPoolLog);
        auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
            benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        for (const char* row : {"limited", "suspended"}) {
            reg(("Queued100/curl_multi/" + std::string(row)).c_str(), &MultiFive);
            reg(("Queued100/engines/" + std::string(row)).c_str(), &FiveEngines);
        }
        reg("Queued100/pool/limited", &PoolLimited);
        reg("Queued100/pool/suspended", &PoolSuspended);
    });
    g_pServer = nullptr;
    return rc;
}
