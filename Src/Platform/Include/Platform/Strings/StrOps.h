#pragma once
// Zero-terminated string primitives on UTF-16 code units (the platform's wchar_t is 32 bits wide),
// narrow comparisons, single-character case mapping and folding, and locale-independent decimal
// conversion. Code units are never combined into surrogate pairs; lengths count code units.
// Every comparison answers -1, 0 or 1, comparing code units as unsigned values. Null strings are
// not accepted unless a function says otherwise.
#include <Platform/Types.h>

namespace pz {

// Folding of U+0000..U+1FFF, one entry per code unit: the unit itself (kept), 0x0020 (dropped:
// controls, punctuation, symbols, marks, unassigned and uncovered letters) or the lower-case base
// letter or ASCII digit it folds to. Units from 0x2000 upwards are never folded.
extern const uint16* const _wcTable;
constexpr unsigned kWcTableSize = 0x2000;

// ---- Basic wide-string functions: the C library's contracts on char16_t ----
unsigned long wcslen(const char16_t* s);
char16_t* wcscpy(char16_t* dst, const char16_t* src);
// At most n units; when src ends first one terminator is written and the rest of dst is left
// untouched; when n units were copied no terminator is written.
char16_t* wcsncpy(char16_t* dst, const char16_t* src, unsigned long n);
char16_t* wcscat(char16_t* dst, const char16_t* src);
// First / last occurrence of c; for c == 0 the terminator's address; otherwise null.
char16_t* wcschr(const char16_t* s, char16_t c);
char16_t* wcsrchr(const char16_t* s, char16_t c);
// First occurrence of c, else the terminator's address: a search and the length in one pass.
char16_t* wcschrnul(const char16_t* s, char16_t c);
// First occurrence of sub; an empty sub yields s unless s is empty too; an empty s yields null.
char16_t* wcsstr(const char16_t* s, const char16_t* sub);
// First unit of s that occurs in set; null for an empty set.
char16_t* wcspbrk(const char16_t* s, const char16_t* set);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, unsigned long n);
// Order under the current locale's collation; -1 when no working memory can be had.
int wcscoll(const char16_t* a, const char16_t* b);
// Re-entrant tokeniser: s null continues at *save; delimiters are overwritten with terminators.
char16_t* wcstokx(char16_t* s, const char16_t* delims, char16_t** save);
// Copy on the platform heap (free it with pz::HeapFree); null when allocation fails.
char16_t* _cwcsdup(const char16_t* s);

// ---- Comparison families; the n forms compare at most n characters (n == 0 yields 0) ----
// Narrow, bytes as signed values through the C library's tolower of the current locale.
int strcmp_nocase(const char* a, const char* b);
int strncmp_nocase(const char* a, const char* b, unsigned long n);
// Narrow, bytes as the code points of the same value through the folding table.
int strcmp_simple(const char* a, const char* b);
int strncmp_simple(const char* a, const char* b, unsigned long n);
// Wide, units through pz::towlower.
int wcscmp_nocase(const char16_t* a, const char16_t* b);
int wcsncmp_nocase(const char16_t* a, const char16_t* b, unsigned long n);
// Wide, units up to 0x1FFF through the folding table: case, diacritics and punctuation vanish.
int wcscmp_simple(const char16_t* a, const char16_t* b);
int wcsncmp_simple(const char16_t* a, const char16_t* b, unsigned long n);
// Wide, units first through the folding table, then through pz::towlower.
int wcscmp_nocase_simple(const char16_t* a, const char16_t* b);
int wcsncmp_nocase_simple(const char16_t* a, const char16_t* b, unsigned long n);

// ---- Single characters ----
// Unicode simple case mapping from the system ICU when it was found at start-up, otherwise the C
// library's of the current locale; cut to 16 bits.
char16_t towlower(char16_t c);
char16_t towupper(char16_t c);
// The table's folded form; c itself above 0x1FFF or when the table drops c.
char16_t normalize(char16_t c);
// The low 8 bits of c, unmapped.
inline unsigned char UnicodeToByte(char16_t c) { return static_cast<unsigned char>(c); }

// ---- Number conversion, '.' as decimal point whatever the process locale ----
// The value of the text (null yields 0). Never writes into text.
double AtoF(const char* text);
// The value in fixed notation with six decimals into dst, which must hold the whole text
// (up to 318 bytes for the largest doubles); returns dst.
char* FtoA(double value, char* dst);

// ---- ICU case mapping, looked up by the platform start-up ----
// Opens the system ICU common library and takes its u_toupper/u_tolower entry points; false when
// none was found (the C library then serves). Calling it again keeps what was found.
bool _InitIcuCaseMapping();
// Clears both entry points and closes the library.
void _ExitIcuCaseMapping();
// Whether the ICU entry points are in use.
bool _IsIcuCaseMappingActive();

} // namespace pz
