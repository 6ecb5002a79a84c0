// The SDK's factories of screens, canvases, their renderers, cameras and scenes. Cameras and scenes
// are not built yet (null and -45); a canvas renderer draws with the GL renderer of the canvas's
// screen.
#include "SdkFactories.h"

#include <Engine/ApiImpl/BasicShapesRendererImpl.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/CanvasRenderersImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKObject.h>

namespace qorImpl {

using sdk_factories::Nothing;

int CSdk::Produce(qor::IScreen*& out, const qor::Listener<qor::IOpenGLContext>& host)
{
    const std::pair<CScreen*, int> made = CScreen::Produce(host);
    out = made.first;
    return made.second;
}
int CSdk::Produce(qor::ICanvas*& out, const qor::Listener<qor::ICanvasListener>& listener)
{
    const std::pair<CCanvas*, int> made = CCanvas::Produce(listener);
    out = made.first;
    return made.second;
}

namespace sdk_factories_screen {
renderer::IRenderer* ScreenRenderer(const std::shared_ptr<qor::Canvas>& canvas)
{
    const CCanvas* engineCanvas = canvas ? dynamic_cast<const CCanvas*>(canvas->get()) : nullptr;
    const CScreen* screen = engineCanvas ? engineCanvas->GetScreen() : nullptr;
    return screen ? screen->GetRenderer() : nullptr;
}
} // namespace sdk_factories_screen

int CSdk::Produce(qor::IBasicShapesRenderer*& out, std::shared_ptr<qor::Canvas> canvas)
{
    renderer::IRenderer* renderer = sdk_factories_screen::ScreenRenderer(canvas);
    const std::pair<CBasicShapesRenderer*, int> made = CBasicShapesRenderer::Produce(std::move(canvas), renderer);
    out = made.first;
    return made.second;
}
int CSdk::Produce(qor::ICanvasBufferRenderer*& out, std::shared_ptr<qor::Canvas> canvas)
{
    renderer::IRenderer* renderer = sdk_factories_screen::ScreenRenderer(canvas);
    return CBufferRenderer::Produce(out, std::move(canvas), renderer);
}
int CSdk::Produce(qor::ICamera*& out, const qor::IScene&) { return Nothing(out); }
int CSdk::Produce(qor::IScene*& out, bool) { return Nothing(out); }
int CSdk::Produce(qor::IList<qor::SceneObjectData>*& out) { return Nothing(out); }

} // namespace qorImpl
