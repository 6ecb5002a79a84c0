#pragma once
// The class codes that link records and format-1 area records share: an exponential-Golomb code
// of order p with c classes, bits least significant first. Class j (1-based) is j - 1 one-bits and
// a zero, then a suffix of p + j - 1 bits added to the first value of the class. One table of
// (c + 1) entries of four words turns a decode into one prefix scan and one lookup:
//
//   entry 0: 0, 0, 0, 0
//   entry j: first value of class j + 1, (2^(j-1) - 1), j, suffix width of class j (p + j - 1)
#include <Platform/Types.h>

namespace DBReader {
namespace classcode {

enum { eFirstValue = 0, ePrefixBits = 1, eClass = 2, eSuffixWidth = 3, eEntryWords = 4 };

// Fills the (c + 1) entries. Widths beyond 32 bits make classes no 32-bit value can be in; their
// words wrap, and decoding refuses them by their width.
inline void FillTable(uint32* entry, uint32 p, uint32 c)
{
    entry[eFirstValue] = entry[ePrefixBits] = entry[eClass] = entry[eSuffixWidth] = 0;
    uint32 first = p < 32 ? uint32(1) << p : 0, prefix = 0, width = p;
    for (uint32 k = 1; k <= c; ++k) {
        entry += eEntryWords;
        entry[eFirstValue] = first;
        entry[ePrefixBits] = prefix;
        entry[eClass] = k;
        entry[eSuffixWidth] = width;
        first += uint64(p) + k < 32 ? uint32(1) << (p + k) : 0;
        prefix = 2 * prefix + 1;
        ++width;
    }
}

// One code over a bit source (BitSources.h); entries is c + 1. False for a prefix of c or more
// ones (the position then stands after its closing zero), for bits that are not there and for a
// value beyond 32 bits.
template <class TBits>
__attribute__((always_inline)) inline bool Decode(TBits& bits, const uint32* table, uint32 entries, uint32& value)
{
    uint32 ones = 0;
    if (entries < 2 || !bits.Ones(ones, entries - 2) || ones + 1 >= entries)
        return false;
    uint32 suffix = 0;
    if (!bits.Take(table[(ones + 1) * eEntryWords + eSuffixWidth], suffix))
        return false;
    // The last classes reach past 32 bits; a sum that wrapped would pass the narrow targets' checks.
    const uint64 sum = uint64(suffix) + table[ones * eEntryWords + eFirstValue];
    if (sum > 0xFFFFFFFFu)
        return false;
    value = uint32(sum);
    return true;
}

// Sign-magnitude in bit 0: -(v >> 1) when bit 0 is set, else v >> 1; 1 stands for a negative
// zero, so this is not the two's-complement zigzag.
inline int SignInBit0(uint32 v)
{
    const int half = int(v >> 1);
    return (v & 1) != 0 ? -half : half;
}

// The 32-bit read's result in a narrower target, which a value beyond it leaves unchanged (wide
// is read after the call that filled it).
template <class T, uint32 kMax> inline bool Narrow(bool read, const uint32& wide, T& value)
{
    if (!read || wide > kMax)
        return false;
    value = T(wide);
    return true;
}

} // namespace classcode
} // namespace DBReader
