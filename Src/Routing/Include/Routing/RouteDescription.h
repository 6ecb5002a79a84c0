#pragma once
// Stand-in for the route description until it lands here: a calculated route as the walk of its
// route links, each with its identity, length, shape and attributes, and the route elements with
// their guidance. Its owner replaces this file's bodies.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>
#include <Platform/Utils/System.h>
#include <Platform/DateTime/Time.h>
#include <Routing/Description/RDGuidanceDirection.h>
#include <Routing/Description/RDMatchInformation.h>
#include <Routing/Description/RDPTInformation.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/Description/RDSigns.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/Module/Coordinate.h>

class IRDAbstractGeometry;

class CTerrainProfile;
class IRouteWaypoint;

class CDBTools;
class CLinkDD;
class ICoordinate;
class IRCLink;
class IRoutePreferencesData;

// One route link: the stretch of a map link that the route runs over.
class IRDRouteLink {
public:
    // An empty route link (a CRDRouteLink); empty when the heap is exhausted.
    static pz::shared_ptr<IRDRouteLink> Produce();
    // Fills link with the geometry and attributes of the map link linkId over from..to per cent
    // of it; drawData, calcLink and preferences may be null. False when the link cannot be read.
    static bool Assign(IRDRouteLink& link, CDBTools* tools, CLinkDD* drawData, uint64 linkId, double from, double to,
                       const IRCLink* calcLink, IRoutePreferencesData* preferences);

    virtual ~IRDRouteLink() = default;
    // Two routes that run over the same map link give the same value.
    virtual uint64 GetUUID() const = 0;
    virtual const IRDTimeDistance* GetTimeDistance() const = 0;
    // The shape in driving order, owned by the link; empty when the link has none.
    virtual const pz::vector<ICoordinate*>& GetGeometryRaw() const
    {
        static const pz::vector<ICoordinate*> none;
        return none;
    }
    // Null when the link has none.
    virtual const IRDRouteLinkAttributes* GetAttributes() const { return nullptr; }
    // Travelled against the map link's digitised direction.
    virtual bool GetInverse() const { return false; }
    // Tells a map link and its driving direction apart: the id's high word, then the low word of
    // the id shifted left by one with bit 0 the inverse flag.
    uint64 GetHash() const
    {
        const uint64 id = GetUUID();
        return (id & 0xFFFFFFFF00000000ull) | (uint32(id << 1) & ~1u) | (GetInverse() ? 1u : 0u);
    }
    // A recalculated route may join the route here.
    virtual bool GetRecalculationAllowed() const { return true; }
    // Engine units; all 0 when unknown.
    virtual pz::Envelope<int> GetEnvelopeIN() const { return pz::Envelope<int>(); }
    // 0 a link of the road network, 1 a public-transport ride, 2 a public-transport walk.
    virtual int32 GetLinkType() const { return 0; }
    // From the link's end to the end of its route element; null when not described.
    virtual const IRDTimeDistance* GetNextRouteElementTD() const { return nullptr; }
    // Seconds added for entering the link.
    virtual int32 GetTurnCost() const { return 0; }
    // Intermediate turns passed on the link.
    virtual uint8 GetIntermediate() const { return 0; }
    // ARGB colours for drawing the link.
    virtual uint32 GetCustomFillColor() const { return 0xFFFFFFFFu; }
    virtual uint32 GetCustomOutlineColor() const { return 0xFF000000u; }
    // The traffic severity mark the route's traffic computation writes; a mark on an otherwise
    // finished description, hence const.
    virtual uint32 GetTrafficImpact() const { return 0; }
    virtual void SetTrafficImpact(uint32 impact) const { (void)impact; }
};


// The manoeuvre of a route element.
class IRDGuidance {
public:
    virtual ~IRDGuidance() = default;
    // Degrees.
    virtual double GetHeading() const = 0;
    // The direction code of the manoeuvre.
    virtual int32 GetDirection() const { return 0; }
    // The exit taken; 0 or less when the manoeuvre is no roundabout exit.
    virtual int32 GetRoundaboutExit() const { return 0; }
    // Codes 24 and 25 reach the destination.
    bool IsDestination() const { return GetDirection() == 24 || GetDirection() == 25; }
    // Codes 22 and 23 leave a waypoint.
    bool IsDeparture() const { return GetDirection() == 22 || GetDirection() == 23; }
    bool IsWaypoint() const { return IsDeparture() || IsDestination(); }
    // The direction's legacy code, also the id of its translated text.
    virtual uint32 GetDirectionLegacy() const { return 0xEBAFF84Bu; }
    // Engine coordinates.
    virtual pz::Vec2<int> GetCoordinate() const { return pz::Vec2<int>(); }
    // Null when the guidance link has none.
    virtual const IRDRouteLinkAttributes* GetAttributes() const { return nullptr; }
    // Null without signs.
    virtual const IRDSigns* GetSigns() const { return nullptr; }
    // The element's junction model; null when it has none.
    virtual const IRDAbstractGeometry* GetAbstractGeometry(const IRDRouteLink* link) const { return (void)link, nullptr; }
    // Null for an element that is no public-transport element.
    virtual const IRDPTInformationBase* GetPTInformationBase() const { return nullptr; }
    // The street names of the road taken, possibly none.
    virtual const pz::vector<pz::StringW>& GetNames() const
    {
        static const pz::vector<pz::StringW> none;
        return none;
    }
    virtual bool HasSigns() const { return false; }
    // The signposts' text, UTF-8; empty without signs.
    virtual pz::StringA GetSignsDescription() const { return pz::StringA(); }
    // The instruction is set (its direction is not 26).
    virtual bool IsValid() const { return false; }
    virtual const IRDGuidanceDirection& GetGuidanceDirection() const
    {
        static const CRDGuidanceDirection none;
        return none;
    }
    // The motorway access code, read by the navigation.
    virtual uint32 GetMotorwayAccess() const { return 0; }
};

// A piece of route from one manoeuvre to the next.
class IRDRouteElement {
public:
    // What an element stands for; decoded online replies may carry other values.
    enum EElementType : uint32 {
        EETRoute = 0,           // over map links
        EETPublicTransport = 1, // its guidance carries the stop
        EETRawTrack = 3,
        EETRange = 4,
        EETNone = 5,
    };
    virtual ~IRDRouteElement() = default;
    // In driving order.
    virtual const pz::vector<const IRDRouteLink*>& GetRouteLinks() const = 0;
    // Null when the element has none.
    virtual const IRDGuidance* GetGuidance() const = 0;
    // Null when not described.
    virtual const IRDTimeDistance* GetTimeDistance() const { return nullptr; }
    // 0 an ordinary stretch, 1 a public-transport ride.
    virtual int32 GetElementType() const { return 0; }
    // The guidance has an instruction.
    virtual bool IsValid() const { return false; }
    // Engine units; all 0 when unknown.
    virtual pz::Envelope<int> GetEnvelopeIN() const { return pz::Envelope<int>(); }
    // From the element's start to the end of its segment, or with excludeElement from its end;
    // null when not described.
    virtual const IRDTimeDistance* GetNextDestinationTD(bool excludeElement) const
    {
        return (void)excludeElement, nullptr;
    }
    // The same to the end of the route.
    virtual const IRDTimeDistance* GetFinalDestinationTD(bool excludeElement) const
    {
        return (void)excludeElement, nullptr;
    }
};

// One leg of a route, from one waypoint to the next.
class IRDSegment {
public:
    virtual ~IRDSegment() = default;
    // In driving order, possibly none.
    virtual const pz::vector<const IRDRouteElement*>& GetRouteElements() const = 0;
    // Null when not described.
    virtual const IRDTimeDistance* GetTimeDistance() const = 0;
    // Public-transport routes: 0 walking, 2 walking between stations, any other a ride.
    virtual int32 GetSegmentType() const { return 0; }
    // The pipeline waypoints the leg starts and ends at; null when not known.
    virtual const IRouteWaypoint* GetDeparture() const { return nullptr; }
    virtual const IRouteWaypoint* GetDestination() const { return nullptr; }
    // Null for a leg without public transport.
    virtual const IRDPTInformation* GetPTInformation() const { return nullptr; }
    // The leg uses a tollway link.
    virtual bool GetIncursCosts() const { return false; }
    // The leg counts as a leg of its own for the user.
    virtual bool GetIsSignificant() const { return true; }
    // Engine units; all 0 when unknown.
    virtual pz::Envelope<int> GetEnvelopeIN() const { return pz::Envelope<int>(); }
};

class IRDRouteDescription;

// A value iterator over all route links of a description, first to last, or last to first when
// reverse.
class IRDIterRLEx {
public:
    IRDIterRLEx(const IRDRouteDescription* description, uint32 index, bool reverse = false)
        : m_description(description), m_index(index), m_reverse(reverse)
    {
    }
    IRDIterRLEx& operator++()
    {
        m_reverse ? --m_index : ++m_index;
        return *this;
    }
    inline const IRDRouteLink* operator*() const;
    bool operator!=(const IRDIterRLEx& other) const
    {
        return m_index != other.m_index || m_description != other.m_description;
    }

private:
    const IRDRouteDescription* m_description;
    uint32 m_index;
    bool m_reverse;
};

class IRDRouteDescription {
public:
    virtual ~IRDRouteDescription() = default;
    virtual uint32 GetRouteLinksCount() const = 0;
    // Link index in 0..GetRouteLinksCount() - 1.
    virtual const IRDRouteLink* GetRouteLink(uint32 index) const = 0;
    // The whole route's time and length; null when not described.
    virtual const IRDTimeDistance* GetTimeDistance() const { return nullptr; }
    // Null when the route has no elevations.
    virtual const CTerrainProfile* GetTerrainProfile() const { return nullptr; }
    // The legs, possibly none.
    virtual const pz::vector<const IRDSegment*>& GetSegments() const
    {
        static const pz::vector<const IRDSegment*> none;
        return none;
    }
    // Engine units; all 0 when unknown.
    virtual pz::Envelope<int> GetEnvelopeIN() const { return pz::Envelope<int>(); }
    // The description has a segment.
    virtual bool IsValid() const { return false; }
    // UTF-8.
    virtual const pz::StringA& GetName() const
    {
        static const pz::StringA none;
        return none;
    }
    // The map the route was computed on: its id (all ones unknown) and provider (15 unknown).
    virtual uint64 GetMapUUID() const { return ~uint64(0); }
    virtual uint32 GetMapProvider() const { return 15; }
    // The route uses a tollway link.
    virtual bool GetIncursCosts() const { return false; }
    // The most coordinates one route link has.
    virtual uint32 GetRouteLinkMaxNumberOfCoordinates() const { return 0; }

    IRDIterRLEx beginRLEx() const { return IRDIterRLEx(this, 0); }
    IRDIterRLEx endRLEx() const { return IRDIterRLEx(this, GetRouteLinksCount()); }
    // Past the first link the reverse walk wraps the index to all ones.
    IRDIterRLEx rbeginRLEx() const { return IRDIterRLEx(this, GetRouteLinksCount() - 1, true); }
    IRDIterRLEx rendRLEx() const { return IRDIterRLEx(this, ~uint32(0), true); }
};

inline const IRDRouteLink* IRDIterRLEx::operator*() const { return m_description->GetRouteLink(m_index); }

// The description a computed route carries, as the pipeline hands it on.
class IRouteDescription : public IRDRouteDescription {};

// A position in a route description by numbers: segment, route element of that segment, route
// link of that element, each with its own set flag. It holds no reference to a description.
class IRTIndex {
public:
    enum ERTIValid : uint32 { ERTISegment = 1, ERTIRouteElement = 2, ERTIRouteLink = 4 };

    IRTIndex() = default;
    // Stand-in of the pipeline's merge walk over all route links until the description's walk
    // lands: the flat link number as the route link of segment 0, element 0.
    explicit IRTIndex(uint32 linkIndex)
    {
        SetSegment(0);
        SetRouteElement(0);
        SetRouteLink(linkIndex);
    }
    IRTIndex(const IRTIndex&) = default;
    IRTIndex& operator=(const IRTIndex&) = default;
    virtual ~IRTIndex() = default;

    // A segment, and with a route link also its route element.
    virtual bool IsValid() const
    {
        return (m_nValid & ERTISegment) && (!(m_nValid & ERTIRouteLink) || (m_nValid & ERTIRouteElement));
    }
    // Any of the flags is set.
    virtual bool IsValid(ERTIValid flags) const { return (m_nValid & flags) != 0; }

    void Reset() { m_nSegment = m_nRouteElement = m_nRouteLink = m_nValid = 0; }
    void SetSegment(unsigned int n) { m_nSegment = n, m_nValid |= ERTISegment; }
    void SetRouteElement(unsigned int n) { m_nRouteElement = n, m_nValid |= ERTIRouteElement; }
    void SetRouteLink(unsigned int n) { m_nRouteLink = n, m_nValid |= ERTIRouteLink; }
    // The stored numbers, whether or not their flags are set.
    unsigned int GetSegment() const { return m_nSegment; }
    unsigned int GetRouteElement() const { return m_nRouteElement; }
    unsigned int GetRouteLink() const { return m_nRouteLink; }
    // The stand-in's flat link number.
    uint32 GetLinkIndex() const { return m_nRouteLink; }
    bool IsBegin() const { return IsValid() && m_nSegment == 0 && m_nRouteElement == 0 && m_nRouteLink == 0; }

    // Level-wise: a level either side leaves unset matches anything below it.
    bool operator==(const IRTIndex& o) const
    {
        if (IsValid() != o.IsValid() || m_nSegment != o.m_nSegment)
            return false;
        if (!(m_nValid & o.m_nValid & ERTIRouteElement))
            return true;
        if (m_nRouteElement != o.m_nRouteElement)
            return false;
        return !(m_nValid & o.m_nValid & ERTIRouteLink) || m_nRouteLink == o.m_nRouteLink;
    }
    bool operator!=(const IRTIndex& o) const { return !(*this == o); }
    // The numbers in order, flags ignored.
    bool operator<(const IRTIndex& o) const
    {
        if (m_nSegment != o.m_nSegment)
            return m_nSegment < o.m_nSegment;
        if (m_nRouteElement != o.m_nRouteElement)
            return m_nRouteElement < o.m_nRouteElement;
        return m_nRouteLink < o.m_nRouteLink;
    }
    bool operator>(const IRTIndex& o) const { return o < *this; }
    bool operator<=(const IRTIndex& o) const { return *this == o || *this < o; }
    bool operator>=(const IRTIndex& o) const { return *this == o || *this > o; }

private:
    uint32 m_nSegment = 0;
    uint32 m_nRouteElement = 0;
    uint32 m_nRouteLink = 0;
    uint32 m_nValid = 0;
};

// The index iterators keep; adds nothing.
class CRTIndex : public IRTIndex {
public:
    using IRTIndex::IRTIndex;
};
