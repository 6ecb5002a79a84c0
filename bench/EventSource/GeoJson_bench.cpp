// The GeoJSON codec on a 100 MB feature collection (as its writer makes it), against rapidjson:
// decoding beside rapidjson's SAX reader collecting the same values per feature, encoding beside
// rapidjson's Writer writing the same features into a string buffer. Both sides' results are
// checked before timing (the same positions decoded, the same number of features written). MB/s of
// the document per run; after the runs the peak resident set growth of one run of each side, in
// a child process of its own.
#include "support/BenchMain.h"
#include "support/PeakRss.h"

#include <EventSource/GeoParser/GeoJsonDecoder.h>
#include <EventSource/GeoParser/GeoJsonEncoder.h>

#include <Platform/IO/MemStream.h>

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

using namespace geoparser;

constexpr size_t kTargetBytes = 100u << 20;

using TItems = pz::vector<pz::shared_ptr<TGenericType>>;
// On the platform's heap: dropped before the platform stops.
TItems* g_items = nullptr;

// The track of the document: every point with its extra data and a horizontal dilution.
const TItems& Items()
{
    if (!g_items) {
        pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
        // About 330 bytes a feature.
        const size_t count = kTargetBytes / 330;
        for (size_t i = 0; i < count; ++i) {
            TCoordinate c;
            c.m_position = pz::Vec2<int>(38400000 + int(i % 100000) * 37, 153600000 - int(i % 70000) * 41);
            c.m_extraData = pz::make_shared<ExtraData>();
            c.m_extraData->m_altitude = 300.0 + (i % 500) * 0.25;
            c.m_extraData->m_speed = (i % 40) * 0.5;
            c.m_extraData->m_course = (i % 360) * 1.0;
            c.m_extraData->m_isoTime.SetString("2026-05-01T10:00:00Z");
            c.m_dilution = pz::make_shared<PointOfDillution>();
            c.m_dilution->m_hdop = 1.0 + (i % 7) * 0.5;
            track->m_coordinates.push_back(std::move(c));
        }
        g_items = new TItems;
        g_items->push_back(track);
    }
    return *g_items;
}

const TTrack& Track() { return static_cast<const TTrack&>(*Items()[0]); }

const std::string& Document()
{
    static const std::string doc = [] {
        GeoJsonEncoder encoder;
        pz::BinMem out;
        encoder.Write(Items(), out);
        return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
    }();
    return doc;
}

struct Tally {
    size_t points = 0;
    long long sum = 0;
    double extra = 0;
    bool operator==(const Tally& o) const { return points == o.points && sum == o.sum && extra == o.extra; }
};

// ---- decoding ----

// Collects per feature what our reader attaches: the position, ele, speed, course and time.
struct RapidFeatures : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidFeatures> {
    struct Feature {
        double lon = 0, lat = 0, ele = 0, speed = -1, course = -1;
        std::string time;
        int numbers = 0;
    };
    enum Field { None, Ele, Speed, Course, Time, Coordinates };
    Tally t;
    Feature f;
    Field field = None;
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
            ++f.numbers;
            return;
        default: break;
        }
        field = None;
    }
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
        if (depth == 1 && key == "features")
            inFeatures = true;
        return true;
    }
    bool StartObject() { return ++depth, true; }
    bool EndObject(rapidjson::SizeType)
    {
        if (--depth == 1 && inFeatures) {
            // A feature ends: its record.
            if (f.numbers >= 2) {
                ++t.points;
                t.sum += std::llround(f.lon * 3200000.0) + std::llround(f.lat * 3200000.0);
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
    const bool ok = !reader.Parse<rapidjson::kParseFullPrecisionFlag>(in, handler).IsError();
    t = handler.t;
    return ok;
}

bool OurDecode(Tally& t)
{
    DecoderSettings settings;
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
    pz::BinMem in(const_cast<char*>(doc.data()), static_cast<unsigned long>(doc.size()), false);
    const bool ok = decoder.Decode(in, nullptr);
    t = tally;
    return ok;
}

template <bool (*Run)(Tally&)> void Decode(benchmark::State& state)
{
    Tally reference, t;
    if (!RapidDecode(reference) || !Run(t) || !(t == reference) || reference.points != Track().m_coordinates.size()) {
        state.SkipWithError("the sides disagree");
        return;
    }
    for (auto _ : state) {
        Run(t);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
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
        w.Double(c.m_position.x / 3200000.0);
        w.Double(c.m_position.y / 3200000.0);
        w.EndArray();
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.IsComplete() ? static_cast<size_t>(id - 1) : 0;
}

size_t OurEncode()
{
    GeoJsonEncoder encoder;
    // Grown a megabyte at a time, as a writer of a large document would ask.
    pz::BinMem out(1 << 20);
    if (!encoder.Write(Items(), out))
        return 0;
    return static_cast<size_t>(out.GetSize()) == Document().size() ? Track().m_coordinates.size() : 0;
}

template <size_t (*Run)()> void Encode(benchmark::State& state)
{
    if (Run() != Track().m_coordinates.size()) {
        state.SkipWithError("the features were not all written");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Run());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Document().size()));
}

// ---- peak resident set ----

void PrintPeaks()
{
    std::printf("\n%-28s %12s %12s %8s\n", "peak RSS growth (MB)", "rapidjson", "pz", "ratio");
    const auto row = [](const char* what, const std::function<void()>& peer, const std::function<void()>& ours) {
        const double p = qorbench::PeakGrowthMB(peer, 300), o = qorbench::PeakGrowthMB(ours, 300);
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
            Document();
            benchmark::RegisterBenchmark("decode/rapidjson", &Decode<RapidDecode>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("decode/pz", &Decode<OurDecode>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("encode/rapidjson", &Encode<RapidEncode>)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("encode/pz", &Encode<OurEncode>)->Unit(benchmark::kMillisecond);
        },
        false, [] {
            PrintPeaks();
            delete g_items;
            g_items = nullptr;
        });
}
