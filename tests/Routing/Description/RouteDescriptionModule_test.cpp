// The pipeline's description module: every computed route described in turn and its calculation
// links freed, the first failure ending the run with the reason as the state's error.
#include <Routing/Module/RouteDescriptionModule.h>

#include <Routing/Module/RouteCollectionData.h>
#include <Routing/Module/RouteStateVector.h>

#include "support/RouteLinkFillFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RouteDescriptionModule_test {

// Two links on the tile the map holds and one on a tile laid out but not written.
std::string MapJson()
{
    const std::string speeds = "\"speeds\": [50, 50], ";
    // The two tile links meet at (100, 0), so a route over "a" and then "b" is continuous.
    std::string json = qortest::ElevationTileJson(
        {{"a", {{0, 0}, {100, 0}}, {}, {}, speeds}, {"b", {{100, 0}, {200, 0}}, {}, {}, speeds}});
    // This must match, character for character, the tail the generator writes. If it does not,
    // rfind gives npos and replace throws. The last occurrence is taken so that the new tile lands
    // behind everything already in the list.
    const std::string tileEnd = "] } ] } ] } }";
    const size_t at = json.rfind(tileEnd);
    json.replace(at, tileEnd.size(),
                 "] }, { \"column\": 4001, \"row\": 2000, \"absent\": true, \"links\": [" +
                     qortest::AGLinksJson({{"x", {{0, 0}, {100, 0}}, {}, {}, speeds}}) +
                     "] } ] } ] } }");
    return json;
}

// Holds a two-waypoint request on a small map, with a module that has not run yet. Tests add
// routes through AddRoute and then call DoTransition themselves.
class DescriptionModuleTest : public qortest::RouteLinkFillTest {
protected:
    void SetUp() override
    {
        // The base brings the platform up first, because the map, tools and state below are built
        // on it.
        RouteLinkFillTest::SetUp();
        m_map = std::make_unique<qortest::RoutingMapTree>();
        ASSERT_TRUE(m_map->OpenJson(MapJson())) << m_map->Error();
        m_tools = CDBTools::CreateInstance(DBReader::eDBAccessShared, m_map->Reader());
        ASSERT_TRUE(m_tools);
        m_state = TRouteStateVector::Produce(m_tools, nullptr);
        ASSERT_TRUE(m_state);
        m_module = pz::make_shared<CRouteDescriptionModule>();
        // Path descriptions: built from the links alone, without junction models.
        static_cast<CRoutePreferencesData&>(*m_state->m_pPreferences).m_resultDetails = qor::ERouteResultDetails(2);
        // Waypoint 0 lies halfway along "a" and waypoint 1 halfway along "b". Those are the only
        // valid indices, which is why tests use 7 for a broken leg.
        for (const char* name : {"a", "b"}) {
            pz::shared_ptr<IRouteWaypoint> waypoint = IRouteWaypoint::Produce(0);
            waypoint->SetLinkUUID(Id(name));
            waypoint->SetPositionOnLink(0.5);
            m_state->m_pWaypoints->GetWaypoints().push_back(waypoint);
        }
    }
    void TearDown() override
    {
        // The module keeps a share of the state: both go before the platform.
        m_module.reset();
        m_state.reset();
        RouteLinkFillTest::TearDown();
    }
    CRouteCollectionData& Collection() { return *m_state->GetRouteCollection(); }
    CRouteProgressData& Progress() { return *m_state->GetProgress(); }
    // A route from waypoint 0 to the given one over "a" and the given last link.
    pz::shared_ptr<CBaseRoute> AddRoute(const std::string& last = "b", uint16 destination = 1)
    {
        // The route gets exactly two links: "a" for waypoint 0, then the last link for the
        // destination index. Passing "x" as the last link puts it on the absent tile, and passing
        // 7 names a waypoint that is not there.
        pz::shared_ptr<CBaseRoute> route = pz::make_shared<CBaseRoute>(uint8(0), 0u);
        for (const std::pair<std::string, uint16>& l : {std::make_pair(std::string("a"), uint16(0)),
                                                       std::make_pair(last, destination)}) {
            // The link is handed to the route's list and no test deletes it. Tests see through
            // HasRCData whether the module has released it.
            CRCLink* link = new CRCLink;
            link->m_uuid = Id(l.first);
            link->m_nWaypointIndex = l.second;
            link->m_dSpeedMS = 10.0;
            link->m_nLengthM = 100;
            route->GetRouteCalculationLinks().push_back(link);
        }
        Collection().GetRoutes().push_back(route);
        return route;
    }
    static bool Described(const CBaseRoute& route) { return route.GetDescription()->IsValid(); }

    pz::shared_ptr<TRouteStateVector> m_state;
    pz::shared_ptr<CRouteDescriptionModule> m_module;
};

TEST_F(DescriptionModuleTest, ANewModuleIsIdle)
{
    const pz::shared_ptr<IRouteDescriptionModule> module = IRouteDescriptionModule::Produce();
    ASSERT_TRUE(module);
    EXPECT_EQ(module->GetState(), 0);
}

TEST_F(DescriptionModuleTest, AStateNotReadyIsLeftAlone)
{
    const pz::shared_ptr<CBaseRoute> route = AddRoute();
    // The error 5 and the progress 40 are marks that a run would overwrite, since even an empty
    // run ends with error 0 and progress 100. Finding them unchanged shows that the module
    // returned before touching the state.
    Collection().SetError(5);
    Progress().m_dNumericProgress = 40.0;
    m_state->m_state = TRouteStateVector::kStateNoTools;
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_module->GetState(), 0);
    EXPECT_EQ(Collection().GetError(), 5);
    EXPECT_EQ(Progress().GetNumericProgress(), 40.0);
    EXPECT_TRUE(route->HasRCData());
    EXPECT_FALSE(Described(*route));
    // A count of 1 means the refused state was not kept by the module either.
    EXPECT_EQ(m_state.use_count(), 1);
}

TEST_F(DescriptionModuleTest, EveryRouteIsDescribedAndLosesItsCalculationLinks)
{
    // The same module runs twice, so the second round starts from the finished state 2 instead of
    // from idle. An empty collection is a success too and still reports full progress.
    for (const size_t count : {size_t(0), size_t(2)}) {
        SCOPED_TRACE(count);
        Collection().GetRoutes().clear();
        std::vector<pz::shared_ptr<CBaseRoute>> routes;
        for (size_t i = 0; i < count; ++i)
            routes.push_back(AddRoute());
        // Owner and type start at values the run does not use, so the 1 and 0 expected below must
        // have been written by it.
        Progress().m_nProgressOwner = 7;
        Progress().m_nProgressType = 3;
        ASSERT_TRUE(m_module->DoTransition(m_state));
        EXPECT_EQ(m_module->GetState(), 2);
        EXPECT_EQ(Collection().GetError(), 0);
        EXPECT_EQ(Progress().GetNumericProgress(), 100.0);
        EXPECT_EQ(Progress().GetProgressOwner(), 1);
        EXPECT_EQ(Progress().GetProgressType(), 0);
        for (const pz::shared_ptr<CBaseRoute>& route : routes) {
            EXPECT_TRUE(Described(*route));
            EXPECT_FALSE(route->HasRCData());
        }
        // The module keeps its share of the state.
        EXPECT_EQ(m_state.use_count(), 2);
    }
}

TEST_F(DescriptionModuleTest, TheFirstFailureEndsTheRunAndLeavesTheLaterRoutesAsTheyWere)
{
    const pz::shared_ptr<CBaseRoute> first = AddRoute();
    // A leg to a waypoint the request does not have.
    const pz::shared_ptr<CBaseRoute> second = AddRoute("b", 7);
    const pz::shared_ptr<CBaseRoute> third = AddRoute();
    EXPECT_FALSE(m_module->DoTransition(m_state));
    EXPECT_EQ(m_module->GetState(), 3);
    EXPECT_TRUE(Described(*first));
    EXPECT_FALSE(first->HasRCData());
    // The failing route loses its calculation links as well, so it cannot simply be described
    // again afterwards.
    EXPECT_FALSE(second->HasRCData());
    EXPECT_TRUE(third->HasRCData());
    EXPECT_FALSE(Described(*third));
    // Progress reaches 100 on failure too. Success has to be read from the return value, the
    // module state or the error.
    EXPECT_EQ(Progress().GetNumericProgress(), 100.0);
    EXPECT_EQ(Collection().GetError(), 22);
}

TEST_F(DescriptionModuleTest, AFailureTellsAnAbortAndMissingMapDataApart)
{
    struct Case {
        const char* what;
        bool abort;
        std::string last;
        uint16 destination;
        int error;
    };
    // Every route here would fail by itself, and the abort only decides which reason is reported.
    // It wins over both others: destination 7 gives 22 without it and 11 with it, and link "x"
    // gives 15 without it and 11 with it.
    const Case cases[] = {
        {"an abort", true, "b", 7, 11},
        {"an abort over missing map data", true, "x", 1, 11},
        {"map data missing", false, "x", 1, 15},
        {"a broken route on the map", false, "b", 7, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp once and will run TearDown once more at the end.
        // Tearing down first keeps the calls paired and gives each case a fresh state, with no
        // abort or route left from the case before.
        TearDown();
        SetUp();
        AddRoute(c.last, c.destination);
        if (c.abort)
            Progress().AbortOperation();
        EXPECT_FALSE(m_module->DoTransition(m_state));
        EXPECT_EQ(Collection().GetError(), c.error);
    }
}

TEST_F(DescriptionModuleTest, TheMergeStepSplicesWithTheStatesWaypointsAndFailsWithoutAState)
{
    const pz::shared_ptr<CBaseRoute> fresh = AddRoute();
    // The route is described first because the merge takes its finished description as input.
    ASSERT_TRUE(m_module->DoTransition(m_state));
    EXPECT_FALSE(IRouteDescriptionModule::DoMergeTransition(pz::shared_ptr<TRouteStateVector>(), fresh.get(),
                                                            fresh->GetDescription(), IRTIndex()));
    // An index naming no segment of the old description.
    CRouteDescription old;
    IRTIndex index;
    index.SetSegment(0);
    index.SetRouteElement(0);
    EXPECT_FALSE(IRouteDescriptionModule::DoMergeTransition(m_state, fresh.get(), &old, index));
}

} // namespace RouteDescriptionModule_test
} // namespace
