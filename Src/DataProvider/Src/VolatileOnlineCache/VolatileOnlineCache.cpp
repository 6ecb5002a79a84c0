/*
 * Stores each tile, and the provider info record beside them, as one time-stamped stream of a
 * single streams-cache file. Reads go through LoadStream and writes through SaveStream, and the
 * stream's own time carries the tile stamp or, for the info record, the expiry. Init must succeed
 * before use: it opens the file, then sets up the zone bands and the base part. One recursive lock
 * guards the streams, so a method holding it may call others that take it again. Saving the first
 * dataset's info may replace the whole file to change its chunk size.
 */
#include "VolatileOnlineCache.h"

#include "../OnlineCache/StoredRecords.h"

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <DataProvider/TileStamps.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/Strings/DString.h>
#include <Platform/Utils/System.h>

namespace dp {
namespace cache {

namespace volatilecache {

CDataProviderController::IDataLocation* Location()
{
    CDataProviderController* controller = CDataProviderController::GetInstance();
    return controller ? controller->GetDataLocation() : nullptr;
}

// The base climbs with a 32-bit level; the volatile caches are always handed the stamped-id level.
uint32 StampedLevel(uint64 id) { return GetLevel_Id32Stamp32(id); }

// The product is in microseconds: 3 gives 3000000. Widening to 64 bits comes first, as a 32-bit
// product would wrap from 4295 seconds on.
pz::Time FromSeconds(uint32 seconds) { return pz::Time(int64(seconds) * 1000000); }

} // namespace volatilecache

// ---- zone bands ----

CVolatileOnlineCache::CQTreeZones::CQTreeZones()
{
    SetBand(0, 11, 17);
    SetBand(1, 7, 10);
    SetBand(2, 3, 6);
    SetBand(3, 0, 2);
}

unsigned long CVolatileOnlineCache::CQTreeZones::BuildID(uint32 column, uint32 row, uint32 level) const
{
    (void)column;
    (void)row;
    (void)level;
    PZ_ASSERT(false);
    return 0;
}

void CVolatileOnlineCache::CQTreeZones::UnbuildID(unsigned long id, uint32& column, uint32& row, uint32& level) const
{
    (void)id;
    (void)column;
    (void)row;
    (void)level;
    PZ_ASSERT(false);
}

uint32 CVolatileOnlineCache::CQTreeZones::GetLevel(unsigned long id) const
{
    (void)id;
    PZ_ASSERT(false);
    return 0;
}

// Gives the deepest band whose zone level is not below the tile's. Level 9 fails against 11 and
// stops at 7; level 20 gives 11, as no upper limit is checked.
uint32 CVolatileOnlineCache::CQTreeZones::ZoneLevel(uint32 level) const
{
    // Bands run from the deepest to the shallowest.
    for (uint32 band = 0; band < 3; ++band)
        if (level >= GetBand(band).m_nZoneLevel)
            return GetBand(band).m_nZoneLevel;
    return GetBand(3).m_nZoneLevel;
}

// ---- making ----

pz::shared_ptr<ICache> CVolatileOnlineCache::Produce(uint32 source, uint32 param, uint32 pageSize, uint32 version,
                                                     TGetStampedLevelFn level, TGetParentFn parent)
{
    if (HasCreateCallback())
        return Make({source, param, pageSize, version, level, parent});
    pz::shared_ptr<CVolatileOnlineCache> cache =
        pz::make_shared<CVolatileOnlineCache>(source, param, version, level, parent);
    if (!cache || !cache->Init(pageSize))
        return pz::shared_ptr<ICache>();
    return cache;
}

// The base gets the fixed StampedLevel, while the caller's level function is kept for the zone
// lookup. Both header callbacks capture this, so the object must stay at its address. m_Streams is
// also built before m_Version, so the callbacks may run only after construction.
CVolatileOnlineCache::CVolatileOnlineCache(uint32 providerId, uint32 paramId, uint32 version,
                                           TGetStampedLevelFn level, TGetParentFn parent)
    : COnlineCache(providerId, paramId, &volatilecache::StampedLevel, parent),
      m_Streams(pz::function<bool, pz::Stream&>([this](pz::Stream& s) { return LoadHeader(s); }),
                pz::function<bool, pz::Stream&>([this](pz::Stream& s) { return SaveHeader(s); })),
      m_Version(version), m_GetLevel(level), m_GetParent(parent)
{
}

CVolatileOnlineCache::~CVolatileOnlineCache()
{
    pz::ThreadSyncLock lock(m_Sync);
    m_Zones.reset();
    // Closed here and not left to the member's destructor, which runs after m_Version's lifetime
    // has ended; a header callback during the close still finds it.
    m_Streams.Close();
}

bool CVolatileOnlineCache::Init(uint32 pageSize) { return OpenStreams(pageSize) && CompleteInit(); }

bool CVolatileOnlineCache::OpenStreams(uint32 chunkSize)
{
    const pz::StringW path = GetPath();
    pz::ThreadSyncLock lock(m_Sync);
    return m_Streams.Init(kMaxChunks, chunkSize, path, true);
}

bool CVolatileOnlineCache::CompleteInit()
{
    pz::ThreadSyncLock lock(m_Sync);
    m_Zones.reset(new CQTreeZones());
    // The base initialises with the lock held and the file already open, since it reads the stored
    // info through this class.
    return m_Zones && COnlineCache::Init();
}

pz::StringW CVolatileOnlineCache::GetPath() const
{
    // With no controller the folder part is empty and the path is built from the file name alone.
    CDataProviderController::IDataLocation* location = volatilecache::Location();
    pz::StringW path = location ? location->GetOnlineCacheStoragePath() : pz::StringW();
    const pz::StringW name(pz::StringA::FormatString("prv%u_prm%u.vdb", GetProviderId(), GetParamId()));
    pz::Files::MakePath(path, name.GetString());
    return path;
}

uint32 CVolatileOnlineCache::GetChunkSize() const
{
    pz::ThreadSyncLock lock(m_Sync);
    return m_Streams.IsInit() ? m_Streams.GetChunkSize() : 0;
}

// ---- the file's user header ----

bool CVolatileOnlineCache::SaveHeader(pz::Stream& stream) { return stream.Write(static_cast<unsigned int>(m_Version)); }

bool CVolatileOnlineCache::LoadHeader(pz::Stream& stream)
{
    unsigned int version = 0;
    return stream.Read(version) && version == m_Version;
}

// ---- streams ----

bool CVolatileOnlineCache::LoadStream(uint64 key, pz::BinMem& out, pz::Time& time) const
{
    pz::ThreadSyncLock lock(m_Sync);
    pz::CStreamsCache<unsigned long>::CInputStreamPtr in(m_Streams.CreateInputStream(key));
    // An empty stream counts as missing here, although SaveStream can store one and IsTileCached
    // then reports it with size 0.
    if (!in.get() || in->Size() == 0)
        return false;
    const uint32 size = in->Size();
    if (!out.Open(size, false))
        return false;
    uint32 read = 0;
    // A read may give fewer bytes than asked, so it goes on until the size is reached or nothing
    // more comes.
    while (read < size) {
        const uint32 n = in->Read(const_cast<unsigned char*>(out.GetBuffer()) + read, size - read);
        if (n == 0)
            break;
        read += n;
    }
    out.SeekStart();
    if (read != size)
        return false;
    // Set only on success; GetInfo relies on this to leave the caller's expiry alone.
    time = in->GetTimestamp();
    return true;
}

bool CVolatileOnlineCache::SaveStream(uint64 key, const pz::BinMem& data, const pz::Time& time)
{
    pz::ThreadSyncLock lock(m_Sync);
    pz::CStreamsCache<unsigned long>::COutputStreamPtr out(m_Streams.CreateOutputStream(key, time));
    if (!out.get())
        return false;
    const uint32 size = static_cast<uint32>(data.GetSize());
    // Empty data skips the write but still leaves a stream with its time, so a blank tile is
    // remembered.
    const bool whole = size == 0 || out->Write(data.GetBuffer(), size) == size;
    if (!whole)
        out.Invalidate();
    return whole;
}

// ---- storage ----

bool CVolatileOnlineCache::IsTileCached(TTileId id, uint32& stamp, uint32* size) const
{
    pz::Time time;
    uint32 bytes = 0;
    {
        pz::ThreadSyncLock lock(m_Sync);
        bytes = m_Streams.GetSizeAndStamp(id, time);
    }
    stamp = static_cast<uint32>(time.GetTimestamp());
    // Time zero means not stored, so a tile saved with stamp 0 also reads as missing. The stamp is
    // filled in either way, the size only on success.
    if (time.GetTime() == 0)
        return false;
    if (size)
        *size = bytes;
    return true;
}

bool CVolatileOnlineCache::IsTileZoneCached(TTileId id, uint64& zoneId, uint32& zoneStamp) const
{
    uint32 zoneLevel = 0;
    {
        pz::ThreadSyncLock lock(m_Sync);
        if (!m_Zones)
            return false;
        zoneLevel = m_Zones->ZoneLevel(m_GetLevel(id));
    }
    // The zone is looked up as a stream of the same file, under the id of the tile's ancestor: a
    // level 9 tile asks for its level 7 parent.
    zoneId = m_GetParent(id, zoneLevel);
    return IsTileCached(zoneId, zoneStamp, nullptr);
}

bool CVolatileOnlineCache::IsTileExpected(TTileId id) const
{
    {
        pz::ThreadSyncLock lock(m_Sync);
        if (m_Streams.ExistStream(id))
            return false;
    }
    CDataProviderController::IDataLocation* location = volatilecache::Location();
    return location && location->IsOnline(GetProviderId());
}

bool CVolatileOnlineCache::SaveTile(TTileId id, uint32 stamp, const pz::BinMem& data)
{
    return SaveStream(id, data, volatilecache::FromSeconds(stamp));
}

bool CVolatileOnlineCache::UpdateTileStamp(TTileId id, uint32 stamp)
{
    pz::ThreadSyncLock lock(m_Sync);
    return m_Streams.SetTimestamp(id, volatilecache::FromSeconds(stamp));
}

bool CVolatileOnlineCache::GetTile(TTileId id, uint32 paramId, pz::BinMem& out, bool hashOnly) const
{
    (void)paramId;
    pz::Time time;
    return LoadStream(id, out, time) && stored::ReadTileRecord(out, hashOnly);
}

bool CVolatileOnlineCache::SaveInfo(const pz::BinMem& record)
{
    // Taken before a reopen, whose initialisation reads the (then empty) file's info afresh.
    const pz::Time expiry = GetExpiry();
    // Only while no dataset is known: the reopen discards every stored tile, which later info
    // records must not do.
    if (GetDatasetTimestamp() == 0) {
        uint32 chunkSize = GetRecommendedPageSize(record);
        // The streams cache refuses chunks whose full count would pass its 4 GiB file: the file
        // would be gone and the reopen fail. Such a size is no recommendation.
        if (chunkSize > kMaxChunkSize)
            chunkSize = 0;
        // The limit works out at 65537 bytes, so 65536 is taken and 131072 becomes 0, which keeps
        // the present file.
        if (chunkSize != 0) {
            // Held from close to reopen, so no other thread meets closed streams or a half-made
            // file.
            pz::ThreadSyncLock lock(m_Sync);
            m_Streams.Close();
            pz::Files::DeleteFile(GetPath().GetString());
            if (!OpenStreams(chunkSize) || !CompleteInit())
                return false;
        }
    }
    // Comes after any reopen, as a record written earlier would go with the deleted file.
    return SaveStream(stored::kInfoId, record, expiry);
}

void CVolatileOnlineCache::GetInfo(uint32& timestamp, pz::Time& expiry, bool& hashValidation) const
{
    pz::BinMem record;
    pz::Time time;
    if (!LoadStream(stored::kInfoId, record, time)) {
        // Only the timestamp is reset; expiry and hashValidation keep the caller's values.
        timestamp = 0;
        return;
    }
    expiry = time;
    stored::ReadInfoRecord(record, timestamp, hashValidation);
}

bool CVolatileOnlineCache::GetCustomInfo(pz::BinMem& out) const
{
    pz::Time time;
    return LoadStream(stored::kInfoId, out, time) && ReadCustomInfo(out);
}

pz::pair<uint64, uint64> CVolatileOnlineCache::TrimCache(const char16_t* path, double fraction, uint32 budgetMs)
{
    (void)path;
    (void)fraction;
    (void)budgetMs;
    return pz::pair<uint64, uint64>(0, 0);
}

pz::StringW CVolatileOnlineCache::GetCacheFileType() const { return pz::StringW(); }

int64 CVolatileOnlineCache::GetCacheFileSize(const char16_t* path) const
{
    (void)path;
    // The same answer for any path, this cache's own file included.
    return -1;
}

} // namespace cache
} // namespace dp
