#pragma once
// The tuning values the graph search and the link evaluators read: entry penalties, the A* speed,
// the fallback multiplier and one record per transport mode, with the over-track, alternative and
// environment records. CDefRoutingParams holds the built-in defaults, the parameter store the
// values of the traffic-and-routing parameters resource. The comment numbers on the fields are
// the resource's field numbers. Speeds km/h, distances m, times s, grades %, masses kg.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class IRoutingParameters : public pzAlloc {
public:
    // The kind of access restriction of a link being entered, as the link evaluator reports it;
    // the search asks for these only.
    enum TRestriction : uint32 {
        eRestrictionAvoided = 1,
        eRestrictionNoRouting = 2,
        eRestrictionRestricted = 4,
    };

    struct TClimbCategParams {
        struct TCriterion {
            uint32 m_minLengthM = 0;      // 1
            uint32 m_minGradePercent = 0; // 2
            uint32 m_category = 0;        // 3
        };
        // Sorted by m_category; a section takes the first criterion its length and grade reach.
        pz::deque<TCriterion> m_criteria; // 1 (repeated)
        uint32 m_windowLengthM = 0;       // 2
        uint32 m_minGradePercent = 0;     // 3
        float m_minVariation = 0.0f;      // 4: the terrain profile's default minimum variation
    };

    struct TAlternativeLimits {
        uint32 m_maxPlateauCostSec = 0;  // 1
        uint32 m_maxUniqueLengthM = 0;   // 2
        uint32 m_maxCostIncreaseSec = 0; // 3
        uint32 m_fastestCostDiffSec = 0; // 4
        uint32 m_shortestCostDiffM = 0;  // 5
        uint32 m_maxRouteLengthKm = 0;   // 6: longer segments get no alternatives
    };

    struct TAlternativeThresholds {
        uint32 m_plateauCostPercent = 0;  // 1
        uint32 m_uniqueLengthPercent = 0; // 2
        uint32 m_plateauKeepPercent = 0;  // 3
        uint32 m_costIncreasePercent = 0; // 4
    };

    // Straight-line limits between consecutive waypoints; 0 refuses every request of the mode.
    struct TMaxDistConstraint {
        uint32 m_maxWaypointDistM = 0;      // 1: full results
        uint32 m_maxWaypointDistDraftM = 0; // 2: draft results
    };

    struct TCarParams {
        uint32 m_defaultSpeedKmh = 0;   // 1
        TClimbCategParams m_climb;      // 2
        TAlternativeLimits m_altLimits; // 3
        TMaxDistConstraint m_maxDist;   // 4
    };

    struct TBikeParams {
        float m_pushSpeedFactor = 0.0f;  // 2
        float m_footwayFactor = 0.0f;    // 5
        float m_class2WalkFactor = 0.0f; // 9
        float m_class4Factor = 0.0f;     // 10
        // Grade i of m_slopes owns entry i of the other two; a reader stops at the shortest.
        pz::vector<float> m_slopes;             // 11
        pz::vector<float> m_slopeSpeedFactors;  // 12
        pz::vector<float> m_slopeHillPenalties; // 13
        uint32 m_fastRoadSpeedKmh = 0;          // 14
        TClimbCategParams m_climb;              // 15
        TAlternativeLimits m_altLimits;         // 16
        TMaxDistConstraint m_maxDist;           // 17
        float m_defaultRiderMassKg = 0.0f;      // 18
        float m_dragCoefficient = 0.0f;         // 19
        uint32 m_astarSpeedKmh = 0;             // 20
        uint32 m_astarErrorPercent = 0;         // 21
    };

    struct TEBikeParams {
        float m_auxPowerDayW = 0.0f;          // 1
        float m_auxPowerNightW = 0.0f;        // 2
        float m_motorEfficiency = 0.0f;       // 3
        float m_drivetrainEfficiency = 0.0f;  // 4
        float m_type1EnergyReduction = 0.0f;  // 5
    };

    // One bicycle profile: 0 Road, 1 Cross, 2 City, 3 Mountain.
    struct TBikeProfileParams {
        uint32 m_defaultSpeedKmh = 0;            // 2
        float m_bikeMassKg = 0.0f;               // 4
        pz::vector<float> m_surfaceSpeedFactors; // 3: per surface class 0..7; 0 pushes the bicycle
        pz::vector<float> m_rollingResistance;   // 5: per surface class 0..8
        uint32 m_onlineTuningValue = 0;          // 6
        float m_laneFactor = 0.0f;               // 7
        float m_laneMinorFactor = 0.0f;          // 8
        float m_class0Factor = 0.0f;             // 9
        float m_class1Factor = 0.0f;             // 10
        float m_class3Factor = 0.0f;             // 11

        TBikeProfileParams() = default;
        // Vectors of exactly the source's element counts, whatever room the source had spare.
        TBikeProfileParams(const TBikeProfileParams&) = default;
        TBikeProfileParams(TBikeProfileParams&&) noexcept = default;
        TBikeProfileParams& operator=(const TBikeProfileParams&) = default;
        TBikeProfileParams& operator=(TBikeProfileParams&&) noexcept = default;
    };

    struct TPedestrianParams {
        uint32 m_defaultSpeedKmh = 0;           // 1
        float m_stairsFactor = 0.0f;            // 2
        float m_roadWalkFactor = 0.0f;          // 3
        pz::vector<float> m_slopes;             // 7
        pz::vector<float> m_slopeSpeedFactors;  // 8
        TClimbCategParams m_climb;              // 4
        TAlternativeLimits m_altLimits;         // 5
        TMaxDistConstraint m_maxDist;           // 6
        uint32 m_astarErrorPercent = 0;         // 9
    };

    struct TPTParams {
        TMaxDistConstraint m_maxDist; // 1
    };

    // Over-track routing and track handling; each value means what its consumer makes of it.
    // The initial values are the built-in defaults, so that a lone record is usable.
    struct TTrackParams {
        uint32 m_aroundPathRadius = 20;   // 1
        uint32 m_aroundPathAngle = 45;    // 2
        float m_aroundPathFactor = 0.5f;  // 6
        bool m_trackFlag = false;         // 5: decoded, read by nothing
        uint32 m_aroundPathLimit = 25;    // 7
        uint32 m_mergeDistance = 25;      // 4
        uint32 m_trimDistance = 2100;     // 8
        uint32 m_splitGeometryA = 20;     // 9: metres between samples of a long leg
        uint32 m_splitGeometryB = 60;     // 10: metres a loop must run before it counts
        uint32 m_splitGeometryC = 2000;   // 11: metres of track grouped under one box
        uint32 m_favLinkA = 160;          // 12
        uint32 m_favLinkB = 60;           // 13
        uint32 m_favLinkC = 30;           // 14
        uint32 m_favLinkD = 1;            // 15
        uint32 m_onlineTrackValue = 100;  // 16
        uint32 m_splitLengthA = 40;       // 18: pieces a track split by length aims at
        uint32 m_splitLengthB = 50;       // 19: metres, the shortest such piece
    };

    struct TEnvironmentParams {
        float m_gravity = 0.0f;             // 1: m/s²
        float m_seaLevelPressurePa = 0.0f;  // 2
        float m_gasConstant = 0.0f;         // 3: J/(kg·K), dry air
        float m_frontalAreaM2 = 0.0f;       // 4
        float m_defaultTemperatureC = 0.0f; // 5: only forwarded to the online service
    };

    virtual ~IRoutingParameters() = default;

    // shortest: the caller's costs are metres, else seconds. A kind other than 1, 2 and 4 is a
    // programming error answered with 0xFFFFFFFF.
    virtual uint32 GetPenaltyForEnteringRestrictedLinks(bool shortest, TRestriction kind) const = 0;
    // fromOutside: the route comes to the area from a link outside it (else it leaves it).
    virtual uint32 GetPenaltyForEnteringNoThroughTrafficLinks(bool shortest, bool fromOutside) const = 0;
    virtual uint32 GetPenaltyForEnteringFerryLinks() const = 0;
    // km/h of the A* estimate of fastest car routes.
    virtual uint32 GetAstarFastestSpeed() const = 0;
    virtual float GetFallbackExtendedSearchMultiplier() const = 0;
    // The references live as long as this object.
    virtual const TCarParams& GetCarParams() const = 0;
    virtual const TBikeParams& GetBikeParams() const = 0;
    virtual const TEBikeParams& GetEBikeParams() const = 0;
    // An unknown id answers with the City profile.
    virtual const TBikeProfileParams& GetBikeProfileParams(unsigned profileId) const = 0;
    virtual const TPedestrianParams& GetPedestrianParams() const = 0;
    virtual const TPTParams& GetPTParams() const = 0;
    virtual const TTrackParams& GetTrackParams() const = 0;
    virtual const TAlternativeThresholds& GetAlternativeThresholds() const = 0;
    virtual const TEnvironmentParams& GetEnvParams() const = 0;
};
