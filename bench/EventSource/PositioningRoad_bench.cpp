// The positioning road end to end: a drive at 1 Hz as a GPX file along the streets of a
// tools/RoadNet grid written by the routing map writer and read through the process-wide reader,
// opened by the data source factory, its provider produced and started over the process-wide
// manager (fusion and matching over that town) and played at speed 10 to its end, the provider
// polled every 10 ms as the API thread does. Beside it gpsbabel converts the same GPX to a
// position list (unicsv to /dev/null): the floor of reading the file. The GPX reader gives each
// track point a second and each record it resamples between two points another, so a drive of n
// points at 1 Hz plays as records 2 s apart over about 2n s.
// Counters: the real-time factor (played seconds per wall second), the records delivered,
// the improved positions flagged and the share of them matched to a street, and the latency from
// a record's delivery by the data source to the first flagged improved position at least as recent
// (p50, p99, milliseconds, over latency_samples records; -1 while nothing is flagged).
// The drive of one hour takes twelve minutes a run; the one of one minute is for a quick look.
// Measured at the head (optimised build, 15 cores shared with other builds), ours beside gpsbabel:
//   one minute: wall 11.5 s, real-time factor 10.1, 58 records, 282 flagged, all matched, latency
//     p50 25.3 ms, p99 40.5 ms; gpsbabel 6.9 ms (ratio 1666);
//   one hour: wall 719.5 s, real-time factor 10.0, 3594 records, 17701 flagged, all matched,
//     latency p50 20.5 ms, p99 40.3 ms; gpsbabel 16.5 ms (ratio 43681).
// The wall time is the played drive at speed 10: the ratio to the reading floor is the playback's
// pace, not work. The latency lies within the matching's period (33 ms) and the 10 ms poll: a
// record reaches the first poll after the period has passed since the last flag.
#include "support/BenchMain.h"
#include "support/GpsbabelUnicsv.h"

#include <DBTools/MapReader.h>
#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/DataTypes/MapMatchPosition.h>
#include <EventSource/PositionProviders/IPositionProvider.h>

#include <RoadNet/Grid.h>
#include <RoadNet/RoutingDescription.h>

#include "support/CustomizationToolbox.h"
#include "support/DataSourceDoubles.h"
#include "support/MatchDrive.h"
#include "support/PositionLogFiles.h"
#include "support/RoutingMapTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using esm::datasource::IDataSource;
using esm::datatypes::EDataType;

// The town: a 12 x 12 street grid, every street two-way and none left out, registered as the
// process-wide reader while the benchmarks run; a reader of the kind route calculation owns, whose
// tile access answers the matching's walks around a position.
struct TTown {
    bool Open()
    {
        roadnet::TGridOptions options;
        options.rows = options.columns = 12;
        options.unified = false;
        options.dropOneIn = 0;
        options.oneWayOneIn = 0;
        std::string error;
        const std::string json = roadnet::RoutingDescription(roadnet::Grid(options).Network(), error);
        if (json.empty() || !map.WriteJson(json)) {
            std::fprintf(stderr, "town: %s %s\n", error.c_str(), map.Error().c_str());
            return false;
        }
        const pz::shared_ptr<DBReader::CMapReader> reader = pz::make_shared<DBReader::CMapReader>();
        if (!reader->Init(map.WorldMapPath().c_str(), map.ZoneFolder().c_str(), nullptr) || !toolbox.Open(reader))
            return false;
        map.Adopt(reader);
        handler = esm::mm::MapDataHandler::BuildMapDataHandler(toolbox.m_pTools);
        return handler != nullptr;
    }
    void Close()
    {
        handler.reset();
        toolbox.Close();
        map.Close();
    }
    qortest::RoutingMapTree map;
    qortest::CustomizationToolbox toolbox;
    pz::shared_ptr<esm::mm::MapDataHandler> handler;
};
TTown* g_town = nullptr;

// The drive: one point a second, 4 m apart, along a walk of the town's streets.
const std::string& DrivePath(int minutes)
{
    static std::map<int, std::unique_ptr<qortest::TempLog>> files;
    std::unique_ptr<qortest::TempLog>& file = files[minutes];
    if (!file) {
        esm::mm::MapDataHandler& h = *g_town->handler;
        // The walk starts on the first street of the map's first tile.
        const uint64 first = g_town->map.Tree().linkIds.begin()->second;
        const std::vector<qortest::TTruthStep> walk = qortest::TruthWalk(h, {first, true}, 400, 7, 400);
        std::vector<esm::mm::TLatLon> path;
        for (const qortest::TTruthStep& step : walk) {
            const pz::shared_ptr<esm::mm::TLink> link = h.GetRawLink(step.link);
            std::vector<esm::mm::TLatLon> points(link->m_points.begin(), link->m_points.end());
            if (!step.forward)
                std::reverse(points.begin(), points.end());
            path.insert(path.end(), points.begin() + (path.empty() ? 0 : 1), points.end());
        }
        std::ostringstream gpx;
        gpx << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
               "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n";
        char line[160];
        const double cosLat = std::cos(path.front().m_lat * M_PI / 180.0);
        const double perDegree = 6371010.0 * M_PI / 180.0;
        const auto length = [&](size_t k) {
            return std::hypot((path[k + 1].m_lat - path[k].m_lat) * perDegree,
                              (path[k + 1].m_lon - path[k].m_lon) * perDegree * cosLat);
        };
        size_t segment = 0;
        double along = 0; // metres into the current segment
        for (int i = 0; i < minutes * 60 && segment + 1 < path.size(); ++i) {
            const esm::mm::TLatLon& a = path[segment];
            const esm::mm::TLatLon& b = path[segment + 1];
            const double l = length(segment);
            const double f = l > 0 ? along / l : 0;
            std::snprintf(line, sizeof(line),
                          "<trkpt lat=\"%.9f\" lon=\"%.9f\"><time>2026-05-01T%02d:%02d:%02dZ</time></trkpt>\n",
                          a.m_lat + f * (b.m_lat - a.m_lat), a.m_lon + f * (b.m_lon - a.m_lon), 6 + i / 3600,
                          i / 60 % 60, i % 60);
            gpx << line;
            along += 4.0;
            while (segment + 1 < path.size() && along >= length(segment)) {
                along -= length(segment);
                ++segment;
            }
        }
        gpx << "</trkseg></trk>\n</gpx>\n";
        file = std::make_unique<qortest::TempLog>(gpx.str(), "drive-" + std::to_string(minutes) + "min.gpx");
    }
    return file->path();
}

void DriveBabel(benchmark::State& state)
{
    const std::string& path = DrivePath(int(state.range(0)));
    for (auto _ : state) {
        if (!qorbench::GpsbabelToUnicsv("gpx", path, false)) {
            state.SkipWithError("gpsbabel failed");
            return;
        }
    }
}

// Stamps each position record's delivery by the data source, by its acquisition time.
class DeliveryStamps : public esm::datasource::IDataSourceListener {
public:
    void OnPlayingStatusChanged(esm::datasource::EPlayingStatus) override {}
    void OnDataInterruptionEvent(EDataType, esm::datasource::EDataInterruptionReason, bool) override {}
    void OnNewData(IDataSource* source, EDataType kind) override
    {
        const pz::shared_ptr<esm::datatypes::IData> data = source->GetLatestData(kind);
        const auto position = data ? data->CastPtr<esm::datatypes::IPosition>() : nullptr;
        if (!position)
            return;
        std::lock_guard<std::mutex> hold(m_mutex);
        m_stamps.emplace(position->GetAcquisitionTimestamp(), Clock::now());
    }
    void OnProgressChanged(long) override {}
    // The latencies of the records acquired at or before `acquired` not counted before: the
    // first flagged improved position at least as recent as a record is the one it reached.
    void CountUpTo(int64 acquired, Clock::time_point now, std::vector<double>& latencies)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        for (auto it = m_stamps.upper_bound(m_counted); it != m_stamps.end() && it->first <= acquired; ++it) {
            latencies.push_back(std::chrono::duration<double, std::milli>(now - it->second).count());
            m_counted = it->first;
        }
    }
    size_t Delivered()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_stamps.size();
    }
    // The first and last delivery.
    std::pair<Clock::time_point, Clock::time_point> Span()
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        Clock::time_point first = Clock::time_point::max(), last = Clock::time_point::min();
        for (const auto& stamp : m_stamps) {
            first = std::min(first, stamp.second);
            last = std::max(last, stamp.second);
        }
        return {first, last};
    }

private:
    std::mutex m_mutex;
    std::map<int64, Clock::time_point> m_stamps;
    int64 m_counted = -1;
};

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

void DriveOurs(benchmark::State& state)
{
    const int minutes = int(state.range(0));
    const std::string& path = DrivePath(minutes);
    std::vector<double> latencies;
    size_t delivered = 0, flagged = 0, matched = 0;
    double firstMs = 0, lastMs = 0, playedS = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const pz::shared_ptr<esm::datasource::IPlaybackDataSource> playback =
            esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(pz::StringA(path.c_str()));
        if (!playback) {
            state.SkipWithError("the drive could not be opened");
            return;
        }
        const pz::shared_ptr<DeliveryStamps> stamps = pz::make_shared<DeliveryStamps>();
        playback->AddListener(pz::weak_ptr<esm::datasource::IDataSourceListener>(stamps), esm::datatypes::DT_Position,
                              qortest::UnreadParameters());
        playback->SetPlaybackSpeed(10.0);
        playedS += playback->GetTotalLogDurationInMillis() / 1000.0;
        esm::newdp::IPositionProvider::PProduced made = esm::newdp::IPositionProvider::Produce(playback);
        if (made.first != 0 || !made.second || made.second->Start() != 0) {
            state.SkipWithError("the provider did not start");
            return;
        }
        // Until the playback ends, and never longer than the played drive at speed 5.
        const Clock::time_point limit =
            Clock::now() + std::chrono::milliseconds(playback->GetTotalLogDurationInMillis() / 5 + 5000);
        while (playback->GetState() != esm::datasource::Stopped && Clock::now() < limit) {
            const std::pair<pz::shared_ptr<esm::datatypes::IPosition>, bool> improved = made.second->GetImprovedPosition();
            if (improved.second && improved.first) {
                ++flagged;
                const pz::shared_ptr<esm::datatypes::IMapMatchPosition> match = improved.first->GetMapMatchPosition();
                if (match && match->HasMatchedLink())
                    ++matched;
                stamps->CountUpTo(improved.first->GetAcquisitionTimestamp(), Clock::now(), latencies);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        delivered += stamps->Delivered();
        if (stamps->Delivered() > 0) {
            const auto span = stamps->Span();
            firstMs += std::chrono::duration<double, std::milli>(span.first - start).count();
            lastMs += std::chrono::duration<double, std::milli>(span.second - start).count();
        }
        made.second.reset();
        playback->StopSource();
    }
    const double iterations = double(state.iterations());
    state.counters["played_s"] = playedS / iterations;
    state.counters["realtime_factor"] = benchmark::Counter(playedS, benchmark::Counter::kIsRate);
    state.counters["delivered"] = double(delivered) / iterations;
    state.counters["flagged"] = double(flagged) / iterations;
    state.counters["matched_share"] = flagged ? double(matched) / double(flagged) : 0.0;
    state.counters["first_record_ms"] = firstMs / iterations;
    state.counters["last_record_ms"] = lastMs / iterations;
    state.counters["latency_p50_ms"] = Percentile(latencies, 0.50);
    state.counters["latency_p99_ms"] = Percentile(latencies, 0.99);
    state.counters["latency_samples"] = double(latencies.size()) / iterations;
}

} // namespace

int main(int argc, char** argv)
{
    TTown town;
    g_town = &town;
    return qorbench::RunWithPlatform(argc, argv, "gpsbabel", "ours", [&town] {
        if (!town.Open()) {
            std::fprintf(stderr, "the town could not be written\n");
            return;
        }
        for (int minutes : {1, 60}) {
            const std::string name = "drive_" + std::to_string(minutes) + "min_1Hz_speed10/";
            benchmark::RegisterBenchmark((name + "gpsbabel").c_str(), DriveBabel)
                ->Arg(minutes)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "ours").c_str(), DriveOurs)
                ->Arg(minutes)
                ->Iterations(1)
                ->UseRealTime()
                ->Unit(benchmark::kMillisecond);
        }
    }, false, [&town] { town.Close(); });
}
