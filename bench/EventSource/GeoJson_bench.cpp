// The GeoJSON codec on a 100 MB feature collection (as its writer makes it), against rapidjson:
// decoding beside rapidjson's SAX reader collecting the same values per feature, encoding beside
// rapidjson's Writer writing the same features into a string buffer. Both sides' results are
// checked before timing (the same positions decoded, the same number of features written). MB/s of
// the document per run; after the runs the peak resident set growth of one run of each side, in
// a child process of its own.
#include "support/BenchMain.h"
#include "support/PeakRss.h"

#include "EventSource/GeoCodecBench.h"

#include <EventSource/GeoParser/GeoJsonDecoder.h>
#include <EventSource/GeoParser/GeoJsonEncoder.h>

#include <Platform/IO/MemStream.h>

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

using namespace geoparser;

// A target, not a guarantee: Items divides it by the assumed feature size, 104857600 / 330 =
// 317750 points, and the real document is as long as the encoder makes it. Rates and size checks
// therefore use Document().size().
constexpr size_t kTargetBytes = 100u << 20;

using qorbench::geocodec::Tally;
using qorbench::geocodec::TItems;

// Holds a raw pointer and has no destructor, so the items live until Drop is called; an Items call
// after that would build them again.
qorbench::geocodec::Corpus g_corpus;

// The track of the document: every point with its extra data and a horizontal dilution.
const TItems& Items()
{
    // About 330 bytes a feature.
    return g_corpus.Items(kTargetBytes / 330, [](size_t i, TCoordinate& c) {
        // Engine units, 3200000 to a degree: the track starts at 12.0 east, 48.0 north. The two
        // remainders repeat together only after 700000 points, so every position here is distinct.
        c.m_position = pz::Vec2<int>(38400000 + int(i % 100000) * 37, 153600000 - int(i % 70000) * 41);
        c.m_extraData = pz::make_shared<ExtraData>();
        c.m_extraData->m_altitude = 300.0 + (i % 500) * 0.25;
        c.m_extraData->m_speed = (i % 40) * 0.5;
        c.m_extraData->m_course = (i % 360) * 1.0;
        c.m_extraData->m_isoTime.SetString("2026-05-01T10:00:00Z");
        c.m_dilution = pz::make_shared<PointOfDillution>();
        c.m_dilution->m_hdop = 1.0 + (i % 7) * 0.5;
    });
}

// The comma builds the corpus first, because Corpus::Track dereferences a pointer that is null
// until Items has run.
const TTrack& Track() { return Items(), g_corpus.Track(); }

const std::string& Document()
{
    // Encoded once and kept, as both the decoders' input and the size our encoder must reproduce.
    // If encoding fails the string is empty, and the checks before timing then fail too.
    static const std::string doc = qorbench::geocodec::Encoded<GeoJsonEncoder>(Items());
    return doc;
}

// ---- decoding ----

// Collects per feature what our reader attaches: the position, ele, speed, course and time.
struct RapidFeatures : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidFeatures> {
    struct Feature {
        double lon = 0, lat = 0, ele = 0, speed = -1, course = -1;
        std::string time;
        int numbers = 0;
    };
    // What the next value belongs to, set by the last key; values under None are dropped.
    enum Field { None, Ele, Speed, Course, Time, Coordinates };
    Tally t;
    Feature f;
    Field field = None;
    // Counts open objects only, not arrays: 1 in the root, 2 in a feature, 3 in its properties or
    // geometry.
    int depth = 0;
    bool inFeatures = false;

    void Number(double v)
    {
        switch (field) {
        case Ele: f.ele = v; break;
        case Speed: f.speed = v; break;
        case Course: f.course = v; break;
        case Coordinates:
            if (f.numbers == 0)
                f.lon = v;
            else if (f.numbers == 1)
                f.lat = v;
            // Returns with the field still set, so the next number of the array arrives here too;
            // EndArray clears it. A third number, such as a height, is counted but not kept.
            ++f.numbers;
            return;
        default: break;
        }
        field = None;
    }
    // The reader picks the callback by the number's form, 300 as Uint but 300.25 as Double, and
    // the base class silently accepts whatever is not overridden. All five must lead to Number or
    // values would go missing.
    bool Double(double v) { return Number(v), true; }
    bool Int(int v) { return Number(v), true; }
    bool Uint(unsigned v) { return Number(v), true; }
    bool Int64(int64_t v) { return Number(double(v)), true; }
    bool Uint64(uint64_t v) { return Number(double(v)), true; }
    bool String(const char* s, rapidjson::SizeType n, bool)
    {
        if (field == Time)
            f.time.assign(s, n);
        field = None;
        return true;
    }
    bool Key(const char* s, rapidjson::SizeType n, bool)
    {
        const std::string key(s, n);
        field = key == "ele" ? Ele : key == "speed" ? Speed : key == "course" ? Course : key == "time" ? Time
              : key == "coordinates" ? Coordinates : None;
        // Only a member of the root counts, so a property of the same name inside a feature does
        // not start the collection.
        if (depth == 1 && key == "features")
            inFeatures = true;
        return true;
    }
    bool StartObject() { return ++depth, true; }
    bool EndObject(rapidjson::SizeType)
    {
        // Closing a geometry brings the depth from 3 to 2 and is passed over; closing the feature
        // brings it to 1. The root's own end gives 0.
        if (--depth == 1 && inFeatures) {
            // A feature ends: its record.
            if (f.numbers >= 2) {
                ++t.points;
                // Rounding restores the integer units from decimal degrees: 12.0000115625 *
                // 3200000 gives 38400037. Truncating could land one unit lower and break the exact
                // comparison with our decoder's sum.
                t.sum += std::llround(f.lon * 3200000.0) + std::llround(f.lat * 3200000.0);
                // Tallies are compared with ==. The corpus values are multiples of 0.25, so these
                // sums are exact in a double; the second point adds 300.25 + 0.5 + 1 + 20 =
                // 321.75.
                t.extra += f.ele + f.speed + f.course + double(f.time.size());
            }
            f = Feature();
        }
        return true;
    }
    bool StartArray() { return true; }
    bool EndArray(rapidjson::SizeType)
    {
        if (field == Coordinates)
            field = None;
        return true;
    }
};

bool RapidDecode(Tally& t)
{
    RapidFeatures handler;
    rapidjson::Reader reader;
    rapidjson::StringStream in(Document().c_str());
    // Full precision makes the reader round each decimal to the nearest double, at some cost in
    // speed.
    const bool ok = !reader.Parse<rapidjson::kParseFullPrecisionFlag>(in, handler).IsError();
    t = handler.t;
    return ok;
}

bool OurDecode(Tally& t)
{
    DecoderSettings settings;
    // The callback casts each item to TPoint and reads its extra data unchecked, so it relies on
    // both settings.
    settings.m_readExtraData = settings.m_trackPointsAsPoints = true;
    Tally tally;
    GeoJsonDecoder decoder(
        [&tally](EGenericType, void* item, int) {
            const TCoordinate& c = static_cast<TPoint*>(item)->m_coordinate;
            ++tally.points;
            tally.sum += c.m_position.x + static_cast<long long>(c.m_position.y);
            const ExtraData& e = *c.m_extraData;
            tally.extra += e.m_altitude + e.m_speed + e.m_course + double(e.m_isoTime.GetLength());
            return true;
        },
        settings);
    const std::string& doc = Document();
    // The bytes belong to the static document, which outlives the stream. Nothing may write
    // through this pointer: the string is const and every run reads it.
    pz::BinMem in(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
    const bool ok = decoder.Decode(in, nullptr);
    t = tally;
    return ok;
}

template <bool (*Run)(Tally&)> void Decode(benchmark::State& state)
{
    Tally reference, t;
    // Equal tallies alone would miss features that both sides drop, so the reference must also
    // match the track's point count.
    qorbench::geocodec::TimedRuns(
        state,
        [&] { return RapidDecode(reference) && Run(t) && t == reference && reference.points == Track().m_coordinates.size(); },
        [&t] { return Run(t); }, Document().size(), "the sides disagree");
}

// ---- encoding ----

size_t RapidEncode()
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("type");
    w.String("FeatureCollection");
    w.Key("name");
    w.String("track_points");
    w.Key("features");
    w.StartArray();
    int id = 1;
    for (const TCoordinate& c : Track().m_coordinates) {
        w.StartObject();
        w.Key("type");
        w.String("Feature");
        w.Key("properties");
        w.StartObject();
        w.Key("track_id");
        w.Int(0);
        w.Key("track_seg_id");
        w.Int(0);
        w.Key("track_seg_point_id");
        w.Int(id++);
        const ExtraData& e = *c.m_extraData;
        w.Key("ele");
        w.Double(e.m_altitude);
        w.Key("time");
        w.String(e.m_isoTime.GetString());
        w.Key("speed");
        w.Double(e.m_speed);
        w.Key("speedUnit");
        w.String(e.m_speedUnit.GetString());
        w.Key("course");
        w.Double(e.m_course);
        w.Key("hdop");
        w.Double(c.m_dilution->m_hdop);
        w.EndObject();
        w.Key("geometry");
        w.StartObject();
        w.Key("type");
        w.String("Point");
        w.Key("coordinates");
        w.StartArray();
        // The inverse of the decoders' scaling, longitude first.
        w.Double(c.m_position.x / 3200000.0);
        w.Double(c.m_position.y / 3200000.0);
        w.EndArray();
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // The id starts at 1, so it ends one past the number of features. An unclosed document returns
    // 0 and fails the check.
    return w.IsComplete() ? static_cast<size_t>(id - 1) : 0;
}

size_t OurEncode()
{
    return qorbench::geocodec::EncodedPoints<GeoJsonEncoder>(Items(), Document().size(), Track().m_coordinates.size());
}

template <size_t (*Run)()> void Encode(benchmark::State& state)
{
    // Both sides' rates use our document's size, whatever length rapidjson writes, so MB/s
    // compares time for the same features.
    qorbench::geocodec::TimedRuns(
        state, [] { return Run() == Track().m_coordinates.size(); }, [] { return Run(); }, Document().size(),
        "the features were not all written");
}

// ---- peak resident set ----

void PrintPeaks()
{
    std::printf("\n%-28s %12s %12s %8s\n", "peak RSS growth (MB)", "rapidjson", "pz", "ratio");
    const auto row = [](const char* what, const std::function<void()>& peer, const std::function<void()>& ours) {
        const double p = qorbench::PeakGrowthMB(peer, 300), o = qorbench::PeakGrowthMB(ours, 300);
        // Ours over the peer's, so below 1 means less memory; 0.00 stands for a peer without
        // measurable growth.
        std::printf("%-28s %12.1f %12.1f %8.2f\n", what, p, o, p > 0 ? o / p : 0.0);
    };
    row("decode", [] { Tally t; RapidDecode(t); }, [] { Tally t; OurDecode(t); });
    row("encode", [] { RapidEncode(); }, [] { OurEncode(); });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "rapidjson", "pz",
        [] {
            // Built up front: if a filter left out every benchmark, the first peak measurement
            // would otherwise include making the document.
            Document();
            benchmark::RegisterBenchmark("decode/rapidjson", &Decode<RapidDecode>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("decode/pz", &Decode<OurDecode>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("encode/rapidjson", &Encode<RapidEncode>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("encode/pz", &Encode<OurEncode>)->Unit(benchmark::kMillisecond);
        },
        false, [] {
            // Must precede Drop, since the encode row reads the corpus and would otherwise rebuild
            // it while being measured.
            PrintPeaks();
            g_corpus.Drop();
        });
}
