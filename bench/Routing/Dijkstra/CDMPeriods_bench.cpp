// The period test of a conditional manoeuvre as the graph search asks it, once per settled edge:
// - IsVPeriodValid/30periods/routing: a fastest evaluator's test of a record with 30 periods of
//   every date kind, none of which holds, so that each call breaks the estimated instant into
//   calendar fields and walks all 30; the forward cost moves the instant on every call;
// - IsVPeriodValid/30periods/gmtime_r: the C library's breakdown of the same instants alone, the
//   least a test reading the calendar through it would pay;
// - Breakdown/<side>: the breakdown alone, ours beside gmtime_r.
// Times are per call; the closing table gives ours / peer.
#include "support/BenchMain.h"

#include <Routing/Dijkstra/RoutingCDMEval.h>
#include <Routing/Dijkstra/TimeHelper.h>
#include <Routing/Module/RoutePreferencesData.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>

namespace {

constexpr uint32 kDeparture = 1610697600; // 2021-01-15 08:00 UTC
constexpr uint32 kCostStep = 16 * 37;     // 37 s further for every call
constexpr uint32 kCostWrap = 16 * 86400 * 40;

struct TBenchPrefs : IRoutePreferencesData {
    qor::TruckProfile truck;
    int GetRouteType() const override { return 0; }
    int GetTransportMode() const override { return 0; }
    uint32 GetTimeStampOffset() const override { return kDeparture; }
    const qor::TruckProfile& GetTruckProfile() const override { return truck; }
    bool GetEmergencyVehicleMode() const override { return false; }
    uint32 GetEmergencyVehicleExtraFreedomLevels() const override { return 0; }
};

// Thirty periods of every date kind, each bound to 1999 so that none holds.
DBReader::TLinkCdmRecord ThirtyPeriods()
{
    DBReader::TLinkCdmRecord r;
    std::memset(&r, 0, sizeof r);
    r.unFlags = kCdmCar | kCdmHasPeriods;
    r.nbDateTimeCount = 30;
    for (uint32 i = 0; i < 30; ++i) {
        DBReader::TLinkCdmDateTime& p = r.arrDateTime[i];
        const uint8 kinds[] = {0, 3, 4, 5, 6, 7, 8, 4 | 0x20, 5 | 0x20, 6 | 0x20};
        p.nbKind = kinds[i % 10];
        p.unTimeStart = uint16(420 + i);
        p.unTimeEnd = uint16(1140 - i);
        p.unRangeStart = (p.nbKind & 0x0F) == 4 || (p.nbKind & 0x0F) == 5 ? uint16(0x102) : uint16(1 + i);
        p.unRangeEnd = (p.nbKind & 0x0F) == 4 || (p.nbKind & 0x0F) == 5 ? uint16(0x306) : uint16(200 + i);
        p.unRange2Start = p.unRange2End = 1999;
        p.nbDayMask = 0x7F;
    }
    return r;
}

void PeriodsOurs(benchmark::State& state)
{
    TBenchPrefs prefs;
    pz::shared_ptr<CRoutingCDMEval> eval = CRoutingCDMEval::Produce(&prefs, kDeparture, 0);
    if (!eval) {
        state.SkipWithError("no evaluator");
        return;
    }
    const DBReader::TLinkCdmRecord record = ThirtyPeriods();
    uint32 cost = 0;
    for (auto _ : state) {
        eval->UpdateVPElappsedTimeOrDistance(true, cost);
        benchmark::DoNotOptimize(eval->IsVPeriodValid(record));
        cost = cost + kCostStep < kCostWrap ? cost + kCostStep : 0;
    }
}

// The same instants as PeriodsOurs: the local departure plus the cost in seconds.
void BreakdownPeer(benchmark::State& state)
{
    pz::Time::PDateTime departure;
    CTimeHelper::GetSystemTime(departure, int(kDeparture), 0, true);
    const time_t start = time_t(pz::Time(departure).GetTimestamp());
    uint32 cost = 0;
    for (auto _ : state) {
        const time_t t = start + cost / 16;
        tm out;
        benchmark::DoNotOptimize(gmtime_r(&t, &out));
        benchmark::DoNotOptimize(out);
        cost = cost + kCostStep < kCostWrap ? cost + kCostStep : 0;
    }
}

void BreakdownOurs(benchmark::State& state)
{
    pz::Time::PDateTime departure;
    CTimeHelper::GetSystemTime(departure, int(kDeparture), 0, true);
    const int64 start = pz::Time(departure).GetTime();
    uint32 cost = 0;
    for (auto _ : state) {
        pz::Time::PDateTime out;
        CTimeHelper::GetUtcDateTime(out, start + int64(cost / 16) * 1000000);
        benchmark::DoNotOptimize(out);
        cost = cost + kCostStep < kCostWrap ? cost + kCostStep : 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "gmtime_r", "routing", [] {
        benchmark::RegisterBenchmark("IsVPeriodValid/30periods/gmtime_r", &BreakdownPeer)->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark("IsVPeriodValid/30periods/routing", &PeriodsOurs)->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark("Breakdown/gmtime_r", &BreakdownPeer)->Unit(benchmark::kNanosecond);
        benchmark::RegisterBenchmark("Breakdown/routing", &BreakdownOurs)->Unit(benchmark::kNanosecond);
    });
}
