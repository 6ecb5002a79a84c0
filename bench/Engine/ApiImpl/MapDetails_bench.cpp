// The map details' coverage and sun times on 10^4 places (Europe, days of 2000 to 2030):
// "coverage" sets GetMapCoverage of one place beside the bare tile location question of the
// reader it wraps (a floor, not an outside peer), over a map of the map writer; "coverage_list"
// does the same for the whole list at once (per place); "sunrise_sunset" sets GetSunriseAndSunset
// beside libnova's ln_get_solar_rst for the same place and day. The summary gives the ratios.
#include "support/BenchMain.h"
#include "support/CountryMapTestSupport.h"
#include "support/FakeSdk.h"

#include <DBTools/MapDetails.h>
#include <Engine/ApiImpl/ApiTranslations.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/TimeImpl.h>
#include <benchmark/benchmark.h>
#include <libnova/julian_day.h>
#include <libnova/solar.h>

#include <cstdlib>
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

using CoordinatesList = qorImpl::CObjListImpl<qor::ICoordinates, qorImpl::CCoordinates, qor::Coordinates>;

// The places as one API list; its items are the SDK's objects, so an SDK outlives it.
struct PlaceList {
    qortest::ScopedFakeSdk sdk;
    CoordinatesList list;
};

std::unique_ptr<PlaceList>& List()
{
    static std::unique_ptr<PlaceList> list;
    return list;
}

void MakeList()
{
    List().reset(new PlaceList);
    for (const Place& p : Places())
        List()->list.AppendItem(p.where);
}

// A list stops at the first tile outside the store: for its runs the places without region data
// get world map tiles, and their tiles go back out of the store afterwards.
template <class F> void ListLoop(benchmark::State& state, F f)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    std::vector<uint32> added;
    for (const Place& p : Places()) {
        const uint32 tile = Map()->TileAt(qorTranslations::qor2pz(p.where));
        if (reader->GetTileLocation(tile) == DBReader::eLocationNone) {
            Map()->SetLocation(tile, DBReader::eLocationWorldMap);
            added.push_back(tile);
        }
    }
    for (auto _ : state)
        f(List()->list);
    for (uint32 tile : added)
        Map()->SetLocation(tile, DBReader::eLocationNone);
    state.SetItemsProcessed(state.iterations() * int64_t(kPlaces));
    state.counters["per_place"] = benchmark::Counter(double(kPlaces), benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

void CoverageListOurs(benchmark::State& state)
{
    const qorImpl::CMapDetails details;
    ListLoop(state, [&details](const CoordinatesList& list) {
        if (details.GetMapCoverage(list) != 0)
            std::abort(); // every tile is offline: the whole list was walked
    });
}

// The bare loop: each place's tile location asked of the reader.
void CoverageListReader(benchmark::State& state)
{
    const pz::shared_ptr<DBReader::CDBReader> reader = DBReader::GetDBReaderSingleton();
    ListLoop(state, [&reader](const CoordinatesList& list) {
        for (int i = 0; i < list.GetCount(); ++i)
            benchmark::DoNotOptimize(reader->GetTileLocation(qorTranslations::qor2pz(*list.GetItem(i)), -1));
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
    Loop(state, [](const Place& p) {
        // Only the observer is copied: libnova takes it by a pointer to non-const.
        ln_lnlat_posn observer = p.observer;
        ln_rst_time rst;
        benchmark::DoNotOptimize(ln_get_solar_rst(p.jd, &observer, &rst));
        benchmark::DoNotOptimize(rst);
    });
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(
        argc, argv, "libnova,floor:reader", "pz",
        [] {
            Places(); // built before the timed runs
            OpenMap();
            MakeList();
            benchmark::RegisterBenchmark("map_details/coverage/reader", CoverageReader)->UseRealTime();
            benchmark::RegisterBenchmark("map_details/coverage/pz", CoverageOurs)->UseRealTime();
            benchmark::RegisterBenchmark("map_details/coverage_list/reader", CoverageListReader)->UseRealTime();
            benchmark::RegisterBenchmark("map_details/coverage_list/pz", CoverageListOurs)->UseRealTime();
            benchmark::RegisterBenchmark("map_details/sunrise_sunset/libnova", SunLibnova)->UseRealTime();
            benchmark::RegisterBenchmark("map_details/sunrise_sunset/pz", SunOurs)->UseRealTime();
        },
        true, [] {
            List().reset();
            Map().reset();
        });
}
