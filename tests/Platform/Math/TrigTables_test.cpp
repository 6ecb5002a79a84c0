#include <Platform/Math/TrigEmulator.h>

#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace TrigTables_test {

namespace {

using pz::CTrigEmulator;
using qortest::ScopedHeapFaults;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;
constexpr int kAll = 0xFFF;
constexpr double kOut = 2147483647.0;
constexpr float kOutF = 2147483648.0f;

// The tables sit at the end of their heap blocks and their headers are poisoned under ASan, so a
// read one entry outside any table fails the run there.
class TrigTableTest : public qortest::PlatformTest {
protected:
    std::unique_ptr<CTrigEmulator> Built(int flags, int size)
    {
        std::unique_ptr<CTrigEmulator> e(new CTrigEmulator(flags, size));
        EXPECT_NE(e, nullptr);
        EXPECT_TRUE(e && e->InitializeBuffers());
        return e;
    }
    long Held() const { return Mem()->GetCurrentAllocSize(); }
};

// ---------------------------------------------------------------------------------------------
// Building

using TrigTableBuild = TrigTableTest;

// Every set bit is one build, so refusing the k-th heap request fails InitializeBuffers for k up
// to the number of set bits and no further; a rebuild replaces its table, and whatever fails,
// destroying the emulator gives every byte back.
TEST_F(TrigTableBuild, OneRebuildPerSetBitAndNothingLeaks)
{
    struct Case {
        const char* name;
        int flags, size;
        int builds;  // heap requests of InitializeBuffers
        long tables; // bytes held once built
    };
    const Case cases[] = {
        {"no bit", 0, 100, 0, 0},
        {"sine and cosine", 0x005, 100, 2, 2 * 100 * 8},
        {"four tangent bits", 0x010 | 0x040 | 0x100 | 0x400, 100, 4, 100 * 8},
        {"four arc-tangent bits", 0x020 | 0x080 | 0x200 | 0x800, 100, 4, 2000 * 8},
        {"every bit", kAll, 360, 12, 5 * 360 * 8 + 2000 * 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long base = Held();
        for (int k = 1; k <= c.builds + 1; ++k) {
            SCOPED_TRACE("refusing request " + std::to_string(k));
            {
                CTrigEmulator e(c.flags, c.size);
                ScopedHeapFaults faults(ScopedHeapFaults::Kth(k));
                const bool built = e.InitializeBuffers();
                EXPECT_EQ(built, k > c.builds);
                EXPECT_EQ(faults.Refused(), k > c.builds ? 0u : 1u);
                if (built) {
                    EXPECT_EQ(Held() - base, c.tables);
                }
            }
            EXPECT_EQ(Held(), base);
        }
    }
}

// A refused build leaves its table null (its lookups answer 0) and keeps the ones built before.
TEST_F(TrigTableBuild, RefusedTableIsNullAndEarlierOnesStay)
{
    const long base = Held();
    CTrigEmulator e(0x001 | 0x004 | 0x020, 3600);
    {
        ScopedHeapFaults faults(ScopedHeapFaults::Kth(2)); // the cosine
        EXPECT_FALSE(e.InitializeBuffers());
    }
    EXPECT_NEAR(e.sin(kPi / 2, false), 1.0, 1e-12);
    EXPECT_EQ(e.cos(0.0, false), 0.0);
    EXPECT_EQ(e.atan(1.0, true), 0.0); // never tried: InitializeBuffers stopped at the cosine
    EXPECT_EQ(Held() - base, 3600 * 8);
    EXPECT_TRUE(e.PopulateCosBuffer());
    EXPECT_EQ(e.cos(0.0, false), 1.0);
}

// A negative size: the size-dependent builds fail with an assertion before allocating; the arc
// tangent, whose table has a fixed size, still builds.
TEST_F(TrigTableBuild, NegativeSizeIsRejected)
{
    const long base = Held();
    qortest::ScopedCaptureLog log;
    {
        CTrigEmulator e(kAll, -360);
        EXPECT_FALSE(e.InitializeBuffers());
        EXPECT_EQ(log.Matching("invalid array length").size(), 1u);
        EXPECT_EQ(Held(), base);
        EXPECT_EQ(e.sin(1.0, false), 0.0);
        EXPECT_EQ(e.asin(0.5, true), 0.0);

        CTrigEmulator a(0x020, -1);
        EXPECT_TRUE(a.InitializeBuffers());
        EXPECT_NEAR(a.atan(-1.0, true), -kPi / 4, 1e-3);
    }
    EXPECT_EQ(Held(), base);
}

// ---------------------------------------------------------------------------------------------
// The worked examples

using TrigTableExamples = TrigTableTest;

TEST_F(TrigTableExamples, LiteralCases)
{
    auto e = Built(kAll, 3600);
    ASSERT_NE(e, nullptr);
    struct Case {
        const char* name;
        std::function<double()> got;
        double want, tol;
    };
    const Case cases[] = {
        {"sin(pi/2) is entry 900", [&] { return e->sin(kPi / 2, false); }, 1.0, 1e-12},
        {"sin(-pi/2)", [&] { return e->sin(-kPi / 2, false); }, -1.0, 1e-12},
        {"cos(-pi/3) keeps its sign", [&] { return e->cos(-kPi / 3, false); }, 0.5, 1e-12},
        {"asin(1.5)", [&] { return e->asin(1.5, false); }, kOut, 0},
        {"asin(-1.5) interpolated", [&] { return e->asin(-1.5, true); }, kOut, 0},
        {"acos(2)", [&] { return e->acos(2.0, true); }, kOut, 0},
        {"acos(-1) is entry 0", [&] { return e->acos(-1.0, false); }, kPi, 0},
        {"asin(-1) is entry 0", [&] { return e->asin(-1.0, true); }, -kPi / 2, 0},
        {"tan(0) reduces to pi", [&] { return e->tan(0.0, false); }, 0.0, 0},
        {"tan(0) interpolated", [&] { return e->tan(0.0, true); }, 0.0, 0},
        {"tan(-pi) reduces to pi", [&] { return e->tan(-kPi, true); }, 0.0, 1e-15},
        {"ctan(0)", [&] { return e->ctan(0.0, false); }, kOut, 0},
        {"ctan(0) interpolated", [&] { return e->ctan(0.0, true); }, kOut, 0},
        // Entries 999 and 1000: -0.5 atan(-0.1) + 1.5 atan(0 - 1.4e-12 of accumulation).
        {"atan(0.05)", [&] { return e->atan(0.05, false); }, 0.0498343262441697, 1e-15},
        {"atan(250) is entry 1999", [&] { return e->atan(250.0, true); }, 1.560786651100124, 1e-14},
        {"atan(-250) reaches -pi/2", [&] { return e->atan(-250.0, true); }, -kPi / 2, 1e-15},
        {"atan(1e10)", [&] { return e->atan(1e10, false); }, kPi / 2, 0},
        {"atan(-1e10)", [&] { return e->atan(-1e10, false); }, -kPi / 2, 0},
        {"atan2(0, -1)", [&] { return e->atan2(0.0, -1.0, true); }, -kPi, 1e-11},
        {"atan2(-1, -1)", [&] { return e->atan2(-1.0, -1.0, true); }, -3 * kPi / 4, 1e-3},
        {"atan2(1, -1)", [&] { return e->atan2(1.0, -1.0, true); }, 3 * kPi / 4, 1e-3},
        {"atan2(0, 0)", [&] { return e->atan2(0.0, 0.0, true); }, 0.0, 0},
        {"atan2(2, 0)", [&] { return e->atan2(2.0, 0.0, true); }, kPi / 2, 0},
        {"atan2(-2, 0)", [&] { return e->atan2(-2.0, 0.0, true); }, -kPi / 2, 0},
        // float: 2147483648.0f out of domain, atan2 in (-pi/2, 3pi/2).
        {"float asin(1.5)", [&] { return e->asin(1.5f, false); }, kOutF, 0},
        {"float ctan(0)", [&] { return e->ctan(0.0f, true); }, kOutF, 0},
        {"float sin(pi/2)", [&] { return e->sin(float(kPi / 2), false); }, 1.0, 1e-6},
        {"float atan(1e10)", [&] { return e->atan(1e10f, true); }, float(kPi / 2), 0},
        {"float atan2(0, -1)", [&] { return e->atan2(0.0f, -1.0f, true); }, float(kPi), 0},
        {"float atan2(-1, -1)", [&] { return e->atan2(-1.0f, -1.0f, true); }, 5 * kPi / 4, 1e-3},
        {"float atan2(-2, 0)", [&] { return e->atan2(-2.0f, 0.0f, true); }, float(-kPi / 2), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.tol == 0)
            EXPECT_EQ(c.got(), c.want);
        else
            EXPECT_NEAR(c.got(), c.want, c.tol);
    }
}

// ---------------------------------------------------------------------------------------------
// Sine and cosine

using TrigTablePeriodic = TrigTableTest;

TEST_F(TrigTablePeriodic, IndexWrapsAfterSizeEntries)
{
    // A multiple of 360 spans one turn; 1000 entries of half a degree span 500 degrees, so
    // 510 degrees reads entry 20 (10 degrees), not the entry of 150 degrees.
    auto turn = Built(0x005, 720);
    auto part = Built(0x005, 1000);
    ASSERT_TRUE(turn && part);
    EXPECT_NEAR(turn->sin(2 * kPi + kPi / 6, false), 0.5, 1e-12);
    EXPECT_NEAR(turn->cos(2 * kPi + kPi / 3, true), 0.5, 1e-12);
    EXPECT_NEAR(part->sin(510 * kDeg, false), std::sin(10 * kDeg), 1e-12);
    EXPECT_NEAR(part->cos(-510 * kDeg, false), std::cos(10 * kDeg), 1e-12);
}

TEST_F(TrigTablePeriodic, SizeBelow360KeepsEntryZero)
{
    auto e = Built(0x005, 359);
    ASSERT_NE(e, nullptr);
    for (double x : {0.0, 1.0, -2.5, 100.0}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(std::fabs(e->sin(x, false)), 0.0);
        EXPECT_EQ(std::fabs(e->sin(x, true)), 0.0);
        EXPECT_EQ(e->cos(x, true), 1.0);
        EXPECT_EQ(e->cos(float(x), false), 1.0f);
    }
}

TEST_F(TrigTablePeriodic, InterpolatesBetweenNeighbours)
{
    auto e = Built(0x005, 360); // one-degree steps
    ASSERT_NE(e, nullptr);
    const double mid = (std::sin(0.0) + std::sin(kDeg)) / 2;
    EXPECT_EQ(e->sin(0.5 * kDeg, false), 0.0);
    EXPECT_NEAR(e->sin(0.5 * kDeg, true), mid, 1e-12);
    EXPECT_NEAR(e->sin(-0.5 * kDeg, true), -mid, 1e-12);
    EXPECT_NEAR(e->sin(float(0.5 * kDeg), true), mid, 1e-6);
    // The last interval interpolates towards entry 0.
    EXPECT_NEAR(e->cos(359.5 * kDeg, true), (std::cos(359 * kDeg) + 1) / 2, 1e-12);
    EXPECT_NEAR(e->sin(359.5 * kDeg, true), std::sin(359 * kDeg) / 2, 1e-12);
}

// Angles whose index does not fit an int keep wrapping: the result stays the table's value of
// the same angle within a turn.
TEST_F(TrigTablePeriodic, LargeAnglesKeepWrapping)
{
    auto e = Built(0x005, 3600);
    ASSERT_NE(e, nullptr);
    for (double x : {1e3, 1e7, -3e9, 1e11}) {
        SCOPED_TRACE(x);
        // Linear interpolation over 0.1 degree, and the angle's rounding once scaled.
        const double tol = 1e-6 + std::fabs(x) * 1e-16 * 600;
        EXPECT_NEAR(e->sin(x, true), std::sin(x), tol);
        EXPECT_NEAR(e->cos(x, true), std::cos(x), tol);
    }
    EXPECT_LE(std::fabs(e->sin(3e9f, true)), 1.0f);
    EXPECT_LE(std::fabs(e->cos(1e30f, false)), 1.0f);
}

// ---------------------------------------------------------------------------------------------
// Arc sine and arc cosine

using TrigTableArc = TrigTableTest;

// x = 1 and the last interval have no entry above them: the exact end values asin 1 = pi/2 and
// acos 1 = 0 take its place.
TEST_F(TrigTableArc, UpperEndUsesExactValues)
{
    auto e = Built(0x00A, 100); // steps of 0.02
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->asin(1.0, false), kPi / 2);
    EXPECT_EQ(e->asin(1.0, true), kPi / 2);
    EXPECT_EQ(e->acos(1.0, false), 0.0);
    EXPECT_EQ(e->acos(1.0, true), 0.0);
    EXPECT_EQ(e->asin(1.0f, true), float(kPi / 2));
    EXPECT_EQ(e->acos(1.0f, false), 0.0f);
    // 0.99: t = 99.5 in the last interval [0.98, 1).
    EXPECT_NEAR(e->asin(0.99, true), (std::asin(0.98) + kPi / 2) / 2, 1e-12);
    EXPECT_NEAR(e->acos(0.99, true), std::acos(0.98) / 2, 1e-12);
    EXPECT_NEAR(e->asin(0.99f, true), (std::asin(0.98) + kPi / 2) / 2, 1e-5);
    EXPECT_NEAR(e->asin(0.99, false), std::asin(0.98), 1e-12);
    EXPECT_NEAR(e->acos(std::nextafter(1.0f, 0.0f), true), 0.0, 1e-3);
}

TEST_F(TrigTableArc, OutOfDomainValue)
{
    auto e = Built(0x00A, 3600);
    ASSERT_NE(e, nullptr);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double x : {1.0000001, -1.5, 1e300, nan}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(e->asin(x, false), kOut);
        EXPECT_EQ(e->acos(x, true), kOut);
        EXPECT_EQ(e->asin(float(x), true), kOutF);
        EXPECT_EQ(e->acos(float(x), false), kOutF);
    }
}

TEST_F(TrigTableArc, FollowsTheLibraryInside)
{
    auto e = Built(0x00A, 3600);
    ASSERT_NE(e, nullptr);
    for (double x = -0.99; x <= 0.99; x += 0.0371) {
        SCOPED_TRACE(x);
        // Linear interpolation over steps of 1/1800, worst next to the poles of the derivative;
        // one entry off is 30 times as much.
        EXPECT_NEAR(e->asin(x, true), std::asin(x), 2e-5);
        EXPECT_NEAR(e->acos(x, true), std::acos(x), 2e-5);
        EXPECT_NEAR(e->asin(float(x), true), std::asin(x), 2e-5);
    }
}

// ---------------------------------------------------------------------------------------------
// Tangent and cotangent

using TrigTableTangent = TrigTableTest;

TEST_F(TrigTableTangent, QuadrantsMirrorAndPeriod)
{
    auto e = Built(0x010, 3600);
    ASSERT_NE(e, nullptr);
    struct Case {
        double x, want, tol;
    };
    const Case cases[] = {
        {kPi / 4, 1.0, 1e-12},        {3 * kPi / 4, -1.0, 1e-12},     {-kPi / 4, -1.0, 1e-12},
        {kPi + kPi / 4, 1.0, 1e-12},  {-5 * kPi / 4, -1.0, 1e-12},    {kPi / 8, std::tan(kPi / 8), 1e-6},
        {1.2, std::tan(1.2), 2e-6},   {2.0, std::tan(2.0), 2e-6},     {-7.0, std::tan(-7.0), 2e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(e->tan(c.x, true), c.want, c.tol);
        EXPECT_NEAR(e->tan(float(c.x), true), c.want, 1e-4 + c.tol);
        EXPECT_NEAR(e->ctan(c.x, true), 1 / c.want, c.tol * 4);
    }
    // Entry 900 of 3600 is tan(22.5 degrees) reached by accumulation.
    EXPECT_NEAR(e->tan(kPi / 8, false), std::tan(kPi / 8), 1e-12);
}

// Within 9 entries of pi/2 the library answers on the reduced angle.
TEST_F(TrigTableTangent, NearQuarterTurnUsesTheLibrary)
{
    auto e = Built(0x010, 3600);
    ASSERT_NE(e, nullptr);
    for (double d : {-0.0039, -0.001, 0.0, 0.001, 0.0039}) {
        SCOPED_TRACE(d);
        const double x = kPi / 2 + d;
        EXPECT_DOUBLE_EQ(e->tan(x, false), std::tan(x));
        EXPECT_DOUBLE_EQ(e->tan(x - kPi, true), std::tan(x));
        EXPECT_FLOAT_EQ(e->tan(float(x), true), std::tan(float(x)));
    }
}

// The angle pi (and 0, which reduces to it) sits on the far side of the mirrored table: the
// interpolation reads only entry 0, also where float rounding puts the index beyond 2n (with
// 4194306 entries pi times the float scale truncates to 2n + 1).
TEST_F(TrigTableTangent, HalfTurnReadsNothingOutside)
{
    for (int size : {10, 3600, 4194306}) {
        SCOPED_TRACE(size);
        auto e = Built(0x010, size);
        ASSERT_NE(e, nullptr);
        for (bool interp : {false, true}) {
            EXPECT_EQ(e->tan(0.0, interp), 0.0);
            EXPECT_EQ(e->tan(0.0f, interp), 0.0f);
            EXPECT_EQ(e->tan(float(-kPi), interp), 0.0f);
            EXPECT_EQ(e->ctan(0.0f, interp), kOutF);
        }
    }
}

TEST_F(TrigTableTangent, NonFiniteAndHugeAngles)
{
    auto e = Built(0x010, 3600);
    ASSERT_NE(e, nullptr);
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(e->tan(inf, true)));
    EXPECT_TRUE(std::isnan(e->tan(-inf, false)));
    EXPECT_TRUE(std::isnan(e->tan(std::numeric_limits<float>::quiet_NaN(), true)));
    EXPECT_TRUE(std::isnan(e->tan(float(1e300), true))); // infinite as a float
    // Angles whose quotient by pi has lost its fraction still reduce into [0, pi].
    for (double x : {1e300, -1e300, 1e17, -3 * kPi, 1e6 * kPi}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(std::isfinite(e->tan(x, true)));
        EXPECT_TRUE(std::isfinite(e->ctan(x, false)));
        EXPECT_TRUE(std::isfinite(e->tan(float(x / 1e270), true)));
    }
}

// ---------------------------------------------------------------------------------------------
// Arc tangent

using TrigTableATan = TrigTableTest;

// Around +-100 the steps would read entries -1 and 2000: the nearest entries answer instead.
TEST_F(TrigTableATan, EdgesNearHundredUseNearestEntries)
{
    auto e = Built(0x020, 3600);
    ASSERT_NE(e, nullptr);
    const double first = std::atan(-100.0);
    const double last = 1.560786651100124; // atan(99.9 as accumulated)
    for (double x : {-100.09, -100.05, -100.0}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(e->atan(x, true), first);
        EXPECT_EQ(e->atan(float(x), true), float(first));
    }
    for (double x : {99.9, 99.95, 99.99, 100.0, 100.05, 100.09}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(e->atan(x, true), last, 1e-15);
        EXPECT_EQ(e->atan(float(x), true), float(e->atan(99.95, true)));
    }
    // Either side of the edges the regular steps apply.
    EXPECT_NEAR(e->atan(-99.95, true), (std::atan(-100.0) + std::atan(-99.9)) / 2, 1e-12);
    EXPECT_NEAR(e->atan(100.15, true), 0.5 * last + 0.5 * kPi / 2, 1e-12);
    EXPECT_NEAR(e->atan(-100.15, true), 0.5 * first + 0.5 * -kPi / 2, 1e-12);
}

TEST_F(TrigTableATan, FollowsTheLibraryInside)
{
    auto e = Built(0x020, 3600);
    ASSERT_NE(e, nullptr);
    for (double x = -99.0; x <= 99.0; x += 0.731) {
        SCOPED_TRACE(x);
        // Linear interpolation over steps of 0.1 (extrapolated on [0, 0.1)).
        EXPECT_NEAR(e->atan(x, true), std::atan(x), 1e-3);
        EXPECT_NEAR(e->atan(float(x), false), std::atan(x), 1e-3);
        EXPECT_NEAR(e->atan2(-x, -1.0, true), std::atan2(-x, -1.0), 1e-3);
    }
}

// With float arguments of 2^24 / 10 and more, i + 1 is no longer a float: the weights are formed
// from the fraction so that they still add up to 1.
TEST_F(TrigTableATan, LargeFloatArgumentsKeepTheirWeights)
{
    auto e = Built(0x020, 3600);
    ASSERT_NE(e, nullptr);
    for (float x : {2e6f, 3.3e7f, 2e9f}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(e->atan(x, true), float(1.560786651100124));
        EXPECT_EQ(e->atan(-x, true), float(-kPi / 2));
        EXPECT_EQ(e->atan(double(x), true), 1.560786651100124);
    }
    EXPECT_TRUE(std::isnan(e->atan(std::numeric_limits<double>::quiet_NaN(), true)));
}

// ---------------------------------------------------------------------------------------------
// Missing tables

using TrigTableMissing = TrigTableTest;

// Never built, or built with no entries: every lookup of that table answers 0.
TEST_F(TrigTableMissing, AnswerZero)
{
    CTrigEmulator never(kAll, 3600);
    auto empty = Built(kAll, 0);
    ASSERT_NE(empty, nullptr);
    for (const CTrigEmulator* e : {&never, empty.get()}) {
        for (bool interp : {false, true}) {
            EXPECT_EQ(e->sin(1.0, interp), 0.0);
            EXPECT_EQ(e->cos(1.0f, interp), 0.0f);
            EXPECT_EQ(e->asin(1.5, interp), 0.0);
            EXPECT_EQ(e->acos(1.0f, interp), 0.0f);
            EXPECT_EQ(e->tan(kPi / 2, interp), 0.0);
            EXPECT_EQ(e->ctan(0.0f, interp), 0.0f);
        }
    }
    EXPECT_EQ(never.atan(1e10, true), 0.0);
    EXPECT_EQ(never.atan2(1.0f, 0.0f, true), 0.0f);
    // The arc tangent does not depend on the size.
    EXPECT_NEAR(empty->atan(1.0, true), kPi / 4, 1e-3);
}

} // namespace

} // namespace TrigTables_test
} // namespace
