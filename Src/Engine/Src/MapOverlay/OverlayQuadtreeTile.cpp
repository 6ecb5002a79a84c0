// The items of one overlay tile, and which of its icons raise alarms.
#include <Engine/MapOverlay/OverlayQuadtreeTile.h>

#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/AlarmServiceImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/MapOverlay/OverlayManagerBase.h>
#include <Engine/Navigation/NavigationSys.h>
#include <Platform/IO/Log.h>
#include <Routing/RoutingParams.h>

#include <cmath>
#include <cstdlib>

namespace overlay_quadtree_tile {

constexpr uint32 kNotNear = 0xFFFFFFFF;
constexpr double kDegreesPerRadian = 57.29577951308232;

// Half away from zero, inline: libm's lroundf per angle was a tenth of a search. Exact for a
// float's value, which a double holds with room to spare. An angle of the overlay's data that no
// int holds (NaN too) counts as 0 rather than overflowing.
int RoundHalfAway(float angle)
{
    const double value = angle;
    if (!(std::fabs(value) < 2147483647.0))
        return 0;
    return int(value < 0.0 ? value - 0.5 : value + 0.5);
}

// The course in whole degrees, once per tile: false when no direction is known.
bool Heading(const CNavigationSys* navigation, int& heading)
{
    double radians = 0.0;
    if (!navigation || !navigation->GetGpsDirection(radians))
        return false;
    heading = int(std::lround(radians * kDegreesPerRadian));
    return true;
}

// The item's directions in whole degrees, turned to face the course when the item asks so;
// their number.
uint32 AlarmDirections(const IOverlayIcon& icon, int (&out)[2])
{
    const TOverlayDirections* record = icon.GetDirections();
    if (!record)
        return 0;
    const uint32 count = record->count < 2 ? record->count : 2;
    for (uint32 i = 0; i < count; ++i) {
        out[i] = RoundHalfAway(record->angle[i]);
        if (icon.IsAlarmOppositeToGPS())
            out[i] = (out[i] + 180) % 360;
    }
    return count;
}

// Straight ahead of the position: its distance when a direction of the item lies within the
// field of view of the heading, kNotNear otherwise.
uint32 DistanceAhead(const CNavigationSys* navigation, bool hasHeading, int heading, const pz::Vec2<int>& position,
                     const int* directions, uint32 count, int fieldOfView)
{
    if (!navigation || !navigation->CheckInGPSView(position) || !hasHeading)
        return kNotNear;
    for (uint32 i = 0; i < count; ++i) {
        const int apart = std::abs(directions[i] - heading);
        if ((apart < 360 - apart ? apart : 360 - apart) < fieldOfView)
            return CWGS84Utils::GetDistMFromWGS84(navigation->GetGpsPos(), position);
    }
    return kNotNear;
}

} // namespace overlay_quadtree_tile

using namespace overlay_quadtree_tile;

pz::shared_ptr<COverlayQuadtreeTile> COverlayQuadtreeTile::CreateTile(uint32 tileId)
{
    return pz::make_shared<COverlayQuadtreeTile>(tileId);
}

bool COverlayQuadtreeTile::LoadTileData(IOverlayManagerBase* manager, bool flag)
{
    return manager && manager->LoadTileData(m_geometries, m_icons, this, flag);
}

bool COverlayQuadtreeTile::SearchAlarms(qorImpl::IAlarmServiceCore* alarmService, const pz::set<int>* categories) const
{
    static const char* const function = "COverlayQuadtreeTile::SearchAlarms";
    if (!alarmService)
        return true;
    const pz::Envelope<int> envelope = alarmService->GetGPSAlarmEnvelope();
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    const uint32 alongRoute = params ? params->GetAlongRouteRadius() : 0;
    qorImpl::CNavigationService* service = qorImpl::SDK::GetNavigationService();
    CNavigationSys* navigation = service ? service->GetNavigationSys() : nullptr;
    const double alarmDistance = alarmService->GetAlarmDistance();
    int heading = 0;
    const bool hasHeading = Heading(navigation, heading);

    for (const pz::shared_ptr<IOverlayIcon>& icon : m_icons) {
        if (!icon || !icon->IsAlarming())
            continue;
        const pz::Vec2<int> position = icon->GetPosition().ToVec2i();
        if (categories && categories->find(icon->GetCategoryId()) == categories->end())
            continue;
        const uint32 impact = icon->GetImpactRadius();
        pz::Vec2<int> margin(0, 0);
        if (impact > alongRoute) {
            CWGS84Utils local;
            local.Init(position.y, 0.0);
            margin = pz::Vec2<int>(int(local.TransformMeterToWGS84(position, impact, true)),
                                   int(local.TransformMeterToWGS84(position, impact, false)));
        }
        if (!envelope.PointInEnvelope(position, margin))
            continue;

        int directions[2] = {0, 0};
        const uint32 count = AlarmDirections(*icon, directions);
        uint32 distance = kNotNear;
        if (navigation && navigation->IsNavigatingRouteValid()) {
            uint32 fieldOfView = icon->GetAlarmFOV(true);
            uint32 radius = impact ? impact : alongRoute;
            // Alarmed in the previous check: a little slack keeps it from flickering at the edge.
            if (icon->m_flags & IOverlayIcon::kAlarmedBefore) {
                ++radius;
                ++fieldOfView;
            }
            const pz::shared_ptr<CRouteSys> route = navigation->GetRoutePtr();
            CRouteAlarms* routeAlarms = route ? route->GetAlarms() : nullptr;
            uint32 routeDirections[2] = {uint32(directions[0]), uint32(directions[1])};
            if (routeAlarms)
                distance = routeAlarms->IsAlarmPointNearRoute(position, radius, routeDirections, count, fieldOfView);
        } else {
            distance = DistanceAhead(navigation, hasHeading, heading, position, directions, count,
                                     int(icon->GetAlarmFOV(false)));
        }

        if (double(distance) > double(impact) + alarmDistance)
            continue;
        if (!alarmService->AddOverlayItem(icon, int(distance)))
            pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "E")
                .LogA("<%s><%s> Error adding overlay item to alarmed collection", "SDK", function);
    }
    return true;
}
