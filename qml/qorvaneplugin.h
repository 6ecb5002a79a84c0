#pragma once
// The plug-in entry that a QML engine loads on "import Qorvane": registers the module's types
// and starts the services manager for every engine that imports it.
#include <QQmlExtensionPlugin>

namespace Qorvane {
class ServicesManager;
}

class QJSEngine;
class QQmlEngine;

class QorvanePlugin : public QQmlExtensionPlugin {
    Q_OBJECT
    // The uri list comes from moc (-Muri, see CMakeLists.txt).
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QQmlExtensionInterface")
public:
    void registerTypes(const char* uri) override;
    void initializeEngine(QQmlEngine* engine, const char* uri) override;

    // The factory of the singleton "ServicesManager": the one object for every engine.
    static QObject* servicesManagerSingleFactory(QQmlEngine*, QJSEngine*);
};
