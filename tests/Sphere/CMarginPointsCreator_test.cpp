// Band points of thick lines: the sector tables and classification, normals and joins, the
// strip of a polyline, the textured quads per segment and the dash path, the end variants, and
// the saturation of conversions where a pole or a zero width makes infinities.
#include <Sphere/Layers/CMarginPointsCreator.h>
#include <support/MathPrinters.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {
namespace CMarginPointsCreator_test {

using P = pz::Vec2<int>;
using F = pz::Vec2<float>;

// Half away from zero, as the creator rounds each component.
int RoundHalfAway(double x) { return int(x >= 0 ? x + 0.5 : x - 0.5); }

struct MarginPoints : ::testing::Test {
    MarginPoints() { creator.SetCosArcMedian(1.f); }
    CMarginPointsCreator creator;
};

uint32 Bits(float f)
{
    uint32 b;
    std::memcpy(&b, &f, 4);
    return b;
}

TEST_F(MarginPoints, TablesHoldTheSectorCentresAndRefillAlike)
{
    auto check = [](const CMarginPointsCreator& c) {
        EXPECT_EQ(Bits(c.GetCosTable()[0]), Bits(0.9951847f));
        EXPECT_EQ(Bits(c.GetSinTable()[0]), Bits(0.09801714f));
        for (int k = 1; k < 32; ++k) {
            const double a = (5.625 + 11.25 * k) * 0.017453292519943295;
            EXPECT_EQ(Bits(c.GetCosTable()[k]), Bits(float(std::cos(a)))) << k;
            EXPECT_EQ(Bits(c.GetSinTable()[k]), Bits(float(std::sin(a)))) << k;
        }
    };
    check(creator);
    creator.ComputeSinCosTable();
    check(creator);
    CMarginPointsCreator fresh;
    EXPECT_EQ(fresh.GetCosArcMedian(), -1.f);
}

TEST_F(MarginPoints, SectorsOfNamedDirections)
{
    const struct {
        int dx, dy, sector;
    } cases[] = {
        {0, 0, 0}, {1, 0, 0}, {1, 1, 3}, {0, 1, 7}, {-1, 1, 11}, {-1, 0, 15}, {-1, -1, 20}, {0, -1, 24},
        {1, -1, 28}, {100, -1, 31},
        // Products of half-globe differences need more than 32 bits.
        {2000000000, 600000000, 1}, {-2000000000, 600000000, 14}, {600000000, -2000000000, 25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(creator.GetArea32(c.dx, c.dy), c.sector) << c.dx << "," << c.dy;
}

// The sixteen rows of the ratio table: in quadrant q, where dx (first) k1 dy and dx (second) k2 dy
// hold, the sector is `then` when dx (third) k3 dy holds, else `otherwise`.
enum Op { LT, LE, GE };
bool Holds(Op op, double dx, double k, double dy)
{
    const double v = k * dy;
    return op == LT ? dx < v : op == LE ? dx <= v : dx >= v;
}

TEST_F(MarginPoints, SectorsOfEveryDirectionFollowTheRatioTable)
{
    const struct {
        int quadrant;
        Op op1;
        double k1;
        Op op2;
        double k2;
        Op op3;
        double k3;
        int then, otherwise;
    } rows[] = {
        {0, GE, 1, GE, 2, LT, 4, 1, 0},         {0, GE, 1, LT, 2, LT, 1.5, 3, 2},
        {0, LT, 1, GE, .5, LT, .75, 5, 4},      {0, LT, 1, LT, .5, LT, .25, 7, 6},
        {1, GE, -1, GE, -.5, LT, -.25, 9, 8},   {1, GE, -1, LT, -.5, LT, -.75, 11, 10},
        {1, LT, -1, LT, -2, LE, -4, 15, 14},    {1, LT, -1, GE, -2, LE, -1.5, 13, 12},
        {2, LT, 1, LT, 2, GE, 4, 17, 16},       {2, LT, 1, GE, 2, GE, 1.5, 19, 18},
        {2, GE, 1, GE, .5, GE, .25, 23, 22},    {2, GE, 1, LT, .5, GE, .75, 21, 20},
        {3, LT, -1, GE, -.5, GE, -.75, 27, 26}, {3, LT, -1, LT, -.5, GE, -.25, 25, 24},
        {3, GE, -1, LT, -2, GE, -1.5, 29, 28},  {3, GE, -1, GE, -2, GE, -4, 31, 30},
    };
    for (int dx = -64; dx <= 64; ++dx)
        for (int dy = -64; dy <= 64; ++dy) {
            const int quadrant = dy >= 0 ? (dx >= 0 ? 0 : 1) : (dx < 0 ? 2 : 3);
            int matches = 0, expected = -1;
            for (const auto& r : rows)
                if (r.quadrant == quadrant && Holds(r.op1, dx, r.k1, dy) && Holds(r.op2, dx, r.k2, dy)) {
                    ++matches;
                    expected = Holds(r.op3, dx, r.k3, dy) ? r.then : r.otherwise;
                }
            ASSERT_EQ(matches, 1) << dx << "," << dy;
            ASSERT_EQ(creator.GetArea32(dx, dy), expected) << dx << "," << dy;
        }
}

TEST_F(MarginPoints, NormalsAndTheLeftRightRuleAtTwoFactors)
{
    for (float factor : {1.f, 0.5f}) {
        creator.SetCosArcMedian(factor);
        EXPECT_EQ(creator.GetInvCosArcMedian(), 1.f / factor);
        for (int k : {0, 5, 13, 20, 31}) {
            const float w = 2.5f;
            const double c = creator.GetCosTable()[k], s = creator.GetSinTable()[k];
            P along;
            const P n = creator.GetVectorsTable(w, k, along);
            EXPECT_EQ(n, P(RoundHalfAway(32 * w * s / factor), RoundHalfAway(32 * w * c))) << k;
            EXPECT_EQ(along, P(RoundHalfAway(32 * w * c / factor), RoundHalfAway(32 * w * s))) << k;
        }
        // North at (1000, 1000): the left point lies west, x offsets widened by 1 / factor.
        const P p0(1000, 1000), p1(1000, 5000);
        P bl, br, l, r;
        creator.ComputeRoadMarginsEnd(p0, p1, bl, br, l, r, 1.f, false);
        P along;
        const P n = creator.GetVectorsTable(1.f, 7, along);
        EXPECT_EQ(l, P(p0.x - n.x, p0.y + n.y));
        EXPECT_EQ(r, P(p0.x + n.x, p0.y - n.y));
        EXPECT_LT(l.x, p0.x);
        EXPECT_EQ(n.x, RoundHalfAway(32 * creator.GetSinTable()[7] / factor));
        EXPECT_EQ(bl, P(p0.x - along.x - n.x, p0.y - along.y + n.y));
        EXPECT_EQ(br, P(p0.x - along.x + n.x, p0.y - along.y - n.y));
    }
}

TEST_F(MarginPoints, EachComponentIsRoundedBeforeTheyAreCombined)
{
    // A width where the cap corner's x sums two offsets whose halves would round once as a sum.
    const double c = creator.GetCosTable()[0], s = creator.GetSinTable()[0];
    bool found = false;
    for (int i = 1; i < 4000 && !found; ++i) {
        const float w = i / 400.f;
        const double ax = 32.f * w * float(c), nx = 32.f * w * float(s);
        const int separate = RoundHalfAway(ax) + RoundHalfAway(nx);
        if (separate == RoundHalfAway(ax + nx))
            continue;
        found = true;
        P bl, br, l, r;
        creator.ComputeRoadMarginsEnd(P(0, 0), P(1000, 0), bl, br, l, r, w, false);
        EXPECT_EQ(bl.x, -separate) << w;
    }
    EXPECT_TRUE(found);

    // Halves below zero round away from zero: -3 through factor 0.5 is -2, so (-3, 1) falls in
    // the sector of (-2, 1), 13, not that of (-1, 1), 11.
    creator.SetCosArcMedian(0.5f);
    ASSERT_NE(creator.GetArea32(-2, 1), creator.GetArea32(-1, 1));
    P bl, br, l, r, along;
    creator.ComputeRoadMarginsEnd(P(0, 0), P(-3, 1), bl, br, l, r, 1.f, true);
    const P n = creator.GetVectorsTable(1.f, 13, along);
    EXPECT_EQ(l, P(-n.x, n.y));
}

double Length(const F& v) { return std::sqrt(double(v.x) * v.x + double(v.y) * v.y); }

TEST_F(MarginPoints, JoinsMitreBelowARightAngleAndBevelAtOrBeyondIt)
{
    const struct {
        int in, out;
        bool bevel;
        double widths; // length of the join offset in widths
        P turn;        // a direction of the outgoing sector after an eastward segment
    } cases[] = {
        {0, 7, false, 1.29, {0, 1}},    // east to north
        {0, 3, false, 1.045, {1, 1}},   // east to north-east
        {0, 11, true, 1.0, {-1, 1}},    // east to north-west
        {0, 15, true, 1.0, {-1, 0}},    // reversal
        {0, 0, false, 1.0, {1, 0}},     // straight on: the normal
    };
    for (const auto& c : cases) {
        // The vertex adds two points to a strip, four where it is bevelled.
        const P line[] = {{0, 0}, {1000, 0}, {1000 + 500 * c.turn.x, 500 * c.turn.y}};
        ASSERT_EQ(creator.GetArea32(c.turn.x, c.turn.y), c.out);
        P strip[12];
        int count = 0;
        ASSERT_TRUE(creator.ComputeMarginPoints(line, 3, count, 1.f, strip, 0.f, nullptr, false, nullptr, nullptr));
        EXPECT_EQ(count, c.bevel ? 12 : 10) << c.in << "->" << c.out;

        F second(123.f, 456.f);
        F* pSecond = &second;
        const F j = creator.ComputeValue2D(c.in, c.out, pSecond);
        EXPECT_NEAR(Length(j) / 32, c.widths, 0.005) << c.in << "->" << c.out;
        EXPECT_EQ(pSecond != nullptr, c.bevel) << c.in << "->" << c.out;
        const double c1 = creator.GetCosTable()[c.in], s1 = creator.GetSinTable()[c.in];
        if (c.bevel || c.in == c.out) {
            EXPECT_NEAR(j.x, 32 * s1, 1e-4);
            EXPECT_NEAR(j.y, -32 * c1, 1e-4);
        }
        if (c.bevel) {
            EXPECT_NEAR(second.x, 32 * creator.GetSinTable()[c.out], 1e-4);
            EXPECT_NEAR(second.y, -32 * creator.GetCosTable()[c.out], 1e-4);
        }
        // The rounded form for a width, and the point count of the vertex in a strip.
        P second2D;
        P* pSecond2D = &second2D;
        const P j2 = creator.GetVectorsTable2D(3.f, c.in, c.out, pSecond2D);
        EXPECT_EQ(j2, P(RoundHalfAway(3.f * j.x), RoundHalfAway(3.f * j.y)));
        EXPECT_EQ(pSecond2D != nullptr, c.bevel);
        if (c.bevel) {
            EXPECT_EQ(second2D, P(RoundHalfAway(3.f * second.x), RoundHalfAway(3.f * second.y)));
        }
    }
    EXPECT_EQ(creator.ComputeValue(2.f, 3.f), F(96.f, 64.f));
}

TEST_F(MarginPoints, StripOfAStraightLineWithAndWithoutCaps)
{
    const P line[] = {{0, 0}, {1000, 0}};
    P out[8];
    int count = -1;
    ASSERT_TRUE(creator.ComputeMarginPoints(line, 2, count, 1.f, out, 0.f, nullptr, false, nullptr, nullptr));
    ASSERT_EQ(count, 8);
    // Start corners, start margins, then the end margins as seen along the line and the corners
    // one width beyond the end.
    const P expected[] = {{-35, 29}, {-29, -35}, {-3, 32}, {3, -32}, {1003, 32}, {997, -32}, {1035, 29}, {1029, -35}};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;

    ASSERT_TRUE(creator.ComputeMarginPoints(line, 2, count, 1.f, out, 0.f, nullptr, true, nullptr, nullptr));
    ASSERT_EQ(count, 4);
    const P noCaps[] = {{-3, 32}, {3, -32}, {1003, 32}, {997, -32}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], noCaps[i]) << i;
}

TEST_F(MarginPoints, StripAnswersForDegenerateInput)
{
    const P line[] = {{0, 0}, {1000, 0}};
    P out[8];
    int count = -1;
    EXPECT_FALSE(creator.ComputeMarginPoints(line, 1, count, 1.f, out, 1.f, out, false, nullptr, nullptr));
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_FALSE(creator.ComputeMarginPoints(nullptr, 2, count, 1.f, out, 0.f, nullptr, false, nullptr, nullptr));
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_TRUE(creator.ComputeMarginPoints(line, 2, count, 0.f, out, 1.f, nullptr, false, nullptr, nullptr));
    EXPECT_EQ(count, 0);
    // Coincident points classify as sector 0.
    const P same[] = {{5, 5}, {5, 5}};
    ASSERT_TRUE(creator.ComputeMarginPoints(same, 2, count, 1.f, out, 0.f, nullptr, true, nullptr, nullptr));
    EXPECT_EQ(out[0], P(2, 37));
}

TEST_F(MarginPoints, StripJoinsTwoWidthsAndPerPointValues)
{
    // East, north (mitre), then south-west (bevel: four points), then east.
    const P line[] = {{0, 0}, {2000, 0}, {2000, 2000}, {1000, 1000}, {3000, 1000}};
    const int n = 5;
    const int values[] = {10, 20, 30, 40, 50};
    std::vector<P> out1(4 * n), out2(4 * n), alone(4 * n);
    std::vector<int> outValues(4 * n, -1);
    int count = 0, countAlone = 0;
    ASSERT_TRUE(creator.ComputeMarginPoints(line, n, count, 1.f, out1.data(), 2.5f, out2.data(), false, values,
                                            outValues.data()));
    // Caps 4 + 4, the mitre 2, two bevels 4 + 4.
    EXPECT_EQ(count, 18);
    const int expectedValues[] = {10, 10, 10, 10, 20, 20, 30, 30, 30, 30, 40, 40, 40, 40, 50, 50, 50, 50};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(outValues[i], expectedValues[i]) << i;
    ASSERT_TRUE(creator.ComputeMarginPoints(line, n, countAlone, 0.f, nullptr, 2.5f, alone.data(), false, nullptr,
                                            nullptr));
    ASSERT_EQ(countAlone, count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(out2[i], alone[i]) << i;

    // The mitre at (2000, 0): p - J and p + J with J of the two sectors.
    P* none = nullptr;
    const P j = creator.GetVectorsTable2D(1.f, 0, 7, none);
    EXPECT_EQ(out1[4], P(2000 - j.x, 0 - j.y));
    EXPECT_EQ(out1[5], P(2000 + j.x, 0 + j.y));
}

TEST_F(MarginPoints, StripsOfRandomLinesStayWithinFourPointsPerVertex)
{
    std::mt19937 rng(172);
    std::uniform_int_distribution<int> coord(-1000000, 1000000), small(-3, 3), len(2, 40);
    std::uniform_real_distribution<float> width(0.1f, 40.f);
    const P sentinel(0x5A5A5A5A, 0x5A5A5A5A);
    for (int t = 0; t < 300; ++t) {
        creator.SetCosArcMedian(t % 2 ? 1.f : 0.3f);
        const int n = len(rng);
        std::vector<P> line(n);
        for (auto& p : line)
            p = t % 3 ? P(coord(rng), coord(rng)) : P(small(rng), small(rng));
        const int guard = 8;
        std::vector<P> out1(4 * n + guard, sentinel), out2(4 * n + guard, sentinel);
        std::vector<int> values(n, 7), outValues(4 * n + guard, -1);
        int count = 0;
        ASSERT_TRUE(creator.ComputeMarginPoints(line.data(), n, count, width(rng), out1.data(), width(rng),
                                                out2.data(), t % 4 == 0, values.data(), outValues.data()));
        ASSERT_LE(count, 4 * n);
        ASSERT_EQ(count % 2, 0);
        for (int i = 4 * n; i < 4 * n + guard; ++i) {
            ASSERT_EQ(out1[i], sentinel);
            ASSERT_EQ(out2[i], sentinel);
            ASSERT_EQ(outValues[i], -1);
        }
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(outValues[i], 7);
    }
}

TEST_F(MarginPoints, TexturedQuadsPerSegmentRepeatWholeTimes)
{
    const P line[] = {{0, 0}, {320, 0}, {320, 10}, {1000, 10}};
    const int n = 4;
    P out[4 * n];
    F tex[4 * n];
    int count = 0;
    creator.ComputeMarginPointsWithTexture(const_cast<P*>(line), n, 1.f, count, out, tex, 1.f, 0.25f, false);
    ASSERT_EQ(count, 4 * n - 4);
    // 320 units over 64 per repeat: 5; 10 units still once; 680 units 10.625: 11.
    const float v[] = {5.f, 1.f, 11.f};
    for (int i = 0; i < n - 1; ++i) {
        EXPECT_EQ(tex[4 * i], F(0.25f, 0.f));
        EXPECT_EQ(tex[4 * i + 1], F(0.75f, 0.f));
        EXPECT_EQ(tex[4 * i + 2], F(0.25f, v[i])) << i;
        EXPECT_EQ(tex[4 * i + 3], F(0.75f, v[i])) << i;
    }
    // Left start, right start, left end, right end of the first (eastward) segment.
    EXPECT_EQ(out[0], P(-3, 32));
    EXPECT_EQ(out[1], P(3, -32));
    EXPECT_EQ(out[2], P(323, 32));
    EXPECT_EQ(out[3], P(317, -32));

    // Offsets take whole width units: 2.7 draws as 2, the repeats follow the width given.
    P outWhole[4 * n], outFraction[4 * n];
    creator.ComputeMarginPointsWithTexture(const_cast<P*>(line), n, 2.f, count, outWhole, nullptr, 1.f, 0.f, false);
    creator.ComputeMarginPointsWithTexture(const_cast<P*>(line), n, 2.7f, count, outFraction, tex, 1.f, 0.f, false);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(outFraction[i], outWhole[i]) << i;
    EXPECT_EQ(tex[2].y, float(RoundHalfAway(320 / (64 * 2.7))));

    creator.ComputeMarginPointsWithTexture(const_cast<P*>(line), 1, 1.f, count, out, tex, 1.f, 0.f, false);
    EXPECT_EQ(count, 0);
}

// One quad of the dash path: its four points and the v at its start and end.
struct Quad {
    P p[4];
    float vStart;
};

TEST_F(MarginPoints, DashPathUnitsAnchorAtTheLastPoint)
{
    const pz::Envelope<float> rect(0.1f, 0.2f, 0.9f, 0.8f, false);
    const struct {
        const char* name;
        std::vector<P> line;
        float R;
        std::vector<Quad> quads;
    } cases[] = {
        {"three units", {{0, 0}, {96, 0}}, 16.f, {{{{96, -16}, {96, 16}, {0, -16}, {0, 16}}, 3.f}}},
        {"2.6 units taken as 3", {{0, 0}, {104, 0}}, 20.f, {{{{104, -20}, {104, 20}, {0, -20}, {0, 20}}, 3.f}}},
        {"2.4 units: the start's 0.4 dropped", {{0, 0}, {96, 0}}, 20.f,
         {{{{96, -20}, {96, 20}, {16, -20}, {16, 20}}, 2.f}}},
        {"a unit completing across a vertex",
         {{0, 0}, {60, 0}, {60, 20}},
         20.f,
         {{{{78, 10}, {50, 38}, {50, -18}, {22, 10}}, 1.f}, {{{40, -20}, {40, 20}, {0, -20}, {0, 20}}, 1.f}}},
        {"shorter than a unit: nothing", {{0, 0}, {30, 0}}, 20.f, {}},
    };
    for (const auto& c : cases) {
        const int n = int(c.line.size());
        std::vector<P> out(8 * n);
        std::vector<F> tex(8 * n);
        std::vector<P> line = c.line;
        int count = -1;
        creator.ComputeTexturedPath(line.data(), n, c.R, count, out.data(), tex.data(), rect);
        ASSERT_EQ(count, int(4 * c.quads.size())) << c.name;
        for (size_t q = 0; q < c.quads.size(); ++q) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(out[4 * q + i], c.quads[q].p[i]) << c.name << " quad " << q << " point " << i;
            EXPECT_EQ(tex[4 * q], F(0.1f, c.quads[q].vStart)) << c.name;
            EXPECT_EQ(tex[4 * q + 1], F(0.9f, c.quads[q].vStart)) << c.name;
            EXPECT_EQ(tex[4 * q + 2], F(0.1f, 0.2f)) << c.name;
            EXPECT_EQ(tex[4 * q + 3], F(0.9f, 0.2f)) << c.name;
        }
    }
}

int64 Cross(const P& a, const P& b, const P& c)
{
    return int64(b.x - a.x) * (c.y - a.y) - int64(b.y - a.y) * (c.x - a.x);
}

TEST_F(MarginPoints, DashPathsOfRandomLinesStayWithinEightPointsPerVertex)
{
    std::mt19937 rng(1720);
    std::uniform_int_distribution<int> coord(-20000, 20000), len(2, 30);
    std::uniform_real_distribution<float> half(50.f, 3000.f);
    const P sentinel(0x5A5A5A5A, 0x5A5A5A5A);
    const pz::Envelope<float> rect(0.f, 0.f, 1.f, 1.f, false);
    for (int t = 0; t < 300; ++t) {
        creator.SetCosArcMedian(t % 2 ? 1.f : 0.6f);
        const int n = len(rng);
        std::vector<P> line(n);
        for (auto& p : line)
            p = P(coord(rng), coord(rng));
        const int guard = 8;
        std::vector<P> out(8 * n + guard, sentinel);
        std::vector<F> tex(8 * n + guard, F(-7.f, -7.f));
        int count = 0;
        creator.ComputeTexturedPath(line.data(), n, half(rng), count, out.data(), tex.data(), rect);
        ASSERT_LE(count, 8 * n);
        ASSERT_EQ(count % 4, 0);
        for (int i = 8 * n; i < 8 * n + guard; ++i) {
            ASSERT_EQ(out[i], sentinel);
            ASSERT_EQ(tex[i], F(-7.f, -7.f));
        }
        // Triangles (0, 1, 2) and (2, 1, 3) of a quad turn the same way, so together they cover it.
        for (int q = 0; q < count; q += 4) {
            const int64 a = Cross(out[q], out[q + 1], out[q + 2]);
            const int64 b = Cross(out[q + 2], out[q + 1], out[q + 3]);
            ASSERT_TRUE((a >= 0 && b >= 0) || (a <= 0 && b <= 0)) << t << " quad " << q / 4;
            ASSERT_GE(tex[q].y, 1.f);
        }
    }
}

TEST_F(MarginPoints, EndVariantsTakeTheirSectorThroughThePassedFactor)
{
    creator.SetCosArcMedian(0.5f);
    // North-east by raw differences, north-north-east through a factor 0.5.
    const P p0(100, 100), p1(1100, 1100);
    P left, back(-1, -1), right;
    creator.ComputeRoadMarginsEndHW(p0, p1, left, back, right, 3, true, 0.5f);
    P along;
    const P n = creator.GetVectorsTable(3.f, creator.GetArea32(500, 1000), along);
    EXPECT_EQ(left, P(p0.x - n.x, p0.y + n.y));
    EXPECT_EQ(right, P(p0.x + n.x, p0.y - n.y));
    EXPECT_EQ(back, P(p0.x - along.x, p0.y - along.y));
    creator.ComputeRoadMarginsEndHW(p0, p1, left, back = P(-1, -1), right, 3, false, 0.5f);
    EXPECT_EQ(back, P(-1, -1));

    // HQ forms: the first flag as 0 or 1 width unit; the two-width form 1 then 0. (500, 1000) is
    // the same sector by raw differences at factor 1 as (1000, 1000) through 0.5.
    creator.SetCosArcMedian(1.f);
    P e[8], hq[4], hq2[8];
    creator.ComputeRoadMarginsEnd2(p0, P(600, 1100), e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], false, 1.f, 0.f);
    creator.ComputeRoadMarginsEndHW_HQ(p0, p1, hq[0], hq[1], hq[2], hq[3], true, false, 0.5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(hq[i], e[i]) << i;
    creator.ComputeRoadMarginsEndHW_HQ(p0, p1, hq[0], hq[1], hq[2], hq[3], false, false, 0.5f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(hq[i], p0) << i;
    creator.ComputeRoadMarginsEndHW2_HQ(p0, p1, hq2[0], hq2[1], hq2[2], hq2[3], hq2[4], hq2[5], hq2[6], hq2[7], false,
                                        0.5f);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(hq2[i], e[i]) << i;
}

TEST_F(MarginPoints, InfiniteFactorsAndZeroWidthsSaturate)
{
    // At a pole the inverse factor is infinite; a tiny factor exceeds the int range.
    for (float factor : {0.f, 1e-9f}) {
        creator.SetCosArcMedian(factor);
        const P line[] = {{1000, 0}, {1000, 5000}};
        P out[8];
        int count = 0;
        ASSERT_TRUE(creator.ComputeMarginPoints(line, 2, count, 1.f, out, 0.f, nullptr, true, nullptr, nullptr));
        ASSERT_EQ(count, 4);
        EXPECT_EQ(out[0], P(1000 - INT_MAX, 3)) << factor;
        EXPECT_EQ(out[1], P(INT_MAX, -3)) << factor;
        P dash[16];
        F tex[16];
        creator.ComputeTexturedPath(const_cast<P*>(line), 2, 100.f, count, dash, tex, pz::Envelope<float>());
        EXPECT_EQ(count, 4) << factor;
    }
    // A zero width: the repeat step is infinite (or 0 / 0 on a zero-length segment).
    creator.SetCosArcMedian(1.f);
    const P line[] = {{0, 0}, {0, 0}, {500, 0}};
    P out[8];
    F tex[8];
    int count = 0;
    creator.ComputeMarginPointsWithTexture(const_cast<P*>(line), 3, 0.f, count, out, tex, 1.f, 0.f, false);
    ASSERT_EQ(count, 8);
    EXPECT_EQ(tex[2].y, 1.f);
    EXPECT_EQ(tex[6].y, float(INT_MAX));
    EXPECT_EQ(out[7], P(500, 0));
    // A width beyond any int, or NaN, must not reach a plain conversion: NaN draws on the centre
    // line, once.
    creator.ComputeMarginPointsWithTexture(const_cast<P*>(line), 3, NAN, count, out, tex, 1.f, 0.f, false);
    ASSERT_EQ(count, 8);
    EXPECT_EQ(out[5], P(0, 0));
    EXPECT_EQ(out[6], P(500, 0));
    EXPECT_EQ(tex[6].y, 1.f);
    // A dash path without a positive half-width has nothing to draw, and no NaN repeat counts.
    for (float R : {0.f, -5.f, float(NAN)}) {
        P dash[24];
        F dashTex[24];
        count = -1;
        creator.ComputeTexturedPath(const_cast<P*>(line), 3, R, count, dash, dashTex, pz::Envelope<float>());
        EXPECT_EQ(count, 0) << R;
    }
}

} // namespace CMarginPointsCreator_test
} // namespace
