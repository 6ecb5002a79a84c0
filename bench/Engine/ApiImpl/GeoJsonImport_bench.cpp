// The map view's GeoJSON file import of a 50 MB feature collection (points, lines and polygons
// with a hole, each with string, integer, double and boolean properties) into marker collections,
// beside RapidJSON's SAX reader over the same file with a handler that keeps what the import
// keeps: each feature's positions by part and its properties written again as compact JSON. Bytes
// per second are those of the file.
//
// The import takes about 2.4 times as long. A profile puts a fifth of it in glibc's strtod, through
// which the event parser under the key-driven reader turns every number (RapidJSON converts with
// its own fast path), and much of the rest in making real markers (each point added under the
// collections' holds, with envelopes) and freeing them, where the peer only fills vectors.
#include "support/BenchMain.h"
#include "support/MarkerTestSupport.h"
#include "support/ScratchFile.h"
#include <API/DataBuffer.h>
#include <Engine/ApiImpl/MapViewImpl.h>
#include <Engine/ApiImpl/MarkerCollectionImpl.h>

#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kTargetBytes = 50u << 20;

// Deterministic coordinates: a small linear congruential walk around Berlin.
struct Walk {
    unsigned state = 12345;
    double Next(double base)
    {
        state = state * 1103515245u + 12345u;
        return base + static_cast<double>(state >> 8 & 0xFFFF) / 65536.0;
    }
};

std::string Position(Walk& walk)
{
    char text[64];
    std::snprintf(text, sizeof text, "[%.6f,%.6f]", walk.Next(13.0), walk.Next(52.0));
    return text;
}

std::string Ring(Walk& walk, int points)
{
    std::string first = Position(walk), out = "[" + first;
    for (int i = 1; i < points; ++i)
        out += "," + Position(walk);
    return out + "," + first + "]";
}

std::string Document()
{
    Walk walk;
    std::string out = R"({"type":"FeatureCollection","features":[)";
    out.reserve(kTargetBytes + 4096);
    for (int i = 0; out.size() < kTargetBytes; ++i) {
        if (i)
            out += ',';
        out += R"({"type":"Feature","id":)" + std::to_string(i) + R"(,"properties":{"name":"Street \")" +
               std::to_string(i) + R"(\"","lanes":)" + std::to_string(i % 5 - 2) + R"(,"width":)" +
               std::to_string(3 + i % 7) + ".25" + R"(,"oneway":)" + (i % 2 ? "true" : "false") +
               R"(,"tags":["a","b"]},"geometry":)";
        switch (i % 3) {
        case 0: out += R"({"type":"Point","coordinates":)" + Position(walk) + "}"; break;
        case 1: {
            std::string line = "[" + Position(walk);
            for (int k = 1; k < 12; ++k)
                line += "," + Position(walk);
            out += R"({"type":"LineString","coordinates":)" + line + "]}";
            break;
        }
        default: out += R"({"type":"Polygon","coordinates":[)" + Ring(walk, 10) + "," + Ring(walk, 5) + "]}";
        }
        out += '}';
    }
    return out + "]}";
}

qorbench::ScratchFile& File()
{
    static qorbench::ScratchFile file;
    if (file.path().empty())
        file.Write("qor-bench-geojson", Document());
    return file;
}

size_t FileSize()
{
    std::ifstream in(File().path(), std::ios::binary | std::ios::ate);
    return static_cast<size_t>(in.tellg());
}

// What the peer keeps of a feature, as the import does: the positions by part and the text of
// its properties.
struct TFeature {
    std::string name;
    std::vector<std::vector<std::pair<double, double>>> parts;
};

// Objects open: 1 in the collection, 2 in a feature, 3 in its geometry or properties.
class PeerHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, PeerHandler> {
public:
    std::vector<TFeature> features;

    bool StartObject()
    {
        ++m_depth;
        if (m_properties)
            return m_writer.StartObject();
        if (m_depth == 2 && m_inFeatures)
            features.emplace_back();
        return true;
    }
    bool EndObject(rapidjson::SizeType)
    {
        if (m_properties) {
            m_writer.EndObject();
            if (m_depth == m_propertiesDepth) {
                m_properties = false;
                features.back().name = "{\"properties\":" + std::string(m_text.GetString(), m_text.GetSize()) + "}";
            }
        }
        --m_depth;
        return true;
    }
    bool Key(const char* text, rapidjson::SizeType length, bool)
    {
        if (m_properties)
            return m_writer.Key(text, length);
        if (m_depth == 1)
            m_inFeatures = std::string(text, length) == "features";
        else if (m_depth == 2 && m_inFeatures && std::string(text, length) == "properties") {
            m_properties = true;
            m_propertiesDepth = 3;
            m_text.Clear();
            m_writer.Reset(m_text);
        } else if (m_depth == 3 && std::string(text, length) == "coordinates")
            m_coordinates = true;
        return true;
    }
    bool StartArray()
    {
        if (m_properties)
            return m_writer.StartArray();
        if (m_coordinates)
            ++m_array;
        return true;
    }
    bool EndArray(rapidjson::SizeType)
    {
        if (m_properties)
            return m_writer.EndArray();
        if (m_coordinates) {
            // A position closes, or the list of positions around it, which ends its part.
            if (m_count == 2) {
                if (!m_partOpen) {
                    features.back().parts.emplace_back();
                    m_partOpen = true;
                }
                features.back().parts.back().emplace_back(m_position[0], m_position[1]);
            } else {
                m_partOpen = false;
            }
            m_count = 0;
            if (--m_array == 0) {
                m_coordinates = false;
                m_partOpen = false;
            }
        }
        return true;
    }
    bool Number(double value)
    {
        if (m_properties)
            return m_writer.Double(value);
        if (m_coordinates && m_count < 2)
            m_position[m_count] = value;
        ++m_count;
        return true;
    }
    bool Int(int value) { return m_properties ? m_writer.Int(value) : Number(value); }
    bool Uint(unsigned value) { return m_properties ? m_writer.Uint(value) : Number(value); }
    bool Int64(int64_t value) { return m_properties ? m_writer.Int64(value) : Number(static_cast<double>(value)); }
    bool Uint64(uint64_t value) { return m_properties ? m_writer.Uint64(value) : Number(static_cast<double>(value)); }
    bool Double(double value) { return Number(value); }
    bool Bool(bool value) { return m_properties ? m_writer.Int(value ? 1 : 0) : true; }
    bool Null() { return m_properties ? m_writer.Null() : true; }
    bool String(const char* text, rapidjson::SizeType length, bool)
    {
        return m_properties ? m_writer.String(text, length) : true;
    }
    bool Default() { return true; }

private:
    int m_depth = 0, m_propertiesDepth = 0, m_array = 0, m_count = 0;
    bool m_inFeatures = false, m_properties = false, m_coordinates = false, m_partOpen = false;
    double m_position[2] = {0, 0};
    rapidjson::StringBuffer m_text;
    rapidjson::Writer<rapidjson::StringBuffer> m_writer;
};

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void ImportWithRapidJson(benchmark::State& state)
{
    const std::string& path = File().path();
    size_t features = 0;
    for (auto _ : state) {
        const std::string text = ReadWhole(path);
        PeerHandler handler;
        rapidjson::Reader reader;
        rapidjson::StringStream in(text.c_str());
        if (!reader.Parse(in, handler)) {
            state.SkipWithError("parse failed");
            break;
        }
        features = handler.features.size();
        benchmark::DoNotOptimize(handler.features.data());
    }
    state.counters["features"] = static_cast<double>(features);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FileSize()));
}

class BenchView : public qorImpl::CMapView {
public:
    BenchView() : qorImpl::CMapView(qor::Listener<qor::IMapViewListener>()) { Init(); }
    void Release() override {}
};

void ImportWithPz(benchmark::State& state)
{
    qortest::ScopedMatchSdk sdk;
    {
        BenchView view;
        const qor::String path(File().path().c_str());
        size_t features = 0;
        for (auto _ : state) {
            const qorImpl::CMapView::TGeoJsonCollections result = view.AddGeoJsonAsMarkerCollection(path, {});
            if (result.second != 0) {
                state.SkipWithError("import failed");
                break;
            }
            features = 0;
            for (const std::shared_ptr<qor::MarkerCollection>& c : result.first)
                features += c ? static_cast<size_t>((*c)->GetCount()) : 0;
        }
        state.counters["features"] = static_cast<double>(features);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FileSize()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "rapidjson", "pz", [] {
        benchmark::RegisterBenchmark("geojson/rapidjson/50MB", &ImportWithRapidJson)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("geojson/pz/50MB", &ImportWithPz)->Unit(benchmark::kMillisecond);
    }, true);
}
