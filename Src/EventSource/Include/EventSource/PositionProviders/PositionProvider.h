#pragma once
// The position providers: a live or application-fed source with the fusion (16) and matching (19)
// event sources over it; a recording's playback over the same graph, which the provider starts,
// pauses and resumes; a route simulation with the matching of raw positions and the route (20),
// rebuilt when a route of the same id but other links is attached.
//
// Locks: m_lock guards the data source and event source pointers only (Start writes them on the
// API thread; the time service reads them on any thread); no event source or data source is
// called under it. The time of the last flagged position is an atomic: one caller flags.
#include <EventSource/EventSourceManager/IEventSourceManager.h>
#include <EventSource/PositionProviders/IPositionProvider.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>

namespace esm {
namespace newdp {

class PositionProvider : public IPositionProvider {
public:
    // Microseconds since 1970-01-01 of the wall clock; a test sets its own, null restores it.
    using TWallClock = int64 (*)();
    static void SetWallClock(TWallClock clock);
    static int64 WallClockMicros();

    // The manager is the process-wide one unless one is given.
    explicit PositionProvider(pz::shared_ptr<datasource::IDataSource> dataSource,
                              pz::shared_ptr<eventsource::IEventSourceManager> manager =
                                  eventsource::IEventSourceManager::GetInstance());

    int GetType() const override;
    // Builds fusion 16 and matching 19 once; 7 when the manager refuses either (nothing kept).
    int Start() override;
    int Stop() override { return 0; }
    // The route, or an empty route object for none, set on the data source: 0.
    int AttachPlannedRoute(pz::shared_ptr<datatypes::IRouteObject> route) override;
    pz::shared_ptr<datatypes::IData> GetRawData(datatypes::EDataType kind) const override;
    // The matched position now; flagged new with a fix when more than the matching's minimum
    // period has passed since the last flagged one.
    std::pair<pz::shared_ptr<datatypes::IPosition>, bool> GetImprovedPosition() override;
    pz::shared_ptr<datatypes::IData> GetMountInformation() const override;
    pz::shared_ptr<datasource::IDataSource> GetDataSource() const override;
    pz::shared_ptr<datasource::IPlaybackDataSource> GetPlaybackDataSource() const override;
    pz::shared_ptr<eventsource::IEventSource> GetSFEventSource() const override;
    pz::shared_ptr<eventsource::IEventSource> GetMMEventSource() const override;

protected:
    // The route or an empty route object to source's SetRoute.
    static void AttachRouteTo(datasource::IDataSource& source, pz::shared_ptr<datatypes::IRouteObject> route);
    // The event source of id for the data source; empty when the manager refuses it.
    pz::shared_ptr<eventsource::IEventSource> Request(eventsource::EEventSourceID id,
                                                     const pz::shared_ptr<datasource::IDataSource>& source) const;
    void SetSFEventSource(pz::shared_ptr<eventsource::IEventSource> source);
    void SetMMEventSource(pz::shared_ptr<eventsource::IEventSource> source);
    void SetDataSource(pz::shared_ptr<datasource::IDataSource> source);

    const pz::shared_ptr<eventsource::IEventSourceManager> m_eventSourceManager;

private:
    mutable pz::ThreadSync m_lock;
    pz::shared_ptr<eventsource::IEventSource> m_mmEventSource;
    pz::shared_ptr<eventsource::IEventSource> m_sfEventSource;
    pz::shared_ptr<datasource::IDataSource> m_dataSource;
    std::atomic<int64> m_lastImprovedMicros;
};

// Waits for Playing after a start or resume; a source that is not playing after this gives 7
// (the controller may never tick: its thread did not start, or it is stopped at shut-down).
constexpr int64 kPlayingWaitMillis = 2000;

class LogPositionProvider : public PositionProvider {
public:
    explicit LogPositionProvider(pz::shared_ptr<datasource::IPlaybackDataSource> playback,
                                 pz::shared_ptr<eventsource::IEventSourceManager> manager =
                                     eventsource::IEventSourceManager::GetInstance());
    // Pauses a source that is not stopped.
    ~LogPositionProvider() override;

    // Resumes a paused source, else builds 16 and 19 and starts it; 0 once it plays, 7 otherwise.
    int Start() override;
    // 2 when stopped, else pauses: 0.
    int Stop() override;
    pz::shared_ptr<datasource::IPlaybackDataSource> GetPlaybackDataSource() const override;

private:
    const pz::shared_ptr<datasource::IPlaybackDataSource> m_playback;
};

class SimulationPositionProvider : public PositionProvider {
public:
    explicit SimulationPositionProvider(pz::shared_ptr<datasource::IPlaybackDataSource> playback,
                                        pz::shared_ptr<eventsource::IEventSourceManager> manager =
                                            eventsource::IEventSourceManager::GetInstance());
    // Pauses a source that is not stopped.
    ~SimulationPositionProvider() override;

    // 1 when playing; resumes a built one (0, or 7 refused); else builds 20 and starts (0 or 7).
    int Start() override;
    // 2 when stopped, else pauses (0, or 7 refused).
    int Stop() override;
    // Empty: stops and attaches no route. Another id: stops and attaches. The same id: attaches
    // when the playing route has the same links, else rebuilds the simulation over the route
    // (7 no reader or source, 4 no matching), keeping the position listeners and the speed.
    int AttachPlannedRoute(pz::shared_ptr<datatypes::IRouteObject> route) override;
    pz::shared_ptr<datasource::IPlaybackDataSource> GetPlaybackDataSource() const override;
    uint64 GetStorageId() const { return m_storageId; }

private:
    pz::shared_ptr<datasource::IPlaybackDataSource> Playback() const;

    mutable pz::ThreadSync m_playbackLock;
    pz::shared_ptr<datasource::IPlaybackDataSource> m_playback;
    const uint64 m_storageId;
};

} // namespace newdp
} // namespace esm
