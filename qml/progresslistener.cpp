/*
 * Turns engine callbacks into Qt signals in two ways. ProgressListener wraps each report in
 * safeCall, whose delivery on the listener's thread keeps the running flag and the result confined
 * to that thread; its notify interval is atomic because the engine reads it directly.
 * InternalProgressListener emits on the calling thread and leads both completion routes, direct
 * and queued, into onComplete. Both copy the hint before anything is queued, and deletion in
 * either scheme depends on which thread is current.
 */
#include "progresslistener.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace Qorvane {

namespace {

// Copied at once: the engine may free the string as soon as the call returns.
QString HintText(const qor::String& hint)
{
    const qor::IString* text = hint.getConst();
    // A null string pointer becomes a null QString. fromUtf16 makes a deep copy of the given
    // length, so no terminator is needed.
    return text ? QString::fromUtf16(text->GetData(), text->GetLength()) : QString();
}

bool OnOwnThread(const QObject& object)
{
    return QThread::currentThread() == object.thread();
}

} // namespace

void OwnThreadDeleter::operator()(QObject* object) const
{
    if (!object)
        return;
    if (OnOwnThread(*object)) {
        delete object;
        return;
    }
    // High priority: queued before the reports still waiting, which the deletion then discards.
    QCoreApplication::postEvent(object, new QDeferredDeleteEvent(), Qt::HighEventPriority);
}

ProgressListener::ProgressListener(QObject* parent) : ThreadSafeQObject(parent)
{
    // Made first, so these run before any other receiver of the two signals.
    connect(this, &ProgressListener::started, this, [this] { setIsRunning(true); }, Qt::DirectConnection);
    // Being direct and connected first, this has already made isRunning false when a later
    // connected handler of finished runs.
    connect(this, &ProgressListener::finished, this, [this] { setIsRunning(false); }, Qt::DirectConnection);
}

void ProgressListener::setIsRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit isRunningChanged();
}

void ProgressListener::setResult(Result result)
{
    if (m_result == result)
        return;
    m_result = result;
    emit resultChanged(result);
}

void ProgressListener::setNotifyProgressInterval(int notifyProgressIntervalMs)
{
    // Swap and comparison are one atomic step, so two threads setting the same new value cannot
    // both signal: going from 500 to 200 signals once, a second 200 does not.
    if (m_notifyProgressInterval.exchange(notifyProgressIntervalMs, std::memory_order_relaxed) ==
        notifyProgressIntervalMs)
        return;
    emit notifyProgressIntervalChanged(notifyProgressIntervalMs);
}

void ProgressListener::notifyStart(bool hasProgress)
{
    safeCall([this, hasProgress] { emit started(hasProgress); });
}

void ProgressListener::notifyProgress(int percent)
{
    safeCall([this, percent] { emit progress(percent); });
}

void ProgressListener::notifyStatusChanged(int status)
{
    safeCall([this, status] { emit statusChanged(status); });
}

void ProgressListener::notifyComplete(int reason, qor::String hint)
{
    // The raw reason travels with the copied text and is mapped at delivery. The result is stored
    // before finished goes out, so a handler that reads the result property finds this
    // completion's value; reason -3, for example, gives Cancel.
    safeCall([this, reason, text = HintText(hint)] {
        setResult(toResult(reason));
        emit finished(m_result, text);
    });
}

InternalProgressListener::InternalProgressListener(QObject* parent, bool deleteAfterCompletion, bool queuedCompletion)
    : InternalProgressListener(CompletedFunction(), parent, deleteAfterCompletion, queuedCompletion)
{
}

InternalProgressListener::InternalProgressListener(const CompletedFunction& onCompleted, QObject* parent,
                                                   bool deleteAfterCompletion, bool queuedCompletion)
    : QObject(parent), m_completed(onCompleted), m_deleteAfterCompletion(deleteAfterCompletion),
      m_queuedCompletion(queuedCompletion)
{
}

void InternalProgressListener::notifyStart(bool hasProgress)
{
    emit started(hasProgress);
}

void InternalProgressListener::notifyProgress(int progress)
{
    // The parameter hides the signal of the same name, hence this->.
    emit this->progress(progress);
}

void InternalProgressListener::notifyStatusChanged(int)
{
    emit statusChanged();
}

void InternalProgressListener::notifyComplete(int reason, qor::String hint)
{
    const QString text = HintText(hint);
    if (m_queuedCompletion)
        QMetaObject::invokeMethod(this, "onComplete", Qt::QueuedConnection, Q_ARG(int, reason), Q_ARG(QString, text));
    else
        onComplete(reason, text);
}

void InternalProgressListener::onComplete(int reason, QString hint)
{
    // From a worker thread the deletion is posted only after the emission: posted before it, the
    // object's thread could delete the listener while finished is still being emitted here.
    const bool postAfter = !OnOwnThread(*this);
    if (m_completed)
        m_completed(reason, hint);
    // On the object's own thread deleteLater only posts an event, so the listener is still alive
    // for the emission below.
    if (m_deleteAfterCompletion && !postAfter)
        deleteLater();
    emit finished(reason, hint);
    if (m_deleteAfterCompletion && postAfter)
        deleteLater();
}

} // namespace Qorvane
