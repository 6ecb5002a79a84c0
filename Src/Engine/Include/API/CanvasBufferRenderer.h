#pragma once
// qor::ICanvasBufferRenderer: shows the newest video frame (a camera feed or an application
// bitmap of YUV 4:2:0 bytes) in a canvas, fitted by a frame-fit rule and turned by the frame's
// orientation. UpdateFrame may come at any time and only keeps the frame object; RenderFrame runs
// on the render thread with the canvas's GL context current and does the GL work.
#include <API/Geometry.h>
#include <API/Orientation.h>

#include <memory>

namespace qor {

class Canvas;
class IBitmap;

// 0 the whole frame inside the canvas (bars on two sides), 1 stretched over the canvas, 3 the
// canvas covered (cut on two sides), any other value the frame's own pixel size; centred always.
enum EFrameFit : int;

namespace sense {
class ICamera;
}

class ICanvasBufferRenderer {
public:
    virtual ~ICanvasBufferRenderer() = default;
    // Takes effect at the next RenderFrame.
    virtual void SetFrameFit(EFrameFit fit) = 0;
    virtual EFrameFit GetFrameFit() const = 0;
    // How a frame pixel (x, y) lands in canvas pixels: (scale.x x + translation.x, ...).
    virtual XyType<float> GetScaleFactor() const = 0;
    virtual XyType<float> GetTranslateFactor() const = 0;
    virtual std::shared_ptr<Canvas> GetCanvas() const = 0;
    // Render thread: uploads the pending frame, if any, and draws the current one.
    virtual void RenderFrame() = 0;
    // The camera's frame becomes the pending one (a pending bitmap is dropped).
    virtual void UpdateFrame(std::shared_ptr<sense::ICamera> camera) = 0;
    // The bitmap (luma bytes, then chroma pairs; begin() to size()) becomes the pending frame.
    virtual void UpdateFrame(std::shared_ptr<IBitmap> bitmap, sense::IOrientation::EOrientationType orientation) = 0;
    virtual void Release() = 0;
};

} // namespace qor
