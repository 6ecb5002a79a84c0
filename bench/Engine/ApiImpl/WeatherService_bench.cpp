// The weather service's replies and requests.
// - A 200-position x 240-hour reply of the 17 shipped parameters (about 25 MB of text) decoded into
//   records completed from the resource, fed to the reply handler in 16 KiB chunks, against
//   nlohmann's parse of the same text into its tree ("HourlyReply"); and the same reply asked for
//   with GetHourlyForecast from a loopback server sending it in 16 KiB chunks, against libcurl
//   fetching it from the same server and nlohmann parsing it ("HourlyReplyLoopback"). After the
//   runs, the peak resident memory each side adds for one in-memory decode (measured in a child
//   process of its own).
// - 200 GetCurrent questions over loopback, each waited for (its completion ticked through on this
//   thread), against libcurl's easy interface fetching the same URL on one handle, the transport
//   floor ("CurrentGets").
// The engine's log is silenced as a host would in production.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/PlaceInfoWorld.h"
#include "support/WeatherFiles.h"
#include "support/WeatherReplies.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/WeatherServiceImpl.h>
#include <Engine/SDK/SDKObject.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr size_t kChunk = 16 * 1024;
constexpr int kGets = 200;

using TResults = qorImpl::CListImpl<qor::weather::LocationForecast, qor::weather::LocationForecast>;
using TCoords = qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates>;

class SilentLog : public pz::LogInterface {
public:
    void Log(int, char*, unsigned) override {}
    int GetLogLevel() const override { return pz::Log::kSilent; }
    bool UseSystemLog() const override { return false; }
};

using qorbench::Done;

// The replies, the SDK and the service with its resource and the loopback weather server.
struct TWorld {
    std::string hourly;
    std::string current = qortest::WeatherCurrentReply();
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qorImpl::CSdk> sdk;
    std::unique_ptr<qorImpl::weather::CService> service;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::string root;

    void Start()
    {
        hourly = qortest::WeatherHourlyReply(200, 240, resourcewriter::ShippedWeatherParameters());
        sdk.reset(new qorImpl::CSdk());
        qor::SDKPtr = sdk.get();
        registry = std::make_unique<qortest::ScopedRegistry>();
        qortest::FakeOnlineServices* online = registry->UseOnlineServices();
        root = (std::filesystem::temp_directory_path() / ("qor-bench-weather-service-" + std::to_string(::getpid())))
                   .string();
        std::filesystem::create_directories(root + "/Data/Res");
        const resourcewriter::TWeather w = resourcewriter::EnglishWeather(qortest::WeatherIcons(6));
        qortest::WriteWeatherFile(root + "/Data/Res/Weather.proto", w);
        const std::u16string res = std::filesystem::path(root).u16string();
        pz::Platform::GetPlatformData()->m_pSystem->SetAppPaths(res.c_str(), false, res.c_str(), false);

        server.set_keep_alive_max_count(1000000);
        server.set_tcp_nodelay(true);
        server.Get("/w/Weather/v1/HourlyWeather", [this](const httplib::Request&, httplib::Response& r) {
            r.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
                if (offset >= hourly.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(hourly.data() + offset, std::min(kChunk, hourly.size() - offset));
            });
        });
        server.Get("/w/Weather/v1/CurrentWeather",
                   [this](const httplib::Request&, httplib::Response& r) { r.set_content(current, "application/json"); });
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running())
            std::this_thread::yield();
        online->m_Urls[qorImpl::weather::CService::kServiceId] = Base() + "/w";
        service = std::make_unique<qorImpl::weather::CService>();
    }
    void Stop()
    {
        service.reset();
        server.stop();
        if (thread.joinable())
            thread.join();
        registry.reset();
        sdk.reset();
        qor::SDKPtr = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

TWorld g_world;
long g_peakPeer = -1, g_peakOurs = -1;

// Our decode of the whole reply in 16 KiB chunks; the records made.
int DecodeOurs()
{
    TResults results;
    {
        const auto handler = g_world.service->MakeDataHandler(qorImpl::weather::CService::eHourly, results);
        const std::string& text = g_world.hourly;
        for (size_t at = 0; at < text.size(); at += kChunk)
            if (handler(reinterpret_cast<const unsigned char*>(text.data()) + at,
                        unsigned(std::min(kChunk, text.size() - at))) != 0)
                return -1;
        if (handler(nullptr, 0) != 0)
            return -1;
    }
    return results.GetCount();
}

size_t ParsePeer(const std::string& text)
{
    const nlohmann::json tree = nlohmann::json::parse(text);
    return tree["Hourly forecast"].size();
}

void HourlyOurs(benchmark::State& state)
{
    for (auto _ : state)
        if (DecodeOurs() != 200)
            state.SkipWithError("the reply did not decode");
}

void HourlyPeer(benchmark::State& state)
{
    for (auto _ : state)
        if (ParsePeer(g_world.hourly) != 200)
            state.SkipWithError("the reply did not parse");
}

size_t Collect(char* data, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The engine's accepted encodings, so that the server answers both sides alike.
const char* const kEncodings = "x-gzip, x-deflate, gzip, deflate, q47-lzma-chunked, br";

// One GET of url on curl's handle into body.
bool Fetch(CURL* curl, const std::string& url, std::string& body)
{
    body.clear();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, kEncodings);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    return curl_easy_perform(curl) == CURLE_OK;
}

// Ticks the main timer until done completes.
bool Wait(const Done& done)
{
    pz::MultiTimer* timer = pz::Platform::GetMainTimer(true);
    while (!done.m_bDone) {
        timer->TimerEvent();
        std::this_thread::yield();
    }
    return done.m_nResult == 0;
}

void HourlyLoopbackOurs(benchmark::State& state)
{
    TCoords coords;
    for (int i = 0; i < 200; ++i)
        coords.AppendItem(qorImpl::CCoordinates(45.0 + i * 0.01, 7.0, 0.0));
    for (auto _ : state) {
        TResults results;
        Done done;
        const int asked = g_world.service->GetHourlyForecast(240, coords, results, qor::Listener<qor::IProgressListener>(&done));
        if (asked != 0 || !Wait(done) || results.GetCount() != 200)
            state.SkipWithError("the forecast failed");
    }
}

void HourlyLoopbackPeer(benchmark::State& state)
{
    CURL* curl = curl_easy_init();
    const std::string url = g_world.Base() + "/w/Weather/v1/HourlyWeather?coords={1,2;}&noHours=240&details=1&unit=metric";
    std::string body;
    for (auto _ : state)
        if (!Fetch(curl, url, body) || ParsePeer(body) != 200)
            state.SkipWithError("the fetch failed");
    curl_easy_cleanup(curl);
}

void CurrentOurs(benchmark::State& state)
{
    TCoords coords;
    coords.AppendItem(qorImpl::CCoordinates(48.85837, 2.29448, 0.0));
    for (auto _ : state)
        for (int i = 0; i < kGets; ++i) {
            TResults results;
            Done done;
            if (g_world.service->GetCurrent(coords, results, qor::Listener<qor::IProgressListener>(&done)) != 0 ||
                !Wait(done) || results.GetCount() != 1) {
                state.SkipWithError("the question failed");
                return;
            }
        }
    state.counters["requests_per_s"] =
        benchmark::Counter(double(state.iterations()) * kGets, benchmark::Counter::kIsRate);
}

void CurrentPeer(benchmark::State& state)
{
    CURL* curl = curl_easy_init();
    const std::string url =
        g_world.Base() + "/w/Weather/v1/CurrentWeather?coords={48.85837,2.29448;}&details=1&unit=metric";
    std::string body;
    for (auto _ : state)
        for (int i = 0; i < kGets; ++i)
            if (!Fetch(curl, url, body)) {
                state.SkipWithError("libcurl GET failed");
                break;
            }
    curl_easy_cleanup(curl);
    state.counters["requests_per_s"] =
        benchmark::Counter(double(state.iterations()) * kGets, benchmark::Counter::kIsRate);
}

long StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return -1;
}

// The resident memory (KiB) work adds at its peak, in a child of its own.
template <class F> long PeakAddedKiB(F work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // Restart the peak from the current resident set.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKiB("VmRSS:");
        work();
        const long added = StatusKiB("VmHWM:") - before;
        (void)!write(fds[1], &added, sizeof added);
        _exit(0);
    }
    close(fds[1]);
    long added = -1;
    if (read(fds[0], &added, sizeof added) != sizeof added)
        added = -1;
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return added;
}

} // namespace

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_ALL);
    const int rc = qorbench::RunWithPlatform(
        argc, argv, "nlohmann,libcurl", "weather",
        [] {
            pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new SilentLog);
            g_world.Start();
            // Before any run, so that no memory the runs freed is there to be taken again.
            g_peakPeer = PeakAddedKiB([] { benchmark::DoNotOptimize(ParsePeer(g_world.hourly)); });
            g_peakOurs = PeakAddedKiB([] { benchmark::DoNotOptimize(DecodeOurs()); });
            benchmark::RegisterBenchmark("HourlyReply/nlohmann/200x240", &HourlyPeer)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark("HourlyReply/weather/200x240", &HourlyOurs)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark("HourlyReplyLoopback/nlohmann/200x240", &HourlyLoopbackPeer)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark("HourlyReplyLoopback/weather/200x240", &HourlyLoopbackOurs)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark("CurrentGets/libcurl/200", &CurrentPeer)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark("CurrentGets/weather/200", &CurrentOurs)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        },
        false,
        [] {
            const long peer = g_peakPeer, ours = g_peakOurs;
            std::printf("Peak resident memory added by one decode of the %zu-byte reply: nlohmann %ld KiB, weather "
                        "%ld KiB, ratio %.2f\n",
                        g_world.hourly.size(), peer, ours, peer > 0 ? double(ours) / double(peer) : 0.0);
            g_world.Stop();
        });
    curl_global_cleanup();
    return rc;
}
