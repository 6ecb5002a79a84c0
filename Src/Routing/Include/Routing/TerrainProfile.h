#pragma once
// A route's elevation resampled at a fixed spacing from its start to its end: the samples, the
// lowest and highest point, the total ascent and descent, and on demand the climbs (rated by the
// transport mode's climb categories) and the steepness bands. Filled link by link while a
// description is built, or read at once from the compact stream form of an online reply.
//
// Stream form: one unsigned LEB128 value per sample, no header, no count; the first value is the
// zigzag of the first elevation in centimetres, every other value the zigzag of the centimetre
// difference to the sample before. 1.5, 1.2, 3.0 m -> 300, 59, 360 -> AC 02 | 3B | E8 02.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Interval.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Types.h>
#include <Routing/RoutingParameters.h>

namespace pz {
class Stream;
}

class ITerrainProfile : public pzAlloc {
public:
    struct TClimbSection {
        pz::Interval<int> m_range; // metres from the profile's start
        int32 m_category = 0;      // of the climb criterion that accepted it
        float m_grade = 0.0f;      // average, percent
    };
    struct TSteepSection {
        int32 m_start = 0;    // metres from the profile's first sample
        int32 m_category = 0; // the steepness band: thresholds below the slope
    };

    virtual ~ITerrainProfile() = default;
    // Metres, one per spacing step, in route order.
    virtual const pz::deque<float>& GetElevations() const = 0;
    virtual float GetMinElevation() const = 0;
    virtual float GetMaxElevation() const = 0;
    virtual uint32 GetMinElevationIdx() const = 0;
    virtual uint32 GetMaxElevationIdx() const = 0;
    virtual float GetTotalUp() const = 0;
    virtual float GetTotalDown() const = 0;
    // (ascent, descent) between two route distances, 0 <= from < to <= covered length; (0, 0)
    // outside that.
    virtual pz::pair<float, float> GetTotalUpDown(int from, int to) const = 0;
    // Metres the first sample lies before the route's start.
    virtual uint32 GetRezidualStartLength() const = 0;
    // Built at the first call and kept: later calls return it whatever their arguments.
    virtual const pz::deque<TClimbSection>& GetClimbSections(const IRoutingParameters& parameters,
                                                             int transportMode) const = 0;
    // Rebuilt at every call.
    virtual const pz::deque<TSteepSection>& GetSteepSections(const pz::vector<float>& thresholds,
                                                             unsigned int window) const = 0;
};

class CTerrainProfile : public ITerrainProfile {
public:
    // One elevation sample of a map link: metres high, metres along the link.
    struct TElvSample {
        float m_elevation;
        float m_distance;
    };

    CTerrainProfile(unsigned int spacing, float minimumVariation);
    ~CTerrainProfile() override;
    CTerrainProfile(const CTerrainProfile&) = delete;
    CTerrainProfile& operator=(const CTerrainProfile&) = delete;

    const pz::deque<float>& GetElevations() const override { return m_elevations; }
    float GetMinElevation() const override { return m_minElevation; }
    float GetMaxElevation() const override { return m_maxElevation; }
    uint32 GetMinElevationIdx() const override { return m_minIdx; }
    uint32 GetMaxElevationIdx() const override { return m_maxIdx; }
    float GetTotalUp() const override { return m_totalUp; }
    float GetTotalDown() const override { return m_totalDown; }
    pz::pair<float, float> GetTotalUpDown(int from, int to) const override;
    uint32 GetRezidualStartLength() const override { return m_residualStart; }
    const pz::deque<TClimbSection>& GetClimbSections(const IRoutingParameters& parameters,
                                                     int transportMode) const override;
    const pz::deque<TSteepSection>& GetSteepSections(const pz::vector<float>& thresholds,
                                                     unsigned int window) const override;

    unsigned int GetSpacing() const { return m_spacing; }
    float GetMinVariation() const { return m_minVariation; }
    int32 GetCoveredLength() const { return m_coveredLength; }

    // Appends the samples on the part of one link the route uses, startPercent to endPercent of
    // its length; the link's samples are ordered by distance. A link without samples continues at
    // the elevation reached so far.
    void Add(unsigned int linkLength, float startPercent, float endPercent, const TElvSample* samples,
             unsigned long count);
    // Closes a profile filled with Add: the final sample, the last step of the totals.
    void Finish();
    // False when a byte cannot be written.
    bool Serialize(pz::Stream& stream) const;
    // Replaces the samples with those of the stream form. False when not even one value can be
    // read, a value does not fit 32 bits or a sample cannot be stored.
    bool Deserialize(pz::Stream& stream, unsigned int coveredLength);
    // This profile followed by other (same spacing); other keeps this profile's old samples.
    void Merge(CTerrainProfile& other);
    // Drops the front so that only the last newLength of previousLength metres stay covered.
    void Truncate(unsigned int previousLength, unsigned int newLength);
    // Minimum, maximum, their first indices and the totals from the samples.
    void RebuildMinMax();

    // The bytes the sample store holds: 512 per block of 128 samples, 8 per block-map entry.
    uint32 GetMemorySize() const;

    pz::deque<float> m_elevations;
    uint32 m_residualStart = 0;
    float m_totalUp = 0.0f, m_totalDown = 0.0f;
    float m_minElevation;
    float m_maxElevation;
    uint32 m_minIdx = 0, m_maxIdx = 0;
    int32 m_coveredLength = 0;
    // Null until the first GetClimbSections.
    mutable pz::unique_ptr<pz::deque<TClimbSection>> m_climbSections;

private:
    // The totals' step to elevation under the minimum-variation rule.
    void Count(float elevation, float& reference, float& up, float& down) const;
    void Extremes(float elevation, uint32 index);
    // Sample i, the last one standing for any index past the samples.
    float Sample(size_t i) const;
    void BuildClimbSections(const IRoutingParameters::TClimbCategParams& parameters) const;
    void BuildSteepSections(const pz::vector<float>& thresholds, unsigned int window) const;

    unsigned int m_spacing;
    float m_minVariation;
    // While filling: the elevation at the next sample's position.
    float m_pendingElevation = 0.0f;
    // The last elevation counted for the totals while filling; kNoReference before the first.
    float m_reference;
    mutable pz::unique_ptr<pz::deque<TSteepSection>> m_steepSections;
};
