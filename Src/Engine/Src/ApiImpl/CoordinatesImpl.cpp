/*
 * Holds a position as latitude, longitude and altitude in double, and does the geometry,
 * comparison and streaming on it. Angles are turned into rounded integers for map units and for
 * the stream, each conversion with its own answer to values that do not fit. Distance and azimuth
 * work on the degrees directly, while placing a point along a list goes through integer map units
 * and back. The public Coordinates constructors at the end fill the object behind get() and do
 * nothing when there is none.
 */
#include <Engine/ApiImpl/CoordinatesImpl.h>

#include <DBTools/WGS84Utils.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/Math.h>
#include <Platform/STL/stl_vector.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace coordinates_detail {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

// The azimuth's scaled value: the integer part of v x 360,000 + 0.5 (kept in double, so that no
// value can overflow a conversion).
double AzimuthStep(double v) { return std::trunc(v * 360000.0 + 0.5); }

} // namespace coordinates_detail

namespace qorImpl {

using namespace coordinates_detail;

// Rounds halves away from zero (2.5 gives 3, -2.5 gives -3), turns NaN into 0 and holds values
// that are too large at the int limits.
int RoundToInt32(double v)
{
    const double r = v < 0 ? v - 0.5 : v + 0.5;
    if (r != r)
        return 0;
    // The cast truncates, so anything strictly above -2147483649 still lands on INT_MIN or higher;
    // the cast itself is undefined outside the int range.
    if (r <= -2147483649.0)
        return INT_MIN;
    if (r >= 2147483648.0)
        return INT_MAX;
    return static_cast<int>(r);
}

// Rounds as RoundToInt32 does, but every value that does not fit becomes INT_MIN, whichever side
// it is on: an altitude of 300 m is stored as INT_MIN, not as the largest int.
int ToScaledValue(double v)
{
    const double scaled = v * kCoordinateStreamScale;
    const double r = scaled < 0 ? scaled - 0.5 : scaled + 0.5;
    // The negated test catches NaN too.
    if (!(r > -2147483649.0 && r < 2147483648.0))
        return INT_MIN;
    return static_cast<int>(r);
}

int DegreesToUnits(double degrees) { return RoundToInt32(degrees * kUnitsPerDegree); }

CCoordinates::CCoordinates(const qor::ICoordinates& other)
    : qor::ICoordinates(), pz::IStreamSerializable(), pzAlloc(), m_Latitude(other.GetLatitude()),
      m_Longitude(other.GetLongitude()), m_Altitude(other.GetAltitude())
{
}

// The cast picks the interface constructor; without it this constructor would delegate to itself.
CCoordinates::CCoordinates(const CCoordinates& other)
    : CCoordinates(static_cast<const qor::ICoordinates&>(other))
{
}

int CCoordinates::Assign(const qor::ICoordinates& other)
{
    Set(other.GetLatitude(), other.GetLongitude(), other.GetAltitude());
    return 0;
}

// Both limits are widened by a millionth of a degree, so that rounding at a pole or at the
// antimeridian does not lose the position. NaN fails the comparisons and counts as no position.
bool CCoordinates::HasCoordinates() const
{
    return m_Latitude > -90.000001 && m_Latitude < 90.000001 && m_Longitude > -180.000001 &&
           m_Longitude < 180.000001;
}

// A position without valid angles equals nothing, not even itself. The tolerance of 1e-6 applies
// to degrees and to altitude alike, so equality is not transitive.
bool CCoordinates::Equals(const qor::ICoordinates& other) const
{
    if (!HasCoordinates() || !other.HasCoordinates())
        return false;
    auto near = [](double a, double b) { return a >= b - 1e-6 && b >= a - 1e-6; };
    return near(m_Latitude, other.GetLatitude()) && near(m_Longitude, other.GetLongitude()) &&
           near(m_Altitude, other.GetAltitude());
}

double CCoordinates::GetDistance(const qor::ICoordinates& other) const
{
    double distance = 0;
    pz::Math<double>::GetDistWGS84(m_Latitude, m_Longitude, other.GetLatitude(), other.GetLongitude(), distance);
    return distance;
}

// Solves the spherical triangle for the sine of the azimuth, then picks the quadrant from the
// scaled latitudes and longitudes. From (0, 0), a is about 45 for (1, 1) and the result is 45; for
// (-1, -1) a is about -45, giving 180 + 45 = 225; for (1, -1) it gives 360 - 45 = 315.
double CCoordinates::GetAzimuth(const qor::ICoordinates& other) const
{
    const double lat1 = m_Latitude, lat2 = other.GetLatitude();
    const double lon1 = m_Longitude, lon2 = other.GetLongitude();
    const double f1 = AzimuthStep(lat1), f2 = AzimuthStep(lat2);
    const double l1 = AzimuthStep(lon1), l2 = AzimuthStep(lon2);
    if (f1 != f1 || f2 != f2 || l1 != l1 || l2 != l2)
        return 0.0;
    // On one meridian the answer is due south or due north; equal points give 0.
    if (l1 == l2)
        return f1 > f2 ? 180.0 : 0.0;

    const double p1 = lat1 * kDegToRad, p2 = lat2 * kDegToRad, dl = (lon2 - lon1) * kDegToRad;
    double c = std::cos(p1) * std::cos(p2) * std::cos(dl) + std::sin(p1) * std::sin(p2);
    // Rounding can push the cosine just past 1, and acos would then return NaN; the ratio is
    // clamped for asin for the same reason.
    c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
    const double numerator = std::sin(dl) * std::cos(p2);
    const double divisor = std::sin(std::acos(c));
    // Antipodal (or rounding-coincident) points leave no great circle to follow: the side of
    // the other position decides alone.
    double ratio = divisor != 0.0 ? numerator / divisor : (numerator > 0 ? 1.0 : (numerator < 0 ? -1.0 : 0.0));
    ratio = ratio < -1.0 ? -1.0 : (ratio > 1.0 ? 1.0 : ratio);
    const double a = std::asin(ratio) * kRadToDeg;

    double result;
    if (f1 > f2)
        result = 180.0 - a;
    else if (l1 > l2)
        result = a + 360.0;
    else
        result = a;
    // Across the antimeridian the quadrant rule can leave [0, 360).
    result = std::fmod(result, 360.0);
    // From longitude 179 to -179 heading north, a = 45 becomes 405 and fmod brings it back to 45;
    // in the other direction a = -45 ends here as 315.
    if (result < 0)
        result += 360.0;
    // A tiny negative value plus 360 can round to exactly 360.
    if (result >= 360.0)
        result -= 360.0;
    return result;
}

// Places this position at a fraction of the list's length. With legs of 100 and 300 and a fraction
// of 0.5, cumulative is 0, 100, 400 and the target 200, so k = 1 and s = 100 / 300. The failure
// returns all come before the position is changed.
int CCoordinates::SetFromPositionInList(const qor::IList<qor::ICoordinates>& list, double fraction)
{
    // Written as a negation so that NaN is refused too.
    if (!(fraction >= 0.0 && fraction <= 1.0))
        return -15;
    const int count = list.GetCount();
    if (count <= 0)
        return -15;
    for (int i = 0; i < count; ++i)
        if (!list.GetItem(i))
            return -15;
    if (count == 1)
        return Assign(*list.GetItem(0));

    pz::vector<int64_t> cumulative;
    cumulative.reserve(static_cast<unsigned>(count));
    // The capacity is checked because reserve returns no result; the later push_back calls then
    // need no more memory.
    if (cumulative.capacity() < static_cast<unsigned>(count))
        return -2;
    cumulative.push_back(0);
    pz::Vec2<int> previous = CCoordinates(*list.GetItem(0)).ToVec2i();
    for (int i = 1; i < count; ++i) {
        const pz::Vec2<int> point = CCoordinates(*list.GetItem(i)).ToVec2i();
        cumulative.push_back(cumulative.back() + CWGS84Utils::GetDistMFromWGS84(previous, point));
        previous = point;
    }
    const double wanted = double(cumulative.back()) * fraction;
    const int64_t target = static_cast<int64_t>(wanted < 0 ? wanted - 0.5 : wanted + 0.5);
    int k = 0;
    // k stops at count - 2 at the latest, so that k + 1 is still a valid point.
    if (target > cumulative[0])
        while (k < count - 2 && target > cumulative[size_t(k) + 1])
            ++k;
    const int64_t length = cumulative[size_t(k) + 1] - cumulative[size_t(k)];
    // A zero-length leg has no ratio along it: its first end is the position.
    const double s = length > 0 ? double(target - cumulative[size_t(k)]) / double(length) : 0.0;

    const qor::ICoordinates& a = *list.GetItem(k);
    const qor::ICoordinates& b = *list.GetItem(k + 1);
    const pz::Vec2<int> at = pz::Geometry2D<int>::SegmentPoint(CCoordinates(a).ToVec2i(), CCoordinates(b).ToVec2i(),
                                                               static_cast<float>(s));
    // x is the longitude and y the latitude. The altitude is blended linearly with the same s.
    Set(UnitsToDegrees(at.y), UnitsToDegrees(at.x), (1.0 - s) * a.GetAltitude() + s * b.GetAltitude());
    return 0;
}

// Reads in the order SaveTo writes. When a later read fails, the fields before it have already
// been replaced.
bool CCoordinates::LoadFrom(pz::Stream& stream)
{
    int value = 0;
    if (!stream.Read(value))
        return false;
    m_Latitude = FromScaledValue(value);
    if (!stream.Read(value))
        return false;
    m_Longitude = FromScaledValue(value);
    if (!stream.Read(value))
        return false;
    m_Altitude = FromScaledValue(value);
    return true;
}

bool CCoordinates::SaveTo(pz::Stream& stream) const
{
    // An altitude beyond the field's +-214.7483647 m (and the no-position angles) is not kept.
    return stream.Write(ToScaledValue(m_Latitude)) && stream.Write(ToScaledValue(m_Longitude)) &&
           stream.Write(ToScaledValue(m_Altitude));
}

} // namespace qorImpl

namespace qor {

Coordinates::Coordinates(double latitude, double longitude, double altitude, double, double, int sceneObject)
{
    if (ICoordinates* own = get())
        own->Assign(latitude, longitude, altitude, sceneObject);
}

// Values are latitude, longitude, altitude. Fewer than two set no position, a third sets the
// altitude and further ones are ignored; the scene object is set in every case.
Coordinates::Coordinates(std::initializer_list<double> values, int sceneObject)
{
    const double* v = values.begin();
    if (values.size() >= 2) {
        if (ICoordinates* own = get())
            own->SetLatitude(v[0]);
        if (ICoordinates* own = get())
            own->SetLongitude(v[1]);
    }
    if (values.size() >= 3)
        if (ICoordinates* own = get())
            own->SetAltitude(v[2]);
    if (ICoordinates* own = get())
        own->SetSceneObject(sceneObject);
}

} // namespace qor
