#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/MapDBReader.h>
#include <DBReader/Storage/Header/MapBaseValues.h>
#include <DBTools/WGS84Utils.h>
#include <MapWriter/DetailedLinkWriter.h>

#include <Platform/Math/Geometry2D.h>

#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/DBReaderTestSupport.h"
#include "support/LinkDrawTestSupport.h"
#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace DBToolsNearest_test {

using Bytes = std::vector<uint8_t>;
using TObject = CDBTools::TMapObject;

// A link in metres east and north of the tile's centre.
struct TLink {
    std::vector<std::pair<double, double>> metres;
    uint8_t drawType = 3;
    uint16_t access = 0;     // access bits of the routing block's first attribute word
    uint32_t attributes = 0; // the road attribute block's master value
    std::vector<size_t> connects; // indexes of the links met at the first point
    uint32_t length = 100;        // metres, as the routing record stores it
    // Maps with elevation: the samples' count, first value and deltas (1/scale metre).
    uint32_t samples = 0;
    int32_t firstSample = 0;
    std::vector<mapwriter::TElvDeltaDesc> deltas;
};

// One detailed tile of a byte-coded route map, read by a toolbox with a tile access; positions
// are given in metres around the tile's centre.
class NearestTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_pMap.reset(new qortest::LinkRouteMap(Options()));
        ASSERT_TRUE(m_pMap->IsValid());
        m_pTile.reset(new qortest::LinkDrawTile(*m_pMap));
        m_pReader = m_pMap->Reader().weak_from_this().lock();
        ASSERT_TRUE(m_pReader);
        m_pReader->MapBaseValues()->GetTileEnvelope(Tile(), m_TileBox);
    }
    void TearDown() override
    {
        m_Toolbox.Close();
        m_pTools.reset();
        m_pTile.reset();
        m_pReader.reset();
        m_pMap.reset();
        qortest::PlatformTest::TearDown();
    }
    virtual qortest::TRouteMapOptions Options() const
    {
        qortest::TRouteMapOptions options{false};
        // Room for links of more points than the map's own limit of 500.
        options.linkMaxShapePoints = 1000;
        return options;
    }
    static uint32 Tile() { return qortest::DetailedLinksTile::Tile(); }
    // Metres east and north of the centre on the toolbox's plane of half metres, in map units.
    pz::Vec2<int> At(double east, double north) const
    {
        const CWGS84Utils& u = m_pTools->GetWGS84Utils();
        const pz::Vec2<int> centre((m_TileBox.left + m_TileBox.right) / 2, (m_TileBox.top + m_TileBox.bottom) / 2);
        const pz::Vec2<int> p = u.TransformWGS84ToPixel(centre);
        return u.TransformPixelToWGS84(pz::Vec2<int>(p.x + int(2 * east), p.y + int(2 * north)));
    }
    void Put(const std::vector<TLink>& links)
    {
        // The toolbox gives the plane; the tile's points follow from it.
        ASSERT_TRUE(m_Toolbox.Open(m_pReader));
        m_pTools = m_Toolbox.m_pTools;
        std::vector<Bytes> records;
        std::vector<uint32> offsets(links.size(), 0);
        // A record's size depends on the offsets it names: laid out until none moves.
        for (int round = 0; round < 8; ++round) {
            records.clear();
            m_Points.clear();
            for (const TLink& l : links) {
                mapwriter::TDetailedLinkDesc d;
                mapwriter::TLinkRouteDesc& r = d.route;
                r.longHeader = true;
                r.kind = 3;
                r.countA = uint32_t(l.connects.size());
                r.crossFlags = r.countA ? 1 : 0;
                // Same tile, level 0: offset << 4 (no tile steps), then << 3.
                for (size_t c : l.connects)
                    r.connections.push_back(offsets[c] << 7);
                r.classByte = l.drawType;
                r.w1 = l.access;
                r.length = l.length;
                r.cost.speed = 50;
                r.cost.costsA.assign(r.countA >= 2 ? r.countA : 0, 0);
                if (m_pMap->Params()) {
                    // The elevation maps: one speed group, repeated after the country field, and
                    // the terrain profile.
                    r.cost.speedBlock = true;
                    r.cost.speedMask = 1;
                    r.cost.speedValues = {50};
                    r.cost.condGroups = {{}};
                    r.hasTerrain = true;
                    r.terrain.flags = l.samples ? 8 : 0;
                    r.terrain.count = l.samples;
                    r.terrain.first = l.firstSample;
                    r.terrain.deltas = l.deltas;
                    d.speedGroupsStored = true;
                    d.speedGroups.speedMask = 1;
                    d.speedGroups.speedValues = {50};
                    d.speedGroups.condGroups = {{}};
                    d.countryField = 1;
                    // The first point's fields in their wide form.
                    d.selectorX = d.selectorY = true;
                }
                d.masterValue = l.attributes;
                std::vector<pz::Vec2<int>> points;
                for (const auto& m : l.metres) {
                    points.push_back(At(m.first, m.second));
                    // The decoder counts y down from the envelope's bottom.
                    d.points.emplace_back(points.back().x - m_TileBox.left, m_TileBox.bottom - points.back().y);
                }
                m_Points.push_back(points);
                records.push_back(mapwriter::EncodeDetailedLink(d, m_pMap->Params()));
            }
            std::vector<uint32> next;
            uint32 at = 0;
            for (const Bytes& r : records) {
                next.push_back(at);
                at += uint32(r.size());
            }
            if (next == offsets)
                break;
            offsets = next;
        }
        ASSERT_TRUE(m_pTile->Put(records));
        m_Offsets.clear();
        for (size_t i = 0; i < records.size(); ++i)
            m_Offsets.push_back(m_pTile->Offset(i));
        // A fresh toolbox: its tile cache has not seen the tile before.
        ASSERT_TRUE(m_Toolbox.Open(m_pReader));
        m_pTools = m_Toolbox.m_pTools;
    }
    // The indexes of the links found, best first.
    std::vector<size_t> Found(const TObject* objects, unsigned int count) const
    {
        std::vector<size_t> out;
        for (unsigned int i = 0; i < count; ++i)
            for (size_t l = 0; l < m_Offsets.size(); ++l)
                if (objects[i].uiLinkOffset == m_Offsets[l] && objects[i].uiTileId == Tile())
                    out.push_back(l);
        return out;
    }
    std::vector<size_t> Nearest(unsigned int count, unsigned int access = 0x200, unsigned int radius = 100,
                                std::pair<double, double> at = {0, 0})
    {
        m_Objects.assign(count ? count : 1, TObject());
        unsigned int n = count;
        EXPECT_TRUE(m_pTools->FindNearestMapObjects(At(at.first, at.second), m_Objects.data(), n, access, radius));
        return Found(m_Objects.data(), n);
    }

    std::unique_ptr<qortest::LinkRouteMap> m_pMap;
    std::unique_ptr<qortest::LinkDrawTile> m_pTile;
    pz::shared_ptr<DBReader::CDBReader> m_pReader;
    qortest::CustomizationToolbox m_Toolbox;
    pz::shared_ptr<CDBTools> m_pTools;
    pz::Envelope<int> m_TileBox;
    std::vector<uint32> m_Offsets;
    std::vector<std::vector<pz::Vec2<int>>> m_Points;
    std::vector<TObject> m_Objects;
};

// A north-south link x metres east of the centre.
TLink NorthSouth(double x, uint16_t access = 0)
{
    TLink l;
    l.metres = {{int(x), -60}, {int(x), 60}};
    l.access = access;
    return l;
}

// A north-south link 5 m east of the centre of 601 points, more than the map's limit of 500.
TLink TooManyPoints()
{
    TLink l;
    for (int i = 0; i <= 600; ++i)
        l.metres.emplace_back(5, -300 + i);
    return l;
}

TEST(AccessPattern, EachWordGivesItsFourTests)
{
    const struct {
        unsigned int word, excluded, preferred, attributes, drawType;
    } cases[] = {
        {0x200, 512, 0, 0, 255},     {0x80, 128, 0, 0, 255},     {0x18, 8, 16, 0x44000, 22},
        {0x60, 32, 64, 0, 255},      {0x4000, 0x4000, 0, 0, 255}, {0, 0, 0, 0, 255},
        {0x4018, 0x4008, 16, 0x44000, 22},
    };
    CDBTools tools;
    for (const auto& c : cases) {
        unsigned int e = 1, p = 1, a = 1, d = 1;
        tools.GetAccessPattern(c.word, e, p, a, d);
        EXPECT_EQ(e, c.excluded) << std::hex << c.word;
        EXPECT_EQ(p, c.preferred) << std::hex << c.word;
        EXPECT_EQ(a, c.attributes) << std::hex << c.word;
        EXPECT_EQ(d, c.drawType) << std::hex << c.word;
    }
}

TEST(MapObject, DefaultRecordMeansNoLink)
{
    const TObject o;
    EXPECT_EQ(uint64(o.uiTileId) << 32 | o.uiLinkOffset, 0xFFFFFFFF7FFFFFFFull);
    EXPECT_EQ(o.uiSegment, 0xFFFFFFFFu);
    EXPECT_EQ(o.uiDistance, 0xFFFFFFFFu);
    EXPECT_EQ(o.vPosition, pz::Vec2<int>(0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_EQ(o.nbDrawType, 0xFF);
    EXPECT_EQ(o.nObjectKind, 1);
    EXPECT_EQ(o.nAdminPart, -1);
    EXPECT_EQ(o.nNameOffset, -1);
    EXPECT_EQ(o.uiAccessFlags | o.uiSide | o.uiAccessClass, 0u);
}

// Draw type 25 is never a candidate; a pedestrian never gets draw type 22 nor the attributes
// 0x4000 (first word bit 0x2000) and 0x40000 (master value bit 15); a car no link closed to cars.
TEST_F(NearestTest, LinksTheTravellerCannotUseAreNoCandidates)
{
    TLink service = NorthSouth(5), footway = NorthSouth(-5), tunnel = NorthSouth(3), marked = NorthSouth(-3);
    service.drawType = 25;
    footway.drawType = 22;
    tunnel.access = 0x2000;
    marked.attributes = 0x8000;
    TLink noCars = NorthSouth(2, 0x200), plain = NorthSouth(-20);
    Put({service, footway, tunnel, marked, noCars, plain});
    EXPECT_EQ(Nearest(4, 0x18), (std::vector<size_t>{4, 5}));
    // Cars take the footway, the tunnel and the marked link; never the service road.
    EXPECT_EQ(Nearest(4, 0x200), (std::vector<size_t>{3, 2}));
    EXPECT_EQ(m_Objects[0].uiDistance, 3u);
}

// Each excluded link alone, nearer than a plain link on the opposite side (so no direction rule
// can drop it): it is no candidate for the word that excludes it, and first for one that does not.
TEST_F(NearestTest, EachExcludedLinkAloneIsNoCandidate)
{
    const auto near = [](uint8_t drawType, uint16_t access, uint32_t attributes) {
        TLink l = NorthSouth(3, access);
        l.drawType = drawType;
        l.attributes = attributes;
        return l;
    };
    const struct {
        const char* what;
        TLink link;
        unsigned int word;
        std::vector<size_t> found;
    } cases[] = {
        {"draw type 25, car", near(25, 0, 0), 0x200, {1}},
        {"draw type 25, pedestrian", near(25, 0, 0), 0x18, {1}},
        {"draw type 22, pedestrian", near(22, 0, 0), 0x18, {1}},
        {"draw type 22, car", near(22, 0, 0), 0x200, {0, 1}},
        {"attribute 0x4000, pedestrian", near(3, 0x2000, 0), 0x18, {1}},
        {"attribute 0x4000, car", near(3, 0x2000, 0), 0x200, {0, 1}},
        {"attribute 0x40000, pedestrian", near(3, 0, 0x8000), 0x18, {1}},
        {"attribute 0x40000, car", near(3, 0, 0x8000), 0x200, {0, 1}},
    };
    for (const auto& c : cases) {
        Put({c.link, NorthSouth(-8)});
        EXPECT_EQ(Nearest(4, c.word), c.found) << c.what;
    }
}

TEST_F(NearestTest, MatchedPointSegmentAndPosition)
{
    TLink l;
    // A stub of under a pixel at the start takes no part and adds no length.
    l.metres = {{-40, 10}, {-40, 10}, {-20, 10}, {20, 10}, {20, -30}};
    TLink far;
    far.metres = {{300, 300}, {340, 300}};
    Put({l, far});
    m_Objects.assign(1, TObject());
    unsigned int n = 1;
    ASSERT_TRUE(m_pTools->FindNearestMapObjects(At(0, 0), m_Objects.data(), n, 0x200, 50));
    ASSERT_EQ(n, 1u);
    const TObject& o = m_Objects[0];
    EXPECT_EQ(o.uiSegment, 2u);
    EXPECT_EQ(o.uiDistance, 10u);
    EXPECT_NEAR(o.dPositionOnLink, 40.0 / 100.0, 0.02);
    EXPECT_EQ(o.vLinkStart, m_Points[0].front());
    EXPECT_EQ(o.vLinkEnd, m_Points[0].back());
    EXPECT_EQ(o.uiAccessClass, 1u);
    EXPECT_EQ(o.nbDrawType, 3);
    EXPECT_EQ(o.uiSide, 2u) << "the position lies right of the eastward segment";
    EXPECT_NEAR(o.dHeading, 90.0, 1.0);
    EXPECT_EQ(o.nObjectKind, 1);
    EXPECT_EQ(o.nNameOffset, -1);

    // On the link's first point: that point exactly, segment 0, ratio 0.
    n = 1;
    ASSERT_TRUE(m_pTools->FindNearestMapObjects(m_Points[1][0], m_Objects.data(), n, 0x200, 50));
    ASSERT_EQ(Found(m_Objects.data(), n), std::vector<size_t>{1});
    EXPECT_EQ(m_Objects[0].vPosition, m_Points[1][0]);
    EXPECT_EQ(m_Objects[0].uiSegment, 0u);
    EXPECT_EQ(m_Objects[0].dPositionOnLink, 0.0);
    EXPECT_EQ(m_Objects[0].uiDistance, 0u);
}

// An end segment of at most one local pixel takes no part and adds no length; one of two pixels
// does. The position lies 5.5 m from the stub's inner point (11 pixels, 6 m).
TEST_F(NearestTest, EndStubsOfAPixelTakeNoPart)
{
    const struct {
        const char* what;
        std::vector<std::pair<double, double>> metres;
        uint32 segment, distance;
        size_t point;
        double ratio;
    } cases[] = {
        {"first segment of 1 pixel", {{0, 0}, {0.5, 0}, {0.5, 40}}, 1, 6, 1, 0.0},
        {"last segment of 1 pixel", {{0.5, -40}, {0.5, 0}, {0, 0}}, 0, 6, 1, 1.0},
        {"first segment of 2 pixels", {{0, 0}, {1, 0}, {1, 40}}, 0, 5, 0, 0.0},
    };
    for (const auto& c : cases) {
        TLink l;
        l.metres = c.metres;
        Put({l});
        ASSERT_EQ(Nearest(1, 0x200, 50, {-5, 0}), std::vector<size_t>{0}) << c.what;
        const TObject& o = m_Objects[0];
        EXPECT_EQ(o.uiSegment, c.segment) << c.what;
        EXPECT_EQ(o.uiDistance, c.distance) << c.what;
        EXPECT_EQ(o.vPosition, m_Points[0][c.point]) << c.what;
        EXPECT_EQ(o.dPositionOnLink, c.ratio) << c.what;
    }
}

// Of two equally near segments of one link the list form keeps the first.
TEST_F(NearestTest, FirstOfEqualSegmentsWins)
{
    TLink there;
    // Both segments 10 m from the position, at the point they share.
    there.metres = {{10, -30}, {10, 0}, {10, 30}};
    Put({there});
    ASSERT_EQ(Nearest(1), std::vector<size_t>{0});
    EXPECT_EQ(m_Objects[0].uiSegment, 0u);
    EXPECT_EQ(m_Objects[0].uiDistance, 10u);
}

TEST_F(NearestTest, CountZeroAndNothingInReach)
{
    Put({NorthSouth(30)});
    TObject o;
    unsigned int n = 0;
    EXPECT_TRUE(m_pTools->FindNearestMapObjects(At(0, 0), &o, n, 0x200, 100));
    EXPECT_EQ(n, 0u);
    n = 1;
    EXPECT_TRUE(m_pTools->FindNearestMapObjects(At(0, 0), &o, n, 0x200, 10));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(o.uiDistance, 0xFFFFFFFFu);
}

// Preferred links (pedestrian word: access bit 0x10) lead unless 20 m or more away and 10 m or
// more farther than the other link.
TEST_F(NearestTest, PreferredClassLeadsUnlessFarBehind)
{
    const struct {
        double preferred, other;
        size_t first;
    } cases[] = {
        {30, 15, 1},
        {25, 18, 0},
        {19, 5, 0},
    };
    for (const auto& c : cases) {
        Put({NorthSouth(c.preferred, 0x10), NorthSouth(-c.other)});
        const std::vector<size_t> found = Nearest(2, 0x18);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front(), c.first) << c.preferred << " against " << c.other;
        EXPECT_EQ(m_Objects[0].uiAccessClass, c.first == 0 ? 0u : 1u);
    }
}

// After a first result at d the others may lie up to max(25, 2 d) metres away.
TEST_F(NearestTest, DistanceCeilingFollowsTheFirstResult)
{
    const struct {
        double first, second;
        size_t found;
    } cases[] = {{10, 24, 2}, {10, 27, 1}, {40, 78, 2}, {40, 82, 1}};
    for (const auto& c : cases) {
        Put({NorthSouth(c.first), NorthSouth(-c.second)});
        EXPECT_EQ(Nearest(2, 0x200, 100).size(), c.found) << c.first << " then " << c.second;
    }
}

// A link whose matched point is an end point of a link already selected belongs to that junction.
TEST_F(NearestTest, EndPointOfASelectedLinkRejects)
{
    TLink first, side, other;
    first.metres = {{-20, 13}, {15, 13}};
    side.metres = {{15, 13}, {40, 40}};
    other.metres = {{-30, -10}, {30, -10}};
    Put({first, side, other});
    EXPECT_EQ(Nearest(3), (std::vector<size_t>{2, 0}));
}

// Two results seen from the position within 45 degrees are one: the better ranked stays. A
// result on the position itself has no direction and rejects nothing.
TEST_F(NearestTest, NearlyTheSameDirectionKeepsTheBetter)
{
    Put({NorthSouth(10), NorthSouth(14), NorthSouth(-12)});
    EXPECT_EQ(Nearest(3), (std::vector<size_t>{0, 2}));
    TLink here;
    here.metres = {{0, 0}, {0, 60}};
    Put({here, NorthSouth(6)});
    EXPECT_EQ(Nearest(2), (std::vector<size_t>{0, 1}));
}

// Each class keeps its 2 x count nearest: a farther one is gone before the thinning, and of equal
// distances the later link stands first.
TEST_F(NearestTest, EachClassKeepsTwiceTheCount)
{
    Put({NorthSouth(5), NorthSouth(6), NorthSouth(7), NorthSouth(8), NorthSouth(-9)});
    EXPECT_EQ(Nearest(2), (std::vector<size_t>{0}));
    EXPECT_EQ(Nearest(3), (std::vector<size_t>{0, 4}));
    Put({NorthSouth(5), NorthSouth(5)});
    EXPECT_EQ(Nearest(1), (std::vector<size_t>{1}));
}

// A routing record that cannot be read ends the search: the record line, false, and neither the
// count nor the records touched.
TEST_F(NearestTest, UnreadableRoutingRecordFailsUntouched)
{
    Put({NorthSouth(5), NorthSouth(-8)});
    m_pTile->FailReads(m_pReader->MapBaseValues()->LINK_MAX_ROUTE_POINTS, 0);
    qortest::ScopedCaptureLog log;
    std::vector<TObject> objects(2);
    std::memset(static_cast<void*>(objects.data()), 0xA5, sizeof(TObject) * objects.size());
    const std::vector<TObject> before = objects;
    unsigned int n = 2;
    EXPECT_FALSE(m_pTools->FindNearestMapObjects(At(0, 0), objects.data(), n, 0x200, 50));
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(std::memcmp(objects.data(), before.data(), sizeof(TObject) * objects.size()), 0);
    const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools", true);
    const std::string line = "<DBTools><CDBTools::FindNearestMapObjects> Link route record at offset " +
                             std::to_string(m_Offsets[0]) + " and tile " + std::to_string(Tile()) + " could not be read !";
    EXPECT_NE(std::find(errors.begin(), errors.end(), line), errors.end()) << ::testing::PrintToString(errors);
}

// Every allocation refused in turn: false with count and records untouched, or the full answer.
TEST_F(NearestTest, RefusedAllocationsFailUntouched)
{
    Put({NorthSouth(5), NorthSouth(-8), NorthSouth(20)});
    const std::vector<size_t> expected = Nearest(3);
    ASSERT_EQ(expected, (std::vector<size_t>{0, 1}));
    for (uint64 k = 1;; ++k) {
        std::vector<TObject> objects(3);
        unsigned int n = 3;
        bool ok = false;
        uint64 refused = 0;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            ok = m_pTools->FindNearestMapObjects(At(0, 0), objects.data(), n, 0x200, 100);
            refused = faults.Refused();
        }
        if (refused == 0) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(Found(objects.data(), n), expected);
            break;
        }
        EXPECT_FALSE(ok) << "allocation " << k;
        EXPECT_EQ(n, 3u) << "allocation " << k;
        EXPECT_EQ(objects[0].uiDistance, 0xFFFFFFFFu) << "allocation " << k;
        ASSERT_LT(k, 10000u);
    }
}

// The several-positions form: each position's nearest link in half metres; one beyond the radius
// keeps its record.
TEST_F(NearestTest, SeveralPositionsEachGetTheirNearestLink)
{
    TLink bend;
    bend.metres = {{-40, 10}, {0, 10}, {0, 50}};
    Put({bend, NorthSouth(-30), NorthSouth(30)});
    const pz::vec2i positions[] = {At(4, 30), At(-22, 0), At(300, 300), At(0, 10)};
    TObject objects[4];
    ASSERT_TRUE(m_pTools->FindNearestMapObjects(positions, 4, objects, 0x200, 50));
    EXPECT_EQ(Found(objects, 4), (std::vector<size_t>{0, 1, 0}));
    EXPECT_EQ(objects[0].uiSegment, 1u);
    EXPECT_NEAR(objects[0].uiDistance, 8u, 1u) << "half metres";
    EXPECT_NEAR(objects[0].dPositionOnLink, 60.0 / 80.0, 0.02);
    EXPECT_NEAR(objects[0].dHeading, 0.0, 1.0);
    EXPECT_EQ(objects[0].nbDrawType, 3);
    EXPECT_NEAR(objects[1].uiDistance, 16u, 1u);
    EXPECT_EQ(objects[2].uiDistance, 0xFFFFFFFFu);
    EXPECT_EQ(objects[2].uiTileId, 0xFFFFFFFFu);
    EXPECT_EQ(objects[3].uiDistance, 0u);
    EXPECT_EQ(objects[3].vPosition, m_Points[0][1]);
    // Fields the form does not fill keep what the caller put there.
    EXPECT_EQ(objects[0].uiSide, 0u);
    EXPECT_EQ(objects[0].vLinkStart, pz::Vec2<int>(0, 0));

    // A pedestrian never gets a link closed to pedestrians.
    Put({NorthSouth(5, 0x8), NorthSouth(-9)});
    TObject one;
    ASSERT_TRUE(m_pTools->FindNearestMapObjects(positions + 3, 1, &one, 0x18, 50));
    EXPECT_EQ(Found(&one, 1), std::vector<size_t>{1});
}

// A radius beyond what half metres hold in an int still finds the link.
TEST_F(NearestTest, SeveralPositionsTakeAnyRadius)
{
    Put({NorthSouth(5)});
    const pz::vec2i position = At(0, 0);
    for (const unsigned int radius : {0x40000000u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        TObject object;
        ASSERT_TRUE(m_pTools->FindNearestMapObjects(&position, 1, &object, 0x200, radius)) << radius;
        EXPECT_EQ(Found(&object, 1), std::vector<size_t>{0}) << radius;
        EXPECT_EQ(object.uiDistance, 10u) << radius;
    }
}

// The tile's links section is read once however many positions lie in it.
TEST_F(NearestTest, SeveralPositionsReadEachTileOnce)
{
    Put({NorthSouth(5), NorthSouth(-9)});
    const pz::vec2i positions[] = {At(0, 0), At(1, 20), At(-2, -20), At(3, 5)};
    const auto reads = [&](unsigned int count) {
        std::vector<TObject> objects(count);
        m_pMap->Storage().ClearReads();
        EXPECT_TRUE(m_pTools->FindNearestMapObjects(positions, count, objects.data(), 0x200, 50));
        return m_pMap->Storage().Reads().size();
    };
    // The first call also reads the tile record.
    reads(1);
    const size_t one = reads(1);
    EXPECT_GE(one, 1u);
    EXPECT_EQ(reads(4), one);
}

// At the tile's west edge the neighbour tile is met too: not at hand, it is passed over, unless
// the reader's input is suspended.
TEST_F(NearestTest, SeveralPositionsPassOverMissingTilesUnlessSuspended)
{
    Put({NorthSouth(-460)});
    const pz::vec2i edge(m_TileBox.left, At(0, 0).y);
    TObject object;
    ASSERT_TRUE(m_pTools->FindNearestMapObjects(&edge, 1, &object, 0x200, 50));
    EXPECT_EQ(Found(&object, 1), std::vector<size_t>{0});
    m_pReader->SuspendStorageIO(true);
    TObject untouched;
    EXPECT_FALSE(m_pTools->FindNearestMapObjects(&edge, 1, &untouched, 0x200, 50));
    m_pReader->SuspendStorageIO(false);
    // Without a reader nothing is searched.
    const pz::shared_ptr<CDBTools> none = CDBTools::CreateInstance(DBReader::eDBAccessShared, nullptr);
    EXPECT_FALSE(none->FindNearestMapObjects(&edge, 1, &untouched, 0x200, 50));
    unsigned int one = 1;
    EXPECT_FALSE(none->FindNearestMapObjects(edge, &untouched, one, 0x200, 50));
}

// A record of more points than the map allows a link is broken map data: the record line and
// false, never a copy past the scratch of the map's limit.
TEST_F(NearestTest, SeveralPositionsRejectALinkOfTooManyPoints)
{
    Put({NorthSouth(-9), TooManyPoints()});
    qortest::ScopedCaptureLog log;
    const pz::vec2i position = At(0, 0);
    TObject object;
    EXPECT_FALSE(m_pTools->FindNearestMapObjects(&position, 1, &object, 0x200, 50));
    const std::string line = "Link draw record at offset " + std::to_string(m_Offsets[1]) + " and tile " +
                             std::to_string(Tile()) + " could not be read !";
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), std::vector<std::string>{line});
    // The list form reads the same link whole.
    EXPECT_EQ(Nearest(2), (std::vector<size_t>{1, 0}));
}

// A position on a link leaves the pending list: with none left, the rest of the section (here a
// record of too many points) is not decoded. A metre off, it is, and fails.
TEST_F(NearestTest, SeveralPositionsStopAtADistanceOfZero)
{
    Put({NorthSouth(0), TooManyPoints()});
    const struct {
        double east;
        bool ok;
        std::vector<std::string> errors;
    } cases[] = {
        {0, true, {}},
        {1, false,
         {"Link draw record at offset " + std::to_string(m_Offsets[1]) + " and tile " + std::to_string(Tile()) +
          " could not be read !"}},
    };
    for (const auto& c : cases) {
        qortest::ScopedCaptureLog log;
        const pz::vec2i position = At(c.east, 0);
        TObject object;
        EXPECT_EQ(m_pTools->FindNearestMapObjects(&position, 1, &object, 0x200, 50), c.ok) << c.east;
        EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"), c.errors) << c.east;
        if (c.ok) {
            EXPECT_EQ(Found(&object, 1), std::vector<size_t>{0});
            EXPECT_EQ(object.uiDistance, 0u);
        }
    }
}

// The single best link into a link record.
class NearestLinkTest : public NearestTest {
protected:
    struct TBest {
        bool ok = false;
        int distance = 0, segment = 0;
        size_t link = size_t(-1);
        int filterLinks = 0, filterSegments = 0;
    };
    TBest Best(unsigned int access, unsigned int radius, std::pair<double, double> at = {0, 0},
               std::function<bool(const TObject*)> accept = nullptr)
    {
        TBest out;
        DBReader::TLinkAllDataEx link(m_pReader);
        CDBTools::TExternalFilter filter;
        if (accept)
            filter = [&](const DBReader::TLinkAllData&, const TObject* o) {
                ++(o ? out.filterSegments : out.filterLinks);
                return accept(o);
            };
        out.ok = m_pTools->FindNearestMapObjects(At(at.first, at.second), &link, out.distance, out.segment, 0x402, access,
                                                 radius, filter);
        if (out.ok && out.distance != INT_MAX) {
            m_Match = link.m_ptMatch;
            m_Ratio = link.m_dPosOnLink;
            for (size_t l = 0; l < m_Offsets.size(); ++l)
                if (link.m_uiOffset == m_Offsets[l] && link.m_uiTileID == Tile())
                    out.link = l;
        }
        return out;
    }
    // An allowed link that is part of the allowed network (its neighbour is itself).
    static TLink Connected(TLink l, size_t self)
    {
        l.connects = {self};
        return l;
    }
    pz::Vec2<int> m_Match;
    double m_Ratio = 0;
};

TEST_F(NearestLinkTest, MatchWrittenIntoTheRecord)
{
    TLink bend;
    bend.metres = {{-40, 10}, {0, 10}, {0, 50}};
    Put({Connected(bend, 0)});
    const TBest b = Best(0x200, 100, {3, 30});
    ASSERT_TRUE(b.ok);
    EXPECT_EQ(b.link, 0u);
    EXPECT_EQ(b.segment, 1);
    EXPECT_EQ(b.distance, 3);
    EXPECT_NEAR(m_Ratio, 60.0 / 80.0, 0.02);
    EXPECT_NEAR(double(m_Match.y), double(At(0, 30).y), 2.0);
}

// Classes 0 (preferred), 1 (allowed, with an allowed neighbour) and 2 (forbidden, or an allowed
// piece cut off by forbidden neighbours), and which class wins at which distances.
TEST_F(NearestLinkTest, ClassChoiceByDistance)
{
    const TLink forbiddenFar = NorthSouth(-400, 0x200);
    TLink piece = NorthSouth(5);
    piece.connects = {2};
    const struct {
        const char* what;
        unsigned int word;
        std::vector<TLink> links;
        size_t winner;
    } cases[] = {
        {"preferred 10 m behind keeps the lead", 0x18, {NorthSouth(15, 0x10), Connected(NorthSouth(-5), 1)}, 0},
        {"preferred more than 10 m behind yields", 0x18, {NorthSouth(16, 0x10), Connected(NorthSouth(-5), 1)}, 1},
        {"forbidden nearest yields to allowed 50 m farther", 0x18, {NorthSouth(5, 0x8), Connected(NorthSouth(-55), 1)}, 1},
        {"forbidden nearest stays against allowed 51 m farther", 0x18, {NorthSouth(5, 0x8), Connected(NorthSouth(-56), 1)}, 0},
        {"an isolated piece loses to an allowed link 50 m farther", 0x200,
         {Connected(NorthSouth(-55), 0), piece, forbiddenFar}, 0},
        {"an isolated piece wins over an allowed link 51 m farther", 0x200,
         {Connected(NorthSouth(-56), 0), piece, forbiddenFar}, 1},
        {"forbidden nearest near both others: allowed 10 m before preferred", 0x18,
         {NorthSouth(2, 0x8), NorthSouth(-40, 0x10), Connected(NorthSouth(29), 2)}, 2},
        {"forbidden nearest near both others: preferred otherwise", 0x18,
         {NorthSouth(2, 0x8), NorthSouth(-40, 0x10), Connected(NorthSouth(31), 2)}, 1},
        {"cyclists take a walkway 10 m before the preferred link", 0x60,
         {NorthSouth(2, 0x30), NorthSouth(-13, 0x40)}, 0},
        {"but not a footway", 0x60, {[] { TLink l = NorthSouth(2, 0x30); l.drawType = 22; return l; }(), NorthSouth(-13, 0x40)}, 1},
        {"nor a link not preferred for walking", 0x60, {NorthSouth(2, 0x20), NorthSouth(-13, 0x40)}, 1},
        {"any access: the nearest", 0xFFFFFFFF, {NorthSouth(5, 0x200), NorthSouth(-6, 0x10)}, 0},
    };
    for (const auto& c : cases) {
        Put(c.links);
        const TBest b = Best(c.word, 100);
        EXPECT_TRUE(b.ok) << c.what;
        EXPECT_EQ(b.link, c.winner) << c.what;
    }
}

// Radius 0 grows by 100 m a pass up to 50 passes and stops at the first that finds; the filter is
// asked once per link a pass meets, and once per candidate segment.
TEST_F(NearestLinkTest, GrowingSearchAndFilter)
{
    Put({Connected(NorthSouth(250), 0)});
    const auto all = [](const TObject*) { return true; };
    TBest b = Best(0x200, 0, {0, 0}, all);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.link, 0u);
    EXPECT_EQ(b.distance, 250);
    EXPECT_EQ(b.filterLinks, 3) << "passes of 100, 200 and 300 m";
    EXPECT_EQ(b.filterSegments, 1);

    b = Best(0x200, 300, {0, 0}, all);
    EXPECT_EQ(b.filterLinks, 1);
    EXPECT_EQ(b.distance, 250);
    b = Best(0x200, 200, {0, 0}, all);
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.distance, INT_MAX);
    EXPECT_EQ(b.segment, INT_MAX);

    // Nothing accepted: every pass runs, true and INT_MAX.
    b = Best(0x200, 0, {0, 0}, [](const TObject*) { return false; });
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.filterLinks, 50);
    EXPECT_EQ(b.distance, INT_MAX);
    b = Best(0x200, 300, {0, 0}, [](const TObject* o) { return o == nullptr; });
    EXPECT_TRUE(b.ok);
    EXPECT_EQ(b.filterSegments, 1);
    EXPECT_EQ(b.distance, INT_MAX);
}

// 5 local pixels: 2.5 m, rounded half away from zero to 3 m by the list and single-best forms;
// the several-positions form keeps the half metres.
TEST_F(NearestLinkTest, OddPixelDistancesRoundHalfAway)
{
    Put({Connected(NorthSouth(0), 0)});
    EXPECT_EQ(Nearest(1, 0x200, 50, {2.5, 0}), std::vector<size_t>{0});
    EXPECT_EQ(m_Objects[0].uiDistance, 3u) << "list form";
    const TBest b = Best(0x200, 50, {2.5, 0});
    EXPECT_EQ(b.link, 0u);
    EXPECT_EQ(b.distance, 3) << "single-best form";
    const pz::vec2i position = At(2.5, 0);
    TObject object;
    ASSERT_TRUE(m_pTools->FindNearestMapObjects(&position, 1, &object, 0x200, 50));
    EXPECT_EQ(object.uiDistance, 5u) << "several-positions form";
}

TEST_F(NearestLinkTest, LaterEqualSegmentOrLinkWins)
{
    TLink there;
    // Both segments 10 m from the position, at the point they share.
    there.metres = {{10, -30}, {10, 0}, {10, 30}};
    Put({Connected(NorthSouth(10), 0), Connected(NorthSouth(10), 1)});
    EXPECT_EQ(Best(0x200, 100).link, 1u);
    Put({Connected(there, 0)});
    EXPECT_EQ(Best(0x200, 100).segment, 1);
}

// Routing records that cannot be read end the search with the record line; the outputs hold
// INT_MAX. The access word 0xFFFFFFFF reads none: only the final decode (a read of the same
// size) fails, with its own line.
TEST_F(NearestLinkTest, UnreadableRoutingRecord)
{
    Put({Connected(NorthSouth(5), 0)});
    m_pTile->FailReads(m_pReader->MapBaseValues()->LINK_MAX_ROUTE_POINTS, 0);
    qortest::ScopedCaptureLog log;
    TBest b = Best(0x200, 100);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.distance, INT_MAX);
    const std::vector<std::string> errors = qortest::ComponentErrors(log, "DBTools");
    const std::string line = "Link route record at offset 0 and tile " + std::to_string(Tile()) + " could not be read !";
    EXPECT_NE(std::find(errors.begin(), errors.end(), line), errors.end()) << ::testing::PrintToString(errors);
    log.Clear();
    b = Best(0xFFFFFFFF, 100);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.distance, INT_MAX);
    EXPECT_EQ(b.segment, INT_MAX);
    EXPECT_EQ(qortest::ComponentErrors(log, "DBTools"),
              std::vector<std::string>{"Route record at offset 0 and tile " + std::to_string(int32(Tile())) +
                                       " could not be read!"});
}

// Filtering: records that the walkable re-match agrees with stand; the pedestrian word keeps the
// records preferred for walking when there are any, the car word keeps all.
TEST_F(NearestTest, FilterKeepsAgreeingRecordsOfThePreferredClass)
{
    Put({NorthSouth(5, 0x10), NorthSouth(-8)});
    ASSERT_EQ(Nearest(2, 0x18), (std::vector<size_t>{0, 1}));
    std::vector<TObject> listed = m_Objects;
    const struct {
        unsigned int word;
        std::vector<size_t> kept;
    } cases[] = {{0x18, {0}}, {0x200, {0, 1}}};
    for (const auto& c : cases) {
        std::vector<TObject> objects = listed;
        unsigned int n = 2;
        ASSERT_TRUE(m_pTools->FilterNearestMapObjects(objects.data(), n, c.word, 4));
        EXPECT_EQ(Found(objects.data(), n), c.kept) << std::hex << c.word;
        for (unsigned int i = 0; i < n; ++i)
            EXPECT_EQ(objects[i].vPosition, listed[c.kept[i]].vPosition) << "nothing moves";
    }
    unsigned int none = 0;
    EXPECT_TRUE(m_pTools->FilterNearestMapObjects(listed.data(), none, 0x18, 4));
    EXPECT_EQ(none, 0u);
}

// A point on a junction where a walkable side street is matched instead moves 1 m a pass into
// its own link; a link the re-match never finds (closed to pedestrians) is moved three times and
// then frozen at its starting point. Each pass reads the links section once.
TEST_F(NearestTest, FilterMovesAJunctionPointIntoItsOwnLink)
{
    const struct {
        const char* what;
        uint16_t access;
        bool moved;
        size_t passes;
    } cases[] = {{"walkable: one move", 0, true, 2}, {"closed to pedestrians: back at the junction", 0x8, false, 4}};
    for (const auto& c : cases) {
        TLink side, own;
        side.metres = {{0, 0}, {0, 40}};
        own.metres = {{0, 0}, {40, 0}};
        own.access = c.access;
        Put({side, own});
        // Of the two equal matches the later link stands first; the other meets its end point.
        ASSERT_EQ(Nearest(2, 0x200, 50, {-3, -3}), std::vector<size_t>{1}) << c.what;
        ASSERT_EQ(m_Objects[0].vPosition, m_Points[1][0]) << c.what;
        unsigned int n = 1;
        m_pMap->Storage().ClearReads();
        ASSERT_TRUE(m_pTools->FilterNearestMapObjects(m_Objects.data(), n, 0x200, 4)) << c.what;
        ASSERT_EQ(Found(m_Objects.data(), n), std::vector<size_t>{1}) << c.what;
        // The other reads fetch the record's own link for decoding, each a window of the map's record limit.
        const std::vector<qortest::FakeTileStorage::TRead> reads = m_pMap->Storage().Reads();
        const uint32 chunk = m_pReader->MapBaseValues()->LINK_MAX_ROUTE_POINTS;
        EXPECT_EQ(size_t(std::count_if(reads.begin(), reads.end(),
                                       [&](const qortest::FakeTileStorage::TRead& r) { return r.size != chunk; })),
                  c.passes)
            << c.what;
        if (!c.moved) {
            // Point and ratio back together.
            EXPECT_EQ(m_Objects[0].vPosition, m_Points[1][0]) << c.what;
            EXPECT_EQ(m_Objects[0].dPositionOnLink, 0.0) << c.what;
            continue;
        }
        // One metre as the map measures the segment.
        const pz::Vec2<int> a = m_Points[1][0], b = m_Points[1][1];
        const float step = 1.0f / float(CWGS84Utils::GetDistMFromWGS84(a, b));
        EXPECT_EQ(m_Objects[0].vPosition, pz::Geometry2D<int>::SegmentPoint(a, b, step)) << c.what;
        EXPECT_NEAR(m_Objects[0].dPositionOnLink, step, 0.002) << c.what;
    }
}

// A segment shorter than a metre as the map measures it takes the point in one move to its end
// (from the first half) or to its start (from the second), where its own link is matched.
TEST_F(NearestTest, FilterMovesAcrossASegmentOfNoMetres)
{
    const struct {
        const char* what;
        double sideEast; // the side street crossing the record's point
        size_t from, to;
    } cases[] = {{"from the start to the end", 0, 0, 1}, {"from the end to the start", 0.5, 1, 0}};
    for (const auto& c : cases) {
        TLink side, own;
        side.metres = {{c.sideEast, -40}, {c.sideEast, 0}, {c.sideEast, 40}};
        own.metres = {{0, 0}, {0.5, 0}, {40, 0}};
        Put({side, own});
        ASSERT_EQ(CWGS84Utils::GetDistMFromWGS84(m_Points[1][0], m_Points[1][1]), 0u);
        TObject record;
        record.uiLinkOffset = m_Offsets[1];
        record.uiTileId = Tile();
        record.uiSegment = 0;
        record.vPosition = m_Points[1][c.from];
        unsigned int n = 1;
        ASSERT_TRUE(m_pTools->FilterNearestMapObjects(&record, n, 0x200, 4)) << c.what;
        ASSERT_EQ(n, 1u) << c.what;
        EXPECT_EQ(record.vPosition, m_Points[1][c.to]) << c.what;
    }
}

// A record of its own link but no segment of it (0xFFFFFFFF, the default record's) that the
// re-match puts on another link stands unmoved.
TEST_F(NearestTest, FilterLeavesARecordWithoutASegmentUnmoved)
{
    TLink side, own;
    side.metres = {{0, -40}, {0, 0}, {0, 40}};
    own.metres = {{0, 0}, {40, 0}};
    Put({side, own});
    TObject record;
    record.uiLinkOffset = m_Offsets[1];
    record.uiTileId = Tile();
    record.vPosition = m_Points[1][0];
    record.dPositionOnLink = 0.25;
    ASSERT_EQ(record.uiSegment, 0xFFFFFFFFu);
    unsigned int n = 1;
    ASSERT_TRUE(m_pTools->FilterNearestMapObjects(&record, n, 0x200, 4));
    ASSERT_EQ(n, 1u);
    EXPECT_EQ(record.vPosition, m_Points[1][0]);
    EXPECT_EQ(record.dPositionOnLink, 0.25);
    EXPECT_EQ(record.uiSegment, 0xFFFFFFFFu);
}

// The elevation under a position, read on its nearest link: samples 100, 102.5 and 105 m, 100 m
// apart.
class ElevationTest : public NearestTest {
protected:
    qortest::TRouteMapOptions Options() const override
    {
        qortest::TRouteMapOptions o;
        o.speedsAndExtraInfo = true;
        o.speedGroups = 1;
        return o;
    }
    static TLink Sampled(uint32_t samples, uint32_t length)
    {
        TLink l;
        l.metres = {{-50, 0}, {50, 0}};
        l.length = length;
        l.samples = samples;
        l.firstSample = 1000;
        l.deltas = {{false, 25}, {true, 0}};
        l.deltas.resize(samples > 1 ? samples - 1 : 0);
        return l;
    }
};

TEST_F(ElevationTest, SamplesInterpolatedAlongTheLink)
{
    const struct {
        double east;
        float elevation;
    } cases[] = {
        {-60, 100.0f}, // before the start: ratio 0, the first sample
        {60, 105.0f},  // beyond the end: ratio 1, the last one
        {-25, 101.25f}, // a quarter along 200 m: half way from the first sample to the second
        {10, 103.0f},
    };
    Put({Sampled(3, 200)});
    for (const auto& c : cases) {
        float elevation = -1;
        pz::Vec2<int> point(1, 1);
        unsigned long id = 1;
        EXPECT_TRUE(m_pTools->GetElevationFromClosestLink(At(c.east, 5), 100, elevation, point, id)) << c.east;
        EXPECT_NEAR(elevation, c.elevation, 0.1) << c.east;
        EXPECT_EQ(id, uint64(Tile()) << 32 | m_Offsets[0]) << c.east;
        EXPECT_NEAR(point.y, m_Points[0][0].y, 1) << c.east;
    }
}

TEST_F(ElevationTest, SamplesThatDoNotCoverThePointFail)
{
    const struct {
        const char* what;
        uint32_t samples, length;
    } cases[] = {
        {"k at the last sample", 3, 400},
        {"one sample", 1, 200},
        {"no samples", 0, 200},
    };
    for (const auto& c : cases) {
        Put({Sampled(c.samples, c.length)});
        float elevation = -1;
        pz::Vec2<int> point;
        unsigned long id = 0;
        EXPECT_FALSE(m_pTools->GetElevationFromClosestLink(At(10, 5), 100, elevation, point, id)) << c.what;
        EXPECT_EQ(elevation, 0.0f) << c.what;
    }
    // Nothing in reach: false, every output reset.
    float elevation = -1;
    pz::Vec2<int> point(1, 1);
    unsigned long id = 1;
    EXPECT_FALSE(m_pTools->GetElevationFromClosestLink(At(400, 400), 50, elevation, point, id));
    EXPECT_EQ(point, pz::Vec2<int>(0, 0));
    EXPECT_EQ(id, 0u);
}

} // namespace DBToolsNearest_test
} // namespace
