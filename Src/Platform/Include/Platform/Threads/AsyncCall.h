#pragma once
// One procedure run once on a thread of its own. AsyncCall is owned by its creator (or deletes
// itself at its thread's end when made with autoRelease); async_call_control owns itself through
// a shared pointer while its thread lives, so that a creator may drop it at any time.
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/Threads/Thread.h>
#include <type_traits>

namespace pz {

class AsyncCall : public Thread {
public:
    explicit AsyncCall(bool autoRelease, procedure<void> proc = procedure<void>())
        : Thread(autoRelease), m_Proc(std::move(proc))
    {
    }
    // Waits for the thread first: Execute uses m_Proc.
    ~AsyncCall() override;

    // Calls m_Proc when it is not empty.
    void Execute() override;

    procedure<void> m_Proc;
};

class async_call_control : public AsyncCall {
public:
    // Use Launch: the object must live in a shared pointer before its thread starts.
    explicit async_call_control(procedure<void> proc) : AsyncCall(true, std::move(proc)) {}
    ~async_call_control() override;

    // Runs proc on a new thread at once. The object lives until both the caller's pointer and
    // the thread are done with it; empty when it cannot be made or its thread does not start.
    // T: async_call_control or a class derived from it taking the procedure.
    template <class T = async_call_control> static shared_ptr<T> Launch(procedure<void> proc)
    {
        shared_ptr<T> call = make_shared<T>(std::move(proc));
        if (call && !call->StartSelf(call))
            call.reset();
        return call;
    }

    // At the thread's end: drops the self-reference instead of deleting.
    void Release() override;

    shared_ptr<async_call_control> m_Self;

private:
    // Takes the self-reference and starts the thread; on failure the reference is dropped.
    bool StartSelf(shared_ptr<async_call_control> self);
};

// Runs work on a new one-off thread and hands its result to notify: on the API thread through a
// zero-delay single shot (at the main timer's next tick) when onApiThread, else directly on the
// new thread. Empty for an empty work or when the thread does not start. A result that cannot be
// posted to the API thread is dropped with its notification.
template <class T>
shared_ptr<async_call_control> async_call_notify(procedure<T> work, function<void, T> notify, bool onApiThread)
{
    static_assert(!std::is_void<T>::value, "work returns the value handed to notify");
    if (!work)
        return shared_ptr<async_call_control>();
    return async_call_control::Launch(procedure<void>([work, notify, onApiThread] {
        T result = work();
        if (!notify)
            return;
        if (!onApiThread) {
            notify(result);
            return;
        }
        EmulTimer::SingleShot(0, EmulTimer::TSingleShotProc(procedure<void>([notify, result] { notify(result); }), nullptr),
                              nullptr, __FILE__, __LINE__);
    }));
}

} // namespace pz
