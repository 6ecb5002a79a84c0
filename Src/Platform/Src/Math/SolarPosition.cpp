/*
 * Computes where the sun stands for a date, time and place and, when the record's function field
 * asks, the incidence angle on a tilted surface and the times of transit, rise and set.
 * spa_calculate validates the record, turns the local time into a Julian day and runs the steps in
 * a fixed order, each reading fields that earlier steps stored in the same record. The
 * periodic-term tables give the earth's position, from which the sun's direction is derived, first
 * for the earth's centre and then for the observer. Rise and set repeat the first half for three
 * days on a copy of the record. Angles pass between steps in degrees, with few exceptions, and
 * become radians inside each step.
 */
#include <Platform/Math/SolarPosition.h>

#include <cfloat>
#include <cmath>

// The steps keep the algorithm's names and live in a namespace of their own, so that the unity
// batches of the foundation see each name once. Several steps take their inputs as float: the
// record's value is rounded to single precision there (a few 1e-6 degree at most).
namespace spa_detail {

// Earth periodic terms: amplitude A (1e-8 radian or AU), phase B (radian), frequency C
// (radian per Julian millennium); each series is the sum of A cos(B + C jme).
struct Term {
    double a, b, c;
};

// A first row with zero phase and frequency is the constant part of its series, since cos(0) = 1:
// here 175347046 / 1e8 = 1.75347 radian, about 100.47 degrees at jme = 0.
const Term kL0[] = {
    {175347046.0, 0, 0},
    {3341656.0, 4.6692568, 6283.07585},
    {34894.0, 4.6261, 12566.1517},
    {3497.0, 2.7441, 5753.3849},
    {3418.0, 2.8289, 3.5231},
    {3136.0, 3.6277, 77713.7715},
    {2676.0, 4.4181, 7860.4194},
    {2343.0, 6.1352, 3930.2097},
    {1324.0, 0.7425, 11506.7698},
    {1273.0, 2.0371, 529.691},
    {1199.0, 1.1096, 1577.3435},
    {990, 5.233, 5884.927},
    {902, 2.045, 26.298},
    {857, 3.508, 398.149},
    {780, 1.179, 5223.694},
    {753, 2.533, 5507.553},
    {505, 4.583, 18849.228},
    {492, 4.205, 775.523},
    {357, 2.92, 0.067},
    {317, 5.849, 11790.629},
    {284, 1.899, 796.298},
    {271, 0.315, 10977.079},
    {243, 0.345, 5486.778},
    {206, 4.806, 2544.314},
    {205, 1.869, 5573.143},
    {202, 2.458, 6069.777},
    {156, 0.833, 213.299},
    {132, 3.411, 2942.463},
    {126, 1.083, 20.775},
    {115, 0.645, 0.98},
    {103, 0.636, 4694.003},
    {102, 0.976, 15720.839},
    {102, 4.267, 7.114},
    {99, 6.21, 2146.17},
    {98, 0.68, 155.42},
    {86, 5.98, 161000.69},
    {85, 1.3, 6275.96},
    {85, 3.67, 71430.7},
    {80, 1.81, 17260.15},
    {79, 3.04, 12036.46},
    {75, 1.76, 5088.63},
    {74, 3.5, 3154.69},
    {74, 4.68, 801.82},
    {70, 0.83, 9437.76},
    {62, 3.98, 8827.39},
    {61, 1.82, 7084.9},
    {57, 2.78, 6286.6},
    {56, 4.39, 14143.5},
    {56, 3.47, 6279.55},
    {52, 0.19, 12139.55},
    {52, 1.33, 1748.02},
    {51, 0.28, 5856.48},
    {49, 0.49, 1194.45},
    {41, 5.37, 8429.24},
    {41, 2.4, 19651.05},
    {39, 6.17, 10447.39},
    {37, 6.04, 10213.29},
    {37, 2.57, 1059.38},
    {36, 1.71, 2352.87},
    {36, 1.78, 6812.77},
    {33, 0.59, 17789.85},
    {30, 0.44, 83996.85},
    {30, 2.74, 1349.87},
    {25, 3.16, 4690.48},
};

// The constant row is the mean motion: 628331966747 / 1e8 = 6283.32 radian per millennium, a
// little over 1000 turns, which is why the longitude has to be folded after the sum.
const Term kL1[] = {
    {628331966747.0, 0, 0},
    {206059.0, 2.678235, 6283.07585},
    {4303.0, 2.6351, 12566.1517},
    {425.0, 1.59, 3.523},
    {119.0, 5.796, 26.298},
    {109.0, 2.966, 1577.344},
    {93, 2.59, 18849.23},
    {72, 1.14, 529.69},
    {68, 1.87, 398.15},
    {67, 4.41, 5507.55},
    {59, 2.89, 5223.69},
    {56, 2.17, 155.42},
    {45, 0.4, 796.3},
    {36, 0.47, 775.52},
    {29, 2.65, 7.11},
    {21, 5.34, 0.98},
    {19, 1.85, 5486.78},
    {19, 4.97, 213.3},
    {17, 2.99, 6275.96},
    {16, 0.03, 2544.31},
    {16, 1.43, 2146.17},
    {15, 1.21, 10977.08},
    {12, 2.83, 1748.02},
    {12, 3.26, 5088.63},
    {12, 5.27, 1194.45},
    {12, 2.08, 4694},
    {11, 0.77, 553.57},
    {10, 1.3, 6286.6},
    {10, 4.24, 1349.87},
    {9, 2.7, 242.73},
    {9, 5.64, 951.72},
    {8, 5.3, 2352.87},
    {6, 2.65, 9437.76},
    {6, 4.67, 4690.48},
};

const Term kL2[] = {
    {52919.0, 0, 0},
    {8720.0, 1.0721, 6283.0758},
    {309.0, 0.867, 12566.152},
    {27, 0.05, 3.52},
    {16, 5.19, 26.3},
    {16, 3.68, 155.42},
    {10, 0.76, 18849.23},
    {9, 2.06, 77713.77},
    {7, 0.83, 775.52},
    {5, 4.66, 1577.34},
    {4, 1.03, 7.11},
    {4, 3.44, 5573.14},
    {3, 5.14, 796.3},
    {3, 6.05, 5507.55},
    {3, 1.19, 242.73},
    {3, 6.12, 529.69},
    {3, 0.31, 398.15},
    {3, 2.28, 553.57},
    {2, 4.38, 5223.69},
    {2, 3.75, 0.98},
};

const Term kL3[] = {
    {289.0, 5.844, 6283.076},
    {35, 0, 0},
    {17, 5.49, 12566.15},
    {3, 5.2, 155.42},
    {1, 4.72, 3.52},
    {1, 5.3, 18849.23},
    {1, 5.97, 242.73},
};

// A row of zero frequency with a phase near pi is a negative constant: cos(3.142) is about -1, so
// this one adds about -114.
const Term kL4[] = {
    {114.0, 3.142, 0},
    {8, 4.13, 6283.08},
    {1, 3.84, 12566.15},
};

const Term kL5[] = {
    {1, 3.14, 0},
};

// There is no constant row, so the latitude swings around zero. The largest term is 280 / 1e8
// radian, about 0.6 arc second.
const Term kB0[] = {
    {280.0, 3.199, 84334.662},
    {102.0, 5.422, 5507.553},
    {80, 3.88, 5223.69},
    {44, 3.7, 2352.87},
    {32, 4, 1577.34},
};

const Term kB1[] = {
    {9, 3.9, 5507.55},
    {6, 1.73, 5223.69},
};

// The result is a distance in AU, not an angle: the constant row gives 1.00013989 and the second
// an annual swing of about 0.0167.
const Term kR0[] = {
    {100013989.0, 0, 0},
    {1670700.0, 3.0984635, 6283.07585},
    {13956.0, 3.05525, 12566.1517},
    {3084.0, 5.1985, 77713.7715},
    {1628.0, 1.1739, 5753.3849},
    {1576.0, 2.8469, 7860.4194},
    {925.0, 5.453, 11506.77},
    {542.0, 4.564, 3930.21},
    {472.0, 3.661, 5884.927},
    {346.0, 0.964, 5507.553},
    {329.0, 5.9, 5223.694},
    {307.0, 0.299, 5573.143},
    {243.0, 4.273, 11790.629},
    {212.0, 5.847, 1577.344},
    {186.0, 5.022, 10977.079},
    {175.0, 3.012, 18849.228},
    {110.0, 5.055, 5486.778},
    {98, 0.89, 6069.78},
    {86, 5.69, 15720.84},
    {86, 1.27, 161000.69},
    {65, 0.27, 17260.15},
    {63, 0.92, 529.69},
    {57, 2.01, 83996.85},
    {56, 5.24, 71430.7},
    {49, 3.25, 2544.31},
    {47, 2.58, 775.52},
    {45, 5.54, 9437.76},
    {43, 6.01, 6275.96},
    {39, 5.36, 4694},
    {38, 2.39, 8827.39},
    {37, 0.83, 19651.05},
    {37, 4.9, 12139.55},
    {36, 1.67, 12036.46},
    {35, 1.84, 2942.46},
    {33, 0.24, 7084.9},
    {32, 0.18, 5088.63},
    {32, 1.78, 398.15},
    {28, 1.21, 6286.6},
    {28, 1.9, 6279.55},
    {26, 4.59, 10447.39},
};

const Term kR1[] = {
    {103019.0, 1.10749, 6283.07585},
    {1721.0, 1.0644, 12566.1517},
    {702.0, 3.142, 0},
    {32, 1.02, 18849.23},
    {31, 2.84, 5507.55},
    {25, 1.32, 5223.69},
    {18, 1.42, 1577.34},
    {10, 5.91, 10977.08},
    {9, 1.42, 6275.96},
    {9, 0.27, 5486.78},
};

const Term kR2[] = {
    {4359.0, 5.7846, 6283.0758},
    {124.0, 5.579, 12566.152},
    {12, 3.14, 0},
    {9, 3.63, 77713.77},
    {6, 1.87, 5573.14},
    {3, 5.47, 18849.23},
};

const Term kR3[] = {
    {145.0, 4.273, 6283.076},
    {7, 3.92, 12566.15},
};

const Term kR4[] = {
    {4, 2.56, 6283.08},
};

// Pairs a table with its row count, so that tables of different lengths can share one array. It
// only points at the table, which must outlive it; the tables here have static storage.
struct Series {
    const Term* terms;
    int count;
};

// The count is deduced from the array type, so it follows when a row is added or removed.
template <int N> constexpr Series MakeSeries(const Term (&t)[N]) { return {t, N}; }

// The position in these arrays is the power of jme that multiplies the series, so neither the
// order nor a gap is free to change.
const Series kL[] = {MakeSeries(kL0), MakeSeries(kL1), MakeSeries(kL2),
                     MakeSeries(kL3), MakeSeries(kL4), MakeSeries(kL5)};
const Series kB[] = {MakeSeries(kB0), MakeSeries(kB1)};
const Series kR[] = {MakeSeries(kR0), MakeSeries(kR1), MakeSeries(kR2), MakeSeries(kR3), MakeSeries(kR4)};

// Nutation: multipliers of the five arguments x0..x4, then Δψ = (a + b jce) sin(arg) and
// Δε = (c + d jce) cos(arg), in units of 0.0001 arc second.
struct NutationRow {
    // Explicitly signed, because plain char is unsigned on some platforms and the multipliers run
    // from -2 to 3.
    signed char y[5];
    double a, b, c, d;
};

// Example: the first row depends on x4 alone and gives -171996 units of 0.0001 arc second, a swing
// of about 17.2 arc seconds or 0.00478 degree in longitude.
const NutationRow kNutation[] = {
    {{0, 0, 0, 0, 1}, -171996, -174.2, 92025, 8.9},
    {{-2, 0, 0, 2, 2}, -13187, -1.6, 5736, -3.1},
    {{0, 0, 0, 2, 2}, -2274, -0.2, 977, -0.5},
    {{0, 0, 0, 0, 2}, 2062, 0.2, -895, 0.5},
    {{0, 1, 0, 0, 0}, 1426, -3.4, 54, -0.1},
    {{0, 0, 1, 0, 0}, 712, 0.1, -7, 0},
    {{-2, 1, 0, 2, 2}, -517, 1.2, 224, -0.6},
    {{0, 0, 0, 2, 1}, -386, -0.4, 200, 0},
    {{0, 0, 1, 2, 2}, -301, 0, 129, -0.1},
    {{-2, -1, 0, 2, 2}, 217, -0.5, -95, 0.3},
    {{-2, 0, 1, 0, 0}, -158, 0, 0, 0},
    {{-2, 0, 0, 2, 1}, 129, 0.1, -70, 0},
    {{0, 0, -1, 2, 2}, 123, 0, -53, 0},
    {{2, 0, 0, 0, 0}, 63, 0, 0, 0},
    {{0, 0, 1, 0, 1}, 63, 0.1, -33, 0},
    {{2, 0, -1, 2, 2}, -59, 0, 26, 0},
    {{0, 0, -1, 0, 1}, -58, -0.1, 32, 0},
    {{0, 0, 1, 2, 1}, -51, 0, 27, 0},
    {{-2, 0, 2, 0, 0}, 48, 0, 0, 0},
    {{0, 0, -2, 2, 1}, 46, 0, -24, 0},
    {{2, 0, 0, 2, 2}, -38, 0, 16, 0},
    {{0, 0, 2, 2, 2}, -31, 0, 13, 0},
    {{0, 0, 2, 0, 0}, 29, 0, 0, 0},
    {{-2, 0, 1, 2, 2}, 29, 0, -12, 0},
    {{0, 0, 0, 2, 0}, 26, 0, 0, 0},
    {{-2, 0, 0, 2, 0}, -22, 0, 0, 0},
    {{0, 0, -1, 2, 1}, 21, 0, -10, 0},
    {{0, 2, 0, 0, 0}, 17, -0.1, 0, 0},
    {{2, 0, -1, 0, 1}, 16, 0, -8, 0},
    {{-2, 2, 0, 2, 2}, -16, 0.1, 7, 0},
    {{0, 1, 0, 0, 1}, -15, 0, 9, 0},
    {{-2, 0, 1, 0, 1}, -13, 0, 7, 0},
    {{0, -1, 0, 0, 1}, -12, 0, 6, 0},
    {{0, 0, 2, -2, 0}, 11, 0, 0, 0},
    {{2, 0, -1, 2, 1}, -10, 0, 5, 0},
    {{2, 0, 1, 2, 2}, -8, 0, 3, 0},
    {{0, 1, 0, 2, 2}, 7, 0, -3, 0},
    {{-2, 1, 1, 0, 0}, -7, 0, 0, 0},
    {{0, -1, 0, 2, 2}, -7, 0, 3, 0},
    {{2, 0, 0, 2, 1}, -7, 0, 3, 0},
    {{2, 0, 1, 0, 0}, 6, 0, 0, 0},
    {{-2, 0, 2, 2, 2}, 6, 0, -3, 0},
    {{-2, 0, 1, 2, 1}, 6, 0, -3, 0},
    {{2, 0, -2, 0, 1}, -6, 0, 3, 0},
    {{2, 0, 0, 0, 1}, -6, 0, 3, 0},
    {{0, -1, 1, 0, 0}, 5, 0, 0, 0},
    {{-2, -1, 0, 2, 1}, -5, 0, 3, 0},
    {{-2, 0, 0, 0, 1}, -5, 0, 3, 0},
    {{0, 0, 2, 2, 1}, -5, 0, 3, 0},
    {{-2, 0, 2, 0, 1}, 4, 0, 0, 0},
    {{-2, 1, 0, 2, 1}, 4, 0, 0, 0},
    {{0, 0, 1, -2, 0}, 4, 0, 0, 0},
    {{-1, 0, 1, 0, 0}, -4, 0, 0, 0},
    {{-2, 1, 0, 0, 0}, -4, 0, 0, 0},
    {{1, 0, 0, 0, 0}, -4, 0, 0, 0},
    {{0, 0, 1, 2, 0}, 3, 0, 0, 0},
    {{0, 0, -2, 2, 2}, -3, 0, 0, 0},
    {{-1, -1, 1, 0, 0}, -3, 0, 0, 0},
    {{0, 1, 1, 0, 0}, -3, 0, 0, 0},
    {{0, -1, 1, 2, 2}, -3, 0, 0, 0},
    {{2, -1, -1, 2, 2}, -3, 0, 0, 0},
    {{0, 0, 3, 2, 2}, -3, 0, 0, 0},
    {{2, -1, 0, 2, 2}, -3, 0, 0, 0},
};

constexpr double kPi = 3.1415926535897932384626433832795028841971;
// In degrees, since it is added to the refraction to give the altitude of rise and set.
constexpr double kSunRadius = 0.26667;
// Lies outside both the [0, 180] of a valid hour angle and the [0, 24) of a valid time, so it
// can't be mistaken for a result. It is a whole number that double holds exactly, so comparing
// with == is reliable.
constexpr double kNoRiseSet = -99999;

// Indices of the three-element arrays of the rise-and-set steps (m, hPrime, deltaPrime, hRts). The
// alpha and delta arrays there also have three elements but are indexed by day, so these names
// don't apply to them.
enum { kTransit = 0, kRise = 1, kSet = 2 };

double rad2deg(double radians) { return (180.0 / kPi) * radians; }
double deg2rad(double degrees) { return (kPi / 180.0) * degrees; }

// Into [0, 360); the rounding of a tiny negative angle must not give 360 itself.
double limit_degrees(double degrees)
{
    // floor rounds toward minus infinity, so negatives fold upward: -30 gives floor(-0.083) = -1
    // and so 330. For -1e-20 the sum rounds to 360, which the next line turns into 0; a NaN fails
    // both comparisons there and gives 0 as well.
    double limited = degrees - 360.0 * std::floor(degrees / 360.0);
    return limited >= 0 && limited < 360.0 ? limited : 0.0;
}

// Into [-180, 180].
double limit_degrees180pm(double degrees)
{
    // 270 becomes -90, while exactly 180 stays positive.
    double limited = limit_degrees(degrees);
    return limited > 180.0 ? limited - 360.0 : limited;
}

// Into [0, 1), for the same reason as limit_degrees.
double limit_zero2one(double value)
{
    // 1.25 gives 0.25 and -0.25 gives 0.75, so a time before or after the day is moved to the same
    // time within it.
    double limited = value - std::floor(value);
    return limited >= 0 && limited < 1.0 ? limited : 0.0;
}

// asin and acos of a value pushed just past +-1 by rounding.
double clamped_asin(double v) { return std::asin(v > 1 ? 1 : v < -1 ? -1 : v); }
// A NaN fails both comparisons and passes through, so the clamp hides only values beyond the
// range, not a failed calculation.
double clamped_acos(double v) { return std::acos(v > 1 ? 1 : v < -1 ? -1 : v); }

double third_order_polynomial(double a, double b, double c, double d, double x)
{
    // Horner's rule with a as the cubic coefficient: callers list the terms from the highest power
    // down to the constant.
    return ((a * x + b) * x + c) * x + d;
}

// Local hours in [0, 24) of a day fraction of universal time.
double dayfrac_to_local_hr(double dayfrac, float timezone)
{
    // The zone is added before folding, so the hour wraps at local midnight: 0.75 of a day at zone
    // +9 is 0.75 + 0.375 = 1.125, which folds to 0.125 and gives 3 h. The date change itself is
    // not reported.
    return 24.0 * limit_zero2one(dayfrac + timezone / 24.0);
}

// Integer fields are compared as unsigned differences, so negatives fail too and nothing overflows;
// the negated double comparisons also reject NaN.
int validate_inputs(const spa_data& spa)
{
    // For the year the width is 6000 - (-2000) = 8000. Year -2000 gives a difference of 0 and
    // passes; -2001 wraps to 4294967295 and fails.
    auto outside = [](int v, int lo, int hi) { return unsigned(v) - unsigned(lo) > unsigned(hi) - unsigned(lo); };
    // The first failing check decides the code, and spa_calculate hands it to the caller
    // unchanged, so both the numbers and the order of the checks are visible outside.
    if (outside(spa.year, -2000, 6000))
        return 1;
    if (outside(spa.month, 1, 12))
        return 2;
    if (outside(spa.day, 1, 31))
        return 3;
    // 24 is let through here for the end of the day; the checks for hour 24 further down then
    // allow it only as 24:00:00, which julian_day turns into 0 h of the next day.
    if (outside(spa.hour, 0, 24))
        return 4;
    if (outside(spa.minute, 0, 59))
        return 5;
    if (outside(spa.second, 0, 59))
        return 6;
    if (!(spa.pressure >= 0 && spa.pressure <= 5000))
        return 12;
    // The lower bound is strict because the refraction step divides by 273 + temperature.
    if (!(spa.temperature > -273 && spa.temperature <= 6000))
        return 13;
    if (spa.hour == 24 && spa.minute > 0)
        return 5;
    if (spa.hour == 24 && spa.second > 0)
        return 6;
    if (!(std::fabs(spa.delta_t) <= 8000))
        return 7;
    if (!(std::fabs(spa.timezone) <= 12))
        return 8;
    if (!(std::fabs(spa.longitude) <= 180))
        return 9;
    if (!(std::fabs(spa.latitude) <= 90))
        return 10;
    // The parallax step takes the elevation in single precision, which must hold it.
    if (!(spa.elevation >= -6500000 && spa.elevation <= FLT_MAX))
        return 11;
    // The surface's angles are read only when the incidence is calculated, so the other functions
    // accept a record in which they were never set.
    if (spa.function == SPA_ZA_INC || spa.function == SPA_ALL) {
        if (!(std::fabs(spa.slope) <= 360))
            return 14;
        if (!(std::fabs(spa.azm_rotation) <= 360))
            return 15;
    }
    if ((spa.function == SPA_ZA_RTS || spa.function == SPA_ALL) && !(std::fabs(spa.atmos_refract) <= 10))
        return 16;
    return 0;
}

double julian_day(int year, int month, int day, int hour, int minute, int second, float timezone)
{
    // Subtracting the zone turns local time into universal time. The result may fall below day, or
    // reach day + 1 and more, without any carry into the date: 3 h on the 1st at zone +9 is 1 -
    // 0.25 = 0.75, and the sum below takes that as it is.
    const double dayDecimal = day + (hour - double(timezone) + (minute + second / 60.0) / 60.0) / 24.0;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (month < 3) {
        month += 12;
        --year;
    }
    // int() truncates, which equals floor here because validated years keep year + 4716 positive.
    // Example, 1 January 2000 at 12 h: year 1999, month 13, so 2452653 + 428 + 1.5 - 1524.5 =
    // 2451558, before the correction below.
    double jd = int(365.25 * (year + 4716.0)) + int(30.6001 * (month + 1)) + dayDecimal - 1524.5;
    // Later dates are read as Gregorian, earlier ones as Julian. 4 October 1582 gives 2299159.5
    // and stays; 15 October gives 2299170.5 and the correction of -10 makes it 2299160.5, the very
    // next day. For the example of 2000 a is 19, the correction -13 and the result 2451545.
    if (jd > 2299160.0) {
        const int a = year / 100;
        jd += 2 - a + a / 4;
    }
    return jd;
}

// 2451545 is noon on 1 January 2000, and 36525 days make a Julian century. This count follows
// universal time, whereas jce and jme start from the ephemeris day.
double julian_century(double jd) { return (jd - 2451545.0) / 36525.0; }
// delta_t is in seconds, hence the division by those of a day.
double julian_ephemeris_day(double jd, float delta_t) { return jd + delta_t / 86400.0; }
double julian_ephemeris_century(double jde) { return (jde - 2451545.0) / 36525.0; }
double julian_ephemeris_millennium(double jce) { return jce / 10.0; }

double earth_periodic_term_summation(const Series& s, double jme)
{
    double sum = 0;
    for (int i = 0; i < s.count; ++i)
        sum += s.terms[i].a * std::cos(s.terms[i].b + s.terms[i].c * jme);
    // Still in the tables' 1e-8 units; earth_values scales once after adding all the series.
    return sum;
}

// (sum of series_i(jme) jme^i) / 1e8, by Horner's rule.
template <int N> double earth_values(const Series (&series)[N], double jme)
{
    // Starting at the highest series, each pass multiplies the sum so far by jme: two series give
    // s1 * jme + s0.
    double sum = 0;
    for (int i = N - 1; i >= 0; --i)
        sum = sum * jme + earth_periodic_term_summation(series[i], jme);
    return sum / 1.0e8;
}

// Only the longitude is folded into [0, 360). The latitude is a small signed angle, and folding
// would turn -0.0001 into 359.9999; the radius is no angle at all.
double earth_heliocentric_longitude(double jme) { return limit_degrees(rad2deg(earth_values(kL, jme))); }
double earth_heliocentric_latitude(double jme) { return rad2deg(earth_values(kB, jme)); }
double earth_radius_vector(double jme) { return earth_values(kR, jme); }

double geocentric_longitude(double l)
{
    // The sun is seen from the earth in the direction opposite to the earth as seen from the sun.
    // With l in [0, 360) a single subtraction is enough: 280 gives 460 and then 100.
    const double theta = l + 180.0;
    return theta >= 360.0 ? theta - 360.0 : theta;
}

// The sign flips for the same reason that the longitude turns by 180 degrees.
double geocentric_latitude(double b) { return -b; }

double mean_elongation_moon_sun(double jce)
{
    // This and the four functions below give degrees from Julian centuries (jce, not jme). They
    // are left unfolded, many turns for distant dates, because they only go into sines and
    // cosines.
    return third_order_polynomial(1.0 / 189474.0, -0.0019142, 445267.11148, 297.85036, jce);
}

double mean_anomaly_sun(double jce)
{
    return third_order_polynomial(-1.0 / 300000.0, -0.0001603, 35999.05034, 357.52772, jce);
}

double mean_anomaly_moon(double jce)
{
    return third_order_polynomial(1.0 / 56250.0, 0.0086972, 477198.867398, 134.96298, jce);
}

double argument_latitude_moon(double jce)
{
    return third_order_polynomial(1.0 / 327270.0, -0.0036825, 483202.017538, 93.27191, jce);
}

double ascending_longitude_moon(double jce)
{
    // The linear term is negative because the node moves backwards, once round in about 18.6 years
    // (36000 / 1934.136).
    return third_order_polynomial(1.0 / 450000.0, 0.0020708, -1934.136261, 125.04452, jce);
}

// x must hold the five arguments in the order in which the caller fills spa.x, since each
// multiplier in a row belongs to a position.
void nutation_longitude_and_obliquity(double jce, const double x[5], double& del_psi, double& del_epsilon)
{
    double sumPsi = 0, sumEpsilon = 0;
    for (const NutationRow& row : kNutation) {
        // The angle is a whole-number combination of the arguments: the second row gives -2 x0 + 2
        // x3 + 2 x4.
        double xy = 0;
        for (int j = 0; j < 5; ++j)
            xy += x[j] * row.y[j];
        const double arg = deg2rad(xy);
        sumPsi += (row.a + jce * row.b) * std::sin(arg);
        sumEpsilon += (row.c + jce * row.d) * std::cos(arg);
    }
    // 10000 units per arc second times 3600 arc seconds per degree: both results leave in degrees.
    del_psi = sumPsi / 36000000.0;
    del_epsilon = sumEpsilon / 36000000.0;
}

// Mean obliquity in arc seconds, a tenth-degree polynomial of jme/10.
double ecliptic_mean_obliquity(double jme)
{
    // u counts ten thousand years, so over the accepted years it stays within about 0.4 either way
    // and the high powers fade. The constant alone is 84381.448 / 3600 = 23.44 degrees.
    const double u = jme / 10.0;
    return 84381.448 +
           u * (-4680.93 +
                u * (-1.55 +
                     u * (1999.25 +
                          u * (-51.38 + u * (-249.67 + u * (-39.05 + u * (7.12 + u * (27.87 + u * (5.79 + u * 2.45)))))))));
}

// The two inputs have different units: the nutation is in degrees, the mean obliquity in arc
// seconds.
double ecliptic_true_obliquity(double delta_epsilon, double epsilon0) { return delta_epsilon + epsilon0 / 3600.0; }
// r is in AU and the result in degrees: at r = 1 it is -20.4898 arc seconds, about -0.0057 degree.
double aberration_correction(double r) { return -20.4898 / (3600.0 * r); }

double apparent_sun_longitude(double theta, double delta_psi, double delta_tau)
{
    return theta + delta_psi + delta_tau;
}

double greenwich_mean_sidereal_time(double jd, double jc)
{
    // Takes jd, not the ephemeris day, because it follows the earth's actual rotation. The daily
    // rate is a full turn plus 0.9856 degree, as the stars come round slightly sooner than the
    // sun.
    return limit_degrees(280.46061837 + 360.98564736629 * (jd - 2451545.0) + jc * jc * (0.000387933 - jc / 38710000.0));
}

double greenwich_sidereal_time(double nu0, double delta_psi, double epsilon)
{
    // The cosine projects the nutation in longitude onto the equator. The sum is not folded again
    // and may fall just outside [0, 360).
    return nu0 + delta_psi * std::cos(deg2rad(epsilon));
}

double geocentric_sun_right_ascension(double lamda, double epsilon, double beta)
{
    const double lamdaRad = deg2rad(lamda);
    const double epsilonRad = deg2rad(epsilon);
    // atan2 keeps the quadrant, which a plain arc tangent of the quotient would lose. Its range of
    // +-180 is then folded into [0, 360), the form the equation of time and the rise-and-set
    // interpolation expect.
    return limit_degrees(rad2deg(std::atan2(std::sin(lamdaRad) * std::cos(epsilonRad) -
                                                std::tan(deg2rad(beta)) * std::sin(epsilonRad),
                                            std::cos(lamdaRad))));
}

double geocentric_sun_declination(double beta, double epsilon, double lamda)
{
    const double betaRad = deg2rad(beta);
    const double epsilonRad = deg2rad(epsilon);
    return rad2deg(clamped_asin(std::sin(betaRad) * std::cos(epsilonRad) +
                                std::cos(betaRad) * std::sin(epsilonRad) * std::sin(deg2rad(lamda))));
}

// From jd and delta_t: the times, the earth's heliocentric position, nutation, obliquity,
// aberration, sidereal time and the geocentric right ascension and declination.
void calculate_geocentric_sun_right_ascension_and_declination(spa_data& spa)
{
    // The caller must have set jd. Everything below is overwritten from jd and delta_t alone; the
    // calendar fields are not read, which lets the rise-and-set step move from day to day by
    // changing jd.
    spa.jc = julian_century(spa.jd);
    spa.jde = julian_ephemeris_day(spa.jd, float(spa.delta_t));
    spa.jce = julian_ephemeris_century(spa.jde);
    spa.jme = julian_ephemeris_millennium(spa.jce);

    spa.l = earth_heliocentric_longitude(spa.jme);
    spa.b = earth_heliocentric_latitude(spa.jme);
    spa.r = earth_radius_vector(spa.jme);
    spa.theta = geocentric_longitude(spa.l);
    spa.beta = geocentric_latitude(spa.b);

    spa.x[0] = mean_elongation_moon_sun(spa.jce);
    spa.x[1] = mean_anomaly_sun(spa.jce);
    spa.x[2] = mean_anomaly_moon(spa.jce);
    spa.x[3] = argument_latitude_moon(spa.jce);
    spa.x[4] = ascending_longitude_moon(spa.jce);
    // Needs all five arguments above, and has to precede the obliquity, the apparent longitude and
    // the sidereal time, which use its two results.
    nutation_longitude_and_obliquity(spa.jce, spa.x, spa.del_psi, spa.del_epsilon);

    spa.epsilon0 = ecliptic_mean_obliquity(spa.jme);
    spa.epsilon = ecliptic_true_obliquity(spa.del_epsilon, spa.epsilon0);
    spa.del_tau = aberration_correction(spa.r);
    spa.lamda = apparent_sun_longitude(spa.theta, spa.del_psi, spa.del_tau);
    spa.nu0 = greenwich_mean_sidereal_time(spa.jd, spa.jc);
    spa.nu = greenwich_sidereal_time(spa.nu0, spa.del_psi, spa.epsilon);
    spa.alpha = geocentric_sun_right_ascension(spa.lamda, spa.epsilon, spa.beta);
    spa.delta = geocentric_sun_declination(spa.beta, spa.epsilon, spa.lamda);
}

// Only its sine and cosine are used, so it is left unlimited.
double observer_hour_angle(double nu, float longitude, double alpha_deg) { return nu + longitude - alpha_deg; }

// 8.794 arc seconds is the parallax at a distance of 1 AU, about 0.0024 degree.
double sun_equatorial_horizontal_parallax(double r) { return 8.794 / (3600.0 * r); }

void sun_right_ascension_parallax_and_topocentric_dec(float latitude, float elevation, double xi, double h,
                                                      double delta, double& delta_alpha, double& delta_prime)
{
    const double latRad = deg2rad(latitude);
    const double xiRad = deg2rad(xi);
    const double hRad = deg2rad(h);
    const double deltaRad = deg2rad(delta);
    // The earth's polar-to-equatorial axis ratio and equatorial radius in metres.
    const double u = std::atan(0.99664719 * std::tan(latRad));
    // y and x are the observer's distances from the equatorial plane and from the earth's axis, in
    // equatorial radii. On the equator at elevation 0 they are 0 and 1.
    const double y = 0.99664719 * std::sin(u) + elevation * std::sin(latRad) / 6378140.0;
    const double x = std::cos(u) + elevation * std::cos(latRad) / 6378140.0;

    const double den = std::cos(deltaRad) - x * std::sin(xiRad) * std::cos(hRad);
    const double deltaAlphaRad = std::atan2(-x * std::sin(xiRad) * std::sin(hRad), den);
    // Uses the shift in right ascension in radians, so that has to be calculated first; both
    // outputs are converted to degrees only at the end.
    delta_prime = rad2deg(std::atan2((std::sin(deltaRad) - y * std::sin(xiRad)) * std::cos(deltaAlphaRad), den));
    delta_alpha = rad2deg(deltaAlphaRad);
}

double topocentric_right_ascension(double alpha_deg, double delta_alpha) { return alpha_deg + delta_alpha; }
// The hour angle is sidereal time minus right ascension, so a shift that raises the right
// ascension lowers it by the same amount.
double topocentric_local_hour_angle(double h, double delta_alpha) { return h - delta_alpha; }

double topocentric_elevation_angle(float latitude, double delta_prime, double h_prime)
{
    const double latRad = deg2rad(latitude);
    const double deltaPrimeRad = deg2rad(delta_prime);
    return rad2deg(clamped_asin(std::sin(latRad) * std::sin(deltaPrimeRad) +
                                std::cos(latRad) * std::cos(deltaPrimeRad) * std::cos(deg2rad(h_prime))));
}

// The formula holds for a sun near or above the horizon only: below e0 = -5.11 its tangent runs
// through poles and zeros and the correction takes any value, so a sun below the rise-and-set
// altitude gets none.
double atmospheric_refraction_correction(float pressure, float temperature, double atmos_refract, double e0)
{
    // Written as a negated comparison so that a NaN also ends with no correction. With
    // atmos_refract = 0.5667 the limit is -0.83337 degree.
    if (!(e0 >= -(kSunRadius + atmos_refract)))
        return 0;
    // The first two factors are 1 at a pressure of 1010 and a temperature of 10, and scale the
    // correction with the density of the air. The rest is in degrees: at e0 = 0 it is 1.02 / (60
    // tan 2.016) = about 0.48. atmos_refract only sets the limit above and does not enter the
    // amount.
    return (pressure / 1010.0) * (283.0 / (273.0 + temperature)) * 1.02 /
           (60.0 * std::tan(deg2rad(e0 + 10.3 / (e0 + 5.11))));
}

double topocentric_elevation_angle_corrected(double e0, double delta_e) { return e0 + delta_e; }
// e already contains the refraction, so the zenith angle and the incidence built on it describe
// the apparent sun.
double topocentric_zenith_angle(double e) { return 90.0 - e; }

double topocentric_azimuth_angle_neg180_180(double h_prime, float latitude, double delta_prime)
{
    const double hPrimeRad = deg2rad(h_prime);
    const double latRad = deg2rad(latitude);
    // Measured from the south and positive toward the west, since the hour angle is positive after
    // transit.
    return rad2deg(std::atan2(std::sin(hPrimeRad), std::cos(hPrimeRad) * std::sin(latRad) -
                                                       std::tan(deg2rad(delta_prime)) * std::cos(latRad)));
}

// Moves the origin from south to north: a sun due south goes from 0 to 180. No folding is needed,
// as the input lies within +-180.
double topocentric_azimuth_angle_zero_360(double azimuth180) { return azimuth180 + 180.0; }

double surface_incidence_angle(double zenith, double azimuth180, float azm_rotation, float slope)
{
    const double zenithRad = deg2rad(zenith);
    const double slopeRad = deg2rad(slope);
    // azm_rotation is subtracted from the azimuth counted from the south, so it must use the same
    // origin and direction. For a slope of 0 the second product vanishes and the incidence equals
    // the zenith angle.
    return rad2deg(clamped_acos(std::cos(zenithRad) * std::cos(slopeRad) +
                                std::sin(slopeRad) * std::sin(zenithRad) * std::cos(deg2rad(azimuth180 - azm_rotation))));
}

double sun_mean_longitude(double jme)
{
    return limit_degrees(280.4664567 +
                         jme * (360007.6982779 +
                                jme * (0.03032028 + jme * (1 / 49931.0 + jme * (-1 / 15300.0 + jme * (-1 / 2000000.0))))));
}

// Minutes; the mean longitude and the right ascension wrap at different instants near the March
// equinox, so a difference near a whole turn is folded back into the +-20 minutes of the equation.
double eot(double m, double alpha, double del_psi, double epsilon)
{
    // The earth turns one degree in four minutes. Example without nutation: m = 359 and alpha =
    // 0.9 give about 1432.4, which is folded to -7.6 minutes.
    const double minutes = 4.0 * (m - 0.0057183 - alpha + del_psi * std::cos(deg2rad(epsilon)));
    if (minutes < -20.0)
        return minutes + 1440.0;
    if (minutes > 20.0)
        return minutes - 1440.0;
    return minutes;
}

double approx_sun_transit_time(double alpha_zero, float longitude, double nu)
{
    // The fraction of the day at which the hour angle is zero, with nu taken at 0 h. It may be
    // negative or exceed 1 and is folded by approx_sun_rise_and_set. Dividing by 360 ignores the
    // extra sidereal turn, which the later refinement makes up for.
    return (alpha_zero - longitude - nu) / 360.0;
}

// The hour angle of the rise and set altitude h0_prime, in [0, 180]; kNoRiseSet when the sun
// stays above or below it all day (also NaN, as at a pole).
double sun_hour_angle_at_rise_set(float latitude, double delta_zero, double h0_prime)
{
    const double latRad = deg2rad(latitude);
    const double deltaZeroRad = deg2rad(delta_zero);
    // Example: on the equator with declination 0 and an altitude of -0.83337 the argument is
    // -0.01454 and the angle 90.83 degrees, so the day lasts slightly more than 12 hours.
    const double argument = (std::sin(deg2rad(h0_prime)) - std::sin(latRad) * std::sin(deltaZeroRad)) /
                            (std::cos(latRad) * std::cos(deltaZeroRad));
    if (!(std::fabs(argument) <= 1.0))
        return kNoRiseSet;
    return rad2deg(std::acos(argument));
}

void approx_sun_rise_and_set(double m_rts[3], double h0)
{
    // Each time is folded on its own, so all three belong to the same universal day and need not
    // be in order: a transit at 0.1 with h0 = 90 gives a rise at 0.85 and a set at 0.35.
    const double h0Dfrac = h0 / 360.0;
    m_rts[kRise] = limit_zero2one(m_rts[kTransit] - h0Dfrac);
    m_rts[kSet] = limit_zero2one(m_rts[kTransit] + h0Dfrac);
    m_rts[kTransit] = limit_zero2one(m_rts[kTransit]);
}

// Interpolation between the three days; a difference across the 360/0 wrap of the right ascension
// is brought back into [0, 1).
double rts_alpha_delta_prime(const double ad[3], double n)
{
    // Example of the wrap: 359.5 followed by 0.4 differs by -359.1, whose fractional part is 0.9.
    // This works because a turn is a whole number of degrees and the daily step near the March
    // equinox is below 1. The declination changes by far less than 2 a day and passes unchanged.
    double a = ad[1] - ad[0];
    double b = ad[2] - ad[1];
    if (std::fabs(a) >= 2.0)
        a = limit_zero2one(a);
    if (std::fabs(b) >= 2.0)
        b = limit_zero2one(b);
    // A parabola through the three days: n = 0 gives ad[1], n = 1 gives ad[1] + b = ad[2], and n =
    // -1 gives ad[0].
    return ad[1] + n * (a + b + (b - a) * n) / 2.0;
}

double rts_sun_altitude(double latitude, double delta_prime, double h_prime)
{
    // The same formula as topocentric_elevation_angle, but with the latitude in double precision.
    const double latRad = deg2rad(latitude);
    const double deltaPrimeRad = deg2rad(delta_prime);
    return rad2deg(clamped_asin(std::sin(latRad) * std::sin(deltaPrimeRad) +
                                std::cos(latRad) * std::cos(deltaPrimeRad) * std::cos(deg2rad(h_prime))));
}

// The day fraction of rise or set refined once; a grazing sun (sine of the hour angle zero)
// keeps the approximation instead of dividing by zero.
double sun_rise_and_set(const double m_rts[3], const double h_rts[3], const double delta_prime[3], double latitude,
                        const double h_prime[3], double h0_prime, int sun)
{
    // The rate at which the altitude falls per day, for altitudes near the horizon. Its sign
    // follows the hour angle, negative at rise and positive at set, so a sun still too high moves
    // the set later and the rise earlier.
    const double den = 360.0 * std::cos(deg2rad(delta_prime[sun])) * std::cos(deg2rad(latitude)) *
                       std::sin(deg2rad(h_prime[sun]));
    if (den == 0)
        return m_rts[sun];
    return m_rts[sun] + (h_rts[sun] - h0_prime) / den;
}

// The equation of time, then transit, rise and set of the record's date from the positions at 0 h
// universal time of the day before, the day and the day after.
void calculate_eot_and_sun_rise_transit_set(spa_data& spa)
{
    // Reads the positions of the requested moment, so it needs the main calculation to have run on
    // this record.
    spa.eot = eot(sun_mean_longitude(spa.jme), spa.alpha, spa.del_psi, spa.epsilon);

    // Works on a copy because the loop below overwrites every intermediate field; the caller's
    // record must keep the values of its own moment.
    spa_data rts = spa;
    rts.hour = rts.minute = rts.second = 0;
    // The three positions are taken at 0 h without delta_t. It comes back as part of n, so leaving
    // it in here would count it twice.
    rts.delta_t = 0;
    rts.timezone = 0;
    rts.jd = julian_day(rts.year, rts.month, rts.day, 0, 0, 0, 0.0f);
    calculate_geocentric_sun_right_ascension_and_declination(rts);
    // Saved now, because each pass of the loop replaces rts.nu with that of its own day.
    const double nu = rts.nu;

    double alpha[3], delta[3];
    // Starts a day early, so that index 1 of alpha and delta is the record's date, as the
    // interpolation expects.
    rts.jd -= 1;
    for (int i = 0; i < 3; ++i) {
        calculate_geocentric_sun_right_ascension_and_declination(rts);
        alpha[i] = rts.alpha;
        delta[i] = rts.delta;
        rts.jd += 1;
    }

    // The altitude of the sun's centre when its upper edge appears on the horizon: lower by the
    // radius and by the refraction that lifts the image.
    const double h0Prime = -(kSunRadius + spa.atmos_refract);
    double m[3];
    m[kTransit] = approx_sun_transit_time(alpha[1], float(spa.longitude), nu);
    const double h0 = sun_hour_angle_at_rise_set(float(spa.latitude), delta[1], h0Prime);
    // Without a rise and a set all six outputs get the marker, the transit included; the equation
    // of time set above stays valid.
    if (h0 == kNoRiseSet) {
        spa.srha = spa.ssha = spa.sta = kNoRiseSet;
        spa.suntransit = spa.sunrise = spa.sunset = kNoRiseSet;
        return;
    }
    approx_sun_rise_and_set(m, h0);

    double deltaPrime[3], hPrime[3], hRts[3];
    for (int i = 0; i < 3; ++i) {
        // The sidereal time at the approximate instant, from that at 0 h and the rotation since
        // then.
        const double nuRts = nu + 360.985647 * m[i];
        // Adds delta_t in days, since the interpolated positions run on ephemeris time while m is
        // in universal time.
        const double n = m[i] + spa.delta_t / 86400.0;
        const double alphaPrime = rts_alpha_delta_prime(alpha, n);
        deltaPrime[i] = rts_alpha_delta_prime(delta, n);
        // The folding to +-180 matters for the transit: an hour angle of 359.9 has to count as
        // -0.1, or the correction below would be almost a whole day.
        hPrime[i] = limit_degrees180pm(nuRts + spa.longitude - alphaPrime);
        hRts[i] = rts_sun_altitude(spa.latitude, deltaPrime[i], hPrime[i]);
    }

    spa.srha = hPrime[kRise];
    spa.ssha = hPrime[kSet];
    spa.sta = hRts[kTransit];
    const float tz = float(spa.timezone);
    // The hour angle left over at the approximate transit is taken off: 0.36 degree past it means
    // 0.001 day, or 86.4 seconds, earlier.
    spa.suntransit = dayfrac_to_local_hr(m[kTransit] - hPrime[kTransit] / 360.0, tz);
    spa.sunrise = dayfrac_to_local_hr(sun_rise_and_set(m, hRts, deltaPrime, spa.latitude, hPrime, h0Prime, kRise), tz);
    spa.sunset = dayfrac_to_local_hr(sun_rise_and_set(m, hRts, deltaPrime, spa.latitude, hPrime, h0Prime, kSet), tz);
}

} // namespace spa_detail

// Returns 0 on success, -1 for a null pointer and otherwise the code of the first invalid input.
// The record is both input and output, and stays untouched unless validation passes.
int spa_calculate(spa_data* spa)
{
    namespace d = spa_detail;
    if (!spa)
        return -1;
    const int result = d::validate_inputs(*spa);
    if (result != 0)
        return result;
    spa_data& s = *spa;

    // Has to come first, as the geocentric step starts from jd; everything below then builds on
    // the fields that step fills.
    s.jd = d::julian_day(s.year, s.month, s.day, s.hour, s.minute, s.second, float(s.timezone));
    d::calculate_geocentric_sun_right_ascension_and_declination(s);

    s.h = d::observer_hour_angle(s.nu, float(s.longitude), s.alpha);
    s.xi = d::sun_equatorial_horizontal_parallax(s.r);
    d::sun_right_ascension_parallax_and_topocentric_dec(float(s.latitude), float(s.elevation), s.xi, s.h, s.delta,
                                                        s.del_alpha, s.delta_prime);
    s.alpha_prime = d::topocentric_right_ascension(s.alpha, s.del_alpha);
    s.h_prime = d::topocentric_local_hour_angle(s.h, s.del_alpha);

    // The geometric elevation comes first, because the refraction is a function of it, and the
    // zenith angle then uses their sum.
    s.e0 = d::topocentric_elevation_angle(float(s.latitude), s.delta_prime, s.h_prime);
    s.del_e = d::atmospheric_refraction_correction(float(s.pressure), float(s.temperature), s.atmos_refract, s.e0);
    s.e = d::topocentric_elevation_angle_corrected(s.e0, s.del_e);

    s.zenith = d::topocentric_zenith_angle(s.e);
    s.azimuth180 = d::topocentric_azimuth_angle_neg180_180(s.h_prime, float(s.latitude), s.delta_prime);
    s.azimuth = d::topocentric_azimuth_angle_zero_360(s.azimuth180);

    // When the function asks for neither of the optional parts, their fields keep whatever the
    // caller had in them. Both parts come last because they read results of the steps above.
    if (s.function == SPA_ZA_INC || s.function == SPA_ALL)
        s.incidence = d::surface_incidence_angle(s.zenith, s.azimuth180, float(s.azm_rotation), float(s.slope));
    if (s.function == SPA_ZA_RTS || s.function == SPA_ALL)
        d::calculate_eot_and_sun_rise_transit_set(s);
    return 0;
}
