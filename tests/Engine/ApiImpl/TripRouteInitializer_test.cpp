// The trip route initializer: a start from waypoints that calculates a route and then starts
// navigation or a simulation on its first result. The service records what the initializer asks
// of it and completes a session start as the real one does, at once; the application's listeners
// journal what they hear. Reports still queued for a run that was cancelled or replaced must reach
// nobody (the address-sanitizer lane catches a run freed under them).
#include "support/ApiThreadFixture.h"
#include "support/FakeSdkServices.h"
#include "support/SimulationSessionDoubles.h"

#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Engine/ApiImpl/TripRouteInitializer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace TripRouteInitializer_test {

using Journal = std::vector<std::string>;
using Waypoints = qorImpl::CObjListImpl<qor::ILandmark, qorImpl::CLandmark, qor::Landmark>;
using RouteList = qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>;
using Notifier = qorImpl::ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>;

Journal& Events()
{
    static Journal events;
    return events;
}

// Route lists as the services manager makes them; none while m_noLists is set.
class TripSdk : public qortest::EngineRouteSdk {
public:
    int Produce(qor::IList<qor::IRoute>*& out) override
    {
        out = m_noLists ? nullptr : new RouteList();
        return m_noLists ? -14 : 0;
    }
    bool m_noLists = false;
};

class TripService : public qorImpl::CNavigationService {
public:
    using CNavigationService::CalculateRoute;
    using CNavigationService::StartNavigation;
    using CNavigationService::StartSimulation;

    int CalculateRoute(qor::IList<qor::IRoute>& routes, const qor::IList<qor::ILandmark>& waypoints,
                       const qor::IRoutePreferences& preferences, qor::Listener<qor::IProgressListener> listener) override
    {
        Events().push_back("calculate " + std::to_string(waypoints.GetCount()) + " schema " +
                           std::to_string(int(preferences.GetAlternativesSchema())));
        m_routes = &routes;
        m_calculation = listener;
        return m_calculates;
    }
    void CancelRoute(qor::Listener<qor::IProgressListener> listener) override
    {
        Events().push_back(listener.getUid() && listener.getUid() == m_calculation.getUid() ? "cancel calculation"
                                                                                             : "cancel other");
    }
    int StartNavigation(const qor::IRoute& route, qor::Listener<qor::INavigationListener>,
                        qor::Listener<qor::IProgressListener> progress, std::shared_ptr<qor::sense::IDataSource>) override
    {
        Events().push_back(std::string("navigate") + (IsFirst(route) ? " the first route" : " another route"));
        return m_starts ? m_starts : Started(progress);
    }
    int StartSimulation(const qor::IRoute& route, qor::Listener<qor::INavigationListener>,
                        qor::Listener<qor::IProgressListener> progress, float speed) override
    {
        Events().push_back("simulate at " + std::to_string(int(speed)) +
                           (IsFirst(route) ? " the first route" : " another route"));
        return Started(progress);
    }

    qor::IList<qor::IRoute>* m_routes = nullptr;
    qor::Listener<qor::IProgressListener> m_calculation;
    int m_calculates = 0;
    int m_starts = 0;
    pz::shared_ptr<CRouteSys> m_first;

private:
    bool IsFirst(const qor::IRoute& route) const
    {
        const auto* engine = dynamic_cast<const qorImpl::CRoute*>(&route);
        return engine && m_first && engine->GetRoutePtr() == m_first;
    }
    // A start on a ready route completes at once, as the sessions' start does.
    static int Started(const qor::Listener<qor::IProgressListener>& progress)
    {
        Notifier notifier(progress);
        notifier.NotifyStart(false, false);
        notifier.NotifyComplete(0, qor::String(), false);
        return 0;
    }
};

class AppProgress : public qor::IProgressListener {
public:
    void notifyStart(bool hasProgress) override { Events().push_back(hasProgress ? "app start+" : "app start"); }
    void notifyProgress(int percent) override { Events().push_back("app progress " + std::to_string(percent)); }
    void notifyStatusChanged(int status) override { Events().push_back("app status " + std::to_string(status)); }
    void notifyComplete(int result, qor::String hint) override
    {
        Events().push_back("app complete " + std::to_string(result) + (hint->GetLength() ? " with a hint" : ""));
    }
};

class AppNavigation : public qor::INavigationListener {
public:
    void onNavigationStarted() override {}
    void onNavigationInstructionUpdated(const qor::NavigationInstruction&) override {}
    void onWaypointReached(const qor::Landmark&) override {}
    void onDestinationReached(const qor::Landmark&) override {}
    void onNavigationError(int error) override { Events().push_back("app error " + std::to_string(error)); }
    void onRouteUpdated(const qor::Route&) override { Events().push_back("app route updated"); }
    void onNavigationSound(const qor::ISound&) override {}
    bool canPlayNavigationSound() override { return false; }
    void onBetterRouteDetected(const qor::Route&, int, int, int) override {}
};

class TripRouteInit : public qortest::ApiThreadTest {
protected:
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        Events().clear();
        m_previousSdk = qor::SDKPtr;
        qor::SDKPtr = &m_sdk;
        m_registry = std::make_unique<qortest::ScopedRegistry>();
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
        for (int i = 0; i < 2; ++i) {
            qor::ILandmark* waypoint = m_waypoints.AppendItem();
            ASSERT_NE(waypoint, nullptr);
            waypoint->SetCoordinates(qorImpl::CCoordinates(48.0 + i, 11.0, 0.0));
        }
        m_preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Always);
        m_app = std::make_shared<AppProgress>();
    }
    void TearDown() override
    {
        m_trip.reset();
        m_service.m_calculation = qor::Listener<qor::IProgressListener>();
        m_service.m_first.reset();
        m_app.reset();
        m_waypoints.RemoveAll();
        m_registry.reset();
        m_sdk.RunCleanups();
        qor::SDKPtr = m_previousSdk;
        ApiThreadTest::TearDown();
    }
    int Start(float speed)
    {
        return m_trip->StartRouteInit(m_waypoints, m_preferences, qor::Listener<qor::INavigationListener>(&m_navigation),
                                      qor::Listener<qor::IProgressListener>(m_app), speed);
    }
    // The calculation's result: a ready route first in the run's list.
    void RouteReady()
    {
        m_service.m_first = pz::make_shared<CRouteSys>(qor::Listener<qor::IProgressListener>(),
                                                       qorImpl::CRoutePreferences(), pz::shared_ptr<CRouteSys>());
        ASSERT_NE(m_service.m_routes, nullptr);
        m_service.m_routes->AppendItem(qorImpl::CRoute(m_service.m_first));
    }
    // What the calculation's notifier does with the run's listener.
    Notifier Calculation() const { return Notifier(m_service.m_calculation); }

    TripSdk m_sdk;
    qor::ISdk* m_previousSdk = nullptr;
    TripService m_service;
    std::unique_ptr<qortest::ScopedRegistry> m_registry;
    std::unique_ptr<CTripRouteInitializer> m_trip = std::make_unique<CTripRouteInitializer>();
    Waypoints m_waypoints;
    qorImpl::CRoutePreferences m_preferences;
    std::shared_ptr<AppProgress> m_app;
    AppNavigation m_navigation;
};

// A request that cannot be launched is reported by the result alone and leaves no run.
TEST_F(TripRouteInit, RequestsThatCannotBeLaunchedLeaveNoRun)
{
    const struct {
        const char* name;
        bool service, lists;
        int calculates;
        int expected;
        Journal heard;
    } cases[] = {
        {"no service", false, true, 0, -1, {}},
        {"no route list", true, false, 0, -14, {}},
        {"the request refused", true, true, -20, -20, {"calculate 2 schema 1"}},
    };
    for (const auto& c : cases) {
        if (!c.service)
            m_registry->m_pNavigationService.release();
        m_sdk.m_noLists = !c.lists;
        m_service.m_calculates = c.calculates;
        Events().clear();
        EXPECT_EQ(Start(-1.0f), c.expected) << c.name;
        EXPECT_EQ(Events(), c.heard) << c.name;
        EXPECT_EQ(m_trip->GetRun(), nullptr) << c.name;
        EXPECT_FALSE(m_trip->IsRunningForNavigation()) << c.name;
        m_registry->Lend(m_registry->m_pNavigationService, &m_service);
    }
}

// A successful route starts navigation (negative speed) or a simulation (0 or more) on the first
// route; the start's completion reaches the application, the route keeps its listener for later
// recalculations, and the route is reported updated; no run is left.
TEST_F(TripRouteInit, AReadyRouteStartsTheSessionOnTheFirstRoute)
{
    const struct {
        float speed;
        const char* started;
    } cases[] = {{-1.0f, "navigate the first route"}, {0.0f, "simulate at 0 the first route"},
                 {2.0f, "simulate at 2 the first route"}};
    for (const auto& c : cases) {
        Events().clear();
        ASSERT_EQ(Start(c.speed), 0);
        EXPECT_EQ(m_trip->IsRunningForNavigation(), c.speed < 0) << c.speed;
        EXPECT_EQ(m_trip->IsRunningForSimulation(), c.speed >= 0) << c.speed;
        Notifier calculation = Calculation();
        calculation.NotifyStart(true);
        // Progress reaches the application at once, however close together.
        std::shared_ptr<qor::IProgressListener> hold;
        qor::IProgressListener* run = m_service.m_calculation.getLockedPointer(hold);
        ASSERT_NE(run, nullptr);
        run->notifyProgress(41);
        run->notifyProgress(42);
        run->notifyStatusChanged(2);
        RouteReady();
        hold.reset();
        calculation.NotifyComplete(0, qor::String());
        const Journal expected = {"calculate 2 schema 1", "app start+", "app progress 41", "app progress 42",
                                  "app status 2",         c.started,    "app complete 0",  "app route updated"};
        EXPECT_EQ(Events(), expected) << c.speed;
        EXPECT_EQ(m_trip->GetRun(), nullptr) << c.speed;
        EXPECT_FALSE(m_trip->IsRunningForNavigation() || m_trip->IsRunningForSimulation()) << c.speed;
        EXPECT_EQ(m_service.m_first->GetProgressListenerUid(), m_app.get()) << c.speed;
        EXPECT_EQ(m_service.m_first->GetProgressListener().GetState(), Notifier::eIdle) << c.speed;
        // Its progress interval counts from the takeover: a value at once is thinned, 100 is not.
        Notifier taken = m_service.m_first->GetProgressListener();
        taken.NotifyProgress(50);
        taken.NotifyProgress(100);
        EXPECT_EQ(Events().back(), "app progress 100") << c.speed;
        EXPECT_EQ(std::count(Events().begin(), Events().end(), "app progress 50"), 0) << c.speed;
    }
}

// A failed calculation reaches the application twice: its progress listener's completion, then the
// navigation error; no session starts and no run is left.
TEST_F(TripRouteInit, AFailedCalculationCompletesThenReportsTheErrorAndLeavesNoRun)
{
    ASSERT_EQ(Start(0.0f), 0);
    Events().clear();
    Notifier calculation = Calculation();
    calculation.NotifyStart(false);
    calculation.NotifyComplete(-18, qor::String(u"no route"));
    EXPECT_EQ(Events(), (Journal{"app start", "app complete -18 with a hint", "app error -18"}));
    EXPECT_EQ(m_trip->GetRun(), nullptr);
    EXPECT_FALSE(m_trip->IsRunningForSimulation());
}

// A session that cannot start on the route (one already runs) is told as a failed calculation,
// and so is a calculation that ended without a route; no run is left either way.
TEST_F(TripRouteInit, AStartThatFailsIsToldAsAFailedCalculation)
{
    const struct {
        const char* name;
        bool route;
        int starts;
        Journal heard;
    } cases[] = {
        {"a session runs", true, -10, {"navigate the first route", "app complete -10", "app error -10"}},
        {"no route", false, 0, {"app complete -18", "app error -18"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Start(-1.0f), 0) << c.name;
        m_service.m_starts = c.starts;
        Notifier calculation = Calculation();
        calculation.NotifyStart(false);
        if (c.route)
            RouteReady();
        Events().clear();
        calculation.NotifyComplete(0, qor::String());
        EXPECT_EQ(Events(), c.heard) << c.name;
        EXPECT_EQ(m_trip->GetRun(), nullptr) << c.name;
    }
}

// Cancel cancels the run's own calculation and drops the run; a second one finds nothing.
TEST_F(TripRouteInit, CancelEndsTheCalculationOnceThenFindsNothing)
{
    ASSERT_EQ(Start(-1.0f), 0);
    Events().clear();
    EXPECT_TRUE(m_trip->Cancel());
    EXPECT_EQ(Events(), (Journal{"cancel calculation"}));
    EXPECT_EQ(m_trip->GetRun(), nullptr);
    EXPECT_FALSE(m_trip->IsRunningForNavigation());
    EXPECT_FALSE(m_trip->Cancel());
}

// Reports queued for a run that was replaced, cancelled or whose initializer went find it gone and
// do nothing; the new run goes on undisturbed.
TEST_F(TripRouteInit, ReportsQueuedForAGoneRunReachNobody)
{
    for (const char* end : {"kept", "replaced", "cancelled", "initializer gone"}) {
        ASSERT_EQ(Start(-1.0f), 0) << end;
        Notifier queued = Calculation();
        queued.NotifyStart(true, true);
        queued.NotifyProgress(50, true);
        queued.NotifyStatusChanged(2, true);
        queued.NotifyComplete(0, qor::String(), true);
        Events().clear();
        const std::string what = end;
        if (what == "replaced") {
            ASSERT_EQ(Start(-1.0f), 0);
            EXPECT_EQ(Events(), (Journal{"cancel calculation", "calculate 2 schema 1"}));
        } else if (what == "cancelled") {
            EXPECT_TRUE(m_trip->Cancel());
        } else if (what == "initializer gone") {
            m_trip.reset();
        }
        const CTripRouteInitializer::CRouteInit* current = m_trip ? m_trip->GetRun() : nullptr;
        Events().clear();
        Tick();
        if (what == "kept") {
            // The control: a live run hears them all; its route list is empty, so nothing starts.
            EXPECT_EQ(Events(),
                      (Journal{"app start+", "app progress 50", "app status 2", "app complete -18", "app error -18"}));
            EXPECT_EQ(m_trip->GetRun(), nullptr);
            continue;
        }
        EXPECT_TRUE(Events().empty()) << end;
        if (m_trip) {
            EXPECT_EQ(m_trip->GetRun(), current) << end;
        }
        if (what == "replaced") {
            EXPECT_TRUE(m_trip->IsRunningForNavigation());
        }
        m_trip = std::make_unique<CTripRouteInitializer>();
    }
}

} // namespace TripRouteInitializer_test
} // namespace
