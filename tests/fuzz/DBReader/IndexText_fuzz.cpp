// Huffman-coded index text from outside bytes, over a location table of four leaves (two of them
// ending the text). Byte 0: the room of the destination; the rest is the coded text. Both forms
// stay inside the source and the room, and agree on what they read.
#include <DBReader/MapDBReader.h>
#include <MapWriter/HuffmanWriter.h>

#include "support/DBReaderTestSupport.h"
#include "support/TileStorageTestSupport.h"

#include <Platform/Strings/DString.h>
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using qorfuzz::Check;

qortest::TileReader& Reader()
{
    // Root: bit 0 to node 1, bit 1 to node 2; node 1 to leaves 3 ("ab") and 4 ("c\0"); node 2 to
    // leaves 5 (a zero: the text ends) and 6 ("ef").
    static std::unique_ptr<qortest::TileReader> reader(new qortest::TileReader(
        qortest::PlainBaseValues(),
        {{8, mapwriter::EncodeHuffman(3, 4, {1, 2, 2, 3, 3, 4, 0x6261, 0x0063, 0x0000, 0x6665})}}));
    return *reader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || !Reader().IsValid())
        return 0;
    const uint32 room = data[0];
    std::vector<uint8_t> src(data + 1, data + size);
    std::vector<unsigned char> dst(room ? room : 1);
    pz::StringA text;
    const int a = Reader().Reader().ParseIHT(src.data(), uint32(src.size()), text);
    const int b = room ? Reader().Reader().ParseIHT(src.data(), uint32(src.size()), dst.data(), room) : -1;
    Check(a <= int(src.size()) && b <= int(src.size()));
    if (b >= 0) {
        Check(a == b);
        Check(std::strcmp(text.GetPtr(), reinterpret_cast<const char*>(dst.data())) == 0);
    }
    return 0;
}
