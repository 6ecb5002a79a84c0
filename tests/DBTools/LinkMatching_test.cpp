/*
 * Checks how CDBTools matches route geometry to map links, first through plain value rules for
 * travellers and match records, then over one small test map. The fixture opens the map and keeps
 * one link record and one routing record, which the segment and junction helpers hand to the
 * matcher. Those helpers turn link ids into names, so expectations read as names and directions.
 * Tests rise from one segment, to the choice at a junction, to whole sections that walk several
 * links. Because matching writes into the shared link record, some tests read it straight after a
 * call to see what was loaded last.
 */
#include <DBTools/DBTools.h>

#include <DBReader/LinkAllData.h>
#include <DBReader/LinkDataHolders.h>
#include <DBReader/LinkRoutingData.h>

#include "support/ApiThreadFixture.h"
#include "support/CaptureLog.h"
#include "support/CustomizationToolbox.h"
#include "support/LinkRouteTestSupport.h"
#include "support/MathPrinters.h"
#include "support/PlatformFixture.h"
#include "support/RoutingMapTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
namespace LinkMatching_test {

using V = pz::Vec2<int>;
using Match = CDBTools::TGeoMatchLink;
// (link name, forward)
using Chain = std::vector<std::pair<std::string, bool>>;

constexpr CDBTools::EMatchTransportType kNone = CDBTools::EMatchTransportType_None;
constexpr CDBTools::EMatchTransportType kCar = CDBTools::EMatchTransportType_Car;
constexpr CDBTools::EMatchTransportType kTruck = CDBTools::EMatchTransportType_Truck;
constexpr CDBTools::EMatchTransportType kBicycle = CDBTools::EMatchTransportType_Bicycle;
constexpr CDBTools::EMatchTransportType kPedestrian = CDBTools::EMatchTransportType_Pedestrian;

// What the one caller passes: 18 degrees, 80 units squared, 16 units squared.
constexpr double kMaxAngle = 18.0;
constexpr uint64 kMaxSqDist = 6400;
constexpr uint64 kSimplify = 256;

// ---- Travellers and candidates ----

struct TTraveller {
    int type;
    uint32 excludedBy; // the one exclusion bit that keeps the traveller off a link
    bool ignoresOneWay;
};
// The last two rows, types 0 and 7, have no exclusion bit: 0 equals no link's bit, so they are
// expected on all links in the exclusion test. They still obey one-way rules, as the first two
// rows do.
constexpr TTraveller kTravellers[] = {{1, 0x200, false}, {2, 0x80, false}, {3, 0x20, true},
                                      {4, 0x8, true},    {0, 0, false},    {7, 0, false}};

TEST(LinkMatchingTypes, TravellersExclusionAndOneWayRules)
{
    for (const TTraveller& c : kTravellers) {
        const auto type = CDBTools::EMatchTransportType(c.type);
        for (unsigned int direction = 0; direction < 4; ++direction)
            for (bool reverse : {false, true}) {
                // 0 both ways, 1 forward only, 2 backward only, 3 neither.
                const bool permitted = direction == 0 || direction == (reverse ? 2u : 1u);
                // 0x2A8 is 0x200, 0x80, 0x20 and 0x8 together, so all four exclusion bits are set
                // beside the two direction bits. The direction answer must not change because of
                // them; exclusion is tested separately.
                const unsigned int attributes = direction | 0x2A8;
                // Example: with direction 1 and reverse true, permitted is false, since 1 is
                // neither 0 nor 2. Types 1, 2, 0 and 7 must then be refused, while types 3 and 4
                // pass because they ignore one-way rules, even for direction 3.
                EXPECT_EQ(c.ignoresOneWay || permitted, CDBTools::LinkTravelDirectionIsValid(type, attributes, reverse))
                    << c.type << " " << direction << " " << reverse;
            }
    }
}

// Ordering and equality use different fields: two matches of one link at different distances
// compare equal, yet one is still less than the other. Sorting therefore puts the matches of one
// link side by side with the nearest first.
TEST(LinkMatchingTypes, GeoMatchLinkOrdersByTileOffsetDistance)
{
    // The arguments are link offset, tile, point index, squared distance, ratio and reverse.
    // Offset and tile come in the opposite order to their rank in the comparison, where the tile
    // decides first.
    const Match a(5, 1, 9, 100, 0.5f, true);
    EXPECT_TRUE(a < Match(5, 2, 0, 0, 0.0f, false));          // tile first
    EXPECT_TRUE(a < Match(6, 1, 0, 0, 0.0f, false));          // then offset
    EXPECT_TRUE(a < Match(5, 1, 0, 101, 0.0f, false));        // then squared distance
    EXPECT_FALSE(Match(5, 1, 0, 100, 0.9f, false) < a);       // index, ratio and direction take no part
    EXPECT_FALSE(a < Match(5, 1, 0, 100, 0.9f, false));
    EXPECT_TRUE(a < Match(4, 2, 0, 0, 0.0f, false));          // the tile outranks the offset
    // The distance here is far above 32 bits, so equality is shown to ignore even a huge
    // difference. The shift needs an unsigned long of 64 bits.
    EXPECT_TRUE(Match(5, 1, 0, 1ul << 40, 0.9f, false) == a); // equal by link id only
    EXPECT_FALSE(Match(5, 2, 9, 100, 0.5f, true) == a);
    EXPECT_FALSE(Match(6, 1, 9, 100, 0.5f, true) == a);
    const Match copy = a;
    EXPECT_EQ(9u, copy.m_pointIndex);
    EXPECT_EQ(100u, copy.m_sqDistance);
    EXPECT_EQ(0.5f, copy.m_ratio);
    EXPECT_TRUE(copy.m_reverse);
}

// ---- Over the matching town (tests/DBTools/maps/match_town.json) ----

// Shape points are given from the tile's left and bottom edges, the bottom edge being the
// envelope's larger y.
constexpr int kTileLeft = -388480000, kTileBottom = -194240000 + 46880;

// Test coordinates grow rightward and upward, while map y grows downward, hence the subtraction.
// P(3500, 11000) gives x -388480000 + 3500 = -388476500 and y -194193120 - 11000 = -194204120. An
// x of 46880 or more lies in the next tile to the right.
V P(int x, int y)
{
    return V(kTileLeft + x, kTileBottom - y);
}

class LinkMatchingTown : public qortest::ApiThreadTest {
protected:
    // A failed ASSERT leaves this method at once, so the tools and records may still be null when
    // TearDown runs. GoogleTest then skips the test body, which is why the tests use the pointers
    // without checking them.
    void SetUp() override
    {
        ApiThreadTest::SetUp();
        ASSERT_TRUE(m_Map.Open("match_town")) << m_Map.Error();
        // The candidate search reads tiles through a tile access.
        ASSERT_TRUE(m_Toolbox.Open(m_Map.Reader()));
        m_pTools = m_Toolbox.m_pTools;
        m_pData.reset(new DBReader::TLinkAllDataEx(m_Map.Reader()));
        m_pRoute.reset(new DBReader::TLinkRoutingDataEx(m_Map.Reader()));
    }
    // Releases in the reverse direction of SetUp: the records and the tools go before the toolbox
    // and the map they were obtained from, and the base class goes last. Resetting a null pointer
    // is harmless, so this also works after a partial SetUp.
    void TearDown() override
    {
        m_pData.reset();
        m_pRoute.reset();
        m_pTools.reset();
        m_Toolbox.Close();
        m_Map.Close();
        ApiThreadTest::TearDown();
    }

    // Searches the map's name table for the 64-bit id with the tile in the upper half and the
    // offset in the lower: tile 2 and offset 5 give 0x200000005. An unknown link yields "?", which
    // fails the name comparison visibly instead of stopping the test.
    std::string Name(uint32 offset, uint32 tile) const
    {
        for (const auto& link : m_Map.Tree().linkIds)
            if (link.second == (uint64(tile) << 32 | offset))
                return link.first;
        return "?";
    }
    // Unpacks a section's links: bit 31 of the first number is the forward flag, the lower 31 bits
    // are the offset, and the second number is the tile. So 0x80000005 means offset 5, driven
    // forward. The flag has the opposite sense to m_reverse in a single match: true here is false
    // there.
    Chain Named(const pz::deque<pz::pair<unsigned int, unsigned int>>& links) const
    {
        Chain out;
        for (size_t i = 0; i < links.size(); ++i)
            out.emplace_back(Name(links[i].first & 0x7FFFFFFFu, links[i].second), (links[i].first & 0x80000000u) != 0);
        return out;
    }

    // Only a match fills in name, reverse and index; otherwise they keep these defaults, which is
    // what the tables expect for a failed case. The error has no default and is set by OnSegment.
    struct TSegmentMatch {
        CDBTools::EMatchError error;
        std::string name;
        bool reverse = false;
        // Handed to the matcher by reference, and so written by it: true means that the link was
        // chosen from the segment's start point and direction, without the end point.
        bool startOnly = false;
        uint32 index = 0;
    };
    // Matches the segment from a to b with fresh output buffers but with the fixture's own
    // records. A caller can therefore inspect m_pData afterwards, until the next call overwrites
    // it.
    TSegmentMatch OnSegment(const V& a, const V& b, CDBTools::EMatchTransportType type, double maxAngle = kMaxAngle)
    {
        Match result;
        pz::vector<V> points;
        pz::vector<unsigned long> kept;
        TSegmentMatch out;
        out.error = m_pTools->MatchLinkOnSegment(a, b, type, result, points, m_pData.get(), m_pRoute.get(), out.startOnly,
                                                 maxAngle, kMaxSqDist, kSimplify, kept);
        if (out.error == CDBTools::EMatchError_Matched) {
            out.name = Name(result.m_linkOffset, result.m_tileId);
            out.reverse = result.m_reverse;
            out.index = result.m_pointIndex;
            // The link's record and simplified points come with the match.
            EXPECT_EQ(result.m_linkOffset, m_pData->m_uiOffset);
            EXPECT_EQ(result.m_tileId, m_pData->m_uiTileID);
            EXPECT_GE(points.size(), 2u);
            EXPECT_LT(result.m_pointIndex, points.size());
        }
        return out;
    }

    struct TJunctionMatch {
        CDBTools::EMatchError error;
        // Starts with values no case expects for offset, tile and index, so an expected index of 0
        // can pass only if the call wrote it.
        Match result{7, 7, 7, 7, 0.5f, false};
        // Starts true so that an expected false proves the call cleared it, even when it is given
        // no connections.
        bool shortLinkSeen = true;
        size_t points = 0;
    };
    // The exit is the point where the next link must join, and prev and cur are the route points
    // around it. The count may be smaller than the array behind the pointer, which lets a test
    // offer a single connection out of two.
    TJunctionMatch OnConnections(const DBReader::TLinkConnectedLinks* connections, unsigned char count, const V& exit,
                                 const V& prev, const V& cur, CDBTools::EMatchTransportType type = kCar)
    {
        pz::vector<V> points;
        pz::vector<unsigned long> kept;
        TJunctionMatch out;
        out.error = m_pTools->MatchLinkOnConnections(connections, count, exit, prev, cur, type, out.result, m_pData.get(),
                                                     points, kMaxAngle, kSimplify, kept, kMaxSqDist, out.shortLinkSeen);
        out.points = points.size();
        return out;
    }
    // Of two connections, the one to link `name`.
    const DBReader::TLinkConnectedLinks* Of2(const DBReader::TLinkConnectedLinks* two, const char* name) const
    {
        // The second entry is returned without a check when the first does not fit, so both
        // entries must be filled and the name must belong to one of them.
        return Name(two[0].unOffset, two[0].unTileId) == name ? &two[0] : &two[1];
    }

    // The starts run parallel to the links and give the index of the geometry segment on which
    // each link was taken up. The end is the section's upper bound as the call left it.
    struct TSectionMatch {
        CDBTools::EMatchError error;
        unsigned long end;
        Chain links;
        std::vector<unsigned long> starts;
    };
    TSectionMatch Section(const std::vector<V>& geometry, CDBTools::EMatchTransportType type = kCar)
    {
        pz::vector<V> points;
        for (const V& v : geometry)
            points.push_back(v);
        // The range is half open: three points give (0, 3). The call may lower the second number
        // to tell how far it got, so it is read back after the call.
        pz::pair<unsigned long, unsigned long> section(0, geometry.size());
        pz::deque<pz::pair<unsigned int, unsigned int>> links;
        pz::deque<unsigned long> starts;
        TSectionMatch out;
        out.error = m_pTools->MatchLinksSection(points, section, type, links, starts, kMaxAngle, kMaxSqDist, kSimplify);
        out.end = section.second;
        out.links = Named(links);
        for (size_t i = 0; i < starts.size(); ++i)
            out.starts.push_back(starts[i]);
        return out;
    }

    // Declared first so that it is destroyed last, after the toolbox, the tools and the records
    // that were made from its reader.
    qortest::RoutingMapTree m_Map;
    qortest::CustomizationToolbox m_Toolbox;
    pz::shared_ptr<CDBTools> m_pTools;
    std::unique_ptr<DBReader::TLinkAllDataEx> m_pData;
    std::unique_ptr<DBReader::TLinkRoutingDataEx> m_pRoute;
};

TEST_F(LinkMatchingTown, MatchLinkOnSegment)
{
    // Lets the table write results as numbers: 0 goes with a named link and 1 with an empty name,
    // which is what OnSegment leaves when nothing matched.
    const auto error = [](int e) { return CDBTools::EMatchError(e); };
    // The last two cases pin the box edge to one unit. The link plain ends at x 9000, so a start
    // at 9031 is still inside the box and matches, while 9032 is exactly 32 beyond and does not.
    struct Case {
        const char* what;
        V a, b;
        CDBTools::EMatchTransportType type;
        CDBTools::EMatchError error;
        const char* link;
        bool reverse;
    } cases[] = {
        {"in the digitised direction", P(3500, 11000), P(8000, 11000), kCar, error(0), "plain", false},
        {"against it", P(8000, 11000), P(3500, 11000), kCar, error(0), "plain", true},
        {"one-way followed backward by a car", P(8000, 15000), P(3500, 15000), kCar, error(1), "", false},
        {"one-way followed backward by a truck", P(8000, 15000), P(3500, 15000), kTruck, error(1), "", false},
        {"one-way followed backward on foot", P(8000, 15000), P(3500, 15000), kPedestrian, error(0), "oneway", true},
        {"one-way followed backward by bicycle", P(8000, 15000), P(3500, 15000), kBicycle, error(0), "oneway", true},
        {"one-way followed forward", P(3500, 15000), P(8000, 15000), kCar, error(0), "oneway", false},
        {"excluded for cars, alone", P(3500, 3000), P(8000, 3000), kCar, error(1), "", false},
        {"not excluded for trucks", P(3500, 3000), P(8000, 3000), kTruck, error(0), "excl", false},
        {"no traveller excludes nothing", P(3500, 3000), P(8000, 3000), kNone, error(0), "excl", false},
        {"equal angles: the first tested", P(3500, 7000), P(8000, 7000), kCar, error(0), "twin1", false},
        {"all points equal", P(2500, 19000), P(3500, 19000), kCar, error(1), "", false},
        {"nothing near", P(30000, 40000), P(34000, 40000), kCar, error(1), "", false},
        {"across the geometry", P(6000, 10000), P(6000, 12000), kCar, error(1), "", false},
        // No link near both ends: the start link whose connection holds the end.
        {"start and end on connected links", P(17000, 3000), P(25000, 3000), kCar, error(0), "in", false},
        {"the same backward", P(25000, 3000), P(17000, 3000), kCar, error(0), "c1", true},
        // A link of the next tile that reaches back across the border: only the end's tiles hold it.
        {"the end's tiles", P(46880 - 5000, 5000), P(46880 + 50, 5000), kCar, error(0), "west", true},
        // The probe box of a piece reaches 32 units beyond it, the far side excluded.
        {"31 units beyond the end", P(9031, 11000), P(5000, 11000), kCar, error(0), "plain", true},
        {"32 units beyond the end", P(9032, 11000), P(5000, 11000), kCar, error(1), "", false},
    };
    for (const Case& c : cases) {
        const TSegmentMatch m = OnSegment(c.a, c.b, c.type);
        EXPECT_EQ(c.error, m.error) << c.what;
        EXPECT_EQ(std::string(c.link), m.name) << c.what;
        EXPECT_EQ(c.reverse, m.reverse) << c.what;
        // Only a match found on the start point alone says so.
        EXPECT_FALSE(m.error == CDBTools::EMatchError_Matched && m.startOnly) << c.what;
    }
}

TEST_F(LinkMatchingTown, EachTravellerIsKeptOffOnlyByItsOwnBit)
{
    // Four parallel links, each closed by one exclusion bit.
    const struct {
        const char* name;
        uint32 bit;
        int y;
    } links[] = {
        {"excl", 0x200, 3000}, {"excl_truck", 0x80, 33000}, {"excl_bicycle", 0x20, 35000}, {"excl_foot", 0x8, 37000}};
    for (const TTraveller& t : kTravellers)
        for (const auto& l : links) {
            const TSegmentMatch m = OnSegment(P(3500, l.y), P(8000, l.y), CDBTools::EMatchTransportType(t.type));
            // Six travellers on four links give 24 combinations, and only four of them are
            // excluded. Type 1 with bit 0x200, for instance, is refused on excl but must match the
            // other three links, although each of those is closed to someone else.
            const bool excluded = t.excludedBy == l.bit;
            EXPECT_EQ(excluded ? CDBTools::EMatchError_NotMatched : CDBTools::EMatchError_Matched, m.error)
                << t.type << " on " << l.name;
            EXPECT_EQ(std::string(excluded ? "" : l.name), m.name) << t.type << " on " << l.name;
        }
}

TEST_F(LinkMatchingTown, AnglesCompareAcrossTheSeam)
{
    // The link runs at 179 degrees, the segment at -179: 2 degrees apart, not 358.
    const V a = P(8000, 40017), b = P(7000, 40000);
    // A drop of 17 units over 1000 is about 1 degree from the axis, and the link lies 1 degree to
    // the other side. The limits 2.5 and 1.5 bracket that difference of 2. A plain subtraction
    // would give 358 and fail the first check as well.
    EXPECT_EQ("seam", OnSegment(a, b, kCar, 2.5).name);
    EXPECT_EQ(CDBTools::EMatchError_NotMatched, OnSegment(a, b, kCar, 1.5).error);
}

TEST_F(LinkMatchingTown, StartPointAloneWhenTheEndIsOffTheLink)
{
    // The end lies far beyond the link: only the start point and the direction decide.
    const TSegmentMatch m = OnSegment(P(17000, 10000), P(24000, 10020), kCar);
    EXPECT_EQ(CDBTools::EMatchError_Matched, m.error);
    // The segment rises 20 units over 7000, about 0.16 degrees, so its direction is nearly level
    // and fits the link well within the limit of 18.
    EXPECT_EQ("in2", m.name);
    EXPECT_TRUE(m.startOnly);
    EXPECT_FALSE(OnSegment(P(3500, 11000), P(8000, 11000), kCar).startOnly);
}

TEST_F(LinkMatchingTown, CandidatesKeepTheNearestPieces)
{
    // The probe lies inside the boxes of d1 (100 units off, 10 degrees from the segment) and d2
    // (150 units off, 5 degrees), both beyond 80: only the nearest is a candidate.
    TSegmentMatch m = OnSegment(P(33000, 15000), P(40000, 15000), kCar);
    EXPECT_EQ(CDBTools::EMatchError_Matched, m.error);
    // Both angles are under 18 degrees, so if d2 were kept as a candidate its 5 degrees would beat
    // the 10 of d1. Getting d1 shows that distance thins out the candidates before angles are
    // compared.
    EXPECT_EQ("d1", m.name);
    EXPECT_TRUE(m.startOnly);
    // By the inner vertex of bend, within 80 units of its first two pieces and nearer the
    // second: the link's one candidate is that piece, though the first has the better angle.
    m = OnSegment(P(5990, 25030), P(9990, 25030), kCar);
    EXPECT_EQ(CDBTools::EMatchError_Matched, m.error);
    EXPECT_EQ("bend", m.name);
    EXPECT_TRUE(m.startOnly);
    // The index counts from 0, so 1 is the second piece. A 0 here would mean that the first piece
    // had won by its better angle.
    EXPECT_EQ(1u, m.index);
}

TEST_F(LinkMatchingTown, MatchLinkOnConnections)
{
    std::unique_ptr<DBReader::TLinkRoutingData> in = qortest::FilledRouting();
    ASSERT_TRUE(m_pTools->ReadLinkRouteData(in.get(), int64(m_Map.Id("in"))));
    // Of2 and the cases read two entries from arrConnections, so the test stops here unless the
    // link has two connections at its end and none at its start.
    ASSERT_EQ(0u, in->nbConnStartCount);
    ASSERT_EQ(2u, in->nbConnEndCount);
    const DBReader::TLinkConnectedLinks* exits = in->arrConnections;
    const DBReader::TLinkConnectedLinks* c1 = Of2(exits, "c1");
    // With several connections, the link best by angle must also be the nearest to cur. At x
    // 23000, c2 is nearer, its end being 60 units away, while c1 fits the angle better, so nothing
    // matches. At 29000, the far end of c1, both measures agree on c1.
    struct Case {
        const char* what;
        const DBReader::TLinkConnectedLinks* connections;
        unsigned char count;
        V exit, prev, cur;
        CDBTools::EMatchError error;
        const char* link;
        bool reverse;
        unsigned int index;
    } cases[] = {
        // c1 (angle 0) is best by angle; c2 (about 1 degree) ends 60 units from the point.
        {"nearest is not the best", exits, 2, P(20000, 3000), P(17000, 3000), P(23000, 3000), CDBTools::EMatchError(1), "",
         false, 0},
        {"nearest is the best", exits, 2, P(20000, 3000), P(17000, 3000), P(29000, 3000), CDBTools::EMatchError(0), "c1",
         false, 0},
        {"none within the angle", exits, 2, P(20000, 3000), P(17000, 3000), P(20000, 9000), CDBTools::EMatchError(1), "",
         false, 0},
        // A single way on needs no angle.
        {"single, starting at the exit", c1, 1, P(20000, 3000), P(17000, 3000), P(20000, 9000), CDBTools::EMatchError(0),
         "c1", false, 0},
        {"single, ending at the exit", c1, 1, P(29000, 3000), P(30000, 3000), P(30000, 9000), CDBTools::EMatchError(0), "c1",
         true, 1},
        {"single, not at the exit", c1, 1, P(25000, 3000), P(17000, 3000), P(29000, 3000), CDBTools::EMatchError(1), "",
         false, 0},
        {"no connections", exits, 0, P(20000, 3000), P(17000, 3000), P(29000, 3000), CDBTools::EMatchError(1), "", false, 0},
    };
    for (const Case& c : cases) {
        const TJunctionMatch m = OnConnections(c.connections, c.count, c.exit, c.prev, c.cur);
        EXPECT_EQ(c.error, m.error) << c.what;
        EXPECT_FALSE(m.shortLinkSeen) << c.what;
        if (m.error != CDBTools::EMatchError_Matched)
            continue;
        EXPECT_EQ(std::string(c.link), Name(m.result.m_linkOffset, m.result.m_tileId)) << c.what;
        EXPECT_EQ(c.reverse, m.result.m_reverse) << c.what;
        // This is the shape point at which the link is entered. A link of two points gives 0 when
        // followed forward and 1 when it is entered at its last point and followed in reverse.
        EXPECT_EQ(c.index, m.result.m_pointIndex) << c.what;
        EXPECT_EQ(m.result.m_linkOffset, m_pData->m_uiOffset) << c.what;
        EXPECT_EQ(2u, m.points) << c.what;
    }
}

TEST_F(LinkMatchingTown, MatchLinkOnConnectionsSkipsExcludedLinks)
{
    // x1 goes straight on but is closed to cars; x2 turns off by 2 degrees.
    std::unique_ptr<DBReader::TLinkRoutingData> in = qortest::FilledRouting();
    ASSERT_TRUE(m_pTools->ReadLinkRouteData(in.get(), int64(m_Map.Id("in4"))));
    ASSERT_EQ(2u, in->nbConnEndCount);
    const DBReader::TLinkConnectedLinks* exits = in->arrConnections;
    const DBReader::TLinkConnectedLinks* x1 = Of2(exits, "x1");
    // The car and truck cases share the same geometry and connections, so any difference in the
    // result comes from the exclusion alone. A single connection is spared the angle test but not
    // the exclusion test.
    struct Case {
        const char* what;
        const DBReader::TLinkConnectedLinks* connections;
        unsigned char count;
        CDBTools::EMatchTransportType type;
        CDBTools::EMatchError error;
        const char* link;
    } cases[] = {
        {"the only way on, closed", x1, 1, kCar, CDBTools::EMatchError_NotMatched, ""},
        {"the only way on, open", x1, 1, kTruck, CDBTools::EMatchError_Matched, "x1"},
        {"the best by angle, closed", exits, 2, kCar, CDBTools::EMatchError_Matched, "x2"},
        {"the best by angle, open", exits, 2, kTruck, CDBTools::EMatchError_Matched, "x1"},
    };
    for (const Case& c : cases) {
        // The route runs straight along y 44000, which favours x1. A car still gets x2, because a
        // closed link is dropped from the choice instead of failing the whole junction, and 2
        // degrees is within the limit.
        const TJunctionMatch m =
            OnConnections(c.connections, c.count, P(20000, 44000), P(17000, 44000), P(29000, 44000), c.type);
        EXPECT_EQ(c.error, m.error) << c.what;
        if (m.error == CDBTools::EMatchError_Matched) {
            EXPECT_EQ(std::string(c.link), Name(m.result.m_linkOffset, m.result.m_tileId)) << c.what;
        }
    }
}

// The attribute word tells the reads apart: a read with the attributes fills it, a read of the
// shape points alone leaves it 0. twin1 and c1 carry the pedestrian bit 0x8, which a car ignores.
TEST_F(LinkMatchingTown, TheWinnerIsReadAgainOnlyWhenNotHeld)
{
    const struct {
        const char* what;
        V a, b;
        CDBTools::EMatchTransportType type;
        const char* link;
        uint32 attributes;
    } segments[] = {
        {"the only link read", P(3500, 15000), P(8000, 15000), kCar, "oneway", 1},
        {"the only link read, excluded for another", P(3500, 3000), P(8000, 3000), kTruck, "excl", 0x200},
        // twin2 is read after twin1: the winner's points are read again.
        {"another link read last", P(3500, 7000), P(8000, 7000), kCar, "twin1", 0},
    };
    for (const auto& c : segments) {
        EXPECT_EQ(c.link, OnSegment(c.a, c.b, c.type).name) << c.what;
        // Must follow the match in the line above, which fills the record. For twin1 a value of 8
        // would mean that the record from its first read was still held; 0 shows that twin2
        // replaced it and that only the points were then read back.
        EXPECT_EQ(c.attributes, m_pData->m_uiComposedAttrEx) << c.what;
    }

    std::unique_ptr<DBReader::TLinkRoutingData> in = qortest::FilledRouting();
    ASSERT_TRUE(m_pTools->ReadLinkRouteData(in.get(), int64(m_Map.Id("in"))));
    const DBReader::TLinkConnectedLinks* exits = in->arrConnections;
    const DBReader::TLinkConnectedLinks* c1 = Of2(exits, "c1");
    const struct {
        const char* what;
        const DBReader::TLinkConnectedLinks* connections;
        unsigned char count;
        uint32 attributes;
    } junctions[] = {
        {"the single way on", c1, 1, 8},
        // c2 is read after c1.
        {"the best of two", exits, 2, 0},
    };
    for (const auto& c : junctions) {
        const TJunctionMatch m = OnConnections(c.connections, c.count, P(20000, 3000), P(17000, 3000), P(29000, 3000));
        // Stops at a failed match because m_pData is shared by the cases: the attribute word could
        // still be the one left by the case before.
        ASSERT_EQ(CDBTools::EMatchError_Matched, m.error) << c.what;
        EXPECT_EQ("c1", Name(m.result.m_linkOffset, m.result.m_tileId)) << c.what;
        EXPECT_EQ(c.attributes, m_pData->m_uiComposedAttrEx) << c.what;
    }
}

TEST_F(LinkMatchingTown, MatchLinksSection)
{
    // On failure, the end and the links keep the part that was matched. When the walk leaves plain
    // on its second segment, the end is 2, for points 0 and 1, and plain stays in the list. When
    // the first segment fails, the end is 1 and both lists are empty.
    struct Case {
        const char* what;
        std::vector<V> geometry;
        CDBTools::EMatchError error;
        unsigned long end;
        Chain links;
        // In the retry case the values 0, 0, 1 mean that lead and short are both taken up on the
        // segment from point 0, and north on the one from point 1.
        std::vector<unsigned long> starts;
    } cases[] = {
        {"along one link", {P(3500, 11000), P(6000, 11000), P(8000, 11000)}, CDBTools::EMatchError(0), 3,
         {{"plain", true}}, {0}},
        {"along it backward", {P(8000, 11000), P(6000, 11000), P(3500, 11000)}, CDBTools::EMatchError(0), 3,
         {{"plain", false}}, {0}},
        {"walking the shape points of a bent link",
         {P(3500, 25000), P(5900, 25010), P(7500, 26500), P(9100, 28000), P(11500, 28010)}, CDBTools::EMatchError(0), 5,
         {{"bend", true}}, {0}},
        {"the first segment fails", {P(2500, 19000), P(3500, 19000), P(4500, 19000)}, CDBTools::EMatchError(1), 1, {}, {}},
        {"the walk leaves the link", {P(3500, 11000), P(6000, 11000), P(6000, 16000)}, CDBTools::EMatchError(1), 2,
         {{"plain", true}}, {0}},
        {"no way on at the junction", {P(15000, 3000), P(19990, 3000), P(20000, 9000)}, CDBTools::EMatchError(1), 2,
         {{"in", true}}, {0}},
        // The junction fails on the segment that turns off; the previous one finds the short link.
        {"retry after a short link", {P(14500, 20000), P(20030, 20000), P(20030, 23000)}, CDBTools::EMatchError(0), 3,
         {{"lead", true}, {"short", true}, {"north", true}}, {0, 0, 1}},
        {"failed retry", {P(14500, 30000), P(20030, 30000), P(20030, 36000)}, CDBTools::EMatchError(1), 2,
         {{"lead3", true}}, {0}},
        // A ring of one-way links shorter than maxSqDist: q0 is reached again at index 1, and
        // the section ends there with 1.
        {"roundabout cycle", {P(17000, 10000), P(24000, 10020)}, CDBTools::EMatchError(1), 1,
         {{"in2", true}, {"q0", true}, {"q1", true}, {"q2", true}, {"q3", true}}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TSectionMatch m = Section(c.geometry);
        EXPECT_EQ(c.error, m.error) << c.what;
        EXPECT_EQ(c.end, m.end) << c.what;
        EXPECT_EQ(c.links, m.links) << c.what;
        EXPECT_EQ(c.starts, m.starts) << c.what;
    }
}

TEST_F(LinkMatchingTown, MatchLinksSectionNeedsTwoPoints)
{
    pz::vector<V> points;
    points.push_back(P(3500, 11000));
    points.push_back(P(8000, 11000));
    pz::deque<pz::pair<unsigned int, unsigned int>> links;
    pz::deque<unsigned long> starts;
    // An end beyond the points is refused too: nothing past them is read.
    for (const auto& range : {std::make_pair(0ul, 1ul), std::make_pair(1ul, 1ul), std::make_pair(2ul, 0ul),
                              std::make_pair(0ul, 7ul), std::make_pair(1ul, 3ul)}) {
        // The ranges cover one point, no points, a reversed range and two ends past the data. In
        // the reversed range (2, 0), 0 minus 2 would wrap to a huge unsigned number, so the size
        // cannot be judged by subtraction alone.
        pz::pair<unsigned long, unsigned long> section(range.first, range.second);
        EXPECT_EQ(CDBTools::EMatchError_TooFewPoints,
                  m_pTools->MatchLinksSection(points, section, kCar, links, starts, kMaxAngle, kMaxSqDist, kSimplify));
        EXPECT_EQ(range.second, section.second);
    }
    // Both lists are shared by all five calls, so checking them once at the end catches an entry
    // added by any of them.
    EXPECT_EQ(0u, links.size());
    EXPECT_EQ(0u, starts.size());
}

TEST_F(LinkMatchingTown, MatchLinksSectionWithoutWorkingRecords)
{
    // These are the points that match plain in the other tests, so the failure below can come only
    // from the refused allocation.
    pz::vector<V> points;
    points.push_back(P(3500, 11000));
    points.push_back(P(8000, 11000));
    pz::pair<unsigned long, unsigned long> section(0, 2);
    pz::deque<pz::pair<unsigned int, unsigned int>> links;
    pz::deque<unsigned long> starts;
    qortest::ScopedCaptureLog log;
    // Declared outside the block so that the result outlives the heap faults. The checks and the
    // log search allocate memory themselves and must run once the faults are lifted.
    CDBTools::EMatchError e;
    {
        // The routing record is larger than this; nothing else of the section is reached.
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(8192));
        e = m_pTools->MatchLinksSection(points, section, kCar, links, starts, kMaxAngle, kMaxSqDist, kSimplify);
    }
    EXPECT_EQ(CDBTools::EMatchError_ReadFailed, e);
    EXPECT_EQ(2u, section.second);
    EXPECT_EQ(0u, links.size());
    const std::vector<qortest::LogLine> lines = log.Matching("Could not create link structures");
    // Guards the accesses to lines[0] below and also proves that the message is logged just once.
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(pz::Log::eDebug, lines[0].level);
    EXPECT_EQ("<DBTools><CDBTools::MatchLinksSection> Could not create link structures", qortest::LoggedMessage(lines[0]));
    // The level's letter, then the tag.
    EXPECT_EQ("D/E ", lines[0].text.substr(0, 4)) << lines[0].text;
}

} // namespace LinkMatching_test
} // namespace
