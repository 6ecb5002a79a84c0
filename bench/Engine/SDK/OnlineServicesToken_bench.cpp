// The token's reads that every request makes, on 8 threads at once: the controller's
// authorization line and its cached audience, against the same text kept in a std::string under a
// std::shared_mutex (the line built from it, the audience copied), per call.
#include "support/BenchMain.h"

#include <API/String.h>
#include <Engine/SDK/OnlineServicesController.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

// {"alg":"HS256"}.{"sub":"bench","aud":"bench.audience"}.signature
constexpr const char* kToken = "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJiZW5jaCIsImF1ZCI6ImJlbmNoLmF1ZGllbmNlIn0.c2lnbmF0dXJl";

class BenchSettings : public IOnlineServicesController::IOnlineServiceRestrictionStateListener {
public:
    void OnlineServiceStateChanged(pz::TServicesIDs, bool) override {}
};

BenchSettings g_Settings;
pz::shared_ptr<IOnlineServicesController> g_Online;
// Whether the controller gave the token's audience: without it the audience run would time a
// recompute, or an empty answer, on every call.
bool g_AudienceKnown = false;

struct TPeer {
    std::shared_mutex mutex;
    std::string token = kToken;
    std::string audience = "bench.audience";
} g_Peer;

void MakeController(const benchmark::State&)
{
    g_Online = IOnlineServicesController::Instance(g_Settings);
    const qor::String token(kToken);
    g_Online->SetApiToken(token.getConst());
    g_AudienceKnown = std::strcmp(g_Online->GetTokenAud().GetString(), g_Peer.audience.c_str()) == 0;
}

void DropController(const benchmark::State&) { g_Online.reset(); }

void OursAuthorization(benchmark::State& state)
{
    size_t total = 0;
    for (auto _ : state)
        total += g_Online->GetAppAuthorization().GetLength();
    benchmark::DoNotOptimize(total);
}

void PeerAuthorization(benchmark::State& state)
{
    size_t total = 0;
    for (auto _ : state) {
        std::shared_lock<std::shared_mutex> lock(g_Peer.mutex);
        const std::string line = "Authorization: " + g_Peer.token;
        total += line.size();
    }
    benchmark::DoNotOptimize(total);
}

void OursAudience(benchmark::State& state)
{
    if (!g_AudienceKnown) {
        state.SkipWithError("the controller does not give the token's audience");
        return;
    }
    size_t total = 0;
    for (auto _ : state)
        total += g_Online->GetTokenAud().GetLength();
    benchmark::DoNotOptimize(total);
}

void PeerAudience(benchmark::State& state)
{
    size_t total = 0;
    for (auto _ : state) {
        std::shared_lock<std::shared_mutex> lock(g_Peer.mutex);
        const std::string audience = g_Peer.audience;
        total += audience.size();
    }
    benchmark::DoNotOptimize(total);
}

void RegisterAll()
{
    qorbench::RegisterOn8Threads("AppAuthorization", "shared_mutex", "controller", PeerAuthorization,
                                 OursAuthorization, MakeController, DropController);
    qorbench::RegisterOn8Threads("TokenAud", "shared_mutex", "controller", PeerAudience, OursAudience, MakeController,
                                 DropController);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "shared_mutex", "controller", RegisterAll, true);
}
