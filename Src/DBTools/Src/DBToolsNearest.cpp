// Nearest map objects: the access pattern of a traveller, the candidate links around one
// position (ordered by access class and distance, thinned by direction and junction) and the
// nearest link of each of several positions in one pass over the tiles.
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/Alloc/BlockAlloc.h>
#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_allocator.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "SearchRadius.h"
#include "TileLinks.h"

namespace {

typedef pz::Geometry2D<int> G;
typedef pz::allocator<pz::_ptr_provider_curr_block> TCallAlloc;
typedef pz::vector<CDBTools::TMapObject, TCallAlloc> TObjects;
typedef pz::set<uint64, pz::less<uint64>, TCallAlloc> TPointSet;

constexpr uint16 kNearestReadFlags = 0xC02;
// Never a candidate of the list form, whoever travels.
constexpr uint8 kExcludedListDrawType = 25;
// Two results seen from the position in directions closer than this are one.
constexpr double kMinResultAngle = 0.7853981633974483;
// A first result this near allows others up to this many metres, else twice its distance.
constexpr uint32 kMinDistanceCeiling = 25;

constexpr const char* kLinkRouteLine = "<%s><%s> Link route record at offset %u and tile %u could not be read !";

// The text in line must consume two strings and then two unsigned numbers in the order offset,
// tile, because the arguments are passed on as they stand and nothing here checks them against the
// format.
void LogLinkRecord(const char* line, const char* function, uint32 offset, uint32 tileId)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA(line, "DBTools", function, offset, tileId);
}

// Halves with a half rounded up, so 7 local pixels become 4 and 1 becomes 1; only 0 gives 0, which
// keeps an exact hit apart from a near one.
uint32 HalfRounded(uint64 pixels)
{
    return uint32((pixels + 1) / 2);
}

uint64 PointKey(const pz::Vec2<int>& p)
{
    // Both coordinates pass through uint32 before they are joined. Without that cast on y, a
    // negative y would be sign-extended and overwrite the half that holds x. For x = 1 and y = -1
    // the key is 0x00000001FFFFFFFF.
    return uint64(uint32(p.x)) << 32 | uint32(p.y);
}

// A preferred (class 0) record keeps the lead over a nearer other one unless it is 20 m or more
// away and the other 10 m or more nearer.
bool RanksBefore(const CDBTools::TMapObject& a, const CDBTools::TMapObject& b)
{
    // Within one class only distance counts, and equal distances rank neither record first, so the
    // sort leaves them in the order it found them.
    if (a.uiAccessClass == b.uiAccessClass)
        return a.uiDistance < b.uiDistance;
    // Preferred a at 30 m against b at 20 m: 20 + 10 <= 30, so b goes first. With b at 21 m a
    // keeps the lead, and a at 19 m or less keeps it even over b at 0 m. The sum is taken in 64
    // bits so that a huge distance cannot wrap.
    if (a.uiAccessClass == 0)
        return !(a.uiDistance >= 20 && uint64(b.uiDistance) + 10 <= a.uiDistance);
    // The same rule seen from the other side: here b is the preferred record, and a passes it only
    // under the conditions that would make b lose above. Change both lines together, or the answer
    // would depend on the argument order.
    return b.uiDistance >= 20 && uint64(a.uiDistance) + 10 <= b.uiDistance;
}

// The match of one link's nearest segment: position in local pixels, points in map units.
struct TSegmentMatch {
    uint32 segment = 0;
    // Starts at the largest value so that the first segment that takes part wins the strict
    // comparison, whatever its distance.
    uint64 distance = ~uint64(0); // local pixels
    pz::Vec2<int> point;
    double ratio = 0; // along the link
};

// End segments of at most one local pixel take no part (nor add length): a link's end point
// belongs to the junction, not to a stub of it.
bool NearestSegment(const CWGS84Utils& utils, const pz::Vec2<int>* points, int32 count, const pz::Vec2<int>& position,
                    TSegmentMatch& out)
{
    if (!points || count < 2)
        return false;
    bool found = false;
    uint64 running = 0, along = 0;
    const int32 last = count - 2;
    // Measures in local pixels but interpolates the matched point in map units. The running length
    // before the best segment is remembered, and the ratio is worked out after the loop, when the
    // total is known. With two segments of 40 and 60 pixels and a foot 15 pixels into the second,
    // the ratio is 55 / 100 = 0.55.
    for (int32 k = 0; k <= last; ++k) {
        const pz::Vec2<int> a = utils.TransformWGS84ToPixel(points[k]);
        const pz::Vec2<int> b = utils.TransformWGS84ToPixel(points[k + 1]);
        pz::Vec2<int> foot;
        int s = 0, toB = 0, length = 0;
        const int d = CHelperFunctions::_DistPointToLine(position, a, b, foot, s, toB, length);
        if ((k == 0 || k == last) && length <= 1)
            continue;
        // The comparison is strict, so of several equally near segments the first one stays.
        if (uint64(uint32(d)) < out.distance) {
            found = true;
            out.distance = uint32(d);
            out.segment = uint32(k);
            along = running + uint32(s);
            // A foot on either end of the link takes the stored map point itself instead of an
            // interpolated one. The list search compares matched points with link ends by exact
            // key, so a rounding difference of one unit here would let a junction through twice.
            if (k == 0 && foot == a)
                out.point = points[0];
            else if (k == last && foot == b)
                out.point = points[count - 1];
            else
                out.point = G::SegmentPoint(points[k], points[k + 1], length ? float(s) / float(length) : 0.0f);
        }
        running += uint32(length);
    }
    out.ratio = running ? double(along) / double(running) : 0.0;
    return found;
}

// The angle at p between the directions to a and to b. Far off, the rounded cosine of one
// direction can pass 1 (acos would give NaN): it is held to [-1, 1]. An arm of no length gives
// NaN, which rejects nothing.
double ResultAngle(const pz::Vec2<int>& a, const pz::Vec2<int>& p, const pz::Vec2<int>& b)
{
    const double c = G::PolyPointAngle_Cos(a, p, b);
    // NaN has to bypass the clamp: std::min(1.0, NaN) yields 1.0, whose acos is 0, and an angle of
    // 0 would make the caller reject the record as lying in the same direction.
    return std::acos(std::isnan(c) ? c : std::max(-1.0, std::min(1.0, c)));
}

// Ordered by ascending distance, a new record before equal ones, at most limit records.
bool InsertCandidate(TObjects& list, const CDBTools::TMapObject& record, size_t limit)
{
    size_t at = 0;
    while (at < list.size() && list[at].uiDistance < record.uiDistance)
        ++at;
    // A record too far down for a full list is dropped and still reported as success; false is
    // kept for a failed allocation, which ends the whole search.
    if (at >= limit)
        return true;
    // For a moment the list can hold limit + 1 records, which is why the caller reserves one more
    // than the limit.
    list.insert(list.begin() + at, record);
    if (list.get_allocator().is_alloc_failed())
        return false;
    if (list.size() > limit)
        list.pop_back();
    return true;
}

} // namespace

// The first flag found in the order 0x200, 0x80, 0x20, 0x8 becomes the excluded bit, and 0x4000 is
// added to it when asked for. The attribute mask and draw type 22 apply only when 0x8 is the
// deciding flag. For 0x4018 the results are excluded 0x4008, preferred 16, attributes 0x44000 and
// draw type 22; for 0 nothing is excluded or preferred and the draw type is 255.
void CDBTools::GetAccessPattern(unsigned int accessFlags, unsigned int& excludedAccess, unsigned int& preferredAccess,
                                unsigned int& excludedAttributes, unsigned int& excludedDrawType)
{
    const bool pedestrian = !(accessFlags & 0x200) && !(accessFlags & 0x80) && !(accessFlags & 0x20) && (accessFlags & 0x8);
    excludedAccess = (accessFlags & 0x200) ? 512u : (accessFlags & 0x80) ? 128u : (accessFlags & 0x20) ? 32u : (accessFlags & 0x8) ? 8u : 0u;
    if (accessFlags & 0x4000)
        excludedAccess += 0x4000;
    preferredAccess = (accessFlags & 0x10) ? 16u : (accessFlags & 0x40) ? 64u : 0u;
    excludedAttributes = pedestrian ? 0x44000u : 0u;
    excludedDrawType = pedestrian ? 22u : 255u;
}

// On entry count is the room in objects, on success the number written, which may be 0. When the
// result is false neither count nor objects has been changed. Links go into one bounded list per
// access class, the lists are merged by RanksBefore, and the merged list is thinned to at most
// count records.
bool CDBTools::FindNearestMapObjects(pz::vec2i position, TMapObject* objects, unsigned int& count, unsigned int accessFlags,
                                     unsigned int radius)
{
    if (!m_pReader)
        return false;
    unsigned int excluded = 0, preferred = 0, attributes = 0, drawType = 0;
    GetAccessPattern(accessFlags, excluded, preferred, attributes, drawType);
    // Thinning throws records away, so each class keeps twice the number asked for. With count 3
    // that is up to 6 per class and 12 to choose from; fewer than 3 may still come back when many
    // share a direction or a junction.
    const size_t limit = size_t(count) * 2;

    // The containers that use this storage are declared after the arena and its selector and are
    // therefore destroyed before them. Keep this order when adding another one.
    pz::BlockAllocMgr::PAllocator arena(true);
    pz::BlockAllocMgr::PAllocatorSelector select(&arena);
    TObjects lists[2];
    TPointSet junctions;
    TObjects sorted;
    for (TObjects& list : lists) {
        list.reserve(limit + 1);
        // A failed reserve is recognised by the capacity it leaves behind, here and at the other
        // reserves of both searches.
        if (list.capacity() < limit + 1)
            return false;
    }
    DBReader::TLinkRoutingDataEx route(m_pReader);
    bool failed = false, unreadable = false;
    uint32 failedOffset = 0, failedTile = 0;
    const pz::Vec2<int> at = position;
    const bool collected = CollectLinks(
        position,
        [&](DBReader::TLinkAllData& link, TSearchInfo& info) {
            // In the callback true means go on to the next link, also for a link that is skipped,
            // and false is returned only on an error. The cheap tests come first, so that a
            // routing record is read just for links whose box touches the search area.
            if ((link.m_uiComposedAttr & attributes) || link.m_ucDrawType == drawType ||
                link.m_ucDrawType == kExcludedListDrawType)
                return true;
            // The box is in map units and grows by one on each side, so a link running exactly
            // along one axis still has some width to intersect. A negative point count is taken as
            // none.
            pz::Envelope<int> box(link.m_pPoints, uint32(link.m_nNumPoints > 0 ? link.m_nNumPoints : 0));
            box.Inflate(1, 1);
            if (!box.Intersect(info.m_SearchRect))
                return true;
            // A link's id has the tile in the upper 32 bits and the record offset in the lower
            // ones.
            if (!ReadLinkRouteData(&route, int64(uint64(link.m_uiTileID) << 32 | link.m_uiOffset))) {
                unreadable = failed = true;
                failedOffset = link.m_uiOffset;
                failedTile = link.m_uiTileID;
                return false;
            }
            // Exclusion is tested before preference here: a link with both bits set is dropped,
            // whereas the single-link search puts it in its preferred class.
            if (route.unAttributes & excluded)
                return true;
            TSegmentMatch match;
            if (!NearestSegment(m_WGS84Utils, link.m_pPoints, link.m_nNumPoints, info.m_Position, match))
                return true;
            TMapObject record;
            record.uiLinkOffset = link.m_uiOffset;
            record.uiTileId = link.m_uiTileID;
            record.uiSegment = match.segment;
            record.uiDistance = HalfRounded(match.distance);
            record.vPosition = match.point;
            record.uiAccessFlags = route.unAttributes;
            record.nbDrawType = link.m_ucDrawType;
            record.dPositionOnLink = match.ratio;
            const pz::Vec2<int>& a = link.m_pPoints[match.segment];
            const pz::Vec2<int>& b = link.m_pPoints[match.segment + 1];
            record.dHeading = CWGS84Utils::GetAngleFromWGS84(a, b);
            record.uiSide = uint32(G::PointPositionToLine(a, b, at));
            // When nothing is preferred the mask is 0 and every record lands in class 1, so the
            // later ranking is by distance alone.
            record.uiAccessClass = (route.unAttributes & preferred) ? 0u : 1u;
            record.vLinkStart = link.m_pPoints[0];
            record.vLinkEnd = link.m_pPoints[link.m_nNumPoints - 1];
            record.nAdminPart = int32(link.m_uiCountryRef);
            if (!InsertCandidate(lists[record.uiAccessClass], record, limit)) {
                failed = true;
                return false;
            }
            return true;
        },
        radius, kNearestReadFlags);
    // Logged here: the function's name is not to be had inside the callback.
    if (unreadable)
        LogLinkRecord(kLinkRouteLine, PZ_FUNC_NAME, failedOffset, failedTile);
    // The failed flag is checked beside the return value, so an error inside the callback counts
    // as a failure whatever CollectLinks makes of the early stop.
    if (!collected || failed)
        return false;
    if (lists[0].empty() && lists[1].empty()) {
        count = 0;
        return true;
    }
    sorted.reserve(lists[0].size() + lists[1].size());
    if (sorted.capacity() < lists[0].size() + lists[1].size())
        return false;
    for (const TObjects& list : lists)
        for (const TMapObject& record : list)
            sorted.push_back(record);
    // At most 4 x count records; an insertion sort stays sound with a rule that is not a strict
    // weak order (the class rule is not transitive).
    for (size_t i = 1; i < sorted.size(); ++i)
        for (size_t j = i; j > 0 && RanksBefore(sorted[j], sorted[j - 1]); --j) {
            const TMapObject t = sorted[j];
            sorted[j] = sorted[j - 1];
            sorted[j - 1] = t;
        }

    // Selected first into the call's storage: objects stay untouched until nothing can fail.
    TObjects selected;
    selected.reserve(count);
    if (selected.capacity() < count)
        return false;
    uint32 ceiling = UINT_MAX;
    for (size_t i = 0; i < sorted.size() && selected.size() < count; ++i) {
        const TMapObject& record = sorted[i];
        // Skips rather than stops, because the order also follows the class and a nearer record
        // may come later. A first result at 8 m gives a ceiling of 16, so others are allowed up to
        // 25 m; one at 40 m allows them up to 80 m.
        if (record.uiDistance > (ceiling > kMinDistanceCeiling ? ceiling : kMinDistanceCeiling))
            continue;
        // A link matched exactly at an end of a link already chosen adds only another arm of the
        // same junction. The test looks one way: ends of later links are not compared with earlier
        // matches.
        if (junctions.count(PointKey(record.vPosition)))
            continue;
        bool near = false;
        for (const TMapObject& s : selected)
            near = near || ResultAngle(s.vPosition, position, record.vPosition) < kMinResultAngle;
        if (near)
            continue;
        selected.push_back(record);
        junctions.insert(PointKey(record.vLinkStart));
        junctions.insert(PointKey(record.vLinkEnd));
        if (junctions.is_alloc_failed())
            return false;
        // The ceiling only ever falls. A preferred result at 25 m sets 50, and another at 16 m
        // ranked behind it lowers that to 32. The doubling is done in 64 bits so that it cannot
        // wrap.
        const uint64 twice = uint64(record.uiDistance) * 2;
        if (twice < ceiling)
            ceiling = uint32(twice);
    }
    for (size_t i = 0; i < selected.size(); ++i)
        objects[i] = selected[i];
    count = uint32(selected.size());
    return true;
}

// The records in objects are input as well: a link replaces a record only when it is nearer than
// the uiDistance found there, and a position with no such link keeps its record as it was.
// Distances stay in local pixels here, not halved as in the list form. Side, class, link ends and
// nAdminPart are not written. A false result may leave some records already updated.
bool CDBTools::FindNearestMapObjects(const pz::vec2i* positions, unsigned int positionCount, TMapObject* objects,
                                     unsigned int accessFlags, unsigned int radius)
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    if (!values)
        return false;
    unsigned int excluded = 0, preferred = 0, attributes = 0, drawType = 0;
    GetAccessPattern(accessFlags, excluded, preferred, attributes, drawType);
    if (positionCount == 0)
        return true;

    pz::vector<pz::Vec2<int>> pixels;
    // Both hold indexes into positions, pixels and objects. The first lists positions not yet
    // matched at distance 0, the second those of them within reach of the current tile.
    pz::vector<uint32> pending, inTile;
    pixels.reserve(positionCount);
    pending.reserve(positionCount);
    inTile.reserve(positionCount);
    if (pixels.capacity() < positionCount || pending.capacity() < positionCount || inTile.capacity() < positionCount)
        return false;
    pz::Envelope<int> all(positions, positionCount);
    for (uint32 i = 0; i < positionCount; ++i) {
        pixels.push_back(m_WGS84Utils.TransformWGS84ToPixel(positions[i]));
        pending.push_back(i);
    }
    // The map's own limit of points per link: a record with more is broken map data.
    const uint32 maxPoints = values->LINK_MAX_POINTS;
    DBReader::TBufferPtr scratch(m_pReader);
    // Room for the longest link the map allows, used again for each link; at least one point is
    // asked for so that the size is never 0.
    if (!scratch.Allocate(size_t(maxPoints ? maxPoints : 1) * sizeof(pz::Vec2<int>)))
        return false;
    pz::Vec2<int>* linkPixels = reinterpret_cast<pz::Vec2<int>*>(scratch.Get());

    all.Inflate(1, 1);
    m_CollectTiles.clear();
    if (!m_pReader->CollectTilesInEnvelope(all, m_CollectTiles, m_Customization, false, values->MAP_DETAILED_LEVEL))
        return false;
    const int r = dbtools::HalfMetresRadius(radius);
    DBReader::TLinkAllDataEx link(m_pReader);
    DBReader::TBufferPtr section(m_pReader);
    for (size_t t = 0; t < m_CollectTiles.size() && !pending.empty(); ++t) {
        const uint32 tileId = m_CollectTiles[t];
        const DBReader::TTileData* tile = GetTile(tileId);
        if (!tile || !tile->HasSection(DBReader::eTileSectionLinks)) {
            // A tile that is absent while reading is suspended would make the result incomplete,
            // so the call fails; otherwise the tile simply has no links to offer.
            if (m_pReader->IsIOSuspended())
                return false;
            continue;
        }
        pz::Envelope<int> tileBox, tilePixels;
        values->GetTileEnvelope(tileId, tileBox);
        m_WGS84Utils.TransformWGS84ToPixel(tileBox, tilePixels);
        // Grown by the radius because a link in this tile can be the nearest one for a position
        // just outside it.
        tilePixels.Inflate(r, r);
        inTile.clear();
        for (uint32 i : pending)
            if (tilePixels.PointInEnvelope(pixels[i]))
                inTile.push_back(i);
        if (inTile.empty())
            continue;
        dbtools::TTileLinks links;
        const int got = dbtools::ReadTileLinks(*this, tileId, section, links, PZ_FUNC_NAME);
        if (got < 0)
            return false;
        if (got > 0) {
            if (m_pReader->IsIOSuspended())
                return false;
            continue;
        }
        uint32 offset = 0;
        for (uint32 n = 0; n < links.count && !inTile.empty(); ++n) {
            // Records vary in length and the size returned is the only way to the next one, so
            // unwanted links are decoded too. An offset at or past the end of the section yields
            // -1 and is handled as a broken record.
            const int size = offset < links.bytes ? m_pReader->ReadLinkDraw(tileId, offset, links.records, &link,
                                                                             kNearestReadFlags, nullptr, m_Customization,
                                                                             uint8(m_TransportType))
                                                  : -1;
            // The upper bound must hold before the points are copied below, since linkPixels has
            // room for maxPoints and no more.
            if (size <= 0 || link.m_nNumPoints < 0 || uint32(link.m_nNumPoints) > maxPoints) {
                LogLinkRecord("<%s><%s> Link draw record at offset %u and tile %u could not be read !", PZ_FUNC_NAME,
                              offset, tileId);
                return false;
            }
            const uint32 recordOffset = offset;
            // Moves on before any of the filters; a skipped link would otherwise be read again in
            // the next round.
            offset += uint32(size);
            if (link.m_ucDrawType == drawType || (link.m_uiComposedAttr & attributes) || (link.m_uiComposedAttrEx & excluded))
                continue;
            const uint32 count = uint32(link.m_nNumPoints);
            if (count < 2 || !link.m_pPoints)
                continue;
            for (uint32 k = 0; k < count; ++k)
                linkPixels[k] = m_WGS84Utils.TransformWGS84ToPixel(link.m_pPoints[k]);
            pz::Envelope<int> box(linkPixels, count);
            box.Inflate(r, r);
            for (size_t j = 0; j < inTile.size();) {
                const uint32 i = inTile[j];
                // Advanced at once so that each continue below goes on to the next position.
                ++j;
                if (!box.PointInEnvelope(pixels[i]))
                    continue;
                unsigned int segment = 0;
                const pz::Vec2<int> nearest = G::PolylinePoint(linkPixels, count, pixels[i], &segment);
                const uint64 d = G::Distance(nearest, pixels[i]);
                TMapObject& record = objects[i];
                // With equal distances the link met first stays, and a match exactly at the radius
                // still counts.
                if (d > uint64(r) || d >= record.uiDistance)
                    continue;
                float within = 0;
                record.uiLinkOffset = recordOffset;
                record.uiTileId = tileId;
                record.uiSegment = segment;
                record.uiDistance = uint32(d);
                // This call also fills within, the place inside the segment, which the
                // interpolation on the next line needs.
                record.dPositionOnLink = CHelperFunctions::_CalcLineRatio(linkPixels, count, nearest, segment, within);
                record.vPosition = G::SegmentPoint(link.m_pPoints[segment], link.m_pPoints[segment + 1], within);
                record.uiAccessFlags = link.m_uiComposedAttrEx;
                record.nbDrawType = link.m_ucDrawType;
                record.dHeading = CWGS84Utils::GetAngleFromWGS84(link.m_pPoints[segment], link.m_pPoints[segment + 1]);
                if (d == 0) {
                    // Nothing can beat a position on a link: it leaves the pending lists.
                    --j;
                    // After the step back, j points at the erased place, where the next index has
                    // moved in. With {4, 7, 9} and 7 matched, j goes from 2 to 1, the list becomes
                    // {4, 9} and 9 is next.
                    inTile.erase(inTile.begin() + j);
                    for (size_t p = 0; p < pending.size(); ++p)
                        if (pending[p] == i) {
                            pending.erase(pending.begin() + p);
                            break;
                        }
                }
            }
        }
    }
    return true;
}
