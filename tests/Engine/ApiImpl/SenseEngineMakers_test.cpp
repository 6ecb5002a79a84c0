// The engine behind the positioning interface's seams: the live source over the sensor manager
// and the position providers of the engine, installed only where no maker is set.
#include <API/Route.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Engine/Navigation/RouteSys.h>
#include <RecordingWriter/RecordingWriter.h>
#include <Routing/Module/BaseRoute.h>

#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/PositionProviders/PositionProvider.h>
#include <support/BinaryLogWriterFixture.h>
#include <support/FakeSdkServices.h>
#include <support/FakeSdkTimerFixture.h>
#include <support/LiveSensorsPort.h>
#include <support/PlatformFixture.h>
#include <support/ScriptedLogReader.h>
#include <support/SenseKindLists.h>

#include <gtest/gtest.h>

namespace {
namespace SenseEngineMakers_test {

using Seams = qorImpl::SenseEngineSeams;

// A route with an empty base route: its object is what the route reader drives along.
class BaseRouteSys : public CRouteSys {
public:
    // The base route is in place from construction on, so a simulation can be produced over this
    // object at once.
    BaseRouteSys() { m_baseRoute = pz::shared_ptr<IBaseRoute>(pz::make_shared<CBaseRoute>()); }
};

// Works on the makers directly, without a position service or an interface source.
class SenseEngineMakersTest : public qortest::PlatformTest {
protected:
    void TearDown() override
    {
        // The makers are shared by the whole process, so they are taken back here even when a
        // failed assertion ends a test early. For a test that has already uninstalled them this is
        // a second call.
        Seams::UninstallEngine();
        qortest::PlatformTest::TearDown();
    }
};

// Installs the engine's makers, calls each of the three by hand, and checks that uninstalling
// leaves all three places empty.
TEST_F(SenseEngineMakersTest, TheLiveSourceAndTheProvidersOfTheEngine)
{
    Seams::InstallEngine();
    pz::shared_ptr<esm::datasource::IDataSource> live;
    ASSERT_TRUE(Seams::TLiveSource::GetMaker());
    // The answer and the output are separate results: true alone does not say that a source was
    // made, so the pointer is checked as well.
    ASSERT_TRUE(Seams::TLiveSource::GetMaker()(live));
    ASSERT_TRUE(live);
    // This is the engine's own numbering. The interface source made over a live engine source
    // reports type 1 instead.
    EXPECT_EQ(live->GetDataSourceType(), 0);
    // The first of the pair is a code, 0 for success, and the second is the provider. The cast
    // shows that it is the engine's real one.
    const auto made = Seams::TProvider::GetMaker()(live);
    EXPECT_EQ(made.first, 0);
    ASSERT_TRUE(dynamic_cast<esm::newdp::PositionProvider*>(made.second.get()));
    EXPECT_EQ(made.second->GetType(), 0);

    // The playback maker needs a playback source, built here over a scripted reader so that no
    // recording file is involved.
    const auto playback = esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(
        pz::make_shared<qortest::ScriptedLogReader>(1000, 1000, std::vector<qortest::ScriptedLogReader::TSet>{{0, {1}}}));
    const auto played = Seams::TPlaybackProvider::GetMaker()(playback);
    EXPECT_EQ(played.first, 0);
    EXPECT_TRUE(dynamic_cast<esm::newdp::LogPositionProvider*>(played.second.get()));

    Seams::UninstallEngine();
    EXPECT_FALSE(Seams::TLiveSource::GetMaker());
    EXPECT_FALSE(Seams::TProvider::GetMaker());
    EXPECT_FALSE(Seams::TPlaybackProvider::GetMaker());
}

// Installing fills only empty places, and uninstalling takes back only what installing had put
// there.
TEST_F(SenseEngineMakersTest, AMakerAlreadySetStaysAndIsNotTakenBack)
{
    // This maker answers false where the engine's answers true, so the answer tells which of the
    // two is in place after the install.
    Seams::TLiveSource::SetMaker([](pz::shared_ptr<esm::datasource::IDataSource>&) { return false; });
    Seams::InstallEngine();
    pz::shared_ptr<esm::datasource::IDataSource> live;
    EXPECT_FALSE(Seams::TLiveSource::GetMaker()(live));
    Seams::UninstallEngine();
    ASSERT_TRUE(Seams::TLiveSource::GetMaker());
    // Uninstalling leaves this maker alone, so the test has to remove it itself or it would stay
    // for the tests that follow.
    Seams::TLiveSource::RemoveMaker();
}

// The positioning interface's factories over the engine itself (the process-wide sensor manager,
// the data source factory's live source and the position providers), with the position service of
// a fake SDK. The device has a location sensor: the provider's fusion needs positions.
class SenseEngineSources : public qortest::FakeSdkTimerTest {
protected:
    // The sensor port is installed before the engine's makers, so the manager is already the fake
    // one when a live source is first asked for.
    void SetUp() override
    {
        FakeSdkTimerTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_registry->Lend(m_registry->m_pPositionService, &m_service);
        m_port = pz::make_shared<qortest::PortSensorsManager>(
            std::initializer_list<esm::livesensors::ESensorType>{esm::livesensors::SensorLocation});
        m_location = m_port->Provide(esm::livesensors::SensorLocation);
        qortest::PortSensorsManager::Install(m_port);
        Seams::InstallEngine();
    }
    // Undoes the setup from the end: first the makers, then the installed port, and only then the
    // fixture's own pointers to the port and its sensor. The registry stays until the permissions
    // helper is released.
    void TearDown() override
    {
        Seams::UninstallEngine();
        qortest::PortSensorsManager::Install(pz::shared_ptr<esm::livesensors::SensorsManager>());
        m_location.reset();
        m_port.reset();
        qorImpl::PermissionsHelperImpl::ReleaseInstance();
        m_registry.reset();
        FakeSdkTimerTest::TearDown();
    }
    // The engine provider under an interface source, or null.
    static const esm::newdp::PositionProvider* EngineProvider(const qorImpl::TDataSourcePtr& source)
    {
        // A null source, a source of another class and a provider that is not the engine's all
        // give null. The pointer is borrowed and must not be used after the source is gone.
        const auto* sdkSource = dynamic_cast<const qorImpl::SenseDataSource*>(source.get());
        return sdkSource ? dynamic_cast<const esm::newdp::PositionProvider*>(sdkSource->GetPositionProvider().get())
                         : nullptr;
    }

    // Declared first and so destroyed last: the registry is lent its address and must not outlive
    // it.
    qorImpl::CPositionService m_service;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    pz::shared_ptr<qortest::PortSensorsManager> m_port;
    pz::shared_ptr<qortest::PortSensor> m_location;
};

// Four kinds of source are built over the real engine and kept alive together, so the service must
// list all four at once and lose them when their handles go.
TEST_F(SenseEngineSources, EveryFactoryButThePlaceholderRegistersItsSourceUntilItGoes)
{
    qorImpl::TDataSourcePtr live;
    ASSERT_EQ(qorImpl::SenseDataSource::ProduceLiveDS(live), 0);
    ASSERT_TRUE(live);
    EXPECT_TRUE(m_service.IsRegisteredDataSource(live.get()));
    EXPECT_EQ(live->getDataSourceType(), 1);
    ASSERT_TRUE(EngineProvider(live));
    // Provider types differ from source types: the live source is 1 with provider 0, the recording
    // is 2 with provider 1, and the simulation has provider 2.
    EXPECT_EQ(EngineProvider(live)->GetType(), 0);
    EXPECT_TRUE(EngineProvider(live)->GetMMEventSource()) << "the provider was started: its graph is built";

    qorImpl::TDataSourcePtr external;
    // The application's source offers kind 8, positions. The placeholder, by contrast, is refused
    // by this factory.
    ASSERT_EQ(qorImpl::SenseDataSource::ProduceExternalDS(
                  external, qorImpl::ExternalDataSource::produce(qortest::SenseKinds({8}))),
              0);
    EXPECT_TRUE(m_service.IsRegisteredDataSource(external.get()));
    ASSERT_TRUE(EngineProvider(external));
    EXPECT_TRUE(EngineProvider(external)->GetMMEventSource());

    // A recording of the recording writer, played by the engine's log provider.
    qortest::RecordsFolder folder;
    // Writes a short recording of two positions, stamped 1000 and 2000, into a folder that stays
    // in scope until the end of the test, so the file is there while the source plays it.
    const recordingwriter::Result written = recordingwriter::WriteRecording(
        "type 1 Position\nmin-duration 0\nposition 1000 52.5 13.4\nposition 2000 52.5 13.41\n", folder.Path(),
        [] { return pz::shared_ptr<esm::datatypes::IData>(); });
    // The path is checked together with the flag since the next call needs it, and the writer's
    // own error text is shown on failure.
    ASSERT_TRUE(written.m_ok && !written.m_path.empty()) << written.m_error;
    qorImpl::TDataSourcePtr recording;
    ASSERT_EQ(qorImpl::SenseDataSource::ProduceLogDS(recording, qor::String(written.m_path.c_str())), 0);
    ASSERT_TRUE(recording);
    EXPECT_TRUE(m_service.IsRegisteredDataSource(recording.get()));
    EXPECT_EQ(recording->getDataSourceType(), 2);
    ASSERT_TRUE(EngineProvider(recording));
    EXPECT_EQ(EngineProvider(recording)->GetType(), 1);

    // A simulated drive along a route, over the route reader of the route's object.
    qor::Route route(new qorImpl::CRoute(pz::shared_ptr<CRouteSys>(pz::make_shared<BaseRouteSys>())),
                     qor::AdoptTag{});
    qorImpl::TDataSourcePtr simulation;
    ASSERT_EQ(qorImpl::SenseDataSource::ProduceSimulationDS(simulation, route), 0);
    ASSERT_TRUE(simulation);
    EXPECT_TRUE(m_service.IsRegisteredDataSource(simulation.get()));
    ASSERT_TRUE(EngineProvider(simulation));
    EXPECT_EQ(EngineProvider(simulation)->GetType(), 2);

    qorImpl::TDataSourcePtr dummy;
    ASSERT_EQ(qorImpl::SenseDataSource::ProduceDummy(dummy), 0);
    EXPECT_FALSE(m_service.IsRegisteredDataSource(dummy.get()));
    // Live, external, recording and simulation make four; the placeholder is alive too but does
    // not count.
    EXPECT_EQ(m_service.GetDataSources().size(), 4u);

    std::vector<const qor::sense::IDataSource*> gone;
    for (qorImpl::TDataSourcePtr* made : {&live, &external, &recording, &simulation}) {
        // The address is taken before the handle lets go and serves only as a key for the lookups
        // below.
        gone.push_back(made->get());
        made->reset();
    }
    for (const qor::sense::IDataSource* source : gone) {
        EXPECT_FALSE(m_service.IsRegisteredDataSource(source));
    }
    // The placeholder still lives at this point, so an empty list shows once more that it was
    // never entered.
    EXPECT_TRUE(m_service.GetDataSources().empty());
}

} // namespace SenseEngineMakers_test
} // namespace
