#pragma once
// Positions of the sensor fusion: plausibility tests, a cached cosine of the latitude, the
// flat-earth distance and course between two nearby points, and the angle conventions of courses.
// Angles are radians, distances metres. Meant for the short steps between consecutive fixes: a
// local equirectangular approximation, not a great-circle formula.
namespace esm {
namespace sf {

// Mean earth radius of the flat-earth formulas.
constexpr double kEarthRadius = 6371010.0;
// 2 pi as the float that course normalisation adds and subtracts.
constexpr float kTwoPiF = 6.2831855f;

// False when either is NaN; otherwise true when either magnitude exceeds the float 1e-5, so that
// (0, 0) means no position.
bool ValidCoordinates(double lat, double lon);
// False beyond |lat| > pi/2 + 1e-5 or |lon| > pi + 1e-5, and for the missing-position sentinel of
// -1 degree on both axes (within 1e-9).
bool CoordinatesInBounds(double lat, double lon);
// cos(lat) through a cache of the last latitude: within 0.00087 rad of it, or for |lat| beyond
// pi + 1e-5, the cached cosine comes back unchanged; otherwise it is refreshed (fast mode).
double CosLatitude(double lat);
// Flat-earth distance in metres; 0 when either point is out of bounds.
float DistanceBetween(double lat1, double lon1, double lat2, double lon2);
// Course from point 1 to point 2 in (0, 2 pi], clockwise from north (due north is 2 pi); 0 when
// either point is out of bounds.
float CourseBetween(double lat1, double lon1, double lat2, double lon2);

// Course normalisation into (1e-5, 2 pi + 1e-5] with 2 pi as the float; magnitudes above 50 are
// left as they are. Formed in the operand's precision.
float NormalizeCourse(float course);
double NormalizeCourse(double course);
// A difference of angles wrapped into (-pi + 1e-5, pi + 1e-5]; magnitudes above 50 are left as
// they are. Formed in the operand's precision (2 pi as float or double).
float WrapAngleDifference(float d);
double WrapAngleDifference(double d);

// A position of the fusion; (0, 0) is no position.
struct TLatLon {
    double latitude = 0.0;
    double longitude = 0.0;

    TLatLon() = default;
    TLatLon(double lat, double lon) : latitude(lat), longitude(lon) {}

    bool ValidCoordinates() const;
    bool CoordinatesInBounds() const;
    float DistanceBetween(const TLatLon& other) const;
    float CourseBetween(const TLatLon& other) const;
};

} // namespace sf
} // namespace esm
