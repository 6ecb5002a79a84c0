#pragma once
// What the log writer is given when recording starts: where to write, what to record and how to
// describe it. A plain record that the writer copies.
#include <EventSource/DataTypes/DataType.h>
#include <EventSource/LiveSensors/ICameraRecorder.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>

namespace esm {
namespace datastorage {

struct TLogWriterConfiguration {
    using TRecordedType = pz::pair<datatypes::EDataType, pz::StringW>;

    // The minimum duration as the record holds it: a count of seconds that does not fit in 32
    // bits becomes all ones (-1 read as signed).
    static uint32 MinDurationSeconds(uint64 seconds);
    // "Sensors DS" for a live source (application-fed sources are live), "Log DS" otherwise.
    static pz::StringW DataSourceDescription(bool liveSource);

    pz::StringW m_logFolder;
    pz::StringW m_deviceModel; // stored as "DEVICE_MODEL"
    pz::shared_ptr<livesensors::ICameraRecorder> m_cameraRecorder; // empty when no camera records
    // Handed to the camera recorder; 0 and 0 without one.
    int32 m_frameWidth = 0;
    int32 m_frameHeight = 0;
    bool m_recordAudio = false;
    bool m_cameraOption = false;
    // Shortest recording kept, in seconds.
    uint32 m_minDurationSeconds = 0;
    pz::StringW m_dataSourceDescription; // stored as "DATA_SOURCE_DESCRIPTION"
    // The kinds to record with their descriptions; no writer is made for an empty list.
    pz::vector<TRecordedType> m_recordedTypes;
};

} // namespace datastorage
} // namespace esm
