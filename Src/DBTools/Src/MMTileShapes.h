#pragma once
// What the links walk for map matching learnt of the tiles it read last: each record's offset
// and box, so that a walk that meets the tile again decodes only the links whose box meets
// its square. An entry holds only for the same reader and base values, the same tile record and
// the very same links section bytes (compared in full on every use): the record offsets and boxes
// follow from nothing else.
#include <DBReader/TileData.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

namespace DBReader {
class CDBReader;
class CMapBaseValues;
} // namespace DBReader

namespace dbtools {

class CMMTileShapes : public pzAlloc {
public:
    // One link record: its offset from the first record and its points' box grown by one map unit
    // on every side.
    struct TRecord {
        uint32 offset;
        pz::Envelope<int> box;
    };

    // The records of the tile as kept, or null when nothing is kept for exactly this reader, tile
    // record and section (records and bytes as read, from the first record).
    const pz::vector<TRecord>* Find(const pz::shared_ptr<DBReader::CDBReader>& reader, const DBReader::TTileData& tile,
                                    const uint8* records, uint32 bytes);
    // Keeps the records of a tile whose every record was walked; nothing when memory cannot be
    // had. The oldest tiles make way past the limits.
    void Keep(const pz::shared_ptr<DBReader::CDBReader>& reader, const DBReader::TTileData& tile, const uint8* records,
              uint32 bytes, const pz::vector<TRecord>& walked);

private:
    struct TTile {
        DBReader::TTileData tile;
        pz::vector<uint8> bytes;
        pz::vector<TRecord> records;
        uint64 lastUse = 0;
    };
    // A reader or base values other than those the kept tiles were read with empty the cache.
    void Bind(const pz::shared_ptr<DBReader::CDBReader>& reader);

    pz::weak_ptr<DBReader::CDBReader> m_reader;
    const DBReader::CMapBaseValues* m_values = nullptr;
    pz::vector<TTile> m_tiles;
    size_t m_bytes = 0;
    uint64 m_uses = 0;
};

} // namespace dbtools
