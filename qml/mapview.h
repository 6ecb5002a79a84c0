#pragma once
// The QML item "MapView": one engine map view drawn by the engine into the item's framebuffer on Qt Quick's
// render thread, under the global lock, whenever the engine asks for a frame.
#include "followingpositionsettings.h"
#include "landmarkstorescollection.h"
#include "mapviewextensions.h"
#include "markercollection.h"
#include "pathcollection.h"
#include "route.h"
#include "routecollection.h"
#include "routeinstruction.h"

#include <API/Geometry.h>

#include <QJSValue>
#include <QQuickFramebufferObject>

#include <functional>
#include <limits>
#include <memory>

class QQuickWindow;

namespace Qorvane {

class Coordinates;
class GeographicArea;
class MapServiceData;

class MapView : public QQuickFramebufferObject {
    Q_OBJECT
    Q_PROPERTY(bool mipmap READ mipmap WRITE setMipmap NOTIFY mipmapChanged)
    Q_PROPERTY(DisplayType displayType READ displayType WRITE setDisplayType NOTIFY displayTypeChanged)
    Q_PROPERTY(double pixelRatio READ pixelRatio WRITE setPixelRatio NOTIFY pixelRatioChanged)
    Q_PROPERTY(double pixelDensity READ pixelDensity WRITE setPixelDensity NOTIFY pixelDensityChanged)
    Q_PROPERTY(double fontScaleFactor READ fontScaleFactor WRITE setFontScaleFactor NOTIFY fontScaleFactorChanged)
    Q_PROPERTY(Qorvane::MapViewExtensions* extensions READ extensions CONSTANT)
    Q_PROPERTY(Qorvane::RouteCollection* routeCollection READ routeCollection CONSTANT)
    Q_PROPERTY(Qorvane::PathCollection* pathCollection READ pathCollection CONSTANT)
    Q_PROPERTY(Qorvane::MarkerCollection* markerCollection READ markerCollection CONSTANT)
    Q_PROPERTY(Qorvane::LandmarkStoresCollection* landmarkStoresCollection READ landmarkStoresCollection CONSTANT)
    Q_PROPERTY(Qorvane::FollowingPositionSettings* followingPositionSettings READ followingPositionSettings CONSTANT)
    Q_PROPERTY(QPoint cursorPosition READ cursorPosition WRITE setCursorPosition NOTIFY cursorPositionChanged)
    // The camera.
    Q_PROPERTY(int zoomLevel READ zoomLevel WRITE setZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(int maxZoomLevel READ maxZoomLevel CONSTANT)
    Q_PROPERTY(double slippyZoomLevel READ slippyZoomLevel WRITE setSlippyZoomLevel NOTIFY zoomLevelChanged)
    Q_PROPERTY(double maxSlippyZoomLevel READ maxSlippyZoomLevel CONSTANT)
    Q_PROPERTY(double viewAngle READ viewAngle WRITE setViewAngle NOTIFY viewAngleChanged)
    Q_PROPERTY(double minViewAngle READ minViewAngle CONSTANT)
    Q_PROPERTY(double maxViewAngle READ maxViewAngle CONSTANT)
    Q_PROPERTY(double tiltAngle READ tiltAngle WRITE setTiltAngle NOTIFY viewAngleChanged)
    Q_PROPERTY(double rotationAngle READ rotationAngle WRITE setRotationAngle NOTIFY rotationAngleChanged)
    Q_PROPERTY(bool followingPosition READ isFollowingPosition WRITE setFollowingPosition NOTIFY
                   followingPositionChanged)
    Q_PROPERTY(int animationTime READ animationTime WRITE setAnimationTime NOTIFY animationTimeChanged)
    Q_PROPERTY(Gestures gestures READ gestures WRITE setGestures NOTIFY gesturesChanged)
    Q_PROPERTY(QPointF gpsAnchorPosition READ gpsAnchorPosition WRITE setGpsAnchorPosition NOTIFY
                   gpsAnchorPositionChanged)
public:
    enum TilesInViewStatus { Complete = 0, IncompleteOnline = 1 };
    Q_ENUM(TilesInViewStatus)
    enum CameraTransitionStatus { Stationary = 0, Moving = 1 };
    Q_ENUM(CameraTransitionStatus)
    enum DisplayType { CommonDisplay = 0, LcdDisplayH = 1, LcdDisplayV = 2 };
    Q_ENUM(DisplayType)
    // The engine's animation kinds and touch-gesture bits, unchanged.
    enum Animation { None = 0, Linear = 1 };
    Q_ENUM(Animation)
    enum Gesture {
        Pan = 0x2000,
        PanEnableVelocity = 0x8000,
        Pinch = 0x20000,
        PinchEnableVelocity = 0x10000,
        Rotate = 0x40000,
        RotateEnableVelocity = 0x800000,
        Tilt = 0x80000,
    };
    // The enumeration too, for the slots that take one gesture.
    Q_ENUM(Gesture)
    Q_DECLARE_FLAGS(Gestures, Gesture)
    Q_FLAG(Gestures)

    explicit MapView(QQuickItem* parent = nullptr);
    ~MapView() override;

    Renderer* createRenderer() const override;

    bool mipmap() const;
    void setMipmap(bool mipmap);
    DisplayType displayType() const;
    void setDisplayType(DisplayType type);
    double pixelRatio() const;
    void setPixelRatio(double ratio);
    double pixelDensity() const;
    void setPixelDensity(double density);
    double fontScaleFactor() const;
    void setFontScaleFactor(double factor);

    // The objects over the engine map view's own, made with the item; each null when the item has
    // no map view (or the view lacks that object).
    MapViewExtensions* extensions() const { return m_extensions; }
    // Under the global lock.
    RouteCollection* routeCollection() const;
    PathCollection* pathCollection() const { return m_pathCollection; }
    MarkerCollection* markerCollection() const { return m_markerCollection; }
    LandmarkStoresCollection* landmarkStoresCollection() const { return m_landmarkStoresCollection; }
    FollowingPositionSettings* followingPositionSettings() const { return m_followingPositionSettings; }

    // The shared data, for the renderer.
    const std::shared_ptr<MapServiceData>& serviceData() const { return m_data; }

    // The engine's cursor (selection) point; (0, 0) when the engine has none.
    QPoint cursorPosition() const;

    // The camera, read from the engine under the global lock (neutral values without a map view).
    int zoomLevel() const;
    int maxZoomLevel() const;
    double slippyZoomLevel() const;
    double maxSlippyZoomLevel() const;
    double viewAngle() const;
    double minViewAngle() const;
    double maxViewAngle() const;
    // 90 degrees minus the view angle.
    double tiltAngle() const;
    double rotationAngle() const;
    // Also while a gesture moved the following camera.
    bool isFollowingPosition() const;
    int animationTime() const { return m_animationTime; }
    void setAnimationTime(int animationTime);
    Gestures gestures() const;
    // The following camera's focus.
    QPointF gpsAnchorPosition() const;
    void setGpsAnchorPosition(QPointF position);

    // Engine points of item points: a negative x is the item's horizontal centre, a negative y its
    // vertical one, and both round half away from zero.
    qor::XyType<int> toXqPoint(const QPointF& point) const;
    // The empty rectangle, which leaves the area to the engine, for a width or height not above 0.
    static qor::RectType<int> toXqRect(const QRect& rect);

public slots:
    void mapNeedsRender();
    // Moves the engine's cursor (which selects what lies under it); announced every time.
    void setCursorPosition(QPointF cursorPosition);

    // The camera's slots. Each emits its signals once the global lock is released, so that a handler may
    // wait for the render thread. A negative coordinate of a position stands for the cursor's (zooms) or
    // the item's centre (the others); the largest double stands for no angle.
    void setZoomLevel(int zoomLevel, int durationMs = 0, QPointF pos = QPointF(-1, -1));
    void setSlippyZoomLevel(double slippyZoomLevel, int durationMs = 0, QPointF pos = QPointF(-1, -1));
    void zoomIn();
    void zoomOut();
    // Clamped to the engine's limits.
    void setViewAngle(double viewAngle);
    // Not clamped.
    void setTiltAngle(double tiltAngle);
    void setRotationAngle(double rotationAngle);
    void skipAnimation();
    void startFollowingPosition(Qorvane::MapView::Animation animation = Linear, int zoomLevel = -1,
                                double viewAngle = std::numeric_limits<double>::max());
    void restoreFollowingPosition(Qorvane::MapView::Animation animation = Linear);
    void setFollowingPosition(bool followingPosition);
    // Each centring stops following first; a null object does nothing.
    void centerOnCoordinates(Qorvane::Coordinates* coordinates, int zoomLevel = -1, double mapAngle = -1.0,
                             double viewAngle = std::numeric_limits<double>::max(),
                             QPointF screenCoordinates = QPointF(-1, -1), Qorvane::MapView::Animation animation = None);
    void centerOnGeographicArea(Qorvane::GeographicArea* geographicArea, int zoomLevel = -1,
                                QPointF pos = QPointF(-1, -1), Qorvane::MapView::Animation animation = Linear);
    void centerOnRouteInstruction(Qorvane::RouteInstruction routeInstruction, int zoomLevel = -1,
                                  QPointF pos = QPointF(-1, -1), Qorvane::MapView::Animation animation = Linear);
    // Over the animation time; an empty rectangle leaves the area to the engine.
    void centerOnRoute(Qorvane::Route route, QRect screen = QRect(), Qorvane::MapView::Animation animation = Linear);
    // The routes among an array's present elements; anything else centres on no route.
    void centerOnRouteList(QJSValue routes, QRect screen = QRect(), Qorvane::MapView::Animation animation = Linear);
    void setGestures(Qorvane::MapView::Gestures gestures);
    void enableGesture(Qorvane::MapView::Gesture gesture);
    void disableGesture(Qorvane::MapView::Gesture gesture);
    // New parentless points owned by the JavaScript engine, one per call.
    Qorvane::Coordinates* cursorWgsPosition() const;
    Qorvane::Coordinates* wgsForScreen(QPointF screenPos) const;
    // (0, 0) for null.
    QPointF screenForWgs(Qorvane::Coordinates* coordinates) const;

signals:
    void mipmapChanged(bool mipmap);
    void displayTypeChanged(DisplayType displayType);
    void pixelRatioChanged(double pixelRatio);
    void pixelDensityChanged(double pixelDensity);
    void fontScaleFactorChanged(double fontScaleFactor);
    void mapRendered(TilesInViewStatus tivStatus, CameraTransitionStatus camStatus);
    void frameRateChanged();
    void mapColorsChanged();
    void followingPositionChanged();
    void positionIndicatorVisibilityChanged();
    void zoomLevelChanged();
    void viewAngleChanged();
    void rotationAngleChanged(double rotation);
    void cursorSelectionUpdated();
    void routeSelected(Qorvane::Route route);
    void cursorPositionChanged();
    void animationTimeChanged(int animationTime);
    void gesturesChanged();
    void gpsAnchorPositionChanged(QPointF gpsAnchorPosition);

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    void onViewRendered(int tivStatus, int camStatus);
    void onSelectionUpdated();
    void onWindowChanged(QQuickWindow* window);
    void makeViewObjects();
    // Under the lock, the map view's preferences and following preferences; null when missing.
    qor::IMapViewPreferences* preferences() const;
    qor::IFollowPositionPreferences* followPreferences() const;
    void zoomBy(int step);
    // The cursor's coordinate in place of each negative one.
    QPointF atCursor(QPointF pos) const;
    void setGestureEnabled(Gesture gesture, bool enable);
    // Stops following, then runs call under the lock after skipping a running animation (not without a
    // map view), then announces the following state.
    void centerWith(const std::function<void(qor::IMapView&)>& call);

    std::shared_ptr<MapServiceData> m_data;
    // Deleted by the item; the other two are its children.
    LandmarkStoresCollection* m_landmarkStoresCollection = nullptr;
    RouteCollection* m_routeCollection = nullptr;
    PathCollection* m_pathCollection = nullptr;
    MarkerCollection* m_markerCollection = nullptr;
    MapViewExtensions* m_extensions = nullptr;
    FollowingPositionSettings* m_followingPositionSettings = nullptr;
    bool m_followingPosition = false;
    // -1: the first frame announces every value, zeros included.
    int m_zoomLevel = -1;
    double m_viewAngle = -1.0;
    double m_rotationAngle = -1.0;
    // Milliseconds of the route centrings.
    int m_animationTime = 1000;
    // Set by a mipmap change until the next synchronisation.
    bool m_framebufferInvalid = false;

    // Input (mapviewinput.cpp): mouse, wheel and touch events become the engine screen's pointer events, whose
    // gesture handling moves the camera; a press and release within 250 ms is a tap, which moves the cursor.
    Q_PROPERTY(bool gesturesEnabled READ gesturesEnabled WRITE setGesturesEnabled NOTIFY gesturesEnabledChanged)
    Q_PROPERTY(bool autoFocus READ autoFocus WRITE setAutoFocus NOTIFY autoFocusChanged)
public:
    // False: the events are left unaccepted, for the items below.
    bool gesturesEnabled() const { return m_gesturesEnabled; }
    void setGesturesEnabled(bool enabled);
    // True: a press or touch takes the keyboard focus.
    bool autoFocus() const { return m_autoFocus; }
    void setAutoFocus(bool autoFocus);
signals:
    void gesturesEnabledChanged(bool gesturesEnabled);
    void autoFocusChanged();
protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void touchEvent(QTouchEvent* event) override;
private:
    void sendPointer(int kind, long id, const qor::XyType<int>& point);
    void takeFocus();
    bool m_gesturesEnabled = true;
    bool m_autoFocus = false;
    // Time stamp (ms) of the last mouse press or one-finger touch press.
    quint64 m_pressTime = 0;
    // Set by a touch event of several points until the next one-finger press: no release of it is a tap.
    bool m_multiTouch = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MapView::Gestures)

} // namespace Qorvane
