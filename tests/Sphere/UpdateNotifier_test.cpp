// Change notices: listeners by type in registration order, removal of the first occurrence, the
// render-update callback after every notice, refused allocations, and listeners that change the
// lists from inside a notice.
#include <Sphere/UpdateNotifier.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace UpdateNotifier_test {

// The lists live on the platform's heap.
using UpdateNotifierTest = qortest::PlatformTest;

TEST_F(UpdateNotifierTest, ListenersInRegistrationOrderThenTheCallback)
{
    struct Ordered : UpdateListener {
        Ordered(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
        void StateChanged(Type type, unsigned long value, long detail) override
        {
            log.push_back(std::string(name) + ":" + std::to_string(type) + "," + std::to_string(value) + "," + std::to_string(detail));
        }
        std::vector<std::string>& log;
        const char* name;
    };
    std::vector<std::string> log;
    Ordered a(log, "a"), b(log, "b");
    UpdateNotifier notifier;
    notifier.RegisterUpdateListener(&a, UpdateListener::eUpdateData);
    notifier.RegisterUpdateListener(&b, UpdateListener::eUpdateData);
    notifier.RegisterUpdateListener(&a, UpdateListener::eUpdateData);
    notifier.RegisterUpdateListener(&b, UpdateListener::eRedrawScene);
    notifier.SetRenderUpdateCallback(pz::function<void>([&log]() { log.push_back("callback"); }));
    notifier.NotifyListeners(UpdateListener::eUpdateData, 3, 4);
    EXPECT_EQ(log, std::vector<std::string>({"a:2,3,4", "b:2,3,4", "a:2,3,4", "callback"}));

    log.clear();
    notifier.UnregisterUpdateListener(&a, UpdateListener::eUpdateData);
    notifier.UnregisterUpdateListener(&a, UpdateListener::eUpdateScene);
    notifier.NotifyListeners(UpdateListener::eUpdateData, 0, -1);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, -1);
    EXPECT_EQ(log, std::vector<std::string>({"b:2,0,-1", "a:2,0,-1", "callback", "callback"}));
}

TEST_F(UpdateNotifierTest, AListenerRegisteredDuringANoticeWaitsForTheNextOne)
{
    struct Counting : UpdateListener {
        void StateChanged(Type, unsigned long, long) override { ++calls; }
        int calls = 0;
    };
    // Registers the late listener from inside its first notice, against the rule.
    struct Recruiter : Counting {
        Recruiter(UpdateNotifier& notifier, UpdateListener& late) : notifier(notifier), late(late) {}
        void StateChanged(Type type, unsigned long value, long detail) override
        {
            Counting::StateChanged(type, value, detail);
            if (calls == 1)
                notifier.RegisterUpdateListener(&late, type);
        }
        UpdateNotifier& notifier;
        UpdateListener& late;
    };
    UpdateNotifier notifier;
    Counting late;
    Recruiter recruiter(notifier, late);
    notifier.RegisterUpdateListener(&recruiter, UpdateListener::eUpdateScene);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, UpdateListener::kNoDetail);
    EXPECT_EQ(recruiter.calls, 1);
    EXPECT_EQ(late.calls, 0);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, UpdateListener::kNoDetail);
    EXPECT_EQ(recruiter.calls, 2);
    EXPECT_EQ(late.calls, 1);
}

// Counts its notices and keeps the last one's values; an optional action runs inside each.
struct Recorder : UpdateListener {
    void StateChanged(Type type, unsigned long value, long detail) override
    {
        ++calls;
        lastType = type;
        lastValue = value;
        lastDetail = detail;
        if (action)
            action();
    }
    int calls = 0;
    int lastType = -1;
    unsigned long lastValue = 0;
    long lastDetail = 0;
    std::function<void()> action;
};

// The lists, as a notifier's subclass sees them.
struct OpenNotifier : UpdateNotifier {
    std::size_t Lists() const { return m_Listeners.size(); }
    bool MapAllocFailed() const { return m_Listeners.is_alloc_failed(); }
    std::size_t SizeOf(int type) const
    {
        auto it = m_Listeners.find(type);
        return it == m_Listeners.end() ? 0 : it->second.size();
    }
};

TEST_F(UpdateNotifierTest, TypesStayApartAndValuesTravelAsGiven)
{
    OpenNotifier notifier;
    Recorder redraw, scene;
    int callbacks = 0;
    notifier.SetRenderUpdateCallback(pz::function<void>([&callbacks]() { ++callbacks; }));
    notifier.RegisterUpdateListener(&redraw, UpdateListener::eRedrawScene);
    notifier.RegisterUpdateListener(&scene, UpdateListener::eUpdateScene);

    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, UpdateListener::kNoDetail);
    EXPECT_EQ(redraw.calls, 0) << "a type-1 listener hears no type-0 notice";
    EXPECT_EQ(scene.calls, 1);
    EXPECT_EQ(scene.lastDetail, 4294967295L) << "not -1";
    EXPECT_EQ(callbacks, 1);

    // Nobody listens to type 2: its list is made empty and the callback still runs, once.
    EXPECT_EQ(notifier.Lists(), 2u);
    notifier.NotifyListeners(UpdateListener::eUpdateData, 7, 8);
    EXPECT_EQ(notifier.Lists(), 3u);
    EXPECT_EQ(notifier.SizeOf(UpdateListener::eUpdateData), 0u);
    EXPECT_EQ(callbacks, 2);
    EXPECT_EQ(redraw.calls + scene.calls, 1);

    // An absent listener's removal changes nothing.
    notifier.UnregisterUpdateListener(&redraw, UpdateListener::eUpdateScene);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 1, 2);
    EXPECT_EQ(scene.calls, 2);
    EXPECT_EQ(scene.lastValue, 1u);
    EXPECT_EQ(scene.lastDetail, 2);
    EXPECT_EQ(notifier.SizeOf(UpdateListener::eUpdateScene), 1u);

    EXPECT_EQ(redraw.StateChangedByObject(nullptr, UpdateListener::eRedrawScene, 1), 0);
    EXPECT_EQ(redraw.calls, 0);
}

// A copy has lists of its own, also of the types the original has already told: what either
// registers afterwards reaches only its own notices.
TEST_F(UpdateNotifierTest, ACopyTellsItsOwnListsAfterTheOriginalHasNotified)
{
    Recorder shared, original, copied;
    UpdateNotifier first;
    first.RegisterUpdateListener(&shared, UpdateListener::eUpdateScene);
    first.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    first.NotifyListeners(UpdateListener::eRedrawScene, 0, 0);
    ASSERT_EQ(shared.calls, 1);
    UpdateNotifier second(first);
    UpdateNotifier third;
    third.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    third = first;
    first.RegisterUpdateListener(&original, UpdateListener::eUpdateScene);
    second.RegisterUpdateListener(&copied, UpdateListener::eUpdateScene);
    second.RegisterUpdateListener(&copied, UpdateListener::eRedrawScene);
    third.RegisterUpdateListener(&copied, UpdateListener::eUpdateScene);

    first.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    first.NotifyListeners(UpdateListener::eRedrawScene, 0, 0);
    EXPECT_EQ(shared.calls, 2);
    EXPECT_EQ(original.calls, 1);
    EXPECT_EQ(copied.calls, 0) << "the original tells none of the copies' listeners";
    second.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    second.NotifyListeners(UpdateListener::eRedrawScene, 0, 0);
    third.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    EXPECT_EQ(shared.calls, 4);
    EXPECT_EQ(original.calls, 1) << "a copy tells none of the original's later listeners";
    EXPECT_EQ(copied.calls, 3);
}

TEST_F(UpdateNotifierTest, RefusedListNodeDropsOnlyThatRequest)
{
    OpenNotifier notifier;
    Recorder listener;
    int callbacks = 0;
    notifier.SetRenderUpdateCallback(pz::function<void>([&callbacks]() { ++callbacks; }));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        notifier.RegisterUpdateListener(&listener, UpdateListener::eUpdateScene);
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_TRUE(notifier.MapAllocFailed());
    EXPECT_EQ(notifier.Lists(), 0u);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    EXPECT_EQ(listener.calls, 0) << "the registration was dropped";
    EXPECT_EQ(callbacks, 1);

    notifier.RegisterUpdateListener(&listener, UpdateListener::eRedrawScene);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        notifier.NotifyListeners(UpdateListener::eUpdateData, 0, 0);
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_TRUE(notifier.MapAllocFailed());
    EXPECT_EQ(callbacks, 1) << "the notice was dropped, callback and all";
    EXPECT_EQ(notifier.Lists(), 2u);
    notifier.NotifyListeners(UpdateListener::eRedrawScene, 0, 0);
    EXPECT_EQ(listener.calls, 1) << "the other lists are whole";
    EXPECT_EQ(callbacks, 2);
}

TEST_F(UpdateNotifierTest, RefusedSnapshotOfALongListDropsTheNotice)
{
    // Beyond 64 listeners the notice copies its list to the heap; a refused copy calls nobody,
    // not even the callback, and the next notice reaches everyone once.
    UpdateNotifier notifier;
    std::vector<Recorder> listeners(65);
    for (Recorder& listener : listeners)
        notifier.RegisterUpdateListener(&listener, UpdateListener::eUpdateScene);
    int callbacks = 0;
    notifier.SetRenderUpdateCallback(pz::function<void>([&callbacks]() { ++callbacks; }));
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(1));
        notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
        EXPECT_EQ(faults.Refused(), 1u);
    }
    EXPECT_EQ(callbacks, 0);
    for (const Recorder& listener : listeners)
        ASSERT_EQ(listener.calls, 0);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    EXPECT_EQ(callbacks, 1);
    for (const Recorder& listener : listeners)
        ASSERT_EQ(listener.calls, 1);
}

// Listeners that unregister themselves or others from inside a notice: the walk covers those
// present when it started, minus the ones removed meanwhile, and never touches a removed one
// (under ASan a removed listener is freed).
TEST_F(UpdateNotifierTest, UnregisteringInsideANoticeSkipsOnlyTheRemoved)
{
    struct Case {
        const char* name;
        int listeners;          // registered in this order for type 0
        int actor;              // whose first notice runs the removal
        std::vector<int> gone;  // removed, in this order, and freed
        std::vector<int> calls; // per listener after one notice
    };
    const Case cases[] = {
        {"first removes itself", 2, 0, {0}, {1, 1}},
        {"middle removes itself", 3, 1, {1}, {1, 1, 1}},
        {"first removes the next", 3, 0, {1}, {1, 0, 1}},
        {"last removes the first", 3, 2, {0}, {1, 1, 1}},
        {"first of 20 removes all", 20, 0, {}, {}},
        {"first of 70 removes all", 70, 0, {}, {}}, // beyond the snapshot kept on the stack
    };
    for (Case c : cases) {
        if (c.gone.empty()) {
            for (int i = 0; i < c.listeners; ++i)
                c.gone.push_back(i);
            c.calls.assign(c.listeners, 0);
            c.calls[0] = 1;
        }
        UpdateNotifier notifier;
        std::vector<std::unique_ptr<Recorder>> listeners;
        std::vector<int> calls(c.listeners, 0);
        for (int i = 0; i < c.listeners; ++i) {
            listeners.emplace_back(new Recorder);
            notifier.RegisterUpdateListener(listeners.back().get(), UpdateListener::eUpdateScene);
        }
        listeners[c.actor]->action = [&, c]() {
            calls[c.actor] = listeners[c.actor]->calls;
            for (int g : c.gone) {
                notifier.UnregisterUpdateListener(listeners[g].get(), UpdateListener::eUpdateScene);
                if (g != c.actor) {
                    calls[g] = listeners[g]->calls;
                    listeners[g].reset();
                }
            }
        };
        notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, UpdateListener::kNoDetail);
        for (int i = 0; i < c.listeners; ++i) {
            if (i != c.actor && listeners[i])
                calls[i] = listeners[i]->calls;
        }
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST_F(UpdateNotifierTest, RemovalInsideANestedNoticeHoldsForTheOuterOneToo)
{
    // a's first notice sends another; inside it b removes c. Neither notice calls c afterwards,
    // and the outer one still reaches b.
    UpdateNotifier notifier;
    Recorder a, b, c;
    a.action = [&]() {
        if (a.calls == 1)
            notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    };
    b.action = [&]() {
        if (b.calls == 1)
            notifier.UnregisterUpdateListener(&c, UpdateListener::eUpdateScene);
    };
    for (Recorder* listener : {&a, &b, &c})
        notifier.RegisterUpdateListener(listener, UpdateListener::eUpdateScene);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 2);
    EXPECT_EQ(c.calls, 0);
}

TEST_F(UpdateNotifierTest, DuplicateRemovedInsideANoticeKeepsTheOneStillRegistered)
{
    // a, b, a: b removes the first a, already called; the a still registered is called. Then
    // b, a, a, and b removes both: neither is called.
    UpdateNotifier notifier;
    Recorder a, b;
    int removals = 1;
    b.action = [&]() {
        for (int i = 0; i < removals; ++i)
            notifier.UnregisterUpdateListener(&a, UpdateListener::eUpdateScene);
    };
    for (Recorder* listener : {&a, &b, &a})
        notifier.RegisterUpdateListener(listener, UpdateListener::eUpdateScene);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 1);
    removals = 2;
    notifier.RegisterUpdateListener(&a, UpdateListener::eUpdateScene);
    notifier.NotifyListeners(UpdateListener::eUpdateScene, 0, 0);
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 2);
}

} // namespace UpdateNotifier_test
} // namespace
