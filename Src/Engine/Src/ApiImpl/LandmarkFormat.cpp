// The landmark-to-waypoint conversion of the landmarks' stand-in: what a route request needs of a
// landmark until the landmarks land here.
#include <Engine/ApiImpl/LandmarkFormat.h>

#include <Routing/WaypointsList.h>

namespace qorImpl {

namespace {

// The stand-in's one layout: the street to the country.
constexpr qor::EAddressField kDefaultOrder[] = {
    qor::AF_StreetName, qor::AF_StreetNumber, qor::AF_PostalCode, qor::AF_Settlement, qor::AF_City,
    qor::AF_County,     qor::AF_State,        qor::AF_Country,
};

// Sets the flag of every listed field id inside 0 to 18 to on.
void MarkFields(bool (&shown)[qor::AF_FieldCount], const qor::IList<int>& fields, bool on)
{
    const int count = fields.GetCount();
    for (int i = 0; i < count; ++i)
        if (const int* id = fields.GetItem(i))
            if (unsigned(*id) < unsigned(qor::AF_FieldCount))
                shown[*id] = on;
}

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

void CLandmarkFormat::FormatAddress(qor::IString& out, const qor::IAddressInfo& address, const qor::IList<int>* include,
                                    const qor::IList<int>* exclude, qor::IList<qor::IString>* lines)
{
    (void)lines;
    bool shown[qor::AF_FieldCount];
    for (bool& flag : shown)
        flag = include == nullptr;
    if (include)
        MarkFields(shown, *include, true);
    if (exclude)
        MarkFields(shown, *exclude, false);
    pz::StringW text;
    bool afterStreet = false;
    for (const qor::EAddressField field : kDefaultOrder) {
        const char16_t* value = address.GetFieldName(field).GetData();
        if (!shown[field] || *value == 0)
            continue;
        if (!text.IsEmpty())
            text += afterStreet && field == qor::AF_StreetNumber ? u" " : u", ";
        text += value;
        afterStreet = field == qor::AF_StreetName;
    }
    out.Assign(text.GetPtr(), int(text.GetLength()));
}

bool CLandmarkFormat::ConvertLandmarkToWaypoint(TWayPoint& waypoint, const CLandmark& landmark, int kind)
{
    if (const TLandmarkToWaypoint& converter = LandmarkToWaypointSeam())
        return converter(waypoint, landmark, kind);
    // The waypoint keeps its position and icon in its route waypoint: without one it holds nothing.
    if (!waypoint.GetRouteWpt())
        return false;
    // A new waypoint's texts are empty: only what the landmark has is copied.
    for (const qor::EAddressField field : kDefaultOrder) {
        const char16_t* value = landmark.GetAddress().GetFieldName(field).GetData();
        if (*value != 0)
            waypoint.SetAddressField(int(field), pz::StringW(value));
    }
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
