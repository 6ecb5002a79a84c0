#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>

#include <DBReader/MapDBReader.h>

#include "../../Src/DBTools/Src/ParallelName.h"
#include "support/CaptureLog.h"
#include "support/TownLinksFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace ParallelName_test {

using V = pz::Vec2<int>;

// The town tile lies about 60.7 degrees south, where a map unit of longitude is half as long as
// one of latitude: bearings on raw map units are far from true ones there.
class ParallelNameTest : public qortest::TownLinksTest {
protected:
    void SetUp() override
    {
        qortest::TownLinksTest::SetUp();
        m_Position = qortest::TownTilePoint(20000, 20000);
        m_Plane = PlaneAt(m_Position.y);
    }
    // A straight street of true bearing, side metres to the right of the position (seen along the
    // bearing), 60 m each way.
    std::vector<V> Street(double bearing, double side) const
    {
        const V near = Towards(m_Plane, m_Position, bearing + 90, side);
        return {Towards(m_Plane, near, bearing + 180, 60), near, Towards(m_Plane, near, bearing, 60)};
    }
    bool Offer(const std::vector<V>& street, float heading, double& best, float maxAngle = 10, float maxDistance = 12)
    {
        return dbtools::ParallelCandidate(m_Plane, street.data(), int32(street.size()), m_Position, heading, maxAngle,
                                          maxDistance, best);
    }

    V m_Position;
    CWGS84Utils m_Plane;
};

// A street parallel within a few degrees and metres is chosen on true bearings, whichever way it
// is digitised and whatever the sign of the heading; a crossing or a distant street never is.
TEST_F(ParallelNameTest, ParallelStreetOnTrueBearings)
{
    const struct {
        double bearing, side;
        float heading;
        bool chosen;
    } cases[] = {
        {45, 10, 45, true},   {45, 10, 41, true},  {225, -10, 45, true}, {45, 10, -135, true},
        {10, 8, -172, true},  {135, 0, 45, false}, {45, 20, 45, false},  {45, 10, 60, false},
        {-45, 11, 315, true}, {90, 5, 0, false},
    };
    for (const auto& c : cases) {
        double best = 10;
        EXPECT_EQ(Offer(Street(c.bearing, c.side), c.heading, best), c.chosen)
            << c.bearing << " " << c.side << " " << c.heading;
        if (c.chosen) {
            EXPECT_LT(best, 5) << c.bearing << " " << c.heading;
        }
    }
}

// Only a strictly better difference replaces the one kept.
TEST_F(ParallelNameTest, OnlyAStrictlyNearerDirectionWins)
{
    double best = 10;
    ASSERT_TRUE(Offer(Street(45, 10), 43, best));
    const double kept = best;
    EXPECT_FALSE(Offer(Street(45, -6), 43, best));
    EXPECT_EQ(best, kept);
    EXPECT_TRUE(Offer(Street(43, 9), 43, best));
    EXPECT_LT(best, kept);
    EXPECT_EQ(dbtools::FoldAngle(170), 10);
    EXPECT_EQ(dbtools::FoldAngle(300), 60);
    EXPECT_EQ(dbtools::FoldAngle(90), 90);
}

// On the map: the links are read with their administrative areas, so a link without one fails
// the query (the test maps have none); a zero-size search rectangle gives false before any link
// is read. No name is left in any case. (A suspended reader ends the tile walk the query shares
// with the link collection.)
TEST_F(ParallelNameTest, QueryFailures)
{
    qortest::TTownLink path;
    path.name = "path";
    path.drawType = 22;
    path.points = Street(45, 5);
    Put({path});
    pz::StringW name(u"old");
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_pTools->FindNameOfClosestNamedParallelLink(m_Position, 45, 10, 25, name));
        const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "Link draw record at offset 0 and tile " + std::to_string(Tile()) + " could not be read !");
    }
    EXPECT_TRUE(name.IsEmpty());
    name = u"old";
    {
        qortest::ScopedCaptureLog log;
        EXPECT_FALSE(m_pTools->FindNameOfClosestNamedParallelLink(m_Position, 45, 10, 0, name));
        EXPECT_TRUE(qortest::ComponentErrors(log, "DBTools").empty());
    }
    EXPECT_TRUE(name.IsEmpty());

    CDBTools unbound;
    EXPECT_FALSE(unbound.FindNameOfClosestNamedParallelLink(m_Position, 45, 10, 25, name));
}

} // namespace ParallelName_test
} // namespace
