#pragma once
// The framing shared by the base block and the kind block: a signed 64-bit little-endian byte
// count, then that many bytes holding one group-mode structure of the struct codec.
//
//   count (int64 LE) | 03 | key value | ... | 04
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>

namespace esm {
namespace datatypes {

// Writes the encoder's memory (a whole top-level structure) to out as one block.
void WriteRecordBlock(pz::Stream& out, pz::StructEncoder& encoder);

// One block of fields written by fill(encoder) into out. The structure is put together in a
// buffer on the stack, which holds every record of a sensor; only a larger one takes the heap.
template <class F> void EncodeRecordBlock(pz::Stream& out, F fill)
{
    unsigned char scratch[128];
    pz::StructEncoder encoder{pz::shared_ptr<pz::Stream>()};
    encoder.GetMem().Open(scratch, sizeof scratch, true);
    // A full buffer refuses every later byte, the end key included.
    encoder.begin();
    fill(encoder);
    if (!encoder.end()) {
        encoder.commit();
        encoder.GetMem().Open(2 * sizeof scratch, true);
        encoder.begin();
        fill(encoder);
        encoder.end();
    }
    WriteRecordBlock(out, encoder);
}

// Makes block the next block of in, rewound: the bytes in place when in is a plain memory
// stream, else a copy. A count that is negative, larger than the bytes left or for which no
// buffer can be had damages the block: false, nothing kept, and in stands at its end, so a
// reader loop stops there.
bool ReadRecordBlock(pz::Stream& in, pz::BinMem& block);

} // namespace datatypes
} // namespace esm
