// Which evaluator a request gets: by transport mode, route type, traffic, emergency mode, a
// truck's maximum speed and whether the route follows a track.
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>
#include <Routing/Dijkstra/RoutingLinkEval_OverTrack.h>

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

// The car table, or the truck table for a truck with a top speed.
TEvalPtr MakeCarOrTruck(const IRoutePreferencesData* prefs, int mode, ITrafficHelper* traffic)
{
    TEvalPtr eval;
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
    return eval;
}

// An electric bicycle is honoured on the economic route type only.
bool IsEBike(const IRoutePreferencesData* prefs)
{
    return prefs->GetRouteType() == 2 && prefs->GetEBikeProfile().type != 0;
}

// Over a track: traffic, emergency mode and a maximum speed play no part.
template <template <class> class D> TEvalPtr MakeOverTrack(const IRoutePreferencesData* prefs)
{
    switch (prefs->GetTransportMode()) {
    case 0:
    case 1:
        return prefs->GetRouteType() == 0 ? Make<D<CAutoFastestRoutingLinkEval>>()
                                          : Make<D<CAutoShortestRoutingLinkEval>>();
    case 2:
        return Make<D<CPedestrianRoutingLinkEval>>();
    case 3:
        return IsEBike(prefs) ? Make<D<CElectricBikeRoutingLinkEval>>() : Make<D<CBikeRoutingLinkEval>>();
    default:
        return TEvalPtr();
    }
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
    if (!prefs)
        return eval;
    const int mode = prefs->GetTransportMode();
    if (overTrack)
        eval = prefs->GetIgnoreRestrictionsOverTrack() ? MakeOverTrack<COverTrackRoutingLinkEval_NoRestrictions>(prefs)
                                                       : MakeOverTrack<COverTrackRoutingLinkEval>(prefs);
    else if (mode == 2)
        eval = Make<CPedestrianRoutingLinkEval>();
    else if (mode == 3)
        eval = IsEBike(prefs) ? Make<CElectricBikeRoutingLinkEval>() : Make<CBikeRoutingLinkEval>();
    else if (mode == 0 || mode == 1)
        eval = MakeCarOrTruck(prefs, mode, traffic);
    if (eval && !eval->SetInfo(start, destination, prefs, mapValues, traffic, roadblocks, cdmEval,
                               closuresAsRoadblocks))
        eval.reset();
    return eval;
}
