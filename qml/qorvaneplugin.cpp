/*
 * Makes the module usable from QML in two steps that Qt calls in order. registerTypes fills the
 * process-wide type registry and has no engine at hand; initializeEngine then runs for each engine
 * that imports the module and does the work that needs one. Both the singleton factory and
 * initializeEngine go through ServicesManager::instance(), so QML and C++ share one manager.
 * Objects that QML may not create itself are registered with a message, which in many cases names
 * the property that hands them out.
 */
#include "qorvaneplugin.h"

#include "coordinates.h"
#include "dynamicicon.h"
#include "dynamiciconview.h"
#include "geographicarea.h"
#include "icon.h"
#include "iconimageprovider.h"
#include "iconview.h"
#include "mapview.h"
#include "result.h"
#include "routeinstruction.h"
#include "servicesmanager.h"
#include "servicessettings.h"

#include <QQmlEngine>
#include <qqml.h>

using namespace Qorvane;

QObject* QorvanePlugin::servicesManagerSingleFactory(QQmlEngine*, QJSEngine*)
{
    // The engine asks for the singleton only when QML first uses it, so by then initializeEngine
    // has normally called instance() already. Neither argument matters, as the object is not tied
    // to one engine.
    return ServicesManager::instance();
}

// The registrations keep one fixed order; a type joins at its place once it is built.
void QorvanePlugin::registerTypes(const char* uri)
{
    // 1. Value metatypes (gadgets by their full names; the Result enumeration between Path and
    //    RoadInfo).
    qRegisterMetaType<Qorvane::Icon>("Qorvane::Icon");
    // Signals such as ProgressListener::finished spell their argument as Qorvane::Result. The name
    // registered here matches that spelling, so a queued connection can look the type up from the
    // signature and copy the value.
    qRegisterMetaType<Qorvane::Result>("Qorvane::Result");
    // QGadgetList::metaType() looks for an existing metatype under the gadget's full class name
    // before it registers one, so changing the string here would leave two metatypes for the same
    // class.
    qRegisterMetaType<Qorvane::Route>("Qorvane::Route");
    qRegisterMetaType<Qorvane::RouteInstruction>("Qorvane::RouteInstruction");
    // Q_DECLARE_METATYPE in result.h is what lets this compile; QML then reads major and minor
    // from the gadget's properties.
    qRegisterMetaType<Qorvane::Version>("Qorvane::Version");

    // 2. The singleton.
    qmlRegisterSingletonType<ServicesManager>(uri, 2, 0, "ServicesManager", &servicesManagerSingleFactory);

    // 3. Creatable types.
    qmlRegisterType<Coordinates>(uri, 2, 0, "Coordinates");
    qmlRegisterType<DynamicIconView>(uri, 2, 0, "DynamicIconView");
    // qmlRegisterType builds objects with the default constructor, so a type listed here needs one
    // that takes no arguments.
    qmlRegisterType<GeographicCircle>(uri, 2, 0, "GeographicCircle");
    qmlRegisterType<GeographicPolygon>(uri, 2, 0, "GeographicPolygon");
    qmlRegisterType<GeographicRectangle>(uri, 2, 0, "GeographicRectangle");
    qmlRegisterType<IconView>(uri, 2, 0, "IconView");
    // Several messages below send the QML author to a property of this type, such as
    // MapView.markerCollection, so those texts have to follow any renaming there.
    qmlRegisterType<MapView>(uri, 2, 0, "MapView");

    // 3. The other creatable types and 4. the Position value type join here.

    // 5. The uncreatable types, each with its own message; the others join at their places.
    qmlRegisterUncreatableType<ContentUpdater>(uri, 2, 0, "ContentUpdater", QStringLiteral("You can't create this type."));
    // An uncreatable type can still be named in QML, for instance as a property's type or to reach
    // its enumerations; the message appears only when a document tries to instantiate it.
    qmlRegisterUncreatableType<DataSource>(uri, 2, 0, "DataSource", QStringLiteral("You can't create this object directly"));
    qmlRegisterUncreatableType<DataSourceRecorder>(uri, 2, 0, "DataSourceRecorder",
                                                   QStringLiteral("You can't create this object directly"));
    qmlRegisterUncreatableType<DynamicIcon>(uri, 2, 0, "DynamicIcon", QStringLiteral("You can't create this type."));
    qmlRegisterUncreatableType<FollowingPositionSettings>(uri, 2, 0, "FollowingPositionSettings",
                                                          QStringLiteral("You can't create this type."));
    qmlRegisterUncreatableType<GeographicArea>(uri, 2, 0, "GeographicArea", QStringLiteral("You can't create this type."));
    qmlRegisterUncreatableType<Icon>(uri, 2, 0, "Icon", QStringLiteral("You can't create this type."));
    qmlRegisterUncreatableType<IconDatabase>(
        uri, 2, 0, "IconDatabase",
        QStringLiteral("You can't create this type. To access it use ServicesManager.iconDatabase."));
    qmlRegisterUncreatableType<LandmarkStoreManager>(uri, 2, 0, "LandmarkStoreManager",
                                                     QStringLiteral("Use ServicesManager to get access to LandmarkStoreManager"));
    qmlRegisterUncreatableType<LandmarkStoresCollection>(
        uri, 2, 0, "LandmarkStoresCollection",
        QStringLiteral("Use MapView or SearchPreferences to get access to a LandmarkStoresCollection"));
    qmlRegisterUncreatableType<MapDetails>(uri, 2, 0, "MapDetails",
                                           QStringLiteral("Use ServicesManager.mapDetails to access to MapDetails"));
    qmlRegisterUncreatableType<MapScene>(uri, 2, 0, "MapScene",
                                         QStringLiteral("Use ServicesManager.mapScene to access to MapScene"));
    qmlRegisterUncreatableType<MapViewExtensions>(uri, 2, 0, "MapViewExtensions",
                                                  QStringLiteral("Use MapView.extensions to access map extensions"));
    // The constructor needs an engine collection, which QML cannot supply; registering as
    // uncreatable requires no default constructor. PathCollection below is in the same position.
    qmlRegisterUncreatableType<MarkerCollection>(uri, 2, 0, "MarkerCollection",
                                                 QStringLiteral("Use MapView.markerCollection to access it"));
    qmlRegisterUncreatableType<PathCollection>(uri, 2, 0, "PathCollection",
                                               QStringLiteral("Use MapView.pathCollection to access it"));
    // The metatype registered above serves Route values inside a QVariant; this call adds the name
    // under which QML documents know the type.
    qmlRegisterUncreatableType<Route>(uri, 2, 0, "Route", QStringLiteral("You can't create this type"));
    qmlRegisterUncreatableType<RouteCollection>(uri, 2, 0, "RouteCollection",
                                                QStringLiteral("Use MapView.routeCollection to access it"));
    qmlRegisterUncreatableType<RouteInstruction>(uri, 2, 0, "RouteInstruction",
                                                 QStringLiteral("You can't create this object directly"));
    qmlRegisterUncreatableType<ServicesSettings>(uri, 2, 0, "ServicesSettings",
                                                 QStringLiteral("Use ServicesManager.settings to access it"));

    // 6. The namespace, through which QML reads Result.
    qmlRegisterUncreatableMetaObject(Qorvane::staticMetaObject, uri, 2, 0, "Qorvane",
                                     QStringLiteral("Qorvane is a namespace"));
}

void QorvanePlugin::initializeEngine(QQmlEngine* engine, const char*)
{
    // Called for its effect, with the returned pointer dropped: a document may use a MapView
    // without ever touching the singleton, and then the factory would not run.
    ServicesManager::instance();
    // Image providers belong to a single QQmlEngine, so this has to be repeated for each one and
    // cannot move to registerTypes.
    IconProvider::addImageProvider(engine);
}
