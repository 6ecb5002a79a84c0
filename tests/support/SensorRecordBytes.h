#pragma once
// Byte helpers of the sensor record tests: block framing and a record's written bytes.
#include "support/StreamBytes.h"
#include <EventSource/DataTypes/IData.h>
#include <Platform/IO/MemStream.h>

#include <cstdint>
#include <string>

namespace qortest {

// A block: its count as signed 64-bit little-endian, then the bytes.
inline std::string Block(const std::string& bytes, int64_t count)
{
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>(static_cast<uint64_t>(count) >> (8 * i));
    return out + bytes;
}
inline std::string Block(const std::string& bytes)
{
    return Block(bytes, static_cast<int64_t>(bytes.size()));
}

inline std::string Serialized(esm::datatypes::IData& record)
{
    pz::BinMem out;
    record.Serialize(out);
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), static_cast<std::size_t>(out.GetSize()));
}

// The kind block's bytes of a record, without its count.
inline std::string KindBlockOf(esm::datatypes::IData& record)
{
    const std::string all = Serialized(record);
    int64_t baseCount = 0;
    for (int i = 7; i >= 0; --i)
        baseCount = (baseCount << 8) | static_cast<unsigned char>(all[i]);
    return all.substr(static_cast<std::size_t>(8 + baseCount + 8));
}

} // namespace qortest
