// Ray picks over 64 terrain tiles of 64 x 64 cells (8 x 8 boxes each): the tiles' own picking,
// which tests only the cells of the boxes a ray meets, beside GLM's intersectRayTriangle over
// every triangle of every tile. Both sides must find the same nearest hit for every ray.
#include "support/CheckedScene.h"
#include <Sphere/CSphere.h>
#include <Sphere/IMesh3DCallback.h>
#include <Sphere/MeshCreator.h>
#include <Sphere/TileRender.h>
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtx/intersect.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// With 64 cells a side a grid has 65 x 65 = 4225 vertices, which fits the unsigned short indices.
// The peer tests 64 x 64 x 64 x 2 = 524288 triangles for each ray.
constexpr int kTiles = 64, kDivision = 64, kRays = 256;
constexpr int kSide = 320000; // shifted units per tile side (0.1 degree)

// The grid vertices as the mesh creator reports them, for the peer.
struct GridCopy : public IMesh3DCallback {
    // Sized up front because the callback writes by index. The order is x * 65 + y, the transpose
    // of the height arrays, which use x + 65 * y.
    std::vector<glm::dvec3> points = std::vector<glm::dvec3>((kDivision + 1) * (kDivision + 1));
    void MeshCallback(pz::Vec3<float>& p, int x, int y, int) override { points[x * (kDivision + 1) + y] = {p.x, p.y, p.z}; }
};

// The product of sine and cosine stays within -1 and 1, so results lie between 32 * 200 = 6400 and
// 32 * 1800 = 57600. The tile number shifts the wave, so each tile gets a different surface and
// neighbours need not meet at their shared edge.
int Height(int tile, int x, int y) { return 32 * int(800 * std::sin(0.1 * (x + tile)) * std::cos(0.07 * y)) + 32 * 1000; }

// The tiles hold a raw pointer to the globe. It is declared before them and so destroyed after
// them.
struct Scene {
    std::unique_ptr<CSphere> globe;
    std::vector<pz::shared_ptr<CTileRender>> tiles;
    std::vector<GridCopy> grids = std::vector<GridCopy>(kTiles);
    std::vector<pz::Vec3<double>> origins, directions;

    Scene()
    {
        globe.reset(new CSphere(0));
        globe->Init();
        for (int t = 0; t < kTiles; ++t) {
            // Tiles fill rows of eight: tile 10 is column 2, row 1, with left 640000 and top
            // 320000.
            const int left = (t % 8) * kSide, top = (t / 8) * kSide;
            pz::shared_ptr<int[]> heights(new int[(kDivision + 1) * (kDivision + 1)], [](int* p) { delete[] p; });
            for (int y = 0; y <= kDivision; ++y)
                for (int x = 0; x <= kDivision; ++x)
                    heights.get()[x + (kDivision + 1) * y] = Height(t, x, y);
            pz::shared_ptr<CTileRender> tile = pz::make_shared<CTileRender>(globe.get(), nullptr, nullptr, nullptr);
            tile->SetId(0x80000000ull);
            pz::Envelope<int> envelope(left, top, left + kSide, top + kSide, false);
            tile->Init(envelope);
            tile->SetOriginalDivision(kDivision);
            tile->CreateMesh(heights, kDivision, 12);
            pz::Vec2<int> corners[4] = {{left, top}, {left + kSide, top}, {left, top + kSide}, {left + kSide, top + kSide}};
            pz::vector<float> v;
            pz::vector<unsigned short> i;
            // A second mesh from the same corners, heights and division, made only for the
            // positions its callback reports; the vertex and index arrays are dropped. No centre
            // is passed, and Peer tests the reported points against the rays without any offset.
            CMeshCreator::MakeMesh3D(globe.get(), corners, kDivision, heights.get(), v, i, &grids[t], false, nullptr, 12);
            tiles.push_back(tile);
        }
        // Rays from 20 km up, slanted, towards points spread over the tiles.
        for (int r = 0; r < kRays; ++r) {
            // The products stay below 2^31 (255 * 104729 = 26705895). Ray 100 aims at (791900,
            // 10472900 % 2560000 = 232900), which is in column 2, row 0.
            const pz::Vec2<int> target(int((r * 7919) % (8 * kSide)), int((r * 104729) % (8 * kSide)));
            pz::Vec3<double> ground = globe->TransformShiftedToCartesian(target);
            // Scaling alone would send every ray straight at the globe's centre. The fixed offset,
            // about 3.9 km at this radius, gives the slant.
            pz::Vec3<double> origin = ground * (1 + 20000.0 / 6371000.0) + pz::Vec3<double>(0.0005, -0.0003, 0.0002);
            pz::Vec3<double> direction = ground - origin;
            // Unit length makes GLM's ray parameter a distance, so Peer's t can be compared with
            // the length Ours measures.
            direction.Normalize();
            origins.push_back(origin);
            directions.push_back(direction);
        }
    }
    // The nearest hit distance over all tiles, or -1.
    double Ours(int r)
    {
        // A negative value means no hit yet, so the first hit is taken whatever its distance. The
        // loop goes on after a hit because a later tile may be nearer.
        double best = -1;
        for (pz::shared_ptr<CTileRender>& tile : tiles) {
            pz::Vec3<double> hit;
            if (tile->GetMeshRayIntersection(origins[r], directions[r], hit)) {
                const double d = (hit - origins[r]).Length();
                if (best < 0 || d < best)
                    best = d;
            }
        }
        return best;
    }
    double Peer(int r) const
    {
        const glm::dvec3 o(origins[r].x, origins[r].y, origins[r].z), d(directions[r].x, directions[r].y, directions[r].z);
        double best = -1;
        for (const GridCopy& g : grids) {
            for (int x = 0; x < kDivision; ++x)
                for (int y = 0; y < kDivision; ++y) {
                    // The corners go round the cell as a, b, c, e, and both triangles share the
                    // diagonal from a to c. Splitting along the other diagonal would give a
                    // different surface inside cells that are not flat.
                    const glm::dvec3& a = g.points[x * (kDivision + 1) + y];
                    const glm::dvec3& b = g.points[(x + 1) * (kDivision + 1) + y];
                    const glm::dvec3& c = g.points[(x + 1) * (kDivision + 1) + y + 1];
                    const glm::dvec3& e = g.points[x * (kDivision + 1) + y + 1];
                    glm::dvec2 bary;
                    double t = 0;
                    // The test on t drops triangles behind the ray's origin.
                    if (glm::intersectRayTriangle(o, d, a, b, c, bary, t) && t >= 0 && (best < 0 || t < best))
                        best = t;
                    if (glm::intersectRayTriangle(o, d, a, c, e, bary, t) && t >= 0 && (best < 0 || t < best))
                        best = t;
                }
        }
        return best;
    }
};

// The benchmark functions and SameAnswers use this without a null test, so it must point to a
// built scene before they run.
Scene* g_scene = nullptr;

void PicksPz(benchmark::State& state)
{
    int r = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_scene->Ours(r));
        // The rays are taken in turn from 0 in both benchmarks, so equal iteration counts mean the
        // same rays.
        r = (r + 1) % kRays;
    }
    // One item is one ray against all 64 tiles.
    state.SetItemsProcessed(state.iterations());
}
void PicksGlm(benchmark::State& state)
{
    int r = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_scene->Peer(r));
        r = (r + 1) % kRays;
    }
    state.SetItemsProcessed(state.iterations());
}

// Stops at the first ray where only one side hits or the distances differ by more than 1e-6 globe
// radii, about 6 m at 6371 km.
bool SameAnswers()
{
    int hits = 0;
    for (int r = 0; r < kRays; ++r) {
        const double ours = g_scene->Ours(r), peer = g_scene->Peer(r);
        if ((ours < 0) != (peer < 0) || std::fabs(ours - peer) > 1e-6) {
            std::fprintf(stderr, "ray %d: %.9f against glm %.9f\n", r, ours, peer);
            return false;
        }
        hits += ours >= 0;
    }
    std::printf("%d of %d rays hit the terrain\n", hits, kRays);
    // Two sides that miss everything would also agree, so at least 129 of the 256 rays must hit.
    return hits > kRays / 2;
}

} // namespace

int main(int argc, char** argv)
{
    return qorbench::RunOverCheckedScene(argc, argv, "glm", "pz", g_scene, SameAnswers, [] {
        benchmark::RegisterBenchmark("tile_picks/glm/64tiles", PicksGlm);
        benchmark::RegisterBenchmark("tile_picks/pz/64tiles", PicksPz);
    }, false);
}
