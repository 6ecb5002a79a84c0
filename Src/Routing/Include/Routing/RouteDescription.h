#pragma once
// The route description's interfaces as readers see them: the description, its segments (legs
// between waypoints), route elements (a stretch ending at one guidance point) and route links,
// each level held by shared pointer in its parent's deque, with the guidance points and their
// records. Routing/Description/RouteDescriptionImpl.h implements them.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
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
#include <Routing/Description/RTIndex.h>
#include <Routing/Module/RouteIterator.h>

class IRDAbstractGeometry;
class IRDMatchInformation;

class CTerrainProfile;
class IRouteWaypoint;

class CDBTools;
class CLinkDD;
class ICoordinate;
class IRCLink;
class IRoutePreferencesData;

// One route link: one map link, or the used part of one, in driving order.
class IRDRouteLink : public pzAlloc {
public:
    // An empty route link (a CRDRouteLink) inside its share's block; empty when the heap is exhausted.
    static pz::shared_ptr<IRDRouteLink> Produce();
    // Fills link with the geometry and attributes of the map link linkId over startPercent to
    // endPercent of it; drawData, calculationLink and preferences may be null. False when the
    // link cannot be read.
    static bool Assign(IRDRouteLink& link, CDBTools* tools, CLinkDD* drawData, uint64 linkId, double startPercent,
                       double endPercent, const IRCLink* calculationLink, IRoutePreferencesData* preferences);

    virtual ~IRDRouteLink() = default;
    virtual const IRDTimeDistance& GetTimeDistance() const = 0;
    // From the link's end to the end of its route element.
    virtual const IRDTimeDistance& GetNextRouteElementTD() const = 0;
    // The shape in driving order, owned by the link.
    virtual const pz::vector<ICoordinate*>& GetGeometryRaw() const = 0;
    virtual const IRDRouteLinkAttributes& GetAttributes() const = 0;
    // The map link id; two routes over the same map link give the same value.
    virtual uint64 GetUUID() const = 0;
    // Seconds added for entering the link.
    virtual int32 GetTurnCost() const = 0;
    // Intermediate turns passed on the link.
    virtual uint8 GetIntermediate() const = 0;
    // A recalculated route may join the route here.
    virtual bool GetRecalculationAllowed() const = 0;
    // Travelled against the map link's digitised direction.
    virtual bool GetInverse() const = 0;
    // Engine units; all 0 when empty.
    virtual const pz::Envelope<int>& GetEnvelopeIN() const = 0;
    // Place a position, or the point at a share of the link's length, on the link; the result is
    // in the match record every route link shares.
    virtual bool Match(const ICoordinate& position, const CDBTools* tools, uint32 flags) const = 0;
    virtual bool Match(double ratio, uint32 flags) const = 0;
    virtual const IRDMatchInformation& GetMatchInformation() const = 0;
    // 0 from a calculation link, 3 filled without one, 4 raw track, 5 range, 6 not set.
    virtual uint32 GetLinkType() const = 0;
    // ARGB colours for drawing the link.
    virtual uint32 GetCustomFillColor() const = 0;
    virtual uint32 GetCustomOutlineColor() const = 0;
    // The traffic severity mark the route's traffic computation writes; a mark on an otherwise
    // finished description, hence const. Keeps the low 8 bits.
    virtual uint32 GetTrafficImpact() const = 0;
    virtual void SetTrafficImpact(uint32 impact) const = 0;

    // Tells a map link and its driving direction apart: the id's high word, then the low word of
    // the id shifted left by one with bit 0 the inverse flag.
    uint64 GetHash() const
    {
        const uint64 id = GetUUID();
        return (id & 0xFFFFFFFF00000000ull) | (uint32(id << 1) & ~1u) | (GetInverse() ? 1u : 0u);
    }
};

// The guidance point that ends a route element.
class IRDGuidance {
public:
    virtual ~IRDGuidance() = default;
    // The instruction is set (its direction is not 26).
    virtual bool IsValid() const = 0;
    virtual const CCoordinate& GetCoordinate() const = 0;
    // Degrees.
    virtual double GetHeading() const = 0;
    virtual const IRDGuidanceDirection& GetGuidanceDirection() const = 0;
    // The road taken at the guidance point.
    virtual const IRDRouteLinkAttributes& GetAttributes() const = 0;
    // The motorway access code, read by the navigation.
    virtual uint32 GetMotorwayAccess() const = 0;
    virtual bool HasSigns() const = 0;
    virtual const IRDSigns& GetSigns() const = 0;
    // The junction model with its intermediate-turn counts taken from link first.
    virtual const IRDAbstractGeometry& GetAbstractGeometry(const IRDRouteLink* link) const = 0;
    // The stop of a public-transport element.
    virtual const IRDPTInformationBase& GetPTInformationBase() const = 0;
};

// A stretch of a segment up to one guidance point.
class IRDRouteElement : public pzAlloc {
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
    // The guidance has an instruction.
    virtual bool IsValid() const = 0;
    // Engine units; all 0 when empty.
    virtual const pz::Envelope<int>& GetEnvelopeIN() const = 0;
    // In driving order.
    virtual const pz::deque<pz::shared_ptr<IRDRouteLink>>& GetRouteLinks() const = 0;
    virtual const IRDGuidance& GetGuidance() const = 0;
    virtual const IRDTimeDistance& GetTimeDistance() const = 0;
    // From the element's start to the end of its segment, or with excludeElement from its end.
    virtual const IRDTimeDistance& GetNextDestinationTD(bool excludeElement) const = 0;
    // The same to the end of the route.
    virtual const IRDTimeDistance& GetFinalDestinationTD(bool excludeElement) const = 0;
    virtual uint32 GetElementType() const = 0;
};

// One leg of a route, from one waypoint to the next.
class IRDSegment : public pzAlloc {
public:
    virtual ~IRDSegment() = default;
    virtual const IRDTimeDistance& GetTimeDistance() const = 0;
    // The pipeline waypoints the leg starts and ends at; empty when not known.
    virtual const pz::shared_ptr<IRouteWaypoint>& GetDeparture() const = 0;
    virtual const pz::shared_ptr<IRouteWaypoint>& GetDestination() const = 0;
    // In driving order.
    virtual const pz::deque<pz::shared_ptr<IRDRouteElement>>& GetRouteElements() const = 0;
    // The leg uses a tollway link.
    virtual bool GetIncursCosts() const = 0;
    // The leg counts as a leg of its own for the user.
    virtual bool GetIsSignificant() const = 0;
    // Line, agency and timetable of a public-transport ride.
    virtual const IRDPTInformation& GetPTInformation() const = 0;
    // 0 map links, 1 public-transport ride, 2 raw track (or a walk inside a station), 4 range,
    // 5 not set.
    virtual uint32 GetSegmentType() const = 0;
    // Engine units; all 0 when empty.
    virtual const pz::Envelope<int>& GetEnvelopeIN() const = 0;
};

class CRDIterRLEx;

// A value iterator over every route link of a description in driving order, across route
// elements and segments; a segment's departure element is never visited. Its state is one
// shared object: copies and operator+/- get their own, the constructor from a state shares it.
// It does not own the description, and any change to the description's sequences invalidates it.
// An empty iterator answers as one over an empty route: steps leave it, it reads a link of no
// length, no waypoint, no shared link and an unset index.
class IRDIterRLEx {
public:
    IRDIterRLEx();
    IRDIterRLEx(const IRDIterRLEx& other);
    explicit IRDIterRLEx(pz::shared_ptr<CRDIterRLEx> state);
    IRDIterRLEx& operator=(const IRDIterRLEx& other);
    ~IRDIterRLEx();

    bool operator==(const IRDIterRLEx& other) const;
    bool operator!=(const IRDIterRLEx& other) const { return !(*this == other); }
    IRDIterRLEx& operator++();
    IRDIterRLEx& operator--();
    IRDIterRLEx& operator+=(size_t n);
    IRDIterRLEx& operator-=(size_t n);
    IRDIterRLEx operator+(size_t n) const;
    IRDIterRLEx operator-(size_t n) const;
    // Backward steps from this position to other, which must not lie after it.
    size_t operator-(const IRDIterRLEx& other) const;

    IRDRouteLink& operator*() const;
    IRDRouteLink* operator->() const;
    pz::shared_ptr<IRDRouteLink> ptr() const;
    // The route element holding the current link.
    const IRDRouteElement& parent() const;
    // A description is attached; an end position is valid.
    bool isValid() const;
    // The current link ends a route element whose direction is a waypoint's.
    bool hasWaypoint() const;
    // From the start of the current link to the final destination; constant time.
    uint32 getDistanceToDest() const;
    uint32 getTimeToDest() const;
    // The position with all three numbers set, kept in the state.
    const IRTIndex& ToIndex() const;

protected:
    pz::shared_ptr<CRDIterRLEx> m_state;
};

// The same walk used from the destination back: loop while it differs from rendRLEx, stepping
// back first and reading then.
class IRDRevIterRLEx : public IRDIterRLEx {
public:
    IRDRevIterRLEx() = default;
    explicit IRDRevIterRLEx(const IRDIterRLEx& other) : IRDIterRLEx(other) {}
};

// The whole route: its legs in driving order, the map it was computed on, its totals and box.
class IRouteDescription : public pzAlloc {
public:
    virtual ~IRouteDescription() = default;
    // The description has a segment.
    virtual bool IsValid() const = 0;
    // The whole route's time and length.
    virtual const IRDTimeDistance& GetTimeDistance() const = 0;
    // UTF-8.
    virtual const pz::StringA& GetName() const = 0;
    // The map the route was computed on: its id (all ones unknown) and provider (15 unknown).
    virtual uint64 GetMapUUID() const = 0;
    virtual uint32 GetMapProvider() const = 0;
    // The legs in driving order.
    virtual const pz::deque<pz::shared_ptr<IRDSegment>>& GetSegments() const = 0;
    // The route uses a tollway link.
    virtual bool GetIncursCosts() const = 0;
    // Engine units; all 0 when empty.
    virtual const pz::Envelope<int>& GetEnvelopeIN() const = 0;
    // The most coordinates one route link has.
    virtual uint32 GetRouteLinkMaxNumberOfCoordinates() const = 0;
    // What an index names, or the description's empty route element (route link); never null.
    virtual const IRDRouteElement& GetRouteElement(const IRTIndex& index) const = 0;
    virtual const IRDRouteLink& GetRouteLink(const IRTIndex& index) const = 0;
    // Removes every route link up to and including the one at index; false leaves the
    // description unchanged.
    virtual bool Erase(const IRTIndex& index, const CDBTools* tools) = 0;
    // Walks over the description; a find that does not resolve gives the back of the
    // description with the bound EIBRoute.
    virtual IRDIterRL beginRL(const IRDIteratorBase::EIteratorBound& bound) const = 0;
    virtual IRDIterRL endRL(const IRDIteratorBase::EIteratorBound& bound) const = 0;
    virtual IRDRevIterRL rbeginRL(const IRDIteratorBase::EIteratorBound& bound) const = 0;
    virtual IRDRevIterRL rendRL(const IRDIteratorBase::EIteratorBound& bound) const = 0;
    virtual IRDIterRL findRL(const IRTIndex& index, const IRDIteratorBase::EIteratorBound& bound) const = 0;
    virtual IRDIterRE beginRE(const IRDIteratorBase::EIteratorBound& bound) const = 0;
    virtual IRDIterRE endRE(const IRDIteratorBase::EIteratorBound& bound) const = 0;
    virtual IRDRevIterRE rbeginRE(const IRDIteratorBase::EIteratorBound& bound) const = 0;
    virtual IRDRevIterRE rendRE(const IRDIteratorBase::EIteratorBound& bound) const = 0;
    virtual IRDIterRE findRE(const IRTIndex& index, const IRDIteratorBase::EIteratorBound& bound) const = 0;
    // The link walk: begin at a segment, route element (1 or more) and link; the end of a
    // segment's links, where kRLExWholeRoute or the last segment's index gives the route's end.
    static constexpr size_t kRLExWholeRoute = 0x7FFFFFFFFFFFFFFF;
    virtual IRDIterRLEx beginRLEx(size_t segment, size_t routeElement, size_t routeLink) const = 0;
    virtual IRDIterRLEx endRLEx(size_t segment) const = 0;
    virtual IRDRevIterRLEx rbeginRLEx(size_t segment) const = 0;
    virtual IRDRevIterRLEx rendRLEx(size_t segment) const = 0;
    // The route links of all route elements.
    virtual uint32 GetRouteLinksCount() const = 0;
    // Route-link steps between two positions in either order; 0 when either is the route end.
    virtual uint32 GetRouteLinksCount(const IRTIndex& a, const IRTIndex& b) const = 0;
    // The coordinates an arrow over the manoeuvre at index follows; they belong to the route
    // links.
    virtual bool GetGuidanceArrowGeometry(const IRTIndex& index, pz::vector<ICoordinate*>& coordinates) = 0;
    // Null when the route has no elevations.
    virtual const CTerrainProfile* GetTerrainProfile() const = 0;

    // Link index in 0..GetRouteLinksCount() - 1 counted through the legs and elements; null past
    // the end.
    const IRDRouteLink* GetRouteLink(uint32 index) const;
};
