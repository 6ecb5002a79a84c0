// The globe's state of one view: its start values and set-up, the tile enclosures on flat and 3D
// maps, envelope visibility, the ray against terrain and sphere, the label depth test, the tile
// render targets and the update requests it passes on.
#include <QTreeTools/QTreeDef.h>
#include <Sphere/Culler.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/IView.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/TileRender.h>
#include <support/FakeLayerFactory.h>
#include <support/FlatTerrainTile.h>
#include <support/GlobeViewFixture.h>
#include <support/SceneNotifierRecorder.h>
#include <support/NeutralView.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
namespace CameraSphereSeam_test {

using Vec3d = pz::Vec3<double>;

using qortest::RecordingNotifier;

// Stands in as a parent view and keeps forced updates and forced redraws in separate counts, so a
// test can tell which of the two a state raised. Culler updates are accepted but not counted.
struct FlagView : qortest::NeutralView {
    int updates = 0;
    int redraws = 0;
    void SetCullerUpdate() override {}
    void SetForceUpdateFlag() override { ++updates; }
    void SetForceRedrawFlag() override { ++redraws; }
};

// Radius of terrain at height 32000, with the sphere's radius as 1. Heights are in units of which
// 203872000 make one radius; that is 32 to the metre for a radius of 6371000 m, so 32000 is 1000 m
// and the value is about 1.000157.
const double kTop = 1.0 + 32000.0 / 203872000.0;

// Runs the globe's per-view state against the fake layer factory. A test sets the kind of map and
// the height boxes in m_fake, calls the state, and compares the result with points it works out
// from the tile's envelope.
class CameraSphere : public qortest::GlobeViewTest {
protected:
    // A level-5 tile near (10, 20).
    unsigned long Tile() const
    {
        // Shifted coordinates count 3200000 units to a degree, so (10, 20) becomes (32000000,
        // 64000000). The last argument is the tile level.
        return qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(pz::Vec2<int>(10 * 3200000, 20 * 3200000), 5);
    }
    pz::Envelope<int> Envelope(unsigned long tile) const
    {
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(tile, e);
        return e;
    }
    // Gives the point at radius 1, without terrain height, that the enclosure tests use as their
    // expected position.
    Vec3d Shifted(int x, int y) const { return m_globe->TransformShiftedToCartesian(pz::Vec2<int>(x, y)); }
    // A member rather than a local, so the fake is in place before SetUp runs, and each test
    // begins with its own boxes and call log.
    qortest::ScopedFakeLayerFactory m_fake;
};

TEST_F(CameraSphere, NewStateIsEmptyUntilInit)
{
    // Declared before the state that receives its address, so it is destroyed after it.
    RecordingNotifier notifier;
    CSphereDataCameraSpecific state(&notifier, m_globe.get(), nullptr);
    EXPECT_EQ(0, state.GetMapZoomRange());
    EXPECT_EQ(0.0f, state.GetElevatedAltitude());
    EXPECT_EQ(0.0f, state.GetWorldToScreenFactor());
    EXPECT_EQ(0.0f, state.GetScreenToWorldFactor());
    EXPECT_FALSE(state.GetCuller());
    EXPECT_FALSE(state.GetLayerFactory());
    EXPECT_EQ(0, state.GetZoomLevel());
    EXPECT_FALSE(state.Is3DMap());
    EXPECT_EQ(0.0f, state.GetPixelSize(14)) << "no table before Init: a layer building early reads 0";
    // Construction alone must not reach the factory; the first calls in the log belong to Init.
    EXPECT_TRUE(m_fake.calls.empty());

    state.Init(m_renderer.get(), m_view.get());
    ASSERT_TRUE(state.GetCuller());
    ASSERT_TRUE(state.GetLayerFactory());
    EXPECT_EQ(0, state.GetZoomLevel());
    const std::vector<std::string> made = {"CLayerFactory()", "Init"};
    EXPECT_EQ(made, m_fake.calls);
    EXPECT_EQ(m_globe.get(), m_fake.lastInit.sphere);
    EXPECT_EQ(&state, m_fake.lastInit.viewState);
    EXPECT_EQ(m_renderer.get(), m_fake.lastInit.renderer);
    EXPECT_EQ(&notifier, m_fake.lastInit.notifier);
    // Metres per texel of a 512-texel tile along the equator.
    for (int level = 0; level < 18; ++level) {
        // Side is in shifted units: one degree gives 3200000 * 1.11319 * 0.03125 = 111319 metres.
        // The cast to float comes before the last factor, and 0.001953125 is 1/512, a power of two
        // that adds no rounding, which is why an exact comparison can hold.
        const double side = qttools::CQTOps::m_QTDefs.GetTileSide(uint32(level));
        EXPECT_EQ(float(side * 1.11319 * 0.03125) * 0.001953125f, state.GetPixelSize(level)) << "level " << level;
    }
    // Fixed values at both ends of the table, so that a wrong GetTileSide cannot hide by being
    // wrong on both sides of the loop's comparison. The side halves with each level: 13046.587
    // halved 17 times is about 0.0995.
    EXPECT_FLOAT_EQ(13046.587f, state.GetPixelSize(0));
    EXPECT_FLOAT_EQ(0.09953756f, state.GetPixelSize(17));
    for (int level : {-1, 18, 40})
        EXPECT_EQ(0.0f, state.GetPixelSize(level)) << "level " << level << " is outside the table";
}

// On a flat map the last argument chooses between a 4 x 4 grid and the four corners with the
// centre. No heights are involved, so there is one point per position and the average is 0.
TEST_F(CameraSphere, FlatEnclosuresAreGridsOnTheUnitSphere)
{
    const unsigned long tile = Tile();
    const pz::Envelope<int> e = Envelope(tile);
    // The call is given no array size, so the array has to hold the largest enclosure these tests
    // ask for: a 3 x 3 grid at two heights, 18 points.
    Vec3d points[18];
    // Starts at -1 so that the 0 expected below shows the call really wrote it.
    int average = -1, count = 0;
    ASSERT_TRUE(State()->GetTileEnclosure(tile, points, average, count, true));
    ASSERT_EQ(16, count);
    EXPECT_EQ(0, average);
    // One step serves both axes, as tiles are as high as they are wide. The division truncates, so
    // the last row and column fall short of the far edge by the remainder, if there is one. The
    // tolerance of 1e-12 is far below one unit (about 5e-9 of the radius), so the grid must
    // truncate in the same way.
    const int step = (e.right - e.left) / 3;
    for (int i = 0; i <= 3; ++i)
        for (int j = 0; j <= 3; ++j) {
            // The x step is the outer index, so the grid runs column by column: points[1] is one
            // step along y from the first corner, points[4] one step along x.
            const Vec3d& p = points[i * 4 + j];
            EXPECT_NEAR(1.0, p.Length(), 1e-12);
            EXPECT_NEAR(0.0, (p - Shifted(e.left + i * step, e.top + j * step)).Length(), 1e-12) << i << "," << j;
        }

    ASSERT_TRUE(State()->GetTileEnclosure(tile, points, average, count, false));
    ASSERT_EQ(5, count);
    // The corners keep the grid's order, x outer and y inner, and the centre comes last.
    const Vec3d want[5] = {Shifted(e.left, e.top), Shifted(e.left, e.bottom), Shifted(e.right, e.top),
                           Shifted(e.right, e.bottom),
                           Shifted((e.left + e.right) / 2, (e.top + e.bottom) / 2)};
    for (int k = 0; k < 5; ++k)
        EXPECT_NEAR(0.0, (points[k] - want[k]).Length(), 1e-12) << "point " << k;
}

TEST_F(CameraSphere, TerrainEnclosuresAlternateBottomAndTop)
{
    m_fake.is3DMap = true;
    const unsigned long tile = Tile();
    const pz::Envelope<int> e = Envelope(tile);
    // A box holds the minimum, the maximum and the tile id to report back. Here the id is the
    // tile's own, which marks the range as known.
    m_fake.boxes[tile] = {0, 32000, tile};
    Vec3d points[18];
    int average = -1, count = 0;
    ASSERT_TRUE(State()->GetTileEnclosure(tile, points, average, count, false));
    // Five positions, each at the bottom and at the top of the range: even indices have the
    // minimum height, odd ones the maximum.
    ASSERT_EQ(10, count);
    EXPECT_EQ(16000, average);
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(k % 2 ? kTop : 1.0, points[k].Length(), 1e-15) << "point " << k;
    // Bottom and top of one point share its direction; the last pair is the centre's.
    EXPECT_NEAR(0.0, (points[1] * (1.0 / kTop) - points[0]).Length(), 1e-15);
    EXPECT_NEAR(0.0, (points[8] - Shifted((e.left + e.right) / 2, (e.top + e.bottom) / 2)).Length(), 1e-12);

    ASSERT_TRUE(State()->GetTileEnclosure(tile, points, average, count, true));
    ASSERT_EQ(18, count);
    // With two heights per position the dense grid is 3 x 3 instead of 4 x 4, so the step is half
    // the width. The centre is position 4 of 9, and its bottom point has index 2 * 4 = 8.
    const int step = (e.right - e.left) / 2;
    EXPECT_NEAR(0.0, (points[2 * 4] - Shifted(e.left + step, e.top + step)).Length(), 1e-12) << "grid centre";
    EXPECT_NEAR(kTop, points[17].Length(), 1e-15);

    // Unknown elevation: heights 0 and the factory's false.
    m_fake.boxes.clear();
    EXPECT_FALSE(State()->GetTileEnclosure(tile, points, average, count, false));
    // The points are written even though the call returned false: still in pairs, with both of a
    // pair at radius 1.
    EXPECT_EQ(10, count);
    EXPECT_EQ(0, average);
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(1.0, points[k].Length(), 1e-15) << "point " << k;
}

TEST_F(CameraSphere, TerrainEnclosureRadiiFollowTheRangeUnlessTheTileIsUnknown)
{
    // Here the factory does find a box, so the call succeeds in both cases, unlike the missing box
    // in the test above. Only the reported id decides whether the range counts. For the known tile
    // the average is (-6400 + 32000) / 2 = 12800 and the bottom radius about 0.9999686.
    m_fake.is3DMap = true;
    const unsigned long tile = Tile();
    struct {
        unsigned long reported; // the tile id GetAABox gives back; ~0 means no elevation known
        int average;
        double bottom, top;
    } const cases[] = {
        {tile, 12800, 1.0 - 6400.0 / 203872000.0, kTop},
        {~0ul, 0, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        // The range stays the same in both cases, so radii of 1.0 for the id ~0 show that it was
        // set aside and not merely absent.
        m_fake.boxes[tile] = {-6400, 32000, c.reported};
        Vec3d points[18];
        int average = -1, count = 0;
        ASSERT_TRUE(State()->GetTileEnclosure(tile, points, average, count, false)) << c.reported;
        ASSERT_EQ(10, count);
        EXPECT_EQ(c.average, average) << c.reported;
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR(k % 2 ? c.top : c.bottom, points[k].Length(), 1e-15) << "point " << k << ", " << c.reported;
    }
}

TEST_F(CameraSphere, ElevationQueriesComeFromTheTilesRange)
{
    m_fake.is3DMap = true;
    m_fake.boxes[7] = {-3, 10, 7};
    pz::pair<int, int> range(0, 0);
    EXPECT_TRUE(State()->GetMinMaxElevation(7, range));
    EXPECT_EQ(-3, range.first);
    EXPECT_EQ(10, range.second);
    EXPECT_EQ(3, State()->GetAverageElevation(7)) << "(-3 + 10) / 2 truncated";
    EXPECT_EQ(-3, State()->GetMinimumElevation(7));
    // No box was set for tile 8, so the factory's false has to come through.
    EXPECT_FALSE(State()->GetMinMaxElevation(8, range));
}

TEST_F(CameraSphere, EnvelopeVisibleOnlyInTheFrustum)
{
    PlaceCamera(10, 20, 500000);
    // Two degrees square around the point below the camera; the next envelope has the same size
    // and latitude but lies 90 degrees further east.
    const pz::Envelope<int> below(9 * 3200000, 19 * 3200000, 11 * 3200000, 21 * 3200000, false);
    // Far to the east, beside the field of view.
    const pz::Envelope<int> aside(99 * 3200000, 19 * 3200000, 101 * 3200000, 21 * 3200000, false);
    for (bool is3D : {false, true}) {
        m_fake.is3DMap = is3D;
        // The id only selects the height box. The area comes from the envelope argument, so both
        // envelopes can be tested with the same tile.
        m_fake.boxes[3] = {0, 281600, 3};
        EXPECT_TRUE(State()->IsEnvelopeVisible(3, below, m_view.get())) << "3D " << is3D;
        EXPECT_FALSE(State()->IsEnvelopeVisible(3, aside, m_view.get())) << "3D " << is3D;
    }
}

TEST_F(CameraSphere, RayMeetsTheSphereAndATerrainMissIsMinusTen)
{
    // The second argument is a point the ray passes through, not a direction. From (3,0,0) through
    // (2,0,0) it enters the sphere at (1,0,0), the near side; through (4,0,0) it leads away and
    // the sphere lies behind the start.
    const Vec3d start(3, 0, 0), through(2, 0, 0), away(4, 0, 0);
    for (bool is3D : {false, true}) {
        m_fake.is3DMap = is3D;
        Vec3d out(7, 7, 7);
        EXPECT_TRUE(State()->CalcIntersectionWithSphere(start, through, out)) << "3D " << is3D;
        EXPECT_NEAR(0.0, (out - Vec3d(1, 0, 0)).Length(), 1e-12);
        out = Vec3d(7, 7, 7);
        EXPECT_FALSE(State()->CalcIntersectionWithSphere(start, away, out));
        // A miss leaves the output untouched on a flat map but overwrites it with x = -10 on a 3D
        // map, so a caller has to go by the return value and not rely on its old point.
        EXPECT_EQ(is3D ? Vec3d(-10, 0, 0) : Vec3d(7, 7, 7), out) << "3D " << is3D;
    }
    // A visible tile without a mesh is no candidate: the sphere still answers.
    m_fake.is3DMap = true;
    // Placed straight into the culler's visible list, so the outcome does not depend on what the
    // camera sees.
    State()->GetCuller()->GetVisTiles().push_back(State()->GetTileProperties(Tile(), false));
    Vec3d out;
    EXPECT_TRUE(State()->CalcIntersectionWithSphere(start, through, out));
    EXPECT_NEAR(0.0, (out - Vec3d(1, 0, 0)).Length(), 1e-12);
}

TEST_F(CameraSphere, RayTakesTheNearestTerrainWithinTenUnits)
{
    m_fake.is3DMap = true;
    CSphereDataCameraSpecific* state = State();
    const pz::Envelope<int> e = Envelope(Tile());
    // Level-5 tiles of flat terrain at a height in radii, all laid over the envelope of Tile().
    auto terrain = [&](int column, double radii) {
        // The columns are 12 degrees apart, which gives each terrain an id and so a render target
        // of its own, while the shared envelope lets a single ray cross all of them.
        const unsigned long id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(
            pz::Vec2<int>((10 + 12 * column) * 3200000, 20 * 3200000), 5);
        pz::shared_ptr<CTileRender> tile = state->GetTileProperties(id, false);
        // Turns radii into height units: 0.1 is about 20387200 and 0.5 is 101936000, which still
        // fits an int.
        qortest::LayFlatTerrain(*tile, e, 4, int(radii * 203872000.0));
        return tile;
    };
    const pz::shared_ptr<CTileRender> ground = terrain(1, 0.0), raised = terrain(2, 0.1), high = terrain(3, 0.5);
    // A ray straight down through a point off the tile's vertices, from a start and through a
    // point that single precision holds as they are, so that its own pick uses the same ray.
    const Vec3d under = Shifted(e.left + (e.right - e.left) * 3 / 8, e.top + (e.bottom - e.top) * 5 / 8);
    auto from = [&under](double length) {
        const Vec3d p = under * length;
        return Vec3d(float(p.x), float(p.y), float(p.z));
    };
    auto pick = [&](const pz::shared_ptr<CTileRender>& tile, Vec3d origin) {
        // Equals the through point minus the start in the calls below, since origin * 0.5 - origin
        // is origin * -0.5. Building the same ray is what allows the hits to be compared exactly.
        Vec3d direction = origin * -0.5, hit(7, 7, 7);
        direction.Normalize();
        EXPECT_TRUE(tile->GetMeshRayIntersection(origin, direction, hit));
        return hit;
    };
    // From radius 1.3 the raised terrain at 1.1 is 0.2 away and the ground at 1.0 is 0.3 away, so
    // the raised hit has to win.
    const Vec3d start = from(1.3), raisedHit = pick(raised, start);
    EXPECT_NEAR(0.2, (raisedHit - start).Length(), 1e-3);
    EXPECT_NEAR(0.3, (pick(ground, start) - start).Length(), 1e-3);
    // A reference to the culler's own list: what is put in here is what the state searches.
    pz::vector<pz::shared_ptr<CTileRender>>& visible = state->GetCuller()->GetVisTiles();
    // Either order: the strictly nearer hit, not the first or the last.
    for (const auto& order : {std::vector<pz::shared_ptr<CTileRender>>{ground, raised},
                              std::vector<pz::shared_ptr<CTileRender>>{raised, ground}}) {
        visible.clear();
        for (const pz::shared_ptr<CTileRender>& tile : order)
            visible.push_back(tile);
        Vec3d out;
        EXPECT_TRUE(state->CalcIntersectionWithSphere(start, start * 0.5, out));
        EXPECT_EQ(raisedHit, out) << "first " << (order[0] == ground ? "ground" : "raised");
    }
    // Terrain half a radius up, 8.9 units ahead, is a hit; 10.5 units ahead it is none, and the
    // sphere answers.
    visible.clear();
    visible.push_back(high);
    const Vec3d close = from(10.4), away = from(12.0);
    Vec3d out;
    EXPECT_TRUE(state->CalcIntersectionWithSphere(close, close * 0.5, out));
    EXPECT_EQ(pick(high, close), out);
    EXPECT_NEAR(1.5, out.Length(), 1e-3);
    EXPECT_TRUE(state->CalcIntersectionWithSphere(away, away * 0.5, out));
    // Looser than elsewhere because the start was rounded to single precision, which shifts the
    // ray slightly off the exact point.
    EXPECT_NEAR(0.0, (out - under).Length(), 1e-7) << "the sphere under the start";
    // Releases the list's shared references to these tiles before the test ends.
    visible.clear();
}

TEST_F(CameraSphere, DepthTestAllowsFivePercentBeyondTheGround)
{
    for (bool is3D : {false, true}) {
        m_fake.is3DMap = is3D;
        PlaceCamera(10, 20, 2000, 30);
        pz::Vec2<double> pixel(300.7, 500.2);
        // The pixel with its fractions dropped. The ground point found through it is the reference
        // for both depth tests below.
        pz::Vec2<int> whole(300, 500);
        const Vec3d ground = State()->ProjectScreenPointToSphere(whole, m_view.get(), m_camera.get());
        // An x of -10 marks a pixel that shows no ground, so it has to be ruled out before the
        // point is used in the distances below.
        ASSERT_NE(-10.0, ground.x);
        EXPECT_NEAR(1.0, ground.Length(), 1e-12);
        const Vec3d eye = m_camera->GetPosition();
        // Both points lie on the line of sight, on either side of the allowance. With the ground
        // 4000 away the limit is 4200, and the points are at 4160 and 4240.
        Vec3d nearer = eye + (ground - eye) * 1.04, farther = eye + (ground - eye) * 1.06;
        EXPECT_TRUE(State()->GetDepthTest(pixel, nearer, m_view.get(), m_camera.get())) << "3D " << is3D;
        EXPECT_FALSE(State()->GetDepthTest(pixel, farther, m_view.get(), m_camera.get())) << "3D " << is3D;

        // Far out, the view's corner shows the sky.
        PlaceCamera(10, 20, 3 * 6371000.0);
        pz::Vec2<double> corner(0, 0);
        pz::Vec2<int> cornerPixel(0, 0);
        EXPECT_EQ(-10.0, State()->ProjectScreenPointToSphere(cornerPixel, m_view.get(), m_camera.get()).x);
        Vec3d anywhere(1, 0, 0);
        // With no ground under the pixel there is no distance to compare with, and the answer is
        // false.
        EXPECT_FALSE(State()->GetDepthTest(corner, anywhere, m_view.get(), m_camera.get()));
    }
}

TEST_F(CameraSphere, TileRenderTargetsLiveUntilErased)
{
    CSphereDataCameraSpecific* state = State();
    const unsigned long tile = Tile();
    EXPECT_FALSE(state->GetTileProperties(tile, true)) << "lookup only makes nothing";
    const pz::shared_ptr<CTileRender> first = state->GetTileProperties(tile, false);
    ASSERT_TRUE(first);
    EXPECT_EQ(tile, first->GetId());
    EXPECT_EQ(Envelope(tile), first->GetRectEnclosing());
    EXPECT_EQ(first.get(), state->GetTileProperties(tile, false).get());
    EXPECT_EQ(first.get(), state->GetTileProperties(tile, true).get());
    EXPECT_FALSE(state->GetTileProperties(tile + 1, true));
    state->EraseTile(tile);
    EXPECT_FALSE(state->GetTileProperties(tile, true));
    const pz::shared_ptr<CTileRender> second = state->GetTileProperties(tile, false);
    ASSERT_TRUE(second);
    // The first target is still held here, so its memory cannot have been reused and different
    // addresses do mean different objects.
    EXPECT_NE(first.get(), second.get());
    // Erasing an id that has no target is allowed.
    state->EraseTile(tile + 5);
}

TEST_F(CameraSphere, TileRenderTargetHandedOutOnlyWhenRegistered)
{
    CSphereDataCameraSpecific* state = State();
    const unsigned long tile = Tile();
    uint64 requests = 0;
    {
        // A first pass refuses nothing and only counts the heap requests of one creation, which
        // sets how many failures the loop below goes through.
        qortest::ScopedHeapFaults counting(qortest::ScopedHeapFaults::CountOnly());
        ASSERT_TRUE(state->GetTileProperties(tile, false));
        requests = counting.Requests();
    }
    ASSERT_GT(requests, 0u);
    // Refuse each request of the creation in turn: what comes back is either nothing or the
    // target that later lookups find.
    for (uint64 k = 1; k <= requests; ++k) {
        // Without this the target from the previous pass would be found, and nothing would be
        // created for the refusal to hit.
        state->EraseTile(tile);
        CTileRender* handed = nullptr;
        {
            qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::Kth(k));
            // Only the raw address is kept; the shared pointer ends with this statement. A target
            // the state had not registered would be destroyed at once, so the address is compared
            // below but never dereferenced.
            handed = state->GetTileProperties(tile, false).get();
        }
        if (handed) {
            EXPECT_EQ(handed, state->GetTileProperties(tile, true).get()) << "request " << k << " refused";
        }
        // Once the refusal is lifted the same tile can be made or found, so a failed creation must
        // not leave an entry that blocks it.
        ASSERT_TRUE(state->GetTileProperties(tile, false)) << "request " << k;
    }
}

TEST_F(CameraSphere, UpdateRequestsReachTheSceneAndTheParentView)
{
    RecordingNotifier notifier;
    FlagView parent;
    m_view->SetParentView(&parent);
    // Without a notifier nothing happens, not even to the parent view.
    State()->TriggerSceneUpdate();
    EXPECT_EQ(0, parent.updates);
    State()->SetNeedRedraw();
    // Unlike the scene update, a redraw request reaches the parent view without a notifier.
    EXPECT_EQ(1, parent.redraws);
    State()->TriggerSceneTextureRegeneration(5);
    // Texture regeneration goes to the layer factory, so it needs no notifier either.
    EXPECT_EQ("TriggerTextureRegeneration(5)", m_fake.calls.back());

    // A view made after the globe has the scene's notifier.
    m_globe->SetSceneNotifier(&notifier);
    C3DCameraView second(m_camera);
    ASSERT_TRUE(second.Init(600, 800));
    second.SetParentView(&parent);
    m_globe->InitGraphics(m_renderer.get(), nullptr, &second);
    CSphereDataCameraSpecific* state = m_globe->GetSphereDataCameraSpecific(&second);
    ASSERT_NE(state, nullptr);
    state->TriggerSceneUpdate();
    state->OnNewTileData(9);
    state->TriggerDataUpdate(3, 4);
    // The three requests together raise the parent's update flag once, while the notifier is told
    // three times.
    EXPECT_EQ(1, parent.updates);
    const std::vector<std::string> told = {"SetUpdateDataProvider", "SetUpdateScene", "SetUpdateDataSet(3,4)"};
    EXPECT_EQ(told, notifier.calls);

    // A state whose view is gone still tells the scene.
    CSphereDataCameraSpecific orphan(&notifier, m_globe.get(), nullptr);
    // Having no view, this state has no parent to flag, so the count stays at 1 and only the
    // notifier hears of the request.
    orphan.TriggerSceneUpdate();
    EXPECT_EQ(1, parent.updates);
    EXPECT_EQ("SetUpdateDataProvider", notifier.calls.back());
    // The globe belongs to the fixture and outlives this local view, so the view's state is
    // removed while the view still exists.
    m_globe->DeleteCameraSphereObject(&second);
}

} // namespace CameraSphereSeam_test
} // namespace
