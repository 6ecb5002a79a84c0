#pragma once
// The map item's shared data: the engine's host context and the map view's listener. It owns the item's
// engine screen, camera and map view and every value the render thread reads; the item and its renderer share
// it, and its last reference frees it on the GUI thread under the global lock.
#include "threadsafeqobject.h"

#include <API/Camera.h>
#include <API/Canvas.h>
#include <API/MapScene.h>
#include <API/MapViewListener.h>
#include <API/OpenGLContext.h>
#include <API/Screen.h>

#include <QPointer>
#include <QSize>

#include <memory>

class QQuickWindow;

namespace Qorvane {

class MapServiceData : public ThreadSafeQObject, public qor::IOpenGLContext, public qor::IMapViewListener {
    Q_OBJECT
public:
    // Made on the GUI thread under the global lock; the reference frees it there, under the lock, whichever
    // thread drops it last.
    static std::shared_ptr<MapServiceData> create();

    // The engine map view, null when it was not made or not attached.
    qor::IMapView* mapView() const { return m_mapView ? m_mapView->get()->GetMapView() : nullptr; }
    qor::IScreen* screen() const { return m_screen ? m_screen->get() : nullptr; }
    // The map view's handle (null without a map view) and the camera it draws through (null when none was
    // made).
    qor::MapView* mapViewHandle() const { return mapView() ? m_mapView.get() : nullptr; }
    const qor::ICamera* camera() const { return m_camera.get(); }

    void setWindow(QQuickWindow* window);
    QQuickWindow* window() const;

    // Render thread. One frame into the bound framebuffer, under the lock; nothing without a map view.
    void renderMap();
    // Sizes the engine screen in logical pixels: the framebuffer's size over the pixel ratio.
    void resizeViewPort(QSize size);
    // Takes the map view off its screen (the engine keeps its camera for a later attach).
    void releaseContext();
    // Puts a detached map view back on the screen; a new renderer calls it.
    void reattach();
    // The framebuffer-invalid flag, cleared.
    bool invalidate();

    bool mipmap() const { return m_mipmap; }
    void setMipmap(bool mipmap);

    // Display parameters; the setters answer whether the value changed (and the engine context was reset).
    // They take the lock; the getters do not.
    int displayType() const { return m_displayType; }
    bool setDisplayType(int type);
    double pixelRatio() const { return m_pixelRatio; }
    bool setPixelRatio(double ratio);
    double pixelDensity() const { return m_pixelDensity; }
    bool setPixelDensity(double density);
    double fontScaleFactor() const { return m_fontScaleFactor; }
    bool setFontScaleFactor(double factor);

    // qor::IOpenGLContext.
    qor::EPixelFormat encoding() const override { return static_cast<qor::EPixelFormat>(6); }
    qor::RectType<int> viewport() const override { return m_viewport; }
    bool initialize() override { return true; }
    bool isInitialized() const override { return true; }
    bool makeCurrent() override;
    bool doneCurrent() override;
    bool needsRender() override;
    int getDpi() const override { return static_cast<int>(m_pixelDensity); }
    float getPixelRatio() const override { return static_cast<float>(m_pixelRatio); }
    int getDisplayType() const override { return m_displayType; }
    qor::FontModifiers getFontModifiers() const override;
    float getTextureScaleFactor() const override { return static_cast<float>(m_pixelRatio); }
    bool isDelayedInitializationRequired() const override { return true; }
    int getCapability(qor::ECapability capability) const override { return capability == 1 ? 1 : 0; }

    // qor::IMapViewListener.
    void onViewRendered(qor::EViewDataTransitionStatus data, qor::EViewCameraTransitionStatus camera) override;
    void onCursorSelectionUpdated() override;
    using qor::IMapViewListener::onCursorSelectionUpdated;

signals:
    void viewRendered(int tivStatus, int camStatus);
    void selectionUpdated();
    void viewNeedsRender();

private:
    MapServiceData();
    ~MapServiceData() override;
    static void Free(MapServiceData* data);
    // Stores value after the lock's equality test; resets the engine context when it changed.
    template <class T> bool SetDisplayValue(T& field, T value, bool fuzzy);

    QPointer<QQuickWindow> m_window;
    // Released in reverse: the view before the camera it draws through and the screen it is on.
    std::shared_ptr<qor::Screen> m_screen;
    std::shared_ptr<qor::MapScene> m_scene;
    std::unique_ptr<qor::ICamera, void (*)(qor::ICamera*)> m_camera{nullptr, [](qor::ICamera* c) { c->Release(); }};
    std::shared_ptr<qor::MapView> m_mapView;
    bool m_attached = false;
    qor::RectType<int> m_viewport{0, 0, 0, 0};
    bool m_mipmap = true;
    bool m_framebufferInvalid = false;
    double m_pixelDensity = 1.0;
    double m_pixelRatio = 1.0;
    double m_fontScaleFactor = 1.0;
    int m_displayType = 0;
};

// Two doubles are equal when their difference is negligible at 12 digits of the smaller.
bool FuzzyEqual(double a, double b);

} // namespace Qorvane
