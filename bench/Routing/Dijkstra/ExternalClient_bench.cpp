// 1000 requests of the outside routing client against an in-process server answering a 200-point
// path (URL, transfer through the process-wide HTTP pool, the wait, the answer's parse and
// polyline decoding), against the same GETs (the same bytes on the wire) through a plain libcurl
// loop on one easy handle that only collects the body; and the matching of a 100-point path to
// the links of a small map. The client's log is silenced as a host would in production. The
// summary gives the ratio.
//
// Reading the answer and the caller's side, measured (callgrind, whole program, 1000 requests;
// time pinned to cores 11,12, before and after interleaved, 13 pairs at load 4.5-5.8): 559.5M ->
// 547.9M instructions, 11.6k fewer a request (about 293k -> 282k; the libcurl loop 185k). The
// answer's reading 46.5k -> 35.6k: the polyline 20.7k -> 13.2k (both coordinates in one SSE2
// register, the points written in place), the key lookups 3.7k -> 2.1k (no copy of the key), the
// numbers 3.0k -> 1.9k (from_chars), the strings 0.9k -> 0.6k (no second copy); the two info lines
// are no longer formatted for a silent log (1.0k). What is left there: libyajl's lexer 13k, its
// handle made and freed per document 2.5k, the polyline's exact arithmetic about 50 a point. The
// caller's side, 15.2k and unchanged: the URL 4.4k (the four "%f" numbers 2.6k), the pool's
// queueing 3.7k, the URL encoding 1.9k, the downloader made and deleted 3.1k, the wait 0.7k; the
// loop runs no matching. Client 116.8 -> 115.5 ms (medians; 115.1-119.3 -> 113.5-128), ratio
// 1.52 -> 1.51 (1.50-1.56 -> 1.44-1.66). The time is mostly the kernel's (44 % of the samples:
// sockets, futexes, switches between the caller, the pool's transfer thread and the server) and
// the transfer thread's spin for the next request (12 %), which instructions barely move.
//
// The transfer path trimmed (callgrind, 1000 requests, whole program): 293k -> 282k instructions a
// request against the peer's 185k. The header's typed getters read the recognised fields without
// a lookup or copy (GetContentLength 2.7k -> 0.2k), its parse reads names into one kept buffer
// (7.0k -> 4.2k), the pool's callbacks forward without the engine lock (the Verbose question of
// the 11 debug events 2.4k -> 0.65k), the engine keeps its Referer line (Prepare 6.9k -> 4.8k).
// Time on cores 13,14, 30 interleaved pairs at load 5-6: ratio median 1.52 -> 1.49 (client 117.8
// -> 116.6 ms, libcurl 77 ms). Runs where the caller, the transfer thread and the server share one
// core (6-7 switches a request, about 50 % slower) are no rarer: the caller, woken by the answer,
// still finds the engine handing off.
// Together with the request URL encoded over the base only and the host read once a request
// (the caller's side 15.1k -> 10.9k): 14 runs each on cores 11,12 and 13,14, alternating with the
// code before all three (load 2-10): ratio 1.47-1.62 (median 1.51) -> 1.40-1.50 (median 1.45).
#include "support/BenchMain.h"
#include "support/LoopbackHttpServer.h"

#include <Platform/IO/Log.h>
#include <Platform/Utils/AppVariant.h>
#include <Platform/Utils/Platform.h>
#include <Routing/Dijkstra/ExternalRoutingEngine.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteWaypoint.h>

#include "support/CustomizationToolbox.h"
#include "support/ExternalRouteAnswers.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <string>

namespace {

constexpr int kRequests = 1000;

qorbench::LoopbackHttpServer* g_pServer = nullptr;

class CarPrefs : public IRoutePreferencesData {
public:
    int GetRouteType() const override { return 0; }
    int GetTransportMode() const override { return 0; }
    uint32 GetTimeStampOffset() const override { return 0; }
    const qor::TruckProfile& GetTruckProfile() const override { return m_truck; }
    bool GetEmergencyVehicleMode() const override { return false; }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override { return 0; }
    pz::StringA GetChServerURL() const override { return m_url; }

    pz::StringA m_url;
    qor::TruckProfile m_truck;
};

class SilentLog : public pz::LogInterface {
public:
    void Log(int, char*, unsigned) override {}
    int GetLogLevel() const override { return pz::Log::kSilent; }
    bool UseSystemLog() const override { return false; }
};

// The leg's two ends, at the ends of the served path.
void Ends(CRouteWaypoint& start, CRouteWaypoint& destination)
{
    CCoordinate a, b;
    a.AssignN(qortest::ExternalRoutePoint(500, 10000));
    b.AssignN(qortest::ExternalRoutePoint(29500, 10000));
    start.SetCoordinate(a);
    destination.SetCoordinate(b);
}

size_t Collect(char* data, size_t size, size_t count, void* body)
{
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

void LibcurlLoop(benchmark::State& state)
{
    CRouteWaypoint start(0), destination(0);
    Ends(start, destination);
    CarPrefs prefs;
    prefs.m_url = g_pServer->Base().c_str();
    const std::string url = ExternalRouteDownloader::CreateCHUrl(&start, &destination, prefs).GetString();
    CURL* curl = curl_easy_init();
    // The client's request on the wire, byte for byte: its engine adds the listener's accepted
    // encodings and the referer line, which the server parses as well.
    const pz::StringA encodings = ExternalRouteDownloader::Produce()->AppAcceptedEncodings();
    const std::string referer = std::string("Referer: ") + pz::TAppVariant::GetBuildRevision();
    curl_slist* headers = curl_slist_append(nullptr, referer.c_str());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, encodings.GetString());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    std::string body;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            body.clear();
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
            if (curl_easy_perform(curl) != CURLE_OK) {
                state.SkipWithError("libcurl GET failed");
                break;
            }
        }
    }
    curl_easy_cleanup(curl);
    curl_slist_free_all(headers);
    benchmark::DoNotOptimize(body);
}

void ClientLoop(benchmark::State& state)
{
    CRouteWaypoint start(0), destination(0);
    Ends(start, destination);
    pz::shared_ptr<CarPrefs> prefs = pz::make_shared<CarPrefs>();
    prefs->m_url = g_pServer->Base().c_str();
    const pz::shared_ptr<IRoutePreferencesData> shared = prefs;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            pz::shared_ptr<ExternalRouteDownloader> d = ExternalRouteDownloader::Produce();
            if (!d || !d->ExecuteRequest(&start, &destination, shared) || d->GetError() != 0 ||
                d->GetRoutes().size() != 1 || d->GetRoutes()[0].m_points.size() != 200) {
                state.SkipWithError("client request failed");
                break;
            }
        }
    }
}

void Matching(benchmark::State& state)
{
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    if (!map.OpenJson(qortest::ExternalRouteMapJson()) || !toolbox.Open(map.Reader())) {
        state.SkipWithError("map not written");
        return;
    }
    pz::deque<CDBTools::ExternalRoute> routes;
    routes.push_back(CDBTools::ExternalRoute());
    CDBTools::ExternalRoute::DecodePolyline(
        pz::StringA(qortest::EncodePolyline(qortest::ExternalRouteAlong({500, 10000}, {10400, 10000}, 100)).c_str()),
        routes.back().m_points);
    if (routes.back().m_points.size() != 100) {
        state.SkipWithError("not 100 points");
        return;
    }
    for (auto _ : state) {
        CExternalRoutingEngine engine(toolbox.m_pTools.get());
        if (engine.MatchRoutes(routes, 0, nullptr, nullptr) != 0) {
            state.SkipWithError("not matched");
            break;
        }
    }
    toolbox.Close();
    map.Close();
}

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    const std::string answer = qortest::ExternalRouteAnswer(
        {qortest::ExternalRoutePath(qortest::ExternalRouteAlong({500, 10000}, {20400, 10000}, 100))});
    qorbench::LoopbackHttpServer server("/route/", answer);
    g_pServer = &server;
    int rc = qorbench::RunWithPlatform(argc, argv, "libcurl", "client", [] {
        pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new SilentLog);
        benchmark::RegisterBenchmark("Requests200Points/libcurl/1000", &LibcurlLoop)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Requests200Points/client/1000", &ClientLoop)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Matching/client/100points", &Matching)->Unit(benchmark::kMicrosecond);
    }, false, [] { ExternalRouteAnswerReader::ReleaseIdle(); });
    g_pServer = nullptr;
    return rc;
}
