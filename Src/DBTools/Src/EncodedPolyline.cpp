// The Encoded Polyline decoder of an outside route's geometries. The text comes over the network:
// nothing is read past its end and every shift works on unsigned values.
#include <DBTools/DBTools.h>

#include <cstdint>
#include <limits>

namespace {

constexpr double kPolylineScale = 100000.0;
constexpr double kPolylineUnitsPerDegree = 3200000.0;

// One value from position: the zig-zag decoded integer, position past its last character. False
// when the text ends before the value's last character.
bool DecodeValue(const char* text, unsigned long length, unsigned long& position, int32& value)
{
    uint32 accumulator = 0, shift = 0;
    bool complete = false;
    while (position < length) {
        const uint8 c = uint8(text[position++]);
        const uint8 chunk = uint8(c - 63);
        accumulator |= uint32(chunk & 0x1F) << (shift & 31);
        shift += 5;
        // A chunk above 31 as a signed byte continues the value: characters 95..190.
        if (!(int8_t(chunk) > 31)) {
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
    const char* chars = text.GetString();
    const unsigned long length = text.GetLength();
    double latitude = 0.0, longitude = 0.0;
    unsigned long position = 0;
    while (position < length) {
        int32 dLatitude = 0, dLongitude = 0;
        if (!DecodeValue(chars, length, position, dLatitude) || !DecodeValue(chars, length, position, dLongitude))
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
    int32 value = 0;
    DecodeValue(text.GetString(), text.GetLength(), position, value);
    return value / kPolylineScale;
}
