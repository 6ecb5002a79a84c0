#pragma once
// Compact integers written through a Stream, in two families.
//
// Byte var-int, 32-bit form: the first byte's two low bits give n, the count of bytes that follow;
// all n + 1 bytes, little-endian, shifted right by 2, are the value (6 + 8n bits, two's complement
// when signed). The writer takes the smallest n that holds the value.
//
//   byte 0: v5 v4 v3 v2 v1 v0 n1 n0 | byte 1..n: the next 8 bits of v each
//
// 16-bit form: the same with a one-bit length flag (one or two bytes, 7 or 15 bits).
//
// Base-128 var-int: groups of 7 bits, least significant first, bit 7 set on every byte but the
// last; signed values go through zig-zag mapping so that small magnitudes stay short. Readers stop
// after the longest encoding the target type can have, so a hostile stream of continuation bytes
// fails instead of being read without end.
#include <Platform/IO/StreamBase.h>
#include <type_traits>

namespace pz {

// ---- Byte var-ints ----

// Bytes (0-3) that must follow a first byte giving reservedBits bits to the length, to hold v;
// -1 when four bytes are not enough (or reservedBits is outside 0-7). Unsigned forms compare v as
// an unsigned number.
int GetNeedBytes(int v, int reservedBits, bool isSigned);

// False, writing nothing, for a value out of range; otherwise whether every byte was taken.
bool WriteVar32(Stream& stream, int v, bool isSigned);
// False when a byte is missing (the bytes read stay consumed; v is then not meaningful).
bool ReadVar32(Stream& stream, int& v, bool isSigned);
// Passes over one value: reads its first byte and skips the bytes it announces.
bool SkipVar32(Stream& stream);
bool WriteVar16(Stream& stream, short v, bool isSigned);
bool ReadVar16(Stream& stream, short& v, bool isSigned);
bool SkipVar16(Stream& stream);

// The byte forms without a stream, shared with the bit stream. Pack answers the byte count, 0 for
// a value out of range; Unpack takes the whole encoding (the length bits of bytes[0] say how long).
unsigned int PackVar32(int v, bool isSigned, unsigned char (&bytes)[4]);
int UnpackVar32(const unsigned char* bytes, bool isSigned);
unsigned int PackVar16(short v, bool isSigned, unsigned char (&bytes)[2]);
short UnpackVar16(const unsigned char* bytes, bool isSigned);

// ---- Base-128 var-ints ----

// The longest encoding of a T: one group per started 7 bits (5 for 32 bits, 10 for 64).
template <class T> constexpr unsigned int VarIntMaxGroups() { return (sizeof(T) * 8 + 6) / 7; }

enum VarIntStep { eVarIntMore, eVarIntLast, eVarIntTooLong };

// Adds one input byte as the next group of v; groups counts the bytes taken so far (v is cleared
// by the caller before the first). eVarIntTooLong when the byte would continue past the longest
// encoding of T, or when groups already stood there: the value cannot be completed.
template <class T> VarIntStep VarIntAddGroup(T& v, unsigned char byte, unsigned int& groups)
{
    using U = std::make_unsigned_t<T>;
    constexpr unsigned int kMax = VarIntMaxGroups<T>();
    if (groups >= kMax)
        return eVarIntTooLong;
    // Bits of the last group beyond the width of T are dropped, as the width's writers never set them.
    U u = static_cast<U>(v);
    u = static_cast<U>(u | static_cast<U>(static_cast<U>(byte & 0x7F) << (7 * groups)));
    v = static_cast<T>(u);
    ++groups;
    if (!(byte & 0x80))
        return eVarIntLast;
    return groups >= kMax ? eVarIntTooLong : eVarIntMore;
}

// Zig-zag mapping in the width of S: 0, -1, 1, -2, 2 ... become 0, 1, 2, 3, 4 ...
template <class S> std::make_unsigned_t<S> ZigZagEncode(S v)
{
    using U = std::make_unsigned_t<S>;
    return static_cast<U>(static_cast<U>(static_cast<U>(v) << 1) ^ static_cast<U>(v >> (sizeof(S) * 8 - 1)));
}
template <class S> S ZigZagDecode(std::make_unsigned_t<S> z)
{
    using U = std::make_unsigned_t<S>;
    return static_cast<S>(static_cast<U>((z >> 1) ^ static_cast<U>(0u - static_cast<U>(z & 1u))));
}

// Base-128 var-int of v, one byte at a time through stream.Write(unsigned char); false at the
// first byte not taken (the bytes before it stay written).
template <class S, class T> bool WriteVarInt_Unsigned(S& stream, T v)
{
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    while (u >= 0x80) {
        if (!stream.Write(static_cast<unsigned char>((u & 0x7F) | 0x80)))
            return false;
        u = static_cast<U>(u >> 7);
    }
    return stream.Write(static_cast<unsigned char>(u));
}

// An unsigned base-128 var-int of up to the width of T into v; false when the stream ends first or
// the value runs longer than T can hold.
template <class S, class T> bool ReadVarInt_Unsigned(S& stream, T& v)
{
    v = 0;
    unsigned int groups = 0;
    for (;;) {
        unsigned char byte;
        if (!stream.Read(byte))
            return false;
        const VarIntStep step = VarIntAddGroup(v, byte, groups);
        if (step == eVarIntTooLong)
            return false;
        if (step == eVarIntLast)
            return true;
    }
}

// A zig-zag mapped base-128 var-int into v; false when the stream ends first or the value runs
// past five bytes.
template <class S> bool ReadVarInt_Signed(S& stream, int& v)
{
    unsigned int z = 0, groups = 0;
    for (;;) {
        unsigned char byte;
        if (!stream.Read(byte))
            return false;
        const VarIntStep step = VarIntAddGroup(z, byte, groups);
        if (step == eVarIntTooLong)
            return false;
        if (step == eVarIntLast)
            break;
    }
    v = ZigZagDecode<int>(z);
    return true;
}

} // namespace pz
