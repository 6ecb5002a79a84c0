#pragma once
// Stand-in for the landmark position of the landmarks until they land here: a landmark and the
// distance in metres at which it raised an alarm. The landmark is shared between copies, since a
// landmark cannot be copied yet. Its owner completes this file.
#include <API/LandmarkPosition.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

namespace qorImpl {

class CLandmarkPosition : public qor::ILandmarkPosition, public pzAlloc {
public:
    CLandmarkPosition() : m_landmark(pz::make_shared<CLandmark>()) {}

    // Shares the other position's landmark.
    int Assign(const qor::ILandmarkPosition& other) override
    {
        const auto* ours = dynamic_cast<const CLandmarkPosition*>(&other);
        m_landmark = ours ? ours->m_landmark : pz::make_shared<CLandmark>();
        m_distance = other.GetDistance();
        return 0;
    }
    unsigned GetDistance() const override { return m_distance; }
    void SetDistance(uint32 metres) { m_distance = metres; }
    CLandmark& GetLandmark() { return *m_landmark; }
    const CLandmark& GetLandmark() const { return *m_landmark; }
    // A fresh landmark in place of the one held, so that no field of a former landmark stays.
    void ResetLandmark() { m_landmark = pz::make_shared<CLandmark>(); }

private:
    pz::shared_ptr<CLandmark> m_landmark;
    uint32 m_distance = 0;
};

} // namespace qorImpl
