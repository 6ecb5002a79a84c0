// Electric-bicycle prices: the energy model's built-in values, day and night, the air pressure
// and its cache, grades, ferries, the penalties in energy and the resolution.
#include <Routing/Dijkstra/RoutingLinkEval_EBike.h>

#include "support/PlatformFixture.h"
#include "support/WalkEvalTestSupport.h"

#include <Platform/DateTime/Time.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {
namespace RoutingLinkEval_EBike_test {

using qortest::MakeLink;
using qortest::SampledLink;

// The longitude where it is noon now, in degrees east; midnight is half a turn away.
double NoonLongitude()
{
    // The sun moves 15 degrees an hour, so 09:00 UTC gives (12 - 9) x 15 = 45 degrees east and
    // 18:30 gives -97.5. Seconds are ignored, which shifts the result by less than a quarter of a
    // degree.
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    double lon = (12.0 - (utc.tm_hour + utc.tm_min / 60.0)) * 15.0;
    return lon > 180.0 ? lon - 360.0 : lon < -180.0 ? lon + 360.0 : lon;
}

// A link whose entry node, in the forward direction, lies on the equator at lon.
void PlaceOnMeridian(DBReader::TLinkRoutingData& link, double lon)
{
    // Coordinates are degrees times 3200000, so half a turn is 576000000. Even 360 degrees,
    // 1152000000, fits a 32-bit int, which lets FlatLink place a link too far east first and
    // correct it afterwards.
    link.ptStart = pz::Vec2<int>(int(lon * 3200000.0), 0);
    link.ptEnd = pz::Vec2<int>(int(lon * 3200000.0) + 1000, 0);
}

class EBikeEvalTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_params = CDefRoutingParams::Shared();
        ASSERT_TRUE(m_params);
        // The preferences keep a raw pointer, so m_params has to stay alive for as long as an
        // evaluator made from them is used.
        m_prefs.params = m_params.get();
        m_prefs.mode = 3;
        m_prefs.routeType = 2;
        m_prefs.ebike.type = 2;
        m_values = qortest::MakeBaseValues(100);
    }
    void TearDown() override
    {
        // The base values and the shared parameters are released before the platform is torn down
        // beneath them.
        m_values.reset();
        m_params.reset();
        PlatformTest::TearDown();
    }
    // Binds a new evaluator to the preferences as they stand at the call, so a test edits m_prefs
    // first and then calls Make again. A new evaluator also starts without the day or night
    // decision and the cached pressure that an earlier one holds.
    std::unique_ptr<CElectricBikeRoutingLinkEval> Make()
    {
        m_cdm.SetInfo(&m_prefs, 0, 0);
        std::unique_ptr<CElectricBikeRoutingLinkEval> eval(new CElectricBikeRoutingLinkEval);
        EXPECT_TRUE(qortest::BindWalkEval(*eval, m_prefs, &m_cdm, m_values.get(), nullptr, &m_start, &m_dest));
        return eval;
    }
    // A flat 1000 m link ridden at City's 19 km/h, entered where it is noon (or midnight).
    std::unique_ptr<DBReader::TLinkRoutingData> FlatLink(bool night = false)
    {
        auto link = MakeLink(1000);
        PlaceOnMeridian(*link, NoonLongitude() + (night ? 180.0 : 0.0));
        // With noon at 45 degrees, midnight first falls on 225, beyond the date line, and is
        // placed again at -135, the same meridian.
        if (link->ptStart.x > int(180.0 * 3200000.0))
            PlaceOnMeridian(*link, NoonLongitude() - 180.0);
        return link;
    }

    pz::shared_ptr<CDefRoutingParams> m_params;
    std::unique_ptr<DBReader::CMapBaseValues> m_values;
    qortest::WalkEvalPrefs m_prefs;
    qortest::RecordingCDMEval m_cdm;
    CRouteWaypoint m_start{0}, m_dest{0};
    ICostListener m_plain;
};

TEST_F(EBikeEvalTest, BuiltInModelValues)
{
    auto eval = Make();
    const EBikeEnergyCalculator* calc = eval->GetEnergyCalculator();
    ASSERT_NE(calc, nullptr);
    // 105 kg x 9.80665 = 1029.698 N. The rolling force below is 0.003 of that weight.
    EXPECT_NEAR(calc->GetWeightN(), 1029.698f, 1e-3);
    EXPECT_NEAR(calc->GetRollForce(0), 3.0891f, 1e-4);
    EXPECT_NEAR(calc->GetRollForce(99), 3.0891f, 1e-4) << "a class outside the table takes the first";
    // This is 1 / 0.441, and type 1 below gives 1 / 0.49, so type 2 needs about 11 % more energy
    // for the same work.
    EXPECT_NEAR(calc->GetPowerFactor(), 2.2675738f, 1e-6);
    EXPECT_EQ(eval->GetUTurnPenalty(), 1946u);
    EXPECT_EQ(eval->GetAstarCost(1000), 973u);
    // One cost unit is 1/500 Wh. Coarsening divides by 500 and drops the rest, 1499 / 500 = 2.998
    // giving 2, so going back yields 1000 and not 1499.
    EXPECT_EQ(eval->UpdateCostWithResolution(1499, false), 2u);
    EXPECT_EQ(eval->UpdateCostWithResolution(2, true), 1000u);

    m_prefs.ebike.type = 1;
    EXPECT_NEAR(Make()->GetEnergyCalculator()->GetPowerFactor(), 2.0408163f, 1e-6);
    // The 30 and the 70 add up to the 100 kg that the weight is checked against.
    m_prefs.ebike = {2, 30.0f, 70.0f, 0.0f, 0.0f};
    EXPECT_NEAR(Make()->GetEnergyCalculator()->GetWeightN(), 100.0f * 9.80665f, 1e-3);
}

TEST_F(EBikeEvalTest, AFlatLinkByDayAndAtNight)
{
    auto day = Make();
    EXPECT_EQ(day->GetLinkCost(*FlatLink(false), true, true, m_plain), 4366u); // 8.7321 Wh
    EXPECT_TRUE(day->GetEnergyCalculator()->IsDay(true));
    // Night needs an evaluator of its own, because the first one has already settled on day for
    // this side. The 0.2106 Wh between the two prices are 4 W more over the 1/19 h ride.
    auto night = Make();
    EXPECT_EQ(night->GetLinkCost(*FlatLink(true), true, true, m_plain), 4471u); // 8.9427 Wh
    EXPECT_FALSE(night->GetEnergyCalculator()->IsDay(true));
    // The side keeps its first decision.
    EXPECT_EQ(night->GetLinkCost(*FlatLink(false), true, true, m_plain), 4471u);
}

TEST_F(EBikeEvalTest, PressureByAltitudeAndItsCache)
{
    auto eval = Make();
    const EBikeEnergyCalculator* calc = eval->GetEnergyCalculator();
    // 101325 - 11.3 x 1000 = 90025. Computed afresh, 1050 m would give 89460, so the equal answer
    // on the next line can only be the stored one.
    EXPECT_NEAR(calc->GetAmbientPressurePA(1000, true), 90025.0f, 0.5f);
    EXPECT_NEAR(calc->GetAmbientPressurePA(1050, true), 90025.0f, 0.5f) << "from the cache";
    EXPECT_NEAR(Make()->GetEnergyCalculator()->GetAmbientPressurePA(2000, true), 79836.0f, 5.0f);
    // The linear rule stops at 1500 m, where the power law takes over.
    EXPECT_NEAR(Make()->GetEnergyCalculator()->GetAmbientPressurePA(1499, true), 101325.0f - 11.3f * 1499, 0.5f);
    // A separate evaluator is used for 1499 m and for 1500 m, since the cache would otherwise
    // answer the second question with the first value. The pressure steps up by about 438 Pa where
    // the rules change.
    EXPECT_NEAR(Make()->GetEnergyCalculator()->GetAmbientPressurePA(1500, true), 84824.0f, 5.0f);
}

TEST_F(EBikeEvalTest, ThePressureDoesNotDependOnWhichSideAskedFirst)
{
    m_dest.SetTemperature(-10.0f);
    auto fresh = Make();
    // This is the reference value: the backward side asked on an evaluator whose forward side was
    // never used. If both sides shared one cache entry, the second evaluator would return the
    // forward pressure for the same altitude.
    const float backwardAlone = fresh->GetEnergyCalculator()->GetAmbientPressurePA(2000, false);
    auto eval = Make();
    eval->GetEnergyCalculator()->GetAmbientPressurePA(2000, true);
    EXPECT_FLOAT_EQ(eval->GetEnergyCalculator()->GetAmbientPressurePA(2000, false), backwardAlone);
    EXPECT_LT(backwardAlone, eval->GetEnergyCalculator()->GetAmbientPressurePA(2000, true));
}

TEST_F(EBikeEvalTest, TemperaturesBySide)
{
    m_dest.SetTemperature(-10.0f);
    auto eval = Make();
    EXPECT_FLOAT_EQ(eval->GetEnergyCalculator()->GetTemperatureC(true), 20.0f) << "none known at the start";
    EXPECT_FLOAT_EQ(eval->GetEnergyCalculator()->GetTemperatureC(false), -10.0f);
    // Colder air is denser: the backward side pays more for the same link.
    const unsigned forward = eval->GetLinkCost(*FlatLink(), true, true, m_plain);
    EXPECT_EQ(forward, 4366u);
    EXPECT_GT(eval->GetLinkCost(*FlatLink(), true, false, m_plain), forward);
}

TEST_F(EBikeEvalTest, GradesFerriesAndLinksWithoutASpeed)
{
    auto eval = Make();
    SampledLink descent(1000);
    PlaceOnMeridian(*descent, NoonLongitude());
    descent.Samples({100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0});
    // The grade force outweighs drag and rolling: only 2 W of auxiliary power for 1/19 h.
    EXPECT_EQ(eval->GetLinkCost(*descent, true, true, m_plain), 53u);
    EXPECT_GT(eval->GetLinkCost(*descent, false, true, m_plain), 4366u) << "the same link climbed";

    for (uint8 type : {25, 26}) {
        auto ferry = FlatLink();
        ferry->nbLinkDrawType = type;
        EXPECT_EQ(eval->GetLinkCost(*ferry, true, true, m_plain), 0u) << int(type);
    }
    // This ferry is marked by its attribute bit and has no speed, so it gets the price that stands
    // for no route, not the zero of a ferry that carries the bicycle.
    auto ferryWithoutSpeed = FlatLink();
    ferryWithoutSpeed->unAttributes = kLinkFerry;
    ferryWithoutSpeed->nbSpeed = 0;
    EXPECT_EQ(eval->GetLinkCost(*ferryWithoutSpeed, true, true, m_plain), 0x7FFFFFu);

    // A rise of 10 m over no length has no defined grade. The static force must fall back to
    // rolling resistance alone, or the division by the length would spoil the price.
    SampledLink empty(0);
    empty.Samples({0, 10});
    EXPECT_EQ(eval->GetLinkCost(*empty, true, true, m_plain), 0u);
    EXPECT_NEAR(eval->GetEnergyCalculator()->GetForceStatic(*empty, true), 3.0891f, 1e-4) << "no grade";
}

TEST_F(EBikeEvalTest, NoThroughTrafficPenaltyIsAFlatStretchOfTheLastLink)
{
    auto eval = Make();
    EXPECT_EQ(eval->GetConnectionPenalty_ToNoThroughTraffic(true), 0u) << "no link priced yet";
    SampledLink climb(1000);
    PlaceOnMeridian(*climb, NoonLongitude());
    climb.Climb(11, 5);
    // The link just priced is a climb, yet the penalties come out as for level ground, so its
    // grade must not enter them.
    eval->GetLinkCost(*climb, true, true, m_plain);
    // 800 m of the flat link: 0.8 x 8.7321 Wh; leaving, 200 m.
    EXPECT_EQ(eval->GetConnectionPenalty_ToNoThroughTraffic(true), 3493u);
    EXPECT_EQ(eval->GetConnectionPenalty_ToNoThroughTraffic(false), 873u);
}

TEST_F(EBikeEvalTest, SpeedsWithoutStreetClassesOrSlopes)
{
    auto eval = Make();
    auto link = MakeLink(1000, 60);
    // The link's own 60 km/h plays no part; the draw type decides the speed here, and the
    // attribute set further down overrides the 2.5 km/h of type 22.
    link->nbLinkDrawType = 5;
    EXPECT_FLOAT_EQ(eval->GetLinkCostSpeedF(*link, true), 19.0f);
    link->nbLinkDrawType = 22;
    EXPECT_FLOAT_EQ(eval->GetLinkCostSpeedF(*link, true), 2.5f);
    link->unAttributes = 0x20;
    EXPECT_FLOAT_EQ(eval->GetLinkCostSpeedF(*link, true), 5.0f);
    SampledLink climb(1000);
    climb.Climb(11, 10);
    EXPECT_FLOAT_EQ(eval->GetLinkSpeedKmH(*climb, true), 19.0f);
}

} // namespace RoutingLinkEval_EBike_test
} // namespace
