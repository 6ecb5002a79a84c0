#pragma once
// Byte-level helpers: XOR of two buffers, byte-order reversal, buffer exchange, and the reading
// of an unsigned LEB128 integer from memory.
#include <Platform/Types.h>

namespace pz {

// out[i] = a[i] ^ b[i]; out may be a or b.
void XorBuff(uint8* out, const uint8* a, const uint8* b, uint32 n);
// Reverses the bytes inside each group of step bytes (2, 4, 8: the other byte order); step 0 or
// 1 does nothing; a tail shorter than step is left alone.
void pzMemSwap(void* data, size_t len, size_t step);
// Exchanges two buffers of n bytes, byte by byte from the start; overlap asserts first.
void pzMemSwapBuff(void* p1, void* p2, size_t n);

// Unsigned LEB128 (7 bits per byte, low group first, high bit: another byte follows):
//   0xAC 0x02 -> 0x2C | 0x02 << 7 = 300
// Returns the bytes read; group shifts wrap at the width of value. Reads up to the first byte with
// the high bit clear, and not one byte further.
int ReadMemByteArr(const void* data, uint32& value);
int ReadMemByteArr(const void* data, uint64& value);
// The same within len bytes: 0, value holding the groups read, when the input ends first.
int ReadMemByteArr(const void* data, uint32 len, uint32& value);
int ReadMemByteArr(const void* data, uint32 len, uint64& value);

} // namespace pz
