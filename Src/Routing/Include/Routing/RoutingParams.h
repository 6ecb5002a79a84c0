#pragma once
// CRoutingParams: the one process-wide source of routing and navigation tuning, filled from the
// traffic-and-routing parameters resource by the first Instance() and read-only afterwards. It
// holds no data: every getter reads the routing record, which outlives the store objects, so
// every store, also one made again later, answers the same values.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>
#include <Routing/Helpers/TrafficAndRoutingParameters.h>
#include <Routing/RoutingParameters.h>

class CRoutingParams : public IRoutingParameters {
public:
    using TTopic = TRidesharingTopic;

    // The current store, made and loaded by the first call. The API thread and the routing
    // worker both ask, so the weak reference and the load run under one lock. Empty when memory
    // is short.
    static pz::shared_ptr<CRoutingParams> Instance();
    // Installs object as the current store (weakly) and runs the load.
    static void InitInstance(pz::shared_ptr<CRoutingParams> object);
    // The folder the resource is looked up in; empty (or null) means the platform's resource
    // lookup. Takes effect at the next load.
    static void SetResourceBasePath(const char16_t* folder);

    CRoutingParams() = default;
    // Clears only the weak reference: the record stays for the next store.
    ~CRoutingParams() override;
    CRoutingParams(const CRoutingParams&) = delete;
    CRoutingParams& operator=(const CRoutingParams&) = delete;

    // A kind other than 1, 2 and 4 asserts and answers 0xFFFFFFFF.
    uint32 GetPenaltyForEnteringRestrictedLinks(bool shortest, TRestriction kind) const override;
    uint32 GetPenaltyForEnteringNoThroughTrafficLinks(bool shortest, bool fromOutside) const override
    {
        return (fromOutside ? D().m_nttFromOutside : D().m_nttLeaving)[shortest ? 0 : 1];
    }
    uint32 GetPenaltyForEnteringFerryLinks() const override { return D().m_ferryPenalty; }
    uint32 GetAstarFastestSpeed() const override { return D().m_astarFastestSpeed; }
    float GetFallbackExtendedSearchMultiplier() const override { return D().m_fallbackMultiplier; }
    const TCarParams& GetCarParams() const override { return D().m_car; }
    const TBikeParams& GetBikeParams() const override { return D().m_bike; }
    const TEBikeParams& GetEBikeParams() const override { return D().m_ebike; }
    // The first profile of that id, else the built-in City profile.
    const TBikeProfileParams& GetBikeProfileParams(unsigned profileId) const override
    {
        for (const auto& profile : D().m_bikeProfiles)
            if (profile.first == profileId)
                return profile.second;
        return D().m_builtinCity;
    }
    const TPedestrianParams& GetPedestrianParams() const override { return D().m_pedestrian; }
    const TPTParams& GetPTParams() const override { return D().m_pt; }
    const TTrackParams& GetTrackParams() const override { return D().m_track; }
    const TAlternativeThresholds& GetAlternativeThresholds() const override { return D().m_altThresholds; }
    const TEnvironmentParams& GetEnvParams() const override { return D().m_env; }

    // Navigation, alarms, turn announcements, waypoints and route drawing (units in the names).
#define QOR_NAVIGATION_GETTER(type, name, field, initial)                                          \
    type Get##name() const { return D().m_nav.m_##name; }
    QOR_NAVIGATION_PARAMS(QOR_NAVIGATION_GETTER)
#undef QOR_NAVIGATION_GETTER

    // (ascending upper bound m, averaging distance m) pairs.
    const pz::vector<pz::pair<uint32, uint32>>& GetSteepnessAvgDistanceIntervals() const
    {
        return D().m_steepnessIntervals;
    }
    const pz::map<pz::StringA, TTopic>& GetRidesharingTopics() const { return D().m_topics; }
    // The topic stored under exactly that name, or null.
    const TTopic* GetRidesharingTopic(const char* name) const;
    uint32 GetDriversLowGeoIdLevel() const { return D().m_driversLowGeoIdLevel; }
    uint32 GetDriversHighGeoIdLevel() const { return D().m_driversHighGeoIdLevel; }

    // Test seams: replace a value for every store until the next load. Call them while no other
    // thread reads the value.
    void SetAlongRouteRadius(uint32 metres);
    void SetTrackParams(const TTrackParams& params);
    void SetDominantRoadMinLengthPercent(uint32 percent);
    void SetDownloadDataAheadDistance(uint32 metres);

private:
    // Set once a store exists: Instance() makes the record before it hands out a store.
    static const TRoutingParamsData& D() { return *TrafficAndRoutingParams::RoutingParams(); }
};
