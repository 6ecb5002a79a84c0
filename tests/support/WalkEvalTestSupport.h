/*
 * Supplies the inputs a link evaluator needs, so that a test can set each one by plain field
 * assignment. Preferences and routing parameters are objects whose virtual getters answer from
 * public fields, and a link record is built together with the samples it points to. A test fills
 * these, then passes the preferences and base values to BindWalkEval, which hands them to the
 * evaluator's SetInfo. Preferences, parameters and samples are passed on by reference or pointer,
 * so the test's objects have to outlive their use.
 */
#pragma once
// What the walking, cycling and track evaluator tests share: preferences that also carry the
// walking, bicycle and electric-bicycle choices, and link records with elevation samples.
#include "support/LinkEvalTestSupport.h"

#include <DBReader/Storage/Header/MapBaseValues.h>

#include <initializer_list>
#include <memory>
#include <vector>

namespace qortest {

struct WalkEvalPrefs : LinkEvalPrefs {
    bool constantSpeed = false;
    unsigned bikeProfile = 2; // City
    qor::ElectricBikeProfile ebike;
    float hillFactor = 0.0f;
    bool ignoreRestrictionsOverTrack = false;

    bool GetUseConstantSpeedForPedestrian() const override { return constantSpeed; }
    unsigned GetBikeProfileId() const override { return bikeProfile; }
    // Returns a reference to the field, so a later change to ebike shows through a reference
    // obtained earlier.
    const qor::ElectricBikeProfile& GetEBikeProfile() const override { return ebike; }
    float GetAvoidBikingHillFactor() const override { return hillFactor; }
    bool GetIgnoreRestrictionsOverTrack() const override { return ignoreRestrictionsOverTrack; }
};

// The built-in parameters with copies of the walking, bicycle and track records to change.
class TunedRoutingParams : public IRoutingParameters {
public:
    // The records are copied once here; later changes to base reach only the getters that forward
    // to it.
    explicit TunedRoutingParams(const IRoutingParameters& base)
        : m_base(base), pedestrian(base.GetPedestrianParams()), bike(base.GetBikeParams()),
          track(base.GetTrackParams())
    {
        for (unsigned i = 0; i < 4; ++i)
            profiles[i] = base.GetBikeProfileParams(i);
    }
    uint32 GetPenaltyForEnteringRestrictedLinks(bool shortest, TRestriction kind) const override
    {
        return m_base.GetPenaltyForEnteringRestrictedLinks(shortest, kind);
    }
    uint32 GetPenaltyForEnteringNoThroughTrafficLinks(bool shortest, bool fromOutside) const override
    {
        return m_base.GetPenaltyForEnteringNoThroughTrafficLinks(shortest, fromOutside);
    }
    uint32 GetPenaltyForEnteringFerryLinks() const override { return m_base.GetPenaltyForEnteringFerryLinks(); }
    uint32 GetAstarFastestSpeed() const override { return m_base.GetAstarFastestSpeed(); }
    float GetFallbackExtendedSearchMultiplier() const override { return m_base.GetFallbackExtendedSearchMultiplier(); }
    const TCarParams& GetCarParams() const override { return m_base.GetCarParams(); }
    const TBikeParams& GetBikeParams() const override { return bike; }
    // Forwarded, not copied: changes to bike or profiles leave the electric-bicycle parameters as
    // the base has them.
    const TEBikeParams& GetEBikeParams() const override { return m_base.GetEBikeParams(); }
    // An id past the four copies falls back to entry 2, so id 7 gives profiles[2]; this also keeps
    // the index inside the array.
    const TBikeProfileParams& GetBikeProfileParams(unsigned id) const override { return profiles[id < 4 ? id : 2]; }
    const TPedestrianParams& GetPedestrianParams() const override { return pedestrian; }
    const TPTParams& GetPTParams() const override { return m_base.GetPTParams(); }
    const TTrackParams& GetTrackParams() const override { return track; }
    const TAlternativeThresholds& GetAlternativeThresholds() const override { return m_base.GetAlternativeThresholds(); }
    const TEnvironmentParams& GetEnvParams() const override { return m_base.GetEnvParams(); }

private:
    // Held by reference, so the base must outlive this object.
    const IRoutingParameters& m_base;

public:
    TPedestrianParams pedestrian;
    TBikeParams bike;
    TTrackParams track;
    TBikeProfileParams profiles[4];
};

// A link record that owns its elevation samples.
struct SampledLink {
    std::unique_ptr<DBReader::TLinkRoutingData> link;
    // Change these through Samples() or Climb(): the link holds a raw pointer into this buffer,
    // which a direct edit may reallocate.
    std::vector<float> samples;

    explicit SampledLink(uint32 lengthM = 1000, uint8 speed = 50, uint32 attributes = 0)
        : link(MakeLink(lengthM, speed, attributes))
    {
    }
    SampledLink& Samples(std::initializer_list<float> values)
    {
        samples.assign(values);
        return Bind();
    }
    // count samples climbing by rise metres each.
    SampledLink& Climb(unsigned count, float rise, float base = 100.0f)
    {
        // Starts afresh, so a second call replaces the earlier samples. Climb(3, 2) gives 100,
        // 102, 104: the first sample is base itself, and the total rise is count - 1 steps.
        samples.clear();
        for (unsigned i = 0; i < count; ++i)
            samples.push_back(base + rise * float(i));
        return Bind();
    }
    DBReader::TLinkRoutingData& operator*() { return *link; }
    DBReader::TLinkRoutingData* operator->() { return link.get(); }

private:
    // Points the link at the current buffer and must run after every change to samples. With no
    // samples the link gets a null pointer and count 0. The count is stored in 16 bits, so at most
    // 65535 samples fit.
    SampledLink& Bind()
    {
        link->pElvSamples = samples.empty() ? nullptr : samples.data();
        link->unElvSampleCount = uint16(samples.size());
        return *this;
    }
};

// Base values with an elevation sample distance.
inline std::unique_ptr<DBReader::CMapBaseValues> MakeBaseValues(uint16 sampleDistM)
{
    std::unique_ptr<DBReader::CMapBaseValues> values(new DBReader::CMapBaseValues());
    values->ELEVATION_STEP = sampleDistM;
    return values;
}

// Binds as the factory would, with base values and waypoints.
inline bool BindWalkEval(CRoutingLinkEval& eval, const IRoutePreferencesData& prefs, CRoutingCDMEval* cdm,
                         const DBReader::CMapBaseValues* values, IUserRoadblocks* roadblocks = nullptr,
                         const CRouteWaypoint* start = nullptr, const CRouteWaypoint* destination = nullptr)
{
    // Stands in for whichever end the caller left null; with both null, start and destination are
    // the same waypoint.
    const CRouteWaypoint wp(0);
    return eval.SetInfo(start ? *start : wp, destination ? *destination : wp, &prefs, values, nullptr, roadblocks,
                        cdm, false);
}

} // namespace qortest
