// Var-ints from outside bytes: every reader walks the input value by value until it fails; each
// read must move on, and a value read packs and unpacks back to itself.
#include <Platform/IO/MemStream.h>
#include <Platform/IO/VarInt.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace pz;

namespace {

// Runs read over the whole input; each successful read must consume at least one byte.
template <class F> void Walk(std::vector<uint8>& bytes, F read)
{
    // Never a null buffer: over one the memory stream would be its own, growing one.
    bytes.reserve(bytes.size() + 1);
    BinMem in(bytes.data(), static_cast<unsigned long>(bytes.size()), false);
    long before = in.Tell();
    while (read(in)) {
        const long now = in.Tell();
        if (now <= before || now > static_cast<long>(bytes.size()))
            std::abort();
        before = now;
    }
}

// The byte var-ints of one width: each value read packs and unpacks back to itself.
template <class T, unsigned N>
void WalkPacked(std::vector<uint8>& bytes, bool isSigned, bool (*read)(Stream&, T&, bool),
                unsigned int (*pack)(T, bool, unsigned char (&)[N]), T (*unpack)(const unsigned char*, bool))
{
    Walk(bytes, [&](Stream& s) {
        T v = 0;
        if (!read(s, v, isSigned))
            return false;
        unsigned char packed[N];
        if (pack(v, isSigned, packed) == 0 || unpack(packed, isSigned) != v)
            std::abort();
        return true;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8> bytes(data, data + size);
    for (bool isSigned : {false, true}) {
        WalkPacked<int, 4>(bytes, isSigned, &ReadVar32, &PackVar32, &UnpackVar32);
        WalkPacked<short, 2>(bytes, isSigned, &ReadVar16, &PackVar16, &UnpackVar16);
    }
    Walk(bytes, [](Stream& s) { return SkipVar32(s); });
    Walk(bytes, [](Stream& s) { return SkipVar16(s); });
    Walk(bytes, [](Stream& s) {
        int v = 0;
        return ReadVarInt_Signed(s, v);
    });
    // The stream-free unpackers over every start that holds a whole encoding.
    for (size_t at = 0; at < size; ++at) {
        const unsigned need32 = 1 + (data[at] & 3u);
        if (at + need32 <= size)
            UnpackVar32(data + at, (data[at] & 4u) != 0);
        const unsigned need16 = 1 + (data[at] & 1u);
        if (at + need16 <= size)
            UnpackVar16(data + at, (data[at] & 2u) != 0);
    }
    return 0;
}
