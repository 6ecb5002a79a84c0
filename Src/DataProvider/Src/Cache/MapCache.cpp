#include <DataProvider/Cache/MapCache.h>
#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/IO/Log.h>
#include <Platform/Threads/ThreadSync.h>

#include "../MapCache/MapDownloader.h"

#include <cstring>

namespace dp {
namespace cache {

namespace mapcache_detail {

pz::ThreadSync& CallbackSync()
{
    static pz::ThreadSync sync;
    return sync;
}

CMapCache::TCreateCallback& Callback()
{
    static CMapCache::TCreateCallback callback;
    return callback;
}

// Whether a maker is set, and its cache.
bool MadeByCallback(CMapCache*& made)
{
    CMapCache::TCreateCallback callback;
    {
        pz::ThreadSyncLock lock(CallbackSync());
        callback = Callback();
    }
    made = callback ? callback() : nullptr;
    return bool(callback);
}

} // namespace mapcache_detail

CMapCache::CMapCache() = default;

CMapCache::~CMapCache()
{
    pz::EmulTimer::CancelSingleShot(static_cast<const void*>(this));
    if (m_ownsRequests)
        if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
            pool->Cancel(kRequestType, false, 0, true, false);
    m_reader.reset();
}

pz::shared_ptr<CMapCache> CMapCache::Produce()
{
    CMapCache* made = nullptr;
    if (mapcache_detail::MadeByCallback(made))
        return made ? pz::shared_ptr<CMapCache>(made, [](CMapCache* cache) { delete cache; }) : pz::shared_ptr<CMapCache>();
    CMapCache* fresh = new CMapCache();
    if (!fresh)
        return pz::shared_ptr<CMapCache>();
    pz::shared_ptr<CMapCache> cache(fresh, [](CMapCache* c) { delete c; });
    if (!cache.get())
        return pz::shared_ptr<CMapCache>();
    if (!DBReader::GetDBReaderSingleton())
        cache->m_reader = cache->InitDBReader();
    // The shared slot's cache is sized here; slots 0 and 1 size theirs from their own threads.
    if (!cache->m_headerCaches[0].lru.resize(kLargeHeaderCache, true, 0.5f, true))
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "DataProvider").LogA("<%s><%s> Failed", "DataProvider", PZ_FUNC_NAME);
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance()) {
        pool->RegisterRequestType(kRequestType);
        cache->m_ownsRequests = true;
    }
    return cache;
}

void CMapCache::SetCreateCallback(const TCreateCallback& callback)
{
    pz::ThreadSyncLock lock(mapcache_detail::CallbackSync());
    mapcache_detail::Callback() = callback;
}

void CMapCache::RemoveCreateCallback() { SetCreateCallback(TCreateCallback()); }

pz::shared_ptr<DBReader::CDBReader> CMapCache::GetDBReader() { return DBReader::GetDBReaderSingleton(); }

bool CMapCache::IsMapServiceOnline() const
{
    CDataProviderController* controller = CDataProviderController::GetInstance();
    CDataProviderController::IDataLocation* location = controller ? controller->GetDataLocation() : nullptr;
    return location && location->IsOnline(1);
}

void CMapCache::AddListener(pz::weak_ptr<IListener> listener, uint32 paramId)
{
    // Kept even when it has gone already: every walk skips it.
    PZ_ASSERT(!listener.expired());
    m_listeners[paramId].push_back(listener);
}

void CMapCache::RemoveListener(uint32 paramId) { m_listeners.erase(paramId); }

bool CMapCache::IsTileLoadable(TTileId, bool, bool, uint32&) { return false; }

bool CMapCache::CheckTileDataValidity(TTileId) { return true; }

bool CMapCache::IsTileExpected(TTileId id) const
{
    return !IsHeaderValid(uint32(id), DBReader::eDBAccessShared) && IsMapServiceOnline();
}

bool CMapCache::IsTileCached(TTileId id, uint32& stamp, uint32*) const
{
    stamp = 0;
    return IsHeaderValid(uint32(id), DBReader::eDBAccessShared);
}

bool CMapCache::IsTileZoneCached(TTileId id, TTileId& zone, uint32&) const
{
    const pz::shared_ptr<DBReader::CDBReader> reader = GetDBReader();
    const uint32 zoneId = reader ? reader->GetZoneId(uint32(id), nullptr) : 0;
    zone = zoneId;
    return IsHeaderValid(zoneId, DBReader::eDBAccessShared);
}

bool CMapCache::GetTile(TTileId cacheId, uint32 paramId, pz::BinMem& out, bool) const
{
    TTileHeader header;
    CopyTileHeader(uint32(cacheId), DBReader::eDBAccessShared, header);
    uint32 offset = 0, size = 0;
    GetOffsetAndSize(header, paramId, offset, size);
    const pz::shared_ptr<DBReader::CDBReader> reader = GetDBReader();
    if (size == 0 || !reader)
        return false;
    // One hold of the storage lock over the whole read: a rewrite of the record (its buildings
    // part, a new download) cannot mix two versions into one section.
    DBReader::CStorageSync storage(reader.get());
    const DBReader::TReaderCustomization own{DBReader::eDBAccessShared, nullptr, nullptr};
    // The size comes from the record's header: its last byte must be there before out is sized,
    // so that a header announcing far more than the record holds allocates nothing.
    if (uint64(offset) + size - 1 > 0xFFFFFFFFu)
        return false;
    uint8 last = 0;
    if (reader->ReadMapData(uint32(cacheId), offset + size - 1, &last, 1, DBReader::eMapDataWholeTile, own, nullptr) != 1)
        return false;
    if (!out.SetSize(long(size)))
        return false;
    const int32 read =
        reader->ReadMapData(uint32(cacheId), offset, out.GetBuffer(), size, DBReader::eMapDataWholeTile, own, nullptr);
    if (read < 0 || uint32(read) != size)
        return false;
    out.Seek(0, pz::Stream::eSeekStart);
    return true;
}

pz::pair<uint64, uint64> CMapCache::TrimCache(const char16_t* path, double, uint32)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = GetDBReader();
    bool handled = false;
    const bool cleaned = reader && reader->CleanupStorage(path, handled);
    if (!handled)
        return pz::pair<uint64, uint64>(0, 0);
    return pz::pair<uint64, uint64>(1, cleaned ? 0xFFFFFFFFu : 0);
}

pz::StringW CMapCache::GetCacheFileType() const
{
    const pz::shared_ptr<DBReader::CDBReader> reader = GetDBReader();
    return reader ? pz::StringW(reader->GetStorageFileType()) : pz::StringW();
}

int64 CMapCache::GetCacheFileSize(const char16_t* pszStr) const
{
    PZ_ASSERT(pszStr != nullptr);
    const pz::StringW type = GetCacheFileType();
    if (!pszStr || type.IsEmpty())
        return -1;
    // The storage's files are counted with size 0: the reader accounts for them itself.
    const std::u16string_view path(pszStr), text(type.GetString());
    return path.find(text) != std::u16string_view::npos ? 0 : -1;
}

void CMapCache::CancelAllRequests()
{
    if (pz::HTTPConnectionPool* pool = pz::HTTPConnectionPool::Instance())
        pool->Cancel(kRequestType, false, 0, true, false);
    pz::EmulTimer::CancelSingleShot(CMapDownloader::RetryKey());
}

bool CMapCache::IsDataExpected() const
{
    pz::ThreadSyncLock lock(m_requestSync);
    return !m_pendingTiles.empty();
}

} // namespace cache
} // namespace dp
