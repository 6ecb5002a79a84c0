// The fusion asked for its records on one thread while batches arrive on another, as the API
// thread and the sensor pipeline's thread do; it also runs under ThreadSanitizer.
#include <EventSource/SensorFusion/SFApiImpl.h>

#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/Position.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {
namespace SFApiImplThreads_test {

using namespace esm::datatypes;
using esm::sf::ISensorFusion;
using esm::sf::SFApiImpl;

class SFApiImplThreads : public qortest::PlatformTest {};

constexpr long kBase = 1700000000000L;
constexpr int kRounds = 100000;

// A car driving north at 10 m/s with the device flat: 100 Hz samples, a fix every second, and a
// request for the position at every batch's time. Another thread asks for every kind at the
// current time and the vehicle frame half a second back, and switches the modes now and then:
// every record it gets is complete and of the kind asked, and stamped within the data's times.
TEST_F(SFApiImplThreads, RequestsBesideArrivingBatches)
{
    pz::shared_ptr<ISensorFusion> fusion = ISensorFusion::CreateSensorFusion();
    std::atomic<bool> done{false};
    std::thread pipeline([&] {
        for (int i = 0; i < kRounds; ++i) {
            const long t = kBase + 10L * i;
            ISensorFusion::PBatch batch;
            batch.push_back(pz::make_shared<DeviceRotationRate>(t, 0.001, -0.002, 0.0005));
            batch.push_back(pz::make_shared<DeviceAcceleration>(t, 0.05, -0.02, -9.81,
                                                               IDeviceAcceleration::UM_MetersPerSecondSquared));
            if (i % 100 == 0)
                batch.push_back(pz::make_shared<Position>(t, t, LP_Provider1, 48.0 + i * 1e-6 / 1.11, 11.0, 500.0, 0.0,
                                                          10.0, 4.0, 6.0, 0.5, 3.0, FQ_Quality3));
            fusion->PostData(batch);
            fusion->GetData(DT_Position, t);
        }
        done = true;
    });
    const int kinds[] = {1, 4, 5, 7, 8, 14, 15};
    long asked = 0, answered = 0, wrong = 0;
    const long last = kBase + 10L * kRounds;
    while (!done) {
        const int kind = kinds[asked % 7];
        long when = 0;
        if (kind == 4 || kind == 5) {
            if (asked % 2) {
                const pz::shared_ptr<IData> now = fusion->GetData(DT_Position, 0);
                when = now && now->GetAcquisitionTimestamp() > 0 ? now->GetAcquisitionTimestamp() - 500 : 0;
            }
        }
        if (asked % 1000 == 999)
            fusion->SetSmartphoneMode(asked % 2000 == 999);
        const pz::shared_ptr<IData> r = fusion->GetData(static_cast<EDataType>(kind), when);
        ++asked;
        if (!r)
            continue;
        ++answered;
        const long stamp = r->GetAcquisitionTimestamp();
        wrong += r->GetType() != kind || !(stamp == 0 || (stamp >= kBase - 1000 && stamp <= last));
        if (const auto p = r->CastPtr<IPosition>()) {
            wrong += !std::isfinite(p->GetLatitude()) || !std::isfinite(p->GetSpeed());
        }
    }
    pipeline.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(answered, 0);
    // The pipeline's last request brought the fused position close to the last batch.
    const pz::shared_ptr<IData> position = fusion->GetData(DT_Position, 0);
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->GetAcquisitionTimestamp(), last - 10, 25);
}

} // namespace SFApiImplThreads_test
} // namespace
