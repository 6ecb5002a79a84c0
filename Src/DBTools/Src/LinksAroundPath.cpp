// Map links around a track and a corridor: the control segments are cut into pieces of at most
// a quarter of a detailed tile, a tile is read only when a piece widened by the radius overlaps
// it, and every link of such a tile is densified and compared point by point with the pieces.
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/DateTime/Profiler.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "LinkDensify.h"
#include "TileLinks.h"
#include "TrackBearings.h"

namespace pathlinks {

typedef pz::Geometry2D<int> G2;
typedef pz::Vec2<int> V;

// Shape points with the attribute words.
constexpr uint16 kPathReadFlags = 0xC02;

// Points [first, end) of a control segment and their envelope widened by the radius.
struct TPiece {
    const V* first = nullptr;
    const V* end = nullptr;
    pz::Envelope<int> box;
};
typedef pz::deque<TPiece> TPieces;

bool IsEmpty(const pz::Envelope<int>& e)
{
    return e.left == 0 && e.top == 0 && e.right == 0 && e.bottom == 0;
}

void AddPoint(pz::Envelope<int>& e, const V& p)
{
    if (IsEmpty(e)) {
        e = pz::Envelope<int>(p.x, p.y, p.x, p.y, false);
        return;
    }
    e.left = std::min(e.left, p.x);
    e.top = std::min(e.top, p.y);
    e.right = std::max(e.right, p.x);
    e.bottom = std::max(e.bottom, p.y);
}

// Held at the int limits, where a wrapped rectangle would meet nothing.
pz::Envelope<int> Widened(const pz::Envelope<int>& e, int64 r)
{
    const auto held = [](int64 v) { return int(std::max<int64>(INT_MIN, std::min<int64>(INT_MAX, v))); };
    return pz::Envelope<int>(held(e.left - r), held(e.top - r), held(e.right + r), held(e.bottom + r), false);
}

bool InWidened(const pz::Envelope<int>& e, const V& p, int64 r)
{
    return e.left - r <= p.x && p.x < e.right + r && e.top - r <= p.y && p.y < e.bottom + r;
}

// The working state of one search.
struct TPathSearch {
    const V* points = nullptr;
    uint32 pointCount = 0;
    const unsigned int* controls = nullptr;
    uint32 segments = 0;
    uint32 maxPoints = 0; // the map's shape point limit: the room of the link record
    int64 r = 0;
    // 64 bits: the square of radii beyond 65,535 units (about 2.2 km) does not fit 32.
    uint64 r2 = 0;
    pz::vector<TPieces> pieces;
    // Per control segment the union of its pieces' boxes, widened by r once more: a link outside
    // it meets none of them.
    pz::vector<pz::Envelope<int>> segmentBoxes;

    // The pieces of every control segment; false for indices that are not ascending within the
    // points or when memory runs out.
    bool Cut(uint32 limit)
    {
        pieces.resize(segments);
        segmentBoxes.resize(segments);
        if (pieces.size() != segments || segmentBoxes.size() != segments)
            return false;
        for (uint32 j = 0; j < segments; ++j) {
            const uint32 from = controls[j], to = controls[j + 1];
            if (from > to || to >= pointCount)
                return false;
            TPiece piece;
            for (uint32 i = from; i <= to; ++i) {
                if (!piece.first)
                    piece.first = points + i;
                AddPoint(piece.box, points[i]);
                if (i == to) {
                    piece.box = Widened(piece.box, r);
                    piece.end = points + i + 1;
                    pieces[j].push_back(piece);
                    break;
                }
                if (uint32(std::max(piece.box.Width(), piece.box.Height())) >= limit) {
                    piece.box = Widened(piece.box, r);
                    piece.end = points + i + 1;
                    pieces[j].push_back(piece);
                    // Consecutive pieces share this point.
                    piece = TPiece();
                    piece.first = points + i;
                    AddPoint(piece.box, points[i]);
                }
            }
            pz::Envelope<int>& all = segmentBoxes[j];
            all = pieces[j].empty() ? pz::Envelope<int>() : pieces[j][0].box;
            for (size_t k = 1; k < pieces[j].size(); ++k) {
                const pz::Envelope<int>& b = pieces[j][k].box;
                all = pz::Envelope<int>(std::min(all.left, b.left), std::min(all.top, b.top), std::max(all.right, b.right),
                                        std::max(all.bottom, b.bottom), false);
            }
            // A point is tested against a piece's box with a further margin of r.
            all = Widened(all, r);
        }
        return true;
    }

    // Whether some densified point of a link within box can lie in a piece of segment j.
    bool Reaches(uint32 j, const pz::Envelope<int>& box) const
    {
        return !pieces[j].empty() && segmentBoxes[j].Intersect(box);
    }

    bool Overlaps(const pz::Envelope<int>& tile) const
    {
        for (const TPieces& segment : pieces)
            for (const TPiece& piece : segment)
                if (piece.box.Intersect(tile))
                    return true;
        return false;
    }
};

// False when memory runs out: a record lost must not pass for a complete answer.
bool Append(pz::deque<CDBTools::TPathLink>& links, const CDBTools::TPathLink& record)
{
    const size_t before = links.size();
    links.push_back(record);
    return links.size() == before + 1;
}

void LogDrawRecord(const char* function, uint32 offset, uint32 tileId)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
        .LogA("<%s><%s> Link draw record at offset %u and tile %u could not be read !", "DBTools", function, offset,
              tileId);
}

// The nearest point of a piece to p: a piece of one point is that point.
G2::PNearestPoint Nearest(const TPiece& piece, const V& p, unsigned int& segment)
{
    const uint32 n = uint32(piece.end - piece.first);
    if (n < 2) {
        segment = 0;
        return G2::PNearestPoint{piece.first[0], G2::SquareDistance(piece.first[0], p)};
    }
    const V q = G2::PolylinePoint(piece.first, n, p, &segment);
    return G2::PNearestPoint{q, G2::SquareDistance(q, p)};
}

struct TInterval {
    double lo = 0, hi = 0;
    // Across north: [350, 370] holds 5; [0, 0] holds nothing.
    bool Holds(double g) const { return g >= lo + 360.0 || g < hi - 360.0 || (lo <= g && g < hi); }
};

// The matching of one link direction over all control segments.
struct TDirection {
    uint64 sum = 0;
    uint32 count = 0;
    uint32 farthest = 0;
    pz::vector<uint32> segments;

    // The sum starts at every point's best, r.
    void Reset(uint64 start)
    {
        sum = start;
        count = 0;
        farthest = 0;
        segments.clear();
    }
    void Match(uint32* best, uint32 d, uint32 r, uint32 j, uint32 t)
    {
        if (d < best[0]) {
            if (best[0] == r)
                ++count;
            sum = sum + d - best[0];
            best[0] = d;
        }
        if (segments.empty() || segments.back() != j)
            segments.push_back(j);
        farthest = std::max(farthest, t);
    }
};

} // namespace pathlinks

namespace pathlinks {

// The walk of both searches over the tiles the pieces overlap: visit(tileId, offset, link) for
// every link, its shape points read; false when visit says so.
template <class TVisit>
bool VisitPathTiles(CDBTools& tools, const TPathSearch& search, bool requireTiles, DBReader::TLinkAllDataEx& link,
                    uint8 transport, const char* function, TVisit visit)
{
    DBReader::CDBReader& reader = *tools.GetReader();
    const DBReader::CMapBaseValues& values = *reader.MapBaseValues();
    pz::Envelope<int> all(search.points, search.pointCount);
    pz::vector<unsigned int> tiles;
    if (!reader.CollectTilesInEnvelope(Widened(all, search.r), tiles, tools.GetCustomization(), false,
                                       values.MAP_DETAILED_LEVEL))
        return false;
    DBReader::TBufferPtr buffer(tools.GetReaderPtr());
    for (size_t t = 0; t < tiles.size(); ++t) {
        const uint32 tileId = tiles[t];
        pz::Envelope<int> box;
        values.GetTileEnvelope(tileId, box);
        if (!search.Overlaps(Widened(box, search.r)))
            continue;
        const DBReader::TTileData* tile = tools.GetTile(tileId);
        if (tile && !tile->HasSection(DBReader::eTileSectionLinks))
            continue;
        dbtools::TTileLinks links;
        // 1 also for a record the tile access hands out while reporting the tile not found.
        const int got = tile ? dbtools::ReadTileLinks(tools, tileId, buffer, links, function) : 1;
        if (got < 0)
            return false;
        if (got > 0) {
            if (requireTiles && reader.IsClientSide() && !reader.IsTileInOnboardCountries(tileId))
                return false;
            if (reader.IsIOSuspended())
                return false;
            continue;
        }
        uint32 offset = 0;
        for (uint32 n = 0; n < links.count; ++n) {
            const int size = offset < links.bytes ? reader.ReadLinkDraw(tileId, offset, links.records, &link,
                                                                        kPathReadFlags, nullptr,
                                                                        tools.GetCustomization(), transport)
                                                  : -1;
            if (size <= 0 || link.m_nNumPoints < 0 || uint32(link.m_nNumPoints) > values.LINK_MAX_SHAPE_POINTS ||
                !link.m_pPoints) {
                LogDrawRecord(function, offset, tileId);
                return false;
            }
            if (!visit(tileId, offset))
                return false;
            offset += uint32(size);
        }
    }
    return true;
}

} // namespace pathlinks

namespace pathlinks {

// The pieces, r in map units at the first point: the larger span of the radius along the two axes.
bool PrepareSearch(const CDBTools& tools, const DBReader::TLinkAllDataEx& link, const V* points, uint32 pointCount, const unsigned int* controls,
                   uint32 controlCount, uint32 radiusMetres, TPathSearch& search)
{
    const DBReader::CDBReader* reader = tools.GetReader();
    if (!reader || !reader->MapBaseValues() || !link.m_pPoints || !points || pointCount == 0 || !controls || controlCount == 0)
        return false;
    const CWGS84Utils& utils = tools.GetWGS84Utils();
    search.points = points;
    search.pointCount = pointCount;
    search.controls = controls;
    search.segments = controlCount - 1;
    search.r = std::max(utils.TransformMeterToWGS84(points[0], radiusMetres, true),
                        utils.TransformMeterToWGS84(points[0], radiusMetres, false));
    search.r2 = uint64(search.r) * uint64(search.r);
    const DBReader::CMapBaseValues& values = *reader->MapBaseValues();
    search.maxPoints = values.LINK_MAX_SHAPE_POINTS;
    return search.Cut(values.GetTileSide(values.MAP_DETAILED_LEVEL) >> 2);
}

} // namespace pathlinks

bool CDBTools::FindMapLinksAroundPath(const pz::Vec2<int>* points, unsigned int pointCount,
                                      const unsigned int* controlIndices, unsigned int controlCount,
                                      unsigned int radiusMetres, bool requireTiles, double maxAngle,
                                      double minCoverage, unsigned int stepMetres, TPathLinks& links,
                                      pz::vector<bool>& controlOnMap)
{
    using namespace pathlinks;
    pz::MethodBenchmarker benchmark(PZ_FUNC_NAME, __LINE__);
    DBReader::TLinkAllDataEx link(m_pReader);
    TPathSearch search;
    if (!PrepareSearch(*this, link, points, pointCount, controlIndices, controlCount, radiusMetres, search))
        return false;
    const uint32 maxPoints = search.maxPoints;
    // Entries left true by an earlier call would be skipped and stay true.
    controlOnMap.assign(controlCount, false);
    links.resize(search.segments);
    // Per densified point: grown to the links actually read, never to the header's limit.
    pz::vector<uint32> forwardBest, backwardBest;
    pz::vector<double> arcs;
    TDirection forward, backward;
    forward.segments.reserve(search.segments);
    backward.segments.reserve(search.segments);
    if (controlOnMap.size() != controlCount || links.size() != search.segments ||
        forward.segments.capacity() < search.segments || backward.segments.capacity() < search.segments)
        return false;
    dbtools::CTrackBearings track;
    if (!track.Init(points, pointCount))
        return false;
    const int64 r = search.r;
    const uint32 r32 = uint32(std::min<int64>(r, UINT_MAX));
    // The intervals of the densified point being matched; direction as the filter found it.
    TInterval in, out;
    int direction = 0;
    const G2::TPolylineFilter filter = [&](const V& a, const V& b, const V&, bool&) {
        const double forwardBearing = track.Forward(a, b);
        if (in.Holds(forwardBearing) || out.Holds(forwardBearing)) {
            direction = 1;
            return true;
        }
        const double backwardBearing = track.Backward(a, b);
        if (in.Holds(backwardBearing) || out.Holds(backwardBearing)) {
            direction = 2;
            return true;
        }
        return false;
    };
    // An empty filter (its binder refused) accepts nothing: every link would go unmatched.
    if (!filter)
        return false;

    return VisitPathTiles(*this, search, requireTiles, link, uint8(m_TransportType), PZ_FUNC_NAME,
        [&](uint32 tileId, uint32 offset) {
            V* shape = link.m_pPoints;
            uint32 n = uint32(link.m_nNumPoints);
            if (n == 0)
                return true;
            // Control points on the map: within r of the link as read.
            const pz::Envelope<int> box(shape, n);
            for (uint32 k = 0; k < controlCount; ++k) {
                const V& c = points[controlIndices[k]];
                if (controlOnMap[k] || !InWidened(box, c, r))
                    continue;
                const V q = n < 2 ? shape[0] : G2::PolylinePoint(shape, n, c);
                if (int64(G2::Distance(q, c)) <= r)
                    controlOnMap[k] = true;
            }
            n = dbtools::DensifyLinkPoints(m_WGS84Utils, shape, n, maxPoints, stepMetres);
            if (n > forwardBest.size()) {
                forwardBest.resize(n);
                backwardBest.resize(n);
                arcs.resize(n);
                if (forwardBest.size() < n || backwardBest.size() < n || arcs.size() < n)
                    return false;
            }
            for (uint32 i = 0; i < n; ++i)
                forwardBest[i] = backwardBest[i] = r32;
            forward.Reset(uint64(n) * r32);
            backward.Reset(uint64(n) * r32);
            // The link's bearings do not change with the control segment: once per link.
            for (uint32 i = 0; i + 1 < n; ++i)
                arcs[i] = CHelperFunctions::_CalcArc(shape[i], shape[i + 1], true);
            const pz::Envelope<int> dense(shape, n);
            for (uint32 j = 0; j < search.segments; ++j)
                for (uint32 i = 0; i < n && search.Reaches(j, dense); ++i) {
                    const V& p = shape[i];
                    in = i > 0 ? TInterval{arcs[i - 1] - maxAngle, arcs[i - 1] + maxAngle} : TInterval();
                    out = i + 1 < n ? TInterval{arcs[i] - maxAngle, arcs[i] + maxAngle} : TInterval();
                    for (const TPiece& piece : search.pieces[j]) {
                        if (!InWidened(piece.box, p, r) || piece.end - piece.first < 2)
                            continue;
                        unsigned int segment = 0;
                        direction = 0;
                        const G2::PNearestPoint q =
                            G2::PolylinePoint(piece.first, uint32(piece.end - piece.first), p, filter, &segment);
                        if (direction == 0 || q.squareDistance >= search.r2)
                            continue;
                        const uint32 d = uint32(G2::Distance(q.point, p));
                        const uint32 t = uint32(piece.first - points) + segment;
                        if (direction == 1)
                            forward.Match(&forwardBest[i], d, r32, j, t);
                        else
                            backward.Match(&backwardBest[i], d, r32, j, t);
                    }
                }
            // A direction matched on no point makes no record, whatever the share asked.
            const auto emit = [&](const TDirection& dir, bool isForward) {
                if (dir.count == 0 || dir.segments.empty() || !(float(dir.count) / float(n) > minCoverage))
                    return true;
                const TPathLink record{offset, tileId, uint32(dir.sum / dir.count), pointCount - dir.farthest,
                                       isForward};
                for (uint32 j : dir.segments)
                    if (!Append(links[j], record))
                        return false;
                return true;
            };
            return emit(forward, true) && emit(backward, false);
        });
}

bool CDBTools::FindMapLinksAroundCorridor(const pz::Vec2<int>* points, unsigned int pointCount,
                                          const unsigned int* controlIndices, unsigned int controlCount,
                                          unsigned int radiusMetres, bool requireTiles, unsigned int stepMetres,
                                          TPathLinks& links)
{
    using namespace pathlinks;
    pz::MethodBenchmarker benchmark(PZ_FUNC_NAME, __LINE__);
    DBReader::TLinkAllDataEx link(m_pReader);
    TPathSearch search;
    if (!PrepareSearch(*this, link, points, pointCount, controlIndices, controlCount, radiusMetres, search))
        return false;
    const uint32 maxPoints = search.maxPoints;
    links.resize(search.segments);
    if (links.size() != search.segments)
        return false;
    const int64 r = search.r;
    const uint32 r32 = uint32(std::min<int64>(r, UINT_MAX));

    return VisitPathTiles(*this, search, requireTiles, link, uint8(m_TransportType), PZ_FUNC_NAME,
        [&](uint32 tileId, uint32 offset) {
            V* shape = link.m_pPoints;
            const uint32 n = dbtools::DensifyLinkPoints(m_WGS84Utils, shape, uint32(link.m_nNumPoints), maxPoints,
                                                        stepMetres);
            const pz::Envelope<int> dense(shape, n);
            for (uint32 j = 0; j < search.segments; ++j) {
                uint64 sum = uint64(n) * r32;
                uint32 count = 0;
                for (uint32 i = 0; i < n && search.Reaches(j, dense); ++i) {
                    uint32 best = r32;
                    for (const TPiece& piece : search.pieces[j]) {
                        if (!InWidened(piece.box, shape[i], r))
                            continue;
                        unsigned int segment = 0;
                        const G2::PNearestPoint q = Nearest(piece, shape[i], segment);
                        if (q.squareDistance >= search.r2)
                            continue;
                        const uint32 d = uint32(G2::Distance(q.point, shape[i]));
                        if (d < best) {
                            if (best == r32)
                                ++count;
                            sum = sum + d - best;
                            best = d;
                        }
                    }
                }
                if (count == 0)
                    continue;
                const TPathLink record{offset, tileId, uint32(sum / count), 0, true};
                TPathLink reverse = record;
                reverse.m_forward = false;
                if (!Append(links[j], record) || !Append(links[j], reverse))
                    return false;
            }
            return true;
        });
}
