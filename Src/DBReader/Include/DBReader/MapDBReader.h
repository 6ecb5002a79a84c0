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
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/IO/BinFile.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_list.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/SpinThreadSync.h>
#include <Platform/Utils/BuffSystem.h>

#include <utility>

namespace pz {
class StringWBase;
class StringA;
class BitStream;
}

namespace DBReader {

class CMapBaseValues;
class CRecordReadScope;
class CStringReader;
class IAdminStringParser;
class ILinksProvider;
struct TDrawLink;
class CAreasDecoder;
class CAreasDecoder_PFor;
struct TDrawArea;
class IAreasProvider;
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
struct TLocationHead;
class CQTMapHeader;
class CDBReaderSharedData;
struct TLinkRoutingData;
struct TLinkCommons;
struct TLinkName;
struct TLinkAddressPoints;
struct TLinkCdmRecord;
struct TLinkConditionalSpeeds;
struct TLinkAllData;
struct TUFHeaderRec;
struct TDrawNode;
struct TNode;
struct TNodeBody;
class INodesProvider;
class IBuildingsProvider;

class CDBReader : public pz::enable_shared_from_this<CDBReader>, public pzAlloc {
public:
    // languageUtils is not owned.
    explicit CDBReader(ILanguageUtils* languageUtils);
    // Empties the process-wide reader when it is this one (or none is left).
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
    static bool IsClientSide() { return true; }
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
    // count, 0 when the tile or data is not available, -1 when no tile header could be had, the
    // installed map of a location type (tileId is then its index) has no region or head, or the
    // type is not readable. location (when given) gets where the bytes came from, or
    // eLocationNone when nothing was read; it is left alone when the call returns before reading.
    // Unified data (type 2, and type 1 at the unified level) is read from the region that the
    // unified table of the size's low two bits names (0 for an unknown tile), size >> 2 bytes at
    // an absolute offset of its file.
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

    // Link routing records (MapDBReader_LinkRoute.cpp, _LinkCdm.cpp, _LinkSpeeds.cpp). The pointer
    // forms take the record's readable bytes from record (or cursor) last, and fail at its end;
    // in bit form pos is a bit position, in byte form a byte position or the cursor moves.
    //
    // The routing record at offset among the tile's link records, from buffer (the caller's copy
    // of that area) or read here. True also when the tile is not available: IsTileFound() then
    // says false and out is untouched. A record that does not decode reports the tile corrupted.
    bool ReadLinkRoute(uint32 tileId, uint32 offset, uint8* buffer, TLinkRoutingData* out, uint16 readMask,
                       const TReaderCustomization& customization, uint8 groupIndex);
    // One routing record; a null out walks it without storing.
    bool ParseLinkRut(uint8* record, uint32& pos, TLinkRoutingData* out, TLinkCommons& commons, const TTileData& tile,
                      uint8 groupIndex, uint32 recordBytes);
    bool ParseLinkRut(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos, TLinkRoutingData* out,
                      TLinkCommons& commons, const TTileData& tile, uint8 groupIndex);
    // The cost section; area is the TTileData of a detailed record or the TUFHeaderRec of a
    // unified one (always byte coded, the cursor advanced).
    bool ParseLinkCost(uint8*& cursor, TLinkRoutingData& out, TLinkCommons& commons, const void* area, bool unified,
                       uint32& pos, uint8 groupIndex, uint32 recordBytes);
    bool ParseLinkCost(uint64& accumulator, pz::procedure<bool>& refill, TLinkRoutingData& out, TLinkCommons& commons,
                       const TTileData& tile, uint32& pos, uint8 groupIndex);
    // One CDM record into out.arrCdm[out.nCdmCount], unresolved; the caller advances the count.
    bool ParseLinkCdm(uint8*& record, TLinkRoutingData& out, uint8 crossTileFlags, uint32& pos, uint32 recordBytes);
    bool ParseLinkCdm(uint64& accumulator, pz::procedure<bool>& refill, TLinkRoutingData& out, uint8 crossTileFlags,
                      uint32& pos);
    // The routing (w1, w2) and drawing (w1, w2, w3) attribute flags; either output may be null.
    static void ComposeAttr(uint16 w1, uint16 w2, uint16 w3, uint16 w4, uint32* drawAttributes, uint32* routingAttributes);
    // The speed-group block: the pair of groupIndex, unchanged for an index at or past the count.
    bool ParseLinkSpeeds(uint8*& cursor, uint32& pos, const bool& byteCoded, uint8& speed, uint8& speedReverse,
                         uint8 groupIndex, uint32 recordBytes);
    bool ParseLinkSpeeds(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos, uint8& speed, uint8& speedReverse,
                         uint8 groupIndex);
    bool ParseConditionalLinkSpeed(uint8*& record, uint32& pos, TLinkConditionalSpeeds& entry, uint32 recordBytes);
    bool ParseConditionalLinkSpeed(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos, TLinkConditionalSpeeds& entry);
    // The conditional-speed groups; a group of more than 30 entries fails.
    bool ParseConditionalLinkSpeeds(uint8*& record, uint32& pos, TLinkRoutingData& out, uint8 groupIndex, uint32 recordBytes);
    bool ParseConditionalLinkSpeeds(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos, TLinkRoutingData& out,
                                    uint8 groupIndex);
    bool ParseConditionalLinkSpeeds(uint8*& record, uint32& pos, TLinkAllData& out, uint8 groupIndex, uint32 recordBytes);
    bool ParseConditionalLinkSpeeds(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos, TLinkAllData& out,
                                    uint8 groupIndex);
    // Unified byte coding; the cursor advances. False past recordBytes or for a group above 30.
    bool ParseConditionalLinkSpeeds_Uf(uint8*& cursor, TLinkRoutingData& out, uint8 groupIndex, uint32 recordBytes);
    // Terrain profile and link elevation (MapDBReader_Terrain.cpp). The profile after the cost
    // section of maps with elevation data, bit form only (false without the links decoder). A
    // null out walks it; with bNoBuffer and no sample buffer in out only the flags and the
    // surface are read (the chunked form: whenever bNoBuffer is set), the unpaved bit follows the
    // surface. At most min(1000, LINK_MAX_SHAPE_POINTS) samples are stored, the rest read and
    // dropped, unElvSampleCount the number stored.
    bool ReadTerrainProfile(TLinkRoutingData* out, uint8*& record, uint32& bitPos, bool bNoBuffer, uint32 recordBytes);
    bool ReadTerrainProfile(uint64& accumulator, pz::procedure<bool>& refill, TLinkRoutingData* out, uint32& bitPos,
                            bool bNoBuffer);
    // The elevation in metres at a point of the polyline from the link's samples (spaced by the
    // map's elevation step, the last at the link's end); kLinkNoElevation off the polyline or
    // without samples.
    float InterpolateLinkElevation(const pz::Vec2<int>& point, const pz::Vec2<int>* polyline, uint16 pointCount,
                                   uint32 linkLength, const float* samples, uint16 sampleCount) const;
    // The elevation at a point of the link whose record is at offset in the tile, or of one of the
    // followCount records after it; false (kLinkNoElevation) when none places the point.
    bool GetElevationInLinkPoint(uint32 offset, uint32 tileId, uint8 followCount, const pz::Vec2<int>& point,
                                 float& elevation);
    // count elevations, kLinkNoElevation where no record placed the point; true when all were placed.
    bool GetElevationInLinkPoints(uint32 offset, uint32 tileId, uint8 followCount, const pz::Vec2<int>* points,
                                  uint16 count, pz::vector<float>& elevations);
    // The same for a drawn link (its slaves the records that follow): every one of its points, one
    // point, or the point at an index of m_pPoints.
    bool GetElevationInLinkPoints(const TDrawLink& link, pz::vector<float>& elevations);
    bool GetElevationInLinkPoint(const TDrawLink& link, const pz::Vec2<int>& point, float& elevation);
    bool GetElevationInLinkPoint(const TDrawLink& link, uint16 pointIndex, float& elevation);

    // Map nodes (MapDBReader_Node.cpp). Every read of a record stays before end (the end of the
    // nodes section, or of the bytes read for the record): a record that runs past it fails.
    //
    // Every node of every group into the provider: Resize(nodes + 2), then per node GetNextNode,
    // decode, Finished. A section too short for its records is logged and fails.
    bool LoadTileNodes(const TTileData& tile, const uint8* nodes, const TReaderCustomization& custom,
                       INodesProvider& provider);
    // Every node into one scratch node; callback(node, group bit) for the groups of groupMask
    // (bits 1, 2, 4, 8), whose false stops the walk and the call with false.
    bool LoadTileNodes(const TTileData& tile, const uint8* nodes, const TReaderCustomization& custom,
                       pz::function<bool, TDrawNode&, uint32> callback, uint32 groupMask);
    // One record at cursor, which moves past it; a null node only skips it. recordOffset (in the
    // nodes section) and tileId (the tile read) make the contour reference.
    bool ReadNode(const uint8*& cursor, const pz::Envelope<int>& tileEnvelope, uint32 shift, uint32 recordOffset,
                  uint32 tileId, bool detailed, TDrawNode* node, const TReaderCustomization& custom, const uint8* end);
    // One record of a node-level tile; without skipContour the cursor stops at the contour's first
    // part count. Steps absent from the record leave their fields as they were.
    bool ReadNode(const uint8*& cursor, const pz::Envelope<int>& tileEnvelope, bool skipContour, TNode& node,
                  const uint8* end);
    // Contour geometry: partEnds (partCount cumulative ends) and points (pointCount, wrapped
    // around the map) when given; false when it runs past end.
    bool ReadNode_Contour(pz::Vec2<int> origin, uint32 partCount, uint32 pointCount, uint32* partEnds,
                          pz::Vec2<int>* points, const uint8*& cursor, const uint8* end);
    // The record's steps: head to second position, wiki, extra information (appended), importance.
    bool ReadNodeBody(const uint8*& cursor, const pz::Envelope<int>& tileEnvelope, uint32 shift, bool detailed,
                      TNodeBody& body, const uint8* end);
    bool ReadNodeWiki(const uint8*& cursor, uint8 type, uint32& wikiOffset, bool detailed, const uint8* end);
    bool ReadNode_ExtraInfo(const uint8*& cursor, uint8 type, uint16& count, pz::vector<pz::pair<uint32, uint32>>* pairs,
                            bool detailed, const uint8* end);
    bool ReadNodeImportance(const uint8*& cursor, uint32& importance, bool present, const uint8* end);
    // The counts header; counts that are absent stay as the caller set them.
    bool ReadNodesCount(const uint8*& cursor, uint32& count0, uint32& count1, uint32& count2, uint32& count3,
                        uint32& fifth, bool detailed, const uint8* end);
    // The contour step into the node's header fields, its geometry skipped with skipGeometry.
    bool SkipNodeContour(const uint8*& cursor, TNode& node, bool skipGeometry, const uint8* end);
    // The contour step walked without decoding; hasContour tells whether it has parts.
    bool SkipNodeContour(const uint8*& cursor, const pz::Vec2<int>& origin, bool& hasContour, bool detailed,
                         const uint8* end);
    // One group into the provider, as the provider form of LoadTileNodes.
    bool LoadNodeGroup(uint32 count, INodesProvider& provider, const uint8*& cursor, const uint8* nodes, uint32 tileId,
                       const pz::Envelope<int>& tileEnvelope, uint32 shift, bool detailed,
                       const TReaderCustomization& custom, uint32 stringTileId, const uint8* end);
    // The tile under which the names and administrative records of the tile's features are
    // stored: its ancestor at the storage level of the strings, or the tile itself.
    uint32 GetStringTileId(const TTileData& tile) const;
    // The full record of an upper-level node from the detailed tile of its position. True with
    // tileMissing when a tile needed is not available; false when not found.
    bool LoadDetailedNodeFromUpperNode(const TDrawNode& upper, TDrawNode& detailed, const TReaderCustomization& custom,
                                       bool& tileMissing);
    // The nearest place (city) or point of interest of that name and modifier in the detailed
    // tile of position; on equal distance the later one.
    bool FindDetailedNode(const pz::StringW& name, const pz::Vec2<int>& position, bool city, const uint16& modifier,
                          TDrawNode& detailed, const TReaderCustomization& custom, bool& tileMissing);
    // The nodes of group 0 into cities (replacing what it held), packed blocks from custom.
    bool LoadTileCities(TTileData& tile, const uint8* nodes, const TReaderCustomization& custom,
                        pz::vector<TDrawNode>& cities);
    // Map areas (MapDBReader_Area.cpp): the polygons, then the polylines of the tile's areas
    // section into provider (Resize, then per area GetNextArea, decode, Finished), in format 2 for
    // maps with the search developments and format 1 (the reader's CAreasDecoder) otherwise.
    // False without an allocator in custom, when Resize refuses, or when the section does not
    // decode or is not used up exactly (the tile is then reported corrupted). Areas handed over
    // stay with the provider.
    bool LoadTileAreas(const TTileData& tile, const uint8* areas, const TReaderCustomization& custom,
                       IAreasProvider& provider);
    bool LoadTileAreas_1(const TTileData& tile, const uint8* areas, const TReaderCustomization& custom,
                         IAreasProvider& provider);
    bool LoadTileAreas_2(const TTileData& tile, const uint8* areas, const TReaderCustomization& custom,
                         IAreasProvider& provider);
    // One format-2 record from the decoder's stream. shift: the tile's level below the detailed
    // one (0 at the areas level); points are offsets in units of 2^(shift + 2), clamped into the
    // tile envelope. False for a null decoder or area, a record that does not decode or whose
    // arrays cannot be had.
    bool ReadArea(CAreasDecoder_PFor* decoder, bool polygon, const pz::Envelope<int>& tileEnvelope, uint32 shift,
                  TDrawArea* area, const TReaderCustomization& custom);
    // One format-1 record at cursor, which moves to the next record; every read stays before end.
    // accX, accY: the section's running first-point accumulators of the area's kind.
    bool ReadPolygonArea_1(const uint8*& cursor, const pz::Envelope<int>& tileEnvelope, uint32 shift, TDrawArea* area,
                           const TReaderCustomization& custom, uint32& accX, uint32& accY, const uint8* end);
    bool ReadPolylineArea_1(const uint8*& cursor, const pz::Envelope<int>& tileEnvelope, uint32 shift, TDrawArea* area,
                            const TReaderCustomization& custom, uint32& accX, uint32& accY, const uint8* end);
    // Buildings (MapDBReader_Buildings.cpp). The tile's buildings section (its size in the tile
    // record) into provider, in the map's encoding (high-precision maps: 2-bit types, coded
    // triangulations and edge lists, clipped to the tile). True when every building decoded and
    // the section was used up exactly; false without an allocator in customization, when Resize
    // refuses or a building fails. Buildings handed over stay with the provider.
    bool LoadTileBuildings(const TTileData& tile, const uint8* section, TReaderCustomization& customization,
                           IBuildingsProvider& provider);
    // One building from stream; cosLatitude: of the tile's bottom edge (rectangles only).
    bool ReadOutlineBuilding(pz::BitStream& stream, const pz::Envelope<int>& tileEnvelope, const double& cosLatitude,
                             const TReaderCustomization& customization, IBuildingsProvider& provider, bool highPrecision);
    // Detailed links for drawing (MapDBReader_Link.cpp). Decodes the tile's detailed-links
    // section at section (m_SectionSize of the links long) into provider; false when a record does
    // not decode or the records do not fill the section (the tile is then reported corrupted), or
    // when Resize fails. Links handed out stay with the provider.
    bool LoadTileDetailedLinks(const TTileData& tile, const unsigned char* section, const TReaderCustomization& customization,
                               ILinksProvider& provider);
    // One record at cursor (recordBytes readable), cursor moved past it. master and pool: the
    // current master link and where its shared tail starts, both null before the first master.
    bool ReadDetailedLink(unsigned char*& cursor, const pz::Envelope<int>& tileEnvelope, TDrawLink* link,
                          unsigned int stringTileId, unsigned short lastCountryId, unsigned int& lastCountryRef,
                          TDrawLink*& master, pz::Vec2<int>*& pool, const TReaderCustomization& customization,
                          uint32 recordBytes);
    // count shape points of a master (link->m_uiNumPoints of them its own) from the customization's
    // allocator; a null link skips them. Byte form: cursor moves; bit form: bitPos from cursor.
    bool ProcessStreetPoints(TDrawLink* link, unsigned char*& cursor, const pz::Envelope<int>& tileEnvelope,
                             unsigned int count, unsigned char* pool, const TReaderCustomization& customization,
                             uint32 recordBytes);
    bool ProcessStreetPoints(TDrawLink* link, unsigned char*& cursor, const pz::Envelope<int>& tileEnvelope,
                             unsigned int count, unsigned char* pool, const TReaderCustomization& customization,
                             unsigned int& bitPos, uint32 recordBytes);
    // Walks a link's address-point block (bit form only).
    bool SkipLinkAddressPoints(uint8* record, uint32& bitPos, uint32 recordBytes);
    // Address points (MapDBReader_AddrPoints.cpp), bit-coded maps only: false without a links
    // decoder. The block at bitPos of record (recordBytes readable) into out, positions from
    // origin and number texts from the string tile; a null out only walks it. False at the first
    // value that fails or when the block holds more than the caller's arrays (see
    // TLinkAddressPoints); out then holds what was read so far.
    bool ReadLinkAddressPoints(unsigned char*& record, unsigned int& bitPos, unsigned int stringTileId,
                               pz::Vec2<int> origin, TLinkAddressPoints* out, const TReaderCustomization& customization,
                               uint32 recordBytes);
    // The block of a drawn link, read from the tile at the position the detailed reader noted;
    // false with both counts of out 0 for a link without one.
    bool ReadLinkAddressPoints(const TDrawLink& link, TLinkAddressPoints& out, const TReaderCustomization& customization);

    // Upper links (MapDBReader_UpperLink.cpp). The tile's upper-links section at section into
    // provider, as LoadTileDetailedLinks does; false (the tile reported corrupted) when a record
    // does not decode or the records do not fill the section, or when Resize fails.
    bool LoadTileUpperLinks(const TTileData& tile, const unsigned char* section, const TReaderCustomization& customization,
                            ILinksProvider& provider);
    // One record at cursor (recordBytes readable), cursor moved past it; coordinates stored in
    // units of 1 << shift. The caller presets m_ucType and m_ucCountryId with the values a record
    // without them keeps.
    bool ReadUpperLink(unsigned char*& cursor, const pz::Envelope<int>& tileEnvelope, unsigned int shift, bool master,
                       TDrawLink* link, const TReaderCustomization& customization, uint32 recordBytes);

    // The single-link draw record (MapDBReader_DrawLink.cpp, _RoadAttr.cpp). The record at offset
    // among the tile's link records, from records (the caller's copy of that area, from its first
    // record) or read here: its length in bytes, 0 when the tile is not available, -1 when the
    // record cannot be read (the tile reported corrupted where the tile or record is broken).
    int ReadLinkDraw(unsigned int tileId, unsigned int offset, unsigned char* records, TLinkAllData* data,
                     unsigned short readMask, TLinkAddressPoints* addressPoints, const TReaderCustomization& customization,
                     unsigned char condSpeedsGroup);
    // The same through a chunked read (bit-coded maps only); false on any failure, nothing reported.
    bool ReadLinkDraw_ChunkRead(unsigned int tileId, unsigned int offset, TLinkAllData* data, unsigned short readMask,
                                const TReaderCustomization& customization, unsigned char condSpeedsGroup);
    // The road attribute block after the routing block: pos is a bit (bit form) or byte position
    // in record (recordBytes readable), and on success the record's length in bytes from record.
    bool ParseLinkRoa(uint8*& record, uint32& pos, TLinkAllData* data, TLinkCommons& commons, const TTileData& tile,
                      const TReaderCustomization& customization, uint8 groupIndex, uint32 recordBytes);
    bool ParseLinkRoa(uint64& accumulator, pz::procedure<bool>& refill, uint32& pos, TLinkAllData* data,
                      TLinkCommons& commons, const TTileData& tile, const TReaderCustomization& customization,
                      uint8 groupIndex);
    // The commons.unNumPoints points the record carries into data's point array (walked without
    // one). Byte form: cursor moves; bit form: bitPos from cursor.
    bool ParseLinkPolyline(unsigned char*& cursor, TLinkAllData* data, TLinkCommons& commons, const TTileData& tile,
                           unsigned int& bitPos, uint32 recordBytes);
    bool ParseLinkPolyline(uint64& accumulator, pz::procedure<bool>& refill, TLinkAllData* data, TLinkCommons& commons,
                           const TTileData& tile, unsigned int& bitCounter);
    // A slave's range of its master's points to the front, reversed when the link is.
    bool ParseLinkPoints(TLinkAllData* data, TLinkCommons& commons);
    // Lanes and signs: the first kLinkMaxLanes / kLinkMaxSigns stored, the rest read and skipped.
    bool ParseLinkLanes(unsigned char*& cursor, TLinkAllData* data, TLinkCommons& commons, const TTileData& tile,
                        unsigned int& bitPos, uint32 recordBytes);
    bool ParseLinkLanes(uint64& accumulator, pz::procedure<bool>& refill, TLinkAllData* data, TLinkCommons& commons,
                        const TTileData& tile, unsigned int& bitCounter);
    bool ParseLinkSigns(unsigned char*& cursor, TLinkAllData* data, TLinkCommons& commons, const TTileData& tile,
                        const TReaderCustomization& customization, unsigned int& bitPos, uint32 recordBytes);
    bool ParseLinkSigns(uint64& accumulator, pz::procedure<bool>& refill, TLinkAllData* data, TLinkCommons& commons,
                        const TTileData& tile, const TReaderCustomization& customization, unsigned int& bitCounter);
    // Index text coded with the location table, from srcBytes of src: the bytes used (bits
    // rounded up), -1 when the text does not end within src, or within dst's capacity (its
    // terminator included; dst then holds what fitted), or the map has no location table.
    int ParseIHT(const unsigned char* src, uint32 srcBytes, unsigned char* dst, uint32 dstCapacity);
    int ParseIHT(const unsigned char* src, uint32 srcBytes, pz::StringA& out);

    // Splits a link's names text into out (rebuilt), main names first, each with its spoken form
    // from the phonetic text; null texts count as empty. Always true.
    static bool ProcessLinkName(const char16_t* names, const char16_t* phonetic, pz::vector<TLinkName>& out);

    // Administrative areas (MapDBReader_Admin.cpp). adminRef: bit 0 set, the offset (bits 1..31)
    // of a record in the tile's administrative data; clear, a country id. flags: the parts asked
    // for in, the parts produced out. language (may be null): the language of the level names in,
    // the automatic choice's language out. False for a record that cannot be read or a country
    // the language utilities do not know; text then holds what was built before.
    bool LoadAdminArea(uint32 tile, uint32 adminRef, pz::StringWBase& text, uint16& countryId, uint16& flags,
                       int32* language, const char16_t* referenceText, const TReaderCustomization& customization);
    // The same text, the names read in chunks and without automatic language choice.
    bool LoadAdminArea_ChunkRead(uint32 tile, uint32 adminRef, pz::StringWBase& text, uint16& countryId, uint16& flags,
                                 int32* language, const TReaderCustomization& customization);
    // The country (level 0) and the requested levels (flag bits 1..4) in all languages to parser.
    bool LoadAdminArea(uint32 tile, uint32 adminRef, uint16& countryId, uint16 levels, IAdminStringParser& parser,
                       const TReaderCustomization& customization);
    // Appends the country's part of an administrative text; only 0x0001 and 0x0020 come back.
    bool LoadCountryAdmin(pz::StringWBase& text, uint16 countryId, uint16& flags, int32* language);
    // The country of a reference; 0 when its record cannot be read.
    uint16 ReadCountryId(uint32 adminRef, uint32 tile, const TReaderCustomization& customization);
    // Unified routing tiles (UnifiedTiles.cpp). The first query after an Open builds the manager
    // over the installed regions, once; the cursor queries (next, first, many) only use a built
    // one. Selectors other than 0 and 1, unknown tiles and a failed load answer not found.
    bool GetUnifiedTileOffset(uint32 selector, uint32 tileId, TUFHeaderRec& header);
    bool GetUnifiedCmapInx(uint32 selector, uint32 tileId, uint32& regionIndex);
    uint32 GetUnifiedTileCount(uint32 selector);
    bool GetNextUnifiedTileOffset(uint32 selector, uint32 tileId, TUFHeaderRec& header);
    // The region index of the first entry of the run at the cursor; 0xFFFFFFFF without one.
    uint32 GetFirstUnifiedTileOffset(uint32 selector);
    bool HasManyUnifiedTiles(uint32 selector, uint32 tileId);
    // The entry at a position of a table: null and 0 at or past the count. The entry belongs to
    // the manager, which the next Open drops.
    const TUFHeaderRec* GetUnifiedTile(uint32 selector, uint32 position);
    uint32 GetUnifiedTileCompSize(uint32 selector, uint32 position);
    // Replaces the manager by a freshly loaded one (logged when the load fails, which leaves an
    // empty one). Queries running meanwhile finish on the manager they started with.
    bool InitUFMgr();

    // Unified routing records (MapDBReader_LinkUnified.cpp), always byte coded; offsets and
    // references are unified link offsets ((offset << 2) | selector). The record at recordOffset
    // of header's tile: the bytes it occupies, or -1 (logged). The read mask is always 0x380, and
    // no tile is reported corrupted.
    int32 ReadUFRutData(uint8 selector, uint32 recordOffset, TLinkRoutingData* out, uint16 readMask,
                        TUFHeaderRec& header, const TReaderCustomization& customization, uint8 groupIndex);
    // The record at record + pos (commons.nbUFSelector its selector); pos advances past it.
    bool ParseLinkUfRut(uint8* record, uint32& pos, TLinkRoutingData* out, TLinkCommons& commons, TUFHeaderRec& header,
                        uint8 groupIndex, uint32 recordBytes);
    // The connection values, CDM values and cost section, the counts already in out.
    bool ParseLinkUfConnect(uint8*& cursor, TLinkRoutingData& out, TLinkCommons& commons, TUFHeaderRec& header,
                            uint8 groupIndex, uint32 recordBytes);
    // The detailed link ids of the composed record at offset (room for UF_MAX_COMPOSED_SIZE in
    // linkIds): their count, or 0xFFFFFFFF (logged); consumed gets the record's bytes.
    uint32 ReadUFComposedData(uint32 offset, uint32 tileId, uint32 selector, int64* linkIds,
                              const TReaderCustomization& customization, uint32* consumed);
    // The same over size bytes of the record read from offset (named in the log lines).
    uint32 ParseUFComposedData(const uint8* record, uint32 size, uint32 offset, uint32 tileId, int64* linkIds,
                               uint32* consumed);

    // Reads only the map version (the first four bytes of the first non-empty section).
    static bool ExtractMapVersionFromHeader(const char16_t* path, uint32& version);

    const CMapBaseValues* MapBaseValues() const { return m_pMapBaseValues; }
    CMapBaseValues* MapBaseValues() { return m_pMapBaseValues; }
    IDBStorage* GetStorage() const { return m_pStorage; }
    ILanguageUtils* GetLanguageUtils() const { return m_pLanguageUtils; }
    pz::BuffSystem& GetBuffSystem() { return m_BuffSystem; }
    const CLanePatterns* GetLanePatterns() const { return m_pLanePatterns; }
    bool HasLinksDecoder() const { return m_pLinksDecoder != nullptr; }
    // The bit decoder of link records; null for a map whose link records are byte-coded.
    const CLinksDecoder* GetLinksDecoder() const { return m_pLinksDecoder; }
    bool HasAreasDecoder() const { return m_pAreasDecoder != nullptr; }
    bool HasBuildingsDecoders() const { return m_pBuildingsPointsDecoder != nullptr && m_pBuildingsIndexesDecoder != nullptr; }
    const CStringReader* GetStringReader() const { return m_pStringReader; }
    const TCountryAdmMgr* GetCountryManager() const { return m_pCountryMgr; }
    TCountryAdmMgr* GetCountryManager() { return m_pCountryMgr; }
    TLocHeadMgr* GetLocHeadMgr() { return m_pLocHeadMgr; }

    // Countries of the map; ids are 1-based, positions 0-based. Without the section the answers
    // are those of an unknown country: 0, null, 0xFFFFFFFF or false.
    uint32 GetCountryCount() const;
    void GetOnboardCountries(pz::deque<uint32>& out) const;
    uint32 GetCountryIdByISO(uint32 packedIso) const;
    uint32 GetCountryIdByISOText(const char* text) const;
    uint32 GetCountryISOById(uint32 id) const;
    const char* GetCountryISOTextById(uint32 id) const;
    const char* GetCountryISOTextByZoneId(uint32 zoneId) const;
    uint8 GetCountryCapabilities(uint32 id) const;
    // Capabilities are 0 for a country that is not onboard.
    bool GetCountry(uint32 position, uint8& capabilities, uint32& zoneId, char*& isoText, uint32& subRecordCount);
    // The tile's country ids / packed codes, ending with 0; null for a tile without countries.
    const uint8* GetTileCountryIds(uint32 tileId) const;
    const uint32* GetTileCountryISOs(uint32 tileId) const;
    // Whether one of the tile's countries is onboard.
    bool IsTileInOnboardCountries(uint32 tileId) const;
    // The provider of the country's exception, else the map's own.
    uint32 GetCountryDataProvider(uint32 packedIso) const;

    // Names. offset: the record's byte offset in the tile's data of type (5 for names). Results
    // point into the reader's buffer of the caller's slot (slots 0, 1) or thread (the others),
    // valid until the next string read there; a failure gives an empty text.
    // language: 0 the map language, k = 2 .. L + 1 the map's stored language k - 2.
    const char16_t* ReadString(uint32 offset, uint32 tileId, bool, const TReaderCustomization& customization,
                               uint32 language, TMapDataTypes type);
    // The record read once and its names in count languages (as ReadString's argument) into out,
    // each as ReadString gives it; false, with the names not decoded left empty, when the record
    // cannot be read or decoded.
    bool ReadStringLanguages(uint32 offset, uint32 tileId, const TReaderCustomization& customization,
                             const uint32* languages, uint32 count, pz::StringW* out, TMapDataTypes type);
    const char16_t* ReadString_ChunkRead(uint32 offset, uint32 tileId, const TReaderCustomization& customization,
                                         uint32 language, TMapDataTypes type);
    // Over an open chunked read positioned on the record; the caller holds the strings lock.
    const char16_t* ReadString_ChunkRead(uint64& accumulator, pz::procedure<bool>& refill,
                                         const TReaderCustomization& customization, uint32 language, TMapDataTypes type);
    // One name of two languages: the one when they are equal or one holds the other, else format
    // (two "%s") applied to both.
    const char16_t* ReadString_2Langs(uint32 offset, uint32 tileId, bool, const pz::TLanguageCode languages[2],
                                      const char16_t* format, const TReaderCustomization& customization);
    // Every entry back to back, each terminated; count: entries - 1; mask:
    // GetMaxStringLangMaskBytes() bytes, the last one entry 0's language. Zeroed on a failure.
    const char16_t* ReadStringAllLanguages(uint32 offset, uint32 tileId, uint32& count, uint8* mask,
                                           const TReaderCustomization& customization, TMapDataTypes type);
    // The entry that best matches the query (null or empty: the best map language); language id
    // a language argument of ReadString (0 without a match). Null when no mask can be had.
    const char16_t* ReadStringAutoLang(uint32 offset, uint32 tileId, const char16_t* query, int32 scriptHint,
                                       bool& matched, int32& languageId, const TReaderCustomization& customization,
                                       TMapDataTypes type, bool* sameLanguage);
    // The name in the map language, its terminator, then its tag "P[lll-rrr-ssss](spoken)" or
    // "S[lll-rrr-ssss]". country: its low 16 bits name the country of a region "ZZZ", 255 none.
    const char16_t* ReadStringAndPhoneme(uint32 offset, uint32 tileId, uint32 country,
                                         const TReaderCustomization& customization, TMapDataTypes type);
    // The result buffer of a slot or thread, with room for units names (0: every entry of the
    // largest record); grown when a request needs more. Null without memory or string reader.
    char16_t* GetStringBuffer(TDBAccessSlot slot, uint32 units);
    void ReleaseStringReaderBuffs();
    uint32 GetMaxStringSize() const;
    uint8 GetMaxStringLangMaskBytes() const;
    uint8 GetBestMapLangId(int scriptHint, uint8* mask);
    uint8 GetBestMapLangId(const pz::TLanguageCode& wanted, uint8* mask);
    bool AreAbbrevPairs(const pz::StringW& a, const pz::StringW& b) const;
    bool IsAbbrevWord(const pz::StringW& w) const;
    bool IsConjunctionWord(const pz::StringW& w) const;

    // The location heads of the installed regions; null at or past the count.
    uint32 LocHeaders() const;
    const TLocationHead* LocHeader(uint32 index) const;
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
    // ReadMapData's branch for the location data of the installed map at mapIndex; the storage
    // lock is held (by scope when it is not null).
    int32 ReadLocationData(uint32 mapIndex, TOffset offset, uint8* buffer, uint32 size, TMapDataTypes type,
                           TDataLocation* location, CRecordReadScope* scope);
    // The storage's main-cache read, through the scope this thread holds when it is not null.
    uint32 ReadStorage(CRecordReadScope* scope, uint32 zone, uint32 index, uint32 offset, uint8* buffer, uint32 size,
                       TDataLocation* location);
    // The string record at offset into the string reader's read buffer (bytes read); false,
    // logged under function and the tile reported, when nothing could be read.
    bool ReadStringRecord(uint32 offset, uint32 tileId, const TReaderCustomization& customization, TMapDataTypes type,
                          const char* function, uint32& bytes);
    // The code a ReadString language argument stands for.
    pz::TLanguageCode WantedLanguage(uint32 language) const;
    // One name in the wanted language (with its tag when asked) into the slot's buffer; a failure
    // is logged as operation's under function.
    const char16_t* DecodeName(uint32 offset, uint32 tileId, const TReaderCustomization& customization, uint32 language,
                               TMapDataTypes type, bool withTag, uint32 country, const char* function,
                               const char* operation);
    // GetStringBuffer for a caller that holds the strings lock, with the buffer's room in bytes.
    char16_t* HeldStringBuffer(TDBAccessSlot slot, uint32 units, uint32& bytes);
    // The unified tiles manager, built when there is none (empty when it cannot be made).
    pz::shared_ptr<TUFHeaderMgr> UFMgr();
    // The manager as it is, empty when none is built.
    pz::shared_ptr<TUFHeaderMgr> UFMgrSnapshot();
    // Exchanges mgr and the reader's manager; the one given back is released by the caller,
    // outside the lock.
    void SwapUFMgr(pz::shared_ptr<TUFHeaderMgr>& mgr);
    void DropUFMgr();
    // Deletes the object at p (of its own type) and leaves p null.
    template <class T> static void Drop(T*& p)
    {
        delete p;
        p = nullptr;
    }
    // A loader that failed for want of memory is noted as such (no fault of the file).
    template <class T> bool NoteAllocFailure(const T& loaded, bool read)
    {
        if (!read && loaded.IsAllocFailed())
            m_bHeaderAllocFailed = true;
        return read;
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
    // Each query works on its own copy, so that a manager that an Open drops lives until the
    // queries using it end. m_UFMgrSync guards the pointer alone, for a copy or a swap, and is
    // taken last; a build holds the storage lock over the whole load, which orders it against
    // other builds and against the storage's reload of the map list.
    pz::shared_ptr<TUFHeaderMgr> m_pUFHeaderMgr;
    pz::SpinThreadSync m_UFMgrSync;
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
    // Names this reader in the threads' tile-found flags: unlike its address, never shared with
    // a reader made after this one ended.
    const uint64 m_uTileFoundKey;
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
    // Room for a record of byteCount bytes: the caller's stack buffer where it fits (a pool
    // buffer costs two locked calls), else this one grown to it; null when none can be had.
    template <size_t N>
    uint8* Fitting(uint8 (&onStack)[N], size_t byteCount)
    {
        if (byteCount <= N)
            return onStack;
        return Allocate(byteCount) ? Get() : nullptr;
    }

    void* m_pBuffer = nullptr;
    pz::BuffSystem* m_pPool = nullptr;
};

// Holds the storage lock of a reader for its scope, with a pause in between when asked.
class CStorageSync {
public:
    // Inline: most reads of a record pass no reader here (their scope holds the lock already).
    explicit CStorageSync(const CDBReader* reader) : m_pStorage(reader ? reader->GetStorage() : nullptr)
    {
        if (m_pStorage)
            Resume();
    }
    ~CStorageSync()
    {
        if (m_bHeld)
            Pause();
    }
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
