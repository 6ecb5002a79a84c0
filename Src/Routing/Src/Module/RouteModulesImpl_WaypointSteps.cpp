// Stands for the waypoint steps of over-track and over-corridor requests until they land: each
// logs that it is missing and fails, so such a request ends with the waypoint module's error 15. They stand alone in their object so that a test program's doubles can take their
// place at link time.
#include <Routing/Module/RouteWaypointModule.h>

#include <Platform/IO/Log.h>

namespace {

bool Missing(const char* function)
{
    pz::LogHelper(pz::Log::eError, __FILE__, __LINE__, "Routing")
        .LogA_("<%s><%s> This waypoint step is not available", "Routing", function);
    return false;
}

} // namespace

bool CRouteWaypointModule::DoTransition_OverTrack(const pz::shared_ptr<TRouteStateVector>&, bool)
{
    return Missing(PZ_FUNC_NAME);
}

bool CRouteWaypointModule::DoTransition_OverCorridor(const pz::shared_ptr<TRouteStateVector>&)
{
    return Missing(PZ_FUNC_NAME);
}
