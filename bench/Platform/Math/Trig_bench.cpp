// pz::Trig modes 1 (high-order polynomial) and 2 (low-order polynomial) beside the C library on the
// same arguments, in double and float, and pz::Trigi beside the library in double. Each run
// evaluates one function over 4096 prepared arguments, random ones (the folding's branches
// mispredicted about half the time) or a sweep; the summary gives the time of 4096 calls and
// the ratio pz/libm of each pair, the runs themselves ns per call.
#include "support/BenchMain.h"
#include <Platform/Math/Trig.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using pz::Trig;

// Number of arguments per pass; the per-call figures divide by it, so every argument vector must
// have exactly this length.
constexpr int kN = 4096;
constexpr double kPi = 3.14159265358979323846;

// Draws in double and then narrows, so with one seed the float arguments are the double ones
// rounded, and both types are timed on the same values.
template <class T> std::vector<T> Uniform(double lo, double hi, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    std::vector<T> v(kN);
    for (T& x : v)
        x = T(d(gen));
    return v;
}

template <class T, class F> void Unary(benchmark::State& state, const std::vector<T>& args, F f)
{
    for (auto _ : state) {
        // Adding up the results gives every call a use; DoNotOptimize then keeps the sum itself
        // from being discarded.
        T sum = 0;
        for (T x : args)
            sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    // Both figures need the final iteration count, so they are set after the loop.
    state.SetItemsProcessed(state.iterations() * kN);
    // Calls divided by time, then inverted: seconds per call, shown by the console with an SI
    // suffix such as n.
    state.counters["ns/call"] = benchmark::Counter(double(state.iterations()) * kN,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Like Unary, with xs[i] and ys[i] paired by index. f receives x first, and each caller's lambda
// puts the two in the order its function expects.
template <class T, class F> void Binary(benchmark::State& state, const std::vector<T>& xs, const std::vector<T>& ys, F f)
{
    for (auto _ : state) {
        T sum = 0;
        for (int i = 0; i < kN; ++i)
            sum += f(xs[i], ys[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kN);
    state.counters["ns/call"] = benchmark::Counter(double(state.iterations()) * kN,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <class F> void Reg(const std::string& name, F f) { benchmark::RegisterBenchmark(name.c_str(), f); }

// Registers "<fn>/<type>/<mode>/libm/" and "<fn>/<type>/<mode>/pz/" for modes 1 and 2.
template <class T> void RegisterType(const char* type)
{
    using Tr = Trig<T>;
    // Static, so the lambdas below can use the vectors without capturing them and still find them
    // after this function returns. Each T has its own set.
    static const std::vector<T> angles = Uniform<T>(-2 * kPi, 2 * kPi, 1);
    // The interval on which asin and acos are defined.
    static const std::vector<T> unit = Uniform<T>(-1, 1, 2);
    // Reaches well past 1 on both sides, so atan sees large slopes as well as small ones.
    static const std::vector<T> wide = Uniform<T>(-20, 20, 3);
    static const std::vector<T> xs = Uniform<T>(-10, 10, 4);
    static const std::vector<T> ys = Uniform<T>(-10, 10, 5);
    // The library has no modes, yet its run is registered under each one, so that every pz run has
    // a partner whose name differs only in the implementation.
    for (auto mode : {Tr::eFast, Tr::eFastest}) {
        const std::string m = mode == Tr::eFast ? "/mode1" : "/mode2";
        auto name = [&](const char* fn, const char* impl) { return std::string(fn) + "/" + type + m + "/" + impl + "/"; };
        // The library side computes in double even when T is float; the float runs therefore
        // include the conversions both ways.
        Reg(name("sin", "libm"), [](benchmark::State& s) { Unary(s, angles, [](T x) { return T(std::sin(double(x))); }); });
        // mode is captured by value because the loop variable is gone by the time the run starts.
        Reg(name("sin", "pz"), [mode](benchmark::State& s) { Unary(s, angles, [mode](T x) { return Tr::sin(x, mode); }); });
        Reg(name("cos", "libm"), [](benchmark::State& s) { Unary(s, angles, [](T x) { return T(std::cos(double(x))); }); });
        Reg(name("cos", "pz"), [mode](benchmark::State& s) { Unary(s, angles, [mode](T x) { return Tr::cos(x, mode); }); });
        Reg(name("tan", "libm"), [](benchmark::State& s) { Unary(s, angles, [](T x) { return T(std::tan(double(x))); }); });
        Reg(name("tan", "pz"), [mode](benchmark::State& s) { Unary(s, angles, [mode](T x) { return Tr::tan(x, mode); }); });
        Reg(name("atan", "libm"), [](benchmark::State& s) { Unary(s, wide, [](T x) { return T(std::atan(double(x))); }); });
        Reg(name("atan", "pz"), [mode](benchmark::State& s) { Unary(s, wide, [mode](T x) { return Tr::atan(x, mode); }); });
        Reg(name("atan2", "libm"), [](benchmark::State& s) {
            // std::atan2 takes y first, while Trig::atan in the partner run is given x first.
            Binary(s, xs, ys, [](T x, T y) { return T(std::atan2(double(y), double(x))); });
        });
        Reg(name("atan2", "pz"), [mode](benchmark::State& s) {
            Binary(s, xs, ys, [mode](T x, T y) { return Tr::atan(x, y, mode); });
        });
    }
    // Angles in increasing order, as along a polyline: the folding's branches are predicted, so
    // this shows the polynomial's own cost.
    static const std::vector<T> sweep = [] {
        std::vector<T> v(kN);
        // Steps of 4*pi/4096, about 0.0031 radian: i = 0 gives -2*pi, i = 2048 gives 0, and the
        // last value stops one step short of 2*pi. The product is already double when it is
        // divided by kN, so no integer division takes place.
        for (int i = 0; i < kN; ++i)
            v[i] = T(-2 * kPi + 4 * kPi * i / kN);
        return v;
    }();
    // Same function and modes as the "sin" runs, so the difference between the two sets comes from
    // the order and spacing of the arguments.
    for (auto mode : {Tr::eFast, Tr::eFastest}) {
        const std::string m = mode == Tr::eFast ? "/mode1" : "/mode2";
        Reg(std::string("sin-sweep/") + type + m + "/libm/",
            [](benchmark::State& s) { Unary(s, sweep, [](T x) { return T(std::sin(double(x))); }); });
        Reg(std::string("sin-sweep/") + type + m + "/pz/",
            [mode](benchmark::State& s) { Unary(s, sweep, [mode](T x) { return Tr::sin(x, mode); }); });
    }
    // One approximation serves both modes.
    auto name = [&](const char* fn, const char* impl) { return std::string(fn) + "/" + type + "/mode1/" + impl + "/"; };
    Reg(name("asin", "libm"), [](benchmark::State& s) { Unary(s, unit, [](T x) { return T(std::asin(double(x))); }); });
    // eFast is passed only because the call needs a mode; the names say "mode1" to match.
    Reg(name("asin", "pz"), [](benchmark::State& s) { Unary(s, unit, [](T x) { return Tr::asin(x, Tr::eFast); }); });
    Reg(name("acos", "libm"), [](benchmark::State& s) { Unary(s, unit, [](T x) { return T(std::acos(double(x))); }); });
    Reg(name("acos", "pz"), [](benchmark::State& s) { Unary(s, unit, [](T x) { return Tr::acos(x, Tr::eFast); }); });
}

// Trigi on 16.16 arguments beside the library on the same values as double.
void RegisterFixed()
{
    static const std::vector<double> angles = Uniform<double>(-2 * kPi, 2 * kPi, 6);
    static const std::vector<double> xs = Uniform<double>(-10, 10, 7);
    static const std::vector<double> ys = Uniform<double>(-10, 10, 8);
    // Filled by appending, so this function must run only once: a second call would double the
    // vectors while the counters still assume kN calls per pass.
    static std::vector<int> fa, fx, fy;
    for (int i = 0; i < kN; ++i) {
        // 16.16 means 65536 units to one: 2*pi becomes 411775, and the largest coordinate, 10,
        // becomes 655360, both far inside int. lround takes the nearest unit instead of cutting
        // toward zero.
        fa.push_back(int(std::lround(angles[i] * 65536)));
        fx.push_back(int(std::lround(xs[i] * 65536)));
        fy.push_back(int(std::lround(ys[i] * 65536)));
    }
    Reg("sin/fixed/libm/", [](benchmark::State& s) { Unary(s, angles, [](double x) { return std::sin(x); }); });
    // T is int here, so the results are added up in integer arithmetic, with no conversion to
    // floating point in the timing.
    Reg("sin/fixed/pz/", [](benchmark::State& s) { Unary(s, fa, [](int a) { return pz::Trigi::sin(a); }); });
    Reg("cos/fixed/libm/", [](benchmark::State& s) { Unary(s, angles, [](double x) { return std::cos(x); }); });
    Reg("cos/fixed/pz/", [](benchmark::State& s) { Unary(s, fa, [](int a) { return pz::Trigi::cos(a); }); });
    Reg("atan2/fixed/libm/", [](benchmark::State& s) {
        Binary(s, xs, ys, [](double x, double y) { return std::atan2(y, x); });
    });
    // Trigi::atan is given y first, like std::atan2 and unlike the Trig::atan calls above.
    Reg("atan2/fixed/pz/", [](benchmark::State& s) { Binary(s, fx, fy, [](int x, int y) { return pz::Trigi::atan(y, x); }); });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "libm", "pz", [] {
        // Each instantiation has its own static arguments, and the type string keeps the benchmark
        // names of the two apart.
        RegisterType<double>("double");
        RegisterType<float>("float");
        RegisterFixed();
    }, true);
}
