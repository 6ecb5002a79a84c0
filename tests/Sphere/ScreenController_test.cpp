// The screen controller over views that write down what reaches them: which views a frame updates
// and renders (coverage by one opaque view above), how pointer, wheel and touch input become view
// coordinates and commands, and how views are created, looked up, deleted and resized.
#include <Sphere/ScreenController.h>
#include <Sphere/IViewListener.h>
#include <Sphere/SceneView.h>
#include <Sphere/SimpleView.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace ScreenController_test {

using Log = std::vector<std::string>;

// The attribute lets the compiler check each call's arguments against its format string. It sits
// on a separate declaration because GCC does not accept it there on a function definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // A longer line is cut to 255 characters; vsnprintf still ends it with a zero, so the returned
    // string is well formed.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Writes into the same log as the views, so the order of listener calls and frame calls can be
// compared in one list.
class LogListener : public IViewListener {
public:
    LogListener(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    void ActivateStateChanged(bool active) override { m_log.push_back(m_name + Format(".Active(%d)", int(active))); }
    pz::Quat<double> const& GetTrackingOrientation() const override { return m_orientation; }
    bool IsUpdateRequestedByObject(ISceneNode*) const override { return false; }
    void onMapAngleUpdated(double) override {}

private:
    std::string m_name;
    // Held by reference: the log must outlive the listener.
    Log& m_log;
    pz::Quat<double> m_orientation;
};

// A scene view (so that InsertSceneView takes it) that writes down its frame calls, commands and
// pointer events, with an opacity and a listener the test sets.
class LogView : public SceneView {
public:
    // The base gets neither scene nor renderer. Update and Render below do not call the base, so a
    // frame over these views records lines and draws nothing.
    LogView(unsigned int id, float x, float y, float width, float height, Log& log)
        : SceneView(id, x, y, width, height, nullptr, nullptr, nullptr, 96, 1.0, nullptr, false), m_log(log),
          m_name(std::to_string(id))
    {
    }
    void Update() override { m_log.push_back(m_name + ".Update"); }
    void Render() override
    {
        // The line is written before the listener changes, so the change takes effect between this
        // call and the screen's next request for the listener. With no next listener set, the
        // current one stays.
        m_log.push_back(m_name + ".Render");
        if (m_pNextListener)
            m_pListen = m_pNextListener;
    }
    void ExecuteCommandN(int command, float* args, int count, bool) override
    {
        std::string line = m_name + Format(".Cmd(%d:", command);
        // %g prints six significant digits and drops trailing zeros, so expected lines read
        // 0.106082, 0.3 or plain 36.
        for (int i = 0; i < count; ++i)
            line += Format(i ? ",%g" : "%g", args[i]);
        m_log.push_back(line + ")");
    }
    void ProcessNewTouchEvent(TTchEvt event, long pointerId, int x, int y) override
    {
        m_log.push_back(m_name + Format(".Touch(%d,%ld,%d,%d)", int(event), pointerId, x, y));
        if (m_onTouch)
            m_onTouch(); // last: it may reach the screen that holds this view
    }
    IViewListener* GetListener() const override { return m_pListen; }
    // Routing and hit tests go by the plain rectangle, never by this one.
    pz::Envelope<float> GetViewRectangleWithScissor() const override
    {
        // When switched on, this covers every point the tests use, so a hit test that asked for it
        // would find this view where the plain rectangle misses.
        return m_bScissored ? pz::Envelope<float>(0, 0, 10000, 10000, false) : GetViewRectangle();
    }
    // Replaces the base's opacity altogether; at the default of 1 the view counts as opaque and
    // can hide views below it.
    float GetOpacity() const override { return m_fOpacityOverride; }

    float m_fOpacityOverride = 1.0f;
    IViewListener* m_pListen = nullptr;
    IViewListener* m_pNextListener = nullptr; // becomes the listener during Render
    // Lets a test run code in the middle of the screen's event handling, for instance deleting a
    // view.
    std::function<void()> m_onTouch;
    bool m_bScissored = false;

private:
    Log& m_log;
    std::string m_name;
};

struct TRect {
    float x, y, width, height;
};

class ScreenControllerTest : public qortest::PlatformTest {
protected:
    // A screen of the given device size (ratio 1 unless asked) with the recorder as its renderer.
    void MakeScreen(unsigned int width, unsigned int height, float ratio = 1.0f)
    {
        // Replaces any earlier screen and drops its hold on its views, so a reference from Add
        // must not be used after the next MakeScreen.
        m_Screen.reset(new ScreenController(width, height, 96, ratio));
        m_Screen->SetGLWrappers(&m_Recorder, nullptr);
    }
    LogView& Add(unsigned int id, TRect r)
    {
        // The local pointer ends with the function, which leaves the screen as the view's owner.
        // The returned reference is good while the screen keeps the view, and DeleteView is not
        // refused on account of it.
        pz::shared_ptr<SceneView> view = pz::make_shared<LogView>(id, r.x, r.y, r.width, r.height, m_Log);
        EXPECT_EQ(m_Screen->InsertSceneView(view), 0);
        return static_cast<LogView&>(*view);
    }
    // The id must belong to a view of the screen: the result of find is dereferenced as it is.
    View& ViewOf(unsigned int id) { return *m_Screen->GetViews().find(id)->second; }
    void TearDown() override
    {
        // The screen and its views go while the platform set up by the base fixture is still
        // there.
        m_Screen.reset();
        PlatformTest::TearDown();
    }

    Log m_Log;
    // Declared before the screen, which keeps a pointer to it, so members are destroyed in the
    // right order as well. The same holds for the log the views write to.
    qortest::GlobeRenderRecorder m_Recorder;
    std::unique_ptr<ScreenController> m_Screen;
};

// The lines of a frame that draws the given views in that order: Frame({1, 2}) is 1.Update,
// 1.Render, 2.Update, 2.Render. Each view is updated right before its own rendering, not all views
// first.
Log Frame(std::initializer_list<int> ids)
{
    Log out;
    for (int id : ids) {
        const std::string n = std::to_string(id);
        out.insert(out.end(), {n + ".Update", n + ".Render"});
    }
    return out;
}

TEST_F(ScreenControllerTest, SizeIsLogicalTimesRatioInSinglePrecision)
{
    ScreenController screen(101, 33, 160, 1.1f);
    // Exact comparison works because both sides are the same single-precision product; a product
    // taken in double would differ in the last digits.
    EXPECT_EQ(screen.GetWidthAndHeight().x, 101.0f * 1.1f);
    EXPECT_EQ(screen.GetWidthAndHeight().y, 33.0f * 1.1f);
    // The ratio is widened from float, so it equals double(1.1f) and not the double 1.1.
    EXPECT_EQ(screen.GetPixelRatio(), double(1.1f));
    EXPECT_EQ(screen.GetWidth(), 111); // 111.1 truncated
    EXPECT_EQ(screen.GetHeight(), 36); // 36.3 truncated
    EXPECT_EQ(screen.GetDPI(), 160);
    EXPECT_EQ(screen.GetCustomData(), nullptr);
    EXPECT_FALSE(screen.GetVerticalFlip());
    // This screen is built directly and not through MakeScreen, so no wrapper was ever set.
    EXPECT_EQ(screen.GetGLWrapper(), nullptr);
}

TEST_F(ScreenControllerTest, SurfaceOfOnePixelOrLessRendersNothing)
{
    // One side of a single pixel is enough to refuse the frame, even when the other is 100.
    const struct {
        unsigned int width, height;
    } cases[] = {{1, 100}, {100, 1}, {0, 0}};
    for (const auto& c : cases) {
        MakeScreen(c.width, c.height);
        Add(1, {0, 0, 100, 100});
        // The recorder is shared by the screens of all cases, so its log is emptied before each
        // frame that is checked.
        m_Recorder.log.clear();
        // The refusal comes before any view is updated and before the viewport is set, as the two
        // empty logs show.
        EXPECT_EQ(m_Screen->Render(), -6) << c.width << "x" << c.height;
        EXPECT_TRUE(m_Log.empty());
        EXPECT_TRUE(m_Recorder.Of("SetViewport").empty());
    }
    // 1.5 device pixels truncate to 1.
    MakeScreen(1, 100, 1.5f);
    EXPECT_EQ(m_Screen->Render(), -6);
}

TEST_F(ScreenControllerTest, FrameSkipsOnlyViewsOneOpaqueViewAboveCoversWhole)
{
    // Higher ids lie above lower ones. In "two halves together" views 2 and 3 hide view 1 between
    // them, but neither contains it alone, so it is still drawn. In "covered by the middle one"
    // view 2 spans 0 to 100 and contains view 1, which spans 10 to 30, so view 1 is skipped
    // although the topmost view does not touch it.
    const struct {
        const char* name;
        std::vector<TRect> views; // ids 1, 2, ...
        float topOpacity;
        Log expected;
    } cases[] = {
        {"equal opaque", {{0, 0, 100, 100}, {0, 0, 100, 100}}, 1.0f, Frame({2})},
        {"upper translucent", {{0, 0, 100, 100}, {0, 0, 100, 100}}, 0.99f, Frame({1, 2})},
        {"upper larger", {{10, 10, 50, 50}, {0, 0, 100, 100}}, 1.0f, Frame({2})},
        {"upper smaller", {{0, 0, 100, 100}, {10, 10, 50, 50}}, 1.0f, Frame({1, 2})},
        {"two halves together", {{0, 0, 100, 100}, {0, 0, 50, 100}, {50, 0, 50, 100}}, 1.0f, Frame({1, 2, 3})},
        {"covered by the middle one", {{10, 10, 20, 20}, {0, 0, 100, 100}, {60, 60, 10, 10}}, 1.0f, Frame({2, 3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MakeScreen(200, 150);
        m_Log.clear();
        unsigned int id = 0;
        LogView* top = nullptr;
        for (const TRect& r : c.views)
            top = &Add(++id, r);
        // The opacity of the case goes to the last view added; the views below keep 1.
        top->m_fOpacityOverride = c.topOpacity;
        m_Recorder.log.clear();
        EXPECT_EQ(m_Screen->Render(), 0);
        EXPECT_EQ(m_Log, c.expected);
        // The viewport is set once for the whole surface, not once per view.
        EXPECT_EQ(m_Recorder.Of("SetViewport"), Log{"SetViewport(0,0,200,150)"});
    }
}

TEST_F(ScreenControllerTest, ListenerHearsAroundEachFrameAndIsAskedAgain)
{
    MakeScreen(100, 100);
    LogListener first("a", m_Log), second("b", m_Log);
    LogView& lower = Add(1, {0, 0, 50, 50});
    LogView& upper = Add(2, {50, 50, 50, 50});
    // Both views share one listener, which must still hear a separate on and off for each view
    // instead of one pair for the frame.
    lower.m_pListen = &first;
    upper.m_pListen = &first;
    // The upper view changes its listener while it renders. The screen asks again afterwards, so
    // "a" hears Active(1) before the view's update and "b" hears Active(0) after its rendering.
    upper.m_pNextListener = &second;
    EXPECT_EQ(m_Screen->Render(), 0);
    EXPECT_EQ(m_Log, (Log{"a.Active(1)", "1.Update", "1.Render", "a.Active(0)", "a.Active(1)", "2.Update", "2.Render",
                          "b.Active(0)"}));
}

TEST_F(ScreenControllerTest, RenderListThatCannotGrowLeavesViewsOut)
{
    MakeScreen(100, 100);
    for (unsigned int id = 1; id <= 3; ++id)
        Add(id, {float(id) * 10, 0, 10, 10});
    // A clean frame is run first to count its heap requests; the loop below then repeats the frame
    // once per request and refuses a different one each time.
    uint64 requests = 0;
    {
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        ASSERT_EQ(m_Screen->Render(), 0);
        requests = counting.Requests();
    }
    // With no requests the loop would not run and the test would prove nothing.
    ASSERT_GT(requests, 0u);
    ASSERT_EQ(m_Log, Frame({1, 2, 3}));
    bool leftOut = false;
    for (uint64 k = 1; k <= requests; ++k) {
        m_Log.clear();
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            // A refused request does not fail the frame: the answer stays 0 and the views that
            // could not be listed are missing from it.
            EXPECT_EQ(m_Screen->Render(), 0);
        }
        // Whatever was refused, the views drawn keep their order and their frame calls.
        const Log all = Frame({1, 2, 3});
        // This position never moves back, so the log must follow the order of the full frame, with
        // gaps allowed. Lines of views 2 and 3 alone match at 2, 3, 4 and 5; a line of view 1
        // after them would run to the end and fail.
        std::size_t at = 0;
        for (const std::string& line : m_Log) {
            while (at < all.size() && all[at] != line)
                ++at;
            EXPECT_LT(at, all.size()) << line << " at fault " << k;
        }
        // An odd count would mean a view that was updated but not rendered, or the reverse.
        EXPECT_EQ(m_Log.size() % 2, 0u);
        // Collected over all rounds: at least one refusal must cost a view, or the faults never
        // reached the render list.
        leftOut |= m_Log.size() < all.size();
    }
    EXPECT_TRUE(leftOut);
    m_Log.clear();
    // Once memory is there again the next frame is whole, so a failed frame leaves no lasting gap.
    EXPECT_EQ(m_Screen->Render(), 0);
    EXPECT_EQ(m_Log, Frame({1, 2, 3}));
}

TEST_F(ScreenControllerTest, HitTestIsHalfOpenAndTopmostWins)
{
    MakeScreen(200, 200);
    Add(1, {10, 20, 30, 40});
    Add(2, {30, 50, 30, 30});
    // View 1 covers x 10 to 39 and y 20 to 59, view 2 x 30 to 59 and y 50 to 79. They share x 30
    // to 39 and y 50 to 59, where view 2 wins: (39, 59) gives 2, while (39, 49) lies just above it
    // and gives 1.
    const struct {
        unsigned int x, y;
        unsigned int expected; // 0: no view
    } cases[] = {
        {10, 20, 1}, {39, 59, 2}, {39, 49, 1}, {40, 30, 0}, {20, 60, 0}, {20, 59, 1}, {9, 30, 0}, {10, 19, 0},
        {30, 50, 2}, {59, 79, 2}, {60, 60, 0}, {30, 80, 0},
    };
    for (const auto& c : cases) {
        pz::shared_ptr<IView> hit = m_Screen->HitTest(c.x, c.y);
        if (c.expected == 0)
            EXPECT_FALSE(hit) << c.x << "," << c.y;
        else
            EXPECT_EQ(hit.get(), m_Screen->GetView(c.expected).first.get()) << c.x << "," << c.y;
    }
    // A scene view's scissor offsets do not widen the rectangle the point is tested against.
    static_cast<LogView&>(ViewOf(2)).m_bScissored = true;
    // Both this point, on the open edge of view 2, and the next one, inside view 1 alone, would go
    // to view 2 if its scissored rectangle were used.
    EXPECT_FALSE(m_Screen->HitTest(60, 60));
    EXPECT_EQ(m_Screen->HitTest(20, 30).get(), m_Screen->GetView(1u).first.get());
    static_cast<LogView&>(ViewOf(2)).m_bScissored = false;
    // The point is scaled to device pixels first: 26 × 1.5 = 39 lies inside, 27 × 1.5 = 40.5 not.
    m_Screen->SetPixelRatio(1.5);
    // The y value is scaled too: 14 × 1.5 = 21 lies below the top edge at 20, which an unscaled 14
    // would miss.
    EXPECT_TRUE(m_Screen->HitTest(26, 14));
    EXPECT_FALSE(m_Screen->HitTest(27, 14));
}

TEST_F(ScreenControllerTest, WheelZoomsTheViewUnderThePointTowardIt)
{
    MakeScreen(200, 200, 1.5f);
    Add(1, {10, 20, 100, 100});
    Add(2, {150, 150, 10, 10});
    // The sign of the delta picks command 5 or 6, and the delta is passed on with its sign. The
    // last two arguments are the point relative to the view's corner: 46 - 10 = 36 and 61 - 20 =
    // 41. For view 2, 101 × 1.5 = 151.5 becomes 151, and 151 - 150 = 1.
    const struct {
        float delta;
        unsigned int x, y;
        Log expected;
    } cases[] = {
        // 31 × 1.5 = 46.5 and 41 × 1.5 = 61.5 truncate to 46 and 61.
        {-3.0f, 31, 41, {"1.Cmd(6:-3,0,36,41)"}},
        {2.5f, 31, 41, {"1.Cmd(5:2.5,0,36,41)"}},
        {0.0f, 31, 41, {}},
        {1.0f, 101, 101, {"2.Cmd(5:1,0,1,1)"}},
        {1.0f, 180, 180, {}},
    };
    for (const auto& c : cases) {
        m_Log.clear();
        // The answer is 0 also when nothing is sent, for a zero delta or a point outside every
        // view.
        EXPECT_EQ(m_Screen->ScrollEvent(c.delta, c.x, c.y), 0);
        EXPECT_EQ(m_Log, c.expected) << c.delta << " at " << c.x << "," << c.y;
    }
}

TEST_F(ScreenControllerTest, PointerEventsReachTheViewUnderThePoint)
{
    MakeScreen(300, 300, 1.5f);
    Add(1, {0, 0, 300, 300});
    Add(2, {0, 0, 100, 100});
    Add(3, {50, 50, 100, 100});
    // Up and cancel go down from the top view: each view that misses the point is told with -1,-1,
    // and the walk ends at the first view that holds it. Thus at (15, 15) view 1 hears nothing,
    // and at (250, 250), which scales to 375, all three are told of a miss. Down and move reach
    // the topmost view under the point alone.
    const struct {
        TTchEvt event;
        unsigned int x, y;
        Log expected;
    } cases[] = {
        // (15, 15) → (22.5, 22.5): over 2 and 1, outside 3.
        {eTchUp, 15, 15, {"3.Touch(2,-231,-1,-1)", "2.Touch(2,-231,22,22)"}},
        {eTchCancel, 15, 15, {"3.Touch(3,-231,-1,-1)", "2.Touch(3,-231,22,22)"}},
        {eTchUp, 250, 250, {"3.Touch(2,-231,-1,-1)", "2.Touch(2,-231,-1,-1)", "1.Touch(2,-231,-1,-1)"}},
        {eTchDown, 41, 41, {"3.Touch(0,-231,11,11)"}},
        {eTchMove, 15, 15, {"2.Touch(1,-231,22,22)"}},
        {eTchDown, 250, 250, {}},
    };
    for (const auto& c : cases) {
        m_Log.clear();
        EXPECT_EQ(m_Screen->HandleTouchEvent(c.event, -231, c.x, c.y), 0);
        EXPECT_EQ(m_Log, c.expected) << int(c.event) << " at " << c.x << "," << c.y;
    }
}

pz::vector<pz::Vec2<int>> Pz(std::vector<pz::Vec2<int>> const& points)
{
    pz::vector<pz::Vec2<int>> out;
    for (pz::Vec2<int> const& p : points)
        out.push_back(p);
    return out;
}

TEST_F(ScreenControllerTest, TouchInputBecomesCommandsOfEveryViewUnderTheFirstPoint)
{
    using Points = std::vector<pz::Vec2<int>>;
    // The first current point, (110, 120) or (100, 100), selects views 3 and 1, served from the
    // top down, with points made relative to each view: (100, 100) in view 1 for (110, 120). A
    // repeated tap compares first points, so the extra (5, 5) does not matter. The pinch sends the
    // change of distance over the whole-number diagonal: 150 / 1414 = 0.106082 and 150 / 500 =
    // 0.3; an unrounded diagonal of 1414.21 would print 0.106066.
    const struct {
        const char* name;
        Points previous; // handed in first as type 1, which routes nothing
        eTouch_Type type;
        Points current;
        Log expected;
    } cases[] = {
        {"down", {}, eTouch_Down, {{110, 120}}, {"3.Cmd(0:110,120)", "1.Cmd(0:100,100)"}},
        {"down again on the same point",
         {{110, 120}, {5, 5}},
         eTouch_Down,
         {{110, 120}},
         {"3.Cmd(0:110,120)", "3.Cmd(3:0.1,1)", "1.Cmd(0:100,100)", "1.Cmd(3:0.1,1)"}},
        {"down on another point", {{110, 121}}, eTouch_Down, {{110, 120}}, {"3.Cmd(0:110,120)", "1.Cmd(0:100,100)"}},
        {"pan", {{60, 70}}, eTouch_Move, {{110, 120}}, {"3.Cmd(1:60,70,110,120)", "1.Cmd(1:50,50,100,100)"}},
        // Distances 100 and 250 over the diagonals 1414 (1000 × 1000) and 500 (300 × 400).
        {"pinch",
         {{100, 100}, {100, 200}},
         eTouch_Move,
         {{100, 100}, {100, 350}},
         {"3.Cmd(3:0.106082,0)", "1.Cmd(3:0.3,0)"}},
        // 100.5 and 100 truncate alike.
        {"pinch without change", {{100, 100}, {100, 200}}, eTouch_Move, {{100, 100}, {110, 200}}, {}},
        {"three fingers", {{100, 100}, {100, 200}}, eTouch_Move, {{100, 100}, {100, 350}, {1, 1}}, {}},
        {"move without previous", {}, eTouch_Move, {{110, 120}}, {}},
        {"up", {{110, 120}}, eTouch_Up, {{110, 120}}, {}},
        {"outside every view", {}, eTouch_Down, {{1500, 1500}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ratio is not applied to touch points.
        MakeScreen(500, 500, 2.0f);
        Add(1, {10, 20, 300, 400});
        Add(2, {400, 400, 50, 50});
        Add(3, {0, 0, 1000, 1000});
        // Stores the previous points without sending a command; the log is cleared afterwards so
        // it holds the lines of the tested call alone.
        m_Screen->HandleTouchInput(eTouch_Up, Pz(c.previous));
        m_Log.clear();
        // If the ratio of 2 were applied, (110, 120) would become (220, 240) and view 1 would log
        // 210,220 instead of 100,100.
        m_Screen->HandleTouchInput(c.type, Pz(c.current));
        EXPECT_EQ(m_Log, c.expected);
    }
}

TEST_F(ScreenControllerTest, TouchPointsAreKeptAlsoWhenNoViewHoldsThem)
{
    MakeScreen(500, 500);
    Add(1, {10, 20, 300, 400});
    m_Screen->HandleTouchInput(eTouch_Down, pz::vector<pz::Vec2<int>>{{900, 900}});
    EXPECT_TRUE(m_Log.empty());
    m_Screen->HandleTouchInput(eTouch_Move, pz::vector<pz::Vec2<int>>{{110, 120}});
    // The current point chooses the view; the kept one is only made relative to it: 900 - 10 = 890
    // and 900 - 20 = 880, sent although they lie outside the view.
    EXPECT_EQ(m_Log, Log{"1.Cmd(1:890,880,100,100)"});

    // An empty list routes nothing and is kept: the next down is no second tap.
    m_Log.clear();
    m_Screen->HandleTouchInput(eTouch_Down, pz::vector<pz::Vec2<int>>());
    EXPECT_TRUE(m_Log.empty());
    // The same point was kept two calls earlier. Had the empty list been ignored, this down would
    // also send the second-tap command 3.
    m_Screen->HandleTouchInput(eTouch_Down, pz::vector<pz::Vec2<int>>{{110, 120}});
    EXPECT_EQ(m_Log, Log{"1.Cmd(0:100,100)"});
}

TEST_F(ScreenControllerTest, TouchPointsThatCannotBeCopiedAreForgotten)
{
    MakeScreen(500, 500);
    Add(1, {10, 20, 300, 400});
    m_Screen->HandleTouchInput(eTouch_Up, pz::vector<pz::Vec2<int>>{{110, 120}});
    // Built before the faults begin, so the refusal hits the screen's own copy and not this list.
    const pz::vector<pz::Vec2<int>> two{{110, 120}, {5, 5}};
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        m_Screen->HandleTouchInput(eTouch_Up, two);
    }
    // Neither the old point nor a part of the new list is taken for the previous tap.
    m_Screen->HandleTouchInput(eTouch_Down, pz::vector<pz::Vec2<int>>{{110, 120}});
    // The old list and the new one both start with (110, 120), so whichever survived would show
    // here as an added 1.Cmd(3:0.1,1).
    EXPECT_EQ(m_Log, Log{"1.Cmd(0:100,100)"});
}

TEST_F(ScreenControllerTest, ViewsReachingTheScreenDuringAnEventSurviveIt)
{
    // A view's gesture observers may run the host's code, which may delete views of the screen.
    MakeScreen(300, 300);
    Add(1, {0, 0, 300, 300});
    LogView& middle = Add(2, {0, 0, 100, 100});
    LogView& top = Add(3, {50, 50, 100, 100});
    std::vector<int> answers;
    // The view deletes itself from inside its own event. The screen's extra hold makes DeleteView
    // answer -2, so the object is not destroyed while its method is running.
    top.m_onTouch = [&] { answers.push_back(m_Screen->DeleteView(3u)); };
    // View 1 is not being told at that moment, so its deletion succeeds with 0, and the walk must
    // cope with the entry having gone.
    middle.m_onTouch = [&] { answers.push_back(m_Screen->DeleteView(1u)); };
    EXPECT_EQ(m_Screen->HandleTouchEvent(eTchUp, 7, 250, 250), 0);
    // The view being told is held for the call; one below it may go, and is then not visited.
    EXPECT_EQ(answers, (std::vector<int>{-2, 0}));
    EXPECT_EQ(m_Log, (Log{"3.Touch(2,7,-1,-1)", "2.Touch(2,7,-1,-1)"}));
    EXPECT_EQ(m_Screen->GetViews().size(), 2u);

    answers.clear();
    m_Log.clear();
    top.m_onTouch = nullptr;
    middle.m_onTouch = [&] { answers.push_back(m_Screen->DeleteView(2u)); };
    // Here the view deleting itself is the one hit by the point, which is held for the call just
    // like a view told of a miss.
    EXPECT_EQ(m_Screen->HandleTouchEvent(eTchUp, 7, 10, 10), 0);
    EXPECT_EQ(answers, std::vector<int>{-2});
    EXPECT_EQ(m_Log, (Log{"3.Touch(2,7,-1,-1)", "2.Touch(2,7,10,10)"}));
    EXPECT_EQ(m_Screen->GetViews().size(), 2u);
}

TEST_F(ScreenControllerTest, ViewsThatCannotBeStoredAreRefused)
{
    MakeScreen(100, 100);
    // Made before the faults, so the first -5 comes from storing the view and not from making it.
    pz::shared_ptr<SceneView> view = pz::make_shared<LogView>(4, 0, 0, 10, 10, m_Log);
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        EXPECT_EQ(m_Screen->InsertSceneView(view), -5);
        IScreen::TViewRecord made = m_Screen->CreateView(0, 0, 1, 1, 1);
        EXPECT_FALSE(made.first);
        EXPECT_EQ(made.second, -5);
        made = m_Screen->CreateView(9, 0, 0, 1, 1, 0);
        EXPECT_FALSE(made.first);
        EXPECT_EQ(made.second, -5);
    }
    // A refused call leaves no entry behind, neither an empty one nor one under the requested id
    // 9.
    EXPECT_TRUE(m_Screen->GetViews().empty());
    EXPECT_EQ(m_Screen->InsertSceneView(view), 0);
    // The highest stored id is 4, so the next is 5: the failed attempts used up no id.
    EXPECT_EQ(m_Screen->CreateView(0, 0, 1, 1, 1).second, 5);
}

TEST_F(ScreenControllerTest, CreateViewByKindWithTheNextId)
{
    MakeScreen(200, 100);
    // The arguments are x, y, width and height as shares of the 200 × 100 screen: left 50, top 50,
    // right 50 + 100 = 150, bottom 50 + 25 = 75. The last one is the kind, 1 for a simple view and
    // 0 for a scene view. On success the second part of the record is the new id.
    IScreen::TViewRecord simple = m_Screen->CreateView(0.25f, 0.5f, 0.5f, 0.25f, 1);
    ASSERT_TRUE(simple.first);
    EXPECT_EQ(simple.second, 1);
    EXPECT_NE(dynamic_cast<SimpleView*>(simple.first.get()), nullptr);
    const View& view = ViewOf(1);
    EXPECT_EQ(view.GetViewRectangle(), pz::Envelope<float>(50, 50, 150, 75, false));
    // x in left, height in top, width in right, y in bottom.
    EXPECT_EQ(ViewOf(1).GetSizeRatioFromScreen(), pz::Envelope<float>(0.25f, 0.25f, 0.5f, 0.5f, false));

    IScreen::TViewRecord scene = m_Screen->CreateView(0, 0, 1, 1, 0);
    ASSERT_TRUE(scene.first);
    EXPECT_EQ(scene.second, 2);
    EXPECT_NE(dynamic_cast<SceneView*>(scene.first.get()), nullptr);

    // Any of these kinds gives an empty pointer and -5, and no view is added.
    for (int kind : {2, -1, 7}) {
        IScreen::TViewRecord refused = m_Screen->CreateView(0, 0, 1, 1, kind);
        EXPECT_FALSE(refused.first) << kind;
        EXPECT_EQ(refused.second, -5) << kind;
    }
    EXPECT_EQ(m_Screen->GetViews().size(), 2u);
}

TEST_F(ScreenControllerTest, CreateViewWithAnIdIsASceneViewUnlessTheIdIsTaken)
{
    MakeScreen(200, 100);
    // Six arguments begin with the wanted id. The second part of the record is then a status, 0
    // for success, and not the id as in the call with five. The closing 1 does not make a simple
    // view here.
    IScreen::TViewRecord made = m_Screen->CreateView(5, 0.5f, 0, 0.5f, 1, 1);
    ASSERT_TRUE(made.first);
    EXPECT_EQ(made.second, 0);
    auto* scene = dynamic_cast<SceneView*>(made.first.get());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetId(), 5u);
    EXPECT_EQ(ViewOf(5).GetViewRectangle(), pz::Envelope<float>(100, 0, 200, 100, false));

    // A taken id is refused with -4 and the first view stays, unlike InsertSceneView, which
    // replaces it.
    IScreen::TViewRecord again = m_Screen->CreateView(5, 0, 0, 1, 1, 0);
    EXPECT_FALSE(again.first);
    EXPECT_EQ(again.second, -4);
    EXPECT_EQ(m_Screen->GetView(5).first.get(), made.first.get());
    // The next id follows the highest.
    EXPECT_EQ(m_Screen->CreateView(0, 0, 1, 1, 1).second, 6);
}

TEST_F(ScreenControllerTest, OnlyTheHighestFreedIdComesBack)
{
    MakeScreen(100, 100);
    // The records are dropped at once, so the screen alone holds the views and the deletions by id
    // below can succeed.
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(m_Screen->CreateView(0, 0, 1, 1, 1).second, id);
    EXPECT_EQ(m_Screen->DeleteView(2u), 0);
    // The next id is the highest in use plus one: with 1 and 3 left it is 4, and the gap at 2 is
    // not filled. Deleting 4 makes 3 the highest again, so 4 is given out a second time.
    EXPECT_EQ(m_Screen->CreateView(0, 0, 1, 1, 1).second, 4);
    EXPECT_EQ(m_Screen->DeleteView(4u), 0);
    EXPECT_EQ(m_Screen->CreateView(0, 0, 1, 1, 1).second, 4);
}

TEST_F(ScreenControllerTest, DeleteRefusesWhileOthersHoldTheView)
{
    MakeScreen(100, 100);
    pz::shared_ptr<IView> handle = m_Screen->CreateView(0, 0, 1, 1, 1).first;
    {
        pz::shared_ptr<IView> hostCopy = handle;
        // Deleting through a handle allows for the screen's hold and that handle. The copy is one
        // holder more, so the call answers -2 and leaves the handle and the view in place.
        EXPECT_EQ(m_Screen->DeleteView(handle), -2);
        EXPECT_TRUE(handle);
        EXPECT_EQ(m_Screen->GetView(1u).second, 0);
    }
    // By id, the caller's handle alone is enough to refuse.
    EXPECT_EQ(m_Screen->DeleteView(1u), -2);
    // On success the caller's handle is emptied as well, so it cannot keep the deleted view alive.
    EXPECT_EQ(m_Screen->DeleteView(handle), 0);
    EXPECT_FALSE(handle);
    EXPECT_EQ(m_Screen->GetView(1u).second, -1);

    EXPECT_EQ(m_Screen->DeleteView(1u), -1);
    // Never added to the screen; carrying id 1 does not make it one of the screen's views.
    pz::shared_ptr<IView> stranger = pz::make_shared<SimpleView>(1, 0, 0, 1, 1, nullptr, nullptr, 96, 1.0, nullptr);
    EXPECT_EQ(m_Screen->DeleteView(stranger), -1);
    pz::shared_ptr<IView> empty;
    EXPECT_EQ(m_Screen->DeleteView(empty), -1);
}

TEST_F(ScreenControllerTest, LookupsAndInsertion)
{
    MakeScreen(100, 100);
    IScreen::TViewRecord none = m_Screen->GetView();
    EXPECT_FALSE(none.first);
    EXPECT_EQ(none.second, -1);
    EXPECT_EQ(m_Screen->GetView(3u).second, -1);

    Add(7, {0, 0, 10, 10});
    LogView& three = Add(3, {0, 0, 10, 10});
    // Without an id the view with the lowest id is returned, here 3, although 7 was added first.
    IScreen::TViewRecord lowest = m_Screen->GetView();
    EXPECT_EQ(lowest.first.get(), static_cast<IView*>(&three));
    EXPECT_EQ(lowest.second, 0);

    // Insertion replaces the view of its id.
    LogView& replacement = Add(3, {5, 5, 10, 10});
    EXPECT_EQ(m_Screen->GetViews().size(), 2u);
    // The record in lowest still holds the replaced view, so the new one cannot have been given
    // its address and the comparison tells them apart.
    EXPECT_EQ(m_Screen->GetView(3u).first.get(), static_cast<IView*>(&replacement));

    // By key, below the number of views only; a missing key adds nothing.
    EXPECT_EQ(m_Screen->GetViewAt(1), nullptr);
    LogView& one = Add(1, {0, 0, 10, 10});
    // With views 1, 3 and 7 the count is 3: key 1 is found, 2 is below the count but missing, and
    // 7 exists but is not below the count, so it gives null.
    EXPECT_EQ(m_Screen->GetViewAt(1), static_cast<View*>(&one));
    EXPECT_EQ(m_Screen->GetViewAt(2), nullptr);
    EXPECT_EQ(m_Screen->GetViewAt(-1), nullptr);
    EXPECT_EQ(m_Screen->GetViewAt(7), nullptr);
    EXPECT_EQ(m_Screen->GetViews().size(), 3u);
    EXPECT_EQ(m_Screen->RemoveSceneView(3), 1);
    EXPECT_EQ(m_Screen->GetViews().size(), 3u);
}

TEST_F(ScreenControllerTest, ViewsFollowTheSurfaceByTheirRatios)
{
    MakeScreen(100, 100);
    m_Screen->CreateView(0, 0, 0.5f, 1, 1);
    m_Screen->CreateView(0.5f, 0.25f, 0.5f, 0.75f, 1);
    // The shares given at creation are applied to the new size: view 2 gets left 150, top 50,
    // right 150 + 150 = 300 and bottom 50 + 150 = 200.
    EXPECT_EQ(m_Screen->ResizeScreen(300, 200), 0);
    EXPECT_EQ(ViewOf(1).GetViewRectangle(), pz::Envelope<float>(0, 0, 150, 200, false));
    EXPECT_EQ(ViewOf(2).GetViewRectangle(), pz::Envelope<float>(150, 50, 300, 200, false));

    EXPECT_EQ(m_Screen->ResizeView(9, 0, 0, 1, 1), -1);
    // New shares take effect at once and replace the stored ones: 0.25 × 300 = 75 and 0.5 × 200 =
    // 100 for the corner, with a size of 75 × 100.
    EXPECT_EQ(m_Screen->ResizeView(2, 0.25f, 0.5f, 0.25f, 0.5f), 0);
    EXPECT_EQ(ViewOf(2).GetViewRectangle(), pz::Envelope<float>(75, 100, 150, 200, false));
    EXPECT_EQ(ViewOf(2).GetSizeRatioFromScreen(), pz::Envelope<float>(0.25f, 0.5f, 0.25f, 0.5f, false));

    // The ratio alone moves nothing; the next resize uses it.
    m_Screen->SetPixelRatio(2.0);
    EXPECT_EQ(m_Screen->GetWidthAndHeight(), pz::Vec2<float>(300, 200));
    EXPECT_EQ(ViewOf(1).GetViewRectangle(), pz::Envelope<float>(0, 0, 150, 200, false));
    // The size is given in logical units and multiplied by the ratio set before: 100 × 2 = 200 and
    // 50 × 2 = 100. The views are laid out again and take over the ratio.
    EXPECT_EQ(m_Screen->ResizeScreen(100, 50), 0);
    EXPECT_EQ(m_Screen->GetWidthAndHeight(), pz::Vec2<float>(200, 100));
    EXPECT_EQ(ViewOf(1).GetViewRectangle(), pz::Envelope<float>(0, 0, 100, 100, false));
    EXPECT_EQ(ViewOf(1).GetPixelRatio(), 2.0);

    // Sets the device size as given, without the ratio, and does not lay out the views: view 1
    // keeps its 100 × 100.
    m_Screen->SetWidthAndHeight(33.5f, 44.5f);
    EXPECT_EQ(m_Screen->GetWidthAndHeight(), pz::Vec2<float>(33.5f, 44.5f));
    EXPECT_EQ(ViewOf(1).GetViewRectangle(), pz::Envelope<float>(0, 0, 100, 100, false));
}

} // namespace ScreenController_test
} // namespace
