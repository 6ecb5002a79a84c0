// A tile's world copy of its terrain mesh: boxes for pruning, ray hits and heights from the grid.
#include <Sphere/TileRender.h>

#include <Platform/Math/Geometry3D.h>

#include <algorithm>
#include <cmath>

void CTileRender::CreateMeshData(int division)
{
    DestroyMeshData();
    // The grid has columns 0 to 64, so 64 is the largest division. Anything else leaves the grid
    // empty, which MeshCallback and the ray test recognise by the null column.
    if (division < 0 || division > 64)
        return;
    for (int x = 0; x <= division; ++x)
        m_grid[x] = new pz::Vec3<double>[size_t(division + 1)]();
}

void CTileRender::DestroyMeshData()
{
    for (pz::Vec3<double>*& row : m_grid) {
        delete[] row;
        // The null allows repeated calls and marks the column as absent.
        row = nullptr;
    }
}

// Takes one finished mesh vertex, stores it in the grid, and widens the tile's box and the smaller
// boxes that GetMeshRayIntersection prunes with.
void CTileRender::MeshCallback(pz::Vec3<float>& p, int x, int y, int)
{
    if (x < 0 || x > 64 || y < 0 || y > 64 || !m_grid[x])
        return;
    const pz::Vec3<double> point(p.x, p.y, p.z);
    m_grid[x][y] = point;
    const float v[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
        m_boxMin[k] = std::min(m_boxMin[k], v[k]);
        m_boxMax[k] = std::max(m_boxMax[k], v[k]);
    }
    const int d = m_meshDivision;
    const int o = m_originalDivision;
    if (o <= 0 || d < o)
        return;
    // There are q mesh steps to one height cell, a height cells to one box and n boxes to a side.
    // With d = 64 and o = 16 these are 4, 2 and 8; the vertex x = 16 is in cell 4, on the border
    // of boxes 1 and 2, and widens both.
    const int q = d / o;
    const int cx = x / q, cy = y / q;
    const int a = o <= 8 ? 1 : o >> 3;
    const int n = o <= 8 ? o : o / a;
    // A vertex on a border between boxes belongs to every box that meets there.
    for (int i = std::max((cx - 1) / a, 0); i <= std::min(cx / a, n - 1); ++i) {
        for (int j = std::max((cy - 1) / a, 0); j <= std::min(cy / a, n - 1); ++j) {
            // The stride is 8 even when a side has fewer boxes; GetAABoxSub and the ray test use
            // the same index.
            pz::Vec3<double>& lo = m_subMin[i + 8 * j];
            pz::Vec3<double>& hi = m_subMax[i + 8 * j];
            lo.x = std::min(lo.x, point.x), lo.y = std::min(lo.y, point.y), lo.z = std::min(lo.z, point.z);
            hi.x = std::max(hi.x, point.x), hi.y = std::max(hi.y, point.y), hi.z = std::max(hi.z, point.z);
        }
    }
}

void CTileRender::GetAABox(pz::Vec3<double>& minimum, pz::Vec3<double>& maximum) const
{
    minimum = pz::Vec3<double>(m_boxMin[0], m_boxMin[1], m_boxMin[2]);
    maximum = pz::Vec3<double>(m_boxMax[0], m_boxMax[1], m_boxMax[2]);
}

void CTileRender::GetAABoxSub(int i, int j, pz::Vec3<double>& minimum, pz::Vec3<double>& maximum) const
{
    minimum = m_subMin[i + 8 * j];
    maximum = m_subMax[i + 8 * j];
}

// This is the Möller–Trumbore test with the two edges exchanged: u is the weight of v2 and v that
// of v1. Either sign of det is accepted, so a triangle is hit from both sides.
bool CTileRender::RayTriangle(const pz::Vec3<double>& origin, const pz::Vec3<double>& direction,
                              const pz::Vec3<double>& v0, const pz::Vec3<double>& v1, const pz::Vec3<double>& v2,
                              pz::Vec3<double>& point) const
{
    const pz::Vec3<double> e1 = v1 - v0, e2 = v2 - v0;
    const pz::Vec3<double> p = direction.CrossProduct(e1);
    const double det = e2.DotProduct(p);
    // The ray runs parallel to the triangle, or the triangle has no area; dividing by det would
    // give meaningless weights.
    if (det > -1e-14 && det < 1e-14)
        return false;
    const pz::Vec3<double> t0 = origin - v0;
    const double u = t0.DotProduct(p) / det;
    if (u < 0.0 || u > 1.0)
        return false;
    const pz::Vec3<double> q = t0.CrossProduct(e2);
    const double v = direction.DotProduct(q) / det;
    if (v < 0.0 || u + v > 1.0)
        return false;
    const double t = e1.DotProduct(q) / det;
    // Behind the origin is no hit: the callers cast forward from the camera.
    if (t < 0.0)
        return false;
    point = origin + direction * t;
    return true;
}

// Tests the triangles of those boxes the ray enters and returns the hit nearest to the origin. The
// output hit is written only on success.
bool CTileRender::GetMeshRayIntersection(pz::Vec3<double>& origin, pz::Vec3<double>& direction, pz::Vec3<double>& hit)
{
    m_lastTrianglesTested = 0;
    const int o = m_originalDivision;
    const int d = m_meshDivision;
    if (!m_heights || o <= 0 || d < o || !m_grid[0])
        return false;
    // With o = 16 and d = 64 there are b = 8 boxes a side, each s = 8 grid steps wide, and
    // triangles of a = 4 steps: 2 * 2 cells or 8 triangles a box. The division must nest this way
    // to match the boxes filled by MeshCallback.
    const int b = std::min(o, 8);
    const int s = d / b;
    const int a = d / o;
    // This is also the range limit: a hit at distance 10 or more is not reported.
    float best = 10.0f;
    bool found = false;
    pz::Vec3<double> candidate;
    for (int i = 0; i < b; ++i) {
        for (int j = 0; j < b; ++j) {
            pz::Vec3<double> entry;
            if (!pz::Geometry3D<double>::RayAABoxIntersection(origin, direction, m_subMin[i + 8 * j],
                                                              m_subMax[i + 8 * j], entry, true))
                continue;
            for (int x = i * s; x < (i + 1) * s; x += a) {
                for (int y = j * s; y < (j + 1) * s; y += a) {
                    // Both triangles share the diagonal from (x, y) to (x + a, y + a), the same
                    // split that GetHeightFromMesh uses.
                    const pz::Vec3<double>* tri[2][3] = {{&m_grid[x][y], &m_grid[x + a][y], &m_grid[x + a][y + a]},
                                                        {&m_grid[x][y], &m_grid[x + a][y + a], &m_grid[x][y + a]}};
                    for (auto& t : tri) {
                        ++m_lastTrianglesTested;
                        pz::Vec3<double> point;
                        if (!RayTriangle(origin, direction, *t[0], *t[1], *t[2], point))
                            continue;
                        // The boxes are not visited in order of distance, so a first hit does not
                        // end the search.
                        const float distance = float(pz::Geometry3D<double>::Distance(origin, point));
                        if (distance < best) {
                            best = distance;
                            candidate = point;
                            found = true;
                        }
                    }
                }
            }
        }
    }
    if (!found)
        return false;
    hit = candidate;
    return true;
}

// Finds the grid cell of the point and interpolates linearly in one of its two triangles. Heights
// are stored by rows of d + 1 values.
int32 CTileRender::GetHeightFromMesh(const pz::Vec2<int>& point) const
{
    const int d = m_meshDivision;
    if (!m_heights || d <= 0)
        return kNoHeight;
    const int* heights = m_heights.get();
    const float c = float(std::abs(m_envelope.right - m_envelope.left)) / float(d);
    const int dx = point.x - m_envelope.left;
    const int dy = point.y - m_envelope.top;
    int m = int(float(dx) / c);
    int l = int(float(dy) / c);
    // The single-precision quotient can round up to d at the right or bottom edge.
    m = std::min(std::max(m, 0), d - 1);
    l = std::min(std::max(l, 0), d - 1);
    int rx = dx - int(float(m) * c);
    int ry = dy - int(float(l) * c);
    const int k = int(c);
    // A point on the left border of a cell is moved to the right border of the cell before it,
    // which is the same place; the top border is treated alike below.
    if (rx == 0 && m > 0)
        --m, rx = k;
    if (ry == 0 && l > 0)
        --l, ry = k;
    const int u = l;
    // The heights are widened to 64 bits because they are multiplied by cell sizes and offsets
    // below.
    auto H = [&](int col, int row) { return int64(heights[col + (d + 1) * row]); };
    const int64 A[3] = {0, 0, H(m, u)};
    const int64 B[3] = {k, k, H(m + 1, u + 1)};
    int64 C[3];
    if (rx > ry)
        C[0] = k, C[1] = 0, C[2] = H(m + 1, u);
    else
        C[0] = 0, C[1] = k, C[2] = H(m, u + 1);
    const int64 e1[3] = {B[0] - A[0], B[1] - A[1], B[2] - A[2]};
    const int64 e2[3] = {C[0] - A[0], C[1] - A[1], C[2] - A[2]};
    const int64 denominator = e1[1] * e2[0] - e1[0] * e2[1];
    // The denominator is k * k or its negative, so it is 0 just when a cell is less than one unit
    // wide; the corner height then serves.
    if (denominator == 0)
        return int32(A[2]);
    // Solves the plane through A, B and C. With k = 10, heights 100, 120 and 140 at A, C and B,
    // and the offset (5, 2), the numerator is 5 * 200 + 2 * 200 = 1400, the denominator 100 and
    // the result 114.
    const int64 numerator = int64(rx) * (e1[1] * e2[2] - e1[2] * e2[1]) + int64(ry) * (e1[2] * e2[0] - e1[0] * e2[2]);
    return int32(A[2] + numerator / denominator);
}
