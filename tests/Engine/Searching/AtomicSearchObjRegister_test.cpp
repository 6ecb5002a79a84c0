// The search objects' life on the main timer and their register by listener: cancel by listener
// and the release of every search at shut-down.
#include "support/FakeSdkTimerFixture.h"
#include "support/FakeSearchObj.h"
#include "support/MultiTimerProbe.h"
#include "support/VtableSlot.h"
#include <Engine/Searching/AtomicSearchObj.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace AtomicSearchObjRegister_test {

using qortest::FakeSearchObj;
using Journal = std::vector<std::string>;
using TListener = IAtomicSearchObj::TListener;

// The timers read the time through a plain function pointer, which can't carry state, so the
// scripted time is a global. It counts microseconds: one period of 5 ms is 5000.
int64 g_now = 0;
int64 Clock() { return g_now; }

class CountingListener : public qor::IProgressListener {
public:
    void notifyStart(bool) override {}
    void notifyComplete(int result, qor::String) override { m_results.push_back(result); }
    std::vector<int> m_results;
};

class SearchObjects : public qortest::FakeSdkTimerTest {
protected:
    void SetUp() override
    {
        // The clock is installed before the base fixture starts, so nothing there is timed by the
        // real clock and then compared with the scripted one.
        g_now = 1000000;
        pz::MultiTimer::SetNowFunc(&Clock);
        FakeSdkTimerTest::SetUp();
    }
    void TearDown() override
    {
        // The objects left in the register are released while the main timer still exists, and the
        // real clock comes back last, once nothing is timed by the scripted one.
        IAtomicSearchObj::ReleaseStaticData();
        FakeSdkTimerTest::TearDown();
        pz::MultiTimer::SetNowFunc(nullptr);
    }
    // One 5 ms period of the main timer.
    void Step()
    {
        // The time moves first: a tick at an unchanged time would find no period elapsed.
        g_now += 5000;
        Tick();
    }
    static const pz::vector<IAtomicSearchObj::TEntry>& Register() { return IAtomicSearchObj::GetRegister(); }
    // The objects of the register in order, each with "+" when its listener is not empty.
    static std::vector<std::string> Entries(const std::vector<const IAtomicSearchObj*>& known,
                                            const std::vector<std::string>& names)
    {
        // known and names run in parallel, so names needs at least as many elements. An object
        // that isn't in known shows as "?", and one with a listener as, for example, "a+".
        std::vector<std::string> out;
        for (const IAtomicSearchObj::TEntry& entry : Register()) {
            std::string name = "?";
            for (std::size_t i = 0; i < known.size(); ++i)
                if (known[i] == entry.second)
                    name = names[i];
            out.push_back(name + (entry.first.isEmpty() ? "" : "+"));
        }
        return out;
    }
    // The main timer may hold timers of others, so the tests compare this count with an earlier
    // one instead of a fixed number.
    std::size_t RepeatingTimers() { return pz::MultiTimerProbe::RepeatingTimers(*m_timer); }

    Journal m_journal;
};

TEST_F(SearchObjects, ReportAndGoAtTheTickThatFindsThemFinished)
{
    // The third argument of the object is the tick at which it is found finished. With 3, two
    // steps leave it running with two updates and the third ends it.
    for (const int ticks : {1, 3}) {
        m_journal.clear();
        CountingListener listener;
        const std::size_t timers = RepeatingTimers();
        FakeSearchObj* object = new FakeSearchObj("a", &m_journal, ticks);
        object->SetListener(TListener(&listener));
        ASSERT_TRUE(object->InitSearch()) << ticks;
        EXPECT_TRUE(object->IsRunning());
        EXPECT_EQ(object->GetPeriod(), 5u);
        EXPECT_FALSE(object->IsSingleShot());
        EXPECT_EQ(RepeatingTimers(), timers + 1);
        for (int i = 1; i < ticks; ++i)
            Step();
        EXPECT_TRUE(m_journal.empty()) << ticks;
        EXPECT_EQ(object->m_updates, ticks - 1);
        // This step deletes the object, so from here on only the journal, the listener and the
        // register may be asked.
        Step();
        EXPECT_EQ(m_journal, (Journal{"finished a", "deleted a"})) << ticks;
        EXPECT_EQ(listener.m_results, std::vector<int>{0}) << ticks;
        EXPECT_TRUE(Register().empty());
        EXPECT_EQ(RepeatingTimers(), timers);
        // Nothing reaches the object any more (the sanitizer build sees any touch).
        for (int i = 0; i < 3; ++i)
            Step();
        EXPECT_EQ(m_journal.size(), 2u);
    }
}

TEST_F(SearchObjects, SetListenerKeepsOneEntryUnderTheLastListener)
{
    CountingListener first, second;
    // These objects can live on the stack because InitSearch is never called on them: without a
    // timer nothing deletes them.
    FakeSearchObj object("a", &m_journal);
    FakeSearchObj other("b", &m_journal);
    const std::vector<const IAtomicSearchObj*> known = {&object, &other};
    const std::vector<std::string> names = {"a", "b"};
    EXPECT_EQ(Entries(known, names), (std::vector<std::string>{"a", "b"})) << "held from construction";

    object.SetListener(TListener(&first));
    object.SetListener(TListener(&second));
    // Setting a listener takes the object's entry out and appends a new one, so a moves behind b,
    // and the second call replaces the entry instead of adding another.
    EXPECT_EQ(Entries(known, names), (std::vector<std::string>{"b", "a+"}));
    EXPECT_EQ(Register().back().first.getUid(), &second);
    EXPECT_EQ(object.Progress().GetListener().getUid(), &second);
    EXPECT_FALSE(IAtomicSearchObj::CancelSearch(TListener(&first)));

    object.SetListener(TListener());
    // The empty listener also keeps an entry, so shut-down can still find the object. It matches
    // no cancel, though, or one call with an empty listener would reach every object without one.
    EXPECT_EQ(Entries(known, names), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(IAtomicSearchObj::CancelSearch(TListener()));
    EXPECT_FALSE(IAtomicSearchObj::CancelSearch(TListener(&second)));
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(SearchObjects, CancelByListenerReachesEveryObjectOfThatListener)
{
    auto shared = std::make_shared<CountingListener>();
    CountingListener raw1, raw2;
    FakeSearchObj a("a", &m_journal), b("b", &m_journal), c("c", &m_journal), d("d", &m_journal);
    // Each call moves its object to the end: a, b, c, d becomes b, c, d, a, then c, d, a, b, and
    // so on until the first order is back. Two objects share one listener, and both shared and raw
    // listeners take part.
    a.SetListener(TListener(shared));
    b.SetListener(TListener(&raw1));
    c.SetListener(TListener(shared));
    d.SetListener(TListener(&raw2));

    EXPECT_TRUE(IAtomicSearchObj::CancelSearch(TListener(&raw1)));
    EXPECT_EQ(m_journal, Journal{"cancel b"});
    m_journal.clear();
    EXPECT_TRUE(IAtomicSearchObj::CancelSearch(TListener(shared)));
    EXPECT_EQ(m_journal, (Journal{"cancel a", "cancel c"}));
    m_journal.clear();
    EXPECT_FALSE(IAtomicSearchObj::CancelSearch(TListener(shared))) << "each entry matches once";
    EXPECT_FALSE(IAtomicSearchObj::CancelSearch(TListener(&raw1)));
    EXPECT_TRUE(m_journal.empty());
    // The cancelled ones stay in for shut-down, under the empty listener; d keeps its listener.
    const std::vector<const IAtomicSearchObj*> known = {&a, &b, &c, &d};
    // A cancel empties the listener in place: the entries keep their order, unlike after
    // SetListener.
    EXPECT_EQ(Entries(known, {"a", "b", "c", "d"}), (std::vector<std::string>{"a", "b", "c", "d+"}));
}

TEST_F(SearchObjects, RegisterGrowsAsTheFoundationVectorAndAFailedGrowthStillNotifies)
{
    std::vector<std::unique_ptr<FakeSearchObj>> objects;
    std::vector<std::size_t> capacities;
    for (int i = 0; i < 5; ++i) {
        objects.push_back(std::make_unique<FakeSearchObj>(std::to_string(i), nullptr));
        capacities.push_back(Register().capacity());
    }
    // The block doubles when it is full: the third object takes it from 2 to 4, the fourth still
    // fits and the fifth makes it 8.
    EXPECT_EQ(capacities, (std::vector<std::size_t>{1, 2, 4, 4, 8}));
    objects.clear();
    EXPECT_EQ(Register().capacity(), 0u) << "an empty register keeps no block";

    CountingListener listener;
    FakeSearchObj* object = new FakeSearchObj("a", &m_journal);
    {
        // The object's entry goes, and the block for the new one is refused.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        object->SetListener(TListener(&listener));
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_TRUE(Register().empty());
    EXPECT_FALSE(IAtomicSearchObj::CancelSearch(TListener(&listener)));
    // The object keeps its own copy of the listener, so it can report the end although the
    // register has no entry for it; only the cancel by listener is lost.
    ASSERT_TRUE(object->InitSearch());
    Step();
    EXPECT_EQ(listener.m_results, std::vector<int>{0});
    EXPECT_EQ(m_journal, (Journal{"finished a", "deleted a"}));
}

TEST_F(SearchObjects, ShutDownReleasesEveryObjectOnceWithOrWithoutListener)
{
    // With 100 ticks none of the objects can finish in the one step made here, so every deletion
    // in the journal comes from the release.
    CountingListener listener;
    FakeSearchObj* a = new FakeSearchObj("a", &m_journal, 100);
    FakeSearchObj* b = new FakeSearchObj("b", &m_journal, 100);
    FakeSearchObj* c = new FakeSearchObj("c", &m_journal, 100);
    a->SetListener(TListener(&listener));
    c->SetListener(TListener(&listener));
    for (FakeSearchObj* o : {a, b, c})
        ASSERT_TRUE(o->InitSearch());
    const std::size_t timers = RepeatingTimers();
    Step();

    // In register order: a listener moves its object's entry to the end.
    IAtomicSearchObj::ReleaseStaticData();
    // The entries start as a, b, c; setting the listener of a gives b, c, a, and that of c gives
    // b, a, c. b has no listener and is released all the same.
    EXPECT_EQ(m_journal, (Journal{"cancel b", "deleted b", "cancel a", "deleted a", "cancel c", "deleted c"}));
    EXPECT_TRUE(Register().empty());
    EXPECT_EQ(Register().capacity(), 0u);
    EXPECT_EQ(RepeatingTimers(), timers - 3);
    m_journal.clear();
    Step();
    EXPECT_TRUE(m_journal.empty());
    EXPECT_TRUE(listener.m_results.empty()) << "released, not finished";
}

TEST_F(SearchObjects, ShutDownLeavesAComposedObjectsRunningStepToItsOwner)
{
    CountingListener listener;
    FakeSearchObj* composed = new FakeSearchObj("composed", &m_journal, 100);
    FakeSearchObj* plain = new FakeSearchObj("plain", &m_journal, 100);
    composed->SetListener(TListener(&listener));
    ASSERT_TRUE(composed->InitSearch());
    ASSERT_TRUE(plain->InitSearch());
    // The step is made while the composed object runs, and runs on its own timer.
    FakeSearchObj* step = new FakeSearchObj("step", &m_journal, 100);
    // From here the composed object owns the step and deletes it in its own destructor. The
    // register has an entry for the step too, so the release must pass over it, or it would be
    // deleted twice.
    composed->AdoptStep(step);
    step->SetListener(TListener(&listener));
    ASSERT_TRUE(step->InitSearch());
    Step();
    EXPECT_EQ(step->GetOwnerSearch(), composed);
    EXPECT_EQ(composed->GetOwnerSearch(), nullptr);

    IAtomicSearchObj::ReleaseStaticData();
    // There is no "cancel step": the step goes only through its owner, right after the owner's own
    // deletion is journalled.
    EXPECT_EQ(m_journal, (Journal{"cancel plain", "deleted plain", "cancel composed", "deleted composed", "deleted step"}));
    EXPECT_TRUE(Register().empty());
    m_journal.clear();
    Step();
    EXPECT_TRUE(m_journal.empty());
}

TEST(SearchObjectSlots, FollowTheTimersInTheirOrder)
{
    using O = IAtomicSearchObj;
    using qortest::SlotOf;
    // The slots are counted from the one after the last expected timer function, so the test
    // doesn't depend on how many virtual functions the timer base classes have.
    const std::size_t first = SlotOf(&pz::EmulTimer::GetSafeRef) + 1;
    // The array is in the expected order of the table, and the casts pick one overload each. A
    // virtual function inserted or moved shifts every slot after it: the first Search, at index 5,
    // must be at first + 5.
    const std::size_t slots[] = {
        SlotOf(&O::InitSearch),
        SlotOf(&O::SetLocationHint),
        SlotOf(&O::ProvideAddressListForResults),
        SlotOf(&O::SetClientPreferences),
        SlotOf(&O::SetRoutingObj),
        SlotOf(static_cast<bool (O::*)(const qor::IString&)>(&O::Search)),
        SlotOf(static_cast<bool (O::*)(const qorImpl::CAddressInfo&)>(&O::Search)),
        SlotOf(static_cast<bool (O::*)(const qor::IString&, const qorImpl::CLandmark*, qor::EAddressDetailLevel&)>(
            &O::Search)),
        SlotOf(&O::SearchAlongRoute),
        SlotOf(&O::ReverseGeocode),
        SlotOf(&O::SearchInArea),
        SlotOf(static_cast<void (O::*)()>(&O::CancelSearch)),
        SlotOf(&O::GetLastError),
        SlotOf(&O::LaunchSearchCommand),
        SlotOf(&O::Update),
        SlotOf(&O::HasFinished),
        SlotOf(&O::Finished),
        SlotOf(&O::TestPosition),
        SlotOf(&O::GetSearchInput),
    };
    for (std::size_t i = 0; i < sizeof slots / sizeof slots[0]; ++i)
        EXPECT_EQ(slots[i], first + i) << i;
}

} // namespace AtomicSearchObjRegister_test
} // namespace
