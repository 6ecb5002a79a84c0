/*
 * Checks what CRoutingParams answers after its resource was read whole, read in part by design,
 * found damaged or not found. A test usually puts bytes in place with Write, gets the store
 * through Load and compares getters with literals or with a fresh CDefRoutingParams. The decoded
 * record outlives the store, so a changed file counts only after
 * TrafficAndRoutingParams::ReleaseResource, or after the fixture is torn down and set up again, as
 * the table-driven tests do for each round. Captured log lines tell a decoded value from a default
 * that happens to be equal. The last test leaves the store aside and checks the writer that makes
 * the resource bytes.
 */
#include "Routing/Helpers/ParamsFixture.h"
#include "support/AssertionLines.h"

#include <Routing/Dijkstra/DefRoutingParams.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace TrafficAndRoutingParameters_test {

using qortest::ParamsTest;
using TRestriction = IRoutingParameters::TRestriction;

// Copies into a standard vector so that gtest can compare and print it. The comparison is then
// exact for each float, with no tolerance, so expected values must be written as float literals.
std::vector<float> Values(const pz::vector<float>& v)
{
    return std::vector<float>(v.begin(), v.end());
}

// Turns both the list and its pairs into standard types, keeping their order, so that a comparison
// also checks the sorting.
std::vector<std::pair<uint32, uint32>> Pairs(const pz::vector<pz::pair<uint32, uint32>>& v)
{
    std::vector<std::pair<uint32, uint32>> out;
    for (const auto& p : v)
        out.emplace_back(p.first, p.second);
    return out;
}

// Takes only the category of each criterion. Criteria of one category may come out in any order,
// so comparing their other members by position would make a test depend on that order.
std::vector<uint32> Categories(const IRoutingParameters::TClimbCategParams& climb)
{
    std::vector<uint32> out;
    for (const auto& c : climb.m_criteria)
        out.push_back(c.m_category);
    return out;
}

// The navigation values as (getter, initial, shipped); the bool and the float are checked apart.
struct NavRow {
    // The getter's name without its "Get", printed when a row fails, as the loop over the table
    // has no other trace of the row.
    const char* name;
    // Fits only const getters without arguments that return uint32, which is why the bool and the
    // float value can't be rows.
    uint32 (CRoutingParams::*get)() const;
    // The answers without a file and with the shipped one. A row with equal numbers passes either
    // way; rows such as AlongRouteRadius, 19 against 15, are the ones that show the file was used.
    uint32 initial, shipped;
};
// Builds the text and the getter from one word, so the two can't drift apart: ROW(DistErrorM, 100,
// 100) becomes {"DistErrorM", &CRoutingParams::GetDistErrorM, 100, 100}.
#define ROW(name, initial, shipped) NavRow{#name, &CRoutingParams::Get##name, initial, shipped}
const NavRow kNavigation[] = {
    ROW(DownloadDataAheadDistance, 3000, 3000),  ROW(AlongRouteRadius, 19, 15),
    ROW(AlarmCheckInterval, 100, 500),           ROW(DayNightCheckInterval, 30000, 30000),
    ROW(PrioritySortAlarmDistance, 100, 100),    ROW(TTSAnnounceMinTrafficDelay, 250, 300),
    ROW(MinSpeedForAlarms, 10, 5),               ROW(MaxAlarmDistance, 4000, 5000),
    ROW(WaypointDropRadius, 9000, 10000),        ROW(WaypointDropMinDistance, 200, 250),
    ROW(RouteRedrawThresholdM, 5, 20),           ROW(RouteRedrawThresholdSec, 5, 5),
    ROW(LastMatchedValidityValidityDistance, 10, 10), ROW(DominantRoadMinLengthPercent, 25, 30),
    ROW(TimeBeforeTurnPresentationSec, 10, 15),  ROW(NewPositionFixMsec, 1000, 1000),
    ROW(MidTurnReactionTimeSec, 30, 30),         ROW(NearTurnReactionTimeSec, 6, 6),
    ROW(FarTurnReactionTimeSec, 300, 300),       ROW(FarTurnReactionLowSpeedKmh, 80, 80),
    ROW(FarTurnReactionHighSpeedKmh, 130, 130),  ROW(MaxFarTurnDistLevel1M, 700, 700),
    ROW(MaxFarTurnDistLevel2M, 1000, 1000),      ROW(MaxFarTurnDistLevel3M, 2000, 2000),
    ROW(MaxMidTurnDistM, 550, 550),              ROW(MaxMidTurnDistImperialM, 900, 900),
    ROW(NearTurnDistM, 80, 80),                  ROW(MaxNearTurnDistM, 100, 100),
    ROW(MinMidTurnDistM, 250, 250),              ROW(MinNearTurnDistM, 40, 40),
    ROW(MinFarTurnDistM, 500, 500),              ROW(HideNextPosTurnDistM, 20, 20),
    ROW(MaxMidTurnExitDistM, 1000, 1000),        ROW(MaxMidTurnExitImperialDistM, 1050, 1050),
    ROW(PedestrianMidTurnDistM, 55, 55),         ROW(PedestrianNearTurnDistM, 12, 12),
    ROW(BikeMidTurnDistM, 100, 100),             ROW(BikeNearTurnDistM, 25, 25),
    ROW(DiscardNextPosTurnDistM, 25, 25),        ROW(MidTurnSkipDistM, 200, 200),
    ROW(NearTurnSkipDistM, 20, 20),              ROW(TurnSkipTimeSec, 10, 10),
    ROW(MotorwayExitDistM, 300, 300),            ROW(MajorRoadExitDistM, 150, 150),
    ROW(ExitDistM, 50, 50),                      ROW(KeepDistM, 50, 50),
    ROW(MotorwayTurnConcatDistM, 1000, 1000),    ROW(MajorRoadTurnConcatDistM, 350, 350),
    ROW(RampTurnConcatDistM, 500, 500),          ROW(TurnConcatDistM, 250, 250),
    ROW(ShortTurnConcatDistM, 125, 125),         ROW(GpsSlowSpeedKmh, 15, 15),
    ROW(LaneShowReactionTimeSec, 30, 30),        ROW(RecalcFastSpeedLimitKmh, 60, 60),
    ROW(RecalcFastReactionTimeSec, 5, 5),        ROW(RecalcSlowReactionTimeSec, 2, 2),
    ROW(MaxUturnRecalc, 2, 2),                   ROW(MinUturnEnableTimeSec, 20, 300),
    ROW(MinUturnDistM, 15, 15),                  ROW(UturnDistSec, 200, 200),
    ROW(FollowRoadDistM, 5000, 5000),            ROW(DistErrorM, 100, 100),
    ROW(GroupWaypointsMinCount, 5, 20),
};
#undef ROW

TEST_F(ParamsTest, NavigationValuesInitialWithoutTheResourceAndShippedWithIt)
{
    // Stops the build when a row is added or lost without a change of this number, so a getter
    // can't drop out of the table unnoticed.
    static_assert(sizeof(kNavigation) / sizeof(kNavigation[0]) == 63, "all but the bool and the float");
    for (bool shipped : {false, true}) {
        SCOPED_TRACE(shipped);
        // gtest has already run SetUp before the body, so each round first tears that state down
        // and then makes its own. The last round's state is left to gtest's closing TearDown.
        // Without this pair the second round would still see the record loaded in the first.
        TearDown();
        SetUp();
        if (shipped)
            Write(resourcewriter::WriteShippedTraffic());
        const CRoutingParams& p = Load();
        // The parentheses around p.*row.get are needed, since a call binds tighter than the member
        // pointer operator.
        for (const NavRow& row : kNavigation)
            EXPECT_EQ((p.*row.get)(), shipped ? row.shipped : row.initial) << row.name;
        // The initial value is true and the shipped one false, hence the negation.
        EXPECT_EQ(p.GetShowBubbleAlarm(), !shipped);
        EXPECT_EQ(p.GetWaypointDropDistanceThreshold(), shipped ? 1.5f : 1.3f);
    }
}

TEST_F(ParamsTest, ShippedFileFillsTheRoutingRecords)
{
    Write(resourcewriter::WriteShippedTraffic());
    // Must stand before Load, as the decoding that could log happens there.
    qortest::ScopedCaptureLog log;
    const CRoutingParams& p = Load();
    // No failure line means that the numbers below were decoded. Without this check a value equal
    // to its default could hide a failed load.
    EXPECT_EQ(DecodeFailLines(log), 0);
    // The shortest value belongs to a first argument of true, the fastest to false. The kind is
    // kept as a number and cast to TRestriction at the call.
    struct Case {
        uint32 kind, shortest, fastest;
    };
    for (const Case& c : {Case{4, 100000, 7200}, Case{2, 15000, 1800}, Case{1, 20000, 2700}}) {
        EXPECT_EQ(p.GetPenaltyForEnteringRestrictedLinks(true, TRestriction(c.kind)), c.shortest) << c.kind;
        EXPECT_EQ(p.GetPenaltyForEnteringRestrictedLinks(false, TRestriction(c.kind)), c.fastest) << c.kind;
    }
    // The four combinations have four different answers, so swapped arguments would show: (true,
    // false) gives 200 but (false, true) gives 50.
    EXPECT_EQ(p.GetPenaltyForEnteringNoThroughTrafficLinks(true, true), 800u);
    EXPECT_EQ(p.GetPenaltyForEnteringNoThroughTrafficLinks(false, true), 50u);
    EXPECT_EQ(p.GetPenaltyForEnteringNoThroughTrafficLinks(true, false), 200u);
    EXPECT_EQ(p.GetPenaltyForEnteringNoThroughTrafficLinks(false, false), 20u);
    EXPECT_EQ(p.GetPenaltyForEnteringFerryLinks(), 900u);
    EXPECT_EQ(p.GetAstarFastestSpeed(), 120u);
    EXPECT_EQ(p.GetFallbackExtendedSearchMultiplier(), 2.0f);

    const IRoutingParameters::TBikeParams& bike = p.GetBikeParams();
    EXPECT_EQ(bike.m_pushSpeedFactor, 0.05f); // a double narrowed
    EXPECT_EQ(bike.m_class4Factor, 0.55f);
    EXPECT_EQ(bike.m_fastRoadSpeedKmh, 55u);
    EXPECT_EQ(bike.m_slopes.size(), 16u);
    EXPECT_EQ(bike.m_slopeHillPenalties[15], 10.0f);
    EXPECT_EQ(bike.m_climb.m_windowLengthM, 1000u);
    EXPECT_EQ(bike.m_climb.m_minVariation, 8.0f);
    // 0x7FFFFFFF is a limit read from the file. A limit the file leaves unset answers 0xFFFFFFFF
    // instead, so the two cases can be told apart.
    EXPECT_EQ(bike.m_maxDist.m_maxWaypointDistM, 0x7FFFFFFFu);
    EXPECT_EQ(bike.m_maxDist.m_maxWaypointDistDraftM, 40000u);
    EXPECT_EQ(bike.m_dragCoefficient, 1.15f);
    EXPECT_EQ(p.GetEBikeParams().m_drivetrainEfficiency, 0.98f);
    EXPECT_EQ(p.GetCarParams().m_defaultSpeedKmh, 70u);
    EXPECT_EQ(p.GetCarParams().m_climb.m_windowLengthM, 1000u);
    EXPECT_EQ(p.GetCarParams().m_maxDist.m_maxWaypointDistDraftM, 300000u);
    EXPECT_EQ(p.GetPTParams().m_maxDist.m_maxWaypointDistM, 0x7FFFFFFFu);
    EXPECT_EQ(p.GetPTParams().m_maxDist.m_maxWaypointDistDraftM, 300000u);
    const IRoutingParameters::TPedestrianParams& walk = p.GetPedestrianParams();
    EXPECT_EQ(walk.m_stairsFactor, 0.75f);
    EXPECT_EQ(walk.m_roadWalkFactor, 0.85f);
    // Stops the test on a wrong size, because the next lines read the first element.
    ASSERT_EQ(walk.m_slopes.size(), 19u);
    EXPECT_EQ(walk.m_slopes[0], -119.0f);
    EXPECT_EQ(walk.m_slopeSpeedFactors[0], 0.0222f);
    EXPECT_EQ(p.GetAlternativeThresholds().m_costIncreasePercent, 32u);
    const IRoutingParameters::TTrackParams& track = p.GetTrackParams();
    EXPECT_EQ(track.m_aroundPathLimit, 30u);
    EXPECT_EQ(track.m_mergeDistance, 20u);
    EXPECT_EQ(track.m_trimDistance, 2000u);
    EXPECT_EQ(track.m_splitLengthB, 50u);
    EXPECT_EQ(p.GetEnvParams().m_gasConstant, 287.058f);
    // The braced list has commas of its own, so it is wrapped in parentheses; otherwise the macro
    // would split it into several arguments. The same holds for the other vector literals in these
    // checks.
    EXPECT_EQ(Pairs(p.GetSteepnessAvgDistanceIntervals()),
              (std::vector<std::pair<uint32, uint32>>{
                  {5000, 150}, {10000, 300}, {50000, 600}, {130000, 900}, {0x7FFFFFFF, 1800}}));
    EXPECT_EQ(p.GetDriversLowGeoIdLevel(), 12u);
    EXPECT_EQ(p.GetDriversHighGeoIdLevel(), 9u);

    EXPECT_EQ(p.GetRidesharingTopics().size(), 10u);
    const CRoutingParams::TTopic* eta = p.GetRidesharingTopic("driver_eta");
    // Ends the test here if the name isn't found, since the pointer is followed right below.
    ASSERT_NE(eta, nullptr);
    // The %llu is expected back as plain text: the record holds the pattern, not a finished topic.
    EXPECT_STREQ(eta->m_topic.GetString(), "sandbox20230707/v1/driver_eta/%llu");
    EXPECT_STREQ(eta->m_path.GetString(), "/driver_eta");
    EXPECT_EQ(eta->m_level, 0u);
    EXPECT_EQ(p.GetRidesharingTopic("ride_finished")->m_level, 2u);
    // A name has to match whole. "driver" is only the beginning of "driver_eta" and "driver_eta_"
    // is one character longer, so both give null, as does a null name.
    EXPECT_EQ(p.GetRidesharingTopic("driver"), nullptr);
    EXPECT_EQ(p.GetRidesharingTopic("driver_eta_"), nullptr);
    EXPECT_EQ(p.GetRidesharingTopic(nullptr), nullptr);
}

// Road, Cross and City carry no road-class factors and take the generic ones; Mountain keeps its
// own; an id the resource did not define answers the built-in City profile.
TEST_F(ParamsTest, ShippedProfilesByNameWithGenericFactors)
{
    Write(resourcewriter::WriteShippedTraffic());
    const CRoutingParams& p = Load();
    struct Case {
        unsigned id;
        uint32 speed, tuning;
        float mass;
        // In the order lane, lane minor, class 0, class 1, class 3. The vector built from the
        // profile further down must keep the same order.
        std::vector<float> factors;
    };
    const std::vector<float> generic = {0.95f, 0.9f, 0.75f, 0.7f, 0.5f};
    // Mountain's last factor, 1.6, lies far from the generic 0.5, so generic values written over a
    // profile's own would be noticed.
    for (const Case& c : {Case{0, 25, 400, 18.0f, generic}, Case{1, 20, 200, 22.0f, generic},
                          Case{2, 19, 60, 25.0f, generic}, Case{3, 16, 120, 27.0f, {0.7f, 0.6f, 0.5f, 0.4f, 1.6f}}}) {
        SCOPED_TRACE(c.id);
        const IRoutingParameters::TBikeProfileParams& b = p.GetBikeProfileParams(c.id);
        EXPECT_EQ(b.m_defaultSpeedKmh, c.speed);
        EXPECT_EQ(b.m_onlineTuningValue, c.tuning);
        EXPECT_EQ(b.m_bikeMassKg, c.mass);
        EXPECT_EQ(Values(b.m_rollingResistance).size(), 9u);
        EXPECT_EQ(b.m_rollingResistance[2], 0.0043f);
        EXPECT_EQ((std::vector<float>{b.m_laneFactor, b.m_laneMinorFactor, b.m_class0Factor, b.m_class1Factor,
                                      b.m_class3Factor}),
                  c.factors);
    }
    // Ids 0 to 3 are defined by the shipped file, 7 is not. The answer is a usable profile with
    // City's speed of 19 and mass of 25, not a failure.
    const IRoutingParameters::TBikeProfileParams& unknown = p.GetBikeProfileParams(7);
    EXPECT_EQ(unknown.m_defaultSpeedKmh, 19u);
    EXPECT_EQ(unknown.m_bikeMassKg, 25.0f);
}

TEST_F(ParamsTest, ProfileNamesGiveIdsAndUnsetValuesFallBack)
{
    struct Case {
        const char* name;
        unsigned id;
    };
    // Id 0 is also what an unrecognised name gets. The last four rows show that the match is
    // exact: no prefix, lower case, a trailing letter and a leading letter each end at 0, although
    // City itself has id 2. BP_ and EBP_ names share their ids.
    const Case cases[] = {{"BP_Road", 0},      {"EBP_Road", 0}, {"BP_Cross", 1},  {"EBP_Cross", 1},
                          {"BP_City", 2},      {"EBP_City", 2}, {"BP_Mountain", 3}, {"EBP_Mountain", 3},
                          {"City", 0},         {"bp_city", 0},  {"BP_CityX", 0},  {"XBP_City", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Only the speed given: the factors take the generic ones, the tuning and the rolling
        // resistance those of the built-in profile of the id.
        Write(FromJson(std::string(R"({"routing": {"bike": {
            "generic": {"laneFactor": 0.1, "laneMinorFactor": 0.2, "class0Factor": 0.3, "class1Factor": 0.4,
                        "class3Factor": 0.6},
            "profiles": [{"name": ")") + c.name + R"(", "defaultSpeedKmh": 33, "class1Factor": 0.05}]}}})"));
        const CRoutingParams& p = Load();
        const IRoutingParameters::TBikeProfileParams& b = p.GetBikeProfileParams(c.id);
        EXPECT_EQ(b.m_defaultSpeedKmh, 33u);
        // The fallback works per factor, not per profile. The profile sets class1Factor, so 0.05
        // wins over the generic 0.4, while the other four come from the generic block as 0.1, 0.2,
        // 0.3 and 0.6.
        EXPECT_EQ((std::vector<float>{b.m_laneFactor, b.m_laneMinorFactor, b.m_class0Factor, b.m_class1Factor,
                                      b.m_class3Factor}),
                  (std::vector<float>{0.1f, 0.2f, 0.3f, 0.05f, 0.6f}));
        const pz::shared_ptr<CDefRoutingParams> def = pz::make_shared<CDefRoutingParams>();
        // Compared with the built-in profile of the same id instead of literals, so a BP_Road
        // entry must get the tuning of profile 0 and a BP_Mountain entry that of profile 3.
        EXPECT_EQ(b.m_onlineTuningValue, def->GetBikeProfileParams(c.id).m_onlineTuningValue);
        EXPECT_EQ(Values(b.m_rollingResistance), Values(def->GetBikeProfileParams(c.id).m_rollingResistance));
        // Surface factors get no fallback once a profile is given: they stay empty. Only when the
        // resource has no profile at all do the built-in City ones appear.
        EXPECT_TRUE(b.m_surfaceSpeedFactors.empty());
    }
}

TEST_F(ParamsTest, NoProfileLeavesTheBuiltInCityAsIdZero)
{
    Write(FromJson(R"({"routing": {"ferry": 1}})"));
    const CRoutingParams& p = Load();
    const pz::shared_ptr<CDefRoutingParams> def = pz::make_shared<CDefRoutingParams>();
    // A reference into def, which therefore has to live until the last comparison.
    const IRoutingParameters::TBikeProfileParams& city = def->GetBikeProfileParams(CDefRoutingParams::eBikeCity);
    // Id 0 is here the built-in City itself; 1, 3 and 7 are undefined and get the same answer. So
    // id 1 doesn't give the built-in profile of id 1.
    for (unsigned id : {0u, 1u, 3u, 7u}) {
        const IRoutingParameters::TBikeProfileParams& b = p.GetBikeProfileParams(id);
        EXPECT_EQ(b.m_defaultSpeedKmh, 19u) << id;
        EXPECT_EQ(b.m_bikeMassKg, 25.0f) << id;
        EXPECT_EQ(Values(b.m_surfaceSpeedFactors), Values(city.m_surfaceSpeedFactors)) << id;
        EXPECT_EQ(b.m_onlineTuningValue, 60u) << id;
    }
    // Shows that the file was decoded. After a failed load the ferry penalty would be 300, and the
    // City values above could have come from that failure.
    EXPECT_EQ(p.GetPenaltyForEnteringFerryLinks(), 1u);
}

// The lists the resource leaves empty take the built-in ones; criteria come out sorted by
// category (the order within one is not kept), steepness pairs by bound; the first topic of a
// name stays.
TEST_F(ParamsTest, FallbacksAndSorting)
{
    Write(FromJson(R"({"routing": {
        "car": {"params": {"climb": {"criteria": [{"minLengthM": 1, "category": 4}, {"minLengthM": 2, "category": 0},
                                                  {"minLengthM": 3, "category": 2}, {"minLengthM": 4, "category": 0}],
                                     "windowLengthM": 77}}},
        "steepness": [{"bound": 9000, "distance": 3}, {"bound": 100, "distance": 1}, {"bound": 500, "distance": 2}]},
      "ridesharing": {"topics": [{"name": "a", "topic": "first"}, {"name": "b", "topic": "b"},
                                 {"name": "a", "topic": "second"}]}})"));
    const CRoutingParams& p = Load();
    const pz::shared_ptr<CDefRoutingParams> def = pz::make_shared<CDefRoutingParams>();
    const IRoutingParameters::TClimbCategParams& car = p.GetCarParams().m_climb;
    // The file lists the categories as 4, 0, 2, 0. Sorting moves them but drops none, so both
    // zeros remain.
    EXPECT_EQ(Categories(car), (std::vector<uint32>{0, 0, 2, 4}));
    EXPECT_EQ(car.m_windowLengthM, 77u);
    EXPECT_EQ(car.m_minVariation, 10.0f); // copied before decoding
    // Empty bicycle and pedestrian criteria: the built-in ones with window, grade and variation.
    for (const auto* climb : {&p.GetBikeParams().m_climb, &p.GetPedestrianParams().m_climb}) {
        // These two have no criteria in the file and take the whole built-in set, window included.
        // The car gave criteria of its own and so keeps its window of 77 instead of 500.
        EXPECT_EQ(climb->m_criteria.size(), 15u);
        EXPECT_EQ(climb->m_windowLengthM, 500u);
        EXPECT_EQ(climb->m_minGradePercent, 3u);
    }
    EXPECT_EQ(Categories(p.GetBikeParams().m_climb), Categories(def->GetBikeParams().m_climb));
    EXPECT_EQ(Values(p.GetBikeParams().m_slopeSpeedFactors), Values(def->GetBikeParams().m_slopeSpeedFactors));
    EXPECT_EQ(Values(p.GetPedestrianParams().m_slopes), Values(def->GetPedestrianParams().m_slopes));
    // The file gives the bounds as 9000, 100, 500. Each distance has to move along with its bound,
    // so 9000 still has 3 at the end.
    EXPECT_EQ(Pairs(p.GetSteepnessAvgDistanceIntervals()),
              (std::vector<std::pair<uint32, uint32>>{{100, 1}, {500, 2}, {9000, 3}}));
    // Three topics go in and two come out, as the second "a" is dropped. The check ends the test
    // on another count, before a topic found by name is used.
    ASSERT_EQ(p.GetRidesharingTopics().size(), 2u);
    EXPECT_STREQ(p.GetRidesharingTopic("a")->m_topic.GetString(), "first");
    // The waypoint limits the resource leaves unset: none for full results, none allowed for drafts.
    for (const auto* m : {&p.GetCarParams().m_maxDist, &p.GetBikeParams().m_maxDist,
                          &p.GetPedestrianParams().m_maxDist, &p.GetPTParams().m_maxDist}) {
        EXPECT_EQ(m->m_maxWaypointDistM, 0xFFFFFFFFu);
        EXPECT_EQ(m->m_maxWaypointDistDraftM, 0u);
    }
}

TEST_F(ParamsTest, NoSteepnessGivesTheFiveDefaultPairs)
{
    Write(FromJson(R"({"routing": {}})"));
    // These are not the shipped pairs, which begin with {5000, 150}, so a list taken from the
    // wrong source would fail here.
    EXPECT_EQ(Pairs(Load().GetSteepnessAvgDistanceIntervals()),
              (std::vector<std::pair<uint32, uint32>>{
                  {1000, 90}, {10000, 150}, {50000, 300}, {130000, 900}, {0x7FFFFFFF, 1800}}));
}

// The traffic part (root fields 1 to 3) and unknown fields are passed over; a value of another
// wire type than its field's fails the load.
TEST_F(ParamsTest, TrafficPartPassedOverAndWireTypesChecked)
{
    struct Case {
        const char* json;
        // True if the resource must decode in spite of the raw bytes, false if these must make the
        // whole load fail.
        bool loads;
    };
    // A tag is the field number times 8 plus the wire type. The ferry penalty is field 9 as a
    // var-int, 9 * 8 + 0 = 0x48; written as length-delimited it becomes 9 * 8 + 2 = 0x4A, as in
    // the last row. Tags above 127 take two bytes, so field 30 with 30 * 8 + 0 = 240 is written F0
    // 01.
    const Case cases[] = {
        // 0A "CAN" text list, 12 record {08 05}, 1A record {08 FF 01}, then field 4.
        {R"({"#raw": "0a040343414e120208051a0308ff01", "routing": {"ferry": 5}})", true},
        // Field 30 of the routing settings, a var-int, is unknown.
        {R"({"routing": {"#raw": "f00101", "ferry": 5}})", true},
        // Field 22 written as a double.
        {R"({"routing": {"#raw": "b1010000000000000040", "ferry": 5}})", false},
        // Navigation field 10 written as a float.
        {R"({"routing": {"ferry": 5, "navigation": {"#raw": "550000c03f"}}})", false},
        // Field 9 written as a length-delimited value.
        {R"({"routing": {"#raw": "4a0105"}})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        TearDown();
        SetUp();
        Write(FromJson(c.json));
        qortest::ScopedCaptureLog log;
        const CRoutingParams& p = Load();
        // A wrong wire type costs the whole message, not just its field. The ferry value of 5
        // given next to it is then not used, and the getter answers the initial 300.
        EXPECT_EQ(DecodeFailLines(log), c.loads ? 0 : 1);
        EXPECT_EQ(p.GetPenaltyForEnteringFerryLinks(), c.loads ? 5u : 300u);
    }
}

TEST_F(ParamsTest, DoublesNarrowedToTheNearestFloat)
{
    Write(FromJson(R"({"routing": {"navigation": {"WaypointDropDistanceThreshold": 0.1},
                                   "pedestrian": {"params": {"stairsFactor": 0.3, "slopes": [0.1, -0.7]}},
                                   "fallbackMultiplier": 0.1}})"));
    const CRoutingParams& p = Load();
    // The float literal matters: 0.1 as a double isn't equal to 0.1f, so a comparison with the
    // plain 0.1 would fail even after correct narrowing.
    EXPECT_EQ(p.GetWaypointDropDistanceThreshold(), 0.1f);
    EXPECT_EQ(p.GetPedestrianParams().m_stairsFactor, 0.3f);
    EXPECT_EQ(Values(p.GetPedestrianParams().m_slopes), (std::vector<float>{0.1f, -0.7f}));
    EXPECT_EQ(p.GetFallbackExtendedSearchMultiplier(), 0.1f);
}

// Each failure logs once, keeps the record's initial penalties and navigation values, and fills
// everything else from the built-in defaults with the fallbacks; nothing decoded before a cut
// stays. While the traffic data lives the file is not read again.
TEST_F(ParamsTest, FailuresLogOnceAndLeaveDefinedValues)
{
    const std::string shipped = resourcewriter::WriteShippedTraffic();
    std::string wrongSignature = shipped;
    // Byte 4 is the "r" of the ten-byte signature "q47traffic". Flipping bit 0x20 makes it "R", so
    // the signature has to match in case as well.
    wrongSignature[4] ^= 0x20;
    std::string noGroup = shipped;
    // Byte 10 is the first one after the signature and holds the start group tag, 0x03.
    noGroup[10] = 0x0A;
    struct Case {
        const char* what;
        // False leaves the folder without a file, and the bytes of that row are then not used.
        bool write;
        std::string bytes;
    };
    // The lengths sit on the borders of the format: 9 is one byte short of the signature, 10 is
    // the signature with nothing behind it, and size - 1 loses only the closing 0x04. The last row
    // is a complete message with a second, empty group after it, which must be refused too.
    const Case cases[] = {
        {"missing", false, ""},
        {"nine bytes", true, shipped.substr(0, 9)},
        {"signature only", true, shipped.substr(0, 10)},
        {"one byte off", true, wrongSignature},
        {"no start group", true, noGroup},
        {"cut message", true, shipped.substr(0, shipped.size() / 2)},
        {"no end group", true, shipped.substr(0, shipped.size() - 1)},
        {"two groups", true, shipped + "\x03\x04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.write)
            Write(c.bytes);
        qortest::ScopedCaptureLog log;
        const CRoutingParams& p = Load();
        EXPECT_EQ(DecodeFailLines(log), 1);
        // The shipped file has 100000 and 7200 here. In the rows cut late or with extra bytes
        // behind, much of the message could be decoded before the fault shows, so the initial
        // values prove that such a part is thrown away.
        EXPECT_EQ(p.GetPenaltyForEnteringRestrictedLinks(true, TRestriction(4)), 50000u);
        EXPECT_EQ(p.GetPenaltyForEnteringRestrictedLinks(false, TRestriction(4)), 1800u);
        EXPECT_EQ(p.GetPenaltyForEnteringFerryLinks(), 300u);
        EXPECT_EQ(p.GetPenaltyForEnteringNoThroughTrafficLinks(true, true), 700u);
        EXPECT_EQ(p.GetGroupWaypointsMinCount(), 5u);
        EXPECT_EQ(p.GetAlongRouteRadius(), 19u);
        EXPECT_TRUE(p.GetRidesharingTopics().empty());
        EXPECT_EQ(p.GetDriversLowGeoIdLevel(), 0u);
        // The copies made before decoding.
        EXPECT_EQ(p.GetTrackParams().m_trimDistance, 2100u);
        EXPECT_EQ(p.GetAlternativeThresholds().m_costIncreasePercent, 25u);
        EXPECT_EQ(p.GetCarParams().m_altLimits.m_maxPlateauCostSec, 10800u);
        EXPECT_EQ(p.GetCarParams().m_maxDist.m_maxWaypointDistM, 0xFFFFFFFFu);
        EXPECT_EQ(p.GetBikeParams().m_defaultRiderMassKg, 80.0f);
        EXPECT_EQ(p.GetEBikeParams().m_auxPowerNightW, 6.0f);
        EXPECT_EQ(p.GetEnvParams().m_gravity, 9.80665f);
        // What no copy reaches: the built-in defaults, then the fallbacks.
        EXPECT_EQ(p.GetCarParams().m_defaultSpeedKmh, 70u);
        // The shipped file would give 0.05, so 0.5 can only be the default.
        EXPECT_EQ(p.GetBikeParams().m_pushSpeedFactor, 0.5f);
        EXPECT_EQ(p.GetBikeParams().m_fastRoadSpeedKmh, 55u);
        EXPECT_EQ(p.GetPedestrianParams().m_defaultSpeedKmh, 5u);
        EXPECT_EQ(p.GetPedestrianParams().m_roadWalkFactor, 0.75f);
        EXPECT_EQ(p.GetBikeParams().m_slopes.size(), 16u);
        EXPECT_EQ(p.GetPedestrianParams().m_slopes.size(), 20u);
        EXPECT_EQ(p.GetCarParams().m_climb.m_criteria.size(), 15u);
        EXPECT_EQ(p.GetCarParams().m_climb.m_windowLengthM, 500u);
        // No profile was decoded, so id 0 is the built-in City with its speed of 19.
        EXPECT_EQ(p.GetBikeProfileParams(0).m_defaultSpeedKmh, 19u);
        EXPECT_EQ(p.GetBikeProfileParams(0).m_class3Factor, 0.5f);
        EXPECT_EQ(p.GetSteepnessAvgDistanceIntervals().size(), 5u);
        EXPECT_EQ(p.GetSteepnessAvgDistanceIntervals()[0].first, 1000u);

        // No second read while the traffic data lives, also through a new store.
        Write(shipped);
        // The good file is in place by now, so a second read would show: the group minimum would
        // change from 5 to the shipped 20.
        m_store.reset();
        const CRoutingParams& again = Load();
        EXPECT_EQ(again.GetGroupWaypointsMinCount(), 5u);
        CRoutingParams::InitInstance(pz::make_shared<CRoutingParams>());
        // The result is true although the earlier decoding failed, so it doesn't tell whether the
        // file was good. The unchanged ferry penalty and the single log line below show that
        // nothing was read again.
        EXPECT_TRUE(TrafficAndRoutingParams::LoadResource());
        EXPECT_EQ(again.GetPenaltyForEnteringFerryLinks(), 300u);
        EXPECT_EQ(DecodeFailLines(log), 1);
    }
}

// The base folder joined with the resource's path, else the platform's lookup in its folders;
// a new base folder counts from the next load on.
TEST_F(ParamsTest, PathFromTheBaseFolderElseThePlatformLookup)
{
    // The two files differ only in the ferry penalty, so the number read tells which folder was
    // used: 1 for the base folder, 2 for the platform's lookup.
    Write(FromJson(R"({"routing": {"ferry": 1}})"), "base");
    Write(FromJson(R"({"routing": {"ferry": 2}})"), "res");
    // Both files exist at this point, so this also shows that the base folder comes first.
    EXPECT_EQ(qortest::U8(TrafficAndRoutingParams::GetResourcePath().GetString()), ResourceFile("base"));
    EXPECT_EQ(Load().GetPenaltyForEnteringFerryLinks(), 1u);

    CRoutingParams::SetResourceBasePath(nullptr);
    EXPECT_EQ(Load().GetPenaltyForEnteringFerryLinks(), 1u) << "read at the next load only";
    m_store.reset();
    // Letting the store go isn't enough, since the record outlives it. Without this call the next
    // Load would still answer 1 from the old folder.
    TrafficAndRoutingParams::ReleaseResource();
    EXPECT_EQ(qortest::U8(TrafficAndRoutingParams::GetResourcePath().GetString()), ResourceFile("res"));
    EXPECT_EQ(Load().GetPenaltyForEnteringFerryLinks(), 2u);

    // The base folder takes "\\" separators as well.
    m_store.reset();
    TrafficAndRoutingParams::ReleaseResource();
    std::string base = P("base");
    for (char& ch : base)
        if (ch == '/')
            ch = '\\';
    CRoutingParams::SetResourceBasePath(qortest::U16(base).c_str());
    EXPECT_EQ(Load().GetPenaltyForEnteringFerryLinks(), 1u);
}

// The store keeps no data: a store made again after the last one went reads the same values
// without reading the file, and the seams reach every store.
TEST_F(ParamsTest, StoreMadeAgainReadsTheSameRecord)
{
    Write(resourcewriter::WriteShippedTraffic());
    qortest::ScopedCaptureLog log;
    // Kept as a number, not as a reference to the store, because the store is let go before the
    // second Load.
    const uint32 radius = Load().GetAlongRouteRadius();
    EXPECT_EQ(radius, 15u);
    m_store.reset();
    // With the file gone a new read couldn't go unnoticed: it would log a failure and the radius
    // would be 19, not 15.
    std::filesystem::remove(ResourceFile());
    const CRoutingParams& again = Load();
    EXPECT_EQ(again.GetAlongRouteRadius(), 15u);
    EXPECT_EQ(again.GetRidesharingTopics().size(), 10u);
    EXPECT_EQ(DecodeFailLines(log), 0);
    m_store->SetAlongRouteRadius(50);
    // Set through m_store but read through Instance, so the change must land in what other holders
    // of the store see.
    EXPECT_EQ(CRoutingParams::Instance()->GetAlongRouteRadius(), 50u);
    IRoutingParameters::TTrackParams track;
    track.m_splitGeometryA = 7;
    m_store->SetTrackParams(track);
    EXPECT_EQ(CRoutingParams::Instance()->GetTrackParams().m_splitGeometryA, 7u);
}

TEST_F(ParamsTest, ImpossibleKindAssertsAtItsPlaceAndAnswersAllOnes)
{
    const CRoutingParams& p = Load();
    // 3 and 5 are sums of valid kinds, 1 + 2 and 4 + 1, and are still refused: the kind is a
    // single choice, not a set of flags. 0 and 8 lie just outside the valid 1, 2 and 4.
    for (uint32 kind : {3u, 0u, 5u, 8u}) {
        SCOPED_TRACE(kind);
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(p.GetPenaltyForEnteringRestrictedLinks(false, TRestriction(kind)), 0xFFFFFFFFu);
        EXPECT_EQ(p.GetPenaltyForEnteringRestrictedLinks(true, TRestriction(kind)), 0xFFFFFFFFu);
        const std::vector<std::string> lines = qortest::AssertionLines(log, true);
        // One assertion for each of the two calls above, so neither branch of the first argument
        // may skip it or report it twice.
        ASSERT_EQ(lines.size(), 2u);
        for (const std::string& line : lines) {
            // Pins the reported file and line, so whatever changes the line number in that message
            // has to be followed by a change here.
            EXPECT_NE(line.find("|false|TrafficAndRoutingParameters.cpp:1222"), std::string::npos) << line;
            EXPECT_NE(line.find("GetPenaltyForEnteringRestrictedLinks"), std::string::npos) << line;
        }
    }
    // A fresh capture for the valid kinds, which must pass without an assertion.
    qortest::ScopedCaptureLog log;
    for (uint32 kind : {1u, 2u, 4u})
        p.GetPenaltyForEnteringRestrictedLinks(false, TRestriction(kind));
    EXPECT_TRUE(qortest::AssertionLines(log).empty());
}

// Needs no fixture, since the writer turns text into bytes in memory and neither a store nor a
// file takes part.
TEST(TrafficWriter, RefusesMalformedDescriptions)
{
    // One fault per text: a list at the top, an unclosed object, an unknown key, a negative
    // number, a fraction, 4294967296 as the first number beyond 32 bits, an object in place of a
    // list, an odd count of hex digits, and a number in place of a text.
    for (const char* json : {"[1]", "{", R"({"routing": {"feri": 1}})", R"({"routing": {"ferry": -1}})",
                             R"({"routing": {"ferry": 1.5}})", R"({"routing": {"ferry": 4294967296}})",
                             R"({"routing": {"steepness": {"bound": 1}}})", R"({"routing": {"#raw": "abc"}})",
                             R"({"ridesharing": {"topics": [{"name": 5}]}})"}) {
        // Declared inside the loop so that a message left by an earlier text can't satisfy the
        // check for this one.
        std::string bytes, error;
        EXPECT_FALSE(resourcewriter::TrafficFromJson(json, bytes, error)) << json;
        EXPECT_FALSE(error.empty()) << json;
    }
    // The framing, with literal bytes: signature, start group, 22 {48 05}, end group.
    std::string bytes, error;
    ASSERT_TRUE(resourcewriter::TrafficFromJson(R"({"routing": {"ferry": 5}})", bytes, error)) << error;
    // The 16 bytes are 10 of signature, 1 start group, 2 for the tag 0x22 (field 4,
    // length-delimited) with its length of 2, 2 for the ferry field with the value 5, and 1 end
    // group.
    EXPECT_EQ(bytes, std::string("q47traffic\x03\x22\x02\x48\x05\x04", 16));
}

} // namespace TrafficAndRoutingParameters_test
} // namespace
