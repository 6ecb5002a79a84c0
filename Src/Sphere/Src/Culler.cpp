// The tile culler's pass: the nothing-changed test, the walk over the root quadtrees, the sorted
// list and the release of the tiles that left it.
#include <Sphere/Culler.h>

#include <DataProvider/DataLocation.h>
#include <DataProvider/DataProviderController.h>
#include <Platform/DateTime/Chronometer.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/STL/stl_algo.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/TileRender.h>

#include <algorithm>
#include <cmath>

namespace {

const double kCullerDegToRad = 0.017453292519943295;
// The data kind whose online state decides whether awaited elevation is asked for.
const uint32 kElevationDataKind = 2;

bool SameOrientation(const pz::Quat<double>& a, const pz::Quat<double>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

bool IsOnline()
{
    dp::CDataProviderController* controller = dp::CDataProviderController::GetInstance();
    dp::CDataProviderController::IDataLocation* location = controller ? controller->GetDataLocation() : nullptr;
    return location && location->IsOnline(kElevationDataKind);
}

// The cell of a coordinate measured from the grid's origin, rounded down (negative west or south
// of the grid).
int64 CellOf(int64 value, int64 origin, int64 side)
{
    const int64 d = value - origin;
    return d >= 0 ? d / side : -((-d + side - 1) / side);
}

} // namespace

CCuller::~CCuller()
{
    Release(m_visTiles);
    m_roots.clear();
}

void CCuller::Init()
{
    // Eight rows per root row at level 3.
    m_lastRowLevel3 = int32(8 * qttools::CQTDef::Qtree_TilesY) - 1;
}

void CCuller::Release(pz::vector<pz::shared_ptr<CTileRender>>& tiles)
{
    for (pz::shared_ptr<CTileRender>& tile : tiles)
        if (tile)
            tile->WaitMeshSession();
    tiles = pz::vector<pz::shared_ptr<CTileRender>>();
}

pz::shared_ptr<QuadTree> CCuller::GetQuadTree(uint64 rootId) const
{
    auto found = m_roots.find(rootId);
    return found != m_roots.end() ? found->second : pz::shared_ptr<QuadTree>();
}

bool CCuller::SortTilesById(const pz::shared_ptr<CTileRender>& a, const pz::shared_ptr<CTileRender>& b)
{
    return a->GetId() > b->GetId();
}

float CCuller::WidthFactor(float ratio)
{
    if (ratio < 0.0f)
        return 1.5f;
    if (ratio > 1.0f)
        return 0.8f;
    return 1.5f - 0.7f * ratio;
}

float CCuller::SplitThreshold(int32 tileSize, float widthFactor, bool shown)
{
    const float threshold = float(tileSize) * widthFactor;
    // Against flicker: a tile on screen must grow 5 % past the size that split it.
    return shown ? threshold * 1.05f : threshold;
}

void CCuller::SetViewedPosition(double viewedPitchDeg, C3DCameraView* view, Camera* camera)
{
    m_props.viewedPitch = viewedPitchDeg;
    m_props.pViewedPosition = nullptr;
    // From 85 degrees the viewed point runs off towards the horizon: the camera stands in.
    const pz::Vec3<double> point = viewedPitchDeg < 85 ? view->GetViewedPosition() : camera->GetPosition();
    const pz::Vec2<double> lonLat = m_pSphere->TransformCartesianToLatLon(point);
    m_viewedPosition = pz::Vec2<double>(lonLat.x * kCullerDegToRad, lonLat.y * kCullerDegToRad);
    if (viewedPitchDeg > 10)
        m_props.pViewedPosition = &m_viewedPosition;
}

void CCuller::CullingTiles(bool is3D, Camera* camera, C3DCameraView* view)
{
    if (!camera || !view || view->IsFrozen())
        return;
    const float elevated = m_pViewState->GetElevatedAltitude();
    const pz::Vec2<int> size = view->GetViewSizes();
    const pz::Vec3<double> position = camera->GetPosition();
    const pz::Quat<double> orientation = camera->GetOrientation();

    if (SameOrientation(orientation, m_lastOrientation) && position == m_lastPosition && !m_visTiles.empty() &&
        size.x == m_lastWidth && size.y == m_lastHeight) {
        const bool sameAltitude = elevated == m_lastElevatedAltitude;
        m_lastElevatedAltitude = elevated;
        if (!m_bForce && is3D == m_b3D && sameAltitude)
            return;
    } else {
        m_lastWidth = size.x;
        m_lastHeight = size.y;
        m_lastElevatedAltitude = elevated;
    }
    m_bForce = false;
    m_lastPosition = position;
    m_lastOrientation = orientation;

    // The altitude of the mode of the last pass, even when this pass switches modes.
    const double surfaceMeters = view->GetAltitudeMetersToSphereSurface();
    m_continuousZoomLevel = m_pSphere->GetZoomLevelForAltitude(m_b3D ? double(elevated) : surfaceMeters, false);

    pz::Chronometer stopwatch;
    stopwatch.Start();
    pz::vector<pz::shared_ptr<CTileRender>> previous;
    previous.swap(m_visTiles);

    if (is3D != m_b3D && !m_roots.empty())
        m_roots.clear();
    m_b3D = is3D;
    m_zoomLevel = 0;

    m_props.tileSize = view->GetOptimalTextureQuadSize();
    SetViewedPosition(view->GetViewedPitchDeg(), view, camera);
    m_props.cameraAltitude = float(CameraUtils::metersToSphereRadii(is3D ? double(elevated) : surfaceMeters));
    m_props.pCamera = camera;
    m_props.pView = view;
    m_props.zoomLevel = m_continuousZoomLevel;
    m_props.pSphere = m_pSphere;
    m_props.pViewState = m_pViewState;
    m_props.lastRowLevel3 = m_lastRowLevel3;
    m_props.is3D = is3D;
    m_props.online = IsOnline();

    ComputeHorizonStuff();

    for (uint32 i = 0; i < qttools::CQTDef::Qtree_TilesX; ++i) {
        for (uint32 j = 0; j < qttools::CQTDef::Qtree_TilesY; ++j) {
            const uint64 rootId = 0x80u | j << 4 | i;
            pz::shared_ptr<QuadTree>& root = m_roots[rootId];
            if (!root)
                root = pz::make_shared<QuadTree>();
            if (root)
                root->Subdivide(rootId, m_visTiles, m_zoomLevel, &m_props, nullptr);
        }
    }

    AddCameraTiles();
    pz::sort(m_visTiles.begin(), m_visTiles.end(), SortTilesById);

    pz::vector<pz::shared_ptr<CTileRender>> left;
    for (pz::shared_ptr<CTileRender>& tile : previous) {
        if (!tile)
            continue;
        const bool kept = std::binary_search(m_visTiles.begin(), m_visTiles.end(), tile, SortTilesById);
        if (!kept) {
            m_pViewState->EraseTile((unsigned long)tile->GetId());
            left.push_back(tile);
        }
    }
    // The tiles that left wait for their mesh sessions, even when the per-view state no longer
    // had them: the worker's hold must not be the last.
    Release(left);
    stopwatch.Stop();
    m_lastDuration = stopwatch.GetTotalEllapsedTime(pz::Chronometer::eMilliseconds);
    previous = pz::vector<pz::shared_ptr<CTileRender>>();
}

void CCuller::AddCameraTiles()
{
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    pz::Vec3<double> under = m_props.pCamera->GetPosition();
    under.Normalize();
    const pz::Vec2<int> n = m_pSphere->TransformCartesianToShifted(under);
    const int32 level = m_zoomLevel;

    pz::vector<uint64> taken;
    if (level > 12) {
        const int64 side = int64(grid.GetTileSide(uint32(level)));
        const int64 s = (3 * side) / 2;
        // Signed cells: within 1.5 tiles of the grid's west or south edge the corner of the block
        // lies outside the grid, where the grid's unsigned cells wrap and the block would be empty.
        // Cells outside the grid are left out rather than wrapped: the grid is wider than 360
        // degrees, so its last column is not the one west of the first.
        const int64 c0 = std::max<int64>(CellOf(n.x - s, qttools::CQTDef::Qtree_Left, side), 0);
        const int64 r0 = std::max<int64>(CellOf(n.y - s, qttools::CQTDef::Qtree_Top, side), 0);
        const int64 c1 = std::min<int64>(CellOf(n.x + s, qttools::CQTDef::Qtree_Left, side),
                                         int64(qttools::CQTDef::Qtree_TilesX) << level);
        const int64 r1 = std::min<int64>(CellOf(n.y + s, qttools::CQTDef::Qtree_Top, side),
                                         int64(qttools::CQTDef::Qtree_TilesY) << level);
        const float c = m_pSphere->GetCosArcMedian();
        const THorizonLine& bottom = m_props.horizonLines[0];
        for (uint32 column = uint32(c0); int64(column) < c1; ++column) {
            for (uint32 row = uint32(r0); int64(row) < r1; ++row) {
                pz::Envelope<int> e;
                grid.GetTileEnvelope64_Shifted(column, row, uint32(level), e);
                pz::Vec2<double> corners[4];
                QuadTree::GetFlatCorners(e, c, corners);
                // Entirely on the camera's side of the screen's bottom edge.
                const bool onCameraSide =
                    !m_props.horizonValid ||
                    QuadTree::AllOnSide(bottom.A, bottom.B, corners, pz::Geometry2D<double>::RightOfLine);
                if (onCameraSide)
                    taken.push_back(qttools::TTileIdOps64::BuildID64(column, row, uint32(level)));
            }
        }
    } else {
        const float elevated = m_pViewState->GetElevatedAltitude();
        const int32 own =
            m_visTiles.empty() ? int32(std::trunc(m_pSphere->GetZoomLevelForAltitude(elevated, false))) : level;
        taken.push_back(grid.GetTileId64_Shifted(n, own));
    }

    for (uint64 id : taken) {
        const bool listed = std::any_of(m_visTiles.begin(), m_visTiles.end(),
                                        [id](const pz::shared_ptr<CTileRender>& t) { return t->GetId() == id; });
        if (listed)
            continue;
        pz::shared_ptr<CTileRender> tile = m_pViewState->GetTileProperties((unsigned long)id, false);
        if (!tile)
            continue;
        tile->SetInsideFrustum(false);
        tile->SetWidthFactor(1.0f);
        tile->SetElevationOnly(true);
        m_visTiles.push_back(tile);
    }
}
