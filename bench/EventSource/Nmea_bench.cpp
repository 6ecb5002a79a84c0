// The NMEA reader on a 100 MB log (GGA and RMC by turns, as the NMEA writer makes it) beside
// gpsbabel reading the same log as NMEA (which also merges the sentences of a moment into one
// point), and the one-sentence position parser per sentence. MB/s of the log per run; after the
// runs the peak resident set of one run of each side, ours in a child process of its own,
// gpsbabel's its whole process.
#include "support/BenchMain.h"
#include "support/PeakRss.h"
#include "support/ScratchFile.h"

#include "EventSource/GeoCodecBench.h"

#include <EventSource/ExternalSensorData.h>
#include <EventSource/GeoParser/NmeaDecoder.h>
#include <EventSource/GeoParser/NmeaEncoder.h>

#include <API/String.h>
#include <Platform/IO/BuffBinFile.h>

#include <string>
#include <vector>

namespace {

using namespace geoparser;
using qorbench::geocodec::Tally;
using qorbench::geocodec::TItems;

constexpr size_t kTargetBytes = 100u << 20;

TItems* g_items = nullptr;

// One list of points with the values of a receiver's fix; about 75 bytes a sentence.
const TItems& Items()
{
    if (!g_items) {
        pz::shared_ptr<TCoordinateList> list = pz::make_shared<TCoordinateList>();
        const size_t count = kTargetBytes / 75;
        for (size_t i = 0; i < count; ++i) {
            TCoordinate c;
            c.m_position = pz::Vec2<int>(38400000 + int(i % 100000) * 37, 153600000 - int(i % 70000) * 41);
            c.m_extraData = pz::make_shared<ExtraData>();
            ExtraData& e = *c.m_extraData;
            const size_t second = i / 2;
            char time[16];
            std::snprintf(time, sizeof time, "%02zu%02zu%02zu.00", (second / 3600) % 24, (second / 60) % 60,
                          second % 60);
            e.m_utcTime.SetString(time);
            e.m_date.SetString("230394");
            e.m_fixQuality = 1;
            e.m_satellitesCount = 8;
            e.m_altitude = 300.0 + double(i % 500) * 0.25;
            e.m_altitudeUnit.SetString("M");
            e.m_status = 'A';
            e.m_speed = 11.5;
            e.m_course = double(i % 360);
            c.m_dilution = pz::make_shared<PointOfDillution>();
            c.m_dilution->m_hdop = 0.9;
            list->m_coordinates.push_back(std::move(c));
        }
        g_items = new TItems;
        g_items->push_back(list);
    }
    return *g_items;
}

const std::string& Log()
{
    static const std::string log = qorbench::geocodec::Encoded<NmeaEncoder>(Items());
    return log;
}

qorbench::ScratchFile& LogFile()
{
    static qorbench::ScratchFile file;
    if (file.path().empty())
        file.Write("bench-nmea", Log());
    return file;
}

size_t Sentences() { return static_cast<const TCoordinateList&>(*Items()[0]).m_coordinates.size(); }

// Our reader over the file, every point with its extra data, gathered into the final list.
bool OurDecode(Tally& t)
{
    pz::BuffBinFile in;
    if (!in.Open(pz::StringW(pz::StringA(LogFile().path().c_str())).GetString(), pz::BinFile::eRead, 1 << 20))
        return false;
    DecoderSettings settings;
    settings.m_readExtraData = settings.m_waypointsAsList = true;
    NMEADecoder decoder(
        [&t](EGenericType kind, void* item, int) {
            if (kind != CoordinateList)
                return true;
            for (const TCoordinate& c : static_cast<TCoordinateList*>(item)->m_coordinates) {
                ++t.points;
                t.sum += c.m_position.x + static_cast<long long>(c.m_position.y);
                t.extra += c.m_extraData->m_altitude;
            }
            return true;
        },
        settings);
    return decoder.Decode(in, nullptr) && t.points == Sentences();
}

// gpsbabel as a process of its own reading the log; its peak resident set in MB when asked.
bool BabelDecode(double* maxRssMB = nullptr)
{
    const std::string in = LogFile().path();
    const char* const argv[] = {"gpsbabel", "-t", "-i", "nmea", "-f", in.c_str(), "-o", "unicsv", "-F", "/dev/null", nullptr};
    return qorbench::geocodec::RunTool(argv, maxRssMB);
}

void DecodePz(benchmark::State& state)
{
    qorbench::geocodec::TimedRuns(
        state, [] { Tally t; return OurDecode(t); }, [] { Tally t; return OurDecode(t); }, Log().size(),
        "our decoding failed");
}

void DecodeGpsbabel(benchmark::State& state)
{
    qorbench::geocodec::TimedRuns(
        state, [] { return BabelDecode(); }, [] { return BabelDecode(); }, Log().size(), "gpsbabel failed");
}

// The log's first 100,000 sentences as API strings, each parsed on one parser per run.
void ParseSentences(benchmark::State& state)
{
    std::vector<qor::String> sentences;
    for (size_t at = 0; at < Log().size() && sentences.size() < 100000;) {
        const size_t end = Log().find('\n', at);
        sentences.emplace_back(Log().substr(at, end - at).c_str());
        at = end + 1;
    }
    NmeaSentenceParser check;
    for (const qor::String& s : sentences)
        if (!check.producePosition(s)) {
            state.SkipWithError("a sentence gave no position");
            return;
        }
    for (auto _ : state) {
        NmeaSentenceParser parser;
        for (const qor::String& s : sentences)
            benchmark::DoNotOptimize(parser.producePosition(s));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sentences.size()));
    state.counters["ns_per_sentence"] = benchmark::Counter(
        double(state.iterations() * sentences.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void PrintPeaks()
{
    double babel = -1;
    BabelDecode(&babel);
    const double ours = qorbench::PeakGrowthMB([] { Tally t; OurDecode(t); }, 300);
    std::printf("\n%-34s %12s %12s %8s\n", "peak RSS (MB)", "peer", "pz", "ratio");
    std::printf("%-34s %12.1f %12.1f %8.2f\n", "decode (gpsbabel process; ours growth)", babel, ours,
                babel > 0 ? ours / babel : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "gpsbabel", "pz",
        [] {
            Log();
            LogFile();
            benchmark::RegisterBenchmark("decode/gpsbabel", &DecodeGpsbabel)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark("decode/pz", &DecodePz)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark("sentence/parser", &ParseSentences)->Unit(benchmark::kMillisecond);
        },
        false, [] {
            PrintPeaks();
            delete g_items;
            g_items = nullptr;
        });
}
