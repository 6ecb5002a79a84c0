// The navigation events: their kinds and senders, the next-instruction event, the listener list,
// and listeners that add or remove listeners while an event is delivered.
#include "support/NavigationSysRig.h"

#include <API/Position.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace NavigationSysEvents_test {

using qortest::FakeRouteSys;
using Heard = std::vector<std::string>;

class EventsNavigation : public CNavigationSys {
public:
    using CNavigationSys::m_gpsInfo;
    using CNavigationSys::m_lastPosition;
    using CNavigationSys::UpdateNavigationTrackers;
};

// A listening object: each event as "name event position value", position "-" when empty, "p" for
// the test's position.
class Listener {
public:
    Listener(Heard& heard, std::string name, const qor::sense::IPosition* known)
        : m_heard(heard), m_name(std::move(name)), m_known(known)
    {
    }
    void Hear(TNavigationEvents event, std::shared_ptr<qor::sense::IPosition> position, unsigned value)
    {
        m_heard.push_back(m_name + " " + std::to_string(int(event)) + " " +
                          (!position ? "-" : position.get() == m_known ? "p" : "?") + " " + std::to_string(value));
    }
    void Other(TNavigationEvents, std::shared_ptr<qor::sense::IPosition>, unsigned) { m_heard.push_back(m_name + " other"); }
    CNavigationSys::TNavigationEventsListener Bound() { return CNavigationSys::BindEventsListener(*this, &Listener::Hear); }

    Heard& m_heard;
    std::string m_name;
    const qor::sense::IPosition* m_known;
};

class NavigationEventsTest : public qortest::NavigationSysTest {
protected:
    void SetUp() override
    {
        NavigationSysTest::SetUp();
        m_events = std::make_unique<EventsNavigation>();
        // The record comes from the platform heap, which is up from here on.
        m_position = qortest::ImprovedAt(8.0, 50.0, false);
    }
    void TearDown() override
    {
        m_position.reset();
        m_events.reset();
        NavigationSysTest::TearDown();
    }
    Listener& Add(const std::string& name)
    {
        m_listeners.push_back(std::make_unique<Listener>(m_heard, name, m_position.get()));
        m_events->AddNavigationEventsListener(m_listeners.back()->Bound());
        return *m_listeners.back();
    }
    // A ready route whose next instruction is next (held when held is not kNavNone).
    void Showing(int32 next, int32 held = kNavNone)
    {
        m_events->m_gpsInfo.nNextTurnSegID = next;
        m_events->m_gpsInfo.nHoldTurn = held != kNavNone ? 1 : 0;
        m_events->m_gpsInfo.nHeldTurnSegID = held;
    }

    std::unique_ptr<EventsNavigation> m_events;
    std::shared_ptr<qor::sense::IPosition> m_position;
    Heard m_heard;
    std::vector<std::unique_ptr<Listener>> m_listeners;
};

TEST_F(NavigationEventsTest, KindsAndTheirSenders)
{
    Add("a");
    const pz::shared_ptr<FakeRouteSys> route = FakeRouteSys::New();
    struct Case {
        const char* name;
        std::function<void()> send;
        Heard heard;
    };
    const Case cases[] = {
        {"route set", [&] { m_events->SetRoutingObj(route); }, {"a 0 - 0"}},
        {"position on a ready route, first instruction", [&] { Showing(2), m_events->UpdateNavigationTrackers(m_position); },
         {"a 2 p 0", "a 3 p 2"}},
        {"a null position", [&] { m_events->UpdateNavigationTrackers(nullptr); }, {"a 2 - 0"}},
        {"route cleared", [&] { m_events->m_lastPosition = m_position, m_events->SetRoutingObj(nullptr); }, {"a 4 p 0"}},
        {"cleared again: no route was set", [&] { m_events->SetRoutingObj(nullptr); }, {}},
        {"position without a route", [&] { Showing(3), m_events->UpdateNavigationTrackers(m_position); }, {"a 2 p 0"}},
        {"position on a route not ready",
         [&] {
             m_events->SetRoutingObj(route);
             route->m_state = CRoutingEngine::Calculating;
             m_heard.clear();
             Showing(4);
             m_events->UpdateNavigationTrackers(m_position);
         },
         {"a 2 p 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_heard.clear();
        c.send();
        EXPECT_EQ(m_heard, c.heard);
    }
}

TEST_F(NavigationEventsTest, NextInstructionEventOnlyWhenTheShownOneChanges)
{
    Add("a");
    const pz::shared_ptr<FakeRouteSys> route = FakeRouteSys::New();
    m_events->SetRoutingObj(route);
    struct Step {
        const char* name;
        int32 next, held;
        bool reset;  // the guidance reset before the position
        Heard heard; // the next-instruction events
    };
    const Step steps[] = {
        {"first", 1, kNavNone, false, {"a 3 p 1"}},
        {"the same", 1, kNavNone, false, {}},
        {"moved on while holding the old one", 2, 1, false, {}},
        {"still held", 3, 1, false, {}},
        {"released", 3, kNavNone, false, {"a 3 p 3"}},
        {"after a reset", 3, kNavNone, true, {"a 3 p 3"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Showing(s.next, s.held);
        if (s.reset)
            m_events->m_gpsInfo.ShortGuidanceReset(), Showing(s.next, s.held);
        m_heard.clear();
        m_events->UpdateNavigationTrackers(m_position);
        Heard told;
        for (const std::string& h : m_heard)
            if (h.compare(0, 4, "a 3 ") == 0)
                told.push_back(h);
        EXPECT_EQ(told, s.heard);
    }
    // A route set tells the shown instruction again.
    m_events->SetRoutingObj(route);
    Showing(3);
    m_heard.clear();
    m_events->UpdateNavigationTrackers(m_position);
    EXPECT_EQ(m_heard, (Heard{"a 2 p 0", "a 3 p 3"}));
}

TEST_F(NavigationEventsTest, OneEntryPerObjectAndRemovalByOwner)
{
    Listener& a = Add("a");
    Add("b");
    Listener& c = Add("c");
    // A second callable bound to a registered object changes nothing: its first stays.
    m_events->AddNavigationEventsListener(CNavigationSys::BindEventsListener(a, &Listener::Other));
    // An empty callable is not registered.
    m_events->AddNavigationEventsListener(CNavigationSys::TNavigationEventsListener());
    // A listener holding its owner weakly counts as the owner's.
    int owner = 0;
    m_events->AddNavigationEventsListener(CNavigationSys::MakeEventsListener(
        &owner, [this](TNavigationEvents, std::shared_ptr<qor::sense::IPosition>, unsigned) { m_heard.push_back("owned"); }));
    m_events->NotifyNavigationEvent(eNavEventRouteUpdated, m_position, 0);
    EXPECT_EQ(m_heard, (Heard{"a 1 p 0", "b 1 p 0", "c 1 p 0", "owned"}));

    m_events->RemoveNavigationEventsListener(m_listeners[1].get());
    m_events->RemoveNavigationEventsListener(&owner);
    m_events->RemoveNavigationEventsListener(&owner); // nothing left of it
    m_events->RemoveNavigationEventsListener(nullptr);
    m_heard.clear();
    m_events->NotifyNavigationEvent(eNavEventRouteUpdated, nullptr, 0);
    EXPECT_EQ(m_heard, (Heard{"a 1 - 0", "c 1 - 0"}));
    // Registered again after its removal: last in the order.
    m_events->AddNavigationEventsListener(m_listeners[1]->Bound());
    m_events->RemoveNavigationEventsListener(&c);
    m_heard.clear();
    m_events->NotifyNavigationEvent(eNavEventRouteUpdated, nullptr, 0);
    EXPECT_EQ(m_heard, (Heard{"a 1 - 0", "b 1 - 0"}));
}

// Listeners whose callables own state (a lambda's captures): a listener removed while the walk runs
// must neither be called again nor freed under the walk, which AddressSanitizer would report.
TEST_F(NavigationEventsTest, ListenersChangedFromInsideANotification)
{
    int first = 0, second = 0, third = 0, late = 0;
    const auto owned = [this](int* key, std::string name, std::function<void()> also) {
        return CNavigationSys::MakeEventsListener(
            key, [this, name, also](TNavigationEvents event, std::shared_ptr<qor::sense::IPosition>, unsigned) {
                if (also && event == eNavEventRouteUpdated)
                    also();
                // The captures are read after the listener removed itself.
                m_heard.push_back(name + " " + std::to_string(int(event)));
            });
    };
    m_events->AddNavigationEventsListener(owned(&first, "first", [&] {
        m_events->RemoveNavigationEventsListener(&first);
        m_events->RemoveNavigationEventsListener(&second);
        m_events->AddNavigationEventsListener(owned(&late, "late", nullptr));
        // A nested event reaches the entries still registered, the new one too.
        m_events->NotifyNavigationEvent(eNavEventPosition, nullptr, 0);
    }));
    m_events->AddNavigationEventsListener(owned(&second, "second", nullptr));
    m_events->AddNavigationEventsListener(owned(&third, "third", nullptr));

    m_events->NotifyNavigationEvent(eNavEventRouteUpdated, nullptr, 0);
    EXPECT_EQ(m_heard, (Heard{"third 2", "late 2", "first 1", "third 1"}));
    m_heard.clear();
    m_events->NotifyNavigationEvent(eNavEventRouteUpdated, nullptr, 0);
    EXPECT_EQ(m_heard, (Heard{"third 1", "late 1"}));
    // The removed ones are gone for good: registering them again appends them.
    m_events->AddNavigationEventsListener(owned(&second, "second", nullptr));
    m_heard.clear();
    m_events->NotifyNavigationEvent(eNavEventPosition, nullptr, 0);
    EXPECT_EQ(m_heard, (Heard{"third 2", "late 2", "second 2"}));
}

// A listener that destroys another listening object, whose destructor takes its listener out, as a
// map view or a route drawing does.
TEST_F(NavigationEventsTest, AListenerDestroyedByAnother)
{
    struct Owner {
        Owner(CNavigationSys& s, Heard& h) : system(s), heard(h)
        {
            system.AddNavigationEventsListener(CNavigationSys::BindEventsListener(*this, &Owner::Hear));
        }
        ~Owner() { system.RemoveNavigationEventsListener(this); }
        void Hear(TNavigationEvents, std::shared_ptr<qor::sense::IPosition>, unsigned) { heard.push_back("owner"); }
        CNavigationSys& system;
        Heard& heard;
    };
    std::unique_ptr<Owner> victim;
    m_events->AddNavigationEventsListener(CNavigationSys::MakeEventsListener(
        this, [&](TNavigationEvents, std::shared_ptr<qor::sense::IPosition>, unsigned) {
            m_heard.push_back("killer");
            victim.reset();
        }));
    victim = std::make_unique<Owner>(*m_events, m_heard);
    Add("after");
    m_events->NotifyNavigationEvent(eNavEventPosition, m_position, 0);
    EXPECT_EQ(m_heard, (Heard{"killer", "after 2 p 0"}));
}

} // namespace NavigationSysEvents_test
} // namespace
