#pragma once
// Small records for recording files: positions, camera frames and user data at given times.
#include <EventSource/DataTypes/CameraFrame.h>
#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/Position.h>

#include <string>

namespace qortest {

inline pz::shared_ptr<esm::datatypes::Position> PositionRecordAt(long timestamp, double latitude = 52.5, double longitude = 13.4)
{
    using namespace esm::datatypes;
    return pz::make_shared<Position>(timestamp, timestamp + 1, ELocationProvider(1), latitude, longitude, 30.0, 1.5, 10.0,
                                     5.0, 6.0, 1.0, 2.0, EFixQuality(3));
}

// A frame of a 4 x 2 picture of 8 bytes, with its own exposure and ISO.
inline pz::shared_ptr<esm::datatypes::CameraFrame> CameraRecordAt(long timestamp, double exposure = 0.25, double iso = 400)
{
    using namespace esm::datatypes;
    pz::shared_ptr<ISystemBuffer> pixels = ISystemBuffer::Produce(8);
    for (unsigned i = 0; i < 8; ++i)
        static_cast<unsigned char*>(const_cast<void*>(pixels->GetBuffer().first))[i] = static_cast<unsigned char>(i * 7 + 1);
    IImageData::Metadata metadata;
    metadata.pixelFormat = static_cast<esm::EPixelFormat>(7);
    metadata.width = 4;
    metadata.height = 2;
    ICameraFrame::TCameraConfiguration configuration;
    configuration.exposure = exposure;
    configuration.ISO = iso;
    return pz::make_shared<CameraFrame>(timestamp, configuration, IImageData::Produce(metadata, pixels));
}

// The bytes are copied into the record, which owns them.
inline pz::shared_ptr<esm::datatypes::UserData> UserDataRecordAt(long timestamp, unsigned long identifier, const std::string& bytes)
{
    char* owned = new char[bytes.size() + 1];
    bytes.copy(owned, bytes.size());
    return pz::make_shared<esm::datatypes::UserData>(timestamp, identifier, owned, static_cast<long>(bytes.size()), true);
}

} // namespace qortest
