#pragma once
// pz::Plane<T>: the plane normal·p + d = 0 over int, float and double, as the camera's frustum and
// the 3D geometry use it. The normal has unit length only after the three-point construction or
// Normalize; otherwise GetDistance is the distance scaled by the normal's length.
#include <Platform/Math/Vectors/Vector4.h>

namespace pz {

template <class T> class Plane {
    using O = vec_detail::Ops<T>;

public:
    Vec3<T> normal;
    T d;

    // Normal (0, 0, 0), d = 0.
    Plane() : normal(), d() {}
    Plane(const Plane& o) = default;
    Plane& operator=(const Plane& o) = default;
    Plane(const Vec3<T>& n, T d_) : normal(n), d(d_) {}
    // The plane through point with the given normal, kept at its length.
    Plane(const Vec3<T>& n, const Vec3<T>& point) : normal(n), d(O::Neg(n.DotProduct(point))) {}
    // Through three points, counter-clockwise seen from the side the normal points to.
    Plane(const Vec3<T>& p0, const Vec3<T>& p1, const Vec3<T>& p2) : Plane() { Set(p0, p1, p2); }
    // Normal (v.x, v.y, v.z), d = v.w.
    Plane(const Vec4<T>& v) : normal(v.x, v.y, v.z), d(v.w) {}

    // normal = the unit (p1 - p0) x (p2 - p0), d = -normal·p0; collinear points give the zero plane.
    void Set(const Vec3<T>& p0, const Vec3<T>& p1, const Vec3<T>& p2);
    void Set(T a, T b, T c, T d_)
    {
        normal.Set(a, b, c);
        d = d_;
    }
    // normal·p + d: the signed distance when the normal has unit length.
    T GetDistance(const Vec3<T>& p) const { return O::Add(normal.DotProduct(p), d); }
    // Divides normal and d by the normal's length (int: the truncated root, integer divisions); a
    // zero normal changes nothing.
    void Normalize();
};

extern template class Plane<int>;
extern template class Plane<float>;
extern template class Plane<double>;

} // namespace pz
