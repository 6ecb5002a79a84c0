// The SDK's factories of the route API: routes, their preferences, segments, instructions,
// terrain sections, time-distance samples and bookmarks. A route, segment or instruction made
// here is empty (no live route behind it) until one is assigned; preferences start with their
// defaults; the section and sample lists are empty lists; bookmarks open their database before
// they are handed out.
#include "SdkFactories.h"

#include <API/Route.h>
#include <API/RouteTerrainProfile.h>
#include <API/TimeDistanceCoordinate.h>
#include <Engine/ApiImpl/RouteBookmarksImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Engine/ApiImpl/RouteInstructionImpl.h>
#include <Engine/ApiImpl/RoutePreferencesImpl.h>
#include <Engine/ApiImpl/RouteSegmentImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Made;
using sdk_factories::Nothing;

int CSdk::Produce(qor::IList<qor::IRoute>*& out)
{
    return Made(out, new CObjListImpl<qor::IRoute, CRoute, qor::Route>());
}
int CSdk::Produce(qor::IRoute*& out) { return Made(out, new CRoute()); }
int CSdk::Produce(qor::IRoutePreferences*& out) { return sdk_factories::Made(out, new CRoutePreferences()); }
int CSdk::Produce(qor::IList<qor::IRouteSegment>*& out)
{
    return Made(out, new CObjListImpl<qor::IRouteSegment, CRouteSegment, qor::RouteSegment>());
}
int CSdk::Produce(qor::IRouteSegment*& out) { return Made(out, new CRouteSegment()); }
int CSdk::Produce(qor::IList<qor::IRouteInstruction>*& out)
{
    return Made(out, new CObjListImpl<qor::IRouteInstruction, CRouteInstruction, qor::RouteInstruction>());
}
int CSdk::Produce(qor::IRouteInstruction*& out) { return Made(out, new CRouteInstruction()); }

int CSdk::Produce(qor::IRouteBookmarks*& out, const qor::IString& name, const qor::IString& folder)
{
    CRoutesBookmarks* bookmarks = new CRoutesBookmarks();
    if (!bookmarks)
        return Nothing(out, -14);
    if (const int result = bookmarks->Init(name, folder)) {
        delete bookmarks;
        return Nothing(out, result);
    }
    out = bookmarks;
    return 0;
}

int CSdk::Produce(qor::IList<qor::ClimbSection>*& out)
{
    return Made(out, new CListImpl<qor::ClimbSection, qor::ClimbSection>());
}
int CSdk::Produce(qor::IList<qor::SurfaceSection>*& out)
{
    return Made(out, new CListImpl<qor::SurfaceSection, qor::SurfaceSection>());
}
int CSdk::Produce(qor::IList<qor::RoadTypeSection>*& out)
{
    return Made(out, new CListImpl<qor::RoadTypeSection, qor::RoadTypeSection>());
}
int CSdk::Produce(qor::IList<qor::SteepSection>*& out)
{
    return Made(out, new CListImpl<qor::SteepSection, qor::SteepSection>());
}
int CSdk::Produce(qor::IList<qor::TimeDistanceCoordinate>*& out)
{
    return Made(out, new CListImpl<qor::TimeDistanceCoordinate, qor::TimeDistanceCoordinate>());
}

} // namespace qorImpl
