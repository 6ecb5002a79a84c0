// 1000 loopback GETs through the HTTP engine (requests started on this thread, run on the
// engine's transfer thread, each waited for before the next) against a plain libcurl loop on
// one easy handle in this thread. Both reuse one keep-alive connection to an in-process server
// whose binary reply it does not compress (the engine offers encodings, the plain loop none);
// the engine's log is silenced as a host would in production. The summary gives the ratio.
#include "support/BenchMain.h"
#include "support/LoopbackHttpServer.h"
#include <Platform/IO/Log.h>
#include <Platform/Internet/HttpEngine.h>
#include <Platform/Internet/HttpEngineHeader.h>
#include <Platform/Internet/HttpEngineObserver.h>
#include <Platform/Utils/Platform.h>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <curl/curl.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kGets = 1000;
const std::string kBody(512, 'b');

qorbench::LoopbackHttpServer* g_pServer = nullptr;

// Counts body bytes; HttpFinished (after the engine is free) hands control back.
class BenchObserver : public pz::HttpEngineObserver {
public:
    void HttpHeaderReceived(const pz::HttpEngineHeader&) override { }
    int32 HttpDataReceived(const signed char*, uint32 count) override
    {
        m_nBytes += count;
        return 0;
    }
    void HttpRequestCompleted(int32 result) override { m_nResult = result; }
    pz::THttpFinishFlags _HttpRequestCompletedEx(int32 result, const char* message) override
    {
        HttpEngineObserver::_HttpRequestCompletedEx(result, message);
        return pz::THttpFinishFlags(true, false);
    }
    void HttpFinished(int32, bool, const char*) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bDone = true;
        m_Cv.notify_one();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cv.wait(lock, [this] { return m_bDone; });
        m_bDone = false;
    }
    size_t m_nBytes = 0;
    int32 m_nResult = 0;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    bool m_bDone = false;
};

class SilentLog : public pz::LogInterface {
public:
    void Log(int, char*, unsigned) override { }
    int GetLogLevel() const override { return pz::Log::kSilent; }
    bool UseSystemLog() const override { return false; }
};

size_t CountBytes(char*, size_t size, size_t count, void* total)
{
    *static_cast<size_t*>(total) += size * count;
    return size * count;
}

void LibcurlLoop(benchmark::State& state)
{
    CURL* curl = curl_easy_init();
    const std::string url = g_pServer->Url();
    size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kGets; ++i) {
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CountBytes);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
            if (curl_easy_perform(curl) != CURLE_OK) {
                state.SkipWithError("libcurl GET failed");
                break;
            }
        }
    }
    curl_easy_cleanup(curl);
    benchmark::DoNotOptimize(bytes);
}

void EngineLoop(benchmark::State& state)
{
    pz::HttpEngine engine;
    BenchObserver observer;
    const pz::StringA url(g_pServer->Url().c_str());
    // The first request makes the thread, the session and the certificate store.
    engine.GetRequest(url, observer, 0);
    observer.Wait();
    for (auto _ : state) {
        for (int i = 0; i < kGets; ++i) {
            if (engine.GetRequest(url, observer, 0) != 0) {
                state.SkipWithError("engine refused the request");
                break;
            }
            observer.Wait();
            if (observer.m_nResult != 0) {
                state.SkipWithError("engine GET failed");
                break;
            }
        }
    }
    benchmark::DoNotOptimize(observer.m_nBytes);
}

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    qorbench::LoopbackHttpServer server("/r", kBody);
    g_pServer = &server;
    int rc = qorbench::RunWithPlatform(argc, argv, "libcurl", "engine", [] {
        pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new SilentLog);
        benchmark::RegisterBenchmark("LoopbackGets/libcurl/1000", &LibcurlLoop)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("LoopbackGets/engine/1000", &EngineLoop)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    });
    g_pServer = nullptr;
    return rc;
}
