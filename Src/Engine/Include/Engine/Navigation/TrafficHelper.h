#pragma once
// Traffic as the link evaluators of a route search see it: the speed traffic imposes on a
// directed link, the cost of passing into slower traffic, the detour limits of the avoid-traffic
// profile and the wait for the traffic download. The live route's routing traffic session
// (Engine/Navigation/RouteSysTraffic.h) implements it; the bodies given here are what a source
// without traffic answers.
#include <Platform/Math/Vectors/Vector2.h>

class ITrafficHelper {
public:
    // The affected speed answers this for a link that traffic does not touch.
    static constexpr unsigned kNoTraffic = 0xFFFFFFFFu;

    virtual ~ITrafficHelper() = default;
    // Traffic speed of the directed link in km/h: 0 closed, kNoTraffic none. A non-zero
    // *freeSpeed is remembered as the link's free-flow speed, a zero one is replaced by it.
    virtual unsigned GetAffectedSpeed(unsigned linkWord, unsigned tileId, bool dir, unsigned roadClass,
                                      unsigned* freeSpeed, const pz::Vec2<int>& point) = 0;
    // Seconds for going from a link at firstRatio % of its free-flow speed into one at
    // secondRatio %, in travel order; 0 unless the first is faster.
    virtual unsigned GetEnterTrafficPenalty(unsigned firstRatio, unsigned secondRatio, unsigned roadClass) = 0;
    // Whether the point lies in the area whose traffic is being avoided; a session that avoids
    // no area says no.
    virtual bool PointInAvoidanceArea(const pz::Vec2<int>&) const { return false; }
    // Seconds a detour round highway traffic must save (entry index of the detour table); a
    // session without that table asks for more than any delay gives.
    virtual unsigned GetMinDetourTimeGainS(unsigned) const { return 0xFFFFFFFFu; }
    // Metres below which a motorway exit that comes back onto the motorway is pointless; a
    // session without the table finds none pointless.
    virtual unsigned GetMinDetourLenM(unsigned) const { return 0; }
    // How much longer than the route it improves a detour may take without traffic, as a factor
    // of the time it saves; a session without the table allows nothing longer.
    virtual float GetDetourMaxTravelTimeFactor(unsigned) const { return 0.0f; }
    // Waits while the request's traffic download is pending, at most ms milliseconds: 0 when it
    // succeeded, -37 on time-out, else the download's error. A session without downloads is done.
    virtual int WaitResponse(int) { return 0; }
    // Whether a new route (newTime s, newDelay s of traffic) is better enough than the current one
    // to be taken; diff gets the time gained. A session without the traffic parameters takes it.
    virtual bool CompareRouteVsBetterRoute(unsigned /*currentTime*/, unsigned /*currentDelay*/, unsigned /*newTime*/,
                                           unsigned /*newDelay*/, int& diff)
    {
        diff = 0;
        return true;
    }
    // Whether the avoided traffic area changed since the route was made.
    virtual bool AvoidAreaChanged() const { return false; }
};
