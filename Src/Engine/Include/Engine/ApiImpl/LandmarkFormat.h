#pragma once
// Stand-in for the landmarks' address formatter until the landmarks land here: it knows no
// per-country layouts and no options yet, only its default field order, from the street to the
// country, the fields present joined by ", " (the number after its street with a space). Its
// owner replaces the body in this file.
#include <API/AddressInfo.h>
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
    // text becomes address in one line; an empty address gives an empty text.
    static void FormatAddress(pz::StringW& text, const CAddressInfo& address)
    {
        static constexpr qor::EAddressField kOrder[] = {
            qor::AF_StreetName, qor::AF_StreetNumber, qor::AF_PostalCode, qor::AF_Settlement, qor::AF_City,
            qor::AF_County,     qor::AF_State,        qor::AF_Country,
        };
        text = pz::StringW();
        bool afterStreet = false;
        for (const qor::EAddressField field : kOrder) {
            const pz::StringW value = address.GetField(field);
            if (value.IsEmpty())
                continue;
            if (!text.IsEmpty())
                text += afterStreet && field == qor::AF_StreetNumber ? u" " : u", ";
            text += value.GetPtr();
            afterStreet = field == qor::AF_StreetName;
        }
    }

    // waypoint takes landmark's address texts, description, icon (the landmark's own, else one
    // of its kind: 0 departure, 2 intermediate, 3 destination), coordinate and name; false when
    // the waypoint cannot hold them (LandmarkFormat.cpp). A converter set on the seam replaces
    // it, as the landmarks will.
    static bool ConvertLandmarkToWaypoint(TWayPoint& waypoint, const CLandmark& landmark, int kind);
    using TLandmarkToWaypoint = std::function<bool(TWayPoint&, const CLandmark&, int)>;
    static TLandmarkToWaypoint& LandmarkToWaypointSeam()
    {
        static TLandmarkToWaypoint converter;
        return converter;
    }
    // The waypoint icons of the kinds, for a landmark without an icon of its own.
    static constexpr unsigned kDepartureIcon = 6036;
    static constexpr unsigned kIntermediateIcon = 6035;
    static constexpr unsigned kDestinationIcon = 6034;
    static constexpr unsigned kOtherWaypointIcon = 6008;

    // landmark becomes the route waypoint: its name and its position. Until the landmarks land
    // here the flag changes nothing. Waypoint is the routing's waypoint record (TWayPoint), kept
    // a template parameter so that this header needs no routing header.
    template <class Waypoint> static void ConvertWaypointToLandmark(CLandmark& landmark, const Waypoint& waypoint, bool flag)
    {
        (void)flag;
        const pz::Vec2<int> position = waypoint.GetCoordinate();
        landmark.SetName(waypoint.GetName());
        landmark.SetPosition(position);
        landmark.SetCoordinates(CCoordinates(position, 0.0));
    }
    template <class Waypoint>
    static void ConvertWaypointToLandmark(qor::ILandmark& landmark, const Waypoint& waypoint, bool flag)
    {
        CLandmark engine;
        ConvertWaypointToLandmark(engine, waypoint, flag);
        landmark.SetName(CString(engine.GetName().GetPtr(), int(engine.GetName().GetLength())));
        landmark.SetCoordinates(engine.GetCoordinates());
    }
};

} // namespace qorImpl
