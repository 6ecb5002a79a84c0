#pragma once
// A waypoint of the route pipeline: the position asked for, where it was matched onto a map link
// and the place on that link, its role in the route, and the attributes the modules and the graph
// search read and write.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Routing/Module/Coordinate.h>

#include <cfloat>

class IPTSolutionPart;
class IRCLink;

class IRouteWaypoint : public pzAlloc {
public:
    // Role in the route, written when a route is cut into segments.
    enum EType : int32 {
        ETRouteDeparture = 0,
        ETSegmentDeparture = 1,
        ETSegmentDestination = 2,
        ETRouteDestination = 3,
        ETNone = 4, // not valid
    };
    // Bits of the custom flags; any combination may be set.
    enum EFlag : uint32 {
        EFNormalWalk = 1,
        EFStationWalk = 2,
        EFNotSignificant = 4,
        EFTrackIntermediate = 8,
        EFTrackStart = 16,
        EFTrackEnd = 32,
        EFTrackJoin = 64,
        EFChargingStation = 128,
    };

    // A new waypoint of the route id with every other field at its default; empty when the heap
    // is exhausted.
    static pz::shared_ptr<IRouteWaypoint> Produce(uint32 routeId);
    // A copy of source, the coordinates' flags exactly; an empty source gives a default waypoint
    // of route id 0.
    static pz::shared_ptr<IRouteWaypoint> Produce(const pz::shared_ptr<IRouteWaypoint>& source);
    // The custom id of a waypoint that has none.
    static uint64 GetDefaultCustomID() { return ~uint64(0); }

    virtual ~IRouteWaypoint() = default;
    // The type is not ETNone.
    virtual bool IsValid() const = 0;
    virtual uint32 GetRouteID() const = 0;
    virtual const ICoordinate& GetCoordinate() const = 0;
    // Numbers copied, the source's validity and altitude flags added.
    virtual void SetCoordinate(const ICoordinate& c) = 0;
    virtual const ICoordinate& GetCoordinateOnLink() const = 0;
    virtual void SetCoordinateOnLink(const ICoordinate& c) = 0;
    // UTF-8.
    virtual const pz::StringA& GetName() const = 0;
    virtual void SetName(const pz::StringA& name) = 0;
    virtual uint32 GetIcon() const = 0;
    virtual void SetIcon(uint32 icon) = 0;
    // Any of the given bits set.
    virtual bool GetCustomFlagSet(EFlag flags) const = 0;
    virtual void SetCustomFlag(EFlag flags) = 0;
    virtual void UnsetCustomFlag(EFlag flags) = 0;
    virtual uint64 GetCustomID() const = 0;
    virtual void SetCustomID(uint64 id) = 0;
    // Tile grid id << 32 | record word; all ones when not matched.
    virtual uint64 GetLinkUUID() const = 0;
    virtual void SetLinkUUID(uint64 id) = 0;
    // 0.0 at the link's start, 1.0 at its end.
    virtual double GetPositionOnLink() const = 0;
    virtual void SetPositionOnLink(double position) = 0;
    // Degrees; -1.0 until a heading is set.
    virtual double GetHeadingOnLink() const = 0;
    virtual void SetHeadingOnLink(double heading) = 0;
    // 0, 1 or 2: which side of the link a waypoint arm goes to, 0 for none.
    virtual int32 GetOrientationOnLink() const = 0;
    // The waypoint's number in its waypoint list; -1 for none.
    virtual int32 GetEnumeration() const = 0;
    // 0 or 1: the start or destination edge has a restriction bit set.
    virtual uint8 GetRestrictedTransport() const = 0;
    virtual bool GetNavigationMode() const = 0;
    virtual void SetNavigationMode(bool navigation) = 0;
    // Not owned.
    virtual const IPTSolutionPart* GetSolutionPart() const = 0;
    virtual void SetSolutionPart(const IPTSolutionPart* part) = 0;
    virtual EType GetType() const = 0;
    virtual void SetType(EType type) = 0;
    // FLT_MAX when not given.
    virtual float GetTemperature() const = 0;
    virtual void SetTemperature(float temperature) = 0;
};

// CRouteWaypoint is the one implementation: the modules that own the facts without a setter
// (orientation, enumeration, restriction, heading adjustment, track part) write those members.
class CRouteWaypoint : public IRouteWaypoint {
public:
    explicit CRouteWaypoint(uint32 routeId) : m_routeId(routeId) {}
    // A copy keeps the coordinates' flags exactly; the assignment only adds them.
    CRouteWaypoint(const CRouteWaypoint& other) = default;
    CRouteWaypoint& operator=(const CRouteWaypoint& other);

    bool IsValid() const override { return m_type != ETNone; }
    uint32 GetRouteID() const override { return m_routeId; }
    const ICoordinate& GetCoordinate() const override { return m_coordinate; }
    void SetCoordinate(const ICoordinate& c) override { m_coordinate.Assign(c); }
    const ICoordinate& GetCoordinateOnLink() const override { return m_coordinateOnLink; }
    void SetCoordinateOnLink(const ICoordinate& c) override { m_coordinateOnLink.Assign(c); }
    const pz::StringA& GetName() const override { return m_name; }
    void SetName(const pz::StringA& name) override { m_name = name; }
    uint32 GetIcon() const override { return m_icon; }
    void SetIcon(uint32 icon) override { m_icon = icon; }
    bool GetCustomFlagSet(EFlag flags) const override { return (m_customFlags & flags) != 0; }
    void SetCustomFlag(EFlag flags) override { m_customFlags |= flags; }
    void UnsetCustomFlag(EFlag flags) override { m_customFlags &= ~uint32(flags); }
    uint64 GetCustomID() const override { return m_customId; }
    void SetCustomID(uint64 id) override { m_customId = id; }
    uint64 GetLinkUUID() const override { return m_linkUUID; }
    void SetLinkUUID(uint64 id) override { m_linkUUID = id; }
    double GetPositionOnLink() const override { return m_positionOnLink; }
    void SetPositionOnLink(double position) override { m_positionOnLink = position; }
    double GetHeadingOnLink() const override { return m_headingOnLink; }
    void SetHeadingOnLink(double heading) override { m_headingOnLink = heading; }
    int32 GetOrientationOnLink() const override { return m_orientationOnLink; }
    int32 GetEnumeration() const override { return m_enumeration; }
    uint8 GetRestrictedTransport() const override { return m_restrictedTransport; }
    bool GetNavigationMode() const override { return m_navigationMode; }
    void SetNavigationMode(bool navigation) override { m_navigationMode = navigation; }
    const IPTSolutionPart* GetSolutionPart() const override { return m_solutionPart; }
    void SetSolutionPart(const IPTSolutionPart* part) override { m_solutionPart = part; }
    EType GetType() const override { return m_type; }
    void SetType(EType type) override { m_type = type; }
    float GetTemperature() const override { return m_temperature; }
    void SetTemperature(float temperature) override { m_temperature = temperature; }

    // Makes the waypoint the end of a calculated link: both coordinates c, the link's id, and the
    // position where its traversal ends; type, flags and heading stay.
    void SetAsLinkDest(const IRCLink& link, const ICoordinate& c);

private:
    // The online answer's decoder fills the members that have no setter.
    friend class CRouteAnswerAccess;

    uint32 m_routeId;
    CCoordinate m_coordinate;
    CCoordinate m_coordinateOnLink;
    pz::StringA m_name;
    uint32 m_icon = 0xFFFFFFFF;
    uint64 m_customId = GetDefaultCustomID();
    uint32 m_customFlags = 0;
    EType m_type = ETNone;
    uint64 m_linkUUID = ~uint64(0);
    double m_positionOnLink = 0.0;
    double m_headingOnLink = -1.0;

public:
    int32 m_orientationOnLink = 0;
    int32 m_enumeration = -1;
    // 0 or 1, written by the graph search when it inserts the start and destination edges.
    uint8 m_restrictedTransport = 0;

private:
    bool m_navigationMode = false;

public:
    // The heading on link already points in the direction of travel: the path conversion turns
    // it for an inversely traversed link only while this is false, then sets it.
    bool m_headingAdjusted = false;

private:
    const IPTSolutionPart* m_solutionPart = nullptr;

public:
    // Index into the track's per-part favourite links for a waypoint starting a stretch over a
    // track; -1 for none.
    int32 m_trackPartIndex = -1;

private:
    float m_temperature = FLT_MAX;
};
