#pragma once
// Writes named variants to a stream as a flat run of self-delimiting records; KeyValDecoder reads
// them back. No header, count or terminator: a reader goes on until the stream ends. A record:
//
//   key     u32 length (little-endian), then the bytes
//   kind    the variant's kind as a base-128 var-int
//   payload by kind: 0 int64 zig-zag var-int | 1 double (8 bytes) | 2 bool (1 byte) |
//           3 string (u32 length + bytes) | 5, 6, 8 two or three doubles | 7 four doubles stored
//           first, third, second, fourth | 9 time in whole milliseconds, zig-zag var-int |
//           10 list: count var-int, then kind + payload of each | 11 map: count var-int, then
//           key string + kind + payload per pair, keys ascending | 12 blob: count var-int + bytes
//
// Kinds 4 (pointer), 13 (shared object) and -1 (no value) are not carried: refused at the top of a
// record, written as a bare kind inside a list or map (and left out by the reader).
#include <Platform/IO/StreamBase.h>
#include <Platform/Utils/VariantType.h>

namespace pz {

class KeyValEncoder {
public:
    // Lists and maps nest at most this deep; readers refuse deeper ones.
    static constexpr unsigned int kMaxDepth = 256;

    // The stream is not owned and must outlive the encoder.
    explicit KeyValEncoder(Stream& stream) : m_Stream(stream) {}

    // One record. False, writing nothing, for a value of a kind that is not carried, or that
    // holds a kind outside the format or nests deeper than kMaxDepth; false as soon as a write
    // fails (the record may then be partly written).
    bool Encode(StringA key, const Variant& value);
    // The kind and payload of one value, without key; a kind that is not carried is written bare
    // (true). False, writing nothing, for a value the format cannot hold (as above).
    bool Encode(const Variant& value);
    // A key alone, in string form. A record written in two calls must keep to the carried kinds.
    bool Encode(const StringA& key);

private:
    bool EncodeValue(const Variant& value);

    Stream& m_Stream;
};

} // namespace pz
