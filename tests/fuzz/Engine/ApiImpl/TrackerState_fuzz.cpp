// A saved follow-camera state from outside restored into a position tracker, with a camera (every
// record to it) and without one (the lowest entry, else kept for cameras added later, which then
// take it). Whatever the bytes, the restore answers 0, 1 or -15 and leaves finite-or-refused
// values: a pitch within 0..60 and no negative distance.
//
// Input: the buffer's bytes.
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Sphere/CSceneNew.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using Tracker = qorImpl::CPositionTrackerSceneObject;

void Check(const Tracker& tracker)
{
    for (const int id : tracker.GetTrackingMethodIDs()) {
        const Tracker::TRecord* r = tracker.GetRecord(id);
        for (const Tracker::TValues* v : {&r->m_current, &r->m_manualTarget}) {
            const double pitch = (*v)[Tracker::ePitch];
            if (!(pitch >= 0 && pitch <= 60) || (*v)[Tracker::eDistance] < 0 || (*v)[Tracker::eHeading] < 0)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorImpl::CDataBuffer buffer;
    if (size)
        buffer.SetData(data, static_cast<int>(size));

    static CSceneNew* scene = new CSceneNew(0);
    static const pz::shared_ptr<ICamera> engineCamera =
        scene->CreateCamera(7, pz::Vec3<double>(0, 0, 2), pz::Quat<float>(0, 0, 0, 1), u"fuzz").first;
    const qorImpl::CCamera camera(engineCamera);

    Tracker withCamera;
    const int a = withCamera.RestoreState(buffer, &camera);
    if (a != 0 && a != -15)
        std::abort();
    Check(withCamera);

    Tracker tracking;
    tracking.CreateParameters(1, true);
    tracking.CreateParameters(2, true);
    tracking.GetRecord(2)->m_trackingActive = true;
    const int b = tracking.RestoreState(buffer, nullptr);
    if (b != 0 && b != 1)
        std::abort();
    Check(tracking);

    Tracker pending;
    if (pending.RestoreState(buffer, nullptr) != 0)
        std::abort();
    pending.StartTrackingCamera(1);
    pending.StartTrackingCamera(-3);
    Check(pending);
    return 0;
}
