// The table of contents: the Version and Zones tables and the zone tiles records.
#include "GenericTilesCacheLog.h"
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <Platform/DateTime/Time.h>
#include <Platform/SQL/SQLTable.h>

#include <cstring>

namespace dp {
namespace cache {

namespace {

const char kUpsertSql[] =
    "INSERT INTO Zones(zone_id,accessed_timestamp,storage_pages,tiles) VALUES( ?, ?, ?, ? ) ON CONFLICT(zone_id) DO "
    "UPDATE SET accessed_timestamp= excluded.accessed_timestamp,storage_pages= excluded.storage_pages,tiles= "
    "excluded.tiles;";

// One record entry: u64 tile id, u32 CRC, u32 size, i64 first page, i32 access time, u32 stamp.
constexpr unsigned kEntrySize = 32;

} // namespace

bool CGenericTilesCacheImpl::OpenTocDb(bool exists)
{
    const pz::StringW path = GetStoragePath(m_folder, m_name, u".toc");
    pz::SQLDBOpenParams params;
    params.m_bPersistentJournal = true;
    params.m_bSerialized = true; // one connection for all of the cache's threads
    params.m_bCreate = true;
    m_db = pz::SQLDatabase::GetDB(path.GetString(), &params);
    if (!m_db) {
        GTC_LOG(eError, "<%s><%s> Could not open/create sql db %s.", path);
        return false;
    }
    if (exists) {
        uint32 ver = 0;
        uint32 lastTrim = 0;
        pz::shared_ptr<pz::SQLStatement> query = m_db->CreateStatement("select ver,last_trim from Version");
        pz::SQLStatement::TRow<uint32&, uint32&> row(ver, lastTrim);
        if (!query || !query->QueryRow(row) || ver != m_params.m_version) {
            GTC_LOG(eError, "<%s><%s> Incompatible cache version: old %u VS new %u for %s", ver, m_params.m_version,
                    Name());
            return false;
        }
        m_lastTrim.store(lastTrim);
    }
    if (!OpenZonesTable()) {
        GTC_LOG(eError, "<%s><%s> could not create zones table for data %s.", Name());
        return false;
    }
    return true;
}

bool CGenericTilesCacheImpl::OpenZonesTable()
{
    m_zonesTable = m_db->OpenTable("Zones");
    if (!m_zonesTable) {
        // SQLite changes the auto-vacuum mode only while the database has no table yet: set
        // later (below) on a new file, the mode would stay off and trimming would free nothing.
        if (!SetIncrementalVacuum(PZ_FUNC_NAME))
            return false;
        pz::deque<pz::SQLCol> version;
        version.push_back(pz::SQLCol("ver", pz::eSQLBigInt));
        version.push_back(pz::SQLCol("last_trim", pz::eSQLBigInt));
        if (!m_db->CreateTable("Version", version) ||
            !m_db->ExecuteV("insert into Version values( %u, 0 )", m_params.m_version)) {
            GTC_LOG(eError, "<%s><%s> Error creating version table ( sql %s ) fro %s", m_db->GetLastErrorStr(), Name());
            return false;
        }
        pz::deque<pz::SQLCol> zones;
        zones.push_back(pz::SQLCol("zone_id", pz::eSQLBigInt, pz::SQLCol::eIdxPrimaryKey));
        zones.push_back(pz::SQLCol("accessed_timestamp", pz::eSQLBigInt));
        zones.push_back(pz::SQLCol("storage_pages", pz::eSQLInteger));
        zones.push_back(pz::SQLCol("tiles", pz::eSQLBlob));
        m_zonesTable = m_db->CreateTable("Zones", zones);
        if (!m_zonesTable) {
            GTC_LOG(eError, "<%s><%s> Error creating zones table ( sql %s ) for %s", m_db->GetLastErrorStr(), Name());
            return false;
        }
    }
    m_transaction = m_db->CreateTransaction(true, pz::SQLTransaction::eDeferred);
    if (!m_transaction) {
        GTC_LOG(eError, "<%s><%s> could not create sqlite transaction ( sql %s ) for data %s.", m_db->GetLastErrorStr(),
                Name());
        return false;
    }
    // The rollback journal stays on disk: with one kept in memory, a process killed inside a
    // commit leaves the file half written with nothing to roll it back, and the next open finds
    // it malformed and drops the whole cache. Commits still skip the sync to the disk, as the
    // page file's writes do: a killed process loses nothing the kernel holds, and a sync at
    // every commit would make each trim wait on the disk.
    if (!m_db->SetSafeDataStore(true) || !m_db->Execute("PRAGMA synchronous = OFF;"))
        GTC_LOG(eError, "<%s><%s> could not set safe data store ( sql %s ) for data %s", m_db->GetLastErrorStr(),
                Name());
    m_upsert = m_db->CreateStatement(kUpsertSql);
    if (!m_upsert) {
        GTC_LOG(eError, "<%s><%s> could not create \"upsert\" query ( sql %s ) for data %s.", m_db->GetLastErrorStr(),
                Name());
        return false;
    }
    return SetIncrementalVacuum(PZ_FUNC_NAME);
}

bool CGenericTilesCacheImpl::SetIncrementalVacuum(const char* function)
{
    pz::shared_ptr<pz::SQLStatement> vacuum = m_db->CreateStatement("PRAGMA auto_vacuum = INCREMENTAL");
    if (!vacuum || !vacuum->Execute()) {
        GTC_LOG_AS(function, eError, "<%s><%s> could not set toc sqlite vacuum ( sql %s ) for data %s.",
                   m_db->GetLastErrorStr(), Name());
        return false;
    }
    return true;
}

bool CGenericTilesCacheImpl::DecodeTilesBlob(pz::BinMem& record, TZoneTilesAccess& entries)
{
    const unsigned long size = static_cast<unsigned long>(record.GetSize());
    if (!size)
        return false;
    const unsigned char* bytes = record.GetBuffer();
    unsigned long pos = 0;
    // A record that ends where a tile id would start ends cleanly; one that breaks inside an
    // entry is damage.
    while (size - pos >= sizeof(uint64)) {
        TTileAccess entry;
        std::memcpy(&entry.m_tileId, bytes + pos, sizeof(uint64));
        if (size - pos < kEntrySize) {
            GTC_LOG(eError, "<%s><%s> corrupt tile access entry, tile id %lu in data %s.",
                    static_cast<unsigned long>(entry.m_tileId), Name());
            return false;
        }
        int32 accessTime = 0;
        std::memcpy(&entry.m_crc, bytes + pos + 8, 4);
        std::memcpy(&entry.m_size, bytes + pos + 12, 4);
        std::memcpy(&entry.m_firstPage, bytes + pos + 16, 8);
        std::memcpy(&accessTime, bytes + pos + 24, 4);
        std::memcpy(&entry.m_stamp, bytes + pos + 28, 4);
        entry.m_accessTime.store(accessTime);
        entries.push_back(entry);
        pos += kEntrySize;
    }
    return true;
}

bool CGenericTilesCacheImpl::FlushZoneEntry(TTileId zoneId, TTZoneTilesInfo& zone)
{
    pz::BinMem record;
    uint32 pages = 0;
    for (const TTileAccess& entry : zone.m_entries) {
        unsigned char bytes[kEntrySize];
        const int32 accessTime = entry.m_accessTime.load();
        std::memcpy(bytes, &entry.m_tileId, 8);
        std::memcpy(bytes + 8, &entry.m_crc, 4);
        std::memcpy(bytes + 12, &entry.m_size, 4);
        std::memcpy(bytes + 16, &entry.m_firstPage, 8);
        std::memcpy(bytes + 24, &accessTime, 4);
        std::memcpy(bytes + 28, &entry.m_stamp, 4);
        if (record.Write(bytes, kEntrySize) != kEntrySize)
            return false;
        pages += GetTilePagesCount(entry.m_size, m_params.m_pageSize);
    }
    // A zone whose last tile went (a damaged one dropped on a read) must not keep its old row,
    // which would bring the tile back at the next open.
    if (record.GetSize() == 0 && zone.m_dirty && !DeleteZoneRow(static_cast<unsigned long>(zoneId), PZ_FUNC_NAME))
        return false;
    if (record.GetSize() > 0 &&
        !m_upsert->Execute(static_cast<unsigned long>(zoneId), zone.m_accessTime.load(), pages, record)) {
        GTC_LOG(eError, "<%s><%s> Error updating zone %lu entry: sql error %s, data %s.",
                static_cast<unsigned long>(zoneId), m_db->GetLastErrorStr(), Name());
        return false;
    }
    zone.m_dirty = false;
    pz::Time now;
    now.SetUniversalTime();
    zone.m_flushTime = static_cast<uint32>(now.GetTimestamp());
    return true;
}

} // namespace cache
} // namespace dp
