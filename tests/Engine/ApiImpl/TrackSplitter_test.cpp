#include "support/FakeSdkFixture.h"

#include <API/Coordinates.h>
#include <DBTools/DBTools.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/PathImpl.h>
#include <Engine/ApiImpl/TrackSplitter.h>
#include <Platform/Math/Geometry2D.h>
#include <Routing/RoutingParams.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {
namespace TrackSplitter_test {

namespace {

using qorImpl::CCoordinates;
using CoordinatesList = qorImpl::CObjListImpl<qor::ICoordinates, CCoordinates, qor::Coordinates>;
using Local = pz::Vec2<int>;
using TTrackParams = IRoutingParameters::TTrackParams;

// Tracks are drawn on the local plane (half-metre units) from an origin away from (0, 0), whose
// all-zero envelope would count as empty.
const pz::Vec2<int> kOrigin(1000000, 1000000);

// The engine point whose local position is origin + p: the inverse of the plane's fixed-point
// transform, far from its rounding edges, so the splitter sees exactly p's distances.
pz::Vec2<int> EngineAt(const Local& p)
{
    CWGS84Utils plane;
    plane.Init(kOrigin.y, 0.0);
    const Local base = plane.TransformWGS84ToPixel(kOrigin);
    const double fx = plane.GetLongitudeFactor(), fy = double(CWGS84Utils::kLatitudeFactor);
    return pz::Vec2<int>(int(std::llround((base.x + p.x) * CWGS84Utils::kFixedOne / fx)),
                         int(std::llround((base.y + p.y) * CWGS84Utils::kFixedOne / fy)));
}

// Local points every `step` units from a to b, a excluded, b included.
void Leg(std::vector<Local>& track, Local a, Local b, int step)
{
    const int n = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / step;
    for (int k = 1; k <= n; ++k)
        track.push_back(Local(a.x + (b.x - a.x) * k / n, a.y + (b.y - a.y) * k / n));
}

// A polyline through corners, a point every 20 units (10 m).
std::vector<Local> Through(std::initializer_list<Local> corners)
{
    std::vector<Local> track{*corners.begin()};
    for (auto it = corners.begin() + 1; it != corners.end(); ++it)
        Leg(track, *(it - 1), *it, 20);
    return track;
}

// Straight east, 10 m steps.
std::vector<Local> Straight(int metres) { return Through({Local(0, 0), Local(2 * metres, 0)}); }
// 1 km east and back along the same street.
std::vector<Local> OutAndBack() { return Through({Local(0, 0), Local(2000, 0), Local(0, 0)}); }
// Out and back 1 km, then 3 km north: the loop's middle lies far from the half-way point.
std::vector<Local> Lollipop() { return Through({Local(0, 0), Local(2000, 0), Local(0, 0), Local(0, 6000)}); }
// Two 200 m squares meeting at the start: east and north first, then west and south.
std::vector<Local> FigureEight()
{
    return Through({Local(0, 0), Local(400, 0), Local(400, 400), Local(0, 400), Local(0, 0), Local(-400, 0),
                    Local(-400, -400), Local(0, -400), Local(0, 0)});
}
// A 200 m square that ends 1 m from its start; the very last point, 1 m further, is dropped.
std::vector<Local> ClosingSquare()
{
    std::vector<Local> track = Through({Local(0, 0), Local(400, 0), Local(400, 400), Local(0, 400), Local(0, 20)});
    track.push_back(Local(0, 2));
    track.push_back(Local(0, 0));
    return track;
}

// 0, step, 2 step ... while below last, then last.
std::vector<uint32> Every(uint32 step, uint32 last)
{
    std::vector<uint32> cuts;
    for (uint32 i = 0; i < last; i += step)
        cuts.push_back(i);
    cuts.push_back(last);
    return cuts;
}

class TrackSplitterTest : public qortest::FakeSdkTest {
protected:
    void SetUp() override
    {
        FakeSdkTest::SetUp();
        m_Saved = CRoutingParams::Instance()->GetTrackParams();
    }
    void TearDown() override
    {
        CRoutingParams::Instance()->SetTrackParams(m_Saved);
        FakeSdkTest::TearDown();
    }

    static CoordinatesList ListOf(const std::vector<Local>& track)
    {
        CoordinatesList list;
        for (std::size_t i = 0; i < track.size(); ++i) {
            const pz::Vec2<int> e = EngineAt(track[i]);
            list.AppendItem(CCoordinates(e.y / qorImpl::kUnitsPerDegree, e.x / qorImpl::kUnitsPerDegree, double(i)));
        }
        return list;
    }

    struct TResult {
        bool ok = false;
        std::vector<pz::Vec2<int>> points;
        std::vector<uint32> cuts;
        std::vector<float> altitudes;
    };
    TResult Run(const qor::IList<qor::ICoordinates>& list, uint32 first, uint32 last, bool overGeometry)
    {
        pz::vector<pz::Vec2<int>> points;
        pz::vector<uint32> cuts;
        pz::vector<float> altitudes;
        TResult r;
        r.ok = qorImpl::CPath::SplitLoops(list, first, last, m_Tools, points, cuts, &altitudes, overGeometry);
        r.points.assign(points.begin(), points.end());
        r.cuts.assign(cuts.begin(), cuts.end());
        r.altitudes.assign(altitudes.begin(), altitudes.end());
        return r;
    }
    TResult Run(const std::vector<Local>& track, bool overGeometry)
    {
        const CoordinatesList list = ListOf(track);
        return Run(list, 0, uint32(track.size() - 1), overGeometry);
    }

    CDBTools m_Tools;
    TTrackParams m_Saved;
};

TEST_F(TrackSplitterTest, PreparationTakesTheRangeInclusiveWithFloatAltitudes)
{
    CoordinatesList list;
    for (int i = 0; i < 6; ++i)
        list.AppendItem(CCoordinates(0.5 + i * 0.001, 10.25 - i * 0.001, 100.125 + i));
    for (bool overGeometry : {true, false}) {
        const TResult r = Run(list, 1, 4, overGeometry);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(4u, r.points.size());
        for (int i = 0; i < 4; ++i) {
            // Degrees times 3,200,000, halves away from zero.
            EXPECT_EQ(std::lround((10.25 - (i + 1) * 0.001) * 3200000), r.points[i].x);
            EXPECT_EQ(std::lround((0.5 + (i + 1) * 0.001) * 3200000), r.points[i].y);
            EXPECT_FLOAT_EQ(float(100.125 + i + 1), r.altitudes[i]);
        }
        EXPECT_EQ(0u, r.cuts.front());
        EXPECT_EQ(3u, r.cuts.back());
    }
}

TEST_F(TrackSplitterTest, ARangeOutsideTheListGivesFalseAndNothing)
{
    const CoordinatesList list = ListOf(Straight(100));
    const CoordinatesList empty;
    struct Case {
        const qor::IList<qor::ICoordinates>* list;
        uint32 first, last;
    } cases[] = {{&list, 5, 4}, {&list, 0, 11}, {&list, 11, 11}, {&list, 0, 0xFFFFFFFFu}, {&empty, 0, 0}};
    for (const Case& c : cases)
        for (bool overGeometry : {true, false}) {
            SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
            const TResult r = Run(*c.list, c.first, c.last, overGeometry);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.points.empty());
            EXPECT_TRUE(r.cuts.empty());
            EXPECT_TRUE(r.altitudes.empty());
        }
}

TEST_F(TrackSplitterTest, CutsOfSyntheticTracks)
{
    struct Case {
        const char* name;
        std::vector<Local> track;
        std::vector<uint32> loops;
        std::vector<uint32> pieces;
    } cases[] = {
        {"single point", {Local(0, 0)}, {0}, {0, 0}},
        // Half-way and both ends; 1 km in 50 m pieces (25 raised to 50), a cut at each 60 m.
        {"straight 1 km", Straight(1000), {0, 50, 100}, Every(6, 100)},
        // 10 km in 250 m pieces: a cut at each 260 m.
        {"straight 10 km", Straight(10000), {0, 500, 1000}, Every(26, 1000)},
        // 30 m: the end lies 0 m after the half-way point, within the step, and is no cut.
        {"straight 30 m", Straight(30), {0, 2}, {0, 3}},
        // The turn is both the loop's middle and the half-way point.
        {"out and back", OutAndBack(), {0, 100, 200}, Every(6, 200)},
        // The loop closes at point 202 (2,020 m); its middle 1,010 m is passed at point 102; the
        // half-way point lies within a part length of the loop cut and is none; 5 km in 125 m.
        {"lollipop", Lollipop(), {0, 102, 500}, Every(13, 500)},
        // The first loop's cut gives way to the half-way mark at the crossing; the second loop's
        // middle 1,205 m is passed at point 121.
        {"figure eight", FigureEight(), {0, 121, 160}, Every(6, 160)},
        // The square's middle is its half-way point; the last point, 1 m from the one before, goes.
        {"closing square", ClosingSquare(), {0, 40, 80}, Every(6, 81)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TResult loops = Run(c.track, true);
        ASSERT_TRUE(loops.ok);
        EXPECT_EQ(c.loops, loops.cuts);
        EXPECT_EQ(loops.points.size(), loops.altitudes.size());
        const TResult pieces = Run(c.track, false);
        ASSERT_TRUE(pieces.ok);
        EXPECT_EQ(c.pieces, pieces.cuts);
        // The length split keeps every point.
        EXPECT_EQ(c.track.size(), pieces.points.size());
        EXPECT_EQ(c.track.size(), pieces.altitudes.size());
    }
}

TEST_F(TrackSplitterTest, PointsWithin3MetresOfTheLastKeptOneGoWithTheirAltitudes)
{
    // Units of half a metre: 2 and 4 lie within 6 of 0, 25 and 26 within 6 of 20 (36 is still
    // "within"), 27 lies 7 away.
    const std::vector<Local> track{Local(0, 0),  Local(2, 0),  Local(4, 0),  Local(20, 0),
                                   Local(25, 0), Local(26, 0), Local(27, 0), Local(60, 0)};
    const TResult r = Run(track, true);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(4u, r.points.size());
    const int kept[] = {0, 3, 6, 7};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(EngineAt(track[kept[i]]), r.points[i]);
        EXPECT_FLOAT_EQ(float(kept[i]), r.altitudes[i]);
    }
    // Steps of 10, 4 and 17 m: half-way (7 m) falls on the second kept point, and the end, 4 m
    // further, lies within the step. The indexes are the thinned ones.
    EXPECT_EQ((std::vector<uint32>{0, 1}), r.cuts);
}

TEST_F(TrackSplitterTest, ALongLegCarriesTheRestOfItsSamplingToTheNextSample)
{
    // 110 m east, then forty 10 m steps: the 110 m leg gives samples at 20 .. 100 m and its end
    // 10 m after the last of them, so the running distance at point k >= 1 is 100 + 10 k; the
    // total (at the last segment's start) is 500 and the half-way point the first beyond 250.
    std::vector<Local> track{Local(0, 0), Local(220, 0)};
    Leg(track, Local(220, 0), Local(1020, 0), 20);
    const TResult r = Run(track, true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ((std::vector<uint32>{0, 16, 41}), r.cuts);
    EXPECT_EQ(track.size(), r.points.size());
}

TEST_F(TrackSplitterTest, LengthStepsAreRoundedLocalDistancesRoundedToMetresBeforeTheSum)
{
    // Diagonal steps of (2, 2) units: the local distance 2.83 rounds to 3 units, 2 m (not 1.4);
    // 100 steps make 200 m in 50 m pieces, cut past 50, 102 and 154 m.
    std::vector<Local> track;
    for (int k = 0; k <= 100; ++k)
        track.push_back(Local(2 * k, 2 * k));
    const TResult r = Run(track, false);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ((std::vector<uint32>{0, 26, 52, 78, 100}), r.cuts);
}

TEST_F(TrackSplitterTest, ChangedTrackParametersMoveTheCuts)
{
    struct Case {
        const char* name;
        TTrackParams params;
        std::vector<Local> track;
        bool overGeometry;
        std::vector<uint32> cuts;
    };
    auto with = [](auto change) {
        TTrackParams p;
        change(p);
        return p;
    };
    const Case cases[] = {
        // No loop is longer than 2,100 m: only the half-way point is left, and there are three
        // waypoints.
        {"long loops only", with([](TTrackParams& p) { p.minLoopLength = 2100; }), Lollipop(), true, {0, 250, 500}},
        // Parts of 1 km: the half-way point lies more than a part from its neighbours.
        {"short parts", with([](TTrackParams& p) { p.partLength = 1000; }), Lollipop(), true, {0, 102, 250, 500}},
        // A 40 m step: the end of 100 m lies 40 m after the half-way point, within the step.
        {"long step", with([](TTrackParams& p) { p.samplingStep = 40; }), Straight(100), true, {0, 5}},
        {"ten pieces", with([](TTrackParams& p) { p.pieceCount = 10; }), Straight(1000), false, Every(11, 100)},
        {"long pieces", with([](TTrackParams& p) { p.minPieceLength = 200; }), Straight(1000), false, Every(21, 100)},
        // No piece count at all is one piece, not a division by zero.
        {"no pieces", with([](TTrackParams& p) { p.pieceCount = 0; }), Straight(1000), false, {0, 100}},
        // A step of 0 samples nothing rather than for ever.
        {"no step", with([](TTrackParams& p) { p.samplingStep = 0; }), {Local(0, 0), Local(400, 0), Local(800, 0)},
         true, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRoutingParams::Instance()->SetTrackParams(c.params);
        const TResult r = Run(c.track, c.overGeometry);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(c.cuts, r.cuts);
    }
}

TEST_F(TrackSplitterTest, RandomWalksKeepTheInvariants)
{
    std::mt19937 gen(17);
    std::uniform_int_distribution<int> stepLength(0, 200), heading(0, 359), count(1, 600);
    for (int walk = 0; walk < 40; ++walk) {
        std::vector<Local> track{Local(0, 0)};
        const int n = count(gen);
        double angle = heading(gen) * M_PI / 180;
        for (int k = 1; k < n; ++k) {
            angle += (heading(gen) - 180) * M_PI / 720;
            const int len = stepLength(gen);
            const Local& at = track.back();
            track.push_back(Local(at.x + int(len * std::cos(angle)), at.y + int(len * std::sin(angle))));
        }
        SCOPED_TRACE(walk);
        const TResult loops = Run(track, true);
        ASSERT_TRUE(loops.ok);
        ASSERT_FALSE(loops.cuts.empty());
        EXPECT_EQ(0u, loops.cuts.front());
        EXPECT_EQ(loops.points.size(), loops.altitudes.size());
        for (uint32 cut : loops.cuts)
            EXPECT_LT(cut, loops.points.size());
        for (std::size_t i = 1; i < loops.cuts.size(); ++i)
            EXPECT_LE(loops.cuts[i - 1], loops.cuts[i]);
        // No kept point lies within 3 m of the one before it.
        CWGS84Utils plane;
        plane.Init(kOrigin.y, 0.0);
        for (std::size_t i = 1; i < loops.points.size(); ++i)
            EXPECT_GT(pz::Geometry2D<int>::SquareDistance(plane.TransformWGS84ToPixel(loops.points[i - 1]),
                                                          plane.TransformWGS84ToPixel(loops.points[i])),
                      16u);

        const TResult pieces = Run(track, false);
        ASSERT_TRUE(pieces.ok);
        EXPECT_EQ(track.size(), pieces.points.size());
        ASSERT_GE(pieces.cuts.size(), 2u);
        EXPECT_EQ(0u, pieces.cuts.front());
        EXPECT_EQ(track.size() - 1, pieces.cuts.back());
        for (std::size_t i = 1; i + 1 < pieces.cuts.size(); ++i)
            EXPECT_LT(pieces.cuts[i - 1], pieces.cuts[i]);
    }
}

} // namespace

} // namespace TrackSplitter_test
} // namespace
