// The projection builders of pz::Mat4<T>: orthographic boxes and perspective frustums in OpenGL's
// conventions, for int, float and double.
#include <Platform/Math/Matrices/Matrix4.h>

#include "MatrixKernels.h"

#include <cmath>

namespace pz {

namespace {

// Pi / 180, since fovy and the four angles of SetAsymmetricPerspective come in degrees.
constexpr double kFrustumRadPerDeg = 0.017453292519943295;

} // namespace

// Callers pass the entries for column vectors, whatever the flag; InLayout gets the flag only
// after the matrix is complete.
template <class T>
Mat4<T>& Mat4<T>::SetFrustum(T p00, T p02, T p11, T p12, T p22, T p23, bool bTransposed)
{
    // The last row makes w = -z, so the divide by w shrinks things with distance. p02 and p12
    // multiply z and so turn into constant offsets after that divide.
    Set(p00, 0, p02, 0, 0, p11, p12, 0, 0, 0, p22, p23, 0, 0, T(-1), 0);
    return InLayout(bTransposed);
}

// Maps the box onto -1..1 on each axis, the view looking down -z. With left 0 and right 800 the x
// row is 0.0025 and -1, so 0 goes to -1 and 800 to 1. In int 2 / 800 truncates to 0, and an empty
// extent gives 0 entries.
template <class T>
Mat4<T>& Mat4<T>::SetOrtographic(T left, T right, T bottom, T top, T near, T far, bool bTransposed)
{
    using matn::Divide;
    const T width = O::Sub(right, left), height = O::Sub(top, bottom), depth = O::Sub(far, near);
    Set(Divide(T(2), width), 0, 0, Divide(O::Neg(O::Add(right, left)), width), //
        0, Divide(T(2), height), 0, Divide(O::Neg(O::Add(top, bottom)), height), //
        0, 0, Divide(T(-2), depth), Divide(O::Neg(O::Add(far, near)), depth),   //
        0, 0, 0, 1);
    return InLayout(bTransposed);
}

// Depth runs from -1 at z = -near to 1 at z = -far. With near 1 and far 3 the third row holds -2
// and -3: z = -1 gives -1 over w = 1, and z = -3 gives 3 over w = 3.
template <class T>
Mat4<T>& Mat4<T>::SetPerspective(T left, T right, T bottom, T top, T near, T far, bool bTransposed)
{
    using matn::Divide;
    const T width = O::Sub(right, left), height = O::Sub(top, bottom), depth = O::Sub(far, near);
    const T twoNear = O::Mul(T(2), near);
    return SetFrustum(Divide(twoNear, width), Divide(O::Add(right, left), width), //
                      Divide(twoNear, height), Divide(O::Add(top, bottom), height),
                      Divide(O::Neg(O::Add(far, near)), depth), Divide(O::Neg(O::Mul(O::Mul(T(2), far), near)), depth),
                      bTransposed);
}

// The limit of SetPerspective as far grows without bound: -(far + near) / depth tends to -1 and -2
// far near / depth to -2 near.
template <class T>
Mat4<T>& Mat4<T>::SetInfinitePerspective(T left, T right, T bottom, T top, T near, bool bTransposed)
{
    using matn::Divide;
    using matn::DivideInDouble;
    const T width = O::Sub(right, left), height = O::Sub(top, bottom);
    // Doubled in double, so that for int a large near does not leave the range before the
    // division.
    const double twoNear = 2.0 * double(near);
    return SetFrustum(DivideInDouble(twoNear, width), Divide(O::Add(right, left), width), //
                      DivideInDouble(twoNear, height), Divide(O::Add(top, bottom), height), T(-1),
                      O::Neg(O::Mul(T(2), near)), bTransposed);
}

// fovy is the full vertical angle, hence the half before the tangent; the frustum is symmetric
// about the axis.
template <class T> Mat4<T>& Mat4<T>::SetPerspective(T fovy, T aspect, T near, T far, bool bTransposed)
{
    using vecn::FromDouble;
    const double top = std::tan(double(fovy) * 0.5 * kFrustumRadPerDeg) * double(near);
    const T t = FromDouble<T>(top);
    // Scaled from the unrounded top, not from t, so that aspect is applied before the value is
    // stored into T.
    const T r = FromDouble<T>(double(aspect) * top);
    return SetPerspective(O::Neg(r), r, O::Neg(t), t, near, far, bTransposed);
}

// Each angle is measured outwards from the view axis, and left and down are negated below: a
// symmetric view passes four equal positive angles, not signed ones.
template <class T>
Mat4<T>& Mat4<T>::SetAsymmetricPerspective(T up, T down, T left, T right, T near, T far, bool bTransposed)
{
    using vecn::FromDouble;
    const double n = double(near);
    auto bound = [n](T angle) { return FromDouble<T>(n * std::tan(double(angle) * kFrustumRadPerDeg)); };
    return SetPerspective(O::Neg(bound(left)), bound(right), O::Neg(bound(down)), bound(up), near, far, bTransposed);
}

// The class instantiation in Matrix4.cpp cannot cover members defined here, so each public builder
// needs its own line; SetFrustum is instantiated implicitly by its callers above.
#define PZ_MAT4_PROJECTIONS(T)                                                                     \
    template Mat4<T>& Mat4<T>::SetOrtographic(T, T, T, T, T, T, bool);                             \
    template Mat4<T>& Mat4<T>::SetPerspective(T, T, T, T, T, T, bool);                             \
    template Mat4<T>& Mat4<T>::SetInfinitePerspective(T, T, T, T, T, bool);                        \
    template Mat4<T>& Mat4<T>::SetPerspective(T, T, T, T, bool);                                   \
    template Mat4<T>& Mat4<T>::SetAsymmetricPerspective(T, T, T, T, T, T, bool);
PZ_MAT4_PROJECTIONS(int)
PZ_MAT4_PROJECTIONS(float)
PZ_MAT4_PROJECTIONS(double)
#undef PZ_MAT4_PROJECTIONS

} // namespace pz
