#pragma once
// The listeners through which the QML layer follows asynchronous engine operations. The engine
// reaches them through weak qor::Listener handles, from the API thread or a worker thread:
// ProgressListener carries every callback over to its own thread and reports in QML terms;
// InternalProgressListener emits on the calling thread and can move only its completion over;
// XQListProgressListener also holds the API list the engine fills.
#include "result.h"
#include "threadsafeqobject.h"

#include <API/ProgressListener.h>

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

namespace Qorvane {

// Deletes a listener on its own thread: at once when called there; from another thread (a worker
// that held the last reference while it reported) it posts the deletion ahead of the reports
// still queued for the object, which go with it. A QObject deleted on a foreign thread could be
// freed while its own thread delivers one of those reports.
struct OwnThreadDeleter {
    void operator()(QObject* object) const;
};

// A listener in shared ownership whose last reference may drop on any thread; services hand the
// engine qor::Listener handles made from it without the strong flag.
template <class L, class... A> std::shared_ptr<L> makeSharedListener(A&&... args)
{
    return std::shared_ptr<L>(new L(std::forward<A>(args)...), OwnThreadDeleter());
}

class ProgressListener : public ThreadSafeQObject, public qor::IProgressListener {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(int notifyProgressIntervalMs READ notifyProgressInterval WRITE setNotifyProgressInterval NOTIFY
                   notifyProgressIntervalChanged)
    Q_PROPERTY(Qorvane::Result result READ result WRITE setResult NOTIFY resultChanged)
public:
    explicit ProgressListener(QObject* parent = nullptr);

    // True from a start to the next completion.
    bool isRunning() const { return m_running; }
    void setIsRunning(bool running);
    int notifyProgressInterval() const { return m_notifyProgressInterval.load(std::memory_order_relaxed); }
    // The last completion's result (Ok before any).
    Result result() const { return m_result; }
    void setResult(Result result);

    // The engine's side: each call is delivered on the listener's thread (at once when made
    // there); the hint is copied before the hand-over.
    void notifyStart(bool hasProgress) override;
    // Read by the engine from any thread.
    int getNotifyProgressInterval() const override { return notifyProgressInterval(); }
    void notifyProgress(int percent) override;
    void notifyStatusChanged(int status) override;
    void notifyComplete(int reason, qor::String hint) override;

public slots:
    void setNotifyProgressInterval(int notifyProgressIntervalMs);

signals:
    void started(bool hasProgress);
    void progress(int percentage);
    void finished(Qorvane::Result result, const QString& hint = QString());
    void statusChanged(int status);
    void notifyProgressIntervalChanged(int notifyProgressIntervalMs);
    void resultChanged(Qorvane::Result result);
    void isRunningChanged();

private:
    bool m_running = false;
    // Written on the listener's thread, read by the engine's.
    std::atomic<int> m_notifyProgressInterval{500};
    Result m_result = Result::Ok;
};

// Emits on the engine's calling thread; with queued completion the completion alone is moved to
// the object's thread. Deletion after completion is for a listener no shared pointer owns.
class InternalProgressListener : public QObject, public qor::IProgressListener {
    Q_OBJECT
public:
    using CompletedFunction = std::function<void(int reason, const QString& hint)>;

    explicit InternalProgressListener(QObject* parent = nullptr, bool deleteAfterCompletion = false,
                                      bool queuedCompletion = false);
    InternalProgressListener(const CompletedFunction& onCompleted, QObject* parent = nullptr,
                             bool deleteAfterCompletion = false, bool queuedCompletion = false);

    void setCompletedFunction(const CompletedFunction& f) { m_completed = f; }
    // Plain stores, read by the engine from any thread; no signal.
    void setProgressMultiplier(int multiplier) { m_progressMultiplier.store(multiplier, std::memory_order_relaxed); }
    void setNotifyProgressInterval(int ms) { m_notifyProgressInterval.store(ms, std::memory_order_relaxed); }

    void notifyStart(bool hasProgress) override;
    int getProgressMultiplier() const override { return m_progressMultiplier.load(std::memory_order_relaxed); }
    int getNotifyProgressInterval() const override { return m_notifyProgressInterval.load(std::memory_order_relaxed); }
    void notifyProgress(int progress) override;
    // The status value is not passed on.
    void notifyStatusChanged(int status) override;
    // With queued completion, posts onComplete(reason, hint) to the object's thread by name.
    void notifyComplete(int reason, qor::String hint) override;

    // The completion step: the completion function, the deletion when asked for, then finished.
    Q_INVOKABLE virtual void onComplete(int reason, QString hint = QString());

signals:
    void started(bool hasProgress);
    void progress(int progress);
    void statusChanged();
    void finished(int reason, QString hint);

private:
    CompletedFunction m_completed;
    std::atomic<int> m_progressMultiplier{100};
    std::atomic<int> m_notifyProgressInterval{200};
    const bool m_deleteAfterCompletion;
    const bool m_queuedCompletion;
};

// An InternalProgressListener with the result list of API list type L that the engine fills; the
// service passes list() to the engine and reads it after completion. Freed with the listener.
template <class L> class XQListProgressListener : public InternalProgressListener {
public:
    using InternalProgressListener::InternalProgressListener;

    L& list() { return m_list; }
    const L& list() const { return m_list; }

private:
    L m_list;
};

} // namespace Qorvane
