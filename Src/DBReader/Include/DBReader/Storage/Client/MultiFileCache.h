#pragma once
// The read cache of file chunks that the storage client keeps twice (main and auxiliary): the
// platform's multi-file read cache, told by the tile disk cache which file holds a tile. A chunk
// key packs the zone, the file's location code and the chunk index:
//
//   63 ........ 43 | 42 ...... 32 | 31 ........ 0
//   zone (21 bits) | location (11) | chunk index
#include <DBReader/Storage/Client/TilesDiskCache.h>

#include <Platform/IO/MultiFileReadCache.h>
#include <Platform/Types.h>

namespace DBReader {

class TMultiFileCache : public pz::MultiFileReadCache<unsigned int> {
public:
    // No capacity and chunk size 0 until the storage client sizes it; the disk cache is not owned.
    explicit TMultiFileCache(TTilesDiskCache* diskCache) : m_pDiskCache(diskCache) {}

    // The extended zone names a file by its location code (tileIndex) and keeps the offset
    // absolute; any other zone asks the disk cache for the tile's file and start.
    pz::BinFile* GetFileData(const uint32& zone, uint32 tileIndex, uint32& offset, uint32& location,
                             uint32& fileSize) override;
    // -1, which the chunk table never binds (so the read fails), for a location code that does
    // not fit its 11 bits: its key would be another zone's and serve that zone's bytes.
    int64 GetKey(const uint32& zone, uint32 location, uint32 chunk) const override;

    TTilesDiskCache* m_pDiskCache;
};

} // namespace DBReader
