// The canvas's listener holder (which listener a call reaches) and its touch-controller observer
// (each gesture as the matching listener call, told to the application and then to the hook).
#include "support/GlobeRenderRecorder.h"
#include "support/PlatformFixture.h"
#include "support/RecordedScreenFixture.h"
#include "support/RecordingGLHost.h"
#include <Engine/ApiImpl/CanvasImpl.h>
#include <Renderer/TextureAtlas.h>
#include <Sphere/SimpleView.h>
#include <Sphere/TouchHandler.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace CanvasListener_test {

using Observer = qorImpl::CCanvas::CTouchControllerListener;

// A point as "x,y", the form used in every expected line below.
std::string P(const qor::XyType<int>& p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

// Every listener call as text, prefixed with the listener's name.
class RecordingListener : public qor::ICanvasListener {
public:
    // Keeps a reference to the log, so several listeners can write into one vector and show the
    // order between them. The vector has to outlive them all.
    RecordingListener(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    void onPointerDown(long id, const qor::XyType<int>& p) override { N("onPointerDown " + std::to_string(id) + " " + P(p)); }
    void onPointerMove(long id, const qor::XyType<int>& p) override { N("onPointerMove " + std::to_string(id) + " " + P(p)); }
    void onPointerUp(long id, const qor::XyType<int>& p) override { N("onPointerUp " + std::to_string(id) + " " + P(p)); }
    void onAllTouchesUp() override { N("onAllTouchesUp"); }
    void onTouch(const qor::XyType<int>& p) override { N("onTouch " + P(p)); }
    void onLongDown(const qor::XyType<int>& p) override { N("onLongDown " + P(p)); }
    void onDoubleTouch(const qor::XyType<int>& p) override { N("onDoubleTouch " + P(p)); }
    void onTwoTouches(const qor::XyType<int>& p) override { N("onTwoTouches " + P(p)); }
    void onTwoDoubleTouches(const qor::XyType<int>& p) override { N("onTwoDoubleTouches " + P(p)); }
    void onMove(const qor::XyType<int>& a, const qor::XyType<int>& b) override { N("onMove " + P(a) + " " + P(b)); }
    void onTouchMove(const qor::XyType<int>& a, const qor::XyType<int>& b) override
    {
        N("onTouchMove " + P(a) + " " + P(b));
    }
    void onSwipe(int dx, int dy, double speed) override
    {
        // std::to_string writes a double with six decimals, so a speed of 1.5 is expected as
        // "1.500000" in the table below.
        N("onSwipe " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(speed));
    }
    void stopSwipe() override { N("stopSwipe"); }
    void onPinchSwipe(const qor::XyType<int>& c, double zoom, double rotate) override
    {
        N("onPinchSwipe " + P(c) + " " + std::to_string(zoom) + " " + std::to_string(rotate));
    }
    void onPinch(const qor::XyType<int>& a, const qor::XyType<int>& b, const qor::XyType<int>& c,
                 const qor::XyType<int>& d, const qor::XyType<int>& e) override
    {
        N("onPinch " + P(a) + " " + P(b) + " " + P(c) + " " + P(d) + " " + P(e));
    }
    void onShove(double angle, const qor::XyType<int>& a, const qor::XyType<int>& b, const qor::XyType<int>& c) override
    {
        N("onShove " + std::to_string(angle) + " " + P(a) + " " + P(b) + " " + P(c));
    }
    void onTouchPinch(const qor::XyType<int>& a, const qor::XyType<int>& b, const qor::XyType<int>& c,
                      const qor::XyType<int>& d) override
    {
        N("onTouchPinch " + P(a) + " " + P(b) + " " + P(c) + " " + P(d));
    }

private:
    // All the calls are written through here, so each line starts with the name of the listener
    // that was reached.
    void N(const std::string& line) { m_log.push_back(m_name + ": " + line); }
    std::vector<std::string>& m_log;
    std::string m_name;
};

pz::Vec2<int> V(int x, int y) { return pz::Vec2<int>(x, y); }

TEST(CanvasTouchObserver, EachGestureReachesItsListenerCallThenTheHook)
{
    // Each row pairs one observer event with the listener call it must become. Most pass their
    // arguments on unchanged, but two drop leading points: OnMove gets three and passes the last
    // two, OnPinch gets seven and passes the last five. The points in those rows differ, so
    // passing the wrong ones would show.
    const struct {
        std::function<void(ITouchControllerObserver&)> event;
        std::string call;
    } table[] = {
        {[](ITouchControllerObserver& o) { o.OnPointerDown(7, V(1, 2)); }, "onPointerDown 7 1,2"},
        {[](ITouchControllerObserver& o) { o.OnPointerMove(8, V(3, 4)); }, "onPointerMove 8 3,4"},
        {[](ITouchControllerObserver& o) { o.OnPointerUp(9, V(5, -6)); }, "onPointerUp 9 5,-6"},
        {[](ITouchControllerObserver& o) { o.OnAllPointersUp(); }, "onAllTouchesUp"},
        {[](ITouchControllerObserver& o) { o.OnTouch(V(10, 11)); }, "onTouch 10,11"},
        {[](ITouchControllerObserver& o) { o.OnLongDown(V(12, 13)); }, "onLongDown 12,13"},
        {[](ITouchControllerObserver& o) { o.OnDoubleTouch(V(14, 15)); }, "onDoubleTouch 14,15"},
        {[](ITouchControllerObserver& o) { o.OnTwoPointersTouch(V(16, 17)); }, "onTwoTouches 16,17"},
        {[](ITouchControllerObserver& o) { o.OnTwoPointersDoubleTouch(V(18, 19)); }, "onTwoDoubleTouches 18,19"},
        {[](ITouchControllerObserver& o) { o.OnMove(V(1, 1), V(2, 2), V(3, 3)); }, "onMove 2,2 3,3"},
        {[](ITouchControllerObserver& o) { o.OnTouchMove(V(4, 4), V(5, 5)); }, "onTouchMove 4,4 5,5"},
        {[](ITouchControllerObserver& o) { o.OnSwipe(-20, 30, 1.5); }, "onSwipe -20 30 1.500000"},
        {[](ITouchControllerObserver& o) { o.StopSwipe(); }, "stopSwipe"},
        {[](ITouchControllerObserver& o) { o.OnPinchSwipe(V(6, 7), -1.0, 2.25); }, "onPinchSwipe 6,7 -1.000000 2.250000"},
        {[](ITouchControllerObserver& o) { o.OnPinch(V(1, 1), V(2, 2), V(3, 3), V(4, 4), V(5, 5), V(6, 6), V(-1, -1)); },
         "onPinch 3,3 4,4 5,5 6,6 -1,-1"},
        {[](ITouchControllerObserver& o) { o.OnShove(0.75, V(1, 2), V(3, 4), V(5, 6)); }, "onShove 0.750000 1,2 3,4 5,6"},
        {[](ITouchControllerObserver& o) { o.OnTouchPinch(V(1, 2), V(3, 4), V(5, 6), V(7, 8)); },
         "onTouchPinch 1,2 3,4 5,6 7,8"},
    };
    std::vector<std::string> log;
    // This shared pointer keeps the listener alive for the whole loop. The holder does not, as the
    // next test shows.
    auto app = std::make_shared<RecordingListener>(log, "app");
    qorImpl::CanvasListener holder{qor::Listener<qor::ICanvasListener>(app)};
    // Set before the observer is made, because the observer works on its own copy of the holder. A
    // hook put into this holder later would not reach it.
    holder.m_hookListener = std::make_shared<RecordingListener>(log, "hook");
    Observer observer(holder);
    for (const auto& row : table) {
        log.clear();
        row.event(observer);
        // The whole log is compared, so a missing, repeated or swapped call fails as well as a
        // wrong argument.
        EXPECT_EQ(log, (std::vector<std::string>{"app: " + row.call, "hook: " + row.call})) << row.call;
    }
}

TEST(CanvasListenerHolder, FindsTheListenerAnewForEveryCall)
{
    std::vector<std::string> log;
    // Sends the same gesture each time, so the logs below differ only in who was reached.
    const auto touch = [](Observer& o) { o.OnTouch(V(1, 2)); };

    // Weakly held and alive: called; once destroyed, only the hook hears the event.
    auto weak = std::make_shared<RecordingListener>(log, "weak");
    // Declared outside any shared pointer, so that the holder further down has nothing but its
    // address.
    RecordingListener raw(log, "raw");
    qorImpl::CanvasListener holder{qor::Listener<qor::ICanvasListener>(weak)};
    holder.m_hookListener = std::make_shared<RecordingListener>(log, "hook");
    Observer observer(holder);
    touch(observer);
    EXPECT_EQ(log, (std::vector<std::string>{"weak: onTouch 1,2", "hook: onTouch 1,2"}));
    log.clear();
    // Drops the last owner, which destroys the listener although the observer was built while it
    // was alive.
    weak.reset();
    // The observer is the same as before. The missing "weak" line shows that the listener is
    // looked up at each call, and that its loss does not stop the hook.
    touch(observer);
    EXPECT_EQ(log, (std::vector<std::string>{"hook: onTouch 1,2"}));

    // A plain pointer only: called directly; nobody at all: nothing happens.
    log.clear();
    // Built from a temporary holder, which is gone when the gesture arrives. The observer relies
    // on its copy, while raw itself has to stay alive.
    Observer rawOnly{qorImpl::CanvasListener(qor::Listener<qor::ICanvasListener>(&raw))};
    touch(rawOnly);
    EXPECT_EQ(log, (std::vector<std::string>{"raw: onTouch 1,2"}));
    log.clear();
    // The braces matter: with parentheses this line would declare a function and not an object.
    Observer nobody{qorImpl::CanvasListener()};
    touch(nobody);
    EXPECT_TRUE(log.empty());
}

// Init makes a new observer from the canvas's holder each time: a hook set in the old one is
// not carried over.
class HookedCanvas : public qorImpl::CCanvas {
public:
    using qorImpl::CCanvas::CCanvas;
    // Hands out the pointer the canvas holds, not ownership. The next Init replaces that observer,
    // so the pointer must be fetched again afterwards.
    Observer* TouchObserver() const { return m_touchListener; }
};

using CanvasInit = qortest::PlatformTest;

TEST_F(CanvasInit, ReplacesTheObserverWithANewCopyOfTheHolder)
{
    std::vector<std::string> log;
    RecordingListener app(log, "app");
    HookedCanvas canvas{qor::Listener<qor::ICanvasListener>(&app)};
    ASSERT_TRUE(canvas.Init());
    Observer* first = canvas.TouchObserver();
    ASSERT_NE(first, nullptr);
    // Goes into the observer's copy of the holder and leaves the canvas's own holder without a
    // hook.
    first->GetCanvasListener().m_hookListener = std::make_shared<RecordingListener>(log, "hook");
    // Shows first that the hook works, so its silence after the second Init has a meaning.
    first->OnLongDown(V(3, 4));
    EXPECT_EQ(log, (std::vector<std::string>{"app: onLongDown 3,4", "hook: onLongDown 3,4"}));

    // From here on the pointer in first must not be used. The test does not compare it with the
    // new one either, since the heap may give the new observer the same address.
    ASSERT_TRUE(canvas.Init());
    ASSERT_NE(canvas.TouchObserver(), nullptr);
    log.clear();
    canvas.TouchObserver()->OnLongDown(V(3, 4));
    // The application's listener comes back from the canvas's holder. The hook lived only in the
    // replaced copy and is gone with it.
    EXPECT_EQ(log, (std::vector<std::string>{"app: onLongDown 3,4"}));
}

class AtlasRecorder : public qortest::GlobeRenderRecorder {
public:
    // The font renderer's atlas, on this renderer's textures.
    bool Produce(renderer::ITextureAtlas*& atlas) override { return atlas = new renderer::CTextureAtlas(this), true; }
};
using AttachedCanvasInit = qortest::RecordedScreenTest<AtlasRecorder>;

// An attached canvas's view must hear the new observer, not keep calling the one deleted.
TEST_F(AttachedCanvasInit, ViewsTouchControllerGetsTheNewObserver)
{
    // Declared before the screen and the canvas and therefore destroyed after them, since the
    // screen keeps a plain pointer to it.
    qortest::RecordingGLHost host;
    // Only the pointer is kept from the pair. The error code is dropped, and the null check below
    // stands in for it.
    std::unique_ptr<qorImpl::CScreen> screen(qorImpl::CScreen::Produce(qor::Listener<qor::IOpenGLContext>(&host)).first);
    ASSERT_NE(screen, nullptr);
    // An empty listener is enough, because no gesture is sent: the test looks only at which
    // observers are registered.
    HookedCanvas canvas{qor::Listener<qor::ICanvasListener>()};
    ASSERT_TRUE(canvas.Init());
    ASSERT_EQ(canvas.AttachRenderingArea(*screen, {0.f, 0.f, 1.f, 1.f}), 0);
    // The sphere view is cast to SimpleView to reach its touch controller. A failed cast gives
    // null, which the next line catches before the lambda uses the pointer.
    auto* view = dynamic_cast<SimpleView*>(canvas.GetSphereView());
    ASSERT_TRUE(view != nullptr && view->GetTouchController() != nullptr);
    // Reads the controller's list afresh at each call and copies it, so the same lambda serves
    // before and after the second Init.
    const auto observers = [view] {
        const auto& list = view->GetTouchController()->GetObservers();
        return std::vector<ITouchControllerObserver*>(list.begin(), list.end());
    };
    EXPECT_EQ(observers(), std::vector<ITouchControllerObserver*>{canvas.TouchObserver()});
    ASSERT_TRUE(canvas.Init());
    // Exactly one entry is expected. Two would mean that the old observer was left in the list,
    // and an unchanged list would hold a pointer to a deleted object.
    EXPECT_EQ(observers(), std::vector<ITouchControllerObserver*>{canvas.TouchObserver()});
    // Detached while the screen and the host still exist. The canvas, the screen and the host are
    // then destroyed in that order.
    canvas.DetachRenderingArea();
}

} // namespace CanvasListener_test
} // namespace
