// The struct decoder's two paths from outside bytes: whole values read straight from a plain
// memory stream's bytes, and every value byte by byte through a stream of another type. Bytes 0
// to 3 seed the piece sizes of a cut decoding, the rest is the wire. Whole or cut, both paths
// must decode the same records and end alike; at equal cuts they must also consume the same
// bytes and leave the record's object the same, failed or not.
#include "Platform/Serialization/CodecPaths.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint32_t x = (uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24) | 1;
    std::vector<size_t> cuts;
    for (int k = 0; k < 8; ++k) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        cuts.push_back(x % 23 + 1);
    }
    const std::vector<unsigned char> wire(data + 4, data + size);

    const qortest::CodecPathsResult whole = qortest::DecodeAlongPath(wire, {}, false);
    const qortest::CodecPathsResult wholeBytewise = qortest::DecodeAlongPath(wire, {}, true);
    qorfuzz::Check(whole.records == wholeBytewise.records && whole.end == wholeBytewise.end &&
                   whole.consumed == wholeBytewise.consumed && whole.left == wholeBytewise.left);

    const qortest::CodecPathsResult cut = qortest::DecodeAlongPath(wire, cuts, false);
    const qortest::CodecPathsResult cutBytewise = qortest::DecodeAlongPath(wire, cuts, true);
    qorfuzz::Check(cut.records == cutBytewise.records && cut.end == cutBytewise.end &&
                   cut.consumed == cutBytewise.consumed && cut.left == cutBytewise.left);
    qorfuzz::Check(cut.records == whole.records && cut.end == whole.end);
    return 0;
}
