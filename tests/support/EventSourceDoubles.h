#pragma once
// Small parts of an event-source graph for tests and benchmarks: a data source that describes its
// kinds, an input event source whose latest records and produced kinds a test sets, and a
// listener that journals what it is told.
#include <EventSource/EventSources/EventSource.h>

#include <support/DataSourceDoubles.h>
#include <support/PlatformFixture.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qortest {

// The kind numbers of a list, for comparisons.
inline std::vector<int> KindNumbers(const pz::vector<esm::datatypes::EDataType>& kinds)
{
    return std::vector<int>(kinds.begin(), kinds.end());
}

// Kind k is described "kind<k>"; the route (17) and kinds never offered too.
class DescribedDataSource : public TestDataSource {
public:
    explicit DescribedDataSource(const pz::vector<esm::datatypes::EDataType>& available = {}) : TestDataSource(available)
    {
    }
    pz::StringA GetDataTypeDescription(esm::datatypes::EDataType kind) override
    {
        return pz::StringA(("kind" + std::to_string(static_cast<int>(kind))).c_str());
    }
    // Refuses every registration with this result when non-zero.
    int m_refuseRegistrations = 0;
    int AddListener(pz::weak_ptr<esm::datasource::IDataSourceListener> listener, esm::datatypes::EDataType kind,
                    const esm::datasource::PParameters& parameters) override
    {
        if (m_refuseRegistrations)
            return m_refuseRegistrations;
        return TestDataSource::AddListener(std::move(listener), kind, parameters);
    }
    // Journals each removal: the base keeps a dead registration, so only the call shows that a
    // listener unregistered while it was being destroyed.
    int RemoveListener(esm::datasource::IDataSourceListener* listener, esm::datatypes::EDataType kind) override
    {
        m_removed.push_back({listener, kind});
        return TestDataSource::RemoveListener(listener, kind);
    }
    std::vector<std::pair<esm::datasource::IDataSourceListener*, esm::datatypes::EDataType>> m_removed;
};

// An input of a composite: produces the kinds a test lists and answers the records it puts, each
// in the slot the test names (so a record may carry another kind than its slot's).
class InputEventSource : public esm::eventsource::EventSource {
public:
    InputEventSource(pz::shared_ptr<esm::datasource::IDataSource> dataSource, const std::string& description,
                     const std::vector<int>& kinds)
        : EventSource(static_cast<esm::eventsource::EEventSourceID>(0), std::move(dataSource), 0)
    {
        PProducedDataTypes produced;
        for (int kind : kinds)
            produced.push_back(pz::pair<esm::datatypes::EDataType, pz::StringA>(
                static_cast<esm::datatypes::EDataType>(kind),
                pz::StringA((description + "/" + std::to_string(kind)).c_str())));
        m_metadata.SetProducedDataTypesWithDescription(produced);
        m_metadata.SetDescription(pz::StringA(description.c_str()));
    }
    void OnNewData(esm::datasource::IDataSource*, esm::datatypes::EDataType) override {}
    int Init() override { return 2; }
    void UpdateState() override {}

    void Put(int slot, pz::shared_ptr<esm::datatypes::IData> record)
    {
        pz::ThreadSyncLock lock(m_dataLock);
        m_latestData[slot] = std::move(record);
    }
    void Put(pz::shared_ptr<esm::datatypes::IData> record)
    {
        const int slot = record->GetType();
        Put(slot, std::move(record));
    }
};

// Appends "call:args" per call; the hook runs inside OnNewOutputData.
class JournalEventListener : public esm::eventsource::IEventSourceListener {
public:
    void OnNewOutputData(esm::eventsource::IEventSource* source, esm::datatypes::EDataType kind) override
    {
        m_journal.push_back("data:" + std::to_string(static_cast<int>(kind)));
        if (m_onNewData)
            m_onNewData(source, kind);
    }
    void OnInputDataSourcePlayingStatusChanged(esm::datasource::EPlayingStatus status) override
    {
        m_journal.push_back("status:" + std::to_string(static_cast<int>(status)));
    }
    void OnOutputDataTypeInterruption(esm::datatypes::EDataType kind, esm::datasource::EDataInterruptionReason reason,
                                      bool flag) override
    {
        m_journal.push_back("interruption:" + std::to_string(static_cast<int>(kind)) + "," +
                            std::to_string(static_cast<int>(reason)) + "," + (flag ? "1" : "0"));
    }
    void OnOutputDataProgressChanged(int progress) override
    {
        m_journal.push_back("progress:" + std::to_string(progress));
    }

    std::vector<std::string> m_journal;
    std::function<void(esm::eventsource::IEventSource*, esm::datatypes::EDataType)> m_onNewData;
};

inline pz::weak_ptr<esm::eventsource::IEventSourceListener> WeakListener(
    const pz::shared_ptr<esm::eventsource::IEventSourceListener>& listener)
{
    return pz::weak_ptr<esm::eventsource::IEventSourceListener>(listener);
}

// A playing data source of kinds 1, 13 and 14 for the composites of a test, inputs over it and a
// journalling listener for the source under test.
class PlayingGraphTest : public PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_data = pz::make_shared<DescribedDataSource>(pz::vector<esm::datatypes::EDataType>{
            esm::datatypes::DT_Position, esm::datatypes::DT_Compass, esm::datatypes::DT_MountInformation});
        ASSERT_TRUE(m_data->DoTransition(esm::datasource::DataSource::Start));
        m_listener = pz::make_shared<JournalEventListener>();
    }
    void TearDown() override
    {
        m_listener.reset();
        m_data.reset();
        PlatformTest::TearDown();
    }
    pz::shared_ptr<InputEventSource> Input(const std::string& description, const std::vector<int>& kinds)
    {
        return pz::make_shared<InputEventSource>(m_data, description, kinds);
    }
    // Initialises source (expecting 2) and registers the journalling listener on it.
    template <class T> pz::shared_ptr<T> Ready(pz::shared_ptr<T> source)
    {
        EXPECT_EQ(source->Init(), 2);
        EXPECT_EQ(source->AddListener(WeakListener(m_listener)), 0);
        return source;
    }

    pz::shared_ptr<DescribedDataSource> m_data;
    pz::shared_ptr<JournalEventListener> m_listener;
};

} // namespace qortest
