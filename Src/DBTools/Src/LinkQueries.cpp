// Nearest-link queries tuned for single clients: the nearest link travelled in a heading window
// (the opposite carriageway of a dual road), the bounded set of nearest links with the nearest
// most important road (the seeds of a graph search), and the bounded set of nearest named links.
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>

#include <Platform/Math/Geometry2D.h>

#include <climits>
#include <cmath>

#include "BoundedHeap.h"

namespace {

typedef pz::Geometry2D<int> G;

constexpr uint32 kNearestLinkFlags = 0xC02;
// The same with the names.
constexpr uint32 kNamedLinkFlags = 0xC03;
// Most important road: draw types up to this one, except the one below.
constexpr uint8 kMajorDrawTypeLimit = 7;
constexpr uint8 kNotMajorDrawType = 5;
// Direction bits of the access word: travel only along the points, only against them.
constexpr uint32 kAlongOnly = 0x1;
constexpr uint32 kAgainstOnly = 0x2;
constexpr uint32 kNoName = 0xFFFFFFFFu;

bool InHalfOpen(int h, int from, int to)
{
    return from <= h && h < to;
}

// [from, to), or through north when to is below from.
bool InWindow(int h, int from, int to)
{
    if (to >= from)
        return InHalfOpen(h, from, to);
    return InHalfOpen(h, from, 360) || InHalfOpen(h, 0, to);
}

bool HeadingFits(int h, uint32 direction, int from, int to)
{
    const int reverse = (h + 180) % 360;
    if (direction & kAlongOnly)
        return InWindow(h, from, to);
    if (direction & kAgainstOnly)
        return InWindow(reverse, from, to);
    return InWindow(h, from, to) || InWindow(reverse, from, to);
}

// Whether the link's box grown by one map unit meets the search rectangle.
bool NearRect(const DBReader::TLinkAllData& l, const pz::Envelope<int>& rect)
{
    pz::Envelope<int> box(l.m_pPoints, uint32(l.m_nNumPoints));
    box.Inflate(1, 1);
    return box.Intersect(rect);
}

bool HasSegments(const DBReader::TLinkAllData& l)
{
    return l.m_pPoints && l.m_nNumPoints >= 2;
}

// The record of the link's nearest segment to position (local pixels): later equal segments win;
// vPosition the foot point in local pixels, uiDistance in metres.
CDBTools::TMapObject NearestOnLink(const CWGS84Utils& plane, const DBReader::TLinkAllData& l, const pz::Vec2<int>& position)
{
    CDBTools::TMapObject r;
    uint64 running = 0, along = 0;
    uint32 best = 0xFFFFFFFFu;
    for (int32 k = 0; k + 1 < l.m_nNumPoints; ++k) {
        const pz::Vec2<int> a = plane.TransformWGS84ToPixel(l.m_pPoints[k]);
        const pz::Vec2<int> b = plane.TransformWGS84ToPixel(l.m_pPoints[k + 1]);
        pz::Vec2<int> foot;
        int s = 0, toB = 0, length = 0;
        const uint32 d = uint32(CHelperFunctions::_DistPointToLine(position, a, b, foot, s, toB, length));
        if (d <= best) {
            best = d;
            r.uiLinkOffset = l.m_uiOffset;
            r.uiTileId = l.m_uiTileID;
            r.uiSegment = uint32(k);
            r.vPosition = foot;
            r.nbDrawType = l.m_ucDrawType;
            r.dHeading = CWGS84Utils::GetAngleFromWGS84(l.m_pPoints[k], l.m_pPoints[k + 1]);
            along = running + uint32(s);
        }
        running += uint32(length);
    }
    r.dPositionOnLink = running ? double(along) / double(running) : 0.0;
    r.uiDistance = uint32(double(best) * 0.5 + 0.5);
    return r;
}

// Room for the bounded set and one more record (the major road).
bool RoomForBoundedSet(pz::vector<CDBTools::TMapObject>& links, unsigned int maxCount)
{
    links.reserve(size_t(maxCount) + 1);
    return links.capacity() >= size_t(maxCount) + 1;
}

// Copies the decoded record into the caller's, whose point buffer stays its own.
void CopyLinkRecord(const DBReader::TLinkAllData& from, DBReader::TLinkAllData& to)
{
    pz::Vec2<int>* points = to.m_pPoints;
    to = from;
    to.m_pPoints = points;
    if (points && from.m_pPoints)
        for (int32 i = 0; i < from.m_nNumPoints; ++i)
            points[i] = from.m_pPoints[i];
}

} // namespace

bool CDBTools::FindNearestLinkWithDirection(pz::vec2i position, DBReader::TLinkAllData& link, unsigned int accessFlags,
                                            unsigned int requiredAttributes, unsigned int radius, int headingFrom,
                                            int headingTo)
{
    if (!m_pReader)
        return false;
    unsigned int excluded = 0, preferred = 0, attributes = 0, drawType = 0;
    GetAccessPattern(accessFlags, excluded, preferred, attributes, drawType);
    link.m_uiOffset = 0;
    link.m_uiTileID = 0;
    uint32 best = INT_MAX;
    // The best segment's points: the caller's record may keep no points.
    pz::Vec2<int> segmentStart, segmentEnd;
    const bool ok = CollectLinks(
        position,
        [&](DBReader::TLinkAllData& l, TSearchInfo& info) {
            if ((l.m_uiComposedAttr & requiredAttributes) != requiredAttributes || (l.m_uiComposedAttrEx & excluded) ||
                (l.m_uiComposedAttr & attributes) || l.m_ucDrawType == drawType || !HasSegments(l) ||
                !NearRect(l, info.m_SearchRect))
                return true;
            const uint32 direction = l.m_uiComposedAttrEx & (kAlongOnly | kAgainstOnly);
            const int32 last = l.m_nNumPoints - 2;
            bool improved = false;
            for (int32 k = 0; k <= last; ++k) {
                const pz::Vec2<int> a = m_WGS84Utils.TransformWGS84ToPixel(l.m_pPoints[k]);
                const pz::Vec2<int> b = m_WGS84Utils.TransformWGS84ToPixel(l.m_pPoints[k + 1]);
                if (a == b)
                    continue;
                // 359.5 and above rounds to 360, which is north.
                const int h = int(std::lround(CHelperFunctions::_CalcArc(a, b, true))) % 360;
                if (!HeadingFits(h, direction, headingFrom, headingTo))
                    continue;
                pz::Vec2<int> foot;
                int s = 0, toB = 0, length = 0;
                const uint32 d = uint32(CHelperFunctions::_DistPointToLine(info.m_Position, a, b, foot, s, toB, length));
                if (d >= best)
                    continue;
                if (k == 0 && foot == a)
                    l.m_ptMatch = l.m_pPoints[0];
                else if (k == last && foot == b)
                    l.m_ptMatch = l.m_pPoints[last + 1];
                else
                    l.m_ptMatch = G::SegmentPoint(l.m_pPoints[k], l.m_pPoints[k + 1], length ? float(s) / float(length) : 0.0f);
                segmentStart = l.m_pPoints[k];
                segmentEnd = l.m_pPoints[k + 1];
                best = d;
                improved = true;
            }
            if (improved)
                CopyLinkRecord(l, link);
            return true;
        },
        radius, kNearestLinkFlags);
    if (ok && link.m_uiTileID != 0)
        link.m_dHeadingOnLink = CWGS84Utils::GetAngleFromWGS84(segmentStart, segmentEnd);
    return ok;
}

bool CDBTools::CollectNearestLinks(pz::vec2i position, unsigned int radius, unsigned int maxCount,
                                   pz::vector<TMapObject>& links)
{
    if (!m_pReader || !RoomForBoundedSet(links, maxCount))
        return false;
    uint8 limit = kMajorDrawTypeLimit;
    TMapObject major;
    const bool ok = CollectLinks(
        position,
        [&](DBReader::TLinkAllData& l, TSearchInfo& info) {
            if (!HasSegments(l))
                return true;
            const bool isMajor = l.m_ucDrawType <= limit && l.m_ucDrawType != kNotMajorDrawType;
            // Major links count from every visited tile.
            if (!isMajor && !NearRect(l, info.m_SearchRect))
                return true;
            const TMapObject record = NearestOnLink(m_WGS84Utils, l, info.m_Position);
            if (!isMajor) {
                dbtools::OfferBounded(links, maxCount, record);
            } else if (l.m_ucDrawType < limit) {
                major = record;
                limit = l.m_ucDrawType;
            } else if (record.uiDistance < major.uiDistance) {
                major = record;
            }
            return true;
        },
        radius, kNearestLinkFlags);
    if (!ok)
        return false;
    if (major.uiTileId != TMapObject().uiTileId)
        links.push_back(major);
    return true;
}

bool CDBTools::CollectNearestLinksWithNames(pz::vec2i position, unsigned int radius, unsigned int maxCount,
                                            pz::vector<TMapObject>& links)
{
    if (!m_pReader || !RoomForBoundedSet(links, maxCount))
        return false;
    return CollectLinks(
        position,
        [&](DBReader::TLinkAllData& l, TSearchInfo& info) {
            if (l.m_uiNameOffset == kNoName || !HasSegments(l) || !NearRect(l, info.m_SearchRect))
                return true;
            TMapObject record = NearestOnLink(m_WGS84Utils, l, info.m_Position);
            record.nNameOffset = int32(l.m_uiNameOffset);
            dbtools::OfferBounded(links, maxCount, record);
            return true;
        },
        radius, kNamedLinkFlags);
}
