// The positioning road end to end: a drive at 1 Hz as a GPX file, opened by the data source
// factory, its provider produced and started over the process-wide manager (fusion and matching)
// and played at speed 10 to its end, the provider polled every 10 ms as the API thread does. Beside
// it gpsbabel converts the same GPX to a position list (unicsv to /dev/null): the floor of reading
// the file. The GPX reader gives each track point a second and each record it resamples between
// two points another, so a drive of n points at 1 Hz plays as records 2 s apart over about 2n s.
// Counters: the real-time factor (played seconds per wall second), the records delivered,
// the improved positions flagged, and the latency from a record's delivery by the data source to
// its flagged improved position (p50, p99, milliseconds; -1 while nothing is flagged).
// The drive of one hour takes twelve minutes a run; the one of one minute is for a quick look.
#include "support/BenchMain.h"
#include "support/GpsbabelUnicsv.h"

#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/PositionProviders/IPositionProvider.h>

#include "support/DataSourceDoubles.h"
#include "support/PositionLogFiles.h"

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

// The drive: one point a second, 4 m apart, around blocks of 400 m.
const std::string& DrivePath(int minutes)
{
    static std::map<int, std::unique_ptr<qortest::TempLog>> files;
    std::unique_ptr<qortest::TempLog>& file = files[minutes];
    if (!file) {
        std::ostringstream gpx;
        gpx << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
               "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n";
        char line[160];
        double lat = 52.0, lon = 13.0;
        const double dLat = 4.0 / 111200.0, dLon = 4.0 / 68500.0;
        for (int i = 0; i < minutes * 60; ++i) {
            const int side = (i / 100) % 4;
            lat += side == 0 ? dLat : side == 2 ? -dLat : 0.0;
            lon += side == 1 || side == 3 ? dLon : 0.0;
            std::snprintf(line, sizeof(line),
                          "<trkpt lat=\"%.7f\" lon=\"%.7f\"><time>2026-05-01T%02d:%02d:%02dZ</time></trkpt>\n", lat,
                          lon, 6 + i / 3600, i / 60 % 60, i % 60);
            gpx << line;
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
    bool DeliveredAt(int64 acquired, Clock::time_point& at)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        const auto it = m_stamps.find(acquired);
        if (it == m_stamps.end())
            return false;
        at = it->second;
        return true;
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
    size_t delivered = 0, flagged = 0;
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
            Clock::time_point at;
            if (improved.second && improved.first) {
                ++flagged;
                if (stamps->DeliveredAt(improved.first->GetAcquisitionTimestamp(), at))
                    latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - at).count());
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
    state.counters["first_record_ms"] = firstMs / iterations;
    state.counters["last_record_ms"] = lastMs / iterations;
    state.counters["latency_p50_ms"] = Percentile(latencies, 0.50);
    state.counters["latency_p99_ms"] = Percentile(latencies, 0.99);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "gpsbabel", "ours", [] {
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
    });
}
