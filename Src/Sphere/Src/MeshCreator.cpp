// Tile meshes: terrain and flat grids with skirts, outlines, wireframes and derived height grids.
#include <Sphere/MeshCreator.h>

#include <Platform/IO/Log.h>
#include <Platform/Math/Envelope.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/IMesh3DCallback.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const char* const kMeshCreatorSrc = "Src/Sphere/Src/MeshCreator";

// Half away from zero, as the grid points of neighbouring tiles must meet on shared borders.
int RoundAway(double v)
{
    return int(v >= 0.0 ? v + 0.5 : v - 0.5);
}

// A tile's grid: the shifted position and texture coordinates of point (x, y). One step serves
// both axes: quadtree tiles are square in shifted units.
struct TTileGrid {
    int left = 0;
    int top = 0;
    double step = 0;
    float texStep = 0;

    TTileGrid(const pz::Vec2<int>* corners, int division)
        : left(corners[0].x), top(corners[0].y),
          step((double(corners[1].x) - double(corners[0].x)) / division), texStep(float(1.0 / division))
    {
    }
    pz::Vec2<int> Point(int x, int y) const { return pz::Vec2<int>(left + RoundAway(x * step), top + RoundAway(y * step)); }
};

pz::Vec3<double> CentreOf(const pz::Vec3<double>* centre)
{
    return centre ? *centre : pz::Vec3<double>(0, 0, 0);
}

// The globe point scaled along its direction from the origin to radius (1 + h k) * radius; a
// point at the origin stays there.
pz::Vec3<double> Elevated(const CSphere& sphere, const pz::Vec2<int>& point, double h, double radius)
{
    pz::Vec3<double> p = sphere.TransformShiftedToCartesian(point);
    const double len = p.Length();
    if (len != 0.0)
        p = p * ((1.0 + h * CSphere::kHeightScale) * radius / len);
    return p;
}

// Stop k = 0..4d of the border walk: along y = 0 with x rising, x = d with y rising, y = d with x
// falling, x = 0 with y falling; the last stop lies on the first.
void BorderStop(int k, int d, int& x, int& y)
{
    if (k <= d) {
        x = k;
        y = 0;
    } else if (k <= 2 * d) {
        x = d;
        y = k - d;
    } else if (k <= 3 * d) {
        x = 3 * d - k;
        y = d;
    } else {
        x = 0;
        y = 4 * d - k;
    }
}

float* WritePosition(float* out, const pz::Vec3<double>& p, const pz::Vec3<double>& centre)
{
    out[0] = float(p.x - centre.x);
    out[1] = float(p.y - centre.y);
    out[2] = float(p.z - centre.z);
    return out + 3;
}

float* WriteVertex(float* out, const pz::Vec3<double>& p, const pz::Vec3<double>& centre, const TTileGrid& grid, int x, int y)
{
    out = WritePosition(out, p, centre);
    out[0] = float(x) * grid.texStep;
    out[1] = float(y) * grid.texStep;
    return out + 2;
}

// Two triangles per cell, split along the diagonal from (x, y) to (x + 1, y + 1).
unsigned short* WriteGridTriangles(unsigned short* out, int d)
{
    for (int x = 0; x < d; ++x)
        for (int y = 0; y < d; ++y) {
            const int v = x * (d + 1) + y;
            const unsigned short t[6] = {(unsigned short)v,           (unsigned short)(v + d + 2), (unsigned short)(v + 1),
                                         (unsigned short)v,           (unsigned short)(v + d + 1), (unsigned short)(v + d + 2)};
            std::memcpy(out, t, sizeof(t));
            out += 6;
        }
    return out;
}

unsigned short* WriteTriangle(unsigned short* out, int a, int b, int c)
{
    out[0] = (unsigned short)a;
    out[1] = (unsigned short)b;
    out[2] = (unsigned short)c;
    return out + 3;
}

// The quads between the border and the skirt ring (S_k at index (d + 1)^2 + k), in walk order.
unsigned short* WriteSkirtTriangles(unsigned short* out, int d)
{
    const int s = (d + 1) * (d + 1);
    auto G = [d](int x, int y) { return x * (d + 1) + y; };
    for (int x = 0; x < d; ++x) {
        const int k = s + x;
        out = WriteTriangle(out, G(x, 0), k, G(x + 1, 0));
        out = WriteTriangle(out, G(x + 1, 0), k, k + 1);
    }
    for (int y = 1; y <= d; ++y) {
        const int k = s + d + y;
        out = WriteTriangle(out, G(d, y), G(d, y - 1), k);
        out = WriteTriangle(out, k, G(d, y - 1), k - 1);
    }
    for (int x = d - 1; x >= 0; --x) {
        const int k = s + 3 * d - x;
        out = WriteTriangle(out, k, G(x, d), k - 1);
        out = WriteTriangle(out, k - 1, G(x, d), G(x + 1, d));
    }
    for (int y = d - 1; y >= 0; --y) {
        const int k = s + 4 * d - y;
        out = WriteTriangle(out, k - 1, k, G(0, y + 1));
        out = WriteTriangle(out, G(0, y + 1), k, G(0, y));
    }
    return out;
}

// Sizes both arrays once; when either cannot be had both are emptied, so that no caller draws a
// mesh whose indices reach past its vertices.
bool SizeArrays(pz::vector<float>& vertices, std::size_t floats, pz::vector<unsigned short>& indices, std::size_t count)
{
    vertices.resize(floats);
    indices.resize(count);
    if (vertices.size() == floats && indices.size() == count)
        return true;
    vertices.resize(0);
    indices.resize(0);
    return false;
}

} // namespace

void CMeshCreator::MakeMesh3D(CSphere* sphere, pz::Vec2<int>* corners, int division, int32* heights,
                              pz::vector<float>& vVertices, pz::vector<unsigned short>& vIndices,
                              IMesh3DCallback* callback, bool bSkirt, pz::Vec3<double>* centre, int level)
{
    const int d = division;
    if (d <= 0)
        return;
    const std::size_t gridVertices = std::size_t(d + 1) * std::size_t(d + 1);
    // Sized for the skirt up front, and cut back after: one allocation per array.
    if (!SizeArrays(vVertices, 5 * (gridVertices + 4 * std::size_t(d) + 1), vIndices, 6 * std::size_t(d) * std::size_t(d + 4)))
        return;
    const TTileGrid grid(corners, d);
    const pz::Vec3<double> c = CentreOf(centre);
    const double radius = sphere->GetRadius();
    int32 least = 2147483647, greatest = -2147483647;

    float* out = vVertices.data();
    for (int x = 0; x <= d; ++x)
        for (int y = 0; y <= d; ++y) {
            const int32 h = heights[x + (d + 1) * y];
            const pz::Vec3<double> p = Elevated(*sphere, grid.Point(x, y), h, radius);
            out = WriteVertex(out, p, c, grid, x, y);
            if (callback) {
                pz::Vec3<float> absolute(float(p.x), float(p.y), float(p.z));
                callback->MeshCallback(absolute, x, y, d);
            }
            if (bSkirt) {
                least = h < least ? h : least;
                greatest = h > greatest ? h : greatest;
            }
        }
    unsigned short* idx = WriteGridTriangles(vIndices.data(), d);

    float depth = 0.0f;
    if (bSkirt)
        depth = level > 3 ? float((int64_t(greatest) - int64_t(least)) >> 1) : float(greatest);
    if (bSkirt && depth != 0.0f) {
        for (int k = 0; k <= 4 * d; ++k) {
            int x = 0, y = 0;
            BorderStop(k, d, x, y);
            const double h = double(float(heights[x + (d + 1) * y]) - depth);
            out = WriteVertex(out, Elevated(*sphere, grid.Point(x, y), h, radius), c, grid, x, y);
        }
        idx = WriteSkirtTriangles(idx, d);
        const std::size_t nCurrentIndex = std::size_t(idx - vIndices.data());
        const std::size_t nCurrent = std::size_t(out - vVertices.data());
        if (nCurrentIndex != vIndices.size())
            pz::System::Assert(false, "nCurrentIndex == vIndices.size()", PZ_FUNC_NAME, kMeshCreatorSrc, __LINE__);
        if (nCurrent != vVertices.size())
            pz::System::Assert(false, "nCurrent == vVertices.size()", PZ_FUNC_NAME, kMeshCreatorSrc, __LINE__);
    }
    vVertices.resize(std::size_t(out - vVertices.data()));
    vIndices.resize(std::size_t(idx - vIndices.data()));
}

void CMeshCreator::MakeMesh2D(CSphere* sphere, pz::Vec2<int>* corners, int division, pz::vector<float>& vVertices,
                              pz::vector<unsigned short>& vIndices, int height, pz::Vec3<double>* centre)
{
    const int d = division;
    // A division of 0 has no grid step.
    if (d <= 0)
        return;
    if (!SizeArrays(vVertices, 5 * std::size_t(d + 1) * std::size_t(d + 1), vIndices, 6 * std::size_t(d) * std::size_t(d)))
        return;
    const TTileGrid grid(corners, d);
    const pz::Vec3<double> c = CentreOf(centre);
    float* out = vVertices.data();
    for (int x = 0; x <= d; ++x)
        for (int y = 0; y <= d; ++y) {
            const pz::Vec2<int> pt = grid.Point(x, y);
            out = WriteVertex(out, sphere->TransformShiftedToCartesian(pz::Vec3<int>(pt.x, pt.y, height)), c, grid, x, y);
        }
    WriteGridTriangles(vIndices.data(), d);
}

void CMeshCreator::MakeMesh3D_Contour(CSphere* sphere, pz::Vec2<int>* corners, int division, int32* heights,
                                      float* points, int& count, pz::Vec3<double>* centre,
                                      CSphereDataCameraSpecific* unused, CTileRender* unusedTile)
{
    (void)unused;
    (void)unusedTile;
    const int d = division;
    count = 0;
    if (d <= 0)
        return;
    const TTileGrid grid(corners, d);
    const pz::Vec3<double> c = CentreOf(centre);
    float* out = points;
    for (int k = 0; k <= 4 * d; ++k) {
        int x = 0, y = 0;
        BorderStop(k, d, x, y);
        out = WritePosition(out, Elevated(*sphere, grid.Point(x, y), heights[x + (d + 1) * y], 1.0), c);
    }
    count = 3 * (4 * d + 1);
}

void CMeshCreator::MakeMesh3D_Wireframe(CSphere* sphere, pz::Vec2<int>* corners, int division, int32* heights,
                                        float* points, int& vertexCount, unsigned short* indices, int& indexCount,
                                        pz::Vec3<double>* centre, CSphereDataCameraSpecific* unused,
                                        CTileRender* unusedTile)
{
    (void)unused;
    (void)unusedTile;
    const int d = division;
    vertexCount = indexCount = 0;
    if (d <= 0)
        return;
    const TTileGrid grid(corners, d);
    const pz::Vec3<double> c = CentreOf(centre);
    float* out = points;
    for (int x = 0; x <= d; ++x)
        for (int y = 0; y <= d; ++y)
            out = WritePosition(out, Elevated(*sphere, grid.Point(x, y), heights[x + (d + 1) * y], 1.0), c);
    unsigned short* idx = indices;
    for (int x = 0; x < d; ++x)
        for (int y = 0; y < d; ++y) {
            const int v = x * (d + 1) + y;
            const int lines[12] = {v, v + d + 2, v + d + 2, v + 1, v + 1, v, v, v + d + 1, v + d + 1, v + d + 2, v + d + 2, v};
            for (int i : lines)
                *idx++ = (unsigned short)i;
        }
    vertexCount = (d + 1) * (d + 1);
    indexCount = 12 * d * d;
}

void CMeshCreator::MakeFromParent(pz::shared_ptr<int[]> ancestorHeights, int ancestorDivision, int32* heights,
                                  int division, uint64 tileId, uint64 ancestorId, IMesh3DCallback* callback)
{
    uint32 column = 0, row = 0, level = 0;
    qttools::TTileIdOps64::UnbuildID64(tileId, column, row, level);
    // A tile without a marker reads as level -1 and so fails the check below.
    const int lvlDiff = int(level) - int(qttools::TTileIdOps64::GetLevel64(ancestorId));
    if (lvlDiff < 0) {
        pz::System::Assert(false, "lvlDiff >= 0", PZ_FUNC_NAME, kMeshCreatorSrc, __LINE__);
        return;
    }
    const int32* parent = ancestorHeights.get();
    const int pd = ancestorDivision;
    const int d = division;
    if (!parent || !heights || pd <= 0 || d <= 0)
        return;
    // The tile's place among the 2^delta x 2^delta descendants of the ancestor.
    const uint32 span = 1u << lvlDiff;
    row &= span - 1;
    column &= span - 1;
    const int rowLength = pd + 1;

    if ((pd >> lvlDiff) == d) {
        for (int r = 0; r <= d; ++r)
            std::memcpy(heights + std::size_t(r) * (d + 1),
                        parent + (std::size_t(row) * d + r) * rowLength + std::size_t(column) * d,
                        sizeof(int32) * std::size_t(d + 1));
    } else {
        // One ancestor cell holds the whole tile: interpolate on its two triangles, split along
        // the diagonal the grid triangles use.
        const float s = float(span) / float(pd);
        const float fr = float(row) / s;
        const float fc = float(column) / s;
        int r0 = int(fr), c0 = int(fc), r1 = int(1.0 + double(fr));
        // At the deepest levels a float row can round up onto the ancestor's last edge.
        r0 = r0 < pd ? r0 : pd - 1;
        c0 = c0 < pd ? c0 : pd - 1;
        r1 = r1 <= pd ? r1 : pd;
        const float fy = float(double(fr) - r0);
        const float fx = float(double(fc) - c0);
        const float step = (float(column + 1) / s - float(column) / s) / float(d);
        const int64_t h00 = parent[r0 * rowLength + c0];
        const int64_t h01 = parent[r0 * rowLength + c0 + 1];
        const int64_t h10 = parent[r1 * rowLength + c0];
        const int64_t h11 = parent[r1 * rowLength + c0 + 1];

        pz::Envelope<int> env(0);
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(ancestorId, env);
        float O = float(std::abs(double(env.right) - double(env.left))) / float(pd);
        int64_t P = int64_t(O);
        // An ancestor without an envelope (beyond the deepest grid level): the planes themselves.
        if (P == 0) {
            O = 1.0f;
            P = 1;
        }
        const float a01 = float(P * (h01 - h00));
        const float a11 = float(P * (h11 - h00));
        const float a10 = float(P * (h10 - h00));
        const float pp = float(P * P);
        for (int i = 0; i < (d + 1) * (d + 1); ++i) {
            const int c = i % (d + 1);
            const int r = i / (d + 1);
            const float u = float(c) * step + fx;
            const float v = float(r) * step + fy;
            if (u > v)
                heights[i] = int32(h00 + int64_t(std::trunc((u * O * a01 + v * O * (a11 - a01)) / pp)));
            else
                heights[i] = int32(h00 + int64_t(std::trunc((u * O * (a10 - a11) - v * O * a10) / -pp)));
        }
    }
    if (callback)
        callback->MeshCallbackParent(tileId, ancestorId, heights, d);
}
