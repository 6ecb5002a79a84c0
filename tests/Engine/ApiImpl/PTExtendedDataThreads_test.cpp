// Preview-data replies completing on a transfer thread while the application reads the result
// list on the API thread: the list is only written on the API thread (run under ThreadSanitizer).
#include "support/SdkObjectTest.h"

#include <API/ProgressListener.h>
#include <API/String.h>
#include <Engine/ApiImpl/PTExtendedDataDownloader.h>
#include <Engine/ApiImpl/ParametersImpl.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {
namespace PTExtendedDataThreads_test {

// Heard on the API thread only.
class Completions : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override { results.push_back(result); }
    std::vector<int> results;
};

class PTExtendedDataThreads : public qortest::SdkObjectTest {
protected:
    void SetUp() override
    {
        SdkObjectTest::SetUp();
        m_pTimer = pz::Platform::GetMainTimer(true);
        ASSERT_NE(m_pTimer, nullptr);
    }
    void Tick() { m_pTimer->TimerEvent(); }
    pz::MultiTimer* m_pTimer = nullptr;
};

TEST_F(PTExtendedDataThreads, TheListIsFilledOnTheApiThreadWhileRepliesArrive)
{
    constexpr int kReplies = 40;
    qorImpl::TParameterList out;
    Completions completions;
    std::atomic<bool> transferDone{false};
    std::thread transfer([&]() {
        const char body[] = "{\"name\":\"Central\",\"line\":\"U2\"}";
        for (int i = 0; i < kReplies; ++i) {
            std::unique_ptr<CPTExtendedDataDownloader> downloader(new CPTExtendedDataDownloader(out, &completions));
            for (size_t at = 0; at < sizeof body - 1; at += 5) {
                const size_t n = std::min<size_t>(5, sizeof body - 1 - at);
                EXPECT_EQ(downloader->HttpDataReceived(reinterpret_cast<const signed char*>(body + at), uint32(n)), 0);
            }
            downloader->HttpRequestCompleted(0);
        }
        transferDone = true;
    });
    int seen = 0;
    for (int spin = 0; spin < 5000 && (!transferDone || int(completions.results.size()) < kReplies); ++spin) {
        Tick();
        // What the application does between ticks: walk what arrived so far.
        for (int i = 0; i < out.GetCount(); ++i)
            if (const qor::IParameter* item = out.GetItem(i))
                seen += item->GetName().GetLength() > 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    transfer.join();
    Tick();
    EXPECT_EQ(completions.results, std::vector<int>(kReplies, 0));
    EXPECT_GT(out.GetCount(), 0);
    EXPECT_GT(seen, 0);
}

// The document completed on the transfer thread reaches the list at the API thread's next tick,
// right before the completion notice.
TEST_F(PTExtendedDataThreads, TheListIsUntouchedUntilTheApiThreadTicks)
{
    qorImpl::TParameterList out;
    Completions completions;
    std::thread transfer([&]() {
        const char body[] = "{\"a\":\"1\",\"b\":\"2\"}";
        CPTExtendedDataDownloader downloader(out, &completions);
        EXPECT_EQ(downloader.HttpDataReceived(reinterpret_cast<const signed char*>(body), uint32(sizeof body - 1)), 0);
        downloader.HttpRequestCompleted(0);
    });
    transfer.join();
    EXPECT_EQ(out.GetCount(), 0);
    EXPECT_TRUE(completions.results.empty());
    Tick();
    EXPECT_EQ(out.GetCount(), 2);
    EXPECT_EQ(completions.results, std::vector<int>{0});
}

} // namespace PTExtendedDataThreads_test
} // namespace
