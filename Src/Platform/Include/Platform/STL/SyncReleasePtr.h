#pragma once
// Gives up a shared reference on the API thread: an object whose last owner may be a worker
// thread (a download listener, say) is then destroyed where the rest of its users live.
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/STL/shared_ptr.h>

#include <utility>

namespace pz {

// A zero-delay shot on the main timer holds the reference and drops it when it runs. When the
// shot cannot be posted (no main timer running), the reference goes here, on the caller's thread.
template <class T> void SyncReleasePtr(shared_ptr<T> ptr)
{
    if (!ptr)
        return;
    // Keyed by the shot itself: the object's own cancel keys must not reach it.
    const procedure<void> release([ptr]() {});
    ptr.reset();
    (void)EmulTimer::SingleShot(0, EmulTimer::TSingleShotProc(release, nullptr), nullptr, __FILE__, __LINE__);
}

} // namespace pz
