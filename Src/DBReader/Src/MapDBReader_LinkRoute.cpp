// Link routing records: the reader entry, the record and cost section parsers' public forms, the
// attribute composition and the holder of the elevation sample buffer.
#include <DBReader/DBStorage.h>

#include "LinkRouteParse.h"

#include <memory>
#include <new>

namespace DBReader {

namespace {

// Records up to this size are read into the caller's stack instead of a pool buffer.
constexpr uint32 kStackRecordBytes = 1024;

// The link records of the tiles read last on this thread, with their decoded headers: a graph
// search reads the links of a few tiles over and over, and each read then costs a parse but no
// header read and no storage read. An entry holds while its storage shows the change stamp it
// was read under (storages without stamps are never cached). Per thread, so that readers shared
// between threads need no lock here; plain heap memory, as a thread may outlive the platform's.
class CLinkTilesCache {
public:
    struct TEntry {
        const CDBReader* reader = nullptr;
        uint64 stamp = 0;
        uint64 lastUse = 0;
        TTileData tile = TTileData();
        // `size` bytes of records, 0 while the entry holds none; the buffer (`capacity` bytes)
        // may outlive them for the next tile of the entry.
        std::unique_ptr<uint8[]> records;
        size_t size = 0;
        size_t capacity = 0;
    };

    const TEntry* Find(const CDBReader* reader, uint64 stamp, uint32 tileId)
    {
        TEntry* set = Set(tileId);
        for (uint32 w = 0; w < kWays; ++w) {
            TEntry& e = set[w];
            if (e.tile.m_uiID == tileId && e.reader == reader && e.size != 0) {
                if (e.stamp != stamp) {
                    Free(e);
                    return nullptr;
                }
                e.lastUse = ++m_nUses;
                return &e;
            }
        }
        return nullptr;
    }

    // Room for the tile's `bytes` records, the least recently used of its set (and, over the
    // budget, of all) making way; null when the tile alone would take more than a share of it.
    // A search's first read of a tile costs no allocation where the entry it replaces had room:
    // its buffer serves as it is, its old bytes never read (the records read are the tile's
    // own `bytes`, and the parse stops at them).
    TEntry* Make(uint32 tileId, size_t bytes)
    {
        if (bytes == 0 || bytes > kMaxBytes / 8)
            return nullptr;
        TEntry* set = Set(tileId);
        TEntry* slot = set;
        for (uint32 w = 1; w < kWays; ++w)
            if (set[w].lastUse < slot->lastUse)
                slot = &set[w];
        Forget(*slot);
        if (slot->capacity < bytes) {
            Free(*slot);
            // Some room over: the next tile of the entry is mostly of about the same size.
            const size_t capacity = (bytes + bytes / 4 + 255) & ~size_t(255);
            while (m_nBytes + capacity > kMaxBytes) {
                TEntry* oldest = nullptr;
                for (TEntry& e : m_Entries)
                    if (e.capacity != 0 && (!oldest || e.lastUse < oldest->lastUse))
                        oldest = &e;
                Free(*oldest);
            }
            slot->records.reset(new (std::nothrow) uint8[capacity]);
            if (!slot->records)
                return nullptr;
            slot->capacity = capacity;
            m_nBytes += capacity;
        }
        slot->lastUse = ++m_nUses;
        return slot;
    }

    // Holds the entry's `bytes` records, read into its buffer.
    static void Fill(TEntry& e, const CDBReader* reader, uint64 stamp, const TTileData& tile, size_t bytes)
    {
        e.reader = reader;
        e.stamp = stamp;
        e.tile = tile;
        e.size = bytes;
    }

    void Free(TEntry& e)
    {
        Forget(e);
        m_nBytes -= e.capacity;
        e.records.reset();
        e.capacity = 0;
    }

    void Drop(const CDBReader* reader, uint32 tileId)
    {
        TEntry* set = Set(tileId);
        for (uint32 w = 0; w < kWays; ++w)
            if (set[w].tile.m_uiID == tileId && set[w].reader == reader)
                Free(set[w]);
    }

private:
    // No records held; the buffer stays.
    static void Forget(TEntry& e)
    {
        e.size = 0;
        e.reader = nullptr;
        e.lastUse = 0;
        e.tile.m_uiID = 0;
    }

    // A search's frontier spans some hundred small tiles: sets of four, by the tile id's hash.
    static constexpr uint32 kSets = 128, kWays = 4;
    static constexpr size_t kMaxBytes = size_t(4) << 20;
    TEntry* Set(uint32 tileId) { return &m_Entries[((tileId * 0x9E3779B1u) >> 25) * kWays]; }
    TEntry m_Entries[kSets * kWays];
    size_t m_nBytes = 0;
    uint64 m_nUses = 0;
};

// Made on a thread's first read: most threads never read a routing record.
thread_local std::unique_ptr<CLinkTilesCache> t_pLinkTiles;

CLinkTilesCache* LinkTiles()
{
    if (!t_pLinkTiles)
        t_pLinkTiles.reset(new (std::nothrow) CLinkTilesCache);
    return t_pLinkTiles.get();
}

bool IsUnifiedLevel(const CMapBaseValues* values, uint32 tileId)
{
    return values && qttools::TTileIdOps::GetLevel(tileId) == uint32(values->MAP_DETAILED_LEVEL) - values->UF_LEVEL_SHIFT;
}

// The bytes at `at` of the tile's detailed links section, located through the header already at
// hand rather than a second header read. Unified-level tiles keep their own read path.
int32 ReadLinkRecordBytes(CDBReader& reader, const TTileData& tile, uint32 at, uint8* into, uint32 want,
                          const TReaderCustomization& customization)
{
    if (IsUnifiedLevel(reader.MapBaseValues(), tile.m_uiID))
        return reader.ReadMapData(tile.m_uiID, at, into, want, eMapDataLinks, customization, nullptr);
    IDBStorage* storage = reader.GetStorage();
    if (!storage)
        return 0;
    // Summed in 64 bits: a wrapped sum would read the header or another section as this one.
    const uint64 absolute = uint64(at) + tile.m_SectionOffset[eTileSectionLinks];
    if (absolute > 0xFFFFFFFFu)
        return 0;
    uint32 index = 0;
    const uint32 zone = reader.GetZoneId(tile.m_uiID, &index);
    return int32(storage->ReadData(zone, index, uint32(absolute), into, want, true));
}

} // namespace

bool CDBReader::ReadLinkRoute(uint32 tileId, uint32 offset, uint8* buffer, TLinkRoutingData* out, uint16 readMask,
                              const TReaderCustomization& customization, uint8 groupIndex)
{
    // The tiles kept on this thread serve the reads that would go to the storage themselves. The
    // stamp is taken before anything is read: what a miss then keeps is at least as new as it.
    uint64 stamp = 0;
    CLinkTilesCache* const keep = !buffer && !customization.tileAccess && m_pStorage &&
                                          m_pStorage->GetChangeStamp(stamp) && !IsUnifiedLevel(m_pMapBaseValues, tileId)
                                      ? LinkTiles()
                                      : nullptr;
    const CLinkTilesCache::TEntry* kept = keep ? keep->Find(this, stamp, tileId) : nullptr;
    // Otherwise one storage lock over the header and the record, so that both come from the same
    // data; a tile access object looks its tile up without it, as it may wait for the map cache.
    CStorageSync sync(kept ? nullptr : this);
    TTileData local;
    bool found = false;
    const TTileData* tile;
    if (kept) {
        tile = &kept->tile;
        found = true;
    } else if (customization.tileAccess) {
        sync.Pause();
        tile = customization.tileAccess->GetTile(tileId, found, customization.slot);
        sync.Resume();
    } else {
        tile = GetTile(tileId, local, found, customization);
    }
    if (!tile || !found) {
        SetTileFound(false);
        return true;
    }
    SetTileFound(true);
    // Parsing and reports run without the lock: a report takes the disk cache's write lock first.
    const auto corrupted = [&] {
        sync.Pause();
        if (keep)
            keep->Drop(this, tileId);
        ReportCorruptedTileData(tileId);
        return false;
    };
    if (!tile->HasSection(eTileSectionLinks) || !out || !m_pMapBaseValues)
        return corrupted();
    const uint32 size = tile->m_SectionSize[eTileSectionLinks], recordsAt = tile->m_RecordsOffset;
    if (size <= recordsAt)
        return corrupted();
    const uint32 area = size - recordsAt;
    if (offset >= area)
        return false;

    out->unUFLinkRef = 0xFFFFFFFF;
    out->unRecordOffset = offset;
    out->nCdmCount = 0;
    TLinkCommons commons;
    commons.unRecordOffset = offset;
    commons.unReadMask = readMask;
    commons.bNoBuffer = buffer == nullptr;

    uint8* record = buffer;
    uint32 pos = offset, bytes = area;
    uint8 onStack[kStackRecordBytes];
    TBufferPtr scratch(this);
    if (!buffer) {
        const uint32 want = m_pMapBaseValues->LINK_MAX_ROUTE_POINTS;
        if (keep && !kept) {
            CLinkTilesCache::TEntry* made = keep->Make(tileId, area);
            if (made && ReadLinkRecordBytes(*this, *tile, recordsAt, made->records.get(), area, customization) == int32(area)) {
                CLinkTilesCache::Fill(*made, this, stamp, *tile, area);
                kept = made;
                tile = &kept->tile;
            } else if (made) {
                keep->Free(*made);
            }
        }
        if (kept) {
            // As a read of its own would: at most `want` bytes, none past the records.
            record = kept->records.get() + offset;
            bytes = want < area - offset ? want : area - offset;
        } else {
            record = scratch.Fitting(onStack, want);
            if (!record)
                return false;
            const int32 read = ReadLinkRecordBytes(*this, *tile, recordsAt + offset, record, want, customization);
            if (read < 1) {
                QOR_LINK_LOG("<%s><%s> ReadLinkDraw: failed to read record from offset %i, tile %u", "DBReader",
                             PZ_FUNC_NAME, int(recordsAt + offset), tileId);
                return corrupted();
            }
            // The bytes read may run on into what follows the link records.
            bytes = uint32(read) < area - offset ? uint32(read) : area - offset;
        }
        pos = 0;
    }
    sync.Pause();
    if (m_pLinksDecoder)
        pos *= 8;
    if (ParseLinkRut(record, pos, out, commons, *tile, groupIndex, bytes))
        return true;
    return corrupted();
}

bool CDBReader::ParseLinkRut(uint8* record, uint32& pos, TLinkRoutingData* out, TLinkCommons& commons,
                             const TTileData& tile, uint8 groupIndex, uint32 recordBytes)
{
    if (!m_pMapBaseValues || !record)
        return false;
    if (m_pLinksDecoder) {
        linkrec::CBitRecordIn in(*m_pLinksDecoder, record, pos, recordBytes);
        return linkrec::ReadRoute(*this, in, out, commons, tile, groupIndex, __PRETTY_FUNCTION__);
    }
    if (pos > recordBytes)
        return false;
    linkrec::CByteRecordIn in(record + pos, recordBytes - pos);
    if (!linkrec::ReadRoute(*this, in, out, commons, tile, groupIndex, __PRETTY_FUNCTION__))
        return false;
    pos += in.Consumed();
    return true;
}

bool CDBReader::ParseLinkRut(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos, TLinkRoutingData* out,
                             TLinkCommons& commons, const TTileData& tile, uint8 groupIndex)
{
    if (!m_pMapBaseValues || !m_pLinksDecoder)
        return false;
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, pos);
    return linkrec::ReadRoute(*this, in, out, commons, tile, groupIndex, __PRETTY_FUNCTION__);
}

bool CDBReader::ParseLinkCost(uint8*& cursor, TLinkRoutingData& out, TLinkCommons& commons, const void* area,
                              bool unified, uint32& pos, uint8 groupIndex, uint32 recordBytes)
{
    if (!m_pMapBaseValues || !cursor || !area)
        return false;
    const TTileData* tile = unified ? nullptr : static_cast<const TTileData*>(area);
    const TUFHeaderRec* header = unified ? static_cast<const TUFHeaderRec*>(area) : nullptr;
    if (m_pLinksDecoder && !unified) {
        linkrec::CBitRecordIn in(*m_pLinksDecoder, cursor, pos, recordBytes);
        return linkrec::ReadCost(*this, in, out, commons, tile, nullptr, groupIndex, true, __PRETTY_FUNCTION__);
    }
    linkrec::CByteRecordIn in(cursor, recordBytes);
    if (!linkrec::ReadCost(*this, in, out, commons, tile, header, groupIndex, true, __PRETTY_FUNCTION__))
        return false;
    cursor += in.Consumed();
    return true;
}

bool CDBReader::ParseLinkCost(uint64& accumulator, pz::procedure<bool>& refill, TLinkRoutingData& out,
                              TLinkCommons& commons, const TTileData& tile, uint32& pos, uint8 groupIndex)
{
    if (!m_pMapBaseValues || !m_pLinksDecoder)
        return false;
    linkrec::CBitChunkIn in(*m_pLinksDecoder, accumulator, refill, pos);
    return linkrec::ReadCost(*this, in, out, commons, &tile, nullptr, groupIndex, true, __PRETTY_FUNCTION__);
}

void CDBReader::ComposeAttr(uint16 w1, uint16 w2, uint16 w3, uint16, uint32* drawAttributes, uint32* routingAttributes)
{
    const auto bits = [](uint32 word, uint32 from, uint32 count, uint32 to) {
        return ((word >> from) & ((1u << count) - 1)) << to;
    };
    if (routingAttributes)
        *routingAttributes = bits(w1, 0, 13, 0) | bits(w2, 0, 2, 16) | bits(w2, 2, 2, 19) | bits(w2, 5, 3, 21) |
                             bits(w2, 11, 1, 25) | bits(w2, 9, 2, 26) | bits(w2, 12, 2, 28) | bits(w2, 4, 1, 30) |
                             bits(w2, 14, 1, 31);
    if (drawAttributes)
        *drawAttributes = bits(w3, 0, 6, 0) | bits(w3, 7, 5, 6) | bits(w1, 0, 1, 11) | bits(w1, 1, 1, 12) |
                          bits(w1, 12, 1, 13) | bits(w1, 13, 1, 14) | bits(w3, 14, 1, 15) | bits(w2, 0, 2, 16) |
                          bits(w3, 15, 1, 18);
}

// ---- TLinkRoutingDataEx ----

TLinkRoutingDataEx::TLinkRoutingDataEx(CDBReader* reader)
{
    Clear();
    Set(reader);
}

TLinkRoutingDataEx::TLinkRoutingDataEx(pz::shared_ptr<CDBReader> reader)
{
    Clear();
    Set(std::move(reader));
}

TLinkRoutingDataEx::~TLinkRoutingDataEx()
{
    Reset();
}

void TLinkRoutingDataEx::Clear()
{
    nbCondSpeedCount = 0;
    ptStart = ptEnd = pz::Vec2<int>(0, 0);
    pElvSamples = nullptr;
    unElvSampleCount = 0;
}

bool TLinkRoutingDataEx::Set(CDBReader* reader)
{
    // A reader that no owner holds any more gives an empty pointer: the holder stays unbound.
    return Set(reader ? reader->shared_from_this() : pz::shared_ptr<CDBReader>());
}

bool TLinkRoutingDataEx::Set(pz::shared_ptr<CDBReader> reader)
{
    // The buffer belongs to the pool of the reader it came from: given back there before the
    // holder moves on, not into the new reader's pool, and not left to dangle when it goes.
    if (reader.get() != m_pReader.get()) {
        Reset();
        m_pReader = std::move(reader);
    }
    if (!m_pReader)
        return true;
    if (!pElvSamples) {
        const CMapBaseValues* values = m_pReader->MapBaseValues();
        if (!values)
            return false;
        pElvSamples = static_cast<float*>(m_pReader->GetBuffSystem().AllocBuffer(uint64(4) * values->LINK_MAX_SHAPE_POINTS).m_pData);
    }
    return pElvSamples != nullptr;
}

void TLinkRoutingDataEx::Reset()
{
    if (!m_pReader)
        return;
    if (pElvSamples)
        m_pReader->GetBuffSystem().Free(pElvSamples);
    pElvSamples = nullptr;
    unElvSampleCount = 0;
    m_pReader.reset();
}

} // namespace DBReader
