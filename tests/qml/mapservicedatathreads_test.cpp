#include "support/QmlMapDoubles.h"
#include <mapservicedata.h>
#include <xqmanager.h>

#include <QCoreApplication>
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

// The item goes first; the renderer's reference, the last one, drops on the render thread while the GUI thread
// ticks the engine under the lock. The engine objects must still go on the GUI thread under the lock: the tick
// reads what their release writes, which ThreadSanitizer reports as a race when the release runs on the render
// thread. The render thread ends before the GUI thread runs its events: Qt's queue of posted events is guarded
// inside QtCore, out of ThreadSanitizer's sight.
TEST(MapServiceDataThreads, TheLastReferenceOnTheRenderThreadFreesOnTheGuiThreadUnderTheLock)
{
    auto record = std::make_shared<qortest::QmlMapRecord>();
    qortest::UseQmlMapDoubles(record);
    std::shared_ptr<Qorvane::MapServiceData> item;
    {
        Qorvane::ServicesManagerLocker locker;
        item = Qorvane::MapServiceData::create();
    }
    ASSERT_NE(item->mapView(), nullptr);
    std::shared_ptr<Qorvane::MapServiceData> renderer = item;
    item.reset();
    std::atomic<bool> dropped{false};
    std::thread render([&] {
        renderer.reset();
        dropped = true;
    });
    int releases = 0;
    do {
        Qorvane::ServicesManagerLocker locker;
        releases = record->releases;
    } while (!dropped);
    render.join();
    EXPECT_EQ(releases, 0) << "freed on the render thread during a tick";
    EXPECT_EQ(record->releases, 0) << "freed on the render thread";
    QCoreApplication::processEvents();
    EXPECT_EQ(record->releases, 2) << "the view and the screen";
    EXPECT_EQ(record->releasesOffGui, 0);
    qortest::QmlSdk().m_ProduceScreen = nullptr;
    qortest::QmlSdk().m_ProduceMapView = nullptr;
}

} // namespace mapservicedatathreads_test
} // namespace
