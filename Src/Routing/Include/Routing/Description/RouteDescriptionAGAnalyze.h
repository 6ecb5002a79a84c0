#pragma once
// The analysis of one junction model: the numbers that the route description's decision tree
// questions to choose and phrase an instruction. CRDAbstractGeometry::AnalyzeAG fills it; the
// predicates read only its fields. Slot distances are in clock slots, angles in degrees.
#include <API/RouteTransportMode.h>
#include <Platform/Types.h>
#include <Routing/Description/AGBLinkAttributes.h>
#include <Routing/RouteDescription.h>

#include <cstdint>

class CAGAnalyzeData {
public:
    enum EBasicDirection : uint32 { eAhead = 0, eRight = 1, eBack = 2, eLeft = 3 };
    enum EDirectionVariation : uint32 { eVariationNone = 0, eVariationRight = 1, eVariationLeft = 2 };
    // Bits: 1 ramp test, 2 carriageway test, 8 manoeuvre test.
    enum ERouteDominationAttributes : uint32 { eDominationRamp = 1, eDominationCarriageway = 2, eDominationManoeuvre = 8 };

    CAGAnalyzeData();
    ~CAGAnalyzeData();
    // Every field back to its default but the six street and route attributes.
    void Reset();

    bool HasGuidanceRelevantStreets();
    bool HasNearbyStreets();
    bool HasStraightStreet();
    bool AllConnectedStreetsAreRestricted();
    bool RouteIsPerpendicular();
    bool RouteIs3Fork(EDirectionVariation& variation);
    bool RouteIsCrossingIntersection();
    bool RouteHasIntersectionOrManouevre();
    bool RouteHasSlopeManouevre();
    bool RouteHasBifurcationGeometry();
    bool RouteHasAngularAmbiguity();
    bool RouteIsTShape();
    bool RouteIsCloserToBasicDirection();
    bool RouteIsCloserOrEqualToBasicDirection();
    bool RouteNeedsLightClarification() const;
    bool RouteIsRealStraight() const;
    bool RouteIsCloseToUTurn() const;
    bool RouteIsProjectedTowardsRight() const;
    bool RouteIsProjectedTowardsLeft() const;
    // 0 none, 1 the route lies right of its basic direction, 2 left of it.
    EDirectionVariation GetRouteVariationToBasicDirection(bool strict);
    // The side the route turns to: a branch of a fork ahead, the basic direction, or round the
    // traffic side when going back.
    EBasicDirection GetDirectionSense();
    // 0 no multi-lane main street beside the route, 1 the left one is closer, 2 the right one.
    int GetSideRelativeToClosestConnectedStreet();
    bool RouteEntersTPriority();
    bool RouteLeavesTurningPriority(bool strict);
    bool RouteCrossPriorityShifted();
    bool RouteGoesToLowerClass(int8_t levels);
    bool RouteIsLowerClassThanConnectedStreets();
    // noClassTest: the road class and speed of the incoming link do not matter.
    bool IsExit(bool noClassTest) const;
    bool PassExit() const;
    bool IsEntrance() const;
    bool StreetIsDiscardable(const TAGBBasicLinkAttribute& street, int8_t beginSlot) const;
    // A lower level is a more important road; a class outside the table counts as level 7.
    static int8_t GetClassLevel(IRDRouteLinkAttributes::EClass eClass);
    static int8_t GetClassDiff(IRDRouteLinkAttributes::EClass a, IRDRouteLinkAttributes::EClass b);

    // Route domination and slot resolution. Indices are positions in the model's item list, 255
    // none; a direction moves one slot clockwise (+1) or counter-clockwise (-1), 0 none.
    int GetDominantFromClass();
    int GetDominantFromAttributes(ERouteDominationAttributes attributes);
    // 1..6: 1 the route is clearly dominated, 3 equal, 6 it clearly dominates.
    int GetRouteDomination();
    bool RouteIsCloserToStraight(bool strict);
    bool RouteIsDominantRampPass();
    bool RouteIsSlope();
    bool RouteIsDominantSlope();
    bool RouteDominationWeakForLanes(bool strict);
    bool HasAmbiguity();
    bool IsContinuation(bool strict);
    double GetClosestStreetTestAngle(bool tighten);
    bool CanSharpenAGSlots(bool& sharpen, bool& wide, bool strict);
    bool StraightenRoute(uint8& index, int8_t& dir);
    bool ResolveSlotBoundaries(uint8& index, int8_t& dir, bool useNearAngle);
    bool ResolveAngularAmbiguity(uint8& index, int8_t& dir);
    bool ResolveDuplicates(uint8& routeIndex, uint8& streetIndex, int8_t& nRouteOffset, int8_t& nStreetOffset,
                           uint8& otherIndex);

    int8_t m_nRouteBeginSlot = -1;
    // Where the route leaves.
    int8_t m_nRouteEndSlot = -1;
    // [0, 360).
    double m_dRouteNearAngle = 180.0;
    double m_dRouteFarAngle = 180.0;
    // Absolute near and far angles apart, folded to 0..180.
    double m_dRouteAngleSpread = 180.0;
    TAGBBasicLinkAttribute m_routeInAttr;
    TAGBBasicLinkAttribute m_routeOutAttr;
    EBasicDirection m_eBasicDirection = eAhead;
    // Negative counter-clockwise.
    int8_t m_nRouteDiffToBasicDirection = 127;
    // 0..6 from slot 12.
    int8_t m_nRouteDiffToStraight = 127;
    // Of the street closest to the basic direction, negative on the left.
    int8_t m_nStreetDiffToBasicDirection = 127;
    int8_t m_nStreetDiffToStraight = 127;
    IRDRouteLinkAttributes::EClass m_eStraightStreetClass = IRDRouteLinkAttributes::eClassNone;
    double m_dMinFreeStreetAngle = 180.0;
    int8_t m_nLeftSlotDiff = 127;
    int8_t m_nRightSlotDiff = 127;
    int8_t m_nLeft2SlotDiff = 127;
    int8_t m_nRight2SlotDiff = 127;
    TAGBBasicLinkAttribute m_left2Attr;
    TAGBBasicLinkAttribute m_right2Attr;
    // Class level of the closest street minus that of the route's outgoing link.
    int8_t m_nLeftClassDiff = 127;
    int8_t m_nRightClassDiff = 127;
    double m_dRightAngle = 180.0;
    double m_dLeftAngle = 180.0;
    double m_dRightMaxAngle = 0.0;
    double m_dLeftMaxAngle = 0.0;
    bool m_bHasLeft = false;
    bool m_bHasRight = false;
    bool m_bRestrictedAhead = false;
    TAGBBasicLinkAttribute m_leftAttr;
    TAGBBasicLinkAttribute m_rightAttr;
    uint8 m_nLeftSlot = 255;
    uint8 m_nRightSlot = 255;
    // Every street on that side is restricted, true when there is none.
    bool m_bLeftRestricted = true;
    bool m_bRightRestricted = true;
    // 1 right-hand traffic, 0 left-hand.
    uint32 m_eDriveSide = 1;
    uint8 m_nRouteIndex = 255;
    uint8 m_nLeftIndex = 255;
    uint8 m_nRightIndex = 255;
    uint8 m_nLeft2Index = 255;
    uint8 m_nRight2Index = 255;
    uint8 m_nFreeLeftStreets = 0;
    uint8 m_nFreeRightStreets = 0;
    qor::ERouteTransportMode m_eTransportMode = qor::ERouteTransportMode_Car;
    // While StraightenRoute or ResolveDuplicates runs.
    bool m_bResolving = false;
    // 0..180 from straight ahead.
    double m_dRouteDeviation = 0.0;
    double m_dMinStreetNearAngle = 180.0;
    double m_dMinStreetFarAngle = 180.0;
    bool m_bOverlapIntersection = false;
    // 0 not computed yet.
    uint32 m_eRouteDomination = 0;
};
