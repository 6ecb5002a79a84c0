#pragma once
// The engine's screen: owns the views of one host surface, decides each frame which of them are
// visible, and turns pointer, touch and wheel input into view coordinates for the view under it.
#include <Sphere/IScreen.h>
#include <Sphere/eTouch_Type.h>

#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Threads/ThreadSync.h>

class SceneView;

class ScreenController : public IScreen {
public:
    // The surface is width × pixelRatio by height × pixelRatio device pixels.
    ScreenController(unsigned int width, unsigned int height, unsigned int dpi, float pixelRatio);
    ~ScreenController() override;
    ScreenController(const ScreenController&) = delete;
    ScreenController& operator=(const ScreenController&) = delete;

    int GetWidth() const override { return static_cast<int>(m_fScreenWidth); }
    int GetHeight() const override { return static_cast<int>(m_fScreenHeight); }

    int ResizeScreen(unsigned int width, unsigned int height) override;
    int ResizeView(unsigned int id, float x, float y, float width, float height) override;
    int HandleTouchEvent(TTchEvt event, long pointerId, unsigned int x, unsigned int y) override;
    pz::shared_ptr<IView> HitTest(unsigned int x, unsigned int y) override;
    int ScrollEvent(float delta, unsigned int x, unsigned int y) override;
    int GetDPI() override { return static_cast<int>(m_nDPI); }
    TViewRecord CreateView(unsigned int id, float x, float y, float width, float height, int kind) override;
    TViewRecord CreateView(float x, float y, float width, float height, int kind) override;
    int DeleteView(pz::shared_ptr<IView>& view) override;
    int DeleteView(unsigned int id) override;
    TViewRecord GetView(unsigned int id) const override;
    TViewRecord GetView() const override;
    int Render() override;
    void SetGLWrappers(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer) override;
    TViews const& GetViews() const override { return m_Views; }
    // The owner is set after the screen is stored and withdrawn before it goes, while the settings
    // and storage threads walk the screens and call into it: withdrawing it waits for a walk that
    // holds it (OwnerHold).
    void SetCustomData(void* data) override
    {
        pz::ThreadSyncLock lock(m_OwnerSync);
        m_pCustomData = data;
    }
    void* GetCustomData() const override
    {
        pz::ThreadSyncLock lock(m_OwnerSync);
        return m_pCustomData;
    }
    // The owner, kept from being withdrawn while a walk calls into it.
    class OwnerHold {
    public:
        explicit OwnerHold(ScreenController const& screen)
            : m_Lock(screen.m_OwnerSync), m_pOwner(screen.m_pCustomData)
        {
        }
        void* Get() const { return m_pOwner; }

    private:
        pz::ThreadSyncLock m_Lock;
        void* m_pOwner;
    };
    bool GetVerticalFlip() const override { return m_bVerticalFlip; }
    void SetVerticalFlip(bool flip) override { m_bVerticalFlip = flip; }
    double GetPixelRatio() const override { return m_dPixelRatio; }
    void SetPixelRatio(double ratio) override { m_dPixelRatio = ratio; }

    void SetRenderer(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer)
    {
        SetGLWrappers(renderer, fontRenderer);
    }
    renderer::IRenderer* GetGLWrapper() const { return m_pRenderer; }
    renderer::IFontRenderer* GetFontRenderer() const { return m_pFontRenderer; }
    pz::Vec2<float> GetWidthAndHeight() const { return pz::Vec2<float>(m_fScreenWidth, m_fScreenHeight); }
    // Device pixels as given: no pixel-ratio factor, the views untouched.
    void SetWidthAndHeight(float width, float height)
    {
        m_fScreenWidth = width;
        m_fScreenHeight = height;
    }
    TViews const& GetViewsList() const { return m_Views; }
    // Logical coordinates. Up (2) and cancel (3) also tell every view above the one under the
    // point that the pointer ended outside it, as (-1, -1).
    void ProcessNewTouchEvent(TTchEvt event, long pointerId, int x, int y);
    // Device coordinates of every touch point: taps, pans and pinches become view commands of
    // every view under the first point. The points are kept for the next call.
    void HandleTouchInput(eTouch_Type type, pz::vector<pz::Vec2<int>> const& points);
    // Stores the view under its own id, replacing any view there: 0, or -5 when it cannot be
    // stored (-1 for an empty handle).
    int InsertSceneView(pz::shared_ptr<SceneView>& view);
    // The view under the key index, or null; adds nothing.
    View* GetViewAt(int index) const;
    int RemoveSceneView(int) { return 1; }

private:
    // The topmost view whose plain rectangle holds the device point (half-open), or empty.
    pz::shared_ptr<View> TopViewAt(float x, float y) const;
    // Stores a new view with its size ratios; false when no entry can be had.
    bool Store(unsigned int id, pz::shared_ptr<View> const& view, float x, float y, float width, float height);
    pz::shared_ptr<View> MakeSceneView(unsigned int id, float x, float y, float width, float height);

    TViews m_Views;
    pz::vector<pz::Vec2<int>> m_vLastTouchPoints;
    float m_fScreenWidth;
    float m_fScreenHeight;
    renderer::IRenderer* m_pRenderer = nullptr;
    renderer::IFontRenderer* m_pFontRenderer = nullptr;
    unsigned int m_nDPI;
    double m_dPixelRatio;
    mutable pz::ThreadSync m_OwnerSync;
    void* m_pCustomData = nullptr;
    // The walks' copies holding this screen, counted under the main controller's screens' lock:
    // they do not keep it from being deleted.
    friend class MainController;
    long m_nWalkHolds = 0;
    bool m_bVerticalFlip = false;
};
