#pragma once
// The working tables of turning an outside route's coordinates into link ids: the ids and
// properties of the collected links, the candidate links of every route point, and the
// connection test the path assembly, the chain search and the final check share.
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

class CDBTools;
namespace pz {
class Chronometer;
} // namespace pz

namespace DBReader {
struct TLinkAllData;
struct TLinkRoutingData;
} // namespace DBReader

namespace dbtools {

// One link, with the travel direction a route point suggests: 1 along the digitised direction,
// 2 against it, 3 either, 0 for links taken from connection lists. The default is no link.
// Equal and ordered by (offset, tile) alone; the order is that of the signed tile << 32 | offset.
struct LinkId {
    unsigned int m_linkOffset = 0xFFFFFFFFu;
    unsigned int m_tileId = 0xFFFFFFFFu;
    int32 m_direction = 0;

    LinkId() = default;
    LinkId(unsigned int offset, unsigned int tile, int32 direction = 0)
        : m_linkOffset(offset), m_tileId(tile), m_direction(direction)
    {
    }
    int64 Key() const { return int64(uint64(m_tileId) << 32 | m_linkOffset); }
    bool operator==(const LinkId& o) const { return m_linkOffset == o.m_linkOffset && m_tileId == o.m_tileId; }
    bool operator!=(const LinkId& o) const { return !(*this == o); }
    bool operator<(const LinkId& o) const { return Key() < o.Key(); }
};

typedef pz::deque<LinkId> TLinkChain;

// What the later phases need of a collected link; connections carry direction 0.
struct LinkProperties {
    pz::Vec2<int> m_firstPoint = pz::Vec2<int>(0, 0);
    pz::Vec2<int> m_lastPoint = pz::Vec2<int>(0, 0);
    double m_startHeading = -1.0; // first shape point towards the second
    double m_endHeading = -1.0;   // last shape point towards the one before it
    int32 m_length = -1;          // metres
    TLinkChain m_startConnections;
    TLinkChain m_endConnections;
};

typedef pz::map<LinkId, LinkProperties> TLinkTable;
typedef pz::map<unsigned int, TLinkChain> TPointCandidates;

// Heading in degrees [0, 360) from a to b on raw map units: 0 towards +y, 90 towards +x.
// Latitude is not scaled: every comparison has map-unit headings on both sides.
double RouteHeading(const pz::Vec2<int>& a, const pz::Vec2<int>& b);
// Whether the list holds link (same offset and tile).
bool HasLink(const TLinkChain& list, const LinkId& link);

// The route and the tables of one conversion, owned by the call.
struct TRouteMatch {
    pz::vector<pz::Vec2<int>> m_points;
    // Per point the heading it leaves in and the metres to the next point; -1 for the last.
    pz::vector<double> m_headings;
    pz::vector<double> m_distances;
    // Level-12 tile -> the points whose search square touches it, ascending.
    pz::map<unsigned int, pz::vector<unsigned int>> m_pointTiles;
    TPointCandidates m_candidates;
    TLinkTable m_links;

    // The properties of link; an unknown link gets a default entry (no connections).
    LinkProperties& Properties(const LinkId& link) { return m_links[LinkId(link.m_linkOffset, link.m_tileId)]; }
    // Whether b is among a's connections; atStart tells at which end (the first one when both),
    // untouched when not.
    bool Connected(const LinkId& a, const LinkId& b, bool& atStart);
    // Whether link is a candidate of point k.
    bool IsCandidate(const LinkId& link, unsigned int k) const;
    // The candidates of point k; null when it has none.
    const TLinkChain* Candidates(unsigned int k) const;
    unsigned int PointCount() const { return unsigned(m_points.size()); }

    // Records the link (tileId, data's offset) as a candidate of every route point of its tile it
    // can serve and stores its properties.
    void VisitLink(const DBReader::TLinkAllData& data, unsigned int tileId, const DBReader::TLinkRoutingData& route);
};

typedef pz::deque<TLinkChain> TLinkChains;

// The heading each route point leaves in (towards the point after the next when the next one is
// closer than 3 m) and the metres to the next point; -1 for the last point.
void ComputeRouteHeadings(TRouteMatch& match);
// The level-12 tiles of every route point's search square (32 m, measured again every 100 points)
// into the point tile map, and of every route segment widened by it into routeTiles (sorted,
// without duplicates); a segment spanning many tiles is taken in pieces of one tile side.
void CollectRouteTiles(CDBTools& tools, TRouteMatch& match, pz::vector<unsigned int>& routeTiles);
// Collects the links of routeTiles into the candidates and the link properties table, the time
// inside the visitor into visitorWatch; false when the collection fails.
bool CollectRouteCandidates(CDBTools& tools, TRouteMatch& match, const pz::vector<unsigned int>& routeTiles,
                            pz::Chronometer& visitorWatch);
// Appends the links of path with bit 31 of the offset set for those driven from the first shape
// point to the last. False for an empty path and at the first link that does not join its
// predecessor at the end opposite to where that one was entered (the pairs before it stay).
bool WriteDirectedPath(TRouteMatch& match, const TLinkChain& path,
                       pz::deque<pz::pair<unsigned int, unsigned int>>& links);

// The links that lead from `from`, left at junction (one of its end points), to `to`, in driving
// order and ending with to: the complete chain whose links before to are shortest, the first of
// equals; empty when there is none.
TLinkChain SearchLinkChain(TRouteMatch& match, const LinkId& from, const LinkId& to, const pz::Vec2<int>& junction);
// Sorts the chains found at one point, drops duplicates and settles chains that begin with another.
void PruneLinkChains(TRouteMatch& match, TLinkChains& chains, const LinkId& current);
// Whether the chain found at point i fits the route that follows (false: drop it).
bool ValidateLinkChain(TRouteMatch& match, const TLinkChain& chain, unsigned int i, const LinkId& current);

// The links along the route points in driving order, joined through link chains with decisions
// taken back where a later point is explained by nothing. At most backtrackBudget returns;
// spent tells whether a return was refused for it.
void AssembleLinkPath(TRouteMatch& match, TLinkChain& path, unsigned int backtrackBudget, bool& spent);

} // namespace dbtools
