// The route's state machine: where a request is calculated, what each tick does by state and
// error, cancellation, the reports of status and completion, and the traffic and better-route work
// after the tick of a ready route.
#include "support/BetterRouteParent.h"
#include "support/CaptureLog.h"
#include "support/RouteStatesRig.h"
#include "support/RoutingTrafficFixture.h"

#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/Navigation/AlgErrors.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/Utils/Platform.h>
#include <QTreeTools/QTreeDef.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {
namespace RouteSysStates_test {

using qortest::RouteStatesTest;
using qortest::StateRoute;
using qortest::StatesJournal;
using qortest::StatesProgress;
using Events = std::vector<std::string>;

// Clock value, in microseconds, that SteppedNow hands to pz::MultiTimer once a test installs it
// with SetNowFunc. A test sets it before installing the function and then adds to it, so 50000 is
// one tick period and no real waiting is needed.
int64 g_now = 0;
int64 SteppedNow() { return g_now; }
// The universal time the route tick compares its stamps with.
pz::Time UtcNow()
{
    pz::Time now;
    now.SetUniversalTime();
    return now;
}

TEST(RouteStatus, PublicStatusByState)
{
    // Indexed by state + 2, so that the table can begin at state -2. A failed route (-1) reads
    // expected[1], which is 4, and a ready one (6) reads expected[8], which is 3. These are the
    // numbers seen as "status 4" and "status 3" in the event lists below. The outermost entries,
    // for -2 and 7, give 0.
    const int expected[] = {0, 4, 0, 1, 2, 1, 1, 1, 3, 0};
    for (int state = -2; state <= 7; ++state)
        EXPECT_EQ(CRouteSys::GetApiRouteStatus(state), expected[state + 2]) << state;
}

class RouteSysStates : public RouteStatesTest {
protected:
    // Makes a route that reports to m_progress and gives it its waypoints. Two waypoints are
    // enough for a start; tests pass 1 when they want the start to fail because routing is not
    // possible. A previous route turns the request into one that replaces or improves on that
    // route.
    pz::shared_ptr<StateRoute> Route(const qorImpl::CRoutePreferences& preferences = qorImpl::CRoutePreferences(),
                                     int waypoints = 2, pz::shared_ptr<CRouteSys> previous = pz::shared_ptr<CRouteSys>())
    {
        pz::shared_ptr<StateRoute> route = StateRoute::Make(&m_progress, preferences, previous);
        route->AddWaypoints(waypoints);
        return route;
    }
    // A route in state 4, its request sent.
    pz::shared_ptr<StateRoute> Sent(bool navigated)
    {
        // Public transport is what sends the start down the online path: DoTransition leaves the
        // route in state 1, and the single tick after it sends the request and moves it to state
        // 4. The update mode is set before the start, so the whole request runs as navigated or
        // not.
        qorImpl::CRoutePreferences preferences;
        preferences.SetTransportMode(qor::ERouteTransportMode_PublicTransport);
        pz::shared_ptr<StateRoute> route = Route(preferences);
        route->m_routingInfo.m_updateMode = navigated ? 1 : 0;
        route->DoTransition(CRoutingEngine::Start);
        route->TimerEvent();
        EXPECT_EQ(route->GetState(), CRoutingEngine::OnlineRequested);
        return route;
    }
    // Routes made here hold this listener's address. As a fixture member it outlives the local
    // routes of a test body, but its events pile up across them, so the loops clear it before each
    // case.
    StatesProgress m_progress;
};

TEST_F(RouteSysStates, AWorkerThatCannotBeStartedLeavesNoneBehind)
{
    // The controller is shared by the whole process and may be left from an earlier test. It has
    // to be gone first, or Get would hand out the existing one and no start would be exercised.
    CRouteSys::ReleaseStaticData();
    ASSERT_FALSE(CRouteSys::CExecutionController::m_Ptr);
    int refused = 0;
    // Each pass moves the injected heap fault one step later in the start of the worker, so the
    // start is interrupted at a different point each time. Passes whose fault lies beyond the
    // start's last allocation succeed and check a complete worker instead.
    for (uint64 k = 1; k <= 30; ++k) {
        SCOPED_TRACE(k);
        pz::shared_ptr<CRouteSys::CExecutionController> worker;
        {
            // The inner block ends the fault injection before the checks, so that allocations made
            // by the assertions and the trace are not the ones that fail.
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            worker = CRouteSys::CExecutionController::Get();
        }
        if (!worker) {
            ++refused;
            // A refused start must leave the shared pointer empty; a half-built worker kept there
            // would be handed to the next caller of Get.
            EXPECT_FALSE(CRouteSys::CExecutionController::m_Ptr);
            continue;
        }
        EXPECT_EQ(worker, CRouteSys::CExecutionController::m_Ptr);
        EXPECT_EQ(worker->GetThreadsCount(), 1u);
        EXPECT_NE(worker->GetWorkerThreadId(), 0ul);
        EXPECT_EQ(worker->GetWorkerThreadId(), worker->GetThreadInfo(0));
        EXPECT_EQ(worker->GetPeriod(), 50u);
        EXPECT_EQ(CRouteSys::CExecutionController::Get(), worker) << "one per process";
        // The local handle goes first, so that it does not keep the controller alive past
        // ReleaseStaticData and into the next pass.
        worker.reset();
        CRouteSys::ReleaseStaticData();
    }
    // Guards the test itself: without some refusals the loop would pass while checking nothing but
    // successful starts.
    EXPECT_GE(refused, 2);
}

// Drives the routes through the process's main timer instead of calling TimerEvent on them, which
// shows that a route without a listener is ticked as well as one with a listener.
TEST_F(RouteSysStates, TheMainTimerTicksEveryRouteEveryFiftyMilliseconds)
{
    CRouteSys::ReleaseStaticData();
    pz::MultiTimer* mainTimer = pz::Platform::GetMainTimer(true);
    ASSERT_NE(mainTimer, nullptr);
    // The stepped clock is in place before the routes are made and started, so the 50 ms period is
    // counted on it and not on real time.
    g_now = 5000000000;
    pz::MultiTimer::SetNowFunc(&SteppedNow);
    pz::shared_ptr<StateRoute> route = Route();
    pz::shared_ptr<StateRoute> alternative = StateRoute::Make(nullptr, qorImpl::CRoutePreferences());
    alternative->AddWaypoints(2);
    route->DoTransition(CRoutingEngine::Start);
    alternative->DoTransition(CRoutingEngine::Start);
    // The one worker runs its jobs in turn: once a no-op posted after them is done, so are they.
    pz::ThreadsPool& worker = *route->GetExecutionController();
    ASSERT_TRUE(worker.Wait(worker.Execute(pz::procedure<void>([]() {})), 10000));
    // 49000 of the 50000 microseconds. Both jobs have already ended by now, yet the state is still
    // Calculating, because a finished job is taken over by a tick and not by the worker.
    g_now += 49000;
    mainTimer->TimerEvent();
    EXPECT_EQ(route->GetState(), CRoutingEngine::Calculating) << "not due yet";
    // Completes the 50000 microseconds; this one main timer event takes the results of both
    // routes.
    g_now += 1000;
    mainTimer->TimerEvent();
    EXPECT_EQ(route->GetState(), CRoutingEngine::Ready);
    EXPECT_EQ(alternative->GetState(), CRoutingEngine::Ready);
}

TEST_F(RouteSysStates, StartDecidesWhereTheRequestIsCalculated)
{
    // One request and where it should end up right after Calculate: state 3 is calculated on
    // board, 1 needs the online service and -1 has failed. The mode and path algorithm are raw
    // enum values, and a resultType of 1 adds a list of ranges. The events are those after
    // "start", which Calculate reports and a bare DoTransition does not.
    struct Case {
        const char* what;
        int mode;
        int resultType;
        int pathAlgorithm;
        int waypoints;
        int offBoardWaypoint; // -1 none, 2 the saved departure of a navigated route
        int state;
        Events events;
        int error;
    };
    // The on-board row is the baseline, and the other rows change one thing in it. With a single
    // waypoint the start fails at once: status 1, then status 4, then the completion -19 that goes
    // with error 1.
    const Case cases[] = {
        {"public transport", 4, 0, 0, 2, -1, 1, {"status 1"}, 0},
        {"ranges the modules cannot do", 0, 1, 0, 2, -1, 1, {"status 1"}, 0},
        {"path algorithm 2", 0, 0, 2, 2, -1, 1, {"status 1"}, 0},
        {"every waypoint on board", 0, 0, 0, 2, -1, 3, {"status 1"}, 0},
        {"the second waypoint off board", 0, 0, 0, 2, 1, 1, {"status 1"}, 0},
        {"the saved departure off board", 0, 0, 0, 2, 2, 1, {"status 1"}, 0},
        {"routing not possible", 0, 0, 0, 1, -1, -1, {"status 1", "status 4", "complete -19"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The journal is shared by the whole fixture, so it is emptied for each case along with
        // the listener's events.
        StatesJournal().clear();
        m_progress.m_events.clear();
        qorImpl::CRoutePreferences preferences;
        preferences.SetTransportMode(qor::ERouteTransportMode(c.mode));
        if (c.resultType == 1) {
            qorImpl::CListImpl<int, int> ranges;
            ranges.ToStd() = {600};
            preferences.SetRouteRanges(ranges, 100);
        }
        preferences.SetPathAlgorithm(qor::ERoutePathAlgorithm(c.pathAlgorithm));
        pz::shared_ptr<StateRoute> route = Route(preferences, c.waypoints);
        // The saved departure counts only for a navigated route, hence the update mode of 1. The
        // same point is given to the departure and marked off board.
        if (c.offBoardWaypoint == 2) {
            route->m_routingInfo.m_updateMode = 1;
            route->m_gpsWaypoint.SetCoordinate(pz::Vec2<int>(64000000, 64000000));
            route->m_offBoard.insert(qttools::CQTOps::m_QTDefs.GetTileId(pz::Vec2<int>(64000000, 64000000), -1));
        } else if (c.offBoardWaypoint >= 0) {
            // Marks the tile under the waypoint as missing from the map, which is all the rig's
            // tile check needs to send the request online. Waypoint 1 is the second, as the index
            // starts at 0.
            route->m_offBoard.insert(
                qttools::CQTOps::m_QTDefs.GetTileId(route->m_waypoints.GetWaypoint(c.offBoardWaypoint)->GetCoordinate(), -1));
        }
        route->Calculate();
        EXPECT_EQ(int(route->GetState()), c.state);
        Events expected = {"start"};
        expected.insert(expected.end(), c.events.begin(), c.events.end());
        EXPECT_EQ(m_progress.m_events, expected);
        EXPECT_EQ(route->GetError(), c.error);
        route->TickUntilTheJobIsTaken();
        EXPECT_EQ(route->m_jobs.load(), c.state == 3 ? 1 : 0) << "only an on-board start posts a job";
    }
}

TEST_F(RouteSysStates, AJobTheWorkerRefusesFailsWithFiveAfterStatusOne)
{
    pz::shared_ptr<StateRoute> route = Route();
    // Stopping the worker's thread leaves a pool that takes no job.
    route->GetExecutionController()->pz::ThreadsPool::Release();
    // The start reports status 1 before it tries to post the job, so the listener hears a normal
    // beginning and then the failure. The completion -3 is the one that error 5 also gets in the
    // online table below.
    route->DoTransition(CRoutingEngine::Start);
    EXPECT_EQ(route->GetState(), CRoutingEngine::Failed);
    EXPECT_EQ(m_progress.m_events, Events({"status 1", "status 4", "complete -3"}));
}

TEST_F(RouteSysStates, TickOfACalculationByTheJobsError)
{
    // What the job and the publication are made to answer, and the route expected after the tick
    // that takes them. publishError matters only when publishes is false. A source of 3 means
    // solved on board and 1 selects the follow-up at the end of the loop; 0 and 2 both read as not
    // on board. A completion of 1 can stand for none because the results reported here are 0 or
    // negative.
    struct Case {
        int jobError;
        bool navigated;
        bool publishes;
        int publishError;
        bool optimal;
        int state;
        int source;
        int error;
        int completion; // 1: none
    };
    // Errors 1 and 2 show the effect of navigation: an ordinary route fails with them, a navigated
    // one goes on to state 1 to be calculated online. Errors 15 and 8 go online without being
    // navigated, while 4 fails an ordinary route and 9 fails even a navigated one. For {2, true,
    // ...} the listener therefore hears "status 1" and nothing more, as the request is still
    // running.
    const Case cases[] = {
        {0, false, true, 0, false, 6, 3, 0, 0},
        // A publication that fails without a reason is told as no route, never as success.
        {0, false, false, 0, false, -1, 0, kAlgErrPublishFailed, -18},
        {0, true, false, 0, false, -1, 0, kAlgErrPublishFailed, -18},
        {0, false, false, 15, false, -1, 0, 15, -25},
        {1, false, true, 0, false, -1, 2, 1, -19},
        {2, false, true, 0, false, -1, 2, 2, -14},
        {1, true, true, 0, false, 1, 2, 1, 1},
        {2, true, true, 0, false, 1, 2, 2, 1},
        {4, false, true, 0, false, -1, 0, 4, -35},
        {9, true, true, 0, false, -1, 0, 9, -5},
        {15, false, true, 0, true, 1, 1, 15, 1},
        {15, false, true, 0, false, 1, 2, 15, 1},
        {8, false, true, 0, false, 1, 0, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.jobError) + (c.navigated ? " navigated" : "") + (c.publishes ? "" : " unpublished"));
        m_progress.m_events.clear();
        pz::shared_ptr<StateRoute> route = Route();
        pz::shared_ptr<StateRoute> alternative = StateRoute::Make(nullptr, qorImpl::CRoutePreferences());
        // An alternative hangs on its main route and is started by nobody. It should become ready
        // together with the main route and stay idle when the main route fails or goes online.
        route->m_AltRoutes.push_back(alternative);
        route->m_jobError = c.jobError;
        route->m_optimal = c.optimal;
        route->m_publishes = c.publishes;
        route->m_publishError = c.publishError;
        route->DoTransition(CRoutingEngine::Start);
        ASSERT_EQ(route->GetState(), CRoutingEngine::Calculating);
        // Navigated only now: a navigated start would also need a saved departure.
        route->m_routingInfo.m_updateMode = c.navigated ? 1 : 0;
        route->TickUntilTheJobIsTaken();
        EXPECT_EQ(int(route->GetState()), c.state);
        EXPECT_EQ(route->IsOnboardSolution(), c.source == 3);
        EXPECT_EQ(route->GetError(), c.error);
        EXPECT_EQ(int(alternative->GetState()), c.state == 6 ? 6 : 0);
        EXPECT_EQ(alternative->IsOnboardSolution(), c.state == 6);
        Events expected = {"status 1"};
        if (c.completion != 1) {
            expected.push_back("status " + std::to_string(c.state == 6 ? 3 : 4));
            expected.push_back("complete " + std::to_string(c.completion));
        }
        EXPECT_EQ(m_progress.m_events, expected);
        if (c.state == 1 && c.source == 1) {
            // The service the calculation had has gone since: on board again, not waiting.
            SetOnline(false);
            // The second job has to succeed, otherwise the route would return to state 1 with the
            // same error. The job count of 2 shows that the same route object calculated again.
            route->m_jobError = 0;
            route->TimerEvent();
            EXPECT_EQ(route->GetState(), CRoutingEngine::Calculating);
            route->TickUntilTheJobIsTaken();
            EXPECT_EQ(route->GetState(), CRoutingEngine::Ready);
            EXPECT_EQ(route->m_jobs.load(), 2);
            // Puts the service back for the rows that follow.
            SetOnline(true);
        }
    }
}

TEST_F(RouteSysStates, OnlineTicksByAvailability)
{
    // The availability that one tick finds for a route in state 1, and the answer of the send if
    // it gets that far. The restriction tells an expired service (2) from an unreachable one (1).
    // The journal entries listed are those of the tick alone.
    struct Case {
        const char* what;
        bool online;
        uint32 restriction;
        int sendAnswer;
        bool replacing;
        int state;
        int error;
        Events events; // after "status 1"
    };
    // A refused send keeps its own error: -26 becomes error 5 and completion -3, -24 becomes error
    // 17 and completion -25. While offline, a request that replaces a route fails silently with
    // 17, whereas the same restriction without a previous route leads to waiting in state 2.
    const Case cases[] = {
        {"sent", true, 0, 0, false, 4, 0, {"send"}},
        {"refused post", true, 0, -26, false, -1, 5, {"send", "end -3", "status 4", "complete -3"}},
        {"no address", true, 0, -24, false, -1, 17, {"send", "end -25", "status 4", "complete -25"}},
        {"replacing a route", false, 1, 0, true, -1, 17, {}},
        {"expired", false, 2, 0, false, -1, 37, {"end -39", "status 4", "complete -39"}},
        {"unreachable", false, 1, 0, false, 2, 0, {"status 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatesJournal().clear();
        m_progress.m_events.clear();
        m_sendAnswer = c.sendAnswer;
        qorImpl::CRoutePreferences preferences;
        preferences.SetTransportMode(qor::ERouteTransportMode_PublicTransport);
        const pz::shared_ptr<CRouteSys> previous =
            c.replacing ? StateRoute::Make(nullptr, qorImpl::CRoutePreferences()) : pz::shared_ptr<CRouteSys>();
        pz::shared_ptr<StateRoute> route = Route(preferences, 2, previous);
        route->DoTransition(CRoutingEngine::Start);
        // Drops the "status 1" of the start, so that what is compared below comes from the tick.
        StatesJournal().clear();
        // Availability changes only after the start, which leaves the route in state 1 with the
        // decision still to be made by the next tick.
        SetOnline(c.online, c.restriction);
        route->TimerEvent();
        EXPECT_EQ(int(route->GetState()), c.state);
        EXPECT_EQ(route->GetError(), c.error);
        EXPECT_EQ(StatesJournal(), c.events);
        if (c.replacing) {
            EXPECT_EQ(route->GetPreviousRoute(), previous) << "kept until the next start";
        }
        // Waiting has no end of its own here: a tick without service changes nothing, and the
        // first tick after the service returns sends the request directly.
        if (c.state == 2) {
            route->TimerEvent();
            EXPECT_EQ(route->GetState(), CRoutingEngine::WaitingForConnection) << "still waiting";
            SetOnline(true);
            route->TimerEvent();
            EXPECT_EQ(route->GetState(), CRoutingEngine::OnlineRequested) << "sent once it is back";
        }
        SetOnline(true);
    }
}

TEST_F(RouteSysStates, ReplyTickByTheRepliesError)
{
    // The error the reply leaves on a sent request, and the state and completion the next tick
    // makes of it. As above, a completion of 1 stands for none.
    struct Case {
        int error; // -1: no reply yet
        bool navigated;
        bool publishes;
        int state;
        int completion; // 1: none
    };
    const Case cases[] = {
        {-1, false, true, 4, 1},
        {0, false, true, 6, 0},
        {0, false, false, -1, -18},
        {8, true, true, 5, 1},
        {8, false, true, -1, -15},
        // A transfer that ended well without an answer to decode.
        {14, false, true, -1, -37},
    };
    // The look at the waypoint tiles is not made by the route's own tick but comes with a later
    // event of the main timer, so both are driven below.
    pz::MultiTimer* mainTimer = pz::Platform::GetMainTimer(true);
    ASSERT_NE(mainTimer, nullptr);
    int tilesChecks = 0;
    // Counts the calls and answers that the map service is offline. The lambda refers to a local
    // variable, so the hook must be emptied again before the test returns.
    CRouteSys::WaypointsTilesHook().m_mapServiceOnline = [&tilesChecks]() { return ++tilesChecks, false; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.error) + (c.navigated ? " navigated" : ""));
        m_progress.m_events.clear();
        tilesChecks = 0;
        pz::shared_ptr<StateRoute> route = Sent(c.navigated);
        route->m_publishes = c.publishes;
        if (c.error == 0) {
            // A decoded answer: the transfer's end clears the flag, the decoder left no error.
            route->OnlineRouteResponseFinish(5);
            // Order matters: the end of the transfer records the error it is given, here 5, and
            // the 0 has to overwrite it afterwards. The other way round the tick would see a
            // failed reply.
            route->SetRouteCalculationError(0);
        } else if (c.error == 14) {
            route->OnlineRouteResponseFinish(0);
        } else if (c.error > 0) {
            route->OnlineRouteResponseFinish(c.error);
        }
        StatesJournal().clear();
        route->TimerEvent();
        EXPECT_EQ(int(route->GetState()), c.state);
        EXPECT_FALSE(route->IsOnboardSolution());
        mainTimer->TimerEvent();
        // An answer is enough for the check, even one whose publication then fails: the row {0,
        // false, false, ...} also expects 1. Without a reply, or with a failed one, the count
        // stays 0.
        EXPECT_EQ(tilesChecks, c.error == 0 ? 1 : 0) << "the waypoint tiles are looked at after an answer";
        Events expected = {"status 1"};
        if (c.completion != 1) {
            expected.push_back("status " + std::to_string(c.state == 6 ? 3 : 4));
            expected.push_back("complete " + std::to_string(c.completion));
        }
        EXPECT_EQ(m_progress.m_events, expected);
    }
    CRouteSys::WaypointsTilesHook().m_mapServiceOnline = nullptr;
}

// Each send is answered with error 16 one step later, and the clock is moved by hand to see when
// the next send comes. After the fourth failure an ordinary route fails, while a navigated one is
// left in RetryPending without a completion, so that it can be retried later.
TEST_F(RouteSysStates, TransientReplyFailuresSendAtMostFourTimesWithGrowingWaits)
{
    for (const bool navigated : {false, true}) {
        SCOPED_TRACE(navigated ? "navigated" : "not navigated");
        g_now = 1000000000;
        pz::MultiTimer::SetNowFunc(&SteppedNow);
        m_progress.m_events.clear();
        StatesJournal().clear();
        pz::shared_ptr<StateRoute> route = Sent(navigated);
        // Sent has already made the first send at the starting time, so the list begins with it.
        std::vector<int64> sentAt = {g_now};
        // The four sends span 1.25 + 2.25 + 4.25 = 7.75 seconds, which is 31 steps of 250 ms, and
        // the next step brings the last failure. The limit of 60 merely stops a route that would
        // go on sending.
        for (int step = 0; step < 60 && route->IsRunning(); ++step) {
            g_now += 250000;
            if (route->GetState() == CRoutingEngine::OnlineRequested)
                route->OnlineRouteResponseFinish(16);
            // Only an entry added by this tick may count; the last entry of an idle tick can be a
            // "send" from many steps ago.
            const size_t before = StatesJournal().size();
            route->TimerEvent();
            if (StatesJournal().size() > before && StatesJournal().back() == "send")
                sentAt.push_back(g_now);
        }
        ASSERT_EQ(sentAt.size(), 4u) << "one request, four sends";
        // The reply fails 250000 after the send, and the wait of 1000000 starts at that tick,
        // giving 1250000. The next two waits double to 2000000 and 4000000, each with the same
        // 250000 added.
        EXPECT_EQ(sentAt[1] - sentAt[0], 1250000) << "the first wait, from the tick after the failure";
        EXPECT_EQ(sentAt[2] - sentAt[1], 2250000);
        EXPECT_EQ(sentAt[3] - sentAt[2], 4250000);
        if (navigated) {
            EXPECT_EQ(route->GetState(), CRoutingEngine::RetryPending);
            EXPECT_EQ(m_progress.m_events, Events({"status 1"}));
        } else {
            EXPECT_EQ(route->GetState(), CRoutingEngine::Failed);
            EXPECT_EQ(m_progress.m_events, Events({"status 1", "status 4", "complete -22"}));
        }
    }
}

// Abort on a route in each state. It sets error 11 in all of them, but only a route in states 1 to
// 4 leaves its state and reports a failure; an idle, retry-pending, ready or failed one stays as
// it is and its listener hears nothing.
TEST_F(RouteSysStates, CancelFailsARunningRequestOnly)
{
    struct Case {
        int state;
        bool fails;
    };
    const Case cases[] = {{1, true}, {2, true}, {3, true}, {4, true}, {0, false}, {5, false}, {6, false}, {-1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_progress.m_events.clear();
        qorImpl::CRoutePreferences preferences;
        // State 3 is reached by calculating on board. The other cases start online, which leaves
        // the route in state 1 with no job on the worker.
        if (c.state != 3)
            preferences.SetTransportMode(qor::ERouteTransportMode_PublicTransport);
        pz::shared_ptr<StateRoute> route = Route(preferences);
        route->m_hold = true;
        route->DoTransition(CRoutingEngine::Start);
        // States 1 and 4 are reached by the real path, the start and one tick. The remaining ones
        // are forced with SetState, as only Abort's view of the state matters for them.
        if (c.state == 4)
            route->TimerEvent();
        if (c.state != 3 && c.state != 4 && c.state != 1)
            route->SetState(CRoutingEngine::TStatus(c.state));
        ASSERT_EQ(int(route->GetState()), c.state);
        // The job must be running when the abort comes. A job still in the queue could be dropped
        // without seeing it, and m_jobAborted would then say nothing about the wait.
        if (c.state == 3)
            route->WaitForTheJob();
        // Taken after the state is set up, so the comparison below covers just what Abort adds.
        const Events before = m_progress.m_events;
        route->Abort();
        EXPECT_EQ(route->GetError(), 11);
        if (c.fails) {
            EXPECT_EQ(route->GetState(), CRoutingEngine::Failed);
            Events expected = before;
            expected.push_back("status 4");
            expected.push_back("complete -3");
            EXPECT_EQ(m_progress.m_events, expected);
        } else {
            EXPECT_EQ(int(route->GetState()), c.state);
            EXPECT_EQ(m_progress.m_events, before);
        }
        if (c.state == 3) {
            EXPECT_TRUE(route->m_jobAborted.load()) << "the job saw the abort and was waited for";
        }
        route->m_hold = false;
    }
}

TEST_F(RouteSysStates, ActionsOutsideTheFourDoNothing)
{
    pz::shared_ptr<StateRoute> route = Route();
    // -1 and 4 lie directly on either side of the valid actions, and 100 is far outside. The route
    // stays idle although it has waypoints and could start.
    for (int action : {-1, 4, 100}) {
        route->DoTransition(CRoutingEngine::TActions(action));
        EXPECT_EQ(route->GetState(), CRoutingEngine::Idle) << action;
    }
    EXPECT_TRUE(m_progress.m_events.empty());
}

TEST_F(RouteSysStates, RetryOnlyANavigatedRouteInWaitingOrRetryState)
{
    // A retry is allowed when the route is navigated (update mode 1), is in state 2 or 5, and the
    // link asked about differs from the one it started on. The fourth value is that link.
    struct Case {
        int updateMode;
        int state;
        int64 startLink;
        uint64 asked;
        bool can;
    };
    // The first two rows meet all conditions. The third asks about link 7, the link the route
    // already starts from; the fourth is not navigated; the rest are in a state that allows no
    // retry.
    const Case cases[] = {
        {1, 2, 7, 8, true}, {1, 5, 7, 8, true}, {1, 5, 7, 7, false}, {0, 5, 7, 8, false},
        {1, 1, 7, 8, false}, {1, 6, 7, 8, false}, {1, 4, 7, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.updateMode) + " " + std::to_string(c.state) + " " + std::to_string(c.asked));
        pz::shared_ptr<StateRoute> route = Route();
        route->m_routingInfo.m_updateMode = c.updateMode;
        route->m_routingInfo.m_startLink = c.startLink;
        route->SetState(CRoutingEngine::TStatus(c.state));
        EXPECT_EQ(route->CanRetryCalculation(c.asked), c.can);
    }
    // A retry restarts: the saved departure and the waypoints on board, a new job.
    pz::shared_ptr<StateRoute> route = Route();
    route->m_routingInfo.m_updateMode = 1;
    route->m_routingInfo.m_startLink = 7;
    route->SetState(CRoutingEngine::RetryPending);
    route->RetryCalculation();
    EXPECT_EQ(route->GetState(), CRoutingEngine::Calculating);
    route->TickUntilTheJobIsTaken();
    EXPECT_EQ(route->GetState(), CRoutingEngine::Ready);
    route->m_routingInfo.m_startLink = 0;
    route->SetState(CRoutingEngine::RetryPending);
    route->RetryCalculation();
    EXPECT_EQ(route->GetState(), CRoutingEngine::RetryPending) << "no start link: no retry";
}

TEST_F(RouteSysStates, CompletionOnceAfterTheStatusLeftCalculating)
{
    qortest::ScopedCaptureLog log;
    pz::shared_ptr<StateRoute> route = Route();
    route->DoTransition(CRoutingEngine::Start);
    route->TickUntilTheJobIsTaken();
    // Ticks after the route is ready must not repeat the completion, the end of the calculation or
    // the log line; the exact lists below would show a second one.
    for (int i = 0; i < 3; ++i)
        route->TimerEvent();
    // The order is part of the contract: the result is published and the service told of its end
    // before the listener hears status 3, and the completion comes last, when the route is ready
    // to be used.
    EXPECT_EQ(StatesJournal(), Events({"status 1", "publish route", "end 0", "status 3", "traffic route", "complete 0"}));
    EXPECT_EQ(m_service.m_ended, std::vector<const CRouteSys*>({route.get()}));
    const std::vector<qortest::LogLine> lines = log.Matching("exec time:");
    ASSERT_EQ(lines.size(), 1u);
    char address[32];
    std::snprintf(address, sizeof address, "Route %p exec time: ", static_cast<void*>(route.get()));
    EXPECT_NE(lines[0].text.find(address), std::string::npos) << lines[0].text;
    EXPECT_NE(lines[0].text.find(" ms"), std::string::npos);
    EXPECT_NE(lines[0].text.find("<SDK><"), std::string::npos) << lines[0].text;
}

TEST_F(RouteSysStates, ARefusedRouteIsCleanedUpWithSeven)
{
    // The calculation and its publication succeed; it is the service that turns the finished route
    // down, so the failure comes after the status was worked out.
    m_service.m_accepts = false;
    pz::shared_ptr<StateRoute> route = Route();
    route->DoTransition(CRoutingEngine::Start);
    route->TickUntilTheJobIsTaken();
    EXPECT_EQ(route->GetState(), CRoutingEngine::Failed);
    EXPECT_EQ(route->GetError(), 7);
    EXPECT_EQ(route->Waypoints()->GetCount(), 0) << "cleaned up";
    // The status computed before the refusal, then the refusal's result.
    EXPECT_EQ(m_progress.m_events, Events({"status 1", "status 3", "complete -14"}));
    EXPECT_EQ(StatesJournal().back(), "complete -14");
}

// The application's list of results, kept by the test.
class ResultList : public qor::IList<qor::IRoute> {
public:
    int getPointerManagement() const override { return 2; }
    // The test needs the count, access by index and RemoveAll. The members that copy, insert or
    // remove a single item answer -1 or null and change nothing.
    int Assign(const qor::IList<qor::IRoute>&) override { return -1; }
    int GetCount() const override { return int(m_routes.size()); }
    const qor::IRoute* GetItem(int i) const override { return &m_routes[size_t(i)]; }
    qor::IRoute* GetItemAccess(int i) override { return &m_routes[size_t(i)]; }
    int GetItem(qor::IRoute&, int) const override { return -1; }
    void RemoveAll() override { m_routes.clear(); }
    int RemoveItem(int) override { return -1; }
    int AppendItem(const qor::IRoute&) override { return -1; }
    qor::IRoute* AppendItem() override { return nullptr; }
    int AddItem(const qor::IRoute&, int) override { return -1; }
    qor::IRoute* AddItem(int) override { return nullptr; }
    // This vector is not kept in step with m_routes: it stays empty while GetCount reports the
    // real number of routes.
    std::vector<Item>& ToStd() override { return m_handles; }
    const std::vector<Item>& ToStd() const override { return m_handles; }

    // A deque, because GetItem and GetItemAccess give out addresses of elements, and appending at
    // the end of a deque leaves the existing elements where they are.
    std::deque<qorImpl::CRoute> m_routes;

private:
    std::vector<Item> m_handles;
};

// Runs the same listed request once to success and once to failure. Both ways the route lets go of
// its list and of its previous route; only success numbers the routes, and only failure empties
// the list.
TEST_F(RouteSysStates, AReadyRouteFinishesItsListedRoutesAndReleasesThePreviousOne)
{
    for (const bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "ready" : "failed");
        StatesJournal().clear();
        pz::shared_ptr<CRouteSys> previous = StateRoute::Make(nullptr, qorImpl::CRoutePreferences(), {}, "previous");
        pz::weak_ptr<CRouteSys> previousWeak(previous);
        pz::shared_ptr<StateRoute> route = StateRoute::Make(&m_progress, qorImpl::CRoutePreferences(), previous, "main");
        // Leaves the new route as the holder of the previous one, so that the weak pointer
        // expiring later proves that the route let it go.
        previous.reset();
        // One waypoint is too few for routing, which makes the second pass fail at the start.
        route->AddWaypoints(ready ? 2 : 1);
        pz::shared_ptr<StateRoute> listed = StateRoute::Make(nullptr, qorImpl::CRoutePreferences(), {}, "listed");
        ResultList list;
        list.m_routes.emplace_back(route);
        list.m_routes.emplace_back(listed);
        ASSERT_TRUE(route->SetRoutesList(&list));
        // The id this request should receive. Both listed routes share it, and the counter moves
        // on by one per finished request, not per route; a failed request leaves it unchanged.
        const int32 solution = CRouteSys::TRoutesListSingleton::m_nCurrentSolutionId;
        route->DoTransition(CRoutingEngine::Start);
        route->TickUntilTheJobIsTaken();
        if (ready) {
            EXPECT_EQ(route->GetSolutionId(), solution);
            EXPECT_EQ(listed->GetSolutionId(), solution);
            EXPECT_EQ(CRouteSys::TRoutesListSingleton::m_nCurrentSolutionId, solution + 1);
            EXPECT_EQ(StatesJournal(), Events({"status 1", "publish main", "end 0", "status 3", "traffic main",
                                               "traffic listed", "traffic previous", "complete 0"}));
        } else {
            EXPECT_EQ(listed->GetSolutionId(), 0);
            EXPECT_EQ(CRouteSys::TRoutesListSingleton::m_nCurrentSolutionId, solution);
            EXPECT_EQ(StatesJournal(), Events({"status 1", "end -19", "status 4", "traffic previous", "complete -19"}));
        }
        EXPECT_EQ(route->GetRoutesList(), nullptr);
        EXPECT_EQ(list.GetCount(), ready ? 2 : 0) << "a failed request empties the list";
        EXPECT_FALSE(route->GetPreviousRoute());
        EXPECT_TRUE(previousWeak.expired()) << "released";
        route.reset();
        m_progress.m_events.clear();
    }
}

// The application may drop its last reference to a route from inside the completion callback. The
// tick that made the call must then end without touching the route or going on to the traffic
// work.
TEST_F(RouteSysStates, ReleasingTheRouteInItsCompletionEndsTheTickUntouched)
{
    pz::shared_ptr<StateRoute> route = Route();
    // With a traffic manager present the traffic work would be possible, so its absence from the
    // journal is due to the release.
    m_traffic.m_manager = pz::make_shared<qortest::StatesTrafficManager>();
    route->DoTransition(CRoutingEngine::Start);
    pz::weak_ptr<StateRoute> weak(route);
    // Captures the local handle by reference and empties it in the middle of the tick, while the
    // code that called back is still running.
    m_progress.m_onComplete = [&route]() { route.reset(); };
    StateRoute* raw = route.get();
    // Held separately, because the loop keeps ticking the worker and cannot ask a route that may
    // be gone.
    pz::shared_ptr<CRouteSys::CExecutionController> worker = raw->GetExecutionController();
    for (int i = 0; i < 10000 && !weak.expired(); ++i) {
        worker->GetTimer().TimerEvent();
        usleep(1000);
    }
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(m_progress.m_events, Events({"status 1", "status 3", "complete 0"}));
    EXPECT_EQ(StatesJournal().back(), "complete 0") << "no traffic work after the release";
    // The listener outlives this test body, and the callback refers to one of its local variables.
    m_progress.m_onComplete = nullptr;
}

TEST_F(RouteSysStates, ReadyTailSearchesABetterRouteOrDownloadsTraffic)
{
    // A single change to a setup in which every condition for a better-route search holds, and the
    // journal of the one tick that follows.
    struct Case {
        const char* what;
        std::function<void(RouteSysStates&, StateRoute&)> change;
        Events events;
    };
    const Events search = {"start point 2 72 30", "calculate 0 2 quiet"};
    const Events download = {"download along routes"};
    // Takes the first list by value, appends the second to that copy and returns it through the
    // comma operator, so search and download stay unchanged for reuse.
    const auto with = [](Events a, const Events& b) { return a.insert(a.end(), b.begin(), b.end()), a; };
    // A condition that rules the search out makes the tick download traffic instead. Once the
    // start point has been asked for there is no download, even if no start point is found or the
    // search is refused. The last two rows stop the download as well. With four path links, link 0
    // and link 4 are both out of range.
    const Case cases[] = {
        {"all hold", [](RouteSysStates&, StateRoute&) {}, with(search, {"log"})},
        {"search refused", [](RouteSysStates& t, StateRoute&) { t.m_service.m_calculates = -4; }, search},
        {"no start point", [](RouteSysStates&, StateRoute& r) { r.m_startPointLink = 0; }, {"start point 2 72 30"}},
        {"searched lately", [](RouteSysStates&, StateRoute& r) { r.SetLastBetterRouteSearchTime(UtcNow()); }, download},
        {"listener gone", [](RouteSysStates& t, StateRoute&) { t.m_service.m_listenerAlive = false; }, download},
        {"navigation off", [](RouteSysStates& t, StateRoute&) { t.m_service.m_navigation.m_enabled = false; }, download},
        {"another route navigated", [](RouteSysStates& t, StateRoute&) { t.m_service.m_navigation.m_route.reset(); }, download},
        {"no traffic", [](RouteSysStates&, StateRoute& r) { r.GetPreferences().SetAvoidTraffic(qor::ETrafficAvoidance_None); }, download},
        {"by bike", [](RouteSysStates&, StateRoute& r) { r.GetPreferences().SetTransportMode(qor::ERouteTransportMode_Bike); }, download},
        {"link 0", [](RouteSysStates& t, StateRoute&) { t.m_service.m_navigation.m_link = 0; }, download},
        {"link past the path", [](RouteSysStates& t, StateRoute&) { t.m_service.m_navigation.m_link = 4; }, download},
        {"no position", [](RouteSysStates& t, StateRoute&) { t.m_service.m_navigation.m_gpsValid = false; }, download},
        {"downloaded lately", [](RouteSysStates& t, StateRoute&) {
             // Two changes are needed here: the search has to be ruled out first, or the tick
             // would not get as far as looking at the download's stamp.
             t.m_service.m_navigation.m_gpsValid = false;
             CRouteSys::m_LastTrafficAlongRoutesStamp = UtcNow();
         }, {}},
        {"no traffic overlay", [](RouteSysStates& t, StateRoute&) { t.m_traffic.m_manager.reset(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qorImpl::CRoutePreferences preferences;
        preferences.SetAvoidTraffic(qor::ETrafficAvoidance_All);
        // Three waypoints make two legs, so there is a second leg whose departure the path set up
        // below can place.
        pz::shared_ptr<StateRoute> route = Route(preferences, 3);
        route->DoTransition(CRoutingEngine::Start);
        route->TickUntilTheJobIsTaken();
        ASSERT_TRUE(route->IsReady());
        // Four path links; the second leg's departure opens path segment 2, which holds link 2.
        route->m_pathLinks.resize(4);
        route->m_pathLinks[2].m_elementIndex = 3;
        route->m_pathSegments.resize(5);
        route->m_pathSegments[0].m_segment = pz::shared_ptr<IRDSegment>(pz::make_shared<CRDSegment>());
        route->m_pathSegments[2].m_segment = pz::shared_ptr<IRDSegment>(pz::make_shared<CRDSegment>());
        // Set back far enough for a search to be due; the row "searched lately" overwrites it with
        // the present time.
        route->SetLastBetterRouteSearchTime(pz::Time(UtcNow().GetTime() - 241000000));
        // The stamp belongs to the class and not to the route, so a download in one row would hold
        // back the one in the next.
        CRouteSys::m_LastTrafficAlongRoutesStamp = pz::Time();
        m_traffic.m_manager = pz::make_shared<qortest::StatesTrafficManager>();
        // Undoes what the previous row changed in the service. It comes before the navigated route
        // is set and before the row's own change, which must be the last word.
        m_service.Reset();
        m_service.m_navigation.m_route = route;
        c.change(*this, *route);
        qortest::ScopedCaptureLog log;
        StatesJournal().clear();
        route->TimerEvent();
        Events heard = StatesJournal();
        if (!log.Matching("<SDK><").empty() && !log.Matching("Start better route search").empty())
            heard.push_back("log");
        EXPECT_EQ(heard, c.events);
        if (c.events == with(search, {"log"})) {
            EXPECT_EQ(m_service.m_better, route.get());
            EXPECT_NEAR(m_service.m_firstLatitude, 50.0, 1e-9) << "the start point, engine units to degrees";
            // The search has just stamped its time, so a second tick right after it may not search
            // again. It downloads instead, as the first tick left the download's stamp empty.
            StatesJournal().clear();
            route->TimerEvent();
            EXPECT_EQ(StatesJournal(), download) << "the next search waits its interval";
        }
        m_service.m_navigation.m_route.reset();
    }
}

// ---- The start of a calculation ----

TEST_F(RouteSysStates, CalculateResetsTheRerouteStartOfAnOrdinaryRouteAndDownloadsTrafficForCars)
{
    // kind is the update mode: 0 for an ordinary route, 1 for a recalculation. downloads is the
    // number of traffic downloads expected before the start, which needs both a car or truck and a
    // traffic manager.
    const struct {
        const char* what;
        qor::ERouteTransportMode mode;
        int kind;
        bool manager;
        int downloads;
    } cases[] = {
        {"car", qor::ERouteTransportMode_Car, 0, true, 1},
        {"truck", qor::ERouteTransportMode_Truck, 0, true, 1},
        {"on foot", qor::ERouteTransportMode_Pedestrian, 0, true, 0},
        {"car without a traffic manager", qor::ERouteTransportMode_Car, 0, false, 0},
        {"a recalculation keeps its start", qor::ERouteTransportMode_Car, 1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_traffic.m_manager = c.manager ? pz::make_shared<qortest::StatesTrafficManager>() : nullptr;
        qorImpl::CRoutePreferences preferences;
        preferences.SetTransportMode(c.mode);
        pz::shared_ptr<StateRoute> route = Route(preferences);
        route->m_routingInfo.m_updateMode = c.kind;
        // Twice: each calculation of an ordinary route starts afresh.
        for (int run = 0; run < 2; ++run) {
            StatesJournal().clear();
            TRoutingInfo& info = route->m_routingInfo;
            // Values that differ from the reset ones, so a field that was left alone can be told
            // from one that was reset. They are written again in the second run, since the first
            // has cleared them.
            info.m_startLinkSkipCount = 3;
            info.m_startLink = 77;
            info.m_endLink = 88;
            info.nfMatchPositionOnLinkStart = 0.5f;
            info.m_endHeading = 9.0f;
            info.m_departureDirection = 1;
            route->GetLinkDelays().push_back(CRouteSys::TLinkDelay());
            route->Calculate();
            // The link delays are dropped for either kind, unlike the start fields, which a
            // recalculation keeps.
            EXPECT_TRUE(route->GetLinkDelays().empty());
            const bool reset = c.kind == 0;
            EXPECT_EQ(info.m_startLinkSkipCount, reset ? -1 : 3);
            EXPECT_EQ(info.m_startLink, reset ? -1 : 77);
            EXPECT_EQ(info.nfMatchPositionOnLinkStart, reset ? PZ_FLOAT_ERR : 0.5f);
            EXPECT_EQ(info.m_departureDirection, reset ? 0 : 1);
            EXPECT_EQ(info.m_updateMode, c.kind) << "the kind itself stays";
            // A recalculation takes its stop from its old route instead.
            if (reset) {
                EXPECT_EQ(info.m_endLink, -1);
                EXPECT_EQ(info.m_endHeading, PZ_FLOAT_ERR);
            }
            Events expected;
            for (int i = 0; i < c.downloads; ++i)
                expected.push_back("download routing");
            expected.insert(expected.end(), {"start", "status 1"});
            const Events& journal = StatesJournal();
            // Compares the beginning of the journal only, as the calculation may add entries after
            // its first status. The minimum keeps the range inside a journal shorter than
            // expected, which then fails as a difference.
            EXPECT_EQ(Events(journal.begin(), journal.begin() + std::min(journal.size(), expected.size())), expected)
                << "the download, then the start, then the calculation's status";
            // Ends this run's calculation before the next run writes to the routing info and
            // calculates again.
            route->TickUntilTheJobIsTaken();
        }
    }
}

// The routing session reads the roadblocks once and answers from that reading afterwards.
// Calculate makes it read them again, so that a new calculation respects roadblocks added since
// the last one.
TEST_F(RouteSysStates, CalculateMakesTheNextRoadblockQueryReadTheRoadblocksAgain)
{
    qortest::TestRoadblocks roadblocks;
    m_service.m_roadblocks = &roadblocks;
    pz::shared_ptr<StateRoute> route = Route();
    IUserRoadblocks* session = route->GetRoutingUserRoadblocks();
    ASSERT_NE(session, nullptr);
    constexpr uint32 tile = 1234, link = 5;
    // An earlier search found none; one filed since stays unseen until the session is re-armed.
    EXPECT_FALSE(session->IsUserRoadblock(link, tile, true, 0));
    ASSERT_TRUE(roadblocks.Add(77, 0, {COpenLR_RoutingSession::LinkKey(tile, link, true)}));
    EXPECT_FALSE(session->IsUserRoadblock(link, tile, true, 0));
    // Two queries but one walk: the second was answered from the first reading, which is why the
    // added roadblock was not seen.
    EXPECT_EQ(roadblocks.m_walks, 1);
    // Keeps the job from finishing while this thread queries the session.
    route->m_hold = true;
    route->Calculate();
    EXPECT_TRUE(session->IsUserRoadblock(link, tile, true, 0));
    EXPECT_EQ(roadblocks.m_walks, 2);
    route->m_hold = false;
    route->TickUntilTheJobIsTaken();
    // The route and its session go before the roadblocks they read from, and the service, which
    // outlives this test, must not keep the address of a local object.
    route.reset();
    m_service.m_roadblocks = nullptr;
}

// A route made with a parent takes its start and its limits from that parent. When the query for
// the candidate fails, the start, the time limit and the header links are still set, and the three
// filters that describe the candidate stay 0.
TEST_F(RouteSysStates, ABetterRouteSearchBeginsOnItsParentsLinkWithItsFiltersAndHeaderLinks)
{
    for (const bool candidate : {true, false}) {
        SCOPED_TRACE(candidate ? "with a candidate" : "the candidate's query fails");
        const pz::shared_ptr<qortest::DescribedRouteSys> parent = qortest::BetterRouteParent();
        parent->SetBetterRouteStartLink(1);
        m_service.m_navigation.m_link = 2;
        m_service.m_candidate = candidate;
        // Taken from path link 1, where the better route is to start, so it leaves out the stretch
        // before it. The filter compared below is the sum of its unrestricted and restricted time.
        const qor::TimeDistance remaining = parent->GetTimeDistanceToDestination(1);
        // With nothing left to drive, the travel time filter could match without having been set.
        ASSERT_GT(remaining.unrestrictedTime, 0u);

        pz::shared_ptr<StateRoute> route = Route(qorImpl::CRoutePreferences(), 2, parent);
        // The job is held so that the preferences are read while the calculation cannot finish.
        route->m_hold = true;
        StatesJournal().clear();
        route->Calculate();
        const IRoutePreferencesData& data = route->m_prefModule->data();
        EXPECT_EQ(data.GetStartLinkIdFilter(), 0x1234u);
        EXPECT_EQ(data.GetStartTileIdFilter(), 5u);
        EXPECT_EQ(data.GetStartDirFilter(), 2) << "passed against its digitising direction";
        // The number is tile and link in one key, the tile in the upper 32 bits: 5 * 4294967296 +
        // 0x1234 (4660) = 21474841140, the same pair as in the two filters above.
        EXPECT_EQ(StatesJournal().front(), "crc 21474841140 inverse");
        EXPECT_EQ(data.GetRouteTravelTimeFilter(), remaining.unrestrictedTime + remaining.restrictedTime);
        EXPECT_EQ(data.GetRouteDelayFilter(), 0u);
        EXPECT_EQ(data.GetLinkCountFilter(), candidate ? 4u : 0u);
        EXPECT_EQ(data.GetDistanceFilter(), candidate ? 900u : 0u);
        EXPECT_EQ(data.GetCRCFilter(), candidate ? 0xABCDu : 0u);
        // From the vehicle's link (path link 2, the first) up to the start link.
        ASSERT_TRUE(data.GetHeaderLinksStream() && data.GetHeaderLinks());
        const pz::BinMem& stream = *data.GetHeaderLinksStream();
        EXPECT_EQ(std::vector<unsigned char>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize()),
                  (std::vector<unsigned char>{0x82, 0x80, 0x80, 0x80, 0x10, 0x00}));
        ASSERT_EQ(data.GetHeaderLinks()->size(), 1u);
        // Packed like the key in the journal: 1 in the upper 32 bits and 2 in the lower, which
        // makes 4294967298.
        EXPECT_EQ((*data.GetHeaderLinks())[0].first, (uint64(1) << 32) | 2u);
        EXPECT_FALSE(data.GetRouteRangesRawPolygonReturn());
        route->m_hold = false;
        route->TickUntilTheJobIsTaken();
    }
}

TEST_F(RouteSysStates, ARangeRequestWithoutParentAsksForRawPolygons)
{
    qorImpl::CListImpl<int, int> ranges;
    ranges.AppendItem(600);
    // The request without ranges is the counterpart: it shows that the flag comes from the ranges
    // and is not simply on for a route without a parent.
    for (const bool range : {true, false}) {
        qorImpl::CRoutePreferences preferences;
        if (range)
            preferences.SetRouteRanges(ranges, 100);
        pz::shared_ptr<StateRoute> route = Route(preferences);
        route->Calculate();
        EXPECT_EQ(route->m_prefModule->data().GetRouteRangesRawPolygonReturn(), range);
        route->TickUntilTheJobIsTaken();
    }
}

} // namespace RouteSysStates_test
} // namespace
