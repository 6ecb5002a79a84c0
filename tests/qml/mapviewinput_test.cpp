// The map item's mouse, wheel and touch input, sent as Qt events through its window with time stamps set
// here: over the recording screen (what reaches the engine, in order, and the tap's cursor move), in a QML
// scene with a MouseArea below, and over the engine's own SDK (a drag pans the map, a wheel notch zooms).
#include "support/QmlMapDoubles.h"
#include "support/QmlSdkDataTree.h"
#include "support/SpinEvents.h"
#include <API/Coordinates.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Renderer/FontRenderer.h>
#include <mapservicedata.h>
#include <mapview.h>
#include <xqmanager.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTouchEvent>
#include <QWheelEvent>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {
namespace mapviewinput_test {

using qortest::QmlMapRecord;
using Qorvane::MapView;
using Strings = std::vector<std::string>;

// The item's place in its window: window points are item points plus this.
constexpr double kLeft = 50, kTop = 40;

// The touch screen of every touch event here. Qt Quick makes a pointer device of its own for it on the first
// touch a window delivers and keeps it for good; that one is made here, out of the leak check's sight.
QTouchDevice* TouchScreen()
{
    static QTouchDevice* device = [] {
        QTouchDevice* made = QTest::createTouchDevice();
#if defined(__SANITIZE_ADDRESS__)
        __lsan::ScopedDisabler kept;
#endif
        QQuickWindow window;
        QTouchEvent::TouchPoint point(0);
        point.setState(Qt::TouchPointReleased);
        QTouchEvent touch(QEvent::TouchEnd, made, Qt::NoModifier, Qt::TouchPointReleased, {point});
        QCoreApplication::sendEvent(&window, &touch);
        return made;
    }();
    return device;
}

// The events take item points and are made for the window, as the platform makes them (their position the
// window's), or for the item itself.
QPointF Local(QPointF at, bool forWindow)
{
    return forWindow ? at + QPointF(kLeft, kTop) : at;
}

QMouseEvent MouseEvent(QEvent::Type type, QPointF at, ulong time, bool forWindow = true)
{
    const QPointF window = at + QPointF(kLeft, kTop);
    QMouseEvent event(type, Local(at, forWindow), window, window, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    event.setTimestamp(time);
    return event;
}

QWheelEvent WheelEvent(QPointF at, QPoint angle, bool forWindow = true)
{
    const QPointF window = at + QPointF(kLeft, kTop);
    return QWheelEvent(Local(at, forWindow), window, QPoint(), angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
}

struct Finger {
    int id;
    Qt::TouchPointState state;
    QPointF at; // item point
};

QTouchEvent TouchEvent(QEvent::Type type, const std::vector<Finger>& fingers, ulong time, bool forWindow = true)
{
    QList<QTouchEvent::TouchPoint> points;
    Qt::TouchPointStates states;
    for (const Finger& f : fingers) {
        QTouchEvent::TouchPoint point(f.id);
        const QPointF window = f.at + QPointF(kLeft, kTop);
        point.setState(f.state);
        point.setPos(Local(f.at, forWindow));
        point.setScenePos(window);
        point.setScreenPos(window);
        points << point;
        states |= f.state;
    }
    QTouchEvent event(type, TouchScreen(), Qt::NoModifier, states, points);
    event.setTimestamp(time);
    return event;
}

// A map item over the recording doubles at (kLeft, kTop) in a window of its own; every cursor move it
// announces goes into the screen's input record as "cursor".
class MapViewInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qRegisterMetaType<MapView::TilesInViewStatus>("TilesInViewStatus");
        qRegisterMetaType<MapView::CameraTransitionStatus>("CameraTransitionStatus");
        m_record = std::make_shared<QmlMapRecord>();
        qortest::UseQmlMapDoubles(m_record);
    }
    void TearDown() override
    {
        delete m_item;
        m_item = nullptr;
        m_view.reset();
        QCoreApplication::processEvents();
        qortest::QmlSdk().m_ProduceScreen = nullptr;
        qortest::QmlSdk().m_ProduceMapView = nullptr;
    }
    MapView* Show()
    {
        m_view = std::make_unique<QQuickView>();
        m_item = new MapView();
        m_item->setParentItem(m_view->contentItem());
        m_item->setPosition(QPointF(kLeft, kTop));
        m_item->setSize(QSizeF(301, 200));
        QObject::connect(m_item, &MapView::cursorPositionChanged, [this] { m_record->Input("cursor"); });
        m_view->resize(400, 300);
        m_view->show();
        QSignalSpy rendered(m_item, &MapView::mapRendered);
        EXPECT_TRUE(qortest::SpinUntil([&] { return rendered.count() > 0; }));
        return m_item;
    }
    // Sent to the window, which delivers it to the item under the point or to the grabber; whether the
    // window left it accepted.
    template <class Event> bool ToWindow(Event event)
    {
        QCoreApplication::sendEvent(m_view.get(), &event);
        return event.isAccepted();
    }
    Strings Inputs()
    {
        std::lock_guard<std::mutex> lock(m_record->mutex);
        return m_record->inputs;
    }
    std::shared_ptr<QmlMapRecord> m_record;
    std::unique_ptr<QQuickView> m_view;
    MapView* m_item = nullptr;
};

// The mouse is pointer -231, its item positions rounded half away from zero (a drag goes on outside the
// item). The tap is the release's time stamp less the press's, unsigned, under 250 ms.
TEST_F(MapViewInputTest, MousePressMoveAndReleaseReachTheScreenAndAQuickReleaseMovesTheCursorFirst)
{
    struct Case {
        const char* name;
        ulong press, release;
        bool tap;
    };
    const Case cases[] = {
        {"249 ms", 1000, 1249, true},
        {"250 ms", 1000, 1250, false},
        {"at once", 7000, 7000, true},
        {"stamped before the press", 1000, 999, false},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_record->inputs.clear();
        ToWindow(MouseEvent(QEvent::MouseButtonPress, {10.5, 20.4}, c.press));
        ToWindow(MouseEvent(QEvent::MouseMove, {-10.5, 30.5}, c.press + 1));
        ToWindow(MouseEvent(QEvent::MouseButtonRelease, {-10.5, 30.5}, c.release));
        Strings expected{"down -231 11 20", "move -231 -11 31"};
        if (c.tap)
            expected.push_back("cursor");
        expected.push_back("up -231 -11 31");
        EXPECT_EQ(Inputs(), expected);
    }
}

TEST_F(MapViewInputTest, AWheelStepIsTheLargerComponentOfItsAngleAtTheRoundedPoint)
{
    struct Case {
        QPoint angle;
        const char* expected;
    };
    const Case cases[] = {
        {{0, 120}, "scroll 120 11 20"},
        {{0, -120}, "scroll -120 11 20"},
        {{-240, 120}, "scroll -240 11 20"},
        // A tie goes to the vertical.
        {{120, -120}, "scroll -120 11 20"},
    };
    Show();
    for (const Case& c : cases) {
        m_record->inputs.clear();
        ToWindow(WheelEvent({10.5, 20.4}, c.angle));
        EXPECT_EQ(Inputs(), Strings{c.expected}) << c.angle.x() << ", " << c.angle.y();
    }
}

// Touch positions are truncated and carry the points' ids; a stationary point sends nothing; only a
// one-finger touch is a tap, however quick a second finger is.
TEST_F(MapViewInputTest, TouchPointsReachTheScreenAndOnlyAQuickOneFingerTouchMovesTheCursor)
{
    struct Step {
        QEvent::Type type;
        std::vector<Finger> fingers;
        ulong time;
        Strings sent;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const auto P = Qt::TouchPointPressed, M = Qt::TouchPointMoved, S = Qt::TouchPointStationary,
               R = Qt::TouchPointReleased;
    const auto B = QEvent::TouchBegin, U = QEvent::TouchUpdate, E = QEvent::TouchEnd;
    const Case cases[] = {
        {"one finger, 249 ms",
         {{B, {{3, P, {10.9, 20.9}}}, 1000, {"down 3 10 20"}},
          {U, {{3, M, {15.9, 25.2}}}, 1100, {"move 3 15 25"}},
          {E, {{3, R, {15.9, 25.2}}}, 1249, {"cursor", "up 3 15 25"}}}},
        {"one finger, 250 ms",
         {{B, {{3, P, {10.9, 20.9}}}, 1000, {"down 3 10 20"}}, {E, {{3, R, {10.9, 20.9}}}, 1250, {"up 3 10 20"}}}},
        {"two fingers lifted one after the other",
         {{B, {{3, P, {10.9, 20.9}}}, 1000, {"down 3 10 20"}},
          {U, {{3, S, {10.9, 20.9}}, {4, P, {30.2, 40.7}}}, 1010, {"down 4 30 40"}},
          {U, {{3, M, {12.5, 22.5}}, {4, S, {30.2, 40.7}}}, 1020, {"move 3 12 22"}},
          {U, {{3, R, {12.5, 22.5}}, {4, S, {30.2, 40.7}}}, 1030, {"up 3 12 22"}},
          {E, {{4, R, {30.2, 40.7}}}, 1040, {"up 4 30 40"}}}},
        {"two fingers lifted together",
         {{B, {{5, P, {1.5, 2.5}}, {6, P, {100.99, 50.01}}}, 1000, {"down 5 1 2", "down 6 100 50"}},
          {E, {{5, R, {1.5, 2.5}}, {6, R, {100.99, 50.01}}}, 1040, {"up 5 1 2", "up 6 100 50"}}}},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_record->inputs.clear();
        Strings expected;
        for (const Step& step : c.steps) {
            ToWindow(TouchEvent(step.type, step.fingers, step.time));
            expected.insert(expected.end(), step.sent.begin(), step.sent.end());
            // The window holds a touch update back until its next frame.
            qortest::SpinUntil([&] { return Inputs().size() >= expected.size(); }, 2000);
            EXPECT_EQ(Inputs(), expected) << "after the event at " << step.time;
        }
    }
}

// Straight to the item: with gestures off every kind of event is left as the base item leaves it, and the
// screen hears nothing; with them on each is accepted.
TEST_F(MapViewInputTest, WithGesturesOffTheEventsStayUnacceptedAndTheScreenHearsNothing)
{
    MapView* item = Show();
    QSignalSpy changed(item, &MapView::gesturesEnabledChanged);
    for (const bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "on" : "off");
        item->setGesturesEnabled(enabled);
        m_record->inputs.clear();
        const auto delivered = [&](QEvent&& event) {
            // Set the other way, so that neither answer is the event's default.
            event.setAccepted(!enabled);
            QCoreApplication::sendEvent(item, &event);
            return event.isAccepted();
        };
        EXPECT_EQ(delivered(MouseEvent(QEvent::MouseButtonPress, {5, 5}, 0, false)), enabled);
        EXPECT_EQ(delivered(MouseEvent(QEvent::MouseMove, {6, 6}, 300, false)), enabled);
        EXPECT_EQ(delivered(MouseEvent(QEvent::MouseButtonRelease, {6, 6}, 600, false)), enabled);
        EXPECT_EQ(delivered(WheelEvent({5, 5}, {0, 120}, false)), enabled);
        EXPECT_EQ(delivered(TouchEvent(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {5, 5}}}, 900, false)),
                  enabled);
        EXPECT_EQ(delivered(TouchEvent(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, {5, 5}}}, 1200, false)),
                  enabled);
        EXPECT_EQ(Inputs().size(), enabled ? 6u : 0u);
    }
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toBool(), false);
    item->setGesturesEnabled(true);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(MapViewInputTest, AutoFocusGivesTheItemFocusOnAPressOrATouch)
{
    struct Case {
        const char* name;
        bool autoFocus, gestures, touch;
    };
    const Case cases[] = {
        {"mouse, off", false, true, false},
        {"mouse, on", true, true, false},
        {"touch, on", true, true, true},
        {"touch, off", false, true, true},
        // Focus comes before the gestures' test.
        {"mouse, on, gestures off", true, false, false},
    };
    MapView* item = Show();
    // Active focus needs an active window.
    m_view->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
    QSignalSpy changed(item, &MapView::autoFocusChanged);
    ulong time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        item->setFocus(false);
        item->setAutoFocus(c.autoFocus);
        item->setGesturesEnabled(c.gestures);
        ASSERT_FALSE(item->hasActiveFocus());
        if (c.touch) {
            ToWindow(TouchEvent(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {5, 5}}}, time += 1000));
            ToWindow(TouchEvent(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, {5, 5}}}, time += 1000));
        } else {
            ToWindow(MouseEvent(QEvent::MouseButtonPress, {5, 5}, time += 1000));
            ToWindow(MouseEvent(QEvent::MouseButtonRelease, {5, 5}, time += 1000));
        }
        EXPECT_EQ(item->hasActiveFocus(), c.autoFocus);
    }
    EXPECT_EQ(changed.count(), 3);
}

// Another thread holds the global lock for a while: the engine hears the event only once it let go.
TEST_F(MapViewInputTest, TheScreenHearsTheEventsUnderTheGlobalLock)
{
    Show();
    for (const bool wheel : {false, true}) {
        SCOPED_TRACE(wheel ? "wheel" : "press");
        std::atomic<bool> holding{false}, released{false};
        std::vector<bool> afterRelease;
        m_record->onInput = [&] { afterRelease.push_back(released.load()); };
        std::thread holder([&] {
            Qorvane::ServicesManagerLocker locker;
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            released = true;
        });
        while (!holding)
            std::this_thread::yield();
        if (wheel)
            ToWindow(WheelEvent({5, 5}, {0, 120}));
        else
            ToWindow(MouseEvent(QEvent::MouseButtonPress, {5, 5}, 1000));
        holder.join();
        m_record->onInput = nullptr;
        EXPECT_EQ(afterRelease, std::vector<bool>{true});
        ToWindow(MouseEvent(QEvent::MouseButtonRelease, {5, 5}, 5000));
    }
}

// A QML scene: a MouseArea under the map. With the map's gestures off the mouse, the wheel and a touch
// (as the mouse press Qt Quick makes of it) reach the MouseArea; with them on the map takes them.
TEST_F(MapViewInputTest, WithGesturesOffAMouseAreaBelowGetsTheEvents)
{
    static const int registered = qmlRegisterType<MapView>("QorInputTest", 1, 0, "MapView");
    (void)registered;
    m_view = std::make_unique<QQuickView>();
    QQmlComponent component(m_view->engine());
    component.setData("import QtQuick 2.15\n"
                      "import QorInputTest 1.0\n"
                      "Item {\n"
                      "  width: 400; height: 300\n"
                      "  property int presses: 0; property int releases: 0; property int wheels: 0\n"
                      "  MouseArea { anchors.fill: parent\n"
                      "    onPressed: presses++; onReleased: releases++; onWheel: wheels++ }\n"
                      "  MapView { objectName: \"map\"; x: 50; y: 40; width: 301; height: 200;\n"
                      "    gesturesEnabled: false }\n"
                      "}\n",
                      QUrl());
    QObject* root = component.create();
    ASSERT_NE(root, nullptr) << component.errorString().toStdString();
    m_view->setContent(QUrl(), &component, root);
    auto* map = root->findChild<MapView*>(QStringLiteral("map"));
    ASSERT_NE(map, nullptr);
    m_view->show();
    QSignalSpy rendered(map, &MapView::mapRendered);
    ASSERT_TRUE(qortest::SpinUntil([&] { return rendered.count() > 0; }));
    ASSERT_FALSE(map->gesturesEnabled());

    ToWindow(MouseEvent(QEvent::MouseButtonPress, {10, 10}, 1000));
    ToWindow(MouseEvent(QEvent::MouseButtonRelease, {10, 10}, 2000));
    ToWindow(WheelEvent({10, 10}, {0, 120}));
    ToWindow(TouchEvent(QEvent::TouchBegin, {{1, Qt::TouchPointPressed, {10, 10}}}, 3000));
    ToWindow(TouchEvent(QEvent::TouchEnd, {{1, Qt::TouchPointReleased, {10, 10}}}, 4000));
    EXPECT_EQ(root->property("presses").toInt(), 2);
    EXPECT_EQ(root->property("releases").toInt(), 2);
    EXPECT_EQ(root->property("wheels").toInt(), 1);
    EXPECT_EQ(Inputs(), Strings{});

    map->setGesturesEnabled(true);
    ToWindow(MouseEvent(QEvent::MouseButtonPress, {10, 10}, 5000));
    ToWindow(MouseEvent(QEvent::MouseButtonRelease, {10, 10}, 6000));
    ToWindow(WheelEvent({10, 10}, {0, 120}));
    EXPECT_EQ(root->property("presses").toInt(), 2);
    EXPECT_EQ(root->property("wheels").toInt(), 1);
    EXPECT_EQ(Inputs(), (Strings{"down -231 10 10", "up -231 10 10", "scroll 120 10 10"}));
}

// --- over the engine's own SDK, in a child process each (the SDK is made once a process) ---

// The WGS84 point under the item's centre, by the engine's own transform.
bool CentreOf(MapView& item, double& lat, double& lon)
{
    Qorvane::ServicesManagerLocker locker;
    qor::IMapView* view = item.serviceData()->mapView();
    qorImpl::CCoordinates at;
    if (!view || view->TransformScreenToWgs(at, {int(item.width() / 2), int(item.height() / 2)}) != 0)
        return false;
    lat = at.GetLatitude();
    lon = at.GetLongitude();
    return true;
}

bool IsMoving(MapView& item)
{
    Qorvane::ServicesManagerLocker locker;
    qor::IMapView* view = item.serviceData()->mapView();
    return view && view->IsAnimationInProgress();
}

// The degrees of longitude across the item's middle row: zooming in narrows it, by less than a whole
// level too.
double Span(MapView& item)
{
    Qorvane::ServicesManagerLocker locker;
    qor::IMapView* view = item.serviceData()->mapView();
    qorImpl::CCoordinates west, east;
    const int y = int(item.height() / 2);
    if (!view || view->TransformScreenToWgs(west, {0, y}) != 0 ||
        view->TransformScreenToWgs(east, {int(item.width()) - 1, y}) != 0)
        return -1.0;
    return east.GetLongitude() - west.GetLongitude();
}

// The map in a window; a drag right and down shows what lies west and north of the centre, a wheel notch
// away from the user zooms in once the frame after it is drawn, and taps move the cursor. Exits 0 when all
// hold.
void DragAndWheel()
{
    qortest::UseSdkDataTreeForQml();
    qortest::ScopedMapListStorage storage;
    renderer::CFontRenderer::SetInitCallback([](pz::FontRenderer&) { return true; });
    std::string failure;
    {
        QQuickView view;
        auto* item = new MapView();
        item->setParentItem(view.contentItem());
        item->setSize(QSizeF(320, 240));
        int frames = 0;
        QObject::connect(item, &MapView::mapRendered, [&frames] { ++frames; });
        view.resize(320, 240);
        view.show();
        if (!qortest::SpinUntil([&frames] { return frames > 0; }, 20000))
            failure += " no first frame;";
        // Straight above a point at a middle zoom level, which leaves room to zoom in; then at rest.
        {
            Qorvane::ServicesManagerLocker locker;
            qor::IMapView* engineView = item->serviceData()->mapView();
            const double heading = 0.0, pitch = 0.0;
            if (!engineView ||
                engineView->CenterOnCoordinates(qorImpl::CCoordinates(25.02, 14.99, 0), &heading, &pitch, 49,
                                                qor::XyType<int>{0, 0}, qor::EAnimation(0),
                                                qor::Listener<qor::IProgressListener>(), 0) != 0)
                failure += " the camera was not placed;";
        }
        const int placed = frames;
        qortest::SpinUntil([&] { return frames > placed; }, 5000);
        qortest::SpinUntil([] { return false; }, 300);
        double lat0 = 0, lon0 = 0;
        if (!CentreOf(*item, lat0, lon0))
            failure += " no centre before the drag;";
        const auto send = [&view](QEvent::Type type, QPointF at, ulong time) {
            QMouseEvent event(type, at, at, at, Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            event.setTimestamp(time);
            QCoreApplication::sendEvent(&view, &event);
        };
        // Slow steps, so that the engine sees a drag and not a fling; the release is long after the press.
        send(QEvent::MouseButtonPress, {160, 120}, 10000);
        for (int i = 1; i <= 10; ++i) {
            send(QEvent::MouseMove, {160.0 + 8 * i, 120.0 + 6 * i}, 10000 + 40 * i);
            qortest::SpinUntil([] { return false; }, 20);
        }
        send(QEvent::MouseButtonRelease, {240, 180}, 11000);
        double lat1 = lat0, lon1 = lon0;
        const bool moved = qortest::SpinUntil(
            [&] { return CentreOf(*item, lat1, lon1) && lon1 < lon0 - 1e-9 && lat1 > lat0 + 1e-9; }, 30000);
        std::fprintf(stderr, "centre (%.7f, %.7f) -> (%.7f, %.7f)\n", lat0, lon0, lat1, lon1);
        if (!moved)
            failure += " the drag did not move the centre west and north;";
        // The release may leave the camera gliding on: the wheel goes to a camera at rest, seen still over a
        // few frames asked for here (a slow build draws them late).
        const auto drawFrames = [&](int count) {
            const int seen = frames;
            return qortest::SpinUntil(
                [&] {
                    item->update();
                    return frames >= seen + count;
                },
                5000);
        };
        const bool rested = qortest::SpinUntil(
            [&] {
                double lat = 0, lon = 0, latLater = 0, lonLater = 0;
                return !IsMoving(*item) && CentreOf(*item, lat, lon) && drawFrames(3) && !IsMoving(*item) &&
                       CentreOf(*item, latLater, lonLater) && latLater == lat && lonLater == lon;
            },
            30000);
        if (!rested)
            failure += " the camera did not come to rest after the drag;";

        // The engine's wheel zoom grows with every frame drawn while it runs (its speed zoom adds a step per
        // frame), so a notch reaches a whole level only where frames come often: the item's zoomLevel is
        // checked not to fall, the span across the map to narrow.
        const double span0 = Span(*item);
        const int level0 = item->zoomLevel();
        const int framesBefore = frames;
        QWheelEvent wheel(QPointF(160, 120), QPointF(160, 120), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&view, &wheel);
        const bool zoomed = qortest::SpinUntil(
            [&] {
                const double span = Span(*item);
                return frames > framesBefore && span > 0 && span < span0 * (1 - 1e-6) && item->zoomLevel() >= level0;
            },
            30000);
        std::fprintf(stderr, "span %.7f -> %.7f degrees, level %d -> %d, %d frames\n", span0, Span(*item), level0,
                     item->zoomLevel(), frames - framesBefore);
        if (!zoomed)
            failure += " the wheel notch did not zoom in after a frame;";

        // Taps put the engine's cursor at their point: the mouse's rounded, a finger's too (only the pointer
        // events truncate it).
        send(QEvent::MouseButtonPress, {100.6, 50.4}, 20000);
        send(QEvent::MouseButtonRelease, {100.6, 50.4}, 20100);
        const QPoint mouseCursor = item->cursorPosition();
        QTouchEvent::TouchPoint finger(1);
        finger.setState(Qt::TouchPointPressed);
        finger.setPos({30.9, 40.9});
        finger.setScenePos({30.9, 40.9});
        finger.setScreenPos({30.9, 40.9});
        QTouchEvent begin(QEvent::TouchBegin, TouchScreen(), Qt::NoModifier, Qt::TouchPointPressed, {finger});
        begin.setTimestamp(30000);
        QCoreApplication::sendEvent(&view, &begin);
        finger.setState(Qt::TouchPointReleased);
        QTouchEvent end(QEvent::TouchEnd, TouchScreen(), Qt::NoModifier, Qt::TouchPointReleased, {finger});
        end.setTimestamp(30100);
        QCoreApplication::sendEvent(&view, &end);
        const QPoint touchCursor = item->cursorPosition();
        std::fprintf(stderr, "cursor after the click (%d, %d), after the touch (%d, %d)\n", mouseCursor.x(),
                     mouseCursor.y(), touchCursor.x(), touchCursor.y());
        if (mouseCursor != QPoint(101, 50) || touchCursor != QPoint(31, 41))
            failure += " a tap did not put the cursor at its rounded point;";
        delete item;
    }
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::exit(failure.empty() ? 0 : 1);
}

TEST(MapViewInputSdkDeathTest, ADragPansTheMapAndAWheelNotchZoomsIt)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "no GL without a display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(DragAndWheel(), ::testing::ExitedWithCode(0), "");
}

} // namespace mapviewinput_test
} // namespace
