// House-number interpolation over one street's address data. Known numbers come from address
// points and from the ends of address ranges (lo, lo + 2, hi - 2, hi along the range's stretch);
// the searched number is placed on the line through two of them by its signed fraction.
#include <Search/SAddressInterpolation.h>
#include <Search/SSearchEngine.h>
#include <Search/SSearchMaps.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/Searching/SearchDecoder.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Geometry2D.h>

#include <algorithm>

namespace interpolation {

using TPoints = pz::vector<pz::Vec2<int>>;

// Offset goes in the high half and tile in the low half, so offset 5 and tile 7 give
// 0x0000000500000007. The cast must come before the shift, since shifting a 32-bit value by 32 is
// undefined. LinkPolylines splits contour ids at the same bit.
uint64 AddressLinkId(uint32 offset, uint32 tile) { return uint64(offset) << 32 | tile; }

// The leading decimal digits of a text number, 0 when it starts with none; saturates so that a
// long digit run never equals a real number by wrapping.
uint32 LeadingNumber(const pz::StringW& text)
{
    uint64 v = 0;
    for (uint32 i = 0; i < text.GetLength(); ++i) {
        const char16_t c = char16_t(text.GetString()[i]);
        if (c < u'0' || c > u'9')
            break;
        // The clamp runs on every digit. Even 0xFFFFFFFF * 10 + 9 fits in 64 bits, so the product
        // cannot wrap before it is cut back. "12B" gives 12.
        v = std::min<uint64>(v * 10 + uint32(c - u'0'), 0xFFFFFFFFull);
    }
    return uint32(v);
}

pz::Vec2<int> BoxCentre(const pz::Envelope<int>& e)
{
    // The sum is widened because two int coordinates can exceed the int range together: 2000000000
    // + 2100000000 does not fit, though their half does.
    return pz::Vec2<int>(int((int64(e.left) + e.right) / 2), int((int64(e.top) + e.bottom) / 2));
}

pz::Vec2<int> Midpoint(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    return pz::Vec2<int>(int((int64(a.x) + b.x) / 2), int((int64(a.y) + b.y) / 2));
}

// Planar distance in raw coordinate units, good only for ranking points against each other. Limits
// such as kMaxOffStreet are compared with GetGlobalDistMWGS84 instead.
int64 SquaredDistance(const pz::Vec2<int>& a, const pz::Vec2<int>& b)
{
    const int64 dx = int64(a.x) - b.x, dy = int64(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Returns a copy cut to the range's own point count, so callers can pass it to PointAt, which
// takes a non-const line, without touching the address data. May be empty; callers must check
// before using front() or back().
TPoints RangePolyline(const DBReader::TLinkAddressPoints::TRange& r)
{
    TPoints line = r.m_vecPoints;
    if (line.size() > r.m_uiNumPoints)
        line.resize(r.m_uiNumPoints);
    return line;
}

// The geometry of each link of the location that can be read; unread links are skipped.
pz::vector<TPoints> LinkPolylines(CSSearchEngine* engine, const TLocationData& location)
{
    pz::vector<TPoints> lines;
    CDBTools* tools = engine->m_pTools;
    DBReader::CDBReader* reader = tools ? tools->GetReader() : nullptr;
    if (!reader)
        return lines;
    DBReader::TLinkAllDataEx link(reader);
    for (uint64 id : location.m_contourIds) {
        // One holder serves all the links, so the count is cleared to keep the previous link's
        // points from passing as this one's. For the same reason the points are copied out below
        // before the next read.
        link.m_nNumPoints = 0;
        if (reader->ReadLinkDraw(uint32(id), uint32(id >> 32), nullptr, &link, 0, nullptr, tools->GetCustomization(),
                                 0) < 1 ||
            !link.m_pPoints || link.m_nNumPoints <= 0)
            continue;
        TPoints line;
        line.assign(link.m_pPoints, link.m_pPoints + link.m_nNumPoints);
        lines.push_back(line);
    }
    return lines;
}

// The point at fraction of a range's stretch, on the line.
pz::Vec2<int> PointAt(CSSearchEngine* engine, TPoints& line, double fraction)
{
    int segment = 0;
    if (engine->m_pMaps)
        return engine->m_pMaps->GetCoordinateFromPolyline(line, fraction, segment, DBReader::ePRLocStreetSide0);
    CWGS84Utils utils;
    if (engine->m_pTools)
        utils = engine->m_pTools->GetWGS84Utils();
    // This helper takes a percentage where the maps call takes a fraction, so 0.25 is passed as
    // 25.
    return CHelperFunctions::_GetPointFromPercent(&utils, line, fraction * 100, segment);
}

} // namespace interpolation

using namespace interpolation;

CSAddressInterpolation::CSAddressInterpolation(CSSearchEngine* controller) : m_pController(controller) {}

// Marks every slot empty: 0 means no lower number and kNoUpper no upper one. Positions have no
// such marker, so they mean something only while their number is set. Each search starts here, so
// nothing from a failed parity pass leaks into the next.
void CSAddressInterpolation::Reset()
{
    m_lowerNumber1 = m_lowerNumber2 = 0;
    m_upperNumber1 = m_upperNumber2 = kNoUpper;
    m_lowerPos1 = m_lowerPos2 = m_upperPos1 = m_upperPos2 = m_point = pz::Vec2<int>(0, 0);
    m_linkId = 0;
    m_level = 0;
}

// Tries the sources from most to least exact and leaves the answer in m_point, m_linkId and
// m_level. Levels 1, 2 and 3 stand for same, other and any parity. With exactOnly set, only a
// match on the text number counts. The members are meaningful only when this returns true.
bool CSAddressInterpolation::InterpolateHouseNumber(const DBReader::TLinkAddressPoints* points,
                                                    TLocationData& location, const uint32& number, bool exactOnly)
{
    if (!m_pController || !points)
        return false;
    if (FindFromComplexHouseNumbers(points, number))
        return true;
    if (exactOnly)
        return false;
    static const EParityType kParities[3] = {eSameParity, eOtherParity, eAnyParity};
    for (uint8 i = 0; i < 3; ++i)
        if (FindNeighboringHouseNumbers(points, number, kParities[i], uint8(i + 1)) &&
            ValidateInterpolationUsingGeometry(location))
            return true;
    // The centre only stands in for a street whose numbers could be placed at every parity.
    for (uint8 i = 0; i < 3; ++i)
        if (!FindNeighboringHouseNumbers(points, number, kParities[i], uint8(i + 1)))
            return false;
    return GenerateCenterInterpolation(location, points);
}

// Matches points that have no numeric value but whose text begins with the number, such as "12A"
// for 12. Among several matches it picks the one nearest the centre of their bounding box, so the
// answer is a real address with its own link. With matches at x = 0, 10 and 40 on one y, the
// centre is 20 and the point at 10 wins.
bool CSAddressInterpolation::FindFromComplexHouseNumbers(const DBReader::TLinkAddressPoints* points,
                                                         const uint32& number)
{
    Reset();
    pz::Envelope<int> box;
    bool any = false;
    for (uint32 i = 0; i < points->m_uiPointsCount; ++i) {
        const DBReader::TLinkAddressPoints::TPoint& p = points->m_pPoints[i];
        if (p.m_uiNumber != 0 || LeadingNumber(p.m_strNumber) != number)
            continue;
        // The first match seeds the box, so that its bounds come from matching points alone.
        if (!any)
            box = pz::Envelope<int>(p.m_pt.x, p.m_pt.y, p.m_pt.x, p.m_pt.y, false);
        box.left = std::min(box.left, p.m_pt.x), box.right = std::max(box.right, p.m_pt.x);
        box.bottom = std::min(box.bottom, p.m_pt.y), box.top = std::max(box.top, p.m_pt.y);
        any = true;
    }
    if (!any)
        return false;
    const pz::Vec2<int> centre = BoxCentre(box);
    const DBReader::TLinkAddressPoints::TPoint* best = nullptr;
    int64 bestDistance = 0;
    for (uint32 i = 0; i < points->m_uiPointsCount; ++i) {
        const DBReader::TLinkAddressPoints::TPoint& p = points->m_pPoints[i];
        // Must be the same test as in the first loop: it guarantees that best is set once a match
        // was found.
        if (p.m_uiNumber != 0 || LeadingNumber(p.m_strNumber) != number)
            continue;
        const int64 d = SquaredDistance(p.m_pt, centre);
        if (!best || d < bestDistance)
            best = &p, bestDistance = d;
    }
    m_point = best->m_pt;
    m_linkId = AddressLinkId(best->m_uiLinkOffset, best->m_uiLinkTile);
    m_level = kLevelExact;
    return true;
}

// Offers one known number to the four slots and returns whether it was kept. Number1 is the
// closest on its side and Number2 the next closest. For 15 at any parity, 7, 11 and 9 at distinct
// places end as lower1 = 11 and lower2 = 9. The searched number itself is refused, so the lower
// slots stay strictly below it and the upper ones strictly above.
bool CSAddressInterpolation::FillHouseNumberInterval(const uint32& number, const uint32& candidate,
                                                     const pz::Vec2<int>& position, const EParityType& parity)
{
    if (candidate == 0 || candidate == number)
        return false;
    // Compares low bits after adding the enumerator to the number, so eSameParity must have an
    // even value and eOtherParity an odd one.
    if (parity != eAnyParity && (candidate & 1) != ((number + uint32(parity)) & 1))
        return false;
    if (candidate < number) {
        if (candidate > m_lowerNumber1) {
            // Two slots on one side never share a number or a position. Equal numbers would make
            // the fraction divide by zero, and equal positions would give no direction to
            // extrapolate along.
            if (position == m_lowerPos2 || position == m_lowerPos1 || candidate == m_lowerNumber2)
                return false;
            // The old closest number moves down before it is overwritten; swapping these two lines
            // would lose it.
            m_lowerNumber2 = m_lowerNumber1, m_lowerPos2 = m_lowerPos1;
            m_lowerNumber1 = candidate, m_lowerPos1 = position;
            return true;
        }
        if (candidate <= m_lowerNumber2 || position == m_lowerPos1 || position == m_lowerPos2 ||
            candidate == m_lowerNumber1)
            return false;
        m_lowerNumber2 = candidate, m_lowerPos2 = position;
        return true;
    }
    if (candidate < m_upperNumber1) {
        if (position == m_upperPos2 || position == m_upperPos1 || candidate == m_upperNumber2)
            return false;
        m_upperNumber2 = m_upperNumber1, m_upperPos2 = m_upperPos1;
        m_upperNumber1 = candidate, m_upperPos1 = position;
        return true;
    }
    if (candidate >= m_upperNumber2 || position == m_upperPos1 || position == m_upperPos2 ||
        candidate == m_upperNumber1)
        return false;
    m_upperNumber2 = candidate, m_upperPos2 = position;
    return true;
}

// Collects neighbours from points first and then ranges, and places the number on the line through
// two of them. m_linkId ends as the link of the last source that filled a slot.
bool CSAddressInterpolation::FindNeighboringHouseNumbers(const DBReader::TLinkAddressPoints* points,
                                                         const uint32& number, const EParityType& parity,
                                                         const uint8& level)
{
    Reset();
    for (uint32 i = 0; i < points->m_uiPointsCount; ++i) {
        const DBReader::TLinkAddressPoints::TPoint& p = points->m_pPoints[i];
        if (FillHouseNumberInterval(number, p.m_uiNumber, p.m_pt, parity))
            m_linkId = AddressLinkId(p.m_uiLinkOffset, p.m_uiLinkTile);
    }
    for (uint32 r = 0; points->m_pRanges && r < points->m_uiRangesCount; ++r) {
        const DBReader::TLinkAddressPoints::TRange& range = points->m_pRanges[r];
        TPoints line = RangePolyline(range);
        if (line.empty())
            continue;
        bool kept = false;
        for (const DBReader::TLinkAddressPoints::TRange::TNumbers& n : range.m_Numbers) {
            if (n.m_uiFirst == 0 || n.m_uiLast == 0)
                continue;
            // Numbers may run against the drawn line. For 20 to 10, lo = 10 sits at the back and f
            // = 0.2, so 12 is taken at 0.8 and 18 at 0.2.
            const uint32 lo = std::min(n.m_uiFirst, n.m_uiLast), hi = std::max(n.m_uiFirst, n.m_uiLast);
            const bool ascending = n.m_uiFirst < n.m_uiLast;
            const pz::Vec2<int>& loEnd = ascending ? line.front() : line.back();
            const pz::Vec2<int>& hiEnd = ascending ? line.back() : line.front();
            // The non-short-circuit |= matters here: every candidate must be offered, even after
            // an earlier one was kept.
            kept |= FillHouseNumberInterval(number, lo, loEnd, parity);
            // A one-number interval has no inner numbers: 2 / (hi - lo) would be infinite.
            if (lo != hi) {
                const double f = 2.0 / double(hi - lo);
                kept |= FillHouseNumberInterval(number, lo + 2, PointAt(m_pController, line, ascending ? f : 1 - f), parity);
            }
            kept |= FillHouseNumberInterval(number, hi, hiEnd, parity);
            if (lo != hi) {
                const double f = 2.0 / double(hi - lo);
                // The inner numbers let one range supply a close pair beyond its end. For 24 and a
                // straight range 10 to 20, the pair is 18 and 20, and the fraction is (24 - 18) /
                // (20 - 18) = 3.
                kept |= FillHouseNumberInterval(number, hi - 2, PointAt(m_pController, line, ascending ? 1 - f : f), parity);
            }
        }
        if (kept)
            m_linkId = AddressLinkId(range.m_uiLinkOffset, range.m_uiLinkTile);
    }
    uint32 base = 0, other = 0;
    pz::Vec2<int> basePos, otherPos;
    // Neighbours on both sides are preferred: 10 and 20 put 14 at 0.4. With only upper numbers, 20
    // and 24 put 16 at -1; with only lower ones, 6 and 10 put 12 at 1.5.
    if (m_lowerNumber1 != 0 && m_upperNumber1 != kNoUpper) {
        base = m_lowerNumber1, basePos = m_lowerPos1, other = m_upperNumber1, otherPos = m_upperPos1;
    } else if (m_lowerNumber1 == 0 && m_upperNumber1 != kNoUpper && m_upperNumber2 != kNoUpper) {
        base = m_upperNumber1, basePos = m_upperPos1, other = m_upperNumber2, otherPos = m_upperPos2;
    } else if (m_upperNumber1 == kNoUpper && m_lowerNumber1 != 0 && m_lowerNumber2 != 0) {
        base = m_lowerNumber2, basePos = m_lowerPos2, other = m_lowerNumber1, otherPos = m_lowerPos1;
    } else {
        return false;
    }
    // Signed: a number outside the pair lies beyond the nearer of the two, not a wrap away.
    const float fraction = float(int64(number) - int64(base)) / float(int64(other) - int64(base));
    m_point = pz::Geometry2D<int>::SegmentPoint(basePos, otherPos, fraction);
    m_level = level;
    return true;
}

// Accepts the point if it lies within kMaxOffStreet of at least one known neighbour, which rejects
// extrapolations that run far from all of them.
bool CSAddressInterpolation::ValidateInterpolationWithNoGeometry()
{
    const bool known[4] = {m_lowerNumber2 != 0, m_upperNumber2 != kNoUpper, m_lowerNumber1 != 0,
                           m_upperNumber1 != kNoUpper};
    const pz::Vec2<int>* positions[4] = {&m_lowerPos2, &m_upperPos2, &m_lowerPos1, &m_upperPos1};
    if (int(known[0]) + known[1] + known[2] + known[3] < 2)
        return false;
    // Empty slots hold position (0, 0), so the known flag must be tested before the distance.
    for (int i = 0; i < 4; ++i)
        if (known[i] && CWGS84Utils::GetGlobalDistMWGS84(*positions[i], m_point) <= kMaxOffStreet)
            return true;
    return false;
}

// Besides checking, this moves m_point onto the nearest link segment when that is closer than
// kMaxOffStreet. Otherwise the point stays where it is and is judged by its neighbours.
bool CSAddressInterpolation::ValidateInterpolationUsingGeometry(TLocationData& location)
{
    if (location.m_contourIds.empty())
        return ValidateInterpolationWithNoGeometry();
    uint32 best = kMaxOffStreet + 1;
    pz::Vec2<int> nearest;
    for (const TPoints& line : LinkPolylines(m_pController, location))
        for (size_t i = 1; i < line.size(); ++i) {
            const pz::Vec2<int> p = pz::Geometry2D<int>::SegmentPoint(line[i - 1], line[i], m_point);
            const uint32 d = CWGS84Utils::GetGlobalDistMWGS84(p, m_point);
            if (d < best)
                best = d, nearest = p;
        }
    if (best < kMaxOffStreet) {
        m_point = nearest;
        return true;
    }
    return ValidateInterpolationWithNoGeometry();
}

// Picks a point near the middle of the street, from link geometry if there is any, then from range
// lines, then from address points. It sets m_point and m_level but leaves m_linkId from the
// preceding search.
bool CSAddressInterpolation::GenerateCenterInterpolation(TLocationData& location,
                                                         const DBReader::TLinkAddressPoints* points)
{
    m_level = kLevelCentre;
    enum { eLinks, eRanges, eAddressPoints } source = eLinks;
    const pz::vector<TPoints> links = LinkPolylines(m_pController, location);
    TPoints set;
    for (const TPoints& line : links)
        for (size_t i = 0; i < line.size(); ++i) {
            set.push_back(line[i]);
            // Midpoints give long straight segments a candidate inside them: a link from 0 to 100
            // would otherwise offer only its two ends.
            if (i > 0)
                set.push_back(Midpoint(line[i - 1], line[i]));
        }
    pz::vector<TPoints> ranges;
    if (set.empty() && points->m_pRanges) {
        source = eRanges;
        for (uint32 r = 0; r < points->m_uiRangesCount; ++r) {
            TPoints line = RangePolyline(points->m_pRanges[r]);
            if (line.empty())
                continue;
            set.insert(set.end(), line.begin(), line.end());
            set.push_back(PointAt(m_pController, line, 0.5));
            ranges.push_back(line);
        }
    }
    if (set.empty()) {
        source = eAddressPoints;
        for (uint32 i = 0; i < points->m_uiPointsCount; ++i)
            set.push_back(points->m_pPoints[i].m_pt);
    }
    if (set.empty())
        return false;
    const pz::Vec2<int> centre = BoxCentre(pz::Envelope<int>(set.data(), unsigned(set.size())));
    uint32 best = 0;
    for (size_t i = 0; i < set.size(); ++i) {
        const uint32 d = CWGS84Utils::GetGlobalDistMWGS84(set[i], centre);
        if (i == 0 || d < best)
            best = d, m_point = set[i];
    }
    // Copied because offer moves m_point, while the vertex comparison below needs the original
    // choice.
    const pz::Vec2<int> chosen = m_point;
    auto offer = [&](const pz::Vec2<int>& p) {
        const uint32 d = CWGS84Utils::GetGlobalDistMWGS84(p, centre);
        if (d < best)
            best = d, m_point = p;
    };
    if (source == eLinks) {
        for (const TPoints& line : links)
            for (size_t i = 0; i < line.size(); ++i) {
                // A vertex shared by several links matches in each, so the segments on all sides
                // of it are tried.
                if (line[i] != chosen)
                    continue;
                if (i > 0)
                    offer(pz::Geometry2D<int>::SegmentPoint(line[i - 1], line[i], centre));
                if (i + 1 < line.size())
                    offer(pz::Geometry2D<int>::SegmentPoint(line[i], line[i + 1], centre));
            }
    } else if (source == eRanges) {
        for (const TPoints& line : ranges)
            offer(pz::Geometry2D<int>::PolylinePoint(line.data(), unsigned(line.size()), centre));
    }
    return true;
}
