// The SDK's factories of screens, canvases, their renderers, cameras, scenes and scene object data
// lists. A canvas renderer draws with the GL renderer of the canvas's screen.
#include "SdkFactories.h"

#include <Engine/ApiImpl/BasicShapesRendererImpl.h>
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Engine/ApiImpl/CanvasRenderersImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKObject.h>

#include <API/MapSceneObject.h>

namespace qorImpl {

using sdk_factories::Made;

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
    const std::pair<CBufferRenderer*, int> made = CBufferRenderer::Produce(std::move(canvas), renderer);
    out = made.first;
    return made.second;
}
int CSdk::Produce(qor::ICamera*& out, const qor::IScene& scene)
{
    const CCamera::TProduced made = CCamera::Produce(scene);
    out = made.first;
    return made.second;
}
int CSdk::Produce(qor::IScene*& out, bool withDefaultGlobe)
{
    const CScene::TProduced made = CScene::Produce(withDefaultGlobe);
    out = made.first;
    return made.second;
}
int CSdk::Produce(qor::IList<qor::SceneObjectData>*& out)
{
    return Made(out, new CListImpl<qor::SceneObjectData, qor::SceneObjectData>());
}

} // namespace qorImpl
