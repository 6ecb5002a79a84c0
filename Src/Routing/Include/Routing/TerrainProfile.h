#pragma once
// A route's elevation resampled at a fixed spacing from its start to its end. For now the samples
// and where the first lies; the builder that fills it, the totals and the sections land with the
// route description.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Types.h>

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

    pz::deque<float> m_elevations;
    uint32 m_residualStart = 0;

private:
    unsigned int m_spacing;
    float m_minVariation;
};
