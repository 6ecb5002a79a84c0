// A generated GPX track of 50 MB read as the GPX reader reads it (the error filter in front of the
// tree binder, lat and lon taken in the point's attribute callback, ele and time captured, one
// record per point in its end callback) against a bare expat parse of the same bytes in the same
// 128 KiB blocks with empty element and text handlers. Two runs of ours without one of the layers
// show where the time goes: the binder over the raw bytes, and the filter alone.
#include <Platform/IO/FilterStream.h>
#include <Platform/IO/MemStream.h>
#include <Platform/XML/XMLErrProcessor.h>
#include <Platform/XML/XMLParser.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <expat.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using pz::BinMem;
using pz::FilterStream;
using pz::StringA;
using pz::XMLParser;

const size_t kTargetBytes = 50u << 20;

// Points of a ride around a start, one second apart, with the extensions a device writes.
const std::string& GpxDocument()
{
    static const std::string doc = [] {
        std::string d = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                        "<trk><name>Caf\xC3\xA9 &amp; back</name><trkseg>\n";
        d.reserve(kTargetBytes + 4096);
        char line[320];
        for (unsigned long i = 0; d.size() < kTargetBytes; ++i) {
            const int n = std::snprintf(
                line, sizeof line,
                "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele><time>2024-05-%02luT%02lu:%02lu:%02luZ</time>"
                "<extensions><speed>%.2f</speed><hr>%lu</hr></extensions></trkpt>\n",
                52.52 + (i % 1000) * 1e-5, 13.405 + (i % 777) * 1e-5, 30.0 + (i % 50) * 0.1, 1 + i / 86400 % 28,
                i / 3600 % 24, i / 60 % 60, i % 60, 3.0 + (i % 13) * 0.1, 90 + i % 60);
            d.append(line, static_cast<size_t>(n));
            if (i % 5000 == 4999)
                d += "</trkseg><trkseg>\n";
        }
        d += "</trkseg></trk></gpx>\n";
        return d;
    }();
    return doc;
}

// The reader's state: the fields of the point being read and what the points add up to.
struct TrackReader {
    double lat = 0, lon = 0, ele = 0;
    StringA time;
    unsigned long points = 0;
    double sum = 0;
};

void DeclareTrack(XMLParser& parser, TrackReader& r)
{
    void* trk = parser.CreateNode<XMLParser::TConverter<void>>(nullptr, "trk", nullptr, nullptr, nullptr);
    void* seg = parser.CreateNode<XMLParser::TConverter<void>>(trk, "trkseg", nullptr, nullptr, nullptr);
    void* pt = parser.CreateNode<XMLParser::TConverter<void>>(
        seg, "trkpt", nullptr,
        [&parser, &r](void*, const pz::ExpatParser::TAttrsList& attrs) {
            const char* lat = attrs.Find("lat", false);
            const char* lon = attrs.Find("lon", false);
            if (!lat || !lon) {
                parser.SetParseError(true, nullptr);
                return false;
            }
            r.lat = std::strtod(lat, nullptr);
            r.lon = std::strtod(lon, nullptr);
            return true;
        },
        [&r] {
            ++r.points;
            r.sum += r.lat + r.lon + r.ele + r.time.GetLength();
        });
    parser.AddValueNode<double>(pt, "ele", &r.ele, nullptr, nullptr);
    parser.AddValueNode<StringA>(pt, "time", &r.time, nullptr, nullptr);
}

void Finish(benchmark::State& state, bool ok, unsigned long points)
{
    if (!ok || points == 0)
        state.SkipWithError("the document did not parse");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(GpxDocument().size()));
    state.counters["points"] = static_cast<double>(points);
}

struct BareCounts {
    unsigned long elements = 0;
    unsigned long text = 0;
};

void BareExpat(benchmark::State& state)
{
    const std::string& doc = GpxDocument();
    bool ok = true;
    unsigned long points = 0;
    for (auto _ : state) {
        BareCounts counts;
        XML_Parser p = XML_ParserCreate(nullptr);
        XML_SetUserData(p, &counts);
        XML_SetElementHandler(
            p, [](void* data, const XML_Char*, const XML_Char**) { ++static_cast<BareCounts*>(data)->elements; },
            [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(p, [](void* data, const XML_Char*, int len) {
            static_cast<BareCounts*>(data)->text += static_cast<unsigned long>(len);
        });
        const size_t block = static_cast<size_t>(XMLParser::GetParseBufferSize());
        for (size_t at = 0; ok && at <= doc.size(); at += block) {
            const size_t n = doc.size() - at < block ? doc.size() - at : block;
            ok = XML_Parse(p, doc.data() + at, static_cast<int>(n), n < block) == XML_STATUS_OK;
        }
        XML_ParserFree(p);
        points = counts.elements;
        benchmark::DoNotOptimize(counts);
    }
    Finish(state, ok, points);
}

// The binder over the document, through the error filter when filtered.
void Binder(benchmark::State& state, bool filtered)
{
    const std::string& doc = GpxDocument();
    bool ok = true;
    unsigned long points = 0;
    for (auto _ : state) {
        BinMem host(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
        FilterStream in;
        FilterStream::TFilters filters;
        filters.push_back(pz::XMLErrProcessor::CreateXMLErrFilter());
        in.Open(&host, filters, static_cast<unsigned long>(XMLParser::GetParseBufferSize()));
        XMLParser parser;
        TrackReader reader;
        parser.Init(XMLParser::TEndCallback(), nullptr, nullptr);
        DeclareTrack(parser, reader);
        ok = filtered ? parser.Parse(in) : parser.Parse(host);
        points = reader.points;
        benchmark::DoNotOptimize(reader.sum);
    }
    Finish(state, ok, points);
}

void FilterAndBinder(benchmark::State& state) { Binder(state, true); }
void BinderAlone(benchmark::State& state) { Binder(state, false); }

// The filter stream read to its end in blocks of the parser's size.
void FilterAlone(benchmark::State& state)
{
    const std::string& doc = GpxDocument();
    BinMem block(XMLParser::GetParseBufferSize());
    block.Open(static_cast<unsigned long>(XMLParser::GetParseBufferSize()), false);
    unsigned long total = 0;
    for (auto _ : state) {
        BinMem host(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
        FilterStream in;
        FilterStream::TFilters filters;
        filters.push_back(pz::XMLErrProcessor::CreateXMLErrFilter());
        in.Open(&host, filters, static_cast<unsigned long>(XMLParser::GetParseBufferSize()));
        total = 0;
        for (;;) {
            const unsigned long got = in.Read(block.GetBuffer(), static_cast<unsigned long>(block.GetSize()));
            if (got == 0 || got == FilterStream::kFailed)
                break;
            total += got;
        }
        benchmark::DoNotOptimize(total);
    }
    Finish(state, total == doc.size(), 1);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "expat", "pz", [] {
        GpxDocument();
        benchmark::RegisterBenchmark("gpx50MB/expat/filter+binder", &BareExpat)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("gpx50MB/pz/filter+binder", &FilterAndBinder)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("gpx50MB/expat/binder", &BareExpat)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("gpx50MB/pz/binder", &BinderAlone)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("gpx50MB/pz-filter-only", &FilterAlone)->Unit(benchmark::kMillisecond);
    }, true);
}
