// The live data source: over the base manager only the route, and over a test device port one
// sensor listener per kind while playing, the position filter of provider 2, interruptions and
// the sensors' preferences.
#include <EventSource/DataSource/LiveDataSource.h>

#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/LiveSensors/CameraSensor.h>
#include <support/DataSourceDoubles.h>
#include <support/FakeSdkFixture.h>
#include <support/LiveSensorsPort.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {
namespace LiveDataSource_test {

using namespace esm::datasource;
using namespace esm::livesensors;
using esm::datatypes::EDataType;
using qortest::JournalListener;
using qortest::PortSensor;
using qortest::PortSensorsManager;
using Journal = std::vector<std::string>;

EDataType Kind(int kind) { return static_cast<EDataType>(kind); }

class LiveDataSourceTest : public qortest::FakeSdkTest {
protected:
    void TearDown() override
    {
        m_source.reset();
        m_position.reset();
        m_camera.reset();
        m_port.reset();
        qorImpl::PermissionsHelperImpl::ReleaseInstance();
        FakeSdkTest::TearDown();
    }
    pz::shared_ptr<JournalListener> Listener(const char* name)
    {
        return pz::make_shared<JournalListener>(name, &m_journal);
    }
    int Add(LiveDataSource& source, const pz::shared_ptr<JournalListener>& listener, int kind)
    {
        return source.AddListener(listener, Kind(kind), qor::List<qor::Parameter>());
    }
    // A port with a position and a camera sensor, and a source over it.
    void MakePort()
    {
        m_port = pz::make_shared<PortSensorsManager>(std::initializer_list<ESensorType>{SensorLocation, SensorCamera});
        m_position = m_port->Provide(SensorLocation);
        m_camera = m_port->Provide(SensorCamera);
        m_source = pz::make_shared<LiveDataSource>(m_port);
    }

    // A new port and source, playing with one listener "a" of kind.
    pz::shared_ptr<JournalListener> PlayWithListener(int kind)
    {
        MakePort();
        m_journal.clear();
        auto a = Listener("a");
        EXPECT_EQ(Add(*m_source, a, kind), 0);
        EXPECT_TRUE(m_source->StartSource());
        return a;
    }

    Journal m_journal;
    pz::shared_ptr<PortSensorsManager> m_port;
    pz::shared_ptr<PortSensor> m_position;
    pz::shared_ptr<PortSensor> m_camera;
    pz::shared_ptr<LiveDataSource> m_source;
};

TEST_F(LiveDataSourceTest, OverTheBaseManagerOnlyTheRouteIsCarried)
{
    auto source = pz::make_shared<LiveDataSource>(pz::make_shared<SensorsManager>());
    const pz::vector<EDataType>& kinds = source->GetAvailableDataTypes();
    EXPECT_EQ(std::vector<EDataType>(kinds.begin(), kinds.end()), (std::vector<EDataType>{Kind(17)}));
    auto listener = Listener("a");
    EXPECT_EQ(Add(*source, listener, 1), 2);
    EXPECT_EQ(source->GetState(), Stopped);
    EXPECT_FALSE(source->StopSource());
    EXPECT_TRUE(source->StartSource());
    EXPECT_EQ(source->GetState(), Playing);
    EXPECT_FALSE(source->StartSource());
    EXPECT_EQ(Add(*source, listener, 0), 0);
    EXPECT_FALSE(source->GetSensorListener(Kind(0)));
    EXPECT_EQ(Add(*source, listener, 17), 0);
    auto route = pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, 5);
    source->SetRoute(route);
    EXPECT_EQ(source->GetLatestData(Kind(17)).get(), static_cast<esm::datatypes::IData*>(route.get()));
    // Registered for no kind when the source started: no status.
    EXPECT_EQ(m_journal, (Journal{"a:data:17"}));
    EXPECT_TRUE(source->StopSource());
    EXPECT_EQ(source->GetState(), Stopped);

    for (int kind = -1; kind <= 21; ++kind) {
        EXPECT_STREQ(source->GetDataTypeDescription(Kind(kind)).GetString(), "yes") << kind;
    }
    EXPECT_EQ(source->GetDataSourceType(), 0);
    EXPECT_FALSE(source->PauseSource());
    EXPECT_FALSE(source->ResumeSource());
    const int64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
    EXPECT_NEAR(static_cast<double>(source->GetCurrentTimestampInMillis()), static_cast<double>(now), 2000.0);
    EXPECT_EQ(source->SetPreferences(Kind(1), qor::List<qor::Parameter>()), 2);
    EXPECT_EQ(source->GetPreferences(Kind(1))->GetCount(), 0);
}

TEST_F(LiveDataSourceTest, ListenersAttachTheirKindsSensorOnceWhilePlaying)
{
    MakePort();
    auto a = Listener("a");
    auto b = Listener("b");
    ASSERT_EQ(Add(*m_source, a, 1), 0);
    EXPECT_FALSE(m_source->GetSensorListener(Kind(1)));
    EXPECT_EQ(m_position->LiveRegistrations(), 0);
    ASSERT_TRUE(m_source->StartSource());
    pz::shared_ptr<SensorListenerImpl> attached = m_source->GetSensorListener(Kind(1));
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->GetSensor().get(), static_cast<ISensor*>(m_position.get()));
    EXPECT_EQ(m_position->LiveRegistrations(), 1);
    ASSERT_EQ(Add(*m_source, b, 1), 0);
    EXPECT_EQ(m_source->GetSensorListener(Kind(1)).get(), attached.get());
    EXPECT_EQ(m_position->LiveRegistrations(), 1);
    attached.reset();

    ASSERT_EQ(m_source->RemoveListener(a.get(), Kind(1)), 0);
    EXPECT_TRUE(m_source->GetSensorListener(Kind(1)));
    ASSERT_EQ(m_source->RemoveListener(b.get(), Kind(1)), 0);
    EXPECT_FALSE(m_source->GetSensorListener(Kind(1)));
    EXPECT_EQ(m_position->LiveRegistrations(), 0);

    // Added while playing: attached at once.
    ASSERT_EQ(Add(*m_source, a, 12), 0);
    pz::shared_ptr<SensorListenerImpl> camera = m_source->GetSensorListener(Kind(12));
    ASSERT_TRUE(camera);
    EXPECT_NE(dynamic_cast<CameraWrap*>(camera->GetSensor().get()), nullptr);
    EXPECT_EQ(m_camera->LiveRegistrations(), 1);
    camera.reset();
    ASSERT_EQ(Add(*m_source, b, 1), 0);
    EXPECT_TRUE(m_source->StopSource());
    EXPECT_FALSE(m_source->GetSensorListener(Kind(1)));
    EXPECT_FALSE(m_source->GetSensorListener(Kind(12)));
    EXPECT_EQ(m_position->LiveRegistrations(), 0);
    EXPECT_EQ(m_camera->LiveRegistrations(), 0);
}

TEST_F(LiveDataSourceTest, DeadListenersKeepTheSensorUntilTheNextStop)
{
    auto a = PlayWithListener(1);
    ASSERT_EQ(m_source->GetState(), Playing);
    a.reset();
    m_position->FromPortThread([](PortSensor& port) { port.Sample(qortest::PositionRecord(10, 1)); });
    EXPECT_TRUE(m_source->GetSensorListener(Kind(1)));
    ASSERT_TRUE(m_source->StopSource());
    EXPECT_FALSE(m_source->GetSensorListener(Kind(1)));
    // The registry still has the kind: the next start attaches it again.
    ASSERT_TRUE(m_source->StartSource());
    EXPECT_TRUE(m_source->GetSensorListener(Kind(1)));
}

TEST_F(LiveDataSourceTest, SamplesFromThePortsThreadBecomeTheLatestRecordAndAreAnnounced)
{
    auto a = PlayWithListener(1);
    ASSERT_EQ(m_source->GetState(), Playing);
    const pz::shared_ptr<esm::datatypes::IData> record = qortest::PositionRecord(1000, 1);
    m_position->FromPortThread([&](PortSensor& port) { port.Sample(record); });
    EXPECT_EQ(m_source->GetLatestData(Kind(1)).get(), record.get());
    EXPECT_EQ(m_journal, (Journal{"a:status:0", "a:data:1"}));
    EXPECT_EQ(a->m_pLastSource, static_cast<IDataSource*>(m_source.get()));
}

TEST_F(LiveDataSourceTest, ProviderTwoGivesWayToAProviderOnePositionForThirtySeconds)
{
    struct Case {
        const char* name;
        int heldProvider; // 0: nothing held
        long heldAt;
        int provider;
        long at;
        bool stored;
    };
    const Case cases[] = {
        {"younger than 30 s", 1, 1000, 2, 1000 + 29999, false},
        {"the same instant", 1, 1000, 2, 1000, false},
        {"30 s after", 1, 1000, 2, 1000 + 30000, true},
        {"nothing held", 0, 0, 2, 5, true},
        {"held by provider 3", 3, 1000, 2, 1001, true},
        {"held by provider 2", 2, 1000, 2, 1001, true},
        {"provider 1 itself", 1, 1000, 1, 1001, true},
        {"provider 3", 1, 1000, 3, 1001, true},
        {"provider 0", 1, 1000, 0, 1001, true},
    };
    for (const Case& c : cases) {
        auto a = PlayWithListener(1);
        if (c.heldProvider) {
            m_position->Sample(qortest::PositionRecord(c.heldAt, c.heldProvider));
        }
        m_journal.clear();
        const pz::shared_ptr<esm::datatypes::IData> record = qortest::PositionRecord(c.at, c.provider);
        m_position->Sample(record);
        EXPECT_EQ(m_source->GetLatestData(Kind(1)).get() == record.get(), c.stored) << c.name;
        EXPECT_EQ(m_journal, c.stored ? Journal{"a:data:1"} : Journal{}) << c.name;
    }
}

TEST_F(LiveDataSourceTest, TheFilterReadsTheHeldPositionThroughItsModifier)
{
    auto a = PlayWithListener(1);
    ASSERT_EQ(m_source->GetState(), Playing);
    m_position->Sample(qortest::PositionRecord(1000, 2));
    // Reads present the provider-2 record as provider 1: the next provider-2 sample gives way.
    m_source->SetDataModifiers(Kind(1), [](pz::shared_ptr<esm::datatypes::IData> held) {
        return qortest::PositionRecord(held->GetAcquisitionTimestamp(), 1);
    });
    const pz::shared_ptr<esm::datatypes::IData> record = qortest::PositionRecord(2000, 2);
    m_position->Sample(record);
    m_source->SetDataModifiers(Kind(1), PDataModifier());
    EXPECT_EQ(m_source->GetLatestData(Kind(1))->GetAcquisitionTimestamp(), 1000);
}

TEST_F(LiveDataSourceTest, InterruptionsReachTheKindsListenersWithTheConvertedReason)
{
    MakePort();
    auto a = Listener("a");
    auto b = Listener("b");
    ASSERT_EQ(Add(*m_source, a, 12), 0);
    ASSERT_EQ(Add(*m_source, b, 1), 0);
    ASSERT_TRUE(m_source->StartSource());
    m_journal.clear();
    m_camera->FromPortThread([](PortSensor& port) {
        port.ReportInterruption(11, true);
        port.ReportInterruption(3, false);
    });
    EXPECT_EQ(m_journal, (Journal{"a:interruption:12,6,1", "a:interruption:12,3,0"}));
}

TEST_F(LiveDataSourceTest, PreferencesGoToTheKindsSensor)
{
    MakePort();
    auto a = Listener("a");
    ASSERT_EQ(Add(*m_source, a, 1), 0);
    EXPECT_EQ(m_source->SetPreferences(Kind(1), qor::List<qor::Parameter>()), 2);
    ASSERT_TRUE(m_source->StartSource());
    qor::List<qor::Parameter> preferences;
    preferences.push_back(qor::Parameter(qor::String("rate"), qor::String("10")));
    EXPECT_EQ(m_source->SetPreferences(Kind(1), preferences), 0);
    EXPECT_EQ(m_source->GetPreferences(Kind(1)).getConst(), preferences.getConst());
    m_position->ReportState(2);
    m_position->RefuseStarts(9);
    EXPECT_EQ(m_source->SetPreferences(Kind(1), qor::List<qor::Parameter>()), 9);
    EXPECT_EQ(m_source->GetPreferences(Kind(1)).getConst(), preferences.getConst());
    EXPECT_EQ(m_source->GetPreferences(Kind(12))->GetCount(), 0);
}

TEST_F(LiveDataSourceTest, ASourceGoneBeforeItsSensorsSampleIsNotTouched)
{
    auto a = PlayWithListener(1);
    ASSERT_EQ(m_source->GetState(), Playing);
    pz::shared_ptr<SensorListenerImpl> kept = m_source->GetSensorListener(Kind(1));
    m_source.reset();
    m_position->Sample(qortest::PositionRecord(5, 1));
    m_position->ReportInterruption(1, true);
    EXPECT_EQ(m_journal, (Journal{"a:status:0"}));
    kept.reset();
    EXPECT_EQ(m_position->LiveRegistrations(), 0);
}

} // namespace LiveDataSource_test
} // namespace
