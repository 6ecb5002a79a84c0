#pragma once
// A recording replayed as a data source. Every control only queues a request; a 5 ms timer of the
// sensor pipeline runs the queued requests in order and then delivers the data sets that are due
// by the player clock: an offset from the recording's start advanced by the wall-clock time since
// it was last set, times the speed. A data set's records are stored and announced one by one.
//
// Locks: the player lock guards the offset, its sync time and the speed; the queue lock guards
// the queue and is never held while a request runs. Neither is held with the base's locks.
#include <EventSource/DataSource/DataSource.h>
#include <EventSource/DataStorage/ILogReader.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>

namespace esm {
class Timer;

namespace datasource {

class IPlaybackDataSource : public virtual IDataSource {
public:
    // Queues a seek to offsetMs from the recording's start; true when queued or merged.
    virtual bool Seek(long offsetMs) = 0;
    virtual long GetCurrentOffsetInMillis() = 0;
    // The recording's metadata duration: 32 bits, as the recordings keep it.
    virtual int GetTotalLogDurationInMillis() = 0;
    // False, keeping the speed, outside the multiplier range (NaN included).
    virtual bool SetPlaybackSpeed(double multiplier) = 0;
    // Pauses, then delivers the data sets up to and including the next camera frame.
    virtual void Step() = 0;
    virtual pz::StringW GetPath() const = 0;
    virtual uint64 GetStorageId() = 0;
    virtual datastorage::ILogMetadata* GetLogMetadata() = 0;
    // Restart from the beginning at the end of the recording instead of stopping.
    virtual void SetLoopMode(bool loop) = 0;

    // The accepted range of the playback speed, both ends allowed.
    static double GetPlaybackMinSpeedMultiplier() { return 0.001; }
    static double GetPlaybackMaxSpeedMultiplier() { return 10.0; }
};

class PlaybackDataSource : public IPlaybackDataSource,
                           public DataSource,
                           public pz::enable_shared_from_this<PlaybackDataSource> {
public:
    // One queued request: its code and the performer that runs it on the tick.
    struct TOperationStruct {
        EOperation m_operation;
        pz::function<void> m_function;
    };

    static constexpr unsigned TIMER_FREQUENCY_MILLIS = 5;
    // Above it a fetch delivers one data set only and logs.
    static constexpr int64 kDelayLimitMs = 2000;
    // Above it the player clock jumps to the next data set.
    static constexpr int64 kResyncThresholdMs = 100;
    static constexpr int64 kProgressIntervalMs = 1000;

    // Must be owned by a pz::shared_ptr: the timer reaches the source through its weak reference.
    explicit PlaybackDataSource(pz::shared_ptr<datastorage::ILogReader> reader);
    ~PlaybackDataSource() override;
    PlaybackDataSource(const PlaybackDataSource&) = delete;
    PlaybackDataSource& operator=(const PlaybackDataSource&) = delete;

    int GetDataSourceType() override { return 1; }
    pz::StringA GetDataTypeDescription(datatypes::EDataType kind) override;
    // Playback takes no preferences: 7.
    int SetPreferences(datatypes::EDataType kind, const PParameters& preferences) override;
    PParameters GetPreferences(datatypes::EDataType kind) override;
    bool StartSource() override;
    bool StopSource() override;
    bool PauseSource() override;
    bool ResumeSource() override;
    // The recording's start plus the current offset.
    int64 GetCurrentTimestampInMillis() override;
    int GetStorageType() override;
    double GetPlaybackSpeed() override { return m_dSpeedMultiplier.load(); }

    bool Seek(long offsetMs) override;
    long GetCurrentOffsetInMillis() override;
    int GetTotalLogDurationInMillis() override;
    bool SetPlaybackSpeed(double multiplier) override;
    void Step() override;
    pz::StringW GetPath() const override;
    uint64 GetStorageId() override;
    datastorage::ILogMetadata* GetLogMetadata() override;
    void SetLoopMode(bool loop) override { m_bLoopMode.store(loop); }

protected:
    // The wall clock in milliseconds since 1970 (UTC) that paces the player clock.
    virtual int64 WallClockMillis();
    // The timer callback: advance the clock, run the queued requests, fetch, advance the clock.
    void Execute();
    // Empty before the first start.
    pz::shared_ptr<Timer> GetTimer() const { return m_pTimer; }

private:
    void FetchData();
    // Stores then announces each record of the set, in the set's order.
    void UpdateData(pz::shared_ptr<datastorage::DataSet> set);
    // offset := offsetMs and its sync time := now, together.
    void UpdatePlayerOffset(long offsetMs);
    void AdvancePlayerClock();
    int64 GetPlayerTimeSync();
    double GetSpeedMultiplierSync();
    int64 StartTimestamp();
    bool EnqueueOperation(TOperationStruct operation);

    void _StartSource();
    void _StopSource();
    void _PauseSource();
    void _ResumeSource();
    bool _Seek(long offsetMs);
    void _Step();

    pz::shared_ptr<datastorage::ILogReader> m_pReader;
    pz::ThreadSync m_PlayerSync;
    int64 m_nPlayerTimeSync = 0;
    int64 m_nCurrentOffset = 0;
    std::atomic<double> m_dSpeedMultiplier{1.0};
    std::atomic<bool> m_bLoopMode{false};
    pz::ThreadSync m_QueueSync;
    pz::deque<TOperationStruct> m_Operations;
    int64 m_nLastProgressTime = 0;
    pz::shared_ptr<datastorage::DataSet> m_pPendingSet;
    pz::shared_ptr<Timer> m_pTimer;
    // The part of a millisecond the clock's last advance did not add, carried to the next one so
    // that slow and fractional speeds keep their pace. Guarded by the player lock.
    double m_dOffsetFraction = 0.0;
};

} // namespace datasource
} // namespace esm
