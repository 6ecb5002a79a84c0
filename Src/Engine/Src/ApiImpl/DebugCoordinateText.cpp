// The coordinate texts of the map view's debug drawings and sketch markers, read in place: lines
// split at the separators, tokens cleaned or taken as they are, numbers turned into degrees.
#include <Engine/ApiImpl/DebugCoordinateText.h>

#include <API/MapDebugDetails.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <system_error>

namespace qorImpl {

namespace debug_text {

namespace {

// A piece of the caller's text: lines and tokens are read in place.
struct TPiece {
    const char* data;
    size_t size;
    std::string Copy() const { return std::string(data, size); }
};

// Separator sets as tables of the byte values.
struct TSeparators {
    explicit TSeparators(const char* set)
    {
        for (; *set; ++set)
            is[uint8_t(*set)] = true;
    }
    bool is[256] = {};
};
const TSeparators kPolygonSeparators(",;/\\ \t<>");
const TSeparators kLinkSeparators(",;/\\ \t<>[]");

// Calls visit(line) for each line, a trailing carriage return dropped; stops when visit answers
// false.
template <class F>
void ForEachLine(const char* text, size_t size, F&& visit)
{
    size_t at = 0;
    while (at < size) {
        const char* begin = text + at;
        const void* found = std::memchr(begin, '\n', size - at);
        const size_t length = found ? size_t(static_cast<const char*>(found) - begin) : size - at;
        size_t used = length;
        if (used > 0 && begin[used - 1] == '\r')
            --used;
        if (!visit(TPiece{begin, used}))
            return;
        at += length + 1;
    }
}

void Tokens(TPiece line, const TSeparators& separators, std::vector<TPiece>& tokens)
{
    tokens.clear();
    size_t at = 0;
    while (at < line.size) {
        while (at < line.size && separators.is[uint8_t(line.data[at])])
            ++at;
        const size_t start = at;
        while (at < line.size && !separators.is[uint8_t(line.data[at])])
            ++at;
        if (at > start)
            tokens.push_back(TPiece{line.data + start, at - start});
    }
}

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// What strtod and strtoll make of the piece: from_chars agrees with them on pieces of digits,
// "-" and "." alone, except where it gives up (nothing read, out of range), which they decide.
double Real(TPiece piece)
{
    double value = 0;
    const std::from_chars_result r = std::from_chars(piece.data, piece.data + piece.size, value);
    return r.ec == std::errc() ? value : std::strtod(piece.Copy().c_str(), nullptr);
}

double UnitsAsDegrees(TPiece piece)
{
    long long value = 0;
    const std::from_chars_result r = std::from_chars(piece.data, piece.data + piece.size, value);
    if (r.ec != std::errc())
        value = std::strtoll(piece.Copy().c_str(), nullptr, 10);
    return double(value) / kUnitsPerDegree;
}

// Tokens not cleaned may hold anything strtod or strtoll take (signs, blanks, exponents).
double RawNumber(TPiece piece)
{
    const std::string token = piece.Copy();
    return token.find('.') == std::string::npos ? double(std::strtoll(token.c_str(), nullptr, 10)) / kUnitsPerDegree
                                                : std::strtod(token.c_str(), nullptr);
}

// Whether the rule makes a pair degrees, from its first token; degrees gets that token's value
// then, so that it is read once.
bool PairInDegrees(TPiece first, EPairUnits units, double& degrees)
{
    if (units == EPairUnits::eDegreesWithDot) {
        if (!std::memchr(first.data, '.', first.size))
            return false;
        degrees = Real(first);
        return true;
    }
    degrees = Real(first);
    return std::fabs(degrees) < 180.0;
}

bool ReadPairs(const char* text, size_t size, bool latitudeFirst, EPairUnits units, IPolygonSink& sink)
{
    std::vector<TPiece> tokens;
    std::vector<TPiece> numbers;
    // Cleaned copies of the tokens that need them; kept until the line is read.
    std::vector<std::string> cleaned;
    bool ok = true;
    ForEachLine(text, size, [&](TPiece line) {
        Tokens(line, kPolygonSeparators, tokens);
        if (tokens.empty())
            return true;
        if (tokens.size() == 1) {
            sink.ClosePolygon();
            return true;
        }
        numbers.clear();
        // Room for every token's copy first: pieces point into the copies, which must not move.
        cleaned.reserve(tokens.size());
        size_t copies = 0;
        for (const TPiece& token : tokens) {
            if (std::all_of(token.data, token.data + token.size, IsNumberChar)) {
                numbers.push_back(token);
                continue;
            }
            if (copies == cleaned.size())
                cleaned.emplace_back();
            std::string& kept = cleaned[copies];
            kept.clear();
            std::copy_if(token.data, token.data + token.size, std::back_inserter(kept), IsNumberChar);
            if (!kept.empty()) {
                ++copies;
                numbers.push_back(TPiece{kept.data(), kept.size()});
            }
        }
        for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
            double first = 0;
            const bool degrees = PairInDegrees(numbers[i], units, first);
            const double a = degrees ? first : UnitsAsDegrees(numbers[i]);
            const double b = degrees ? Real(numbers[i + 1]) : UnitsAsDegrees(numbers[i + 1]);
            if (!(latitudeFirst ? sink.AddPoint(a, b) : sink.AddPoint(b, a))) {
                ok = false;
                return false;
            }
        }
        return true;
    });
    return ok;
}

bool ReadRectangle(const char* text, size_t size, bool longitudeFirst, IPolygonSink& sink)
{
    std::vector<TPiece> tokens;
    double numbers[4] = {0, 0, 0, 0};
    int count = 0;
    bool failed = false;
    ForEachLine(text, size, [&](TPiece line) {
        Tokens(line, kPolygonSeparators, tokens);
        for (const TPiece& token : tokens) {
            numbers[count++] = RawNumber(token);
            if (count < 4)
                continue;
            const double lat1 = longitudeFirst ? numbers[1] : numbers[0];
            const double lat2 = longitudeFirst ? numbers[3] : numbers[2];
            const double lon1 = longitudeFirst ? numbers[0] : numbers[1];
            const double lon2 = longitudeFirst ? numbers[2] : numbers[3];
            const double south = std::min(lat1, lat2), north = std::max(lat1, lat2);
            const double west = std::min(lon1, lon2), east = std::max(lon1, lon2);
            failed = !(sink.AddPoint(south, west) && sink.AddPoint(south, east) && sink.AddPoint(north, east) &&
                       sink.AddPoint(north, west) && sink.AddPoint(south, west));
            // Whatever follows the fourth number is not read.
            return false;
        }
        return true;
    });
    return !failed;
}

// The unsigned 64-bit value of a token's leading digits; 0 for none or too many.
uint64_t LinkNumber(TPiece token)
{
    uint64_t value = 0;
    for (size_t i = 0; i < token.size; ++i) {
        const char c = token.data[i];
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = uint64_t(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

bool ReadPolygons(const char* text, size_t size, int kind, IPolygonSink& sink, EPairUnits units)
{
    if (!text)
        return true;
    switch (kind) {
    case qor::IMapDebugDetails::ePolyLatLon:
        return ReadPairs(text, size, true, units, sink);
    case qor::IMapDebugDetails::ePolyLonLat:
        return ReadPairs(text, size, false, units, sink);
    case qor::IMapDebugDetails::eRectLonLat:
        return ReadRectangle(text, size, true, sink);
    case qor::IMapDebugDetails::eRectLatLon:
        return ReadRectangle(text, size, false, sink);
    default:
        return true;
    }
}

std::vector<uint64_t> ReadLinkIds(const char* text, size_t size)
{
    std::vector<uint64_t> ids;
    if (!text)
        return ids;
    std::vector<TPiece> tokens;
    ForEachLine(text, size, [&](TPiece line) {
        Tokens(line, kLinkSeparators, tokens);
        uint64_t id = 0;
        for (const TPiece& token : tokens)
            id = std::max(id, LinkNumber(token));
        if ((id >> 32) != 0)
            ids.push_back(id);
        return true;
    });
    return ids;
}

} // namespace debug_text

} // namespace qorImpl
