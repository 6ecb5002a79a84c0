/*
 * Checks Resampler from its parts up to whole images: first the filter kernels and the handling of
 * source positions beyond the edges, then the contributor lists built from both, then complete
 * resamplers. Image data goes in with put_line, one source line at a time, and each finished line
 * comes out of get_line, which returns null until more source lines have arrived. The last tests
 * cover the choice of pass order, lists lent from one resampler to another, and construction that
 * fails.
 */
#include "support/AssertionLines.h"
#include "support/PlatformFixture.h"
#include <Platform/Graphics/Resampler.h>

#include <cmath>
#include <vector>

namespace {
namespace Resampler_test {

using namespace pz;

namespace {

using R = Resampler;

class ResamplerTest : public qortest::PlatformTest {};

// Compares single points of each kernel, mostly its peak, its zeros and the ends of its support. A
// tolerance of 0 asks for exact equality, used where the result must be precise, such as the zeros
// of the Lanczos kernels at whole numbers.
TEST_F(ResamplerTest, Kernels)
{
    struct Case {
        R::FilterType type;
        float t, expected, tolerance;
    };
    const Case cases[] = {
        {R::filter_box, -0.5f, 1.0f, 0},          {R::filter_box, 0.5f, 0.0f, 0},
        {R::filter_tent, -0.25f, 0.75f, 0},       {R::filter_tent, 1.0f, 0.0f, 0},
        {R::filter_bell, 0.0f, 0.75f, 0},         {R::filter_bell, 1.0f, 0.125f, 0},
        {R::filter_b_spline, 0.0f, 0.6666667f, 0}, {R::filter_b_spline, 1.0f, 0.16666667f, 1e-7f},
        {R::filter_mitchell, 0.0f, 0.8888889f, 1e-7f}, {R::filter_mitchell, 1.0f, 0.0555556f, 1e-6f},
        {R::filter_catmull_rom, 0.0f, 1.0f, 0},   {R::filter_catmull_rom, 1.0f, 0.0f, 0},
        {R::filter_quadratic_interp, 0.5f, 0.5f, 0}, {R::filter_quadratic_interp, 1.0f, 0.0f, 0},
        {R::filter_quadratic_approx, 0.5f, 0.5f, 0}, {R::filter_quadratic_mix, 0.0f, 0.9f, 0},
        {R::filter_lanczos3, 0.0f, 1.0f, 0},      {R::filter_lanczos3, 1.0f, 0.0f, 0},
        {R::filter_lanczos3, 0.5f, 0.6079271f, 1e-6f}, {R::filter_lanczos4, 3.0f, 0.0f, 0},
        {R::filter_lanczos6, -2.0f, 0.0f, 0},     {R::filter_lanczos12, 11.0f, 0.0f, 0},
        {R::filter_lanczos12, 12.0f, 0.0f, 0},    {R::filter_blackman, 2.0f, 0.0f, 0},
        {R::filter_blackman, 0.0f, 1.0f, 1e-6f},  {R::filter_kaiser, 0.0f, 1.0f, 1e-6f},
        {R::filter_kaiser, 3.0f, 0.0f, 0},        {R::filter_gaussian, 0.0f, 0.79788f, 1e-5f},
        {R::filter_gaussian, 1.25f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.type << " at " << c.t);
        const float v = R::filter(c.type)(c.t);
        if (c.tolerance == 0)
            EXPECT_EQ(v, c.expected);
        else
            EXPECT_NEAR(v, c.expected, c.tolerance);
    }
    // Tiny tails are cut to 0, larger ones kept.
    for (float t = 0.05f; t < 12.0f; t += 0.05f) {
        const float v = R::lanczos12_filter(t);
        EXPECT_TRUE(v == 0.0f || std::fabs(v) >= 0.0000125f) << t;
    }
    // Indexed by FilterType, so the order must follow the enum. A filter added there needs an
    // entry here, or the loop reads past the end of the array.
    const float supports[] = {0.5f, 1, 1.5f, 2, 2, 3, 3, 4, 6, 12, 3, 1.25f, 2, 1.5f, 1.5f, 1.5f};
    for (int i = 0; i < R::filter_count; ++i)
        EXPECT_EQ(R::filter_support(R::FilterType(i)), supports[i]) << i;
}

// Maps positions outside a line of 4 pixels back into 0 to 3. Reflect is uneven: -1 becomes 1,
// skipping the edge pixel, while 4 becomes 3, repeating it. Positions too far out for one
// reflection end at the edge opposite to where they left, so 9 gives 0 and -5 gives 3.
TEST_F(ResamplerTest, Boundaries)
{
    struct Case {
        R::Boundary_Op op;
        int j, expected;
    };
    const Case cases[] = {
        {R::boundary_reflect, -1, 1}, {R::boundary_reflect, 4, 3}, {R::boundary_reflect, 9, 0},
        {R::boundary_reflect, -5, 3}, {R::boundary_wrap, -1, 3},   {R::boundary_wrap, -4, 0},
        {R::boundary_wrap, 5, 1},     {R::boundary_clamp, -3, 0},  {R::boundary_clamp, 7, 3},
        {R::boundary_clamp, 2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::reflect(c.j, 4, c.op), c.expected) << c.op << " " << c.j;
}

// Weights must add up to 1 for each target pixel, or flat areas would change in brightness. The
// size pairs are source and target: shrinking, enlarging, equal sizes, and a single source pixel,
// where clamping sends all contributors to the same place.
TEST_F(ResamplerTest, ListsSumToOne)
{
    const int geometries[][2] = {{7, 3}, {3, 7}, {5, 5}, {100, 48}, {1, 3}};
    for (int f = 0; f < R::filter_count; ++f)
        for (const auto& g : geometries) {
            R::Contrib_List* lists = R::make_clist(g[0], g[1], R::boundary_clamp, R::filter(R::FilterType(f)),
                                                   R::filter_support(R::FilterType(f)), 1.0f, 0.0f);
            ASSERT_NE(lists, nullptr);
            for (int i = 0; i < g[1]; ++i) {
                float sum = 0;
                for (int k = 0; k < lists[i].n; ++k) {
                    sum += lists[i].p[k].weight;
                    EXPECT_LT(lists[i].p[k].pixel, g[0]);
                }
                EXPECT_NEAR(sum, 1.0f, 1e-6f) << "filter " << f << " " << g[0] << " -> " << g[1] << " list " << i;
            }
            R::free_clist(lists);
        }
}

// Three equal weights of 0.3 / 0.9 do not sum to exactly 1 in float: the remainder goes to the
// first of the equally largest, and the others stay as the kernel gave them.
Resample_Real FlatKernel(Resample_Real t) { return t >= -1.0f && t <= 1.0f ? 0.3f : 0.0f; }

TEST_F(ResamplerTest, RoundingRemainderGoesToTheFirstLargestWeight)
{
    R::Contrib_List* lists = R::make_clist(5, 5, R::boundary_clamp, FlatKernel, 1.0f, 1.0f, 0.0f);
    ASSERT_NE(lists, nullptr);
    // Target pixel 2 is centred on source pixel 2, and a support of 1 reaches pixels 1 to 3. No
    // position is clamped here, so the list has three separate entries with the same kernel value.
    const R::Contrib_List& middle = lists[2];
    ASSERT_EQ(middle.n, 3);
    EXPECT_EQ(middle.p[0].pixel, 1);
    EXPECT_EQ(middle.p[1].weight, middle.p[2].weight);
    // The difference is only the float rounding remainder; the check after it confirms that the
    // weight still lies within 1e-6 of a third.
    EXPECT_NE(middle.p[0].weight, middle.p[1].weight);
    EXPECT_NEAR(middle.p[0].weight, 1.0f / 3.0f, 1e-6f);
    R::free_clist(lists);
}

// One channel through a resampler, line by line.
std::vector<std::vector<float>> Stream(R& r, const std::vector<std::vector<float>>& src, int dstX)
{
    // Drains get_line after each put_line, since one source line can complete none, one or several
    // target lines. Each is copied out before the next request.
    std::vector<std::vector<float>> out;
    for (const auto& line : src) {
        EXPECT_TRUE(r.put_line(line.data()));
        while (const float* l = r.get_line())
            out.emplace_back(l, l + dstX);
    }
    return out;
}

TEST_F(ResamplerTest, EqualSizesCopyExactly)
{
    const std::vector<std::vector<float>> img = {{0.1f, 0.7f, 0.3f, 1.0f, 0.0f}, {0.9f, 0.2f, 0.5f, 0.25f, 0.6f},
                                                 {0.0f, 1.0f, 0.0f, 1.0f, 0.33f}};
    // These kernels are 1 at 0 and 0 at the other whole numbers, so at equal sizes each pixel
    // depends on itself alone and can be compared exactly. Bell or B-spline would blur: bell still
    // has 0.125 at distance 1.
    for (R::FilterType f : {R::filter_box, R::filter_tent, R::filter_lanczos3, R::filter_lanczos12}) {
        SCOPED_TRACE(f);
        R r(5, 3, 5, 3, R::boundary_clamp, 0.0f, 1.0f, f, nullptr, nullptr, 1, 1, 0, 0);
        ASSERT_EQ(r.status(), R::state_ok);
        EXPECT_EQ(Stream(r, img, 5), img);
    }
    // One pixel to three: every contributor is pixel 0.
    R up(1, 1, 3, 1, R::boundary_clamp, 0.0f, 0.0f, R::filter_lanczos3, nullptr, nullptr, 1, 1, 0, 0);
    const auto out = Stream(up, {{0.4f}}, 3);
    ASSERT_EQ(out.size(), 1u);
    for (float v : out[0])
        EXPECT_NEAR(v, 0.4f, 1e-6f);
}

TEST_F(ResamplerTest, StreamsLinesAsSoonAsTheirSourcesArrive)
{
    R r(1, 4, 1, 8, R::boundary_clamp, 0.0f, 0.0f, R::filter_tent, nullptr, nullptr, 1, 1, 0, 0);
    ASSERT_EQ(r.status(), R::state_ok);
    const float lines[4] = {0.0f, 1.0f, 0.5f, 0.25f};
    ASSERT_TRUE(r.put_line(&lines[0]));
    ASSERT_NE(r.get_line(), nullptr); // centre -0.25: weights 0.25 and 0.75, both on line 0
    EXPECT_EQ(r.get_line(), nullptr);
    ASSERT_TRUE(r.put_line(&lines[1]));
    const float* a = r.get_line();
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a[0], 0.25f); // centre 0.25
    const float* b = r.get_line();
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b[0], 0.75f); // centre 0.75
    EXPECT_EQ(r.get_line(), nullptr);
    ASSERT_TRUE(r.put_line(&lines[2]));
    ASSERT_TRUE(r.put_line(&lines[3]));
    int rest = 0;
    while (r.get_line())
        ++rest;
    // Three of the eight target lines were taken above, so five remain.
    EXPECT_EQ(rest, 5);
    // All four source lines are in, so a fifth is refused until restart.
    EXPECT_FALSE(r.put_line(&lines[0]));

    // restart runs the same geometry again.
    r.restart();
    ASSERT_TRUE(r.put_line(&lines[0]));
    EXPECT_NE(r.get_line(), nullptr);
}

TEST_F(ResamplerTest, AxisOrderWeighsTheYPassAtFourThirds)
{
    struct Case {
        int sx, sy, dx, dy;
        bool xLast;
    };
    // 2 x 3 to 3 x 5 (box): x first costs 3 x 3 + 4 x 5 x 3 / 3 = 29, y first 4 x 5 x 2 / 3 + 3 x 5 = 28;
    // unweighted the order would be the other one.
    const Case cases[] = {{2, 3, 3, 5, true}, {8, 8, 4, 4, false}, {4, 4, 8, 8, true}};
    for (const Case& c : cases) {
        R r(c.sx, c.sy, c.dx, c.dy, R::boundary_clamp, 0, 0, R::filter_box, nullptr, nullptr, 1, 1, 0, 0);
        EXPECT_EQ(r.x_pass_last(), c.xLast) << c.sx << "x" << c.sy << " -> " << c.dx << "x" << c.dy;
    }
}

TEST_F(ResamplerTest, SharedListsAndFailures)
{
    R first(6, 4, 3, 2, R::boundary_clamp, 0, 1, R::filter_bell, nullptr, nullptr, 1, 1, 0, 0);
    R::Contrib_List *lx = nullptr, *ly = nullptr;
    first.get_clists(&lx, &ly);
    {
        // Passing lists in skips building them, which pays when several channels share one
        // geometry. They remain the property of the first resampler, which must therefore outlive
        // the borrower.
        R second(6, 4, 3, 2, R::boundary_clamp, 0, 1, R::filter_bell, lx, ly, 1, 1, 0, 0);
        R::Contrib_List *sx = nullptr, *sy = nullptr;
        second.get_clists(&sx, &sy);
        EXPECT_EQ(sx, lx);
        EXPECT_EQ(sy, ly);
    } // the borrowed lists outlive the second resampler
    // Reads a borrowed list once the second resampler is gone; had its destructor freed the lists,
    // this would touch released memory.
    EXPECT_EQ(lx[0].p[0].pixel, 0);

    qortest::ScopedCaptureLog log;
    R empty(0, 4, 3, 2, R::boundary_clamp, 0, 1, R::filter_bell, nullptr, nullptr, 1, 1, 0, 0);
    // A source width of 0 is reported as an assertion, but the status is the same state_no_memory
    // as for a refused request. The object can still be called: lines are refused and none come
    // out.
    EXPECT_EQ(empty.status(), R::state_no_memory);
    const float line[1] = {0};
    EXPECT_FALSE(empty.put_line(line));
    EXPECT_EQ(empty.get_line(), nullptr);
    EXPECT_EQ(qortest::AssertionLines(log), std::vector<std::string>{"pz::Resampler::Resampler|src_x > 0"});

    // Refuses one heap request at a time during construction. The destructor then has to cope with
    // whichever parts were made before the refusal. Once k exceeds the number of requests, nothing
    // is refused and there is nothing to check.
    for (uint64 k = 1; k <= 8; ++k) {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
        R r(6, 4, 3, 2, R::boundary_clamp, 0, 1, R::filter_bell, nullptr, nullptr, 1, 1, 0, 0);
        if (faults.Refused() > 0) {
            EXPECT_EQ(r.status(), R::state_no_memory) << k;
        }
    }
}

} // namespace

} // namespace Resampler_test
} // namespace
