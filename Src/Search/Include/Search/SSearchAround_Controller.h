#pragma once
// The search controllers of the offline search around a position, in an area and along a route:
// which level-12 tiles the search-around driver reads, in which order, when the remaining tiles
// are out of reach, and whether (and at what distance in metres) a location read from a tile
// counts. Distances are measured in the local half-metre frame of the toolbox's CWGS84Utils.
// A controller belongs to the one search worker that runs a request and takes no lock.
#include <DBReader/LinkAddressPoints.h>
#include <Engine/Searching/AtomicSearchObj.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Containers/data_cache.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class CDBTools;
class CRoutingEngine;
struct TLinkPathData;

// Street side of a result: 0 none, 1 left, 2 right of the direction of travel.
using ePRLocStreetSide = DBReader::ePRLocStreetSide;

class ISearchController {
public:
    ISearchController() = default;
    ISearchController(const ISearchController&) = delete;
    ISearchController& operator=(const ISearchController&) = delete;

    // The tile at the cursor, advancing it; 0 (never a tile id) when no tile is left.
    virtual unsigned int GetNextTile();
    virtual void ResetTileList();
    // Whether a location at position (map units) counts, with its distance in metres and street
    // side; locationLimit (metres, 0xFFFFFFFF none), headings (two, 0xFFFF none) and
    // headingTolerance (degrees) matter along a route only. A rejected location leaves distance
    // and side as they were.
    virtual bool CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int locationLimit,
                                            unsigned int maxDistance, unsigned short* headings,
                                            unsigned int headingTolerance, unsigned int& distance,
                                            ePRLocStreetSide& side) = 0;
    // False when the reading can stop at tile: neither it nor any later tile can hold a location
    // within radius metres.
    virtual bool CheckTile(unsigned int tile, unsigned int radius) const = 0;
    // How far the reading has come on a scale of 0 to scale.
    virtual unsigned int GetProgressPos(unsigned int scale) const = 0;
    virtual ~ISearchController();

    // Fills the tile list with the level-12 tiles of envelope (right and bottom edges exclusive),
    // nearest to the envelope's centre first, and rewinds it.
    bool CollectTiles(const pz::Envelope<int>& envelope, CDBTools* tools);

    pz::vector<unsigned int> m_tileList;
    unsigned int m_cursor = 0;
};

class CArroundSearchController : public ISearchController {
public:
    bool CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int locationLimit,
                                    unsigned int maxDistance, unsigned short* headings,
                                    unsigned int headingTolerance, unsigned int& distance,
                                    ePRLocStreetSide& side) override;
    bool CheckTile(unsigned int tile, unsigned int radius) const override;
    unsigned int GetProgressPos(unsigned int scale) const override;

    // Collects the envelope's tiles; on success the reference becomes the envelope's centre.
    bool Init(const pz::Envelope<int>& envelope, CDBTools* tools);
    // Appends the tiles of one grid level (0..12) that cover envelope, rows outer, unsorted;
    // tools is not used.
    static void GetSearchDomain(CDBTools* tools, const pz::Envelope<int>& envelope, unsigned int level,
                                pz::vector<unsigned int>& tiles);

    pz::Envelope<int> m_envelope;
    CDBTools* m_tools = nullptr;
    pz::Vec2<int> m_refPos; // local units

protected:
    // Accepts the location: side 0, distance in metres from the reference, within maxDistance.
    bool AcceptLocal(const pz::Vec2<int>& local, unsigned int maxDistance, unsigned int& distance,
                     ePRLocStreetSide& side) const;
};

// The controller of a search in an area: rectangles (and any area type but 1-3) here, the other
// kinds below. After CollectTiles the caller sets m_refPos (the request's reference in local
// units), m_tools and m_envelope (the area's envelope).
class CAreaSearchController : public CArroundSearchController, public pzAlloc {
public:
    ~CAreaSearchController() override = default;
    // Tiles of the area's envelope nearest to refPos (map units) first.
    virtual bool CollectTiles(const TSearchInput::ISearchArea& area, const pz::Vec2<int>& refPos, CDBTools* tools);

    // A new controller for the area's GetType: 1 circle, 2 polygon, 3 tile list, else the
    // rectangle; the caller deletes it. Null when memory cannot be had.
    static CAreaSearchController* Produce(const TSearchInput::ISearchArea& area);

protected:
    bool CollectEnvelopeTiles(const pz::Envelope<int>& envelope, const pz::Vec2<int>& refPos);
};

class CCircleAreaSearchController : public CAreaSearchController {
public:
    bool CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int locationLimit,
                                    unsigned int maxDistance, unsigned short* headings,
                                    unsigned int headingTolerance, unsigned int& distance,
                                    ePRLocStreetSide& side) override;
    bool CollectTiles(const TSearchInput::ISearchArea& area, const pz::Vec2<int>& refPos, CDBTools* tools) override;

    pz::Vec2<int> m_circleCenter; // local units
    uint64 m_radiusSq = 0;        // local units squared
};

class CPolygonAreaSearchController : public CAreaSearchController {
public:
    bool CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int locationLimit,
                                    unsigned int maxDistance, unsigned short* headings,
                                    unsigned int headingTolerance, unsigned int& distance,
                                    ePRLocStreetSide& side) override;
    bool CollectTiles(const TSearchInput::ISearchArea& area, const pz::Vec2<int>& refPos, CDBTools* tools) override;

    // Per tile of m_tileList, same index: the polygon's part inside it (map units), empty when
    // the whole tile is inside.
    pz::vector<pz::vector<pz::Vec2<int>>> m_pieces;
};

class CTilesAreaSearchController : public CAreaSearchController {
public:
    bool CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int locationLimit,
                                    unsigned int maxDistance, unsigned short* headings,
                                    unsigned int headingTolerance, unsigned int& distance,
                                    ePRLocStreetSide& side) override;
    bool CollectTiles(const TSearchInput::ISearchArea& area, const pz::Vec2<int>& refPos, CDBTools* tools) override;
};

// Along a route: tiles around the route link by link in travel order; a location counts inside
// the corridor, at its distance along the route plus its distance from the route.
class CRouteSearchController : public ISearchController {
public:
    // The geometry of one link in one direction, in local units.
    struct TRouteLinkData {
        pz::Vec2<int>* m_points = nullptr;
        uint32 m_count = 0;
        pz::vector<unsigned int> m_segmentLengths; // metres, every segment but the last
        uint32 m_capacity = 0;                     // points m_points has room for

        TRouteLinkData() = default;
        TRouteLinkData(const TRouteLinkData&) = delete;
        TRouteLinkData& operator=(const TRouteLinkData&) = delete;
        // Only the value reset of a cache chunk assigns: it gives the entry up.
        TRouteLinkData& operator=(TRouteLinkData&& other) noexcept;
        ~TRouteLinkData();
    };
    // Tile grid id x 2^32 + (offset x 2, as unsigned 32-bit) + inverse flag.
    using TLinkCache = pz::data_cache<TRouteLinkData, 1, uint64, pz::_cache_hfnct<uint64>>;

    CRouteSearchController();
    ~CRouteSearchController() override;

    unsigned int GetNextTile() override;
    bool CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int locationLimit,
                                    unsigned int maxDistance, unsigned short* headings,
                                    unsigned int headingTolerance, unsigned int& distance,
                                    ePRLocStreetSide& side) override;
    // True while radius reaches the route distance of the current link's start.
    bool CheckTile(unsigned int tile, unsigned int radius) const override;

    virtual unsigned int GetRouteLinkCount() = 0;
    virtual TLinkPathData* GetRouteLink(unsigned int index) = 0;
    virtual TLinkPathData* GetNextRouteLink() = 0;
    virtual unsigned int GetCurrentDistanceM() const = 0;

    unsigned int GetNextTileAlongRoute();
    // Loads the link's geometry into data in local units; false when memory cannot be had.
    bool LoadLink(TLinkPathData& link, TRouteLinkData& data);

    static uint64 LinkKey(const TLinkPathData& link);
    // The margin in local units around a link of drawType for a corridor of metres.
    static int LinkMargin(unsigned int corridor, unsigned char drawType);
    // Sets up the link cache (105 entries); false when it cannot be allocated.
    bool InitLinkCache();

    CDBTools* m_tools = nullptr;
    pz::set<unsigned int> m_visitedTiles;
    TLinkCache m_linkCache;
    pz::vector<pz::Vec2<int>> m_runPoints;
    pz::vector<unsigned int> m_runDistances;
    uint32 m_corridor = 0;
    int32 m_margin = 0;
};

// The route controller over the path-link array of one routing engine (index 0 the destination's
// link): the controller links are the records from index first down to index last.
class CRouteSearchController_Client : public CRouteSearchController {
public:
    // first: the path link to start from (0xFFFFFFFF the route's first); distance: metres of route
    // (0xFFFFFFFF to the destination); corridor: half-width in metres. False (logged) when the
    // link range is not available, or when the cache cannot be had.
    bool Init(CRoutingEngine* engine, CDBTools* tools, unsigned int first, unsigned int distance,
              unsigned int corridor);

    unsigned int GetProgressPos(unsigned int scale) const override;
    unsigned int GetRouteLinkCount() override;
    TLinkPathData* GetRouteLink(unsigned int index) override;
    TLinkPathData* GetNextRouteLink() override;
    unsigned int GetCurrentDistanceM() const override;

    // Appends the distinct tiles of level around the records from index first - 1 down to 0
    // while distance (metres) remains: first -1 the highest index, distance -1 no limit.
    static void GetSearchDomain(CDBTools* tools, CRoutingEngine* engine, int first, int distance,
                                unsigned int corridor, unsigned int level, pz::vector<unsigned int>& tiles);

    CRoutingEngine* m_engine = nullptr;
    // Array indices: the link last handed out, one past link first, link last.
    int32 m_linkCursor = 0;
    int32 m_rangeEnd = 0;
    int32 m_rangeStart = 0;
    uint32 m_passedDistance = 0; // metres of the links handed out before the current one
    uint32 m_currentLength = 0;  // metres of the current link
};
