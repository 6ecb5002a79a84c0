#pragma once
// A waypoint of the route pipeline: the position asked for, where it was matched onto a map link
// and the place on that link, and the attributes the graph search reads and writes.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>
#include <Routing/Module/Coordinate.h>

#include <cfloat>

class CRouteWaypoint : public pzAlloc {
public:
    // No link.
    static constexpr uint64 kNoLink = ~uint64(0);
    static constexpr uint64 kDefaultCustomID = ~uint64(0);

    // An empty waypoint of the route id.
    explicit CRouteWaypoint(unsigned int routeId) : m_routeId(routeId) {}
    // A new empty waypoint of the route id; empty when the heap is exhausted.
    static pz::shared_ptr<CRouteWaypoint> Produce(unsigned int routeId) { return pz::make_shared<CRouteWaypoint>(routeId); }
    CRouteWaypoint(const CRouteWaypoint&) = default;
    CRouteWaypoint& operator=(const CRouteWaypoint&) = default;
    virtual ~CRouteWaypoint() = default;

    unsigned int GetRouteID() const { return m_routeId; }

    const CCoordinate& GetCoordinate() const { return m_coordinate; }
    void SetCoordinate(const ICoordinate& c) { m_coordinate = c; }
    const CCoordinate& GetCoordinateOnLink() const { return m_coordinateOnLink; }
    void SetCoordinateOnLink(const ICoordinate& c) { m_coordinateOnLink = c; }

    // Tile grid id << 32 | record word; kNoLink when not matched.
    uint64 GetLinkUUID() const { return m_linkUUID; }
    void SetLinkUUID(uint64 id) { m_linkUUID = id; }
    // 0.0 at the link's first node, 1.0 at its second.
    double GetPositionOnLink() const { return m_positionOnLink; }
    void SetPositionOnLink(double position) { m_positionOnLink = position; }
    // Degrees; -1 until set.
    double GetHeadingOnLink() const { return m_headingOnLink; }
    void SetHeadingOnLink(double heading) { m_headingOnLink = heading; }
    // 0, 1 or 2.
    int32 GetOrientationOnLink() const { return m_orientationOnLink; }
    void SetOrientationOnLink(int32 orientation) { m_orientationOnLink = orientation; }

    // Set by the search when the waypoint's link is restricted, noRouting or avoided.
    bool GetRestrictedTransport() const { return m_restrictedTransport != 0; }
    void SetRestrictedTransport(bool restricted) { m_restrictedTransport = restricted ? 1 : 0; }
    // Rebuilt by the engine for a recalculation while navigating.
    bool GetNavigationMode() const { return m_navigationMode; }
    void SetNavigationMode(bool navigation) { m_navigationMode = navigation; }

    uint64 GetCustomID() const { return m_customId; }
    void SetCustomID(uint64 id) { m_customId = id; }
    // Whether all bits of flags are set.
    bool GetCustomFlagSet(uint32 flags) const { return (m_customFlags & flags) == flags; }
    void SetCustomFlag(uint32 flags) { m_customFlags |= flags; }
    uint32 GetCustomFlags() const { return m_customFlags; }

    // The waypoint's number in the request's waypoint list.
    uint16 GetEnumeration() const { return m_enumeration; }
    void SetEnumeration(uint16 number) { m_enumeration = number; }
    // Set once the path conversion has turned the heading on the link by 180 degrees, so that a
    // later conversion over the same waypoint does not turn it back.
    bool GetHeadingReversed() const { return m_headingReversed != 0; }
    void SetHeadingReversed() { m_headingReversed = 1; }

    // Air temperature in degrees Celsius; FLT_MAX when none is known.
    float GetTemperature() const { return m_temperature; }
    void SetTemperature(float celsius) { m_temperature = celsius; }

    // The index of the waypoint's part of a followed track; -1 when none.
    int32 m_trackPartIndex = -1;

private:
    unsigned int m_routeId;
    CCoordinate m_coordinate;
    CCoordinate m_coordinateOnLink;
    uint64 m_customId = kDefaultCustomID;
    uint32 m_customFlags = 0;
    uint64 m_linkUUID = kNoLink;
    double m_positionOnLink = 0.0;
    double m_headingOnLink = -1.0;
    int32 m_orientationOnLink = 0;
    uint8 m_restrictedTransport = 0;
    bool m_navigationMode = false;
    uint16 m_enumeration = 0;
    uint8 m_headingReversed = 0;
    float m_temperature = FLT_MAX;
};

// The pipeline hands its waypoints around under this name; CRouteWaypoint is the one kind.
typedef CRouteWaypoint IRouteWaypoint;
