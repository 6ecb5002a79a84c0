#include <DBReader/Storage/Client/StorageClient.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/Storage/Header/QTMapHeader.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>

namespace DBReader {

namespace {

// A record header is read from at most this many bytes.
constexpr uint32 kMaxStoredHeader = 128;

// Change stamps come from one process-wide sequence: a storage made where another was freed
// never shows a stamp of the old one.
uint64 NextChangeStamp()
{
    static std::atomic<uint64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

CDBStorage_Client::CDBStorage_Client(IDBStorageListener* listener)
    : m_DiskCache(*this), m_MainCache(&m_DiskCache), m_AuxCache(&m_DiskCache), m_pListener(listener),
      m_ChangeStamp(NextChangeStamp())
{
}

void CDBStorage_Client::NoteChange()
{
    m_ChangeStamp.store(NextChangeStamp(), std::memory_order_release);
}

CDBStorage_Client::~CDBStorage_Client() = default;

void CDBStorage_Client::Release()
{
    delete this;
}

bool CDBStorage_Client::RegisterWMHeaderSection(CQTMapHeader& header)
{
    TTilesDiskCache* cache = &m_DiskCache;
    return header.RegisterSectionListener(
        CQTMapHeader::eSectionWorldMapTiles,
        CQTMapHeader::TFileHandler([this, cache](pz::shared_ptr<pz::BinFile> file) {
            const bool done = cache->InitWM(file);
            NoteChange();
            return done;
        }));
}

bool CDBStorage_Client::Open(const char16_t* folder, CMapBaseValues* values)
{
    if (!values)
        return false;
    // The downloader reads the zones, the version and the unit under the write lock alone.
    pz::ThreadSyncLock write(*m_DiskCache.GetSync(TTilesDiskCache::eWriteLock));
    pz::ThreadSyncLock lock(m_Sync);
    // Whatever part of the re-opening happens, earlier reads no longer count.
    struct TNote {
        CDBStorage_Client& storage;
        ~TNote() { storage.NoteChange(); }
    } note{*this};
    if (!m_MapList.Reload(values->MAP_VERSION)) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> Loading of the installed map names failed!", "DBReader", PZ_FUNC_NAME);
        return false;
    }
    int levelA = 0, levelB = 0;
    CQTreeZones::GetLevelConfig(values->MAP_DETAILED_LEVEL, values->MAP_ZONE_LEVEL, levelA, levelB);
    // A zone level the zones cannot have would index past the per-level counts.
    if (levelB > 6)
        return false;
    // The table is sized from the map's own counts: a count beyond the zones its level can hold
    // is a damaged map, which would otherwise ask for gigabytes (or wrap the sum to a table too
    // small for the map's zones).
    for (const int level : {0, levelB, levelA})
        if (values->LEVEL_ZONE_COUNT[level] > CQTreeZones::GetLevelTileCount(uint32(level)))
            return false;
    const uint32 capacity = values->LEVEL_ZONE_COUNT[0] + values->LEVEL_ZONE_COUNT[levelB] +
                            values->LEVEL_ZONE_COUNT[levelA] + 500;
    if (!m_DiskCache.Init(folder, capacity, values->MAP_DETAILED_LEVEL, values->MAP_ZONE_LEVEL, values->MAP_VERSION))
        return false;
    m_MainCache.m_Cache.clear();
    m_AuxCache.m_Cache.clear();
    return true;
}

bool CDBStorage_Client::ResizeFileCaches(uint32 mainChunks, uint32 auxChunks)
{
    pz::ThreadSyncLock lock(m_Sync);
    bool result = true;
    m_MainCache.m_nHitCount = m_MainCache.m_nLoadCount = 0;
    if (mainChunks > 0) {
        m_MainCache.m_nChunkSize = kChunkSize;
        result = m_MainCache.m_Cache.resize(mainChunks > 3 ? mainChunks : 3, true, kChunkSize, 0.5f);
    } else {
        m_MainCache.m_Cache.resize(0, true, kChunkSize, 0.5f);
    }
    if (result) {
        m_AuxCache.m_nHitCount = m_AuxCache.m_nLoadCount = 0;
        if (auxChunks > 0) {
            m_AuxCache.m_nChunkSize = kChunkSize;
            result = m_AuxCache.m_Cache.resize(auxChunks > 3 ? auxChunks : 3, true, kChunkSize, 0.5f);
        } else {
            m_AuxCache.m_Cache.resize(0, true, 1, 0.8f);
        }
    }
    const auto kb = [](const TMultiFileCache& cache) {
        return double(cache.m_Cache.m_Index.slot_count() * 16 + cache.m_Cache.m_Chunks.size()) / 1024.0;
    };
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Main cache size: %.2f KB, Aux cache size: %.2f KB", "DBReader", PZ_FUNC_NAME, kb(m_MainCache),
              kb(m_AuxCache));
    return result;
}

uint32 CDBStorage_Client::ReadData(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size, bool mainCache)
{
    pz::ThreadSyncLock lock(m_Sync);
    return (mainCache ? m_MainCache : m_AuxCache).Read(zone, tileIndex, offset, buffer, size);
}

uint32 CDBStorage_Client::ReadDataKeeping(uint32 zone, uint32 tileIndex, uint32 offset, uint8* buffer, uint32 size,
                                          TStorageReadWindow& window)
{
    pz::ThreadSyncLock lock(m_Sync);
    const uint32 count = m_MainCache.Read(zone, tileIndex, offset, buffer, size, window.m_Chunk);
    window.m_pCache = window.m_Chunk.m_pNode ? &m_MainCache : nullptr;
    if (!window.m_pCache)
        return count;
    window.m_nZone = zone;
    window.m_nTileIndex = tileIndex;
    window.m_pStamp = &m_ChangeStamp;
    window.m_nStamp = m_ChangeStamp.load(std::memory_order_acquire);
    // A location read names its region file directly: no tile lookup, no open check, and the
    // last read location stays as the last tile read left it.
    const bool tileRead = zone != GetExtendedZoneId();
    window.m_pLastLocation = tileRead ? m_DiskCache.LastReadLocationSlot() : nullptr;
    window.m_nLastLocation = m_DiskCache.GetLastReadLocation();
    window.m_pOpenFile = tileRead ? window.m_Chunk.m_pFile : nullptr;
    return count;
}

pz::BinFile* CDBStorage_Client::GetStream(uint32 zone, uint32 tileIndex, uint32& offset)
{
    uint32 location = 0, fileSize = 0;
    return m_DiskCache.GetTileDataInfo(zone, tileIndex, offset, location, fileSize);
}

bool CDBStorage_Client::IsTileCached(uint32 tile)
{
    pz::ThreadSyncLock lock(m_Sync);
    uint32 index = 0;
    const uint32 zone = m_DiskCache.m_QTZone.GetZoneId(tile, &index);
    return index != ~0u && m_DiskCache.GetDataOffset(zone, index, nullptr) != -1;
}

TDataLocation CDBStorage_Client::CategoryOf(uint32 location)
{
    if (location == TTilesDiskCache::kZoneFileLocation)
        return eLocationOnlineCache;
    if (location == TTilesDiskCache::kWorldMapLocation)
        return eLocationWorldMap;
    return eLocationRegionMap;
}

TDataLocation CDBStorage_Client::GetLastReadLocation() const
{
    return CategoryOf(m_DiskCache.GetLastReadLocation());
}

TDataLocation CDBStorage_Client::GetTileLocation(uint32 tile)
{
    pz::ThreadSyncLock lock(m_Sync);
    if (!IsTileCached(tile))
        return eLocationNone;
    return GetLastReadLocation();
}

void CDBStorage_Client::GetTileRegions(uint32 tile, pz::vector<uint32>& regions)
{
    pz::ThreadSyncLock lock(m_Sync);
    const CQTreeZones& zones = m_DiskCache.m_QTZone;
    uint32 column = 0, row = 0, level = 0;
    zones.UnbuildID(tile, column, row, level);
    const uint32 bandB = zones.GetBand(1).m_nZoneLevel;
    const uint32 zoneLevel = level >= 6 ? 6 : level >= bandB ? bandB : 0;
    if (level < zoneLevel || level > qttools::TTileIdOps::MaxLevel)
        return;
    const uint32 d = level - zoneLevel;
    const uint32 zone = zones.BuildID(column >> d, row >> d, zoneLevel);
    for (uint32 r = 0; r < m_MapList.GetRegionCount(); ++r) {
        CInstalledMapsList::TRegion* region = m_MapList.GetRegion(r);
        pz::vector<CInstalledMapsList::TRegZoneOffset> offsets;
        if (!m_MapList.GetRegZoneOffsets(region, offsets))
            continue;
        for (const CInstalledMapsList::TRegZoneOffset& each : offsets)
            if (each.m_ZoneId == zone)
                regions.push_back(region->m_RegionId);
    }
}

void CDBStorage_Client::GetOnlineStorageFileName(uint32 zone, pz::StringW& name) const
{
    m_DiskCache.GetFileName(zone, name);
}

int64 CDBStorage_Client::GetStorageTotalSize() const
{
    // Unsigned: a region above 2 GiB counts as what it is.
    uint64 total = 0;
    for (uint32 r = 0; r < m_MapList.GetRegionCount(); ++r)
        total += m_MapList.GetRegion(r)->m_FileSize;
    return int64(total);
}

bool CDBStorage_Client::DeleteStorageData()
{
    pz::ThreadSyncLock write(*m_DiskCache.GetSync(TTilesDiskCache::eWriteLock));
    pz::ThreadSyncLock lock(m_Sync);
    m_MapList.DeleteAllRegions();
    const bool cleared = m_DiskCache.ClearMapData();
    NoteChange();
    return cleared;
}

bool CDBStorage_Client::DeleteStorageDataMap(uint32 mapId)
{
    // Readers walk the region list under the storage lock; the locks in the order of every change.
    pz::ThreadSyncLock write(*m_DiskCache.GetSync(TTilesDiskCache::eWriteLock));
    pz::ThreadSyncLock lock(m_Sync);
    const bool deleted = m_MapList.DeleteRegion(mapId);
    NoteChange();
    return deleted;
}

bool CDBStorage_Client::CleanUpOnlineStorage(const char16_t* path, bool& isCacheFile)
{
    const bool cleaned = m_DiskCache.CleanUpStorage(path, isCacheFile);
    NoteChange();
    return cleaned;
}

bool CDBStorage_Client::ClearZoneFiles()
{
    pz::ThreadSyncLock write(*m_DiskCache.GetSync(TTilesDiskCache::eWriteLock));
    pz::ThreadSyncLock lock(m_Sync);
    if (m_DiskCache.m_Path.IsEmpty())
        return false;
    m_DiskCache.ClearMapData();
    // The chunks of the deleted files must not be served.
    m_MainCache.m_Cache.clear();
    m_AuxCache.m_Cache.clear();
    NoteChange();
    return true;
}

bool CDBStorage_Client::UpdateLmkInfo(pz::Stream& stream, uint32 tile, uint32 relOffset, uint32 size)
{
    uint8 bytes[kMaxStoredHeader];
    const unsigned long got = stream.Read(bytes, kMaxStoredHeader);
    if (got == 0)
        return false;
    TTileData header = TTileData();
    header.m_uiID = tile;
    if (!CDBReader::ReadTileHeader(header, bytes, uint32(got), true, false))
        return false;
    // Without the section nothing would reference new data: no success for that. An empty update
    // brings none, and the record already says the tile has no buildings: nothing to patch.
    if (!header.HasSection(eTileSectionBuildings))
        return size == 0;
    // The first section starts where the header ends.
    const uint32 length = header.m_SectionOffset[eTileSectionNames];
    header.m_SectionOffset[eTileSectionBuildings] = relOffset;
    header.m_SectionSize[eTileSectionBuildings] = size;
    uint8 encoded[kMaxStoredHeader];
    pz::BinMem out(encoded, kMaxStoredHeader, true);
    if (!CDBReader::WriteTileHeader(header, out) || uint32(out.Tell()) != length)
        return false;
    const long at = stream.Tell();
    return at >= long(got) && stream.Seek(at - long(got), pz::Stream::eSeekStart) && stream.Write(encoded, length) == length;
}

void CDBStorage_Client::UpdateFileCaches(uint32 zone, uint32 offset, uint32 size)
{
    const uint64 end = uint64(offset) + size;
    const uint32 to = end > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32(end);
    m_MainCache.Invalidate(zone, TTilesDiskCache::kZoneFileLocation, offset, to);
    m_AuxCache.Invalidate(zone, TTilesDiskCache::kZoneFileLocation, offset, to);
    NoteChange();
}

} // namespace DBReader
