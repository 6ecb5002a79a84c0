#pragma once
// Stand-in for the screens of the screen and scene layer until they land here: no screen exists,
// so there is nothing to render. Their owner replaces the bodies in this file.
#include <API/Canvas.h>

namespace qor {
struct FontModifiers;
}

namespace renderer {
class IRenderer;
}

namespace qorImpl {

class CMapView;

class CScreen {
public:
    virtual ~CScreen() = default;
    // Renders the screens that have a frame pending.
    static void RenderPendingScreens() {}
    // Null while no screen exists, unless one is named.
    static CScreen* GetPrimaryScreen() { return m_pPrimaryScreen; }
    static inline CScreen* m_pPrimaryScreen = nullptr;
    // The screen's density in dots per inch.
    virtual int GetDPI() const { return 96; }
    // The first map view made on a screen: none until the screens land, unless one is named.
    static CMapView* GetPrimaryMapView() { return m_pPrimaryMapView; }
    static inline CMapView* m_pPrimaryMapView = nullptr;
    virtual double GetIconsScaleFactor() const { return 1.0; }
    virtual const qor::FontModifiers* GetFontModifiers() const { return nullptr; }
    // The screen that shows view through its canvas; null while views have no canvas.
    static CScreen* GetScreenOf(const CMapView* view) { return (void)view, nullptr; }
    // The GL renderer the screen draws with.
    virtual renderer::IRenderer* GetRenderer() const { return nullptr; }
};

// A drawing surface on a screen; until screens land no canvas is attached to one.
class CCanvas : public qor::ICanvas {
public:
    void Release() override { delete this; }
    // The screen the canvas is attached to, or null.
    virtual CScreen* GetScreen() const { return nullptr; }
};

} // namespace qorImpl
