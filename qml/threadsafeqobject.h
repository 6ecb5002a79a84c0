#pragma once
// Hands engine notifications that arrive on foreign threads over to the thread of the receiving
// QML object: a posted FunctionEvent runs there, in order with the object's other events.
#include <QEvent>
#include <QObject>

#include <functional>

namespace Qorvane {

// Carries one function to run on the receiver's thread; destroying an undelivered event (its
// receiver gone) frees the function without calling it.
class FunctionEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = QEvent::User; // 1000
    explicit FunctionEvent(std::function<void()> fn) : QEvent(kType), m_fn(std::move(fn)) {}
    void run() const { m_fn(); }

private:
    std::function<void()> m_fn;
};

class ThreadSafeQObject : public QObject {
    Q_OBJECT
public:
    explicit ThreadSafeQObject(QObject* parent = nullptr);
    // Runs fn at once on the object's own thread, else posts it there (FIFO); takes no lock.
    void safeCall(const std::function<void()>& fn);
    bool event(QEvent* e) override;
};

} // namespace Qorvane
