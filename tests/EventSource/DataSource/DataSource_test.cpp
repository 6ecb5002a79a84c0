// The data source base: the playing-status table, the weak listener registry per kind, the four
// notifications and their locks, the latest records with their modifiers, and the reason map.
#include <EventSource/DataSource/DataSource.h>
#include <EventSource/DataTypes/RouteObject.h>

#include <support/DataSourceDoubles.h>
#include <support/LeastRecords.h>
#include <support/PlatformFixture.h>
#include <support/VtableSlot.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace {
namespace DataSource_test {

using namespace esm::datasource;
using esm::datatypes::EDataType;
using esm::datatypes::IData;
using qortest::JournalListener;
using qortest::MakeRecord;
using qortest::TestDataSource;
using qortest::UnreadParameters;
using Journal = std::vector<std::string>;

// The tests build a TestDataSource, call it from the test thread and compare what its listeners
// wrote into a shared journal of short strings, such as "a:data:1" for listener a told of kind 1.
// Result codes, record pointers and exported listener lists are compared directly. To learn
// whether a lock is held during a callback, the callback starts an Attempt on a second thread that
// needs the same lock, and its timing gives the answer. An Attempt that found the lock taken must
// be kept until the source's call has returned, because destroying it waits for that second
// thread.
EDataType Kind(int k) { return static_cast<EDataType>(k); }

// The listener keeps the raw journal pointer, so the journal has to outlive it; the tests declare
// the journal first for that reason. The caller must hold the returned pointer: registrations are
// weak, and a listener nobody holds is dead at once.
pz::shared_ptr<JournalListener> MakeListener(const std::string& name, Journal* journal)
{
    return pz::make_shared<JournalListener>(name, journal);
}

// Hands the source a weak pointer, so registering does not extend the listener's life. The result
// is AddListener's own code, 0 for accepted, and when a record of the kind exists the listener has
// already been called by the time it comes back.
int Add(DataSource& source, const pz::shared_ptr<JournalListener>& listener, int kind)
{
    return source.AddListener(pz::weak_ptr<IDataSourceListener>(listener), Kind(kind), UnreadParameters());
}

// Turns weak registrations into plain addresses in the same order. A dead one becomes nullptr and
// keeps its place, so a list of b, a dead listener and a reads {b, nullptr, a}. The addresses own
// nothing and serve for comparison.
std::vector<IDataSourceListener*> Pointers(const PListeners& listeners)
{
    std::vector<IDataSourceListener*> out;
    for (const auto& weak : listeners)
        out.push_back(weak.lock().get());
    return out;
}

// Runs f on another thread; whether it finishes within a time tells whether a lock it needs is
// free. Joined on destruction, so one kept past the holder's scope waits for the lock's release.
class Attempt {
public:
    // The thread starts inside the initialiser list, while the object is still being constructed.
    // That works because the mutex, the condition variable and the flag are declared before
    // m_thread and so exist already when the new thread reaches them.
    template <class F> explicit Attempt(F f)
        : m_thread([this, f] {
              // f runs before m_mutex is taken. If it ran under that mutex, a blocked f would also
              // block FinishesWithin, which could then not report a timeout.
              f();
              std::lock_guard<std::mutex> lock(m_mutex);
              // The flag changes under the mutex that the waiter holds while testing it, so the
              // notification cannot slip in between its test and its sleep.
              m_done = true;
              m_finished.notify_all();
          })
    {
    }
    // The join comes before the members are destroyed, so the thread can still lock the mutex and
    // notify while it ends.
    ~Attempt() { m_thread.join(); }
    // The predicate covers a thread that finished before the wait began as well as spurious
    // wake-ups. The answer is whether f was done when the wait ended, and a later call may give a
    // different one.
    bool FinishesWithin(std::chrono::milliseconds time)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_finished.wait_for(lock, time, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    // Has to stay the last member: members are constructed in declaration order, and the thread
    // uses the three above it from its first moment.
    std::thread m_thread;
};

// Whether f, run on another thread while the caller holds what it holds, gets through at once.
template <class F> bool BlockedOnAnotherThread(std::unique_ptr<Attempt>& keep, F f)
{
    // The Attempt goes to the caller instead of living here. Its destructor joins, and when the
    // caller's own stack holds the lock f waits for, a join at the end of this function would
    // never return.
    keep = std::make_unique<Attempt>(f);
    // True means that f was still running after 50 ms. The thread remains alive in keep and
    // completes once the lock is released.
    return !keep->FinishesWithin(std::chrono::milliseconds(50));
}
template <class F> bool FinishesOnAnotherThread(F f)
{
    // The Attempt is local, so its thread has ended before this function returns and f may capture
    // the caller's locals by reference. The 5000 ms are an upper limit; a free lock gives the
    // answer as soon as f is done.
    Attempt attempt(f);
    return attempt.FinishesWithin(std::chrono::milliseconds(5000));
}

class DataSourceTest : public qortest::PlatformTest {};

// Runs all 45 pairs of nine operations and five statuses, each on its own source, so that no pair
// inherits a status from the one before.
TEST_F(DataSourceTest, EveryOperationInEveryStatusFollowsTheTable)
{
    // Expected new status per operation (rows) and current status (columns); R refused, = unchanged.
    const int R = -1, U = -2;
    // Rows are indexed by the operation's number and columns by the status's number, so both must
    // stay in enum order. Statuses start at 0, which leaves -1 and -2 free as marks. Step on a
    // paused source is the U cell: it is accepted and yet changes nothing.
    const int expected[9][5] = {
        //        Playing  Seeking  Fetching Paused Stopped
        /* Start */ {R, R, R, Playing, Playing},
        /* Stop */ {Stopped, R, R, Stopped, R},
        /* Step */ {R, R, R, U, R},
        /* BeginSeek */ {Seeking, R, R, Seeking, R},
        /* EndSeek */ {R, Playing, R, R, R}, // Seeking reached from Playing: back to it
        /* BeginFetch */ {Fetching, R, R, R, R},
        /* EndFetch */ {R, R, Playing, R, R},
        /* Pause */ {Paused, R, R, R, R},
        /* Resume */ {R, R, R, Playing, R},
    };
    // How each status is reached from a new source.
    const std::vector<DataSource::EOperation> reach[5] = {
        {DataSource::Start},
        {DataSource::Start, DataSource::BeginSeek},
        {DataSource::Start, DataSource::BeginFetch},
        {DataSource::Start, DataSource::Pause},
        {},
    };
    for (int op = 0; op < 9; ++op) {
        for (int status = 0; status < 5; ++status) {
            TestDataSource source;
            // Walks the new source to the column's status. For Seeking that is Start, then
            // BeginSeek, which leaves Playing as the status to return to and explains the EndSeek
            // cell.
            for (DataSource::EOperation step : reach[status])
                ASSERT_TRUE(source.DoTransition(step));
            ASSERT_EQ(source.GetState(), status);
            // Read before the operation, since a refused or unchanging one must leave the previous
            // status alone too.
            const EPlayingStatus previousBefore = source.GetPreviousState();
            const bool accepted = source.DoTransition(static_cast<DataSource::EOperation>(op));
            const int cell = expected[op][status];
            SCOPED_TRACE("operation " + std::to_string(op) + " in status " + std::to_string(status));
            EXPECT_EQ(accepted, cell != R);
            // Refused and unchanged cells differ in the returned bool alone; in both, the status
            // and the previous status stay as they were.
            if (cell == R || cell == U) {
                EXPECT_EQ(source.GetState(), status);
                EXPECT_EQ(source.GetPreviousState(), previousBefore);
            } else {
                EXPECT_EQ(source.GetState(), cell);
                // A real change records the status just left. Pause on a playing source, for
                // instance, gives Paused now and Playing as previous.
                EXPECT_EQ(source.GetPreviousState(), status);
            }
        }
    }
}

TEST_F(DataSourceTest, ANewSourceIsStoppedAndOperationsAboveEightAreRefused)
{
    TestDataSource source;
    EXPECT_EQ(source.GetState(), Stopped);
    EXPECT_EQ(source.GetPreviousState(), Stopped);
    // Starting first makes current and previous differ, Playing and Stopped, so a refused
    // operation that wrote either of them would be noticed.
    ASSERT_TRUE(source.DoTransition(DataSource::Start));
    for (int op : {9, 10, 255, -1})
        EXPECT_FALSE(source.DoTransition(static_cast<DataSource::EOperation>(op))) << op;
    EXPECT_EQ(source.GetState(), Playing);
    EXPECT_EQ(source.GetPreviousState(), Stopped);
}

// The way back from a seek is the stored previous status, not a fixed one. Here the pairs of
// current and previous run Playing/Stopped, Paused/Playing, Seeking/Paused and, after EndSeek,
// Paused/Seeking; Step changes neither.
TEST_F(DataSourceTest, EndSeekReturnsToTheStatusBeforeTheSeek)
{
    TestDataSource source;
    ASSERT_TRUE(source.DoTransition(DataSource::Start));
    ASSERT_TRUE(source.DoTransition(DataSource::Pause));
    ASSERT_TRUE(source.DoTransition(DataSource::Step));
    ASSERT_TRUE(source.DoTransition(DataSource::BeginSeek));
    // A second BeginSeek has to be refused without touching the previous status. Were Seeking
    // stored there, EndSeek would lead back into Seeking instead of Paused.
    EXPECT_FALSE(source.DoTransition(DataSource::BeginSeek));
    ASSERT_TRUE(source.DoTransition(DataSource::EndSeek));
    EXPECT_EQ(source.GetState(), Paused);
    EXPECT_EQ(source.GetPreviousState(), Seeking);
    // The previous status is Seeking by now, but EndSeek looks at the current one, which is
    // Paused, and is refused.
    EXPECT_FALSE(source.DoTransition(DataSource::EndSeek));
}

TEST_F(DataSourceTest, TheRouteKindIsAppendedToTheAvailableKindsWhenMissing)
{
    // Kind 17 goes to the end when the given list lacks it and is not added a second time when
    // present: {1, 2} becomes {1, 2, 17}, {17, 3} stays as it is, and an empty list becomes {17}.
    const struct {
        std::vector<int> given;
        std::vector<int> reported;
    } cases[] = {
        {{1, 2}, {1, 2, 17}},
        {{17, 3}, {17, 3}},
        {{}, {17}},
    };
    for (const auto& c : cases) {
        pz::vector<EDataType> given;
        for (int k : c.given)
            given.push_back(Kind(k));
        TestDataSource source(given);
        std::vector<int> reported(source.GetAvailableDataTypes().begin(), source.GetAvailableDataTypes().end());
        EXPECT_EQ(reported, c.reported);
        for (int k : c.reported)
            EXPECT_TRUE(source.IsDataTypeAvailable(Kind(k)));
        // Kind 0 is not reported as available, although AddListener accepts it on any source.
        EXPECT_FALSE(source.IsDataTypeAvailable(Kind(0)));
    }
}

// The result codes are 0 for added, 1 for a dead listener, 2 for an unavailable kind and 3 for a
// listener already registered for that kind. Calls that break two rules at once show which check
// comes first.
TEST_F(DataSourceTest, AddListenerChecksKindThenLifeThenDuplicates)
{
    Journal journal;
    TestDataSource source({Kind(1), Kind(2)});
    auto a = MakeListener("a", &journal);
    pz::weak_ptr<IDataSourceListener> dead;
    {
        auto gone = MakeListener("gone", &journal);
        // The only strong pointer ends with this block, which leaves dead expired without any
        // registration having existed.
        dead = gone;
    }
    // Unavailable kind wins over a dead listener; kind 0 is accepted by every source.
    EXPECT_EQ(source.AddListener(dead, Kind(5), UnreadParameters()), 2);
    EXPECT_EQ(source.AddListener(dead, Kind(1), UnreadParameters()), 1);
    EXPECT_EQ(Add(source, a, 5), 2);
    EXPECT_EQ(Add(source, a, 0), 0);
    EXPECT_EQ(Add(source, a, 1), 0);
    // Duplicates are judged per kind: the same listener was just accepted for kinds 0 and 1, and
    // only the repeat for kind 1 is refused.
    EXPECT_EQ(Add(source, a, 1), 3);
    EXPECT_EQ(Add(source, a, 17), 0);
    // A registration whose listener died never matches a new one.
    {
        auto b = MakeListener("b", &journal);
        // b dies at the end of the block while its entry stays in the registry.
        EXPECT_EQ(Add(source, b, 2), 0);
    }
    auto c = MakeListener("c", &journal);
    EXPECT_EQ(Add(source, c, 2), 0);
    // Counts the dead entry of b as well as the live c. Had the dead one been compared as equal, c
    // would have got 3 and the size would be 1.
    EXPECT_EQ(source.ExportListeners(Kind(2)).size(), 2u);
    // The refused duplicate added no second entry, and no listener was called, because the source
    // holds no records.
    EXPECT_TRUE(source.ExportListeners(Kind(1)).size() == 1 && journal.empty());
}

// A source whose latest record is its own: AddListener must read through the virtual operation.
class OverridingSource : public TestDataSource {
public:
    using TestDataSource::TestDataSource;
    // Kind 2 is answered from the member and never stored through UpdateData, so a notification
    // for it proves that AddListener asked this override and not the base's slots.
    pz::shared_ptr<IData> GetLatestData(EDataType kind) const override
    {
        return kind == 2 ? m_own : TestDataSource::GetLatestData(kind);
    }
    pz::shared_ptr<IData> m_own = MakeRecord(2);
};

TEST_F(DataSourceTest, AListenerOfAKindWithARecordIsToldBeforeAddListenerReturns)
{
    Journal journal;
    OverridingSource source({Kind(1), Kind(2), Kind(3)});
    source.UpdateData(MakeRecord(1));
    auto a = MakeListener("a", &journal);
    bool listenerLockHeld = false;
    std::unique_ptr<Attempt> exporter;
    // Runs inside AddListener. Another thread tries to export the listeners meanwhile, and being
    // blocked shows that the listener lock is held during this first notification; a callback that
    // waits here for another thread to register or export would not come back.
    a->m_onNewData = [&](IDataSource*, EDataType) {
        listenerLockHeld = BlockedOnAnotherThread(exporter, [&] { source.ExportListeners(Kind(1)); });
    };
    EXPECT_EQ(Add(source, a, 1), 0);
    // AddListener has returned and released the lock, so the waiting exporter can finish and be
    // joined. Doing this inside the callback would hang.
    exporter.reset();
    EXPECT_EQ(journal, (Journal{"a:data:1"}));
    EXPECT_EQ(a->m_pLastSource, static_cast<IDataSource*>(&source));
    EXPECT_TRUE(listenerLockHeld);
    // The probe has served its purpose; without it the next two registrations test nothing but
    // which records are announced.
    a->m_onNewData = nullptr;
    EXPECT_EQ(Add(source, a, 2), 0);
    EXPECT_EQ(Add(source, a, 3), 0);
    // Kind 2 is told of the override's record. Kind 3 has no record, so its registration succeeds
    // without a call.
    EXPECT_EQ(journal, (Journal{"a:data:1", "a:data:2"}));
}

// Removal gives 0 for removed, 1 for a null pointer and 4 when the listener is not registered for
// that kind. Null is checked first: it gives 1 on an empty registry too.
TEST_F(DataSourceTest, RemoveListenerResults)
{
    Journal journal;
    TestDataSource source({Kind(1), Kind(2)});
    auto a = MakeListener("a", &journal);
    auto b = MakeListener("b", &journal);
    auto c = MakeListener("c", &journal);
    EXPECT_EQ(source.RemoveListener(a.get(), Kind(1)), 4); // nothing registered at all
    EXPECT_EQ(source.RemoveListener(nullptr, Kind(1)), 1);
    // The braces copy the three pointers into a temporary list that is gone after the loop. No
    // copy lingers, so resetting a below really ends its life.
    for (const auto& l : {a, b, c})
        ASSERT_EQ(Add(source, l, 1), 0);
    EXPECT_EQ(source.RemoveListener(nullptr, Kind(1)), 1);
    EXPECT_EQ(source.RemoveListener(a.get(), Kind(2)), 4); // kind without entry
    auto stranger = MakeListener("s", &journal);
    EXPECT_EQ(source.RemoveListener(stranger.get(), Kind(1)), 4);
    EXPECT_EQ(source.RemoveListener(b.get(), Kind(1)), 0);
    // Taking b out of the middle leaves a and c in their order of registration.
    EXPECT_EQ(Pointers(source.ExportListeners(Kind(1))), (std::vector<IDataSourceListener*>{a.get(), c.get()}));
    EXPECT_EQ(source.RemoveListener(b.get(), Kind(1)), 4);
    // A dead registration cannot be removed and is never pruned.
    IDataSourceListener* address = a.get();
    a.reset();
    EXPECT_EQ(source.RemoveListener(address, Kind(1)), 4);
    EXPECT_EQ(Pointers(source.ExportListeners(Kind(1))), (std::vector<IDataSourceListener*>{nullptr, c.get()}));
    // The exported list still has two entries, one of them dead, while this count covers the live
    // ones: c alone.
    EXPECT_EQ(source.GetNumberOfListenerForDataType(Kind(1)), 1);
}

// Records the AddListener calls an import makes and answers as the base does.
class ImportRecordingSource : public TestDataSource {
public:
    using TestDataSource::TestDataSource;
    // Notes the call before passing it on, so registrations that the base refuses are recorded as
    // well. A dead listener would show up here as a null address.
    int AddListener(pz::weak_ptr<IDataSourceListener> listener, EDataType kind, const PParameters& p) override
    {
        m_calls.push_back({listener.lock().get(), kind});
        return TestDataSource::AddListener(listener, kind, p);
    }
    std::vector<std::pair<IDataSourceListener*, int>> m_calls;
};

TEST_F(DataSourceTest, ExportKeepsOrderAndDeadOnesImportAddsTheLiveOnes)
{
    Journal journal;
    TestDataSource from({Kind(1), Kind(2)});
    auto a = MakeListener("a", &journal);
    auto b = MakeListener("b", &journal);
    auto gone = MakeListener("gone", &journal);
    // Registered in the order b, gone, a, which differs from the order of creation, so the export
    // can be seen to follow registration. The temporary copies end with the loop, and gone can die
    // afterwards.
    for (const auto& l : {b, gone, a})
        ASSERT_EQ(Add(from, l, 1), 0);
    ASSERT_EQ(Add(from, a, 2), 0);
    gone.reset();
    // Asking for a kind nobody registered for gives an empty list and creates no entry: the full
    // export below still has two kinds.
    EXPECT_TRUE(from.ExportListeners(Kind(3)).empty());
    // The export holds weak pointers, so it can carry the dead listener along and keeps none of
    // the others alive.
    const PListeners exported = from.ExportListeners(Kind(1));
    EXPECT_EQ(Pointers(exported), (std::vector<IDataSourceListener*>{b.get(), nullptr, a.get()}));
    const PListenerMap all = from.ExportAllListeners();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(Pointers(all.find(Kind(1))->second), Pointers(exported));
    EXPECT_EQ(Pointers(all.find(Kind(2))->second), (std::vector<IDataSourceListener*>{a.get()}));

    ImportRecordingSource to({Kind(1)});
    to.ImportListeners(exported, Kind(1), UnreadParameters());
    to.ImportListeners(exported, Kind(4), UnreadParameters()); // refused by the source, unreported
    using Call = std::pair<IDataSourceListener*, int>;
    // Two imports of three entries make four calls, not six: the dead entry is dropped before
    // AddListener is reached. The calls for kind 4 do happen, and their refusal is what leaves
    // that kind empty.
    EXPECT_EQ(to.m_calls, (std::vector<Call>{{b.get(), 1}, {a.get(), 1}, {b.get(), 4}, {a.get(), 4}}));
    EXPECT_EQ(Pointers(to.ExportListeners(Kind(1))), (std::vector<IDataSourceListener*>{b.get(), a.get()}));
    EXPECT_TRUE(to.ExportListeners(Kind(4)).empty());
    // The exporting source keeps its registrations.
    EXPECT_EQ(from.ExportListeners(Kind(1)).size(), 3u);
}

TEST_F(DataSourceTest, NotificationsReachTheLiveListenersInTheirOrder)
{
    Journal journal;
    TestDataSource source({Kind(1), Kind(2), Kind(3)});
    auto a = MakeListener("a", &journal);
    auto b = MakeListener("b", &journal);
    auto gone = MakeListener("gone", &journal);
    // b joins kind 3 before kind 1, so the progress order checked below comes from the kinds and
    // not from the time of registration.
    ASSERT_EQ(Add(source, b, 3), 0);
    ASSERT_EQ(Add(source, gone, 1), 0);
    ASSERT_EQ(Add(source, b, 1), 0);
    ASSERT_EQ(Add(source, a, 1), 0);
    gone.reset();

    source.NotifyNewData(Kind(1));
    // Kind 2 is available but has no listeners; the call passes without an entry in the journal.
    source.NotifyNewData(Kind(2));
    source.NotifyDataInterruptionEvent(Kind(1), static_cast<EDataInterruptionReason>(7), true);
    source.NotifyDataInterruptionEvent(Kind(3), static_cast<EDataInterruptionReason>(3), false);
    EXPECT_EQ(journal, (Journal{"b:data:1", "a:data:1", "b:interruption:1,7,1", "a:interruption:1,7,1",
                                "b:interruption:3,3,0"}));
    EXPECT_EQ(a->m_pLastSource, static_cast<IDataSource*>(&source));

    // b has two kinds: progress twice (kinds ascending), the status once.
    journal.clear();
    source.NotifyNewProgress(1500);
    // Kind 1 comes first with b and a, then kind 3 with b again. A listener of several kinds has
    // to expect the same progress once per kind.
    EXPECT_EQ(journal, (Journal{"b:progress:1500", "a:progress:1500", "b:progress:1500"}));
    journal.clear();
    source.NotifyPlayingStatusChanged(Paused);
    // The status goes to the set of distinct listeners, whose order the test does not rely on;
    // sorting makes the comparison independent of it.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (Journal{"a:status:3", "b:status:3"}));

    EXPECT_EQ(source.GetNumberOfListenerForDataType(Kind(1)), 2);
    EXPECT_EQ(source.GetNumberOfListenerForDataType(Kind(2)), 0);
    const auto live = source.GetDataTypeListeners(Kind(1));
    ASSERT_EQ(live.size(), 2u);
    EXPECT_TRUE(live[0].get() == b.get() && live[1].get() == a.get());
    // b is registered for two kinds and counts once here.
    EXPECT_EQ(source.GetListenersSet().size(), 2u);
}

TEST_F(DataSourceTest, NewDataIsAnnouncedWithoutTheListenerLockProgressUnderIt)
{
    Journal journal;
    TestDataSource source({Kind(1)});
    // With a record already stored, each registration is announced at once. That is why the
    // journal is cleared after the two additions, and why c is told while it registers further
    // down.
    source.UpdateData(MakeRecord(1, 42));
    auto a = MakeListener("a", &journal);
    auto b = MakeListener("b", &journal);
    ASSERT_EQ(Add(source, a, 1), 0);
    ASSERT_EQ(Add(source, b, 1), 0);
    journal.clear();
    // a reads the record back on the notifying thread, lets another thread register, and removes
    // b, which still gets this one call.
    bool otherThreadRegistered = false;
    long readBack = 0;
    auto c = MakeListener("c", &journal);
    // The journal line of a is written before this hook runs, so c's line from its own
    // registration falls between those of a and b.
    a->m_onNewData = [&](IDataSource* from, EDataType kind) {
        readBack = from->GetLatestData(kind)->GetAcquisitionTimestamp();
        // The other thread needs the listener lock to register. It gets through while the
        // notification is still under way, so the lock is not held around the calls.
        otherThreadRegistered = FinishesOnAnotherThread([&] { (void)Add(source, c, 1); });
        // Removing b here succeeds, yet b is called once more: the round goes through listeners
        // gathered before its first call. For the same reason c, added during the round, is not
        // called a second time.
        EXPECT_EQ(source.RemoveListener(b.get(), kind), 0);
    };
    source.NotifyNewData(Kind(1));
    EXPECT_TRUE(otherThreadRegistered);
    EXPECT_EQ(readBack, 42);
    EXPECT_EQ(journal, (Journal{"a:data:1", "c:data:1", "b:data:1"}));
    a->m_onNewData = nullptr;
    journal.clear();
    source.NotifyNewData(Kind(1));
    // The next round gathers afresh, with b gone and c included.
    EXPECT_EQ(journal, (Journal{"a:data:1", "c:data:1"}));

    bool progressHeldTheLock = false;
    std::unique_ptr<Attempt> exporter;
    // Probes once. The exporter must stay blocked, since progress is sent with the listener lock
    // held; a progress handler must therefore not wait for another thread that needs this lock.
    a->m_onProgress = [&] {
        if (!exporter)
            progressHeldTheLock = BlockedOnAnotherThread(exporter, [&] { source.ExportListeners(Kind(1)); });
    };
    source.NotifyNewProgress(5);
    // Joined after NotifyNewProgress has returned and the lock is free again.
    exporter.reset();
    EXPECT_TRUE(progressHeldTheLock);
}

TEST_F(DataSourceTest, LatestRecordsAreKeptPerKindSlot)
{
    TestDataSource source;
    // Slots run from 0 to 20, and the kind is cut to its low 8 bits before the range check. So 257
    // is 1 and is stored, while -1 becomes 255 and is dropped like 21 and 25. Reading a kind
    // outside the range gives null.
    const struct {
        int recordKind;
        int readKind;
        bool stored;
    } cases[] = {
        {1, 1, true},    {0, 0, true},   {20, 20, true}, {21, 21, false},
        {25, 25, false}, {-1, -1, false}, {257, 1, true}, // low 8 bits: 257 lands in slot 1
        {255, 255, false},
    };
    for (const auto& c : cases) {
        // A new source per case keeps a record stored by an earlier one from being read as the
        // result.
        TestDataSource fresh;
        auto record = MakeRecord(c.recordKind);
        fresh.UpdateData(record);
        EXPECT_EQ(fresh.GetLatestData(Kind(c.readKind)).get(), c.stored ? record.get() : nullptr) << c.recordKind;
    }
    auto first = MakeRecord(4);
    source.UpdateData(first);
    // A null record is ignored and does not clear the slot.
    source.UpdateData(pz::shared_ptr<IData>());
    EXPECT_EQ(source.GetLatestData(Kind(4)).get(), first.get());
    auto second = MakeRecord(4);
    source.UpdateData(second);
    EXPECT_EQ(source.GetLatestData(Kind(4)).get(), second.get());
}

TEST_F(DataSourceTest, AModifierTransformsEveryReadAndLeavesTheStoredRecord)
{
    TestDataSource source({Kind(1)});
    int calls = 0;
    std::vector<IData*> given;
    auto replacement = MakeRecord(1, 99);
    bool dataLockHeld = false;
    std::unique_ptr<Attempt> reader;
    // The source calls this on each read with the stored record and hands the reader whatever it
    // returns. It captures the test's locals by reference, so they must live as long as it is
    // installed.
    source.SetDataModifiers(Kind(1), PDataModifier([&](pz::shared_ptr<IData> stored) {
                                ++calls;
                                given.push_back(stored.get());
                                // One probe during the first call is enough. The other thread
                                // blocks even though it asks about another kind, so a single data
                                // lock covers all kinds and is held while the modifier runs.
                                if (!reader)
                                    dataLockHeld =
                                        BlockedOnAnotherThread(reader, [&] { source.IsDataModifier(Kind(2)); });
                                return replacement;
                            }));
    EXPECT_TRUE(source.IsDataModifier(Kind(1)));
    EXPECT_FALSE(source.IsDataModifier(Kind(2)));
    // Also on an empty slot.
    EXPECT_EQ(source.GetLatestData(Kind(1)).get(), replacement.get());
    auto stored = MakeRecord(1, 5);
    source.UpdateData(stored);
    EXPECT_EQ(source.GetLatestData(Kind(1)).get(), replacement.get());
    EXPECT_EQ(source.GetLatestData(Kind(1)).get(), replacement.get());
    EXPECT_EQ(calls, 3);
    // The first read found an empty slot and passed null, so a modifier must cope with that. Both
    // later reads passed the stored record, not the replacement: results are neither kept nor fed
    // back.
    EXPECT_EQ(given, (std::vector<IData*>{nullptr, stored.get(), stored.get()}));
    // The reads have returned and released the lock, so this join can complete.
    reader.reset();
    EXPECT_TRUE(dataLockHeld);

    // An empty modifier takes the installed one away. The next read gives the stored record
    // itself, which shows that the replacement had never been written to the slot.
    source.SetDataModifiers(Kind(1), PDataModifier());
    EXPECT_FALSE(source.IsDataModifier(Kind(1)));
    EXPECT_EQ(source.GetLatestData(Kind(1)).get(), stored.get());
    // Out-of-range kinds take no modifier.
    source.SetDataModifiers(Kind(25), PDataModifier([&](pz::shared_ptr<IData> r) { return r; }));
    EXPECT_FALSE(source.IsDataModifier(Kind(25)));
    // Still three: the read after the removal did not call the old modifier.
    EXPECT_EQ(calls, 3);
}

TEST_F(DataSourceTest, SetRouteStoresKindSeventeenAndAnnouncesItAfterTheDataLock)
{
    Journal journal;
    TestDataSource source({Kind(1)});
    auto a = MakeListener("a", &journal);
    auto other = MakeListener("other", &journal);
    // Kind 17 is accepted although the source was created with kind 1 alone, because the route
    // kind is appended to each source's list.
    ASSERT_EQ(Add(source, a, 17), 0);
    ASSERT_EQ(Add(source, other, 1), 0);
    auto route = pz::make_shared<esm::datatypes::RouteObjectImpl>(esm::datatypes::ETransportMode_Car, 5);
    bool dataLockFree = false;
    // Reads the route from another thread during the notification. It finishes, so SetRoute has
    // released the data lock before calling listeners, and the new route is already stored by
    // then.
    a->m_onNewData = [&](IDataSource*, EDataType kind) {
        dataLockFree = FinishesOnAnotherThread([&] { source.GetLatestData(kind); });
    };
    source.SetRoute(route);
    EXPECT_EQ(journal, (Journal{"a:data:17"}));
    EXPECT_TRUE(dataLockFree);
    EXPECT_EQ(source.GetLatestData(Kind(17)).get(), static_cast<IData*>(route.get()));
}

TEST_F(DataSourceTest, SensorReasonsMapToDataSourceReasons)
{
    // The index is the sensor reason and the value the data source reason. Reasons 0 to 9 keep
    // their number, 10 and 11 both become 6, and anything else, here 12 and -1, falls back to 0.
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 6, 6, 0};
    for (int reason = 0; reason <= 12; ++reason)
        EXPECT_EQ(DataSource::Convert(static_cast<esm::EInterruptionReason>(reason)), expected[reason]) << reason;
    EXPECT_EQ(DataSource::Convert(static_cast<esm::EInterruptionReason>(-1)), 0);
}

TEST_F(DataSourceTest, InterfacesKeepTheirSlotOrderAndDefaults)
{
    using qortest::SlotOf;
    // After the destructor's two slots.
    const std::size_t sourceSlots[] = {
        SlotOf(&IDataSource::GetDataSourceType),     SlotOf(&IDataSource::GetState),
        SlotOf(&IDataSource::IsDataTypeAvailable),   SlotOf(&IDataSource::GetDataTypeDescription),
        SlotOf(&IDataSource::GetAvailableDataTypes), SlotOf(&IDataSource::GetLatestData),
        SlotOf(&IDataSource::SetPreferences),        SlotOf(&IDataSource::GetPreferences),
        SlotOf(&IDataSource::AddListener),           SlotOf(&IDataSource::RemoveListener),
        SlotOf(&IDataSource::ExportAllListeners),    SlotOf(&IDataSource::ExportListeners),
        SlotOf(&IDataSource::ImportListeners),       SlotOf(&IDataSource::StartSource),
        SlotOf(&IDataSource::StopSource),            SlotOf(&IDataSource::PauseSource),
        SlotOf(&IDataSource::ResumeSource),          SlotOf(&IDataSource::SetRoute),
        SlotOf(&IDataSource::GetCurrentTimestampInMillis), SlotOf(&IDataSource::GetStorageType),
        SlotOf(&IDataSource::GetPlaybackSpeed),      SlotOf(&IDataSource::SetDataModifiers),
        SlotOf(&IDataSource::IsDataModifier),
    };
    // The destructor takes slots 0 and 1, so entry i must sit in slot i + 2 and the 23rd operation
    // in slot 24. The bound is written out by hand and has to grow with the list.
    for (std::size_t i = 0; i < 23; ++i)
        EXPECT_EQ(sourceSlots[i], i + 2) << "operation " << i + 1;
    // Code that calls through the table finds a method by its position, so a virtual function
    // inserted among these would shift the ones behind it.
    EXPECT_EQ(SlotOf(&IDataSourceListener::OnPlayingStatusChanged), 2u);
    EXPECT_EQ(SlotOf(&IDataSourceListener::OnDataInterruptionEvent), 3u);
    EXPECT_EQ(SlotOf(&IDataSourceListener::OnNewData), 4u);
    EXPECT_EQ(SlotOf(&IDataSourceListener::OnProgressChanged), 5u);

    TestDataSource source;
    // Calls through the interface, so the values are those a caller holding a plain IDataSource
    // gets from a source without pause, storage or speed handling of its own.
    IDataSource& itf = source;
    EXPECT_FALSE(itf.PauseSource());
    EXPECT_FALSE(itf.ResumeSource());
    EXPECT_EQ(itf.GetStorageType(), 0);
    EXPECT_EQ(itf.GetPlaybackSpeed(), 1.0);
    // The refused pause and resume left the status as it was.
    EXPECT_EQ(source.GetState(), Stopped);
}

} // namespace DataSource_test
} // namespace
