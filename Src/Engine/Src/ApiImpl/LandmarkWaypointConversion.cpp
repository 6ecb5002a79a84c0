// Landmarks into route waypoints for a route request, and route waypoints back into landmarks.
#include <Engine/ApiImpl/LandmarkFormat.h>

#include <API/Image.h>
#include <DBTools/FixedSizeIso.h>
#include <DBTools/MapDetails.h>
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Icon/IconService.h>
#include <Routing/WaypointsList.h>

namespace qorImpl {

// Named apart: the engine compiles its files in unity batches.
namespace landmark_waypoint {
namespace {

// The address fields a waypoint keeps, both ways.
constexpr qor::EAddressField kWaypointFields[] = {
    qor::AF_Country,    qor::AF_State,      qor::AF_County,     qor::AF_City,         qor::AF_Settlement,
    qor::AF_PostalCode, qor::AF_StreetName, qor::AF_StreetNumber, qor::AF_District,
};

// What the icon service answers for an icon it cannot make again.
constexpr unsigned kNoDeducibleIcon = 0xFFFFFFFFu;

unsigned RoleIcon(int role)
{
    switch (role) {
    case 0: return CLandmarkFormat::kDepartureIcon;
    case 1:
    case 2: return CLandmarkFormat::kIntermediateIcon;
    case 3: return CLandmarkFormat::kDestinationIcon;
    default: return CLandmarkFormat::kOtherWaypointIcon;
    }
}

} // namespace
} // namespace landmark_waypoint

int CLandmarkFormat::ConvertLandmarkToWaypoint(TWayPoint& waypoint, const CLandmark& landmark, int role)
{
    if (const TLandmarkToWaypoint& converter = LandmarkToWaypointSeam())
        return converter(waypoint, landmark, role) ? 1 : 0;
    // The position and the icon live in the route waypoint: without one the waypoint holds
    // neither, and a route over it would start from nowhere.
    if (!waypoint.GetRouteWpt())
        return 0;
    const CAddressInfo& address = landmark.GetAddress();
    for (const qor::EAddressField field : landmark_waypoint::kWaypointFields)
        waypoint.SetAddressField(int(field), pz::StringW(address.GetFieldName(field).GetData()));
    waypoint.m_description = landmark.GetDescription();

    const unsigned deduced =
        icon::Service::m_Self ? icon::Service::m_Self->GetDeducibleIconId(landmark.GetIcon())
                              : landmark_waypoint::kNoDeducibleIcon;
    waypoint.SetIcon(deduced != landmark_waypoint::kNoDeducibleIcon ? deduced : landmark_waypoint::RoleIcon(role));

    const qor::IEntranceLocations* entrances = landmark.GetEntrances();
    const qor::ICoordinates* entrance =
        entrances && entrances->GetCount() > 0 ? entrances->GetCoordinates(0) : nullptr;
    waypoint.SetCoordinate(qorTranslations::qor2pz(entrance ? *entrance : landmark.GetCoordinates()));
    if (!landmark.GetName().IsEmpty())
        waypoint.SetName(landmark.GetName());
    return 1;
}

void CLandmarkFormat::ConvertWaypointToLandmark(CLandmark& landmark, const TWayPoint& waypoint, bool fillAddress)
{
    ConvertWaypointToLandmark(static_cast<qor::ILandmark&>(landmark), waypoint, fillAddress);
}

void CLandmarkFormat::ConvertWaypointToLandmark(qor::ILandmark& landmark, const TWayPoint& waypoint, bool fillAddress)
{
    const pz::Vec2<int> position = waypoint.GetCoordinate();
    CAddressInfo address;
    for (const qor::EAddressField field : landmark_waypoint::kWaypointFields)
        address.SetFieldNameFromPWString(waypoint.GetAddressField(int(field)), field);
    // The country of the map, not of whatever landmark the waypoint was made from.
    if (const unsigned country = CMapDetails::FirstCountryAt(position))
        address.SetFieldName(TIso3(country).GetText(), qor::AF_CountryCode);
    landmark.SetAddress(address);
    landmark.SetDescription(CString(waypoint.m_description.GetPtr(), int(waypoint.m_description.GetLength())));

    if (const qor::IIconDatabase* icons = SDK::GetIconDatabaseI()) {
        qor::IIcon* made = nullptr;
        if (icons->GetIconById(made, waypoint.GetIcon()) == 0 && made)
            landmark.SetIcon(*made);
        if (made)
            made->Release();
    }

    landmark.SetCoordinates(CCoordinates(position, 0.0));
    landmark.SetName(CString(waypoint.GetName().GetPtr(), int(waypoint.GetName().GetLength())));
    CString name;
    GetFormattedWaypointName(landmark, name, fillAddress);
    landmark.SetName(name);
    landmark.SetGeographicArea(
        qorTranslations::pz2qor(pz::Envelope<int>(position.x, position.y, position.x + 1, position.y + 1, false)));
}

} // namespace qorImpl
