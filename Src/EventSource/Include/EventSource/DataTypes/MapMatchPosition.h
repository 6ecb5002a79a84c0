#pragma once
// The map-matching result attached to a published position: the matched link and where on it,
// the progress on the planned route, the lanes ahead, the most probable path, the matcher's trust
// and a tunnel flag, with the map accessor that produced them. In memory only: the producer fills
// the fields, attaches the result and from then on it is read-only. The order of the virtual
// operations is part of each interface, destructor last.
#include <EventSource/DataTypes/GeoPolyline.h>
#include <EventSource/DataTypes/MapAccessor.h>
#include <EventSource/DataTypes/MapLink.h>
#include <EventSource/LanesData.h>

#include <Platform/STL/shared_ptr.h>

#include <cstdint>

namespace pz {
class Stream;
}

namespace esm {
namespace datatypes {

class IRouteProgress : public pzAlloc {
public:
    // Route link indexes: 0-based on the route; negative off it. Navigation reads the named
    // negative values; kNoRouteProgress means no progress was computed.
    enum : int32_t { kPassedEnd = -1, kAgainstRoute = -2, kSpecial = -3, kNotOnRoute = -4, kNoRouteProgress = -5 };

    // Percent of the current route link; navigation takes it for the matched link's progress on
    // the route.
    virtual double GetAdjustedProgressOnLink() const = 0;
    virtual int32_t GetRouteLinkIndex() const = 0;
    // Route links after the current one; -1 while the index is negative.
    virtual int32_t GetRevRouteLinkIndex() const = 0;
    virtual int GetNumberOfWaypoints() const = 0;
    // Borrowed; index 0 to count - 1, unchecked.
    virtual const IGeoCoordinate& GetWaypointAt(int index) const = 0;
    virtual ~IRouteProgress() = default;
};

class MatchedRoutePosition : public IRouteProgress {
public:
    MatchedRoutePosition() = default;

    double GetAdjustedProgressOnLink() const override { return m_adjustedProgressOnLink; }
    int32_t GetRouteLinkIndex() const override { return m_routeLinkIndex; }
    int32_t GetRevRouteLinkIndex() const override { return m_revRouteLinkIndex; }
    int GetNumberOfWaypoints() const override { return int(m_waypoints.size()); }
    const IGeoCoordinate& GetWaypointAt(int index) const override { return m_waypoints[size_t(index)]; }

    // Progress was computed: the index, asked through GetRouteLinkIndex, is not kNoRouteProgress.
    bool IsValid() const { return GetRouteLinkIndex() != kNoRouteProgress; }
    // Adjusted progress (double) and route link index (32-bit), host order.
    bool Serialize(pz::Stream& stream) const;
    bool Deserialize(pz::Stream& stream);

    pz::vector<GeoCoordinate> m_waypoints;
    double m_adjustedProgressOnLink = 0.0;
    int32_t m_routeLinkIndex = kNoRouteProgress;
    int32_t m_revRouteLinkIndex = 0;
};

class IMapMatchPosition : public pzAlloc {
public:
    // The tunnel flag means something only with a matched link: the answer of HasMatchedLink.
    virtual bool HasTunnelInfo() const = 0;
    virtual bool GetIsInTunnel() const = 0;
    // A matched link is held and its id is not all ones.
    virtual bool HasMatchedLink() const = 0;
    // Borrowed; only after HasMatchedLink.
    virtual const IMapMatchedLink& GetMatchedLink() const = 0;
    // The route link index is not kNoRouteProgress.
    virtual bool HasRouteProgress() const = 0;
    virtual const IRouteProgress& GetRouteProgress() const = 0;
    // A lanes record with at least one lane is held.
    virtual bool HasLanes() const = 0;
    // Shared; empty when none.
    virtual pz::shared_ptr<ILanesData> GetLanes() const = 0;
    virtual pz::shared_ptr<ILinkPath> GetMostProbablePath() const = 0;
    // 0 not trusted, 1 position trusted, 2 position and direction trusted.
    virtual int32_t GetPositionTrust() const = 0;
    virtual pz::shared_ptr<IMapAccessor> GetMapAccessor() const = 0;
    virtual ~IMapMatchPosition() = default;
};

class MapMatchPosition : public IMapMatchPosition {
public:
    MapMatchPosition() = default;

    bool HasTunnelInfo() const override;
    bool GetIsInTunnel() const override { return m_inTunnel; }
    bool HasMatchedLink() const override;
    const IMapMatchedLink& GetMatchedLink() const override;
    bool HasRouteProgress() const override
    {
        return m_routeProgress.GetRouteLinkIndex() != IRouteProgress::kNoRouteProgress;
    }
    const IRouteProgress& GetRouteProgress() const override { return m_routeProgress; }
    bool HasLanes() const override { return m_lanes && m_lanes->GetLanesNumber() > 0; }
    pz::shared_ptr<ILanesData> GetLanes() const override { return m_lanes; }
    pz::shared_ptr<ILinkPath> GetMostProbablePath() const override { return m_mostProbablePath; }
    int32_t GetPositionTrust() const override { return m_positionTrust; }
    pz::shared_ptr<IMapAccessor> GetMapAccessor() const override { return m_mapAccessor; }

    // Matched link ids, progress on link within 9.999999747378752e-6, route link indexes, adjusted
    // progress within the same; nothing else. A missing matched link counts as id all ones,
    // progress 0.
    bool operator==(const MapMatchPosition& other) const;
    bool operator!=(const MapMatchPosition& other) const { return !(*this == other); }
    // The matched link's own values (none without a matched link), then the route progress's.
    bool Serialize(pz::Stream& stream) const;
    bool Deserialize(pz::Stream& stream);

    MatchedRoutePosition m_routeProgress;
    pz::shared_ptr<LanesData> m_lanes;
    pz::shared_ptr<MapMatchedLink> m_matchedLink;
    pz::shared_ptr<LinkPath> m_mostProbablePath;
    int32_t m_positionTrust = 0;
    bool m_inTunnel = false;
    pz::shared_ptr<IMapAccessor> m_mapAccessor;
};

} // namespace datatypes
} // namespace esm
