#pragma once
// A data source over the common base with its operations for derived sources opened, and a
// listener that records what it is told, for tests and benchmarks of data sources.
#include <EventSource/DataSource/DataSource.h>

#include <API/Parameter.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

// A parameter list reference for operations that pass it on unread: a list handle cannot be made
// without an SDK, and no data source operation of the base looks at it.
inline const esm::datasource::PParameters& UnreadParameters()
{
    alignas(esm::datasource::PParameters) static unsigned char storage[sizeof(esm::datasource::PParameters)];
    return *reinterpret_cast<const esm::datasource::PParameters*>(storage);
}

class TestDataSource : public esm::datasource::DataSource {
public:
    explicit TestDataSource(const pz::vector<esm::datatypes::EDataType>& available = {}) : DataSource(available) {}

    int GetDataSourceType() override { return 7; }
    pz::StringA GetDataTypeDescription(esm::datatypes::EDataType) override { return pz::StringA(); }
    int SetPreferences(esm::datatypes::EDataType, const esm::datasource::PParameters&) override { return 0; }
    // No test reads preferences, and no list can be made without an SDK.
    esm::datasource::PParameters GetPreferences(esm::datatypes::EDataType) override { std::abort(); }
    bool StartSource() override { return true; }
    bool StopSource() override { return true; }
    int64 GetCurrentTimestampInMillis() override { return 0; }

    using DataSource::DoTransition;
    using DataSource::GetDataTypeListeners;
    using DataSource::GetListenersSet;
    using DataSource::GetNumberOfListenerForDataType;
    using DataSource::GetPreviousState;
    using DataSource::NotifyDataInterruptionEvent;
    using DataSource::NotifyNewData;
    using DataSource::NotifyNewProgress;
    using DataSource::NotifyPlayingStatusChanged;
    using DataSource::UpdateData;
};

// Appends one line per call to a shared journal ("name:call:args"); hooks run inside the calls.
class JournalListener : public esm::datasource::IDataSourceListener {
public:
    JournalListener(std::string name, std::vector<std::string>* journal, std::mutex* journalMutex = nullptr)
        : m_name(std::move(name)), m_pJournal(journal), m_pMutex(journalMutex)
    {
    }
    void OnPlayingStatusChanged(esm::datasource::EPlayingStatus status) override
    {
        Write("status:" + std::to_string(status));
    }
    void OnDataInterruptionEvent(esm::datatypes::EDataType kind, esm::datasource::EDataInterruptionReason reason,
                                 bool flag) override
    {
        Write("interruption:" + std::to_string(kind) + "," + std::to_string(reason) + "," + (flag ? "1" : "0"));
    }
    void OnNewData(esm::datasource::IDataSource* source, esm::datatypes::EDataType kind) override
    {
        m_pLastSource = source;
        Write("data:" + std::to_string(kind));
        if (m_onNewData)
            m_onNewData(source, kind);
    }
    void OnProgressChanged(long offset) override
    {
        Write("progress:" + std::to_string(offset));
        if (m_onProgress)
            m_onProgress();
    }

    std::function<void(esm::datasource::IDataSource*, esm::datatypes::EDataType)> m_onNewData;
    std::function<void()> m_onProgress;
    esm::datasource::IDataSource* m_pLastSource = nullptr;

private:
    void Write(const std::string& line)
    {
        std::unique_lock<std::mutex> lock;
        if (m_pMutex)
            lock = std::unique_lock<std::mutex>(*m_pMutex);
        m_pJournal->push_back(m_name + ":" + line);
    }

    std::string m_name;
    std::vector<std::string>* m_pJournal;
    std::mutex* m_pMutex;
};

} // namespace qortest
