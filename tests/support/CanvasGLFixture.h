#pragma once
// qortest::CanvasGLTest: the screen fixture with API canvases held by handles, as an application
// holds them, and qortest::CanvasNoticeLog, a canvas listener writing its notices down as text.
#include "support/ScreenGLFixture.h"
#include <API/Canvas.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Renderer/IRenderer.h>
#include <Sphere/IScreen.h>
#include <Sphere/MainController.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qortest {

// The notices as text, and the thread of the last onReady; with clear, onRender clears to
// (red, 0, blue).
class CanvasNoticeLog : public qor::ICanvasListener {
public:
    void onReady() override { log.push_back("ready"), readyThread = std::this_thread::get_id(); }
    void onViewportResized(const qor::RectType<int>& r) override
    {
        log.push_back("resized " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) +
                      " " + std::to_string(r.height));
    }
    void onRender(const qor::IOpenGLContext& context) override
    {
        const auto module = renderer::IRenderer::GetCurrentRegisteredModule(reinterpret_cast<uint64>(&context));
        log.push_back(module.first != nullptr && module.second != nullptr ? "render with module" : "render alone");
        if (clear) {
            QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(red, 0.f, blue, 1.f);
            gl->glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    std::vector<std::string> log;
    std::thread::id readyThread;
    bool clear = false;
    float red = 0.f, blue = 0.f;
};

class CanvasGLTest : public ScreenGLTest {
protected:
    void SetUp() override
    {
        ScreenGLTest::SetUp();
        // Without an SDK a handle's release leaves the canvas to the fixture.
        ASSERT_FALSE(qorImpl::SDK::IsValid());
    }
    void TearDown() override
    {
        m_handles.clear();
        m_canvases.clear();
        ScreenGLTest::TearDown();
    }
    // A canvas held by an API handle, as the application holds it.
    qorImpl::CCanvas* Canvas(qor::ICanvasListener* listener = nullptr)
    {
        qorImpl::CCanvas* canvas = qorImpl::CCanvas::Produce(qor::Listener<qor::ICanvasListener>(listener)).first;
        m_canvases.emplace_back(canvas);
        Handle(*canvas);
        return canvas;
    }
    void Handle(qorImpl::CCanvas& canvas)
    {
        m_handles.push_back(std::make_shared<qor::Canvas>(&canvas, qor::AdoptTag{}));
        canvas.SetApiHandle(m_handles.back());
    }
    // The views of the screen's controller.
    size_t Views(qorImpl::CScreen& screen)
    {
        pz::shared_ptr<::IScreen> controller = MainController::Instance()->GetScreen(screen.GetScreenId()).first;
        return controller ? controller->GetViews().size() : 0;
    }

    std::vector<std::shared_ptr<qor::Canvas>> m_handles;
    std::vector<std::unique_ptr<qorImpl::CCanvas>> m_canvases;
};

} // namespace qortest
