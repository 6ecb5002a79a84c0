// The position providers across threads: the time service reads the matched position while the
// API thread polls for flagged ones, and a recording's start when the pipeline's clock is stopped.
#include <EventSource/PositionProviders/PositionProvider.h>

#include <Engine/ApiImpl/SDKHooks.h>
#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/ExecutionController/Timer.h>
#include <EventSource/ExecutionControllerHolder.h>
#include <support/FakeSdkServices.h>
#include <support/PlatformFixture.h>
#include <support/PositionProviderDoubles.h>
#include <support/RecordingRecords.h>
#include <support/ScriptedLogReader.h>
#include <support/EstimationEngineDoubles.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
namespace PositionProviderThreads_test {

using esm::newdp::PositionProvider;

class PositionProviderThreadsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_manager = pz::make_shared<qortest::TableEventSourceManager>();
        m_matching = pz::make_shared<qortest::ScriptedEventSource>();
        m_manager->Answer(16, pz::make_shared<qortest::ScriptedEventSource>());
        m_manager->Answer(19, m_matching);
        m_matching->Set(esm::datatypes::DT_Position, qortest::PositionRecordAt(1000));
    }
    void TearDown() override
    {
        m_manager.reset();
        m_matching.reset();
        qortest::PlatformTest::TearDown();
    }
    // Flagged positions of 40 polls 10 ms apart, with or without the SDK's current time asked in a
    // loop on another thread, which may also overlap the start of the provider's graph.
    int FlaggedOfPolls(bool reader)
    {
        PositionProvider provider(pz::make_shared<qortest::SteeredDataSource>(), m_manager);
        qortest::ScopedRegistry registry;
        qortest::FakePositionService positions;
        positions.m_pProvider = &provider;
        registry.Lend(registry.m_pPositionService, &positions);
        sdk_internal::CExternalFunctions hooks{qor::Listener<qor::ITimerService>()};
        std::atomic<bool> done{false};
        std::atomic<int> reads{0};
        std::thread other([&] {
            while (reader && !done.load()) {
                // The matched position's time: 1000 ms.
                if (hooks.GetCurrentUTC(true).GetTime() == 1000000)
                    reads.fetch_add(1);
            }
        });
        EXPECT_EQ(provider.Start(), 0);
        int flagged = 0;
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            flagged += provider.GetImprovedPosition().second ? 1 : 0;
        }
        done.store(true);
        other.join();
        EXPECT_EQ(reads.load() > 0, reader);
        return flagged;
    }

    pz::shared_ptr<qortest::TableEventSourceManager> m_manager;
    pz::shared_ptr<qortest::ScriptedEventSource> m_matching;
};

// Polls 10 ms apart flag one in three or four (sleeps overrun); the time service takes no flag.
TEST_F(PositionProviderThreadsTest, ReadingTheCurrentPositionElsewhereTakesNoFlag)
{
    for (bool reader : {false, true}) {
        const int flagged = FlaggedOfPolls(reader);
        EXPECT_GE(flagged, 8) << reader;
        EXPECT_LE(flagged, 14) << reader;
    }
}

// Two pollers racing over the same periods flag no more than one would: one exchange wins.
TEST_F(PositionProviderThreadsTest, RacingPollersFlagOncePerPeriod)
{
    PositionProvider provider(pz::make_shared<qortest::SteeredDataSource>(), m_manager);
    ASSERT_EQ(provider.Start(), 0);
    std::atomic<int> flagged{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    auto poll = [&] {
        while (std::chrono::steady_clock::now() < until)
            flagged.fetch_add(provider.GetImprovedPosition().second ? 1 : 0);
    };
    std::thread a(poll), b(poll);
    a.join();
    b.join();
    // 400 ms hold at most 12 periods of 33.333 ms after the first flag.
    EXPECT_LE(flagged.load(), 13);
    EXPECT_GE(flagged.load(), 6);
}

// Once the pipeline's clock is stopped no playback reaches Playing: the start gives up after the
// bound with 7 instead of holding the API thread.
TEST_F(PositionProviderThreadsTest, ARecordingStartEndsAfterTheBoundWhenTheClockIsStopped)
{
    auto reader = pz::make_shared<qortest::ScriptedLogReader>(1000, 60000, std::vector<qortest::ScriptedLogReader::TSet>{{0, {1}}});
    pz::shared_ptr<esm::datasource::IPlaybackDataSource> playback =
        esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(reader);
    // A timer holds the controller, so the playback's timer joins the stopped one.
    const pz::shared_ptr<esm::Timer> holder = pz::make_shared<esm::Timer>(pz::function<void>([] {}));
    esm::ExecutionControllerHolder::Stop();
    esm::newdp::LogPositionProvider provider(playback, m_manager);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(provider.Start(), 7);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_GE(waited.count(), esm::newdp::kPlayingWaitMillis);
    EXPECT_LT(waited.count(), esm::newdp::kPlayingWaitMillis + 1000);
    EXPECT_NE(playback->GetState(), esm::datasource::Playing);
}

} // namespace PositionProviderThreads_test
} // namespace
