// The terrain queries of the 3D terrain layer: tile boxes for the culler, ground heights at points
// and the camera's collision offset, all read from the elevation provider's grids on the CPU.
#include <Sphere/Layers/ElevationLayer.h>

#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/Layers/LayerStashes.h>
#include <Sphere/SphereViewState.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using TElevationTile = dp::CElevationDataProvider::CElevationTile;

// A box from nothing known: 0 to 1000 m.
constexpr int32 kDefaultBoxMax = 32000;
// The camera cannot collide above the sphere radius plus the highest summit (8848 m).
constexpr double kHighestSurface = 1.0013887929681369;
// One 1/32 m in sphere units (radius 1 = 6,371,000 m).
constexpr double kUnitHeight = 4.905038455501491e-9;
constexpr int kCollisionSamples = 37;
// Ground heights are asked of the level-17 tile holding the point, or its best cached ancestor.
constexpr int kPointLevel = 17;
// With the zoom limit, no coarser tile than this level answers a deeper view.
constexpr int kLimitLevel = 8;

uint32 TerrainLevel(uint64 tileId) { return qttools::TTileIdOps64::GetLevel64(tileId); }

int32 Clamp32(int64 v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32(v); }

} // namespace

CLayerElevation::CLayerElevation(CSphere* globe, renderer::IRenderer* renderer, CSphereDataCameraSpecific* viewState,
                                 PrimitivesRenderer* primitives, MapOperations* operations,
                                 pz::vector<IStyleContainer*>* styles)
    : IElevationLayer(globe, renderer, viewState, primitives, operations, styles), m_boxes(kBoxCapacity, true, 0.5f)
{
    m_pStash = pz::make_shared<CStashElevation>(globe, renderer, operations);
    // Every terrain computation takes sphere points as unit vectors from the origin.
    const bool unit = globe && globe->GetRadius() == 1.0 && globe->GetCenter().x == 0.0 &&
                      globe->GetCenter().y == 0.0 && globe->GetCenter().z == 0.0;
    if (!unit)
        pz::System::Assert(false, "pSphere->GetRadius() == 1 && pSphere->GetPosition() == pz::vec3d()", PZ_FUNC_NAME,
                           __FILE__, __LINE__);
}

CLayerElevation::~CLayerElevation()
{
    pz::ThreadSyncLock lock(m_sync);
    m_boxes.clear();
}

dp::CElevationDataProvider* CLayerElevation::Provider() const
{
    return m_pStash ? dynamic_cast<dp::CElevationDataProvider*>(m_pStash->GetDataProvider()) : nullptr;
}

void CLayerElevation::AddTileBox(uint64 tileId, int minimum, int maximum)
{
    pz::ThreadSyncLock lock(m_sync);
    decltype(m_boxes)::iterator it = nullptr;
    m_boxes.cache(tileId, it, true);
    if (it)
        it->m_Value = TTileBox{minimum, maximum, true};
}

bool CLayerElevation::PeekTileBox(uint64 tileId, TTileBox& box)
{
    pz::ThreadSyncLock lock(m_sync);
    auto it = m_boxes.get(tileId, false);
    if (it == m_boxes.end())
        return false;
    box = it->m_Value;
    return true;
}

bool CLayerElevation::GetAABox(uint64 tileId, int& minimum, int& maximum, uint64& sourceTileId)
{
    TTileBox box;
    bool hit = false;
    {
        pz::ThreadSyncLock lock(m_sync);
        auto it = m_boxes.get(tileId, true);
        if (it != m_boxes.end()) {
            box = it->m_Value;
            hit = true;
        }
    }
    if (hit) {
        sourceTileId = tileId;
    } else {
        TElevationTilePtr source;
        if (dp::CElevationDataProvider* provider = Provider()) {
            pz::ThreadSyncLock lock(m_sync);
            source = provider->GetBestCachedParentAABox(tileId);
        }
        if (source) {
            sourceTileId = source->m_id;
            if (source->GetElevationGrid() && source->GetGridDivision() >= 1) {
                box.exact = GetMinMaxElevationForSubtile(source, tileId, box.minimum, box.maximum);
            } else {
                // A box-only ancestor bounds the tile well enough up to 2 levels up.
                box.minimum = source->GetMinElevation();
                box.maximum = source->GetMaxElevation();
                box.exact = int(TerrainLevel(tileId)) - int(TerrainLevel(source->m_id)) <= 2;
            }
        } else {
            box = TTileBox{0, kDefaultBoxMax, false};
            sourceTileId = tileId;
        }
        // The level-0 tile bounds the whole hemisphere: never worth remembering for one tile.
        if (TerrainLevel(sourceTileId) != 0) {
            pz::ThreadSyncLock lock(m_sync);
            decltype(m_boxes)::iterator it = nullptr;
            m_boxes.cache(tileId, it, true);
            if (it)
                it->m_Value = box;
        }
    }
    // The culler tests the mesh, whose triangles may bulge past the sampled heights.
    const int32 margin = int32(double(int64(box.maximum) - int64(box.minimum)) * 0.2);
    minimum = Clamp32(int64(box.minimum) - margin);
    maximum = Clamp32(int64(box.maximum) + margin);
    return box.exact;
}

bool CLayerElevation::GetMinMaxElevationForSubtile(const TElevationTilePtr& tile, uint64 tileId, int& minimum,
                                                   int& maximum)
{
    const pz::shared_ptr<int[]> grid = tile ? tile->GetElevationGrid() : pz::shared_ptr<int[]>();
    const int division = tile ? tile->GetGridDivision() : 0;
    uint32 xa = 0, ya = 0, la = 0, xs = 0, ys = 0, ls = 0;
    if (tile) {
        qttools::TTileIdOps64::UnbuildID64(tile->m_id, xa, ya, la);
        qttools::TTileIdOps64::UnbuildID64(tileId, xs, ys, ls);
    }
    const int d = int(ls) - int(la);
    if (!grid || division < 1 || d < 0 || d > 30) {
        minimum = tile ? tile->GetMinElevation() : 0;
        maximum = tile ? tile->GetMaxElevation() : 0;
        return false;
    }
    const float f = float(division) / float(1u << d);
    const int64 rx = int64(xs) - (int64(xa) << d), ry = int64(ys) - (int64(ya) << d);
    int c0 = int(std::lround(float(rx) * f));
    int r0 = int(std::lround(float(ry) * f));
    const int c1 = int(std::lround(float(rx + 1) * f));
    int n = c1 - c0;
    bool exact = true;
    if (division < 2) {
        // No 2-cell window fits: the whole grid bounds the tile.
        c0 = r0 = 0;
        n = division;
        exact = false;
    } else if (n < 2) {
        c0 = std::max(c0 - 1, 0);
        r0 = std::max(r0 - 1, 0);
        n = 2;
        if (c0 + 2 > division)
            c0 = division - 2;
        if (r0 + 2 > division)
            r0 = division - 2;
        exact = false;
    }
    minimum = INT32_MAX;
    maximum = INT32_MIN;
    const int side = division + 1;
    const int rowEnd = std::min(r0 + n, division), columnEnd = std::min(c0 + n, division);
    for (int r = std::max(r0, 0); r <= rowEnd; ++r)
        for (int k = std::max(c0, 0); k <= columnEnd; ++k) {
            const int v = grid[size_t(r) * size_t(side) + size_t(k)];
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
        }
    return exact;
}

int CLayerElevation::GetElevationOnPoint(const TElevationTilePtr& tile, const pz::Vec2<int>& point,
                                         eElevationOnPointMode mode)
{
    if (!tile)
        return INT32_MIN;
    // The copy keeps the grid alive for a caller that holds the tile outside the provider's table.
    const pz::shared_ptr<int[]> grid = tile->GetElevationGrid();
    return HeightOnGrid(*tile, grid.get(), point, mode);
}

int CLayerElevation::HeightOnGrid(const TElevationTile& tile, const int* grid, const pz::Vec2<int>& point,
                                  eElevationOnPointMode mode)
{
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tile.m_id, envelope);
    const int left = std::min(envelope.left, envelope.right), right = std::max(envelope.left, envelope.right);
    const int top = std::min(envelope.top, envelope.bottom), bottom = std::max(envelope.top, envelope.bottom);
    // Half-open: a point on the right or bottom edge belongs to the next tile.
    if (point.x < left || point.x >= right || point.y < top || point.y >= bottom)
        return INT32_MIN;
    const int D = tile.GetGridDivision();
    if (!grid || D < 1)
        return INT32_MIN;
    const float c = float(right - left) / float(D);
    const int dx = point.x - left, dy = point.y - top;
    const int i = std::min(std::max(int(float(dx) / c), 0), D - 1);
    const int j = std::min(std::max(int(float(dy) / c), 0), D - 1);
    const int fx = dx - int(float(i) * c), fy = dy - int(float(j) * c);
    const size_t side = size_t(D) + 1;
    const auto g = [&](int r, int k) { return grid[size_t(r) * side + size_t(k)]; };

    switch (mode) {
    case eElevationOnPointBilinear: {
        const float u = float(fx) / c, v = float(fy) / c;
        const float h = (float(g(j, i)) * (1 - u) + float(g(j, i + 1)) * u) * (1 - v) +
                        (float(g(j + 1, i)) * (1 - u) + float(g(j + 1, i + 1)) * u) * v;
        return Clamp32(std::llround(h));
    }
    case eElevationOnPointPlanarTriangle: {
        const int64 z0 = g(j, i);
        // A tile narrower than its division in map units has cells under one unit wide.
        const int64 C = std::max<int64>(int64(c), 1);
        int64 h = 0;
        if (fy < fx)
            h = z0 + (int64(fx) * C * (g(j, i + 1) - z0) + int64(fy) * C * (int64(g(j + 1, i + 1)) - g(j, i + 1))) / (C * C);
        else
            h = z0 + (int64(fy) * C * (g(j + 1, i) - z0) + int64(fx) * C * (int64(g(j + 1, i + 1)) - g(j + 1, i))) / (C * C);
        return Clamp32(h);
    }
    case eElevationOnPointNearestVertexRaised:
    default: {
        const int a = g(j, i), b = g(j + 1, i + 1);
        const bool upper = fy < fx;
        const int t = upper ? g(j, i + 1) : g(j + 1, i);
        const int sA = fx + fy;
        const int sB = int(2 * c - float(sA));
        const int sT = upper ? int(c - float(fx) + float(fy)) : int(c - float(fy) + float(fx));
        const int nearest = (sA <= sB && sA <= sT) ? a : (sB <= sT ? b : t);
        const int hi = std::max(a, std::max(b, t)), lo = std::min(a, std::min(b, t));
        const int64 q = (int64(hi) - int64(lo)) / 3;
        return Clamp32(std::min<int64>(hi, int64(nearest) + q));
    }
    }
}

int CLayerElevation::GetElevationOnPoint(const pz::Vec2<int>& point, eElevationOnPointMode mode, bool limit)
{
    dp::CElevationDataProvider* provider = Provider();
    if (provider == nullptr)
        return 0;
    const uint64 id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(point, kPointLevel);
    int coarsest = -1;
    if (limit) {
        const int zoom = m_pCameraSpecific ? m_pCameraSpecific->GetZoomLevel() : 0;
        coarsest = std::min(zoom, kLimitLevel);
    }
    // Read in place, under the table's read hold, which keeps the tile and its grid as they are:
    // the reads of many threads run side by side, with no copy of a shared pointer between them.
    int height = 0;
    provider->ReadBestCachedParent(id, coarsest, [&](const dp::TTilePtr&, const TElevationTile& tile) {
        height = HeightOnGrid(tile, tile.m_elevationGrid.get(), point, mode);
    });
    return height;
}

int CLayerElevation::GetElevationOnPointLocalCache(const pz::Vec2<int>& point, eElevationOnPointMode mode)
{
    dp::CElevationDataProvider* provider = Provider();
    if (provider == nullptr)
        return 0;
    const uint64 id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(point, kPointLevel);
    dp::TTileId best = 0;
    const bool cached = provider->IsTileCached(id, best);
    if (best == 0)
        return 0;
    if (cached)
        return GetElevationOnPoint(point, mode, false);
    // A tile loaded synchronously stays out of the provider's table, where the point-level search
    // looks: it answers itself, and only a point it cannot answer goes to the search.
    const TElevationTilePtr loaded = provider->CreateAndSyncLoadTile(best);
    const int height = loaded ? GetElevationOnPoint(loaded, point, mode) : INT32_MIN;
    return height != INT32_MIN ? height : GetElevationOnPoint(point, mode, false);
}

int CLayerElevation::GetCollisionOffset(const pz::Vec3<double>& position, const pz::Vec3<double>* axes,
                                        const pz::Vec3<double>* samples, double scale)
{
    if (position.Length() > kHighestSurface || axes == nullptr || samples == nullptr || m_pSphere == nullptr)
        return INT32_MIN;
    int64 offset = INT32_MIN;
    for (int k = kCollisionSamples - 1; k >= 0; --k) {
        const pz::Vec3<double> s = samples[k] * scale;
        const pz::Vec3<double> v = axes[0] * s.x + axes[1] * s.y - axes[2] * s.z;
        const pz::Vec3<double> w = position - v;
        const double length = w.Length();
        const double height = std::round((length - 1.0) / kUnitHeight);
        const int64 hw = height < -9.0e18 ? INT64_MIN / 2 : height > 9.0e18 ? INT64_MAX / 2 : int64(height);
        const pz::Vec3<double> ground = length == 0.0 ? w : w * (1.0 / length);
        const int t = GetElevationOnPoint(m_pSphere->TransformCartesianToShifted(ground),
                                          eElevationOnPointPlanarTriangle, false);
        if (t != INT32_MIN)
            offset = std::max(offset, int64(t) - hw);
    }
    return Clamp32(offset);
}
