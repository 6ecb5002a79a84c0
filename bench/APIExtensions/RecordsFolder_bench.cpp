// The records folder: a one-hour recording (36,000 positions among 360,000 records) exported to
// GPX end to end beside gpsbabel converting the same positions from NMEA to GPX; the list of a
// folder of 1,000 recordings, read through their metadata (reported alone).
#include "support/BenchMain.h"
#include "support/BinaryLogWriterFixture.h"
#include "support/FakeSdkServices.h"
#include "support/PositionLogFiles.h"
#include <APIExtensions/RecordsFolder.h>
#include <Engine/SDK/SDKObject.h>
#include <RecordingWriter/RecordingWriter.h>
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kPositions = 36000; // one a tenth of a second for an hour
constexpr long kHourMs = 3600000;

struct Fixture {
    qortest::RecordsFolder exports, many;
    std::string trip, nmea;
    qor::IRecordsFolder* exportFolder = nullptr;
    qor::IRecordsFolder* manyFolder = nullptr;
};
std::unique_ptr<qortest::ScopedRegistry> g_registry;
std::unique_ptr<qorImpl::CSdk> g_sdk;
std::unique_ptr<Fixture> g_fixture;

double Lat(int i) { return 48.1 + i * 1e-5; }
double Lon(int i) { return 11.5 + i * 2e-5; }

std::string Minutes(double degrees, int width)
{
    const int whole = int(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", width, whole, (degrees - whole) * 60);
    return text;
}

// The recording's positions as GGA and RMC pairs.
std::string NmeaOfPositions()
{
    std::string out;
    for (int i = 0; i < kPositions; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d%02d%02d.%03d", (i / 36000) % 24, (i / 600) % 60, (i / 10) % 60,
                      (i % 10) * 100);
        const std::string t = time, y = Minutes(Lat(i), 2), x = Minutes(Lon(i), 3);
        out += qortest::NmeaSentence("GPGGA," + t + "," + y + ",N," + x + ",E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n";
        out += qortest::NmeaSentence("GPRMC," + t + ",A," + y + ",N," + x + ",E,010.5,084.4,010124,003.1,W") + "\r\n";
    }
    return out;
}

bool Babel(const std::string& in, const std::string& out)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("gpsbabel", "gpsbabel", "-t", "-i", "nmea", "-f", in.c_str(), "-o", "gpx", "-F", out.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

size_t TrackPoints(const std::string& path)
{
    std::ifstream in(path);
    size_t n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find("<trkpt ") != std::string::npos;
    return n;
}

void ExportOurs(benchmark::State& state)
{
    const qor::String trip(g_fixture->trip.c_str()), name("export");
    for (auto _ : state)
        if (g_fixture->exportFolder->ExportLog(*trip, qor::EFileType::Gpx, *name) != 0) {
            state.SkipWithError("the GPX export failed (no GPX exporter yet?)");
            break;
        }
}

void ExportPeer(benchmark::State& state)
{
    const std::string out = g_fixture->exports.Path() + "/babel.gpx";
    for (auto _ : state)
        if (!Babel(g_fixture->nmea, out)) {
            state.SkipWithError("gpsbabel failed");
            break;
        }
}

void ListOurs(benchmark::State& state)
{
    size_t listed = 0;
    for (auto _ : state) {
        qor::List<qor::String> list;
        g_fixture->manyFolder->GetLogsList(*list.get());
        listed = size_t(list.getConst()->GetCount());
    }
    state.counters["recordings"] = double(listed);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "gpsbabel", "pz",
        [] {
            g_registry = std::make_unique<qortest::ScopedRegistry>();
            g_sdk.reset(new qorImpl::CSdk());
            qor::SDKPtr = g_sdk.get();
            g_fixture = std::make_unique<Fixture>();
            Fixture& f = *g_fixture;
            // 36,000 positions and 324,000 accelerations.
            const std::string list = "name trip\ntype 1 Position\ntype 2 DeviceAcceleration\ntrack 0 " +
                                     std::to_string(kHourMs) + " 100 48.1 11.5 0.00001 0.00002\n" +
                                     "accelerations 0 3240000 10\n";
            const recordingwriter::Result trip = recordingwriter::WriteRecording(list, f.exports.Path());
            f.trip = trip.m_path;
            f.nmea = f.exports.Path() + "/trip.nmea";
            std::ofstream(f.nmea, std::ios::binary) << NmeaOfPositions();
            for (int i = 0; i < 1000; ++i) {
                char name[64];
                std::snprintf(name, sizeof name, "2024-01-01_%02d-%02d-%02d_000", i / 3600, (i / 60) % 60, i % 60);
                recordingwriter::WriteRecording(std::string("name ") + name +
                                                    "\nmin-duration 0\ntype 1 Position\ntrack 0 5000 1000 48.1 11.5 "
                                                    "0.00001 0.00002\n",
                                                f.many.Path());
            }
            if (!trip.m_ok)
                std::printf("the one-hour recording failed: %s\n", trip.m_error.c_str());
            qorImpl::RecordsFolderImpl::Produce(f.exportFolder, qor::String(f.exports.Path().c_str()));
            qorImpl::RecordsFolderImpl::Produce(f.manyFolder, qor::String(f.many.Path().c_str()));
            // Both sides must write the same track points for the ratio to compare like with like.
            const qor::String tripText(f.trip.c_str()), name("export");
            const int ours = f.exportFolder->ExportLog(*tripText, qor::EFileType::Gpx, *name);
            Babel(f.nmea, f.exports.Path() + "/babel.gpx");
            const size_t ourPoints = TrackPoints(f.exports.Path() + "/export.gpx");
            const size_t babelPoints = TrackPoints(f.exports.Path() + "/babel.gpx");
            std::printf("track points: pz %zu (export %d), gpsbabel %zu\n", ourPoints, ours, babelPoints);
            if (ourPoints == 0 || ourPoints != babelPoints)
                std::printf("the sides wrote different counts: the ratio below does not compare like with like\n");
            benchmark::RegisterBenchmark("export_gpx/gpsbabel", ExportPeer)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark("export_gpx/pz", ExportOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark("logs_list_1000/pz", ListOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
        },
        false,
        [] {
            if (g_fixture) {
                g_fixture->exportFolder->Release();
                g_fixture->manyFolder->Release();
            }
            g_fixture.reset();
            g_sdk.reset();
            qor::SDKPtr = nullptr;
            g_registry.reset();
        });
}
