// The exporters of recordings: a recording of 360,000 positions exported to NMEA, GPX, KML,
// GeoJSON and record lines, beside gpsbabel converting the same track, given as GPX, into the
// same format (unicsv for the record lines). Counters: output MB/s and peak resident memory
// (ours: the process's peak during one export, which also holds the benchmark's own state;
// gpsbabel's: its whole process).
#include "support/BenchMain.h"
#include "support/BinaryLogWriterFixture.h"
#include <EventSource/LogConverter/LogExporters.h>
#include <RecordingWriter/RecordingWriter.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace esm::logconverter;

constexpr long kPositions = 360000;

struct Fixture {
    qortest::RecordsFolder folder;
    std::string trip, gpx;
};
std::unique_ptr<Fixture> g_fixture;

// VmHWM or VmRSS of this process in MB.
double StatusMb(const char* key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, std::string(key).size(), key) == 0)
            return std::stod(line.substr(std::string(key).size() + 1)) / 1024.0;
    return 0;
}

// One export into memory; its size, or 0 when it failed.
size_t ExportOnce(EConverterType type)
{
    pz::shared_ptr<ILogExporter> exporter = ILogExporter::CreateExporter(qortest::RecordsFolder::Wide(g_fixture->trip), type);
    pz::BinMem out;
    return exporter && exporter->Export(out) == 0 ? size_t(out.GetSize()) : 0;
}

void Ours(benchmark::State& state, EConverterType type)
{
    size_t bytes = 0;
    // The peak from here on: writing 5 to clear_refs resets VmHWM to the present resident size.
    std::ofstream("/proc/self/clear_refs") << "5";
    const double before = StatusMb("VmRSS:");
    for (auto _ : state) {
        bytes = ExportOnce(type);
        if (bytes == 0) {
            state.SkipWithError("the export failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(bytes) * state.iterations());
    state.counters["peak_rss_MB"] = StatusMb("VmHWM:");
    state.counters["peak_rss_growth_MB"] = StatusMb("VmHWM:") - before;
}

// gpsbabel from the track's GPX into format; its peak resident memory in MB, or -1 on failure.
double Babel(const char* format, const std::string& out)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("gpsbabel", "gpsbabel", "-t", "-i", "gpx", "-f", g_fixture->gpx.c_str(), "-o", format, "-F", out.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (pid <= 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss / 1024.0;
}

void Peer(benchmark::State& state, const char* format)
{
    const std::string out = g_fixture->folder.Path() + "/babel." + format;
    double peak = 0;
    for (auto _ : state) {
        peak = Babel(format, out);
        if (peak < 0) {
            state.SkipWithError("gpsbabel failed");
            break;
        }
    }
    std::ifstream in(out, std::ios::binary | std::ios::ate);
    state.SetBytesProcessed(int64_t(in.tellg()) * state.iterations());
    state.counters["peak_rss_MB"] = peak;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "gpsbabel", "pz",
        [] {
            g_fixture = std::make_unique<Fixture>();
            Fixture& f = *g_fixture;
            const std::string list = "name trip\ntype 1 Position\ntrack 0 " + std::to_string(kPositions * 100) +
                                     " 100 48.1 11.5 0.0000011 0.0000023\n";
            const recordingwriter::Result trip = recordingwriter::WriteRecording(list, f.folder.Path());
            if (!trip.m_ok || trip.m_path.empty()) {
                std::printf("the recording failed: %s\n", trip.m_error.c_str());
                return;
            }
            f.trip = trip.m_path;
            // gpsbabel's input: the same track as our GPX export writes it.
            f.gpx = f.folder.Path() + "/trip.gpx";
            {
                pz::shared_ptr<ILogExporter> exporter = ILogExporter::CreateExporter(qortest::RecordsFolder::Wide(f.trip), CT_Gpx);
                pz::BinMem out;
                exporter->Export(out);
                std::ofstream(f.gpx, std::ios::binary).write(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
            }
            const struct {
                const char* name;
                EConverterType type;
                const char* format;
            } formats[] = {{"nmea", CT_Nmea, "nmea"},
                           {"gpx", CT_Gpx, "gpx"},
                           {"kml", CT_Kml, "kml"},
                           {"geojson", CT_GeoJson, "geojson"},
                           {"csv", CT_Csv, "unicsv"}};
            for (const auto& format : formats) {
                const std::string name = std::string("export_360k_") + format.name;
                const char* peerFormat = format.format;
                const EConverterType type = format.type;
                benchmark::RegisterBenchmark((name + "/gpsbabel").c_str(), [peerFormat](benchmark::State& s) { Peer(s, peerFormat); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
                benchmark::RegisterBenchmark((name + "/pz").c_str(), [type](benchmark::State& s) { Ours(s, type); })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        },
        true, [] { g_fixture.reset(); });
}
