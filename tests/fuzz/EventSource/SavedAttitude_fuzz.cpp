// Outside bytes as the device attitude block of the fusion's saved state: kept only when they
// form a rotation matrix (every element at most 1.00002 in magnitude, every row and column of
// unit squared length within 0.00001), then offered to a frame whose down vector has gathered
// weight. Whatever the bytes, the live vectors stay finite and a kept matrix passes the test.
#include "support/FuzzPlatform.h"

#include <EventSource/SensorFusion/EulerVectors.h>
#include <Platform/IO/MemStream.h>

#include <cmath>

namespace {

bool Finite(const pz::Vec3<float>& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool PassesTheTest(const float* m)
{
    for (int i = 0; i < 9; ++i)
        if (!(std::fabs(m[i]) <= 1.00002f + 1e-6f))
            return false;
    for (int i = 0; i < 3; ++i) {
        const float row = m[3 * i] * m[3 * i] + m[3 * i + 1] * m[3 * i + 1] + m[3 * i + 2] * m[3 * i + 2];
        const float col = m[i] * m[i] + m[3 + i] * m[3 + i] + m[6 + i] * m[6 + i];
        if (!(std::fabs(row - 1) <= 2e-5f && std::fabs(col - 1) <= 2e-5f))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    pz::BinMem in(const_cast<uint8_t*>(data), size, false);
    esm::sf::EulerVectorsExt frame;
    frame.ResetDeviceAngles(size % 2 == 0);
    frame.ResetAsessmentVector();
    const bool kept = frame.LoadSFData(&in);
    // A matrix is kept whole or not at all: nothing is kept from a refused one.
    bool any = false;
    for (int i = 0; i < 9; ++i)
        any |= frame.GetSavedAttitude()[i] != 0.0f;
    if (kept != any)
        __builtin_trap();
    if (kept && !PassesTheTest(frame.GetSavedAttitude()))
        __builtin_trap();
    // Gravity along the saved down row when there is one, so that adoption is reached.
    const float* s = frame.GetSavedAttitude();
    const pz::Vec3<float> down = kept ? pz::Vec3<float>(s[6], s[7], s[8]) : pz::Vec3<float>(0, 0, 1);
    esm::sf::TSFDeviceAttitude attitude;
    for (int i = 0; i < 12; ++i)
        frame.UpdateEulerVectors(1.0 + i, true, true, pz::Vec3<float>(0, 0, 1), 0.5f, down, 1.0f, attitude);
    if (!Finite(frame.GetFwdVector()) || !Finite(frame.GetLatVector()) || !Finite(frame.GetDownVector()))
        __builtin_trap();
    if (!std::isfinite(attitude.roll) || !std::isfinite(attitude.pitch) || !std::isfinite(attitude.yaw))
        __builtin_trap();
    return 0;
}
