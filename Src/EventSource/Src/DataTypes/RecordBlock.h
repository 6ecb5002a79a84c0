#pragma once
// The framing shared by the base block and the kind block: a signed 64-bit little-endian byte
// count, then that many bytes holding one group-mode structure of the struct codec.
#include <Platform/IO/MemStream.h>

namespace pz {
class StructEncoder;
}

namespace esm {
namespace datatypes {

// Writes the encoder's memory (a whole top-level structure) to out as one block.
void WriteRecordBlock(pz::Stream& out, pz::StructEncoder& encoder);

// Reads the next block of in into block, rewound. A count that is negative, larger than the
// bytes left or for which no buffer can be had damages the block: false, nothing kept, and in
// stands at its end, so a reader loop stops there.
bool ReadRecordBlock(pz::Stream& in, pz::BinMem& block);

} // namespace datatypes
} // namespace esm
