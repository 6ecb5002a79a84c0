// The tile disk cache: zone records, external sources, location tables and lookups.
#include <DBReader/Storage/Client/StorageClient.h>
#include <DBReader/Storage/Client/TilesDiskCache.h>

#include "DiskCacheErrors.h"

#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/VarInt.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cstring>

namespace DBReader {

namespace {

// Zero means no override: Init then asks the platform for the storage unit. The value is shared by
// the whole process and Init alone reads it, so a new one takes effect at the next Init.
uint32 g_uiUnitOverride = 0;

// Reads the bytes of a zone index that one read brought in, and nothing past them.
class TIndexCursor {
public:
    TIndexCursor(const uint8* data, uint32 size) : m_pData(data), m_nSize(size) {}
    // ReadVarInt_Unsigned is given this cursor in place of a file. False at the end makes a size
    // that was cut off fail, so leftovers of an earlier read in the shared buffer are not decoded.
    bool Read(unsigned char& byte)
    {
        if (m_nPos >= m_nSize)
            return false;
        byte = m_pData[m_nPos++];
        return true;
    }
    // The number of bytes used so far; ParseZoneIndex needs it to find where the tile data starts
    // behind the sizes.
    uint32 Tell() const { return m_nPos; }

private:
    // Borrowed, not owned: the buffer must stay in place while the cursor is used.
    const uint8* m_pData;
    uint32 m_nSize;
    uint32 m_nPos = 0;
};

// Decimal digits of [from, to) into value; false for none, another character or more than 32 bits.
bool ParseDecimal(const char16_t* from, const char16_t* to, uint32& value)
{
    if (from >= to)
        return false;
    // The sum is 64 bits wide and checked after each digit, so it cannot wrap: 4294967295 is
    // accepted, 4294967296 is refused at its last digit.
    uint64 v = 0;
    for (const char16_t* p = from; p < to; ++p) {
        if (*p < u'0' || *p > u'9')
            return false;
        v = v * 10 + uint32(*p - u'0');
        if (v > 0xFFFFFFFFu)
            return false;
    }
    value = uint32(v);
    return true;
}

// Only a is folded, and only its ASCII capitals, so b must be given in lower case. The caller
// makes sure that n characters can be read from both.
bool SameNoCase(const char16_t* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        char16_t c = a[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != char16_t(b[i]))
            return false;
    }
    return true;
}

} // namespace

// ---- Read slots ----

bool TTilesDiskCache::TZoneList_Read::Resize(uint32 count)
{
    // The list only grows; a smaller count leaves the slots as they are and succeeds.
    if (m_Slots.size() >= count)
        return true;
    m_Slots.resize(count);
    if (m_Slots.size() != count) {
        // The failure is reported by the return value, so the allocator's flag is cleared for
        // whoever checks it next.
        m_Slots.get_allocator().set_alloc_failed(false);
        return false;
    }
    return true;
}

// Picks the slot with the smallest use stamp, the lowest index winning a tie; null means there are
// no slots. The file is closed here, but the table and the link to the old zone's record are left
// for GetZoneStream to replace.
TZoneData* TTilesDiskCache::TZoneList_Read::TakeLRU()
{
    TZoneData* best = nullptr;
    for (std::size_t i = 0; i < m_Slots.size(); ++i)
        if (!best || m_Slots[i].m_uiLastUse < best->m_uiLastUse)
            best = &m_Slots[i];
    if (best) {
        best->m_File.Close();
        best->m_uiFileSize = 0;
    }
    return best;
}

// Closes the zone files but keeps the tables and their links to the records. An entry that points
// into a zone file then yields a closed stream, which GetTileDataInfo refuses.
void TTilesDiskCache::TZoneList_Read::CloseFiles()
{
    for (std::size_t i = 0; i < m_Slots.size(); ++i)
        m_Slots[i].m_File.Close();
}

// ---- Lifecycle ----

TTilesDiskCache::TTilesDiskCache(CDBStorage_Client& client) : TZoneCacheDB(this), m_Client(client) {}

TTilesDiskCache::~TTilesDiskCache()
{
    // NewTileFinished posts its notification pass with this object as the key; a pass still
    // pending would otherwise run on a destroyed cache.
    pz::EmulTimer::CancelSingleShot(static_cast<const void*>(this));
    // The observer answers while the zone table still holds zones.
    Close(true);
    CloseCache();
    m_Writers.clear();
}

void TTilesDiskCache::SetStorageUnitSize(uint32 unit)
{
    g_uiUnitOverride = unit;
}

// The write lock guards the writers, the notify lock guards m_Updates and m_bOutOfSpace. Where
// locks nest, the order is write lock, storage lock, notify lock; taking them the other way round
// can deadlock with a commit in NewTileData.
pz::ThreadSync* TTilesDiskCache::GetSync(int index) const
{
    return index == eWriteLock || index == eNotifyLock ? &m_Sync[index] : nullptr;
}

// The file must arrive positioned at the start of its zone section, because the current position
// is remembered and LoadExternalZones seeks back to it. A null file is accepted here and leaves
// both figures at zero, but LoadExternalZones then fails.
bool TTilesDiskCache::InitWM(pz::shared_ptr<pz::BinFile> file)
{
    m_pWorldMap = file;
    m_uiWorldMapSize = m_pWorldMap ? uint32(m_pWorldMap->GetSize()) : 0;
    m_uiZoneSectionPos = m_pWorldMap ? uint32(m_pWorldMap->Tell()) : 0;
    return true;
}

bool TTilesDiskCache::Init(const char16_t* folder, uint32 capacity, uint32 detailedLevel, uint32 zoneLevel,
                           uint32 mapVersion)
{
    if (!m_QTZone.Init(int(detailedLevel), int(zoneLevel)))
        return false;
    m_uiMapVersion = mapVersion;
    m_uiUnitSize = g_uiUnitOverride ? g_uiUnitOverride : uint32(pz::System::GetStorageUnitSize());
    // When the cache is already open, the folder and capacity arguments are not used; the levels,
    // map version and unit above are still replaced.
    if (!m_bOpen) {
        // No folder is no folder: the cache would work in "/" and its scan delete what is there.
        const pz::StringW path(folder && *folder ? folder : m_Path.GetString());
        if (path.IsEmpty() || !Create(path.GetString(), capacity, false))
            return false;
    }
    if (!Open())
        return false;
    m_uiLastReadLocation = 0xFFFFFFFFu;
    // Memos point straight at values inside the zone cache, so none may be carried over from
    // before the open.
    m_LastZones[0] = m_LastZones[1] = TMemo();
    if (m_ReadSlots.Count() <= 1 && !m_ReadSlots.Resize(kReadSlots))
        return false;
    // Each table is sized for the largest zone, so any slot can serve a zone of any level without
    // a new allocation.
    const uint32 entries = m_QTZone.GetMaxTileCount();
    for (uint32 i = 0; i < m_ReadSlots.Count(); ++i) {
        TZoneData& slot = m_ReadSlots.Slot(i);
        slot.Reset();
        if (slot.m_pTable && slot.m_uiTableSize >= entries)
            continue;
        pzDeleteArray(slot.m_pTable);
        // Set to zero before the allocation, so a failure leaves a slot with no table and a size
        // that says so.
        slot.m_uiTableSize = 0;
        pz::MemMgr* mem = pz::MemMgr::Instance();
        slot.m_pTable = mem ? static_cast<TZoneData::TLocation*>(mem->Malloc(entries * sizeof(TZoneData::TLocation))) : nullptr;
        if (!slot.m_pTable)
            return false;
        slot.m_uiTableSize = entries;
        for (uint32 e = 0; e < entries; ++e)
            slot.m_pTable[e] = {0, kZoneFileLocation};
    }
    {
        pz::ThreadSafeSection<pz::ThreadSync>::PSync notify(this, eNotifyLock);
        m_Updates.reserve(10);
        m_bOutOfSpace = false;
    }
    pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Online map cache memory size: %d", "DBReader", PZ_FUNC_NAME, int(GetUsedMemSize()));
    return true;
}

// ---- Zone cache observer ----

bool TTilesDiskCache::AddSource(uint32 zone, uint32 offset, uint32 location, pz::deque<TZoneDataLocation_>& sources)
{
    TCache::iterator it = nullptr;
    // False with an iterator means a new entry was made and still lacks its record; false without
    // one means the cache is full.
    if (!m_Cache.cache(zone, it, true)) {
        if (!it) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
                .LogA("<%s><%s> Offboard tiles cache full !", "DBReader", PZ_FUNC_NAME);
            return false;
        }
        if (!ZoneCached(zone, it->m_Value)) {
            m_Cache.erase(it);
            return false;
        }
        // ZoneCached marks a new record as having a zone file. This zone is known from an external
        // source so far, so the mark is taken back and GetZoneStream will not try to open a file
        // for it.
        it->m_Value.m_pPtr->m_bOnDisk = false;
    }
    TZoneInfo* record = it->m_Value.m_pPtr;
    const std::size_t before = sources.size();
    TZoneDataLocation_ source;
    source.m_uiOffset = offset;
    source.m_uiLocation = location;
    // Each new source goes to the front of the zone's chain, so the source added last is read
    // first.
    source.m_pNext = record->m_pLocations;
    sources.push_back(source);
    // A failed push shows only in the unchanged size; without this check the record would be
    // linked to some other zone's source.
    if (sources.size() == before)
        return false;
    record->m_pLocations = &sources.back();
    ++record->m_uiLocationCount;
    return true;
}

// Works in two steps. Sources are first gathered in a local deque and chained per zone, since a
// zone may turn up in several regions and in the world map. They are then copied into one owned
// array in which each zone's sources lie side by side, and the records are pointed there.
bool TTilesDiskCache::LoadExternalZones()
{
    pz::deque<TZoneDataLocation_> sources;
    CInstalledMapsList& maps = m_Client.m_MapList;
    for (uint32 r = 0; r < maps.GetRegionCount(); ++r) {
        CInstalledMapsList::TRegion* region = maps.GetRegion(r);
        pz::vector<CInstalledMapsList::TRegZoneOffset> offsets;
        if (!region || !maps.GetRegZoneOffsets(region, offsets))
            return false;
        for (const CInstalledMapsList::TRegZoneOffset& each : offsets)
            if (!AddSource(each.m_ZoneId, each.m_Offset, r, sources))
                return false;
    }

    pz::BinFile* world = m_pWorldMap.get();
    if (!world || !world->Seek(long(m_uiZoneSectionPos), pz::Stream::eSeekStart))
        return false;
    uint32 count = 0;
    if (!pz::ReadVarInt_Unsigned(*world, count))
        return false;
    // Every pair takes two bytes at least: a count the file cannot hold is refused unread.
    const uint64 left = m_uiWorldMapSize > m_uiZoneSectionPos ? m_uiWorldMapSize - m_uiZoneSectionPos : 0;
    if (uint64(count) * 2 > left)
        return false;
    // Sources before this index come from regions and already hold file positions. Those from here
    // on hold a block size, which the loop below turns into a position.
    const std::size_t firstWorld = sources.size();
    for (uint32 i = 0; i < count; ++i) {
        uint32 zone = 0, blockSize = 0;
        if (!pz::ReadVarInt_Unsigned(*world, zone) || !pz::ReadVarInt_Unsigned(*world, blockSize) ||
            !AddSource(zone, blockSize, kWorldMapLocation, sources))
            return false;
    }
    const long blocks = world->Tell();
    if (blocks < 0)
        return false;
    // Blocks follow the list directly, in list order. With the list ending at 1000 and sizes of
    // 300 and 50, the blocks start at 1000 and 1300. The sum is 64-bit so that a start past 4 GiB
    // is noticed instead of wrapping.
    uint64 at = uint64(blocks);
    for (std::size_t k = firstWorld; k < sources.size(); ++k) {
        const uint32 size = sources[k].m_uiOffset;
        if (at > 0xFFFFFFFFu)
            return false;
        sources[k].m_uiOffset = uint32(at);
        at += size;
    }

    // One array, zone after zone; a zone's chain runs from its last source back to its first,
    // which is the reading order: the world map, then the regions from the highest index down.
    pzDeleteArray(m_pExternalLocations);
    m_pExternalLocations = nullptr;
    m_nExternalLocations = 0;
    if (sources.empty())
        return true;
    pz::MemMgr* mem = pz::MemMgr::Instance();
    m_pExternalLocations =
        mem ? static_cast<TZoneDataLocation_*>(mem->Malloc((unsigned long)(sources.size() * sizeof(TZoneDataLocation_)))) : nullptr;
    if (!m_pExternalLocations)
        return false;
    m_nExternalLocations = sources.size();
    uint64 next = 0;
    // With the world map and regions 0 and 2 as sources of a zone, its run in the array is world
    // map, 2, 0, and its count is 3.
    for (std::size_t z = 0; z < m_Zones.size(); ++z) {
        TZoneInfo& record = m_Zones[z];
        TZoneDataLocation_* first = m_pExternalLocations + next;
        for (const TZoneDataLocation_* s = record.m_pLocations; s; s = s->m_pNext) {
            TZoneDataLocation_& out = m_pExternalLocations[next++];
            out.m_uiOffset = s->m_uiOffset;
            out.m_uiLocation = s->m_uiLocation;
            // The old links point into the local deque, which is gone after the return. From here
            // on a zone's sources are found by index, from 0 up to m_uiLocationCount.
            out.m_pNext = nullptr;
        }
        record.m_pLocations = record.m_uiLocationCount ? first : nullptr;
    }
    return true;
}

bool TTilesDiskCache::ZoneCached(const uint32&, TZoneInfoPtr& ZoneRef)
{
    PZ_ASSERT(ZoneRef.m_pPtr == nullptr);
    const std::size_t before = m_Zones.size();
    m_Zones.push_back(TZoneInfo());
    if (m_Zones.size() == before) {
        m_Zones.get_allocator().set_alloc_failed(false);
        return false;
    }
    // The cache entry keeps a bare pointer to the record, so records must not move while m_Zones
    // grows.
    ZoneRef.m_pPtr = &m_Zones.back();
    ZoneRef.m_pPtr->m_bOnDisk = true;
    return true;
}

// The flag is what lets GetZoneStream open the zone file once the external sources leave tiles
// unfound.
void TTilesDiskCache::ZoneLoaded(const uint32&, TZoneInfoPtr& ref)
{
    if (ref.m_pPtr)
        ref.m_pPtr->m_bOnDisk = true;
}

void TTilesDiskCache::CloseCache()
{
    // Slots are linked with the records, so they are reset before the records are cleared.
    for (uint32 i = 0; i < m_ReadSlots.Count(); ++i) {
        TZoneData& slot = m_ReadSlots.Slot(i);
        slot.Reset();
        m_ReadSlots.SetLRU(&slot);
    }
    m_Zones.clear();
    pzDeleteArray(m_pExternalLocations);
    m_pExternalLocations = nullptr;
    m_nExternalLocations = 0;
    m_LastZones[0] = m_LastZones[1] = TMemo();
}

// Hands a zone's slot back as the next one to be reused. The zone itself stays known, and its next
// GetZoneStream builds the table anew; that is how a failed load is undone and how a freshly
// written tile becomes visible.
void TTilesDiskCache::ReleaseSlot(TZoneInfo* record)
{
    if (!record || !record->m_pData)
        return;
    TZoneData* slot = record->m_pData;
    slot->Reset();
    m_ReadSlots.SetLRU(slot);
    record->m_pData = nullptr;
}

// Only the entry's pointer is cleared; the record itself stays in m_Zones until CloseCache.
void TTilesDiskCache::FreeZoneData(TZoneInfoPtr& ref)
{
    if (!ref.m_pPtr)
        return;
    ReleaseSlot(ref.m_pPtr);
    ref.m_pPtr = nullptr;
}

void TTilesDiskCache::GetFileName(const uint32& zone, pz::StringWBase& name) const
{
    // The folder is put in front without a separator, so m_Path must end with a slash. Map version
    // 5 and zone 77 give WM_5_77.dat1. ParseZoneFileName takes this form apart and must change
    // together with it.
    name.Format_(u"%sWM_%u_%u.%s", m_Path.GetString(), m_uiMapVersion, zone, u"dat1");
}

bool TTilesDiskCache::ParseZoneFileName(const char16_t* path, uint32 mapVersion, uint32& zone)
{
    if (!path)
        return false;
    const char16_t* slash = nullptr;
    const char16_t* type = nullptr;
    const char16_t* end = path;
    for (; *end; ++end)
        if (*end == u'/')
            slash = end;
    // Keeps the last match, in either case of letters; the length condition keeps the comparison
    // inside the string.
    for (const char16_t* p = path; end - p >= 5; ++p)
        if (SameNoCase(p, ".dat1", 5))
            type = p;
    // Four characters, the slash and the prefix of three, must fit before the extension. An
    // extension that lies in a folder name before the last slash gives a negative distance and is
    // refused as well.
    if (!slash || !type || type - slash < 4)
        return false;
    const char16_t* versionStart = slash + 4;
    const char16_t* underscore = versionStart;
    while (underscore < type && *underscore != u'_')
        ++underscore;
    uint32 version = 0;
    // A file written for another map version is not taken for a zone of this one, even if its zone
    // number is valid.
    if (underscore >= type || !ParseDecimal(versionStart, underscore, version) || version != mapVersion)
        return false;
    const char16_t* zoneStart = underscore + 1;
    const char16_t* dot = zoneStart;
    while (*dot && *dot != u'.')
        ++dot;
    return ParseDecimal(zoneStart, dot, zone);
}

bool TTilesDiskCache::GetZoneId(const char16_t* path, uint32& zone) const
{
    return ParseZoneFileName(path, m_uiMapVersion, zone);
}

void TTilesDiskCache::RemoveZone(const uint32& zone)
{
    pz::StringW name;
    GetFileName(zone, name);
    // The length gives the range to drop from the auxiliary cache. A missing or empty file has
    // nothing to drop, yet the change is still noted and the listener still told.
    const int64 length = pz::Files::GetFileLength(name.GetString());
    // The auxiliary cache only ever holds zone indexes of the map files.
    if (length > 0)
        m_Client.m_MainCache.FileDelete(zone, kZoneFileLocation, uint32(length > 0xFFFFFFFFll ? 0xFFFFFFFFll : length));
    m_Client.NoteChange();
    if (m_Client.m_pListener)
        m_Client.m_pListener->ZoneDeleted(zone);
}

// ---- Lookups ----

TZoneInfoPtr* TTilesDiskCache::FindZone(uint32 zone, bool touch)
{
    // The result points into the cache itself and lasts only as long as the entry does.
    TCache::iterator it = m_Cache.get(zone, touch);
    return it ? &it->m_Value : nullptr;
}

// Has to run before the zone's entry is erased, as a memo would go on pointing at the erased
// value.
void TTilesDiskCache::ForgetMemo(uint32 zone)
{
    for (TMemo& memo : m_LastZones)
        if (memo.m_uiZone == zone)
            memo = TMemo();
}

bool TTilesDiskCache::IsEmpty() const
{
    CDBStorage_Client& client = m_Client;
    client.LockStorage();
    bool empty = true;
    if (m_Cache.SlotCount() != 0)
        for (std::size_t i = 0; i < m_Cache.m_Chunks.size() && empty; ++i) {
            const auto& slot = m_Cache.m_Chunks.data()[i];
            // Zones that are known only from the world map or a region do not count: the cache is
            // empty when no entry is marked as having a zone file.
            if (slot.m_Slot >= 0 && slot.m_Value.m_pPtr && slot.m_Value.m_pPtr->m_bOnDisk)
                empty = false;
        }
    client.UnlockStorage();
    return empty;
}

uint32 TTilesDiskCache::GetUsedMemSize()
{
    // Summed in 64 bits and capped at the return, so a huge total reads as the largest 32-bit
    // value and not as a small one.
    uint64 bytes = m_Cache.BucketCount() * 16 + m_Cache.SlotCount() * sizeof(TCache::_chunk_data);
    bytes += m_Writers.size() * kWriterBlockSize + 560;
    bytes += m_Zones.size() * sizeof(TZoneInfo);
    for (uint32 i = 0; i < m_ReadSlots.Count(); ++i)
        bytes += sizeof(TZoneData) + uint64(m_ReadSlots.Slot(i).m_uiTableSize) * sizeof(TZoneData::TLocation);
    bytes += m_Updates.capacity() * sizeof(TUpdZone);
    bytes += m_nExternalLocations * sizeof(TZoneDataLocation_);
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32(bytes);
}

int32 TTilesDiskCache::GetDataOffset(uint32 zone, uint32 tileIndex, uint32* location)
{
    TZoneInfoPtr* ref = FindZone(zone, true);
    // A stream in return proves that the slot is loaded and that the index lies within its table,
    // which the next lines rely on.
    if (!ref || !GetZoneStream(zone, *ref, tileIndex))
        return -1;
    const TZoneData::TLocation& entry = ref->m_pPtr->m_pData->m_pTable[tileIndex];
    if (location)
        *location = entry.m_uiLocation;
    return int32(entry.m_uiOffset);
}

// Looks only at a table already in memory and never loads one, so -1 can mean that the zone is not
// loaded as well as that the tile is absent.
int32 TTilesDiskCache::GetDataOffset(uint32 tileIndex, const TZoneInfoPtr& ref) const
{
    const TZoneData* slot = ref.m_pPtr ? ref.m_pPtr->m_pData : nullptr;
    if (!slot || tileIndex >= slot->m_uiTableSize || slot->m_pTable[tileIndex].m_uiOffset == 0)
        return -1;
    return int32(slot->m_pTable[tileIndex].m_uiOffset);
}

pz::BinFile* TTilesDiskCache::GetTileDataInfo(uint32 zone, uint32 tileIndex, uint32& offset, uint32& location,
                                              uint32& fileSize)
{
    TZoneInfoPtr* ref = nullptr;
    // The pointer is tested too, because an empty memo also carries some zone value. The two memos
    // hold the zones used last, the latest in front, and spare the cache lookup when reads
    // alternate between two zones.
    if (m_LastZones[0].m_uiZone == zone && m_LastZones[0].m_pRef) {
        ref = m_LastZones[0].m_pRef;
    } else if (m_LastZones[1].m_uiZone == zone && m_LastZones[1].m_pRef) {
        const TMemo first = m_LastZones[0];
        m_LastZones[0] = m_LastZones[1];
        m_LastZones[1] = first;
        ref = m_LastZones[0].m_pRef;
    } else {
        ref = FindZone(zone, true);
        if (!ref)
            return nullptr;
        m_LastZones[1] = m_LastZones[0];
        m_LastZones[0].m_uiZone = zone;
        m_LastZones[0].m_pRef = ref;
    }
    // Runs on a memo hit too: the zone's slot may have gone to another zone since, and its use
    // stamp has to be renewed.
    pz::BinFile* stream = GetZoneStream(zone, *ref, tileIndex);
    if (!stream || !stream->IsOpen())
        return nullptr;
    const TZoneData* slot = ref->m_pPtr->m_pData;
    const TZoneData::TLocation& entry = slot->m_pTable[tileIndex];
    // A start that would pass 4 GiB is no position in any of the files.
    if (entry.m_uiOffset == 0 || entry.m_uiOffset == 0xFFFFFFFFu || uint64(offset) + entry.m_uiOffset > 0xFFFFFFFFu)
        return nullptr;
    // The offset comes in relative to the tile's start and goes out as a position in the file: 16
    // into a tile that starts at 4096 becomes 4112. The outputs mean something only when a stream
    // is returned.
    offset += entry.m_uiOffset;
    location = entry.m_uiLocation;
    if (location == kZoneFileLocation) {
        fileSize = slot->m_uiFileSize;
    } else if (location == kWorldMapLocation) {
        fileSize = m_uiWorldMapSize;
    } else if (CInstalledMapsList::TRegion* region = m_Client.m_MapList.GetRegion(location)) {
        fileSize = region->m_FileSize;
    } else {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> GetTileDataInfo() - region index invalid: zone(%d), tile_idx(%d), reg_idx(%d)", "DBReader",
                  PZ_FUNC_NAME, int(zone), int(tileIndex), int(location));
        PZ_ASSERT(false);
        return nullptr;
    }
    return stream;
}

bool TTilesDiskCache::ParseZoneIndex(const uint8* data, uint32 got, uint32 tileCount, uint32 indexOffset, uint32 location,
                                     TZoneData::TLocation* table, bool& complete)
{
    // An index is a bitmap with one bit per tile, lowest bit first, then a variable-length size
    // for each set bit, then the tile data in the same order. Ten tiles need two bitmap bytes.
    const uint32 bitBytes = tileCount ? ((tileCount - 1) >> 3) + 1 : 0;
    if (!data || got < bitBytes) {
        SetDiskCacheError(pz::Exception::eFileRead, 4);
        return false;
    }
    TIndexCursor sizes(data + bitBytes, got - bitBytes);
    // Stays true only if each tile is in this index or was found in an earlier source;
    // GetZoneStream then skips the remaining sources and the zone file. A tile present in both
    // takes its place from this source, as the entry is overwritten.
    complete = true;
    for (uint32 i = 0; i < tileCount; ++i) {
        if (data[i >> 3] & (1u << (i & 7))) {
            uint32 size = 0;
            if (!pz::ReadVarInt_Unsigned(sizes, size)) {
                SetDiskCacheError(pz::Exception::eFileRead, 4);
                return false;
            }
            // The size waits in the offset until the second pass.
            table[i] = {size, location};
        } else if (table[i].m_uiOffset == 0) {
            complete = false;
        }
    }
    // The data starts after the last size, which is known only once all sizes are read; hence two
    // passes. For an index at 1000 with a two-byte bitmap, three bytes of sizes and tiles 0 and 2
    // of 300 and 40 bytes, tile 0 starts at 1005 and tile 2 at 1305.
    uint64 base = uint64(indexOffset) + bitBytes + sizes.Tell();
    for (uint32 i = 0; i < tileCount; ++i) {
        // Tiles without a bit here may hold finished positions from an earlier source, which must
        // not be treated as sizes.
        if (!(data[i >> 3] & (1u << (i & 7))))
            continue;
        // Bit 31 is a mark of the writer's, not part of the size.
        const uint32 size = table[i].m_uiOffset & 0x7FFFFFFFu;
        if (base > 0xFFFFFFFFu) {
            SetDiskCacheError(pz::Exception::eFileRead, 4);
            return false;
        }
        table[i].m_uiOffset = uint32(base);
        base += size;
    }
    return true;
}

bool TTilesDiskCache::ApplySource(const TZoneDataLocation_& source, TZoneData& slot, uint32 tileCount, bool& complete)
{
    uint8* buffer = m_IndexBuffer.GetBuffer();
    const uint32 room = uint32(m_IndexBuffer.GetSize());
    m_Client.LockStorage();
    // Asks for the most an index may need. Fewer bytes can come back, so the parser is given the
    // count actually read and not the buffer's size.
    const uint32 got = m_Client.ReadData(m_Client.GetExtendedZoneId(), source.m_uiLocation, source.m_uiOffset, buffer, room, false);
    m_Client.UnlockStorage();
    if (got == 0) {
        SetDiskCacheError(pz::Exception::eFileRead, 3);
        return false;
    }
    return ParseZoneIndex(buffer, got, tileCount, source.m_uiOffset, source.m_uiLocation, slot.m_pTable, complete);
}

bool TTilesDiskCache::ApplyZoneFile(const uint32& zone, TZoneData& slot, uint32 tileCount)
{
    pz::StringW name;
    GetFileName(zone, name);
    // The file stays open in the slot after the table is read, since tile reads use this same
    // stream.
    if (!slot.m_File.Open(name.GetString(), pz::BinFile::eRead)) {
        SetDiskCacheError(pz::Exception::eFileOpenClose, 5);
        return false;
    }
    uint8* values = m_IndexBuffer.GetBuffer();
    const unsigned long want = 4ul * tileCount;
    if (slot.m_File.Read(values, want) != want) {
        SetDiskCacheError(pz::Exception::eFileRead, 6);
        return false;
    }
    const long size = slot.m_File.SeekEnd() ? slot.m_File.Tell() : -1;
    if (size <= 0) {
        SetDiskCacheError(pz::Exception::eFileOpenClose, 7);
        return false;
    }
    slot.m_uiFileSize = uint64(size) > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32(size);
    TZoneData::TLocation* table = slot.m_pTable;
    for (uint32 i = 0; i < tileCount; ++i) {
        const uint8* p = values + 4 * i;
        // Put together byte by byte, lowest first, so the result does not depend on the machine:
        // 00 10 00 00 is 4096.
        const uint32 at = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
        // The zone file fills gaps only: a tile found in an external source keeps that place. Zero
        // in the file means the tile is not stored.
        if (table[i].m_uiOffset == 0 && at != 0)
            table[i] = {at, kZoneFileLocation};
    }
    return true;
}

// Makes sure the zone's table is in a slot, then picks the file that holds the tile. A loaded zone
// only has its slot renewed; otherwise the least recently used slot is taken over and filled from
// the external sources, then from the zone file. Null means a failed load or an absent tile.
pz::BinFile* TTilesDiskCache::GetZoneStream(const uint32& zone, TZoneInfoPtr& ZoneRef, const uint32& tileIndex)
{
    TZoneInfo* record = ZoneRef.m_pPtr;
    if (!record)
        return nullptr;
    TZoneData* pZoneData = record->m_pData;
    if (pZoneData) {
        PZ_ASSERT(pZoneData->m_pEntry == ZoneRef.m_pPtr);
        m_ReadSlots.SetMRU(pZoneData);
    } else {
        pZoneData = m_ReadSlots.TakeLRU();
        bool loaded = pZoneData != nullptr;
        if (!loaded) {
            SetDiskCacheError(pz::Exception::eAllocMemory, 1);
        } else {
            // The zone that loses this slot must forget it, or its next lookup would read another
            // zone's table as its own.
            if (pZoneData->m_pEntry)
                pZoneData->m_pEntry->m_pData = nullptr;
            pZoneData->m_pEntry = record;
            // Linked before anything is loaded, so that ReleaseSlot can undo the takeover if a
            // later step fails.
            record->m_pData = pZoneData;
            m_ReadSlots.SetMRU(pZoneData);
            const uint32 tileCount = m_QTZone.GetZoneTileCount(m_QTZone.GetLevel(zone));
            if (!pZoneData->m_pTable || pZoneData->m_uiTableSize < tileCount || tileCount == 0) {
                SetDiskCacheError(pz::Exception::eAllocMemory, 1);
                loaded = false;
            } else {
                // The slot still holds the last zone's positions. Zero marks a tile as not found,
                // which both the gap filling and the final check depend on.
                std::memset(pZoneData->m_pTable, 0, pZoneData->m_uiTableSize * sizeof(TZoneData::TLocation));
                // One buffer serves both index forms: ten tiles give 1 + 2 + 40 = 43 bytes, enough
                // for the two-byte bitmap and for the zone file's table of four bytes per tile.
                const uint32 room = ((tileCount - 1) >> 3) + 2 + 4 * tileCount;
                if (!m_IndexBuffer.Open(room, false)) {
                    SetDiskCacheError(pz::Exception::eAllocMemory, 2);
                    loaded = false;
                }
            }
            bool complete = false;
            // Stops at the first source that completes the table. A zone with no sources and no
            // zone file still loads, with an empty table.
            for (uint32 s = 0; loaded && !complete && s < record->m_uiLocationCount; ++s)
                loaded = ApplySource(record->m_pLocations[s], *pZoneData, tileCount, complete);
            if (loaded && !complete && record->m_bOnDisk)
                loaded = ApplyZoneFile(zone, *pZoneData, tileCount);
        }
        if (!loaded) {
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
                .LogA("<%s><%s> Error loading zone %d tile %d ( Err : %d )", "DBReader", PZ_FUNC_NAME, int(zone),
                      int(tileIndex), DiskCacheErrorValue());
            ReleaseSlot(record);
            return nullptr;
        }
    }

    // Entries between the zone's own tile count and the table size were zeroed above, so an index
    // in that range ends as an absent tile.
    if (tileIndex >= pZoneData->m_uiTableSize)
        return nullptr;
    const TZoneData::TLocation& entry = pZoneData->m_pTable[tileIndex];
    // An absent tile is no load error: the slot stays loaded, and asking again costs no disk read.
    if (entry.m_uiOffset == 0)
        return nullptr;
    pz::BinFile* file = nullptr;
    if (entry.m_uiLocation == kZoneFileLocation) {
        file = &pZoneData->m_File;
    } else if (entry.m_uiLocation == kWorldMapLocation) {
        file = m_pWorldMap.get();
    } else if (CInstalledMapsList::TRegion* region = m_Client.m_MapList.GetRegion(entry.m_uiLocation)) {
        file = &region->m_File;
    } else {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> GetZoneStream() - region index invalid: zone(%d), tile_idx(%d), reg_idx(%d)", "DBReader",
                  PZ_FUNC_NAME, int(zone), int(tileIndex), int(entry.m_uiLocation));
        SetDiskCacheError(pz::Exception::eInvalidValue, 8);
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
            .LogA("<%s><%s> Error loading zone %d tile %d ( Err : %d )", "DBReader", PZ_FUNC_NAME, int(zone),
                  int(tileIndex), DiskCacheErrorValue());
        // The table names a region that does not exist, so it is dropped whole and rebuilt at the
        // next request.
        ReleaseSlot(record);
        return nullptr;
    }
    m_uiLastReadLocation = entry.m_uiLocation;
    return file;
}

// Serves the files shared by all zones; a zone's own file is reached through its slot in
// GetZoneStream. For an unknown location the size is left untouched and null is returned.
pz::BinFile* TTilesDiskCache::GetDBFileInfo(uint32 location, uint32& fileSize)
{
    if (location == kWorldMapLocation) {
        fileSize = m_uiWorldMapSize;
        return m_pWorldMap.get();
    }
    if (CInstalledMapsList::TRegion* region = m_Client.m_MapList.GetRegion(location)) {
        fileSize = region->m_FileSize;
        return &region->m_File;
    }
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> GetDBFileInfo() - invalid file id: %u", "DBReader", PZ_FUNC_NAME, location);
    PZ_ASSERT(false);
    return nullptr;
}

} // namespace DBReader
