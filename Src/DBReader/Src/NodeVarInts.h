#pragma once
// The base-128 numbers of node records, read from memory up to a bound: a number that would run
// past the bound (or beyond five bytes) fails without reading further.
#include <Platform/Types.h>

namespace DBReader {
namespace nodevar {

inline bool Read(const uint8*& p, const uint8* end, uint32& v)
{
    v = 0;
    for (uint32 shift = 0; shift < 35; shift += 7) {
        if (p >= end)
            return false;
        const uint8 b = *p++;
        v |= uint32(b & 0x7F) << shift; // the fifth byte's bits above 32 are dropped
        if (!(b & 0x80))
            return true;
    }
    return false;
}

inline bool Read16(const uint8*& p, const uint8* end, uint16& v)
{
    uint32 wide = 0;
    if (!Read(p, end, wide))
        return false;
    v = uint16(wide);
    return true;
}

inline int32 Unzigzag(uint32 v)
{
    return int32((v >> 1) ^ (0u - (v & 1u)));
}

inline uint32 Zigzag(int32 v)
{
    return (uint32(v) << 1) ^ uint32(v >> 31);
}

// Packed blocks are our own memory: read without a bound.
inline uint32 ReadOwn(const uint8*& p)
{
    uint32 v = 0;
    for (uint32 shift = 0; shift < 35; shift += 7) {
        const uint8 b = *p++;
        v |= uint32(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
    }
    return v;
}

inline uint32 Length(uint32 v)
{
    uint32 n = 1;
    while (v >= 0x80) {
        v >>= 7;
        ++n;
    }
    return n;
}

inline uint8* Write(uint8* p, uint32 v)
{
    while (v >= 0x80) {
        *p++ = uint8(v | 0x80);
        v >>= 7;
    }
    *p++ = uint8(v);
    return p;
}

} // namespace nodevar
} // namespace DBReader
