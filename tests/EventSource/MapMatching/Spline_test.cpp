// The path smoothers: the B-spline's samples, ends and tags; the smoothing spline's sampling
// every 1.5 m with its tags, its fit checked against a dense solve of the same penalised problem
// (Eigen), the guards of its band solver, and fits that end although they never converge.
#include <EventSource/MapMatching/Spline.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {
namespace Spline_test {

using namespace esm::mm;

constexpr double R = 6371010.0;
constexpr double kLat = 0.8;
constexpr double kLon = 0.1;

TPathElement Element(double lat, double lon, uint64 link = 1, bool forward = true, bool marked = false)
{
    TPathElement e;
    e.m_pathPos = TLatLonEx(lat, lon, link, forward);
    e.m_isPathEnd = marked;
    return e;
}

// A point at (east, north) metres from (kLat, kLon) in the frame the geodesy measures in.
TPathElement At(double east, double north, uint64 link = 1, bool forward = true)
{
    return Element(kLat + north / R, kLon + east / (R * TLatLon::CosLatitude(kLat)), link, forward);
}

// The point due east of `from` whose DistanceTo is exactly `metres` in single precision (the
// distance goes through the fast inverse square root, so the east offsets near it are searched).
TPathElement EastExactly(const TPathElement& from, float metres, uint64 link)
{
    TPathElement e = from;
    e.m_pathPos.m_linkId = link;
    const double perMetre = 1.0 / (R * TLatLon::CosLatitude(from.m_pathPos.m_lat));
    float x = metres * 0.9999f;
    for (int i = 0; i < 4000000 && x < metres * 1.0001f; ++i, x = std::nextafter(x, FLT_MAX)) {
        e.m_pathPos.m_lon = from.m_pathPos.m_lon + double(x) * perMetre;
        if (from.m_pathPos.DistanceTo(e.m_pathPos) == metres)
            return e;
    }
    ADD_FAILURE() << "no point at exactly " << metres << " m";
    return e;
}

class BSplineTest : public qortest::PlatformTest {};
class SmoothSplineTest : public qortest::PlatformTest {};

TEST_F(BSplineTest, FewerThanTwoPointsGiveNothing)
{
    pz::vector<TPathElement> none;
    EXPECT_TRUE(BSpline::SmoothCore(none).empty());
    pz::vector<TPathElement> one;
    one.push_back(At(0, 0));
    EXPECT_TRUE(BSpline::SmoothCore(one).empty());
    // Two points at one place become one.
    pz::vector<TPathElement> same;
    same.push_back(At(0, 0));
    same.push_back(At(0, 0));
    EXPECT_TRUE(BSpline::Smooth(same).empty());
}

// The samples of the uniform cubic B-spline, evaluated here from the basis as written, against
// what SmoothCore returns: n + 2 clamped segments of seven samples, runs of equal samples merged.
// The points lie 100 m apart, so that only the shared ends of segments and the repeated last point
// fall within the equality tolerance (a first segment shorter than about 60 m would also merge its
// first two samples).
TEST_F(BSplineTest, SamplesFollowTheBasisAndEndExactlyAtTheEndPoints)
{
    for (size_t n : {2u, 3u, 6u}) {
        SCOPED_TRACE(n);
        pz::vector<TPathElement> pts;
        for (size_t i = 0; i < n; ++i)
            pts.push_back(At(100.0 * i, (i % 2) * 70.0, 100 + i, i % 2 == 0));
        struct Sample {
            double lat, lon;
            uint64 link;
            bool forward;
        };
        std::vector<Sample> all;
        auto clamp = [n](long i) { return static_cast<size_t>(i < 0 ? 0 : (i >= long(n) ? long(n) - 1 : i)); };
        for (long k = 0; k <= long(n) + 1; ++k) {
            const TLatLonEx* c[4];
            for (int j = 0; j < 4; ++j)
                c[j] = &pts[clamp(k - 2 + j)].m_pathPos;
            for (int i = 0; i <= 6; ++i) {
                const double t = i / 6.0;
                const double b[4] = {(1 - t) * (1 - t) * (1 - t), 3 * t * t * t - 6 * t * t + 4,
                                     -3 * t * t * t + 3 * t * t + 3 * t + 1, t * t * t};
                double lat = 0, lon = 0;
                for (int j = 0; j < 4; ++j) {
                    lat += b[j] * c[j]->m_lat;
                    lon += b[j] * c[j]->m_lon;
                }
                all.push_back({lat / 6, lon / 6, c[1]->m_linkId, c[1]->m_forward});
            }
        }
        ASSERT_EQ(all.size(), 7 * (n + 2));
        std::vector<Sample> kept;
        for (size_t i = 0; i < all.size(); ++i) {
            if (i + 1 < all.size() && TLatLon(all[i].lat, all[i].lon) == TLatLon(all[i + 1].lat, all[i + 1].lon)) {
                continue;
            }
            kept.push_back(all[i]);
        }
        const pz::vector<TLatLonEx> out = BSpline::SmoothCore(pts);
        ASSERT_EQ(out.size(), kept.size());
        EXPECT_EQ(out.size(), 6 * n + 7); // one shared sample per segment boundary, the last segment all end point
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_NEAR(out[i].m_lat, kept[i].lat, 1e-15) << i;
            EXPECT_NEAR(out[i].m_lon, kept[i].lon, 1e-15) << i;
            EXPECT_EQ(out[i].m_linkId, kept[i].link) << i;
            EXPECT_EQ(out[i].m_forward, kept[i].forward) << i;
        }
        EXPECT_EQ(out.front().m_lat, pts[0].m_pathPos.m_lat);
        EXPECT_EQ(out.front().m_lon, pts[0].m_pathPos.m_lon);
        EXPECT_EQ(out.back().m_lat, pts[n - 1].m_pathPos.m_lat);
        EXPECT_EQ(out.back().m_lon, pts[n - 1].m_pathPos.m_lon);
        EXPECT_EQ(out.front().m_linkId, 100u);
        EXPECT_EQ(out.back().m_linkId, 100 + n - 1);
    }
}

TEST_F(BSplineTest, TwoPointsGiveTheirSegmentWithEndTags)
{
    pz::vector<TPathElement> pts;
    pts.push_back(At(0, 0, 7, true));
    pts.push_back(At(30, 40, 8, false));
    const pz::vector<TLatLonEx> out = BSpline::SmoothCore(pts);
    ASSERT_GE(out.size(), 3u);
    const TLatLon& a = pts[0].m_pathPos;
    const TLatLon& b = pts[1].m_pathPos;
    for (const TLatLonEx& s : out) {
        // On the straight line, between the ends.
        const double f = (s.m_lat - a.m_lat) / (b.m_lat - a.m_lat);
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0);
        EXPECT_NEAR(s.m_lon, a.m_lon + f * (b.m_lon - a.m_lon), 1e-15);
    }
    EXPECT_EQ(out.front().m_linkId, 7u);
    EXPECT_TRUE(out.front().m_forward);
    EXPECT_EQ(out.back().m_linkId, 8u);
    EXPECT_FALSE(out.back().m_forward);
}

// All samples of three equal points are equal: the run keeps its last sample, tagged by the last
// point.
TEST_F(BSplineTest, ARunOfEqualSamplesKeepsItsLast)
{
    pz::vector<TPathElement> pts;
    for (uint64 id : {1u, 2u, 3u})
        pts.push_back(At(5, 5, id, id != 3));
    const pz::vector<TLatLonEx> out = BSpline::SmoothCore(pts);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].m_linkId, 3u);
    EXPECT_FALSE(out[0].m_forward);
}

// Smooth drops duplicates (end marks are not kept) and fills long gaps before the curve.
TEST_F(BSplineTest, SmoothDropsDuplicatesAndDensifiesFirst)
{
    pz::vector<TPathElement> pts;
    pts.push_back(At(0, 0, 1));
    pts.push_back(At(0, 0, 2));
    pts.push_back(At(10, 0, 3));
    pts.push_back(At(110, 0, 4));
    pz::vector<TPathElement> prepared = pts;
    TPathElement::RemoveDuplicates(prepared, false);
    TPathElement::InterpolatePoints(prepared);
    ASSERT_EQ(prepared.size(), 8u); // the duplicate gone, five points in the 100 m gap
    const pz::vector<TLatLonEx> expected = BSpline::SmoothCore(prepared);
    const pz::vector<TLatLonEx> out = BSpline::Smooth(pts);
    ASSERT_EQ(out.size(), expected.size());
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].m_lat, expected[i].m_lat);
        EXPECT_EQ(out[i].m_lon, expected[i].m_lon);
        EXPECT_EQ(out[i].m_linkId, expected[i].m_linkId);
    }
    EXPECT_EQ(out.front().m_linkId, 2u);
}

// floor(L / 1.5) + 1 samples per segment, the last path point only when a multiple of 1.5 m lands
// on it; the tags count alike and carry the segment's start point.
TEST_F(SmoothSplineTest, SegmentsAreSampledEvery1Point5Metres)
{
    struct Case {
        std::vector<float> lengths;
        std::vector<uint64> ids; // per sample
    } cases[] = {
        {{3.0f, 3.0f}, {1, 1, 1, 2, 2, 2}},
        {{2.9f, 1.4f, 4.5f}, {1, 1, 2, 3, 3, 3, 3}},
        {{1.5f, 0.5f, 20.0f}, {1, 1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
    };
    for (const Case& c : cases) {
        pz::vector<TPathElement> pts;
        pts.push_back(At(0, 0, 1, true));
        for (size_t i = 0; i < c.lengths.size(); ++i) {
            // Lengths off the 1.5 m grid need no exact point.
            TPathElement next = pts.back();
            next.m_pathPos.m_linkId = i + 2;
            next.m_pathPos.m_lon += c.lengths[i] / (R * TLatLon::CosLatitude(kLat));
            pts.push_back(std::fmod(c.lengths[i], 1.5f) == 0.0f ? EastExactly(pts.back(), c.lengths[i], i + 2) : next);
        }
        for (size_t i = 0; i < pts.size(); ++i)
            pts[i].m_pathPos.m_forward = i % 2 == 0;
        pz::vector<SmoothSpline::TFunction> data;
        double x = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            if (i > 0)
                x += pts[i - 1].m_pathPos.DistanceTo(pts[i].m_pathPos);
            data.push_back({x, pts[i].m_pathPos.m_lon, 9.417659185828597e-08});
        }
        const pz::vector<uint64_t> ids = SmoothSpline::SmoothCore_AttachLinkIDs(pts);
        const pz::vector<bool> dirs = SmoothSpline::SmoothCore_AttachDirections(pts);
        const pz::vector<double> lons = SmoothSpline::SmoothCore(pts, data, float(pts.size()));
        ASSERT_EQ(ids.size(), c.ids.size());
        ASSERT_EQ(dirs.size(), c.ids.size());
        ASSERT_EQ(lons.size(), c.ids.size());
        for (size_t j = 0; j < ids.size(); ++j) {
            EXPECT_EQ(ids[j], c.ids[j]) << j;
            EXPECT_EQ(dirs[j], (c.ids[j] - 1) % 2 == 0) << j;
        }
    }
}

// A segment that measures FLT_MAX (an end at the null point) or no finite length has no samples,
// in the fit and in both tag functions alike; stepping 1.5 m along it would never end.
TEST_F(SmoothSplineTest, ASegmentOfNoFiniteLengthHasNoSamples)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        TPathElement last;
    } cases[] = {{"null end", Element(0.0, 0.0, 4)}, {"infinite latitude", Element(inf, kLon, 4)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::vector<TPathElement> pts;
        pts.push_back(At(0, 0, 1));
        pts.push_back(EastExactly(pts.back(), 3.0f, 2));
        pts.push_back(EastExactly(pts.back(), 3.0f, 3));
        pts.push_back(c.last);
        const pz::vector<uint64_t> ids = SmoothSpline::SmoothCore_AttachLinkIDs(pts);
        ASSERT_EQ(ids.size(), 6u);
        EXPECT_EQ(ids.back(), 2u);
        EXPECT_EQ(SmoothSpline::SmoothCore_AttachDirections(pts).size(), 6u);
        const pz::vector<TLatLonEx> out = SmoothSpline::Smooth(pts);
        EXPECT_EQ(out.size(), 6u);
    }
}

TEST_F(SmoothSplineTest, PathsOfFewerThanThreePointsGiveNothing)
{
    pz::vector<TPathElement> one;
    one.push_back(At(0, 0));
    EXPECT_TRUE(SmoothSpline::Smooth(one).empty());
    pz::vector<TPathElement> same = one;
    same.push_back(At(0, 0, 2));
    EXPECT_TRUE(SmoothSpline::Smooth(same).empty());
    pz::vector<SmoothSpline::TFunction> data;
    data.resize(2);
    EXPECT_TRUE(SmoothSpline::SmoothCore(same, data, 2.0f).empty());
}

// Collinear points: the straight line leaves no residual, so p = 0 and the samples lie on the line.
TEST_F(SmoothSplineTest, CollinearPointsStayOnTheirLine)
{
    pz::vector<TPathElement> pts;
    for (int i = 0; i < 12; ++i)
        pts.push_back(At(7.0 * i, 3.0 * i, 1 + i));
    SmoothSpline::TFitInfo lat, lon;
    const pz::vector<TLatLonEx> out = SmoothSpline::Smooth(pts, &lat, &lon);
    EXPECT_EQ(lat.m_p, 0.0);
    EXPECT_EQ(lon.m_p, 0.0);
    EXPECT_EQ(lat.m_steps, 0u);
    ASSERT_FALSE(out.empty());
    const TLatLon& a = pts[0].m_pathPos;
    const TLatLon& b = pts[11].m_pathPos;
    for (const TLatLonEx& s : out) {
        const double f = (s.m_lat - a.m_lat) / (b.m_lat - a.m_lat);
        EXPECT_NEAR(s.m_lon, a.m_lon + f * (b.m_lon - a.m_lon), 1e-13);
    }
    EXPECT_NEAR(out.front().m_lat, a.m_lat, 1e-13);
}

// The fit as an independent solve sees it: with D the standard deviations, Q the second
// differences and R the band of the integrated squared curvature, the spline's values at the data
// points are f = y - (1 - p) / p D^2 Q c with (p R + (1 - p) Q^T D^2 Q) c = p Q^T y (Reinsch), and at
// p = 0 the weighted least-squares line.
std::vector<double> DenseFit(const std::vector<double>& x, const std::vector<double>& y,
                             const std::vector<double>& dy, double p)
{
    const int n = static_cast<int>(x.size());
    Eigen::VectorXd Y(n), D2(n);
    for (int i = 0; i < n; ++i) {
        Y(i) = y[i];
        D2(i) = dy[i] * dy[i];
    }
    std::vector<double> f(n);
    if (p == 0.0) {
        Eigen::MatrixXd A(n, 2);
        Eigen::VectorXd b(n);
        for (int i = 0; i < n; ++i) {
            A(i, 0) = 1.0 / dy[i];
            A(i, 1) = x[i] / dy[i];
            b(i) = y[i] / dy[i];
        }
        const Eigen::Vector2d line = A.colPivHouseholderQr().solve(b);
        for (int i = 0; i < n; ++i)
            f[i] = line(0) + line(1) * x[i];
        return f;
    }
    Eigen::MatrixXd Q = Eigen::MatrixXd::Zero(n, n - 2), Rm = Eigen::MatrixXd::Zero(n - 2, n - 2);
    for (int j = 0; j < n - 2; ++j) {
        const double h0 = x[j + 1] - x[j], h1 = x[j + 2] - x[j + 1];
        Q(j, j) = 1.0 / h0;
        Q(j + 1, j) = -1.0 / h0 - 1.0 / h1;
        Q(j + 2, j) = 1.0 / h1;
        Rm(j, j) = (h0 + h1) / 3.0;
        if (j + 1 < n - 2) {
            Rm(j, j + 1) = Rm(j + 1, j) = h1 / 6.0;
        }
    }
    const Eigen::MatrixXd A = p * Rm + (1.0 - p) * Q.transpose() * D2.asDiagonal() * Q;
    const Eigen::VectorXd c = A.fullPivLu().solve(p * Q.transpose() * Y);
    const Eigen::VectorXd F = Y - ((1.0 - p) / p) * (D2.asDiagonal() * (Q * c));
    for (int i = 0; i < n; ++i)
        f[i] = F(i);
    return f;
}

TEST_F(SmoothSplineTest, FitAgreesWithADenseSolveOfThePenalisedProblem)
{
    std::mt19937 rng(449);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    struct Shape {
        const char* name;
        std::function<void(size_t i, double& e, double& nn)> at;
    } shapes[] = {
        {"straight", [](size_t i, double& e, double& nn) { e = 12.0 * i, nn = 5.0 * i; }},
        {"arc",
         [](size_t i, double& e, double& nn) {
             e = 300.0 * std::sin(0.05 * i);
             nn = 300.0 * (1 - std::cos(0.05 * i));
         }},
        {"zigzag", [](size_t i, double& e, double& nn) { e = 10.0 * i, nn = (i % 2) * 6.0; }},
        {"noisy",
         [&](size_t i, double& e, double& nn) {
             e = 11.0 * i + noise(rng);
             nn = 2.0 * i + noise(rng);
         }},
    };
    unsigned secantRuns = 0;
    for (const Shape& shape : shapes) {
        for (size_t n : {3u, 4u, 5u, 10u, 37u, 100u, 200u}) {
            SCOPED_TRACE(std::string(shape.name) + " n=" + std::to_string(n));
            pz::vector<TPathElement> pts;
            for (size_t i = 0; i < n; ++i) {
                double e, nn;
                shape.at(i, e, nn);
                pts.push_back(At(e, nn, 1000 + i));
            }
            SmoothSpline::TFitInfo info[2];
            const pz::vector<TLatLonEx> out = SmoothSpline::Smooth(pts, &info[0], &info[1]);
            ASSERT_FALSE(out.empty());
            std::vector<double> x(n), dy(n, 9.417659185828597e-08);
            dy.front() = dy.back() = 9.417659426713471e-11;
            for (size_t i = 1; i < n; ++i)
                x[i] = x[i - 1] + pts[i - 1].m_pathPos.DistanceTo(pts[i].m_pathPos);
            // The spline's value at point i is the first sample tagged with it.
            std::vector<long> first(n, -1);
            for (size_t j = 0; j < out.size(); ++j) {
                long& k = first[out[j].m_linkId - 1000];
                if (k < 0) {
                    k = static_cast<long>(j);
                }
            }
            for (int axis = 0; axis < 2; ++axis) {
                std::vector<double> y(n);
                for (size_t i = 0; i < n; ++i)
                    y[i] = axis == 0 ? pts[i].m_pathPos.m_lat : pts[i].m_pathPos.m_lon;
                const std::vector<double> f = DenseFit(x, y, dy, info[axis].m_p);
                for (size_t i = 0; i + 1 < n; ++i) {
                    ASSERT_GE(first[i], 0);
                    const TLatLonEx& s = out[first[i]];
                    EXPECT_NEAR(axis == 0 ? s.m_lat : s.m_lon, f[i], 1e-11) << "axis " << axis << " point " << i;
                }
                double sum = 0;
                for (size_t i = 0; i < n; ++i)
                    sum += ((y[i] - f[i]) / dy[i]) * ((y[i] - f[i]) / dy[i]);
                if (info[axis].m_steps > 0) {
                    ++secantRuns;
                    EXPECT_TRUE(info[axis].m_converged);
                    EXPECT_LE(info[axis].m_steps, 30u);
                    EXPECT_NEAR(sum, double(n), 0.01 * n) << "axis " << axis;
                } else {
                    EXPECT_EQ(info[axis].m_p, 0.0);
                    EXPECT_LE(sum, double(n) * (1 + 1e-6)) << "axis " << axis;
                }
            }
        }
    }
    // The shapes that bend made the secant run.
    EXPECT_GT(secantRuns, 20u);
}

// Fits that would never meet their target end: one whose F keeps jumping between a few values (weights
// eight orders of magnitude apart), and one with an ordinate that is no number. Each returns its
// samples, the first after the step cap, the second at once.
TEST_F(SmoothSplineTest, FitsThatNeverConvergeEnd)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<SmoothSpline::TFunction> data;
        float s;
        unsigned steps;
    } cases[] = {
        {"oscillating",
         {{0, 0.00098041862159137434, 0.00014592333132245204},
          {2.8203409807416793, 0.0027228793230383952, 3528.396776701185},
          {2.8336948111477058, -0.53969494577671584, 0.00021598063621859753},
          {10.891980633818548, 9.603346488109775, 0.010124514283873336}},
         768.383728f, SmoothSpline::kMaxSecantSteps},
        {"NaN ordinate", {{0, 0.1, 1e-8}, {3, nan, 1e-8}, {6, 0.1, 1e-8}, {9, 0.2, 1e-8}}, 4.0f, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::vector<TPathElement> pts;
        pz::vector<SmoothSpline::TFunction> data;
        for (size_t i = 0; i < c.data.size(); ++i) {
            pts.push_back(i == 0 ? At(0, 0, 1) : EastExactly(pts.back(), 3.0f, i + 1));
            data.push_back(c.data[i]);
        }
        SmoothSpline::TFitInfo info;
        const pz::vector<double> out = SmoothSpline::SmoothCore(pts, data, c.s, &info);
        EXPECT_EQ(out.size(), 9u);
        EXPECT_EQ(info.m_steps, c.steps);
        EXPECT_FALSE(info.m_converged);
    }
}

// SETUPQ and CHOL1D skip every division by a zero interval or a zero pivot: a repeated abscissa and
// weights of zero leave finite values, the skipped targets unchanged.
TEST_F(SmoothSplineTest, BandSolverSkipsZeroIntervalsAndPivots)
{
    pz::vector<SmoothSpline::TFunction> data;
    for (double x : {0.0, 2.0, 2.0, 5.0, 9.0})
        data.push_back({x, x * x / 10.0, 1e-8});
    pz::vector<SmoothSpline::TFactors> f;
    pz::vector<pz::vector<double>> v;
    SmoothSpline::SmoothCore_SetupQ(data, f, v);
    ASSERT_EQ(v.size(), 5u);
    ASSERT_EQ(f.size(), 5u);
    // Row 2 follows the zero interval, row 1 precedes it: their guarded entries stay 0.
    EXPECT_EQ(v[1][3], 0.0);
    EXPECT_EQ(v[1][1], 0.0);
    EXPECT_EQ(v[1][2], 0.0);
    EXPECT_EQ(v[2][0], 0.0);
    EXPECT_EQ(v[2][1], 0.0);
    // The slope over the zero interval repeats the one before it (0.2), so the next change is
    // measured from that slope.
    EXPECT_DOUBLE_EQ(f[1].m_d, 0.0);
    EXPECT_DOUBLE_EQ(f[2].m_d, (2.5 - 0.4) / 3.0 - 0.2);
    SmoothSpline::SmoothCore_CholFact(0.5, f, v);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(std::isfinite(f[i].m_a)) << i;
        EXPECT_TRUE(std::isfinite(f[i].m_c)) << i;
    }

    // Zero weights at p = 0 make every pivot zero: u keeps the forward pass's values.
    pz::vector<SmoothSpline::TFunction> flat;
    for (double x : {0.0, 1.0, 3.0, 6.0, 10.0})
        flat.push_back({x, x * x, 0.0});
    SmoothSpline::SmoothCore_SetupQ(flat, f, v);
    SmoothSpline::SmoothCore_CholFact(0.0, f, v);
    EXPECT_EQ(f[0].m_c, 0.0);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(f[i].m_c, f[i].m_d) << i;
    EXPECT_EQ(f[4].m_c, 0.0);
}

// Three points: the one inner unknown solved directly, u1 = (Q^T y)_1 / pivot.
TEST_F(SmoothSplineTest, ThreePointsSolveTheInnerPointDirectly)
{
    pz::vector<SmoothSpline::TFunction> data;
    data.push_back({0.0, 0.0, 1.0});
    data.push_back({1.0, 1.0, 2.0});
    data.push_back({3.0, 0.0, 1.0});
    pz::vector<SmoothSpline::TFactors> f;
    pz::vector<pz::vector<double>> v;
    SmoothSpline::SmoothCore_SetupQ(data, f, v);
    const double p = 0.25;
    SmoothSpline::SmoothCore_CholFact(p, f, v);
    // Q's column: 1/h0, -1/h0 - 1/h1, 1/h1 weighted by dy; Q^T y = (0 - 1)/2 - (1 - 0)/1.
    const double q0 = 1.0 / 1.0, q1 = -2.0 / 2.0 - 2.0 / 1.0, q2 = 1.0 / 2.0;
    const double pivot = 6 * (1 - p) * (q0 * q0 + q1 * q1 + q2 * q2) + 2 * p * (1.0 + 2.0);
    EXPECT_DOUBLE_EQ(f[1].m_c, -1.5 / pivot);
    EXPECT_EQ(f[0].m_c, 0.0);
    EXPECT_EQ(f[2].m_c, 0.0);
    // Q u: the second differences of u.
    EXPECT_DOUBLE_EQ(f[0].m_a, f[1].m_c / 1.0);
    EXPECT_DOUBLE_EQ(f[2].m_a, f[1].m_c / 2.0);
    EXPECT_DOUBLE_EQ(f[1].m_a, -f[1].m_c / 2.0 - f[1].m_c / 1.0);
}

} // namespace Spline_test
} // namespace
