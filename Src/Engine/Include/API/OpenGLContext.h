#pragma once
// What a host hands to the engine to draw into: a render context (a bitmap or the OpenGL context
// of a screen). Operations with a body are optional: the engine calls every one of them.
#include <API/Geometry.h>

namespace qor {

// The pixel encoding of a render target, the host's display kind, an optional capability and an
// action the engine may ask of the host; their values belong to the screen layer.
enum EPixelFormat : int;
enum ECapability : int;
enum EAction : int;

// How the host scales and styles text.
struct FontModifiers {
    float factor = 1.0f;
    bool bold = false;
};

class IRenderContext {
public:
    virtual ~IRenderContext() = default;
    virtual EPixelFormat encoding() const = 0;
    virtual RectType<int> viewport() const = 0;
    // The platform's own context object, null when there is none.
    virtual void* getSystemContext() const { return nullptr; }
};

// A bitmap the application owns: rows packed, pixels between begin() and end().
class IBitmap : public IRenderContext {
public:
    // The first pixel (null when none); pixel access lasts until end().
    virtual void* begin() = 0;
    virtual void end() = 0;
    virtual SizeType<int> size() const = 0;
    virtual int alignment() const = 0;
};

class IAdjustableBitmap : public IBitmap {
public:
    virtual void* begin() = 0;
    virtual void end() = 0;
    virtual SizeType<int> size() const = 0;
    virtual int alignment() const = 0;
    // Asks for a new size; the size the bitmap now has (a bitmap that cannot change keeps its own).
    virtual SizeType<int> adjustSize(const SizeType<int>& size) = 0;
    // -1: no resolution known.
    virtual int getDpi() const { return -1; }
};

class IOpenGLContext : public IRenderContext {
public:
    virtual bool initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual bool makeCurrent() = 0;
    virtual bool doneCurrent() = 0;
    virtual bool needsRender() = 0;
    virtual int getDpi() const = 0;
    virtual float getPixelRatio() const { return 1.0f; }
    virtual int getDisplayType() const { return 0; }
    virtual FontModifiers getFontModifiers() const { return FontModifiers(); }
    virtual float getTextureScaleFactor() const { return 1.0f; }
    virtual bool isDelayedInitializationRequired() const { return false; }
    // The part of the viewport free of system bars and cut-outs: the whole viewport by default.
    virtual RectType<int> safeArea() const { return viewport(); }
    virtual int getCapability(ECapability capability) const { return (void)capability, 0; }
    virtual bool getVerticalFlip() const { return false; }
    virtual int doAction(EAction action) { return (void)action, 0; }
};

} // namespace qor
