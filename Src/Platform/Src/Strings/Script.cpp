/*
 * Classifies 16-bit text by looking its units up in tables of code ranges, and rewrites some
 * strings in place. The string tests go from front to back and stop at the first unit that settles
 * the answer, and surrogates are looked up one by one, not as pairs. A script code such as
 * wcs_guessScript returns can select the row of _NNTable from which wcs_applyScriptNumbers takes
 * its digits. The last functions deal with strings that begin with a marker unit and remove that
 * wrapping.
 */
#include <Platform/Strings/Script.h>
#include <Platform/Utils/System.h>
#include <cstring>

namespace pz {

// clang-format off
const TScriptDigits _NNTable[] = {
    {"Arab", {0x0660, 0x0661, 0x0662, 0x0663, 0x0664, 0x0665, 0x0666, 0x0667, 0x0668, 0x0669}},
    {"Deva", {0x0966, 0x0967, 0x0968, 0x0969, 0x096A, 0x096B, 0x096C, 0x096D, 0x096E, 0x096F}},
    {"Beng", {0x09E6, 0x09E7, 0x09E8, 0x09E9, 0x09EA, 0x09EB, 0x09EC, 0x09ED, 0x09EE, 0x09EF}},
    {"Guru", {0x0A66, 0x0A67, 0x0A68, 0x0A69, 0x0A6A, 0x0A6B, 0x0A6C, 0x0A6D, 0x0A6E, 0x0A6F}},
    {"Gujr", {0x0AE6, 0x0AE7, 0x0AE8, 0x0AE9, 0x0AEA, 0x0AEB, 0x0AEC, 0x0AED, 0x0AEE, 0x0AEF}},
    {"Orya", {0x0B66, 0x0B67, 0x0B68, 0x0B69, 0x0B6A, 0x0B6B, 0x0B6C, 0x0B6D, 0x0B6E, 0x0B6F}},
    {"Taml", {0x0BE6, 0x0BE7, 0x0BE8, 0x0BE9, 0x0BEA, 0x0BEB, 0x0BEC, 0x0BED, 0x0BEE, 0x0BEF}},
    {"Telu", {0x0C66, 0x0C67, 0x0C68, 0x0C69, 0x0C6A, 0x0C6B, 0x0C6C, 0x0C6D, 0x0C6E, 0x0C6F}},
    {"Knda", {0x0CE6, 0x0CE7, 0x0CE8, 0x0CE9, 0x0CEA, 0x0CEB, 0x0CEC, 0x0CED, 0x0CEE, 0x0CEF}},
    {"Mlym", {0x0D66, 0x0D67, 0x0D68, 0x0D69, 0x0D6A, 0x0D6B, 0x0D6C, 0x0D6D, 0x0D6E, 0x0D6F}},
    {"Sinh", {0x0DE6, 0x0DE7, 0x0DE8, 0x0DE9, 0x0DEA, 0x0DEB, 0x0DEC, 0x0DED, 0x0DEE, 0x0DEF}},
    {"Thai", {0x0E50, 0x0E51, 0x0E52, 0x0E53, 0x0E54, 0x0E55, 0x0E56, 0x0E57, 0x0E58, 0x0E59}},
    {"Laoo", {0x0ED0, 0x0ED1, 0x0ED2, 0x0ED3, 0x0ED4, 0x0ED5, 0x0ED6, 0x0ED7, 0x0ED8, 0x0ED9}},
    {"Tibt", {0x0F20, 0x0F21, 0x0F22, 0x0F23, 0x0F24, 0x0F25, 0x0F26, 0x0F27, 0x0F28, 0x0F29}},
    {"Mymr", {0x1040, 0x1041, 0x1042, 0x1043, 0x1044, 0x1045, 0x1046, 0x1047, 0x1048, 0x1049}},
    {"Khmr", {0x17E0, 0x17E1, 0x17E2, 0x17E3, 0x17E4, 0x17E5, 0x17E6, 0x17E7, 0x17E8, 0x17E9}},
    {"Bali", {0x1B50, 0x1B51, 0x1B52, 0x1B53, 0x1B54, 0x1B55, 0x1B56, 0x1B57, 0x1B58, 0x1B59}},
};

// isNonSpacingMark searches these ranges by halves, so they must stay sorted and must not overlap;
// a new range goes in at its place, not at the end. Both ends are inclusive, so a single unit is
// written with the same value twice.
const TWcRange _wcNSPMTable[] = {
    {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7},
    {0x0610, 0x0615}, {0x064B, 0x065E}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
    {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x07A6, 0x07B0}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E}, {0xD80E, 0xD80E}, {0xFB1E, 0xFB1E},
};
// clang-format on

const int _NNTableSize = static_cast<int>(sizeof(_NNTable) / sizeof(_NNTable[0]));
const int _wcNSPMTableSize = static_cast<int>(sizeof(_wcNSPMTable) / sizeof(_wcNSPMTable[0]));

namespace {

// Inclusive ranges of the direction and shaping tests.
const TWcRange kR2LRanges[] = {{0x0590, 0x07FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFF}};
// The row from 0xD800 to 0xDFFF takes in every surrogate, so any character above U+FFFF makes a
// text complex, whatever its script.
const TWcRange kComplexRanges[] = {
    {0x0530, 0x07FF}, {0x0900, 0x0DFF}, {0x0E00, 0x0E7F}, {0x0E80, 0x109F}, {0x1780, 0x18AF},
    {0x200E, 0x200F}, {0xD800, 0xDFFF}, {0xFB13, 0xFB4F}, {0xFB50, 0xFDFF}, {0xFE70, 0xFEFF},
};
const TWcRange kCJKRanges[] = {{0x3000, 0x33FF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAD9}};

template <int N>
bool ScriptInRanges(const TWcRange (&ranges)[N], char16_t c)
{
    for (const TWcRange& r : ranges)
        if (c >= r.m_nFirst && c <= r.m_nLast)
            return true;
    return false;
}

} // namespace

bool iswR2L(char16_t c) { return ScriptInRanges(kR2LRanges, c); }

// One matching unit anywhere is enough: Latin text with a single Hebrew letter such as 0x05D0
// answers true. Null and empty text answer false.
bool wcs_is_R2L(const char16_t* pwszString)
{
    if (!pwszString)
        return false;
    for (; *pwszString; ++pwszString)
        if (iswR2L(*pwszString))
            return true;
    return false;
}

bool wcs_is_complex_script(const char16_t* pwszString)
{
    PZ_ASSERT(pwszString != nullptr);
    if (!pwszString)
        return false;
    for (; *pwszString; ++pwszString)
        if (ScriptInRanges(kComplexRanges, *pwszString))
            return true;
    return false;
}

bool iswCJK(char16_t c) { return ScriptInRanges(kCJKRanges, c); }

// Precomposed Hangul syllables only, with the same bounds as the third row of kCJKRanges; a
// conjoining jamo such as 0x1100 answers false.
bool iswK(char16_t c) { return c >= 0xAC00 && c <= 0xD7A3; }

bool isNonSpacingMark(char16_t c)
{
    // Binary search: the first range ending at or after c is the only one that can hold it.
    int lo = 0, hi = _wcNSPMTableSize;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (_wcNSPMTable[mid].m_nLast < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    // When c lies beyond the last range, lo equals the table size, so the bound is tested before
    // the row is read. For 0x05BE the search stops at the row 0x05BF, which starts after c, and
    // the answer is false.
    return lo < _wcNSPMTableSize && c >= _wcNSPMTable[lo].m_nFirst;
}

// The first unit that falls in a table row decides for the whole text; units in no row are
// skipped. Null, empty or wholly unmatched text gives "Zyyy".
const char* wcs_guessScript(const char16_t* pwszString)
{
    PZ_ASSERT(pwszString != nullptr);
    if (!pwszString)
        return "Zyyy";
    for (; *pwszString; ++pwszString) {
        const char16_t c = *pwszString;
        // The rows are sorted and disjoint, so the one row that can hold c is the first ending at
        // or after it; that is also the first row a front-to-back scan would find.
        int lo = 0, hi = _ScriptTableSize;
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (_ScriptTable[mid].m_nLast < c)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < _ScriptTableSize && c >= _ScriptTable[lo].m_nFirst)
            return _ScriptTable[lo].m_szCode;
    }
    return "Zyyy";
}

// Replaces ASCII digits one unit for one unit, so the length stays the same and the buffer needs
// no spare room. The code is compared with case, and a script without a row leaves the text as it
// is.
void wcs_applyScriptNumbers(const char* script, char16_t* pwszString)
{
    PZ_ASSERT(pwszString != nullptr);
    if (!pwszString || !script)
        return;
    const TScriptDigits* digits = nullptr;
    for (const TScriptDigits& row : _NNTable)
        if (std::strcmp(row.m_szCode, script) == 0) {
            digits = &row;
            break;
        }
    if (!digits)
        return;
    // The distance from '0' is the index into the row: with "Deva", '7' gives index 7 and becomes
    // 0x096D.
    for (; *pwszString; ++pwszString)
        if (*pwszString >= u'0' && *pwszString <= u'9')
            *pwszString = digits->m_aDigits[*pwszString - u'0'];
}

bool wcs_has_csstring(const char16_t* pwszString) { return pwszString && *pwszString == kComplexScriptMarker; }

// Turns marker, payload and trailing character into the bare payload. Null and text without the
// marker are left alone, because wcs_has_csstring answers false for both.
void wcs_setraw_csstring(char16_t* pwszString)
{
    if (!wcs_has_csstring(pwszString))
        return;
    size_t len = 0;
    while (pwszString[len])
        ++len;
    if (len <= 2) {
        pwszString[0] = 0; // the marker alone, or the marker and its trailing character
        return;
    }
    // The regions overlap, so memcpy would not do. With a marker, "abc" and a trailer, len is 5:
    // five units move down, the trailer lands at index 3, and the terminator written at len - 2
    // replaces it.
    std::memmove(pwszString, pwszString + 1, len * sizeof(char16_t)); // payload, trailer, terminator
    pwszString[len - 2] = 0;
}

void wcs_setprocessed_csstring(char16_t* pwszString) { wcs_setraw_csstring(pwszString); }

} // namespace pz
