// The builder's two passes with both manoeuvre walks over small junctions of the routing map
// writer: a plain junction, a short connector taken as the step link, a one-way ramp absorbed up
// to the budget, a connected street that bends away through one-way connectors, and the same
// connector for a pedestrian. What the route keeps: the descriptors (out link, whether it follows,
// the connected links), the junction models and the inside-junction marks.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include "support/AGBuilderMapFixture.h"
#include "support/AGJunctionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilderManoeuvres_test {

using qortest::Joined;
using qortest::Legs;
using qortest::TAGMapLink;

const std::string kOneWay = "\"oneWay\": 1, \"masterValue\": 6144, ";

class ManoeuvresTest : public qortest::TAGBuilderMapTest<> {
protected:
    // The route over the named links, with a departure on the first and an arrival on the last.
    void Route(const std::vector<std::string>& names)
    {
        AddWaypoint(names.front());
        AddWaypoint(names.back());
        for (size_t i = 0; i < names.size(); ++i)
            AddLink(names[i], false, i == 0 ? 0 : i + 1 == names.size() ? 1 : IRCLink::kNoWaypoint);
    }
    const TManoeuvreDescriptor* Descriptor(const std::string& name) const
    {
        const auto found = m_builder->m_manoeuvres.find(Id(name));
        return found == m_builder->m_manoeuvres.end() || found->second.empty() ? nullptr : found->second.front();
    }
    std::string Name(uint64 id) const
    {
        for (const auto& named : m_map->Tree().linkIds)
            if (named.second == id)
                return named.first;
        return id == ~uint64(0) ? "none" : "?";
    }
    // Per route link: intersection models (anchor type not 2) and the inside-junction mark.
    std::vector<int> IntersectionModels() const
    {
        std::vector<int> out;
        for (size_t i = 0; i < m_route->GetRCData()->m_links.size(); ++i) {
            int n = 0;
            if (const pz::deque<CRDAbstractGeometry*>* models = Link(i)->GetAbstractGeometries())
                for (const CRDAbstractGeometry* m : *models)
                    n += m->m_anchorType != 2;
            out.push_back(n);
        }
        return out;
    }
    std::vector<bool> Inside() const
    {
        std::vector<bool> out;
        for (size_t i = 0; i < m_route->GetRCData()->m_links.size(); ++i)
            out.push_back(Link(i)->m_bInsideJunction);
        return out;
    }
};

// a north to (0, 0), e east from there; the route goes on by the given links.
std::vector<TAGMapLink> WithEntry(std::vector<TAGMapLink> links, double side = 90)
{
    links.insert(links.begin(), {{"a", {{0, -100}, {0, 0}}, {}, {}, ""}, Legs("e", {0, 0}, {{side, 100}})});
    return Joined(links);
}

// A one-way ramp of three 20 m links bending right from 20 to 55 degrees.
std::vector<TAGMapLink> Ramp()
{
    const TAGMapLink r1 = Legs("r1", {0, 0}, {{20, 20}}, kOneWay);
    const TAGMapLink r2 = Legs("r2", r1.metres.back(), {{50, 20}}, kOneWay);
    const TAGMapLink r3 = Legs("r3", r2.metres.back(), {{55, 20}}, kOneWay);
    return {r1, r2, r3, Legs("t", r3.metres.back(), {{55, 100}})};
}

// The route goes straight on by b; the one-way connector c1 (14 degrees right, 21 m) bends to 70
// degrees where the no-entry nw comes in.
std::vector<TAGMapLink> Bend()
{
    const TAGMapLink c1 = Legs("c1", {0, 0}, {{14, 20.6}}, kOneWay);
    return Joined({{"a", {{0, -100}, {0, 0}}, {}, {}, ""},
                   Legs("b", {0, 0}, {{0, 100}}),
                   c1,
                   Legs("c2", c1.metres.back(), {{70, 60}}, kOneWay),
                   {"nw", {{-15, 54.6}, c1.metres.back()}, {}, {}, kOneWay}});
}

// What the entry link a's descriptor holds after Build: its out link, whether that is the next
// route link, the connected links as name(turn angle, M for the manoeuvre flag); the intersection
// models and inside-junction marks along the route.
TEST_F(ManoeuvresTest, BuildOverTheJunctions)
{
    const TAGMapLink s = Legs("s", {0, 0}, {{30, 4}});
    struct TCase {
        const char* what;
        std::vector<TAGMapLink> links;
        std::vector<std::string> route;
        int mode;
        const char* out;
        bool follows;
        std::vector<std::string> connected;
        std::vector<int> models;
        std::vector<bool> inside;
    } const cases[] = {
        {"a right turn at a plain junction", WithEntry({Legs("b", {0, 0}, {{0, 100}})}), {"a", "e"}, 0, "e", true,
         {"b(0)"}, {1, 0}, {false, false}},
        {"a 4 m connector is taken as the step link: the manoeuvre leaves by n",
         WithEntry({s, Legs("x", s.metres.back(), {{90, 100}}), Legs("n", s.metres.back(), {{0, 100}})}),
         {"a", "s", "n"}, 0, "n", false, {"e(90)", "x(90)"}, {1, 1, 0}, {false, true, false}},
        {"a one-way ramp is absorbed up to the budget", WithEntry(Ramp(), -60), {"a", "r1", "r2", "r3", "t"}, 0,
         "r2", false, {"e(-60)"}, {1, 0, 0, 0, 0}, {false, true, false, false, false}},
        {"pedestrian: the ramp is no one-way link and is not absorbed", WithEntry(Ramp(), -60),
         {"a", "r1", "r2", "r3", "t"}, 2, "r1", true, {"e(-60)"}, {1, 0, 0, 0, 0}, {false, false, false, false, false}},
        {"a connected street measured where its connector bends", Bend(), {"a", "b"}, 0, "b", true, {"c1(70M)"},
         {1, 0}, {false, false}},
        {"pedestrian: the connector is not followed", Bend(), {"a", "b"}, 2, "b", true, {"c1(14)"}, {1, 0},
         {false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_preferences.m_transportMode = qor::ERouteTransportMode(c.mode);
        Open(c.links);
        Route(c.route);
        ASSERT_TRUE(m_builder->Build());
        const TManoeuvreDescriptor* d = Descriptor("a");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(Name(d->outLink.m_attributes.m_uuid), c.out);
        EXPECT_EQ(d->outLinkFollows, c.follows);
        std::vector<std::string> connected;
        for (const TAGBLinkInfo& l : d->connectedLinks)
            connected.push_back(Name(l.m_attributes.m_uuid) + "(" + std::to_string(std::lround(l.m_dTurnAngle)) +
                                (l.m_attributes.m_bManoeuvre ? "M" : "") + ")");
        std::sort(connected.begin(), connected.end());
        EXPECT_EQ(connected, c.connected);
        EXPECT_EQ(IntersectionModels(), c.models);
        EXPECT_EQ(Inside(), c.inside);
        Close();
    }
}

} // namespace RouteAbstractGeometryBuilderManoeuvres_test
} // namespace
