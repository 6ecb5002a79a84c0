#pragma once
// The built-in routing parameters: an immutable object holding the defaults of every record,
// the fallback of the parameter store and the parameters of requests that bring none. One object
// is shared by all users while any of them keeps it (Shared); once the last user lets it go, the
// next one to ask makes a new one. Every member is zero before the constructor fills it, so a
// field no default names reads 0.
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/Utils/System.h>
#include <Routing/RoutingParameters.h>

#include <initializer_list>
#include <mutex>

class CDefRoutingParams : public IRoutingParameters {
public:
    // Bicycle profile ids.
    enum : unsigned { eBikeRoad = 0, eBikeCross = 1, eBikeCity = 2, eBikeMountain = 3 };

    // Every record filled with its defaults; nothing changes afterwards.
    CDefRoutingParams();
    ~CDefRoutingParams() override = default;
    CDefRoutingParams(const CDefRoutingParams&) = delete;
    CDefRoutingParams& operator=(const CDefRoutingParams&) = delete;

    // The object every user shares: the live one, or a new one when none is alive any more.
    // Empty when memory is short, also for any list of rows. The API thread and the routing
    // worker both ask, so the weak reference is only read or replaced under one lock.
    static pz::shared_ptr<CDefRoutingParams> Shared();

    // Restricted (4): 100000 m or 7200 s; no routing (2): 15000 or 1800; avoided (1): 20000 or
    // 2700. Any other kind asserts and answers 0xFFFFFFFF.
    uint32 GetPenaltyForEnteringRestrictedLinks(bool shortest, TRestriction kind) const override;
    // Coming from outside: 800 m or 50 s; leaving: 200 or 20.
    uint32 GetPenaltyForEnteringNoThroughTrafficLinks(bool shortest, bool fromOutside) const override;
    // 900.
    uint32 GetPenaltyForEnteringFerryLinks() const override;
    // 120 km/h.
    uint32 GetAstarFastestSpeed() const override;
    // 2.0.
    float GetFallbackExtendedSearchMultiplier() const override;
    // 70 km/h, climbs at minimum variation 10, alternatives 10800/300000/5400/300/5000/500, no
    // waypoint distance allowed (the store replaces it before use).
    const TCarParams& GetCarParams() const override;
    // 16 grades from -10 % to 15 % with their speed factors and hill penalties; A* at 15 km/h.
    const TBikeParams& GetBikeParams() const override;
    // 2 W by day, 6 W at night, motor 0.45, drivetrain 0.98, type 1 saving 0.1.
    const TEBikeParams& GetEBikeParams() const override;
    // The profile of that id; any other id gives City.
    const TBikeProfileParams& GetBikeProfileParams(unsigned profileId) const override;
    // 5 km/h, 20 grades (the tangents of 5 to 60 degrees either way, with -5, 0 and 2 %).
    const TPedestrianParams& GetPedestrianParams() const override;
    // No waypoint distance allowed.
    const TPTParams& GetPTParams() const override;
    // The record's own initial values.
    const TTrackParams& GetTrackParams() const override;
    // 25, 30, 70, 25 percent.
    const TAlternativeThresholds& GetAlternativeThresholds() const override;
    // Standard gravity, sea-level pressure and dry air; 0.55 m² frontal area, 20 °C.
    const TEnvironmentParams& GetEnvParams() const override;

private:
    // The climb categories shared by car, bicycle and pedestrian, at the mode's minimum variation.
    static void FillClimb(TClimbCategParams& climb, float minVariation);
    static void FillLimits(TAlternativeLimits& limits, std::initializer_list<uint32> values);
    // One built-in bicycle profile; factors are lane, lane minor, class 0, class 1 and class 3.
    static void FillProfile(TBikeProfileParams& profile, uint32 speedKmh, float massKg,
                            std::initializer_list<float> surfaceFactors, uint32 tuning,
                            std::initializer_list<float> factors);

    TCarParams m_car;
    TBikeParams m_bike;
    TEBikeParams m_ebike;
    // Ids 0, 1, 2, 3 in this order.
    pz::pair<unsigned, TBikeProfileParams> m_bikeProfiles[4];
    TPedestrianParams m_pedestrian;
    TPTParams m_pt;
    TTrackParams m_track;
    TEnvironmentParams m_env;
    TAlternativeThresholds m_altThresholds;

    static std::recursive_mutex s_defLock;
    // Guarded by s_defLock.
    static pz::weak_ptr<CDefRoutingParams> _DefRoutingParams;
};

// The getters are inline: the search and the evaluators ask them for every link, and the
// object never changes once made.

inline uint32 CDefRoutingParams::GetPenaltyForEnteringNoThroughTrafficLinks(bool shortest, bool fromOutside) const
{
    if (fromOutside)
        return shortest ? 800 : 50;
    return shortest ? 200 : 20;
}

inline uint32 CDefRoutingParams::GetPenaltyForEnteringFerryLinks() const
{
    return 900;
}

inline uint32 CDefRoutingParams::GetAstarFastestSpeed() const
{
    return 120;
}

inline float CDefRoutingParams::GetFallbackExtendedSearchMultiplier() const
{
    return 2.0f;
}

inline const IRoutingParameters::TCarParams& CDefRoutingParams::GetCarParams() const
{
    return m_car;
}

inline const IRoutingParameters::TBikeParams& CDefRoutingParams::GetBikeParams() const
{
    return m_bike;
}

inline const IRoutingParameters::TEBikeParams& CDefRoutingParams::GetEBikeParams() const
{
    return m_ebike;
}

inline const IRoutingParameters::TBikeProfileParams& CDefRoutingParams::GetBikeProfileParams(unsigned profileId) const
{
    for (const auto& profile : m_bikeProfiles)
        if (profile.first == profileId)
            return profile.second;
    return m_bikeProfiles[eBikeCity].second;
}

inline const IRoutingParameters::TPedestrianParams& CDefRoutingParams::GetPedestrianParams() const
{
    return m_pedestrian;
}

inline const IRoutingParameters::TPTParams& CDefRoutingParams::GetPTParams() const
{
    return m_pt;
}

inline const IRoutingParameters::TTrackParams& CDefRoutingParams::GetTrackParams() const
{
    return m_track;
}

inline const IRoutingParameters::TAlternativeThresholds& CDefRoutingParams::GetAlternativeThresholds() const
{
    return m_altThresholds;
}

inline const IRoutingParameters::TEnvironmentParams& CDefRoutingParams::GetEnvParams() const
{
    return m_env;
}

// Last in this file: its assertion reports this file and line, which logs are matched against.
inline uint32 CDefRoutingParams::GetPenaltyForEnteringRestrictedLinks(bool shortest, TRestriction kind) const
{
    switch (kind) {
    case eRestrictionRestricted:
        return shortest ? 100000 : 7200;
    case eRestrictionNoRouting:
        return shortest ? 15000 : 1800;
    case eRestrictionAvoided:
        return shortest ? 20000 : 2700;
    }
    PZ_ASSERT(false);
    return 0xFFFFFFFF;
}
