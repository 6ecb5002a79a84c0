#pragma once
// A computed route read as the positioning pipeline's route object without copying it: one link
// adapter per route link of the route's description, each reading its route link when asked.
// Only a link's geometry is kept, converted once on first use. Read only: every setter reports a
// usage error and changes nothing.
#include <EventSource/DataTypes/IRouteObject.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>

#include <atomic>

class IBaseRoute;
class IRDRouteLink;

namespace esm {
namespace datasource {

class RouteLinkAdapter : public datatypes::AbstractRouteLink {
public:
    explicit RouteLinkAdapter(pz::shared_ptr<const IRDRouteLink> link);
    ~RouteLinkAdapter() override;
    RouteLinkAdapter(const RouteLinkAdapter&) = delete;
    RouteLinkAdapter& operator=(const RouteLinkAdapter&) = delete;

    unsigned long GetLinkUUID() const override;
    // Filled on the first call that finds coordinates; a link without any is read again.
    const datatypes::TRouteGeometry& GetLinkGeometry() const override;
    bool GetIsGeometryInverse() const override;
    double GetLinkLengthM() const override;
    double GetLinkFreeSpeed() const override;
    // The limit at no particular date and time.
    double GetLinkSpeedLimit() const override;
    unsigned char GetRoadType() const override;
    bool GetIsDriveOnLeft() const override;
    bool GetIsRoundabout() const override;
    bool GetIsTunnel() const override;

    void SetLinkUUID(unsigned long id) override;
    void AddPointToGeometry(double latitude, double longitude) override;
    void SetIsGeometryInverse(bool inverse) override;
    void SetLinkLengthM(double length) override;
    void SetLinkFreeSpeed(double speed) override;
    void SetLinkSpeedLimit(double limit) override;
    void SetIsRoadType(unsigned char roadType) override;
    void SetIsDriveOnLeft(bool driveOnLeft) override;
    void SetIsRoundabout(bool roundabout) override;
    void SetIsTunnel(bool tunnel) override;

    // The map matcher's road type of a route description's link class; 18 for a class it does
    // not know.
    static unsigned char RoadTypeOfClass(unsigned cls);

private:
    pz::shared_ptr<const IRDRouteLink> m_pLink;
    // The matching's tick and the simulation's playback may read a link at once: the first
    // reader fills the cache under the lock and publishes it through the flag.
    mutable datatypes::TRouteGeometry m_Geometry;
    mutable std::atomic<bool> m_bGeometryFilled{false};
    mutable pz::ThreadSync m_GeometrySync;
};

class RouteObjectAdapter : public datatypes::AbstractRouteObject {
public:
    // A route object without route and links.
    explicit RouteObjectAdapter(unsigned long id);
    // The links of route's whole description, in driving order; none when it has no description.
    RouteObjectAdapter(pz::shared_ptr<IBaseRoute> route, datatypes::ETransportMode mode, unsigned long id);
    ~RouteObjectAdapter() override;
    RouteObjectAdapter(const RouteObjectAdapter&) = delete;
    RouteObjectAdapter& operator=(const RouteObjectAdapter&) = delete;

    unsigned long GetId() const override { return m_nId; }
    datatypes::ETransportMode GetTransportMode() const override { return m_eMode; }
    unsigned long GetNumberOfLinks() const override { return m_Links.size(); }
    // Null at or past the number of links; valid as long as the route object.
    datatypes::AbstractRouteLink* GetLink(unsigned long index) override;
    void SetTransportMode(datatypes::ETransportMode mode) override;
    // Always null.
    datatypes::AbstractRouteLink* AddEmptyRouteLink() override;

private:
    datatypes::ETransportMode m_eMode = datatypes::ETransportMode_Unknown;
    // Owned.
    pz::vector<datatypes::AbstractRouteLink*> m_Links;
    // Keeps the description the links read alive.
    pz::shared_ptr<IBaseRoute> m_pRoute;
    unsigned long m_nId = 0;
};

} // namespace datasource
} // namespace esm
