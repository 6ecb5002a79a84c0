// The two questions every online request asks the controller, on 8 threads at once: the base URL
// of its service (a listed service whose URL is chosen) and whether the service may go online,
// against a std::map lookup under a std::shared_mutex (the URL as a shared copy, the
// restriction word compared with 0), per call.
// GetServiceURL's ratio (4 to 6) is the controller's read lock: its reader count sits under a
// recursive mutex that both locking and unlocking take, so 8 readers contend on it twice a call;
// a profile puts about nine tenths of the time in futex waits and wakes under that mutex.
#include "support/BenchMain.h"
#include "support/OnlineServicesProbe.h"

#include <Engine/SDK/OnlineServicesController.h>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

class BenchSettings : public IOnlineServicesController::IOnlineServiceRestrictionStateListener {
public:
    void OnlineServiceStateChanged(pz::TServicesIDs, bool) override {}
};

BenchSettings g_Settings;
pz::shared_ptr<IOnlineServicesController> g_Online;
bool g_UrlKnown = false;

// Services as a services list lists them: most with one URL, search with three.
const int kServices[] = {1, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 22, 26, 27, 29};

struct TPeer {
    TPeer()
    {
        for (int id : kServices) {
            urls[id] = std::make_shared<const std::string>("https://service" + std::to_string(id) + ".example:443");
            words[id] = 0;
        }
    }
    std::shared_mutex mutex;
    std::map<int, std::shared_ptr<const std::string>> urls;
    std::map<int, uint32_t> words;
} g_Peer;

void MakeController(const benchmark::State&)
{
    // Nothing is asked of the network: the list endpoint is a port nobody serves.
    COnlineServicesController::TEndpoints endpoints = COnlineServicesController::DefaultEndpoints();
    endpoints.m_servicesUrl = "http://127.0.0.1:9";
    endpoints.m_relayUrl = "http://127.0.0.1:9/";
    COnlineServicesController::SetEndpoints(endpoints);
    g_Online = IOnlineServicesController::Instance(g_Settings);
    auto& online = static_cast<COnlineServicesController&>(*g_Online);
    online.SetAllowConnection(true);
    COnlineServicesControllerProbe::SetState(online, COnlineServicesController::ServicesListValid);
    std::vector<std::pair<pz::TServicesIDs, std::vector<std::string>>> services;
    for (int id : kServices) {
        std::vector<std::string> urls{*g_Peer.urls[id]};
        if (id == pz::eOnlineSearch)
            urls = {*g_Peer.urls[id], "https://b.example", "https://c.example"};
        services.emplace_back(static_cast<pz::TServicesIDs>(id), urls);
    }
    COnlineServicesControllerProbe::SetServices(online, services);
    for (int id = 0; id < 32; ++id)
        online.SetServiceRestriction(static_cast<pz::TServicesIDs>(id), 0xFFFFFFFFu, false);
    const pz::shared_ptr<const pz::StringA> url = online.GetServiceURL(pz::eRouting, false);
    g_UrlKnown = url && url->Compare(g_Peer.urls[pz::eRouting]->c_str()) == 0 && online.IsOnline(pz::eRouting, nullptr);
}

void DropController(const benchmark::State&)
{
    g_Online.reset();
    COnlineServicesController::SetEndpoints(COnlineServicesController::DefaultEndpoints());
}

pz::TServicesIDs ServiceOf(size_t i) { return static_cast<pz::TServicesIDs>(kServices[i % (sizeof kServices / sizeof *kServices)]); }

// False (the run skipped) when the controller did not answer the listed URL: the run would time
// a miss on every call.
bool Answering(benchmark::State& state)
{
    if (!g_UrlKnown)
        state.SkipWithError("the controller does not answer the listed URL");
    return g_UrlKnown;
}

void OursUrl(benchmark::State& state)
{
    if (!Answering(state))
        return;
    size_t total = 0;
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state) {
        const pz::shared_ptr<const pz::StringA> url = g_Online->GetServiceURL(ServiceOf(i++), false);
        total += url ? url->GetLength() : 0;
    }
    benchmark::DoNotOptimize(total);
}

void PeerUrl(benchmark::State& state)
{
    size_t total = 0;
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state) {
        std::shared_ptr<const std::string> url;
        {
            std::shared_lock<std::shared_mutex> lock(g_Peer.mutex);
            const auto it = g_Peer.urls.find(ServiceOf(i++));
            if (it != g_Peer.urls.end())
                url = it->second;
        }
        total += url ? url->size() : 0;
    }
    benchmark::DoNotOptimize(total);
}

void OursOnline(benchmark::State& state)
{
    if (!Answering(state))
        return;
    size_t online = 0;
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state)
        online += g_Online->IsOnline(ServiceOf(i++), nullptr);
    benchmark::DoNotOptimize(online);
}

void PeerOnline(benchmark::State& state)
{
    size_t online = 0;
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state) {
        std::shared_lock<std::shared_mutex> lock(g_Peer.mutex);
        const auto it = g_Peer.words.find(ServiceOf(i++));
        online += it != g_Peer.words.end() && it->second == 0;
    }
    benchmark::DoNotOptimize(online);
}

void RegisterAll()
{
    qorbench::RegisterOn8Threads("GetServiceURL", "shared_mutex", "controller", PeerUrl, OursUrl, MakeController,
                                 DropController);
    qorbench::RegisterOn8Threads("IsOnline", "shared_mutex", "controller", PeerOnline, OursOnline, MakeController,
                                 DropController);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "shared_mutex", "controller", RegisterAll, true);
}
