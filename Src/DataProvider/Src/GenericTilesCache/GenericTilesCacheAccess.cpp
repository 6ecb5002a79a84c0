// Opening, closing and committing a generic tiles cache.
#include "GenericTilesCacheGate.h"
#include "GenericTilesCacheLog.h"
#include <DataProvider/GenericTilesCache/GenericTilesCacheImpl.h>
#include <Platform/DateTime/MultiTimer.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

namespace dp {
namespace cache {

using gtc_detail::GateRead;
using gtc_detail::GateWrite;
namespace {

// Drop reasons, the last error's system error code after a failed open.
constexpr int kTocFailed = 1;
constexpr int kStorageFailed = 2;

// The open's messages are the operation's, also when a reopen runs it.
constexpr const char* kOpenCacheName = "dp::cache::CGenericTilesCacheImpl::OpenCache";

int LastSysError()
{
    const pz::Exception* e = pz::Platform::GetLastErrorData();
    return e ? e->m_SysErr : 0;
}

} // namespace

CGenericTilesCacheImpl::~CGenericTilesCacheImpl() { CloseCache(true); }

pz::shared_ptr<pz::EmulTimer> CGenericTilesCacheImpl::GetSafeRef() const
{
    return pz::shared_ptr<pz::EmulTimer>(const_cast<CGenericTilesCacheImpl*>(this)->shared_from_this());
}

uint32 CGenericTilesCacheImpl::Now()
{
    pz::Time now;
    now.SetUniversalTime();
    return static_cast<uint32>(now.GetTimestamp());
}

bool CGenericTilesCacheImpl::IsOpen() const
{
    GateRead gate(m_gate);
    return static_cast<bool>(m_zonesCache);
}

bool CGenericTilesCacheImpl::OpenCache(const pz::StringW& folder, const pz::StringW& name, const TCacheParams& params)
{
    // The timer must not tick into a half-open cache; it is started again below.
    Stop();
    GateWrite gate(m_gate);
    return OpenLocked(folder, name, params, true);
}

bool CGenericTilesCacheImpl::OpenLocked(const pz::StringW& folder, const pz::StringW& name,
                                        const TCacheParams& params, bool retry)
{
    if (!m_storage)
        m_storage.reset(NewPageFile());
    CloseLocked(true);
    m_params = params;
    m_folder = folder;
    m_name = name;
    pz::Files::CreateAllFolders(m_folder.GetString());
    const pz::StringW toc = GetStoragePath(m_folder, m_name, u".toc");
    const bool exists = pz::Files::GetFileLength(toc.GetString()) != -1;
    bool ok = OpenTocDb(exists);
    if (!ok)
        PZ_SET_LAST_ERROR(pz::Exception::eResultCode, kTocFailed, __FILE__, nullptr);
    else if (!(ok = OpenStorageDb(exists)))
        PZ_SET_LAST_ERROR(pz::Exception::eResultCode, kStorageFailed, __FILE__, nullptr);
    if (ok) {
        m_zonesDef.Setup(m_params);
        m_zonesCache.reset(new CZonesCache(*this, m_params.m_zonesCacheSize));
        if (!m_zonesCache || !m_zonesCache->IsUsable()) {
            GTC_LOG_AS(kOpenCacheName, eError, "<%s><%s> could not create zones cache for data %s.", Name());
            CloseLocked(false);
            return false;
        }
        pz::Platform::GetBckTimer(true);
        Start(kCommitPeriodMs, false, false);
        return true;
    }
    if (!exists) {
        CloseLocked(false);
        return false;
    }
    const int reason = LastSysError();
    GTC_LOG_AS(kOpenCacheName, eWarning, "<%s><%s> Drop cache %s, reason %u", Name(), static_cast<unsigned>(reason));
    DeleteCacheDbLocked();
    const pz::StringW bin = GetStoragePath(m_folder, m_name, u".bin");
    if (retry && pz::Files::GetFileLength(toc.GetString()) == -1 && pz::Files::GetFileLength(bin.GetString()) == -1)
        return OpenLocked(folder, name, params, false);
    // The retry may have overwritten the code.
    PZ_SET_LAST_ERROR(pz::Exception::eResultCode, reason, __FILE__, nullptr);
    return false;
}

void CGenericTilesCacheImpl::CloseCache(bool commit)
{
    Stop();
    GateWrite gate(m_gate);
    CloseLocked(commit);
}

void CGenericTilesCacheImpl::CloseLocked(bool commit)
{
    if (commit && m_zonesCache) {
        CommitLocked(false);
        WriteStorageToc(true);
    }
    m_pending.store(0);
    m_storageEnd.store(kHeaderSize);
    {
        pz::ThreadSyncLock lock(m_zonesSync);
        m_zonesCache.reset();
    }
    m_transaction.reset();
    m_upsert.reset();
    m_zonesTable.reset();
    m_db.reset();
    if (m_storage)
        m_storage->Close();
    CloseReadDescriptor();
    pz::ThreadSyncLock lock(m_freePagesSync);
    m_freePages.clear();
    // Held chains not freed by a commit stay in the file as they are: their rows may name them.
    m_held.clear();
}

bool CGenericTilesCacheImpl::DeleteCacheDb()
{
    Stop();
    GateWrite gate(m_gate);
    return DeleteCacheDbLocked();
}

bool CGenericTilesCacheImpl::DeleteCacheDbLocked()
{
    CloseLocked(false);
    const pz::StringW toc = GetStoragePath(m_folder, m_name, u".toc");
    const pz::StringW bin = GetStoragePath(m_folder, m_name, u".bin");
    const bool tocDeleted = pz::SQLDatabase::DeleteDB(toc.GetString());
    const bool binDeleted = pz::Files::DeleteFile(bin.GetString());
    return tocDeleted && binDeleted;
}

bool CGenericTilesCacheImpl::BeginZonesTransaction()
{
    if (!m_transaction)
        m_transaction = m_db->CreateTransaction(true, pz::SQLTransaction::eDeferred);
    if (!m_transaction)
        return false;
    return m_transaction->IsActive() || m_transaction->Begin();
}

bool CGenericTilesCacheImpl::EndZonesTransaction() { return m_transaction && m_transaction->End(); }

bool CGenericTilesCacheImpl::CommitCacheToStorage(bool onlyDirty)
{
    GateRead gate(m_gate);
    return m_zonesCache && CommitLocked(onlyDirty);
}

bool CGenericTilesCacheImpl::CommitLocked(bool onlyDirty)
{
    pz::ThreadSyncLock lock(m_zonesSync);
    // Taken before the flushes: a change to a zone already flushed in this pass keeps the count
    // above 0, so the next tick writes it.
    m_pending.exchange(0);
    // A chain is held after its zone was marked changed, under the zone's lock: the chains held
    // now have their new entries in the rows this pass writes.
    std::size_t held = 0;
    {
        pz::ThreadSyncLock freeLock(m_freePagesSync);
        held = m_held.size();
    }
    bool ok = BeginZonesTransaction();
    pz::vector<TTZoneTilesInfo*> flushed;
    for (auto& chunk : m_zonesCache->m_Chunks) {
        if (chunk.m_Slot < 0)
            continue;
        TTZoneTilesInfo& zone = chunk.m_Value;
        zone.m_lock.LockForWrite();
        // A failed flush keeps the zone dirty for a later commit, eviction or close.
        if (zone.m_dirty || (!onlyDirty && zone.m_flushTime < zone.m_accessTime.load())) {
            if (FlushZoneEntry(m_zonesCache->KeyOf(&chunk), zone))
                flushed.push_back(&zone);
            else
                ok = false;
        }
        zone.m_lock.Unlock();
    }
    if (!EndZonesTransaction() && !flushed.empty()) {
        // The rows did not reach the file: the zones are written again by a later commit.
        ok = false;
        for (TTZoneTilesInfo* zone : flushed) {
            zone->m_lock.LockForWrite();
            ZoneChanged(*zone);
            zone->m_lock.Unlock();
        }
    }
    if (ok && held)
        FreeHeldChains(held);
    return ok;
}

void CGenericTilesCacheImpl::TimerEvent()
{
    pz::EmulTimer::TimerEvent();
    GateRead gate(m_gate);
    // Zones only read wait for their eviction or the close.
    if (m_zonesCache && m_pending.load() != 0)
        CommitLocked(true);
}

} // namespace cache
} // namespace dp
