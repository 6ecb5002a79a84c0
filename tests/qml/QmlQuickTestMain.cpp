// The QML test runner of the QML layer: each QML test file runs in a process of its own (-input),
// with the module's types registered from the linked library and the test SDK as the SDK's
// creation, so that importing "Qorvane" starts no engine.
#include "support/QmlTestSdk.h"
#include <qorvaneplugin.h>
#include <xqmanager.h>

#include <Platform/Utils/Platform.h>

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest>

#include <cstdlib>

namespace {
// No session bus, before the application exists: nothing here uses one, and the bus library keeps an
// allocation of its connection to the end, which the leak check reports.
const bool s_noSessionBus = ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1) == 0;
} // namespace

class QmlTestSetup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // The engine's start brings the platform up and the test SDK does not; the API values
        // that QML objects hold (areas, points) allocate from it. It stays up until exit.
        pz::Platform::Initialize(false);
        Qorvane::XqManager::setSdkCreator(&qortest::CreateQmlTestSdk);
        m_Plugin.registerTypes("Qorvane");
    }
    void qmlEngineAvailable(QQmlEngine* engine) { m_Plugin.initializeEngine(engine, "Qorvane"); }

private:
    QorvanePlugin m_Plugin;
};

QUICK_TEST_MAIN_WITH_SETUP(qorvane_qml, QmlTestSetup)

#include "QmlQuickTestMain.moc"
