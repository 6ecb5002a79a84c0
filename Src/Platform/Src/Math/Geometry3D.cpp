// pz::Geometry3D<T> and its three instances.
#include <Platform/Math/Geometry3D.h>

#include "MathKinds.h"
#include "Vectors/VectorKernels.h"

#include <algorithm>
#include <cmath>

namespace pz {

namespace g3d_detail {

// The zero test of each instance.
template <class T> constexpr T Eps();
template <> constexpr double Eps<double>() { return 1e-9; }
template <> constexpr float Eps<float>() { return 1e-5f; }
template <> constexpr int Eps<int>() { return 1; }

// int widens to 64 bits, so that magnitudes and products of lengths cannot wrap.
template <class T> using Wide = typename std::conditional<std::is_integral<T>::value, int64, T>::type;

template <class T> Wide<T> Magnitude(T v)
{
    // Widening comes before the sign change because the lowest int has no positive counterpart:
    // -2147483648 becomes 2147483648 only in 64 bits.
    const Wide<T> w = Wide<T>(v);
    return w < Wide<T>(0) ? -w : w;
}

// |v| < eps: the int instance passes only 0.
template <class T> bool BelowEps(T v)
{
    return Magnitude(v) < Wide<T>(Eps<T>());
}

// The line parameter of p along a-b, ((p - a)·(b - a)) / |b - a|^2 (int: a whole number); false
// when |b - a|^2 is 0, for which the callers take a.
template <class T> bool LineParameter(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p, Vec3<T>& dir, T& t)
{
    // dir is written even when the result is false. With a = (0,0,0), b = (4,0,0) and p = (1,5,0)
    // the floating-point instances get den = 16 and t = 4 / 16 = 0.25.
    dir = b - a;
    const T den = dir.SquaredLength();
    if (den == T(0))
        return false;
    t = vecn::Quotient((p - a).DotProduct(dir), den);
    return true;
}

// a + dir * t in double, stored into T: the points of the ray tests (int: t truncated first).
template <class T> Vec3<T> RayPoint(const Vec3<T>& origin, const Vec3<T>& dir, double t)
{
    if constexpr (std::is_integral<T>::value) {
        // Only whole multiples of dir can be reached here: t = 2.7 gives origin + dir * 2.
        return origin + dir * math_detail::TruncSaturated<int>(t);
    } else {
        // Product and sum stay in double, so a float result is rounded once, when it is stored.
        Vec3<T> r;
        for (int i = 0; i < 3; ++i)
            r[i] = T(double(origin[i]) + double(dir[i]) * t);
        return r;
    }
}

// p * (1 - t) + q * t in double, stored into T (int: truncated toward zero).
template <class T> Vec3<T> Blend(const Vec3<T>& p, const Vec3<T>& q, double t)
{
    Vec3<T> r;
    for (int i = 0; i < 3; ++i)
        r[i] = vecn::FromDouble<T>(double(p[i]) * (1.0 - t) + double(q[i]) * t);
    return r;
}

} // namespace g3d_detail

// ---- Points ----

template <class T> T Geometry3D<T>::Distance(const Vec3<T>& a, const Vec3<T>& b)
{
    return (b - a).Length();
}

template <class T> T Geometry3D<T>::SquareDistance(const Vec3<T>& a, const Vec3<T>& b)
{
    return (b - a).SquaredLength();
}

template <class T> T Geometry3D<T>::ManDistance(const Vec3<T>& a, const Vec3<T>& b)
{
    using O = vec_detail::Ops<T>;
    Vec3<T> d = b - a;
    d.Abs();
    return O::Add(O::Add(d.x, d.y), d.z);
}

template <class T> bool Geometry3D<T>::CloseTo(const Vec3<T>& a, const Vec3<T>& b, T tol)
{
    // Comparing squares needs no root. It also keeps the int instance strict: an offset of (1,1,0)
    // fails a tolerance of 1 because 2 > 1, while its truncated length of 1 would pass.
    return SquareDistance(a, b) <= vec_detail::Ops<T>::Mul(tol, tol);
}

// ---- Lines and segments ----

template <class T> Vec3<T> Geometry3D<T>::SegmentPoint(const Vec3<T>& a, const Vec3<T>& b, double t)
{
    const Vec3<T> d = b - a;
    if constexpr (std::is_integral<T>::value) {
        // The fraction is applied to each component before truncating. A component of 10 with t =
        // 0.25 moves by 2, while RayPoint would truncate t itself to 0 and stay at a.
        Vec3<T> step;
        for (int i = 0; i < 3; ++i)
            step[i] = math_detail::TruncSaturated<int>(double(d[i]) * t);
        return a + step;
    } else {
        return g3d_detail::RayPoint(a, d, t);
    }
}

template <class T> Vec3<T> Geometry3D<T>::SegmentPoint(const Vec3<T>& a, const Vec3<T>& b, T num, T den)
{
    if (den == T(0))
        return a;
    // Multiplying before dividing keeps the fraction in the int instance: a span of 10 at 1/3
    // gives 10 / 3 = 3, while 1 / 3 taken first would already be 0. The price is that span times
    // num must fit in T.
    const Vec3<T> d = (b - a) * num;
    return a + Vec3<T>(vecn::Quotient(d.x, den), vecn::Quotient(d.y, den), vecn::Quotient(d.z, den));
}

template <class T> Vec3<T> Geometry3D<T>::SegmentPoint(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p)
{
    Vec3<T> dir;
    T t = T(0);
    // A parameter below 0 lies before a, so it ends at a just as the segment of zero length does.
    if (!g3d_detail::LineParameter(a, b, p, dir, t) || t < T(0))
        return a;
    if (t > T(1))
        return b;
    // Here t is within 0..1. The int instance has a whole t, so its result is one of the two ends.
    return a + dir * t;
}

template <class T> Vec3<T> Geometry3D<T>::LinePoint(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p)
{
    Vec3<T> dir;
    T t = T(0);
    if (!g3d_detail::LineParameter(a, b, p, dir, t))
        return a;
    // Unlike the three-vector SegmentPoint, t is not clamped, so the point may lie before a or
    // beyond b.
    return a + dir * t;
}

template <class T> int Geometry3D<T>::PointInSegmentEnv(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p)
{
    return math_detail::PointInSegmentBox<3>(a, b, p);
}

template <class T>
bool Geometry3D<T>::FastPointOnLine(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p, T tol)
{
    // The cross product's length is |b - a| times the distance of p from the line, so tol is not a
    // distance: a point 0.5 away from a line given by points 10 apart yields 5. In exchange there
    // is no root and no division.
    const Vec3<T> c = (b - a).CrossProduct(p - a);
    const auto limit = g3d_detail::Wide<T>(tol);
    return g3d_detail::Magnitude(c.x) <= limit && g3d_detail::Magnitude(c.y) <= limit &&
           g3d_detail::Magnitude(c.z) <= limit;
}

template <class T> T Geometry3D<T>::DistanceToLine(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p)
{
    // When a and b coincide LinePoint returns a, and this becomes the distance to a.
    return Distance(LinePoint(a, b, p), p);
}

template <class T> bool Geometry3D<T>::PointOnLine(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p, T tol)
{
    return DistanceToLine(a, b, p) <= tol;
}

template <class T> T Geometry3D<T>::DistanceToSegment(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p)
{
    return Distance(SegmentPoint(a, b, p), p);
}

template <class T>
bool Geometry3D<T>::PointOnSegment(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p, T tol)
{
    // The line test alone would accept points far beyond a or b; the box test rules those out.
    return DistanceToLine(a, b, p) <= tol && PointInSegmentEnv(a, b, p) != OutsideSegmentEnv;
}

// ---- Planes ----

template <class T> int Geometry3D<T>::PointPositionToPlane(const Plane<T>& plane, const Vec3<T>& p)
{
    // The sign is taken without a tolerance, so in the floating-point instances a point must
    // evaluate to exactly 0 to count as on the plane.
    const T s = plane.GetDistance(p);
    if (s < T(0))
        return BehindPlane;
    if (s > T(0))
        return InFrontOfPlane;
    return OnPlane;
}

namespace g3d_detail {

// The crossing of the line a-b with the plane at parameter t (int: a whole number); false when
// the line is parallel, leaving out alone.
template <class T> bool PlaneCrossing(const Plane<T>& plane, const Vec3<T>& a, const Vec3<T>& b, Vec3<T>& out, T& t)
{
    const Vec3<T> dir = b - a;
    const T den = plane.normal.DotProduct(dir);
    // This also rejects a line lying within the plane. den grows with the length of b - a, so a
    // very short segment can fall under the limit as well.
    if (BelowEps(den))
        return false;
    // With normal (0,0,1), a at distance 4 and b - a = (0,0,-8), den is -8 and t = -4 / -8 = 0.5.
    t = vecn::Quotient(vec_detail::Ops<T>::Neg(plane.GetDistance(a)), den);
    out = a + dir * t;
    return true;
}

} // namespace g3d_detail

template <class T>
bool Geometry3D<T>::PlaneIntersectLine(const Plane<T>& plane, const Vec3<T>& a, const Vec3<T>& b, Vec3<T>& out)
{
    T t = T(0);
    return g3d_detail::PlaneCrossing(plane, a, b, out, t);
}

template <class T>
bool Geometry3D<T>::PlaneIntersectSegment(const Plane<T>& plane, const Vec3<T>& a, const Vec3<T>& b, Vec3<T>& out)
{
    T t = T(0);
    // PlaneCrossing stores out before the range of t is tested, so after a false result out may
    // hold a crossing outside the segment.
    return g3d_detail::PlaneCrossing(plane, a, b, out, t) && t >= T(0) && t <= T(1);
}

// ---- Rays, spheres and boxes ----

template <class T>
bool Geometry3D<T>::RaySphereIntersection(const Vec3<T>& origin, const Vec3<T>& dir, const Vec3<T>& center,
                                          T radius, int& count, Vec3<T>* hits)
{
    count = 0;
    double oc[3];
    double A = 0, B = 0, C = 0;
    for (int i = 0; i < 3; ++i) {
        // Coordinates become double before the subtraction, so int input cannot wrap. dir need not
        // have unit length, since A carries its squared length into the roots.
        oc[i] = double(origin[i]) - double(center[i]);
        A += double(dir[i]) * double(dir[i]);
        B += oc[i] * double(dir[i]);
        C += oc[i] * oc[i];
    }
    // A zero direction (or a NaN) points nowhere.
    if (!(A > 0))
        return false;
    C -= double(radius) * double(radius);
    // B is half the usual linear coefficient, which cancels the factors 4 and 2 of the quadratic
    // formula. Origin (0,0,-5), dir (0,0,1), centre 0 and radius 3 give A = 1, B = -5, C = 16,
    // disc = 9 and roots 2 and 8.
    const double disc = B * B - C * A;
    double t[2];
    if (disc == 0) {
        t[0] = -B / A;
        if (!(t[0] >= 0))
            return false;
        count = 1;
    } else if (disc > 0) {
        const double s = std::sqrt(disc);
        const double inv = 1.0 / A;
        t[0] = (-B - s) * inv;
        t[1] = (s - B) * inv;
        // A is positive, so t[0] is the smaller root and the hits come out nearest first. An
        // origin on the sphere with dir pointing inward has t[0] = 0 and still reports both.
        if (t[0] >= 0) {
            count = 2;
        } else if (t[1] >= 0) {
            // The origin is inside: only the exit lies ahead.
            t[0] = t[1];
            count = 1;
        } else {
            return false;
        }
    } else {
        // disc < 0 or NaN: the line misses.
        return false;
    }
    // hits must have room for two points; only the first count entries are written.
    for (int k = 0; k < count; ++k)
        hits[k] = g3d_detail::RayPoint(origin, dir, t[k]);
    return true;
}

template <class T>
bool Geometry3D<T>::RayAABoxIntersection(const Vec3<T>& origin, const Vec3<T>& dir, const Vec3<T>& boxMin,
                                         const Vec3<T>& boxMax, Vec3<T>& hit, bool bFirstHit)
{
    // Resetting hit first means a miss never leaves the caller's old value in it.
    hit = Vec3<T>();
    if (boxMin < origin && origin < boxMax) {
        // Already inside: the ray's first point in the box is its origin.
        hit = origin;
        return true;
    }
    bool found = false;
    T best = T(0);
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            // A face counts only when the origin is strictly outside it and the ray heads for it.
            const bool minFace = side == 0;
            const T face = minFace ? boxMin[axis] : boxMax[axis];
            if (minFace ? !(origin[axis] < face && dir[axis] > T(0)) : !(origin[axis] > face && dir[axis] < T(0)))
                continue;
            // The test above has ruled out a zero dir[axis], so the divisor is never 0.
            const T t = vecn::Quotient(vec_detail::Ops<T>::Sub(face, origin[axis]), dir[axis]);
            if (!(t > T(0)))
                continue;
            const Vec3<T> p = origin + dir * t;
            bool onFace = true;
            // The face's own axis is skipped, because rounding in t could put p slightly off the
            // face and reject a real hit.
            for (int j = 0; j < 3; ++j)
                if (j != axis && (p[j] < boxMin[j] || p[j] > boxMax[j]))
                    onFace = false;
            // On equal t the earlier face is kept, in the order x, y, z with the minimum side
            // first. bFirstHit ends the search at the first accepted face in that order, without
            // comparing distances.
            if (!onFace || (found && !(t < best)))
                continue;
            hit = p;
            best = t;
            found = true;
            if (bFirstHit)
                return true;
        }
    }
    return found;
}

template <class T> bool Geometry3D<T>::TestSphereIntersection(const Vec3<T>& c1, T r1, const Vec3<T>& c2, T r2)
{
    using O = vec_detail::Ops<T>;
    const T r = O::Add(r1, r2);
    // Spheres that just touch count as intersecting.
    return O::Mul(r, r) >= SquareDistance(c1, c2);
}

// ---- Polygons and polylines ----

template <class T> bool Geometry3D<T>::PointInConvexPolygon(const Vec3<T>* pts, unsigned int n, const Vec3<T>& p)
{
    using W = g3d_detail::Wide<T>;
    if (n == 0)
        return false;
    // The angles under which p sees the edges add up to a full turn when p is inside and in the
    // polygon's plane; from the centre of a square they are four right angles. Outside or off the
    // plane the sum is smaller. acos is never negative, so the winding direction does not matter.
    double sum = 0;
    for (unsigned int i = 0; i < n; ++i) {
        const Vec3<T> u = pts[i] - p;
        const Vec3<T> v = pts[i + 1 == n ? 0 : i + 1] - p;
        const W lengths = W(u.Length()) * W(v.Length());
        // p practically coincides with a vertex, where the angle is undefined and the division
        // below would be by about zero.
        if (lengths <= W(g3d_detail::Eps<T>()))
            return true;
        // Rounding (and the int instance's truncated lengths) can push the cosine past 1, where
        // acos has no value.
        const double c = double(W(u.DotProduct(v)) / lengths);
        sum += std::acos(std::min(1.0, std::max(-1.0, c)));
    }
    return std::fabs(sum - 6.283185307179586) < 0.01;
}

template <class T> bool Geometry3D<T>::IsPolygonConvex(Vec3<T>* pts, unsigned int n, bool bXY)
{
    using O = vec_detail::Ops<T>;
    if (n == 0 || n == 1 || n == 3)
        return true;
    // The test works on a projection: x and y when bXY is set, otherwise x and z. The remaining
    // coordinate is ignored.
    const int second = bXY ? 1 : 2;
    const T eps = g3d_detail::Eps<T>();
    int sense = 0;
    // j runs to n so that the corner at point 0, between the last point and point 1, is tested
    // too. With two points the edges are opposite, no turn is found and the answer is true.
    for (unsigned int j = 1; j <= n; ++j) {
        const unsigned int k = j == n ? 0 : j;
        const Vec3<T>& prev = pts[k == 0 ? n - 1 : k - 1];
        const Vec3<T>& next = pts[k + 1 == n ? 0 : k + 1];
        const Vec3<T> e1 = pts[k] - prev;
        const Vec3<T> e2 = next - pts[k];
        // The sign of this cross product tells the turning direction. The square (0,0), (2,0),
        // (2,2), (0,2) gives 4 at every corner; one corner of the opposite sign makes the polygon
        // concave.
        const T c = O::Sub(O::Mul(e1.x, e2[second]), O::Mul(e1[second], e2.x));
        const int turn = c < -eps ? -1 : (c > eps ? 1 : 0);
        // Straight corners and repeated points neither set the sense nor contradict it.
        if (turn == 0)
            continue;
        if (sense == 0)
            sense = turn;
        else if (turn != sense)
            return false;
    }
    return true;
}

template <class T> void Geometry3D<T>::Generalize(Vec3<T>* pts, unsigned int& n, T tol)
{
    unsigned int i = 0;
    // Written as i + 2 < n because n - 2 would wrap for fewer than two points. The first and last
    // points are never removed.
    while (i + 2 < n) {
        if (DistanceToSegment(pts[i], pts[i + 2], pts[i + 1]) <= tol) {
            // The middle point is dropped and i stays, so the same start is tested against its new
            // neighbours. The destination begins before the source, which std::copy allows for
            // overlapping ranges.
            std::copy(pts + i + 2, pts + n, pts + i + 1);
            --n;
        } else {
            ++i;
        }
    }
}

// ---- Boxes and curves ----

template <class T>
T Geometry3D<T>::SqrDistanceToBox(Vec3<T> p, T minX, T maxX, T minY, T maxY, T minZ, T maxZ, Vec3<T>* nearest)
{
    using O = vec_detail::Ops<T>;
    const T lo[3] = {minX, minY, minZ};
    const T hi[3] = {maxX, maxY, maxZ};
    T sum = T(0);
    for (int i = 0; i < 3; ++i) {
        // The nearest box coordinate on this axis: with limits 0 and 10, p = 13 gives 10 and adds
        // 3 * 3 = 9, while p = 4 gives 4 and adds 0.
        const T bound = p[i] < lo[i] ? lo[i] : (p[i] > hi[i] ? hi[i] : p[i]);
        const T d = O::Sub(p[i], bound);
        sum = O::Add(sum, O::Mul(d, d));
        p[i] = bound;
    }
    // p was passed by value and now holds the clamped point; for a point inside the box that is
    // the point itself, at distance 0.
    if (nearest)
        *nearest = p;
    return sum;
}

template <class T>
T Geometry3D<T>::DistanceToBox(Vec3<T> p, T minX, T maxX, T minY, T maxY, T minZ, T maxZ, Vec3<T>* nearest)
{
    return vecn::Root(SqrDistanceToBox(p, minX, maxX, minY, maxY, minZ, maxZ, nearest));
}

template <class T> Vec3<T> Geometry3D<T>::BezierPoint(const Vec3<T>* pts, byte nPoints, double t)
{
    if (nPoints > 6)
        System::Assert(false, "nPoints <= 6", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__,
                       __LINE__);
    Vec3<T> level[6];
    const int kept = std::min(int(nPoints), 6);
    std::copy(pts, pts + kept, level);
    // Each level blends neighbours; points past the sixth equal it, so the sixth never changes.
    for (int count = int(nPoints) - 1; count > 0; --count)
        for (int i = 0; i < std::min(count, 5); ++i)
            level[i] = g3d_detail::Blend(level[i], level[i + 1], t);
    // One point remains after the last level: values 0, 4, 8 at t = 0.5 become 2, 6 and then 4.
    // The int instance truncates at every level.
    return level[0];
}

template <class T> Vec3<T> Geometry3D<T>::CubicBezierPoint(const Vec3<T>* pts, double t)
{
    const double s = 1.0 - t;
    // The weights sum to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125. pts must hold four
    // points. Conversion to T happens once at the end, so truncation does not build up as it does
    // in BezierPoint.
    const double w[4] = {s * s * s, 3 * s * s * t, 3 * s * t * t, t * t * t};
    Vec3<T> r;
    for (int i = 0; i < 3; ++i) {
        double c = 0;
        for (int k = 0; k < 4; ++k)
            c += w[k] * double(pts[k][i]);
        r[i] = vecn::FromDouble<T>(c);
    }
    return r;
}

// A further element type needs its own Eps specialization as well as a line here, since the
// general Eps has no definition.
template class Geometry3D<int>;
template class Geometry3D<float>;
template class Geometry3D<double>;

} // namespace pz
