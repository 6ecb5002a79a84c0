#include <mapservicedata.h>
#include <xqmanager.h>

#include <QQuickWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {
namespace mapservicedatathreads_test {

// The item changes windows on the GUI thread while a frame on the render thread asks the shared data for its
// window, as the engine's makeCurrent does inside Render under the lock.
TEST(MapServiceDataThreads, AWindowChangeMidFrameWaitsForTheFrame)
{
    Qorvane::XqManager::instance();
    std::shared_ptr<Qorvane::MapServiceData> data;
    {
        Qorvane::ServicesManagerLocker locker;
        data = Qorvane::MapServiceData::create();
    }
    QQuickWindow window;
    std::atomic<bool> stop{false};
    std::thread frames([&] {
        while (!stop) {
            Qorvane::ServicesManagerLocker locker;
            data->makeCurrent();
        }
    });
    for (int i = 0; i < 2000; ++i)
        data->setWindow(i % 2 ? nullptr : &window);
    stop = true;
    frames.join();
    EXPECT_EQ(data->window(), nullptr);
}

} // namespace mapservicedatathreads_test
} // namespace
