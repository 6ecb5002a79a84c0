#include <Sphere/CameraClock.h>

#include <Platform/DateTime/Time.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace {

class SystemCameraClockSource : public ICameraClockSource {
public:
    int64 UtcMilliseconds() override
    {
        pz::Time now;
        now.SetUniversalTime();
        return now.GetLongTimeStamp();
    }
    int64 MonotonicMilliseconds() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

SystemCameraClockSource g_systemSource;
std::atomic<ICameraClockSource*> g_clockSource{&g_systemSource};
// UTC minus monotonic at the first reading; the one piece of state, so that a reading is one load.
std::atomic<bool> g_anchored{false};
std::atomic<int64> g_offset{0};
std::mutex g_anchorLock;

} // namespace

uint64 CameraClock::Now()
{
    // The source is loaded after the anchor check, so that it is the one the offset was taken from.
    ICameraClockSource* source = nullptr;
    if (g_anchored.load(std::memory_order_acquire)) {
        source = g_clockSource.load(std::memory_order_acquire);
    } else {
        std::lock_guard<std::mutex> lock(g_anchorLock);
        source = g_clockSource.load(std::memory_order_relaxed);
        if (!g_anchored.load(std::memory_order_relaxed)) {
            const int64 utc = source->UtcMilliseconds();
            g_offset.store(utc - source->MonotonicMilliseconds(), std::memory_order_relaxed);
            g_anchored.store(true, std::memory_order_release);
        }
    }
    return static_cast<uint64>(source->MonotonicMilliseconds() + g_offset.load(std::memory_order_relaxed));
}

ICameraClockSource* CameraClock::SetSource(ICameraClockSource* source)
{
    std::lock_guard<std::mutex> lock(g_anchorLock);
    ICameraClockSource* previous = g_clockSource.exchange(source ? source : &g_systemSource, std::memory_order_acq_rel);
    g_anchored.store(false, std::memory_order_release);
    return previous == &g_systemSource ? nullptr : previous;
}
