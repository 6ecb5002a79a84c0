#pragma once
// The QML object "MapViewExtensions": the map view's optional features, over its engine extensions.
// A child of its map item.
#include <API/MapViewExtensions.h>

#include <QObject>

namespace Qorvane {

class MapViewExtensions : public QObject {
    Q_OBJECT
public:
    // extensions: borrowed from the map view, which owns it and outlives this object.
    explicit MapViewExtensions(qor::IMapViewExtensions& extensions, QObject* parent = nullptr);

    qor::IMapViewExtensions* extensions() const { return m_extensions; }

private:
    qor::IMapViewExtensions* m_extensions;
};

} // namespace Qorvane
