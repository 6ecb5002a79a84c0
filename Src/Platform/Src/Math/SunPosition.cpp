#include <Platform/Math/SunPosition.h>

#include <Platform/Math/SolarPosition.h>

#include <cmath>

namespace pz {
namespace sun_detail {

// The atmosphere and clock the helper assumes everywhere.
constexpr double kDeltaT = 66.184;         // seconds
constexpr double kPressure = 1013.25;      // millibar
constexpr double kTemperature = 8.5;       // degrees Celsius
constexpr double kRefractionAtRise = 0.5667; // degrees

const unsigned char kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct Date {
    int year, month, day;
};

// The algorithm marks a day without sunrise or sunset by values far outside the clock.
bool ValidHour(double h) { return h >= -0.001 && h <= 24.001; }

double FractionalHours(const Time::PDateTime& f)
{
    return f.hour + f.minute / 60.0 + f.second / 3600.0 + f.millisecond / 3600000.0;
}

// Both ends included; a span whose start lies after its end wraps past midnight.
bool InSpan(double now, double from, double to)
{
    return from <= to ? now >= from && now <= to : now >= from || now <= to;
}

bool NightByClock(double now, const SunPositionHelper::TSunPosition& p)
{
    return !InSpan(now, p.sunrise, p.transit) && !InSpan(now, p.transit, p.sunset);
}

// timeZone 0 is UTC, a positive one hours east; a negative one asks for the zone of the longitude,
// the nearest multiple of 15 degrees.
double ZoneOf(int timeZone, double longitude)
{
    if (timeZone >= 0)
        return timeZone;
    const double zone = std::trunc((std::fabs(longitude) + 7.5) / 15.0);
    return longitude < 0 ? -zone : longitude > 0 ? zone : 0.0;
}

Date DateOf(const Time& t)
{
    Time::PDateTime f;
    t.GetDateTime(f);
    return {f.year, f.month, f.day};
}

Date PreviousDay(Date d)
{
    if (--d.day >= 1)
        return d;
    if (--d.month < 1) {
        d.month = 12;
        --d.year;
    }
    d.day = SunPositionHelper::GetNumberOfDaysInMonth((unsigned char)d.month, d.year);
    return d;
}

Date NextDay(Date d)
{
    if (++d.day <= SunPositionHelper::GetNumberOfDaysInMonth((unsigned char)d.month, d.year))
        return d;
    d.day = 1;
    if (++d.month > 12) {
        d.month = 1;
        ++d.year;
    }
    return d;
}

SunPositionHelper::TSunPosition Request(const Vec3<double>& place, const Time& time, double zone, bool riseTransitSet)
{
    SunPositionHelper::TSunPosition p;
    p.longitude = place.x;
    p.latitude = place.y;
    p.altitude = place.z;
    p.time = time;
    p.timeZone = zone;
    p.bRiseTransitSet = riseTransitSet;
    return p;
}

// Rise, transit and set of the date, computed at its noon in the zone.
bool ComputeDay(SunPositionHelper::TSunPosition& p, const Vec3<double>& place, const Date& d, double zone)
{
    p = Request(place, Time(uint16(d.year), uint16(d.month), uint16(d.day), 12, 0, 0, 0), zone, true);
    return SunPositionHelper::ComputeSunPosition(p);
}

uint16 TruncatedField(double v) { return v > 0 ? uint16(v) : uint16(0); }

// The fractional hours h of the date as clock fields taken as UTC; h lies in [0, 24).
Time ClockTime(const Date& d, double h)
{
    const uint16 hour = TruncatedField(h);
    const double f1 = (h - hour) * 60.0;
    const uint16 minute = TruncatedField(f1);
    const double f2 = (f1 - minute) * 60.0;
    const uint16 second = TruncatedField(f2);
    const double f3 = (f2 - second) * 1000.0;
    return Time(uint16(d.year), uint16(d.month), uint16(d.day), hour, minute, second, TruncatedField(f3));
}

// The event (sunrise or sunset) of the day's record, else of up to 5 days in the step's
// direction, as clock fields of the day it is found on; the zero time when none has one. False
// when a computation fails.
bool SearchDays(Time& out, SunPositionHelper::TSunPosition p, Date d, const Vec3<double>& place, double zone,
                Date (*step)(Date), double SunPositionHelper::TSunPosition::*event)
{
    for (int i = 0; i < 5 && !ValidHour(p.*event); ++i) {
        d = step(d);
        if (!ComputeDay(p, place, d, zone))
            return false;
    }
    out = ValidHour(p.*event) ? ClockTime(d, p.*event) : Time();
    return true;
}

} // namespace sun_detail

bool SunPositionHelper::ComputeSunPosition(TSunPosition& position)
{
    position.zenith = 0;
    position.azimuth = 0;
    position.sunrise = 6.0;
    position.sunset = 18.0;
    position.transit = 12.0;

    Time::PDateTime f;
    position.time.GetDateTime(f);
    spa_data spa = {};
    spa.year = f.year;
    spa.month = f.month;
    spa.day = f.day;
    spa.hour = f.hour;
    spa.minute = f.minute;
    spa.second = f.second;
    spa.delta_t = sun_detail::kDeltaT;
    spa.timezone = position.timeZone;
    spa.longitude = position.longitude;
    spa.latitude = position.latitude;
    spa.elevation = position.altitude;
    spa.pressure = sun_detail::kPressure;
    spa.temperature = sun_detail::kTemperature;
    spa.slope = 0;
    spa.azm_rotation = 0;
    spa.atmos_refract = sun_detail::kRefractionAtRise;
    spa.function = position.bRiseTransitSet ? SPA_ZA_RTS : SPA_ZA;
    if (spa_calculate(&spa) != 0)
        return false;

    position.zenith = spa.zenith;
    position.azimuth = spa.azimuth;
    // Without rise and set asked for, the algorithm leaves those fields alone: the defaults stay.
    if (position.bRiseTransitSet) {
        position.sunrise = spa.sunrise;
        position.sunset = spa.sunset;
        position.transit = spa.suntransit;
    }
    return true;
}

bool SunPositionHelper::IsNight(const Vec3<double>& place, const Time& time)
{
    TSunPosition p = sun_detail::Request(place, time, 0, true);
    if (!ComputeSunPosition(p))
        return false;
    if (!sun_detail::ValidHour(p.sunrise) || !sun_detail::ValidHour(p.sunset))
        return p.zenith > 90.0;
    Time::PDateTime f;
    time.GetDateTime(f);
    return sun_detail::NightByClock(sun_detail::FractionalHours(f), p);
}

bool SunPositionHelper::IsNight(const Vec3<double>& place)
{
    Time now;
    now.SetUniversalTime();
    return IsNight(place, now);
}

bool SunPositionHelper::GetSunriseAndSunset(Time& sunrise, Time& sunset, const Vec3<double>& place, const Time& day,
                                            int timeZone)
{
    using namespace sun_detail;
    const double zone = ZoneOf(timeZone, place.x);
    const Date date = DateOf(day);
    TSunPosition p;
    if (!ComputeDay(p, place, date, zone))
        return false;

    Time found;
    if (!SearchDays(found, p, date, place, zone, PreviousDay, &TSunPosition::sunrise))
        return false;
    sunrise = found;
    if (!SearchDays(found, p, date, place, zone, NextDay, &TSunPosition::sunset))
        return false;
    sunset = found;
    return true;
}

bool SunPositionHelper::GetSunriseSunsetAndIsNight(Time& sunrise, Time& sunset, bool& bIsNight,
                                                   const Vec3<double>& place, const Time& time, int timeZone)
{
    using namespace sun_detail;
    const double zone = ZoneOf(timeZone, place.x);
    const Date date = DateOf(time);
    TSunPosition p;
    if (!ComputeDay(p, place, date, zone))
        return false;

    if (ValidHour(p.sunrise) && ValidHour(p.sunset)) {
        Time::PDateTime f;
        time.GetDateTime(f);
        bIsNight = NightByClock(FractionalHours(f), p);
        sunrise = ClockTime(date, p.sunrise);
        sunset = ClockTime(date, p.sunset);
        return true;
    }

    // Polar day or night: no times to give, and the sun's height at time decides.
    TSunPosition now = Request(place, time, zone, false);
    if (!ComputeSunPosition(now))
        return false;
    bIsNight = now.zenith > 90.0;
    sunrise = Time();
    sunset = Time();
    return true;
}

int SunPositionHelper::GetNumberOfDaysInMonth(unsigned char month, int year)
{
    if (month < 1 || month > 12)
        return 0;
    if (month == 2 && IsLeapYear(year))
        return 29;
    return sun_detail::kDaysInMonth[month - 1];
}

bool SunPositionHelper::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace pz
