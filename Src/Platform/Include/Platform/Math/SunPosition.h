#pragma once
// pz::SunPositionHelper: where the sun stands, whether it is night and when the sun rises and sets
// for a place (x = longitude, y = latitude in degrees, z = altitude in metres) and an instant, by
// the solar position algorithm under fixed atmospheric constants. Stateless and reentrant.
#include <Platform/DateTime/Time.h>
#include <Platform/Math/Vectors/Vector3.h>

namespace pz {

class SunPositionHelper {
public:
    struct TSunPosition {
        double longitude = 0; // degrees east
        double latitude = 0;  // degrees north
        double altitude = 0;  // metres
        Time time;            // its UTC calendar fields are read as the clock of timeZone
        double timeZone = 0;  // hours east of UTC of the calendar fields and the hours below
        bool bRiseTransitSet = false;
        double zenith = 0;  // out: topocentric zenith angle, degrees (above 90: below the horizon)
        double azimuth = 0; // out: degrees eastward from north
        double sunrise = 0; // out: local fractional hours on the day of time; outside
        double sunset = 0;  //      [-0.001, 24.001] when the sun does not rise or set that day
        double transit = 0;
    };

    // The outputs get zenith 0, azimuth 0, rise 6, set 18, transit 12; false (and those values)
    // when the algorithm rejects an input. Rise, set and transit keep them unless bRiseTransitSet.
    static bool ComputeSunPosition(TSunPosition& position);
    // Night between sunset and sunrise of the UTC day of time; on a day without both, the sun below
    // the horizon (zenith above 90). False when the place is out of range.
    static bool IsNight(const Vec3<double>& place, const Time& time);
    // The same now.
    static bool IsNight(const Vec3<double>& place);
    // Sunrise and sunset of the date of day in the zone (0 UTC, positive hours east, negative: the
    // zone of the longitude), as the zone's clock in UTC fields. Without a sunrise up to 5 earlier
    // days, without a sunset up to 5 later days are tried; none gives the zero time. False when
    // the algorithm rejects an input.
    static bool GetSunriseAndSunset(Time& sunrise, Time& sunset, const Vec3<double>& place, const Time& day,
                                    int timeZone);
    // Sunrise and sunset of the date of time (zone as above, no neighbouring days) and whether time,
    // read as the zone's clock, is night. On a day without both the outputs are the zero times and
    // the zenith test at time, and the result true.
    static bool GetSunriseSunsetAndIsNight(Time& sunrise, Time& sunset, bool& bIsNight, const Vec3<double>& place,
                                           const Time& time, int timeZone);
    // 0 for a month outside 1..12; February of a leap year has 29.
    static int GetNumberOfDaysInMonth(unsigned char month, int year);
    // The Gregorian rule.
    static bool IsLeapYear(int year);
};

} // namespace pz
