/*
 * Implements a UTF-16 string on top of std::u16string: the text is held as UTF-16 units, and UTF-8
 * or UTF-32 is converted on the way in and out. Incoming UTF-8 passes through StdFromUtf8, while
 * the number and UTF-8 conversions cut their part with Range and hand it to StdToUtf8. A null text
 * pointer is accepted by the constructors and editing methods and leaves the string as it was.
 * Positions and lengths count units, so a character outside the basic plane counts as two.
 * Malformed text is reported by std::range_error, while searches report failure by -1.
 */
#include <API/StdString.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <codecvt>
#include <locale>
#include <stdexcept>

// The standard converters are deprecated but still the library's own Unicode conversions, whose
// exceptions are this string's failure reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace qor {

namespace {

using StdUtf8Converter = std::wstring_convert<std::codecvt_utf8_utf16<char16_t, 0x10FFFF>, char16_t>;
using StdUtf16LeConverter = std::wstring_convert<std::codecvt_utf16<char32_t, 0x10FFFF, std::little_endian>, char32_t>;

// The converter stops without an error before a sequence cut off by the end of its input (UTF-8
// cut inside a character, a high surrogate last), waiting for the rest: what it did not convert
// is invalid input all the same. It also decodes an encoded surrogate (ED A0 80 to ED BF BF) into
// a lone surrogate unit, which UTF-8 does not allow and which no later conversion could undo.
std::u16string StdFromUtf8(const char* utf8, int length)
{
    // A negative length means the text is zero-terminated and is measured here.
    const size_t n = length < 0 ? std::char_traits<char>::length(utf8) : static_cast<size_t>(length);
    // The bound i + 1 < n keeps the look-ahead inside the input. A lone ED as the last byte is not
    // seen here but fails the converted() check below.
    for (size_t i = 0; i + 1 < n; ++i)
        if (static_cast<unsigned char>(utf8[i]) == 0xED && static_cast<unsigned char>(utf8[i + 1]) >= 0xA0 &&
            static_cast<unsigned char>(utf8[i + 1]) <= 0xBF)
            throw std::range_error("wstring_convert::from_bytes");
    StdUtf8Converter convert;
    std::u16string units = convert.from_bytes(utf8, utf8 + n);
    if (convert.converted() != n)
        throw std::range_error("wstring_convert::from_bytes");
    return units;
}

// The inverse of StdFromUtf8. A high surrogate at the very end is left unconverted without an
// error, so the count of converted units is compared with the input.
std::string StdToUtf8(const std::u16string& units)
{
    StdUtf8Converter convert;
    std::string bytes = convert.to_bytes(units);
    if (convert.converted() != units.size())
        throw std::range_error("wstring_convert::to_bytes");
    return bytes;
}

size_t StdUnitCount(const char16_t* text, int length)
{
    return length < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(length);
}

// Folds case only up to 0xFF, because std::tolower is defined just for unsigned char values and
// EOF. A unit such as U+0416 comes back unchanged, and what happens from 0x80 to 0xFF depends on
// the C locale.
char16_t StdLower(char16_t c)
{
    return c <= 0xFF ? static_cast<char16_t>(std::tolower(c)) : c;
}

char16_t StdUpper(char16_t c)
{
    return c <= 0xFF ? static_cast<char16_t>(std::toupper(c)) : c;
}

bool StdSpace(char16_t c)
{
    return c <= 0xFF && std::isspace(c);
}

} // namespace

StdString::StdString(const char16_t* text, int length)
{
    if (text)
        std::u16string::assign(text, StdUnitCount(text, length));
}

StdString::StdString(const char* utf8, int length)
{
    if (utf8)
        std::u16string::operator=(StdFromUtf8(utf8, length));
}

// Goes through UTF-16LE bytes and joins each pair, low byte first, so the result does not depend
// on the machine's byte order. U+1F600 becomes the bytes 3D D8 00 DE and then the units D83D DE00.
std::u16string StdString::fromUTF32(const char32_t* text, int length)
{
    if (!text)
        return std::u16string();
    const size_t n = length < 0 ? std::char_traits<char32_t>::length(text) : static_cast<size_t>(length);
    const std::string bytes = StdUtf16LeConverter().to_bytes(text, text + n);
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    return units;
}

int StdString::Assign(const IString& other)
{
    if (&other != this)
        std::u16string::assign(other.GetData(), static_cast<size_t>(other.GetLength()));
    return 0;
}

// Null keeps the old text and still returns 0. The conversion is complete before the assignment,
// so a throw on malformed input also leaves the old text in place.
int StdString::Assign(const char* utf8, int length)
{
    if (utf8)
        std::u16string::operator=(StdFromUtf8(utf8, length));
    return 0;
}

int StdString::Assign(const char16_t* text, int length)
{
    if (text)
        std::u16string::assign(text, StdUnitCount(text, length));
    return 0;
}

int StdString::Assign(const char32_t* text, int length)
{
    if (text)
        std::u16string::operator=(fromUTF32(text, length));
    return 0;
}

// Orders by length first and looks at the units only when the lengths match: "B" comes before "aa"
// because it is shorter. This differs from CompareCaseSensitive, so the two must not be mixed in
// one sorted container.
int StdString::CompareCaseInsensitive(const IString& other) const
{
    const size_t n = static_cast<size_t>(other.GetLength());
    if (size() != n)
        return size() < n ? -1 : 1;
    const char16_t* b = other.GetData();
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = StdLower((*this)[i]), y = StdLower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// The first differing unit decides with -1 or 1. If one text is a prefix of the other, the result
// is the length difference: "abcd" against "ab" gives 2. Callers should test the sign, not the
// exact value.
int StdString::CompareUnits(const char16_t* text, size_t length) const
{
    const size_t n = std::min(size(), length);
    for (size_t i = 0; i < n; ++i)
        if ((*this)[i] != text[i])
            return (*this)[i] < text[i] ? -1 : 1;
    // Subtracted in 64 bits and clamped, since a difference of two size_t values would wrap and
    // could lose its sign in an int.
    const long long diff = static_cast<long long>(size()) - static_cast<long long>(length);
    return static_cast<int>(std::clamp<long long>(diff, INT_MIN, INT_MAX));
}

int StdString::CompareCaseSensitive(const IString& other) const
{
    return CompareUnits(other.GetData(), static_cast<size_t>(other.GetLength()));
}

// Null compares like an empty string, so it equals an empty text and comes before any other.
int StdString::CompareCaseSensitive(const char* utf8) const
{
    const std::u16string text = utf8 ? StdFromUtf8(utf8, -1) : std::u16string();
    return CompareUnits(text.data(), text.size());
}

int StdString::CompareCaseSensitive(const char16_t* text) const
{
    return text ? CompareUnits(text, std::char_traits<char16_t>::length(text)) : CompareUnits(u"", 0);
}

IString& StdString::FormatString(const char*, ...)
{
    return *this;
}

IString& StdString::FormatString(const char16_t*, ...)
{
    return *this;
}

IString& StdString::FormatString(const char16_t*, va_list)
{
    return *this;
}

void StdString::AppendString(const char* utf8, int length)
{
    if (utf8)
        append(StdFromUtf8(utf8, length));
}

void StdString::AppendString(const char16_t* text, int length)
{
    if (text)
        append(text, StdUnitCount(text, length));
}

int StdString::FindString(const char16_t* text, int from) const
{
    if (!text || from < 0)
        return -1;
    const size_t at = find(text, static_cast<size_t>(from));
    return at == npos ? -1 : static_cast<int>(at);
}

int StdString::FindString(char16_t ch, int from) const
{
    if (from < 0 || static_cast<size_t>(from) >= size())
        return -1;
    const size_t at = find(ch, static_cast<size_t>(from));
    return at == npos ? -1 : static_cast<int>(at);
}

// A negative start counts back from the end: with five units, -1 becomes 4 and -5 becomes 0, while
// -6 stays negative and finds nothing. The match must begin at or before the start but may run
// past it.
int StdString::FindStringReverse(const char16_t* text, int from) const
{
    if (from < 0)
        from += GetLength();
    if (!text || from < 0 || from >= GetLength())
        return -1;
    const size_t at = rfind(text, static_cast<size_t>(from));
    return at == npos ? -1 : static_cast<int>(at);
}

int StdString::FindStringReverse(char16_t ch, int from) const
{
    if (from < 0)
        from += GetLength();
    if (from < 0 || from >= GetLength())
        return -1;
    const size_t at = rfind(ch, static_cast<size_t>(from));
    return at == npos ? -1 : static_cast<int>(at);
}

int StdString::FindSeparators(const char16_t* set, int from) const
{
    if (!set || !*set || from < 0 || from >= GetLength())
        return -1;
    const size_t at = find_first_of(set, static_cast<size_t>(from));
    return at == npos ? -1 : static_cast<int>(at);
}

// The position must lie between 0 and the length. Anything else makes std::u16string throw
// std::out_of_range, as a negative value turns into a huge size_t.
void StdString::InsertString(const char16_t* text, int pos)
{
    if (text)
        insert(static_cast<size_t>(pos), text);
}

void StdString::ReplaceString(const char16_t* text, int pos, int count)
{
    if (text)
        replace(static_cast<size_t>(pos), count < 0 ? npos : static_cast<size_t>(count), text);
}

void StdString::ReplaceAllString(const char16_t* old, const char16_t* replacement)
{
    // An empty search text matches at every position, so the loop below would never end.
    if (!old || !*old || !replacement)
        return;
    const size_t n = std::char_traits<char16_t>::length(old);
    const size_t add = std::char_traits<char16_t>::length(replacement);
    // The search resumes behind the inserted text, so a replacement that contains the old text is
    // not replaced again: "a" to "aa" turns "aba" into "aabaa".
    for (size_t at = find(old, 0); at != npos; at = find(old, at + add))
        replace(at, n, replacement, add);
}

void StdString::ReplaceInSet(const char16_t* set, char16_t ch)
{
    // Moving on by one unit ends the loop even when ch itself belongs to the set.
    for (int at = FindSeparators(set, 0); at >= 0; at = FindSeparators(set, at + 1))
        (*this)[static_cast<size_t>(at)] = ch;
}

void StdString::Remove(int pos, int count)
{
    erase(static_cast<size_t>(pos), count < 0 ? npos : static_cast<size_t>(count));
}

void StdString::PrependString(const char* utf8, int length)
{
    if (utf8)
        insert(0, StdFromUtf8(utf8, length));
}

void StdString::PrependString(const char16_t* text, int length)
{
    if (text)
        insert(0, text, StdUnitCount(text, length));
}

// Works on the half-open range from..to, with a negative to meaning the end: 1 and 3 turn "abcd"
// into "aBCd".
void StdString::ConvertToUpper(int from, int to)
{
    const size_t end = to < 0 ? size() : std::min(size(), static_cast<size_t>(to));
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < end; ++i)
        (*this)[i] = StdUpper((*this)[i]);
}

void StdString::ConvertToLower(int from, int to)
{
    const size_t end = to < 0 ? size() : std::min(size(), static_cast<size_t>(to));
    for (size_t i = from < 0 ? 0 : static_cast<size_t>(from); i < end; ++i)
        (*this)[i] = StdLower((*this)[i]);
}

// A start outside the text gives an empty result, where substr would throw for one past the end. A
// negative count takes everything to the end.
std::u16string StdString::Range(int start, int count) const
{
    if (start < 0 || static_cast<size_t>(start) >= size())
        return std::u16string();
    return substr(static_cast<size_t>(start), count < 0 ? npos : static_cast<size_t>(count));
}

// std::stoi sets the rules: leading spaces are skipped, "12ab" gives 12, text without a leading
// number throws std::invalid_argument and a value too large for int throws std::out_of_range.
int StdString::ConvertToInt(int start, int count) const
{
    return std::stoi(StdToUtf8(Range(start, count)));
}

int64_t StdString::ConvertToLargeInt(int start, int count) const
{
    return std::stoll(StdToUtf8(Range(start, count)));
}

double StdString::ConvertToFloat(int start, int count) const
{
    return std::stod(StdToUtf8(Range(start, count)));
}

std::string StdString::ConvertToString(int start, int count) const
{
    const std::u16string range = Range(start, count);
    return range.empty() ? std::string() : StdToUtf8(range);
}

std::u16string StdString::ConvertToString16(int start, int count) const
{
    return Range(start, count);
}

// Spells the units out as little-endian bytes for the converter, the reverse of fromUTF32. The
// units D83D DE00 become one code point, U+1F600.
std::u32string StdString::ConvertToString32(int start, int count) const
{
    const std::u16string range = Range(start, count);
    std::string bytes(range.size() * 2, '\0');
    for (size_t i = 0; i < range.size(); ++i) {
        bytes[2 * i] = static_cast<char>(range[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(range[i] >> 8);
    }
    // A high surrogate last is left unconverted, waiting for its pair, and would vanish silently.
    StdUtf16LeConverter convert;
    std::u32string points = convert.from_bytes(bytes);
    if (convert.converted() != bytes.size())
        throw std::range_error("wstring_convert::from_bytes");
    return points;
}

void StdString::TruncateString(int n)
{
    if (n >= 0)
        resize(static_cast<size_t>(n));
}

// The front is cut first and the end is measured on what remains. Text made only of spaces is
// already empty by then, so the second loop does not run.
void StdString::TrimString()
{
    size_t first = 0;
    while (first < size() && StdSpace((*this)[first]))
        ++first;
    erase(0, first);
    size_t last = size();
    while (last > 0 && StdSpace((*this)[last - 1]))
        --last;
    erase(last);
}

} // namespace qor

#pragma GCC diagnostic pop
