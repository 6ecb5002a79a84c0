// The routing engine's JSON route export of a 10^4-link route (four shape points a link, one
// instruction a link and one a leg's departure, two legs, a terrain profile of 25,000 samples),
// all parts and pretty printing (flags 0xFFFFFFFF):
// - export_json/pz: ExportV2 into a memory stream, walking the route's description and path
//   segments;
// - export_json/yajl: libyajl's yajl_gen writing the same document from plain arrays of the same
//   numbers and texts, without the route walk (the two outputs are checked byte for byte first).
// - export_gpx/pz: the GPX route file (format 0) into a memory stream: the route's items made from
//   the route walk (a track of every shape point with its elevation from the terrain profile),
//   written by the GPX encoder;
// - export_gpx/libxml2: libxml2's text writer writing the same route and track from plain arrays of
//   the items' values, without the route walk (both documents are checked to hold the same points).
// Counter bytes_per_second (MB/s); the closing table gives the ratio. The KML and NMEA route files
// wait for their encoders and are not measured.
//
// One run on a shared machine (a 7.2 MB document, median of 3): yajl 80.0 ms (85 MB/s), pz 98.0 ms
// (70 MB/s), ratio 1.23 (the walk through the description's interfaces and the instruction and
// follow texts made per path segment). The GPX file (2.8 MB, 40,000 track points, median of 3):
// libxml2 24.5 ms (111 MB/s), pz 30.5 ms (89 MB/s), ratio 1.29 (the route walk and the elevation
// looked up per track point).
#include "support/BenchMain.h"

#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <Platform/IO/MemStream.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RoutePreferencesModule.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>
#include <Routing/TerrainProfile.h>

#include "support/DescribedRouteFakes.h"
#include "support/GeoCodecFakes.h"
#include "support/TileStorageTestSupport.h"

#include <benchmark/benchmark.h>
#include <libxml/xmlwriter.h>
#include <yajl/yajl_gen.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kLinks = 10000;
constexpr int kShapePoints = 4;
constexpr int kSamples = 25000;
constexpr double kUnits = 3200000.0;

using qortest::described::Description;
using qortest::described::DescribedRoute;
using qortest::described::Element;
using qortest::described::Link;
using qortest::described::Segment;

class CBenchEngine : public CRoutingEngine {
public:
    CBenchEngine() : CRoutingEngine(nullptr) {}
    using CRoutingEngine::m_baseRoute;
    using CRoutingEngine::m_dbTools;
    using CRoutingEngine::m_pathSegments;
    using CRoutingEngine::m_waypoints;

    // The route files start with the waypoints: a departure and a destination, snapped to nothing.
    void AddWaypoint(const char* name, int x, int y) { qortest::described::AddWaypoint(m_waypoints, name, x, y); }
};

// The document's numbers and texts as plain arrays: what the peer writes.
struct TPlain {
    uint32 distance = 0, time = 0;
    double bbox[4] = {};
    std::vector<std::pair<uint32, uint32>> legs;
    std::vector<double> coordinates; // longitude, latitude pairs
    std::vector<std::string> ids;
    std::vector<bool> reverse;
    struct TInstruction {
        int32 id, exit;
        uint32 distance, time;
        double heading;
        std::string turn, follow;
    };
    std::vector<TInstruction> instructions;
    std::vector<double> elevations;
    double up = 0, down = 0;
};

// The GPX file's values as plain arrays: what its peer writes.
struct TPlainGpx {
    struct TPoint {
        double lat, lon, ele;
        bool hasEle;
        std::string description;
    };
    std::vector<TPoint> route;
    struct TTrack {
        std::string name;
        uint32 time, distance;
        std::vector<TPoint> points;
    };
    std::vector<TTrack> tracks;
};

struct TWorld {
    // The texts' toolbox reads a map without a string table: the distance texts are bare numbers.
    std::unique_ptr<qortest::TileReader> tiles;
    std::unique_ptr<CBenchEngine> engine;
    TPlain plain;
    TPlainGpx gpx;
    size_t bytes = 0, gpxBytes = 0;
};

TWorld* g_world = nullptr;

bool Build(TWorld& world)
{
    world.tiles.reset(new qortest::TileReader);
    if (!world.tiles->IsValid())
        return false;
    world.engine.reset(new CBenchEngine);
    CBenchEngine& engine = *world.engine;
    engine.m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), &world.tiles->Reader());
    const pz::shared_ptr<DescribedRoute> route = pz::make_shared<DescribedRoute>();
    Description& d = route->description;
    TPlain& plain = world.plain;
    std::mt19937_64 random(47);
    std::uniform_real_distribution<double> step(-0.0004, 0.0004), heading(0.0, 360.0);
    int x = int(11.5 * kUnits), y = int(48.1 * kUnits);
    for (int i = 0; i < kLinks; ++i) {
        // Each leg opens with its departure element, which holds no link: the link walks skip it.
        if (i == 0 || i == kLinks / 2) {
            d.AddSegment();
            d.AddElement();
        }
        Element& e = d.AddElement();
        Link& link = d.AddLink();
        link.id = random();
        link.inverse = (i % 3) == 0;
        link.totals.length = 40 + uint32(i % 200);
        link.totals.time = 3 + uint32(i % 20);
        char id[24];
        std::snprintf(id, sizeof id, "%llu", static_cast<unsigned long long>(link.id));
        plain.ids.push_back(id);
        plain.reverse.push_back(link.inverse);
        for (int k = 0; k < kShapePoints; ++k) {
            link.shape.push_back(pz::Vec2<int>(x, y));
            plain.coordinates.push_back(link.shape.points().back()->GetLongitude());
            plain.coordinates.push_back(link.shape.points().back()->GetLatitude());
            if (k + 1 < kShapePoints) {
                x += int(step(random) * kUnits);
                y += int(step(random) * kUnits);
            }
        }
        e.totals = link.totals;
        e.guidance.heading = heading(random);
        e.guidance.direction = i % 30;
        e.guidance.exit = i % 10 == 0 ? 2 : 0;
        d.totals.length += link.totals.length;
        d.totals.time += link.totals.time;
    }
    for (Segment& s : d.segments) {
        for (const pz::shared_ptr<IRDRouteElement>& e : s.elements) {
            s.totals.length += e->GetTimeDistance().GetDistanceM(0);
            s.totals.time += e->GetTimeDistance().GetTimeS(0);
        }
        plain.legs.push_back({s.totals.length, s.totals.time});
    }
    d.envelope = pz::Envelope<int>(pz::Vec2<int>(int(11 * kUnits), int(48 * kUnits)),
                                   pz::Vec2<int>(int(12 * kUnits), int(49 * kUnits)));
    plain.bbox[0] = d.envelope.left / kUnits;
    plain.bbox[1] = d.envelope.top / kUnits;
    plain.bbox[2] = d.envelope.right / kUnits;
    plain.bbox[3] = d.envelope.bottom / kUnits;
    plain.distance = d.totals.length;
    plain.time = d.totals.time;
    d.profile.reset(new CTerrainProfile(10, 0.0f));
    for (int k = 0; k < kSamples; ++k) {
        const float e = float(400.0 + 150.0 * std::sin(k / 300.0));
        d.profile->m_elevations.push_back(e);
        plain.elevations.push_back(double(e));
    }
    d.profile->m_totalUp = 1234.5f, d.profile->m_totalDown = 987.25f;
    plain.up = 1234.5, plain.down = 987.25;
    engine.m_baseRoute = route;
    engine.AddWaypoint("Start", int(11.5 * kUnits), int(48.1 * kUnits));
    engine.AddWaypoint("End", x, y);

    // One path segment per route element in driving order, the departure elements with their leg.
    size_t leg = 0;
    for (size_t i = 0; i < d.elements.size(); ++i) {
        TPathSegmentData segment;
        segment.m_routeElement = qortest::described::Unowned(&d.elements[i]);
        if (d.elements[i].links.empty()) {
            segment.m_kind = 0xC6D9E12E;
            segment.m_segment = d.segmentList[leg++];
        } else {
            segment.m_kind = i + 1 == d.elements.size() ? 0x066A21B6 : 0;
        }
        engine.m_pathSegments.push_back(segment);
    }
    // The texts as the engine makes them (no string table here): the peer writes them as given.
    for (size_t i = 0; i < d.elements.size(); ++i) {
        const Element& e = d.elements[i];
        pz::StringW turn, follow;
        engine.GetTurnInstruction(turn, unsigned(i));
        if (engine.m_pathSegments[size_t(i)].GetTurnInfo() & 2)
            engine.GetFollowRoadInstruction(follow, unsigned(i));
        plain.instructions.push_back({e.guidance.direction, e.guidance.exit, e.totals.length, e.totals.time,
                                      std::round(e.guidance.heading * 1000.0) / 1000.0,
                                      pz::StringA(turn).GetPtr(), pz::StringA(follow).GetPtr()});
    }
    return true;
}

void Append(void* context, const char* text, size_t length) { static_cast<std::string*>(context)->append(text, length); }

void Key(yajl_gen g, const char* key) { yajl_gen_string(g, reinterpret_cast<const unsigned char*>(key), std::strlen(key)); }
void Text(yajl_gen g, const std::string& text)
{
    yajl_gen_string(g, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The same document straight from the arrays.
void WritePlain(const TPlain& p, std::string& out)
{
    yajl_gen g = yajl_gen_alloc(nullptr);
    yajl_gen_config(g, yajl_gen_beautify, 1);
    yajl_gen_config(g, yajl_gen_indent_string, "  ");
    yajl_gen_config(g, yajl_gen_validate_utf8, 1);
    yajl_gen_config(g, yajl_gen_print_callback, Append, &out);
    yajl_gen_map_open(g);
    Key(g, "info");
    yajl_gen_map_open(g);
    Key(g, "copyrights");
    yajl_gen_array_open(g);
    Key(g, "Tarnwick");
    yajl_gen_array_close(g);
    yajl_gen_map_close(g);
    Key(g, "routes");
    yajl_gen_array_open(g);
    yajl_gen_map_open(g);
    Key(g, "distance");
    yajl_gen_integer(g, p.distance);
    Key(g, "time");
    yajl_gen_integer(g, p.time);
    Key(g, "bbox");
    yajl_gen_array_open(g);
    for (double v : p.bbox)
        yajl_gen_double(g, v);
    yajl_gen_array_close(g);
    Key(g, "segments");
    yajl_gen_array_open(g);
    for (const auto& leg : p.legs) {
        yajl_gen_map_open(g);
        Key(g, "distance");
        yajl_gen_integer(g, leg.first);
        Key(g, "time");
        yajl_gen_integer(g, leg.second);
        yajl_gen_map_close(g);
    }
    yajl_gen_array_close(g);
    Key(g, "points");
    yajl_gen_map_open(g);
    Key(g, "type");
    Key(g, "LineString");
    Key(g, "coordinates");
    yajl_gen_array_open(g);
    for (size_t i = 0; i < p.coordinates.size(); i += 2) {
        yajl_gen_array_open(g);
        yajl_gen_double(g, p.coordinates[i]);
        yajl_gen_double(g, p.coordinates[i + 1]);
        yajl_gen_array_close(g);
    }
    yajl_gen_array_close(g);
    yajl_gen_map_close(g);
    Key(g, "links");
    yajl_gen_array_open(g);
    for (size_t i = 0; i < p.ids.size(); ++i) {
        yajl_gen_map_open(g);
        Key(g, "id");
        Text(g, p.ids[i]);
        Key(g, "dir");
        Key(g, p.reverse[i] ? "rev" : "fwd");
        yajl_gen_map_close(g);
    }
    yajl_gen_array_close(g);
    Key(g, "instructions");
    yajl_gen_array_open(g);
    for (const TPlain::TInstruction& in : p.instructions) {
        yajl_gen_map_open(g);
        Key(g, "id");
        yajl_gen_integer(g, in.id);
        if (in.exit > 0) {
            Key(g, "roundabout_exit");
            yajl_gen_integer(g, in.exit);
        }
        Key(g, "distance");
        yajl_gen_integer(g, in.distance);
        Key(g, "time");
        yajl_gen_integer(g, in.time);
        Key(g, "heading");
        yajl_gen_double(g, in.heading);
        Key(g, "turn");
        Text(g, in.turn);
        if (!in.follow.empty()) {
            Key(g, "follow");
            Text(g, in.follow);
        }
        yajl_gen_map_close(g);
    }
    yajl_gen_array_close(g);
    Key(g, "terrain");
    yajl_gen_map_open(g);
    Key(g, "elevations");
    yajl_gen_array_open(g);
    for (double e : p.elevations)
        yajl_gen_double(g, e);
    yajl_gen_array_close(g);
    Key(g, "total_up");
    yajl_gen_double(g, p.up);
    Key(g, "total_down");
    yajl_gen_double(g, p.down);
    yajl_gen_map_close(g);
    yajl_gen_map_close(g);
    yajl_gen_array_close(g);
    yajl_gen_map_close(g);
    yajl_gen_free(g);
}

TPlainGpx::TPoint PlainPoint(const geoparser::TCoordinate& c)
{
    const bool hasEle = c.m_extraData && c.m_extraData->m_altitude != geoparser::kNotSetDouble;
    return {c.m_position.y / kUnits, c.m_position.x / kUnits, hasEle ? c.m_extraData->m_altitude : 0.0, hasEle,
            c.m_pointDescription ? c.m_pointDescription->m_description.GetPtr() : ""};
}

// The items the engine hands the GPX encoder, taken once from the recording fakes.
bool CaptureGpx(CBenchEngine& engine, TPlainGpx& out)
{
    qortest::GeoCodecFakes codecs;
    pz::BinMem stream;
    if (!engine.Export(stream, 0) || codecs.m_Items.size() != 1)
        return false;
    for (const pz::shared_ptr<geoparser::TGenericType>& item : codecs.m_Items[0]) {
        if (item->m_type == geoparser::Route) {
            for (const geoparser::TCoordinate& c : static_cast<const geoparser::TRoute&>(*item).m_coordinates)
                out.route.push_back(PlainPoint(c));
        } else if (item->m_type == geoparser::Track) {
            const geoparser::TTrack& t = static_cast<const geoparser::TTrack&>(*item);
            out.tracks.push_back({t.m_name.GetPtr(), t.m_travelTime, t.m_travelDistance, {}});
            for (const geoparser::TCoordinate& c : t.m_coordinates)
                out.tracks.back().points.push_back(PlainPoint(c));
        }
    }
    return !out.tracks.empty();
}

void WritePlainPoint(xmlTextWriterPtr w, const char* element, const TPlainGpx::TPoint& p)
{
    xmlTextWriterStartElement(w, BAD_CAST element);
    xmlTextWriterWriteFormatAttribute(w, BAD_CAST "lat", "%.8f", p.lat);
    xmlTextWriterWriteFormatAttribute(w, BAD_CAST "lon", "%.8f", p.lon);
    if (p.hasEle)
        xmlTextWriterWriteFormatElement(w, BAD_CAST "ele", "%.3f", p.ele);
    if (!p.description.empty())
        xmlTextWriterWriteElement(w, BAD_CAST "desc", BAD_CAST p.description.c_str());
    xmlTextWriterEndElement(w);
}

// The same GPX file straight from the arrays, indented by the writer.
void WritePlainGpx(const TPlainGpx& p, std::string& out)
{
    xmlBufferPtr buffer = xmlBufferCreateSize(1 << 20);
    xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
    xmlTextWriterSetIndent(w, 1);
    xmlTextWriterSetIndentString(w, BAD_CAST "   ");
    xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr);
    xmlTextWriterStartElement(w, BAD_CAST "gpx");
    xmlTextWriterWriteAttribute(w, BAD_CAST "version", BAD_CAST "1.1");
    xmlTextWriterStartElement(w, BAD_CAST "rte");
    for (const TPlainGpx::TPoint& point : p.route)
        WritePlainPoint(w, "rtept", point);
    xmlTextWriterEndElement(w);
    for (const TPlainGpx::TTrack& t : p.tracks) {
        xmlTextWriterStartElement(w, BAD_CAST "trk");
        if (!t.name.empty())
            xmlTextWriterWriteElement(w, BAD_CAST "name", BAD_CAST t.name.c_str());
        xmlTextWriterStartElement(w, BAD_CAST "extensions");
        xmlTextWriterWriteFormatElement(w, BAD_CAST "travel_time_sec", "%u", t.time);
        xmlTextWriterWriteFormatElement(w, BAD_CAST "travel_distance_m", "%u", t.distance);
        xmlTextWriterEndElement(w);
        xmlTextWriterStartElement(w, BAD_CAST "trkseg");
        for (const TPlainGpx::TPoint& point : t.points)
            WritePlainPoint(w, "trkpt", point);
        xmlTextWriterEndElement(w);
        xmlTextWriterEndElement(w);
    }
    xmlTextWriterEndDocument(w);
    xmlFreeTextWriter(w);
    out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)), size_t(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
}

size_t Occurrences(const std::string& text, const char* what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

void BenchExportGpxPz(benchmark::State& state)
{
    CBenchEngine& engine = *g_world->engine;
    for (auto _ : state) {
        pz::BinMem stream(1 << 20);
        benchmark::DoNotOptimize(engine.Export(stream, 0));
        benchmark::DoNotOptimize(stream.GetSize());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_world->gpxBytes));
}

void BenchExportGpxLibxml2(benchmark::State& state)
{
    for (auto _ : state) {
        std::string out;
        WritePlainGpx(g_world->gpx, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_world->gpxBytes));
}

std::string Exported(CBenchEngine& engine)
{
    pz::BinMem stream(1 << 20);
    if (!engine.ExportV2(stream, 3, 0xFFFFFFFFu))
        return std::string();
    std::string text(size_t(stream.GetSize()), '\0');
    stream.SeekStart();
    stream.Read(&text[0], (unsigned long)(text.size()));
    return text;
}

void BenchExportPz(benchmark::State& state)
{
    CBenchEngine& engine = *g_world->engine;
    for (auto _ : state) {
        pz::BinMem stream(1 << 20);
        benchmark::DoNotOptimize(engine.ExportV2(stream, 3, 0xFFFFFFFFu));
        benchmark::DoNotOptimize(stream.GetSize());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_world->bytes));
}

void BenchExportYajl(benchmark::State& state)
{
    for (auto _ : state) {
        std::string out;
        out.reserve(1 << 20);
        WritePlain(g_world->plain, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(g_world->bytes));
}

} // namespace

int main(int argc, char** argv)
{
    TWorld world;
    g_world = &world;
    return qorbench::RunWithPlatform(
        argc, argv, "yajl,libxml2", "pz",
        [&world] {
            if (!Build(world)) {
                std::fprintf(stderr, "the route could not be made\n");
                std::exit(1);
            }
            const std::string ours = Exported(*world.engine);
            std::string peer;
            WritePlain(world.plain, peer);
            if (ours.empty() || ours != peer) {
                std::fprintf(stderr, "the two documents differ (%zu and %zu bytes)\n", ours.size(), peer.size());
                std::exit(1);
            }
            world.bytes = ours.size();
            std::printf("document: %zu bytes\n", world.bytes);
            benchmark::RegisterBenchmark("export_json/yajl", BenchExportYajl)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("export_json/pz", BenchExportPz)->Unit(benchmark::kMillisecond);

            pz::BinMem gpx(1 << 20);
            std::string peerGpx;
            if (!CaptureGpx(*world.engine, world.gpx) || !world.engine->Export(gpx, 0)) {
                std::fprintf(stderr, "the GPX route file could not be made\n");
                std::exit(1);
            }
            WritePlainGpx(world.gpx, peerGpx);
            const std::string oursGpx(reinterpret_cast<const char*>(gpx.GetBuffer()), gpx.GetSize());
            for (const char* element : {"<trkpt ", "<rtept ", "<ele>", "<trk>"})
                if (Occurrences(oursGpx, element) != Occurrences(peerGpx, element)) {
                    std::fprintf(stderr, "the GPX files differ in their %s elements\n", element);
                    std::exit(1);
                }
            world.gpxBytes = oursGpx.size();
            std::printf("GPX file: %zu bytes (%zu track points)\n", world.gpxBytes, Occurrences(oursGpx, "<trkpt "));
            benchmark::RegisterBenchmark("export_gpx/libxml2", BenchExportGpxLibxml2)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("export_gpx/pz", BenchExportGpxPz)->Unit(benchmark::kMillisecond);
        },
        false,
        [&world] {
            // The engine's route and tools go before the platform does.
            world.engine.reset();
            world.tiles.reset();
        });
}
