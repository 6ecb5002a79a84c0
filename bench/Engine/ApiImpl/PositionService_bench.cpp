// One improved position (kind 9) dispatched by the position service to 1, 5 and 20 position
// listeners, beside a Boost.Signals2 signal calling the same listeners with the same records: ns
// per record. The initial bearing between two points beside GeographicLib's geodesic azimuth on
// the same pairs: ns per call, and the largest difference in degrees printed before the runs.
#include "support/BenchMain.h"

#include <API/Position.h>
#include <API/PositionService.h>
#include <Engine/ApiImpl/PositionServiceImpl.h>

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>
#include <boost/signals2.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace sense = qor::sense;
using TSignal = boost::signals2::signal<void(std::weak_ptr<sense::IDataSource>, std::shared_ptr<sense::IPosition>)>;

class Improved : public sense::IPosition {
public:
    sense::EDataType getType() const override { return sense::ImprovedPosition; }
    double getLatitude() const override { return 48.1; }
    double getLongitude() const override { return 11.5; }
    double getAltitude() const override { return 0; }
    double getCourse() const override { return 0; }
    double getHorizontalAccuracy() const override { return 0; }
    int getFixQuality() const override { return 3; }
    bool hasAltitude() const override { return false; }
};

class Counting : public qor::IPositionListener {
public:
    void onNewPosition(std::weak_ptr<sense::IDataSource>, std::shared_ptr<sense::IPosition> position) override
    {
        m_sum += position ? 1 : 0;
    }
    long m_sum = 0;
};

struct Rig {
    std::unique_ptr<qorImpl::CPositionService> service;
    std::vector<std::unique_ptr<Counting>> listeners;
    TSignal signal;
};

std::map<int, Rig>& Rigs()
{
    static std::map<int, Rig> rigs;
    return rigs;
}

std::shared_ptr<sense::IData>& Record()
{
    static std::shared_ptr<sense::IData> record;
    return record;
}

void MakeRig(int n)
{
    Rig& rig = Rigs()[n];
    rig.service = std::make_unique<qorImpl::CPositionService>();
    for (int i = 0; i < n; ++i) {
        rig.listeners.push_back(std::make_unique<Counting>());
        Counting* listener = rig.listeners.back().get();
        rig.service->AddListener(listener, sense::ImprovedPosition);
        rig.signal.connect([listener](std::weak_ptr<sense::IDataSource> source, std::shared_ptr<sense::IPosition> p) {
            listener->onNewPosition(std::move(source), std::move(p));
        });
    }
}

void DispatchOurs(benchmark::State& state)
{
    Rig& rig = Rigs().at(int(state.range(0)));
    const std::weak_ptr<sense::IDataSource> source;
    for (auto _ : state)
        rig.service->onNewData(source, Record());
}

void DispatchPeer(benchmark::State& state)
{
    Rig& rig = Rigs().at(int(state.range(0)));
    const std::weak_ptr<sense::IDataSource> source;
    for (auto _ : state) {
        // The service's own step: the record as a position.
        rig.signal(source, std::dynamic_pointer_cast<sense::IPosition>(Record()));
    }
}

struct Pair {
    double lat1, lon1, lat2, lon2;
};

// Point pairs a few hundred metres to a few kilometres apart around the world, as successive
// positions are.
const std::vector<Pair>& Pairs()
{
    static const std::vector<Pair> pairs = [] {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> lat(-70, 70), lon(-180, 180), step(-0.02, 0.02);
        std::vector<Pair> made;
        for (int i = 0; i < 4096; ++i) {
            const double a = lat(random), b = lon(random);
            made.push_back({a, b, a + step(random), b + step(random)});
        }
        return made;
    }();
    return pairs;
}

// The peer's azimuth in the service's convention: clockwise from north, in 0..360 except for a
// west-going bearing along one parallel, which the service answers as negative.
double PeerAzimuth(const GeographicLib::Geodesic& geodesic, const Pair& p)
{
    double s12 = 0, azi1 = 0, azi2 = 0;
    geodesic.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
    return azi1 < 0 ? azi1 + 360.0 : azi1;
}

void AzimuthOurs(benchmark::State& state)
{
    const std::vector<Pair>& pairs = Pairs();
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ & 4095];
        benchmark::DoNotOptimize(qorImpl::CalculateAzimuth(p.lat1, p.lon1, p.lat2, p.lon2));
    }
}

void AzimuthPeer(benchmark::State& state)
{
    const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
    const std::vector<Pair>& pairs = Pairs();
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ & 4095];
        double s12 = 0, azi1 = 0, azi2 = 0;
        geodesic.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
        benchmark::DoNotOptimize(azi1);
    }
}

void RegisterAll()
{
    Record() = std::make_shared<Improved>();
    for (const int n : {1, 5, 20})
        MakeRig(n);
    double largest = 0;
    for (const Pair& p : Pairs()) {
        const double ours = qorImpl::CalculateAzimuth(p.lat1, p.lon1, p.lat2, p.lon2);
        double difference = std::fabs(ours - PeerAzimuth(GeographicLib::Geodesic::WGS84(), p));
        difference = std::fmin(difference, 360.0 - difference);
        largest = std::fmax(largest, difference);
    }
    std::printf("azimuth: largest difference from the geodesic azimuth %.4f degrees over %zu pairs\n", largest,
                Pairs().size());
    benchmark::RegisterBenchmark("dispatch/signals2", &DispatchPeer)->Arg(1)->Arg(5)->Arg(20);
    benchmark::RegisterBenchmark("dispatch/qor", &DispatchOurs)->Arg(1)->Arg(5)->Arg(20);
    benchmark::RegisterBenchmark("azimuth/geographiclib", &AzimuthPeer);
    benchmark::RegisterBenchmark("azimuth/qor", &AzimuthOurs);
}

void TearDown()
{
    Rigs().clear();
    Record().reset();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "signals2,geographiclib", "qor", &RegisterAll, false, &TearDown);
}
