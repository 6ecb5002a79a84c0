#include "landitem.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace qorbench {

LandItem::LandItem(QQuickItem* parent) : QQuickItem(parent), m_land(Land())
{
    setFlag(ItemHasContents, true);
}

std::shared_ptr<const LandTriangles> LandItem::Land()
{
    static std::mutex lock;
    static std::shared_ptr<const LandTriangles> land;
    std::lock_guard<std::mutex> hold(lock);
    if (!land) {
        auto read = std::make_shared<LandTriangles>();
        std::string error;
        if (!ReadLandTriangles(LandShapes(), *read, error))
            std::fprintf(stderr, "%s\n", error.c_str());
        land = read;
    }
    return land;
}

void LandItem::setCamera(double lat, double lon, int zoomLevel)
{
    ToMercator(lon, lat, m_x, m_y);
    // The ground the engine's camera shows: its levels 0..98 are the globe's 0..20, at an altitude
    // of 12 m x 2^(20 - level) seen through a vertical field of view of 45 degrees, so many metres
    // the window's height; the view's default detail doubles the altitudes, and the globe's curve
    // widens the ground seen by another tenth (2.2 in all, measured on the engine's picture of the
    // example's world place). The Mercator world at this latitude is then that many pixels wide.
    const double level = zoomLevel * 20.0 / 98.0;
    const double altitude = 2.2 * 12.0 * std::pow(2.0, 20.0 - level);
    const double groundHeight = 2.0 * altitude * std::tan(22.5 * M_PI / 180.0);
    const double equator = 2.0 * M_PI * 6371000.0;
    m_worldPixels = equator * std::cos(lat * M_PI / 180.0) * std::max(1.0, height()) / groundHeight;
    update();
}

QSGNode* LandItem::updatePaintNode(QSGNode* node, UpdatePaintNodeData*)
{
    auto* transform = static_cast<QSGTransformNode*>(node);
    if (!transform) {
        transform = new QSGTransformNode;
        const int vertices = m_land->triangles() * 3;
        auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), vertices);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        QSGGeometry::Point2D* at = geometry->vertexDataAsPoint2D();
        for (int i = 0; i < vertices; ++i)
            at[i].set(m_land->xy[2 * i], m_land->xy[2 * i + 1]);
        auto* material = new QSGFlatColorMaterial;
        material->setColor(QColor(0xE8, 0xE0, 0xC8));
        auto* land = new QSGGeometryNode;
        land->setGeometry(geometry);
        land->setMaterial(material);
        land->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
        transform->appendChildNode(land);
    }
    QMatrix4x4 m;
    m.translate(float(width() / 2 - m_x * m_worldPixels), float(height() / 2 - m_y * m_worldPixels));
    m.scale(float(m_worldPixels));
    transform->setMatrix(m);
    return transform;
}

} // namespace qorbench
