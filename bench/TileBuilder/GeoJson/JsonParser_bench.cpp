// The streaming JSON parser against yajl's yajl_parse, rapidjson's Reader (both event parsers,
// no tree) and simdjson's DOM parser (a tree), on documents of 1 MB and 50 MB of three shapes:
// wide (an array of GeoJSON-like features), deep (an array of arrays nested 400 levels, under
// simdjson's depth limit) and long strings (an array of texts of 4 to 64 KiB with escapes). One
// more workload is a single string of 10 MB, which our parser grows 500 bytes at a time.
//
// Every side converts the numbers it meets (ours and yajl with strtod, rapidjson at full
// precision, simdjson exactly). Every side counts the values it saw (keys included, containers once) and the decoded bytes of
// keys and strings; the counts are checked equal before timing. Our side reads value by value and
// frees each member of the outer array once it is complete, as a streaming caller does, so that
// the 50 MB runs hold one feature at a time and not the whole tree.
//
// Runs are paired by name: "<workload>/yajl/run" and "<workload>/tb/run" give the ratio to yajl,
// and likewise for rapidjson and simdjson (the tb run is the same).
#include <TileBuilder/GeoJson/JsonParser.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>
#include <simdjson.h>
#include <yajl/yajl_parse.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

struct Tally {
    unsigned long values = 0;
    unsigned long textBytes = 0;
    bool operator==(const Tally& o) const { return values == o.values && textBytes == o.textBytes; }
};

unsigned g_Seed = 88172645u;
unsigned NextRandom()
{
    g_Seed ^= g_Seed << 13;
    g_Seed ^= g_Seed >> 17;
    g_Seed ^= g_Seed << 5;
    return g_Seed;
}

std::string Wide(size_t size)
{
    static const char* const names[] = {"Main Street", "A7", "Rue de la Paix", "Stra\\u00dfe", "Pier 39"};
    std::string doc = "[";
    char number[64];
    for (int i = 0; doc.size() < size; ++i) {
        doc += i ? ",{" : "{";
        doc += "\"type\":\"Feature\",\"id\":" + std::to_string(NextRandom() % 1000000);
        doc += ",\"properties\":{\"name\":\"" + std::string(names[NextRandom() % 5]) + "\",\"lanes\":" +
               std::to_string(NextRandom() % 6) + ",\"oneway\":" + (NextRandom() & 1 ? "true" : "false") + ",\"ref\":null}";
        doc += ",\"geometry\":{\"type\":\"LineString\",\"coordinates\":[";
        const unsigned points = 2 + NextRandom() % 8;
        for (unsigned p = 0; p < points; ++p) {
            std::snprintf(number, sizeof number, "%s[%.6f,%.6f]", p ? "," : "", (NextRandom() % 360000000) / 1e6 - 180,
                          (NextRandom() % 180000000) / 1e6 - 90);
            doc += number;
        }
        doc += "]}}";
    }
    return doc + "]";
}

std::string Deep(size_t size)
{
    const int depth = 400;
    std::string doc = "[";
    for (int i = 0; doc.size() < size; ++i) {
        doc += i ? "," : "";
        for (int level = 0; level < depth; ++level)
            doc += level % 2 ? "{\"k\":" : "[";
        doc += std::to_string(i);
        for (int level = depth - 1; level >= 0; --level)
            doc += level % 2 ? "}" : "]";
    }
    return doc + "]";
}

std::string LongStrings(size_t size)
{
    std::string doc = "[";
    for (int i = 0; doc.size() < size; ++i) {
        doc += i ? ",\"" : "\"";
        const size_t length = 4096 + NextRandom() % 61440;
        for (size_t n = 0; n < length; n += 64)
            doc += (n / 64) % 8 ? "the quick brown fox jumps over the lazy dog, again and again; ok " : "tab\\tnew\\nline \\u00e9\\u6771 quote \\\" slash \\/ and more text  ";
        doc += "\"";
    }
    return doc + "]";
}

std::string OneString(size_t size) { return "\"" + std::string(size, 'a') + "\""; }

// ---- ours ----

bool TbRun(const std::string& doc, Tally& t)
{
    t = Tally();
    tb::TJsonParser* parser = tb::JsonStartString(doc.c_str());
    if (!parser)
        return false;
    for (tb::TJsonEntity* e; (e = tb::JsonRead(parser));) {
        ++t.values;
        if (e->type == tb::JsonString)
            t.textBytes += e->count;
        // A finished member of the outer array is of no more use.
        if (e->parent && !e->parent->parent && e->parent->type == tb::JsonArray)
            tb::JsonCleanup(e);
    }
    const bool ok = parser->error_count == 0;
    tb::JsonEnd(parser);
    return ok;
}

// ---- yajl ----

Tally& YajlTally(void* ctx) { return *static_cast<Tally*>(ctx); }
int YajlValue(void* c) { return ++YajlTally(c).values, 1; }
const yajl_callbacks kYajlCallbacks = {
    YajlValue,
    [](void* c, int) { return YajlValue(c); },
    [](void* c, long long) { return YajlValue(c); },
    [](void* c, double) { return YajlValue(c); },
    nullptr,
    [](void* c, const unsigned char*, size_t n) { return YajlTally(c).textBytes += n, YajlValue(c); },
    YajlValue,
    [](void* c, const unsigned char*, size_t n) { return YajlTally(c).textBytes += n, YajlValue(c); },
    [](void*) { return 1; },
    YajlValue,
    [](void*) { return 1; },
};

bool YajlRun(const std::string& doc, Tally& t)
{
    t = Tally();
    yajl_handle h = yajl_alloc(&kYajlCallbacks, nullptr, &t);
    bool ok = yajl_parse(h, reinterpret_cast<const unsigned char*>(doc.data()), doc.size()) == yajl_status_ok &&
              yajl_complete_parse(h) == yajl_status_ok;
    yajl_free(h);
    return ok;
}

// ---- rapidjson ----

struct RapidHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidHandler> {
    Tally t;
    bool Default() { return ++t.values, true; }
    bool String(const char*, rapidjson::SizeType n, bool) { return t.textBytes += n, Default(); }
    bool Key(const char*, rapidjson::SizeType n, bool) { return t.textBytes += n, Default(); }
    bool EndObject(rapidjson::SizeType) { return true; }
    bool EndArray(rapidjson::SizeType) { return true; }
};

bool RapidRun(const std::string& doc, Tally& t)
{
    RapidHandler handler;
    rapidjson::Reader reader;
    rapidjson::StringStream in(doc.c_str());
    const bool ok = !reader.Parse<rapidjson::kParseFullPrecisionFlag>(in, handler).IsError();
    t = handler.t;
    return ok;
}

// ---- simdjson ----

void SimdWalk(simdjson::dom::element e, Tally& t)
{
    ++t.values;
    switch (e.type()) {
    case simdjson::dom::element_type::ARRAY:
        for (simdjson::dom::element member : simdjson::dom::array(e))
            SimdWalk(member, t);
        break;
    case simdjson::dom::element_type::OBJECT:
        for (simdjson::dom::key_value_pair pair : simdjson::dom::object(e)) {
            ++t.values;
            t.textBytes += pair.key.size();
            SimdWalk(pair.value, t);
        }
        break;
    case simdjson::dom::element_type::STRING:
        t.textBytes += std::string_view(e).size();
        break;
    default:
        break;
    }
}

bool SimdRun(const std::string& doc, Tally& t)
{
    static simdjson::dom::parser parser;
    t = Tally();
    simdjson::dom::element root;
    if (parser.parse(doc.data(), doc.size(), true).get(root) != simdjson::SUCCESS)
        return false;
    SimdWalk(root, t);
    return true;
}

std::map<std::string, std::string>& Documents()
{
    static std::map<std::string, std::string> docs;
    return docs;
}

template <bool (*Run)(const std::string&, Tally&)> void Bench(benchmark::State& state, const std::string* doc)
{
    Tally reference, t;
    if (!TbRun(*doc, reference) || !Run(*doc, t) || !(t == reference)) {
        state.SkipWithError("the sides disagree");
        return;
    }
    for (auto _ : state) {
        Run(*doc, t);
        benchmark::DoNotOptimize(t);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc->size()));
    state.counters["values"] = static_cast<double>(t.values);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "yajl,rapidjson,simdjson", "tb", [] {
        const size_t mb = 1000 * 1000;
        auto& docs = Documents();
        for (size_t size : {mb, 50 * mb}) {
            const std::string suffix = "_" + std::to_string(size / mb) + "MB";
            docs["wide" + suffix] = Wide(size);
            docs["deep" + suffix] = Deep(size);
            docs["long_strings" + suffix] = LongStrings(size);
        }
        docs["one_string_10MB"] = OneString(10 * mb);
        for (const auto& entry : docs) {
            const std::string& name = entry.first;
            const std::string* doc = &entry.second;
            benchmark::RegisterBenchmark((name + "/yajl/run").c_str(), &Bench<YajlRun>, doc)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/rapidjson/run").c_str(), &Bench<RapidRun>, doc)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/simdjson/run").c_str(), &Bench<SimdRun>, doc)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/tb/run").c_str(), &Bench<TbRun>, doc)->Unit(benchmark::kMillisecond);
        }
    });
}
