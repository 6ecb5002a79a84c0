#pragma once
// Reads of outside bytes that the section loaders share: base-128 numbers bounded by their width,
// and the room left in a stream, against which every count and length is checked before it sizes
// anything.
#include <Platform/IO/StreamBase.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Types.h>

namespace DBReader {

// An unsigned base-128 number of up to the width of T; false when the stream ends first or the
// number runs longer than T can hold.
template <class T> bool ReadVarUnsigned(pz::Stream& stream, T& value)
{
    return pz::ReadVarInt_Unsigned(stream, value);
}

// Bytes the stream still holds after its position.
inline uint64 BytesLeft(const pz::Stream& stream)
{
    const long size = stream.GetSize(), at = stream.Tell();
    return size > at && at >= 0 ? uint64(size - at) : 0;
}

// Skips n bytes that the stream holds; false, without moving, when fewer are left (a memory
// stream would grow instead).
inline bool SkipHeld(pz::Stream& stream, uint64 n)
{
    return n <= BytesLeft(stream) && (n == 0 || stream.Skip(long(n)));
}

} // namespace DBReader
