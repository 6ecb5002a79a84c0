#pragma once
// The routing part of the traffic-and-routing parameters resource ("Data\\Res\\Traffic.proto"):
// the record behind CRoutingParams, the least traffic record whose presence marks the resource
// as read, and the loader both stores share.
//
//   "q47traffic" | 03 | 22 routing settings | 2A ride-sharing | ... | 04
//   (root fields 1 to 3 are the traffic part, passed over here)
//
// The routing record itself lies outside the platform heap and outlives every store: a store made
// again later reads the same values without a second read. Only the traffic side's release
// (ReleaseResource: its reload, the SDK's shut-down before the platform stops, whose heap holds
// the record's lists) frees it; what is left at exit is freed then.
#include <Platform/STL/map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Routing/RoutingParameters.h>

// The navigation values: (type, getter name without "Get", resource field, initial value), in the
// record's order (fields 1, 2, 3, 14, 5, 4, 6 to 12, 16, 13, 15, then 17 to 65). The bool travels
// as a var-int, the float as a double.
#define QOR_NAVIGATION_PARAMS(X)                                                                   \
    X(uint32, DownloadDataAheadDistance, 1, 3000)                                                  \
    X(uint32, AlongRouteRadius, 2, 19)                                                             \
    X(uint32, AlarmCheckInterval, 3, 100)                                                          \
    X(uint32, DayNightCheckInterval, 14, 30000)                                                    \
    X(bool, ShowBubbleAlarm, 5, true)                                                              \
    X(uint32, PrioritySortAlarmDistance, 4, 100)                                                   \
    X(uint32, TTSAnnounceMinTrafficDelay, 6, 250)                                                  \
    X(uint32, MinSpeedForAlarms, 7, 10)                                                            \
    X(uint32, MaxAlarmDistance, 8, 4000)                                                           \
    X(uint32, WaypointDropRadius, 9, 9000)                                                         \
    X(float, WaypointDropDistanceThreshold, 10, 1.3f)                                              \
    X(uint32, WaypointDropMinDistance, 11, 200)                                                    \
    X(uint32, RouteRedrawThresholdM, 12, 5)                                                        \
    X(uint32, RouteRedrawThresholdSec, 16, 5)                                                      \
    X(uint32, LastMatchedValidityValidityDistance, 13, 10)                                         \
    X(uint32, DominantRoadMinLengthPercent, 15, 25)                                                \
    X(uint32, TimeBeforeTurnPresentationSec, 17, 10)                                               \
    X(uint32, NewPositionFixMsec, 18, 1000)                                                        \
    X(uint32, MidTurnReactionTimeSec, 19, 30)                                                      \
    X(uint32, NearTurnReactionTimeSec, 20, 6)                                                      \
    X(uint32, FarTurnReactionTimeSec, 21, 300)                                                     \
    X(uint32, FarTurnReactionLowSpeedKmh, 22, 80)                                                  \
    X(uint32, FarTurnReactionHighSpeedKmh, 23, 130)                                                \
    X(uint32, MaxFarTurnDistLevel1M, 24, 700)                                                      \
    X(uint32, MaxFarTurnDistLevel2M, 25, 1000)                                                     \
    X(uint32, MaxFarTurnDistLevel3M, 26, 2000)                                                     \
    X(uint32, MaxMidTurnDistM, 27, 550)                                                            \
    X(uint32, MaxMidTurnDistImperialM, 28, 900)                                                    \
    X(uint32, NearTurnDistM, 29, 80)                                                               \
    X(uint32, MaxNearTurnDistM, 30, 100)                                                           \
    X(uint32, MinMidTurnDistM, 31, 250)                                                            \
    X(uint32, MinNearTurnDistM, 32, 40)                                                            \
    X(uint32, MinFarTurnDistM, 33, 500)                                                            \
    X(uint32, HideNextPosTurnDistM, 34, 20)                                                        \
    X(uint32, MaxMidTurnExitDistM, 35, 1000)                                                       \
    X(uint32, MaxMidTurnExitImperialDistM, 36, 1050)                                               \
    X(uint32, PedestrianMidTurnDistM, 37, 55)                                                      \
    X(uint32, PedestrianNearTurnDistM, 38, 12)                                                     \
    X(uint32, BikeMidTurnDistM, 39, 100)                                                           \
    X(uint32, BikeNearTurnDistM, 40, 25)                                                           \
    X(uint32, DiscardNextPosTurnDistM, 41, 25)                                                     \
    X(uint32, MidTurnSkipDistM, 42, 200)                                                           \
    X(uint32, NearTurnSkipDistM, 43, 20)                                                           \
    X(uint32, TurnSkipTimeSec, 44, 10)                                                             \
    X(uint32, MotorwayExitDistM, 45, 300)                                                          \
    X(uint32, MajorRoadExitDistM, 46, 150)                                                         \
    X(uint32, ExitDistM, 47, 50)                                                                   \
    X(uint32, KeepDistM, 48, 50)                                                                   \
    X(uint32, MotorwayTurnConcatDistM, 49, 1000)                                                   \
    X(uint32, MajorRoadTurnConcatDistM, 50, 350)                                                   \
    X(uint32, RampTurnConcatDistM, 51, 500)                                                        \
    X(uint32, TurnConcatDistM, 52, 250)                                                            \
    X(uint32, ShortTurnConcatDistM, 53, 125)                                                       \
    X(uint32, GpsSlowSpeedKmh, 54, 15)                                                             \
    X(uint32, LaneShowReactionTimeSec, 55, 30)                                                     \
    X(uint32, RecalcFastSpeedLimitKmh, 56, 60)                                                     \
    X(uint32, RecalcFastReactionTimeSec, 57, 5)                                                    \
    X(uint32, RecalcSlowReactionTimeSec, 58, 2)                                                    \
    X(uint32, MaxUturnRecalc, 59, 2)                                                               \
    X(uint32, MinUturnEnableTimeSec, 60, 20)                                                       \
    X(uint32, MinUturnDistM, 61, 15)                                                               \
    X(uint32, UturnDistSec, 62, 200)                                                               \
    X(uint32, FollowRoadDistM, 63, 5000)                                                           \
    X(uint32, DistErrorM, 64, 100)                                                                 \
    X(uint32, GroupWaypointsMinCount, 65, 5)

struct TNavigationParams {
#define QOR_NAVIGATION_MEMBER(type, name, field, initial) type m_##name = initial;
    QOR_NAVIGATION_PARAMS(QOR_NAVIGATION_MEMBER)
#undef QOR_NAVIGATION_MEMBER
};

// One ride-sharing topic; the map key is its name.
struct TRidesharingTopic {
    pz::StringA m_topic; // 2: a template with printf placeholders
    pz::StringA m_path;  // 3
    uint32 m_level = 0;  // 4
};

// Everything CRoutingParams answers. Values not named by an initial value start at 0 or empty.
struct TRoutingParamsData {
    // Entry penalties: [shortest, fastest] per restriction kind 4, 2, 1 and per no-through-traffic
    // direction; the resource's fields 1 to 11 (ferry 9).
    uint32 m_restricted4[2] = {50000, 1800};
    uint32 m_restricted2[2] = {30000, 1600};
    uint32 m_restricted1[2] = {25000, 1200};
    uint32 m_nttFromOutside[2] = {700, 40};
    uint32 m_nttLeaving[2] = {300, 20};
    uint32 m_ferryPenalty = 300;
    uint32 m_astarFastestSpeed = 120;
    float m_fallbackMultiplier = 2.0f;
    IRoutingParameters::TBikeParams m_bike;
    IRoutingParameters::TEBikeParams m_ebike;
    // The factors a profile's road-class factors fall back to: lane, lane minor, class 0, 1, 3
    // (bicycle record fields 3, 4, 6, 7, 8).
    float m_genericProfileFactors[5] = {};
    pz::vector<pz::pair<unsigned, IRoutingParameters::TBikeProfileParams>> m_bikeProfiles;
    IRoutingParameters::TCarParams m_car;
    IRoutingParameters::TPedestrianParams m_pedestrian;
    IRoutingParameters::TPTParams m_pt;
    IRoutingParameters::TTrackParams m_track;
    IRoutingParameters::TAlternativeThresholds m_altThresholds;
    TNavigationParams m_nav;
    pz::map<pz::StringA, TRidesharingTopic> m_topics;
    uint32 m_driversLowGeoIdLevel = 0;
    uint32 m_driversHighGeoIdLevel = 0;
    IRoutingParameters::TEnvironmentParams m_env;
    // (ascending upper bound m, averaging distance m).
    pz::vector<pz::pair<uint32, uint32>> m_steepnessIntervals;
    // The built-in City profile, the answer for a profile id the resource did not define: a copy,
    // so that the record holds nothing of the platform heap's objects.
    IRoutingParameters::TBikeProfileParams m_builtinCity;
};

// The traffic parameter data: the traffic side fills it in; here its presence alone counts.
struct TTrafficParamsData {
    bool m_loaded = false; // the resource decoded completely
};

namespace TrafficAndRoutingParams {

// Reads the resource once while the traffic data lives: makes the traffic data and the routing
// record, resolves the path, checks the signature and decodes. Any failure logs
// "<TrafficAndRoutingParams><LoadResouce> Decode fail !" and leaves the initial values with the
// built-in defaults filled in. True at once when the traffic data already exists; false on
// failure or when memory is short. Serialised with CRoutingParams::Instance().
bool LoadResource();
// The path the next load reads: the base folder joined with "Data\\Res\\Traffic.proto", else the
// platform's resource lookup of it (empty when none holds it).
pz::StringW GetResourcePath();
// The routing record, null before the first load and after ReleaseResource.
extern TRoutingParamsData* _RoutingParams;
inline const TRoutingParamsData* RoutingParams() { return _RoutingParams; }
// Frees the traffic data and the routing record, so that the next load (also the next
// CRoutingParams::Instance()) reads the file again: the traffic side's reload and shut-down.
// Callers keep readers of the record away until that load.
void ReleaseResource();

} // namespace TrafficAndRoutingParams
