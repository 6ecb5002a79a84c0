#include <DBReader/Storage/Client/TilesDiskCache.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

namespace DBReader {

bool TTilesDiskCache::InitWM(pz::shared_ptr<pz::BinFile> file)
{
    m_pWorldMap = file;
    m_uiWorldMapSize = m_pWorldMap ? uint32(m_pWorldMap->GetSize()) : 0;
    m_uiZoneSectionPos = m_pWorldMap ? uint32(m_pWorldMap->Tell()) : 0;
    return true;
}

pz::BinFile* TTilesDiskCache::GetDBFileInfo(uint32 location, uint32& fileSize)
{
    if (location == kWorldMapLocation) {
        fileSize = m_uiWorldMapSize;
        return m_pWorldMap.get();
    }
    if (CInstalledMapsList::TRegion* region = m_Maps.GetRegion(location)) {
        fileSize = region->m_FileSize;
        return &region->m_File;
    }
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> GetDBFileInfo() - invalid file id: %u", "DBReader", PZ_FUNC_NAME, location);
    PZ_ASSERT(false);
    return nullptr;
}

pz::BinFile* TTilesDiskCache::GetTileDataInfo(uint32, uint32, uint32&, uint32&, uint32&)
{
    return nullptr;
}

} // namespace DBReader
