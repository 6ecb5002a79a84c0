#pragma once
// A playback data source on a wall clock the test sets, ticked by the test: Tick runs the timer's
// callback as the pipeline's clock would, only while the timer runs. Tests make the execution
// controller's thread refuse to start (ExecutionController::SetThreadTimerStart), so that no
// other thread ticks and no test sleeps.
#include <EventSource/DataSource/PlaybackDataSource.h>
#include <EventSource/ExecutionController/Timer.h>

#include <atomic>

namespace qortest {

class ClockedPlaybackSource : public esm::datasource::PlaybackDataSource {
public:
    ClockedPlaybackSource(pz::shared_ptr<esm::datastorage::ILogReader> reader, int64 now)
        : PlaybackDataSource(std::move(reader)), m_now(now)
    {
    }

    // True when the timer ran.
    bool Tick()
    {
        pz::shared_ptr<esm::Timer> timer = GetTimer();
        if (!timer || !timer->IsRunning())
            return false;
        timer->TimerEvent();
        return true;
    }
    // Moves the wall clock by ms, then ticks.
    bool Tick(int64 ms)
    {
        m_now += ms;
        return Tick();
    }

    using PlaybackDataSource::GetTimer;
    std::atomic<int64> m_now;

protected:
    int64 WallClockMillis() override { return m_now.load(); }
};

} // namespace qortest
