#pragma once
// What a section stream still holds: every count read from a section is checked against it
// before anything is reserved for the count.
#include <Platform/IO/StreamBase.h>
#include <Platform/Types.h>

namespace DBReader {

// Bytes the stream still holds after its position.
inline uint64 BytesLeft(const pz::Stream& stream)
{
    const long size = stream.GetSize(), at = stream.Tell();
    return size > at && at >= 0 ? uint64(size - at) : 0;
}

} // namespace DBReader
