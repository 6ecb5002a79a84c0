#include "Search/SearchRunFixture.h"

#include <atomic>
#include <thread>

namespace {
namespace SSearchEngineThreads_test {

class SearchRunThreads : public qortest::SearchRunTest {};

// Another thread cancels while the index searches of a map run; the searches go on until they
// see the cancel byte, and the run ends with error 11 at the engine's next poll.
TEST_F(SearchRunThreads, CancelFromAnotherThreadEndsTheRun)
{
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        m_pInfo->m_aborted = 0;
        std::atomic<bool> searching{false};
        m_Answer = [&searching](CSSearchEngine& engine, TSearchComponentCall& call, bool&) {
            const std::string op = call.m_op;
            if (op == "CollectFiles")
                call.m_value = 2;
            else if (op == "Validate")
                call.m_value = 1;
            else if (op == "Search") {
                searching.store(true);
                call.m_value = !engine.IsCancelled();
            }
        };
        FreeText(u"Graz");
        std::thread canceller([&] {
            while (!searching.load())
                std::this_thread::yield();
            m_pInfo->Abort();
        });
        const bool handled = m_Engine->Execute();
        canceller.join();
        EXPECT_TRUE(handled);
        EXPECT_EQ(m_Engine->m_error, 11);
        EXPECT_EQ(m_Engine->m_pSearchResults, nullptr);
    }
}

} // namespace SSearchEngineThreads_test
} // namespace
