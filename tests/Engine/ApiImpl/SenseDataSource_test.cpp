/*
 * Checks how a position source is made, takes and drops listeners, and delivers records to them,
 * with fakes in place of the engine and the position service. The fixture lends its own position
 * service to a registry and, on request, sets makers for the live engine source and its provider,
 * steered by plain flags. A probe source writes down the engine calls it gets, and a journal
 * listener writes down what reaches it. Notifications from the test's own thread arrive within the
 * call, while those from another thread wait for a Tick. The factories answer 0 or a negative
 * code, and the tests pin both the code and what is left behind.
 */
#include "support/FakeSdkServices.h"
#include "support/FakeSdkTimerFixture.h"
#include "support/SenseSourceDoubles.h"

#include <API/Position.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SenseDataSource.h>
#include <Platform/DateTime/Time.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {
namespace SenseDataSource_test {

using namespace qor;
using qorImpl::SenseDataSource;
using qorImpl::TDataSourcePtr;
using qortest::ProbeSenseSource;
using qortest::ScopedSeam;
using TListener = SenseDataSource::TListener;
using Strings = std::vector<std::string>;
using Seams = qorImpl::SenseEngineSeams;

using Record = qortest::SenseRecord;
constexpr auto Make = &qortest::MakeSenseRecord;

// Writes each delivery as name, kind, colon and id, so a journal named "a" that gets record 1 of
// kind 8 holds "a8:1". Comparing the whole list checks the order and number of calls at once.
class Journal : public sense::IDataSourceListener {
public:
    explicit Journal(std::string name = "") : m_name(std::move(name)) {}
    void onNewData(std::shared_ptr<sense::IData> data) override
    {
        // Data that is not a test record, such as the improved position a source makes itself, has
        // no id to show and is written with -1.
        const auto* record = dynamic_cast<const Record*>(data.get());
        calls.push_back(m_name + std::to_string(int(data->getType())) + ":" +
                        std::to_string(record ? record->m_id : -1));
        // The hook runs after the entry is written, so a listener that removes itself in it still
        // shows the call that made it do so.
        if (onCall)
            onCall();
    }
    // Takes the deliveries that name their source, then goes through the base class to the
    // overload above, which writes the entry.
    void onNewData(std::weak_ptr<sense::IDataSource> source, std::shared_ptr<sense::IData> data) override
    {
        // The lock has to come before the move in the next statement, which leaves the weak
        // pointer empty.
        from = source.lock();
        IDataSourceListener::onNewData(std::move(source), std::move(data));
    }
    const std::string m_name;
    Strings calls;
    // A strong pointer: once a delivery has named its source, that source lives at least as long
    // as this journal keeps it. It is null after a delivery whose weak pointer was empty.
    std::shared_ptr<sense::IDataSource> from;
    std::function<void()> onCall;
};

// A fake SDK with the position service and the engine seams of the live source: each live source
// is a new engine source (that starts as asked) under a provider that starts as asked.
class SenseSources : public qortest::FakeSdkTimerTest {
protected:
    // The base fixture comes first and the service is lent on top of it; TearDown takes the two
    // apart in the opposite order.
    void SetUp() override
    {
        FakeSdkTimerTest::SetUp();
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_registry->Lend(m_registry->m_pPositionService, &m_service);
    }
    void TearDown() override
    {
        m_registry.reset();
        FakeSdkTimerTest::TearDown();
    }
    // Both makers capture the fixture and read its flags at each call, so a test may change the
    // flags between two productions without calling this again.
    void UseLiveEngine()
    {
        m_live = std::make_unique<ScopedSeam<Seams::TLiveSource>>([this](pz::shared_ptr<esm::datasource::IDataSource>& out) {
            // Two different failures can be played here: false stands for a missing sensor
            // manager, while true with the output left untouched stands for a manager that gives
            // no engine source.
            if (!m_managerThere)
                return false;
            if (m_engineMade) {
                auto engine = pz::make_shared<qortest::LiveEngineSource>(m_engineStarts);
                // Only a raw pointer is kept, so the list does not prolong the engine's life. Its
                // size may be read at any time, an entry only while the source made over it lives.
                m_engines.push_back(engine.get());
                out = engine;
            }
            return true;
        });
        m_provider = std::make_unique<ScopedSeam<Seams::TProvider>>(
            [this](const pz::shared_ptr<esm::datasource::IDataSource>& engine) {
                // A code other than 0 comes with a null provider.
                if (m_produceCode != 0)
                    return std::make_pair(m_produceCode, pz::shared_ptr<esm::newdp::IPositionProvider>());
                auto made = pz::make_shared<qortest::FakeSenseProvider>(engine, m_startAnswer);
                m_providers.push_back(made.get());
                // The pointer is converted to the interface by hand because both returns of the
                // lambda must have the same type for its result to be deduced.
                return std::make_pair(0, pz::shared_ptr<esm::newdp::IPositionProvider>(made));
            });
    }

    qorImpl::CPositionService m_service;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<ScopedSeam<Seams::TLiveSource>> m_live;
    std::unique_ptr<ScopedSeam<Seams::TProvider>> m_provider;
    // The defaults describe an engine in which everything works; a test changes just the step that
    // it wants to fail.
    bool m_managerThere = true;
    bool m_engineMade = true;
    bool m_engineStarts = true;
    int m_produceCode = 0;
    // What the provider answers to its start: 0 for started, 1 for already running, which also
    // counts as success, and 7 in the tests for a failure.
    int m_startAnswer = 0;
    std::vector<qortest::LiveEngineSource*> m_engines;
    std::vector<qortest::FakeSenseProvider*> m_providers;
};

// The second production must hand out the first source without touching the engine, and the next
// one after the last handle is gone must build and start a new engine source.
TEST_F(SenseSources, OneLiveSourceIsSharedWhileItLivesAndANewOneStartedAfter)
{
    UseLiveEngine();
    TDataSourcePtr first;
    ASSERT_EQ(SenseDataSource::ProduceLiveDS(first), 0);
    ASSERT_TRUE(first);
    EXPECT_TRUE(m_service.IsRegisteredDataSource(first.get()));
    EXPECT_EQ(first->getDataSourceType(), 1);
    EXPECT_EQ(first->getOrigin(), 1);
    EXPECT_TRUE(first->isSDKInstance());
    ASSERT_EQ(m_engines.size(), 1u);
    EXPECT_EQ(m_engines[0]->m_startCalls, 1);
    EXPECT_EQ(m_providers.at(0)->m_startCalls, 1);
    // The cast reaches members that the interface does not have. The proxy listener must lead back
    // to the very source that was handed out.
    ASSERT_TRUE(static_cast<SenseDataSource&>(*first).GetProxyListener());
    EXPECT_EQ(static_cast<SenseDataSource&>(*first).GetProxyListener()->GetSource(), first);

    TDataSourcePtr second;
    EXPECT_EQ(SenseDataSource::ProduceLiveDS(second), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(m_engines.size(), 1u);

    // The address is kept only as a key for the lookup and is not followed after the source is
    // gone. The lookup is done before the third source is made, since that one could be given the
    // same address.
    const sense::IDataSource* const gone = first.get();
    first.reset();
    second.reset();
    EXPECT_FALSE(m_service.IsRegisteredDataSource(gone));
    TDataSourcePtr third;
    EXPECT_EQ(SenseDataSource::ProduceLiveDS(third), 0);
    ASSERT_EQ(m_engines.size(), 2u);
    EXPECT_EQ(m_engines[1]->m_startCalls, 1);
    EXPECT_TRUE(m_service.IsRegisteredDataSource(third.get()));
}

// Each case breaks one step of the production and expects its code, an emptied output and no
// registration.
TEST_F(SenseSources, LiveSourceRefusals)
{
    struct Case {
        const char* what;
        bool manager, engine, starts;
        int produce, start, result;
    };
    // The columns after the name are: manager there, engine source made, engine source starts,
    // provider code, start answer, expected result. A provider that answers 7 to its start gives
    // -14, one that answers 1 gives 0; only an engine source that does not start gives -21.
    const Case cases[] = {
        {"no sensors manager", false, true, true, 0, 0, -14},
        {"no engine source", true, false, true, 0, 0, -14},
        {"engine source does not start", true, true, false, 0, 0, -21},
        {"no provider", true, true, true, 7, 0, -14},
        {"provider does not start", true, true, true, 0, 7, -14},
        {"provider already running", true, true, true, 0, 1, 0},
    };
    UseLiveEngine();
    for (const Case& c : cases) {
        m_managerThere = c.manager;
        m_engineMade = c.engine;
        m_engineStarts = c.starts;
        m_produceCode = c.produce;
        m_startAnswer = c.start;
        // The output starts out filled, so that finding it empty afterwards proves the refusal
        // cleared it. It also dies at the end of each turn, so no live source is left to be shared
        // with the next case.
        TDataSourcePtr made = std::make_shared<ProbeSenseSource>();
        EXPECT_EQ(SenseDataSource::ProduceLiveDS(made), c.result) << c.what;
        EXPECT_EQ(bool(made), c.result == 0) << c.what;
        EXPECT_EQ(m_service.GetDataSources().size(), c.result == 0 ? 1u : 0u) << c.what;
    }
    // Without any engine entry there is no manager.
    m_live.reset();
    // The provider's maker is still set here, so the refusal comes from the live source's side.
    TDataSourcePtr none;
    EXPECT_EQ(SenseDataSource::ProduceLiveDS(none), -14);
}

// Refused productions must empty the output, which is why it holds a source beforehand, and must
// leave nothing in the position service.
TEST_F(SenseSources, FactoriesOverFilesRoutesAndApplicationSources)
{
    TDataSourcePtr made = std::make_shared<ProbeSenseSource>();
    // A file that is not there and a route without a live route object: setLogPath's and setRoute's -40.
    EXPECT_EQ(SenseDataSource::ProduceLogDS(made, String("/tmp/track.gpx")), -40);
    EXPECT_FALSE(made);
    EXPECT_EQ(SenseDataSource::ProduceSimulationDS(made, Route()), -40);
    EXPECT_FALSE(made);

    TDataSourcePtr engines;
    ASSERT_EQ(SenseDataSource::ProduceDummy(engines), 0);
    // Neither a null source nor the placeholder is accepted as an application's source. The output
    // is filled anew in each turn, so both refusals have to clear it.
    for (const TDataSourcePtr& source : {TDataSourcePtr(), engines}) {
        made = std::make_shared<ProbeSenseSource>();
        EXPECT_EQ(SenseDataSource::ProduceExternalDS(made, source), -15);
        EXPECT_FALSE(made);
    }
    EXPECT_TRUE(m_service.GetDataSources().empty());
}

// Adding a listener to the placeholder answers 0 although nothing is stored, so callers see
// success and no data follows.
TEST_F(SenseSources, ThePlaceholderTakesListenersAndNeverDelivers)
{
    TDataSourcePtr dummy;
    ASSERT_EQ(SenseDataSource::ProduceDummy(dummy), 0);
    auto& source = static_cast<SenseDataSource&>(*dummy);
    Journal journal;
    EXPECT_EQ(dummy->addListener(TListener(&journal), sense::Position, List<Parameter>(), false), 0);
    EXPECT_TRUE(source.GetListeners().empty());
    source.NotifyListeners(&qorImpl::SenseDataSourceListener::OnNewData, sense::Position, dummy,
                           Make(sense::Position, 1));
    source.NotifyImprovedPosition();
    // The tick would bring out a delivery that had been posted instead of made directly.
    Tick();
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_FALSE(dummy->getLatestData(sense::ImprovedPosition));
    EXPECT_EQ(dummy->getDataSourceType(), 0);
    EXPECT_EQ(dummy->getOrigin(), 1);
    EXPECT_TRUE(dummy->isSDKInstance());
    EXPECT_FALSE(m_service.IsRegisteredDataSource(dummy.get()));
}

TEST_F(SenseSources, AddListenerChecksTheKindTheHandleAndDuplicates)
{
    // The probe offers kind 8 alone, which makes kind 3 the one to be refused below.
    auto source = std::make_shared<ProbeSenseSource>(std::set<int>{8});
    Journal a, b;
    const List<Parameter> none;
    // 9, 12 and 13 are never asked about; 3 is not offered.
    for (const sense::EDataType kind : {sense::ImprovedPosition, sense::Reserved12, sense::MountInformation})
        EXPECT_EQ(source->addListener(TListener(&a), kind, none, false), 0) << kind;
    EXPECT_EQ(source->addListener(TListener(&a), sense::Battery, none, false), -15);
    // A handle without a listener gets the same -15 as a kind that is not offered, and the count
    // after it shows that no trace is left.
    EXPECT_EQ(source->addListener(TListener(), sense::Position, none, false), -15);
    EXPECT_EQ(source->CountOf(sense::Position), 0u);

    List<Parameter> parameters;
    parameters.push_back(Parameter(String("rate"), String("5")));
    EXPECT_EQ(source->addListener(TListener(&a), sense::Position, parameters, false), 0);
    EXPECT_EQ(source->m_parameters, parameters.getConst()) << "the first listener's parameters go to the engine";
    // The same listener for the same kind is a duplicate and gets -5, while another listener for
    // that kind is welcome. That leaves a and b, hence the count of 2 below.
    EXPECT_EQ(source->addListener(TListener(&a), sense::Position, none, true), -5);
    EXPECT_EQ(source->addListener(TListener(&b), sense::Position, none, true), 0);
    // The engine is asked for the first listener of each kind but 9.
    EXPECT_EQ(source->m_journal, (Strings{"add 12", "add 13", "add 8"}));
    EXPECT_EQ(source->CountOf(sense::Position), 2u);
    EXPECT_EQ(source->CountOf(sense::ImprovedPosition), 1u);
}

// The engine is asked before the listener is stored: its code, -5 here, goes back to the caller
// unchanged and the count stays 0.
TEST_F(SenseSources, AnEngineRefusalOfTheFirstListenerAddsNothingAndKeepsTheKindsEntry)
{
    auto source = std::make_shared<ProbeSenseSource>();
    source->m_refuseAdd = -5;
    Journal a;
    EXPECT_EQ(source->addListener(TListener(&a), sense::Position, List<Parameter>(), false), -5);
    EXPECT_EQ(source->CountOf(sense::Position), 0u);
    // The entry stays: the kind is known, its listener is not.
    EXPECT_EQ(source->removeListener(TListener(&a), sense::Position), -11);
    // No add was ever tried for this kind, so it has no entry and the answer is -15, not the -11
    // of a known kind without that listener.
    EXPECT_EQ(source->removeListener(TListener(&a), sense::Battery), -15);
}

// The engine registration of a kind must last until its last listener goes, and kind 9 must leave
// the engine alone throughout.
TEST_F(SenseSources, RemovalsAndTheEngineRegistrationOfTheirKinds)
{
    auto source = std::make_shared<ProbeSenseSource>();
    Journal a, b;
    const List<Parameter> none;
    EXPECT_EQ(source->removeListener(TListener(&a), sense::Position), -15) << "a kind never used";
    ASSERT_EQ(source->addListener(TListener(&a), sense::Position, none, false), 0);
    ASSERT_EQ(source->addListener(TListener(&b), sense::Position, none, false), 0);
    ASSERT_EQ(source->addListener(TListener(&a), sense::ImprovedPosition, none, false), 0);
    // The adds are wiped from the journal so that what follows holds the removals alone.
    source->m_journal.clear();
    EXPECT_EQ(source->removeListener(TListener(&a), sense::Position), 0);
    EXPECT_TRUE(source->m_journal.empty()) << "the kind still has a listener";
    EXPECT_EQ(source->removeListener(TListener(&a), sense::Position), -11);
    EXPECT_EQ(source->removeListener(TListener(&b), sense::Position), 0);
    EXPECT_EQ(source->removeListener(TListener(&b), sense::Position), -11) << "its only listener is gone";
    EXPECT_FALSE(source->HasEngineRegistration(8));
    EXPECT_EQ(source->removeListener(TListener(&a), sense::ImprovedPosition), 0);
    for (const std::string& call : source->m_journal)
        EXPECT_EQ(call, "remove 8") << "kind 9 never reaches the engine";

    // From every kind: both registrations of a listener on 3 and 8 go, with their engine ones.
    ASSERT_EQ(source->addListener(TListener(&a), sense::Battery, none, false), 0);
    ASSERT_EQ(source->addListener(TListener(&a), sense::Position, none, false), 0);
    // Without a kind, the removal goes through all the kinds the listener is registered for.
    source->removeListener(TListener(&a));
    EXPECT_EQ(source->CountOf(sense::Battery) + source->CountOf(sense::Position), 0u);
    EXPECT_FALSE(source->HasEngineRegistration(3));
    EXPECT_FALSE(source->HasEngineRegistration(8));
}

TEST_F(SenseSources, DeliveryWalksACopySoAListenerMayRemoveItselfFromItsCall)
{
    auto source = std::make_shared<ProbeSenseSource>();
    Journal a("a"), b("b");
    const List<Parameter> none;
    ASSERT_EQ(source->addListener(TListener(&a), sense::Position, none, false), 0);
    ASSERT_EQ(source->addListener(TListener(&b), sense::Position, none, false), 0);
    // Removes the listener from all kinds in the middle of the walk over them. Record 1 must still
    // reach b after that, and record 2 must reach b alone.
    a.onCall = [&]() { source->removeListener(TListener(&a)); };
    const auto notify = [&](int id) {
        source->NotifyListeners(&qorImpl::SenseDataSourceListener::OnNewData, sense::Position, source,
                                Make(sense::Position, id));
    };
    notify(1);
    notify(2);
    EXPECT_EQ(a.calls, Strings{"a8:1"});
    EXPECT_EQ(b.calls, (Strings{"b8:1", "b8:2"}));
    EXPECT_EQ(b.from, source);
    // Another kind has no entry: nobody is called.
    source->NotifyListeners(&qorImpl::SenseDataSourceListener::OnNewData, sense::Battery, source,
                            Make(sense::Battery, 3));
    EXPECT_EQ(b.calls.size(), 2u);
}

// Two things are needed for a new improved position: the provider has one, and it is flagged as
// new. The first call below has only the former and must store and deliver nothing.
TEST_F(SenseSources, TheImprovedPositionIsMadeOnlyWhenTheProviderHasANewOne)
{
    auto source = std::make_shared<ProbeSenseSource>();
    Journal a;
    ASSERT_EQ(source->addListener(TListener(&a), sense::ImprovedPosition, List<Parameter>(), false), 0);
    source->m_provider->m_improved = pz::make_shared<esm::datatypes::Position>();
    source->NotifyImprovedPosition();
    EXPECT_FALSE(source->getLatestData(sense::ImprovedPosition)) << "not flagged as new";
    EXPECT_TRUE(a.calls.empty());

    source->m_provider->m_new = true;
    // The two clock readings enclose the call, so the time in the new record must be the moment at
    // which it was made.
    pz::Time before;
    before.SetUniversalTime();
    source->NotifyImprovedPosition();
    pz::Time after;
    after.SetUniversalTime();
    const auto latest = std::dynamic_pointer_cast<sense::IImprovedPosition>(source->getLatestData(sense::ImprovedPosition));
    ASSERT_TRUE(latest);
    EXPECT_GE(latest->getSatelliteTime(), before.GetLongTimeStamp());
    EXPECT_LE(latest->getSatelliteTime(), after.GetLongTimeStamp());
    // Kind 9, and -1 because the source made this record itself and it is not a test record.
    EXPECT_EQ(a.calls, Strings{"9:-1"});
    EXPECT_EQ(a.from, source);

    // Nothing new: the stored one stays, nobody is called.
    source->NotifyImprovedPosition();
    // The flag was not set again, so the call before must have used it up.
    EXPECT_EQ(source->getLatestData(sense::ImprovedPosition), latest);
    EXPECT_EQ(a.calls.size(), 1u);
    source->m_provider->m_new = true;
    source->NotifyImprovedPosition();
    // The old record is still held by latest, so its address cannot be used again and unequal
    // pointers do prove a new object.
    EXPECT_NE(source->getLatestData(sense::ImprovedPosition), latest) << "each new one is a new record";
}

// Records sent from an engine thread to a source's listeners, as the engine's proxy listener does.
void SendFromEngine(ProbeSenseSource& source, sense::EDataType kind, int id)
{
    // Sending from a thread other than the test's makes the source post the delivery, which then
    // waits for Tick. The join puts the post in place before the caller goes on, and keeps the
    // captured references valid.
    std::thread engine([&]() {
        source.NotifyListeners(&qorImpl::SenseDataSourceListener::OnNewData, kind, std::weak_ptr<sense::IDataSource>(),
                               Make(kind, id));
    });
    engine.join();
}

// One listener sits on two sources and has a post waiting from each. Removing it from a must drop
// record 1 only, so the tick brings record 2 from b.
TEST_F(SenseSources, RemovingAListenerFromOneSourceLeavesItsPostsFromAnotherAlone)
{
    auto a = std::make_shared<ProbeSenseSource>();
    auto b = std::make_shared<ProbeSenseSource>();
    Journal listener;
    for (ProbeSenseSource* source : {a.get(), b.get()})
        ASSERT_EQ(source->addListener(TListener(&listener), sense::Position, List<Parameter>(), false), 0);
    SendFromEngine(*a, sense::Position, 1);
    SendFromEngine(*b, sense::Position, 2);
    EXPECT_EQ(a->removeListener(TListener(&listener), sense::Position), 0);
    Tick();
    EXPECT_EQ(listener.calls, Strings{"8:2"});
    SendFromEngine(*b, sense::Position, 3);
    Tick();
    EXPECT_EQ(listener.calls, (Strings{"8:2", "8:3"}));
}

// Waiting posts belong to the listener's registration with the source as a whole, not to one kind.
// After the removal from kind 3 its record 1 still arrives, because the listener is still there
// for kind 8.
TEST_F(SenseSources, PostsGoAtTheListenersLastRemovalFromTheSourceOnly)
{
    auto source = std::make_shared<ProbeSenseSource>();
    Journal listener;
    const List<Parameter> none;
    ASSERT_EQ(source->addListener(TListener(&listener), sense::Battery, none, false), 0);
    ASSERT_EQ(source->addListener(TListener(&listener), sense::Position, none, false), 0);
    SendFromEngine(*source, sense::Battery, 1);
    SendFromEngine(*source, sense::Position, 2);
    // Still registered for 8: nothing is cancelled.
    EXPECT_EQ(source->removeListener(TListener(&listener), sense::Battery), 0);
    Tick();
    EXPECT_EQ(listener.calls, (Strings{"3:1", "8:2"}));

    SendFromEngine(*source, sense::Position, 3);
    // This was the last kind, so record 3, posted just before, is dropped and the two earlier
    // calls remain the only ones.
    EXPECT_EQ(source->removeListener(TListener(&listener), sense::Position), 0);
    Tick();
    EXPECT_EQ(listener.calls.size(), 2u) << "removed from its last kind before the tick";
}

} // namespace SenseDataSource_test
} // namespace
