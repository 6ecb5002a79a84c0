/*
 * Finds the file and offset behind a zone's tile, and packs zone, location and chunk into one
 * 64-bit cache key.
 */
#include <DBReader/Storage/Client/MultiFileCache.h>

#include <Platform/Utils/System.h>

namespace DBReader {

pz::BinFile* TMultiFileCache::GetFileData(const uint32& zone, uint32 tileIndex, uint32& offset, uint32& location,
                                          uint32& fileSize)
{
    const uint32 extendedZone = 1u << (32 - m_pDiskCache->m_QTZone.GetZoneBits());
    // This reserved zone id names a file directly: tileIndex is its location, and offset stays as
    // the caller set it.
    if (zone == extendedZone) {
        location = tileIndex;
        return m_pDiskCache->GetDBFileInfo(tileIndex, fileSize);
    }
    return m_pDiskCache->GetTileDataInfo(zone, tileIndex, offset, location, fileSize);
}

int64 TMultiFileCache::GetKey(const uint32& zone, uint32 location, uint32 chunk) const
{
    const uint32 nBits = m_pDiskCache->m_QTZone.GetZoneBits() - 1;
    const uint32 nLocation = location;
    PZ_ASSERT(nLocation < (uint32)( 1 << nBits ));
    // A larger location would spill into the zone's bits and give another zone's key.
    if (nLocation >= (uint32(1) << nBits))
        return -1;
    const uint32 high = (zone << nBits) | nLocation;
    return int64((uint64(high) << 32) | chunk);
}

} // namespace DBReader
