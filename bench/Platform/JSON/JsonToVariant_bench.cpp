// JSON to variant against nlohmann::json::parse on the same generated documents: a GeoJSON-like
// feature collection (mostly numbers in nested arrays) and a list of service records (mostly
// objects with string keys and texts). Both sides build a whole tree; the trees are checked to hold
// the same number of values before timing. Ours runs in one chunk (Parse, Finish) and from a
// memory stream that lends its bytes.
#include <Platform/IO/MemStream.h>
#include <Platform/JSON/JsonToVariant.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using pz::Variant;

// Shared by both generators. The fixed start makes the documents repeat from run to run, and it
// must not be zero: shifts and xors of zero give zero, so every draw would then be 0.
unsigned g_Seed = 2463534242u;
unsigned NextRandom()
{
    g_Seed ^= g_Seed << 13;
    g_Seed ^= g_Seed >> 17;
    g_Seed ^= g_Seed << 5;
    return g_Seed;
}

std::string GeoJson(std::size_t bytes)
{
    std::string out = "{\"type\":\"FeatureCollection\",\"features\":[";
    char buf[96];
    // The size is tested before each feature, so the text ends a little over the requested bytes,
    // with the last feature whole and the JSON valid.
    for (int f = 0; out.size() < bytes; ++f) {
        if (f)
            out += ',';
        // The longest result stays well below 96 bytes; if a field is added, check this again,
        // because snprintf cuts off silently and would leave broken JSON.
        std::snprintf(buf, sizeof buf, "{\"type\":\"Feature\",\"id\":%d,\"properties\":{\"name\":\"road %u\",\"lanes\":%u,",
                      f, NextRandom() % 10000, NextRandom() % 4 + 1);
        out += buf;
        out += (NextRandom() & 1) ? "\"toll\":true,\"ref\":null}," : "\"toll\":false,\"ref\":\"A7\"},";
        out += "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
        // Gives 4 to 31 points per line.
        const unsigned points = 4 + NextRandom() % 28;
        for (unsigned p = 0; p < points; ++p) {
            // Scales a whole number to degrees with six decimals: a draw of 190500000 becomes
            // 190.5 - 180 = 10.500000. Longitudes run from -180 to 179.999999, latitudes from -90
            // to 89.999999.
            std::snprintf(buf, sizeof buf, "%s[%.6f,%.6f]", p ? "," : "", (NextRandom() % 360000000) / 1e6 - 180,
                          (NextRandom() % 180000000) / 1e6 - 90);
            out += buf;
        }
        out += "]}}";
    }
    return out + "]}";
}

std::string Records(std::size_t bytes)
{
    static const char* const words[] = {"station", "Main Street", "open", "closed", "Hauptbahnhof", "Pier 39",
                                        "sunny", "light rain", "\u00e9t\u00e9", "north"};
    std::string out = "{\"status\":\"ok\",\"results\":[";
    char buf[256];
    for (int r = 0; out.size() < bytes; ++r) {
        // The modulus 10 is the length of words, so change both together. Ratings come out as 0.0
        // to 4.9. With the longest word in all six text fields a record still fits in buf.
        std::snprintf(buf, sizeof buf,
                      "%s{\"id\":\"%08x\",\"name\":\"%s\",\"category\":\"%s\",\"rating\":%.1f,\"open\":%s,"
                      "\"address\":{\"street\":\"%s\",\"number\":%u,\"city\":\"%s\"},\"tags\":[\"%s\",\"%s\"]}",
                      r ? "," : "", NextRandom(), words[NextRandom() % 10], words[NextRandom() % 10],
                      (NextRandom() % 50) / 10.0, (NextRandom() & 1) ? "true" : "false", words[NextRandom() % 10],
                      NextRandom() % 300, words[NextRandom() % 10], words[NextRandom() % 10], words[NextRandom() % 10]);
        out += buf;
    }
    return out + "]}";
}

std::size_t CountValues(const Variant& v)
{
    // A container counts as one value plus its contents and map keys are not counted, so
    // {"a":[1,2]} gives 4: the map, the list and two numbers.
    std::size_t n = 1;
    if (const Variant::TList* list = v.GetList())
        for (const Variant& item : *list)
            n += CountValues(item);
    if (const Variant::TMap* map = v.GetMap())
        for (const auto& entry : *map)
            n += CountValues(entry.second);
    return n;
}

std::size_t CountValues(const nlohmann::json& j)
{
    std::size_t n = 1;
    // True for arrays and objects alike; iterating an object yields its values, which matches the
    // count on the Variant side.
    if (j.is_structured())
        for (const auto& item : j)
            n += CountValues(item);
    return n;
}

const std::string& Document(int kind)
{
    // Both texts, 8 MiB each, are built on the first call whichever kind is asked for. The records
    // continue the random sequence where the first text left it, so a change to GeoJson alters
    // them too.
    static const std::string geo = GeoJson(8u << 20);
    static const std::string records = Records(8u << 20);
    return kind == 0 ? geo : records;
}

Variant ParseChunk(const std::string& doc)
{
    pz::JsonToVariant converter;
    pz::StringA error;
    // A parse failure becomes a single number, which counts as 1 and so cannot match the peer's
    // count in Check.
    if (!converter.Parse(reinterpret_cast<const unsigned char*>(doc.data()), doc.size(), error))
        return Variant(0);
    return converter.Finish(error);
}

void Check(int kind)
{
    const std::string& doc = Document(kind);
    const std::size_t ours = CountValues(ParseChunk(doc));
    const std::size_t peer = CountValues(nlohmann::json::parse(doc));
    // Compares counts only, not the values themselves. A mismatch ends the program, since timings
    // of unequal trees would mean nothing.
    if (ours != peer) {
        std::fprintf(stderr, "value counts differ: %zu / %zu\n", ours, peer);
        std::abort();
    }
}

void Peer(benchmark::State& state, int kind)
{
    const std::string& doc = Document(kind);
    for (auto _ : state) {
        // The tree lives inside the loop, so freeing it is timed as well; the other two loops do
        // the same.
        nlohmann::json tree = nlohmann::json::parse(doc);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void OursChunk(benchmark::State& state, int kind)
{
    const std::string& doc = Document(kind);
    for (auto _ : state) {
        Variant tree = ParseChunk(doc);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

void OursStream(benchmark::State& state, int kind)
{
    const std::string& doc = Document(kind);
    for (auto _ : state) {
        // A new stream per iteration starts at the first byte. It points into the shared document,
        // so nothing may write through it: later runs parse the same text.
        pz::BinMem in(const_cast<char*>(doc.data()), doc.size(), false);
        pz::StringA error;
        Variant tree = pz::JsonToVariant::Parse(in, error);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.size()));
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "nlohmann", "pz",
        [] {
            // The order must follow the kind numbers in Document: 0 is geojson, 1 is records.
            const char* const names[] = {"geojson", "records"};
            for (int kind = 0; kind < 2; ++kind) {
                // Running this before registration also builds the documents, which keeps their
                // generation out of the timed loops.
                Check(kind);
                const std::string name = names[kind];
                benchmark::RegisterBenchmark(("JsonTree/nlohmann/" + name).c_str(), Peer, kind)->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("JsonTree/pz/" + name).c_str(), OursChunk, kind)->Unit(benchmark::kMillisecond);
                // The stream form pairs with the same peer run.
                benchmark::RegisterBenchmark(("JsonTreeStream/nlohmann/" + name).c_str(), Peer, kind)->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark(("JsonTreeStream/pz/" + name).c_str(), OursStream, kind)->Unit(benchmark::kMillisecond);
            }
        },
        true);
}
