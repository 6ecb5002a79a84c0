// The event-source graph of the positioning road, ids 0, 1, 3 and 18 (simple), 16 (fusion) and 19
// (matching), over one hour of 100 Hz device samples (acceleration and rotation rate) and 1 Hz
// fixes: a simulated drive of sixty minutes, each one starting where the last stopped (rest,
// 400 m east-bound, a left bend, braking, rest), round a loop of four such sides in a written
// town (tools/MapWriter) read through the reader, the drive's route the loop's links:
// - the full tick: the samples of one 10 ms step reported by the data source, then the manager's
//   tick over the registry, against posting the same batch straight to the fusion's PostData and
//   the fusion's new outputs (asked at the step's time, as the graph does) with the route to the
//   matching's PostData (the floor): µs per tick. Both sides run the real fusion and matching
//   engines, so the ratio is the graph's cost over bare posting. The graph's composites run on
//   every tick (period 0): in a benchmark ticks come faster than 10 ms. Printed with it: the
//   latency from UpdateData of a fix to the next matched position the matching announces (p50,
//   p99; the matching announces at most 30 a second, so a fix may wait a few steps);
// - the graph alone, the composites' transformations only counting their records, against
//   oneTBB's flow graph with the same nodes and edges run serially on one thread (an arena of
//   one, waited for after each step): ns per record.
//
// One run on a shared, loaded machine (medians of 5 repetitions, [min-max]): the full tick
// 28.81 us [28.47-29.71] against the floor's 28.01 us [27.41-28.8], ratio 1.03 [0.99-1.08]: the
// engines' work is nearly all of a tick (with counting engines in their place the graph's own
// cost was 0.93 us against 0.10 us). Latency p50 19.5 us, p99 115 us against the floor's 18.5 us
// and 119 us (medians of the runs' figures); both sides announce the same 89,324 matched
// positions over the hour, all of them on a link. The graph alone 549 ns per record against
// oneTBB's 288 ns, ratio 1.91 [1.86-1.92]. On another day, old and new binaries alternated: with
// the recursive lock's own owner and depth gone, the graph alone 764 to 766 ns per record
// against oneTBB's 473 to 474 ns, ratio 1.61 to 1.62 (before: 823 to 827 ns, 1.74 to 1.75); the
// full tick unchanged, ratio 1.04 to 1.05.
#include "support/BenchMain.h"

#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/EventSources/CompositeEventSource.h>
#include <EventSource/EventSources/MMEventSource.h>
#include <EventSource/EventSources/SFEventSource.h>
#include <EventSource/EventSources/SimpleEventSource.h>
#include <EventSource/MapMatching/IMapMatchListener.h>

#include <API/Parameter.h>
#include <DBTools/DBTools.h>

#include "EventSource/MapMatching/RoadLayoutFixture.h"
#include "support/EventSourceDoubles.h"
#include "support/EventSourceManagerProbe.h"
#include "support/FusionSensorRecords.h"
#include "support/FusionTrajectory.h"
#include "support/RoutingMapReader.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/flow_graph.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using esm::datatypes::EDataType;
using esm::datatypes::IData;
using namespace esm::eventsource;
using PRecord = pz::shared_ptr<IData>;
using Clock = std::chrono::steady_clock;
using qortest::road::L;

constexpr int kMinutes = 60;
constexpr int kStepsPerMinute = 6000; // 10 ms steps
constexpr long kStartMs = 1700000000000L;

EEventSourceID Id(int id)
{
    return static_cast<EEventSourceID>(id);
}

// One minute of the drive from a start (radians), its noise from its own seed.
qortest::FusionTrajectory Minute(int minute, double latitude, double longitude, double course)
{
    qortest::FusionTrajectoryConfig config;
    config.seed = static_cast<uint32_t>(minute + 1);
    config.startLatitude = latitude;
    config.startLongitude = longitude;
    config.startCourse = course;
    config.gnssGaps = false;
    return qortest::FusionTrajectory(config);
}

// The loop of the first four minutes in metres of the layouts: per side a straight to the bend
// (30 s) and the bend with the braking after it (30 s to the stop). It starts 200 m west of the
// layouts' origin, so that it keeps 100 m (the matching's search radius) from the layouts' absent
// tile east of it.
std::vector<L> Loop()
{
    const double lat0 = 0.8, lon0 = 0.2;
    const auto metres = [&](const qortest::FusionTruth& s) {
        return std::make_pair((s.longitude - lon0) * qortest::FusionTrajectory::kEarthRadius * std::cos(lat0) - 200.0,
                              (s.latitude - lat0) * qortest::FusionTrajectory::kEarthRadius);
    };
    std::vector<L> links;
    qortest::FusionTruth start{lat0, lon0, 0, M_PI / 2, 0, 0};
    for (int side = 0; side < 4; ++side) {
        const qortest::FusionTrajectory minute = Minute(side, start.latitude, start.longitude, start.course);
        const std::string straight = "s" + std::to_string(side), bend = "b" + std::to_string(side);
        const std::string next = "s" + std::to_string((side + 1) % 4), before = "b" + std::to_string((side + 3) % 4);
        links.push_back({straight, 3, {metres(minute.Truth(0)), metres(minute.Truth(30))}, {before}, {bend}});
        // Seven points round the bend and the stop: the map's links hold eight.
        std::vector<std::pair<double, double>> points;
        for (int i = 0; i <= 6; ++i)
            points.push_back(metres(minute.Truth(30.0 + 10.0 * i / 6)));
        points.push_back(metres(minute.Truth(60)));
        links.push_back({bend, 3, points, {straight}, {next}});
        start = minute.Truth(60);
    }
    // The loop closes on the first side's start.
    links.back().points.back() = links.front().points.front();
    return links;
}

// The town of the loop, written and read through the process-wide reader while it is open.
struct Town {
    Town()
    {
        links = Loop();
        // The engine's map reader: the matching's toolbox, bound to its access slot, finds the
        // tiles through the reader's customization.
        if (!qortest::OpenWithMapReader(map, qortest::MapDataHandlerJson(qortest::road::Links(links),
                                                                         R"({"name": "x", "points": [[0, 0], [100, 0]]})",
                                                                         false)) ||
            !toolbox.Open(map.Reader())) {
            std::fprintf(stderr, "map: %s\n", map.Error().c_str());
            return;
        }
        pz::shared_ptr<esm::mm::MapDataHandler> handler = esm::mm::MapDataHandler::BuildMapDataHandler(toolbox.m_pTools);
        route = pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, 1);
        for (const L& link : links) {
            const pz::shared_ptr<esm::mm::TLink> read = handler->GetRawLink(map.Id(link.name.c_str()));
            if (!read) {
                route.reset();
                return;
            }
            esm::datatypes::AbstractRouteLink* entry = route->AddEmptyRouteLink();
            entry->SetLinkUUID(read->m_linkId);
            for (const esm::mm::TLatLon& p : read->m_points)
                entry->AddPointToGeometry(p.m_lat, p.m_lon);
            if (link.name == "s0")
                origin = read->m_points[0];
        }
    }
    ~Town() { toolbox.Close(); }
    std::vector<L> links;
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    pz::shared_ptr<esm::datatypes::RouteObjectImpl> route;
    esm::mm::TLatLon origin; // degrees
};

std::unique_ptr<Town> g_town;

// One hour of steps: an acceleration and a rotation rate each, a fix every 100.
struct Hour {
    std::vector<std::vector<PRecord>> steps;
    std::size_t records = 0;
};

const Hour& TheHour()
{
    static Hour* hour = [] {
        Hour* made = new Hour;
        made->steps.resize(static_cast<std::size_t>(kMinutes) * kStepsPerMinute);
        qortest::FusionTruth start{g_town->origin.m_lat * M_PI / 180.0, g_town->origin.m_lon * M_PI / 180.0, 0,
                                   M_PI / 2, 0, 0};
        for (int m = 0; m < kMinutes; ++m) {
            const qortest::FusionTrajectory minute = Minute(m, start.latitude, start.longitude, start.course);
            const long base = kStartMs + 60000L * m;
            std::vector<PRecord>* steps = &made->steps[static_cast<std::size_t>(m) * kStepsPerMinute];
            for (const qortest::FusionFix& fix : minute.Fixes()) {
                const long step = std::lround(fix.time * 100.0);
                if (step < kStepsPerMinute)
                    steps[step].push_back(qortest::FusionPositionRecord(base, fix));
            }
            for (const qortest::FusionImuSample& sample : minute.Imu()) {
                const long step = std::lround(sample.time * 100.0);
                if (step >= kStepsPerMinute)
                    continue;
                steps[step].push_back(qortest::FusionAccelerationRecord(base, sample));
                steps[step].push_back(qortest::FusionRotationRecord(base, sample));
            }
            start = minute.Truth(60);
        }
        for (const std::vector<PRecord>& step : made->steps)
            made->records += step.size();
        return made;
    }();
    return *hour;
}

// Latencies of fixes from their report to the next matched position, in ns.
struct Latencies {
    std::vector<Clock::time_point> pending;
    std::vector<double> ns;
    std::size_t matched = 0;
    std::size_t onLinks = 0;
    void Reported() { pending.push_back(Clock::now()); }
    void Matched(bool onLink)
    {
        ++matched;
        onLinks += onLink ? 1 : 0;
        const Clock::time_point now = Clock::now();
        for (const Clock::time_point& reported : pending)
            ns.push_back(std::chrono::duration<double, std::nano>(now - reported).count());
        pending.clear();
    }
    void Print(const char* side)
    {
        if (ns.empty())
            return;
        std::sort(ns.begin(), ns.end());
        std::printf("latency %s UpdateData -> matched position: p50 %.2f us, p99 %.2f us (%zu fixes, %zu positions, "
                    "%.1f %% on a link)\n",
                    side, ns[ns.size() / 2] / 1000.0, ns[ns.size() * 99 / 100] / 1000.0, ns.size(), matched,
                    100.0 * double(onLinks) / double(std::max<std::size_t>(matched, 1)));
        ns.clear();
        pending.clear();
        matched = onLinks = 0;
    }
};

// Notes each matched position the matching announces.
class MatchedListener : public esm::mm::IMapMatchListener {
public:
    explicit MatchedListener(Latencies* latencies) : m_latencies(latencies) {}
    void OnNewData(pz::shared_ptr<IData> data) override
    {
        esm::datatypes::IPosition* position = dynamic_cast<esm::datatypes::IPosition*>(data.get());
        const pz::shared_ptr<esm::datatypes::IMapMatchPosition> match =
            position ? position->GetMapMatchPosition() : pz::shared_ptr<esm::datatypes::IMapMatchPosition>();
        m_latencies->Matched(match && match->HasMatchedLink());
    }
    Latencies* m_latencies;
};

// The catalogue's matching over the fusion, its engine heard by the latency listener.
class BenchMatching : public MMEventSource {
public:
    BenchMatching(pz::shared_ptr<esm::datasource::IDataSource> data, const PInputs& inputs,
                  pz::shared_ptr<MatchedListener> listener)
        : MMEventSource(Id(19), std::move(data), 0, inputs), m_listener(std::move(listener))
    {
    }
    pz::shared_ptr<esm::mm::IMapMatch> CreateEngine() override
    {
        pz::shared_ptr<esm::mm::IMapMatch> engine = MMEventSource::CreateEngine();
        if (engine)
            engine->AddListener(m_listener);
        return engine;
    }
    pz::shared_ptr<MatchedListener> m_listener;
};

// A live source whose current time is that of the latest record it reported.
class DriveSource : public qortest::DescribedDataSource {
public:
    using DescribedDataSource::DescribedDataSource;
    int GetDataSourceType() override { return 0; }
    int64 GetCurrentTimestampInMillis() override { return m_now; }
    void Report(const PRecord& record)
    {
        m_now = record->GetAcquisitionTimestamp();
        UpdateData(record);
        NotifyNewData(record->GetType());
    }
    int64 m_now = 0;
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

pz::shared_ptr<DriveSource> PlayingSource()
{
    pz::shared_ptr<DriveSource> data = pz::make_shared<DriveSource>(
        pz::vector<EDataType>{esm::datatypes::DT_Position, esm::datatypes::DT_DeviceAcceleration,
                              esm::datatypes::DT_DeviceRotationRate});
    data->DoTransition(esm::datasource::DataSource::Start);
    return data;
}

// The four simple sources of the road, initialised and registered.
std::vector<pz::shared_ptr<EventSource>> Leaves(qortest::ProbeEventSourceManager& manager,
                                                const pz::shared_ptr<DriveSource>& data)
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
void Report(DriveSource& data, const std::vector<PRecord>& step, Latencies* latencies)
{
    for (const PRecord& record : step) {
        if (latencies && record->GetType() == esm::datatypes::DT_Position)
            latencies->Reported();
        data.Report(record);
    }
}

void TickOurs(benchmark::State& state)
{
    const Hour& hour = TheHour();
    Latencies latencies;
    {
        pz::shared_ptr<qortest::ProbeEventSourceManager> manager = pz::make_shared<qortest::ProbeEventSourceManager>();
        pz::shared_ptr<DriveSource> data = PlayingSource();
        std::vector<pz::shared_ptr<EventSource>> leaves = Leaves(*manager, data);
        pz::shared_ptr<SFEventSource> fusion =
            pz::make_shared<SFEventSource>(Id(16), data, CompositeEventSource::PInputs{leaves[0], leaves[1], leaves[2]}, 0);
        fusion->Init();
        manager->Register(fusion);
        pz::shared_ptr<BenchMatching> matching = pz::make_shared<BenchMatching>(
            data, CompositeEventSource::PInputs{fusion, leaves[3]}, pz::make_shared<MatchedListener>(&latencies));
        matching->Init();
        manager->Register(matching);
        data->SetRoute(g_town->route);
        std::size_t step = 0;
        for (auto _ : state) {
            Report(*data, hour.steps[step], &latencies);
            manager->Execute();
            if (++step == hour.steps.size())
                step = 0;
        }
        if (latencies.matched == 0)
            state.SkipWithError("nothing was matched");
    }
    latencies.Print("pz");
}

void TickFloor(benchmark::State& state)
{
    const Hour& hour = TheHour();
    Latencies latencies;
    {
        // The engines as the graph's fusion (a live source, id 16) and matching (id 19) set them.
        pz::shared_ptr<esm::sf::ISensorFusion> fusion = esm::sf::ISensorFusion::CreateSensorFusion();
        fusion->SetAlwaysFixedMountMode(false);
        fusion->SetPrecisePositionMode(false);
        pz::shared_ptr<esm::mm::IMapMatch> match = esm::mm::IMapMatch::CreateMapMatch(
            CDBTools::CreateInstance(DBReader::eDBAccessShared, DBReader::GetDBReaderSingleton()));
        match->Configure(30, esm::datatypes::ETransportMode_Unknown, false, false, 350.0f, 100.0f);
        pz::shared_ptr<MatchedListener> listener = pz::make_shared<MatchedListener>(&latencies);
        match->AddListener(listener);
        // The fusion's outputs, each passed on when its time changes.
        std::vector<EDataType> outputs;
        for (const auto& produced : esm::sf::ISensorFusion::ComputeProducedDataTypesWithDescription(
                 {esm::datatypes::DT_Position, esm::datatypes::DT_DeviceAcceleration,
                  esm::datatypes::DT_DeviceRotationRate}))
            if (produced.first >= 0 && produced.first < esm::datasource::DataSource::kKindSlots)
                outputs.push_back(produced.first);
        std::vector<long> last(esm::datasource::DataSource::kKindSlots, -1);
        bool routeSent = false;
        std::size_t step = 0;
        for (auto _ : state) {
            const std::vector<PRecord>& records = hour.steps[step];
            esm::sf::ISensorFusion::PBatch batch;
            for (const PRecord& record : records) {
                if (record->GetType() == esm::datatypes::DT_Position)
                    latencies.Reported();
                batch.push_back(record);
            }
            const long now = records.back()->GetAcquisitionTimestamp();
            fusion->PostData(std::move(batch));
            esm::mm::IMapMatch::PBatch matched;
            if (!routeSent) {
                matched.push_back(g_town->route);
                routeSent = true;
            }
            for (EDataType kind : outputs) {
                PRecord record = fusion->GetData(kind, now);
                if (!record || record->GetAcquisitionTimestamp() < 0 || record->GetAcquisitionTimestamp() == last[kind])
                    continue;
                last[kind] = record->GetAcquisitionTimestamp();
                matched.push_back(std::move(record));
            }
            if (!matched.empty())
                match->PostData(matched);
            if (++step == hour.steps.size())
                step = 0;
        }
        if (latencies.matched == 0)
            state.SkipWithError("nothing was matched");
    }
    latencies.Print("floor");
}

void GraphOurs(benchmark::State& state)
{
    const Hour& hour = TheHour();
    pz::shared_ptr<qortest::ProbeEventSourceManager> manager = pz::make_shared<qortest::ProbeEventSourceManager>();
    pz::shared_ptr<DriveSource> data = PlayingSource();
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
    g_town.reset(new Town);
    if (!g_town->route) {
        std::fprintf(stderr, "the town's links could not be read\n");
        return;
    }
    const Hour& hour = TheHour();
    std::printf("one hour: %zu steps, %zu records; the loop of %zu links\n", hour.steps.size(), hour.records,
                g_town->links.size());
    // The whole hour once per run: the engines' work differs between standing, driving and bends.
    const auto steps = static_cast<benchmark::IterationCount>(hour.steps.size());
    benchmark::RegisterBenchmark("tick/floor/hour", &TickFloor)->Unit(benchmark::kMicrosecond)->Iterations(steps);
    benchmark::RegisterBenchmark("tick/pz/hour", &TickOurs)->Unit(benchmark::kMicrosecond)->Iterations(steps);
    benchmark::RegisterBenchmark("graph/tbb/serial", &GraphTbb);
    benchmark::RegisterBenchmark("graph/pz/serial", &GraphOurs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "tbb,floor:floor", "pz", &RegisterAll, false,
                                     [] { g_town.reset(); });
}
