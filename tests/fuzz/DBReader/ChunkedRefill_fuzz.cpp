// The chunked refill over a tile record from outside bytes: every bit a chunked read hands out is
// the data's own bit at its position, each refill moves the offset on by 8, and a read past the
// data fails instead of reading outside the record.
#include <DBReader/ChunkedRead.h>
#include <DBReader/MapDBReader.h>
#include <QTreeTools/QTreeIdOps.h>

#include "support/TileStorageTestSupport.h"
#include "support/FuzzPlatform.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using qorfuzz::Check;

const DBReader::TMapDataTypes kTypes[] = {DBReader::eMapDataWholeTile, DBReader::eMapDataStrings, DBReader::eMapDataNodes,
                                          DBReader::eMapDataAdmin, DBReader::eMapDataLinks};

} // namespace

// Byte 0: the data type (one of five); bytes 1-2: the start offset; byte 3: the bits to take / 8;
// the rest: the tile record, stored as a region file's.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Unified routing two levels up, so that the level-12 tile's detailed links are a section read.
    static std::unique_ptr<qortest::TileReader> tiles(new qortest::TileReader(qortest::UnifiedAtTenBaseValues()));
    if (!tiles->IsValid() || size < 4)
        return 0;
    // Every refill of a section read reads the header too: kept over a long run, that log fills memory.
    tiles->Storage().m_bKeepReads = false;
    const uint32 tileId = qttools::TTileIdOps::BuildID(1, 2, 12);
    const DBReader::TMapDataTypes type = kTypes[data[0] % 5];
    const DBReader::TOffset start = uint32(data[1]) | uint32(data[2]) << 8;
    const uint32 bits = uint32(data[3]) * 8 + 1;
    const std::vector<uint8_t> record(data + 4, data + size);
    tiles->Storage().Put(tileId, record);

    const DBReader::TReaderCustomization plain = {DBReader::eDBAccessShared, nullptr, nullptr};
    // Where the data of the type starts in the record: the section's offset from the header.
    // Names, nodes and administrative reads also end at their section's end.
    uint64 base = 0, limit = ~uint64(0);
    if (type != DBReader::eMapDataWholeTile) {
        DBReader::TTileData tile;
        bool found = false;
        const DBReader::TTileData* header = tiles->Reader().GetTile(tileId, tile, found, plain);
        const int index = type == DBReader::eMapDataStrings ? 0
                          : type == DBReader::eMapDataNodes ? 3
                          : type == DBReader::eMapDataAdmin ? 5
                                                            : 6;
        const DBReader::TTileSection section = DBReader::TTileSection(index);
        if (!header || !found)
            base = ~uint64(0);
        else {
            base = header->m_SectionOffset[section];
            if (type != DBReader::eMapDataLinks)
                limit = header->HasSection(section) ? header->m_SectionSize[section] : 0;
        }
    }
    DBReader::TChunkedRead read;
    Check(read.Open(tiles->Reader(), tileId, start, type, plain));
    uint32 taken = 0;
    for (; taken < bits; ++taken) {
        bool bit = false;
        const bool ok = DBReader::ReadChunkedBit(read.m_Accumulator, read.m_Refill, read.m_BitCounter, bit);
        const uint64 inSection = uint64(start) + taken / 8;
        const uint64 at = base + inSection;
        // A refill succeeds exactly when its chunk starts inside the record and its section: a sum
        // past 4 GiB must not wrap back into it.
        const bool inside = base != ~uint64(0) && at < record.size() && inSection < limit;
        if (taken % 64 == 0)
            Check(ok == inside);
        if (!ok)
            break;
        // Bits beyond a short last chunk are the previous chunk's: only bytes of the record count.
        if (inside)
            Check(bit == bool((record[size_t(at)] >> (taken % 8)) & 1u));
    }
    Check(read.m_BitCounter == taken);
    Check(read.m_Offset == start + 8 * ((taken + 63) / 64));
    return 0;
}
