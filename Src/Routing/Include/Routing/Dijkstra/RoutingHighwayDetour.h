#pragma once
// The steps of the detour round highway traffic that need no search: the gain tests, finding
// pointless motorway exits, putting their motorway replacements in, and merging a detour into
// the route it improves stretch by stretch. The searches themselves are the path generator's
// (CRoutingPathArrayGen::AccurateSearchForHighwayTrafficDetour).
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Math/Interval.h>
#include <Platform/Types.h>
#include <Routing/Module/RoutePreferencesData.h>

#include <functional>
#include <utility>

class CBaseRoute;
class CRCLink;
class IRCLink;
class ITrafficHelper;

namespace RoutingHighwayDetour {

// Road types of a calculation link: the motorway, and the only other type carrying the
// motorway bit (its ramps and exits).
constexpr uint16 kRoadMotorway = 0;
constexpr uint16 kRoadMotorwayExit = 8;

// The traffic service's detour table, entry 0.
struct TThresholds {
    // A motorway exit shorter than this that comes back is pointless.
    uint32 minLenM = 0;
    // Least gain of the detour and of each stretch taken from it.
    uint32 minGainS = 0xFFFFFFFFu;
    // The detour's free-flow time may exceed the base's by less than this times the gain.
    float maxTimeFactor = 0.0f;
};
TThresholds ReadThresholds(const ITrafficHelper& traffic);

// factor x gain, half away from zero, held in the unsigned range.
uint32 FactorOfGain(float factor, uint32 gain);

// The whole-route test on the routes' totals (seconds): delay + time of each, compared
// unsigned. A delay total of -1 (traffic closed a link, and the links after it carry no time)
// never passes. gain, when given, receives base total - detour total on success.
bool RouteGainPasses(int32 baseDelayS, int32 baseTimeS, int32 detourDelayS, int32 detourTimeS, const TThresholds& t,
                     uint32* gain = nullptr);

// One pointless exit: the index of its first (exit road) link and of the motorway link it
// comes back on.
using TFix = std::pair<pz::Interval<int>, pz::shared_ptr<CBaseRoute>>;

// The exits of links worth replacing, in order: each leaves a motorway link onto an exit road
// among the first exitIndex links, runs less than minLenM metres over non-motorway links
// without a waypoint, and comes back onto the motorway.
pz::deque<pz::Interval<int>> FindArtificialDeviations(const pz::deque<IRCLink*>& links, uint32 exitIndex,
                                                      uint32 minLenM);

// Whether the route has links and all of them are motorway links.
bool AllMotorway(const pz::deque<IRCLink*>& links);

// A copy of a calculation link with all its fields.
CRCLink* CopyLink(const IRCLink& link);

// Puts each fix's motorway links in place of links first .. reentry - 1: the exit link takes
// the turn cost of the fix's first link, the fix's middle links are copied and timed by
// timeLink (false fails the whole), its first and last (pieces of the exit and re-entry links)
// are left out. On success links holds the new deque (the dropped links deleted) with its
// time total in seconds and delay total in milliseconds; on failure links is unchanged.
bool ApplyDeviationFixes(pz::deque<IRCLink*>& links, const pz::deque<TFix>& fixes,
                         const std::function<bool(CRCLink&)>& timeLink, int64& timeS, int64& delayMS);

// The merged route: links (owned), totals, and the gain of the accepted stretches.
struct TMerge {
    TMerge() = default;
    TMerge(const TMerge&) = delete;
    TMerge& operator=(const TMerge&) = delete;
    ~TMerge();
    // Hands the links over; the merge owns none after.
    pz::deque<IRCLink*> Release();

    pz::deque<IRCLink*> links;
    int64 timeS = 0;
    int64 delayMS = 0;
    uint32 gainS = 0;
    bool accepted = false;
};

// Walks base and detour together: common links and accepted detour stretches move out of detour
// (their slots become null), kept base stretches are copied. A stretch is taken from the detour
// only when it gains minGainS and its free-flow time stays within the factor of its gain, and
// never when one of its links is closed by traffic (delay -1).
void MergeStretches(const pz::deque<IRCLink*>& base, pz::deque<IRCLink*>& detour, const TThresholds& t, TMerge& out);

// The request's preferences, read through, with no optimal-route stop and one answer changed.
class CForwardPrefs : public IRoutePreferencesData {
public:
    explicit CForwardPrefs(const IRoutePreferencesData& p) : m_p(p) {}

    int GetRouteType() const override { return m_p.GetRouteType(); }
    int GetTransportMode() const override { return m_p.GetTransportMode(); }
    uint32 GetTimeStampOffset() const override { return m_p.GetTimeStampOffset(); }
    const qor::TruckProfile& GetTruckProfile() const override { return m_p.GetTruckProfile(); }
    bool GetEmergencyVehicleMode() const override { return m_p.GetEmergencyVehicleMode(); }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override
    {
        return m_p.GetEmergencyVehicleExtraFreedomLevels();
    }
    const IRoutingParameters* GetRoutingParameters() const override { return m_p.GetRoutingParameters(); }
    bool GetAvoidMotorways() const override { return m_p.GetAvoidMotorways(); }
    bool GetAvoidTollRoads() const override { return m_p.GetAvoidTollRoads(); }
    bool GetAvoidFerries() const override { return m_p.GetAvoidFerries(); }
    bool GetAvoidUnpavedRoads() const override { return m_p.GetAvoidUnpavedRoads(); }
    bool GetAvoidCarpoolLanes() const override { return m_p.GetAvoidCarpoolLanes(); }
    uint32 GetTrafficAvoidance() const override { return m_p.GetTrafficAvoidance(); }
    int GetCalculationType() const override { return m_p.GetCalculationType(); }
    int GetPathAlgorithm() const override { return m_p.GetPathAlgorithm(); }
    bool GetOptimalRoute() const override { return false; }
    bool IsRoutingCostWithElevation() const override { return m_p.IsRoutingCostWithElevation(); }
    int GetDepartureDirection() const override { return m_p.GetDepartureDirection(); }
    int GetDestinationDirection() const override { return m_p.GetDestinationDirection(); }
    uint32 GetRouteTravelTimeFilter() const override { return m_p.GetRouteTravelTimeFilter(); }
    uint32 GetMaxCostDiffFromOptimal() const override { return m_p.GetMaxCostDiffFromOptimal(); }
    bool IsRoutingTimeWithElevation() const override { return m_p.IsRoutingTimeWithElevation(); }
    unsigned GetTransportDefaultSpeed() const override { return m_p.GetTransportDefaultSpeed(); }
    bool IsEVRouting() const override { return m_p.IsEVRouting(); }
    int GetResultDetails() const override { return m_p.GetResultDetails(); }
    uint32 GetStartLinkIdFilter() const override { return m_p.GetStartLinkIdFilter(); }
    uint32 GetStartTileIdFilter() const override { return m_p.GetStartTileIdFilter(); }
    int GetStartDirFilter() const override { return m_p.GetStartDirFilter(); }
    bool GetFullRecalculation() const override { return m_p.GetFullRecalculation(); }
    pz::BinMem* GetOrigRouteLinks() const override { return m_p.GetOrigRouteLinks(); }
    TRouteTrackPoints* GetTrack() const override { return m_p.GetTrack(); }

private:
    const IRoutePreferencesData& m_p;
};

// The detour search avoids traffic on motorways too, and its generator tracks the exit from
// the avoided area.
class CDetourPrefs : public CForwardPrefs {
public:
    using CForwardPrefs::CForwardPrefs;
    uint32 GetTrafficAvoidance() const override { return 2; }
};

// The motorway between an exit and its re-entry, arriving in the re-entry link's direction.
class CFixPrefs : public CForwardPrefs {
public:
    CFixPrefs(const IRoutePreferencesData& p, int destDirection) : CForwardPrefs(p), m_destDirection(destDirection) {}
    int GetDestinationDirection() const override { return m_destDirection; }

private:
    int m_destDirection;
};

} // namespace RoutingHighwayDetour
