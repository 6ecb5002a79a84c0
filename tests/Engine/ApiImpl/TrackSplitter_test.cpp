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
#include <cstdio>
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
// Out 1 km east, 50 m north and back 1 km west, then 3 km north: the two legs lie too far apart
// for the near boxes but within the far ones.
std::vector<Local> Hairpin()
{
    return Through({Local(0, 0), Local(2000, 0), Local(2000, 100), Local(0, 100), Local(0, 6100)});
}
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
    // Counts the items asked for outside the list: the list answers those with null, a caller's
    // own list may not.
    struct ProbedList : CoordinatesList {
        const qor::ICoordinates* GetItem(int index) const override
        {
            outside += index < 0 || index >= GetCount();
            return CoordinatesList::GetItem(index);
        }
        mutable int outside = 0;
    };
    ProbedList list, empty;
    list.Assign(ListOf(Straight(100)));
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
    EXPECT_EQ(0, list.outside);
    EXPECT_EQ(0, empty.outside);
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
        // A far loop only: its last match, 820 m out against 1,430 m back (610 m along), puts the
        // middle at 1,125 m, passed at point 113; the half-way point lies within a part of it.
        {"hairpin", Hairpin(), {0, 113, 505}, Every(13, 505)},
        // 200 m east, then one 50 m leg back (samples at 220 and 240 m, the end at 250 m): the
        // middle 205 m, between 170 m out and the last segment, is passed at the leg's second
        // segment (220 m) but lies nearer its first (200 m), so the loop waypoint takes 200 m and
        // the end, 40 m further, stays a cut.
        {"turn on a long leg", [] {
             std::vector<Local> t = Straight(200);
             t.push_back(Local(300, 0));
             return t;
         }(), {0, 20, 21}, {0, 6, 12, 18, 21, 21}},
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

TEST_F(TrackSplitterTest, DistancesAreTakenOnThePlaneAtTheMiddleLatitudeOfTheTrack)
{
    // A row of 24 m steps along 30 degrees north, from a start at 60 degrees to an end on the
    // equator: only the plane at 30 degrees, the middle of the bounds, measures them as 24 m
    // (the start's would give 14 m, the end's 28 m), so 50 m pieces end at every third step.
    // Then 20 m steps from a start at (0, 0) to an end at 60 degrees: bounds without that first
    // point would put the plane at 45 degrees, whose 16 m steps end a piece at every fourth.
    const int middle = 96000000;
    CWGS84Utils plane;
    plane.Init(middle, 0.0);
    const double unitsPerLocal = CWGS84Utils::kFixedOne / plane.GetLongitudeFactor();
    TTrackParams params;
    params.m_splitLengthA = 1000000;  // pieces of the 50 m minimum
    CRoutingParams::Instance()->SetTrackParams(params);
    const struct {
        int x0, startY, endY;
        int step;  // local units
    } cases[] = {{1000000, 2 * middle, 0, 48}, {0, 0, 2 * middle, 40}};
    for (const auto& c : cases) {
        CoordinatesList list;
        auto add = [&](int x, int y) {
            list.AppendItem(CCoordinates(y / qorImpl::kUnitsPerDegree, x / qorImpl::kUnitsPerDegree, 0.0));
        };
        add(c.x0, c.startY);
        for (int k = 0; k < 12; ++k)
            add(c.x0 + int(std::llround((k * c.step + 0.5) * unitsPerLocal)), middle);
        add(c.x0, c.endY);
        const TResult r = Run(list, 0, 13, false);
        ASSERT_TRUE(r.ok) << c.x0;
        EXPECT_EQ((std::vector<uint32>{0, 1, 4, 7, 10, 13, 13}), r.cuts) << c.x0;
    }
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
        {"long loops only", with([](TTrackParams& p) { p.m_splitGeometryB = 2100; }), Lollipop(), true, {0, 250, 500}},
        // Parts of 1 km: the half-way point lies more than a part from its neighbours.
        {"short parts", with([](TTrackParams& p) { p.m_splitGeometryC = 1000; }), Lollipop(), true, {0, 102, 250, 500}},
        // A 40 m step: the end of 100 m lies 40 m after the half-way point, within the step.
        {"long step", with([](TTrackParams& p) { p.m_splitGeometryA = 40; }), Straight(100), true, {0, 5}},
        {"ten pieces", with([](TTrackParams& p) { p.m_splitLengthA = 10; }), Straight(1000), false, Every(11, 100)},
        {"long pieces", with([](TTrackParams& p) { p.m_splitLengthB = 200; }), Straight(1000), false, Every(21, 100)},
        // No piece count at all is one piece, not a division by zero.
        {"no pieces", with([](TTrackParams& p) { p.m_splitLengthA = 0; }), Straight(1000), false, {0, 100}},
        // A step of 0 samples nothing rather than for ever.
        {"no step", with([](TTrackParams& p) { p.m_splitGeometryA = 0; }), {Local(0, 0), Local(400, 0), Local(800, 0)},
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


// The loop splitter written out plainly, for the fast search to be checked against: thinning and
// sampling, segments and parts, then for every segment its own part's later segments and every
// later part whose box meets the segment's, with no shortcut; engine points in, thinned points
// and cuts out.
struct TPlainSplit {
    std::vector<pz::Vec2<int>> points;
    std::vector<uint32> cuts;
};

TPlainSplit PlainLoopSplit(std::vector<pz::Vec2<int>> points, const TTrackParams& params)
{
    using Box = pz::Envelope<int>;
    const uint32 s = params.m_splitGeometryA, minLoop = params.m_splitGeometryB, partLength = params.m_splitGeometryC;
    const int h = 2 * int(s / 2);
    // Boxes of point lists are taken whole: a point at (0, 0) counts.
    const Box bounds(points.data(), unsigned(points.size()));
    CWGS84Utils plane;
    plane.Init(int((int64(bounds.top) + bounds.bottom) / 2), 0.0);

    struct Sample {
        Local at;
        uint32 distance, index;
    };
    std::vector<Sample> samples{{plane.TransformWGS84ToPixel(points[0]), 0, 0}};
    for (std::size_t k = 1; k < points.size();) {
        const Local p = samples.back().at, q = plane.TransformWGS84ToPixel(points[k]);
        const uint64 square = pz::Geometry2D<int>::SquareDistance(p, q);
        if (square <= 36) {
            points.erase(points.begin() + long(k));
            continue;
        }
        const uint32 d = uint32(std::sqrt(double(square)) * 0.5 + 0.5);
        if (d > 26 && d > s) {
            uint32 t = s;
            for (; t < d; t += s)
                samples.push_back({pz::Geometry2D<int>::SegmentPoint(p, q, float(t) / float(d)), s, uint32(k - 1)});
            samples.push_back({q, d + s - t, uint32(k)});
        } else {
            samples.push_back({q, d, uint32(k)});
        }
        ++k;
    }

    struct Segment {
        Box nearBox, farBox;
        std::size_t first;
        uint32 distance;
        std::size_t part;
    };
    struct Part {
        std::size_t first, end;
        Box nearBox, farBox;
        uint32 length;
        std::vector<Local> samples;
    };
    std::vector<Segment> segments;
    std::vector<Part> parts{{0, 0, Box(), Box(), 0, {}}};
    auto close = [&](Part& part, std::size_t end) {
        part.end = end;
        part.nearBox = Box(part.samples.data(), unsigned(part.samples.size()));
        part.farBox = part.nearBox;
        part.nearBox.Inflate(h, h);
        part.farBox.Inflate(10 * h, 10 * h);
    };
    uint32 running = 0;
    for (std::size_t i = 0; i + 1 < samples.size(); ++i) {
        if (parts.back().length > partLength) {
            close(parts.back(), i);
            parts.push_back({i, 0, Box(), Box(), 0, {}});
        }
        Box nearBox(samples[i].at, samples[i + 1].at), farBox = nearBox;
        nearBox.Inflate(h, h);
        farBox.Inflate(10 * h, 10 * h);
        parts.back().samples.push_back(samples[i].at);
        parts.back().samples.push_back(samples[i + 1].at);
        running += samples[i].distance;
        parts.back().length += samples[i].distance;
        segments.push_back({nearBox, farBox, i, running, parts.size() - 1});
    }
    close(parts.back(), samples.size() - 1);
    const uint32 total = running;

    struct Waypoint {
        uint32 index, distance;
        bool halfWay;
    };
    std::vector<Waypoint> waypoints{{0, 0, false}};
    uint32 nearMiddle = 0, farMiddle = 0, half = total >> 1;
    for (std::size_t si = 0; si < segments.size(); ++si) {
        const Segment& seg = segments[si];
        const uint32 u = seg.distance, a = samples[seg.first].index;
        const uint32 middle =
            nearMiddle != 0 && nearMiddle < u ? nearMiddle : (farMiddle != 0 && farMiddle < u ? farMiddle : 0);
        if (middle != 0) {
            std::size_t r = si;
            while (r > 1 && samples[segments[r - 1].first].index == a)
                --r;
            if (r == 1)
                r = 0;
            if (r != si && int64(middle) - segments[r].distance < int64(u) - middle)
                waypoints.push_back({samples[segments[r].first].index, segments[r].distance, false});
            else
                waypoints.push_back({a, u, false});
            nearMiddle = farMiddle = 0;
        }
        if (half != 0 && half < u && a != waypoints.back().index) {
            waypoints.push_back({a, u, true});
            half = nearMiddle = farMiddle = 0;
        }
        auto look = [&](const Segment& other, bool nearAllowed, bool farAllowed) {
            const uint32 v = other.distance;
            if (nearAllowed && v - u > minLoop && seg.nearBox.Intersect(other.nearBox))
                nearMiddle = (u + v) >> 1;
            if (farAllowed && v - u > 10 * minLoop && seg.farBox.Intersect(other.farBox))
                farMiddle = (u + v) >> 1;
        };
        for (std::size_t o = si + 1; o < parts[seg.part].end; ++o)
            look(segments[o], true, true);
        for (std::size_t q = seg.part + 1; q < parts.size(); ++q) {
            const bool nearHit = parts[q].nearBox.Intersect(seg.nearBox);
            const bool farHit = parts[q].farBox.Intersect(seg.farBox);
            if (nearHit || farHit)
                for (std::size_t o = parts[q].first; o < parts[q].end; ++o)
                    look(segments[o], nearHit, farHit);
        }
    }
    waypoints.push_back({uint32(points.size() - 1), total, false});

    TPlainSplit out;
    out.points = points;
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        const Waypoint& w = waypoints[i];
        const bool cut = !w.halfWay ? i == 0 || w.distance - waypoints[i - 1].distance > s
                                    : waypoints.size() < 4 || (w.distance - waypoints[i - 1].distance > partLength &&
                                                               waypoints[i + 1].distance - w.distance > partLength);
        if (cut)
            out.cuts.push_back(w.index);
    }
    return out;
}

// The fast splitter on engine points, with the given parameters in the store.
TPlainSplit FastLoopSplit(const std::vector<pz::Vec2<int>>& track, const TTrackParams& params)
{
    CRoutingParams::Instance()->SetTrackParams(params);
    pz::vector<pz::Vec2<int>> points;
    pz::vector<float> altitudes;
    for (const pz::Vec2<int>& p : track) {
        points.push_back(p);
        altitudes.push_back(0.0f);
    }
    const pz::Envelope<int> bounds(points.data(), unsigned(points.size()));
    pz::vector<uint32> cuts;
    EXPECT_TRUE(TrackTools::CTrackSplitter::SplitOverGeometry(points, bounds, cuts, &altitudes));
    EXPECT_EQ(points.size(), altitudes.size());
    return TPlainSplit{std::vector<pz::Vec2<int>>(points.begin(), points.end()),
                       std::vector<uint32>(cuts.begin(), cuts.end())};
}

TEST_F(TrackSplitterTest, TheLoopSearchByPartsFindsWhatEveryPartWouldGive)
{
    // Random wanders that turn, stop (repeated points), jump and head back to where they were, so
    // that loops of every size meet boxes of near and far parts; short parts make many of them.
    std::mt19937 gen(248);
    auto pick = [&](std::initializer_list<uint32> values) {
        return *(values.begin() + std::uniform_int_distribution<std::size_t>(0, values.size() - 1)(gen));
    };
    CWGS84Utils plane;
    plane.Init(kOrigin.y, 0.0);
    int loops = 0;
    for (int walk = 0; walk < 100; ++walk) {
        TTrackParams params;
        params.m_splitGeometryA = pick({1, 5, 20, 30, 45});
        params.m_splitGeometryB = pick({0, 15, 60, 250});
        params.m_splitGeometryC = pick({30, 150, 600, 2000, 1000000});
        const int n = std::uniform_int_distribution<int>(2, 800)(gen);
        std::vector<Local> local{Local(0, 0)};
        double angle = 0;
        while (int(local.size()) < n) {
            const Local at = local.back();
            const int kind = std::uniform_int_distribution<int>(0, 19)(gen);
            if (kind == 0 && local.size() > 3) {
                // Head back to an earlier point, in 10 m steps.
                const Local to = local[std::uniform_int_distribution<std::size_t>(0, local.size() - 2)(gen)];
                Leg(local, at, to, 20);
                if (local.back() != to)
                    local.push_back(to);
                continue;
            }
            if (kind == 1) {
                local.push_back(at);  // standing still
                continue;
            }
            angle += std::uniform_real_distribution<double>(-1.2, 1.2)(gen);
            const double len = kind == 2 ? std::uniform_int_distribution<int>(100, 600)(gen)
                                         : std::uniform_int_distribution<int>(1, 90)(gen);
            local.push_back(Local(at.x + int(len * std::cos(angle)), at.y + int(len * std::sin(angle))));
        }
        std::vector<pz::Vec2<int>> track;
        for (const Local& p : local)
            track.push_back(EngineAt(p));
        SCOPED_TRACE("walk " + std::to_string(walk));
        const TPlainSplit plain = PlainLoopSplit(track, params);
        const TPlainSplit fast = FastLoopSplit(track, params);
        EXPECT_EQ(plain.points, fast.points);
        EXPECT_EQ(plain.cuts, fast.cuts);
        loops += plain.cuts.size() > 3;
    }
    // The wanders do make loops.
    EXPECT_GT(loops, 50);
}

// gpsbabel's random points (its "random" input, seeded), each set into a square of `side` local
// units: a track that jumps about a small area and so crosses itself all the time. Empty when
// gpsbabel cannot be run.
std::vector<Local> GpsbabelTrack(int points, int seed, int side)
{
    const std::string command = "gpsbabel -i random,points=" + std::to_string(points) +
                                ",seed=" + std::to_string(seed) + " -f /dev/null -o unicsv -F - 2>/dev/null";
    std::vector<Local> track;
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return track;
    char line[4096];
    // The header, then "number,latitude,longitude,..." per point.
    for (bool header = true; std::fgets(line, sizeof line, out); header = false) {
        double lat = 0, lon = 0;
        if (!header && std::sscanf(line, "%*d,%lf,%lf", &lat, &lon) == 2)
            track.push_back(Local(int((lon + 180) / 360 * side), int((lat + 90) / 180 * side)));
    }
    pclose(out);
    return track;
}

TEST_F(TrackSplitterTest, TheLoopSearchByPartsAgreesOnGpsbabelRandomTracks)
{
    struct Case {
        int points, seed, side;
        uint32 step, minLoop, partLength;
    } cases[] = {
        {200, 1, 1000, 20, 60, 2000}, {150, 2, 2000, 20, 60, 300}, {150, 3, 400, 5, 15, 100},
        {100, 4, 6000, 45, 250, 1000}, {200, 5, 1000, 10, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        const std::vector<Local> local = GpsbabelTrack(c.points, c.seed, c.side);
        ASSERT_EQ(std::size_t(c.points), local.size()) << "gpsbabel (scripts/bootstrap) gave no track";
        std::vector<pz::Vec2<int>> track;
        for (const Local& p : local)
            track.push_back(EngineAt(p));
        TTrackParams params;
        params.m_splitGeometryA = c.step;
        params.m_splitGeometryB = c.minLoop;
        params.m_splitGeometryC = c.partLength;
        const TPlainSplit plain = PlainLoopSplit(track, params);
        EXPECT_GT(plain.cuts.size(), 4u);
        const TPlainSplit fast = FastLoopSplit(track, params);
        EXPECT_EQ(plain.points, fast.points);
        EXPECT_EQ(plain.cuts, fast.cuts);
    }
}

TEST_F(TrackSplitterTest, ALoopBackToTheOriginIsFoundWithoutMargins)
{
    // A 100 m square from the engine point (0, 0) back to it, then 1.5 km south, with a step of
    // 1 m (no box margin) and 10 m parts: the first part's box leaves out its start at local
    // (0, 0), an all-zero box that counts as empty, yet the square's last segment meets the first
    // one's box there.
    std::vector<pz::Vec2<int>> track;
    const int side = 2880;  // engine units, about 100 m
    const pz::Vec2<int> corners[] = {{0, 0}, {side, 0}, {side, side}, {0, side}, {0, 0}};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 10; ++k)
            track.push_back(corners[c] + (corners[c + 1] - corners[c]) * k / 10);
    for (int k = 0; k <= 15; ++k)
        track.push_back(pz::Vec2<int>(0, -k * side));
    TTrackParams params;
    params.m_splitGeometryA = 1;
    params.m_splitGeometryC = 10;
    const TPlainSplit plain = PlainLoopSplit(track, params);
    ASSERT_EQ(4u, plain.cuts.size());
    const TPlainSplit fast = FastLoopSplit(track, params);
    EXPECT_EQ(plain.points, fast.points);
    EXPECT_EQ(plain.cuts, fast.cuts);
}

TEST_F(TrackSplitterTest, APartStartingAtTheOriginKeepsThatSampleInItsBox)
{
    // Engine points 144 units (about 5 m) apart near the engine point (0, 0), local (0, 0): 5 m
    // west to east along y = -72, a lap north, west and south, then down the line x = 0 through
    // (0, 0), 60 m further south. With 1 m steps (no margins) and parts of one segment each, the
    // way south meets the first row only in the part that starts at (0, 0): a box without that
    // sample misses the loop, and only the start, the half-way point and the end are cut.
    const int s = 144;
    std::vector<pz::Vec2<int>> track;
    for (int k = -10; k <= 10; ++k)
        track.push_back({k * s, -s / 2});
    for (int k = 0; k <= 10; ++k)
        track.push_back({10 * s, k * s});
    for (int k = 9; k >= 0; --k)
        track.push_back({k * s, 10 * s});
    for (int k = 9; k >= -40; --k)
        track.push_back({0, k * s});
    TTrackParams params;
    params.m_splitGeometryA = 1;
    params.m_splitGeometryB = 100;
    params.m_splitGeometryC = 0;
    const TPlainSplit plain = PlainLoopSplit(track, params);
    ASSERT_EQ(4u, plain.cuts.size()) << "the start, the loop, the half-way point and the end";
    const TPlainSplit fast = FastLoopSplit(track, params);
    EXPECT_EQ(plain.points, fast.points);
    EXPECT_EQ(plain.cuts, fast.cuts);

    // The list the application gives: its bounds hold (0, 0) too.
    CoordinatesList list;
    for (const pz::Vec2<int>& p : track)
        list.AppendItem(CCoordinates(p.y / qorImpl::kUnitsPerDegree, p.x / qorImpl::kUnitsPerDegree, 0.0));
    CRoutingParams::Instance()->SetTrackParams(params);
    const TResult r = Run(list, 0, uint32(track.size() - 1), true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(plain.cuts, r.cuts);
}

} // namespace

} // namespace TrackSplitter_test
} // namespace
