#pragma once
// The engine's landmark position: a landmark, held by value, and the distance in metres its
// producer computed for it (a landmark alarm's distance).
#include <API/LandmarkPosition.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Types.h>

namespace qorImpl {

class CLandmarkPosition : public qor::ILandmarkPosition, public pzAlloc {
public:
    CLandmarkPosition() = default;

    // A copy of other's landmark, then its distance.
    int Assign(const qor::ILandmarkPosition& other) override
    {
        m_Landmark.Assign(other.GetLandmark());
        m_nDistance = other.GetDistance();
        return 0;
    }
    const CLandmark& GetLandmark() const override { return m_Landmark; }
    unsigned GetDistance() const override { return m_nDistance; }

    CLandmark& GetLandmark() { return m_Landmark; }
    void SetDistance(uint32 metres) { m_nDistance = metres; }
    // The landmark of a new position, so that no field of a former landmark stays.
    void ResetLandmark() { m_Landmark.Assign(CLandmark()); }

private:
    CLandmark m_Landmark;
    uint32 m_nDistance = 0;
};

} // namespace qorImpl
