// The name of the named road most parallel to a heading near a position: spoken guidance names
// an unnamed path by the street it runs along.
#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/Math/Trig.h>

#include <cmath>

#include "ParallelName.h"
#include "SearchRadius.h"

namespace {

// Routing, attributes, names with their texts and administrative data, points.
constexpr uint32 kParallelReadFlags = 0x1423;
// Grown so that links reaching in from neighbouring tiles are read.
constexpr int kTileMargin = 700;
// Draw types of named roads: 1-6, 9-13, 18 and 24.
constexpr uint32 kNamedRoadTypes = 0x1043E7E;
constexpr double kDegreesToRadians = 0.017453292519943295;

bool NamedRoadType(uint8 drawType)
{
    return drawType < 32 && ((kNamedRoadTypes >> drawType) & 1u);
}

} // namespace

namespace dbtools {

double FoldAngle(double angle)
{
    while (angle > 90)
        angle = std::fabs(180 - angle);
    return angle;
}

bool ParallelCandidate(const CWGS84Utils& plane, const pz::Vec2<int>* points, int32 count, const pz::Vec2<int>& position,
                       float heading, float maxAngle, float maxDistance, double& bestDifference)
{
    bool chosen = false;
    for (int32 j = 0; points && j < count && count >= 2; ++j) {
        const pz::Vec2<int>& p = points[j];
        const double dist = CWGS84Utils::GetDistMFromWGS84(p, position);
        const double b1 = plane.GetArc(position, p);
        const double b2 = j == 0 ? plane.GetArc(points[0], points[1]) : plane.GetArc(points[j - 1], p);
        const double lateral = FoldAngle(std::fabs(b1 - b2));
        const double difference = double(heading) * b2 <= 0 ? FoldAngle(std::fabs(b2) + std::fabs(double(heading)))
                                                            : FoldAngle(std::fabs(double(heading) - b2));
        if (difference <= maxAngle &&
            pz::Trig<double>::sin(lateral * kDegreesToRadians, pz::Trig<double>::eStandard) * dist <= maxDistance &&
            difference < bestDifference) {
            bestDifference = difference;
            chosen = true;
        }
    }
    return chosen;
}

} // namespace dbtools

bool CDBTools::FindNameOfClosestNamedParallelLink(pz::vec2i position, float heading, float maxAngle, float maxDistance,
                                                  pz::StringW& name)
{
    name.Empty();
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    if (!values)
        return false;
    // MAP_FACTOR: the map's metres per local pixel.
    const int r = int(std::lround(std::min(double(maxDistance) / values->MAP_FACTOR, dbtools::kMaxSearchRadius)));
    pz::Envelope<int> rect;
    SetSearchRect(position, r, true, rect);
    if (rect.Width() == 0 || rect.Height() == 0)
        return false;
    pz::Envelope<int> grown = rect;
    grown.Inflate(kTileMargin, kTileMargin);
    TTilesList tiles;
    if (!m_pReader->CollectTilesInEnvelope(grown, tiles, m_Customization, false, values->MAP_DETAILED_LEVEL))
        return false;
    // The toolbox's plane keeps its own reference; bearings are true at the position.
    CWGS84Utils plane;
    plane.Init(position.y, 0);
    double best = maxAngle;
    const bool ok = CollectLinks(
        tiles,
        [&](DBReader::TLinkAllData& l, DBReader::TLinkRoutingData&, TSearchInfo&) {
            if (!l.m_pPoints || l.m_nNumPoints < 2 || !NamedRoadType(l.m_ucDrawType) || l.m_vecNames.empty())
                return true;
            pz::Envelope<int> box(l.m_pPoints, uint32(l.m_nNumPoints));
            box.Inflate(1, 1);
            if (box.Intersect(rect) &&
                dbtools::ParallelCandidate(plane, l.m_pPoints, l.m_nNumPoints, position, heading, maxAngle, maxDistance, best))
                name = l.m_vecNames[0].m_strName;
            return true;
        },
        kParallelReadFlags);
    return ok && !name.IsEmpty();
}
