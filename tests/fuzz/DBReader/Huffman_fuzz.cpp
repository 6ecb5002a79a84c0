// A prefix-code table from outside bytes: the first byte says how many of the rest are the
// table's section (times 4), the remainder are the bits walked with it. A table that loads must
// be walkable from any bits: every walk ends on a symbol inside it.
#include <DBReader/Huffman.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct TBits {
    const std::vector<uint8_t>& bytes;
    size_t bit = 0;
    bool ReadBit(unsigned char& out)
    {
        if (bit >= bytes.size() * 8)
            return false;
        out = uint8_t(bytes[bit / 8] & (1u << (bit % 8)));
        ++bit;
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t tableBytes = size - 1 < size_t(data[0]) * 4 ? size - 1 : size_t(data[0]) * 4;
    // Exact copies, so that the sanitizer sees any read past either.
    std::vector<uint8_t> table(data + 1, data + 1 + tableBytes);
    std::vector<uint8_t> bits(data + 1 + tableBytes, data + size);
    DBReader::CHuffman huffman;
    if (!huffman.Load(table.empty() ? nullptr : table.data(), uint32(table.size())))
        return 0;
    if (huffman.GetTable().size() != 2u * huffman.GetInner() + huffman.GetLeaves())
        std::abort();
    TBits source{bits};
    uint16 symbol = 0;
    for (int i = 0; i < 4096 && huffman.Decode(source, symbol); ++i)
        if (huffman.GetInner() == 0 && source.bit != 0)
            std::abort();
    return 0;
}
