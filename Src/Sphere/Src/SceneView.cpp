/*
 * Ties a scene, a camera, its camera view, the labeller and the touch and gesture handlers into
 * one view, and turns change notices into update and redraw flags. Init builds the parts in order
 * of dependence; Resize and a change of camera rebuild those affected. The view enters itself into
 * the renderer, camera and scene as observer, listener, collision check and frame time source, and
 * has to be taken out again when it lets go of them. A new style is decoded beside the current one
 * and reaches the scene only when complete.
 */
#include <Sphere/SceneView.h>

#include <Platform/IO/BuffBinFile.h>
#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Serialization/DecStat.h>
#include <Renderer/IRenderer.h>
#include <Renderer/ScreenRenderer.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Culler.h>
#include <Sphere/GestureHandler.h>
#include <Sphere/IScene.h>
#include <Sphere/ISceneCore.h>
#include <Sphere/IViewListener.h>
#include <Sphere/Labels/CSymbolRenderer.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/MainController.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/StyleFile.h>
#include <Sphere/TouchHandler.h>

#include <cmath>

namespace {
namespace sv {

using T = UpdateListener::Type;
constexpr T kScene = UpdateListener::eUpdateScene;
constexpr T kRedraw = UpdateListener::eRedrawScene;
constexpr T kData = UpdateListener::eUpdateData;

// Per detail level: the globe's reference altitude factor and the half vertical field of view in
// degrees. Levels above the table take its last row, below it its first.
struct TDetail {
    float factor;
    double halfFovDeg;
};
const TDetail kDetails[] = {{1.0f, 17.5}, {1.5f, 20.0}, {2.0f, 22.5}};

// Detail 1 gives a factor of 1.5 and a half angle of 20 degrees, which is a field of view of 40. A
// detail of 5 is clamped to row 2, and -1 to row 0.
const TDetail& DetailOf(IView::eViewDetail detail)
{
    const int n = int(sizeof(kDetails) / sizeof(kDetails[0]));
    const int i = int(detail) < 0 ? 0 : (int(detail) >= n ? n - 1 : int(detail));
    return kDetails[i];
}

} // namespace sv
} // namespace

// Only the registration with the renderer happens here. The camera view, labeller, touch
// controller and gesture handler are made in Init, which is why the other methods test them for
// null.
SceneView::SceneView(unsigned int id, float x, float y, float width, float height, ISceneCore* scene,
                     renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer, int dpi, double pixelRatio,
                     IScreenSize* screenSize, bool verticalFlip)
    : View(x, y, width, height, scene), m_nId(id), m_pRenderer(renderer), m_pFontRenderer(fontRenderer),
      m_pScreenSize(screenSize), m_bVerticalFlip(verticalFlip)
{
    m_nDPI = dpi;
    m_dPixelRatio = pixelRatio;
    if (m_pRenderer)
        m_pRenderer->RegisterObserver(this);
}

// Withdraws the view from the renderer, camera and scene while the camera view still exists, then
// releases its own parts.
SceneView::~SceneView()
{
    if (m_pRenderer)
        m_pRenderer->UnregisterObserver(this);
    // Needs the renderer, which the view does not own, so the buffers go while the pointer is
    // still usable.
    DeleteBuffers();
    if (m_Camera) {
        Unregister(*m_Camera, {sv::kRedraw, sv::kData, sv::kScene, sv::kScene});
        if (m_pTouchTrackingObserver && m_CameraView)
            m_CameraView->UnregisterTouchTrackListener(m_pTouchTrackingObserver);
    }
    if (m_pScene) {
        Unregister(*m_pScene, {sv::kScene, sv::kRedraw, sv::kData, sv::kScene});
        // Cleared even when another view registered later: a source that may be gone is worse
        // than none, which answers 0.
        m_pScene->SetFrameTimeInfo(nullptr);
        // The scene was given the raw pointer, so it must let go before the camera view is reset
        // below.
        if (m_CameraView)
            m_pScene->RemoveCameraView(m_CameraView.get());
    }
    if (m_Camera)
        m_Camera->SetCollisionCheck(nullptr);
    m_ObjectScreenPositions.clear();
    m_PreRenderCallback = {};
    // The gesture handler was handed the touch controller, camera view and labeller, so it goes
    // before them.
    m_GestureHandler.reset();
    m_TouchController.reset();
    m_CameraView.reset();
    m_StyleContainer.reset();
    m_Labeller.reset();
}

// Also called by ChangeCamera for a camera of another scene, so each part is made anew here. The
// camera view must exist before the scene's InitGraphics takes its pointer, and the gesture
// handler comes last because it is given all the other parts.
void SceneView::Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer,
                     pz::shared_ptr<Camera> camera, int dpi)
{
    m_pRenderer = renderer;
    m_pFontRenderer = fontRenderer;
    m_nDPI = dpi;
    // The controller is given this view both as the view it serves and as its observer.
    m_TouchController = pz::make_shared<CTouchController>(static_cast<IViewTouchController*>(this),
                                                          static_cast<ITouchControllerObserver*>(this));
    if (m_TouchController)
        m_TouchController->SetPixelFactor(m_dPixelRatio);
    MakeLabeller(m_dPixelRatio);
    m_Camera = camera;
    if (m_Camera) {
        m_Camera->RegisterUpdateListener(this, sv::kScene);
        m_Camera->SetFixedSphereCenter();
    }
    m_CameraView = pz::make_shared<C3DCameraView>(camera);
    if (m_Camera)
        m_Camera->SetCollisionCheck(this);
    // The size set here is the view's own in whole pixels; Resize repeats this call when the size
    // changes.
    if (m_CameraView) {
        m_CameraView->SetParentView(this);
        m_CameraView->Init(int(m_fWidth), int(m_fHeight));
        m_CameraView->SetDPI(dpi);
    }
    if (m_pScene) {
        m_pScene->InitGraphics(renderer, fontRenderer, m_CameraView.get());
        // The scene reports all three kinds of change, while the camera is listened to for scene
        // updates only.
        for (sv::T type : {sv::kScene, sv::kRedraw, sv::kData})
            m_pScene->RegisterUpdateListener(this, type);
        m_pScene->SetFrameTimeInfo(this);
    }
    // Makes the next frame a full update, since nothing has been drawn with the new parts yet.
    m_bForceUpdate = true;
    m_nForcedUpdate = -1;
    MakeGestureHandler();
    m_nContinuousFrames = 0;
}

void SceneView::MakeLabeller(double pixelRatio)
{
    // Made before the old one goes, so that a holder of the old one sees a different labeller.
    pz::shared_ptr<NCLabeller> labeller = pz::make_shared<NCLabeller>();
    if (labeller) {
        pz::Envelope<int> screen(0, 0, int(m_fWidth), int(m_fHeight), false);
        // The pixel ratio is cut to a whole number for the labeller: 2.75 becomes 2.
        labeller->Init(m_pRenderer, m_pFontRenderer, screen, m_nDPI, int(pixelRatio));
        // The owner's overlays ride on the labels' screen renderer: they stay with the view (a
        // camera of another scene starts the labels over without the owner hearing of it).
        CSymbolRenderer* symbols = labeller->GetSymbolRenderer();
        NCScreenRenderer* fresh = symbols ? symbols->GetScreenRenderer() : nullptr;
        // m_Labeller is not replaced until the end, so the draw callback can still be read from
        // the old screen renderer here.
        if (NCScreenRenderer* old = GetScreenRenderer())
            if (fresh != nullptr)
                fresh->SetDrawCallback(old->GetDrawCallback());
    }
    m_Labeller = labeller;
}

// The handler is given its partners once, at its own Init. For that reason Init, Resize and
// ChangeCamera make a new one after they have replaced the camera, touch controller or labeller.
void SceneView::MakeGestureHandler()
{
    m_GestureHandler.reset(new GestureHandler);
    if (m_GestureHandler)
        m_GestureHandler->Init(m_fWidth, m_fHeight, m_pRenderer, m_Camera.get(), m_CameraView, m_pScene,
                               m_TouchController, m_pFontRenderer, m_Labeller);
}

void SceneView::Unregister(UpdateNotifier& notifier, std::initializer_list<UpdateListener::Type> types)
{
    for (UpdateListener::Type type : types)
        notifier.UnregisterUpdateListener(this, type);
}

// Clears the check only while it is still this view. Another view on the same camera may have put
// itself there since, and its check must stay.
void SceneView::ReleaseCameraCheck(Camera* camera)
{
    if (camera && camera->GetCollisionCheck() == static_cast<ICollisionCheck*>(this))
        camera->SetCollisionCheck(nullptr);
}

// Same rule as for the camera check: a frame time source set by another view is left alone.
void SceneView::ReleaseSceneFrameTime(ISceneCore* scene)
{
    if (scene && scene->GetFrameTimeInfo() == static_cast<FrameTimeInfo*>(this))
        scene->SetFrameTimeInfo(nullptr);
}

// --- style ---

int SceneView::SetStyleFromProtoFile(const char16_t* path, bool pathIsFinal, unsigned long* styleId)
{
    pz::BuffBinFile file;
    // A file that cannot be opened gives -3, which sets it apart from the -1 for content that does
    // not decode.
    if (!CStyleFile::OpenFile(path, pathIsFinal, file))
        return -3;
    return SetStyleFromStream(file, styleId);
}

int SceneView::SetStyleFromProtoBuffer(const unsigned char* data, int length, unsigned long* styleId)
{
    // Refused before the cast below, which would turn -1 into a huge unsigned length. Null data is
    // read as zero bytes instead, whatever length came with it.
    if (length < 0)
        return -1;
    pz::BinMem in(const_cast<unsigned char*>(data), static_cast<unsigned long>(data ? length : 0), false);
    return SetStyleFromStream(in, styleId);
}

// Decodes straight into m_StyleContainer and does not hand the result to the scene;
// SetForceReloadFlag can do that afterwards. The path plays no part.
void SceneView::ReadProto(const char16_t* path, pz::Stream* stream)
{
    (void)path;
    ReadProto(stream, m_StyleContainer);
}

int SceneView::ReadProto(pz::Stream* stream, pz::shared_ptr<CStyleContainer>& holder)
{
    return CStyleFile::Decode(stream, holder, PZ_FUNC_NAME);
}

// Returns 0 when the new style is in use and -1 on failure. Each failure returns before the swap,
// so the current style and the scene stay as they were.
int SceneView::SetStyleFromStream(pz::Stream& stream, unsigned long* styleId)
{
    // The id is read only for a caller that asks for it, and ahead of the seek to the style's
    // structure.
    if (styleId && !CStyleFile::ReadStyleId(stream, *styleId))
        return -1;
    CStyleFile::SeekToStruct(stream);
    // A style that did not decode whole, or decoded without a root, has nothing to hand on, and
    // the caller must not take the load for a success. It is decoded beside the current style,
    // which stays: the scene's layers point into that tree, and it is the one that still works.
    pz::shared_ptr<CStyleContainer> loaded;
    if (ReadProto(&stream, loaded) != pz::eDone)
        return -1;
    IStyleContainer* root = loaded ? loaded->GetStyleAtId(0) : nullptr;
    if (!root)
        return -1;
    // The previous tree lives until the scene has taken the new one.
    m_StyleContainer.swap(loaded);
    // The root pointer is still valid after the swap, because the tree it belongs to is now held
    // by m_StyleContainer. The data sources are set before SetStyle starts the scene on the new
    // tree.
    MainController::SetSourcesFromStyle(root->GetStyleAtId(1));
    SetStyle(root);
    m_nForcedUpdate = 1;
    return 0;
}

// Null stands both for no holder and for a holder without a root, so callers need a single test.
IStyleContainer* SceneView::StyleRoot() const
{
    return m_StyleContainer ? m_StyleContainer->GetStyleAtId(0) : nullptr;
}

// Drops the labels before the scene switches, then has it build its layers for this camera view.
// With a null style the scene is left alone, but the labels are still cleared and an update
// forced.
void SceneView::SetStyle(IStyleContainer* style)
{
    if (m_Labeller)
        m_Labeller->ClearLabelsList();
    // The scene's layers read the style without a check for null.
    if (style && m_pScene && m_CameraView)
        m_pScene->InitStyle(m_CameraView.get(), style);
    m_bForceUpdate = true;
}

// --- flags ---

void SceneView::SetForceUpdateFlag()
{
    // Covers each stage: the camera is refreshed, the view is marked for update and redraw, and
    // the listeners hear of a scene change.
    m_bForceUpdate = true;
    if (m_Camera)
        m_Camera->ForceRefresh();
    m_nForcedUpdate = -1;
    m_bRedraw = true;
    NotifyListeners(sv::kScene, 1, UpdateListener::kNoDetail);
}

void SceneView::SetForceReloadFlag()
{
    // A holder without root (a failed load) is no style.
    if (IStyleContainer* root = StyleRoot())
        SetStyle(root);
    // Set even when there is no style to apply again.
    m_nForcedUpdate = 1;
}

void SceneView::SetCullerUpdate()
{
    // The culler belongs to the globe's state for this camera view, not to the view itself. If a
    // link of the chain is missing there is nothing to force.
    CSphere* globe = m_Camera ? m_Camera->GetSphere() : nullptr;
    CSphereDataCameraSpecific* state = globe ? globe->GetSphereDataCameraSpecific(m_CameraView.get()) : nullptr;
    if (state && state->GetCuller())
        state->GetCuller()->SetForce();
}

void SceneView::DeleteBuffers()
{
    // Only what the view made: -1 is no object, and the renderer would look it up as id 4294967295.
    if (m_pRenderer) {
        if (m_nFramebuffer != -1)
            m_pRenderer->DeleteFramebuffer(uint32(m_nFramebuffer));
        if (m_nColorTexture != -1)
            m_pRenderer->DeleteTexture(uint32(m_nColorTexture));
        if (m_nDepthBuffer != -1)
            m_pRenderer->DeleteRenderBuffer(uint32(m_nDepthBuffer));
    }
    // The ids are reset even without a renderer, so a second call, such as the destructor's after
    // a Resize, does not delete the same object twice.
    m_nFramebuffer = -1;
    m_nColorTexture = -1;
    m_nDepthBuffer = -1;
}

// --- camera ---

int SceneView::AttachCamera(pz::shared_ptr<ICamera> camera)
{
    // The new pointer shares ownership with the one passed in but points to the Camera. For an
    // object of another class it is null, and ChangeCamera then leaves the view as it is; the
    // result is 0 in both cases.
    ChangeCamera(pz::shared_ptr<Camera>(camera, dynamic_cast<Camera*>(camera.get())));
    return 0;
}

// A camera of the current scene is swapped into the existing camera view, which is kept. A camera
// of another scene takes the view out of the old one and runs Init again. A null camera or one
// without a scene changes nothing.
int SceneView::ChangeCamera(pz::shared_ptr<Camera> camera)
{
    IScene* scene = camera ? camera->GetScene() : nullptr;
    ISceneCore* newScene = scene ? dynamic_cast<ISceneCore*>(scene) : nullptr;
    if (!newScene)
        return 1;
    ICameraTrackingObserver* tracking = m_pTouchTrackingObserver;
    if (newScene == m_pScene && m_CameraView) {
        if (m_Camera) {
            // Attaching the same camera again passes through here too: it is unregistered and then
            // registered afresh, and keeps its collision check.
            m_Camera->UnregisterUpdateListener(this, sv::kScene);
            // The old camera must not reach this view once it is freed.
            if (m_Camera != camera)
                ReleaseCameraCheck(m_Camera.get());
        }
        m_Camera = camera;
        m_Camera->RegisterUpdateListener(this, sv::kScene);
        // The camera view looks through the new camera before the tracking observer is put on it,
        // so that the observer follows the camera the view now shows.
        m_CameraView->SetCamera(camera);
        if (tracking)
            m_CameraView->RegisterTouchTrackListener(tracking);
        m_Camera->SetCollisionCheck(this);
        // The handler was made with the raw pointer of the previous camera, so it has to be
        // replaced.
        MakeGestureHandler();
        m_Camera->ForceRefresh();
        m_bForceUpdate = true;
        return 1;
    }
    if (m_pScene) {
        // Done while m_pScene still points to the old scene; otherwise its notices would go on
        // reaching this view.
        Unregister(*m_pScene, {sv::kScene, sv::kRedraw, sv::kData, sv::kScene});
        // The old scene forgets the camera view that Init replaces, and its frame time no longer
        // comes from this view.
        if (m_CameraView)
            m_pScene->RemoveCameraView(m_CameraView.get());
        ReleaseSceneFrameTime(m_pScene);
    }
    if (m_Camera) {
        Unregister(*m_Camera, {sv::kScene, sv::kRedraw, sv::kData, sv::kScene});
        if (tracking && m_CameraView)
            m_CameraView->UnregisterTouchTrackListener(tracking);
        if (m_Camera != camera)
            ReleaseCameraCheck(m_Camera.get());
    }
    // Dropped before m_Camera is assigned, since it was given the raw pointer of a camera that the
    // assignment may free.
    m_GestureHandler.reset();
    m_pScene = newScene;
    m_Camera = camera;
    // Makes a new camera view. The style therefore has to be given to the new scene, and the
    // tracking observer registered again, in the lines that follow.
    Init(m_pRenderer, m_pFontRenderer, camera, m_nDPI);
    if (IStyleContainer* root = StyleRoot())
        SetStyle(root);
    if (tracking && m_CameraView)
        m_CameraView->RegisterTouchTrackListener(tracking);
    return 1;
}

// Lets go of the camera only: the scene, camera view and style stay. Until another one is
// attached, GetCameraID answers -1 and the methods that need the globe do nothing.
int SceneView::DetachCamera()
{
    if (m_Camera) {
        m_Camera->UnregisterUpdateListener(this, sv::kScene);
        ReleaseCameraCheck(m_Camera.get());
    }
    m_Camera.reset();
    return 0;
}

pz::shared_ptr<ICamera> SceneView::GetCamera() const { return m_Camera; }

int SceneView::GetCameraID() const { return m_Camera ? int(m_Camera->GetCameraID()) : -1; }

int SceneView::GetCameraViewID() const { return m_CameraView ? m_CameraView->GetViewId() : -1; }

pz::Vec2<int> SceneView::GetViewSizes() const
{
    return m_CameraView ? m_CameraView->GetViewSizes() : pz::Vec2<int>(0, 0);
}

// Before Init there is no camera view, and the value passed to the constructor is returned.
int SceneView::GetDPI() const { return m_CameraView ? m_CameraView->GetDPI() : m_nDPI; }

void SceneView::SetFocusViewport(pz::Envelope<int> viewport)
{
    if (m_CameraView)
        m_CameraView->SetFocusViewport(viewport);
}

void SceneView::CloneView(pz::shared_ptr<IView> source)
{
    SceneView* from = dynamic_cast<SceneView*>(source.get());
    if (!from)
        return;
    // Comes first because it may switch this view to the source's scene, and the element map
    // fetched below is looked up through the scene and camera view.
    AttachCamera(from->GetCamera());
    IGraphicObject::TCustomElementsMap* theirs = from->GetCustomElementsInObjectMap(0);
    IGraphicObject::TCustomElementsMap* ours = GetCustomElementsInObjectMap(0);
    // Both views may be given the same map, and inserting into it while walking it would disturb
    // the loop.
    if (theirs && ours && theirs != ours) {
        for (const auto& entry : *theirs) {
            // An element already known here under the same key keeps its own entry.
            if (ours->find(entry.first) == ours->end())
                ours->insert(entry);
        }
    }
    // The view gets a holder of its own, which the reload below then hands to the scene.
    if (from->m_StyleContainer)
        m_StyleContainer = pz::make_shared<CStyleContainer>(*from->m_StyleContainer);
    SetForceReloadFlag();
    SetForceUpdateFlag();
}

void SceneView::Resize(float x, float y, float width, float height, float pixelRatio)
{
    // The framebuffer, colour texture and depth buffer were made for the old size.
    DeleteBuffers();
    // Positions and sizes are cut to whole pixels: a width of 799.6 becomes 799. The lines below
    // read the stored members, so this call must precede them.
    View::Resize(std::trunc(x), std::trunc(y), std::trunc(width), std::trunc(height), pixelRatio);
    if (m_CameraView)
        m_CameraView->Init(int(m_fWidth), int(m_fHeight));
    // An existing controller serves as the source of the new one; without it a plain one is made
    // as in Init.
    pz::shared_ptr<CTouchController> touch =
        m_TouchController ? pz::make_shared<CTouchController>(static_cast<IViewTouchController*>(this), *m_TouchController)
                          : pz::make_shared<CTouchController>(static_cast<IViewTouchController*>(this),
                                                              static_cast<ITouchControllerObserver*>(this));
    m_TouchController = touch;
    if (m_TouchController)
        m_TouchController->SetPixelFactor(pixelRatio);
    // The labeller comes before the gesture handler, which is handed the new labeller and touch
    // controller.
    MakeLabeller(pixelRatio);
    MakeGestureHandler();
    m_bForceUpdate = true;
}

// --- owner hooks and notices ---

void SceneView::SetCustomData(void* data, IViewListener* listener)
{
    // StateChangedByObject calls the listener later, so it must stay alive for as long as it is
    // set here.
    m_pCustomData = data;
    m_pListener = listener;
}

// Receives the notices of the camera and the scene, sets the matching flag and passes each one on
// to the view's own listeners. The detail is used here only; listeners get kNoDetail.
void SceneView::StateChanged(UpdateListener::Type type, unsigned long value, long detail)
{
    if (type == sv::kData && detail != -1) {
        // A label-height data set: (set 3 << 32) | kind 2.
        const unsigned long bits = static_cast<unsigned long>(detail);
        // Matches a detail of 0x300000002: the low half is 2 and the high half is 3. The labels
        // then get their heights reset for the given value, and collecting is switched on again.
        if ((bits & 0xFFFFFFFFul) == 2 && (bits >> 32) == 3 && m_Labeller) {
            m_Labeller->ResetLabelsHeight(value);
            m_Labeller->SetCollectingLabelsState(true);
        }
    } else if (type == sv::kScene) {
        m_bForceUpdate = true;
    } else if (type == sv::kRedraw) {
        m_bRedraw = true;
    }
    NotifyListeners(type, value, UpdateListener::kNoDetail);
}

// Thins out the reports of scene objects. One that is out of view, or has hardly moved on screen
// since its last accepted report, gives 0 and has no effect; otherwise the flag is set, the
// listeners are told and the result is 1.
int SceneView::StateChangedByObject(IGraphicObject* object, UpdateListener::Type type, int value)
{
    if (!object || !m_CameraView)
        return 0;
    // Read in place: a converted copy on every report cost as much as the rest of the test, and
    // a computed matrix has its first non-zero element within the first few.
    const pz::Mat4<double>& mvp = m_CameraView->GetMVPd();
    bool zero = true;
    for (int i = 0; i < 16 && zero; ++i)
        zero = mvp.m[i] == 0.0;
    // Without a computed matrix no point can be projected, so visibility cannot be told yet.
    if (zero)
        return 0;
    C3DCameraView* view = m_CameraView.get();
    const pz::Vec3<double> p = object->GetPositionOnSphere(view);
    bool visible = view->IsPointVisible(p);
    if (!visible) {
        pz::Vec3<double> corners[8] = {};
        // An object whose position is off screen still counts as visible if one of its eight box
        // corners can be seen.
        object->GetBBoxCorners(corners, corners + 4, view);
        for (int i = 0; i < 8 && !visible; ++i)
            visible = view->IsPointVisible(corners[i]);
    }
    if (!visible)
        return 0;
    // The distance is compared after division by the pixel ratio. At a ratio of 2 a shift of 0.8
    // pixels counts as 0.4: too little at rest, enough during continuous motion.
    const float threshold = view->IsContinuousMotion() ? 0.01f : 0.5f;
    pz::Vec2<double> s = view->TransformToScreen(p, nullptr);
    if (m_dPixelRatio > 0) {
        s.x /= m_dPixelRatio;
        s.y /= m_dPixelRatio;
    }
    auto known = m_ObjectScreenPositions.find(object);
    if (known != m_ObjectScreenPositions.end()) {
        // An update the listener has asked for skips the distance test, so an object that stands
        // still can be reported too.
        const bool requested = m_pListener && m_pListener->IsUpdateRequestedByObject(object);
        if (!requested) {
            const double dx = known->second.x - s.x, dy = known->second.y - s.y;
            if (std::sqrt(dx * dx + dy * dy) <= double(threshold))
                return 0;
        }
        // Stored only for accepted reports, so small steps add up: at rest, two steps of 0.3 in
        // one direction make 0.6 and the second one passes.
        known->second = s;
    } else {
        // The first visible report of an object has nothing to be compared with and is accepted.
        m_ObjectScreenPositions[object] = s;
    }
    if (type == sv::kScene)
        m_bForceUpdate = true;
    else if (type == sv::kRedraw)
        m_bRedraw = true;
    NotifyListeners(type, static_cast<unsigned long>(static_cast<long>(value)), UpdateListener::kNoDetail);
    return 1;
}

// --- detail levels ---

void SceneView::SetCullerDetail(eViewDetail detail)
{
    // The globe's factor is changed and the layers' cached properties are dropped before the
    // update and the culler are forced, so that both work with the new factor.
    m_nCullerDetail = detail;
    SetReferenceAltitudeFactor(sv::DetailOf(detail).factor);
    SetForceUpdateFlag();
    SetCullerUpdate();
}

void SceneView::SetVerticalFOVDetail(eViewDetail detail)
{
    if (m_CameraView) {
        m_CameraView->SetHalfVerticalFovDeg(sv::DetailOf(detail).halfFovDeg);
        m_CameraView->SetViewSizes(m_CameraView->GetViewSizes(), false);
    }
    SetForceUpdateFlag();
    SetCullerUpdate();
}

void SceneView::SetReferenceAltitudeFactor(float factor)
{
    // The factor belongs to the globe, so without a camera there is nothing to set.
    CSphere* globe = m_Camera ? m_Camera->GetSphere() : nullptr;
    if (!globe)
        return;
    // Set even if the globe has no state for this camera view yet; the layers below are cleaned
    // only when it has one.
    globe->SetReferenceAltitudeFactor(factor);
    CSphereDataCameraSpecific* state = globe->GetSphereDataCameraSpecific(m_CameraView.get());
    if (!state || !state->GetLayerFactory())
        return;
    // A copy: a layer dropping its properties may change the factory's list.
    const pz::vector<pz::shared_ptr<IRenderLayer>> layers = *state->GetLayerFactory()->GetVisibleLayers();
    for (const pz::shared_ptr<IRenderLayer>& layer : layers) {
        if (layer)
            layer->CleanCachedLayerProperties();
    }
}

// --- elements of the scene's objects ---

IGraphicObject* SceneView::ObjectOf(unsigned int object) const
{
    // Null without a scene, so the methods below need just one test for a missing scene or object.
    return m_pScene ? m_pScene->GetSceneObject(int(object)) : nullptr;
}

bool SceneView::RemoveElementFromObject(unsigned long element, unsigned int object)
{
    // The scene finds the object itself here, unlike the methods that go through ObjectOf.
    return m_pScene && m_pScene->RemoveObjectElement(element, object, m_CameraView.get());
}

bool SceneView::MoveElementInsideObject(unsigned long element, unsigned long before, unsigned int object)
{
    return m_pScene && m_pScene->MoveElementInsideObject(element, before, object, m_CameraView.get());
}

long SceneView::CreateCustomElementInObject(ILayerCustomization const& customization, long id, unsigned int object)
{
    IGraphicObject* target = ObjectOf(object);
    if (!target)
        return -1;
    // An update is requested before the element is made, whatever id comes back. An object that
    // does not exist gives -1 and requests none.
    m_nForcedUpdate = 1;
    return target->CreateCustomElement(customization, m_CameraView.get(), id);
}

bool SceneView::GetWorldToScreenAndScreenToWorldFactorsForObject(float& worldToScreen, float& screenToWorld,
                                                                 unsigned int object) const
{
    // For a missing object the result is false and both factors keep the caller's values.
    IGraphicObject* target = ObjectOf(object);
    return target && target->GetWorldToScreenAndScreenToWorldFactors(worldToScreen, screenToWorld, m_CameraView.get());
}

IGraphicObject::TCustomElementsMap* SceneView::GetCustomElementsInObjectMap(unsigned int object) const
{
    IGraphicObject* target = ObjectOf(object);
    // The map is the object's own for this camera view, so a change made through the pointer
    // changes the object.
    return target ? target->GetCustomElementsMap(m_CameraView.get()) : nullptr;
}

bool SceneView::HideElementFromObject(bool hide, unsigned long element, unsigned int object)
{
    IGraphicObject* target = ObjectOf(object);
    return target && target->HideLayer(hide, element, m_CameraView.get());
}

bool SceneView::IsElementFromObjectHidden(unsigned long element, unsigned int object)
{
    IGraphicObject* target = ObjectOf(object);
    // False can mean that the element is shown or that there is no such object.
    return target && target->IsElementFromObjectHidden(element, m_CameraView.get());
}

bool SceneView::GetLayersByTypeFromObject(char16_t const* type, pz::vector<unsigned long>& out, unsigned int object)
{
    IGraphicObject* target = ObjectOf(object);
    // When the object is missing, out is not touched.
    return target && target->GetLayersByType(type, out, m_CameraView.get());
}

// --- globe and labels ---

bool SceneView::HasOverlayLayer(unsigned int id) const
{
    // The layers are kept per camera view, so the answer is false until the globe has a state and
    // a layer factory for this one.
    CSphereDataCameraSpecific* state = ViewState();
    return state && state->GetLayerFactory() && state->GetLayerFactory()->HasOverlayLayer(id);
}
