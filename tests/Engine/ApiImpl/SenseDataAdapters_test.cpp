// The sensor adapters: the kind table both ways, the engine records seen through the public
// interfaces, the public records converted into engine records (camera frames without a pixel
// copied), and the improved position's road information.
#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/FakeSdkFixture.h"
#include "support/HeapRequests.h"
#include "support/InstructionRecordsSdk.h"
#include "support/PlatformFixture.h"
#include "support/SenseRecordDoubles.h"
#include <Engine/ApiImpl/SenseDataSourceImpl/SenseDataAdapters.h>
#include <EventSource/DataTypes/SharedDecoderFactory.h>
#include <Platform/DateTime/Time.h>
#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
namespace SenseDataAdapters_test {

using namespace esm::datatypes;
using qor2esm::BuildDataAdapter;
using qortest::FakeSdkTest;
namespace sense = qor::sense;

// An engine record of any kind, with nothing of its own.
class KindRecord : public AbstractData {
public:
    // Takes any number as its kind, even one without an enumerator, so the tests can offer kinds
    // that have no public form.
    explicit KindRecord(EDataType kind) : AbstractData(kind, 0) {}
    bool encode(pz::StructEncoder&) override { return true; }
    bool map(pz::StructDecoder&) override { return true; }
};

// A position interface over a record that says it is a compass: the adapters' cast finds no
// position in it.
class MislabelledPosition : public IPosition {
public:
    // The getters answer values other than the defaults that the test expects: latitude 1.0
    // against 2147483647.0, satellite time 7 against 0, timestamp 5 against 0. A value that came
    // straight through would show.
    MislabelledPosition() : IPosition(DT_Compass, 5) {}
    bool encode(pz::StructEncoder&) override { return true; }
    bool map(pz::StructDecoder&) override { return true; }
    long GetSatelliteTime() const override { return 7; }
    ELocationProvider GetProvider() const override { return LP_Provider1; }
    double GetLatitude() const override { return 1.0; }
    double GetLongitude() const override { return 1.0; }
    double GetAltitude() const override { return 1.0; }
    double GetSpeed() const override { return 1.0; }
    double GetSpeedAccuracy() const override { return 1.0; }
    double GetCourse() const override { return 1.0; }
    double GetCourseAccuracy() const override { return 1.0; }
    double GetHorizontalAccuracy() const override { return 1.0; }
    double GetVerticalAccuracy() const override { return 1.0; }
    EFixQuality GetFixQuality() const override { return FQ_Quality1; }
    bool HasAltitude() const override { return true; }
    bool HasSpeed() const override { return true; }
    bool HasSpeedAccuracy() const override { return true; }
    bool HasCourse() const override { return true; }
    bool HasCourseAccuracy() const override { return true; }
    bool HasHorizontalAccuracy() const override { return true; }
    bool HasVerticalAccuracy() const override { return true; }
    pz::shared_ptr<IMapMatchPosition> GetMapMatchPosition() override { return pz::shared_ptr<IMapMatchPosition>(); }
};

// The numbers after the coordinates are altitude, course, speed, horizontal, vertical, speed and
// course accuracy. All differ, so a getter that reads the wrong field fails its check.
pz::shared_ptr<Position> EnginePosition(ELocationProvider provider = LP_Provider1, double lat = 48.5, double lon = 11.25,
                                        EFixQuality quality = FQ_Quality2)
{
    return pz::make_shared<Position>(1700000000123L, 1700000000000L, provider, lat, lon, 510.0, 90.0, 12.5, 4.0, 6.0,
                                     0.5, 2.0, quality);
}

// Empty if the kind has no adapter or if the adapter does not implement T, so a dereferenced
// result also relies on the right interface having been made.
template <class T> std::shared_ptr<T> Built(const DataPtr& record)
{
    return std::dynamic_pointer_cast<T>(BuildDataAdapter(record));
}

using SenseKinds = FakeSdkTest;

// The input holds the public kinds 0 to 14 and -1 in mixed order. The kinds 9, 12, 14 and -1 have
// no engine form and drop out, so 12 of the 16 remain, in their order of input.
TEST_F(SenseKinds, ListConversionKeepsOrderAndDropsKindsWithoutEngineForm)
{
    const std::vector<sense::EDataType> in = {sense::EDataType(13), sense::EDataType(9),  sense::EDataType(0),
                                              sense::EDataType(12), sense::EDataType(-1), sense::EDataType(8),
                                              sense::EDataType(14), sense::EDataType(1),  sense::EDataType(2),
                                              sense::EDataType(3),  sense::EDataType(4),  sense::EDataType(5),
                                              sense::EDataType(6),  sense::EDataType(7),  sense::EDataType(10),
                                              sense::EDataType(11)};
    const std::vector<EDataType> expected = {DT_MountInformation, DT_DeviceAcceleration, DT_Position,
                                             DT_Activity,         DT_Attitude,           DT_BatteryInformation,
                                             DT_CameraFrame,      DT_Compass,            DT_MagneticField,
                                             DT_Orientation,      DT_DeviceRotationRate, DT_Temperature};
    EXPECT_EQ(qor2esm::EsmKindsOf(in), expected);
}

TEST_F(SenseKinds, EngineRecordsBecomeThePublicKindOfTheTable)
{
    const auto image = IImageData::Produce(IImageData::Metadata(), ISystemBuffer::Produce());
    // One record for each of the twelve kinds with a public form, next to the number that its
    // adapter has to report.
    const struct {
        DataPtr record;
        int kind;
    } cases[] = {
        {EnginePosition(), 8},
        {pz::make_shared<DeviceAcceleration>(5L, 1.0, 2.0, 3.0, IDeviceAcceleration::UM_StandardGravity), 0},
        {pz::make_shared<DeviceRotationRate>(5L, 1.0, 2.0, 3.0), 10},
        {pz::make_shared<MagneticField>(5L, 1.0, 2.0, 3.0), 6},
        {pz::make_shared<Attitude>(5L, 1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1, -1, -1), 2},
        {pz::make_shared<Orientation>(5L, FT_Face1, OT_NoRotation), 7},
        {pz::make_shared<BatteryInformation>(), 3},
        {pz::make_shared<Activity>(), 1},
        {pz::make_shared<Temperature>(5L, 20.0), 11},
        {pz::make_shared<CameraFrame>(5L, ICameraFrame::TCameraConfiguration(), image), 4},
        {pz::make_shared<Compass>(5L, 10.0, AC_High), 5},
        {pz::make_shared<MountInformation>(5L, true, false, true), 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.record->GetType()));
        const std::shared_ptr<sense::IData> adapter = BuildDataAdapter(c.record);
        ASSERT_TRUE(adapter);
        EXPECT_EQ(int(adapter->getType()), c.kind);
        sense::EDataType back;
        // Asks the kind table directly as well. The adapter's own answer and the table must agree,
        // or a subscription by kind would not match the records delivered.
        ASSERT_TRUE(qor2esm::QorKindOf(c.record->GetType(), back));
        EXPECT_EQ(int(back), c.kind);
    }
}

// An empty handle is an ordinary input here: it gives an empty result and no assertion, unlike a
// record of an unsupported kind.
TEST_F(SenseKinds, EmptyRecordGivesEmptyHandleWithoutLogging)
{
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(BuildDataAdapter(DataPtr()));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SenseKinds, KindsWithoutPublicFormAssertAndGiveEmptyHandle)
{
    // Engine kinds without a public form, followed by 0 and -1, which lie outside the table.
    for (const int kind : {4, 5, 15, 16, 17, 18, 19, 0, -1}) {
        SCOPED_TRACE(kind);
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(BuildDataAdapter(pz::make_shared<KindRecord>(EDataType(kind))));
        // Exactly one assertion per record, so a kind that falls through more than one branch
        // would be noticed.
        EXPECT_EQ(qortest::AssertionLines(log, true),
                  std::vector<std::string>{"BuildDataAdapter|false|SenseDataSourceImpl:586"});
        sense::EDataType none;
        // Only the return value counts when there is no public kind; the output variable is not
        // read.
        EXPECT_FALSE(qor2esm::QorKindOf(EDataType(kind), none));
    }
}

// The constructor takes timestamp, camera use, portrait mode and validity. The first record fails
// on its last argument alone, although both its other flags are set.
TEST_F(SenseKinds, MountInformationIsPublicOnlyWhenValid)
{
    qortest::ScopedCaptureLog log;
    EXPECT_FALSE(BuildDataAdapter(pz::make_shared<MountInformation>(5L, true, true, false)));
    const auto mount = Built<sense::IMountInformation>(pz::make_shared<MountInformation>(5L, true, false, true));
    ASSERT_TRUE(mount);
    EXPECT_TRUE(mount->isMountedForCameraUse());
    EXPECT_FALSE(mount->isPortraitMode());
    // An invalid mount record is left out quietly. It does not count as an unsupported kind, which
    // would assert.
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

// ---- The adapters' hold on their record ----

using SenseAdapters = FakeSdkTest;

// The adapter reads from the engine record and keeps it alive with a single reference, which goes
// when the last handle on the adapter goes.
TEST_F(SenseAdapters, AdapterHoldsOneReferenceAndAnswersKindAndTimestamp)
{
    const pz::shared_ptr<Compass> record = pz::make_shared<Compass>(1700000000456L, 10.0, AC_High);
    std::weak_ptr<sense::IData> weak;
    {
        // One block with its control block.
        const unsigned long long before = qortest::g_globalNews.load();
        const std::shared_ptr<sense::IData> adapter = BuildDataAdapter(record);
        // A single allocation holds the adapter and its control block. Building the handle from a
        // separately allocated object would count 2 here.
        EXPECT_EQ(qortest::g_globalNews.load() - before, 1u);
        // One reference is the test's own, the other the adapter's.
        EXPECT_EQ(record.use_count(), 2);
        EXPECT_EQ(adapter->getType(), sense::Compass);
        EXPECT_EQ(adapter->getAcquisitionTimestamp(), 1700000000456LL);
        // Works only if the adapter was put into a shared_ptr when it was made. The handle it
        // gives shares ownership with the first one.
        weak = adapter->shared_from_this();
        EXPECT_EQ(weak.lock(), adapter);
    }
    // The inner scope has ended the last handle, so the adapter is gone and the record is back to
    // its one owner.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(record.use_count(), 1);
}

// ---- Position ----

TEST_F(SenseAdapters, PositionProviderAndFixQualityFollowTheTable)
{
    // The first two providers have public numbers of their own, 0 and 1. The unknown one and the
    // further ones share 2.
    const struct {
        ELocationProvider provider;
        int publicProvider;
    } providers[] = {{LP_Provider1, 0}, {LP_Provider2, 1}, {LP_Unknown, 2}, {LP_Provider3, 2}, {LP_Provider5, 2}};
    // The second argument chooses the form: false gives the plain position, true the improved one
    // with road information.
    for (const auto& c : providers)
        EXPECT_EQ(qor2esm::toQor(EnginePosition(c.provider), false)->getProvider(), c.publicProvider) << c.provider;
    // The qualities 0 to 3 pass unchanged. Anything outside, such as 4 or -1, reads 0.
    const struct {
        int quality;
        int publicQuality;
    } qualities[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& c : qualities) {
        const auto position = EnginePosition();
        // Set on the finished record, so the number reaches the adapter through the same getter as
        // a real quality.
        position->SetFixQuality(EFixQuality(c.quality));
        EXPECT_EQ(qor2esm::toQor(position, false)->getFixQuality(), c.publicQuality) << c.quality;
    }
}

TEST_F(SenseAdapters, PositionAnswersTheRecordsValues)
{
    const auto record = EnginePosition();
    const auto position = qor2esm::toQor(record, false);
    EXPECT_EQ(position->getType(), sense::Position);
    EXPECT_EQ(position->getAcquisitionTimestamp(), 1700000000123LL);
    EXPECT_EQ(position->getSatelliteTime(), 1700000000000LL);
    EXPECT_EQ(position->getLatitude(), 48.5);
    EXPECT_EQ(position->getLongitude(), 11.25);
    EXPECT_EQ(position->getAltitude(), 510.0);
    EXPECT_EQ(position->getCourse(), 90.0);
    EXPECT_EQ(position->getSpeed(), 12.5);
    EXPECT_EQ(position->getHorizontalAccuracy(), 4.0);
    EXPECT_EQ(position->getVerticalAccuracy(), 6.0);
    EXPECT_EQ(position->getSpeedAccuracy(), 0.5);
    EXPECT_EQ(position->getCourseAccuracy(), 2.0);
    // Speed and course are checked against the record's own presence test, so the rule for
    // "present" stays in one place.
    EXPECT_EQ(position->hasSpeed(), record->HasSpeed());
    EXPECT_EQ(position->hasCourse(), record->HasCourse());
    EXPECT_TRUE(position->hasAltitude());
    EXPECT_TRUE(position->hasSpeedAccuracy() && position->hasCourseAccuracy());
    EXPECT_TRUE(position->hasHorizontalAccuracy() && position->hasVerticalAccuracy());

    // Absent accuracies are the record's presence tests, not the adapter's.
    const auto absent = pz::make_shared<Position>(1L, 1L, LP_Provider1, 1.0, 1.0, 0.0, -1.0, -1.0, -1.0, -1.0, -1.0,
                                                  -1.0, FQ_Quality1);
    const auto bare = qor2esm::toQor(absent, false);
    EXPECT_EQ(bare->hasSpeed(), absent->HasSpeed());
    EXPECT_EQ(bare->hasCourse(), absent->HasCourse());
    EXPECT_FALSE(bare->hasSpeedAccuracy() || bare->hasCourseAccuracy() || bare->hasHorizontalAccuracy() ||
                 bare->hasVerticalAccuracy());
}

// Coordinates count only strictly inside the ranges: the poles at 90 and -90 and the meridians at
// 180 and -180 are out, 89.999999 with 179.999999 is in. NaN is out because every ordered
// comparison with it is false.
TEST_F(SenseAdapters, HasCoordinatesIsStrict)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double lat, lon;
        bool has;
    } cases[] = {{90.0, 0.0, false},          {-90.0, 0.0, false}, {0.0, -180.0, false},
                 {0.0, 180.0, false},         {nan, 0.0, false},   {0.0, nan, false},
                 {89.999999, 179.999999, true}, {-89.999999, -179.999999, true}};
    for (const auto& c : cases)
        EXPECT_EQ(qor2esm::toQor(EnginePosition(LP_Provider1, c.lat, c.lon), false)->hasCoordinates(), c.has)
            << c.lat << ", " << c.lon;
}

TEST_F(SenseAdapters, PositionOverAnotherKindAnswersTheDefaults)
{
    const auto position = qor2esm::toQor(pz::make_shared<MislabelledPosition>(), false);
    ASSERT_TRUE(position);
    // 2147483647 is the largest 32-bit signed integer. As a degree value it lies far outside the
    // valid ranges, so hasCoordinates answers false without a special case.
    EXPECT_EQ(position->getLatitude(), 2147483647.0);
    EXPECT_EQ(position->getLongitude(), 2147483647.0);
    // The public number 2, the same as for a provider without a number of its own.
    EXPECT_EQ(position->getProvider(), 2);
    EXPECT_EQ(position->getAltitude(), 0.0);
    EXPECT_EQ(position->getSpeed(), 0.0);
    EXPECT_EQ(position->getHorizontalAccuracy(), 0.0);
    EXPECT_EQ(position->getSatelliteTime(), 0);
    // The record's timestamp is 5. The adapter answers 0, so not even the base fields are taken
    // from a record whose kind does not fit.
    EXPECT_EQ(position->getAcquisitionTimestamp(), 0);
    EXPECT_EQ(position->getFixQuality(), 0);
    EXPECT_FALSE(position->hasCoordinates());
    EXPECT_FALSE(position->hasAltitude() || position->hasSpeed() || position->hasCourse() ||
                 position->hasHorizontalAccuracy());
}

TEST_F(SenseAdapters, ToQorOfAnEmptyPositionIsEmpty)
{
    // Both forms are asked, since the improved position is a class of its own and must not be
    // built around nothing.
    EXPECT_FALSE(qor2esm::toQor(pz::shared_ptr<IPosition>(), false));
    EXPECT_FALSE(qor2esm::toQor(pz::shared_ptr<IPosition>(), true));
    EXPECT_FALSE(qor2esm::toEsm(nullptr));
}

// ---- Engine to public enumerations ----

TEST_F(SenseAdapters, EngineEnumerationsBecomePublicOrZero)
{
    // Takes the unit as a plain number so that values outside the enumeration can be tried: 1
    // passes, 7 reads 0.
    const auto unit = [](int engine) {
        return int(Built<sense::IAcceleration>(pz::make_shared<DeviceAcceleration>(
                       5L, 1.0, 2.0, 3.0, IDeviceAcceleration::EUnitOfMeasurement(engine)))
                       ->getUnit());
    };
    EXPECT_EQ(unit(1), 1);
    EXPECT_EQ(unit(0), 0);
    EXPECT_EQ(unit(7), 0);

    // Type 8 (flying) is the engine's own: it reads 0 in public.
    for (const int type : {1, 2, 3, 4, 5, 6, 7, 8}) {
        const auto engine = pz::make_shared<Activity>(5L, EActivityType(type), AC_ConfidenceMedium);
        // Makes sure that the engine record really holds the type. The 0 expected for type 8 then
        // comes from the adapter and not from the record's constructor.
        ASSERT_EQ(int(engine->GetActivityType()), type);
        const auto activity = Built<sense::IActivity>(engine);
        EXPECT_EQ(int(activity->getActivityType()), type <= 7 ? type : 0) << type;
        EXPECT_EQ(int(activity->getActivityConfidence()), 2);
    }

    const auto battery = Built<sense::IBattery>(pz::make_shared<BatteryInformation>(
        5L, (signed char)-56, (signed char)0, (signed char)0, true, (signed char)0, (signed char)-3, (signed char)-20));
    // The engine keeps these values in signed bytes and the adapter passes the sign on: -56 stays
    // -56 and does not turn into 200.
    EXPECT_EQ(battery->getBatteryLevel(), -56);
    EXPECT_EQ(battery->getVoltage(), -3);
    EXPECT_EQ(battery->getTemperature(), -20);
    EXPECT_TRUE(battery->getLowBatteryNoticed());
    for (const int state : {0, 1, 2, 3, 4}) {
        const auto engine = pz::make_shared<BatteryInformation>(5.0, 0, EBatteryState(state), BH_Good, false, PT_AC, 0, 0);
        // Compared with what the engine record reports rather than with the loop number, so the
        // test covers the adapter alone.
        EXPECT_EQ(int(Built<sense::IBattery>(engine)->getBatteryState()), int(engine->GetBatteryState())) << state;
    }
    // The public numbers follow the engine's except for the unspecified failure, which reads 0. No
    // engine health therefore shows as 5, while cold keeps 6.
    const struct {
        EBatteryHealth engine;
        int publicHealth;
    } healths[] = {{BH_Good, 1}, {BH_Overheat, 2}, {BH_Dead, 3}, {BH_OverVoltage, 4}, {BH_UnspecifiedFailure, 0},
                   {BH_Cold, 6}};
    for (const auto& c : healths) {
        const auto engine = pz::make_shared<BatteryInformation>(5.0, 0, BS_Full, c.engine, false, PT_AC, 0, 0);
        ASSERT_EQ(engine->GetBatteryHealth(), c.engine);
        EXPECT_EQ(int(Built<sense::IBattery>(engine)->getBatteryHealth()), c.publicHealth) << c.engine;
    }
    for (const int plugged : {1, 2, 3}) {
        const auto engine = pz::make_shared<BatteryInformation>(5.0, 0, BS_Full, BH_Good, false, EPluggedType(plugged), 0, 0);
        EXPECT_EQ(int(Built<sense::IBattery>(engine)->getPluggedType()), plugged);
    }

    // The levels 0 to 3 pass. The 9 stands for a value beyond them and reads 0.
    for (const int accuracy : {0, 1, 2, 3, 9})
        EXPECT_EQ(int(Built<sense::ICompass>(pz::make_shared<Compass>(5L, 1.0, (signed char)accuracy))->getAccuracy()),
                  accuracy <= 3 ? accuracy : 0);
    // The engine derives the level from the degrees, and the adapter has to repeat that level
    // without a calculation of its own.
    const struct {
        double degrees;
    } temperatures[] = {{20.0}, {40.0}, {50.0}, {60.0}, {70.0}, {std::nan("")}};
    for (const auto& c : temperatures) {
        const auto engine = pz::make_shared<Temperature>(5L, c.degrees);
        const auto temperature = Built<sense::ITemperature>(engine);
        EXPECT_EQ(int(temperature->getTemperatureLevel()), int(engine->GetTemperatureLevel()));
        // NaN does not equal itself, so the two sides are compared by whether they are NaN.
        EXPECT_EQ(std::isnan(temperature->getTemperatureDegrees()), std::isnan(c.degrees));
    }
    // Here the level is given outright and lies outside the enumeration, so the adapter answers 0.
    EXPECT_EQ(int(Built<sense::ITemperature>(pz::make_shared<Temperature>(5L, 20.0, ETemperatureLevel(9)))
                      ->getTemperatureLevel()),
              0);
    for (const int orientation : {0, 1, 2, 3, 4})
        for (const int face : {0, 1, 2}) {
            const auto o = Built<sense::IOrientation>(
                pz::make_shared<Orientation>(5L, EFaceType(face), EOrientationType(orientation)));
            // A second record built from the same arguments tells what the engine makes of each
            // pair. The adapter has to agree with it for all fifteen.
            const auto engine = pz::make_shared<Orientation>(5L, EFaceType(face), EOrientationType(orientation));
            EXPECT_EQ(int(o->getDeviceOrientation()), int(engine->GetDeviceOrientation()));
            EXPECT_EQ(int(o->getFaceType()), int(engine->GetFaceType()));
        }
    const auto attitude = Built<sense::IAttitude>(
        pz::make_shared<Attitude>(5L, 30.0, 20.0, 10.0, 0.3, 0.2, 0.0, 0.0, 0.0, 0.0, -1, -1, -1));
    // The constructor takes yaw, pitch, roll, here 30, 20, 10, and the noises in the same order.
    // An adapter that mixes up the order would swap yaw and roll.
    EXPECT_EQ(attitude->getRoll(), 10.0);
    EXPECT_EQ(attitude->getPitch(), 20.0);
    EXPECT_EQ(attitude->getYaw(), 30.0);
    EXPECT_EQ(attitude->getYawNoise(), 0.3);
    EXPECT_TRUE(attitude->hasYawNoise() && attitude->hasPitchNoise());
    // The roll noise was given as 0.0, which counts as absent. The yaw noise of 0.3 and the pitch
    // noise of 0.2 count as present.
    EXPECT_FALSE(attitude->hasRollNoise());
    const auto field = Built<sense::IMagneticField>(pz::make_shared<MagneticField>(5L, 1.0, -2.0, 3.5));
    EXPECT_EQ(field->getY(), -2.0);
    const auto rate = Built<sense::IRotationRate>(pz::make_shared<DeviceRotationRate>(5L, 1.0, -2.0, 3.5));
    EXPECT_EQ(rate->getZ(), 3.5);
}

// ---- Public to engine ----

using SenseConversions = FakeSdkTest;

// Makes a public record as an application would hand one in, with a known timestamp that Converted
// then looks for in the result.
template <class T> std::shared_ptr<T> Pushed(int64_t timestamp = 1700000000789LL)
{
    auto record = std::make_shared<T>();
    record->timestamp = timestamp;
    return record;
}

// Converts a public record and casts the result to the wanted engine type. The timestamp is
// checked here for every kind, so the single tests leave it out.
template <class T> pz::shared_ptr<T> Converted(const std::shared_ptr<sense::IData>& record)
{
    const DataPtr engine = DataAdapter::CreateESMImpl(record);
    EXPECT_TRUE(engine);
    // A failed EXPECT does not end the function, so this return keeps it from reading through an
    // empty handle.
    if (!engine)
        return pz::shared_ptr<T>();
    EXPECT_EQ(engine->GetAcquisitionTimestamp(), long(record->getAcquisitionTimestamp()));
    return engine->CastPtr<T>();
}

TEST_F(SenseConversions, PositionProviderAndFixQuality)
{
    // Only the public provider 1 becomes the second engine provider; the others, known or not,
    // become the first. This is not the reverse of the outward table, where unknown engine
    // providers read 2.
    const struct {
        int provider;
        ELocationProvider engine;
    } providers[] = {{1, LP_Provider2}, {0, LP_Provider1}, {2, LP_Provider1}, {7, LP_Provider1}};
    for (const auto& c : providers) {
        auto position = Pushed<qortest::FakeSensePosition>();
        position->provider = c.provider;
        EXPECT_EQ(Converted<IPosition>(position)->GetProvider(), c.engine) << c.provider;
    }
    // Numbers outside 0 to 3 become 3 in this direction. In the outward direction they become 0.
    const struct {
        int quality;
        int engine;
    } qualities[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}, {-1, 3}};
    for (const auto& c : qualities) {
        auto position = Pushed<qortest::FakeSensePosition>();
        position->fixQuality = c.quality;
        EXPECT_EQ(int(Converted<IPosition>(position)->GetFixQuality()), c.engine) << c.quality;
    }
}

// The values differ from one another, so two fields swapped during the conversion would show.
TEST_F(SenseConversions, PositionValuesGoToTheirEngineFields)
{
    auto p = Pushed<qortest::FakeSensePosition>();
    p->satelliteTime = 1700000000500LL;
    p->latitude = 48.5;
    p->longitude = 11.25;
    p->altitude = 510;
    p->course = 90;
    p->speed = 12.5;
    p->horizontalAccuracy = 4;
    p->verticalAccuracy = 6;
    p->speedAccuracy = 0.5;
    p->courseAccuracy = 2;
    const auto e = Converted<IPosition>(p);
    EXPECT_EQ(e->GetSatelliteTime(), 1700000000500L);
    EXPECT_EQ(e->GetLatitude(), 48.5);
    EXPECT_EQ(e->GetLongitude(), 11.25);
    EXPECT_EQ(e->GetAltitude(), 510.0);
    EXPECT_EQ(e->GetCourse(), 90.0);
    EXPECT_EQ(e->GetSpeed(), 12.5);
    EXPECT_EQ(e->GetHorizontalAccuracy(), 4.0);
    EXPECT_EQ(e->GetVerticalAccuracy(), 6.0);
    EXPECT_EQ(e->GetSpeedAccuracy(), 0.5);
    EXPECT_EQ(e->GetCourseAccuracy(), 2.0);
}

TEST_F(SenseConversions, OneEngineRecordPerKind)
{
    auto acceleration = Pushed<qortest::FakeSenseAcceleration>();
    acceleration->x = 1;
    acceleration->z = -3;
    acceleration->unit = 1;
    const auto a = Converted<IDeviceAcceleration>(acceleration);
    EXPECT_EQ(a->GetX(), 1.0);
    EXPECT_EQ(a->GetZ(), -3.0);
    EXPECT_EQ(a->GetUnit(), IDeviceAcceleration::UM_MetersPerSecondSquared);
    // The same public record is changed and converted again. The result follows the change, as
    // each conversion reads the record anew. The unit 5 does not exist and falls back to standard
    // gravity.
    acceleration->unit = 5;
    EXPECT_EQ(Converted<IDeviceAcceleration>(acceleration)->GetUnit(), IDeviceAcceleration::UM_StandardGravity);

    auto activity = Pushed<qortest::FakeSenseActivity>();
    // Type 8 is accepted on the way in and becomes flying, although an engine record of that type
    // reads 0 on the way out.
    activity->type = 8;
    activity->confidence = 3;
    const auto engineActivity = Converted<IActivity>(activity);
    EXPECT_EQ(engineActivity->GetActivityType(), pz::make_shared<Activity>(1L, AT_Flying, AC_ConfidenceHigh)->GetActivityType());
    EXPECT_EQ(engineActivity->GetActivityConfidence(), AC_ConfidenceHigh);
    activity->type = 9;
    activity->confidence = 4;
    // The expected record has timestamp 1 and the converted one 1700000000789, yet they count as
    // equal. This comparison is therefore about type and confidence, not about time.
    EXPECT_EQ(*Converted<Activity>(activity), Activity(1L, AT_Unknown, AC_ConfidenceUnknown));

    auto attitude = Pushed<qortest::FakeSenseAttitude>();
    attitude->roll = 10;
    attitude->pitch = 20;
    attitude->yaw = 30;
    attitude->rollNoise = 1;
    const auto engineAttitude = Converted<Attitude>(attitude);
    EXPECT_EQ(engineAttitude->GetRoll(), 10.0);
    EXPECT_EQ(engineAttitude->GetPitch(), 20.0);
    EXPECT_EQ(engineAttitude->GetYaw(), 30.0);
    EXPECT_EQ(engineAttitude->GetRollNoise(), 1.0);
    // The public attitude says nothing about provider type or accuracies. The engine record gets
    // the fixed value 255 and twice "unknown".
    EXPECT_EQ(engineAttitude->GetProviderType(), 255);
    EXPECT_EQ(engineAttitude->GetSensorAccuracy(), AC_Unknown);
    EXPECT_EQ(engineAttitude->GetEventAccuracy(), AC_Unknown);

    auto battery = Pushed<qortest::FakeSenseBattery>(1700000000999LL);
    // Level and voltage are wider in public than in the engine, where only a signed byte is kept:
    // 200 becomes 200 - 256 = -56, and the voltage 300 becomes 300 - 256 = 44.
    battery->level = 200;
    // Health 5 has no counterpart in the engine and becomes unknown, while its neighbour 6 is
    // cold.
    battery->health = 5;
    battery->state = 4;
    battery->plugged = 2;
    battery->voltage = 300;
    battery->temperature = -1;
    battery->lowNoticed = true;
    const auto engineBattery = Converted<IBatteryInformation>(battery);
    EXPECT_EQ(engineBattery->GetBatteryLevel(), -56);
    EXPECT_EQ(engineBattery->GetBatteryHealth(), BH_Unknown);
    EXPECT_EQ(engineBattery->GetBatteryState(), BS_Full);
    EXPECT_EQ(engineBattery->GetPluggedType(), PT_USB);
    EXPECT_EQ(engineBattery->GetVoltage(), 44);
    EXPECT_EQ(engineBattery->GetTemperature(), -1);
    EXPECT_TRUE(engineBattery->GetLowBatteryNoticed());
    battery->health = 6;
    EXPECT_EQ(Converted<IBatteryInformation>(battery)->GetBatteryHealth(), BH_Cold);

    auto compass = Pushed<qortest::FakeSenseCompass>();
    compass->heading = 271.5;
    compass->accuracy = 3;
    EXPECT_EQ(Converted<ICompass>(compass)->GetHeading(), 271.5);
    EXPECT_EQ(Converted<ICompass>(compass)->GetAccuracy(), AC_High);
    // One past the highest accuracy, which gives unknown rather than the nearest valid level.
    compass->accuracy = 4;
    EXPECT_EQ(Converted<ICompass>(compass)->GetAccuracy(), AC_Unknown);

    auto field = Pushed<qortest::FakeSenseMagneticField>();
    field->y = -7;
    EXPECT_EQ(Converted<IMagneticField>(field)->GetY(), -7.0);
    auto rate = Pushed<qortest::FakeSenseRotationRate>();
    rate->z = 0.25;
    EXPECT_EQ(Converted<IDeviceRotationRate>(rate)->GetZ(), 0.25);

    auto orientation = Pushed<qortest::FakeSenseOrientation>();
    orientation->orientation = 3;
    orientation->face = 2;
    EXPECT_EQ(Converted<IOrientation>(orientation)->GetDeviceOrientation(), OT_QuarterTurn);
    EXPECT_EQ(Converted<IOrientation>(orientation)->GetFaceType(), FT_Face2);
    // Both values lie one past their last valid number. Each falls back to its own "unknown".
    orientation->orientation = 5;
    orientation->face = 3;
    EXPECT_EQ(*Converted<Orientation>(orientation), Orientation(1L, FT_Unknown, OT_Unknown));

    auto temperature = Pushed<qortest::FakeSenseTemperature>();
    temperature->degrees = 50;
    // The public level contradicts the degrees on purpose. The engine works out its own level from
    // 50 degrees and ignores this one.
    temperature->level = 1;
    EXPECT_EQ(Converted<ITemperature>(temperature)->GetTemperatureLevel(), TL_Level3);

    auto mount = Pushed<qortest::FakeSenseMountInformation>();
    mount->mountedForCamera = true;
    const auto engineMount = Converted<IMountInformation>(mount);
    EXPECT_TRUE(engineMount->GetIsMountedForCameraUse());
    EXPECT_FALSE(engineMount->GetIsPortraitMode());
    // The converted record does not count as valid here, and BuildDataAdapter gives no adapter for
    // such a mount record.
    EXPECT_FALSE(engineMount->IsValid());
}

// 9, 12 and 14 are the public kinds that the list conversion drops too; -1 and 100 lie outside the
// enumeration. This direction gives an empty handle without logging, where BuildDataAdapter
// asserts.
TEST_F(SenseConversions, KindsWithoutEngineFormGiveNothing)
{
    for (const int kind : {9, 12, 14, -1, 100}) {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(DataAdapter::CreateESMImpl(std::make_shared<qortest::FakeSenseKind>(kind))) << kind;
        EXPECT_FALSE(DataAdapter::produce(std::make_shared<qortest::FakeSenseKind>(kind))) << kind;
        EXPECT_TRUE(log.lines().empty());
    }
    EXPECT_FALSE(DataAdapter::CreateESMImpl(nullptr));
    EXPECT_FALSE(DataAdapter::produce(nullptr));
}

// ---- Camera ----

std::shared_ptr<qortest::FakeSenseCamera> PushedCamera(const std::vector<unsigned char>& pixels, int format)
{
    // Describes a frame of 4 by 2 with a distinct value in each setting that the frame test reads
    // back.
    auto camera = Pushed<qortest::FakeSenseCamera>();
    camera->configuration.frameWidth = 4;
    camera->configuration.frameHeight = 2;
    camera->configuration.pixelFormat = qor::EImagePixelFormat(format);
    camera->configuration.frameRate = 30;
    camera->configuration.orientation = sense::IOrientation::EOrientationType(2);
    camera->configuration.exposure = 0.01;
    camera->configuration.iso = 400;
    camera->configuration.maximumIso = 3200;
    camera->configuration.horizontalFocalLength = 4.5f;
    // The record only points at the caller's bytes. The vector has to live as long as anything
    // reads the frame, which is why the tests keep it in a local variable.
    camera->bytes = pixels.data();
    camera->byteCount = pixels.size();
    return camera;
}

TEST_F(SenseConversions, CameraPixelFormats)
{
    const std::vector<unsigned char> pixels(12, 0x80);
    // Runs one past the last accepted format. 6 and 10 become 0, the others from 0 to 9 stay as
    // they are.
    for (int format = 0; format <= 10; ++format) {
        const auto frame = Converted<ICameraFrame>(PushedCamera(pixels, format));
        const int expected = format == 6 || format > 9 ? 0 : format;
        // The engine keeps the format with the image and not with the camera configuration, so
        // that is where it is looked up.
        EXPECT_EQ(int(frame->GetImage()->GetMetadata().pixelFormat), expected) << format;
        // And back: the engine frame's image format is the public configuration's.
        EXPECT_EQ(int(Built<sense::ICamera>(frame)->getCameraConfiguration()->pixelFormat), expected);
    }
}

TEST_F(SenseConversions, CameraFrameReadsTheApplicationsPixelsWhileItsImageLives)
{
    const std::vector<unsigned char> pixels(12, 0x80);
    auto camera = PushedCamera(pixels, 7);
    const auto frame = Converted<ICameraFrame>(camera);
    const ICameraFrame::TCameraConfiguration& c = frame->GetCameraConfiguration();
    EXPECT_EQ(c.frameWidth, 4);
    EXPECT_EQ(c.frameHeight, 2);
    EXPECT_EQ(c.frameRate, 30.0);
    // The public orientation 2 set by PushedCamera.
    EXPECT_EQ(c.orientation, OT_HalfTurn);
    EXPECT_EQ(c.exposure, 0.01);
    EXPECT_EQ(c.ISO, 400.0);
    EXPECT_EQ(c.maximumISO, 3200.0);
    EXPECT_EQ(c.horizontalFocalLength, 4.5f);
    const pz::shared_ptr<IImageData> image = frame->GetImage();
    EXPECT_EQ(image->GetMetadata().width, 4);
    EXPECT_EQ(image->GetMetadata().height, 2);
    const pz::shared_ptr<ISystemBuffer> buffer = image->GetBuffer();
    // The same address as the application's vector: the engine's buffer is a view and no copy was
    // made.
    EXPECT_EQ(buffer->GetBuffer().first, pixels.data());
    EXPECT_EQ(buffer->GetBuffer().second, 12u);
    EXPECT_EQ(buffer->GetDirectBuffer(), pixels.data());
    EXPECT_EQ(buffer->GetDirectBufferType(), esm::DBT_ProcessMemory);
    EXPECT_EQ(buffer->GetSize(), 12u);

    // Watches the public record without keeping it alive, so the checks below show who else does.
    std::weak_ptr<sense::ICamera> weak = camera;
    // Drops the test's own handle. The record survives because the engine image still holds it,
    // and with it the application's promise that the pixels stay readable.
    camera.reset();
    EXPECT_FALSE(weak.expired());
    // Releasing the buffer lets the public record go at once, although the handles on frame, image
    // and buffer all still exist. After this call the pixels may no longer be read through them.
    buffer->Release();
    EXPECT_TRUE(weak.expired());
}

// The public camera record doubles as a bitmap. Pixels, size and format come from the engine
// frame's image, the settings from its configuration.
TEST_F(SenseConversions, CameraAdapterIsABitmapOfTheFrame)
{
    const std::vector<unsigned char> pixels(12, 0x80);
    const auto frame = Converted<ICameraFrame>(PushedCamera(pixels, 8));
    const auto camera = Built<sense::ICamera>(frame);
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->getCameraConfiguration()->iso, 400.0);
    EXPECT_EQ(int(camera->getCameraConfiguration()->orientation), 2);
    // Still the first vector: the way into the engine and back out hands the address through both
    // times.
    EXPECT_EQ(camera->getBuffer().first, pixels.data());
    EXPECT_EQ(camera->getDirectBuffer(), pixels.data());
    EXPECT_EQ(int(camera->getDirectBufferType()), 1);
    EXPECT_EQ(int(camera->encoding()), 8);
    // An empty rectangle, as no part of the image has been singled out.
    EXPECT_EQ(camera->viewport(), qor::RectType<int>());
    EXPECT_EQ(camera->size().width, 4);
    EXPECT_EQ(camera->size().height, 2);
    EXPECT_EQ(camera->alignment(), 1);
    EXPECT_EQ(camera->begin(), pixels.data());

    // A frame without image: no bytes and format 0.
    const auto bare = Built<sense::ICamera>(pz::make_shared<CameraFrame>(5L, frame->GetCameraConfiguration(),
                                                                         pz::shared_ptr<IImageData>()));
    // Buffer, direct buffer and format all come from the image. Without one each has to answer an
    // empty value instead of reading through a null handle.
    EXPECT_EQ(bare->getBuffer().first, nullptr);
    EXPECT_EQ(bare->getBuffer().second, 0u);
    EXPECT_EQ(bare->getDirectBuffer(), nullptr);
    EXPECT_EQ(int(bare->getDirectBufferType()), 0);
    EXPECT_EQ(int(bare->encoding()), 0);
}

// ---- DataAdapter ----

TEST_F(SenseConversions, ProducedPositionAnswersAsTheConvertedRecord)
{
    auto position = Pushed<qortest::FakeSensePosition>();
    position->latitude = 52.5;
    // The adapter wraps the public record and holds the engine record converted from it. To the
    // engine it looks like a record of that kind.
    const pz::shared_ptr<DataAdapter> adapter = DataAdapter::produce(position);
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->GetType(), DT_Position);
    EXPECT_EQ(adapter->PublicRecord(), position);
    const DataPtr converted = adapter->GetPtr();
    // GetPtr leads to the converted record and not to the adapter, so code that keeps the pointer
    // works on the plain engine record.
    EXPECT_NE(converted.get(), static_cast<IData*>(adapter.get()));
    const pz::shared_ptr<IPosition> typed = adapter->CastPtr<IPosition>();
    ASSERT_TRUE(typed);
    // Compared as IData pointers, since the address of the position interface may differ from that
    // of its base. Both calls give one and the same record, not two conversions.
    EXPECT_EQ(static_cast<IData*>(typed.get()), converted.get());
    EXPECT_EQ(typed->GetLatitude(), 52.5);
    EXPECT_EQ(adapter->GetAcquisitionTimestamp(), 1700000000789L);
    // Set through the adapter and stored in the converted record, so the two never show different
    // times.
    adapter->SetRecordedTimestamp(1700000000900L);
    EXPECT_EQ(converted->GetRecordedTimestamp(), 1700000000900L);
    EXPECT_EQ(adapter->GetRecordedTimestamp(), 1700000000900L);

    // A recording stores the converted record: the same bytes as the record written alone.
    pz::BinMem viaAdapter, direct;
    adapter->Serialize(viaAdapter);
    converted->Serialize(direct);
    // Without this check two empty buffers would compare equal and prove nothing.
    ASSERT_GT(direct.GetSize(), 0);
    // Built with explicit lengths, because the bytes may contain zeros that would end a C string
    // early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(viaAdapter.GetBuffer()), size_t(viaAdapter.GetSize())),
              std::string(reinterpret_cast<const char*>(direct.GetBuffer()), size_t(direct.GetSize())));

    // Reading into the adapter fills the converted record; the reader keeps its decoders.
    Position read(1700000001000L, 0, LP_Provider2, 48.1, 11.6, 0, 0, 0, 0, 0, 0, 0, FQ_Unknown);
    pz::BinMem bytes;
    read.Serialize(bytes);
    // Writing has left the position at the end, so the stream is rewound before it is read.
    bytes.SeekStart();
    SharedDecoderFactory decoders;
    adapter->Deserialize(bytes, decoders.GetBaseDataDecoder(), decoders.GetInstanceDecoder(DT_Position));
    // The handle was taken before the reading and still sees the new latitude. The record is
    // filled in place and not exchanged for another.
    EXPECT_EQ(typed->GetLatitude(), 48.1);
    EXPECT_EQ(adapter->GetAcquisitionTimestamp(), 1700000001000L);
    // The whole record was consumed, so in a longer stream the next one would start at the right
    // place.
    EXPECT_EQ(bytes.Tell(), bytes.GetSize());
    // The decoders were only lent to the adapter. The factory still has them for the next record.
    EXPECT_TRUE(decoders.GetBaseDataDecoder());
    EXPECT_TRUE(decoders.GetInstanceDecoder(DT_Position));
}

TEST_F(SenseConversions, ToEsmGivesTheAdaptersPositionAndConvertsForeignOnes)
{
    const auto record = EnginePosition();
    for (const bool improved : {false, true}) {
        const pz::shared_ptr<IPosition> back = qor2esm::toEsm(qor2esm::toQor(record, improved));
        // The very same record comes back from both forms. An adapter already holds an engine
        // position, so nothing is converted and no value can be lost on the way.
        EXPECT_EQ(back.get(), record.get());
    }
    // A position that is not one of the engine's adapters. Here toEsm has to convert, by the same
    // rules as CreateESMImpl: the public provider 1 becomes the second engine provider.
    auto foreign = Pushed<qortest::FakeSensePosition>();
    foreign->latitude = 1.5;
    foreign->provider = 1;
    const pz::shared_ptr<IPosition> converted = qor2esm::toEsm(foreign);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->GetLatitude(), 1.5);
    EXPECT_EQ(converted->GetProvider(), LP_Provider2);
}

// ---- Improved position ----

pz::vector<DBReader::TLinkName> Names()
{
    // One name with a road code kind and one plain street name. UpdateRoadInfo has to part them:
    // "A1" goes to the street number and the road info list, "Main Street" to the street name.
    pz::vector<DBReader::TLinkName> names;
    DBReader::TLinkName name;
    name.m_strName = pz::StringW(u"A1");
    name.m_uiKind = 3;
    names.push_back(name);
    // The variable is reused for the second name. That is fine because push_back has stored a copy
    // of the first.
    name.m_strName = pz::StringW(u"Main Street");
    name.m_uiKind = 0;
    names.push_back(name);
    return names;
}

std::string Text(const qor::IString& text)
{
    const qorImpl::CString copy(text);
    return copy.ConvertToString(0, -1);
}

const qor::IIcon* DefaultIcon()
{
    // Compared by address: an image that holds this pointer has no icon of its own.
    return qor::ApiObject<qor::IIcon, true>::peek_default();
}

// An SDK that makes the road infos the improved position's list copies.
class SenseImprovedPosition : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        // The road infos need an SDK behind the global pointer. It is set after the platform is
        // up.
        qor::SDKPtr = &m_sdk;
    }
    void TearDown() override
    {
        // Runs while the global pointer is still set, so the clean-up steps can reach the SDK. The
        // pointer is cleared next, because m_sdk goes with the fixture and the pointer must not
        // outlive it.
        m_sdk.RunCleanups();
        qor::SDKPtr = nullptr;
        PlatformTest::TearDown();
    }
    qortest::InstructionRecordsSdk m_sdk;
};

TEST_F(SenseImprovedPosition, RoadInformationOfTheNavigation)
{
    pz::Time before;
    // Taken before and after the construction. The position's time has to lie between the two, as
    // the exact moment cannot be known.
    before.SetUniversalTime();
    const auto made = qor2esm::toQor(EnginePosition(), true);
    pz::Time after;
    after.SetUniversalTime();
    const auto position = std::dynamic_pointer_cast<qorImpl::IImprovedPositionAdapter>(made);
    ASSERT_TRUE(position);
    EXPECT_EQ(position->getType(), sense::ImprovedPosition);
    // The time of construction, not the record's satellite time.
    EXPECT_GE(position->getSatelliteTime(), before.GetLongTimeStamp());
    EXPECT_LE(position->getSatelliteTime(), after.GetLongTimeStamp());
    EXPECT_EQ(position->getLatitude(), 48.5);
    EXPECT_FALSE(position->hasRoadLocalization());
    // A new improved position has an empty road info list, not a null one, so callers can ask for
    // the count at once.
    EXPECT_EQ(position->getRoadInfo()->GetCount(), 0);

    // The speed limit of -5.0 is negative and reads back as 0.0. The modifier 33 passes unchanged.
    position->UpdateRoadInfo(Names(), "DEU", -5.0, 33);
    const qor::ApiRef<qor::AddressInfo> address = position->getRoadAddress();
    EXPECT_EQ(Text(address->GetFieldName(qor::AF_StreetNumber)), "A1");
    EXPECT_EQ(Text(address->GetFieldName(qor::AF_StreetName)), "Main Street");
    EXPECT_EQ(Text(address->GetFieldName(qor::AF_CountryCode)), "DEU");
    // Two names went in but only the road code "A1" makes an entry; the plain street name does
    // not.
    ASSERT_EQ(position->getRoadInfo()->GetCount(), 1);
    EXPECT_EQ(Text(position->getRoadInfo()->GetItem(0)->GetRoadName()), "A1");
    EXPECT_EQ(position->getRoadInfo()->GetItem(0)->GetShieldType(), qor::ERoadShieldType::Federal);
    EXPECT_EQ(position->getRoadSpeedLimit(), 0.0);
    EXPECT_EQ(position->getRoadModifier(), 33u);
    EXPECT_TRUE(position->hasRoadLocalization());

    // Road codes add up over calls.
    position->UpdateRoadInfo(Names(), "DEU", 27.5, 1);
    // The second call adds its road code to the first one's, even with the same name, while the
    // speed limit is replaced.
    EXPECT_EQ(position->getRoadInfo()->GetCount(), 2);
    EXPECT_EQ(position->getRoadSpeedLimit(), 27.5);

    position->ResetRoadInfo();
    EXPECT_FALSE(position->hasRoadLocalization());
    EXPECT_EQ(position->getRoadModifier(), 0u);
    EXPECT_EQ(position->getRoadSpeedLimit(), 0.0);
    EXPECT_EQ(Text(position->getRoadAddress()->GetFieldName(qor::AF_StreetName)), "");
    EXPECT_EQ(Text(position->getRoadAddress()->GetFieldName(qor::AF_CountryCode)), "");
    // The reset clears address, speed limit, modifier and the localization flag. The list keeps
    // both entries, so its count says nothing about whether a road is known at present.
    EXPECT_EQ(position->getRoadInfo()->GetCount(), 2);
}

TEST_F(SenseImprovedPosition, RoadImageIsANewIconOrTheDefault)
{
    const auto position = std::dynamic_pointer_cast<qorImpl::IImprovedPositionAdapter>(qor2esm::toQor(EnginePosition(), true));
    position->UpdateRoadInfo(Names(), "DEU", 0.0, 0);
    {
        // The details are the first request of their size.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(sizeof(qorImpl::CSignpostDetails)));
        // The icon's details cannot be allocated here. The call then sets the error -14 and
        // returns the default icon, so the caller still gets something to draw.
        const qor::RoadInfoImage refused = position->getRoadInfoImage();
        EXPECT_EQ(qor::TypedApiError<int>::apiError, -14);
        EXPECT_EQ(refused.operator->(), DefaultIcon());
    }
    // Cleared by hand, so that the 0 checked after the next call speaks for that call and not for
    // the failed one.
    qor::TypedApiError<int>::apiError = 0;
    const qor::RoadInfoImage image = position->getRoadInfoImage();
    EXPECT_EQ(qor::TypedApiError<int>::apiError, 0);
    // With memory available the result is an icon of its own, built from the road names given
    // above.
    EXPECT_NE(image.operator->(), DefaultIcon());
}

using SenseImprovedPositionWithoutSdk = qortest::PlatformTest;

// This fixture sets no SDK pointer. The position can still be made and updated, and the road image
// falls back to the default icon.
TEST_F(SenseImprovedPositionWithoutSdk, RoadImageIsTheDefaultIcon)
{
    const auto position = std::dynamic_pointer_cast<qorImpl::IImprovedPositionAdapter>(qor2esm::toQor(EnginePosition(), true));
    position->UpdateRoadInfo(Names(), "DEU", 0.0, 0);
    const qor::RoadInfoImage image = position->getRoadInfoImage();
    EXPECT_EQ(image.operator->(), DefaultIcon());
}

} // namespace SenseDataAdapters_test
} // namespace
