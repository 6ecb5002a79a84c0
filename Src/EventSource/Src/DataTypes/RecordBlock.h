#pragma once
// The framing shared by the base block and the kind block: a signed 64-bit little-endian byte
// count, then that many bytes holding one group-mode structure of the struct codec.
//
//   count (int64 LE) | 03 | key value | ... | 04
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/StructEncoder.h>

#include <optional>

namespace esm {
namespace datatypes {

// Writes the encoder's memory (a whole top-level structure) to out as one block.
void WriteRecordBlock(pz::Stream& out, pz::StructEncoder& encoder);

// The encoder a block is put together with: this thread's warm one, or one of its own while the
// thread's is in use. Blocks are put together over a window on the stack or the thread that
// holds every record of a sensor; a larger one starts again on growable memory (Widen).
class BlockEncoder {
public:
    BlockEncoder();
    ~BlockEncoder();
    BlockEncoder(const BlockEncoder&) = delete;
    BlockEncoder& operator=(const BlockEncoder&) = delete;

    pz::StructEncoder& Get() { return *m_encoder; }
    // Drops what was written and goes on in growable memory.
    void Widen();
    // Back on the window, empty, for the next block.
    void Rewind();

private:
    struct TWarm;
    static constexpr unsigned long kWindow = 128;
    TWarm* m_warm;
    pz::StructEncoder* m_encoder;
    std::optional<pz::StructEncoder> m_own;
    unsigned char m_window[kWindow];
};

// One block of fields written by fill(encoder) into out, through block's encoder as it stands
// (fresh or rewound).
template <class F> void EncodeRecordBlock(pz::Stream& out, BlockEncoder& block, F fill)
{
    pz::StructEncoder& encoder = block.Get();
    // A full window refuses every later byte, the end key included.
    encoder.begin();
    fill(encoder);
    if (!encoder.end()) {
        block.Widen();
        encoder.begin();
        fill(encoder);
        encoder.end();
    }
    WriteRecordBlock(out, encoder);
}
template <class F> void EncodeRecordBlock(pz::Stream& out, F fill)
{
    BlockEncoder block;
    EncodeRecordBlock(out, block, fill);
}

// Makes block the next block of in, rewound: the bytes in place when in is a plain memory
// stream, else a copy. A count that is negative, larger than the bytes left or for which no
// buffer can be had damages the block: false, nothing kept, and in stands at its end, so a
// reader loop stops there.
bool ReadRecordBlock(pz::Stream& in, pz::BinMem& block);

} // namespace datatypes
} // namespace esm
