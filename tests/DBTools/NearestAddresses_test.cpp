#include <DBTools/DBTools.h>

#include <DBReader/MapDBReader.h>
#include <MapWriter/NodeWriter.h>

#include "support/CaptureLog.h"
#include "support/NodeToolboxTest.h"
#include "support/RoutingToolboxFixture.h"
#include "support/TownLinksFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace NearestAddresses_test {

// Address and place nodes of the node sections around the fixture's detailed tile.
class NearestAddressesTest : public qortest::NodeToolboxTest {
protected:
    static mapwriter::TNodeRecordDesc Node(uint32 x, uint32 y, uint32 name, uint8_t type = 3, uint32 admin = 3)
    {
        mapwriter::TNodeRecordDesc r;
        r.type = type;
        r.x = x;
        r.y = y;
        r.names = mapwriter::NameFields({name});
        r.admin = admin;
        return r;
    }
    // groups[i]: node section 1 << i.
    void Put(uint32 tileId, const std::vector<mapwriter::TNodeRecordDesc> (&groups)[4])
    {
        mapwriter::TNodesSectionDesc s;
        for (int i = 0; i < 4; ++i)
            s.groups[i] = groups[i];
        m_pMap->SetNodes(tileId, mapwriter::EncodeNodesSection(s));
    }
    bool Find(pz::Vec2<int> position, std::vector<CDBTools::TMapObject>& out, unsigned int maxCount, unsigned int radius,
              std::vector<CDBTools::TMapObjFilter> filters)
    {
        pz::vector<CDBTools::TMapObject> results;
        const bool ok = m_pTools->FindNearestAddresses(position, results, maxCount, radius, filters.data(),
                                                       unsigned(filters.size()));
        out.assign(results.begin(), results.end());
        return ok;
    }
    static CDBTools::TMapObjFilter Filter(unsigned int kinds, std::vector<unsigned int> subTypes = {}, bool whenFull = false)
    {
        CDBTools::TMapObjFilter f;
        f.uiKinds = kinds;
        for (unsigned int s : subTypes)
            f.sSubTypes.insert(s);
        f.bSearchWhenFull = whenFull;
        return f;
    }
    static std::vector<int32> Names(const std::vector<CDBTools::TMapObject>& results)
    {
        std::vector<int32> names;
        for (const auto& r : results)
            names.push_back(r.nNameOffset);
        return names;
    }
};

// The kinds reach the node decoder as its section bits; the class gives the record's kind; the
// subtypes filter only section 2.
TEST_F(NearestAddressesTest, KindsSubtypesAndNodeClasses)
{
    mapwriter::TNodeRecordDesc sub = Node(Side(0.5), Side(0.44), 21, 3);
    sub.hasModifier = true;
    sub.modifier = 7;
    Put(Tile(0, 0), {{Node(Side(0.5), Side(0.51), 10, 3), Node(Side(0.5), Side(0.52), 11, 11, 2),
                      Node(Side(0.5), Side(0.53), 12, 12, 2), Node(Side(0.5), Side(0.54), 15, 15, 2)},
                     {sub, Node(Side(0.5), Side(0.45), 20, 14)},
                     {},
                     {Node(Side(0.5), Side(0.6), 80, 13)}});
    const pz::Vec2<int> position = At(Tile(0, 0), Side(0.5), Side(0.5));
    const uint32 radius = SideMeters();
    const struct {
        unsigned int kinds;
        std::vector<unsigned int> subTypes;
        std::vector<int32> names; // nearest first
        std::vector<int32> objectKinds;
    } cases[] = {
        {0x2, {}, {10, 11, 12, 15}, {2, 4, 4, 2}},
        {0x4, {}, {20, 21}, {16, 2}},
        {0x4, {7}, {21}, {2}},
        {0x10, {}, {80}, {2}},
        {0x2 | 0x10, {99}, {10, 11, 12, 15, 80}, {2, 4, 4, 2, 2}},
        {0x1, {}, {}, {}},
    };
    for (const auto& c : cases) {
        std::vector<CDBTools::TMapObject> results;
        ASSERT_TRUE(Find(position, results, 10, radius, {Filter(c.kinds, c.subTypes)})) << c.kinds;
        EXPECT_EQ(Names(results), c.names) << c.kinds;
        std::vector<int32> kinds;
        for (const auto& r : results) {
            kinds.push_back(r.nObjectKind);
            EXPECT_EQ(r.uiTileId, Tile(0, 0));
            EXPECT_EQ(r.uiLinkOffset, 0x7FFFFFFFu);
            EXPECT_EQ(r.uiDistance, CWGS84Utils::GetDistMFromWGS84(position, r.vPosition));
        }
        EXPECT_EQ(kinds, c.objectKinds) << c.kinds;
    }
    EXPECT_EQ(m_pTools->GetCustomization().allocator, nullptr);
}

// The list keeps the maxCount nearest of all passes, sorted; a full list skips a pass unless it
// asks to run; a node at exactly the radius is out.
TEST_F(NearestAddressesTest, BoundedNearestOfAllPassesWithinTheRadius)
{
    Put(Tile(0, 0), {{Node(Side(0.5), Side(0.60), 1), Node(Side(0.5), Side(0.70), 2), Node(Side(0.5), Side(0.80), 3)},
                     {Node(Side(0.5), Side(0.55), 4), Node(Side(0.5), Side(0.65), 5)},
                     {},
                     {}});
    const pz::Vec2<int> position = At(Tile(0, 0), Side(0.5), Side(0.5));
    const uint32 radius = SideMeters();
    std::vector<CDBTools::TMapObject> results;
    ASSERT_TRUE(Find(position, results, 3, radius, {Filter(0x2, {}, true), Filter(0x4, {}, true)}));
    EXPECT_EQ(Names(results), std::vector<int32>({4, 1, 5}));
    ASSERT_TRUE(Find(position, results, 3, radius, {Filter(0x2), Filter(0x4)}));
    EXPECT_EQ(Names(results), std::vector<int32>({1, 2, 3}));
    ASSERT_TRUE(Find(position, results, 0, radius, {Filter(0x2)}));
    EXPECT_TRUE(results.empty());
    ASSERT_TRUE(Find(position, results, 3, radius, {}));
    EXPECT_TRUE(results.empty());

    const uint32 d = CWGS84Utils::GetDistMFromWGS84(position, At(Tile(0, 0), Side(0.5), Side(0.70)));
    ASSERT_TRUE(Find(position, results, 10, d, {Filter(0x2)}));
    EXPECT_EQ(Names(results), std::vector<int32>({1}));
    ASSERT_TRUE(Find(position, results, 10, d + 1, {Filter(0x2)}));
    EXPECT_EQ(Names(results), std::vector<int32>({1, 2}));
}

// Nodes and links far off are passed over by their offset in map units: nodes just inside the
// radius all round are still results, those just outside are not.
TEST_F(NearestAddressesTest, NodesAtTheRadiusAllRound)
{
    const pz::Vec2<int> position = At(Tile(0, 0), Side(0.5), Side(0.5));
    const uint32 radius = SideMeters() / 4;
    const pz::Envelope<int> e = Envelope(Tile(0, 0));
    std::vector<mapwriter::TNodeRecordDesc> nodes;
    std::vector<int32> inside;
    for (uint32 k = 0; k < 16; ++k) {
        for (const bool in : {true, false}) {
            const pz::Vec2<int> p = FarthestWithin(position, k * 22.5, in ? radius : radius + 1, false);
            nodes.push_back(Node(uint32(p.x - e.left), uint32(e.bottom - p.y), (in ? 100 : 200) + k));
            if (in)
                inside.push_back(int32(100 + k));
        }
    }
    Put(Tile(0, 0), {nodes, {}, {}, {}});
    std::vector<CDBTools::TMapObject> results;
    ASSERT_TRUE(Find(position, results, 100, radius, {Filter(0x2)}));
    std::vector<int32> names = Names(results);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, inside);
    for (const auto& r : results)
        EXPECT_EQ(r.uiDistance, radius - 1) << r.nNameOffset;
}

// A 16-bit administrative number 0xFFFF is a number; a 32-bit -1 means none and is no result.
TEST_F(NearestAddressesTest, AdministrativeNumbers)
{
    // Stored c gives a place's reference c << 1 | 1.
    Put(Tile(0, 0), {{Node(Side(0.5), Side(0.6), 1, 3, 0x7FFF), Node(Side(0.5), Side(0.7), 2, 3, 0x7FFFFFFF),
                      Node(Side(0.5), Side(0.8), 3, 3, 0x8000)},
                     {},
                     {},
                     {}});
    std::vector<CDBTools::TMapObject> results;
    ASSERT_TRUE(Find(At(Tile(0, 0), Side(0.5), Side(0.5)), results, 10, SideMeters(), {Filter(0x2)}));
    ASSERT_EQ(Names(results), std::vector<int32>({1, 3}));
    EXPECT_EQ(results[0].nAdminPart, 0xFFFF);
    EXPECT_EQ(results[1].nAdminPart, 0x10001);
}

// Tiles are pruned in map units against the kept distance in metres: a nearer node two columns
// over is still found once the position's own tile filled the list.
TEST_F(NearestAddressesTest, NearerNodeInAFartherTileIsFound)
{
    const pz::Vec2<int> position = At(Tile(0, 0), Side(0.98), Side(0.98));
    const pz::Vec2<int> beyond = At(Tile(0, 0), Side(2.01), Side(1.01));
    const uint32 far = Envelope(Tile(2, 1)).PointInEnvelope(beyond) ? Tile(2, 1) : Tile(2, -1);
    ASSERT_TRUE(Envelope(far).PointInEnvelope(beyond));
    Put(Tile(0, 0), {{Node(Side(0.02), Side(0.02), 11)}, {}, {}, {}});
    Put(far, {{Node(Side(0.01), Side(0.01), 22)}, {}, {}, {}});
    std::vector<CDBTools::TMapObject> results;
    ASSERT_TRUE(Find(position, results, 1, SideMeters() * 4, {Filter(0x2)}));
    ASSERT_EQ(Names(results), std::vector<int32>({22}));
    EXPECT_EQ(results[0].uiTileId, far);
}

TEST_F(NearestAddressesTest, FailuresLogTheTile)
{
    CDBTools unbound;
    pz::vector<CDBTools::TMapObject> none;
    const CDBTools::TMapObjFilter filter = Filter(0x2);
    EXPECT_FALSE(unbound.FindNearestAddresses(pz::Vec2<int>(0, 0), none, 1, 10, &filter, 1));

    mapwriter::TNodesSectionDesc s;
    s.groups[0] = {Node(100, 100, 1), Node(200, 200, 2)};
    const std::vector<uint8_t> whole = mapwriter::EncodeNodesSection(s);
    m_pMap->SetNodes(Tile(0, 0), std::vector<uint8_t>(whole.begin(), whole.end() - 2));
    ASSERT_TRUE(m_Toolbox.Open(m_pReader));
    m_pTools = m_Toolbox.m_pTools;
    qortest::ScopedCaptureLog log;
    std::vector<CDBTools::TMapObject> results;
    EXPECT_FALSE(Find(At(Tile(0, 0), Side(0.5), Side(0.5)), results, 5, SideMeters(), {Filter(0x2)}));
    const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Tile " + std::to_string(Tile(0, 0)) + " cities cannot be read!");
    EXPECT_EQ(m_pTools->GetCustomization().allocator, nullptr);

    // A tile cut off inside its nodes section reads short: no read.
    Put(Tile(0, 0), {{Node(100, 100, 1), Node(200, 200, 2)}, {}, {}, {}});
    CutTile(Tile(0, 0), 2);
    log.Clear();
    EXPECT_FALSE(Find(At(Tile(0, 0), Side(0.5), Side(0.5)), results, 5, SideMeters(), {Filter(0x2)}));
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
              std::vector<std::string>({"Tile " + std::to_string(Tile(0, 0)) + " could not be read!"}));
}

// The test maps' links carry no administrative-part reference: none is an address.
class NearestAddressLinksTest : public qortest::RoutingTileAccessTest {
protected:
    const char* MapName() const override { return "grid_town"; }
};

TEST_F(NearestAddressLinksTest, LinksWithoutAdministrativePartAreSkipped)
{
    const uint64 id = Id("h00");
    std::vector<pz::Vec2<int>> points(Values()->LINK_MAX_POINTS + 1);
    ASSERT_GE(m_pTools->GetLinkPoints(uint32(id), points.data(), uint32(id >> 32)), 2u);
    CDBTools::TMapObjFilter filter;
    filter.uiKinds = 0x1;
    pz::vector<CDBTools::TMapObject> results;
    results.push_back(CDBTools::TMapObject());
    EXPECT_TRUE(m_pTools->FindNearestAddresses(points[0], results, 5, 500, &filter, 1));
    EXPECT_TRUE(results.empty());
}

// Links that carry an administrative part are addresses: the nearest point of each, its reference
// and name offset; the subtypes filter their draw types; a link at exactly the radius is out.
class NearestAddressTownLinksTest : public qortest::TownLinksTest {
protected:
    static qortest::TTownLink EastWest(const std::string& name, int north, int drawType, int admin, int nameOffset)
    {
        qortest::TTownLink l;
        l.name = name;
        l.points = {qortest::TownTilePoint(10000, 20000 - north), qortest::TownTilePoint(30000, 20000 - north)};
        l.drawType = drawType;
        l.adminPart = admin;
        l.nameOffset = nameOffset;
        return l;
    }
    std::vector<std::string> Find(const CDBTools::TMapObjFilter& filter, unsigned int radius,
                                  pz::vector<CDBTools::TMapObject>& results)
    {
        EXPECT_TRUE(m_pTools->FindNearestAddresses(m_Position, results, 10, radius, &filter, 1));
        std::vector<std::string> names;
        for (const auto& r : results)
            names.push_back(NameAt(r.uiLinkOffset));
        return names;
    }

    const pz::Vec2<int> m_Position = qortest::TownTilePoint(20000, 20000);
};

TEST_F(NearestAddressTownLinksTest, LinksWithAnAdministrativePart)
{
    // y offsets grow southwards: 300 map units are about 10 m.
    Put({EastWest("far", -900, 3, 9, 50), EastWest("none", 100, 3, -1, 7), EastWest("near", 300, 6, 0x10001, 12),
         EastWest("unnamed", 600, 3, 5, -1)});
    CDBTools::TMapObjFilter links;
    links.uiKinds = 0x1;
    pz::vector<CDBTools::TMapObject> results;
    ASSERT_EQ(Find(links, 200, results), std::vector<std::string>({"near", "unnamed", "far"}));
    EXPECT_EQ(results[0].nAdminPart, 0x10001);
    EXPECT_EQ(results[0].nNameOffset, 12);
    EXPECT_EQ(results[1].nNameOffset, -1);
    EXPECT_EQ(results[2].nAdminPart, 9);
    for (const auto& r : results) {
        EXPECT_EQ(r.nObjectKind, 1);
        EXPECT_EQ(r.uiTileId, Tile());
        EXPECT_EQ(r.vPosition.x, m_Position.x);
        EXPECT_EQ(r.uiDistance, CWGS84Utils::GetDistMFromWGS84(m_Position, r.vPosition));
    }
    const uint32 nearest = results[0].uiDistance;

    links.sSubTypes.insert(3);
    EXPECT_EQ(Find(links, 200, results), std::vector<std::string>({"unnamed", "far"}));
    links.sSubTypes.clear();
    EXPECT_EQ(Find(links, nearest, results), std::vector<std::string>());
    EXPECT_EQ(Find(links, nearest + 1, results), std::vector<std::string>({"near"}));
}

// A point of interest whose admin value is odd stores a second position after it: the node is
// read with it, and so is the record after it.
TEST_F(NearestAddressesTest, PointOfInterestWithASecondPosition)
{
    mapwriter::TNodeRecordDesc poi = Node(Side(0.5), Side(0.6), 31, 11, 5);
    poi.hasSecond = true;
    poi.dx = 9;
    poi.dy = 4;
    Put(Tile(0, 0), {{}, {poi, Node(Side(0.5), Side(0.7), 32, 12, 6)}, {}, {}});
    std::vector<CDBTools::TMapObject> results;
    ASSERT_TRUE(Find(At(Tile(0, 0), Side(0.5), Side(0.5)), results, 10, SideMeters(), {Filter(0x4)}));
    ASSERT_EQ(Names(results), std::vector<int32>({31, 32}));
    // A point of interest's reference is its admin value with bit 0 set.
    EXPECT_EQ(results[0].nAdminPart, 5);
    EXPECT_EQ(results[1].nAdminPart, 7);
    EXPECT_EQ(results[0].nObjectKind, 4);
    EXPECT_EQ(results[1].nObjectKind, 4);
}

} // namespace NearestAddresses_test
} // namespace
