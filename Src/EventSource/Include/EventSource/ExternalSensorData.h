#pragma once
// The sensor records an application makes through the SDK and pushes into its own data source:
// positions, accelerations, rotation rates, compass headings and camera frames. Each is immutable
// once made and held by std::shared_ptr; no record checks its values.
#include <API/Compass.h>
#include <API/Position.h>
#include <API/SenseCamera.h>
#include <API/SenseRecords.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace qor {
class String;
}

namespace qorImpl {
// A new record of type R in out, made with its shared-ownership block; 0.
template <class R, class I, class... A> int MakeSenseRecord(std::shared_ptr<I>& out, A&&... args)
{
    out = std::make_shared<R>(std::forward<A>(args)...);
    return 0;
}
} // namespace qorImpl

// A position as the application's receiver reports it: every value present; an accuracy counts
// only when it is not negative (-1 marks a missing one, and NaN fails the comparison too).
class ExternalPosition : public qor::sense::IPosition {
public:
    ExternalPosition(int64_t time, double latitude, double longitude, double altitude, double course, double speed,
                     double speedAccuracy, double horizontalAccuracy, double verticalAccuracy, double courseAccuracy)
        : m_time(time), m_latitude(latitude), m_longitude(longitude), m_altitude(altitude), m_course(course),
          m_speed(speed), m_speedAccuracy(speedAccuracy), m_horizontalAccuracy(horizontalAccuracy),
          m_verticalAccuracy(verticalAccuracy), m_courseAccuracy(courseAccuracy)
    {
    }
    // The values in the constructor's order.
    template <class... A> static int Make(std::shared_ptr<qor::sense::IPosition>& out, A... args)
    {
        return qorImpl::MakeSenseRecord<ExternalPosition>(out, args...);
    }

    qor::sense::EDataType getType() const override { return qor::sense::Position; }
    int64_t getAcquisitionTimestamp() const override { return m_time; }
    int64_t getSatelliteTime() const override { return m_time; }
    int getProvider() const override { return 0; }
    double getLatitude() const override { return m_latitude; }
    double getLongitude() const override { return m_longitude; }
    double getAltitude() const override { return m_altitude; }
    double getSpeed() const override { return m_speed; }
    double getSpeedAccuracy() const override { return m_speedAccuracy; }
    double getCourse() const override { return m_course; }
    double getCourseAccuracy() const override { return m_courseAccuracy; }
    double getHorizontalAccuracy() const override { return m_horizontalAccuracy; }
    double getVerticalAccuracy() const override { return m_verticalAccuracy; }
    // The receiver's fix is taken as a 3D one.
    int getFixQuality() const override { return 3; }
    bool hasCoordinates() const override { return true; }
    bool hasAltitude() const override { return true; }
    bool hasSpeed() const override { return true; }
    bool hasSpeedAccuracy() const override { return m_speedAccuracy >= 0.0; }
    bool hasCourse() const override { return true; }
    bool hasCourseAccuracy() const override { return m_courseAccuracy >= 0.0; }
    bool hasHorizontalAccuracy() const override { return m_horizontalAccuracy >= 0.0; }
    bool hasVerticalAccuracy() const override { return m_verticalAccuracy >= 0.0; }

private:
    const int64_t m_time;
    const double m_latitude, m_longitude, m_altitude, m_course, m_speed;
    const double m_speedAccuracy, m_horizontalAccuracy, m_verticalAccuracy, m_courseAccuracy;
};

class ExternalAcceleration : public qor::sense::IAcceleration {
public:
    // unit: 0 multiples of standard gravity, 1 metres per second squared.
    ExternalAcceleration(int64_t time, double x, double y, double z, qor::sense::EUnitOfMeasurement unit)
        : m_time(time), m_x(x), m_y(y), m_z(z), m_unit(unit)
    {
    }
    template <class... A> static int Make(std::shared_ptr<qor::sense::IAcceleration>& out, A... args)
    {
        return qorImpl::MakeSenseRecord<ExternalAcceleration>(out, args...);
    }

    int64_t getAcquisitionTimestamp() const override { return m_time; }
    double getX() const override { return m_x; }
    double getY() const override { return m_y; }
    double getZ() const override { return m_z; }
    qor::sense::EUnitOfMeasurement getUnit() const override { return m_unit; }

private:
    const int64_t m_time;
    const double m_x, m_y, m_z;
    const qor::sense::EUnitOfMeasurement m_unit;
};

class ExternalRotationRate : public qor::sense::IRotationRate {
public:
    ExternalRotationRate(int64_t time, double x, double y, double z) : m_time(time), m_x(x), m_y(y), m_z(z) {}
    template <class... A> static int Make(std::shared_ptr<qor::sense::IRotationRate>& out, A... args)
    {
        return qorImpl::MakeSenseRecord<ExternalRotationRate>(out, args...);
    }

    int64_t getAcquisitionTimestamp() const override { return m_time; }
    double getX() const override { return m_x; }
    double getY() const override { return m_y; }
    double getZ() const override { return m_z; }

private:
    const int64_t m_time;
    const double m_x, m_y, m_z;
};

// Made by the application itself: the SDK has no maker of compass records.
class ExternalCompass : public qor::sense::ICompass {
public:
    // accuracy: an EAccuracy, 0 unknown to 3 high.
    ExternalCompass(int64_t time, double heading, int accuracy) : m_time(time), m_heading(heading), m_accuracy(accuracy)
    {
    }

    int64_t getAcquisitionTimestamp() const override { return m_time; }
    double getHeading() const override { return m_heading; }
    EAccuracy getAccuracy() const override { return EAccuracy(m_accuracy); }

private:
    const int64_t m_time;
    const double m_heading;
    const int m_accuracy;
};

// A camera frame. With direct buffer type 1 the frame owns the application's buffer (allocated
// with new[]) and releases it with itself; with any other type the pointer is neither kept nor
// released.
class ExternalCamera : public qor::sense::ICamera {
public:
    ExternalCamera(int64_t time, const qor::sense::CameraConfiguration& configuration, void* buffer,
                   qor::sense::EDirectBufferType type);
    ~ExternalCamera() override;
    ExternalCamera(const ExternalCamera&) = delete;
    ExternalCamera& operator=(const ExternalCamera&) = delete;
    template <class... A> static int Make(std::shared_ptr<qor::sense::ICamera>& out, A... args)
    {
        return qorImpl::MakeSenseRecord<ExternalCamera>(out, args...);
    }

    // The bytes of a YUV 4:2:0 frame of width x height: 0 unless both sides are positive.
    static uint64_t FrameBytes(int32_t width, int32_t height);

    int64_t getAcquisitionTimestamp() const override { return m_time; }
    const qor::sense::CameraConfiguration* getCameraConfiguration() const override { return &m_configuration; }
    std::pair<const void*, unsigned long> getBuffer() const override { return {m_frame, m_frameSize}; }
    const void* getDirectBuffer() const override { return m_direct; }
    qor::sense::EDirectBufferType getDirectBufferType() const override { return m_type; }
    void* begin() override { return m_frame; }
    void end() override {}
    // The frame's pixel size is in its configuration.
    qor::SizeType<int> size() const override { return {0, 0}; }
    int alignment() const override { return 1; }
    qor::EPixelFormat encoding() const override { return qor::EPixelFormat(0); }
    qor::RectType<int> viewport() const override { return m_viewport; }

private:
    const int64_t m_time;
    const qor::sense::CameraConfiguration m_configuration;
    unsigned char* const m_direct;
    const qor::sense::EDirectBufferType m_type;
    unsigned char* const m_frame;
    const uint64_t m_frameSize;
    const qor::RectType<int> m_viewport{};
};

// One GGA or RMC sentence of the GPS talker into a position. What one sentence kind knows (date,
// speed and course of RMC, altitude of GGA) carries over to the next sentence on the same parser.
// No checksum is verified: applications' own sentences may carry none or a made-up one.
class NmeaSentenceParser {
public:
    // The current UTC time in milliseconds since 1970; tests stand their clock in with it.
    using TClock = std::function<int64_t()>;
    static TClock& ClockSeam();

    // The GGA position, else the RMC position; empty for any other sentence.
    std::shared_ptr<qor::sense::IPosition> producePosition(const qor::String& sentence);
    bool isValidGGA(const qor::String& sentence) const;
    bool isValidRMC(const qor::String& sentence) const;
    // For a sentence found valid; they update the carried values.
    std::shared_ptr<qor::sense::IPosition> decodeGGAValues(const qor::String& sentence);
    std::shared_ptr<qor::sense::IPosition> decodeRMCValues(const qor::String& sentence);

private:
    // Of a time of day with the RMC date, or without one with the clock's date.
    int64_t Timestamp(double utcTime) const;

    // ddmmyy of the last RMC sentence, 0 before any.
    int32_t m_date = 0;
    double m_altitude = -1.0;
    double m_speed = -1.0;
    double m_course = -1.0;
};

// The sentence cut at every ","; a comma at the very end makes no empty last field.
std::vector<qor::String> splitStringByComma(qor::String sentence);
// NMEA (d)ddmm.mmmm values in degrees, negative for "S" and "W".
void getDegreesGPSPosition(double latitudeField, const qor::String& latitudeHemisphere, double longitudeField,
                           const qor::String& longitudeHemisphere, double& latitude, double& longitude);
// Milliseconds since 1970 of hhmmss.ss on the date ddmmyy (year 20yy).
int64_t getTimestampFromNmeaUTCFormat(double utcTime, int date);
double degreesToDecimal(int degrees, double minutes, int seconds);
