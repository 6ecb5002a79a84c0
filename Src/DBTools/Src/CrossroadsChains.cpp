// Link chains from crossroads to crossroads, where a position falls on a link, and a link's
// shape points.
//
//   chain entry:  tile << 32 | offset << 1 | (1: traffic from the last shape point to the first)
#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>

#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_set.h>

#include <climits>

#include "LinkIds.h"

namespace crossroads {

// Direction bits of the routing attribute word.
constexpr uint32 kNoBackward = 1; // last shape point to first forbidden
constexpr uint32 kNoForward = 2;  // first to last forbidden
constexpr uint16 kPointsFlags = 2;

bool Allows(const DBReader::TLinkRoutingData& record, bool trafficForward)
{
    return !(record.unAttributes & (trafficForward ? kNoForward : kNoBackward));
}

// One walk of a chain. Every link is met at most once over both walks: a ring of single
// connections that does not pass the start (a damaged map) ends like one that does.
struct TChainWalk {
    CDBTools& tools;
    pz::function<bool, const DBReader::TLinkRoutingData&, bool, bool>& visit;
    pz::set<uint64> met;

    // One link of the walk: false ends it.
    bool Step(DBReader::TLinkRoutingData& record, bool downstream, bool& walkForward, bool& skip)
    {
        const bool trafficForward = downstream ? walkForward : !walkForward;
        if (!Allows(record, trafficForward))
            return false;
        // The start link that the downstream walk has reported already is passed over.
        if (skip)
            skip = false;
        else if (!met.insert(record.ullLinkId).second || !visit(record, downstream, walkForward))
            return false;
        // Leave at the last shape point walking forward, at the first otherwise: a crossroads or
        // a dead end there stops the walk.
        const uint32 starts = record.nbConnStartCount, ends = record.nbConnEndCount;
        const uint32 exit = walkForward ? starts : 0;
        if ((walkForward ? ends : starts) != 1 || exit >= DBReader::kLinkMaxConnections)
            return false;
        const uint64 previous = record.ullLinkId;
        const uint64 next = dbtools::ConnectionId(record.arrConnections[exit]);
        if (!tools.ReadLinkRouteData(&record, int64(next)) || record.ullLinkId == dbtools::kNotAvailable)
            return false;
        const uint32 nextStarts = record.nbConnStartCount;
        if (dbtools::Connects(record, 0, nextStarts, previous))
            walkForward = true;
        else if (dbtools::Connects(record, nextStarts, nextStarts + record.nbConnEndCount, previous))
            walkForward = false;
        else
            return false;
        return true;
    }
};

} // namespace crossroads

bool CDBTools::GetCrossroadsLinkChain(unsigned long linkId, unsigned int travelFlags, unsigned int searchFlags,
                                      pz::function<bool, const DBReader::TLinkRoutingData&, bool, bool> visit)
{
    using namespace crossroads;
    if (!m_pReader)
        return false;
    DBReader::TLinkRoutingDataEx start(m_pReader), current(m_pReader);
    if (!ReadLinkRouteData(&start, int64(linkId)) || start.ullLinkId == dbtools::kNotAvailable)
        return false;
    bool trafficForward = false;
    if ((travelFlags & 1) && Allows(start, true))
        trafficForward = true;
    else if ((travelFlags & 2) && Allows(start, false))
        trafficForward = false;
    else
        return true;
    TChainWalk walk{*this, visit, pz::set<uint64>()};
    // The copies keep the start record's own sample buffer out of the walk.
    const auto restart = [&]() {
        float* samples = current.pElvSamples;
        static_cast<DBReader::TLinkRoutingData&>(current) = start;
        current.pElvSamples = samples;
    };
    bool downstreamRan = false;
    if (searchFlags & 1) {
        restart();
        bool walkForward = trafficForward, skip = false;
        while (walk.Step(current, true, walkForward, skip)) {
        }
        downstreamRan = true;
    }
    if (searchFlags & 2) {
        restart();
        bool walkForward = !trafficForward, skip = downstreamRan;
        while (walk.Step(current, false, walkForward, skip)) {
        }
    }
    return true;
}

bool CDBTools::GetCrossroadsLinkChain(unsigned long linkId, unsigned int travelFlags, unsigned int searchFlags,
                                      pz::deque<unsigned long>& chain, unsigned int& length)
{
    length = 0;
    return GetCrossroadsLinkChain(
        linkId, travelFlags, searchFlags,
        [&](const DBReader::TLinkRoutingData& record, bool downstream, bool walkForward) {
            const uint64 tile = dbtools::HighWord(record.ullLinkId), offset = dbtools::LowWord(record.ullLinkId);
            const size_t before = chain.size();
            if (downstream)
                chain.push_back((unsigned long)(tile << 32 | offset << 1 | (walkForward ? 0u : 1u)));
            else
                chain.insert(chain.begin(), (unsigned long)(tile << 32 | offset << 1 | (walkForward ? 1u : 0u)));
            if (chain.size() == before)
                return false;
            length += record.unLength;
            return true;
        });
}

bool CDBTools::GetWaypointMatchInfo(const pz::Vec2<int>& position, unsigned int linkOffset, unsigned int tileId,
                                    float& ratio, float& heading, pz::Vec2<int>& foot,
                                    pz::Geometry2D<int>::PPointPosToLine& side)
{
    typedef pz::Geometry2D<int> G2;
    if (!m_pReader)
        return false;
    DBReader::TLinkAllDataEx link(m_pReader);
    if (!link.m_pPoints)
        return false;
    if (m_pReader->ReadLinkDraw(tileId, linkOffset, nullptr, &link, crossroads::kPointsFlags, nullptr, m_Customization,
                                uint8(m_TransportType)) < 1) {
        pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Route record at offset %i and tile %i could not be read! ", "DBTools", PZ_FUNC_NAME,
                  int(linkOffset), int(tileId));
        return false;
    }
    const int32 n = link.m_nNumPoints;
    if (n < 2) {
        ratio = 0;
        return true;
    }
    const pz::Vec2<int>* points = link.m_pPoints;
    int64 best = INT_MAX, running = 0, matched = 0;
    for (int32 i = 0; i + 1 < n; ++i) {
        const pz::Vec2<int>& a = points[i];
        const pz::Vec2<int>& b = points[i + 1];
        const pz::Vec2<int> q = G2::SegmentPoint(a, b, position);
        const int64 along = G2::Distance(a, q), s = G2::Distance(a, b), d = G2::Distance(q, position);
        // Strictly nearer: of equally near segments the earlier keeps the match.
        if (d < best) {
            foot = s == 0 ? a : G2::SegmentPoint(a, b, float(double(along) / double(s)));
            heading = float(CWGS84Utils::GetAngleFromWGS84(a, b));
            side = G2::PPointPosToLine(G2::PointPositionToLine(a, b, foot));
            best = d;
            matched = running + along;
        }
        running += s;
    }
    ratio = running == 0 ? 0.0f : float(matched) / float(running);
    return true;
}

unsigned int CDBTools::GetLinkPoints(unsigned int linkOffset, pz::Vec2<int>* points, unsigned int tileId)
{
    const DBReader::CMapBaseValues* values = m_pReader ? m_pReader->MapBaseValues() : nullptr;
    if (!values || !points)
        return 0;
    DBReader::TLinkAllData link;
    link.m_pPoints = points;
    const int size = m_pReader->ReadLinkDraw(tileId, linkOffset, nullptr, &link, crossroads::kPointsFlags, nullptr,
                                             m_Customization, uint8(m_TransportType));
    // The caller's array holds the map's limit: a record with more is broken map data.
    if (size < 1 || link.m_nNumPoints < 0 || uint32(link.m_nNumPoints) > values->LINK_MAX_SHAPE_POINTS)
        return 0;
    return uint32(link.m_nNumPoints);
}
