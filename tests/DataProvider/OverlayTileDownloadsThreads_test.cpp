#include <DataProvider/OverlayDataProvider.h>

#include "support/OverlayDownloadTestSupport.h"

#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace OverlayTileDownloadsThreads_test {

using FakeDownloader = qortest::FakeOverlayTilesDownloader;

class OverlayTileDownloadsThreadsTest : public qortest::OverlayDownloadTest {};

// The completion comes on the pool's thread at once, while DownloadTiles still handles the
// accepted request and the caller starts to wait: the wait ends with its code, the callback runs once.
TEST_F(OverlayTileDownloadsThreadsTest, ACompletionOnAnotherThreadAtOnceEndsTheWait)
{
    m_pProvider->mode = FakeDownloader::eAtOnce;
    for (int round = 0; round < 50; ++round) {
        m_pProvider->code = -100 - round;
        qortest::HeardCodes heard;
        const pz::shared_ptr<void> handle = m_pProvider->DownloadTiles(pz::vector<uint32>{0x81}, heard.Callback());
        ASSERT_TRUE(handle);
        std::unique_ptr<FakeDownloader> pooled(m_pProvider->last);
        const int code = m_pProvider->WaitDownloadTiles(handle, pz::function<bool>());
        pooled->Join();
        EXPECT_EQ(code, -100 - round);
        EXPECT_EQ(heard.Codes(), std::vector<int>{-100 - round});
    }
}

// A completion while the wait is blocked wakes it through the condition, before any time-out:
// keepWaiting is never asked (a wait that sleeps its steps and re-reads would ask it).
TEST_F(OverlayTileDownloadsThreadsTest, ACompletionWakesABlockedWaitBeforeItsTimeOut)
{
    qortest::HeardCodes heard;
    const pz::shared_ptr<void> handle = m_pProvider->DownloadTiles(pz::vector<uint32>{0x81}, heard.Callback());
    ASSERT_TRUE(handle);
    std::unique_ptr<FakeDownloader> pooled(m_pProvider->last);
    const auto* state = static_cast<dp::COverlayDataProvider::TDldState*>(handle.get());
    std::thread pool([&] {
        if (qortest::Eventually([&] { return state->GetWaitersCount() > 0; }))
            pooled->HttpRequestCompleted(-4);
        else
            pooled->HttpRequestCompleted(-99); // never blocked: fails below without a hang
    });
    std::atomic<int> asked{0};
    const int code = m_pProvider->WaitDownloadTiles(handle, [&]() {
        ++asked;
        return true;
    });
    pool.join();
    EXPECT_EQ(code, -4);
    EXPECT_EQ(asked.load(), 0);
    EXPECT_EQ(heard.Codes(), std::vector<int>{-4});
}

} // namespace OverlayTileDownloadsThreads_test
} // namespace
