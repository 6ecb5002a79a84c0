// The simple view: neutral camera answers, the frame that clears its rectangle and calls the
// owner's drawing, the custom data and the millimetre conversions of its touch controller.
#include <Sphere/SimpleView.h>
#include <Sphere/TouchHandler.h>

#include <support/FakeRenderer.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SimpleViewTest = qortest::PlatformTest;

class FrameLog : public qortest::FakeRenderer {
public:
    std::vector<std::string> calls;
    void EnableScissors(int32 x, int32 y, int32 w, int32 h) override { Note("EnableScissors", x, y, w, h); }
    void SetViewport(int32 x, int32 y, int32 w, int32 h) override { Note("SetViewport", x, y, w, h); }
    void SetClearColor(renderer::TColor c) override { calls.push_back("SetClearColor " + std::to_string(c.value)); }
    void SetColor(renderer::TColor c) override { calls.push_back("SetColor " + std::to_string(c.value)); }
    void SetFlag(int mask) override { calls.push_back("SetFlag " + std::to_string(mask)); }
    void ClearBuffers() override { calls.push_back("ClearBuffers"); }
    void DisableScissors() override { calls.push_back("DisableScissors"); }

private:
    void Note(const char* name, int x, int y, int w, int h)
    {
        calls.push_back(std::string(name) + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(w) + " " + std::to_string(h));
    }
};

TEST_F(SimpleViewTest, CameraOperationsAnswerNeutralValues)
{
    SimpleView view(3, 0.0f, 0.0f, 100.0f, 100.0f, nullptr, nullptr, 96, 1.0, nullptr);
    EXPECT_EQ(view.GetId(), 3u);
    EXPECT_EQ(view.GetViewAspect(), 1.0);
    EXPECT_EQ(view.GetOpacity(), 1.0f);
    EXPECT_EQ(view.GetTrackingZoomAspect(), 1.0f);
    EXPECT_FALSE(view.IsTouchGestureEnabled(IView::ePan));
    EXPECT_EQ(view.GetTouchGesturesStates(), 0);
    view.SetTouchGesturesStates(-1);
    EXPECT_EQ(view.GetTouchGesturesStates(), 0);
    EXPECT_EQ(view.GetSelectedLayer(pz::Vec2<float>(1.0f, 1.0f)), -1);
    EXPECT_EQ(view.GetDPI(), 96);
    EXPECT_FALSE(view.GetCamera());

    int data = 0;
    view.SetCustomData(&data, reinterpret_cast<IViewListener*>(&data));
    EXPECT_EQ(view.GetCustomData(), &data);
    EXPECT_EQ(view.GetListener(), nullptr);
}

TEST_F(SimpleViewTest, FrameClearsTheTruncatedRectangleThenDraws)
{
    FrameLog log;
    SimpleView view(1, 8.9f, 4.5f, 16.0f, 24.0f, &log, nullptr, 96, 1.0, nullptr);
    view.SetBackgroundColor(0x80FF0000u);
    int drawn = 0;
    view.RegisterRenderCallback(pz::function<void, renderer::IRenderer*, renderer::IFontRenderer*>(
        [&](renderer::IRenderer* r, renderer::IFontRenderer* f) {
            EXPECT_EQ(r, &log);
            EXPECT_EQ(f, nullptr);
            log.calls.push_back("draw");
            ++drawn;
        }));
    view.Update();
    EXPECT_TRUE(log.calls.empty());

    view.Render();
    const std::vector<std::string> expected = {
        "EnableScissors 8 4 16 24", "SetViewport 8 4 16 24", "SetClearColor " + std::to_string(0x80FF0000u),
        "SetColor " + std::to_string(0xFFFFFFFFu), "SetFlag 64", "ClearBuffers", "draw", "DisableScissors"};
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(drawn, 1);
}

TEST_F(SimpleViewTest, BelowOnePixelNothingIsDrawn)
{
    const float sizes[][2] = {{0.9f, 10.0f}, {10.0f, 0.5f}, {0.0f, 0.0f}};
    for (const auto& size : sizes) {
        FrameLog log;
        SimpleView view(1, 0.0f, 0.0f, 10.0f, 10.0f, &log, nullptr, 96, 1.0, nullptr);
        view.Resize(0.0f, 0.0f, size[0], size[1], 1.0f);
        bool drawn = false;
        view.RegisterRenderCallback(pz::function<void, renderer::IRenderer*, renderer::IFontRenderer*>(
            [&](renderer::IRenderer*, renderer::IFontRenderer*) { drawn = true; }));
        view.Render();
        EXPECT_TRUE(log.calls.empty()) << size[0] << " x " << size[1];
        EXPECT_FALSE(drawn);
    }
}

TEST_F(SimpleViewTest, MillimetresAndPixels)
{
    struct Case {
        int dpi;
        double mm;
        int pixels;
    };
    const Case cases[] = {
        {96, 1.0, 4}, {96, -1.0, -4}, {96, 0.0, 0}, {96, 25.4, 96}, {160, 1.0, 6}, {254, 0.5, 5},
    };
    for (const Case& c : cases) {
        SimpleView view(1, 0.0f, 0.0f, 10.0f, 10.0f, nullptr, nullptr, c.dpi, 1.0, nullptr);
        EXPECT_EQ(view.mm2pix(c.mm), c.pixels) << c.dpi << " dpi, " << c.mm << " mm";
    }
    SimpleView view(1, 0.0f, 0.0f, 10.0f, 10.0f, nullptr, nullptr, 96, 1.0, nullptr);
    EXPECT_EQ(view.pix2mm(96), double(25.4f));
}

TEST_F(SimpleViewTest, TouchesReachTheControllerBottomUp)
{
    SimpleView view(1, 0.0f, 0.0f, 50.0f, 100.9f, nullptr, nullptr, 96, 1.0, nullptr);
    view.ProcessNewTouchEvent(eTchDown, 1, 30, 0);
    view.ProcessNewTouchEvent(eTchDown, 2, 10, 75);
    const auto& pointers = view.GetTouchController()->GetPointerTable();
    const auto first = pointers.find(2);
    const auto second = pointers.find(4);
    ASSERT_TRUE(first != pointers.end());
    ASSERT_TRUE(second != pointers.end());
    EXPECT_EQ(first->second->GetCurrentPosition().x, 30);
    EXPECT_EQ(first->second->GetCurrentPosition().y, 100);
    EXPECT_EQ(second->second->GetCurrentPosition().x, 10);
    EXPECT_EQ(second->second->GetCurrentPosition().y, 25);
}

} // namespace
