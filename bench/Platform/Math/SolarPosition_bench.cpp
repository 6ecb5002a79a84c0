// spa_calculate beside libnova on the same instants and places (1990 to 2030, up to 60 degrees
// latitude): "position" is selector 0 against ln_get_solar_equ_coords + ln_get_hrz_from_equ,
// "rise_transit_set" selector 2 against ln_get_solar_rst. The summary gives the ratio pz/libnova.
#include "support/BenchMain.h"
#include <Platform/Math/SolarPosition.h>
#include <benchmark/benchmark.h>
#include <libnova/julian_day.h>
#include <libnova/solar.h>
#include <libnova/transform.h>
#include <random>
#include <vector>

namespace {

// One instant and place in both libraries' terms: record is the input of spa_calculate, jd and
// observer say the same to libnova.
struct Case {
    spa_data record;
    double jd;
    ln_lnlat_posn observer;
};

// A power of two, so the modulo in Loop reduces to a cheap mask.
constexpr std::size_t kCases = 1024;

const std::vector<Case>& Cases()
{
    // Built on the first call and kept until exit, so the returned reference stays valid for every
    // run.
    static const std::vector<Case> cases = [] {
        std::mt19937 gen(2003);
        // Up to 60 degrees the sun rises and sets every day: at midwinter noon it still stands
        // about 90 - 60 - 23.4 = 6.6 degrees high.
        std::uniform_real_distribution<double> lat(-60, 60), lon(-180, 180);
        std::vector<Case> v(kCases);
        for (Case& c : v) {
            spa_data& s = c.record;
            // The selector, function, is not chosen here; Spa sets it in its own copy.
            s = spa_data();
            // The remainder is 0 to 40, giving 1990 to 2030 inclusive.
            s.year = 1990 + int(gen() % 41);
            s.month = 1 + int(gen() % 12);
            // Stopping at 28 gives a valid date in every month without a calendar check.
            s.day = 1 + int(gen() % 28);
            s.hour = int(gen() % 24);
            s.minute = int(gen() % 60);
            s.second = int(gen() % 60);
            s.delta_t = 66.184;
            // All fields draw from one generator, so reordering these lines changes every case.
            s.longitude = lon(gen);
            s.latitude = lat(gen);
            s.pressure = 1013.25;
            s.temperature = 8.5;
            s.atmos_refract = 0.5667;
            // The seconds need the explicit cast because braces reject a narrowing conversion from
            // int to double.
            ln_date d{s.year, s.month, s.day, s.hour, s.minute, double(s.second)};
            c.jd = ln_get_julian_day(&d);
            // ln_lnlat_posn holds longitude first, then latitude.
            c.observer = {s.longitude, s.latitude};
        }
        return v;
    }();
    return cases;
}

// Runs f over the cases in turn.
template <class F> void Loop(benchmark::State& state, F f)
{
    const std::vector<Case>& cases = Cases();
    std::size_t i = 0;
    for (auto _ : state)
        f(cases[i++ % kCases]);
    state.SetItemsProcessed(state.iterations());
}

void Spa(benchmark::State& state, int function)
{
    Loop(state, [function](const Case& c) {
        // spa_calculate writes its results into the record, so it works on a copy and the shared
        // cases stay unchanged. The copy is part of the timed work.
        spa_data s = c.record;
        s.function = function;
        benchmark::DoNotOptimize(spa_calculate(&s));
        benchmark::DoNotOptimize(s.zenith);
        benchmark::DoNotOptimize(s.sunrise);
    });
}

void LibnovaPosition(benchmark::State& state)
{
    // Takes the case by value, so this side also pays for a copy in each iteration.
    Loop(state, [](Case c) {
        ln_equ_posn equ;
        ln_hrz_posn hrz;
        ln_get_solar_equ_coords(c.jd, &equ);
        // Needs the equatorial coordinates from the call before, and the same jd, to turn them
        // into altitude and azimuth for the observer.
        ln_get_hrz_from_equ(&equ, &c.observer, c.jd, &hrz);
        benchmark::DoNotOptimize(hrz);
    });
}

void LibnovaRst(benchmark::State& state)
{
    Loop(state, [](Case c) {
        ln_rst_time rst;
        // The return value tells whether the sun rises and sets at all, so it is kept in use along
        // with the times.
        benchmark::DoNotOptimize(ln_get_solar_rst(c.jd, &c.observer, &rst));
        benchmark::DoNotOptimize(rst);
    });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "libnova", "pz", [] {
        Cases(); // built before the timed runs
        benchmark::RegisterBenchmark("solar/position/libnova", LibnovaPosition)->UseRealTime();
        benchmark::RegisterBenchmark("solar/position/pz", [](benchmark::State& s) { Spa(s, SPA_ZA); })->UseRealTime();
        benchmark::RegisterBenchmark("solar/rise_transit_set/libnova", LibnovaRst)->UseRealTime();
        benchmark::RegisterBenchmark("solar/rise_transit_set/pz", [](benchmark::State& s) { Spa(s, SPA_ZA_RTS); })
            ->UseRealTime();
    }, true);
}
