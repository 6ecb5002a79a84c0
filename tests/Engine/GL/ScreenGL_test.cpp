#include "support/ScreenGLFixture.h"
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/SDK/SDKInternal.h>
#include <Renderer/FontRenderer.h>
#include <Sphere/IScreen.h>
#include <Sphere/ITouchControllerObserver.h>
#include <Sphere/IView.h>
#include <Sphere/SimpleView.h>
#include <Sphere/MainController.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using HarnessHost = qortest::RecordingGLHost;

class ScreenGL : public qortest::ScreenGLTest {
protected:
    // A simple view straight on the screen controller, as a canvas would make it.
    void AddView(qorImpl::CScreen& screen)
    {
        pz::shared_ptr<::IScreen> controller = MainController::Instance()->GetScreen(screen.GetScreenId()).first;
        ASSERT_TRUE(controller);
        ASSERT_TRUE(controller->CreateView(0.f, 0.f, 1.f, 1.f, 1).first);
    }

    // A registered screen showing one view, or null.
    qorImpl::CScreen* MakeWithView(HarnessHost& host)
    {
        qorImpl::CScreen* screen = Make(host);
        if (screen != nullptr)
            AddView(*screen);
        return screen != nullptr && !::testing::Test::HasFatalFailure() ? screen : nullptr;
    }
};

TEST_F(ScreenGL, CreationAtOnceRegistersWithTheHostsSize)
{
    HarnessHost& host = Host(false);
    qorImpl::CScreen* screen = Make(host);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsRegistered());
    EXPECT_GE(screen->GetScreenId(), 1u);
    EXPECT_EQ(screen->GetDPI(), 160);
    EXPECT_EQ(screen->GetViewport().width, 64);
    EXPECT_EQ(screen->GetViewport().height, 48);
    EXPECT_EQ(qorImpl::CScreen::GetPrimaryScreen(), screen);
}

TEST_F(ScreenGL, ADelayedHostRegistersAndDrawsInTheFirstRender)
{
    HarnessHost& host = Host(true);
    qorImpl::CScreen* screen = Make(host);
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->IsRegistered());
    EXPECT_EQ(screen->Resize({32, 32}), -2);
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_TRUE(screen->IsRegistered());
    EXPECT_EQ(screen->Resize({32, 32}), 0);
    EXPECT_EQ(screen->GetViewport().width, 32);
}

TEST_F(ScreenGL, RenderWithoutViewsLeavesTheContextAlone)
{
    HarnessHost& host = Host(false);
    qorImpl::CScreen* screen = Make(host);
    ASSERT_NE(screen, nullptr);
    const int before = host.makeCurrentCalls;
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_EQ(host.makeCurrentCalls, before);
}

TEST_F(ScreenGL, RenderAnswersTheHostsRefusals)
{
    struct Case {
        const char* what;
        bool current, done;
        int expected;
    };
    const Case cases[] = {
        {"both accepted", true, true, 0},
        {"makeCurrent refused", false, true, -1},
        {"doneCurrent refused", true, false, -1},
    };
    for (const Case& c : cases) {
        HarnessHost& host = Host(false);
        qorImpl::CScreen* screen = Make(host);
        ASSERT_NE(screen, nullptr);
        AddView(*screen);
        host.current = c.current;
        host.done = c.done;
        const int done = host.doneCurrentCalls;
        EXPECT_EQ(screen->Render(), c.expected) << c.what;
        EXPECT_EQ(host.doneCurrentCalls - done, c.current ? 1 : 0) << c.what;
        host.current = host.done = true;
        DropScreens();
    }
}

TEST_F(ScreenGL, RenderingRules)
{
    HarnessHost& host = Host(false);
    qorImpl::CScreen* screen = MakeWithView(host);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SetRenderingRule(static_cast<qor::ERenderRule>(7)), -15);
    EXPECT_EQ(screen->GetRenderingRule(), qor::ERR_Host);
    EXPECT_EQ(screen->SetRenderingRule(qor::ERR_NoRender), 0);
    EXPECT_EQ(screen->Render(), -17);
    EXPECT_EQ(screen->SetRenderingRule(qor::ERR_NoRender), 0); // stored already

    // Rule 1: the next tick draws once; later ticks only after a request.
    EXPECT_EQ(screen->SetRenderingRule(qor::ERR_OnTick), 0);
    const int before = host.makeCurrentCalls;
    qorImpl::CScreen::RenderPendingScreens();
    EXPECT_EQ(host.makeCurrentCalls, before + 1);
    qorImpl::CScreen::RenderPendingScreens();
    EXPECT_EQ(host.makeCurrentCalls, before + 1);
    screen->NeedsRender();
    qorImpl::CScreen::RenderPendingScreens();
    EXPECT_EQ(host.makeCurrentCalls, before + 2);
}

TEST_F(ScreenGL, TouchAndHitTestsOnTheSurface)
{
    HarnessHost& host = Host(false);
    qorImpl::CScreen* screen = Make(host);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->HandleTouchEvent(qor::ETE_Down, 1, {10, 0}), 0);
    EXPECT_EQ(screen->HandleTouchEvent(qor::ETE_Up, 1, {10, 0}), 0);
    EXPECT_EQ(screen->ScrollEvent(1, {10, 10}), 0);
    AddView(*screen);
    // The view has no owning canvas: nothing to answer.
    EXPECT_EQ(screen->HitTest(qor::XyType<int>{10, 10}), nullptr);
    EXPECT_EQ(screen->HitTest(qor::XyType<float>{0.5f, 0.5f}), nullptr);
}


TEST_F(ScreenGL, AFailedDrawStillEndsTheFrameAndReleasesTheContext)
{
    HarnessHost& host = Host(false);
    qorImpl::CScreen* screen = MakeWithView(host);
    ASSERT_NE(screen, nullptr);
    // A surface of one pixel is too small for the controller to draw.
    ASSERT_EQ(screen->Resize({1, 1}), 0);
    GLint before = -1;
    Gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &before);
    const int done = host.doneCurrentCalls;
    EXPECT_EQ(screen->Render(), -1); // the controller's -6 as an API result
    EXPECT_EQ(host.doneCurrentCalls, done + 1);
    GLint after = -1;
    Gl().glGetIntegerv(GL_FRAMEBUFFER_BINDING, &after);
    EXPECT_EQ(after, before);
}


// A fractional point is rounded half away from zero before the probe: on 101 pixels, 0.5 lands on
// pixel 51, in the right half; truncation would probe 50, in the left half.
TEST_F(ScreenGL, AFractionalHitTestRoundsHalfAwayFromZero)
{
    HarnessHost& host = Host(false);
    host.viewportRect = {0, 0, 101, 101};
    qorImpl::CScreen* screen = Make(host);
    ASSERT_NE(screen, nullptr);
    pz::shared_ptr<::IScreen> controller = MainController::Instance()->GetScreen(screen->GetScreenId()).first;
    ASSERT_TRUE(controller);
    // The views' owners are stand-ins that are only compared, never used.
    int left = 0, right = 0;
    auto leftView = controller->CreateView(0.f, 0.f, .5f, 1.f, 1).first;
    auto rightView = controller->CreateView(.5f, 0.f, .5f, 1.f, 1).first;
    ASSERT_TRUE(leftView && rightView);
    ASSERT_EQ(screen->Resize({101, 101}), 0);
    leftView->SetCustomData(&left, nullptr);
    rightView->SetCustomData(&right, nullptr);

    EXPECT_EQ(static_cast<void*>(screen->HitTestCanvas(qor::XyType<int>{50, 50})), &left);
    EXPECT_EQ(static_cast<void*>(screen->HitTestCanvas(qor::XyType<int>{51, 51})), &right);
    EXPECT_EQ(static_cast<void*>(screen->HitTestCanvas(qor::XyType<float>{0.5f, 0.5f})), &right);
    EXPECT_EQ(static_cast<void*>(screen->HitTestCanvas(qor::XyType<float>{0.49f, 0.5f})), &left);
    // The integer form probes the point unchanged: the top row is the left view's too.
    EXPECT_EQ(static_cast<void*>(screen->HitTestCanvas(qor::XyType<int>{10, 0})), &left);
    leftView->SetCustomData(nullptr, nullptr);
    rightView->SetCustomData(nullptr, nullptr);
}


// Queued work that fails ends that frame before any GL work; the queue is emptied all the same.
TEST_F(ScreenGL, AFailedBatchSkipsOneFrameOnly)
{
    HarnessHost& host = Host(false);
    qorImpl::CScreen* screen = MakeWithView(host);
    ASSERT_NE(screen, nullptr);
    int runs = 0;
    screen->AddRenderThreadWork(pz::procedure<int>([&runs] { return ++runs, -39; }));
    screen->AddRenderThreadWork(pz::procedure<int>([&runs] { return ++runs, 0; }));
    const int before = host.makeCurrentCalls;
    EXPECT_EQ(screen->Render(), -39);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(host.makeCurrentCalls, before);
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(host.makeCurrentCalls, before + 1);
}

// A drag's first point as the view's gestures see it.
struct DragRecorder : ITouchControllerObserver {
    void OnMove(pz::Vec2<int> down, pz::Vec2<int>, pz::Vec2<int>) override
    {
        if (moves++ == 0)
            first = down;
    }
    int moves = 0;
    pz::Vec2<int> first{-1, -1};
};

// The host's top-left origin is turned for the controller, whose views turn it back: a drag that
// starts 100 pixels below the top is seen there, not 100 pixels above the bottom.
TEST_F(ScreenGL, TouchesReachTheControllerWithTheYAxisTurned)
{
    HarnessHost& host = Host(false);
    host.viewportRect = {0, 0, 640, 480};
    qorImpl::CScreen* screen = MakeWithView(host);
    ASSERT_NE(screen, nullptr);
    pz::shared_ptr<::IScreen> controller = MainController::Instance()->GetScreen(screen->GetScreenId()).first;
    ASSERT_EQ(controller->GetViews().size(), 1u);
    auto* view = dynamic_cast<SimpleView*>(controller->GetViews().begin()->second.get());
    ASSERT_NE(view, nullptr);
    DragRecorder recorder;
    view->RegisterTouchEventListener(&recorder);
    EXPECT_EQ(screen->HandleTouchEvent(qor::ETE_Down, 1, {10, 100}), 0);
    EXPECT_EQ(screen->HandleTouchEvent(qor::ETE_Move, 1, {200, 300}), 0);
    EXPECT_EQ(screen->HandleTouchEvent(qor::ETE_Move, 1, {220, 320}), 0);
    EXPECT_EQ(screen->HandleTouchEvent(qor::ETE_Up, 1, {220, 320}), 0);
    view->UnregisterTouchEventListener(&recorder);
    ASSERT_GE(recorder.moves, 1);
    EXPECT_EQ(recorder.first.x, 10);
    EXPECT_EQ(recorder.first.y, 100);
}

} // namespace
