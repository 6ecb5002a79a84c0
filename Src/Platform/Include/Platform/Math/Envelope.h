#pragma once
// pz::Envelope<T>: the axis-aligned rectangle (left, top, right, bottom) over int, short, long, float,
// double and Fixed<int,16>: bounding boxes, unions, intersections, point tests and handle positions.
// There is no empty flag: the all-zero envelope is the empty start of an accumulation. Point tests are
// half-open (the left and top edges inside), rectangle tests closed. Nothing keeps an envelope
// normalised; in engine coordinates `top` holds the southern bound.
#include <Platform/Math/Vectors/Vector2.h>

#include <initializer_list>

namespace pz {

// A plain width and height; an envelope takes it as an offset.
template <class T> struct Size {
    T width;
    T height;

    Size() : width(), height() {}
    Size(T w, T h) : width(w), height(h) {}
};

template <class T> class Envelope {
    using O = vec_detail::Ops<T>;

public:
    // Handles of PositionRef and the points of Position; the values are fixed.
    enum PPosition : int {
        PosTopLeft = 0,
        PosBottomLeft = 1,
        PosBottomRight = 2,
        PosTopRight = 3,
        PosLeft = 4,
        PosBottom = 5,
        PosRight = 6,
        PosTop = 7,
        PosCenter = 8,
        PosInside = 9,
        PosOutside = 10,
    };
    // The number of extra points Polygon places on each edge; any count converts to it.
    enum TInnerEdgePoints : int {
        NoInnerEdgePoints = 0,
        OneInnerEdgePoint = 1,
        TwoInnerEdgePoints = 2,
        ThreeInnerEdgePoints = 3,
    };

    T left;
    T top;
    T right;
    T bottom;

    // ---- Construction and setting ----

    Envelope() : left(), top(), right(), bottom() {}
    explicit Envelope(T v) : left(v), top(v), right(v), bottom(v) {}
    Envelope(T l, T t, T r, T b, bool normalize) { Set(l, t, r, b, normalize); }
    // The rectangle of two corners, always normalised.
    Envelope(const Vec2<T>& a, const Vec2<T>& b) : left(a.x), top(a.y), right(b.x), bottom(b.y) { Normalize(); }
    // Centre and half extents; a negative extent gives a flipped envelope.
    Envelope(const Vec2<T>& c, T dx, T dy) { Set(c, dx, dy); }
    // The bounding box of n points (null for none).
    Envelope(const Vec2<T>* pts, unsigned int n) : Envelope() { Compute(pts, n); }
    Envelope(std::initializer_list<Vec2<T>> list) : Envelope(list.begin(), unsigned(list.size())) {}

    void SetEmpty() { *this = Envelope(); }
    void Invalidate() { SetEmpty(); }
    void Reset() { SetEmpty(); }
    void Set(T l, T t, T r, T b, bool normalize)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
        if (normalize)
            Normalize();
    }
    // (a.x, a.y, b.x, b.y) as given, not normalised.
    void Set(const Vec2<T>& a, const Vec2<T>& b) { Set(a.x, a.y, b.x, b.y, false); }
    void Set(const Vec2<T>& c, T dx, T dy)
    {
        Set(O::Sub(c.x, dx), O::Sub(c.y, dy), O::Add(c.x, dx), O::Add(c.y, dy), false);
    }
    void FromPoint(const Vec2<T>& c, T dx, T dy) { Set(c, dx, dy); }
    // Swaps left and right when right < left, then top and bottom when bottom < top.
    void Normalize()
    {
        if (right < left)
            HFlip();
        if (bottom < top)
            VFlip();
    }

    // ---- Comparison and arithmetic (nothing here normalises) ----

    bool operator==(const Envelope& e) const
    {
        return left == e.left && top == e.top && right == e.right && bottom == e.bottom;
    }
    bool operator!=(const Envelope& e) const { return !(*this == e); }
    Envelope operator+(const Envelope& e) const { return Envelope(*this) += e; }
    Envelope operator-(const Envelope& e) const { return Envelope(*this) -= e; }
    Envelope operator+(const Vec2<T>& v) const { return Envelope(*this) += v; }
    Envelope operator+(const Size<T>& s) const { return Envelope(*this) += s; }
    Envelope operator-(const Vec2<T>& v) const { return Envelope(*this) -= v; }
    Envelope operator-(const Size<T>& s) const { return Envelope(*this) -= s; }
    Envelope& operator+=(const Envelope& e);
    Envelope& operator-=(const Envelope& e);
    Envelope& operator+=(const Vec2<T>& v);
    Envelope& operator+=(const Size<T>& s);
    Envelope& operator-=(const Vec2<T>& v);
    Envelope& operator-=(const Size<T>& s);

    // ---- Points and edges ----

    Vec2<T> TopLeft() const { return Vec2<T>(left, top); }
    Vec2<T> MinYMinX() const { return TopLeft(); }
    Vec2<T> BottomLeft() const { return Vec2<T>(left, bottom); }
    Vec2<T> MaxYMinX() const { return BottomLeft(); }
    Vec2<T> TopRight() const { return Vec2<T>(right, top); }
    Vec2<T> MinYMaxX() const { return TopRight(); }
    Vec2<T> BottomRight() const { return Vec2<T>(right, bottom); }
    Vec2<T> MaxYMaxX() const { return BottomRight(); }
    // Edge midpoints and the centre; the integer instances truncate the half toward zero.
    Vec2<T> MinYBar() const;
    Vec2<T> MaxYBar() const;
    Vec2<T> MinXBar() const;
    Vec2<T> MaxXBar() const;
    Vec2<T> Center() const;
    // 0 top-left, 1 bottom-left, 2 bottom-right, 3 top-right; (0, 0) for any other index.
    Vec2<T> Corner(int i) const;
    // The point of a handle; (0, 0) for PosInside, PosOutside and values outside the enumeration.
    Vec2<T> Position(PPosition p) const;
    // Two points each: out[0] and out[1].
    void Left(Vec2<T>* out) const { Segment(out, TopLeft(), BottomLeft()); }
    // The edge on `bottom`, from left to right.
    void Top(Vec2<T>* out) const { Segment(out, BottomLeft(), BottomRight()); }
    void Right(Vec2<T>* out) const { Segment(out, TopRight(), BottomRight()); }
    // The edge on `top`, from left to right.
    void Bottom(Vec2<T>* out) const { Segment(out, TopLeft(), TopRight()); }
    // (left, bottom) and (right, top).
    void LeftDiagonal(Vec2<T>* out) const { Segment(out, BottomLeft(), TopRight()); }
    // (left, top) and (right, bottom).
    void RightDiagonal(Vec2<T>* out) const { Segment(out, TopLeft(), BottomRight()); }
    // The closed outline, top-left, top-right, bottom-right, bottom-left and top-left again, with n
    // points between corners: 4n + 5 points into out. A negative n writes nothing.
    void Polygon(Vec2<T>* out, TInnerEdgePoints n) const;

    // ---- Measures ----

    T Width() const;
    T Height() const;
    Size<T> GetSize() const;
    // (right - left) * (bottom - top) in T, signed: it wraps when the product leaves T.
    T Area() const;
    // The Chebyshev distance from p to the rectangle (0 inside and on the edges), also when flipped.
    T DistanceFrom(const Vec2<T>& p) const;

    // ---- Tests ----

    // left <= x < right and top <= y < bottom.
    bool PointInEnvelope(const Vec2<T>& p) const { return PointInEnvelope(p.x, p.y); }
    bool PointInEnvelope(T x, T y) const { return left <= x && x < right && top <= y && y < bottom; }
    // The half-open test on the rectangle grown by m on every side (short: the bounds in int).
    bool PointInEnvelope(const Vec2<T>& p, T m) const;
    bool PointInEnvelope(const Vec2<T>& p, const Vec2<T>& m) const;
    // Closed: touching edges or corners intersect.
    bool Intersect(const Envelope& e) const
    {
        return right >= e.left && e.right >= left && bottom >= e.top && e.bottom >= top;
    }
    bool Contain(const Envelope& e) const
    {
        return left <= e.left && e.right <= right && top <= e.top && e.bottom <= bottom;
    }
    // No common interior: touching rectangles are outside each other.
    bool Outside(const Envelope& e) const
    {
        return left >= e.right || top >= e.bottom || right <= e.left || bottom <= e.top;
    }
    bool IsFlipped() const { return IsHFlipped() || IsVFlipped(); }
    bool IsHFlipped() const { return right < left; }
    bool IsVFlipped() const { return bottom < top; }
    bool IsNull() const { return left == T(0) && top == T(0) && right == T(0) && bottom == T(0); }
    bool IsValid() const { return !IsNull(); }
    // Zero width or zero height, wherever it lies.
    bool IsEmpty() const;
    bool IsPoint() const { return left == right && top == bottom; }
    bool IsLine() const { return (left == right) != (top == bottom); }
    // right - left <= w and bottom - top <= h, with the signed differences.
    bool TooLittle(T w, T h) const;
    // The handle p grabs within tol per axis: corners first, then the left and right midpoints,
    // then the bottom and top ones; otherwise PosInside or PosOutside.
    PPosition PositionRef(const Vec2<T>& p, T tol) const;
    // PositionRef that gives PosCenter for an inside point closer than tol to the centre.
    PPosition PositionRefEx(const Vec2<T>& p, T tol) const;
    // The handle across; PosCenter has none (asserts, then PosOutside), nor have values above 10.
    static PPosition GetOppositePosition(PPosition p);

    // ---- Modification ----

    // Grows to hold e too; a null envelope becomes e (a null e counts as the point (0, 0)).
    void SetUnion(const Envelope& e)
    {
        if (IsNull()) {
            *this = e;
            return;
        }
        left = e.left < left ? e.left : left;
        top = e.top < top ? e.top : top;
        right = e.right > right ? e.right : right;
        bottom = e.bottom > bottom ? e.bottom : bottom;
    }
    // The common part and true; when apart, the null envelope and false.
    bool SetIntersection(const Envelope& e);
    // Cuts e out and keeps the larger of the two single-axis remainders (null when e covers it all).
    void SetSubtraction(const Envelope& e);
    // Cuts e out along x (horizontal) or y only, keeping the wider part; ties keep the left (top) part.
    void SetSubtraction(const Envelope& e, bool horizontal);
    // The bounding box of n points; null for none.
    void Compute(const Vec2<T>* pts, unsigned int n);
    // Grows over n points; a null envelope starts from the first.
    void Extend(const Vec2<T>* pts, unsigned int n);
    // Grows over one point; a null envelope becomes that point.
    void Compute(const Vec2<T>& p) { Compute(p.x, p.y); }
    void Compute(T x, T y)
    {
        if (IsNull()) {
            Set(x, y, x, y, false);
            return;
        }
        Grow(x, y);
    }
    void Inflate(T dx, T dy);
    void Deflate(T dx, T dy);
    // Per-side margins: e.left off left, e.top off top, e.right onto right, e.bottom onto bottom.
    void Inflate(const Envelope& e);
    void Deflate(const Envelope& e);
    void Translate(T dx, T dy);
    // Puts the top-left corner at (x, y) and keeps Width() and Height(): a flipped envelope comes out
    // normalised.
    void MoveTo(T x, T y);
    void HMoveTo(T x);
    void VMoveTo(T y);
    void HFlip()
    {
        const T t = left;
        left = right;
        right = t;
    }
    void VFlip()
    {
        const T t = top;
        top = bottom;
        bottom = t;
    }
    // Clamps p into the rectangle (on a flipped envelope left and top win).
    void ArrangePointInsideEnvelope(Vec2<T>& p) const;
    // Clamps each of e's coordinates into the rectangle: e is cut, not moved.
    void ArrangeEnvelopeInsideEnvelope(Envelope& e) const;

private:
    static void Segment(Vec2<T>* out, const Vec2<T>& a, const Vec2<T>& b)
    {
        out[0] = a;
        out[1] = b;
    }
    // Lowers left and top, raises right and bottom to take in (x, y); both ends are tested, so a
    // flipped envelope is taken in as well.
    void Grow(T x, T y)
    {
        left = x < left ? x : left;
        right = x > right ? x : right;
        top = y < top ? y : top;
        bottom = y > bottom ? y : bottom;
    }
};

extern template class Envelope<int>;
extern template class Envelope<short>;
extern template class Envelope<long>;
extern template class Envelope<float>;
extern template class Envelope<double>;
extern template class Envelope<Fixed<int, 16>>;

} // namespace pz
