/*
 * Checks ExternalDataSource from its kind table and slot order to listener registration, delivery
 * and preferences. A record pushed into a started source is stored as the latest of its kind and
 * then handed to that kind's listeners on the pushing thread. Listeners write into a shared
 * journal, so the tests compare exact call sequences, and a spy subclass shows which virtual
 * operations the source calls on itself. Most tests start the source first, because a stopped one
 * accepts listeners and preferences but refuses records.
 */
#include "support/FakeSdkFixture.h"
#include "support/VtableSlot.h"
#include <API/DataSource.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/ExternalDataSource.h>
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataKinds.h>
#include <EventSource/ExternalSensorData.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
namespace ExternalDataSource_test {

using qorImpl::ExternalDataSource;
using qortest::FakeSdkTest;
namespace sense = qor::sense;
using TListener = qor::Listener<sense::IDataSourceListener>;

// Takes plain ints so that a test can list values outside the public kinds, such as 20, or the
// same kind twice.
qor::List<sense::EDataType> Kinds(std::initializer_list<int> kinds)
{
    qor::List<sense::EDataType> list(new qorImpl::CListImpl<sense::EDataType, sense::EDataType>(), qor::AdoptTag{});
    for (const int kind : kinds)
        list.get()->AppendItem(sense::EDataType(kind));
    return list;
}

qor::List<qor::Parameter> Parameters(const char* key, const char* value)
{
    qor::List<qor::Parameter> list;
    list.push_back(qor::Parameter(qor::String(key), qor::String(value)));
    return list;
}

// Makes a new record at each call, so tests can tell records apart by address even when the values
// are equal.
std::shared_ptr<sense::IData> Position(int64_t time)
{
    return std::make_shared<ExternalPosition>(time, 1.0, 2.0, 3.0, 4.0, 5.0, 1.0, 1.0, 1.0, 1.0);
}

// A record of any kind value, listed or not.
class AnyKindRecord : public sense::IData {
public:
    // Lets a test claim a kind for which no real record exists.
    explicit AnyKindRecord(int kind) : m_kind(kind) {}
    sense::EDataType getType() const override { return sense::EDataType(m_kind); }

private:
    int m_kind;
};

// Every call it gets, in one journal shared by the listeners of a test; onRecord runs inside the
// one-argument call.
struct Journal {
    std::vector<std::string> calls;
    std::vector<const sense::IData*> records;
    // Filled, like the records, only by the one-argument call. The names also get entries from the
    // form with a source.
    std::vector<std::thread::id> threads;
};

class JournalListener : public sense::IDataSourceListener {
public:
    // Keeps a reference to the journal, which must therefore outlive the listener.
    JournalListener(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void onNewData(std::shared_ptr<sense::IData> data) override
    {
        // The entry is written before onRecord runs. If that action pushes another record, the
        // nested calls come later in the journal: "outer", then "rate".
        m_journal.calls.push_back(m_name);
        m_journal.records.push_back(data.get());
        m_journal.threads.push_back(std::this_thread::get_id());
        if (onRecord)
            onRecord();
    }
    // The suffix makes a delivery through this form visible: the tests expect bare names, so a
    // call here would break their comparisons.
    void onNewData(std::weak_ptr<sense::IDataSource>, std::shared_ptr<sense::IData>) override
    {
        m_journal.calls.push_back(m_name + " with source");
    }
    // Empty unless a test sets it, hence the check before the call.
    std::function<void()> onRecord;

private:
    Journal& m_journal;
    std::string m_name;
};

// Records the calls the source makes through its own virtual operations.
class SpySource : public ExternalDataSource {
public:
    using ExternalDataSource::ExternalDataSource;
    using ExternalDataSource::removeListener;
    // Stores the preferences through the base but answers -7, a result the base call did not give.
    // If addListener passed the result of this call on, its own answer would change.
    int setPreferences(sense::EDataType kind, const qor::List<qor::Parameter>& parameters) override
    {
        preferenceKinds.push_back(int(kind));
        ExternalDataSource::setPreferences(kind, parameters);
        return -7;
    }
    // Notes the kind and then really removes. The using-declaration above keeps the one-argument
    // overload callable on this class, which this override would otherwise hide.
    int removeListener(TListener listener, sense::EDataType kind) override
    {
        removedKinds.push_back(int(kind));
        return ExternalDataSource::removeListener(std::move(listener), kind);
    }
    std::vector<int> preferenceKinds;
    std::vector<int> removedKinds;
};

class ExternalSource : public FakeSdkTest {
protected:
    // For tests about delivery. Those that need the stopped state call produce themselves.
    std::shared_ptr<ExternalDataSource> Started(std::initializer_list<int> kinds)
    {
        std::shared_ptr<ExternalDataSource> source = ExternalDataSource::produce(Kinds(kinds));
        source->start();
        return source;
    }
    Journal m_journal;
};

using SenseKindTable = FakeSdkTest;

TEST_F(SenseKindTable, EveryRowBothWaysWithTheSentinelsAndTexts)
{
    using namespace esm::datatypes;
    // A kind paired with DT_Unknown has no engine counterpart but may still have a text: 9 is
    // "ImprovedPosition". The last two rows, 14 and -1, lie just outside the public range 0 to 13
    // and must give an empty text.
    const struct {
        int qor;
        int esm;
        const char* text;
    } rows[] = {{0, DT_DeviceAcceleration, "Acceleration"}, {1, DT_Activity, "Activity"},
                {2, DT_Attitude, "Attitude"},               {3, DT_BatteryInformation, "Battery"},
                {4, DT_CameraFrame, "Camera"},              {5, DT_Compass, "Compass"},
                {6, DT_MagneticField, "MagneticField"},     {7, DT_Orientation, "Orientation"},
                {8, DT_Position, "Position"},               {9, DT_Unknown, "ImprovedPosition"},
                {10, DT_DeviceRotationRate, "RotationRate"}, {11, DT_Temperature, "Temperature"},
                {12, DT_Unknown, "Notification"},           {13, DT_MountInformation, "MountInformation"},
                {14, DT_Unknown, ""},                       {-1, DT_Unknown, ""}};
    const auto source = ExternalDataSource::produce(Kinds({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.qor);
        EXPECT_EQ(int(qor2esm::EsmKindOf(sense::EDataType(row.qor))), row.esm);
        EXPECT_EQ(std::string(source->getDataTypeDescription(sense::EDataType(row.qor))->ConvertToString(0, -1).c_str()),
                  row.text);
        // DT_Unknown stands for several public kinds, so it cannot be turned back into one of
        // them; the way back is checked only for the other rows.
        if (row.esm != DT_Unknown) {
            EXPECT_EQ(int(qor2esm::QorKindOf(EDataType(row.esm))), row.qor);
        }
    }
    // Engine kinds without a public form, the engine's notification among them.
    for (const int esm : {0, 4, 5, 15, 16, -1, 17}) {
        SCOPED_TRACE(esm);
        EXPECT_EQ(int(qor2esm::QorKindOf(EDataType(esm))), 14);
    }
    // Kinds just below and just above the range must give no record; they may not be used as an
    // index into the stored ones.
    EXPECT_FALSE(source->getLatestData(sense::EDataType(-1)));
    EXPECT_FALSE(source->getLatestData(sense::EDataType(14)));
}

// Fixes the position of each operation in the virtual table. Callers built against one order would
// reach the wrong function after a reorder, even though everything compiles.
TEST(ExternalSourceSlots, DataSourceOperationsInTheirSlotOrder)
{
    using S = sense::IDataSource;
    using qortest::SlotOf;
    // The sequence here is the expectation: stop at index 0 must have slot 2, and pushData at
    // index 20 slot 22. The two removeListener forms need casts to say which overload is meant.
    const std::size_t slots[] = {
        SlotOf(&S::stop),
        SlotOf(&S::start),
        SlotOf(&S::isStopped),
        SlotOf(&S::getDataSourceType),
        SlotOf(&S::isDataTypeAvailable),
        SlotOf(&S::getDataTypeDescription),
        SlotOf(&S::getAvailableDataTypes),
        SlotOf(&S::getLatestData),
        SlotOf(&S::setConfiguration),
        SlotOf(&S::getConfiguration),
        SlotOf(&S::setPreferences),
        SlotOf(&S::getPreferences),
        SlotOf(&S::addListener),
        SlotOf(static_cast<int (S::*)(TListener, sense::EDataType)>(&S::removeListener)),
        SlotOf(static_cast<void (S::*)(TListener)>(&S::removeListener)),
        SlotOf(&S::getOrigin),
        SlotOf(&S::getPlayback),
        SlotOf(&S::setMockData),
        SlotOf(&S::isMockData),
        SlotOf(&S::isSDKInstance),
        SlotOf(&S::pushData),
    };
    // The destructor's two slots come first.
    for (std::size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
        EXPECT_EQ(slots[i], i + 2) << i;
}

TEST_F(ExternalSource, StartsStoppedAndKeepsItsStateWhileStopped)
{
    const auto source = ExternalDataSource::produce(Kinds({8}));
    JournalListener listener(m_journal, "a");
    ASSERT_EQ(source->addListener(TListener(&listener), sense::Position, Parameters("k", "v"), false), 0);
    EXPECT_TRUE(source->isStopped());
    // Refused because the source is still stopped, and the next line shows that the record was not
    // stored either.
    EXPECT_FALSE(source->pushData(Position(1)));
    EXPECT_FALSE(source->getLatestData(sense::Position));

    // The answer is -4 although the source does start, and stop behaves the same way. Callers
    // learn the state from isStopped, not from these results.
    EXPECT_EQ(source->start(), -4);
    EXPECT_FALSE(source->isStopped());
    const auto first = Position(2);
    EXPECT_TRUE(source->pushData(first));
    EXPECT_EQ(source->getLatestData(sense::Position), first);

    EXPECT_EQ(source->stop(), -4);
    EXPECT_TRUE(source->isStopped());
    EXPECT_FALSE(source->pushData(Position(3)));
    // Stopping keeps the last accepted record; the one pushed after the stop did not replace it.
    EXPECT_EQ(source->getLatestData(sense::Position), first);
    EXPECT_EQ(source->getPreferences(sense::Position)->GetCount(), 1);
    // Of three pushes only the one made while running reached the listener.
    EXPECT_EQ(m_journal.calls, std::vector<std::string>{"a"});
    // The listener is still registered.
    EXPECT_EQ(source->addListener(TListener(&listener), sense::Position, qor::List<qor::Parameter>(), false), -5);
}

TEST_F(ExternalSource, RefusesEmptyRecordsAndKindsItDoesNotList)
{
    // Kind 8 is a public kind, while 20 is listed without being one. Kind 5 is public but not
    // listed, so the three pushes below fail for different reasons.
    const auto source = Started({8, 20});
    JournalListener listener(m_journal, "a");
    for (const int kind : {8, 5, 20})
        source->addListener(TListener(&listener), sense::EDataType(kind), qor::List<qor::Parameter>(), false);

    EXPECT_FALSE(source->pushData(nullptr));
    EXPECT_FALSE(source->pushData(std::make_shared<ExternalCompass>(1, 90.0, 3)));
    // A listed value that is no public kind has no slot to take the record.
    EXPECT_FALSE(source->pushData(std::make_shared<AnyKindRecord>(20)));
    // Asks all public kinds, so a refused record stored under a wrong kind would be found as well.
    for (int kind = 0; kind < 14; ++kind)
        EXPECT_FALSE(source->getLatestData(sense::EDataType(kind))) << kind;
    EXPECT_TRUE(m_journal.calls.empty());
}

TEST_F(ExternalSource, EachPushCallsTheKindsListenersInOrderOnThePushingThread)
{
    const auto source = Started({8, 5});
    JournalListener a(m_journal, "a"), b(m_journal, "b"), compass(m_journal, "compass");
    // Registered between two plain listeners to show that calls follow the order of registration,
    // whichever way a listener is held.
    const auto shared = std::make_shared<JournalListener>(m_journal, "c");
    ASSERT_EQ(source->addListener(TListener(&a), sense::Position, qor::List<qor::Parameter>(), false), 0);
    ASSERT_EQ(source->addListener(TListener(shared), sense::Position, qor::List<qor::Parameter>(), true), 0);
    ASSERT_EQ(source->addListener(TListener(&b), sense::Position, qor::List<qor::Parameter>(), false), 0);
    ASSERT_EQ(source->addListener(TListener(&compass), sense::Compass, qor::List<qor::Parameter>(), false), 0);

    const auto first = Position(1), second = Position(2);
    // The journal has no lock. That works because this thread alone writes to it while it runs,
    // and the test reads it after the join.
    std::thread pusher([&] {
        EXPECT_TRUE(source->pushData(first));
        EXPECT_TRUE(source->pushData(second));
        // Adds the pusher's own id as the last entry for the comparison below. Two records for
        // three listeners make 6 entries, and this is the 7th.
        m_journal.threads.push_back(std::this_thread::get_id());
    });
    pusher.join();
    EXPECT_EQ(m_journal.calls, (std::vector<std::string>{"a", "c", "b", "a", "c", "b"}));
    EXPECT_EQ(m_journal.records, (std::vector<const sense::IData*>{first.get(), first.get(), first.get(),
                                                                    second.get(), second.get(), second.get()}));
    ASSERT_EQ(m_journal.threads.size(), 7u);
    for (const std::thread::id& id : m_journal.threads)
        EXPECT_EQ(id, m_journal.threads.back());
    EXPECT_NE(m_journal.threads.back(), std::this_thread::get_id());
    EXPECT_EQ(source->getLatestData(sense::Position), second);
}

// Each listener action from inside onNewData: the source's lock is not held then, so none of them
// deadlocks, and the registry stays whole.
TEST_F(ExternalSource, ListenersReenterTheSourceFromInsideTheirCall)
{
    const auto source = Started({8, 10});
    JournalListener outer(m_journal, "outer"), added(m_journal, "added"), rate(m_journal, "rate");
    const qor::List<qor::Parameter> none;
    const struct {
        const char* name;
        std::function<void()> action;
        // The expected calls of the push during which the action runs, then of the next push. A
        // listener added during a push is not called by that push, so "added" appears only in the
        // second list.
        std::vector<std::string> first, second;
    } cases[] = {
        {"adds a listener",
         [&] { EXPECT_EQ(source->addListener(TListener(&added), sense::Position, none, false), 0); },
         {"outer"},
         {"outer", "added"}},
        {"removes itself",
         [&] { EXPECT_EQ(source->removeListener(TListener(&outer), sense::Position), 0); },
         {"outer"},
         {}},
        {"pushes a record",
         [&] { EXPECT_TRUE(source->pushData(std::make_shared<ExternalRotationRate>(1, 0.1, 0.2, 0.3))); },
         {"outer", "rate"},
         {"outer"}},
        {"reads the latest record",
         [&] { EXPECT_EQ(source->getLatestData(sense::Position).get(), m_journal.records.back()); },
         {"outer"},
         {"outer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same registry. The one-argument form clears a listener from
        // all listed kinds and may be called for one that is not registered.
        source->removeListener(TListener(&outer));
        source->removeListener(TListener(&added));
        source->removeListener(TListener(&rate));
        ASSERT_EQ(source->addListener(TListener(&outer), sense::Position, none, false), 0);
        ASSERT_EQ(source->addListener(TListener(&rate), sense::RotationRate, none, false), 0);
        bool once = true;
        outer.onRecord = [&] {
            // exchange returns the old value and leaves false behind, so the action runs in the
            // first call only. Otherwise the second push would add the listener again, get -5 and
            // fail the action's own check.
            if (std::exchange(once, false))
                c.action();
        };
        m_journal.calls.clear();
        ASSERT_TRUE(source->pushData(Position(1)));
        EXPECT_EQ(m_journal.calls, c.first) << "the push that ran the action";
        m_journal.calls.clear();
        ASSERT_TRUE(source->pushData(Position(2)));
        EXPECT_EQ(m_journal.calls, c.second) << "the registry after it";
    }
}

// Counts the frees of the blocks it hands out: a listener made with it keeps its storage while a
// weak reference to it lives.
template <class T> struct CountingAllocator {
    using value_type = T;
    explicit CountingAllocator(int* frees) : frees(frees) {}
    // allocate_shared converts the allocator to the type of its own block. This constructor passes
    // the counter's address along, so the converted copy still counts in the same place.
    template <class U> CountingAllocator(const CountingAllocator<U>& other) : frees(other.frees) {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n)
    {
        ++*frees;
        std::allocator<T>().deallocate(p, n);
    }
    bool operator==(const CountingAllocator& other) const { return frees == other.frees; }
    bool operator!=(const CountingAllocator& other) const { return frees != other.frees; }
    // Points to a counter owned by the test, which must live until the last block is freed.
    int* frees;
};

TEST_F(ExternalSource, ListenerWhoseObjectDiedIsErasedAtTheNextPushOfItsKind)
{
    const auto source = Started({8, 5});
    int frees = 0;
    // Object and reference counts share one block here. The block is freed only when the last weak
    // reference goes, so the count of frees shows when the registry lets go of its entry.
    auto gone = std::allocate_shared<JournalListener>(CountingAllocator<JournalListener>(&frees), m_journal, "gone");
    JournalListener plain(m_journal, "plain");
    source->addListener(TListener(gone), sense::Position, qor::List<qor::Parameter>(), false);
    source->addListener(TListener(&plain), sense::Position, qor::List<qor::Parameter>(), false);
    // Destroys the listener object; its storage stays because the registry has not been told.
    gone.reset();
    EXPECT_EQ(frees, 0) << "the registry's weak reference keeps the block";
    EXPECT_TRUE(source->pushData(std::make_shared<ExternalCompass>(1, 0.0, 0)));
    EXPECT_EQ(frees, 0) << "a push of another kind leaves the kind's listeners alone";
    // A push of the entry's own kind notices that the object is gone and drops the entry, which
    // frees the block. The plain listener after it is still called.
    EXPECT_TRUE(source->pushData(Position(1)));
    EXPECT_EQ(frees, 1) << "erased from the registry";
    EXPECT_EQ(m_journal.calls, std::vector<std::string>{"plain"});
}

TEST_F(ExternalSource, ListenerRemovedDuringAPushIsCalledOnceMoreFromTheSnapshot)
{
    const auto source = Started({8});
    JournalListener first(m_journal, "first"), second(m_journal, "second");
    source->addListener(TListener(&first), sense::Position, qor::List<qor::Parameter>(), false);
    source->addListener(TListener(&second), sense::Position, qor::List<qor::Parameter>(), false);
    // Removes the second listener while the push is working through its copy of the list, so that
    // copy still leads to one call. The next push takes a new copy without it. A listener held by
    // plain pointer must therefore stay alive until running pushes have ended, even after its
    // removal.
    first.onRecord = [&] { source->removeListener(TListener(&second), sense::Position); };
    source->pushData(Position(1));
    source->pushData(Position(2));
    EXPECT_EQ(m_journal.calls, (std::vector<std::string>{"first", "second", "first"}));
}

TEST_F(ExternalSource, AddListenerAnswersAndHandsTheParametersOn)
{
    // Not started: registering does not need a running source.
    const auto source = std::make_shared<SpySource>(Kinds({8, 5}));
    JournalListener plain(m_journal, "plain");
    const auto shared = std::make_shared<JournalListener>(m_journal, "shared");
    auto expired = std::make_shared<JournalListener>(m_journal, "expired");
    // The handle does not keep the object alive, so after the reset it refers to nothing and must
    // be refused like a null pointer.
    const TListener expiredHandle(expired);
    expired.reset();
    const qor::List<qor::Parameter> parameters = Parameters("rate", "10");
    // The rows run in order against one source and build on each other: the -5 of "the same
    // pointer again" needs the registration in the row before. The last row shows that a listener
    // is recognised by its object's address, whether it was registered by pointer or weakly.
    const struct {
        const char* name;
        TListener listener;
        int kind;
        int result;
    } cases[] = {
        {"kind not available", TListener(&plain), 3, -4},
        {"null pointer", TListener(static_cast<sense::IDataSourceListener*>(nullptr)), 8, -15},
        {"expired weak reference", expiredHandle, 8, -15},
        {"plain pointer", TListener(&plain), 8, 0},
        {"the same pointer again", TListener(&plain), 8, -5},
        {"the same pointer for another kind", TListener(&plain), 5, 0},
        {"weak reference", TListener(shared), 8, 0},
        {"the weakly held object by pointer", TListener(shared.get()), 8, -5},
    };
    // Collects the kinds of the rows that register, which gives 8, 5, 8.
    std::vector<int> expectedKinds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(source->addListener(c.listener, sense::EDataType(c.kind), parameters, c.result == 0), c.result);
        if (c.result == 0)
            expectedKinds.push_back(c.kind);
    }
    // Only the registrations go on to setPreferences, whose -7 is not looked at.
    EXPECT_EQ(source->preferenceKinds, expectedKinds);
    // Compares addresses: the source gives back the very list it was handed, not one with equal
    // contents.
    EXPECT_EQ(source->getPreferences(sense::Position).getConst(), parameters.getConst());
    EXPECT_EQ(source->getPreferences(sense::EDataType(3))->GetCount(), 0) << "untouched by the refusal";
}

TEST_F(ExternalSource, RemoveListenerAnswersAndKeepsTheOrderOfTheOthers)
{
    const auto source = std::make_shared<SpySource>(Kinds({8, 5}));
    source->start();
    JournalListener a(m_journal, "a"), b(m_journal, "b"), c(m_journal, "c"), stranger(m_journal, "stranger");
    const qor::List<qor::Parameter> none;
    for (JournalListener* listener : {&a, &b, &c})
        source->addListener(TListener(listener), sense::Position, none, false);
    // With b under two kinds, the removals below can show that the two-argument form touches only
    // the kind it is given.
    source->addListener(TListener(&b), sense::Compass, none, false);

    EXPECT_EQ(source->removeListener(TListener(static_cast<sense::IDataSourceListener*>(nullptr)), sense::Position),
              -15);
    EXPECT_EQ(source->removeListener(TListener(&a), sense::EDataType(3)), -11) << "a kind without entry";
    EXPECT_EQ(source->removeListener(TListener(&stranger), sense::Position), -11);
    // Listener a is registered, but for Position only, so for Compass it counts as not found.
    EXPECT_EQ(source->removeListener(TListener(&a), sense::Compass), -11);
    // Removing the middle one must leave a before c. Its Compass registration stays until the
    // one-argument removal further down.
    EXPECT_EQ(source->removeListener(TListener(&b), sense::Position), 0);
    source->pushData(Position(1));
    EXPECT_EQ(m_journal.calls, (std::vector<std::string>{"a", "c"}));

    // From every available kind, in the list's order, and no other.
    source->removedKinds.clear();
    // Puts b back under Position so that it is registered for both kinds again before being
    // removed from all.
    source->addListener(TListener(&b), sense::Position, none, false);
    source->removeListener(TListener(&b));
    EXPECT_EQ(source->removedKinds, (std::vector<int>{8, 5}));
    m_journal.calls.clear();
    source->pushData(Position(2));
    // No name is added for this record, which shows that b is gone from Compass as well.
    source->pushData(std::make_shared<ExternalCompass>(1, 0.0, 0));
    EXPECT_EQ(m_journal.calls, (std::vector<std::string>{"a", "c"}));
}

TEST_F(ExternalSource, PreferencesOfAnyKindAndTheFixedAnswers)
{
    // Lists the same kind twice to show that the source keeps the list as given, without merging
    // duplicates.
    const auto source = ExternalDataSource::produce(Kinds({8, 8}));
    const qor::List<qor::Parameter> parameters = Parameters("k", "v");
    EXPECT_EQ(source->setPreferences(sense::EDataType(3), parameters), 0) << "the kind is not checked";
    EXPECT_EQ(source->getPreferences(sense::EDataType(3)).getConst(), parameters.getConst());
    // A kind without preferences answers with the shared default list object, so the addresses can
    // be compared.
    EXPECT_EQ(source->getPreferences(sense::Compass).getConst(),
              (qor::ApiObject<qor::IList<qor::IParameter>, true>::peek_default()));

    EXPECT_TRUE(source->isDataTypeAvailable(sense::Position)) << "listed twice";
    EXPECT_FALSE(source->isDataTypeAvailable(sense::Compass));
    EXPECT_EQ(source->getAvailableDataTypes()->ToStd(), (std::vector<sense::EDataType>{sense::Position, sense::Position}));
    EXPECT_EQ(source->getDataSourceType(), 1);
    EXPECT_FALSE(source->getConfiguration(sense::Position));
    EXPECT_EQ(source->getOrigin(), 2);
    EXPECT_TRUE(source->getPlayback().isEmpty());
    EXPECT_EQ(source->setMockData(sense::Position, Position(1)), -4);
    EXPECT_FALSE(source->isMockData(sense::Position));
    EXPECT_FALSE(source->isSDKInstance());
    // shared_from_this works only on an object that a shared_ptr already owns, so produce has to
    // create the source that way.
    EXPECT_EQ(source->shared_from_this(), source) << "made with its shared-ownership block";
}

} // namespace ExternalDataSource_test
} // namespace
