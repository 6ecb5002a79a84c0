#pragma once
// The texts under which a landmark is shown (a one-line address, a display name, a name with a
// details line that does not repeat it, a route waypoint's name), the completion of its address
// from the map, and the conversion between landmarks and route waypoints. The address lines come
// from the country's address format (CAddressInfo::CAddressParser). Used on the API thread.
#include <API/AddressInfo.h>
#include <API/List.h>
#include <API/Landmark.h>
#include <Engine/ApiImpl/AddressInfoImpl.h>
#include <Engine/ApiImpl/CString.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/LandmarkImpl.h>
#include <Platform/Strings/DString.h>

#include <functional>

class TWayPoint;

namespace qorImpl {

class CLandmarkFormat {
public:
    // out becomes the address in one line: its lines by the country's format, each trimmed,
    // repeated and empty ones left out, joined by ", ". The fields shown: those of include (all
    // without one, none for an empty one), less those of exclude; ids outside 0 to 18 are
    // ignored. lines, when given, receives each line joined.
    static void FormatAddress(qor::IString& out, const qor::IAddressInfo& address, const qor::IList<int>* include,
                              const qor::IList<int>* exclude, qor::IList<qor::IString>* lines);
    // The display name: the name, else street and number, else the city (with the postal code
    // for a postal-area icon), else settlement, county or state, else the country, else the
    // translated "Unknown".
    static void FormatName(qor::IString& out, const qor::ILandmark& landmark);
    // The display name (an address-like "<...>" name by street and number) and a details line of
    // the address fields the name does not hold already (the country unless skipCountry; never
    // the postal code). Details fall back on the description, then on the landmark's name.
    static void FormatLandmarkDetails(qor::IString& name, qor::IString& details, const qor::ILandmark& landmark,
                                      bool skipCountry);
    // The text under which a route waypoint is shown. It changes the landmark although it takes
    // it constant: fillAddress completes its address first (FillLandmarkAddressInfo), and a name
    // that only says "near" its own city while it has a street is cleared in it.
    static void GetFormattedWaypointName(const qor::ILandmark& landmark, CString& out, bool fillAddress);
    // Fills empty street, city and county (settlement, and with force country and country code,
    // only from non-empty ones) from the nearest map location of the primary map view. Without
    // force a landmark that has a city, settlement or county is left alone; a null one is ignored.
    static void FillLandmarkAddressInfo(qor::ILandmark* landmark, bool force);

    // waypoint takes landmark's address texts, description, icon (the icon service's id for the
    // landmark's icon, else one of its role: 0 departure, 1 and 2 intermediate, 3 destination,
    // any other the default), its first entrance or else its coordinates, and a non-empty name.
    // 1; 0 only when the waypoint cannot hold a position (no memory for its route waypoint).
    // A converter set on the seam replaces it.
    static int ConvertLandmarkToWaypoint(TWayPoint& waypoint, const CLandmark& landmark, int role);
    using TLandmarkToWaypoint = std::function<bool(TWayPoint&, const CLandmark&, int)>;
    static TLandmarkToWaypoint& LandmarkToWaypointSeam()
    {
        static TLandmarkToWaypoint converter;
        return converter;
    }
    // The waypoint icons of the roles, for a landmark whose icon the icon service cannot name.
    static constexpr unsigned kDepartureIcon = 6036;
    static constexpr unsigned kIntermediateIcon = 6035;
    static constexpr unsigned kDestinationIcon = 6034;
    static constexpr unsigned kOtherWaypointIcon = 6008;

    // landmark takes the waypoint's address texts (with the country code of the map tile at its
    // position), description, icon (when the icon database has one of its id), position (altitude
    // 0) and a one-unit rectangle around it as its area, and the name GetFormattedWaypointName
    // gives it (fillAddress passed on). Ids, extra icon, contact, entrances and extra info stay.
    static void ConvertWaypointToLandmark(CLandmark& landmark, const TWayPoint& waypoint, bool fillAddress);
    static void ConvertWaypointToLandmark(qor::ILandmark& landmark, const TWayPoint& waypoint, bool fillAddress);
};

} // namespace qorImpl
