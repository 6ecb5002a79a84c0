// The map-matching driver: construction and wiring, configuration, the intake of raw fixes
// (repetition and jump tests, rebuilds, the handling of the match), route loading, the
// traffic-sign check, the listeners and the saved state.
#include <EventSource/MapMatching/MapDataHandler.h>
#include <EventSource/MapMatching/MapMatching.h>

#include "CandidateScene.h"

#include <GeographicLib/Geodesic.hpp>
#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace qortest {
namespace {

using esm::mm::MapMatching;
using esm::mm::MMInput;
using esm::mm::TLatLon;
namespace dt = esm::datatypes;

// The id with all bits set, which the driver's positions hold when they have no link.
constexpr uint64 kNoLink = ~uint64(0);
constexpr double kPi = 3.141592653589793;

using Bytes = std::vector<unsigned char>;

// The saved state as bytes. An empty result means that the driver has no in-car position to save.
Bytes Saved(const MapMatching& m)
{
    pz::BinMem out;
    m.SaveMMData(&out);
    return Bytes(out.GetBuffer(), out.GetBuffer() + out.GetSize());
}

// Builds the saved record by hand, so that the tests pin its layout: latitude in bytes 0 to 7,
// longitude in 8 to 15, link id in 16 to 23 and the direction code in byte 24, 25 bytes together.
// The angles are in radians and the numbers in the machine's own byte order.
Bytes Blob(double lat, double lon, uint64 link, unsigned char code)
{
    Bytes b(25);
    std::memcpy(&b[0], &lat, 8);
    std::memcpy(&b[8], &lon, 8);
    std::memcpy(&b[16], &link, 8);
    b[24] = code;
    return b;
}

// A good fix heading east at 10 m/s. The tests change single values of it, so that a refusal or a
// rebuild can be put down to the value changed. Positions and course are in radians.
MMInput Fix(double east, double north, float accuracy = 5.0f, double time = 0.0)
{
    MMInput in;
    in.m_time = time;
    in.m_pos = At(east, north);
    in.m_horizontalAccuracy = accuracy;
    in.m_speed = 10.0f;
    in.m_speedAccuracy = 1.0f;
    in.m_course = float(kPi / 2);
    in.m_courseAccuracy = 0.2f;
    in.m_provider = dt::LP_Provider1;
    in.m_fixQuality = dt::FQ_Quality3;
    return in;
}

// A candidate along the east line on `link`, its spline along (forward) or against the geometry.
esm::mm::Candidate EastCandidate(double from, double to, uint64 link, bool forward = true)
{
    esm::mm::Candidate c;
    std::vector<TScenePoint> pts = EastLine(from, to, 10.0, link);
    for (TScenePoint& p : pts)
        p.forward = forward;
    // The spline and the raw points are the same, and the candidate is marked smoothed with full
    // probability, so it can be used for matching as it stands.
    SetSpline(c, pts);
    SetRaw(c, pts);
    c.m_smoothed = true;
    c.m_probability = 1.0;
    return c;
}

// Writes its id into a log shared with the other recorders, which shows the order of the calls and
// not just their number. The log is held by a plain pointer and must outlive the recorder.
class Recorder : public esm::mm::IMapMatchListener {
public:
    Recorder(int id, std::vector<int>* log) : m_id(id), m_log(log) {}
    void OnNewData(pz::shared_ptr<dt::IData>) override { m_log->push_back(m_id); }
    int m_id;
    std::vector<int>* m_log;
};

class MapMatchingDriver : public CandidateSceneTest {
protected:
    void SetUp() override
    {
        CandidateSceneTest::SetUp();
        m_mm.reset(new MapMatching);
        m_mm->SetMapHandler(m_handler);
    }
    // The driver goes before the base fixture takes down the map handler given to it.
    void TearDown() override
    {
        m_mm.reset();
        CandidateSceneTest::TearDown();
    }
    // A car driver whose mode change has been taken in, mounted in the car.
    void Car()
    {
        // The default mode comes first and the mount information second; the assessed mode is then
        // checked, as the tests that follow rest on the driver really being in car mode.
        m_mm->SetDefTransportMode(dt::ETransportMode_Car);
        m_mm->PostMountInfo(true);
        ASSERT_EQ(m_mm->GetTransportMode(), dt::ETransportMode_Car);
    }

    std::unique_ptr<MapMatching> m_mm;
};

// Pins the state before the first fix, since the timing and restore tests below calculate from
// these values.
TEST_F(MapMatchingDriver, StartsFromTheInitialValuesAndWiresItsComponents)
{
    MapMatching& m = *m_mm;
    ASSERT_TRUE(m.m_lastPosition);
    EXPECT_FALSE(m.HasRawPos());
    EXPECT_FALSE(m.HasMatchPos());
    EXPECT_EQ(m.GetConfigMinPeriod(), 33000);
    // Both times start slightly before zero; the half-second adjustment, for instance, is first
    // due at 0.45 s.
    EXPECT_EQ(m.m_lastRebuildCheckTime, -0.05);
    EXPECT_EQ(m.m_lastAdjustTime, -0.05);
    for (const esm::mm::TLinkPosition* p : {&m.m_inCarPosition, &m.m_restoredPosition}) {
        EXPECT_FALSE(p->m_pos.CoordinatesValid());
        EXPECT_EQ(p->m_pos.m_linkId, kNoLink);
        EXPECT_TRUE(p->m_pos.m_forward);
        EXPECT_EQ(p->m_direction, 0);
    }
    ASSERT_TRUE(m.m_constants);
    // The constants have no name to ask for, so the car set is recognised by its minimum spline
    // length.
    EXPECT_EQ(m.m_constants->GetMinSplineLengthM(), esm::mm::CarMatchConstants().GetMinSplineLengthM());
    EXPECT_FALSE(m.m_computePath);
    EXPECT_FALSE(m.GetAlwaysPutOnRoute());
    EXPECT_FALSE(m.HasPlannedRoute());
    // The candidates and the lane flow point at the driver's own route and hold no copy, so
    // loading or unloading a route reaches them without a further call.
    EXPECT_EQ(m.m_candidates.m_plannedRoute, &m.m_plannedRoute);
    EXPECT_EQ(m.m_laneFlow.m_plannedRoute, &m.m_plannedRoute);

    // SetMapHandler has to hand the same handler to the components too; one left out would go on
    // working without a map.
    esm::mm::MapDataHandler* plain = m_handler.get();
    EXPECT_EQ(m.m_mapHandler.get(), plain);
    EXPECT_EQ(m.m_candidates.m_mapDataHandler, plain);
    EXPECT_EQ(m.m_bestPath.m_mapDataHandler, plain);
    EXPECT_EQ(m.m_airplaneMode.m_mapDataHandler, plain);
    EXPECT_EQ(m.m_laneFlow.m_mapDataHandler, plain);
    EXPECT_EQ(m.m_tunnel.m_mapDataHandler, plain);
    EXPECT_EQ(m.m_signValidator.m_mapDataHandler, plain);
}

// The period is kept in whole microseconds and the frequency is calculated back from it, so the
// two need not agree. 30 Hz gives 33333 and comes back as 30, while 80000 Hz gives 13 and comes
// back as 1000000 / 13 = 76923.
TEST_F(MapMatchingDriver, MinimumPeriodFollowsTheFrequency)
{
    // Zero and negative frequencies select the default of 33000. 1000000 Hz would be 1 microsecond
    // and is held at 5, which reads back as 200000 Hz.
    struct Case {
        int freq;
        int period;
        int freqBack;
    };
    // Periods round halves away from zero (80000 Hz: 12.5 µs) and never fall below 5 µs.
    const Case cases[] = {{0, 33000, 30},       {-4, 33000, 30},    {30, 33333, 30},   {10, 100000, 10},
                          {80000, 13, 76923},   {1000000, 5, 200000}, {INT_MAX, 5, 200000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freq);
        EXPECT_EQ(m_mm->SetConfigMaxFreq(c.freq), c.period);
        EXPECT_EQ(m_mm->GetConfigMinPeriod(), c.period);
        EXPECT_EQ(m_mm->GetConfigMaxFreq(), c.freqBack);
    }
}

// The values are held within the range when set: 2000 becomes 1000 and -3 becomes 0, while 25 lies
// inside and passes.
TEST_F(MapMatchingDriver, SnapDistancesPassThroughHeldInRange)
{
    int vehicle = 0, bike = 0;
    m_mm->GetSnapDist(vehicle, bike);
    EXPECT_EQ(vehicle, 50);
    EXPECT_EQ(bike, 10);
    m_mm->SetSnapDist(2000, -3);
    m_mm->GetSnapDist(vehicle, bike);
    EXPECT_EQ(vehicle, 1000);
    EXPECT_EQ(bike, 0);
    m_mm->SetSnapDist(INT_MAX, 25);
    m_mm->GetSnapDist(vehicle, bike);
    EXPECT_EQ(vehicle, 1000);
    EXPECT_EQ(bike, 25);
}

// The two ways to set the mode differ: SetConfig changes the default mode but leaves the match
// constants alone, whereas SetDefTransportMode also takes the constants of the new mode.
TEST_F(MapMatchingDriver, ConfigurationSetsFlagsAndModeButKeepsTheConstants)
{
    m_mm->m_candidates.m_candidates.push_back(EastCandidate(0, 100, 7));
    m_mm->SetConfig(30, dt::ETransportMode_Pedestrian, true, true, 500.0f, 80.0f);
    EXPECT_EQ(m_mm->GetConfigMinPeriod(), 33333);
    EXPECT_TRUE(m_mm->m_computePath);
    EXPECT_TRUE(m_mm->GetAlwaysPutOnRoute());
    EXPECT_EQ(m_mm->m_bestPath.m_minLength, 500.0f);
    EXPECT_EQ(m_mm->m_bestPath.m_minLength2, 80.0f);
    EXPECT_EQ(m_mm->GetDefTransportMode(), dt::ETransportMode_Pedestrian);
    EXPECT_EQ(m_mm->GetTransportMode(), dt::ETransportMode_Pedestrian);
    // The mode changed: the candidates were rebuilt (no map: none).
    EXPECT_TRUE(m_mm->m_candidates.m_candidates.empty());
    // Still the car's value, although the mode is now pedestrian.
    EXPECT_EQ(m_mm->m_constants->GetMinSplineLengthM(), esm::mm::CarMatchConstants().GetMinSplineLengthM());
}

// The candidate and the best path are placed by hand as markers. With no map a rebuild finds
// nothing, so an empty list shows that one has taken place.
TEST_F(MapMatchingDriver, ModeChangesRebuildOnlyWhenTheAssessedModeChanges)
{
    Car();
    m_mm->m_candidates.m_candidates.push_back(EastCandidate(0, 100, 7));
    // Starts from an empty best path, so that the spline seen later is the one set here.
    m_mm->m_bestPath = esm::mm::BestPathCandidate();
    SetSpline(m_mm->m_bestPath, EastLine(0, 100, 10, 7));

    // No change: nothing rebuilt, nothing cleared.
    m_mm->UpdateTransportMode();
    m_mm->PostActivity(dt::AT_Unknown, dt::AC_ConfidenceUnknown);
    EXPECT_EQ(m_mm->m_candidates.m_candidates.size(), 1u);
    EXPECT_TRUE(m_mm->m_bestPath.HasSpline());

    // A new default mode takes its constants and, changing the assessed mode, rebuilds.
    m_mm->SetDefTransportMode(dt::ETransportMode_Bike);
    EXPECT_EQ(m_mm->GetTransportMode(), dt::ETransportMode_Bike);
    EXPECT_EQ(m_mm->m_constants->GetMinSplineLengthM(), esm::mm::BikeMatchConstants().GetMinSplineLengthM());
    EXPECT_TRUE(m_mm->m_candidates.m_candidates.empty());
    EXPECT_FALSE(m_mm->m_bestPath.HasSpline());
}

// The same default mode again leaves the candidates; with the map left on the truck network it
// switches the map back, which rebuilds the candidates but keeps the best path, the assessed mode
// being the same.
TEST_F(MapMatchingDriver, DefaultModeRebuildsAfterAMapFilterChangeKeepingTheBestPath)
{
    for (bool truckMap : {false, true}) {
        SCOPED_TRACE(truckMap);
        Car();
        m_mm->m_candidates.m_candidates.assign(1, EastCandidate(0, 100, 7));
        m_mm->m_bestPath = esm::mm::BestPathCandidate();
        SetSpline(m_mm->m_bestPath, EastLine(0, 100, 10, 7));
        if (truckMap) {
            // Changes the handler directly, which the driver is not told of; it finds out when the
            // default mode is set again.
            ASSERT_TRUE(m_handler->SetDBTransportMode(dt::ETransportMode_Truck));
        }
        m_mm->SetDefTransportMode(dt::ETransportMode_Car);
        EXPECT_EQ(m_mm->GetTransportMode(), dt::ETransportMode_Car);
        // A single candidate alone would not prove that it is the old one, so its spline must also
        // still have the 11 points from 0 to 100 m.
        const bool kept = m_mm->m_candidates.m_candidates.size() == 1 &&
                          m_mm->m_candidates.m_candidates.front().m_spline.size() == EastLine(0, 100, 10, 7).size();
        EXPECT_EQ(kept, !truckMap);
        EXPECT_TRUE(m_mm->m_bestPath.HasSpline());
    }
}

// With a route's spline the best path is given up, but only once a fix was matched: before
// that the accepted fix leaves it alone.
TEST_F(MapMatchingDriver, BestPathIsUpdatedOnlyWithAValidMatch)
{
    for (bool matched : {false, true}) {
        SCOPED_TRACE(matched);
        MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(dt::ETransportMode_Car);
        // Two points are enough to count as a route spline here.
        m.m_plannedRoute.m_spline.push_back(AtEx(0, 0, 3));
        m.m_plannedRoute.m_spline.push_back(AtEx(100, 0, 3));
        SetSpline(m.m_bestPath, EastLine(0, 100, 10, 7));
        SetRaw(m.m_bestPath, EastLine(0, 100, 10, 7));
        // A candidate near the fix: its jump rebuilds nothing.
        m.m_candidates.m_candidates.assign(1, EastCandidate(0, 100, 7));
        if (matched) {
            // A valid matched point is the one difference between the two runs.
            m.m_match.m_matchedPoint = AtEx(10, 0, 7);
        }
        ASSERT_TRUE(m.AcceptNewRawPos(Fix(12, 1)));
        EXPECT_EQ(m.m_bestPath.m_rawPoints.empty(), matched);
    }
}

// The raw fix, the matched reference and the route foot have different places and the courses 1, 2
// and 3, so the result tells which source was used. The speed is taken from the raw fix in each
// case.
TEST_F(MapMatchingDriver, SmoothingSampleFollowsTheSnapDecision)
{
    m_mm->m_raw.From(At(0, 5), 5.0f, 0.0f, 7.0f, 1.0f, 1.0f, 0.2f, dt::FQ_Quality3, dt::LP_Provider1);
    m_mm->m_match.m_refPos = At(0, 0);
    m_mm->m_match.m_refCourse = 2.0f;
    m_mm->m_plannedRoute.m_spline.push_back(AtEx(1, 1, 3));
    m_mm->m_plannedRoute.m_spline.push_back(AtEx(2, 1, 3));
    m_mm->m_plannedRoute.m_footpoint = AtEx(1, 1, 3);
    m_mm->m_plannedRoute.m_footCourse = 3.0f;

    struct Case {
        bool snap;
        dt::ELocationProvider provider;
        bool alwaysOnRoute;
        TLatLon pos;
        float course;
    };
    // In order: without snapping the raw fix is used even with the always-on-route setting; a
    // simulated fix is not snapped either; a snapped fix goes to the matched reference; and with
    // the setting on it goes to the route's foot point.
    const Case cases[] = {
        {false, dt::LP_Provider1, true, At(0, 5), 1.0f},
        {true, dt::LP_Provider5, true, At(0, 5), 1.0f},
        {true, dt::LP_Provider1, false, At(0, 0), 2.0f},
        {true, dt::LP_Provider1, true, At(1, 1), 3.0f},
    };
    for (const Case& c : cases) {
        m_mm->m_vehicleMode.m_matchToLink = c.snap;
        m_mm->m_raw.m_provider = c.provider;
        m_mm->SetAlwaysPutOnRoute(c.alwaysOnRoute);
        const esm::mm::SmoothingData s = m_mm->GetSmoothingData();
        EXPECT_LT(s.m_pos.DistanceTo(c.pos), 0.01f);
        EXPECT_EQ(s.m_course, c.course);
        EXPECT_EQ(s.m_speed, 7.0f);
    }
}

// A fix is a repetition when it lies too near to the last one, and how near depends on the
// accuracy. At 0.02 m or better even the same place counts as new. At 0.04 m and at 30 m the
// border lies between 19 and 21 mm, so a poor accuracy does not widen it further.
TEST_F(MapMatchingDriver, RepetitionThresholdFollowsTheAccuracy)
{
    struct Case {
        double northM;
        float accuracy;
        bool accepted;
    };
    const Case cases[] = {
        {0.0, 0.03f, false}, {0.0, 0.02f, true},    {0.0, 0.01f, true},   {0.019, 0.04f, false},
        {0.021, 0.04f, true}, {0.019, 30.0f, false}, {0.021, 30.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.northM);
        SCOPED_TRACE(c.accuracy);
        MapMatching m;
        m.SetMapHandler(m_handler);
        // Gives the new driver a last position to compare with, without sending a first fix.
        m.m_match.m_lastRawPos = At(0, 0);
        EXPECT_EQ(m.AcceptNewRawPos(Fix(0, c.northM, c.accuracy)), c.accepted);
        // A refused repetition is still stored.
        EXPECT_TRUE(m.HasRawPos());
    }
}

// The null position has a tolerance: 0.000001 rad is about 6 m from 0/0 and still counts as null.
// Unlike a repetition, such a fix is not even stored.
TEST_F(MapMatchingDriver, NullFixIsRefusedWithNothingChanged)
{
    MMInput in = Fix(0, 0);
    in.m_pos = TLatLon(0.000001, -0.000001);
    EXPECT_FALSE(m_mm->AcceptNewRawPos(in));
    EXPECT_FALSE(m_mm->HasRawPos());
    EXPECT_FALSE(m_mm->m_smoother.HasSmoothPos());
}

// Inside a tunnel the accepted position comes from the extrapolation and not from the fix handed
// in, which is put at (80, 30) to be told apart from the extrapolated (40, 0) and the previous (0,
// 0).
TEST_F(MapMatchingDriver, ExtrapolationInTheTunnelStandsForTheFix)
{
    struct Case {
        const char* what;
        bool valid;
        dt::ELocationProvider previousProvider;
        TLatLon expected;
    };
    const Case cases[] = {
        {"extrapolated position taken", true, dt::LP_Provider1, At(40, 0)},
        {"failed extrapolation keeps the previous fix", false, dt::LP_Provider1, At(0, 0)},
        {"after a simulated fix the input is taken", true, dt::LP_Provider5, At(80, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(dt::ETransportMode_Car);
        m.m_raw.From(At(0, 0), 5.0f, 0.0f, 10.0f, 1.0f, 1.0f, 0.2f, dt::FQ_Quality3, c.previousProvider);
        m.m_raw.m_updateTime = 2.0;
        // Places the driver inside a tunnel entered at 0.5 s, with the extrapolation allowed until
        // 100 s. The current state has the time of the fix, so there is no time left to move it
        // on.
        m.m_tunnel.m_entryTime = 0.5;
        m.m_tunnel.m_extrapolateUntil = 100.0;
        m.m_tunnel.m_current.m_time = 2.0;
        m.m_tunnel.m_current.m_lat = At(40, 0).m_lat;
        m.m_tunnel.m_current.m_lon = At(40, 0).m_lon;
        m.m_tunnel.m_current.m_course = 1.25;
        m.m_tunnel.m_current.m_valid = c.valid;
        MMInput in = Fix(80, 30, 8.0f, 2.0);
        in.m_provider = dt::LP_Provider2;
        m.AcceptNewRawPos(in);
        EXPECT_LT(m.m_raw.m_pos.DistanceTo(c.expected), 0.01f);
        // The replaced fix is a mixture: the position accuracy comes from the previous fix (5 m
        // and not the 8 m of the input) and the course from the extrapolation. The course accuracy
        // of FLT_MAX marks that course as not measured.
        if (c.valid && c.previousProvider != dt::LP_Provider5) {
            EXPECT_EQ(m.m_raw.m_horizontalAccuracy, 5.0f);
            EXPECT_EQ(m.m_raw.m_speedAccuracy, 30.0f);
            EXPECT_EQ(m.m_raw.m_course, 1.25f);
            EXPECT_EQ(m.m_raw.m_courseAccuracy, FLT_MAX);
            EXPECT_EQ(m.m_raw.m_fixQuality, dt::FQ_Quality2);
            EXPECT_EQ(m.m_raw.m_provider, dt::LP_Provider2);
        }
    }
}

// A fix of quality 1 reaches the extrapolation as 250 m off, which the tunnel ignores as GPS time;
// a better one of the same accuracy counts.
TEST_F(MapMatchingDriver, ExtrapolationTakesAQualityOneFixAs250MetresOff)
{
    for (dt::EFixQuality quality : {dt::FQ_Quality1, dt::FQ_Quality3}) {
        SCOPED_TRACE(int(quality));
        MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(dt::ETransportMode_Car);
        m.m_raw.From(At(0, 0), 5.0f, 0.0f, 10.0f, 1.0f, 1.0f, 0.2f, dt::FQ_Quality3, dt::LP_Provider1);
        // The extrapolation stands at 59 s and the fix at 60 s. This one second is what a good fix
        // adds to the GPS time, while a fix of quality 1 leaves it at 0.
        m.m_raw.m_updateTime = 60.0;
        m.m_tunnel.m_entryTime = 0.5;
        m.m_tunnel.m_extrapolateUntil = 100.0;
        m.m_tunnel.m_current.m_time = 59.0;
        m.m_tunnel.m_current.m_valid = true;
        MMInput in = Fix(80, 30, 8.0f, 60.0);
        in.m_fixQuality = quality;
        m.AcceptNewRawPos(in);
        EXPECT_EQ(m.m_tunnel.m_gpsTime, quality == dt::FQ_Quality1 ? 0.0f : 1.0f);
    }
}

// The airplane detection's verdict on the accepted fix reaches the vehicle mode.
TEST_F(MapMatchingDriver, AirplaneModeIsPassedOnToTheVehicleMode)
{
    // Either sign is enough: 6000 m of altitude at 10 m/s, or 90 m/s at 100 m of altitude.
    struct Case {
        float altitude, speed;
        bool airplane;
    };
    const Case cases[] = {{100.0f, 10.0f, false}, {6000.0f, 10.0f, true}, {100.0f, 90.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.altitude);
        SCOPED_TRACE(c.speed);
        MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(dt::ETransportMode_Car);
        // The fix times are stamped by the output step.
        m.m_raw.m_time = 1.0;
        MMInput in = Fix(0, 0, 5.0f, 1.0);
        in.m_altitude = c.altitude;
        in.m_speed = c.speed;
        ASSERT_TRUE(m.AcceptNewRawPos(in));
        EXPECT_EQ(m.m_airplaneMode.GetIsAirplane(), c.airplane);
        EXPECT_EQ(m.m_vehicleMode.m_airplaneMode, c.airplane);
    }
}

// For a pedestrian the measured course accuracy is replaced by FLT_MAX, so the course carries no
// weight; bike, car and truck keep their 0.2 rad.
TEST_F(MapMatchingDriver, CourseAccuracyIsDroppedOutsideVehicles)
{
    struct Case {
        dt::ETransportMode mode;
        bool kept;
    };
    const Case cases[] = {{dt::ETransportMode_Pedestrian, false},
                          {dt::ETransportMode_Bike, true},
                          {dt::ETransportMode_Car, true},
                          {dt::ETransportMode_Truck, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(c.mode);
        ASSERT_TRUE(m.AcceptNewRawPos(Fix(0, 0)));
        EXPECT_EQ(m.m_raw.m_courseAccuracy, c.kept ? 0.2f : FLT_MAX);
        // The first fix starts the smoother there.
        EXPECT_LT(m.m_smoother.m_pos.DistanceTo(At(0, 0)), 0.01f);
    }
}

// Both runs jump by about 150 m from the last raw position. What decides is whether a candidate
// lies near the new place: with one underneath, the list and the best path stay; at 40 m from it
// both are given up.
TEST_F(MapMatchingDriver, JumpRebuildsOnlyWithoutANearCandidate)
{
    for (bool nearCandidate : {true, false}) {
        SCOPED_TRACE(nearCandidate);
        MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(dt::ETransportMode_Car);
        ASSERT_TRUE(m.AcceptNewRawPos(Fix(0, 0)));
        // The output step would normally set these times and the last raw position. Setting the
        // check time to the fix time keeps the lost-match check from being due, so that the jump
        // alone can cause a rebuild.
        m.m_match.m_lastRawPos = m.m_raw.m_pos;
        m.m_raw.m_updateTime = 0.0;
        m.m_lastRebuildCheckTime = m.m_raw.m_time;
        m.m_candidates.m_candidates.clear();
        m.m_candidates.m_candidates.push_back(EastCandidate(100, 200, 7, true));
        SetSpline(m.m_bestPath, EastLine(0, 150, 10, 7));
        // Matched on the candidate's link: the update keeps the list rather than matching afresh.
        m.m_match.m_linkId = 7;
        // 150 m east, on the candidate or 40 m north of it.
        ASSERT_TRUE(m.AcceptNewRawPos(Fix(150, nearCandidate ? 0.0 : 40.0)));
        EXPECT_EQ(!m.m_candidates.m_candidates.empty(), nearCandidate);
        EXPECT_EQ(m.m_bestPath.HasSpline(), nearCandidate);
    }
}

TEST_F(MapMatchingDriver, LostMatchIsCheckedAtMostOncePerSecond)
{
    // Measured from the last check at 0.5 s: 1.2 s is 0.7 s later and too soon, 1.5 s is exactly
    // one second and due. A time before the last check, as after a clock set back, is due as well;
    // otherwise the check would wait until the time had caught up.
    struct Case {
        double fixTime;
        bool rebuilt;
    };
    // The last check at 0.5 s of fix time; no matched link, so a due check finds the match lost.
    const Case cases[] = {{1.2, false}, {1.5, true}, {-0.5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixTime);
        MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(dt::ETransportMode_Car);
        m.m_raw.From(At(0, 0), 5.0f, 0.0f, 10.0f, 1.0f, float(kPi / 2), 0.2f, dt::FQ_Quality3, dt::LP_Provider1);
        // The check goes by this time of the stored raw state and not by the 2.0 s of the fix
        // handed in.
        m.m_raw.m_time = c.fixTime;
        m.m_raw.m_updateTime = 2.0;
        m.m_lastRebuildCheckTime = 0.5;
        m.m_candidates.m_candidates.push_back(EastCandidate(0, 100, 7));
        ASSERT_TRUE(m.AcceptNewRawPos(Fix(5, 0, 5.0f, 2.0)));
        // Without a matched link the update matches afresh either way (the handler has no map):
        // the check's own time tells whether it ran.
        EXPECT_TRUE(m.m_candidates.m_candidates.empty());
        EXPECT_EQ(m.m_lastRebuildCheckTime, c.rebuilt ? c.fixTime : 0.5);
    }
}

// Code -3 stands for off the route. While it is reported, a new segment is taken in but not shown,
// until ResetRoutePendingState makes it visible.
TEST_F(MapMatchingDriver, EmptyListOffTheRouteStaysPendingUntilReset)
{
    Car();
    ASSERT_TRUE(m_mm->LoadRouteObject(RouteObjectBuilder().East({11, 12, 13}).Route()));
    ASSERT_TRUE(m_mm->HasPlannedRoute());
    // 200 m north of the route, with no candidate in the list to match.
    m_mm->m_raw.From(At(50, 200), 5.0f, 0.0f, 10.0f, 1.0f, 1.0f, 0.2f, dt::FQ_Quality3, dt::LP_Provider1);
    const float scoreBefore = m_mm->m_vehicleMode.m_matchScore;
    m_mm->HandleNewRawPos();
    EXPECT_EQ(m_mm->m_match.m_routeSegment, -3);
    EXPECT_EQ(m_mm->m_match.m_reportedRouteLink, -3);
    // The match score worsens (grows).
    EXPECT_GT(m_mm->m_vehicleMode.m_matchScore, scoreBefore);
    EXPECT_FALSE(m_mm->HasMatchPos());
    // The in-car position: the raw fix without a link.
    EXPECT_EQ(Saved(*m_mm), Blob(At(50, 200).m_lat, At(50, 200).m_lon, kNoLink, 0));

    m_mm->m_match.SetSegmentIndexPUp(2);
    EXPECT_EQ(m_mm->m_match.m_reportedRouteLink, -3);
    m_mm->ResetRoutePendingState();
    EXPECT_EQ(m_mm->m_match.m_reportedRouteLink, 2);
    // With the segment itself still off the route there is nothing to show, so the reset reports
    // -5, the code for no route position.
    m_mm->m_match.m_routeSegment = -3;
    m_mm->ResetRoutePendingState();
    EXPECT_EQ(m_mm->m_match.m_reportedRouteLink, -5);
}

// The fix lies 3 m north of the candidate. The match moves it onto the line at (60, 0), while the
// saved record keeps the raw place together with the matched link and its direction: 1 for
// forward, 2 for backward.
TEST_F(MapMatchingDriver, HandledFixMatchesTheBestCandidateAndSavesItsDirection)
{
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        Car();
        // Leaves the hand-made candidate as the one to choose.
        m_mm->m_candidates.m_candidates.clear();
        m_mm->m_candidates.m_candidates.push_back(EastCandidate(0, 200, 7, forward));
        m_mm->m_raw.From(At(60, 3), 5.0f, 0.0f, 10.0f, 1.0f, float(kPi / 2), 0.2f, dt::FQ_Quality3,
                         dt::LP_Provider1);
        m_mm->HandleNewRawPos();
        ASSERT_TRUE(m_mm->HasMatchPos());
        EXPECT_EQ(m_mm->m_match.m_matchedPoint.m_linkId, 7u);
        EXPECT_EQ(m_mm->m_match.m_matchedPoint.m_forward, forward);
        EXPECT_LT(m_mm->m_match.m_matchedPoint.DistanceTo(At(60, 0)), 1.0f);
        EXPECT_LT(m_mm->m_match.m_refPos.DistanceTo(At(60, 0)), 1.0f);
        const unsigned char code = forward ? 1 : 2;
        EXPECT_EQ(Saved(*m_mm), Blob(At(60, 3).m_lat, At(60, 3).m_lon, 7, code));
        // The restored position is updated along with the in-car position, so it does not wait for
        // a save and a load.
        EXPECT_EQ(m_mm->m_restoredPosition.m_direction, code);
        EXPECT_EQ(m_mm->m_restoredPosition.m_pos.m_linkId, 7u);
        // The second direction needs a driver without the match of the first.
        m_mm.reset(new MapMatching);
        m_mm->SetMapHandler(m_handler);
    }
}

// Matching works in these cases too, as the first check shows; just the in-car position is left
// out. It needs both the car mode and the mount.
TEST_F(MapMatchingDriver, NoInCarPositionWithoutMountOrOutsideCars)
{
    struct Case {
        dt::ETransportMode mode;
        bool mounted;
    };
    for (const Case& c : {Case{dt::ETransportMode_Car, false}, Case{dt::ETransportMode_Pedestrian, true},
                          Case{dt::ETransportMode_Bike, true}}) {
        MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(c.mode);
        m.PostMountInfo(c.mounted);
        m.m_candidates.m_candidates.push_back(EastCandidate(0, 200, 7));
        m.m_raw.From(At(60, 3), 5.0f, 0.0f, 10.0f, 1.0f, 1.5f, 0.2f, dt::FQ_Quality3, dt::LP_Provider1);
        m.HandleNewRawPos();
        EXPECT_TRUE(m.HasMatchPos());
        EXPECT_TRUE(Saved(m).empty());
    }
}

TEST_F(MapMatchingDriver, AdjustmentsRunAtMostEveryHalfSecond)
{
    Car();
    m_mm->m_candidates.m_candidates.push_back(EastCandidate(0, 400, 7));
    // The time since the last adjustment counts: 0.3 + 0.05 = 0.35 s is too short and 0.45 + 0.05
    // = 0.5 s is enough. After that 0.9 - 0.45 = 0.45 s is too short and 1.0 - 0.45 = 0.55 s is
    // enough. A step that is too soon must leave the time alone, or frequent fixes would put the
    // adjustment off for good.
    struct Step {
        double updateTime;
        double adjustedAt;
    };
    // From -0.05: 0.3 is too soon, 0.45 is due; then 0.9 too soon and 1.0 due.
    const Step steps[] = {{0.3, -0.05}, {0.45, 0.45}, {0.9, 0.45}, {1.0, 1.0}};
    double east = 10.0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.updateTime);
        m_mm->m_raw.From(At(east, 2), 5.0f, 0.0f, 10.0f, 1.0f, float(kPi / 2), 0.2f, dt::FQ_Quality3,
                         dt::LP_Provider1);
        m_mm->m_raw.m_updateTime = s.updateTime;
        m_mm->HandleNewRawPos();
        EXPECT_EQ(m_mm->m_lastAdjustTime, s.adjustedAt);
        // Moves on by 10 m, so that the next fix is not the same place again.
        east += 10.0;
    }
}

// Loading puts the match on the first link of the route at segment 0, sets the adjustment time
// back to its start and takes the constants of the route's own mode.
TEST_F(MapMatchingDriver, SameRouteLoadsOnceAndUnloadRestoresTheCarSet)
{
    pz::shared_ptr<dt::RouteObjectImpl> route = RouteObjectBuilder().East({11, 12, 13}).Route();
    route->SetTransportMode(dt::ETransportMode_Pedestrian);
    m_mm->SetDefTransportMode(dt::ETransportMode_Pedestrian);
    ASSERT_TRUE(m_mm->LoadRouteObject(route));
    EXPECT_EQ(m_mm->m_match.m_linkId, 11u);
    EXPECT_EQ(m_mm->m_match.m_routeSegment, 0);
    EXPECT_EQ(m_mm->m_lastAdjustTime, -0.05);
    EXPECT_EQ(m_mm->m_vehicleMode.m_routeTransportMode, dt::ETransportMode_Pedestrian);
    EXPECT_EQ(m_mm->m_constants->GetOffRoutePenalty(), esm::mm::PedestrianMatchConstants().GetOffRoutePenalty());

    // The same links in a new object describe the same route: nothing changes.
    m_mm->m_match.m_linkId = 99;
    // Values that loading would overwrite with 11 and 0; finding them unchanged proves that the
    // second call did nothing.
    m_mm->m_match.m_routeSegment = 1;
    pz::shared_ptr<dt::RouteObjectImpl> again = RouteObjectBuilder().East({11, 12, 13}).Route();
    // False means here that nothing was loaded because the route is already there. The next test
    // has the same result for a route that was refused, so a caller has to ask HasPlannedRoute to
    // tell them apart.
    EXPECT_FALSE(m_mm->LoadRouteObject(again));
    EXPECT_FALSE(m_mm->LoadRouteObject(route));
    EXPECT_EQ(m_mm->m_match.m_linkId, 99u);
    EXPECT_EQ(m_mm->m_match.m_routeSegment, 1);
    // The driver keeps the object it was given first and does not swap it for the equal one.
    EXPECT_EQ(m_mm->m_plannedRoute.m_route.get(), route.get());

    // Unloaded with a pedestrian default: the car set stays until the mode is set again.
    m_mm->UnloadRoute();
    EXPECT_FALSE(m_mm->HasPlannedRoute());
    // Segment -5 is the code for no route.
    EXPECT_EQ(m_mm->m_match.m_routeSegment, -5);
    EXPECT_EQ(m_mm->m_vehicleMode.m_routeTransportMode, dt::ETransportMode_Unknown);
    EXPECT_EQ(m_mm->m_constants->GetOffRoutePenalty(), esm::mm::CarMatchConstants().GetOffRoutePenalty());
    m_mm->SetDefTransportMode(dt::ETransportMode_Pedestrian);
    EXPECT_EQ(m_mm->m_constants->GetOffRoutePenalty(), esm::mm::PedestrianMatchConstants().GetOffRoutePenalty());
}

// A route that cannot be used does not leave the old one in place: the old route is already given
// up when the new one fails, and the car constants are back.
TEST_F(MapMatchingDriver, RefusedRouteUnloadsTheLoadedOne)
{
    ASSERT_TRUE(m_mm->LoadRouteObject(RouteObjectBuilder().East({11, 12}).Route()));
    // An entry with a single point cannot make a spline.
    pz::shared_ptr<dt::RouteObjectImpl> broken = RouteObjectBuilder().Entry(21, {{0.0, 0.0}}).Route();
    EXPECT_FALSE(m_mm->LoadRouteObject(broken));
    EXPECT_FALSE(m_mm->HasPlannedRoute());
    EXPECT_EQ(m_mm->m_constants->GetOffRoutePenalty(), esm::mm::CarMatchConstants().GetOffRoutePenalty());
}

// Leaving the route clears the segment to -5 but keeps -3 in the reported link, so that a reader
// still learns why the route is gone after it was unloaded.
TEST_F(MapMatchingDriver, OffTheRouteUnloadsItAndKeepsTheCodeReported)
{
    ASSERT_TRUE(m_mm->LoadRouteObject(RouteObjectBuilder().East({11, 12, 13}).Route()));
    m_mm->m_raw.From(At(50, 1), 5.0f, 0.0f, 10.0f, 1.0f, float(kPi / 2), 0.2f, dt::FQ_Quality3, dt::LP_Provider1);
    m_mm->m_match.m_matchedPoint = AtEx(50, 0, 11);
    // Without a route spline the route candidate finds the match off the route.
    m_mm->m_plannedRoute.m_spline.clear();
    m_mm->UpdateMatchInfo();
    EXPECT_FALSE(m_mm->HasPlannedRoute());
    EXPECT_EQ(m_mm->m_match.m_routeSegment, -5);
    EXPECT_EQ(m_mm->m_match.m_reportedRouteLink, -3);
    EXPECT_EQ(m_mm->m_lastAdjustTime, -0.05);
}

// The last argument makes link 7 a tunnel. The first case meets all the conditions, and each of
// the others breaks one of them, so that each condition is shown to be needed.
TEST_F(MapMatchingDriver, TunnelEntryNeedsATrustedFixASplineAndNoSimulator)
{
    AddLink(7, 3, 0, 0, true);
    struct Case {
        const char* what;
        dt::ELocationProvider provider;
        int trust;
        bool spline;
        uint64 link;
        bool entered;
    };
    // A trust level of 1 is enough and 0 is not. The cases without a spline or a link have level
    // 2, so that trust cannot be what stops them.
    const Case cases[] = {
        {"trusted on the tunnel", dt::LP_Provider1, 1, true, 7, true},
        {"simulated", dt::LP_Provider5, 1, true, 7, false},
        {"untrusted", dt::LP_Provider1, 0, true, 7, false},
        {"no spline candidate", dt::LP_Provider1, 2, false, 7, false},
        {"no matched link", dt::LP_Provider1, 2, true, kNoLink, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapMatching m;
        m.SetMapHandler(m_handler);
        m.SetDefTransportMode(dt::ETransportMode_Car);
        m.m_raw.From(At(5, 1), 5.0f, 0.0f, 10.0f, 1.0f, float(kPi / 2), 0.2f, dt::FQ_Quality3, c.provider);
        m.m_raw.m_trustLevel = c.trust;
        m.m_raw.m_updateTime = 3.0;
        m.m_match.m_matchedPoint = AtEx(5, 0, c.link);
        m.m_candidates.m_candidates.push_back(EastCandidate(0, 100, 7));
        // A second candidate that is not on the tunnel link; it is dropped on entry, as the last
        // check shows.
        m.m_candidates.m_candidates.push_back(EastCandidate(0, 100, 8));
        if (!c.spline) {
            for (esm::mm::Candidate& cand : m.m_candidates.m_candidates)
                cand.m_spline.resize(1);
        }
        m.UpdateTunnelInfo();
        EXPECT_EQ(!m.m_tunnel.m_path.empty(), c.entered);
        // Just after the entry, at the update time of 3.0 s, the list is narrowed to one
        // candidate; without an entry both stay.
        EXPECT_EQ(m.m_candidates.m_candidates.size(), m.m_tunnel.HasJustEnteredTunnel(3.0) ? 1u : 2u);
    }
}

// Drives east along a planned route of ten 100 m entries at 10 m/s with seeded noise of 3 m, at
// 1 and 10 fixes a second; the raw state's timing stands in for the output step after each fix.
TEST_F(MapMatchingDriver, RouteDriveProgressesAndUnloadsAtTheDestination)
{
    const std::vector<unsigned long> ids = {31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
    for (int rate : {1, 10}) {
        SCOPED_TRACE(rate);
        m_mm.reset(new MapMatching);
        m_mm->SetMapHandler(m_handler);
        Car();
        ASSERT_TRUE(m_mm->LoadRouteObject(RouteObjectBuilder().East(ids).Route()));
        // Seeded anew for each rate, so that a failure can be repeated.
        std::mt19937 rng(14);
        std::normal_distribution<double> noise(0.0, 3.0);
        // Below the valid indices, so the first reported one passes.
        int last = -100;
        bool unloaded = false;
        std::string trace;
        // 1000 m at 10 m/s take 100 s; the 10 s after that are spent standing at the end, which
        // gives the driver time to notice the arrival.
        for (int i = 0; i <= 110 * rate && !unloaded; ++i) {
            const double t = 1.0 + double(i) / rate;
            const double east = std::min(10.0 * i / rate, 1000.0);
            MMInput in = Fix(east + noise(rng), noise(rng), 4.0f, t);
            in.m_speed = east < 1000.0 ? 10.0f : 0.0f;
            m_mm->PostData(in);
            // Has to come after the fix, as in a real run: the tests of the next fix compare with
            // the times stamped here.
            m_mm->m_raw.UpdateTimestamp(t, m_mm->GetConfigMinPeriod() / 1e6, true);
            const int reported = m_mm->m_match.m_reportedRouteLink;
            // Negative values are codes and not places on the route, so they are left out of the
            // check that the drive does not go backwards.
            if (reported >= 0) {
                EXPECT_GE(reported, last) << "at " << t << " s";
                last = reported;
            }
            // One entry a second at either rate, which keeps the trace readable when a check
            // fails.
            if (i % rate == 0)
                trace += std::to_string(reported) + " ";
            unloaded = !m_mm->HasPlannedRoute();
        }
        SCOPED_TRACE(trace);
        // 9 is the last of the ten entries. After the arrival the reported link is -1, which tells
        // it apart from the -3 of a route that was left.
        EXPECT_EQ(last, 9);
        EXPECT_TRUE(unloaded);
        EXPECT_EQ(m_mm->m_match.m_reportedRouteLink, -1);
        EXPECT_EQ(m_mm->m_match.m_routeSegment, -5);
    }
}

// The sign's place is given in degrees here, with the distances ahead and to the side in metres.
// Comparisons with a value that is not a number are false, so the range test must be written to
// refuse what is not inside, not to look for what is outside.
TEST_F(MapMatchingDriver, TrafficSignOutsideItsRangesIsRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double dnan = std::numeric_limits<double>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        TLatLon pos;
        float ahead;
        float side;
    };
    const Case cases[] = {
        {"null position", TLatLon(0.0, 0.0), 10.0f, 0.0f},
        {"latitude beyond the pole", TLatLon(91.0, 8.0), 10.0f, 0.0f},
        {"longitude beyond 180", TLatLon(50.0, 181.0), 10.0f, 0.0f},
        {"behind", TLatLon(50.0, 8.0), -0.001f, 0.0f},
        {"too far ahead", TLatLon(50.0, 8.0), 60.0f, 0.0f},
        {"too far right", TLatLon(50.0, 8.0), 10.0f, 51.0f},
        {"too far left", TLatLon(50.0, 8.0), 10.0f, -51.0f},
        {"latitude not a number", TLatLon(dnan, 8.0), 10.0f, 0.0f},
        {"longitude not a number", TLatLon(50.0, dnan), 10.0f, 0.0f},
        {"ahead not a number", TLatLon(50.0, 8.0), nan, 0.0f},
        {"side not a number", TLatLon(50.0, 8.0), 10.0f, nan},
        {"side infinite", TLatLon(50.0, 8.0), 10.0f, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // They start as true, so that the checks below prove a refused call writes false into them
        // and does not just leave them alone.
        bool a = true, b = true, r = true;
        EXPECT_FALSE(m_mm->CheckTrafficSign(esm::mm::ETSRid(50), false, c.pos, c.ahead, c.side, a, b, r, {}));
        EXPECT_FALSE(a);
        EXPECT_FALSE(b);
        EXPECT_FALSE(r);
        // The validator was not asked.
        EXPECT_EQ(m_mm->m_signValidator.m_pendingSign, esm::mm::ETSRid_None);
    }
    bool a = false, b = false, r = false;
    // Exactly on both limits, 50 m ahead and 50 m to the left, the sign is still accepted and
    // reaches the validator.
    m_mm->CheckTrafficSign(esm::mm::ETSRid(50), false, TLatLon(50.0, 8.0), 50.0f, -50.0f, a, b, r, {});
    EXPECT_EQ(m_mm->m_signValidator.m_pendingSign, esm::mm::ETSRid(50));
}

// The expected place is calculated independently by the geodesic library: 30 m ahead and 10 m to
// the side are a distance of 31.62 m at 18.43 degrees to the right of the course. The four courses
// would uncover a swapped axis or a wrong sign.
TEST_F(MapMatchingDriver, TrafficSignLandsAheadAndToTheRightOfTheCourse)
{
    // Flattening 0 makes this a sphere with the radius the driver's own distances use.
    const GeographicLib::Geodesic sphere(6371010.0, 0.0);
    const double ahead = 30.0, side = 10.0;
    for (double courseDeg : {0.0, 90.0, 180.0, 270.0}) {
        SCOPED_TRACE(courseDeg);
        m_mm->m_raw.m_course = float(courseDeg * kPi / 180.0);
        bool a = false, b = false, r = false;
        m_mm->CheckTrafficSign(esm::mm::ETSRid(50), false, TLatLon(50.0, 8.0), float(ahead), float(side), a, b, r,
                               {});
        // The validator holds radians; the library works in degrees.
        const TLatLon got = m_mm->m_signValidator.m_signPos.toDeg();
        double lat2 = 0.0, lon2 = 0.0;
        sphere.Direct(50.0, 8.0, courseDeg + std::atan2(side, ahead) * 180.0 / kPi, std::hypot(ahead, side), lat2,
                      lon2);
        double apart = 0.0;
        sphere.Inverse(got.m_lat, got.m_lon, lat2, lon2, apart);
        EXPECT_LT(apart, 0.01);
    }
    // At course 0 on the equator: ahead north, side east, both over the radius.
    m_mm->m_raw.m_course = 0.0f;
    bool a = false, b = false, r = false;
    m_mm->CheckTrafficSign(esm::mm::ETSRid(50), false, TLatLon(0.0, 8.0), float(ahead), float(side), a, b, r, {});
    // An angle is the arc over the radius. On the equator the longitude needs no cosine of the
    // latitude, so both parts can be written down directly.
    const TLatLon partPos(ahead / 6371010.0, 8.0 * kPi / 180.0 + side / 6371010.0);
    EXPECT_LT(m_mm->m_signValidator.m_signPos.DistanceTo(partPos), 0.001f);
}

TEST_F(MapMatchingDriver, ListenersAreWeakUniqueAndCalledInOrder)
{
    std::vector<int> log;
    auto first = pz::make_shared<Recorder>(1, &log);
    auto second = pz::make_shared<Recorder>(2, &log);
    auto third = pz::make_shared<Recorder>(3, &log);
    EXPECT_TRUE(m_mm->AddListener(first));
    EXPECT_FALSE(m_mm->AddListener(first));
    EXPECT_TRUE(m_mm->AddListener(second));
    EXPECT_TRUE(m_mm->AddListener(third));
    // Was not added, so there is nothing to remove and the result is false.
    Recorder stranger(9, &log);
    EXPECT_FALSE(m_mm->RemoveListener(&stranger));

    m_mm->NotifyListeners(pz::make_shared<dt::Position>());
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));

    // A listener that is gone is skipped and keeps its entry; removal keeps the others' order.
    log.clear();
    // This was the last strong reference: the driver holds its listeners weakly and does not keep
    // them alive.
    second.reset();
    m_mm->NotifyListeners(pz::make_shared<dt::Position>());
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    // The third entry is the expired one; notifying skips it without taking it out.
    EXPECT_EQ(m_mm->m_listeners.size(), 3u);
    EXPECT_TRUE(m_mm->RemoveListener(first.get()));
    EXPECT_FALSE(m_mm->RemoveListener(first.get()));
    log.clear();
    m_mm->NotifyListeners(pz::make_shared<dt::Position>());
    EXPECT_EQ(log, (std::vector<int>{3}));
    EXPECT_TRUE(m_mm->AddListener(first));
    log.clear();
    m_mm->NotifyListeners(pz::make_shared<dt::Position>());
    // A listener that was removed and added again goes to the end of the order.
    EXPECT_EQ(log, (std::vector<int>{3, 1}));
}

// Reads a record made by hand, so that a change of the layout shows even if saving and loading
// were changed alike.
TEST_F(MapMatchingDriver, SavedStateReadsBackFieldByField)
{
    EXPECT_TRUE(Saved(*m_mm).empty());
    const Bytes blob = Blob(0.87, 0.14, 123456789012345ull, 2);
    pz::BinMem in(const_cast<unsigned char*>(blob.data()), 25, false);
    m_mm->LoadMMData(&in);
    // The whole record of 25 bytes is used up, so data stored behind it would be read from the
    // right place.
    EXPECT_EQ(in.Tell(), 25);
    EXPECT_EQ(m_mm->m_restoredPosition.m_pos.m_lat, 0.87);
    EXPECT_EQ(m_mm->m_restoredPosition.m_pos.m_lon, 0.14);
    EXPECT_EQ(m_mm->m_restoredPosition.m_pos.m_linkId, 123456789012345ull);
    EXPECT_EQ(m_mm->m_restoredPosition.m_direction, 2);
    // Restoring does not make an in-car position.
    EXPECT_TRUE(Saved(*m_mm).empty());

    // Cut short: what came is taken, the rest stays.
    MapMatching fresh;
    const Bytes cut = Blob(0.5, 0.25, 77, 1);
    // 12 bytes hold the whole latitude and half of the longitude. The latitude is taken over,
    // while the link and the direction, which were not reached, keep their initial values.
    pz::BinMem shortIn(const_cast<unsigned char*>(cut.data()), 12, false);
    fresh.LoadMMData(&shortIn);
    EXPECT_EQ(fresh.m_restoredPosition.m_pos.m_lat, 0.5);
    EXPECT_EQ(fresh.m_restoredPosition.m_pos.m_linkId, kNoLink);
    EXPECT_EQ(fresh.m_restoredPosition.m_direction, 0);
}

} // namespace
} // namespace qortest
