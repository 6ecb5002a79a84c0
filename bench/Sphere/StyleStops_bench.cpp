// Zoom-stop evaluation of each value kind over stops containers of 2, 8 and 24 stops, beside the
// same stops as a std::map<int, double> blended with std::lerp. Both sides look up the stop pair
// around the zoom and blend linearly (easing type 0); the zooms run over 0..29, so that a third of
// the evaluations fall outside the stops. Ours also reads the container's easing type and each
// stop's value from its own map, as a style tree stores them.
#include <Sphere/StyleContainer.h>
#include "support/BenchMain.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <map>
#include <string>

namespace {

constexpr int kValue = 10;
constexpr int kZooms = 30;

// Stops keyed 0, 20/n, ... up to about 20, each holding all four kinds under kValue.
pz::shared_ptr<CStyleContainer> MakeStops(int n)
{
    pz::shared_ptr<CStyleContainer> stops = pz::make_shared<CStyleContainer>();
    stops->InsertKeyValue(IStyleContainer::eComponentEasingType, 0u);
    for (int k = 0; k < n; ++k) {
        const long zoom = k * 20 / n;
        pz::shared_ptr<CStyleContainer> stop = pz::make_shared<CStyleContainer>();
        stop->InsertKeyValue(IStyleContainer::eComponentIdentifier, static_cast<unsigned int>(zoom));
        stop->InsertKeyValue(kValue, 0.5 * k);
        stop->InsertKeyValue(kValue, static_cast<unsigned int>(0xFF000000u | (k * 37u)));
        stop->InsertKeyValue(kValue, k % 2 == 1);
        pz::shared_ptr<IStyleContainer> child = stop;
        stops->InsertKeyValue(zoom, child);
    }
    return stops;
}

std::map<int, double> MakePeerStops(int n)
{
    std::map<int, double> stops;
    for (int k = 0; k < n; ++k)
        stops[k * 20 / n] = 0.5 * k;
    return stops;
}

double PeerValue(const std::map<int, double>& stops, int zoom)
{
    auto upper = stops.lower_bound(zoom);
    if (upper == stops.begin())
        return upper->second;
    auto lower = std::prev(upper);
    if (upper == stops.end())
        return lower->second;
    const float t = static_cast<float>(zoom - lower->first) / static_cast<float>(upper->first - lower->first);
    return std::lerp(lower->second, upper->second, static_cast<double>(t));
}

void StopsWithStd(benchmark::State& state)
{
    const std::map<int, double> stops = MakePeerStops(static_cast<int>(state.range(0)));
    int zoom = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PeerValue(stops, zoom));
        zoom = zoom + 1 < kZooms ? zoom + 1 : 0;
    }
}

template <int Kind> void StopsWithPz(benchmark::State& state)
{
    pz::shared_ptr<CStyleContainer> stops = MakeStops(static_cast<int>(state.range(0)));
    int zoom = 0;
    for (auto _ : state) {
        if constexpr (Kind == 0) {
            double out = 0;
            IStyleContainer::ComputeDoubleValueFromStops(out, stops.get(), kValue, zoom, 0);
            benchmark::DoNotOptimize(out);
        } else if constexpr (Kind == 1) {
            unsigned int out = 0;
            IStyleContainer::ComputeUINT32ValueFromStops(out, stops.get(), kValue, zoom, 0);
            benchmark::DoNotOptimize(out);
        } else if constexpr (Kind == 2) {
            unsigned int out = 0;
            IStyleContainer::ComputeColorUINT32ValueFromStops(out, stops.get(), kValue, zoom, 0);
            benchmark::DoNotOptimize(out);
        } else {
            bool out = false;
            IStyleContainer::ComputeBOOLValueFromStops(out, stops.get(), kValue, zoom, 0);
            benchmark::DoNotOptimize(out);
        }
        zoom = zoom + 1 < kZooms ? zoom + 1 : 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "std", "pz", [] {
        const char* const kinds[] = {"double", "uint32", "colour", "bool"};
        void (*const ours[])(benchmark::State&) = {StopsWithPz<0>, StopsWithPz<1>, StopsWithPz<2>, StopsWithPz<3>};
        for (int k = 0; k < 4; ++k)
            for (int n : {2, 8, 24}) {
                benchmark::RegisterBenchmark((std::string("stops/std/") + kinds[k]).c_str(), &StopsWithStd)->Arg(n);
                benchmark::RegisterBenchmark((std::string("stops/pz/") + kinds[k]).c_str(), ours[k])->Arg(n);
            }
    }, true);
}
