#include "support/DataSourceDoubles.h"
#include "support/FakeSdkFixture.h"
#include "support/PlatformFixture.h"
#include "support/SenseKindLists.h"

#include <API/Position.h>
#include <Engine/ApiImpl/DataSourceAdapter.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/ExternalDataSource.h>
#include <EventSource/DataTypes/Position.h>
#include <EventSource/ExternalSensorData.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace DataSourceAdapter_test {

using qorImpl::DataSourceAdapter;
using qorImpl::ExternalDataSource;
namespace sense = qor::sense;
namespace dt = esm::datatypes;
using TListener = qor::Listener<sense::IDataSourceListener>;
using Strings = std::vector<std::string>;

std::vector<int> Ints(const pz::vector<dt::EDataType>& kinds)
{
    std::vector<int> out;
    for (const dt::EDataType kind : kinds)
        out.push_back(int(kind));
    return out;
}

size_t SizeOf(const esm::datasource::PParameters& list)
{
    return list.getConst() ? list.getConst()->ToStd().size() : 0;
}

std::shared_ptr<sense::IData> Position(int64_t time, double latitude = 48.5)
{
    return std::make_shared<ExternalPosition>(time, latitude, 11.25, 500.0, 90.0, 12.0, 1.0, 5.0, 8.0, 2.0);
}

// A record of any kind with an acquisition time.
class Timed : public sense::IData {
public:
    Timed(sense::EDataType kind, int64_t time) : m_kind(kind), m_time(time) {}
    sense::EDataType getType() const override { return m_kind; }
    int64_t getAcquisitionTimestamp() const override { return m_time; }
    const sense::EDataType m_kind;
    const int64_t m_time;
};

// An application source with scripted answers that journals the registrations it is asked for
// and keeps the last listener handle it was given.
class ScriptedSource : public ExternalDataSource {
public:
    explicit ScriptedSource(const qor::List<sense::EDataType>& kinds) : ExternalDataSource(kinds) {}
    int start() override { return ExternalDataSource::start(), m_controlAnswer; }
    int stop() override { return ExternalDataSource::stop(), m_controlAnswer; }
    int getDataSourceType() const override { return m_type; }
    qor::String getDataTypeDescription(sense::EDataType kind) const override
    {
        m_journal.push_back("description " + std::to_string(int(kind)));
        return qor::String(m_description.c_str());
    }
    std::shared_ptr<std::map<qor::String, qor::String>> getConfiguration(sense::EDataType kind) const override
    {
        m_journal.push_back("configuration " + std::to_string(int(kind)));
        return m_configuration;
    }
    int setPreferences(sense::EDataType kind, const qor::List<qor::Parameter>& parameters) override
    {
        m_journal.push_back("preferences " + std::to_string(int(kind)));
        m_parameters = parameters.getConst();
        return m_preferencesAnswer;
    }
    int addListener(TListener listener, sense::EDataType kind, const qor::List<qor::Parameter>& parameters,
                    bool direct) override
    {
        m_handle = listener;
        const int answer = ExternalDataSource::addListener(listener, kind, parameters, direct);
        m_journal.push_back("add " + std::to_string(int(kind)) + (direct ? " direct" : "") + " -> " +
                            std::to_string(answer));
        return answer;
    }
    int removeListener(TListener listener, sense::EDataType kind) override
    {
        const int answer = ExternalDataSource::removeListener(listener, kind);
        m_journal.push_back("remove " + std::to_string(int(kind)) + " -> " + std::to_string(answer));
        return answer;
    }
    void removeListener(TListener listener) override
    {
        m_journal.push_back("remove all");
        ExternalDataSource::removeListener(listener);
    }

    int m_controlAnswer = 0;
    int m_type = 1;
    int m_preferencesAnswer = 0;
    std::string m_description = "Position";
    std::shared_ptr<std::map<qor::String, qor::String>> m_configuration;
    mutable Strings m_journal;
    const void* m_parameters = nullptr;
    TListener m_handle;
};

class Adapter : public qortest::FakeSdkTest {
protected:
    std::shared_ptr<ScriptedSource> Scripted(std::initializer_list<int> kinds = {8, 5})
    {
        auto source = std::make_shared<ScriptedSource>(qortest::SenseKinds(kinds));
        source->start();
        return source;
    }
    pz::shared_ptr<qortest::JournalListener> Listener(const std::string& name)
    {
        return pz::make_shared<qortest::JournalListener>(name, &m_journal);
    }
    Strings m_journal;
};

TEST_F(Adapter, ConvertToEsmTypeFollowsTheKindTable)
{
    const struct {
        std::initializer_list<int> kinds;
        std::vector<int> engine;
    } cases[] = {
        {{8, 9, 5}, {1, 13}},
        {{8, 8}, {1, 1}},
        {{9, 12, 14, -1}, {}},
        {{0, 1, 2, 3, 4, 6, 7, 10, 11, 13}, {2, 10, 7, 9, 12, 6, 8, 3, 11, 14}},
    };
    for (const auto& c : cases) {
        const pz::vector<dt::EDataType> engine = qorImpl::ConvertToEsmType(qortest::SenseKinds(c.kinds));
        EXPECT_EQ(Ints(engine), c.engine);
        EXPECT_FALSE(engine.is_alloc_failed());
    }
    const qor::List<sense::EDataType> position = qortest::SenseKinds({8});
    pz::vector<dt::EDataType> failed;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        failed = qorImpl::ConvertToEsmType(position);
    }
    EXPECT_TRUE(failed.is_alloc_failed());
    EXPECT_TRUE(failed.empty());
}

TEST_F(Adapter, OverTheApplicationFedSource)
{
    const std::shared_ptr<ExternalDataSource> source = ExternalDataSource::produce(qortest::SenseKinds({8, 9, 5}));
    const pz::shared_ptr<DataSourceAdapter> adapter = DataSourceAdapter::ProduceDataSourceAdapter(source);
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter.get(), adapter->shared_from_this().get());
    EXPECT_TRUE(adapter->IsDataTypeAvailable(dt::DT_Position));
    EXPECT_TRUE(adapter->IsDataTypeAvailable(dt::DT_Compass));
    EXPECT_FALSE(adapter->IsDataTypeAvailable(dt::DT_BatteryInformation));
    EXPECT_EQ(adapter->GetDataSourceType(), 0) << "the source's type 1 is live";
    EXPECT_EQ(adapter->GetState(), esm::datasource::Stopped);
    EXPECT_FALSE(adapter->StartSource()) << "the source answers -4";
    EXPECT_EQ(adapter->GetState(), esm::datasource::Playing);
    EXPECT_FALSE(adapter->StopSource());
    EXPECT_EQ(adapter->GetState(), esm::datasource::Stopped);
    EXPECT_STREQ(adapter->GetDataTypeDescription(dt::DT_Position).GetPtr(), "Position");
    EXPECT_EQ(SizeOf(adapter->GetPreferences(dt::DT_Position)), 0u);
    EXPECT_FALSE(DataSourceAdapter::ProduceDataSourceAdapter(nullptr));
}

TEST_F(Adapter, OperationsGoToTheApplicationSourceWithThePublicKind)
{
    const auto source = Scripted();
    source->m_type = 2;
    source->m_description = u8"Posici\u00f3n";
    source->m_preferencesAnswer = 3;
    const auto adapter = DataSourceAdapter::ProduceDataSourceAdapter(source);
    EXPECT_EQ(adapter->GetDataSourceType(), 1);
    EXPECT_TRUE(adapter->StartSource());
    EXPECT_TRUE(adapter->StopSource());
    source->m_controlAnswer = -35;
    EXPECT_FALSE(adapter->StartSource());
    EXPECT_EQ(std::string(adapter->GetDataTypeDescription(dt::DT_Position).GetPtr()), u8"Posici\u00f3n");
    adapter->GetDataTypeDescription(dt::EDataType(15));
    adapter->GetDataTypeDescription(dt::DT_VehicleAcceleration);
    qor::List<qor::Parameter> parameters;
    parameters.push_back(qor::Parameter(qor::String("k"), qor::String("v")));
    EXPECT_EQ(adapter->SetPreferences(dt::DT_Compass, parameters), 3);
    EXPECT_EQ(source->m_parameters, parameters.getConst());
    EXPECT_EQ(source->m_journal, (Strings{"description 8", "description 14", "description 14", "preferences 5"}));
}

TEST_F(Adapter, PreferencesAreTheConfigurationInKeyOrder)
{
    const auto source = Scripted();
    const auto adapter = DataSourceAdapter::ProduceDataSourceAdapter(source);
    EXPECT_EQ(SizeOf(adapter->GetPreferences(dt::DT_Position)), 0u) << "no configuration";
    source->m_configuration = std::make_shared<std::map<qor::String, qor::String>>();
    (*source->m_configuration)[qor::String("rate")] = qor::String("5");
    (*source->m_configuration)[qor::String("accuracy")] = qor::String("high");
    const esm::datasource::PParameters list = adapter->GetPreferences(dt::DT_Position);
    ASSERT_EQ(SizeOf(list), 2u);
    Strings texts;
    for (const qor::Parameter& parameter : list.getConst()->ToStd()) {
        qor::String value;
        parameter->GetValueAsString(*value.get());
        texts.push_back(parameter->GetKey().ConvertToString(0, -1) + "=" + value->ConvertToString(0, -1));
    }
    EXPECT_EQ(texts, (Strings{"accuracy=high", "rate=5"}));
    EXPECT_EQ(source->m_journal, (Strings{"configuration 8", "configuration 8"}));
}

TEST_F(Adapter, PushedSamplesReachTheEngineListenersOfTheirKindOnThePushingThread)
{
    const auto source = Scripted();
    const auto adapter = DataSourceAdapter::ProduceDataSourceAdapter(source);
    const auto position = Listener("p");
    const auto compass = Listener("c");
    std::thread::id heardOn;
    position->m_onNewData = [&](esm::datasource::IDataSource* from, dt::EDataType kind) {
        heardOn = std::this_thread::get_id();
        EXPECT_EQ(from, static_cast<esm::datasource::IDataSource*>(adapter.get()));
        const auto record = from->GetLatestData(kind);
        ASSERT_TRUE(record);
        EXPECT_DOUBLE_EQ(record->CastPtr<dt::IPosition>()->GetLatitude(), 48.5);
    };
    ASSERT_EQ(adapter->AddListener(position, dt::DT_Position, qortest::UnreadParameters()), 0);
    ASSERT_EQ(adapter->AddListener(compass, dt::DT_Compass, qortest::UnreadParameters()), 0);

    adapter->PushData(nullptr);
    EXPECT_EQ(adapter->GetCurrentTimestampInMillis(), 0);
    EXPECT_TRUE(m_journal.empty());

    // Kind 9 has no engine form: the clock follows it, no listener hears it.
    adapter->PushData(std::make_shared<Timed>(sense::ImprovedPosition, 1000000));
    EXPECT_GE(adapter->GetCurrentTimestampInMillis(), 1000000);
    EXPECT_TRUE(m_journal.empty());

    std::thread([&] { source->pushData(Position(2000000)); }).join();
    EXPECT_EQ(m_journal, (Strings{"p:data:1"}));
    EXPECT_NE(heardOn, std::thread::id());
    EXPECT_NE(heardOn, std::this_thread::get_id());
    const int64 now = adapter->GetCurrentTimestampInMillis();
    EXPECT_GE(now, 2000000);
    EXPECT_LT(now, 2000000 + 60000);
}

TEST_F(Adapter, TheClockAdvancesByTheLowWordsDifference)
{
    const int64 T = 1700000000000;
    const struct {
        int64 acquisition, received, now, expected;
    } cases[] = {
        {0, 5, 900, 0},
        {T, 1000, 1000, T},
        {T, 1000, 1250, T + 250},
        {T, 1000, 900, T - 100},
        {T, 0x1FFFFFFF0ll, 0x200000010ll, T + 0x20},
        {T, 0x17FFFFFFFll, 0x180000001ll, T + 2},
        {T, 0, 0x80000000ll, T - 0x80000000ll},
        {T, 0x100000000ll, 0x17FFFFFFFll, T + 0x7FFFFFFFll},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataSourceAdapter::Extrapolate(c.acquisition, c.received, c.now), c.expected)
            << c.received << " -> " << c.now;
    }
}

TEST_F(Adapter, TheBridgeJoinsOnceByWeakHandleAndTheEngineRegistryAnswers)
{
    const auto source = Scripted();
    auto adapter = DataSourceAdapter::ProduceDataSourceAdapter(source);
    const auto a = Listener("a");
    const auto b = Listener("b");
    EXPECT_EQ(adapter->AddListener(a, dt::DT_Position, qortest::UnreadParameters()), 0);
    const void* const bridge = source->m_handle.getUid();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(adapter->AddListener(b, dt::DT_Position, qortest::UnreadParameters()), 0);
    EXPECT_EQ(source->m_handle.getUid(), bridge) << "one bridge";
    EXPECT_EQ(adapter->AddListener(b, dt::DT_Position, qortest::UnreadParameters()), 3);
    EXPECT_EQ(adapter->AddListener(a, dt::DT_BatteryInformation, qortest::UnreadParameters()), 2);
    EXPECT_EQ(adapter->AddListener(a, dt::EDataType(15), qortest::UnreadParameters()), 2);
    EXPECT_EQ(source->m_journal, (Strings{"preferences 8", "add 8 -> 0", "add 8 -> -5", "add 8 -> -5", "add 3 -> -4", "add 14 -> -4"}));

    source->m_journal.clear();
    adapter.reset();
    EXPECT_EQ(source->m_journal, (Strings{"remove all", "remove 8 -> 0", "remove 5 -> -11"}));
    EXPECT_TRUE(source->m_handle.isEmpty()) << "the source never kept the bridge";
}

TEST_F(Adapter, TheBridgeStaysWhileTheKindHasAnEngineListener)
{
    const auto source = Scripted();
    const auto adapter = DataSourceAdapter::ProduceDataSourceAdapter(source);
    const auto a = Listener("a");
    const auto b = Listener("b");
    ASSERT_EQ(adapter->AddListener(a, dt::DT_Position, qortest::UnreadParameters()), 0);
    ASSERT_EQ(adapter->AddListener(b, dt::DT_Position, qortest::UnreadParameters()), 0);
    source->m_journal.clear();

    EXPECT_EQ(adapter->RemoveListener(a.get(), dt::DT_Position), 0);
    EXPECT_EQ(adapter->RemoveListener(a.get(), dt::DT_Position), 4) << "a refused removal counts nothing";
    source->pushData(Position(1));
    EXPECT_EQ(m_journal, (Strings{"b:data:1"})) << "the other listener keeps hearing the source";

    EXPECT_EQ(adapter->RemoveListener(b.get(), dt::DT_Position), 0);
    EXPECT_EQ(source->m_journal, (Strings{"remove 8 -> 0"}));
    source->pushData(Position(2));
    EXPECT_EQ(m_journal.size(), 1u);

    // The engine hands a new listener the latest record at once, then the next push.
    EXPECT_EQ(adapter->AddListener(a, dt::DT_Position, qortest::UnreadParameters()), 0);
    source->pushData(Position(3));
    EXPECT_EQ(m_journal, (Strings{"b:data:1", "a:data:1", "a:data:1"}));
}

TEST_F(Adapter, BridgeCallbacksReachTheEngineNotificationsAndNothingOnceTheAdapterIsGone)
{
    const auto source = Scripted();
    auto adapter = DataSourceAdapter::ProduceDataSourceAdapter(source);
    const auto a = Listener("a");
    ASSERT_EQ(adapter->AddListener(a, dt::DT_Position, qortest::UnreadParameters()), 0);
    std::shared_ptr<sense::IDataSourceListener> bridge;
    ASSERT_TRUE(source->m_handle.getLockedPointer(bridge));

    bridge->onPlayingStatusChanged(sense::Compass, sense::Paused);
    bridge->onPlayingStatusChanged(sense::Position, sense::Playing);
    bridge->onPlayingStatusChanged(sense::Position, sense::Unknown);
    bridge->onDataInterruptionEvent(sense::Position, sense::EDataInterruptionReason(11), true);
    bridge->onDataInterruptionEvent(sense::Position, sense::EDataInterruptionReason(12), false);
    bridge->onDataInterruptionEvent(sense::ImprovedPosition, sense::EDataInterruptionReason(3), true);
    bridge->onProgressChanged(77);
    bridge->onNewData(std::weak_ptr<sense::IDataSource>(source), Position(5));
    EXPECT_EQ(m_journal, (Strings{"a:status:3", "a:status:0", "a:status:4", "a:interruption:1,11,1",
                                  "a:interruption:1,0,0", "a:progress:77", "a:data:1"}));

    m_journal.clear();
    adapter.reset();
    bridge->onNewData(Position(6));
    bridge->onPlayingStatusChanged(sense::Position, sense::Playing);
    bridge->onDataInterruptionEvent(sense::Position, sense::EDataInterruptionReason(1), true);
    bridge->onProgressChanged(1);
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(Adapter, ValueMappings)
{
    const std::map<int, int> statusToEngine = {{-1, 4}, {0, 4}, {1, 4}, {2, 3}, {3, 0}, {4, 4}};
    for (const auto& c : statusToEngine) {
        EXPECT_EQ(int(qorImpl::ToEsmPlayingStatus(sense::EPlayingStatus(c.first))), c.second) << c.first;
    }
    const std::map<int, int> statusToApi = {{-1, 0}, {0, 3}, {1, 0}, {2, 3}, {3, 2}, {4, 1}, {5, 0}, {7, 0}};
    for (const auto& c : statusToApi) {
        EXPECT_EQ(int(qorImpl::ToQorPlayingStatus(esm::datasource::EPlayingStatus(c.first))), c.second) << c.first;
    }
    for (int reason = -1; reason <= 13; ++reason) {
        EXPECT_EQ(int(qorImpl::ToEsmInterruption(sense::EDataInterruptionReason(reason))),
                  reason >= 1 && reason <= 11 ? reason : 0)
            << reason;
        EXPECT_EQ(int(qorImpl::ToQorInterruption(esm::datasource::EDataInterruptionReason(reason))),
                  reason >= 1 && reason <= 9 ? reason : 0)
            << reason;
    }
    const std::map<int, int> sourceType = {{0, 0}, {1, 0}, {2, 1}, {3, 0}};
    for (const auto& c : sourceType) {
        EXPECT_EQ(qorImpl::ToEsmDataSourceType(c.first), c.second) << c.first;
    }
}

} // namespace DataSourceAdapter_test
} // namespace
