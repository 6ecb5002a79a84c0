// The base view: its rectangle and size ratios, the coverage test of the screen and the change
// notices it raises flags for and passes on.
#include <Sphere/View.h>

#include <support/NeutralView.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Makes the opacity adjustable, so that the coverage test can meet a view that fills the rectangle
// but is not opaque.
class TestView : public qortest::NeutralView {
public:
    TestView(float x, float y, float w, float h) : NeutralView(x, y, w, h) {}
    float GetOpacity() const override { return opacity; }
    float opacity = 1.0f;
};

// Keeps each notice in order of arrival, so a test can check the count as well as the values
// passed on.
struct Heard : UpdateListener {
    struct Notice {
        Type type;
        unsigned long value;
        long detail;
    };
    std::vector<Notice> notices;
    void StateChanged(Type type, unsigned long value, long detail) override { notices.push_back({type, value, detail}); }
};

TEST(ViewRectangle, ConstructorTruncatesTheSizeAndResizeKeepsIt)
{
    // Only the size loses its fraction, 10.7 to 10 and 5.9 to 5; the position stays as given.
    TestView view(10.5f, 20.25f, 10.7f, 5.9f);
    EXPECT_EQ(view.GetX(), 10.5f);
    EXPECT_EQ(view.GetY(), 20.25f);
    EXPECT_EQ(view.GetWidth(), 10.0f);
    EXPECT_EQ(view.GetHeight(), 5.0f);

    // The last argument is the pixel ratio. It is stored and does not scale the size: the width
    // stays 10.7.
    view.Resize(1.5f, 2.5f, 10.7f, 5.9f, 1.5f);
    EXPECT_EQ(view.GetWidth(), 10.7f);
    EXPECT_EQ(view.GetHeight(), 5.9f);
    EXPECT_EQ(view.GetPixelRatio(), 1.5);

    // The edges are position plus size: 10 + 30 = 40 and 20 + 40 = 60.
    TestView placed(10.0f, 20.0f, 30.0f, 40.0f);
    const pz::Envelope<float> r = placed.GetViewRectangleWithScissor();
    EXPECT_EQ(r.left, 10.0f);
    EXPECT_EQ(r.top, 20.0f);
    EXPECT_EQ(r.right, 40.0f);
    EXPECT_EQ(r.bottom, 60.0f);
}

TEST(ViewRectangle, SizeRatiosKeepTheirSlots)
{
    TestView view(0.0f, 0.0f, 10.0f, 10.0f);
    const pz::Envelope<float>& fresh = view.GetSizeRatioFromScreen();
    EXPECT_EQ(fresh.left, 0.0f);
    EXPECT_EQ(fresh.top, 0.0f);
    EXPECT_EQ(fresh.right, 0.0f);
    EXPECT_EQ(fresh.bottom, 0.0f);
    // x, height, width, y: the screen, its builder and the export read them in these slots.
    pz::Envelope<float> ratios;
    // Four different values, so that any two slots exchanged would show. These are not edges: top
    // holds the height 0.4 and bottom the y 0.2.
    ratios.left = 0.1f;
    ratios.top = 0.4f;
    ratios.right = 0.3f;
    ratios.bottom = 0.2f;
    view.SetSizeRatioFromScreen(ratios);
    const pz::Envelope<float>& kept = view.GetSizeRatioFromScreen();
    EXPECT_EQ(kept.left, 0.1f);
    EXPECT_EQ(kept.top, 0.4f);
    EXPECT_EQ(kept.right, 0.3f);
    EXPECT_EQ(kept.bottom, 0.2f);
}

TEST(ViewCoverage, ContainmentAndOpacity)
{
    // This view spans 10 to 30 both ways. Shifted by one, the other starts at 11 and leaves a
    // strip on the left; one short, it ends at 29. Touching edges count as covered.
    struct Case {
        const char* name;
        float x, y, w, h;
        float opacity;
        bool covered;
    };
    // This view is (10, 10) size 20 x 20.
    const Case cases[] = {
        {"equal and opaque", 10, 10, 20, 20, 1.0f, true},
        {"equal, opacity 0.99", 10, 10, 20, 20, 0.99f, false},
        {"larger", 0, 0, 40, 40, 1.0f, true},
        {"shifted right by one", 11, 10, 20, 20, 1.0f, false},
        {"one short at the bottom", 10, 10, 20, 19, 1.0f, false},
        {"inside", 12, 12, 10, 10, 1.0f, false},
    };
    TestView self(10.0f, 10.0f, 20.0f, 20.0f);
    for (const Case& c : cases) {
        TestView other(c.x, c.y, c.w, c.h);
        other.opacity = c.opacity;
        EXPECT_EQ(self.IsFullyCoveredBy(other), c.covered) << c.name;
    }
    // Equal opaque views cover each other, so the answer alone does not tell which one is in
    // front.
    TestView same(10.0f, 10.0f, 20.0f, 20.0f);
    EXPECT_TRUE(same.IsFullyCoveredBy(self));
    EXPECT_TRUE(self.IsFullyCoveredBy(same));

    // A simple view keeps its opacity of 1.0: it hides every view inside its rectangle, and only those.
    const qortest::NeutralView simple(0.0f, 0.0f, 100.0f, 50.0f);
    EXPECT_TRUE(self.IsFullyCoveredBy(simple));
    EXPECT_TRUE(TestView(0.0f, 0.0f, 100.0f, 50.0f).IsFullyCoveredBy(simple));
    // The right edge is 90 + 20 = 110, beyond 100, although the bottom at 45 is still inside 50.
    EXPECT_FALSE(TestView(90.0f, 40.0f, 20.0f, 5.0f).IsFullyCoveredBy(simple));
}

// The listener lists live on the platform's heap.
using ViewNotices = qortest::PlatformTest;

TEST_F(ViewNotices, FlagsThenOwnListenersThenTheCallback)
{
    struct Case {
        UpdateListener::Type type;
        bool update;
        bool redraw;
    };
    const Case cases[] = {
        {UpdateListener::eUpdateScene, true, false},
        {UpdateListener::eRedrawScene, false, true},
        {UpdateListener::eUpdateData, false, false},
    };
    // A new view for each type, because a flag raised by one case would otherwise still be up in
    // the next.
    for (const Case& c : cases) {
        TestView view(0.0f, 0.0f, 10.0f, 10.0f);
        Heard same;
        Heard other;
        std::vector<int> order;
        view.RegisterUpdateListener(&same, c.type);
        // Registers for the following type, wrapping from 2 to 0, so a notice delivered to the
        // wrong list would be heard.
        view.RegisterUpdateListener(&other, UpdateListener::Type((c.type + 1) % 3));
        // Records how many notices the listener has at that moment: 0 would mean the callback ran
        // too early, and a second entry that it ran twice.
        view.SetRenderUpdateCallback(pz::function<void>([&] { order.push_back(int(same.notices.size())); }));

        view.StateChanged(c.type, 42, 7);

        // A data update raises neither flag, yet its listeners and the callback are still told.
        EXPECT_EQ(view.IsForceUpdateRaised(), c.update) << c.type;
        EXPECT_EQ(view.IsRedrawRaised(), c.redraw) << c.type;
        ASSERT_EQ(same.notices.size(), 1u) << c.type;
        EXPECT_EQ(same.notices[0].type, c.type);
        EXPECT_EQ(same.notices[0].value, 42u);
        // The view passes the value 42 on but not the detail 7, which it replaces. Where long has
        // 64 bits the replacement is 4294967295 and not -1.
        EXPECT_EQ(same.notices[0].detail, long(4294967295ul));
        EXPECT_TRUE(other.notices.empty()) << c.type;
        // The callback runs once, after the listener heard the notice.
        EXPECT_EQ(order, std::vector<int>{1}) << c.type;
    }
}

} // namespace
