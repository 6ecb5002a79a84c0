// The event-source graph of the positioning road, ids 0, 1, 3 and 18 (simple), 16 (fusion) and 19
// (matching), over one hour of 100 Hz device samples (acceleration and rotation rate) and 1 Hz
// fixes, cycled:
// - the full tick: the samples of one 10 ms step reported by the data source, then the manager's
//   tick over the registry, against posting the same batch straight to the fusion's PostData and
//   its fused position with the route to the matching's PostData (the floor): µs per tick. The
//   engines are the same counting engines on both sides (this build carries no fusion or
//   matching engine), so the ratio is the graph's whole cost over bare posting. The graph's
//   composites run on every tick (period 0): in a benchmark ticks come faster than 10 ms.
//   Printed with it: the latency from UpdateData of a fix to the matching receiving the fused
//   position made from it (p50, p99);
// - the graph alone, the composites' transformations only counting their records, against
//   oneTBB's flow graph with the same nodes and edges run serially on one thread (an arena of
//   one, waited for after each step): ns per record.
#include "support/BenchMain.h"

#include <EventSource/EventSources/CompositeEventSource.h>
#include <EventSource/EventSources/MMEventSource.h>
#include <EventSource/EventSources/SFEventSource.h>
#include <EventSource/EventSources/SimpleEventSource.h>

#include <API/Parameter.h>

#include "support/EventSourceDoubles.h"
#include "support/EventSourceManagerProbe.h"
#include "support/LeastRecords.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/flow_graph.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>
#include <vector>

namespace {

using esm::datatypes::EDataType;
using esm::datatypes::IData;
using namespace esm::eventsource;
using PRecord = pz::shared_ptr<IData>;
using Clock = std::chrono::steady_clock;

constexpr int kStepsPerHour = 360000; // 10 ms steps
constexpr int kStepsPerFix = 100;
constexpr long kStartMs = 1700000000000L;

EEventSourceID Id(int id)
{
    return static_cast<EEventSourceID>(id);
}

// One hour of steps: an acceleration and a rotation rate each, a fix every 100.
struct Hour {
    std::vector<std::vector<PRecord>> steps;
    PRecord route;
    std::size_t records = 0;
};

const Hour& TheHour()
{
    static Hour* hour = [] {
        Hour* made = new Hour;
        made->steps.resize(kStepsPerHour);
        for (int i = 0; i < kStepsPerHour; ++i) {
            const long t = kStartMs + 10L * i;
            std::vector<PRecord>& step = made->steps[i];
            if (i % kStepsPerFix == 0)
                step.push_back(qortest::MakeRecord(1, t));
            step.push_back(qortest::MakeRecord(2, t + 1));
            step.push_back(qortest::MakeRecord(3, t + 2));
            made->records += step.size();
        }
        made->route = qortest::MakeRecord(17, 0);
        return made;
    }();
    return *hour;
}

// Latencies of fixes from their report to the matching, in ns.
struct Latencies {
    std::unordered_map<long, Clock::time_point> reported;
    std::vector<double> ns;
    void Reported(long t) { reported[t] = Clock::now(); }
    void Matched(long t)
    {
        auto found = reported.find(t);
        if (found == reported.end())
            return;
        ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - found->second).count());
        reported.erase(found);
    }
    void Print(const char* side)
    {
        if (ns.empty())
            return;
        std::sort(ns.begin(), ns.end());
        std::printf("latency %s UpdateData -> matched position: p50 %.2f us, p99 %.2f us (%zu fixes)\n", side,
                    ns[ns.size() / 2] / 1000.0, ns[ns.size() * 99 / 100] / 1000.0, ns.size());
        ns.clear();
        reported.clear();
    }
};

// The fusion's part: counts its records and answers its latest position as the fused one.
class CountingFusion : public esm::sf::ISensorFusion {
public:
    void SetSmartphoneMode(bool) override {}
    void SetPrecisePositionMode(bool) override {}
    void SetAlwaysFixedMountMode(bool) override {}
    void PostData(PBatch batch) override
    {
        m_records += batch.size();
        for (const PRecord& record : batch)
            if (record->GetType() == esm::datatypes::DT_Position)
                m_position = record;
    }
    PRecord GetData(EDataType kind, long) override
    {
        return kind == esm::datatypes::DT_Position ? m_position : PRecord();
    }
    void ResetSensorFusion(bool) override {}
    bool SaveState(pz::Stream*) override { return true; }
    bool LoadState(pz::Stream*) override { return true; }
    std::size_t m_records = 0;
    PRecord m_position;
};

// The matching's part: counts its records and notes when each position arrives.
class CountingMatch : public esm::mm::IMapMatch {
public:
    explicit CountingMatch(Latencies* latencies) : m_latencies(latencies) {}
    int AddListener(pz::shared_ptr<esm::mm::IMapMatchListener>) override { return 0; }
    int RemoveListener(esm::mm::IMapMatchListener*) override { return 1; }
    void Configure(int, esm::datatypes::ETransportMode, bool, bool, float, float) override {}
    void SetMaxFreq(int) override {}
    int GetMaxFreq() const override { return 30; }
    int GetMinPeriod() const override { return 33333; }
    void SetDefTransportMode(esm::datatypes::ETransportMode) override {}
    esm::datatypes::ETransportMode GetDefTransportMode() const override { return esm::datatypes::ETransportMode_Unknown; }
    void SetSnapThreshold(int, int) override {}
    int GetSnapThresholdForAutomobile() const override { return 50; }
    int GetSnapThresholdForBike() const override { return 10; }
    void SetAlwaysPutOnRoute(bool) override {}
    bool GetAlwaysPutOnRoute() const override { return false; }
    void SetPlaybackSpeedMultiplier(double) override {}
    void PostData(const PBatch& batch) override
    {
        m_records += batch.size();
        for (const PRecord& record : batch)
            if (record->GetType() == esm::datatypes::DT_Position)
                m_latencies->Matched(record->GetAcquisitionTimestamp());
    }
    PRecord GetData(EDataType, long, double) override { return PRecord(); }
    int LoadPlannedRoute(pz::shared_ptr<esm::datatypes::IRouteObject>) override { return 0; }
    int UnloadPlannedRoute() override { return 0; }
    pz::shared_ptr<esm::datatypes::IMapAccessor> GetMapAccessor() const override
    {
        return pz::shared_ptr<esm::datatypes::IMapAccessor>();
    }
    int IsInCarMount(bool& inCar) override
    {
        inCar = false;
        return 0;
    }
    void SaveState(pz::Stream*) override {}
    void LoadState(pz::Stream*) override {}
    std::size_t m_records = 0;
    Latencies* m_latencies;
};

class BenchFusion : public SFEventSource {
public:
    using SFEventSource::SFEventSource;
    pz::shared_ptr<esm::sf::ISensorFusion> CreateEngine() override
    {
        m_engine = pz::make_shared<CountingFusion>();
        return m_engine;
    }
    pz::shared_ptr<CountingFusion> m_engine;
};

class BenchMatching : public MMEventSource {
public:
    BenchMatching(pz::shared_ptr<esm::datasource::IDataSource> data, const PInputs& inputs, Latencies* latencies)
        : MMEventSource(Id(19), std::move(data), 0, inputs), m_latencies(latencies)
    {
    }
    pz::shared_ptr<esm::mm::IMapMatch> CreateEngine() override
    {
        m_engine = pz::make_shared<CountingMatch>(m_latencies);
        return m_engine;
    }
    pz::shared_ptr<CountingMatch> m_engine;
    Latencies* m_latencies;
};

// A composite whose transformation only counts its records.
class CountingComposite : public CompositeEventSource {
public:
    CountingComposite(int id, pz::shared_ptr<esm::datasource::IDataSource> data, const PInputs& inputs)
        : CompositeEventSource(Id(id), std::move(data), inputs, 0, true)
    {
    }
    PKinds ApplyTransformation(const PBatch& batch) override
    {
        m_records += batch.size();
        return CompositeEventSource::ApplyTransformation(batch);
    }
    std::size_t m_records = 0;
};

pz::shared_ptr<qortest::DescribedDataSource> PlayingSource()
{
    pz::shared_ptr<qortest::DescribedDataSource> data = pz::make_shared<qortest::DescribedDataSource>(
        pz::vector<EDataType>{esm::datatypes::DT_Position, esm::datatypes::DT_DeviceAcceleration,
                              esm::datatypes::DT_DeviceRotationRate});
    data->DoTransition(esm::datasource::DataSource::Start);
    return data;
}

// The four simple sources of the road, initialised and registered.
std::vector<pz::shared_ptr<EventSource>> Leaves(qortest::ProbeEventSourceManager& manager,
                                                const pz::shared_ptr<qortest::DescribedDataSource>& data)
{
    const std::pair<int, int> leaves[] = {{0, 1}, {1, 2}, {3, 3}, {18, 17}};
    std::vector<pz::shared_ptr<EventSource>> made;
    for (const auto& leaf : leaves) {
        pz::shared_ptr<EventSource> source =
            pz::make_shared<SimpleEventSource>(Id(leaf.first), data, static_cast<EDataType>(leaf.second));
        source->Init();
        manager.Register(source);
        made.push_back(source);
    }
    return made;
}

// Reports the records of one step through the data source.
void Report(qortest::DescribedDataSource& data, const std::vector<PRecord>& step, Latencies* latencies)
{
    for (const PRecord& record : step) {
        if (latencies && record->GetType() == esm::datatypes::DT_Position)
            latencies->Reported(record->GetAcquisitionTimestamp());
        data.UpdateData(record);
        data.NotifyNewData(record->GetType());
    }
}

void TickOurs(benchmark::State& state)
{
    const Hour& hour = TheHour();
    Latencies latencies;
    {
        pz::shared_ptr<qortest::ProbeEventSourceManager> manager = pz::make_shared<qortest::ProbeEventSourceManager>();
        pz::shared_ptr<qortest::DescribedDataSource> data = PlayingSource();
        std::vector<pz::shared_ptr<EventSource>> leaves = Leaves(*manager, data);
        pz::shared_ptr<BenchFusion> fusion =
            pz::make_shared<BenchFusion>(Id(16), data, CompositeEventSource::PInputs{leaves[0], leaves[1], leaves[2]}, 0);
        fusion->Init();
        manager->Register(fusion);
        pz::shared_ptr<BenchMatching> matching =
            pz::make_shared<BenchMatching>(data, CompositeEventSource::PInputs{fusion, leaves[3]}, &latencies);
        matching->Init();
        manager->Register(matching);
        data->UpdateData(hour.route);
        data->NotifyNewData(esm::datatypes::DT_RouteObject);
        std::size_t step = 0;
        for (auto _ : state) {
            Report(*data, hour.steps[step], &latencies);
            manager->Execute();
            if (++step == hour.steps.size())
                step = 0;
        }
        if (fusion->m_engine->m_records == 0 || matching->m_engine->m_records == 0)
            state.SkipWithError("the engines got nothing");
    }
    latencies.Print("pz");
}

void TickFloor(benchmark::State& state)
{
    const Hour& hour = TheHour();
    Latencies latencies;
    CountingFusion fusion;
    CountingMatch match(&latencies);
    bool routeSent = false;
    std::size_t step = 0;
    for (auto _ : state) {
        const std::vector<PRecord>& records = hour.steps[step];
        esm::sf::ISensorFusion::PBatch batch;
        for (const PRecord& record : records) {
            if (record->GetType() == esm::datatypes::DT_Position)
                latencies.Reported(record->GetAcquisitionTimestamp());
            batch.push_back(record);
        }
        fusion.PostData(batch);
        esm::mm::IMapMatch::PBatch matched;
        if (!routeSent) {
            matched.push_back(hour.route);
            routeSent = true;
        }
        if (records.front()->GetType() == esm::datatypes::DT_Position)
            matched.push_back(fusion.GetData(esm::datatypes::DT_Position, 0));
        if (!matched.empty())
            match.PostData(matched);
        if (++step == hour.steps.size())
            step = 0;
    }
    latencies.Print("floor");
}

void GraphOurs(benchmark::State& state)
{
    const Hour& hour = TheHour();
    pz::shared_ptr<qortest::ProbeEventSourceManager> manager = pz::make_shared<qortest::ProbeEventSourceManager>();
    pz::shared_ptr<qortest::DescribedDataSource> data = PlayingSource();
    std::vector<pz::shared_ptr<EventSource>> leaves = Leaves(*manager, data);
    pz::shared_ptr<CountingComposite> fusion =
        pz::make_shared<CountingComposite>(16, data, CompositeEventSource::PInputs{leaves[0], leaves[1], leaves[2]});
    fusion->Init();
    manager->Register(fusion);
    pz::shared_ptr<CountingComposite> matching =
        pz::make_shared<CountingComposite>(19, data, CompositeEventSource::PInputs{fusion, leaves[3]});
    matching->Init();
    manager->Register(matching);
    std::size_t step = 0;
    std::size_t records = 0;
    for (auto _ : state) {
        Report(*data, hour.steps[step], nullptr);
        manager->Execute();
        records += hour.steps[step].size();
        if (++step == hour.steps.size())
            step = 0;
    }
    if (matching->m_records == 0)
        state.SkipWithError("nothing reached the matching");
    state.counters["ns/record"] =
        benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void GraphTbb(benchmark::State& state)
{
    namespace flow = oneapi::tbb::flow;
    const Hour& hour = TheHour();
    oneapi::tbb::task_arena arena(1);
    std::size_t fused = 0;
    std::size_t matched = 0;
    arena.execute([&] {
        flow::graph g;
        const auto pass = [](const PRecord& record) { return record; };
        flow::function_node<PRecord, PRecord> position(g, flow::serial, pass);
        flow::function_node<PRecord, PRecord> acceleration(g, flow::serial, pass);
        flow::function_node<PRecord, PRecord> rotation(g, flow::serial, pass);
        flow::function_node<PRecord, PRecord> route(g, flow::serial, pass);
        flow::function_node<PRecord, PRecord> fusion(g, flow::serial, [&](const PRecord& record) {
            ++fused;
            return record;
        });
        flow::function_node<PRecord, flow::continue_msg> matching(g, flow::serial, [&](const PRecord&) {
            ++matched;
            return flow::continue_msg();
        });
        flow::make_edge(position, fusion);
        flow::make_edge(acceleration, fusion);
        flow::make_edge(rotation, fusion);
        flow::make_edge(fusion, matching);
        flow::make_edge(route, matching);
        flow::function_node<PRecord, PRecord>* byKind[4] = {&position, &acceleration, &rotation, &route};
        std::size_t step = 0;
        std::size_t records = 0;
        for (auto _ : state) {
            for (const PRecord& record : hour.steps[step])
                byKind[record->GetType() - 1]->try_put(record);
            g.wait_for_all();
            records += hour.steps[step].size();
            if (++step == hour.steps.size())
                step = 0;
        }
        state.counters["ns/record"] =
            benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    });
    if (matched == 0 || fused != matched)
        state.SkipWithError("records went astray");
}

void RegisterAll()
{
    TheHour();
    benchmark::RegisterBenchmark("tick/floor/hour", &TickFloor)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("tick/pz/hour", &TickOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("graph/tbb/serial", &GraphTbb);
    benchmark::RegisterBenchmark("graph/pz/serial", &GraphOurs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "tbb,floor:floor", "pz", &RegisterAll);
}
