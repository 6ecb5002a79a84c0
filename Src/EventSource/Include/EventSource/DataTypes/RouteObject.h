#pragma once
// The route and route link that hold their values themselves, filled through the setters.
#include <EventSource/DataTypes/IRouteObject.h>

namespace esm {
namespace datatypes {

class RouteLinkImpl : public AbstractRouteLink {
public:
    static constexpr unsigned long kNoLinkId = ~0ul;
    static constexpr unsigned char kUnknownRoadType = 18;

    unsigned long GetLinkUUID() const override { return m_linkId; }
    const TRouteGeometry& GetLinkGeometry() const override { return m_geometry; }
    bool GetIsGeometryInverse() const override { return m_geometryInverse; }
    double GetLinkLengthM() const override { return m_length; }
    double GetLinkFreeSpeed() const override { return m_freeSpeed; }
    double GetLinkSpeedLimit() const override { return m_speedLimit; }
    unsigned char GetRoadType() const override { return m_roadType; }
    bool GetIsDriveOnLeft() const override { return m_driveOnLeft; }
    bool GetIsRoundabout() const override { return m_roundabout; }
    bool GetIsTunnel() const override { return m_tunnel; }

    void SetLinkUUID(unsigned long id) override { m_linkId = id; }
    // Stored as (longitude, latitude); nothing is added when the shape cannot grow.
    void AddPointToGeometry(double latitude, double longitude) override;
    void SetIsGeometryInverse(bool inverse) override { m_geometryInverse = inverse; }
    void SetLinkLengthM(double length) override { m_length = length; }
    void SetLinkFreeSpeed(double speed) override { m_freeSpeed = speed; }
    void SetLinkSpeedLimit(double limit) override { m_speedLimit = limit; }
    void SetIsRoadType(unsigned char roadType) override { m_roadType = roadType; }
    void SetIsDriveOnLeft(bool driveOnLeft) override { m_driveOnLeft = driveOnLeft; }
    void SetIsRoundabout(bool roundabout) override { m_roundabout = roundabout; }
    void SetIsTunnel(bool tunnel) override { m_tunnel = tunnel; }

    // Every value back to its initial one; the shape emptied, its storage kept.
    void Reset();
    // The link ids only.
    bool operator==(const RouteLinkImpl& other) const { return m_linkId == other.m_linkId; }
    bool operator!=(const RouteLinkImpl& other) const { return !(*this == other); }

private:
    unsigned long m_linkId = kNoLinkId;
    TRouteGeometry m_geometry;
    unsigned char m_roadType = kUnknownRoadType;
    double m_length = 0;
    double m_freeSpeed = 0;
    double m_speedLimit = 0;
    bool m_geometryInverse = false;
    bool m_driveOnLeft = false;
    bool m_roundabout = false;
    bool m_tunnel = false;
};

class RouteObjectImpl : public AbstractRouteObject {
public:
    RouteObjectImpl(ETransportMode mode, unsigned long id) : m_mode(mode), m_id(id) {}

    unsigned long GetId() const override { return m_id; }
    ETransportMode GetTransportMode() const override { return m_mode; }
    unsigned long GetNumberOfLinks() const override { return static_cast<unsigned long>(m_links.size()); }
    IRouteLink* GetLink(unsigned long index) override { return m_links[index].get(); }
    void SetTransportMode(ETransportMode mode) override { m_mode = mode; }
    // Made in one allocation with its control block; null when it cannot be made or stored.
    AbstractRouteLink* AddEmptyRouteLink() override;

    // Shares link with the caller; nothing is added when the list cannot grow.
    void AddLinkToRoute(pz::shared_ptr<RouteLinkImpl> link);
    // The identifiers only.
    bool operator==(const RouteObjectImpl& other) const { return m_id == other.m_id; }
    bool operator!=(const RouteObjectImpl& other) const { return !(*this == other); }

private:
    // Appends link; false (list unchanged) when the list cannot grow.
    bool Append(pz::shared_ptr<RouteLinkImpl> link);

    pz::vector<pz::shared_ptr<RouteLinkImpl>> m_links;
    ETransportMode m_mode;
    unsigned long m_id;
};

} // namespace datatypes
} // namespace esm
