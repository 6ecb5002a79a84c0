#pragma once
// The route description's tree: a description holds segments (one leg between two waypoints), a
// segment route elements (a stretch ending at one guidance point), a route element route links
// (one map link, or the used part of one, in driving order). Each level is held by shared pointer
// in its parent's deque, and each has its time and distance and its bounding box. Readers walk
// the tree through the interfaces of Routing/RouteDescription.h; the builders fill it in place.
//
//   CRouteDescription ── m_segments ── CRDSegment ── m_routeElements ── CRDRouteElement
//                                                                        ├─ m_guidance (CRDGuidance)
//                                                                        └─ m_routeLinks ── CRDRouteLink
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/Strings/DString.h>
#include <Routing/Description/RDGuidanceDirection.h>
#include <Routing/Description/RDPTInformation.h>
#include <Routing/Description/RDRouteLinkAttributes.h>
#include <Routing/Description/RDSigns.h>
#include <Routing/Description/RDTimeDistance.h>
#include <Routing/Module/Coordinate.h>
#include <Routing/Module/RouteIterator.h>
#include <Routing/RDAbstractGeometry.h>
#include <Routing/RouteDescription.h>

class CDBTools;
class IRouteWaypoint;
class IRouteWaypointData;

// A route link: its time and distance, its shape (heap coordinates it owns), the road's attributes
// and the marks the builders, the arrows and the traffic drawing put on it.
class CRDRouteLink : public IRDRouteLink {
public:
    CRDRouteLink();
    ~CRDRouteLink() override;
    CRDRouteLink(const CRDRouteLink&) = delete;
    CRDRouteLink& operator=(const CRDRouteLink&) = delete;

    // Every field back to its default; the coordinates are deleted, the geometry keeps its capacity.
    void Reset();

    const IRDTimeDistance& GetTimeDistance() const override { return m_timeDistance; }
    const IRDTimeDistance& GetNextRouteElementTD() const override { return m_nextRouteElementTD; }
    const pz::vector<ICoordinate*>& GetGeometryRaw() const override { return m_geometryRaw; }
    const IRDRouteLinkAttributes& GetAttributes() const override { return m_attributes; }
    uint64 GetUUID() const override { return m_uuid; }
    int32 GetTurnCost() const override { return m_turnCost; }
    uint8 GetIntermediate() const override { return m_intermediate; }
    bool GetRecalculationAllowed() const override { return m_recalculationAllowed; }
    bool GetInverse() const override { return m_inverse; }
    const pz::Envelope<int>& GetEnvelopeIN() const override { return m_envelope; }
    // Projects position onto the link's shape (nearest point over its segments, zero-length
    // segments neither tried nor counted) and keeps what flags ask in the match record. tools is
    // not used. False with fewer than two coordinates.
    bool Match(const ICoordinate& position, const CDBTools* tools, uint32 flags) const override;
    // The point at ratio of the link's geometric length, every segment counted. False with fewer
    // than two coordinates or a ratio outside the link.
    bool Match(double ratio, uint32 flags) const override;
    // The calling thread's last match of any route link: matches on other threads never touch it.
    const CRDMatchInformation& GetMatchInformation() const override;
    uint32 GetLinkType() const override { return m_linkType; }
    uint32 GetCustomFillColor() const override { return m_customFillColor; }
    uint32 GetCustomOutlineColor() const override { return m_customOutlineColor; }
    uint32 GetTrafficImpact() const override { return m_nTrafficImpact; }
    // Keeps the low 8 bits; const because the traffic check marks links of a published route.
    void SetTrafficImpact(uint32 impact) const override { m_nTrafficImpact = uint8(impact); }

    CRDTimeDistance m_timeDistance;
    CRDTimeDistance m_nextRouteElementTD;
    // Driving order; each a CCoordinate allocated singly and owned here.
    pz::vector<ICoordinate*> m_geometryRaw;
    CRDRouteLinkAttributes m_attributes;
    uint64 m_uuid;
    int32 m_turnCost;
    uint8 m_intermediate;
    mutable uint8 m_nTrafficImpact;
    bool m_recalculationAllowed;
    bool m_inverse;
    // -1 when no guidance arrow starts or ends on this link.
    int32 m_arrowStartIndex;
    int32 m_arrowEndIndex;
    pz::Envelope<int> m_envelope;
    // 0 from a calculation link, 3 filled without one, 4 raw track, 5 range, 6 not set.
    uint32 m_linkType;
    // ARGB.
    uint32 m_customFillColor;
    uint32 m_customOutlineColor;

private:
    void DeleteGeometry();
};

// The guidance point that ends a route element: where it is, the instruction, the road taken,
// the signposts, the junction model and, on public-transport routes, the stop.
class CRDGuidance : public IRDGuidance {
public:
    CRDGuidance();

    bool IsValid() const override { return m_guidanceDirection.GetDirection() != IRDGuidanceDirection::EDNone; }
    const CCoordinate& GetCoordinate() const override { return m_coordinate; }
    double GetHeading() const override { return m_heading; }
    const IRDGuidanceDirection& GetGuidanceDirection() const override { return m_guidanceDirection; }
    const IRDRouteLinkAttributes& GetAttributes() const override { return m_attributes; }
    uint32 GetMotorwayAccess() const override { return m_motorwayAccess; }
    bool HasSigns() const override { return !m_signs.GetSigns().empty(); }
    const IRDSigns& GetSigns() const override { return m_signs; }
    // The junction model with its intermediate-turn counts taken from link first: both 0 without
    // a link, else the count on the side of the basic direction (or of an exit to that side).
    const CRDAbstractGeometry& GetAbstractGeometry(const IRDRouteLink* link) const override;
    const IRDPTInformationBase& GetPTInformationBase() const override { return m_ptInformation; }

    CCoordinate m_coordinate;
    // Degrees; the builders use 1000.0 for none.
    double m_heading = 0.0;
    CRDGuidanceDirection m_guidanceDirection;
    // Read by the navigation, not interpreted here.
    uint32 m_motorwayAccess = 3;
    CRDRouteLinkAttributes m_attributes;
    CRDSigns m_signs;
    // Its turn counts are refreshed by GetAbstractGeometry on a const guidance.
    mutable CRDAbstractGeometry m_abstractGeometry;
    CRDPTInformationBase m_ptInformation;
};

// A stretch of a segment up to one guidance point. The remainders cache the next- and
// final-destination values less the element's own total on first ask; only the post-processing,
// which rewrites those values, clears them.
class CRDRouteElement : public IRDRouteElement {
public:
    CRDRouteElement() = default;
    CRDRouteElement(const CRDRouteElement&) = delete;
    CRDRouteElement& operator=(const CRDRouteElement&) = delete;

    // The guidance carries an instruction (direction not 26).
    bool IsValid() const override { return m_guidance.m_guidanceDirection.GetDirection() != IRDGuidanceDirection::EDNone; }
    const pz::Envelope<int>& GetEnvelopeIN() const override { return m_envelope; }
    const pz::deque<pz::shared_ptr<IRDRouteLink>>& GetRouteLinks() const override { return m_routeLinks; }
    const IRDGuidance& GetGuidance() const override { return m_guidance; }
    const IRDTimeDistance& GetTimeDistance() const override { return m_timeDistance; }
    // With excludeElement: from the element's end instead of its start, cached on first ask.
    const IRDTimeDistance& GetNextDestinationTD(bool excludeElement) const override;
    const IRDTimeDistance& GetFinalDestinationTD(bool excludeElement) const override;
    uint32 GetElementType() const override { return m_elementType; }

    CRDGuidance m_guidance;
    pz::deque<pz::shared_ptr<IRDRouteLink>> m_routeLinks;
    pz::Envelope<int> m_envelope;
    CRDTimeDistance m_timeDistance;
    CRDTimeDistance m_nextDestinationTD;
    mutable CRDTimeDistance m_nextDestinationRemainder;
    CRDTimeDistance m_finalDestinationTD;
    mutable CRDTimeDistance m_finalDestinationRemainder;
    // IRDRouteElement::EElementType; other values from online replies are kept.
    uint32 m_elementType = EETNone;
};

// One leg between two waypoints.
class CRDSegment : public IRDSegment {
public:
    CRDSegment() = default;
    CRDSegment(const CRDSegment&) = delete;
    CRDSegment& operator=(const CRDSegment&) = delete;

    const IRDTimeDistance& GetTimeDistance() const override { return m_timeDistance; }
    const pz::shared_ptr<IRouteWaypoint>& GetDeparture() const override { return m_departure; }
    const pz::shared_ptr<IRouteWaypoint>& GetDestination() const override { return m_destination; }
    const pz::deque<pz::shared_ptr<IRDRouteElement>>& GetRouteElements() const override { return m_routeElements; }
    bool GetIncursCosts() const override { return m_incursCosts; }
    bool GetIsSignificant() const override { return m_isSignificant; }
    const IRDPTInformation& GetPTInformation() const override { return m_ptInformation; }
    uint32 GetSegmentType() const override { return m_segmentType; }
    const pz::Envelope<int>& GetEnvelopeIN() const override { return m_envelope; }

    CRDTimeDistance m_timeDistance;
    pz::shared_ptr<IRouteWaypoint> m_departure;
    pz::shared_ptr<IRouteWaypoint> m_destination;
    pz::deque<pz::shared_ptr<IRDRouteElement>> m_routeElements;
    // The leg uses a tollway link.
    bool m_incursCosts = false;
    // The leg counts as a leg of its own for the user.
    bool m_isSignificant = true;
    // 0 map links, 1 public-transport ride, 2 raw track, 4 range, 5 not set; others kept as received.
    uint32 m_segmentType = 5;
    CRDPTInformation m_ptInformation;
    pz::Envelope<int> m_envelope;
};

// The whole route: its legs in driving order, the map it was computed on, its totals and box,
// and its terrain profile (owned).
class CRouteDescription : public IRouteDescription {
public:
    CRouteDescription() = default;
    ~CRouteDescription() override;
    CRouteDescription(const CRouteDescription&) = delete;
    CRouteDescription& operator=(const CRouteDescription&) = delete;

    // At least one segment.
    bool IsValid() const override { return !GetSegments().empty(); }
    const IRDTimeDistance& GetTimeDistance() const override { return m_timeDistance; }
    const pz::StringA& GetName() const override { return m_name; }
    uint64 GetMapUUID() const override { return m_mapUUID; }
    uint32 GetMapProvider() const override { return m_mapProvider; }
    const pz::deque<pz::shared_ptr<IRDSegment>>& GetSegments() const override { return m_segments; }
    bool GetIncursCosts() const override { return m_incursCosts; }
    const pz::Envelope<int>& GetEnvelopeIN() const override { return m_envelope; }
    uint32 GetRouteLinkMaxNumberOfCoordinates() const override { return m_routeLinkMaxNumberOfCoordinates; }
    // The route links of all route elements.
    uint32 GetRouteLinksCount() const override;
    const CTerrainProfile* GetTerrainProfile() const override { return m_terrainProfile; }

    // The link walk (RouteIteratorImpl_RLEx.cpp).
    IRDIterRLEx beginRLEx(size_t segment, size_t routeElement, size_t routeLink) const override;
    IRDIterRLEx endRLEx(size_t segment) const override;
    IRDRevIterRLEx rbeginRLEx(size_t segment) const override;
    IRDRevIterRLEx rendRLEx(size_t segment) const override;
    // Completes a filled or changed tree: waypoint types and directions, headings, boxes and
    // every aggregated time and distance; always true (RouteDescriptionPostProcess.cpp).
    bool PostProcess();

    // What an index names, or the empty route element (route link) below; never null
    // (RouteIteratorImpl.cpp).
    const IRDRouteElement& GetRouteElement(const IRTIndex& index) const override;
    const IRDRouteLink& GetRouteLink(const IRTIndex& index) const override;
    // The index walk's flat link number stays in view beside the position.
    using IRouteDescription::GetRouteLink;
    // Walks over the description (RouteIteratorImpl.cpp); a find that does not resolve gives the
    // back of the description with the bound EIBRoute.
    IRDIterRL beginRL(const IRDIteratorBase::EIteratorBound& bound) const override;
    IRDIterRL endRL(const IRDIteratorBase::EIteratorBound& bound) const override;
    IRDRevIterRL rbeginRL(const IRDIteratorBase::EIteratorBound& bound) const override;
    IRDRevIterRL rendRL(const IRDIteratorBase::EIteratorBound& bound) const override;
    IRDIterRL findRL(const IRTIndex& index, const IRDIteratorBase::EIteratorBound& bound) const override;
    IRDIterRE beginRE(const IRDIteratorBase::EIteratorBound& bound) const override;
    IRDIterRE endRE(const IRDIteratorBase::EIteratorBound& bound) const override;
    IRDRevIterRE rbeginRE(const IRDIteratorBase::EIteratorBound& bound) const override;
    IRDRevIterRE rendRE(const IRDIteratorBase::EIteratorBound& bound) const override;
    IRDIterRE findRE(const IRTIndex& index, const IRDIteratorBase::EIteratorBound& bound) const override;
    // The shape the walks rely on: at least one segment; element 0 of every segment without
    // links and at least one more element; a link in every element after 0; no null entry. The
    // draft shape is what the draft builders make: segments without route elements, or with a
    // departure and a raw-track arrival element, both without links. broken, when given,
    // receives one text per break (RouteDescriptionShape.cpp).
    bool CheckShape(pz::vector<pz::StringA>* broken = nullptr) const;
    bool CheckDraftShape(pz::vector<pz::StringA>* broken = nullptr) const;

    // Editing (RouteDescriptionEdit.cpp). Completes the route link of a position inside its
    // element: 0 at the start, the element's last link at the end, when unset or forced.
    void NormalizeIndex(IRTIndex& index, bool atStart, bool force) const;
    // Orders the pair, then normalises first at the start and second at the end.
    void NormalizeIndex(IRTIndex& first, IRTIndex& second, bool force) const;
    // Route-link steps between two positions in either order; 0 when either is the route end.
    uint32 GetRouteLinksCount(const IRTIndex& a, const IRTIndex& b) const override;
    // Removes every route link up to and including the one at index; false leaves the
    // description unchanged.
    bool Erase(const IRTIndex& index, const CDBTools* tools) override;
    // Appends other behind this description, sharing its segments, elements and links; the
    // caller post-processes afterwards.
    bool AppendDescription(const IRouteDescription& other, IRouteWaypointData* waypoints, bool separateSegments);
    // The coordinates an arrow over the manoeuvre at index follows (RouteDescriptionArrow.cpp);
    // they belong to the route links.
    bool GetGuidanceArrowGeometry(const IRTIndex& index, pz::vector<ICoordinate*>& coordinates) override;
    bool GetGuidanceArrowGeometry(const IRTIndex& index, pz::vector<ICoordinate*>& coordinates) const;

    pz::StringA m_name;
    uint32 m_mapProvider = 15;
    uint64 m_mapUUID = ~uint64(0);
    pz::deque<pz::shared_ptr<IRDSegment>> m_segments;
    // The route uses a tollway link.
    bool m_incursCosts = false;
    pz::Envelope<int> m_envelope;
    CRDTimeDistance m_timeDistance;
    uint32 m_routeLinkMaxNumberOfCoordinates = 0;
    // Of a public-transport route; 0 none.
    pz::Time m_departureTime = pz::Time(int64(0));
    // Returned where a position does not resolve.
    CRDRouteLink m_emptyRouteLink;
    CRDRouteElement m_emptyRouteElement;
    // Owned; deleted with the description.
    CTerrainProfile* m_terrainProfile = nullptr;
};
