#pragma once
// Whole-stream LZMA over the SDK between pz::Streams, SDK streams or a collector, and the packing
// of one input into a self-describing "MIRTA" chunk (LZMA or stored payload).
//
// LZMA stream, little-endian:
//   +0  5  coder properties: lc/lp/pb byte, 32-bit dictionary size
//   +5  8  uncompressed size; all bits set = unknown, decode up to the end marker
//   +13 .. coded data, then the end marker
//
// Chunk, built in a memory stream whose first 11 bytes are reserved for the header:
//   [ unused 11-H ][ "MIRTA" | length varint (1..5) | method ][ payload ... ]
//                  ^ position left here                       ^ offset 11
//   method 1: the payload is an LZMA stream; 0: the input bytes as they are.
#include <Platform/STL/stl_bind.h>
#include <Platform/Types.h>
#include <lzma/LzmaDec.h>
#include <lzma/Types.h>

namespace pz {

class Stream;
class BinMem;

namespace lzma_util {

// The SDK's level, handed over unchanged; EncodeChunk reads 0 as "store".
enum TCompressionLevel : int32 {
    eLevel0 = 0, eLevel1, eLevel2, eLevel3, eLevel4, eLevel5, eLevel6, eLevel7, eLevel8, eLevel9
};

// Receives encoded or decoded bytes in pieces; false refuses them and fails the operation.
typedef function<bool, const unsigned char*, unsigned long> TCollector;

// Every encoder writes a 128 KiB dictionary whatever the level, which bounds what a reader of
// our own streams must allocate.
constexpr uint32 kDictionarySize = 131072;
constexpr unsigned kStreamHeaderSize = 13;
constexpr unsigned long long kUnknownSize = ~0ull;
// Room in front of a chunk's payload: "MIRTA", up to 5 length bytes, the method.
constexpr unsigned kChunkHeaderRoom = 11;

// The 13-byte header (size as the uncompressed size; a negative size writes "unknown") and the
// coded input. False when the encoder cannot be made, a write falls short or the SDK fails.
bool EncodeStream(ISeqInStream& in, ISeqOutStream& out, long size, TCompressionLevel level);
// The input from its position (its start with rewind) to its end, into out at its position.
bool EncodeStream(Stream& in, Stream& out, TCompressionLevel level, bool rewind);
bool EncodeStream(Stream& in, TCollector collector, TCompressionLevel level, bool rewind);

// One LZMA stream, header and data. False on a short header, bad properties, no memory,
// corrupt or cut data, or a refused write.
bool DecodeStream(ISeqInStream& in, ISeqOutStream& out);
bool DecodeStream(Stream& in, Stream& out, bool rewind);
bool DecodeStream(Stream& in, TCollector collector, bool rewind);

// The decoding loop for a decoder whose properties are loaded; size from the header
// (kUnknownSize: up to the end marker); a null out decodes and discards. 0 or an SDK code:
// 1 corrupt or cut data, 9 a refused write, or the read callback's failure.
int32 Decode2(CLzmaDec* decoder, ISeqOutStream* out, ISeqInStream* in, unsigned long long size);

// Packs in into one chunk in out, which is reopened for it. Level 0 and the LZMA form take in
// from its position; the stored fallback (LZMA not smaller) copies all of in from its start.
// False when room cannot be had, encoding fails or the payload needs more than 5 length bytes.
bool EncodeChunk(Stream& in, BinMem& out, TCompressionLevel level);

} // namespace lzma_util
} // namespace pz
