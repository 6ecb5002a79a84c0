// The debug holders: the routing side answers empty and keeps nothing; the navigation side's
// word lives here.
#include <Routing/Description/NavigationDbg.h>
#include <Routing/Description/RoutingDbg.h>

int NavigationDbg::modifiers = 0;

namespace {

// The API result for an operation this system does not support.
constexpr int kNotSupported = -4;

} // namespace

pz::StringW RoutingDbg::GetDumpPath() { return pz::StringW(); }

void RoutingDbg::SetDumpPath(const char16_t*) {}

void RoutingDbg::SetRouteName(const char16_t*) {}

pz::StringW RoutingDbg::GetTraffReplayDumpPath() { return pz::StringW(); }

pz::StringW RoutingDbg::GetRouteLinksDumpPath() { return pz::StringW(); }

pz::StringW RoutingDbg::GetFavoriteRouteLinksDumpPath() { return pz::StringW(); }

void RoutingDbg::SetRoutingModifiers(unsigned int) {}

unsigned int RoutingDbg::GetRoutingModifiers() { return 0; }

int RoutingDbg::ParseDijkstraProgress(pz::function<bool, const TProgressLink&, unsigned int>,
                                      pz::function<bool, const TMeetLink&>)
{
    return kNotSupported;
}
