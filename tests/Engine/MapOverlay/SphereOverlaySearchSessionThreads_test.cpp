// The overlay search session across threads (also run under ThreadSanitizer): a replaced engine's
// worker still reading the session's tiles, and a download completing on another thread while the
// session is cleaned up.
#include "support/OverlaySearchTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {
namespace SphereOverlaySearchSessionThreads_test {

using namespace qortest::overlaysearch;

// A second search replaces the engine: the first one's worker must be stopped before it goes.
TEST_F(SearchSessionTest, ASecondSearchStopsTheFirstEngineBeforeItGoes)
{
    Online(false);
    TestEngine::s_hold = true;
    Session* session = Produce();
    session->AsyncSearchText(&m_Listener);
    EXPECT_FALSE(session->IsSearchEnded()) << "the engine runs";
    session->AsyncSearchText(&m_Listener);
    EXPECT_EQ(TestEngine::s_made, 2);
    EXPECT_EQ(TestEngine::s_deletedWhileRunning, 0);
    session->DoCleanup(&m_Listener);
    EXPECT_EQ(TestEngine::s_deletedWhileRunning, 0);
}

// The completion may run on the provider's thread at the moment the session goes: it either
// runs whole before the session is freed or finds it gone.
TEST_F(SearchSessionTest, ADownloadCompletingOnAnotherThreadDuringCleanupIsSafe)
{
    Online(true);
    for (int round = 0; round < 20; ++round) {
        Session* session = Produce();
        session->AsyncSearchText(&m_Listener);
        ASSERT_TRUE(m_pProvider->last);
        std::unique_ptr<HeldDownloader> pending = std::move(m_pProvider->last);
        std::thread completer([&] { pending->Complete(0); });
        session->DoCleanup(&m_Listener);
        completer.join();
    }
    EXPECT_EQ(TestEngine::s_deletedWhileRunning, 0);
}

} // namespace SphereOverlaySearchSessionThreads_test
} // namespace
