/*
 * Lets a test fix the time, the record each data kind answers and the event source each id yields,
 * and afterwards see what was asked for. Records and answers are set first; the overridden
 * interface methods then look them up and journal the request. ScriptedEventSource guards its
 * records and journal with a mutex, while TableEventSourceManager has no lock, so its requests and
 * the test's reads must not overlap across threads.
 */
#pragma once
// Doubles of the position providers' neighbours: a wall clock the test sets, an event source that
// answers scripted records over the matching engine of this build, and an event source manager
// that answers each id from a table and journals the requests.
#include <EventSource/EventSourceManager/IEventSourceManager.h>
#include <EventSource/EventSources/IEventSource.h>
#include <EventSource/MapMatching/IMapMatch.h>
#include <EventSource/PositionProviders/PositionProvider.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace qortest {

// While it lives the providers read this clock, in microseconds.
class ManualWallClock {
public:
    // The start value is stored before Read is installed, so even the first reading gives it.
    // Clocks that overlap would share one time, as Now belongs to the class.
    explicit ManualWallClock(int64 start) { Now().store(start); esm::newdp::PositionProvider::SetWallClock(&Read); }
    ~ManualWallClock() { esm::newdp::PositionProvider::SetWallClock(nullptr); }
    ManualWallClock(const ManualWallClock&) = delete;
    ManualWallClock& operator=(const ManualWallClock&) = delete;
    void Advance(int64 micros) { Now().fetch_add(micros); }

private:
    // Read is static and has no instance to look in, so the time lives here; it is atomic so that
    // Advance may run while another thread reads.
    static std::atomic<int64>& Now()
    {
        static std::atomic<int64> now{0};
        return now;
    }
    static int64 Read() { return Now().load(); }
};

class ScriptedEventSource : public esm::eventsource::IEventSource {
public:
    // The engine is configured as the matching event sources configure theirs: 30 per second.
    ScriptedEventSource() : m_engine(esm::mm::IMapMatch::CreateMapMatch(pz::shared_ptr<CDBTools>()))
    {
        m_engine->Configure(30, esm::datatypes::ETransportMode_Unknown, false, false, 350.0f, 100.0f);
    }
    const esm::eventsource::IEventSourceMetadata* GetMetadata() const override { return nullptr; }
    // No listener is kept, so records leave this source through GetData alone.
    int AddListener(pz::weak_ptr<esm::eventsource::IEventSourceListener>) override { return 0; }
    int RemoveListener(esm::eventsource::IEventSourceListener*) override { return 0; }
    pz::shared_ptr<esm::datatypes::IData> GetData(esm::datatypes::EDataType kind, int64 timestamp) const override
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        // Journalled before the lookup, so a kind without a record still appears in Asked. The
        // timestamp is only noted and does not affect which record answers.
        m_asked.emplace_back(kind, timestamp);
        const auto it = m_records.find(kind);
        return it == m_records.end() ? pz::shared_ptr<esm::datatypes::IData>() : it->second;
    }
    pz::shared_ptr<esm::mm::IMapMatch> GetMMPtr() const override { return m_engine; }

    void Set(esm::datatypes::EDataType kind, pz::shared_ptr<esm::datatypes::IData> record)
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_records[kind] = std::move(record);
    }
    // Returns a copy made under the lock, so the caller can walk it while further requests arrive.
    std::vector<std::pair<int, int64>> Asked() const
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_asked;
    }

private:
    mutable std::mutex m_mutex;
    std::map<int, pz::shared_ptr<esm::datatypes::IData>> m_records;
    // Mutable, like the mutex, because GetData is const and still has to journal.
    mutable std::vector<std::pair<int, int64>> m_asked;
    pz::shared_ptr<esm::mm::IMapMatch> m_engine;
};

class TableEventSourceManager : public esm::eventsource::IEventSourceManager {
public:
    struct TRequest {
        int id;
        // Serves to compare identity only: it does not keep the source alive.
        const esm::datasource::IDataSource* source;
    };

    PResult GetEventSource(esm::eventsource::EEventSourceID id, pz::shared_ptr<esm::datasource::IDataSource> source) override
    {
        m_requests.push_back(TRequest{static_cast<int>(id), source.get()});
        const auto it = m_answers.find(static_cast<int>(id));
        // An id without an answer gives a null source and status 7, distinct from the default
        // status 0 of Answer.
        if (it == m_answers.end())
            return PResult(pz::shared_ptr<esm::eventsource::IEventSource>(), 7);
        return PResult(it->second.first, it->second.second);
    }
    PCatalogue GetAvailableEventSources() override { return PCatalogue(); }
    void Suspend() override {}
    void Resume() override {}

    // id answers source with status.
    void Answer(int id, pz::shared_ptr<esm::eventsource::IEventSource> source, int status = 0)
    {
        m_answers[id] = std::make_pair(std::move(source), status);
    }
    std::vector<int> RequestedIds() const
    {
        std::vector<int> ids;
        for (const TRequest& r : m_requests)
            ids.push_back(r.id);
        return ids;
    }

    std::map<int, std::pair<pz::shared_ptr<esm::eventsource::IEventSource>, int>> m_answers;
    std::vector<TRequest> m_requests;
};

} // namespace qortest
