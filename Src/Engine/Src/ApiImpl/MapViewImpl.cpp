// The map view's rendering area (attach, on the render thread when the screen wants it; detach;
// resize) and its frame steps: default style, cross-fade and the listeners' notices.
#include <Engine/ApiImpl/MapViewImpl.h>

#include <Routing/RoutingParams.h>

#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/ContentStoreImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/NavigationServiceImpl.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/TrafficImpl.h>
#include <Engine/Navigation/IRouteDataProvider.h>
#include <Engine/Navigation/RouteSys.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <DataProvider/ExternalInterfaces.h>
#include <Engine/Navigation/NavigationSys.h>

#include <DataProvider/DataProviderController.h>
#include <Platform/Graphics/SoftDrawContext.h>
#include <Platform/IO/Log.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/Cartographic.h>
#include <Sphere/ICamera.h>
#include <Sphere/IScreen.h>
#include <Sphere/IView.h>
#include <Sphere/MainController.h>

namespace qorImpl {

namespace {

#define MAPVIEW_LOG(level) pz::LogHelper(pz::Log::level, __FILE__, __LINE__, "E")

// A style change fades the old picture out over this many frames.
constexpr long long kTransitionFrames = 60;
// The scene zoom runs 0..20 where the API's runs 0..98.
constexpr unsigned int kMaxApiZoom = 98;
// The built-in stores of a new view, in the order they are added.
constexpr int kBuiltInStoreTypes[] = {3, 2, 4, 5};
// The overlay images' texture format: one alpha byte a texel.
constexpr unsigned int kOverlayTextureFormat = 0x1080;

} // namespace

CMapView::TRenderState::TRenderState(CMapView& owner)
    : m_defaultTracker(DefaultPositionTracker(true)), m_infoTool(pz::make_shared<CInfoTool>(&owner))
{
    // The record's initial value stands when memory is short for the store.
    const pz::shared_ptr<CRoutingParams> params = CRoutingParams::Instance();
    m_timeBeforeTurnPresentation = params ? params->GetTimeBeforeTurnPresentationSec() : 10;
}

CMapView::CMapView(CLandmarkStoreMgr* storeManager, qor::Listener<qor::IMapViewListener> listener)
    : CCanvas(qor::Listener<qor::ICanvasListener>(listener)),
      DBReader::IUpdateListener(true, false),
      m_listener(std::move(listener)),
      m_landmarkStores(storeManager),
      m_storeManager(storeManager)
{
    m_joinedStores = JoinStores();
}

bool CMapView::JoinStores()
{
    // The built-in stores a new view shows whole: points of interest first, as the filters ask
    // for them most.
    for (int type : kBuiltInStoreTypes)
        m_landmarkStores.AddAllStoreCategories(CLandmarkStoreMgr::GetLandmarkStoreId(static_cast<qor::ELandmarkStoreType>(type)));
    m_landmarkStores.SetListener(this);
    if (m_storeManager != nullptr &&
        m_storeManager->AddListener(qor::Listener<qor::ILandmarkStoreListener>(static_cast<qor::ILandmarkStoreListener*>(this))) != 0) {
        m_landmarkStores.SetListener(nullptr);
        for (auto type = std::rbegin(kBuiltInStoreTypes); type != std::rend(kBuiltInStoreTypes); ++type)
            m_landmarkStores.RemoveAllStoreCategories(
                CLandmarkStoreMgr::GetLandmarkStoreId(static_cast<qor::ELandmarkStoreType>(*type)));
        return false;
    }
    return true;
}

void CMapView::LeaveStores()
{
    if (m_storeManager != nullptr)
        m_storeManager->RemoveListener(qor::Listener<qor::ILandmarkStoreListener>(static_cast<qor::ILandmarkStoreListener*>(this)));
}

int CMapView::Produce(CMapView*& out, CLandmarkStoreMgr* manager, qor::Listener<qor::IMapViewListener> listener)
{
    // The platform heap answers null rather than throwing.
    return AdoptProduced(out, new CMapView(manager, std::move(listener)));
}

int CMapView::AdoptProduced(CMapView*& out, CMapView* made)
{
    out = made;
    if (out == nullptr)
        return -14;
    if (!out->Init()) {
        delete out;
        out = nullptr;
        return -14;
    }
    return 0;
}

void CMapView::Release()
{
    // The host context is current for the GL objects the destruction deletes. The wrapper is
    // copied first: the view (and maybe its screen) is gone when the context is released, and
    // it must be released on this thread, or the render thread cannot make it current again.
    OpenGLContext context;
    bool current = false;
    if (m_screen != nullptr && !m_screen->GetContext().IsGone()) {
        context = m_screen->GetContext();
        current = context.MakeCurrent();
    }
    MAPVIEW_LOG(eInfo).LogA("<%s><%s> Map service deleted (%p)", "SDK", PZ_FUNC_NAME, static_cast<void*>(this));
    if (SDK::IsValid())
        delete this;
    if (current)
        context.DoneCurrent();
}

CMapView::~CMapView()
{
    DetachRenderingArea();
    m_renderState.reset();
    // Each route's provider forgets the view; a route whose object is gone has nothing to forget.
    for (const CRoutesCollection::TShown& entry : m_routes.GetRoutes())
        if (entry.m_route)
            if (IRouteDataProvider* provider = entry.m_route->GetDataProvider())
                provider->RemoveFromMapView(this);
    for (int i = 0; i < m_markerCollections.GetCount(); ++i)
        m_markerCollections.GetCollection(i)->RemoveFromMapView(this);
    // The sketch collections go with their lists, but their cores may outlive them in the
    // application's handles: none may keep a state of this view.
    for (const CMapViewMarkerCollections* list : {&m_markerCollections, &m_pathMarkerCollections})
        for (int type = 0; type < 3; ++type)
            if (CMarkerSketches* sketches = list->FindSketches(type))
                sketches->RemoveFromMapView(this);
    if (CTraffic* traffic = SDK::GetTraffic())
        if (pz::shared_ptr<CTrafficManager> overlay = traffic->GetTrafficOverlay())
            overlay->RemoveFromMapView(this);
    if (m_joinedStores)
        LeaveStores();
    // The managers of the style's overlays must not keep drawing into a view that is gone.
    TakeOverlaysOffView();
    // Only the user stores (type 1) draw into the view themselves.
    if (m_storeManager != nullptr)
        for (int i = 0; i < m_landmarkStores.GetStoresCount(); ++i) {
            const int id = m_landmarkStores.GetStoreId(i);
            CLandmarkStoreBase* store = m_storeManager->GetLandmarkStore(id);
            if (store == nullptr)
                continue;
            CLandmarkStore* user = CLandmarkStoreMgr::UserStore(store);
            if (user != nullptr && CLandmarkStoreMgr::GetLandmarkStoreTypeFromId(id) == 1)
                user->RemoveFromMapView(this);
            m_storeManager->ReleaseLandmarkStore(store);
        }
    if (CNavigationService* navigation = SDK::GetNavigationService())
        if (CNavigationSys* system = navigation->GetNavigationSys())
            system->RemoveNavigationEventsListener(this);
    RemoveFilters();
    m_overlayCollection.reset();
    m_sphereViewListener.reset();
    m_cameraTrackingListener.reset();
    m_paths.RemoveAllPaths();
    m_landmarkStores.SetListener(nullptr);
    // The members go next, then the single shots keyed by the view (their mix-in is the last
    // base), the update listener and the canvas.
}

void CMapView::SetCurrentView(bool current)
{
    const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance();
    if (!params)
        return;
    if (!current) {
        RemoveFilters();
        return;
    }
    const void* key = static_cast<const void*>(this);
    const CLandmarkStoresCollection* stores = &m_landmarkStores;
    m_hadFilters = true;
    if (stores->ContainsAllPOICategs()) {
        // Every category is shown: nothing to filter.
        params->RemovePairCallback(key);
        params->RemoveStateCallback(key);
    } else if (!params->HasPairCallback(key)) {
        // The node providers ask label by label, mostly for the category just asked: the last
        // answer is kept.
        struct TLast {
            unsigned int id = 0;
            bool hidden = false;
        };
        auto last = std::make_shared<TLast>();
        params->SetPairCallback(key, dp::IExternalRenderParams::TPairCallback([stores, last](uint32 category, uint32) {
            if (category != last->id) {
                last->id = category;
                last->hidden = !stores->Contains(CLandmarkStoresCollection::kPoiStoreId, static_cast<int>(category));
            }
            return last->hidden;
        }));
    }
    if (!params->HasIdCallback(key))
        params->SetIdCallback(key, dp::IExternalRenderParams::TIdCallback([stores](uint32 type) {
            return !stores->Contains(CLandmarkStoreMgr::GetLandmarkStoreId(static_cast<qor::ELandmarkStoreType>(type)));
        }));
}

void CMapView::RemoveFilters()
{
    if (!m_hadFilters)
        return;
    // Only the three tables: a label-kind filter under the same key is not the view's to drop.
    if (const pz::shared_ptr<dp::IExternalRenderParams> params = dp::IExternalRenderParams::Instance()) {
        params->RemovePairCallback(static_cast<const void*>(this));
        params->RemoveStateCallback(static_cast<const void*>(this));
        params->RemoveIdCallback(static_cast<const void*>(this));
    }
}

void CMapView::CSphereViewListener::ActivateStateChanged(bool active)
{
    if (active)
        SDK::SetCurrentMapView(&m_view, true);
    m_view.SetCurrentView(active);
}

int CMapView::CollectionAdded(const CMapViewMarkerCollections& list, CMarkerCollection& collection,
                              const qor::MarkerCollectionRenderSettings& settings)
{
    const bool paths = &list == &m_pathMarkerCollections;
    if (IsValid())
        return collection.AddToMapView(this, settings, paths);
    // The batch holds its own handle and settings: the list's may be gone when it runs.
    auto held = std::make_shared<CMarkerCollection>(collection);
    const qor::MarkerCollectionRenderSettings copy = settings;
    DeferUntilInitialised(pz::procedure<int>([this, held, copy, paths] {
        held->AddToMapView(this, copy, paths);
        return 0;
    }));
    return 0;
}

namespace {

// The smallest power of two holding n, at least 16: the renderer's textures come in such sizes.
int TextureSide(int n)
{
    int side = 16;
    while (side < n && side < (1 << 30))
        side <<= 1;
    return side;
}

} // namespace

void CMapView::DrawOverlayImage(NCScreenRenderer* screenRenderer, const pz::Offscreen& image, unsigned int tint,
                                const pz::Envelope<int>& viewport)
{
    renderer::IRenderer* renderer = screenRenderer != nullptr ? screenRenderer->GetRenderer() : nullptr;
    const byte* pixels = image.GetImage();
    const int width = image.GetWidth(), height = image.GetHeight();
    if (renderer == nullptr || pixels == nullptr || width <= 0 || height <= 0 ||
        image.GetColorDepth() != pz::Offscreen::clrDepth256)
        return;
    const int texWidth = TextureSide(width), texHeight = TextureSide(height);
    // Rows of the image keep their padding; the texture's do not.
    std::vector<byte> texels(static_cast<size_t>(texWidth) * static_cast<size_t>(texHeight), 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(&texels[static_cast<size_t>(y) * static_cast<size_t>(texWidth)],
                    pixels + static_cast<size_t>(y) * static_cast<size_t>(image.GetStride()), static_cast<size_t>(width));
    renderer::IRenderer::TTextureParam param;
    param.width = texWidth;
    param.height = texHeight;
    param.format = static_cast<renderer::IRenderer::TColorFormat>(kOverlayTextureFormat);
    param.alignment = 1;
    const void* layers[1] = {texels.data()};
    const uint32 texture = renderer->LoadTexture(param, layers);
    if (texture == 0xFFFFFFFFu)
        return;
    const float cx = (viewport.left + viewport.right) / 2.0f, cy = (viewport.top + viewport.bottom) / 2.0f;
    const pz::Envelope<float> quad(cx - width / 2.0f, cy - height / 2.0f, cx + width / 2.0f, cy + height / 2.0f, false);
    const pz::Envelope<float> texRect(0.0f, 0.0f, float(width) / float(texWidth), float(height) / float(texHeight), false);
    unsigned int colour = tint;
    screenRenderer->DrawTexturedRect(quad, texture, texRect, &colour);
    renderer->DeleteTexture(texture);
}

void CMapView::RenderScreenOverlay(NCScreenRenderer* screenRenderer, float cursorScale) const
{
    if (!m_renderState)
        return;
    const TRenderState& state = *m_renderState;
    const qor::RectType<int> v = GetViewport(true, true);
    const pz::Envelope<int> viewport(v.x, v.y, v.x + v.width, v.y + v.height, false);
    if (state.m_trolDisplay && m_view)
        if (const pz::shared_ptr<pz::Offscreen> trol = m_view->GetTROLOffscreen())
            DrawOverlayImage(screenRenderer, *trol, 0x40000000u, viewport);
    const qor::RectType<int>& focus = m_focusViewport;
    if (state.m_focusViewportDisplay && (focus.x != 0 || focus.y != 0 || focus.width != 0 || focus.height != 0)) {
        pz::SoftDrawContext8 frame;
        const int width = std::abs(v.width), height = std::abs(v.height);
        if (width > 0 && height > 0 && frame.Create(width, height, pz::Offscreen::otMemory) && frame.Init()) {
            frame.FillRectangle(pz::Envelope<int>(0, 0, width, height, false), 0);
            // The fill writes where it is told: a focus rectangle reaching out of the view is cut.
            pz::Envelope<int> fill(focus.x, focus.y, focus.x + focus.width, focus.y + focus.height, true);
            fill.left = std::max(fill.left, 0);
            fill.top = std::max(fill.top, 0);
            fill.right = std::min(fill.right, width);
            fill.bottom = std::min(fill.bottom, height);
            frame.FillRectangle(fill, static_cast<int>(0xffc8c8c8u));
            DrawOverlayImage(screenRenderer, frame, 0x320000c8u, viewport);
        }
    }
    RenderCursorOverlay(screenRenderer, cursorScale);
}

bool CMapView::Init()
{
    if (!m_joinedStores || !CCanvas::Init())
        return false;
    // The old state goes only once the new one is in place.
    std::unique_ptr<TRenderState> fresh(new (std::nothrow) TRenderState(*this));
    if (!fresh)
        return false;
    std::swap(m_renderState, fresh);
    if (!m_overlayCollection)
        m_overlayCollection.reset(new CMapViewOverlayCollection);
    // The heap's refusal yields null: a view without its overlay collection is no view.
    return m_overlayCollection != nullptr;
}

int CMapView::AttachRenderingArea(const qor::IScreen& screen, const qor::ICamera& camera, qor::RectType<float> area)
{
    int refusal = 0;
    CScreen* target = PlacedScreen(screen, area, refusal);
    if (target == nullptr)
        return refusal;

    if (target->GetContext().IsDelayedInitRequired()) {
        const CCamera* engineCamera = dynamic_cast<const CCamera*>(&camera);
        std::shared_ptr<const CCamera> held = engineCamera != nullptr ? engineCamera->weak_from_this().lock() : nullptr;
        // A camera nobody shares cannot outlive the call, so it cannot wait for the render thread.
        if (!held)
            return -15;
        CScreen* previous = m_screen;
        m_screen = target;
        const bool queued = AddDelayedInitBatch(pz::procedure<int>([this, held, area] {
            if (m_screen == nullptr)
                return -1;
            const int result = AttachRenderingArea(*m_screen, *held, area);
            // The caller heard 0 long ago: this is the only trace of the failure.
            if (result != 0)
                MAPVIEW_LOG(eError).LogA("<%s><%s> Map service %p: deferred attach failed (%d)", "SDK", PZ_FUNC_NAME,
                                         static_cast<void*>(this), result);
            return result;
        }));
        if (!queued) {
            m_screen = previous;
            return -1;
        }
        NotifyNeedsRender();
        return 0;
    }

    DetachRenderingArea();
    m_mainController = SDK::GetSphereRender(true).first;
    m_screen = target;
    m_area[0] = area.x;
    m_area[1] = area.y;
    m_area[2] = area.x + area.width;
    m_area[3] = area.y + area.height;
    return InitMapView(true, &camera);
}

pz::shared_ptr<::IScreen> CMapView::ScreenController() const
{
    return m_mainController ? m_mainController->GetScreen(m_screenId).first : pz::shared_ptr<::IScreen>();
}

pz::shared_ptr<IView> CMapView::TransitionView() const
{
    if (!m_renderState || m_renderState->m_transitionViewId == 0)
        return pz::shared_ptr<IView>();
    pz::shared_ptr<::IScreen> controller = ScreenController();
    return controller ? controller->GetView(static_cast<unsigned int>(m_renderState->m_transitionViewId)).first
                      : pz::shared_ptr<IView>();
}

void CMapView::ApplyDefaultStyleIfNone()
{
    if (m_renderState && m_renderState->m_stylePath.GetLength() == 0)
        if (CContentStore* store = SDK::GetContentStore(false))
            SetMapStyleByPath(store->GetDefContentStylePath(), false);
}

int CMapView::AbandonView(int error)
{
    if (m_view) {
        // The controller deletes a view only once nobody else holds it.
        m_view.reset();
        if (pz::shared_ptr<::IScreen> controller = ScreenController())
            controller->DeleteView(m_viewId);
    }
    m_viewId = ~0u;
    if (SDK::GetCurrentMapView() == this)
        SDK::SetCurrentMapView(nullptr, false);
    return error;
}

int CMapView::InitMapView(bool create, const qor::ICamera* camera)
{
    const qor::RectType<int> viewport = GetViewport(true, false);
    if (m_renderState) {
        // Halved by a shift: the centre of an odd size rounds down, also for negative origins.
        m_renderState->m_cursorPos[0] = viewport.x + (viewport.width >> 1);
        m_renderState->m_cursorPos[1] = viewport.y + (viewport.height >> 1);
    }
    m_screenId = m_screen != nullptr ? m_screen->GetScreenId() : ~0u;
    SDK::SetCurrentMapView(this, false);

    if (create) {
        pz::shared_ptr<::IScreen> controller =
            m_mainController && m_screen != nullptr && m_screen->IsRegistered() ? ScreenController() : nullptr;
        if (!controller)
            return AbandonView(-1);
        ::IScreen::TViewRecord made = controller->CreateView(m_area[0], m_area[1], m_area[2] - m_area[0], m_area[3] - m_area[1], 0);
        if (!made.first)
            return AbandonView(SDK::GetQorFromSphereError(made.second));
        m_view = made.first;
        made.first.reset();
        m_viewId = static_cast<unsigned int>(made.second);

        const CCamera* engineCamera = dynamic_cast<const CCamera*>(camera);
        if (engineCamera == nullptr || !engineCamera->GetSphereCamera())
            return AbandonView(-1);
        m_view->AttachCamera(engineCamera->GetSphereCamera());
        // The camera asks the view about touches while following; the detach takes it back.
        WatchCameraTracking(engineCamera->GetSphereCamera().get(), true);
        m_view->RegisterRenderUpdateListener(pz::function<void>([this] { NotifyNeedsRender(); }));
        std::unique_ptr<CSphereViewListener> listener(new CSphereViewListener(*this));
        // The screen finds the view through the canvas it was made for.
        m_view->SetCustomData(static_cast<CCanvas*>(this), listener.get());
        m_sphereViewListener = std::move(listener);
        m_view->RegisterTouchEventListener(m_touchListener);
        // A new scene view starts at its own detail, not at the level chosen for this view. Set
        // before the camera is restored: the detail scales the altitude of a zoom level, so a zoom
        // restored first would read back one level off.
        ApplyMapDetailsQualityLevel();
        RestoreCamera();
        // A view over a camera another view already shows stands where that one stands.
        InheritPropertiesFromSibling();
        m_view->RegisterPreRenderCallback(pz::function<void>([] {}));
        DefaultPositionTracker(true);
    } else {
        // A focus viewport of the old size would frame centrings, and the camera's focus, off the
        // new one.
        m_focusViewport = qor::RectType<int>{0, 0, 0, 0};
        if (m_view) {
            m_view->SetFocusViewport(pz::Envelope<int>(0));
            // While following, the followed object keeps its place on the resized view.
            const pz::shared_ptr<::ICamera> followed = CCanvas::IsValid() ? m_view->GetCamera() : nullptr;
            if (followed && followed->IsTrackingMode(true) && m_renderState)
                if (pz::shared_ptr<C3DCameraView> cameraView = m_view->GetCameraView())
                    cameraView->Set2DScreenPos(m_renderState->m_followScreenPos, false);
        }
    }

    // The screen-space overlays, drawn over the labels of every frame the scene view draws.
    // Screens denser than 140 DPI get a larger crosshair, never a smaller one.
    const float cursorScale = static_cast<float>(std::max(GetDPI() / 140.0, 1.0));
    if (NCScreenRenderer* screenRenderer = GetScreenRenderer())
        screenRenderer->SetDrawCallback(pz::function<void, NCScreenRenderer*>(
            [this, cursorScale](NCScreenRenderer* renderer) { RenderScreenOverlay(renderer, cursorScale); }));

    if (CNavigationService* navigation = SDK::GetNavigationService())
        if (CNavigationSys* system = navigation->GetNavigationSys())
            system->AddNavigationEventsListener(CNavigationSys::BindEventsListener(*this, &CMapView::NavigationEvents));
    NotifyNeedsRender();

    if (create) {
        MAPVIEW_LOG(eInfo).LogA("<%s><%s> Map service %p attached to screen %u !", "SDK", PZ_FUNC_NAME,
                                static_cast<void*>(this), m_screenId);
        m_listener.NotifyMember(&qor::IMapViewListener::onReady);
    }
    const qor::RectType<int> resized = GetViewport(true, false);
    m_listener.NotifyMember(&qor::IMapViewListener::onViewportResized, resized);
    return 0;
}

void CMapView::RestoreCamera()
{
    pz::shared_ptr<::ICamera> camera = m_view->GetCamera();
    if (!camera || !m_renderState)
        return;
    const pz::Vec3<double>& at = camera->GetPosition();
    const pz::Vec3<double>& fresh = CCamera::GetDefCameraPosition();
    // Only a camera nobody has moved takes the state of the last detach.
    if (at.x != fresh.x || at.y != fresh.y || at.z != fresh.z)
        return;
    TRenderState& state = *m_renderState;
    if (pz::shared_ptr<C3DCameraView> cameraView = m_view->GetCameraView())
        cameraView->AutoCenterEarth(1000, static_cast<ICameraView::easingType>(10), nullptr);
    if (state.m_savedZoom != -1) {
        Cartographic position;
        Cartographic::fromLongitudeLatitudeDegreesAltMeters(
            pz::Vec3<double>(state.m_savedLonLat[0], state.m_savedLonLat[1], 0.0), position);
        camera->SetCameraPosition(position);
        const pz::Quat<double>& q = state.m_savedOrientation;
        if (!(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1))
            camera->SetOrientation(q);
        m_view->SetCurrentZoomLevel(SceneZoomOfSaved(state.m_savedZoom), -1, nullptr, nullptr);
    }
    camera->SetHeadingPitch(0.0, state.m_pitch, false);
}

float CMapView::SceneZoomOfSaved(int savedZoom)
{
    // Unsigned: a negative zoom is as unknown as one above the scale.
    const unsigned int zoom = static_cast<unsigned int>(savedZoom);
    return zoom <= kMaxApiZoom ? SceneZoomOfApi(savedZoom) : -1.0f;
}

void CMapView::DetachRenderingArea()
{
    if (CCanvas::IsValid() && m_renderState) {
        if (pz::shared_ptr<::ICamera> camera = m_view->GetCamera()) {
            const pz::Vec2<double> lonLat = camera->GetLonLatDeg(true);
            m_renderState->m_savedLonLat[0] = lonLat.x;
            m_renderState->m_savedLonLat[1] = lonLat.y;
            m_renderState->m_savedOrientation = camera->GetOrientation();
            m_renderState->m_savedZoom = GetZoomLevel();
        }
        NotifyNeedsRender();
    }
    if (m_view)
        WatchCameraTracking(m_view->GetCamera().get(), false);
    // The scene view may outlive the attachment: its frames must no longer reach this view.
    if (NCScreenRenderer* screenRenderer = GetScreenRenderer())
        screenRenderer->SetDrawCallback({});
    CCanvas::DetachRenderingArea();
    if (SDK::GetCurrentMapView() == this)
        SDK::SetCurrentMapView(nullptr, false);
    if (m_renderState)
        m_renderState->m_frameBegun = 0;
}

bool CMapView::IsValid() const
{
    if (!CCanvas::IsValid())
        return false;
    SDK::SetCurrentMapView(this, false);
    return true;
}

void CMapView::ScreenResized() { InitMapView(false, nullptr); }

bool CMapView::IsCameraMoving() const { return CCanvas::IsValid() && m_view->IsMoving(); }

void CMapView::RefreshView()
{
    if (m_view)
        m_view->SetForceUpdateFlag();
}

void CMapView::NotifyParentScreenContextReset()
{
    if (m_view)
        m_view->CleanLabels();
}

void CMapView::BeginRenderFrame()
{
    if (!m_renderState)
        return;
    TRenderState& state = *m_renderState;
    ApplyDefaultStyleIfNone();
    if (state.m_transitionViewId != 0) {
        ++state.m_transitionFrames;
        if (pz::shared_ptr<IView> fading = TransitionView())
            fading->SetOpacity(static_cast<float>(1.0 - static_cast<double>(state.m_transitionFrames) / 60.0));
    }
    state.m_frameBegun = 1;
    m_listener.NotifyMember(&qor::IMapViewListener::onViewPrepareRender);
}

void CMapView::EndRenderFrame()
{
    const qor::EViewCameraTransitionStatus camera =
        IsCameraMoving() ? qor::EViewCameraTransitionStatus_Moving : qor::EViewCameraTransitionStatus_Stationary;
    // Without a controller (shut-down) nothing is loading any more.
    pz::shared_ptr<dp::CDataProviderController> controller = dp::CDataProviderController::HoldInstance();
    const qor::EViewDataTransitionStatus data = !controller || controller->GetDataAvailability()
                                                    ? qor::EViewDataTransitionStatus_Complete
                                                    : qor::EViewDataTransitionStatus_Incomplete;
    controller.reset();
    m_listener.NotifyMember(&qor::IMapViewListener::onViewRendered, data, camera);
    if (!m_renderState || m_renderState->m_transitionViewId == 0)
        return;
    TRenderState& state = *m_renderState;
    if (state.m_transitionFrames > kTransitionFrames - 1) {
        if (pz::shared_ptr<::IScreen> screen = ScreenController())
            screen->DeleteView(static_cast<unsigned int>(state.m_transitionViewId));
        state.m_transitionViewId = 0;
    }
    NotifyNeedsRender();
}

void CMapView::SetHookListener(std::shared_ptr<qor::IMapViewListener> hook)
{
    if (m_listener.HasListener())
        m_listener.m_hookListener = hook;
    if (m_touchListener != nullptr)
        m_touchListener->GetCanvasListener().m_hookListener = std::move(hook);
}

const pz::Quat<double>& CMapView::CSphereViewListener::GetTrackingOrientation() const
{
    TRenderState* state = m_view.GetRenderState();
    static const pz::Quat<double> identity(0, 0, 0, 1);
    if (!state)
        return identity;
    CMapSceneObject* followed = state->m_trackedObject;
    state->m_trackingOrientation = followed && followed->GetType() == eSceneObjectPositionTracker
                                       ? static_cast<CPositionTrackerSceneObject*>(followed)->GetMapOrientation()
                                       : identity;
    return state->m_trackingOrientation;
}

bool CMapView::CSphereViewListener::IsUpdateRequestedByObject(ISceneNode* node) const
{
    TRenderState* state = m_view.m_renderState.get();
    CMapSceneObject* followed = state != nullptr ? state->m_trackedObject : nullptr;
    if (followed == nullptr || node == nullptr || followed->GetObject().get() != node)
        return false;
    // Only a position tracker has a compass and an accuracy circle to redraw for.
    const CPositionTrackerSceneObject* tracker = dynamic_cast<const CPositionTrackerSceneObject*>(followed);
    if (tracker == nullptr)
        return false;
    if (state->m_rotationMode == qor::EFollowPositionMapRotationCompass) {
        const double angle = tracker->GetCompassAngle();
        if (angle != state->m_lastCompassAngle) {
            state->m_lastCompassAngle = angle;
            return true;
        }
    } else if (state->m_accuracyDisplay) {
        const int accuracy = RoundHalfAway(tracker->GetPositionAccuracy());
        if (accuracy != state->m_lastAccuracy) {
            state->m_lastAccuracy = accuracy;
            return true;
        }
    }
    return false;
}

void CMapView::CSphereViewListener::onMapAngleUpdated(double angle)
{
    m_view.m_listener.NotifyMember(&qor::IMapViewListener::onMapAngleUpdated, angle);
}

} // namespace qorImpl
