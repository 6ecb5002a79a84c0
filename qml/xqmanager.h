#pragma once
// The Qt side of the engine: creates the one SDK, drives the engine's timer from the Qt event
// loop, writes the engine's log to the "QOR" category and holds the global (recursive) lock
// under which every QML-side call enters the engine.
#include <API/ApiCallLogger.h>
#include <API/Listener.h>
#include <API/ProgressListener.h>
#include <API/Sdk.h>
#include <API/String.h>
#include <API/TimerService.h>

#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>

namespace Qorvane {

class XqManager : public QTimer, public qor::IApiCallLogger, public qor::ITimerService {
    Q_OBJECT
public:
    // The SDK's creation, with qor::CreateSDKInstance's arguments and result.
    using SdkCreator = decltype(&qor::CreateSDKInstance);
    // Replaces the SDK's creation (qor::CreateSDKInstance unless set); takes effect only when
    // set before the first instance(). A seam for hosts and tests that bring their own SDK.
    static void setSdkCreator(SdkCreator creator);

    // The one manager; the first call creates it and the SDK, and ends the process when the SDK
    // cannot be created.
    static std::shared_ptr<XqManager> instance();
    ~XqManager() override;

    // The SDK made at construction, null when there is none.
    qor::ISdk* manager() const;

    // Take and release the global lock without a scoped holder; pair them on one thread.
    void attachThreadData();
    void detachThreadData();

    // The level reported to the engine (0 verbose .. 6 silent).
    void setLogLevel(int level) { m_logLevel.store(level); }
    int logLevel() const { return m_logLevel.load(); }

    // qor::IApiCallLogger, on any thread.
    void onLog(int level, char* text, unsigned int length) override;
    int onGetLogLevel() const override { return m_logLevel.load(); }
    bool onUseSystemLogging() const override { return false; }

    // qor::ITimerService, on the API thread.
    void onRegisterListener(qor::ITimerListener* listener) override;
    void onUnregisterListener() override;
    int onStartTimer(int ms) override;
    void onStopTimer() override;

protected:
    // The tick: the engine's timers under the lock, in place of QTimer's timeout.
    void timerEvent(QTimerEvent* event) override;

private:
    XqManager();

    // Recursive: the engine's own code takes it again on the tick's thread. A standard mutex
    // rather than QMutex, whose waits happen inside QtCore where ThreadSanitizer sees no order.
    std::recursive_mutex m_lock;
    std::atomic<int> m_logLevel{2};
    qor::ITimerListener* m_pTimerListener = nullptr;
};

// Holds the global lock for its scope; the first one made creates the manager and the SDK.
class ServicesManagerLocker {
public:
    ServicesManagerLocker() : m_manager(XqManager::instance()) { m_manager->attachThreadData(); }
    ~ServicesManagerLocker() { m_manager->detachThreadData(); }
    ServicesManagerLocker(const ServicesManagerLocker&) = delete;
    ServicesManagerLocker& operator=(const ServicesManagerLocker&) = delete;

private:
    std::shared_ptr<XqManager> m_manager;
};

} // namespace Qorvane
