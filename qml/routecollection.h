#pragma once
// The QML object "RouteCollection": the routes one map item shows, over its map view's engine route
// collection. The item makes it without a parent and deletes it.
#include <API/RouteCollection.h>

#include <QObject>

namespace Qorvane {

class RouteCollection : public QObject {
    Q_OBJECT
public:
    // collection: borrowed from the map view, which owns it and outlives this object.
    explicit RouteCollection(qor::IMapViewRouteCollection& collection, QObject* parent = nullptr);

    qor::IMapViewRouteCollection* collection() const { return m_collection; }

private:
    qor::IMapViewRouteCollection* m_collection;
};

} // namespace Qorvane
