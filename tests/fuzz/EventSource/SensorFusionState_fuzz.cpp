// Outside bytes as the fusion engine's saved state, then 100 output steps. The loaded position is
// where the fixes come from, slow enough for the loaded heading to seed the course, and gravity
// along the loaded attitude's down row lets the device adopt it. Whatever the bytes (cut short,
// (0, 0), out of range, not a number, a matrix that is no rotation), the loaded heading stays in
// [0, 2 pi] and no fused position carries a value that is not finite.
#include "support/FuzzPlatform.h"

#include <EventSource/SensorFusion/SensorFusion.h>
#include <Platform/IO/MemStream.h>

#include "support/SensorFusionProbe.h"

#include <cmath>

namespace {

bool Finite(const esm::sf::TSFPositionData& p)
{
    return std::isfinite(p.time) && std::isfinite(p.latitude) && std::isfinite(p.longitude) &&
           std::isfinite(p.accuracy) && std::isfinite(p.altitude) && std::isfinite(p.speed) &&
           std::isfinite(p.speedAccuracy) && std::isfinite(p.course) && std::isfinite(p.courseAccuracy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace esm::sf;
    qorfuzz::StartPlatform();
    pz::BinMem in(const_cast<uint8_t*>(data), size, false);
    SensorFusion f;
    f.SetPreciseMode(size % 2 == 0);
    f.SetStrappedMode(size % 3 == 0);
    f.LoadSFData(&in);
    const float heading = f.GetLoadedHeading();
    if (!(heading >= 0.0f && heading <= 6.2831855f))
        __builtin_trap();

    const float* saved = f.GetDevice().GetFrame().GetSavedAttitude();
    const float down[3] = {saved[6], saved[7], saved[8]};
    const bool attitude = down[0] != 0.0f || down[1] != 0.0f || down[2] != 0.0f;
    double t = 1.0;
    for (int i = 0; i < 100; ++i, t += 0.01) {
        const float g = 9.8067f;
        TAccelerationData a{true, t, attitude ? down[0] * g : 0.0f, attitude ? down[1] * g : 0.0f,
                            attitude ? down[2] * g : g};
        f.ProcessAccelerometerData(a);
        f.ProcessGyroscopeData(TRotationRateData{true, t, 0.0f, 0.0f, 0.01f});
        if (i % 50 == 0 && f.GetLoadedPosition().ValidCoordinates())
            f.ProcessGPSData(SensorFusionProbe::Fix(t, f.GetLoadedPosition(), 5.0f, 2.0f, heading));
        f.UpdatePosition(t + 0.005);
        if (!Finite(f.GetPositionData()))
            __builtin_trap();
    }
    return 0;
}
