// The tile disk cache's writes: the write protocol of downloaded tiles, the notification pass,
// discarding a corrupt tile and cleaning zone files up.
#include <DBReader/Storage/Client/StorageClient.h>
#include <DBReader/Storage/Client/TilesDiskCache.h>

#include "DiskCacheErrors.h"

#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Utils/Exception.h>
#include <Platform/Utils/Platform.h>
#include <Platform/Utils/System.h>

#include <cstring>

namespace DBReader {

namespace {

using TLock = pz::ThreadSafeSection<pz::ThreadSync>::PSync;

// An empty record: the tile id and a zero flags byte in a block of this many bytes (rounded up to
// the storage unit); the rest is padding that nothing reads.
constexpr uint32 kEmptyRecordBlock = 128;
// Table values, records and answers are 32-bit file positions, the answers signed.
constexpr uint64 kMaxZoneFile = 0x7FFFFFFFu;

uint64 RoundUp(uint64 n, uint32 unit)
{
    return unit ? (n + unit - 1) / unit * unit : n;
}

// A zero-filled block of n bytes from the platform heap; null when it cannot be had.
uint8* ZeroBlock(uint64 n)
{
    pz::MemMgr* mem = pz::MemMgr::Instance();
    uint8* block = mem && n <= 0xFFFFFFFFu ? static_cast<uint8*>(mem->Malloc((unsigned long)n)) : nullptr;
    if (block)
        std::memset(block, 0, size_t(n));
    return block;
}

} // namespace

uint32 TTilesDiskCache::TableArea(uint32 zone) const
{
    return uint32(RoundUp(4ull * m_QTZone.GetZoneTileCount(m_QTZone.GetLevel(zone)), m_uiUnitSize));
}

uint32 TTilesDiskCache::GetWriterCount(uint32 zone) const
{
    TLock write(this, eWriteLock);
    const auto it = m_Writers.find(zone);
    return it == m_Writers.end() ? 0 : uint32(it->second.m_nWriters);
}

void TTilesDiskCache::DropWriter(uint32 zone)
{
    auto it = m_Writers.find(zone);
    if (it == m_Writers.end())
        return;
    pz::BinFile& file = it->second.m_File;
    if (file.IsOpen()) {
        // Measured on the disk once closed: after a failed write the stream's own figure may not
        // be what the file holds, and a whole zone file must never go for it. A file that was
        // there before may hold tiles below today's table area (written at a smaller unit).
        const pz::StringW path(file.GetPath());
        file.Close();
        const int64 size = it->second.m_bCreated ? pz::Files::GetFileLength(path.GetString()) : -1;
        if (size >= 0 && uint64(size) < TableArea(zone))
            pz::Files::DeleteFile(path.GetString());
    }
    m_Writers.erase(it);
}

void TTilesDiskCache::EndWriter(TWriters::iterator it, uint32 tile, bool update)
{
    // Only a part in writing counts: a cancel of a part that was never started (a failed download
    // cancels every part it waited for) would otherwise close the file under another writer.
    pz::vector<TUpdZone>& tiles = it->second.m_Tiles;
    size_t i = 0;
    while (i < tiles.size() && !(tiles[i].m_uiTile == tile && (tiles[i].m_uiRecordOffset != 0) == update))
        ++i;
    if (i == tiles.size())
        return;
    tiles.erase(tiles.begin() + long(i));
    if (--it->second.m_nWriters <= 0)
        m_Writers.erase(it);
    else
        it->second.m_File.Flush();
}

int32 TTilesDiskCache::NewTileStart(uint32 tile, uint32 size, bool update)
{
    TLock write(this, eWriteLock);
    uint32 index = 0;
    const uint32 zone = m_QTZone.GetZoneId(tile, &index);
    const uint32 unit = m_uiUnitSize;
    bool failed = true;
    long pos = -1;
    do {
        if (index == ~0u) {
            SetDiskCacheError(pz::Exception::eInvalidValue, 7);
            break;
        }
        auto it = m_Writers.find(zone);
        if (it == m_Writers.end()) {
            it = m_Writers.insert(TWriters::value_type(zone, TZoneUpdateData())).first;
            if (it == m_Writers.end() || m_Writers.get_allocator().is_alloc_failed()) {
                m_Writers.get_allocator().set_alloc_failed(false);
                SetDiskCacheError(pz::Exception::eInvalidValue, 7);
                break;
            }
        }
        TZoneUpdateData& entry = it->second;
        ++entry.m_nWriters;
        pz::BinFile& file = entry.m_File;
        if (file.IsOpen()) {
            if (!file.SeekEnd()) {
                SetDiskCacheError(pz::Exception::eFileAccess, 2);
                break;
            }
        } else {
            pz::StringW name;
            GetFileName(zone, name);
            if (file.Open(name.GetString(), pz::BinFile::eReadWrite)) {
                if (!file.SeekEnd()) {
                    SetDiskCacheError(pz::Exception::eFileAccess, 2);
                    break;
                }
                // A file cut short before its table was whole (a crash after its creation) holds
                // no tile: records written from its end would overlay the table. Flushed at once:
                // the next seek to the end must not meet a refused buffer.
                const long length = file.Tell();
                const uint32 area = TableArea(zone);
                if (length >= 0 && uint64(length) < area && (!file.Reserve(long(area) - length) || !file.Flush())) {
                    SetOutOfSpace();
                    SetDiskCacheError(pz::Exception::eFileAccess, 3);
                    break;
                }
            } else if (update) {
                SetDiskCacheError(pz::Exception::eAllocMemory, 0);
                break;
            } else if (pz::Files::GetFileLength(name.GetString()) >= 0) {
                // The file is there but cannot be opened now (no descriptor, a transient error):
                // replacing it would wipe the zone's tiles.
                SetDiskCacheError(pz::Exception::eFileAccess, 2);
                break;
            } else {
                const uint32 area = TableArea(zone);
                uint8* zeros = ZeroBlock(area);
                if (!zeros) {
                    SetDiskCacheError(pz::Exception::eAllocMemory, 1);
                    break;
                }
                bool made = file.Open(name.GetString(), pz::BinFile::eReadWriteNew);
                entry.m_bCreated = made;
                if (!made) {
                    SetOutOfSpace();
                    SetDiskCacheError(pz::Exception::eFileAccess, 2);
                } else if (file.Write(zeros, area) != area) {
                    made = false;
                    SetOutOfSpace();
                    SetDiskCacheError(pz::Exception::eFileAccess, 3);
                }
                pzDeleteArray(zeros);
                if (!made)
                    break;
            }
        }
        pos = file.Tell();
        if (pos < 0) {
            SetDiskCacheError(pz::Exception::eFileAccess, 4);
            break;
        }
        if (size == 0 && update) {
            failed = false;
            break;
        }
        if (size == 0) {
            const uint32 block = uint32(RoundUp(kEmptyRecordBlock, unit));
            uint8* bytes = uint64(pos) + block <= kMaxZoneFile ? ZeroBlock(block) : nullptr;
            if (!bytes) {
                SetDiskCacheError(pz::Exception::eAllocMemory, 5);
                break;
            }
            for (int i = 0; i < 4; ++i)
                bytes[i] = uint8(tile >> (8 * i));
            const bool written = file.Write(bytes, block) == block;
            pzDeleteArray(bytes);
            if (!written) {
                SetOutOfSpace();
                SetDiskCacheError(pz::Exception::eFileAccess, 6);
                break;
            }
            failed = false;
            break;
        }
        const uint64 reserve = RoundUp(size, unit);
        if (uint64(pos) + reserve > kMaxZoneFile || !file.Reserve(long(reserve))) {
            SetOutOfSpace();
            SetDiskCacheError(pz::Exception::eFileAccess, 4);
            break;
        }
        failed = false;
    } while (false);

    if (!failed) {
        TUpdZone cancel;
        cancel.m_uiZone = zone;
        cancel.m_uiTile = tile;
        cancel.m_uiRecordOffset = update ? 1 : 0;
        cancel.m_bCancelled = true;
        m_Writers.find(zone)->second.m_Tiles.push_back(cancel);
        return int32(pos);
    }
    DropWriter(zone);
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> NewTileStart failed: %d ( out of disk space )", "DBReader", PZ_FUNC_NAME, DiskCacheErrorValue());
    return -1;
}

bool TTilesDiskCache::NewTileData(uint32 tile, uint32 offset, uint8* data, uint32& size, bool update, int32 tileStart)
{
    // The zones and the unit change at a re-open, which holds the write lock.
    TLock write(this, eWriteLock);
    uint32 index = 0;
    const uint32 zone = m_QTZone.GetZoneId(tile, &index);
    const uint32 unit = m_uiUnitSize;
    bool storageHeld = false;
    do {
        auto it = index == ~0u ? m_Writers.end() : m_Writers.find(zone);
        if (it == m_Writers.end()) {
            SetDiskCacheError(pz::Exception::eInvalidValue, 0);
            break;
        }
        TZoneUpdateData& entry = it->second;
        pz::BinFile& file = entry.m_File;
        if (size > 0) {
            if (tileStart == -1 && unit)
                size -= size % unit;
            if (size > 0 && !file.Seek(long(offset), pz::Stream::eSeekStart)) {
                SetDiskCacheError(pz::Exception::eFileWrite, 1);
                break;
            }
            if (size > 0 && (!data || file.Write(data, size) != size)) {
                SetDiskCacheError(pz::Exception::eFileWrite, 2);
                break;
            }
        }
        if (tileStart == -1)
            return true;

        // The pieces reach the disk only now: a table that referenced bytes the disk did not take
        // would serve a torn record.
        if (!file.Flush()) {
            SetDiskCacheError(pz::Exception::eFileWrite, 2);
            break;
        }
        const uint64 end = uint64(offset) + size;
        const uint32 total = end > uint64(uint32(tileStart)) ? uint32(end - uint32(tileStart)) : 0;
        if (update) {
            uint32 rec = 0;
            if (!file.Seek(long(index) * 4, pz::Stream::eSeekStart) || !file.Read(rec) || rec == 0 ||
                !file.Seek(long(rec), pz::Stream::eSeekStart)) {
                SetDiskCacheError(pz::Exception::eFileWrite, 3);
                break;
            }
            m_Client.LockStorage();
            storageHeld = true;
            if (!CDBStorage_Client::UpdateLmkInfo(file, tile, uint32(tileStart) - rec, total) || !file.Flush()) {
                SetDiskCacheError(pz::Exception::eFileWrite, 4);
                break;
            }
            EndWriter(it, tile, update);
            RefreshZoneData(zone, uint32(tileStart), total, rec, kEmptyRecordBlock);
            TUpdZone done;
            done.m_uiZone = zone;
            done.m_uiTile = tile;
            done.m_uiOffset = uint32(tileStart);
            done.m_uiRecordOffset = rec;
            done.m_uiSize = total;
            Queue(done);
            m_Client.UnlockStorage();
            return true;
        }

        const unsigned long bytes = (index + 1ul) * 4;
        uint8* table = ZeroBlock(bytes);
        if (!table) {
            SetDiskCacheError(pz::Exception::eAllocMemory, 5);
            break;
        }
        if (!file.SeekStart() || file.Read(table, bytes) != bytes) {
            pzDeleteArray(table);
            SetDiskCacheError(pz::Exception::eFileWrite, 6);
            break;
        }
        for (int i = 0; i < 4; ++i)
            table[index * 4 + uint32(i)] = uint8(uint32(tileStart) >> (8 * i));
        m_Client.LockStorage();
        storageHeld = true;
        const bool written = file.SeekStart() && file.Write(table, bytes) == bytes && file.Flush();
        pzDeleteArray(table);
        if (!written) {
            SetDiskCacheError(pz::Exception::eFileWrite, 7);
            break;
        }
        EndWriter(it, tile, update);
        RefreshZoneData(zone, uint32(tileStart), total > 0 ? total : kEmptyRecordBlock, 0, 0);
        m_Client.UnlockStorage();
        TUpdZone done;
        done.m_uiZone = zone;
        done.m_uiTile = tile;
        done.m_uiOffset = uint32(tileStart);
        done.m_uiSize = total;
        Queue(done);
        return true;
    } while (false);

    if (storageHeld)
        m_Client.UnlockStorage();
    DropWriter(zone);
    const int value = DiskCacheErrorValue();
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> NewTileData failed: err %d", "DBReader", PZ_FUNC_NAME, value);
    if (value != 0)
        SetOutOfSpace();
    return false;
}

void TTilesDiskCache::NewTileCancel(uint32 tile, bool update)
{
    uint32 zone = 0;
    {
        TLock write(this, eWriteLock);
        zone = m_QTZone.GetZoneId(tile, nullptr);
        auto it = m_Writers.find(zone);
        if (it != m_Writers.end())
            EndWriter(it, tile, update);
    }
    TUpdZone cancelled;
    cancelled.m_uiZone = zone;
    cancelled.m_uiTile = tile;
    cancelled.m_uiRecordOffset = update ? 1 : 0;
    cancelled.m_bCancelled = true;
    Queue(cancelled);
}

// Set by writers, cleared by the notification pass on another thread.
void TTilesDiskCache::SetOutOfSpace()
{
    TLock notify(this, eNotifyLock);
    m_bOutOfSpace = true;
}

bool TTilesDiskCache::IsOutOfSpace() const
{
    TLock notify(this, eNotifyLock);
    return m_bOutOfSpace;
}

void TTilesDiskCache::Queue(const TUpdZone& update)
{
    TLock notify(this, eNotifyLock);
    m_Updates.push_back(update);
}

void TTilesDiskCache::NewTileFinished()
{
    const pz::procedure<void> pass([this]() { NotifyUpdatedZones(); });
    pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(pass, this), nullptr, __FILE__, __LINE__);
}

void TTilesDiskCache::NotifyUpdatedZones()
{
    pz::vector<TUpdZone> taken;
    {
        TLock notify(this, eNotifyLock);
        taken.swap(m_Updates);
        m_Updates.reserve(10);
    }
    IDBStorageListener* listener = m_Client.m_pListener;
    if (listener)
        for (const TUpdZone& update : taken) {
            if (update.m_bCancelled)
                listener->NewTileCancelled(update.m_uiTile, update.m_uiRecordOffset != 0);
            else
                listener->NewTileFinished(update.m_uiTile, update.m_uiRecordOffset != 0, update.m_uiSize);
        }
    bool outOfSpace = false;
    {
        TLock notify(this, eNotifyLock);
        outOfSpace = m_bOutOfSpace;
        m_bOutOfSpace = false;
    }
    if (outOfSpace && listener)
        listener->OutOfSpace();
}

void TTilesDiskCache::RefreshZoneData(uint32 zone, uint32 offset1, uint32 size1, uint32 offset2, uint32 size2)
{
    if (size1 > 0)
        m_Client.UpdateFileCaches(zone, offset1, size1);
    if (size2 > 0)
        m_Client.UpdateFileCaches(zone, offset2, size2);
    if (TZoneInfoPtr* ref = FindZone(zone, false)) {
        // The next read rebuilds the table and sees the new tile.
        ReleaseSlot(ref->m_pPtr);
        if (ref->m_pPtr)
            ref->m_pPtr->m_bOnDisk = true;
        m_Client.NoteChange();
        return;
    }
    TCache::iterator it = nullptr;
    // The tables change too: a stamp after them.
    struct TNote {
        CDBStorage_Client& client;
        ~TNote() { client.NoteChange(); }
    } note{m_Client};
    if (m_Cache.cache(zone, it, true))
        return;
    if (it && ZoneCached(zone, it->m_Value))
        return;
    if (it)
        m_Cache.erase(it);
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "DBReader")
        .LogA("<%s><%s> Online data cache full !", "DBReader", PZ_FUNC_NAME);
}

void TTilesDiskCache::DiscardTile(uint32 tile)
{
    // The write lock first: a commit that read the zone's table before this clears an entry
    // would write the entry back. A caller already holding the storage lock must not wait for it
    // (a commit holds it and waits for the storage lock): the tile is then left for its next report.
    TLock write(this, eWriteLock, !m_Client.m_Sync.IsHeldByCaller());
    if (!write.IsLocked())
        return;
    uint32 index = 0;
    const uint32 zone = m_QTZone.GetZoneId(tile, &index);
    if (index == ~0u)
        return;
    m_Client.LockStorage();
    bool discarded = false;
    TZoneInfoPtr* ref = FindZone(zone, true);
    pz::BinFile* file = ref ? GetZoneStream(zone, *ref, index) : nullptr;
    if (file && file->IsOpen()) {
        TZoneData::TLocation& entry = ref->m_pPtr->m_pData->m_pTable[index];
        if (entry.m_uiLocation == kZoneFileLocation) {
            entry.m_uiOffset = 0;
            pz::StringW name;
            GetFileName(zone, name);
            pz::BinFile out;
            if (out.Open(name.GetString(), pz::BinFile::eReadWrite) && out.Seek(long(index) * 4, pz::Stream::eSeekStart)) {
                out.Write(uint32(0));
                discarded = true;
            }
        }
    }
    m_Client.UnlockStorage();
    if (discarded && m_Client.m_pListener)
        m_Client.m_pListener->TileDiscarded(tile);
}

bool TTilesDiskCache::CanCleanUpZone(const uint32& zone, const TZoneInfoPtr& ref) const
{
    if (ref.m_pPtr && ref.m_pPtr->m_pData && ref.m_pPtr->m_pData->m_File.IsOpen())
        return false;
    const auto writer = m_Writers.find(zone);
    if (writer != m_Writers.end() && writer->second.m_nWriters > 0)
        return false;
    return m_Client.m_pListener ? m_Client.m_pListener->CanDeleteZone(zone) : false;
}

bool TTilesDiskCache::CleanUpStorage(const char16_t* path, bool& isCacheFile)
{
    TLock write(this, eWriteLock);
    uint32 zone = 0;
    if (!GetZoneId(path, zone)) {
        isCacheFile = false;
        return false;
    }
    isCacheFile = true;
    m_Client.LockStorage();
    TZoneInfoPtr* ref = FindZone(zone, true);
    bool result = false;
    const auto writer = m_Writers.find(zone);
    const bool writing = writer != m_Writers.end() && writer->second.m_nWriters > 0;
    if (ref ? CanCleanUpZone(zone, *ref) : !writing) {
        const bool leaves = ref && (!ref->m_pPtr || ref->m_pPtr->m_uiLocationCount == 0);
        result = TZoneCacheDB::RemoveZone(zone, leaves ? ref : nullptr, true);
        if (result && ref) {
            if (leaves) {
                ForgetMemo(zone);
                m_Cache.erase(m_Cache.get(zone, false));
            } else if (ref->m_pPtr) {
                ref->m_pPtr->m_bOnDisk = false;
            }
        }
    }
    m_Client.UnlockStorage();
    return result;
}

bool TTilesDiskCache::ClearMapData()
{
    TLock write(this, eWriteLock);
    m_Client.LockStorage();
    // No download may go on into an unlinked file: its commit fails, its tile is reported cancelled.
    for (auto& writer : m_Writers)
        for (const TUpdZone& cancel : writer.second.m_Tiles)
            Queue(cancel);
    m_Writers.clear();
    m_ReadSlots.CloseFiles();
    pz::shared_ptr<pz::FolderData> listing;
    if (!m_Path.IsEmpty() && pz::FolderData::FindByDir(listing, m_Path.GetString(), u"WM_*.dat*", false, false) && listing)
        for (listing->MoveFirstFile(); const char16_t* path = listing->GetFile(); listing->MoveNextFile())
            pz::Files::DeleteFile(path);
    m_Client.UnlockStorage();
    return true;
}

} // namespace DBReader
