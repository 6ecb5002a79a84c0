// Pricing along a track: track speeds from the favourite values, the crawl off the track, free
// connections into it, rules lifted on it, the route's real speeds, and the NoRestrictions form.
#include <Routing/Dijkstra/RoutingLinkEval_OverTrack.h>

#include "support/AssertionLines.h"
#include "support/CaptureLog.h"
#include "support/PlatformFixture.h"
#include "support/WalkEvalTestSupport.h"

#include <gtest/gtest.h>

namespace {
namespace RoutingLinkEval_OverTrack_test {

using qortest::MakeLink;

constexpr uint32 kTile = 0x80000001u;

// Favourites of links 10, 20, ... in tile kTile, positive direction, with these values.
pz::vector<TRouteFavLink> Track(std::initializer_list<uint32> values)
{
    pz::vector<TRouteFavLink> links;
    // The nth value lands on offset 10 x n, so offsets between the tens and past the last one are
    // off the track.
    uint32 offset = 10;
    for (uint32 v : values) {
        TRouteFavLink fav;
        // The key carries the direction, so the same link travelled the other way has no
        // favourite.
        fav.qwLinkKey = COverTrackFavLinks::KeyOf(kTile, offset, true);
        fav.dwCost = v;
        links.push_back(fav);
        offset += 10;
    }
    return links;
}

std::unique_ptr<DBReader::TLinkRoutingData> LinkAt(uint32 offset, uint32 attributes = 0)
{
    auto link = MakeLink(1000, 50, attributes);
    // The tile fills the upper half of the id and the offset the lower half. The cast widens kTile
    // before the shift, since shifting a 32-bit value by 32 is undefined.
    link->ullLinkId = (uint64(kTile) << 32) | offset;
    link->unRecordOffset = offset;
    return link;
}

class OverTrackEvalTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        m_params = CDefRoutingParams::Shared();
        // A failed ASSERT leaves SetUp here, before the next line dereferences m_params.
        ASSERT_TRUE(m_params);
        m_tuned.reset(new qortest::TunedRoutingParams(*m_params));
        m_prefs.params = m_params.get();
        m_values = qortest::MakeBaseValues(100);
    }
    void TearDown() override
    {
        // Releases in the reverse of the order in SetUp, with the platform torn down last.
        m_values.reset();
        m_tuned.reset();
        m_params.reset();
        PlatformTest::TearDown();
    }
    // Binds an evaluator of type E to the current m_prefs, so parameter changes must be made
    // before the call. Mode 0 is used with the car base and mode 2 with the walking base.
    template <class E> std::unique_ptr<E> Make(int mode)
    {
        m_prefs.mode = mode;
        m_cdm.SetInfo(&m_prefs, 0, 0);
        std::unique_ptr<E> eval(new E);
        // EXPECT rather than ASSERT, because the fatal form needs a function returning void. A
        // failed bind marks the test failed but still returns the evaluator.
        EXPECT_TRUE(qortest::BindWalkEval(*eval, m_prefs, &m_cdm, m_values.get()));
        return eval;
    }

    pz::shared_ptr<CDefRoutingParams> m_params;
    std::unique_ptr<qortest::TunedRoutingParams> m_tuned;
    std::unique_ptr<DBReader::CMapBaseValues> m_values;
    qortest::WalkEvalPrefs m_prefs;
    qortest::RecordingCDMEval m_cdm;
    ICostListener m_plain;
};

using CarOverTrack = COverTrackRoutingLinkEval<CAutoFastestRoutingLinkEval>;
using WalkOverTrack = COverTrackRoutingLinkEval<CPedestrianRoutingLinkEval>;

TEST_F(OverTrackEvalTest, TrackSpeedsFromTheValues)
{
    // Values 2, 4, 5, 9: min 2, average 5, max 9; slopes 100 / 3 below, 30 / 4 above.
    const pz::vector<TRouteFavLink> track = Track({2, 4, 5, 9});
    auto car = Make<CarOverTrack>(0);
    auto walk = Make<WalkOverTrack>(2);
    car->SetFavoriteLinks(track);
    walk->SetFavoriteLinks(track);
    struct Case {
        uint32 offset;
        unsigned speedI;
        float speedF;
    };
    // Parameters A, B and C are 160, 60 and 30: the speeds at the smallest, average and largest
    // value. Value 4 gives 160 - 2 x 100 / 3 = 93.33; the float form adds a half for rounding,
    // 93.83, and the integer form cuts that to 93. Offset 50 has no favourite and crawls at
    // exactly 1, without the half.
    const Case cases[] = {{10, 160, 160.5f}, {20, 93, 93.8333f}, {30, 60, 60.5f}, {40, 30, 30.5f}, {50, 1, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        auto link = LinkAt(c.offset);
        // The car base prices with the integer form and the walking base with the float form, so
        // each is checked through the form it uses.
        EXPECT_EQ(car->GetLinkCostSpeedI(*link, true), c.speedI);
        EXPECT_NEAR(walk->GetLinkCostSpeedF(*link, true), c.speedF, 1e-3);
    }
    // The bases price with those speeds.
    EXPECT_EQ(car->GetLinkCost(*LinkAt(10), true, true, m_plain), 360u);     // 57600 / 160
    // 57600 is 1000 m x 3.6 x 16, the link's time at 1 km/h in sixteenths of a second; dividing it
    // by the speed gives the price.
    EXPECT_EQ(car->GetLinkCost(*LinkAt(50), true, true, m_plain), 57600u);   // 1 km/h
    // The track speed stands in for the whole walking speed: the factor for walking along roads is
    // not applied on top.
    EXPECT_EQ(walk->GetLinkCost(*LinkAt(30), true, true, m_plain), 952u);    // 57600 / 60.5
    EXPECT_EQ(walk->GetLinkCost(*LinkAt(10), false, true, m_plain), 57600u) << "the other direction is off track";
}

TEST_F(OverTrackEvalTest, EqualValuesAndParametersOutOfOrder)
{
    auto car = Make<CarOverTrack>(0);
    const pz::vector<TRouteFavLink> flat = Track({7, 7, 7});
    car->SetFavoriteLinks(flat);
    // With equal values the smallest, average and largest coincide and both slopes have a zero
    // span. The result is speed A, not a division by zero.
    EXPECT_EQ(car->GetLinkCostSpeedI(*LinkAt(20), true), 160u);

    // A below B: the speed rises with the value instead of wrapping to nonsense.
    m_tuned->track.m_favLinkA = 50;
    m_prefs.params = m_tuned.get();
    auto tuned = Make<CarOverTrack>(0);
    const pz::vector<TRouteFavLink> track = Track({2, 4, 5, 9});
    tuned->SetFavoriteLinks(track);
    EXPECT_EQ(tuned->GetLinkCostSpeedI(*LinkAt(10), true), 50u);
    // 50 + 6.67 is 56.67, and the added half carries it to 57.
    EXPECT_EQ(tuned->GetLinkCostSpeedI(*LinkAt(20), true), 57u); // 50 + 2 x 10 / 3
    // B below C.
    m_tuned->track.m_favLinkA = 160;
    m_tuned->track.m_favLinkB = 20;
    // m_prefs.params still points at m_tuned, so a new evaluator is enough to pick up the changed
    // parameters.
    auto low = Make<CarOverTrack>(0);
    low->SetFavoriteLinks(track);
    EXPECT_EQ(low->GetLinkCostSpeedI(*LinkAt(40), true), 30u); // 20 + 4 x 10 / 4
}

TEST_F(OverTrackEvalTest, WithoutFavouritesTheBaseAnswers)
{
    auto car = Make<CarOverTrack>(0);
    auto walk = Make<WalkOverTrack>(2);
    const pz::vector<TRouteFavLink> none;
    car->SetFavoriteLinks(none);
    // An empty track prices like no track at all: the car is given an empty list, the walker none,
    // and both return the base's price.
    EXPECT_EQ(car->GetLinkCost(*LinkAt(10), true, true, m_plain), 1152u); // 50 km/h
    EXPECT_EQ(walk->GetLinkCost(*LinkAt(10), true, true, m_plain), 15360u);
    qortest::ScopedCaptureLog log;
    // Each base implements one speed form and asserts in the other, returning 0. The walker is
    // asked first, so its assertion is the first captured entry.
    EXPECT_EQ(walk->GetLinkCostSpeedI(*LinkAt(10), true), 0u);
    EXPECT_EQ(car->GetLinkCostSpeedF(*LinkAt(10), true), 0.0f);
    const std::vector<std::string> lines = qortest::AssertionLines(log, true);
    ASSERT_EQ(lines.size(), 2u);
    // The expected text includes the assertion's position in its source file, so code added or
    // removed above it there breaks this match.
    EXPECT_NE(lines[0].find("|false|RoutingLinkEval_Pedestrian.cpp:107"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("|false|RoutingLinkEval_FastestAuto.cpp:79"), std::string::npos) << lines[1];
}

TEST_F(OverTrackEvalTest, RouteSpeedIsTheMapSpeed)
{
    auto car = Make<CarOverTrack>(0);
    const pz::vector<TRouteFavLink> track = Track({2, 4, 9});
    car->SetFavoriteLinks(track);
    EXPECT_FLOAT_EQ(car->GetLinkSpeedKmH(*LinkAt(10), true), 50.0f);
    // Asked after the route speed on purpose: reading the map speed must not leave the evaluator
    // answering with map speeds when it prices the next link.
    EXPECT_EQ(car->GetLinkCostSpeedI(*LinkAt(10), true), 160u) << "the track pricing is back";
}

TEST_F(OverTrackEvalTest, ConnectionsIntoTheTrackAreFree)
{
    auto car = Make<CarOverTrack>(0);
    const pz::vector<TRouteFavLink> track = Track({2, 4, 9});
    car->SetFavoriteLinks(track);
    // The first two fields name the target link: offset 20 is a favourite, offset 25 is not. The
    // last field is the turn time in seconds, so 10 costs 160.
    const DBReader::TLinkConnectedLinks intoTrack{20, kTile, 3, 10};
    const DBReader::TLinkConnectedLinks elsewhere{25, kTile, 3, 10};
    EXPECT_EQ(car->GetConnectionPenalty_ConnectToLink(true, intoTrack), 0u);
    EXPECT_EQ(car->GetConnectionPenalty_ConnectToLink(true, elsewhere), 160u);
    // Boarding a ferry on the forward side.
    EXPECT_EQ(car->GetConnectionPenalty_ConnectFromLink(true, intoTrack, false, true), 0u);
    // Only the 900 s boarding time is charged here, although the connection carries a 10 s turn.
    // On the forward side the turn is charged by ConnectToLink; on the backward side this method
    // charges it, as the next check shows.
    EXPECT_EQ(car->GetConnectionPenalty_ConnectFromLink(true, elsewhere, false, true), 900u * 16);
    EXPECT_EQ(car->GetConnectionPenalty_ConnectFromLink(false, elsewhere, false, false), 160u);
}

TEST_F(OverTrackEvalTest, NoThroughTrafficIsLiftedOnTheTrackOnly)
{
    auto car = Make<CarOverTrack>(0);
    const pz::vector<TRouteFavLink> track = Track({2, 4, 9});
    car->SetFavoriteLinks(track);
    auto onTrack = LinkAt(10, 0x10400);
    // Offset 15 lies between two favourites, so it matches neither. Both links carry the same
    // attribute bits and differ only in being on the track.
    auto offTrack = LinkAt(15, 0x10400);
    // The two flag queries take no direction; the pricing call does, so each link is priced just
    // before its flags are asked.
    car->GetLinkCost(*onTrack, true, true, m_plain);
    EXPECT_FALSE(car->IsNoThroughTraffic(*onTrack));
    EXPECT_FALSE(car->IsNoRouting(*onTrack));
    car->GetLinkCost(*offTrack, true, true, m_plain);
    EXPECT_TRUE(car->IsNoThroughTraffic(*offTrack));
    EXPECT_TRUE(car->IsNoRouting(*offTrack));
}

TEST_F(OverTrackEvalTest, NoRestrictionsKeepsOnlyTheAvoidances)
{
    auto walk = Make<COverTrackRoutingLinkEval_NoRestrictions<CPedestrianRoutingLinkEval>>(2);
    auto car = Make<COverTrackRoutingLinkEval_NoRestrictions<CAutoFastestRoutingLinkEval>>(0);
    // The outputs start as true, so the checks for false prove that the call writes all three.
    bool restricted = true, noRouting = true, avoided = true;
    // The walkers' banned and no-routing bits are both ignored. No favourites are set in this
    // test, so lifting the rules does not depend on being on a track.
    EXPECT_FALSE(walk->LinkIsRestrictedByType(*LinkAt(10, 0x8 | 0x40000000), restricted, noRouting, avoided));
    EXPECT_FALSE(restricted || noRouting || avoided);
    EXPECT_TRUE(walk->LinkIsRestrictedByType(*LinkAt(10, 0x4000), restricted, noRouting, avoided));
    EXPECT_TRUE(avoided) << "walkers keep off motorways";
    // The motorway bit alone does not make a car avoid the link, and the car's banned bit 0x200 is
    // dropped too.
    EXPECT_FALSE(car->LinkIsRestrictedByType(*LinkAt(10, 0x4000 | 0x200), restricted, noRouting, avoided));

    auto oneWay = LinkAt(10, 0x10400);
    oneWay->nbDirection = 1;
    qortest::AddCdm(*oneWay, kCdmDirection);
    // Entering a code 1 link at its second node on the forward side is refused by the ordinary car
    // evaluator; here neither the code nor the direction record counts.
    EXPECT_FALSE(car->LinkEntranceIsRestricted(true, *oneWay, false));
    EXPECT_EQ(car->GetCDMDirection(*oneWay), 0);
    int first = 0, second = 0;
    EXPECT_TRUE(car->GetAllowedVisit(true, *oneWay, first, second));
    EXPECT_EQ(first + second, 2);
    EXPECT_FALSE(car->UseRestrictionsAndCDMs());
    EXPECT_FALSE(car->IsNoThroughTraffic(*oneWay));
    EXPECT_FALSE(car->IsNoRouting(*oneWay));
}

} // namespace RoutingLinkEval_OverTrack_test
} // namespace
