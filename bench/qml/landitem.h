#pragma once
// The map item's peer: a plain QQuickItem whose one QSGGeometryNode draws the land triangles in a
// flat colour under a QSGTransformNode that the camera moves; the window's clear colour is the sea.
#include "landtriangles.h"

#include <QQuickItem>

#include <memory>

namespace qorbench {

class LandItem : public QQuickItem {
    Q_OBJECT
public:
    explicit LandItem(QQuickItem* parent = nullptr);

    // The triangles to draw, shared by every item (read once a process).
    static std::shared_ptr<const LandTriangles> Land();
    // Centres the view on the point at a map item zoom level (0..98), showing about the ground the
    // engine's camera shows there.
    void setCamera(double lat, double lon, int zoomLevel);

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData*) override;

private:
    std::shared_ptr<const LandTriangles> m_land;
    double m_x = 0.5, m_y = 0.5;
    // Pixels across the whole Mercator world.
    double m_worldPixels = 256.0;
};

} // namespace qorbench
