// 100 store-locator queries in one area, one after another, against a loopback server answering
// each with a reply of 20 locations: the map view's query (body encoding, the request pool, the
// reply decoded into the result and the completion carried to the API thread) beside the same
// POSTs made with one libcurl easy handle. The ms/query counter is printed with an "s" (an
// inverted rate), its value is milliseconds.
//
// Measured on a busy 15-core machine: libcurl 0.09 ms a query, the engine 0.24 ms, ratio about
// 2.7. A profile puts 10 % of the samples in our code and 5 % in libcurl; the rest is the kernel
// and libc around the hand-offs each query makes: the request is queued to the pool's transfer
// thread, which libcurl runs on, and the completion is posted back to the API thread's timer,
// which this loop ticks (its yields are most of the samples). libcurl's loop makes no hand-off.
#include "support/BenchMain.h"
#include "support/FakeSdk.h"
#include "support/FakeSdkServices.h"
#include "support/HttpHostHooks.h"
#include "support/LoopbackHttpServer.h"

#include <API/StoreLocationResult.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Internet/HTTPConnectionPool.h>
#include <PayloadWriter/StoreLocatorReplyWriter.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int kQueries = 100;
constexpr int kLocations = 20;

using Areas = qorImpl::CObjListImpl<qor::IRectangleGeographicArea, qorImpl::CRectangleGeographicArea,
                                    qor::RectangleGeographicArea>;
using Strings = qorImpl::CObjListImpl<qor::IString, qorImpl::CString, qor::String>;

std::string Reply()
{
    payloadwriter::StoreAreasReply reply;
    reply.hasText = reply.hasValue = true;
    reply.text = "ok";
    reply.value = kLocations;
    for (int i = 0; i < kLocations; ++i) {
        payloadwriter::StoreLocationElement e;
        e.identifier = 1000 + i;
        e.hasPosition = e.hasName = e.hasNumber = e.hasText = true;
        e.longitude = 8.0 + i * 0.01;
        e.latitude = 47.0 + i * 0.01;
        e.name = "Store " + std::to_string(i);
        e.number = i;
        e.text = "Main street " + std::to_string(i);
        reply.locations.push_back(e);
    }
    return payloadwriter::WriteStoreAreasReply(reply);
}

class Completions : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override
    {
        ++count;
        failed = failed || result != 0;
    }
    int count = 0;
    bool failed = false;
};

struct World {
    World()
    {
        sdk = std::make_unique<qortest::ScopedFakeSdk>();
        registry = std::make_unique<qortest::ScopedRegistry>();
        online = registry->UseOnlineServices();
        online->m_Urls[pz::eStoreLocator] = server.Base() + "/sl";
        host = std::make_unique<qortest::ScopedHttpHost>();
        view = std::make_unique<qorImpl::CMapView>();
        qorImpl::CRectangleGeographicArea area;
        area.Set(47.0, 47.5, 8.0, 8.5);
        areas.AppendItem(area);
        strings.AppendItem(qorImpl::CString(u"food", 4));
        // The body the engine posts, for the peer to post the same bytes: id 1, the area in map
        // units (zig-zag), flag 1, value 0 and the one string.
        body = "\x03";
        Key(1, 1);
        Key(2, ZigZag(25600000));
        Key(3, ZigZag(150400000));
        Key(4, ZigZag(27200000));
        Key(5, ZigZag(152000000));
        Key(6, 1);
        Key(7, 0);
        body += std::string("\x42\x05\x04", 3) + "food" + "\x04";
    }
    static uint64_t ZigZag(int32_t v) { return (uint32_t(v) << 1) ^ uint32_t(v >> 31); }
    void VarInt(uint64_t v)
    {
        for (; v >= 0x80; v >>= 7)
            body.push_back(char(uint8_t(v) | 0x80));
        body.push_back(char(v));
    }
    void Key(uint32_t field, uint64_t value)
    {
        VarInt(field << 3);
        VarInt(value);
    }
    ~World()
    {
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(0, true, 0, true, true);
        pz::Platform::GetMainTimer(true)->TimerEvent();
        view.reset();
        host.reset();
        registry.reset();
        sdk.reset();
    }

    qorbench::LoopbackHttpServer server{"/sl/storelocator/query", Reply()};
    std::unique_ptr<qortest::ScopedFakeSdk> sdk;
    std::unique_ptr<qortest::ScopedRegistry> registry;
    qortest::FakeOnlineServices* online = nullptr;
    std::unique_ptr<qortest::ScopedHttpHost> host;
    std::unique_ptr<qorImpl::CMapView> view;
    Areas areas;
    Strings strings;
    std::string body;
};

World* g_pWorld = nullptr;

void QueriesEngine(benchmark::State& state)
{
    World& w = *g_pWorld;
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    auto result = std::make_shared<qor::StoreLocationResult>();
    for (auto _ : state) {
        Completions heard;
        for (int i = 0; i < kQueries; ++i) {
            if (w.view->QueryStoreLocator(1, w.areas, result, qor::Listener<qor::IProgressListener>(&heard), 0,
                                          w.strings, true) != 0) {
                state.SkipWithError("query refused");
                return;
            }
            while (heard.count <= i) {
                timer->TimerEvent();
                std::this_thread::yield();
            }
        }
        if (heard.failed || result->locations.size() != size_t(kLocations)) {
            state.SkipWithError("a query failed");
            return;
        }
    }
    // The inverted rate of thousandths of queries: milliseconds per query.
    state.counters["ms/query"] = benchmark::Counter(kQueries / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

size_t Discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

void QueriesCurl(benchmark::State& state)
{
    World& w = *g_pWorld;
    const std::string url = w.server.Url();
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, w.body.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(w.body.size()));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
    for (auto _ : state)
        for (int i = 0; i < kQueries; ++i)
            if (curl_easy_perform(easy) != CURLE_OK) {
                state.SkipWithError("curl failed");
                curl_easy_cleanup(easy);
                return;
            }
    curl_easy_cleanup(easy);
    // The inverted rate of thousandths of queries: milliseconds per query.
    state.counters["ms/query"] = benchmark::Counter(kQueries / 1000.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    std::unique_ptr<World> world;
    const int rc = qorbench::RunWithPlatform(
        argc, argv, "peer", "engine",
        [&world] {
            world = std::make_unique<World>();
            g_pWorld = world.get();
            auto reg = [](const char* name, void (*fn)(benchmark::State&)) {
                benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
            };
            reg("StoreQueries100/peer/curl_easy", &QueriesCurl);
            reg("StoreQueries100/engine/curl_easy", &QueriesEngine);
        },
        true, [&world] {
            g_pWorld = nullptr;
            world.reset();
        });
    curl_global_cleanup();
    return rc;
}
