#pragma once
// Stand-in for the tile disk cache of the storage client until it lands here: it holds what the
// read caches ask of it, the zone definition and the files behind the location codes (the world
// map file of header section 10 for 2047, the installed regions by index). It knows no zone
// yet, so a tile of a zone has no file. Its owner replaces the body here.
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Client/QTreeZones.h>

#include <Platform/IO/BinFile.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>

namespace DBReader {

class TTilesDiskCache {
public:
    // Location codes of the files that are not region maps.
    static constexpr uint32 kZoneFileLocation = 1023;
    static constexpr uint32 kWorldMapLocation = 2047;

    // maps stands for the storage client's installed maps list; it outlives the cache.
    explicit TTilesDiskCache(CInstalledMapsList& maps) : m_Maps(maps) {}

    // The listener of the world map's tile data section: keeps the file and its size.
    bool InitWM(pz::shared_ptr<pz::BinFile> file);
    // The file of a location code and its size; null (logged, asserted) for an unknown code.
    pz::BinFile* GetDBFileInfo(uint32 location, uint32& fileSize);
    // The file, absolute offset and location code of a tile of a zone; no zone is known yet.
    pz::BinFile* GetTileDataInfo(uint32 zone, uint32 tileIndex, uint32& offset, uint32& location, uint32& fileSize);

    CQTreeZones m_QTZone;

private:
    CInstalledMapsList& m_Maps;
    pz::shared_ptr<pz::BinFile> m_pWorldMap;
    uint32 m_uiZoneSectionPos = 0;
    uint32 m_uiWorldMapSize = 0;
};

} // namespace DBReader
