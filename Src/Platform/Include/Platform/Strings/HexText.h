#pragma once
// Hexadecimal and decimal text over caller buffers; no function reports a bad digit, it counts
// as 0 (or is skipped by AToInt).
#include <Platform/Types.h>

namespace pz {

// Sets out[0] to 0 first. Returns -1 for an odd number of digits; outLen when the output filled
// up (no terminator then); else the bytes converted, followed by a zero byte. outLen >= 1.
uint32 Hex2Bin(uint8* out, uint32 outLen, const char* hex);
uint32 Hex2Bin(uint8* out, uint32 outLen, const char* hex, uint32 hexLen);
// Upper-case digits of at most (outLen - 1) / 2 bytes, terminated; out[0] is 0 when nothing fits.
void Bin2Hex(const char* data, int n, char* out, int outLen);
// The value of one hexadecimal digit, either case; 0 for anything else.
int Hex2Dec(char c);
// len characters as a decimal number; a leading sign is skipped (never negative) and a non-digit
// holds its place as 0 ("1x2" is 102).
int64 A2Int64(const char* text, uint32 len);
// The digits of the terminated text, non-digits skipped ("1x2" is 12); wraps modulo 2^32.
int AToInt(const char* text);

} // namespace pz
