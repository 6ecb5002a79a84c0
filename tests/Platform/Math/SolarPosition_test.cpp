#include "support/LibnovaSun.h"

#include <Platform/Math/SolarPosition.h>

#include <libnova/earth.h>
#include <libnova/julian_day.h>
#include <libnova/precession.h>
#include <libnova/rise_set.h>
#include <libnova/solar.h>
#include <libnova/transform.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

namespace {
namespace SolarPosition_test {

namespace {

constexpr double kSentinel = 12345.0;

// The worked example of the algorithm's authors: Golden, Colorado, 17 October 2003, 12:30:30
// local time (UTC-7).
spa_data WorkedExample(int function = SPA_ALL)
{
    spa_data s;
    std::memset(&s, 0, sizeof s);
    s.year = 2003;
    s.month = 10;
    s.day = 17;
    s.hour = 12;
    s.minute = 30;
    s.second = 30;
    s.timezone = -7.0;
    s.delta_t = 67;
    s.longitude = -105.1786;
    s.latitude = 39.742476;
    s.elevation = 1830.14;
    s.pressure = 820;
    s.temperature = 11;
    s.slope = 30;
    s.azm_rotation = -10;
    s.atmos_refract = 0.5667;
    s.function = function;
    return s;
}

// A record at a UTC instant with the sea-level atmosphere, no delta T.
spa_data AtUtc(int year, int month, int day, int hour, int minute, double longitude, double latitude,
               int function = SPA_ZA)
{
    spa_data s = WorkedExample(function);
    s.year = year;
    s.month = month;
    s.day = day;
    s.hour = hour;
    s.minute = minute;
    s.second = 0;
    s.timezone = 0;
    s.delta_t = 0;
    s.longitude = longitude;
    s.latitude = latitude;
    s.elevation = 0;
    s.pressure = 1013.25;
    s.temperature = 10;
    return s;
}

void FillOutputs(spa_data& s)
{
    s.incidence = s.eot = s.srha = s.ssha = s.sta = kSentinel;
    s.suntransit = s.sunrise = s.sunset = kSentinel;
}

double Hms(int h, int m, int s) { return h + m / 60.0 + s / 3600.0; }

// ---------------------------------------------------------------------------------------------

TEST(SpaWorkedExample, IntermediatesAndOutputsOfThePaper)
{
    spa_data s = WorkedExample();
    ASSERT_EQ(spa_calculate(&s), 0);
    EXPECT_NEAR(s.jd, 2452930.312847, 1e-6);
    // The heliocentric values to all printed digits: every periodic term counts at that precision.
    EXPECT_NEAR(s.l, 24.0182616917, 1e-10);
    EXPECT_NEAR(s.b, -0.0001011219, 1e-10);
    EXPECT_NEAR(s.r, 0.9965422974, 1e-10);
    EXPECT_NEAR(s.theta, 204.0182616917, 1e-10);
    EXPECT_NEAR(s.beta, 0.0001011219, 1e-10);
    EXPECT_NEAR(s.del_psi, -0.00399840, 1e-8);
    EXPECT_NEAR(s.del_epsilon, 0.00166657, 1e-8);
    EXPECT_NEAR(s.epsilon, 23.440465, 1e-6);
    EXPECT_NEAR(s.lamda, 204.0085519281, 1e-8);
    EXPECT_NEAR(s.alpha, 202.22741, 1e-5);
    EXPECT_NEAR(s.delta, -9.31434, 1e-5);
    // The longitude passes through single precision (about 4e-6 degree here).
    EXPECT_NEAR(s.h, 11.105900, 1e-5);
    EXPECT_NEAR(s.delta_prime, -9.316179, 1e-5);
    EXPECT_NEAR(s.e0, 39.872046, 1e-5);
    EXPECT_NEAR(s.e, 39.888378, 1e-5);

    EXPECT_NEAR(s.zenith, 50.11162, 1e-4);
    EXPECT_NEAR(s.azimuth, 194.34024, 1e-4);
    EXPECT_NEAR(s.azimuth180, 14.34024, 1e-4);
    EXPECT_NEAR(s.incidence, 25.18700, 1e-4);
    EXPECT_NEAR(s.eot, 14.641503, 1e-4);
    EXPECT_NEAR(s.sunrise, Hms(6, 12, 43), 1 / 3600.0);
    EXPECT_NEAR(s.sunset, Hms(17, 20, 19), 1 / 3600.0);
    EXPECT_NEAR(s.suntransit, Hms(11, 46, 5), 1 / 3600.0);
}

// ---------------------------------------------------------------------------------------------

struct ValidationCase {
    const char* name;
    std::function<void(spa_data&)> change;
    int expected; // for every selector
};

TEST(SpaValidation, CodesAndOrderOfTheChecks)
{
    const double nan = std::nan("");
    const ValidationCase cases[] = {
        {"year 6001", [](spa_data& s) { s.year = 6001; }, 1},
        {"year -2001", [](spa_data& s) { s.year = -2001; }, 1},
        {"year -2000", [](spa_data& s) { s.year = -2000; }, 0},
        {"month 0", [](spa_data& s) { s.month = 0; }, 2},
        {"month 13", [](spa_data& s) { s.month = 13; }, 2},
        {"day 0", [](spa_data& s) { s.day = 0; }, 3},
        {"day 32", [](spa_data& s) { s.day = 32; }, 3},
        {"hour -1", [](spa_data& s) { s.hour = -1; }, 4},
        {"hour 25", [](spa_data& s) { s.hour = 25; }, 4},
        {"minute -1", [](spa_data& s) { s.minute = -1; }, 5},
        {"minute 60", [](spa_data& s) { s.minute = 60; }, 5},
        {"second 60", [](spa_data& s) { s.second = 60; }, 6},
        {"second INT_MIN", [](spa_data& s) { s.second = -2147483647 - 1; }, 6},
        {"24:00:00", [](spa_data& s) { s.hour = 24, s.minute = 0, s.second = 0; }, 0},
        {"24:01:00", [](spa_data& s) { s.hour = 24, s.minute = 1, s.second = 0; }, 5},
        {"24:00:01", [](spa_data& s) { s.hour = 24, s.minute = 0, s.second = 1; }, 6},
        {"pressure -1", [](spa_data& s) { s.pressure = -1; }, 12},
        {"pressure 5001", [](spa_data& s) { s.pressure = 5001; }, 12},
        {"pressure NaN", [nan](spa_data& s) { s.pressure = nan; }, 12},
        {"temperature -273", [](spa_data& s) { s.temperature = -273; }, 13},
        {"temperature 6000.5", [](spa_data& s) { s.temperature = 6000.5; }, 13},
        {"delta_t 8001", [](spa_data& s) { s.delta_t = -8001; }, 7},
        {"timezone 12.5", [](spa_data& s) { s.timezone = 12.5; }, 8},
        {"timezone -12", [](spa_data& s) { s.timezone = -12; }, 0},
        {"longitude 180.5", [](spa_data& s) { s.longitude = 180.5; }, 9},
        {"longitude NaN", [nan](spa_data& s) { s.longitude = nan; }, 9},
        {"latitude -90.5", [](spa_data& s) { s.latitude = -90.5; }, 10},
        {"elevation below", [](spa_data& s) { s.elevation = -6500001; }, 11},
        {"elevation infinite", [](spa_data& s) { s.elevation = HUGE_VAL; }, 11},
        {"elevation beyond float", [](spa_data& s) { s.elevation = 1e39; }, 11},
        {"elevation 1e38", [](spa_data& s) { s.elevation = 1e38; }, 0},
        // The order: range tests of the fields, then pressure and temperature, then hour 24, ...
        {"minute 60 before pressure", [](spa_data& s) { s.minute = 60, s.pressure = -1; }, 5},
        {"pressure before timezone", [](spa_data& s) { s.pressure = -1, s.timezone = 12.5; }, 12},
        {"temperature before 24:01", [](spa_data& s) { s.temperature = -300, s.hour = 24, s.minute = 1; }, 13},
        {"24:01 before delta_t", [](spa_data& s) { s.hour = 24, s.minute = 1, s.delta_t = 9000; }, 5},
        {"timezone before longitude", [](spa_data& s) { s.timezone = 13, s.longitude = 200; }, 8},
        {"elevation before slope", [](spa_data& s) { s.elevation = -7e6, s.slope = 400; }, 11},
        {"refraction 7", [](spa_data& s) { s.atmos_refract = 7; }, 0},
    };
    for (const ValidationCase& c : cases)
        for (int function = 0; function <= 3; ++function) {
            spa_data s = WorkedExample(function);
            c.change(s);
            FillOutputs(s);
            const spa_data before = s;
            EXPECT_EQ(spa_calculate(&s), c.expected) << c.name << ", selector " << function;
            if (c.expected != 0) {
                EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0) << c.name << ": a rejected record is left alone";
            }
        }
}

TEST(SpaValidation, SurfaceAndRefractionOnlyForTheSelectorsThatUseThem)
{
    // slope and azimuth rotation for 1 and 3, refraction for 2 and 3.
    const int slope[] = {0, 14, 0, 14};
    const int rotation[] = {0, 15, 0, 15};
    const int refraction[] = {0, 0, 16, 16};
    for (int function = 0; function <= 3; ++function) {
        spa_data s = WorkedExample(function);
        s.slope = -361;
        EXPECT_EQ(spa_calculate(&s), slope[function]) << function;
        s = WorkedExample(function);
        s.azm_rotation = 361;
        EXPECT_EQ(spa_calculate(&s), rotation[function]) << function;
        s = WorkedExample(function);
        s.atmos_refract = 11;
        EXPECT_EQ(spa_calculate(&s), refraction[function]) << function;
        s = WorkedExample(function);
        s.slope = 400;
        s.atmos_refract = 11;
        EXPECT_EQ(spa_calculate(&s), function == 2 ? 16 : slope[function]) << "slope before refraction";
    }
    // Any other selector is checked and computed as 0.
    spa_data s = WorkedExample(7);
    s.slope = 400;
    s.atmos_refract = 11;
    EXPECT_EQ(spa_calculate(&s), 0);
    EXPECT_EQ(spa_calculate(nullptr), -1);
}

TEST(SpaSelectors, FieldsNotAskedForKeepTheirValues)
{
    spa_data all = WorkedExample(SPA_ALL);
    ASSERT_EQ(spa_calculate(&all), 0);
    for (int function : {0, 1, 2, 3, 7, -1}) {
        spa_data s = WorkedExample(function);
        FillOutputs(s);
        ASSERT_EQ(spa_calculate(&s), 0) << function;
        const bool incidence = function == 1 || function == 3;
        const bool rts = function == 2 || function == 3;
        EXPECT_EQ(s.zenith, all.zenith) << function;
        EXPECT_EQ(s.azimuth, all.azimuth) << function;
        EXPECT_EQ(s.incidence, incidence ? all.incidence : kSentinel) << function;
        for (double spa_data::*f : {&spa_data::eot, &spa_data::srha, &spa_data::ssha, &spa_data::sta,
                                    &spa_data::suntransit, &spa_data::sunrise, &spa_data::sunset})
            EXPECT_EQ(s.*f, rts ? all.*f : kSentinel) << function;
    }
}

// ---------------------------------------------------------------------------------------------

TEST(SpaJulianDay, CalendarArithmetic)
{
    struct Case {
        int year, month, day, hour, minute;
        double jd;
    };
    // Known Julian days, across the switch from the Julian to the Gregorian calendar.
    const Case cases[] = {
        {2000, 1, 1, 12, 0, 2451545.0},   {1987, 1, 27, 0, 0, 2446822.5},  {1988, 6, 19, 12, 0, 2447332.0},
        {1900, 1, 1, 0, 0, 2415020.5},    {1600, 12, 31, 0, 0, 2305812.5}, {1582, 10, 15, 0, 0, 2299160.5},
        {1582, 10, 4, 0, 0, 2299159.5},   {837, 4, 10, 7, 12, 2026871.8},  {-123, 12, 31, 0, 0, 1676496.5},
        {-1000, 7, 12, 12, 0, 1356001.0}, {-1000, 2, 29, 0, 0, 1355866.5}, {-1001, 8, 17, 21, 36, 1355671.4},
    };
    for (const Case& c : cases) {
        spa_data s = AtUtc(c.year, c.month, c.day, c.hour, c.minute, 0, 0);
        ASSERT_EQ(spa_calculate(&s), 0);
        EXPECT_NEAR(s.jd, c.jd, 1e-6) << c.year << "-" << c.month << "-" << c.day;
    }
    // The local time minus the zone.
    spa_data local = AtUtc(2000, 1, 1, 17, 30, 0, 0);
    local.timezone = 5.5;
    ASSERT_EQ(spa_calculate(&local), 0);
    EXPECT_NEAR(local.jd, 2451545.0, 1e-9);
}

TEST(SpaJulianDay, DaysBeyondTheMonthAndHour24CountOn)
{
    struct Pair {
        int y1, m1, d1, h1, y2, m2, d2, h2;
    };
    const Pair pairs[] = {
        {2023, 4, 31, 10, 2023, 5, 1, 10}, // a thirty-day month's 31st
        {2023, 2, 30, 10, 2023, 3, 2, 10}, // February's 30th
        {2003, 10, 17, 24, 2003, 10, 18, 0},
    };
    for (const Pair& p : pairs) {
        spa_data a = AtUtc(p.y1, p.m1, p.d1, p.h1, 0, 10, 45, SPA_ZA_RTS);
        spa_data b = AtUtc(p.y2, p.m2, p.d2, p.h2, 0, 10, 45, SPA_ZA_RTS);
        ASSERT_EQ(spa_calculate(&a), 0);
        ASSERT_EQ(spa_calculate(&b), 0);
        EXPECT_EQ(a.jd, b.jd) << p.y1 << "-" << p.m1 << "-" << p.d1;
        EXPECT_EQ(a.zenith, b.zenith);
        EXPECT_EQ(a.azimuth, b.azimuth);
    }
}

// The inputs that pass through single-precision steps: a change below a float's resolution but
// above a double's leaves the outputs computed from those steps as they were. Rise, transit and
// set also take delta T, the latitude and the longitude at double precision (the interpolation
// instant, the sun's altitude and the local hour angle of those times), so for those three only the
// position and incidence are compared.
TEST(SpaPrecision, SingleRoundedInputsKeepEveryOutput)
{
    struct Field {
        const char* name;
        double spa_data::*field;
        bool riseAndSet; // the rise, transit and set times take it only through float steps
    };
    const Field fields[] = {
        {"timezone", &spa_data::timezone, true},        {"delta_t", &spa_data::delta_t, false},
        {"longitude", &spa_data::longitude, false},     {"latitude", &spa_data::latitude, false},
        {"elevation", &spa_data::elevation, true},      {"pressure", &spa_data::pressure, true},
        {"temperature", &spa_data::temperature, true},  {"slope", &spa_data::slope, true},
        {"azm_rotation", &spa_data::azm_rotation, true},
    };
    spa_data base = WorkedExample(SPA_ALL);
    // Every field at a value a float holds exactly, so that the nudge stays within its rounding.
    for (const Field& f : fields)
        base.*f.field = double(float(base.*f.field));
    spa_data reference = base;
    ASSERT_EQ(spa_calculate(&reference), 0);
    for (const Field& f : fields) {
        spa_data s = base;
        const double v = s.*f.field;
        const double step = std::nextafter(float(v), float(v > 0 ? 1e30 : -1e30)) - float(v);
        s.*f.field = v + step / 8;
        ASSERT_NE(s.*f.field, v) << f.name;
        ASSERT_EQ(spa_calculate(&s), 0) << f.name;
        for (double spa_data::*out : {&spa_data::zenith, &spa_data::azimuth, &spa_data::incidence})
            EXPECT_EQ(s.*out, reference.*out) << f.name;
        if (f.riseAndSet) {
            for (double spa_data::*out : {&spa_data::sunrise, &spa_data::sunset, &spa_data::suntransit})
                EXPECT_EQ(s.*out, reference.*out) << f.name;
        }
    }
}

// ---------------------------------------------------------------------------------------------

TEST(SpaRiseTransitSet, PolarDayAndNightAreMarkedNotFailed)
{
    struct Case {
        int month, day;
        double latitude;
        bool up;
    };
    const Case cases[] = {{6, 21, 80, true}, {12, 21, 80, false}, {6, 21, -80, false}, {12, 21, -80, true}};
    for (const Case& c : cases) {
        spa_data s = AtUtc(2024, c.month, c.day, 12, 0, 0, c.latitude, SPA_ALL);
        ASSERT_EQ(spa_calculate(&s), 0);
        EXPECT_EQ(s.zenith < 90, c.up) << c.latitude << " " << c.month;
        EXPECT_NEAR(s.zenith, c.up ? 80 - 23.44 : 80 + 23.44, 0.1);
        for (double v : {s.suntransit, s.sunrise, s.sunset, s.srha, s.ssha, s.sta})
            EXPECT_EQ(v, -99999);
        EXPECT_GT(s.eot, -3);
        EXPECT_LT(s.eot, 3);
    }
    // The poles themselves: no hour angle to divide by.
    for (double latitude : {90.0, -90.0}) {
        spa_data s = AtUtc(2024, 3, 1, 6, 0, 0, latitude, SPA_ALL);
        ASSERT_EQ(spa_calculate(&s), 0);
        EXPECT_EQ(s.sunrise, -99999);
        EXPECT_TRUE(std::isfinite(s.zenith) && std::isfinite(s.azimuth)) << latitude;
    }
}

double JulianDay0(int year, int month, int day)
{
    ln_date d{year, month, day, 0, 0, 0};
    return ln_get_julian_day(&d);
}

int SolarRst(double jd, ln_lnlat_posn* observer, ln_rst_time* rst) { return ln_get_solar_rst(jd, observer, rst); }

// Against libnova on many places up to 60 degrees latitude and dates through the years, in the
// record's own zone. An event within minutes of universal midnight may be named by either day, so
// each is matched with the nearest of libnova's events of five days around it.
TEST(SpaRiseTransitSet, MatchLibnovaThroughTheYear)
{
    struct Peer {
        const char* name;
        int (*rst)(double, ln_lnlat_posn*, ln_rst_time*);
        int firstYear, lastYear;
        double toleranceMinutes;
    };
    // ln_get_solar_rst takes the sun at the mean equinox of J2000, which costs it a minute a
    // decade away from 2000; libnova's rise and set search with the sun of date has no such
    // drift.
    const Peer peers[] = {{"ln_get_solar_rst", SolarRst, 1995, 2010, 2.0},
                          {"ln_get_body_rst_horizon", qortest::SunOfDateRst, 1800, 2200, 1.0}};
    for (const Peer& peer : peers) {
        std::mt19937 gen(20031017);
        std::uniform_real_distribution<double> lat(-60, 60), lon(-180, 180);
        int compared = 0;
        for (int i = 0; i < 600; ++i) {
            spa_data s = AtUtc(peer.firstYear + int(gen() % unsigned(peer.lastYear - peer.firstYear + 1)),
                               1 + int(gen() % 12), 1 + int(gen() % 28), int(gen() % 24), int(gen() % 60), lon(gen),
                               lat(gen), SPA_ZA_RTS);
            s.timezone = double(int(gen() % 25) - 12) + (gen() % 4 == 0 ? 0.5 : 0.0);
            if (std::fabs(s.timezone) > 12)
                s.timezone = 0;
            s.delta_t = 66.184;
            s.atmos_refract = 0.5667;
            ASSERT_EQ(spa_calculate(&s), 0);
            const double jd0 = JulianDay0(s.year, s.month, s.day);
            ln_lnlat_posn observer{s.longitude, s.latitude};
            ln_rst_time days[5];
            for (int d = 0; d < 5; ++d)
                ASSERT_EQ(peer.rst(jd0 + d - 2, &observer, &days[d]), 0);
            const struct {
                double local;
                double ln_rst_time::*peerEvent;
            } events[] = {{s.suntransit, &ln_rst_time::transit},
                          {s.sunrise, &ln_rst_time::rise},
                          {s.sunset, &ln_rst_time::set}};
            for (const auto& e : events) {
                ASSERT_GE(e.local, 0);
                ASSERT_LT(e.local, 24);
                double ut = std::fmod(e.local - s.timezone, 24.0);
                ut += ut < 0 ? 24 : 0;
                if (ut < 0.1 || ut > 23.9)
                    continue;
                double best = 1e9;
                for (const ln_rst_time& day : days)
                    best = std::fmin(best, std::fabs(day.*e.peerEvent - (jd0 + ut / 24)) * 1440);
                EXPECT_LT(best, peer.toleranceMinutes)
                    << peer.name << " " << s.year << "-" << s.month << "-" << s.day << " lat " << s.latitude
                    << " lon " << s.longitude << " zone " << s.timezone << " local " << e.local;
                ++compared;
            }
        }
        EXPECT_GT(compared, 1700) << peer.name;
    }
}

// The position over two centuries: geometric elevation and azimuth against libnova's sun of date
// (which leaves out the parallax, and nutation and aberration of a few arc seconds), and the
// radius vector, whose frame does not matter.
TEST(SpaPosition, MatchesLibnovaOverTwoCenturies)
{
    std::mt19937 gen(39742476);
    std::uniform_real_distribution<double> lat(-89, 89), lon(-180, 180);
    for (int i = 0; i < 1000; ++i) {
        spa_data s = AtUtc(1900 + int(gen() % 201), 1 + int(gen() % 12), 1 + int(gen() % 28), int(gen() % 24),
                           int(gen() % 60), lon(gen), lat(gen));
        ASSERT_EQ(spa_calculate(&s), 0);
        ln_equ_posn equ;
        qortest::SunOfDate(s.jd, &equ);
        ln_lnlat_posn observer{s.longitude, s.latitude};
        ln_hrz_posn hrz;
        ln_get_hrz_from_equ(&equ, &observer, s.jd, &hrz);
        EXPECT_NEAR(s.e0, hrz.alt, 0.02) << i;
        if (hrz.alt < 80) {
            const double theirs = std::fmod(hrz.az + 180, 360); // libnova counts from south
            double d = std::fabs(theirs - s.azimuth);
            EXPECT_LT(std::fmin(d, 360 - d), 0.02 / std::cos(hrz.alt * M_PI / 180)) << i;
        }
        ln_helio_posn earth;
        ln_get_earth_helio_coords(s.jde, &earth);
        EXPECT_NEAR(s.r, earth.R, 5e-6) << i;
    }
}

// ---------------------------------------------------------------------------------------------

// Saemundsson's formula runs through the poles and zeros of its tangent below e0 = -5.11, where
// it gives corrections of any size; a sun below the rise-and-set altitude is left uncorrected.
TEST(SpaRefraction, NoCorrectionBelowTheHorizon)
{
    // e0 where the tangent of e0 + 10.3 / (e0 + 5.11) is zero: the correction's pole.
    const double v = (185.11 - std::sqrt(185.11 * 185.11 - 4 * 10.3)) / 2;
    const double pole = v - 5.11;
    // Half an hour after the equinox sunset at Greenwich the sun is lower at the equator than
    // north of it; the latitude where it stands at the pole is bisected.
    auto e0At = [](double latitude) {
        spa_data s = AtUtc(2024, 3, 20, 18, 30, 0, latitude);
        EXPECT_EQ(spa_calculate(&s), 0);
        return s;
    };
    double lo = 0, hi = 30;
    ASSERT_LT(e0At(lo).e0, pole);
    ASSERT_GT(e0At(hi).e0, pole);
    for (int i = 0; i < 80; ++i) {
        const double mid = (lo + hi) / 2;
        (e0At(mid).e0 < pole ? lo : hi) = mid;
    }
    const spa_data s = e0At(lo);
    EXPECT_NEAR(s.e0, pole, 1e-4);
    EXPECT_EQ(s.del_e, 0);
    EXPECT_EQ(s.zenith, 90 - s.e0);

    // Above the rise-and-set altitude the correction applies, largest at the horizon.
    spa_data example = WorkedExample();
    ASSERT_EQ(spa_calculate(&example), 0);
    EXPECT_NEAR(example.del_e, 39.888378 - 39.872046, 2e-6);
    for (int minute = 0; minute < 60; ++minute) {
        spa_data t = AtUtc(2024, 3, 20, 18, minute, 0, 0);
        ASSERT_EQ(spa_calculate(&t), 0);
        if (t.e0 >= -(0.26667 + t.atmos_refract)) {
            EXPECT_GT(t.del_e, 0.2) << minute;
            EXPECT_LT(t.del_e, 0.8) << minute;
        } else {
            EXPECT_EQ(t.del_e, 0) << minute;
        }
    }
}

// The sun's mean longitude and its right ascension pass 360 at different instants near the March
// equinox; the equation of time stays the small difference between them.
TEST(SpaEquationOfTime, StaysWithinItsRangeThroughTheYear)
{
    const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    double previous = 0;
    bool first = true;
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= days[month - 1]; ++day) {
            spa_data s = AtUtc(2024, month, day, 12, 0, 0, 45, SPA_ZA_RTS);
            ASSERT_EQ(spa_calculate(&s), 0);
            EXPECT_GT(s.eot, -15) << month << "-" << day;
            EXPECT_LT(s.eot, 17) << month << "-" << day;
            if (!first) {
                EXPECT_LT(std::fabs(s.eot - previous), 0.6) << month << "-" << day;
            }
            previous = s.eot;
            first = false;
        }
    spa_data march = AtUtc(2024, 3, 21, 12, 0, 0, 45, SPA_ZA_RTS);
    ASSERT_EQ(spa_calculate(&march), 0);
    EXPECT_NEAR(march.eot, -7.2, 0.4);
}

} // namespace

} // namespace SolarPosition_test
} // namespace
