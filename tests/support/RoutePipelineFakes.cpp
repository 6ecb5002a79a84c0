/*
 * Stands in for the routing library's module makers and legacy conversions, so a test can drive
 * the engine's pipeline with scripted outcomes. The installed ScopedRoutePipeline is reached
 * through one file-wide pointer; makers read their fail flag from it and hand it on to the modules
 * they create. Those modules then write to its journal and take their results from it, while
 * passing preferences, waypoints and routes along through the shared TRouteStateVector. The
 * pipeline object must therefore be constructed before the first maker runs and must outlive calls
 * into the modules.
 */
#include "support/RoutePipelineFakes.h"

#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutingInfo.h>
#include <Routing/RouteDescription.h>
#include <Routing/RoutingEngine.h>

namespace {

// Not owned. The constructor sets it and the destructor resets it to null, so a second pipeline
// takes the place of the first, and when it ends none is installed.
qortest::ScopedRoutePipeline* g_pPipeline = nullptr;

void Note(const std::string& line)
{
    // With no pipeline installed the line is dropped, which lets the makers and conversions call
    // this without checking first.
    if (g_pPipeline)
        g_pPipeline->Note(line);
}

// A failing module leaves its error in the state, as the pipeline's modules do.
bool Answer(const pz::shared_ptr<TRouteStateVector>& state, bool result, TAlgErrors error)
{
    // The error is written only on failure; a success leaves whatever error the state already
    // held. The result comes back unchanged, so a transition can end by returning this call.
    if (!result && state)
        state->SetError(error);
    return result;
}

} // namespace

namespace qortest {

ScopedRoutePipeline::ScopedRoutePipeline() { g_pPipeline = this; }

ScopedRoutePipeline::~ScopedRoutePipeline() { g_pPipeline = nullptr; }

// Gives code outside this file, such as WaitingTrafficHelper, access to the pointer, which has
// internal linkage here.
ScopedRoutePipeline* ScopedRoutePipeline::Current() { return g_pPipeline; }

void FakePreferencesModule::NoteValues(const char* name, const std::vector<double>& values) const
{
    std::string line = std::string("pref.") + name + "(";
    // The comma goes before each value but the first: SetBuildTerrainProfile with true and 0.5
    // gives "pref.SetBuildTerrainProfile(1,0.5)".
    for (size_t i = 0; i < values.size(); ++i)
        line += (i ? "," : "") + JournalNumber(values[i]);
    if (m_pipeline)
        m_pipeline->Note(line + ")");
}

void FakePreferencesModule::NoteText(const char* name, const std::string& text) const
{
    if (m_pipeline)
        m_pipeline->Note(std::string("pref.") + name + "(" + text + ")");
}

bool FakePreferencesModule::DoTransition(const pz::shared_ptr<TRouteStateVector>& state) const
{
    if (m_pipeline)
        m_pipeline->Note("pref.DoTransition");
    // With a null pipeline this transition succeeds, whereas the waypoint, calculation and
    // description transitions fail.
    const bool result = !m_pipeline || m_pipeline->preferencesTransition;
    // ExecutePreferencesModule relies on this step coming first: it calls this method and then
    // replaces the state's preferences with its own data.
    if (result && state)
        state->m_pPreferences = m_data;
    return Answer(state, result, 1);
}

bool FakeWaypointModule::AddWaypoint(const pz::shared_ptr<IRouteWaypoint>& waypoint)
{
    if (m_pipeline)
        m_pipeline->Note("wpt.AddWaypoint");
    // The refusal comes after the journal line, so the attempt is still recorded, and m_waypoints
    // never receives a null pointer.
    if (!waypoint)
        return false;
    m_waypoints.push_back(waypoint);
    return true;
}

bool FakeWaypointModule::DoTransition(const pz::shared_ptr<TRouteStateVector>& state, bool first, bool reroute)
{
    if (m_pipeline)
        m_pipeline->Note(std::string("wpt.DoTransition(") + (first ? "1" : "0") + "," + (reroute ? "1" : "0") + ")");
    // The two flags affect only the journal, as in "wpt.DoTransition(1,0)" for a first run without
    // reroute. The error is the scripted waypointError, or 1 with no pipeline.
    if (!m_pipeline || !m_pipeline->waypointTransition)
        return Answer(state, false, m_pipeline ? m_pipeline->waypointError : 1);
    if (state) {
        // A new container for each transition keeps a repeated run from adding the same waypoints
        // twice. The module keeps its own list, so a later run hands over the same waypoints in
        // the order they were added.
        state->m_pWaypoints = pz::make_shared<CRouteWaypointData>();
        for (const auto& waypoint : m_waypoints)
            state->m_pWaypoints->GetWaypoints().push_back(waypoint);
    }
    return true;
}

bool FakeCalculationModule::DoTransition(const pz::shared_ptr<TRouteStateVector>& state, TOrigRouteData* original)
{
    if (m_pipeline)
        m_pipeline->Note(original ? "calc.DoTransition(original)" : "calc.DoTransition");
    if (!m_pipeline)
        return Answer(state, false, 1);
    // The test's function takes over completely: its answer is returned as it is, so it has to
    // fill the route collection and set the error on failure itself, as SearchCalculation does.
    if (m_pipeline->calculation)
        return m_pipeline->calculation(state, original);
    if (state) {
        pz::shared_ptr<CRouteCollectionData> collection = pz::make_shared<CRouteCollectionData>();
        // With routesToMake at 0 the state still gets a collection, an empty one, and the
        // transition answers true.
        for (int i = 0; i < m_pipeline->routesToMake; ++i)
            collection->GetRoutes().push_back(pz::make_shared<CBaseRoute>());
        state->m_pRouteCollection = collection;
    }
    return true;
}

bool FakeDescriptionModule::DoTransition(const pz::shared_ptr<TRouteStateVector>& state)
{
    if (m_pipeline)
        m_pipeline->Note("desc.DoTransition");
    return Answer(state, m_pipeline && m_pipeline->descriptionTransition, m_pipeline ? m_pipeline->descriptionError : 1);
}

bool FakeRouteSerializer::Serialize(const pz::shared_ptr<TRouteStateVector>& state, pz::Stream&)
{
    if (m_pipeline)
        m_pipeline->Note(state ? "ser.Serialize(state)" : "ser.Serialize");
    // serializeResult starts as false, so a test that needs serializing to succeed must set it.
    // The stream is left untouched either way.
    return m_pipeline && m_pipeline->serializeResult;
}

} // namespace qortest

using qortest::ScopedRoutePipeline;

// The makers and conversions in place of the routing library's.

pz::shared_ptr<IRoutePreferencesModule> IRoutePreferencesModule::Produce(const IRoutingParameters* parameters)
{
    ScopedRoutePipeline* pipeline = g_pPipeline;
    // Noted before the fail flag is looked at, so the journal also shows requests that were
    // refused; the other makers do the same.
    Note("make.Preferences");
    if (!pipeline || pipeline->failPreferences)
        return pz::shared_ptr<IRoutePreferencesModule>();
    // Only the pointer is kept, and each successful call overwrites it, so a test sees the
    // parameters of the latest one.
    pipeline->preferencesParameters = parameters;
    // The pipeline keeps a share of the module so the test can inspect its values after the engine
    // has let go of it.
    pipeline->preferencesModules.push_back(pz::make_shared<qortest::FakePreferencesModule>(pipeline));
    return pipeline->preferencesModules.back();
}

pz::shared_ptr<IRouteWaypointModule> IRouteWaypointModule::Produce()
{
    ScopedRoutePipeline* pipeline = g_pPipeline;
    Note("make.Waypoints");
    if (!pipeline || pipeline->failWaypointModule)
        return pz::shared_ptr<IRouteWaypointModule>();
    pipeline->waypointModules.push_back(pz::make_shared<qortest::FakeWaypointModule>(pipeline));
    return pipeline->waypointModules.back();
}

pz::shared_ptr<IRouteCalculationModule> IRouteCalculationModule::Produce(const pz::shared_ptr<TRouteStateVector>&)
{
    ScopedRoutePipeline* pipeline = g_pPipeline;
    Note("make.Calculation");
    if (!pipeline || pipeline->failCalculationModule)
        return pz::shared_ptr<IRouteCalculationModule>();
    // Unlike the preferences and waypoint modules, this one is not kept in the pipeline; the
    // caller holds the only reference.
    return pz::make_shared<qortest::FakeCalculationModule>(pipeline);
}

pz::shared_ptr<IRouteDescriptionModule> IRouteDescriptionModule::Produce()
{
    ScopedRoutePipeline* pipeline = g_pPipeline;
    Note("make.Description");
    if (!pipeline || pipeline->failDescriptionModule)
        return pz::shared_ptr<IRouteDescriptionModule>();
    return pz::make_shared<qortest::FakeDescriptionModule>(pipeline);
}

bool IRouteDescriptionModule::DoMergeTransition(const pz::shared_ptr<TRouteStateVector>& state, IBaseRoute*,
                                                IRouteDescription*, const IRTIndex& index)
{
    // With the position it merges at, segment/route element/route link ("none" when unset).
    ScopedRoutePipeline* pipeline = g_pPipeline;
    // Segment 0, route element 2 and route link 5 give "desc.DoMergeTransition(0/2/5)". The index
    // is read only when valid.
    Note("desc.DoMergeTransition(" +
         (index.IsValid() ? std::to_string(index.GetSegment()) + "/" + std::to_string(index.GetRouteElement()) + "/" +
                                std::to_string(index.GetRouteLink())
                          : std::string("none")) +
         ")");
    // Merging has its own result flag but shares descriptionError with the ordinary description
    // transition.
    return Answer(state, pipeline && pipeline->mergeTransition, pipeline ? pipeline->descriptionError : 1);
}

pz::shared_ptr<IRouteSerializer> IRouteSerializer::Produce(EProtocolVersion version)
{
    ScopedRoutePipeline* pipeline = g_pPipeline;
    Note("make.Serializer(" + std::to_string(int(version)) + ")");
    if (!pipeline || pipeline->failSerializer)
        return pz::shared_ptr<IRouteSerializer>();
    return pz::make_shared<qortest::FakeRouteSerializer>(pipeline);
}

// As the library's: the plain direction copy.
void CLegacyLayer::AssignFromLegacy(IRoutePreferencesModule* module, const TRoutingInfo* info)
{
    Note("legacy.AssignFromLegacy(module)");
    if (!module || !info)
        return;
    // 1 means with the flag and 2 against it; any other value, 0 included, opens both directions.
    const auto direction = [](uint8 value) {
        return value == 1 ? IRoutePreferencesModule::eAccessWithFlag
                          : value == 2 ? IRoutePreferencesModule::eAccessAgainstFlag : IRoutePreferencesModule::eAccessBoth;
    };
    // Passing through the setters means a recording module adds its own "pref." lines after the
    // legacy one, departure before destination.
    module->SetDepartureDirection(direction(info->m_departureDirection));
    module->SetDestinationDirection(direction(info->m_destinationDirection));
}

void CLegacyLayer::AssignFromLegacy(IRouteWaypoint*, const TWayPoint*, TRoutingInfo* info, bool full)
{
    // Only the call is recorded, for example "legacy.AssignFromLegacy(waypoint,info,1)"; the
    // waypoint itself is not filled in.
    Note(std::string("legacy.AssignFromLegacy(waypoint,") + (info ? "info," : "none,") + (full ? "1)" : "0)"));
}

void CLegacyLayer::AssignFromRouting(const pz::shared_ptr<TRouteStateVector>&, const IBaseRoute&, TRoutingInfo*)
{
    Note("legacy.AssignFromRouting");
}

namespace {

bool FillLegacy(const char* name, pz::deque<TPathSegmentData>& segments, pz::deque<TLinkPathData>& links)
{
    Note(std::string("legacy.") + name);
    const int records = g_pPipeline ? g_pPipeline->legacyRecords : 0;
    // Records are appended without clearing the arrays, and both grow by the same number. This
    // happens even when legacyResult is false, so a test can script a failure that leaves records
    // behind. With no pipeline nothing is added and the answer is false.
    for (int i = 0; i < records; ++i) {
        segments.push_back(TPathSegmentData());
        links.push_back(TLinkPathData());
    }
    return g_pPipeline && g_pPipeline->legacyResult;
}

} // namespace

bool CLegacyLayer::CreateLegacyContainers(const IBaseRoute*, pz::deque<TPathSegmentData>& segments,
                                          pz::deque<TLinkPathData>& links, CDBTools*)
{
    // Both container conversions share one script, legacyRecords and legacyResult; only the
    // journal name tells which was called.
    return FillLegacy("CreateLegacyContainers", segments, links);
}

bool CLegacyLayer::CreateRangeLegacyContainers(const IBaseRoute*, pz::deque<TPathSegmentData>& segments,
                                               pz::deque<TLinkPathData>& links)
{
    return FillLegacy("CreateRangeLegacyContainers", segments, links);
}

void CLegacyLayer::CopyResultWaypointData(const pz::shared_ptr<TRouteStateVector>&, CWaypointsList*)
{
    Note("legacy.CopyResultWaypointData");
}

void CLegacyLayer::CopyEVResultWaypointData(const pz::shared_ptr<TRouteStateVector>&, CWaypointsList*, bool reroute)
{
    Note(std::string("legacy.CopyEVResultWaypointData(") + (reroute ? "1)" : "0)"));
}

void CLegacyLayer::CopyTrackResultWaypointData(const pz::shared_ptr<TRouteStateVector>&, CWaypointsList*)
{
    Note("legacy.CopyTrackResultWaypointData");
}
