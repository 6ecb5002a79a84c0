#pragma once
// What the map-database providers check before their reader's loader runs over a tile's section.
#include <DBReader/MapDBReader.h>
#include <DBReader/TileData.h>
#include <DataProvider/Cache/MapCache.h>
#include <Platform/Utils/System.h>

namespace dp {
namespace map_section {

// The tile's decoded header when data is its section whole, with the process-wide reader in
// reader; null otherwise. A tile the map cache has no header for is asserted ("tileData !=
// nullptr"). The loaders bound their reads by the header's size, hence the size check.
inline const DBReader::TTileData* Header(const pz::shared_ptr<cache::ICache>& providerCache, TTileId id,
                                         DBReader::TTileSection section, const pz::BinMem& data,
                                         pz::shared_ptr<DBReader::CDBReader>& reader)
{
    reader = cache::CMapCache::GetDBReader();
    const cache::CMapCache* mapCache = dynamic_cast<const cache::CMapCache*>(providerCache.get());
    const DBReader::TTileData* tileData = mapCache ? mapCache->GetDBTileHeader(id) : nullptr;
    if (!tileData) {
        PZ_ASSERT(tileData != nullptr);
        return nullptr;
    }
    if (!reader || !tileData->HasSection(section) || uint64(tileData->m_SectionSize[section]) != uint64(data.GetSize()))
        return nullptr;
    return tileData;
}

} // namespace map_section
} // namespace dp
