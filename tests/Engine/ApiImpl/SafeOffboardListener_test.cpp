/*
 * Checks, event by event, whether the relay over an application's offboard listener calls it
 * inside the raising call or posts the call for the next Tick(). Each test wraps a JournalOffboard
 * in a relay, raises events and compares the journal before and after Tick(). Further tests cover
 * the order of posted calls, listeners that are gone or kept, cancelling, and the handle the
 * controller gives out. A journal is declared before its listener, because the listener's
 * destructor still writes into it.
 */
#include "support/ApiThreadFixture.h"
#include <Engine/ApiImpl/SafeOffboardListener.h>
#include <Engine/SDK/OnlineServicesController.h>
#include <Platform/DateTime/EmulTimer.h>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace SafeOffboardListener_test {

namespace {

using Journal = std::vector<std::string>;
using Relay = qorImpl::OffboardListener;
using Off = qor::IOffboardListener;

// Writes every call into a journal the test keeps; only the operations without a default and
// those the relay forwards are overridden, so the query keeps the interface's answer.
class JournalOffboard : public qor::IOffboardListener {
public:
    // The journal is borrowed, not owned, and has to outlive the listener.
    explicit JournalOffboard(Journal* journal) : m_pJournal(journal) {}
    // The entry marks the moment of destruction among the calls, so a test can see whether a
    // posted event ran before or after the listener died.
    ~JournalOffboard() override { m_pJournal->push_back("gone"); }
    void onConnectionStatusUpdated(bool connected) override { Add("conn", connected); }
    // The group number stands before the colon and the flag after it: group 1 going down reads
    // "group1:0".
    void onConnectionStatusUpdated(qor::EServiceGroupType group, bool connected) override
    {
        Add("group" + std::to_string(group) + ":", connected);
    }
    void onWorldwideRoadMapSupportDisabled(EReason reason) override { Add("disabled", reason); }
    void onWorldwideRoadMapSupportStatus(EStatus status) override { Add("status", status); }
    void onAvailableContentUpdate(int contentType, EStatus status) override
    {
        Add("content" + std::to_string(contentType) + ":", status);
    }
    void onWorldwideRoadMapUnsupportedCapabilities() override { m_pJournal->push_back("caps"); }
    void onApiTokenRejected() override { m_pJournal->push_back("rejected"); }
    void onApiTokenUpdated() override { m_pJournal->push_back("updated"); }
    void onResourcesReadyToDeploy() override { m_pJournal->push_back("resources"); }

private:
    // Flags and enumerators arrive here converted to int, so true is written as 1 and ExpiredSDK
    // as 1 ("disabled1").
    void Add(const std::string& what, int value) { m_pJournal->push_back(what + std::to_string(value)); }
    Journal* m_pJournal;
};

using OffboardRelayTest = qortest::ApiThreadTest;

TEST_F(OffboardRelayTest, EachEventHasItsFixedWayEvenOnTheApiThread)
{
    // Each row gives an event, the one entry it must leave, and whether that entry is there before
    // the tick. Support disabled has two rows because its second argument chooses the way; the
    // other events have one way each.
    const struct {
        const char* what;
        std::function<void(const Relay&)> raise;
        const char* heard;
        bool atOnce;
    } cases[] = {
        {"overall connection", [](const Relay& r) { r.OnConnectionStatusUpdate(true); }, "conn1", true},
        {"group connection", [](const Relay& r) { r.OnConnectionStatusUpdate(qor::ETrafficService, false); }, "group1:0", true},
        {"support disabled, not posted", [](const Relay& r) { r.OnWorldwideRoadMapSupportDisabled(Off::ExpiredSDK, false); },
         "disabled1", true},
        {"support disabled, posted", [](const Relay& r) { r.OnWorldwideRoadMapSupportDisabled(Off::ExpiredSDK, true); },
         "disabled1", false},
        {"support status", [](const Relay& r) { r.OnWorldwideRoadMapSupportStatus(Off::ExpiredData); }, "status1", false},
        {"available content", [](const Relay& r) { r.OnAvailableContentUpdate(7, Off::UpToDate); }, "content7:2", false},
        {"unsupported capabilities", [](const Relay& r) { r.OnWorldwideRoadMapUnsupportedCapabilities(); }, "caps", false},
        {"token rejected", [](const Relay& r) { r.OnAPITokenRejected(); }, "rejected", false},
        {"token updated", [](const Relay& r) { r.OnAPITokenUpdated(); }, "updated", false},
        {"resources ready", [](const Relay& r) { r.OnResourcesReadyToDeploy(); }, "resources", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Journal journal;
        JournalOffboard app(&journal);
        const Relay relay{qor::Listener<Off>(&app)};
        c.raise(relay);
        // A posted event must leave the journal empty here. The same check after Tick() also shows
        // that an event delivered at once is not delivered a second time.
        EXPECT_EQ(journal, c.atOnce ? Journal{c.heard} : Journal{});
        Tick();
        EXPECT_EQ(journal, Journal{c.heard});
        EXPECT_TRUE(m_pTimer->IsIdle());
    }
}

TEST_F(OffboardRelayTest, PostedEventsKeepTheirOrderAndSynchronousOnesOvertake)
{
    Journal journal;
    JournalOffboard app(&journal);
    const Relay relay{qor::Listener<Off>(&app)};
    // Four of the five events are posted. Both content updates arrive, so posts of the same event
    // are not merged into one.
    relay.OnAvailableContentUpdate(1, Off::OldData);
    relay.OnAPITokenUpdated();
    relay.OnAvailableContentUpdate(2, Off::ExpiredData);
    relay.OnWorldwideRoadMapSupportDisabled(Off::NeedMoreDiskSpace, true);
    // Raised last but heard first, as this event does not wait behind those already posted.
    relay.OnConnectionStatusUpdate(false);
    EXPECT_EQ(journal, (Journal{"conn0"}));
    Tick();
    EXPECT_EQ(journal, (Journal{"conn0", "content1:0", "updated", "content2:1", "disabled0"}));
}

TEST_F(OffboardRelayTest, ListenersGoneOrMissingAreNotCalled)
{
    // The query: false with no listener, the interface's own answer for one that keeps it.
    EXPECT_FALSE(Relay().IsResourcesUpdateAllowed());
    Journal journal;
    auto app = std::make_shared<JournalOffboard>(&journal);
    // Made from a shared_ptr alone, the handle does not keep the listener alive: the reset below
    // destroys it, which the "gone" entry shows.
    const Relay weak{qor::Listener<Off>(app)};
    EXPECT_TRUE(weak.IsResourcesUpdateAllowed());

    // Gone by the tick: nothing; gone before posting: nothing posted at all.
    weak.OnAPITokenRejected();
    weak.OnAvailableContentUpdate(3, Off::UpToDate);
    // The listener dies here with two calls still posted. Both must find it gone at the tick and
    // do nothing, so "gone" stays the only entry.
    app.reset();
    Tick();
    EXPECT_EQ(journal, (Journal{"gone"}));
    weak.OnWorldwideRoadMapSupportStatus(Off::UpToDate);
    weak.OnConnectionStatusUpdate(true);
    EXPECT_TRUE(m_pTimer->IsIdle());
    EXPECT_FALSE(weak.IsResourcesUpdateAllowed());

    // A kept listener lives until the last posted event carrying it has run.
    journal.clear();
    app = std::make_shared<JournalOffboard>(&journal);
    {
        // With true as second argument the handle shares ownership, so the reset does not destroy
        // the listener. After the closing brace the relay is gone too, and the posted call alone
        // keeps the listener alive.
        const Relay kept{qor::Listener<Off>(app, true)};
        app.reset();
        kept.OnAPITokenUpdated();
    }
    EXPECT_TRUE(journal.empty());
    Tick();
    EXPECT_EQ(journal, (Journal{"updated", "gone"}));
}

TEST_F(OffboardRelayTest, ListenerKeyedEventsAreCancelledWithTheListener)
{
    Journal journal;
    JournalOffboard app(&journal);
    const Relay relay{qor::Listener<Off>(&app)};
    relay.OnAPITokenRejected();
    relay.OnWorldwideRoadMapUnsupportedCapabilities();
    relay.OnWorldwideRoadMapSupportStatus(Off::UpToDate);
    // The listener's address is the key here. It removes the rejected token and the unsupported
    // capabilities, while the support status survives and arrives as "status2", so that one is not
    // posted under this key.
    pz::EmulTimer::CancelSingleShot(&app);
    Tick();
    EXPECT_EQ(journal, (Journal{"status2"}));
}

TEST_F(OffboardRelayTest, ControllerHandsOutTheRelayOfTheListenerSet)
{
    // Instance() needs a restriction listener. This stub ignores its calls and is declared first,
    // so it outlives the controller pointer.
    struct : IOnlineServicesController::IOnlineServiceRestrictionStateListener {
        void OnlineServiceStateChanged(pz::TServicesIDs, bool) override {}
    } settings;
    const pz::shared_ptr<IOnlineServicesController> made = IOnlineServicesController::Instance(settings);
    auto* controller = static_cast<COnlineServicesController*>(made.get());
    ASSERT_NE(controller, nullptr);
    // Before a listener is set, the controller's handle is empty, and a relay made from it answers
    // false like a default one.
    EXPECT_FALSE(Relay(controller->GetOffboardListener()).IsResourcesUpdateAllowed());
    Journal journal;
    JournalOffboard app(&journal);
    controller->SetOffboardListener(qor::Listener<Off>(&app));
    // The answer turns true because JournalOffboard keeps the interface's default. Each check asks
    // the controller for the handle again, so it sees the listener set at that time.
    EXPECT_TRUE(Relay(controller->GetOffboardListener()).IsResourcesUpdateAllowed());
    Relay(controller->GetOffboardListener()).OnAPITokenUpdated();
    EXPECT_TRUE(journal.empty());
    Tick();
    EXPECT_EQ(journal, (Journal{"updated"}));
}

} // namespace

} // namespace SafeOffboardListener_test
} // namespace
