#pragma once
// The installed maps as one search run sees them: which maps are searched in which order around
// the reference position, the current map, and the access to its location index (main-index
// sections, the hash table from hash index to location record, the kind boundaries of the hash
// indexes and the compression flags). Candidate is the record of one index hit.
#include <DBReader/LinkAddressPoints.h>
#include <DBReader/LocationHeaders.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

#include <functional>

class CDBTools;
namespace DBReader {
struct TDrawNode;
struct TLinkAllData;
struct TLinkAllDataEx;
} // namespace DBReader
class CSSearchEngine;
class TAddressMatchInfo;
struct TLocationData;
struct TAddressMatch;

// The location-index head by what its fields mean to the search; the layout is the reader's.
namespace locindex {
// Map number and tile of every location read of the map.
inline uint32 MapNumber(const DBReader::TLocationHead& h) { return h.m_Index; }
// Main-index sections: the parts of block 7 (data type 8).
inline uint32 SectionCount(const DBReader::TLocationHead& h) { return h.m_PartCount; }
inline uint32 SectionOffset(const DBReader::TLocationHead& h, uint32 s)
{
    return s < DBReader::kLocMaxParts ? h.m_Block7.m_PartOffsets[s] : 0;
}
inline uint64 SectionSize(const DBReader::TLocationHead& h, uint32 s)
{
    return s < DBReader::kLocMaxParts ? h.m_Block7.m_PartSizes[s] : 0;
}
// The hash table: block 5 (data type 21).
inline uint32 HashTableBytes(const DBReader::TLocationHead& h) { return h.m_Block5Size; }
inline uint32 PlaceCount(const DBReader::TLocationHead& h) { return h.m_Block5Value; }
// Ends of kinds 1, 2, 3, 4, 7, 5, 6, 8, then the start of kind 10 (i = 8).
inline uint32 KindBound(const DBReader::TLocationHead& h, uint32 i) { return i < 9 ? h.m_TailValues[i] : 0; }
inline const pz::Envelope<int>& Envelope(const DBReader::TLocationHead& h) { return h.m_Envelope; }
inline uint32 MainDataCompression(const DBReader::TLocationHead& h) { return h.m_TailByte1; }
inline uint32 FuzzyDataCompression(const DBReader::TLocationHead& h) { return h.m_TailByte2; }
// The location records (data type 6).
inline uint64 RecordsStart(const DBReader::TLocationHead& h) { return h.m_Block8Start; }
inline uint64 RecordsSize(const DBReader::TLocationHead& h) { return h.m_Block8Size; }
} // namespace locindex

// One index hit, copied by value through the candidate queues. The masks hold one bit per query
// token (the low 32).
struct Candidate {
    uint16 m_mapIndex = 0;          // entry of the map list that holds the record
    uint64 m_recordId = 0;          // location record offset (data type 6)
    uint8 m_kind = 0;               // object kind 1..10 from the index range; 255 unclassified
    uint32 m_auxTokenMask = 0;      // tokens hit only as house numbers
    uint32 m_tokenMask = 0;         // first-class hits and extra-index hits
    uint32 m_objectTokenMask = 0;   // second-class hits
    uint32 m_requiredTokenHits = 0; // required tokens the record hit
    uint32 m_missingTokenMask = 0;  // kind 6: house-number hits and flagged tokens not covered
    bool m_hasRequiredTokens = false;
    // Four 7-bit counts and the 2-bit class rank; the bits above them belong to whoever shares
    // the byte and survive Reset.
    uint8 m_hitCount : 7;
    uint8 m_hitCountKept : 1;
    uint8 m_exactHitCount : 7;
    uint8 m_exactHitCountKept : 1;
    uint8 m_hnHitCount : 7;
    uint8 m_hnHitCountKept : 1;
    uint8 m_extraHitCount : 7;
    uint8 m_extraHitCountKept : 1;
    uint8 m_classRank : 2; // 2 kind 1, 1 kind 2, else 0
    uint8 m_classRankKept : 6;
    bool m_partialHit = false; // selects the partial queues
    bool m_inexactHit = false;
    bool m_maskContained = false;
    bool m_maskHasGaps = false;
    uint32 m_distance = 0;      // from the reference position
    uint32 m_distanceBonus = 0; // slack of the tolerant order

    Candidate()
        : m_hitCount(0), m_hitCountKept(0), m_exactHitCount(0), m_exactHitCountKept(0), m_hnHitCount(0),
          m_hnHitCountKept(0), m_extraHitCount(0), m_extraHitCountKept(0), m_classRank(0), m_classRankKept(0)
    {
    }
    void Reset();
};

class CSSearchMaps : public pzAlloc {
public:
    struct TMapFile {
        uint32 m_locIndex = 0;   // location-index head of the map in the reader
        uint32 m_regionBase = 0; // high part of the region key (shifted by 9)
        uint32 m_sortKey = 0;
        uint8 m_tokensFound = 0;
        uint8 m_wordsFound = 0;
        pz::StringW m_name;
    };

    // The kind boundaries of a head: ends of kinds 1, 2, 3, 4, 7, 5, 6, 8, then the start of kind
    // 10 (0: the map has no kind 10).
    static constexpr uint32 kKindBounds = 9;

    explicit CSSearchMaps(CSSearchEngine* controller);
    virtual ~CSSearchMaps();
    CSSearchMaps(const CSSearchMaps&) = delete;
    CSSearchMaps& operator=(const CSSearchMaps&) = delete;

    void CleanUp();
    // The maps in search order around position: those that hold it first, smallest first, then
    // the others by the distance of their centres. False (error 10) when no map is installed.
    bool CollectFiles(const pz::Vec2<int>& position);
    uint32 GetCount() const { return uint32(m_mapFiles.size()); }
    const TMapFile& GetMapFile(uint32 index) const { return m_mapFiles[index]; }
    // The entry whose found counts and found-word list the keyword tokens write.
    TMapFile& MapFile(uint32 index) { return m_mapFiles[index]; }
    // Makes entry index the current map; false only for an index past the list.
    virtual bool Load(int index);
    // The current entry's head number, and its head (null before the first Load).
    int GetSelected() const;
    int GetSelectedSlot() const { return m_selected; }
    const DBReader::TLocationHead* GetLocTile() const;
    virtual pz::Envelope<int> GetMapEnvelope() const;
    bool IsBitCompressed_MainLocData() const;
    bool IsBitCompressed_FuzzyLocData() const;
    // Slots of the candidate and estimation tables: the hash entries of the current map (4 or 8
    // bytes each), 0 without a head.
    uint32 GetMainHashSizeForCurrentMap() const;
    // Hash entries of the current map plus one.
    uint32 GetLsdHashCount() const { return m_lsdHashCount; }
    const uint32* GetKindBounds() const { return m_kindBounds; }
    // The place kind 1..10 of a hash index of the current map.
    uint8 GetIndexKind(uint32 hashIndex) const;
    // size bytes at offset of main-index section into buffer; false (error 12) when the read
    // fails or leaves the section, false alone for a section the head does not have.
    bool ReadMainIndex(uint32 section, uint64 offset, uint64 size, uint8* buffer);
    // The location record offset of a 0-based hash index; false when it cannot be read.
    virtual bool ReadLsdHashInfo(const uint32& hashIndex, uint64& offset, bool wide);
    // Whether the current map's hash table has 8-byte entries (64-bit search offsets).
    bool WideHashEntries() const;
    // Whether the current map declares an extended capability (4 hashed index, 8 tile ids).
    virtual bool HasMapCapability(uint32 capability) const;
    // Whether the maps of tools keep the split index (the six-bit groups per location-index type).
    static bool HasSplitIndex(const CDBTools* tools);
    // Bit position of a kind's 6-bit group in the keyword tokens' object-type mask.
    static uint32 LocIndexType(uint8 kind);
    // The ordering key of a map with the stored envelope for position.
    static uint32 MapSortKey(const pz::Envelope<int>& envelope, const pz::Vec2<int>& position);

    // ---- Location records (data type 6 of the current map) ----
    // Bytes of a node record's body read in one piece: seven varints of at most five bytes and
    // four spare.
    static constexpr uint32 kNodeRecordBody = 39;
    static constexpr uint32 kStreetExtraPrefix = 35;
    static constexpr uint32 kDistanceRecord = 20;
    // Longest own name of a result.
    static constexpr uint32 kMaxName = 575;
    // Admin-name cache entries.
    static constexpr uint32 kAdminCacheSize = 100;
    // Read option: the record also gets its place tag, place id and region key.
    static constexpr uint8 kOptionPlace = 0x10;

    // One result for a candidate whose m_recordId is set. True on success; a street whose reading
    // ends with a street result code returns that code. m_error: 1 record, 12 node data.
    virtual bool ReadLocation(const Candidate& cand, TLocationData& data, bool skipNodes, uint8 options);
    // Appends the candidate's results: one per matched house number of a street.
    virtual bool ReadLocations(const Candidate& cand, pz::vector<TLocationData>& out, uint8 options);
    // The node record whose body starts at offset, and its node data.
    bool ReadLocationNode(uint64 offset, TLocationData& data, const Candidate& cand, bool skipNodes, uint8 options);
    // Decodes node data between cursor and end (the bytes read) into data; the cursor moves past
    // the node. areaRef (may be null) overrides the node's own administrative area.
    bool ReadNode(const uint8*& cursor, const uint8* end, TLocationData& data, const Candidate& cand,
                  const pz::Envelope<int>& tileEnvelope, uint32 stringTile, uint32* areaRef, uint8 options, bool& polyline);
    // A node the map reader decoded in full (the detailed node of a landmark) into data: its
    // fields, names and area text, its contour's id, box and surfaces, map version, distance
    // from the engine's position and detail level. False when the contour cannot be read.
    bool ReadNode(TLocationData& data, DBReader::TDrawNode& node);
    // The detail level of a result of an object kind.
    static uint8 DetailLevelOfKind(uint32 kind);
    // Geometry ids and counts without names.
    bool ReadLocation_ExtraInfo(const Candidate& cand, TLocationData& data);
    bool ReadLocationNode_ExtraInfo(uint64 offset, TLocationData& data, const Candidate& cand);
    // As ReadNode's position, attributes, texts and extent; the caller's cursor stays.
    bool ReadNode_ExtraInfo(const uint8*& cursor, const uint8* end, TLocationData& data, const Candidate& cand,
                            const pz::Envelope<int>& tileEnvelope, uint32 stringTile, bool& polyline);
    bool ReadLocationStreet_ExtraInfo(uint64 offset, TLocationData& data, uint8 header, const Candidate& cand);
    // The position of the record at offset; buffer holds at least kDistanceRecord bytes.
    virtual bool ReadLocationCoordinate(uint64 offset, TLocationData& data, uint8* buffer);
    bool ReadLocationNode_DistanceSearch(const uint8*& cursor, const uint8* end, TLocationData& data);
    bool ReadLocationStreet_DistanceSearch(const uint8*& cursor, const uint8* end, TLocationData& data, uint8 header);

    // ---- Street records ----
    // The street record whose body starts at offset (just after its header byte), in the map's
    // record form. options: 0x02 names, 0x04 house-number match, 0x20 house-number list, 0x40
    // crossings, exactly 0x10 the position only. matchInfo is ignored without 0x04 and 0x20.
    // False on a read failure (m_error 1 record bytes, 12 link or address point), a cancelled
    // request or a refusal of the names, crossings or address matching; the record keeps what
    // it received so far.
    bool ReadLocationStreet(uint64 offset, TLocationData& data, TAddressMatchInfo* matchInfo, uint8 header,
                            uint8 options, const Candidate& cand, bool& hasHouseNumbers, bool& linksRead);
    // Form 1 from the bytes between cursor and end; cursor advances over the fields read.
    bool ReadLocationStreet_1(uint8*& cursor, const uint8* end, TLocationData& data, TAddressMatchInfo* matchInfo,
                              uint8 header, uint8 options, const Candidate& cand, bool& hasHouseNumbers,
                              bool& linksRead);
    // Form 2 in chunks of the location data from offset.
    bool ReadLocationStreet_2(uint64 offset, TLocationData& data, TAddressMatchInfo* matchInfo, uint8 header,
                              uint8 options, const Candidate& cand, bool& hasHouseNumbers, bool& linksRead);
    // Names of a street without links: its area from its first address point's node record
    // (nodeRecord up to end), or from its first range.
    bool FillLocationNames_FromAddressPoint(uint8* nodeRecord, const uint8* end, uint32 stringTile,
                                            uint32 streetNameOffset, uint32 extraName,
                                            const pz::Envelope<int>& tileEnvelope, TLocationData& data,
                                            const Candidate& cand);
    bool FillLocationNames_FromAddressRange(uint32 tile, uint32 areaOffset, uint32 streetNameOffset, uint32 extraName,
                                            TLocationData& data, const Candidate& cand);
    // Reduces a name that begins with a list of numbers; flag: the list was stripped unmatched.
    bool ProcessStreetName(pz::StringWBase& name, const uint8& ignoredKey, const uint8& minScore, bool& flag);
    // Whether houseNumber stands as a whole word in the street name (streetName caches it).
    bool IsHouseNumberPresentInStreetName(TLocationData& data, pz::StringW& streetName, const char16_t* houseNumber);
    // The number tokens the location record at offset satisfies with its house numbers, into mask
    // (0 for a node record); buffer of size bytes for the record. False (m_error 1) when unread.
    bool CheckLocationForNumericTokens(uint32 offset, uint64& mask, uint8* buffer, uint32 size);
    // The same for the street record whose body (just after header) lies between cursor and end and
    // starts at bodyOffset of the location data; mask is ORed. False on a read failure (m_error 1,
    // 12) or a cancelled request (11).
    bool CheckStreetForNumericTokens(uint8*& cursor, const uint8* end, uint64 bodyOffset, uint64& mask,
                                     TAddressMatchInfo* matchInfo, uint8 header);
    // One form 1 link's points and ranges against the number tokens; lastSatisfied tells whether the
    // last number token examined is satisfied. False (m_error 11) when cancelled.
    bool CheckLinkForNumericTokens(const DBReader::TLinkAddressPoints& data, uint64& mask, bool& lastSatisfied);
    // A form 2 street's points by number (pairs inclusive), then its ranges: the first fit ORs its mask.
    bool CheckAddressDataForNumericTokens(const DBReader::TLinkAddressPoints& data, uint64& mask);

    // ---- Address matching and crossings of a street's links ----
    // Walks the street named streetName from its decoded link (offset, tile) over the routing
    // connections of its same-named links and reports every other named street met to the results.
    // link is scratch and holds the last link read. True at the end or when the results want no
    // more; false when the name filter refuses, on a read failure (m_error 12) or cancelled (11).
    bool CheckLinkCrossings(DBReader::TLinkAllData& link, uint32 offset, uint32 tile, const pz::StringW& streetName);
    // One crossing link (read mask 35) and its name into data; its name tile into link.m_uiTileID.
    bool ReadCrossedLink(DBReader::TLinkAllData& link, uint32 offset, uint32 tile, TLocationData& data);
    // Whether every address-line token of the request starts a word of the crossing's name.
    bool CrossingHasAddressLine(const pz::StringW& crossingName);
    // Matches the requested house number against the address data of matchInfo.
    bool CheckLinkAddress(TAddressMatchInfo* matchInfo, uint8 options, int iso, uint8 addressKey, TLocationData& data);
    // Adds the address point of the node record between record and end to matchInfo.
    bool ReadAddressPoint(TAddressMatchInfo* matchInfo, const uint8* record, const uint8* end,
                          const pz::Envelope<int>& tileEnvelope, uint32 stringTile, int32 language);
    // Estimated positions for the numeric tokens in extraMask; false (m_error 11) when cancelled.
    bool InterpolateAddressPoint(TAddressMatchInfo* matchInfo, TLocationData& data, uint32 extraMask);
    // The matching of a map with capability 4: country slash numbers, points, hyphen intervals, ranges.
    bool CheckLinkHouseNumber_2(TAddressMatchInfo* matchInfo, const int32& iso, const uint8& minTokens);
    // The matching of the older maps: parts of point texts, numbers, hyphen intervals, ranges.
    bool CheckLinkHouseNumber_1(TAddressMatchInfo* matchInfo);
    // Slash numbers ("1234/5") of Slovak and Czech streets: the points with most part hits, level 6.
    // False when the street is of another country or no point hits.
    bool CheckLinkHouseNumber_TestCountrySpecificAddressPoints(TAddressMatchInfo* matchInfo, bool numericOnly,
                                                               const int32& iso);
    // Level 6 for a text matched piece by piece, 5 for a hyphenated one.
    bool CheckLinkHouseNumber_TestAddressPoints(TAddressMatchInfo* matchInfo, bool numericOnly, const uint8& minTokens);
    // Level 4 for points inside two hyphen-joined query numbers; only at level 0.
    bool CheckLinkHouseNumber_TestHyphenedAddressPoints(TAddressMatchInfo* matchInfo);
    // Level 3 (2 on a parity mismatch) for query numbers inside a range; only at level 0.
    bool CheckLinkHouseNumber_TestAddressRanges(TAddressMatchInfo* matchInfo);
    // Whether either part of a slash number matches the typed house number.
    bool CheckLinkHouseNumber_TestCountrySpecificAddressPoint(pz::StringW& text, const int32& iso, bool& matched);
    // Every fitting house number of the street into the results' house list; always true.
    bool CheckLinkHouseArray(TAddressMatchInfo* matchInfo, const int32& iso, TLocationData& data);
    // The street's link ids turned into map link ids in place, and the foot point of position on them.
    virtual pz::Vec2<int> GetHNFootLocation(TLocationData& data, const pz::Vec2<int>& position);
    // Moves position 288 units perpendicular to segment[0]-segment[1], to side 1 or 2.
    static void AdjustLinkHNPosition(pz::Vec2<int>& position, const pz::Vec2<int>* segment, int32 side);

    // ---- Contours of area nodes and the point beside a street ----
    // Bytes of a node record head as the contour reads take it.
    static constexpr uint32 kNodeContourHead = 47;
    // The node (offset, tile)'s first and second stored surface values; false (logged) when the
    // node cannot be read.
    static bool GetContourSurface(uint32 offset, uint32 tile, CDBTools* tools, int64& surface, int64& surface2);
    // Both surfaces get the first stored value; the contour box grows over every ring and the
    // largest-ring box becomes a ring's box when that ring's box is larger. A node without contour
    // leaves both boxes untouched and gives true.
    static bool CalculateContourSurface(uint32 offset, uint32 tile, CDBTools* tools, pz::Envelope<int>& contourBox,
                                        pz::Envelope<int>& largestRingBox, int64& surface, int64& surface2);
    // The point at fraction of the polyline's length, 288 units beside it on side (0 on it); the
    // segment it lies on into segment.
    pz::Vec2<int> GetCoordinateFromPolyline(pz::vector<pz::Vec2<int>>& polyline, double fraction, int& segment,
                                            const DBReader::ePRLocStreetSide& side);
    // Ring areas (m2) into area, lengths (m) of rings without area into lineLength, and the outline
    // boxes of GenerateContourBoundingBoxes into boxes.
    static bool CalculateContourSurface(uint32 offset, uint32 tile, CDBTools* tools, pz::vector<pz::Envelope<int>>& boxes,
                                        int64& lineLength, int64& area, int32 margin, int32 step);
    // One box per piece of at most step metres of every ring segment, grown by margin units; a
    // step of 0 or less makes one piece per segment. False without starts, points or a ring.
    static bool GenerateContourBoundingBoxes(CDBTools* tools, uint32* starts, uint32 startCount, pz::Vec2<int>* points,
                                             uint32 pointCount, pz::vector<pz::Envelope<int>>& boxes, int32 margin,
                                             int32 step);
    // The boxes replaced by the hit cells of a 4 x 4 grid over their union (the union alone when
    // every cell is hit).
    static bool TrimBBoxes(pz::vector<pz::Envelope<int>>& boxes);
    // Appends the geometry of a node contour (kind 1) or a link (kind 0) to points and its ring
    // ends to ringEnds (0 first); false for other kinds or a failed read.
    static bool FillContourInfo(CDBTools* tools, uint8 kind, uint32 offset, uint32 tile, pz::vector<uint32>& ringEnds,
                                pz::vector<pz::Vec2<int>>& points);

    // ---- Location names ----
    // The name of a node or street in the language variant whose texts hold the query's words.
    // offsets and tiles: slot 0 the area, 1..v the own name, then further parts; h slots after 0.
    bool FillLocationNames_LangMatch(TLocationData& data, uint32* offsets, uint32* tiles, uint8 h, uint8 v,
                                     const Candidate& cand, bool streetProcessing);
    bool FillLocationNames(TLocationData& data, uint32* offsets, uint32* tiles, uint8 h, uint8 v, int language,
                           bool streetProcessing);
    bool FillLocationNames(TLocationData& data, char16_t* text, uint32 adminOffset, uint32 adminTile, int language);
    // m_typeName from the category or the area text in m_workName; true when not empty.
    bool FillLocationNames_FromAdminOrType(TLocationData& data);
    // The ISO code before the area text's "]" packed first letter lowest; false for a "]" at 3 or
    // less (iso 0).
    static bool ExtractIsoFromAdmin(pz::StringW& admin, int& iso);

    struct AdminName {
        uint32 m_offset = 0;
        uint32 m_tile = 0;
        int32 m_language = 0;
        pz::StringW m_text;
    };
    // Oldest first.
    const pz::vector<AdminName>& AdminNames() const { return m_adminNames; }

    // Shared scratch of the record readers.
    pz::StringW m_nameParts[4][2];
    pz::StringW m_workName;
    pz::StringW m_typeName;
    TAddressMatchInfo* m_pAddressMatch = nullptr;

private:
    // A range match: the side, the token's text and mask, the point beside the range and its ends.
    void SetRangeMatch(TAddressMatch& match, DBReader::TLinkAddressPoints::TRange& range,
                       DBReader::ePRLocStreetSide side, double fraction, const pz::StringW& text, uint64 mask);
    // A node record's body as read, A and B decoded and the envelope of tile B.
    struct TNodeBody {
        uint8 m_bytes[kNodeRecordBody];
        uint32 m_size = 0;
        uint32 m_pos = 0; // after B
        uint32 m_a = 0, m_b = 0;
        pz::Envelope<int> m_envelope;
    };
    // Reads the body at offset and decodes A and B; clears the record's area and flags. m_error 1.
    bool ReadNodeHead(uint64 offset, TLocationData& data, TNodeBody& body);
    // dx, dy, the extra id and the area reference of the compact forms, the place id with options
    // 0x10. m_error 1 for a field running past the body.
    bool ReadNodeCompact(TLocationData& data, TNodeBody& body, uint8 options);
    // The node data of the body's node: the count read; 0 on failure (m_error 12 when unread).
    uint32 ReadNodeData(const TNodeBody& body, pz::vector<uint8>& nodeData);
    // The header byte of the candidate's record; false (logged, m_error 1) when unread.
    bool ReadHeader(const Candidate& cand, uint8& header);
    // The street record through its reader, the match state made ready.
    bool ReadStreet(const Candidate& cand, TLocationData& data, uint8 header, uint8 options, bool& hasHouseNumbers,
                    bool& linksRead);
    // The place tag, place id and region key of a street in an address step.
    void SetStreetPlace(TLocationData& data) const;
    // "<number> " (null: nothing) and the street name into m_workName.
    void HouseNumberName(const char16_t* number, const pz::StringW& street);
    // n bytes of the current map's location data at offset: the count read, -1 or 0 on failure.
    int32 ReadLsd(uint64 offset, uint8* buffer, uint32 size);
    // Node data of tile at offset into buffer: the count read, 0 when none could be read.
    uint32 ReadNodeData(uint32 tile, uint32 offset, uint8* buffer, uint32 size);
    uint32 NodeDataBytes() const;
    uint32 RegionKey() const;
    uint32 LocationTile() const;
    pz::Envelope<int> TileEnvelope(uint32 tile) const;
    bool PrepareAddressMatch();
    // The string of a name slot in language; the concatenated own name (slots 1..v) into
    // m_workName, false (m_error 11) when cancelled.
    const char16_t* ReadNameSlot(const uint32* offsets, const uint32* tiles, uint32 slot, int32 language);
    bool ReadOwnName(const uint32* offsets, const uint32* tiles, uint8 h, uint8 v, int32 language);
    // Own-name, area and further-part components of pass into m_nameParts[.][pass].
    bool BuildComponents(TLocationData& data, uint32* offsets, uint32* tiles, uint8 h, uint8 v, const Candidate& cand,
                         bool streetProcessing, uint32 pass, int32 language);
    // The area text of (offset, tile) in language through the cache into m_workName.
    void LoadAdminName(TLocationData& data, uint32 offset, uint32 tile, int32 language);
    // Whether the components of pass cover every token of uncovered; false with cancelled set on
    // cancellation.
    bool PassCovers(uint32 pass, const Candidate& cand, uint32 uncovered, bool& cancelled);
    bool Covers(const pz::StringW& component, uint32& matched, uint32 wanted, const Candidate& cand, bool& cancelled);
    // FillLocationNames_LangMatch's passes over the tokens of uncovered.
    bool FillLocationNames_Passes(TLocationData& data, uint32* offsets, uint32* tiles, uint8 h, uint8 v,
                                  const Candidate& cand, bool streetProcessing, uint32 uncovered);
    void ApplyPass(TLocationData& data, uint32 pass, int32 language);
    void AppendCategorySuffix(TLocationData& data);
    bool Cancelled();
    // The street readers' link holder, bound to the toolbox's reader; null when it cannot be had.
    DBReader::TLinkAllDataEx* LinkData();
    // Form 2's address points and ranges; skip passes over them without reading a node record.
    class StreetChunks;
    bool ReadStreetAddress(StreetChunks& chunks, TLocationData& data, TAddressMatchInfo* matchInfo, uint32 links,
                           uint32 extraName, uint32 streetName, uint32 areaTile, uint8 options, const Candidate& cand,
                           bool skip,
                           bool& hasHouseNumbers);
    // Names of a street from its decoded first link of tile; areaRef (0: the link's) names its area.
    bool FillStreetLinkNames(const DBReader::TLinkAllData& link, uint32 tile, uint32 extraName, uint32 areaRef,
                             uint32 areaTile, uint8 options, TLocationData& data, const Candidate& cand);
    // The link (offset, tile) decoded into LinkData(); false (logged, m_error 12) when it cannot be.
    bool DecodeStreetLink(uint32 tile, uint32 offset, uint16 mask, TAddressMatchInfo* matchInfo, bool chunked);

protected:
    CSSearchEngine* m_pController;
    pz::vector<TMapFile> m_mapFiles;
    int32 m_selected = -1;
    uint32 m_kindBounds[kKindBounds] = {};

private:
    uint32 m_lsdHashCount = 0;
    pz::vector<AdminName> m_adminNames;
    DBReader::TLinkAllDataEx* m_pLinkData = nullptr;
    // The cover test's scratch: the tokens and merged tokens normalised, with the texts they were
    // made from (the query's tokens stay the same from one record to the next), and the words of
    // the component being tested (only the first ones in use).
    pz::vector<pz::StringW> m_coverTokens;
    pz::vector<pz::StringW> m_coverMerged;
    pz::vector<pz::StringW> m_coverTokenTexts;
    pz::vector<pz::StringW> m_coverMergedTexts;
    pz::vector<pz::StringW> m_coverWords;
    // The first own name of the record being named, decoded from one read of its name record in
    // the map language and the second and third stored ones (the first count of them); valid
    // only while that record is named.
    struct TFirstName {
        static constexpr uint32 kLanguages[3] = {0, 2, 3};
        uint32 m_count = 0;
        uint32 m_offset = 0;
        uint32 m_tile = 0;
        pz::StringW m_texts[3];
    };
    // Reads the first own name's record of slot 1 into m_firstName in count languages, unless it
    // holds them already.
    void ReadFirstName(const uint32* offsets, const uint32* tiles, uint32 count);
    TFirstName m_firstName;
};
