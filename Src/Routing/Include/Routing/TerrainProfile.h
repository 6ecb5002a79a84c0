#pragma once
// A route's elevation resampled at a fixed spacing from its start to its end. For now the samples
// and where the first lies; the builder that fills it, the totals and the sections land with the
// route description.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class IRoutingParameters;

class ITerrainProfile : public pzAlloc {
public:
    virtual ~ITerrainProfile() = default;
    // Metres, one per spacing step, in route order.
    virtual const pz::deque<float>& GetElevations() const = 0;
    // Metres the first sample lies before the route's start.
    virtual uint32 GetRezidualStartLength() const = 0;
};

class CTerrainProfile : public ITerrainProfile {
public:
    CTerrainProfile(unsigned int spacing, float minimumVariation) : m_spacing(spacing), m_minVariation(minimumVariation)
    {
    }
    const pz::deque<float>& GetElevations() const override { return m_elevations; }
    uint32 GetRezidualStartLength() const override { return m_residualStart; }
    unsigned int GetSpacing() const { return m_spacing; }
    float GetMinVariation() const { return m_minVariation; }

    // Metres climbed and descended over the route.
    float GetTotalUp() const { return m_totalUp; }
    float GetTotalDown() const { return m_totalDown; }
    struct TClimbSection {
        int32 start = 0, end = 0; // metres from the route's start
        int32 grade = 0;
        float slope = 0.0f;       // percent
    };
    // The sections steep enough for the transport mode; null when none.
    const pz::vector<TClimbSection>* GetClimbSections(const IRoutingParameters&, int) const
    {
        return m_climbSections.empty() ? nullptr : &m_climbSections;
    }

    pz::deque<float> m_elevations;
    uint32 m_residualStart = 0;
    float m_totalUp = 0.0f, m_totalDown = 0.0f;
    pz::vector<TClimbSection> m_climbSections;

private:
    unsigned int m_spacing;
    float m_minVariation;
};
