// One alarm check with 1,000 landmark candidates and 1,000 overlay items (the heap of five, both
// sorts, both passed-over lists), against std::partial_sort of the same landmarks into the top
// five and std::sort of the items by distance, the floor of any such check; and the speed,
// speed-limit and tunnel calls navigation makes for one position into 100 services, against 300
// calls of an empty std::function listener.
#include "support/AlarmServiceFakes.h"
#include "support/BenchMain.h"

#include <Engine/SDK/SDKObject.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kCandidates = 1000;
constexpr int kServices = 100;

// Distances up to the alarm distance, the same for both runs.
std::vector<int> Distances(unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<int> out(kCandidates);
    for (int& d : out)
        d = int(gen() % 1000);
    return out;
}

class Quiet : public qor::IAlarmListener {};

void CheckStd(benchmark::State& state)
{
    const std::vector<int> landmarks = Distances(1), items = Distances(2);
    for (auto _ : state) {
        std::vector<int> top = landmarks, sorted = items;
        std::partial_sort(top.begin(), top.begin() + 5, top.end());
        std::sort(sorted.begin(), sorted.end());
        benchmark::DoNotOptimize(top.data());
        benchmark::DoNotOptimize(sorted.data());
    }
}

void CheckOurs(benchmark::State& state)
{
    qortest::ScopedRegistry registry;
    qorImpl::CSdk sdk;
    qor::SDKPtr = &sdk;
    {
        auto navigation = std::make_unique<qortest::AlarmNavigationService>();
        qortest::FakeOverlayService overlays;
        qortest::OfferingLandmarkStoreMgr stores;
        registry.Lend(registry.m_pNavigationService, navigation.get());
        registry.Lend(registry.m_pOverlayService, &overlays);
        registry.Lend(registry.m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(&stores));

        qortest::OfferingLandmarkStore store;
        stores.m_stores[store.m_storeId] = &store;
        for (int d : Distances(1))
            store.m_offers.push_back({d, pz::Vec2<int>(d, d), u"landmark"});
        qortest::FakeOverlayInfo info(40);
        const auto manager = pz::make_shared<qortest::OfferingOverlayManager>(&info);
        overlays.m_Listed[40] = manager;
        std::vector<pz::shared_ptr<qortest::PriorityOverlayIcon>> icons;
        const std::vector<int> items = Distances(2);
        for (int i = 0; i < kCandidates; ++i) {
            icons.push_back(pz::make_shared<qortest::PriorityOverlayIcon>(manager, i + 1, i % 7));
            manager->m_offers.push_back({icons.back(), items[size_t(i)]});
        }
        Quiet listener;
        auto service = std::make_unique<qortest::ProbeAlarmService>();
        // One category of the store's own selects it.
        static_cast<qorImpl::CLandmarkStoresCollection&>(service->LandmarkStores()).AddStoreCategoryId(store.m_storeId, 10000);
        service->OverlayCollection().AddOnlineOverlay(40);
        service->SetMonitorWithoutRoute(true);
        service->SetAlarmListener(qor::Listener<qor::IAlarmListener>(&listener));
        service->Stop();
        service->m_positionProviderKind = 0;
        service->m_lastDayNightCheck = pz::Time(int64(1) << 60);
        // Every other check the second half of the items is gone: those are passed over.
        const auto half = std::vector<std::pair<pz::shared_ptr<IOverlayIcon>, int>>(
            manager->m_offers.begin(), manager->m_offers.begin() + kCandidates / 2);
        const auto all = manager->m_offers;
        int round = 0;
        for (auto _ : state) {
            manager->m_offers = (round++ % 2) ? half : all;
            service->TimerEvent();
            benchmark::DoNotOptimize(service->GetOverlayItemAlarms().GetCount());
        }
        state.counters["passed_over"] = double(service->GetOverlayItemAlarmsPassedOver().GetCount());
        service.reset();
        registry.Lend(registry.m_pNavigationService, static_cast<qortest::AlarmNavigationService*>(nullptr));
        registry.Lend(registry.m_pOverlayService, static_cast<qortest::FakeOverlayService*>(nullptr));
        registry.Lend(registry.m_pLandmarkStoreMgr, static_cast<qorImpl::CLandmarkStoreMgr*>(nullptr));
    }
    qor::SDKPtr = nullptr;
}

void SpeedStd(benchmark::State& state)
{
    std::vector<std::function<void()>> listeners(kServices, [] {});
    for (auto _ : state)
        for (int call = 0; call < 3; ++call)
            for (const auto& listener : listeners)
                listener();
}

void SpeedOurs(benchmark::State& state)
{
    Quiet listener;
    std::vector<std::unique_ptr<qorImpl::CAlarmService>> services;
    for (int i = 0; i < kServices; ++i) {
        services.push_back(std::make_unique<qorImpl::CAlarmService>());
        services.back()->SetAlarmListener(qor::Listener<qor::IAlarmListener>(&listener));
        services.back()->Stop();
    }
    const double limit = 50 / 3.6;
    // Navigation classes the limit once per position, for every service.
    const bool low = qorImpl::CAlarmService::IsLowSpeedLimit(limit);
    bool fast = false, tunnel = false;
    for (auto _ : state) {
        // A position over the limit, then one under it, in and out of a tunnel.
        fast = !fast;
        tunnel = !tunnel;
        const double speed = fast ? 60 / 3.6 : 40 / 3.6;
        for (const auto& service : services) {
            if (service->IsOverSpeed(limit, speed * 3.6))
                service->HighSpeed(limit, low);
            else
                service->NormalSpeed(limit, low);
        }
        for (const auto& service : services)
            service->SetSpeedLimitState(speed, limit, low);
        for (const auto& service : services) {
            if (tunnel)
                service->TunnelEntered();
            else
                service->TunnelLeft();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "AlarmService", [] {
        benchmark::RegisterBenchmark("alarm-check/std/1000-landmarks-1000-items", &CheckStd)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("alarm-check/AlarmService/1000-landmarks-1000-items", &CheckOurs)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("speed-reports/std/100-services", &SpeedStd)->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark("speed-reports/AlarmService/100-services", &SpeedOurs)->Unit(benchmark::kNanosecond);
    });
}
