/*
 * Keeps a view frustum as eight corners and six outward-facing planes, and tests points, spheres,
 * boxes, polylines, planes and lines against it. Init turns opening angles into tangents, and
 * Update combines these with the near and far distances to rebuild corners, planes, vertex masks
 * and extra separating planes, so the tests describe the camera of the last Update. A positive
 * distance to a plane means outside, and a point on a plane counts as inside. ClipPolyline writes
 * to a scratch buffer owned by the object, so one object cannot clip on two threads at once, while
 * the line tests use no frustum state at all.
 */
#include <Sphere/NCFrustumClip.h>

#include <Platform/Math/Geometry3D.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

namespace {
namespace fc {

using G3 = pz::Geometry3D<double>;
using Vec3d = pz::Vec3<double>;

const double kPi = 3.14159265358979323846;
// 0.4 as a float: the tangents' start value before the first Init.
const double kDefaultTangent = double(0.4f);
// Coordinates this close to 0 are stored as 0, so that clipped points on an axis stay on it.
const double kSnap = 1e-4;

// Mask bits 1, 2, 4: the normal's x, y, z is negative; 8, 16, 32: it is not.
const byte kNegX = 1, kNegY = 2, kNegZ = 4, kPosX = 8, kPosY = 16, kPosZ = 32;

bool Kept(int position)
{
    // Points on the plane are kept along with those behind it, so an outline that merely touches a
    // face loses nothing.
    return position != G3::InFrontOfPlane;
}

double Snap(double v)
{
    // Works for both signs: 0.00005 and -0.00005 become 0, while 0.0002 stays as it is.
    return std::fabs(v) < kSnap ? 0.0 : v;
}

void Append(pz::Vec3<double>* out, int& outCount, const Vec3d& p)
{
    out[outCount++] = Vec3d(Snap(p.x), Snap(p.y), Snap(p.z));
}

int RoundHalfAway(double v)
{
    return int(std::lround(v));
}

// The sign of c(P) = dx (Py - oy) - dy (Px - ox) over the closed rectangle [minX, maxX] x
// [minY, maxY] changes, or is 0 somewhere. Each product fits in 64 bits (32-bit ones overflow at
// map scale), but their difference need not with full-range ints, so c's sign comes from
// comparing the two products.
bool LineMeetsRectangle(int ox, int oy, int dx, int dy, int minX, int minY, int maxX, int maxY)
{
    // Without a direction the line is a single point, and c would be 0 everywhere, so the
    // rectangle would seem to be met wherever it lies.
    if (dx == 0 && dy == 0)
        return ox >= minX && ox <= maxX && oy >= minY && oy <= maxY;
    auto sign = [&](int px, int py) {
        const int64 a = int64(dx) * (int64(py) - oy), b = int64(dy) * (int64(px) - ox);
        return a < b ? -1 : (a > b ? 1 : 0);
    };
    // c grows with y when dx >= 0 and falls with x when dy >= 0: these two corners bound it.
    const int highest = sign(dy >= 0 ? minX : maxX, dx >= 0 ? maxY : minY);
    // With o = (0, 0) and d = (1, 1), the rectangle [2, 4] x [3, 5] gives 5 > 2 at its highest
    // corner (2, 5) and 3 < 4 at its lowest (4, 3): the signs differ, so the line passes through.
    // For [2, 3] x [5, 6] the lowest corner (3, 5) still gives 5 > 3, so the line misses.
    const int lowest = sign(dy >= 0 ? maxX : minX, dx >= 0 ? minY : maxY);
    return lowest <= 0 && highest >= 0;
}

// Edges of the frustum as (near or far corner, other corner).
const int kAllEdges[12][2] = {{2, 6}, {4, 6}, {4, 0}, {4, 5}, {1, 5}, {5, 7},
                              {3, 7}, {6, 7}, {0, 1}, {1, 3}, {2, 3}, {0, 2}};
// The four side edges plus the left and right edges of the far face. The near face and the far
// face's top and bottom edges are left out, so a plane that cuts just those gives no point.
const int kFastEdges[6][2] = {{2, 6}, {4, 6}, {4, 0}, {1, 5}, {5, 7}, {3, 7}};

} // namespace fc
} // namespace

NCFrustumClip::NCFrustumClip()
{
    for (double& t : m_tangents)
        t = fc::kDefaultTangent;
}

// Delegating to the default constructor comes first because the assignment frees whatever
// m_clipBuffer holds, which must not be an uninitialised pointer.
NCFrustumClip::NCFrustumClip(const NCFrustumClip& other) : NCFrustumClip()
{
    *this = other;
}

NCFrustumClip& NCFrustumClip::operator=(const NCFrustumClip& other)
{
    // On self-assignment the copies below would overlap themselves, and CopyClipBuffer would drop
    // the scratch buffer.
    if (this == &other)
        return *this;
    std::memcpy(m_corners, other.m_corners, sizeof(m_corners));
    for (int i = 0; i < 6; ++i)
        m_planes[i] = other.m_planes[i];
    std::memcpy(m_masks, other.m_masks, sizeof(m_masks));
    m_separatingPlanes = other.m_separatingPlanes;
    m_data = other.m_data;
    std::memcpy(m_tangents, other.m_tangents, sizeof(m_tangents));
    m_near = other.m_near;
    m_far = other.m_far;
    CopyClipBuffer(other);
    return *this;
}

NCFrustumClip::~NCFrustumClip()
{
    pzAlloc::operator delete[](m_clipBuffer);
}

void NCFrustumClip::CopyClipBuffer(const NCFrustumClip& other)
{
    // Pointer and capacity are reset together before anything can fail, so an early return leaves
    // an empty buffer and not a stale pointer with a nonzero capacity.
    pzAlloc::operator delete[](m_clipBuffer);
    m_clipBuffer = nullptr;
    m_clipBufferCapacity = 0;
    if (other.m_clipBufferCapacity <= 0)
        return;
    const std::size_t bytes = std::size_t(other.m_clipBufferCapacity) * sizeof(fc::Vec3d);
    void* block = pzAlloc::operator new[](bytes);
    if (!block)
        return; // the copy starts without scratch space; ClipPolyline asks again
    m_clipBuffer = static_cast<fc::Vec3d*>(block);
    std::memcpy(static_cast<void*>(m_clipBuffer), other.m_clipBuffer, bytes);
    m_clipBufferCapacity = other.m_clipBufferCapacity;
}

// Takes the angles in degrees: 45 gives a tangent of 1, an edge as far off the axis as it is deep.
// Corners and planes stay as they were until the next Update.
void NCFrustumClip::Init(const TFrustumData& data)
{
    m_data = data;
    // With top and bottom both 0, the left and right angles are ignored too.
    if (data.top == 0 && data.bottom == 0) {
        for (double& t : m_tangents)
            t = 0;
        return;
    }
    const double toRad = fc::kPi / 180.0;
    m_tangents[0] = std::tan(data.top * toRad);
    m_tangents[1] = std::tan(data.bottom * toRad);
    m_tangents[2] = std::tan(data.left * toRad);
    m_tangents[3] = std::tan(data.right * toRad);
}

byte NCFrustumClip::VertexMask(const fc::Vec3d& n)
{
    // Sets one bit per axis, with 0 counted as not negative. The normal (-1, 0, 2) gives 1 + 16 +
    // 32 = 49.
    return byte((n.x < 0 ? fc::kNegX : fc::kPosX) | (n.y < 0 ? fc::kNegY : fc::kPosY) | (n.z < 0 ? fc::kNegZ : fc::kPosZ));
}

// The box corner with the smallest distance along the normal: if even this one is in front of the
// plane, the whole box is. It takes the maximum where the normal is negative, so mask 49 picks x
// from box[1] and y and z from box[0]. box[0] must hold the minima and box[1] the maxima.
fc::Vec3d NCFrustumClip::InnerVertex(const fc::Vec3d* box, byte mask)
{
    return fc::Vec3d((mask & fc::kNegX) ? box[1].x : box[0].x, (mask & fc::kNegY) ? box[1].y : box[0].y,
                 (mask & fc::kNegZ) ? box[1].z : box[0].z);
}

// The opposite corner, with the largest distance: if it is not in front of the plane, no part of
// the box is. Mask 49 picks x from box[0] and y and z from box[1].
fc::Vec3d NCFrustumClip::OuterVertex(const fc::Vec3d* box, byte mask)
{
    return fc::Vec3d((mask & fc::kPosX) ? box[1].x : box[0].x, (mask & fc::kPosY) ? box[1].y : box[0].y,
                 (mask & fc::kPosZ) ? box[1].z : box[0].z);
}

void NCFrustumClip::Update(const fc::Vec3d* axes, const fc::Vec3d& P, double scale)
{
    const fc::Vec3d& X = axes[0];
    const fc::Vec3d& Y = axes[1];
    const fc::Vec3d& Z = axes[2];
    const double tT = m_tangents[0], tB = m_tangents[1], tL = m_tangents[2], tR = m_tangents[3];

    // The view runs along -Z. This order numbers the corners bottom left, bottom right, top left,
    // top right, with 0 to 3 near and 4 to 7 far, and the edge tables and the planes below depend
    // on it. With P = 0, unit axes, tangents of 1, near 1 and far 10, corner 0 is (-1.01, -1.01,
    // -1.01) and corner 7 is (10, 10, -10).
    const fc::Vec3d dirs[4] = {Z + Y * tB + X * tL, Z + Y * tB - X * tR, Z - Y * tT + X * tL, Z - Y * tT - X * tR};
    // The near corners lie 1 % beyond the near distance.
    for (int i = 0; i < 4; ++i) {
        m_corners[i] = P - dirs[i] * (m_near * 1.01);
        m_corners[i + 4] = P - dirs[i] * m_far;
    }

    fc::Vec3d nearNormal = Z / scale;
    nearNormal.Normalize();
    m_planes[FaceNear] = pz::Plane<double>(nearNormal, m_corners[0]);
    // The order of the three corners decides which way a normal points. Swapping two of them would
    // turn the face inward and reverse its inside and outside in the tests.
    m_planes[FaceFar] = pz::Plane<double>(m_corners[4], m_corners[7], m_corners[5]);
    m_planes[FaceLeft] = pz::Plane<double>(m_corners[0], m_corners[6], m_corners[4]);
    m_planes[FaceRight] = pz::Plane<double>(m_corners[5], m_corners[7], m_corners[1]);
    m_planes[FaceBottom] = pz::Plane<double>(m_corners[5], m_corners[0], m_corners[4]);
    m_planes[FaceTop] = pz::Plane<double>(m_corners[7], m_corners[6], m_corners[2]);
    for (int i = 0; i < 6; ++i)
        m_masks[i] = VertexMask(m_planes[i].normal);

    // Axis-times-edge candidates of the separating axis test between a world box and the frustum:
    // a candidate counts only when the whole frustum lies on one side of it.
    m_separatingPlanes.clear();
    const fc::Vec3d worldAxes[3] = {fc::Vec3d(0, 0, 1), fc::Vec3d(0, 1, 0), fc::Vec3d(1, 0, 0)};
    const int edges[4][2] = {{3, 7}, {2, 6}, {1, 5}, {0, 4}};
    for (const fc::Vec3d& axis : worldAxes) {
        for (const auto& edge : edges) {
            const fc::Vec3d& ci = m_corners[edge[0]];
            TSeparatingPlane sp;
            sp.plane = pz::Plane<double>(axis.CrossProduct(m_corners[edge[1]] - ci), ci);
            int shared = -1;
            bool oneSide = true;
            for (int k = 0; k < 8 && oneSide; ++k) {
                // The edge's own two corners lie on the plane by construction, and rounding could
                // put them on either side, so they have no say.
                if (k == edge[0] || k == edge[1])
                    continue;
                const int position = fc::G3::PointPositionToPlane(sp.plane, m_corners[k]);
                if (shared < 0)
                    shared = position;
                oneSide = position == shared;
            }
            if (!oneSide)
                continue;
            // Turns the plane round so that the frustum ends up behind it, as with the six faces.
            // Normal and d have to change sign together, or the plane itself would move.
            if (shared == fc::G3::InFrontOfPlane) {
                sp.plane.normal = -sp.plane.normal;
                sp.plane.d = -sp.plane.d;
            }
            // Has to follow the flip, because the mask encodes the signs of the final normal.
            sp.mask = VertexMask(sp.plane.normal);
            m_separatingPlanes.push_back(sp);
        }
    }
}

bool NCFrustumClip::PlanePosition(const pz::Plane<double>& plane, const fc::Vec3d& p)
{
    return plane.GetDistance(p) <= 0;
}

bool NCFrustumClip::CheckPointIsInside(const fc::Vec3d& p) const
{
    for (const pz::Plane<double>& plane : m_planes) {
        if (plane.GetDistance(p) > 0)
            return false;
    }
    return true;
}

// Planes are tried in index order. With r = 5, a distance of 6 returns outside, anything from -5
// to 5 returns intersecting, and -5.1 moves on to the next plane. Inside therefore needs the
// centre deeper than r behind all six.
eFrustumIntersection NCFrustumClip::GetSpherePositionToFrustum(const fc::Vec3d& c, double r) const
{
    for (const pz::Plane<double>& plane : m_planes) {
        const double s = plane.GetDistance(c);
        if (s > r)
            return FrustumOutside;
        if (s >= -r)
            return FrustumIntersects;
    }
    return FrustumInside;
}

// Uses just the four side faces, so near and far distance play no part. Points that are outside
// different faces, with no single face excluding all of them, give intersecting.
eFrustumIntersection NCFrustumClip::GetTileEnclosurePositionToFrustum(const fc::Vec3d* points, int count) const
{
    if (count == 0)
        return FrustumOutside;
    if (count < 0)
        return FrustumInside;
    bool anyOutside = false;
    for (int face = FaceLeft; face <= FaceTop; ++face) {
        int outside = 0;
        for (int i = 0; i < count; ++i) {
            if (m_planes[face].GetDistance(points[i]) > 0)
                ++outside;
        }
        if (outside == count)
            return FrustumOutside;
        anyOutside = anyOutside || outside > 0;
    }
    return anyOutside ? FrustumIntersects : FrustumInside;
}

eFrustumIntersection NCFrustumClip::GetAABoxPositionToFrustum(const fc::Vec3d* box) const
{
    bool intersects = false;
    for (int face = FaceTop; face >= FaceNear; --face) {
        const pz::Plane<double>& plane = m_planes[face];
        if (plane.GetDistance(InnerVertex(box, m_masks[face])) > 0)
            return FrustumOutside;
        if (plane.GetDistance(OuterVertex(box, m_masks[face])) > 0)
            intersects = true;
    }
    if (!intersects)
        return FrustumInside;
    // A box beside an edge or corner of the frustum can straddle face planes without touching the
    // frustum. These planes have the frustum wholly behind them, so a box wholly in front of one
    // is separated from it.
    for (const TSeparatingPlane& sp : m_separatingPlanes) {
        if (sp.plane.GetDistance(InnerVertex(box, sp.mask)) > 0)
            return FrustumOutside;
    }
    return FrustumIntersects;
}

// Returns 2 when the whole box is outside this face and 0 otherwise; point receives the deciding
// corner in both cases.
int NCFrustumClip::GetAABoxNearPointToFrustumPlane(const fc::Vec3d* box, TFaces face, fc::Vec3d& point) const
{
    point = InnerVertex(box, m_masks[face]);
    return m_planes[face].GetDistance(point) > 0 ? 2 : 0;
}

// Here 2 means that at least one corner is outside this face, and 0 that the whole box is behind
// it.
int NCFrustumClip::GetAABoxFarPointToFrustumPlane(const fc::Vec3d* box, TFaces face, fc::Vec3d& point) const
{
    point = OuterVertex(box, m_masks[face]);
    return m_planes[face].GetDistance(point) > 0 ? 2 : 0;
}

// Clips against one plane and returns 1 if an edge crossed it, otherwise 2. An outline wholly in
// front also returns 2, with outCount 0. In a closed outline an edge adds its start point and any
// crossing, and leaves its end to the next edge; a single segment has no next edge and adds its
// end itself.
int NCFrustumClip::ClipAfterPlane(int plane, const fc::Vec3d* in, int count, fc::Vec3d* out, int& outCount,
                                  bool closed) const
{
    outCount = 0;
    int result = 2;
    const pz::Plane<double>& pl = m_planes[plane];
    const bool singleSegment = count == 2 && !closed;
    const int edgeCount = count <= 0 ? 0 : (closed ? count : count - 1);
    for (int i = 0; i < edgeCount; ++i) {
        const fc::Vec3d& a = in[i];
        const fc::Vec3d& b = in[i + 1 < count ? i + 1 : 0];
        const bool keptA = fc::Kept(fc::G3::PointPositionToPlane(pl, a));
        const bool keptB = fc::Kept(fc::G3::PointPositionToPlane(pl, b));
        fc::Vec3d hit;
        if (keptA && keptB) {
            fc::Append(out, outCount, a);
            if (singleSegment)
                fc::Append(out, outCount, b);
        } else if (!keptA && keptB) {
            // The kept end is passed first here and in the opposite case below, so an edge walked
            // in either direction yields the same crossing point.
            if (fc::G3::PlaneIntersectSegment(pl, b, a, hit))
                fc::Append(out, outCount, hit);
            if (singleSegment)
                fc::Append(out, outCount, b);
            result = 1;
        } else if (keptA && !keptB) {
            fc::Append(out, outCount, a);
            if (fc::G3::PlaneIntersectSegment(pl, a, b, hit))
                fc::Append(out, outCount, hit);
            else
                --outCount;
            result = 1;
        }
    }
    return result;
}

// Counts what ClipAfterPlane could write at most, without computing crossings, so its cases must
// be changed along with that method's. A closed square with one corner cut off gives 1 + 2 + 1 + 1
// = 5.
int NCFrustumClip::StageBound(int plane, const fc::Vec3d* in, int count, bool closed) const
{
    const pz::Plane<double>& pl = m_planes[plane];
    const bool singleSegment = count == 2 && !closed;
    const int edgeCount = count <= 0 ? 0 : (closed ? count : count - 1);
    int bound = 0;
    for (int i = 0; i < edgeCount; ++i) {
        const bool keptA = fc::Kept(fc::G3::PointPositionToPlane(pl, in[i]));
        const bool keptB = fc::Kept(fc::G3::PointPositionToPlane(pl, in[i + 1 < count ? i + 1 : 0]));
        if (keptA && keptB)
            bound += singleSegment ? 2 : 1;
        else if (keptB)
            bound += singleSegment ? 2 : 1;
        else if (keptA)
            bound += 2;
    }
    return bound;
}

// Returns 0 on failure, 1 if something was cut and 2 if no edge crossed a plane. Look at outCount
// as well, since a line wholly outside can give 2 with no points. out needs room for 3 * count
// points, because intermediate stages are written there too.
int NCFrustumClip::ClipPolyline(const fc::Vec3d* in, int count, fc::Vec3d* out, int& outCount, bool closed)
{
    outCount = 0;
    // The upper limit keeps 3 * count from overflowing an int.
    if (count < 0 || count > INT_MAX / 3)
        return 0;
    const int capacity = 3 * count;
    if (m_clipBufferCapacity < capacity) {
        pzAlloc::operator delete[](m_clipBuffer);
        m_clipBuffer = nullptr;
        m_clipBufferCapacity = 0;
        void* block = pzAlloc::operator new[](std::size_t(capacity) * sizeof(fc::Vec3d));
        if (!block)
            return 0;
        m_clipBuffer = static_cast<fc::Vec3d*>(block);
        for (int i = 0; i < capacity; ++i)
            new (&m_clipBuffer[i]) fc::Vec3d();
        m_clipBufferCapacity = capacity;
    }

    int result = 2;
    const fc::Vec3d* src = in;
    int srcCount = count;
    for (int plane = FaceNear; plane <= FaceTop; ++plane) {
        // Each crossing adds a point, so a non-convex outline can outgrow 3 * count: stop rather
        // than write past either buffer.
        if (StageBound(plane, src, srcCount, closed) > capacity) {
            outCount = 0;
            return 0;
        }
        // Stages alternate between the two buffers, so none reads the array it writes. The last
        // plane's index must be odd for the result to end up in out.
        fc::Vec3d* dst = (plane % 2 == 0) ? m_clipBuffer : out;
        int dstCount = 0;
        if (ClipAfterPlane(plane, src, srcCount, dst, dstCount, closed) == 1)
            result = 1;
        if (dstCount == 0) {
            outCount = 0;
            return result;
        }
        src = dst;
        srcCount = dstCount;
    }
    outCount = srcCount;
    return result;
}

bool NCFrustumClip::IntersectionWithPlane(const pz::Plane<double>& plane, int& count, fc::Vec3d* points) const
{
    count = 0;
    for (const auto& edge : fc::kAllEdges) {
        fc::Vec3d hit;
        if (!fc::G3::PlaneIntersectSegment(plane, m_corners[edge[0]], m_corners[edge[1]], hit))
            continue;
        // A plane through a corner hits several edges at the same point, which is stored once. The
        // points come in the order of the edge table, not in order around the cut.
        bool seen = false;
        for (int i = 0; i < count && !seen; ++i)
            seen = points[i] == hit;
        if (!seen)
            points[count++] = hit;
    }
    return true;
}

// Skips the duplicate check, so a plane through a corner may give the same point more than once.
// Six entries are enough for points.
bool NCFrustumClip::FastIntersectionWithPlane(const pz::Plane<double>& plane, int& count, fc::Vec3d* points) const
{
    count = 0;
    for (const auto& edge : fc::kFastEdges) {
        fc::Vec3d hit;
        if (fc::G3::PlaneIntersectSegment(plane, m_corners[edge[0]], m_corners[edge[1]], hit))
            points[count++] = hit;
    }
    return true;
}

bool NCFrustumClip::FastIntersectionWithPlane(const pz::Plane<double>& plane, int& count,
                                              pz::Vec2<int>* points) const
{
    fc::Vec3d hits[6];
    FastIntersectionWithPlane(plane, count, hits);
    // Drops y and rounds x and z to the nearest integer: 2.5 becomes 3 and -2.5 becomes -3.
    for (int i = 0; i < count; ++i)
        points[i] = pz::Vec2<int>(fc::RoundHalfAway(hits[i].x), fc::RoundHalfAway(hits[i].z));
    return true;
}

bool NCFrustumClip::FastIntersectionWithPlane_Precise(const pz::Plane<double>& plane, int& count,
                                                      pz::Vec2<int>* points) const
{
    fc::Vec3d hits[6];
    FastIntersectionWithPlane(plane, count, hits);
    // Limits the values before rounding so that they fit an int: a hit at x = 3e9 becomes
    // 2147483646.
    auto clamp = [](double v) { return v < -2147483647.0 ? -2147483647.0 : (v > 2147483646.0 ? 2147483646.0 : v); };
    for (int i = 0; i < count; ++i)
        points[i] = pz::Vec2<int>(fc::RoundHalfAway(clamp(hits[i].x)), fc::RoundHalfAway(clamp(hits[i].z)));
    return true;
}

bool NCFrustumClip::RayIntersectsEnvelope(const pz::Vec2<int>& o, const pz::Vec2<int>& d, const pz::Envelope<int>& e)
{
    // Tests the whole line through o, so a rectangle behind the origin counts as well. The
    // envelope needs left <= right and top <= bottom.
    return fc::LineMeetsRectangle(o.x, o.y, d.x, d.y, e.left, e.top, e.right, e.bottom);
}

bool NCFrustumClip::RayIntersectsBBox(const pz::Vec3<int>& o, const pz::Vec3<int>& d, const pz::Vec3<int>* box,
                                      int projections)
{
    const pz::Vec3<int>& lo = box[0];
    const pz::Vec3<int>& hi = box[1];
    // Bit 1 tests the x-z projection, bit 2 x-y and bit 4 y-z, and one miss is enough to reject. A
    // clear bit skips its projection, so fewer bits give a looser test, and 0 returns true.
    if ((projections & 1) && !fc::LineMeetsRectangle(o.x, o.z, d.x, d.z, lo.x, lo.z, hi.x, hi.z))
        return false;
    if ((projections & 2) && !fc::LineMeetsRectangle(o.x, o.y, d.x, d.y, lo.x, lo.y, hi.x, hi.y))
        return false;
    if ((projections & 4) && !fc::LineMeetsRectangle(o.y, o.z, d.y, d.z, lo.y, lo.z, hi.y, hi.z))
        return false;
    return true;
}

bool NCFrustumClip::IntersectsPolygon(const fc::Vec3d* points, int count, eFrustumIntersection& perPlane) const
{
    static_assert(sizeof(eFrustumIntersection) >= 4, "four per-plane bytes live in the result");
    // perPlane serves as storage for one byte per side face, not as an enum value: 1 is wholly
    // behind, 2 partly outside, 3 wholly outside. After a return of false the bytes of later faces
    // are unwritten.
    byte* codes = reinterpret_cast<byte*>(&perPlane);
    for (int face = FaceLeft; face <= FaceTop; ++face) {
        int outside = 0;
        for (int i = 0; i < count; ++i) {
            if (m_planes[face].GetDistance(points[i]) > 0)
                ++outside;
        }
        byte& code = codes[face - FaceLeft];
        // With >= an empty polygon counts as outside on the first face.
        if (outside >= count) {
            code = 3;
            return false;
        }
        code = outside > 0 ? 2 : 1;
    }
    return true;
}
