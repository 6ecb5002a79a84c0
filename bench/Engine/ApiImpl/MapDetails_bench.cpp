// The map details' coverage and sun times on 10^4 places (Europe, days of 2000 to 2030):
// "coverage" sets GetMapCoverage of one place beside the bare tile location question of the
// reader it wraps, over a map of the map writer; "sunrise_sunset" sets GetSunriseAndSunset beside
// libnova's ln_get_solar_rst for the same place and day. The summary gives the ratios.
#include "support/BenchMain.h"
#include "support/CountryMapTestSupport.h"

#include <DBTools/MapDetails.h>
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <benchmark/benchmark.h>
#include <libnova/julian_day.h>
#include <libnova/solar.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kPlaces = 10000;

struct Place {
    qorImpl::CCoordinates where;
    qorImpl::CTime day; // noon UTC of the day
    double jd;
    ln_lnlat_posn observer;
};

const std::vector<Place>& Places()
{
    static const std::vector<Place> places = [] {
        std::mt19937 gen(85);
        std::uniform_real_distribution<double> lat(36, 60), lon(-10, 30);
        std::uniform_int_distribution<int> days(0, 30 * 365);
        std::vector<Place> v;
        v.reserve(kPlaces);
        for (std::size_t i = 0; i < kPlaces; ++i) {
            const double la = lat(gen), lo = lon(gen);
            const int64 ms = (int64(10957 + days(gen)) * 86400 + 43200) * 1000; // from 2000-01-01
            pz::Time t;
            t.FromLongTimeStamp(ms);
            v.push_back({qorImpl::CCoordinates(la, lo, 0), qorImpl::CTime(t), double(ms) / 86400000.0 + 2440587.5, {lo, la}});
        }
        return v;
    }();
    return places;
}

std::unique_ptr<qortest::ScopedCountryMap>& Map()
{
    static std::unique_ptr<qortest::ScopedCountryMap> map;
    return map;
}

// Every other place's tile holds region data; the rest are not in the store.
void OpenMap()
{
    Map().reset(new qortest::ScopedCountryMap({{"DEU", 0, 0, {}}}));
    for (std::size_t i = 0; i < kPlaces; i += 2)
        Map()->SetLocation(Map()->TileAt(qorTranslations::qor2pz(Places()[i].where)), DBReader::eLocationRegionMap);
}

template <class F> void Loop(benchmark::State& state, F f)
{
    const std::vector<Place>& places = Places();
    std::size_t i = 0;
    for (auto _ : state)
        f(places[i++ % kPlaces]);
    state.SetItemsProcessed(state.iterations());
}

void CoverageOurs(benchmark::State& state)
{
    const qorImpl::CMapDetails details;
    Loop(state, [&details](const Place& p) { benchmark::DoNotOptimize(details.GetMapCoverage(p.where)); });
}

void CoverageReader(benchmark::State& state)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    Loop(state, [&reader](const Place& p) {
        benchmark::DoNotOptimize(reader->GetTileLocation(qorTranslations::qor2pz(p.where), -1));
    });
}

void SunOurs(benchmark::State& state)
{
    const qorImpl::CMapDetails details;
    qorImpl::CTime sunrise, sunset;
    Loop(state, [&](const Place& p) {
        benchmark::DoNotOptimize(details.GetSunriseAndSunset(sunrise, sunset, p.where, &p.day));
    });
}

void SunLibnova(benchmark::State& state)
{
    Loop(state, [](Place p) {
        ln_rst_time rst;
        benchmark::DoNotOptimize(ln_get_solar_rst(p.jd, &p.observer, &rst));
        benchmark::DoNotOptimize(rst);
    });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "libnova,reader", "pz",
        [] {
            Places(); // built before the timed runs
            OpenMap();
            benchmark::RegisterBenchmark("map_details/coverage/reader", CoverageReader)->UseRealTime();
            benchmark::RegisterBenchmark("map_details/coverage/pz", CoverageOurs)->UseRealTime();
            benchmark::RegisterBenchmark("map_details/sunrise_sunset/libnova", SunLibnova)->UseRealTime();
            benchmark::RegisterBenchmark("map_details/sunrise_sunset/pz", SunOurs)->UseRealTime();
        },
        true, [] { Map().reset(); });
}
