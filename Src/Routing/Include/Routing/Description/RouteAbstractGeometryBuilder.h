#pragma once
// The junction model builder: derives one junction model per decision point of a computed route
// from the route's calculation links and the map, and hangs it on the decision link. Made per
// route by the route description, on the routing worker thread; it stays usable for attribute
// queries until destroyed.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_deque.h>
#include <Platform/STL/stl_map.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/Description/AGBLinkAttributes.h>
#include <Routing/RDAbstractGeometry.h>

namespace DBReader {
struct TLinkRoutingData;
}

class CBaseRoute;
class CDBTools;
class IRCLink;
class CLinkDD;
class CRCLink;
class CRDAbstractGeometry;
class CRoutingCDMEval;
class IRoutePreferencesData;
class IRouteProgressData;
class IRouteWaypointData;

class CAGBuilder : public pzAlloc {
public:
    // Descriptors by key link id, in key order; equal keys in insertion order. Owned.
    typedef pz::map<uint64, pz::deque<TManoeuvreDescriptor*>> TManoeuvreMap;

    typedef pz::deque<IRCLink*>::iterator TLinkIter;

    // None of the pointers is owned.
    CAGBuilder(CDBTools* tools, CBaseRoute* route, IRoutePreferencesData* preferences, IRouteWaypointData* waypoints,
               IRouteProgressData* progress, CLinkDD* drawData);
    virtual ~CAGBuilder();
    CAGBuilder(const CAGBuilder&) = delete;
    CAGBuilder& operator=(const CAGBuilder&) = delete;

    // Both passes; true when every junction model was made.
    bool Build();
    bool ProcessIntersectionAttributes();
    bool CreateAbstractGeometry();
    // Always true.
    bool GetAGForWaypoints(CRCLink* link, bool departure);
    // The manoeuvre at the end of the link at position, into descriptor; false only when a map
    // read fails. The second walk is given a copy of the position and returns the last link it
    // absorbed there.
    virtual bool ProcessConnectedManoeuvre(double& angle, uint32& distance, TLinkIter position, uint64 nextId,
                                           TManoeuvreDescriptor& descriptor);
    virtual bool ProcessForwardManoeuvre(double& angle, uint32& distance, TLinkIter& position,
                                         TManoeuvreDescriptor& descriptor);
    // The model of the roundabout entered at the end of it; insideRoundabout tells the caller to
    // skip the roundabout's links. false only when an attribute read fails.
    virtual bool GetAGForRoundabouts(const TLinkIter& it, CRDAbstractGeometry* model, bool& insideRoundabout);
    // The ring entered at first: its arms in ring order keyed by the metres along it. The ring's
    // length, negative for left-hand traffic; 0 when the ring cannot be modelled.
    double GetAGRoundaboutLinksAndDistance(const TAGBLinkAttribute& in, const TAGBLinkAttribute& out,
                                           TAGBLinkInfo::list& arms, const TLinkIter& first,
                                           CRDAbstractGeometry::ECTFType& type);
    // Merge the two carriageways of a divided road into one arm; false only for no arms.
    bool CollapseRoundaboutEntranceExitPairs(TAGBLinkInfo::list& arms, const TAGBLinkInfo& in, double& collapseAngle);
    // Clock slots and 22.5-degree sectors of the arms; false only for no arms.
    bool AssignRoundaboutSlots(TAGBLinkInfo::list& arms, const TAGBLinkInfo& in, double collapseAngle);
    // The arms of the intersection at the end of current, which carries a descriptor; it may
    // clear or set merge. Always true.
    virtual bool GetAGForIntersections(CRDAbstractGeometry* model, const TAGBLinkAttribute& previous,
                                       const TAGBLinkAttribute& current, const TAGBLinkAttribute& next, bool& merge);

    // Into (-180, 180] by one turn either way.
    static double NormaliseAngle(double angle);
    // Writes the raw, skip and turn angles of to, turning from from; always true.
    bool GetAngleBetweenLinks(const TAGBLinkAttribute& from, TAGBLinkInfo& to);
    // 1, 2 or 3: the bend of an arm's arrow drawn at slot towards angle.
    int GetArrowDirection(double angle, uint8 slot, bool atBegin);
    // The fork type that the map's conditional manoeuvres give from into to; false only when
    // from's routing record cannot be read.
    bool GetForkType(const CRCLink* from, const CRCLink* to, bool entranceMeasured,
                     CRDAbstractGeometry::EForkType& type);
    // 0..5: boarding, leaving or staying on a ferry.
    int GetFerryAccess(const TAGBLinkAttribute& from, const TAGBLinkAttribute& to);
    // 0..8: the change of restricted access; the values that mean leaving one become 0 with
    // onlyEntering.
    int GetRestrictedAccess(const TAGBLinkAttribute& from, const TAGBLinkAttribute& to, bool onlyEntering);
    // Sets restricted when an active turn restriction of record leads into toLink (through any of
    // viaLinks); leaves an already true restricted alone. Always true.
    bool IsRestricted(DBReader::TLinkRoutingData& record, uint64 toLink, const pz::set<uint64>& viaLinks,
                      bool& restricted);

    // Appends one street arm per accepted candidate. A roundabout answers the route's exit slot
    // (low byte) and its fine sector (high byte), 0 when out got none; an intersection 0.
    uint16 AddAGSlots(CRDAbstractGeometry& model, const TAGBLinkInfo::list& candidates, const TAGBLinkInfo& in,
                      TAGBLinkInfo& out, bool roundabout);
    // True when arm may be appended; otherwise it has been merged into the model's arms.
    bool IsAGSlotEmpty(const CRDAbstractGeometry& model, CRDAbstractGeometryItem& arm, bool roundabout);
    // Straightens the route arm and parts arms that share a slot; always true.
    bool AdjustAGSlots(CRDAbstractGeometry& model, bool resolveBoundaries);

    // Metres, by the preferences' transport mode (pedestrian, else the default).
    unsigned GetIntersectionCollapseDistance();
    unsigned GetAngleSegmentCheckThreshold();
    unsigned GetAngleSegmentSkipDistance();
    unsigned GetOverlapDistance();

    // Attributes from the map; the caller sets m_uuid and m_nRouteIndex, and m_bReversed when
    // junction is null. false when the draw data or a routing record cannot be read.
    bool GetAGLinkAttribute(TAGBLinkAttribute& attribute, const pz::Vec2<int>* junction);
    bool GetAGLinkAttribute(TAGBLinkInfo& info);
    bool GetAGLinkAttribute(TAGBLinkInfo& info, const pz::Vec2<int>* junction);
    // Attributes of one calculation link.
    bool GetAGLinkAttributeFromLink(TAGBLinkAttribute& attribute, const CRCLink* link);
    bool GetAGLinkAttribute(TAGBLinkInfo& info, const CRCLink* link);
    // The heading at one end of a polyline.
    double GetSegmentAngle(const pz::vector<pz::Vec2<int>>& points, bool atNear, bool reversed, double percent,
                           bool exact);
    void ReverseAngle(double& heading);
    // The link's number of shape points, 0 when it cannot be loaded; the points stay in the loader.
    unsigned GetLinkDrawPoints(unsigned recordId, pz::Vec2<int>* points, unsigned tileId);

    CBaseRoute* m_pRouteBase;
    CDBTools* m_pTools;
    IRoutePreferencesData* m_pPreferences;
    IRouteWaypointData* m_pWaypoints;
    IRouteProgressData* m_pProgress;
    CLinkDD* m_pLinkDD;
    // Made in Build.
    pz::shared_ptr<CRoutingCDMEval> m_cdmEval;
    // Link access bits that mean no access, destination only, for the transport mode; link flag
    // bits that the preferences avoid.
    uint16 m_nModeAccessMask = 0;
    uint16 m_nModeDestinationMask = 0;
    uint16 m_nAvoidanceMask = 0;
    TManoeuvreMap m_manoeuvres;
    // Scratch geometry of the attribute reader.
    pz::vector<pz::Vec2<int>> m_shapePoints;
    pz::vector<pz::Vec2<int>> m_neighbourPoints;
    pz::vector<pz::Vec2<int>> m_farExtendedPoints;
    pz::vector<pz::Vec2<int>> m_nearExtendedPoints;
};
