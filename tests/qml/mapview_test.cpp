#include "support/QmlMapDoubles.h"
#include "support/SpinEvents.h"
#include <mapservicedata.h>
#include <mapview.h>
#include "support/FakeHandleObjects.h"
#include <Engine/ApiImpl/ListImpl.h>
#include <xqmanager.h>

#include <QGuiApplication>
#include <QImage>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include <thread>

namespace {
namespace mapview_test {

using qortest::QmlMapRecord;
using Qorvane::MapView;

// A map item over the recording doubles in a window of its own, shown at 801 x 600.
class MapViewItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qRegisterMetaType<MapView::TilesInViewStatus>("TilesInViewStatus");
        qRegisterMetaType<MapView::CameraTransitionStatus>("CameraTransitionStatus");
        qRegisterMetaType<MapView::DisplayType>("DisplayType");
        m_record = std::make_shared<QmlMapRecord>();
        qortest::UseQmlMapDoubles(m_record, refuseView());
    }
    void TearDown() override
    {
        // Placed as QML places it, the item has its window's content item as visual parent only,
        // which does not delete it.
        delete m_item;
        m_item = nullptr;
        m_view.reset();
        QCoreApplication::processEvents();
        qortest::QmlSdk().m_ProduceScreen = nullptr;
        qortest::QmlSdk().m_ProduceMapView = nullptr;
    }
    virtual bool refuseView() const { return false; }
    MapView* Show()
    {
        m_view = std::make_unique<QQuickView>();
        m_view->setResizeMode(QQuickView::SizeViewToRootObject);
        // As QML makes it: constructed, then placed in the window.
        m_item = new MapView();
        m_item->setParentItem(m_view->contentItem());
        m_item->setSize(QSizeF(801, 600));
        m_view->resize(801, 600);
        m_view->show();
        return m_item;
    }
    bool Rendered(QSignalSpy& spy, int count = 1)
    {
        return qortest::SpinUntil([&] { return spy.count() >= count; });
    }
    std::shared_ptr<QmlMapRecord> m_record;
    std::unique_ptr<QQuickView> m_view;
    MapView* m_item = nullptr;
};

TEST_F(MapViewItemTest, TheEngineSizesItsScreenInLogicalPixelsAndReadsTheContextTable)
{
    MapView item;
    // Before any window the density is its initial 1.
    EXPECT_EQ(item.serviceData()->getDpi(), 1);
    EXPECT_EQ(m_record->rule, 2);
    EXPECT_EQ(m_record->attaches, 1);
    // The engine watches its render-thread work through these handles.
    EXPECT_TRUE(m_record->handlesAtAttach);

    MapView* shown = Show();
    shown->setPixelRatio(2.0);
    QSignalSpy rendered(shown, &MapView::mapRendered);
    ASSERT_TRUE(Rendered(rendered));
    ASSERT_FALSE(m_record->resizes.empty());
    EXPECT_EQ(m_record->resizes.back(), std::make_pair(400, 300));
    EXPECT_EQ(m_record->stencilType, GL_RENDERBUFFER);
    EXPECT_EQ(m_record->colourType, GL_TEXTURE);
    // A texture of another target would not be found bound as GL_TEXTURE_2D.
    EXPECT_EQ(m_record->colourFormat, GL_RGBA);
    EXPECT_EQ(m_record->encoding, 6);
    EXPECT_EQ(m_record->capabilities, 1 << 1);
    EXPECT_FLOAT_EQ(m_record->pixelRatio, 2.f);
    EXPECT_EQ(rendered.at(0).at(0).value<MapView::TilesInViewStatus>(), MapView::Complete);
}

TEST_F(MapViewItemTest, TheFirstFrameAnnouncesZoomAndAnglesAndLaterFramesOnlyChanges)
{
    MapView* item = Show();
    QSignalSpy rendered(item, &MapView::mapRendered);
    QSignalSpy zoom(item, &MapView::zoomLevelChanged);
    QSignalSpy tilt(item, &MapView::viewAngleChanged);
    QSignalSpy rotation(item, &MapView::rotationAngleChanged);
    ASSERT_TRUE(Rendered(rendered));
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(tilt.count(), 1);
    EXPECT_EQ(rotation.count(), 1);
    item->update();
    ASSERT_TRUE(Rendered(rendered, 2));
    EXPECT_EQ(zoom.count(), 1);
    m_record->zoomLevel = 7;
    item->update();
    ASSERT_TRUE(Rendered(rendered, 3));
    EXPECT_EQ(zoom.count(), 2);
    EXPECT_EQ(tilt.count(), 1);
}

TEST_F(MapViewItemTest, AStillMapRendersNothing)
{
    MapView* item = Show();
    QSignalSpy rendered(item, &MapView::mapRendered);
    ASSERT_TRUE(Rendered(rendered));
    const int renders = m_record->renders;
    qortest::SpinUntil([] { return false; }, 1000);
    EXPECT_EQ(m_record->renders, renders);
}

TEST_F(MapViewItemTest, TheSameMipmapAsksForAFrameButMakesNoNewFramebuffer)
{
    MapView* item = Show();
    QSignalSpy rendered(item, &MapView::mapRendered);
    QSignalSpy mipmap(item, &MapView::mipmapChanged);
    ASSERT_TRUE(Rendered(rendered));
    const size_t framebuffers = m_record->resizes.size();
    item->setMipmap(true);
    ASSERT_TRUE(Rendered(rendered, 2));
    EXPECT_EQ(mipmap.count(), 1);
    EXPECT_EQ(m_record->resizes.size(), framebuffers);
    item->setMipmap(false);
    ASSERT_TRUE(Rendered(rendered, 3));
    EXPECT_EQ(mipmap.count(), 2);
    EXPECT_EQ(m_record->resizes.size(), framebuffers + 1);
}

TEST_F(MapViewItemTest, DisplayParametersResetTheContextOnlyWhenTheyChange)
{
    MapView item;
    QSignalSpy density(&item, &MapView::pixelDensityChanged);
    QSignalSpy ratio(&item, &MapView::pixelRatioChanged);
    QSignalSpy type(&item, &MapView::displayTypeChanged);
    QSignalSpy font(&item, &MapView::fontScaleFactorChanged);
    const int before = m_record->resetContexts;
    item.setPixelDensity(96.0000000000001);
    item.setPixelDensity(96.0);
    item.setPixelRatio(1.0);
    item.setPixelRatio(1.5);
    item.setDisplayType(MapView::LcdDisplayV);
    item.setDisplayType(MapView::LcdDisplayV);
    item.setFontScaleFactor(1.0000000000001);
    EXPECT_EQ(density.count(), 1);
    EXPECT_EQ(ratio.count(), 1);
    EXPECT_EQ(type.count(), 1);
    EXPECT_EQ(font.count(), 0);
    EXPECT_EQ(m_record->resetContexts - before, 3);
    item.setFontScaleFactor(1.25);
    EXPECT_EQ(font.count(), 1);
    EXPECT_EQ(m_record->resetContexts - before, 4);
    EXPECT_EQ(item.serviceData()->getDpi(), 96);
    EXPECT_EQ(item.serviceData()->getDisplayType(), 2);
    EXPECT_FLOAT_EQ(item.serviceData()->getTextureScaleFactor(), 1.5f);
    const qor::FontModifiers modifiers = item.serviceData()->getFontModifiers();
    EXPECT_FLOAT_EQ(modifiers.factor, 1.25f);
    EXPECT_TRUE(modifiers.bold);
}

TEST_F(MapViewItemTest, AWindowSetsRatioAndDensityTimesRatio)
{
    const int before = m_record->resetContexts;
    MapView* item = Show();
    QSignalSpy rendered(item, &MapView::mapRendered);
    ASSERT_TRUE(Rendered(rendered));
    const double ratio = m_view->effectiveDevicePixelRatio();
    EXPECT_DOUBLE_EQ(item->pixelRatio(), ratio);
    EXPECT_DOUBLE_EQ(item->pixelDensity(), m_view->screen()->physicalDotsPerInch() * ratio);
    // The ratio of 1 is unchanged; only the density resets the context.
    EXPECT_EQ(m_record->resetContexts - before, ratio == 1.0 ? 1 : 2);
}

// The engine draws as GL does, its picture's top in the framebuffer's last rows; the item's mirroring shows
// them at the top.
TEST_F(MapViewItemTest, TheTopOfTheEnginePictureShowsAtTheTop)
{
    MapView* item = Show();
    QSignalSpy rendered(item, &MapView::mapRendered);
    ASSERT_TRUE(Rendered(rendered));
    QImage image;
    ASSERT_TRUE(qortest::SpinUntil([&] {
        image = m_view->grabWindow();
        return !image.isNull() && image.pixelColor(400, 100) == QColor(255, 0, 0);
    })) << "top "
        << image.pixelColor(400, 100).name().toStdString() << " bottom "
        << image.pixelColor(400, 500).name().toStdString() << " size " << image.width() << "x" << image.height();
    const QSize size = image.size();
    EXPECT_EQ(image.pixelColor(size.width() / 2, size.height() * 3 / 4), QColor(0, 0, 255));
}

TEST_F(MapViewItemTest, ARendererAfterAnEarlierOnePutsTheViewBackOnItsScreen)
{
    MapView* item = Show();
    QSignalSpy rendered(item, &MapView::mapRendered);
    ASSERT_TRUE(Rendered(rendered));
    // Out of the window: the renderer goes and takes the view off the screen.
    item->setParentItem(nullptr);
    ASSERT_TRUE(qortest::SpinUntil([this] { return m_record->detaches == 1; }));
    item->setParentItem(m_view->contentItem());
    ASSERT_TRUE(Rendered(rendered, 2));
    EXPECT_EQ(m_record->attaches, 2);
}

// Under the threaded loop the render thread waits for the lock that the GUI thread holds. The GUI thread runs
// events only until the frame's synchronisation is done: a second one would wait for the render thread, which
// waits for the lock.
TEST_F(MapViewItemTest, NoFrameIsDrawnWhileTheLockIsHeld)
{
    MapView* item = Show();
    QSignalSpy rendered(item, &MapView::mapRendered);
    ASSERT_TRUE(Rendered(rendered));
    if (m_record->renderThreadCalls == 0)
        GTEST_SKIP() << "the render loop draws on the GUI thread";
    const int renders = m_record->renders;
    std::atomic<bool> synchronised{false};
    QObject::connect(
        m_view.get(), &QQuickWindow::afterSynchronizing, m_view.get(), [&synchronised] { synchronised = true; },
        Qt::DirectConnection);
    // Another thread holds the lock and looks at the count while it does: the GUI thread must stay
    // free to serve the render loop, whose exposures and synchronisations wait for the render
    // thread, which waits for the lock.
    std::atomic<bool> held{false}, done{false};
    int rendersWhileHeld = -1;
    std::thread holder([&] {
        Qorvane::ServicesManagerLocker locker;
        held = true;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!synchronised.load() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        rendersWhileHeld = m_record->renders;
        done = true;
    });
    while (!held.load())
        std::this_thread::yield();
    item->update();
    const bool finished = qortest::SpinUntil([&done] { return done.load(); }, 15000);
    holder.join();
    ASSERT_TRUE(finished);
    EXPECT_EQ(rendersWhileHeld, renders);
    // A frame the render thread had begun (new tiles ask for frames too) waits for the lock as well,
    // and the requested frame synchronises only after it: both come once the lock is free.
    EXPECT_TRUE(qortest::SpinUntil([&synchronised] { return synchronised.load(); }, 15000));
    ASSERT_TRUE(Rendered(rendered, 2));
    EXPECT_GE(m_record->renders, renders + 1);
}

// The first selected route goes with routeSelected, before cursorSelectionUpdated; without a route only the
// latter comes.
TEST_F(MapViewItemTest, ASelectionAnnouncesItsFirstRouteBeforeTheSelection)
{
    MapView item;
    ASSERT_NE(m_record->view, nullptr);
    std::vector<std::string> order;
    int routeId = -1;
    QObject::connect(&item, &MapView::routeSelected, [&](const Qorvane::Route& route) {
        order.push_back("route");
        const auto* held = static_cast<const qortest::FakeRoute*>(route.toXqRoute().getConst());
        routeId = held ? held->m_Id : -2;
    });
    QObject::connect(&item, &MapView::cursorSelectionUpdated, [&] { order.push_back("selection"); });

    m_record->view->SelectionUpdated();
    EXPECT_EQ(order, (std::vector<std::string>{"selection"}));

    qorImpl::CObjListImpl<qor::IRoute, qortest::FakeRoute, qor::Route> routes;
    qortest::FakeRoute first(7), second(8);
    routes.AppendItem(first);
    routes.AppendItem(second);
    m_record->view->m_routes = &routes;
    order.clear();
    m_record->view->SelectionUpdated();
    m_record->view->m_routes = nullptr;
    EXPECT_EQ(order, (std::vector<std::string>{"route", "selection"}));
    EXPECT_EQ(routeId, 7);
}

class MapViewWithoutViewTest : public MapViewItemTest {
protected:
    bool refuseView() const override { return true; }
};

TEST_F(MapViewWithoutViewTest, DrawsNothingAndCallsNothing)
{
    MapView* item = Show();
    ASSERT_EQ(item->serviceData()->mapView(), nullptr);
    qortest::SpinUntil([] { return false; }, 500);
    item->setMipmap(false);
    item->update();
    qortest::SpinUntil([] { return false; }, 300);
    EXPECT_EQ(m_record->renders, 0);
    EXPECT_TRUE(m_record->resizes.empty());
    EXPECT_EQ(m_record->attaches, 0);
}

// The renderer outlives the item and goes on the render thread; the engine objects still go on the GUI
// thread.
TEST_F(MapViewItemTest, TheLastReferenceFreesTheEngineObjectsOnTheGuiThread)
{
    MapView* item = Show();
    QSignalSpy rendered(item, &MapView::mapRendered);
    ASSERT_TRUE(Rendered(rendered));
    delete item;
    m_item = nullptr;
    m_view->update();
    qortest::SpinUntil([this] { return m_record->releases >= 2; });
    m_view.reset();
    qortest::SpinUntil([this] { return m_record->releases >= 2; });
    EXPECT_EQ(m_record->releases, 2);
    EXPECT_EQ(m_record->releasesOffGui, 0);
    EXPECT_EQ(m_record->detaches >= 1, true);
}

} // namespace mapview_test
} // namespace
