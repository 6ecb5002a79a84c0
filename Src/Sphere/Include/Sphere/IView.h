#pragma once
// Stand-in for the scene view interface of the scene layer until it lands here: only what a
// camera view tells its parent view when its projection changes, and the listener it asks while
// tracking. The scene view implements it.

class IViewListener;

class IView {
public:
    // The bits of a camera view's touch-gesture mask; each gesture tests its own before it acts.
    // 0 and 1 stand for the empty and the full set where the mask is set.
    enum touchGestures : unsigned int {
        eGesturesNone = 0x0,
        eGesturesAll = 0x1,
        ePointerMove = 0x20,
        ePointerUp = 0x40,
        eTouchStopsDemo = 0x100,
        eLongDown = 0x200,
        eDoubleTouchZoomIn = 0x400,
        eTwoPointersTouchZoomOut = 0x800,
        eTwoPointersDoubleTouch = 0x1000,
        ePan = 0x2000,
        eTouchMoveZoom = 0x4000,
        ePanEnableVelocity = 0x8000,
        ePinchEnableVelocity = 0x10000,
        ePinch = 0x20000,
        eRotate = 0x40000,
        eTilt = 0x80000,
        eTouchPinch = 0x100000,
        eTiltOnTouchShove = 0x400000,
        eRotateEnableVelocity = 0x800000,
        // Master switch: while clear the scene view ignores every touch callback.
        eTouchGestures = 0x80000000u,
    };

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
