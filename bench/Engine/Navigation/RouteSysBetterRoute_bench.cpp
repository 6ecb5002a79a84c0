// The better-route check values and the traffic check of a route. The CRC of a 20,000-link route's
// links from its first and the identity test of two such routes, in routes per second, beside
// zlib's crc32 over the same link values packed in one buffer (the floor: one pass over the data
// without the description walk). The traffic check of a 50,000-link route with 100 events, with
// the traffic unchanged and changed, in ms, beside the evaluation of the events plus std::equal
// over the two event lists (the floor: what any check must do).
#include "support/BenchMain.h"
#include "support/BenchWorld.h"
#include "support/BetterRouteRig.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr size_t kCrcLinks = 20000;
constexpr size_t kTrafficLinks = 50000;
// 0.75 m a link on the ground: the whole route stays inside the detailed traffic grid.
constexpr double kStepDegrees = 0.00001;
constexpr int64 kNow = 1700000000LL * 1000000;

// Compares the events by value, since a fresh evaluation makes new objects. An entry that is null
// or not a CTrafficEvent equals nothing, not even itself.
bool SameEvent(const qor::IRouteTrafficEvent* a, const qor::IRouteTrafficEvent* b)
{
    const auto* x = dynamic_cast<const qorImpl::CTrafficEvent*>(a);
    const auto* y = dynamic_cast<const qorImpl::CTrafficEvent*>(b);
    return x && y && x->m_event.m_eventId == y->m_event.m_eventId && x->m_event.m_eventClass == y->m_event.m_eventClass &&
           x->m_event.m_eventCode == y->m_event.m_eventCode &&
           x->m_event.m_distanceToDestination == y->m_event.m_distanceToDestination &&
           x->m_event.m_length == y->m_event.m_length && x->m_event.m_delay == y->m_event.m_delay;
}

// Copies the pointers only, so the list must outlive the vector and keep its items.
std::vector<const qor::IRouteTrafficEvent*> Items(const qor::IList<qor::IRouteTrafficEvent>& list)
{
    std::vector<const qor::IRouteTrafficEvent*> items;
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetItem(i));
    return items;
}

struct World {
    World() : scope(kNow)
    {
        std::vector<qortest::RouteLinkSpec> links = qortest::NumberedLinks(uint64(7) << 32, kCrcLinks);
        std::string error;
        // Both routes are built from the same specifications but are separate objects, so the
        // identity test meets equal links and not the same route twice.
        crcRoute = qortest::MakeLegsRoute({links}, error);
        sameRoute = qortest::MakeLegsRoute({links}, error);
        if (!error.empty())
            std::fprintf(stderr, "route not made: %s\n", error.c_str());
        const IRouteDescription& description = crcRoute->Description();
        for (IRDIterRLEx it = description.beginRLEx(0, 1, 0), end = description.endRLEx(IRouteDescription::kRLExWholeRoute);
             it != end; ++it) {
            const uint64 value = it->GetHash();
            // Lowest byte first, whatever the machine's byte order: 0x0102 becomes 02 01 and six
            // zeros. The 20,000 links fill 160,000 bytes.
            for (int b = 0; b < 8; ++b)
                packed.push_back(uint8(value >> (8 * b)));
        }

        // Every 500th link starts ten links slowed to 30 km/h: 100 events of 80 s.
        std::vector<qortest::TrafficLinkSpec> slowed(kTrafficLinks);
        for (size_t i = 0; i < kTrafficLinks; ++i) {
            slowed[i].metres = 100;
            // Links 0 to 9 form event 1, links 500 to 509 event 2, and so on up to links 49,500 to
            // 49,509 for event 100. CheckOurs tests for exactly that count, so it changes with
            // kTrafficLinks or the 500.
            if (i % 500 < 10) {
                slowed[i].speed = 30;
                slowed[i].eventId = uint32(i / 500 + 1);
            }
        }
        std::vector<uint64> ids;
        trafficRoute = qortest::MakeTrafficEventsRoute(slowed, kStepDegrees, *scope.cache, kNow, ids, error);
        if (!error.empty())
            std::fprintf(stderr, "route not made: %s\n", error.c_str());
        trafficRoute->GetPreferences().SetAvoidTraffic(qor::ETrafficAvoidance_All);
        listener = std::make_shared<Listener>();
        trafficRoute->SetRouteListener(qor::Listener<qor::IRouteListener>(listener));
        // Fills the stored events before any timing. The unchanged cases rely on it: CheckFloor
        // reads the stored list without running a check of its own.
        trafficRoute->CheckTraffic();
    }
    // Releases the routes while the listener and the scope still exist. Left to the reverse order
    // of the members, the listener would be released before trafficRoute.
    ~World()
    {
        crcRoute.reset();
        sameRoute.reset();
        trafficRoute.reset();
    }

    struct Listener : qor::IRouteListener {
        bool onRouteTrafficEventsUpdated(int) override { return true; }
    };

    // Declared first, so that it is constructed before the body uses its cache and destroyed after
    // all the other members.
    qortest::TrafficEventsScope scope;
    pz::shared_ptr<qortest::TrafficEventsRoute> crcRoute, sameRoute, trafficRoute;
    std::shared_ptr<Listener> listener;
    std::vector<uint8> packed;
};

using TheWorld = qorbench::BenchWorld<World>;

void CrcOurs(benchmark::State& state)
{
    World& w = TheWorld::Get();
    const uint64 first = w.crcRoute->Link(0).GetUUID();
    for (auto _ : state) {
        unsigned count = 0, metres = 0, crc = 0;
        // The count proves that the walk began at the first link and covered the whole route; a
        // shorter walk would look faster than it is.
        if (!w.crcRoute->GetRouteCRC((unsigned long)first, false, count, metres, crc) || count != kCrcLinks) {
            state.SkipWithError("unexpected CRC walk");
            break;
        }
        benchmark::DoNotOptimize(crc);
    }
    // One iteration handles one route, so items per second are routes per second.
    state.SetItemsProcessed(int64(state.iterations()));
}

void CrcFloor(benchmark::State& state)
{
    World& w = TheWorld::Get();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0L, w.packed.data(), uInt(w.packed.size())));
    state.SetItemsProcessed(int64(state.iterations()));
}

// One item is one comparison of two routes, while the floor registered beside it makes a single
// pass over the values of one route.
void IdenticalOurs(benchmark::State& state)
{
    World& w = TheWorld::Get();
    for (auto _ : state) {
        if (!CRouteSys::CheckIdenticalBetterRoutes(w.crcRoute.get(), w.sameRoute.get())) {
            state.SkipWithError("routes not identical");
            break;
        }
    }
    state.SetItemsProcessed(int64(state.iterations()));
}

void CheckOurs(benchmark::State& state, bool changed)
{
    World& w = TheWorld::Get();
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            // Emptying the stored list makes the next check find 100 events against none. The
            // check stores them again, as the count below confirms, so every iteration starts from
            // the same state and the next benchmark finds a full list.
            w.trafficRoute->GetStoredTrafficEvents().RemoveAll();
            state.ResumeTiming();
        }
        if (!w.trafficRoute->CheckTraffic() || w.trafficRoute->GetStoredTrafficEvents().GetCount() != 100) {
            state.SkipWithError("unexpected check");
            break;
        }
    }
}

void CheckFloor(benchmark::State& state, bool changed)
{
    World& w = TheWorld::Get();
    // Lives outside the loop because stored is read from it in the changed case.
    CRouteSys::TTrafficEventList empty;
    // The cast gives both branches the same base reference type, so neither list is copied. The
    // stored list is read once, before the timing, and evaluating into a local list leaves it as
    // it was.
    const std::vector<const qor::IRouteTrafficEvent*> stored =
        Items(changed ? static_cast<const qor::IList<qor::IRouteTrafficEvent>&>(empty) : w.trafficRoute->GetStoredTrafficEvents());
    for (auto _ : state) {
        // A new list in each iteration keeps events from piling up. The pointers in fresh refer to
        // it and are dropped in the same iteration.
        CRouteSys::TTrafficEventList events;
        pz::deque<CRouteSys::TLinkDelay> delays;
        unsigned total = 0;
        bool roadblock = false;
        if (w.trafficRoute->ComputeTrafficEvents(-1, &events, total, &delays, &roadblock) != 0) {
            state.SkipWithError("unexpected evaluation");
            break;
        }
        const std::vector<const qor::IRouteTrafficEvent*> fresh = Items(events);
        // The size test must come first, since std::equal reads as many items from stored as fresh
        // holds. In the changed case 100 against 0 ends the comparison there; in the unchanged
        // case all 100 pairs are compared.
        const bool same = fresh.size() == stored.size() && std::equal(fresh.begin(), fresh.end(), stored.begin(), SameEvent);
        benchmark::DoNotOptimize(same);
    }
}

void RegisterAll()
{
    benchmark::RegisterBenchmark("RouteCRC/zlib_crc32/20000_links", CrcFloor);
    benchmark::RegisterBenchmark("RouteCRC/ours/20000_links", CrcOurs);
    // The same floor is registered again under the second group's name, so that each of our
    // figures has its own line to stand beside.
    benchmark::RegisterBenchmark("IdenticalRoutes/zlib_crc32/20000_links", CrcFloor);
    benchmark::RegisterBenchmark("IdenticalRoutes/ours/20000_links", IdenticalOurs);
    for (bool changed : {false, true}) {
        const std::string detail = changed ? "changed" : "unchanged";
        benchmark::RegisterBenchmark(("CheckTraffic/compute_equal/" + detail).c_str(), CheckFloor, changed)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("CheckTraffic/ours/" + detail).c_str(), CheckOurs, changed)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The floor names and "ours" repeat the middle part of the benchmark names registered above,
    // so a renaming has to change both.
    return qorbench::RunWithPlatform(argc, argv, "floor:zlib_crc32,floor:compute_equal", "ours", RegisterAll, true,
                                     &TheWorld::Release);
}
