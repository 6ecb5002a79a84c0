// The junction model builder; the model itself is in RouteAbstractGeometryBuilder_Model.cpp, the
// link draw data loader in _LinkDD.cpp, the link attribute records in _LinkAttributes.cpp.
#include <Routing/Description/LinkDD.h>
#include <Routing/Description/RouteAbstractGeometryBuilder.h>
#include <Routing/RDAbstractGeometry.h>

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

// To be filled with the forward walk of a manoeuvre.

