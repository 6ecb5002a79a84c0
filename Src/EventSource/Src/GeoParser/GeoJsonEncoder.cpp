/*
 * Writes points, tracks and coordinate lists as one flat GeoJSON collection, with a Point feature
 * for each coordinate. Write puts out the head, sends every coordinate through WriteFeature and
 * closes the array. m_nextPointId, reset with the head, numbers the features and also decides
 * where a separating comma goes. The text of a feature is gathered in a FeatureText, which passes
 * it to the stream when it goes out of scope.
 */
#include <EventSource/GeoParser/GeoJsonEncoder.h>
#include <EventSource/GeoParser/NumericLocale.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace geoparser {

namespace {

// The text of one feature, gathered and written to the stream in one piece (or in a few, when a
// long text fills the buffer).
class FeatureText {
public:
    explicit FeatureText(pz::Stream& out) : m_out(out) {}
    ~FeatureText() { Flush(); }
    FeatureText(const FeatureText&) = delete;
    FeatureText& operator=(const FeatureText&) = delete;

    // Text that does not fit sends the buffer out first, which keeps the order. A piece longer
    // than the whole buffer of 1024 bytes then goes straight to the stream.
    void Append(const char* text, size_t length)
    {
        if (length > sizeof m_text - m_used) {
            Flush();
            if (length > sizeof m_text) {
                m_out.Write(text, static_cast<unsigned long>(length));
                return;
            }
        }
        std::memcpy(m_text + m_used, text, length);
        m_used += length;
    }
    // N counts the terminating zero of the literal, which must not get into the file.
    template <size_t N> void Literal(const char (&text)[N]) { Append(text, N - 1); }
    void Text(const pz::StringA& text) { Append(text.GetString(), text.GetLength()); }
    void Int(int value)
    {
        char digits[16];
        // Negated in unsigned arithmetic, because -value would overflow for INT_MIN. For -5 the
        // cast gives 2^64 - 5, and 0 minus that wraps to 5.
        unsigned long long v = value < 0 ? 0ull - static_cast<unsigned long long>(value) : value;
        size_t at = sizeof digits;
        do
            digits[--at] = static_cast<char>('0' + v % 10);
        while (v /= 10);
        if (value < 0)
            digits[--at] = '-';
        Append(digits + at, sizeof digits - at);
    }
    // printf's "%.<decimals>f" of value. Worked out in integers when the long double product with
    // the power of ten is far enough from a rounding tie to round as printf's exact one does;
    // otherwise (and for huge values or no number) printf itself.
    void Fixed(double value, int decimals)
    {
        static const long double kScale[] = {1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L};
        const double magnitude = std::fabs(value);
        // Below 1e13 units the product is off by under 1e-6 unit.
        const long double scaled =
            decimals >= 0 && decimals <= 8 ? static_cast<long double>(magnitude) * kScale[decimals] : 1e13L;
        // False for NaN and infinity as well, so these go to snprintf. With 5 decimals the integer
        // path covers magnitudes below 1e8.
        if (scaled < 1e13L) {
            const long double whole = std::floor(scaled);
            const long double fraction = scaled - whole;
            if (std::fabs(fraction - 0.5L) > 1e-4L) {
                // 12.345678 with 5 decimals scales to 1234567.8; the fraction 0.8 rounds it up to
                // 1234568, and the digits come out as 12.34568.
                unsigned long long units = static_cast<unsigned long long>(whole) + (fraction > 0.5L ? 1 : 0);
                char digits[40];
                size_t at = sizeof digits;
                for (int i = 0; i < decimals; ++i, units /= 10)
                    digits[--at] = static_cast<char>('0' + units % 10);
                if (decimals > 0)
                    digits[--at] = '.';
                // Writes at least one digit, so 0.5 becomes 0.50000 and not .50000.
                do
                    digits[--at] = static_cast<char>('0' + units % 10);
                while (units /= 10);
                // Tests the sign bit and not value < 0, because printf also writes the minus for
                // -0.0 and for negatives that round to zero.
                if (std::signbit(value))
                    digits[--at] = '-';
                Append(digits + at, sizeof digits - at);
                return;
            }
        }
        char format[8] = {'%', '.', static_cast<char>('0' + (decimals >= 0 && decimals <= 9 ? decimals : 5)), 'f', 0};
        // Has room for the largest double: 309 digits, the point, up to 9 decimals and a sign.
        char text[400];
        const int n = std::snprintf(text, sizeof text, format, value);
        if (n > 0)
            Append(text, std::min(static_cast<size_t>(n), sizeof text - 1));
    }

private:
    void Flush()
    {
        if (m_used)
            m_out.Write(m_text, static_cast<unsigned long>(m_used));
        m_used = 0;
    }

    pz::Stream& m_out;
    char m_text[1024];
    size_t m_used = 0;
};

} // namespace

// Returns false for an empty list before anything is written. Null items and items of other types
// are passed over.
bool GeoJsonEncoder::Write(const pz::vector<pz::shared_ptr<TGenericType>>& items, pz::Stream& out)
{
    if (items.empty())
        return false;
    out.SeekStart();
    OpenGeoJson(out);
    // Stays in scope across the loop: the snprintf call in Fixed uses the decimal point of the
    // current C locale, while JSON allows only a dot.
    const CNumericLocale numbers;
    for (const pz::shared_ptr<TGenericType>& item : items) {
        if (!item)
            continue;
        switch (item->m_type) {
        case Point:
            WriteFeature(static_cast<const TPoint&>(*item).m_coordinate, out);
            break;
        case Track:
            for (const TCoordinate& point : static_cast<const TTrack&>(*item).m_coordinates)
                WriteFeature(point, out);
            break;
        case CoordinateList:
            for (const TCoordinate& point : static_cast<const TCoordinateList&>(*item).m_coordinates)
                WriteFeature(point, out);
            break;
        default:
            break;
        }
    }
    // Every FeatureText has been destroyed, and so flushed, by now; otherwise the closing brackets
    // would land ahead of buffered text.
    out.Write("\n]\n}\n");
    return true;
}

void GeoJsonEncoder::OpenGeoJson(pz::Stream& out)
{
    static const char* const kHead[] = {"{", "\n", "\"type\":\"", "FeatureCollection", "\",\n",
                                        "\"name\":\"", "track_points", "\",\n", "\"features\":[\n"};
    for (const char* piece : kHead)
        out.Write(piece);
    m_nextPointId = 1;
}

void GeoJsonEncoder::WriteFeature(const TCoordinate& point, pz::Stream& out)
{
    // INT_MAX in both coordinates marks a position that was never set. Returning here uses up no
    // number and writes no comma, so the array stays well formed.
    if (point.m_position.x == INT_MAX && point.m_position.y == INT_MAX)
        return;
    FeatureText text(out);
    if (m_nextPointId > 1)
        text.Literal(",\n");
    text.Literal("{ \"type\" : \"Feature\", \"properties\" : { \"track_id\" : 0, \"track_seg_id\" : 0, "
                 "\"track_seg_point_id\" : ");
    text.Int(m_nextPointId);
    if (const ExtraData* extra = point.m_extraData.get()) {
        // Optional properties are written only when set. Each brings its own leading comma, which
        // works because track_seg_point_id always precedes them.
        if (extra->m_altitude != kNotSetDouble) {
            text.Literal(", \"ele\" : ");
            text.Fixed(extra->m_altitude, 5);
            text.Literal(" ");
        }
        if (!extra->m_isoTime.IsEmpty()) {
            text.Literal(", \"time\" : \"");
            text.Text(extra->m_isoTime);
            text.Literal("\"");
        }
        if (extra->m_speed != kNotSetDouble) {
            text.Literal(", \"speed\" : ");
            text.Fixed(extra->m_speed, 5);
        }
        if (!extra->m_speedUnit.IsEmpty()) {
            text.Literal(", \"speedUnit\" : \"");
            text.Text(extra->m_speedUnit);
            text.Literal("\"");
        }
        if (extra->m_course != kNotSetDouble) {
            text.Literal(", \"course\" : ");
            text.Fixed(extra->m_course, 5);
        }
    }
    if (point.m_dilution && point.m_dilution->m_hdop != kNotSetDouble) {
        text.Literal(", \"hdop\" : ");
        text.Fixed(point.m_dilution->m_hdop, 5);
    }
    text.Literal("},\"geometry\" : { \"type\" : \"Point\", \"coordinates\" : [");
    // Turns engine units back into degrees, x before y as GeoJSON orders them: an x of 42880000 is
    // written as 13.40000000.
    text.Fixed(point.m_position.x / 3200000.0, 8);
    text.Literal(",");
    text.Fixed(point.m_position.y / 3200000.0, 8);
    text.Literal("] } }");
    ++m_nextPointId;
}

} // namespace geoparser
