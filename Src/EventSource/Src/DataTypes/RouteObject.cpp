/*
 * Streams route links as a flat sequence of values without field numbers, and implements the
 * in-memory link and route classes. Serialize and ReadRouteLink must therefore list the same
 * values in the same order and widths, or everything after the first mismatch is misread. Reading
 * applies values to the link as they arrive, so a link whose data is cut short keeps what came
 * before the cut. A route owns its links through shared pointers, and two routes are compared by
 * link identifiers only.
 */
#include <EventSource/DataTypes/RouteObject.h>

#include "StreamFields.h"
#include <Platform/IO/StreamBase.h>
#include <utility>

namespace esm {
namespace datatypes {

IRouteLink::~IRouteLink() = default;

namespace {

// A point is two doubles, 16 bytes, which is what the count check divides by.
constexpr long kRoutePointBytes = 2 * sizeof(double);

// Any byte but 0 sets the flag.
bool ReadSetFlag(pz::Stream& in, bool& flag)
{
    unsigned char byte = 0;
    if (!in.Read(byte))
        return false;
    flag = byte != 0;
    return true;
}

// Reads and applies the values in stream order; false at the first one the stream cannot give.
bool ReadRouteLink(pz::Stream& in, AbstractRouteLink& link)
{
    unsigned long id = 0;
    int32 count = 0;
    if (!in.Read(id))
        return false;
    link.SetLinkUUID(id);
    // The count is tested against the bytes left before any point is added, so a damaged count
    // cannot start a huge loop: with 40 bytes left, 2 points are allowed and 3 are refused.
    if (!in.Read(count) || count < 0 || count > (in.GetSize() - in.Tell()) / kRoutePointBytes)
        return false;
    for (int32 i = 0; i < count; ++i) {
        double longitude = 0, latitude = 0;
        if (!in.Read(longitude) || !in.Read(latitude))
            return false;
        // Longitude is read first but passed second. Points are appended, so a link that is being
        // reused needs Reset first or its old geometry stays in front.
        link.AddPointToGeometry(latitude, longitude);
    }
    bool inverse = false, driveOnLeft = false, roundabout = false, tunnel = false;
    double length = 0, freeSpeed = 0, limit = 0;
    unsigned char roadType = 0;
    if (!ReadSetFlag(in, inverse))
        return false;
    link.SetIsGeometryInverse(inverse);
    // The three numbers are read together before any is applied, so a cut among them leaves all
    // three unchanged; the last three flags are handled the same way.
    if (!in.Read(length) || !in.Read(freeSpeed) || !in.Read(limit))
        return false;
    link.SetLinkLengthM(length);
    link.SetLinkFreeSpeed(freeSpeed);
    link.SetLinkSpeedLimit(limit);
    if (!in.Read(roadType))
        return false;
    link.SetIsRoadType(roadType);
    if (!ReadSetFlag(in, driveOnLeft) || !ReadSetFlag(in, roundabout) || !ReadSetFlag(in, tunnel))
        return false;
    link.SetIsDriveOnLeft(driveOnLeft);
    link.SetIsRoundabout(roundabout);
    link.SetIsTunnel(tunnel);
    return true;
}

} // namespace

void AbstractRouteLink::Serialize(pz::Stream& out)
{
    const TRouteGeometry& geometry = GetLinkGeometry();
    out.Write(GetLinkUUID());
    out.Write(static_cast<int32>(geometry.size()));
    // The first member of a point is the longitude, matching the order in which ReadRouteLink
    // takes the pair.
    for (const TRoutePoint& point : geometry) {
        out.Write(point.first);
        out.Write(point.second);
    }
    streamfields::WriteFlag(out, GetIsGeometryInverse());
    out.Write(GetLinkLengthM());
    out.Write(GetLinkFreeSpeed());
    out.Write(GetLinkSpeedLimit());
    out.Write(GetRoadType());
    streamfields::WriteFlag(out, GetIsDriveOnLeft());
    streamfields::WriteFlag(out, GetIsRoundabout());
    streamfields::WriteFlag(out, GetIsTunnel());
}

void AbstractRouteLink::Deserialize(pz::Stream& in)
{
    // Any value cut short, or a point count the rest of the stream cannot hold, ends the read at
    // the stream's end, so a reader loop stops there.
    if (!ReadRouteLink(in, *this))
        in.SeekEnd();
}

// Position matters: links 7, 9 and links 9, 7 are different routes. Geometry, speeds and flags are
// not looked at, two routes without links are equal, and a null other never is.
bool IRouteObject::Equal(pz::shared_ptr<IRouteObject> other)
{
    if (!other)
        return false;
    const unsigned long count = GetNumberOfLinks();
    if (count != other->GetNumberOfLinks())
        return false;
    for (unsigned long i = 0; i < count; ++i)
        if (GetLink(i)->GetLinkUUID() != other->GetLink(i)->GetLinkUUID())
            return false;
    return true;
}

// Arguments come latitude first, but the stored pair is longitude first.
void RouteLinkImpl::AddPointToGeometry(double latitude, double longitude)
{
    m_geometry.push_back(TRoutePoint(longitude, latitude));
}

// The identifier and road type return to their own "none" constants, while the remaining fields go
// to zero, false or empty.
void RouteLinkImpl::Reset()
{
    m_linkId = kNoLinkId;
    m_geometry.clear();
    m_roadType = kUnknownRoadType;
    m_length = 0;
    m_freeSpeed = 0;
    m_speedLimit = 0;
    m_geometryInverse = false;
    m_driveOnLeft = false;
    m_roundabout = false;
    m_tunnel = false;
}

// Success is judged by whether the list grew, which lets AddEmptyRouteLink notice a link that was
// not stored.
bool RouteObjectImpl::Append(pz::shared_ptr<RouteLinkImpl> link)
{
    const std::size_t before = m_links.size();
    m_links.push_back(std::move(link));
    return m_links.size() > before;
}

AbstractRouteLink* RouteObjectImpl::AddEmptyRouteLink()
{
    pz::shared_ptr<RouteLinkImpl> link = pz::make_shared<RouteLinkImpl>();
    // Taken before the move, which leaves link empty. The route keeps ownership, so the caller
    // must not delete the returned pointer or use it after the route and any other owners have let
    // the link go.
    RouteLinkImpl* made = link.get();
    if (!made || !Append(std::move(link)))
        return nullptr;
    return made;
}

void RouteObjectImpl::AddLinkToRoute(pz::shared_ptr<RouteLinkImpl> link)
{
    Append(std::move(link));
}

} // namespace datatypes
} // namespace esm
