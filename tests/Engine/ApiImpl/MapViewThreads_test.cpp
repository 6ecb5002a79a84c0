// A map view attached from a thread other than its screen's render thread waits for that thread:
// the call answers 0 at once and the attachment is made before the render thread's next frame.
#include "support/MapViewFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using MapViewThreads = qortest::MapViewTest;

TEST_F(MapViewThreads, AttachOffTheRenderThreadRunsAtItsNextFrame)
{
    auto handle = std::make_shared<qor::MapView>(m_view.get(), qor::AdoptTag{});
    m_view->SetApiHandle(handle);
    qorImpl::CScreen* screen = MakeScreen(m_host);
    // The first frame records this thread as the screen's render thread.
    ASSERT_EQ(screen->Render(), 0);
    int answer = -100;
    std::thread other([&] { answer = Attach(*screen, {0.f, 0.f, 1.f, 1.f}); });
    other.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(m_view->IsValid());
    EXPECT_TRUE(m_listener.heard.empty());
    EXPECT_EQ(screen->Render(), 0);
    EXPECT_TRUE(m_view->IsValid());
    ASSERT_GE(m_listener.heard.size(), 3u);
    EXPECT_EQ(m_listener.heard[0], "app:ready");
    EXPECT_EQ(m_listener.heard[2], "app:prepare");
}

// On the render thread itself nothing waits.
TEST_F(MapViewThreads, AttachOnTheRenderThreadIsImmediate)
{
    qorImpl::CScreen* screen = MakeScreen(m_host);
    ASSERT_EQ(screen->Render(), 0);
    EXPECT_EQ(Attach(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    EXPECT_TRUE(m_view->IsValid());
}

} // namespace
