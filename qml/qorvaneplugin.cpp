#include "qorvaneplugin.h"

#include "mapview.h"
#include "result.h"
#include "servicesmanager.h"

#include <QQmlEngine>
#include <qqml.h>

using namespace Qorvane;

QObject* QorvanePlugin::servicesManagerSingleFactory(QQmlEngine*, QJSEngine*)
{
    return ServicesManager::instance();
}

// The registrations keep one fixed order; a type joins at its place once it is built.
void QorvanePlugin::registerTypes(const char* uri)
{
    // 1. Value metatypes (gadgets by their full names; the Result enumeration between Path and
    //    RoadInfo).
    qRegisterMetaType<Qorvane::Result>("Qorvane::Result");
    qRegisterMetaType<Qorvane::Route>("Qorvane::Route");
    qRegisterMetaType<Qorvane::Version>("Qorvane::Version");

    // 2. The singleton.
    qmlRegisterSingletonType<ServicesManager>(uri, 2, 0, "ServicesManager", &servicesManagerSingleFactory);

    // 3. Creatable types.
    qmlRegisterType<MapView>(uri, 2, 0, "MapView");

    // 3. The other creatable types, 4. the Position value type and 5. the uncreatable types join here.

    // 6. The namespace, through which QML reads Result.
    qmlRegisterUncreatableMetaObject(Qorvane::staticMetaObject, uri, 2, 0, "Qorvane",
                                     QStringLiteral("Qorvane is a namespace"));
}

void QorvanePlugin::initializeEngine(QQmlEngine*, const char*)
{
    ServicesManager::instance();
    // The "XQ_ICON" image provider is added here once it exists.
}
