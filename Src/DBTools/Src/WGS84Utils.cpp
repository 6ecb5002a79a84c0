/*
 * Converts map coordinates, 3,200,000 units to a degree, into a local plane with two pixels to the
 * metre and back, and measures distances, bearings and areas. Longitudes are shortened by the
 * cosine of a latitude, which is held at a floor towards the poles. The member transforms use the
 * one cosine chosen in Init, so their results are comparable only within the same object; the
 * static distance functions on map coordinates derive their scale from the points given. Integer
 * forward transforms run in fixed point, the way back in floating point.
 */
#include <DBTools/WGS84Utils.h>

#include <Platform/Math/Math.h>

#include <climits>
#include <cmath>
#include <cstdint>

namespace wgs84utils_detail {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr int64_t kFixedHalf = int64_t(1) << 27;

// Rounded half away from zero, held at the 32-bit limits (NaN gives 0).
int Rha(double v)
{
    const double r = v < 0 ? v - 0.5 : v + 0.5;
    // The negated comparison is also true for NaN, which must not reach the cast. Values that pass
    // both tests are cut towards zero: 2.5 becomes 3.0 and then 3, -2.5 becomes -3.
    if (!(r > -2147483649.0))
        return r != r ? 0 : INT_MIN;
    if (!(r < 2147483648.0))
        return INT_MAX;
    return static_cast<int>(r);
}

// (v * factor + 2^27) >> 28: the fixed-point forward transform of one coordinate.
int Fixed(int v, int64_t factor)
{
    // The shift rounds down, so with the half added exact halves go up: at a factor of 2^27, which
    // is one half, 3 gives 2 and -3 gives -1. Rha would give -2 for the latter.
    return static_cast<int>((int64_t(v) * factor + kFixedHalf) >> 28);
}

// 32-bit wrapping arithmetic without undefined behaviour.
int Add32(int a, int b) { return static_cast<int>(uint32_t(a) + uint32_t(b)); }
int Sub32(int a, int b) { return static_cast<int>(uint32_t(a) - uint32_t(b)); }

// The longitude factor at a latitude in map units, as the static operations take it.
int FactorAt(int latitude)
{
    // 192,000,000 units are 60 degrees, with a cosine of 0.5. The floor keeps longitudes from
    // shrinking to nothing near the poles.
    const double c = std::cos(latitude / 3200000.0 * kDegToRad);
    return c < CWGS84Utils::kCosineFloor ? CWGS84Utils::kFloorFactor : Rha(c * CWGS84Utils::kFixedScale);
}

// Local pixel differences of b from a at their mean latitude.
void LocalDelta(const pz::Vec2<int>& a, const pz::Vec2<int>& b, int64_t& px, int64_t& py)
{
    // Both points share one factor; separate factors would turn a difference in latitude into a
    // shift in x. Latitudes reach 288,000,000 units at most, so a sum of two valid ones fits in 32
    // bits.
    const int meanLatitude = Add32(a.y, b.y) >> 1;
    const int64_t factor = FactorAt(meanLatitude);
    px = Sub32(Fixed(b.x, factor), Fixed(a.x, factor));
    py = Sub32(Fixed(b.y, CWGS84Utils::kLatitudeFactor), Fixed(a.y, CWGS84Utils::kLatitudeFactor));
}

// Two pixels to the metre make four square pixels to the square metre: 100 gives 25, and 6 gives
// 1.5, rounded to 2.
long RoundedQuarter(int64_t squares)
{
    const double v = double(squares) * 0.25;
    return static_cast<long>(v < 0 ? v - 0.5 : v + 0.5);
}

} // namespace wgs84utils_detail

using namespace wgs84utils_detail;

// A latitude of INT_MAX means none given: a positive cosine is then taken as it stands, without
// the floor, and otherwise the defaults apply. With a real latitude the cosine argument is
// ignored.
bool CWGS84Utils::Init(int latitude, double cosine)
{
    if (latitude == INT_MAX) {
        if (cosine > 0) {
            m_Cosine = cosine;
            m_LongitudeFactor = Rha(cosine * kFixedScale);
        } else {
            m_Cosine = kDefaultCosine;
            m_LongitudeFactor = kDefaultFactor;
        }
    } else {
        m_Cosine = std::cos(latitude / 3200000.0 * kDegToRad);
        // The integer forward transform reads the factor and the way back reads the cosine, so
        // both have to change together.
        if (m_Cosine < kCosineFloor) {
            m_Cosine = kCosineFloor;
            m_LongitudeFactor = kFloorFactor;
        } else {
            m_LongitudeFactor = Rha(m_Cosine * kFixedScale);
        }
    }
    m_PixelsPerDegree = kPixelsPerDegree;
    m_FixedOne = kFixedOne;
    m_FixedScale = kFixedScale;
    m_FixedHalf = double(kFixedHalf);
    return true;
}

pz::Vec2<int> CWGS84Utils::TransformWGS84ToPixel(pz::Vec2<int> p) const
{
    return pz::Vec2<int>(Fixed(p.x, m_LongitudeFactor), Fixed(p.y, kLatitudeFactor));
}

pz::Vec2<double> CWGS84Utils::TransformWGS84ToPixel(pz::Vec2<double> p) const
{
    return pz::Vec2<double>(p.x * m_Cosine * kPixelsPerUnit, p.y * kPixelsPerUnit);
}

pz::Vec2<double> CWGS84Utils::TransformPixelToWGS84(pz::Vec2<double> p) const
{
    return pz::Vec2<double>(p.x / (m_Cosine * kPixelsPerUnit), p.y / kPixelsPerUnit);
}

// Does not restore an integer forward transform exactly: a pixel spans several map units, so a
// point can come back a few units off.
pz::Vec2<int> CWGS84Utils::TransformPixelToWGS84(pz::Vec2<int> p) const
{
    return pz::Vec2<int>(Rha(p.x / (m_Cosine * kPixelsPerUnit)), Rha(p.y / kPixelsPerUnit));
}

// Two opposite corners are enough, since each axis is scaled on its own and nothing is rotated.
void CWGS84Utils::TransformWGS84ToPixel(const pz::Envelope<int>& in, pz::Envelope<int>& out) const
{
    const pz::Vec2<int> corners[2] = {TransformWGS84ToPixel(pz::Vec2<int>(in.left, in.top)),
                                      TransformWGS84ToPixel(pz::Vec2<int>(in.right, in.bottom))};
    out.Compute(corners, 2);
}

void CWGS84Utils::TransformPixelToWGS84(const pz::Envelope<int>& in, pz::Envelope<int>& out) const
{
    const pz::Vec2<int> corners[2] = {TransformPixelToWGS84(pz::Vec2<int>(in.left, in.top)),
                                      TransformPixelToWGS84(pz::Vec2<int>(in.right, in.bottom))};
    out.Compute(corners, 2);
}

double CWGS84Utils::GetArc(const pz::Vec2<int>& a, const pz::Vec2<int>& b) const
{
    const pz::Vec2<int> pa = TransformWGS84ToPixel(a), pb = TransformWGS84ToPixel(b);
    const int dx = Sub32(pb.x, pa.x), dy = Sub32(pb.y, pa.y);
    if (dx != 0 && dy != 0) {
        // With x as the first argument the angle runs clockwise from north: dx = 1, dy = -1 gives
        // 135, and dx = -1, dy = 1 gives -45, returned as 315.
        const double arc = std::atan2(double(dx), double(dy)) * kRadToDeg;
        return arc < 0 ? arc + 360.0 : arc;
    }
    // Points that fall on the same pixel end here too and give 0.
    if (dx == 0)
        return dy < 0 ? 180.0 : 0.0;
    return dx > 0 ? 90.0 : 270.0;
}

pz::Vec2<int> CWGS84Utils::Translate(const pz::Vec2<int>& p, int eastMeters, int northMeters) const
{
    pz::Vec2<int> q = TransformWGS84ToPixel(p);
    // Metres are doubled into pixels in floating point, so a large offset is held at the limits by
    // Rha and does not overflow. Negative offsets go west and south.
    q.x = Add32(q.x, Rha(eastMeters * 2.0));
    q.y = Add32(q.y, Rha(northMeters * 2.0));
    return pz::Vec2<int>(Rha(q.x / (m_Cosine * kPixelsPerUnit)), Rha(q.y / kPixelsPerUnit));
}

// Measures from units before p to units after it and halves the result, which keeps p in the
// middle and its latitude as the mean. The halving drops a remainder: 7 becomes 3.
unsigned int CWGS84Utils::TransformWGS84ToMeter(const pz::Vec2<int>& p, unsigned int units, bool xAxis) const
{
    const int u = static_cast<int>(units);
    if (xAxis)
        return GetDistMFromWGS84(pz::Vec2<int>(Sub32(p.x, u), p.y), pz::Vec2<int>(Add32(p.x, u), p.y)) >> 1;
    return GetDistMFromWGS84(pz::Vec2<int>(p.x, Sub32(p.y, u)), pz::Vec2<int>(p.x, Add32(p.y, u))) >> 1;
}

// Works by proportion: a trial stretch of units is measured at p, and meters * units / span scales
// it to the length asked for. Requests below 100 metres use the trial stretch for 100, which is 89
// units. The product is taken in 64 bits.
unsigned int CWGS84Utils::TransformMeterToWGS84(const pz::Vec2<int>& p, unsigned int meters, bool xAxis) const
{
    const unsigned int probe = meters < 100 ? 100 : meters;
    const unsigned int units = static_cast<unsigned int>(static_cast<float>(probe) / 1.11229f);
    const unsigned int span = TransformWGS84ToMeter(p, units, xAxis);
    // A stretch that measures 0 whole metres cannot be scaled.
    if (span == 0)
        return 0;
    return static_cast<unsigned int>((uint64_t(meters) * units) / span);
}

unsigned int CWGS84Utils::GetDistMFromWGS84(pz::Vec2<int> a, pz::Vec2<int> b)
{
    int64_t px, py;
    LocalDelta(a, b, px, py);
    // Halving turns pixels into metres, and the added half rounds: differences of 3 and 4 are 5
    // pixels, 2.5 metres, returned as 3.
    return static_cast<unsigned int>(std::sqrt(double(px * px + py * py)) * 0.5 + 0.5);
}

long CWGS84Utils::GetSquareDistMFromWGS84(pz::Vec2<int> a, pz::Vec2<int> b)
{
    int64_t px, py;
    LocalDelta(a, b, px, py);
    return RoundedQuarter(px * px + py * py);
}

unsigned int CWGS84Utils::GetDistMFromPixel(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    // Widened before subtracting, so points far apart do not wrap.
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    return static_cast<unsigned int>(std::sqrt(double(dx * dx + dy * dy)) * 0.5 + 0.5);
}

long CWGS84Utils::GetSquareDistMFromPixel(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    return RoundedQuarter(dx * dx + dy * dy);
}

// Passes degrees with latitude first, although x holds the longitude. The fraction of a metre is
// dropped, not rounded.
unsigned int CWGS84Utils::GetGlobalDistMWGS84(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    double distance = 0;
    pz::Math<double>::GetDistWGS84(a.y / 3.2e6, a.x / 3.2e6, b.y / 3.2e6, b.x / 3.2e6, distance);
    return static_cast<unsigned int>(distance);
}

// Keeps the sine and cosine of the latitude, so that one point measured against many has them
// worked out once.
CWGS84Utils::TEarthPoint CWGS84Utils::EarthPointFromWGS(const pz::Vec2<int>& p)
{
    const double lat = p.y / 3200000.0 * kDegToRad;
    return TEarthPoint{std::sin(lat), std::cos(lat), p.x / 3200000.0 * kDegToRad};
}

// The angle between the two points as seen from the centre of a sphere, times its radius; the
// result is not rounded.
double CWGS84Utils::EarthDistFromWGS(const pz::Vec2<int>& a, const TEarthPoint& b)
{
    const double la = a.y / 3200000.0 * kDegToRad;
    const double oa = a.x / 3200000.0 * kDegToRad;
    // Rounding takes the cosine of equal or very near points above 1, where acos gives NaN.
    const double c = std::sin(la) * b.sinLat + std::cos(la) * b.cosLat * std::cos(oa - b.lon);
    return std::acos(c > 1.0 ? 1.0 : c < -1.0 ? -1.0 : c) * 6370693.485653059;
}

double CWGS84Utils::EarthDistFromWGS(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    return EarthDistFromWGS(a, EarthPointFromWGS(b));
}

double CWGS84Utils::GetAngleFromWGS84(pz::Vec2<int> a, pz::Vec2<int> b)
{
    double angle = 0;
    pz::Math<double>::GetAngleWGS84(a.y / 3.2e6, a.x / 3.2e6, b.y / 3.2e6, b.x / 3.2e6, angle);
    return angle;
}

// Sums the cross products along the ring, each point scaled by the cosine of its own latitude. The
// ring must be closed, with the last point equal to the first; anything else gives 0. Either
// direction of travel gives the same area, as the sign is dropped at the end.
long CWGS84Utils::GetAreaMWGS84(const pz::Vec2<int>* points, int count)
{
    if (count <= 2 || points[0].x != points[count - 1].x || points[0].y != points[count - 1].y)
        return 0;
    auto scaled = [](const pz::Vec2<int>& p, double& x, double& y) {
        const double latitude = p.y / 3200000.0;
        float f = static_cast<float>(std::cos(latitude * kDegToRad));
        if (f < 0.34f)
            f = 0.34f;
        x = p.x / 3200000.0 * f * 100000.0;
        y = latitude * 100000.0;
    };
    double sum = 0;
    for (int i = 1; i <= count; ++i) {
        double x1, y1, x2, y2;
        scaled(points[i - 1], x1, y1);
        // The last round pairs the final point with the first; in a closed ring they are equal and
        // add 0.
        scaled(points[i == count ? 0 : i], x2, y2);
        sum += 0.5 * (x1 * y2 - x2 * y1);
    }
    return static_cast<long>(std::fabs(sum));
}

// Moves the centre into pixels, steps out by the half sizes and transforms the two corners back.
// It needs no object and chooses its scale as Init does for a latitude.
pz::Envelope<int> CWGS84Utils::GetWGSRectangle(pz::Vec2<int> centre, unsigned int halfWidthMeters,
                                               unsigned int halfHeightMeters)
{
    int factor;
    double g;
    if (centre.y == INT_MAX) {
        factor = kDefaultFactor;
        g = kDefaultCosine * kPixelsPerUnit;
    } else {
        const double c = std::cos(centre.y / 3200000.0 * kDegToRad);
        if (c < kCosineFloor) {
            factor = kFloorFactor;
            g = kCosineFloor * kPixelsPerUnit;
        } else {
            factor = Rha(c * kFixedScale);
            g = c * kPixelsPerUnit;
        }
    }
    // 50 metres become 100 pixels.
    const int hw = static_cast<int>(halfWidthMeters * 2.0 + 0.5);
    const int hh = static_cast<int>(halfHeightMeters * 2.0 + 0.5);
    const int px = Fixed(centre.x, factor), py = Fixed(centre.y, kLatitudeFactor);
    const pz::Vec2<int> corners[2] = {pz::Vec2<int>(Rha(Sub32(px, hw) / g), Rha(Sub32(py, hh) / kPixelsPerUnit)),
                                      pz::Vec2<int>(Rha(Add32(px, hw) / g), Rha(Add32(py, hh) / kPixelsPerUnit))};
    pz::Envelope<int> out;
    out.Compute(corners, 2);
    return out;
}
