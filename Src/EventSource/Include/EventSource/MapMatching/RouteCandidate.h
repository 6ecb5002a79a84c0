#pragma once
// The planned route as a match candidate: the route object and the questions about its links.
#include <EventSource/DataTypes/IRouteObject.h>
#include <EventSource/MapMatching/Candidate.h>
#include <EventSource/MapMatching/Link.h>

#include <Platform/STL/shared_ptr.h>

namespace esm {
namespace mm {

class RouteCandidate : public Candidate {
public:
    // Links of the loaded route's object; 0 without one.
    uint64 GetNrOfLinks() const;
    // The route's link with that id, searched from segment (-1: the first) to segment + 50; the
    // empty link when there is none.
    pz::shared_ptr<TLink> GetRouteLink(uint64 linkId, int segment) const;
    // mode 0 either direction, 1 along the geometry, 2 against it; segment < 0 searches all links.
    bool LinkIsOnRoute(uint64 linkId, uint8 mode, int segment) const;

    pz::shared_ptr<datatypes::IRouteObject> m_routeObject;
};

} // namespace mm
} // namespace esm
