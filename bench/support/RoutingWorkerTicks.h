#pragma once
// Drives a route's routing worker from the benchmark's thread, as the worker's own thread would:
// its timer is ticked until the caller's condition holds, resting 100 us between ticks. Spinning,
// this thread would take the core from the worker when both share one (halving its time).
#include <Engine/Navigation/RouteSys.h>

#include <unistd.h>

namespace qorbench {

template <typename TDone>
void TickRoutingWorkerUntil(CRouteSys::CExecutionController& worker, TDone done)
{
    while (!done()) {
        worker.GetTimer().TimerEvent();
        usleep(100);
    }
}

} // namespace qorbench
