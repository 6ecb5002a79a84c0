// A position projected onto one link, and the components of an administrative area's name.
#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/MapDBReader.h>

#include <Platform/Math/Geometry2D.h>

namespace {

constexpr uint16 kPositionReadFlags = 0x402;
// Every component of an administrative name: asked for, and told back.
constexpr uint16 kAllAdminComponents = 127;
// The components in text order, each preceded by a carriage return.
constexpr unsigned int kAdminComponentBits[] = {16, 8, 4, 2, 1};

} // namespace

bool CDBTools::GetPositionToLink(pz::Vec2<int> const& position, unsigned long const& linkId, DBReader::TLinkAllData* record,
                                 unsigned int& distance, unsigned int& segment)
{
    if (!record || !GetLinkDrawData(uint32(linkId), record, uint32(linkId >> 32), kPositionReadFlags))
        return false;
    // A bare record reads no shape: nothing to project onto, and reporting the untouched ratio
    // and heading as a match would put the position at the link's start.
    const pz::Vec2<int>* points = record->m_pPoints;
    if (!points || record->m_nNumPoints < 1)
        return false;
    typedef pz::Geometry2D<int> G;
    const pz::Vec2<int> p = m_WGS84Utils.TransformWGS84ToPixel(position);
    distance = segment = 0xFFFFFFFFu;
    uint64 running = 0, before = 0;
    for (int32 i = 0; i + 1 < record->m_nNumPoints; ++i) {
        const pz::Vec2<int> a = m_WGS84Utils.TransformWGS84ToPixel(points[i]);
        const pz::Vec2<int> b = m_WGS84Utils.TransformWGS84ToPixel(points[i + 1]);
        const pz::Vec2<int> f = G::SegmentPoint(a, b, p);
        const uint64 d1 = G::Distance(f, a), s = G::Distance(b, a), e = G::Distance(p, f);
        if (e < distance) {
            distance = uint32(e);
            segment = uint32(i);
            record->m_ptMatch = s ? G::SegmentPoint(points[i], points[i + 1], float(d1) / float(s)) : points[i];
            record->m_uiMatchValue = uint32(G::PointPositionToLine(points[i], points[i + 1], position));
            record->m_dHeadingOnLink = CWGS84Utils::GetAngleFromWGS84(points[i], points[i + 1]);
            before = running + d1;
        }
        running += s;
    }
    record->m_dPosOnLink = running ? double(before) / double(running) : 0.0;
    return true;
}

bool CDBTools::GetAdminComponents(unsigned int offset, unsigned int tile, pz::function<void, unsigned int, pz::StringW const&> callback,
                                  unsigned short wanted)
{
    if (!callback || !m_pReader)
        return false;
    pz::StringW text;
    uint16 country = 0, format = kAllAdminComponents;
    if (!m_pReader->LoadAdminArea(tile, offset, text, country, format, nullptr, nullptr, m_Customization))
        return false;
    const uint32 length = text.GetLength();
    uint32 separator = 0;
    for (unsigned int bit : kAdminComponentBits) {
        const uint32 start = separator + 1 < length ? separator + 1 : length;
        const uint32 next = text.Find(u"\r", start);
        const uint32 end = next == 0xFFFFFFFFu ? length : next;
        if ((wanted & bit) && (format & bit))
            callback(bit, text.Mid(start, end - start));
        separator = end;
    }
    return true;
}
