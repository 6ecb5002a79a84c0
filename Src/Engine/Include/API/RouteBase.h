#pragma once
// What a route and each of its segments answer alike: waypoints, time and distance, area, costs
// and a one-line summary. The defaults are an empty route's answers.
#include <API/ApiObject.h>
#include <API/List.h>
#include <API/String.h>
#include <API/TimeDistance.h>

namespace qor {

class IGeographicArea;
class ILandmark;

class IRouteBase : public IShared {
public:
    // A new list of every waypoint in out: 0; -18 for an empty route (out untouched).
    virtual int GetWaypoints(IList<ILandmark>*& out) const { return (void)out, -18; }
    // The whole route's time and distance.
    virtual TimeDistance GetTimeDistance() const { return TimeDistance(); }
    // The route's region, written in area's kind; an empty route leaves it untouched.
    virtual void GetGeographicArea(IGeographicArea& area) const { (void)area; }
    // Whether some stretch of the route costs (tolls).
    virtual bool GetIncursCosts() const { return false; }
    // One line of text: transport, distance and time; empty while there is none.
    virtual void GetSummary(IString& out) const { out.Assign(u"", 0); }
};

} // namespace qor
