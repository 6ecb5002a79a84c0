// The info tool's route selection: the reach and tie tolerance from the view's density and
// world-to-screen factor, the order of the candidates, route labels and removals.
#include "support/ShownRoutes.h"
#include "support/InfoToolLabelsFixture.h"
#include "support/PlatformFixture.h"

#include <Engine/ApiImpl/MapView/InfoToolRoutes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace InfoToolRoutes_test {

using qortest::Heard;
using qortest::MeasuredRoute;
using qortest::TReported;
using qorImpl::infotool::TSelRoute;

class InfoToolRoutes : public qortest::InfoToolLabelsTest {
protected:
    void TearDown() override
    {
        if (m_tool)
            m_tool->RoutesCollection()->RemoveAll();
        InfoToolLabelsTest::TearDown();
    }
    pz::shared_ptr<MeasuredRoute> Show(int distance)
    {
        const auto route = pz::make_shared<MeasuredRoute>(distance);
        EXPECT_EQ(qortest::ShowRoute(*m_tool->RoutesCollection(), route), 0);
        return route;
    }
    // The selected routes by their distances, in order.
    std::vector<int> Selected()
    {
        std::vector<int> distances;
        const qor::IList<qor::IRoute>& list = Tool().GetRouteSelection();
        for (int i = 0; i < list.GetCount(); ++i) {
            const auto* route = dynamic_cast<const qorImpl::CRoute*>(list.GetItem(i));
            const auto* measured = route ? dynamic_cast<const MeasuredRoute*>(route->GetRoutePtr().get()) : nullptr;
            distances.push_back(measured ? measured->m_distance : -1000);
        }
        return distances;
    }
};

// Reach R = 32 x round(2 k s) and tolerance T = 32 x round(0.5 k s), s = 1 / world-to-screen
// factor when the view has one, else 4/3.
TEST(InfoToolRouteReach, FromDensityAndWorldToScreenFactor)
{
    const struct {
        float k;
        bool valid;
        float wts;
        int reach, tolerance;
    } cases[] = {
        {10.f, false, 0.f, 32 * 27, 32 * 7},   // 26.67 and 6.67 rounded
        {10.f, true, 0.5f, 32 * 40, 32 * 10},
        {3.78f, false, 0.f, 32 * 10, 32 * 3},  // 96 dpi: 10.08 and 2.52
        {1.f, true, 4.f, 32 * 1, 32 * 0},      // 0.5 rounds up, 0.125 down
        // A factor at or near zero: the widest reach, no overflow.
        {10.f, true, 0.f, INT_MAX, INT_MAX},
        {10.f, true, 1e-9f, INT_MAX, INT_MAX},
        {1.f, true, 1.f / 67108864.f, INT_MAX, 1 << 30}, // 2^27 and 2^25 scaled pixels
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        const qorImpl::infotool::TRouteReach reach = qorImpl::infotool::RouteReach(c.k, c.valid, c.wts);
        EXPECT_EQ(reach.reach, c.reach);
        EXPECT_EQ(reach.tolerance, c.tolerance);
    }
}

// Only routes 0 <= d < R are candidates; a route without an object, or not measured, is skipped.
TEST_F(InfoToolRoutes, RoutesNearerThanTheReachAreSelectedNearestFirst)
{
    qortest::LabelsView& view = Attach();
    // 10 pixels a millimetre, no factor: R = 864, T = 224.
    Show(863);
    Show(864);
    Show(-1);
    Show(0);
    Show(400);
    EXPECT_EQ(m_tool->RoutesCollection()->AddRoute(qorImpl::CRoute(), {}, nullptr, nullptr), -15) << "no route data";
    Select();
    EXPECT_EQ(Selected(), (std::vector<int>{0, 400, 863}));
    EXPECT_EQ(m_heard, (Heard{"selection", "routes 3"}));

    view.factor = 0.5f; // s = 2: R = 1280
    Select();
    // 863 and 864 tie: the later shown first.
    EXPECT_EQ(Selected(), (std::vector<int>{0, 400, 864, 863}));
}

// Within the tolerance the route ordered later comes first, even when farther.
TEST_F(InfoToolRoutes, WithinTheToleranceTheLaterRouteComesFirst)
{
    Attach();
    const struct {
        int older, newer;
        std::vector<int> order;
    } cases[] = {
        {100, 100 + 224, {324, 100}}, // exactly T apart: a tie
        {100, 100 + 225, {100, 325}}, // beyond T: nearer first
        {400, 300, {300, 400}},
        {300, 300, {300, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newer);
        m_tool->RoutesCollection()->RemoveAll();
        const auto older = Show(c.older);
        const auto newer = Show(c.newer);
        Select();
        ASSERT_EQ(Selected(), c.order);
        if (c.older == c.newer) {
            const auto* first = dynamic_cast<const qorImpl::CRoute*>(Tool().GetRouteSelection().GetItem(0));
            EXPECT_EQ(first->GetRoutePtr(), newer);
        }
    }
}

// The tie rule is no strict weak ordering: routes 0, T and 2T apart compare in a circle. The
// candidates' order never reaches outside them, and two routes get exactly the rule's order.
class InfoToolRouteOrder : public qortest::PlatformTest {
};

TEST_F(InfoToolRouteOrder, ACircularTieNeverLeavesTheCandidates)
{
    const int tolerance = 224;
    std::vector<pz::shared_ptr<MeasuredRoute>> routes;
    pz::vector<TSelRoute> candidates;
    for (int i = 0; i < 50; ++i) {
        routes.push_back(pz::make_shared<MeasuredRoute>(i * tolerance / 2));
        TSelRoute candidate;
        candidate.route = routes.back();
        candidate.distance = routes.back()->m_distance;
        candidates.push_back(candidate);
    }
    std::reverse(candidates.begin(), candidates.end());
    qorImpl::infotool::OrderRoutes(candidates, tolerance);
    ASSERT_EQ(candidates.size(), 50u);
    std::vector<CRouteSys*> seen;
    for (const TSelRoute& c : candidates)
        seen.push_back(c.route.get());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "every route once";

    // A circle of three: a before b before c before a.
    const auto a = pz::make_shared<MeasuredRoute>(0), b = pz::make_shared<MeasuredRoute>(tolerance),
               c = pz::make_shared<MeasuredRoute>(2 * tolerance);
    auto sel = [](const pz::shared_ptr<MeasuredRoute>& r) {
        TSelRoute s;
        s.route = r;
        s.distance = r->m_distance;
        return s;
    };
    EXPECT_TRUE(qorImpl::infotool::RouteBefore(sel(c), sel(b), tolerance));
    EXPECT_TRUE(qorImpl::infotool::RouteBefore(sel(b), sel(a), tolerance));
    EXPECT_TRUE(qorImpl::infotool::RouteBefore(sel(a), sel(c), tolerance));
    pz::vector<TSelRoute> two{sel(a), sel(b)};
    qorImpl::infotool::OrderRoutes(two, tolerance);
    EXPECT_EQ(two[0].route, b);
    pz::vector<TSelRoute> apart{sel(c), sel(a)};
    qorImpl::infotool::OrderRoutes(apart, tolerance);
    EXPECT_EQ(apart[0].route, a);
}

// A route label selects its route only, however near the others; the last label reported wins;
// a label whose route is gone leaves the selection empty.
TEST_F(InfoToolRoutes, ARouteLabelSelectsOnlyItsRoute)
{
    qortest::LabelsView& view = Attach();
    Show(0);
    const auto labelled = Show(500);
    const auto other = Show(600);
    qortest::RouteSymbol first(labelled), second(other);
    qortest::TestLabel firstLabel(u"r1", pz::Vec2<int>(), &first), secondLabel(u"r2", pz::Vec2<int>(), &second);
    view.labels = {{&firstLabel, 8, 10}};
    Select();
    EXPECT_EQ(Selected(), std::vector<int>{500});
    view.labels = {{&firstLabel, 8, 10}, {&secondLabel, 8, 10}};
    Select();
    EXPECT_EQ(Selected(), std::vector<int>{600});

    pz::shared_ptr<MeasuredRoute> gone = pz::make_shared<MeasuredRoute>(0);
    qortest::RouteSymbol goneSymbol(gone);
    gone.reset();
    qortest::TestLabel goneLabel(u"gone", pz::Vec2<int>(), &goneSymbol);
    view.labels = {{&goneLabel, 8, 10}};
    m_heard.clear();
    Select();
    EXPECT_EQ(Selected(), std::vector<int>{});
    EXPECT_EQ(m_heard, Heard{"selection"});
    // The next Select measures again.
    view.labels.clear();
    Select();
    EXPECT_EQ(Selected(), (std::vector<int>{0, 600, 500}));
}

// Removal: null empties; a route selected twice loses its first entry only; no notice.
TEST_F(InfoToolRoutes, RemovalTakesTheFirstEqualEntryOnly)
{
    Attach();
    const auto near = Show(10);
    const auto far = Show(20);
    Select();
    auto& list = const_cast<qorImpl::CInfoTool::TRouteList&>(Tool().GetRouteSelection());
    list.AddItemImpl(qorImpl::CRoute(near), -1);
    // 10 and 20 tie: the later route first.
    ASSERT_EQ(Selected(), (std::vector<int>{20, 10, 10}));
    m_heard.clear();
    const qorImpl::CRoute removed(near);
    Tool().RemoveRouteFromSelection(&removed);
    EXPECT_EQ(Selected(), (std::vector<int>{20, 10}));
    const qorImpl::CRoute unknown(pz::make_shared<MeasuredRoute>(30));
    Tool().RemoveRouteFromSelection(&unknown);
    EXPECT_EQ(Selected(), (std::vector<int>{20, 10}));
    // The view removes a route that leaves its collection.
    const pz::shared_ptr<qorImpl::CRoutesCollection::TRoute> entry = pz::make_shared<qorImpl::CRoutesCollection::TRoute>();
    ASSERT_EQ(entry->m_route.Assign(qorImpl::CRoute(far)), 0);
    m_tool->ItemRemoved(&entry);
    EXPECT_EQ(Selected(), (std::vector<int>{10}));
    m_tool->ItemRemoved(static_cast<const pz::shared_ptr<qorImpl::CRoutesCollection::TRoute>*>(nullptr));
    EXPECT_EQ(Selected(), std::vector<int>{});
    EXPECT_EQ(m_heard, Heard{});
}

} // namespace InfoToolRoutes_test
} // namespace
