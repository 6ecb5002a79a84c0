#pragma once
// The one object through which the engine reads its map database. It owns the world map header
// objects (base values, string reader, decoders, country and location managers, lane patterns),
// the storage that finds tile records, a pool of scratch buffers and the list of objects to tell
// when the map set changes. One reader per process is registered as the process-wide reader,
// which is held weakly and never keeps a reader alive.
#include <DBReader/DBReaderTypes.h>
#include <DBReader/TileData.h>
#include <DBReader/UpdateListener.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_list.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Utils/BuffSystem.h>

#include <utility>

namespace DBReader {

class CMapBaseValues;
class CStringReader;
class CAreasDecoder;
class CLinksDecoder;
class CHuffman;
class TUFHeaderMgr;
class TCountryAdmMgr;
class TTileISOMgr;
class TDataProviderExc;
class IDBStorage;
class IDBStorageListener;
class CLanePatterns;
struct TStringBuffs;
class TLocHeadMgr;
class CQTMapHeader;
class CDBReaderSharedData;

class CDBReader : public pz::enable_shared_from_this<CDBReader>, public pzAlloc {
public:
    // languageUtils is not owned.
    explicit CDBReader(ILanguageUtils* languageUtils);
    virtual ~CDBReader();
    CDBReader(const CDBReader&) = delete;
    CDBReader& operator=(const CDBReader&) = delete;

    // Reads the world map file's header sections and produces the storage, which tells the
    // listener of its tile events. A file whose bytes break the format is deleted, so that it is
    // fetched again; one that could not be opened, read or given memory is kept.
    virtual bool Create(const char16_t* worldMapPath, IDBStorageListener* listener);
    // Opens the storage over the installed map files and loads the managers that depend on them.
    virtual bool Open(const char16_t* storagePath);
    // Gives the storage back; the header objects stay.
    virtual void Close();
    virtual TReaderCustomization GetCustomRead(TDBAccessSlot slot);
    // Registers the section handlers of the reader, then the storage's own.
    virtual bool RegisterWMHeaderSection(CQTMapHeader& header);
    // Calls every update listener in list order.
    virtual void NotifyMapUpdate(IUpdateListener::TUpdType kind);

    // Gives back the storage and deletes every owned object; the destructor calls it.
    void Destroy();
    bool IsOpen() const { return m_pStorage != nullptr; }
    // Only valid after a successful Create.
    uint32 GetMapVer();
    bool IsClientSide() { return true; }
    void LockSharedData(CDBReaderSharedData*&) {}
    void UnlockSharedData(CDBReaderSharedData*&) {}
    void GetSharedDataStat(pz::deque<pz::pair<uint32, uint32>>&) {}

    // The tile access object's RequestTiles; false without one.
    bool CacheTiles(const pz::vector<uint32>& tileIds, const TReaderCustomization& customization);
    // 50 main and 10 auxiliary chunks are what Open asks for. With a tile access, false without
    // resizing anything when its InitTileAccess(large, slot) refuses.
    bool ResizeFileCaches(uint32 mainChunks, uint32 auxChunks, bool large, const TReaderCustomization& customization);

    // The storage's operations (MapDBReaderStorage.cpp). The online map cache writes a
    // downloaded tile with AddTileDataStart (its file position, -1 on failure), AddTileData
    // pieces (tileStart -1: whole storage units only, size cut down) and the commit (tileStart =
    // the start's answer), or CancelTileData; AddTileDataFinished has the notifications delivered
    // on the main timer. Without a storage: -1, false, nothing, eLocationNone, 0.
    int32 AddTileDataStart(uint32 tileId, uint32 size, bool update);
    bool AddTileData(uint32 tileId, uint32 offset, uint8* data, uint32& size, bool update, int32 tileStart);
    void AddTileDataFinished();
    void CancelTileData(uint32 tileId, bool update);
    bool IsTileCached(uint32 tileId);
    TDataLocation GetTileLocation(uint32 tileId);
    // The same for the tile of the map's grid that holds pos at level.
    bool IsTileCached(const pz::Vec2<int>& pos, int level);
    TDataLocation GetTileLocation(const pz::Vec2<int>& pos, int level);
    void StartStorageLogging();
    void StopStorageLogging();
    // Whether the tile access has the tile's header at hand; false without one.
    bool IsTileReady(uint32 tileId, const TReaderCustomization& customization);
    bool CleanUpZone(const char16_t* path, bool& isCacheFile);
    bool CleanupStorage(const char16_t* path, bool& isCacheFile) { return CleanUpZone(path, isCacheFile); }
    // Deletes every installed region and zone file; the owner opens the reader again.
    bool ResetDBStorage();
    void GetOnlineStorageFileName(uint32 zone, pz::StringW& name) const;
    const char16_t* GetStorageFileType() const;
    void SuspendStorageIO(bool suspend);
    bool IsIOSuspended() const;
    int64 GetStorageTotalDiskSpace() const;
    // The installed region whose file has the path's file name; 0 for none.
    uint32 GetMapIdFromPath(const char16_t* path) const;
    void WaitDBCriticalSectionsReady() const;
    // A decoder found the tile's record broken: a tile of the disk cache is dropped.
    void ReportCorruptedTileData(uint32 tileId);

    // Adds the listener unless listed already (front or back); an allocation failure sets the
    // list's flag and adds nothing.
    void RegisterUpdateListener(IUpdateListener* listener, bool atFront);
    void UnregisterUpdateListener(IUpdateListener* listener);
    bool IsUpdateListenerAllocFailed() const { return m_UpdateListeners.is_alloc_failed(); }
    uint32 GetUpdateListenersCount() const { return uint32(m_UpdateListeners.size()); }

    // The link counts a 3-bit connection code stands for; 0, 0 (logged) for any other code.
    static void GetConLinks(uint8 code, uint8& first, uint8& second);

    // Where the data of a type is stored for the tile: 0..14 the type's level map, 15 the combined
    // one; the tile itself when none applies.
    uint32 GetResourceTileId(uint32 tileId, TMapDataTypes type);

    // Pattern id (1-based): length and output; 0 with the output unchanged for id 0, an id above
    // the count or a map without lane patterns.
    uint16 GetLanePattern(uint32 id, char*& bytes);
    uint16 GetLaneFigPattern(uint32 id, uint16*& values);
    uint16 GetLaneConPattern(uint32 id, uint16*& values);

    // Whether the tile of the calling thread's last link read was present. Kept per thread: link
    // reads run on many threads at once, and each caller asks about its own read.
    bool IsTileFound() const;
    void SetTileFound(bool found);

    // Tile records. Decodes a record header from at most size bytes; cacheForm selects the form of
    // the buildings fields and names the origin when the id is not tile.m_uiID (logged). False for
    // a short or mismatched header, or one whose sections would lie past 4 GiB. Sizes and offsets
    // of absent sections are left as they were; with flags 0 nothing but the flags is touched.
    static bool ReadTileHeader(TTileData& tile, const uint8* data, uint32 size, bool cacheForm, bool speedsAndExtraInfo);
    bool ReadTileHeader(TTileData& tile, const uint8* data, uint32 size, bool cacheForm);
    // Writes the cache form of a decoded header; false at the first failed write.
    static bool WriteTileHeader(TTileData& tile, pz::Stream& out);
    // Fills tile (zeroed first: id, level and envelope set) from the record's first 128 bytes.
    // &tile with found false when no storage holds the tile; null when its header is invalid.
    TTileData* GetTile(uint32 tileId, TTileData& tile, bool& found, const TReaderCustomization& customization);
    // Copies up to size bytes of the addressed data into buffer, under the storage lock: the byte
    // count, 0 when the tile or data is not available, -1 when no tile header could be had or the
    // type is not readable. location (when given) gets where the bytes came from, or
    // eLocationNone when nothing was read; it is left alone when the call returns before reading.
    int32 ReadMapData(uint32 tileId, TOffset offset, uint8* buffer, uint32 size, TMapDataTypes type,
                      const TReaderCustomization& customization, TDataLocation* location);
    // The storage zone of a tile and, through idInZone, its index there; 0 (index ~0) without a
    // storage zone quadtree.
    uint32 GetZoneId(uint32 tileId, uint32* idInZone) const;
    // The grid ids of the tiles of level that meet the envelope, row by row, each row west to east;
    // with requestMissing and a tile access object, the ones it does not hold are requested.
    bool CollectTilesInEnvelope(const pz::Envelope<int>& envelope, pz::vector<uint32>& tileIds,
                                const TReaderCustomization& customization, bool requestMissing, uint32 level);
    // The same tiles handed to visit(tileId, tileCount); false as soon as visit says false.
    bool CollectTilesInEnvelope(const pz::Envelope<int>& envelope, pz::function<bool, uint32, uint32> visit, uint32 level);
    // Every tile of a zone in index order until visit says false; its last answer, true for a
    // zone without tiles.
    bool CollectZoneTiles(uint32 zoneId, pz::function<bool, uint32> visit);

    // Chunked reading: loads the next 8 bytes of the data at offset into accumulator and moves
    // offset on by 8. A short count (the end of the data) succeeds and leaves the accumulator's
    // other bytes as they were; nothing read fails, logged.
    bool ReadMapByte(uint32 tileId, TOffset& offset, uint64& accumulator, TMapDataTypes type,
                     const TReaderCustomization& customization);
    // The refill of a chunked read: ReadMapByte over the caller's offset and accumulator, which
    // must outlive it. Empty when it cannot be allocated.
    pz::procedure<bool> MakeMapByteRefill(uint32 tileId, TOffset& offset, uint64& accumulator, TMapDataTypes type,
                                          const TReaderCustomization& customization);

    // Reads only the map version (the first four bytes of the first non-empty section).
    static bool ExtractMapVersionFromHeader(const char16_t* path, uint32& version);

    const CMapBaseValues* MapBaseValues() const { return m_pMapBaseValues; }
    CMapBaseValues* MapBaseValues() { return m_pMapBaseValues; }
    IDBStorage* GetStorage() const { return m_pStorage; }
    ILanguageUtils* GetLanguageUtils() const { return m_pLanguageUtils; }
    pz::BuffSystem& GetBuffSystem() { return m_BuffSystem; }
    const CLanePatterns* GetLanePatterns() const { return m_pLanePatterns; }
    bool HasLinksDecoder() const { return m_pLinksDecoder != nullptr; }
    bool HasAreasDecoder() const { return m_pAreasDecoder != nullptr; }
    bool HasBuildingsDecoders() const { return m_pBuildingsPointsDecoder != nullptr && m_pBuildingsIndexesDecoder != nullptr; }
    const CStringReader* GetStringReader() const { return m_pStringReader; }
    const TCountryAdmMgr* GetCountryManager() const { return m_pCountryMgr; }
    const CHuffman* GetLocationHuffman() const { return m_pLocationHuffman; }

private:
    // The section handlers, one per id of the world map header.
    bool ReadBaseValuesSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadLanguagesSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadAdminCountriesSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadOtmSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadLinksDecoderSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadLanePatternsSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadSignPatternsSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadAreasDecoderSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadLocationHuffmanSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadTileCountriesSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadBuildingsSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadDataProviderExcSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadAbbreviationsSection(pz::shared_ptr<pz::BinMem> stream);
    bool ReadExtendedValuesSection(pz::shared_ptr<pz::BinMem> stream);
    // Deletes the object at p (of its own type) and leaves p null.
    template <class T> static void Drop(T*& p)
    {
        delete p;
        p = nullptr;
    }
    // A memory shortage in a handler is no fault of the file: noted so that Create keeps it.
    template <class T, class... A> T* Make(A&&... args)
    {
        T* made = new T(std::forward<A>(args)...);
        if (!made)
            m_bHeaderAllocFailed = true;
        return made;
    }

    CMapBaseValues* m_pMapBaseValues = nullptr;
    CStringReader* m_pStringReader = nullptr;
    CAreasDecoder* m_pAreasDecoder = nullptr;
    CLinksDecoder* m_pLinksDecoder = nullptr;
    CHuffman* m_pBuildingsPointsDecoder = nullptr;
    CHuffman* m_pBuildingsIndexesDecoder = nullptr;
    TUFHeaderMgr* m_pUFHeaderMgr = nullptr;
    TCountryAdmMgr* m_pCountryMgr = nullptr;
    TTileISOMgr* m_pTileISOMgr = nullptr;
    TDataProviderExc* m_pDataProviderExc = nullptr;
    IDBStorage* m_pStorage = nullptr;
    ILanguageUtils* m_pLanguageUtils;
    CLanePatterns* m_pLanePatterns = nullptr;
    pz::BuffSystem m_BuffSystem;
    TStringBuffs* m_pStringBuffs = nullptr;
    TLocHeadMgr* m_pLocHeadMgr = nullptr;
    CHuffman* m_pLocationHuffman = nullptr;
    pz::list<IUpdateListener*> m_UpdateListeners;
    // Set by a handler whose object could not be allocated during the current Create.
    bool m_bHeaderAllocFailed = false;
};

// Replaces the process-wide reader (held weakly).
void RegisterDBReaderSingleton(pz::shared_ptr<CDBReader> reader);
// The process-wide reader; empty when none is registered or it is being destroyed.
pz::shared_ptr<CDBReader> GetDBReaderSingleton();

// A scratch buffer from a reader's pool; given back to the pool when the holder goes.
class TBufferPtr {
public:
    explicit TBufferPtr(CDBReader* reader);
    explicit TBufferPtr(pz::shared_ptr<CDBReader> reader);
    ~TBufferPtr() { Release(); }
    TBufferPtr(const TBufferPtr&) = delete;
    TBufferPtr& operator=(const TBufferPtr&) = delete;

    // Grows the buffer to at least byteCount bytes, keeping its content; true when one is held.
    bool Allocate(size_t byteCount);
    // Gives the buffer back to the pool.
    void Release();
    uint8* Get() const { return static_cast<uint8*>(m_pBuffer); }

    void* m_pBuffer = nullptr;
    pz::BuffSystem* m_pPool = nullptr;
};

// Holds the storage lock of a reader for its scope, with a pause in between when asked.
class CStorageSync {
public:
    explicit CStorageSync(const CDBReader* reader);
    ~CStorageSync();
    CStorageSync(const CStorageSync&) = delete;
    CStorageSync& operator=(const CStorageSync&) = delete;
    void Pause();
    void Resume();
    bool IsHeld() const { return m_bHeld; }

private:
    IDBStorage* m_pStorage;
    bool m_bHeld = false;
};

} // namespace DBReader
