// The OTM section and texts from outside bytes: a u32 gives the section's length (cut to the
// bytes there are), the section follows, the rest are coded texts. A section that loads must
// decode any bits: the pointer form stays inside them and the room, and wherever it succeeds the
// chunked form over the same bytes gives the same text after the same bits.
#include <DBReader/OtmDecoder.h>
#include <Platform/IO/MemStream.h>

#include "support/ChunkedBits.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32 claimed = 0;
    std::memcpy(&claimed, data, 4);
    const size_t length = claimed < size - 4 ? claimed : size - 4;
    // Exact copies, so that the sanitizer sees any read past either.
    std::vector<uint8_t> section(data + 4, data + 4 + length);
    std::vector<uint8_t> texts(data + 4 + length, data + size);
    pz::BinMem stream(section.empty() ? nullptr : section.data(), (unsigned long)section.size(), false);
    DBReader::COtmDecoder decoder;
    if (!decoder.LoadSection(stream, "LLVMFuzzerTestOneInput"))
        return 0;

    constexpr uint32 kRoom = 64;
    qortest::ChunkSource chunks(texts);
    uint64 accumulator = 0;
    pz::procedure<bool> refill = chunks.Refill(accumulator);
    const uint8* bits = texts.empty() ? nullptr : texts.data();
    const uint32 limit = uint32(texts.size() * 8);
    uint32 pos = 0, counter = 0;
    std::vector<char16_t> pointerText(kRoom), chunkedText(kRoom);
    while (pos < limit) {
        char16_t* out = pointerText.data();
        const bool pointer = decoder.DecodeString(bits, out, pos, limit, kRoom);
        if (pos > limit)
            std::abort();
        if (!pointer)
            break;
        out = chunkedText.data();
        if (!decoder.DecodeString(accumulator, counter, refill, out, kRoom) || counter != pos || pointerText != chunkedText)
            std::abort();
    }
    return 0;
}
