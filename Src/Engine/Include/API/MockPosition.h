/*
 * Answers the IPosition getters from values fixed at construction; the has... queries for
 * coordinates, altitude, speed and course compare those values with one marker, so no separate
 * flags need keeping in step.
 */
#pragma once
// A position the application sets as mock data. The largest finite double marks a value as not
// available; the position has no time stamps and no accuracies.
#include <API/Position.h>

#include <limits>

namespace qor {
namespace sense {

class MockPosition : public IPosition {
public:
    // Compared with == and !=, so it must equal itself; a NaN here would make every value look
    // available.
    static constexpr double kNotAvailable = std::numeric_limits<double>::max();

    // Values are stored as given, without a range check. With no arguments nothing is available;
    // explicit stops a lone double from converting silently.
    explicit MockPosition(double latitude = kNotAvailable, double longitude = kNotAvailable,
                          double altitude = kNotAvailable, double speed = kNotAvailable,
                          double course = kNotAvailable, int fixQuality = 0)
        : m_latitude(latitude), m_longitude(longitude), m_altitude(altitude), m_speed(speed), m_course(course),
          m_fixQuality(fixQuality)
    {
    }

    int64_t getAcquisitionTimestamp() const override { return 0; }
    int64_t getSatelliteTime() const override { return 0; }
    // Neither the satellite receiver nor the network.
    int getProvider() const override { return 2; }
    // Returns the marker itself when no latitude was given, so ask hasCoordinates first.
    double getLatitude() const override { return m_latitude; }
    double getLongitude() const override { return m_longitude; }
    double getAltitude() const override { return m_altitude; }
    double getSpeed() const override { return m_speed; }
    double getSpeedAccuracy() const override { return 0.0; }
    double getCourse() const override { return m_course; }
    double getCourseAccuracy() const override { return 0.0; }
    // Zero here is no claim of a perfect fix: hasHorizontalAccuracy answers false.
    double getHorizontalAccuracy() const override { return 0.0; }
    double getVerticalAccuracy() const override { return 0.0; }
    int getFixQuality() const override { return m_fixQuality; }
    // Needs both halves: MockPosition(45.0) leaves the longitude at the marker and gives false,
    // while (0.0, 0.0) gives true.
    bool hasCoordinates() const override { return m_latitude != kNotAvailable && m_longitude != kNotAvailable; }
    bool hasAltitude() const override { return m_altitude != kNotAvailable; }
    bool hasSpeed() const override { return m_speed != kNotAvailable; }
    bool hasCourse() const override { return m_course != kNotAvailable; }
    bool hasHorizontalAccuracy() const override { return false; }

private:
    double m_latitude;
    double m_longitude;
    double m_altitude;
    double m_speed;
    double m_course;
    int m_fixQuality;
};

} // namespace sense
} // namespace qor
