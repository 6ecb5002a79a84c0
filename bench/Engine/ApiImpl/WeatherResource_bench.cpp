// The weather resource: the texts of one language read from a 60-language file of the resource
// writer (17 parameters, 111 conditions: 179 texts a language), against zlib's inflate of the
// same chosen block into a buffer, the floor of that work (microseconds, the ratio); and a reply
// of 200 positions with 240 hourly conditions of five parameters each completed with texts,
// units and icons (nanoseconds per condition).
//
// Figures (RelWithDebInfo -O2, 15-core x86-64 shared with other builds at load 8 to 16, medians
// of 5 repetitions, five runs alternating with the code before): the texts 5.51 to 8.14 us
// against zlib's 3.88 to 5.86 us in the same runs, ratio 1.38 to 1.49, median 1.40 (before:
// 7.13 to 10.68 us against 4.00 to 6.00, ratio 1.74 to 1.88, median 1.78). What is gone: the
// inflater's set-up and the block buffers (kept from one change to the next), the scorings after
// an exact match, the clearing of the texts' storage (one block now), most of the widening
// (AVX2, sixty-four bytes a step, no branch per text) and the macrolanguage searches for codes
// outside every macrolanguage. Of 5.6 us (perf) zlib takes 3.9, the block's positional read 0.6
// (nearly all the system call), the widening 0.3, the 34 scorings up to the exact match 0.25, and
// the copy out of the inflater's piece, the allocations and the catalogue's lock the rest. The
// fill: 38.5 to 39.3 ms, about 810 ns a condition, as before.
#include "support/BenchMain.h"
#include "support/SdkObjectTest.h"

#include <Engine/ApiImpl/WeatherResource.h>
#include <Engine/SDK/SDKObject.h>
#include <ResourceWriter/WeatherWriter.h>
#include <ResourceWriter/WireBytes.h>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char* const kRegions[] = {"", "-USA", "-CAN", "-BRA", "-AUT", "-CHE", "-MEX", "-GBR", "-AUS", "-IND"};
const char* const kLanguages[] = {"eng", "fra", "deu", "por", "spa", "ita"};

std::string g_path;
std::string g_chosenBlock; // the deflated block the chosen language keeps
size_t g_plainSize = 0;
std::unique_ptr<qortest::ScopedRegistry> g_registry;
std::unique_ptr<qorImpl::CSdk> g_sdk;

resourcewriter::TWeather MakeFile()
{
    resourcewriter::TWeather w;
    w.parameters = resourcewriter::ShippedWeatherParameters();
    for (int k = 0; k < 35; ++k)
        w.icons.push_back(std::string(200 + k, char('a' + k % 26)));
    for (int k = 0; k < 111; ++k)
        w.conditions.push_back({"Condition " + std::to_string(k), k % 35, k < 20 ? (k + 1) % 35 : -1});
    for (const char* language : kLanguages)
        for (const char* region : kRegions) {
            resourcewriter::TWeatherLanguage l;
            l.code = std::string(language) + region;
            for (const std::string& p : w.parameters)
                for (const char* part : {" name of the parameter", " km/h", " mph", " mph"})
                    l.texts.push_back(l.code + " " + p + part);
            for (const resourcewriter::TWeatherCondition& c : w.conditions)
                l.texts.push_back(l.code + " " + c.id + " with a longer phrase of the weather");
            w.languages.push_back(l);
        }
    return w;
}

void Setup()
{
    g_registry = std::make_unique<qortest::ScopedRegistry>();
    g_sdk.reset(new qorImpl::CSdk());
    qor::SDKPtr = g_sdk.get();
    const resourcewriter::TWeather w = MakeFile();
    g_path = (std::filesystem::temp_directory_path() / ("qor-bench-weather-" + std::to_string(::getpid()) + ".proto")).string();
    std::ofstream(g_path, std::ios::binary) << resourcewriter::WriteWeather(w);
    // por-BRA, the 34th entry.
    for (const resourcewriter::TWeatherLanguage& l : w.languages)
        if (l.code == "por-BRA") {
            std::string plain;
            for (const std::string& t : l.texts)
                plain += t + '\0';
            g_plainSize = plain.size();
            g_chosenBlock = resourcewriter::wire::Deflated(plain);
        }
}

void TranslationsOurs(benchmark::State& state)
{
    qorImpl::weather::CResource resource{pz::StringW(g_path.c_str())};
    if (!resource.Init()) {
        state.SkipWithError("the file does not load");
        return;
    }
    const pz::TLanguageCode language("por-BRA", pz::TLanguageCode::eNormalizeResource);
    for (auto _ : state)
        if (!resource.InitTranslations(language))
            state.SkipWithError("no texts");
}

void TranslationsPeer(benchmark::State& state)
{
    std::vector<unsigned char> out(g_plainSize + 16);
    for (auto _ : state) {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(g_chosenBlock.data()));
        z.avail_in = uInt(g_chosenBlock.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        const int r = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (r != Z_STREAM_END || z.total_out != g_plainSize)
            state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
}

void Fill(benchmark::State& state)
{
    qorImpl::weather::CResource resource{pz::StringW(g_path.c_str())};
    if (!resource.Init() || !resource.InitTranslations(pz::TLanguageCode("eng", pz::TLanguageCode::eNormalizeResource))) {
        state.SkipWithError("the file does not load");
        return;
    }
    qor::List<qor::weather::LocationForecast> reply;
    for (int p = 0; p < 200; ++p) {
        qor::weather::LocationForecast location;
        for (int h = 0; h < 240; ++h) {
            qor::weather::Conditions c;
            c.type = qor::String(("Condition " + std::to_string((p + h) % 120)).c_str());
            c.daylight = 1 + h % 2;
            for (const char* id : {"Temperature", "WindSpeed", "Humidity", "Pressure", "UV"}) {
                qor::weather::Parameter parameter;
                parameter.type = qor::String(id);
                c.params.get()->AppendItem(parameter);
            }
            location.forecast.get()->AppendItem(c);
        }
        reply.get()->AppendItem(location);
    }
    for (auto _ : state)
        resource.FillResourceData(*reply.get(), qor::EImperialUK);
    state.counters["ns_per_condition"] = benchmark::Counter(double(state.iterations()) * 48000.0 / 1e9,
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RegisterAll()
{
    Setup();
    benchmark::RegisterBenchmark("translations/zlib/60_languages", TranslationsPeer)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("translations/resource/60_languages", TranslationsOurs)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("fill/resource/200x240", Fill)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void TearDown()
{
    std::remove(g_path.c_str());
    g_sdk.reset();
    qor::SDKPtr = nullptr;
    g_registry.reset();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "zlib", "resource", RegisterAll, true, TearDown);
}
