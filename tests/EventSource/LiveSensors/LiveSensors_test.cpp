// Live sensors: the table between sensor types and record kinds, the base and a port's manager
// with the process-wide instance and the camera wrapper, and the common sensor's registry,
// starts, preferences, callbacks and deferred starts through the permissions hub.
#include <EventSource/LiveSensors/CameraSensor.h>
#include <EventSource/LiveSensors/SensorsManager.h>

#include <API/Parameter.h>
#include <support/CaptureLog.h>
#include <support/FakeSdkFixture.h>
#include <support/LiveSensorsPort.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace LiveSensors_test {

using namespace esm::livesensors;
using esm::datatypes::EDataType;
using qortest::PortSensor;
using qortest::PortSensorsManager;

EDataType Kind(int kind) { return static_cast<EDataType>(kind); }
ESensorType Type(int type) { return static_cast<ESensorType>(type); }

// Records every call it receives, in order, as text.
class Recorder : public ISensor::Listener {
public:
    void OnNewData(ISensor* sensor) override
    {
        pz::shared_ptr<esm::datatypes::IData> record = sensor->GetData();
        Note("data " + std::to_string(record ? record->GetAcquisitionTimestamp() : -1) + " on " + ThreadName());
    }
    void OnInterruptionEvent(ISensor*, esm::EInterruptionReason reason, bool flag) override
    {
        Note("interruption " + std::to_string(reason) + (flag ? " set" : " clear"));
    }
    void OnConfigurationChanged(ISensor*) override { Note("configuration"); }
    void OnStateChanged(ISensor* sensor, RunningObject::EState state) override
    {
        Note("state " + std::to_string(state) + " read " + std::to_string(sensor->GetSensorState()));
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    std::thread::id m_testThread = std::this_thread::get_id();

private:
    std::string ThreadName() const { return std::this_thread::get_id() == m_testThread ? "test" : "port"; }
    void Note(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

qor::List<qor::Parameter> Preferences(const char* key, const char* value)
{
    qor::List<qor::Parameter> list;
    list.push_back(qor::Parameter(qor::String(key), qor::String(value)));
    return list;
}

// The text of the first parameter of a list, "" for an empty one.
std::string FirstValue(const qor::List<qor::Parameter>& list)
{
    if (!list.getConst() || list->GetCount() == 0)
        return "";
    qor::String value;
    list->GetItem(0)->GetValueAsString(*value.get());
    return value->ConvertToString(0, -1);
}

class LiveSensorsTest : public qortest::FakeSdkTest {
protected:
    // The hub keeps its listeners until the SDK's shut-down releases it, before the platform goes.
    void TearDown() override
    {
        qorImpl::PermissionsHelperImpl::ReleaseInstance();
        FakeSdkTest::TearDown();
    }
    pz::shared_ptr<PortSensor> MakeSensor(int permission = 1)
    {
        pz::shared_ptr<PortSensor> sensor = pz::make_shared<PortSensor>(SensorLocation, esm::datatypes::DT_Position);
        sensor->SetPermission(permission);
        return sensor;
    }
};

TEST(SensorTypeTable, ConvertsTheRowsBothWaysAndLeavesTheOutputOnMisses)
{
    const int rows[][2] = {{1, 1}, {2, 2}, {3, 6}, {4, 3}, {5, 7}, {6, 8}, {7, 9}, {8, 10}, {9, 11}, {10, 12}, {11, 13}};
    for (const auto& row : rows) {
        EDataType kind = Kind(-7);
        ASSERT_TRUE(SensorsManager::convertToEDataType(Type(row[0]), kind)) << row[0];
        EXPECT_EQ(kind, row[1]) << row[0];
        ESensorType type = Type(-7);
        ASSERT_TRUE(SensorsManager::convertToSensorType(Kind(row[1]), type)) << row[1];
        EXPECT_EQ(type, row[0]) << row[1];
    }
    for (int type : {0, 12, -1, 99}) {
        EDataType kind = Kind(-7);
        EXPECT_FALSE(SensorsManager::convertToEDataType(Type(type), kind)) << type;
        EXPECT_EQ(kind, -7) << type;
    }
    for (int kind : {0, 4, 5, 14, 15, 16, 17, -1, 40}) {
        ESensorType type = Type(-7);
        EXPECT_FALSE(SensorsManager::convertToSensorType(Kind(kind), type)) << kind;
        EXPECT_EQ(type, -7) << kind;
    }
}

TEST_F(LiveSensorsTest, TheBaseManagerHasNoSensorForAnyTypeOrKind)
{
    pz::shared_ptr<SensorsManager> manager = pz::make_shared<SensorsManager>();
    EXPECT_TRUE(manager->GetAvailableSensorsTypes().empty());
    EXPECT_TRUE(manager->GetAvailableDataTypes().empty());
    for (int type = -1; type <= 13; ++type) {
        EXPECT_FALSE(manager->GetSensor(Type(type), qor::List<qor::Parameter>())) << type;
        EXPECT_FALSE(manager->GetBasicSensor(Type(type), true, qor::List<qor::Parameter>())) << type;
    }
    for (int kind = -1; kind <= 21; ++kind) {
        EXPECT_FALSE(manager->GetSensor(Kind(kind), qor::List<qor::Parameter>())) << kind;
    }
}

TEST_F(LiveSensorsTest, ThePortsTypesGiveItsKindsInOrderSkippingTypesWithoutOne)
{
    pz::shared_ptr<PortSensorsManager> manager =
        pz::make_shared<PortSensorsManager>(std::initializer_list<ESensorType>{SensorCompass, SensorNone, SensorMagnetometer, SensorLocation});
    const pz::vector<EDataType> kinds = manager->GetAvailableDataTypes();
    EXPECT_EQ(std::vector<EDataType>(kinds.begin(), kinds.end()), (std::vector<EDataType>{Kind(13), Kind(6), Kind(1)}));
}

TEST_F(LiveSensorsTest, TheInstanceIsSharedWhileHeldAndMadeAgainAfterwards)
{
    pz::shared_ptr<SensorsManager> first = SensorsManager::GetInstance();
    ASSERT_TRUE(first);
    EXPECT_EQ(ISensorsManager::GetInstance().get(), first.get());
    const SensorsManager* released = first.get();
    first.reset();
    pz::shared_ptr<SensorsManager> second = SensorsManager::GetInstance();
    ASSERT_TRUE(second);
    // A new object: the old one may have left its address free, so tell them apart by a sensor.
    (void)released;
    pz::shared_ptr<PortSensorsManager> port = pz::make_shared<PortSensorsManager>(std::initializer_list<ESensorType>{SensorLocation});
    PortSensorsManager::Install(port);
    EXPECT_EQ(SensorsManager::GetInstance().get(), port.get());
    port.reset();
    EXPECT_NE(SensorsManager::GetInstance(), nullptr);
}

TEST_F(LiveSensorsTest, TwoThreadsAskingAtOnceShareOneManager)
{
    for (int round = 0; round < 50; ++round) {
        pz::shared_ptr<SensorsManager> a;
        pz::shared_ptr<SensorsManager> b;
        std::thread one([&] { a = SensorsManager::GetInstance(); });
        std::thread two([&] { b = SensorsManager::GetInstance(); });
        one.join();
        two.join();
        ASSERT_EQ(a.get(), b.get()) << round;
    }
}

TEST_F(LiveSensorsTest, TheCameraComesWrappedOncePerCallOverOneSensor)
{
    pz::shared_ptr<PortSensorsManager> manager = pz::make_shared<PortSensorsManager>(std::initializer_list<ESensorType>{SensorCamera});
    pz::shared_ptr<PortSensor> camera = manager->Provide(SensorCamera);
    pz::shared_ptr<ISensor> first = manager->GetSensor(Kind(12), qor::List<qor::Parameter>());
    pz::shared_ptr<ISensor> second = manager->GetSensor(Kind(12), qor::List<qor::Parameter>());
    auto* wrapFirst = dynamic_cast<CameraWrap*>(first.get());
    auto* wrapSecond = dynamic_cast<CameraWrap*>(second.get());
    ASSERT_NE(wrapFirst, nullptr);
    ASSERT_NE(wrapSecond, nullptr);
    EXPECT_NE(wrapFirst, wrapSecond);
    EXPECT_EQ(wrapFirst->GetWrappedSensor().get(), camera.get());
    EXPECT_EQ(wrapSecond->GetWrappedSensor().get(), camera.get());
    // Other types come as the sensor itself.
    pz::shared_ptr<PortSensor> location = manager->Provide(SensorLocation);
    EXPECT_EQ(manager->GetSensor(Kind(1), qor::List<qor::Parameter>()).get(), static_cast<ISensor*>(location.get()));
    first.reset();
    second.reset();
    EXPECT_EQ(manager->GetBasicSensor(SensorCamera, false, qor::List<qor::Parameter>()).get(), camera.get());
}

TEST_F(LiveSensorsTest, TheCameraWrapperStartsWithTheSensorsOwnPreferencesAndForwardsTheRest)
{
    pz::shared_ptr<PortSensorsManager> manager = pz::make_shared<PortSensorsManager>(std::initializer_list<ESensorType>{SensorCamera});
    pz::shared_ptr<PortSensor> camera = manager->Provide(SensorCamera);
    pz::shared_ptr<ISensor> sensor = manager->GetSensor(SensorCamera, qor::List<qor::Parameter>());
    auto* wrap = dynamic_cast<CameraWrap*>(sensor.get());
    ASSERT_NE(wrap, nullptr);
    ASSERT_EQ(wrap->SetPreferences(Preferences("resolution", "720")), 0);
    EXPECT_EQ(FirstValue(camera->GetPreferences()), "720");

    EXPECT_EQ(wrap->Start(), 3); // the sensor's own check: no listener yet
    auto recorder = pz::make_shared<Recorder>();
    EXPECT_EQ(wrap->AddListener(recorder), 0);
    EXPECT_EQ(camera->Registrations(), 1);
    const int starts = camera->Starts();
    EXPECT_EQ(wrap->Start(), 0);
    EXPECT_EQ(camera->Starts(), starts + 1);
    EXPECT_EQ(FirstValue(camera->GetPreferences()), "720");

    EXPECT_EQ(wrap->GetType(), SensorCamera);
    EXPECT_EQ(wrap->GetProducedType(), 12);
    camera->SetPermission(0);
    EXPECT_EQ(wrap->GetPermission(), 0);
    EXPECT_FALSE(wrap->HasPermissions());
    camera->SetPermission(2);
    EXPECT_TRUE(wrap->HasPermissions());
    EXPECT_EQ(wrap->Pause(), 0);
    EXPECT_EQ(wrap->Stop(), 0);
    EXPECT_EQ(camera->Stops(), 2);
    EXPECT_EQ(wrap->Resume(), 0);
    EXPECT_EQ(camera->Starts(), starts + 2);
    camera->ReportState(2);
    EXPECT_EQ(wrap->GetSensorState(), 2);
    const pz::shared_ptr<esm::datatypes::IData> frame = qortest::PositionRecord(5, 1);
    camera->Sample(frame);
    EXPECT_EQ(wrap->GetData().get(), frame.get());
    int answer = -1;
    wrap->RequestPermission([&answer](esm::EPermissionResponse response) { answer = response; });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(wrap->RemoveListener(recorder.get()), 0);
    EXPECT_EQ(camera->Registrations(), 0);
}

TEST_F(LiveSensorsTest, AddingListenersStartsAStoppedSensorAndReportsRepeats)
{
    pz::shared_ptr<PortSensor> sensor = MakeSensor(1);
    EXPECT_EQ(sensor->AddListener(nullptr), -1);
    auto recorder = pz::make_shared<Recorder>();
    EXPECT_EQ(sensor->AddListener(recorder), 0);
    EXPECT_EQ(sensor->Starts(), 1);
    // Stopped still: the repeat starts again and answers the start's result.
    EXPECT_EQ(sensor->AddListener(recorder), 0);
    EXPECT_EQ(sensor->Starts(), 2);
    EXPECT_EQ(sensor->Registrations(), 1);
    EXPECT_EQ(sensor->GetSensorState(), 0);
    sensor->ReportState(2);
    EXPECT_EQ(sensor->AddListener(recorder), 1);
    auto other = pz::make_shared<Recorder>();
    EXPECT_EQ(sensor->AddListener(other), 0);
    EXPECT_EQ(sensor->Starts(), 2);
    EXPECT_EQ(sensor->Registrations(), 2);
}

TEST_F(LiveSensorsTest, AddingPrunesDeadRegistrationsAndStillFindsTheOneAfterThem)
{
    pz::shared_ptr<PortSensor> sensor = MakeSensor(1);
    sensor->ReportState(2);
    auto dead = pz::make_shared<Recorder>();
    auto kept = pz::make_shared<Recorder>();
    ASSERT_EQ(sensor->AddListener(dead), 0);
    ASSERT_EQ(sensor->AddListener(kept), 0);
    dead.reset();
    EXPECT_EQ(sensor->AddListener(kept), 1);
    EXPECT_EQ(sensor->Registrations(), 1);
}

TEST_F(LiveSensorsTest, ARefusedStartTakesBackOnlyTheRegistrationItsCallAdded)
{
    pz::shared_ptr<PortSensor> sensor = MakeSensor(1);
    auto recorder = pz::make_shared<Recorder>();
    ASSERT_EQ(sensor->AddListener(recorder), 0);
    sensor->RefuseStarts(7);
    EXPECT_EQ(sensor->AddListener(recorder), 7);
    EXPECT_EQ(sensor->Registrations(), 1);
    EXPECT_EQ(sensor->RemoveListener(recorder.get()), 0);
    auto fresh = pz::make_shared<Recorder>();
    EXPECT_EQ(sensor->AddListener(fresh), 7);
    EXPECT_EQ(sensor->Registrations(), 0);
}

TEST_F(LiveSensorsTest, ASensorNobodyOwnsRefusesTheListener)
{
    PortSensor unowned(SensorLocation, esm::datatypes::DT_Position);
    auto recorder = pz::make_shared<Recorder>();
    EXPECT_EQ(unowned.AddListener(recorder), 5);
    EXPECT_EQ(unowned.Registrations(), 0);
    EXPECT_EQ(unowned.Starts(), 0);
}

TEST_F(LiveSensorsTest, WithoutPermissionTheStartWaitsForTheHub)
{
    pz::shared_ptr<PortSensor> sensor = MakeSensor(0);
    auto recorder = pz::make_shared<Recorder>();
    EXPECT_EQ(sensor->AddListener(recorder), 0);
    EXPECT_EQ(sensor->Starts(), 0);
    EXPECT_EQ(sensor->Registrations(), 1);
    qortest::TriggerPermissionsHub();
    EXPECT_EQ(sensor->Starts(), 1); // tried, refused for the permission
    sensor->SetPermission(1);
    qortest::TriggerPermissionsHub();
    EXPECT_EQ(sensor->Starts(), 2);
    sensor->ReportState(2);
    qortest::TriggerPermissionsHub();
    EXPECT_EQ(sensor->Starts(), 2);
}

TEST_F(LiveSensorsTest, RepeatedDeferredAddsShareOneHubListener)
{
    pz::shared_ptr<PortSensor> sensor = MakeSensor(0);
    std::vector<pz::shared_ptr<Recorder>> recorders;
    for (int i = 0; i < 5; ++i) {
        recorders.push_back(pz::make_shared<Recorder>());
        ASSERT_EQ(sensor->AddListener(recorders.back()), 0);
        ASSERT_EQ(sensor->AddListener(recorders.back()), 1);
    }
    sensor->SetPermission(2);
    qortest::TriggerPermissionsHub();
    EXPECT_EQ(sensor->Starts(), 1);
    // The hub holds the sensor weakly: a gone sensor is skipped.
    sensor.reset();
    qortest::TriggerPermissionsHub();
}

TEST_F(LiveSensorsTest, StartsRemovalsAndPermissionRequests)
{
    pz::shared_ptr<PortSensor> sensor = MakeSensor(1);
    EXPECT_EQ(sensor->Start(Preferences("rate", "10")), 3);
    auto recorder = pz::make_shared<Recorder>();
    ASSERT_EQ(sensor->AddListener(recorder), 0);
    EXPECT_EQ(sensor->Start(Preferences("rate", "10")), 0);
    EXPECT_EQ(FirstValue(sensor->GetPreferences()), "10");
    EXPECT_EQ(sensor->GetSensorState(), 0);
    for (int status : {0, 3, -1}) {
        sensor->SetPermission(status);
        EXPECT_EQ(sensor->Start(Preferences("rate", "20")), 6) << status;
    }
    EXPECT_EQ(FirstValue(sensor->GetPreferences()), "10");
    sensor->SetPermission(1);
    EXPECT_EQ(sensor->Resume(), 0);
    EXPECT_EQ(sensor->Pause(), 0);
    EXPECT_EQ(sensor->Stops(), 1);

    auto stranger = pz::make_shared<Recorder>();
    EXPECT_EQ(sensor->RemoveListener(nullptr), 3);
    EXPECT_EQ(sensor->RemoveListener(stranger.get()), 3);
    auto dead = pz::make_shared<Recorder>();
    ASSERT_EQ(sensor->AddListener(dead), 0);
    Recorder* deadAddress = dead.get();
    dead.reset();
    EXPECT_EQ(sensor->RemoveListener(deadAddress), 3);
    EXPECT_EQ(sensor->Registrations(), 2); // skipped, not erased
    const int stops = sensor->Stops();
    EXPECT_EQ(sensor->RemoveListener(recorder.get()), 0);
    EXPECT_EQ(sensor->Stops(), stops);

    int answered = -1;
    sensor->RequestPermission([&answered](esm::EPermissionResponse response) { answered = response; });
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(pz::make_shared<BasicSensor>(SensorCompass, Kind(13), qor::List<qor::Parameter>())->GetPermission(), 1);
}

TEST_F(LiveSensorsTest, PreferencesRestartARunningSensorAndAreOnlyAnnouncedThen)
{
    pz::shared_ptr<PortSensor> sensor = MakeSensor(1);
    auto recorder = pz::make_shared<Recorder>();
    ASSERT_EQ(sensor->AddListener(recorder), 0);
    EXPECT_EQ(sensor->SetPreferences(Preferences("rate", "5")), 0);
    EXPECT_EQ(FirstValue(sensor->GetPreferences()), "5");
    EXPECT_EQ(sensor->Stops(), 0);
    EXPECT_TRUE(recorder->Calls().empty());

    sensor->ReportState(2);
    sensor->RefuseStarts(9);
    EXPECT_EQ(sensor->SetPreferences(Preferences("rate", "50")), 9);
    EXPECT_EQ(FirstValue(sensor->GetPreferences()), "5");
    EXPECT_EQ(sensor->Stops(), 1);
    sensor->RefuseStarts(0);
    EXPECT_EQ(sensor->SetPreferences(Preferences("rate", "100")), 0);
    EXPECT_EQ(FirstValue(sensor->GetPreferences()), "100");
    EXPECT_EQ(recorder->Calls(), (std::vector<std::string>{"state 2 read 2", "configuration"}));
}

TEST_F(LiveSensorsTest, TheCallbacksUpdateTheSensorAndTellListenersOnThePortsThread)
{
    pz::shared_ptr<PortSensor> sensor = MakeSensor(1);
    auto recorder = pz::make_shared<Recorder>();
    ASSERT_EQ(sensor->AddListener(recorder), 0);
    const pz::shared_ptr<esm::datatypes::IData> record = qortest::PositionRecord(42, 1);
    sensor->FromPortThread([&](PortSensor& port) {
        EXPECT_TRUE(port.Sample(record));
        port.ReportState(2);
        port.ReportConfiguration(qor::SearchableParameterList());
        port.ReportPermission(0);
        port.ReportInterruption(11, true);
    });
    EXPECT_EQ(sensor->GetData().get(), record.get());
    EXPECT_EQ(sensor->GetSensorState(), 2);
    EXPECT_EQ(recorder->Calls(), (std::vector<std::string>{"data 42 on port", "state 2 read 2", "configuration",
                                                           "interruption 11 set"}));
    EXPECT_EQ(sensor->GetPermission(), 1);
}

// Removes itself from its sensor inside its first call.
class Leaver : public ISensor::Listener {
public:
    void OnNewData(ISensor* sensor) override
    {
        ++m_calls;
        m_removed = sensor->RemoveListener(this);
    }
    int m_calls = 0;
    int m_removed = -1;
};

TEST_F(LiveSensorsTest, AListenerMayRemoveItselfInsideItsCall)
{
    pz::shared_ptr<PortSensor> sensor = MakeSensor(1);
    auto leaver = pz::make_shared<Leaver>();
    auto recorder = pz::make_shared<Recorder>();
    ASSERT_EQ(sensor->AddListener(leaver), 0);
    ASSERT_EQ(sensor->AddListener(recorder), 0);
    sensor->FromPortThread([](PortSensor& port) { port.Sample(qortest::PositionRecord(1, 1)); });
    sensor->FromPortThread([](PortSensor& port) { port.Sample(qortest::PositionRecord(2, 1)); });
    EXPECT_EQ(leaver->m_calls, 1);
    EXPECT_EQ(leaver->m_removed, 0);
    EXPECT_EQ(recorder->Calls(), (std::vector<std::string>{"data 1 on port", "data 2 on port"}));
}

TEST_F(LiveSensorsTest, SamplesOfAGoneSensorAreLoggedOnceAndEmptyOnesDroppedSilently)
{
    qortest::ScopedCaptureLog log;
    pz::shared_ptr<PortSensor> sensor = MakeSensor(1);
    const pz::weak_ptr<BasicSensor> weak = sensor;
    EXPECT_FALSE(BasicSensor::NotifyNewData(weak, pz::shared_ptr<esm::datatypes::IData>()));
    sensor.reset();
    EXPECT_FALSE(BasicSensor::NotifyNewData(weak, pz::shared_ptr<esm::datatypes::IData>()));
    EXPECT_TRUE(log.Matching("NO SENSOR").empty());
    EXPECT_FALSE(BasicSensor::NotifyNewData(weak, qortest::PositionRecord(3, 1)));
    const auto lines = log.Matching("NO SENSOR TO NOTIFY");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, pz::Log::eInfo);
    EXPECT_EQ(qortest::LoggedMessage(lines[0]), "<EventSource><BasicSensor::NotifyNewData> NO SENSOR TO NOTIFY for 1 !!");
    EXPECT_EQ(lines[0].text.substr(0, 4), "I/E ") << lines[0].text;
}

} // namespace LiveSensors_test
} // namespace
