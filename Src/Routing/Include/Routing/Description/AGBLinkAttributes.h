#pragma once
// The attribute records through which the junction model builder describes every link of a
// decision point: the basic attributes an arm keeps, the full attributes with the link's identity,
// end points and headings, and one arm candidate with its angles. Headings are compass bearings in
// degrees, clockwise from north, in (-180, 180], measured away from the record's near end.
#include <API/RouteTransportMode.h>
#include <DBReader/LinkName.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/RouteDescription.h>

struct TManoeuvreDescriptor;

struct TAGBBasicLinkAttribute {
    // The route description's class of the link's draw type; 30 none.
    IRDRouteLinkAttributes::EClass m_eClass = IRDRouteLinkAttributes::eClassNone;
    bool m_bLeftDriveSide = false;
    bool m_bMultiLane = false;
    bool m_bMultiply = false; // one carriageway of a road digitised twice
    bool m_bJoined = false;
    // Starts a manoeuvre that spans further links.
    bool m_bManoeuvre = false;
    bool m_bLinkFlag3 = false;
    bool m_bRoundabout = false;
    bool m_bRamp = false;
    bool m_bLinkFlag16 = false;
    bool m_bAccessFlag23 = false;
    bool m_bOneWay = false;
    // May not be travelled away from its near end.
    bool m_bNoEntry = false;
    // m_nAccessFlags has bit 2 or 3.
    bool m_bRestrictedAccess = false;
    // Bit 0 avoided by the preferences, 1 destination only, 2 no access for the transport mode, 3 no
    // access where the link's access word also has bit 3.
    uint16 m_nAccessFlags = 0;
    bool m_bDestinationOnly = false;
    bool m_bIgnorable = false;
    bool m_bLinkFlag15 = false;
    // No access mask of the transport mode and no active no-access condition applies.
    bool m_bFreeAccess = false;
    bool m_bRoundaboutFlag3 = false;
    // km/h in the travel direction; 0 or 255 none.
    uint8 m_nSpeedLimit = 255;
    pz::vector<DBReader::TLinkName> m_names;

    // Whether this street counts for guidance next to the route link route.
    bool GuidanceRelevantStreet(const TAGBBasicLinkAttribute& route, bool checkIgnorable,
                                qor::ERouteTransportMode mode) const;
};

struct TAGBLinkAttribute : TAGBBasicLinkAttribute {
    // Tile grid id << 32 | record; all ones invalid.
    uint64 m_uuid = ~uint64(0);
    // Among the route's calculation links, 0 the first; -1 a link not read as a route link.
    int64 m_nRouteIndex = -1;
    // At the ends, the end segment taken exactly.
    double m_dNearHeading = 0.0;
    double m_dFarHeading = 0.0;
    // To (from) the point 15 m and 50 m along the extended shape.
    double m_dNearHeading15 = 0.0;
    double m_dFarHeading15 = 0.0;
    double m_dNearHeading50 = 0.0;
    double m_dFarHeading50 = 0.0;
    // Short end segments skipped.
    double m_dNearHeadingSkip = 0.0;
    double m_dFarHeadingSkip = 0.0;
    // A route link: at the start of the next route link; otherwise m_dNearHeading.
    double m_dOnwardHeading = 0.0;
    // A route link: at the end of the previous route link; otherwise m_dFarHeading.
    double m_dPrecedingHeading = 0.0;
    // The builder's descriptor of this route link; not owned.
    TManoeuvreDescriptor* m_pManoeuvreDescriptor = nullptr;
    uint32 m_nLengthM = 0;
    // The near end is the last point of the stored shape.
    bool m_bReversed = false;
    pz::Vec2<int> m_nearPoint{0x7FFFFFFF, 0x7FFFFFFF};
    pz::Vec2<int> m_farPoint{0x7FFFFFFF, 0x7FFFFFFF};

    bool IsValid() const { return m_uuid != ~uint64(0); }
    // 0..3: how far the other link's names continue this one's.
    int NameContinuationTrust(const TAGBLinkAttribute& other) const;
};

struct TAGBLinkInfo {
    typedef pz::vector<TAGBLinkInfo> list;

    // Turn angles from a reference link into this one: from the exact headings, from the skip
    // headings, and the one chosen.
    double m_dRawAngle = 0.0;
    double m_dSkipAngle = 0.0;
    double m_dTurnAngle = 0.0;
    // A roundabout arm: the distance along the roundabout where it joins.
    double m_dSortKey = 0.0;
    TAGBLinkAttribute m_attributes;
    uint8 m_nSlot = 0;
    // 22.5-degree sectors.
    uint8 m_nFineSlot = 0;
    // A roundabout arm after entrance/exit collapsing.
    double m_dCollapseHeading = 0.0;
    pz::Vec2<int> m_collapsePoint{0, 0};
    bool m_bEntranceAbsorbed = false;
    bool m_bCollapsed = false;
    bool m_bShifted = false;

    // Not a strict weak ordering (headings around the circle, not-a-number keys, and with
    // left-hand traffic an arm is less than itself): sort lists with Sort only.
    bool operator<(const TAGBLinkInfo& other) const;
    // Orders arms by operator<: the platform sort's guarded insertion pass up to 16 arms, heap
    // sort beyond, where the platform sort's unguarded passes could leave the list.
    static void Sort(list& arms);
    // 0..3.
    int IsEntranceExitPair(const TAGBLinkInfo& other, bool strict) const;
};

// The manoeuvre at the end of a route link.
struct TManoeuvreDescriptor {
    // The link by which the route leaves; its m_attributes.m_uuid all ones when none was found.
    TAGBLinkInfo outLink;
    // The other links that leave the manoeuvre.
    TAGBLinkInfo::list connectedLinks;
    // The out link is the very next route link; false when the manoeuvre spans further links.
    bool outLinkFollows = false;
    // The key link among the route's calculation links, 0 the first.
    int64 position = -1;
};
