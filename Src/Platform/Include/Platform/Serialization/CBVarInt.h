#pragma once
// The struct codec's base-128 var-int primitives: writing into the cursor's zero-copy window and
// a resumable read that continues a value cut between two pieces of input.
#include <Platform/IO/MemStream.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Serialization/CBStream.h>
#include <Platform/Serialization/DecStat.h>
#include <typeinfo>

namespace pz {


// Byte by byte, each taking room from the window: the value straddles windows or the host is full.
template <class U> bool _CBEncodeIntAcross(_CBStream& stream, U u)
{
    while (u >= 0x80) {
        if (!stream.write(static_cast<unsigned char>((u & 0x7F) | 0x80)))
            return false;
        u = static_cast<U>(u >> 7);
    }
    return stream.write(static_cast<unsigned char>(u));
}

// Base-128 var-int of v (no zig-zag: callers map signed fields themselves; the `long` form is for
// sizes, which are never negative). False when the host gives no room.
template <class T> inline bool _CBEncodeInt(_CBStream& stream, T v)
{
    using U = std::make_unsigned_t<T>;
    if constexpr (std::is_signed<T>::value)
        PZ_ASSERT(v >= 0);
    U u = static_cast<U>(v);
    // The common case stores into the window without a room check per byte; kept small so that
    // it inlines into every field.
    if (__builtin_expect(stream.room() < VarIntMaxGroups<U>(), 0))
        return _CBEncodeIntAcross(stream, u);
    unsigned char* p = stream.m_cur;
    while (u >= 0x80) {
        *p++ = static_cast<unsigned char>((u & 0x7F) | 0x80);
        u = static_cast<U>(u >> 7);
    }
    *p++ = static_cast<unsigned char>(u);
    stream.m_cur = p;
    return true;
}

// Bytes the var-int of v takes: one per started group of 7 bits, without a branch per group
// (the highest set bit b gives (9b + 73) / 64, which is b / 7 + 1 for every b below 64).
template <class U> inline unsigned int _CBIntSize(U v)
{
    const unsigned int b = 63u - static_cast<unsigned int>(__builtin_clzll(static_cast<unsigned long long>(v) | 1u));
    return (b * 9u + 73u) / 64u;
}

// A value as its var-int byte count followed by its bytes; specialised per value type.
template <class T> bool _CBEncodeVal(_CBStream& stream, const T& value);
// The characters before the first NUL, without terminator; an empty string is the byte 00.
template <> bool _CBEncodeVal<StringA>(_CBStream& stream, const StringA& value);
// The stream's size, then its whole content from its start (the source's position moves to the
// end of what was read). False when the size is negative or the source delivers fewer bytes.
template <> bool _CBEncodeVal<Stream>(_CBStream& stream, const Stream& value);

// A whole var-int of T at [p, end) into v: the byte after it, or null (v untouched) when the
// bytes there end first or it runs past the longest encoding of T. The value is that of the
// byte-at-a-time reading (VarIntAddGroup), taken in the width of T.
template <class T> inline const unsigned char* _CBParseWholeInt(const unsigned char* p, const unsigned char* end, T& v)
{
    using U = std::make_unsigned_t<T>;
    using W = std::conditional_t<(sizeof(U) > 4), uint64, uint32>;
    if (__builtin_expect(p != end && *p < 0x80, 1)) {
        v = static_cast<T>(*p);
        return p + 1;
    }
    constexpr unsigned int kMax = VarIntMaxGroups<T>();
    const unsigned long left = static_cast<unsigned long>(end - p);
    const unsigned int n = left < kMax ? static_cast<unsigned int>(left) : kMax;
    W w = 0;
    for (unsigned int i = 0; i < n; ++i) {
        const unsigned char byte = p[i];
        w |= static_cast<W>(static_cast<W>(byte & 0x7F) << (7 * i));
        if (!(byte & 0x80)) {
            v = static_cast<T>(static_cast<U>(w));
            return p + i + 1;
        }
    }
    return nullptr;
}

// The byte-at-a-time reading of _CBDecodeInt, for a value cut between two pieces of input (or one
// that runs too long): the progress of every byte is kept.
template <class T> DecStat _CBDecodeIntBytes(Stream& in, T& v, unsigned int& groups)
{
    if (groups == 0)
        v = 0;
    // A plain memory stream (not a derived one, which may read otherwise) is read in place.
    if (&typeid(in) == &typeid(BinMem)) {
        BinMem& mem = static_cast<BinMem&>(in);
        const unsigned char* const start = mem.ReadCursor();
        const unsigned char* const end = start + mem.ReadLeft();
        // Locals, so that the value is not stored back through the references at every byte.
        T value = v;
        unsigned int taken = groups;
        DecStat result = taken >= VarIntMaxGroups<T>() ? eFailed : eNeedMore;
        const unsigned char* p = start;
        while (result == eNeedMore && p != end) {
            const VarIntStep step = VarIntAddGroup(value, *p++, taken);
            if (step != eVarIntMore)
                result = step == eVarIntLast ? eDone : eFailed;
        }
        mem.Consume(static_cast<unsigned long>(p - start));
        v = value;
        groups = taken;
        return result;
    }
    for (;;) {
        if (groups >= VarIntMaxGroups<T>())
            return eFailed;
        unsigned char byte;
        if (!in.Read(byte))
            return eNeedMore;
        switch (VarIntAddGroup(v, byte, groups)) {
        case eVarIntLast:
            return eDone;
        case eVarIntTooLong:
            return eFailed;
        case eVarIntMore:
            break;
        }
    }
}

// Resumable read of a base-128 var-int. groups holds the bytes of this value consumed by earlier
// calls (v is cleared when it is 0). eNeedMore when the stream runs dry, with v and groups kept for
// the next call; eDone when the value is complete; eFailed when it runs past the longest encoding
// of T, which no writer produces: a hostile stream cannot keep the reader going.
//
// A value that starts here and lies whole in a plain memory stream's bytes is taken from them in
// one go; anything else (a value cut short, one begun by an earlier call, another stream) goes
// byte by byte, with the same result.
template <class T> inline DecStat _CBDecodeInt(Stream& in, T& v, unsigned int& groups)
{
    // The type's identity by address: a false negative only takes the byte-at-a-time path.
    if (groups == 0 && &typeid(in) == &typeid(BinMem)) {
        BinMem& mem = static_cast<BinMem&>(in);
        const unsigned char* const start = mem.ReadCursor();
        if (const unsigned char* next = _CBParseWholeInt(start, start + mem.ReadLeft(), v)) {
            mem.Consume(static_cast<unsigned long>(next - start));
            return eDone;
        }
    }
    return _CBDecodeIntBytes(in, v, groups);
}

} // namespace pz
