/*
 * Checks a signed 32-bit fixed-point type with 16 fraction bits, where a value is its raw integer
 * divided by 65536. Most expectations compare raw integers, so a result that is off by a single
 * step fails. Operands are built either from raw bits, which skips conversion, or from numbers,
 * which exercises it. The tables and single checks concentrate on the edges: rounding of negative
 * values, wrapping, zero divisors and saturation.
 */
#include <Platform/Math/Vectors/Fixed.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
namespace Fixed_test {

namespace {

using Fix = pz::Fixed<int, 16>;

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();
// The value of one raw step. As a power of two it is exact in double, so 2.5 * kUlp is a true tie
// and not a near miss.
constexpr double kUlp = 1.0 / 65536;

// Takes the bits as they are, whereas Fix(r) scales: Raw(1) is 1/65536, Fix(1) is raw 65536.
Fix Raw(int r) { return Fix::FromRaw(r); }

enum class Op { Add, Sub, Mul, Div };

const char* Name(Op op)
{
    switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    }
    return "?";
}

// Lets one table drive all four operators. The return after the switch is reached only by a value
// outside the enumerators.
Fix Apply(Op op, Fix a, Fix b)
{
    switch (op) {
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div: return a / b;
    }
    return Fix();
}

// Raw operands and raw results: products round toward minus infinity, quotients toward zero,
// everything wraps to the low 32 bits.
TEST(FixedArithmetic, RawResults)
{
    // The fields read as an expression on raw values. In the first row 98304 * 147456 =
    // 14495514624, and dividing by 65536 drops the doubled scale and leaves 221184. That product
    // exceeds 32 bits although the result fits.
    struct Case {
        int a;
        Op op;
        int b;
        int expected;
    };
    const Case cases[] = {
        {98304, Op::Mul, 147456, 221184},      // 1.5 * 2.25 = 3.375
        {98304, Op::Div, 131072, 49152},       // 1.5 / 2 = 0.75
        {-131072, Op::Div, 131072, -65536},    // -2 / 2 = -1
        {-1, Op::Mul, 32768, -1},              // (-1/65536) * 0.5 stays -1/65536
        {1, Op::Mul, 32768, 0},                // (1/65536) * 0.5 is 0
        {-1, Op::Div, 131072, 0},              // (-1/65536) / 2 is 0
        {-3, Op::Mul, 32768, -2},              // -1.5 ulp down to -2
        {3, Op::Mul, 32768, 1},
        {65536, Op::Div, 196608, 21845},       // 1 / 3
        {-65536, Op::Div, 196608, -21845},
        {-7 * 65536, Op::Div, 2 * 65536, -229376}, // -3.5
        {13107200, Op::Mul, 13107200, -1673527296}, // 200 * 200 wraps: 40000 - 65536 = -25536
        {kMin, Op::Div, -65536, kMin},          // 32768 does not fit: wraps to -32768
        {kMin, Op::Div, -1, 0},                 // 2^47: its low 32 bits are 0
        {65536, Op::Div, 0, 0},                 // a zero divisor gives 0
        {kMin, Op::Div, 0, 0},
        {0, Op::Div, 0, 0},
        {kMax, Op::Add, 65536, kMin + 65535},   // 32767.99998 + 1 wraps
        {32767 * 65536, Op::Add, 65536, kMin}, // 32767 + 1 = -32768
        {kMin, Op::Sub, 1, kMax},
        {kMin, Op::Mul, kMin, 0},               // 2^46, low bits 0
        {kMax, Op::Mul, 65536, kMax},           // times 1.0 is exact
        {kMin, Op::Mul, -65536, kMin},          // times -1.0 wraps like negation
    };
    for (const Case& c : cases)
        EXPECT_EQ(Apply(c.op, Raw(c.a), Raw(c.b)).Raw(), c.expected) << c.a << " " << Name(c.op) << " " << c.b;
}

TEST(FixedArithmetic, CompoundFormsMatchTheOperators)
{
    // One variable runs through every step, so each expectation depends on the one before: 1.5 *
    // 2.25 = 3.375, / 0.5 = 6.75, - 6.75 = 0.
    Fix v(1.5);
    v *= Fix(2.25);
    EXPECT_EQ(v.Raw(), 221184);
    v /= Fix(0.5);
    EXPECT_EQ(v.Raw(), 442368);
    v += Fix(-6.75);
    EXPECT_EQ(v.Raw(), 0);
    v -= Raw(1);
    EXPECT_EQ(v.Raw(), -1);
    // The dividend is raw -1 here, so the 0 comes from the zero divisor and not from a zero
    // dividend.
    v /= Fix();
    EXPECT_EQ(v.Raw(), 0);
}

TEST(FixedArithmetic, NegationAbsAndHalf)
{
    EXPECT_EQ((-Fix(2.5)).Raw(), -163840);
    // The negated value would be 2^31, one more than kMax, and wraps back to kMin.
    EXPECT_EQ((-Raw(kMin)).Raw(), kMin);
    EXPECT_EQ(Raw(-5).Abs().Raw(), 5);
    EXPECT_EQ(Raw(kMin).Abs().Raw(), kMin) << "the most negative value stays itself";
    EXPECT_EQ(pz::abs(Raw(-65536)).Raw(), 65536);
    // Halving truncates toward zero, exactly as dividing by 2.0.
    for (int raw : {-3, -1, 1, 3, 98305, kMin, kMax})
        EXPECT_EQ(Raw(raw).Half().Raw(), (Raw(raw) / Fix(2.0)).Raw()) << raw;
    // An arithmetic right shift alone would give -1 here and -2 for raw -3, because it rounds
    // down.
    EXPECT_EQ(Raw(-1).Half().Raw(), 0);
    EXPECT_EQ(Raw(-3).Half().Raw(), -1);
}

TEST(FixedCompare, OnTheSignedRawValues)
{
    // Raw -1 against raw 1 shows that the sign counts: compared as unsigned bits, -1 would be the
    // larger.
    const Fix a = Raw(-1), b = Raw(1), big = Raw(kMax), low = Raw(kMin);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(low < a);
    EXPECT_TRUE(big > b);
    EXPECT_TRUE(a <= a && a >= a);
    EXPECT_FALSE(b <= a);
    EXPECT_FALSE(a >= b);
    EXPECT_TRUE(a == Raw(-1));
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a != Raw(-1));
}

TEST(FixedConversion, FromDoubleRoundsHalfAwayFromZero)
{
    struct Case {
        double d;
        int raw;
    };
    // Ties tell the rounding modes apart: 2.5 steps must give 3, where rounding half to even would
    // give 2. Out-of-range doubles and infinities clamp to the nearer limit, and NaN becomes 0.
    const Case cases[] = {
        {0.0, 0},
        {-0.0, 0},
        {1.0 / 3, 21845},
        {-1.0 / 3, -21845},
        {std::ldexp(1.0, -17), 1},    // half an ulp rounds up
        {-std::ldexp(1.0, -17), -1},  // and down
        {2.5 * kUlp, 3},
        {-2.5 * kUlp, -3},
        {0.49 * kUlp, 0},
        {-0.49 * kUlp, 0},
        {1.5, 98304},
        {-32768.0, kMin},
        {32767.0 + 65535.0 * kUlp, kMax}, // the largest value
        {32768.0, kMax},                  // saturates
        {1e300, kMax},
        {-32768.0 - kUlp, kMin},
        {-1e300, kMin},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), kMin},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {-std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fix(c.d).Raw(), c.raw) << c.d;
    EXPECT_EQ(Fix(0.75f).Raw(), 49152);
}

TEST(FixedConversion, ToDoubleIsExactAndIntegersScale)
{
    EXPECT_EQ(Raw(1).ToDouble(), 1.52587890625e-05);
    EXPECT_EQ(Raw(-1).ToDouble(), -1.52587890625e-05);
    EXPECT_EQ(Raw(kMin).ToDouble(), -32768.0);
    // kMax has 31 significant bits, which double holds exactly. Float keeps 24, so the same value
    // becomes 32768.0f below.
    EXPECT_EQ(Raw(kMax).ToDouble(), 32768.0 - kUlp);
    EXPECT_EQ(static_cast<double>(Raw(21845)), 21845.0 / 65536);
    // To float through double, rounded once.
    EXPECT_EQ(Raw(kMax).ToFloat(), 32768.0f);
    EXPECT_EQ(static_cast<float>(Raw(1)), 1.52587890625e-05f);

    EXPECT_EQ(Fix().Raw(), 0);
    EXPECT_EQ(Fix(1).Raw(), 65536);
    EXPECT_EQ(Fix(-3).Raw(), -196608);
    // 32768 * 65536 is 2^31, which wraps to kMin. The double 32768.0 saturates to kMax instead, so
    // the argument's type decides the result.
    EXPECT_EQ(Fix(32768).Raw(), kMin) << "an integer out of range wraps";
}

} // namespace

} // namespace Fixed_test
} // namespace
