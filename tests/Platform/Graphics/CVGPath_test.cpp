// Vector-graphics paths: the bounding box, repeat counts, smooth curves and the current point.
#include "CVGTest.h"

#include <functional>
#include <memory>

namespace qortest {
namespace CVGPath_test {
namespace {

using W = CvgWriter;
using E = pz::IElement;

struct Segment {
    cairo_path_data_type_t type;
    std::vector<std::pair<double, double>> points;
};

// cairo's current path in user space.
std::vector<Segment> PathOf(cairo_t* cr)
{
    std::vector<Segment> out;
    cairo_path_t* path = cairo_copy_path(cr);
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        Segment s{path->data[i].header.type, {}};
        for (int k = 1; k < path->data[i].header.length; ++k)
            s.points.emplace_back(path->data[i + k].point.x, path->data[i + k].point.y);
        out.push_back(s);
    }
    cairo_path_destroy(path);
    return out;
}

int Count(const std::vector<Segment>& path, cairo_path_data_type_t type)
{
    int n = 0;
    for (const Segment& s : path)
        n += s.type == type;
    return n;
}

class CVGPath : public CVGTest {
protected:
    // Draws the commands of one path (attribute word first) and keeps the element and bench.
    bool DrawPath(const std::function<void(W&)>& commands)
    {
        W w;
        w.U16(W::kFillNone | W::kStrokeNone | W::kAllDefaults);
        commands(w);
        m_Bench->SetOperands(w);
        m_pPath = m_Bench->Element<pz::CPathElement>(E::roPath);
        return m_pPath && m_pPath->Draw(m_Bench->m_Cairo, m_Bench->m_Stream);
    }
    pz::Envelope<float> Box() const
    {
        pz::Envelope<float> box;
        m_pPath->GetBoundingBox(box);
        return box;
    }
    std::vector<Segment> Path() { return PathOf(m_Bench->m_Cairo.GetContext()); }

    // Made once the platform runs, gone before it stops.
    void SetUp() override
    {
        CVGTest::SetUp();
        m_Bench.reset(new CVGBench(64, 64));
    }
    void TearDown() override
    {
        m_Bench.reset();
        CVGTest::TearDown();
    }

    std::unique_ptr<CVGBench> m_Bench;
    pz::CPathElement* m_pPath = nullptr;
};

TEST_F(CVGPath, BoundingBoxes)
{
    struct Case {
        const char* name;
        std::function<void(W&)> commands;
        float l, t, r, b;
    };
    const Case cases[] = {
        {"move and line", [](W& w) { w.U8(E::roMoveTo).Nums({10, 10}).U8(E::roLineTo).Nums({1, 20, 30}).U8(20); },
         10, 10, 20, 30},
        // A box of four zeros counts as empty when it grows.
        {"first point at the origin",
         [](W& w) { w.U8(E::roMoveTo).Nums({0, 0}).U8(E::roLineTo).Nums({1, 5, 5}).U8(20); }, 5, 5, 5, 5},
        {"relative horizontal and vertical",
         [](W& w) {
             w.U8(E::roMoveTo).Nums({2, 3}).U8(E::roRelativeHorizontalLineTo).Nums({1, 4});
             w.U8(E::roRelativeVerticalLineTo).Nums({1, -1}).U8(E::roHorizontalLineTo).Nums({1, 1}).U8(20);
         },
         1, 2, 6, 3},
        // The curve's samples count, not its control points.
        {"curve",
         [](W& w) { w.U8(E::roMoveTo).Nums({10, 10}).U8(E::roCurveTo).Nums({1, 10, 30, 30, 30, 30, 10}).U8(20); },
         10, 10, 30, 25},
        // After a close the relative move starts at the subpath's start, not at the last point.
        {"close then relative move",
         [](W& w) {
             w.U8(E::roMoveTo).Nums({10, 10}).U8(E::roLineTo).Nums({1, 20, 20}).U8(E::roClosePath);
             w.U8(E::roRelativeMoveTo).Nums({1, -5}).U8(20);
         },
         10, 5, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DrawPath(c.commands));
        const pz::Envelope<float> box = Box();
        EXPECT_NEAR(box.left, c.l, 1e-4);
        EXPECT_NEAR(box.top, c.t, 1e-4);
        EXPECT_NEAR(box.right, c.r, 1e-4);
        EXPECT_NEAR(box.bottom, c.b, 1e-4);
        m_Bench->m_Cairo.NewPath();
    }
}

TEST_F(CVGPath, CountsAreTruncated)
{
    // 1.99 draws one segment; the next byte is then read as a command.
    ASSERT_TRUE(DrawPath([](W& w) { w.U8(E::roMoveTo).Nums({0, 0}).U8(E::roLineTo).Nums({1.99, 20, 30}).U8(20); }));
    EXPECT_EQ(Count(Path(), CAIRO_PATH_LINE_TO), 1);
    m_Bench->m_Cairo.NewPath();

    struct Case {
        double count;
        uint8_t code;
        bool curveAfter;
    };
    for (const Case& c : {Case{0, E::roLineTo, false}, Case{-1, E::roRelativeVerticalLineTo, false},
                          Case{0, E::roCurveTo, true}, Case{-1, E::roSmoothCurveTo, true}}) {
        SCOPED_TRACE(int(c.code));
        // A curve first, so that clearing the flag shows; the end command would clear it too.
        ASSERT_TRUE(DrawPath([&](W& w) {
            w.U8(E::roMoveTo).Nums({0, 0}).U8(E::roCurveTo).Nums({1, 1, 1, 2, 2, 3, 3});
            w.U8(c.code).Num(c.count);
        }));
        EXPECT_EQ(Count(Path(), CAIRO_PATH_CURVE_TO), 1) << "no segment drawn";
        EXPECT_EQ(m_pPath->IsPreviousCurve(), c.curveAfter);
        m_Bench->m_Cairo.NewPath();
    }
}

TEST_F(CVGPath, SmoothCurvesReflectTheLastControlPoint)
{
    struct Case {
        const char* name;
        std::function<void(W&)> commands;
        double cx, cy; // first control point of the smooth segment, absolute
    };
    const Case cases[] = {
        {"after a curve",
         [](W& w) {
             w.U8(E::roMoveTo).Nums({0, 0}).U8(E::roCurveTo).Nums({1, 4, 0, 8, 2, 10, 10});
             w.U8(E::roSmoothCurveTo).Nums({1, 20, 20, 30, 10});
         },
         12, 18},
        {"after a line: the current point",
         [](W& w) {
             w.U8(E::roMoveTo).Nums({0, 0}).U8(E::roLineTo).Nums({1, 5, 7});
             w.U8(E::roSmoothCurveTo).Nums({1, 20, 20, 30, 10});
         },
         5, 7},
        {"relative after a relative curve: from the second segment's own start",
         [](W& w) {
             w.U8(E::roMoveTo).Nums({10, 10}).U8(E::roRelativeCurveTo).Nums({2, 1, 1, 2, 2, 3, 3, 1, 1, 4, 2, 5, 5});
             w.U8(E::roRelativeSmoothCurveTo).Nums({1, 1, 1, 2, 2});
         },
         // second segment starts at (13, 13), its control (13 + 4, 13 + 2), ends at (18, 18):
         // reflected about (18, 18) that is (19, 21).
         19, 21},
        {"smooth after smooth",
         [](W& w) {
             w.U8(E::roMoveTo).Nums({0, 0}).U8(E::roSmoothCurveTo).Nums({2, 4, 6, 10, 10, 12, 8, 20, 20});
         },
         // the second segment reflects (4, 6) about (10, 10)
         16, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(DrawPath(c.commands));
        const std::vector<Segment> path = Path();
        ASSERT_FALSE(path.empty());
        const Segment& last = path.back();
        ASSERT_EQ(last.type, CAIRO_PATH_CURVE_TO);
        EXPECT_NEAR(last.points[0].first, c.cx, 1e-4);
        EXPECT_NEAR(last.points[0].second, c.cy, 1e-4);
        m_Bench->m_Cairo.NewPath();
    }
}

TEST_F(CVGPath, RelativeSmoothCurveRecordsAbsolutePoints)
{
    ASSERT_TRUE(DrawPath([](W& w) {
        w.U8(E::roMoveTo).Nums({10, 10}).U8(E::roRelativeSmoothCurveTo).Nums({1, 0, 10, 10, 10});
    }));
    EXPECT_TRUE(m_pPath->IsPreviousCurve());
    // End (20, 20), second control (10, 20) absolute.
    EXPECT_NEAR(m_pPath->GetLastControlPoint().x, 10, 1e-4);
    EXPECT_NEAR(m_pPath->GetLastControlPoint().y, 20, 1e-4);
    EXPECT_NEAR(m_pPath->GetLastPoint().x, 20, 1e-4);
    EXPECT_NEAR(m_pPath->GetLastPoint().y, 20, 1e-4);
    const pz::Envelope<float> box = Box();
    EXPECT_NEAR(box.right, 20, 1e-4);
    EXPECT_NEAR(box.bottom, 20, 1e-4);
}

TEST_F(CVGPath, EndsAndFailures)
{
    // Operands that cannot be read end the path like the end command.
    EXPECT_TRUE(DrawPath([](W& w) { w.U8(E::roMoveTo).Nums({1, 1}).U8(E::roLineTo).Nums({3, 5, 5}); }));
    EXPECT_EQ(Count(Path(), CAIRO_PATH_LINE_TO), 1);
    m_Bench->m_Cairo.NewPath();
    // The end of the stream after a command ends it too.
    EXPECT_TRUE(DrawPath([](W& w) { w.U8(E::roMoveTo).Nums({1, 1}); }));
    // No command code at all fails.
    EXPECT_FALSE(DrawPath([](W&) {}));

    ScopedCaptureLog log;
    EXPECT_FALSE(DrawPath([](W& w) { w.U8(E::roMoveTo).Nums({1, 1}).U8(E::roRect); }));
    EXPECT_EQ(log.Matching("<Platform><").size(), 1u);
    EXPECT_EQ(log.Matching("> Error handling operation type 21").size(), 1u);
}

TEST_F(CVGPath, InitResetsTheBoxOnly)
{
    ASSERT_TRUE(DrawPath(
        [](W& w) { w.U8(E::roMoveTo).Nums({30, 30}).U8(E::roCurveTo).Nums({1, 1, 1, 8, 2, 10, 10}); }));
    m_pPath->Init();
    const pz::Envelope<float> box = Box();
    EXPECT_EQ(box.left, 0.0f);
    EXPECT_EQ(box.right, 0.0f);
    EXPECT_TRUE(m_pPath->IsPreviousCurve());
    EXPECT_EQ(m_pPath->GetLastControlPoint().x, 8.0f);
}

} // namespace
} // namespace CVGPath_test
} // namespace qortest
