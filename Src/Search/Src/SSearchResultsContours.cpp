// The contour information of results: the extent of a record from its contour ids (display box,
// auxiliary box, length and area) and the grid cells that the grown extent covers.
#include <Search/SSearchResults.h>

#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/IO/Log.h>
#include <Platform/STL/stl_algo.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include "SResultFields.h"

#include <climits>

#define SEARCH_LOG(level, ...) pz::LogHelper(level, __FILE__, __LINE__, "Search").LogA_(__VA_ARGS__)

namespace resultcontour {

// The cover grid: level-12 cells of the map, 6 x 4096 columns and 3 x 4096 rows. Columns stop
// one short of the last.
constexpr int64 kLastColumn = 24574;
constexpr int64 kLastRow = 12287;
// Map units added to every side of a box before it is turned into cells. A record of rank 8 gets
// this larger value, twenty times the ordinary one below.
constexpr int32 kGrowthRank8 = 160000;
constexpr int32 kGrowth = 8000;
// Read flags of a link's drawing geometry.
constexpr unsigned short kLinkDrawFlags = 2;

// minimum x, maximum y, maximum x, minimum y
pz::Envelope<int> EmptyBox() { return pz::Envelope<int>(INT_MAX, INT_MIN, INT_MIN, INT_MAX, false); }

// One point is enough to make this false: after ExtendBox left is at most right, which the four
// sentinel values contradict.
bool IsEmptyBox(const pz::Envelope<int>& b)
{
    return b.left == INT_MAX && b.top == INT_MIN && b.right == INT_MIN && b.bottom == INT_MAX;
}

// Top holds the larger y. Because EmptyBox starts with reversed extremes, the first point needs no
// special case: (5, 7) sets left and right to 5, top and bottom to 7.
void ExtendBox(pz::Envelope<int>& box, const pz::Vec2<int>& p)
{
    box.left = std::min(box.left, p.x);
    box.right = std::max(box.right, p.x);
    box.bottom = std::min(box.bottom, p.y);
    box.top = std::max(box.top, p.y);
}

// A link record takes the low half of its id first, an area the high half.
uint32 Low(uint64 id) { return uint32(id); }
uint32 High(uint64 id) { return uint32(id >> 32); }

// Sorts in place, so a record passed through here keeps its contour ids in ascending order
// afterwards. Comparing the whole 64 bits groups ids with the same high half next to each other.
void SortIds(pz::vector<uint64>& ids)
{
    pz::hsort(ids.begin(), ids.end(), [](uint64 a, uint64 b) { return a < b; });
}

// The drawing geometry of the link of a street's contour id into link; false, logged, when it
// cannot be read.
bool ReadLink(CDBTools* tools, uint64 id, DBReader::TLinkAllDataEx& link, const char* function)
{
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    // The null test comes first, so tools is dereferenced in this call only when it supplied a
    // reader.
    if (reader && reader->ReadLinkDraw_ChunkRead(Low(id), High(id), &link, kLinkDrawFlags, tools->GetCustomization(), 0))
        return true;
    SEARCH_LOG(pz::Log::eError, "<%s><%s> Could not read node link info.", "Search", function);
    return false;
}

// Inside by the smaller value included and the larger excluded, on both axes.
bool Inside(const pz::Envelope<int>& b, const pz::Vec2<int>& p)
{
    // The sides are ordered first, so a box with swapped sides works too. An untouched EmptyBox
    // becomes almost the whole int range by this and therefore contains any point below INT_MAX.
    const int x0 = std::min(b.left, b.right), x1 = std::max(b.left, b.right);
    const int y0 = std::min(b.top, b.bottom), y1 = std::max(b.top, b.bottom);
    return p.x >= x0 && p.x < x1 && p.y >= y0 && p.y < y1;
}

} // namespace resultcontour

// Returns false only on abort. An id that cannot be read is logged and left out, so a true result
// may still stand for a partial extent.
bool CSSearchResults::ReadContourInfo(TLocationData& record, bool keepAuxForRank8)
{
    using namespace resultcontour;
    record.m_boundingBox = EmptyBox();
    CDBTools* tools = m_engine ? m_engine->m_pTools : nullptr;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    pz::vector<uint64>& ids = record.m_contourIds;
    if (sresult::Type(record) == sresult::kTypeStreet) {
        SortIds(ids);
        // The sums are built up with += below; without the reset a second call for the same record
        // would double them.
        sresult::ExtentLength(record) = 0;
        sresult::ExtentArea(record) = 0;
        DBReader::TLinkAllDataEx link(reader);
        for (uint64 id : ids) {
            if (Aborted())
                return false;
            if (!ReadLink(tools, id, link, PZ_FUNC_NAME))
                continue;
            const pz::Vec2<int>* points = link.m_pPoints;
            // A link without a point array counts as having no points and adds neither length nor
            // extent.
            const int32 count = points ? link.m_nNumPoints : 0;
            for (int32 i = 0; i < count; ++i) {
                if (i > 0) {
                    const int64 d = CWGS84Utils::GetGlobalDistMWGS84(points[i - 1], points[i]);
                    sresult::ExtentLength(record) += d;
                    // A street's area is derived from its length, as for a strip ten wide:
                    // segments of 100 and 50 give a length of 150 and an area of 1500.
                    sresult::ExtentArea(record) += 10 * d;
                }
                // Runs for point 0 as well, which has no segment before it, so a link with a
                // single point still enters the box.
                ExtendBox(record.m_boundingBox, points[i]);
            }
        }
        record.m_auxBoundingBox = record.m_boundingBox;
        return true;
    }
    // Without ids the bounding box has already been emptied above, while length, area and
    // auxiliary box keep the values they had.
    if (ids.empty())
        return true;
    SortIds(ids);
    sresult::ExtentLength(record) = 0;
    sresult::ExtentArea(record) = 0;
    for (uint64 id : ids) {
        if (Aborted())
            return false;
        // Added here whatever the surface read does with its own outputs.
        int64 length = 0, area = 0;
        // The record's two boxes are handed to every call, whereas length and area start at zero
        // for each id and are summed by this loop. The high half of the id goes first here, the
        // reverse of ReadLink.
        if (!CSSearchMaps::CalculateContourSurface(High(id), Low(id), tools, record.m_boundingBox,
                                                   record.m_auxBoundingBox, length, area)) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Could not read node polyline info.", "Search", PZ_FUNC_NAME);
            continue;
        }
        sresult::ExtentLength(record) += length;
        sresult::ExtentArea(record) += area;
    }
    // At rank 8 the auxiliary box is given up for the display box unless the caller asks to keep
    // it; CalculateContourSurfaces does not ask.
    if (!keepAuxForRank8 && sresult::Rank(record) == 8)
        record.m_auxBoundingBox = record.m_boundingBox;
    // An auxiliary box that does not contain the record's own position is replaced by the display
    // box.
    if (!Inside(record.m_auxBoundingBox, record.m_Pos))
        record.m_auxBoundingBox = record.m_boundingBox;
    return true;
}

void CSSearchResults::CalculateContourSurfaces(pz::deque<TLocationData>& list)
{
    using namespace resultcontour;
    pz::Chronometer watch;
    watch.Start();
    // The first abort ends the loop, and the records behind it keep the extents they had. The time
    // is logged in either case.
    for (TLocationData& record : list)
        if (!ReadContourInfo(record, false))
            break;
    watch.Stop();
    // Used for the log line alone; without an engine or search info it is empty.
    const pz::StringA query(m_engine && m_engine->m_pSearchInfo ? m_engine->Input().m_text.GetPtr() : u"");
    SEARCH_LOG(pz::Log::eInfo, "<%s><%s> Filling contours for searched string '%s' consumed %.2fms", "Search",
               PZ_FUNC_NAME, query.GetPtr(), watch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds));
}

bool CSSearchResults::GetContourTileCoverage(uint32 ref, pz::vector<TileCover>& cells, pz::vector<TileCover>& refTiles,
                                             uint32& count, bool countOnly)
{
    using namespace resultcontour;
    // The reference is checked before the vector is indexed. It is then passed on, because every
    // cell entry carries it to tell which result the cell belongs to.
    if (ref >= m_resultRefs.size())
        return false;
    return GetContourTileCoverage(*m_resultRefs[ref], ref, cells, refTiles, count, countOnly);
}

// Adds to its outputs and never clears them, so several records can be collected into the same
// vectors or the same count. With countOnly just count changes, otherwise just the vectors. After
// false they may hold part of the cells.
bool CSSearchResults::GetContourTileCoverage(TLocationData& record, uint32 ref, pz::vector<TileCover>& cells,
                                             pz::vector<TileCover>& refTiles, uint32& count, bool countOnly)
{
    using namespace resultcontour;
    CDBTools* tools = m_engine ? m_engine->m_pTools : nullptr;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    const DBReader::CMapBaseValues* values = reader ? reader->MapBaseValues() : nullptr;
    // In 64 bits: a grown box of a damaged record may leave the int range.
    const auto cover = [&](int64 x0, int64 y0, int64 x1, int64 y1) {
        if (Aborted())
            return false;
        // Without map values the cell size is taken as 0, and the test below then fails the call
        // before anything is divided by it.
        const int64 cell = values ? values->DETAILED_TILE_WIDTH : 0;
        if (cell == 0)
            return false;
        const int64 ox = values->MAP_ENVELOPE[0], oy = values->MAP_ENVELOPE[1];
        // Turns coordinates into cell indices relative to the map origin and cuts them to the
        // grid. With a cell size of 1000 and origin 0, y from 2500 to 4100 gives rows 2 to 4. A
        // box beyond the last row ends up with r0 greater than r1 and covers nothing.
        const int64 r0 = std::max<int64>((y0 - oy) / cell, 0), r1 = std::min<int64>((y1 - oy) / cell, kLastRow);
        const int64 c0 = std::max<int64>((x0 - ox) / cell, 0), c1 = std::min<int64>((x1 - ox) / cell, kLastColumn);
        if (countOnly) {
            // Needed because an inverted range would make a factor zero or negative, and the cast
            // would turn a negative product into a huge count.
            if (c0 <= c1 && r0 <= r1)
                count += uint32((c1 - c0 + 1) * (r1 - r0 + 1));
            return true;
        }
        for (int64 c = c0; c <= c1; ++c)
            for (int64 r = r0; r <= r1; ++r) {
                // Checked per cell, since one grown box can span a great many cells.
                if (Aborted())
                    return false;
                const TileCover entry{int32(c), int32(r), ref};
                cells.push_back(entry);
                refTiles.push_back(entry);
            }
        return true;
    };
    const int64 g = sresult::Rank(record) == 8 ? kGrowthRank8 : kGrowth;
    pz::vector<uint64>& ids = record.m_contourIds;
    if (sresult::Type(record) == sresult::kTypeStreet) {
        SortIds(ids);
        DBReader::TLinkAllDataEx link(reader);
        for (uint64 id : ids) {
            if (Aborted())
                return false;
            // Stricter than ReadContourInfo: one unreadable link fails the whole coverage instead
            // of being skipped.
            if (!ReadLink(tools, id, link, PZ_FUNC_NAME))
                return false;
            const pz::Vec2<int>* p = link.m_pPoints;
            const int32 n = p ? link.m_nNumPoints : 0;
            // Every segment is grown and covered by itself, so the cells follow the course of the
            // street rather than its overall box. Neighbouring segments overlap, so the same cell
            // can be entered and counted more than once.
            for (int32 i = 1; i < n; ++i) {
                // Segments may run in either direction, hence the ordering. From x 100 to x 40
                // with a growth of 8000 the covered range is -7960 to 8100.
                const int64 x0 = std::min(p[i - 1].x, p[i].x), x1 = std::max(p[i - 1].x, p[i].x);
                const int64 y0 = std::min(p[i - 1].y, p[i].y), y1 = std::max(p[i - 1].y, p[i].y);
                if (!cover(x0 - g, y0 - g, x1 + g, y1 + g))
                    return false;
            }
        }
        return true;
    }
    if (ids.empty())
        return true;
    // Local boxes, so that the record's stored extent stays as it is. The auxiliary one is needed
    // just for the call.
    pz::Envelope<int> box = EmptyBox(), aux = EmptyBox();
    SortIds(ids);
    if (Aborted())
        return false;
    for (size_t k = 0; k < ids.size(); ++k) {
        if (k > 0 && Aborted())
            return false;
        int64 length = 0, area = 0;
        if (!CSSearchMaps::CalculateContourSurface(High(ids[k]), Low(ids[k]), tools, box, aux, length, area)) {
            SEARCH_LOG(pz::Log::eError, "<%s><%s> Could not read node polyline info.", "Search", PZ_FUNC_NAME);
            return false;
        }
    }
    // Contours without a point leave the box empty: it covers nothing (ordered and grown it
    // would span the whole grid).
    if (IsEmptyBox(box))
        return true;
    const int64 x0 = std::min(box.left, box.right), x1 = std::max(box.left, box.right);
    const int64 y0 = std::min(box.top, box.bottom), y1 = std::max(box.top, box.bottom);
    // All contours share one box here, so each cell of an area is entered once.
    return cover(x0 - g, y0 - g, x1 + g, y1 + g);
}
