// The layer readers and the filter builder over decoded styles from the style writer.
// GetSymbolProperties and GetLineProperties on a layer holding every paint property (ns per
// call, no peer). ExtractFilters on 10^4 filter styles of three conditions each (combined by
// "all", "any" and "none" in turn) beside mapnik's parse_expression of the same conditions as
// expression texts ("[Class] = 3 and [Lanes] >= 2 and [Name] != 'n7'"; "none" as a negated "or").
// Both sides count the conditions they made.
#include <Sphere/Layers/FilterConditionCheck.h>
#include <Sphere/Layers/LayerUtils.h>
#include <Sphere/StyleFile.h>
#include <Platform/IO/MemStream.h>
#include <StyleWriter/StyleWriter.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <mapnik/expression.hpp>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFilters = 10000;

// Yields an empty holder when the writer rejects the JSON; Layers accepts that and returns no
// layers, so a failed style shows up as a skipped benchmark. The bytes outlive the stream built on
// their address, since both are locals and the stream is declared later.
pz::shared_ptr<CStyleContainer> Decode(const std::string& json)
{
    pz::shared_ptr<CStyleContainer> holder;
    std::string bytes, error;
    if (!stylewriter::WriteStyle(json, bytes, error)) {
        std::fprintf(stderr, "style: %s\n", error.c_str());
        return holder;
    }
    pz::BinMem in(reinterpret_cast<unsigned char*>(&bytes[0]), static_cast<unsigned long>(bytes.size()), false);
    // Must come before Decode, which reads on from wherever this leaves the stream.
    CStyleFile::SeekToStruct(in);
    CStyleFile::Decode(&in, holder, "bench");
    return holder;
}

// The layers of the first style set: root > 5 > set > 8 > layers.
std::vector<IStyleContainer*> Layers(const pz::shared_ptr<CStyleContainer>& holder)
{
    // The pointers are borrowed from the holder and dangle once it is reset. An empty holder, a
    // missing id on the path or a list without sets gives an empty vector.
    std::vector<IStyleContainer*> out;
    IStyleContainer* sets = holder ? holder->GetStyleAtId(0) : nullptr;
    sets = sets ? sets->GetStyleAtId(5) : nullptr;
    if (!sets || sets->GetStyleContainers().empty())
        return out;
    IStyleContainer* layers = sets->GetStyleContainers().begin()->second->GetStyleAtId(8);
    if (layers)
        for (const auto& layer : layers->GetStyleContainers())
            out.push_back(layer.second.get());
    return out;
}

// The holder is initialised before the constructor body runs, so Layers can walk it there. The
// layer stays null if decoding failed or found no layers, which both property benchmarks test
// before timing.
struct TEveryComponent {
    pz::shared_ptr<CStyleContainer> holder = Decode(stylewriter::GenerateStyleDescription(1));
    IStyleContainer* layer = nullptr;
    TEveryComponent()
    {
        const std::vector<IStyleContainer*> layers = Layers(holder);
        if (!layers.empty())
            layer = layers.front();
    }
};

const TEveryComponent& EveryComponent()
{
    // Built on the first call and not at program start, because decoding needs the platform's heap
    // to be running.
    static TEveryComponent style;
    return style;
}

void SymbolProperties(benchmark::State& state)
{
    IStyleContainer* layer = EveryComponent().layer;
    if (!layer || !layer->GetStyleAtId(20)) {
        state.SkipWithError("no layer with paint properties");
        return;
    }
    for (auto _ : state) {
        // A fresh object per iteration keeps values from carrying over; its construction and
        // destruction are part of the measured time.
        TSymbolProperties symbol;
        CLayerUtils::GetSymbolProperties(symbol, layer, 12, 160);
        benchmark::DoNotOptimize(symbol.m_textSize);
    }
}

void LineProperties(benchmark::State& state)
{
    IStyleContainer* layer = EveryComponent().layer;
    if (!layer || !layer->GetStyleAtId(20)) {
        state.SkipWithError("no layer with paint properties");
        return;
    }
    for (auto _ : state) {
        TLineProperties line;
        benchmark::DoNotOptimize(CLayerUtils::GetLineProperties(layer, line, 12));
        benchmark::DoNotOptimize(line.m_totalWidth);
    }
}

// Indexed by i % 3. The expression texts choose their connectives by the same remainder, so
// reordering these modes would make the two sides build different conditions.
const char* const kModes[] = {"all", "any", "none"};

struct TFilters {
    pz::shared_ptr<CStyleContainer> holder;
    std::vector<IStyleContainer*> filters;
    std::vector<std::string> texts;
    // One loop writes both forms of filter i, so they state the same conditions. For i = 7 the
    // class is 0, the lanes 3, the name n7 and the mode "any", giving "[Class] = 0 or [Lanes] >= 3
    // or [Name] != 'n7'".
    TFilters()
    {
        std::string layers;
        for (int i = 0; i < kFilters; ++i) {
            const std::string c = std::to_string(i % 7), l = std::to_string(i % 4), n = "n" + std::to_string(i);
            layers += std::string(i ? ", " : "") + "{\"1:uint32\": " + std::to_string(i) +
                      ", \"73:nested\": [{\"63:string\": \"" + kModes[i % 3] +
                      "\", \"74:nested\": [{\"1:uint32\": 1, \"63:string\": \"==\", \"64:string\": \"Class\", "
                      "\"65:strings\": [\"" + c + "\"]}, {\"1:uint32\": 2, \"63:string\": \">=\", \"64:string\": "
                      "\"Lanes\", \"65:strings\": [\"" + l + "\"]}, {\"1:uint32\": 3, \"63:string\": \"!=\", "
                      "\"64:string\": \"Name\", \"65:strings\": [\"" + n + "\"]}]}]}";
            const std::string expr = "[Class] = " + c + (i % 3 == 0 ? " and " : " or ") + "[Lanes] >= " + l +
                                     (i % 3 == 0 ? " and " : " or ") + "[Name] != '" + n + "'";
            // "None of a, b, c" equals not (a or b or c), so remainder 2 shares the "or" text of
            // remainder 1 and is only wrapped here.
            texts.push_back(i % 3 == 2 ? "not (" + expr + ")" : expr);
        }
        holder = Decode("{\"root\": {\"5:nested\": [{\"7:nested\": [{\"1:uint32\": 1, \"8:nested\": [{\"9:nested\": [" +
                        layers + "]}]}]}]}}");
        // A layer without a filter is left out, so the list comes up short and ExtractWithOurs
        // refuses to run.
        for (IStyleContainer* layer : Layers(holder))
            if (IStyleContainer* filter = layer->GetStyleAtId(73))
                filters.push_back(filter);
    }
};

const TFilters& Filters()
{
    static TFilters filters;
    return filters;
}

void ExtractWithOurs(benchmark::State& state)
{
    const TFilters& f = Filters();
    if (f.filters.size() != size_t(kFilters)) {
        state.SkipWithError("filters not loaded");
        return;
    }
    // Set up once outside the timed loop, so only the extraction is measured.
    FilterConditionCheck check;
    check.InitConditions();
    size_t conditions = 0;
    for (auto _ : state) {
        for (IStyleContainer* filter : f.filters) {
            // Starts empty for each filter, so the size added below counts that filter's
            // conditions alone.
            MasterFilter out;
            check.ExtractFilters(filter, out);
            conditions += out.m_expressions.size();
        }
    }
    // Each iteration has to yield 30,000 conditions, three for each of the 10,000 filters.
    if (conditions != size_t(state.iterations()) * 3 * kFilters)
        state.SkipWithError("conditions lost");
}

void ExtractWithMapnik(benchmark::State& state)
{
    const TFilters& f = Filters();
    size_t made = 0;
    for (auto _ : state) {
        for (const std::string& text : f.texts) {
            mapnik::expression_ptr expr = mapnik::parse_expression(text);
            // Counts three conditions per parsed text without looking inside the expression.
            made += expr ? 3 : 0;
            benchmark::DoNotOptimize(expr);
        }
    }
    if (made != size_t(state.iterations()) * 3 * kFilters)
        state.SkipWithError("expressions lost");
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "mapnik", "ours", [] {
        benchmark::RegisterBenchmark("LayerStyle/GetSymbolProperties", SymbolProperties);
        benchmark::RegisterBenchmark("LayerStyle/GetLineProperties", LineProperties);
        benchmark::RegisterBenchmark("ExtractFilters/mapnik/10000", ExtractWithMapnik)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("ExtractFilters/ours/10000", ExtractWithOurs)->Unit(benchmark::kMillisecond);
    }, true, [] {
        // The styles live on the platform's heap.
        const_cast<TEveryComponent&>(EveryComponent()).holder.reset();
        // Both accessors return const references to objects that are not const themselves, so the
        // casts are legal. The raw layer and filter pointers dangle from here on, so no benchmark
        // may run afterwards.
        const_cast<TFilters&>(Filters()).holder.reset();
    });
}
