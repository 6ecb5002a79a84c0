// The reader's operations on its storage: the tile write protocol of the online map cache, where
// a tile lives, clean-up and the storage's files.
#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Client/ListInstalledMaps.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <QTreeTools/QTreeDef.h>

#include <Platform/IO/FileUtils.h>
#include <Platform/Strings/DString.h>

namespace DBReader {

namespace {

// The open map's grid, or the default one before a map is read.
uint32 TileIdAt(const CMapBaseValues* values, const pz::Vec2<int>& pos, int level)
{
    const qttools::CQTDef& grid = values ? static_cast<const qttools::CQTDef&>(*values) : qttools::CQTOps::m_QTDefs;
    return grid.GetTileId(pos, level);
}

} // namespace

// Without a storage this gives -1, while the later steps of the write give false or do nothing, so
// a caller can run the whole sequence without a null check of its own.
int32 CDBReader::AddTileDataStart(uint32 tileId, uint32 size, bool update)
{
    return m_pStorage ? m_pStorage->GetStorageUpd()->NewTileStart(tileId, size, update) : -1;
}

// The size goes to the storage by reference, so its value may differ after the call; without a
// storage it stays as passed and the result is false.
bool CDBReader::AddTileData(uint32 tileId, uint32 offset, uint8* data, uint32& size, bool update, int32 tileStart)
{
    return m_pStorage && m_pStorage->GetStorageUpd()->NewTileData(tileId, offset, data, size, update, tileStart);
}

// Takes no tile id: publishing applies to the storage's updater as a whole, and no result comes
// back to the caller.
void CDBReader::AddTileDataFinished()
{
    if (m_pStorage)
        m_pStorage->GetStorageUpd()->PublishChanges();
}

void CDBReader::CancelTileData(uint32 tileId, bool update)
{
    if (m_pStorage)
        m_pStorage->GetStorageUpd()->NewTileCancel(tileId, update);
}

bool CDBReader::IsTileCached(uint32 tileId)
{
    return m_pStorage && m_pStorage->IsTileCached(tileId);
}

TDataLocation CDBReader::GetTileLocation(uint32 tileId)
{
    return m_pStorage ? m_pStorage->GetTileLocation(tileId) : eLocationNone;
}

// Works before a map is read too, but the id then comes from the default grid, and a map with
// another grid may give another id for the same position.
bool CDBReader::IsTileCached(const pz::Vec2<int>& pos, int level)
{
    return IsTileCached(TileIdAt(m_pMapBaseValues, pos, level));
}

TDataLocation CDBReader::GetTileLocation(const pz::Vec2<int>& pos, int level)
{
    return GetTileLocation(TileIdAt(m_pMapBaseValues, pos, level));
}

void CDBReader::StartStorageLogging()
{
    if (m_pStorage && m_pStorage->GetMapList())
        m_pStorage->GetMapList()->StartStorageLogging();
}

void CDBReader::StopStorageLogging()
{
    if (m_pStorage && m_pStorage->GetMapList())
        m_pStorage->GetMapList()->StopStorageLogging();
}

// Asks the caller's tile access object and not m_pStorage, so this can differ from IsTileCached
// for the same tile.
bool CDBReader::IsTileReady(uint32 tileId, const TReaderCustomization& customization)
{
    if (!customization.tileAccess)
        return false;
    bool ready = false;
    // Both tests count: as ReadMapData treats this call, null means a failed tile and a false flag
    // means no data. The call must stay left of &&, since it sets the flag read on the right.
    return customization.tileAccess->GetTile(tileId, ready, customization.slot) != nullptr && ready;
}

// Without a storage isCacheFile is left unset, so the caller should initialise it.
bool CDBReader::CleanUpZone(const char16_t* path, bool& isCacheFile)
{
    return m_pStorage && m_pStorage->GetStorageUpd()->CleanUpOnlineStorage(path, isCacheFile);
}

bool CDBReader::ResetDBStorage()
{
    return m_pStorage && m_pStorage->GetStorageUpd()->DeleteStorageData();
}

void CDBReader::GetOnlineStorageFileName(uint32 zone, pz::StringW& name) const
{
    if (m_pStorage)
        m_pStorage->GetOnlineStorageFileName(zone, name);
}

// The fallback is an empty literal, never null, and stays valid for the life of the program.
const char16_t* CDBReader::GetStorageFileType() const
{
    return m_pStorage ? m_pStorage->GetOnlineStorageFileType() : u"";
}

void CDBReader::SuspendStorageIO(bool suspend)
{
    if (!m_pStorage)
        return;
    if (suspend)
        m_pStorage->Suspend();
    else
        m_pStorage->Resume();
}

bool CDBReader::IsIOSuspended() const
{
    return m_pStorage && m_pStorage->IsSuspended();
}

// Zero can also mean that there is no storage.
int64 CDBReader::GetStorageTotalDiskSpace() const
{
    return m_pStorage ? m_pStorage->GetStorageTotalSize() : 0;
}

uint32 CDBReader::GetMapIdFromPath(const char16_t* path) const
{
    if (!m_pStorage || !path)
        return 0;
    // The lookup uses the extracted file name alone, so equal names in different folders give the
    // same id. The local string keeps the passed pointer valid during the call.
    const pz::StringW name = pz::Files::ExtractFile(path);
    return m_pStorage->GetMapIdForPath(name.GetString());
}

void CDBReader::WaitDBCriticalSectionsReady() const
{
    if (m_pStorage)
        m_pStorage->WaitDBCriticalSectionsReady();
}

void CDBReader::ReportCorruptedTileData(uint32 tileId)
{
    if (m_pStorage)
        m_pStorage->ReportCorruptTileData(tileId);
}

} // namespace DBReader
