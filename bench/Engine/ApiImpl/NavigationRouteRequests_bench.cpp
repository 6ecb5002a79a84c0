// The public route request with 2, 100 and 1,000 landmarks, the distance limit on: checked, made
// into a route object and its waypoints, up to a start that only records the route (the
// calculation itself is not measured), beside its floor: GeographicLib's Geodesic::Inverse over
// the same consecutive pairs plus the same waypoint records appended to a std::vector.
// "us_per_waypoint" gives the time per landmark. The log is hooked silent, so that the platform's
// log writing stays out of ours.
#include "support/BenchMain.h"
#include "support/FakeLandmark.h"
#include "support/SilentLog.h"
#include "support/FakeSdkServices.h"
#include "support/SimulationSessionDoubles.h"

#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/Navigation/RouteSys.h>
#include <Platform/IO/Log.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/RoutingParams.h>

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using TLandmarks = qorImpl::CObjListImpl<qor::ILandmark, qortest::FakeLandmark, qor::Landmark>;
using TRoutes = qorImpl::CObjListImpl<qor::IRoute, qorImpl::CRoute, qor::Route>;

// Ends the request where the calculation would begin: the override keeps the route and reports
// success with 0. Holding the shared pointer lets the loop in Ours look at the finished waypoints
// after CalculateRoute has returned.
class RecordingService : public qorImpl::CNavigationService {
public:
    int StartRouteComputing(pz::shared_ptr<CRouteSys> route) override
    {
        m_last = route;
        ++m_started;
        return 0;
    }
    pz::shared_ptr<CRouteSys> m_last;
    int m_started = 0;
};

// count landmarks 200 m apart along a parallel at 48 N, named.
std::vector<std::pair<double, double>> Places(int count)
{
    // The latitude cycles through seven steps and the longitude keeps growing, so no two places
    // are equal: i = 8 gives 48.0005 and 2.0216. Neighbours stay a few hundred metres apart, far
    // below the limit of 1,000,000.
    std::vector<std::pair<double, double>> places;
    for (int i = 0; i < count; ++i)
        places.emplace_back(48.0 + 0.0005 * (i % 7), 2.0 + 0.0027 * i);
    return places;
}

// The rate divides by the seconds and the inversion turns it over, leaving microseconds per
// landmark: 1,000 iterations of 100 landmarks in 0.5 s give 0.1 / 0.5 = 0.2, inverted 5. Call it
// after the loop, when the iterations are complete.
void PerWaypoint(benchmark::State& state, int count)
{
    state.counters["us_per_waypoint"] = benchmark::Counter(
        double(state.iterations()) * count * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The inner block matters: the service, the routes and the registry are gone before the SDK's
// cleanups run and the previous SDK pointer comes back.
void Ours(benchmark::State& state, int count)
{
    qortest::EngineRouteSdk sdk;
    qor::ISdk* const previousSdk = qor::SDKPtr;
    qor::SDKPtr = &sdk;
    {
        qortest::ScopedRegistry registry;
        const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
        // The same limit that Floor tests each distance against.
        TrafficAndRoutingParams::_RoutingParams->m_car.m_maxDist = {1000000, 1000000};
        TLandmarks landmarks;
        for (const auto& place : Places(count)) {
            qortest::FakeLandmark landmark;
            landmark.SetName(qorImpl::CString("stop", -1));
            landmark.SetCoordinates(qorImpl::CCoordinates(place.first, place.second, 0.0));
            landmarks.AppendItem(landmark);
        }
        qorImpl::CRoutePreferences preferences;
        preferences.SetMaximumDistanceConstraint(true);
        preferences.SetAlternativesSchema(qor::ERouteAlternativesSchema_Never);
        RecordingService service;
        TRoutes routes;
        for (auto _ : state) {
            const int result =
                service.CalculateRoute(routes, landmarks, preferences, qor::Listener<qor::IProgressListener>());
            // Checked in every round, so that a refused or shortened request can't pass for a fast
            // one. Start and destination count as waypoints: 100 landmarks must give 100.
            if (result != 0 || !service.m_last || service.m_last->Waypoints()->GetCount() != count) {
                state.SkipWithError(("the request was not started whole: " + std::to_string(result)).c_str());
                break;
            }
            // Dropped so that the next round's check can't be met by this round's route.
            service.m_last.reset();
        }
        PerWaypoint(state, count);
    }
    sdk.RunCleanups();
    qor::SDKPtr = previousSdk;
}

// The floor: the consecutive distances on the ellipsoid and the waypoint records appended.
struct TRecord {
    int x = 0, y = 0;
    int kind = 0;
    unsigned icon = 0;
    std::u16string name;
};

// Places and name are prepared outside the loop; the records, their name copies and the vector's
// growth are timed.
void Floor(benchmark::State& state, int count)
{
    const std::vector<std::pair<double, double>> places = Places(count);
    const GeographicLib::Geodesic& earth = GeographicLib::Geodesic::WGS84();
    const std::u16string name(u"stop");
    for (auto _ : state) {
        bool tooLong = false;
        // Written as i + 1 < size so that an empty list gives no pairs; 1,000 places give 999.
        for (size_t i = 0; i + 1 < places.size(); ++i) {
            double metres = 0.0;
            earth.Inverse(places[i].first, places[i].second, places[i + 1].first, places[i + 1].second, metres);
            // No early exit, so each pair's distance is computed.
            tooLong |= metres > 1000000.0;
        }
        std::vector<TRecord> records;
        for (size_t i = 0; i < places.size(); ++i) {
            TRecord r;
            // Degrees to whole units: 2.0 becomes 6,400,000 and 48.0 becomes 153,600,000. Even 180
            // degrees, 576,000,000, fits a 32-bit int.
            r.x = int(std::lround(places[i].second * 3200000.0));
            r.y = int(std::lround(places[i].first * 3200000.0));
            // First 0, last 3, between them 2, so three places get the icons 6036, 6035 and 6034,
            // and two places have no middle record.
            r.kind = i == 0 ? 0 : i + 1 == places.size() ? 3 : 2;
            r.icon = r.kind == 0 ? 6036 : r.kind == 3 ? 6034 : 6035;
            r.name = name;
            records.push_back(std::move(r));
        }
        benchmark::DoNotOptimize(tooLong);
        benchmark::DoNotOptimize(records.data());
    }
    PerWaypoint(state, count);
}

void RegisterAll()
{
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qorbench::SilentLog);
    for (int count : {2, 100, 1000}) {
        const std::string n = std::to_string(count);
        // The lambdas capture count by value because they run after this loop has ended.
        benchmark::RegisterBenchmark(("Request/geodesic/" + n).c_str(),
                                     [count](benchmark::State& s) { Floor(s, count); });
        benchmark::RegisterBenchmark(("Request/ours/" + n).c_str(), [count](benchmark::State& s) { Ours(s, count); });
    }
}

// The parameters outlive the single runs of Ours, so they are released once, through the callback
// given to RunWithPlatform.
void ReleaseParameters() { TrafficAndRoutingParams::ReleaseResource(); }

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "geodesic", "ours", RegisterAll, true, ReleaseParameters);
}
