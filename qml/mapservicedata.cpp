#include "mapservicedata.h"

#include "xqmanager.h"

#include <API/Error.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <QThread>

#include <cmath>

namespace Qorvane {

bool FuzzyEqual(double a, double b)
{
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

std::shared_ptr<MapServiceData> MapServiceData::create()
{
    return std::shared_ptr<MapServiceData>(new MapServiceData(), &MapServiceData::Free);
}

// The renderer's reference may be the last and go on the render thread while the GUI thread ticks the engine:
// the engine objects would be released there without the lock, and a GUI-thread QObject deleted off its
// thread. The free is handed to the GUI thread and done under the lock.
void MapServiceData::Free(MapServiceData* data)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != data->thread()) {
        QMetaObject::invokeMethod(
            app,
            [data] {
                ServicesManagerLocker locker;
                delete data;
            },
            Qt::QueuedConnection);
        return;
    }
    ServicesManagerLocker locker;
    delete data;
}

MapServiceData::MapServiceData()
{
    qor::ISdk* sdk = XqManager::instance()->manager();
    if (!sdk)
        return;
    qor::IScreen* screen = nullptr;
    qor::RecordResult(
        sdk->Produce(screen, qor::Listener<qor::IOpenGLContext>(static_cast<qor::IOpenGLContext*>(this))));
    if (!screen)
        return;
    // The engine queues render-thread work only for objects whose API handle it can watch.
    m_screen = std::make_shared<qor::Screen>(screen, qor::AdoptTag{});
    screen->SetApiHandle(m_screen);
    // The host decides when to draw: needsRender() asks it, Render() on its render thread draws.
    qor::RecordResult(screen->SetRenderingRule(qor::ERR_Host));

    m_scene = qor::MapScene::produce(true);
    if (m_scene && m_scene->get()) {
        qor::ICamera* camera = nullptr;
        sdk->Produce(camera, *m_scene->get());
        if (camera)
            m_camera.reset(camera);
        else
            qor::RecordResult(-14);
    }

    qor::IMapView* view = nullptr;
    sdk->Produce(view, qor::Listener<qor::IMapViewListener>(static_cast<qor::IMapViewListener*>(this)), 1);
    if (!view || !view->GetMapView()) {
        if (view)
            view->Release();
        qor::RecordResult(-14);
        return;
    }
    m_mapView = std::make_shared<qor::MapView>(static_cast<qor::ICanvas*>(view), qor::AdoptTag{});
    view->SetApiHandle(m_mapView);
    reattach();
    if (!m_attached)
        m_mapView.reset();
}

MapServiceData::~MapServiceData()
{
    // The view goes first: it leaves the screen and the camera it uses.
    m_mapView.reset();
    m_camera.reset();
    m_scene.reset();
    m_screen.reset();
}

void MapServiceData::reattach()
{
    ServicesManagerLocker locker;
    qor::IMapView* view = m_mapView ? m_mapView->get()->GetMapView() : nullptr;
    if (!view || m_attached || !m_screen)
        return;
    const int result = m_camera ? view->AttachRenderingArea(*m_screen->get(), *m_camera, {0.f, 0.f, 1.f, 1.f})
                                : view->AttachRenderingArea(*m_screen->get(), {0.f, 0.f, 1.f, 1.f});
    qor::RecordResult(result);
    m_attached = result == 0;
}

// The render thread reads the window inside Render, under the lock, while the item may change windows.
void MapServiceData::setWindow(QQuickWindow* window)
{
    ServicesManagerLocker locker;
    m_window = window;
}

QQuickWindow* MapServiceData::window() const
{
    ServicesManagerLocker locker;
    return m_window.data();
}

void MapServiceData::renderMap()
{
    ServicesManagerLocker locker;
    if (!m_attached || !m_screen)
        return;
    const std::shared_ptr<qor::Screen> screen = m_screen;
    qor::RecordResult(screen->get()->Render());
}

void MapServiceData::resizeViewPort(QSize size)
{
    ServicesManagerLocker locker;
    m_viewport.x = 0;
    m_viewport.y = 0;
    m_viewport.width = static_cast<int>(size.width() / m_pixelRatio);
    m_viewport.height = static_cast<int>(size.height() / m_pixelRatio);
    if (m_attached && m_screen)
        qor::RecordResult(m_screen->get()->Resize({m_viewport.width, m_viewport.height}));
}

void MapServiceData::releaseContext()
{
    ServicesManagerLocker locker;
    if (m_attached && m_mapView) {
        m_mapView->get()->DetachRenderingArea();
        m_attached = false;
    }
}

bool MapServiceData::invalidate()
{
    const bool was = m_framebufferInvalid;
    m_framebufferInvalid = false;
    return was;
}

void MapServiceData::setMipmap(bool mipmap)
{
    if (mipmap == m_mipmap)
        return;
    m_mipmap = mipmap;
    m_framebufferInvalid = true;
}

template <class T> bool MapServiceData::SetDisplayValue(T& field, T value, bool fuzzy)
{
    ServicesManagerLocker locker;
    if (fuzzy ? FuzzyEqual(static_cast<double>(field), static_cast<double>(value)) : field == value)
        return false;
    field = value;
    if (m_screen)
        m_screen->get()->ResetContext(false);
    return true;
}

bool MapServiceData::setDisplayType(int type)
{
    return SetDisplayValue(m_displayType, type, false);
}

bool MapServiceData::setPixelRatio(double ratio)
{
    return SetDisplayValue(m_pixelRatio, ratio, false);
}

bool MapServiceData::setPixelDensity(double density)
{
    return SetDisplayValue(m_pixelDensity, density, true);
}

bool MapServiceData::setFontScaleFactor(double factor)
{
    return SetDisplayValue(m_fontScaleFactor, factor, true);
}

bool MapServiceData::makeCurrent()
{
    // Qt Quick made its context current and bound the framebuffer already.
    if (QQuickWindow* window = m_window.data())
        window->setClearBeforeRendering(true);
    return true;
}

bool MapServiceData::doneCurrent()
{
    if (QQuickWindow* window = m_window.data())
        window->resetOpenGLState();
    return true;
}

bool MapServiceData::needsRender()
{
    safeCall([this] { emit viewNeedsRender(); });
    return true;
}

qor::FontModifiers MapServiceData::getFontModifiers() const
{
    qor::FontModifiers modifiers;
    modifiers.factor = static_cast<float>(m_fontScaleFactor);
    modifiers.bold = true;
    return modifiers;
}

void MapServiceData::onViewRendered(qor::EViewDataTransitionStatus data, qor::EViewCameraTransitionStatus camera)
{
    const int d = data, c = camera;
    safeCall([this, d, c] { emit viewRendered(d, c); });
}

void MapServiceData::onCursorSelectionUpdated()
{
    safeCall([this] { emit selectionUpdated(); });
}

} // namespace Qorvane
