#pragma once
// The fusion simulator's samples and fixes as the sensor records a data source delivers:
// accelerations in metres per second squared (which the fusion takes with the opposite sign, so
// they are written negated), rotation rates in rad/s, fixes in degrees from the satellite
// receiver, all stamped at a base time in milliseconds plus the simulator's time.
#include <support/FusionTrajectory.h>

#include <EventSource/DataTypes/IData.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/Position.h>

#include <cmath>

namespace qortest {

inline long FusionMillis(long baseMs, double t)
{
    return baseMs + std::lround(t * 1000.0);
}

inline pz::shared_ptr<esm::datatypes::IData> FusionAccelerationRecord(long baseMs, const FusionImuSample& s)
{
    return pz::make_shared<esm::datatypes::DeviceAcceleration>(
        FusionMillis(baseMs, s.time), -double(s.force[0]), -double(s.force[1]), -double(s.force[2]),
        esm::datatypes::IDeviceAcceleration::UM_MetersPerSecondSquared);
}

inline pz::shared_ptr<esm::datatypes::IData> FusionRotationRecord(long baseMs, const FusionImuSample& s)
{
    return pz::make_shared<esm::datatypes::DeviceRotationRate>(FusionMillis(baseMs, s.time), s.rate[0], s.rate[1],
                                                               s.rate[2]);
}

inline pz::shared_ptr<esm::datatypes::IData> FusionPositionRecord(long baseMs, const FusionFix& f)
{
    const double deg = 180.0 / M_PI;
    const long t = FusionMillis(baseMs, f.time);
    // A fix without course carries -1 rad, as the engine's own unknown course.
    return pz::make_shared<esm::datatypes::Position>(t, t, esm::datatypes::LP_Provider1, f.latitude * deg,
                                                     f.longitude * deg, 0.0, f.course * deg, f.speed, f.accuracy,
                                                     f.accuracy, 0.5, 5.0, esm::datatypes::FQ_Quality3);
}

} // namespace qortest
