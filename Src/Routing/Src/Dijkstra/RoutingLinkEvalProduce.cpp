// Which evaluator a request gets: by transport mode, route type, traffic, emergency mode and a
// truck's maximum speed.
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>

#include <Routing/Module/RoutePreferencesData.h>

#include <cmath>

namespace {

using TEvalPtr = pz::shared_ptr<CRoutingLinkEval>;

// The object and its count in one block; empty when the heap refuses it.
template <class T, class... A> TEvalPtr Make(A... args)
{
    return TEvalPtr(pz::make_shared<T>(args...));
}

template <class T> TEvalPtr MakeCar(bool emergency)
{
    return emergency ? Make<CEmergencyVehicleRoutingLinkEval<T>>() : Make<T>();
}

template <class T> TEvalPtr MakeTruck(uint32 maxSpeedKmh)
{
    return Make<CMaxAutoSpeedRoutingLinkEval<T>>(maxSpeedKmh);
}

// m/s to whole km/h, rounded half away from zero and held to 32 bits.
uint32 KmhOf(double metresPerSecond)
{
    const double kmh = std::floor(metresPerSecond * 3.6 + 0.5);
    return kmh >= 4294967295.0 ? 0xFFFFFFFFu : uint32(kmh);
}

} // namespace

pz::shared_ptr<CRoutingLinkEval> CRoutingLinkEval::Produce(const CRouteWaypoint& start,
                                                           const CRouteWaypoint& destination,
                                                           const IRoutePreferencesData* prefs,
                                                           const DBReader::CMapBaseValues* mapValues,
                                                           ITrafficHelper* traffic, IUserRoadblocks* roadblocks,
                                                           CRoutingCDMEval* cdmEval, bool closuresAsRoadblocks,
                                                           bool overTrack)
{
    TEvalPtr eval;
    // Over a track and for walkers and cyclists the evaluators are not here yet: nothing fits.
    if (!prefs || overTrack)
        return eval;
    const int mode = prefs->GetTransportMode();
    if (mode != 0 && mode != 1)
        return eval;

    const bool fastest = prefs->GetRouteType() == 0;
    const uint32 avoidance = prefs->GetTrafficAvoidance();
    const bool withTraffic = traffic != nullptr && avoidance != 0;
    const bool closuresOnly = avoidance == 4;
    const double maxSpeed = mode == 1 ? prefs->GetTruckProfile().maxSpeed : 0.0;
    if (maxSpeed > 0.0) {
        // A truck with a top speed: emergency mode plays no part.
        const uint32 kmh = KmhOf(maxSpeed);
        if (fastest)
            eval = !withTraffic ? MakeTruck<CAutoFastestRoutingLinkEval>(kmh)
                   : closuresOnly ? MakeTruck<CAutoFastestRoutingLinkEval_Roadblock>(kmh)
                                  : MakeTruck<CAutoFastestRoutingLinkEval_Traffic>(kmh);
        else
            eval = withTraffic ? MakeTruck<CAutoShortestRoutingLinkEval_Roadblock>(kmh)
                               : MakeTruck<CAutoShortestRoutingLinkEval>(kmh);
    } else {
        const bool emergency = prefs->GetEmergencyVehicleMode();
        if (fastest)
            eval = !withTraffic ? MakeCar<CAutoFastestRoutingLinkEval>(emergency)
                   : closuresOnly ? MakeCar<CAutoFastestRoutingLinkEval_Roadblock>(emergency)
                                  : MakeCar<CAutoFastestRoutingLinkEval_Traffic>(emergency);
        else
            eval = withTraffic ? MakeCar<CAutoShortestRoutingLinkEval_Roadblock>(emergency)
                               : MakeCar<CAutoShortestRoutingLinkEval>(emergency);
    }
    if (eval && !eval->SetInfo(start, destination, prefs, mapValues, traffic, roadblocks, cdmEval,
                               closuresAsRoadblocks))
        eval.reset();
    return eval;
}
