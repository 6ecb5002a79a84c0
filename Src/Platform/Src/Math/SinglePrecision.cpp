#include <Platform/Math/SinglePrecision.h>

#include <Platform/IO/Log.h>
#include <Platform/Utils/System.h>

#include <cstdint>
#include <cstring>

namespace pz {
// Named, not anonymous: the pz sources are compiled in unity batches.
namespace cephes_detail {

constexpr float kMaxFloat = 3.4028235e38f; // 0x7f7fffff
constexpr float kFourOverPi = 1.2732395f;
constexpr float kReductionLimit = 16777215.0f; // 2^24 - 1: beyond it no bit of the angle is left
constexpr float kPrecisionLossLimit = 8192.0f;
// pi/4 in three parts for the extended-precision reduction: p1 and p2 have few enough bits that
// their products with the octant count are exact.
constexpr float kPio4P1 = 0.78515625f;
constexpr float kPio4P2 = 2.4187565e-4f;
constexpr float kPio4P3 = 3.774895e-8f;
constexpr float kPio4 = 0.7853982f;
constexpr float kSqrtHalf = 0.70710677f;
constexpr float kLn2Hi = 0.693359375f;
constexpr float kLn2Lo = -2.1219444e-4f;
constexpr float kLog2eMinus1 = 0.44269505f;
constexpr float kMaxLog = 88.72284f;
constexpr float kMinLog = -103.27893f;
constexpr float kTinyLog = -86.72284f; // -kMaxLog + 2: below it 1/x^n would overflow first
constexpr float kPi = 3.1415927f;
constexpr float kPio2 = 1.5707964f;
constexpr float kTwo25 = 33554432.0f; // lifts any subnormal into the normal range
constexpr double kTan3Pio8 = 2.414213562373095;
constexpr double kTanPio8 = 0.414213562373095;

// 2^(-i/16), its inverse, and what float rounding took from A[2i].
constexpr float kA[17] = {1.0f,         0.957603276f, 0.917004049f, 0.878126085f, 0.840896428f, 0.805245161f,
                          0.771105409f, 0.738413095f, 0.707106769f, 0.677127779f, 0.648419797f, 0.620928884f,
                          0.594603539f, 0.56939429f,  0.545253873f, 0.522136867f, 0.5f};
constexpr float kAinv[17] = {1.0f,        1.04427373f, 1.09050775f, 1.13878858f, 1.18920708f, 1.24185777f,
                             1.29683959f, 1.35425556f, 1.41421354f, 1.47682619f, 1.54221082f, 1.61049032f,
                             1.68179286f, 1.75625217f, 1.8340081f,  1.91520655f, 2.0f};
constexpr float kB[9] = {0.0f,          -5.619639e-9f, -1.2377663e-8f, 4.0354524e-9f, 1.2101617e-8f,
                         -2.0094998e-8f, 1.8988176e-8f, -6.53877e-9f,   0.0f};

// Entry k clears the lowest k bits of a 16-bit half.
constexpr std::uint16_t kBmask[17] = {0xffff, 0xfffe, 0xfffc, 0xfff8, 0xfff0, 0xffe0, 0xffc0, 0xff80, 0xff00,
                                      0xfe00, 0xfc00, 0xf800, 0xf000, 0xe000, 0xc000, 0x8000, 0x0000};

inline std::uint32_t Bits(float x)
{
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline float FromBits(std::uint32_t b)
{
    float x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

inline int ExponentField(float x) { return int((Bits(x) >> 23) & 0xffu); }
inline bool IsNan(float x) { return x != x; }
inline bool IsInf(float x) { return (Bits(x) & 0x7fffffffu) == 0x7f800000u; }
inline bool SignBit(float x) { return (Bits(x) >> 31) != 0; }
inline float Abs(float x) { return FromBits(Bits(x) & 0x7fffffffu); }
inline float SignedMax(bool negative) { return negative ? -kMaxFloat : kMaxFloat; }

// An angle folded to [-pi/4, pi/4] and its octant (0 to 7) counted from 0.
struct Octant {
    double r;
    unsigned j;
};

// ax in [0, kReductionLimit]. The products and differences run in double: near a zero of the
// result the float differences would keep only a few bits of it.
inline Octant Reduce(float ax)
{
    unsigned j = unsigned(ax * kFourOverPi);
    // Odd octants belong to the next multiple of pi/4, so that r stays within +-pi/4 (and j is
    // even).
    j += j & 1u;
    const double y = double(j);
    double r;
    if (ax > kPrecisionLossLimit)
        r = double(ax) - y * double(kPio4);
    else
        r = ((double(ax) - y * double(kPio4P1)) - y * double(kPio4P2)) - y * double(kPio4P3);
    return {r, j & 7u};
}

inline float SinPolyF(float r, float z)
{
    return r + ((-1.9515295891e-4f * z + 8.3321608736e-3f) * z - 1.6666654611e-1f) * z * r;
}

inline float CosPolyF(float z)
{
    float y = ((2.443315711809948e-5f * z - 1.388731625493765e-3f) * z + 4.166664568298827e-2f) * z * z;
    y = float(y - 0.5 * z);
    return y + 1.0f;
}

inline double SinPolyD(double r, double z)
{
    return r + ((-1.9515295891e-4 * z + 8.3321608736e-3) * z - 1.6666654611e-1) * z * r;
}

inline double CosPolyD(double z)
{
    return 1.0 - 0.5 * z + z * z * ((2.443315711809948e-5 * z - 1.388731625493765e-3) * z + 4.166664568298827e-2);
}

// The octant is even (0, 2, 4, 6): bit 1 selects the other function's polynomial, bit 2 the
// half turn. Both polynomials are evaluated and the sign applied to the bits, since the octants of
// most callers' angles are random and a mispredicted branch costs more than the second polynomial.

// Sine from a reduced angle, in single precision; negative is the sign of the argument.
inline float SineOf(Octant o, bool negative)
{
    const float r = float(o.r);
    const float z = r * r;
    const float both[2] = {SinPolyF(r, z), CosPolyF(z)};
    const std::uint32_t sign = ((std::uint32_t(negative) ^ (o.j >> 2)) & 1u) << 31;
    return FromBits(Bits(both[(o.j >> 1) & 1u]) ^ sign);
}

// Cosine from a reduced angle, in double and rounded once.
inline float CosineOf(Octant o)
{
    const double r = o.r;
    const double z = r * r;
    const double both[2] = {CosPolyD(z), SinPolyD(r, z)};
    const std::uint32_t sign = (((o.j >> 2) ^ (o.j >> 1)) & 1u) << 31;
    return FromBits(Bits(float(both[(o.j >> 1) & 1u])) ^ sign);
}

// False, with the result in early, for a NaN (which stays) and beyond the reduction limit (0).
inline bool Reducible(float x, float& early)
{
    early = IsNan(x) ? x : 0.0f;
    return !IsNan(x) && !(Abs(x) > kReductionLimit);
}

inline float Sin(float x)
{
    float early;
    return Reducible(x, early) ? SineOf(Reduce(Abs(x)), SignBit(x)) : early;
}

inline float Cos(float x)
{
    float early;
    return Reducible(x, early) ? CosineOf(Reduce(Abs(x))) : early;
}

inline void SinCos(float x, float& s, float& c)
{
    float early;
    if (!Reducible(x, early)) {
        s = c = early;
        return;
    }
    const Octant o = Reduce(Abs(x));
    s = SineOf(o, SignBit(x));
    c = CosineOf(o);
}

// With k = E - 127 the fraction bits are cleared on the two 16-bit halves: k <= 7 clears the low
// half and 7 - k bits of the high one, 8 <= k <= 22 clears 23 - k bits of the low half, from 23 on
// nothing is cleared. Clamping both entries to the table gives all three cases without branches
// (the powers call this up to six times); |x| < 1 clears every bit.
inline float Floor(float x)
{
    const int k = ExponentField(x) - 127;
    const int hi = k > 7 ? 0 : 7 - k;
    const int lo = k > 23 ? 0 : k < 7 ? 16 : 23 - k;
    std::uint32_t mask = (std::uint32_t(kBmask[hi > 16 ? 16 : hi]) << 16) | kBmask[lo];
    mask = k < 0 ? 0u : mask;
    const float u = FromBits(Bits(x) & mask);
    // A negative x that was not integral goes one lower (also -1 for x in (-1, 0)); as a
    // subtraction of 0 or 1, since the sign of the argument is rarely predictable.
    return u - float(int(x < 0.0f) & int(u != x));
}

inline float Frexp(float x, int* e)
{
    const int E = ExponentField(x);
    const std::uint32_t b = Bits(x);
    if (E == 0 || (E == 255 && (b & 0x7fffffu) != 0)) {
        if (e)
            *e = 0;
        return E == 0 ? 0.0f : x;
    }
    if (e)
        *e = E - 126;
    return FromBits((b & 0x807fffffu) | (126u << 23));
}

inline float Ldexp(float x, int n)
{
    int E = ExponentField(x);
    if (E == 255)
        return x;
    while (E == 0) {
        if (x == 0.0f)
            return 0.0f;
        if (n == 0)
            return x;
        if (n > 0) {
            x *= 2.0f;
            --n;
        } else {
            if (n < -24)
                return 0.0f;
            x *= 0.5f;
            ++n;
        }
        E = ExponentField(x);
    }
    const long long field = (long long)E + n;
    // 255 would be an infinity (or a NaN from the mantissa bits): that is overflow too.
    if (field >= 255)
        return SignedMax(SignBit(x));
    if (field <= 0)
        return 0.0f;
    return FromBits((Bits(x) & 0x807fffffu) | (std::uint32_t(field) << 23));
}

// Frexp of a positive x that also splits subnormals (Frexp reads them as 0), by scaling them into
// the normal range first.
inline float FrexpNormalised(float x, int& e)
{
    const bool subnormal = ExponentField(x) == 0;
    const float m = Frexp(subnormal ? x * kTwo25 : x, &e); // the product is exact
    e -= subnormal ? 25 : 0;
    return m;
}

float Powif(float x, int nn)
{
    if (x == 0.0f) {
        if (nn == 0)
            return 1.0f;
        return nn < 0 ? kMaxFloat : 0.0f;
    }
    if (nn == 0)
        return 1.0f;
    if (IsNan(x))
        return x;

    bool negative = x < 0.0f;
    if (negative)
        x = -x;
    const bool reciprocal = nn < 0;
    std::uint32_t n = reciprocal ? 0u - std::uint32_t(nn) : std::uint32_t(nn); // |INT_MIN| fits
    if ((n & 1u) == 0)
        negative = false;

    // The natural logarithm of the result, roughly, to catch overflow and underflow.
    int lx = 0;
    const float m = Frexp(x, &lx);
    const long long k = (long long)(lx - 1) * (long long)n;
    float s;
    if (k == 0 || k > 64 || k < -64) {
        const double t = (m - 0.7071067811865476) / (m + 0.7071067811865476);
        s = float((2.914213562373095 * t - 0.5 + lx) * double(nn) * 0.6931471824645996);
    } else {
        s = 0.6931472f * float(k);
    }
    if (s > kMaxLog)
        return SignedMax(negative);
    if (s < kMinLog)
        return 0.0f;
    // A result near the bottom of the range with n < 0: raise 1/x, since x^|n| would overflow
    // before its reciprocal is taken.
    double base = x;
    bool invert = reciprocal;
    if (s < kTinyLog && reciprocal) {
        base = 1.0 / base;
        invert = false;
    }

    // Squaring in double: in float each squaring doubles the error so far, which reaches
    // thousands of ulps for large n. The limits above keep every partial power within double.
    // The bits of n select a factor of w or of 1, not a branch: they are random for most callers.
    double y = (n & 1u) ? base : 1.0;
    double w = base;
    for (n >>= 1; n != 0; n >>= 1) {
        w = w * w;
        const double factor[2] = {1.0, w};
        y *= factor[n & 1u];
    }
    if (negative)
        y = -y;
    if (invert)
        y = 1.0 / y;
    // The estimate is rough near the limits: an overflow it missed still saturates.
    if (y > double(kMaxFloat) || y < -double(kMaxFloat))
        return SignedMax(y < 0.0);
    return float(y);
}

inline float Log(float x)
{
    if (IsNan(x))
        return x;
    if (x <= 0.0f)
        return kMinLog;
    int e = 0;
    const float m = FrexpNormalised(x, e);
    // Below sqrt(1/2) the mantissa is doubled (exactly, as is the difference), so that t lies
    // within [-0.29, 0.41]; without a branch, as m is random for most callers.
    const int low = int(m < kSqrtHalf);
    e -= low;
    const float t = (m + m * float(low)) - 1.0f;
    const float z = t * t;
    // The degree-8 polynomial in Estrin's order: a third of Horner's chain of dependent steps.
    const double td = t;
    const double t2 = td * td;
    const double t4 = t2 * t2;
    const double p01 = 3.3333331174e-1 - 2.4999993993e-1 * td;
    const double p23 = 2.0000714765e-1 - 1.6668057665e-1 * td;
    const double p45 = 1.4249322787e-1 - 1.2420140846e-1 * td;
    const double p67 = 1.1676998740e-1 - 1.1514610310e-1 * td;
    const double p = (p01 + p23 * t2) + t4 * ((p45 + p67 * t2) + 7.0376836292e-2 * t4);
    float y = float(td * z * p);
    // ln 2 in two parts; for e = 0 both terms add an exact 0.
    const float fe = float(e);
    y += kLn2Lo * fe;
    y += -0.5f * z;
    return (t + y) + kLn2Hi * fe;
}

inline double AtanPoly(double t, double base)
{
    const double z = t * t;
    return base + t + t * z * (((8.05374449538e-2 * z - 1.38776856032e-1) * z + 1.99777106478e-1) * z - 3.33329491539e-1);
}

// The arc tangent of a double, folded by tan(3pi/8) and tan(pi/8); not yet rounded to float.
inline double AtanOf(double x)
{
    const bool negative = x < 0.0;
    const double ax = negative ? -x : x;
    double r;
    if (ax > kTan3Pio8)
        r = AtanPoly(-1.0 / ax, 1.5707963705062866);
    else if (ax > kTanPio8)
        r = AtanPoly((ax - 1.0) / (ax + 1.0), 0.7853981852531433);
    else
        r = AtanPoly(ax, 0.0);
    return negative ? -r : r;
}

inline float Atan2(float y, float x)
{
    if (IsNan(x) || IsNan(y))
        return x + y;
    if (x == 0.0f) {
        if (y < 0.0f)
            return -kPio2;
        return y == 0.0f ? 0.0f : kPio2;
    }
    if (y == 0.0f)
        return x < 0.0f ? kPi : 0.0f;
    double offset = 0.0;
    if (x < 0.0f)
        offset = y < 0.0f ? -double(kPi) : double(kPi);
    // The quotient in double neither overflows nor underflows; inf/inf stays NaN.
    const double q = double(y) / double(x);
    if (q != q)
        return float(q);
    return float(offset + AtanOf(q));
}

inline float AtanSigned(float x)
{
    if (IsNan(x))
        return x;
    const float r = float(AtanOf(double(Abs(x))));
    return SignBit(x) ? -r : r;
}

// floor(16 v) / 16. From 2^19 on every float is a multiple of 1/16 already, and 16 v could
// overflow.
inline float Reduc(float v)
{
    if (!(Abs(v) < 524288.0f))
        return v;
    return Floor(16.0f * v) * 0.0625f;
}

inline float Pow(float x, float y)
{
    const float w = Floor(y);
    if (w == y && Abs(w) < 32768.0f)
        return Powif(x, int(w));
    if (IsNan(x) || IsNan(y))
        return x + y;

    bool negativeBase = false;
    if (x <= 0.0f) {
        if (x == 0.0f)
            return y > 0.0f ? 0.0f : kMaxFloat;
        if (w != y)
            return 0.0f;
        negativeBase = true;
        x = -x;
    }
    // An odd y is below 2^24, so its half is exact.
    const bool negate = negativeBase && 2.0f * Floor(0.5f * y) != y;

    if (IsInf(y)) {
        if (x == 1.0f)
            return 1.0f;
        return (x > 1.0f) == (y > 0.0f) ? kMaxFloat : 0.0f;
    }
    if (IsInf(x))
        return y > 0.0f ? SignedMax(negate) : 0.0f;

    int e = 0;
    const float m = FrexpNormalised(x, e);

    // The even table entry nearest m, by halving the interval: m / A[i] within 2^(+-1/16). The
    // steps are selections rather than branches, since m is random for most callers.
    int i = 1 + 8 * int(m <= kA[9]);
    i += 4 * int(m <= kA[i + 4]);
    i += 2 * int(m <= kA[i + 2]);
    i = (i + 1) * int(m < kA[1]);

    // log(1 + v) with v = m / A[i] - 1.
    float v = m - kA[i];
    v -= kB[i / 2];
    v *= kAinv[i];
    float z = v * v;
    const double vd = v;
    const double p = ((-0.1663883081054895 * vd + 0.2003770364206271) * vd - 0.2500006373383951) * vd + 0.3333331095506474;
    float lw = float(vd * z * p - 0.5 * z);
    // To base 2; v goes in last, so that its bits are not lost in the product.
    lw = lw + kLog2eMinus1 * lw;
    z = lw + kLog2eMinus1 * v;
    z = z + v;
    // log2 of x = W + z.
    float W = float(-i) * 0.0625f;
    W += float(e);

    // Far beyond both limits the split products below would overflow.
    const double estimate = double(y) * (double(W) + double(z));
    if (estimate > 200.0)
        return SignedMax(negate);
    if (estimate < -200.0)
        return 0.0f;

    // y * log2 x in pieces that are multiples of 1/16 and remainders.
    const float ya = Reduc(y);
    const float yb = y - ya;
    const float F = z * y + W * yb;
    const float Fa = Reduc(F);
    const float Fb = F - Fa;
    const float G = Fa + W * ya;
    const float Ga = Reduc(G);
    const float Gb = G - Ga;
    const float H = Fb + Gb;
    const float Ha = Reduc(H);
    const float n = 16.0f * (Ga + Ha);
    if (n > 2048.0f)
        return SignedMax(negate);
    if (n < -2400.0f)
        return 0.0f;

    float Hb = H - Ha;
    // n is an integral value within [-2400, 2048]; Hb moves into [-1/16, 0].
    const int up = int(Hb > 0.0f);
    const int k = int(n) + up;
    Hb -= 0.0625f * float(up);
    // 2^Hb - 1 for Hb in [-1/16, 0].
    const double hb = Hb;
    const double r = hb * (((9.416993633606397e-3 * hb + 5.549356188719141e-2) * hb + 2.402262883964191e-1) * hb +
                           6.931471791490764e-1);
    // k/16 = q - (16q - k)/16 with 16q - k in [0, 16]; no shift of a negative value.
    const int q = k < 0 ? -((-k) >> 4) : (k >> 4) + 1;
    const float a = kA[16 * q - k];
    const float result = Ldexp(float(a + a * r), q);
    return negate ? -result : result;
}

} // namespace cephes_detail

float cephes_sinf(float x) { return cephes_detail::Sin(x); }
float cephes_cosf(float x) { return cephes_detail::Cos(x); }
void cephes_sincosf(float x, float& s, float& c) { cephes_detail::SinCos(x, s, c); }
float cephes_floorf(float x) { return cephes_detail::Floor(x); }
float cephes_frexpf(float x, int* e) { return cephes_detail::Frexp(x, e); }
float cephes_ldexpf(float x, int n) { return cephes_detail::Ldexp(x, n); }
float cephes_logf(float x) { return cephes_detail::Log(x); }
float cephes_powif(float x, int n) { return cephes_detail::Powif(x, n); }
float cephes_powf(float x, float y) { return cephes_detail::Pow(x, y); }
float cephes_atanf(float x) { return cephes_detail::AtanSigned(x); }
float cephes_atan2f(float y, float x) { return cephes_detail::Atan2(y, x); }

float sin_c_ps(float x) { return cephes_detail::Sin(x); }
float cos_c_ps(float x) { return cephes_detail::Cos(x); }
void sincos_c_ps(float x, float& s, float& c) { cephes_sincosf(x, s, c); }
float log_c_ps(float x) { return cephes_detail::Log(x); }
float pow_c_ps(float x, float y) { return cephes_powf(x, y); }
float atan2_c_ps(float y, float x) { return cephes_detail::Atan2(y, x); }

} // namespace pz

namespace pz {
namespace cephes_detail {

// The arrays may be null only when there is nothing to do.
inline bool ArraysGiven(bool given, unsigned count, const char* condition, const char* func, int line)
{
    if (given || count == 0)
        return true;
    System::Assert(false, condition, func, __FILE__, line);
    return false;
}

} // namespace cephes_detail
} // namespace pz

#define PZ_CEPHES_ARRAYS(given, count)                                                                                 \
    pz::cephes_detail::ArraysGiven((given), (count), #given, pz::ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), \
                                   __LINE__)

extern "C" {

void vsinf_c(const float* in, float* out, unsigned count)
{
    if (!PZ_CEPHES_ARRAYS(in && out, count))
        return;
    for (unsigned i = 0; i < count; ++i)
        out[i] = pz::sin_c_ps(in[i]);
}

void vcosf_c(const float* in, float* out, unsigned count)
{
    if (!PZ_CEPHES_ARRAYS(in && out, count))
        return;
    for (unsigned i = 0; i < count; ++i)
        out[i] = pz::cos_c_ps(in[i]);
}

void vlogf_c(const float* in, float* out, unsigned count)
{
    if (!PZ_CEPHES_ARRAYS(in && out, count))
        return;
    for (unsigned i = 0; i < count; ++i)
        out[i] = pz::log_c_ps(in[i]);
}

void vsincosf_c(const float* in, float* sines, float* cosines, unsigned count)
{
    if (!PZ_CEPHES_ARRAYS(in && sines && cosines, count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        float s, c;
        pz::sincos_c_ps(in[i], s, c);
        sines[i] = s;
        cosines[i] = c;
    }
}

void vpowf_c(const float* base, const float* exponent, float* out, unsigned count)
{
    if (!PZ_CEPHES_ARRAYS(base && exponent && out, count))
        return;
    for (unsigned i = 0; i < count; ++i)
        out[i] = pz::pow_c_ps(base[i], exponent[i]);
}

void vatan2f_c(const float* x, const float* y, float* out, unsigned count)
{
    if (!PZ_CEPHES_ARRAYS(x && y && out, count))
        return;
    for (unsigned i = 0; i < count; ++i)
        out[i] = pz::atan2_c_ps(y[i], x[i]);
}

} // extern "C"

#undef PZ_CEPHES_ARRAYS
