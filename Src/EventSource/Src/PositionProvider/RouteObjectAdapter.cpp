/*
 * Presents a calculated route as the read-only route object that position code consumes. The
 * constructor walks the route's description once and wraps its links in RouteLinkAdapter objects,
 * which RouteObjectAdapter owns and hands out as raw pointers. A link adapter forwards its queries
 * to the wrapped description link, except for the shape, which is converted on first request and
 * then kept. The setters of the shared interface assert, since nothing can be written back.
 */
#include <EventSource/PositionProvider/RouteObjectAdapter.h>

#include <Platform/DateTime/Time.h>
#include <Platform/Utils/System.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/RouteDescription.h>

namespace esm {
namespace datasource {

namespace {

// Road types of the description's link classes 0..29.
const unsigned char kRoadTypeOfClass[30] = {0,  8,  1,  9,  2,  10, 3,  11, 4,  12, 6,  13, 14, 5,  18,
                                            7,  24, 23, 15, 20, 19, 22, 21, 25, 26, 17, 16, 27, 100, 101};
const unsigned char kUnknownRoadType = 18;

} // namespace

RouteLinkAdapter::RouteLinkAdapter(pz::shared_ptr<const IRDRouteLink> link) : m_pLink(std::move(link)) {}

RouteLinkAdapter::~RouteLinkAdapter() = default;

// Looks the class up by index: class 1 gives 8 and class 29 gives 101, while 30 and above fall
// back to kUnknownRoadType. The sizeof comparison counts entries only because an entry is one
// byte.
unsigned char RouteLinkAdapter::RoadTypeOfClass(unsigned cls)
{
    return cls < sizeof(kRoadTypeOfClass) ? kRoadTypeOfClass[cls] : kUnknownRoadType;
}

unsigned long RouteLinkAdapter::GetLinkUUID() const { return m_pLink->GetUUID(); }

// Converts the shape once, under double-checked locking, and returns a reference to the kept copy.
// Once the flag is set the vector is no longer changed, so later callers read it without the lock.
const datatypes::TRouteGeometry& RouteLinkAdapter::GetLinkGeometry() const
{
    if (m_bGeometryFilled.load(std::memory_order_acquire))
        return m_Geometry;
    pz::ThreadSyncLock lock(m_GeometrySync);
    // Another thread may have filled the shape while this one waited for the lock; without this
    // second check the points would be appended twice.
    if (m_bGeometryFilled.load(std::memory_order_relaxed))
        return m_Geometry;
    const pz::vector<ICoordinate*>& raw = m_pLink->GetGeometryRaw();
    // An empty shape is not marked as filled, so the next call asks the link again.
    if (raw.empty())
        return m_Geometry;
    m_Geometry.reserve(raw.size());
    for (const ICoordinate* coordinate : raw) {
        const pz::Vec2<double> point = coordinate->Vec2d();
        m_Geometry.push_back(datatypes::TRoutePoint(point.x, point.y));
    }
    // Stored after the last point is in: the release pairs with the acquire above, so a reader
    // that sees true also sees the whole vector.
    m_bGeometryFilled.store(true, std::memory_order_release);
    return m_Geometry;
}

bool RouteLinkAdapter::GetIsGeometryInverse() const { return m_pLink->GetInverse(); }

double RouteLinkAdapter::GetLinkLengthM() const { return double(m_pLink->GetTimeDistance().GetDistanceM(0)); }

double RouteLinkAdapter::GetLinkFreeSpeed() const { return m_pLink->GetAttributes().GetSpeedMS(); }

double RouteLinkAdapter::GetLinkSpeedLimit() const
{
    const pz::Time::PDateTime anyTime;
    return m_pLink->GetAttributes().GetSpeedLimitMS(anyTime);
}

unsigned char RouteLinkAdapter::GetRoadType() const { return RoadTypeOfClass(m_pLink->GetAttributes().GetClass()); }

bool RouteLinkAdapter::GetIsDriveOnLeft() const
{
    return m_pLink->GetAttributes().GetDriveSide() == IRDRouteLinkAttributes::eDriveLeft;
}

bool RouteLinkAdapter::GetIsRoundabout() const { return m_pLink->GetAttributes().GetCircular(); }

bool RouteLinkAdapter::GetIsTunnel() const { return m_pLink->GetAttributes().GetTunnel(); }

// The adapter mirrors the route description, which it cannot write to.
void RouteLinkAdapter::SetLinkUUID(unsigned long) { PZ_ASSERT(false); }
void RouteLinkAdapter::AddPointToGeometry(double, double) { PZ_ASSERT(false); }
void RouteLinkAdapter::SetIsGeometryInverse(bool) { PZ_ASSERT(false); }
void RouteLinkAdapter::SetLinkLengthM(double) { PZ_ASSERT(false); }
void RouteLinkAdapter::SetLinkFreeSpeed(double) { PZ_ASSERT(false); }
void RouteLinkAdapter::SetLinkSpeedLimit(double) { PZ_ASSERT(false); }
void RouteLinkAdapter::SetIsRoadType(unsigned char) { PZ_ASSERT(false); }
void RouteLinkAdapter::SetIsDriveOnLeft(bool) { PZ_ASSERT(false); }
void RouteLinkAdapter::SetIsRoundabout(bool) { PZ_ASSERT(false); }
void RouteLinkAdapter::SetIsTunnel(bool) { PZ_ASSERT(false); }

RouteObjectAdapter::RouteObjectAdapter(unsigned long id) : m_nId(id) {}

RouteObjectAdapter::RouteObjectAdapter(pz::shared_ptr<IBaseRoute> route, datatypes::ETransportMode mode,
                                       unsigned long id)
    : m_eMode(mode), m_pRoute(std::move(route)), m_nId(id)
{
    // Reads m_pRoute because route has already been moved from. A null route or one without a
    // description leaves an object with no links.
    const IRouteDescription* description = m_pRoute ? m_pRoute->GetDescription() : nullptr;
    if (!description)
        return;
    const IRDIterRLEx end = description->endRLEx(IRouteDescription::kRLExWholeRoute);
    for (IRDIterRLEx it = description->beginRLEx(0, 1, 0); it != end; ++it) {
        RouteLinkAdapter* link = new RouteLinkAdapter(pz::shared_ptr<const IRDRouteLink>(it.ptr()));
        if (!link)
            break;
        m_Links.push_back(link);
    }
}

// The links are held as raw pointers and deleted here, so a pointer from GetLink must not outlive
// this object.
RouteObjectAdapter::~RouteObjectAdapter()
{
    for (datatypes::AbstractRouteLink* link : m_Links)
        delete link;
}

// An index past the end gives null, which callers have to expect for a route without links.
datatypes::AbstractRouteLink* RouteObjectAdapter::GetLink(unsigned long index)
{
    return index < m_Links.size() ? m_Links[index] : nullptr;
}

void RouteObjectAdapter::SetTransportMode(datatypes::ETransportMode) { PZ_ASSERT(false); }

datatypes::AbstractRouteLink* RouteObjectAdapter::AddEmptyRouteLink()
{
    PZ_ASSERT(false);
    return nullptr;
}

} // namespace datasource
} // namespace esm
