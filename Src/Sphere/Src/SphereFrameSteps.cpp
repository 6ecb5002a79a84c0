// The globe's frame steps for one view: zoom and factors, the zoom change across camera flights,
// loading, texturing and drawing the tiles with the sky, labels, and the end-of-frame clean-up.
#include <Sphere/CSphere.h>

#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/Culler.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Sphere/IView.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/CMapTexture.h>
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <Sphere/Layers/GraphicStash.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/RenderContainer.h>
#include <Sphere/TileRender.h>

#include <Renderer/IRenderer.h>

namespace {
namespace sfs {

// The layers whose geometry depends on the zoom level: areas and lines.
bool IsZoomDependent(int layerType) { return layerType == 1 || layerType == 2; }

// The sun sits 45 degrees west and 20 degrees north of the point under the camera.
pz::Vec3<float> LightDirection(Camera* camera)
{
    const pz::Vec2<double> under = camera->GetLonLatDeg(true);
    const pz::Vec3<double> d = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(under.x - 45.0, under.y + 20.0));
    pz::Vec3<float> light(float(d.x), float(d.y), float(d.z));
    light.Normalize();
    return light;
}

void MarkVisibleTiles(CSphereDataCameraSpecific* state, bool release)
{
    if (!state->GetCuller())
        return;
    for (pz::shared_ptr<CTileRender>& tile : state->GetCuller()->GetVisTiles())
        if (tile)
            tile->SetRedraw(release);
}

} // namespace sfs
} // namespace

pz::shared_ptr<RenderContainer> CSphere::GetViewContainer(C3DCameraView* view) const
{
    auto renderer = m_viewRenderers.find(view);
    if (renderer == m_viewRenderers.end())
        return pz::shared_ptr<RenderContainer>();
    auto container = m_renderContainers.find(renderer->second);
    return container == m_renderContainers.end() ? pz::shared_ptr<RenderContainer>() : container->second;
}

void CSphere::CreateCameraSphereObject(C3DCameraView* view) { GetSphereDataCameraSpecific(view); }

void CSphere::InitStyle(C3DCameraView* view, IStyleContainer* style)
{
    if (CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view))
        state->InitStyle(style);
}

bool CSphere::Update(C3DCameraView* view, Camera* camera, NCLabeller* labeller)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    // The container is held for the step. The state and its factory are used through plain
    // pointers: what the steps call only sets flags and never erases a view.
    const pz::shared_ptr<RenderContainer> container = GetViewContainer(view);
    if (!state || !container || !camera)
        return true;
    CMapTexture* mapTexture = container->GetMapTexture();
    if (mapTexture)
        mapTexture->PrepareMapTexture(container->GetRenderer(), 0, 0, 0);
    if (!view->IsFrozen())
        SetCosArcMedian(camera);
    if (CMarginPointsCreator* margins = container->GetMapOperations()
                                            ? container->GetMapOperations()->GetMarginPointsCreator()
                                            : nullptr)
        margins->SetCosArcMedian(m_cosArcMedian);

    const int oldLevel = state->GetMapZoomRange();
    SetMapZoomRange(view, camera);
    state->SetElevatedAltitude(float(m_elevatedAltitude));
    state->SetMapZoomRange(m_mapZoomLevel);
    view->ComputeCamera();
    // The pass sees this frame's matrices and elevated altitude; the zoom handling below marks
    // the list it leaves.
    if (const pz::shared_ptr<CCuller>& culler = state->GetCuller())
        culler->CullingTiles(state->Is3DMap(), camera, view);
    const int newLevel = state->GetMapZoomRange();
    const bool flying = view->FlyToIsactive();

    // A zoom change during a flight keeps every texture until the flight ends; then all of them
    // are released and drawn anew at once.
    bool regenerate = false;
    if (flying != m_lastFlightState) {
        m_lastFlightState = flying;
        if (!flying)
            regenerate = m_zoomChangedDuringFlight;
        m_zoomChangedDuringFlight = false;
    }
    bool handle;
    if (newLevel != oldLevel) {
        if (flying)
            m_zoomChangedDuringFlight = true;
        handle = true;
    } else {
        // The first frame has no factors yet.
        handle = m_screenToWorldFactor == 0.0f || regenerate;
    }
    if (handle) {
        HandleZoomChange(view);
        SetWorldToScreenFactor(view);
        SetScreenToWorldFactor(view);
        state->SetWorldToScreenFactor(m_worldToScreenFactor);
        state->SetScreenToWorldFactor(m_screenToWorldFactor);
        if (mapTexture) {
            mapTexture->SetWorldToScreenFactor(m_worldToScreenFactor);
            mapTexture->SetScreenToWorldFactor(m_screenToWorldFactor);
        }
        if (regenerate)
            sfs::MarkVisibleTiles(state, true);
    }
    if (state->GetLayerFactory())
        state->GetLayerFactory()->Load(camera, view, labeller);
    return true;
}

void CSphere::HandleZoomChange(C3DCameraView* view)
{
    auto found = m_perViewStates.find(view);
    if (found == m_perViewStates.end() || !found->second)
        return;
    CSphereDataCameraSpecific* state = found->second.get();
    CLayerFactory* factory = state->GetLayerFactory().get();
    if (factory) {
        // A copy: a stash's release may reach back into the factory's list.
        const pz::vector<pz::shared_ptr<IRenderLayer>> layers = *factory->GetVisibleLayers();
        for (const pz::shared_ptr<IRenderLayer>& layer : layers)
            if (layer && sfs::IsZoomDependent(layer->GetLayerType()) && layer->m_pStash)
                layer->m_pStash->ReleaseAllComponents();
    }
    sfs::MarkVisibleTiles(state, false);
    if (factory)
        factory->HandleElevationLayer();
}

void CSphere::UpdateLabels(C3DCameraView* view, Camera* camera, NCLabeller* labeller)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    if (!state)
        return;
    if (labeller)
        labeller->ComputeLevelFactor(state);
    if (state->GetLayerFactory())
        state->GetLayerFactory()->CollectLabels(view, camera, labeller);
}

bool CSphere::UploadDataToGPU(C3DCameraView* view, Camera* camera)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    if (state && state->GetLayerFactory())
        state->GetLayerFactory()->RenderToTexture(camera, view);
    return true;
}

bool CSphere::Render(renderer::IRenderer*, C3DCameraView* view, Camera* camera)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    const pz::shared_ptr<RenderContainer> container = GetViewContainer(view);
    if (!state || !container)
        return true;
    CLayerFactory* factory = state->GetLayerFactory().get();
    GLESAtmosphereRenderer* atmosphere = container->GetAtmosphereRenderer();
    if (atmosphere && factory && factory->HasAtmosphereLayer() && camera) {
        atmosphere->SetLightLoc(sfs::LightDirection(camera));
        atmosphere->SetGroundAtmosphereColorMultiplier(0.0f);
        atmosphere->Render(view, camera);
        renderer::IRenderer* r = container->GetRenderer();
        if (r)
            r->DisableShaderAutoselect();
        factory->Render(view, camera, atmosphere);
        if (r)
            r->EnableShaderAutoselect();
    } else if (factory) {
        factory->Render(view, camera, nullptr);
    }
    const IView* parent = view->GetParentView();
    if ((factory && factory->HasWireframeLayer()) || (parent && parent->IsWireFrameMode()))
        DrawWireframe(view);
    return true;
}

bool CSphere::RenderLateSubObjects(renderer::IRenderer*, C3DCameraView* view, Camera* camera)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    if (state && state->GetLayerFactory())
        state->GetLayerFactory()->RenderLateObjects(view, camera);
    return true;
}

bool CSphere::EraseOldVisibleObjects(C3DCameraView* view, Camera*)
{
    CSphereDataCameraSpecific* state = GetSphereDataCameraSpecific(view);
    if (state && state->GetLayerFactory())
        state->GetLayerFactory()->ClearComponents();
    return true;
}
