// A playback source ticking on the pipeline's own thread while the API thread switches its loop
// mode and sets its speed: the tick reads the flag and a listener the speed, so that
// ThreadSanitizer sees both written by one thread and read by the other.
#include <EventSource/DataSource/PlaybackDataSource.h>
#include <EventSource/ExecutionController/ExecutionController.h>

#include <support/DataSourceDoubles.h>
#include <support/PlatformFixture.h>
#include <support/ScriptedLogReader.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
namespace PlaybackThreads_test {

using esm::datasource::PlaybackDataSource;
using qortest::ScriptedLogReader;

// Counts the records announced and reads the speed with each, on the pipeline's thread.
class CountingListener : public esm::datasource::IDataSourceListener {
public:
    void OnPlayingStatusChanged(esm::datasource::EPlayingStatus) override {}
    void OnDataInterruptionEvent(esm::datatypes::EDataType, esm::datasource::EDataInterruptionReason, bool) override {}
    void OnNewData(esm::datasource::IDataSource* source, esm::datatypes::EDataType) override
    {
        ++m_records;
        m_speeds = m_speeds + source->GetPlaybackSpeed();
    }
    void OnProgressChanged(long) override {}
    std::atomic<int> m_records{0};
    std::atomic<double> m_speeds{0.0};
};

class PlaybackThreadsTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        esm::ExecutionController::FreeReleasedInTick();
        qortest::PlatformTest::TearDown();
    }
};

TEST_F(PlaybackThreadsTest, LoopModeAndSpeedChangeWhileTheSourcePlays)
{
    // A 20 ms recording at speed 10 ends every few ticks, where the tick reads the loop flag.
    pz::shared_ptr<ScriptedLogReader> reader =
        pz::make_shared<ScriptedLogReader>(1700000000000, 20, std::vector<ScriptedLogReader::TSet>{{0, {1}}, {20, {1}}});
    pz::shared_ptr<PlaybackDataSource> source = pz::make_shared<PlaybackDataSource>(reader);
    ASSERT_TRUE(source->SetPlaybackSpeed(10.0));
    source->SetLoopMode(true);
    pz::shared_ptr<CountingListener> listener = pz::make_shared<CountingListener>();
    ASSERT_EQ(source->AddListener(pz::weak_ptr<esm::datasource::IDataSourceListener>(listener), esm::datatypes::DT_Position,
                                  qortest::UnreadParameters()),
              0);
    ASSERT_TRUE(source->StartSource());
    // Until the recording has looped a few times, or the pipeline's thread plainly does not tick.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    double seen = 0.0;
    bool loop = true;
    while (listener->m_records.load() < 40 && std::chrono::steady_clock::now() < until) {
        source->SetLoopMode(loop);
        loop = !loop;
        ASSERT_TRUE(source->SetPlaybackSpeed(loop ? 10.0 : 5.0));
        seen += source->GetPlaybackSpeed();
        // An end met without loop stopped it: the next start replays.
        if (source->GetState() == esm::datasource::Stopped)
            source->StartSource();
        std::this_thread::yield();
    }
    source->SetLoopMode(true);
    EXPECT_GE(listener->m_records.load(), 40);
    EXPECT_GT(listener->m_speeds.load(), 0.0);
    EXPECT_GT(seen, 0.0);
    // Stopped, its timer ticks no more; once the last tick has let go of it, the source goes on
    // this thread.
    source->StopSource();
    while ((source->GetState() != esm::datasource::Stopped || source.use_count() > 1) &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_EQ(source->GetState(), esm::datasource::Stopped);
    EXPECT_EQ(source.use_count(), 1);
    source.reset();
}

} // namespace PlaybackThreads_test
} // namespace
