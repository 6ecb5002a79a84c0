// Tile meshes: sizes, vertex and index layout, skirts and their depth, the vertex callback, the
// outline and wireframe, derived height grids, single sizing of the arrays, and positions against
// the globe transform evaluated independently.
#include <Sphere/CSphere.h>
#include <Sphere/IMesh3DCallback.h>
#include <Sphere/MeshCreator.h>

#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <support/AssertionLines.h>
#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace MeshCreator_test {

using Heights = std::vector<int32>;
using HeightFn = std::function<int32(int x, int y, int d)>;

// Grids in 1/32 m, element x + (d + 1) * y.
Heights Grid(int d, const HeightFn& fn)
{
    Heights h(std::size_t(d + 1) * (d + 1));
    for (int y = 0; y <= d; ++y)
        for (int x = 0; x <= d; ++x)
            h[x + (d + 1) * y] = fn(x, y, d);
    return h;
}
int32 Flat(int, int, int) { return 0; }
int32 Ramp(int x, int y, int) { return 3200 * x + 960 * y; }
// 2 km at the centre falling to 0 at the border.
int32 Peak(int x, int y, int d)
{
    const double dx = 2.0 * x / d - 1.0, dy = 2.0 * y / d - 1.0;
    return int32(64000.0 * (1.0 - std::max(std::fabs(dx), std::fabs(dy))));
}
int32 AllNegative(int x, int y, int) { return -3200 - 100 * x - 7 * y; }
int32 AllEqual(int, int, int) { return 12345; }

// A real tile of the grid at some level, its corners as the tile render target passes them.
struct Tile {
    pz::Vec2<int> corners[2];
    explicit Tile(uint32 column, uint32 row, uint32 level)
    {
        pz::Envelope<int> env(0);
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(qttools::TTileIdOps64::BuildID64(column, row, level), env);
        corners[0] = pz::Vec2<int>(env.left, env.top);
        corners[1] = pz::Vec2<int>(env.right, env.bottom);
    }
};

// The globe transform evaluated here: longitude and latitude in degrees, the unit direction, the
// radius lifted by h / 203,872,000.
pz::Vec3<double> Expected(int sx, int sy, double h, double radius)
{
    const double kPi = 3.14159265358979323846;
    const double lon = sx / 3200000.0 * kPi / 180.0, lat = sy / 3200000.0 * kPi / 180.0;
    const double r = radius * (1.0 + h / 203872000.0);
    return pz::Vec3<double>(r * std::cos(lat) * std::cos(lon), r * std::cos(lat) * std::sin(lon), r * std::sin(lat));
}
int GridCoord(int origin, int side, int i, int d)
{
    return origin + int(std::lround(double(side) * i / d));
}

struct Mesh {
    pz::vector<float> vertices;
    pz::vector<unsigned short> indices;
    std::size_t VertexCount() const { return vertices.size() / 5; }
    pz::Vec3<double> Position(std::size_t v, const pz::Vec3<double>& centre) const
    {
        return pz::Vec3<double>(vertices[5 * v] + centre.x, vertices[5 * v + 1] + centre.y, vertices[5 * v + 2] + centre.z);
    }
    std::vector<unsigned short> Indices() const { return std::vector<unsigned short>(indices.begin(), indices.end()); }
};

double Radius(const pz::Vec3<double>& p)
{
    return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
}

class MeshCreatorTest : public qortest::PlatformTest {
protected:
    CSphere m_sphere{0};
    Tile m_tile{37, 11, 5};
    pz::Vec3<double> m_centre{Expected(0, 0, 0, 1)};

    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        const pz::Vec2<int>* c = m_tile.corners;
        m_centre = Expected((c[0].x + c[1].x) / 2, (c[0].y + c[1].y) / 2, 0, 1);
    }
    void Make3D(Mesh& m, int d, Heights& h, bool skirt, int level, IMesh3DCallback* cb = nullptr)
    {
        CMeshCreator::MakeMesh3D(&m_sphere, m_tile.corners, d, h.data(), m.vertices, m.indices, cb, skirt, &m_centre, level);
    }
};

TEST_F(MeshCreatorTest, SizesFollowTheDivision)
{
    for (int d : {1, 2, 8, 64}) {
        const std::size_t grid = std::size_t(d + 1) * (d + 1);
        Heights h = Grid(d, Ramp);
        Mesh withSkirt, without, flat;
        Make3D(withSkirt, d, h, true, 5);
        Make3D(without, d, h, false, 5);
        CMeshCreator::MakeMesh2D(&m_sphere, m_tile.corners, d, flat.vertices, flat.indices, 0, &m_centre);
        EXPECT_EQ(withSkirt.vertices.size(), 5 * (grid + 4 * d + 1)) << d;
        EXPECT_EQ(withSkirt.indices.size(), std::size_t(6 * d * d + 24 * d)) << d;
        EXPECT_EQ(without.vertices.size(), 5 * grid) << d;
        EXPECT_EQ(without.indices.size(), std::size_t(6 * d * d)) << d;
        EXPECT_EQ(flat.vertices.size(), 5 * grid) << d;
        EXPECT_EQ(flat.Indices(), without.Indices()) << d;
        std::vector<float> contour(3 * (4 * d + 1) + 3, -7.0f);
        int count = -1;
        CMeshCreator::MakeMesh3D_Contour(&m_sphere, m_tile.corners, d, h.data(), contour.data(), count, &m_centre, nullptr, nullptr);
        EXPECT_EQ(count, 3 * (4 * d + 1)) << d;
        EXPECT_EQ(contour.back(), -7.0f) << "writes past its points, d " << d;
        // Every index names a vertex of its mesh.
        for (const Mesh* m : {&withSkirt, &without})
            for (unsigned short i : m->indices)
                ASSERT_LT(i, m->VertexCount()) << d;
    }
    Heights h = Grid(64, Ramp);
    Mesh m;
    Make3D(m, 64, h, true, 5);
    EXPECT_EQ(m.VertexCount(), 4482u);
    EXPECT_EQ(m.indices.size(), 26112u);
}

TEST_F(MeshCreatorTest, DivisionOneLayout)
{
    Heights h = Grid(1, Ramp);
    Mesh flat, noSkirt, skirt;
    CMeshCreator::MakeMesh2D(&m_sphere, m_tile.corners, 1, flat.vertices, flat.indices, 0, &m_centre);
    Make3D(noSkirt, 1, h, false, 5);
    Make3D(skirt, 1, h, true, 5);
    const std::vector<unsigned short> grid = {0, 3, 1, 0, 2, 3};
    EXPECT_EQ(flat.VertexCount(), 4u);
    EXPECT_EQ(flat.Indices(), grid);
    EXPECT_EQ(noSkirt.Indices(), grid);
    EXPECT_EQ(skirt.VertexCount(), 9u);
    EXPECT_EQ(skirt.Indices(), std::vector<unsigned short>({0, 3, 1, 0, 2, 3, // grid
                                                             0, 4, 2, 2, 4, 5, // y = 0
                                                             3, 2, 6, 6, 2, 5, // x = 1
                                                             7, 1, 6, 6, 1, 3, // y = 1
                                                             7, 8, 1, 1, 8, 0})); // x = 0
    // Vertex (x, y) at x * 2 + y: texture coordinates (x, y); skirt vertices 4..8 under the grid
    // points (0,0), (1,0), (1,1), (0,1), (0,0), on the same ray and lower.
    const int under[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
    for (int k = 0; k < 5; ++k) {
        const int gx = under[k][0], gy = under[k][1];
        const std::size_t g = std::size_t(gx * 2 + gy), s = std::size_t(4 + k);
        EXPECT_EQ(skirt.vertices[5 * g + 3], float(gx));
        EXPECT_EQ(skirt.vertices[5 * g + 4], float(gy));
        EXPECT_EQ(skirt.vertices[5 * s + 3], float(gx)) << k;
        EXPECT_EQ(skirt.vertices[5 * s + 4], float(gy)) << k;
        const pz::Vec3<double> top = skirt.Position(g, m_centre), low = skirt.Position(s, m_centre);
        EXPECT_LT(Radius(low), Radius(top)) << k;
        const double rt = Radius(top), rl = Radius(low);
        EXPECT_NEAR(top.x / rt, low.x / rl, 1e-6) << k;
        EXPECT_NEAR(top.y / rt, low.y / rl, 1e-6) << k;
        EXPECT_NEAR(top.z / rt, low.z / rl, 1e-6) << k;
    }
}

// Division 2: the cell stride (d + 1) and the stops of every side differ from division 1's.
TEST_F(MeshCreatorTest, DivisionTwoSkirtedIndices)
{
    Heights h = Grid(2, Ramp);
    Mesh m;
    Make3D(m, 2, h, true, 5);
    ASSERT_EQ(m.VertexCount(), 9u + 9u);
    EXPECT_EQ(m.Indices(), std::vector<unsigned short>({0,  4,  1,  0,  3,  4,  1,  5,  2,  1,  4,  5,  // cells x = 0
                                                        3,  7,  4,  3,  6,  7,  4,  8,  5,  4,  7,  8,  // cells x = 1
                                                        0,  9,  3,  3,  9,  10, 3,  10, 6,  6,  10, 11, // y = 0
                                                        7,  6,  12, 12, 6,  11, 8,  7,  13, 13, 7,  12, // x = 2
                                                        14, 5,  13, 13, 5,  8,  15, 2,  14, 14, 2,  5,  // y = 2
                                                        15, 16, 2,  2,  16, 1,  16, 17, 1,  1,  17, 0})); // x = 0
}

// The skirt depth read back from the first skirt vertex: (h - radius change) in 1/32 m.
TEST_F(MeshCreatorTest, SkirtDepthFollowsTheHeightRange)
{
    struct Case {
        const char* name;
        HeightFn fn;
        int level;
        bool skirt;
        double depth; // h(0, 0) minus the height of skirt vertex 0
    };
    const Case cases[] = {
        {"ramp, level > 3: half the range", Ramp, 5, true, (3200 * 4 + 960 * 4) / 2},
        {"odd range rounds down", [](int x, int y, int) { return x == 4 && y == 4 ? 64001 : 0; }, 4, true, 32000},
        {"negative heights", [](int x, int, int) { return x == 0 ? -64001 : 0; }, 9, true, 32000},
        {"all equal, level > 3", AllEqual, 5, false, 0},
        {"flat", Flat, 7, false, 0},
        {"level <= 3: the greatest height", Ramp, 3, true, 3200 * 4 + 960 * 4},
        {"level <= 3, greatest 0", [](int x, int, int) { return -320 * x; }, 2, false, 0},
        {"level <= 3, all negative: above the border", AllNegative, 1, true, double(AllNegative(0, 0, 4))},
    };
    // Centred on grid point (0, 0) at height 0, skirt vertex 0 (under that point) holds only the
    // radial offset (h - depth) k along the point's direction: exact to far below 1/32 m.
    const pz::Vec2<int>& corner = m_tile.corners[0];
    m_centre = Expected(corner.x, corner.y, 0, 1);
    for (const Case& c : cases) {
        Heights h = Grid(4, c.fn);
        Mesh m;
        Make3D(m, 4, h, true, c.level);
        ASSERT_EQ(m.VertexCount(), c.skirt ? 25u + 17u : 25u) << c.name;
        if (!c.skirt)
            continue;
        const float* v = &m.vertices[5 * 25];
        const double skirtHeight = (v[0] * m_centre.x + v[1] * m_centre.y + v[2] * m_centre.z) / CSphere::kHeightScale;
        EXPECT_NEAR(h[0] - skirtHeight, c.depth, 0.05) << c.name;
    }
}

// A callback that records the positions it is told.
class Recorder : public IMesh3DCallback {
public:
    struct Call {
        pz::Vec3<float> position;
        int x, y, division;
    };
    std::vector<Call> calls;
    struct Parent {
        uint64 tile, ancestor;
        int32* heights;
        int division;
    };
    std::vector<Parent> parents;
    void MeshCallback(pz::Vec3<float>& position, int x, int y, int division) override { calls.push_back({position, x, y, division}); }
    void MeshCallbackParent(uint64 tile, uint64 ancestor, int32* heights, int division) override
    {
        parents.push_back({tile, ancestor, heights, division});
    }
};

TEST_F(MeshCreatorTest, CallbackSeesAbsoluteGridVerticesOnly)
{
    const int d = 8;
    Heights h = Grid(d, Peak);
    Mesh m;
    Recorder rec;
    Make3D(m, d, h, true, 6, &rec);
    ASSERT_EQ(m.VertexCount(), std::size_t((d + 1) * (d + 1) + 4 * d + 1));
    ASSERT_EQ(rec.calls.size(), std::size_t((d + 1) * (d + 1)));
    std::set<std::pair<int, int>> seen;
    for (const Recorder::Call& c : rec.calls) {
        EXPECT_EQ(c.division, d);
        EXPECT_TRUE(seen.insert({c.x, c.y}).second) << c.x << "," << c.y;
        const std::size_t v = std::size_t(c.x * (d + 1) + c.y);
        const pz::Vec3<double> p = m.Position(v, m_centre);
        // Absolute, not centre-relative: the centre is about 1 away from the origin.
        EXPECT_NEAR(c.position.x, p.x, 1e-6);
        EXPECT_NEAR(c.position.y, p.y, 1e-6);
        EXPECT_NEAR(c.position.z, p.z, 1e-6);
        EXPECT_GT(std::fabs(c.position.x - m.vertices[5 * v]) + std::fabs(c.position.y - m.vertices[5 * v + 1]) +
                      std::fabs(c.position.z - m.vertices[5 * v + 2]),
                  0.5);
    }
}

TEST_F(MeshCreatorTest, DivisionZeroWritesNothing)
{
    Heights h = {5};
    Mesh m;
    m.vertices.push_back(1.5f);
    m.indices.push_back(9);
    Make3D(m, 0, h, true, 5);
    CMeshCreator::MakeMesh2D(&m_sphere, m_tile.corners, 0, m.vertices, m.indices, 0, &m_centre);
    EXPECT_EQ(m.vertices.size(), 1u);
    EXPECT_EQ(m.vertices[0], 1.5f);
    EXPECT_EQ(m.Indices(), std::vector<unsigned short>({9}));
    float points[6] = {};
    unsigned short lines[4] = {};
    int count = -1, vertexCount = -1, indexCount = -1;
    CMeshCreator::MakeMesh3D_Contour(&m_sphere, m_tile.corners, 0, h.data(), points, count, &m_centre, nullptr, nullptr);
    CMeshCreator::MakeMesh3D_Wireframe(&m_sphere, m_tile.corners, 0, h.data(), points, vertexCount, lines, indexCount,
                                       &m_centre, nullptr, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(vertexCount, 0);
    EXPECT_EQ(indexCount, 0);
}

// The outline and wireframe lie on the unit globe whatever its radius; the mesh uses the radius.
TEST_F(MeshCreatorTest, ContourAndWireframeOnTheElevatedUnitGlobe)
{
    pz::Vec3<double> origin(0, 0, 0);
    CSphere big(0, nullptr, origin, 2.0);
    const int d = 2;
    Heights h = Grid(d, Ramp);
    const pz::Vec2<int>* c = m_tile.corners;
    const int side = c[1].x - c[0].x;
    std::vector<float> contour(27);
    int count = 0;
    CMeshCreator::MakeMesh3D_Contour(&big, m_tile.corners, d, h.data(), contour.data(), count, &m_centre, nullptr, nullptr);
    ASSERT_EQ(count, 27);
    EXPECT_EQ(std::vector<float>(contour.begin(), contour.begin() + 3), std::vector<float>(contour.end() - 3, contour.end()));
    const int walk[9][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}};
    for (int k = 0; k < 9; ++k) {
        const int x = walk[k][0], y = walk[k][1];
        const pz::Vec3<double> want =
            Expected(GridCoord(c[0].x, side, x, d), GridCoord(c[0].y, side, y, d), h[x + 3 * y], 1.0) - m_centre;
        EXPECT_NEAR(contour[3 * k], want.x, 1e-6) << k;
        EXPECT_NEAR(contour[3 * k + 1], want.y, 1e-6) << k;
        EXPECT_NEAR(contour[3 * k + 2], want.z, 1e-6) << k;
    }

    std::vector<float> points(27);
    std::vector<unsigned short> lines(48);
    int vertexCount = 0, indexCount = 0;
    CMeshCreator::MakeMesh3D_Wireframe(&big, m_tile.corners, d, h.data(), points.data(), vertexCount, lines.data(),
                                       indexCount, &m_centre, nullptr, nullptr);
    EXPECT_EQ(vertexCount, 9);
    EXPECT_EQ(indexCount, 48);
    // x-major: point (x, y) at x * 3 + y, so point 1 is (0, 1), the contour's eighth stop.
    EXPECT_EQ(std::vector<float>(points.begin() + 3, points.begin() + 6), std::vector<float>(contour.begin() + 21, contour.begin() + 24));
    // The first cell (v = 0) and the last (v = 4): both triangles' edges, the diagonal twice.
    EXPECT_EQ(std::vector<unsigned short>(lines.begin(), lines.begin() + 12),
              std::vector<unsigned short>({0, 4, 4, 1, 1, 0, 0, 3, 3, 4, 4, 0}));
    EXPECT_EQ(std::vector<unsigned short>(lines.end() - 12, lines.end()),
              std::vector<unsigned short>({4, 8, 8, 5, 5, 4, 4, 7, 7, 8, 8, 4}));

    Mesh mesh;
    CMeshCreator::MakeMesh3D(&big, m_tile.corners, d, h.data(), mesh.vertices, mesh.indices, nullptr, false, &origin, 5);
    EXPECT_NEAR(Radius(mesh.Position(0, origin)), 2.0 * (1.0 + h[0] * CSphere::kHeightScale), 1e-6);
}

TEST_F(MeshCreatorTest, PositionsMatchTheGlobeTransform)
{
    const int d = 16;
    const pz::Vec2<int>* c = m_tile.corners;
    const int side = c[1].x - c[0].x;
    for (const auto& grid : {std::make_pair("ramp", HeightFn(Ramp)), std::make_pair("peak", HeightFn(Peak))}) {
        Heights h = Grid(d, grid.second);
        Mesh terrain, flat;
        Make3D(terrain, d, h, true, 5);
        CMeshCreator::MakeMesh2D(&m_sphere, m_tile.corners, d, flat.vertices, flat.indices, 640, &m_centre);
        for (int x = 0; x <= d; ++x)
            for (int y = 0; y <= d; ++y) {
                const std::size_t v = std::size_t(x * (d + 1) + y);
                const int sx = GridCoord(c[0].x, side, x, d), sy = GridCoord(c[0].y, side, y, d);
                for (const auto& check : {std::make_pair(&terrain, double(h[x + (d + 1) * y])), std::make_pair(&flat, 640.0)}) {
                    const pz::Vec3<double> got = check.first->Position(v, m_centre), want = Expected(sx, sy, check.second, 1.0);
                    EXPECT_NEAR(got.x, want.x, 1e-6) << grid.first << " " << x << "," << y;
                    EXPECT_NEAR(got.y, want.y, 1e-6) << grid.first << " " << x << "," << y;
                    EXPECT_NEAR(got.z, want.z, 1e-6) << grid.first << " " << x << "," << y;
                    EXPECT_EQ(check.first->vertices[5 * v + 3], float(x) * float(1.0 / d));
                    EXPECT_EQ(check.first->vertices[5 * v + 4], float(y) * float(1.0 / d));
                }
            }
    }
}

// Without a centre the flat mesh is relative to the origin: absolute positions.
TEST_F(MeshCreatorTest, FlatMeshWithoutCentreIsAbsolute)
{
    const int d = 2;
    const pz::Vec2<int>* c = m_tile.corners;
    const int side = c[1].x - c[0].x;
    Mesh m;
    CMeshCreator::MakeMesh2D(&m_sphere, m_tile.corners, d, m.vertices, m.indices, 640, nullptr);
    ASSERT_EQ(m.VertexCount(), 9u);
    for (int x = 0; x <= d; ++x)
        for (int y = 0; y <= d; ++y) {
            const pz::Vec3<double> got = m.Position(std::size_t(x * (d + 1) + y), pz::Vec3<double>(0, 0, 0));
            const pz::Vec3<double> want = Expected(GridCoord(c[0].x, side, x, d), GridCoord(c[0].y, side, y, d), 640, 1.0);
            EXPECT_NEAR(got.x, want.x, 1e-6) << x << "," << y;
            EXPECT_NEAR(got.y, want.y, 1e-6) << x << "," << y;
            EXPECT_NEAR(got.z, want.z, 1e-6) << x << "," << y;
        }
}

// A level-13 tile is 23,440 units wide: at division 64 the step is 366.25, so grid point 2 lies at
// 732.5 on either axis and rounds away from zero to 733. One unit is about 5e-9 radii; the float
// offsets from a centre near the tile hold about 1e-12.
TEST_F(MeshCreatorTest, GridPointsRoundHalfAwayFromZero)
{
    Tile tile(37 << 8, 11 << 8, 13);
    const pz::Vec2<int>* c = tile.corners;
    ASSERT_EQ(c[1].x - c[0].x, 23440);
    pz::Vec3<double> centre = Expected(c[0].x + 11720, c[0].y + 11720, 0, 1);
    Mesh m;
    CMeshCreator::MakeMesh2D(&m_sphere, tile.corners, 64, m.vertices, m.indices, 0, &centre);
    for (const auto& point : {std::make_pair(2, 0), std::make_pair(0, 2)}) {
        const int x = point.first, y = point.second;
        const float* v = &m.vertices[5 * std::size_t(x * 65 + y)];
        const pz::Vec3<double> want = Expected(c[0].x + (x ? 733 : 0), c[0].y + (y ? 733 : 0), 0, 1) - centre;
        EXPECT_NEAR(v[0], want.x, 1e-10) << x << "," << y;
        EXPECT_NEAR(v[1], want.y, 1e-10) << x << "," << y;
        EXPECT_NEAR(v[2], want.z, 1e-10) << x << "," << y;
    }
}

TEST_F(MeshCreatorTest, EachArrayIsSizedOnce)
{
    Heights h = Grid(64, Peak);
    {
        Mesh m;
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(3));
        Make3D(m, 64, h, true, 5);
        EXPECT_EQ(faults.Refused(), 0u);
        EXPECT_EQ(m.VertexCount(), 4482u);
        EXPECT_EQ(m.indices.size(), 26112u);
    }
    {
        Mesh m;
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(3));
        CMeshCreator::MakeMesh2D(&m_sphere, m_tile.corners, 64, m.vertices, m.indices, 0, &m_centre);
        EXPECT_EQ(faults.Refused(), 0u);
        EXPECT_EQ(m.VertexCount(), 65u * 65u);
    }
    // Either array refused: no half-built mesh.
    for (uint64 k : {1, 2}) {
        Mesh m;
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
        Make3D(m, 64, h, true, 5);
        EXPECT_EQ(faults.Refused(), 1u) << k;
        EXPECT_TRUE(m.vertices.empty()) << k;
        EXPECT_TRUE(m.indices.empty()) << k;
    }
}

class MakeFromParentTest : public qortest::PlatformTest {
protected:
    // Rows beyond the grid's last (extraRows) stand for the memory after it.
    static pz::shared_ptr<int[]> ParentGrid(int pd, const HeightFn& fn, int extraRows = 0)
    {
        pz::shared_ptr<int[]> grid = pz::make_shared<int[]>(std::size_t(pd + 1 + extraRows) * (pd + 1));
        for (int r = 0; r <= pd + extraRows; ++r)
            for (int c = 0; c <= pd; ++c)
                grid[std::ptrdiff_t(c + (pd + 1) * r)] = fn(c, r, pd);
        return grid;
    }
};

TEST_F(MakeFromParentTest, FineParentGridsAreCopied)
{
    // Delta 0, equal divisions: the grid itself.
    const uint64 tile = qttools::TTileIdOps64::BuildID64(5, 3, 7);
    pz::shared_ptr<int[]> parent = ParentGrid(4, Ramp);
    Heights out(25, -1);
    Recorder rec;
    CMeshCreator::MakeFromParent(parent, 4, out.data(), 4, tile, tile, &rec);
    EXPECT_EQ(out, Grid(4, Ramp));
    ASSERT_EQ(rec.parents.size(), 1u);
    EXPECT_EQ(rec.parents[0].tile, tile);
    EXPECT_EQ(rec.parents[0].heights, out.data());
    EXPECT_EQ(rec.parents[0].division, 4);

    // Delta 2 at level 14 (the 64-bit form): 64 >> 2 = 16, the block of the tile's place.
    const HeightFn distinct = [](int c, int r, int) { return 1000 * r + c; };
    pz::shared_ptr<int[]> fine = ParentGrid(64, distinct);
    for (uint32 place : {0u, 6u, 15u}) {
        const uint32 col = 4 * 1000 + (place % 4), row = 4 * 777 + (place / 4);
        const uint64 child = qttools::TTileIdOps64::BuildID64(col, row, 14);
        const uint64 ancestor = qttools::TTileIdOps64::BuildParentId64(child, 12);
        Heights grid(17 * 17, -1);
        CMeshCreator::MakeFromParent(fine, 64, grid.data(), 16, child, ancestor, nullptr);
        for (int r = 0; r <= 16; ++r)
            for (int c = 0; c <= 16; ++c)
                ASSERT_EQ(grid[c + 17 * r], distinct(int(place % 4) * 16 + c, int(place / 4) * 16 + r, 64)) << place;
    }
}

// Two child tiles per ancestor cell (s = 2, step 0.5), in cell (0, 0): the child in row 1, column 0
// of the descendants covers the cell's upper half (fr = 0.5, fc = 0), the child in row 0, column 1
// its left half (fr = 0, fc = 0.5).
TEST_F(MakeFromParentTest, CoarseParentIsInterpolatedOnItsCellTriangles)
{
    const int32 h00 = 1000, h01 = 1256, h10 = 1512, h11 = 2281;
    struct Case {
        const char* name;
        uint32 parentColumn, parentRow, parentLevel;
        int parentDivision, delta;
        Heights rowOne, columnOne; // the children in row 1, column 0 and in row 0, column 1
    };
    // Whole cell widths and the ancestor beyond the grid levels (no envelope) give the planes:
    // lower h00 + u (h11 - h10) + v (h10 - h00), upper h00 + u (h01 - h00) + v (h11 - h01). Row 0
    // of the first child lies at v = 0.5: u = 0 gives h00 + 0.5 (h10 - h00), u = 0.5 gives
    // h00 + 0.5 (h11 - h10) + 0.5 (h10 - h00). The slopes differ (769 against 512), so a lower plane
    // with u and v swapped shows; being odd, they keep float noise off whole numbers.
    const Heights planesRowOne = {1256, 1640, 1512, 1896}, planesColumnOne = {1128, 1256, 1640, 1768};
    const Case cases[] = {
        {"level 0", 0, 0, 0, 4, 3, planesRowOne, planesColumnOne},
        {"level 9", 300, 100, 9, 4, 3, planesRowOne, planesColumnOne},
        {"beyond the grid levels", 5000, 7000, 18, 4, 3, planesRowOne, planesColumnOne},
        // A cell 1465 / 64 = 22.890625 units wide, P = 22: the planes scaled by O / P.
        {"level 17, division 64", 700, 300, 17, 64, 7, {1266, 1666, 1532, 1932}, {1133, 1266, 1666, 1799}},
    };
    for (const Case& c : cases) {
        pz::shared_ptr<int[]> parent = ParentGrid(c.parentDivision, [&](int col, int r, int) {
            const int32 corner[2][2] = {{h00, h01}, {h10, h11}};
            return r < 2 && col < 2 ? corner[r][col] : 99999;
        });
        const uint64 ancestor = qttools::TTileIdOps64::BuildID64(c.parentColumn, c.parentRow, c.parentLevel);
        const uint32 column = c.parentColumn << c.delta, row = c.parentRow << c.delta, level = c.parentLevel + c.delta;
        Heights out(4, -1);
        Recorder rec;
        CMeshCreator::MakeFromParent(parent, c.parentDivision, out.data(), 1,
                                     qttools::TTileIdOps64::BuildID64(column, row + 1, level), ancestor, &rec);
        EXPECT_EQ(out, c.rowOne) << c.name;
        ASSERT_EQ(rec.parents.size(), 1u) << c.name;
        EXPECT_EQ(rec.parents[0].ancestor, ancestor);
        EXPECT_EQ(rec.parents[0].division, 1);
        out.assign(4, -1);
        CMeshCreator::MakeFromParent(parent, c.parentDivision, out.data(), 1,
                                     qttools::TTileIdOps64::BuildID64(column + 1, row, level), ancestor, nullptr);
        EXPECT_EQ(out, c.columnOne) << c.name;
    }
}

// 25 levels down, the last row of descendants (2^25 - 1) rounds up in float onto the ancestor's last
// edge, fr = 4 = its division: the tile takes that edge's heights, and no row past the grid is read.
TEST_F(MakeFromParentTest, LastDescendantRowStaysInTheGrid)
{
    pz::shared_ptr<int[]> parent = ParentGrid(4, [](int c, int r, int pd) { return r > pd ? 2000000000 : 1000 * r + 10 * c; }, 1);
    Heights out(4, -1);
    CMeshCreator::MakeFromParent(parent, 4, out.data(), 1, qttools::TTileIdOps64::BuildID64(0, (1u << 25) - 1, 25),
                                 qttools::TTileIdOps64::BuildID64(0, 0, 0), nullptr);
    EXPECT_EQ(out, Heights(4, 4000));
}

TEST_F(MakeFromParentTest, ParentDeeperThanTheTileIsAsserted)
{
    pz::shared_ptr<int[]> parent = ParentGrid(4, Ramp);
    Heights out(25, -1);
    Recorder rec;
    qortest::ScopedCaptureLog log;
    CMeshCreator::MakeFromParent(parent, 4, out.data(), 4, qttools::TTileIdOps64::BuildID64(1, 1, 3),
                                 qttools::TTileIdOps64::BuildID64(8, 8, 6), &rec);
    const std::vector<std::string> asserted = qortest::AssertionLines(log, true);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_EQ(asserted[0].rfind("CMeshCreator::MakeFromParent|lvlDiff >= 0|MeshCreator:", 0), 0u) << asserted[0];
    EXPECT_EQ(out, Heights(25, -1));
    EXPECT_TRUE(rec.parents.empty());
}

} // namespace MeshCreator_test
} // namespace
