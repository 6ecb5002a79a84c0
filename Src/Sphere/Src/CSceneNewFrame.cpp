// The scene's frame steps: each fans out over the object list in list order, and the per-view
// bookkeeping that initialises every object's graphics once per view after each list change.
#include <Sphere/CSceneNew.h>

#include <Renderer/IRenderer.h>
#include <Sphere/Labels/NCLabeller.h>

namespace {

// Calls step on every object between the first and one-past-last entry as they are when the walk
// starts, each held by a copy of its pointer for its call. Stops when step answers false.
template <class Step> bool ForEachObject(const IScene::TObjectList& objects, Step step)
{
    for (auto it = objects.begin(), last = objects.end(); it != last; ++it) {
        const pz::shared_ptr<IGraphicObject> object = *it;
        if (!step(*object))
            return false;
    }
    return true;
}

// The same walk for steps that never stop it.
template <class Step> void ForEveryObject(const IScene::TObjectList& objects, Step step)
{
    ForEachObject(objects, [&](IGraphicObject& o) {
        step(o);
        return true;
    });
}

} // namespace

bool CSceneNew::Update(C3DCameraView* view, Camera* camera, NCLabeller* labeller)
{
    return ForEachObject(m_vObjects, [&](IGraphicObject& o) { return o.Update(view, camera, labeller); });
}

void CSceneNew::UpdateLabels(C3DCameraView* view, Camera* camera, NCLabeller* labeller)
{
    if (!labeller || !labeller->IsCollectingLabelsNeeded())
        return;
    // Cleared before the objects run, so that a request one of them raises is kept for the next frame.
    labeller->SetCollectingLabelsState(false);
    ForEveryObject(m_vObjects, [&](IGraphicObject& o) { o.UpdateLabels(view, camera, labeller); });
}

void CSceneNew::InitGraphics(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer,
                             C3DCameraView* view)
{
    if (m_InitializedViews.find(view) != m_InitializedViews.end())
        return;
    // A refused node leaves the set's flag raised and the view out of it: the objects are still
    // initialised now, and again at the view's next call.
    m_InitializedViews.insert(view);
    ForEveryObject(m_vObjects, [&](IGraphicObject& o) { o.InitGraphics(renderer, fontRenderer, view); });
}

void CSceneNew::InitStyle(C3DCameraView* view, IStyleContainer* style)
{
    ForEveryObject(m_vObjects, [&](IGraphicObject& o) { o.InitStyle(view, style); });
}

bool CSceneNew::UploadDataToGPU(C3DCameraView* view, Camera* camera)
{
    ForEveryObject(m_vObjects, [&](IGraphicObject& o) { o.UploadDataToGPU(view, camera); });
    return true;
}

bool CSceneNew::Render(renderer::IRenderer* renderer, C3DCameraView* view, Camera* camera)
{
    // Late objects wait for RenderLateObjects, after the first label batch.
    ForEveryObject(m_vObjects, [&](IGraphicObject& o) {
        if (!o.IsRenderLate())
            o.Render(renderer, view, camera);
    });
    return true;
}

bool CSceneNew::RenderLateObjects(renderer::IRenderer* renderer, C3DCameraView* view, Camera* camera)
{
    // The late pass may change the projection (stack 0, where the view keeps the perspective);
    // the second label batch after it needs the view's own.
    renderer->PushMatrix(renderer::IRenderer::EMatrix_Projection);
    ForEveryObject(m_vObjects, [&](IGraphicObject& o) {
        if (o.IsRenderLate())
            o.Render(renderer, view, camera);
    });
    ForEveryObject(m_vObjects, [&](IGraphicObject& o) { o.RenderLateSubObjects(renderer, view, camera); });
    renderer->PopMatrix(renderer::IRenderer::EMatrix_Projection);
    return true;
}

bool CSceneNew::EraseOldVisibleObjects(C3DCameraView* view, Camera* camera)
{
    ForEveryObject(m_vObjects, [&](IGraphicObject& o) { o.EraseOldVisibleObjects(view, camera); });
    return true;
}

void CSceneNew::RemoveCameraView(C3DCameraView* view)
{
    // Every object drops what it keeps for the view, initialised on the scene or not.
    ForEveryObject(m_vObjects, [&](IGraphicObject& o) { o.NotifyCameraViewErased(view); });
    m_InitializedViews.erase(view);
}

float CSceneNew::GetLastFrameTime()
{
    return m_pFrameTimeInfo ? float(m_pFrameTimeInfo->GetLastFrameTime()) : 0.0f;
}

bool CSceneNew::RenderPlanetSprites(renderer::IRenderer*) { return true; }

void CSceneNew::FindVisibleObjects(pz::vector<pz::shared_ptr<IGraphicObject>>&, C3DCameraView*) {}
