#pragma once
// pz::Geometry2D<T>: stateless plane geometry over int, float and double: points, segments, lines,
// intersections, point transformations, circles, polylines and point sets. The int instance works
// in engine coordinates and pixels with 64-bit products and 10-bit fixed point, rounded back with
// halves away from zero; float and double test zero against 1e-5 and 1e-9. Broken preconditions
// are reported through pz::System::Assert and the operation still yields its result.
#include <Platform/Math/Envelope.h>
#include <Platform/Math/Vectors/Vector2.h>
#include <Platform/STL/stl_bind.h>
#include <Platform/STL/stl_set.h>
#include <Platform/STL/stl_vector.h>
#include <Platform/Types.h>

#include <type_traits>

namespace pz {

// Result types per instance: the int instance measures in 64 bits (rounded distances, exact squares).
template <class T> struct Geometry2DTypes {
    using TDistance = T;
    using TSquareDistance = T;
    using TManDistance = T;
};
template <> struct Geometry2DTypes<int> {
    using TDistance = uint64;
    using TSquareDistance = uint64;
    using TManDistance = int64;
};

template <class T> class Geometry2D {
public:
    Geometry2D() = delete;

    using TDistance = typename Geometry2DTypes<T>::TDistance;
    using TSquareDistance = typename Geometry2DTypes<T>::TSquareDistance;
    using TManDistance = typename Geometry2DTypes<T>::TManDistance;

    // Codes of PointPositionToLine, PointInSegmentEnv and the flags of SegmentsIntersection.
    enum {
        OnLine = 0,
        LeftOfLine = 1,
        RightOfLine = 2,
    };
    enum {
        OutsideSegmentEnv = 0,
        InsideSegmentEnv = 1,
        AtSegmentStart = 2,
        AtSegmentEnd = 3,
    };
    enum {
        OnFirstSegment = 2,
        OnSecondSegment = 4,
        ParallelSegments = 8,
    };

    // ---- Points, segments and lines ----

    // Euclidean distance (int: the exact 64-bit square, rooted in double, rounded to nearest).
    static TDistance Distance(const Vec2<T>& a, const Vec2<T>& b);
    // (b.x - a.x)^2 + (b.y - a.y)^2 (int: exact, unsigned 64-bit).
    static TSquareDistance SquareDistance(const Vec2<T>& a, const Vec2<T>& b);
    // |dx| + |dy| (int: formed in 32 bits, then widened with its sign).
    static TManDistance ManDistance(const Vec2<T>& a, const Vec2<T>& b);
    // SquareDistance(a, b) <= tolerance^2.
    static bool CloseTo(const Vec2<T>& a, const Vec2<T>& b, T tolerance);

    // a + (b - a) * ratio, not clamped (int: the ratio in 1/1024, truncated toward zero; a NaN
    // ratio gives a).
    static Vec2<T> SegmentPoint(const Vec2<T>& a, const Vec2<T>& b, float ratio);
    // The point `distance` along a segment of the given length from a towards b, not clamped.
    // int: a length of 0 gives a (the float instances divide and give infinities or NaN).
    static Vec2<T> SegmentPoint(const Vec2<T>& a, const Vec2<T>& b, T distance, T length);
    // The point of segment a-b nearest to p; *inside (when given) tells whether the projection of
    // p falls within the segment, ends included. a == b gives a and leaves *inside alone.
    static Vec2<T> SegmentPoint(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, bool* inside = nullptr);
    // Parameter of the nearest point of segment a-b, in [0, 1]; 0 when a == b.
    static double SegmentPointRatio(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p);
    // Orthogonal projection of p onto the line through a and b; a when a == b.
    static Vec2<T> LinePoint(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p);

    static TDistance DistanceToLine(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p);
    static TDistance DistanceToSegment(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p);
    static TSquareDistance SquareDistanceToSegment(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p);
    // DistanceToLine <= tolerance (int: the tolerance taken as unsigned 64-bit).
    static bool PointOnLine(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T tolerance);
    // p in the bounding box of a and b (borders included) and within tolerance of the line.
    static bool PointOnSegment(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T tolerance);
    // OutsideSegmentEnv, InsideSegmentEnv, AtSegmentStart (p == a) or AtSegmentEnd (p == b).
    static int PointInSegmentEnv(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p);

    // OnLine, LeftOfLine (counter-clockwise side of a->b) or RightOfLine; float and double count
    // a cross product below 1e-5 / 1e-9 in magnitude as on the line.
    static int PointPositionToLine(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p);
    // Unit normal of a->b (int: components -1, 0 or 1), turned clockwise or counter-clockwise.
    static Vec2<T> PerpendicularDirection(const Vec2<T>& a, const Vec2<T>& b, bool clockwise);
    // a2, b2: the segment moved by `distance` towards +y (a vertical one towards -x); a length of 0
    // is computed. int: a == b with length 0 leaves a2 = a, b2 = b.
    static void TranslateSegmentAbove(const Vec2<T>& a, const Vec2<T>& b, Vec2<T>& a2, Vec2<T>& b2, T distance,
                                      T length);
    // The mirror of TranslateSegmentAbove: towards -y (a vertical segment towards +x).
    static void TranslateSegmentBelow(const Vec2<T>& a, const Vec2<T>& b, Vec2<T>& a2, Vec2<T>& b2, T distance,
                                      T length);
    // p moved by `distance` perpendicular to a-b towards +y; along a vertical segment towards +x
    // when it points to +y, else -x. a == b asserts and gives (p.x + distance, p.y) (the float
    // instances with length 0: infinities or NaN).
    static Vec2<T> TranslatePointAboveSegment(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T distance,
                                              T length);
    // The mirror: towards -y; a == b asserts and gives (p.x - distance, p.y).
    static Vec2<T> TranslatePointBelowSegment(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T distance,
                                              T length);

    // atan2(b.y - a.y, b.x - a.x) in radians.
    static double SegmentAngle(const Vec2<T>& a, const Vec2<T>& b);
    // Sine and cosine of the angle at p1 from the arm p1->p0 to the arm p1->p2 (sine positive
    // counter-clockwise); an arm of zero length gives NaN in every instance.
    static double PolyPointAngle_Sin(const Vec2<T>& p0, const Vec2<T>& p1, const Vec2<T>& p2);
    static double PolyPointAngle_Cos(const Vec2<T>& p0, const Vec2<T>& p1, const Vec2<T>& p2);

    // ---- Intersections, transformations and circles ----

    // The crossing of the lines a-b and c-d; false, and out untouched, when they are parallel.
    static bool LinesIntersection(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& c, const Vec2<T>& d,
                                  Vec2<T>& out);
    // OnFirstSegment and OnSecondSegment for the segments the crossing lies on, ParallelSegments alone
    // when the lines do not cross (int: parameters from -1 to 2 count as on the segment).
    static int SegmentsIntersection(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& c, const Vec2<T>& d);
    // As above, and the crossing of the lines is written unless the result is ParallelSegments (int:
    // the flags tell whether the rounded crossing lies in each segment's bounding box).
    static int SegmentsIntersection(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& c, const Vec2<T>& d,
                                    Vec2<T>& out);
    // The crossing with the horizontal line at y: false when the segment is parallel to it or does not
    // reach it (out untouched), or with checkRange when it lies outside x1..x2 (out written).
    static bool SegmentIntersectionWithHorizontal(const Vec2<T>& a, const Vec2<T>& b, T y, T x1, T x2,
                                                  Vec2<T>& out, bool checkRange);
    // The same for the vertical line at x and the range y1..y2.
    static bool SegmentIntersectionWithVertical(const Vec2<T>& a, const Vec2<T>& b, T x, T y1, T y2,
                                                Vec2<T>& out, bool checkRange);

    // Turns point about centre, counter-clockwise for a positive angle (radians).
    static void Rotate(Vec2<T>& point, double angle, const Vec2<T>& centre);
    // The same with the angle's sine and cosine given.
    static void Rotate(Vec2<T>& point, double sine, double cosine, const Vec2<T>& centre);
    // Scales point's offset from centre by factors[0] in x and factors[1] in y; null changes nothing.
    static void Scale(Vec2<T>& point, const double* factors, const Vec2<T>& centre);
    static void ScaleX(Vec2<T>& point, double factor, const Vec2<T>& centre);
    static void ScaleY(Vec2<T>& point, double factor, const Vec2<T>& centre);
    // Moves point by offset[0], offset[1] (int: each rounded half away from zero); null changes nothing.
    static void Translate(Vec2<T>& point, const double* offset);

    // centre + radius * (cos angle, sin angle).
    static Vec2<T> CirclePoint(const Vec2<T>& centre, T radius, double angle);
    // Distance(centre, p) <= radius; a negative radius holds no point.
    static bool PointInCircle(const Vec2<T>& centre, T radius, const Vec2<T>& p);
    // |Distance(centre, p) - radius| <= tolerance.
    static bool PointOnCircle(const Vec2<T>& centre, T radius, const Vec2<T>& p, T tolerance);

    // ---- Polylines and point sets ----

    // Result of the filtered polyline search.
    struct PNearestPoint {
        Vec2<T> point;
        TSquareDistance squareDistance;
    };
    // filter(segment start, segment end, candidate, continue flag): true accepts the candidate;
    // clearing the flag ends the search.
    using TPolylineFilter = function<bool, const Vec2<T>&, const Vec2<T>&, const Vec2<T>&, bool&>;

    // The nearest point of the polyline to position; *segment (when given) receives the index of
    // its segment, the lowest of equally near ones (count - 1 for the closing segment, which wins
    // only when strictly nearer). Fewer than two vertices on an open polyline give (0, 0) and
    // leave *segment alone.
    static Vec2<T> PolylinePoint(const Vec2<T>* vertices, unsigned int count, const Vec2<T>& position,
                                 unsigned int* segment = nullptr, bool closed = false);
    // As above, the filter consulted for every strictly nearer candidate. Nothing accepted gives
    // (0, 0) and the largest squared distance.
    static PNearestPoint PolylinePoint(const Vec2<T>* vertices, unsigned int count, const Vec2<T>& position,
                                       TPolylineFilter filter, unsigned int* segment = nullptr, bool closed = false);
    // Some open segment has position within tolerance; each is first tested against its bounding
    // box widened by tolerance, half-open (right and bottom edges outside).
    static bool PointOnPolyline(const Vec2<T>* vertices, unsigned int count, const Vec2<T>& position, T tolerance);
    // The point at half the polyline's length, met by walking in from both ends; *segment receives
    // its segment. Fewer than two vertices give (0, 0), *segment alone; a polyline of length 0
    // gives vertex 0 and segment 0.
    static Vec2<T> MiddlePoint(const Vec2<T>* vertices, unsigned int count, unsigned int* segment = nullptr);
    // Index of the first point equal to point, 0xFFFFFFFF when none is.
    static unsigned int FindPoint(const Vec2<T>* points, unsigned int count, Vec2<T> point);
    // The point nearest to position by Distance (int: rounded, so near ties go to the lowest
    // index); an empty set gives (0, 0) and leaves *index alone.
    static Vec2<T> PointsPoint(const Vec2<T>* points, unsigned int count, const Vec2<T>& position,
                               unsigned int* index = nullptr);
    // Some point is CloseTo position.
    static bool PointInPoints(const Vec2<T>* points, unsigned int count, const Vec2<T>& position, T tolerance);
    // ---- Polygon measures and point in polygon ----
    // A polygon is pPolygon[0 .. nPts - 1], closed implicitly (a repeated first vertex adds an edge
    // of length 0); a null array counts as no vertices. Signed areas are positive counter-clockwise
    // in y-up axes. int is exact within engine coordinates (below 2^30): beyond them differences of
    // the point test and sums of two coordinates in the centroid wrap in 32 bits, shoelace sums in
    // 64 bits.

    // Half the shoelace sum; 0 below 3 vertices (int: the 64-bit sum halved toward zero, so the
    // twice-areas 1 and -1 both give 0). NaN coordinates give NaN.
    static double SignedPolygonArea(const Vec2<T>* pPolygon, unsigned int nPts);
    // |SignedPolygonArea|.
    static double PolygonArea(const Vec2<T>* pPolygon, unsigned int nPts);
    // SignedPolygonArea >= 0: counter-clockwise in y-up axes, or no area.
    static bool PolygonOrientation(const Vec2<T>* pPolygon, unsigned int nPts);
    // The area centroid, the same in both orientations; false with centroid untouched below 3
    // vertices or when the shoelace sum is exactly 0 (a NaN sum is not 0). int: in double, each
    // quotient truncated toward zero and saturated at the int limits.
    static bool PolygonCentroid(const Vec2<T>* pPolygon, unsigned int nPts, Vec2<T>& centroid);
    // The plain mean of the vertices; false with center untouched below 3 vertices (int: summed
    // in 64 bits, divided toward zero).
    static bool PolygonWeightCenter(const Vec2<T>* pPolygon, unsigned int nPts, Vec2<T>& center);
    // Even-odd rule with half-open edges: an edge counts when exactly one end has y <= p.y and it
    // crosses the horizontal through p strictly right of p (int: that x truncated toward zero).
    // Not a boundary test; edges with a NaN end never count, and a NaN p is outside.
    static bool PointInPolygon(const Vec2<T>* pPolygon, unsigned int nPts, const Vec2<T>& p);
    // The closed outline of a band around a polyline of nPts >= 2 points: out[k] = p_k + o_k and
    // out[2 nPts - 1 - k] = p_k - o_k, o_k the right-hand normal at the ends and the miter inside
    // (larger component limited to 2), scaled by wx in x and wy in y. out holds 2 nPts points;
    // fewer than 2 points or a null array write nothing. int: offsets in float, each rounded half
    // away from zero and saturated at the int limits, then added with 32-bit wrapping.
    static void ComputePolygon(const Vec2<T>* polyline, unsigned int nPts, T wx, T wy, Vec2<T>* out);

    // ---- Polygon triangulation ----

    // One triangle of the index form: indices of its corners in the input polygon.
    struct PTriangleIndex {
        unsigned int index0;
        unsigned int index1;
        unsigned int index2;
    };
    // Result codes of Triangulate.
    enum {
        TriangulateDone = 0,     // nPts - 2 triangles written
        TriangulateTooFew = 1,   // fewer than 3 vertices (or a null array): nothing written
        TriangulateNoMemory = 2, // working storage or an output vector could not grow
        TriangulateStuck = 3,    // no ear left: the triangles cut so far written
    };

    // Ear clipping of the implicitly closed polygon: triangles in the order they are cut, each
    // with the polygon's turning sense (or no area). indices (may be null) is resized to nPts - 2
    // and overwritten from the front; a corner takes the index of the last equal input vertex, and
    // after TriangulateStuck the entries past the triangles found keep their zero or old values.
    // points (may be null) receives three corners per triangle after its old contents, grown
    // once beforehand to hold them all. The vectors' allocation-failed flags describe this call's
    // own requests: cleared first, left set by a failed growth (TriangulateNoMemory, indices
    // written before points). A failure of the working storage leaves both untouched.
    static int Triangulate(const Vec2<T>* pPolygon, unsigned int nPts, vector<PTriangleIndex>* indices,
                           vector<Vec2<T>>* points);
    static int Triangulate(const Vec2<T>* pPolygon, unsigned int nPts, vector<PTriangleIndex>& indices);
    static int Triangulate(const Vec2<T>* pPolygon, unsigned int nPts, vector<Vec2<T>>& points);

    // ---- Rectangle intersection and clipping of segments and polylines ----

    // Result of ClipSegment.
    enum PSegEnvelopeClip {
        SegInside = 0,  // both ends strictly inside, the segment unchanged
        SegClipped = 1, // the ends outside replaced by boundary crossings
        SegOutside = 2, // nothing inside, the ends unchanged
    };

    // The segment crosses or touches the boundary; false when both ends are inside by the
    // half-open test. Decided in double for every instance.
    static bool EnvelopeIntersectSegment(const Envelope<T>& envelope, const Vec2<T>& a, const Vec2<T>& b);
    // The infinite line through a and b meets the rectangle (a corner on the line counts); a == b
    // gives false.
    static bool EnvelopeIntersectLine(const Envelope<T>& envelope, const Vec2<T>& a, const Vec2<T>& b);
    // The distinct boundary crossings of a-b (0, 1 or 2), ordered from a to b (a segment lying on the
    // left or top edge: by ascending coordinate); aInside and bInside tell whether the ends are
    // strictly inside. Points differ when not equal (int) or not CloseTo within 1e-5 / 1e-9, on the
    // edges too. crossings may be null: then only the count is given.
    static int EnvelopeIntersectionWithSegment(const Envelope<T>& envelope, const Vec2<T>& a, const Vec2<T>& b,
                                               Vec2<T>* crossings, bool& aInside, bool& bInside);
    // Cuts a-b to the rectangle in place. One end strictly inside without a crossing found (float
    // infinities, say) asserts "nIVecs" and clamps the other end into the rectangle (NaN to the
    // left or top edge).
    static PSegEnvelopeClip ClipSegment(const Envelope<T>& envelope, Vec2<T>& a, Vec2<T>& b);
    // The next run of the polyline inside the rectangle (strict test) into output, which holds
    // count points; 0 when none is left. cursor is the next segment, -1 when done; a cursor outside
    // 0..count - 2 or a count below 2 reads nothing, sets -1 and gives 0. A run end without a
    // crossing found is the outside vertex clamped into the rectangle, as in ClipSegment.
    static int ClipPolyline(const Vec2<T>* vertices, int count, int& cursor, Vec2<T>* output,
                            const Envelope<T>& envelope);
    // Appends every crossing of the polyline with a-b (a vertex on it once per segment). A crossing
    // the vector cannot grow for is lost and the scan goes on; the vector's allocation-failed flag
    // is then left set, even when later growth succeeded. count 0 or 1 appends nothing.
    static void PolylineIntersectionWithSegment(const Vec2<T>* vertices, unsigned int count, const Vec2<T>& a,
                                                const Vec2<T>& b,
                                                vector<Vec2<T>, allocator<_ptr_provider_heap>>& result);

    // ---- Polygon clipping and trimming ----

    // The side of a line that TrimPolygon and the clip-polygon ClipPolygon cut away, as the codes
    // of PointPositionToLine.
    enum PPointPosToLine {
        PosOnLine = OnLine,
        PosLeftOfLine = LeftOfLine,
        PosRightOfLine = RightOfLine,
    };

    // Cuts a polygon (closed: last point = first) or an open polyline to the rectangle `clip`
    // with Sutherland-Hodgman passes against the edges that lie strictly inside `polygonEnvelope`
    // (which must be the polygon's bounding box), alternating between the two work buffers, each
    // of GetClipPolygonBuffSize(nPts) points. Returns the number of result points and sets pOut to
    // them: pPolygon itself when the envelope lies inside the rectangle or no pass ran. 0 (pOut
    // untouched) when nothing remains, for nPts <= 0, and, with an assertion, when a clipped ring
    // would not fit its buffer. bRemoveRedundant drops the points inside horizontal and vertical
    // runs; with no pass run it works on a copy in pBuffer1 (pOut then points there).
    static int ClipPolygon(const Vec2<T>* pPolygon, int nPts, const Envelope<T>& polygonEnvelope, Vec2<T>* pBuffer1,
                           Vec2<T>* pBuffer2, const Envelope<T>& clip, Vec2<T>*& pOut, bool bClosed,
                           bool bRemoveRedundant);
    // Cuts a polygon to the convex clip polygon pClip (closed, removeSide its outside), one
    // TrimPolygon per clip edge into the two buffers, each of GetTrimPolygonBuffSize(nPts) points.
    // A clip edge of zero length cuts nothing. Returns the number of points and sets pOut; 0 (pOut
    // untouched) when nothing remains, for nPts <= 0, and, with an assertion, when a trimmed ring
    // would not fit its buffer.
    static int ClipPolygon(const Vec2<T>* pPolygon, int nPts, const Envelope<T>& polygonEnvelope, Vec2<T>* pBuffer1,
                           Vec2<T>* pBuffer2, const Vec2<T>* pClip, int nClipPts, const Envelope<T>& clipEnvelope,
                           Vec2<T>*& pOut, bool bClosed, PPointPosToLine removeSide);
    // Cuts the polygon by the line a-b, dropping the points on removeSide, into pDest of
    // GetTrimPolygonBuffSize(nPts) points; returns the points written. 0 when a == b or nPts <= 0,
    // and, with an assertion, for an unclosed ring flagged closed whose closing point would not fit.
    static int TrimPolygon(const Vec2<T>* pSource, int nPts, Vec2<T>* pDest, const Vec2<T>& a, const Vec2<T>& b,
                           bool bClosed, PPointPosToLine removeSide);
    // One edge s->e against one rectangle edge, keeping x >= left, x <= right, y >= top or
    // y <= bottom: appends e, the crossing, or the crossing and e, and advances nCount.
    static void CPLeft(Vec2<T>* pDest, int& nCount, const Vec2<T>& s, const Vec2<T>& e, T left);
    static void CPRight(Vec2<T>* pDest, int& nCount, const Vec2<T>& s, const Vec2<T>& e, T right);
    static void CPTop(Vec2<T>* pDest, int& nCount, const Vec2<T>& s, const Vec2<T>& e, T top);
    static void CPBottom(Vec2<T>* pDest, int& nCount, const Vec2<T>& s, const Vec2<T>& e, T bottom);
    // 2n: points of each work buffer of the rectangle clip.
    static unsigned int GetClipPolygonBuffSize(unsigned int n);
    // n + n / 2: points of the output of one TrimPolygon, and of each buffer of the clip-polygon
    // ClipPolygon. Static: the class has no instances to call a member on.
    static unsigned int GetTrimPolygonBuffSize(unsigned int n);

    // ---- Polyline generalization ----

    // One candidate vertex of Generalize: its index in the polyline and its coordinates.
    struct GNPoint {
        unsigned int index;
        Vec2<T> point;
    };
    // Adds to the caller's indices 0, nPts - 1 and the vertices a Douglas-Peucker simplification keeps
    // at tolerance, none of them twice, and sorts the whole vector; a vertex within tolerance of the
    // last one taken is dropped before. False when memory ran out: the vector then holds what was
    // appended so far, unsorted. Outside the caller's limits: a tolerance below 0 counts as 0, which
    // keeps every vertex but repeats of the one before; a NaN one keeps only the ends; 1 point gives
    // index 0 and none gives no index.
    static bool Generalize(const Vec2<T>* points, unsigned int nPts, T tolerance, vector<unsigned int>& indices);
    // The Douglas-Peucker step over the records first..last: a record at least tolerance from the line
    // of its range's chord splits it, and its index is appended unless keep holds it, in the pre-order
    // of the splits. The chord's line runs through first in the float direction of the chord (int:
    // measured in 64 bits where 32 would wrap); a chord of length 0 measures the distance to its end.
    // A range without inner records ends. When memory runs out it stops, the flag of indices set.
    static void DPGeneralize(GNPoint* first, GNPoint* last, double tolerance, vector<unsigned int>& indices,
                             const set<unsigned int>& keep);
    // Removes, in place and greedily, every inner point within tolerance of the line through the
    // point before it (as kept) and the one after; returns the new count. The points beyond it hold
    // the last point. A negative tolerance (or a NaN distance) removes nothing.
    static unsigned int SimpleGeneralize(Vec2<T>* points, unsigned int nPts, T tolerance);

    // ---- Curves: Bezier, splines, circles and ellipses ----
    // Curve parameters, angles and sums are double; a point stored into int is truncated toward zero
    // and saturated at the int limits. A Bezier chain holds 3k + 1 points, piece j being the points
    // 3j .. 3j + 3. A spline keeps its n data points in a and its coefficients in b, c, d: segment i
    // is a_i + b_i t + c_i t^2 + d_i t^3 for t in [0, 1].

    // Point type of the nearest-point search's work polygon (abscissae 0, 0.2 .. 1, Bernstein
    // coefficients as ordinates). int holds it in double: in int the abscissae and coefficients
    // would truncate away, so the int search works in double and only its curve points are int.
    using TCurveWork = typename std::conditional<std::is_same<T, int>::value, double, T>::type;
    using TWorkPoint = Vec2<TCurveWork>;
    // Roots that BZRecursiveSubDivide writes at most; further ones are dropped.
    static constexpr int kBZMaxRoots = 6;

    // De Casteljau point at t (not clamped) of the degree + 1 control points V; left and right (when
    // given) receive the degree + 1 control points of the halves [0, t] and [t, 1]. A degree outside
    // 0..5 gives (0, 0) and writes neither half.
    static Vec2<T> BZPoint(const Vec2<T>* V, int degree, double t, Vec2<T>* left = nullptr,
                           Vec2<T>* right = nullptr);
    // The cubic's point at t.
    static Vec2<T> BezierPoint(const Vec2<T>* V, double t);
    // A new six-point work polygon of (B(t) - P) . B'(t) for the cubic V, from the platform heap and
    // owned by the caller (release with pzDeleteArray); null when the heap refuses it.
    static TWorkPoint* BZConvertToBezierForm(const Vec2<T>& P, const Vec2<T>* V);
    // Changes of sign (0 counting as a sign of its own) along the ordinates of points 0 .. degree;
    // 0 below degree 1.
    static int BZCrossingCount(const TWorkPoint* w, int degree);
    // The polygon is flat enough that its chord's crossing of y = 0 stands for its root; false below
    // degree 1, for a horizontal chord, and when the heap refuses the work array.
    static bool BZControlPolygonFlatEnough(const TWorkPoint* w, int degree);
    // Where the chord from point 0 to point degree crosses y = 0; a horizontal chord gives its middle
    // (a degree below 1 the abscissa of point 0).
    static double BZComputeXIntercept(const TWorkPoint* w, int degree);
    // Writes the roots of the work polygon into roots (room for kBZMaxRoots) by halving it; returns
    // their number. From depth 64 on a polygon with sign changes gives the middle of its abscissae
    // as its one root. A degree outside 1..5 has no roots.
    static int BZRecursiveSubDivide(TWorkPoint* w, int degree, double* roots, int depth);
    // The point of the cubic V nearest to P (ties keep the lower parameter). Its work polygon lives
    // on the stack, so only the flatness arrays can be refused, which makes the search halve further.
    static Vec2<T> BZCubicBezierPoint(const Vec2<T>* V, const Vec2<T>& P);
    // Some whole piece of the chain comes within |tolerance| of P; false below 4 points.
    static bool PointOnBezier(const Vec2<T>* V, unsigned int count, const Vec2<T>& P, T tolerance);
    // The point of the chain nearest to P; *pieceStart receives the first index of its piece (the
    // earliest of equally near ones). Below 4 points: (0, 0), *pieceStart left alone.
    static Vec2<T> BezierPoint(const Vec2<T>* V, unsigned int count, const Vec2<T>& P,
                               unsigned int* pieceStart = nullptr);
    // The control points before and after p2 on the parallel to p0->p1 through p2, l0 / degree and
    // l1 / degree away (l0, l1 the distances from p2 to p0 and p1; both their mean with equal).
    // p0 == p1 or a degree of 0 puts both on p2.
    static void ComputeBezierTangent(const Vec2<T>& p0, const Vec2<T>& p1, const Vec2<T>& p2, Vec2<T>& before,
                                     Vec2<T>& after, unsigned int degree, bool equal);
    // Smooths the chain in place: the control points around every inner on-curve point follow the
    // direction from its previous to its next on-curve point. Nothing changes below 7 points.
    static void PolylineToBezier(Vec2<T>* V, unsigned int count);
    // The 13-point chain of the ellipse in the rectangle of the opposite corners R[0] and R[2],
    // starting and ending at the middle of the side through R[0].
    static void EllipseToBezier(const Vec2<T>* R, Vec2<T>* out);

    // The natural cubic spline (second derivatives 0 at the ends) through a[0 .. n - 1] with unit
    // parameter steps: b and d get n - 1 entries, c gets n. Below 2 points, or when the heap refuses
    // a work array, nothing is written.
    static void GenerateSpline(const Vec2<T>* a, Vec2<T>* b, Vec2<T>* c, Vec2<T>* d, unsigned int n);
    // Segment i's point at t (neither tested against a range).
    static Vec2<T> SplinePoint(const Vec2<T>* a, const Vec2<T>* b, const Vec2<T>* c, const Vec2<T>* d,
                               unsigned int i, double t);
    // The point nearest to P on the chords between samples at t = 0, 0.02 .. 0.98 of each segment
    // (t = 1 never sampled); *segment receives its segment, the earliest of equally near ones. Below
    // 2 points: (0, 0), *segment left alone.
    static Vec2<T> SplinePoint(const Vec2<T>* a, const Vec2<T>* b, const Vec2<T>* c, const Vec2<T>* d,
                               unsigned int n, const Vec2<T>& P, unsigned int* segment = nullptr);
    // Some chord between samples 0 .. 0.98 of one segment comes within |tolerance| of P; false below
    // 2 points.
    static bool PointOnSpline(const Vec2<T>* a, const Vec2<T>* b, const Vec2<T>* c, const Vec2<T>* d,
                              unsigned int n, const Vec2<T>& P, T tolerance);

    // The point of the ellipse inscribed in E at angle (radians): 0 is (centre x, centre y + ry) and
    // the angle turns clockwise in y-up axes. int: in 10-bit fixed point, scaled in 64 bits.
    static Vec2<T> EllipsePoint(const Envelope<T>& E, double angle);
    // n points of the ellipse from angle 0 in steps of 2 pi / (n - 1), the last a copy of the first;
    // n of 0 or 1 writes nothing.
    static void EllipseToPolygon(const Envelope<T>& E, Vec2<T>* out, unsigned int n);
    // The same for the circle, with CirclePoint.
    static void CircleToPolygon(const Vec2<T>& centre, T radius, Vec2<T>* out, unsigned int n);
    // Where the ray from the centre of the rectangle of corners R[0], R[2] through P meets the
    // inscribed ellipse; on the vertical through the centre (the centre too) its upper or lower
    // vertex, beyond double's range of slopes the vertex above or below. A rectangle of no width and
    // no height gives its centre.
    static Vec2<T> ExactEllipsePoint(const Vec2<T>* R, const Vec2<T>& P);
    // P is no farther from the centre than ExactEllipsePoint (int: squares in 64 bits).
    static bool PointInEllipse(const Vec2<T>* R, const Vec2<T>& P);
    // P is CloseTo ExactEllipsePoint: measured along the ray, not to the nearest point.
    static bool PointOnEllipse(const Vec2<T>* R, const Vec2<T>& P, T tolerance);
};

// ---- int instance: points, segments and lines ----

template <> Geometry2D<int>::TDistance Geometry2D<int>::Distance(const Vec2<int>& a, const Vec2<int>& b);
template <>
Geometry2D<int>::TSquareDistance Geometry2D<int>::SquareDistance(const Vec2<int>& a, const Vec2<int>& b);
template <> Geometry2D<int>::TManDistance Geometry2D<int>::ManDistance(const Vec2<int>& a, const Vec2<int>& b);
template <> bool Geometry2D<int>::CloseTo(const Vec2<int>& a, const Vec2<int>& b, int tolerance);
template <> Vec2<int> Geometry2D<int>::SegmentPoint(const Vec2<int>& a, const Vec2<int>& b, float ratio);
template <> Vec2<int> Geometry2D<int>::SegmentPoint(const Vec2<int>& a, const Vec2<int>& b, int distance, int length);
template <>
Vec2<int> Geometry2D<int>::SegmentPoint(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p, bool* inside);
template <> double Geometry2D<int>::SegmentPointRatio(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p);
template <> Vec2<int> Geometry2D<int>::LinePoint(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p);
template <> int Geometry2D<int>::PointPositionToLine(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p);
template <>
void Geometry2D<int>::TranslateSegmentAbove(const Vec2<int>& a, const Vec2<int>& b, Vec2<int>& a2, Vec2<int>& b2,
                                            int distance, int length);
template <>
void Geometry2D<int>::TranslateSegmentBelow(const Vec2<int>& a, const Vec2<int>& b, Vec2<int>& a2, Vec2<int>& b2,
                                            int distance, int length);
template <>
Vec2<int> Geometry2D<int>::TranslatePointAboveSegment(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p,
                                                      int distance, int length);
template <>
Vec2<int> Geometry2D<int>::TranslatePointBelowSegment(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& p,
                                                      int distance, int length);

// ---- int instance: intersections, transformations and circles ----

template <>
bool Geometry2D<int>::LinesIntersection(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& c,
                                        const Vec2<int>& d, Vec2<int>& out);
template <>
int Geometry2D<int>::SegmentsIntersection(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& c,
                                          const Vec2<int>& d);
template <>
int Geometry2D<int>::SegmentsIntersection(const Vec2<int>& a, const Vec2<int>& b, const Vec2<int>& c,
                                          const Vec2<int>& d, Vec2<int>& out);
template <>
bool Geometry2D<int>::SegmentIntersectionWithHorizontal(const Vec2<int>& a, const Vec2<int>& b, int y, int x1,
                                                        int x2, Vec2<int>& out, bool checkRange);
template <>
bool Geometry2D<int>::SegmentIntersectionWithVertical(const Vec2<int>& a, const Vec2<int>& b, int x, int y1,
                                                      int y2, Vec2<int>& out, bool checkRange);
template <> void Geometry2D<int>::Rotate(Vec2<int>& point, double sine, double cosine, const Vec2<int>& centre);
template <> void Geometry2D<int>::Scale(Vec2<int>& point, const double* factors, const Vec2<int>& centre);
template <> void Geometry2D<int>::ScaleX(Vec2<int>& point, double factor, const Vec2<int>& centre);
template <> void Geometry2D<int>::ScaleY(Vec2<int>& point, double factor, const Vec2<int>& centre);
template <> void Geometry2D<int>::Translate(Vec2<int>& point, const double* offset);
template <> Vec2<int> Geometry2D<int>::CirclePoint(const Vec2<int>& centre, int radius, double angle);
template <>
bool Geometry2D<int>::PointOnCircle(const Vec2<int>& centre, int radius, const Vec2<int>& p, int tolerance);

// ---- int instance: polylines and point sets ----

template <>
Vec2<int> Geometry2D<int>::PolylinePoint(const Vec2<int>* vertices, unsigned int count, const Vec2<int>& position,
                                         unsigned int* segment, bool closed);
template <>
Geometry2D<int>::PNearestPoint Geometry2D<int>::PolylinePoint(const Vec2<int>* vertices, unsigned int count,
                                                              const Vec2<int>& position, TPolylineFilter filter,
                                                              unsigned int* segment, bool closed);

// ---- int instance: polygon measures and point in polygon ----

// ---- int instance: polygon triangulation ----

// ---- int instance: rectangle intersection and clipping of segments and polylines ----

// ---- int instance: polygon clipping and trimming ----

// ---- int instance: polyline generalization ----

// ---- int instance: curves: Bezier, splines, circles and ellipses ----

template <> Vec2<int> Geometry2D<int>::EllipsePoint(const Envelope<int>& E, double angle);

extern template class Geometry2D<int>;
extern template class Geometry2D<float>;
extern template class Geometry2D<double>;

} // namespace pz
