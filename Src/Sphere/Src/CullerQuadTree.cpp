// One quadtree node of the tile culler: the back-face and frustum tests, then horizon bands or
// screen size decide whether the tile is drawn whole or split.
#include <Sphere/CullerQuadTree.h>

#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry2D.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/SphereViewState.h>
#include <Sphere/Culler.h>
#include <Sphere/NCFrustumClip.h>
#include <Sphere/TileRender.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

const char* const kCullerQuadTreeSrc = "Src/Sphere/Src/Culler";
// The deepest level screen mode draws.
const uint32 kScreenTargetLevel = 17;
// Deep tiles that are still awaited are asked for once they come into view at this level.
const uint32 kElevationRequestLevel = 14;

using Geo2 = pz::Geometry2D<double>;

// Children in the stored order: (2x + 1, 2y), (2x, 2y), (2x, 2y + 1), (2x + 1, 2y + 1).
enum { kEastNorth = 0, kWestNorth = 1, kWestSouth = 2, kEastSouth = 3 };

// Takes the vector by value, so the caller's stays unchanged. Radius 1 is the sphere's surface.
pz::Vec3<double> CullerAtRadius(pz::Vec3<double> p, double r)
{
    // SetLength leaves a zero vector as it is.
    p.SetLength(r);
    return p;
}

} // namespace

QuadTree::~QuadTree() { DestroyChildren(); }

// Gives the tile's corners in the plane of the horizon lines: x scaled by c, y as it is. The order
// is row by row, unlike m_corners, which runs round the tile.
void QuadTree::GetFlatCorners(const pz::Envelope<int>& e, float c, pz::Vec2<double>* corners)
{
    const double l = float(float(e.left) * c), r = float(float(e.right) * c);
    corners[0] = pz::Vec2<double>(l, e.top);
    corners[1] = pz::Vec2<double>(r, e.top);
    corners[2] = pz::Vec2<double>(l, e.bottom);
    corners[3] = pz::Vec2<double>(r, e.bottom);
}

bool QuadTree::AllOnSide(const pz::Vec2<double>& a, const pz::Vec2<double>& b, const pz::Vec2<double>* points,
                         int side)
{
    // All four points must give exactly the requested side, so a tile that straddles the line
    // fails for left and right alike.
    for (int k = 0; k < 4; ++k)
        if (Geo2::PointPositionToLine(a, b, points[k]) != side)
            return false;
    return true;
}

void QuadTree::DestroyChildren()
{
    // Each delete runs the child's destructor, which frees its whole subtree; the slots are nulled
    // so that Split can build new nodes later.
    static const int kOrder[4] = {kEastNorth, kWestNorth, kEastSouth, kWestSouth};
    for (int k : kOrder) {
        delete m_children[k];
        m_children[k] = nullptr;
    }
}

// Runs once in a node's life. Roots come without an envelope and take it from the grid; children
// get theirs from the parent's halves.
void QuadTree::InitNode(uint64 id, const pz::Envelope<int>* envelope, CSphere* sphere)
{
    qttools::TTileIdOps64::UnbuildID64(id, m_x, m_y, m_level);
    if (envelope)
        m_envelope = *envelope;
    else
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(m_x, m_y, m_level, m_envelope);
    const pz::Envelope<int>& e = m_envelope;
    // The corners go round the tile, so k and (k + 1) & 3 are neighbours and 0-2 and 1-3 are the
    // diagonals. FacesCamera and JudgeOnScreen depend on this order.
    m_corners[0] = sphere->TransformShiftedToCartesian(pz::Vec2<int>(e.left, e.top));
    m_corners[1] = sphere->TransformShiftedToCartesian(pz::Vec2<int>(e.right, e.top));
    m_corners[2] = sphere->TransformShiftedToCartesian(pz::Vec2<int>(e.right, e.bottom));
    m_corners[3] = sphere->TransformShiftedToCartesian(pz::Vec2<int>(e.left, e.bottom));
    m_cornerSum = m_corners[0] + m_corners[1] + m_corners[2] + m_corners[3];
    m_bInitialised = true;
}

// One sample facing the camera is enough: the corners, then the centre, then on levels 0 to 2 the
// middles of the four edges.
bool QuadTree::FacesCamera(ConstantProps* pConstantProps) const
{
    CSphere* sphere = pConstantProps->pSphere;
    Camera* camera = pConstantProps->pCamera;
    for (pz::Vec3<double> corner : m_corners)
        if (sphere->IsNormalFrontFacing(corner, camera))
            return true;
    pz::Vec3<double> centre = m_cornerSum * 0.25;
    if (sphere->IsNormalFrontFacing(centre, camera))
        return true;
    // A coarse tile can bulge towards the camera between corners that all face away.
    if (m_level > 2)
        return false;
    for (int k = 0; k < 4; ++k) {
        pz::Vec3<double> middle = (m_corners[k] + m_corners[(k + 1) & 3]) * 0.5;
        if (sphere->IsNormalFrontFacing(middle, camera))
            return true;
    }
    return false;
}

// Decides the fate of one tile: dropped, added whole, or split, in which case Split calls this
// again for each child. Nodes survive from pass to pass, and a subtree is freed once its tile
// faces away or leaves the frustum. zoomLevel collects the deepest level over the whole walk.
void QuadTree::Subdivide(uint64 id, pz::vector<pz::shared_ptr<CTileRender>>& tiles, int32& zoomLevel,
                         ConstantProps* pConstantProps, const pz::Envelope<int>* envelope)
{
    // Later calls ignore id and envelope for the geometry, so a node must always be called with
    // the same tile.
    if (!m_bInitialised)
        InitNode(id, envelope, pConstantProps->pSphere);
    if (!FacesCamera(pConstantProps)) {
        DestroyChildren();
        return;
    }

    const float z = pConstantProps->zoomLevel;
    bool rangeKnown = true;
    bool inside = false;
    int averageElevation = 0;
    // Levels 0 to 2 skip the frustum test, as do levels up to 5 when the zoom is above 10: level 4
    // is tested at zoom 9 but not at 12. Skipped tiles go on as not fully inside, with known range
    // and elevation 0.
    if (!(m_level <= 5 && z > 10) && m_level > 2) {
        pz::Vec3<double> points[18];
        int count = 0;
        rangeKnown = pConstantProps->pViewState->GetTileEnclosure((unsigned long)id, points, averageElevation, count,
                                                                  m_level <= 7);
        // Without a frustum the tile counts as intersecting, so it is kept.
        const NCFrustumClip* frustum = pConstantProps->pView->GetFrustum();
        const eFrustumIntersection where =
            frustum ? frustum->GetTileEnclosurePositionToFrustum(points, count) : FrustumIntersects;
        if (where == FrustumOutside) {
            DestroyChildren();
            return;
        }
        inside = where == FrustumInside;
    }

    const int32 zoom = int32(std::trunc(z));
    // In horizon mode zoom 14.7 stops the split at level 14; in screen mode the size test may go
    // on to 17.
    const uint32 target = pConstantProps->horizonValid ? uint32(std::max(zoom, 0)) : kScreenTargetLevel;
    if (m_level >= target) {
        AddTile(id, tiles, zoomLevel, pConstantProps, inside);
        // Raised even if AddTile got no tile. The culler later picks the level of the tiles around
        // the camera from this value.
        zoomLevel = std::max(zoomLevel, int32(target));
        return;
    }
    // Tiles of the polar rows are too distorted for a finer level to look any better.
    const bool polar = m_level == 3 && (m_y == 0 || m_y == uint32(pConstantProps->lastRowLevel3));

    if (!pConstantProps->horizonValid) {
        JudgeOnScreen(id, tiles, zoomLevel, pConstantProps, inside, averageElevation, polar);
        return;
    }
    const bool above = IsAboveHorizonSegment(pConstantProps);
    // Beyond the outermost line nothing is drawn: at zoom 14 this drops level 7 tiles that lie
    // wholly past it.
    if (zoom - int32(m_level) == 7 && above)
        return;
    // Past its band's line a tile is coarse enough to be drawn whole. Nearer ones split, except
    // from level 14 on while the elevation range is unknown; those are drawn whole until it
    // arrives.
    if (polar || above)
        AddAwaitingElevation(id, tiles, zoomLevel, pConstantProps, inside, rangeKnown);
    else if (m_level <= 13 || rangeKnown)
        Split(tiles, zoomLevel, pConstantProps);
    else
        AddAwaitingElevation(id, tiles, zoomLevel, pConstantProps, inside, rangeKnown);
}

// Screen mode: projects the corners and splits the tile when it appears larger than the threshold,
// which depends on its distance in tilted views.
void QuadTree::JudgeOnScreen(uint64 id, pz::vector<pz::shared_ptr<CTileRender>>& tiles, int32& zoomLevel,
                             ConstantProps* pConstantProps, bool inside, int averageElevation, bool polar)
{
    const double lifted = 1.0 + averageElevation * CSphere::kHeightScale;
    C3DCameraView* view = pConstantProps->pView;
    pz::Vec2<double> screen[4];
    int inRange = 0;
    for (int k = 0; k < 4; ++k) {
        if (pConstantProps->is3D) {
            pz::System::Assert(pConstantProps->pSphere->GetRadius() == EARTH_RADIUS_OPENGL_UNITS,
                               "pConstantProps->pSphere->GetRadius() == EARTH_RADIUS_OPENGL_UNITS", PZ_FUNC_NAME,
                               kCullerQuadTreeSrc, __LINE__);
            // SetLength sets an absolute length, so repeating this each pass does not add up. The
            // lifted corners stay in the node, while m_cornerSum keeps the values from InitNode.
            m_corners[k] = CullerAtRadius(m_corners[k], lifted);
        }
        bool depth = false;
        screen[k] = view->TransformToScreen(m_corners[k], &depth);
        if (depth)
            ++inRange;
    }

    float widthFactor = 1.0f;
    // The pointer is null up to a pitch of 10 degrees; the factor then stays 1.
    if (pConstantProps->pViewedPosition) {
        const pz::Envelope<int>& e = m_envelope;
        // The centre is probed besides the corners because a large tile's nearest part may be its
        // middle.
        const pz::Vec2<int> probes[5] = {pz::Vec2<int>((e.left + e.right) / 2, (e.top + e.bottom) / 2),
                                         pz::Vec2<int>(e.left, e.top), pz::Vec2<int>(e.right, e.top),
                                         pz::Vec2<int>(e.left, e.bottom), pz::Vec2<int>(e.right, e.bottom)};
        const pz::Vec3<double>& eye = pConstantProps->pCamera->GetPosition();
        double nearest = 0;
        for (int k = 0; k < 5; ++k) {
            const pz::Vec3<double> p =
                CullerAtRadius(pConstantProps->pSphere->TransformShiftedToCartesian(probes[k]), lifted);
            const double d = (p - eye).Length();
            if (k == 0 || d < nearest)
                nearest = d;
        }
        const float ratio = float(pConstantProps->cameraAltitude / nearest);
        // More than 40 camera altitudes away: too small to matter, whatever its screen size.
        if (inRange == 4 && ratio < 0.025f && m_level > 5)
            return;
        // A tile twice as far away as the camera is high has ratio 0.5 and factor 1.5 - 0.35 =
        // 1.15; at ratio 1 it is 0.8, so near tiles split at a smaller size than distant ones.
        widthFactor = CCuller::WidthFactor(ratio);
    }
    if (polar) {
        AddTile(id, tiles, zoomLevel, pConstantProps, inside);
        return;
    }
    const bool shown = bool(pConstantProps->pViewState->GetTileProperties((unsigned long)id, true));
    const float threshold = CCuller::SplitThreshold(pConstantProps->tileSize, widthFactor, shown);
    // A level-1 tile with a corner behind the camera projects to nonsense.
    if (m_level == 0 || (m_level == 1 && inRange < 4)) {
        Split(tiles, zoomLevel, pConstantProps);
        return;
    }
    // Four sides and both diagonals, sorted longest first.
    double edges[6] = {(screen[0] - screen[1]).Length(), (screen[1] - screen[2]).Length(),
                       (screen[2] - screen[3]).Length(), (screen[0] - screen[3]).Length(),
                       (screen[1] - screen[3]).Length(), (screen[0] - screen[2]).Length()};
    std::sort(edges, edges + 6, std::greater<double>());
    // Fine tiles with all corners usable are judged by the product of the two longest lengths,
    // which is milder on stretched shapes. With threshold 256 and lengths 300 and 210, 63000 is
    // below 65536 and the tile stays whole; the coarse rule would split it, as 300 exceeds 256.
    const bool split = (m_level <= 4 || inRange < 4) ? edges[0] > threshold
                                                     : edges[0] * edges[1] > double(threshold) * threshold;
    if (split)
        Split(tiles, zoomLevel, pConstantProps);
    else
        AddTile(id, tiles, zoomLevel, pConstantProps, inside);
}

bool QuadTree::IsAboveHorizonSegment(ConstantProps* pConstantProps) const
{
    if (pConstantProps->viewedPitch < 20)
        return false;
    // The number of levels above the zoom selects the line: zoom 14.7 and level 10 give 4. Coarser
    // tiles are tested against lines farther out; beyond 7 the answer is no and the tile splits.
    const int d = int(std::trunc(pConstantProps->zoomLevel - float(m_level)));
    if (d > 7 || d < 0)
        return false;
    pz::Vec2<double> corners[4];
    GetFlatCorners(m_envelope, pConstantProps->pSphere->GetCosArcMedian(), corners);
    const THorizonLine& line = pConstantProps->horizonLines[d];
    if (AllOnSide(line.A, line.B, corners, Geo2::LeftOfLine))
        return true;
    // The outermost line has no side limits, since a yes there makes Subdivide drop the tile
    // altogether.
    if (d == 7)
        return false;
    // A tile wholly outside either side edge of the band also counts as above.
    return AllOnSide(line.C, line.A, corners, Geo2::LeftOfLine) || AllOnSide(line.B, line.D, corners, Geo2::LeftOfLine);
}

void QuadTree::AddTile(uint64 id, pz::vector<pz::shared_ptr<CTileRender>>& tiles, int32& zoomLevel,
                       ConstantProps* pConstantProps, bool inside)
{
    pz::shared_ptr<CTileRender> tile = pConstantProps->pViewState->GetTileProperties((unsigned long)id, false);
    if (!tile)
        return;
    // All three settings are written each time because the per-view state may hand back a tile
    // from an earlier pass, such as one AddCameraTiles marked as elevation only.
    tile->SetInsideFrustum(inside);
    tile->SetWidthFactor(1.0f);
    tile->SetElevationOnly(false);
    tiles.push_back(tile);
    zoomLevel = std::max(zoomLevel, int32(m_level));
}

// Adds the tile whole in any case; the request for its data is made only at level 14, while online
// and with the range still unknown.
void QuadTree::AddAwaitingElevation(uint64 id, pz::vector<pz::shared_ptr<CTileRender>>& tiles, int32& zoomLevel,
                                    ConstantProps* pConstantProps, bool inside, bool rangeKnown)
{
    if (!rangeKnown && m_level == kElevationRequestLevel && pConstantProps->online) {
        CSphereDataCameraSpecific* state = pConstantProps->pViewState;
        state->OnNewTileData((unsigned long)id);
        // The force flag gets the next pass past the nothing-changed test even if the camera
        // rests. CullingTiles clears it before the walk, so setting it here holds until then.
        if (state->GetCuller())
            state->GetCuller()->SetForce();
    }
    AddTile(id, tiles, zoomLevel, pConstantProps, inside);
}

void QuadTree::Split(pz::vector<pz::shared_ptr<CTileRender>>& tiles, int32& zoomLevel, ConstantProps* pConstantProps)
{
    const pz::Envelope<int>& e = m_envelope;
    // Siblings share these middle values exactly, so no gap or overlap arises between them.
    const int mx = (e.left + e.right) / 2, my = (e.top + e.bottom) / 2;
    struct TChild {
        int slot;
        uint32 x, y;
        pz::Envelope<int> envelope;
    };
    const uint32 x = 2 * m_x, y = 2 * m_y;
    // Tile (5, 3) gives (10, 6), (11, 6), (11, 7) and (10, 7), one level deeper. They are visited
    // in this order, which differs from the slot order.
    const TChild order[4] = {{kWestNorth, x, y, pz::Envelope<int>(e.left, e.top, mx, my, false)},
                             {kEastNorth, x + 1, y, pz::Envelope<int>(mx, e.top, e.right, my, false)},
                             {kEastSouth, x + 1, y + 1, pz::Envelope<int>(mx, my, e.right, e.bottom, false)},
                             {kWestSouth, x, y + 1, pz::Envelope<int>(e.left, my, mx, e.bottom, false)}};
    for (const TChild& child : order) {
        // A reference to the slot, so a new node is owned by this one at once and is reused in
        // later passes.
        QuadTree*& node = m_children[child.slot];
        if (!node)
            node = new QuadTree();
        if (!node)
            continue;
        const uint64 childId = qttools::TTileIdOps64::BuildID64(child.x, child.y, m_level + 1);
        node->Subdivide(childId, tiles, zoomLevel, pConstantProps, &child.envelope);
    }
}
