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
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>
#include <Routing/Description/AGBLinkAttributes.h>

class CBaseRoute;
class CDBTools;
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

    // None of the pointers is owned.
    CAGBuilder(CDBTools* tools, CBaseRoute* route, IRoutePreferencesData* preferences, IRouteWaypointData* waypoints,
               IRouteProgressData* progress, CLinkDD* drawData);
    ~CAGBuilder();
    CAGBuilder(const CAGBuilder&) = delete;
    CAGBuilder& operator=(const CAGBuilder&) = delete;

    // Both passes; true when every junction model was made.
    bool Build();
    bool ProcessIntersectionAttributes();
    bool CreateAbstractGeometry();
    // Always true.
    bool GetAGForWaypoints(CRCLink* link, bool departure);
    // Re-spreads the arms' slots of model after a slot change.
    bool AdjustAGSlots(CRDAbstractGeometry& model, bool slope);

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
