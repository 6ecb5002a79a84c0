#include <DBTools/DBTools.h>

#include "support/RoutingToolboxFixture.h"
#include "support/TownLinksFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace AddrPointFoot_test {

// A motorway with a service road beside it (tests/DBTools/maps/motorway_service_road.json).
class AddrPointFootTest : public qortest::RoutingTileAccessTest {
protected:
    const char* MapName() const override { return "motorway_service_road"; }
    std::vector<pz::Vec2<int>> Points(const char* name)
    {
        const uint64 id = Id(name);
        std::vector<pz::Vec2<int>> points(Values()->LINK_MAX_POINTS + 1);
        points.resize(m_pTools->GetLinkPoints(uint32(id), points.data(), uint32(id >> 32)));
        return points;
    }
};

TEST_F(AddrPointFootTest, OnItsStreetBesideAMotorwayElseItself)
{
    // The service road runs parallel to the motorway, 3000 units north of it.
    const std::vector<pz::Vec2<int>> service = Points("service");
    ASSERT_EQ(service.size(), 2u);
    const int x = (service[0].x + service[1].x) / 2;
    const int y = service[0].y;
    const std::vector<uint64> candidates = {Id("spur"), Id("service")};

    // Nearest the motorway: the foot point on the service road, the spur being farther.
    const pz::Vec2<int> byMotorway(x, y + 2500);
    EXPECT_EQ(m_pTools->GetAddrPointFootLocation(byMotorway, candidates), pz::Vec2<int>(x, y));
    // Without candidates, or with one that cannot be read: the position.
    EXPECT_EQ(m_pTools->GetAddrPointFootLocation(byMotorway, std::vector<uint64>()), byMotorway);
    const std::vector<uint64> broken = {Id("service"), (uint64(Id("service") >> 32) << 32) | 0x7FFFFFu};
    EXPECT_EQ(m_pTools->GetAddrPointFootLocation(byMotorway, broken), byMotorway);

    // Nearest the service road, an ordinary street: the position itself.
    const pz::Vec2<int> byStreet(x, y + 300);
    EXPECT_EQ(m_pTools->GetAddrPointFootLocation(byStreet, candidates), byStreet);
}

// Beside a ramp or a link whose attributes say no addresses lie by it, as beside a motorway,
// the foot point lies on the candidate street; beside an ordinary street it is the position.
class AddrPointFootTownTest : public qortest::TownLinksTest {};

TEST_F(AddrPointFootTownTest, RampsAndLinksWithoutAddresses)
{
    // Attribute 0x4000 is bit 13 of the first attribute word, 0x2 bit 1 of the master value.
    const struct {
        int drawType, masterValue, attributes;
        bool onStreet;
    } cases[] = {{8, 0, 0, true}, {3, 0x2, 0, true}, {3, 0, 0x2000, true}, {3, 0, 0, false}, {0, 0, 0, true}};
    // y offsets grow southwards: the position 100 units from the nearest link, 900 from the street.
    const pz::Vec2<int> position = qortest::TownTilePoint(20000, 20100);
    for (const auto& c : cases) {
        qortest::TTownLink nearest, street;
        nearest.name = "nearest";
        nearest.points = {qortest::TownTilePoint(10000, 20000), qortest::TownTilePoint(30000, 20000)};
        nearest.drawType = c.drawType;
        nearest.masterValue = c.masterValue;
        nearest.attributes = c.attributes;
        street.name = "street";
        street.points = {qortest::TownTilePoint(10000, 21000), qortest::TownTilePoint(30000, 21000)};
        Put({nearest, street});
        const std::vector<uint64> candidates = {uint64(Tile()) << 32 | Offset("street")};
        EXPECT_EQ(m_pTools->GetAddrPointFootLocation(position, candidates),
                  c.onStreet ? qortest::TownTilePoint(20000, 21000) : position)
            << c.drawType << " " << c.masterValue << " " << c.attributes;
    }
}

} // namespace AddrPointFoot_test
} // namespace
