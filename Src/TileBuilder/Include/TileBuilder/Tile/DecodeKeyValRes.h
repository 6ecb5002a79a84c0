#pragma once
// The "kres" body: the overlay's key and value texts, each addressed by the byte offset of its
// count, the icon ids and the offsets of the label keys; one grouped record.
//
//   03 | 12 n keys blob | 1A n values blob | 22 n [packed icon ids] | 2A n [packed label key offsets] | 04
//   blob: | u32 byte count (little-endian) | UTF-8 bytes | ...
#include <Platform/IO/MemStream.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

namespace pz {
class StructDecoder;
}

namespace tb {

class TDecodeKeyValRes {
public:
    // Releases both blobs and empties both lists.
    void Reset();

    // Both blobs replaced by new empty ones; false when either cannot be made.
    bool begin(bool& skip);
    bool map(pz::StructDecoder& decoder);
    bool end() { return true; }

    pz::shared_ptr<pz::BinMem> m_keysBlob;
    pz::shared_ptr<pz::BinMem> m_valuesBlob;
    pz::vector<uint64> m_iconIds;         // appended by every body
    pz::vector<uint64> m_labelKeyOffsets; // offsets into m_keysBlob
};

} // namespace tb
