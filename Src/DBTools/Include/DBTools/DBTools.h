#pragma once
// The map query toolbox: binds one client to the map database reader with a fixed access slot and
// reader customization, and reads links, tiles and raw map data through them. A toolbox serves
// one thread at a time; toolboxes share the one reader.
#include <API/RouteTransportMode.h>
#include <DBReader/DBReaderTypes.h>
#include <DBReader/NodePaths.h>
#include <DBReader/TileData.h>
#include <DBTools/WGS84Utils.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace DBReader {
class CDBReader;
class CMapBaseValues;
class CMapReaderCustomization;
class TBufferPtr;
struct TDrawNode;
struct TLinkAllData;
struct TLinkAllDataEx;
struct TLinkRoutingData;
struct TLinkConnectedLinks;
// The transport type handed to the link decoders: 1 truck, 0 every other traveller.
typedef uint32 TTransportType;
} // namespace DBReader

class CUFUtils;
namespace dbtools {
class CMMTileShapes;
}

namespace pz {
// The toolbox's name for a position in map units.
typedef Vec2<int> vec2i;
} // namespace pz

class CDBTools : public pzAlloc {
public:
    typedef pz::vector<unsigned int> TTilesList;
    // Whether the graph search may use a unified link: 0 yes, 1 no, 2 only when its components
    // pass the search's component test.
    typedef int TUFValidity;

    // Handed with every decoded link to the collection callbacks; a callback may write
    // m_DistanceLimit.
    struct TSearchInfo {
        pz::Envelope<int> m_SearchRect;  // map units; zero in the tile-list form
        pz::Vec2<int> m_Position;        // local pixels; zero in the tile-list form
        uint32 m_TileId = 0;             // the tile whose records are being visited
        uint32 m_DistanceLimit = 0xFFFFFFFFu; // all ones: none; else map units
        bool m_bTileMissing = false;
    };

    // One nearest-object result; the default record means nothing matched (link id
    // 0xFFFFFFFF7FFFFFFF, the engine's id of no link).
    struct TMapObject {
        uint32 uiLinkOffset = 0x7FFFFFFF;
        uint32 uiTileId = 0xFFFFFFFF;
        uint32 uiSegment = 0xFFFFFFFF; // points uiSegment and uiSegment + 1 of the link
        uint32 uiDistance = 0xFFFFFFFF; // metres unless the query says otherwise; all ones: none
        pz::Vec2<int> vPosition = pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF);
        uint32 uiAccessFlags = 0;
        uint8 nbDrawType = 0xFF;
        double dPositionOnLink = 0; // 0 at the first point, 1 at the last
        double dHeading = 0;        // degrees, of the matched segment in the points' direction
        uint32 uiSide = 0;          // 0 on the segment's line, 1 left, 2 right
        uint32 uiAccessClass = 0;
        pz::Vec2<int> vLinkStart = pz::Vec2<int>(0, 0);
        pz::Vec2<int> vLinkEnd = pz::Vec2<int>(0, 0);
        int32 nAdminPart = -1;
        int32 nNameOffset = -1;
        int32 nObjectKind = 1; // 1 link; 2, 4 or 16 node classes
    };

    // Unbound: no reader, slot 4, the WGS84 utilities not initialised.
    CDBTools();
    ~CDBTools();
    CDBTools(const CDBTools&) = delete;
    CDBTools& operator=(const CDBTools&) = delete;

    // A toolbox bound to reader (or only to the slot without one), its WGS84 utilities at the
    // default reference. Never empty: the reference count shares the toolbox's allocation.
    static pz::shared_ptr<CDBTools> CreateInstance(DBReader::TDBAccessSlot slot, pz::shared_ptr<DBReader::CDBReader> reader);
    // The raw reader through its own weak reference: a dying reader binds none.
    static pz::shared_ptr<CDBTools> CreateInstance(DBReader::TDBAccessSlot slot, DBReader::CDBReader* reader);
    // A toolbox over the process-wide reader read through customization's tile cache; empty when
    // no process-wide reader is registered.
    static pz::shared_ptr<CDBTools> CreateInstance(pz::shared_ptr<DBReader::CMapReaderCustomization> customization);

    // Binds to reader: its customization record for slot; without a reader only the slot is
    // stored. Always true.
    bool Init(DBReader::CDBReader* reader, DBReader::TDBAccessSlot slot);
    bool Init(pz::shared_ptr<DBReader::CDBReader> reader, DBReader::TDBAccessSlot slot);
    // Binds to the process-wide reader (false without one); with a customization also reads
    // through it.
    bool Init(pz::shared_ptr<DBReader::CMapReaderCustomization> customization);

    void SetRequestedTransportType(DBReader::TTransportType type) { m_TransportType = type; }
    // Trucks have links of their own; every other traveller reads the car network.
    void SetRequestedTransportType(qor::ERouteTransportMode mode)
    {
        m_TransportType = mode == qor::ERouteTransportMode_Truck ? 1 : 0;
    }
    DBReader::TTransportType GetRequestedTransportType() const { return m_TransportType; }

    // The tile through the record's tile access; null without one, for a tile it does not give
    // and for a tile without content. The record belongs to the tile access.
    const DBReader::TTileData* GetTile(unsigned int tileId);
    // Grows rect by the margin of a precision 0..255 (700 to 2200 map units). Always true.
    bool InflateCollectRect(pz::Envelope<int>& rect, int precision);
    // The search rectangle in map units of a square of radius local pixels around position.
    void SetSearchRect(pz::Vec2<int> position, int radius, bool positionIsWgs, pz::Envelope<int>& rect);
    // The level-12 tiles within meters of position.
    void GetTilesNear(pz::Vec2<int> const& position, unsigned int meters, TTilesList& tiles);
    // size bytes of data section type of the tile from offset: 0 read, 1 tile not available,
    // 2 nothing read.
    unsigned int ReadMapData(unsigned char* buffer, unsigned long offset, unsigned int size, DBReader::TMapDataTypes type,
                             unsigned int tileId);

    // Link records by id. A detailed link's routing record, or a unified one's (its link id then
    // addresses its component list, its secondary word keeps the unified low word). True with
    // the not-available marker as id when the tile or unified header is missing. Speeds the map
    // does not give are 255 (none), with no conditional speeds.
    bool ReadLinkRouteData(DBReader::TLinkRoutingData* record, int64 linkId);
    // The drawable record of the link at (uiTileID, offset); flag 0x2000 also loads the country
    // code.
    bool GetLinkDrawData(uint32 offset, DBReader::TLinkAllData* record, uint32 uiTileID, uint16 flags);
    TUFValidity VerifyUFLink(DBReader::TLinkRoutingData const* record, int64 ufLinkId);
    // Appends the directed ids of the unified links that the directed detailed path runs through.
    void GetUFList(pz::deque<unsigned long> const& path, pz::deque<unsigned long>& unified);
    bool FindUFBackward(unsigned long linkId, bool fromStart, DBReader::TLinkRoutingData& record, CUFUtils& relations,
                        pz::deque<unsigned long>& unified);
    // The directed ids of a unified link's components into components (room for M): their
    // number, or -1.
    int ReadUFComposedDataAndDirection(int64 ufLinkId, int64 componentListRef, uint32 selector, int64* components);
    // The unified tile of a detailed tile into the high word of ufId. Always true.
    bool ComputeUnifiedTileIdFromDetId(uint32 detailedTileId, int64& ufId) const;

    // Link collection. Every link record of the detailed tiles around position (radiusMeters),
    // or of the given tiles in their order (with its routing record too), decoded with readFlags.
    // False when a tile or record cannot be read or a callback says false; unavailable tiles are
    // passed over unless the reader's input is suspended.
    bool CollectLinks(pz::Vec2<int> position, pz::function<bool, DBReader::TLinkAllData&, TSearchInfo&> callback,
                      uint32 radiusMeters, uint32 readFlags);
    bool CollectLinks(TTilesList tiles,
                      pz::function<bool, DBReader::TLinkAllData&, DBReader::TLinkRoutingData&, TSearchInfo&> callback,
                      uint32 readFlags);

    // Each link of the detailed tiles near position once (links whose box misses the search
    // rectangle left out), with its id, drawable and routing records, for map matching; tiles not
    // at hand are requested from the tile access and passed over.
    bool GetMMLinksAroundPosition(
        pz::Vec2<int> position, uint32 radiusMeters,
        pz::function<bool, unsigned long, DBReader::TLinkAllDataEx const*, DBReader::TLinkRoutingData const*> callback);

    // Reads the link (tile << 32 | offset) and projects position onto its nearest segment: the
    // record gets the projected point, the position's side, the segment's bearing and the ratio
    // of the length before the point; distance (local pixels) and segment stay all ones for a
    // link of one point. False when the link cannot be read or the record brings no point array
    // to read its shape into (a bare TLinkAllData rather than a TLinkAllDataEx).
    bool GetPositionToLink(pz::Vec2<int> const& position, unsigned long const& linkId, DBReader::TLinkAllData* record,
                           unsigned int& distance, unsigned int& segment);
    // The components of the administrative area at offset of tile that wanted asks for, in the
    // order 16, 8, 4, 2, 1 (an empty text for a present empty one). False for an empty callback or
    // an area that cannot be read.
    bool GetAdminComponents(unsigned int offset, unsigned int tile, pz::function<void, unsigned int, pz::StringW const&> callback,
                            unsigned short wanted);

    // Node collection. The nodes of the kind bits in kinds of the level-level tiles around
    // position, nearest tile first, with their kind bit; a callback may set the search info's
    // distance limit (map units) to end the visit once no farther tile can hold a nearer node.
    // The decoder's memory is this call's arena. True at once for a level whose node data is
    // stored at another level.
    bool CollectNodes(pz::Vec2<int> position, pz::function<bool, DBReader::TDrawNode&, unsigned int, TSearchInfo&> callback,
                      uint32 radiusMeters, uint32 level, uint32 kinds);
    // The named nodes of the detailed level within radiusMeters of position: by the distance in
    // metres, or with localPlane on the toolbox's plane of half metres.
    bool CollectNearbyNodes(pz::Vec2<int> position, uint32 radiusMeters, pz::function<bool, DBReader::TDrawNode&> callback,
                            uint32 kinds, bool localPlane);

    // Location-index search (TokenRange.h defines the range). Results are true when the table
    // was searched, with or without matches; false when it could not be (no reader, no memory, a
    // failed or malformed read). ranges is never cleared and is sorted whole after a search.
    struct TTokenRange;
    // Classic table: every key equal to token (exact) or beginning with it, each its own range.
    bool SearchLocIndexTable(int map, unsigned int const& table, pz::StringW const& token,
                             pz::vector<TTokenRange>& ranges, bool exact);
    // Split table: at most one range; a prefix range's end is inclusive.
    bool SearchLocIndexTable_Split(int map, unsigned int const& table, pz::StringW const& token,
                                   pz::vector<TTokenRange>& ranges, bool exact);
    // Reads record of the classic table and compares its key with key: compare gets the sign.
    bool FillMainEntryInfo(int record, unsigned int map, unsigned int const& table, pz::StringAS& key, bool exact,
                           int& compare, pz::vector<TTokenRange>& ranges);
    // The payload of a classic record (its key skipped by its length).
    bool FillPlaceEntryInfo(int record, unsigned int map, unsigned int const& table, unsigned long& start,
                            unsigned long& length);
    // The entries of the key ".x<placeId>" in a split table.
    bool FillPlaceEntryInfo_Split(unsigned int placeId, unsigned int map, unsigned int const& table,
                                  unsigned long& start);
    // strcmp (exact) or the prefix strncmp of token against the key at offset of the entry data;
    // -1 without a reader or scratch, INT_MAX when the key cannot be read.
    int CompareUTF8SearchToken(pz::StringAS& token, unsigned long offset, bool exact, unsigned int map);

    // Fuzzy location-index search over a table's gram index (FuzzyRange.h defines the
    // candidate). The caller loads the gram directory (GetFuzzyBufferSizes) and keeps the
    // counters and candidates as working storage; results are merged into ranges, ordered and
    // cut below a score of 75 (76 for split tables). False when the table cannot be searched.
    struct TFuzzyRange;
    typedef pz::vector<unsigned int> TFuzzyMap;
    typedef pz::vector<TFuzzyRange> TFuzzyObj;
    bool SearchLocIndexTable_Fuzzy(int map, unsigned int const& table, pz::StringW const& token,
                                   pz::vector<TTokenRange>& ranges, unsigned int* directory, TFuzzyMap& counters,
                                   TFuzzyObj& candidates, double ratio, unsigned char maxErrors);
    // directory: directoryEntries code entries and the end entry after them.
    bool SearchLocIndexTable_Fuzzy_Split(int map, bool bitCompressed, unsigned int const& table, pz::StringW const& token,
                                         pz::vector<TTokenRange>& ranges, unsigned int* directory,
                                         unsigned int const& directoryEntries, pz::vector<unsigned char>& counters,
                                         TFuzzyObj& candidates, double ratio, unsigned char maxErrors);
    // Adds the length + 1 grams of text (zero-terminated at length); count gets their number.
    static bool FormFuzzyCodesMap(pz::map<unsigned int, unsigned int>& codes, char16_t const* text, int const& length,
                                  unsigned int& count);
    // 64 bytes (area) and the longest postings list of the codes found (postings). False when no
    // code is in the directory or the buffer cannot be had.
    bool AllocateFuzzyMainBuffer(pz::map<unsigned int, unsigned int>& codes, unsigned int const& entries,
                                 unsigned int const* directory, DBReader::TBufferPtr& buffer, unsigned char*& postings,
                                 unsigned char*& area);
    // Whether the codes found in the directory occur threshold times in the token.
    static bool CollectFuzzyCandidates_VerifyGramPresence(pz::map<unsigned int, unsigned int>& codes,
                                                         unsigned int const& entries, unsigned int const&,
                                                         unsigned int const* directory, unsigned int const& threshold);
    // Gram hits per key into counters (records + 1 of them); remaining gets the keys left.
    bool CollectFuzzyCandidates_ByFrequency(pz::map<unsigned int, unsigned int>& codes, int const& map,
                                            unsigned int const& table, unsigned int const* directory,
                                            unsigned char* postings, TFuzzyMap& counters, unsigned int const& records,
                                            unsigned int& remaining, unsigned int const& threshold);
    // Each counted key once, at its first gram; its counter is cleared.
    bool CollectFuzzyCandidates_BySelection(pz::map<unsigned int, unsigned int>& codes, int const& map,
                                            unsigned int const& table, unsigned int const* directory,
                                            unsigned char* postings, TFuzzyMap& counters, TFuzzyObj& candidates);
    // Reads and scores one candidate's key; rows: 3 x (maximum key length + 1) values.
    bool FillMainEntryInfo_Fuzzy(TFuzzyRange& candidate, unsigned int map, unsigned int const& table, char16_t* token,
                                 int length, unsigned char maxDistance, int* rows, pz::vector<TTokenRange>& ranges);
    // The directory bytes to load (its code entries and the end entry), the postings size and the
    // map index that reads address; zeros for a table without a gram index.
    void GetFuzzyBufferSizes(unsigned int map, unsigned int table, unsigned int& directorySize,
                             unsigned int& postingsSize, unsigned int& mapIndex);
    // Split tables: postings counted per key (saturating at 255), every (key, gram) pair listed.
    bool CollectFuzzyCandidates_ByFrequency_Split(pz::map<unsigned int, unsigned int>& codes, int const& map,
                                                  bool bitCompressed, unsigned int const& table,
                                                  unsigned int const* directory, unsigned char* postings,
                                                  unsigned int const& directoryEntries, unsigned char* area,
                                                  pz::vector<unsigned char>& counters, unsigned int const& records,
                                                  unsigned char const& maxDistance, unsigned int& remaining,
                                                  unsigned int const& threshold);
    bool CollectFuzzyCandidates_BySelection_Split(pz::map<unsigned int, unsigned int>& codes, int const& map,
                                                  bool bitCompressed, unsigned int const& table,
                                                  unsigned int const* directory, unsigned char* postings,
                                                  unsigned int const& directoryEntries, unsigned char* area,
                                                  pz::vector<unsigned char>& counters, TFuzzyObj& candidates);
    // Scores a word rebuilt from its grams (word holds kFuzzyWordUnits units); rows: 3 x
    // (kFuzzyWordUnits + 2) values.
    static constexpr unsigned int kFuzzyWordUnits = 511;
    bool FillMainEntryInfo_Fuzzy_Split(unsigned long const& key, unsigned int const& hits, unsigned int map,
                                       unsigned int const& table, char16_t* word, char16_t* token, int length,
                                       unsigned char maxDistance, int* rows, pz::vector<TTokenRange>& ranges);

    // Search tokens: the non-empty normalised pieces of text between separators.
    static void GenerateSearchTokens(pz::StringW& text, pz::vector<pz::StringW>& tokens);
    // Bounded edit distance (substitution 2, transposition 1): above maxDistance means farther;
    // 255 for an empty word and at most 255. rows: 3 x (firstLength + 1) values.
    static void CalculateStringScore(unsigned char& distance, char16_t* first, unsigned int firstLength, char16_t* second,
                                     unsigned int secondLength, unsigned char maxDistance, int* rows);
    static void CalculateStringScore(unsigned char& distance, char const* first, char16_t* second,
                                     unsigned int secondLength, unsigned char maxDistance, int* rows);

    // Nearest map objects. The four tests of a traveller's access word (car 0x200, truck 0x80,
    // pedestrian 0x18, bicycle 0x60, track 0x4000); every output is written.
    void GetAccessPattern(unsigned int accessFlags, unsigned int& excludedAccess, unsigned int& preferredAccess,
                          unsigned int& excludedAttributes, unsigned int& excludedDrawType);
    // Up to count links within radius metres of position, the best first, ordered by access class
    // and distance and thinned to one per direction and junction; count gets their number. False
    // (count and objects untouched) without a reader, when the collection or a routing record
    // read fails, or when memory runs out.
    bool FindNearestMapObjects(pz::vec2i position, TMapObject* objects, unsigned int& count, unsigned int accessFlags,
                               unsigned int radius);
    // The nearest link of each position into the record of the same index (distances in half
    // metres); a position with none within radius metres keeps its record. One read per tile for
    // all positions. False on a failed tile or record read, a suspended reader or no memory
    // (records may then be partly updated).
    bool FindNearestMapObjects(const pz::vec2i* positions, unsigned int positionCount, TMapObject* objects,
                               unsigned int accessFlags, unsigned int radius);

    // The caller's veto of the single-best-link search: asked with a null record whether a link
    // may be considered, and with a candidate (distance in local pixels) whether that segment may
    // be the match. True accepts; an empty function accepts everything.
    typedef pz::function<bool, const DBReader::TLinkAllData&, const TMapObject*> TExternalFilter;
    // The best link within radius metres of position (0: passes of 100 m more each, at most 50)
    // decoded with decodeMask into link, the match written into its match fields; distance
    // (metres) and segment start at INT_MAX and stay so when nothing was found. Access word
    // 0xFFFFFFFF: the nearest link whatever its access. False without a reader or link, or when
    // a collection, a routing record read or the final decode fails.
    bool FindNearestMapObjects(pz::vec2i position, DBReader::TLinkAllData* link, int& distance, int& segment,
                               unsigned short decodeMask, unsigned int accessFlags, unsigned int radius,
                               TExternalFilter filter);
    // The terrain elevation at the projection of position on its nearest link within radius
    // metres, with that point and link id. False when no link is found, it cannot be read, or
    // its samples do not cover the point.
    bool GetElevationFromClosestLink(pz::Vec2<int> const& position, unsigned int radius, float& elevation,
                                     pz::Vec2<int>& pointOnLink, unsigned long& linkId);

    // Moves each matched point off a junction into its own link (1 m steps along its segment
    // until a walkable re-match within radius metres agrees, at most three times per link), then
    // keeps only the records of the preferred access class of accessFlags when there are any.
    // False when a re-match fails or memory runs out (points may then be partly moved).
    bool FilterNearestMapObjects(TMapObject* objects, unsigned int& count, unsigned int accessFlags, unsigned int radius);

    // ---- Nearest addresses and the nearest city ----

    // One pass of the address search.
    struct TMapObjFilter {
        // 0x1 links with an administrative-part reference; 0x2, 0x4, 0x10 nodes of node
        // sections 1, 2 and 8.
        unsigned int uiKinds = 0;
        // Accepted link draw types and section-2 node subtypes; empty accepts all.
        pz::set<unsigned int> sSubTypes;
        // Run this pass even when the result list is already full.
        bool bSearchWhenFull = false;
    };
    // Clears results and fills it with at most maxCount links and nodes within radius metres of
    // position (strictly nearer), by the filters in order, sorted by ascending uiDistance
    // (metres). False without a reader, on a failed reservation, tile collection or read
    // (results then unsorted).
    bool FindNearestAddresses(pz::vec2i position, pz::vector<TMapObject>& results, unsigned int maxCount,
                              unsigned int radius, const TMapObjFilter* filters, unsigned int filterCount);

    // The nearest city node within radius metres of position into city (which the caller
    // initialises, normally to the default record; uiDistance in metres), searched from the
    // preferred level toward coarser ones while tiles are missing. A city of a level other than
    // the detailed one has nAdminPart -1. False without a reader or when a node collection fails
    // (city keeps what was found).
    bool FindNearestCity(pz::vec2i position, TMapObject& city, unsigned int radius, unsigned int level);
    // Where an address point at position meets its street: position itself beside an ordinary
    // street; beside a motorway, a ramp or a link whose attributes say it is no address street,
    // the nearest point of candidateLinks (a range of link ids, tile << 32 | offset) in order,
    // the strictly nearer winning. Any failure gives position.
    template <class F>
    pz::vec2i GetAddrPointFootLocation(const pz::vec2i& position, F candidateLinks)
    {
        if (!AddrPointNeedsCandidates(position))
            return position;
        pz::vec2i best = position;
        unsigned int bestDistance = 0xFFFFFFFFu;
        for (const auto linkId : candidateLinks) {
            pz::vec2i point;
            unsigned int distance = 0;
            if (!NearestPointOfLink(position, (unsigned long)(linkId), point, distance))
                return position;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = point;
            }
        }
        return best;
    }
    // Whether the nearest car link of position is one beside which an address point needs its
    // street's links (none found included).
    bool AddrPointNeedsCandidates(const pz::vec2i& position);
    // The nearest point of the link's polyline to position and its distance in metres; false
    // when the link cannot be decoded.
    bool NearestPointOfLink(const pz::vec2i& position, unsigned long linkId, pz::vec2i& point, unsigned int& distance);

    // ---- Directional, named and parallel link queries ----

    // The link nearest to position among the level-12 tiles within meters, when a segment lies
    // within 100 map units of it (the first coordinate of an outside route); link is left as it
    // was otherwise. False when the link collection fails.
    bool GetClosestTranslationLink(pz::vec2i position, unsigned int meters, DBReader::TNodePaths::TLink& link);
    // The nearest link within radius metres that carries all requiredAttributes, passes the
    // traveller's tests of accessFlags and has a segment whose travel heading (whole degrees)
    // lies in [headingFrom, headingTo), or through north when headingTo is below headingFrom. The
    // bounds are kept in the given order. link gets the whole record with its matched point and
    // heading; its tile id is 0 when nothing fits. The link collection's result.
    bool FindNearestLinkWithDirection(pz::vec2i position, DBReader::TLinkAllData& link, unsigned int accessFlags,
                                      unsigned int requiredAttributes, unsigned int radius, int headingFrom,
                                      int headingTo);
    // Appends to links (passed empty) up to maxCount nearest links within radius metres in heap
    // order (vPosition in local pixels, uiDistance in metres), then the nearest link of the most
    // important draw type up to 7 other than 5 when there is one. False without a reader, on a
    // failed reservation or collection.
    bool CollectNearestLinks(pz::vec2i position, unsigned int radius, unsigned int maxCount,
                             pz::vector<TMapObject>& links);
    // The same bounded set of the named links only, each with its name offset; no major road.
    bool CollectNearestLinksWithNames(pz::vec2i position, unsigned int radius, unsigned int maxCount,
                                      pz::vector<TMapObject>& links);
    // The first name of the named road within maxDistance metres of position most parallel to
    // heading (degrees, within maxAngle); bearings are taken on a plane at position's latitude.
    // True when name was found (it stays empty when none is); false also for a zero-size search
    // rectangle, a failed read or a suspended reader (name then keeps what was found before).
    bool FindNameOfClosestNamedParallelLink(pz::vec2i position, float heading, float maxAngle, float maxDistance,
                                            pz::StringW& name);

    // ---- Geometry preparation (engine units; none reads the map) ----

    // Drops consecutive duplicates into output; with both sqTolerance (squared engine units) and
    // keptIndices, also simplifies without recursion and replaces keptIndices by the ascending
    // indices of the kept points within the duplicate-free list.
    static void SimplifyGeometry(const pz::Vec2<int>* input, int count, pz::vector<pz::Vec2<int>>& output,
                                 unsigned long* sqTolerance, pz::vector<unsigned long>* keptIndices);
    // output: input with a point wherever it crosses a level-12 tile border, so that every
    // segment lies within one tile.
    static void InsertTileIntersections(pz::vector<pz::Vec2<int>>& input, pz::vector<pz::Vec2<int>>& output);
    // Densifies points in place to about spacing metres; a spacing that is not positive inserts
    // nothing, nor does a segment whose new points cannot all be held. The fractions are
    // resolved in 1/1024 of a segment, so beyond 1023 points per segment they repeat.
    static void InsertSamplePoints(pz::vector<pz::Vec2<int>>& points, double spacing);

    // ---- Link matching on geometry segments ----

    // The traveller: which links are excluded and whether one-way rules hold. Any other value
    // excludes nothing and obeys them.
    enum EMatchTransportType {
        EMatchTransportType_None = 0,
        EMatchTransportType_Car = 1,
        EMatchTransportType_Truck = 2,
        EMatchTransportType_Bicycle = 3,
        EMatchTransportType_Pedestrian = 4,
    };
    enum EMatchError {
        EMatchError_Matched = 0,
        // Nothing found, or the section matched only up to its rewritten end.
        EMatchError_NotMatched = 1,
        // A map read failed or the working records could not be created.
        EMatchError_ReadFailed = 2,
        EMatchError_TooFewPoints = 3,
    };
    // A candidate link piece and a match result. Ordered by tile, offset and distance; equal by
    // link id alone.
    struct TGeoMatchLink {
        unsigned int m_linkOffset = 0;
        unsigned int m_tileId = 0;
        unsigned int m_pointIndex = 0;
        unsigned long m_sqDistance = 0;
        float m_ratio = 0.0f;
        bool m_reverse = false;

        TGeoMatchLink() = default;
        TGeoMatchLink(unsigned int linkOffset, unsigned int tileId, unsigned int pointIndex, unsigned long sqDistance,
                      float ratio, bool reverse)
            : m_linkOffset(linkOffset), m_tileId(tileId), m_pointIndex(pointIndex), m_sqDistance(sqDistance),
              m_ratio(ratio), m_reverse(reverse)
        {
        }
        bool operator<(const TGeoMatchLink& o) const
        {
            if (m_tileId != o.m_tileId)
                return m_tileId < o.m_tileId;
            if (m_linkOffset != o.m_linkOffset)
                return m_linkOffset < o.m_linkOffset;
            return m_sqDistance < o.m_sqDistance;
        }
        bool operator==(const TGeoMatchLink& o) const { return m_tileId == o.m_tileId && m_linkOffset == o.m_linkOffset; }
    };

    // Whether the traveller may use a link with these attributes in the direction (reverse:
    // from its last shape point toward its first).
    static bool LinkTravelDirectionIsValid(const EMatchTransportType& type, const unsigned int& attributes, bool reverse);
    // Appends to links (bit 31 of the offset set when travelled forward) and linkStarts the chain
    // of links that points [section.first, section.second) follow; on 1 section.second is where
    // matching stopped.
    EMatchError MatchLinksSection(const pz::vector<pz::Vec2<int>>& points, pz::pair<unsigned long, unsigned long>& section,
                                  EMatchTransportType type, pz::deque<pz::pair<unsigned int, unsigned int>>& links,
                                  pz::deque<unsigned long>& linkStarts, const double& maxAngle, uint64 maxSqDist,
                                  uint64 simplifySqDist);
    // The link under the geometry segment a-b; on 0 result, linkData, linkPoints (simplified) and
    // keptIndices describe it, and startOnly tells whether only a was matched.
    EMatchError MatchLinkOnSegment(const pz::Vec2<int>& a, const pz::Vec2<int>& b, EMatchTransportType type,
                                   TGeoMatchLink& result, pz::vector<pz::Vec2<int>>& linkPoints,
                                   DBReader::TLinkAllData* linkData, DBReader::TLinkRoutingData* routeData,
                                   bool& startOnly, const double& maxAngle, unsigned long maxSqDist,
                                   unsigned long simplifySqDist, pz::vector<unsigned long>& keptIndices);
    // The connection on which travel goes on from exitPoint along prevPoint-curPoint; the same
    // outputs as MatchLinkOnSegment. shortLinkSeen: a two-point connection within maxSqDist.
    EMatchError MatchLinkOnConnections(const DBReader::TLinkConnectedLinks* connections, unsigned char count,
                                       pz::Vec2<int> exitPoint, pz::Vec2<int> prevPoint, pz::Vec2<int> curPoint,
                                       EMatchTransportType type, TGeoMatchLink& result, DBReader::TLinkAllData* linkData,
                                       pz::vector<pz::Vec2<int>>& linkPoints, const double& maxAngle,
                                       unsigned long simplifySqDist, pz::vector<unsigned long>& keptIndices,
                                       unsigned long maxSqDist, bool& shortLinkSeen);

    // ---- Geometry to link path; connecting matched sections ----

    // One path of an outside routing service's answer, its geometries decoded into engine units
    // (x longitude, y latitude). The members die in reverse order: the last edge's points, the
    // node ids, the points.
    struct ExternalRoute {
        pz::vector<pz::Vec2<int>> m_points;
        int32 m_distance = 0; // metres, truncated
        int32 m_weight = 0;
        pz::vector<unsigned long> m_osmNodes;
        pz::vector<pz::Vec2<int>> m_lastEdgePoints;

        // Appends the points of the Encoded Polyline text (precision 1e5) behind those of points;
        // a pair of zero deltas adds none, nor does an incomplete final pair. A refused growth
        // only sets the vector's allocation-failed flag.
        static void DecodePolyline(const pz::StringA& text, pz::vector<pz::Vec2<int>>& points);
        // The value that starts at position, in degrees; position moves past it (at most to the
        // text's end).
        static double DecodeCoordinate(const pz::StringA& text, unsigned long& position);
    };

    // Appends to links, behind what they hold, the directed links (bit 31 of the offset set when
    // driven from the first shape point to the last) along the route's points, each phase's time
    // logged. False when the links cannot be collected, none is matched, or two links of the
    // matched path do not join consistently (the pairs before that one stay).
    bool ConvertCoordPathToLinkIds(const ExternalRoute& route, pz::deque<pz::pair<unsigned int, unsigned int>>& links);

    // Appends to path the directed links (bit 31 of the offset set when travelled forward) that a
    // traveller of type follows along geometry (engine units); maxDistance and simplifyDistance
    // are in 1e-5 degree. True when this call appended a link; false on a failure (logged), path
    // then keeping what was appended before it.
    bool GenerateLinkPathFromGeometry(const pz::vector<pz::Vec2<int>>& geometry, EMatchTransportType type,
                                      pz::deque<pz::pair<unsigned int, unsigned int>>& path, double maxAngle,
                                      double maxDistance, double simplifyDistance);
    // Joins path (ending with last) to the section that begins with next: at a shared junction,
    // through one connecting link, or, unless noGapFill, through a searched gap path within the
    // geometry's length over startRange (indices into points). next is never appended; a gap
    // path that comes back through one of the three links before last cuts path back to it.
    // The routing records are scratch. False leaves path unchanged.
    bool ConnectSegments(pz::pair<unsigned int, unsigned int>& last, pz::pair<unsigned int, unsigned int>& next,
                         EMatchTransportType type, pz::deque<pz::pair<unsigned int, unsigned int>>& path,
                         DBReader::TLinkRoutingData* lastRoute, DBReader::TLinkRoutingData* nextRoute,
                         DBReader::TLinkRoutingData* midRoute, pz::vector<pz::Vec2<int>>& points,
                         pz::pair<unsigned long, unsigned long>& startRange, bool noGapFill);
    // gap: the directed links strictly between last and next in travel order, found best-first
    // towards next within maxLength metres and maxDepth links. False (gap empty) when a link
    // cannot be read or nothing joins them.
    bool FillSegmentsGap(pz::pair<unsigned int, unsigned int>& last, pz::pair<unsigned int, unsigned int>& next,
                         DBReader::TLinkRoutingData* nodeRoute, DBReader::TLinkRoutingData* childRoute,
                         EMatchTransportType type, int maxLength, int maxDepth,
                         pz::deque<pz::pair<unsigned int, unsigned int>>& gap);

    // ---- Map links around a path and a corridor; crossroads link chains ----

    // One link along a control segment of a track or corridor.
    struct TPathLink {
        unsigned int m_linkOffset = 0;
        unsigned int m_tileId = 0;
        unsigned int m_distance = 0;    // mean distance in map units
        unsigned int m_pointsToEnd = 0; // track points from the farthest matched segment on; 0 for a corridor
        bool m_forward = false;         // followed from its first shape point to its last
    };
    typedef pz::vector<pz::deque<TPathLink>> TPathLinks;
    // The links running along each control segment of the track (links gets controlCount - 1
    // deques, appended to) in their direction, and per control point whether a link passes within
    // radiusMetres of it. False on a failed read (results so far kept), a missing tile that
    // requireTiles demands, suspended input or no memory; for one control point true with links
    // empty and one false controlOnMap entry, false for none.
    bool FindMapLinksAroundPath(const pz::Vec2<int>* points, unsigned int pointCount, const unsigned int* controlIndices,
                                unsigned int controlCount, unsigned int radiusMetres, bool requireTiles, double maxAngle,
                                double minCoverage, unsigned int stepMetres, TPathLinks& links,
                                pz::vector<bool>& controlOnMap);
    // The links with densified points within radiusMetres of each control segment, once per
    // direction (forward first); the same results as above.
    bool FindMapLinksAroundCorridor(const pz::Vec2<int>* points, unsigned int pointCount,
                                    const unsigned int* controlIndices, unsigned int controlCount,
                                    unsigned int radiusMetres, bool requireTiles, unsigned int stepMetres,
                                    TPathLinks& links);
    // Walks from the link (tile << 32 | offset) along the traffic that travelFlags asks for
    // (bit 0 first to last point, bit 1 the other way; the first allowed one) downstream
    // (searchFlags bit 0) and upstream (bit 1) while each end has a single connection, calling
    // visit(record, downstream, walkForward) for every link met once; false from visit ends
    // that walk. False only when the start link cannot be read.
    bool GetCrossroadsLinkChain(unsigned long linkId, unsigned int travelFlags, unsigned int searchFlags,
                                pz::function<bool, const DBReader::TLinkRoutingData&, bool, bool> visit);
    // The chain as directed ids in traffic order (bit 0: travelled last to first) and the sum of
    // their lengths.
    bool GetCrossroadsLinkChain(unsigned long linkId, unsigned int travelFlags, unsigned int searchFlags,
                                pz::deque<unsigned long>& chain, unsigned int& length);
    // Where position falls on the link: the foot point, the share of the link's length before it,
    // the heading and side of its segment. False when the link cannot be read; a link of fewer
    // than two points gives ratio 0 and leaves the other outputs.
    bool GetWaypointMatchInfo(const pz::Vec2<int>& position, unsigned int linkOffset, unsigned int tileId, float& ratio,
                              float& heading, pz::Vec2<int>& foot, pz::Geometry2D<int>::PPointPosToLine& side);
    // Copies the link's shape points into points (room for the map's shape point limit): their
    // number, 0 when the link cannot be read.
    unsigned int GetLinkPoints(unsigned int linkOffset, pz::Vec2<int>* points, unsigned int tileId);

    // Null without a reader.
    DBReader::CDBReader* GetReader() const { return m_pReader.get(); }
    const pz::shared_ptr<DBReader::CDBReader>& GetReaderPtr() const { return m_pReader; }
    DBReader::TDBAccessSlot GetSlot() const { return m_Customization.slot; }
    const DBReader::TReaderCustomization& GetCustomization() const { return m_Customization; }
    const CWGS84Utils& GetWGS84Utils() const { return m_WGS84Utils; }
    // Moves the local metric plane of the searches to a reference latitude (map units); the
    // cosine is held at 0.34 above about 70 degrees.
    void SetWGS84Latitude(int latitude) { m_WGS84Utils.Init(latitude, 0.0); }
    // Takes another plane's longitude factor and its scaled unit as they are.
    void SetWGS84Utils(const CWGS84Utils& utils) { m_WGS84Utils = utils; }

    // The location-index reads of a search go through a second pointer to the reader, taken from
    // the first the first time it is asked for; null without a reader.
    const pz::shared_ptr<DBReader::CDBReader>& LocIndexReader()
    {
        if (!m_pLocIndexReader)
            m_pLocIndexReader = m_pReader;
        return m_pLocIndexReader;
    }
    // The location-index head of the map a search works on.
    void SetCurrentMapNumber(uint32 number) { m_CurrentMapNumber = number; }
    uint32 GetCurrentMapNumber() const { return m_CurrentMapNumber; }

private:
    void Bind(pz::shared_ptr<DBReader::CDBReader> reader, DBReader::TDBAccessSlot slot);
    void InitWGS84();

    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    DBReader::TReaderCustomization m_Customization;
    TTilesList m_CollectTiles;
    CWGS84Utils m_WGS84Utils;
    pz::shared_ptr<DBReader::CMapReaderCustomization> m_pCustomizationObj;
    DBReader::TTransportType m_TransportType = 0;
    pz::shared_ptr<DBReader::CDBReader> m_pLocIndexReader;
    uint32 m_CurrentMapNumber = 0;
    // The record boxes of the tiles the links walk for map matching read last.
    pz::shared_ptr<dbtools::CMMTileShapes> m_MMTileShapes;
};

// Appends (tile, squared distance of its centre to position) for every tile to ordered and sorts
// the whole vector nearest first (a heap sort: equal distances in no stable order). False when
// room for the tiles cannot be had.
bool SortTilesInCoil(pz::Vec2<int> const& position, CDBTools::TTilesList const& tiles,
                     pz::vector<pz::pair<unsigned int, unsigned long>>& ordered,
                     DBReader::CMapBaseValues const* baseValues);
