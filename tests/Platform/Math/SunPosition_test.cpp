/*
 * Checks the sun helper in three ways: against fixed expected values, against its own results
 * reached by another call, and against solar altitudes computed with libnova. The cases run from
 * calendar arithmetic, through a single position record, to the night decision and the sunrise and
 * sunset times built on such records. Two conventions run through them: time stamps are compared
 * as microsecond counts, and a day without the event gives a zero time with a successful return,
 * while rejected input gives a failed one. Output variables are often filled with a wrong value
 * before a call, so that a check passes only if the call really wrote them, or really left them
 * alone.
 */
#include <Platform/Math/SunPosition.h>

#include <libnova/precession.h>
#include <libnova/solar.h>
#include <libnova/transform.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace {
namespace SunPosition_test {

namespace {

using pz::SunPositionHelper;
using pz::Time;
using pz::Vec3;
using Sun = SunPositionHelper;

// In microseconds, the unit GetTime() counts in, so that differences of two times can be compared
// with it directly.
constexpr int64_t kHour = 3600LL * 1000000;

// Builds a time from plain clock fields, noon if only a date is given. No zone is attached: the
// same function also supplies the fields that a test then has read on another zone's clock.
Time Utc(int year, int month, int day, int hour = 12, int minute = 0, int second = 0, int ms = 0)
{
    return Time(uint16(year), uint16(month), uint16(day), uint16(hour), uint16(minute),
                uint16(second), uint16(ms));
}

Time::PDateTime Fields(const Time& t)
{
    Time::PDateTime f;
    t.GetDateTime(f);
    return f;
}

// Whether the day of the date has a sunrise and sunset at the place (computed at its noon, UTC).
bool HasRiseAndSet(const Vec3<double>& place, int year, int month, int day)
{
    // The test allows 0.001 hour, or 3.6 seconds, beyond either end of the day for rounding. It
    // works only as long as a day without a sunrise reports a value outside 0 to 24.
    Sun::TSunPosition p;
    p.longitude = place.x;
    p.latitude = place.y;
    p.time = Utc(year, month, day);
    p.bRiseTransitSet = true;
    // EXPECT rather than ASSERT, because googletest's fatal assertions return without a value and
    // so can't be used in a function that returns bool.
    EXPECT_TRUE(Sun::ComputeSunPosition(p));
    return p.sunrise >= -0.001 && p.sunrise <= 24.001;
}

// ---------------------------------------------------------------------------------------------

TEST(SunCalendar, LeapYearsAndMonthLengths)
{
    // 2000 divides by 400, while 1900 divides by 100 but not by 400. The year -4 checks that the
    // rule also holds below zero, where a C++ remainder takes the dividend's sign.
    EXPECT_TRUE(Sun::IsLeapYear(2000));
    EXPECT_TRUE(Sun::IsLeapYear(2024));
    EXPECT_FALSE(Sun::IsLeapYear(1900));
    EXPECT_FALSE(Sun::IsLeapYear(2023));
    EXPECT_TRUE(Sun::IsLeapYear(-4));
    struct Case {
        unsigned char month;
        int year, days;
    };
    // Months 0, 13 and 255 must give 0 days: the argument is an unsigned char, so values outside 1
    // to 12 can arrive and must not be used as a table index.
    const Case cases[] = {{2, 1900, 28}, {2, 2000, 29}, {2, 2023, 28}, {2, 2024, 29}, {0, 2024, 0},
                          {13, 2024, 0}, {1, 2023, 31},  {4, 2023, 30},  {12, 2023, 31}, {255, 2023, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Sun::GetNumberOfDaysInMonth(c.month, c.year), c.days) << int(c.month) << "/" << c.year;
}

// ---------------------------------------------------------------------------------------------

TEST(SunComputeSunPosition, CalendarFieldsReadInTheRecordsZone)
{
    // The authors' worked example place and clock (UTC-7) under the helper's sea-level atmosphere.
    Sun::TSunPosition p;
    p.longitude = -105.1786;
    p.latitude = 39.742476;
    p.altitude = 1830.14;
    p.time = Utc(2003, 10, 17, 12, 30, 30, 999); // the milliseconds are dropped
    // 12:30:30 is the clock at UTC-7, so the instant is 19:30:30 UTC. The sunrise, transit and
    // sunset below are hours on that same clock.
    p.timeZone = -7;
    p.bRiseTransitSet = true;
    ASSERT_TRUE(Sun::ComputeSunPosition(p));
    EXPECT_NEAR(p.zenith, 50.1076, 2e-4); // more refraction than at 820 mbar
    EXPECT_NEAR(p.azimuth, 194.3402, 2e-4);
    EXPECT_NEAR(p.sunrise, 6 + 12 / 60.0 + 43 / 3600.0, 2 / 3600.0);
    EXPECT_NEAR(p.transit, 11 + 46 / 60.0 + 5 / 3600.0, 2 / 3600.0);
    EXPECT_NEAR(p.sunset, 17 + 20 / 60.0 + 19 / 3600.0, 2 / 3600.0);

    // The copy carries over the computed sunrise, transit and sunset, so the defaults expected
    // below show that the call resets them even when they aren't asked for. The exact equality of
    // the angles shows both that 999 ms changed nothing and that the flag has no influence on the
    // position.
    Sun::TSunPosition q = p;
    q.time = Utc(2003, 10, 17, 12, 30, 30, 0);
    q.bRiseTransitSet = false;
    ASSERT_TRUE(Sun::ComputeSunPosition(q));
    EXPECT_EQ(q.zenith, p.zenith);
    EXPECT_EQ(q.azimuth, p.azimuth);
    EXPECT_EQ(q.sunrise, 6.0); // not asked for: the defaults
    EXPECT_EQ(q.sunset, 18.0);
    EXPECT_EQ(q.transit, 12.0);
}

TEST(SunComputeSunPosition, RejectedInputLeavesTheDefaults)
{
    struct Case {
        double longitude, latitude, altitude, timeZone;
    };
    // Each row breaks one field and keeps the others valid: latitude, longitude, altitude, then
    // zone.
    const Case cases[] = {{0, 91, 0, 0}, {181, 0, 0, 0}, {0, 0, -7e6, 0}, {0, 0, 0, 12.5}};
    for (const Case& c : cases) {
        Sun::TSunPosition p;
        p.longitude = c.longitude;
        p.latitude = c.latitude;
        p.altitude = c.altitude;
        p.timeZone = c.timeZone;
        p.time = Utc(2024, 6, 1);
        p.bRiseTransitSet = true;
        // -1 is none of the defaults, so a call that failed without writing them would be noticed.
        p.zenith = p.azimuth = p.sunrise = p.sunset = p.transit = -1;
        EXPECT_FALSE(Sun::ComputeSunPosition(p));
        EXPECT_EQ(p.zenith, 0);
        EXPECT_EQ(p.azimuth, 0);
        EXPECT_EQ(p.sunrise, 6.0);
        EXPECT_EQ(p.sunset, 18.0);
        EXPECT_EQ(p.transit, 12.0);
    }
}

// ---------------------------------------------------------------------------------------------

TEST(SunIsNight, ClockAndZenithRules)
{
    struct Case {
        double longitude, latitude;
        int month, day, hour, minute;
        bool night;
    };
    // On this date the sun crosses the Greenwich meridian near 12:07, so sunrise at 0, 0 falls
    // near 06:04 and sunset near 18:11; the rows sit minutes to either side. At 170 E everything
    // comes 170 / 15 = 11.33 hours earlier: sunset near 06:50 and sunrise near 18:45, so 12:00
    // lies in the night between them, and 20:00 and 01:00 in the day that wraps.
    const Case cases[] = {
        {0, 0, 3, 20, 12, 0, false},
        {0, 0, 3, 20, 0, 0, true},
        // Both ends of the spans are day.
        {0, 0, 3, 20, 6, 0, true},
        {0, 0, 3, 20, 6, 10, false},
        {0, 0, 3, 20, 18, 5, false},
        {0, 0, 3, 20, 18, 15, true},
        // The sun does not rise or set: the zenith decides.
        {0, 80, 6, 21, 0, 0, false},
        {0, 80, 12, 21, 12, 0, true},
        {0, -80, 6, 21, 12, 0, true},
        {0, -80, 12, 21, 0, 0, false},
        // Far east the universal day's sunrise follows its sunset (transit near 01:00): the
        // morning span wraps past midnight.
        {170, 0, 3, 20, 1, 0, false},
        {170, 0, 3, 20, 12, 0, true},
        {170, 0, 3, 20, 20, 0, false},
        // Far west the afternoon span wraps (transit near 23:30).
        {-170, 0, 3, 20, 3, 0, false},
        {-170, 0, 3, 20, 12, 0, true},
        {-170, 0, 3, 20, 23, 50, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sun::IsNight(Vec3<double>(c.longitude, c.latitude, 0), Utc(2024, c.month, c.day, c.hour, c.minute)),
                  c.night)
            << c.longitude << " " << c.latitude << " " << c.month << "-" << c.day << " " << c.hour << ":" << c.minute;

    // A place the algorithm rejects is not night.
    EXPECT_FALSE(Sun::IsNight(Vec3<double>(0, 91, 0), Utc(2024, 3, 20, 0)));
    // Midnight at 0, 0 on this date is night in the table above, so the false here can only come
    // from the rejection.
    EXPECT_FALSE(Sun::IsNight(Vec3<double>(0, 0, -7e6), Utc(2024, 3, 20, 0)));
}

TEST(SunIsNight, NowIsTheCurrentUniversalTime)
{
    // The clock moves on between the calls, so the unknown instant is bracketed by two known ones.
    // If sunrise or sunset falls between them the answers differ, either would be right, and
    // nothing is compared.
    const Vec3<double> place(0, 0, 0);
    Time before;
    before.SetUniversalTime();
    const bool now = Sun::IsNight(place);
    Time after;
    after.SetUniversalTime();
    const bool b = Sun::IsNight(place, before), a = Sun::IsNight(place, after);
    if (a == b) {
        EXPECT_EQ(now, a);
    }
}

double SunAltitude(const Vec3<double>& place, const Time& t)
{
    // 2440587.5 is the Julian day of 1970-01-01 00:00 UTC; the half is there because Julian days
    // begin at noon. The microsecond count is divided by the 86400e6 microseconds of a day.
    const double jd = 2440587.5 + double(t.GetTime()) / 86400e6;
    ln_equ_posn j2000, equ;
    ln_get_solar_equ_coords(jd, &j2000);
    // The solar coordinates come in the J2000 frame and must be precessed to the date first, since
    // the horizontal conversion turns them with the sidereal time of that date.
    ln_get_equ_prec2(&j2000, JD2000, jd, &equ);
    ln_lnlat_posn observer{place.x, place.y};
    ln_hrz_posn hrz;
    ln_get_hrz_from_equ(&equ, &observer, jd, &hrz);
    return hrz.alt;
}

// Night is the sun's centre below the rise-and-set altitude (-0.8333 degree), taken from libnova at
// random places and instants; within a degree of it the minute of sunrise or sunset decides.
TEST(SunIsNight, AgreesWithTheSunsAltitudeFromLibnova)
{
    // The fixed seed makes a failing index reproducible. Days stop at 28 so that the date exists
    // in every month.
    std::mt19937 gen(1013);
    std::uniform_real_distribution<double> lat(-70, 70), lon(-180, 180);
    int compared = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vec3<double> place(lon(gen), lat(gen), 0);
        const Time t = Utc(1990 + int(gen() % 40), 1 + int(gen() % 12), 1 + int(gen() % 28), int(gen() % 24),
                           int(gen() % 60), int(gen() % 60));
        const double altitude = SunAltitude(place, t);
        const bool night = Sun::IsNight(place, t);
        Time rise, set;
        // Starts as the opposite of the expected answer, so equality proves that the call wrote
        // it. This comparison stands before the skip below and therefore covers all 3000 samples,
        // those close to sunrise and sunset included.
        bool night4 = !night;
        ASSERT_TRUE(Sun::GetSunriseSunsetAndIsNight(rise, set, night4, place, t, 0));
        EXPECT_EQ(night4, night) << i << ": the same universal day, the same rule";
        if (std::fabs(altitude + 0.8333) < 1.0)
            continue;
        EXPECT_EQ(night, altitude < -0.8333) << "lat " << place.y << " lon " << place.x << " altitude " << altitude;
        ++compared;
    }
    // Keeps the test from passing on skipped samples: fewer than 200 of the 3000 may fall within
    // the band.
    EXPECT_GT(compared, 2800);
}

// ---------------------------------------------------------------------------------------------

TEST(SunRiseAndSet, EquinoxAtTheEquator)
{
    Time rise, set;
    // The time is 21:40, after both events: they belong to the date of the argument and aren't the
    // next ones to come.
    ASSERT_TRUE(Sun::GetSunriseAndSunset(rise, set, Vec3<double>(0, 0, 0), Utc(2024, 3, 20, 21, 40), 0));
    const Time::PDateTime r = Fields(rise), s = Fields(set);
    EXPECT_EQ(r.year, 2024);
    EXPECT_EQ(r.month, 3);
    EXPECT_EQ(r.day, 20);
    EXPECT_EQ(s.day, 20);
    // A quarter of an hour leaves room for the equation of time and refraction, which put the
    // events near 06:04 and 18:11 and not on the full hour.
    EXPECT_NEAR(double(rise.GetTime() - Utc(2024, 3, 20, 6).GetTime()), 0, kHour / 4);
    EXPECT_NEAR(double(set.GetTime() - Utc(2024, 3, 20, 18).GetTime()), 0, kHour / 4);
}

// A sunrise a fraction of a millisecond after 6.5 hours is written as 06:30:00.000: the longitude
// that puts it there is bisected.
TEST(SunRiseAndSet, HoursBecomeTruncatedClockFields)
{
    auto riseAt = [](double longitude) {
        Sun::TSunPosition p;
        p.longitude = longitude;
        p.time = Utc(2024, 3, 20);
        p.bRiseTransitSet = true;
        EXPECT_TRUE(Sun::ComputeSunPosition(p));
        return p.sunrise;
    };
    // Each degree west delays sunrise by 4 minutes: from about 06:04 at Greenwich to about 06:44
    // at 10 W and 06:16 at 3 W, which brackets 06:30.
    double west = -10, east = -3; // sunrise after and before 6.5
    ASSERT_GT(riseAt(west), 6.5);
    ASSERT_LT(riseAt(east), 6.5);
    // Every step keeps sunrise at or after 6.5 at the western end and before it at the eastern
    // one. Sixty halvings shrink the 7 degrees below the spacing of doubles, so the ends finish as
    // close as they can get.
    for (int i = 0; i < 60; ++i) {
        const double mid = (west + east) / 2;
        (riseAt(mid) >= 6.5 ? west : east) = mid;
    }
    ASSERT_GE(riseAt(west), 6.5);
    ASSERT_LT(riseAt(west), 6.5 + 1e-3 / 3600); // under a millisecond after
    Time rise, set;
    ASSERT_TRUE(Sun::GetSunriseAndSunset(rise, set, Vec3<double>(west, 0, 0), Utc(2024, 3, 20, 3), 0));
    EXPECT_EQ(rise.GetTime(), Utc(2024, 3, 20, 6, 30, 0, 0).GetTime());
}

TEST(SunRiseAndSet, NegativeZoneComesFromTheLongitude)
{
    struct Case {
        double longitude;
        int zone;
    };
    // The zone is longitude / 15 rounded to the nearest hour, halves away from zero: 7.4 / 15 =
    // 0.49 gives 0, 7.5 / 15 = 0.5 gives 1, -7.5 gives -1 and 179 / 15 = 11.93 gives 12.
    const Case cases[] = {{-75, -5}, {7.4, 0}, {7.5, 1}, {-7.5, -1}, {0, 0}, {179, 12}, {-180, -12}};
    const Time day = Utc(2024, 5, 10, 8);
    for (const Case& c : cases) {
        const Vec3<double> place(c.longitude, 45, 0);
        Time riseUtc, setUtc, riseZone, setZone;
        ASSERT_TRUE(Sun::GetSunriseAndSunset(riseUtc, setUtc, place, day, 0));
        ASSERT_TRUE(Sun::GetSunriseAndSunset(riseZone, setZone, place, day, -1)) << c.longitude;
        // The same universal events on the zone's clock, written with the requested date.
        for (int64_t shift : {riseZone.GetTime() - riseUtc.GetTime(), setZone.GetTime() - setUtc.GetTime()}) {
            // The shift is right only up to whole days, since both times bear the requested date.
            // At 179 E sunrise is near 16:44 UTC and 04:44 in zone 12: the shift is -12 hours,
            // less 12 makes -24, and the remainder is 0. A remainder just under a day also means
            // nearly equal, hence the smaller of d and 24 hours - d.
            int64_t d = (shift - c.zone * kHour) % (24 * kHour);
            d = d < 0 ? -d : d;
            d = std::min<int64_t>(d, 24 * kHour - d);
            EXPECT_LE(d, 2000) << c.longitude << ": zone " << c.zone; // microseconds of rounding
        }
        // A negative argument asks for the zone of the longitude, so only zones from 0 up can be
        // passed explicitly for comparison.
        if (c.zone >= 0) {
            Time rise, set;
            ASSERT_TRUE(Sun::GetSunriseAndSunset(rise, set, place, day, c.zone));
            EXPECT_EQ(rise.GetTime(), riseZone.GetTime());
            EXPECT_EQ(set.GetTime(), setZone.GetTime());
        }
    }
}

TEST(SunRiseAndSet, PolarDayAndNightGiveZeroTimes)
{
    for (int month : {6, 12}) {
        // Any date other than zero, so that the zeros below must have been written by a call that
        // still reports success.
        Time rise = Utc(2000, 1, 1), set = Utc(2000, 1, 1);
        EXPECT_TRUE(Sun::GetSunriseAndSunset(rise, set, Vec3<double>(0, 80, 0), Utc(2024, month, 21), 0));
        EXPECT_EQ(rise.GetTime(), 0) << month;
        EXPECT_EQ(set.GetTime(), 0) << month;
    }
    // Nothing is written for a place the algorithm rejects.
    Time rise = Utc(2000, 1, 1), set = Utc(2000, 1, 2);
    EXPECT_FALSE(Sun::GetSunriseAndSunset(rise, set, Vec3<double>(0, 95, 0), Utc(2024, 3, 21), 0));
    // A zone outside the accepted range fails in the same way as a bad latitude, and the two
    // different dates must both survive.
    EXPECT_FALSE(Sun::GetSunriseAndSunset(rise, set, Vec3<double>(0, 0, 0), Utc(2024, 3, 21), 13));
    EXPECT_EQ(rise.GetTime(), Utc(2000, 1, 1).GetTime());
    EXPECT_EQ(set.GetTime(), Utc(2000, 1, 2).GetTime());
}

TEST(SunRiseAndSet, NeighbouringDaysAcrossMonthAndYear)
{
    // At 74.2 N the sun stops setting on 1 May 2024: the sunrise is searched back into April,
    // at most five days.
    const Vec3<double> north(0, 74.2, 0);
    // These pin the days on which the expectations rest. From 5 May, five days back reach 30
    // April; from 6 May they reach only 1 May. 11 May, five days after 6 May, shows that the
    // search forward finds nothing either.
    ASSERT_TRUE(HasRiseAndSet(north, 2024, 4, 30));
    ASSERT_FALSE(HasRiseAndSet(north, 2024, 5, 1));
    ASSERT_FALSE(HasRiseAndSet(north, 2024, 5, 11));
    Time rise, set;
    ASSERT_TRUE(Sun::GetSunriseAndSunset(rise, set, north, Utc(2024, 5, 5, 20), 0));
    Time::PDateTime f = Fields(rise);
    EXPECT_EQ(f.month, 4);
    EXPECT_EQ(f.day, 30);
    EXPECT_LT(f.hour, 3);
    EXPECT_EQ(set.GetTime(), 0);
    ASSERT_TRUE(Sun::GetSunriseAndSunset(rise, set, north, Utc(2024, 5, 6), 0));
    // The variable still held the 30 April sunrise from the call before, so zero also shows that
    // an old result is cleared.
    EXPECT_EQ(rise.GetTime(), 0) << "six days back is too far";

    // At 67.88 N the polar night ends on 2 January 2025: the sunset is searched on into the new
    // year, the sunrise back in vain.
    const Vec3<double> arctic(0, 67.88, 0);
    // 25 December is five days before 30 December, the far end of the search back; 2 January is
    // three days after it.
    ASSERT_FALSE(HasRiseAndSet(arctic, 2024, 12, 25));
    ASSERT_FALSE(HasRiseAndSet(arctic, 2025, 1, 1));
    ASSERT_TRUE(HasRiseAndSet(arctic, 2025, 1, 2));
    ASSERT_TRUE(Sun::GetSunriseAndSunset(rise, set, arctic, Utc(2024, 12, 30), 0));
    EXPECT_EQ(rise.GetTime(), 0);
    f = Fields(set);
    EXPECT_EQ(f.year, 2025);
    EXPECT_EQ(f.month, 1);
    EXPECT_EQ(f.day, 2);
    // The first day after the polar night is very short, so its sunset comes soon after the sun's
    // transit at about 12:04.
    EXPECT_EQ(f.hour, 12);
}

// ---------------------------------------------------------------------------------------------

TEST(SunRiseSetAndNight, TheDayAndTheClockOfTheZone)
{
    const Vec3<double> equator(0, 0, 0);
    Time dayRise, daySet;
    ASSERT_TRUE(Sun::GetSunriseAndSunset(dayRise, daySet, equator, Utc(2024, 3, 20), 0));
    Time rise, set;
    bool night = true;
    ASSERT_TRUE(Sun::GetSunriseSunsetAndIsNight(rise, set, night, equator, Utc(2024, 3, 20, 12), 0));
    EXPECT_FALSE(night);
    EXPECT_EQ(rise.GetTime(), dayRise.GetTime());
    EXPECT_EQ(set.GetTime(), daySet.GetTime());
    ASSERT_TRUE(Sun::GetSunriseSunsetAndIsNight(rise, set, night, equator, Utc(2024, 3, 20, 2), 0));
    EXPECT_TRUE(night);

    // At 75 W the zone is -5 and the time's fields are its clock: 20:00 there is night, 07:00 day.
    const Vec3<double> west(-75, 0, 0);
    // The hours are chosen to expose a wrong clock: 20:00 taken as UTC would be 15:00 at this
    // place, in daylight, and 07:00 would be 02:00, at night.
    ASSERT_TRUE(Sun::GetSunriseSunsetAndIsNight(rise, set, night, west, Utc(2024, 3, 20, 20), -1));
    EXPECT_TRUE(night);
    EXPECT_EQ(Fields(rise).hour, 6);
    EXPECT_EQ(Fields(set).hour, 18);
    ASSERT_TRUE(Sun::GetSunriseSunsetAndIsNight(rise, set, night, west, Utc(2024, 3, 20, 7), -1));
    EXPECT_FALSE(night);
}

TEST(SunRiseSetAndNight, WithoutRiseOrSetTheZenithDecides)
{
    struct Case {
        int month, hour;
        bool night;
    };
    // Noon in December is night and midnight in June is day, the reverse of what the clock alone
    // would suggest.
    const Case cases[] = {{12, 12, true}, {6, 0, false}};
    for (const Case& c : cases) {
        Time rise = Utc(2000, 1, 1), set = Utc(2000, 1, 1);
        bool night = !c.night;
        ASSERT_TRUE(Sun::GetSunriseSunsetAndIsNight(rise, set, night, Vec3<double>(0, 80, 0),
                                                    Utc(2024, c.month, 21, c.hour), 0));
        EXPECT_EQ(night, c.night) << c.month;
        EXPECT_EQ(rise.GetTime(), 0);
        EXPECT_EQ(set.GetTime(), 0);
    }
    Time rise = Utc(2000, 1, 1), set = Utc(2000, 1, 1);
    bool night = true;
    EXPECT_FALSE(Sun::GetSunriseSunsetAndIsNight(rise, set, night, Vec3<double>(0, -91, 0), Utc(2024, 1, 1), 0));
    // On rejection the flag keeps the caller's value, unlike IsNight, which answers false for such
    // a place.
    EXPECT_TRUE(night);
    EXPECT_EQ(rise.GetTime(), Utc(2000, 1, 1).GetTime());
}

} // namespace

} // namespace SunPosition_test
} // namespace
