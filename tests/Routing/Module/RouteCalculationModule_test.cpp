/*
 * Drives IRouteCalculationModule::Produce with states whose preferences name a calculation type,
 * and checks which concrete module comes back and what happened to the state. The fixture supplies
 * database tools, and UsedState fills a state with leftovers that differ from what initialisation
 * writes, so a reset and an untouched state can be told apart. For an accepted type the module
 * arrives bound to the state, and some modules are then run through DoTransition. For a rejected
 * type the leftovers must still be there. The last two tests need no fixture: they check the route
 * link flags and the order of the virtual methods.
 */
#include <Routing/Module/RouteCalculationModule.h>

#include <DBTools/DBTools.h>
#include <Routing/Module/BaseRoute.h>
#include <Routing/Module/RouteCalculationModule_ManyToMany.h>
#include <Routing/Module/RouteCalculationModule_OverTrack.h>
#include <Routing/Module/RouteCalculationModule_Progressive.h>
#include <Routing/Module/RouteCalculationModule_Ranges.h>
#include <Routing/Module/RouteCalculationModule_Regular.h>
#include <Routing/Module/RouteCalculationModule_RegularEV.h>
#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteProgressData.h>
#include <Routing/Module/RouteStateVector.h>

#include "support/PlatformFixture.h"
#include "support/RouteStateSupport.h"
#include "support/VtableSlot.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
namespace RouteCalculationModule_test {

using qortest::SlotOf;

// Preferences asking for one calculation type, and for things that must not choose the module.
class TypedPreferences : public CRoutePreferencesData {
public:
    // Only the type varies between cases. The overrides below return constants, so a difference in
    // the module produced can come only from the type.
    explicit TypedPreferences(int type) : CRoutePreferencesData(nullptr), m_type(type) {}
    int GetCalculationType() const override { return m_type; }
    int GetTransportMode() const override { return 2; }
    int GetPathAlgorithm() const override { return 1; }
    // True for all types, including 0, where the test demands a module that is not
    // CRouteCalculationModule_RegularEV. The choice therefore cannot rest on this flag.
    bool IsEVRouting() const override { return true; }

private:
    int m_type;
};

class CalculationModule : public qortest::PlatformTest {
protected:
    // The platform is set up before the tools are made. A failed assertion here makes gtest skip
    // the test body, so tests can use m_tools without checking it.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_tools = qortest::UnboundTools();
        ASSERT_TRUE(m_tools);
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the fixture drops its reference to the tools while the platform
        // is still up.
        m_tools.reset();
        qortest::PlatformTest::TearDown();
    }
    // A state whose collection holds two routes from an earlier run, with a waypoint step's error
    // and progress left by the description.
    pz::shared_ptr<TRouteStateVector> UsedState(int type)
    {
        pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(m_tools, nullptr);
        // ASSERT macros cannot be used in a function that returns a value, so a null state goes
        // back to the caller, which asserts on it.
        if (!state)
            return state;
        state->m_pPreferences = pz::make_shared<TypedPreferences>(type);
        state->GetRouteCollection()->GetRoutes().push_back(pz::make_shared<CBaseRoute>());
        state->GetRouteCollection()->GetRoutes().push_back(pz::make_shared<CBaseRoute>());
        // Distinct from both later values: 8 after initialisation and 0 after a finished
        // calculation. Reading 20 again means nobody touched the error.
        state->SetError(20);
        CRouteProgressData* progress = state->GetProgress();
        // Non-zero values, so that the zeros expected after Produce prove a reset.
        progress->m_nProgressOwner = 1;
        progress->m_nProgressType = 2;
        progress->m_dNumericProgress = 100.0;
        return state;
    }

    pz::shared_ptr<CDBTools> m_tools;
};

TEST_F(CalculationModule, ProduceMakesTheModuleOfTheCalculationTypeBoundAndInitialised)
{
    struct Case {
        int type;
        const char* name;
        std::function<bool(IRouteCalculationModule*)> is;
        // Whether the module also casts to CRouteCalculationModule_Regular. Over-track and
        // electric-vehicle modules do, which is why the type 0 predicate has to exclude both by
        // name.
        bool regularBased;
    };
    const Case cases[] = {
        {0, "regular", [](IRouteCalculationModule* m) { return dynamic_cast<CRouteCalculationModule_Regular*>(m) &&
                                                                !dynamic_cast<CRouteCalculationModule_OverTrack*>(m) &&
                                                                !dynamic_cast<CRouteCalculationModule_RegularEV*>(m); },
         true},
        {1, "many-to-many", [](IRouteCalculationModule* m) { return dynamic_cast<CRouteCalculationModule_ManyToMany*>(m) != nullptr; }, false},
        {2, "progressive", [](IRouteCalculationModule* m) { return dynamic_cast<CRouteCalculationModule_Progressive*>(m) != nullptr; }, false},
        {3, "over-track", [](IRouteCalculationModule* m) { return dynamic_cast<CRouteCalculationModule_OverTrack*>(m) != nullptr; }, true},
        {4, "ranges", [](IRouteCalculationModule* m) { return dynamic_cast<CRouteCalculationModule_Ranges*>(m) != nullptr; }, false},
        {5, "electric-vehicle", [](IRouteCalculationModule* m) { return dynamic_cast<CRouteCalculationModule_RegularEV*>(m) != nullptr; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state for each case, since Produce and DoTransition both change it.
        const pz::shared_ptr<TRouteStateVector> state = UsedState(c.type);
        ASSERT_TRUE(state);
        const pz::shared_ptr<IRouteCalculationModule> module = IRouteCalculationModule::Produce(state);
        ASSERT_TRUE(module);
        EXPECT_TRUE(c.is(module.get()));
        // Compared in both directions: type 3 must cast to the regular class, while type 4 must
        // not.
        EXPECT_EQ(dynamic_cast<CRouteCalculationModule_Regular*>(module.get()) != nullptr, c.regularBased);

        const CRouteCalculationModule* base = dynamic_cast<CRouteCalculationModule*>(module.get());
        ASSERT_TRUE(base);
        EXPECT_EQ(base->GetRouteState().get(), state.get());
        EXPECT_EQ(base->GetDBTools(), m_tools.get());
        EXPECT_EQ(base->GetVerbose(), 0);

        // The earlier run's routes are gone and the calculation is marked unfinished.
        EXPECT_TRUE(state->GetRouteCollection()->GetRoutes().empty());
        // Was 20 from UsedState, so the 8 was written during Produce.
        EXPECT_EQ(state->GetError(), 8);
        const CRouteProgressData* progress = state->GetProgress();
        EXPECT_EQ(progress->GetProgressOwner(), 0);
        EXPECT_EQ(progress->GetProgressType(), 0);
        EXPECT_EQ(progress->GetNumericProgress(), 0.0);

        // The electric-vehicle pass has a calculation of its own already.
        if (c.type == 5)
            continue;
        // Holds before DoTransition, with the error still 8 and no routes, so a true answer here
        // does not mean that a route was calculated.
        EXPECT_TRUE(module->IsValidResult(state));
        // The regular, progressive and over-track modules calculate: without waypoints they end with an
        // empty collection.
        if (c.type == 0 || c.type == 2 || c.type == 3) {
            EXPECT_TRUE(module->DoTransition(state, nullptr));
            EXPECT_EQ(state->GetError(), 0);
            EXPECT_TRUE(state->GetRouteCollection()->GetRoutes().empty());
            continue;
        }
        // A module that stops after Init leaves its own mark.
        EXPECT_FALSE(module->DoTransition(state, nullptr));
        // Reached by types 1 and 4: the failed transition leaves the 8 from initialisation in
        // place.
        EXPECT_EQ(state->GetError(), 8);
    }
}

TEST_F(CalculationModule, ATypeOutsideTheSixOrNoStateGivesNoModuleAndLeavesTheState)
{
    // 6 is the first value past the accepted range 0 to 5, -1 the first below it.
    for (const int type : {6, -1, 100}) {
        SCOPED_TRACE(type);
        const pz::shared_ptr<TRouteStateVector> state = UsedState(type);
        ASSERT_TRUE(state);
        EXPECT_FALSE(IRouteCalculationModule::Produce(state));
        // Error 20, two routes and owner 1 are UsedState's values, so the type must be rejected
        // before anything is cleared.
        EXPECT_EQ(state->GetError(), 20);
        EXPECT_EQ(state->GetRouteCollection()->GetRoutes().size(), 2u);
        EXPECT_EQ(state->GetProgress()->GetProgressOwner(), 1);
    }
    EXPECT_FALSE(IRouteCalculationModule::Produce(pz::shared_ptr<TRouteStateVector>()));
    EXPECT_FALSE(IRouteCalculationModule::CanCalculateRangeRoutes());

    // Built directly because Produce yields no module for a null state, which would leave Init's
    // own null handling untested.
    CRouteCalculationModule_Regular regular;
    EXPECT_FALSE(regular.Init(pz::shared_ptr<TRouteStateVector>()));
    EXPECT_EQ(regular.GetDBTools(), nullptr);
    CRouteCalculationModule_Progressive progressive;
    EXPECT_FALSE(progressive.Init(pz::shared_ptr<TRouteStateVector>()));
    // The cache appears only with a successful Init.
    EXPECT_EQ(progressive.GetRoutesCache(), nullptr);
}

TEST_F(CalculationModule, SetVerboseAndTheProgressiveCacheMadeOnce)
{
    const pz::shared_ptr<TRouteStateVector> state = UsedState(2);
    ASSERT_TRUE(state);
    const pz::shared_ptr<IRouteCalculationModule> module = IRouteCalculationModule::Produce(state);
    ASSERT_TRUE(module);
    // The static cast relies on type 2 producing the progressive module, as the first test
    // establishes.
    auto* progressive = static_cast<CRouteCalculationModule_Progressive*>(module.get());
    const CRouteCalculationModule_Progressive::TRoutesCache* cache = progressive->GetRoutesCache();
    ASSERT_NE(cache, nullptr);
    // A second Init keeps the cache, emptied: its routes went with the collection.
    EXPECT_TRUE(progressive->Init(state));
    // Same address as before, so pointers taken earlier stay usable across Init.
    EXPECT_EQ(progressive->GetRoutesCache(), cache);
    EXPECT_TRUE(cache->m_routes.empty());

    // Set through the interface and read from the concrete class; Produce leaves it at 0.
    module->SetVerbose(3);
    EXPECT_EQ(progressive->GetVerbose(), 3);
}

TEST(CalculationModuleRecords, OrigRouteLinksCarryTheirIdAndTwoFlags)
{
    struct Case {
        uint8 flags;
        bool inverse, recalculation;
    };
    // Bit 0 means inverse and bit 1 recalculation allowed. 0xFC sets the six other bits and must
    // give false for both, so the getters have to mask rather than test for non-zero.
    const Case cases[] = {{0x00, false, false}, {0x01, true, false}, {0x02, false, true}, {0x03, true, true}, {0xFC, false, false}};
    for (const Case& c : cases) {
        IRouteCalculationModule::TOrigRouteData::TRouteLink link;
        link.m_linkId = 0x8000000100000002ull;
        link.m_flags = c.flags;
        // The cast prints the flags as a number; a uint8 would be streamed as a character.
        EXPECT_EQ(link.IsInverse(), c.inverse) << int(c.flags);
        EXPECT_EQ(link.IsRecalculationAllowed(), c.recalculation) << int(c.flags);
    }
    IRouteCalculationModule::TOrigRouteData data;
    EXPECT_EQ(data.m_pRoute, nullptr);
    EXPECT_TRUE(data.m_links.empty());
}

// Callers that go through the virtual table depend on these positions. Inserting or reordering a
// virtual method in the interface shifts those after it, including CalculateSegment, which follows
// Init directly.
TEST(CalculationModuleRecords, VirtualOperationsKeepTheirSlots)
{
    // Slots 0 and 1 are the destructors.
    EXPECT_EQ(SlotOf(&IRouteCalculationModule::DoTransition), 2u);
    EXPECT_EQ(SlotOf(&IRouteCalculationModule::IsValidResult), 3u);
    EXPECT_EQ(SlotOf(&IRouteCalculationModule::SetVerbose), 4u);
    EXPECT_EQ(SlotOf(&IRouteCalculationModule::Init), 5u);
    EXPECT_EQ(SlotOf(&CRouteCalculationModule_Regular::CalculateSegment), 6u);
}

} // namespace RouteCalculationModule_test
} // namespace
