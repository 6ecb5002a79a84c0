/*
 * Draws the engine's map into a framebuffer that Qt Quick shows as an item, and lets QML read and
 * steer the view. The item and its renderer share one MapServiceData: an engine request for a
 * frame becomes update(), the renderer draws, and the signal that follows reaches onViewRendered,
 * which compares the cached zoom, angles and following state with the engine's and announces
 * differences. Zoom, angle and centring methods change the engine inside a lock scope and emit
 * after it closes. Centring goes through centerWith, which stops following first.
 */
#include "mapview.h"

#include "coordinates.h"
#include "geographicarea.h"
#include "mapservicedata.h"
#include "xqmanager.h"

#include <API/List.h>
#include <API/MapSceneObject.h>
#include <API/MapViewExtensions.h>
#include <API/MapViewPreferences.h>
#include <Platform/Math/SaturatingCast.h>

#include <QJSValueIterator>
#include <QOpenGLFramebufferObject>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGNode>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace Qorvane {

namespace {

// Lives on the render thread and only forwards to the shared data.
class MapViewRenderer : public QQuickFramebufferObject::Renderer {
public:
    explicit MapViewRenderer(std::shared_ptr<MapServiceData> data) : m_data(std::move(data)) { }
    // The view leaves its screen with the renderer, while the shared data may live on in the item.
    // createRenderer attaches the view again for the next renderer.
    ~MapViewRenderer() override { m_data->releaseContext(); }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override
    {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        format.setTextureTarget(0x0DE1); // GL_TEXTURE_2D
        format.setInternalTextureFormat(0x1908); // GL_RGBA
        format.setMipmap(m_data->mipmap());
        // The size is in framebuffer pixels and the data divides it by the pixel ratio: 800 x 600
        // at ratio 2 makes an engine screen of 400 x 300. It must happen here, because Qt asks for
        // a new framebuffer when the item's size changes.
        m_data->resizeViewPort(size);
        return new QOpenGLFramebufferObject(size, format);
    }
    void synchronize(QQuickFramebufferObject*) override
    {
        // invalidate() also clears the flag, so one mipmap change rebuilds the framebuffer once.
        // createFramebufferObject then reads the new mipmap setting.
        if (m_data->invalidate())
            invalidateFramebufferObject();
    }
    void render() override { m_data->renderMap(); }

private:
    // Shared with the item, so the data outlives whichever of the two goes first.
    std::shared_ptr<MapServiceData> m_data;
};

} // namespace

MapView::MapView(QQuickItem* parent) : QQuickFramebufferObject(parent)
{
    XqManager::instance();
    ServicesManagerLocker locker;
    m_data = MapServiceData::create();
    connect(m_data.get(), &MapServiceData::viewRendered, this, &MapView::onViewRendered);
    // The engine's needsRender() arrives here as a signal and only schedules an update; the
    // drawing itself happens later, in the renderer's render().
    connect(m_data.get(), &MapServiceData::viewNeedsRender, this, &MapView::mapNeedsRender);
    connect(this, &QQuickItem::visibleChanged, this, [this] {
        if (isVisible())
            update();
    });
    connect(this, &MapView::followingPositionChanged, this, &MapView::positionIndicatorVisibilityChanged);
    setMirrorVertically(true);
    // Needs the map view that create() made, and the lock that is still held here.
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
    // The preferences can be null, and then the four collections and the following settings are
    // not made; the extensions depend on the view alone.
    qor::IMapViewPreferences* preferences = view->Preferences();
    if (preferences) {
        // The four collections are made here without a parent, so the destructor deletes them. The
        // extensions and the following settings get this item as their parent instead.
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
    // Qt calls this on the render thread while the GUI thread is blocked, so the item's window can
    // be read here. A window that onWindowChanged has already stored is kept.
    if (!m_data->window())
        m_data->setWindow(window());
    // A renderer after an earlier one (the item moved to another window) finds the view detached.
    m_data->reattach();
    return new MapViewRenderer(m_data);
}

QSGNode* MapView::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data)
{
    // On the first paint there is no node yet and nothing to mark. Later the node must be marked
    // dirty before the base class works on it, so that a changed mipmap setting is drawn even if
    // the size stayed the same.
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
        // Two flags are raised: the data's makes the renderer replace its framebuffer in
        // synchronize, and the item's makes updatePaintNode mark the node dirty.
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
    // The data compares, stores and resets the engine context under its own lock, and answers true
    // only when the value changed. Setting the current value again therefore emits nothing. The
    // setters for pixel ratio, pixel density and font scale work the same way.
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
    const bool following = isFollowingPosition();
    // The locals start from the cached values, so without a view or preferences they compare equal
    // below and no zoom or angle change is announced.
    int zoom = m_zoomLevel;
    double viewAngle = m_viewAngle, rotation = m_rotationAngle;
    {
        ServicesManagerLocker locker;
        if (qor::IMapView* view = m_data->mapView())
            zoom = view->GetZoomLevel();
        if (qor::IMapViewPreferences* prefs = preferences()) {
            viewAngle = prefs->GetViewAngle();
            rotation = prefs->GetRotationAngle();
        }
    }
    // Each cache is updated before its signal, so a handler that leads back here finds the new
    // value already stored. Setters that cache their value beforehand are not announced a second
    // time by this comparison.
    if (following != m_followingPosition) {
        m_followingPosition = following;
        emit followingPositionChanged();
    }
    if (zoom != m_zoomLevel) {
        m_zoomLevel = zoom;
        emit zoomLevelChanged();
    }
    // The tolerance is relative to the smaller value, so against a cached 0 any other angle counts
    // as a change, however small.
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
        // The list is read only if it is not the object peek_default() returns and holds at least
        // one route. Only the first route is reported, even when several are selected.
        if (routes && routes != qor::List<qor::Route>::peek_default() && routes->GetCount() > 0) {
            if (const qor::IRoute* first = routes->GetItem(0)) {
                // The Route is made while the lock is held, because the engine's list is not used
                // after it. The signals follow once the lock is released.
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
    // Stored even when null, which is how the data learns that the item has left its window. The
    // display values then stay as they were.
    m_data->setWindow(window);
    if (!window)
        return;
    // The ratio must be set before the density, which reads it back: a screen of 96 dots per inch
    // at ratio 2 gives a density of 192.
    setPixelRatio(window->effectiveDevicePixelRatio());
    if (QScreen* screen = window->screen())
        setPixelDensity(screen->physicalDotsPerInch() * pixelRatio());
}

namespace {

// Halves away from zero; a point from QML may be anything, so beyond int's range it saturates and NaN gives 0.
int RoundHalfAway(double v)
{
    return pz::SaturateToInt32(std::round(v));
}

} // namespace

qor::XyType<int> MapView::toXqPoint(const QPointF& point) const
{
    // A negative coordinate stands for the middle of its own axis. On an item 800 wide and 600
    // high, (-1, 40) becomes (400, 40).
    const double x = point.x() < 0 ? width() / 2 : point.x();
    const double y = point.y() < 0 ? height() / 2 : point.y();
    return {RoundHalfAway(x), RoundHalfAway(y)};
}

qor::RectType<int> MapView::toXqRect(const QRect& rect)
{
    // A rectangle without area becomes all zeros, so its position is dropped too.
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

namespace {

// Stands for an angle that was not given. It is tested with ==, so it has to be passed on
// unchanged until it is turned into a null pointer for the engine.
constexpr double kNoAngle = std::numeric_limits<double>::max();

// Two floats are equal when their difference is negligible at 5 digits of the smaller.
bool FuzzyEqualFloat(float a, float b)
{
    // For 0.5 and 0.51 the scaled difference is about 1000, far above 0.5, so they differ; 0.5 and
    // 0.500001 give about 0.1 and count as equal. Zero equals only zero.
    return std::abs(a - b) * 100000.f <= std::min(std::abs(a), std::abs(b));
}

// The index of an array element's property name: the canonical decimal form below 2^32 - 1.
bool ArrayIndex(const QString& name, uint32_t& index)
{
    // Ten digits are enough for the largest index and cannot overflow the 64-bit sum. A leading
    // zero is refused, so "0" and "10" are indices but "01" is not.
    if (name.isEmpty() || name.size() > 10 || (name.size() > 1 && name.at(0) == QLatin1Char('0')))
        return false;
    uint64_t value = 0;
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + static_cast<uint64_t>(c.unicode() - '0');
    }
    // 4294967295 is the largest array length in JavaScript, so the last valid index is one less.
    if (value >= 4294967295u)
        return false;
    index = static_cast<uint32_t>(value);
    return true;
}

// A value of the map view, or of its preferences, read under the lock; neutral without them.
template <class T, class F> T ReadView(const MapServiceData& data, T neutral, F read)
{
    // The neutral value also fixes the result type: passing 0 where 0.0 is meant would cut a
    // fractional level to an int. The callback runs under the lock and should return a plain
    // value, not a pointer into the engine.
    ServicesManagerLocker locker;
    qor::IMapView* view = data.mapView();
    return view ? read(*view) : neutral;
}

template <class T, class F> T ReadPreferences(const MapServiceData& data, T neutral, F read)
{
    ServicesManagerLocker locker;
    qor::IMapView* view = data.mapView();
    qor::IMapViewPreferences* prefs = view ? view->Preferences() : nullptr;
    return prefs ? read(*prefs) : neutral;
}

Coordinates* NewScriptCoordinates(const qor::Coordinates& value)
{
    auto* made = new Coordinates(value, nullptr);
    // The object has no parent, so ownership is given to the JavaScript engine, whose garbage
    // collector deletes it when QML no longer refers to it.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::JavaScriptOwnership);
    return made;
}

} // namespace

qor::IMapViewPreferences* MapView::preferences() const
{
    // Takes no lock itself. The caller must hold it for the call and for as long as the pointer is
    // used; the same goes for followPreferences.
    qor::IMapView* view = m_data->mapView();
    return view ? view->Preferences() : nullptr;
}

qor::IFollowPositionPreferences* MapView::followPreferences() const
{
    qor::IMapViewPreferences* prefs = preferences();
    return prefs ? prefs->GetFollowPositionPreferences() : nullptr;
}

int MapView::zoomLevel() const
{
    return ReadView(*m_data, 0, [](qor::IMapView& view) { return view.GetZoomLevel(); });
}

int MapView::maxZoomLevel() const
{
    return ReadView(*m_data, 0, [](qor::IMapView& view) { return view.MaxZoomLevel(); });
}

double MapView::slippyZoomLevel() const
{
    return ReadView(*m_data, 0.0, [](qor::IMapView& view) { return view.GetSlippyZoomLevel(); });
}

double MapView::maxSlippyZoomLevel() const
{
    return ReadView(*m_data, 0.0, [](qor::IMapView& view) { return view.MaxSlippyZoomLevel(); });
}

double MapView::viewAngle() const
{
    return ReadPreferences(*m_data, 0.0, [](qor::IMapViewPreferences& prefs) { return prefs.GetViewAngle(); });
}

double MapView::minViewAngle() const
{
    return ReadPreferences(*m_data, 0.0, [](qor::IMapViewPreferences& prefs) { return prefs.GetMinViewAngle(); });
}

double MapView::maxViewAngle() const
{
    return ReadPreferences(*m_data, 0.0, [](qor::IMapViewPreferences& prefs) { return prefs.GetMaxViewAngle(); });
}

double MapView::tiltAngle() const
{
    // A view angle of 60 is a tilt of 30. Without preferences the view angle reads 0, so the tilt
    // reads 90.
    return 90.0 - viewAngle();
}

double MapView::rotationAngle() const
{
    return ReadPreferences(*m_data, 0.0, [](qor::IMapViewPreferences& prefs) { return prefs.GetRotationAngle(); });
}

bool MapView::isFollowingPosition() const
{
    return ReadView(*m_data, false, [](qor::IMapView& view) { return view.IsFollowingPosition(true); });
}

void MapView::setAnimationTime(int animationTime)
{
    if (animationTime == m_animationTime)
        return;
    // Used by centerOnRoute and centerOnRouteList as the duration of their animation; the other
    // centring calls pass -1 instead.
    m_animationTime = animationTime;
    emit animationTimeChanged(animationTime);
}

void MapView::skipAnimation()
{
    ServicesManagerLocker locker;
    qor::IMapView* view = m_data->mapView();
    if (view && view->IsAnimationInProgress())
        view->SkipAnimation(true);
}

QPointF MapView::atCursor(QPointF pos) const
{
    if (pos.x() >= 0 && pos.y() >= 0)
        return pos;
    // Only the negative side is taken from the cursor: with the cursor at (100, 200), (-1, 40)
    // becomes (100, 40). Callers already hold the lock and cursorPosition takes it again, so the
    // lock must allow nesting on one thread.
    const QPoint cursor = cursorPosition();
    return QPointF(pos.x() < 0 ? cursor.x() : pos.x(), pos.y() < 0 ? cursor.y() : pos.y());
}

void MapView::setZoomLevel(int zoomLevel, int durationMs, QPointF pos)
{
    {
        ServicesManagerLocker locker;
        qor::IMapView* view = m_data->mapView();
        if (!view)
            return;
        const bool following = view->IsFollowingPosition(true);
        // Returning from inside the scope also skips the signal, so an unchanged level is silent.
        if (zoomLevel == view->GetZoomLevel())
            return;
        pos = atCursor(pos);
        // Cached now, so that onViewRendered finds no difference and does not announce the same
        // change again.
        m_zoomLevel = zoomLevel;
        // While following, the level goes to the follow preferences and pos has no effect.
        if (following) {
            if (qor::IFollowPositionPreferences* prefs = followPreferences())
                prefs->SetFollowPositionZoomLevel(zoomLevel, durationMs);
        } else {
            // The handle needs no null test, because mapViewHandle() is null only when mapView()
            // is, and the view was tested above.
            m_data->mapViewHandle()->setZoomLevel(zoomLevel, durationMs, toXqPoint(pos));
        }
    }
    emit zoomLevelChanged();
}

void MapView::setSlippyZoomLevel(double slippyZoomLevel, int durationMs, QPointF pos)
{
    {
        ServicesManagerLocker locker;
        qor::IMapView* view = m_data->mapView();
        if (!view || FuzzyEqual(slippyZoomLevel, view->GetSlippyZoomLevel()))
            return;
        pos = atCursor(pos);
        // m_zoomLevel is not touched here; the next rendered frame refreshes it from the engine's
        // whole level.
        qor::RecordResult(view->SetSlippyZoomLevel(toXqPoint(pos), slippyZoomLevel, durationMs));
    }
    emit zoomLevelChanged();
}

void MapView::zoomIn()
{
    zoomBy(1);
}

void MapView::zoomOut()
{
    zoomBy(-1);
}

// While following, one level from where the tracker is shown; else one level from the view's, about the
// cursor, within 0 and the largest level. The level is cached as setZoomLevel caches it, so that the next
// frame does not announce it again.
void MapView::zoomBy(int step)
{
    {
        ServicesManagerLocker locker;
        qor::IMapView* view = m_data->mapView();
        if (!view)
            return;
        const bool following = view->IsFollowingPosition(true);
        const bool animating = view->IsAnimationInProgress();
        if (following) {
            // The code -11 stands until the tracker call answers, so it is what gets recorded if
            // that call throws.
            qor::MapSceneObject::TProduced tracker{nullptr, -11};
            try {
                tracker = qor::MapSceneObject::getDefPositionTracker();
            } catch (const std::bad_weak_ptr&) {
                // A tracker that no handle holds cannot be asked.
            }
            qor::IFollowPositionPreferences* prefs = followPreferences();
            if (tracker.first && tracker.first->get() && prefs) {
                // The step counts from the tracked object's own zoom factor as seen by the camera,
                // not from the view's level.
                const double factor = tracker.first->get()->GetTrackingObjectZoomFactor(m_data->camera());
                m_zoomLevel = pz::SaturateToInt32(factor + step);
                prefs->SetFollowPositionZoomLevel(m_zoomLevel, 0);
            } else {
                // Reached without a usable tracker or without follow preferences. A negative code
                // from the tracker call is kept, and any other is replaced by -11.
                qor::RecordResult(tracker.second < 0 ? tracker.second : -11);
            }
        } else {
            // A running animation is ended before the level is read, so the step starts from the
            // level after the skip.
            if (animating)
                view->SkipAnimation(true);
            const int current = view->GetZoomLevel();
            // At level 0 a step of -1 gives max(-1, 0) and stays at 0; at a largest level of 20 a
            // step of 1 gives min(21, 20) and stays at 20.
            const int level = step > 0 ? std::min(current + 1, view->MaxZoomLevel()) : std::max(current - 1, 0);
            qor::XyType<int> cursor{0, 0};
            qor::RecordResult(view->GetCursorScreenPosition(cursor));
            m_zoomLevel = level;
            m_data->mapViewHandle()->setZoomLevel(level, 0, cursor);
        }
    }
    emit zoomLevelChanged();
}

void MapView::setViewAngle(double viewAngle)
{
    {
        ServicesManagerLocker locker;
        qor::IMapViewPreferences* prefs = preferences();
        if (!prefs)
            return;
        // Limited before it is compared: with a maximum of 80 already in use, asking for 95
        // becomes 80 and counts as no change, so nothing is emitted.
        double angle = std::max(viewAngle, prefs->GetMinViewAngle());
        angle = std::min(angle, prefs->GetMaxViewAngle());
        if (FuzzyEqual(angle, prefs->GetViewAngle()))
            return;
        m_viewAngle = angle;
        prefs->SetViewAngle(angle, false);
    }
    emit viewAngleChanged();
}

void MapView::setTiltAngle(double tiltAngle)
{
    {
        ServicesManagerLocker locker;
        qor::IMapViewPreferences* prefs = preferences();
        if (!prefs || FuzzyEqual(tiltAngle, 90.0 - prefs->GetViewAngle()))
            return;
        prefs->SetViewAngle(90.0 - tiltAngle, false);
        // Read back because the angle was handed over without limiting it here; the cache then
        // holds what the preferences report. A tilt of 30 is handed over as a view angle of 60.
        m_viewAngle = prefs->GetViewAngle();
    }
    emit viewAngleChanged();
}

void MapView::setRotationAngle(double rotationAngle)
{
    {
        ServicesManagerLocker locker;
        qor::IMapViewPreferences* prefs = preferences();
        if (!prefs || FuzzyEqual(rotationAngle, prefs->GetRotationAngle()))
            return;
        m_rotationAngle = rotationAngle;
        prefs->SetRotationAngle(rotationAngle);
    }
    emit rotationAngleChanged(rotationAngle);
}

void MapView::startFollowingPosition(Animation animation, int zoomLevel, double viewAngle)
{
    {
        ServicesManagerLocker locker;
        qor::IMapView* view = m_data->mapView();
        if (!view)
            return;
        skipAnimation();
        double angle = viewAngle;
        // An angle equal to kNoAngle is passed as null, otherwise as a pointer to the local copy.
        qor::RecordResult(view->StartFollowingPosition(static_cast<qor::EAnimation>(animation), {}, zoomLevel,
                                                       viewAngle == kNoAngle ? nullptr : &angle, -1, nullptr, {}));
    }
    // The state is asked for again rather than assumed, since the engine may have refused to
    // start. restoreFollowingPosition does the same.
    m_followingPosition = isFollowingPosition();
    emit followingPositionChanged();
}

void MapView::restoreFollowingPosition(Animation animation)
{
    {
        ServicesManagerLocker locker;
        qor::IMapView* view = m_data->mapView();
        if (!view)
            return;
        skipAnimation();
        qor::RecordResult(view->RestoreFollowingPosition(static_cast<qor::EAnimation>(animation), {}, -1));
    }
    m_followingPosition = isFollowingPosition();
    emit followingPositionChanged();
}

// Starting announces twice: once by the start, once here. Each announcement caches the state it tells of, so
// that the next frame does not tell it again.
void MapView::setFollowingPosition(bool followingPosition)
{
    // Ends a running animation before the state is compared, even if the call then changes
    // nothing.
    skipAnimation();
    if (followingPosition == isFollowingPosition() || !m_data->mapView())
        return;
    if (followingPosition) {
        startFollowingPosition(Linear, -1, kNoAngle);
    } else {
        ServicesManagerLocker locker;
        // The view is fetched again under the lock, because the test above did not hold it.
        if (qor::IMapView* view = m_data->mapView())
            view->StopFollowingPosition(true);
    }
    m_followingPosition = isFollowingPosition();
    emit followingPositionChanged();
}

void MapView::centerWith(const std::function<void(qor::IMapView&)>& call)
{
    // Following is stopped in its own lock scope before the view is moved. The callback runs
    // before this method returns, so the callers' lambdas may capture their locals by reference.
    setFollowingPosition(false);
    {
        ServicesManagerLocker locker;
        if (qor::IMapView* view = m_data->mapView()) {
            if (view->IsAnimationInProgress())
                view->SkipAnimation(true);
            call(*view);
        }
    }
    m_followingPosition = isFollowingPosition();
    emit followingPositionChanged();
}

void MapView::centerOnCoordinates(Coordinates* coordinates, int zoomLevel, double mapAngle, double viewAngle,
                                  QPointF screenCoordinates, Animation animation)
{
    if (!coordinates)
        return;
    // The angle before following stops, which may turn the camera back.
    if (viewAngle == kNoAngle) {
        ServicesManagerLocker locker;
        if (qor::IMapViewPreferences* prefs = preferences())
            viewAngle = prefs->GetViewAngle();
    }
    qor::XyType<int> point{pz::SaturateToInt32(screenCoordinates.x()), pz::SaturateToInt32(screenCoordinates.y())};
    // One negative coordinate replaces both, unlike in toXqPoint: on an item of 800 x 600, (-1,
    // 40) becomes (400, 300).
    if (point.x < 0 || point.y < 0)
        point = {pz::SaturateToInt32(width() / 2), pz::SaturateToInt32(height() / 2)};
    const qor::Coordinates value = coordinates->toXqCoordinate();
    centerWith([&](qor::IMapView& view) {
        if (!value.getConst())
            return;
        // The engine gets null for an angle that was not given. For the view angle this remains
        // possible only if there were no preferences to read it from.
        qor::RecordResult(view.CenterOnCoordinates(*value, mapAngle == kNoAngle ? nullptr : &mapAngle,
                                                   viewAngle == kNoAngle ? nullptr : &viewAngle, zoomLevel, point,
                                                   static_cast<qor::EAnimation>(animation), {}, -1));
    });
}

void MapView::centerOnGeographicArea(GeographicArea* geographicArea, int zoomLevel, QPointF pos, Animation animation)
{
    if (!geographicArea)
        return;
    const qor::GeographicArea area = geographicArea->geoArea();
    if (!area.getConst())
        return;
    // A negative coordinate means the middle of the item here, not the cursor as in the zoom
    // setters.
    const qor::XyType<int> point = toXqPoint(pos);
    centerWith([&](qor::IMapView& view) {
        qor::RecordResult(
            view.CenterOnArea(*area, zoomLevel, point, static_cast<qor::EAnimation>(animation), {}, -1));
    });
}

void MapView::centerOnRouteInstruction(RouteInstruction routeInstruction, int zoomLevel, QPointF pos,
                                       Animation animation)
{
    const qor::RouteInstruction& instruction = routeInstruction;
    if (!instruction.getConst())
        return;
    const qor::XyType<int> point = toXqPoint(pos);
    centerWith([&](qor::IMapView& view) {
        qor::RecordResult(view.CenterOnRouteInstruction(*instruction, nullptr, zoomLevel, point,
                                                        static_cast<qor::EAnimation>(animation), {}, -1));
    });
}

// The result is not recorded.
void MapView::centerOnRoute(Route route, QRect screen, Animation animation)
{
    const qor::Route& value = route.toXqRoute();
    if (!value.getConst())
        return;
    centerWith([&](qor::IMapView& view) {
        view.CenterOnRoute(*value, toXqRect(screen), static_cast<qor::EAnimation>(animation), {}, m_animationTime);
    });
}

// Only an array's own elements are read, in index order: its length may promise billions of absent ones.
void MapView::centerOnRouteList(QJSValue routes, QRect screen, Animation animation)
{
    qor::List<qor::Route> list;
    if (routes.isArray()) {
        std::vector<std::pair<uint32_t, QJSValue>> elements;
        QJSValueIterator it(routes);
        while (it.hasNext()) {
            it.next();
            uint32_t index = 0;
            if (ArrayIndex(it.name(), index))
                elements.emplace_back(index, it.value());
        }
        // The order in which the iterator gives the properties is not relied on; sorting by index
        // makes the list follow the array.
        std::stable_sort(elements.begin(), elements.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& element : elements) {
            const QVariant variant = element.second.toVariant();
            // Elements of another type are passed over, so an array of route, string, route gives
            // a list of two.
            if (variant.userType() != qMetaTypeId<Route>())
                continue;
            qor::Route route = variant.value<Route>().toXqRoute();
            if (route.getConst())
                list.push_back(std::move(route));
        }
    }
    centerWith([&](qor::IMapView& view) {
        // Without an SDK list there is nothing to hand over.
        if (!list.getConst())
            return;
        qor::RecordResult(view.CenterOnRoutes(*list, toXqRect(screen), static_cast<qor::EAnimation>(animation), {},
                                              static_cast<qor::ERouteDisplayMode>(0), m_animationTime));
    });
}

MapView::Gestures MapView::gestures() const
{
    // Without preferences the mask is 0, which reads as no gesture enabled.
    return Gestures(
        ReadPreferences(*m_data, 0, [](qor::IMapViewPreferences& prefs) { return prefs.GetTouchGesturesStates(); }));
}

void MapView::setGestures(Gestures gestures)
{
    {
        ServicesManagerLocker locker;
        qor::IMapViewPreferences* prefs = preferences();
        // Compares the whole mask at once, while setGestureEnabled changes a single gesture and
        // leaves the others to the engine.
        if (!prefs || static_cast<int>(gestures) == prefs->GetTouchGesturesStates())
            return;
        qor::RecordResult(prefs->SetTouchGesturesStates(static_cast<int>(gestures)));
    }
    emit gesturesChanged();
}

void MapView::enableGesture(Gesture gesture)
{
    setGestureEnabled(gesture, true);
}

void MapView::disableGesture(Gesture gesture)
{
    setGestureEnabled(gesture, false);
}

void MapView::setGestureEnabled(Gesture gesture, bool enable)
{
    {
        ServicesManagerLocker locker;
        if (qor::IMapViewPreferences* prefs = preferences())
            qor::RecordResult(prefs->EnableTouchGestures(gesture, enable));
    }
    emit gesturesChanged();
}

QPointF MapView::gpsAnchorPosition() const
{
    ServicesManagerLocker locker;
    qor::IFollowPositionPreferences* prefs = followPreferences();
    const qor::XyType<float> focus = prefs ? prefs->GetCameraFocus() : qor::XyType<float>{0.f, 0.f};
    return QPointF(focus.x, focus.y);
}

void MapView::setGpsAnchorPosition(QPointF position)
{
    // Converted to float before the comparison, because the preferences hold floats and a double
    // such as 0.1 would not match its stored form exactly.
    const qor::XyType<float> focus{static_cast<float>(position.x()), static_cast<float>(position.y())};
    {
        ServicesManagerLocker locker;
        qor::IFollowPositionPreferences* prefs = followPreferences();
        if (!prefs)
            return;
        const qor::XyType<float> current = prefs->GetCameraFocus();
        if (FuzzyEqualFloat(focus.x, current.x) && FuzzyEqualFloat(focus.y, current.y))
            return;
        qor::RecordResult(prefs->SetCameraFocus(focus));
    }
    emit gpsAnchorPositionChanged(position);
}

Coordinates* MapView::cursorWgsPosition() const
{
    qor::Coordinates value;
    {
        ServicesManagerLocker locker;
        qor::IMapView* view = m_data->mapView();
        // Without a view the coordinates stay as constructed, and the caller still gets an object
        // rather than null. wgsForScreen follows the same rule.
        if (qor::ICoordinates* out = view ? value.get() : nullptr)
            qor::RecordResult(view->CursorWgsPosition(*out));
    }
    return NewScriptCoordinates(value);
}

Coordinates* MapView::wgsForScreen(QPointF screenPos) const
{
    qor::Coordinates value;
    {
        ServicesManagerLocker locker;
        qor::IMapView* view = m_data->mapView();
        if (qor::ICoordinates* out = view ? value.get() : nullptr)
            qor::RecordResult(view->TransformScreenToWgs(*out, toXqPoint(screenPos)));
    }
    return NewScriptCoordinates(value);
}

QPointF MapView::screenForWgs(Coordinates* coordinates) const
{
    qor::XyType<int> point{0, 0};
    if (!coordinates)
        return QPointF(0, 0);
    const qor::Coordinates value = coordinates->toXqCoordinate();
    ServicesManagerLocker locker;
    qor::IMapView* view = m_data->mapView();
    // The point stays (0, 0) when there is no view or no coordinate value, the same answer as for
    // a null argument.
    if (view && value.getConst())
        qor::RecordResult(view->TransformWgsToScreen(point, *value));
    return QPointF(point.x, point.y);
}

} // namespace Qorvane
