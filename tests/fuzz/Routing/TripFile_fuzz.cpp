// Outside bytes loaded as a trip file into a list of its own and into an engine's list, with
// preferences that take every setter.
#include "support/FuzzPlatform.h"

#include <Routing/RoutingEngine.h>

#include "support/NeutralRoutePreferences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qorfuzz::StartPlatform();
    const std::string path = qorfuzz::ScratchPath("trip.wpt");
    if (!qorfuzz::WriteFile(path, data, size))
        return 0;
    const std::u16string p = qorfuzz::ToU16(path);
    qortest::NeutralRoutePreferences preferences;
    CWaypointsList own;
    own.Load(pz::StringW(p.c_str()), &preferences);
    CRoutingEngine engine(nullptr);
    engine.Waypoints()->Load(pz::StringW(p.c_str()), &preferences);
    return 0;
}
