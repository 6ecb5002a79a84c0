#pragma once
// Conversions between UTF-8, UTF-16 and UTF-32 buffers. None allocates; sizes and counts are in
// units of the destination (bytes, UTF-16 units, code points).
//
// Sizes of the UTF-8 and UTF-16 destinations count the terminator: the output must leave room for
// it even when terminate is false. A size of 0 only counts what the conversion would write.
// Supplementary characters travel as surrogate pairs in UTF-16 and as four-byte sequences in UTF-8.
#include <Platform/Types.h>

namespace pz {

// Converts up to n units of src (stopping earlier at a zero unit) to UTF-8. Returns the bytes
// written, terminator excluded. When the output and its terminator do not fit in size bytes the
// conversion fails: result 0, dst empty. A surrogate pair becomes one four-byte sequence, an
// unpaired surrogate its own three-byte sequence. n <= 0 gives an empty text and 0.
int utf16_to_utf8(const char16_t* src, int n, char* dst, int size, bool terminate);

// Converts exactly n bytes of src (zero bytes included) to UTF-16; never fails on malformed input:
// stray continuation bytes and sequences cut short are dropped, sequences beyond U+10FFFF become
// U+FFFD, four-byte sequences become surrogate pairs. Returns the units written, terminator
// excluded; 0 and an empty dst when the units and a terminator do not fit in size units.
int utf8_to_utf16(const char* src, int n, char16_t* dst, int size, bool terminate);

// Converts exactly n units into at most size code points, combining surrogate pairs (an unpaired
// surrogate is copied as it is). Writes no terminator. Returns the code points written; -1 when n or
// size is negative.
int utf16_to_utf32(const char16_t* src, int n, unsigned int* dst, int size);

// Converts exactly n code points into at most size units; a code point above 0xFFFF becomes a
// surrogate pair, one above 0x10FFFF becomes U+FFFD; a pair that does not fit stops the conversion.
// The terminator is written only when a unit of room is left. Returns the units written.
int utf32_to_utf16(const unsigned int* src, int n, char16_t* dst, int size);

// Number of code points before the zero terminator; null yields 0.
int utf32len(const unsigned int* text);

// Decimal value of a UTF-16 text, read with '.' as decimal point whatever the locale (the text is
// converted to UTF-8 and parsed by AtoF). The two names are the same function.
double wtof(const char16_t* text);
double WtoF(const char16_t* text);

} // namespace pz
