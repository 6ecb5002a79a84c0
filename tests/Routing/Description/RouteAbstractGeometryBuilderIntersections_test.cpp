// Intersection models that the builder's driver makes over small junctions written by the routing
// map writer, with the real manoeuvre walks: a T, a Y, a motorway exit and entrance, a crossing,
// and two close points across a divided road that come out as one junction.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include "support/AGJunctionFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilderIntersections_test {

class IntersectionBuildTest : public qortest::TAGBuilderMapTest<> {
protected:
    // The route over the named links, departing on the first and arriving on the last.
    void Route(const std::vector<std::string>& names)
    {
        AddWaypoint(names.front());
        AddWaypoint(names.back());
        for (size_t i = 0; i < names.size(); ++i)
            AddLink(names[i], false,
                    i == 0 ? uint16(0) : (i + 1 == names.size() ? uint16(1) : IRCLink::kNoWaypoint));
    }
    // The intersection models on the route link i, in order.
    std::vector<const CRDAbstractGeometry*> Junctions(size_t i) const
    {
        std::vector<const CRDAbstractGeometry*> out;
        if (const pz::deque<CRDAbstractGeometry*>* models = Link(i)->GetAbstractGeometries())
            for (const CRDAbstractGeometry* m : *models)
                if (m->m_anchorType == 0)
                    out.push_back(m);
        return out;
    }
};

// Each arm as begin>end with its restriction type when not 0.
std::string Arms(const CRDAbstractGeometry& model)
{
    std::string s;
    for (size_t i = 0; i < model.m_items.size(); ++i) {
        const IRDAbstractGeometryItem& a = *model.m_items[i];
        s += (i ? " " : "") + std::to_string(uint8(a.GetBeginSlot(false))) + ">" +
             std::to_string(uint8(a.GetEndSlot(false)));
        if (a.GetRestrictionType() != 0)
            s += "r" + std::to_string(a.GetRestrictionType());
    }
    return s;
}

TEST_F(IntersectionBuildTest, GoldenJunctions)
{
    struct Row {
        const char* what;
        std::vector<std::string> route;
        const char* arms;
    } rows[] = {
        {"T, right from the stem", {"tStem", "tEast"}, "9>255 6>3"},
        {"T, straight on along the main road", {"tWest", "tEast"}, "3>255 6>12"},
        {"Y, the right arm", {"yStem", "yRight"}, "11>255 6>1"},
        {"motorway exit", {"xIn", "xRamp"}, "12>255 6>1"},
        {"crossing, straight on", {"cSouth", "cNorth"}, "3>255 9>255 6>12"},
        {"crossing, left", {"cSouth", "cWest"}, "12>255 3>255 6>9"},
    };
    for (const Row& row : rows) {
        Open(qortest::AGGoldenJunctions());
        Route(row.route);
        ASSERT_TRUE(m_builder->Build()) << row.what;
        const std::vector<const CRDAbstractGeometry*> models = Junctions(0);
        ASSERT_EQ(models.size(), 1u) << row.what;
        EXPECT_EQ(Arms(*models[0]), row.arms) << row.what;
        EXPECT_EQ(models[0]->m_intersectionKind, 0u) << row.what;
        EXPECT_EQ(models[0]->m_driveSide, 1u) << row.what;
        Close();
    }
}

TEST_F(IntersectionBuildTest, AnEntranceMeasuresTheDistanceToTheNextJunction)
{
    Open(qortest::AGGoldenJunctions());
    Route({"eRamp", "eEast", "eFar"});
    ASSERT_TRUE(m_builder->Build());
    const std::vector<const CRDAbstractGeometry*> entrance = Junctions(0), next = Junctions(1);
    ASSERT_EQ(entrance.size(), 1u);
    EXPECT_EQ(Arms(*entrance[0]), "3>255 7>255r1 6>1");
    EXPECT_EQ(entrance[0]->m_basicForkType, 0u) << "taken back once the driver has seen it";
    ASSERT_EQ(next.size(), 1u);
    EXPECT_DOUBLE_EQ(next[0]->m_distance, 200.0);
}

TEST_F(IntersectionBuildTest, CloseCrossingsOfADividedRoadAreOneJunction)
{
    Open(qortest::AGGoldenJunctions());
    Route({"dSouth", "dMid", "dNorth"});
    ASSERT_TRUE(m_builder->Build());
    const std::vector<const CRDAbstractGeometry*> merged = Junctions(0);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_TRUE(Junctions(1).empty());
    EXPECT_TRUE(Link(1)->m_bInsideJunction);
    EXPECT_EQ(merged[0]->m_intersectionKind, 2u);
    // Both carriageways seen from the far one: the eastbound one, which the route crossed first,
    // lends the arm on the right its access, so it shows as a street that may be entered.
    EXPECT_EQ(Arms(*merged[0]), "9>255 3>255 6>12");
}

} // namespace RouteAbstractGeometryBuilderIntersections_test
} // namespace
