/*
 * Reports start, progress, status and completion of an operation to a progress listener reached
 * through one of two handle kinds. The notifier's state filters the events first, then Deliver
 * calls the listener directly on the API thread or queues a timer shot from elsewhere. Once
 * completion is reported, further progress, status and completion events are dropped until
 * NotifyStart opens a new round.
 */
#include <Engine/ApiImpl/SafeProgressListener.h>
#include <Platform/DateTime/EmulTimer.h>
#include <Platform/IO/Log.h>
#include <Platform/Utils/Platform.h>

#include <atomic>
#include <pthread.h>

namespace qorImpl {

namespace {

// The listener of either handle kind, kept alive in hold while it is called.
qor::IProgressListener* ResolveProgressListener(const qor::Listener<qor::IProgressListener>& handle,
                                                std::shared_ptr<qor::IProgressListener>& hold)
{
    return handle.getLockedPointer(hold);
}

qor::IProgressListener* ResolveProgressListener(const pz::Listener<qor::IProgressListener>& handle,
                                                pz::shared_ptr<qor::IProgressListener>& hold)
{
    return handle.Lock(hold);
}

// Maps a handle type to the shared pointer its lock fills, so Deliver is written once for both.
// The general template has no body, so an unsupported handle fails to compile.
template <class TListener> struct ProgressHold;
template <> struct ProgressHold<qor::Listener<qor::IProgressListener>> {
    using type = std::shared_ptr<qor::IProgressListener>;
};
template <> struct ProgressHold<pz::Listener<qor::IProgressListener>> {
    using type = pz::shared_ptr<qor::IProgressListener>;
};

// Puts a full fence between the state writes and the delivery that follows them.
void ProgressStateWritten()
{
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

} // namespace

bool IsApiThread()
{
    // Without platform data the answer is false, which makes Deliver post.
    const pz::Platform::PPlatformData* data = pz::Platform::GetPlatformDataPtr();
    return data && data->m_MainThreadId.load(std::memory_order_relaxed) == static_cast<uint64>(pthread_self());
}

template <class TListener>
template <class F>
void ProgressListenerTemplate<TListener>::Deliver(bool alwaysPost, F report, unsigned long line) const
{
    typename ProgressHold<TListener>::type hold;
    // Looked up even when the report will be posted: a gone listener queues nothing, and the
    // pointer serves as the shot's key.
    qor::IProgressListener* listener = ResolveProgressListener(m_listener, hold);
    if (!listener)
        return;
    if (!alwaysPost && IsApiThread()) {
        report(*listener);
        return;
    }
    // The shot carries its own copy of the notifier and finds the listener again when it runs.
    const ProgressListenerTemplate carried(*this);
    pz::procedure<void> shot([carried, report]() {
        typename ProgressHold<TListener>::type again;
        if (qor::IProgressListener* target = ResolveProgressListener(carried.m_listener, again))
            report(*target);
    });
    // A shot the timer refuses (no main timer) is lost.
    pz::EmulTimer::SingleShot(0, pz::EmulTimer::TSingleShotProc(shot, listener), nullptr, __FILE__, line);
}

template <class TListener> void ProgressListenerTemplate<TListener>::NotifyStart(bool hasProgress, bool alwaysPost)
{
    if (m_state == eStarted)
        return;
    // Set before delivery, so a listener that calls back into NotifyStart meets the check above.
    m_state = eStarted;
    ProgressStateWritten();
    Deliver(alwaysPost, [hasProgress](qor::IProgressListener& l) { l.notifyStart(hasProgress); }, __LINE__);
}

template <class TListener> void ProgressListenerTemplate<TListener>::NotifyProgress(int progress, bool alwaysPost)
{
    if (m_state == eFinished || progress == m_lastProgress)
        return;
    pz::Time now;
    now.SetUniversalTime();
    // With an interval of 200, a report of 42 after 150 ms is dropped, but 0 or 100 passes.
    const int64 elapsedMs = (now.GetTime() - m_lastProgressTime.GetTime()) / 1000;
    const int64 interval = GetNotifyProgressInterval();
    if (elapsedMs < interval && progress != 0 && progress != 100)
        return;
    // Reached only by accepted reports, so the interval runs from the last one passed on.
    m_lastProgressTime.SetUniversalTime();
    m_lastProgress = progress;
    // Progress without a prior start counts as started; a later NotifyStart is then silent.
    m_state = eStarted;
    ProgressStateWritten();
    Deliver(alwaysPost, [progress](qor::IProgressListener& l) { l.notifyProgress(progress); }, __LINE__);
}

template <class TListener> void ProgressListenerTemplate<TListener>::NotifyStatusChanged(int status, bool alwaysPost)
{
    if (m_state == eFinished)
        return;
    Deliver(alwaysPost, [status](qor::IProgressListener& l) { l.notifyStatusChanged(status); }, __LINE__);
}

template <class TListener>
void ProgressListenerTemplate<TListener>::NotifyComplete(int result, const qor::String& hint, bool alwaysPost)
{
    if (m_state == eFinished) {
        pz::LogHelper(pz::Log::eInfo, __FILE__, __LINE__, "E")
            .LogA("<%s><%s> Listener's state = Finished. Complete notifier won't be called.", "SDK", PZ_FUNC_NAME);
        return;
    }
    m_state = eFinished;
    ProgressStateWritten();
    Deliver(alwaysPost, [result, hint](qor::IProgressListener& l) { l.notifyComplete(result, hint); }, __LINE__);
}

template <class TListener> int ProgressListenerTemplate<TListener>::GetNotifyProgressInterval() const
{
    typename ProgressHold<TListener>::type hold;
    qor::IProgressListener* listener = ResolveProgressListener(m_listener, hold);
    // The fallback of 200 ms applies when the listener can't be locked.
    return listener ? listener->getNotifyProgressInterval() : 200;
}

// The member bodies are visible only here, so another handle type needs its own instantiation,
// ProgressHold and ResolveProgressListener.
template class ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>;
template class ProgressListenerTemplate<pz::Listener<qor::IProgressListener>>;

} // namespace qorImpl
