// The camera's flights: the ceiling a globe flight climbs to.
#include <Sphere/CCamera.h>
#include <Sphere/CameraUtils.h>

#include <algorithm>

namespace {
// A third of the arc; once more for flights starting or ending high, which need less climb.
const double kCeilingArcShare = 0.333;
const double kHighEndAltitudeM = 20000.0;
const double kMaxCeilingM = 1500000.0;
} // namespace

bool Camera::ComputeFlightCeiling(const pz::Vec3<double>& from, const pz::Vec3<double>& to, double& ceilingMeters) const
{
    const double angle = CameraUtils::getAngleRadBetweenVectors(from, to);
    double ceiling = angle * m_volumetricMeanRadiusEarthM * kCeilingArcShare;
    const double hFrom = (from.Length() - 1.0) * m_volumetricMeanRadiusEarthM;
    const double hTo = (to.Length() - 1.0) * m_volumetricMeanRadiusEarthM;
    if (hFrom > kHighEndAltitudeM || hTo > kHighEndAltitudeM)
        ceiling *= kCeilingArcShare;
    ceiling = std::min(ceiling, kMaxCeilingM);
    ceiling = std::max(ceiling, hFrom);
    ceiling = std::max(ceiling, hTo);
    ceilingMeters = ceiling;
    return true;
}
