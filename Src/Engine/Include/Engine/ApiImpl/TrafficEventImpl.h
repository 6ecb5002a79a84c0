#pragma once
// The engine's traffic events: the record the traffic service and the routes fill, and the event
// as it lies on a route, which the API hands out as a qor::IRouteTrafficEvent.
#include <API/TrafficEvent.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/GeographicAreaImpl.h>
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

namespace qorImpl {

class CTrafficEvent {
public:
    virtual ~CTrafficEvent() = default;
    // Where the event is; without coordinates when unknown.
    virtual CCoordinates GetReferencePoint() const { return m_referencePoint; }

    // Copies the record part of other.
    void AssignEvent(const CTrafficEvent& other)
    {
        if (&other == this)
            return;
        m_event = other.m_event;
        m_referencePoint = other.m_referencePoint;
        m_from = other.m_from;
        m_to = other.m_to;
        m_topLeft = other.m_topLeft;
        m_bottomRight = other.m_bottomRight;
        m_boundingBox.Assign(other.m_boundingBox);
        m_description = other.m_description;
        m_previewUrl = other.m_previewUrl;
    }
    // Empty again, as made.
    void ResetEvent() { AssignEvent(CTrafficEvent()); }

    // The plain values of an event.
    struct TValues {
        int32 m_delay = 0;                // s; -1 closed
        uint32 m_length = 0;              // m
        uint32 m_distanceToDestination = 0; // m, of the event's start
        uint32 m_eventClass = 0;
        uint32 m_eventCode = 0;
        uint32 m_eventId = 0;
        uint32 m_severity = 0;
        uint32 m_trafficImpact = 0;
        uint32 m_icon = 0xFFFFFFFFu;
        uint32 m_userRoadblockId = 0;
        bool m_userRoadblock = false;
        // Of a route event: the path-link index holding the reference point, the route's heading
        // there (radians clockwise from north) and the id of the event's last link.
        uint32 m_routeLinkIndex = 0;
        double m_heading = 0.0;
        uint64 m_lastLinkId = 0;
    };
    TValues m_event;
    CCoordinates m_referencePoint;
    CCoordinates m_from;
    CCoordinates m_to;
    // The bounding box and its two corners.
    CCoordinates m_topLeft;
    CCoordinates m_bottomRight;
    CRectangleGeographicArea m_boundingBox;
    pz::StringW m_description;
    pz::StringW m_previewUrl;
};

// A traffic event as it lies on a route, with the route's direction there.
class CRouteTrafficEvent : public qor::IRouteTrafficEvent, public CTrafficEvent, public pzAlloc {
public:
    CRouteTrafficEvent() = default;
    CRouteTrafficEvent(const CRouteTrafficEvent& other) : qor::IRouteTrafficEvent(), CTrafficEvent(other), pzAlloc() {}
    CRouteTrafficEvent& operator=(const CRouteTrafficEvent& other)
    {
        AssignEvent(other);
        return *this;
    }

    // An event of another kind leaves this one as it is.
    void Assign(const qor::ITrafficEvent& other) override
    {
        if (const CTrafficEvent* engine = dynamic_cast<const CTrafficEvent*>(&other))
            AssignEvent(*engine);
    }
    void Assign(const qor::IRouteTrafficEvent& other) override
    {
        Assign(static_cast<const qor::ITrafficEvent&>(other));
    }
    // The bearing the route object stored with the event: radians clockwise from north, in single
    // precision.
    virtual float GetRouteBearing() const { return float(m_event.m_heading); }
};

} // namespace qorImpl
