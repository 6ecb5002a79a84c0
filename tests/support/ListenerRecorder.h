#pragma once
// Every signal of one progress listener as a line of text ("finished(-999,h)"), in the order its
// receivers hear them, with the thread each one came on. Connected directly, so the thread is the
// emitting one; read it only once that thread has ended or is the reading one.
#include <progresslistener.h>

#include <QThread>

#include <string>
#include <utility>
#include <vector>

namespace qortest {

class ListenerRecorder {
public:
    explicit ListenerRecorder(Qorvane::ProgressListener& l)
    {
        using L = Qorvane::ProgressListener;
        add(l, &L::started, [](bool b) { return "started(" + std::string(b ? "true" : "false") + ")"; });
        add(l, &L::progress, [](int p) { return "progress(" + std::to_string(p) + ")"; });
        add(l, &L::statusChanged, [](int s) { return "status(" + std::to_string(s) + ")"; });
        add(l, &L::finished, [](Qorvane::Result r, const QString& hint) {
            return "finished(" + std::to_string(int(r)) + "," + hint.toStdString() + ")";
        });
        add(l, &L::resultChanged, [](Qorvane::Result r) { return "result(" + std::to_string(int(r)) + ")"; });
        add(l, &L::notifyProgressIntervalChanged, [](int ms) { return "interval(" + std::to_string(ms) + ")"; });
        add(l, &L::isRunningChanged,
            [&l] { return "isRunning(" + std::string(l.isRunning() ? "true" : "false") + ")"; });
    }
    explicit ListenerRecorder(Qorvane::InternalProgressListener& l)
    {
        using L = Qorvane::InternalProgressListener;
        add(l, &L::started, [](bool b) { return "started(" + std::string(b ? "true" : "false") + ")"; });
        add(l, &L::progress, [](int p) { return "progress(" + std::to_string(p) + ")"; });
        add(l, &L::statusChanged, [] { return std::string("status"); });
        add(l, &L::finished, [](int reason, const QString& hint) {
            return "finished(" + std::to_string(reason) + "," + hint.toStdString() + ")";
        });
    }

    // What arrived since the last take.
    std::vector<std::string> take()
    {
        m_Threads.clear();
        return std::exchange(m_Events, {});
    }
    const std::vector<std::string>& events() const { return m_Events; }
    const std::vector<QThread*>& threads() const { return m_Threads; }

private:
    template <class Object, class Signal, class Text> void add(Object& object, Signal signal, Text text)
    {
        QObject::connect(
            &object, signal, &object,
            [this, text](auto... args) {
                m_Events.push_back(text(args...));
                m_Threads.push_back(QThread::currentThread());
            },
            Qt::DirectConnection);
    }

    std::vector<std::string> m_Events;
    std::vector<QThread*> m_Threads;
};

} // namespace qortest
