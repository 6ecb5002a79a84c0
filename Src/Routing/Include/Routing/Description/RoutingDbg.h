#pragma once
// The routing side of the API's debug service: dump paths, routing modifiers and the replay of a
// graph search's progress. This system keeps none of them: the setters do nothing and the
// getters answer empty or zero, so a debug build and a release build route alike.
#include <Platform/STL/stl_bind.h>
#include <Platform/Strings/DString.h>
#include <Platform/Types.h>

class RoutingDbg {
public:
    // One settled link of a graph search, as a progress dump would hold it.
    struct TProgressLink {
        uint64 m_linkUUID = ~uint64(0);
        bool m_inverse = false;
        uint32 m_cost = 0;
    };
    // One link where the forward and the backward search met.
    struct TMeetLink {
        uint64 m_linkUUID = ~uint64(0);
        bool m_inverse = false;
        uint32 m_forwardCost = 0;
        uint32 m_backwardCost = 0;
    };

    RoutingDbg() = delete;

    static pz::StringW GetDumpPath();
    static void SetDumpPath(const char16_t* path);
    static void SetRouteName(const char16_t* name);
    static pz::StringW GetTraffReplayDumpPath();
    static pz::StringW GetRouteLinksDumpPath();
    static pz::StringW GetFavoriteRouteLinksDumpPath();
    static void SetRoutingModifiers(unsigned int modifiers);
    static unsigned int GetRoutingModifiers();
    // -4, not supported: no search records its progress, so neither callback is called.
    static int ParseDijkstraProgress(pz::function<bool, const TProgressLink&, unsigned int> onLink,
                                     pz::function<bool, const TMeetLink&> onMeet);
};
