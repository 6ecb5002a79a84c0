// The labels of a route's dominant roads: a road's name with its numbers, the long roads in the
// order they occur, and for the alternatives of one calculation a road of each one's own where it
// has one; a range's single label with its value and unit.
#include "support/DescribedRouteSys.h"
#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"

#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/RouteImpl.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {
namespace RouteSysDominantRoads_test {

using Labels = std::vector<std::u16string>;

// One name of a link: its text, its shield kind (0 a plain name), spoken form and priority.
struct Name {
    // Brace lists name only the text, the rest keeping their defaults.
    Name(std::u16string t = {}, uint32 k = 0, std::u16string p = {}, uint8 prio = 255)
        : text(std::move(t)), kind(k), phoneme(std::move(p)), priority(prio)
    {
    }
    std::u16string text;
    uint32 kind = 0;
    std::u16string phoneme;
    uint8 priority = 255;
};
using Names = std::vector<Name>;
// A stretch of road: its names and its length in metres.
struct Road {
    Names names;
    uint32 metres;
};

Name Number(const char16_t* text, uint32 kind = 1) { return Name{text, kind, u"", 255}; }

class LabelledRoute : public qortest::DescribedRouteSys {
public:
    // One leg over these links, driven in this order.
    void Drive(const std::vector<Road>& roads)
    {
        std::string text = "W 45.0 10.0\nW 45.1 10.0\nS 0 1\nE 22\nE 10\n";
        int id = 1;
        for (const Road& road : roads) {
            text += "L " + std::to_string(0x100000000ull | unsigned(id)) + " t=" + std::to_string(road.metres / 10) +
                    ",0,0 d=" + std::to_string(road.metres) + ",0,0 p=45.0," + std::to_string(10.0 + 0.001 * id) +
                    " p=45.0," + std::to_string(10.0 + 0.001 * (id + 1)) + "\n";
            ++id;
        }
        ASSERT_TRUE(Describe(text));
        Rename(roads);
    }
    // New names for the links, as many as the route has.
    void Rename(const std::vector<Road>& roads)
    {
        const std::vector<CRDRouteLink*> links = Links();
        ASSERT_EQ(links.size(), roads.size());
        for (size_t i = 0; i < links.size(); ++i) {
            links[i]->m_attributes.m_names.clear();
            for (const Name& n : roads[i].names) {
                DBReader::TLinkName name;
                name.m_strName.SetString(n.text.c_str());
                name.m_strPhoneme.SetString(n.phoneme.c_str());
                name.m_uiKind = n.kind;
                name.m_ucPriority = n.priority;
                links[i]->m_attributes.m_names.push_back(name);
            }
        }
    }
    Labels Read() const
    {
        const qor::IList<qor::IString>& list = GetDominantRoads();
        Labels out;
        for (int i = 0; i < list.GetCount(); ++i) {
            const qor::IString* text = list.GetItem(i);
            out.push_back(text->GetData() ? std::u16string(text->GetData(), size_t(text->GetLength())) : u"");
        }
        return out;
    }
};

class DominantRoads : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_params = CRoutingParams::Instance();
        ASSERT_TRUE(m_params);
        m_oldPercent = m_params->GetDominantRoadMinLengthPercent();
        m_params->SetDominantRoadMinLengthPercent(20);
    }
    void TearDown() override
    {
        m_params->SetDominantRoadMinLengthPercent(m_oldPercent);
        m_params.reset();
        m_live.reset();
        CRouteSys::ReleaseStaticData();
        PlatformTest::TearDown();
    }
    // A route over roads, listed among the live routes with the calculation solution.
    pz::shared_ptr<LabelledRoute> Route(const std::vector<Road>& roads, int32 solution)
    {
        pz::shared_ptr<LabelledRoute> route = pz::make_shared<LabelledRoute>();
        route->Drive(roads);
        route->SetSolutionId(solution);
        route->AssignOrderId();
        if (!m_live)
            m_live = CRouteSys::TRoutesListSingleton::Get(true);
        m_live->m_routes.push_back(route);
        return route;
    }

    pz::shared_ptr<CRoutingParams> m_params;
    uint32 m_oldPercent = 0;
    pz::shared_ptr<CRouteSys::TRoutesListSingleton> m_live;
};

const Name kMain{u"Main Street"};

TEST_F(DominantRoads, LabelsTakeTheNameThenItsNumbersInTheOrderTheRoadsOccur)
{
    const Name a1 = Number(u"A1");
    const struct {
        const char* name;
        std::vector<Road> roads;
        Labels expected;
    } cases[] = {
        {"a street carrying a number", {{{a1, kMain}, 100000}}, {u"Main Street/A1"}},
        {"numbers only", {{{Number(u"A1"), Number(u"E45", 2)}, 100000}}, {u"A1/E45"}},
        // The longer road comes second along the route, and so does its label.
        {"order of first appearance", {{{{u"B Road"}}, 30000}, {{{u"A Road"}}, 70000}}, {u"B Road", u"A Road"}},
        // A1 is the longer road, but its name already stood in Main Street's label.
        {"a name already shown", {{{kMain, a1}, 40000}, {{a1}, 60000}}, {u"Main Street/A1"}},
        // Of a road's stretches, the longest names it: 30 + 25 km as A1 beat 40 km as A2, which,
        // long enough and not yet shown, gets a label of its own.
        {"the longest stretch names the road",
         {{{kMain, a1}, 30000}, {{kMain, a1}, 25000}, {{kMain, Number(u"A2")}, 40000}, {{{u"Side"}}, 5000}},
         {u"Main Street/A1", u"Main Street/A2"}},
    };
    int32 solution = 100;
    for (const auto& k : cases) {
        const pz::shared_ptr<LabelledRoute> route = Route(k.roads, ++solution);
        EXPECT_EQ(route->Read(), k.expected) << k.name;
    }
}

TEST_F(DominantRoads, StretchesJoinOnlyUnderTheSameNamesInEveryField)
{
    // X runs 30 km numbered A1, then 20 km under names that may differ, then 40 km numbered B2.
    // Joined, the first two are X's longest stretch and X is labelled with A1; apart, with B2,
    // and A1 then gets its own label.
    const Name a1 = Number(u"A1");
    Name otherSpoken = a1, otherPriority = a1, otherKind = a1, otherText = a1;
    otherSpoken.phoneme = u"ay one";
    otherPriority.priority = 3;
    otherKind.kind = 2;
    otherText.text = u"A1a";
    const Name x{u"X"};
    const struct {
        const char* name;
        Names second;
        Labels expected;
    } cases[] = {
        {"the same names", {x, a1}, {u"X/A1", u"X/B2"}},
        {"another spoken form", {x, otherSpoken}, {u"X/B2", u"X/A1"}},
        {"another priority", {x, otherPriority}, {u"X/B2", u"X/A1"}},
        {"another shield kind", {x, otherKind}, {u"X/B2", u"X/A1"}},
        {"another text", {x, otherText}, {u"X/B2", u"X/A1", u"X/A1a"}},
        // Equal as far as the shorter list goes.
        {"a shorter list", {x}, {u"X/B2", u"X/A1"}},
    };
    int32 solution = 200;
    for (const auto& k : cases) {
        const pz::shared_ptr<LabelledRoute> route =
            Route({{{x, a1}, 30000}, {k.second, 20000}, {{x, Number(u"B2")}, 40000}}, ++solution);
        EXPECT_EQ(route->Read(), k.expected) << k.name;
    }
}

TEST_F(DominantRoads, RoadsBelowTheThresholdEndTheLabels)
{
    const struct {
        const char* name;
        uint32 percent;
        std::vector<Road> roads;
        Labels expected;
    } cases[] = {
        // 20 % of 100 km: 20 km still counts, 15 km ends the walk.
        {"at and above the threshold", 20,
         {{{{u"D"}}, 15000}, {{{u"C"}}, 20000}, {{{u"A"}}, 40000}, {{{u"B"}}, 25000}},
         {u"C", u"A", u"B"}},
        {"just below the threshold", 20,
         {{{{u"C"}}, 19999}, {{{u"A"}}, 40000}, {{{u"B"}}, 25000}, {{{u"D"}}, 15001}},
         {u"A", u"B"}},
        // A road's total counts all its links, wherever they lie.
        {"totals over separate stretches", 20,
         {{{{u"C"}}, 10000}, {{{u"A"}}, 50000}, {{{u"C"}}, 10000}, {{{u"B"}}, 30000}},
         {u"C", u"A", u"B"}},
        {"the longest below the threshold", 50, {{{{u"B"}}, 35000}, {{{u"A"}}, 40000}, {{{u"C"}}, 25000}}, {u"A"}},
    };
    int32 solution = 300;
    for (const auto& k : cases) {
        m_params->SetDominantRoadMinLengthPercent(k.percent);
        const pz::shared_ptr<LabelledRoute> route = Route(k.roads, ++solution);
        EXPECT_EQ(route->Read(), k.expected) << k.name;
    }
}

TEST_F(DominantRoads, AlternativesOfOneCalculationPreferRoadsOfTheirOwn)
{
    const std::vector<Road> other = {{{{u"Little"}}, 10000}, {{{u"Common"}}, 85000}, {{{u"Tiny"}}, 5000}};
    const pz::shared_ptr<LabelledRoute> first = Route(other, 7);
    const pz::shared_ptr<LabelledRoute> unrelated = Route(other, 8);
    // The higher order id goes first and takes the common road.
    const pz::shared_ptr<LabelledRoute> higher = Route({{{{u"Common"}}, 90000}, {{{u"Bit"}}, 10000}}, 7);
    // Nothing of its own above 20 km: the lower one goes on to Little, then stops.
    EXPECT_EQ(first->Read(), (Labels{u"Little", u"Common"}));
    // Labelled by the first request of the calculation, kept for later ones.
    higher->Rename({{{{u"Renamed"}}, 90000}, {{{u"Bit"}}, 10000}});
    EXPECT_EQ(higher->Read(), Labels{u"Common"});
    // Another calculation has its own set of used names.
    EXPECT_EQ(unrelated->Read(), Labels{u"Common"});

    // The public route hands out the live route's list.
    const pz::shared_ptr<CRouteSys> live = higher;
    const qorImpl::CRoute handle(live);
    EXPECT_EQ(handle.GetDominantRoads(), &higher->GetDominantRoads());
    EXPECT_EQ(qorImpl::CRoute().GetDominantRoads(), nullptr);
}

TEST_F(DominantRoads, RoutesOfNoCalculationAreLabelledAlone)
{
    // Id 0 is no calculation yet: the lower route does not give way to the higher one.
    const std::vector<Road> roads = {{{{u"Little"}}, 10000}, {{{u"Common"}}, 85000}, {{{u"Tiny"}}, 5000}};
    const pz::shared_ptr<LabelledRoute> lower = Route(roads, 0);
    const pz::shared_ptr<LabelledRoute> higher = Route(roads, 0);
    EXPECT_EQ(lower->Read(), Labels{u"Common"});
    EXPECT_EQ(higher->Read(), Labels{u"Common"});
    // Nor does a route missing from the live routes.
    const pz::shared_ptr<LabelledRoute> unlisted = pz::make_shared<LabelledRoute>();
    unlisted->Drive(roads);
    unlisted->SetSolutionId(9);
    unlisted->AssignOrderId();
    const pz::shared_ptr<LabelledRoute> listed = Route(roads, 9);
    EXPECT_EQ(unlisted->Read(), Labels{u"Common"});
}

TEST_F(DominantRoads, AnEmptyResultIsComputedAgain)
{
    const std::vector<Road> roads = {{{kMain}, 100000}};
    const struct {
        const char* name;
        qor::ERouteResultDetails details;
        bool computed;
        Labels expected;
    } cases[] = {
        {"full", qor::ERouteResultDetails(0), true, {u"Main Street"}},
        {"path", qor::ERouteResultDetails(2), true, {u"Main Street"}},
        {"draft", qor::ERouteResultDetails(1), true, {}},
        {"no computed route", qor::ERouteResultDetails(0), false, {}},
    };
    int32 solution = 400;
    for (const auto& k : cases) {
        const pz::shared_ptr<LabelledRoute> route = Route(roads, ++solution);
        route->GetPreferences().SetResultDetails(k.details);
        const auto computed = route->m_baseRoute;
        if (!k.computed)
            route->m_baseRoute.reset();
        EXPECT_EQ(route->Read(), k.expected) << k.name;
        // Once it is a full result, the next request labels it.
        route->GetPreferences().SetResultDetails(qor::ERouteResultDetails(0));
        route->m_baseRoute = computed;
        EXPECT_EQ(route->Read(), Labels{u"Main Street"}) << k.name;
    }
}

TEST_F(DominantRoads, ARangeHasOneLabelWithItsValueAndUnit)
{
    qortest::ScopedRegistry registry;
    qortest::FakeLocalization words("ui");
    registry.Lend(registry.m_pLocalization, static_cast<qor::ILocalizationManager*>(&words));
    const struct {
        int routeType;
        Labels expected;
    } cases[] = {
        {0, {u"1500 ui:3BF85D53"}},
        {1, {u"1500 ui:9CE337F0"}},
        {2, {u"1500 WH"}},
        {3, {u""}},
    };
    int32 solution = 500;
    for (const auto& k : cases) {
        const pz::shared_ptr<LabelledRoute> route = Route({{{kMain}, 1500}}, ++solution);
        qorImpl::CListImpl<int, int> ranges;
        ranges.AppendItem(1500);
        route->GetPreferences().SetRouteRanges(ranges, 100);
        route->GetPreferences().SetRouteType(qor::ERouteType(k.routeType));
        ASSERT_EQ(route->GetResultType(), 1);
        EXPECT_EQ(route->Read(), k.expected) << k.routeType;
    }
    const pz::shared_ptr<LabelledRoute> none = Route({{{kMain}, 1500}}, ++solution);
    qorImpl::CListImpl<int, int> ranges;
    ranges.AppendItem(1500);
    none->GetPreferences().SetRouteRanges(ranges, 100);
    none->m_baseRoute.reset();
    EXPECT_EQ(none->Read(), Labels{});
}

} // namespace RouteSysDominantRoads_test
} // namespace
