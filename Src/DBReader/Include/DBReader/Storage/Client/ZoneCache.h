#pragma once
// The zone cache of the tile disk cache: a least-recently-used table of zone records keyed by zone
// id, sized once by Create (a fixed array of slots behind an open-addressing hash, load 0.7, so a
// lookup is one probe and nothing reallocates), with the folder of the zone files, the writer
// entries and the notification queue of the disk cache. Every file decision goes to the observer;
// an observer that never lets a zone go makes a full table refuse new zones instead of evicting.
//
// No lock: used under the storage client's lock, the writer map and queue under the disk cache's.
#include <DBReader/Storage/Client/ZoneInfo.h>

#include <Platform/Containers/data_cache.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/FileUtils.h>
#include <Platform/IO/FolderData.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace DBReader {

template <class K, class T, class V> class TZoneCache {
public:
    // The zone files' decisions, answered by the disk cache.
    class TZoneCacheObserver {
    public:
        virtual ~TZoneCacheObserver() = default;
        // Registers the zones that other files (region maps, the world map) hold; false fails Open.
        virtual bool LoadExternalZones() = 0;
        // A new slot was bound to the zone: fill ref; false gives the slot up.
        virtual bool ZoneCached(const K& zone, V& ref) = 0;
        // The zone has a file of its own in the folder.
        virtual void ZoneLoaded(const K& zone, V& ref) = 0;
        // Every zone record goes.
        virtual void CloseCache() = 0;
        // Releases what ref holds and clears it.
        virtual void FreeZoneData(V& ref) = 0;
        // The mask of the zone files in the folder.
        virtual const char16_t* GetFileType() const = 0;
        // The full path of the zone's file.
        virtual void GetFileName(const K& zone, pz::StringWBase& name) const = 0;
        // The zone of a zone file's path; false for a file that is none of this map's.
        virtual bool GetZoneId(const char16_t* path, K& zone) const = 0;
        // The zone is about to lose its file.
        virtual void RemoveZone(const K& zone) = 0;
        // Whether the table may take the zone's slot for another zone.
        virtual bool CanDismissZone(const K& zone, const V& ref) const = 0;
        virtual bool ExistZone(const K& zone) const = 0;
    };

    // A queued notification of a written or cancelled tile.
    struct TUpdZone {
        uint32 m_uiZone = 0;
        T m_uiTile = 0;
        uint32 m_uiOffset = 0;
        uint32 m_uiRecordOffset = 0;
        uint32 m_uiSize = 0;
        bool m_bCancelled = false;
    };
    // A zone with tiles in writing.
    struct TZoneUpdateData {
        pz::BinFile m_File; // the zone file, read and write
        int32 m_nWriters = 0;
        // This entry made the file: only then may a failed write delete it.
        bool m_bCreated = false;
        // The cancel notice of each tile in writing, for when the zone files are cleared under it.
        pz::vector<TUpdZone> m_Tiles;
    };

    class TCache : public pz::data_cache<V, 1, K, pz::_cache_hfnct<K>> {
        using TBase = pz::data_cache<V, 1, K, pz::_cache_hfnct<K>>;

    public:
        using iterator = typename TBase::iterator;

        explicit TCache(TZoneCache* owner) : TBase(0, true, kLoadFactor), m_pOwner(owner) {}
        // The key bound to a slot of the table.
        const K& KeyOf(const iterator& it) const { return this->m_Index.m_Slots[std::size_t(it->m_Slot)].first; }
        std::size_t BucketCount() const { return this->m_Index.slot_count(); }
        std::size_t SlotCount() const { return this->m_Chunks.size(); }

        // The observer decides; a zone let go loses its file unless zones are created on demand.
        bool can_dismiss(const iterator& it) override
        {
            TZoneCache& owner = *m_pOwner;
            const K zone = KeyOf(it);
            if (!owner.m_pObserver->CanDismissZone(zone, it->m_Value))
                return false;
            if (!owner.m_bCreate)
                owner.RemoveZone(zone, &it->m_Value, true);
            else
                owner.m_pObserver->FreeZoneData(it->m_Value);
            return true;
        }

    private:
        TZoneCache* m_pOwner;
    };
    using iterator = typename TCache::iterator;
    // Writer nodes come from a pool of fixed blocks that keeps up to 560 bytes of freed ones. The
    // pool serves one block whatever is asked, so a block is at least a node: a node holding a
    // file stream does not fit 112 bytes here.
    static constexpr std::size_t kWriterNodeSize = sizeof(pz::_Rb_tree_node<pz::pair<const K, TZoneUpdateData>>);
    static constexpr std::size_t kWriterBlockSize = kWriterNodeSize > 112 ? kWriterNodeSize : 112;
    using TWriters = pz::map<K, TZoneUpdateData, pz::less<K>,
                             pz::chunks_pool_allocator<pz::_ptr_provider_heap, kWriterBlockSize, 560, 0, kWriterBlockSize>>;

    static constexpr float kLoadFactor = 0.7f;

    explicit TZoneCache(TZoneCacheObserver* observer) : m_Cache(this), m_pObserver(observer) {}
    // The observer is asked while the table still holds zones: a derived observer closes the cache
    // in its own destructor, before its part is gone.
    ~TZoneCache()
    {
        Close(true);
        m_Updates.truncate(0);
        m_Writers.clear();
        m_Path.Empty();
    }
    TZoneCache(const TZoneCache&) = delete;
    TZoneCache& operator=(const TZoneCache&) = delete;

    // Sizes the table for count zones (0 frees it) and sets the folder, with a trailing "/", and
    // whether GetZone creates missing zones; an open cache or one holding zones is closed first.
    // False, with folder and flag unchanged, when the table cannot be had.
    bool Create(const char16_t* path, uint32 count, bool create)
    {
        // Resizing drops the slots as they are: their data and the observer's records go first.
        if (m_bOpen || HoldsZones())
            Close(true);
        if (!m_Cache.resize(count, true, kLoadFactor, true))
            return false;
        m_Path = path ? path : u"";
        pz::Files::AppendSeparator(m_Path);
        m_bCreate = create;
        return true;
    }

    // Registers the external zones, then (unless zones are created on demand) the zone files of
    // the folder: files that are no zone of this map, or that cannot be registered, are deleted.
    // False, with the cache closed and released, when the external zones fail.
    bool Open()
    {
        if (m_bOpen)
            Close(false);
        if (!m_pObserver->LoadExternalZones()) {
            Close(true);
            return false;
        }
        if (!m_bCreate)
            ScanFolder();
        m_bOpen = true;
        return true;
    }

    // Frees every zone's data; release drops the table's capacity too (Create before next use).
    void Close(bool release)
    {
        if (m_Cache.SlotCount() != 0) {
            for (auto& slot : m_Cache.m_Chunks) {
                if (slot.m_Slot < 0)
                    continue;
                m_pObserver->FreeZoneData(slot.m_Value);
                if (!release)
                    m_Cache.erase(&slot);
            }
            if (release)
                m_Cache.resize(0, true, kLoadFactor, false);
            m_pObserver->CloseCache();
        }
        m_bOpen = false;
    }

    // The zone's slot, made most recently used; null when not cached, unless zones are created on
    // demand and the observer takes the new one.
    iterator GetZone(const K& zone)
    {
        iterator it = m_Cache.get(zone, true);
        if (it || !m_bCreate)
            return it;
        if (m_Cache.cache(zone, it, true))
            return it;
        if (!it)
            return nullptr;
        if (m_pObserver->ZoneCached(zone, it->m_Value))
            return it;
        m_Cache.erase(it);
        return nullptr;
    }

    // Frees ref's data (when given), tells the observer (with notify) and deletes the zone's file;
    // whether the file went. The slot stays: the caller erases it.
    bool RemoveZone(const K& zone, V* ref, bool notify)
    {
        if (ref)
            m_pObserver->FreeZoneData(*ref);
        if (notify)
            m_pObserver->RemoveZone(zone);
        pz::StringW name;
        m_pObserver->GetFileName(zone, name);
        return pz::Files::DeleteFile(name.GetString());
    }

    TCache m_Cache;
    pz::StringW m_Path;
    bool m_bCreate = false;
    TWriters m_Writers;
    pz::vector<TUpdZone> m_Updates;
    bool m_bOutOfSpace = false;
    TZoneCacheObserver* m_pObserver;
    bool m_bOpen = false;

private:
    bool HoldsZones() const
    {
        for (const auto& slot : m_Cache.m_Chunks)
            if (slot.m_Slot >= 0)
                return true;
        return false;
    }

    void ScanFolder()
    {
        pz::shared_ptr<pz::FolderData> listing = pz::FolderData::New(m_Path.GetString());
        if (!listing || !listing->OpenFileData(m_pObserver->GetFileType(), false))
            return;
        for (listing->MoveFirstFile(); const char16_t* path = listing->GetFile(); listing->MoveNextFile()) {
            K zone{};
            if (!m_pObserver->GetZoneId(path, zone) || listing->GetSize() == uint64(-1)) {
                pz::Files::DeleteFile(path);
                continue;
            }
            iterator it = nullptr;
            if (m_Cache.cache(zone, it, true)) {
                m_pObserver->ZoneLoaded(zone, it->m_Value);
                continue;
            }
            if (!it) {
                pz::Files::DeleteFile(path);
                continue;
            }
            if (m_pObserver->ZoneCached(zone, it->m_Value)) {
                m_pObserver->ZoneLoaded(zone, it->m_Value);
                continue;
            }
            m_Cache.erase(it);
            pz::Files::DeleteFile(path);
        }
    }
};

} // namespace DBReader

namespace DBReader {
extern template class TZoneCache<unsigned int, unsigned int, TZoneInfoPtr>;
} // namespace DBReader
