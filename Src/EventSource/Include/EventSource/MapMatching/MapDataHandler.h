#pragma once
// The single access of map matching to the map database: links by id built once and kept in a
// links cache, attribute queries by link id, the links around a position, link shapes and
// elevation, and the map access handed out with every matched position.
//
// Locks: m_dbSync serialises every use of the toolbox (a toolbox serves one thread at a time) and
// guards the tile set, the car/truck choice and the elevation cache; the links cache has its own
// lock. Both are recursive; m_dbSync is always taken before the cache lock, never while holding
// it. The map-access operations run on whatever thread holds a matched position.
#include <EventSource/DataTypes/MapAccessor.h>
#include <EventSource/DataTypes/TransportMode.h>
#include <EventSource/MapMatching/LatLon.h>
#include <EventSource/MapMatching/Link.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_list.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>
#include <Platform/Types.h>

class CDBTools;

namespace DBReader {
struct TLinkAllDataEx;
struct TLinkRoutingData;
} // namespace DBReader

namespace esm {
namespace mm {

class TRamp;

// Built links by id, forgotten by age of insertion (a hit does not make a link younger).
class LinksCache {
public:
    using TLinks = pz::map<uint64, pz::shared_ptr<TLink>>;

    // Above this many links (and ids in the order) the oldest kTrimCount go at once.
    static constexpr size_t kMaxLinks = 250;
    static constexpr size_t kMaxOrder = 225;
    static constexpr int kTrimCount = 25;

    // Empty when the id is not cached.
    pz::shared_ptr<TLink> GetLink(uint64 linkId);
    // A link already cached under the same id stays; the new one is dropped.
    void AddLink(pz::shared_ptr<TLink> link);
    // The cache becomes a copy of links, ids ordered ascending; no size limit.
    void SetCache(const TLinks& links);
    void Reset();

    // Inspection of the content (copies, taken under the lock).
    TLinks Links();
    pz::vector<uint64> Order();

private:
    using TEntry = pz::pair<uint64, pz::shared_ptr<TLink>>;

    // The entry of id or where it would go.
    TEntry* Find(uint64 id);
    void Forget(uint64 id);

    // The links ascending by id: a whole neighbourhood replaces them in one pass, without a node
    // per link.
    pz::vector<TEntry> m_links;
    // Ids by age of insertion, the oldest at m_orderHead.
    pz::vector<uint64> m_order;
    size_t m_orderHead = 0;
    pz::ThreadSync m_sync;
};

class MapDataHandler : public datatypes::IMapAccessor {
public:
    using TLinks = LinksCache::TLinks;
    using TProfile = pz::vector<pz::pair<float, float>>;

    // Links of the elevation cache.
    static constexpr size_t kElevationCacheLinks = 50;

    // The handler and its reference count in one allocation.
    static pz::shared_ptr<MapDataHandler> BuildMapDataHandler(pz::shared_ptr<CDBTools> tools);
    // Reads nothing, and leaves the toolbox's transport type as it is.
    explicit MapDataHandler(pz::shared_ptr<CDBTools> tools);
    ~MapDataHandler() override;
    MapDataHandler(const MapDataHandler&) = delete;
    MapDataHandler& operator=(const MapDataHandler&) = delete;

    // --- The map access ---
    bool IsInitialized() const override;
    uint32_t GetMapVersion() const override;
    uint16_t GetMapProvider() const override;
    datatypes::IReverseGeocode::Ptr GetReverseGeocode(double latitude, double longitude) override;
    pz::shared_ptr<TProfile> GetElevationProfile(unsigned long linkId) const override;
    bool GetIsIntersectionBetween(unsigned long linkIdA, unsigned long linkIdB) override;
    pz::shared_ptr<datatypes::IRampInfo> GetNearRampInfo(double latitude, double longitude, unsigned long linkId,
                                                         bool forward, double radius) override;
    bool GetIsNearSplit(double latitude, double longitude, unsigned long linkId, double searchRadius,
                        double maxSectionLength) override;

    // --- The road at and around links ---
    // False only when the link's routing record cannot be read or the first of its manoeuvre
    // records (at most 30) that leads onto toLinkId forbids cars.
    bool IsCdmProgressAllowed(uint64 fromLinkId, uint64 toLinkId);
    // Whether the node a and b share counts as an intersection on the way from a to b, others
    // being the other links there.
    static bool IsRelevantIntersection(pz::shared_ptr<TLink> a, pz::shared_ptr<TLink> b,
                                       pz::vector<pz::shared_ptr<TLink>> others);
    // The first ramp met from node (radians) along the motorway through links within radius
    // metres of pos; never empty, m_found tells whether it holds one.
    pz::shared_ptr<TRamp> IsNearRamp_GoThroughLinks(const TLatLon& pos, const TLatLon& node,
                                                    const pz::vector<uint64>& links, double radius);
    // Metres from pos (radians) to the next split from link's end in the direction; FLT_MAX
    // without one.
    float IsNearSplit_OnewayCheck(const TLatLon& pos, pz::shared_ptr<TLink> link, bool forward);
    // Whether a split with a one-way branch shorter than maxSectionLength lies within
    // searchRadius of pos (radians) from link's end in the direction.
    bool IsNearSplit_TwowayCheck(const TLatLon& pos, pz::shared_ptr<TLink> link, bool forward, double searchRadius,
                                 double maxSectionLength);

    // --- Links ---
    // Keeps the toolbox on car or truck; true only on a real switch, which empties the links
    // cache. Pedestrian and bicycle keep the current choice.
    bool SetDBTransportMode(datatypes::ETransportMode mode);
    // Never empty; the empty link for all bits set and for a link that cannot be read. Only
    // readable links enter the cache, and only with addToCache.
    pz::shared_ptr<TLink> GetLink(uint64 linkId, bool addToCache);
    // Reads the database; the links cache is neither read nor filled.
    pz::shared_ptr<TLink> GetRawLink(uint64 linkId);
    // The links around pos (radians) within radius metres into links (existing entries stay);
    // afterwards the cache holds exactly links. A failed walk empties both.
    void GetNearbyLinks(const TLatLon& pos, uint32 radius, TLinks& links, bool flag);
    // pos (radians) in engine coordinates: degrees x 3,200,000, rounded half away from zero.
    static pz::Vec2<int> EnginePoint(const TLatLon& pos);
    // Hands the tiles of failed reads to the tile source once; false without a toolbox.
    bool HandleMissingTiles();
    // The matching view of one link from its two records; the empty link without records or
    // points.
    pz::shared_ptr<TLink> ExtractLinkFromDb(uint64 linkId, const DBReader::TLinkAllDataEx* link,
                                            const DBReader::TLinkRoutingData* routing);

    bool LinkAllowsTransportMode(uint64 linkId, datatypes::ETransportMode mode);
    bool LinkPrefersTransportMode(uint64 linkId, datatypes::ETransportMode mode);
    bool LinkIsTunnel(uint64 linkId);
    bool LinkIsRoundabout(uint64 linkId);
    uint8 LinkRoadType(uint64 linkId);
    bool LinkCountryLeftSideDrive(uint64 linkId);

    // --- Shapes and elevation ---
    // Degrees, in geometry order: a cached link replaces points; otherwise the record's points are
    // appended (nothing is cached).
    void GetLinkGeometry(uint64 linkId, pz::vector<TLatLon>& points);
    // Appends the link's elevation samples; false when the routing record cannot be read.
    bool GetLinkElevation(uint64 linkId, pz::vector<float>& samples);
    // The elevation at percent (0..100) of the link from its first point; elevation is written
    // only when true.
    bool GetElevationOnLink(uint64 linkId, float percent, float& elevation);

    // --- Inspection ---
    pz::set<uint32> MissingTiles() const;
    bool IsTruckMode() const;
    LinksCache& Cache() { return m_linksCache; }
    pz::deque<uint64> ElevationOrder() const;

private:
    // The raw read without the toolbox test; m_dbSync is held.
    pz::shared_ptr<TLink> ReadLink(uint64 linkId);
    bool ReadElevation(uint64 linkId, pz::vector<float>& samples) const;
    // The link of the two records without its connections ordered.
    pz::shared_ptr<TLink> BuildLink(uint64 linkId, const DBReader::TLinkAllDataEx* link,
                                    const DBReader::TLinkRoutingData* routing);
    // Orders the link's connections by the shapes of the connected links: those in shapes (links
    // being built together) as they are, the others through GetLinkGeometry.
    void ArrangeConnections(TLink& link, const TLinks* shapes);
    void MarkMissing(uint64 linkId) const;
    // A new empty link; never an empty pointer.
    pz::shared_ptr<TLink> EmptyLink() const;

    pz::shared_ptr<CDBTools> m_dbTools;
    LinksCache m_linksCache;
    mutable pz::set<uint32> m_missingTiles;
    mutable pz::ThreadSync m_dbSync;
    pz::map<uint64, pz::vector<float>> m_elevationCache;
    pz::deque<uint64> m_elevationOrder;
    bool m_truckMode = false;
    // Answers when the heap refuses a new empty link or profile.
    pz::shared_ptr<TLink> m_spareLink;
    pz::shared_ptr<TProfile> m_spareProfile;
};

} // namespace mm
} // namespace esm
