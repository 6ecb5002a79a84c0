// The test of map house-number texts against the query's house-number tokens: 250,000 texts
// against 4 registered tokens (10^6 pairs) per iteration, beside PCRE2 (16-bit, JIT) anchored
// patterns of the same tokens, one per token: a number token must be a whole digit run of the
// text, a word token must begin a word. The peer is handed the texts already normalised; ours
// normalises each text itself. Both must count the same matches. Milliseconds, the ratio.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "support/BenchMain.h"
#include "support/ComposedNameSupport.h"
#include "support/SilentLog.h"

#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/SSearchResults.h>

#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kTexts = 250000;
const std::vector<std::u16string> kTokens = {u"12", u"7", u"a", u"140"};

std::vector<std::u16string> g_Texts;      // as the map gives them
std::vector<std::u16string> g_Normalised; // for the peer
size_t g_Expected = 0;

void MakeTexts()
{
    static const char16_t* const kForms[] = {u"%u", u"%ua", u"%u-%u", u"%u A", u"%u/%u", u" %u", u"%u bis"};
    uint32 seed = 12345;
    for (size_t i = 0; i < kTexts; ++i) {
        seed = seed * 1103515245u + 12345u;
        const uint32 a = (seed >> 8) % 200, b = a + (seed >> 20) % 5;
        pz::StringW t;
        t.Format_(kForms[(seed >> 4) % 7], a, b);
        g_Texts.push_back(t.GetPtr());
        t.Normalize(false);
        g_Normalised.push_back(t.GetPtr());
    }
}

void TokensOurs(benchmark::State& state)
{
    qortest::ComposedNameMatcher matcher;
    for (size_t i = 0; i < kTokens.size(); ++i) {
        pz::StringW t(kTokens[i].c_str());
        matcher.Results().RegisterHNToken(uint64(1) << i, t);
    }
    size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const std::u16string& text : g_Texts) {
            uint64 hits = 0;
            matcher.Results().TestHNToken(text.c_str(), false, hits, false);
            matches += size_t(__builtin_popcountll(hits));
        }
        benchmark::DoNotOptimize(matches);
    }
    if (matches != g_Expected)
        state.SkipWithError("the token test counts other matches than the patterns");
    state.SetLabel("10^6 pairs");
}

void TokensPcre(benchmark::State& state)
{
    std::vector<pcre2_code*> patterns;
    for (const std::u16string& t : kTokens) {
        const bool number = t.find_first_not_of(u"0123456789") == std::u16string::npos;
        const std::u16string p = number ? u"^(?:.*[^0-9])?" + t + u"(?![0-9])" : u"^(?:.* )?" + t;
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(p.c_str()), p.size(), 0, &error, &offset, nullptr);
        if (!code) {
            state.SkipWithError("a pattern does not compile");
            return;
        }
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        patterns.push_back(code);
    }
    pcre2_match_data* match = pcre2_match_data_create(4, nullptr);
    size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (const std::u16string& text : g_Normalised)
            for (pcre2_code* code : patterns)
                matches += pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.c_str()), text.size(), 0, 0, match,
                                       nullptr) > 0;
        benchmark::DoNotOptimize(matches);
    }
    g_Expected = matches;
    pcre2_match_data_free(match);
    for (pcre2_code* code : patterns)
        pcre2_code_free(code);
    state.SetLabel("10^6 pairs");
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    MakeTexts();
    // The peer first: its count is the one ours must reach.
    benchmark::RegisterBenchmark("house_numbers/pcre2/test", TokensPcre)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("house_numbers/tokens/test", TokensOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void TearDown() { pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "pcre2", "tokens", RegisterAll, true, TearDown);
}
