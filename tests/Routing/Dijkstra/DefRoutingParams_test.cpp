/*
 * Pins the numbers of the default routing parameters and the life of the one object that holds
 * them. The value tests read it through an interface reference kept by a fixture, comparing
 * scalars, tables and per-profile records with literals written out here. The later tests drop the
 * fixture's hold, so that the next ask has to build the object again, and they count or refuse
 * heap requests while it does. Order matters there: the last owner must let go before an ask, or
 * the live object comes back and the heap is not touched.
 */
#include <Routing/Dijkstra/DefRoutingParams.h>

#include <Platform/Alloc/MemMgr.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace DefRoutingParams_test {

using TRestriction = IRoutingParameters::TRestriction;

// Keeps one owner of the shared defaults for the length of a test. Tests about building the object
// must first reset this pointer, because an ask made while it is held returns the same object.
class DefRoutingParamsTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        // The platform comes up first because building the defaults draws on its heap.
        PlatformTest::SetUp();
        m_pParams = CDefRoutingParams::Shared();
        // A fatal failure in SetUp makes gtest skip the test body, so P() is not reached with an
        // empty pointer.
        ASSERT_TRUE(m_pParams);
    }
    void TearDown() override
    {
        // Released before the base class tears the platform down, since the object's memory lies
        // on the platform heap. Resetting an already empty pointer does nothing, so tests that let
        // go themselves need no special care.
        m_pParams.reset();
        PlatformTest::TearDown();
    }
    // Dereferences without a check: a test that has reset m_pParams must refill it before calling
    // this. References obtained from the result die with the object, so they must not be kept
    // across a reset.
    const IRoutingParameters& P() const { return *m_pParams; }
    pz::shared_ptr<CDefRoutingParams> m_pParams;
};

// Copies into a standard vector so that one EXPECT_EQ compares length, order and values, and gtest
// prints both lists on failure.
std::vector<float> Values(const pz::vector<float>& v)
{
    return std::vector<float>(v.begin(), v.end());
}

TEST_F(DefRoutingParamsTest, PenaltiesByKindAndCostUnit)
{
    struct Case {
        uint32 kind;
        uint32 shortest, fastest;
    };
    // The expected amounts do not follow the numeric order of the kinds: in both units 4 costs the
    // most, then 1, then 2. The flag true selects the first amount, so kind 2 gives 15000 with
    // true and 1800 with false.
    for (const Case& c : {Case{4, 100000, 7200}, Case{2, 15000, 1800}, Case{1, 20000, 2700}}) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(P().GetPenaltyForEnteringRestrictedLinks(true, TRestriction(c.kind)), c.shortest);
        EXPECT_EQ(P().GetPenaltyForEnteringRestrictedLinks(false, TRestriction(c.kind)), c.fastest);
    }
    // The four results differ, so swapped flags are noticed: (true, false) gives 200 while (false,
    // true) gives 50.
    EXPECT_EQ(P().GetPenaltyForEnteringNoThroughTrafficLinks(true, true), 800u);
    EXPECT_EQ(P().GetPenaltyForEnteringNoThroughTrafficLinks(false, true), 50u);
    EXPECT_EQ(P().GetPenaltyForEnteringNoThroughTrafficLinks(true, false), 200u);
    EXPECT_EQ(P().GetPenaltyForEnteringNoThroughTrafficLinks(false, false), 20u);
    EXPECT_EQ(P().GetPenaltyForEnteringFerryLinks(), 900u);
    EXPECT_EQ(P().GetAstarFastestSpeed(), 120u);
    EXPECT_EQ(P().GetFallbackExtendedSearchMultiplier(), 2.0f);
}

TEST_F(DefRoutingParamsTest, ImpossibleKindAssertsAtItsPlaceAndAnswersAllOnes)
{
    // As bit patterns, 3 is 1 and 2 together and 5 is 4 and 1 together. Neither is resolved to one
    // of its parts; they are answered like 0 and 8, which contain none of the accepted bits.
    for (uint32 kind : {3u, 0u, 5u, 8u}) {
        SCOPED_TRACE(kind);
        // Created anew for each kind, so the count below covers just the two calls of this round,
        // one per cost unit.
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(P().GetPenaltyForEnteringRestrictedLinks(false, TRestriction(kind)), 0xFFFFFFFFu);
        EXPECT_EQ(P().GetPenaltyForEnteringRestrictedLinks(true, TRestriction(kind)), 0xFFFFFFFFu);
        const std::vector<std::string> lines = qortest::AssertionLines(log, true);
        ASSERT_EQ(lines.size(), 2u);
        for (const std::string& line : lines) {
            // The expected text contains the header's line number. Adding or removing lines above
            // that assertion in DefRoutingParams.h means changing 171 here as well.
            EXPECT_NE(line.find("|false|DefRoutingParams.h:171"), std::string::npos) << line;
            EXPECT_NE(line.find("GetPenaltyForEnteringRestrictedLinks"), std::string::npos) << line;
        }
    }
    // The possible kinds report nothing.
    qortest::ScopedCaptureLog log;
    for (uint32 kind : {1u, 2u, 4u})
        P().GetPenaltyForEnteringRestrictedLinks(false, TRestriction(kind));
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

TEST_F(DefRoutingParamsTest, BikeProfilesByIdAndCityForUnknownIds)
{
    struct Case {
        unsigned id;
        uint32 speed;
        float mass;
        std::vector<float> surfaces;
        uint32 tuning;
        float lane, laneMinor, class0, class1, class3;
    };
    const Case road{0, 25, 18.0f, {1, 1, 0.9f, 0.6f, 0, 0, 0, 0}, 400, 0.95f, 0.9f, 0.75f, 0.7f, 0.5f};
    const Case cross{1, 20, 22.0f, {1, 1, 1, 0.8f, 0.7f, 0.5f, 0, 0}, 200, 0.95f, 0.9f, 0.75f, 0.7f, 0.5f};
    const Case city{2, 19, 25.0f, {1, 1, 1, 0.8f, 0.5f, 0, 0, 0}, 60, 0.95f, 0.9f, 0.75f, 0.7f, 0.5f};
    // The other three profiles share their last five factors; this one has its own set. Its class3
    // factor of 1.6 is also the one factor in these rows above 1.
    const Case mountain{3, 16, 27.0f, {1, 1, 1, 1, 0.9f, 0.8f, 0.7f, 0}, 120, 0.7f, 0.6f, 0.5f, 0.4f, 1.6f};
    std::vector<Case> cases = {road, cross, city, mountain};
    // 4 is the first id past the known ones and 0xFFFFFFFF the largest. The expected row is the
    // city row with just the id replaced, so the id in a failure trace is the one that was asked
    // for.
    for (unsigned unknown : {4u, 100u, 0xFFFFFFFFu}) {
        Case c = city;
        c.id = unknown;
        cases.push_back(c);
    }
    // Nine values, one more than the surface factors, and the same for all four profiles. The two
    // tables therefore cannot be checked against one shared length.
    const std::vector<float> rolling = {0.003f, 0.003f, 0.0043f, 0.0043f, 0.0079f, 0.0079f, 0.0117f, 0.0285f, 0.0285f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const IRoutingParameters::TBikeProfileParams& p = P().GetBikeProfileParams(c.id);
        EXPECT_EQ(p.m_defaultSpeedKmh, c.speed);
        EXPECT_EQ(p.m_bikeMassKg, c.mass);
        EXPECT_EQ(Values(p.m_surfaceSpeedFactors), c.surfaces);
        EXPECT_EQ(Values(p.m_rollingResistance), rolling);
        EXPECT_EQ(p.m_onlineTuningValue, c.tuning);
        EXPECT_EQ(p.m_laneFactor, c.lane);
        EXPECT_EQ(p.m_laneMinorFactor, c.laneMinor);
        EXPECT_EQ(p.m_class0Factor, c.class0);
        EXPECT_EQ(p.m_class1Factor, c.class1);
        EXPECT_EQ(p.m_class3Factor, c.class3);
    }
    // The same object every time: references stay valid for the object's life.
    EXPECT_EQ(&P().GetBikeProfileParams(0xFFFFFFFF), &P().GetBikeProfileParams(2));
}

TEST_F(DefRoutingParamsTest, ClimbRowsInOrderForEveryMode)
{
    // Each row is minimum length in metres, minimum grade in percent, category. Order is part of
    // the contract, because the first matching row decides: a climb of 6000 m at 9 % fails the
    // first four rows and takes {5000, 8, 1}, though {5000, 5, 2} further down would accept it
    // too.
    const std::vector<std::vector<uint32>> rows = {
        {15000, 8, 0}, {20000, 3, 0}, {5000, 12, 0}, {10000, 6, 1}, {5000, 8, 1},
        {3000, 14, 1}, {10000, 3, 2}, {5000, 5, 2},  {1000, 14, 2}, {4000, 4, 3},
        {3000, 6, 3},  {2000, 8, 3},  {1000, 12, 3}, {4000, 3, 4},  {2000, 6, 4},
    };
    struct Case {
        const char* mode;
        // A reference into the parameter object, valid here because the fixture holds that object
        // throughout the loop.
        const IRoutingParameters::TClimbCategParams& climb;
        float minVariation;
    };
    // The modes share rows, window and minimum grade; the minimum variation is what sets them
    // apart.
    for (const Case& c : {Case{"car", P().GetCarParams().m_climb, 10.0f}, Case{"bicycle", P().GetBikeParams().m_climb, 8.0f},
                          Case{"pedestrian", P().GetPedestrianParams().m_climb, 5.0f}}) {
        SCOPED_TRACE(c.mode);
        std::vector<std::vector<uint32>> got;
        for (const auto& r : c.climb.m_criteria)
            got.push_back({r.m_minLengthM, r.m_minGradePercent, r.m_category});
        EXPECT_EQ(got, rows);
        EXPECT_EQ(c.climb.m_windowLengthM, 500u);
        EXPECT_EQ(c.climb.m_minGradePercent, 3u);
        EXPECT_EQ(c.climb.m_minVariation, c.minVariation);
    }
}

TEST_F(DefRoutingParamsTest, GradeTablesOfBicycleAndPedestrian)
{
    const IRoutingParameters::TBikeParams& bike = P().GetBikeParams();
    // The three bicycle tables have 16 entries each and line up by index. Index 6 is the level
    // road: slope 0, speed factor 1, hill penalty 0.05. The penalty reaches 0 one step earlier, at
    // -1.5 %.
    EXPECT_EQ(Values(bike.m_slopes),
              (std::vector<float>{-10, -8, -6.5f, -5, -3, -1.5f, 0, 1.5f, 3, 5, 6.5f, 8, 10, 11.5f, 13, 15}));
    EXPECT_EQ(Values(bike.m_slopeSpeedFactors), (std::vector<float>{2.5f, 2.25f, 2, 1.7f, 1.4f, 1.2f, 1, 0.95f, 0.85f,
                                                                     0.75f, 0.65f, 0.55f, 0.5f, 0.45f, 0.4f, 0.3f}));
    EXPECT_EQ(Values(bike.m_slopeHillPenalties), (std::vector<float>{1, 0.5f, 0.1f, 0.05f, 0.025f, 0, 0.05f, 0.1f,
                                                                      0.15f, 0.3f, 0.6f, 1.2f, 2.5f, 5, 7.5f, 10}));
    const IRoutingParameters::TPedestrianParams& walk = P().GetPedestrianParams();
    EXPECT_EQ(Values(walk.m_slopes), (std::vector<float>{-173, -119, -84, -58, -47, -36, -27, -18, -9, -5, 0, 2, 9, 18,
                                                          27, 36, 47, 58, 84, 119}));
    // Lines up with the 20 slopes above. The highest factor, 1.2, belongs to -5 % at index 9;
    // level ground at index 10 has 1.
    EXPECT_EQ(Values(walk.m_slopeSpeedFactors),
              (std::vector<float>{0.0034f, 0.0222f, 0.0758f, 0.1877f, 0.276f, 0.4055f, 0.5556f, 0.7613f, 1.0432f, 1.2f,
                                  1, 0.94f, 0.7352f, 0.5365f, 0.3915f, 0.2857f, 0.1944f, 0.1323f, 0.0533f, 0.0156f}));
    // The pedestrian grades are the tangents of 5..60 degrees downhill and 5..50 uphill, with -5,
    // 0 and 2 % between.
    const int degrees[] = {60, 50, 40, 30, 25, 20, 15, 10, 5};
    for (int i = 0; i < 9; ++i) {
        const double pct = 100.0 * std::tan(degrees[i] * 3.14159265358979323846 / 180.0);
        // The table holds whole percents, so the tolerance has to cover rounding: 20 degrees is
        // 36.4 % against a stored 36, the widest gap in the list.
        EXPECT_NEAR(-walk.m_slopes[size_t(i)], pct, 0.6) << degrees[i];
        // Uphill entries mirror the downhill ones from the far end: 50 degrees (i = 1) is index 19
        // and 5 degrees (i = 8) is index 12. For i = 0 the index would be 20, one past the end,
        // and there is no 60 degree climb in the table.
        if (i > 0) {
            EXPECT_NEAR(walk.m_slopes[size_t(20 - i)], pct, 0.6) << degrees[i];
        }
    }
}

TEST_F(DefRoutingParamsTest, ScalarRecords)
{
    // Flattens a record into a list so that one comparison covers it. The expected lists below
    // depend on this field order, and a failure names a position rather than a field.
    const auto limits = [](const IRoutingParameters::TAlternativeLimits& l) {
        return std::vector<uint32>{l.m_maxPlateauCostSec, l.m_maxUniqueLengthM, l.m_maxCostIncreaseSec,
                                   l.m_fastestCostDiffSec, l.m_shortestCostDiffM, l.m_maxRouteLengthKm};
    };
    const auto dist = [](const IRoutingParameters::TMaxDistConstraint& d) {
        return std::vector<uint32>{d.m_maxWaypointDistM, d.m_maxWaypointDistDraftM};
    };
    const IRoutingParameters::TCarParams& car = P().GetCarParams();
    EXPECT_EQ(car.m_defaultSpeedKmh, 70u);
    EXPECT_EQ(limits(car.m_altLimits), (std::vector<uint32>{10800, 300000, 5400, 300, 5000, 500}));
    EXPECT_EQ(dist(car.m_maxDist), (std::vector<uint32>{0, 0}));

    const IRoutingParameters::TBikeParams& bike = P().GetBikeParams();
    EXPECT_EQ((std::vector<float>{bike.m_pushSpeedFactor, bike.m_footwayFactor, bike.m_class2WalkFactor,
                                  bike.m_class4Factor, bike.m_defaultRiderMassKg, bike.m_dragCoefficient}),
              (std::vector<float>{0.5f, 0.5f, 1.0f, 0.55f, 80.0f, 1.15f}));
    EXPECT_EQ((std::vector<uint32>{bike.m_fastRoadSpeedKmh, bike.m_astarSpeedKmh, bike.m_astarErrorPercent}),
              (std::vector<uint32>{55, 15, 10}));
    EXPECT_EQ(limits(bike.m_altLimits), (std::vector<uint32>{3600, 50000, 2700, 120, 1000, 80}));
    // 0x7FFFFFFF is the largest signed 32-bit value. Bicycle and pedestrian have it as their first
    // distance, while car and PT have 0 for both.
    EXPECT_EQ(dist(bike.m_maxDist), (std::vector<uint32>{0x7FFFFFFF, 40000}));

    const IRoutingParameters::TEBikeParams& e = P().GetEBikeParams();
    EXPECT_EQ((std::vector<float>{e.m_auxPowerDayW, e.m_auxPowerNightW, e.m_motorEfficiency, e.m_drivetrainEfficiency,
                                  e.m_type1EnergyReduction}),
              (std::vector<float>{2.0f, 6.0f, 0.45f, 0.98f, 0.1f}));

    const IRoutingParameters::TPedestrianParams& walk = P().GetPedestrianParams();
    EXPECT_EQ(walk.m_defaultSpeedKmh, 5u);
    EXPECT_EQ(walk.m_stairsFactor, 0.5f);
    EXPECT_EQ(walk.m_roadWalkFactor, 0.75f);
    EXPECT_EQ(walk.m_astarErrorPercent, 10u);
    EXPECT_EQ(limits(walk.m_altLimits), (std::vector<uint32>{1800, 15000, 1200, 120, 500, 50}));
    EXPECT_EQ(dist(walk.m_maxDist), (std::vector<uint32>{0x7FFFFFFF, 20000}));
    EXPECT_EQ(dist(P().GetPTParams().m_maxDist), (std::vector<uint32>{0, 0}));

    const IRoutingParameters::TTrackParams& t = P().GetTrackParams();
    // Fifteen fields in one list: when inserting one, put its expected value at the same position
    // below, or the later values are compared with the wrong fields.
    EXPECT_EQ((std::vector<uint32>{t.m_aroundPathRadius, t.m_aroundPathAngle, t.m_aroundPathLimit, t.m_mergeDistance,
                                   t.m_trimDistance, t.m_splitGeometryA, t.m_splitGeometryB, t.m_splitGeometryC,
                                   t.m_favLinkA, t.m_favLinkB, t.m_favLinkC, t.m_favLinkD, t.m_onlineTrackValue,
                                   t.m_splitLengthA, t.m_splitLengthB}),
              (std::vector<uint32>{20, 45, 25, 25, 2100, 20, 60, 2000, 160, 60, 30, 1, 100, 40, 50}));
    EXPECT_EQ(t.m_aroundPathFactor, 0.5f);
    EXPECT_FALSE(t.m_trackFlag);

    const IRoutingParameters::TEnvironmentParams& env = P().GetEnvParams();
    EXPECT_EQ((std::vector<float>{env.m_gravity, env.m_seaLevelPressurePa, env.m_gasConstant, env.m_frontalAreaM2,
                                  env.m_defaultTemperatureC}),
              (std::vector<float>{9.80665f, 101325.0f, 287.058f, 0.55f, 20.0f}));
    const IRoutingParameters::TAlternativeThresholds& th = P().GetAlternativeThresholds();
    EXPECT_EQ((std::vector<uint32>{th.m_plateauCostPercent, th.m_uniqueLengthPercent, th.m_plateauKeepPercent,
                                   th.m_costIncreasePercent}),
              (std::vector<uint32>{25, 30, 70, 25}));
}

TEST_F(DefRoutingParamsTest, ProfileCopyAllocatesExactlyTheSourceCounts)
{
    // A copy of the record, so the changes below do not reach the shared defaults.
    IRoutingParameters::TBikeProfileParams source = P().GetBikeProfileParams(3);
    // Room to spare in the source: a copy that took the capacity over would show it.
    source.m_surfaceSpeedFactors.reserve(64);
    // Makes ten values out of nine, which forces the vector to grow and should leave it with more
    // room than it uses.
    source.m_rollingResistance.push_back(0.5f);
    // Without spare room in the source, the exact capacities expected below would prove nothing
    // about how the copy is sized.
    ASSERT_GT(source.m_surfaceSpeedFactors.capacity(), source.m_surfaceSpeedFactors.size());
    ASSERT_GT(source.m_rollingResistance.capacity(), source.m_rollingResistance.size());

    const IRoutingParameters::TBikeProfileParams copy(source);
    EXPECT_EQ(copy.m_surfaceSpeedFactors.capacity(), 8u);
    EXPECT_EQ(copy.m_rollingResistance.capacity(), 10u);
    EXPECT_EQ(Values(copy.m_surfaceSpeedFactors), Values(source.m_surfaceSpeedFactors));
    EXPECT_EQ(Values(copy.m_rollingResistance), Values(source.m_rollingResistance));
    // Different storage shows a deep copy: the copy stays valid when the source is changed or
    // destroyed.
    EXPECT_NE(copy.m_surfaceSpeedFactors.data(), source.m_surfaceSpeedFactors.data());
    EXPECT_EQ(copy.m_defaultSpeedKmh, 16u);
    EXPECT_EQ(copy.m_bikeMassKg, 27.0f);
    EXPECT_EQ(copy.m_onlineTuningValue, 120u);
    EXPECT_EQ(copy.m_class3Factor, 1.6f);

    // A move takes the vectors over without copying them.
    const float* storage = source.m_rollingResistance.data();
    // The storage address was saved beforehand because the source's vectors are given up here. The
    // same address afterwards shows that the elements stayed where they were.
    const IRoutingParameters::TBikeProfileParams moved(std::move(source));
    EXPECT_EQ(moved.m_rollingResistance.data(), storage);
    EXPECT_EQ(moved.m_rollingResistance.size(), 10u);
}

TEST_F(DefRoutingParamsTest, SharedWhileKeptAndMadeAnewAfterwards)
{
    {
        // While one user keeps it, the others get that object and nothing is allocated.
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        pz::shared_ptr<CDefRoutingParams> second = CDefRoutingParams::Shared();
        EXPECT_EQ(second.get(), m_pParams.get());
        // Covers the ask in this scope: handing out a live object must take a further reference
        // and request no memory.
        EXPECT_EQ(counting.Requests(), 0u);
    }
    // The second owner went with the scope above, so this drops the last reference and destroys
    // the object.
    m_pParams.reset();
    {
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        m_pParams = CDefRoutingParams::Shared();
        // Rebuilding is shown by heap requests and not by comparing addresses, since the heap may
        // place the new object where the old one was.
        EXPECT_GT(counting.Requests(), 0u);
    }
    ASSERT_TRUE(m_pParams);
    EXPECT_EQ(P().GetCarParams().m_defaultSpeedKmh, 70u);
    EXPECT_EQ(P().GetCarParams().m_climb.m_criteria.size(), 15u);
}

TEST_F(DefRoutingParamsTest, RefusedAllocationGivesEmptyAndTheNextAskSucceeds)
{
    // Needed for the refusal to take effect: with the object still held, the ask would succeed
    // without requesting memory.
    m_pParams.reset();
    {
        qortest::ScopedHeapFaults refusing(qortest::ScopedHeapFaults::Kth(1));
        EXPECT_FALSE(CDefRoutingParams::Shared());
    }
    // The refusal ended with the scope above, so this ask runs on a working heap. It shows that a
    // failed attempt does not block later ones.
    m_pParams = CDefRoutingParams::Shared();
    ASSERT_TRUE(m_pParams);
    EXPECT_EQ(P().GetAstarFastestSpeed(), 120u);
}

// Each heap request of making the defaults refused in turn: an ask gives complete defaults or
// none, never defaults with rows missing, and the next ask makes them whole.
TEST_F(DefRoutingParamsTest, RefusedRowsGiveNoDefaults)
{
    // Collects 16 row counts: three climb tables, three bicycle grade tables, two pedestrian ones,
    // then surface and rolling counts for each of the four profiles. The list of whole counts
    // below follows the same order.
    const auto rows = [](const CDefRoutingParams& p) {
        std::vector<size_t> n = {p.GetCarParams().m_climb.m_criteria.size(), p.GetBikeParams().m_climb.m_criteria.size(),
                                 p.GetPedestrianParams().m_climb.m_criteria.size(), p.GetBikeParams().m_slopes.size(),
                                 p.GetBikeParams().m_slopeSpeedFactors.size(), p.GetBikeParams().m_slopeHillPenalties.size(),
                                 p.GetPedestrianParams().m_slopes.size(), p.GetPedestrianParams().m_slopeSpeedFactors.size()};
        for (unsigned id = 0; id < 4; ++id) {
            n.push_back(p.GetBikeProfileParams(id).m_surfaceSpeedFactors.size());
            n.push_back(p.GetBikeProfileParams(id).m_rollingResistance.size());
        }
        return n;
    };
    const std::vector<size_t> whole = {15, 15, 15, 16, 16, 16, 20, 20, 8, 9, 8, 9, 8, 9, 8, 9};
    m_pParams.reset();
    int empty = 0;
    // The k-th request and the retry a compacting heap makes of it.
    for (uint64 k = 1;; ++k) {
        SCOPED_TRACE(k);
        // Declared outside the refusing scope so that the result can be inspected once the heap
        // works again. It is released at the end of the round, which lets the next k start with no
        // live object.
        pz::shared_ptr<CDefRoutingParams> params;
        uint64 refused = 0;
        {
            qortest::ScopedHeapFaults refusing(qortest::ScopedHeapFaults::KthAndItsRetry(k));
            params = CDefRoutingParams::Shared();
            refused = refusing.Refused();
        }
        // Nothing refused means that k lies past the last request of a complete build. This is the
        // loop's normal way out, and such an ask must give whole defaults.
        if (refused == 0) {
            ASSERT_TRUE(params);
            EXPECT_EQ(rows(*params), whole);
            break;
        }
        // A refusal may still end in an object, for instance when the request was not essential.
        // Then its tables must be complete, and the round does not count as empty.
        if (params) {
            EXPECT_EQ(rows(*params), whole);
            continue;
        }
        ++empty;
        // Asked with the heap working again and no object alive, so this is a full build following
        // directly on the failed one.
        pz::shared_ptr<CDefRoutingParams> again = CDefRoutingParams::Shared();
        ASSERT_TRUE(again);
        EXPECT_EQ(rows(*again), whole);
    }
    // Refusals past the object's own block happened, and were answered with nothing.
    EXPECT_GT(empty, 10);
}

// Once the last user lets the defaults go, nothing of them stays on the platform heap: the next
// ask makes them anew, so that a program that is done with them reports no residue at its end.
class DefRoutingParamsLifetimeTest : public qortest::PlatformTest {};

// Uses a fixture that holds no defaults of its own. With an owner kept from SetUp, the starting
// size would already include the object and the release at the end of the scope would not destroy
// it.
TEST_F(DefRoutingParamsLifetimeTest, NothingStaysOnceTheLastUserLetsGo)
{
    pz::MemMgr* heap = pz::MemMgr::Instance();
    // Has to be read before the first ask, as it is the level that both later comparisons return
    // to.
    const long before = heap->GetCurrentAllocSize();
    {
        pz::shared_ptr<CDefRoutingParams> a = CDefRoutingParams::Shared();
        pz::shared_ptr<CDefRoutingParams> b = CDefRoutingParams::Shared();
        ASSERT_TRUE(a);
        EXPECT_EQ(a.get(), b.get());
        EXPECT_GT(heap->GetCurrentAllocSize(), before);
    }
    // Both owners are gone here. Exact equality means that even a small block left behind on this
    // heap fails the test.
    EXPECT_EQ(heap->GetCurrentAllocSize(), before);
    // Made again for the next user, whole.
    pz::shared_ptr<CDefRoutingParams> again = CDefRoutingParams::Shared();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetAstarFastestSpeed(), 120u);
    // Released by hand because the pointer would otherwise live to the end of the test, after the
    // size is read.
    again.reset();
    EXPECT_EQ(heap->GetCurrentAllocSize(), before);
}

} // namespace DefRoutingParams_test
} // namespace
