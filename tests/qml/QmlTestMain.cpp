// main() of the QML layer's test programs: gtest first; without a display the offscreen platform;
// the test SDK as the SDK's creation, set before anything makes the Qt-side manager; then the
// application that the manager's timer and QML engines need.
#include "support/OffscreenWithoutDisplay.h"
#include "support/QmlTestSdk.h"
#include <xqmanager.h>

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qortest::OffscreenWithoutDisplay();
    // No session bus: the tests use none, and Qt's try at one under xvfb-run leaves libdbus's
    // connection state behind at exit, which the leak check reports.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    Qorvane::XqManager::setSdkCreator(&qortest::CreateQmlTestSdk);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("qorvane-qml-test"));
    return RUN_ALL_TESTS();
}
