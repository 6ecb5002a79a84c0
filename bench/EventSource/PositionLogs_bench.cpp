// The foreign position logs' readers: NMEA Init on a 50 MB log of GGA and RMC pairs and GPX Init
// on a 20 MB track of points 5 m apart, each beside gpsbabel reading the same file into positions
// (written as unicsv to /dev/null), and GNSS Init on a 65 MB log of position records. MB/s of the
// file per run. The counts of both sides are checked before timing: gpsbabel's fixes are our
// records, its track points one more than our records (the last point is none).
#include "support/BenchMain.h"
#include "support/GpsbabelUnicsv.h"

#include <EventSource/DataStorage/GNSSReader.h>
#include <EventSource/DataStorage/GPXReader.h>
#include <EventSource/DataStorage/NmeaReader.h>
#include "support/GnssLogBytes.h"
#include "support/PositionLogFiles.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr size_t kNmeaBytes = 50u << 20;
constexpr size_t kGpxBytes = 20u << 20;
constexpr size_t kGnssBytes = 65u << 20;

// ddmm.mmmm of a coordinate's magnitude.
std::string Minutes(double degrees, int width)
{
    // Truncation gives the whole degrees and the rest becomes minutes, both padded with zeros
    // because NMEA fields have fixed widths: 48.1 with width 2 gives 4806.0000, 11.5 with width 3
    // gives 01130.0000. The callers' fractions are multiples of 1e-5 degree, so the minutes reach
    // at most 59.9994 and do not round up to 60.
    const int whole = int(degrees);
    char text[32];
    std::snprintf(text, sizeof text, "%0*d%07.4f", width, whole, (degrees - whole) * 60);
    return text;
}

// Each turn of the loop writes a GGA and an RMC with the same time and position, so a pair
// describes one fix and has to be counted once by both readers.
std::string NmeaLog()
{
    std::string out;
    // The size is tested before a pair is appended, so the text ends a little past the target; the
    // extra room keeps that last pair from reallocating the whole buffer.
    out.reserve(kNmeaBytes + 512);
    for (size_t i = 0; out.size() < kNmeaBytes; ++i) {
        const double lat = 48.1 + (i % 100000) * 1e-5, lon = 11.5 + (i % 70000) * 2e-5;
        char time[16];
        // Ten fixes a second: i = 36615 gives 010101.500. The date in the RMC is fixed, so the
        // time must not pass midnight; that would take 864,000 pairs, and at more than 100 bytes a
        // pair the log is full long before.
        std::snprintf(time, sizeof time, "%02zu%02zu%02zu.%03zu", (i / 36000) % 24, (i / 600) % 60, (i / 10) % 60,
                      (i % 10) * 100);
        const std::string t = time, y = Minutes(lat, 2), x = Minutes(lon, 3);
        out += qortest::NmeaSentence("GPGGA," + t + "," + y + ",N," + x + ",E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n";
        out += qortest::NmeaSentence("GPRMC," + t + ",A," + y + ",N," + x + ",E,010.5,084.4,230324,003.1,W") + "\r\n";
    }
    return out;
}

std::string GpxTrack()
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                      "<trk><trkseg>\n";
    out.reserve(kGpxBytes + 512);
    char point[160];
    // 5 m northwards a point (4.5e-5 degree), turning back every 10,000 points.
    for (size_t i = 0; out.size() < kGpxBytes; ++i) {
        // The latitude runs up and back as a triangle: leg 10000 is the turning point at 48.55,
        // and leg 12000 counts as 8000, giving 48.46. Neighbouring points therefore stay one step
        // apart, also where the leg wraps to 0, with no jump back to the start.
        const size_t leg = i % 20000;
        const double lat = 48.1 + (leg < 10000 ? leg : 20000 - leg) * 4.5e-5;
        std::snprintf(point, sizeof point,
                      "<trkpt lat=\"%.7f\" lon=\"11.5000000\"><ele>520.0</ele><time>2024-01-01T10:00:00Z</time></trkpt>\n",
                      lat);
        out += point;
    }
    return out + "</trkseg></trk>\n</gpx>\n";
}

std::string GnssLog()
{
    std::string out;
    out.reserve(kGnssBytes + 65);
    for (int32_t i = 0; out.size() < kGnssBytes; ++i) {
        qortest::GnssFix f;
        f.time = 1400000000 + i;
        // The index is widened before the multiplication, since 69999 * 2000000 in the longitude
        // is about 1.4e11 and would overflow 32 bits.
        f.latitude = 481000000000 + int64_t(i % 100000) * 1000000;
        f.longitude = 115000000000 + int64_t(i % 70000) * 2000000;
        f.altitude = 520000;
        f.speed = 13890;
        f.course = 900;
        f.verticalAccuracy = 4000;
        f.horizontalAccuracy = 2500;
        out += qortest::GnssRecord(f);
    }
    return out;
}

// The registered benchmarks hold raw pointers to these logs, so they must stay set until the last
// run is over.
std::unique_ptr<qortest::TempLog> g_nmea, g_gpx, g_gnss;

// gpsbabel reading the file as format into positions, written as unicsv to out.
bool Babel(const char* format, const std::string& path, const char* out = "/dev/null")
{
    return qorbench::GpsbabelToUnicsv(format, path, true, out);
}

// Counts the line ends of the unicsv output and takes one off for its header row: 4 lines are 3
// points. A failed conversion or an empty output gives 0.
size_t BabelRows(const char* format, const std::string& path)
{
    const std::string out = path + ".csv";
    size_t rows = 0;
    if (Babel(format, path, out.c_str())) {
        if (FILE* f = std::fopen(out.c_str(), "r")) {
            for (int c; (c = std::fgetc(f)) != EOF;)
                rows += c == '\n';
            std::fclose(f);
        }
    }
    std::remove(out.c_str());
    return rows > 0 ? rows - 1 : 0;
}

// Reads one record after another until the reader returns none. A failed Init counts as 0 records,
// which the check in main reports as a mismatch.
template <class Reader> size_t Records(const qortest::TempLog& file)
{
    Reader reader;
    if (!reader.Init(file.wide()))
        return 0;
    size_t n = 0;
    while (reader.ReadNextDataSet())
        ++n;
    return n;
}

// A new reader each turn makes every Init start from the beginning of the file; the records
// themselves are not read here. Using the end timestamp keeps the result observable to the
// compiler.
template <class Reader> void Ours(benchmark::State& state, const qortest::TempLog* file, size_t bytes)
{
    for (auto _ : state) {
        Reader reader;
        if (!reader.Init(file->wide()))
            state.SkipWithError("Init failed");
        benchmark::DoNotOptimize(reader.GetMetadata()->m_endTimestamp);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void Peer(benchmark::State& state, const char* format, const qortest::TempLog* file, size_t bytes)
{
    for (auto _ : state)
        if (!Babel(format, file->path()))
            state.SkipWithError("gpsbabel failed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "gpsbabel", "pz",
        [] {
            const std::string nmea = NmeaLog(), gpx = GpxTrack(), gnss = GnssLog();
            g_nmea = std::make_unique<qortest::TempLog>(nmea, "bench.nmea");
            g_gpx = std::make_unique<qortest::TempLog>(gpx, "bench.gpx");
            g_gnss = std::make_unique<qortest::TempLog>(gnss, "bench.gnss");
            const size_t nmeaOurs = Records<esm::datastorage::NmeaReader>(*g_nmea);
            const size_t nmeaBabel = BabelRows("nmea", g_nmea->path());
            const size_t gpxOurs = Records<esm::datastorage::GPXReader>(*g_gpx);
            const size_t gpxBabel = BabelRows("gpx", g_gpx->path());
            std::printf("NMEA fixes: pz %zu, gpsbabel %zu; GPX: pz %zu records, gpsbabel %zu points; GNSS: pz %zu\n",
                        nmeaOurs, nmeaBabel, gpxOurs, gpxBabel, Records<esm::datastorage::GNSSReader>(*g_gnss));
            // A mismatch is only printed and the benchmarks still run. For GPX, 3 track points
            // must give 2 records. The GNSS count has no peer and is not checked.
            if (nmeaOurs == 0 || nmeaOurs != nmeaBabel || gpxOurs == 0 || gpxOurs + 1 != gpxBabel)
                std::printf("the sides read different counts: the ratios below do not compare like with like\n");
            // Real time is needed because gpsbabel works in a process of its own, whose CPU time
            // is not counted in this one; our side uses it too so that the ratio is of like times.
            // The size is copied at registration, as the strings end with this function.
            benchmark::RegisterBenchmark("nmea_init/gpsbabel", Peer, "nmea", g_nmea.get(), nmea.size())
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark("nmea_init/pz", Ours<esm::datastorage::NmeaReader>, g_nmea.get(), nmea.size())
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark("gpx_init/gpsbabel", Peer, "gpx", g_gpx.get(), gpx.size())
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark("gpx_init/pz", Ours<esm::datastorage::GPXReader>, g_gpx.get(), gpx.size())
                ->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark("gnss_init/pz", Ours<esm::datastorage::GNSSReader>, g_gnss.get(), gnss.size())
                ->Unit(benchmark::kMillisecond)->UseRealTime();
        },
        false, [] {
            g_nmea.reset();
            g_gpx.reset();
            g_gnss.reset();
        });
}
