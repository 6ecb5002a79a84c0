// The speed limit of a route link at a date-time from its conditional table: GetSpeedLimitMS on a
// table of 30 conditions (entry 0 the fallback) at 10^5 random date-times, beside a libstdc++
// std::vector of {mask, start, end, speed} scanned by the same rule (first match; a window whose
// end is not after its start wraps midnight; Sunday bit 6). The conditions are narrow windows on
// chosen days, so that most lookups walk far into the table. Times are ns per lookup; the
// closing table gives the ratio (target at most 1.5: the same scan).
//
// One run on a shared machine: std::vector 33.9 ns, ours 44.3 ns per lookup, ratio 1.31.
#include "support/BenchMain.h"

#include <Routing/Description/RDRouteLinkAttributes.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kLookups = 100000;
constexpr uint32_t kConditions = 30;

struct TPlain {
    uint8_t mask;
    uint16_t start, end;
    uint16_t speed; // 1/100 m/s
};

struct TWorkload {
    std::vector<DBReader::TLinkConditionalSpeeds> conditions;
    std::vector<pz::Time::PDateTime> when;
};

const TWorkload& Workload()
{
    static TWorkload w;
    if (!w.when.empty())
        return w;
    std::mt19937 random(5);
    for (uint32_t i = 0; i < kConditions; ++i) {
        DBReader::TLinkConditionalSpeeds c;
        c.nbSpeed = uint8_t(10 + 5 * (i % 20));
        c.nbQualifier = 3;
        c.nbDayMask = uint8_t(1u << (i % 7));
        c.unTimeStart = uint16_t((i * 97) % 1440);
        c.unTimeEnd = uint16_t((c.unTimeStart + 20 + i % 40) % 1440);
        w.conditions.push_back(c);
    }
    std::uniform_int_distribution<int> weekday(0, 6), hour(0, 23), minute(0, 59);
    for (size_t i = 0; i < kLookups; ++i) {
        pz::Time::PDateTime t;
        t.year = 2026;
        t.month = 3;
        t.day = 1;
        t.weekday = int16(weekday(random));
        t.hour = int16(hour(random));
        t.minute = int16(minute(random));
        w.when.push_back(t);
    }
    return w;
}

uint16_t Hundredths(double v) { return uint16_t(int32_t(v + 0.5)); }

double PlainLookup(const std::vector<TPlain>& table, const pz::Time::PDateTime& when)
{
    const unsigned minute = unsigned(when.hour) * 60 + unsigned(when.minute);
    const unsigned bit = (unsigned(when.weekday) + 6) % 7;
    for (size_t i = 1; i < table.size(); ++i) {
        const TPlain& e = table[i];
        if (e.mask && !(e.mask & (1u << bit)))
            continue;
        if (e.start < e.end ? (e.start <= minute && minute < e.end) : (minute >= e.start || minute < e.end))
            return e.speed / 100.0;
    }
    return table[0].speed / 100.0;
}

void RunPlain(benchmark::State& state)
{
    const TWorkload& w = Workload();
    std::vector<TPlain> table;
    table.push_back({0, 0, 1440, Hundredths(13.89 * 100.0)});
    for (const DBReader::TLinkConditionalSpeeds& c : w.conditions)
        table.push_back({c.nbDayMask, c.unTimeStart, c.unTimeEnd, Hundredths(c.nbSpeed * 100.0 / 3.6)});
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const pz::Time::PDateTime& when : w.when)
            sum += PlainLookup(table, when);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count() / double(w.when.size()));
    }
    benchmark::DoNotOptimize(sum);
}

void RunOurs(benchmark::State& state)
{
    const TWorkload& w = Workload();
    CRDRouteLinkAttributes attributes;
    attributes.SetSpeedLimitMS(13.89, w.conditions.data(), uint32(w.conditions.size()));
    const IRDRouteLinkAttributes& a = attributes;
    double sum = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const pz::Time::PDateTime& when : w.when)
            sum += a.GetSpeedLimitMS(when);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count() / double(w.when.size()));
    }
    benchmark::DoNotOptimize(sum);
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "stdvector", "routing", [] {
        // An iteration is a pass over all date-times; its time is set per lookup, so the passes
        // are counted rather than timed.
        benchmark::RegisterBenchmark("SpeedLimit/stdvector/30conditions", RunPlain)
            ->UseManualTime()
            ->Unit(benchmark::kNanosecond)
            ->Iterations(20);
        benchmark::RegisterBenchmark("SpeedLimit/routing/30conditions", RunOurs)
            ->UseManualTime()
            ->Unit(benchmark::kNanosecond)
            ->Iterations(20);
    });
}
