#pragma once
// Stand-in for the routing and navigation parameter store until it lands here: one process-wide
// store holding only the parameters asked for so far. Its owner completes this file.
#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/Types.h>
#include <Routing/RoutingParameters.h>

#include <atomic>
#include <mutex>

class CRoutingParams : public pzAlloc {
public:
    // A handle on the process-wide store; empty when memory is short. The values themselves
    // live outside the platform's heap, which may be restarted while they are kept.
    static pz::shared_ptr<CRoutingParams> Instance() { return pz::make_shared<CRoutingParams>(); }
    // The radius in metres within which a point counts as lying along the route for alarms.
    uint32 GetAlongRouteRadius() const { return AlongRouteRadius().load(std::memory_order_relaxed); }
    void SetAlongRouteRadius(uint32 metres) { AlongRouteRadius().store(metres, std::memory_order_relaxed); }
    // How long before a turn it is presented, seconds.
    static int GetTimeBeforeTurnPresentationSec() { return 10; }
    // The track parameters (sampling step, loop and part lengths, pieces), a copy.
    IRoutingParameters::TTrackParams GetTrackParams() const
    {
        std::lock_guard<std::mutex> lock(TrackParamsLock());
        return TrackParams();
    }
    void SetTrackParams(const IRoutingParameters::TTrackParams& params)
    {
        std::lock_guard<std::mutex> lock(TrackParamsLock());
        TrackParams() = params;
    }

private:
    static std::atomic<uint32>& AlongRouteRadius()
    {
        // Until the parameters resource lands: a road's width either side.
        static std::atomic<uint32> metres{50};
        return metres;
    }
    // Until the parameters resource lands: the built-in defaults.
    static IRoutingParameters::TTrackParams& TrackParams()
    {
        static IRoutingParameters::TTrackParams params;
        return params;
    }
    static std::mutex& TrackParamsLock()
    {
        static std::mutex lock;
        return lock;
    }
};
