/*
 * Checks the wrapper that carries records and events from a data source's threads to the
 * application's listener, and the defaults of the sense interfaces around it. Records are thinned
 * by kind: a ready flag is false while a record of that kind is posted, and further ones are
 * dropped until it is delivered. Events are posted without thinning. The wrapper tests call from a
 * second thread, wait for it, and then let Tick() deliver on their own thread. The later tests
 * cover virtual slot order, configuration built on preferences, and the kind each record interface
 * reports.
 */
#include "support/FakeSdkTimerFixture.h"
#include "support/PlatformFixture.h"
#include "support/SenseSourceDoubles.h"
#include "support/VtableSlot.h"

#include <API/Compass.h>
#include <API/Orientation.h>
#include <API/Position.h>
#include <API/SenseCamera.h>
#include <API/Route.h>
#include <API/SenseRecords.h>
#include <Engine/ApiImpl/SafeSenseDataSourceListener.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {
namespace SafeSenseDataSourceListener_test {

using namespace qor;
using qorImpl::SenseDataSourceListener;
using TListener = SenseDataSourceListener::TListener;

using Record = qortest::SenseRecord;
// A short name for the record maker. The second argument is an id that the journal prints, so a
// test can tell which record of a kind came through: Make(sense::Position, 1) is heard as "data
// 8:1".
constexpr auto Make = &qortest::MakeSenseRecord;

// Writes what it is told, with the thread, in one journal.
class Journal : public sense::IDataSourceListener {
public:
    // Only the form without the source is overridden; the interface's default for the two-argument
    // form passes the record on to it. A record that is not the test's own type is written with id
    // -1.
    void onNewData(std::shared_ptr<sense::IData> data) override
    {
        const auto* record = dynamic_cast<const Record*>(data.get());
        calls.push_back("data " + std::to_string(int(data->getType())) + ":" + std::to_string(record ? record->m_id : -1));
        // Only records note their thread, so the indexes of threads match the records heard and
        // not the entries of calls.
        threads.push_back(std::this_thread::get_id());
    }
    void onPlayingStatusChanged(sense::EDataType kind, sense::EPlayingStatus status) override
    {
        calls.push_back("status " + std::to_string(int(kind)) + ":" + std::to_string(int(status)));
    }
    void onDataInterruptionEvent(sense::EDataType kind, sense::EDataInterruptionReason reason, bool flag) override
    {
        calls.push_back("interruption " + std::to_string(int(kind)) + ":" + std::to_string(int(reason)) + ":" +
                        std::to_string(flag));
    }
    void onProgressChanged(long progress) override { calls.push_back("progress " + std::to_string(progress)); }

    // Neither vector is locked. A direct call writes them on the engine thread, and the join in
    // FromEngineThread puts those writes before the test's reads.
    std::vector<std::string> calls;
    std::vector<std::thread::id> threads;
};

using Strings = std::vector<std::string>;

// Runs call on a thread of its own, as an engine data source does, and waits for it.
template <class F> void FromEngineThread(F call)
{
    // Because the caller waits for the join, the call may capture the test's locals by reference,
    // and everything it posts is in place before the test goes on to Tick().
    std::thread engine(call);
    engine.join();
}

class SenseListenerWrapper : public qortest::FakeSdkTimerTest {};

TEST_F(SenseListenerWrapper, AWrapperWithoutFlagsMakesFourteenSharedByItsCopiesADirectOneNone)
{
    Journal journal;
    const SenseDataSourceListener wrapper(TListener(&journal), false);
    ASSERT_TRUE(wrapper.GetReadyFlags());
    // A new wrapper starts with every kind open; true means that a record of the kind may be
    // posted.
    for (int k = 0; k < SenseDataSourceListener::kKinds; ++k)
        EXPECT_TRUE(wrapper.GetReadyFlags().get()[k].load()) << k;
    // A copy refers to the same array and the same key. A record posted through one therefore
    // closes the kind for the other, and cancelling by key covers the posts of both.
    const SenseDataSourceListener copy(wrapper);
    EXPECT_EQ(copy.GetReadyFlags().get(), wrapper.GetReadyFlags().get());
    EXPECT_EQ(copy.GetPostKey(), wrapper.GetPostKey());
    // Two registrations of one listener never share an array, nor a post key.
    const SenseDataSourceListener other(TListener(&journal), false);
    EXPECT_NE(other.GetReadyFlags().get(), wrapper.GetReadyFlags().get());

    // A direct wrapper hands its records over within the call, so it needs no flags. It still has
    // a post key, because its events can be posted.
    const SenseDataSourceListener direct(TListener(&journal), true);
    EXPECT_FALSE(direct.GetReadyFlags());
    EXPECT_TRUE(direct.IsDirect());
    EXPECT_NE(direct.GetPostKey(), nullptr);
    // The temporary wrapper is still alive while the keys are compared, so this compares two
    // registrations that exist at the same time.
    EXPECT_NE(direct.GetPostKey(), SenseDataSourceListener(TListener(&journal), true).GetPostKey());
    // Given flags are taken as they are.
    const SenseDataSourceListener given(TListener(&journal), false, wrapper.GetReadyFlags());
    EXPECT_EQ(given.GetReadyFlags().get(), wrapper.GetReadyFlags().get());
}

TEST_F(SenseListenerWrapper, OnTheApiThreadOrDirectTheRecordGoesAtOnceAndItsFlagIsSet)
{
    struct Case {
        bool direct;
        bool engineThread;
    };
    // These are the three combinations in which a record is delivered within the call. The fourth,
    // a wrapper that is not direct called from an engine thread, is the one that posts, and the
    // next test takes it.
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        Journal journal;
        const SenseDataSourceListener wrapper(TListener(&journal), c.direct);
        // Clearing flag 8, the one for positions, imitates a post under way. The record must go
        // through all the same, since thinning applies only to posting, and the flag must be true
        // again afterwards.
        if (wrapper.GetReadyFlags())
            wrapper.GetReadyFlags().get()[8].store(false);
        const auto deliver = [&]() { wrapper.OnNewData(std::weak_ptr<sense::IDataSource>(), Make(sense::Position, 1)); };
        if (c.engineThread)
            FromEngineThread(deliver);
        else
            deliver();
        EXPECT_EQ(journal.calls, Strings{"data 8:1"}) << c.direct << c.engineThread;
        if (wrapper.GetReadyFlags()) {
            EXPECT_TRUE(wrapper.GetReadyFlags().get()[8].load());
        }
        if (c.engineThread) {
            EXPECT_NE(journal.threads.at(0), std::this_thread::get_id()) << "a direct call stays on its thread";
        }
        // A second delivery would show up here: a call that both delivered and posted the record
        // would leave two entries after the tick.
        Tick();
        EXPECT_EQ(journal.calls.size(), 1u) << "nothing was posted";
    }
}

TEST_F(SenseListenerWrapper, RecordsOfAKindAreThinnedToTheFirstWhileOneIsPosted)
{
    Journal journal;
    const SenseDataSourceListener wrapper(TListener(&journal), false);
    const std::weak_ptr<sense::IDataSource> none;
    // Record 1 finds the flag true, clears it and is posted. Records 2 and 3 find it false and are
    // dropped, so the listener gets the oldest of the three and not the newest.
    FromEngineThread([&]() {
        for (int id = 1; id <= 3; ++id)
            wrapper.OnNewData(none, Make(sense::Position, id));
    });
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_FALSE(wrapper.GetReadyFlags().get()[8].load());
    Tick();
    EXPECT_EQ(journal.calls, Strings{"data 8:1"});
    // The post moves the record to the thread that runs the tick, although it was raised on
    // another one.
    EXPECT_EQ(journal.threads.at(0), std::this_thread::get_id());
    EXPECT_TRUE(wrapper.GetReadyFlags().get()[8].load());
    // A second tick brings nothing, which shows that records 2 and 3 were dropped and not merely
    // delayed.
    Tick();
    EXPECT_EQ(journal.calls.size(), 1u);

    // Delivery has opened the kind again, so a later record is posted as the first one was.
    FromEngineThread([&]() { wrapper.OnNewData(none, Make(sense::Position, 4)); });
    Tick();
    EXPECT_EQ(journal.calls, (Strings{"data 8:1", "data 8:4"}));
}

TEST_F(SenseListenerWrapper, EachRegistrationThinsWithItsOwnFlags)
{
    Journal journal;
    const SenseDataSourceListener positions(TListener(&journal), false);
    const SenseDataSourceListener accelerations(TListener(&journal), false);
    const std::weak_ptr<sense::IDataSource> none;
    // Two wrappers around one listener each post a record. One tick delivers both, in the order in
    // which they were posted.
    FromEngineThread([&]() {
        positions.OnNewData(none, Make(sense::Position, 1));
        accelerations.OnNewData(none, Make(sense::Acceleration, 2));
    });
    Tick();
    EXPECT_EQ(journal.calls, (Strings{"data 8:1", "data 0:2"}));
}

TEST_F(SenseListenerWrapper, ARecordOnTheApiThreadOvertakesAPendingPostWhichStillArrives)
{
    Journal journal;
    const SenseDataSourceListener wrapper(TListener(&journal), false);
    const std::weak_ptr<sense::IDataSource> none;
    FromEngineThread([&]() { wrapper.OnNewData(none, Make(sense::Position, 1)); });
    // The test runs on the API thread, so record 2 is delivered at once while record 1 still
    // waits. The pending post is neither cancelled nor replaced, and a listener can hear an older
    // record after a newer one.
    wrapper.OnNewData(none, Make(sense::Position, 2));
    EXPECT_EQ(journal.calls, Strings{"data 8:2"});
    Tick();
    EXPECT_EQ(journal.calls, (Strings{"data 8:2", "data 8:1"}));
}

TEST_F(SenseListenerWrapper, EventsFromEngineThreadsArePostedEvenWhenDirectAndNeverDropped)
{
    // The direct flag changes the way of records only. Events raised on an engine thread wait for
    // the tick with either value, so both rounds expect the same journal.
    for (const bool direct : {false, true}) {
        Journal journal;
        const SenseDataSourceListener wrapper(TListener(&journal), direct);
        FromEngineThread([&]() {
            // Two status changes of one kind follow each other without a tick between them, and so
            // do two progress values. All of them must arrive in order, because a lost event would
            // leave the listener with a wrong picture of the playback.
            wrapper.OnPlayingStatusChanged(sense::Position, sense::Paused);
            wrapper.OnPlayingStatusChanged(sense::Position, sense::Playing);
            // The entry reads kind, reason, flag: Compass is 5, the reason is 6 and true is 1,
            // giving "interruption 5:6:1".
            wrapper.OnDataInterruptionEvent(sense::Compass, sense::EDataInterruptionReason(6), true);
            wrapper.OnProgressChanged(1200);
            wrapper.OnProgressChanged(1300);
        });
        EXPECT_TRUE(journal.calls.empty()) << direct;
        Tick();
        EXPECT_EQ(journal.calls,
                  (Strings{"status 8:2", "status 8:3", "interruption 5:6:1", "progress 1200", "progress 1300"}))
            << direct;
        // On the API thread they go at once.
        journal.calls.clear();
        wrapper.OnProgressChanged(7);
        EXPECT_EQ(journal.calls, Strings{"progress 7"});
    }
}

TEST_F(SenseListenerWrapper, AWeakListenerGoneBeforeTheTickIsSkippedAndTheFlagComesBack)
{
    auto journal = std::make_shared<Journal>();
    // The handle is made from the shared_ptr alone and does not keep the journal alive, so the
    // reset below really destroys it.
    const SenseDataSourceListener wrapper{TListener(journal), false};
    FromEngineThread([&]() {
        wrapper.OnNewData(std::weak_ptr<sense::IDataSource>(), Make(sense::Position, 1));
        wrapper.OnProgressChanged(5);
    });
    journal.reset();
    Tick();
    // With the journal gone, the flag is what is left to look at. The skipped post must still set
    // it to true; otherwise the kind would stay closed and each later position from an engine
    // thread would be dropped.
    EXPECT_TRUE(wrapper.GetReadyFlags().get()[8].load());
}

TEST_F(SenseListenerWrapper, CancellingARegistrationsKeyDropsItsPostsOnly)
{
    Journal journal;
    // Both wrappers hold the same listener, so a key taken from the listener could not tell their
    // posts apart. Each wrapper has a key of its own.
    const SenseDataSourceListener first(TListener(&journal), false);
    const SenseDataSourceListener second(TListener(&journal), true);
    FromEngineThread([&]() {
        first.OnNewData(std::weak_ptr<sense::IDataSource>(), Make(sense::Position, 1));
        second.OnProgressChanged(2);
    });
    // This removes the position posted by the first wrapper. The progress of the second one,
    // posted under another key, is still delivered.
    pz::EmulTimer::CancelSingleShot(first.GetPostKey());
    Tick();
    EXPECT_EQ(journal.calls, Strings{"progress 2"});
}

// Without a started main timer no post can be made: the record is lost, not the kind.
using SenseListenerWithoutTimer = qortest::PlatformTest;

TEST_F(SenseListenerWithoutTimer, ARefusedPostLeavesTheKindOpen)
{
    Journal journal;
    const SenseDataSourceListener wrapper(TListener(&journal), false);
    ASSERT_TRUE(wrapper.GetReadyFlags());
    // The flag is open when the record arrives, and no post comes of it. It has to be true
    // afterwards, since no delivery will follow that could set it.
    FromEngineThread([&]() { wrapper.OnNewData(std::weak_ptr<sense::IDataSource>(), Make(sense::Position, 1)); });
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_TRUE(wrapper.GetReadyFlags().get()[8].load());
}

// The listener's defaults: the record without its source, the rest unheard.
TEST(SenseInterfaceDefaults, ListenerPassesTheRecordOnWithoutTheSource)
{
    struct OneArgument : sense::IDataSourceListener {
        void onNewData(std::shared_ptr<sense::IData> data) override { got = data; }
        std::shared_ptr<sense::IData> got;
    } listener;
    const auto record = Make(sense::Compass, 3);
    // The override in the struct hides the two-argument overload of the same name, so the call has
    // to go through a reference to the interface.
    sense::IDataSourceListener& l = listener;
    l.onNewData(std::weak_ptr<sense::IDataSource>(), record);
    EXPECT_EQ(listener.got, record);
    // These three calls reach the interface's empty defaults; the record kept from before must
    // still be there after them.
    l.onPlayingStatusChanged(sense::Position, sense::Stopped);
    l.onDataInterruptionEvent(sense::Position, sense::EDataInterruptionReason(1), false);
    l.onProgressChanged(1);
    EXPECT_EQ(listener.got, record);

    using L = sense::IDataSourceListener;
    using qortest::SlotOf;
    // The array lists the operations in the order their virtual slots must have. onNewData has two
    // overloads, so a cast picks the one whose address is taken.
    const std::size_t slots[] = {
        SlotOf(&L::onPlayingStatusChanged),
        SlotOf(&L::onDataInterruptionEvent),
        SlotOf(static_cast<void (L::*)(std::shared_ptr<sense::IData>)>(&L::onNewData)),
        SlotOf(static_cast<void (L::*)(std::weak_ptr<sense::IDataSource>, std::shared_ptr<sense::IData>)>(&L::onNewData)),
        SlotOf(&L::onProgressChanged),
    };
    // The first operation is expected in slot 2, so onPlayingStatusChanged is checked against 2
    // and onProgressChanged, at index 4, against 6. Inserting or moving a virtual function shifts
    // the ones behind it and fails here.
    for (std::size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
        EXPECT_EQ(slots[i], i + 2) << i;
}

TEST(SenseInterfaceDefaults, PlaybackOperationsInTheirSlotOrder)
{
    using P = sense::IPlayback;
    using qortest::SlotOf;
    // The same check for playback: pause is expected in slot 2 and setRoute, the last of the
    // seventeen, in slot 18. A new operation put between them would move each later one.
    const std::size_t slots[] = {
        SlotOf(&P::pause),
        SlotOf(&P::resume),
        SlotOf(&P::step),
        SlotOf(&P::getState),
        SlotOf(&P::getSpeedMultiplier),
        SlotOf(&P::setSpeedMultiplier),
        SlotOf(&P::getMaxSpeedMultiplier),
        SlotOf(&P::getMinSpeedMultiplier),
        SlotOf(&P::getCurrentPosition),
        SlotOf(&P::setCurrentPosition),
        SlotOf(&P::getDuration),
        SlotOf(&P::setLoopMode),
        SlotOf(&P::getLatestData),
        SlotOf(&P::getLogPath),
        SlotOf(&P::setLogPath),
        SlotOf(&P::getRoute),
        SlotOf(&P::setRoute),
    };
    for (std::size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
        EXPECT_EQ(slots[i], i + 2) << i;
}

// A source of the application that keeps every default but its preferences.
class PreferenceSource : public sense::IDataSource {
public:
    int addListener(TListener, sense::EDataType, const List<Parameter>&, bool) override { return 0; }
    void removeListener(TListener) override {}
    // Keeps the kind and writes each parameter as "key=value" in the order received, then returns
    // the prepared answer. A test can thus see both what setConfiguration passed in and whether it
    // gave the result back unchanged.
    int setPreferences(sense::EDataType kind, const List<Parameter>& parameters) override
    {
        setKind = kind;
        // Clearing first means that a call with an empty list leaves an empty record, not that of
        // the call before.
        set.clear();
        // A list without an object behind it gives null here and counts as empty.
        if (const IList<IParameter>* list = parameters.getConst())
            for (const Parameter& p : list->ToStd()) {
                String value;
                p->GetValueAsString(*value.get());
                set.push_back(p->GetKey().ConvertToString(0, -1) + "=" + value->ConvertToString(0, -1));
            }
        return answer;
    }
    SearchableParameterList getPreferences(sense::EDataType) const override { return preferences; }

    SearchableParameterList preferences;
    // Starts at -1, a value outside the kinds the tests use, so that a kind which was never set
    // does not pass for a real one.
    sense::EDataType setKind = sense::EDataType(-1);
    Strings set;
    int answer = -7;
};

std::string Text(const String& s) { return s->ConvertToString(0, -1); }

using SenseSourceDefaults = qortest::FakeSdkTimerTest;

TEST_F(SenseSourceDefaults, AnswersOfASourceOfTheApplication)
{
    PreferenceSource source;
    // The source overrides none of the five functions asked here, so the numbers are the
    // interface's own: origin 2, and -4 for an attempt to set mock data.
    EXPECT_EQ(source.getOrigin(), 2);
    EXPECT_EQ(source.setMockData(sense::Position, Make(sense::Position, 1)), -4);
    EXPECT_FALSE(source.isMockData(sense::Position));
    EXPECT_FALSE(source.isSDKInstance());
    EXPECT_FALSE(source.pushData(Make(sense::Position, 1)));
}

TEST_F(SenseSourceDefaults, ConfigurationIsThePreferencesAsTextsTheLaterOfAKeyWinning)
{
    PreferenceSource source;
    // The key B is added twice, with A between. The later value 3 replaces 1, and the map sorts by
    // key, so the entries come out as A=2, B=3 and not in the order they were added.
    source.preferences.push_back(Parameter(String("B"), String("1")));
    source.preferences.push_back(Parameter(String("A"), String("2")));
    source.preferences.push_back(Parameter(String("B"), String("3")));
    const auto configuration = source.getConfiguration(sense::Position);
    ASSERT_TRUE(configuration);
    std::vector<std::pair<std::string, std::string>> entries;
    for (const auto& entry : *configuration)
        entries.emplace_back(Text(entry.first), Text(entry.second));
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{{"A", "2"}, {"B", "3"}}));
    // Keys are case-sensitive.
    source.preferences.push_back(Parameter(String("b"), String("4")));
    // The configuration is built again from the current preferences on each call. It now has three
    // entries, A, B and b.
    EXPECT_EQ(source.getConfiguration(sense::Position)->size(), 3u);
}

TEST_F(SenseSourceDefaults, SetConfigurationSetsOneParameterPerEntryInKeyOrder)
{
    PreferenceSource source;
    // The entries are added in another order than expected below, so the order of the parameters
    // must come from the map. An empty text is still a value: "mode" is passed on as "mode=".
    auto configuration = std::make_shared<std::map<String, String>>();
    (*configuration)[String("zoom")] = String("2");
    (*configuration)[String("Accuracy")] = String("high");
    (*configuration)[String("mode")] = String("");
    EXPECT_EQ(source.setConfiguration(sense::Compass, configuration), -7);
    EXPECT_EQ(source.setKind, sense::Compass);
    EXPECT_EQ(source.set, (Strings{"Accuracy=high", "mode=", "zoom=2"}));

    source.answer = 0;
    // The old entry makes the call visible. A null configuration must still reach setPreferences
    // with an empty list, which clears it; if the call were left out, "stale" would remain.
    source.set = {"stale"};
    EXPECT_EQ(source.setConfiguration(sense::Position, nullptr), 0);
    EXPECT_TRUE(source.set.empty());
}

// Without an SDK neither a parameter nor a list can be made: the source is still asked, with the
// default (empty) list.
TEST(SenseSourceDefaultsWithoutSdk, SetConfigurationStillAnswersSetPreferences)
{
    struct Counting : PreferenceSource {
        int setPreferences(sense::EDataType, const List<Parameter>& parameters) override
        {
            ++calls;
            // The list is asked for its count only if there is an object behind it; the default
            // list counts as 0. The start value -1 sets "never called" apart from "called with
            // nothing".
            items = parameters.getConst() ? parameters->GetCount() : 0;
            return 3;
        }
        int calls = 0;
        int items = -1;
    } counting;
    auto configuration = std::make_shared<std::map<String, String>>();
    (*configuration)[String("a")] = String("1");
    // The answer 3 differs from the base class's -7, so it can only come from this override. The
    // single configuration entry does not reach it, which is why 0 items are expected.
    EXPECT_EQ(counting.setConfiguration(sense::Position, configuration), 3);
    EXPECT_EQ(counting.calls, 1);
    EXPECT_EQ(counting.items, 0);
}

// Each record interface reports its kind.
template <class I, int kind> void ExpectKind()
{
    static_assert(std::is_base_of<sense::IDataWithType<kind>, I>::value, "interface of its kind");
    struct Of : sense::IDataWithType<kind> {
    } record;
    // Asking through IData goes by the virtual call that code holding a record of unknown kind
    // would use.
    EXPECT_EQ(int(static_cast<const sense::IData&>(record).getType()), kind);
}

TEST(SenseRecordKinds, EachInterfaceReportsItsKind)
{
    // Kind 8 is not in this list because the position interface does not derive from the template;
    // it is checked further down.
    ExpectKind<sense::IAcceleration, 0>();
    ExpectKind<sense::IActivity, 1>();
    ExpectKind<sense::IAttitude, 2>();
    ExpectKind<sense::IBattery, 3>();
    ExpectKind<sense::ICamera, 4>();
    ExpectKind<sense::ICompass, 5>();
    ExpectKind<sense::IMagneticField, 6>();
    ExpectKind<sense::IOrientation, 7>();
    ExpectKind<sense::IRotationRate, 10>();
    ExpectKind<sense::ITemperature, 11>();
    ExpectKind<sense::IMountInformation, 13>();
    static_assert(std::is_base_of<IBitmap, sense::ICamera>::value, "a camera record is a bitmap");
    // A position is a record of its own kind without the template; an improved one is a position.
    static_assert(!std::is_base_of<sense::IDataWithType<8>, sense::IPosition>::value, "no template");
    static_assert(std::is_base_of<sense::IPosition, sense::IImprovedPosition>::value, "a position");
    // An adapter around an empty data pointer is enough, as the kind is answered without any data.
    // The qualified call skips virtual dispatch and so tests the interface's own answer, not an
    // override in the adapter.
    const qor2esm::PositionDataAdapter position{esm::datatypes::DataPtr()};
    EXPECT_EQ(position.sense::IPosition::getType(), sense::Position);
    const qor2esm::ImprovedPositionDataAdapter improved{esm::datatypes::DataPtr()};
    // An improved position inherits from the plain one, so without an answer of its own it would
    // report itself as Position.
    EXPECT_EQ(improved.sense::IImprovedPosition::getType(), sense::ImprovedPosition);
}

} // namespace SafeSenseDataSourceListener_test
} // namespace
