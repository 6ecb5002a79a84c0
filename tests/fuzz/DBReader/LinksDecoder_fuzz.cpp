// The link bit decoder over outside bytes: the first seven bytes are the decoder's parameters
// (u16 p, u16 c, u8 len0, u8 len1, u8 draw-type length), the rest a record. Every primitive runs
// in both forms in step: the pointer form must stay inside the record, and wherever it succeeds
// the chunked form over the same bytes must give the same value after the same bits. Then the
// pointer-only reads (bits, raw fields, point sequences) walk the record to its end.
#include <DBReader/LinksDecoder.h>

#include "support/ChunkedBits.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7)
        return 0;
    uint16 p = 0, c = 0;
    std::memcpy(&p, data, 2);
    std::memcpy(&c, data + 2, 2);
    // Class tables beyond 64 classes only cost memory: every class past 32 bits is refused.
    DBReader::CLinksDecoder decoder;
    if (!decoder.Init(p, uint16(c % 64), data[4], data[5], data[6]))
        return 0;
    // An exact copy, so that the sanitizer sees any read past the record.
    std::vector<uint8_t> record(data + 7, data + size);
    uint8* start = record.empty() ? nullptr : record.data();
    const uint32 limit = uint32(record.size() * 8);

    qortest::ChunkSource chunks(record);
    uint64 accumulator = 0;
    pz::procedure<bool> refill = chunks.Refill(accumulator);
    uint32 pos = 0, counter = 0;
    for (uint32 step = 0; pos < limit; ++step) {
        uint32 a = 0, b = 0;
        uint16 a16 = 0, b16 = 0;
        uint8 a8 = 0, b8 = 0;
        int ai = 0, bi = 0;
        bool pointer = false, chunked = false;
        switch (step % 10) {
        case 0:
            pointer = decoder.GetVarBits(a, start, pos, limit);
            chunked = pointer && decoder.GetVarBits(b, accumulator, refill, counter);
            break;
        case 1:
            pointer = decoder.DecodeValue(a8, start, pos, limit);
            chunked = pointer && decoder.DecodeValue(b8, accumulator, refill, counter);
            break;
        case 2:
            pointer = decoder.DecodeValue(a16, start, pos, limit);
            chunked = pointer && decoder.DecodeValue(b16, accumulator, refill, counter);
            break;
        case 3:
            pointer = decoder.DecodeValue(a, start, pos, limit);
            chunked = pointer && decoder.DecodeValue(b, accumulator, refill, counter);
            break;
        case 4:
        case 5:
            pointer = decoder.DecodeValue(ai, start, pos, limit, step % 10 == 4);
            chunked = pointer && decoder.DecodeValue(bi, accumulator, refill, counter, step % 10 == 4);
            break;
        case 6:
            pointer = decoder.DecodeValueNG(a8, start, pos, limit);
            chunked = pointer && decoder.DecodeValueNG(b8, accumulator, refill, counter);
            break;
        case 7:
            pointer = decoder.DecodeValueNG(a16, start, pos, limit);
            chunked = pointer && decoder.DecodeValueNG(b16, accumulator, refill, counter);
            break;
        case 8:
            pointer = decoder.DecodeValueNG(a, start, pos, limit);
            chunked = pointer && decoder.DecodeValueNG(b, accumulator, refill, counter);
            break;
        default:
            pointer = decoder.DecodeValueNG(ai, start, pos, limit, true);
            chunked = pointer && decoder.DecodeValueNG(bi, accumulator, refill, counter, true);
            break;
        }
        if (pos > limit)
            std::abort();
        if (!pointer)
            break;
        if (!chunked || a != b || a16 != b16 || a8 != b8 || ai != bi || counter != pos)
            std::abort();
    }

    pos = 0;
    for (uint32 step = 0; pos < limit; ++step) {
        bool ok = false;
        if (step % 3 == 0) {
            uint8 bit = 0;
            ok = decoder.GetBit(bit, start, pos, limit);
        } else if (step % 3 == 1) {
            uint32 value = 0;
            ok = decoder.GetNumber(value, start, pos, limit, uint8(step % 34));
        } else {
            pz::Vec2<int> points[8];
            pz::Vec2<int>* out = points;
            uint16 count = uint16(step % 9);
            ok = decoder.DecodePointsData(out, count, start, pos, limit);
        }
        if (pos > limit)
            std::abort();
        if (!ok && step % 3 != 2)
            break;
        if (step > 4 * limit + 16)
            break;
    }
    return 0;
}
