#pragma once
// Doubles around the API data sources: an engine live source that may refuse to start, a position
// provider with a scripted improved position and start answer, an API source whose engine
// registrations are journalled (and refused like the engine's when doubled), and makers set on the
// engine seams for a test's scope.
#include "support/DataSourceDoubles.h"

#include <API/DataSource.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <EventSource/DataTypes/Position.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qortest {

// A public record of any kind carrying a number.
class SenseRecord : public qor::sense::IData {
public:
    SenseRecord(qor::sense::EDataType kind, int id) : m_kind(kind), m_id(id) {}
    qor::sense::EDataType getType() const override { return m_kind; }
    const qor::sense::EDataType m_kind;
    const int m_id;
};

inline std::shared_ptr<qor::sense::IData> MakeSenseRecord(qor::sense::EDataType kind, int id)
{
    return std::make_shared<SenseRecord>(kind, id);
}

class LiveEngineSource : public TestDataSource {
public:
    explicit LiveEngineSource(bool starts = true)
        : TestDataSource({esm::datatypes::DT_Position, esm::datatypes::DT_DeviceAcceleration}), m_starts(starts)
    {
    }
    int GetDataSourceType() override { return 0; }
    bool StartSource() override
    {
        ++m_startCalls;
        return m_starts;
    }
    const bool m_starts;
    int m_startCalls = 0;
};

class FakeSenseProvider : public esm::newdp::IPositionProvider {
public:
    explicit FakeSenseProvider(pz::shared_ptr<esm::datasource::IDataSource> engine = {}, int start = 0)
        : m_engine(std::move(engine)), m_startAnswer(start)
    {
    }
    int GetType() const override { return 0; }
    int Start() override
    {
        ++m_startCalls;
        return m_startAnswer;
    }
    int Stop() override { return 0; }
    int AttachPlannedRoute(pz::shared_ptr<esm::datatypes::IRouteObject>) override { return 0; }
    pz::shared_ptr<esm::datatypes::IData> GetRawData(esm::datatypes::EDataType) const override { return {}; }
    // The scripted position once, then nothing new.
    std::pair<pz::shared_ptr<esm::datatypes::IPosition>, bool> GetImprovedPosition() override
    {
        std::pair<pz::shared_ptr<esm::datatypes::IPosition>, bool> answer(m_improved, m_new);
        m_new = false;
        return answer;
    }
    pz::shared_ptr<esm::datatypes::IData> GetMountInformation() const override { return {}; }
    pz::shared_ptr<esm::datasource::IDataSource> GetDataSource() const override { return m_engine; }
    pz::shared_ptr<esm::datasource::IPlaybackDataSource> GetPlaybackDataSource() const override { return {}; }
    pz::shared_ptr<esm::eventsource::IEventSource> GetSFEventSource() const override { return {}; }
    pz::shared_ptr<esm::eventsource::IEventSource> GetMMEventSource() const override { return {}; }

    pz::shared_ptr<esm::datasource::IDataSource> m_engine;
    int m_startAnswer;
    int m_startCalls = 0;
    pz::shared_ptr<esm::datatypes::IPosition> m_improved;
    bool m_new = false;
};

// An initialised API source over a provider, offering the kinds given. Its engine registrations
// behave as the engine's: a second registration of a kind is refused with -5, removing one that
// is not there with -11.
class ProbeSenseSource : public qorImpl::SenseDataSource {
public:
    explicit ProbeSenseSource(std::set<int> available = {0, 3, 8})
        : m_available(std::move(available)), m_provider(pz::make_shared<FakeSenseProvider>())
    {
        m_positionProvider = m_provider;
    }
    bool isDataTypeAvailable(qor::sense::EDataType kind) const override { return m_available.count(int(kind)) != 0; }
    // Both give the other threads a turn first, as the engine's own locking does.
    int AddProxyListener(qor::sense::EDataType kind, const qor::List<qor::Parameter>& parameters) override
    {
        std::this_thread::yield();
        std::lock_guard<std::mutex> hold(m_lock);
        m_journal.push_back("add " + std::to_string(int(kind)));
        m_parameters = parameters.getConst();
        if (m_refuseAdd)
            return m_refuseAdd;
        return m_engine.insert(int(kind)).second ? 0 : -5;
    }
    int RemoveProxyListener(qor::sense::EDataType kind) override
    {
        std::this_thread::yield();
        std::lock_guard<std::mutex> hold(m_lock);
        m_journal.push_back("remove " + std::to_string(int(kind)));
        return m_engine.erase(int(kind)) ? 0 : -11;
    }
    std::shared_ptr<qor::sense::IData> GetEsmLatestData(qor::sense::EDataType) const override { return nullptr; }

    bool HasEngineRegistration(int kind)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_engine.count(kind) != 0;
    }
    size_t CountOf(qor::sense::EDataType kind) const
    {
        const auto listeners = GetListeners();
        const auto entry = listeners.find(kind);
        return entry == listeners.end() ? 0 : entry->second.size();
    }

    const std::set<int> m_available;
    const pz::shared_ptr<FakeSenseProvider> m_provider;
    std::mutex m_lock;
    std::vector<std::string> m_journal;
    std::set<int> m_engine;
    const void* m_parameters = nullptr;
    int m_refuseAdd = 0;
};

// A maker on a seam for the scope.
template <class Seam> class ScopedSeam {
public:
    explicit ScopedSeam(typename Seam::TMaker maker) { Seam::SetMaker(std::move(maker)); }
    ~ScopedSeam() { Seam::RemoveMaker(); }
    ScopedSeam(const ScopedSeam&) = delete;
    ScopedSeam& operator=(const ScopedSeam&) = delete;
};

} // namespace qortest
