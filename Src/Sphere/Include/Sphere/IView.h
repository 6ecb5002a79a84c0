#pragma once
// Stand-in for the scene view interface of the scene layer until it lands here: only what a
// camera view tells its parent view when its projection changes, and the listener it asks while
// tracking. The scene view implements it.

class IViewListener;

class IView {
public:
    virtual ~IView() = default;
    // The tile culling runs again at the next frame.
    virtual void SetCullerUpdate() = 0;
    // The next frame is drawn even when nothing else changed.
    virtual void SetForceUpdateFlag() = 0;
    // The next frame is drawn again although the scene did not change.
    virtual void SetForceRedrawFlag() {}
    // How much the culler keeps of coarse detail: 0 lets the tiles skip building data far from the
    // view's zoom level.
    virtual int GetCullerDetail() const { return 0; }
    // The view's listener, or null (not owned).
    virtual IViewListener* GetListener() const { return nullptr; }
    // Whether the view draws the globe's diagnostic outlines and tile labels.
    virtual bool IsWireFrameMode() const { return false; }
};
