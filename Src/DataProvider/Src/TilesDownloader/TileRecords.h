#pragma once
// The records of a batch tiles reply, one per chunk, both struct codec groups:
//
//   status:  03 | 08 dataset time (ms) | 10 unused | 18 unchanged id | 18 ... | 04
//   tile:    03 | 08 tile id | 12 20 hash (32 bytes) | 1A len payload | 04
//
// A status without a dataset time of at least one second, and a tile without payload, are
// refused by their end steps: neither can stand for a dataset or a tile.
#include <DataProvider/DataProviderTypes.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Serialization/FieldDecoders.h>

namespace pz {
class StructDecoder;
}

namespace dp {
namespace dec {

struct TStatus {
    unsigned long m_timeMs = 0;
    uint32 m_unused = 0;
    // The requested tiles whose cached copy is current, in the service's order.
    pz::deque<unsigned long> m_unchanged;
    // Seconds, set by the end step; 0 for an invalid record.
    TDatasetTimestamp m_stamp = 0;

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end();
};

struct TData {
    static constexpr uint32 kHashSize = 32;

    unsigned long m_tileId = 0;
    uint8 m_hash[kHashSize] = {};
    // Where the payload lies in the decoded stream; its bytes are the cache's.
    pz::StructInfoDecoder m_payload;

    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end() { return m_payload.m_size != 0; }
};

} // namespace dec
} // namespace dp
