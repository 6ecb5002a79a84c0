#pragma once
// The common base of the scene view and the simple view: the rectangle in device pixels, its size
// as fractions of the screen, the flags a change notice raises, the notices passed on to the view's
// own listeners, the last frame time and the test whether another view hides this one.
#include <Sphere/FrameTimeInfo.h>
#include <Sphere/ICommandReceiver.h>
#include <Sphere/IView.h>
#include <Sphere/TTchEvt.h>
#include <Sphere/UpdateNotifier.h>

#include <Platform/DateTime/Chronometer.h>
#include <Platform/Math/Envelope.h>
#include <Platform/STL/shared_ptr.h>

class C3DCameraView;
class Camera;
class ISceneCore;

class View : public IView, public UpdateListener, public ICommandReceiver, public UpdateNotifier, public FrameTimeInfo {
public:
    // Width and height are truncated toward zero to whole pixels; x and y are kept as given.
    View(float x, float y, float width, float height, ISceneCore* scene);
    ~View() override;

    virtual void Update() {}
    virtual void Render() {}
    // Type 0 raises the update flag, type 1 the redraw flag, type 2 none; then the view's own
    // listeners of that type hear (type, value, no detail), then the render-update callback.
    void StateChanged(UpdateListener::Type type, unsigned long value, long detail) override;
    void ExecuteCommand(int, ICommandArguments*) override {}
    // The plain rectangle; the scene view narrows it by its scissor offsets.
    virtual pz::Envelope<float> GetViewRectangleWithScissor() const { return GetViewRectangle(); }
    double GetLastFrameTime() override { return m_dLastFrameTime; }
    virtual void ExecuteCommandN(int, float*, int, bool) {}
    // The fractions keep the arrangement every reader and writer uses: x in left, height in top,
    // width in right and y in bottom.
    virtual void SetSizeRatioFromScreen(pz::Envelope<float> const& ratios) { m_SizeRatio = ratios; }
    virtual pz::Envelope<float> const& GetSizeRatioFromScreen() { return m_SizeRatio; }
    // Stores the values as given, without the constructor's truncation.
    virtual void Resize(float x, float y, float width, float height, float pixelRatio);
    virtual void ProcessNewTouchEvent(TTchEvt, long, int, int) {}
    // The camera view's gesture mask; false, 0 and nothing without a camera view.
    bool IsTouchGestureEnabled(IView::touchGestures gesture) const override;
    int GetTouchGesturesStates() const override;
    void SetTouchGesturesStates(int states) override;
    // 1 stands for all gestures and 0 for none; other bits are set or cleared.
    void SetTouchGestureEnabledState(int gesture, bool enable) override;

    pz::Envelope<float> GetViewRectangle() const;
    // Whether other's rectangle holds this one (equal edges count) and other is opaque.
    bool IsFullyCoveredBy(View const& other) const;
    void SetBackgroundColor(unsigned int color) { m_nBackgroundColor = color; }
    double GetMaxFrameTime() const { return 0.0; }
    void ResetMaxFrameTime() {}
    void ProcessKeyboardInput(bool*) {}

    bool IsRedrawRaised() const { return m_bRedraw; }
    bool IsForceUpdateRaised() const { return m_bForceUpdate; }
    float GetX() const { return m_fX; }
    float GetY() const { return m_fY; }
    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }
    double GetPixelRatio() const { return m_dPixelRatio; }
    // The camera the view looks through, which GetCamera shares; borrowed, so that a scan over
    // many views takes no reference per view.
    Camera* GetCameraPtr() const { return m_Camera.get(); }
    // The scene the view draws, borrowed: the view does not keep it alive.
    ISceneCore* GetSceneCore() const { return m_pScene; }

protected:
    // Lengths on the screen at m_nDPI, for the touch controller's thresholds: pixels rounded half
    // away from zero, with 25.4 in single precision as the thresholds were tuned with it.
    int MillimetresToPixels(double millimetres) const;
    double PixelsToMillimetres(int pixels) const;

    pz::shared_ptr<C3DCameraView> m_CameraView;
    pz::shared_ptr<Camera> m_Camera;
    ISceneCore* m_pScene;
    float m_fX;
    float m_fY;
    float m_fWidth;
    float m_fHeight;
    unsigned int m_nBackgroundColor = 0;
    pz::Chronometer m_Chronometer;
    double m_dLastFrameTime = 0.0;
    bool m_bRedraw = false;
    bool m_bForceUpdate = false;
    bool m_bScissorChanged = false;
    pz::Envelope<float> m_SizeRatio;
    int m_nDPI = 96;
    double m_dPixelRatio = 0.0;
};
