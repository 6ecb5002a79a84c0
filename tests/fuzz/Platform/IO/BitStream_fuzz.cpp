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
        bool ok = true;
        switch (op & 15) {
        case 0: {
            unsigned char bit;
            ok = bits.ReadBit(bit);
            if (ok && bit != 0 && (bit & (bit - 1)) != 0)
                std::abort();
            break;
        }
        case 1: ok = bits.Read(scratch, arg * 29 + 1); break; // up to 436 bits
        case 2: bits.AlignUpBits(); break;
        case 3: {
            int v;
            unsigned int u;
            short s;
            unsigned short us;
            ok = (arg & 3) == 0 ? bits.ReadBitVarInt(v) : (arg & 3) == 1 ? bits.ReadBitVarInt(u)
                 : (arg & 3) == 2                     ? bits.ReadBitVarInt(s)
                                                      : bits.ReadBitVarInt(us);
            break;
        }
        case 4: ok = bits.Read(); break;
        case 5: {
            int v;
            short s;
            ok = arg & 1 ? bits.ReadVar32(v, arg & 2) : bits.ReadVar16(s, arg & 2);
            break;
        }
        case 6: {
            int v;
            unsigned int u;
            short s;
            unsigned short us;
            ok = (arg & 3) == 0 ? bits.ReadVar32Ex(v) : (arg & 3) == 1 ? bits.ReadVar32Ex(u)
                 : (arg & 3) == 2                     ? bits.ReadVar16Ex(s)
                                                      : bits.ReadVar16Ex(us);
            break;
        }
        case 7: ok = bits.ReadFix(scratch, arg * 4); break;
        case 8: ok = bits.SkipFix(arg * 7); break;
        case 9: ok = bits.Skip(arg * 5); break;
        case 10: bits.Undo(); break;
        case 11: {
            const long at = bits.Tell();
            if (at < 0 || at > static_cast<long>(content.size()))
                std::abort();
            break;
        }
        default: break;
        }
        (void)ok;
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
