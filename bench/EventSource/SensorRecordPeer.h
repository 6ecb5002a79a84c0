#pragma once
// libprotobuf's side of the sensor record benchmarks: the fields of a record's two counted group
// blocks (base block, kind block) in a plain struct, written through CodedOutputStream and read
// through CodedInputStream, on the same bytes as the records' own binary form.
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstdint>
#include <cstring>

namespace qorbench {
namespace sensorpeer {

using google::protobuf::internal::WireFormatLite;
using google::protobuf::io::ArrayOutputStream;
using google::protobuf::io::CodedInputStream;
using google::protobuf::io::CodedOutputStream;

// The fields of a record's two blocks as the peer holds them. Kind blocks of these records are
// an optional leading signed byte (field 1), a run of doubles, a run of signed bytes and an
// optional trailing 64-bit integer, under consecutive field numbers.
struct TPlain {
    int8_t kind = 0;
    int64_t acquisition = 0, recorded = 0;
    bool leadByte = false;
    int8_t lead = 0;
    int doubles = 0;
    double values[9] = {};
    int bytes = 0;
    int8_t trail[3] = {};
    bool trailLong = false;
    int64_t last = 0;
};

inline uint32_t ZigZag8(int8_t v)
{
    return static_cast<uint8_t>((static_cast<uint8_t>(v) << 1) ^ static_cast<uint8_t>(v >> 7));
}
inline int8_t UnZigZag8(uint32_t u)
{
    const uint8_t b = static_cast<uint8_t>(u);
    return static_cast<int8_t>((b >> 1) ^ static_cast<uint8_t>(-(b & 1)));
}

inline size_t WritePeer(const TPlain& p, uint8_t* out, size_t capacity)
{
    const uint64_t acq = WireFormatLite::ZigZagEncode64(p.acquisition);
    const uint64_t rec = WireFormatLite::ZigZagEncode64(p.recorded);
    const uint64_t last = WireFormatLite::ZigZagEncode64(p.last);
    const int64_t baseSize = 2 + 3 + CodedOutputStream::VarintSize32(ZigZag8(p.kind)) +
                             CodedOutputStream::VarintSize64(acq) + CodedOutputStream::VarintSize64(rec);
    int64_t kindSize = 2 + 9 * p.doubles;
    if (p.leadByte)
        kindSize += 1 + CodedOutputStream::VarintSize32(ZigZag8(p.lead));
    for (int i = 0; i < p.bytes; ++i)
        kindSize += 1 + CodedOutputStream::VarintSize32(ZigZag8(p.trail[i]));
    if (p.trailLong)
        kindSize += 1 + CodedOutputStream::VarintSize64(last);
    ArrayOutputStream array(out, static_cast<int>(capacity));
    CodedOutputStream coded(&array);
    coded.WriteLittleEndian64(static_cast<uint64_t>(baseSize));
    coded.WriteTag(3);
    coded.WriteTag(8);
    coded.WriteVarint32(ZigZag8(p.kind));
    coded.WriteTag(16);
    coded.WriteVarint64(acq);
    coded.WriteTag(24);
    coded.WriteVarint64(rec);
    coded.WriteTag(4);
    coded.WriteLittleEndian64(static_cast<uint64_t>(kindSize));
    coded.WriteTag(3);
    uint32_t field = 1;
    if (p.leadByte) {
        coded.WriteTag(field++ << 3);
        coded.WriteVarint32(ZigZag8(p.lead));
    }
    for (int i = 0; i < p.doubles; ++i) {
        uint64_t bits;
        std::memcpy(&bits, &p.values[i], sizeof bits);
        coded.WriteTag(field++ << 3 | 1);
        coded.WriteLittleEndian64(bits);
    }
    for (int i = 0; i < p.bytes; ++i) {
        coded.WriteTag(field++ << 3);
        coded.WriteVarint32(ZigZag8(p.trail[i]));
    }
    if (p.trailLong) {
        coded.WriteTag(field << 3);
        coded.WriteVarint64(last);
    }
    coded.WriteTag(4);
    coded.Trim();
    return static_cast<size_t>(coded.ByteCount());
}

// One counted group block: false when it is not one whole group.
template <class Field> inline bool ReadPeerBlock(CodedInputStream& in, Field field)
{
    uint64_t size;
    if (!in.ReadLittleEndian64(&size) || size > static_cast<uint64_t>(INT32_MAX))
        return false;
    const CodedInputStream::Limit limit = in.PushLimit(static_cast<int>(size));
    bool whole = in.ReadTag() == 3;
    while (whole) {
        const uint32_t tag = in.ReadTag();
        if (tag == 4)
            break;
        whole = tag != 0 && field(in, tag);
    }
    in.PopLimit(limit);
    return whole;
}

// The base block at in's position: the kind and both timestamps.
inline bool ReadPeerBase(CodedInputStream& in, int8_t& kind, int64_t& acquisition, int64_t& recorded)
{
    return ReadPeerBlock(in, [&](CodedInputStream& s, uint32_t tag) {
        uint32_t v32;
        uint64_t v64;
        switch (tag) {
        case 8:
            if (!s.ReadVarint32(&v32))
                return false;
            kind = UnZigZag8(v32);
            return true;
        case 16:
            if (!s.ReadVarint64(&v64))
                return false;
            acquisition = WireFormatLite::ZigZagDecode64(v64);
            return true;
        case 24:
            if (!s.ReadVarint64(&v64))
                return false;
            recorded = WireFormatLite::ZigZagDecode64(v64);
            return true;
        default:
            return WireFormatLite::SkipField(&s, tag);
        }
    });
}

// Reads one record at in's position into p, whose layout (lead byte, counts) says which field
// is which.
inline bool ReadPeerRecord(CodedInputStream& in, TPlain& p)
{
    const bool base = ReadPeerBase(in, p.kind, p.acquisition, p.recorded);
    const uint32_t firstDouble = p.leadByte ? 2 : 1;
    const uint32_t firstByte = firstDouble + static_cast<uint32_t>(p.doubles);
    const uint32_t lastField = firstByte + static_cast<uint32_t>(p.bytes);
    return base && ReadPeerBlock(in, [&](CodedInputStream& s, uint32_t tag) {
        uint32_t v32;
        uint64_t v64;
        const uint32_t field = tag >> 3, wire = tag & 7;
        if (wire == 1 && field >= firstDouble && field < firstByte) {
            if (!s.ReadLittleEndian64(&v64))
                return false;
            std::memcpy(&p.values[field - firstDouble], &v64, sizeof v64);
            return true;
        }
        if (wire == 0 && ((p.leadByte && field == 1) || (field >= firstByte && field < lastField))) {
            if (!s.ReadVarint32(&v32))
                return false;
            (field == 1 && p.leadByte ? p.lead : p.trail[field - firstByte]) = UnZigZag8(v32);
            return true;
        }
        if (wire == 0 && p.trailLong && field == lastField) {
            if (!s.ReadVarint64(&v64))
                return false;
            p.last = WireFormatLite::ZigZagDecode64(v64);
            return true;
        }
        return WireFormatLite::SkipField(&s, tag);
    });
}

inline bool ReadPeer(const uint8_t* data, size_t size, TPlain& p)
{
    CodedInputStream in(data, static_cast<int>(size));
    return ReadPeerRecord(in, p);
}

} // namespace sensorpeer
} // namespace qorbench
