// A vector overlay tile of about 1 MB holding 10^4 polygons (6 points, 12 triangle indices, two
// attributes, a box and a centre each). Decode: features per second through the tile decoder,
// against protozero's pbf_reader walking the same records (each record's bytes between its group
// keys, as protozero has no groups) into the same features. Geojson: MB/s of the document, ours
// through DecodeTileToGeojson, the peer decoding the records with protozero and writing the same
// collection with rapidjson's PrettyWriter (two-space indent; its doubles are the shortest form,
// ours "%.20g").
//
// Where the time goes: Decode runs at about 1.6 times the peer's time (2.1 while every field went
// through the field decoders' virtual steps and every warm registration selected the block
// allocator). Keys and numbers whose bytes are at hand are now read straight from the tile's
// memory and nested records entered directly; what the codec adds to the peer's work is the
// registrations each record makes again (32 per feature: its eight, the box's four, three per
// point, the centre's two; each a compare and a few stores) and the nested records' hooks (the
// point appended by begin, map called through its function). The rest is memory: the peer's
// vectors grow as ours do (points 1, 2, 4, 8), but each of our allocations and frees also passes
// the allocation tracker's atomic counts, and freeing the tile's features takes a tenth of the
// run. Geojson at about 3 adds to that yajl's output: the
// print callback runs once per token and once per indentation piece, each a bound call into the
// memory stream's Write, and the doubles go through printf's "%.20g" with its multi-precision
// digits, where rapidjson writes the shortest form into one buffer.
// Next to yajl's share, building and freeing the intermediate feature list (absolute points and
// resolved texts, sized once) takes under a tenth of the run.
#include "support/BenchMain.h"

#include <TileBuilder/Tile/TileDecoder.h>

#include <PayloadWriter/OverlayInfoBodyWriter.h>
#include <PayloadWriter/OverlayInfoStreamWriter.h>
#include <PayloadWriter/OverlayTileWriter.h>

#include <Platform/IO/MemStream.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>

#include <protozero/pbf_reader.hpp>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace payloadwriter;

constexpr int kPolygons = 10000;
constexpr int kPoints = 6;

struct Fixture {
    std::string features;                               // the feature records
    std::vector<std::pair<size_t, size_t>> records;     // each record's inner bytes (offset, size)
    std::string tile;                                   // the GeoJSON layout around the features
    std::string info;                                   // the overlay-info stream
    std::vector<std::string> keys{"name", "kind"}, values{"Alpha", "shop"};
    std::vector<uint64_t> keyOffsets, valueOffsets;
    size_t documentSize = 0;
};

const Fixture& TheFixture()
{
    static const Fixture f = [] {
        Fixture f;
        f.keyOffsets = TextsBlobOffsets(f.keys);
        f.valueOffsets = TextsBlobOffsets(f.values);
        for (int i = 0; i < kPolygons; ++i) {
            OverlayFeature p;
            p.id = uint64_t(i) * 977 + 1;
            p.hasGeometryType = true;
            p.geometryType = 4;
            p.hasBox = true;
            p.box[0] = i;
            p.box[1] = -i;
            p.box[2] = i + 5000;
            p.box[3] = 5000 - i;
            for (int k = 0; k < kPoints; ++k)
                p.points.push_back({k == 0 ? i * 31 : (k * 37) % 200 - 100, k == 0 ? i * 17 : (k * 53) % 200 - 100,
                                    k % 5 == 0, uint8_t(k % 3)});
            for (int t = 0; t + 2 < kPoints; ++t)
                p.triangles.insert(p.triangles.end(), {0u, uint32_t(t + 1), uint32_t(t + 2)});
            p.keys = {uint32_t(f.keyOffsets[0]), uint32_t(f.keyOffsets[1])};
            p.values = {uint32_t(f.valueOffsets[i % 2]), uint32_t(f.valueOffsets[1 - i % 2])};
            p.hasCentre = true;
            p.centre[0] = i;
            p.centre[1] = -i;
            const std::string record = WriteOverlayFeature(p);
            f.records.emplace_back(f.features.size() + 1, record.size() - 2);
            f.features += record;
        }
        OverlayDataTile tile;
        tile.features = f.features;
        f.tile = WriteOverlayDataTile(tile);
        OverlayInfoBody info;
        info.hasVersion = true;
        info.version = 2.0f;
        KeyValBody keyVal;
        keyVal.keysBlob = WriteTextsBlob(f.keys);
        keyVal.valuesBlob = WriteTextsBlob(f.values);
        f.info = WriteInfoStream({{"ores", WriteOverlayInfoBody(info)}, {"kres", WriteKeyValBody(keyVal)}});
        return f;
    }();
    return f;
}

const uint64 kTileId = qttools::TTileIdOps::BuildID(3, 1, 0);

// The peer's feature, filled as ours is.
struct PlainFeat {
    uint64_t id = 0;
    uint8_t geomType = 0;
    int64_t box[4] = {2147483647, -2147483648LL, -2147483648LL, 2147483647};
    std::vector<tb::TSerialPoint> points;
    std::vector<uint16_t> triangles;
    std::vector<uint32_t> keys, values;
    double centre[2] = {0, 0};
};

void PeerRecord(const char* data, size_t size, PlainFeat& f)
{
    protozero::pbf_reader r(data, size);
    while (r.next()) {
        switch (r.tag()) {
        case 1: f.id = r.get_uint64(); break;
        case 2: f.geomType = uint8_t(r.get_sint32()); break;
        case 3: {
            protozero::pbf_reader b = r.get_message();
            while (b.next())
                b.tag() >= 1 && b.tag() <= 4 ? void(f.box[b.tag() - 1] = b.get_sint32()) : b.skip();
            break;
        }
        case 4: {
            protozero::pbf_reader p = r.get_message();
            tb::TSerialPoint point;
            while (p.next()) {
                switch (p.tag()) {
                case 3: point.m_x = p.get_sint32(); break;
                case 4: point.m_y = p.get_sint32(); break;
                case 5: point.m_tag = uint8_t(p.get_uint32()); break;
                default: p.skip();
                }
            }
            f.points.push_back(point);
            break;
        }
        case 5:
            for (uint32_t v : r.get_packed_uint32())
                f.triangles.push_back(uint16_t(v));
            break;
        case 6:
            for (uint32_t v : r.get_packed_uint32())
                f.keys.push_back(v);
            break;
        case 7:
            for (uint32_t v : r.get_packed_uint32())
                f.values.push_back(v);
            break;
        case 8: {
            protozero::pbf_reader c = r.get_message();
            while (c.next())
                c.tag() == 1 || c.tag() == 2 ? void(f.centre[c.tag() - 1] = c.get_sint32()) : c.skip();
            break;
        }
        default: r.skip();
        }
    }
}

std::vector<PlainFeat> PeerDecode(const Fixture& f)
{
    std::vector<PlainFeat> out;
    for (const auto& rec : f.records) {
        out.emplace_back();
        PeerRecord(f.features.data() + rec.first, rec.second, out.back());
    }
    return out;
}

void OursDecode(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        tb::TGeoTileDec features;
        std::unique_ptr<pz::StructDecoder> decoder(pz::StructDecoder::create(features));
        pz::BinMem in(const_cast<char*>(f.features.data()), static_cast<unsigned long>(f.features.size()), false);
        if (!decoder || decoder->decode_all(in) != pz::eDone)
            state.SkipWithError("decode failed");
        features.EndTile();
        benchmark::DoNotOptimize(features.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons);
    state.counters["tileMB"] = double(f.features.size()) / 1e6;
}

void PeerDecodeRun(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    for (auto _ : state) {
        std::vector<PlainFeat> features = PeerDecode(f);
        benchmark::DoNotOptimize(features.size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPolygons);
}

// The text at a blob offset, as the decoder's offset lookup answers it.
const std::string& TextAt(const std::vector<std::string>& texts, const std::vector<uint64_t>& offsets, uint32_t offset)
{
    static const std::string none;
    for (size_t i = 0; i < offsets.size(); ++i)
        if (offsets[i] == offset)
            return texts[i];
    return none;
}

void OursGeojson(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    size_t bytes = 0;
    for (auto _ : state) {
        pz::BinMem geojson;
        pz::BinMem info(const_cast<char*>(f.info.data()), static_cast<unsigned long>(f.info.size()), false);
        pz::BinMem tile(const_cast<char*>(f.tile.data()), static_cast<unsigned long>(f.tile.size()), false);
        if (!tb::DecodeTileToGeojson(geojson, info, kTileId, tile))
            state.SkipWithError("conversion failed");
        bytes = size_t(geojson.GetSize());
        benchmark::DoNotOptimize(geojson.GetBuffer());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void PeerGeojson(benchmark::State& state)
{
    const Fixture& f = TheFixture();
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(uint32(kTileId), envelope);
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<PlainFeat> features = PeerDecode(f);
        rapidjson::StringBuffer text;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(text);
        w.SetIndent(' ', 2);
        w.StartObject();
        w.Key("type");
        w.String("FeatureCollection");
        w.Key("features");
        w.StartArray();
        for (const PlainFeat& p : features) {
            w.StartObject();
            w.Key("type");
            w.String("Feature");
            w.Key("id");
            w.Int64(int64_t(p.id));
            w.Key("geometry");
            w.StartObject();
            w.Key("type");
            w.String("Point");
            w.Key("coordinates");
            w.StartArray();
            w.Double((envelope.left + p.points[0].m_x) / 3200000.0);
            w.Double((envelope.top + p.points[0].m_y) / 3200000.0);
            w.EndArray();
            w.EndObject();
            w.Key("properties");
            w.StartObject();
            for (size_t i = 0; p.keys.size() == p.values.size() && i < p.keys.size(); ++i) {
                const std::string& key = TextAt(f.keys, f.keyOffsets, p.keys[i]);
                const std::string& value = TextAt(f.values, f.valueOffsets, p.values[i]);
                w.Key(key.data(), rapidjson::SizeType(key.size()));
                w.String(value.data(), rapidjson::SizeType(value.size()));
            }
            w.EndObject();
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
        bytes = text.GetSize();
        benchmark::DoNotOptimize(text.GetString());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("TileDecoder/protozero/Decode", PeerDecodeRun)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TileDecoder/tilebuilder/Decode", OursDecode)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TileDecoder/rapidjson/Geojson", PeerGeojson)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TileDecoder/tilebuilder/Geojson", OursGeojson)->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protozero,rapidjson", "tilebuilder", RegisterAll, true);
}
