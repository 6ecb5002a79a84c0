#pragma once
// The view that shows a scene through one camera. It owns what is per view: the camera view, the
// labeller, the touch controller, the gesture handler, its copy of the map style and the GL objects
// of its own framebuffer; it shares its camera with the scene and borrows the rest.
#include <Sphere/ICollisionCheck.h>
#include <Sphere/ITouchControllerObserver.h>
#include <Sphere/IViewTouchController.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/View.h>

#include <Renderer/RenderingListener.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/unique_ptr.h>
#include <Platform/Types.h>

#include <initializer_list>

class CSphere;
class CSphereDataCameraSpecific;
class CTouchController;
class GestureHandler;
class IRenderLayer;
class IScreenSize;
class NCLabeller;
namespace pz {
class Stream;
}

class SceneView : public View,
                  public IViewTouchController,
                  public ITouchControllerObserver,
                  public ICollisionCheck,
                  public renderer::IRenderingListener {
public:
    // The scene may be null (a view of the screen controller gets its camera and scene through
    // AttachCamera); registers with the renderer when there is one.
    SceneView(unsigned int id, float x, float y, float width, float height, ISceneCore* scene,
              renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer, int dpi, double pixelRatio,
              IScreenSize* screenSize, bool verticalFlip);
    ~SceneView() override;
    SceneView(const SceneView&) = delete;
    SceneView& operator=(const SceneView&) = delete;

    // Makes the per-view objects for the camera and registers the view with the camera (type 0)
    // and the scene (types 0, 1, 2).
    void Init(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer, pz::shared_ptr<Camera> camera,
              int dpi);

    // --- style (the loaders) ---
    // Loads a style file and applies its root: the sources are registered, the label list emptied,
    // every scene object takes the style for this view and the next frame is a forced scene update.
    // 0 on success; -3 when the file cannot be opened; -1 when a style id is asked for and the
    // header cannot be read, or when the style does not decode completely or holds no root; on
    // any failure the current style stays and nothing is handed on. Without a labeller, camera
    // view or scene the style is stored and its sources registered; what needs them is skipped.
    int SetStyleFromProtoFile(const char16_t* path, bool pathIsFinal, unsigned long* styleId) override;
    // The same over the caller's bytes, which are not copied: 0 or -1.
    int SetStyleFromProtoBuffer(const unsigned char* data, int length, unsigned long* styleId) override;
    // Replaces the style holder by a new one decoded from the stream at its position (the path is
    // not used); a null stream leaves the new holder empty.
    void ReadProto(const char16_t* path, pz::Stream* stream);
    // Empties the labeller's list, hands the style to the scene for this view (a null style is
    // handed to no one), forces an update.
    void SetStyle(IStyleContainer* style);
    // The style holder, whose child 0 is the style root; null before the first load or clone.
    virtual IStyleContainer* GetStyleContainer() const { return m_StyleContainer.get(); }
    pz::shared_ptr<CStyleContainer> GetCStyleContainer() const { return m_StyleContainer; }

    // --- flags ---
    void SetForceRedrawFlag() override { m_bRedraw = true; }
    void SetForceUpdateFlag() override;
    void SetForceReloadFlag() override;
    void SetForceCollectFlag() override { m_bForceCollect = true; }
    void SetCullerUpdate() override;
    void SetOpacity(float opacity) override { m_fOpacity = opacity; }
    float GetOpacity() const override { return m_fOpacity; }

    // --- camera ---
    // Hands the camera to ChangeCamera; answers 0.
    int AttachCamera(pz::shared_ptr<ICamera> camera) override;
    // Within the view's scene only the camera and the gesture handler change; a camera of another
    // scene moves the view to that scene and initialises it anew. Answers 1; a camera without a
    // scene changes nothing.
    int ChangeCamera(pz::shared_ptr<Camera> camera);
    // The view keeps no camera; the camera no longer reaches the view. Answers 0.
    int DetachCamera() override;
    pz::shared_ptr<ICamera> GetCamera() const override;
    pz::shared_ptr<C3DCameraView> GetCameraView() const override { return m_CameraView; }
    int GetCameraID() const override;
    int GetCameraViewID() const override;
    pz::Vec2<int> GetViewSizes() const override;
    int GetDPI() const override;
    void SetFocusViewport(pz::Envelope<int> viewport) override;
    // Takes the source's camera, its object-0 custom elements not yet here and a copy of its style.
    void CloneView(pz::shared_ptr<IView> source) override;
    void Resize(float x, float y, float width, float height, float pixelRatio) override;

    // --- owner hooks ---
    void SetCustomData(void* data, IViewListener* listener) override;
    void* GetCustomData() const override { return m_pCustomData; }
    IViewListener* GetListener() const override { return m_pListener; }
    void RegisterRenderUpdateListener(pz::function<void> callback) override { SetRenderUpdateCallback(callback); }
    void RegisterPreRenderCallback(pz::function<void> callback) override { m_PreRenderCallback = callback; }

    // --- notices ---
    // A label-height data set resets that tile's label heights; types 0 and 1 raise the update and
    // redraw flags. Every notice goes on to the view's listeners without its detail.
    void StateChanged(UpdateListener::Type type, unsigned long value, long detail) override;
    // Passes an object's change on only when the object is visible and its screen position moved
    // beyond the threshold (0.5 logical pixels at rest, 0.01 in continuous motion), or the owner
    // asked for a frame because of it.
    int StateChangedByObject(IGraphicObject* object, UpdateListener::Type type, int value) override;

    // --- detail levels ---
    void SetCullerDetail(eViewDetail detail) override;
    void SetVerticalFOVDetail(eViewDetail detail) override;
    eViewDetail GetCullerDetail() override { return m_nCullerDetail; }
    // The globe's reference altitude factor; the visible layers drop what they cached from it.
    void SetReferenceAltitudeFactor(float factor);

    // --- elements of the scene's objects, through this view's camera view ---
    bool RemoveElementFromObject(unsigned long element, unsigned int object) override;
    bool MoveElementInsideObject(unsigned long element, unsigned long before, unsigned int object) override;
    // -1 when no object has the id.
    long CreateCustomElementInObject(ILayerCustomization const& customization, long id, unsigned int object) override;
    bool GetWorldToScreenAndScreenToWorldFactorsForObject(float& worldToScreen, float& screenToWorld,
                                                          unsigned int object) const override;
    // Null when no object has the id.
    IGraphicObject::TCustomElementsMap* GetCustomElementsInObjectMap(unsigned int object) const override;
    bool HideElementFromObject(bool hide, unsigned long element, unsigned int object) override;
    bool IsElementFromObjectHidden(unsigned long element, unsigned int object) override;
    bool GetLayersByTypeFromObject(char16_t const* type, pz::vector<unsigned long>& out, unsigned int object) override;

    // --- globe and labels ---
    bool HasOverlayLayer(unsigned int id) const override;
    unsigned int GetId() const { return m_nId; }
    NCLabeller* GetLabeller() const { return m_Labeller.get(); }
    CTouchController* GetTouchController() const { return m_TouchController.get(); }
    GestureHandler* GetGestureHandler() const { return m_GestureHandler.get(); }

    // --- frame ---
    // The update half of a frame: camera animations, heading notices, the download maximum and
    // the choice between no scene update, a scene update and a full update with labels.
    void Update() override;
    // The render half: draws directly or into the view framebuffer and composites it, or only
    // composites the cached picture when nothing changed; a drawn frame runs the screen
    // renderer's draw callback over the labels.
    void Render() override;
    // The camera view's viewport and matrices on the renderer.
    void PrepareViewForRendering();
    // Makes the colour texture, depth buffer and framebuffer that are missing; on a failure the
    // view has no framebuffer and draws directly.
    void CreateFrameBuffer();
    // The view's framebuffer, its colour texture and depth buffer go back to the renderer.
    void DeleteBuffers();
    // The cached picture as one textured quad over the view's scissor rectangle.
    void DisplayFrameBuffer();
    // The frame-rate overlay and the camera line opposite it.
    void DrawFPS();
    void DrawInfo();
    // The context is gone with its objects: forget the ids (nothing to delete) and have the layers
    // rebuild their textures.
    void ContextReset() override;

    // --- requests for the frame ---
    void SetWireFrameMode(bool on) override;
    bool IsWireFrameMode() const override;
    void SetFreeze(bool on) override;
    bool IsFreeze() const override;
    void SetScissorTestOffsets(float left, float top, float width, float height) override;
    void GetScissorTestOffsets(float& left, float& top, float& width, float& height) const override;
    // The scissor rectangle in screen device pixels (not normalised).
    pz::Envelope<float> GetViewRectangleWithScissor() const override;
    void SetDrawFPS(bool on, pz::Vec2<int> const& position) override;
    bool GetDrawFPS() const override { return m_FPSPosition.x != 0 || m_FPSPosition.y != 0; }
    void ResetFPSStats() override;
    // -1 without a camera view.
    int getOptimalTextureQuadSize() override;
    // The labeller's screen renderer; null without a labeller.
    NCScreenRenderer* GetScreenRenderer() override;

    // --- selection and label queries (SceneViewSelection.cpp); they never change the scene ---
    // The object latest in the scene's list that reports itself selected by the screen envelope
    // (logical pixels); empty when none.
    pz::shared_ptr<IGraphicObject> GetSelectedObject(pz::Envelope<int> screen) override;
    // The first label under the world and screen envelopes: a group label, else a drawn visible
    // label, else a drawn country label (ids 1, 8). The callback hears of it at most once with
    // (label, source id, parameter id).
    void GetSelectedLabel(pz::Envelope<int> world, pz::Envelope<int> screen,
                          pz::function<void, ILabelItem*, unsigned int, unsigned int> found) override;
    // Walks every child of every group label; a false answer ends the walk.
    void ParseGroupLabelItems(
        pz::function<bool, dp::ITileObject const*, dp::ITileObject const*, unsigned int, unsigned int> visit) override;
    // Sets the highlight of the label when it is a country or visible candidate; else nothing.
    void HighlightLabel(ILabelItem* label, bool on) override;
    // Empties the labeller's list and the layers' cached label properties; always asks a redraw.
    void CleanLabels() override;
    // The low 32 bits of the id of the selectable layer with the nearest object to the point
    // (longitude, latitude in degrees); -1 (all ones) when none.
    int GetSelectedLayer(pz::Vec2<float> lonLatDeg) override;
    // Flat (true) or 3D buildings: the buildings' components are built again; always asks a redraw.
    void Set2DBuildings(bool flat) override;
    // Appends (style id, layer name) of the layers with something under the world point and the
    // screen point, then reverses the whole vector, entries present before the call included.
    void GetSelectedMapLayersID(pz::Vec2<int> world, pz::Vec2<int> screen,
                                pz::vector<pz::pair<unsigned int, pz::StringW>>& out) override;
    // The label part of GetSelectedMapLayersID for the label layer given.
    void GetSelectedLabelLayerID(pz::vector<pz::pair<unsigned int, pz::StringW>>& out, IRenderLayer* layer,
                                 pz::Envelope<int> world, pz::Envelope<int> screen);
    // The widths of every road-link style at zoom levels 0 to 17, keyed by value 54 x 2^32 + level.
    void GetAdjustedLinkWidths(pz::map<unsigned long, TMapLinkCurrentWidths>& widths) override;
    // From the first layer of the provider that has a style; false when there is none.
    bool GetLayerSymbolProperties(dp::CDataProvider const* provider, TSymbolProperties& out,
                                  unsigned int level) const override;
    void HideObjectFromView(ISceneNode* node, bool hide) override;
    bool IsObjectFromViewHidden(ISceneNode* node) const override;
    // The culler's visible tile ids in its order; empty without a globe.
    pz::vector<unsigned long> GetVisibleTilesList() const override;
    // The union of the visible tiles' envelopes; (0, 0, 0, 0) without a globe or tiles.
    pz::Envelope<int> GetVisibleTilesEnvelope() const override;
    // An engine-coordinate envelope around the middle of the globe's visible part; out is left
    // alone without a globe.
    void GetVisibleObjectRectangleInScreen(pz::Envelope<int>& out) override;

    // --- coordinate transforms and surface queries (screen positions in logical pixels) ---
    // (longitude, latitude, altitude in metres) of the first object the ray through the point
    // hits; (0, 0, 0) when it hits none.
    pz::Vec3<double> TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const& screen) override;
    // The screen point of (longitude, latitude) in degrees on object 0; the third value is ignored.
    pz::Vec2<double> TransformLongLatRadToScreenCoordinates(pz::Vec3<double> const& lonLatDeg) override;
    // Object's surface point (bilinear terrain) into out; false, out untouched, without the object.
    bool ProjectLongLatToObjectSurface(pz::Vec2<double> const& lonLatDeg, pz::Vec3<double>& out,
                                       unsigned int object) override;
    // False without the object.
    bool IsPointLongLatDegVisibileOnScreen(pz::Vec2<double> const& lonLatDeg, unsigned int object) override;
    // The gesture handler's last picked point as (latitude, longitude in [0, 360)) in degrees and
    // whether that pick hit; false, out untouched, without a gesture handler.
    bool GetLatLongAtScreenLocation(pz::Vec2<float>& out) const;
    // Metres per device pixel at the altitude in metres (negative: the camera's above the focused
    // surface). False, out untouched, without a camera view (or, for a negative altitude, a camera).
    bool GetCurrentPixeltoMetersConversion(float& out, float altitude) const override;

    // --- the camera's collision checker, through the scene's objects ---
    // Against the camera's globe; 0 without one.
    int GetCollisionOffset(const pz::Vec3<double>* position, const pz::Vec3<double>* axes) override;
    // Against the object nearest to the position; 0 for a null position or no object.
    int GetCollisionOffsetToNearestObject(const pz::Vec3<double>* position, const pz::Vec3<double>* axes) override;
    // Object 0's terrain in 1/32 m (0 without it); modes other than bilinear read the triangle plane.
    int GetElevationOnPoint(const pz::Vec2<double>& lonLatDeg, eElevationOnPointMode mode, bool flag) override;
    bool Has3dElevation() override;

    // --- numbered commands ---
    // Stores the number as the gesture handler's last command, then runs the command (a0 ... a3
    // the arguments). Nothing at all without a gesture handler; numbers outside 0 to 25, and
    // commands not given the arguments they read, only store the number. The flag is not used.
    void ExecuteCommandN(int command, float* arguments, int count, bool flag) override;

    // --- input (the touch controller's observer and the view interface's motions) ---
    // Makes this view the camera's collision checker (views may share a camera), then feeds the
    // event with y counted from the bottom of the view.
    void ProcessNewTouchEvent(TTchEvt event, long pointerId, int x, int y) override;
    // Appended without a duplicate check; the view itself stays the first observer.
    void RegisterTouchEventListener(ITouchControllerObserver* observer) override;
    void UnregisterTouchEventListener(ITouchControllerObserver* observer) override;
    // Only kept: a camera change hands it to the camera view.
    void RegisterTouchTrackingListener(ICameraTrackingObserver* observer) override
    {
        m_pTouchTrackingObserver = observer;
    }

    // Each acts only while the master gesture bit is set; see the gesture handler for the rest.
    void OnPointerDown(long id, pz::Vec2<int> position) override;
    void OnPointerMove(long id, pz::Vec2<int> position) override;
    void OnPointerUp(long id, pz::Vec2<int> position) override;
    void OnAllPointersUp() override;
    void OnTouch(pz::Vec2<int> position) override;
    void OnLongDown(pz::Vec2<int> position) override;
    void OnDoubleTouch(pz::Vec2<int> position) override;
    void OnTwoPointersTouch(pz::Vec2<int> midpoint) override;
    void OnTwoPointersDoubleTouch(pz::Vec2<int> midpoint) override;
    void OnMove(pz::Vec2<int> down, pz::Vec2<int> previous, pz::Vec2<int> current) override;
    void OnTouchMove(pz::Vec2<int> previous, pz::Vec2<int> current) override;
    void OnSwipe(int dx, int dy, double speedMMPerSec) override;
    void StopSwipe() override;
    void OnPinchSwipe(pz::Vec2<int> centre, double zoomDirection, double rotationSpeed) override;
    void OnPinch(pz::Vec2<int> downL, pz::Vec2<int> downH, pz::Vec2<int> previousL, pz::Vec2<int> previousH,
                 pz::Vec2<int> currentL, pz::Vec2<int> currentH, pz::Vec2<int> pivot) override;
    void OnShove(double value, pz::Vec2<int> downMidpoint, pz::Vec2<int> previousMidpoint,
                 pz::Vec2<int> currentMidpoint) override;
    void OnTouchPinch(pz::Vec2<int> previousL, pz::Vec2<int> previousH, pz::Vec2<int> currentL,
                      pz::Vec2<int> currentH) override;

    // The programmatic motions ignore the master bit.
    void Pan(pz::Vec2<int> from, pz::Vec2<int> to) override;
    // Drags the view centre by the offset in pixels; nothing on a view below one pixel.
    void Pan(pz::Vec2<float> offset) override;
    void LinearSwipe(int dx, int dy, double speed, ICameraMovementEventCompletedCallback* callback) override;
    // A velocity in pixels: its length, in millimetres, is the speed.
    void LinearSwipe(float vx, float vy, ICameraMovementEventCompletedCallback* callback) override;
    // Skipped while the camera moves on its own (tracking, orbit drive, piloted flight).
    void RotatingZoomingPinchSwipe(pz::Vec2<int> centre, double zoom, double rotation,
                                   ICameraMovementEventCompletedCallback* callback) override;
    // False without a gesture handler; tilts about the view centre when nothing is under the point.
    bool AutoTilt(pz::Vec2<float> position, bool level, double angleRad, int durationMs,
                  ICameraView::easingType easing, ICameraMovementEventCompletedCallback* callback) override;
    // Always false: the key may still have moved the camera.
    bool HandleKeyboardEvent(qor::EKey key, qor::EKeyAction action) override;

    // --- zoom levels (-1 without a globe) ---
    float GetAltitudeForZoomLevel(float level, bool extended) const override;
    float GetZoomLevelForAltitude(float altitude, bool extended) const override;
    float GetCurrentZoomLevel(bool extended) const override;
    // A level outside the extended table leaves the camera alone; a given screen position is set
    // before any check.
    void SetCurrentZoomLevel(float level, int durationMs, ICameraMovementEventCompletedCallback* callback,
                             pz::Vec2<double>* screenPosition) override;
    // A level above the table zooms to its end; below 0, or with no surface under the point, nothing.
    void SetCurrentDirectionalZoomLevel(float level, int durationMs, pz::Vec2<double>* screenPosition,
                                        ICameraMovementEventCompletedCallback* callback) override;
    // Once per frame: the level seen along the centre ray and the ratio of the distances along the
    // focus ray and the centre ray (-1 where a ray misses).
    void ComputeDirectionalZoomLevel();
    float GetCurrentDirectionalZoomLevel() const override { return m_fDirectionalZoomLevel; }
    float GetTrackingZoomAspect() const override { return m_fTrackingZoomAspect; }

    // --- camera placement and state ---
    // Longitude and latitude in degrees, altitude in metres; then auto-centres. Answers true.
    bool SetLatLongAltitudeForCamera(pz::Vec2<double> const& lonLatDeg, double altitude);
    // Keep the camera's distance from the globe centre. Answer true.
    bool SetLatitude(double const& latitudeDeg);
    bool SetLongitude(double const& longitudeDeg);
    // Relative steps of the camera view by -degrees; 0 is its default step.
    void SetCameraHeadingDegrees(double degrees);
    void SetCameraPitchAngle(double degrees);
    bool IsNorthFixed() const override;
    void SetNorthFixed() override;
    void ClearNorthFixed() override;
    // The camera moved within the last 150 ms, or a flight runs.
    bool IsMoving() const override;
    double GetSmallerFov() const override;
    double GetViewAspect() const override;

    // --- units of the touch controller ---
    // Rounded half away from zero.
    int mm2pix(double millimetres) const override;
    double pix2mm(int pixels) const override;

private:
    // From the header on: the identifier when asked for, the struct at 64, the hand-offs.
    int SetStyleFromStream(pz::Stream& stream, unsigned long* styleId);
    // The root of the style holder; null without a holder or a root (no style to apply).
    IStyleContainer* StyleRoot() const;
    // ReadProto's decode into a new holder with its result (pz::eDone when the struct decoded
    // whole): the loaders decode through it, so that a failure is logged under ReadProto's name
    // whichever loader ran.
    int ReadProto(pz::Stream* stream, pz::shared_ptr<CStyleContainer>& holder);

    // The outcomes of Update's decision.
    void SceneUpdate(bool full);
    void LabelStep();
    // Points the renderer at the framebuffer or the host's area of the view, with the scissor.
    void SetRenderTarget(bool offscreen);
    // The overlays' text look: 4 mm characters at the view's DPI.
    void ApplyOverlayTextState();

    // A new labeller over the view's size at the given pixel ratio (Init and Resize).
    void MakeLabeller(double pixelRatio);
    // A new gesture handler over the current camera, camera view and touch controller.
    void MakeGestureHandler();
    // The listener registrations on a notifier, in the order given.
    void Unregister(UpdateNotifier& notifier, std::initializer_list<UpdateListener::Type> types);
    // The camera's collision checker and the scene's frame-time source stop naming this view.
    void ReleaseCameraCheck(Camera* camera);
    void ReleaseSceneFrameTime(ISceneCore* scene);
    // The scene's object of the id, null without a scene or such an object.
    IGraphicObject* ObjectOf(unsigned int object) const;
    // The camera's globe and its data for this view; null without them.
    CSphere* Globe() const;
    CSphereDataCameraSpecific* ViewState() const;
    // The globe's layers for this view in drawing order; null without a globe or layer factory.
    pz::vector<pz::shared_ptr<IRenderLayer>>* VisibleLayers() const;
    // Engine units per pixel on object 0; 0 without it.
    float ScreenToWorldFactor() const;
    // The side of a pick box: 10 mm at the view's DPI plus 2 pixels.
    int PickBoxPixels() const;
    // The master gesture bit of the camera view's mask; with a gesture handler to call.
    bool MasterGestureBit() const { return IsTouchGestureEnabled(IView::eTouchGestures); }
    bool TouchAccepted() const;
    bool InOrbitDrive() const;
    // Moves the camera there, auto-centres and updates the camera view; answers true.
    bool PlaceCamera(const pz::Vec3<double>& position);
    // Replaces the coordinates given (degrees) and places the camera at its present distance.
    bool MoveAtSameDistance(const double* longitudeDeg, const double* latitudeDeg);
    // Commands 5 (forward) and 6 (backward).
    void ZoomStep(int command, float* arguments, int count);

    unsigned int m_nId;
    renderer::IRenderer* m_pRenderer;
    renderer::IFontRenderer* m_pFontRenderer;
    pz::shared_ptr<NCLabeller> m_Labeller;
    pz::shared_ptr<CStyleContainer> m_StyleContainer;
    pz::shared_ptr<CTouchController> m_TouchController;
    int m_nFramebuffer = -1;
    int m_nColorTexture = -1;
    int m_nDepthBuffer = -1;
    // The framebuffer has no stencil attachment; kept for its readers.
    int m_nStencilBuffer = -1;
    pz::unique_ptr<GestureHandler> m_GestureHandler;
    int m_nForcedUpdate = -1;
    int m_nContinuousFrames = 0;
    // Nothing is cached before the first frame, so nothing is stale.
    bool m_bFramebufferStale = false;
    bool m_bForceCollect = false;
    float m_fOpacity = 1.0f;
    IViewListener* m_pListener = nullptr;
    void* m_pCustomData = nullptr;
    IScreenSize* m_pScreenSize;
    pz::function<void> m_PreRenderCallback;
    float m_fScissorLeft = 0.0f;
    float m_fScissorTop = 0.0f;
    float m_fScissorWidth = 1.0f;
    float m_fScissorHeight = 1.0f;
    pz::map<IGraphicObject*, pz::Vec2<double>> m_ObjectScreenPositions;
    ICameraTrackingObserver* m_pTouchTrackingObserver = nullptr;
    pz::Vec2<int> m_FPSPosition{0, 0};
    uint64 m_nLastFPSTime = ~uint64(0);
    double m_dFPSSum = 0.0;
    double m_dMinFPS = 100.0;
    uint64 m_nFPSCount = 0;
    eViewDetail m_nCullerDetail = eViewDetailLow;
    double m_dLastHeading = -360.0;
    float m_fDirectionalZoomLevel = -1.0f;
    float m_fTrackingZoomAspect = 1.0f;
    bool m_bVerticalFlip;

    // Read the state that has no accessor (tests).
    friend class SceneViewProbe;
    friend class SceneViewInputProbe;
    friend class SceneViewFrameProbe;
    friend class SceneViewStyleProbe;
};
