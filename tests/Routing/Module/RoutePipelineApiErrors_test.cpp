/*
 * Runs one pipeline state through steps that stop right after entry and checks which error code
 * stays in it, then sends a table of codes through the same state and translation. The two step
 * classes turn away a state that is not ready, write their mark and return false, so that mark is
 * what the request ends with. The first test depends on its order: it reuses one state, and each
 * step overwrites the code left by the one before.
 */
#include <Routing/Module/RouteStateVector.h>

#include <Engine/ApiImpl/ApiTranslations.h>
#include <Routing/Module/RouteCalculationModule.h>
#include <Routing/Module/RouteDescriptionModule.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteWaypointModule.h>

#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"

#include <gtest/gtest.h>

namespace {
namespace RoutePipelineApiErrors_test {

// Steps that write their entry marks as every pipeline step does, then stop there.
class StoppingWaypointStep : public IRouteWaypointModule {
public:
    bool AddWaypoint(const pz::shared_ptr<IRouteWaypoint>&) override { return true; }
    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state, bool, bool) override
    {
        // Readiness comes from GetState, not from the stored error: the test below enters the
        // description step with code 8 already set and still expects 22.
        if (state->GetState() != TRouteStateVector::kStateReady)
            return false;
        state->SetError(TRouteStateVector::kErrWaypointsUnfinished);
        return false;
    }
};

class StoppingDescriptionStep : public IRouteDescriptionModule {
public:
    bool DoTransition(const pz::shared_ptr<TRouteStateVector>& state) override
    {
        if (state->GetState() != TRouteStateVector::kStateReady)
            return false;
        state->SetError(TRouteStateVector::kErrDescriptionUnfinished);
        CRouteProgressData* progress = state->GetProgress();
        // The progress record is filled although the step returns false; the test reads owner 1
        // back from the same state.
        progress->m_nProgressOwner = 1;
        progress->m_nProgressType = 0;
        progress->m_dNumericProgress = 0.0;
        return false;
    }
    int32 GetState() const override { return 0; }
};

using RoutePipelineErrors = qortest::PlatformTest;

// Each step that stops after its entry leaves its own mark, and the request's API result is that
// mark through the API's one table.
TEST_F(RoutePipelineErrors, AStepThatStopsAfterItsEntryLeavesItsOwnCode)
{
    const pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
    ASSERT_TRUE(state);

    StoppingWaypointStep waypoints;
    EXPECT_FALSE(waypoints.DoTransition(state, false, false));
    EXPECT_EQ(state->GetError(), 20);
    EXPECT_EQ(qorTranslations::GetApiError(state->GetError()), -1);

    // A calculation module's Init marks the calculation unfinished.
    const pz::shared_ptr<IRouteCalculationModule> calculation = IRouteCalculationModule::Produce(state);
    ASSERT_TRUE(calculation);
    // Produce alone moved the code from 20 to 8; no DoTransition was called on this module.
    EXPECT_EQ(state->GetError(), 8);
    EXPECT_EQ(qorTranslations::GetApiError(state->GetError()), -15);

    StoppingDescriptionStep description;
    EXPECT_FALSE(description.DoTransition(state));
    EXPECT_EQ(state->GetError(), 22);
    EXPECT_EQ(state->GetProgress()->GetProgressOwner(), 1);
    EXPECT_EQ(qorTranslations::GetApiError(state->GetError()), -1);

    // Without a collection the state reports 19, which is -1 as well.
    state->m_pRouteCollection.reset();
    EXPECT_EQ(qorTranslations::GetApiError(state->GetError()), -1);
}

TEST_F(RoutePipelineErrors, PipelineCodesMapToTheirApiResults)
{
    struct Case {
        TAlgErrors code;
        int api;
    };
    // The mapping is many to one: 3, 6 and 39 all give -20, and 19, 20, 22, 1000 and -1 all give
    // -1, so an API result does not identify the pipeline code behind it.
    const Case cases[] = {
        {0, 0},    {1, -19},  {2, -14},  {3, -20},  {4, -35}, {5, -3},   {6, -20},  {7, -14}, {8, -15},
        {9, -5},   {11, -3},  {14, -37}, {15, -25}, {19, -1}, {20, -1},  {22, -1},  {37, -39}, {38, -25},
        {39, -20}, {40, -18}, {41, -1},  {1000, -1}, {-1, -1},
    };
    const pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(qortest::UnboundTools(), nullptr);
    ASSERT_TRUE(state);
    for (const Case& c : cases) {
        // The code takes the way through the state because GetError can answer something else than
        // what was set, as it does without a collection.
        state->SetError(c.code);
        EXPECT_EQ(qorTranslations::GetApiError(state->GetError()), c.api) << c.code;
    }
}

} // namespace RoutePipelineApiErrors_test
} // namespace
