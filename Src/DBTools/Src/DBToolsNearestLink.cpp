// The single best link under a position, into a decoded link record: three access classes (one
// of them for allowed links cut off from the allowed network), a caller's veto per link and per
// segment, and a radius that grows pass by pass until something is found. Also the terrain
// elevation read on that link.
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>

#include <climits>

#include "LinkIds.h"

namespace {

typedef pz::Geometry2D<int> GL;

constexpr uint16 kBestLinkReadFlags = 0xC02;
// Every link is class 0 and no routing record is read.
constexpr unsigned int kAnyAccess = 0xFFFFFFFFu;
// The growing search: passes of this many metres more each, at most this many.
constexpr unsigned int kGrowStep = 100;
constexpr unsigned int kGrowPasses = 50;
// As a record's distance this stands for a class without a match. ChooseClass has to test for it
// before it trusts a difference of distances.
constexpr uint32 kNone = 0xFFFFFFFFu;
// Local pixels (half metres) of the class choice: 10 m, 10.5 m and 50 m.
constexpr uint64 kClassLead = 20;
constexpr uint32 kClassNear = 21;
constexpr uint64 kClassFar = 100;
// A link preferred for walking that cyclists may take when no better one is near.
constexpr uint8 kFootwayDrawType = 22;
constexpr uint32 kWalkPreferred = 0x10;
constexpr unsigned int kCyclePreferred = 0x40;

void LogBestLinkLine(const char* line, const char* function, uint32 offset, uint32 tileId)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E").LogA(line, "DBTools", function, offset, tileId);
}

bool FiniteDistance(uint32 d)
{
    return d != kNone;
}

// The class whose record is the match, of the three records' distances and the smallest w.
uint32 ChooseClass(const CDBTools::TMapObject* records, uint64 w, unsigned int preferred)
{
    const uint32 d0 = records[0].uiDistance, d1 = records[1].uiDistance, d2 = records[2].uiDistance;
    if (w == d0)
        return 0;
    if (w == d1)
        return !FiniteDistance(d0) || d0 - w > kClassLead ? 1 : 0;
    if (w != d2)
        return 0;
    const CDBTools::TMapObject& c2 = records[2];
    // The cyclist's case: the nearest link is in class 2 but preferred for walking, and neither
    // better class has a match within 20 pixels. A class without a match passes these tests too,
    // because kNone is a very large number.
    if (c2.nbDrawType != kFootwayDrawType && (preferred & kCyclePreferred) && (c2.uiAccessFlags & kWalkPreferred) &&
        d0 > w + kClassLead && d0 >= kClassNear && d1 >= kClassNear)
        return 2;
    const bool near1 = FiniteDistance(d1) && d1 - w <= kClassFar;
    // A better class wins over the nearest record while it is at most 100 pixels farther away.
    // With w = 10 and d0 = 90, class 1 at 60 wins because 60 + 20 < 90, but at 70 class 0 wins.
    // With no class 0 match and class 1 at 200, the answer is class 2.
    if (FiniteDistance(d0) && d0 - w <= kClassFar)
        return near1 && uint64(d1) + kClassLead < d0 ? 1 : 0;
    return near1 ? 1 : 2;
}

} // namespace

// Keeps the best match of each access class while scanning, lets ChooseClass pick one, then
// decodes that link into the caller's record. A result of true with distance still INT_MAX means
// that nothing was found; false means a missing reader or record, or a failed read.
bool CDBTools::FindNearestMapObjects(pz::vec2i position, DBReader::TLinkAllData* link, int& distance, int& segment,
                                     unsigned short decodeMask, unsigned int accessFlags, unsigned int radius,
                                     TExternalFilter filter)
{
    if (!m_pReader || !link)
        return false;
    TMapObject vMapObjects[3];
    unsigned int excluded = 0, preferred = 0, attributes = 0, drawType = 0;
    GetAccessPattern(accessFlags, excluded, preferred, attributes, drawType);
    distance = segment = INT_MAX;
    // INT_MAX doubles as the mark for no match yet: it keeps the passes going and decides the
    // early return after them.
    uint32 smallest = INT_MAX;

    // Two holders are needed because the link's own routing record is still in use while those of
    // its neighbours are read.
    DBReader::TLinkRoutingDataEx route(m_pReader), neighbour(m_pReader);
    bool unreadable = false;
    uint32 failedOffset = 0, failedTile = 0;
    const auto readRoute = [&](DBReader::TLinkRoutingData& record, uint64 id) {
        if (ReadLinkRouteData(&record, int64(id)))
            return true;
        unreadable = true;
        failedOffset = dbtools::LowWord(id);
        failedTile = dbtools::HighWord(id);
        return false;
    };
    // 0, 1 or 2; -1 when a routing record cannot be read.
    const auto classOf = [&](const DBReader::TLinkAllData& l, uint32& access) -> int {
        access = l.m_uiComposedAttrEx;
        if (accessFlags == kAnyAccess)
            return 0;
        if (!readRoute(route, uint64(l.m_uiTileID) << 32 | l.m_uiOffset))
            return -1;
        access = route.unAttributes;
        // Preference is tested before exclusion, so a link with both bits set is class 0. The
        // order of these two tests decides that case.
        if (access & preferred)
            return 0;
        if (access & excluded)
            return 2;
        // Allowed, but only a piece of the allowed network when some neighbour is allowed too.
        const uint32 n = uint32(route.nbConnStartCount) + route.nbConnEndCount;
        DBReader::TLinkConnectedLinks connections[DBReader::kLinkMaxConnections];
        // The count in the record is held to the size of the local array, so a larger one cannot
        // run past its end.
        const uint32 listed = n < DBReader::kLinkMaxConnections ? n : DBReader::kLinkMaxConnections;
        for (uint32 i = 0; i < listed; ++i)
            connections[i] = route.arrConnections[i];
        for (uint32 i = 0; i < listed; ++i) {
            if (!readRoute(neighbour, dbtools::ConnectionId(connections[i])))
                return -1;
            // One readable neighbour that is not excluded is enough for class 1. A link with no
            // connections, or with only excluded or unavailable neighbours, falls through to class
            // 2.
            if (neighbour.ullLinkId != dbtools::kNotAvailable && !(neighbour.unAttributes & excluded))
                return 1;
        }
        return 2;
    };

    const bool growing = radius == 0;
    const unsigned int step = growing ? kGrowStep : radius, passes = growing ? kGrowPasses : 1;
    const pz::Vec2<int> at = position;
    // With radius 0 the passes reach 100 m, 200 m and so on up to 5000 m, ending after the first
    // one that accepts a match. Each pass covers the inner area again, so a filter may be asked
    // about the same link several times. A given radius is searched once.
    for (unsigned int pass = 1; pass <= passes && smallest == uint32(INT_MAX); ++pass) {
        const bool collected = CollectLinks(
            position,
            [&](DBReader::TLinkAllData& l, TSearchInfo& info) {
                // The filter is first asked about the link as a whole, with a null candidate, and
                // later once per promising segment with the candidate filled in. It has to cope
                // with both forms.
                if ((l.m_uiComposedAttr & attributes) || l.m_ucDrawType == drawType || (filter && !filter(l, nullptr)))
                    return true;
                const uint32 count = uint32(l.m_nNumPoints > 0 ? l.m_nNumPoints : 0);
                pz::Envelope<int> box(l.m_pPoints, l.m_pPoints ? count : 0);
                box.Inflate(1, 1);
                if (!box.Intersect(info.m_SearchRect))
                    return true;
                uint32 access = 0;
                const int cls = classOf(l, access);
                if (cls < 0)
                    return false;
                TMapObject& best = vMapObjects[cls];
                bool accepted = false;
                uint64 running = 0, along = 0;
                // Written as k + 1 < count because count is unsigned and may be 0, where count - 1
                // would wrap to a huge value.
                for (uint32 k = 0; l.m_pPoints && k + 1 < count; ++k) {
                    const pz::Vec2<int> a = m_WGS84Utils.TransformWGS84ToPixel(l.m_pPoints[k]);
                    const pz::Vec2<int> b = m_WGS84Utils.TransformWGS84ToPixel(l.m_pPoints[k + 1]);
                    pz::Vec2<int> foot;
                    int s = 0, toB = 0, length = 0;
                    const uint32 d = uint32(CHelperFunctions::_DistPointToLine(info.m_Position, a, b, foot, s, toB, length));
                    // A later equal segment or link replaces an earlier one.
                    if (d <= best.uiDistance) {
                        // Works on a copy so that a candidate the filter refuses leaves the
                        // class's best record as it was.
                        TMapObject candidate = best;
                        candidate.uiLinkOffset = l.m_uiOffset;
                        candidate.uiTileId = l.m_uiTileID;
                        candidate.uiSegment = k;
                        candidate.uiDistance = d;
                        candidate.vPosition =
                            GL::SegmentPoint(l.m_pPoints[k], l.m_pPoints[k + 1], length ? float(s) / float(length) : 0.0f);
                        candidate.uiAccessFlags = access;
                        candidate.nbDrawType = l.m_ucDrawType;
                        candidate.dHeading = CWGS84Utils::GetAngleFromWGS84(l.m_pPoints[k], l.m_pPoints[k + 1]);
                        candidate.uiSide = uint32(GL::PointPositionToLine(l.m_pPoints[k], l.m_pPoints[k + 1], at));
                        candidate.uiAccessClass = uint32(cls);
                        if (!filter || filter(l, &candidate)) {
                            best = candidate;
                            if (d < smallest)
                                smallest = d;
                            // The ratio needs the link's full length, so only the length so far is
                            // kept here and the division follows after the loop. When the filter
                            // sees the candidate, dPositionOnLink is therefore not yet that of
                            // this link.
                            along = running + uint32(s);
                            accepted = true;
                        }
                    }
                    running += uint32(length);
                }
                // Done only if this link supplied the best record; otherwise the ratio belonging
                // to an earlier link would be overwritten.
                if (accepted)
                    best.dPositionOnLink = running ? double(along) / double(running) : 0.0;
                return true;
            },
            pass * step, kBestLinkReadFlags);
        // Logged here: the function's name is not to be had inside the callback.
        if (unreadable)
            LogBestLinkLine("<%s><%s> Link route record at offset %u and tile %u could not be read !", PZ_FUNC_NAME, failedOffset,
                      failedTile);
        if (!collected)
            return false;
    }
    if (smallest == uint32(INT_MAX))
        return true;

    // With kAnyAccess all matches went into record 0, so there is nothing to choose between.
    const uint32 nMOType = accessFlags == kAnyAccess ? 0 : ChooseClass(vMapObjects, smallest, preferred);
    const TMapObject& chosen = vMapObjects[nMOType];
    DBReader::TLinkAllData* pLinkAllData = link;
    // The scan kept just the tile and offset of the winner, so the link is read again, now with
    // the parts the caller asked for in decodeMask. The match fields are set after this read, so
    // that decoding cannot replace them.
    if (m_pReader->ReadLinkDraw(chosen.uiTileId, chosen.uiLinkOffset, nullptr, pLinkAllData, decodeMask, nullptr,
                                m_Customization, uint8(m_TransportType)) <= 0) {
        LogBestLinkLine("<%s><%s> Route record at offset %i and tile %i could not be read! ", PZ_FUNC_NAME, chosen.uiLinkOffset,
                  chosen.uiTileId);
        return false;
    }
    pLinkAllData->m_ptMatch = chosen.vPosition;
    pLinkAllData->m_dPosOnLink = chosen.dPositionOnLink;
    pLinkAllData->m_dHeadingOnLink = chosen.dHeading;
    pLinkAllData->m_uiMatchValue = chosen.uiSide;
    pLinkAllData->m_uiTileID = chosen.uiTileId;
    pLinkAllData->m_uiOffset = chosen.uiLinkOffset;
    pz::System::Assert(int64(vMapObjects[nMOType].uiSegment) < int64(pLinkAllData->m_nNumPoints),
                       "vMapObjects[nMOType].uiSegment < pLinkAllData->nNumPoints", PZ_FUNC_NAME, __FILE__, __LINE__);
    segment = int(chosen.uiSegment);
    distance = int((uint64(smallest) + 1) / 2);
    return true;
}

// Finds the nearest link with no access limits, then interpolates between the elevation samples in
// its routing record. A radius of 0 selects the growing search. The outputs are zeroed first, but
// pointOnLink and linkId are already set when a later step returns false, so the return value
// decides whether elevation counts.
bool CDBTools::GetElevationFromClosestLink(pz::Vec2<int> const& position, unsigned int radius, float& elevation,
                                           pz::Vec2<int>& pointOnLink, unsigned long& linkId)
{
    elevation = 0;
    pointOnLink = pz::Vec2<int>(0, 0);
    linkId = 0;
    if (!m_pReader)
        return false;
    DBReader::TLinkAllDataEx record(m_pReader);
    int distance = INT_MAX, segment = INT_MAX;
    // The search also succeeds when it finds nothing, so the untouched INT_MAX has to be tested as
    // well.
    if (!FindNearestMapObjects(position, &record, distance, segment, 2, 0, radius, TExternalFilter()) || distance == INT_MAX)
        return false;
    pointOnLink = record.m_ptMatch;
    linkId = (unsigned long)(uint64(record.m_uiTileID) << 32 | record.m_uiOffset);
    DBReader::TLinkRoutingDataEx route(m_pReader);
    if (!ReadLinkRouteData(&route, int64(linkId)))
        return false;
    const uint32 count = route.unElvSampleCount;
    const float* s = route.pElvSamples;
    if (!s || count < 2)
        return false;
    const double c = record.m_dPosOnLink;
    // Both ends take their sample directly, without needing the step or the link length. The exact
    // comparisons work because the ratio is a quotient that gives exactly 0 or 1 there.
    if (c == 0) {
        elevation = s[0];
        return true;
    }
    if (c == 1) {
        elevation = s[count - 1];
        return true;
    }
    const double t = double(m_pReader->MapBaseValues()->ELEVATION_STEP);
    const double along = double(route.unLength) * c;
    if (t <= 0)
        return false;
    // The number of whole steps before the match. With a step of 25, a length of 100 and a ratio
    // of 0.6, along is 60 and k is 2; the match lies (60 - 50) / 25 = 0.4 of the way from s[2] to
    // s[3], so samples of 110 and 120 give 114.
    const double k = double(int64(along / t));
    // Keeps i + 1 inside the samples. Comparing as double before the conversion to uint32 means an
    // oversized quotient is refused rather than cut down to a valid-looking index.
    if (k >= double(count) - 1)
        return false;
    const uint32 i = uint32(k);
    const float rise = s[i + 1] - s[i];
    elevation = float(double(s[i]) + (along - k * t) / t * double(rise));
    return true;
}
