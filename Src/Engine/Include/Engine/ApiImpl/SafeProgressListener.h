#pragma once
// The engine's safe progress notifier: a small value around the application's listener handle,
// copied into the work it reports on. It keeps each run's reports well formed (one start while
// started, nothing after completion, one completion), thins progress to one value per listener
// interval plus 0 and 100, and calls the listener only on the API thread: a report made elsewhere,
// or with alwaysPost, goes as a zero-delay main-timer shot that resolves the listener again when
// it runs at the next tick.
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <Platform/DateTime/Time.h>
#include <Platform/Utils/Listener.h>

namespace qorImpl {

// Whether the calling thread is the API thread recorded by the platform.
bool IsApiThread();

template <class TListener> class ProgressListenerTemplate {
public:
    enum EState : int32 { eIdle = 0, eStarted = 1, eFinished = 2 };

    explicit ProgressListenerTemplate(const TListener& listener) : m_listener(listener) {}
    ProgressListenerTemplate(const ProgressListenerTemplate&) = default;
    ProgressListenerTemplate& operator=(const ProgressListenerTemplate&) = default;
    // The handle moves; the state is copied.
    ProgressListenerTemplate(ProgressListenerTemplate&& other) noexcept
        : m_listener(std::move(other.m_listener)), m_state(other.m_state), m_lastProgress(other.m_lastProgress),
          m_lastProgressTime(other.m_lastProgressTime)
    {
    }

    void NotifyStart(bool hasProgress, bool alwaysPost = false);
    // Passed on when it differs from the last accepted value and the interval has passed since
    // it, or when it is 0 or 100; otherwise dropped for good.
    void NotifyProgress(int progress, bool alwaysPost = false);
    void NotifyStatusChanged(int status, bool alwaysPost = false);
    // Once per run; a second completion is logged and dropped.
    void NotifyComplete(int result, const qor::String& hint, bool alwaysPost = false);
    // The listener's interval in milliseconds, 200 when no listener resolves.
    int GetNotifyProgressInterval() const;
    int32 GetState() const { return m_state; }
    // Counts the progress interval from now, as if a value had just been passed on: a progress
    // report within one interval of now is thinned.
    void StartIntervalNow() { m_lastProgressTime.SetUniversalTime(); }
    const TListener& GetListener() const { return m_listener; }

private:
    // Calls report on the listener now (API thread, no alwaysPost) or posts it for the next tick.
    template <class F> void Deliver(bool alwaysPost, F report, unsigned long line) const;

    TListener m_listener;
    int32 m_state = eIdle;
    int32 m_lastProgress = 0;
    pz::Time m_lastProgressTime;
};

extern template class ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>;
extern template class ProgressListenerTemplate<pz::Listener<qor::IProgressListener>>;

using SafeProgressListener = ProgressListenerTemplate<qor::Listener<qor::IProgressListener>>;

} // namespace qorImpl
