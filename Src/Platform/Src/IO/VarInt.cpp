/*
 * Packs integers into one to four bytes (one or two for shorts), with the count of extra bytes in
 * the lowest bits of the first byte and the value above them, low byte first. GetNeedBytes picks
 * the length, the Pack and Unpack functions convert in memory, and the stream functions read one
 * byte first to learn how many follow.
 */
#include <Platform/IO/VarInt.h>

namespace pz {

// Counts the bytes needed beyond the first, 0 to 3, or gives -1 when the value does not fit. With
// 2 reserved bits an unsigned 63 gives 0 and 64 gives 1; signed, -32 to 31 give 0.
int GetNeedBytes(int v, int reservedBits, bool isSigned)
{
    if (reservedBits < 0 || reservedBits > 7)
        return -1;
    // 64-bit bounds: with no reserved bits the last one is 2^32, beyond 32-bit arithmetic.
    if (!isSigned) {
        const uint64 u = static_cast<uint32>(v);
        const uint64 e = uint64(1) << (8 - reservedBits);
        for (int n = 0; n < 4; ++n)
            if (u < (e << (8 * n)))
                return n;
        return -1;
    }
    const int64 s = v;
    const int64 g = int64(1) << (7 - reservedBits);
    for (int n = 0; n < 4; ++n) {
        const int64 limit = g << (8 * n);
        if (s >= -limit && s < limit)
            return n;
    }
    return -1;
}

unsigned int PackVar32(int v, bool isSigned, unsigned char (&bytes)[4])
{
    const int n = GetNeedBytes(v, 2, isSigned);
    if (n < 0)
        return 0;
    // Unsigned 100 needs one extra byte: 100 << 2 | 1 is 0x191, stored as 0x91, 0x01.
    const uint32 word = (static_cast<uint32>(v) << 2) | static_cast<uint32>(n);
    for (int i = 0; i <= n; ++i)
        bytes[i] = static_cast<unsigned char>(word >> (8 * i));
    return static_cast<unsigned int>(n) + 1;
}

int UnpackVar32(const unsigned char* bytes, bool isSigned)
{
    const unsigned int n = bytes[0] & 3u;
    uint32 word = 0;
    for (unsigned int i = 0; i <= n; ++i)
        word |= static_cast<uint32>(bytes[i]) << (8 * i);
    uint32 v = word >> 2;
    // The value has 6 + 8n bits; its top bit is the sign.
    const uint32 signBit = uint32(1) << (8 * n + 5);
    // A one-byte -1 is stored as 0xFC; shifted it is 0x3F, bit 0x20 is set, and filling the bits
    // above restores -1.
    if (isSigned && (v & signBit))
        v |= ~(signBit - 1);
    return static_cast<int>(v);
}

unsigned int PackVar16(short v, bool isSigned, unsigned char (&bytes)[2])
{
    const int n = GetNeedBytes(v, 1, isSigned);
    // An unsigned call refuses a negative short, since it widens to a huge 32-bit value; 0 to
    // 32767 fit.
    if (n < 0 || n > 1)
        return 0;
    const uint32 word = ((static_cast<uint32>(static_cast<uint16>(v)) << 1) | static_cast<uint32>(n)) & 0xFFFFu;
    bytes[0] = static_cast<unsigned char>(word);
    bytes[1] = static_cast<unsigned char>(word >> 8);
    return static_cast<unsigned int>(n) + 1;
}

short UnpackVar16(const unsigned char* bytes, bool isSigned)
{
    const unsigned int n = bytes[0] & 1u;
    uint32 word = bytes[0];
    if (n)
        word |= static_cast<uint32>(bytes[1]) << 8;
    uint32 v = word >> 1;
    // Value bits number 7 or 15, so the sign is bit 6 or 14.
    const uint32 signBit = n ? 0x4000u : 0x40u;
    if (isSigned && (v & signBit))
        v |= ~(signBit - 1);
    return static_cast<short>(static_cast<uint16>(v));
}

bool WriteVar32(Stream& stream, int v, bool isSigned)
{
    unsigned char bytes[4];
    const unsigned int count = PackVar32(v, isSigned, bytes);
    return count && stream.Write(bytes, count) == count;
}

bool ReadVar32(Stream& stream, int& v, bool isSigned)
{
    // A failed read leaves v at 0.
    v = 0;
    unsigned char bytes[4];
    if (!stream.Read(bytes[0]))
        return false;
    const unsigned long n = bytes[0] & 3u;
    if (n && stream.Read(bytes + 1, n) != n)
        return false;
    v = UnpackVar32(bytes, isSigned);
    return true;
}

bool SkipVar32(Stream& stream)
{
    unsigned char first;
    if (!stream.Read(first))
        return false;
    const long n = first & 3;
    return n == 0 || stream.Skip(n);
}

bool WriteVar16(Stream& stream, short v, bool isSigned)
{
    unsigned char bytes[2];
    const unsigned int count = PackVar16(v, isSigned, bytes);
    return count && stream.Write(bytes, count) == count;
}

bool ReadVar16(Stream& stream, short& v, bool isSigned)
{
    v = 0;
    unsigned char bytes[2];
    if (!stream.Read(bytes[0]))
        return false;
    if ((bytes[0] & 1u) && stream.Read(bytes + 1, 1) != 1)
        return false;
    v = UnpackVar16(bytes, isSigned);
    return true;
}

bool SkipVar16(Stream& stream)
{
    unsigned char first;
    if (!stream.Read(first))
        return false;
    return !(first & 1u) || stream.Skip(1);
}

} // namespace pz
