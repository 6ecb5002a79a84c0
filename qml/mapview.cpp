#include "mapview.h"

#include "mapservicedata.h"
#include "xqmanager.h"

#include <API/List.h>
#include <API/MapViewExtensions.h>
#include <API/MapViewPreferences.h>

#include <QOpenGLFramebufferObject>
#include <QQuickWindow>
#include <QSGNode>
#include <QScreen>

#include <cmath>

namespace Qorvane {

namespace {

// Lives on the render thread and only forwards to the shared data.
class MapViewRenderer : public QQuickFramebufferObject::Renderer {
public:
    explicit MapViewRenderer(std::shared_ptr<MapServiceData> data) : m_data(std::move(data)) { }
    ~MapViewRenderer() override { m_data->releaseContext(); }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override
    {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setTextureTarget(0x0DE1); // GL_TEXTURE_2D
        format.setInternalTextureFormat(0x1908); // GL_RGBA
        format.setMipmap(m_data->mipmap());
        m_data->resizeViewPort(size);
        return new QOpenGLFramebufferObject(size, format);
    }
    void synchronize(QQuickFramebufferObject*) override
    {
        if (m_data->invalidate())
            invalidateFramebufferObject();
    }
    void render() override { m_data->renderMap(); }

private:
    std::shared_ptr<MapServiceData> m_data;
};

} // namespace

MapView::MapView(QQuickItem* parent) : QQuickFramebufferObject(parent)
{
    XqManager::instance();
    ServicesManagerLocker locker;
    m_data = MapServiceData::create();
    connect(m_data.get(), &MapServiceData::viewRendered, this, &MapView::onViewRendered);
    connect(m_data.get(), &MapServiceData::viewNeedsRender, this, &MapView::mapNeedsRender);
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible())
            update();
    });
    connect(this, &MapView::followingPositionChanged, this, &MapView::positionIndicatorVisibilityChanged);
    setMirrorVertically(true);
    makeViewObjects();
    connect(m_data.get(), &MapServiceData::selectionUpdated, this, &MapView::onSelectionUpdated);
    setAcceptedMouseButtons(Qt::LeftButton);
    setAcceptTouchEvents(true);
    connect(this, &QQuickItem::windowChanged, this, &MapView::onWindowChanged);
}

// Under the constructor's lock. Without a map view there is nothing to wrap, and nothing is called.
void MapView::makeViewObjects()
{
    qor::IMapView* view = m_data->mapView();
    if (!view)
        return;
    qor::IMapViewPreferences* preferences = view->Preferences();
    if (preferences) {
        if (qor::ILandmarkStoresCollection* stores = preferences->LandmarkStores())
            m_landmarkStoresCollection = new LandmarkStoresCollection(*stores);
        if (qor::IMapViewRouteCollection* routes = preferences->RoutesCollection())
            m_routeCollection = new RouteCollection(*routes);
        if (qor::IMapViewPathCollection* paths = preferences->PathCollection())
            m_pathCollection = new PathCollection(*paths);
        if (qor::IMapViewMarkerCollections* markers = preferences->MarkerCollections())
            m_markerCollection = new MarkerCollection(*markers);
    }
    if (qor::IMapViewExtensions* extensions = qor::MapViewExtensionsOf(*view))
        m_extensions = new MapViewExtensions(*extensions, this);
    if (qor::IFollowPositionPreferences* following = preferences ? preferences->GetFollowPositionPreferences() : nullptr)
        m_followingPositionSettings = new FollowingPositionSettings(*following, this);
}

// No lock: the collections only let go of the engine's objects. The shared data goes after them with the
// members, the extensions and the following-position settings with the base.
MapView::~MapView()
{
    delete m_landmarkStoresCollection;
    delete m_markerCollection;
    delete m_pathCollection;
    delete m_routeCollection;
}

RouteCollection* MapView::routeCollection() const
{
    ServicesManagerLocker locker;
    return m_routeCollection;
}

QQuickFramebufferObject::Renderer* MapView::createRenderer() const
{
    if (!m_data->window())
        m_data->setWindow(window());
    // A renderer after an earlier one (the item moved to another window) finds the view detached.
    m_data->reattach();
    return new MapViewRenderer(m_data);
}

QSGNode* MapView::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data)
{
    if (m_framebufferInvalid && node)
        node->markDirty(QSGNode::DirtyForceUpdate | QSGNode::DirtyMaterial | QSGNode::DirtyGeometry);
    m_framebufferInvalid = false;
    return QQuickFramebufferObject::updatePaintNode(node, data);
}

void MapView::mapNeedsRender()
{
    update();
}

bool MapView::mipmap() const
{
    return m_data->mipmap();
}

void MapView::setMipmap(bool mipmap)
{
    if (mipmap != m_data->mipmap()) {
        m_data->setMipmap(mipmap);
        m_framebufferInvalid = true;
    }
    emit mipmapChanged(mipmap);
    update();
}

MapView::DisplayType MapView::displayType() const
{
    return static_cast<DisplayType>(m_data->displayType());
}

void MapView::setDisplayType(DisplayType type)
{
    if (m_data->setDisplayType(type))
        emit displayTypeChanged(type);
}

double MapView::pixelRatio() const
{
    return m_data->pixelRatio();
}

void MapView::setPixelRatio(double ratio)
{
    if (m_data->setPixelRatio(ratio))
        emit pixelRatioChanged(ratio);
}

double MapView::pixelDensity() const
{
    return m_data->pixelDensity();
}

void MapView::setPixelDensity(double density)
{
    if (m_data->setPixelDensity(density))
        emit pixelDensityChanged(density);
}

double MapView::fontScaleFactor() const
{
    return m_data->fontScaleFactor();
}

void MapView::setFontScaleFactor(double factor)
{
    if (m_data->setFontScaleFactor(factor))
        emit fontScaleFactorChanged(factor);
}

void MapView::onViewRendered(int tivStatus, int camStatus)
{
    emit mapRendered(static_cast<TilesInViewStatus>(tivStatus), static_cast<CameraTransitionStatus>(camStatus));
    bool following = false;
    int zoom = m_zoomLevel;
    double viewAngle = m_viewAngle, rotation = m_rotationAngle;
    {
        ServicesManagerLocker locker;
        if (qor::IMapView* view = m_data->mapView()) {
            following = view->IsTrackingPosition();
            zoom = view->GetZoomLevel();
            viewAngle = view->GetMapTiltAngle();
            rotation = view->GetMapHeadingAngle();
        }
    }
    if (following != m_followingPosition) {
        m_followingPosition = following;
        emit followingPositionChanged();
    }
    if (zoom != m_zoomLevel) {
        m_zoomLevel = zoom;
        emit zoomLevelChanged();
    }
    if (!FuzzyEqual(viewAngle, m_viewAngle)) {
        m_viewAngle = viewAngle;
        emit viewAngleChanged();
    }
    if (!FuzzyEqual(rotation, m_rotationAngle)) {
        m_rotationAngle = rotation;
        emit rotationAngleChanged(rotation);
    }
}

void MapView::onSelectionUpdated()
{
    bool selected = false;
    Route route;
    {
        ServicesManagerLocker locker;
        qor::IMapView* view = m_data->mapView();
        const qor::IList<qor::IRoute>* routes = view ? view->RoutesCursorSelection() : nullptr;
        if (routes && routes != qor::List<qor::Route>::peek_default() && routes->GetCount() > 0) {
            if (const qor::IRoute* first = routes->GetItem(0)) {
                route = Route::fromXq(*first);
                selected = true;
            }
        }
    }
    if (selected)
        emit routeSelected(route);
    emit cursorSelectionUpdated();
}

void MapView::onWindowChanged(QQuickWindow* window)
{
    m_data->setWindow(window);
    if (!window)
        return;
    setPixelRatio(window->effectiveDevicePixelRatio());
    if (QScreen* screen = window->screen())
        setPixelDensity(screen->physicalDotsPerInch() * pixelRatio());
}

namespace {

// Saturates beyond int's range (a point from QML may be anything); NaN gives 0.
int RoundHalfAway(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::round(v);
    if (r >= 2147483647.0)
        return 2147483647;
    if (r <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(r);
}

} // namespace

qor::XyType<int> MapView::toXqPoint(const QPointF& point) const
{
    const double x = point.x() < 0 ? width() / 2 : point.x();
    const double y = point.y() < 0 ? height() / 2 : point.y();
    return {RoundHalfAway(x), RoundHalfAway(y)};
}

qor::RectType<int> MapView::toXqRect(const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return {0, 0, 0, 0};
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

QPoint MapView::cursorPosition() const
{
    qor::XyType<int> point{0, 0};
    ServicesManagerLocker locker;
    if (qor::IMapView* view = m_data->mapView())
        qor::RecordResult(view->GetCursorScreenPosition(point));
    return QPoint(point.x, point.y);
}

void MapView::setCursorPosition(QPointF cursorPosition)
{
    {
        ServicesManagerLocker locker;
        if (qor::IMapView* view = m_data->mapView())
            qor::RecordResult(view->SetCursorScreenPosition(toXqPoint(cursorPosition)));
    }
    emit cursorPositionChanged();
}

} // namespace Qorvane
