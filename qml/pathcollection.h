#pragma once
// The QML object "PathCollection": the paths one map item shows, over its map view's engine path
// collection. The item makes it without a parent and deletes it.
#include <API/MapViewPathCollection.h>

#include <QObject>

namespace Qorvane {

class PathCollection : public QObject {
    Q_OBJECT
public:
    // collection: borrowed from the map view, which owns it and outlives this object.
    explicit PathCollection(qor::IMapViewPathCollection& collection, QObject* parent = nullptr);

    qor::IMapViewPathCollection* collection() const { return m_collection; }

private:
    qor::IMapViewPathCollection* m_collection;
};

} // namespace Qorvane
