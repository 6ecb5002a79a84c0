// The area coordinate decoders over outside bytes. Bytes 0-3: the class code's k and class count
// (u16 each, the count taken modulo 64); byte 4: the PFor decoder's maximum bits (modulo 64, plus
// 1); byte 5: its block size (modulo 32, plus 1); the rest is the stream, an exact copy. Both
// decoders read it to the end in every form they have, and must stay inside it; the PFor
// decoder's values a block at a time are those of its one-value road.
#include <DBReader/AreasDecoder.h>
#include <DBReader/AreasDecoderPFor.h>
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using qorfuzz::Check;

void ClassCodes(uint16 k, uint16 classes, const std::vector<uint8_t>& stream)
{
    DBReader::CAreasDecoder decoder;
    if (!decoder.Init(k, classes))
        return;
    const uint8* data = stream.empty() ? nullptr : stream.data();
    const uint32 limit = uint32(stream.size() * 8);
    uint32 pos = 0, accX = 0, accY = 0;
    for (uint32 step = 0; pos < limit; ++step) {
        const uint32 before = pos;
        bool read = false;
        uint32 v32 = 0;
        uint16 v16 = 0;
        uint8 v8 = 0;
        int32 vi = 0;
        bool bit = false;
        pz::Vec2<int> point;
        switch (step % 7) {
        case 0: read = decoder.DecodeValue(v32, data, pos, limit); break;
        case 1: read = decoder.DecodeValue(v16, data, pos, limit); break;
        case 2: read = decoder.DecodeValue(v8, data, pos, limit); break;
        case 3: read = decoder.DecodeValue(vi, data, pos, limit, true); break;
        case 4: read = decoder.DecodeFirstPoint(point, data, pos, limit, accX, accY); break;
        case 5: read = decoder.GetBit(bit, data, pos, limit); break;
        default: read = decoder.GetNumber(v32, data, pos, limit, uint8(1 + step % 32)); break;
        }
        Check(pos <= limit);
        Check(data == (stream.empty() ? nullptr : stream.data()));
        // A failed read that consumed nothing would leave the walk where it is.
        if (!read && pos == before)
            ++pos;
    }
}

void PFor(uint8 maxBits, uint32 blockSize, const std::vector<uint8_t>& stream)
{
    DBReader::CAreasDecoder_PFor decoder;
    Check(decoder.Init(maxBits, blockSize));
    std::vector<uint8_t> exceptionSlots(size_t(blockSize) * 8);
    if (stream.empty() || !decoder.SetBufferToDecode(stream.data(), exceptionSlots.data(), uint32(exceptionSlots.size()), uint32(stream.size())))
        return;
    const uint32 limit = decoder.GetBitLimit();
    Check(limit == stream.size() * 8);
    for (uint32 step = 0; step < limit + 8; ++step) {
        bool read = false;
        uint64 v = 0;
        uint32 plain = 0;
        int32 axis = 0;
        pz::Vec2<int> point;
        switch (step % 5) {
        case 0: read = decoder.DecodeNumber(v); break;
        case 1: read = decoder.GetNumber(3, plain); break;
        case 2: read = decoder.DecodeVarByteNumber(v); break;
        case 3: read = decoder.DecodeDeltaPoint(point, point); break;
        default: read = decoder.DecodePoint_Axis(axis, 5); break;
        }
        Check(decoder.GetBitPos() <= limit);
        Check(decoder.GetParsedBytes() <= stream.size());
        if (!read)
            break;
    }
    // Value by value and a block at a time give the same values, end at the same place.
    DBReader::CAreasDecoder_PFor one, blocks;
    std::vector<uint8_t> slotsOne(exceptionSlots.size()), slotsBlocks(exceptionSlots.size());
    Check(one.Init(maxBits, blockSize) && blocks.Init(maxBits, blockSize));
    const uint32 slotBytes = uint32(exceptionSlots.size());
    Check(one.SetBufferToDecode(stream.data(), slotsOne.data(), slotBytes, uint32(stream.size())) &&
          blocks.SetBufferToDecode(stream.data(), slotsBlocks.data(), slotBytes, uint32(stream.size())));
    uint64 values[64];
    for (uint32 got = 0; got <= limit;) {
        const uint32 n = blocks.DecodeBlock(values);
        Check(n <= blockSize);
        for (uint32 i = 0; i < n; ++i) {
            uint64 v = 0;
            Check(one.DecodeNumber(v) && v == values[i]);
        }
        if (n == 0) {
            uint64 v = 0;
            Check(!one.DecodeNumber(v));
            break;
        }
        got += n;
    }
    Check(one.GetBitPos() == blocks.GetBitPos());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    uint16 k = 0, classes = 0;
    std::memcpy(&k, data, 2);
    std::memcpy(&classes, data + 2, 2);
    const std::vector<uint8_t> stream(data + 6, data + size);
    ClassCodes(k, uint16(classes % 64), stream);
    PFor(uint8(data[4] % 64 + 1), uint32(data[5] % 32 + 1), stream);
    return 0;
}
