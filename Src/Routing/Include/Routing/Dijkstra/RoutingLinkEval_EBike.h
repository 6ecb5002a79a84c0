#pragma once
// The electric-bicycle evaluator: the bicycle's rules and speeds, priced by the battery energy a
// physical model gives for each link, in 1/500 Wh.
#include <Platform/Math/Vectors/Vector2.h>
#include <Routing/Dijkstra/RoutingLinkEval_Bike.h>

// The energy drawn from the battery for riding a link: grade, rolling and air resistance over the
// drive's efficiency, plus the rider's auxiliary power by day or at night. The air's pressure
// and temperature come from the side's waypoint; day or night is decided once per side.
class EBikeEnergyCalculator : public pzAlloc {
public:
    // The temperature of a waypoint that has none.
    static constexpr float kDefaultTemperatureC = 20.0f;

    EBikeEnergyCalculator(const IRoutingParameters& params, const IRoutePreferencesData& prefs,
                          const CRouteWaypoint& start, const CRouteWaypoint& destination, unsigned sampleDistM);

    // side: true the forward search from the start, false the backward one from the destination.
    float GetEnergyForLinkWH(float speedKmh, const DBReader::TLinkRoutingData& link, bool dir, bool side) const;
    // Rolling distanceM on surface class 0 with no grade, air or auxiliary power.
    float GetRefEnergy(unsigned distanceM, float speedMps) const;
    // Grade and rolling force of the link.
    float GetForceStatic(const DBReader::TLinkRoutingData& link, bool dir) const;
    // Air resistance at the link's first sample (sea level without samples).
    float GetForceDynamic(float speedMps, const DBReader::TLinkRoutingData& link, bool dir, bool side) const;
    // Linear below 1500 m, the barometric power law above; a nearby altitude of the same side's
    // temperature answers from a one-entry cache.
    float GetAmbientPressurePA(float altitudeM, bool side) const;
    // The energy of a flat stretch of lengthM of the link's kind, priced at speedKmh.
    float GetFlatEnergyWH(float speedKmh, float lengthM, const DBReader::TLinkRoutingData& link, bool dir,
                          bool side) const;

    float GetWeightN() const { return m_weightN; }
    float GetRollForce(unsigned surface) const { return m_rollForces.empty() ? 0.0f : m_rollForces[surface < m_rollForces.size() ? surface : 0]; }
    float GetPowerFactor() const { return m_powerFactor; }
    float GetTemperatureC(bool side) const { return side ? m_tempStartC : m_tempDestC; }
    // Whether the side was decided by day; false until decided.
    bool IsDay(bool side) const { return m_isDay[side ? 1 : 0]; }

private:
    float Energy(float speedKmh, float lengthM, float deltaH, const float* firstSample,
                 const DBReader::TLinkRoutingData& link, bool dir, bool side) const;
    float GradeForce(const DBReader::TLinkRoutingData& link, bool dir) const;
    float DragForce(float speedMps, float pressurePa, bool side) const;
    float AuxPower(const DBReader::TLinkRoutingData& link, bool dir, bool side) const;

    float m_dragArea = 0.0f;
    float m_weightN = 0.0f;
    pz::vector<float> m_rollForces;
    float m_auxDayW = 0.0f;
    float m_auxNightW = 0.0f;
    float m_powerFactor = 0.0f;
    float m_tempDestC = kDefaultTemperatureC;
    float m_tempStartC = kDefaultTemperatureC;
    float m_airDivDest = 0.0f;
    float m_airDivStart = 0.0f;
    float m_seaLevelPa = 0.0f;
    mutable bool m_isDay[2] = {false, false};
    mutable bool m_dayKnown[2] = {false, false};
    // Keyed on altitude and the temperature it was computed with: the power law depends on both.
    mutable float m_cachedPressurePa = 0.0f;
    mutable float m_cachedAltitudeM = -1000.0f;
    mutable float m_cachedTemperatureC = 0.0f;
};

class CElectricBikeRoutingLinkEval : public CBikeRoutingLinkEval {
public:
    ~CElectricBikeRoutingLinkEval() override;

    float GetLinkSpeedKmH(const TLinkRoutingData& link, bool dir) const override;
    unsigned GetLinkCost(const TLinkRoutingData& link, bool dir, bool side,
                         const ICostListener& listener) const override;
    // The energy of riding the distance form of the penalty on a flat stretch like the link priced
    // last; 0 before any.
    unsigned GetConnectionPenalty_ToNoThroughTraffic(bool entering) const override;
    // Rolling energy of 2000 m.
    unsigned GetUTurnPenalty() const override;
    unsigned GetAstarCost(unsigned distanceM) const override;
    // Whole Wh to 1/500 Wh and back.
    unsigned UpdateCostWithResolution(unsigned value, bool toInternal) const override
    {
        return toInternal ? value * 500u : value / 500u;
    }
    bool SetInfo(const CRouteWaypoint& start, const CRouteWaypoint& destination, const IRoutePreferencesData* prefs,
                 const DBReader::CMapBaseValues* mapValues, ITrafficHelper* traffic, IUserRoadblocks* roadblocks,
                 CRoutingCDMEval* cdmEval, bool closuresAsRoadblocks) override;
    // The bicycle's speeds without street classes, lanes or slopes: the grade enters the energy.
    float GetLinkCostSpeedF(const TLinkRoutingData& link, bool dir) const override;

    const EBikeEnergyCalculator* GetEnergyCalculator() const { return m_energyCalc; }

protected:
    // Energy x 500, rounded; road types 25 and 26 cost nothing and a link without a speed is closed.
    unsigned EnergyCost(float speedKmh, float lengthM, const TLinkRoutingData& link, bool dir, bool side,
                        bool flat) const;
    // The rolling energy of distanceM at the A* speed, in 1/500 Wh.
    unsigned RollingCost(unsigned distanceM) const;

    EBikeEnergyCalculator* m_energyCalc = nullptr;
    mutable const TLinkRoutingData* m_lastLink = nullptr;
    mutable bool m_lastDir = true;
    mutable bool m_lastSide = false;
    float m_astarSpeedMps = 0.0f;
};
