#pragma once
// Stand-in for the landmarks' text formatting until the landmarks land here: it knows no
// per-country layouts yet (see FormatAddress). Its owner replaces the bodies in this file and in
// LandmarkFormat.cpp.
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
    // out becomes the address in one line. The fields shown: those of include (all without one),
    // less those of exclude; ids outside 0 to 18 are ignored. Until the landmarks land here the
    // stand-in lays them out in its default order, from the street to the country, joined by
    // ", " (the number after its street with a space), and fills no list of lines.
    static void FormatAddress(qor::IString& out, const qor::IAddressInfo& address, const qor::IList<int>* include,
                              const qor::IList<int>* exclude, qor::IList<qor::IString>* lines);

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
        landmark.SetName(qorImpl::CString(waypoint.GetName()));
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
