/*
 * Runs a function directly when already on the object's thread, otherwise posts it as a heap event
 * that Qt then owns and deletes; event() runs those and passes others to QObject.
 */
#include "threadsafeqobject.h"

#include <QCoreApplication>
#include <QThread>

namespace Qorvane {

ThreadSafeQObject::ThreadSafeQObject(QObject* parent) : QObject(parent) {}

void ThreadSafeQObject::safeCall(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    QCoreApplication::postEvent(this, new FunctionEvent(fn), Qt::NormalEventPriority);
}

bool ThreadSafeQObject::event(QEvent* e)
{
    if (e->type() == FunctionEvent::kType) {
        static_cast<FunctionEvent*>(e)->run();
        return true;
    }
    return QObject::event(e);
}

} // namespace Qorvane
