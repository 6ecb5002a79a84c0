// The Encoded Polyline decoder of an outside route's geometries. The text comes over the network:
// nothing is read past its end and every shift works on unsigned values.
#include <DBTools/DBTools.h>

#include <cstdint>
#include <limits>

namespace {

constexpr double kPolylineScale = 100000.0;
constexpr double kPolylineUnitsPerDegree = 3200000.0;

// One value from p on: the zig-zag decoded integer, p past its last character. False when the
// text ends before the value's last character (value then holds what was read). Inline, on
// pointers: this runs twice for every point of every answer.
inline bool DecodeValue(const uint8*& p, const uint8* end, int32& value)
{
    uint32 accumulator = 0, shift = 0;
    bool complete = false;
    while (p != end) {
        const uint32 chunk = uint8(*p++ - 63);
        accumulator |= (chunk & 0x1F) << (shift & 31);
        shift += 5;
        // A chunk above 31 as a signed byte (32..127: characters 95..190) continues the value.
        if (chunk - 32u >= 96u) {
            complete = true;
            break;
        }
    }
    if (accumulator & 1)
        accumulator = ~accumulator;
    // An arithmetic shift right by one.
    value = int32((accumulator >> 1) | (accumulator & 0x80000000u));
    return complete;
}

// Rounded half away from zero, held in the 32-bit range: sums of outside deltas are unbounded.
int ToUnits(double degrees)
{
    const double units = degrees * kPolylineUnitsPerDegree;
    const double rounded = units < 0 ? units - 0.5 : units + 0.5;
    if (!(rounded > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(rounded < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(rounded);
}

} // namespace

void CDBTools::ExternalRoute::DecodePolyline(const pz::StringA& text, pz::vector<pz::Vec2<int>>& points)
{
    const uint8* p = reinterpret_cast<const uint8*>(text.GetString());
    const uint8* const end = p + text.GetLength();
    double latitude = 0.0, longitude = 0.0;
    while (p != end) {
        int32 dLatitude = 0, dLongitude = 0;
        if (!DecodeValue(p, end, dLatitude) || !DecodeValue(p, end, dLongitude))
            break; // an incomplete final pair
        const double newLatitude = latitude + dLatitude / kPolylineScale;
        const double newLongitude = longitude + dLongitude / kPolylineScale;
        // Zero deltas repeat the point (or, first, lie at 0, 0): nothing is added.
        if (newLatitude == latitude && newLongitude == longitude)
            continue;
        points.push_back(pz::Vec2<int>(ToUnits(newLongitude), ToUnits(newLatitude)));
        latitude = newLatitude;
        longitude = newLongitude;
    }
}

double CDBTools::ExternalRoute::DecodeCoordinate(const pz::StringA& text, unsigned long& position)
{
    const unsigned long length = text.GetLength();
    if (position >= length)
        return 0.0;
    const uint8* const begin = reinterpret_cast<const uint8*>(text.GetString());
    const uint8* p = begin + position;
    int32 value = 0;
    DecodeValue(p, begin + length, value);
    position = static_cast<unsigned long>(p - begin);
    return value / kPolylineScale;
}
