// The GPX codec on a 100 MB track (as its writer makes it): decoding (the tracks pass, extra data
// read) beside libxml2's SAX reader taking the same trkpt attributes and children, encoding beside
// libxml2's text writer writing the same elements, and a file-to-file conversion (our decoder and
// encoder) beside gpsbabel converting the file GPX to GPX. Both sides' results are checked before
// timing. MB/s of the document per run; after the runs the peak resident set of one run of each
// side, in a child process of its own (gpsbabel's is its whole process).
#include "support/BenchMain.h"
#include "support/PeakRss.h"
#include "support/ScratchFile.h"

#include "EventSource/GeoCodecBench.h"

#include <EventSource/GeoParser/GpxDecoder.h>
#include <EventSource/GeoParser/GpxEncoder.h>

#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/MemStream.h>

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

using namespace geoparser;

// Builds one synthetic track in memory, encodes it once, and lets each contender work from that
// same track, document string or file. Items() fills the corpus, Document() encodes it and
// DocumentFile() puts it on disk, each on first use and then kept. Decoders reduce what they read
// to a Tally that must equal the one Count() takes from the track, encoders return a point count,
// and converters return success. The templates Decode, Encode and Convert turn each contender
// function into a benchmark. PrintPeaks() needs the track too, so the corpus is dropped after it.
constexpr size_t kTargetBytes = 100u << 20;

using qorbench::geocodec::Tally;
using qorbench::geocodec::TItems;

// Shared by Items() and Track(), and released in the last callback of main; nothing may use the
// track after that.
qorbench::geocodec::Corpus g_corpus;

// The track of the document: every point with an elevation, a time and a horizontal dilution.
const TItems& Items()
{
    // About 180 bytes a point.
    return g_corpus.Items(kTargetBytes / 180, [](size_t i, TCoordinate& c) {
        // Units of 1/3200000 degree: x runs from 12 degrees east, y from 48 degrees north
        // downwards. The two periods meet again after 700,000 points, more than the 582,542 made
        // here, so no position occurs twice.
        c.m_position = pz::Vec2<int>(38400000 + int(i % 100000) * 37, 153600000 - int(i % 70000) * 41);
        c.m_extraData = pz::make_shared<ExtraData>();
        // Steps of 0.25 here and of 0.5 in the dilution have exact binary forms, so totals over
        // the track come out the same whatever the text form between, provided its decimals
        // suffice.
        c.m_extraData->m_altitude = 300.0 + (i % 500) * 0.25;
        c.m_extraData->m_isoTime.SetString("2026-05-01T10:00:00Z");
        c.m_dilution = pz::make_shared<PointOfDillution>();
        c.m_dilution->m_hdop = 1.0 + (i % 7) * 0.5;
    });
}

// The comma runs Items() first: the corpus must be filled before its track is handed out.
const TTrack& Track() { return Items(), g_corpus.Track(); }

const std::string& Document()
{
    // Encoded on the first call and kept; main makes that call before the benchmarks are
    // registered, so no run pays for it.
    static const std::string doc = qorbench::geocodec::Encoded<GpxEncoder>(Items());
    return doc;
}

qorbench::ScratchFile& DocumentFile()
{
    static qorbench::ScratchFile file;
    // An empty path marks a file not written yet, so the document goes to disk on the first call.
    if (file.path().empty())
        file.Write("bench-gpx", Document());
    return file;
}

// Reduces a point to the terms SaxEnd also adds up: position in integer units, then altitude,
// dilution and the length of the time text. Both m_extraData and m_dilution must be set, since
// they are read without a test.
void Count(Tally& t, const TCoordinate& c)
{
    ++t.points;
    t.sum += c.m_position.x + static_cast<long long>(c.m_position.y);
    t.extra += c.m_extraData->m_altitude + c.m_dilution->m_hdop + double(c.m_extraData->m_isoTime.GetLength());
}

// ---- decoding ----

// What our reader takes of a point: lat and lon, and the text of the children it registers.
struct SaxState {
    // Says where the text of the open child goes: nowhere, through number or through textTarget.
    enum Kind { None, Number, Text };
    Tally t;
    bool inPoint = false;
    Kind child = None;
    // Both targets point at members of this same object, so a copied state would still write into
    // the one it was copied from.
    double* number = nullptr;
    std::string* textTarget = nullptr;
    std::string text;
    double lat = 0, lon = 0;
    double ele = 0, speed = -1, hdop = -1, vdop = -1, pdop = -1, magvar = -1, geoid = -1;
    std::string time, name, cmt, desc, src, link, sym, type, fix;

    // Run at every trkpt start, so that a child missing from one point doesn't keep the value of
    // the point before.
    void Reset()
    {
        ele = 0;
        speed = hdop = vdop = pdop = magvar = geoid = -1;
        for (std::string* s : {&time, &name, &cmt, &desc, &src, &link, &sym, &type, &fix})
            s->clear();
    }
    // Looks a tag up among the 16 registered children and, on a match, sets child and the matching
    // target. An unknown name returns false and changes nothing. The tables hold addresses of this
    // object's members, so they are built per call.
    bool Child(const char* n)
    {
        const std::pair<const char*, double*> numbers[] = {{"ele", &ele},   {"speed", &speed}, {"hdop", &hdop},
                                                          {"vdop", &vdop}, {"pdop", &pdop},   {"magvar", &magvar},
                                                          {"geoidheight", &geoid}};
        const std::pair<const char*, std::string*> texts[] = {{"time", &time}, {"name", &name}, {"cmt", &cmt},
                                                             {"desc", &desc}, {"src", &src},   {"link", &link},
                                                             {"sym", &sym},   {"type", &type}, {"fix", &fix}};
        // The comma expression in the return sets the kind and the target, then yields true.
        for (const auto& e : numbers)
            if (std::strcmp(n, e.first) == 0)
                return child = Number, number = e.second, true;
        for (const auto& e : texts)
            if (std::strcmp(n, e.first) == 0)
                return child = Text, textTarget = e.second, true;
        return false;
    }
};

void SaxStart(void* ctx, const xmlChar* name, const xmlChar** attrs)
{
    SaxState& s = *static_cast<SaxState*>(ctx);
    const char* n = reinterpret_cast<const char*>(name);
    if (!s.inPoint) {
        if (std::strcmp(n, "trkpt") != 0)
            return;
        s.inPoint = true;
        s.Reset();
        // libxml2 passes attributes as name, value, name, value and a closing null, and a null
        // array when the element has none.
        for (; attrs && attrs[0]; attrs += 2) {
            if (std::strcmp(reinterpret_cast<const char*>(attrs[0]), "lat") == 0)
                s.lat = std::strtod(reinterpret_cast<const char*>(attrs[1]), nullptr);
            else if (std::strcmp(reinterpret_cast<const char*>(attrs[0]), "lon") == 0)
                s.lon = std::strtod(reinterpret_cast<const char*>(attrs[1]), nullptr);
        }
        return;
    }
    // While a child is open, nested tags are passed over and their text joins the child's: a text
    // element inside link ends up in link. Tags that aren't registered leave child at None, so
    // their own text is dropped, yet registered names inside them are still taken.
    if (s.child == SaxState::None && s.Child(n))
        s.text.clear();
}

// The parser may deliver one element's text in several pieces, each with a length and no
// terminating zero, hence the append.
void SaxCharacters(void* ctx, const xmlChar* text, int len)
{
    SaxState& s = *static_cast<SaxState*>(ctx);
    if (s.child != SaxState::None)
        s.text.append(reinterpret_cast<const char*>(text), size_t(len));
}

void SaxEnd(void* ctx, const xmlChar* name)
{
    SaxState& s = *static_cast<SaxState*>(ctx);
    const char* n = reinterpret_cast<const char*>(name);
    if (s.child != SaxState::None) {
        // Only the child's own end tag ends it.
        SaxState probe;
        // The probe looks the closing name up in an object of its own, so targets are compared by
        // their distance from the first member of their group, ele or time. For a closing time
        // inside an open link the distances differ and link stays open.
        if (!probe.Child(n) || probe.child != s.child ||
            (s.child == SaxState::Number ? (probe.number - &probe.ele) != (s.number - &s.ele)
                                         : (probe.textTarget - &probe.time) != (s.textTarget - &s.time)))
            return;
        // An empty number element gives 0, as strtod finds nothing to convert.
        if (s.child == SaxState::Number)
            *s.number = std::strtod(s.text.c_str(), nullptr);
        else
            s.textTarget->swap(s.text);
        // The swap above handed the text over without a copy; what text holds now is cleared when
        // the next child opens.
        s.child = SaxState::None;
        return;
    }
    // Reached with no child open, because the branch above returns in each case.
    if (s.inPoint && std::strcmp(n, "trkpt") == 0) {
        s.inPoint = false;
        ++s.t.points;
        // Rounding brings the decimal degrees back to whole units: 38400037 written as 12.00001156
        // gives 38400036.992, which truncation would make 38400036.
        s.t.sum += std::llround(s.lon * 3200000.0) + std::llround(s.lat * 3200000.0);
        s.t.extra += s.ele + s.hdop + double(s.time.size());
    }
}

bool SaxDecode(Tally& t)
{
    xmlSAXHandler handler;
    // Callbacks left null are skipped, so no tree is built. With initialized at 0 libxml2 uses the
    // plain startElement, whose attribute array SaxStart expects.
    std::memset(&handler, 0, sizeof handler);
    handler.startElement = SaxStart;
    handler.endElement = SaxEnd;
    handler.characters = SaxCharacters;
    SaxState state;
    const std::string& doc = Document();
    // The length is passed as an int, so a larger kTargetBytes must keep the document below 2 GB.
    const bool ok = xmlSAXUserParseMemory(&handler, &state, doc.data(), int(doc.size())) == 0;
    t = state.t;
    return ok;
}

bool OurDecode(Tally& t)
{
    DecoderSettings settings;
    // Track points arrive at the callback one by one as TPoint items, which is what its cast
    // relies on.
    settings.m_readExtraData = settings.m_trackPointsAsPoints = true;
    Tally tally;
    GpxDecoder decoder(
        [&tally](EGenericType, void* item, int) {
            Count(tally, static_cast<TPoint*>(item)->m_coordinate);
            return true;
        },
        settings);
    const std::string& doc = Document();
    pz::BinMem in(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
    const bool ok = decoder.Decode(in, nullptr);
    t = tally;
    return ok;
}

template <bool (*Run)(Tally&)> void Decode(benchmark::State& state)
{
    // The reference comes from the track itself and not from the other decoder, so the two can't
    // agree on a shared mistake.
    Tally reference, t;
    for (const TCoordinate& c : Track().m_coordinates)
        Count(reference, c);
    qorbench::geocodec::TimedRuns(
        state, [&] { return Run(t) && t == reference; }, [&t] { return Run(t); }, Document().size(),
        "the sides disagree");
}

// ---- encoding ----

size_t WriterEncode()
{
    // Room for a document of our size up front, so that the buffer need not grow repeatedly while
    // points are written.
    xmlBufferPtr buffer = xmlBufferCreateSize(Document().size() + 4096);
    xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
    // A count of 0 can't match the track, so the check in Encode reports the failure.
    if (!w)
        return 0;
    xmlTextWriterSetIndent(w, 1);
    xmlTextWriterSetIndentString(w, BAD_CAST "   ");
    xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr);
    xmlTextWriterStartElement(w, BAD_CAST "gpx");
    xmlTextWriterWriteAttribute(w, BAD_CAST "version", BAD_CAST "1.1");
    xmlTextWriterStartElement(w, BAD_CAST "trk");
    xmlTextWriterWriteElement(w, BAD_CAST "name", BAD_CAST Track().m_name.GetString());
    xmlTextWriterStartElement(w, BAD_CAST "trkseg");
    size_t n = 0;
    for (const TCoordinate& c : Track().m_coordinates) {
        xmlTextWriterStartElement(w, BAD_CAST "trkpt");
        // Latitude is y and longitude x. One unit is about 0.0000003 degrees, so eight decimals
        // keep neighbouring units apart.
        xmlTextWriterWriteFormatAttribute(w, BAD_CAST "lat", "%.8f", c.m_position.y / 3200000.0);
        xmlTextWriterWriteFormatAttribute(w, BAD_CAST "lon", "%.8f", c.m_position.x / 3200000.0);
        xmlTextWriterWriteFormatElement(w, BAD_CAST "ele", "%.3f", c.m_extraData->m_altitude);
        xmlTextWriterWriteElement(w, BAD_CAST "time", BAD_CAST c.m_extraData->m_isoTime.GetString());
        xmlTextWriterWriteFormatElement(w, BAD_CAST "hdop", "%.3f", c.m_dilution->m_hdop);
        xmlTextWriterEndElement(w);
        ++n;
    }
    // Ending the document also closes trkseg, trk and gpx, which are still open here.
    const bool ok = xmlTextWriterEndDocument(w) >= 0;
    // Freeing the writer flushes what it still holds into the buffer but leaves the buffer to us,
    // so the length is read afterwards and the buffer freed separately.
    xmlFreeTextWriter(w);
    // Close to ours in size: the same elements, with the writer's own indentation.
    const bool sized = xmlBufferLength(buffer) > int(Document().size() / 2);
    xmlBufferFree(buffer);
    return ok && sized ? n : 0;
}

size_t OurEncode()
{
    return qorbench::geocodec::EncodedPoints<GpxEncoder>(Items(), Document().size(), Track().m_coordinates.size());
}

// The contender is a template argument, so both sides share one body and the same check of the
// point count.
template <size_t (*Run)()> void Encode(benchmark::State& state)
{
    qorbench::geocodec::TimedRuns(
        state, [] { return Run() == Track().m_coordinates.size(); }, [] { return Run(); }, Document().size(),
        "the points were not all written");
}

// ---- file to file ----

std::string OutPath(const char* side) { return DocumentFile().path() + "." + side + ".gpx"; }

// gpsbabel as a process of its own; its peak resident set in MB through maxRssMB when given.
bool BabelConvert(double* maxRssMB = nullptr)
{
    // Named strings, because argv below keeps pointers into them until the tool has finished.
    const std::string in = DocumentFile().path(), out = OutPath("gpsbabel");
    const char* const argv[] = {"gpsbabel", "-t", "-i", "gpx", "-f", in.c_str(), "-o", "gpx", "-F", out.c_str(), nullptr};
    return qorbench::geocodec::RunTool(argv, maxRssMB);
}

// Our reader gathers the track and our writer writes it, file to file.
bool OurConvert()
{
    pz::BuffBinFile in, out;
    // The converted path is a temporary that lasts until Open returns.
    if (!in.Open(pz::StringW(pz::StringA(DocumentFile().path().c_str())).GetString(), pz::BinFile::eRead, 1 << 20))
        return false;
    DecoderSettings settings;
    settings.m_readExtraData = settings.m_tracksAsList = true;
    TItems items;
    GpxDecoder decoder(
        [&items](EGenericType kind, void* item, int) {
            // Qualified, since the plain name would also find the function Track() above.
            if (kind == geoparser::Track) {
                pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
                // The coordinates are moved out of the decoder's item, not copied; the track's
                // name isn't carried over.
                track->m_coordinates = std::move(static_cast<TTrack*>(item)->m_coordinates);
                items.push_back(track);
            }
            return true;
        },
        settings);
    // A pass that reports no track counts as failed, so an empty result can't be timed as a
    // conversion.
    if (!decoder.Decode(in, nullptr) || items.empty())
        return false;
    in.Close();
    if (!out.Open(pz::StringW(pz::StringA(OutPath("pz").c_str())).GetString(), pz::BinFile::eWrite, 1 << 20))
        return false;
    GpxEncoder encoder;
    const bool ok = encoder.Write(items, out);
    out.Close();
    return ok;
}

template <bool (*Run)()> void Convert(benchmark::State& state)
{
    // The check and the timed run are the same call, judged by its return value.
    qorbench::geocodec::TimedRuns(
        state, [] { return Run(); }, [] { return Run(); }, Document().size(), "the conversion failed");
}
// A default argument isn't part of a function's type, so BabelConvert itself doesn't fit the bool
// (*)() parameter of Convert.
bool BabelRun() { return BabelConvert(); }

// ---- peak resident set ----

void PrintPeaks()
{
    std::printf("\n%-34s %12s %12s %8s\n", "peak RSS (MB)", "peer", "pz", "ratio");
    const auto row = [](const char* what, double p, double o) {
        std::printf("%-34s %12.1f %12.1f %8.2f\n", what, p, o, p > 0 ? o / p : 0.0);
    };
    row("decode, growth (libxml2 SAX)", qorbench::PeakGrowthMB([] { Tally t; SaxDecode(t); }, 300),
        qorbench::PeakGrowthMB([] { Tally t; OurDecode(t); }, 300));
    row("encode, growth (libxml2 writer)", qorbench::PeakGrowthMB([] { WriterEncode(); }, 300),
        qorbench::PeakGrowthMB([] { OurEncode(); }, 300));
    // Stays negative if no peak is reported, and the ratio is then printed as 0.
    double babel = -1;
    BabelConvert(&babel);
    row("convert (gpsbabel process; ours growth)", babel, qorbench::PeakGrowthMB([] { OurConvert(); }, 300));
    // Both outputs lie beside the document file under names made by OutPath, and this is their
    // last use.
    std::remove(OutPath("gpsbabel").c_str());
    std::remove(OutPath("pz").c_str());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "libxml2,gpsbabel", "pz",
        [] {
            // Built before registration, so that neither the timed runs nor the peak measurements
            // include making the input.
            Document();
            DocumentFile();
            benchmark::RegisterBenchmark("decode/libxml2", &Decode<SaxDecode>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("decode/pz", &Decode<OurDecode>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("encode/libxml2", &Encode<WriterEncode>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("encode/pz", &Encode<OurEncode>)->Unit(benchmark::kMillisecond);
            // The tool works in another process, whose CPU time isn't counted here, so both
            // converters are compared by wall time.
            benchmark::RegisterBenchmark("convert/gpsbabel", &Convert<BabelRun>)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark("convert/pz", &Convert<OurConvert>)->Unit(benchmark::kMillisecond)->UseRealTime();
        },
        false, [] {
            // The peaks still encode from the corpus, so it must be dropped after them.
            PrintPeaks();
            g_corpus.Drop();
        });
}
