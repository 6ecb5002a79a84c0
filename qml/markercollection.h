#pragma once
// The QML object "MarkerCollection": the marker lists one map item shows, over its map view's engine
// marker collections. The item makes it without a parent and deletes it.
#include <API/MapViewMarkerCollections.h>

#include <QObject>

namespace Qorvane {

class MarkerCollection : public QObject {
    Q_OBJECT
public:
    // collections: borrowed from the map view, which owns it and outlives this object.
    explicit MarkerCollection(qor::IMapViewMarkerCollections& collections, QObject* parent = nullptr);

    qor::IMapViewMarkerCollections* collections() const { return m_collections; }

private:
    qor::IMapViewMarkerCollections* m_collections;
};

} // namespace Qorvane
