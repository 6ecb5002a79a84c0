#pragma once
// The walking evaluator and the base it shares with the cyclists: travel time in 1/16 s, turned
// from flat time into slope-dependent time by the link's elevation samples.
#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/RoutingLinkEval.h>

// Link attribute bits the walking and cycling evaluators read.
enum : uint32 {
    kLinkNoPedestrian = 0x00000008,
    kLinkNoBicycle = 0x00000020,
    kLinkWalkFullSpeed = 0x00000010,
    kLinkBikeLane = 0x00000040,
    kLinkPushBike = 0x80000000,
    // Closed to walkers and cyclists: no-through-traffic and destination only alike.
    kLinkNoWalkRouting = 0x40000000,
};

// Road types the walking and cycling evaluators know by number.
enum : uint8 {
    kRoadTypeFootway = 14,
    kRoadTypePedestrianZone = 19,
    kRoadTypeCycleway = 20,
    kRoadTypeStairs = 22,
    kRoadTypeFerry = 25,
    // Priced at no energy like ferries; the map gives it its meaning.
    kRoadTypeNoEnergy = 26,
};

class CRoutingLinkEvalWithElevation : public CRoutingLinkEval {
public:
    // A priced cost the search never expands: a link without a speed.
    static constexpr unsigned kClosedCost = 0x7FFFFF;

    // Each priced link's speed feeds the conditional manoeuvres' average speed.
    bool PricingLeavesState() const override { return true; }

    // The time of the link over its samples, in 1/16 s; speedKmh is the flat speed. Beyond the
    // table's ends the end factor applies, scaled by end grade / grade when extrapolating.
    unsigned AdjustCostWithElevation(const TLinkRoutingData& link, bool forward, float speedKmh,
                                     const pz::vector<float>& slopes, bool extrapolate) const;
    // The mean speed over the samples from raw speed factors per grade (no extrapolation).
    float AdjustSpeedWithElevation(const TLinkRoutingData& link, bool forward, float speedKmh,
                                   const pz::vector<float>& slopes, const pz::vector<float>& speedFactors) const;

    // x >= 0 rounded half away from zero, held to 32 bits; 0 for anything else.
    static unsigned RoundCost(double x);

    const pz::vector<float>& GetSlopeFactorTable() const { return m_slopeFactorTable; }
    uint32 GetElevSampleDistM() const { return m_elevSampleDistM; }

protected:
    // Whether the samples can shape the cost: two or more, a known spacing and a length.
    bool HasElevationProfile(const TLinkRoutingData& link) const
    {
        return link.pElvSamples && link.unElvSampleCount > 1 && m_elevSampleDistM > 0 && link.unLength > 0;
    }
    // round(length x 16 x 3.6 / speed) in single precision; kClosedCost without a speed.
    static unsigned FlatCost(uint32 lengthM, float speedKmh);
    // Factor i = factors[i] / ((penalties[i] x hill + 1) x 3.6), no penalty without penalties;
    // the widths from slopes. Kept once built. Reads no vector past the shortest.
    void BuildSlopeTables(const pz::vector<float>& slopes, const pz::vector<float>& factors,
                          const pz::vector<float>* hillPenalties, float hill);
    // The length of the next segment of the walk over the samples, taken from remaining metres.
    // The last sample lies at the link's end: its segment is whatever is left, so that a record
    // with fewer samples than its length holds leaves no part of the link unpriced.
    uint32 NextSegment(uint32& remaining, bool last) const
    {
        const uint32 l = !last && m_elevSampleDistM < remaining ? m_elevSampleDistM : remaining;
        remaining -= l;
        return l;
    }
    // The first of the n ascending grades not below g, n when none: a binary search without
    // branches, since the grades of successive segments jump across the table.
    static size_t GradeIndex(const float* slopes, size_t n, float g)
    {
        if (n == 0)
            return 0;
        const float* base = slopes;
        while (n > 1) {
            const size_t half = n / 2;
            base = base[half] < g ? base + half : base;
            n -= half;
        }
        return size_t(base - slopes) + (*base < g ? 1 : 0);
    }
    // The routing parameters and the shared masks; false without parameters.
    bool BindRequest(const IRoutePreferencesData* prefs, uint32 restrictedMask);
    // When a user roadblock covers the link: marks it and sets cost to its penalty x 16.
    bool UserRoadblockCost(const TLinkRoutingData& link, bool dir, const ICostListener& listener, unsigned mode,
                           unsigned& cost) const;
    // The speed of the link for the direction as the map gives it.
    static float MapSpeed(const TLinkRoutingData& link, bool dir)
    {
        return float(dir ? link.nbSpeed : link.nbSpeedReverse);
    }
    static uint32 TileOf(const TLinkRoutingData& link) { return uint32(link.ullLinkId >> 32); }

    pz::vector<float> m_slopeFactorTable;
    pz::vector<float> m_slopeInvWidths;
    uint32 m_elevSampleDistM = 0;
};

class CPedestrianRoutingLinkEval : public CNoThroughTrafficRoutingLinkEval<CRoutingLinkEvalWithElevation> {
public:
    ~CPedestrianRoutingLinkEval() override = default;

    bool LinkEntranceIsRestricted(bool, const TLinkRoutingData&, bool) const override { return false; }
    // The ferry's speed or the walking speed, through the slopes; no road factors.
    float GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const override;
    unsigned GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                         const ICostListener& listener) const override;
    // Ferry boarding only: walkers turn for free.
    unsigned GetConnectionPenalty_ConnectFromLink(bool side, const DBReader::TLinkConnectedLinks& conn,
                                                  bool settledIsFerry, bool nextIsFerry) const override;
    unsigned GetConnectionPenalty_ToNoThroughTraffic(bool entering) const override;
    // Walkers know no travel directions.
    int GetCDMDirection(const TLinkRoutingData&) const override { return 0; }
    bool GetAllowedVisit(bool side, const TLinkRoutingData& link, int& visitFirst, int& visitSecond) const override;
    unsigned GetUTurnPenalty() const override;
    unsigned GetAstarCost(unsigned distanceM) const override;
    bool UseRestrictionsAndCDMs() const override { return false; }
    bool SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination, const IRoutePreferencesData* prefs,
                 const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic, IUserRoadblocks* roadblocks,
                 CRoutingCDMEval* cdmEval, bool closuresAsRoadblocks) override;
    // Walkers price with float speeds only: asserts and answers 0.
    unsigned GetLinkCostSpeedI(const TLinkRoutingData& link, bool dir) const override;
    float GetLinkCostSpeedF(const TLinkRoutingData& link, bool dir) const override;

    bool GetConstantSpeed() const { return m_constantSpeed; }

protected:
    const IRoutingParameters::TPedestrianParams* m_pedParams = nullptr;
    bool m_constantSpeed = false;
    double m_astarSpeedMps = 0.0;
};

// Shared by the walking and cycling families: round(distance / speed) whole seconds x 16; 0
// without a speed, which bounds nothing.
unsigned RoundedSecondsCost(double distanceM, double speedMps);
