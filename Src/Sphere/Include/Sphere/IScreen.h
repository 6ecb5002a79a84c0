#pragma once
// One drawing surface of the host with its views by view id (a higher id lies above a lower one):
// the entry of every frame and of every pointer event of that surface. Status codes: 0 success,
// -1 not found, -2 still referenced elsewhere, -4 id in use, -5 creation failed, -6 too small.
#include <Sphere/IScreenSize.h>
#include <Sphere/TTchEvt.h>

#include <Platform/Alloc/MemMgr.h>
#include <Platform/STL/map.h>
#include <Platform/STL/shared_ptr.h>
#include <Platform/STL/stl_pair.h>

class IView;
class View;
namespace renderer {
class IFontRenderer;
class IRenderer;
} // namespace renderer

class IScreen : public IScreenSize, public pzAlloc {
public:
    using TViews = pz::map<unsigned int, pz::shared_ptr<View>>;
    // The view (empty on failure) and a view id or 0 on success, a negative code on failure.
    using TViewRecord = pz::pair<pz::shared_ptr<IView>, int>;

    virtual ~IScreen() = default;
    // The new logical size; every view follows from its size ratios. Always 0.
    virtual int ResizeScreen(unsigned int width, unsigned int height) = 0;
    // Position and size as fractions of the surface: 0, or -1 for an unknown id.
    virtual int ResizeView(unsigned int id, float x, float y, float width, float height) = 0;
    // Logical coordinates; always 0.
    virtual int HandleTouchEvent(TTchEvt event, long pointerId, unsigned int x, unsigned int y) = 0;
    // The topmost view under the logical point, or empty.
    virtual pz::shared_ptr<IView> HitTest(unsigned int x, unsigned int y) = 0;
    // Wheel over the logical point: zooms the view under it. Always 0.
    virtual int ScrollEvent(float, unsigned int, unsigned int) { return 0; }
    virtual int GetDPI() = 0;
    // A scene view with that id (the kind is not looked at); -4 when the id is in use.
    virtual TViewRecord CreateView(unsigned int id, float x, float y, float width, float height, int kind) = 0;
    // A view with the next id: kind 0 a scene view, 1 a simple view, else -5. Answers the id.
    virtual TViewRecord CreateView(float x, float y, float width, float height, int kind) = 0;
    // Empties the handle on success; -2 while anyone besides the list and the caller holds it.
    virtual int DeleteView(pz::shared_ptr<IView>& view) = 0;
    // -2 while anyone besides the list holds the view.
    virtual int DeleteView(unsigned int id) = 0;
    virtual TViewRecord GetView(unsigned int id) const = 0;
    // The view with the lowest id, or (empty, -1).
    virtual TViewRecord GetView() const = 0;
    // Updates and renders the visible views from the lowest id up: 0, or -6 for a surface of a
    // pixel or less.
    virtual int Render() = 0;
    // Borrowed; handed to every view created afterwards.
    virtual void SetGLWrappers(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer) = 0;
    virtual TViews const& GetViews() const = 0;
    virtual void SetCustomData(void* data) = 0;
    virtual void* GetCustomData() const = 0;
    virtual bool GetVerticalFlip() const = 0;
    virtual void SetVerticalFlip(bool flip) = 0;
    virtual double GetPixelRatio() const = 0;
    // Only stored: the surface and the views follow at the next ResizeScreen.
    virtual void SetPixelRatio(double ratio) = 0;
};
