#pragma once
// Doubles around the position service: an API source of a chosen provider type and source type
// that delivers records on demand and tells whether the service listens to it, public position
// records, a journalling position listener and an event source manager that journals suspension.
#include "support/SenseSourceDoubles.h"

#include <API/Position.h>
#include <API/PositionService.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <EventSource/EventSourceManager/IEventSourceManager.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qortest {

// A public position (kind 8) or improved position (kind 9).
class ApiPosition : public qor::sense::IPosition {
public:
    ApiPosition(qor::sense::EDataType kind, double lat, double lon) : m_kind(kind), m_lat(lat), m_lon(lon) {}
    qor::sense::EDataType getType() const override { return m_kind; }
    double getLatitude() const override { return m_lat; }
    double getLongitude() const override { return m_lon; }
    double getAltitude() const override { return 0; }
    double getCourse() const override { return 0; }
    double getHorizontalAccuracy() const override { return 0; }
    int getFixQuality() const override { return 3; }
    bool hasAltitude() const override { return false; }

    const qor::sense::EDataType m_kind;
    const double m_lat, m_lon;
};

inline std::shared_ptr<qor::sense::IData> MakeApiPosition(qor::sense::EDataType kind, double lat, double lon = 0.0)
{
    return std::make_shared<ApiPosition>(kind, lat, lon);
}

// A provider of a given type (0 live, 1 playback, 2 simulation).
class TypedSenseProvider : public FakeSenseProvider {
public:
    explicit TypedSenseProvider(int type) : m_type(type) {}
    int GetType() const override { return m_type; }
    const int m_type;
};

// An initialised API source over a provider of the type given; its source type is 1 (live) or 2
// (playback); its latest records are what the test sets.
class StackSource : public ProbeSenseSource {
public:
    StackSource(int providerType, int sourceType)
        : m_typed(pz::make_shared<TypedSenseProvider>(providerType)), m_sourceType(sourceType)
    {
        m_positionProvider = m_typed;
    }
    static std::shared_ptr<StackSource> Live() { return std::make_shared<StackSource>(0, 1); }
    static std::shared_ptr<StackSource> Recording() { return std::make_shared<StackSource>(1, 2); }
    static std::shared_ptr<StackSource> Simulation() { return std::make_shared<StackSource>(2, 2); }

    int getDataSourceType() const override { return m_sourceType; }
    std::shared_ptr<qor::sense::IData> getLatestData(qor::sense::EDataType kind) const override
    {
        const auto found = m_latest.find(kind);
        return found == m_latest.end() ? nullptr : found->second;
    }
    qor::Listener<qor::sense::IPlayback> getPlayback() override { return m_playback; }

    // data to the source's listeners of its kind, on the calling thread.
    void Deliver(const std::shared_ptr<qor::sense::IData>& data)
    {
        NotifyListeners(&qorImpl::SenseDataSourceListener::OnNewData, data->getType(), weak_from_this(), data);
    }
    // The kinds (8, 9) for which listener is registered here.
    std::vector<int> KindsOf(const void* listener) const
    {
        std::vector<int> kinds;
        for (const auto& entry : GetListeners())
            for (const auto& wrapper : entry.second)
                if (wrapper.GetListener().getUid() == listener)
                    kinds.push_back(int(entry.first));
        return kinds;
    }

    const pz::shared_ptr<TypedSenseProvider> m_typed;
    const int m_sourceType;
    std::map<qor::sense::EDataType, std::shared_ptr<qor::sense::IData>> m_latest;
    qor::Listener<qor::sense::IPlayback> m_playback;
};

// Journals "name kind lat" of every position it hears; onCall runs inside each call.
class PositionJournal : public qor::IPositionListener {
public:
    PositionJournal(std::vector<std::string>& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void onNewPosition(std::weak_ptr<qor::sense::IDataSource> source, std::shared_ptr<qor::sense::IPosition> position) override
    {
        m_from = source.lock();
        m_journal.push_back(m_name + " " + std::to_string(int(position->getType())) + " " +
                            std::to_string(int(position->getLatitude())));
        if (m_onCall)
            m_onCall();
    }
    std::vector<std::string>& m_journal;
    const std::string m_name;
    std::shared_ptr<qor::sense::IDataSource> m_from;
    std::function<void()> m_onCall;
};

// Journals Suspend and Resume.
class JournalEventSourceManager : public esm::eventsource::IEventSourceManager {
public:
    PResult GetEventSource(esm::eventsource::EEventSourceID, pz::shared_ptr<esm::datasource::IDataSource>) override
    {
        return PResult(pz::shared_ptr<esm::eventsource::IEventSource>(), 3);
    }
    PCatalogue GetAvailableEventSources() override { return PCatalogue(); }
    void Suspend() override { m_calls.push_back("suspend"); }
    void Resume() override { m_calls.push_back("resume"); }
    std::vector<std::string> m_calls;
};

// The service with its event source manager in reach.
class OpenPositionService : public qorImpl::CPositionService {
public:
    using qorImpl::CPositionService::m_defaultTracker;
    using qorImpl::CPositionService::m_eventSourceManager;
    const void* SelfUid() const { return static_cast<const qor::sense::IDataSourceListener*>(this); }
};

} // namespace qortest
