#include "support/CoreScreenSlot.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"
#include <Engine/ApiImpl/MapViewImpl.h>
#include "support/RecordingGLHost.h"
#include <Engine/ApiImpl/ScreenImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ScreenHost = qortest::RecordingGLHost;

using ScreenCreation = qortest::PlatformTest;

TEST_F(ScreenCreation, WithoutAHostIsRefused)
{
    ASSERT_FALSE(qorImpl::SDK::IsValid());
    const std::pair<qorImpl::CScreen*, int> made = qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>());
    EXPECT_EQ(made.first, nullptr);
    EXPECT_EQ(made.second, -15);

    auto host = std::make_shared<ScreenHost>(false);
    qor::Listener<qor::IOpenGLContext> gone(host);
    host.reset();
    EXPECT_EQ(qorImpl::CScreen::Produce(gone).second, -15);
}

TEST_F(ScreenCreation, WithoutARenderingCoreIsRefused)
{
    ScreenHost host(false);
    const std::pair<qorImpl::CScreen*, int> made = qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host));
    EXPECT_EQ(made.first, nullptr);
    EXPECT_EQ(made.second, -14);
}

TEST_F(ScreenCreation, ADelayedHostGetsAnUnregisteredScreenThatCreatesItselfAtTheFirstRender)
{
    ScreenHost host(true);
    const std::pair<qorImpl::CScreen*, int> made = qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host));
    ASSERT_NE(made.first, nullptr);
    EXPECT_EQ(made.second, 0);
    std::unique_ptr<qorImpl::CScreen> screen(made.first);

    EXPECT_FALSE(screen->IsRegistered());
    EXPECT_EQ(host.makeCurrentCalls, 0); // no GL work on the API thread
    EXPECT_EQ(screen->Resize({640, 480}), -2);
    EXPECT_EQ(screen->HandleTouchEvent(qor::ETE_Down, 1, {10, 0}), -2);
    EXPECT_EQ(screen->ScrollEvent(1, {10, 0}), -2);
    EXPECT_EQ(screen->SetRenderingRule(qor::ERR_OnTick), -2);
    EXPECT_EQ(screen->GetDPI(), 0);
    EXPECT_EQ(screen->GetPixelRatio(), 0.0);
    EXPECT_EQ(screen->HitTest(qor::XyType<int>{1, 1}), nullptr);
    EXPECT_TRUE(screen->IterateCanvases(pz::function<bool, qorImpl::CCanvas*>([](qorImpl::CCanvas*) { return false; })));

    // The queued creation runs on the render thread; without a rendering core it fails, and that
    // failure is this Render's answer. The queue is emptied all the same.
    EXPECT_EQ(screen->Render(), -14);
    EXPECT_EQ(screen->Render(), -2);
    EXPECT_FALSE(screen->IsRegistered());
}

TEST_F(ScreenCreation, QueuedWorkRunsInOrderAndTheLastFailureWins)
{
    ScreenHost host(true);
    std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
    ASSERT_TRUE(screen);
    std::vector<int> ran;
    screen->AddRenderThreadWork(pz::procedure<int>([&ran] { return ran.push_back(1), -39; }));
    screen->AddRenderThreadWork(pz::procedure<int>([&ran] { return ran.push_back(2), 0; }));
    screen->AddRenderThreadWork(pz::procedure<int>([&ran] { return ran.push_back(3), -7; }));
    screen->AddRenderThreadWork(pz::procedure<int>([&ran] { return ran.push_back(4), 0; }));
    // The queued creation answers -14 first; a later failure replaces it, a later 0 does not.
    EXPECT_EQ(screen->Render(), -7);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(screen->Render(), -2);
    EXPECT_EQ(ran.size(), 4u);
}

// A long queue, past the vector's 1000-element steps, runs in the order it was filled; work that
// a queued procedure queues waits for the next Render.
TEST_F(ScreenCreation, ALongQueueRunsInOrderAndWorkQueuedWhileItRunsWaits)
{
    ScreenHost host(true);
    std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
    ASSERT_TRUE(screen);
    constexpr int kWork = 2500;
    std::vector<int> ran;
    qorImpl::CScreen* target = screen.get();
    for (int i = 0; i < kWork; ++i)
        screen->AddRenderThreadWork(pz::procedure<int>([&ran, target, i] {
            ran.push_back(i);
            if (i == 1200)
                target->AddRenderThreadWork(pz::procedure<int>([&ran] { return ran.push_back(-1), 0; }));
            return 0;
        }));
    // The queued creation fails without a rendering core: that is the first Render's answer.
    EXPECT_EQ(screen->Render(), -14);
    ASSERT_EQ(ran.size(), size_t(kWork));
    bool ordered = true;
    for (int i = 0; i < kWork; ++i)
        ordered = ordered && ran[size_t(i)] == i;
    EXPECT_TRUE(ordered);
    EXPECT_TRUE(screen->HasRenderThreadWork());
    EXPECT_EQ(screen->Render(), -2);
    ASSERT_EQ(ran.size(), size_t(kWork) + 1);
    EXPECT_EQ(ran.back(), -1);
    EXPECT_FALSE(screen->HasRenderThreadWork());
}

TEST_F(ScreenCreation, AGoneHostKeepsTheQueueForLater)
{
    auto host = std::make_shared<ScreenHost>(true);
    std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(host)).first);
    ASSERT_TRUE(screen);
    int runs = 0;
    screen->AddRenderThreadWork(pz::procedure<int>([&runs] { return ++runs, 0; }));
    host.reset();
    EXPECT_EQ(screen->Render(), -2);
    EXPECT_EQ(screen->Render(), -2);
    EXPECT_EQ(runs, 0);
}

TEST_F(ScreenCreation, RenderRecordsTheRenderThreadFirst)
{
    ScreenHost host(true);
    std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->GetContext().GetRenderThread(), 0u);
    screen->Render();
    EXPECT_NE(screen->GetContext().GetRenderThread(), 0u);
    // Now known, the render thread decides: GL work may run here.
    EXPECT_FALSE(screen->GetContext().IsDelayedInitRequired());
}

TEST_F(ScreenCreation, NeedsRenderAsksTheHostUnderTheDefaultRule)
{
    ScreenHost host(true);
    std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->GetRenderingRule(), qor::ERR_Host);
    screen->NeedsRender();
    EXPECT_EQ(host.needsRenderCalls, 1);
    EXPECT_EQ(screen->GetViewport().width, 0); // unknown until the creation reads the host
}

// A map view that is a canvas, as the map views are.
class CanvasMapView : public qorImpl::CMapView {
public:
    void Release() override {}
};

// The primary screen is the first registered one; the primary map view is the first screen's
// first view's map view, where screens whose first view is another canvas's are passed over.
TEST_F(ScreenCreation, ThePrimaryScreenAndMapViewAreFoundByWalkingTheCore)
{
    qortest::ScopedRegistry registry;
    EXPECT_EQ(qorImpl::CScreen::GetPrimaryScreen(), nullptr);
    EXPECT_EQ(qorImpl::CScreen::GetPrimaryMapView(), nullptr);
    qorImpl::CScreen first, second;
    qorImpl::CCanvas plain;
    CanvasMapView view, later;
    {
        qortest::CoreScreenSlot nobody(nullptr), one(&first), two(&second);
        nobody.AddView(nullptr);
        one.AddView(&plain);
        one.AddView(&later); // not the first view of its screen
        two.AddView(&view);
        EXPECT_EQ(qorImpl::CScreen::GetPrimaryScreen(), &first);
        EXPECT_EQ(qorImpl::CScreen::GetPrimaryMapView(), static_cast<qorImpl::CMapView*>(&view));
        EXPECT_EQ(qorImpl::SDK::GetPrimaryMapView(), static_cast<qorImpl::CMapView*>(&view));
    }
    EXPECT_EQ(qorImpl::CScreen::GetPrimaryMapView(), nullptr);
    registry.m_pSphereRender.reset();
}

} // namespace
