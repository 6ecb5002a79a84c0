// The walk phrasing's trip summary of 10^5 remaining distance and time pairs (the unit systems in
// turn): ours writes the two texts in the voice's words; the peer, ICU's MeasureFormat in wide
// width, formats the same rounded values (kilometres or metres, miles, yards or feet; hours and
// minutes, minutes or seconds) in English.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/SpeechWordsLocalization.h"
#include <API/LocalizationManager.h>
#include <Engine/Navigation/SpeakTurnsWalkSummary.h>

#include <benchmark/benchmark.h>
#include <unicode/locid.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/unistr.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes a distance text and a time text for each of a fixed list of pairs, once with the
// summary's own functions and once with ICU. Setup fills the list from a constant seed and lends
// the speech words to the registry, from which Ours loads them before its loop. Peer repeats the
// rounding in its own code, so that both sides phrase the same values. The lengths of all texts
// are summed to keep the work alive.
constexpr int kPairs = 100000;

struct TPair {
    uint32 metres, seconds;
    qor::EUnitSystem unit;
};

struct TFixture {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<qortest::SpeechWordsLocalization> words;
    std::vector<TPair> pairs;
};
std::unique_ptr<TFixture> g_fixture;

void BuildFixture(const benchmark::State&)
{
    g_fixture.reset(new TFixture());
    TFixture& f = *g_fixture;
    f.registry.reset(new qortest::ScopedRegistry());
    f.words.reset(new qortest::SpeechWordsLocalization());
    // Has to come before LoadWords in Ours, which gets the words through the registry.
    f.registry->Lend(f.registry->m_pTTSLocalization, f.words.get());
    const qor::EUnitSystem units[3] = {qor::EMetric, qor::EImperialUK, qor::EImperialUS};
    uint32 seed = 12345;
    f.pairs.reserve(kPairs);
    for (int i = 0; i < kPairs; ++i) {
        // The generator is stepped twice per pair, once for the metres and once for the seconds,
        // so the two values do not come from the same state.
        seed = seed * 1664525u + 1013904223u;
        const uint32 metres = 1 + (seed >> 8) % 20000;
        seed = seed * 1664525u + 1013904223u;
        // Metres lie in 1 to 20000 and seconds in 1 to 14400 (4 hours), so neither is zero. The
        // units take turns: pair 0 is metric, pair 1 UK, pair 2 US, pair 3 metric again.
        f.pairs.push_back({metres, 1 + (seed >> 8) % 14400, units[i % 3]});
    }
}

void FreeFixture(const benchmark::State&) { g_fixture.reset(); }

void Ours(benchmark::State& state)
{
    TFixture& f = *g_fixture;
    // Loaded once, so the timing leaves out the look-up of the words.
    const CSpeakTurnsWalkSummary::TWords words = CSpeakTurnsWalkSummary::LoadWords();
    // Shared by all pairs, so that a buffer that has grown can serve the following texts.
    std::u16string distance, time;
    int64_t sum = 0;
    for (auto _ : state) {
        for (const TPair& p : f.pairs) {
            CSpeakTurnsWalkSummary::DistanceText(p.metres, p.unit, words, distance);
            CSpeakTurnsWalkSummary::TimeText(p.seconds, words, time);
            sum += int64_t(distance.size() + time.size());
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kPairs);
}

// The summary's rounding: whole large units when the decimal adds nothing, else one decimal.
double LargeValue(double value)
{
    // 2.04 rounds to 2, and 20 tenths equal 2 * 10, so the result is 2. 2.06 gives 21 tenths, so
    // it becomes 2.1.
    const double whole = double(std::lround(value));
    return whole * 10 == double(std::lround(value * 10)) ? whole : std::round(value * 10) / 10;
}

void Peer(benchmark::State& state)
{
    TFixture& f = *g_fixture;
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(icu::Locale::getEnglish(), UMEASFMT_WIDTH_WIDE, status);
    if (U_FAILURE(status)) {
        state.SkipWithError("no measure format");
        return;
    }
    icu::UnicodeString distance, time;
    icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
    int64_t sum = 0;
    for (auto _ : state) {
        for (const TPair& p : f.pairs) {
            const double d = p.metres;
            double value;
            icu::MeasureUnit unit;
            if (p.unit == qor::EMetric) {
                const bool large = d > 994.5;
                // The limit keeps a rounded 1000 m from appearing: 994 m become 990 m, while 995 m
                // are already 1 km. Smaller values go to the nearest ten.
                value = large ? LargeValue(d / 1000) : double(std::lround(d / 10) * 10);
                unit = large ? icu::MeasureUnit::getKilometer() : icu::MeasureUnit::getMeter();
            } else {
                // The limit applies to the yards or feet, not to the metres. In US units 304 m are
                // 997 ft, so they become 0.2 miles; in UK units 500 m are 546.8 yd, so 550.
                const double small = p.unit == qor::EImperialUK ? d * 1.0936 : d * 3.2808;
                const bool large = small > 994.5;
                value = large ? LargeValue(d * 0.0006214) : double(std::lround(small / 10) * 10);
                unit = large ? icu::MeasureUnit::getMile()
                             : p.unit == qor::EImperialUK ? icu::MeasureUnit::getYard() : icu::MeasureUnit::getFoot();
            }
            // ICU calls do nothing when the status already holds an error, so one failure would
            // otherwise silence all later pairs.
            status = U_ZERO_ERROR;
            distance.remove();
            // The measure takes ownership of the unit it is given, hence the clone.
            const icu::Measure measure(value, unit.clone(), status);
            format.formatMeasures(&measure, 1, distance, position, status);

            time.remove();
            const uint32 hours = p.seconds / 3600;
            if (hours > 0) {
                // Beside hours the seconds are cut off, not rounded: 7199 s are 1 hour 59 minutes.
                const uint32 minutes = p.seconds % 3600 / 60;
                const icu::Measure both[2] = {icu::Measure(double(hours), icu::MeasureUnit::getHour().clone(), status),
                                              icu::Measure(double(minutes), icu::MeasureUnit::getMinute().clone(),
                                                           status)};
                // A full hour passes just the first measure, so 3600 s read as 1 hour without zero
                // minutes.
                format.formatMeasures(both, minutes ? 2 : 1, time, position, status);
            } else if (p.seconds >= 60) {
                // Below an hour the minutes are rounded from 30 s up: 89 s are 1 minute, 90 s are
                // 2. 3599 s become 60 minutes and do not turn into an hour.
                const uint32 minutes = p.seconds / 60 + (p.seconds % 60 > 29 ? 1 : 0);
                const icu::Measure one(double(minutes), icu::MeasureUnit::getMinute().clone(), status);
                format.formatMeasures(&one, 1, time, position, status);
            } else {
                const icu::Measure one(double(p.seconds), icu::MeasureUnit::getSecond().clone(), status);
                format.formatMeasures(&one, 1, time, position, status);
            }
            sum += distance.length() + time.length();
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kPairs);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", [] {
        // Each side gets its own fixture from the same seed, so the order of the two runs does not
        // change the pairs.
        benchmark::RegisterBenchmark("walk_summary_1e5/peer", Peer)
            ->UseRealTime()->Unit(benchmark::kMicrosecond)->Setup(BuildFixture)->Teardown(FreeFixture);
        benchmark::RegisterBenchmark("walk_summary_1e5/ours", Ours)
            ->UseRealTime()->Unit(benchmark::kMicrosecond)->Setup(BuildFixture)->Teardown(FreeFixture);
    });
}
