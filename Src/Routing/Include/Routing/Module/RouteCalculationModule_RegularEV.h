#pragma once
// The calculation module of the electric-vehicle pass (calculation type 5): it plans where the car
// charges along the route the state already holds and leaves the stops on the route's first link,
// a charging link. The plan is the cheapest path, in driving plus charging seconds, through a
// graph whose nodes are "leave this place with this charge" and whose edges are drives the battery
// can make.
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Routing/Module/EVHelper.h>
#include <Routing/Module/RouteCalculationModule_Regular.h>

class CBaseRoute;
namespace qor {
struct EVProfile;
}

class CRouteCalculationModule_RegularEV : public CRouteCalculationModule_Regular {
public:
    // Metres from the route within which stations count.
    static constexpr uint32 kStationDistance = 2000;
    // CalculateRechargeTime's answer for a charge that cannot be made.
    static constexpr int32 kImpossibleCharge = 1000000000;
    // Packed targets keep 16 bits of the station index, and the origin's -1 is all ones there.
    static constexpr size_t kMaxStations = 65534;

    // One drive. While the graph is built target is (level << 16 | station & 0xFFFF); after the
    // build it is the target node's index.
    struct EVREdge {
        uint32 target = 0;
        // State of charge on arrival in 1/600 %.
        uint16 arrival = 0;
        // Seconds; 32 bits, since a long leg over slow roads passes 65,535 s.
        uint32 time = 0;
    };
    // Leaving one place with one state of charge.
    struct EVRNode {
        int32 index = 0;
        // -1 the origin, 0 to S - 1 a station, S the destination.
        int32 station = 0;
        pz::vector<IEVHelper::TStation::TPlug> plugs;
        pz::vector<EVREdge> edges;
        // %: the start charge at the origin, else the node's charge level.
        float level = 0.0f;
    };
    // A place while the graph is built: a station with its index.
    struct EVRStation {
        IEVHelper::TStation station;
        int32 index = 0;
    };
    // The search's record of a node, and one step of the plan.
    struct RouteNode {
        // Searching: the predecessor (-1 none). In the plan: the step's node.
        int32 node = -1;
        // Seconds of driving plus charging of the edge that reached the node.
        int32 edgeCost = 0;
        float arrivalSoC = 0.0f;
        // In the plan: the node's level, the charge it is left with.
        float departureSoC = 0.0f;
    };

    CRouteCalculationModule_RegularEV();

    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original = nullptr) override;
    // The routes of the pass are always usable.
    bool IsValidResult(const pz::shared_ptr<TRouteStateVector>&) override { return true; }
    // Only the base's.
    bool Init(pz::shared_ptr<TRouteStateVector> state) override { return CRouteCalculationModule::Init(state); }

    // Builds m_nodes for route and stations from the planning parameters. A station whose link
    // lies outside the route, and stations past kMaxStations, are left out (see GetGraphStations).
    void CreateEVGraph(const CBaseRoute* route, const pz::deque<IEVHelper::TStation>& stations);
    // The direct-reach test and, when the car cannot drive through, the search.
    bool CalculateRoute();
    // Cheapest path from node from to node to; the plan then runs from from to to.
    bool EVRDijkstra(int from, int to);
    // Seconds to charge from arrival to target % on the best plug that a car connector matches;
    // kImpossibleCharge when the window is empty or below minimum, nothing matches, the power is
    // not positive or the charge is shorter than minimumTime.
    int32 CalculateRechargeTime(const pz::vector<IEVHelper::TStation::TPlug>& plugs,
                                pz::vector<uint32> connectors, int32 maximumPower, int32 capacity, float minimum,
                                float arrival, float target, int32 minimumTime) const;
    // Sets the car's data and the planning constants from profile.
    void SetCarData(const qor::EVProfile& profile);

    // The stations the last transition gathered, in the service's order.
    const pz::deque<IEVHelper::TStation>& GetStations() const { return m_stations; }
    // The stations of the graph; a node's station index points here.
    const pz::deque<IEVHelper::TStation>& GetGraphStations() const { return m_graphStations; }
    const pz::vector<EVRNode>& GetNodes() const { return m_nodes; }
    const pz::vector<RouteNode>& GetPlan() const { return m_plan; }

    // Slope weight of a link rising at angle radians.
    static float SlopeFactor(float angle, float gentle, float steep);

    // Planning parameters.
    int32 m_nMaxChargingPercents = 0;
    pz::vector<float> m_chargingPercents;
    int32 m_nRange = 0;
    float m_fStartSoC = 0.0f;
    float m_fMinStopSoC = 0.0f;
    float m_fMinDestinationSoC = 0.0f;
    int32 m_nMinLegDistance = 0;
    float m_fSlopeDivisor = 0.0f;
    float m_fGentleSlope = 0.0f;
    float m_fSteepSlope = 0.0f;
    // The car.
    pz::vector<uint32> m_connectors;
    int32 m_nBatteryCapacity = 0;
    int32 m_nMaxChargingPower = 0;
    int32 m_nMinChargingTime = 0;

    // Graph outputs.
    int32 m_nRouteLength = 0;
    int32 m_nNodeCount = 0;
    pz::vector<EVRNode> m_nodes;

private:
    struct TCurve {
        const float* breakpoints;
        const float* factors;
        int segments;
    };

    pz::deque<IEVHelper::TStation> m_stations;
    pz::deque<IEVHelper::TStation> m_graphStations;
    pz::vector<RouteNode> m_plan;
    float m_dcBreakpoints[6] = {};
    float m_dcFactors[5] = {};
    float m_acBreakpoints[4] = {};
    float m_acFactors[3] = {};
};
