// The single-precision routines and their array kernels beside glibc's float functions on the
// same 4096 prepared arguments. Scalar runs sum the results of one call per argument; array runs
// fill an output array (the kernel in one call, glibc in a plain loop). Each run reports ns per
// element; the pz runs also report the worst distance in ulps from glibc over their arguments.
#include "support/BenchMain.h"
#include <Platform/Math/SinglePrecision.h>
#include <benchmark/benchmark.h>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Every argument and output vector here has this length, and the loops index a, b and the outputs
// up to it without checking sizes.
constexpr int kN = 4096;

std::vector<float> Uniform(float lo, float hi, unsigned seed)
{
    // The seed is fixed at each call site, so both sides, and repeated runs of one build, see the
    // same arguments.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(lo, hi);
    std::vector<float> v(kN);
    for (float& x : v)
        x = d(gen);
    return v;
}

// 2^u for u uniform in [lo, hi]: positive arguments spread over the exponents.
std::vector<float> Exp2Uniform(float lo, float hi, unsigned seed)
{
    // Drawing straight from [2^lo, 2^hi] would put about half of the values above 2^(hi-1);
    // drawing the exponent gives each power of two an equal share.
    std::vector<float> v = Uniform(lo, hi, seed);
    for (float& x : v)
        x = std::exp2(x);
    return v;
}

// Whole numbers within [lo, hi], as floats: the integral exponents and shifts.
std::vector<float> Whole(float lo, float hi, unsigned seed)
{
    std::vector<float> v = Uniform(lo, hi, seed);
    // trunc rounds toward zero, so no value leaves [lo, hi]. Everything in (-1, 1) becomes 0,
    // which therefore turns up about twice as often as any other whole number.
    for (float& n : v)
        n = std::trunc(n);
    return v;
}

// Distance counted in representable floats: 0 for equal values, 1 for neighbours such as
// 0x3f800000 (1.0f) and 0x3f800001.
long long Ulps(float a, float b)
{
    // Two NaNs count as agreement. A single NaN gives 2^32, more than any other pair can reach:
    // -inf to +inf is 2 * 0x7f800000 = 4278190080.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) ? 0 : (1ll << 32);
    // Float bits are sign and magnitude, so negative values are mirrored to make the integers
    // ascend with the floats. +0 and -0 both map to 0, and the smallest denormals of either sign
    // are 2 apart.
    auto key = [](float x) {
        std::uint32_t u;
        std::memcpy(&u, &x, sizeof u);
        return (u >> 31) ? -(long long)(u & 0x7fffffffu) : (long long)u;
    };
    const long long d = key(a) - key(b);
    return d < 0 ? -d : d;
}

// Must be called after the timing loop, when state.iterations() holds the final count.
void PerElement(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kN);
    // kIsRate divides the element count by the elapsed time and kInvert turns that into time per
    // element. The value is in seconds; the console's SI suffix makes it read as nanoseconds.
    state.counters["ns/elem"] =
        benchmark::Counter(double(state.iterations()) * kN, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Reg(const std::string& name, std::function<void(benchmark::State&)> f)
{
    // f is captured by value because the parameter is gone once Reg returns, while the benchmark
    // keeps the lambda to run it later.
    benchmark::RegisterBenchmark(name.c_str(), [f](benchmark::State& s) { f(s); });
}

// One call of f per argument (b empty: one-argument routines get 0 as the second); f is a
// lambda, so both sides are inlined alike.
template <class F> void Scalar(benchmark::State& state, const std::vector<float>& a, const std::vector<float>& b, F f)
{
    for (auto _ : state) {
        float sum = 0;
        // The test for a second argument stays outside the element loops, so it costs one branch
        // per 4096 calls.
        if (b.empty())
            for (int i = 0; i < kN; ++i)
                sum += f(a[i], 0.0f);
        else
            for (int i = 0; i < kN; ++i)
                sum += f(a[i], b[i]);
        // Without a visible use of the sum the compiler could drop the calls being timed.
        benchmark::DoNotOptimize(sum);
    }
    PerElement(state);
}

// Registers "<name>/glibc/" and "<name>/pz/"; the pz run carries the worst ulps over the arguments.
template <class G, class P>
void Pair(const std::string& name, const std::vector<float>& a, const std::vector<float>& b, G glibc, P pz)
{
    // Accuracy is measured once, at registration, so it adds nothing to the timed runs.
    long long worst = 0;
    for (int i = 0; i < kN; ++i) {
        const float y = b.empty() ? 0.0f : b[i];
        worst = std::max(worst, Ulps(pz(a[i], y), glibc(a[i], y)));
    }
    // The vectors are captured by copy: the caller's are locals of RegisterScalars and end with
    // it.
    Reg(name + "/glibc/", [a, b, glibc](benchmark::State& s) { Scalar(s, a, b, glibc); });
    Reg(name + "/pz/", [a, b, pz, worst](benchmark::State& s) {
        Scalar(s, a, b, pz);
        s.counters["worst_ulps"] = double(worst);
    });
}

void RegisterScalars()
{
    // The empty vector marks a one-argument routine for Pair and Scalar.
    const std::vector<float> none;
    const std::vector<float> angles = Uniform(-10.0f, 10.0f, 1);
    const std::vector<float> wideAngles = Uniform(-8192.0f, 8192.0f, 2);
    const std::vector<float> positive = Exp2Uniform(-60.0f, 60.0f, 3);
    // With exponents of about 8 at most, powf results stay near 2^-85 to 2^85, well inside the
    // float range.
    const std::vector<float> bases = Exp2Uniform(-10.0f, 10.0f, 4);
    std::vector<float> exponents = Uniform(-8.0f, 8.0f, 5);
    // Moves any whole exponent off the integers, for example 3 to 3.5, so that the "powf" pair has
    // none; "powf/integral" covers those.
    for (float& y : exponents)
        if (std::floor(y) == y)
            y += 0.5f;
    // With these exponents results can leave the float range: 2^10 to the 32nd would be 2^320,
    // infinity as a float. Equal infinities are 0 ulps apart.
    const std::vector<float> intExponents = Whole(-32.0f, 32.0f, 6);
    const std::vector<float> slopes = Uniform(-20.0f, 20.0f, 7);
    const std::vector<float> xs = Uniform(-10.0f, 10.0f, 8);
    const std::vector<float> ys = Uniform(-10.0f, 10.0f, 9);
    // Below 2^20 neighbouring floats are at most 1/16 apart, so the arguments still have fractions
    // for floorf to remove.
    const std::vector<float> wide = Uniform(-1e6f, 1e6f, 10);
    // Bases of 2^-10 to 2^10 shifted by up to 20 places stay within 2^-30 to 2^30, so ldexpf meets
    // neither overflow nor denormals here.
    const std::vector<float> shifts = Whole(-20.0f, 20.0f, 11);

    Pair("sinf", angles, none, [](float x, float) { return sinf(x); }, [](float x, float) { return pz::cephes_sinf(x); });
    // 8192 radians is about 1300 turns, so the reduction to one period carries far more weight
    // than in the run over [-10, 10].
    Pair("sinf/wide", wideAngles, none, [](float x, float) { return sinf(x); },
         [](float x, float) { return pz::cephes_sinf(x); });
    Pair("cosf", angles, none, [](float x, float) { return cosf(x); }, [](float x, float) { return pz::cephes_cosf(x); });
    Pair("cosf/wide", wideAngles, none, [](float x, float) { return cosf(x); },
         [](float x, float) { return pz::cephes_cosf(x); });
    // sin + cos per element; the ulps are those of the cosine.
    Pair("sincosf", angles, none,
         [](float x, float) {
             float s, c;
             sincosf(x, &s, &c);
             // The product keeps the sine in use without changing the value: for a finite s it
             // adds only a zero to c.
             return s * 0.0f + c;
         },
         [](float x, float) {
             float s, c;
             pz::cephes_sincosf(x, s, c);
             return s * 0.0f + c;
         });
    Pair("logf", positive, none, [](float x, float) { return logf(x); }, [](float x, float) { return pz::cephes_logf(x); });
    Pair("powf", bases, exponents, [](float x, float y) { return powf(x, y); },
         [](float x, float y) { return pz::cephes_powf(x, y); });
    // glibc's powf serves as the reference for the integer routine. The int conversion is exact
    // because Whole made the exponents integral.
    Pair("powif", bases, intExponents, [](float x, float n) { return powf(x, n); },
         [](float x, float n) { return pz::cephes_powif(x, int(n)); });
    // Same arguments as "powif", so the two pz runs show what the integer entry point gains or
    // loses.
    Pair("powf/integral", bases, intExponents, [](float x, float n) { return powf(x, n); },
         [](float x, float n) { return pz::cephes_powf(x, n); });
    Pair("atanf", slopes, none, [](float x, float) { return atanf(x); }, [](float x, float) { return pz::cephes_atanf(x); });
    // ys goes in as the first vector because both functions take y before x.
    Pair("atan2f", ys, xs, [](float y, float x) { return atan2f(y, x); },
         [](float y, float x) { return pz::cephes_atan2f(y, x); });
    Pair("floorf", wide, none, [](float x, float) { return floorf(x); }, [](float x, float) { return pz::cephes_floorf(x); });
    Pair("frexpf", positive, none,
         [](float x, float) {
             int e;
             // Folding the exponent into the result keeps both outputs in use: 8 splits into 0.5
             // and 4 and gives 4.5. The ulps are those of this sum.
             return frexpf(x, &e) + float(e);
         },
         [](float x, float) {
             int e;
             return pz::cephes_frexpf(x, &e) + float(e);
         });
    Pair("ldexpf", bases, shifts, [](float x, float n) { return ldexpf(x, int(n)); },
         [](float x, float n) { return pz::cephes_ldexpf(x, int(n)); });
}

// The array kernels against a plain glibc loop writing the same outputs.
void RegisterArrays()
{
    // These are static because the table below keeps pointers to them, and the registered runs
    // read through those pointers after this function has returned.
    static const std::vector<float> angles = Uniform(-10.0f, 10.0f, 21);
    static const std::vector<float> positive = Exp2Uniform(-60.0f, 60.0f, 22);
    static const std::vector<float> bases = Exp2Uniform(-10.0f, 10.0f, 23);
    static const std::vector<float> exponents = Uniform(-8.0f, 8.0f, 24);
    static const std::vector<float> xs = Uniform(-10.0f, 10.0f, 25);
    static const std::vector<float> ys = Uniform(-10.0f, 10.0f, 26);

    // Gives kernels of different shapes one signature. Each lambda ignores the parameters its
    // kernel lacks: b with one input, out2 with one output.
    struct Kernel {
        const char* name;
        const std::vector<float>* a;
        // Null for kernels with a single input.
        const std::vector<float>* b;
        std::function<void(const float*, const float*, float*, float*)> glibc, pz; // (a, b, out, out2)
    };
    const Kernel kernels[] = {
        {"vsinf_c", &angles, nullptr,
         [](const float* a, const float*, float* o, float*) {
             for (int i = 0; i < kN; ++i)
                 o[i] = sinf(a[i]);
         },
         [](const float* a, const float*, float* o, float*) { vsinf_c(a, o, kN); }},
        {"vcosf_c", &angles, nullptr,
         [](const float* a, const float*, float* o, float*) {
             for (int i = 0; i < kN; ++i)
                 o[i] = cosf(a[i]);
         },
         [](const float* a, const float*, float* o, float*) { vcosf_c(a, o, kN); }},
        {"vsincosf_c", &angles, nullptr,
         [](const float* a, const float*, float* o, float* o2) {
             // The sine goes to the first output and the cosine to the second, on both sides.
             for (int i = 0; i < kN; ++i)
                 sincosf(a[i], &o[i], &o2[i]);
         },
         [](const float* a, const float*, float* o, float* o2) { vsincosf_c(a, o, o2, kN); }},
        {"vlogf_c", &positive, nullptr,
         [](const float* a, const float*, float* o, float*) {
             for (int i = 0; i < kN; ++i)
                 o[i] = logf(a[i]);
         },
         [](const float* a, const float*, float* o, float*) { vlogf_c(a, o, kN); }},
        {"vpowf_c", &bases, &exponents,
         [](const float* a, const float* b, float* o, float*) {
             for (int i = 0; i < kN; ++i)
                 o[i] = powf(a[i], b[i]);
         },
         [](const float* a, const float* b, float* o, float*) { vpowf_c(a, b, o, kN); }},
        {"vatan2f_c", &xs, &ys,
         [](const float* x, const float* y, float* o, float*) {
             // The table passes xs as a and ys as b, in the order vatan2f_c takes them; atan2f
             // wants y first, hence the swap.
             for (int i = 0; i < kN; ++i)
                 o[i] = atan2f(y[i], x[i]);
         },
         [](const float* x, const float* y, float* o, float*) { vatan2f_c(x, y, o, kN); }},
    };
    for (const Kernel& k : kernels) {
        // Worst ulps over both outputs.
        std::vector<float> g1(kN), g2(kN), p1(kN), p2(kN);
        const float* b = k.b ? k.b->data() : nullptr;
        // One untimed call of each side fills the buffers for the ulps comparison.
        k.glibc(k.a->data(), b, g1.data(), g2.data());
        k.pz(k.a->data(), b, p1.data(), p2.data());
        long long worst = 0;
        for (int i = 0; i < kN; ++i)
            worst = std::max({worst, Ulps(p1[i], g1[i]), std::string(k.name) == "vsincosf_c" ? Ulps(p2[i], g2[i]) : 0});
        // k is copied since the table is a local array. b may be copied as a bare pointer because
        // the vector behind it is static.
        auto run = [k, b](benchmark::State& s, bool ours) {
            // Allocated before the loop, so that the timing covers only the filling.
            std::vector<float> out(kN), out2(kN);
            for (auto _ : s) {
                (ours ? k.pz : k.glibc)(k.a->data(), b, out.data(), out2.data());
                benchmark::DoNotOptimize(out.data());
                benchmark::DoNotOptimize(out2.data());
                // Together with the escaped pointers this makes the compiler treat the arrays as
                // read, so the stores cannot be removed.
                benchmark::ClobberMemory();
            }
            PerElement(s);
        };
        Reg(std::string(k.name) + "/glibc/", [run](benchmark::State& s) { run(s, false); });
        Reg(std::string(k.name) + "/pz/", [run, worst](benchmark::State& s) {
            run(s, true);
            s.counters["worst_ulps"] = double(worst);
        });
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The two labels are spelled like the name segments "/glibc/" and "/pz/" used at registration.
    return qorbench::RunWithPlatform(argc, argv, "glibc", "pz", [] {
        RegisterScalars();
        RegisterArrays();
    }, true);
}
