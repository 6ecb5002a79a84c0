#pragma once
// Text pieces of house numbers as the address matching compares them: splits at a separator set,
// the slash form of Slovak and Czech numbers, leading digits and hyphen intervals.
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <string>
#include <vector>

namespace hntext {

// The separators of house-number and street-name pieces.
constexpr char16_t kPieceSeparators[] = u" <>.:;{}[]()+-/\\&,\r\n";

// The piece separators as a bit per ASCII code: a test per character without a scan of the set.
constexpr uint64 PieceMask(const char16_t* set, bool high, uint64 mask = 0)
{
    return *set ? PieceMask(set + 1, high,
                            mask | ((*set < 128 && (*set >= 64) == high) ? uint64(1) << (*set & 63) : 0))
                : mask;
}
constexpr uint64 kPieceLow = PieceMask(kPieceSeparators, false);
constexpr uint64 kPieceHigh = PieceMask(kPieceSeparators, true);

inline bool IsIn(char16_t c, const char16_t* set)
{
    if (set == kPieceSeparators)
        return c < 128 && (((c < 64 ? kPieceLow : kPieceHigh) >> (c & 63)) & 1);
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

// The maximal runs of characters outside set; no empty pieces.
inline std::vector<std::u16string> Split(const char16_t* text, const char16_t* set)
{
    std::vector<std::u16string> out;
    std::u16string cur;
    for (const char16_t* c = text ? text : u""; *c; ++c) {
        if (IsIn(*c, set)) {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(*c);
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// Calls f with each maximal run of characters outside set, NUL-terminated, until f says false;
// false then. Without allocation for pieces of up to 63 characters, as house numbers are.
template <class F> bool ForEachPiece(const char16_t* text, const char16_t* set, F f)
{
    char16_t small[64];
    std::u16string large;
    const char16_t* c = text ? text : u"";
    while (*c) {
        while (*c && IsIn(*c, set))
            ++c;
        const char16_t* start = c;
        while (*c && !IsIn(*c, set))
            ++c;
        const size_t n = size_t(c - start);
        if (n == 0)
            break;
        const char16_t* piece = small;
        if (n < 64) {
            std::char_traits<char16_t>::copy(small, start, n);
            small[n] = 0;
        } else {
            large.assign(start, n);
            piece = large.c_str();
        }
        if (!f(piece))
            return false;
    }
    return true;
}

inline std::vector<std::u16string> Pieces(const char16_t* text) { return Split(text, kPieceSeparators); }

inline std::u16string Trimmed(const std::u16string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.substr(b, e - b);
}

// The engine's normalisation (case and accents folded) and both trims.
inline void NormalizeTrim(std::u16string& s)
{
    pz::StringW w;
    w.SetString(s.c_str());
    w.Normalize(false);
    s = w.GetString();
}

// Decimal digits only, at least one.
inline bool IsNumber(const char16_t* text)
{
    if (!text || !*text)
        return false;
    for (; *text; ++text)
        if (*text < u'0' || *text > u'9')
            return false;
    return true;
}

// The leading decimal digits of the trimmed text; 0 when none (or beyond 32 bits).
inline uint32 LeadingNumber(const char16_t* text)
{
    const std::u16string t = Trimmed(text ? text : u"");
    uint64 n = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9')
            break;
        n = n * 10 + uint32(c - u'0');
        if (n > 0xFFFFFFFFull)
            return 0;
    }
    return uint32(n);
}

// "1520/12" into its trimmed parts before and after the first slash; false without a slash.
inline bool SplitAtSlash(const char16_t* text, std::u16string& left, std::u16string& right)
{
    const std::u16string t = text ? text : u"";
    const size_t slash = t.find(u'/');
    if (t.empty() || slash == std::u16string::npos)
        return false;
    left = Trimmed(t.substr(0, slash));
    right = Trimmed(t.substr(slash + 1));
    return true;
}

// The interval of two hyphen-joined numbers, smaller bound first; (0, 0) when either is 0.
inline void Interval(uint32 a, uint32 b, uint32& first, uint32& second)
{
    first = second = 0;
    if (a == 0 || b == 0)
        return;
    first = a < b ? a : b;
    second = a < b ? b : a;
}

inline std::u16string Join(const char16_t* a, const char16_t* b) { return std::u16string(a) + u"-" + b; }

} // namespace hntext
