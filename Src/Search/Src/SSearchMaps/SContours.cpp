// Area contours of map nodes: the stored surfaces, the contour box and its largest ring, the
// outline as small boxes, and the point beside a street polyline.
//
//   node data of a tile:  ... | node record (head, ..., contour counts, surfaces) | contour bytes
//   contour bytes:        ring ends (startCount varints, cumulative) | points (zigzag dx dy)
//
// The contour bytes are read in a second read sized from the counts, bounded by what the tile's
// node section holds after the record: the counts come from the file.
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "LocationBytes.h"

#include <DBReader/DrawNode.h>
#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBReader/TileData.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <DBTools/WGS84Utils.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>

#include <algorithm>
#include <memory>
#include <new>

#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace contours {

// Bytes a contour's varints take at most: two five-byte coordinates a point, one a ring end.
constexpr uint64 kContourPointBytes = 10;
constexpr uint64 kContourStartBytes = 5;
// How far a point beside the street stands from it, in engine units.
constexpr float kStreetSideOffset = 288.0f;

// A node decoded with the tile offset where its contour bytes begin.
struct TContourNode {
    DBReader::TNode node;
    uint32 contourAt = 0;
};

// Node read shared by the contour operations: headBytes of node data of tile at offset, decoded
// inside the tile's envelope.
bool ReadContourNode(CDBTools* tools, uint32 offset, uint32 tile, uint32 headBytes, TContourNode& out,
                     const char* func)
{
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    if (!reader) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> NULL reader for reading contour info!", "Search", func);
        return false;
    }
    std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[headBytes]);
    if (!buffer) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error allocating buffer of size: %u", "Search", func, headBytes);
        return false;
    }
    const int32 got = reader->ReadMapData(tile, DBReader::TOffset(offset), buffer.get(), headBytes,
                                          locbytes::kNodeData, tools->GetCustomization(), nullptr);
    if (got == -1 || got == 0) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed to read node contour (%u) tile (%u)", "Search", func, offset, tile);
        return false;
    }
    pz::Envelope<int> envelope;
    if (reader->MapBaseValues())
        reader->MapBaseValues()->GetTileEnvelope(tile, envelope);
    const uint8* cursor = buffer.get();
    if (!reader->ReadNode(cursor, envelope, false, out.node, buffer.get() + got)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed to read node at offset (%u) tile (%u)", "Search", func, offset, tile);
        return false;
    }
    out.contourAt = offset + uint32(cursor - buffer.get());
    return true;
}

// The bytes of the tile's node section from at on; 0 when the tile cannot be had.
uint32 NodeBytesAfter(CDBTools* tools, uint32 tile, uint32 at)
{
    DBReader::TTileData header;
    bool found = false;
    const DBReader::TTileData* t = tools->GetReader()->GetTile(tile, header, found, tools->GetCustomization());
    if (!t || !found || !t->HasSection(DBReader::eTileSectionNodes))
        return 0;
    const uint32 size = t->m_SectionSize[DBReader::eTileSectionNodes];
    return at < size ? size - at : 0;
}

// The decoded contour of a node: ring ends (the first 0 when the map writes it so) and points.
struct TNodeContour {
    pz::vector<uint32> starts;
    pz::vector<pz::Vec2<int>> points;
};

bool ReadContour(CDBTools* tools, uint32 offset, uint32 tile, const TContourNode& n, TNodeContour& out, const char* func)
{
    const uint32 startCount = n.node.m_uiContourParts, pointCount = n.node.m_uiContourPoints;
    // Sized in 64 bits from the counts and never past the node data the tile holds.
    const uint64 wanted = uint64(pointCount) * kContourPointBytes + uint64(startCount) * kContourStartBytes;
    const uint32 size = uint32(std::min<uint64>(wanted, NodeBytesAfter(tools, tile, n.contourAt)));
    // Every varint takes a byte at least: counts the bytes cannot hold are refused before the
    // arrays are sized from them.
    if (size == 0 || uint64(startCount) + uint64(pointCount) * 2 > size) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed to read node contour (%u) tile (%u)", "Search", func, offset, tile);
        return false;
    }
    std::unique_ptr<uint8[]> buffer(new (std::nothrow) uint8[size]);
    if (!buffer) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Error allocating buffer of size: %u", "Search", func, size);
        return false;
    }
    DBReader::CDBReader* reader = tools->GetReader();
    const int32 got = reader->ReadMapData(tile, DBReader::TOffset(n.contourAt), buffer.get(), size, locbytes::kNodeData,
                                          tools->GetCustomization(), nullptr);
    out.starts.resize(startCount);
    out.points.resize(pointCount);
    const uint8* cursor = buffer.get();
    if (got <= 0 || !reader->ReadNode_Contour(n.node.m_Pos, startCount, pointCount, out.starts.data(),
                                              out.points.data(), cursor, buffer.get() + got)) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Failed to read node contour (%u) tile (%u)", "Search", func, offset, tile);
        return false;
    }
    return true;
}

// Ring k of a contour as [begin, end) into the points; ends that wrapped or run past the points
// give an empty or shortened ring.
void RingSpan(const uint32* starts, uint32 k, uint32 pointCount, uint32& begin, uint32& end)
{
    begin = std::min(starts[k], pointCount);
    end = std::max(begin, std::min(starts[k + 1], pointCount));
}

// The empty box (left above right: INT_MAX, INT_MIN, INT_MIN, INT_MAX before any point) has no
// area, so that any ring's box replaces it; any other's sides are below 2^32 each, whose product
// fits 64 unsigned bits.
uint64 BoxArea(int64 left, int64 top, int64 right, int64 bottom)
{
    if (left > right)
        return 0;
    const uint64 w = uint64(right - left), h = uint64(bottom > top ? bottom - top : top - bottom);
    return w * h;
}

int ClampInt(int64 v)
{
    return int(std::max<int64>(INT32_MIN, std::min<int64>(INT32_MAX, v)));
}

pz::Envelope<int> PieceBox(const pz::Vec2<int>& a, const pz::Vec2<int>& b, int32 margin)
{
    return pz::Envelope<int>(ClampInt(int64(std::min(a.x, b.x)) - margin), ClampInt(int64(std::max(a.y, b.y)) + margin),
                             ClampInt(int64(std::max(a.x, b.x)) + margin), ClampInt(int64(std::min(a.y, b.y)) - margin),
                             false);
}

} // namespace contours

using namespace contours;

bool CSSearchMaps::GetContourSurface(uint32 offset, uint32 tile, CDBTools* tools, int64& surface, int64& surface2)
{
    TContourNode n;
    if (!ReadContourNode(tools, offset, tile, kNodeContourHead, n, PZ_FUNC_NAME))
        return false;
    surface = n.node.m_uiContourSurface1;
    surface2 = n.node.m_uiContourSurface2;
    return true;
}

bool CSSearchMaps::CalculateContourSurface(uint32 offset, uint32 tile, CDBTools* tools, pz::Envelope<int>& contourBox,
                                           pz::Envelope<int>& largestRingBox, int64& surface, int64& surface2)
{
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const uint32 extra = reader && reader->MapBaseValues() ? reader->MapBaseValues()->MAP_MAX_EXTRA_INFO_BUFF : 0;
    TContourNode n;
    if (!ReadContourNode(tools, offset, tile, kNodeContourHead + extra, n, PZ_FUNC_NAME))
        return false;
    // The second stored value means something else to the map format; callers rank by the first.
    surface = surface2 = n.node.m_uiContourSurface1;
    if (n.node.m_uiContourParts == 0 || n.node.m_uiContourPoints == 0)
        return true;
    TNodeContour c;
    if (!ReadContour(tools, offset, tile, n, c, PZ_FUNC_NAME))
        return false;
    uint64 best = BoxArea(largestRingBox.left, largestRingBox.top, largestRingBox.right, largestRingBox.bottom);
    for (uint32 k = 0; k + 1 < uint32(c.starts.size()); ++k) {
        uint32 begin = 0, end = 0;
        RingSpan(c.starts.data(), k, uint32(c.points.size()), begin, end);
        if (begin == end)
            continue;
        int minX = c.points[begin].x, maxX = minX, minY = c.points[begin].y, maxY = minY;
        for (uint32 i = begin; i < end; ++i) {
            const pz::Vec2<int>& p = c.points[i];
            contourBox.left = std::min(contourBox.left, p.x);
            contourBox.right = std::max(contourBox.right, p.x);
            contourBox.bottom = std::min(contourBox.bottom, p.y);
            contourBox.top = std::max(contourBox.top, p.y);
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        const uint64 area = BoxArea(minX, minY, maxX, maxY);
        if (area > best) {
            largestRingBox = pz::Envelope<int>(minX, maxY, maxX, minY, false);
            best = area;
        }
    }
    return true;
}

pz::Vec2<int> CSSearchMaps::GetCoordinateFromPolyline(pz::vector<pz::Vec2<int>>& polyline, double fraction,
                                                      int& segment, const DBReader::ePRLocStreetSide& side)
{
    CWGS84Utils utils;
    if (m_pController && m_pController->m_pTools)
        utils = m_pController->m_pTools->GetWGS84Utils();
    const pz::Vec2<int> point = CHelperFunctions::_GetPointFromPercent(&utils, polyline, fraction * 100, segment);
    if (side == DBReader::ePRLocStreetSide0 || segment < 0 || size_t(segment) + 1 >= polyline.size())
        return point;
    const pz::Vec2<int>& a = polyline[size_t(segment)];
    const pz::Vec2<int>& b = polyline[size_t(segment) + 1];
    pz::Vec2<float> d = side == DBReader::ePRLocStreetSide1 ? pz::Vec2<float>(float(a.x) - b.x, float(a.y) - b.y)
                                                            : pz::Vec2<float>(float(b.x) - a.x, float(b.y) - a.y);
    if (d.x == 0 && d.y == 0)
        return point;
    d.Normalize();
    // To the right of d: for side 1 d runs backwards, so that is the polyline's left.
    return pz::Vec2<int>(point.x + int(d.y * kStreetSideOffset), point.y + int(-d.x * kStreetSideOffset));
}

bool CSSearchMaps::CalculateContourSurface(uint32 offset, uint32 tile, CDBTools* tools,
                                           pz::vector<pz::Envelope<int>>& boxes, int64& lineLength, int64& area,
                                           int32 margin, int32 step)
{
    TContourNode n;
    if (!ReadContourNode(tools, offset, tile, kNodeContourHead, n, PZ_FUNC_NAME))
        return false;
    TNodeContour c;
    if (n.node.m_uiContourParts == 0 || n.node.m_uiContourPoints == 0 ||
        !ReadContour(tools, offset, tile, n, c, PZ_FUNC_NAME))
        return false;
    for (uint32 k = 0; k + 1 < uint32(c.starts.size()); ++k) {
        uint32 begin = 0, end = 0;
        RingSpan(c.starts.data(), k, uint32(c.points.size()), begin, end);
        if (begin == end)
            continue;
        const long ringArea = CWGS84Utils::GetAreaMWGS84(&c.points[begin], int(end - begin));
        area += ringArea;
        if (ringArea != 0)
            continue;
        for (uint32 i = begin + 1; i < end; ++i)
            lineLength += CWGS84Utils::GetGlobalDistMWGS84(c.points[i - 1], c.points[i]);
    }
    return GenerateContourBoundingBoxes(tools, c.starts.data(), uint32(c.starts.size()), c.points.data(),
                                        uint32(c.points.size()), boxes, margin, step);
}

bool CSSearchMaps::GenerateContourBoundingBoxes(CDBTools* tools, uint32* starts, uint32 startCount,
                                                pz::Vec2<int>* points, uint32 pointCount,
                                                pz::vector<pz::Envelope<int>>& boxes, int32 margin, int32 step)
{
    (void)tools;
    if (!starts || !points || startCount < 2)
        return false;
    for (uint32 k = 0; k + 1 < startCount; ++k) {
        uint32 begin = 0, end = 0;
        RingSpan(starts, k, pointCount, begin, end);
        for (uint32 i = begin + 1; i < end; ++i) {
            const pz::Vec2<int>& a = points[i - 1];
            const pz::Vec2<int>& b = points[i];
            const int length = int(std::min<uint32>(CWGS84Utils::GetGlobalDistMWGS84(a, b), INT32_MAX));
            pz::Vec2<int> previous = a;
            // A step of 0 or less would never reach the segment's end: one piece then.
            if (step > 0)
                for (int64 d = step; d < length; d += step) {
                    const pz::Vec2<int> p = pz::Geometry2D<int>::SegmentPoint(a, b, int(d), length);
                    boxes.push_back(PieceBox(previous, p, margin));
                    previous = p;
                }
            boxes.push_back(PieceBox(previous, b, margin));
        }
    }
    return true;
}

bool CSSearchMaps::TrimBBoxes(pz::vector<pz::Envelope<int>>& boxes)
{
    if (boxes.size() < 2)
        return true;
    pz::Envelope<int> all = boxes[0];
    for (const pz::Envelope<int>& b : boxes) {
        all.left = std::min(all.left, b.left);
        all.right = std::max(all.right, b.right);
        all.bottom = std::min(all.bottom, b.bottom);
        all.top = std::max(all.top, b.top);
    }
    const int64 w = (int64(all.right) - all.left) >> 2, h = (int64(all.top) - all.bottom) >> 2;
    pz::vector<pz::Envelope<int>> cells;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const int x0 = int(all.left + c * w), x1 = c == 3 ? all.right : int(all.left + (c + 1) * w);
            const int y0 = int(all.bottom + r * h), y1 = r == 3 ? all.top : int(all.bottom + (r + 1) * h);
            for (const pz::Envelope<int>& b : boxes)
                if (b.left <= x1 && b.right >= x0 && b.bottom <= y1 && b.top >= y0) {
                    cells.push_back(pz::Envelope<int>(x0, y1, x1, y0, false));
                    break;
                }
        }
    if (cells.size() == 16) {
        boxes.assign(1, all);
        return true;
    }
    boxes.swap(cells);
    return true;
}

bool CSSearchMaps::FillContourInfo(CDBTools* tools, uint8 kind, uint32 offset, uint32 tile,
                                   pz::vector<uint32>& ringEnds, pz::vector<pz::Vec2<int>>& points)
{
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    if (!reader) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> No reader defined for reading contour info!", "Search", PZ_FUNC_NAME);
        return false;
    }
    if (kind == 1) {
        const uint32 extra = reader->MapBaseValues() ? reader->MapBaseValues()->MAP_MAX_EXTRA_INFO_BUFF : 0;
        TContourNode n;
        if (!ReadContourNode(tools, offset, tile, kNodeContourHead + extra, n, PZ_FUNC_NAME))
            return false;
        if (n.node.m_uiContourParts == 0 || n.node.m_uiContourPoints == 0)
            return true;
        TNodeContour c;
        if (!ReadContour(tools, offset, tile, n, c, PZ_FUNC_NAME))
            return false;
        points.insert(points.end(), c.points.begin(), c.points.end());
        if (ringEnds.empty()) {
            ringEnds.insert(ringEnds.end(), c.starts.begin(), c.starts.end());
        } else {
            const uint32 base = ringEnds.back();
            for (size_t i = 1; i < c.starts.size(); ++i)
                ringEnds.push_back(base + c.starts[i]);
        }
        return true;
    }
    if (kind != 0)
        return false;
    DBReader::TLinkAllDataEx link(reader);
    if (reader->ReadLinkDraw(tile, offset, nullptr, &link, 0, nullptr, tools->GetCustomization(), 0) < 1) {
        SEARCH_LOG(pz::Log::eError, "<%s><%s> Route record at index %i and tile %i could not be read !", "Search",
                   PZ_FUNC_NAME, int(offset), int(tile));
        return false;
    }
    if (link.m_nNumPoints <= 0 || !link.m_pPoints)
        return true;
    points.insert(points.end(), link.m_pPoints, link.m_pPoints + link.m_nNumPoints);
    if (ringEnds.empty())
        ringEnds.push_back(0);
    ringEnds.push_back(ringEnds.back() + uint32(link.m_nNumPoints));
    return true;
}
