#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>

#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <MapWriter/AdminRecordWriter.h>
#include <MapWriter/DetailedLinkWriter.h>
#include <MapWriter/OtmWriter.h>
#include <MapWriter/StringRecordWriter.h>
#include <MapWriter/TileRecordWriter.h>

#include "../../Src/DBTools/Src/ParallelName.h"
#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/LinkRouteTestSupport.h"
#include "support/ParallelStreetsMap.h"
#include "support/PlatformFixture.h"
#include "support/StringReaderTestSupport.h"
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

// On the map, whose links lie in no administrative area: they are read all the same, and an
// unnamed footway names nothing; a zero-size search rectangle gives false before any link is
// read. No name is left in any case.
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
        EXPECT_TRUE(log.lines().empty());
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

// Named streets with their texts and administrative area in one tile of a map with names: the
// query reads them in full and names the parallel street.
class ParallelNameMapTest : public qortest::PlatformTest {
protected:
    void Put(const std::vector<qortest::ParallelStreetsMap::TStreet>& streets, bool atEdge = false)
    {
        m_Streets.Put(streets, atEdge);
        m_Position = m_Streets.m_Position;
    }
    void TearDown() override
    {
        m_Streets.Close();
        qortest::PlatformTest::TearDown();
    }
    std::u16string Name(float heading, bool& found, float maxAngle = 10)
    {
        pz::StringW name;
        found = m_Streets.m_Toolbox.Tools().FindNameOfClosestNamedParallelLink(m_Position, heading, maxAngle, 25, name);
        return std::u16string(name.GetString());
    }

    qortest::ParallelStreetsMap m_Streets;
    V m_Position;
};

TEST_F(ParallelNameMapTest, NamesTheParallelStreet)
{
    // A crossing street and a named footway (no named-road draw type) nearer than the street.
    Put({{u"Cross Road", 3, 135, 2}, {u"Main Street", 6, 45, 12}, {u"Footway", 22, 45, 4}, {u"", 3, 44, 3}});
    bool found = false;
    EXPECT_EQ(Name(45, found), u"Main Street");
    EXPECT_TRUE(found);
    EXPECT_EQ(Name(-135, found), u"Main Street");
    EXPECT_EQ(Name(135, found), u"Cross Road");
    EXPECT_EQ(Name(90, found), u"");
    EXPECT_FALSE(found);
    // A street in no administrative area is named too.
    Put({{u"Main Street", 6, 45, 12, false}, {u"Cross Road", 3, 135, 2}});
    EXPECT_EQ(Name(45, found), u"Main Street");
    EXPECT_TRUE(found);
}

// Bearings are true ones at the position, not the toolbox's plane, on which a street of true
// bearing 45 reads several degrees off here.
TEST_F(ParallelNameMapTest, TrueBearingsWithinAFewDegrees)
{
    Put({{u"Main Street", 6, 45, 5}});
    bool found = false;
    EXPECT_EQ(Name(45, found, 3), u"Main Street");
    EXPECT_TRUE(found);
    EXPECT_EQ(Name(-135, found, 3), u"Main Street");
    EXPECT_EQ(Name(51, found, 3), u"");
}

// A tile cut off inside its links section (its file ends there) reads short: no read, not a
// decode of what the buffer held before.
TEST_F(ParallelNameMapTest, ShortTileIsNoRead)
{
    Put({{u"Main Street", 6, 45, 12}, {u"Cross Road", 3, 135, 2}});
    const uint32 tile = qortest::StringTileReader::Tile();
    const std::vector<uint8_t>& stored = m_Streets.m_Record;
    m_Streets.m_pMap->Storage().Put(tile, std::vector<uint8_t>(stored.begin(), stored.end() - 2));
    ASSERT_TRUE(m_Streets.m_Toolbox.Open(m_Streets.m_pReader));
    qortest::ScopedCaptureLog log;
    bool found = true;
    EXPECT_EQ(Name(45, found), u"");
    EXPECT_FALSE(found);
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
              std::vector<std::string>({"Tile " + std::to_string(tile) + " could not be read!"}));
}

// A tile not at hand ends the query with false while the reader's input is suspended.
TEST_F(ParallelNameMapTest, MissingTileWhileSuspended)
{
    // The administrative record (the country alone) ends its section: the links after it are not
    // read as its levels.
    Put({{u"Main Street", 6, 0, -5}}, true);
    bool found = false;
    EXPECT_EQ(Name(0, found), u"Main Street");
    EXPECT_TRUE(found);
    m_Streets.m_pReader->SuspendStorageIO(true);
    // The own tile, nearer, was read first: its name may stay.
    Name(0, found);
    EXPECT_FALSE(found);
    m_Streets.m_pReader->SuspendStorageIO(false);
}

} // namespace ParallelName_test
} // namespace
