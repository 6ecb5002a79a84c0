// Stands for the waypoint step of over-corridor requests until it lands: it logs that it is
// missing and fails, so such a request ends with the waypoint module's error 15. It stands alone
// in its object so that a test program's double can take its place at link time.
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

bool CRouteWaypointModule::DoTransition_OverCorridor(const pz::shared_ptr<TRouteStateVector>&)
{
    return Missing(PZ_FUNC_NAME);
}
