// The answers every evaluator shares: restriction kinds, one-way rules, resolution, ferry
// boarding, the per-side no-through-traffic switch, restricted-link penalties and the masks.
#include <Routing/Dijkstra/RoutingLinkEval_FastestAuto.h>

#include "support/LinkEvalTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

namespace {
namespace RoutingLinkEval_test {

using qortest::AddCdm;
using qortest::MakeLink;

class RoutingLinkEvalTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_params = CDefRoutingParams::Shared();
        ASSERT_TRUE(m_params);
        // Tests change m_prefs first and call Fastest afterwards, because the evaluator is bound
        // to the preferences as they stand at that call.
        m_prefs.params = m_params.get();
    }
    void TearDown() override
    {
        // The parameters are released before the platform goes down.
        m_params.reset();
        PlatformTest::TearDown();
    }
    // A car (or truck) fastest evaluator bound to m_prefs and m_cdm.
    std::unique_ptr<CAutoFastestRoutingLinkEval> Fastest()
    {
        m_cdm.SetInfo(&m_prefs, 0, 0);
        std::unique_ptr<CAutoFastestRoutingLinkEval> eval(new CAutoFastestRoutingLinkEval);
        // Non-fatal, since this function returns a value; a failed bind still hands the evaluator
        // back.
        EXPECT_TRUE(qortest::BindEval(*eval, m_prefs, &m_cdm));
        return eval;
    }

    pz::shared_ptr<CDefRoutingParams> m_params;
    qortest::LinkEvalPrefs m_prefs;
    qortest::RecordingCDMEval m_cdm;
};

// Checks the three answers and also how often each kind of conditional record is consulted, which
// fixes the order of the tests inside the evaluator: the attribute bit comes first, and a record
// is asked only if the bit has not decided.
TEST_F(RoutingLinkEvalTest, RestrictionKindsAndWhenTheConditionalRecordsAreAsked)
{
    struct Case {
        const char* name;
        uint32 attributes;
        bool accessRecord, destOnlyRecord, holds, avoidToll;
        bool restricted, noRouting, avoided;
        unsigned accessAsks, destOnlyAsks;
    };
    // In the first row the banned bit settles restricted with no access lookup, yet the
    // destination record is still asked once and sets noRouting. A ban does not hide an avoidance
    // either: banned and toll together report both.
    const Case cases[] = {
        // The banned bit answers at once: the access record is never walked, but destination-only
        // is still worked out.
        {"banned bit", kLinkNoCar, true, true, true, false, true, true, false, 0, 1},
        {"conditional ban in force", 0, true, false, true, false, true, false, false, 1, 0},
        {"conditional ban not in force", 0, true, false, false, false, false, false, false, 1, 0},
        {"no-routing bit skips the destination record", kLinkCarNoRouting, false, true, true, false, false, true,
         false, 0, 0},
        {"conditional destination-only", 0, false, true, true, false, false, true, false, 0, 1},
        {"avoided only", kLinkToll, false, false, true, true, false, false, true, 0, 0},
        {"banned and avoided", kLinkNoCar | kLinkToll, false, false, true, true, true, false, true, 0, 0},
        {"toll not avoided", kLinkToll, false, false, true, false, false, false, false, 0, 0},
        {"truck bits mean nothing to a car", kLinkNoTruck | kLinkTruckNoRouting, false, false, true, false, false,
         false, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_prefs.avoidToll = c.avoidToll;
        auto eval = Fastest();
        auto link = MakeLink(1000, 50, c.attributes);
        if (c.accessRecord)
            AddCdm(*link, kCdmAccessNo);
        if (c.destOnlyRecord)
            AddCdm(*link, kCdmDestOnly);
        // The recorder gives this answer for whichever record it is asked about, so a case with
        // two records cannot have one in force and the other not.
        m_cdm.holds = c.holds;
        // Starts the counts from zero for this case, so lookups from earlier cases are not
        // included.
        m_cdm.asked.clear();
        // Starting from true proves that the evaluator clears the outputs that do not apply.
        bool restricted = true, noRouting = true, avoided = true;
        const bool any = eval->LinkIsRestrictedByType(*link, restricted, noRouting, avoided);
        EXPECT_EQ(restricted, c.restricted);
        EXPECT_EQ(noRouting, c.noRouting);
        EXPECT_EQ(avoided, c.avoided);
        // The return value is the OR of the three outputs, so an avoided link alone already makes
        // it true.
        EXPECT_EQ(any, c.restricted || c.noRouting || c.avoided);
        EXPECT_EQ(m_cdm.AskedWith(kCdmAccessNo), c.accessAsks);
        EXPECT_EQ(m_cdm.AskedWith(kCdmDestOnly), c.destOnlyAsks);
    }
}

TEST_F(RoutingLinkEvalTest, DirectionCodesAgainstTheEnteredNodePerSide)
{
    struct Case {
        uint8 code;
        bool side, enteredAtFirst, restricted;
        int visitFirst, visitSecond;
    };
    // Code 1 allows travel from the first node to the second, code 2 the reverse, and 0 and 3 both
    // ways. Forward, a code 1 link may be entered at its first node and only its second may be
    // visited. The backward side runs against travel, so it enters at the second node and visits
    // the first.
    const Case cases[] = {
        {1, true, true, false, 0, 1},  {1, true, false, true, 0, 1},  {1, false, true, true, 1, 0},
        {1, false, false, false, 1, 0}, {2, true, true, true, 1, 0},  {2, true, false, false, 1, 0},
        {2, false, true, false, 0, 1}, {2, false, false, true, 0, 1}, {0, true, true, false, 1, 1},
        {0, false, false, false, 1, 1}, {3, true, false, false, 1, 1}, {3, false, true, false, 1, 1},
    };
    auto eval = Fastest();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " side " << c.side << " first "
                                        << c.enteredAtFirst);
        auto link = MakeLink();
        link->nbDirection = c.code;
        EXPECT_EQ(eval->LinkEntranceIsRestricted(c.side, *link, c.enteredAtFirst), c.restricted);
        // -1 is not a valid answer, so an output left unwritten would be caught.
        int first = -1, second = -1;
        // The allowed visits depend on the code and the side, not on the node entered, so both
        // entry cases expect the same pair.
        EXPECT_TRUE(eval->GetAllowedVisit(c.side, *link, first, second));
        EXPECT_EQ(first, c.visitFirst);
        EXPECT_EQ(second, c.visitSecond);
        // With no conditional record on the link, its own code comes back unchanged, including 3.
        EXPECT_EQ(eval->GetCDMDirection(*link), c.code);
    }
}

TEST_F(RoutingLinkEvalTest, ATimeDependentDirectionOverridesTheLinksOwn)
{
    auto eval = Fastest();
    auto link = MakeLink();
    link->nbDirection = 0;
    // The record carries code 2, which forbids entering at the first node on the forward side; the
    // link's own code 0 would allow it.
    AddCdm(*link, kCdmDirection, 2);
    m_cdm.holds = true;
    EXPECT_TRUE(eval->LinkEntranceIsRestricted(true, *link, true));
    // Only the recorder's answer changes. The same evaluator and link must now give the other
    // result, so the direction is worked out anew on each call.
    m_cdm.holds = false;
    EXPECT_FALSE(eval->LinkEntranceIsRestricted(true, *link, true));
}

TEST_F(RoutingLinkEvalTest, ResolutionIsSixteenthsOfASecond)
{
    auto eval = Fastest();
    // With false, cost units become whole seconds and the remainder is dropped: 17 / 16 is 1 and
    // 15 / 16 is 0.
    EXPECT_EQ(eval->UpdateCostWithResolution(17, false), 1u);
    EXPECT_EQ(eval->UpdateCostWithResolution(15, false), 0u);
    EXPECT_EQ(eval->UpdateCostWithResolution(1, true), 16u);
    // With true, seconds are multiplied by 16 in 32 bits, and the top bits are lost on overflow:
    // 0x10000001 x 16 is 0x100000010, leaving 0x10. Only values below 0x10000000 convert without
    // wrapping.
    EXPECT_EQ(eval->UpdateCostWithResolution(0x10000001u, true), 0x10u);
}

TEST_F(RoutingLinkEvalTest, FerryBoardingIsPaidOnceFromLandOnBothSides)
{
    struct Case {
        bool side, settledIsFerry, nextIsFerry;
        unsigned expected;
    };
    // Boarding costs 900 s, or 14400 units, and is due only when travel goes from land onto a
    // ferry. Forward, that is a settled land link with a ferry next; backward, a settled ferry
    // with a land link next. Leaving a ferry or changing from one to another is free.
    const Case cases[] = {
        {true, false, true, 900u * 16}, {true, true, false, 0}, {true, true, true, 0}, {true, false, false, 0},
        // Backward, the link being settled comes first in travel order.
        {false, true, false, 900u * 16}, {false, false, true, 0}, {false, true, true, 0}, {false, false, false, 0},
    };
    auto eval = Fastest();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " settled " << c.settledIsFerry << " next "
                                        << c.nextIsFerry);
        EXPECT_EQ(eval->GetConnectionPenalty_ConnectFromLink_NonFerryToFerry(c.side, c.settledIsFerry, c.nextIsFerry),
                  c.expected);
    }
}

TEST_F(RoutingLinkEvalTest, NoThroughTrafficSwitchTurnsOffOneSideOnly)
{
    auto eval = Fastest();
    // A second evaluator with the same preferences shows that the switch belongs to one object and
    // is not shared.
    auto other = Fastest();
    EXPECT_TRUE(eval->IsNoThroughTrafficPenaltyApplied(true));
    EXPECT_TRUE(eval->IsNoThroughTrafficPenaltyApplied(false));
    eval->DisableNoThroughTrafficPenalty(true);
    EXPECT_FALSE(eval->IsNoThroughTrafficPenaltyApplied(true));
    // The other side keeps its penalty until it is switched off itself.
    EXPECT_TRUE(eval->IsNoThroughTrafficPenaltyApplied(false));
    eval->DisableNoThroughTrafficPenalty(false);
    EXPECT_FALSE(eval->IsNoThroughTrafficPenaltyApplied(false));
    EXPECT_TRUE(other->IsNoThroughTrafficPenaltyApplied(true));
}

TEST_F(RoutingLinkEvalTest, RestrictedLinkPenaltyIsTheSecondsParameterTimesSixteen)
{
    auto eval = Fastest();
    // Shifting by 4 turns seconds into sixteenths: 2700 s is 43200 units. A banned link costs the
    // most, then an avoided one, then a no-routing one.
    EXPECT_EQ(eval->GetConnectionPenalty_ToRestrictedLink(IRoutingParameters::eRestrictionAvoided), 2700u << 4);
    EXPECT_EQ(eval->GetConnectionPenalty_ToRestrictedLink(IRoutingParameters::eRestrictionNoRouting), 1800u << 4);
    EXPECT_EQ(eval->GetConnectionPenalty_ToRestrictedLink(IRoutingParameters::eRestrictionRestricted), 7200u << 4);
}

TEST_F(RoutingLinkEvalTest, MasksFollowTheTransportModeAndAvoidBitsThePreferences)
{
    struct ModeCase {
        int mode;
        uint32 restricted, noThrough, noRouting;
    };
    // The no-through mask is the common bit 0x10000 plus the mode's own no-routing bit: 0x400 for
    // cars, 0x100 for trucks. A no-routing link therefore also counts as no through traffic.
    for (const ModeCase& c : {ModeCase{0, 0x200, 0x10400, 0x400}, ModeCase{1, 0x80, 0x10100, 0x100}}) {
        m_prefs.mode = c.mode;
        auto eval = Fastest();
        EXPECT_EQ(eval->GetRestrictedTypeMask(), c.restricted);
        EXPECT_EQ(eval->GetNoThroughTrafficMask(), c.noThrough);
        EXPECT_EQ(eval->GetNoRoutingMask(), c.noRouting);
        EXPECT_EQ(eval->GetAvoidMask(), 0u);
        EXPECT_TRUE(eval->IsNoThroughTraffic(*MakeLink(1, 1, kLinkNoThroughTraffic)));
        EXPECT_TRUE(eval->IsNoRouting(*MakeLink(1, 1, c.noRouting)));
        // The XOR swaps the mode's no-routing bit for the other mode's, which must have no effect.
        EXPECT_FALSE(eval->IsNoRouting(*MakeLink(1, 1, c.noRouting ^ (kLinkCarNoRouting | kLinkTruckNoRouting))));
    }
    // The loop above ends in truck mode; the copies made below need the car mode back.
    m_prefs.mode = 0;
    bool qortest::LinkEvalPrefs::*const flags[] = {
        &qortest::LinkEvalPrefs::avoidMotorways, &qortest::LinkEvalPrefs::avoidToll,
        &qortest::LinkEvalPrefs::avoidFerries, &qortest::LinkEvalPrefs::avoidUnpaved,
        &qortest::LinkEvalPrefs::avoidCarpool};
    // Paired by index with the flags above, so both lists must keep the same order and the loop
    // its count of five.
    const uint32 bits[] = {0x4000, 0x1000, 0x2000, 0x1000000, 0x800000};
    uint32 all = 0;
    // Copied before any flag is set. Each pass tests one flag alone through a copy of this and the
    // growing set through m_prefs: in the second pass the masks are 0x1000 and 0x5000.
    const qortest::LinkEvalPrefs none = m_prefs;
    for (size_t i = 0; i < 5; ++i) {
        qortest::LinkEvalPrefs one = none;
        one.*flags[i] = true;
        m_prefs.*flags[i] = true;
        all |= bits[i];
        // The recorder gets the address of a local that ends with this pass; the Fastest call
        // below points it back at m_prefs.
        m_cdm.SetInfo(&one, 0, 0);
        CAutoFastestRoutingLinkEval eval;
        ASSERT_TRUE(qortest::BindEval(eval, one, &m_cdm));
        EXPECT_EQ(eval.GetAvoidMask(), bits[i]) << i;
        EXPECT_EQ(Fastest()->GetAvoidMask(), all) << i;
    }
}

TEST_F(RoutingLinkEvalTest, BindingWithoutParametersFails)
{
    m_prefs.params = nullptr;
    CAutoFastestRoutingLinkEval eval;
    // Fastest is not used because it expects binding to succeed; without parameters the evaluator
    // must report failure instead.
    EXPECT_FALSE(qortest::BindEval(eval, m_prefs, &m_cdm));
}

} // namespace RoutingLinkEval_test
} // namespace
