/*
 * Implements the public route preferences interface with fixed answers, so that code taking such
 * preferences can run without a real set behind it. Getters answer with constants, apart from
 * three that read the public fields for transport mode, traffic and heading, and those that hand
 * out private default-constructed profiles and lists. Setters drop their arguments, so a value set
 * through the interface is not seen by the matching getter. A test changes an answer by writing a
 * public field before the query, or by overriding the getter in a derived class.
 */
#pragma once
// Public route preferences with plain defaults, for the routing tests, fuzz targets and benchmarks.
#include <API/RoutePreferences.h>
#include <API/Time.h>
#include <Engine/ApiImpl/ListImpl.h>

#include <utility>

namespace qortest {

// Public preferences that ask for nothing: a car's fastest route, no traffic, no heading, no
// time. Setters keep nothing; a test sets the few fields its case turns on, or overrides.
class NeutralRoutePreferences : public qor::IRoutePreferences {
public:
    // Copies nothing from the source and returns 0 all the same, so after the call this object
    // still answers from its own fields.
    int Assign(const qor::IRoutePreferences&) override { return 0; }
    bool GetAvoidMotorways() const override { return false; }
    void SetAvoidMotorways(bool) override {}
    bool GetAvoidTollRoads() const override { return false; }
    void SetAvoidTollRoads(bool) override {}
    bool GetAvoidFerries() const override { return false; }
    void SetAvoidFerries(bool) override {}
    bool GetAvoidTurnAroundInstruction() const override { return false; }
    void SetAvoidTurnAroundInstruction(bool) override {}
    bool GetAvoidUnpavedRoads() const override { return false; }
    void SetAvoidUnpavedRoads(bool) override {}
    bool GetAvoidCarpoolLanes() const override { return false; }
    void SetAvoidCarpoolLanes(bool) override {}
    int GetRouteResultType() const override { return 0; }
    int GetRouteType() const override { return 0; }
    void SetRouteType(qor::ERouteType) override {}
    // Follows the public field, not the setter below: after SetTransportMode with another mode
    // this still returns what the field holds.
    qor::ERouteTransportMode GetTransportMode() const override { return transportMode; }
    void SetTransportMode(qor::ERouteTransportMode) override {}
    qor::EPTAlgorithmType GetAlgorithmType() const override { return qor::EPTAlgorithmType_Departure; }
    void SetAlgorithmType(qor::EPTAlgorithmType) override {}
    qor::EPTSortingStrategy GetSortingStrategy() const override { return qor::EPTSortingStrategy_BestTime; }
    void SetSortingStrategy(qor::EPTSortingStrategy) override {}
    // The answer goes out through the caller's object, so it is reset rather than left alone; a
    // reused time would otherwise keep its earlier value.
    void GetTimestamp(qor::ITime& out) const override { out.Reset(); }
    void SetTimestamp(const qor::ITime&) override {}
    void SetAutomaticTimestamp() override {}
    bool GetUseWheelchair() const override { return false; }
    void SetUseWheelchair(bool) override {}
    bool GetUseBikes() const override { return false; }
    void SetUseBikes(bool) override {}
    unsigned int GetMinimumTransferTimeInMinutes() const override { return 0; }
    void SetMinimumTransferTimeInMinutes(unsigned int) override {}
    unsigned int GetMaximumTransferTimeInMinutes() const override { return 0; }
    void SetMaximumTransferTimeInMinutes(unsigned int) override {}
    unsigned int GetMaximumWalkDistance() const override { return 0; }
    void SetMaximumWalkDistance(unsigned int) override {}
    bool GetUseTraffic() const override { return useTraffic; }
    // Independent of useTraffic: a test that turns traffic on still gets 0 here unless it
    // overrides this getter too.
    int GetAvoidTraffic() const override { return 0; }
    void SetUseTraffic(bool) override {}
    void SetAvoidTraffic(qor::ETrafficAvoidance) override {}
    bool GetAlternativeRoutesBalancedSorting() const override { return false; }
    void SetAlternativeRoutesBalancedSorting(bool) override {}
    int GetRouteTypePreferences() const override { return 0; }
    void SetRouteTypePreferences(int) override {}
    // Returns a reference, so the list has to be a member; a list built here would be gone before
    // the caller read it. The reference is valid as long as this object lives.
    const qor::IList<int>& GetRouteGroupIdsEarlierLater() const override { return m_groupIds; }
    void SetRouteGroupIdsEarlierLater(const qor::IList<int>&) override {}
    void SetBuildTerrainProfile(bool, float) override {}
    bool GetBuildTerrainProfile() const override { return false; }
    float GetBuildTerrainProfileMinVariation() const override { return 0.0f; }
    unsigned int GetBikeProfile() const override { return 0; }
    const qor::ElectricBikeProfile& GetEBikeProfile() const override { return m_eBike; }
    // A copy of the same member that GetEBikeProfile refers to, so the current and the default
    // profile agree unless one getter is overridden.
    qor::ElectricBikeProfile GetDefaultEBikeProfile() const override { return m_eBike; }
    void SetBikeProfile(qor::EBikeProfile, const qor::ElectricBikeProfile&) override {}
    float GetAvoidBikingHillFactor() const override { return 0.0f; }
    void SetAvoidBikingHillFactor(float) override {}
    int GetPedestrianProfile() const override { return 0; }
    void SetPedestrianProfile(qor::EPedestrianProfile) override {}
    const qor::CarProfile& GetCarProfile() const override { return m_car; }
    void SetCarProfile(const qor::CarProfile&) override {}
    const qor::TruckProfile& GetTruckProfile() const override { return m_truck; }
    void SetTruckProfile(const qor::TruckProfile&) override {}
    const qor::EVProfile& GetEVProfile() const override { return m_ev; }
    void SetEVProfile(const qor::EVProfile&) override {}
    void SetRouteRanges(const qor::IList<int>&, int) override {}
    // Stays empty even after SetRouteRanges, which ignores its list; a test that needs ranges
    // overrides this getter with a list of its own.
    const qor::IList<int>& GetRouteRanges() const override { return m_ranges; }
    unsigned int GetRouteRangesQuality() const override { return 0; }
    int GetResultDetails() const override { return 0; }
    void SetResultDetails(qor::ERouteResultDetails) override {}
    void SetAlternativesSchema(qor::ERouteAlternativesSchema) override {}
    qor::ERouteAlternativesSchema GetAlternativesSchema() const override { return qor::ERouteAlternativesSchema_Default; }
    bool GetMaximumDistanceConstraint() const override { return false; }
    void SetMaximumDistanceConstraint(bool) override {}
    bool GetIgnoreRestrictionsOverTrack() const override { return false; }
    void SetIgnoreRestrictionsOverTrack(bool) override {}
    bool GetStrictTrackFollow() const override { return false; }
    void SetStrictTrackFollow(bool) override {}
    bool GetAccurateTrackMatch() const override { return false; }
    void SetAccurateTrackMatch(bool) override {}
    bool GetEmergencyVehicleMode() const override { return false; }
    unsigned int GetEmergencyVehicleExtraFreedomLevels() const override { return 0; }
    void SetEmergencyVehicleMode(bool, unsigned int) override {}
    int GetPathAlgorithm() const override { return 0; }
    void SetPathAlgorithm(qor::ERoutePathAlgorithm) override {}
    // A string literal, not null: it can be read as a C string and outlives the object.
    const char* GetChServerURL() const override { return ""; }
    void SetChServerURL(const char*) override {}
    // The field supplies the first value and the second is fixed: the default gives {-1.0, 0.0},
    // and heading = 90 gives {90.0, 0.0}.
    std::pair<double, double> GetDepartureHeading() const override { return {heading, 0.0}; }
    // Returns 0 whatever it is given and leaves the heading field unchanged, so a test writes the
    // field directly.
    int SetDepartureHeading(double, double) override { return 0; }

    // Read anew at each query, so a change between two calls shows in the next one.
    qor::ERouteTransportMode transportMode = qor::ERouteTransportMode_Car;
    bool useTraffic = false;
    // Degrees; -1 none.
    double heading = -1.0;

private:
    // Members because the getters return references to them. They are private, so a derived class
    // that needs other contents keeps its own object and overrides the getter.
    qor::ElectricBikeProfile m_eBike;
    qor::TruckProfile m_truck;
    qor::CarProfile m_car;
    qor::EVProfile m_ev;
    qorImpl::CListImpl<int, int> m_ranges;
    qorImpl::CListImpl<int, int> m_groupIds;
};

} // namespace qortest
