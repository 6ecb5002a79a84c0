// The camera's motion history: the window, distances and speeds over the last step or over
// the samples, and the trace statistics.
#include <Sphere/CCamera.h>
#include <support/FakeCameraClock.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

namespace {
namespace CameraHistory_test {

// MoveTo divides metres by this to get the camera's position units, so the metre values expected
// below hold while the history converts back with the same radius.
const double kEarthM = 6371000.0;

// Exposes the sample count, so a test can tell a dropped sample from one that merely adds nothing
// to a distance.
class HistoryProbe : public Camera {
public:
    std::size_t HistorySize() const { return m_cameraHistory.size(); }
};

class CameraHistoryTest : public qortest::PlatformTest {
protected:
    // The fake clock goes in before the camera is built, so the constructor's samples carry fake
    // times. The 5000 ms advance then puts them past the 3000 ms window, and the first MoveTo of a
    // test leaves exactly one sample.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_clock.reset(new qortest::ScopedFakeCameraClock(1700000000000, 5000));
        m_camera.reset(new HistoryProbe());
        // Past the window of the constructor's samples.
        m_clock->Advance(5000);
    }
    // The camera goes first, while the fake clock is still in place.
    void TearDown() override
    {
        m_camera.reset();
        m_clock.reset();
        qortest::PlatformTest::TearDown();
    }
    // Moves the camera metres along x from x = 2, after ms.
    void MoveTo(double meters, int64 ms)
    {
        // The clock moves before the position does, so the new sample is stamped ms after the
        // previous one.
        m_clock->Advance(ms);
        ASSERT_TRUE(m_camera->SetPosition(pz::Vec3<double>(2.0 + meters / kEarthM, 0.0, 0.0), false));
    }
    std::unique_ptr<qortest::ScopedFakeCameraClock> m_clock;
    std::unique_ptr<HistoryProbe> m_camera;
};

TEST_F(CameraHistoryTest, OldSamplesGoAtTheNextFrame)
{
    MoveTo(0.0, 0);
    EXPECT_EQ(1u, m_camera->HistorySize());
    EXPECT_EQ(3000u, m_camera->CameraHistoryGetSizeMsec());
    // At an age of 2999 ms the sample stays; one more millisecond makes its age equal to the
    // window, and it goes.
    m_clock->Advance(2999);
    m_camera->CameraHistoryDropFront();
    EXPECT_EQ(1u, m_camera->HistorySize());
    m_clock->Advance(1);
    m_camera->CameraHistoryDropFront();
    EXPECT_EQ(0u, m_camera->HistorySize());
    // An empty history answers zero distance and zero speed.
    EXPECT_EQ(pz::Vec3<double>(0, 0, 0), m_camera->CameraHistoryGetDeltaMetersMsec(false, 0, 0));
    EXPECT_EQ(0.0, m_camera->CameraHistoryGetSpeed(true));

    m_camera->CameraHistorySetSizeMsec(100);
    MoveTo(1.0, 0);
    // Adding a sample also drops old ones: the first is exactly 100 ms old here, the whole window,
    // so one remains without a call to CameraHistoryDropFront.
    MoveTo(2.0, 100);
    EXPECT_EQ(1u, m_camera->HistorySize());
}

TEST_F(CameraHistoryTest, SpeedOfTheLastStepAndOfTheSamples)
{
    MoveTo(0.0, 0);
    MoveTo(10.0, 100);
    EXPECT_NEAR(100.0, m_camera->CameraHistoryGetSpeed(true), 1e-6);
    MoveTo(40.0, 100);
    // The camera stands still, yet a sample is still added; the last step is thus 0 m in 300 ms.
    MoveTo(40.0, 300);
    EXPECT_EQ(0.0, m_camera->CameraHistoryGetSpeed(true));
    // All four samples: 40 m in 500 ms.
    EXPECT_NEAR(80.0, m_camera->CameraHistoryGetSpeed(false), 1e-6);
    // The samples lie at 0, 100, 200 and 500 ms, at 0, 10, 40 and 40 m. A zero limit means no
    // limit. maxSamples counts from the oldest sample kept: two give 0 to 10 m. An age of 400
    // keeps the sample at 100 ms, so 40 - 10 = 30 m. A single sample gives zeros.
    struct {
        int maxAgeMsec, maxSamples;
        double meters, ms;
    } const cases[] = {
        {0, 0, 40.0, 500.0}, {0, 2, 10.0, 100.0}, {0, 3, 40.0, 200.0}, {400, 0, 30.0, 400.0}, {400, 1, 0.0, 0.0}, {1, 0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        // The vector carries metres in x and milliseconds in y.
        const pz::Vec3<double> d = m_camera->CameraHistoryGetDeltaMetersMsec(false, c.maxAgeMsec, c.maxSamples);
        EXPECT_NEAR(c.meters, d.x, 1e-6) << c.maxAgeMsec << " " << c.maxSamples;
        EXPECT_EQ(c.ms, d.y) << c.maxAgeMsec << " " << c.maxSamples;
        EXPECT_EQ(0.0, d.z);
    }
}

TEST_F(CameraHistoryTest, TraceSumsItsStepsAndKeepsTheFastest)
{
    MoveTo(0.0, 0);
    m_camera->CameraHistoryStartTrace();
    EXPECT_TRUE(m_camera->CameraHistoryIsTraceActive());
    const uint64 start = m_camera->CameraHistoryGetTraceStats().startTimeMsec;
    EXPECT_EQ(0u, m_camera->CameraHistoryGetTraceStats().lastUpdateTimeMsec);
    // The steps run at 100, 400 and about 33 m/s, so the fastest is the middle one, while the
    // distance is 10 + 40 + 10 = 60 m over 500 ms.
    MoveTo(10.0, 100);
    MoveTo(50.0, 100);
    MoveTo(60.0, 300);
    _CameraTraceStats stats = m_camera->CameraHistoryGetTraceStats();
    EXPECT_NEAR(400.0, stats.maxSpeedMps, 1e-6);
    EXPECT_NEAR(60.0, stats.distanceMeters, 1e-6);
    EXPECT_EQ(start + 500, stats.lastUpdateTimeMsec);
    // Metres per millisecond.
    EXPECT_NEAR(60.0 / 500.0, stats.averageSpeedMpms, 1e-9);

    m_camera->CameraHistoryStopTrace();
    // A trace still running would add 940 m here.
    MoveTo(1000.0, 100);
    stats = m_camera->CameraHistoryGetTraceStats();
    EXPECT_FALSE(stats.active);
    EXPECT_NEAR(60.0, stats.distanceMeters, 1e-6);

    // Starting again clears the old totals.
    m_camera->CameraHistoryStartTrace();
    stats = m_camera->CameraHistoryGetTraceStats();
    EXPECT_EQ(0.0, stats.maxSpeedMps);
    EXPECT_EQ(0.0, stats.distanceMeters);
    EXPECT_EQ(0.0, stats.averageSpeedMpms);
}

// Compares neighbouring offsets, so swapping two fields fails whatever the padding between them.
TEST(CameraTraceStats, FieldsInTheirRecordOrder)
{
    EXPECT_LT(offsetof(_CameraTraceStats, maxSpeedMps), offsetof(_CameraTraceStats, averageSpeedMpms));
    EXPECT_LT(offsetof(_CameraTraceStats, averageSpeedMpms), offsetof(_CameraTraceStats, distanceMeters));
    EXPECT_LT(offsetof(_CameraTraceStats, distanceMeters), offsetof(_CameraTraceStats, startTimeMsec));
    EXPECT_LT(offsetof(_CameraTraceStats, startTimeMsec), offsetof(_CameraTraceStats, lastUpdateTimeMsec));
    EXPECT_LT(offsetof(_CameraTraceStats, lastUpdateTimeMsec), offsetof(_CameraTraceStats, active));
}

} // namespace CameraHistory_test
} // namespace
