#pragma once
// Runs the Qt event loop of the calling thread until a condition holds: for tests whose work
// arrives as timer ticks or posted events.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace qortest {

// The limit only bounds a failing run; done() is checked between rounds of events.
template <class F> bool SpinUntil(F done, int limitMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// One turn of a running event loop: deleteLater's deletions, which processEvents outside any loop
// leaves queued, are carried out in it.
inline void TurnEventLoop()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace qortest
