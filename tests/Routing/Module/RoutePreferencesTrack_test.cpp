// The track the preferences hold while the vehicle drives along it: setting it, cutting off the
// travelled part and bringing the per-part link matches in line with what is left.
#include <Routing/Module/RoutePreferencesModule.h>

#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Routing/Dijkstra/DefRoutingParams.h>
#include <Routing/Module/RoutePreferencesData.h>
#include <Routing/Module/RouteStateVector.h>

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
namespace RoutePreferencesTrack_test {

// Engine units per metre along a meridian; near the equator the same across.
const double kUnitsPerMetre = 3200000.0 / 111229.0;
const double kStepMetres = 100.0;

template <class V> std::vector<typename V::value_type> Std(const V& v)
{
    return std::vector<typename V::value_type>(v.begin(), v.end());
}

const CRoutePreferencesData& Record(const IRoutePreferencesModule& module)
{
    return static_cast<const CRoutePreferencesData&>(module.data());
}

pz::Vec2<int> At(double eastMetres, double northMetres)
{
    return pz::Vec2<int>(int(std::lround(eastMetres * kUnitsPerMetre)), int(std::lround(northMetres * kUnitsPerMetre)));
}

// count points 100 m apart from the origin, heading degrees clockwise from north.
TRouteTrackPoints Straight(unsigned count, double heading)
{
    const double r = heading / 57.29577951308232;
    TRouteTrackPoints track;
    for (unsigned i = 0; i < count; ++i)
        track.push_back(At(i * kStepMetres * std::sin(r), i * kStepMetres * std::cos(r)));
    return track;
}

// along metres down a straight track of that heading, then off metres to its right.
pz::Vec2<int> Beside(double heading, double along, double off)
{
    const double r = heading / 57.29577951308232;
    return At(along * std::sin(r) + off * std::cos(r), along * std::cos(r) - off * std::sin(r));
}

class RoutePreferencesTrackTest : public qortest::PlatformTest {
protected:
    // Built-in parameters: radius 20 m, tolerance 45 degrees, car default speed 70.
    CDefRoutingParams m_params;
    pz::shared_ptr<IRoutePreferencesModule> m_module;

    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_module = IRoutePreferencesModule::Produce(&m_params);
        ASSERT_TRUE(m_module);
    }
    void TearDown() override
    {
        m_module.reset();
        qortest::PlatformTest::TearDown();
    }

    void SetTrack(TRouteTrackPoints track, TRouteIndexList ctrl = TRouteIndexList(), bool withElevs = false)
    {
        TRouteElevations elevs;
        for (size_t i = 0; i < track.size(); ++i)
            elevs.push_back(float(i));
        m_module->SetTrackData(&track, &ctrl, withElevs ? &elevs : nullptr, false);
    }
    const CRoutePreferencesData& D() const { return Record(*m_module); }
};

TEST_F(RoutePreferencesTrackTest, SetTrackDataReplacesVectorsAndSwitchesToOverTrack)
{
    TRouteTrackPoints track = Straight(3, 0);
    TRouteIndexList ctrl{0, 2};
    TRouteElevations elevs{1, 2, 3};
    m_module->SetTrackData(&track, &ctrl, &elevs, false);
    EXPECT_TRUE(track.empty() && ctrl.empty() && elevs.empty()) << "the caller's vectors are moved from";
    ASSERT_TRUE(D().m_track && D().m_trackCtrlPts && D().m_trackElevs);
    EXPECT_EQ(D().m_track->size(), 3u);
    EXPECT_EQ(Std(*D().m_trackCtrlPts), (std::vector<uint32>{0, 2}));
    EXPECT_EQ(D().GetCalculationType(), 3);
    EXPECT_FALSE(D().IsTrackReached());
    ASSERT_TRUE(D().m_trackFavLinks && D().m_trackCtrlPtFlags);

    // The pipeline state shares the vectors: a new track gives new ones, the old stay untouched.
    const pz::shared_ptr<TRouteTrackPoints> oldTrack = D().m_track;
    const pz::shared_ptr<TRouteFavLinkParts> oldFavs = D().m_trackFavLinks;
    oldFavs->resize(2);
    D().m_trackCtrlPtFlags->push_back(true);
    TRouteTrackPoints second = Straight(2, 0);
    m_module->SetTrackData(&second, nullptr, nullptr, true);
    EXPECT_NE(D().m_track.get(), oldTrack.get());
    EXPECT_EQ(oldTrack->size(), 3u);
    EXPECT_NE(D().m_trackFavLinks.get(), oldFavs.get());
    EXPECT_TRUE(D().m_trackFavLinks->empty() && D().m_trackCtrlPtFlags->empty());
    EXPECT_EQ(oldFavs->size(), 2u);
    EXPECT_EQ(D().m_trackCtrlPts, nullptr);
    EXPECT_TRUE(D().IsTrackReached());

    // No track: cleared, but the calculation type, favourites and flags stay.
    const TRouteFavLinkParts* favs = D().m_trackFavLinks.get();
    m_module->SetTrackData(nullptr, nullptr, nullptr, false);
    EXPECT_EQ(D().m_track, nullptr);
    EXPECT_EQ(D().GetCalculationType(), 3);
    EXPECT_EQ(D().m_trackFavLinks.get(), favs);
    EXPECT_FALSE(D().IsTrackReached());
}

TEST_F(RoutePreferencesTrackTest, HeaderLinksWithoutLinksClearTheStreamToo)
{
    pz::BinMem stream;
    stream.Write(int(7));
    TRouteHeaderLinks links;
    links.push_back(pz::pair<uint64, uint32>(uint64(1) << 40, 3));
    m_module->SetHeaderLinks(std::move(stream), std::move(links));
    ASSERT_NE(D().GetHeaderLinksStream(), nullptr);
    EXPECT_EQ(D().GetHeaderLinksStream()->GetSize(), 4);
    const pz::shared_ptr<TRouteHeaderLinks> shared = D().m_headerLinks;

    pz::BinMem bytes;
    bytes.Write(int(9));
    m_module->SetHeaderLinks(std::move(bytes), TRouteHeaderLinks());
    EXPECT_EQ(D().GetHeaderLinks(), nullptr);
    EXPECT_EQ(D().GetHeaderLinksStream(), nullptr);
    ASSERT_EQ(shared->size(), 1u) << "a vector the state may share is never edited";
    EXPECT_EQ((*shared)[0].first, uint64(1) << 40);
}

// One straight track of 12 points, 100 m apart; the vehicle at along metres, off metres to the
// right, driving at speed with heading.
struct TrimCase {
    const char* name;
    double trackHeading;
    double along;
    double off;
    double vehicleHeading;
    double speed;
    TRouteIndexList ctrl;
    unsigned trimmed; // 0: nothing cut
};

TEST_F(RoutePreferencesTrackTest, TrimCutsUpToTheMatchedSegment)
{
    const TrimCase cases[] = {
        {"on segment 0", 0, 50, 5, 10, 100, {}, 0},
        {"segment 5 at 30 m, under twice the radius", 0, 550, 30, 10, 100, {}, 5},
        {"segment 5 at 45 m", 0, 550, 45, 10, 100, {}, 0},
        {"segment 5 at 10 m", 0, 550, -10, 10, 100, {}, 5},
        {"segment heading 350 against 10", 350, 750, 10, 10, 100, {}, 7},
        {"heading 0 counts as 360", 350, 750, 10, 0, 100, {}, 7},
        {"opposite heading", 0, 550, 10, 180, 100, {}, 0},
        {"east at the window's start", 90, 350, 10, 135, 100, {}, 3},
        {"east just past the window's end", 90, 350, 10, 45, 100, {}, 0},
        {"slow: only the first part", 0, 750, 10, 0, 30, {0, 4, 11}, 0},
        {"slow, within the first part", 0, 250, 10, 0, 30, {0, 4, 11}, 2},
        {"default speed: the whole track", 0, 750, 10, 0, 70, {0, 4, 11}, 7},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetTrack(Straight(12, c.trackHeading), c.ctrl);
        const pz::Vec2<int> origFront = (*D().m_track)[c.trimmed];
        const bool cut = m_module->TrimTraveledTrackData(Beside(c.trackHeading, c.along, c.off), c.vehicleHeading,
                                                         c.speed);
        EXPECT_EQ(cut, c.trimmed != 0);
        EXPECT_EQ(D().IsTrackReached(), c.trimmed != 0) << "only a cut marks the track reached";
        ASSERT_EQ(D().m_track->size(), 12u - c.trimmed);
        EXPECT_TRUE(D().m_track->front() == origFront);
    }
}

// The track comes back past the vehicle: the first segment within the radius wins, even though a
// later one of the same heading lies nearer.
TEST_F(RoutePreferencesTrackTest, TrimTakesTheFirstCloseSegmentAlongTheTrack)
{
    TRouteTrackPoints track{At(0, 0), At(0, 100), At(0, 200), At(12, 200), At(12, 0), At(16, 0), At(16, 300)};
    SetTrack(track);
    ASSERT_TRUE(m_module->TrimTraveledTrackData(At(15, 150), 10, 100));
    EXPECT_EQ(D().m_track->size(), 6u) << "segment 1, not segment 5 one metre away";

    // Beyond the radius nothing stops the walk: the nearer later segment wins.
    SetTrack(track);
    ASSERT_TRUE(m_module->TrimTraveledTrackData(At(25, 150), 10, 100));
    EXPECT_EQ(D().m_track->size(), 2u);

    // Nothing to walk.
    SetTrack(TRouteTrackPoints());
    EXPECT_FALSE(m_module->TrimTraveledTrackData(At(0, 0), 10, 100));
    m_module->SetTrackData(nullptr, nullptr, nullptr, false);
    EXPECT_FALSE(m_module->TrimTraveledTrackData(At(0, 0), 10, 100));
}

// Segment headings are read in engine units without a latitude correction: at 70 degrees north a
// street running 45 degrees reads about 71 degrees.
TEST_F(RoutePreferencesTrackTest, TrimReadsHeadingsInEngineUnitsFarNorth)
{
    const double cosLat = std::cos(70.0 / 57.29577951308232);
    const double step = 100.0 * std::sqrt(0.5) * kUnitsPerMetre;
    TRouteTrackPoints track;
    for (int i = 0; i < 3; ++i)
        track.push_back(pz::Vec2<int>(int(std::lround(i * step / cosLat)), 70 * 3200000 + int(std::lround(i * step))));
    const pz::Vec2<int> middle((track[1].x + track[2].x) / 2, (track[1].y + track[2].y) / 2);
    const struct {
        double heading;
        bool cut;
    } cases[] = {{60, true}, {20, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        SetTrack(track);
        EXPECT_EQ(m_module->TrimTraveledTrackData(middle, c.heading, 100), c.cut);
    }
}

// A trim of six points over control points (0, 4, 9), two parts before, then the match update; the
// pipeline state, sharing the vectors, sees both.
TEST_F(RoutePreferencesTrackTest, TrimThenUpdateKeepsControlPointsFlagsAndFavouritesInLine)
{
    SetTrack(Straight(12, 0), TRouteIndexList{0, 4, 9}, true);
    *D().m_trackCtrlPtFlags = TRouteFlagList{true, false, true};
    const uint64 high = uint64(1) << 63;
    auto fav = [](uint64 key, int32 pos) {
        TRouteFavLink f;
        f.qwLinkKey = key;
        f.nPosFromEnd = pos;
        return f;
    };
    *D().m_trackFavLinks = TRouteFavLinkParts{{fav(high, 1), fav(50, 8)}, {fav(20, 2), fav(40, 6), fav(60, 0)}};

    const pz::shared_ptr<TRouteStateVector> state = TRouteStateVector::Produce(
        CDBTools::CreateInstance(DBReader::eDBAccessShared, pz::shared_ptr<DBReader::CDBReader>()), &m_params);
    ASSERT_TRUE(state && m_module->DoTransition(state));
    const IRoutePreferencesData& s = *state->m_pPreferences;

    ASSERT_TRUE(m_module->TrimTraveledTrackData(Beside(0, 650, 10), 10, 100));
    EXPECT_EQ(D().m_track->size(), 6u);
    EXPECT_TRUE(D().m_track->front() == At(0, 600));
    EXPECT_EQ(Std(*D().m_trackCtrlPts), (std::vector<uint32>{0, 3}));
    ASSERT_EQ(D().m_trackElevs->size(), 6u);
    EXPECT_EQ(D().m_trackElevs->front(), 6.0f);
    EXPECT_EQ(D().m_trackFavLinks->size(), 2u) << "the trim leaves the matches to the update";
    ASSERT_NE(s.GetTrack(), nullptr);
    EXPECT_EQ(s.GetTrack()->size(), 6u);
    EXPECT_EQ(s.GetTrackCtrlPts()->size(), 2u);

    m_module->UpdateTrackMatchInfo();
    EXPECT_EQ(Std(*D().m_trackCtrlPtFlags), (std::vector<bool>{false, true}));
    ASSERT_EQ(D().m_trackFavLinks->size(), 1u);
    std::vector<uint64> keys;
    for (const TRouteFavLink& f : D().m_trackFavLinks->front())
        keys.push_back(f.qwLinkKey);
    // Positions 8 and 6 lay on the cut part; the rest sorted as unsigned keys.
    EXPECT_EQ(keys, (std::vector<uint64>{20, 60, high}));
    const CRoutePreferencesData* sd = dynamic_cast<const CRoutePreferencesData*>(&s);
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(sd->m_trackFavLinks->size(), 1u);
}

// Without a merge the surviving links keep their order; with fewer than two control points parts
// are left alone.
TEST_F(RoutePreferencesTrackTest, UpdateOnlyFiltersWhenPartsMatchControlPoints)
{
    auto fav = [](uint64 key, int32 pos) {
        TRouteFavLink f;
        f.qwLinkKey = key;
        f.nPosFromEnd = pos;
        return f;
    };
    SetTrack(Straight(5, 0), TRouteIndexList{0, 2, 4});
    *D().m_trackFavLinks = TRouteFavLinkParts{{fav(9, 1), fav(3, 5), fav(1, 4)}, {fav(7, 0)}};
    *D().m_trackCtrlPtFlags = TRouteFlagList{true, true};
    m_module->UpdateTrackMatchInfo();
    ASSERT_EQ(D().m_trackFavLinks->size(), 2u);
    ASSERT_EQ((*D().m_trackFavLinks)[0].size(), 2u);
    EXPECT_EQ((*D().m_trackFavLinks)[0][0].qwLinkKey, 9u);
    EXPECT_EQ((*D().m_trackFavLinks)[0][1].qwLinkKey, 1u);
    EXPECT_EQ(D().m_trackCtrlPtFlags->size(), 2u) << "fewer flags than control points stay";

    SetTrack(Straight(5, 0), TRouteIndexList{0});
    *D().m_trackFavLinks = TRouteFavLinkParts{{fav(9, 1)}, {fav(7, 0)}};
    m_module->UpdateTrackMatchInfo();
    EXPECT_EQ(D().m_trackFavLinks->size(), 2u);
}

} // namespace RoutePreferencesTrack_test
} // namespace
