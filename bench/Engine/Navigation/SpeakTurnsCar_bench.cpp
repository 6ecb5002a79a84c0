// The car phraser: one run that speaks a joined mid announcement with a road number and a
// signpost text pair, beside ICU's MessageFormat building the same sentence text; and the
// text-to-speech extension over ten signs of two values each (with parentheses), beside the same
// split, replacement and "follow the signposts towards {0}" with icu::UnicodeString and
// MessageFormat. Microseconds per run, and the ratios.
#include "support/BenchMain.h"
#include "support/FakeSdkServices.h"
#include "support/PhraseRecordingPrompt.h"
#include <Engine/Navigation/NavigationSys.h>
#include <Engine/Navigation/SpeakTurnsCar.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/RDSigns.h>

#include <benchmark/benchmark.h>
#include <unicode/msgfmt.h>
#include <unicode/unistr.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records nothing, so that runs do not pile up announcements and questions.
class QuietPlayer : public qortest::PhraseTtsPlayer {
public:
    // Answers 3 whatever is asked, so the run does not depend on a speech engine being installed.
    int GetTtsSupportLevel(const qor::IString&, const qor::IString&, const qor::IString&) const override { return 3; }
};
class QuietPrompt : public qortest::PhraseRecordingPrompt {
public:
    void NotifyObserver() override {}
    qor::ISoundPlayer* GetTTSPlayer() const override { return &m_Quiet; }
    // Mutable because the const GetTTSPlayer hands out a non-const pointer to it. The pointer is
    // good for as long as the prompt lives.
    mutable QuietPlayer m_Quiet;
};

// Makes the inherited members public, so that the fixture can set up the guidance state by hand.
class BenchNavSys : public CNavigationSys {
public:
    using CNavigationSys::m_gpsInfo;
    using CNavigationSys::m_navInfo;
    using CNavigationSys::m_voicePrompt;
    using CNavigationSys::m_waypointQueue;
    // Speaking goes ahead as if guidance were running, although no route is started here.
    bool IsNavigationEnabled() const override { return true; }
};

// Signs alternate between road number and destination, so ten give five of each.
constexpr int kSigns = 10;

// The objects point at each other with raw pointers. Reverse destruction removes the car phraser
// first, then the signs, the navigation, the prompt and the registry, so the phraser never
// outlives what it speaks from.
struct TFixture {
    std::unique_ptr<qortest::ScopedRegistry> registry;
    std::unique_ptr<QuietPrompt> prompt;
    std::unique_ptr<BenchNavSys> nav;
    std::unique_ptr<CRDSigns> signs;
    std::unique_ptr<CSpeakTurnsCar> car;
    std::vector<std::string> phonemes;
};
std::unique_ptr<TFixture> g_fixture;

// The library calls this before each run of a benchmark, its trial runs included, so each run
// starts from the same guidance state.
void BuildFixture(const benchmark::State&)
{
    g_fixture.reset(new TFixture());
    TFixture& f = *g_fixture;
    f.registry.reset(new qortest::ScopedRegistry());
    f.registry->UseOnlineServices();
    f.prompt.reset(new QuietPrompt());
    f.prompt->SetTtsMode(true);
    // The signpost sentence with a %s place for the destination; PeerExtension uses the same words
    // with {0}.
    f.prompt->m_PromptTexts = {{120, u"follow the signposts towards %s"}};
    f.nav.reset(new BenchNavSys());
    f.nav->m_voicePrompt = f.prompt.get();
    CGPSInfo& gps = f.nav->m_gpsInfo;
    gps.dSpeedKmh = 50;
    gps.nDrawType = 3;
    gps.nNextDrawType = 3;
    // The second turn follows 100 after the first, which gives the joined announcement. The peer's
    // sentence ends with "Then immediately, turn left." for it.
    gps.nDistBetweenTurns = 100;
    // The peer's sentence names this distance as 400 meters.
    gps.nDistToNextTurn = 430;
    f.nav->m_navInfo.nNextTurnType = eSE_Right;
    f.nav->m_navInfo.nNextNextTurnType = eSE_Left;
    f.signs.reset(new CRDSigns());
    // Road numbers and destinations, each with its written and its spoken value.
    for (int i = 0; i < kSigns; ++i) {
        CRDSign* sign = new CRDSign();
        const bool road = i % 2 == 0;
        sign->m_nType = road ? 2 : 1;
        sign->m_nConnectionInfo = 1;
        const std::string n = std::to_string(i);
        // "\b" is one backspace character between the written and the spoken value. Sign 0 becomes
        // A0, the backspace, then S[eng-lat]ay 0; sign 1 has Northgate (East 1) on both sides, so
        // the parentheses have to be handled twice.
        const std::string text = road ? "A" + n + "\bS[eng-lat]ay " + n
                                      : "Northgate (East " + n + ")\bS[eng-lat]Northgate (East " + n + ")";
        sign->m_strTextPhoneme = text.c_str();
        // Kept for PeerExtension, so that both sides split the same strings.
        f.phonemes.push_back(text);
        f.signs->m_signs.push_back(sign);
    }
    // A plain pointer: the signs stay owned by the fixture.
    f.nav->m_navInfo.pNextSigns = f.signs.get();
    f.car.reset(new CSpeakTurnsCar(f.nav.get()));
}

void FreeFixture(const benchmark::State&) { g_fixture.reset(); }

void Counters(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    // Inverting the rate of iterations * 1e-6 gives microseconds per run: 2,000,000 runs in 4 s
    // are 2 / 4 = 0.5, inverted 2 us.
    state.counters["us_per_run"] =
        benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Replays one turn announcement per iteration by putting the guidance state back before each call,
// then checks the number of items spoken, so that a run that stayed silent is not reported as a
// fast one.
void OursRun(benchmark::State& state)
{
    TFixture& f = *g_fixture;
    CGPSInfo& gps = f.nav->m_gpsInfo;
    int64_t items = 0;
    for (auto _ : state) {
        // Clears the marks of the stages already spoken; a stage left marked as done would not be
        // announced in the next iteration.
        gps.nFarStageDone = gps.nMidStageDone = gps.nNearStageDone = 0;
        gps.nNewInstruction = 0;
        // A new segment id makes each iteration a new turn for the phraser.
        ++gps.nNextTurnSegID;
        f.car->SpeakTurns();
        // The prompt is not cleared in this loop, so the check below needs the count after each
        // call to be ten and not a growing total: three iterations must sum to 30.
        items += f.prompt->GetItemsCount();
    }
    if (items != int64_t(state.iterations()) * 10)
        state.SkipWithError("the run did not speak the joined mid announcement");
    Counters(state);
}

void PeerRun(benchmark::State& state)
{
    UErrorCode status = U_ZERO_ERROR;
    // The pattern is parsed once before the loop, so the timing covers the formatting alone.
    icu::MessageFormat format(
        icu::UnicodeString(u"After {0,number,integer} meters, turn right on {1}, and follow the signposts towards {2}. "
                           u"Then immediately, turn left."),
        icu::Locale::getEnglish(), status);
    if (U_FAILURE(status)) {
        state.SkipWithError("no message format");
        return;
    }
    int64_t sum = 0;
    for (auto _ : state) {
        // The values stand as they are after the sign handling: the spoken road number, and the
        // destination with its parentheses turned into blanks, hence the double space and the one
        // at the end.
        const icu::Formattable args[] = {icu::Formattable(int32_t(400)), icu::Formattable(icu::UnicodeString(u"ay 0")),
                                         icu::Formattable(icu::UnicodeString(u"Northgate  East 1 "))};
        icu::UnicodeString out;
        icu::FieldPosition pos;
        UErrorCode err = U_ZERO_ERROR;
        format.format(args, 3, out, pos, err);
        // Adding up the lengths makes each result count, so the compiler cannot drop the work.
        sum += out.length();
    }
    benchmark::DoNotOptimize(sum);
    Counters(state);
}

void OursExtension(benchmark::State& state)
{
    TFixture& f = *g_fixture;
    int64_t items = 0;
    for (auto _ : state) {
        // Without this the items of earlier iterations would stay in the prompt and the sum would
        // miss the check below.
        f.prompt->Clear();
        f.car->TTSExtension();
        items += f.prompt->GetItemsCount();
    }
    // Ten signs go in, but five items per iteration are expected: 100 iterations must give 500.
    if (items != int64_t(state.iterations()) * 5)
        state.SkipWithError("the extension did not add the road and signpost phrases");
    Counters(state);
}

// The same work with ICU: split each sign at "\b", blank the parentheses of destinations, take
// the spoken value and format the signpost sentence of the first destination.
void PeerExtension(benchmark::State& state)
{
    TFixture& f = *g_fixture;
    UErrorCode status = U_ZERO_ERROR;
    icu::MessageFormat format(icu::UnicodeString(u"follow the signposts towards {0}"), icu::Locale::getEnglish(), status);
    if (U_FAILURE(status)) {
        state.SkipWithError("no message format");
        return;
    }
    int64_t sum = 0;
    for (auto _ : state) {
        icu::UnicodeString road, destination;
        for (const std::string& phoneme : f.phonemes) {
            icu::UnicodeString text = icu::UnicodeString::fromUTF8(phoneme);
            // Done before the split, so one pass blanks both values. Road numbers have no
            // parentheses, yet they pay for the search too.
            text.findAndReplace(icu::UnicodeString(u"("), icu::UnicodeString(u" "));
            text.findAndReplace(icu::UnicodeString(u")"), icu::UnicodeString(u" "));
            const int32_t cut = text.indexOf(char16_t(u'\b'));
            // For sign 0 the backspace is at index 2, so written is A0 and spoken is S[eng-lat]ay
            // 0. The separator itself goes to neither.
            icu::UnicodeString written(text, 0, cut), spoken(text, cut + 1);
            // The first road and the first destination win, here signs 0 and 1. The other eight
            // are still converted and split, so the cost covers all ten signs.
            if (phoneme[0] == 'A' && road.isEmpty())
                road = spoken;
            else if (phoneme[0] != 'A' && destination.isEmpty())
                destination = spoken;
        }
        const icu::Formattable args[] = {icu::Formattable(destination)};
        icu::UnicodeString out;
        icu::FieldPosition pos;
        UErrorCode err = U_ZERO_ERROR;
        format.format(args, 1, out, pos, err);
        // The road is not part of the sentence, so its length is added to keep its extraction in
        // the measured result.
        sum += out.length() + road.length();
    }
    benchmark::DoNotOptimize(sum);
    Counters(state);
}

} // namespace

int main(int argc, char** argv)
{
    // Both sides of a pair get the same Setup and Teardown, since PeerExtension reads the
    // fixture's phonemes. Wall-clock time is used, and the rate counter follows it.
    return qorbench::RunWithPlatform(argc, argv, "peer", "ours", [] {
        benchmark::RegisterBenchmark("car_joined_mid_run/peer", PeerRun)
            ->UseRealTime()->Unit(benchmark::kMicrosecond)->Setup(BuildFixture)->Teardown(FreeFixture);
        benchmark::RegisterBenchmark("car_joined_mid_run/ours", OursRun)
            ->UseRealTime()->Unit(benchmark::kMicrosecond)->Setup(BuildFixture)->Teardown(FreeFixture);
        benchmark::RegisterBenchmark("tts_extension_10_signs/peer", PeerExtension)
            ->UseRealTime()->Unit(benchmark::kMicrosecond)->Setup(BuildFixture)->Teardown(FreeFixture);
        benchmark::RegisterBenchmark("tts_extension_10_signs/ours", OursExtension)
            ->UseRealTime()->Unit(benchmark::kMicrosecond)->Setup(BuildFixture)->Teardown(FreeFixture);
    }, false, [] {
        // The parameters' record outlives its users until an SDK shuts down; this program runs none.
        TrafficAndRoutingParams::ReleaseResource();
    });
}
