// The landmark-to-waypoint conversion of the landmarks' stand-in: what a route request needs of a
// landmark until the landmarks land here.
#include <Engine/ApiImpl/LandmarkFormat.h>

#include <Routing/WaypointsList.h>

namespace qorImpl {

namespace {

unsigned KindIcon(int kind)
{
    switch (kind) {
    case 0: return CLandmarkFormat::kDepartureIcon;
    case 1:
    case 2: return CLandmarkFormat::kIntermediateIcon;
    case 3: return CLandmarkFormat::kDestinationIcon;
    default: return CLandmarkFormat::kOtherWaypointIcon;
    }
}

} // namespace

bool CLandmarkFormat::ConvertLandmarkToWaypoint(TWayPoint& waypoint, const CLandmark& landmark, int kind)
{
    if (const TLandmarkToWaypoint& converter = LandmarkToWaypointSeam())
        return converter(waypoint, landmark, kind);
    // The waypoint keeps its position and icon in its route waypoint: without one it holds nothing.
    if (!waypoint.GetRouteWpt())
        return false;
    static constexpr qor::EAddressField kFields[] = {
        qor::AF_StreetName, qor::AF_StreetNumber, qor::AF_PostalCode, qor::AF_Settlement, qor::AF_City,
        qor::AF_County,     qor::AF_State,        qor::AF_Country,
    };
    // A new waypoint's texts are empty: only what the landmark has is copied.
    if (!landmark.GetAddress().IsEmpty())
        for (const qor::EAddressField field : kFields)
            waypoint.SetAddressField(int(field), landmark.GetAddress().GetField(field));
    if (!landmark.GetDescription().IsEmpty())
        waypoint.m_description = landmark.GetDescription();
    const icon::CIconContainer& own = landmark.GetIcon();
    waypoint.SetIcon(own.IsValid() ? unsigned(own.GetUid()) : KindIcon(kind));
    // The stand-in landmark has no entrances: its own coordinates.
    waypoint.SetCoordinate(landmark.GetCoordinates().ToVec2i());
    waypoint.SetName(landmark.GetName());
    return true;
}

} // namespace qorImpl
