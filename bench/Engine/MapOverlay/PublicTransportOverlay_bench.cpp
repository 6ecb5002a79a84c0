// The public transport overlay's manager: filter questions from 8 drawing threads over tiles
// alternating between a covered and an uncovered country (each question a new one for the
// cache), beside the same questions answered from std containers under a std::mutex; and 100
// extended-data requests to the loopback routing service through the manager and the HTTP pool
// (five connections, nothing refused), beside libcurl's multi interface fetching the same URLs
// over five connections.
#include <DataProvider/DataProviderController.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Engine/MapOverlay/PublicTransport/PublicTransportOverlayMgr.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <Platform/Utils/Platform.h>

#include "../../../Src/DataProvider/Src/PersistentOnlineCache/PersistentOnlineCache.h"
#include "support/BenchMain.h"
#include "support/CurlMulti.h"
#include "support/LoopbackHttpServer.h"
#include "support/DataProviderTestSupport.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/OverlayTestSupport.h"
#include "support/PublicTransportCoverage.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using namespace qortest::ptoverlay;

constexpr int kThreads = 8;
// With kThreads this makes 8 × 10000 = 80000 questions in each iteration.
constexpr int kQuestionsPerThread = 10000;
constexpr int kRequests = 100;
constexpr int kConnections = 5;

// The manager over its provider, with a map whose Paris tile is in France, an SDK whose routing
// service is the loopback server, and the pool's hooks.
struct World {
    // The order matters: services and host first, then the map, the cache callback, the controller
    // with its provider, and the manager last. The destructor takes them down in reverse.
    World()
    {
        sdk = std::make_unique<qortest::ScopedFakeSdk>();
        registry = std::make_unique<qortest::ScopedRegistry>();
        online = registry->UseOnlineServices();
        online->m_Online.insert(pz::eGenericOnlineTiles);
        // The server answers under /svc/pt_scheduler_maps7, so the routing address has to end in
        // /svc.
        online->m_Urls[pz::eRouting] = server.Base() + "/svc";
        host = std::make_unique<qortest::ScopedHttpHost>();
        {
            // The probe unregisters its reader when it goes: before the map registers its own.
            qortest::ScopedCountryMap probe({{"FRA", 0, 0, {}}});
            // Both tiles are kept as plain numbers, so they stay usable after the probe is gone.
            france = ParisTile(probe);
            // Map units are 3200000 to a degree: -70 degrees becomes -224000000, which fits an
            // int.
            elsewhere = probe.TileAt(pz::Vec2<int>(int(-70.0 * 3200000), int(-30.0 * 3200000)));
        }
        // The only unit listed is that of the France tile, so the map assigns no country to the
        // other one.
        map = std::make_unique<qortest::ScopedCountryMap>(std::vector<mapwriter::TCountryDesc>{{"FRA", 0, 0, {}}},
                                                          std::vector<std::vector<uint32_t>>{{1}},
                                                          std::vector<mapwriter::TIsoUnitDesc>{
                                                              {qortest::TileUnitKey(france), 0}});
        cache = pz::make_shared<qortest::FakeOverlayCache>();
        // Category 3 is covered and so is France, so a question about category 3 is decided by the
        // tile alone: true for france, false for elsewhere.
        cache->customInfo = CoverageInfo({Categories({7, 3}), Countries({"DEU", "FRA"})});
        pz::shared_ptr<qortest::FakeOverlayCache> held = cache;
        // Installed before the provider is made, so that a cache created through the callback is
        // the fake one. The lambda holds its own reference to it.
        dp::cache::CPersistentOnlineCache::SetCreateCallback(
            [held](const dp::cache::TOnlineCacheRequest&) { return pz::shared_ptr<dp::cache::ICache>(held); });
        controller = dp::CDataProviderController::Produce();
        const pz::shared_ptr<dp::CDataProvider> made = controller->GetDataProvider(6, kTransit);
        // Shares ownership with made while pointing at the derived type, so no second owner is
        // created for the same object.
        provider = pz::shared_ptr<dp::COverlayDataProvider>(made, dynamic_cast<dp::COverlayDataProvider*>(made.get()));
        manager = CPublicTransportOverlayMgr::Produce(provider);
        // The same five connections as the peer; the last limit equals the number of requests
        // posted at once, so that a whole batch is accepted.
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->SetMaxConnections(kConnections, kConnections, kRequests);
    }
    // Requests are cancelled first and the main timer is run once while the manager still exists.
    // Then each user goes before what it uses, and the create callback is removed before the
    // cache, since it holds a reference of its own.
    ~World()
    {
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        pz::Platform::GetMainTimer(true)->TimerEvent();
        manager.reset();
        provider.reset();
        controller.reset();
        dp::cache::CPersistentOnlineCache::RemoveCreateCallback();
        cache.reset();
        map.reset();
        host.reset();
        registry.reset();
        sdk.reset();
    }

    // The first member, so it is running before the constructor body asks for its address, and it
    // is destroyed after everything that may still talk to it. The two literals join into one JSON
    // array.
    qorbench::LoopbackHttpServer server{"/svc/pt_scheduler_maps7",
                                        R"([{"key":"stop","name":"Gare du Nord","lines":["B","D"]},)"
                                        R"({"key":"line","name":"RER B","next":5}])"};
    std::unique_ptr<qortest::ScopedFakeSdk> sdk;
    std::unique_ptr<qortest::ScopedRegistry> registry;
    // Borrowed from the registry, so it is not valid after registry is reset.
    qortest::FakeOnlineServices* online = nullptr;
    std::unique_ptr<qortest::ScopedHttpHost> host;
    std::unique_ptr<qortest::ScopedCountryMap> map;
    qortest::ScopedFakeMapCache mapCache;
    pz::shared_ptr<qortest::FakeOverlayCache> cache;
    pz::shared_ptr<dp::CDataProviderController> controller;
    pz::shared_ptr<dp::COverlayDataProvider> provider;
    pz::shared_ptr<CPublicTransportOverlayMgr> manager;
    uint32 france = 0;
    uint32 elsewhere = 0;
};

// Set by the registration callback and cleared before the world is destroyed; the benchmark
// functions have no other way to it.
World* g_pWorld = nullptr;

// Puts the questions from all threads at once and checks every answer. The threads share one ask
// object by reference, so it must bear concurrent calls. Starting and joining the threads is
// timed, equally for both sides.
template <class Ask> void EightThreads(benchmark::State& state, Ask ask)
{
    long wrong = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        // One slot per thread, so counting needs no lock; the slots are read only after the joins.
        std::vector<long> misses(kThreads, 0);
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kQuestionsPerThread; ++i) {
                    // Thread 0 begins elsewhere and thread 1 in France, then each alternates, so
                    // no thread asks the same question twice running.
                    const bool inFrance = ((i + t) & 1) != 0;
                    misses[t] += ask(3, inFrance ? g_pWorld->france : g_pWorld->elsewhere) != inFrance;
                }
            });
        for (std::thread& t : threads)
            t.join();
        for (long m : misses)
            wrong += m;
    }
    if (wrong)
        state.SkipWithError("a wrong answer");
    // The library multiplies the value by the iterations and divides by the time: 10 iterations in
    // 2 s would show 400000 questions/s.
    state.counters["questions/s"] =
        benchmark::Counter(double(kThreads) * kQuestionsPerThread, benchmark::Counter::kIsIterationInvariantRate);
}

void FilterEngine(benchmark::State& state)
{
    const CPublicTransportOverlayMgr& m = *g_pWorld->manager;
    // A true answer here means that the category is covered at the tile; EightThreads counts
    // anything else as wrong.
    EightThreads(state, [&m](uint32 category, uint32 tile) { return m.IsPOICategFiltered(category, tile); });
}

// The same question from std containers: the sorted coverage, the tile's countries in a hash map
// and a one-question cache, all under one std::mutex.
void FilterStd(benchmark::State& state)
{
    // Must stay sorted, because it is searched with binary_search; the countries are searched one
    // by one and may be in any order.
    const std::vector<uint32> categories{3, 7};
    const std::vector<uint32> countries{Pack("FRA"), Pack("DEU")};
    std::unordered_map<uint32, std::vector<uint32>> tileCountries{{g_pWorld->france, {Pack("FRA")}}};
    std::mutex sync;
    // Zero can stand for an empty cache because each key carries category 3 in its low half and so
    // is never zero.
    uint64 cachedKey = 0;
    bool cachedAnswer = false;
    EightThreads(state, [&](uint32 category, uint32 tile) {
        // Widened before the shift, or the tile would be lost: tile 5 with category 3 gives 5 ×
        // 2^32 + 3 = 21474836483.
        const uint64 key = uint64(tile) << 32 | category;
        // Held from the comparison to the store, so that another thread cannot see a new key with
        // the old answer.
        std::lock_guard<std::mutex> lock(sync);
        if (key == cachedKey)
            return cachedAnswer;
        bool answer = false;
        if (std::binary_search(categories.begin(), categories.end(), category)) {
            const auto found = tileCountries.find(tile);
            if (found != tileCountries.end())
                for (uint32 iso : found->second)
                    answer = answer || std::find(countries.begin(), countries.end(), iso) != countries.end();
        }
        cachedKey = key;
        cachedAnswer = answer;
        return answer;
    });
}

// Both pointers are borrowed and must be set before a request is made. The counts are plain ints,
// which is enough because completions arrive on the thread that waits for them.
class Done : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override
    {
        // Counted whatever the result, so that a failed request cannot keep the waiting loop
        // running.
        ++*completed;
        *failed += result != 0;
    }
    int* completed = nullptr;
    int* failed = nullptr;
};

void RequestsEngine(benchmark::State& state)
{
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    std::vector<Done> listeners(kRequests);
    int failed = 0;
    for (auto _ : state) {
        int completed = 0;
        // Each request is handed a reference to its list. Holding the lists by pointer keeps them
        // in place when the vector grows, and they live until the wait below is over.
        std::vector<std::unique_ptr<qorImpl::TParameterList>> outs;
        for (int i = 0; i < kRequests; ++i) {
            listeners[i].completed = &completed;
            listeners[i].failed = &failed;
            outs.push_back(std::make_unique<qorImpl::TParameterList>());
            const int rc = g_pWorld->manager->GetPreviewExtendedData(1000 + i, *outs.back(), &listeners[i]);
            // A request that was not started is counted as completed here, or the loop below would
            // wait for it without end.
            if (rc != 0)
                ++failed, ++completed;
        }
        // The completions come through the API thread, which is this one.
        while (completed < kRequests) {
            // Running the timer is what delivers the completions; the short sleep leaves the
            // processor to the pool and the server between rounds.
            timer->TimerEvent();
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }
    if (failed)
        state.SkipWithError("a request failed");
    state.counters["req/s"] = benchmark::Counter(kRequests, benchmark::Counter::kIsIterationInvariantRate);
}

size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void RequestsCurlMulti(benchmark::State& state)
{
    qorbench::CurlMulti multi(kConnections);
    std::vector<std::string> urls;
    for (int i = 0; i < kRequests; ++i)
        urls.push_back(g_pWorld->server.Base() + "/svc/pt_scheduler_maps7?request_type=8&entityId=" +
                       std::to_string(1000 + i));
    std::vector<CURL*> easy(kRequests);
    // The handles are made once, outside the timing, and given to multi again in each iteration.
    for (int i = 0; i < kRequests; ++i) {
        easy[i] = curl_easy_init();
        curl_easy_setopt(easy[i], CURLOPT_URL, urls[i].c_str());
        curl_easy_setopt(easy[i], CURLOPT_WRITEFUNCTION, &Discard);
    }
    int failed = 0;
    for (auto _ : state) {
        for (CURL* e : easy)
            multi.Add(e);
        failed += multi.RunUntil(kRequests, [](CURL*, bool) {});
    }
    for (CURL* e : easy)
        curl_easy_cleanup(e);
    if (failed)
        state.SkipWithError("a request failed");
    state.counters["req/s"] = benchmark::Counter(kRequests, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    // Declared out here because two callbacks share it: one creates the world, the other destroys
    // it.
    std::unique_ptr<World> world;
    const int rc = qorbench::RunWithPlatform(
        argc, argv, "peer", "engine",
        [&world] {
            world = std::make_unique<World>();
            g_pWorld = world.get();
            // Wall time, since most of the work is done on other threads. The middle part of each
            // name is one of the two labels passed to RunWithPlatform.
            auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
                benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
            };
            reg("Filter8Threads/peer/std_mutex", &FilterStd);
            reg("Filter8Threads/engine/std_mutex", &FilterEngine);
            reg("ExtendedData100/peer/curl_multi", &RequestsCurlMulti);
            reg("ExtendedData100/engine/curl_multi", &RequestsEngine);
        },
        true, [&world] {
            // The world is destroyed in this callback rather than at the end of main, because its
            // destructor still uses the platform's timer and pool.
            g_pWorld = nullptr;
            world.reset();
        });
    curl_global_cleanup();
    return rc;
}
