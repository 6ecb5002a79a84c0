#include <DBReader/RecordReadScope.h>

#include <DBReader/DBStorage.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/StringReader.h>

namespace DBReader {

namespace {
// Per thread: a scope's locks belong to its thread, and another thread's reads must not use it.
thread_local CRecordReadScope* t_pHeld = nullptr;

// The chunks this thread's scoped reads used last: a record's location data, its tile's header
// and section, its strings, and the next record's, which mostly lie in the same chunks. They
// outlive the scope; one is used again only under a scope whose storage showed, as the scope
// began, the stamp the chunk was taken at. Stamps are unique to a storage, so the chunk is then
// that storage's and the cache it points into alive; a window of a storage gone is never touched.
struct TThreadWindows {
    static constexpr uint32 kCount = 8;
    TStorageReadWindow m_Windows[kCount];
    uint32 m_nNext = 0;
};
thread_local TThreadWindows t_Windows;
} // namespace

CRecordReadScope::CRecordReadScope(CDBReader* reader, const TReaderCustomization& customization)
    : m_pReader(reader), m_Customization(customization), m_pOuter(t_pHeld)
{
    if (!reader || !reader->GetStorage() || customization.tileAccess)
        return;
    // The strings lock first, as a string read takes it before the storage lock.
    TStringBuffs::m_locker.StartSync(true);
    IDBStorage* storage = reader->GetStorage();
    storage->LockStorage();
    m_bActive = true;
    t_pHeld = this;
    m_bStamped = storage->GetChangeStamp(m_nStamp);
}

CRecordReadScope::~CRecordReadScope()
{
    if (!m_bActive)
        return;
    t_pHeld = m_pOuter;
    m_pReader->GetStorage()->UnlockStorage();
    TStringBuffs::m_locker.StopSync();
}

CRecordReadScope* CRecordReadScope::Held(const CDBReader* reader, const TReaderCustomization& customization)
{
    CRecordReadScope* scope = t_pHeld;
    // Another slot or allocator reads through other buffers: only the same reads share a scope.
    if (!scope || scope->m_pReader != reader || customization.tileAccess ||
        scope->m_Customization.slot != customization.slot)
        return nullptr;
    return scope;
}

const TTileData* CRecordReadScope::Tile(uint32 tileId, bool& found)
{
    for (uint32 i = 0; i < m_nCount; ++i)
        if (m_Entries[i].m_Tile.m_uiID == tileId) {
            found = m_Entries[i].m_bFound;
            return m_Entries[i].m_pHeader;
        }
    uint32 slot = m_nCount;
    if (m_nCount < kTiles) {
        ++m_nCount;
    } else {
        slot = m_nNext;
        m_nNext = (m_nNext + 1) % kTiles;
    }
    TEntry& entry = m_Entries[slot];
    entry.m_bFound = false;
    entry.m_bZone = false;
    entry.m_pHeader = m_pReader->GetTile(tileId, entry.m_Tile, entry.m_bFound, m_Customization);
    // GetTile names the tile in its result even when it fails, which keeps the key.
    entry.m_Tile.m_uiID = tileId;
    found = entry.m_bFound;
    return entry.m_pHeader;
}

uint32 CRecordReadScope::ZoneId(uint32 tileId, uint32* idInZone)
{
    for (uint32 i = 0; i < m_nCount; ++i) {
        TEntry& entry = m_Entries[i];
        if (entry.m_Tile.m_uiID != tileId)
            continue;
        if (!entry.m_bZone) {
            entry.m_nZone = m_pReader->GetZoneId(tileId, &entry.m_nIndex);
            entry.m_bZone = true;
        }
        if (idInZone)
            *idInZone = entry.m_nIndex;
        return entry.m_nZone;
    }
    return m_pReader->GetZoneId(tileId, idInZone);
}

uint32 CRecordReadScope::ReadData(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size,
                                  TDataLocation* location)
{
    IDBStorage* storage = m_pReader->GetStorage();
    uint32 count = 0;
    if (!m_bStamped) {
        count = storage->ReadData(zone, tileIndex, offset, buffer, size, true);
    } else {
        bool answered = false;
        TThreadWindows& windows = t_Windows;
        for (TStorageReadWindow& window : windows.m_Windows)
            if (window.m_pCache && window.m_nStamp == m_nStamp && window.Reread(zone, tileIndex, offset, buffer, size)) {
                count = size;
                answered = true;
                break;
            }
        if (!answered) {
            TStorageReadWindow& window = windows.m_Windows[windows.m_nNext];
            windows.m_nNext = (windows.m_nNext + 1) % TThreadWindows::kCount;
            count = storage->ReadDataKeeping(zone, tileIndex, offset, buffer, size, window);
        }
    }
    if (location)
        *location = count != 0 ? storage->GetLastReadLocation() : eLocationNone;
    return count;
}

} // namespace DBReader
