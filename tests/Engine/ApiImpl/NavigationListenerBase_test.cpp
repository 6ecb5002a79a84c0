// The navigation listener handle: an event reaches the live weak target, else the raw pointer,
// else nobody, and the application's object sees the engine's objects it was handed.
#include "support/FakeLandmark.h"
#include "support/FakeSdkFixture.h"

#include <API/NavigationInstruction.h>
#include <Engine/ApiImpl/NavigationListenerBase.h>
#include <Engine/ApiImpl/RouteImpl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace NavigationListenerBase_test {

using Wrapper = qorImpl::NavigationListenerBase<qor::Listener<qor::INavigationListener>>;

// Turns the callbacks a test cares about into short strings in arrival order, so one vector
// comparison checks which events came, their arguments and their sequence.
class Heard : public qor::INavigationListener {
public:
    // Left silent, like the sound callbacks below, because Raise triggers none of them.
    void onNavigationStarted() override {}
    using qor::INavigationListener::onNavigationInstructionUpdated;
    void onNavigationInstructionUpdated(const qor::NavigationInstruction&) override { Add("instruction"); }
    // Compares addresses, not contents: a copy of the landmark would be recorded as "other" and
    // fail the comparison with m_all.
    void onWaypointReached(const qor::Landmark& l) override { Add(l.getConst() == m_landmark ? "waypoint" : "other"); }
    void onDestinationReached(const qor::Landmark& l) override
    {
        Add(l.getConst() == m_landmark ? "destination" : "other");
    }
    void onNavigationError(int error) override { Add("error " + std::to_string(error)); }
    void onRouteUpdated(const qor::Route& r) override { Add(r.getConst() == m_route ? "route" : "other"); }
    void onNavigationSound(const qor::ISound&) override {}
    bool canPlayNavigationSound() override { return false; }
    void onBetterRouteDetected(const qor::Route& r, int travel, int delay, int gain) override
    {
        // The three numbers are joined in parameter order, so 600, 30 and 120 for the expected
        // route give "better 600 30 120", and swapped arguments would show.
        Add(std::string(r.getConst() == m_route ? "better" : "other") + " " + std::to_string(travel) + " " +
            std::to_string(delay) + " " + std::to_string(gain));
    }
    void onBetterRouteRejected(int reason) override { Add("rejected " + std::to_string(reason)); }
    void onBetterRouteInvalidated() override { Add("invalidated"); }
    void Add(const std::string& event) { m_events.push_back(event); }
    std::vector<std::string> m_events;
    const qor::IRoute* m_route = nullptr;
    const qor::ILandmark* m_landmark = nullptr;
};

class NavigationListenerBase : public qortest::FakeSdkTest {
protected:
    // The order of these calls must match m_all entry by entry; a new event needs a string at the
    // same position there.
    void Raise(const Wrapper& wrapper)
    {
        {
            // A listener with only the one-argument form hears the updates through it.
            const qor::NavigationInstruction instruction;
            wrapper.NavigationInstructionUpdated(instruction, 1);
        }
        wrapper.NavigationError(-3);
        wrapper.RouteUpdated(m_route);
        wrapper.BetterRouteDetected(m_route, 600, 30, 120);
        wrapper.BetterRouteRejected(-13);
        wrapper.BetterRouteInvalidated();
        wrapper.WaypointReached(m_landmark);
        wrapper.DestinationReached(m_landmark);
    }
    // Must run before Raise. Otherwise both pointers are still null and the route, better route,
    // waypoint and destination events are recorded as "other".
    void Aim(Heard& heard)
    {
        heard.m_route = &m_route;
        heard.m_landmark = &m_landmark;
    }
    qorImpl::CRoute m_route;
    qortest::FakeLandmark m_landmark;
    const std::vector<std::string> m_all = {"instruction", "error -3",    "route",    "better 600 30 120",
                                            "rejected -13", "invalidated", "waypoint", "destination"};
};

TEST_F(NavigationListenerBase, ARawPointerHearsEveryEventWithTheEngineObjects)
{
    Heard heard;
    Aim(heard);
    Raise(Wrapper(qor::Listener<qor::INavigationListener>(&heard)));
    EXPECT_EQ(heard.m_events, m_all);
}

TEST_F(NavigationListenerBase, AReleasedSharedListenerHearsNothingAndNothingFails)
{
    auto heard = std::make_shared<Heard>();
    Aim(*heard);
    // The temporary shared_ptr dies with this statement, which leaves heard as the only strong
    // owner unless the wrapper kept one.
    Wrapper wrapper{qor::Listener<qor::INavigationListener>(std::shared_ptr<qor::INavigationListener>(heard))};
    Raise(wrapper);
    EXPECT_EQ(heard->m_events, m_all) << "alive, it hears";
    // A weak_ptr watches the object without extending its life, so its expiry after the reset
    // shows that nobody else owned it.
    const std::weak_ptr<Heard> watch = heard;
    heard.reset();
    ASSERT_TRUE(watch.expired()) << "the wrapper keeps no strong reference";
    // No object is left to record anything, so the check is that every call returns normally. The
    // next line repeats it for a wrapper that never had a listener.
    Raise(wrapper);
    Raise(Wrapper());
}

TEST_F(NavigationListenerBase, TheCopyHandedOutNamesTheSameListener)
{
    Heard heard;
    Wrapper wrapper;
    EXPECT_TRUE(wrapper.GetListener().isEmpty());
    wrapper.SetListener(qor::Listener<qor::INavigationListener>(&heard));
    // For a listener made from a raw pointer, the uid is the address of the application's object.
    EXPECT_EQ(wrapper.GetListener().getUid(), &heard);
}

} // namespace NavigationListenerBase_test
} // namespace
