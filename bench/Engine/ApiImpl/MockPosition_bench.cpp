// One position stored in and read back from an engine data source with the mock position's
// modifier installed by an API data source, beside a bare std::function of the modifier's
// signature applying the same overwrite (the mock's coordinates, altitude, course and speed onto a
// new record that keeps the rest, its time stamps and map-matching result included) to the same
// record: ns per record. Both sides make the new record; ours adds the source's lock around the
// store and the read, and the modifier's check that the record is a position.
#include "support/BenchMain.h"
#include "support/SenseSampleBench.h"
#include "support/SenseEngineDoubles.h"
#include "support/SenseSourceDoubles.h"

#include <Engine/ApiImpl/SenseDataSource.h>
#include <EventSource/DataTypes/Position.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

namespace dt = esm::datatypes;
using Seams = qorImpl::SenseEngineSeams;

struct Rig {
    pz::shared_ptr<qortest::LiveEngineSource> engine;
    std::shared_ptr<qorImpl::SenseDataSourceImpl_Internal> api;
    std::shared_ptr<qortest::MockPositionRecord> mock;
    pz::shared_ptr<dt::IData> record;
    std::unique_ptr<qortest::ScopedSeam<Seams::TProvider>> seam;
};

Rig& TheRig()
{
    static Rig rig;
    return rig;
}

void Ours(benchmark::State& state)
{
    Rig& rig = TheRig();
    for (auto _ : state) {
        rig.engine->UpdateData(rig.record);
        pz::shared_ptr<dt::IData> read = rig.engine->GetLatestData(dt::DT_Position);
        benchmark::DoNotOptimize(read);
    }
    // Every record read was the mocked one.
    const pz::shared_ptr<dt::IData> last = rig.engine->GetLatestData(dt::DT_Position);
    const auto* read = dynamic_cast<const dt::IPosition*>(last.get());
    if (!read || read->GetLatitude() != rig.mock->getLatitude())
        std::abort();
}

void Peer(benchmark::State& state)
{
    Rig& rig = TheRig();
    const std::shared_ptr<const qor::sense::IPosition> mock = rig.mock;
    // The engine modifier's signature: the record comes and goes by value.
    const std::function<pz::shared_ptr<dt::IData>(pz::shared_ptr<dt::IData>)> overwrite =
        [mock](pz::shared_ptr<dt::IData> record) -> pz::shared_ptr<dt::IData> {
        auto& p = static_cast<dt::IPosition&>(*record);
        const bool coordinates = mock->hasCoordinates();
        const int quality = mock->getFixQuality();
        const dt::EFixQuality fix = quality == -1                 ? p.GetFixQuality()
                                    : quality >= 0 && quality <= 3 ? dt::EFixQuality(quality)
                                                                   : dt::FQ_Quality3;
        pz::shared_ptr<dt::Position> out = pz::make_shared<dt::Position>(
            p.GetAcquisitionTimestamp(), p.GetSatelliteTime(), p.GetProvider(),
            coordinates ? mock->getLatitude() : p.GetLatitude(), coordinates ? mock->getLongitude() : p.GetLongitude(),
            mock->hasAltitude() ? mock->getAltitude() : p.GetAltitude(), mock->hasCourse() ? mock->getCourse() : p.GetCourse(),
            mock->hasSpeed() ? mock->getSpeed() : p.GetSpeed(), p.GetHorizontalAccuracy(), p.GetVerticalAccuracy(),
            p.GetSpeedAccuracy(), p.GetCourseAccuracy(), fix);
        out->SetRecordedTimestamp(p.GetRecordedTimestamp());
        out->SetMapMatchPosition(p.GetMapMatchPosition());
        return out;
    };
    for (auto _ : state) {
        pz::shared_ptr<dt::IData> read = overwrite(rig.record);
        benchmark::DoNotOptimize(read);
    }
}

void RegisterAll()
{
    qorbench::SenseBenchSdk() = std::make_unique<qortest::ScopedFakeSdk>();
    Rig& rig = TheRig();
    rig.engine = pz::make_shared<qortest::LiveEngineSource>();
    rig.seam = std::make_unique<qortest::ScopedSeam<Seams::TProvider>>(
        [](const pz::shared_ptr<esm::datasource::IDataSource>& engine) {
            return std::make_pair(0, pz::shared_ptr<esm::newdp::IPositionProvider>(
                                         pz::make_shared<qortest::FakeSenseProvider>(engine)));
        });
    rig.api = std::make_shared<qorImpl::SenseDataSourceImpl_Internal>();
    if (!rig.api->Init(pz::shared_ptr<esm::datasource::IDataSource>(rig.engine)))
        std::abort();
    rig.mock = std::make_shared<qortest::MockPositionRecord>();
    rig.mock->m_latitude = 52.5;
    rig.mock->m_longitude = 13.4;
    rig.mock->m_hasSpeed = true;
    rig.mock->m_speed = 8.0;
    if (rig.api->setMockData(qor::sense::Position, rig.mock) != 0)
        std::abort();
    rig.record = qortest::ProducedPosition(48.1, 11.6);
    benchmark::RegisterBenchmark("mock/function", &Peer)->Repetitions(5);
    benchmark::RegisterBenchmark("mock/qor", &Ours)->Repetitions(5);
}

void TearDown()
{
    Rig& rig = TheRig();
    rig.record.reset();
    rig.api.reset();
    rig.engine.reset();
    rig.seam.reset();
    rig.mock.reset();
    qorbench::SenseBenchSdk().reset();
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunWithPlatform(argc, argv, "function", "qor", &RegisterAll, false, &TearDown);
}
