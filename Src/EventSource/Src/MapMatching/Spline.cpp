/*
 * Turns path points into dense smooth curves in two ways: BSpline samples a uniform cubic
 * B-spline, and SmoothSpline fits a smoothing spline after de Boor. SmoothSpline treats latitude
 * and longitude as separate functions of the distance along the path, fits each, and joins the
 * samples with link ids and directions by index. That works because values, ids and directions all
 * come from the same sample walk over the same points. Within a fit, SmoothCore_SetupQ has to run
 * first, and SmoothCore_CholFact may then be repeated with new values of p.
 */
#include <EventSource/MapMatching/Spline.h>

#include <Platform/Math/Math.h>

#include <cfloat>
#include <cmath>
#include <utility>

namespace esm {
namespace mm {

namespace {

// Seven samples per span put t at 0, 1/6, ... 1, both ends included, which is why t is divided by
// 6 below.
constexpr int kSplineBSamples = 7;
constexpr float kSplineSampleStep = 1.5f;
// 0.6 m and 0.0006 m as arcs of the matching sphere, through single precision.
constexpr double kSplineInnerDy = 9.417659185828597e-08;
// A thousandth of the inner tolerance. Residuals are divided by these values, so a path end is
// held almost in place while inner points may give way.
constexpr double kSplineEndDy = 9.417659426713471e-11;

// Needs n > 0, since n - 1 would wrap around at 0.
size_t SplineClamp(long i, size_t n)
{
    if (i < 0)
        return 0;
    return static_cast<size_t>(i) >= n ? n - 1 : static_cast<size_t>(i);
}

// Calls f(i, t) for every sample t = 0, 1.5, ... <= len of each path segment i. A segment that
// measures no finite length (FLT_MAX at a null end) has no samples: stepping along it would not end.
template <class F> void ForEachSplineSample(const pz::vector<TPathElement>& points, F f)
{
    // A segment of 4 m gives t = 0, 1.5 and 3, and the next segment starts again at 0. The last
    // point gets a sample only if its segment's length is a multiple of the step.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const float len = points[i].m_pathPos.DistanceTo(points[i + 1].m_pathPos);
        if (!(len >= 0.0f) || !std::isfinite(len) || len == FLT_MAX)
            continue;
        for (unsigned k = 0;; ++k) {
            // Multiplying instead of adding up keeps rounding errors from growing along a long
            // segment.
            const float t = static_cast<float>(k) * kSplineSampleStep;
            if (!(t <= len))
                break;
            f(i, t);
        }
    }
}

// 1 / sqrt(x) through the foundation's fast inverse square root; 0 at 0.
double SplineInvSqrt(double x)
{
    if (x == 0.0)
        return 0.0;
    const float xf = static_cast<float>(x);
    // x times 1 / sqrt(x) is sqrt(x), which is then inverted: for x = 4, 4 * 0.5 = 2 gives about
    // 0.5. The result is approximate, which is enough to steer the secant, as convergence is
    // tested on F itself.
    return 1.0 / static_cast<double>(xf * pz::Math<float>::FastInvSqrt(xf));
}

// Sum of (Q u)_i dy_i squared: the weighted residual before its factor.
double SplineResidualSum(const pz::vector<SmoothSpline::TFunction>& data, const pz::vector<SmoothSpline::TFactors>& f)
{
    double sum = 0.0;
    for (size_t i = 0; i < data.size(); ++i) {
        // This holds only between SmoothCore_CholFact and the step that turns m_a into curve
        // values.
        const double r = f[i].m_a * data[i].m_dy;
        sum += r * r;
    }
    return sum;
}

} // namespace

pz::vector<TLatLonEx> BSpline::Smooth(pz::vector<TPathElement> points)
{
    TPathElement::RemoveDuplicates(points, false);
    TPathElement::InterpolatePoints(points);
    return SmoothCore(points);
}

pz::vector<TLatLonEx> BSpline::SmoothCore(pz::vector<TPathElement>& points)
{
    pz::vector<TLatLonEx> out;
    const size_t n = points.size();
    if (n <= 1)
        return out;
    pz::vector<TLatLonEx> samples;
    samples.reserve((n + 2) * kSplineBSamples);
    // The two extra spans, together with the clamped indices, carry the curve onto both end
    // points. Span 0 uses points 0, 0, 0, 1 and the last span uses the last point four times. Four
    // points give 6 spans and 42 samples.
    for (long k = 0; k <= static_cast<long>(n) + 1; ++k) {
        const TLatLonEx& c0 = points[SplineClamp(k - 2, n)].m_pathPos;
        const TLatLonEx& c1 = points[SplineClamp(k - 1, n)].m_pathPos;
        const TLatLonEx& c2 = points[SplineClamp(k, n)].m_pathPos;
        const TLatLonEx& c3 = points[SplineClamp(k + 1, n)].m_pathPos;
        for (int i = 0; i < kSplineBSamples; ++i) {
            const double t = i / 6.0;
            const double t2 = t * t;
            const double t3 = t2 * t;
            // The weight of c1 is what remains of 6: at t = 0, b0 and b2 are 1 and b3 is 0, which
            // leaves 4 for c1.
            const double b0 = (1 - t) * (1 - t) * (1 - t);
            const double b2 = -3 * t3 + 3 * t2 + 3 * t + 1;
            const double b3 = t3;
            // The weights sum to 6, so the sample is C1 plus the others' weighted offsets from it:
            // the same curve, and exactly an end point where the clamped controls coincide.
            const double lat =
                c1.m_lat + (b0 * (c0.m_lat - c1.m_lat) + b2 * (c2.m_lat - c1.m_lat) + b3 * (c3.m_lat - c1.m_lat)) / 6;
            const double lon =
                c1.m_lon + (b0 * (c0.m_lon - c1.m_lon) + b2 * (c2.m_lon - c1.m_lon) + b3 * (c3.m_lon - c1.m_lon)) / 6;
            samples.push_back(TLatLonEx(lat, lon, c1.m_linkId, c1.m_forward));
        }
    }
    out.reserve(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Neighbouring spans share their joint, and the last span is a single point repeated. Of a
        // run of equal samples the last is kept.
        if (i + 1 < samples.size() && samples[i] == samples[i + 1])
            continue;
        out.push_back(samples[i]);
    }
    return out;
}

pz::vector<TLatLonEx> SmoothSpline::Smooth(pz::vector<TPathElement> points)
{
    return Smooth(std::move(points), nullptr, nullptr);
}

// Returns an empty curve when two or fewer points remain after cleaning and interpolation. The
// points are taken by value, so the caller's list keeps its own state.
pz::vector<TLatLonEx> SmoothSpline::Smooth(pz::vector<TPathElement> points, TFitInfo* latInfo, TFitInfo* lonInfo)
{
    pz::vector<TLatLonEx> out;
    TPathElement::RemoveDuplicates(points, true);
    TPathElement::InterpolatePoints(points);
    const size_t n = points.size();
    if (n <= 2)
        return out;
    // Set after the interpolation, so that the outermost points of the final list carry the small
    // tolerance.
    points[0].m_isPathEnd = true;
    points[n - 1].m_isPathEnd = true;

    pz::vector<TFunction> lat;
    pz::vector<TFunction> lon;
    lat.resize(n);
    lon.resize(n);
    if (lat.size() != n || lon.size() != n)
        return out;
    double x = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const TPathElement& p = points[i];
        // Distance along the path serves as the abscissa, so it never decreases and both
        // coordinates share it.
        if (i > 0)
            x += static_cast<double>(points[i - 1].m_pathPos.DistanceTo(p.m_pathPos));
        const double dy = p.m_isPathEnd ? kSplineEndDy : kSplineInnerDy;
        lat[i].m_x = lon[i].m_x = x;
        lat[i].m_dy = lon[i].m_dy = dy;
        lat[i].m_y = p.m_pathPos.m_lat;
        lon[i].m_y = p.m_pathPos.m_lon;
    }

    // The fit's target is a sum of squared residuals, each divided by its tolerance. With n as the
    // target, a point may stray by about its tolerance on average.
    const float s = static_cast<float>(n);
    const pz::vector<double> lons = SmoothCore(points, lon, s, lonInfo);
    const pz::vector<double> lats = SmoothCore(points, lat, s, latInfo);
    const pz::vector<uint64_t> ids = SmoothCore_AttachLinkIDs(points);
    const pz::vector<bool> dirs = SmoothCore_AttachDirections(points);
    // Equal unless an allocation failed; then the shortest decides.
    size_t m = lons.size();
    m = lats.size() < m ? lats.size() : m;
    m = ids.size() < m ? ids.size() : m;
    m = dirs.size() < m ? dirs.size() : m;
    out.reserve(m);
    for (size_t j = 0; j < m; ++j)
        out.push_back(TLatLonEx(lats[j], lons[j], ids[j], dirs[j]));
    return out;
}

pz::vector<double> SmoothSpline::SmoothCore(const pz::vector<TPathElement>& points, const pz::vector<TFunction>& data,
                                            float s)
{
    return SmoothCore(points, data, s, nullptr);
}

// Looks for the smoothing parameter p at which the weighted residual F meets s. At p = 0 the curve
// is a straight line; as p nears 1 it follows the points more closely. The search runs over rho
// with p = rho / (1 + rho), so rho = 1 means p = 0.5 and w = 3.
pz::vector<double> SmoothSpline::SmoothCore(const pz::vector<TPathElement>& points, const pz::vector<TFunction>& data,
                                            float s, TFitInfo* info)
{
    pz::vector<double> out;
    if (info)
        *info = TFitInfo();
    const size_t n = data.size();
    if (n < 3 || points.size() != n)
        return out;
    pz::vector<TFactors> f;
    pz::vector<pz::vector<double>> v;
    SmoothCore_SetupQ(data, f, v);
    // SmoothCore_SetupQ signals a failed allocation through the size of these arrays.
    if (f.size() != n || v.size() != n)
        return out;

    const double S = s;
    double p = 0.0;
    double w = 6.0;
    SmoothCore_CholFact(0.0, f, v);
    double F = 36.0 * SplineResidualSum(data, f);
    // A negative target, or a straight line that already meets it, keeps p = 0.
    if (S >= 0.0 && !(F <= S)) {
        // U measures the bending of the straight-line solution and gives the slope for the first
        // Newton step. The steps work on 1 / sqrt(F), which is much closer to linear in rho than F
        // is.
        double U = 0.0;
        for (size_t i = 1; i < n; ++i) {
            const double u0 = f[i - 1].m_c;
            const double u1 = f[i].m_c;
            U += v[i - 1][3] * (u0 * (u0 + u1) + u1 * u1);
        }
        const double gS = SplineInvSqrt(S);
        double g = SplineInvSqrt(F);
        double rho = g * U == 0.0 ? 0.0 : (gS / g - 1.0) * F / (6.0 * U);
        double rhoPrev = 0.0;
        double step = 0.0;
        // The rho the factors were last computed for: p = 0 so far.
        double fitted = 0.0;
        unsigned count = 0;
        bool converged = false;
        // The secant converges superlinearly; a rho or F that is no number (a NaN ordinate) or a
        // run of steps that never meets the tolerance ends it with the last fit standing.
        while (std::isfinite(rho)) {
            if (1.0 + rho != 0.0)
                p = rho / (1.0 + rho);
            SmoothCore_CholFact(p, f, v);
            // Remembers which rho the factors belong to, since rho moves on before the next test
            // of the loop.
            fitted = rho;
            ++count;
            F = SplineResidualSum(data, f);
            if (1.0 + rho != 0.0)
                F *= 36.0 / ((1.0 + rho) * (1.0 + rho));
            // Within one percent is close enough: for 100 points, F may lie between 99 and 101.
            converged = std::fabs(F - S) <= 0.01 * S;
            if (converged || !std::isfinite(F) || count >= kMaxSecantSteps)
                break;
            const double gNew = F == 0.0 ? g : SplineInvSqrt(F);
            // With no change in g the secant has no slope, so the previous step is used again.
            if (gNew != g)
                step = (gNew - gS) * (rho - rhoPrev) / (gNew - g);
            rhoPrev = rho;
            rho -= step;
            g = gNew;
        }
        if (info) {
            info->m_steps = count;
            info->m_converged = converged;
        }
        // p and w are taken from the last factored rho; a later rho would not match the values in
        // f.
        if (1.0 + fitted != 0.0) {
            p = fitted / (1.0 + fitted);
            w = 6.0 / (1.0 + fitted);
        } else {
            w = 6.0;
        }
    }

    if (info)
        info->m_p = p;
    // The cubic pieces: value, slope, curvature and its change at each point.
    for (size_t i = 0; i < n; ++i) {
        // Until here m_a holds the weighted residual term and m_c the unscaled curvature; from
        // here on they are the curve's value and second derivative.
        f[i].m_a = data[i].m_y - w * data[i].m_dy * data[i].m_dy * f[i].m_a;
        f[i].m_c = 6.0 * p * f[i].m_c;
    }
    // Needs a second loop, because each piece reads the finished value and curvature of the next
    // point. It overwrites the slope differences in m_d, so SmoothCore_CholFact cannot be run
    // again on these factors.
    for (size_t i = 0; i + 1 < n; ++i) {
        const double dx = v[i][3];
        if (dx == 0.0)
            continue;
        f[i].m_d = (f[i + 1].m_c - f[i].m_c) / dx;
        f[i].m_b = (f[i + 1].m_a - f[i].m_a) / dx - (f[i].m_d / 3.0 * dx + f[i].m_c) * 0.5 * dx;
    }

    ForEachSplineSample(points, [&](size_t i, float t) {
        const double x = t;
        const TFactors& c = f[i];
        // The cubic as a Taylor series from the start of its segment, hence the divisors 2 and 6.
        out.push_back(c.m_a + c.m_b * x + c.m_c * x * x / 2.0 + c.m_d * x * x * x / 6.0);
    });
    return out;
}

// v[i][c - 1] holds de Boor's column c.
void SmoothSpline::SmoothCore_SetupQ(const pz::vector<TFunction>& data, pz::vector<TFactors>& factors,
                                     pz::vector<pz::vector<double>>& v)
{
    // Columns 3 to 6 keep the spacings and the three bands of the weighted matrix. Columns 0 to 2
    // are only needed to form those bands and are later reused as working space. Clearing v tells
    // the caller that an allocation failed.
    const size_t n = data.size();
    factors.clear();
    factors.resize(n);
    v.clear();
    v.resize(n);
    if (factors.size() != n || v.size() != n)
        return;
    for (size_t i = 0; i < n; ++i) {
        v[i].assign(7, 0.0);
        if (v[i].size() != 7) {
            v.clear();
            return;
        }
    }
    if (n < 3)
        return;
    for (size_t i = 0; i + 1 < n; ++i)
        v[i][3] = data[i + 1].m_x - data[i].m_x;
    // A zero spacing leaves its terms at 0 instead of dividing by it.
    for (size_t i = 1; i + 1 < n; ++i) {
        const double before = v[i - 1][3];
        const double after = v[i][3];
        if (before != 0.0)
            v[i][0] = data[i - 1].m_dy / before;
        if (before != 0.0 && after != 0.0)
            v[i][1] = -data[i].m_dy / after - data[i].m_dy / before;
        if (after != 0.0)
            v[i][2] = data[i + 1].m_dy / after;
    }
    v[n - 1][0] = 0.0;
    for (size_t i = 1; i + 1 < n; ++i)
        v[i][4] = v[i][0] * v[i][0] + v[i][1] * v[i][1] + v[i][2] * v[i][2];
    for (size_t i = 2; i + 1 < n; ++i)
        v[i - 1][5] = v[i - 1][1] * v[i][0] + v[i - 1][2] * v[i][1];
    v[n - 2][5] = 0.0;
    for (size_t i = 3; i + 1 < n; ++i)
        v[i - 2][6] = v[i - 2][2] * v[i][0];
    v[n - 3][6] = 0.0;
    v[n - 2][6] = 0.0;

    const double d0 = v[0][3];
    double prev = d0 != 0.0 ? (data[1].m_y - data[0].m_y) / d0 : 0.0;
    for (size_t i = 1; i + 1 < n; ++i) {
        const double dx = v[i][3];
        const double diff = dx != 0.0 ? (data[i + 1].m_y - data[i].m_y) / dx : prev;
        // The change of slope at each inner point is the right-hand side of the system. Ordinates
        // 0, 3, 9 at spacing 1 have slopes 3 and 6, so m_d is 3 at the middle point. Across a zero
        // spacing the old slope carries on.
        factors[i].m_d = diff - prev;
        prev = diff;
    }
}

// Solves the banded system for the curvatures in m_c and leaves the residual terms in m_a. It
// rebuilds columns 0 to 2 from columns 3 to 6 and does not change m_d, so it can be called once
// per secant step.
void SmoothSpline::SmoothCore_CholFact(double p, pz::vector<TFactors>& factors, pz::vector<pz::vector<double>>& v)
{
    const size_t n = factors.size();
    if (n < 3 || v.size() != n)
        return;
    const double a = 6.0 * (1.0 - p);
    for (size_t i = 1; i + 1 < n; ++i) {
        v[i][0] = a * v[i][4] + 2.0 * p * (v[i - 1][3] + v[i][3]);
        v[i][1] = a * v[i][5] + p * v[i][3];
        v[i][2] = a * v[i][6];
    }
    auto u = [&](size_t i) -> double& { return factors[i].m_c; };
    if (n == 3) {
        u(0) = 0.0;
        if (v[1][0] != 0.0)
            u(1) = factors[1].m_d / v[1][0];
        u(2) = 0.0;
    } else {
        // Factors the matrix in place: column 0 keeps the pivots, columns 1 and 2 the multipliers.
        // Each row corrects the two rows after it, so the order cannot change.
        for (size_t i = 1; i + 2 < n; ++i) {
            const double pivot = v[i][0];
            double r = pivot != 0.0 ? v[i][1] / pivot : 0.0;
            v[i + 1][0] -= r * v[i][1];
            v[i + 1][1] -= r * v[i][2];
            v[i][1] = r;
            r = pivot != 0.0 ? v[i][2] / pivot : 0.0;
            v[i + 2][0] -= r * v[i][2];
            v[i][2] = r;
        }
        u(0) = 0.0;
        // The first forward step, at i = 1, reads this cell and u(0), so both have to be 0.
        v[0][2] = 0.0;
        u(1) = factors[1].m_d;
        for (size_t i = 1; i + 2 < n; ++i)
            u(i + 1) = factors[i + 1].m_d - v[i][1] * u(i) - v[i - 1][2] * u(i - 1);
        u(n - 1) = 0.0;
        if (v[n - 2][0] != 0.0)
            u(n - 2) = u(n - 2) / v[n - 2][0];
        // Goes from the end to the front, since each value needs the two after it. It stops at 1:
        // u(0) stays 0, so the curve has no curvature at its ends.
        for (size_t i = n - 3; i >= 1; --i) {
            if (v[i][0] != 0.0)
                u(i) = u(i) / v[i][0] - u(i + 1) * v[i][1] - u(i + 2) * v[i][2];
        }
    }
    double prev = 0.0;
    for (size_t i = 1; i < n; ++i) {
        const double dx = v[i - 1][3];
        if (dx != 0.0)
            factors[i].m_a = (u(i) - u(i - 1)) / dx;
        // m_a first holds the slope of u and then, one step later, the change of that slope. For u
        // = 0, 2, 0 at spacing 1 the slopes are 2 and -2, and the results are 2, -4 and 2, the
        // last one from the sign change after the loop.
        factors[i - 1].m_a = factors[i].m_a - prev;
        prev = factors[i].m_a;
    }
    factors[n - 1].m_a = -factors[n - 1].m_a;
}

// Each sample takes the link of the point that starts its segment, so the link changes exactly at
// a path point.
pz::vector<uint64_t> SmoothSpline::SmoothCore_AttachLinkIDs(const pz::vector<TPathElement>& points)
{
    pz::vector<uint64_t> out;
    ForEachSplineSample(points, [&](size_t i, float) { out.push_back(points[i].m_pathPos.m_linkId); });
    return out;
}

// Has to walk the same points as the value fit, or directions would shift against the coordinates.
pz::vector<bool> SmoothSpline::SmoothCore_AttachDirections(const pz::vector<TPathElement>& points)
{
    pz::vector<bool> out;
    ForEachSplineSample(points, [&](size_t i, float) { out.push_back(points[i].m_pathPos.m_forward); });
    return out;
}

} // namespace mm
} // namespace esm
