#pragma once
// Scripts of UTF-16 text: the ISO 15924 script of a text, the right-to-left, complex-shaping, CJK,
// Hangul and non-spacing-mark tests, script digits, and the marker of complex-script map strings.
// All work on single code units of the Basic Multilingual Plane; the tables are read-only.
#include <Platform/Types.h>

namespace pz {

// One row of the script table: a 4-letter ISO 15924 code (zero-padded) and an inclusive range.
struct TScriptRange {
    char m_szCode[6];
    char16_t m_nFirst;
    char16_t m_nLast;
};

// The script property of U+0000-U+FFFF (Unicode 7.0), sorted and non-overlapping; Common and
// Inherited code points are left out, runs of one script are merged across unassigned gaps.
extern const TScriptRange _ScriptTable[];
extern const int _ScriptTableSize;

// A script's own digits 0 to 9.
struct TScriptDigits {
    char m_szCode[6];
    char16_t m_aDigits[10];
};
extern const TScriptDigits _NNTable[];
extern const int _NNTableSize;

// Inclusive ranges of the non-spacing marks, sorted.
struct TWcRange {
    char16_t m_nFirst;
    char16_t m_nLast;
};
extern const TWcRange _wcNSPMTable[];
extern const int _wcNSPMTableSize;

// True when any unit needs complex shaping (Armenian to Thaana, Indic, South-East Asian scripts,
// direction marks, surrogates, Hebrew and Arabic presentation forms); false for an empty text.
bool wcs_is_complex_script(const char16_t* pwszString);
// True when any unit lies in the right-to-left ranges (Hebrew to N'Ko and their presentation forms).
bool wcs_is_R2L(const char16_t* pwszString);
bool iswR2L(char16_t c);
// CJK symbols, kana, ideographs, Hangul syllables and compatibility ideographs.
bool iswCJK(char16_t c);
// Hangul syllables.
bool iswK(char16_t c);
bool isNonSpacingMark(char16_t c);

// The ISO 15924 code of the first unit the script table covers (a text of the table itself), or
// "Zyyy" when no unit is covered or the text is empty.
const char* wcs_guessScript(const char16_t* pwszString);
// In place: when script is exactly (case-sensitive) one of the codes of _NNTable, every ASCII digit
// becomes that script's digit; any other script leaves the text unchanged.
void wcs_applyScriptNumbers(const char* script, char16_t* pwszString);

// Map data flags strings that need shaping with a leading U+0007 and one trailing character.
const char16_t kComplexScriptMarker = 0x0007;
// True when the text starts with the complex-script marker.
bool wcs_has_csstring(const char16_t* pwszString);
// In place: a marked text loses its marker and its last unit (it shrinks by two; the marker alone
// becomes empty); an unmarked text is left as it is. The two names are the same function.
void wcs_setraw_csstring(char16_t* pwszString);
void wcs_setprocessed_csstring(char16_t* pwszString);

} // namespace pz
