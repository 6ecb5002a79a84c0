#pragma once
// The sun's topocentric position for an instant and a place by NREL's Solar Position Algorithm
// (Reda and Andreas), with the optional incidence on a tilted surface, the equation of time and
// the local times of sunrise, sun transit and sunset. One record carries inputs, intermediate
// values and outputs; the computation is a pure function of it (no state, no allocation).

// Output selector of spa_data::function.
enum {
    SPA_ZA = 0,     // zenith and azimuth
    SPA_ZA_INC = 1, // also the surface incidence
    SPA_ZA_RTS = 2, // also the equation of time, sunrise, transit and sunset
    SPA_ALL = 3     // all of it
};

struct spa_data {
    // Inputs.
    int year;             // -2000 .. 6000
    int month;            // 1 .. 12
    int day;              // 1 .. 31, not compared with the month's length
    int hour;             // 0 .. 24, local time of the zone below
    int minute;           // 0 .. 59 (0 at hour 24)
    int second;           // 0 .. 59 (0 at hour 24)
    double delta_t;       // terrestrial time minus earth-rotation time, seconds
    double timezone;      // hours, negative west of Greenwich
    double longitude;     // degrees, negative west of Greenwich
    double latitude;      // degrees, negative south of the equator
    double elevation;     // metres
    double pressure;      // annual mean local pressure, millibar
    double temperature;   // annual mean local temperature, degrees Celsius
    double slope;         // surface slope from the horizontal, degrees
    double azm_rotation;  // surface azimuth rotation from south, positive westward, degrees
    double atmos_refract; // atmospheric refraction at sunrise and sunset, degrees
    int function;         // output selector; any other value computes what SPA_ZA does

    // Intermediate values (degrees unless noted).
    double jd;          // Julian day
    double jc;          // Julian century
    double jde;         // Julian ephemeris day
    double jce;         // Julian ephemeris century
    double jme;         // Julian ephemeris millennium
    double l;           // earth heliocentric longitude
    double b;           // earth heliocentric latitude
    double r;           // earth radius vector, astronomical units
    double theta;       // geocentric longitude
    double beta;        // geocentric latitude
    double x[5];        // nutation arguments: elongation of the moon, anomalies of sun and moon,
                        // the moon's argument of latitude, its ascending node
    double del_psi;     // nutation in longitude
    double del_epsilon; // nutation in obliquity
    double epsilon0;    // mean obliquity, arc seconds
    double epsilon;     // true obliquity
    double del_tau;     // aberration correction
    double lamda;       // apparent sun longitude
    double nu0;         // Greenwich mean sidereal time
    double nu;          // Greenwich apparent sidereal time
    double alpha;       // geocentric right ascension
    double delta;       // geocentric declination
    double h;           // observer hour angle, not limited
    double xi;          // equatorial horizontal parallax
    double del_alpha;   // parallax in right ascension
    double delta_prime; // topocentric declination
    double alpha_prime; // topocentric right ascension
    double h_prime;     // topocentric local hour angle
    double e0;          // topocentric elevation angle without refraction
    double del_e;       // refraction correction
    double e;           // topocentric elevation angle
    double eot;         // equation of time, minutes, within -20 .. 20
    double srha;        // sunrise hour angle
    double ssha;        // sunset hour angle
    double sta;         // sun transit altitude

    // Outputs.
    double zenith;     // topocentric zenith angle
    double azimuth180; // topocentric azimuth westward from south, -180 .. 180
    double azimuth;    // topocentric azimuth eastward from north, 0 .. 360
    double incidence;  // surface incidence angle
    double suntransit; // local fractional hours in [0, 24), -99999 without rise and set
    double sunrise;    // as suntransit
    double sunset;     // as suntransit
};

// 0 and the outputs the selector asks for; else the code of the first invalid input (1 .. 16),
// with nothing else in the record written; -1 for a null record. Fields the selector does not ask
// for keep their values.
// The refraction correction applies only while the sun is above the rise-and-set altitude, so the
// twilight elevations are geometric.
int spa_calculate(spa_data* spa);
