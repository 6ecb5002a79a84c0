// The fusion behind its interface: sensor records into the engine's inputs, time-ordered batches
// stepped every 10 ms, the seven produced records kept ready, records for older times, and the
// engine kept sound by records whose values are not finite numbers.
#include <EventSource/SensorFusion/SFApiImpl.h>

#include <EventSource/DataTypes/DeviceStatusRecords.h>
#include <EventSource/DataTypes/MotionRecords.h>
#include <EventSource/DataTypes/OrientationRecords.h>
#include <EventSource/DataTypes/Position.h>
#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>

#include <support/FusionSensorRecords.h>
#include <support/FusionTrajectory.h>
#include <support/PlatformFixture.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace SFApiImpl_test {

using namespace esm::sf;
using namespace esm::datatypes;
using qortest::FusionTrajectory;
using qortest::FusionTrajectoryConfig;
using Batch = ISensorFusion::PBatch;
using Record = pz::shared_ptr<IData>;

constexpr long kBase = 1700000000000L; // ms
constexpr double kBaseS = kBase / 1000.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class SFApiImplTest : public qortest::PlatformTest {};

Batch Of(std::initializer_list<Record> records)
{
    Batch b;
    for (const Record& r : records)
        b.push_back(r);
    return b;
}

Record Acc(long ms, double x = 0.0, double y = 0.0, double z = -9.81)
{
    return pz::make_shared<DeviceAcceleration>(ms, x, y, z, IDeviceAcceleration::UM_MetersPerSecondSquared);
}

Record Gyro(long ms)
{
    return pz::make_shared<DeviceRotationRate>(ms, 0.01, 0.0, 0.0);
}

Record Fix(long ms, double latDeg = 45.0, double lonDeg = 11.0)
{
    return pz::make_shared<Position>(ms, ms, LP_Provider1, latDeg, lonDeg, 100.0, 30.0, 10.0, 5.0, 8.0, 0.5, 4.0,
                                     FQ_Quality3);
}

// A record that calls itself a position or a device acceleration but is another class.
class Imposter : public DeviceRotationRate {
public:
    Imposter(long ms, EDataType kind) : DeviceRotationRate(ms, 1.0, 2.0, 3.0), m_kind(kind) {}
    EDataType GetType() const override { return m_kind; }

private:
    EDataType m_kind;
};

// An activity record that reads back any type and confidence, also outside their enumerations.
class ActivityOf : public Activity {
public:
    ActivityOf(long ms, int type, int confidence) : Activity(ms, AT_Unknown, AC_ConfidenceHigh), m_type(type), m_confidence(confidence) {}
    EActivityType GetActivityType() const override { return static_cast<EActivityType>(m_type); }
    EActivityConfidence GetActivityConfidence() const override { return static_cast<EActivityConfidence>(m_confidence); }

private:
    int m_type, m_confidence;
};

std::vector<uint8_t> SavedBlob()
{
    // latitude 0.8, longitude 0.2 (radians), heading 1.5, the hand-held default attitude.
    std::vector<uint8_t> b(56);
    const double lat = 0.8, lon = 0.2;
    const float heading = 1.5f;
    const float attitude[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    std::memcpy(&b[0], &lat, 8);
    std::memcpy(&b[8], &lon, 8);
    std::memcpy(&b[16], &heading, 4);
    std::memcpy(&b[20], attitude, 36);
    return b;
}

void LoadSaved(SFApiImpl& f)
{
    std::vector<uint8_t> blob = SavedBlob();
    pz::BinMem in(blob.data(), static_cast<unsigned long>(blob.size()), false);
    ASSERT_TRUE(f.LoadState(&in));
    ASSERT_GT(f.GetEngine().GetLoadedPosition().latitude, 0.0);
}

TEST_F(SFApiImplTest, CreationGivesAnEmptyFusionAtTimeZero)
{
    pz::shared_ptr<ISensorFusion> made = ISensorFusion::CreateSensorFusion();
    ASSERT_TRUE(made);
    EXPECT_EQ(made.use_count(), 1);
    auto* impl = dynamic_cast<SFApiImpl*>(made.get());
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(impl->GetFusionTime(), 0.0);
    // Before any posting every kind answers nothing, and asking does not move the fusion.
    for (int kind : {1, 2, 3, 4, 5, 7, 8, 10, 13, 14, 15, 17}) {
        EXPECT_FALSE(made->GetData(static_cast<EDataType>(kind), 0)) << kind;
    }
    EXPECT_EQ(impl->GetFusionTime(), 0.0);
    EXPECT_EQ(impl->GetEngine().GetDevice().GetPresentTimestamp(), SensorFusion().GetDevice().GetPresentTimestamp());
}

TEST_F(SFApiImplTest, InertialAndCompassRecordsBecomeEngineInputs)
{
    struct AccCase {
        IDeviceAcceleration::EUnitOfMeasurement unit;
        double x, y, z;
        float ex, ey, ez;
    };
    const AccCase accs[] = {
        {IDeviceAcceleration::UM_MetersPerSecondSquared, 1.0, -2.5, 9.81, -1.0f, 2.5f, -9.81f},
        {IDeviceAcceleration::UM_StandardGravity, 1.0, -0.5, 0.0, 9.8067f, -4.90335f, 0.0f},
    };
    for (const AccCase& c : accs) {
        TAccelerationData a;
        ASSERT_TRUE(SFApiImpl::ToAccelerationData(DeviceAcceleration(1234567, c.x, c.y, c.z, c.unit), a));
        EXPECT_TRUE(a.valid);
        EXPECT_EQ(a.time, 1234.567);
        EXPECT_EQ(a.x, c.ex);
        EXPECT_EQ(a.y, c.ey);
        EXPECT_EQ(a.z, c.ez);
    }

    TRotationRateData r;
    ASSERT_TRUE(SFApiImpl::ToRotationRateData(DeviceRotationRate(2500, 0.1, -0.2, 3.0), r));
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.time, 2.5);
    EXPECT_EQ(r.x, 0.1f);
    EXPECT_EQ(r.y, -0.2f);
    EXPECT_EQ(r.z, 3.0f);

    const std::pair<EAccuracy, double> compass[] = {
        {AC_Unknown, 2 * M_PI}, {AC_Low, M_PI}, {AC_Medium, M_PI / 4}, {AC_High, M_PI / 8}};
    for (const auto& c : compass) {
        THeadingData h;
        ASSERT_TRUE(SFApiImpl::ToHeadingData(Compass(3000, 90.0, c.first), h));
        EXPECT_TRUE(h.valid);
        EXPECT_EQ(h.time, 3.0);
        EXPECT_DOUBLE_EQ(h.heading, M_PI / 2);
        EXPECT_DOUBLE_EQ(h.accuracy, c.second) << c.first;
    }

    // Activity types 0 to 8 (and one outside) as the engine's statuses; confidences 1 to 3 pass,
    // others give 0.
    const int status[] = {0, 5, 4, 0, 1, 0, 2, 3, 6, 0};
    for (int type = 0; type <= 9; ++type) {
        for (int confidence = 0; confidence <= 4; ++confidence) {
            TActivityTrackerData a;
            ASSERT_TRUE(SFApiImpl::ToActivityData(ActivityOf(4000, type, confidence), a));
            EXPECT_TRUE(a.valid);
            EXPECT_EQ(a.time, 4.0);
            EXPECT_EQ(a.status, status[type]) << type;
            EXPECT_EQ(a.confidence, confidence <= 3 ? confidence : 0);
        }
    }
}

TEST_F(SFApiImplTest, PositionRecordsBecomeEngineFixes)
{
    struct Case {
        ELocationProvider provider;
        double speed, course, altitude, accuracy;
        // Expected speed (m/s), course (rad), altitude and accuracy.
        float eSpeed, eCourse;
        double eAltitude;
        float eAccuracy;
    };
    const Case cases[] = {
        {LP_Provider1, 12.5, 90.0, 250.0, 6.0, 12.5f, float(M_PI / 2), 250.0, 6.0f},
        {LP_Provider2, 0.0, 0.0, -10.0, 30.0, 0.0f, 0.0f, -10.0, 30.0f},
        // Values that are not finite numbers take the fields' defaults.
        {LP_Provider1, kNaN, kInf, kNaN, -kInf, -1.0f, -1.0f, 0.0, 10000.0f},
        {LP_Provider1, kInf, kNaN, -kInf, kNaN, -1.0f, -1.0f, 0.0, 10000.0f},
    };
    for (const Case& c : cases) {
        const Position in(1700000000123L, 1700000000100L, c.provider, 45.0, -90.0, c.altitude, c.course, c.speed,
                          c.accuracy, 99.0, 3.0, 7.0, FQ_Quality2);
        TPositionData p;
        ASSERT_TRUE(SFApiImpl::ToPositionData(in, p));
        EXPECT_TRUE(p.valid);
        EXPECT_EQ(p.time, 1700000000.123);
        EXPECT_EQ(p.satelliteTime, 1700000000.1);
        EXPECT_EQ(p.position.latitude, 45.0 * M_PI / 180.0);
        EXPECT_EQ(p.position.longitude, -90.0 * M_PI / 180.0);
        EXPECT_EQ(p.speed, c.eSpeed);
        EXPECT_FLOAT_EQ(p.course, c.eCourse);
        EXPECT_EQ(p.altitude, c.eAltitude);
        EXPECT_EQ(p.accuracy, c.eAccuracy);
        EXPECT_EQ(p.IsGPSPosition(), c.provider == LP_Provider1);
        EXPECT_TRUE(p.name.IsEmpty());
    }
}

// Inertial and compass records with a value that is not finite are skipped; a position's
// coordinates go on, and the engine refuses them.
TEST_F(SFApiImplTest, NonFiniteInertialAndCompassRecordsAreSkipped)
{
    for (const double bad : {kNaN, kInf, -kInf}) {
        TAccelerationData a;
        TRotationRateData r;
        THeadingData h;
        for (int axis = 0; axis < 3; ++axis) {
            double v[3] = {0.1, 0.2, 0.3};
            v[axis] = bad;
            EXPECT_FALSE(SFApiImpl::ToAccelerationData(
                DeviceAcceleration(10, v[0], v[1], v[2], IDeviceAcceleration::UM_StandardGravity), a));
            EXPECT_FALSE(SFApiImpl::ToRotationRateData(DeviceRotationRate(10, v[0], v[1], v[2]), r));
        }
        EXPECT_FALSE(SFApiImpl::ToHeadingData(Compass(10, bad, AC_High), h));
        EXPECT_FALSE(a.valid || r.valid || h.valid);
    }
    for (const std::pair<double, double>& at : {std::make_pair(kNaN, 11.0), std::make_pair(45.0, kNaN)}) {
        TPositionData p;
        ASSERT_TRUE(SFApiImpl::ToPositionData(*Fix(kBase, at.first, at.second)->CastPtr<IPosition>(), p));
        SensorFusion engine;
        EXPECT_EQ(engine.ProcessGPSData(p), SensorFusion::eInvalidInput);
    }
}

TEST_F(SFApiImplTest, FixQualityOfTheFusedStatus)
{
    const std::pair<int32_t, EFixQuality> cases[] = {
        {601, FQ_Quality2},  {602, FQ_Quality1},  {605, FQ_Unknown},  {606, FQ_Unknown},   {-600, FQ_Unknown},
        {-601, FQ_Unknown},  {-602, FQ_Unknown},  {-604, FQ_Unknown}, {0, FQ_Quality3},    {603, FQ_Quality3},
        {604, FQ_Quality3},  {-603, FQ_Quality3}, {600, FQ_Quality3}, {-605, FQ_Quality3}, {1, FQ_Quality3},
    };
    for (const auto& c : cases) {
        TSFPositionData p;
        p.status = c.first;
        EXPECT_EQ(SFApiImpl::GetFixQuality(p), c.second) << c.first;
    }
}

TEST_F(SFApiImplTest, OrientationRecordsKeepOnlyCodesInRange)
{
    struct Case {
        int orientation, face;
        EOrientationType eOrientation;
        EFaceType eFace;
    };
    const Case cases[] = {
        {1, 1, OT_NoRotation, FT_Face1},      {4, 2, OT_ThreeQuarterTurn, FT_Face2}, {3, 0, OT_QuarterTurn, FT_Unknown},
        {5, 3, OT_Unknown, FT_Unknown},       {-1, -1, OT_Unknown, FT_Unknown},      {0, 2, OT_Unknown, FT_Face2},
    };
    for (const Case& c : cases) {
        TSFDeviceOrientation o;
        o.valid = true;
        o.time = 12.3456;
        o.orientation = c.orientation;
        o.face = c.face;
        const auto r = SFApiImpl::OrientationRecord(o)->CastPtr<Orientation>();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->GetAcquisitionTimestamp(), 12345);
        EXPECT_TRUE(*r == Orientation(12345, c.eFace, c.eOrientation)) << c.orientation << "/" << c.face;
        EXPECT_EQ(r->GetFaceType(), c.eFace) << c.face;
    }
    TSFDeviceOrientation unknown;
    unknown.orientation = 2;
    EXPECT_EQ(SFApiImpl::OrientationRecord(unknown)->GetAcquisitionTimestamp(), 0);
}

// Records at 0, 5, 12 and 25 ms after the first: output steps at +9.5 and +19.5 ms, none after the
// last record; every record reaches the engine.
TEST_F(SFApiImplTest, BatchesAreSteppedEvery10ms)
{
    SFApiImpl f;
    f.PostData(Of({Acc(kBase + 25), Acc(kBase + 5), Acc(kBase + 12), Acc(kBase)}));
    EXPECT_NEAR(f.GetFusionTime(), kBaseS + 0.0195, 1e-6);
    EXPECT_NEAR(f.GetEngine().GetDevice().GetPresentTimestamp(), kBaseS + 0.0195, 1e-6);
    EXPECT_NEAR(f.GetEngine().GetLatestSensorTime(), kBaseS + 0.025, 1e-6);
    EXPECT_NEAR(f.GetEngine().GetPreviousSensorTime(), kBaseS + 0.012, 1e-6);

    // Records within the first step: no output step.
    SFApiImpl g;
    g.PostData(Of({Acc(kBase + 9), Acc(kBase)}));
    EXPECT_EQ(g.GetFusionTime(), kBaseS);
    EXPECT_LT(g.GetEngine().GetDevice().GetPresentTimestamp(), kBaseS);

    // An empty batch changes nothing.
    g.PostData(Batch());
    EXPECT_EQ(g.GetFusionTime(), kBaseS);
}

// Out of order, the later fix first would have the engine restart at the earlier one; sorted, the
// fixes arrive in time order. Many equal times are sorted without harm.
TEST_F(SFApiImplTest, BatchesArePostedInTimeOrder)
{
    SFApiImpl f;
    f.PostData(Of({Fix(kBase + 2000, 45.0, 11.0002), Fix(kBase, 45.0, 11.0), Fix(kBase + 1000, 45.0, 11.0001)}));
    EXPECT_NEAR(f.GetEngine().GetLastPosition().time, kBaseS + 2.0, 1e-6);
    EXPECT_NEAR(f.GetFusionTime(), kBaseS + 1.9995, 1e-5);

    Batch many;
    for (int i = 0; i < 300; ++i)
        many.push_back(Acc(kBase + 3000 + (i * 37) % 7));
    SFApiImpl g;
    g.PostData(many);
    EXPECT_NEAR(g.GetEngine().GetLatestSensorTime(), kBaseS + 3.006, 1e-6);
}

// A batch spanning more than 30 s resets the fusion and is dropped; a batch more than 30 s after
// the fusion time resets it and is posted; a shorter gap keeps the engine.
TEST_F(SFApiImplTest, LongSpansAndGapsResetTheFusion)
{
    struct Case {
        const char* name;
        Batch batch;
        bool reset, posted;
        double fusionTime; // s after kBase; a batch of one record makes no step
    };
    const Case cases[] = {
        {"span of 31 s", Of({Fix(kBase + 31000 + 1000), Fix(kBase + 1000)}), true, false, 1.0},
        {"gap of 40 s", Of({Fix(kBase + 41000)}), true, true, 41.0},
        {"gap of 10 s", Of({Fix(kBase + 11000)}), false, true, 0.9895},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFApiImpl f;
        f.PostData(Of({Fix(kBase), Acc(kBase + 999)}));
        EXPECT_NEAR(f.GetFusionTime(), kBaseS + 0.9895, 1e-5);
        LoadSaved(f);
        f.PostData(c.batch);
        EXPECT_EQ(f.GetEngine().GetLoadedPosition().latitude == 0.0, c.reset);
        const double lastFix = f.GetEngine().GetLastPosition().time;
        if (c.posted) {
            EXPECT_NEAR(lastFix, kBaseS + (c.reset ? c.fusionTime : 11.0), 1e-6);
        } else {
            EXPECT_LT(lastFix, 0.0);
        }
        EXPECT_NEAR(f.GetFusionTime(), kBaseS + c.fusionTime, 1e-5);
    }
}

// Which slots each input refreshes on a new fusion, and that a kind without a valid engine output
// gets its default record.
TEST_F(SFApiImplTest, EachInputRefreshesItsSlots)
{
    struct Case {
        const char* name;
        Record record;
        std::vector<int> filled;
    };
    const Case cases[] = {
        {"position", Fix(kBase), {1, 4, 5, 15, 7}},
        {"acceleration", Acc(kBase), {4, 5, 14, 15, 8, 7}},
        {"rotation rate", Gyro(kBase), {5, 15, 8, 7}},
        {"compass", pz::make_shared<Compass>(kBase, 10.0, AC_High), {15}},
        {"activity", pz::make_shared<Activity>(kBase, AT_InVehicle, AC_ConfidenceHigh), {14, 15, 8, 7}},
        {"magnetic field", pz::make_shared<MagneticField>(kBase, 1.0, 2.0, 3.0), {}},
        {"not a position", pz::make_shared<Imposter>(kBase, DT_Position), {}},
        {"not an acceleration", pz::make_shared<Imposter>(kBase, DT_DeviceAcceleration), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFApiImpl f;
        f.PostData(Of({c.record}));
        for (int kind : {1, 4, 5, 7, 8, 14, 15}) {
            const Record r = f.GetData(static_cast<EDataType>(kind), 0);
            const bool filled = std::find(c.filled.begin(), c.filled.end(), kind) != c.filled.end();
            EXPECT_EQ(bool(r), filled) << kind;
            if (r) {
                EXPECT_EQ(r->GetType(), kind);
            }
        }
    }
    // One acceleration sample gives no vehicle frame yet: its record is the default.
    SFApiImpl f;
    f.PostData(Of({Acc(kBase)}));
    const auto acc = f.GetData(DT_VehicleAcceleration, 0)->CastPtr<IVehicleAcceleration>();
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->GetAcquisitionTimestamp(), 0);
    EXPECT_EQ(acc->GetForwardNoise(), -1.0);
    EXPECT_EQ(f.GetData(DT_HudRotation, 0)->GetAcquisitionTimestamp(), 0);
}

// One record of the drives, made when its batch is posted: records stay out of static storage,
// which outlives the platform heap.
struct DriveRecord {
    enum EKind { eRotation, eAcceleration, eFix } kind;
    double t;
    long base;
    qortest::FusionImuSample imu;
    qortest::FusionFix fix;

    Record Make() const
    {
        switch (kind) {
        case eRotation:
            return qortest::FusionRotationRecord(base, imu);
        case eAcceleration:
            return qortest::FusionAccelerationRecord(base, imu);
        default:
            return qortest::FusionPositionRecord(base, fix);
        }
    }
};

// Two of the simulator's drives back to back (the second starts where the first stopped): their
// samples and fixes in time order, with the simulator's gaps in the fixes.
std::vector<DriveRecord> TwoDrives()
{
    std::vector<DriveRecord> out;
    FusionTrajectoryConfig c;
    for (int drive = 0; drive < 2; ++drive) {
        c.seed = 1 + drive;
        const FusionTrajectory d(c);
        const double offset = drive * FusionTrajectory::kDuration;
        const long base = kBase + std::lround(offset * 1000);
        for (const auto& s : d.Imu()) {
            if (drive > 0 && s.time == 0)
                continue;
            out.push_back({DriveRecord::eRotation, offset + s.time, base, s, {}});
            out.push_back({DriveRecord::eAcceleration, offset + s.time, base, s, {}});
        }
        for (const auto& x : d.Fixes())
            if (!(drive > 0 && x.time == 0))
                out.push_back({DriveRecord::eFix, offset + x.time, base, {}, x});
        const auto end = d.Truth(FusionTrajectory::kDuration);
        c.startLatitude = end.latitude;
        c.startLongitude = end.longitude;
        c.startCourse = end.course;
    }
    std::stable_sort(out.begin(), out.end(), [](const DriveRecord& a, const DriveRecord& b) { return a.t < b.t; });
    return out;
}

const std::vector<DriveRecord>& Drives()
{
    static const std::vector<DriveRecord> d = TwoDrives();
    return d;
}

// The records in 10 ms batches through the interface, as the fusion event source posts them, each
// followed by a request for the position at the batch's end, as the matching asks at its data
// source's time (batches of one or two sample times span less than a step, so the requests move
// the engine on); after each the observer sees the batch's end (s after kBase).
void Drive(SFApiImpl& f, double until, const std::function<void(Batch&, double)>& tamper,
           const std::function<void(double)>& observe)
{
    const auto& records = Drives();
    std::size_t next = 0;
    for (double end = 0.01; end < until; end += 0.01) {
        Batch b;
        while (next < records.size() && records[next].t < end - 1e-9)
            b.push_back(records[next++].Make());
        if (tamper)
            tamper(b, end);
        f.PostData(b);
        f.GetData(DT_Position, kBase + std::lround(end * 1000));
        if (observe)
            observe(end);
    }
}

bool Finite(const SensorFusion& e)
{
    const TSFPositionData& p = e.GetPositionData();
    const TSFAccelerationData& a = e.GetVehicleAcceleration();
    const TSFRotationRateData& r = e.GetVehicleRotationRate();
    const TSFDeviceAttitude& d = e.GetDevice().GetDeviceAttitude();
    const double values[] = {p.latitude, p.longitude, p.accuracy, p.altitude, p.speed, p.course, p.courseAccuracy,
                             a.forward,  a.lateral,   a.transversal, r.roll,  r.pitch, r.turnRate, d.roll,
                             d.pitch,    d.yaw,       e.GetInertialState().GetPosition().latitude,
                             e.GetSatelliteState().GetPosition().latitude};
    return std::all_of(std::begin(values), std::end(values), [](double v) { return std::isfinite(v); });
}

// Over a drive (fixed mount, so that the attitude settles) the cached records follow the engine, requests at the current time share the
// cached record, older vehicle-frame requests are rebuilt from the histories, and a request far
// away restarts the fusion.
TEST_F(SFApiImplTest, RecordsForAnyTime)
{
    SFApiImpl f;
    f.SetAlwaysFixedMountMode(true);
    Drive(f, 100.0, nullptr, nullptr);
    const SensorFusion& e = f.GetEngine();
    const double now = f.GetFusionTime();

    const Record position = f.GetData(DT_Position, 0);
    ASSERT_TRUE(position);
    EXPECT_EQ(f.GetData(DT_Position, 0).get(), position.get());
    const auto p = position->CastPtr<IPosition>();
    const TSFPositionData& fused = e.GetPositionData();
    ASSERT_TRUE(fused.valid);
    EXPECT_EQ(p->GetAcquisitionTimestamp(), static_cast<long>(1000.0 * fused.time));
    EXPECT_EQ(p->GetSatelliteTime(), fused.satelliteTime * 1000);
    EXPECT_EQ(p->GetProvider(), LP_Provider3);
    EXPECT_EQ(p->GetLatitude(), fused.latitude);
    EXPECT_EQ(p->GetLongitude(), fused.longitude);
    EXPECT_EQ(p->GetSpeed(), fused.speed);
    EXPECT_EQ(p->GetCourse(), fused.course);
    EXPECT_EQ(p->GetHorizontalAccuracy(), fused.accuracy);
    EXPECT_EQ(p->GetVerticalAccuracy(), fused.accuracy);
    EXPECT_EQ(p->GetSpeedAccuracy(), fused.speedAccuracy);
    EXPECT_EQ(p->GetCourseAccuracy(), fused.courseAccuracy);
    EXPECT_EQ(p->GetFixQuality(), SFApiImpl::GetFixQuality(fused));

    const TSFDeviceAttitude& da = e.GetDevice().GetDeviceAttitude();
    ASSERT_TRUE(da.valid);
    const auto att = f.GetData(DT_Attitude, 0)->CastPtr<Attitude>();
    ASSERT_TRUE(att);
    EXPECT_EQ(*att, Attitude(static_cast<long>(1000.0 * da.time), da.yaw, da.pitch, da.roll, da.yawNoise,
                             da.pitchNoise, da.rollNoise, 0.0, 0.0, 0.0, -1, -1, -1));
    EXPECT_EQ(att->GetAcquisitionTimestamp(), static_cast<long>(1000.0 * da.time));
    EXPECT_EQ(att->GetProviderType(), 255);
    const auto mount = f.GetData(DT_MountInformation, 0)->CastPtr<IMountInformation>();
    ASSERT_TRUE(mount);
    EXPECT_EQ(mount->IsValid(), e.GetMountInfo().valid);
    if (e.GetMountInfo().valid) {
        EXPECT_EQ(mount->GetAcquisitionTimestamp(), static_cast<long>(1000.0 * e.GetMountInfo().time));
    }
    const auto orientation = f.GetData(DT_Orientation, 0)->CastPtr<IOrientation>();
    ASSERT_TRUE(orientation);
    // The drive gives the device no orientation code: the default record.
    ASSERT_FALSE(e.GetDevice().GetDeviceOrientation().valid);
    EXPECT_EQ(orientation->GetAcquisitionTimestamp(), 0);
    EXPECT_EQ(orientation->GetDeviceOrientation(), Orientation().GetDeviceOrientation());

    // 50 ms back: the cached record; 0.5 s back: a new one from the histories.
    const Record cachedAcc = f.GetData(DT_VehicleAcceleration, 0);
    EXPECT_EQ(f.GetData(DT_VehicleAcceleration, static_cast<long>(1000.0 * (now - 0.05))).get(), cachedAcc.get());
    const long halfBack = static_cast<long>(1000.0 * (now - 0.5));
    const auto old = f.GetData(DT_VehicleAcceleration, halfBack)->CastPtr<IVehicleAcceleration>();
    ASSERT_TRUE(old);
    EXPECT_NE(static_cast<const void*>(old.get()), static_cast<const void*>(cachedAcc.get()));
    EXPECT_EQ(old->GetAcquisitionTimestamp(), halfBack);
    const TSFAccelerationData expected = e.GetOldAcceleration(halfBack / 1000.0);
    EXPECT_EQ(old->GetForward(), expected.forward);
    EXPECT_EQ(old->GetLateral(), expected.lateral);
    EXPECT_EQ(old->GetTransversalNoise(), expected.transversalNoise);
    const auto oldRate = f.GetData(DT_VehicleRotationRate, halfBack)->CastPtr<IVehicleRotationRate>();
    ASSERT_TRUE(oldRate);
    EXPECT_EQ(oldRate->GetAcquisitionTimestamp(), halfBack);
    EXPECT_EQ(oldRate->GetTurnRate(), e.GetOldRotationRate(halfBack / 1000.0).turnRate);
    // Other kinds at older times: the cached slot, or nothing.
    EXPECT_EQ(f.GetData(DT_Position, halfBack).get(), position.get());
    EXPECT_FALSE(f.GetData(DT_DeviceAcceleration, halfBack));
    EXPECT_EQ(f.GetFusionTime(), now);

    // Ahead: caught up in 10 ms steps, ending 10 to 20 ms behind.
    const long ahead = static_cast<long>(1000.0 * (now + 0.5));
    const Record later = f.GetData(DT_Position, ahead);
    ASSERT_TRUE(later);
    EXPECT_NE(later.get(), position.get());
    EXPECT_GE(ahead / 1000.0 - f.GetFusionTime(), 0.01 - 1e-6);
    EXPECT_LE(ahead / 1000.0 - f.GetFusionTime(), 0.02 + 1e-6);
    EXPECT_NEAR(e.GetDevice().GetPresentTimestamp(), f.GetFusionTime(), 1e-6);
    EXPECT_EQ(later->GetAcquisitionTimestamp(), static_cast<long>(1000.0 * e.GetPositionData().time));

    // 31 s away: the fusion restarts there and the slot answers.
    LoadSaved(f);
    const long far = static_cast<long>(1000.0 * (f.GetFusionTime() + 31.0));
    const Record slot = f.GetData(DT_Position, far);
    EXPECT_EQ(e.GetLoadedPosition().latitude, 0.0);
    EXPECT_NEAR(f.GetFusionTime(), far / 1000.0, 1e-6);
    EXPECT_EQ(slot.get(), later.get());
}

// A record with a value that is not a finite number in the drive at 20 s, then 100 s of good
// records: every output stays finite and the fused status is that of the drive without it from
// 10 s later on.
TEST_F(SFApiImplTest, RecordsWithNonFiniteValuesLeaveTheFusionSound)
{
    constexpr double kBad = 20.0, kEnd = 120.0;
    std::vector<int32_t> clean;
    {
        SFApiImpl f;
        f.SetPrecisePositionMode(true);
        Drive(f, kEnd, nullptr, [&](double) { clean.push_back(f.GetEngine().GetPositionData().status); });
    }
    const long at = kBase + std::lround(kBad * 1000) + 5;
    const auto fix = [at](double speed, double course, double altitude, double accuracy, double lat, double lon) {
        return pz::make_shared<Position>(at, at, LP_Provider1, lat, lon, altitude, course, speed, accuracy, accuracy,
                                         0.5, 5.0, FQ_Quality3);
    };
    // Near the drive's position at 20 s.
    const auto truth = FusionTrajectory().Truth(kBad);
    const double lat = truth.latitude * 180 / M_PI, lon = truth.longitude * 180 / M_PI;
    struct Case {
        const char* name;
        Record record;
    };
    const Case cases[] = {
        {"acceleration x NaN", pz::make_shared<DeviceAcceleration>(at, kNaN, 0.0, -9.8,
                                                                   IDeviceAcceleration::UM_MetersPerSecondSquared)},
        {"acceleration z infinite",
         pz::make_shared<DeviceAcceleration>(at, 0.0, 0.0, kInf, IDeviceAcceleration::UM_StandardGravity)},
        {"rotation rate y NaN", pz::make_shared<DeviceRotationRate>(at, 0.0, kNaN, 0.0)},
        {"compass NaN", pz::make_shared<Compass>(at, kNaN, AC_High)},
        {"speed NaN", fix(kNaN, 30.0, 0.0, 3.0, lat, lon)},
        {"course NaN", fix(20.0, kNaN, 0.0, 3.0, lat, lon)},
        {"altitude infinite", fix(20.0, 30.0, kInf, 3.0, lat, lon)},
        {"accuracy NaN", fix(20.0, 30.0, 0.0, kNaN, lat, lon)},
        {"latitude NaN", fix(20.0, 30.0, 0.0, 3.0, kNaN, lon)},
        {"longitude NaN", fix(20.0, 30.0, 0.0, 3.0, lat, kNaN)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SFApiImpl f;
        f.SetPrecisePositionMode(true);
        int nonFinite = 0, differing = 0, steps = 0;
        std::size_t step = 0;
        Drive(
            f, kEnd,
            [&](Batch& b, double end) {
                if (std::fabs(end - (kBad + 0.01)) < 1e-6)
                    b.push_back(c.record);
            },
            [&](double end) {
                nonFinite += !Finite(f.GetEngine());
                if (end > kBad + 10.0)
                    differing += f.GetEngine().GetPositionData().status != clean[step];
                ++step;
                ++steps;
            });
        EXPECT_EQ(nonFinite, 0) << "of " << steps;
        EXPECT_EQ(differing, 0);
        const Record p = f.GetData(DT_Position, 0);
        ASSERT_TRUE(p);
        EXPECT_TRUE(std::isfinite(p->CastPtr<IPosition>()->GetLatitude()));
    }
}

} // namespace SFApiImpl_test
} // namespace
