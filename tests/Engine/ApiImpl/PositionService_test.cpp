/*
 * Tests the position service on the fake SDK: which source is active, who hears its records, and
 * what is published on each timer tick. Sources form a stack in which a simulation lies over the
 * live source and is popped by EndNavigation or by setting null, while a recording takes the live
 * source's place. A record travels from a source's Deliver into the service on the next Tick and
 * from there to the listeners of its kind, 8 for Position and 9 for ImprovedPosition. The fixture
 * lends the service to the registry, and that loan must be withdrawn before the service is
 * destroyed.
 */
#include "support/FakeSdkServices.h"
#include "support/FakeSdkTimerFixture.h"
#include "support/PlatformFixture.h"
#include "support/PositionServiceDoubles.h"

#include <API/Position.h>
#include <API/MapSceneObject.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <EventSource/DataTypes/Position.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace PositionService_test {

using namespace qor;
using qorImpl::SenseDataSource;
using qorImpl::TDataSourcePtr;
using qortest::MakeApiPosition;
using qortest::PositionJournal;
using qortest::ScopedSeam;
using qortest::StackSource;
using Strings = std::vector<std::string>;
using Kinds = std::vector<int>;

// An application's own source: the service wraps one of origin 2 and refuses one of origin 1.
class ApplicationSource : public sense::IDataSource {
public:
    explicit ApplicationSource(int origin = 2) : m_origin(origin) {}
    int getOrigin() const override { return m_origin; }
    // Reports success but keeps no listener, so this source delivers nothing by itself.
    int addListener(Listener<sense::IDataSourceListener>, sense::EDataType, const List<Parameter>&, bool) override
    {
        return 0;
    }
    void removeListener(Listener<sense::IDataSourceListener>) override {}
    const int m_origin;
};

// The records a data-source listener hears.
class RecordJournal : public sense::IDataSourceListener {
public:
    void onNewData(std::shared_ptr<sense::IData> data) override { m_records.push_back(std::move(data)); }
    // Holding the records keeps them alive, so a test can compare them by pointer afterwards.
    std::vector<std::shared_ptr<sense::IData>> m_records;
};

// The service of a fake SDK whose main timer the test ticks; the sources a test makes are
// released before the platform stops.
class PositionServiceTest : public qortest::FakeSdkTimerTest {
protected:
    void SetUp() override
    {
        // The base class comes first here and last in TearDown, so that the service and sources
        // exist only while the fake SDK runs.
        FakeSdkTimerTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_service = std::make_unique<qortest::OpenPositionService>();
        m_registry->Lend(m_registry->m_pPositionService, m_service.get());
    }
    void TearDown() override
    {
        // Sources go first, while the service is still lent, because their destructors look it up.
        // The loan is then withdrawn before the service is destroyed, so the registry does not
        // keep a dangling pointer.
        m_sources.clear();
        m_registry->Lend(m_registry->m_pPositionService, static_cast<qorImpl::CPositionService*>(nullptr));
        m_service.reset();
        m_registry.reset();
        FakeSdkTimerTest::TearDown();
    }
    // A source registered with the service, as the factories register theirs.
    std::shared_ptr<StackSource> Made(std::shared_ptr<StackSource> source)
    {
        m_service->RegisterDataSource(source);
        m_sources.push_back(source);
        return source;
    }
    void Deliver(StackSource& source, const std::shared_ptr<sense::IData>& data)
    {
        source.Deliver(data);
        // The service's listener is not called directly by the source: the record waits until the
        // main timer ticks. Without the tick, a check right after Deliver would find nothing.
        Tick();
    }
    // The kinds of source the service listens to.
    Kinds Heard(const StackSource& source) const { return source.KindsOf(m_service->SelfUid()); }

    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<qortest::OpenPositionService> m_service;
    std::vector<std::shared_ptr<StackSource>> m_sources;
    Strings m_journal;
};

TEST_F(PositionServiceTest, WithoutAnActiveSourceTheServiceAnswersNeutrally)
{
    EXPECT_EQ(m_service->GetSourceType(), 1);
    EXPECT_FALSE(m_service->GetPosition(sense::Position));
    EXPECT_TRUE(m_service->GetPlayback().isEmpty());
    EXPECT_FALSE(m_service->IsSimulation());
    EXPECT_FALSE(m_service->GetPositionProvider());
    EXPECT_FALSE(m_service->GetDataSource());
    EXPECT_FALSE(m_service->EndNavigation());
    EXPECT_EQ(m_service->GetLastLivePosition().x, 0);
    EXPECT_EQ(m_service->GetLastLivePosition().y, 0);
    // Unsetting with nothing set counts as success, and it does not create the event source
    // manager, as the last check shows.
    EXPECT_EQ(m_service->SetDataSource(nullptr), 0);
    EXPECT_FALSE(m_service->m_eventSourceManager) << "no manager before a source is set";
}

TEST_F(PositionServiceTest, SettingSourcesAndTheirRefusals)
{
    // The placeholder has no provider; the manager is taken all the same.
    TDataSourcePtr placeholder;
    ASSERT_EQ(SenseDataSource::ProduceDummy(placeholder), 0);
    // A refused source does not enter the stack, yet the attempt already creates the manager.
    EXPECT_EQ(m_service->SetDataSource(placeholder), -15);
    EXPECT_TRUE(m_service->m_eventSourceManager);
    EXPECT_EQ(m_service->GetActiveSourceCount(), 0u);

    const auto live = Made(StackSource::Live());
    ASSERT_EQ(m_service->SetDataSource(live), 0);
    EXPECT_EQ(m_service->GetDataSource(), live);
    EXPECT_EQ(m_service->GetPositionProvider(), live->GetPositionProvider());
    // The service subscribes to both kinds, but the double's journal shows a single request, for
    // kind 8.
    EXPECT_EQ(Heard(*live), (Kinds{8, 9}));
    EXPECT_EQ(live->m_journal, Strings{"add 8"}) << "kind 9 never reaches the engine";
    for (const auto& wrappers : live->GetListeners()) {
        for (const auto& wrapper : wrappers.second) {
            EXPECT_FALSE(wrapper.IsDirect()) << "delivered on the API thread";
        }
    }

    // Setting the source that is already active returns -5 and must not subscribe a second time,
    // or each record would be heard twice.
    EXPECT_EQ(m_service->SetDataSource(live), -5);
    EXPECT_EQ(m_service->GetActiveSourceCount(), 1u);
    EXPECT_EQ(Heard(*live), (Kinds{8, 9}));
    EXPECT_EQ(live->m_journal, Strings{"add 8"});
    placeholder.reset();
}

TEST_F(PositionServiceTest, AnApplicationsSourceIsWrappedByTheFactory)
{
    const auto own = std::make_shared<ApplicationSource>(2);
    std::shared_ptr<StackSource> wrapper;
    TDataSourcePtr given;
    {
        // Stands in for the factory that wraps external sources, and records what it was given.
        // The seam is limited to this block, so the refusal further down runs without it.
        ScopedSeam<SenseDataSource::TExternalSeam> wrap([&](TDataSourcePtr& out, TDataSourcePtr source) {
            given = source;
            wrapper = Made(StackSource::Live());
            out = wrapper;
            return 0;
        });
        ASSERT_EQ(m_service->SetDataSource(own), 0);
    }
    EXPECT_EQ(given, own);
    // The wrapper becomes the active source, not the application's object, so callers must not
    // expect to get their own pointer back.
    EXPECT_EQ(m_service->GetDataSource(), wrapper);
    EXPECT_TRUE(m_service->IsRegisteredDataSource(wrapper.get()));
    EXPECT_EQ(Heard(*wrapper), (Kinds{8, 9}));

    EXPECT_EQ(m_service->SetDataSource(std::make_shared<ApplicationSource>(1)), -15);
    EXPECT_EQ(m_service->GetDataSource(), wrapper) << "a refusal changes nothing";
}

TEST_F(PositionServiceTest, ASimulationStacksOverTheLiveSourceUntilNavigationEnds)
{
    // The journals are locals added by plain pointer, so they must be removed again before the
    // test returns. Each writes its name, the kind and the record's value, as in "L9 9 2".
    PositionJournal improved(m_journal, "L9");
    PositionJournal raw(m_journal, "L8");
    ASSERT_EQ(m_service->AddListener(&improved, sense::ImprovedPosition), 0);
    ASSERT_EQ(m_service->AddListener(&raw, sense::Position), 0);
    const auto live = Made(StackSource::Live());
    const auto simulation = Made(StackSource::Simulation());
    ASSERT_EQ(m_service->SetDataSource(live), 0);
    ASSERT_EQ(m_service->SetDataSource(simulation), 0);
    EXPECT_EQ(m_service->GetActiveSourceCount(), 2u);
    EXPECT_TRUE(m_service->IsSimulation());
    EXPECT_EQ(m_service->GetDataSource(), simulation);
    // The covered live source stays on the stack but is unsubscribed, so the record with value 1
    // below reaches nobody.
    EXPECT_TRUE(Heard(*live).empty());

    Deliver(*live, MakeApiPosition(sense::Position, 1));
    Deliver(*simulation, MakeApiPosition(sense::ImprovedPosition, 2));
    EXPECT_EQ(m_journal, Strings{"L9 9 2"});
    EXPECT_EQ(improved.m_from, simulation);

    m_journal.clear();
    EXPECT_TRUE(m_service->EndNavigation());
    // The second call finds the live source on top and must leave it there: only a simulation is
    // popped.
    EXPECT_FALSE(m_service->EndNavigation()) << "no simulation on top any more";
    EXPECT_EQ(m_service->GetActiveSourceCount(), 1u);
    EXPECT_EQ(m_service->GetDataSource(), live);
    EXPECT_FALSE(m_service->IsSimulation());
    EXPECT_TRUE(Heard(*simulation).empty()) << "the popped simulation is no longer heard";
    // Value 3 comes from the popped simulation and must be missing from the journal, which holds
    // just 4 and 5.
    Deliver(*simulation, MakeApiPosition(sense::ImprovedPosition, 3));
    Deliver(*live, MakeApiPosition(sense::Position, 4));
    Deliver(*live, MakeApiPosition(sense::ImprovedPosition, 5));
    EXPECT_EQ(m_journal, (Strings{"L8 8 4", "L9 9 5"}));

    // A recording replaces the live source.
    const auto recording = Made(StackSource::Recording());
    ASSERT_EQ(m_service->SetDataSource(recording), 0);
    // The count stays at 1, because a recording takes the live source's place instead of covering
    // it as a simulation does.
    EXPECT_EQ(m_service->GetActiveSourceCount(), 1u);
    EXPECT_EQ(m_service->GetSourceType(), 2);
    EXPECT_TRUE(Heard(*live).empty());
    EXPECT_EQ(Heard(*recording), (Kinds{8, 9}));
    m_service->RemoveListener(&improved);
    m_service->RemoveListener(&raw);
}

TEST_F(PositionServiceTest, UnsettingASimulationListensToTheSourceBelowAgain)
{
    PositionJournal listener(m_journal, "L");
    ASSERT_EQ(m_service->AddListener(&listener, sense::Position), 0);
    const auto live = Made(StackSource::Live());
    const auto simulation = Made(StackSource::Simulation());
    ASSERT_EQ(m_service->SetDataSource(live), 0);
    ASSERT_EQ(m_service->SetDataSource(simulation), 0);
    // Null removes one layer, not the whole stack: this call uncovers the live source and the
    // second one below leaves the service without any source.
    ASSERT_EQ(m_service->SetDataSource(nullptr), 0);
    EXPECT_EQ(m_service->GetDataSource(), live);
    EXPECT_TRUE(Heard(*simulation).empty());
    EXPECT_EQ(Heard(*live), (Kinds{8, 9}));
    Deliver(*live, MakeApiPosition(sense::Position, 7));
    EXPECT_EQ(m_journal, Strings{"L 8 7"});

    ASSERT_EQ(m_service->SetDataSource(nullptr), 0);
    EXPECT_FALSE(m_service->GetDataSource());
    EXPECT_TRUE(Heard(*live).empty());
    m_service->RemoveListener(&listener);
}

TEST_F(PositionServiceTest, ListenersByKind)
{
    PositionJournal a(m_journal, "A");
    PositionJournal b(m_journal, "B");
    EXPECT_EQ(m_service->AddListener(&a, sense::Position), 0);
    // A listener counts once per kind: the same pair again gives -5, while the same listener for
    // the other kind is accepted.
    EXPECT_EQ(m_service->AddListener(&a, sense::Position), -5);
    EXPECT_EQ(m_service->AddListener(&a, sense::ImprovedPosition), 0);
    EXPECT_EQ(m_service->AddListener(&b, sense::ImprovedPosition), 0);

    const auto live = Made(StackSource::Live());
    ASSERT_EQ(m_service->SetDataSource(live), 0);
    Deliver(*live, MakeApiPosition(sense::Position, 1));
    Deliver(*live, MakeApiPosition(sense::ImprovedPosition, 2));
    EXPECT_EQ(m_journal, (Strings{"A 8 1", "A 9 2", "B 9 2"}));

    // One call removes the listener from both kinds, so a second finds nothing and returns -11.
    // The other listener of kind 9 is untouched.
    EXPECT_EQ(m_service->RemoveListener(&a), 0);
    EXPECT_EQ(m_service->RemoveListener(&a), -11);
    EXPECT_FALSE(m_service->HasListener(&a, sense::Position));
    EXPECT_FALSE(m_service->HasListener(&a, sense::ImprovedPosition));
    EXPECT_TRUE(m_service->HasListener(&b, sense::ImprovedPosition));
    m_service->RemoveListener(&b);
}

TEST_F(PositionServiceTest, ListenersMayChangeTheListenersInsideTheirCall)
{
    PositionJournal first(m_journal, "first");
    PositionJournal second(m_journal, "second");
    PositionJournal third(m_journal, "third");
    // The first call changes the list in the middle of a delivery, then clears itself so that the
    // second delivery does not repeat the change.
    first.m_onCall = [&] {
        m_service->RemoveListener(&second);
        m_service->AddListener(&third, sense::Position);
        first.m_onCall = nullptr;
    };
    m_service->AddListener(&first, sense::Position);
    m_service->AddListener(&second, sense::Position);
    const auto live = Made(StackSource::Live());
    ASSERT_EQ(m_service->SetDataSource(live), 0);
    Deliver(*live, MakeApiPosition(sense::Position, 1));
    Deliver(*live, MakeApiPosition(sense::Position, 2));
    // A delivery runs over the listeners present when it began. The removed second therefore still
    // hears value 1, and the added third starts with value 2.
    EXPECT_EQ(m_journal, (Strings{"first 8 1", "second 8 1", "first 8 2", "third 8 2"}));
    m_service->RemoveListener(&first);
    m_service->RemoveListener(&third);
}

// Drops the test's reference to itself inside its call and writes afterwards.
class SelfDroppingListener : public qor::IPositionListener {
public:
    explicit SelfDroppingListener(bool& gone) : m_gone(gone) {}
    ~SelfDroppingListener() override { m_gone = true; }
    void onNewPosition(std::weak_ptr<sense::IDataSource>, std::shared_ptr<sense::IPosition>) override
    {
        // Drops what may be the last strong reference while this method is still running.
        m_owner->reset();
        // Writes to a member after the drop, so the caller must be holding a reference of its own
        // until the call returns. While the object is alive the value is 1.
        m_heard = int(m_gone) + 1;
    }
    bool& m_gone;
    // Points to the test's own shared pointer and must be set before the first delivery, as the
    // callback dereferences it without a check.
    std::shared_ptr<SelfDroppingListener>* m_owner = nullptr;
    int m_heard = 0;
};

TEST_F(PositionServiceTest, AWeaklyHeldListenerLivesUntilItsCallEnds)
{
    bool gone = false;
    auto listener = std::make_shared<SelfDroppingListener>(gone);
    listener->m_owner = &listener;
    // Built from a shared pointer, the Listener holds the object weakly, so the test's variable is
    // its one lasting owner.
    ASSERT_EQ(m_service->AddListener(Listener<IPositionListener>(listener), sense::Position), 0);
    const auto live = Made(StackSource::Live());
    ASSERT_EQ(m_service->SetDataSource(live), 0);
    Deliver(*live, MakeApiPosition(sense::Position, 1));
    EXPECT_FALSE(listener);
    EXPECT_TRUE(gone) << "let go once its call returned";
    Deliver(*live, MakeApiPosition(sense::Position, 2)) /* a listener that is gone is skipped */;
}

TEST_F(PositionServiceTest, AListenerThatFindsNoMemoryIsRefused)
{
    PositionJournal listener(m_journal, "L");
    {
        // Confined to this block so that memory is available again for the checks and the second
        // attempt.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(m_service->AddListener(&listener, sense::Position), -14);
    }
    EXPECT_FALSE(m_service->HasListener(&listener, sense::Position));
    // The answer is 0 and not -5, which proves that the failed attempt left no half-made entry
    // behind.
    EXPECT_EQ(m_service->AddListener(&listener, sense::Position), 0);
    m_service->RemoveListener(&listener);
}

TEST_F(PositionServiceTest, TheLastLivePositionComesFromLiveSourcesOnly)
{
    const struct {
        const char* what;
        std::shared_ptr<StackSource> source;
        int x, y;
    } cases[] = {
        {"playback", StackSource::Recording(), 0, 0},
        {"live", StackSource::Live(), 1600000, -1},
    };
    // The order matters: the playback runs first, while the stored position is still zero, so a
    // wrongly stored value would show.
    for (const auto& c : cases) {
        Made(c.source);
        ASSERT_EQ(m_service->SetDataSource(c.source), 0) << c.what;
        Deliver(*c.source, MakeApiPosition(sense::Position, -0.0000003, 0.5));
        EXPECT_EQ(m_service->GetLastLivePosition().x, c.x) << c.what;
        EXPECT_EQ(m_service->GetLastLivePosition().y, c.y) << c.what;
    }
    // An improved position of a playback leaves it as it was.
    const auto recording = Made(StackSource::Recording());
    ASSERT_EQ(m_service->SetDataSource(recording), 0);
    Deliver(*recording, MakeApiPosition(sense::ImprovedPosition, 10, 10));
    // Had the playback's position been taken, x would now be 32000000 for longitude 10.
    EXPECT_EQ(m_service->GetLastLivePosition().x, 1600000);
}

TEST_F(PositionServiceTest, ThePositionOfAKindIsTheActiveSourcesRecordOfKind8Or9)
{
    const auto live = Made(StackSource::Live());
    ASSERT_EQ(m_service->SetDataSource(live), 0);
    const std::shared_ptr<sense::IData> position = MakeApiPosition(sense::Position, 1);
    const std::shared_ptr<sense::IData> improved = MakeApiPosition(sense::ImprovedPosition, 2);
    live->m_latest[sense::Position] = position;
    live->m_latest[sense::ImprovedPosition] = improved;
    live->m_latest[sense::Acceleration] = qortest::MakeSenseRecord(sense::Acceleration, 3);
    // A record filed under kind 8 that is of another kind.
    live->m_latest[sense::Compass] = qortest::MakeSenseRecord(sense::Compass, 4);
    // The same object is expected back, since shared pointers compare by address. Acceleration and
    // Compass give nothing although the source holds a record for each, and Attitude gives nothing
    // because there is none.
    EXPECT_EQ(m_service->GetPosition(sense::Position), position);
    EXPECT_EQ(m_service->GetPosition(sense::ImprovedPosition), improved);
    EXPECT_FALSE(m_service->GetPosition(sense::Acceleration));
    EXPECT_FALSE(m_service->GetPosition(sense::Compass));
    EXPECT_FALSE(m_service->GetPosition(sense::Attitude)) << "no record";
}

TEST_F(PositionServiceTest, EachTickPublishesTheImprovedPositionOfEveryLiveRegisteredSource)
{
    const auto fresh = Made(StackSource::Live());
    const auto stale = Made(StackSource::Recording());
    fresh->m_typed->m_improved = qortest::FakeImprovedPosition(1234, 3, 48.0, 2.0);
    // Has to be set along with the position: it marks the improved position as not yet published.
    // The recording gets neither, so it should publish nothing.
    fresh->m_typed->m_new = true;
    {
        // A registered source that died without unregistering is skipped.
        auto dead = std::make_shared<ApplicationSource>();
        m_service->RegisterDataSource(dead);
    }
    RecordJournal journal;
    // The journal listens at the sources themselves, not through the service. SetDataSource is not
    // called in this test, so publishing depends on registration and not on being active.
    ASSERT_EQ(fresh->addListener(Listener<sense::IDataSourceListener>(&journal), sense::ImprovedPosition, {}, false), 0);
    ASSERT_EQ(stale->addListener(Listener<sense::IDataSourceListener>(&journal), sense::ImprovedPosition, {}, false), 0);

    // The timer event makes the sources publish; the Tick after it delivers the queued record to
    // the journal.
    qorImpl::SDK::OnAPITimerEvent();
    Tick();
    ASSERT_EQ(journal.m_records.size(), 1u);
    // Naming the base class bypasses the double's own getLatestData, so the record checked is the
    // one the real source class stored.
    ASSERT_TRUE(fresh->SenseDataSource::getLatestData(sense::ImprovedPosition));
    EXPECT_EQ(journal.m_records[0], fresh->SenseDataSource::getLatestData(sense::ImprovedPosition));
    EXPECT_FALSE(stale->SenseDataSource::getLatestData(sense::ImprovedPosition));

    // The same position must not be published again on the next event.
    qorImpl::SDK::OnAPITimerEvent();
    Tick();
    EXPECT_EQ(journal.m_records.size(), 1u) << "nothing new";
    fresh->removeListener(Listener<sense::IDataSourceListener>(&journal));
    stale->removeListener(Listener<sense::IDataSourceListener>(&journal));
    fresh->m_typed->m_improved.reset();
}

TEST_F(PositionServiceTest, MapUpdatesSuspendAndResumeTheEventSources)
{
    m_service->MapUpdated(DBReader::IUpdateListener::eUpdClosing) /* no manager yet: nothing */;
    auto manager = pz::make_shared<qortest::JournalEventSourceManager>();
    m_service->m_eventSourceManager = manager;
    const struct {
        int type;
        // The one call expected for the update type, or null when the manager must not be called
        // at all.
        const char* call;
    } cases[] = {{0, "resume"}, {1, "resume"}, {2, "suspend"}, {3, "suspend"}, {4, "resume"},
                 {5, "suspend"}, {6, "suspend"}, {7, nullptr}};
    for (const auto& c : cases) {
        // Cleared for each type, so the comparison also catches a call made twice.
        manager->m_calls.clear();
        m_service->MapUpdated(DBReader::IUpdateListener::TUpdType(c.type));
        EXPECT_EQ(manager->m_calls, c.call ? Strings{c.call} : Strings{}) << "type " << c.type;
    }
    m_service->m_eventSourceManager.reset();
}

TEST_F(PositionServiceTest, TheDefaultTrackerIsMadeOnceTheDefaultSceneExists)
{
    const struct {
        const char* what;
        bool active;
    } cases[] = {{"over the active source", true}, {"over a placeholder", false}};
    for (const auto& c : cases) {
        // Each case needs a service of its own, because a tracker, once made, is kept for later
        // requests.
        m_service = std::make_unique<qortest::OpenPositionService>();
        m_registry->Lend(m_registry->m_pPositionService, m_service.get());
        Sdk().m_pDefScene.reset();
        Sdk().m_Scenes = qortest::SceneScript();
        // Even a request to create gives null while the default scene is missing, and it must not
        // create that scene on the side.
        EXPECT_FALSE(m_service->GetDefPosTrackerSceneObj(true)) << c.what;
        EXPECT_EQ(qorImpl::DefaultPositionTracker(true), nullptr) << c.what;
        EXPECT_EQ(Sdk().m_Scenes.trackersAsked, 0) << c.what;
        EXPECT_FALSE(Sdk().m_pDefScene) << c.what << ": the tracker makes no scene";

        // Registered in both cases but active in just one, so the second case also shows that
        // registration alone does not make the tracker follow a source.
        const auto live = Made(StackSource::Live());
        if (c.active) {
            ASSERT_EQ(m_service->SetDataSource(live), 0);
        }
        ASSERT_TRUE(Sdk().DefScene(true));
        EXPECT_FALSE(m_service->GetDefPosTrackerSceneObj(false)) << c.what << ": made on demand only";
        const std::shared_ptr<MapSceneObject> tracker = m_service->GetDefPosTrackerSceneObj(true);
        ASSERT_TRUE(tracker) << c.what;
        // A second request returns the tracker already made, which is why the scene is asked once
        // in total.
        EXPECT_EQ(m_service->GetDefPosTrackerSceneObj(true), tracker) << c.what;
        EXPECT_EQ(qorImpl::DefaultPositionTracker(false), tracker->get()) << c.what;
        EXPECT_EQ(Sdk().m_Scenes.trackersAsked, 1) << c.what;
        ASSERT_TRUE(Sdk().m_Scenes.lastSource) << c.what;
        if (c.active) {
            EXPECT_EQ(Sdk().m_Scenes.lastSource, live) << c.what;
        } else {
            EXPECT_EQ(Sdk().m_Scenes.lastSource->getDataSourceType(), 0) << c.what << ": the placeholder";
            EXPECT_FALSE(m_service->IsRegisteredDataSource(Sdk().m_Scenes.lastSource.get())) << c.what;
        }
        // Lets go of the source held by the script while the service still exists, then withdraws
        // the loan and destroys the service. TearDown copes with the service being gone, as
        // resetting an empty pointer does nothing.
        Sdk().m_Scenes.lastSource.reset();
        m_registry->Lend(m_registry->m_pPositionService, static_cast<qorImpl::CPositionService*>(nullptr));
        m_service.reset();
        Sdk().m_pDefScene.reset();
    }
}

TEST_F(PositionServiceTest, TheDefaultTrackerFollowsTheTopOfTheStack)
{
    // The handle does not own the object it is given.
    const auto tracker = std::make_shared<qorImpl::CPositionTrackerSceneObject>();
    m_service->m_defaultTracker = std::make_shared<MapSceneObject>(tracker.get(), AdoptTag{}, nullptr);
    const auto live = Made(StackSource::Live());
    const auto simulation = Made(StackSource::Simulation());
    const std::shared_ptr<sense::IDataSource> none;
    const struct {
        const char* step;
        std::function<void()> run;
        // The source the tracker should follow after the step, empty once the stack is.
        std::shared_ptr<sense::IDataSource> followed;
    } steps[] = {
        {"live set", [&] { m_service->SetDataSource(live); }, live},
        {"simulation set", [&] { m_service->SetDataSource(simulation); }, simulation},
        {"navigation ended", [&] { m_service->EndNavigation(); }, live},
        {"source unset", [&] { m_service->SetDataSource(nullptr); }, none},
    };
    // The steps build on each other and must stay in this order: ending the navigation, for
    // instance, needs the simulation set just before.
    for (const auto& s : steps) {
        s.run();
        // The tracker refers to its source weakly, so following a source does not keep it alive.
        EXPECT_EQ(tracker->GetDataSource().lock(), s.followed) << s.step;
    }
    // The handle must go first: the service lives until TearDown, whereas the tracker it refers to
    // is destroyed when this test returns.
    m_service->m_defaultTracker.reset();
}

TEST_F(PositionServiceTest, DestructionLeavesTheActiveSourceAndLaterSourcesFindNoService)
{
    const auto live = Made(StackSource::Live());
    ASSERT_EQ(m_service->SetDataSource(live), 0);
    ASSERT_EQ(Heard(*live), (Kinds{8, 9}));
    m_registry->Lend(m_registry->m_pPositionService, static_cast<qorImpl::CPositionService*>(nullptr));
    m_service.reset();
    // The entries for both kinds remain with empty lists; at would throw if a kind had been
    // dropped from the map. A wrapper left here would point to a service that no longer exists.
    EXPECT_TRUE(live->GetListeners().at(sense::Position).empty());
    EXPECT_TRUE(live->GetListeners().at(sense::ImprovedPosition).empty());
    m_sources.clear() /* their destructors find no service */;
}

// Needs no fake SDK, since the bearing is computed from the four angles alone.
TEST(PositionServiceAzimuth, InitialBearings)
{
    const struct {
        double lat1, lon1, lat2, lon2, bearing;
    } cases[] = {
        {0, 0, 1, 0, 0},
        {1, 0, 0, 0, 180},
        {0, 0, 1, 1, 44.9956},
        {0, 0, -1, 1, 135.0044},
        {0, 0, -1, -1, 224.9956},
        {0, 0, 1, -1, 315.0044},
        {45, 10, 45, 11, 89.6464},
        {45, 11, 45, 10, -89.6464},
        {10, 20, 10.000001, 20.000001, 0},
        {0, 0, 0, 1, 90},
        {0, 0, 0, -1, -90},
    };
    for (const auto& c : cases) {
        const double bearing = qorImpl::CalculateAzimuth(c.lat1, c.lon1, c.lat2, c.lon2);
        // Checked separately so that a result that is not a number is reported as such, and not
        // just as a missed tolerance.
        EXPECT_FALSE(std::isnan(bearing)) << c.lat1 << "," << c.lon1 << " to " << c.lat2 << "," << c.lon2;
        // The tolerance is half of the fourth decimal, the precision of the bearings in the table.
        EXPECT_NEAR(bearing, c.bearing, 5e-5) << c.lat1 << "," << c.lon1 << " to " << c.lat2 << "," << c.lon2;
    }
}

} // namespace PositionService_test
} // namespace
