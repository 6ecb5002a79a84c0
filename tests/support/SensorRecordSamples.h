/*
 * Builds a new list on each call: the positions first, then one record for each further kind with
 * fixed values, then the camera frame if its pixel buffer could be had. A last pass numbers the
 * records by setting their recorded timestamps in list order. Many values sit at the edge of their
 * type, so that a lossy round trip shows.
 */
#pragma once
// One or more records of every kind a recording holds, with values from the kinds' round-trip
// cases: positions of every provider, each motion, orientation and environment kind, the device
// status kinds, user data and a camera frame. Tests, fuzz seeds and benchmarks share them.
#include "support/PositionSamples.h"

#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/EnvironmentRecords.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/OrientationRecords.h>

#include <limits>
#include <vector>

namespace qortest {

inline std::vector<pz::shared_ptr<esm::datatypes::IData>> SensorRecordSamples()
{
    using namespace esm::datatypes;
    using EUnit = IDeviceAcceleration::EUnitOfMeasurement;
    // Static, so the pointer handed to UserData stays valid after this function returns.
    static const char kUserBytes[] = "user bytes";
    std::vector<pz::shared_ptr<IData>> records;
    for (const TPositionSample& s : PositionSamples())
        records.push_back(MakePosition(s));
    // NaN never compares equal, even to itself, so a check of these fields has to compare bits;
    // the payload makes a changed NaN visible there.
    const double nan1 = NaNWithPayload(0x1234);
    records.push_back(pz::make_shared<DeviceAcceleration>(-5, -9.81, nan1, 1e-300, static_cast<EUnit>(-128)));
    // The minus sets the sign bit of the NaN, one more bit that has to survive.
    records.push_back(pz::make_shared<DeviceRotationRate>(1700000000123, -3.25, 6.5, -NaNWithPayload(77)));
    // 5e-324 is the smallest positive double, a subnormal that becomes 0 where subnormals are
    // flushed.
    records.push_back(pz::make_shared<VehicleAcceleration>(42, 1.25, -0.5, nan1, 0.01, -1.0, 5e-324));
    records.push_back(pz::make_shared<VehicleRotationRate>(-1, -0.1, 0.2, -0.3, 0.4, 0.0, 7.0));
    records.push_back(pz::make_shared<MagneticField>(9, -48.5, 0.75, 12.125));
    records.push_back(pz::make_shared<Attitude>(3, 359.5, -89.25, 0.5, 1e-9, 2e-9, -1.0, 0.5, -0.5, 0.25, -1, 3, -128));
    records.push_back(pz::make_shared<Orientation>(5, -7, 1.5, -270));
    records.push_back(pz::make_shared<BatteryInformation>(20, 87, 2, 1, true, 1, 42, -7));
    records.push_back(pz::make_shared<Activity>(21, 3, 2));
    records.push_back(pz::make_shared<Temperature>(7, -40.5, TL_Level5));
    records.push_back(pz::make_shared<Compass>(9, 359.999, static_cast<signed char>(127)));
    records.push_back(pz::make_shared<MountInformation>(11, true, false, true));
    records.push_back(pz::make_shared<HudRotation>(13, std::numeric_limits<int>::min(), -300));
    records.push_back(pz::make_shared<Pressure>(14, -1013.25f));
    // The length leaves out the terminating zero: the array has 11 bytes, 10 are passed.
    records.push_back(pz::make_shared<UserData>(15, 7, kUserBytes, static_cast<long>(sizeof kUserBytes - 1), false));
    pz::shared_ptr<ISystemBuffer> pixels = ISystemBuffer::Produce(12);
    // Without a usable buffer the camera frame is left out and the list is one shorter, so callers
    // should not count on its last entry being a frame.
    if (pixels && pixels->GetBuffer().first) {
        // The bytes run 0, 13, 26 up to 143, all different and within a byte, so a shifted or
        // swapped byte is noticeable.
        for (unsigned i = 0; i < 12; ++i)
            static_cast<unsigned char*>(const_cast<void*>(pixels->GetBuffer().first))[i] = static_cast<unsigned char>(i * 13);
        IImageData::Metadata metadata;
        metadata.pixelFormat = static_cast<esm::EPixelFormat>(7);
        metadata.width = 4;
        metadata.height = 2;
        ICameraFrame::TCameraConfiguration configuration;
        configuration.exposure = 0.25;
        configuration.ISO = 400;
        records.push_back(pz::make_shared<CameraFrame>(33, configuration, IImageData::Produce(metadata, pixels)));
    }
    // Runs after the last push_back so that no record is missed; the first gets 1000, the second
    // 1001, which keeps the timestamps distinct and rising.
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i]->SetRecordedTimestamp(static_cast<long>(1000 + i));
    return records;
}

} // namespace qortest
