// The description of the traffic-and-routing parameters resource delivered with the system: its
// routing settings and ride-sharing topics (the traffic part is not written).
#include <ResourceWriter/TrafficWriter.h>

namespace resourcewriter {

// The text is input for TrafficFromJson, so each member name must exist in the field tables of
// TrafficWriter.cpp at the same nesting; one unknown name gets the whole description refused.
// Member order here does not reach the file, because the tables set it: ShowBubbleAlarm stands
// before PrioritySortAlarmDistance here, yet is field 5 and is written after field 4. The order
// inside arrays is kept, so profiles, criteria, steepness steps and topics come out as listed. A
// member removed here is left out of the file, with no default put in its place.
const std::string& ShippedTrafficJson()
{
    // Built once, on the first call. Everything up to the closing delimiter is JSON data, so a C++
    // comment added inside would break the parse. Kinds must match the tables: whole numbers from
    // 0 to 4294967295 for kU32, true or false for kBool. Arrays that belong together have equal
    // lengths, which the writer does not check: the bike's slopes, slopeSpeedFactors and
    // slopeHillPenalties hold 16 values each, the pedestrian's slopes and slopeSpeedFactors 19.
    // Slope 0 lines up with speed factor 1 in both, so a value inserted in one array needs a
    // partner in the others.
    static const std::string kJson = R"json({
  "routing": {
    "restrictedShortest": 100000,
    "restrictedFastest": 7200,
    "noRoutingShortest": 15000,
    "noRoutingFastest": 1800,
    "avoidedShortest": 20000,
    "avoidedFastest": 2700,
    "nttFromOutsideShortest": 800,
    "nttFromOutsideFastest": 50,
    "ferry": 900,
    "nttLeavingShortest": 200,
    "nttLeavingFastest": 20,
    "bike": {
      "generic": {
        "field1": 19,
        "pushSpeedFactor": 0.05,
        "laneFactor": 0.95,
        "laneMinorFactor": 0.9,
        "footwayFactor": 0.5,
        "class0Factor": 0.75,
        "class1Factor": 0.7,
        "class3Factor": 0.5,
        "class2WalkFactor": 1.0,
        "class4Factor": 0.55,
        "slopes": [-10, -8, -6.5, -5, -3, -1.5, 0, 1.5, 3, 5, 6.5, 8, 10, 11.5, 13, 15],
        "slopeSpeedFactors": [2.5, 2.25, 2, 1.7, 1.4, 1.2, 1, 0.95, 0.85, 0.75, 0.65, 0.55, 0.5, 0.45, 0.4, 0.3],
        "slopeHillPenalties": [1, 0.5, 0.1, 0.05, 0.025, 0, 0.05, 0.1, 0.15, 0.3, 0.6, 1.2, 2.5, 5, 7.5, 10],
        "fastRoadSpeedKmh": 55,
        "climb": {
          "criteria": [
            {"minLengthM": 15000, "minGradePercent": 8, "category": 0},
            {"minLengthM": 20000, "minGradePercent": 3, "category": 0},
            {"minLengthM": 5000, "minGradePercent": 12, "category": 0},
            {"minLengthM": 10000, "minGradePercent": 6, "category": 1},
            {"minLengthM": 5000, "minGradePercent": 8, "category": 1},
            {"minLengthM": 3000, "minGradePercent": 14, "category": 1},
            {"minLengthM": 10000, "minGradePercent": 3, "category": 2},
            {"minLengthM": 5000, "minGradePercent": 5, "category": 2},
            {"minLengthM": 1000, "minGradePercent": 14, "category": 2},
            {"minLengthM": 4000, "minGradePercent": 4, "category": 3},
            {"minLengthM": 3000, "minGradePercent": 6, "category": 3},
            {"minLengthM": 2000, "minGradePercent": 8, "category": 3},
            {"minLengthM": 1000, "minGradePercent": 12, "category": 3},
            {"minLengthM": 4000, "minGradePercent": 3, "category": 4},
            {"minLengthM": 2000, "minGradePercent": 6, "category": 4}
          ],
          "windowLengthM": 1000,
          "minGradePercent": 3,
          "minVariation": 8.0
        },
        "altLimits": {
          "maxPlateauCostSec": 3600,
          "maxUniqueLengthM": 50000,
          "maxCostIncreaseSec": 2700,
          "fastestCostDiffSec": 120,
          "shortestCostDiffM": 1000,
          "maxRouteLengthKm": 80
        },
        "maxDist": {"maxWaypointDistM": 2147483647, "maxWaypointDistDraftM": 40000},
        "defaultRiderMassKg": 80.0,
        "dragCoefficient": 1.15,
        "astarSpeedKmh": 15,
        "astarErrorPercent": 10
      },
      "profiles": [
        {
          "name": "EBP_Road",
          "defaultSpeedKmh": 25,
          "surfaceSpeedFactors": [1, 1, 0.9, 0.6, 0, 0, 0, 0],
          "bikeMassKg": 18.0,
          "rollingResistance": [0.003, 0.003, 0.0043, 0.0043, 0.0079, 0.0079, 0.0117, 0.0285, 0.0285],
          "onlineTuningValue": 400
        },
        {
          "name": "EBP_Cross",
          "defaultSpeedKmh": 20,
          "surfaceSpeedFactors": [1, 1, 1, 0.8, 0.7, 0.5, 0, 0],
          "bikeMassKg": 22.0,
          "rollingResistance": [0.003, 0.003, 0.0043, 0.0043, 0.0079, 0.0079, 0.0117, 0.0285, 0.0285],
          "onlineTuningValue": 200
        },
        {
          "name": "EBP_City",
          "defaultSpeedKmh": 19,
          "surfaceSpeedFactors": [1, 1, 1, 0.8, 0.5, 0, 0, 0],
          "bikeMassKg": 25.0,
          "rollingResistance": [0.003, 0.003, 0.0043, 0.0043, 0.0079, 0.0079, 0.0117, 0.0285, 0.0285],
          "onlineTuningValue": 60
        },
        {
          "name": "EBP_Mountain",
          "defaultSpeedKmh": 16,
          "surfaceSpeedFactors": [1, 1, 1, 1, 0.9, 0.8, 0.7, 0],
          "bikeMassKg": 27.0,
          "rollingResistance": [0.003, 0.003, 0.0043, 0.0043, 0.0079, 0.0079, 0.0117, 0.0285, 0.0285],
          "onlineTuningValue": 120,
          "laneFactor": 0.7,
          "laneMinorFactor": 0.6,
          "class0Factor": 0.5,
          "class1Factor": 0.4,
          "class3Factor": 1.6
        }
      ],
      "ebike": {
        "auxPowerDayW": 2.0,
        "auxPowerNightW": 6.0,
        "motorEfficiency": 0.45,
        "drivetrainEfficiency": 0.98,
        "type1EnergyReduction": 0.1
      }
    },
    "car": {
      "params": {
        "defaultSpeedKmh": 70,
        "climb": {
          "criteria": [
            {"minLengthM": 15000, "minGradePercent": 8, "category": 0},
            {"minLengthM": 20000, "minGradePercent": 3, "category": 0},
            {"minLengthM": 5000, "minGradePercent": 12, "category": 0},
            {"minLengthM": 10000, "minGradePercent": 6, "category": 1},
            {"minLengthM": 5000, "minGradePercent": 8, "category": 1},
            {"minLengthM": 3000, "minGradePercent": 14, "category": 1},
            {"minLengthM": 10000, "minGradePercent": 3, "category": 2},
            {"minLengthM": 5000, "minGradePercent": 5, "category": 2},
            {"minLengthM": 1000, "minGradePercent": 14, "category": 2},
            {"minLengthM": 4000, "minGradePercent": 4, "category": 3},
            {"minLengthM": 3000, "minGradePercent": 6, "category": 3},
            {"minLengthM": 2000, "minGradePercent": 8, "category": 3},
            {"minLengthM": 1000, "minGradePercent": 12, "category": 3},
            {"minLengthM": 4000, "minGradePercent": 3, "category": 4},
            {"minLengthM": 2000, "minGradePercent": 6, "category": 4}
          ],
          "windowLengthM": 1000,
          "minGradePercent": 3,
          "minVariation": 10.0
        },
        "altLimits": {
          "maxPlateauCostSec": 10800,
          "maxUniqueLengthM": 300000,
          "maxCostIncreaseSec": 5400,
          "fastestCostDiffSec": 300,
          "shortestCostDiffM": 5000,
          "maxRouteLengthKm": 500
        },
        "maxDist": {"maxWaypointDistM": 2147483647, "maxWaypointDistDraftM": 300000}
      }
    },
    "pedestrian": {
      "params": {
        "defaultSpeedKmh": 5,
        "stairsFactor": 0.75,
        "roadWalkFactor": 0.85,
        "climb": {
          "criteria": [
            {"minLengthM": 15000, "minGradePercent": 8, "category": 0},
            {"minLengthM": 20000, "minGradePercent": 3, "category": 0},
            {"minLengthM": 5000, "minGradePercent": 12, "category": 0},
            {"minLengthM": 10000, "minGradePercent": 6, "category": 1},
            {"minLengthM": 5000, "minGradePercent": 8, "category": 1},
            {"minLengthM": 3000, "minGradePercent": 14, "category": 1},
            {"minLengthM": 10000, "minGradePercent": 3, "category": 2},
            {"minLengthM": 5000, "minGradePercent": 5, "category": 2},
            {"minLengthM": 1000, "minGradePercent": 14, "category": 2},
            {"minLengthM": 4000, "minGradePercent": 4, "category": 3},
            {"minLengthM": 3000, "minGradePercent": 6, "category": 3},
            {"minLengthM": 2000, "minGradePercent": 8, "category": 3},
            {"minLengthM": 1000, "minGradePercent": 12, "category": 3},
            {"minLengthM": 4000, "minGradePercent": 3, "category": 4},
            {"minLengthM": 2000, "minGradePercent": 6, "category": 4}
          ],
          "windowLengthM": 1000,
          "minGradePercent": 3,
          "minVariation": 5.0
        },
        "altLimits": {
          "maxPlateauCostSec": 1800,
          "maxUniqueLengthM": 15000,
          "maxCostIncreaseSec": 1200,
          "fastestCostDiffSec": 120,
          "shortestCostDiffM": 500,
          "maxRouteLengthKm": 50
        },
        "maxDist": {"maxWaypointDistM": 2147483647, "maxWaypointDistDraftM": 20000},
        "slopes": [-119, -84, -58, -47, -36, -27, -18, -9, -5, 0, 2, 9, 18, 27, 36, 47, 58, 84, 119],
        "slopeSpeedFactors": [0.0222, 0.0758, 0.1877, 0.276, 0.4055, 0.5556, 0.7613, 1.0432, 1.2, 1, 0.94, 0.7352, 0.5365, 0.3915, 0.2857, 0.1944, 0.1323, 0.0533, 0.0156],
        "astarErrorPercent": 10
      }
    },
    "track": {
      "aroundPathRadius": 20,
      "aroundPathAngle": 45,
      "mergeDistance": 20,
      "trackFlag": false,
      "aroundPathFactor": 0.5,
      "aroundPathLimit": 30,
      "trimDistance": 2000,
      "splitGeometryA": 20,
      "splitGeometryB": 60,
      "splitGeometryC": 2000,
      "favLinkA": 160,
      "favLinkB": 60,
      "favLinkC": 30,
      "favLinkD": 1,
      "onlineTrackValue": 100,
      "splitLengthA": 40,
      "splitLengthB": 50
    },
    "thresholds": {
      "plateauCostPercent": 25,
      "uniqueLengthPercent": 30,
      "plateauKeepPercent": 70,
      "costIncreasePercent": 32
    },
    "navigation": {
      "DownloadDataAheadDistance": 3000,
      "AlongRouteRadius": 15,
      "AlarmCheckInterval": 500,
      "ShowBubbleAlarm": false,
      "PrioritySortAlarmDistance": 100,
      "TTSAnnounceMinTrafficDelay": 300,
      "MinSpeedForAlarms": 5,
      "MaxAlarmDistance": 5000,
      "WaypointDropRadius": 10000,
      "WaypointDropDistanceThreshold": 1.5,
      "WaypointDropMinDistance": 250,
      "RouteRedrawThresholdM": 20,
      "RouteRedrawThresholdSec": 5,
      "DominantRoadMinLengthPercent": 30,
      "TimeBeforeTurnPresentationSec": 15,
      "NewPositionFixMsec": 1000,
      "MidTurnReactionTimeSec": 30,
      "NearTurnReactionTimeSec": 6,
      "FarTurnReactionTimeSec": 300,
      "FarTurnReactionLowSpeedKmh": 80,
      "FarTurnReactionHighSpeedKmh": 130,
      "MaxFarTurnDistLevel1M": 700,
      "MaxFarTurnDistLevel2M": 1000,
      "MaxFarTurnDistLevel3M": 2000,
      "MaxMidTurnDistM": 550,
      "MaxMidTurnDistImperialM": 900,
      "NearTurnDistM": 80,
      "MaxNearTurnDistM": 100,
      "MinMidTurnDistM": 250,
      "MinNearTurnDistM": 40,
      "MinFarTurnDistM": 500,
      "HideNextPosTurnDistM": 20,
      "MaxMidTurnExitDistM": 1000,
      "MaxMidTurnExitImperialDistM": 1050,
      "PedestrianMidTurnDistM": 55,
      "PedestrianNearTurnDistM": 12,
      "BikeMidTurnDistM": 100,
      "BikeNearTurnDistM": 25,
      "DiscardNextPosTurnDistM": 25,
      "MidTurnSkipDistM": 200,
      "NearTurnSkipDistM": 20,
      "TurnSkipTimeSec": 10,
      "MotorwayExitDistM": 300,
      "MajorRoadExitDistM": 150,
      "ExitDistM": 50,
      "KeepDistM": 50,
      "MotorwayTurnConcatDistM": 1000,
      "MajorRoadTurnConcatDistM": 350,
      "RampTurnConcatDistM": 500,
      "TurnConcatDistM": 250,
      "ShortTurnConcatDistM": 125,
      "GpsSlowSpeedKmh": 15,
      "LaneShowReactionTimeSec": 30,
      "RecalcFastSpeedLimitKmh": 60,
      "RecalcFastReactionTimeSec": 5,
      "RecalcSlowReactionTimeSec": 2,
      "MaxUturnRecalc": 2,
      "MinUturnEnableTimeSec": 300,
      "MinUturnDistM": 15,
      "UturnDistSec": 200,
      "FollowRoadDistM": 5000,
      "DistErrorM": 100,
      "GroupWaypointsMinCount": 20
    },
    "pt": {
      "params": {
        "maxDist": {"maxWaypointDistM": 2147483647, "maxWaypointDistDraftM": 300000}
      }
    },
    "steepness": [
      {"bound": 5000, "distance": 150},
      {"bound": 10000, "distance": 300},
      {"bound": 50000, "distance": 600},
      {"bound": 130000, "distance": 900},
      {"bound": 2147483647, "distance": 1800}
    ],
    "environment": {
      "gravity": 9.80665,
      "seaLevelPressurePa": 101325.0,
      "gasConstant": 287.058,
      "frontalAreaM2": 0.55,
      "defaultTemperatureC": 20.0
    },
    "astarFastestSpeed": 120,
    "fallbackMultiplier": 2.0
  },
  "ridesharing": {
    "topics": [
      {
        "name": "ride_arbitration",
        "topic": "sandbox20230707/v1/ride_arbitration",
        "path": "/ride_arbitration",
        "level": 2
      },
      {
        "name": "ride_assign_driver",
        "topic": "sandbox20230707/v1/ride_assign_driver/%llu",
        "path": "/ride_assign_driver",
        "level": 2
      },
      {
        "name": "ride_assign_rider",
        "topic": "sandbox20230707/v1/ride_assign_rider/%llu",
        "path": "/ride_assign_rider",
        "level": 2
      },
      {
        "name": "driver_eta",
        "topic": "sandbox20230707/v1/driver_eta/%llu",
        "path": "/driver_eta",
        "level": 0
      },
      {
        "name": "set_driver_status",
        "topic": "sandbox20230707/v1/driver_status/%s/%llu",
        "path": "/driver_status",
        "level": 0
      },
      {
        "name": "get_driver_status",
        "topic": "sandbox20230707/v1/driver_status/%s/#",
        "path": "/driver_status",
        "level": 0
      },
      {
        "name": "ride_canceled_by_rider",
        "topic": "sandbox20230707/v1/ride_canceled_by_rider/%llu",
        "path": "/ride_canceled_by_rider",
        "level": 2
      },
      {
        "name": "ride_canceled_by_driver",
        "topic": "sandbox20230707/v1/ride_canceled_by_driver/%llu",
        "path": "/ride_canceled_by_driver",
        "level": 2
      },
      {
        "name": "pickup_rider",
        "topic": "sandbox20230707/v1/pickup_rider/%llu",
        "path": "/pickup_rider",
        "level": 2
      },
      {
        "name": "ride_finished",
        "topic": "sandbox20230707/v1/ride_finished/%llu",
        "path": "/ride_finished",
        "level": 2
      }
    ],
    "driversLowGeoIdLevel": 12,
    "driversHighGeoIdLevel": 9
  }
})json";
    // The reference stays valid until the program's static objects are destroyed, so callers may
    // keep it without copying the text.
    return kJson;
}

} // namespace resourcewriter
