// The route state machine's cost. Idle tick: 100 initialised routes that wait for nothing, ticked
// by the routing worker's timer, beside 100 libstdc++ std::function observers that each read their
// own object's state, called from a timer of the same kind (the same fan-out). Request: a trivial on-board request
// from its start to its completion (the job posted to the worker, the ticks that watch it, the
// publication and the reports), beside a no-op posted to a pz::ThreadsPool of one thread and
// polled by hand until it is done.
#include "support/BenchMain.h"
#include <Engine/Navigation/RouteSys.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>

#include <DBTools/DBTools.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/Threads/ThreadsPool.h>

#include <benchmark/benchmark.h>

#include <sched.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRoutes = 100;

void IdleTickOurs(benchmark::State& state)
{
    std::vector<pz::shared_ptr<CRouteSys>> routes;
    const qorImpl::CRoutePreferences preferences;
    for (int i = 0; i < kRoutes; ++i) {
        routes.push_back(CRouteSys::Create(qor::Listener<qor::IProgressListener>(), preferences,
                                           pz::shared_ptr<CRouteSys>(), false));
        routes.back()->Init(nullptr, nullptr);
    }
    pz::Timer& timer = routes.front()->GetExecutionController()->GetTimer();
    for (auto _ : state)
        timer.TimerEvent();
    state.counters["observers"] = double(timer.GetObserversCount());
    routes.clear();
    CRouteSys::ReleaseStaticData();
}

struct TIdle {
    int m_state = 0;
    int m_ticks = 0;
};

// A timer observer that calls its std::function.
class FunctionObserver : public pz::Timer::PTimerObserver {
public:
    explicit FunctionObserver(std::function<void()> call) : m_call(std::move(call)) {}
    void TimerEvent() override { m_call(); }

private:
    std::function<void()> m_call;
};

void IdleTickPeer(benchmark::State& state)
{
    // Objects of their own, as the routes are.
    std::vector<std::unique_ptr<TIdle>> objects;
    std::vector<std::unique_ptr<FunctionObserver>> observers;
    pz::EmulTimer timer(nullptr);
    for (int i = 0; i < kRoutes; ++i) {
        objects.push_back(std::make_unique<TIdle>());
        TIdle* object = objects.back().get();
        observers.push_back(std::make_unique<FunctionObserver>([object]() {
            if (object->m_state == 6)
                ++object->m_ticks;
        }));
        timer.RegisterObserver(observers.back().get());
    }
    for (auto _ : state)
        timer.TimerEvent();
    state.counters["observers"] = double(timer.GetObserversCount());
    for (const std::unique_ptr<FunctionObserver>& observer : observers)
        timer.UnregisterObserver(observer.get());
}

// An on-board request whose calculation and publication do nothing.
class TrivialRoute : public CRouteSys {
public:
    TrivialRoute()
    {
        CRoutingEngine::m_dbTools = CDBTools::CreateInstance(DBReader::TDBAccessSlot(0), (DBReader::CDBReader*)nullptr);
        for (int i = 0; i < 2; ++i)
            m_waypoints.InsertWaypoint(TWayPoint(pz::Vec2<int>(i * 3200, 160000000)), i, false);
    }
    void Execute() override { SetRouteCalculationError(0); }
    bool PublishResults() override { return true; }
    bool IsTileOnBoard(uint32) const override { return true; }
};

void RequestOurs(benchmark::State& state)
{
    pz::shared_ptr<TrivialRoute> route = pz::make_shared<TrivialRoute>();
    route->Init(nullptr, nullptr);
    int64_t done = 0;
    for (auto _ : state) {
        route->Calculate();
        while (route->GetState() == CRoutingEngine::Calculating) {
            route->TimerEvent();
            if (route->GetState() == CRoutingEngine::Calculating)
                sched_yield();
        }
        done += route->IsReady();
    }
    if (done != int64_t(state.iterations()))
        state.SkipWithError("a request did not end ready");
    route.reset();
    CRouteSys::ReleaseStaticData();
}

void RequestPeer(benchmark::State& state)
{
    pz::ThreadsPool pool;
    pool.Create(1, pz::Thread::ePriorityNormal);
    for (auto _ : state) {
        pz::shared_ptr<pz::ThreadsPool::TSession> session = pool.Execute(pz::procedure<void>([]() {}));
        for (;;) {
            bool finished;
            {
                pz::ThreadSyncLock hold(session->m_Sync);
                finished = session->IsDoneP();
            }
            if (finished)
                break;
            sched_yield();
        }
    }
    pool.Release();
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("IdleTick/std_function/100", IdleTickPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("IdleTick/ours/100", IdleTickOurs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("OnBoardRequest/threads_pool/trivial", RequestPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("OnBoardRequest/ours/trivial", RequestOurs)->Unit(benchmark::kMicrosecond);
}

} // namespace

// The routing parameters the routes loaded live on the platform heap.
void ReleaseParameters() { TrafficAndRoutingParams::ReleaseResource(); }

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std_function,threads_pool", "ours", RegisterAll, true,
                                     ReleaseParameters);
}
