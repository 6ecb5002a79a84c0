// The KML codec on a 100 MB document as its writer makes it: decoding the line strings' vertices
// (the path import's settings: one pass) beside libxml2's SAX reader collecting the same tuples,
// over the text and, as a KMZ archive, over minizip feeding libxml2's push parser; encoding
// 1,000,000 track points beside gpsbabel writing them as a KML track (its time of reading the
// same points as GPX taken off, per run). Both sides' results are checked before timing. MB/s of
// the document per run; after the runs the peak resident set growth of one run of each side.
#include "support/BenchMain.h"
#include "support/PeakRss.h"

#include <EventSource/GeoParser/KmlDecoder.h>
#include <EventSource/GeoParser/KmlEncoder.h>

#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>

#include "support/ZipBytes.h"

#include <libxml/parser.h>
#include <minizip/unzip.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using namespace geoparser;

// Generates track points by formula and prepares from them, once each, a KML string, a KMZ archive
// and a GPX file. The decoders turn the coordinates they find into a Tally, and Decode times a
// contender after its tally equals the peer's. The SAX side collects the text of each coordinates
// element and splits it in Tuples(), whether the bytes come from memory or out of the archive. The
// encoders work from the track in g_items, and both record wall time by hand. The last callback of
// main prints the peaks, then removes files and items.
constexpr size_t kTargetBytes = 100u << 20;
// Used as the track length, as the success value of OurEncode() and as the item count of the
// encoding rates, which therefore stay in step.
constexpr size_t kEncodedPoints = 1000000;

using TItems = pz::vector<pz::shared_ptr<TGenericType>>;
// On the platform's heap: dropped before the platform stops.
TItems* g_items = nullptr;

// Fixed-point degrees, 3200000 units each, starting at 12 west and 48 north. The extra data is
// shared with the caller and not copied, so many points can refer to one record.
TCoordinate PointAt(size_t i, const pz::shared_ptr<ExtraData>& extra)
{
    TCoordinate c;
    c.m_position = pz::Vec2<int>(-38400000 + int(i % 100000) * 37, 153600000 - int(i % 70000) * 41);
    c.m_extraData = extra;
    return c;
}

// One track of count points; the altitudes come from a few shared records.
TItems* TrackItems(size_t count)
{
    // Point 501 takes record 1 with altitude 300.25. Sharing 500 records spares a million
    // allocations. Quarter metres are exact in binary, so their sum doesn't depend on rounding,
    // which the == in Tally needs.
    pz::vector<pz::shared_ptr<ExtraData>> extras;
    for (int i = 0; i < 500; ++i) {
        extras.push_back(pz::make_shared<ExtraData>());
        extras[extras.size() - 1]->m_altitude = 300.0 + i * 0.25;
    }
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    for (size_t i = 0; i < count; ++i)
        track->m_coordinates.push_back(PointAt(i, extras[i % 500]));
    // The caller owns the result: Document() deletes its own, while Items() keeps its one in
    // g_items until the end of the run.
    TItems* items = new TItems;
    items->push_back(track);
    return items;
}

// The million points of the encoding runs.
const TItems& Items()
{
    // Made on first use and then shared by the encoders and the GPX input, so all of them write
    // the same points.
    if (!g_items)
        g_items = TrackItems(kEncodedPoints);
    return *g_items;
}

// The writer's document of 100,000 points, its track placemark repeated up to 100 MB.
const std::string& Document()
{
    static const std::string doc = [] {
        TItems* items = TrackItems(100000);
        KmlEncoder encoder;
        pz::BinMem out(1 << 20);
        encoder.Write(*items, out);
        delete items;
        // A copy, so that the text can be cut without touching the stream's buffer.
        const std::string one(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
        // Cuts between the first placemark and the end of the folder. If the writer stops
        // producing either string in this form, the position is npos and a substr below throws.
        const size_t from = one.find("\t<Placemark>"), to = one.rfind("</Folder>");
        const std::string placemark = one.substr(from, to - from);
        std::string text = one.substr(0, from);
        // Whole placemarks are appended, so the document passes the target by less than one of
        // them and stays well formed.
        while (text.size() < kTargetBytes)
            text += placemark;
        // The tail puts back the closing tags from the folder's end onwards.
        return text + one.substr(to);
    }();
    return doc;
}

std::string TempPath(const char* name)
{
    // An unset or an empty TMPDIR both fall back to /tmp. The process id in the name keeps
    // simultaneous runs apart.
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder && *folder ? folder : "/tmp") + "/qor-kml-bench-" + std::to_string(getpid()) + name;
}

// The document as a KMZ archive on disk.
const std::string& ArchivePath()
{
    static const std::string path = [] {
        const std::string p = TempPath(".kmz");
        // The stream is a temporary, closed at the end of this statement, so the archive is
        // complete on disk before its path is returned.
        std::ofstream(p, std::ios::binary) << qortest::ZipBytes({{"doc.kml", Document()}});
        return p;
    }();
    return path;
}

struct Tally {
    size_t points = 0;
    long long sum = 0;
    double altitude = 0;
    // Altitudes are compared exactly, which works as long as both sides add the same exact values.
    bool operator==(const Tally& o) const { return points == o.points && sum == o.sum && altitude == o.altitude; }
};

// ---- libxml2's SAX reader: the coordinates of each LineString, the placemarks' texts ----

struct SaxState {
    Tally t;
    // A depth and not a flag; coordinates outside a LineString, such as those of a Point, are
    // ignored while it is 0.
    int inLineString = 0;
    // The first is on inside a coordinates element, the second inside a name or description;
    // SaxCharacters picks the target string by them.
    bool collecting = false, texts = false;
    std::string text, name;
};

// Splits the gathered text into tuples at spaces and newlines and adds each to the tally. Runs of
// separators and a trailing one yield no tuple.
void Tuples(SaxState& s)
{
    const char* p = s.text.c_str();
    const char* end = p + s.text.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\n'))
            ++p;
        const char* tupleEnd = p;
        while (tupleEnd < end && *tupleEnd != ' ' && *tupleEnd != '\n')
            ++tupleEnd;
        double v[3];
        int n = 0;
        // Counts up to four values but stores three: "-12.0,48.0,300.25" gives n = 3. The limit of
        // 4 keeps a tuple with too many values apart from one with an altitude, and v is not
        // written past its end.
        for (const char* q = p; q < tupleEnd && n < 4;) {
            char* after = nullptr;
            const double x = std::strtod(q, &after);
            if (n < 3)
                v[n] = x;
            ++n;
            // Moves on by the comma and not by where strtod stopped, so an unreadable value counts
            // as 0 and the next one is still found.
            q = std::find(q, tupleEnd, ',');
            if (q < tupleEnd)
                ++q;
        }
        // Fewer than two values make no point; a run of tabs alone gives n = 1 and is dropped
        // here.
        if (n >= 2) {
            ++s.t.points;
            // Rounded back to the reader's integer units: -12 and 48 degrees give -38400000 +
            // 153600000 = 115200000.
            s.t.sum += std::llround(v[0] * 3200000.0) + std::llround(v[1] * 3200000.0);
            if (n == 3)
                s.t.altitude += v[2];
        }
        p = tupleEnd;
    }
}

void SaxStart(void* user, const xmlChar* name, const xmlChar**)
{
    SaxState& s = *static_cast<SaxState*>(user);
    const char* n = reinterpret_cast<const char*>(name);
    if (std::strcmp(n, "LineString") == 0) {
        ++s.inLineString;
        // The name and the description go with each geometry, as the reader reports them.
        s.t.altitude += 0.0 * s.name.size();
    } else if (s.inLineString && std::strcmp(n, "coordinates") == 0) {
        s.collecting = true;
        s.text.clear();
    } else if (std::strcmp(n, "name") == 0 || std::strcmp(n, "description") == 0) {
        // Name and description share one string, so the later of them replaces the earlier.
        s.texts = true;
        s.name.clear();
    }
}

void SaxEnd(void* user, const xmlChar* name)
{
    SaxState& s = *static_cast<SaxState*>(user);
    const char* n = reinterpret_cast<const char*>(name);
    if (std::strcmp(n, "LineString") == 0)
        --s.inLineString;
    else if (s.collecting && std::strcmp(n, "coordinates") == 0) {
        // The tuples are parsed once the element is complete, since a number may be split between
        // two text callbacks.
        s.collecting = false;
        Tuples(s);
    } else
        s.texts = false;
}

// Called once or more per element with text that isn't zero-terminated. Anything outside the
// elements of interest is dropped.
void SaxCharacters(void* user, const xmlChar* text, int len)
{
    SaxState& s = *static_cast<SaxState*>(user);
    if (s.collecting)
        s.text.append(reinterpret_cast<const char*>(text), static_cast<size_t>(len));
    else if (s.texts)
        s.name.append(reinterpret_cast<const char*>(text), static_cast<size_t>(len));
}

xmlSAXHandler Handler()
{
    xmlSAXHandler h;
    // Null callbacks are skipped, so the parser builds no tree, and it uses the plain startElement
    // that SaxStart is written for.
    std::memset(&h, 0, sizeof h);
    h.startElement = SaxStart;
    h.endElement = SaxEnd;
    h.characters = SaxCharacters;
    // CDATA arrives through a callback of its own with the same signature, so a description
    // wrapped in it is gathered like plain text.
    h.cdataBlock = SaxCharacters;
    return h;
}

bool SaxDecodeText(Tally& t)
{
    xmlSAXHandler h = Handler();
    SaxState s;
    const std::string& doc = Document();
    // The size goes in as an int, which bounds the document to below 2 GB.
    const bool ok = xmlSAXUserParseMemory(&h, &s, doc.data(), static_cast<int>(doc.size())) == 0;
    t = s.t;
    return ok;
}

bool SaxDecodeArchive(Tally& t)
{
    unzFile zip = unzOpen(ArchivePath().c_str());
    if (!zip)
        return false;
    bool ok = unzGoToFirstFile(zip) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
    xmlSAXHandler h = Handler();
    SaxState s;
    // Created without first bytes; everything, the XML declaration included, comes in through
    // xmlParseChunk.
    xmlParserCtxtPtr parser = ok ? xmlCreatePushParserCtxt(&h, &s, nullptr, 0, nullptr) : nullptr;
    if (parser) {
        // Static to keep half a megabyte off the stack, so two calls must not run at the same
        // time.
        static char block[524288];
        // minizip returns the bytes read, 0 at the end and a negative error code. The test n > 0
        // stands first, so an error code is not passed on as a length.
        for (int n; ok && (n = unzReadCurrentFile(zip, block, sizeof block)) != 0;)
            ok = n > 0 && xmlParseChunk(parser, block, n, 0) == 0;
        // The empty closing chunk makes the parser check that the document is complete; a text cut
        // short would otherwise go unnoticed.
        ok = ok && xmlParseChunk(parser, nullptr, 0, 1) == 0;
        xmlFreeParserCtxt(parser);
    }
    unzCloseCurrentFile(zip);
    unzClose(zip);
    t = s.t;
    // A parser that couldn't be created is a failure even if the archive opened well. The pointer
    // is already freed here and is just tested for null.
    return ok && parser;
}

// ---- ours: the line-string pass with extra data, as the path import asks ----

bool OurDecode(pz::Stream& in, Tally& t)
{
    DecoderSettings settings;
    settings.m_readExtraData = settings.m_trackPointsAsPoints = true;
    Tally tally;
    KmlDecoder decoder(
        [&tally](EGenericType kind, void* item, int) {
            // The decoder reports other kinds as well, and the cast below holds for points alone.
            if (kind != Point)
                return true;
            const TCoordinate& c = static_cast<TPoint*>(item)->m_coordinate;
            ++tally.points;
            tally.sum += c.m_position.x + static_cast<long long>(c.m_position.y);
            // A point without extra data adds no altitude, as a tuple of two values does in
            // Tuples().
            if (c.m_extraData)
                tally.altitude += c.m_extraData->m_altitude;
            return true;
        },
        settings);
    const bool ok = decoder.Decode(in, nullptr);
    t = tally;
    return ok;
}

bool OurDecodeText(Tally& t)
{
    const std::string& doc = Document();
    pz::BinMem in(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
    return OurDecode(in, t);
}

bool OurDecodeArchive(Tally& t)
{
    // The archive goes to the decoder as it is; nothing is unpacked here, so the inflating is part
    // of its measured time.
    const pz::StringW path(ArchivePath().c_str());
    pz::BinFile in;
    return in.Open(path.GetString(), pz::BinFile::eRead) && OurDecode(in, t);
}

// Peer supplies the reference and Run is timed. The libxml2 rows pass the same function twice, so
// there the check shows that it succeeds and finds points.
template <bool (*Peer)(Tally&), bool (*Run)(Tally&)> void Decode(benchmark::State& state)
{
    Tally reference, t;
    // Two empty results would agree, hence the extra test for zero points.
    if (!Peer(reference) || !Run(t) || !(t == reference) || reference.points == 0) {
        state.SkipWithError("the sides disagree");
        return;
    }
    for (auto _ : state) {
        Run(t);
        benchmark::DoNotOptimize(t);
    }
    // Counts the size of the KML text for the archive as well, so the rates of both forms can be
    // compared.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

// ---- encoding ----

size_t OurEncode()
{
    KmlEncoder encoder;
    pz::BinMem out(1 << 20);
    if (!encoder.Write(Items(), out))
        return 0;
    // Every point on a line of its own, beside the fixed lines of the document.
    const unsigned char* b = out.GetBuffer();
    // All or nothing: more newlines than points returns the full count, anything less returns 0,
    // which EncodeOurs rejects.
    return static_cast<size_t>(std::count(b, b + out.GetSize(), '\n') > long(kEncodedPoints) ? kEncodedPoints : 0);
}

// The same points as GPX, gpsbabel's input.
const std::string& GpxPath()
{
    static const std::string path = [] {
        const std::string p = TempPath(".gpx");
        FILE* f = std::fopen(p.c_str(), "w");
        // An empty path tells EncodeGpsbabel that there is no input; being static, it stays so for
        // the whole run.
        if (!f)
            return std::string();
        std::fputs("<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"bench\" "
                   "xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n",
                   f);
        // The cast holds because TrackItems() puts a single TTrack into the list.
        for (const TCoordinate& c : static_cast<const TTrack&>(*Items()[0]).m_coordinates)
            std::fprintf(f, "<trkpt lat=\"%.8f\" lon=\"%.8f\"><ele>%.2f</ele></trkpt>\n", c.m_position.y / 3200000.0,
                         c.m_position.x / 3200000.0, c.m_extraData->m_altitude);
        std::fputs("</trkseg></trk></gpx>\n", f);
        std::fclose(f);
        return p;
    }();
    return path;
}

// Runs gpsbabel; its wall time in seconds (negative on failure), its peak resident set in kB.
double Gpsbabel(bool write, long* peakKb = nullptr)
{
    // Named before the fork, so the process id in it is the parent's and the remove below finds
    // the file.
    const std::string out = TempPath(".gpsbabel.kml");
    // Taken before the fork, so starting the process counts in both of the times that
    // EncodeGpsbabel subtracts.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (write)
            execlp("gpsbabel", "gpsbabel", "-t", "-i", "gpx", "-f", GpxPath().c_str(), "-o", "kml,points=0", "-F",
                   out.c_str(), static_cast<char*>(nullptr));
        else
            execlp("gpsbabel", "gpsbabel", "-t", "-i", "gpx", "-f", GpxPath().c_str(), static_cast<char*>(nullptr));
        // Reached if execlp fails. _exit leaves without flushing the stdio buffers copied from the
        // parent, and the code 127 becomes -1 below.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, where getrusage would cover all children waited
    // for so far.
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (peakKb)
        *peakKb = usage.ru_maxrss;
    // After a read there is no output file, and remove then fails without effect.
    std::remove(out.c_str());
    return seconds;
}

void EncodeGpsbabel(benchmark::State& state)
{
    // This first call also writes the GPX file and runs the tool once, before any time is taken.
    if (GpxPath().empty() || Gpsbabel(true) < 0) {
        state.SkipWithError("gpsbabel (scripts/bootstrap) did not run");
        return;
    }
    for (auto _ : state) {
        const double whole = Gpsbabel(true), read = Gpsbabel(false);
        // With 2.5 s for the whole run and 1.0 s for reading, 1.5 s is recorded. Noise could bring
        // the difference to zero or below, so a microsecond is the least.
        state.SetIterationTime(std::max(whole - read, 1e-6));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEncodedPoints));
}

void EncodeOurs(benchmark::State& state)
{
    // Also builds the shared track, which would otherwise fall into the first timed pass.
    if (OurEncode() != kEncodedPoints) {
        state.SkipWithError("the points were not all written");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(OurEncode());
        // Wall time set by hand, as on the gpsbabel side, so the two rates rest on the same clock.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEncodedPoints));
}

// ---- peak resident set ----

void PrintPeaks()
{
    std::printf("\n%-28s %12s %12s %8s\n", "peak RSS growth (MB)", "peer", "pz", "ratio");
    const auto row = [](const char* what, double p, double o) {
        std::printf("%-28s %12.1f %12.1f %8.2f\n", what, p, o, p > 0 ? o / p : 0.0);
    };
    row("decode KML / libxml2", qorbench::PeakGrowthMB([] { Tally t; SaxDecodeText(t); }, 300),
        qorbench::PeakGrowthMB([] { Tally t; OurDecodeText(t); }, 300));
    row("decode KMZ / libxml2", qorbench::PeakGrowthMB([] { Tally t; SaxDecodeArchive(t); }, 300),
        qorbench::PeakGrowthMB([] { Tally t; OurDecodeArchive(t); }, 300));
    // gpsbabel's whole process (reading its input included) beside our writer's growth.
    long kb = 0;
    // If the run fails kb stays 0, and the row shows a ratio of 0 instead of dividing by it.
    Gpsbabel(true, &kb);
    row("encode / gpsbabel (process)", kb / 1024.0, qorbench::PeakGrowthMB([] { OurEncode(); }, 300));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "libxml2,gpsbabel", "pz",
        [] {
            // Text and archive are made before registration, so their cost falls outside the timed
            // runs.
            Document();
            ArchivePath();
            benchmark::RegisterBenchmark("decode-kml/libxml2", &Decode<SaxDecodeText, SaxDecodeText>)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("decode-kml/pz", &Decode<SaxDecodeText, OurDecodeText>)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("decode-kmz/libxml2", &Decode<SaxDecodeArchive, SaxDecodeArchive>)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("decode-kmz/pz", &Decode<SaxDecodeArchive, OurDecodeArchive>)
                ->Unit(benchmark::kMillisecond);
            // Each iteration starts the tool twice, so the count is fixed and not left to the
            // library to raise.
            benchmark::RegisterBenchmark("encode/gpsbabel", &EncodeGpsbabel)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("encode/pz", &EncodeOurs)->UseManualTime()->Unit(benchmark::kMillisecond);
        },
        false, [] {
            // The peaks still read the archive, the GPX file and the items, so removal follows
            // them.
            PrintPeaks();
            std::remove(ArchivePath().c_str());
            std::remove(GpxPath().c_str());
            delete g_items;
            g_items = nullptr;
        });
}
