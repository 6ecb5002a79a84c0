// Filtering of nearest objects: a matched point that a walkable re-match puts on another link (a
// junction) is moved along its own segment in 1 m steps, at most three times per link, and the
// records of the caller's preferred access class win over the others.
#include <DBTools/DBTools.h>
#include <DBTools/HelperFunctions.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>

#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_vector.h>

#include <algorithm>
#include <limits>

namespace {

// The re-match asks for walkable links whatever the caller travels by.
constexpr unsigned int kWalkAccess = 0x18;
constexpr uint16 kGeometryReadFlags = 2;
// Moves of one link before it is frozen at its starting point.
constexpr unsigned int kMaxMoves = 3;

struct TAdjustInfo {
    int state = 0; // 0 new; 1 toward the segment's end point; 2 toward its start point
    unsigned int count = 0;
    pz::Vec2<int> start;
    double startRatio = 0; // the starting point's dPositionOnLink, restored with it
};

} // namespace

bool CDBTools::FilterNearestMapObjects(TMapObject* objects, unsigned int& count, unsigned int accessFlags,
                                       unsigned int radius)
{
    typedef pz::Geometry2D<int> GF;
    unsigned int excluded = 0, preferred = 0, attributes = 0, drawType = 0;
    GetAccessPattern(accessFlags, excluded, preferred, attributes, drawType);
    pz::vector<pz::vec2i> points;
    pz::vector<TMapObject> rematch;
    points.resize(count);
    rematch.resize(count);
    if (points.size() != count || rematch.size() != count)
        return false;
    pz::map<uint64, TAdjustInfo> adjust;
    DBReader::TLinkAllDataEx link(m_pReader);
    for (;;) {
        for (unsigned int i = 0; i < count; ++i) {
            points[i] = objects[i].vPosition;
            rematch[i] = TMapObject();
        }
        if (!FindNearestMapObjects(points.data(), count, rematch.data(), kWalkAccess, radius))
            return false;
        if (count == 0)
            return true;
        bool moved = false, hasPreferred = false;
        for (unsigned int i = 0; i < count; ++i) {
            TMapObject& record = objects[i];
            const bool same = rematch[i].uiLinkOffset == record.uiLinkOffset && rematch[i].uiTileId == record.uiTileId;
            // A segment index outside the link (0xFFFFFFFF of a record that matched no segment)
            // gives nothing to move along: the record stands.
            const bool decoded = !same && m_pReader &&
                                 m_pReader->ReadLinkDraw(record.uiTileId, record.uiLinkOffset, nullptr, &link,
                                                         kGeometryReadFlags, nullptr, m_Customization,
                                                         uint8(m_TransportType)) > 0 &&
                                 link.m_pPoints && link.m_nNumPoints >= 2 &&
                                 record.uiSegment < uint32(link.m_nNumPoints) - 1;
            bool stands = !decoded;
            if (decoded) {
                const pz::Vec2<int> a = link.m_pPoints[record.uiSegment], b = link.m_pPoints[record.uiSegment + 1];
                const double t = std::min(1.0, std::max(0.0, GF::SegmentPointRatio(a, b, record.vPosition)));
                const unsigned int metres = CWGS84Utils::GetDistMFromWGS84(a, b);
                // A segment of under a metre: the first move reaches its end.
                const double step = metres ? 1.0 / double(metres) : std::numeric_limits<double>::infinity();
                const pz::pair<pz::map<uint64, TAdjustInfo>::iterator, bool> found =
                    adjust.insert(pz::pair<uint64, TAdjustInfo>(uint64(record.uiTileId) << 32 | record.uiLinkOffset,
                                                                TAdjustInfo()));
                if (adjust.is_alloc_failed())
                    return false;
                TAdjustInfo& info = found.first->second;
                if (info.state == 0) {
                    info.start = record.vPosition;
                    info.startRatio = record.dPositionOnLink;
                    info.state = t < 0.5 ? 1 : 2;
                }
                if (info.count >= kMaxMoves) {
                    record.vPosition = info.start;
                    record.dPositionOnLink = info.startRatio;
                    stands = true;
                } else {
                    const double next = info.state == 1 ? std::min(1.0, t + step) : std::max(0.0, t - step);
                    record.vPosition = GF::SegmentPoint(a, b, float(next));
                    float within = 0;
                    record.dPositionOnLink = CHelperFunctions::_CalcLineRatio(link.m_pPoints, uint32(link.m_nNumPoints),
                                                                              record.vPosition, record.uiSegment, within);
                    ++info.count;
                    moved = true;
                }
            } else {
                stands = true;
            }
            if (stands && !moved) {
                rematch[i] = record;
                hasPreferred = hasPreferred || (record.uiAccessFlags & preferred) != 0;
            }
        }
        if (moved)
            continue;
        unsigned int kept = 0;
        for (unsigned int i = 0; i < count; ++i)
            if (!hasPreferred || (rematch[i].uiAccessFlags & preferred))
                objects[kept++] = rematch[i];
        count = kept;
        return true;
    }
}
