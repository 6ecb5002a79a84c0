/*
 * Lets code that works on any view drive one that has no map behind it, without testing which kind
 * it holds. Most overrides are stubs: queries return fixed values, commands do nothing, and output
 * arguments stay unwritten. The working parts are drawing, touch input, the owner's data pointer
 * and the millimetre conversions. The owner registers a drawing callback, which Render calls with
 * the rectangle already cleared, so the callback draws on top of the background. Touch events
 * arrive through ProcessNewTouchEvent, and observers attach through the register and unregister
 * pair.
 */
#pragma once
// A view without camera or scene: each frame it clears its rectangle with its background colour
// and calls its owner's drawing callback; the camera and scene operations answer neutral values.
#include <Sphere/IViewTouchController.h>
#include <Sphere/View.h>

#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_bind.h>

// The forward declaration suffices because this header only stores a handle and returns a raw
// pointer; code that calls through that pointer needs the full type.
class CTouchController;

class SimpleView : public View, public IViewTouchController {
public:
    SimpleView(unsigned int id, float x, float y, float width, float height, renderer::IRenderer* renderer,
               renderer::IFontRenderer* fontRenderer, int dpi, double pixelRatio, ISceneCore* scene);
    ~SimpleView() override;

    // The out parameter is not written, here or in the buffer variant, so a caller must initialise
    // its variable before the call.
    int SetStyleFromProtoFile(char16_t const*, bool, unsigned long*) override { return 0; }
    int SetStyleFromProtoBuffer(unsigned char const*, int, unsigned long*) override { return 0; }
    void SetForceRedrawFlag() override {}
    // The two conversions are not inverses here: level 12 gives altitude 0, and altitude 0 gives
    // level 0, not 12.
    float GetAltitudeForZoomLevel(float, bool) const override { return 0.0f; }
    float GetZoomLevelForAltitude(float, bool) const override { return 0.0f; }
    float GetCurrentDirectionalZoomLevel() const override { return 0.0f; }
    float GetTrackingZoomAspect() const override { return 1.0f; }
    // The completion callback is dropped, as in every movement method below, so a caller must not
    // wait for it before going on.
    void SetCurrentDirectionalZoomLevel(float, int, pz::Vec2<double>*, ICameraMovementEventCompletedCallback*) override {}
    float GetCurrentZoomLevel(bool) const override { return 0.0f; }
    void SetCurrentZoomLevel(float, int, ICameraMovementEventCompletedCallback*, pz::Vec2<double>*) override {}
    // Returns 0 without keeping the camera: the handle is released on return and GetCamera still
    // answers an empty one.
    int AttachCamera(pz::shared_ptr<ICamera>) override { return 0; }
    int DetachCamera() override { return 0; }
    // Empty handle, as from GetCameraView: test it before dereferencing.
    pz::shared_ptr<ICamera> GetCamera() const override { return {}; }
    pz::shared_ptr<C3DCameraView> GetCameraView() const override { return {}; }
    double GetSmallerFov() const override { return 0.0; }
    pz::Vec2<int> GetViewSizes() const override { return pz::Vec2<int>(0, 0); }
    // A fixed ratio, not derived from GetViewSizes, whose 0 by 0 would give no quotient.
    double GetViewAspect() const override { return 1.0; }
    int GetCameraID() const override { return 0; }
    int GetCameraViewID() const override { return 0; }
    // The zero result also denotes a real position, so it cannot serve as a sign of failure.
    pz::Vec3<double> TransformScreenCordinatesToLatLongAltCoordinates(pz::Vec2<int> const&) override
    {
        return pz::Vec3<double>(0.0, 0.0, 0.0);
    }
    bool RemoveElementFromObject(unsigned long, unsigned int) override { return false; }
    bool MoveElementInsideObject(unsigned long, unsigned long, unsigned int) override { return false; }
    pz::Vec2<double> TransformLongLatRadToScreenCoordinates(pz::Vec3<double> const&) override
    {
        return pz::Vec2<double>(0.0, 0.0);
    }
    // Neither factor is written; only the false result tells the caller not to read them.
    bool GetWorldToScreenAndScreenToWorldFactorsForObject(float&, float&, unsigned int) const override
    {
        return false;
    }
    void SetForceUpdateFlag() override {}
    void SetForceReloadFlag() override {}
    void SetForceCollectFlag() override {}
    void SetCullerUpdate() override {}
    // The value is not kept: after SetOpacity(0.5f), GetOpacity still answers 1.
    void SetOpacity(float) override {}
    float GetOpacity() const override { return 1.0f; }
    void CloneView(pz::shared_ptr<IView>) override {}
    // The listener is discarded and never called.
    void RegisterRenderUpdateListener(pz::function<void>) override {}
    // The callback is not called even to report an empty selection.
    void GetSelectedLabel(pz::Envelope<int>, pz::Envelope<int>,
                          pz::function<void, ILabelItem*, unsigned int, unsigned int>) override
    {
    }
    pz::shared_ptr<IGraphicObject> GetSelectedObject(pz::Envelope<int>) override { return {}; }
    void ParseGroupLabelItems(
        pz::function<bool, dp::ITileObject const*, dp::ITileObject const*, unsigned int, unsigned int>) override
    {
    }
    void HighlightLabel(ILabelItem*, bool) override {}
    void CleanLabels() override {}
    int GetSelectedLayer(pz::Vec2<float>) override { return -1; }
    void Set2DBuildings(bool) override {}
    // The vector is not cleared, so one that is reused keeps its earlier entries.
    void GetSelectedMapLayersID(pz::Vec2<int>, pz::Vec2<int>,
                                pz::vector<pz::pair<unsigned int, pz::StringW>>&) override
    {
    }
    IGraphicObject::TCustomElementsMap* GetCustomElementsInObjectMap(unsigned int) const override { return nullptr; }
    bool HideElementFromObject(bool, unsigned long, unsigned int) override { return false; }
    bool IsElementFromObjectHidden(unsigned long, unsigned int) override { return false; }
    bool GetLayersByTypeFromObject(char16_t const*, pz::vector<unsigned long>&, unsigned int) override
    {
        return false;
    }
    NCScreenRenderer* GetScreenRenderer() override { return nullptr; }
    void Pan(pz::Vec2<int>, pz::Vec2<int>) override {}
    void Pan(pz::Vec2<float>) override {}
    void LinearSwipe(int, int, double, ICameraMovementEventCompletedCallback*) override {}
    void LinearSwipe(float, float, ICameraMovementEventCompletedCallback*) override {}
    void RotatingZoomingPinchSwipe(pz::Vec2<int>, double, double, ICameraMovementEventCompletedCallback*) override {}
    bool AutoTilt(pz::Vec2<float>, bool, double, int, ICameraView::easingType,
                  ICameraMovementEventCompletedCallback*) override
    {
        return false;
    }
    bool IsMoving() const override { return false; }
    // Keeps the data; a simple view has no listener.
    void SetCustomData(void* data, IViewListener*) override { m_pCustomData = data; }
    void* GetCustomData() const override { return m_pCustomData; }
    bool HandleKeyboardEvent(qor::EKey, qor::EKeyAction) override { return false; }
    // There is one slot: a second registration replaces the first. Whatever the callback refers to
    // must stay valid until it is replaced or the view is destroyed.
    void RegisterRenderCallback(pz::function<void, renderer::IRenderer*, renderer::IFontRenderer*> callback) override
    {
        m_RenderCallback = callback;
    }
    bool IsNorthFixed() const override { return false; }
    // Has no effect on IsNorthFixed, which stays false.
    void SetNorthFixed() override {}
    void ClearNorthFixed() override {}
    void RegisterTouchEventListener(ITouchControllerObserver* observer) override;
    void UnregisterTouchEventListener(ITouchControllerObserver* observer) override;

    // Clears the rectangle with the background colour and calls the drawing callback; nothing when
    // the rectangle is below one pixel.
    void Render() override;
    // The screen's top-down y becomes a bottom-up y within the view.
    void ProcessNewTouchEvent(TTchEvt event, long pointerId, int x, int y) override;

    // These three are virtual but not marked override, so the compiler does not check them against
    // a base class; a derived class can still replace them.
    virtual int SetStyleFromJsonFile(char16_t const*, bool) { return 0; }
    virtual void Scale(pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>, pz::Vec2<int>) {}
    virtual void SetForcedDownloadState(bool) {}
    // Rounded half away from zero.
    int mm2pix(double millimetres) const override;
    // In single precision.
    double pix2mm(int pixels) const override;

    unsigned int GetId() const { return m_nId; }
    // The raw pointer carries no share of ownership, so it must not be kept beyond the life of the
    // view.
    CTouchController* GetTouchController() const { return m_TouchController.get(); }

private:
    unsigned int m_nId;
    pz::function<void, renderer::IRenderer*, renderer::IFontRenderer*> m_RenderCallback;
    renderer::IRenderer* m_pRenderer;
    renderer::IFontRenderer* m_pFontRenderer;
    pz::shared_ptr<CTouchController> m_TouchController;
    void* m_pCustomData = nullptr;
    double m_dTouchPixelRatio;
};
