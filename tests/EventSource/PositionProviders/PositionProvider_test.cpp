// The position providers: what Produce makes, the graph each builds, the flagged improved
// position, mount information and raw records, the planned route, and the playback providers'
// start, pause, resume and the route simulation rebuilt for a new route.
#include <EventSource/PositionProviders/PositionProvider.h>

#include <EventSource/DataSource/IDataSourceFactory.h>
#include <EventSource/DataStorage/RouteReader.h>
#include <EventSource/DataTypes/RouteObject.h>
#include <EventSource/RouteSimulator/RouteSimulator.h>
#include <support/DataSourceDoubles.h>
#include <support/EstimationEngineDoubles.h>
#include <support/Eventually.h>
#include <support/PlatformFixture.h>
#include <support/PositionProviderDoubles.h>
#include <support/RecordingRecords.h>
#include <support/ScriptedLogReader.h>

#include <gtest/gtest.h>

namespace {
namespace PositionProvider_test {

using esm::datasource::IPlaybackDataSource;
using esm::newdp::IPositionProvider;
using esm::newdp::LogPositionProvider;
using esm::newdp::PositionProvider;
using esm::newdp::SimulationPositionProvider;
using qortest::ScriptedEventSource;
using qortest::SteeredDataSource;
using qortest::TableEventSourceManager;

// Where the manual clock starts, in microseconds like the steps passed to Advance. The flag tests
// depend only on the time elapsed since this value.
constexpr int64 kStart = 1700000000000000;

// A position record whose fix quality the test chooses. The quality decides whether the provider
// may flag the position: 0 is handed out unflagged, while 1 and 3 can be flagged.
pz::shared_ptr<esm::datatypes::Position> Fix(int quality)
{
    pz::shared_ptr<esm::datatypes::Position> p = qortest::PositionRecordAt(1000);
    p->SetFixQuality(esm::datatypes::EFixQuality(quality));
    return p;
}

// A route of links with the given UUIDs, north from (48, 11), 750 m each at 12.5 m/s.
pz::shared_ptr<esm::datatypes::RouteObjectImpl> Route(unsigned long id, std::vector<unsigned long> uuids)
{
    // The id and the UUIDs are what the simulation tests vary: another id stops the simulation,
    // and other UUIDs under the same id rebuild it.
    auto route = pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, id);
    double lat = 48.0;
    for (unsigned long uuid : uuids) {
        esm::datatypes::AbstractRouteLink* link = route->AddEmptyRouteLink();
        // The latitude runs on from link to link and is not reset: the first link has points from
        // 48.000 to 48.007 and the second starts at 48.008.
        for (int i = 0; i < 8; ++i, lat += 0.001)
            link->AddPointToGeometry(lat, 11.0);
        link->SetLinkSpeedLimit(12.5);
        link->SetLinkLengthM(750);
        link->SetLinkUUID(uuid);
    }
    return route;
}

// Gives null while the source has no route yet, so that a test can poll it until one arrives.
pz::shared_ptr<esm::datatypes::IRouteObject> LatestRoute(esm::datasource::IDataSource& source)
{
    pz::shared_ptr<esm::datatypes::IData> latest = source.GetLatestData(esm::datatypes::DT_RouteObject);
    return latest ? latest->CastPtr<esm::datatypes::IRouteObject>() : pz::shared_ptr<esm::datatypes::IRouteObject>();
}

// The manager answers requests for event sources from a table the test fills, and it records each
// request. An id without an answer is refused, which is how the tests make Start fail, and the
// recorded ids show when a provider builds its graph and when it reuses it.
class PositionProviderTest : public qortest::PlatformTest {
protected:
    // Made on the platform's heap, once it runs.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_manager = pz::make_shared<TableEventSourceManager>();
        m_fusion = pz::make_shared<ScriptedEventSource>();
        m_matching = pz::make_shared<ScriptedEventSource>();
    }
    void TearDown() override
    {
        // These were made on the platform's heap, so they are released before the base fixture
        // takes the platform down.
        m_manager.reset();
        m_fusion.reset();
        m_matching.reset();
        qortest::PlatformTest::TearDown();
    }
    // Start needs both answers, the fusion as 16 and the matching as 19. A test that leaves this
    // call out gets 7 from Start.
    void AnswerGraph(int matchingId = 19)
    {
        m_manager->Answer(16, m_fusion);
        m_manager->Answer(matchingId, m_matching);
    }
    // A playback over a scripted reader of storageType, a set every 100 ms for a minute.
    static pz::shared_ptr<IPlaybackDataSource> Playback(int storageType = 5)
    {
        // The loop makes 600 sets, at offsets from 0 to 59900.
        std::vector<qortest::ScriptedLogReader::TSet> sets;
        for (int64 t = 0; t < 60000; t += 100)
            sets.push_back({t, {1}});
        auto reader = pz::make_shared<qortest::ScriptedLogReader>(1000, 60000, sets);
        // The storage type decides what Produce makes of the playback: 5 gives the recording
        // provider and 2 the simulation provider. It is set, like the id 42, before the reader is
        // handed to the playback.
        reader->m_metadata.m_storageType = esm::datastorage::EStorageType(storageType);
        reader->m_id = 42;
        return esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(reader);
    }

    pz::shared_ptr<TableEventSourceManager> m_manager;
    pz::shared_ptr<ScriptedEventSource> m_fusion;
    pz::shared_ptr<ScriptedEventSource> m_matching;
};

TEST_F(PositionProviderTest, ProduceMakesTheProviderOfTheSourceAndItsType)
{
    // A source of type 0 gives a provider of type 0. Type 7 gives 3, the same answer as for no
    // source at all.
    auto live = pz::make_shared<SteeredDataSource>();
    live->m_type = 0;
    auto other = pz::make_shared<SteeredDataSource>();
    other->m_type = 7;
    const pz::shared_ptr<IPlaybackDataSource> recording = Playback(5);
    const pz::shared_ptr<IPlaybackDataSource> simulation = Playback(2);

    // Produce is overloaded on the static type of the pointer, hence the explicit conversions to
    // IDataSource. The last case passes the same object as the one before it, but as a plain data
    // source it gives type 1 and neither playback class.
    const struct {
        IPositionProvider::PProduced made;
        int type;
        bool log, sim;
    } cases[] = {
        {IPositionProvider::Produce(pz::shared_ptr<esm::datasource::IDataSource>(live)), 0, false, false},
        {IPositionProvider::Produce(pz::shared_ptr<esm::datasource::IDataSource>(other)), 3, false, false},
        {IPositionProvider::Produce(pz::shared_ptr<esm::datasource::IDataSource>()), 3, false, false},
        {IPositionProvider::Produce(recording), 1, true, false},
        {IPositionProvider::Produce(simulation), 2, false, true},
        // A recording's playback handed on as a plain data source has no playback source.
        {IPositionProvider::Produce(pz::shared_ptr<esm::datasource::IDataSource>(simulation)), 1, false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].made.first, 0);
        ASSERT_TRUE(cases[i].made.second);
        EXPECT_EQ(cases[i].made.second->GetType(), cases[i].type);
        // GetType alone cannot tell these apart, since both the recording provider and the plain
        // provider in the last case answer 1. The casts also show that the simulation provider is
        // not a LogPositionProvider.
        EXPECT_EQ(dynamic_cast<LogPositionProvider*>(cases[i].made.second.get()) != nullptr, cases[i].log);
        EXPECT_EQ(dynamic_cast<SimulationPositionProvider*>(cases[i].made.second.get()) != nullptr, cases[i].sim);
        // Produce only makes the provider. The graph is built by Start, so there is no matching
        // yet.
        EXPECT_FALSE(cases[i].made.second->GetMMEventSource());
    }
    EXPECT_EQ(cases[3].made.second->GetPlaybackDataSource(), recording);
    EXPECT_FALSE(cases[0].made.second->GetPlaybackDataSource());
    // The storage id is the 42 that Playback gave its reader.
    EXPECT_EQ(static_cast<SimulationPositionProvider&>(*cases[4].made.second).GetStorageId(), 42u);
}

TEST_F(PositionProviderTest, StartBuildsFusionThenMatchingOnceAndAFailureKeepsNothing)
{
    auto source = pz::make_shared<SteeredDataSource>();
    PositionProvider provider(source, m_manager);

    // The first refusal ends the attempt, so 19 is not requested here.
    EXPECT_EQ(provider.Start(), 7); // 16 refused
    m_manager->Answer(16, m_fusion);
    // The manager refuses the matching with 3, yet Start reports 7, as it does for a refused
    // fusion.
    m_manager->Answer(19, m_matching, 3);
    EXPECT_EQ(provider.Start(), 7); // 19 refused
    // The fusion was obtained before the matching was refused. It must not be kept, or a failed
    // start would leave half a graph behind.
    EXPECT_FALSE(provider.GetSFEventSource());
    EXPECT_FALSE(provider.GetMMEventSource());
    EXPECT_EQ(m_manager->RequestedIds(), (std::vector<int>{16, 16, 19}));

    m_manager->Answer(19, m_matching);
    EXPECT_EQ(provider.Start(), 0);
    // The graph exists by now, so this call succeeds without a request to the manager.
    EXPECT_EQ(provider.Start(), 0);
    EXPECT_EQ(provider.Stop(), 0);
    // The first start asked for 16, the second for 16 and 19, and the third for both again because
    // nothing had been kept. The repeated Start and the Stop added none.
    EXPECT_EQ(m_manager->RequestedIds(), (std::vector<int>{16, 16, 19, 16, 19}));
    EXPECT_EQ(m_manager->m_requests.back().source, source.get());
    EXPECT_EQ(provider.GetSFEventSource(), m_fusion);
    EXPECT_EQ(provider.GetMMEventSource(), m_matching);
    EXPECT_EQ(provider.GetDataSource(), source);
    EXPECT_FALSE(provider.GetPlaybackDataSource());
}

// The matching's minimum period after its configuration is 33333 us: at 10 ms calls one in four
// is flagged; fix quality 0 is handed out, never flagged, and leaves the last flag's time.
TEST_F(PositionProviderTest, ImprovedPositionsAreFlaggedWithAFixOnceAMinimumPeriodHasPassed)
{
    // The clock has to be in place before the provider is made, because the first period is
    // counted from the construction.
    qortest::ManualWallClock clock(kStart);
    PositionProvider provider(pz::make_shared<SteeredDataSource>(), m_manager);
    std::pair<pz::shared_ptr<esm::datatypes::IPosition>, bool> improved = provider.GetImprovedPosition();
    EXPECT_FALSE(improved.first);
    EXPECT_FALSE(improved.second);
    AnswerGraph();
    ASSERT_EQ(provider.Start(), 0);
    EXPECT_EQ(m_matching->GetMMPtr()->GetMinPeriod(), 33333);

    // The graph is running but the matching has no position yet: the result is a null position
    // without a flag, the same as before Start.
    EXPECT_EQ(provider.GetImprovedPosition(), std::make_pair(pz::shared_ptr<esm::datatypes::IPosition>(), false));
    m_matching->Set(esm::datatypes::DT_Position, Fix(0));
    clock.Advance(100000);
    improved = provider.GetImprovedPosition();
    // Well over a period has passed, so only the fix quality of 0 holds the flag back. The
    // position itself is still handed out.
    EXPECT_TRUE(improved.first);
    EXPECT_FALSE(improved.second);
    EXPECT_EQ(m_matching->Asked().back(), std::make_pair(1, int64(0)));

    // The last flag is still the construction: 133 ms ago.
    m_matching->Set(esm::datatypes::DT_Position, Fix(3));
    // The unflagged call above left the time of the last flag alone, so the 100000 us since
    // construction count and exceed 33333. This call sets the start of the next period.
    EXPECT_TRUE(provider.GetImprovedPosition().second);
    std::vector<bool> flags;
    for (int i = 0; i < 40; ++i) {
        clock.Advance(10000);
        flags.push_back(provider.GetImprovedPosition().second);
    }
    for (size_t i = 0; i < flags.size(); ++i) {
        // Counted from the last flag, the calls come at 10000, 20000, 30000 and 40000 us. Only the
        // fourth is past 33333, so indexes 3, 7, 11 and so on are flagged, and each flag starts
        // the count again.
        EXPECT_EQ(flags[i], i % 4 == 3) << i;
    }
}

TEST_F(PositionProviderTest, TheFirstValidFixMoreThanThePeriodAfterConstructionIsFlagged)
{
    // The comparison is strict: exactly 33333 us after construction is still too early, and one
    // microsecond more is enough.
    for (const auto& c : {std::make_pair(int64(33333), false), std::make_pair(int64(33334), true)}) {
        // Each round has its own clock and provider, so the flag of one case cannot shift the
        // period of the next.
        qortest::ManualWallClock clock(kStart);
        PositionProvider provider(pz::make_shared<SteeredDataSource>(), m_manager);
        AnswerGraph();
        ASSERT_EQ(provider.Start(), 0);
        m_matching->Set(esm::datatypes::DT_Position, Fix(1));
        clock.Advance(c.first);
        EXPECT_EQ(provider.GetImprovedPosition().second, c.second) << c.first;
    }
}

TEST_F(PositionProviderTest, MountInformationRawRecordsAndThePlannedRoute)
{
    auto source = pz::make_shared<SteeredDataSource>();
    PositionProvider provider(source, m_manager);
    EXPECT_FALSE(provider.GetMountInformation());
    AnswerGraph();
    ASSERT_EQ(provider.Start(), 0);
    // A position record serves as the mount information, because the test compares only the
    // pointer handed through.
    const pz::shared_ptr<esm::datatypes::Position> mount = Fix(2);
    m_fusion->Set(esm::datatypes::DT_MountInformation, mount);
    EXPECT_EQ(provider.GetMountInformation(), mount);
    // The request went to the fusion, with type 14 and 0 as the second argument.
    EXPECT_EQ(m_fusion->Asked().back(), std::make_pair(14, int64(0)));

    // Raw records come from the data source and not from the graph, so there is nothing to return
    // until the source is updated, although the provider has started.
    EXPECT_FALSE(provider.GetRawData(esm::datatypes::DT_Position));
    source->UpdateData(mount);
    EXPECT_EQ(provider.GetRawData(esm::datatypes::DT_Position), mount);

    const auto route = Route(9, {1, 2});
    EXPECT_EQ(provider.AttachPlannedRoute(route), 0);
    EXPECT_EQ(LatestRoute(*source), route);
    // A null route is not ignored: the source receives an empty route object with id 0 and no
    // links, which takes the place of route 9.
    EXPECT_EQ(provider.AttachPlannedRoute(pz::shared_ptr<esm::datatypes::IRouteObject>()), 0);
    const pz::shared_ptr<esm::datatypes::IRouteObject> empty = LatestRoute(*source);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetId(), 0u);
    EXPECT_EQ(empty->GetNumberOfLinks(), 0u);

    // Without a data source, attaching a route still answers 0 and raw data is null.
    PositionProvider without(pz::shared_ptr<esm::datasource::IDataSource>(), m_manager);
    EXPECT_EQ(without.AttachPlannedRoute(route), 0);
    EXPECT_FALSE(without.GetRawData(esm::datatypes::DT_Position));
}

// Over the process-wide manager: the graph of 16 and 19 is built over the source, and the planned
// route set on the source reaches the matching's route input, event source 18.
TEST_F(PositionProviderTest, ThePlannedRouteReachesTheMatchingThroughTheRouteSource)
{
    auto source = pz::make_shared<SteeredDataSource>(pz::vector<esm::datatypes::EDataType>{
        esm::datatypes::DT_Position, esm::datatypes::EDataType(2), esm::datatypes::EDataType(3), esm::datatypes::EDataType(13)});
    const IPositionProvider::PProduced made = IPositionProvider::Produce(pz::shared_ptr<esm::datasource::IDataSource>(source));
    ASSERT_TRUE(made.second);
    ASSERT_EQ(made.second->Start(), 0);
    ASSERT_TRUE(made.second->GetSFEventSource());
    ASSERT_TRUE(made.second->GetMMEventSource());
    EXPECT_EQ(made.second->GetMMEventSource()->GetMMPtr()->GetMinPeriod(), 33333);
    // Event source 18 is requested over the same source the provider was started on. The route is
    // set on that source, so another one would not carry it here.
    const pz::shared_ptr<esm::eventsource::IEventSource> routes =
        esm::eventsource::IEventSourceManager::GetInstance()->GetEventSource(esm::eventsource::EEventSourceID(18), source).first;
    ASSERT_TRUE(routes);
    const auto route = Route(9, {1, 2});
    EXPECT_EQ(made.second->AttachPlannedRoute(route), 0);
    // The route may reach the event source after AttachPlannedRoute has returned, so the test
    // polls. It looks for the very object that was attached.
    EXPECT_TRUE(qortest::Eventually([&] { return routes->GetData(esm::datatypes::DT_RouteObject, 0) == route; }));
}

TEST_F(PositionProviderTest, ARecordingProviderStartsPausesAndResumesItsPlayback)
{
    // The playback is declared outside the inner block, so its state can still be read once the
    // provider is gone.
    const pz::shared_ptr<IPlaybackDataSource> playback = Playback();
    {
        LogPositionProvider provider(playback, m_manager);
        // Stop before a successful start is refused with 2.
        EXPECT_EQ(provider.Stop(), 2);
        EXPECT_EQ(provider.Start(), 7); // no graph
        // The graph is built before the playback is touched: when it fails, the playback stays
        // stopped.
        EXPECT_EQ(playback->GetState(), esm::datasource::Stopped);
        AnswerGraph();
        EXPECT_EQ(provider.Start(), 0);
        // Start returns 0 only after the playback has reached Playing, so the state is read at
        // once. Pausing can lag behind Stop, which is why that check polls.
        EXPECT_EQ(playback->GetState(), esm::datasource::Playing);
        EXPECT_EQ(provider.Stop(), 0);
        EXPECT_TRUE(qortest::Eventually([&] { return playback->GetState() == esm::datasource::Paused; }));
        EXPECT_EQ(provider.Start(), 0);
        EXPECT_EQ(playback->GetState(), esm::datasource::Playing);
        // One request from the failed start and two from the first good one. Resuming after the
        // pause reuses the graph.
        EXPECT_EQ(m_manager->RequestedIds(), (std::vector<int>{16, 16, 19}));
    }
    // Going, the provider pauses its playing source.
    EXPECT_TRUE(qortest::Eventually([&] { return playback->GetState() == esm::datasource::Paused; }));
    playback->StopSource();
}

class SimulationProviderTest : public PositionProviderTest {
protected:
    void SetUp() override
    {
        // The base fixture starts the platform first, since the playback and the route are made on
        // its heap.
        PositionProviderTest::SetUp();
        MakePlayback();
    }
    // A simulation of a route of id 77 at speed 4, with one listener of positions.
    void MakePlayback()
    {
        // A test may call this again for a fresh playback, so the provider over the old one goes
        // first.
        m_provider.reset();
        m_route = Route(77, {1, 2, 3});
        m_playback = esm::datasource::IDataSourceFactory::CreatePlaybackDataSource(
            pz::make_shared<esm::datastorage::RouteReader>(m_route));
        m_listenerHandle = pz::make_shared<qortest::JournalListener>("l", &m_journal, &m_journalMutex);
        m_playback->AddListener(m_listenerHandle, esm::datatypes::DT_Position, qortest::UnreadParameters());
        // The speed and the listener are set on the playback before a provider exists. A rebuilt
        // simulation has to take both over, and the rebuild test looks for them on the new
        // playback.
        m_playback->SetPlaybackSpeed(4.0);
    }
    void TearDown() override
    {
        // The provider pauses its playing source when it is destroyed, so it goes before the
        // playback, and the listener goes last.
        m_provider.reset();
        m_playback.reset();
        m_route.reset();
        m_listenerHandle.reset();
        PositionProviderTest::TearDown();
    }
    // The simulation's matching has id 20 and there is no fusion. The wait ends when the playback
    // has its route, so that a test attaching another one starts from a simulation that is under
    // way.
    void StartPlaying()
    {
        m_manager->Answer(20, m_matching);
        m_provider = pz::make_shared<SimulationPositionProvider>(m_playback, m_manager);
        ASSERT_EQ(m_provider->Start(), 0);
        ASSERT_TRUE(qortest::Eventually([&] { return LatestRoute(*m_playback) != nullptr; }));
    }

    pz::shared_ptr<esm::datatypes::RouteObjectImpl> m_route;
    pz::shared_ptr<IPlaybackDataSource> m_playback;
    std::vector<std::string> m_journal;
    // Handed to the listener together with m_journal, and held by the test whenever it reads the
    // journal, since positions can arrive on another thread.
    std::mutex m_journalMutex;
    pz::shared_ptr<esm::datasource::IDataSourceListener> m_listenerHandle;
    pz::shared_ptr<SimulationPositionProvider> m_provider;
};

TEST_F(SimulationProviderTest, StartStopAndResume)
{
    m_provider = pz::make_shared<SimulationPositionProvider>(m_playback, m_manager);
    // A simulation takes its storage id from the route it drives, here 77.
    EXPECT_EQ(m_provider->GetStorageId(), 77u);
    EXPECT_EQ(m_provider->GetType(), 2);
    EXPECT_EQ(m_provider->Stop(), 2);
    EXPECT_EQ(m_provider->Start(), 7); // no matching of id 20
    m_manager->Answer(20, m_matching);
    EXPECT_EQ(m_provider->Start(), 0);
    EXPECT_FALSE(m_provider->GetSFEventSource());
    EXPECT_EQ(m_provider->GetMMEventSource(), m_matching);
    // While a fetch runs the source shows Fetching, not Playing, and Start only asks it to resume
    // (0): asked again, the provider answers 1 once it finds the source playing.
    EXPECT_TRUE(qortest::Eventually([&] { return m_provider->Start() == 1; }));
    EXPECT_EQ(m_provider->Stop(), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return m_playback->GetState() == esm::datasource::Paused; }));
    EXPECT_EQ(m_provider->Start(), 0);
    ASSERT_TRUE(qortest::Eventually([&] { return m_playback->GetState() == esm::datasource::Playing; }));
    // One request from the refused start and one from the first good one. The polled starts and
    // the resume after the pause made no more.
    EXPECT_EQ(m_manager->RequestedIds(), (std::vector<int>{20, 20}));
    m_provider.reset();
    EXPECT_TRUE(qortest::Eventually([&] { return m_playback->GetState() == esm::datasource::Paused; }));
}

TEST_F(SimulationProviderTest, AnEmptyRouteOrAnotherIdStopsTheSimulationAndAttaches)
{
    // Route 78 has the same links as the simulated route, so the id alone is what ends the
    // simulation. The null pointer stands for a route that was taken away.
    for (const pz::shared_ptr<esm::datatypes::IRouteObject>& route :
         {pz::shared_ptr<esm::datatypes::IRouteObject>(Route(78, {1, 2, 3})), pz::shared_ptr<esm::datatypes::IRouteObject>()}) {
        SCOPED_TRACE(route ? "another id" : "empty");
        // The playback is stopped by the end of a round, so the next round needs a new one.
        MakePlayback();
        StartPlaying();
        EXPECT_EQ(m_provider->AttachPlannedRoute(route), 0);
        EXPECT_TRUE(qortest::Eventually([&] { return m_playback->GetState() == esm::datasource::Stopped; }));
        // Stopping does not prevent the attachment: the playback's latest route is the new one, or
        // an empty route object when null was passed.
        const pz::shared_ptr<esm::datatypes::IRouteObject> attached = LatestRoute(*m_playback);
        ASSERT_TRUE(attached);
        if (route) {
            EXPECT_EQ(attached, route);
        } else {
            EXPECT_EQ(attached->GetNumberOfLinks(), 0u);
        }
        // The simulation was only stopped. A rebuilt one would have given the provider another
        // playback.
        EXPECT_EQ(m_provider->GetPlaybackDataSource(), m_playback);
    }
}

TEST_F(SimulationProviderTest, TheSameRouteOnlyAttachesAndOtherLinksRebuildTheSimulation)
{
    StartPlaying();
    // A different object with the same id and UUIDs: the routes are compared by content, so it
    // replaces the old one on the playback while the simulation plays on.
    const auto same = Route(77, {1, 2, 3});
    EXPECT_EQ(m_provider->AttachPlannedRoute(same), 0);
    EXPECT_EQ(m_provider->GetPlaybackDataSource(), m_playback);
    EXPECT_EQ(LatestRoute(*m_playback), same);
    EXPECT_EQ(m_playback->GetState(), esm::datasource::Playing);

    // The id and the number of links stay the same, and only the middle link changes from 2 to 5.
    // That is enough to rebuild.
    const auto moved = Route(77, {1, 5, 3});
    EXPECT_EQ(m_provider->AttachPlannedRoute(moved), 0);
    const pz::shared_ptr<IPlaybackDataSource> rebuilt = m_provider->GetPlaybackDataSource();
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt, m_playback);
    // Both getters must give the new playback; a provider split between the old and the new one
    // would read its data from a stopped source.
    EXPECT_EQ(m_provider->GetDataSource(), rebuilt);
    EXPECT_TRUE(qortest::Eventually([&] { return m_playback->GetState() == esm::datasource::Stopped; }));
    EXPECT_EQ(m_provider->GetStorageId(), 77u);
    EXPECT_EQ(m_provider->GetType(), 2);
    EXPECT_EQ(rebuilt->GetPlaybackSpeed(), 4.0);
    EXPECT_EQ(rebuilt->ExportListeners(esm::datatypes::DT_Position).size(), 1u);
    // The matching was requested once for the first playback and once for the rebuilt one, because
    // a graph belongs to the source it was built over.
    EXPECT_EQ(m_manager->RequestedIds(), (std::vector<int>{20, 20}));
    EXPECT_EQ(m_manager->m_requests.back().source, rebuilt.get());
    EXPECT_TRUE(qortest::Eventually([&] { return rebuilt->GetState() == esm::datasource::Playing; }));
    EXPECT_TRUE(rebuilt->GetLatestData(esm::datatypes::DT_RouteObject));
    // The listener hears the new simulation's positions.
    EXPECT_TRUE(qortest::Eventually([&] {
        // The lock is taken anew for each poll and released in between, so the listener can go on
        // adding entries.
        std::lock_guard<std::mutex> hold(m_journalMutex);
        return m_journal.size() > 5;
    }));

    // Rebuilt without a matching of id 20.
    m_manager->m_answers.clear();
    // The changed link list calls for a rebuild, but the matching is now refused.
    // AttachPlannedRoute reports that as 4, where Start itself would answer 7.
    EXPECT_EQ(m_provider->AttachPlannedRoute(Route(77, {9})), 4);
    rebuilt->StopSource();
    // The provider's current playback is asked for again, since the failed rebuild may have left
    // it with another one than rebuilt. Both are stopped before the fixture is torn down.
    m_provider->GetPlaybackDataSource()->StopSource();
}

} // namespace PositionProvider_test
} // namespace
