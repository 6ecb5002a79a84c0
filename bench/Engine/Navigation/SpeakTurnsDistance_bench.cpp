// The distance phrase of 10^6 distances (0 to 6 km) in each unit system: ours writes the prompt
// ids through the SDK's unit setting; the peer, ICU's rule-based spell-out, spells the same
// rounded number (whole units up to 950, else whole kilometres or miles) in English words.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/PhraseRecordingPrompt.h"
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsCommon.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <benchmark/benchmark.h>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Turns the same list of pseudo-random distances into speech in two ways, once as prompt ids and
// once as English words. Setup builds the whole fixture anew for each run from a fixed seed, so
// both sides read the same metres. Ours chooses the unit system through the registry's settings,
// while Peer passes it to Rounded, which works out the number to spell. Both add up what they
// produce, so that no call can be optimized away.
constexpr int kDistances = 1000000;

// A navigation whose voice prompt the fixture sets.
struct TBenchNavSys : CNavigationSys {
    using CNavigationSys::m_voicePrompt;
};

// Reverse destruction removes the phraser before the navigation it was initialized with, and the
// navigation before the prompt it points to.
struct TFixture {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qortest::PhraseRecordingPrompt> prompt;
    std::unique_ptr<TBenchNavSys> nav;
    std::unique_ptr<CSpeakTurnsCommon> common;
    std::vector<int> metres;
};
std::unique_ptr<TFixture> g_fixture;

void BuildFixture(const benchmark::State&)
{
    g_fixture.reset(new TFixture());
    TFixture& f = *g_fixture;
    f.registry.reset(new qortest::ScopedRegistry());
    f.registry->UseOnlineServices();
    f.prompt.reset(new qortest::PhraseRecordingPrompt());
    f.nav.reset(new TBenchNavSys());
    // A plain pointer: the fixture keeps the prompt and must outlive its use by the navigation.
    f.nav->m_voicePrompt = f.prompt.get();
    f.common.reset(new CSpeakTurnsCommon());
    f.common->Init(f.nav.get());
    uint32 seed = 12345;
    f.metres.reserve(kDistances);
    for (int i = 0; i < kDistances; ++i) {
        // A linear congruential step; the unsigned product wraps modulo 2^32, which is well
        // defined.
        seed = seed * 1664525u + 1013904223u;
        // The low eight bits of such a generator repeat after short periods, so they are dropped.
        // The 24 bits left fit an int, and the remainder lies in 0 to 6000.
        f.metres.push_back(int(seed >> 8) % 6001);
    }
}

void FreeFixture(const benchmark::State&) { g_fixture.reset(); }

// The number the phrase names, in the unit system's units.
int64_t Rounded(qor::EUnitSystem unit, int d)
{
    // Metres become yards for the UK and feet for the US. In the UK system 500 m are 546.8,
    // spelled as 547.
    const double h = unit == qor::EImperialUK ? d * 1.0936 : unit == qor::EImperialUS ? d * 3.2808 : d;
    if (h <= 950)
        return std::lround(h);
    // Starts again from the metres, not from h. In metric 2500 m are 2.5, and lround takes halves
    // away from zero, so 3; in US units 2000 m are 1.24 miles, so 1.
    return std::lround(unit == qor::EMetric ? d / 1000.0 : d * 0.0006214);
}

void Ours(benchmark::State& state, qor::EUnitSystem unit)
{
    TFixture& f = *g_fixture;
    // Setup has just made a new registry with its own settings, so the unit has to be set again in
    // each run, before the first call.
    f.registry->m_pSettings->SetUnitSystem(unit);
    Sound::ID ids[kSPEECH_IDS_LEN];
    int64_t sum = 0;
    for (auto _ : state) {
        for (int d : f.metres) {
            // Passed by reference, and set to 0 again so that no distance starts from the count of
            // the one before.
            int count = 0;
            sum += f.common->GetDistSpeech(d, ids, count) + count;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kDistances);
    // The inverted rate is in seconds per call: a million calls in 0.05 s give 5e-8, which the
    // console shows with the n suffix as 50n.
    state.counters["ns_per_call"] =
        benchmark::Counter(double(state.iterations()) * kDistances, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Peer(benchmark::State& state, qor::EUnitSystem unit)
{
    TFixture& f = *g_fixture;
    UErrorCode status = U_ZERO_ERROR;
    // Building the spell-out rules is costly, so it happens once, outside the timed loop.
    icu::RuleBasedNumberFormat spell(icu::URBNF_SPELLOUT, icu::Locale::getEnglish(), status);
    if (U_FAILURE(status)) {
        state.SkipWithError("no spell-out rules");
        return;
    }
    int64_t sum = 0;
    icu::UnicodeString text;
    for (auto _ : state) {
        for (int d : f.metres) {
            // format() appends to the string, so without this the text would grow with each
            // distance.
            text.remove();
            spell.format(Rounded(unit, d), text);
            sum += text.length();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kDistances);
    state.counters["ns_per_call"] =
        benchmark::Counter(double(state.iterations()) * kDistances, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", [] {
        const struct {
            const char* name;
            qor::EUnitSystem unit;
        } units[] = {{"metric", qor::EMetric}, {"imperial_uk", qor::EImperialUK}, {"imperial_us", qor::EImperialUS}};
        for (const auto& u : units) {
            const std::string family = std::string("dist_speech_1e6_") + u.name;
            // The benchmarks run after this registering function has returned, so the lambdas
            // capture a copy of the unit and not a reference into the local array.
            const qor::EUnitSystem unit = u.unit;
            benchmark::RegisterBenchmark((family + "/peer").c_str(), [unit](benchmark::State& s) { Peer(s, unit); })
                ->UseRealTime()->Unit(benchmark::kMillisecond)->Setup(BuildFixture)->Teardown(FreeFixture);
            benchmark::RegisterBenchmark((family + "/ours").c_str(), [unit](benchmark::State& s) { Ours(s, unit); })
                ->UseRealTime()->Unit(benchmark::kMillisecond)->Setup(BuildFixture)->Teardown(FreeFixture);
        }
    }, false, [] {
        // The parameters' record outlives its users until an SDK shuts down; this program runs none.
        TrafficAndRoutingParams::ReleaseResource();
    });
}
