#pragma once
// The host's timer, which drives every engine timer: the engine registers its tick receiver and
// asks for ticks at a period; the host calls onTimer on its API thread at each tick.
namespace qor {

class ITimerListener {
public:
    virtual ~ITimerListener() = default;
    virtual void onTimer() = 0;
};

class ITimerService {
public:
    virtual ~ITimerService() = default;
    virtual void onRegisterListener(ITimerListener* listener) = 0;
    virtual void onUnregisterListener() = 0;
    // 0 when ticking started.
    virtual int onStartTimer(int ms) = 0;
    virtual void onStopTimer() = 0;
};

} // namespace qor
