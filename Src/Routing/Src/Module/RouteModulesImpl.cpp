// Routing coordinates and route waypoints.
#include <DBTools/WGS84Utils.h>
#include <Platform/Math/Geometry2D.h>
#include <Routing/Helpers/RoutingHelpers.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RCLink.h>
#include <Routing/Module/RouteWaypoint.h>

// ---- Coordinates ----

pz::shared_ptr<ICoordinate> ICoordinate::Produce() { return pz::make_shared<CCoordinate>(); }

// Latitude comes first here, while the vectors used further down hold longitude in x and latitude
// in y.
pz::shared_ptr<ICoordinate> ICoordinate::Produce(double latitude, double longitude)
{
    const pz::shared_ptr<CCoordinate> c = pz::make_shared<CCoordinate>();
    if (c) {
        c->SetLatitude(latitude);
        c->SetLongitude(longitude);
    }
    return c;
}

pz::shared_ptr<ICoordinate> ICoordinate::Produce(double latitude, double longitude, double altitude)
{
    const pz::shared_ptr<CCoordinate> c = pz::make_shared<CCoordinate>();
    if (c) {
        c->SetLatitude(latitude);
        c->SetLongitude(longitude);
        c->SetAltitude(altitude);
    }
    return c;
}

pz::shared_ptr<ICoordinate> ICoordinate::Produce(const pz::Vec2<int>& units)
{
    const pz::shared_ptr<CCoordinate> c = pz::make_shared<CCoordinate>();
    if (c)
        c->AssignN(units);
    return c;
}

CCoordinate& CCoordinate::operator=(const CCoordinate& other)
{
    Assign(other);
    return *this;
}

CCoordinate& CCoordinate::operator=(const ICoordinate& other)
{
    Assign(other);
    return *this;
}

void CCoordinate::Assign(const ICoordinate& c)
{
    m_longitude = c.GetLongitude();
    m_latitude = c.GetLatitude();
    m_altitude = c.GetAltitude();
    if (c.IsValid())
        m_flags |= kLatitudeSet | kLongitudeSet;
    if (c.HasAltitude())
        m_flags |= kAltitudeSet;
}

// Takes c's position but keeps an altitude already set here: with 120 here and 300 in c the result
// stays at 120. The old value is saved first because Assign overwrites m_altitude.
void CCoordinate::AssignAtAltitude(const ICoordinate& c)
{
    const bool hadAltitude = HasAltitude();
    const double altitude = m_altitude;
    Assign(c);
    if (hadAltitude)
        SetAltitude(altitude);
}

// Compares the doubles exactly, without a tolerance, and leaves the flags out.
bool CCoordinate::operator==(const ICoordinate& c) const
{
    return m_latitude == c.GetLatitude() && m_longitude == c.GetLongitude() && m_altitude == c.GetAltitude();
}

bool CCoordinate::operator!=(const ICoordinate& c) const { return !(*this == c); }

// Moves this coordinate to the point of segment a-b that SegmentPoint finds for p. The search runs
// in a local frame set up from the mean latitude of the three points, because a degree of
// longitude shrinks away from the equator and raw degrees would distort the distances.
void CCoordinate::AssignOnSegment(const ICoordinate& a, const ICoordinate& b, const ICoordinate& p)
{
    // A segment without length would make da + db zero in the altitude formula below.
    if (a.Vec2d() == b.Vec2d()) {
        Assign(a);
        if (a.HasAltitude())
            SetAltitude(a.GetAltitude());
        return;
    }
    const pz::Vec2<double> an = a.Vec2dN(), bn = b.Vec2dN(), pn = p.Vec2dN();
    CWGS84Utils frame;
    frame.Init(RoutingHelpers::RoundUnits((an.y + bn.y + pn.y) / 3.0), 0.0);
    const pz::Vec2<double> al = frame.TransformWGS84ToPixel(an), bl = frame.TransformWGS84ToPixel(bn);
    const pz::Vec2<double> q = pz::Geometry2D<double>::SegmentPoint(al, bl, frame.TransformWGS84ToPixel(pn));
    const pz::Vec2<double> qn = frame.TransformPixelToWGS84(q);
    Assign(pz::Vec2<double>(qn.x / RoutingHelpers::kUnitsPerDegree, qn.y / RoutingHelpers::kUnitsPerDegree));
    if (a.HasAltitude() && b.HasAltitude()) {
        // Each end's altitude is weighted by the distance to the other end: altitudes 100 at a and
        // 200 at b with da = 30 and db = 10 give (200 * 30 + 100 * 10) / 40 = 175.
        const double da = pz::Geometry2D<double>::Distance(al, q), db = pz::Geometry2D<double>::Distance(bl, q);
        SetAltitude((b.GetAltitude() * da + a.GetAltitude() * db) / (da + db));
    }
}

// The place is given as distance d from a, in the same unit as length. With altitudes at both ends
// length must not be zero, as it is the divisor; d = 25 of 100 between 100 and 200 gives 125.
void CCoordinate::AssignOnSegment(const ICoordinate& a, const ICoordinate& b, double d, double length)
{
    if (a.Vec2d() == b.Vec2d()) {
        Assign(a);
        if (a.HasAltitude())
            SetAltitude(a.GetAltitude());
        return;
    }
    Assign(pz::Geometry2D<double>::SegmentPoint(a.Vec2d(), b.Vec2d(), d, length));
    if (a.HasAltitude() && b.HasAltitude())
        SetAltitude((b.GetAltitude() * d + a.GetAltitude() * (length - d)) / length);
}

// ---- Waypoints ----

pz::shared_ptr<IRouteWaypoint> IRouteWaypoint::Produce(uint32 routeId) { return pz::make_shared<CRouteWaypoint>(routeId); }

// A null source yields a new waypoint with route id 0 instead of a null pointer.
pz::shared_ptr<IRouteWaypoint> IRouteWaypoint::Produce(const pz::shared_ptr<IRouteWaypoint>& source)
{
    if (!source)
        return Produce(0);
    // CRouteWaypoint is the only implementation; its copy keeps the coordinates' flags exactly.
    return pz::make_shared<CRouteWaypoint>(static_cast<const CRouteWaypoint&>(*source));
}

// Copies field by field, so a field added to the class needs a line here too.
CRouteWaypoint& CRouteWaypoint::operator=(const CRouteWaypoint& other)
{
    if (this == &other)
        return *this;
    m_routeId = other.m_routeId;
    m_coordinate.Assign(other.m_coordinate);
    m_coordinateOnLink.Assign(other.m_coordinateOnLink);
    m_name = other.m_name;
    m_icon = other.m_icon;
    m_customId = other.m_customId;
    m_customFlags = other.m_customFlags;
    m_type = other.m_type;
    m_linkUUID = other.m_linkUUID;
    m_positionOnLink = other.m_positionOnLink;
    m_headingOnLink = other.m_headingOnLink;
    m_orientationOnLink = other.m_orientationOnLink;
    m_enumeration = other.m_enumeration;
    m_restrictedTransport = other.m_restrictedTransport;
    m_navigationMode = other.m_navigationMode;
    m_headingAdjusted = other.m_headingAdjusted;
    m_solutionPart = other.m_solutionPart;
    m_trackPartIndex = other.m_trackPartIndex;
    m_temperature = other.m_temperature;
    return *this;
}

// Puts the waypoint at the end of the link in travel direction. Positions count along the link's
// own direction, so that end is 1.0 normally and 0.0 when the link is travelled inversely.
void CRouteWaypoint::SetAsLinkDest(const IRCLink& link, const ICoordinate& c)
{
    SetPositionOnLink(link.GetInverse() ? 0.0 : 1.0);
    SetCoordinateOnLink(c);
    SetCoordinate(c);
    SetLinkUUID(link.GetUUID());
}
