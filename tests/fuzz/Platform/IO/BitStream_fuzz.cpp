// A bit stream reading outside bytes under a program of reads that the input also supplies:
// byte 0 tells how many program bytes follow, the rest is the host stream's content. Every read
// mode meets every bit position, with and without a buffer between the bits and the host.
#include <Platform/IO/BitStream.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace pz;

namespace {

// read(v) for a value of the width and signedness that the low two bits of arg choose.
template <class F> void ForWidth(unsigned arg, F read)
{
    int v;
    unsigned int u;
    short s;
    unsigned short us;
    switch (arg & 3) {
    case 0: read(v); break;
    case 1: read(u); break;
    case 2: read(s); break;
    default: read(us); break;
    }
}

void Run(const uint8_t* program, size_t steps, std::vector<uint8>& content, unsigned long bufferLen)
{
    // Never a null buffer: over one the memory stream would be its own, growing one.
    content.reserve(content.size() + 1);
    BinMem host(content.data(), static_cast<unsigned long>(content.size()), false);
    std::vector<unsigned char> buffer(bufferLen ? bufferLen : 1);
    BitStream bits(&host, bufferLen ? buffer.data() : nullptr, bufferLen);
    bits.StartRead();
    unsigned char scratch[64];
    for (size_t i = 0; i < steps; ++i) {
        const uint8_t op = program[i];
        const unsigned arg = op >> 4;
        switch (op & 15) {
        case 0: {
            unsigned char bit;
            if (bits.ReadBit(bit) && bit != 0 && (bit & (bit - 1)) != 0)
                std::abort();
            break;
        }
        case 1: bits.Read(scratch, arg * 29 + 1); break; // up to 436 bits
        case 2: bits.AlignUpBits(); break;
        case 3: ForWidth(arg, [&bits](auto& v) { return bits.ReadBitVarInt(v); }); break;
        case 4: bits.Read(); break;
        case 5: {
            int v;
            short s;
            arg & 1 ? bits.ReadVar32(v, arg & 2) : bits.ReadVar16(s, arg & 2);
            break;
        }
        case 6:
            ForWidth(arg, [&bits](auto& v) {
                if constexpr (sizeof v == 4)
                    return bits.ReadVar32Ex(v);
                else
                    return bits.ReadVar16Ex(v);
            });
            break;
        case 7: bits.ReadFix(scratch, arg * 4); break;
        case 8: bits.SkipFix(arg * 7); break;
        case 9: bits.Skip(arg * 5); break;
        case 10: bits.Undo(); break;
        case 11: {
            const long at = bits.Tell();
            if (at < 0 || at > static_cast<long>(content.size()))
                std::abort();
            break;
        }
        default: break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t steps = data[0] < size - 1 ? data[0] : size - 1;
    std::vector<uint8> content(data + 1 + steps, data + size);
    for (unsigned long bufferLen : {0ul, 1ul, 7ul, 64ul})
        Run(data + 1, steps, content, bufferLen);
    return 0;
}
