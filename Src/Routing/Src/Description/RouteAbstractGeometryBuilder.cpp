// The builder's link attribute records and the junction model builder; the model itself is in
// RouteAbstractGeometryBuilder_Model.cpp, the link draw data loader in _LinkDD.cpp.
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/RDAbstractGeometry.h>

// Link attribute records.

// To be filled with the guidance relevance of a street.
bool TAGBBasicLinkAttribute::GuidanceRelevantStreet(const TAGBBasicLinkAttribute&, bool, qor::ERouteTransportMode) const
{
    return false;
}

// To be filled with the name continuation.
int TAGBLinkAttribute::NameContinuationTrust(const TAGBLinkAttribute&) const { return 0; }

// To be filled with the arm order.
bool TAGBLinkInfo::operator<(const TAGBLinkInfo&) const { return false; }

// To be filled with the entrance/exit pairing.
int TAGBLinkInfo::IsEntranceExitPair(const TAGBLinkInfo&, bool) const { return 0; }

// Junction model builder.

CAGBuilder::CAGBuilder(CDBTools* tools, CBaseRoute* route, IRoutePreferencesData* preferences,
                       IRouteWaypointData* waypoints, IRouteProgressData* progress, CLinkDD* drawData)
    : m_pRouteBase(route), m_pTools(tools), m_pPreferences(preferences), m_pWaypoints(waypoints),
      m_pProgress(progress), m_pLinkDD(drawData)
{
}

CAGBuilder::~CAGBuilder()
{
    for (auto& entry : m_manoeuvres)
        for (TManoeuvreDescriptor* descriptor : entry.second)
            delete descriptor;
}

// To be filled with the two passes.
bool CAGBuilder::Build() { return false; }

// To be filled with the manoeuvre descriptors.
bool CAGBuilder::ProcessIntersectionAttributes() { return false; }

// To be filled with the junction models.
bool CAGBuilder::CreateAbstractGeometry() { return false; }

// To be filled with the waypoint model.
bool CAGBuilder::GetAGForWaypoints(CRCLink*, bool) { return true; }

// To be filled with the slot spreading.
bool CAGBuilder::AdjustAGSlots(CRDAbstractGeometry&, bool) { return false; }

// To be filled with the thresholds of the transport mode.
unsigned CAGBuilder::GetIntersectionCollapseDistance() { return 0; }
unsigned CAGBuilder::GetAngleSegmentCheckThreshold() { return 0; }
unsigned CAGBuilder::GetAngleSegmentSkipDistance() { return 0; }
unsigned CAGBuilder::GetOverlapDistance() { return 0; }

// To be filled with the attribute reader.
bool CAGBuilder::GetAGLinkAttribute(TAGBLinkAttribute&, const pz::Vec2<int>*) { return false; }
bool CAGBuilder::GetAGLinkAttribute(TAGBLinkInfo&) { return false; }
bool CAGBuilder::GetAGLinkAttribute(TAGBLinkInfo&, const pz::Vec2<int>*) { return false; }
bool CAGBuilder::GetAGLinkAttributeFromLink(TAGBLinkAttribute&, const CRCLink*) { return false; }
bool CAGBuilder::GetAGLinkAttribute(TAGBLinkInfo&, const CRCLink*) { return false; }

// To be filled with the end headings of a polyline.
double CAGBuilder::GetSegmentAngle(const pz::vector<pz::Vec2<int>>&, bool, bool, double, bool) { return 0.0; }

// To be filled with the reversal of a heading.
void CAGBuilder::ReverseAngle(double&) {}

// To be filled with the draw points.
unsigned CAGBuilder::GetLinkDrawPoints(unsigned, pz::Vec2<int>*, unsigned) { return 0; }
