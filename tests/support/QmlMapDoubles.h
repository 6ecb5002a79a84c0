#pragma once
// Recording screen and map view doubles for the QML map item over the test SDK: the screen asks its host
// context what the engine's screen asks, draws a frame as the engine does (GL's rows: the picture's top in
// the framebuffer's last rows) and tells the attached view's listener, and records the pointer input it is
// fed; the view records its attachments. A record lives past the doubles, for checks after the item is gone.
#include "support/QmlTestSdk.h"

#include <API/Canvas.h>
#include <API/MapViewListener.h>
#include <API/OpenGLContext.h>
#include <API/Screen.h>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qortest {

class RecordingMapView;

struct QmlMapRecord {
    // The last map view made, while it lives.
    RecordingMapView* view = nullptr;
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<std::pair<int, int>> resizes;
    int renders = 0;
    int renderThreadCalls = 0; // Render() off the GUI thread
    int resetContexts = 0;
    int rule = -1;
    bool handlesAtAttach = false;
    int attaches = 0;
    int detaches = 0;
    // Where the last engine object went: on the GUI thread, with the global lock free elsewhere.
    int releasesOffGui = 0;
    int releases = 0;
    int zoomLevel = 0;
    // The context's answers, read inside Render on the render thread.
    int encoding = -1, dpi = -1, capabilities = 0;
    // The bound framebuffer's attachments: the stencil's and the colour's object types, and the colour
    // texture's internal format.
    int stencilType = -1, colourType = -1, colourFormat = -1;
    float pixelRatio = 0.f;
    // The screen's pointer input in order: "down|move|up <id> <x> <y>", "scroll <delta> <x> <y>"; a test may
    // put its own marks between them. onInput runs inside each call, before it returns.
    std::vector<std::string> inputs;
    std::function<void()> onInput;
    void Input(const std::string& what)
    {
        if (onInput)
            onInput();
        std::lock_guard<std::mutex> lock(mutex);
        inputs.push_back(what);
    }
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
};

inline bool OnGuiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

class RecordingMapView;

class RecordingScreen : public qor::IScreen {
public:
    RecordingScreen(std::shared_ptr<QmlMapRecord> record, qor::Listener<qor::IOpenGLContext> host)
        : m_record(std::move(record)), m_host(std::move(host))
    {
    }
    int SetRenderingRule(qor::ERenderRule rule) override { return m_record->rule = rule, 0; }
    qor::ERenderRule GetRenderingRule() const override { return static_cast<qor::ERenderRule>(m_record->rule); }
    int Resize(const qor::SizeType<int>& size) override
    {
        m_record->resizes.emplace_back(size.width, size.height);
        return 0;
    }
    int HandleTouchEvent(qor::ETouchEvent kind, long id, const qor::XyType<int>& point) override
    {
        static const char* const kinds[] = {"down", "move", "up", "cancel"};
        m_record->Input(std::string(kind >= 0 && kind <= 3 ? kinds[kind] : "?") + " " + std::to_string(id) + " " +
                        std::to_string(point.x) + " " + std::to_string(point.y));
        return 0;
    }
    int ScrollEvent(int delta, const qor::XyType<int>& point) override
    {
        m_record->Input("scroll " + std::to_string(delta) + " " + std::to_string(point.x) + " " +
                        std::to_string(point.y));
        return 0;
    }
    qor::RectType<int> GetViewport() const override { return m_host.getRawPointer()->viewport(); }
    // Fills the top half of the picture (its first rows) red and the rest blue.
    int Render() override;
    void NeedsRender() override { m_host.getRawPointer()->needsRender(); }
    qor::ICanvas* HitTest(const qor::XyType<int>&) override { return nullptr; }
    qor::ICanvas* HitTest(const qor::XyType<float>&) override { return nullptr; }
    void ResetContext(bool) override { ++m_record->resetContexts; }
    qor::Listener<qor::IOpenGLContext> GetOpenGLContext() const override { return m_host; }
    void IterateCanvases(std::function<bool(qor::ICanvas*)>) const override { }
    void Release() override
    {
        ++m_record->releases;
        m_record->releasesOffGui += OnGuiThread() ? 0 : 1;
        delete this;
    }

    RecordingMapView* m_view = nullptr;

private:
    std::shared_ptr<QmlMapRecord> m_record;
    qor::Listener<qor::IOpenGLContext> m_host;
};

class RecordingMapView : public qor::IMapView {
public:
    RecordingMapView(std::shared_ptr<QmlMapRecord> record, qor::Listener<qor::IMapViewListener> listener)
        : m_record(std::move(record)), m_listener(std::move(listener))
    {
    }
    int AttachRenderingArea(const qor::IScreen& screen, qor::RectType<float> area) override
    {
        ++m_record->attaches;
        m_record->Add("attach " + std::to_string(area.width) + "x" + std::to_string(area.height));
        bool handles = false;
        try {
            handles = GetApiHandle() && screen.GetApiHandle();
        } catch (const std::bad_weak_ptr&) {
        }
        m_record->handlesAtAttach = handles;
        m_screen = const_cast<RecordingScreen*>(dynamic_cast<const RecordingScreen*>(&screen));
        if (m_screen)
            m_screen->m_view = this;
        return 0;
    }
    void DetachRenderingArea() override
    {
        ++m_record->detaches;
        if (m_screen)
            m_screen->m_view = nullptr;
        m_screen = nullptr;
    }
    int SetZoomLevel(const qor::XyType<int>&, int zoomLevel, int) override
    {
        return m_record->zoomLevel = zoomLevel, 0;
    }
    int GetZoomLevel() const override { return m_record->zoomLevel; }
    const qor::IList<qor::IRoute>* RoutesCursorSelection() const override { return m_routes; }
    // What RoutesCursorSelection answers (not owned).
    const qor::IList<qor::IRoute>* m_routes = nullptr;
    void Release() override
    {
        ++m_record->releases;
        m_record->releasesOffGui += OnGuiThread() ? 0 : 1;
        m_record->view = nullptr;
        DetachRenderingArea();
        delete this;
    }
    void Rendered()
    {
        if (qor::IMapViewListener* listener = m_listener.getRawPointer())
            listener->onViewRendered(qor::EViewDataTransitionStatus_Complete,
                                     qor::EViewCameraTransitionStatus_Stationary);
    }
    void SelectionUpdated()
    {
        if (qor::IMapViewListener* listener = m_listener.getRawPointer())
            listener->onCursorSelectionUpdated();
    }

private:
    std::shared_ptr<QmlMapRecord> m_record;
    qor::Listener<qor::IMapViewListener> m_listener;
    RecordingScreen* m_screen = nullptr;
};

inline int RecordingScreen::Render()
{
    ++m_record->renders;
    m_record->renderThreadCalls += OnGuiThread() ? 0 : 1;
    qor::IOpenGLContext* host = m_host.getRawPointer();
    m_record->encoding = host->encoding();
    m_record->dpi = host->getDpi();
    m_record->pixelRatio = host->getPixelRatio();
    m_record->capabilities = 0;
    for (int c = 0; c < 8; ++c)
        m_record->capabilities |= host->getCapability(static_cast<qor::ECapability>(c)) ? 1 << c : 0;
    if (!m_view)
        return 0;
    if (!host->makeCurrent())
        return -1;
    if (QOpenGLContext* context = QOpenGLContext::currentContext()) {
        // GL's rows run bottom-up, as the engine draws them: the last rows are the picture's top.
        QOpenGLExtraFunctions* gl = context->extraFunctions();
        gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &m_record->stencilType);
        gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &m_record->colourType);
        GLint texture = 0, bound = 0;
        gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &m_record->colourFormat);
        gl->glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        const qor::RectType<int> view = host->viewport();
        const float ratio = host->getPixelRatio();
        const int width = static_cast<int>(view.width * ratio), height = static_cast<int>(view.height * ratio);
        gl->glViewport(0, 0, width, height);
        gl->glClearColor(0.f, 0.f, 1.f, 1.f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(0, height / 2, width, height - height / 2);
        gl->glClearColor(1.f, 0.f, 0.f, 1.f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        gl->glDisable(GL_SCISSOR_TEST);
    }
    host->doneCurrent();
    m_view->Rendered();
    return 0;
}

// Makes the test SDK produce the doubles over record; with refuseView no map view is made.
inline void UseQmlMapDoubles(const std::shared_ptr<QmlMapRecord>& record, bool refuseView = false)
{
    QmlSdk().m_ProduceScreen = [record](qor::IScreen*& out, const qor::Listener<qor::IOpenGLContext>& host) {
        out = new RecordingScreen(record, host);
        return 0;
    };
    QmlSdk().m_ProduceMapView = [record, refuseView](qor::IMapView*& out,
                                                     const qor::Listener<qor::IMapViewListener>& listener, int kind) {
        out = nullptr;
        if (refuseView || kind != 1)
            return -14;
        out = record->view = new RecordingMapView(record, listener);
        return 0;
    };
}

} // namespace qortest
