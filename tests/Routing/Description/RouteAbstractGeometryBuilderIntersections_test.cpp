// Intersection models that the builder's driver makes over small junctions written by the routing
// map writer, with the real manoeuvre walks: a T, a Y, a motorway exit and entrance, a crossing,
// and two close points across a divided road that come out as one junction.
#include <Routing/Description/RouteAbstractGeometryBuilder.h>

#include "support/AGBuilderMapFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace RouteAbstractGeometryBuilderIntersections_test {

// Master value bits (the link's drawing attributes).
constexpr int kRamp = 0x2, kJoined = 0x10, kMultiply = 0x20;

std::string OneWay(int master) { return "\"oneWay\": 1, \"masterValue\": " + std::to_string(master) + ", "; }

std::vector<qortest::TAGMapLink> GoldenMap()
{
    const std::string main = "\"label\": \"Main St\", ";
    return {
        // T: a main road through (0, 0) and a stem from the south.
        {"tWest", {{-100, 0}, {0, 0}}, {}, {"tEast", "tStem"}, main},
        {"tEast", {{0, 0}, {100, 0}}, {"tWest", "tStem"}, {}, main},
        {"tStem", {{0, -80}, {0, 0}}, {}, {"tWest", "tEast"}, ""},
        // Y: two arms 30 degrees off the stem's line.
        {"yStem", {{0, -400}, {0, -300}}, {}, {"yLeft", "yRight"}, ""},
        {"yLeft", {{0, -300}, {-50, -213}}, {"yStem", "yRight"}, {}, ""},
        {"yRight", {{0, -300}, {50, -213}}, {"yStem", "yLeft"}, {}, ""},
        // A motorway eastwards with an exit 23 degrees to the right.
        {"xIn", {{-200, 300}, {0, 300}}, {}, {"xOut", "xRamp"}, OneWay(kMultiply), 0},
        {"xOut", {{0, 300}, {200, 300}}, {"xIn", "xRamp"}, {}, OneWay(kMultiply), 0},
        {"xRamp", {{0, 300}, {100, 258}}, {"xIn", "xOut"}, {}, OneWay(kRamp), 8},
        // A motorway eastwards joined by a ramp from the south-west where a service road leaves,
        // with a side road 200 m on.
        {"eWest", {{-200, 600}, {0, 600}}, {}, {"eEast", "eRamp", "eService"}, OneWay(kMultiply), 0},
        {"eRamp", {{-100, 558}, {0, 600}}, {}, {"eEast", "eWest", "eService"}, OneWay(kRamp | kJoined), 8},
        {"eService", {{0, 600}, {60, 500}}, {"eEast", "eWest", "eRamp"}, {}, ""},
        {"eEast", {{0, 600}, {200, 600}}, {"eWest", "eRamp", "eService"}, {"eFar", "eSide"}, OneWay(kMultiply), 0},
        {"eFar", {{200, 600}, {400, 600}}, {"eEast", "eSide"}, {}, OneWay(kMultiply), 0},
        {"eSide", {{200, 600}, {260, 500}}, {"eEast", "eFar"}, {}, ""},
        // A crossing of two two-way roads at (500, 0).
        {"cSouth", {{500, -100}, {500, 0}}, {}, {"cNorth", "cEast", "cWest"}, ""},
        {"cNorth", {{500, 0}, {500, 100}}, {"cSouth", "cEast", "cWest"}, {}, ""},
        {"cEast", {{500, 0}, {600, 0}}, {"cSouth", "cNorth", "cWest"}, {}, ""},
        {"cWest", {{500, 0}, {400, 0}}, {"cSouth", "cNorth", "cEast"}, {}, ""},
        // A road northwards across a divided road: eastbound at y = 0, westbound 10 m north.
        {"dSouth", {{1000, -100}, {1000, 0}}, {}, {"dMid", "dEastbound1", "dEastbound2"}, ""},
        {"dMid", {{1000, 0}, {1000, 10}}, {"dSouth", "dEastbound1", "dEastbound2"},
         {"dNorth", "dWestbound1", "dWestbound2"}, ""},
        {"dNorth", {{1000, 10}, {1000, 100}}, {"dMid", "dWestbound1", "dWestbound2"}, {}, ""},
        {"dEastbound1", {{900, 0}, {1000, 0}}, {}, {"dSouth", "dMid", "dEastbound2"}, OneWay(kMultiply)},
        {"dEastbound2", {{1000, 0}, {1100, 0}}, {"dSouth", "dMid", "dEastbound1"}, {}, OneWay(kMultiply)},
        {"dWestbound1", {{1100, 10}, {1000, 10}}, {}, {"dNorth", "dMid", "dWestbound2"}, OneWay(kMultiply)},
        {"dWestbound2", {{1000, 10}, {900, 10}}, {"dNorth", "dMid", "dWestbound1"}, {}, OneWay(kMultiply)},
    };
}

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
        Open(GoldenMap());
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
    Open(GoldenMap());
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
    Open(GoldenMap());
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
