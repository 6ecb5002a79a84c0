#pragma once
// The process-wide event source manager: a registry of weakly held event sources keyed by data
// source and id, the catalogue it builds them from and the 10 ms tick that updates them all.
//
// Locks: m_lock is held through a whole request (with every source it builds and initialises) and
// through a whole tick; the event sources' own locks come after it. Suspend and Resume take only
// the timer's.
#include <EventSource/EventSourceManager/EventSourceManagerMetadata.h>
#include <EventSource/EventSourceManager/IEventSourceManager.h>
#include <EventSource/EventSources/EventSource.h>
#include <EventSource/ExecutionController/Timer.h>
#include <Platform/STL/stl_map.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>

namespace esm {
namespace eventsource {

class EventSourceManager : public IEventSourceManager, public pz::enable_shared_ready<EventSourceManager> {
public:
    static constexpr unsigned TIMER_INTERVAL_MILLIS = 10;

    struct EventSourceKey {
        const datasource::IDataSource* dataSource;
        EEventSourceID id;
        // By address (unsigned), then by id (signed).
        bool operator<(const EventSourceKey& other) const;
        bool operator==(const EventSourceKey& other) const
        {
            return dataSource == other.dataSource && id == other.id;
        }
    };

    EventSourceManager();
    // The timer goes first, so that no tick starts any more.
    ~EventSourceManager() override;

    PResult GetEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource) override;
    PCatalogue GetAvailableEventSources() override;
    void Suspend() override;
    void Resume() override;

    // Starts the tick, holding the manager weakly.
    void shared_ready(pz::shared_ptr<EventSourceManager> self) override;
    // One tick: updates the live sources in key order unless suspended, drops the expired ones.
    void Execute();
    // Builds the source of id with its inputs; the result as GetEventSource's.
    PResult CreateEventSource(EEventSourceID id, pz::shared_ptr<datasource::IDataSource> dataSource);

    const EventSourceManagerMetadata& GetCatalogue() const { return m_metadata; }

protected:
    pz::map<EventSourceKey, pz::weak_ptr<EventSource>> m_eventSources;
    EventSourceManagerMetadata m_metadata;
    pz::ThreadSync m_lock;
    // Written by Suspend and Resume, read by the tick.
    std::atomic<bool> m_suspended{false};
    pz::shared_ptr<Timer> m_timer;

private:
    friend class IEventSourceManager;
    static pz::weak_ptr<EventSourceManager> mInstance;
};

} // namespace eventsource
} // namespace esm
