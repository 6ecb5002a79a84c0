// The overlay service with 100 listed managers and 100 collection listeners: every manager looked
// up by its overlay id, and one collection notification; beside a boost::signals2::signal whose
// 100 slots are the same managers (a combiner keeping the first that answers the id) and the same
// listeners.
#include <Engine/ApiImpl/OverlayServiceImpl.h>

#include "support/BenchMain.h"
#include "support/OverlayManagerFakes.h"

#include <benchmark/benchmark.h>
#include <boost/signals2/signal.hpp>

#include <memory>
#include <vector>

namespace {

constexpr int kCount = 100;

// Lists managers as a style application would, without their providers.
class BenchService : public qorImpl::COverlayService {
public:
    void List(const pz::shared_ptr<COverlayManager>& manager) { m_overlays.push_back(TEntry(manager, pz::set<int>())); }
};

class CountingListener : public qorImpl::COverlayService::IOverlayCollectionListener {
public:
    void OnCollectionUpdated() override { ++m_Calls; }
    uint64_t m_Calls = 0;
};

// The first manager a slot returns.
struct FirstFound {
    using result_type = COverlayManager*;
    template <class It> result_type operator()(It first, It last) const
    {
        for (; first != last; ++first)
            if (COverlayManager* found = *first)
                return found;
        return nullptr;
    }
};

struct World {
    std::vector<std::unique_ptr<qortest::FakeOverlayInfo>> infos;
    std::vector<pz::shared_ptr<COverlayManager>> managers;
    std::vector<std::unique_ptr<CountingListener>> listeners;
    std::unique_ptr<BenchService> service{new BenchService()};
    boost::signals2::signal<COverlayManager*(uint32), FirstFound> find;
    boost::signals2::signal<void()> updated;

    World()
    {
        for (int i = 0; i < kCount; ++i) {
            // Overlay ids as the providers bring them: scattered, not an index.
            infos.emplace_back(new qortest::FakeOverlayInfo(1000 + i * 7919));
            managers.push_back(pz::make_shared<qortest::FakeOverlayManager>(infos.back().get()));
            service->List(managers.back());
            COverlayManager* manager = managers.back().get();
            const uint32 id = uint32(infos.back()->GetUid());
            find.connect([manager, id](uint32 wanted) { return wanted == id ? manager : nullptr; });
            listeners.emplace_back(new CountingListener());
            service->AddUpdateListener(listeners.back().get());
            CountingListener* listener = listeners.back().get();
            updated.connect([listener]() { listener->OnCollectionUpdated(); });
        }
    }
    ~World()
    {
        find.disconnect_all_slots();
        updated.disconnect_all_slots();
        // The service first, so that the listeners' ends find none to unregister from.
        service.reset();
        listeners.clear();
        managers.clear();
    }
};

World* g_World = nullptr;

void OursLookup(benchmark::State& state)
{
    uint64_t found = 0;
    for (auto _ : state)
        for (const auto& info : g_World->infos)
            found += g_World->service->GetOverlayManager(uint32(info->GetUid())) ? 1 : 0;
    state.counters["found"] = double(found / uint64_t(state.iterations()));
}

void PeerLookup(benchmark::State& state)
{
    uint64_t found = 0;
    for (auto _ : state)
        for (const auto& info : g_World->infos)
            found += g_World->find(uint32(info->GetUid())) ? 1 : 0;
    state.counters["found"] = double(found / uint64_t(state.iterations()));
}

void OursNotify(benchmark::State& state)
{
    for (auto _ : state)
        g_World->service->NotifyCollectionUpdated();
    benchmark::DoNotOptimize(g_World->listeners.front()->m_Calls);
}

void PeerNotify(benchmark::State& state)
{
    for (auto _ : state)
        g_World->updated();
    benchmark::DoNotOptimize(g_World->listeners.front()->m_Calls);
}

void RegisterAll()
{
    g_World = new World();
    benchmark::RegisterBenchmark("OverlayService/signals2/lookup100x100", PeerLookup)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("OverlayService/engine/lookup100x100", OursLookup)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("OverlayService/signals2/notify100", PeerNotify)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("OverlayService/engine/notify100", OursNotify)->Unit(benchmark::kMicrosecond);
}

void DropTheWorld()
{
    delete g_World;
    g_World = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "signals2", "engine", RegisterAll, true, DropTheWorld);
}
