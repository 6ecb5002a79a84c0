// The globe's state of one camera view: set-up, the terrain queries, the tile render targets and
// the update requests of the data layers.
#include <Sphere/SphereViewState.h>

#include <Platform/IO/Log.h>
#include <Platform/Math/Geometry3D.h>
#include <Platform/Utils/System.h>
#include <QTreeTools/QTreeDef.h>
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/Culler.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/IView.h>
#include <Sphere/IconData.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/Layers/MapOperations.h>
#include <Sphere/StyleContainer.h>
#include <Sphere/TileRender.h>

#include <algorithm>

namespace {

// Holds what one camera view needs of the globe: it owns the culler, the layer factory and a map
// of render targets keyed by tile id, and borrows the sphere, view, renderer and notifier as raw
// pointers. Init must run before the terrain and tile queries give more than their fallbacks.
// Queries take a flat path on the plain sphere or a 3D path using tile heights, as the layer
// factory decides. Picking runs from a screen pixel to a ray, then visible tile boxes, then their
// meshes, then the bare sphere. Update requests go out through the notifier or the parent view's
// flags.
const char* const kCameraSphereSrc = "Src/Sphere/Src/CameraSphere";
// Metres per shifted unit along the equator, and texels per tile side.
const double kMetersPerShiftedUnit = 1.11319 * 0.03125;
const float kPerTexel = 0.001953125f;
// Terrain heights in 1/32 m: 32 x 6,371,000 of them per world unit.
const double kHeightUnitsPerRadius = 203872000.0;
// Marks a miss in the x of a result point. Points near the unit globe stay far from -10, so
// callers compare with it exactly.
const double kMiss = -10.0;
const unsigned long kNoTile = ~0ul;

using Geo = pz::Geometry3D<double>;

// Rounds each component to float precision but keeps the double type.
pz::Vec3<double> Single(const pz::Vec3<double>& v)
{
    return pz::Vec3<double>(float(v.x), float(v.y), float(v.z));
}

// A point moved along its direction from the origin onto the sphere of radius r there.
pz::Vec3<double> AtRadius(pz::Vec3<double> p, double r)
{
    p.SetLength(r);
    return p;
}

// The first point ahead where the ray meets the sphere; out untouched on a miss.
bool HitSphere(const pz::Vec3<double>& origin, const pz::Vec3<double>& direction, const pz::Vec3<double>& centre,
               double radius, pz::Vec3<double>& out)
{
    int count = 0;
    pz::Vec3<double> hits[2];
    if (!Geo::RaySphereIntersection(origin, direction, centre, radius, count, hits) || count < 1)
        return false;
    out = hits[0];
    return true;
}

} // namespace

CSphereDataCameraSpecific::CSphereDataCameraSpecific(ISceneUpdateNotifier* notifier, CSphere* sphere,
                                                     MapOperations* mapOperations)
    : m_pMapOperations(mapOperations), m_pNotifier(notifier), m_pSphere(sphere)
{
}

CSphereDataCameraSpecific::~CSphereDataCameraSpecific()
{
    // As in EraseTile: a mesh task must not be left the last holder of a tile, or the tile would
    // die on a worker, racing the render thread with its pool, GL and observer calls.
    if (m_tileRenders) {
        for (auto& entry : *m_tileRenders)
            if (entry.second)
                entry.second->WaitMeshSession();
    }
    // The culler first: its visible tiles share the render targets held below.
    m_culler = pz::shared_ptr<CCuller>();
    m_currentStepFunction = pz::function<bool>();
    m_iconData = pz::shared_ptr<IconData>();
    m_tileRenders = pz::shared_ptr<TTileRenderMap>();
    m_layerFactory = pz::shared_ptr<CLayerFactory>();
    m_pixelSizes = pz::vector<float>();
}

// Can run again: the culler and layer factory are replaced and the pixel sizes rebuilt, while an
// existing tile map keeps its entries. A null view leaves the camera pointer null as well.
void CSphereDataCameraSpecific::Init(renderer::IRenderer* renderer, C3DCameraView* view)
{
    m_pRenderer = renderer;
    m_culler = pz::make_shared<CCuller>(m_pSphere, this);
    m_layerFactory = pz::make_shared<CLayerFactory>();
    m_pView = view;
    m_pCamera = view ? view->GetCamera() : nullptr;
    if (m_culler)
        m_culler->Init();
    m_pixelSizes = pz::vector<float>();
    for (uint32 level = 0; level < qttools::CQTDef::Qtree_Levels; ++level) {
        // Ground size of one texel at this level, at the equator. A side of 1024 shifted units is
        // about 35.6 m, and over 512 texels that gives about 0.07 m. The list is indexed by level,
        // which is why it is emptied before the loop.
        const double side = qttools::CQTOps::m_QTDefs.GetTileSide(level);
        m_pixelSizes.push_back(float(side * kMetersPerShiftedUnit) * kPerTexel);
    }
    if (!m_tileRenders)
        m_tileRenders = pz::make_shared<TTileRenderMap>();
    if (m_layerFactory)
        m_layerFactory->Init(m_pSphere, this, renderer, m_pMapOperations, m_pNotifier);
}

void CSphereDataCameraSpecific::InitStyle(IStyleContainer* style)
{
    // A null style keeps the icons and layer style already in place.
    if (!style)
        return;
    m_iconData = pz::make_shared<IconData>(style->GetStyleAtId(98));
    if (m_layerFactory)
        m_layerFactory->SetStyle(style);
    if (m_pSphere)
        m_pSphere->ClearElevatedAltitudeHistory();
}

pz::Vec3<double> CSphereDataCameraSpecific::GetCenter() const { return m_pSphere->GetCenter(); }

double CSphereDataCameraSpecific::GetRadius() const { return m_pSphere->GetRadius(); }

int CSphereDataCameraSpecific::GetZoomLevel() const { return m_culler ? m_culler->GetZoomLevel() : 0; }

float CSphereDataCameraSpecific::GetArcCosMedian() const { return m_pSphere->GetCosArcMedian(); }

// False until Init has made the layer factory, so earlier queries take the flat path. A true
// result also proves that m_layerFactory is set, which GetTileEnclosure relies on when it uses the
// pointer unchecked.
bool CSphereDataCameraSpecific::Is3DMap() const { return m_layerFactory && m_layerFactory->Is3DMap(); }

bool CSphereDataCameraSpecific::IsSatelliteMap() const { return m_layerFactory && m_layerFactory->IsSatelliteMap(); }

int CSphereDataCameraSpecific::GetElevationOnPoint(pz::Vec2<int> point, eElevationOnPointMode mode, bool flag)
{
    return m_layerFactory ? m_layerFactory->GetElevationOnPoint(point, mode, flag, false) : 0;
}

int CSphereDataCameraSpecific::GetAverageElevation(unsigned long tile)
{
    pz::pair<int, int> range(0, 0);
    GetMinMaxElevation(tile, range);
    // Still in 1/32 m, and the integer division drops the fraction towards zero: 100 and 201 give
    // 150, about 4.7 m.
    return (range.first + range.second) / 2;
}

int CSphereDataCameraSpecific::GetMinimumElevation(unsigned long tile)
{
    pz::pair<int, int> range(0, 0);
    GetMinMaxElevation(tile, range);
    return range.first;
}

// Without a layer factory this returns false and leaves range untouched, so callers set it to zero
// first.
bool CSphereDataCameraSpecific::GetMinMaxElevation(unsigned long tile, pz::pair<int, int>& range)
{
    unsigned long found = kNoTile;
    return m_layerFactory && m_layerFactory->GetAABox(tile, range.first, range.second, found);
}

// Fills points with positions on the tile, for a caller that supplies the array. It must have room
// for pointCount entries, up to 18, because nothing is checked before writing. In 3D each position
// yields two neighbouring entries, the lowest height first and then the highest.
bool CSphereDataCameraSpecific::GetTileEnclosure(unsigned long tile, pz::Vec3<double>* points, int& averageElevation,
                                                 int& pointCount, bool dense)
{
    const bool is3D = Is3DMap();
    // Dense gives 3 x 3 x 2 = 18 in 3D or 4 x 4 = 16 when flat; otherwise four corners and the
    // centre give 5, doubled to 10 in 3D. This must agree with n and the loops below.
    pointCount = dense ? (is3D ? 18 : 16) : (is3D ? 10 : 5);
    int minimum = 0, maximum = 0;
    bool result = true;
    if (is3D) {
        unsigned long found = kNoTile;
        result = m_layerFactory->GetAABox(tile, minimum, maximum, found);
        // No tile supplied heights, so the enclosure falls back to the unit sphere; the returned
        // result is still the one from the query.
        if (found == kNoTile)
            minimum = maximum = 0;
    }
    averageElevation = (minimum + maximum) / 2;
    // Heights become a factor on the unit radius: 1000 m is 32000 units, giving about 1.000157. In
    // flat mode both heights are zero and the points lie at radius 1.
    const double bottom = 1.0 + minimum / kHeightUnitsPerRadius;
    const double top = 1.0 + maximum / kHeightUnitsPerRadius;

    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tile, envelope);
    // A 3 x 3 grid of both heights, a 4 x 4 grid of one, or the corners and the centre.
    const int n = dense ? (is3D ? 2 : 3) : 1;
    // The width sets the step on both axes, so this counts on square tiles. The division is whole:
    // a width of 1024 split in three steps by 341.
    const int step = (envelope.right - envelope.left) / n;
    int index = 0;
    auto put = [&](const pz::Vec2<int>& shifted) {
        const pz::Vec3<double> p = m_pSphere->TransformShiftedToCartesian(shifted);
        points[index++] = AtRadius(p, bottom);
        if (is3D)
            points[index++] = AtRadius(p, top);
    };
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            put(pz::Vec2<int>(envelope.left + i * step, envelope.top + j * step));
    // The sum is made in double, since two large int edges could overflow before being halved.
    if (!dense)
        put(pz::Vec2<int>(int((double(envelope.left) + envelope.right) / 2), int((double(envelope.top) + envelope.bottom) / 2)));
    if (index != pointCount)
        pz::System::Assert(false, "index == numPoints", PZ_FUNC_NAME, kCameraSphereSrc, 239);
    return result;
}

// Tests an envelope against the view's frustum, using the height range of the given tile in 3D. No
// view or no frustum counts as not visible.
bool CSphereDataCameraSpecific::IsEnvelopeVisible(unsigned long tile, pz::Envelope<int> envelope, C3DCameraView* view)
{
    const NCFrustumClip* frustum = view ? view->GetFrustum() : nullptr;
    if (!frustum)
        return false;
    // The corners run round the edge in order, since the flat test takes them as a polygon;
    // swapping two would make its sides cross.
    const pz::Vec2<int> shifted[4] = {pz::Vec2<int>(envelope.left, envelope.top), pz::Vec2<int>(envelope.right, envelope.top),
                                      pz::Vec2<int>(envelope.right, envelope.bottom),
                                      pz::Vec2<int>(envelope.left, envelope.bottom)};
    pz::Vec3<double> corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = m_pSphere->TransformShiftedToCartesian(shifted[i]);
    if (!Is3DMap()) {
        eFrustumIntersection perPlane = FrustumInside;
        return frustum->IntersectsPolygon(corners, 4, perPlane);
    }
    pz::pair<int, int> range(0, 0);
    GetMinMaxElevation(tile, range);
    // The box starts inside out, beyond any point near the unit sphere, so the first grow call
    // replaces both ends.
    pz::Vec3<double> box[2] = {pz::Vec3<double>(10, 10, 10), pz::Vec3<double>(-10, -10, -10)};
    auto grow = [&box](const pz::Vec3<double>& p) {
        box[0] = pz::Vec3<double>(std::min(box[0].x, p.x), std::min(box[0].y, p.y), std::min(box[0].z, p.z));
        box[1] = pz::Vec3<double>(std::max(box[1].x, p.x), std::max(box[1].y, p.y), std::max(box[1].z, p.z));
    };
    for (const pz::Vec3<double>& corner : corners) {
        grow(AtRadius(corner, 1.0 + range.first / kHeightUnitsPerRadius));
        grow(AtRadius(corner, 1.0 + range.second / kHeightUnitsPerRadius));
    }
    // A box that only partly overlaps the frustum counts as visible.
    return frustum->GetAABoxPositionToFrustum(box) != FrustumOutside;
}

// Finds where the ray from p0 through p1 meets the globe. On a miss, flat mode leaves out as the
// caller set it, while 3D mode leaves kMiss in its x.
bool CSphereDataCameraSpecific::CalcIntersectionWithSphere(pz::Vec3<double> p0, pz::Vec3<double> p1,
                                                           pz::Vec3<double>& out)
{
    const pz::Vec3<double> centre = GetCenter();
    const double radius = GetRadius();
    if (!Is3DMap())
        return HitSphere(p0, p1 - p0, centre, radius, out);

    // The terrain of the visible tiles whose box the ray meets; the nearest hit within 10 radii.
    pz::Vec3<double> origin = Single(p0);
    pz::Vec3<double> direction = Single(p1 - p0);
    // With unit length the direction no longer carries the distance from p0 to p1, so that
    // segment's length does not limit the terrain search.
    direction.Normalize();
    pz::vector<pz::shared_ptr<CTileRender>> candidates;
    if (m_culler) {
        for (const pz::shared_ptr<CTileRender>& tile : m_culler->GetVisTiles()) {
            if (!tile)
                continue;
            pz::Vec3<double> minimum, maximum, entry;
            tile->GetAABox(minimum, maximum);
            // The cheap box test comes first, so that only tiles the ray can reach get the mesh
            // test.
            if (Geo::RayAABoxIntersection(origin, direction, minimum, maximum, entry, true))
                candidates.push_back(tile);
        }
    }
    // Set before any search, so a ray that also misses the sphere below still returns the marker.
    out = pz::Vec3<double>(kMiss, 0, 0);
    if (!candidates.empty()) {
        double best = 10.0;
        pz::Vec3<double> bestPoint(kMiss, 0, 0);
        for (const pz::shared_ptr<CTileRender>& candidate : candidates) {
            // Lookup only: picking must not create render targets. The reference may be to the
            // shared empty slot, which the next call resets, so it is used only within this pass.
            pz::shared_ptr<CTileRender>& target = GetTileProperties(candidate->GetId(), true);
            pz::Vec3<double> hit;
            if (!target || !target->GetMeshRayIntersection(origin, direction, hit))
                continue;
            const double distance = Geo::Distance(origin, hit);
            if (distance < best) {
                best = distance;
                bestPoint = hit;
            }
        }
        out = bestPoint;
        if (out.x != kMiss)
            return true;
    }
    // No terrain under the ray: the sphere, with the ray as given.
    return HitSphere(p0, p1 - p0, centre, radius, out);
}

pz::Vec3<double> CSphereDataCameraSpecific::ProjectScreenPointToSphere(pz::Vec2<int>& pixel, C3DCameraView* view,
                                                                       Camera*)
{
    if (!view)
        return pz::Vec3<double>(kMiss, 0, 0);
    if (!Is3DMap())
        return view->TransformScreenToCartesian(pixel, GetCenter(), GetRadius());
    pz::Vec3<double> nearPoint, farPoint;
    // Half a pixel is added to aim through the pixel's centre: pixel 10 becomes 10.5.
    view->GetRay(pz::Vec2<float>(float(pixel.x) + 0.5f, float(pixel.y) + 0.5f), nearPoint, farPoint);
    pz::Vec3<double> out(0, 0, 0);
    // The return value can be ignored, because in 3D a miss is already marked in out.
    CalcIntersectionWithSphere(nearPoint, farPoint, out);
    return out;
}

// Tells whether a point is not hidden behind the ground seen at the same pixel. A null camera, or
// a pixel whose ground lookup gives the miss marker, yields false.
bool CSphereDataCameraSpecific::GetDepthTest(pz::Vec2<double>& pixel, pz::Vec3<double>& point, C3DCameraView* view,
                                             Camera* camera)
{
    if (!camera)
        return false;
    pz::Vec2<int> whole(int(pixel.x), int(pixel.y));
    const pz::Vec3<double> ground = ProjectScreenPointToSphere(whole, view, camera);
    if (ground.x == kMiss)
        return false;
    const pz::Vec3<double>& eye = camera->GetPosition();
    // Allows 5 percent beyond the ground: with the ground at 0.5 from the eye, a point at 0.52
    // passes and one at 0.53 fails. Anything nearer than the ground passes.
    return (eye - point).Length() / (eye - ground).Length() < 1.05;
}

// Returns the map's own slot for the tile, creating the tile unless lookupOnly is set. Every
// failure returns m_noTile, so callers must test for null. A reference to a map slot must not be
// used after EraseTile for that id.
pz::shared_ptr<CTileRender>& CSphereDataCameraSpecific::GetTileProperties(unsigned long tile, bool lookupOnly)
{
    // Emptied on each call, so a value a caller stored through an earlier reference cannot come
    // back as a tile.
    m_noTile = pz::shared_ptr<CTileRender>();
    if (!m_tileRenders)
        return m_noTile;
    auto found = m_tileRenders->find(tile);
    if (found != m_tileRenders->end())
        return found->second;
    if (lookupOnly)
        return m_noTile;
    // Without map operations the tile is made with a null pool.
    NCFBOPoolMgr* pool = m_pMapOperations ? m_pMapOperations->GetFBOPoolMgr() : nullptr;
    pz::shared_ptr<CTileRender> created = pz::make_shared<CTileRender>(m_pSphere, m_pRenderer, this, pool);
    if (!created)
        return m_noTile;
    // Not operator[]: when no node can be had it hands back a scratch slot that no lookup finds.
    auto inserted = m_tileRenders->insert(pz::make_pair(tile, created));
    if (!inserted.first._M_node)
        return m_noTile;
    pz::shared_ptr<CTileRender>& entry = inserted.first->second;
    entry->SetId(tile);
    pz::Envelope<int> envelope;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tile, envelope);
    entry->Init(envelope);
    return entry;
}

void CSphereDataCameraSpecific::EraseTile(unsigned long tile)
{
    if (!m_tileRenders)
        return;
    // The mesh task holds the tile too: it must not be the last holder, or the tile would die on a
    // worker and race the render thread with its pool, GL and observer calls.
    auto it = m_tileRenders->find(tile);
    if (it != m_tileRenders->end() && it->second)
        it->second->WaitMeshSession();
    // Drops only the map's share; the tile lives on while the culler's visible list still holds
    // it. An unknown id changes nothing.
    m_tileRenders->erase(tile);
}

// The tile id is not used: new data for any tile asks for an update of the scene as a whole.
void CSphereDataCameraSpecific::OnNewTileData(unsigned long)
{
    if (m_pNotifier)
        m_pNotifier->SetUpdateScene();
}

void CSphereDataCameraSpecific::TriggerDataUpdate(unsigned long a, unsigned long b)
{
    if (m_pNotifier)
        m_pNotifier->SetUpdateDataSet(a, b);
}

// Flags the parent view for an update, then asks the notifier for a data provider update. A
// missing view or parent skips only the flag, but without a notifier neither happens.
void CSphereDataCameraSpecific::TriggerSceneUpdate()
{
    if (!m_pNotifier)
        return;
    C3DCameraView* view = m_pSphere ? m_pSphere->GetCameraView(this) : nullptr;
    if (IView* parent = view ? view->GetParentView() : nullptr)
        parent->SetForceUpdateFlag();
    m_pNotifier->SetUpdateDataProvider();
}

void CSphereDataCameraSpecific::TriggerSceneTextureRegeneration(unsigned long tile)
{
    if (m_layerFactory)
        m_layerFactory->TriggerTextureRegeneration(tile);
}

// Needs no notifier: it only sets the parent view's redraw flag and requests no data. With no
// sphere, view or parent it does nothing.
void CSphereDataCameraSpecific::SetNeedRedraw()
{
    C3DCameraView* view = m_pSphere ? m_pSphere->GetCameraView(this) : nullptr;
    if (IView* parent = view ? view->GetParentView() : nullptr)
        parent->SetForceRedrawFlag();
}
