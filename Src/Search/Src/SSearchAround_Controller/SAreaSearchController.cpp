/*
 * Chooses the map tiles a search visits and decides which positions in them count. Collecting
 * fills m_tileList, sorted by the distance of the tile centres from a given point; GetNextTile
 * hands the tiles out, and CheckDistanceToRefPosition judges the positions read from the current
 * one. Tiles are picked and ordered in map coordinates, while distances are measured in the local
 * frame made by TransformWGS84ToPixel, so m_tools and m_refPos must be set before a position is
 * tested. The area controllers differ in the shape they test and share the distance test of
 * AcceptLocal.
 */
#include "SControllerTiles.h"

#include <DBTools/DBTools.h>
#include <Platform/Math/Geometry2D.h>
#include <QTreeTools/QTPolygonUtils.h>

#include <utility>

namespace ssearch_tiles {

using TGeo = pz::Geometry2D<int>;

pz::Vec2<int> Centre(const pz::Envelope<int>& e)
{
    return pz::Vec2<int>(int32(uint32(e.left) + uint32(e.right)) / 2, int32(uint32(e.top) + uint32(e.bottom)) / 2);
}

// Gives half-open column and row ranges. With side 100 and offsets 150 to 300, c0 is 1 and c1 is
// 299 / 100 + 1 = 3: columns 1 and 2, so an edge on a tile border does not take in the next
// column. On false the range is not written.
bool GridRange(const pz::Envelope<int>& envelope, unsigned int level, TRange& range)
{
    const uint32 s = qttools::CQTOps::m_QTDefs.GetTileSide(level);
    if (level > 12 || s == 0)
        return false;
    pz::Envelope<int> clipped = envelope;
    // Outside the domain the clip is all zero, which the arithmetic below would read as the tile
    // at 0 degrees, 0 degrees.
    if (!clipped.SetIntersection(qttools::CQTOps::m_QTDefs.GetMapRect()))
        return false;
    // Offsets are formed in uint32 because the span between two int32 coordinates can exceed
    // int32.
    const uint32 x = uint32(clipped.right) - uint32(qttools::CQTDef::Qtree_Left);
    const uint32 y = uint32(clipped.bottom) - uint32(qttools::CQTDef::Qtree_Top);
    // An edge on the domain's left or top border: x - 1 would wrap to 2^32 - 1.
    if (x == 0 || y == 0)
        return false;
    range.c0 = (uint32(clipped.left) - uint32(qttools::CQTDef::Qtree_Left)) / s;
    range.c1 = (x - 1) / s + 1;
    range.r0 = (uint32(clipped.top) - uint32(qttools::CQTDef::Qtree_Top)) / s;
    range.r1 = (y - 1) / s + 1;
    return true;
}

uint32 TileId(uint32 column, uint32 row, unsigned int level)
{
    // A marker bit stands above the row, and the column takes the low level + 4 bits. Level 12,
    // row 3, column 5 gives 0x80000000 | 0x30000 | 5 = 0x80030005. The marker keeps an id from
    // being 0, which GetNextTile uses as its end sign. Above level 12 the shift count would wrap.
    return (0x80000000u >> (24 - 2 * level)) | (row << (level + 4)) | column;
}

pz::Vec2<int> TileCentre(uint32 tile)
{
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(tile, e);
    return Centre(e);
}

// Squared distances sort like distances and need no root. keyCentre must be in map coordinates, as
// the tile centres are. Finding no tile still returns true and leaves out as it was.
bool Collect(const pz::Envelope<int>& envelope, const pz::Vec2<int>& keyCentre, pz::vector<unsigned int>& out)
{
    pz::vector<TKeyed> keyed;
    ForEachTile(envelope, 12, [&](uint32 tile) {
        keyed.push_back(TKeyed{tile, TGeo::SquareDistance(TileCentre(tile), keyCentre)});
    });
    SortAndAppend(keyed, out);
    return true;
}

void SortAndAppend(pz::vector<TKeyed>& keyed, pz::vector<unsigned int>& out)
{
    // A heap sort promises no order among equal keys, so do not rely on one for tiles equally far
    // away.
    pz::hsort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) { return a.key < b.key; });
    out.reserve(out.size() + keyed.size());
    for (const TKeyed& k : keyed)
        out.push_back(k.tile);
}

} // namespace ssearch_tiles


ISearchController::~ISearchController() = default;

unsigned int ISearchController::GetNextTile()
{
    if (m_cursor >= m_tileList.size())
        return 0;
    // The cursor ends up one past the tile returned, so the current tile is at m_cursor - 1; the
    // polygon controller finds its piece that way.
    return m_tileList[m_cursor++];
}

// Rewinds but keeps the list, so one controller can serve several runs, as SearchLocationsAround
// does for points of interest and then streets.
void ISearchController::ResetTileList() { m_cursor = 0; }

bool ISearchController::CollectTiles(const pz::Envelope<int>& envelope, CDBTools* tools)
{
    (void)tools;
    m_tileList.clear();
    m_cursor = 0;
    return ssearch_tiles::Collect(envelope, ssearch_tiles::Centre(envelope), m_tileList);
}

bool CArroundSearchController::Init(const pz::Envelope<int>& envelope, CDBTools* tools)
{
    if (!CollectTiles(envelope, tools))
        return false;
    // The reference goes to the local frame, while the envelope stays in map coordinates, since
    // positions are tested against it before they are transformed.
    m_refPos = tools->GetWGS84Utils().TransformWGS84ToPixel(ssearch_tiles::Centre(envelope));
    m_tools = tools;
    m_envelope = envelope;
    return true;
}

bool CArroundSearchController::AcceptLocal(const pz::Vec2<int>& local, unsigned int maxDistance,
                                           unsigned int& distance, ePRLocStreetSide& side) const
{
    side = DBReader::ePRLocStreetSide0;
    // Two local units make one unit of distance, rounded: 7 local units give 3.5 + 0.5 = 4.
    // CheckTile and the circle test double their radius to match. A distance equal to the limit
    // passes.
    distance = unsigned(double(pz::Geometry2D<int>::Distance(m_refPos, local)) * 0.5 + 0.5);
    return maxDistance >= distance;
}

bool CArroundSearchController::CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int, unsigned int maxDistance,
                                                          unsigned short*, unsigned int, unsigned int& distance,
                                                          ePRLocStreetSide& side)
{
    if (!m_envelope.PointInEnvelope(position))
        return false;
    return AcceptLocal(m_tools->GetWGS84Utils().TransformWGS84ToPixel(position), maxDistance, distance, side);
}

// Tells whether the tile comes within radius of the reference. A tile around the reference does;
// for others the nearest point lies on a side, so the four sides are enough. The candidate loop
// ends its run at the first false, so a wrong false would lose results.
bool CArroundSearchController::CheckTile(unsigned int tile, unsigned int radius) const
{
    pz::Envelope<int> grid, e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope(tile, grid);
    m_tools->GetWGS84Utils().TransformWGS84ToPixel(grid, e);
    if (e.PointInEnvelope(m_refPos))
        return true;
    // Radius 100 becomes 200 local units and a reach of 40000, compared with squared distances.
    const uint64 m = uint64(double(radius) * 2.0 + 0.5);
    const uint64 reach = m * m;
    const pz::Vec2<int> tl(e.left, e.top), tr(e.right, e.top), br(e.right, e.bottom), bl(e.left, e.bottom);
    return reach >= pz::Geometry2D<int>::SquareDistanceToSegment(tl, tr, m_refPos) ||
           reach >= pz::Geometry2D<int>::SquareDistanceToSegment(tr, br, m_refPos) ||
           reach >= pz::Geometry2D<int>::SquareDistanceToSegment(br, bl, m_refPos) ||
           reach >= pz::Geometry2D<int>::SquareDistanceToSegment(bl, tl, m_refPos);
}

unsigned int CArroundSearchController::GetProgressPos(unsigned int scale) const
{
    // Guards the division below, where 3 of 12 tiles at scale 80 give 20.
    if (m_tileList.empty())
        return 0;
    return unsigned(uint64(scale) * m_cursor / m_tileList.size());
}

// Appends to tiles without clearing it, and does not sort by distance. A level above 12 adds
// nothing.
void CArroundSearchController::GetSearchDomain(CDBTools* tools, const pz::Envelope<int>& envelope, unsigned int level,
                                               pz::vector<unsigned int>& tiles)
{
    (void)tools;
    ssearch_tiles::TRange range;
    if (!ssearch_tiles::GridRange(envelope, level, range))
        return;
    // An envelope without width on a tile border has c0 equal to c1, 3 and 3 for offset 300 and
    // side 100, and needs no room.
    if (range.c1 > range.c0 && range.r1 > range.r0)
        tiles.reserve(tiles.size() + size_t(range.c1 - range.c0) * (range.r1 - range.r0));
    ssearch_tiles::ForEachTile(envelope, level, [&](uint32 tile) { tiles.push_back(tile); });
}

bool CAreaSearchController::CollectEnvelopeTiles(const pz::Envelope<int>& envelope, const pz::Vec2<int>& refPos)
{
    m_tileList.clear();
    m_cursor = 0;
    return ssearch_tiles::Collect(envelope, refPos, m_tileList);
}

bool CAreaSearchController::CollectTiles(const TSearchInput::ISearchArea& area, const pz::Vec2<int>& refPos, CDBTools*)
{
    // Sorted from the request's reference, not from the area's centre, to suit the distances that
    // the results are ranked by.
    return CollectEnvelopeTiles(area.GetEnvelope(), refPos);
}

// The caller owns the object and has to complete it: run CollectTiles, then set m_refPos,
// m_envelope and m_tools, as SearchLocationsInArea does. Other types get the base controller,
// which takes the tiles of the area's envelope.
CAreaSearchController* CAreaSearchController::Produce(const TSearchInput::ISearchArea& area)
{
    switch (area.GetType()) {
    case 1:
        return new CCircleAreaSearchController();
    case 2:
        return new CPolygonAreaSearchController();
    case 3:
        return new CTilesAreaSearchController();
    default:
        return new CAreaSearchController();
    }
}

bool CCircleAreaSearchController::CollectTiles(const TSearchInput::ISearchArea& area, const pz::Vec2<int>& refPos,
                                               CDBTools* tools)
{
    // Uses the tools passed in, because m_tools is set only after collecting.
    m_circleCenter = tools->GetWGS84Utils().TransformWGS84ToPixel(area.GetCenter());
    const uint64 r = uint64(double(area.GetRadius()) * 2.0 + 0.5);
    m_radiusSq = r * r;
    return CollectEnvelopeTiles(area.GetEnvelope(), refPos);
}

bool CCircleAreaSearchController::CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int,
                                                             unsigned int maxDistance, unsigned short*, unsigned int,
                                                             unsigned int& distance, ePRLocStreetSide& side)
{
    const pz::Vec2<int> local = m_tools->GetWGS84Utils().TransformWGS84ToPixel(position);
    // The circle is tested from its own centre, with its border included, while the distance
    // handed back counts from m_refPos, which can be another point.
    if (pz::Geometry2D<int>::SquareDistance(local, m_circleCenter) > m_radiusSq)
        return false;
    return AcceptLocal(local, maxDistance, distance, side);
}

bool CTilesAreaSearchController::CollectTiles(const TSearchInput::ISearchArea& area, const pz::Vec2<int>& refPos,
                                              CDBTools*)
{
    pz::vector<ssearch_tiles::TKeyed> keyed;
    // A null list adds no tiles and is not an error.
    if (const pz::vector<unsigned int>* tiles = area.GetCoveredTiles()) {
        keyed.reserve(tiles->size());
        for (unsigned int tile : *tiles)
            keyed.push_back(ssearch_tiles::TKeyed{tile, pz::Geometry2D<int>::SquareDistance(ssearch_tiles::TileCentre(tile), refPos)});
    }
    ssearch_tiles::SortAndAppend(keyed, m_tileList);
    m_cursor = 0;
    return true;
}

bool CTilesAreaSearchController::CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int,
                                                            unsigned int maxDistance, unsigned short*, unsigned int,
                                                            unsigned int& distance, ePRLocStreetSide& side)
{
    // There is no shape test here: lying in a listed tile is enough, and only the distance can
    // refuse a position.
    return AcceptLocal(m_tools->GetWGS84Utils().TransformWGS84ToPixel(position), maxDistance, distance, side);
}

namespace ssearch_tiles {

// Five points closing an axis-parallel rectangle: the clip kept the whole tile.
bool IsWholeTile(const pz::Vec2<int>* p, int count)
{
    // The count is tested first, since p[4] exists only with five points.
    return count == 5 && p[1].y == p[0].y && p[2].x == p[1].x && p[3].y == p[2].y && p[4].x == p[3].x;
}

// Holds a tile, its key and its piece together through the sort, so that the two lists filled from
// it agree index by index.
struct TPieceTile {
    uint32 tile;
    uint64 key;
    pz::vector<pz::Vec2<int>> piece;
};

} // namespace ssearch_tiles

bool CPolygonAreaSearchController::CollectTiles(const TSearchInput::ISearchArea& area, const pz::Vec2<int>& refPos,
                                                CDBTools*)
{
    m_tileList.clear();
    m_pieces.clear();
    m_cursor = 0;
    const pz::vector<pz::Vec2<int>>* contour = area.GetContour();
    if (!contour)
        return true;
    const pz::Envelope<int>& areaEnvelope = area.GetEnvelope();
    qttools::CQTPolygonClipper clipper;
    pz::vector<ssearch_tiles::TPieceTile> found;
    ssearch_tiles::ForEachTile(areaEnvelope, 12, [&](uint32 tile) {
        pz::Envelope<int> tileEnvelope;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope(tile, tileEnvelope);
        const pz::pair<const pz::Vec2<int>*, int> clip = clipper.ClipPolygon(*contour, areaEnvelope, tileEnvelope);
        // Tiles that the envelope covers but the polygon does not reach are left out, so no
        // provider has to read them.
        if (clip.second <= 0)
            return;
        ssearch_tiles::TPieceTile entry{tile, pz::Geometry2D<int>::SquareDistance(ssearch_tiles::Centre(tileEnvelope), refPos), {}};
        // A piece left empty tells CheckDistanceToRefPosition to skip the polygon test. Other
        // points are copied, so the entry does not depend on the clipper's result lasting beyond
        // this tile.
        if (!ssearch_tiles::IsWholeTile(clip.first, clip.second))
            entry.piece.assign(clip.first, clip.first + clip.second);
        found.push_back(std::move(entry));
    });
    pz::hsort(found.begin(), found.end(), [](const ssearch_tiles::TPieceTile& a, const ssearch_tiles::TPieceTile& b) { return a.key < b.key; });
    m_tileList.reserve(found.size());
    m_pieces.reserve(found.size());
    for (ssearch_tiles::TPieceTile& entry : found) {
        m_tileList.push_back(entry.tile);
        m_pieces.push_back(std::move(entry.piece));
    }
    return true;
}

bool CPolygonAreaSearchController::CheckDistanceToRefPosition(const pz::Vec2<int>& position, unsigned int,
                                                              unsigned int maxDistance, unsigned short*, unsigned int,
                                                              unsigned int& distance, ePRLocStreetSide& side)
{
    // Before the first GetNextTile the cursor is 0 and m_cursor - 1 would wrap. A position is
    // tested only against the piece of the current tile, so test all its positions before asking
    // for the next one.
    if (!m_envelope.PointInEnvelope(position) || m_cursor == 0 || m_cursor > m_pieces.size())
        return false;
    const pz::vector<pz::Vec2<int>>& piece = m_pieces[m_cursor - 1];
    if (!piece.empty() && !pz::Geometry2D<int>::PointInPolygon(piece.data(), unsigned(piece.size()), position))
        return false;
    return AcceptLocal(m_tools->GetWGS84Utils().TransformWGS84ToPixel(position), maxDistance, distance, side);
}
