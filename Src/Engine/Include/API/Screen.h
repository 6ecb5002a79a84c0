#pragma once
// A drawing surface the host hands to the engine as a GL context: the entry of every frame on the
// host's render thread, and of the surface's resize and pointer input. Canvases are its areas.
#include <API/ApiObject.h>
#include <API/ApiObjectRef.h>
#include <API/Canvas.h>
#include <API/Geometry.h>
#include <API/Listener.h>
#include <API/OpenGLContext.h>

#include <functional>

namespace qor {

class Screen;

// Who draws a frame asked for: 0 nobody, 1 the SDK's per-tick work, 2 the host (the default).
enum ERenderRule : int { ERR_NoRender = 0, ERR_OnTick = 1, ERR_Host = 2 };

// Pointer events in host pixels.
enum ETouchEvent : int { ETE_Down = 0, ETE_Move = 1, ETE_Up = 2, ETE_Cancel = 3 };

class IScreen : public ApiObjectRef<Screen> {
public:
    virtual ~IScreen() = default;
    // 0, -2 unregistered or host gone, -15 for an unknown rule (the rule is kept).
    virtual int SetRenderingRule(ERenderRule rule) = 0;
    virtual ERenderRule GetRenderingRule() const = 0;
    // 0, -2 unregistered or host gone, or the rendering core's code.
    virtual int Resize(const SizeType<int>& size) = 0;
    // Points have the origin at the top left.
    virtual int HandleTouchEvent(ETouchEvent event, long pointerId, const XyType<int>& point) = 0;
    virtual int ScrollEvent(int delta, const XyType<int>& point) = 0;
    virtual RectType<int> GetViewport() const = 0;
    // The frame, on the host's render thread: 0, -1 the host refused its context, -2 unregistered
    // or host gone, -17 under rule 0, or the answer of queued render-thread work.
    virtual int Render() = 0;
    virtual void NeedsRender() = 0;
    // The canvas under a point in pixels or in fractions of the surface; null when none.
    virtual ICanvas* HitTest(const XyType<int>& point) = 0;
    virtual ICanvas* HitTest(const XyType<float>& point) = 0;
    // The host's context was lost (true) or its display parameters changed (false).
    virtual void ResetContext(bool contextLost) = 0;
    virtual Listener<IOpenGLContext> GetOpenGLContext() const = 0;
    // Stops when the function answers false.
    virtual void IterateCanvases(std::function<bool(ICanvas*)> action) const = 0;
    virtual void Release() = 0;
};

class Screen : public ApiObject<IScreen, false>, public std::enable_shared_from_this<Screen> {
public:
    Screen(IScreen* adopted, AdoptTag tag) : ApiObject<IScreen, false>(adopted, tag) {}
};

} // namespace qor
