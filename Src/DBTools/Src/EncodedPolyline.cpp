// The Encoded Polyline decoder of an outside route's geometries. The text comes over the network:
// nothing is read past its end and every shift works on unsigned values.
#include <DBTools/DBTools.h>

#include <cstdint>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // Most deltas of a dense path fit one character.
    if (__builtin_expect(p != end, 1)) {
        const uint32 chunk = uint8(*p - 63);
        if (__builtin_expect(chunk - 32u >= 96u, 1)) {
            ++p;
            accumulator = chunk & 0x1F;
            value = int32((accumulator >> 1) ^ (0u - (accumulator & 1)));
            return true;
        }
    }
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

// How many values of [p, end) are complete: the characters that end one (below 95 or above 190).
size_t CountValueEnds(const uint8* p, const uint8* const end)
{
    size_t ends = 0;
#if defined(__SSE2__)
    // 16 characters at a time: c + 33 as a signed byte is below -32 exactly for 95 <= c <= 190.
    const __m128i bias = _mm_set1_epi8(33), limit = _mm_set1_epi8(-32);
    while (end - p >= 16) {
        __m128i continuing = _mm_setzero_si128();
        size_t blocks = 0;
        // Byte counters hold up to 255 blocks before they are summed.
        for (; blocks < 255 && end - p >= 16; ++blocks, p += 16) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            continuing = _mm_sub_epi8(continuing, _mm_cmplt_epi8(_mm_add_epi8(chars, bias), limit));
        }
        const __m128i sums = _mm_sad_epu8(continuing, _mm_setzero_si128());
        ends += blocks * 16 - size_t(_mm_cvtsi128_si32(sums)) - size_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; p != end; ++p)
        ends += uint8(*p - 95) >= 96u;
    return ends;
}

#if !defined(__SSE2__)
// Rounded half away from zero, held in the 32-bit range: sums of outside deltas are unbounded.
inline int ToUnits(double degrees)
{
    const double units = degrees * kPolylineUnitsPerDegree;
    const double rounded = units < 0 ? units - 0.5 : units + 0.5;
    if (!(rounded > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(rounded < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(rounded);
}
#endif

// The points of [p, end) in order, each handed to emit in engine units (x the longitude).
template <class Emit> void DecodePoints(const uint8* p, const uint8* const end, Emit&& emit)
{
#if defined(__SSE2__)
    // Both coordinates in one register, longitude in the low lane: each lane's division, sum,
    // comparison, rounding and clamps are the scalar operations of the other branch, bit for bit.
    const __m128d scale = _mm_set1_pd(kPolylineScale), unitsPerDegree = _mm_set1_pd(kPolylineUnitsPerDegree);
    const __m128d half = _mm_set1_pd(0.5), sign = _mm_set1_pd(-0.0);
    const __m128d lowest = _mm_set1_pd(double(std::numeric_limits<int>::min()));
    const __m128d highest = _mm_set1_pd(double(std::numeric_limits<int>::max()));
    __m128d position = _mm_setzero_pd();
    while (p != end) {
        int32 dLatitude = 0, dLongitude = 0;
        if (!DecodeValue(p, end, dLatitude) || !DecodeValue(p, end, dLongitude))
            break; // an incomplete final pair
        const __m128i deltas = _mm_unpacklo_epi32(_mm_cvtsi32_si128(dLongitude), _mm_cvtsi32_si128(dLatitude));
        const __m128d next = _mm_add_pd(position, _mm_div_pd(_mm_cvtepi32_pd(deltas), scale));
        // Zero deltas repeat the point (or, first, lie at 0, 0): nothing is added.
        if (_mm_movemask_pd(_mm_cmpeq_pd(next, position)) == 3)
            continue;
        const __m128d units = _mm_mul_pd(next, unitsPerDegree);
        const __m128d rounded = _mm_add_pd(units, _mm_or_pd(_mm_and_pd(units, sign), half));
        const __m128d held = _mm_min_pd(_mm_max_pd(rounded, lowest), highest);
        pz::Vec2<int> point;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&point), _mm_cvttpd_epi32(held));
        emit(point);
        position = next;
    }
#else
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
        emit(pz::Vec2<int>(ToUnits(newLongitude), ToUnits(newLatitude)));
        latitude = newLatitude;
        longitude = newLongitude;
    }
#endif
}

} // namespace

void CDBTools::ExternalRoute::DecodePolyline(const pz::StringA& text, pz::vector<pz::Vec2<int>>& points)
{
    const uint8* p = reinterpret_cast<const uint8*>(text.GetString());
    const uint8* const end = p + text.GetLength();
    // One growth for the whole text: every point takes two complete values. When that much memory
    // is refused the points are added one by one as far as they go.
    const size_t bound = points.size() + CountValueEnds(p, end) / 2;
    if (bound > points.capacity()) {
        points.reserve(bound);
        if (points.capacity() < bound)
            points.set_alloc_failed(false);
    }
    if (points.capacity() >= bound) {
        // Room for every point: they are written in place and the size set once.
        const size_t before = points.size();
        points.resize(bound);
        pz::Vec2<int>* const first = points.data() + before;
        pz::Vec2<int>* out = first;
        DecodePoints(p, end, [&out](const pz::Vec2<int>& point) { *out++ = point; });
        points.resize(before + size_t(out - first));
        return;
    }
    DecodePoints(p, end, [&points](const pz::Vec2<int>& point) { points.push_back(point); });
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
