// The map matching interface driven from two threads: direct fixes and snap changes from one
// against batches and output requests on the other, all through the one interface lock.
#include <EventSource/MapMatching/MMApiImpl.h>

#include <support/PlatformFixture.h>
#include <support/RouteObjectBuilder.h>
#include <support/StartGate.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace {
namespace MMApiImplThreads_test {

namespace dt = esm::datatypes;

class MMApiImplThreads : public qortest::PlatformTest {};

// Both loops walk the same clock: round i is 1.0 + i * 0.05 seconds on the side thread and 1000 +
// i * 50 milliseconds here, so round 10 is 1.5 s and 1500 ms. The two intakes therefore compete
// over the same stretch of time.
TEST_F(MMApiImplThreads, DirectFixesAndSettersBesideBatches)
{
    pz::shared_ptr<esm::mm::IMapMatch> api = esm::mm::IMapMatch::CreateMapMatch(pz::shared_ptr<CDBTools>());
    esm::mm::MMApiImpl* impl = static_cast<esm::mm::MMApiImpl*>(api.get());
    constexpr int kRounds = 10000;
    qortest::StartGate gate(2);
    std::thread side([&] {
        gate.Arrive();
        for (int i = 0; i < kRounds; ++i) {
            const esm::mm::TLatLon pos = qortest::RouteObjectBuilder::Rad(double(i % 200), 5.0);
            impl->PutNavigationData(1.0 + i * 0.05, pos, 5.0f, 0.0f, 10.0f, 1.0f, 1.5f, 0.2f, dt::LP_Provider1,
                                    dt::FQ_Quality3);
            api->SetSnapThreshold(40 + i % 20, 5 + i % 10);
            impl->GenerateNewPosition(1.0 + i * 0.05, false, false, 0.0);
        }
    });
    gate.Arrive();
    bool finite = true;
    for (int i = 0; i < kRounds; ++i) {
        const long ms = 1000 + long(i) * 50;
        const esm::mm::TLatLon deg = qortest::RouteObjectBuilder::Deg(double(i % 200), 0.0);
        esm::mm::IMapMatch::PBatch batch{pz::make_shared<dt::Position>(ms, ms, dt::LP_Provider1, deg.m_lat, deg.m_lon,
                                                                      0.0, 90.0, 10.0, 5.0, 5.0, 1.0, 3.0,
                                                                      dt::FQ_Quality3)};
        api->PostData(batch);
        // The request lies 20 ms after this round's fix and 30 ms before the next one.
        pz::shared_ptr<dt::IData> out = api->GetData(dt::DT_Position, ms + 20, 1.0);
        const dt::IPosition* p = static_cast<const dt::IPosition*>(out.get());
        // The null test comes before the reads through p, and once the flag is false it stays
        // false, so one expectation after the loop covers all rounds.
        finite = finite && p && std::isfinite(p->GetLatitude()) && std::isfinite(p->GetSpeed());
    }
    // The side thread uses api and impl by reference, so it must have ended before the reset
    // below.
    side.join();
    EXPECT_TRUE(finite);
    // 40 is the lowest value the side thread writes; its last round, i = 9999, leaves 40 + 19 =
    // 59.
    EXPECT_GE(api->GetSnapThresholdForAutomobile(), 40);
    api.reset();
}

} // namespace MMApiImplThreads_test
} // namespace
