/*
 * Drives engines from several threads at once: eight simultaneous Init calls, and two queued runs
 * that share the pool's single worker. Atomic counters and flags serve as gates, so the order of
 * the steps is forced and does not depend on timing.
 */
#include "Search/LocationEngineFixture.h"

#include <atomic>
#include <chrono>

namespace {
namespace LocationEngineThreads_test {

using qortest::ProbedEngine;

class LocationEngineThreads : public qortest::LocationEngineTest {};

// Engines made and initialised on eight threads at once all get the one pool.
TEST_F(LocationEngineThreads, InitOnEightThreadsFindsOnePool)
{
    constexpr int kEngines = 8;
    for (int i = 0; i < kEngines; ++i)
        NewEngine(false);
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kEngines; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (!go)
                std::this_thread::yield();
            if (!m_Engines[i]->Init(&m_Map->Reader(), DBReader::eDBAccessShared))
                ++failed;
        });
    // Waits until all the threads stand at the gate, so that go releases them together and the
    // Init calls overlap as far as possible.
    while (ready < kEngines)
        std::this_thread::yield();
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failed, 0);
    ASSERT_NE(m_Engines[0]->Pool(), nullptr);
    for (ProbedEngine* engine : m_Engines)
        EXPECT_EQ(engine->Pool(), m_Engines[0]->Pool());
    EXPECT_EQ(m_Engines[0]->Pool()->GetThreadsCount(), 1u);
}

// Two engines' runs on the one worker, each polling its abort flag while the owner aborts them.
TEST_F(LocationEngineThreads, AbortTwoEnginesMidRun)
{
    ProbedEngine& first = NewEngine();
    ProbedEngine& second = NewEngine();
    std::atomic<int> entered{0};
    m_AroundAnswer = [&](CSSearchAround::TCall& call, bool& result) {
        ++entered;
        while (!call.m_pDriver->m_pSearchInfo->IsAborted())
            std::this_thread::yield();
        // False once Abort has put error 11 into the record, as a driver stopped midway would
        // answer.
        result = call.m_pDriver->m_pSearchInfo->GetError() != 11;
    };
    ASSERT_TRUE(first.StartLocationsSearching(Request(1), nullptr, true));
    ASSERT_TRUE(second.StartLocationsSearching(Request(1), nullptr, true));
    // With one worker the second run enters the hook only after the first has left it. So entered
    // is 1 while first is held, and reaches 2 only after the abort of first lets the worker go on.
    while (entered < 1)
        std::this_thread::yield();
    first.Abort(false);
    EXPECT_TRUE(first.IsAborted());
    EXPECT_EQ(first.GetError(), 11);
    while (entered < 2)
        std::this_thread::yield();
    second.Abort(false);
    EXPECT_EQ(second.GetError(), 11);
    for (ProbedEngine* engine : {&first, &second}) {
        // At most 5000 sleeps of 1 ms, so a run that does not end is reported by the expectation
        // below.
        for (int i = 0; i < 5000 && engine->IsSearchLocationsRun(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_FALSE(engine->IsSearchLocationsRun());
        EXPECT_EQ(engine->GetError(), 11);
    }
    const std::vector<qortest::TAroundCall> calls = Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].thread, calls[1].thread);
}

} // namespace LocationEngineThreads_test
} // namespace
