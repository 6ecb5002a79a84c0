// The location engine's two costs of its own, each beside its peer in one run:
// - posted runs: 10^4 runs of a stand-in engine run that returns at once, each posted to the
//   shared search worker as the engine posts its Execute and waited for until its end flag is
//   set, beside boost::asio::thread_pool of one thread posting the same work. Microseconds per
//   run; the target is a ratio of at most 1.5 (the same work).
// - tokens: ProcessInputString over 10^5 texts of 10 words beside ICU's word break iterator
//   (BreakIterator::createWordInstance) over the same texts; ICU does other work, no target.
// The head's figures, median of 5 (ratio range), on a shared machine: posted runs 10.9 us per
// run beside 14.6 us, 0.75 (0.48-1.92); tokens 107 ms beside 121 ms, 0.88 (0.84-1.03).
#include "support/BenchMain.h"
#include "support/SilentLog.h"

#include <DBReader/DBReaderTypes.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>
#include <Search/LocationEngine.h>

#include <benchmark/benchmark.h>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRuns = 10000;
constexpr int kTexts = 100000;

std::vector<std::u16string>* g_pTexts = nullptr;

// Ten words of letters and digits with the separators the cutter replaces.
void MakeTexts()
{
    static const char16_t* const kWords[] = {u"Main",  u"Street", u"12-14", u"Café",   u"Bahnhof", u"(Nord)",
                                             u"Paris,", u"Zone",  u"B7",    u"Avenue", u"Lindenweg", u"Platz"};
    g_pTexts = new std::vector<std::u16string>();
    g_pTexts->reserve(kTexts);
    uint32_t seed = 12345;
    for (int i = 0; i < kTexts; ++i) {
        std::u16string text;
        for (int w = 0; w < 10; ++w) {
            seed = seed * 1103515245u + 12345u;
            if (w)
                text += u' ';
            text += kWords[(seed >> 16) % 12];
        }
        g_pTexts->push_back(text);
    }
}

// An engine whose run record the benchmark fills.
class TokenEngine : public CLocationEngine {
public:
    TSearchInput& Input() { return m_pSearchInfo->m_input; }
};

// The run a stand-in engine posts: it returns at once, after setting its end flag.
struct TStandInRun {
    std::atomic<bool> m_bEnded{false};
    void Execute() { m_bEnded.store(true, std::memory_order_release); }
    void Wait() const
    {
        while (!m_bEnded.load(std::memory_order_acquire))
            std::this_thread::yield();
    }
};

void PostedRunsOurs(benchmark::State& state)
{
    pz::shared_ptr<CLocationEngine::CExecutionController> pool = CLocationEngine::CExecutionController::Get();
    if (!pool) {
        state.SkipWithError("no search worker");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            TStandInRun run;
            pz::shared_ptr<pz::ThreadsPool::TSession> task = pool->Execute(pz::procedure<void>([&run] { run.Execute(); }));
            if (!task) {
                state.SkipWithError("not posted");
                return;
            }
            run.Wait();
        }
    }
    state.counters["us_per_run"] =
        benchmark::Counter(double(kRuns) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void PostedRunsAsio(benchmark::State& state)
{
    boost::asio::thread_pool pool(1);
    for (auto _ : state) {
        for (int i = 0; i < kRuns; ++i) {
            TStandInRun run;
            boost::asio::post(pool, [&run] { run.Execute(); });
            run.Wait();
        }
    }
    pool.join();
    state.counters["us_per_run"] =
        benchmark::Counter(double(kRuns) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void TokensOurs(benchmark::State& state)
{
    TokenEngine* engine = static_cast<TokenEngine*>(CLocationEngine::Create());
    if (!engine || !engine->Init(nullptr, DBReader::eDBAccessShared)) {
        state.SkipWithError("no engine");
        CLocationEngine::Delete(engine);
        return;
    }
    TLocationSearchToken tokens[CLocationEngine::kMaxTokens];
    long total = 0;
    for (auto _ : state) {
        for (const std::u16string& text : *g_pTexts) {
            engine->Input().m_text.SetString(text.c_str());
            int count = 0;
            engine->ProcessInputString(tokens, count);
            total += count;
        }
    }
    benchmark::DoNotOptimize(total);
    CLocationEngine::Delete(engine);
}

void TokensIcu(benchmark::State& state)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        state.SkipWithError("no word break iterator");
        return;
    }
    long total = 0;
    for (auto _ : state) {
        for (const std::u16string& text : *g_pTexts) {
            const icu::UnicodeString u(text.data(), int32_t(text.size()));
            words->setText(u);
            for (int32_t end = words->next(); end != icu::BreakIterator::DONE; end = words->next())
                total += words->getRuleStatus() != UBRK_WORD_NONE;
        }
    }
    benchmark::DoNotOptimize(total);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    MakeTexts();
    const std::string runs = "/" + std::to_string(kRuns), texts = "/" + std::to_string(kTexts);
    benchmark::RegisterBenchmark(("posted_runs/asio" + runs).c_str(), PostedRunsAsio)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("posted_runs/engine" + runs).c_str(), PostedRunsOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark(("tokens/icu" + texts).c_str(), TokensIcu)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("tokens/engine" + texts).c_str(), TokensOurs)->Unit(benchmark::kMillisecond);
}

void TearDown()
{
    delete g_pTexts;
    g_pTexts = nullptr;
    CLocationEngine::CExecutionController::Release();
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
}

} // namespace

int main(int argc, char** argv)
{
    CLocationEngine::SetCreateCallback([]() -> CLocationEngine* { return new TokenEngine(); });
    return qorbench::RunWithPlatform(argc, argv, "asio,icu", "engine", RegisterAll, true, TearDown);
}
