#pragma once
// An event source manager for tests: its registry open, and its tick left to the test unless it
// asks for the timer.
#include <EventSource/EventSourceManager/EventSourceManager.h>

#include <vector>

namespace qortest {

class ProbeEventSourceManager : public esm::eventsource::EventSourceManager {
public:
    explicit ProbeEventSourceManager(bool withTimer = false) : m_withTimer(withTimer) {}
    void shared_ready(pz::shared_ptr<EventSourceManager> self) override
    {
        EventSourceManager::shared_ready(self);
        if (!m_withTimer)
            m_timer->Stop();
    }
    // The registered keys in registry order, live or not.
    std::vector<EventSourceKey> Keys()
    {
        pz::ThreadSyncLock lock(m_lock);
        std::vector<EventSourceKey> keys;
        for (const auto& entry : m_eventSources)
            keys.push_back(entry.first);
        return keys;
    }
    // Puts a source built outside the catalogue into the registry under its data source and id.
    void Register(const pz::shared_ptr<esm::eventsource::EventSource>& source)
    {
        pz::ThreadSyncLock lock(m_lock);
        m_eventSources[EventSourceKey{source->GetDataSource().get(), source->GetMetadata()->GetEventSourceId()}] =
            source;
    }
    bool Suspended() const { return m_suspended.load(); }
    bool TimerRunning() const { return m_timer && m_timer->IsRunning(); }

    bool m_withTimer;
};

} // namespace qortest
