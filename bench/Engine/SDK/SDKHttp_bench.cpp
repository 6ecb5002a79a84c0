// The SDK HTTP engine beside its peers.
// Route: 1000 route requests, one after the other, to a loopback cpp-httplib server whose reply
// is 64 KiB in chunked coding (four 16 KiB chunks); ours goes through CSDKHttpEngine::RouteRequest,
// the pool and a route object that counts the bytes, and waits for the route's finish; the peer
// is a plain httplib::Client posting the same body in a loop and counting the same bytes.
// Search body: 10^5 bodies of one text search with languages and a value block, written by
// http::SearchRequest::EncodeSearch into a fresh memory stream each, and by libprotobuf's
// CodedOutputStream into a fresh array each, after converting the query from UTF-16 as ours
// does; the bytes are checked equal before timing.
//
// Where the gaps lie (measured once, perf): a route costs ours little CPU on the driver; its real
// time goes to two thread hand-offs per request (driver to the pool's transfer thread and back
// on the finish) and the HTTP engine's per-request work (its summary log line among it), which
// the plain client does inline. A search body's remaining cost is the owned body on the tracked
// heap (its stream and its buffer, which the heap counts and clears), the platform's UTF-16 to
// UTF-8 converter, and a cursor call per field; the value block, the language texts and the
// query's UTF-8 form are written without allocations of their own.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"

#include <Engine/SDK/SDKHttp.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Internet/HTTPConnectionPool.h>

#include <benchmark/benchmark.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <httplib.h>

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace {

using google::protobuf::io::ArrayOutputStream;
using google::protobuf::io::CodedOutputStream;

constexpr int kRoutes = 1000;
constexpr size_t kChunk = 16 * 1024;
constexpr int kChunks = 4;
constexpr int kBodies = 100000;
const std::string kRouteBody(200, 'r');

// The routing path answering 64 KiB in four chunks.
class RouteServer {
public:
    RouteServer()
    {
        m_Server.set_keep_alive_max_count(1000000);
        m_Server.set_tcp_nodelay(true);
        const auto piece = std::make_shared<const std::string>(kChunk, 'c');
        m_Server.Post("/r/route_maps7", [piece](const httplib::Request&, httplib::Response& res) {
            auto sent = std::make_shared<int>(0);
            res.set_chunked_content_provider("application/octet-stream", [piece, sent](size_t, httplib::DataSink& sink) {
                if (*sent == kChunks) {
                    sink.done();
                    return true;
                }
                ++*sent;
                return sink.write(piece->data(), piece->size());
            });
        });
        m_nPort = m_Server.bind_to_any_port("127.0.0.1");
        m_Thread = std::thread([this] { m_Server.listen_after_bind(); });
        while (!m_Server.is_running())
            std::this_thread::yield();
    }
    ~RouteServer()
    {
        m_Server.stop();
        m_Thread.join();
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }
    int Port() const { return m_nPort; }

private:
    httplib::Server m_Server;
    int m_nPort = 0;
    std::thread m_Thread;
};

RouteServer* g_pServer = nullptr;

// Counts the reply's bytes and tells the waiting driver when the route is finished.
class CountingRoute : public CRouteSys {
public:
    bool OnlineRouteResponseUpdated(const unsigned char*, unsigned int size) override
    {
        m_nBytes += size;
        return true;
    }
    void OnlineRouteResponseFinish(TAlgErrors error) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_nError = error;
        m_bDone = true;
        m_Cv.notify_all();
    }
    int Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Cv.wait(lock, [&] { return m_bDone; });
        m_bDone = false;
        return m_nError;
    }
    size_t m_nBytes = 0;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    bool m_bDone = false;
    int m_nError = 0;
};

void RoutesOurs(benchmark::State& state)
{
    qortest::ScopedRegistry registry;
    qortest::FakeOnlineServices* online = registry.UseOnlineServices();
    online->m_Urls[pz::eRouting] = g_pServer->Base() + "/r";
    CSDKHttpEngine::Initialize();
    const pz::shared_ptr<CountingRoute> route = pz::make_shared<CountingRoute>();
    for (auto _ : state) {
        route->m_nBytes = 0;
        for (int i = 0; i < kRoutes; ++i) {
            const pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>(0);
            body->Write(kRouteBody.data(), static_cast<unsigned long>(kRouteBody.size()));
            if (CSDKHttpEngine::RouteRequest(pz::shared_ptr<CRouteSys>(route), pz::shared_ptr<pz::Stream>(body),
                                             nullptr) != 0 ||
                route->Wait() != 0) {
                state.SkipWithError("a route request failed");
                return;
            }
        }
        if (route->m_nBytes != size_t(kRoutes) * kChunk * kChunks)
            state.SkipWithError("bytes lost");
    }
    state.SetItemsProcessed(state.iterations() * kRoutes);
}

void RoutesPeer(benchmark::State& state)
{
    httplib::Client client("127.0.0.1", g_pServer->Port());
    client.set_keep_alive(true);
    client.set_tcp_nodelay(true);
    for (auto _ : state) {
        size_t bytes = 0;
        for (int i = 0; i < kRoutes; ++i) {
            httplib::Request req;
            req.method = "POST";
            req.path = "/r/route_maps7";
            req.body = kRouteBody;
            req.set_header("Content-Type", "application/octet-stream");
            req.content_receiver = [&bytes](const char*, size_t n, uint64_t, uint64_t) {
                bytes += n;
                return true;
            };
            const httplib::Result res = client.send(req);
            if (!res || res->status != 200) {
                state.SkipWithError("a peer request failed");
                return;
            }
        }
        if (bytes != size_t(kRoutes) * kChunk * kChunks)
            state.SkipWithError("bytes lost");
    }
    state.SetItemsProcessed(state.iterations() * kRoutes);
}

// ---- Search bodies ----------------------------------------------------------------------------

TSearchInput& Input()
{
    static TSearchInput input;
    static bool made = false;
    if (!made) {
        made = true;
        input.m_type = 0x20;
        input.m_text = pz::StringW(u"coffee near the station");
        input.m_refPosition = pz::Vec2<int>(1234567, -7654321);
        input.m_filter = 3;
        input.m_searchAddresses = 1;
        input.m_routeCorridor = 5000;
        input.m_poiCategoryFirstWord = 0;
        input.m_poiCategoryEndWord = 4;
        input.m_poiCategoryCount = 77;
        for (unsigned int v : {10u, 2000u, 300000u, 4u})
            input.m_poiCategoryBits.push_back(v);
        input.m_maxMatches = 50;
        input.m_allowFuzzy = 1;
        input.m_uiLanguage = pz::TLanguageCode::FromISO("en-US");
        input.m_mapLanguage = pz::TLanguageCode::FromISO("de-DE");
    }
    return input;
}

constexpr uint32 kMapVersion = 202612;

size_t PeerBody(uint8_t* at, int room, const std::string& query, const std::string& ui, const std::string& map)
{
    const TSearchInput& in = Input();
    ArrayOutputStream array(at, room);
    CodedOutputStream out(&array);
    out.WriteTag(3);
    out.WriteTag(2 << 3);
    out.WriteVarint32(kMapVersion);
    out.WriteTag(3 << 3);
    out.WriteVarint32(in.m_type & 0xFF);
    out.WriteTag(4 << 3);
    out.WriteVarint32(uint32(in.m_refPosition.x));
    out.WriteTag(5 << 3);
    out.WriteVarint32(uint32(in.m_refPosition.y));
    out.WriteTag(6 << 3 | 2);
    out.WriteVarint32(uint32(query.size()));
    out.WriteRaw(query.data(), int(query.size()));
    out.WriteTag(7 << 3);
    out.WriteVarint32(in.m_filter & 0xFF);
    out.WriteTag(29 << 3);
    out.WriteVarint32(in.m_searchAddresses);
    out.WriteTag(17 << 3);
    out.WriteVarint32(in.m_routeCorridor);
    const uint64_t length = uint64_t(in.m_poiCategoryEndWord - in.m_poiCategoryFirstWord);
    size_t block = CodedOutputStream::VarintSize64(uint64_t(in.m_poiCategoryFirstWord)) +
                   CodedOutputStream::VarintSize64(length) + CodedOutputStream::VarintSize64(uint64_t(in.m_poiCategoryCount));
    for (uint64_t i = 0; i < length; ++i)
        block += CodedOutputStream::VarintSize32(in.m_poiCategoryBits[i]);
    out.WriteTag(25 << 3 | 2);
    out.WriteVarint32(uint32(block));
    out.WriteVarint64(uint64_t(in.m_poiCategoryFirstWord));
    out.WriteVarint64(length);
    out.WriteVarint64(uint64_t(in.m_poiCategoryCount));
    for (uint64_t i = 0; i < length; ++i)
        out.WriteVarint32(in.m_poiCategoryBits[i]);
    out.WriteTag(19 << 3);
    out.WriteVarint32(in.m_detailLevels & 0xFF);
    out.WriteTag(20 << 3 | 2);
    out.WriteVarint32(uint32(ui.size()));
    out.WriteRaw(ui.data(), int(ui.size()));
    out.WriteTag(21 << 3 | 2);
    out.WriteVarint32(uint32(map.size()));
    out.WriteRaw(map.data(), int(map.size()));
    out.WriteTag(22 << 3);
    out.WriteVarint32(in.m_maxMatches);
    out.WriteTag(26 << 3);
    out.WriteVarint32(in.m_allowFuzzy);
    out.WriteTag(30 << 3);
    out.WriteVarint32(in.m_estimateHouseNumbers);
    out.WriteTag(4);
    return out.HadError() ? 0 : size_t(out.ByteCount());
}

std::string OurBody()
{
    const pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>(0);
    if (!http::SearchRequest::EncodeSearch(Input(), kMapVersion, body))
        return std::string();
    return std::string(reinterpret_cast<const char*>(body->GetBuffer()), body->GetSize());
}

// Set before the run when the two encoders disagree: their timings then mean nothing.
bool g_bBodiesDiffer = false;

void BodiesOurs(benchmark::State& state)
{
    if (g_bBodiesDiffer) {
        state.SkipWithError("the search bodies differ");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBodies; ++i) {
            const pz::shared_ptr<pz::BinMem> body = pz::make_shared<pz::BinMem>(0);
            if (!http::SearchRequest::EncodeSearch(Input(), kMapVersion, body)) {
                state.SkipWithError("encoding failed");
                return;
            }
            bytes += body->GetSize();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kBodies);
}

// The peer's own UTF-16 to UTF-8 conversion (pairs to four bytes), as a request would need it.
void PeerUtf8(const std::u16string& in, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        uint32_t c = in[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
}

void BodiesPeer(benchmark::State& state)
{
    if (g_bBodiesDiffer) {
        state.SkipWithError("the search bodies differ");
        return;
    }
    // Like ours, the peer converts the wide query and owns a fresh output for every body; it gets
    // the language texts ready made.
    const std::u16string wide = u"coffee near the station";
    std::string query;
    query.reserve(64);
    const std::string ui = Input().m_uiLanguage.ToString().GetString();
    const std::string map = Input().m_mapLanguage.ToString().GetString();
    size_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBodies; ++i) {
            PeerUtf8(wide, query);
            const std::unique_ptr<uint8_t[]> buffer(new uint8_t[256]);
            bytes += PeerBody(buffer.get(), 256, query, ui, map);
            benchmark::DoNotOptimize(buffer.get());
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kBodies);
}

bool SameBodies()
{
    std::string buffer(256, '\0');
    const size_t n = PeerBody(reinterpret_cast<uint8_t*>(&buffer[0]), int(buffer.size()), "coffee near the station",
                              Input().m_uiLanguage.ToString().GetString(),
                              Input().m_mapLanguage.ToString().GetString());
    return n != 0 && buffer.substr(0, n) == OurBody();
}

} // namespace

int main(int argc, char** argv)
{
    RouteServer server;
    g_pServer = &server;
    const int result = qorbench::RunWithPlatform(
        argc, argv, "peer", "qor",
        [] {
            g_bBodiesDiffer = !SameBodies();
            if (g_bBodiesDiffer)
                std::fprintf(stderr, "the search bodies differ\n");
            benchmark::RegisterBenchmark("routes/peer/1000", &RoutesPeer)->UseRealTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("routes/qor/1000", &RoutesOurs)->UseRealTime()->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("search_bodies/peer/100000", &BodiesPeer)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("search_bodies/qor/100000", &BodiesOurs)->Unit(benchmark::kMillisecond);
        },
        true, [] { Input() = TSearchInput(); });
    return result ? result : g_bBodiesDiffer ? 1 : 0;
}
