#pragma once
// The library's own printf engine for UTF-16 text (the platform's wide formatting works on 32-bit
// characters), the scanf-style readers of 8-bit and UTF-16 text, and strftime into UTF-16.
//
// Formatter conversions: d i u o(octal) x X c C s(UTF-16) S(UTF-8) p f e g G n %. Flags '-'
// (left-align), '+', ' ', '0', '#', '*'; sizes hh h l ll I64 I32 F L N. 'f' prints two decimals
// unless a precision is given and ignores the width; 's', 'S' and 'c' ignore width and precision;
// integers ignore the precision; 'n' stores nothing. Any other conversion character prints
// nothing and takes no argument. Decimal points are always '.'.
#include <Platform/Types.h>
#include <cstdarg>

struct tm;

namespace pz {

// Formats into dst of size units (terminator slot included, size >= 1). Returns the units written
// before the terminator, or size when the output was cut to size - 1 units.
unsigned long vswprintf(char16_t* dst, unsigned long size, const char16_t* format, va_list args);
unsigned long swprintf(char16_t* dst, unsigned long size, const char16_t* format, ...);

// Upper bound of the units (W) or bytes (A, for vsnprintf) a format produces, read in one pass
// over the format and its arguments; DynFormatEx reserves this many before formatting.
uint32 EstimateFormatSizeW(const char16_t* format, va_list args);
uint32 EstimateFormatSizeA(const char* format, va_list args);

// ---- Scanners: the count of values stored; stop at the first mismatch or at the end of input ----
// Conversions c C s S d i o u x e E f g G p, with an optional '*' (consume, do not store) and a
// width of at most four digits. '%s' writes at most width characters and a terminator, so a
// width below the destination's capacity bounds it; without a width the whole word is written.
// Numbers store int32 (x: hexadecimal), floating forms store float, 'p' the input position.
int casscanf(const char* input, const char* format, va_list args);
int asscanf(const char* input, const char* format, ...);
int cwsscanf(const char16_t* input, const char16_t* format, va_list args);

// One specification, format at its '%': true when satisfied; both positions move on, a stored
// value adds 1 to nCount. nWidth -1 is none.
bool ahandleFormatSpecification(const char*& input, const char*& format, va_list* args, int& nCount, int nWidth,
                                bool bSuppress);
bool whandleFormatSpecification(const char16_t*& input, const char16_t*& format, va_list* args, int& nCount,
                                int nWidth, bool bSuppress);
// Decimal digits at format into digits (room for 5: four kept, then a terminator); true when at
// least one was read. The position moves past all of them.
bool areadWidth(const char*& format, char* digits);
bool wreadWidth(const char16_t*& format, char16_t* digits);

// strftime under the current locale into dst (size <= 256); always 0.
unsigned long wcsftime(char16_t* dst, unsigned long size, const char16_t* format, const tm* time);

} // namespace pz
