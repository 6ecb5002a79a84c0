// Playback and the route adapters:
// - a 10^5-point track at 1 Hz played at speed 10 to one listener, the 5 ms ticks run back to
//   back with the source's clock moved 5 ms a tick (so the run measures the source's work, not
//   the pacing), beside gpsbabel reading the same track as GPX and writing it to /dev/null as
//   unicsv: points per second of wall time;
// - GetLinkGeometry over the 10^4 link adapters of a route, on a new route object (the first
//   call converts every link's coordinates) beside the same calls again (the kept geometry).
// The track is read by the scripted reader of the tests until a GPX log reader lands.
#include "support/BenchMain.h"
#include "support/GpsbabelUnicsv.h"
#include "support/ScratchFile.h"

#include <EventSource/DataSource/PlaybackDataSource.h>
#include <EventSource/ExecutionController/ExecutionController.h>
#include <EventSource/RouteBuilder.h>


#include "support/ClockedPlaybackSource.h"
#include "support/DataSourceDoubles.h"
#include "support/DescribedBaseRoute.h"
#include "support/RouteDescriptionFixture.h"
#include "support/ScriptedLogReader.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using esm::datasource::IDataSource;
using esm::datasource::IDataSourceListener;
using esm::datatypes::EDataType;

constexpr int kPoints = 100000;
constexpr int64 kStart = 1777593600000; // 2026-05-01T00:00:00Z
constexpr int64 kWall = 1800000000000;

class CountingListener : public IDataSourceListener {
public:
    void OnPlayingStatusChanged(esm::datasource::EPlayingStatus) override {}
    void OnDataInterruptionEvent(EDataType, esm::datasource::EDataInterruptionReason, bool) override {}
    void OnNewData(IDataSource* source, EDataType kind) override { m_count += source->GetLatestData(kind) ? 1 : 0; }
    void OnProgressChanged(long) override {}
    long m_count = 0;
};

bool RefuseStart(pz::ThreadTimer&, uint32) { return false; }

const std::vector<qortest::ScriptedLogReader::TSet>& Track()
{
    static const std::vector<qortest::ScriptedLogReader::TSet> sets = [] {
        std::vector<qortest::ScriptedLogReader::TSet> out;
        out.reserve(kPoints);
        for (int i = 0; i < kPoints; ++i)
            out.push_back({int64(i) * 1000, {esm::datatypes::DT_Position}});
        return out;
    }();
    return sets;
}

// The same track as GPX: one point a second.
const qorbench::ScratchFile& TrackFile()
{
    static qorbench::ScratchFile file;
    if (file.path().empty()) {
        std::ostringstream gpx;
        gpx << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
               "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><trkseg>\n";
        char line[160];
        for (int i = 0; i < kPoints; ++i) {
            const int day = i / 86400, second = i % 86400;
            std::snprintf(line, sizeof(line),
                          "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%.1f</ele><time>2026-05-%02dT%02d:%02d:%02dZ</time></trkpt>\n",
                          52.0 + (i % 10000) * 1e-5, 13.0 + (i % 7000) * 1e-5, 40.0 + (i % 50) * 0.5, 1 + day,
                          second / 3600, second / 60 % 60, second % 60);
            gpx << line;
        }
        gpx << "</trkseg></trk>\n</gpx>\n";
        file.Write("qor-playback-track", gpx.str());
    }
    return file;
}

bool Babel() { return qorbench::GpsbabelToUnicsv("gpx", TrackFile().path(), false); }

void PlaybackBabel(benchmark::State& state)
{
    if (TrackFile().path().empty()) {
        state.SkipWithError("the track could not be written");
        return;
    }
    for (auto _ : state) {
        if (!Babel()) {
            state.SkipWithError("gpsbabel failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}

void PlaybackOurs(benchmark::State& state)
{
    esm::ExecutionController::SetThreadTimerStart(&RefuseStart);
    long delivered = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pz::shared_ptr<qortest::ScriptedLogReader> reader =
            pz::make_shared<qortest::ScriptedLogReader>(kStart, (kPoints - 1) * 1000, Track());
        pz::shared_ptr<qortest::ClockedPlaybackSource> source = pz::make_shared<qortest::ClockedPlaybackSource>(reader, kWall);
        pz::shared_ptr<CountingListener> listener = pz::make_shared<CountingListener>();
        source->AddListener(pz::weak_ptr<IDataSourceListener>(listener), esm::datatypes::DT_Position,
                            qortest::UnreadParameters());
        source->SetPlaybackSpeed(10.0);
        state.ResumeTiming();
        source->StartSource();
        while (source->Tick(esm::datasource::PlaybackDataSource::TIMER_FREQUENCY_MILLIS)) {
        }
        delivered = listener->m_count;
        state.PauseTiming();
        source.reset();
        reader.reset();
        state.ResumeTiming();
    }
    esm::ExecutionController::SetThreadTimerStart(nullptr);
    esm::ExecutionController::FreeReleasedInTick();
    // The first point twice (the start's seek, then the first fetch), every other once.
    if (delivered != kPoints + 1)
        state.SkipWithError("the listener did not hear every point");
    state.SetItemsProcessed(int64_t(state.iterations()) * kPoints);
}

using DescribedRoute = qortest::DescribedBaseRoute;

constexpr int kLinks = 10000;

// 10^4 route links of 8 coordinates each in one element.
pz::shared_ptr<IBaseRoute>& Route()
{
    static pz::shared_ptr<IBaseRoute> route = [] {
        std::string text = "S\nE 22\nE 10\n";
        for (int i = 0; i < kLinks; ++i) {
            text += "L " + std::to_string(i + 1);
            for (int p = 0; p < 8; ++p)
                text += " p=" + std::to_string(52.0 + i * 1e-4 + p * 1e-5) + "," + std::to_string(13.0 + p * 1e-5);
            text += "\n";
        }
        qortest::DescribedText described = qortest::DescriptionFromText(text);
        return pz::shared_ptr<IBaseRoute>(pz::make_shared<DescribedRoute>(described.description));
    }();
    return route;
}

double Geometry(esm::datatypes::IRouteObject& object)
{
    double sum = 0;
    for (unsigned long i = 0; i < object.GetNumberOfLinks(); ++i)
        sum += object.GetLink(i)->GetLinkGeometry().back().first;
    return sum;
}

void GeometryFirst(benchmark::State& state)
{
    double sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pz::shared_ptr<esm::datatypes::IRouteObject> object =
            esm::newdp::RouteBuilder::BuildRouteObject(Route(), esm::datatypes::ETransportMode_Car, 1);
        state.ResumeTiming();
        sum += Geometry(*object);
        state.PauseTiming();
        object.reset();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinks);
}

void GeometryKept(benchmark::State& state)
{
    pz::shared_ptr<esm::datatypes::IRouteObject> object =
        esm::newdp::RouteBuilder::BuildRouteObject(Route(), esm::datatypes::ETransportMode_Car, 1);
    double sum = Geometry(*object);
    for (auto _ : state)
        sum += Geometry(*object);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinks);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "gpsbabel,floor:second_call", "ours", [] {
        benchmark::RegisterBenchmark("playback_1e5_points_speed10/gpsbabel", PlaybackBabel)->UseRealTime()->Repetitions(5);
        benchmark::RegisterBenchmark("playback_1e5_points_speed10/ours", PlaybackOurs)->UseRealTime()->Repetitions(5);
        benchmark::RegisterBenchmark("link_geometry_1e4/second_call", GeometryKept)->UseRealTime()->Repetitions(5);
        benchmark::RegisterBenchmark("link_geometry_1e4/ours", GeometryFirst)->UseRealTime()->Repetitions(5);
    }, false, [] { Route().reset(); });
}
