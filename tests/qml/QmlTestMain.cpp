// main() of the QML layer's test programs: gtest first; without a display the offscreen platform;
// the test SDK as the SDK's creation, set before anything makes the Qt-side manager; then the
// application that the manager's timer and QML engines need.
#include "support/OffscreenWithoutDisplay.h"
#include "support/QmlTestSdk.h"
#include <xqmanager.h>

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qortest::OffscreenWithoutDisplay();
    Qorvane::XqManager::setSdkCreator(&qortest::CreateQmlTestSdk);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("qorvane-qml-test"));
    return RUN_ALL_TESTS();
}
