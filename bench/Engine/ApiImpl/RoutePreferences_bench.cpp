// The copy a route makes of its request's preferences: ours Assign of every value (three ranges,
// three group ids, the profile records and a 30-byte URL) into a reused object, beside
// libprotobuf's generated CopyFrom of a message of the same fields (RoutePreferences.proto) into
// a reused message; then the same copy followed by the validation the service runs before a
// calculation, the peer checking the same rule on the message's fields.
#include "support/BenchMain.h"

#include "RoutePreferences.pb.h"
#include <Engine/ApiImpl/RoutePreferencesImpl.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Shared by both Fill overloads so that the two sides copy the same text. At 29 characters it is
// longer than libstdc++ or libc++ stores inside a std::string object, so a std::string copy of it
// needs a heap buffer, at least until the target has one to reuse.
constexpr char kUrl[] = "https://routing.example/ch/v2";

void Fill(qorImpl::CRoutePreferences& p)
{
    p.SetAvoidMotorways(true);
    p.SetAvoidTurnAroundInstruction(false);
    p.SetRouteType(qor::ERouteType_Shortest);
    p.SetTransportMode(qor::ERouteTransportMode_Truck);
    p.SetAvoidTraffic(qor::ETrafficAvoidance_All);
    p.SetMaximumWalkDistance(2500);
    qorImpl::CListImpl<int, int> ids;
    // Written straight into the list's own vector; the setter then receives all three ids at once.
    ids.ToStd() = {4, 8, 15};
    p.SetRouteGroupIdsEarlierLater(ids);
    p.SetBuildTerrainProfile(true, 2.5f);
    p.SetAvoidBikingHillFactor(0.3f);
    qorImpl::CListImpl<int, int> ranges;
    ranges.ToStd() = {600, 1200, 1800};
    p.SetRouteRanges(ranges, 80);
    qor::TruckProfile truck;
    truck.mass = 7500;
    truck.height = 400;
    p.SetTruckProfile(truck);
    qor::CarProfile car;
    car.mass = 1400;
    p.SetCarProfile(car);
    p.SetChServerURL(kUrl);
    p.SetDepartureHeading(90.0, 10.0);
}

// Expects a fresh message: the scalar setters overwrite, but add_route_group_ids and
// add_route_ranges append, so a second call would leave six ids and six ranges and make every copy
// dearer. Several fields that the other overload doesn't set are written out here, such as the
// timestamp and the transfer times, because they count towards the peer's copy only once they hold
// a value.
void Fill(qorbench::RoutePreferences& m)
{
    m.set_avoid_motorways(true);
    m.set_avoid_turn_around_state(2);
    m.set_route_type(1);
    m.set_transport_mode(1);
    m.set_timestamp(-1);
    m.set_traffic_avoidance(1);
    m.set_balanced_sorting(true);
    m.set_minimum_transfer_time(1);
    m.set_maximum_transfer_time(300);
    m.set_maximum_walk_distance(2500);
    for (int id : {4, 8, 15})
        m.add_route_group_ids(id);
    m.set_build_terrain_profile(true);
    m.set_terrain_min_variation(2.5f);
    m.set_bike_profile(2);
    m.set_hill_factor(0.3f);
    for (int range : {600, 1200, 1800})
        m.add_route_ranges(range);
    m.set_route_ranges_quality(80);
    m.set_maximum_distance_constraint(true);
    m.set_strict_track_follow(true);
    m.set_accurate_track_match(true);
    m.set_departure_heading(90.0);
    m.set_heading_accuracy(10.0);
    // mutable_car() creates the nested message at first use. With truck, ev and ebike, CopyFrom
    // then has four nested messages to copy besides the flat fields.
    m.mutable_car()->set_mass(1400);
    qorbench::TruckProfile* truck = m.mutable_truck();
    truck->set_vehicle_code(1);
    truck->set_mass(7500);
    truck->set_height(400);
    qorbench::EVProfile* ev = m.mutable_ev();
    ev->set_f2(0xE00);
    ev->set_f5(0.85f);
    ev->set_f6(0.2f);
    ev->set_f7(0.1f);
    ev->set_f8(1.0f);
    ev->set_f9(5);
    ev->set_f10(1.0f);
    ev->set_f11(77000);
    ev->set_f12(50000);
    ev->set_f13(600000);
    m.mutable_ebike()->set_type(1);
    m.set_ch_server_url(kUrl);
}

// The service's rule on the message's fields, as ValidatePreferences has it off a track.
int Validate(const qorbench::RoutePreferences& m)
{
    if (m.route_type() == 1) {
        const int mode = m.transport_mode();
        if (mode == 0 || mode == 1)
            return 0;
        // These two modes need at least one range: three ranges give 0, an empty list -4.
        if (mode == 2 || mode == 3)
            return m.route_ranges_size() > 0 ? 0 : -4;
        return mode == 4 ? -4 : 0;
    }
    // If no ebike was set, ebike() returns the default instance, not null, so the read needs no
    // check.
    if (m.route_type() == 2)
        return m.transport_mode() == 3 && m.ebike().type() != 0 ? 0 : -4;
    // Other route types pass whatever their transport mode.
    return 0;
}

void BM_Assign_Peer(benchmark::State& state)
{
    // Both live outside the loop: CopyFrom clears the target and merges into it, so buffers grown
    // by the first iteration can serve the later ones.
    qorbench::RoutePreferences source, copy;
    Fill(source);
    for (auto _ : state) {
        copy.CopyFrom(source);
        // Makes the copy count as used; otherwise the compiler could drop work whose result nobody
        // reads.
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Assign_Ours(benchmark::State& state)
{
    qorImpl::CRoutePreferences source, copy;
    Fill(source);
    for (auto _ : state) {
        copy.Assign(source);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AssignValidate_Peer(benchmark::State& state)
{
    qorbench::RoutePreferences source, copy;
    Fill(source);
    for (auto _ : state) {
        copy.CopyFrom(source);
        // Fill sets route type 1 and mode 1, so Validate returns 0 at its first mode test and
        // never looks at the ranges. The extra cost over the plain copy is a few comparisons.
        benchmark::DoNotOptimize(Validate(copy));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_AssignValidate_Ours(benchmark::State& state)
{
    qorImpl::CRoutePreferences source, copy;
    Fill(source);
    for (auto _ : state) {
        copy.Assign(source);
        // Keep the argument false: the peer's Validate models only the rule off a track.
        benchmark::DoNotOptimize(copy.ValidatePreferences(false));
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "protobuf", "ours", [] {
        benchmark::RegisterBenchmark("RoutePreferences/protobuf/Assign", BM_Assign_Peer);
        benchmark::RegisterBenchmark("RoutePreferences/ours/Assign", BM_Assign_Ours);
        benchmark::RegisterBenchmark("RoutePreferences/protobuf/AssignValidate", BM_AssignValidate_Peer);
        benchmark::RegisterBenchmark("RoutePreferences/ours/AssignValidate", BM_AssignValidate_Ours);
    }, true);
}
