/*
 * Checks how MapView turns camera requests (zoom, angles, following, centring, gestures, cursor,
 * anchor, conversions) into engine calls, and which signals it sends for them. A fixture builds
 * the item over doubles that share one record: tests set the engine's state there, act on the
 * item, and compare the call texts added since a mark, while signal spies count the announcements.
 * Rendered() plays the engine's end of frame, when the item compares its cached values with the
 * record, so tests often run one before making a spy to settle those caches. Two derived fixtures
 * repeat the work with no engine view and through a script engine. Others check that signals come
 * after the global lock is released.
 */
#include "support/QmlMapDoubles.h"
#include "support/SpinEvents.h"
#include <coordinates.h>
#include <geographicarea.h>
#include <mapservicedata.h>
#include <mapview.h>
#include <xqmanager.h>

#include <API/Error.h>
#include <Platform/Utils/Platform.h>

#include <QGuiApplication>
#include <QImage>
#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace mapviewcamera_test {

using qortest::QmlMapRecord;
using Qorvane::MapView;
using Strings = std::vector<std::string>;

// The calls a check makes, after the ones before it.
class CallMark {
public:
    // Only the length of the call list is kept, so the list may grow after this but must not be
    // cleared or shortened, or since() would start past its end.
    explicit CallMark(QmlMapRecord& record) : m_record(record), m_from(record.calls.size()) { }
    // Returns a copy, so a result stays as it was when more calls follow. It is empty when nothing
    // was called, which is how tests prove that a slot stayed silent.
    Strings since() const { return Strings(m_record.calls.begin() + static_cast<long>(m_from), m_record.calls.end()); }

private:
    QmlMapRecord& m_record;
    size_t m_from;
};

// A map item of 301 x 200 over the recording doubles, in no window: its engine calls run on this thread.
class MapViewCameraTest : public ::testing::Test {
protected:
    // The doubles are installed before the item is built, so whatever view it asks for comes from
    // them. refuseView() is virtual and can be asked here because SetUp runs on the finished
    // object; a call from the fixture's constructor would not reach the derived override.
    void SetUp() override
    {
        // The API values the item hands out (points, route lists) allocate from the platform, which the test
        // SDK does not start; it stays up, as under an engine.
        if (!pz::Platform::GetPlatformDataPtr())
            pz::Platform::Initialize(false);
        qRegisterMetaType<MapView::TilesInViewStatus>("TilesInViewStatus");
        qRegisterMetaType<MapView::CameraTransitionStatus>("CameraTransitionStatus");
        m_record = std::make_shared<QmlMapRecord>();
        qortest::UseQmlMapDoubles(m_record, refuseView());
        m_item = std::make_unique<MapView>();
        // The odd width is deliberate in its effect: half of 301 is 150.5, which rounds to 151 and
        // truncates to 150, so a call text shows which of the two a slot does.
        m_item->setSize(QSizeF(301, 200));
        // Slots that fall back to the cursor show this point as 40,30 in their call texts.
        m_record->cursor = {40, 30};
        // The last result is static state shared by the tests in the process, so it is cleared
        // before each one.
        qor::RecordResult(0);
    }
    void TearDown() override
    {
        // The item goes first, while the record and the factories are still in place. Pending
        // events are then delivered, and the factories are cleared last so that they do not reach
        // into the next test.
        m_item.reset();
        QCoreApplication::processEvents();
        qortest::QmlSdk().m_ProduceScreen = nullptr;
        qortest::QmlSdk().m_ProduceMapView = nullptr;
    }
    virtual bool refuseView() const { return false; }
    // The engine reports a frame, as it does at the end of one.
    void Rendered() { m_record->view->Rendered(); }
    int LastResult() const { return qor::TypedApiError<int>::apiError; }

    std::shared_ptr<QmlMapRecord> m_record;
    std::unique_ptr<MapView> m_item;
};

TEST_F(MapViewCameraTest, ItemPointsBecomeEnginePointsAboutTheCentre)
{
    struct Case {
        QPointF in;
        int x, y;
    };
    const Case cases[] = {
        {{-1, -1}, 151, 100}, {{10.5, -3}, 11, 100}, {{-2.5, 7.5}, 151, 8}, {{0.49, 199.5}, 0, 200},
    };
    for (const Case& c : cases) {
        const qor::XyType<int> point = m_item->toXqPoint(c.in);
        EXPECT_EQ(qortest::PointText(point), qortest::PointText({c.x, c.y})) << c.in.x() << "," << c.in.y();
    }
    struct RectCase {
        QRect in;
        qor::RectType<int> out;
    };
    // A rectangle with no width or a negative height loses its origin as well: (5, 6, 0, 10)
    // becomes four zeros, not 5, 6, 0, 0. Only a rectangle with a real area passes through
    // unchanged.
    const RectCase rects[] = {
        {QRect(5, 6, 0, 10), {0, 0, 0, 0}},
        {QRect(5, 6, 10, -2), {0, 0, 0, 0}},
        {QRect(), {0, 0, 0, 0}},
        {QRect(5, 6, 10, 20), {5, 6, 10, 20}},
    };
    for (const RectCase& c : rects) {
        const qor::RectType<int> rect = MapView::toXqRect(c.in);
        EXPECT_EQ(std::vector<int>({rect.x, rect.y, rect.width, rect.height}),
                  std::vector<int>({c.out.x, c.out.y, c.out.width, c.out.height}));
    }
}

TEST_F(MapViewCameraTest, SetZoomLevelZoomsAboutThePositionOrTheCursorOrSetsTheFollowingLevel)
{
    struct Case {
        const char* name;
        bool following;
        int level, duration;
        QPointF pos;
        Strings calls;
        int emitted;
    };
    // The record starts at level 3, so a request for 3 makes no call and no signal, whether
    // following or not. Otherwise a negative coordinate is taken from the cursor axis by axis:
    // (-1, 20) gives 40,20. While following, the point is not used and the level goes to the
    // following call.
    const Case cases[] = {
        {"the current level", false, 3, 0, {-1, -1}, {}, 0},
        {"about the cursor", false, 12, 0, {-1, -1}, {"SetZoomLevel 40,30 12 0"}, 1},
        {"about a point", false, 12, 300, {10.4, 20.6}, {"SetZoomLevel 10,21 12 300"}, 1},
        {"the cursor's x only", false, 12, 0, {-1, 20}, {"SetZoomLevel 40,20 12 0"}, 1},
        {"following", true, 12, 250, {-1, -1}, {"SetFollowPositionZoomLevel 12 250"}, 1},
        {"following at the current level", true, 3, 250, {-1, -1}, {}, 0},
    };
    for (const Case& c : cases) {
        m_record->following = false;
        m_record->zoomLevel = 3;
        m_record->following = c.following;
        QSignalSpy zoom(m_item.get(), &MapView::zoomLevelChanged);
        CallMark mark(*m_record);
        m_item->setZoomLevel(c.level, c.duration, c.pos);
        EXPECT_EQ(mark.since(), c.calls) << c.name;
        EXPECT_EQ(zoom.count(), c.emitted) << c.name;
    }
    // The cache holds the level set: the frame after it announces nothing new.
    m_record->following = false;
    m_item->setZoomLevel(20);
    // The spy is made after the set, so it counts just what the frame adds.
    QSignalSpy zoom(m_item.get(), &MapView::zoomLevelChanged);
    Rendered();
    EXPECT_EQ(zoom.count(), 0);
}

// Stepping does not compare with the current level: at 98 and at 0 the clamped level is still sent
// and still announced, unlike setZoomLevel with an unchanged level.
TEST_F(MapViewCameraTest, ZoomInAndOutStepOneLevelOrFromTheTrackersFactorWhileFollowing)
{
    qortest::DefaultTrackerDouble tracker;
    // The factor is truncated before the step: 14.7 becomes 14, so zooming in asks for 15 and out
    // for 13. Rounding would give 16 and 14. The record's own level of 5 plays no part while
    // following.
    tracker.zoomFactor = 14.7;
    struct Case {
        const char* name;
        bool in, following, animating;
        int level;
        Strings calls;
    };
    // A running animation is skipped before the plain zoom call but left alone while following, as
    // the "in following" case shows with animating set.
    const Case cases[] = {
        {"in", true, false, false, 5, {"SetZoomLevel 40,30 6 0"}},
        {"in at the maximum", true, false, false, 98, {"SetZoomLevel 40,30 98 0"}},
        {"out", false, false, false, 5, {"SetZoomLevel 40,30 4 0"}},
        {"out at 0", false, false, false, 0, {"SetZoomLevel 40,30 0 0"}},
        {"in while animating", true, false, true, 5, {"SkipAnimation 1", "SetZoomLevel 40,30 6 0"}},
        {"out while animating", false, false, true, 5, {"SkipAnimation 1", "SetZoomLevel 40,30 4 0"}},
        {"in following", true, true, true, 5, {"SetFollowPositionZoomLevel 15 0"}},
        {"out following", false, true, false, 5, {"SetFollowPositionZoomLevel 13 0"}},
    };
    for (const Case& c : cases) {
        m_record->zoomLevel = c.level;
        m_record->following = c.following;
        m_record->animating = c.animating;
        QSignalSpy zoom(m_item.get(), &MapView::zoomLevelChanged);
        CallMark mark(*m_record);
        c.in ? m_item->zoomIn() : m_item->zoomOut();
        EXPECT_EQ(mark.since(), c.calls) << c.name;
        EXPECT_EQ(zoom.count(), 1) << c.name;
        // The level is cached: the frame showing it announces nothing more.
        if (!c.following) {
            Rendered();
            EXPECT_EQ(zoom.count(), 1) << c.name;
        }
    }
    // One question to the tracker for each of the two following cases; the plain steps must not
    // ask it.
    EXPECT_EQ(tracker.asked, 2);
}

TEST_F(MapViewCameraTest, ZoomingWhileFollowingWithoutATrackerCallsNothing)
{
    // No tracker double exists in this test, so there is no factor to step from. The engine is not
    // called and -11 is recorded as the last result, yet the signal is still sent once.
    m_record->following = true;
    QSignalSpy zoom(m_item.get(), &MapView::zoomLevelChanged);
    CallMark mark(*m_record);
    m_item->zoomIn();
    EXPECT_EQ(mark.since(), Strings{});
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(LastResult(), -11);
}

TEST_F(MapViewCameraTest, SlippyZoomComparesFuzzilyAndLeavesTheZoomCacheAlone)
{
    m_record->zoomLevel = 3;
    m_record->slippyZoomLevel = 5.0;
    // Brings the item's caches to level 3 before the spy starts, so the later counts hold only
    // what the setters announce.
    Rendered();
    QSignalSpy zoom(m_item.get(), &MapView::zoomLevelChanged);
    CallMark mark(*m_record);
    // Off by 0.000000000001 from 5.0, which counts as equal, so there is no call and no signal.
    m_item->setSlippyZoomLevel(5.000000000001);
    EXPECT_EQ(zoom.count(), 0);
    m_item->setSlippyZoomLevel(6.5);
    m_item->setSlippyZoomLevel(7.25, 100, QPointF(12.5, -1));
    // Each real change makes one call. The second takes x from its point, 12.5 rounded to 13, and
    // y from the cursor, 30, because its y is negative.
    EXPECT_EQ(mark.since(), (Strings{"SetSlippyZoomLevel 40,30 6.5 0", "SetSlippyZoomLevel 13,30 7.25 100"}));
    // The slippy setter has no signal of its own here: it announces through zoomLevelChanged, once
    // for 6.5 and once for 7.25.
    EXPECT_EQ(zoom.count(), 2);
    EXPECT_DOUBLE_EQ(m_item->slippyZoomLevel(), 7.25);
    // The API level is still 3, as cached: the frame announces nothing.
    Rendered();
    EXPECT_EQ(zoom.count(), 2);
}

TEST_F(MapViewCameraTest, TheViewAngleIsClampedAndTheTiltAngleIsNot)
{
    // The limits come from the engine's preferences: with 10 to 60, a request for 200 is sent as
    // 60 and one for -5 as 10. The angle so close to 30 is dropped as equal to the current one.
    m_record->minViewAngle = 10.0;
    m_record->maxViewAngle = 60.0;
    m_record->viewAngle = 30.0;
    Rendered();
    QSignalSpy angle(m_item.get(), &MapView::viewAngleChanged);
    CallMark mark(*m_record);
    m_item->setViewAngle(30.0000000000001);
    m_item->setViewAngle(200.0);
    m_item->setViewAngle(-5.0);
    EXPECT_EQ(mark.since(), (Strings{"SetViewAngle 60 0", "SetViewAngle 10 0"}));
    EXPECT_EQ(angle.count(), 2);

    // 90 - 10 = 80 goes to the engine, which keeps 60; the item caches what it reads back.
    CallMark tilt(*m_record);
    m_item->setTiltAngle(10.0);
    EXPECT_EQ(tilt.since(), Strings{"SetViewAngle 80 0"});
    // The cache moves from 10 to the 60 read back, which is one more announcement. Caching the 80
    // that was sent would make the next frame see a difference and announce again.
    EXPECT_EQ(angle.count(), 3);
    EXPECT_DOUBLE_EQ(m_item->viewAngle(), 60.0);
    EXPECT_DOUBLE_EQ(m_item->tiltAngle(), 30.0);
    Rendered();
    EXPECT_EQ(angle.count(), 3);
    // The tilt of the current angle: nothing.
    m_item->setTiltAngle(30.0);
    EXPECT_EQ(angle.count(), 3);
}

// An angle that differs from 30 only in the fourteenth decimal is ignored; 45.5 is sent once. The
// signal carries the new angle as its argument, and the frame after it must not repeat it.
TEST_F(MapViewCameraTest, RotationComparesFuzzilyAndAnnouncesTheValue)
{
    m_record->rotationAngle = 30.0;
    Rendered();
    QSignalSpy rotation(m_item.get(), &MapView::rotationAngleChanged);
    CallMark mark(*m_record);
    m_item->setRotationAngle(30.00000000000001);
    m_item->setRotationAngle(45.5);
    EXPECT_EQ(mark.since(), Strings{"SetRotationAngle 45.5"});
    ASSERT_EQ(rotation.count(), 1);
    EXPECT_DOUBLE_EQ(rotation.at(0).at(0).toDouble(), 45.5);
    Rendered();
    EXPECT_EQ(rotation.count(), 1);
}

TEST_F(MapViewCameraTest, FramesReadTheFollowingStateAndTheAnglesOfThePreferences)
{
    Rendered();
    QSignalSpy following(m_item.get(), &MapView::followingPositionChanged);
    QSignalSpy indicator(m_item.get(), &MapView::positionIndicatorVisibilityChanged);
    QSignalSpy angle(m_item.get(), &MapView::viewAngleChanged);
    QSignalSpy rotation(m_item.get(), &MapView::rotationAngleChanged);
    // The record is changed behind the item's back, as when the engine itself moves the camera, so
    // only a frame can reveal it. The second frame sees equal values and must add nothing to any
    // count.
    m_record->following = true;
    m_record->viewAngle = 45.0;
    m_record->rotationAngle = 12.0;
    Rendered();
    Rendered();
    EXPECT_EQ(following.count(), 1);
    // One change of the following state announces the indicator's visibility as well.
    EXPECT_EQ(indicator.count(), 1);
    EXPECT_EQ(angle.count(), 1);
    ASSERT_EQ(rotation.count(), 1);
    EXPECT_DOUBLE_EQ(rotation.at(0).at(0).toDouble(), 12.0);
    EXPECT_TRUE(m_item->isFollowingPosition());
}

TEST_F(MapViewCameraTest, FollowingStartsStopsAndRestores)
{
    // After the animation, 1 here and 0 for None, and the listener come the zoom level and the
    // view angle. Left out, they are passed as -1 and none; the case with 12 and 45.0 shows both
    // filled in.
    const std::string start = "StartFollowingPosition 1 nolistener -1 none -1 tracker nocallback";
    struct Case {
        const char* name;
        bool following, animating;
        std::function<void(MapView&)> act;
        Strings calls;
        int emitted;
    };
    // Starting through the property announces twice and startFollowingPosition() once, though both
    // make the same engine call. Setting the property to the state it already has makes no call
    // and no signal. A running animation is skipped before a stop or a start.
    const Case cases[] = {
        {"start by the property", false, false, [](MapView& m) { m.setFollowingPosition(true); }, {start}, 2},
        {"start while following", true, false, [](MapView& m) { m.setFollowingPosition(true); }, {}, 0},
        {"stop", true, true, [](MapView& m) { m.setFollowingPosition(false); },
         {"SkipAnimation 1", "StopFollowingPosition 1"}, 1},
        {"stop while not following", false, false, [](MapView& m) { m.setFollowingPosition(false); }, {}, 0},
        {"start", false, false, [](MapView& m) { m.startFollowingPosition(); }, {start}, 1},
        {"start with a level and an angle", false, true,
         [](MapView& m) { m.startFollowingPosition(MapView::None, 12, 45.0); },
         {"SkipAnimation 1", "StartFollowingPosition 0 nolistener 12 45 -1 tracker nocallback"}, 1},
        {"restore", false, false, [](MapView& m) { m.restoreFollowingPosition(); },
         {"RestoreFollowingPosition 1 nolistener -1"}, 1},
    };
    for (const Case& c : cases) {
        m_record->following = c.following;
        // Brings the item's cached state in line with this case before the spy is made; otherwise
        // a change left by the case before would be counted here.
        Rendered();
        m_record->animating = c.animating;
        QSignalSpy following(m_item.get(), &MapView::followingPositionChanged);
        CallMark mark(*m_record);
        c.act(*m_item);
        EXPECT_EQ(mark.since(), c.calls) << c.name;
        EXPECT_EQ(following.count(), c.emitted) << c.name;
        // The slot must have updated the cache itself, so the frame finds nothing new to announce.
        Rendered();
        EXPECT_EQ(following.count(), c.emitted) << c.name << ": announced again by the frame";
    }
}

// Each centring stops following and skips a running animation first, and announces the following state.
TEST_F(MapViewCameraTest, CentringStopsFollowingFirstAndPassesItsArguments)
{
    // Shows up as 35 in the coordinates call that gives no view angle: the current one is passed
    // on.
    m_record->viewAngle = 35.0;
    auto point = std::make_unique<Qorvane::Coordinates>(qor::Coordinates(48.5, 2.25), nullptr);
    Qorvane::GeographicRectangle area;
    area.setTopLeft(point.get());
    auto corner = std::make_unique<Qorvane::Coordinates>(qor::Coordinates(48.0, 3.0), nullptr);
    area.setBottomRight(corner.get());
    qor::Route route7(new qortest::FakeRoute(7), qor::AdoptTag{});
    const Qorvane::RouteInstruction instruction(
        qor::RouteInstruction(new qortest::FakeRouteInstruction(3), qor::AdoptTag{}));
    // Taken from the enumeration, so the expected text follows it if its values change.
    const std::string areaType = std::to_string(static_cast<int>(Qorvane::GeographicArea::Type::Rectangle));
    struct Case {
        const char* name;
        std::function<void(MapView&)> act;
        std::string call;
    };
    // The call text orders its fields unlike the slot's arguments: centerOnCoordinates takes level
    // 9, map angle 30, view angle 20, and the text reads 30 20 9. The point is truncated here,
    // 10.9 and 5.2 to 10,5, while the area slot rounds 3.5 to 4.
    const Case cases[] = {
        // The truncated centre, not the rounded one of the other slots.
        {"coordinates", [&](MapView& m) { m.centerOnCoordinates(point.get()); },
         "CenterOnCoordinates 48.5 2.25 -1 35 -1 150,100 0 nolistener -1"},
        {"coordinates with everything",
         [&](MapView& m) { m.centerOnCoordinates(point.get(), 9, 30.0, 20.0, QPointF(10.9, 5.2), MapView::Linear); },
         "CenterOnCoordinates 48.5 2.25 30 20 9 10,5 1 nolistener -1"},
        {"coordinates without a map angle",
         [&](MapView& m) {
             // The largest double means no map angle and is passed as none, while the default is
             // passed as -1. One negative coordinate is enough here to replace the whole point:
             // (10, -1) gives 150,100, where the rounding slots would keep the 10.
             m.centerOnCoordinates(point.get(), -1, std::numeric_limits<double>::max(), 20.0, QPointF(10, -1));
         },
         "CenterOnCoordinates 48.5 2.25 none 20 -1 150,100 0 nolistener -1"},
        {"area", [&](MapView& m) { m.centerOnGeographicArea(&area); },
         "CenterOnArea " + areaType + " -1 151,100 1 nolistener -1"},
        {"area at a point", [&](MapView& m) { m.centerOnGeographicArea(&area, 7, QPointF(3.5, 4), MapView::None); },
         "CenterOnArea " + areaType + " 7 4,4 0 nolistener -1"},
        {"instruction", [&](MapView& m) { m.centerOnRouteInstruction(instruction); },
         "CenterOnRouteInstruction instruction3 none -1 151,100 1 nolistener -1"},
        {"route", [&](MapView& m) { m.centerOnRoute(Qorvane::Route(route7)); },
         "CenterOnRoute route7 0 0 0 0 1 nolistener 1000"},
        {"route in a rectangle",
         [&](MapView& m) { m.centerOnRoute(Qorvane::Route(route7), QRect(1, 2, 30, 40), MapView::None); },
         "CenterOnRoute route7 1 2 30 40 0 nolistener 1000"},
    };
    for (const Case& c : cases) {
        // Both are set again for each case because the centring before it ended them. No frame
        // runs in between, so a slot that relied on the state cached by the last frame would miss
        // the stop.
        m_record->following = true;
        m_record->animating = true;
        QSignalSpy following(m_item.get(), &MapView::followingPositionChanged);
        CallMark mark(*m_record);
        c.act(*m_item);
        EXPECT_EQ(mark.since(), (Strings{"SkipAnimation 1", "StopFollowingPosition 1", c.call})) << c.name;
        // Once by the stop, once by the centring.
        EXPECT_EQ(following.count(), 2) << c.name;
    }
}

// The check for an argument comes before anything else, so a null point, a null area or an empty
// instruction neither skips the animation nor stops the following.
TEST_F(MapViewCameraTest, CentringOnNothingDoesNothing)
{
    m_record->following = true;
    QSignalSpy following(m_item.get(), &MapView::followingPositionChanged);
    CallMark mark(*m_record);
    m_item->centerOnCoordinates(nullptr);
    m_item->centerOnGeographicArea(nullptr);
    m_item->centerOnRouteInstruction(Qorvane::RouteInstruction());
    EXPECT_EQ(mark.since(), Strings{});
    EXPECT_EQ(following.count(), 0);
    EXPECT_TRUE(m_record->following);
}

// A failure is recorded by the others, not by the route centring; it passes the animation time.
TEST_F(MapViewCameraTest, TheRouteCentringRecordsNoResultAndTakesTheAnimationTime)
{
    QSignalSpy time(m_item.get(), &MapView::animationTimeChanged);
    // 1000 is already the animation time, so only 250 is announced, with the new value as the
    // signal's argument.
    m_item->setAnimationTime(1000);
    m_item->setAnimationTime(250);
    ASSERT_EQ(time.count(), 1);
    EXPECT_EQ(time.at(0).at(0).toInt(), 250);
    m_record->result = -45;
    // Two different codes tell the outcomes apart: the engine's calls now fail with -45, while -7
    // is planted as the last result. It still reads -7 after the route centring, and -45 after the
    // coordinates centring records its own.
    qor::RecordResult(-7);
    CallMark mark(*m_record);
    m_item->centerOnRoute(Qorvane::Route(qor::Route(new qortest::FakeRoute(7), qor::AdoptTag{})));
    EXPECT_EQ(mark.since(), Strings{"CenterOnRoute route7 0 0 0 0 1 nolistener 250"});
    EXPECT_EQ(LastResult(), -7);
    Qorvane::Coordinates point(qor::Coordinates(1.0, 2.0), nullptr);
    m_item->centerOnCoordinates(&point);
    EXPECT_EQ(LastResult(), -45);
}

TEST_F(MapViewCameraTest, GestureStatesAreSetOnlyWhenTheyDifferAndEnablingAlwaysAnnounces)
{
    QSignalSpy gestures(m_item.get(), &MapView::gesturesChanged);
    CallMark mark(*m_record);
    m_item->setGestures(MapView::Pan | MapView::Pinch);
    // Pan is 8192 and Pinch is 131072, together 139264. The same set a second time makes no call
    // and no signal.
    EXPECT_EQ(static_cast<int>(m_item->gestures()), 139264);
    m_item->setGestures(MapView::Pan | MapView::Pinch);
    EXPECT_EQ(gestures.count(), 1);
    m_item->enableGesture(MapView::Rotate);
    m_item->enableGesture(MapView::Rotate);
    m_item->disableGesture(MapView::Pan);
    // Enabling Rotate twice is sent twice, as there is no comparison with the current state. The
    // signals add up to four: one for the set, two for enabling, one for disabling.
    EXPECT_EQ(mark.since(), (Strings{"SetTouchGesturesStates 139264", "EnableTouchGestures 262144 1",
                                     "EnableTouchGestures 262144 1", "EnableTouchGestures 8192 0"}));
    EXPECT_EQ(gestures.count(), 4);
    EXPECT_EQ(static_cast<int>(m_item->gestures()), MapView::Pinch | MapView::Rotate);
    // A refusal is recorded and announced all the same.
    m_record->result = -15;
    m_item->setGestures(MapView::Tilt);
    EXPECT_EQ(gestures.count(), 5);
    EXPECT_EQ(LastResult(), -15);
    // The refused Tilt did not replace the state, so the getter still gives what the engine holds,
    // though a signal was sent.
    EXPECT_EQ(static_cast<int>(m_item->gestures()), MapView::Pinch | MapView::Rotate);
}

TEST_F(MapViewCameraTest, TheCursorIsAnnouncedEveryTimeAndTheAnchorByTheFloatTest)
{
    QSignalSpy cursor(m_item.get(), &MapView::cursorPositionChanged);
    CallMark mark(*m_record);
    // The point is rounded to whole pixels, 9.5 to 10 and 20.4 to 20, and reads back that way.
    // Setting the same point again still makes a call and a signal.
    m_item->setCursorPosition(QPointF(9.5, 20.4));
    m_item->setCursorPosition(QPointF(9.5, 20.4));
    EXPECT_EQ(mark.since(), (Strings{"SetCursorScreenPosition 10,20", "SetCursorScreenPosition 10,20"}));
    EXPECT_EQ(cursor.count(), 2);
    EXPECT_EQ(m_item->cursorPosition(), QPoint(10, 20));

    m_record->cameraFocus = {0.5f, 0.5f};
    EXPECT_EQ(m_item->gpsAnchorPosition(), QPointF(0.5, 0.5));
    struct Case {
        QPointF anchor;
        bool set;
    };
    // 0.000004 of 0.5 is within the float test's 100000th, 0.000006 is not.
    const Case cases[] = {{{0.5, 0.5}, false}, {{0.500004, 0.5}, false}, {{0.5, 0.499996}, false},
                          {{0.500006, 0.5}, true}, {{0.5, 0.25}, true}};
    // The difference is scaled by 100000 and compared with the smaller value: 0.000004 gives 0.4,
    // under 0.5 and so equal; 0.000006 gives 0.6 and is a change. Either axis alone is enough to
    // set the anchor.
    for (const Case& c : cases) {
        // Put back for each case, since an anchor that was set becomes the base of the next
        // comparison.
        m_record->cameraFocus = {0.5f, 0.5f};
        QSignalSpy anchor(m_item.get(), &MapView::gpsAnchorPositionChanged);
        CallMark set(*m_record);
        m_item->setGpsAnchorPosition(c.anchor);
        EXPECT_EQ(set.since().size(), c.set ? 1u : 0u) << c.anchor.x() << "," << c.anchor.y();
        ASSERT_EQ(anchor.count(), c.set ? 1 : 0);
        if (c.set) {
            // The signal carries the point as it was given, in double precision, while the engine
            // keeps it as floats.
            EXPECT_EQ(anchor.at(0).at(0).toPointF(), c.anchor);
            EXPECT_FLOAT_EQ(m_record->cameraFocus.x, static_cast<float>(c.anchor.x()));
            EXPECT_FLOAT_EQ(m_record->cameraFocus.y, static_cast<float>(c.anchor.y()));
        }
    }
}

TEST_F(MapViewCameraTest, ScreenAndWgsConversions)
{
    CallMark mark(*m_record);
    // The double answers with the screen point itself, x as latitude and y as longitude, so 151
    // and 100 show that (-1, -1) was turned into the item's centre.
    std::unique_ptr<Qorvane::Coordinates> centre(m_item->wgsForScreen(QPointF(-1, -1)));
    std::unique_ptr<Qorvane::Coordinates> again(m_item->wgsForScreen(QPointF(-1, -1)));
    ASSERT_TRUE(centre && again);
    EXPECT_NE(centre.get(), again.get());
    EXPECT_EQ(centre->parent(), nullptr);
    // With no parent and JavaScript ownership, a script's garbage collector may delete the result.
    // No engine is involved here, so the unique pointers must do it.
    EXPECT_EQ(QQmlEngine::objectOwnership(centre.get()), QQmlEngine::JavaScriptOwnership);
    EXPECT_DOUBLE_EQ(centre->latitude(), 151.0);
    EXPECT_DOUBLE_EQ(centre->longitude(), 100.0);

    m_record->cursorLatitude = 43.5;
    m_record->cursorLongitude = -1.75;
    std::unique_ptr<Qorvane::Coordinates> cursor(m_item->cursorWgsPosition());
    EXPECT_DOUBLE_EQ(cursor->latitude(), 43.5);
    EXPECT_DOUBLE_EQ(cursor->longitude(), -1.75);
    EXPECT_EQ(QQmlEngine::objectOwnership(cursor.get()), QQmlEngine::JavaScriptOwnership);

    // A null point gives the origin without asking the engine: the list below holds a single
    // TransformWgsToScreen, from the later call.
    EXPECT_EQ(m_item->screenForWgs(nullptr), QPointF(0, 0));
    m_record->wgsToScreen = {12, 34};
    Qorvane::Coordinates point(qor::Coordinates(48.5, 2.25), nullptr);
    EXPECT_EQ(m_item->screenForWgs(&point), QPointF(12, 34));
    EXPECT_EQ(mark.since(), (Strings{"TransformScreenToWgs 151,100", "TransformScreenToWgs 151,100",
                                     "CursorWgsPosition", "TransformWgsToScreen 48.5 2.25"}));
}

// Whether another thread can take the global lock now; a held lock lets it go only after this returns, so
// the attempt is kept until the end of the test.
class LockProbe {
public:
    bool FreeElsewhere()
    {
        // The future must be stored, because the destructor of one made by std::async waits for
        // its task. Dropped here while this thread holds the lock, it would wait for a task that
        // waits for that lock, and neither would end. The async policy forces another thread; a
        // deferred task would never try the lock during the wait.
        m_tries.push_back(std::async(std::launch::async, [] {
            Qorvane::ServicesManagerLocker locker;
        }));
        // A free lock is taken and released almost at once, so only a held one uses up the half
        // second.
        return m_tries.back().wait_for(std::chrono::milliseconds(500)) == std::future_status::ready;
    }

private:
    // Destroyed with the probe at the end of the test, when the slots have returned and any
    // waiting task can finish.
    std::vector<std::future<void>> m_tries;
};

TEST_F(MapViewCameraTest, EverySignalComesAfterTheLockIsReleased)
{
    qortest::DefaultTrackerDouble tracker;
    tracker.zoomFactor = 10.0;
    LockProbe probe;
    std::vector<std::string> heldAt;
    std::string current;
    // Runs directly inside the emitting slot, so it sees the lock as it is at the moment of the
    // signal. Names are collected rather than asserted, so one run lists each slot that still held
    // it.
    const auto check = [&] {
        if (!probe.FreeElsewhere())
            heldAt.push_back(current);
    };
    QObject::connect(m_item.get(), &MapView::zoomLevelChanged, check);
    QObject::connect(m_item.get(), &MapView::viewAngleChanged, check);
    QObject::connect(m_item.get(), &MapView::rotationAngleChanged, check);
    QObject::connect(m_item.get(), &MapView::followingPositionChanged, check);
    QObject::connect(m_item.get(), &MapView::gesturesChanged, check);
    QObject::connect(m_item.get(), &MapView::gpsAnchorPositionChanged, check);
    QObject::connect(m_item.get(), &MapView::cursorPositionChanged, check);
    Qorvane::Coordinates point(qor::Coordinates(1.0, 2.0), nullptr);
    struct Case {
        const char* name;
        std::function<void(MapView&)> act;
    };
    // The order matters, as each case starts from the state the earlier ones left. Following must
    // be on before the two following zooms, and centring on coordinates ends it again so that
    // startFollowingPosition has something to start.
    const Case cases[] = {
        {"setZoomLevel", [](MapView& m) { m.setZoomLevel(9); }},
        {"setSlippyZoomLevel", [](MapView& m) { m.setSlippyZoomLevel(3.5); }},
        {"zoomIn", [](MapView& m) { m.zoomIn(); }},
        {"setViewAngle", [](MapView& m) { m.setViewAngle(20); }},
        {"setTiltAngle", [](MapView& m) { m.setTiltAngle(20); }},
        {"setRotationAngle", [](MapView& m) { m.setRotationAngle(20); }},
        {"setFollowingPosition", [](MapView& m) { m.setFollowingPosition(true); }},
        {"zoomOut following", [](MapView& m) { m.zoomOut(); }},
        {"setZoomLevel following", [](MapView& m) { m.setZoomLevel(4); }},
        {"restoreFollowingPosition", [](MapView& m) { m.restoreFollowingPosition(); }},
        {"centerOnCoordinates", [&](MapView& m) { m.centerOnCoordinates(&point); }},
        {"startFollowingPosition", [](MapView& m) { m.startFollowingPosition(); }},
        {"centerOnRouteList", [](MapView& m) { m.centerOnRouteList(QJSValue()); }},
        {"setGestures", [](MapView& m) { m.setGestures(MapView::Tilt); }},
        {"enableGesture", [](MapView& m) { m.enableGesture(MapView::Pan); }},
        {"setGpsAnchorPosition", [](MapView& m) { m.setGpsAnchorPosition(QPointF(0.25, 0.75)); }},
        {"setCursorPosition", [](MapView& m) { m.setCursorPosition(QPointF(5, 5)); }},
    };
    for (const Case& c : cases) {
        current = c.name;
        const size_t calls = m_record->calls.size();
        c.act(*m_item);
        // Guards against an empty pass: a slot that returned early would send no signal and so
        // never appear in the list of held locks.
        EXPECT_GT(m_record->calls.size(), calls) << c.name << " called nothing";
    }
    EXPECT_EQ(heldAt, Strings{});
}

// A handler that waits for the render thread, which waits for the lock the GUI thread would hold.
TEST_F(MapViewCameraTest, AZoomHandlerMayGrabTheWindow)
{
    QQuickView view;
    view.resize(301, 200);
    MapView* item = new MapView(view.contentItem());
    item->setSize(QSizeF(301, 200));
    view.show();
    QSignalSpy rendered(item, &MapView::mapRendered);
    // The window needs a finished first frame, so that the grabs below deal with a scene that
    // already renders.
    ASSERT_TRUE(qortest::SpinUntil([&] { return rendered.count() >= 1; }));
    QImage grabbed;
    QObject::connect(item, &MapView::zoomLevelChanged, [&] { grabbed = view.grabWindow(); });
    // Makes 8 a real change; an equal level would send no signal and the handler would never run.
    m_record->zoomLevel = 3;
    item->setZoomLevel(8);
    EXPECT_FALSE(grabbed.isNull());
    // Cleared so that the next check can only pass on a grab made by zoomIn's own signal.
    grabbed = QImage();
    item->zoomIn();
    EXPECT_FALSE(grabbed.isNull());
    // Deleted while the window and the image are still alive, since the handler connected to the
    // item refers to both.
    delete item;
}

class MapViewCameraWithoutViewTest : public MapViewCameraTest {
protected:
    // Read by the base SetUp when it installs the doubles, so the item is built with no view from
    // the start.
    bool refuseView() const override { return true; }
};

// No engine map view: nothing is called, the reads are neutral and nothing breaks.
TEST_F(MapViewCameraWithoutViewTest, SlotsCallNothing)
{
    Qorvane::Coordinates point(qor::Coordinates(1.0, 2.0), nullptr);
    m_item->setZoomLevel(5);
    m_item->setSlippyZoomLevel(5.5);
    m_item->zoomIn();
    m_item->zoomOut();
    m_item->setViewAngle(30);
    m_item->setTiltAngle(30);
    m_item->setRotationAngle(30);
    m_item->setFollowingPosition(true);
    m_item->startFollowingPosition();
    m_item->restoreFollowingPosition();
    m_item->skipAnimation();
    m_item->centerOnCoordinates(&point);
    m_item->centerOnRouteList(QJSValue());
    m_item->setGestures(MapView::Pan);
    m_item->enableGesture(MapView::Pan);
    m_item->setGpsAnchorPosition(QPointF(0.1, 0.1));
    // An object comes back even with no engine view, so a script can read its properties without a
    // null check.
    std::unique_ptr<Qorvane::Coordinates> wgs(m_item->wgsForScreen(QPointF(1, 1)));
    EXPECT_NE(wgs, nullptr);
    EXPECT_EQ(m_item->screenForWgs(&point), QPointF(0, 0));
    EXPECT_EQ(m_item->zoomLevel(), 0);
    EXPECT_FALSE(m_item->isFollowingPosition());
    EXPECT_EQ(static_cast<int>(m_item->gestures()), 0);
    // Compares the whole record rather than a marked part, so calls made while the item was being
    // built would show up too.
    EXPECT_EQ(m_record->calls, Strings{});
}

// What QML hands the slots: its default arguments, points and arrays.
class MapViewCameraScriptTest : public MapViewCameraTest {
protected:
    void SetUp() override
    {
        // The base goes first, because the item it builds is handed to the script engine below.
        MapViewCameraTest::SetUp();
        // The script engine passes these types to and from the slots through Qt's meta-type
        // system, which has to know them before any script uses them.
        qRegisterMetaType<Qorvane::Coordinates*>();
        qRegisterMetaType<Qorvane::GeographicArea*>();
        qRegisterMetaType<Qorvane::Route>("Qorvane::Route");
        qRegisterMetaType<Qorvane::RouteInstruction>("Qorvane::RouteInstruction");
        // A QQmlEngine rather than a plain QJSEngine, because the scripts use Qt.point and
        // Qt.rect.
        m_engine = std::make_unique<QQmlEngine>();
        // An object without a parent would pass to the script engine once wrapped, and its garbage
        // collector could delete what m_item still owns. The same holds for m_point below.
        QQmlEngine::setObjectOwnership(m_item.get(), QQmlEngine::CppOwnership);
        m_engine->globalObject().setProperty("map", m_engine->newQObject(m_item.get()));
        m_point = std::make_unique<Qorvane::Coordinates>(qor::Coordinates(48.5, 2.25), nullptr);
        QQmlEngine::setObjectOwnership(m_point.get(), QQmlEngine::CppOwnership);
        m_engine->globalObject().setProperty("point", m_engine->newQObject(m_point.get()));
        for (int id : {7, 8})
            m_engine->globalObject().setProperty(
                QStringLiteral("route%1").arg(id),
                m_engine->toScriptValue(Qorvane::Route(qor::Route(new qortest::FakeRoute(id), qor::AdoptTag{}))));
        m_engine->globalObject().setProperty(
            "instruction3", m_engine->toScriptValue(Qorvane::RouteInstruction(
                                qor::RouteInstruction(new qortest::FakeRouteInstruction(3), qor::AdoptTag{}))));
    }
    void TearDown() override
    {
        // The engine and its wrappers go before the objects they refer to; the item itself is
        // destroyed last, by the base.
        m_engine.reset();
        m_point.reset();
        MapViewCameraTest::TearDown();
    }
    // Runs the script; its error, if any.
    std::string Run(const char* script)
    {
        // A script exception does not reach C++: evaluate() returns it as an error value. Turned
        // into text, it appears in the failed check, and an empty string means success.
        const QJSValue result = m_engine->evaluate(QString::fromLatin1(script));
        return result.isError() ? result.toString().toStdString() : std::string();
    }
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<Qorvane::Coordinates> m_point;
};

TEST_F(MapViewCameraScriptTest, ShorterFormsTakeTheirDefaults)
{
    m_record->viewAngle = 35.0;
    m_record->zoomLevel = 3;
    struct Case {
        const char* script;
        Strings calls;
    };
    // Assigning a property gives the same call as its setter, as with zoomLevel and gestures. In
    // centerOnCoordinates(point, 6, 90) the 6 is the level and the 90 the map angle, which the
    // call text lists the other way round, with the current view angle of 35 between them.
    const Case cases[] = {
        {"map.setZoomLevel(12)", {"SetZoomLevel 40,30 12 0"}},
        {"map.setZoomLevel(13, 200)", {"SetZoomLevel 40,30 13 200"}},
        {"map.setSlippyZoomLevel(4.5)", {"SetSlippyZoomLevel 40,30 4.5 0"}},
        {"map.zoomLevel = 14", {"SetZoomLevel 40,30 14 0"}},
        {"map.startFollowingPosition()", {"StartFollowingPosition 1 nolistener -1 none -1 tracker nocallback"}},
        {"map.startFollowingPosition(MapView.None, 5)",
         {"StartFollowingPosition 0 nolistener 5 none -1 tracker nocallback"}},
        {"map.restoreFollowingPosition()", {"RestoreFollowingPosition 1 nolistener -1"}},
        {"map.centerOnCoordinates(point)",
         {"CenterOnCoordinates 48.5 2.25 -1 35 -1 150,100 0 nolistener -1"}},
        {"map.centerOnCoordinates(point, 6, 90)",
         {"CenterOnCoordinates 48.5 2.25 90 35 6 150,100 0 nolistener -1"}},
        {"map.centerOnRouteInstruction(instruction3)",
         {"CenterOnRouteInstruction instruction3 none -1 151,100 1 nolistener -1"}},
        {"map.centerOnRoute(route7)", {"CenterOnRoute route7 0 0 0 0 1 nolistener 1000"}},
        {"map.centerOnRoute(route7, Qt.rect(1, 2, 3, 4))",
         {"CenterOnRoute route7 1 2 3 4 1 nolistener 1000"}},
        {"map.centerOnRouteList([route8, route7])",
         {"CenterOnRoutes [route8,route7] 0 0 0 0 1 nolistener 0 1000"}},
        {"map.setGestures(MapView.Pan | MapView.Pinch)", {"SetTouchGesturesStates 139264"}},
        {"map.gestures = MapView.Tilt", {"SetTouchGesturesStates 524288"}},
        {"map.enableGesture(MapView.Rotate)", {"EnableTouchGestures 262144 1"}},
        {"map.cursorPosition = Qt.point(7.5, 8.4)", {"SetCursorScreenPosition 8,8"}},
        {"map.wgsForScreen(Qt.point(-1, -1))", {"TransformScreenToWgs 151,100"}},
    };
    // MapView's enumerations, as QML reads them from the type.
    m_engine->globalObject().setProperty("MapView", m_engine->newQMetaObject(&MapView::staticMetaObject));
    for (const Case& c : cases) {
        // A script may leave following on, which would add a StopFollowingPosition to the next
        // centring. The level and the gestures are put back as well, because setting an equal
        // value makes no call.
        m_record->following = false;
        m_record->zoomLevel = 3;
        m_record->gestures = 0;
        CallMark mark(*m_record);
        EXPECT_EQ(Run(c.script), "") << c.script;
        EXPECT_EQ(mark.since(), c.calls) << c.script;
    }
}

TEST_F(MapViewCameraScriptTest, EachPointIsANewObjectOfTheScript)
{
    ASSERT_EQ(Run("var a = map.wgsForScreen(Qt.point(-1, -1)); var b = map.wgsForScreen(Qt.point(-1, -1));"), "");
    EXPECT_TRUE(m_engine->evaluate("a !== b && a.latitude === 151 && a.longitude === 100").toBool());
    // Becomes null when the object is deleted and does not keep it alive, so it can witness the
    // collection below.
    QPointer<QObject> a = m_engine->evaluate("a").toQObject();
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(Run("a = null; b = null"), "");
    m_engine->collectGarbage();
    // The collector may only schedule the deletion. No event loop runs here to carry it out, so
    // the deferred deletes are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(m_engine->evaluate("var p = map.screenForWgs(null); p.x === 0 && p.y === 0").toBool());
}

// Only an array's present elements are read, in index order; whatever else centres on no route, at once.
TEST_F(MapViewCameraScriptTest, RouteListsAreTheRoutesAmongAnArraysElements)
{
    struct Case {
        const char* script;
        const char* routes;
    };
    // Elements that are not routes are dropped without an error. 4294967294 is the highest index
    // an array can have: route8 is stored there first, yet comes after route7 at index 3. An
    // object with a length is not an array, and a named property such as extra is not an element.
    const Case cases[] = {
        {"map.centerOnRouteList([route7, 5, 'route', null, point, route8])", "[route7,route8]"},
        {"var a = []; a[4294967294] = route8; a[3] = route7; map.centerOnRouteList(a)", "[route7,route8]"},
        {"map.centerOnRouteList({length: 4294967295, 0: route7})", "[]"},
        {"map.centerOnRouteList(route7)", "[]"},
        {"map.centerOnRouteList(undefined)", "[]"},
        {"var b = [route7]; b.extra = route8; map.centerOnRouteList(b, Qt.rect(0, 0, 10, 10), MapView.None)",
         "[route7]"},
    };
    m_engine->globalObject().setProperty("MapView", m_engine->newQMetaObject(&MapView::staticMetaObject));
    for (const Case& c : cases) {
        CallMark mark(*m_record);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Run(c.script), "") << c.script;
        // Counting up to a length of 4294967295 would take far longer than this, so the limit
        // shows that only the elements present are visited.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << c.script;
        const Strings calls = mark.since();
        // Even a value that holds no routes makes one engine call, with an empty list.
        ASSERT_EQ(calls.size(), 1u) << c.script;
        // "CenterOnRoutes " is 15 characters long, so the search from there finds the space after
        // the list, which has none inside. The rectangle and the other fields are cut off.
        EXPECT_EQ(calls[0].substr(0, calls[0].find(' ', 15)), std::string("CenterOnRoutes ") + c.routes) << c.script;
    }
}

} // namespace mapviewcamera_test
} // namespace
