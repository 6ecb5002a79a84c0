#pragma once
// The planned route as the positioning pipeline sees it: an ordered list of route links with
// their id, shape and the attributes map matching and simulation use, the transport mode and an
// identifier. A route is a record of kind 17 without fields of its own: its binary form is the
// base block and an empty kind block (03 04).
#include <EventSource/DataTypes/AbstractData.h>
#include <EventSource/DataTypes/TransportMode.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/stl_pair.h>
#include <Platform/STL/stl_vector.h>

namespace pz {
class Stream;
}

namespace esm {
namespace datatypes {

// A point of a link's shape: longitude, then latitude, in degrees.
using TRoutePoint = pz::pair<double, double>;
using TRouteGeometry = pz::vector<TRoutePoint>;

class IRouteLink : public pzAlloc {
public:
    virtual unsigned long GetLinkUUID() const = 0;
    // In order along the link.
    virtual const TRouteGeometry& GetLinkGeometry() const = 0;
    // The route runs along the link against the link's own direction.
    virtual bool GetIsGeometryInverse() const = 0;
    virtual double GetLinkLengthM() const = 0;
    // As the route's creator gives it.
    virtual double GetLinkFreeSpeed() const = 0;
    // Metres per second.
    virtual double GetLinkSpeedLimit() const = 0;
    // The map matcher's road-type code; 18 for an unknown road type.
    virtual unsigned char GetRoadType() const = 0;
    virtual bool GetIsDriveOnLeft() const = 0;
    virtual bool GetIsRoundabout() const = 0;
    virtual bool GetIsTunnel() const = 0;
    virtual ~IRouteLink();
};

class AbstractRouteLink : public IRouteLink {
public:
    virtual void SetLinkUUID(unsigned long id) = 0;
    // Appends the point at the end of the shape.
    virtual void AddPointToGeometry(double latitude, double longitude) = 0;
    virtual void SetIsGeometryInverse(bool inverse) = 0;
    virtual void SetLinkLengthM(double length) = 0;
    virtual void SetLinkFreeSpeed(double speed) = 0;
    virtual void SetLinkSpeedLimit(double limit) = 0;
    virtual void SetIsRoadType(unsigned char roadType) = 0;
    virtual void SetIsDriveOnLeft(bool driveOnLeft) = 0;
    virtual void SetIsRoundabout(bool roundabout) = 0;
    virtual void SetIsTunnel(bool tunnel) = 0;

    // The stream form, in the stream's byte order, through the getters and setters:
    //   id (u64) | points (i32) | (longitude, latitude) doubles ... | inverse (1) | length,
    //   free speed, limit (doubles) | road type (1) | drive on left, roundabout, tunnel (1 each)
    void Serialize(pz::Stream& out);
    // Applies what it reads through the setters, the points appended after any the link has. A
    // point count that is negative or more than the bytes left can hold, or a value cut short,
    // ends the read at the stream's end.
    void Deserialize(pz::Stream& in);
};

class IRouteObject : public AbstractData, public OfType<DT_RouteObject> {
public:
    virtual unsigned long GetId() const = 0;
    virtual ETransportMode GetTransportMode() const = 0;
    virtual unsigned long GetNumberOfLinks() const = 0;
    // Borrowed from the route; index from 0 to GetNumberOfLinks() - 1, unchecked.
    virtual IRouteLink* GetLink(unsigned long index) = 0;
    virtual void SetTransportMode(ETransportMode mode) = 0;
    // A new link with initial values, borrowed from the route, for the caller to fill; null when
    // the route cannot hold it.
    virtual AbstractRouteLink* AddEmptyRouteLink() = 0;

    // The same links in the same order, by link id; identifiers, modes, shapes and attributes take
    // no part. False for an empty pointer.
    bool Equal(pz::shared_ptr<IRouteObject> other);

protected:
    using AbstractData::AbstractData;
};

class AbstractRouteObject : public IRouteObject {
public:
    EDataType GetType() const override { return DT_RouteObject; }
    long GetAcquisitionTimestamp() const override { return 0; }

    bool encode(pz::StructEncoder&) override { return true; }
    bool map(pz::StructDecoder&) override { return true; }

protected:
    AbstractRouteObject() : IRouteObject(DT_RouteObject, 0) {}
};

} // namespace datatypes
} // namespace esm
