#pragma once
// The struct codec's base-128 var-int primitives: writing into the cursor's zero-copy window and
// a resumable read that continues a value cut between two pieces of input.
#include <Platform/IO/VarInt.h>
#include <Platform/Serialization/CBStream.h>
#include <Platform/Serialization/DecStat.h>

namespace pz {

class StringA;

// Base-128 var-int of v (no zig-zag: callers map signed fields themselves; the `long` form is for
// sizes, which are never negative). False when the host gives no room.
template <class T> bool _CBEncodeInt(_CBStream& stream, T v)
{
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    while (u >= 0x80) {
        if (!stream.write(static_cast<unsigned char>((u & 0x7F) | 0x80)))
            return false;
        u = static_cast<U>(u >> 7);
    }
    return stream.write(static_cast<unsigned char>(u));
}

// A value as its var-int byte count followed by its bytes; specialised per value type.
template <class T> bool _CBEncodeVal(_CBStream& stream, const T& value);
// The characters before the first NUL, without terminator; an empty string is the byte 00.
template <> bool _CBEncodeVal<StringA>(_CBStream& stream, const StringA& value);

// Resumable read of a base-128 var-int. groups holds the bytes of this value consumed by earlier
// calls (v is cleared when it is 0). eNeedMore when the stream runs dry, with v and groups kept for
// the next call; eDone when the value is complete; eFailed when it runs past the longest encoding
// of T, which no writer produces: a hostile stream cannot keep the reader going.
template <class T> DecStat _CBDecodeInt(Stream& in, T& v, unsigned int& groups)
{
    if (groups == 0)
        v = 0;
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

} // namespace pz
