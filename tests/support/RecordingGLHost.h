#pragma once
// qortest::RecordingGLHost: a host GL context whose answers the test sets and which counts the
// calls that reach it. It draws nothing: under real GL the harness's context is already current.
#include <API/OpenGLContext.h>

namespace qortest {

class RecordingGLHost : public qor::IOpenGLContext {
public:
    explicit RecordingGLHost(bool delayedInit = false) : delayed(delayedInit) {}
    qor::EPixelFormat encoding() const override { return static_cast<qor::EPixelFormat>(6); }
    qor::RectType<int> viewport() const override { return viewportRect; }
    bool initialize() override { return true; }
    bool isInitialized() const override { return true; }
    bool makeCurrent() override { return ++makeCurrentCalls, current; }
    bool doneCurrent() override { return ++doneCurrentCalls, done; }
    bool needsRender() override { return ++needsRenderCalls, true; }
    int getDpi() const override { return dpi; }
    float getPixelRatio() const override { return pixelRatio; }
    int getDisplayType() const override { return displayType; }
    qor::FontModifiers getFontModifiers() const override { return fontModifiers; }
    float getTextureScaleFactor() const override { return textureScale; }
    bool isDelayedInitializationRequired() const override { return delayed; }
    // Capability 1 (told around pixel reads), as the QML host.
    int getCapability(qor::ECapability capability) const override { return static_cast<int>(capability) == 1; }

    bool delayed;
    bool current = true;
    bool done = true;
    qor::RectType<int> viewportRect{0, 0, 800, 600};
    int dpi = 160;
    float pixelRatio = 1.0f;
    int displayType = 0;
    qor::FontModifiers fontModifiers;
    float textureScale = 1.0f;
    int makeCurrentCalls = 0;
    int doneCurrentCalls = 0;
    int needsRenderCalls = 0;
};

} // namespace qortest
