// The tile operations of a generic tiles cache: the zone lookup they share and their steps.
#include "GenericTilesCacheGate.h"
#include "GenericTilesCacheLog.h"
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <Platform/SQL/SQLStatement.h>
#include <Platform/Strings/Crc.h>
#include <QTreeTools/QTreeIdOps.h>

#include <algorithm>
#include <sqlite3.h>

// The name of the operation for messages logged inside its step (a lambda): the name text lives
// in a per-thread buffer, so it is made only when a message needs it.
#define CALLER_NAME ::pz::ConvertFuncName(pretty, plain)

namespace dp {
namespace cache {

using gtc_detail::GateRead;
namespace {

template <class F> class TLambdaStep : public CGenericTilesCacheImpl::ITileStep {
public:
    explicit TLambdaStep(F f) : m_f(std::move(f)) {}
    bool Run(CGenericTilesCacheImpl::TStepContext& context) override { return m_f(context); }

private:
    F m_f;
};

template <class F> TLambdaStep<F> Step(F f) { return TLambdaStep<F>(std::move(f)); }

std::size_t LowerBound(const TZoneTilesAccess& entries, uint64 tileId)
{
    return static_cast<std::size_t>(
        std::lower_bound(entries.begin(), entries.end(), tileId,
                         [](const TTileAccess& e, uint64 id) { return e.m_tileId < id; }) -
        entries.begin());
}

} // namespace

bool CGenericTilesCacheImpl::FindTile(const TTZoneTilesInfo& zone, uint64 tileId, std::size_t& index)
{
    index = LowerBound(zone.m_entries, tileId);
    return index < zone.m_entries.size() && zone.m_entries[index].m_tileId == tileId;
}

bool CGenericTilesCacheImpl::FindSameEntry(const TTZoneTilesInfo& zone, const TTileAccess& seen, std::size_t& index)
{
    if (!FindTile(zone, seen.m_tileId, index))
        return false;
    const TTileAccess& e = zone.m_entries[index];
    return e.m_firstPage == seen.m_firstPage && e.m_size == seen.m_size && e.m_crc == seen.m_crc;
}

void CGenericTilesCacheImpl::ZoneChanged(TTZoneTilesInfo& zone)
{
    zone.m_dirty = true;
    m_pending.fetch_add(1);
}

bool CGenericTilesCacheImpl::DeleteZoneRow(unsigned long zoneId, const char* function)
{
    pz::shared_ptr<pz::SQLStatement> del = m_zonesTable ? m_zonesTable->CreateDeleteStatement(0) : nullptr;
    if (!del || !del->Execute(zoneId)) {
        GTC_LOG_AS(function, eError, "<%s><%s> Error deleting zone ( sql err %s ) from storage %s",
                   m_db->GetLastErrorStr(), Name());
        return false;
    }
    return true;
}

bool CGenericTilesCacheImpl::LoadZone(unsigned long zoneId, TTZoneTilesInfo& zone, uint32 now,
                                      uint32 accessTimeWithoutRow, const char* pretty, const char* plain)
{
    zone.m_entries.clear();
    zone.m_dirty = false;
    zone.m_flushTime = 0;
    zone.m_accessTime.store(accessTimeWithoutRow);
    pz::shared_ptr<pz::SQLStatement> query = m_db->CreateStatement("SELECT tiles FROM Zones WHERE zone_id=?");
    auto readRow = [&](pz::SQLStatement& st) {
        pz::BinMem blob;
        pz::SQLStatement::TRow<pz::BinMem&> row(blob);
        // Only a blob is a record the cache wrote: a text or a number in its place is none.
        if (sqlite3_column_type(st.GetHandle(), 0) != SQLITE_BLOB || !row.Bind(st)) {
            GTC_LOG_AS(CALLER_NAME, eError, "<%s><%s> could not access tiles data from storage %s.", Name());
            return false;
        }
        zone.m_accessTime.store(now);
        zone.m_flushTime = 0;
        zone.m_entries.clear();
        zone.m_dirty = false;
        // The lookups binary-search the list: one out of order or twice is as damaged as a cut row.
        const auto unordered = [](const TTileAccess& a, const TTileAccess& b) { return a.m_tileId >= b.m_tileId; };
        if (!DecodeTilesBlob(blob, zone.m_entries) ||
            std::adjacent_find(zone.m_entries.begin(), zone.m_entries.end(), unordered) != zone.m_entries.end()) {
            GTC_LOG_AS(CALLER_NAME, eError, "<%s><%s> tiles access data was corrupted for zone id %lu, data %s.", zoneId,
                       Name());
            return false;
        }
        return true;
    };
    if (query && query->Execute(pz::SQLStatement::TRowCallback(readRow), zoneId))
        return true;
    GTC_LOG_AS(CALLER_NAME, eError, "<%s><%s> Error accessing zone : sql err %s,  from storage %s",
               m_db->GetLastErrorStr(), Name());
    // A damaged row costs its tiles, never the cache; its pages are reclaimed by the compaction.
    DeleteZoneRow(zoneId, CALLER_NAME);
    zone.m_entries.clear();
    zone.m_accessTime.store(0);
    zone.m_dirty = false;
    return false;
}

bool CGenericTilesCacheImpl::IsEntryValid(const TTileAccess& entry)
{
    if (entry.m_size == 0) {
        const uint32 level = qttools::TTileIdOps64::GetLevel64(entry.m_tileId);
        // Ids without a level marker (tile id 1) never go stale.
        if (level == qttools::TTileIdOps64::InvalidLevel || level <= m_params.m_fullCoverageMinLevel)
            return true;
        return static_cast<uint32>(entry.m_accessTime.load()) >= m_lastTrim.load();
    }
    const uint32 pageSize = m_params.m_pageSize;
    if (!IsPageOffset(entry.m_firstPage, m_storageEnd.load()))
        return false;
    uint32 crc = 0;
    return ReadTileBytes(static_cast<uint64>(entry.m_firstPage) + pageSize - GetPageMetadataSize(), &crc, sizeof(crc)) &&
           crc == entry.m_crc;
}

bool CGenericTilesCacheImpl::GetTileAccessData(uint64 tileId, ITileStep& step, bool change, bool add, bool* zoneFull)
{
    GateRead gate(m_gate);
    return GetTileAccessData(tileId, step, change, add, TGateHeld(), zoneFull);
}

bool CGenericTilesCacheImpl::GetTileAccessData(uint64 tileId, ITileStep& step, bool change, bool add, TGateHeld,
                                               bool* zoneFull)
{
    if (!m_zonesCache)
        return false;
    const uint32 now = Now();
    const unsigned long zoneId = m_zonesDef.ZoneOf(tileId);
    if (!zoneId)
        return false;
    CZonesCache::LockedIterator it;
    bool hit = false;
    {
        pz::ThreadSyncLock lock(m_zonesSync);
        hit = m_zonesCache->cache(zoneId, it);
    }
    if (!it.second) {
        GTC_LOG(eError, "<%s><%s> cache full for data %s.", Name());
        if (zoneFull)
            *zoneFull = true;
        return false;
    }
    TTZoneTilesInfo& zone = it.second->m_Value;
    bool result = false;
    bool loaded = true;
    if (hit) {
        zone.m_accessTime.store(now);
        if (change || add)
            it.first.ToWrite();
    } else {
        loaded = LoadZone(zoneId, zone, now, add ? now : 0, __PRETTY_FUNCTION__, __FUNCTION__);
        if (loaded && !change && !add)
            it.first.ToRead();
    }
    std::size_t index = 0;
    if (!loaded) {
        // The zone could not be read: the operation fails, its row is gone.
    } else if (!FindTile(zone, tileId, index)) {
        if (add) {
            TStepContext context{tileId, now, it, zone, index};
            result = step.Run(context);
        }
    } else if (!IsEntryValid(zone.m_entries[index])) {
        const TTileAccess seen = zone.m_entries[index];
        it.first.ToWrite();
        // The upgrade let other writers in: the entry may have moved, gone or been replaced.
        if (FindSameEntry(zone, seen, index)) {
            zone.m_entries.erase(zone.m_entries.begin() + static_cast<long>(index));
            ZoneChanged(zone);
        }
        if (add) {
            TStepContext context{tileId, now, it, zone, index};
            result = step.Run(context);
        }
    } else {
        zone.m_entries[index].m_accessTime.store(static_cast<int32>(now));
        TStepContext context{tileId, now, it, zone, index};
        result = step.Run(context);
    }
    it.first.Release();
    zone.m_pins.fetch_sub(1);
    return result;
}

bool CGenericTilesCacheImpl::IsTileCachedOpen(uint64 tileId, uint32& size, uint32& stamp)
{
    auto step = Step([&](TStepContext& c) {
        const TTileAccess& entry = c.m_zone.m_entries[c.m_index];
        size = entry.m_size;
        stamp = entry.m_stamp;
        return true;
    });
    return GetTileAccessData(tileId, step, false, false, TGateHeld());
}

bool CGenericTilesCacheImpl::IsTileCached(uint64 tileId, uint32& size, uint32& stamp)
{
    GateRead gate(m_gate);
    return IsTileCachedOpen(tileId, size, stamp);
}

bool CGenericTilesCacheImpl::IsTileZoneCached(uint64 tileId, uint64& zoneTileId, uint32& stamp)
{
    // The id functions are the open cache's: a reopen rewrites them under the exclusive gate.
    GateRead gate(m_gate);
    if (!m_zonesCache)
        return false;
    uint32 column = 0, row = 0, level = qttools::TTileIdOps64::InvalidLevel;
    m_params.m_unbuildId(tileId, column, row, level);
    if (level > 31)
        return false;
    const uint32 g = CQTreeZones::ZoneLevel(level);
    zoneTileId = m_params.m_buildId(column >> (level - g), row >> (level - g), g);
    uint32 size = 0;
    return IsTileCachedOpen(zoneTileId, size, stamp);
}

bool CGenericTilesCacheImpl::GetCachedTile(uint64 tileId, pz::BinMem& data, uint32& stamp)
{
    const char* pretty = __PRETTY_FUNCTION__;
    const char* plain = __FUNCTION__;
    auto step = Step([&](TStepContext& c) {
        TTileAccess& entry = c.m_zone.m_entries[c.m_index];
        stamp = entry.m_stamp;
        if (entry.m_size == 0)
            return true;
        const uint32 expected = entry.m_crc;
        uint32 crc = 0;
        if (ReadTileFromStorage(entry, data))
            crc = pz::crc::CRC32(data.GetBuffer(), static_cast<size_t>(data.GetSize()), 0);
        if (crc == expected && data.GetSize() == static_cast<long>(entry.m_size))
            return true;
        GTC_LOG_AS(CALLER_NAME, eError, "<%s><%s> error, toc crc %u != disk crc %u, tile id %lu, data name %s.",
                   expected, crc, static_cast<unsigned long>(c.m_tileId), Name());
        const TTileAccess seen = entry;
        c.m_it.first.ToWrite();
        std::size_t index = 0;
        if (FindSameEntry(c.m_zone, seen, index)) {
            TTileAccess& gone = c.m_zone.m_entries[index];
            if (gone.m_size)
                FreeTilePages(gone.m_firstPage, GetTilePagesCount(gone.m_size, m_params.m_pageSize), nullptr);
            c.m_zone.m_entries.erase(c.m_zone.m_entries.begin() + static_cast<long>(index));
            ZoneChanged(c.m_zone);
        }
        return false;
    });
    return GetTileAccessData(tileId, step, false, false);
}

bool CGenericTilesCacheImpl::UpdateCachedTileStamp(uint64 tileId, uint32 stamp)
{
    auto step = Step([&](TStepContext& c) {
        c.m_zone.m_entries[c.m_index].m_stamp = stamp;
        ZoneChanged(c.m_zone);
        return true;
    });
    return GetTileAccessData(tileId, step, true, false);
}

bool CGenericTilesCacheImpl::DelCachedTile(uint64 tileId)
{
    const char* pretty = __PRETTY_FUNCTION__;
    const char* plain = __FUNCTION__;
    auto step = Step([&](TStepContext& c) {
        TTileAccess& entry = c.m_zone.m_entries[c.m_index];
        if (entry.m_size)
            FreeTilePages(entry.m_firstPage, GetTilePagesCount(entry.m_size, m_params.m_pageSize), nullptr);
        c.m_zone.m_entries.erase(c.m_zone.m_entries.begin() + static_cast<long>(c.m_index));
        if (c.m_zone.m_entries.empty()) {
            DeleteZoneRow(m_zonesDef.ZoneOf(c.m_tileId), CALLER_NAME);
            c.m_zone.m_accessTime.store(0);
            c.m_zone.m_dirty = false;
        } else {
            c.m_zone.m_dirty = true;
        }
        m_pending.fetch_add(1);
        return true;
    });
    return GetTileAccessData(tileId, step, true, false);
}

uint32 CGenericTilesCacheImpl::RelCachedTile(uint64 tileId, int64& watch, bool* zoneFull)
{
    const char* pretty = __PRETTY_FUNCTION__;
    const char* plain = __FUNCTION__;
    uint32 pagesRead = 0;
    auto step = Step([&](TStepContext& c) {
        TTileAccess& entry = c.m_zone.m_entries[c.m_index];
        if (entry.m_size == 0)
            return true;
        const uint32 pageSize = m_params.m_pageSize;
        pz::BinMem bytes;
        THeldChain old{entry.m_firstPage, GetTilePagesCount(entry.m_size, pageSize), pz::vector<int64>()};
        if (ReadTileFromStorage(entry, bytes, &old.m_pages))
            pagesRead = GetTilePagesCount(static_cast<uint32>(bytes.GetSize()), pageSize);
        // The old pages are not freed before the new entry is committed: until then a crash
        // reopens the committed row, which names them. So the copy never lands on them either.
        if (!WriteTileToStorage(entry, bytes, entry.m_size)) {
            GTC_LOG_AS(CALLER_NAME, eError, "<%s><%s> could not update tile %lu data to storage data %s.",
                       static_cast<unsigned long>(c.m_tileId), Name());
            c.m_zone.m_entries.erase(c.m_zone.m_entries.begin() + static_cast<long>(c.m_index));
        }
        ZoneChanged(c.m_zone);
        if (std::find(old.m_pages.begin(), old.m_pages.end(), watch) != old.m_pages.end())
            watch = 0;
        pz::ThreadSyncLock lock(m_freePagesSync);
        m_held.push_back(std::move(old));
        return true;
    });
    GetTileAccessData(tileId, step, true, false, zoneFull);
    return pagesRead;
}

bool CGenericTilesCacheImpl::AddCachedTile(uint64 tileId, const pz::BinMem& data, uint32 size, uint32 stamp)
{
    const char* pretty = __PRETTY_FUNCTION__;
    const char* plain = __FUNCTION__;
    auto step = Step([&](TStepContext& c) {
        TZoneTilesAccess& entries = c.m_zone.m_entries;
        std::size_t index = c.m_index;
        bool ok = true;
        if (index < entries.size() && entries[index].m_tileId == tileId) {
            entries[index].m_accessTime.store(static_cast<int32>(c.m_now));
        } else {
            TTileAccess fresh;
            fresh.m_tileId = tileId;
            const std::size_t before = entries.size();
            entries.insert(entries.begin() + static_cast<long>(index), fresh);
            // A failed insert leaves the list as it was: index names the next tile's entry or none.
            ok = entries.size() != before;
        }
        if (ok) {
            TTileAccess& entry = entries[index];
            if (entry.m_size)
                FreeTilePages(entry.m_firstPage, GetTilePagesCount(entry.m_size, m_params.m_pageSize), nullptr);
            const uint32 n = static_cast<uint32>(std::min<long>(data.GetSize(), size));
            entry.m_crc = pz::crc::CRC32(data.GetBuffer(), n, 0);
            ok = WriteTileToStorage(entry, data, size);
            if (ok) {
                entry.m_stamp = stamp;
                entry.m_accessTime.store(static_cast<int32>(c.m_now));
            } else {
                entries.erase(entries.begin() + static_cast<long>(index));
            }
        }
        if (!ok)
            GTC_LOG_AS(CALLER_NAME, eError, "<%s><%s> Fail writing tile %lu to storage data %s.",
                       static_cast<unsigned long>(tileId), Name());
        ZoneChanged(c.m_zone);
        return ok;
    });
    return GetTileAccessData(tileId, step, false, true);
}

} // namespace cache
} // namespace dp

#undef CALLER_NAME
