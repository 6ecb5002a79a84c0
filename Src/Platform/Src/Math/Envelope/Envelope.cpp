// Members of pz::Envelope<T> that do arithmetic (midpoints, measures, handles, cuts, growth) and the
// six instances.
#include <Platform/IO/Log.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Utils/System.h>

#include "../MathKinds.h"

#include <cmath>
#include <type_traits>

namespace pz {

namespace {

using namespace math_detail;

// Sums, differences, halves and steps in the arithmetic of each instance.
// The type an instance forms its sums, differences and comparisons in: short works in int (no wrap,
// cut to 16 bits only when stored), the others in T.
template <class T> using Wide = std::conditional_t<kIsShort<T>, int, T>;

// a + b and a - b in Wide<T>; int and long wrap instead of overflowing.
template <class T> Wide<T> Add(Wide<T> a, Wide<T> b)
{
    if constexpr (kIsShort<T>)
        return a + b;
    else
        return vec_detail::Ops<T>::Add(a, b);
}

template <class T> Wide<T> Sub(Wide<T> a, Wide<T> b)
{
    if constexpr (kIsShort<T>)
        return a - b;
    else
        return vec_detail::Ops<T>::Sub(a, b);
}

// Two's complement for the integers and Fixed (the most negative value stays itself); the sign bit
// cleared for float and double.
template <class T> Wide<T> Abs(Wide<T> a)
{
    if constexpr (kIsFloat<T>)
        return std::fabs(a);
    else if constexpr (std::is_same<T, Fix>::value)
        return a.Abs();
    else if constexpr (kIsShort<T>)
        return a < 0 ? -a : a;
    else
        return a < T(0) ? vec_detail::Ops<T>::Neg(a) : a;
}

// |a - b| held in T.
template <class T> T Dist(T a, T b)
{
    return T(Abs<T>(Sub<T>(a, b)));
}

// half(a + b): the integers truncate toward zero, Fixed halves the raw sum, float and double take 0.5.
template <class T> T Mid(T a, T b)
{
    const Wide<T> s = Add<T>(a, b);
    if constexpr (kIsFloat<T>)
        return s * T(0.5);
    else if constexpr (std::is_same<T, Fix>::value)
        return s.Half();
    else
        return T(s / 2);
}

// |b - a| / k for an outline step (k >= 2): a truncating integer division on the integers and on the
// raw value of Fixed, a floating division for float and double.
template <class T> T Step(T a, T b, int64 k)
{
    const Wide<T> d = Abs<T>(Sub<T>(b, a));
    if constexpr (kIsFloat<T>)
        return d / T(k);
    else if constexpr (std::is_same<T, Fix>::value)
        return Fix::FromRaw(int(int64(d.Raw()) / k));
    else
        return T(int64(d) / k);
}

template <class T> T Smaller(T a, T b)
{
    return b < a ? b : a;
}

template <class T> T Larger(T a, T b)
{
    return b > a ? b : a;
}

// The area of a remainder as SetSubtraction compares it: the product of Area() formed wide enough
// that it cannot wrap (the differences stay as Area() forms them), so the order is Area()'s wherever
// Area() is exact and stays right for the large envelopes where Area() wraps.
template <class T> auto ComparableArea(const Envelope<T>& e)
{
    if constexpr (std::is_same<T, int>::value || kIsShort<T>) {
        return int64(Sub<T>(e.right, e.left)) * int64(Sub<T>(e.bottom, e.top));
    } else if constexpr (std::is_same<T, long>::value) {
        __extension__ using int128 = __int128;
        return int128(Sub<T>(e.right, e.left)) * int128(Sub<T>(e.bottom, e.top));
    } else if constexpr (std::is_same<T, Fix>::value) {
        // The fixed-point product without its final cut to 32 bits.
        return (int64(Sub<T>(e.right, e.left).Raw()) * Sub<T>(e.bottom, e.top).Raw()) >> Fix::kFracBits;
    } else {
        return e.Area();
    }
}

} // namespace

// ---- Points and edges ----

template <class T> Vec2<T> Envelope<T>::MinYBar() const
{
    return Vec2<T>(Mid(left, right), top);
}

template <class T> Vec2<T> Envelope<T>::MaxYBar() const
{
    return Vec2<T>(Mid(left, right), bottom);
}

template <class T> Vec2<T> Envelope<T>::MinXBar() const
{
    return Vec2<T>(left, Mid(top, bottom));
}

template <class T> Vec2<T> Envelope<T>::MaxXBar() const
{
    return Vec2<T>(right, Mid(top, bottom));
}

template <class T> Vec2<T> Envelope<T>::Center() const
{
    return Vec2<T>(Mid(left, right), Mid(top, bottom));
}

template <class T> Vec2<T> Envelope<T>::Corner(int i) const
{
    switch (i) {
    case 0:
        return TopLeft();
    case 1:
        return BottomLeft();
    case 2:
        return BottomRight();
    case 3:
        return TopRight();
    default:
        return Vec2<T>();
    }
}

template <class T> Vec2<T> Envelope<T>::Position(PPosition p) const
{
    switch (p) {
    case PosTopLeft:
    case PosBottomLeft:
    case PosBottomRight:
    case PosTopRight:
        return Corner(int(p));
    case PosLeft:
        return MinXBar();
    case PosBottom:
        return MaxYBar();
    case PosRight:
        return MaxXBar();
    case PosTop:
        return MinYBar();
    case PosCenter:
        return Center();
    default:
        return Vec2<T>();
    }
}

// ---- Handles ----

template <class T> typename Envelope<T>::PPosition Envelope<T>::PositionRef(const Vec2<T>& p, T tol) const
{
    const T dl = Dist(p.x, left);
    const T dr = Dist(p.x, right);
    const T dt = Dist(p.y, top);
    const T db = Dist(p.y, bottom);
    const T dmx = Dist(p.x, Mid(left, right));
    const T dmy = Dist(p.y, Mid(top, bottom));
    // A distance equal to tol still grabs.
    const auto near = [tol](T a, T b) { return tol >= Larger(a, b); };
    if (near(dl, dt))
        return PosTopLeft;
    if (near(dl, db))
        return PosBottomLeft;
    if (near(dr, db))
        return PosBottomRight;
    if (near(dr, dt))
        return PosTopRight;
    if (near(dl, dmy))
        return PosLeft;
    if (near(dr, dmy))
        return PosRight;
    if (near(db, dmx))
        return PosBottom;
    if (near(dt, dmx))
        return PosTop;
    return PointInEnvelope(p, tol) ? PosInside : PosOutside;
}

template <class T> typename Envelope<T>::PPosition Envelope<T>::GetOppositePosition(PPosition p)
{
    switch (p) {
    case PosTopLeft:
        return PosBottomRight;
    case PosBottomRight:
        return PosTopLeft;
    case PosBottomLeft:
        return PosTopRight;
    case PosTopRight:
        return PosBottomLeft;
    case PosLeft:
        return PosRight;
    case PosRight:
        return PosLeft;
    case PosBottom:
        return PosTop;
    case PosTop:
        return PosBottom;
    case PosInside:
        return PosOutside;
    case PosOutside:
        return PosInside;
    case PosCenter:
        // The centre has no handle across.
        System::Assert(false, "false", ConvertFuncName(__PRETTY_FUNCTION__, __FUNCTION__), __FILE__, __LINE__);
        return PosOutside;
    default:
        return PosOutside;
    }
}

template <class T> typename Envelope<T>::PPosition Envelope<T>::PositionRefEx(const Vec2<T>& p, T tol) const
{
    const PPosition r = PositionRef(p, tol);
    if (r == PosInside && Center().Distance(p) < tol)
        return PosCenter;
    return r;
}

// ---- Outline ----

template <class T> void Envelope<T>::Polygon(Vec2<T>* out, TInnerEdgePoints n) const
{
    // The caller sized out for 4n + 5 points; a negative count leaves nothing sound to write.
    if (int(n) < 0)
        return;
    const int64 k = int64(n) + 1;
    out[0] = TopLeft();
    out[k] = TopRight();
    out[2 * k] = BottomRight();
    out[3 * k] = BottomLeft();
    out[4 * k] = out[0];
    if (k == 1)
        return;
    // Each inner point is the previous one moved by the truncated step, so the last gap before a
    // corner takes up what the truncation lost.
    const T sx = Step(left, right, k);
    const T sy = Step(top, bottom, k);
    for (int64 i = 1; i < k; ++i) {
        out[i] = Vec2<T>(O::Add(out[i - 1].x, sx), top);
        out[k + i] = Vec2<T>(right, O::Add(out[k + i - 1].y, sy));
        out[2 * k + i] = Vec2<T>(O::Sub(out[2 * k + i - 1].x, sx), bottom);
        out[3 * k + i] = Vec2<T>(left, O::Sub(out[3 * k + i - 1].y, sy));
    }
}

// ---- Measures ----

template <class T> T Envelope<T>::Width() const
{
    return Dist(right, left);
}

template <class T> T Envelope<T>::Height() const
{
    return Dist(bottom, top);
}

template <class T> Size<T> Envelope<T>::GetSize() const
{
    return Size<T>(Width(), Height());
}

template <class T> T Envelope<T>::Area() const
{
    return O::Mul(O::Sub(right, left), O::Sub(bottom, top));
}

template <class T> T Envelope<T>::DistanceFrom(const Vec2<T>& p) const
{
    const auto axis = [](T v, T lo, T hi) {
        const T min = Smaller(lo, hi);
        const T max = Larger(lo, hi);
        if (v > max)
            return T(Sub<T>(v, max));
        if (v < min)
            return T(Sub<T>(min, v));
        return T(0);
    };
    return Larger(axis(p.x, left, right), axis(p.y, top, bottom));
}

// ---- Tests ----

template <class T> bool Envelope<T>::PointInEnvelope(const Vec2<T>& p, T m) const
{
    return PointInEnvelope(p, Vec2<T>(m, m));
}

template <class T> bool Envelope<T>::PointInEnvelope(const Vec2<T>& p, const Vec2<T>& m) const
{
    const Wide<T> x = p.x;
    const Wide<T> y = p.y;
    return Sub<T>(left, m.x) <= x && x < Add<T>(right, m.x) && Sub<T>(top, m.y) <= y &&
           y < Add<T>(bottom, m.y);
}

template <class T> bool Envelope<T>::IsEmpty() const
{
    return Width() == T(0) || Height() == T(0);
}

template <class T> bool Envelope<T>::TooLittle(T w, T h) const
{
    return Sub<T>(right, left) <= Wide<T>(w) && Sub<T>(bottom, top) <= Wide<T>(h);
}

// ---- Union, intersection and subtraction ----

template <class T> bool Envelope<T>::SetIntersection(const Envelope& e)
{
    if (!Intersect(e)) {
        SetEmpty();
        return false;
    }
    Set(Larger(left, e.left), Larger(top, e.top), Smaller(right, e.right), Smaller(bottom, e.bottom), false);
    return true;
}

template <class T> void Envelope<T>::SetSubtraction(const Envelope& e, bool horizontal)
{
    T& lo = horizontal ? left : top;
    T& hi = horizontal ? right : bottom;
    const T elo = horizontal ? e.left : e.top;
    const T ehi = horizontal ? e.right : e.bottom;
    if (lo >= elo)
        lo = Smaller(hi, ehi);
    else if (ehi > hi || Sub<T>(elo, lo) >= Sub<T>(hi, ehi))
        hi = elo;
    else
        lo = ehi;
}

template <class T> void Envelope<T>::SetSubtraction(const Envelope& e)
{
    if (!Intersect(e))
        return;
    if (e.Contain(*this)) {
        SetEmpty();
        return;
    }
    Envelope h(*this);
    Envelope v(*this);
    h.SetSubtraction(e, true);
    v.SetSubtraction(e, false);
    // Compared without the wrap of Area(), which engine envelopes wider than 46,340 units pass.
    *this = ComparableArea(v) < ComparableArea(h) ? h : v;
}

// ---- Growth ----

template <class T> void Envelope<T>::Compute(const Vec2<T>* pts, unsigned int n)
{
    if (n == 0) {
        SetEmpty();
        return;
    }
    Set(pts[0].x, pts[0].y, pts[0].x, pts[0].y, false);
    for (unsigned int i = 1; i < n; ++i)
        Grow(pts[i].x, pts[i].y);
}

template <class T> void Envelope<T>::Extend(const Vec2<T>* pts, unsigned int n)
{
    if (n == 0)
        return;
    if (IsNull()) {
        Compute(pts, n);
        return;
    }
    for (unsigned int i = 0; i < n; ++i)
        Grow(pts[i].x, pts[i].y);
}

// ---- Moves and margins ----

template <class T> void Envelope<T>::Inflate(T dx, T dy)
{
    Inflate(Envelope(dx, dy, dx, dy, false));
}

template <class T> void Envelope<T>::Deflate(T dx, T dy)
{
    Deflate(Envelope(dx, dy, dx, dy, false));
}

template <class T> void Envelope<T>::Inflate(const Envelope& e)
{
    Set(O::Sub(left, e.left), O::Sub(top, e.top), O::Add(right, e.right), O::Add(bottom, e.bottom), false);
}

template <class T> void Envelope<T>::Deflate(const Envelope& e)
{
    Set(O::Add(left, e.left), O::Add(top, e.top), O::Sub(right, e.right), O::Sub(bottom, e.bottom), false);
}

template <class T> void Envelope<T>::Translate(T dx, T dy)
{
    Set(O::Add(left, dx), O::Add(top, dy), O::Add(right, dx), O::Add(bottom, dy), false);
}

template <class T> void Envelope<T>::MoveTo(T x, T y)
{
    HMoveTo(x);
    VMoveTo(y);
}

template <class T> void Envelope<T>::HMoveTo(T x)
{
    const T w = Width();
    left = x;
    right = O::Add(x, w);
}

template <class T> void Envelope<T>::VMoveTo(T y)
{
    const T h = Height();
    top = y;
    bottom = O::Add(y, h);
}

template <class T> void Envelope<T>::ArrangePointInsideEnvelope(Vec2<T>& p) const
{
    p.x = Larger(Smaller(p.x, right), left);
    p.y = Larger(Smaller(p.y, bottom), top);
}

template <class T> void Envelope<T>::ArrangeEnvelopeInsideEnvelope(Envelope& e) const
{
    e.left = Larger(left, Smaller(right, e.left));
    e.right = Larger(left, Smaller(right, e.right));
    e.top = Larger(top, Smaller(bottom, e.top));
    e.bottom = Larger(top, Smaller(bottom, e.bottom));
}

// ---- Arithmetic ----

template <class T> Envelope<T>& Envelope<T>::operator+=(const Envelope& e)
{
    Set(O::Add(left, e.left), O::Add(top, e.top), O::Add(right, e.right), O::Add(bottom, e.bottom), false);
    return *this;
}

template <class T> Envelope<T>& Envelope<T>::operator-=(const Envelope& e)
{
    Set(O::Sub(left, e.left), O::Sub(top, e.top), O::Sub(right, e.right), O::Sub(bottom, e.bottom), false);
    return *this;
}

template <class T> Envelope<T>& Envelope<T>::operator+=(const Vec2<T>& v)
{
    Translate(v.x, v.y);
    return *this;
}

template <class T> Envelope<T>& Envelope<T>::operator+=(const Size<T>& s)
{
    Translate(s.width, s.height);
    return *this;
}

template <class T> Envelope<T>& Envelope<T>::operator-=(const Vec2<T>& v)
{
    Translate(O::Neg(v.x), O::Neg(v.y));
    return *this;
}

template <class T> Envelope<T>& Envelope<T>::operator-=(const Size<T>& s)
{
    Translate(O::Neg(s.width), O::Neg(s.height));
    return *this;
}

template class Envelope<int>;
template class Envelope<short>;
template class Envelope<long>;
template class Envelope<float>;
template class Envelope<double>;
template class Envelope<Fixed<int, 16>>;

} // namespace pz
