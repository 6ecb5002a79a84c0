/*
 * Computes CRC-32 through zlib over memory or a stream, and folds 32-bit words together by XOR.
 * The stream form passes its bytes to the memory form; the crc argument carries the running value
 * between calls.
 */
#include <Platform/IO/MemStream.h>
#include <Platform/IO/StreamBase.h>
#include <Platform/Strings/Crc.h>
#include <zlib.h>

namespace pz {
namespace crc {

uint32 CRC32(const uint8* data, size_t len, uint32 crc)
{
    if (!data || len == 0)
        return crc;
    // zlib counts in uInt: feed lengths beyond 4 GiB in slices.
    const size_t kMaxSlice = 0x40000000;
    uLong value = crc;
    while (len) {
        size_t n = len < kMaxSlice ? len : kMaxSlice;
        value = ::crc32(value, data, static_cast<uInt>(n));
        data += n;
        len -= n;
    }
    return static_cast<uint32>(value);
}

uint32 CRC32(Stream& stream, uint32 crc)
{
    const long start = stream.Tell();
    if (start < 0)
        return crc;
    // A memory stream is summed in place from its current position, so nothing is read and the
    // position never moves.
    if (stream.GetType() == Stream::eMemStream) {
        const BinMem& mem = static_cast<const BinMem&>(stream);
        long size = mem.GetSize();
        if (start < size && mem.GetBuffer())
            crc = CRC32(mem.GetBuffer() + start, static_cast<size_t>(size - start), crc);
        return crc;
    }
    const unsigned long kPiece = 10240;
    uint8 piece[kPiece];
    for (;;) {
        unsigned long got = stream.Read(piece, kPiece);
        // A failed read reports nothing sensible: count it as the end.
        if (got > kPiece)
            got = 0;
        // Each result seeds the next piece; an empty last piece leaves crc as it is.
        crc = CRC32(piece, got, crc);
        if (got < kPiece)
            break;
    }
    // Reading moved the position, so it goes back to where the caller had it.
    stream.Seek(start, Stream::eSeekStart);
    return crc;
}

} // namespace crc

uint32 ComputeCRC(const int32* words, uint32 count)
{
    // Equal words cancel and order has no effect: 5, 3, 5 gives 3.
    uint32 x = 0;
    for (uint32 i = 0; i < count; ++i)
        x ^= static_cast<uint32>(words[i]);
    return x;
}

} // namespace pz
