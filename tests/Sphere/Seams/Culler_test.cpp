// The tile culler: when a pass runs at all, the map-mode switch, the viewed position and the
// conditions of horizon mode; single nodes in horizon bands, under the level-14 rule and in screen
// mode; the width factor, the id order, the release of the tiles that left and the camera tiles.
#include <Platform/STL/stl_algo.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <Sphere/CSphere.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <support/AssertionLines.h>
#include <support/CullerFixture.h>
#include <support/FakeSceneCore.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {
namespace Culler_test {

using TIdList = std::vector<uint64>;
using TTiles = pz::vector<pz::shared_ptr<CTileRender>>;

const double kDegToRad = 0.017453292519943295;

uint64 TileAt(double lon, double lat, int level)
{
    return qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(pz::Vec2<int>(int(lon * 3200000), int(lat * 3200000)), level);
}

TIdList IdsOf(const TTiles& tiles)
{
    TIdList ids;
    for (const pz::shared_ptr<CTileRender>& t : tiles)
        ids.push_back(t->GetId());
    return ids;
}

bool HasChildren(const QuadTree& node)
{
    for (int k = 0; k < 4; ++k)
        if (node.GetChild(k))
            return true;
    return false;
}

class CullerPass : public qortest::CullerTest {};

TEST_F(CullerPass, FrozenViewKeepsItsLastList)
{
    Pose(8.5, 47.3, 10, 0);
    Pass();
    const TIdList before = Ids(kAll);
    ASSERT_FALSE(before.empty());
    m_view->Freeze(true);
    Pose(100, -20, 4, 30);
    Culler()->SetForce();
    Pass();
    EXPECT_EQ(before, Ids(kAll));
    m_view->Freeze(false);
    Pass();
    EXPECT_NE(before, Ids(kAll));
}

TEST_F(CullerPass, SecondPassRunsOnlyWhenSomethingChanged)
{
    enum { kNothing, kForce, kMapMode, kElevated, kViewSize, kCamera };
    struct TCase {
        int change;
        bool runs;
    };
    const TCase cases[] = {{kNothing, false}, {kForce, true},    {kMapMode, true},
                           {kElevated, true}, {kViewSize, true}, {kCamera, true}};
    // A tile that no pass makes: it stays only while the passes are skipped.
    const uint64 sentinel = qttools::TTileIdOps64::BuildID64(0, 0, 5);
    for (const TCase& c : cases) {
        Pose(8.5, 47.3, 10, 0);
        Culler()->SetForce();
        Pass();
        Culler()->GetVisTiles().push_back(State()->GetTileProperties(sentinel, false));
        bool is3D = false;
        switch (c.change) {
        case kForce:
            Culler()->SetForce();
            break;
        case kMapMode:
            is3D = true;
            break;
        case kElevated:
            State()->SetElevatedAltitude(State()->GetElevatedAltitude() + 1);
            break;
        case kViewSize:
            ASSERT_TRUE(m_view->SetViewSizes(pz::Vec2<int>(1280, 721), false));
            break;
        case kCamera:
            Pose(8.5000001, 47.3, 10, 0);
            break;
        }
        Culler()->CullingTiles(is3D, m_camera.get(), m_view.get());
        const TIdList ids = Ids(kAll);
        const bool kept = std::find(ids.begin(), ids.end(), sentinel) != ids.end();
        EXPECT_EQ(!c.runs, kept) << "change " << c.change;
        EXPECT_EQ(!c.runs, bool(State()->GetTileProperties(sentinel, true))) << "change " << c.change;
        EXPECT_FALSE(Culler()->IsForced());
        if (is3D)
            Culler()->CullingTiles(false, m_camera.get(), m_view.get());
    }
}

TEST_F(CullerPass, MapModeSwitchDiscardsTheTreesAndTakesTheOldModesAltitudeOnce)
{
    const uint64 root = 0x80 | 2 << 4 | 3; // 0..60 E, 30..90 N
    Pose(8.5, 47.3, 10, 0);
    Pass();
    const pz::shared_ptr<QuadTree> flatRoot = Culler()->GetQuadTree(root);
    ASSERT_TRUE(flatRoot);
    ASSERT_TRUE(HasChildren(*flatRoot));
    const float cameraZoom = Culler()->GetContinuousZoomLevel();
    EXPECT_NEAR(10.0, cameraZoom, 1e-3);

    // The terrain lies higher: the elevated altitude is that of zoom 13.
    State()->SetElevatedAltitude(m_globe->GetAltitudeForZoomLevel(13, false));
    m_fake.is3DMap = true;
    Pass();
    const pz::shared_ptr<QuadTree> terrainRoot = Culler()->GetQuadTree(root);
    ASSERT_TRUE(terrainRoot);
    EXPECT_NE(flatRoot.get(), terrainRoot.get()) << "every tree is made anew";
    EXPECT_EQ(cameraZoom, Culler()->GetContinuousZoomLevel()) << "the flat map's altitude, once more";
    Culler()->SetForce();
    Pass();
    EXPECT_NEAR(13.0, Culler()->GetContinuousZoomLevel(), 1e-3);
    EXPECT_EQ(terrainRoot.get(), Culler()->GetQuadTree(root).get()) << "a forced pass keeps the trees";

    m_fake.is3DMap = false;
    Pass();
    EXPECT_NE(terrainRoot.get(), Culler()->GetQuadTree(root).get());
    EXPECT_NEAR(13.0, Culler()->GetContinuousZoomLevel(), 1e-3);
}

TEST_F(CullerPass, ViewedPositionFromEightyFiveDegreesIsTheCamerasAndUnsetUpToTen)
{
    Pose(8.5, 47.3, 12, 60);
    qortest::FakeSceneCore core;
    m_view->InitIntersection(&core);
    const pz::Vec2<double> camera = m_globe->TransformCartesianToLatLon(m_camera->GetPosition());
    const pz::Vec2<double> viewed = m_globe->TransformCartesianToLatLon(m_view->GetViewedPosition());
    ASSERT_GT(std::fabs(camera.y - viewed.y), 1e-3);
    struct TCase {
        double pitch;
        bool set;
        bool fromCamera;
    };
    const TCase cases[] = {{84.999, true, false}, {85.0, true, true}, {89.0, true, true},
                           {10.0, false, false},  {10.001, true, false}};
    for (const TCase& c : cases) {
        Culler()->SetViewedPosition(c.pitch, m_view.get(), m_camera.get());
        const pz::Vec2<double>* p = Culler()->GetConstantProps().pViewedPosition;
        ASSERT_EQ(c.set, p != nullptr) << c.pitch;
        if (!p)
            continue;
        const pz::Vec2<double>& expected = c.fromCamera ? camera : viewed;
        EXPECT_DOUBLE_EQ(expected.x * kDegToRad, p->x) << c.pitch;
        EXPECT_DOUBLE_EQ(expected.y * kDegToRad, p->y) << c.pitch;
    }
    m_view->InitIntersection(nullptr);
}

TEST_F(CullerPass, HorizonModeNeedsAnUnrolledViewFromZoomSix)
{
    struct TCase {
        double roll;
        double pitch;
        float zoom;
        bool horizon;
    };
    // The view's roll is the right vector's angle to the horizontal: nearly the frame's roll when
    // pitched 80 degrees, and 179.8 for 179.6 pitched 30 (the sky stays out of the bottom corners).
    const TCase cases[] = {{0.4, 80, 8, true},    {1.6, 80, 8, false},     {179.6, 30, 8, true},
                           {0, 30, 5.99f, false}, {0, 30, 6.2f, true}};
    for (const TCase& c : cases) {
        Pose(8.5, 47.3, c.zoom, c.pitch, 1280, 720, 0, c.roll);
        Culler()->SetForce();
        Pass();
        EXPECT_EQ(c.horizon, Culler()->GetConstantProps().horizonValid)
            << c.roll << " " << c.zoom << ", the view's roll " << m_view->GetRollDeg();
    }
}

TEST_F(CullerPass, HorizonBandsStepOutByTheTileSidesOfTheirLevels)
{
    struct TCase {
        float zoom;
        double s[8];
    };
    // Two sides of the full-detail level, one side of each coarser level, and two, three or four
    // sides of the sixth coarser one (the grid's sides: 1465 engine units at level 17, doubling).
    const TCase cases[] = {
        {10.5f, {0, 375040, 750080, 1500160, 3000320, 6000640, 12001280, 36003840}},
        {16.0f, {0, 5860, 11720, 23440, 46880, 93760, 187520, 750080}},
        {17.0f, {0, 2930, 5860, 11720, 23440, 46880, 93760, 468800}},
    };
    for (const TCase& c : cases) {
        Pose(8.5, 47.3, c.zoom, 60);
        if (c.zoom == 17.0f) {
            // Below the deepest reference altitude, where the zoom level is exactly 17.
            ASSERT_TRUE(m_camera->SetPosition(m_camera->GetPosition() * (1 - 80 / 6371000.0), false));
            ASSERT_TRUE(m_view->ComputeCamera());
        }
        Culler()->SetForce();
        Pass();
        ASSERT_TRUE(Culler()->GetConstantProps().horizonValid) << c.zoom;
        ASSERT_EQ(c.zoom, Culler()->GetConstantProps().zoomLevel);
        const THorizonLine* lines = Culler()->GetHorizonLines();
        for (int j = 0; j < 8; ++j) {
            const pz::Vec2<double> off = lines[j].A - lines[0].A;
            EXPECT_NEAR(c.s[j], off.Length(), 1e-6 * c.s[j] + 1e-6) << c.zoom << " record " << j;
            const pz::Vec2<double> offB = lines[j].B - lines[0].B;
            EXPECT_NEAR(off.x, offB.x, 1e-6) << c.zoom << " record " << j;
            EXPECT_NEAR(off.y, offB.y, 1e-6) << c.zoom << " record " << j;
            // The side lines end as far beyond the bottom corners, turned outwards.
            const pz::Vec2<double> toC = lines[j].C - lines[0].A, toD = lines[j].D - lines[0].B;
            EXPECT_NEAR(-off.y, toC.x, 1e-6) << c.zoom << " record " << j;
            EXPECT_NEAR(off.x, toC.y, 1e-6) << c.zoom << " record " << j;
            EXPECT_NEAR(off.y, toD.x, 1e-6) << c.zoom << " record " << j;
            EXPECT_NEAR(-off.x, toD.y, 1e-6) << c.zoom << " record " << j;
            EXPECT_EQ(1.0, lines[j].radius) << "a flat map's sphere is the globe";
        }
    }
}

TEST_F(CullerPass, HorizonSphereLiesAtTheTerrainAtLeastAHundredMetresBelowAHighCamera)
{
    m_fake.is3DMap = true;
    struct TCase {
        double cameraMeters;
        float elevated;
        double radius;
    };
    // A camera 1000 m up over terrain 50 m below it: 100 m below the camera. Terrain above the
    // camera (more than 50 m up): the globe's surface. 40 m up: the terrain, 20 m below or even
    // 5 m above.
    const TCase cases[] = {{1000, 50, 1 + 900 / 6371000.0},
                           {1000, 2000, 1.0},
                           {40, 20, 1 + 20 / 6371000.0},
                           {40, 45, 1 - 5 / 6371000.0}};
    for (const TCase& c : cases) {
        Pose(8.5, 47.3, 14, 60);
        pz::Vec3<double> p = m_camera->GetPosition();
        p.SetLength(1 + c.cameraMeters / 6371000.0);
        ASSERT_TRUE(m_camera->SetPosition(p, false));
        ASSERT_TRUE(m_view->ComputeCamera());
        ASSERT_NEAR(c.cameraMeters, m_view->GetAltitudeMetersToSphereSurface(), 1e-6);
        State()->SetElevatedAltitude(c.elevated);
        Culler()->SetForce();
        Pass();
        ASSERT_TRUE(Culler()->GetConstantProps().horizonValid) << c.cameraMeters << " " << c.elevated;
        EXPECT_NEAR(c.radius, Culler()->GetHorizonLines()[0].radius, 1e-12) << c.cameraMeters << " " << c.elevated;
    }
}

TEST_F(CullerPass, NoTileDeeperThanTheModeAllows)
{
    struct TCase {
        float zoom;
        double pitch;
        double roll;
        uint32 deepest;
    };
    // Horizon mode stops at trunc(zoom); screen mode (rolled) at 17, also below the deepest
    // reference altitude.
    const TCase cases[] = {{12.7f, 60, 0, 12}, {9.5f, 0, 0, 9}, {17.0f, 0, 5, 17}, {17.0f, 50, 5, 17}};
    for (const TCase& c : cases) {
        Pose(8.5, 47.3, c.zoom, c.pitch, 1280, 720, 0, c.roll);
        if (c.zoom == 17.0f) {
            ASSERT_TRUE(m_camera->SetPosition(m_camera->GetPosition() * (1 - 80 / 6371000.0), false));
        }
        ASSERT_TRUE(m_view->ComputeCamera());
        Culler()->SetForce();
        Pass();
        uint32 deepest = 0;
        for (uint64 id : Ids())
            deepest = std::max(deepest, LevelOf(id));
        EXPECT_EQ(c.deepest, deepest) << c.zoom;
        EXPECT_EQ(int(c.deepest), Culler()->GetZoomLevel()) << c.zoom;
    }
}

// Nodes judged alone with the properties of a real pass, then adjusted.
class CullerNode : public qortest::CullerTest {
protected:
    ConstantProps Props(double lon, double lat, float zoom, double pitch)
    {
        Pose(lon, lat, zoom, pitch);
        Culler()->SetForce();
        Pass();
        ConstantProps props = Culler()->GetConstantProps();
        props.zoomLevel = zoom;
        return props;
    }
    // A band line at x = x0 going north: what lies west of it is beyond it (side 1); the side
    // lines degenerate to points, which nothing lies beyond.
    static THorizonLine Band(double x0)
    {
        THorizonLine line;
        line.A = line.C = pz::Vec2<double>(x0, 0);
        line.B = line.D = pz::Vec2<double>(x0, 1);
        return line;
    }
    TIdList Judge(QuadTree& node, uint64 id, ConstantProps& props)
    {
        TTiles tiles;
        int32 zoom = 0;
        node.Subdivide(id, tiles, zoom, &props, nullptr);
        return IdsOf(tiles);
    }
};

TEST_F(CullerNode, HorizonBandsAddCoarseTilesWholeAndTheFarthestNotAtAll)
{
    ConstantProps props = Props(8.5, 47.3, 10.5f, 60);
    ASSERT_TRUE(props.horizonValid);
    props.viewedPitch = 60;
    for (THorizonLine& line : props.horizonLines)
        line = Band(-1e12);

    // Level 7 is band 3: beyond it, the tile is drawn whole; short of it, it is split.
    const uint64 id7 = TileAt(8.5, 47.6, 7);
    QuadTree near7;
    const TIdList split = Judge(near7, id7, props);
    EXPECT_TRUE(HasChildren(near7));
    EXPECT_TRUE(std::none_of(split.begin(), split.end(), [id7](uint64 id) { return id == id7; }));
    props.horizonLines[3] = Band(1e12);
    QuadTree beyond7;
    EXPECT_EQ(TIdList{id7}, Judge(beyond7, id7, props));
    EXPECT_FALSE(HasChildren(beyond7));

    // Level 3 is band 7: beyond it, nothing at all.
    const uint64 id3 = TileAt(8.5, 47.6, 3);
    props.horizonLines[7] = Band(1e12);
    QuadTree far3;
    EXPECT_TRUE(Judge(far3, id3, props).empty());
    EXPECT_FALSE(HasChildren(far3));
    // Below 20 degrees of viewed pitch no tile is beyond any band.
    props.viewedPitch = 19.9;
    EXPECT_FALSE(far3.IsAboveHorizonSegment(&props));
    props.viewedPitch = 20;
    EXPECT_TRUE(far3.IsAboveHorizonSegment(&props));
}

TEST_F(CullerNode, EdgeMidpointsKeepOnlyCoarseTilesFacingTheCamera)
{
    struct TCase {
        double cameraLon, cameraLat;
        int level;
        double tileLon, tileLat;
        bool kept;
    };
    // About 1 km up, a little south of the tile's southern edge: only the middle of that edge
    // faces the camera, not a corner and not the centre. A level-2 tile stays for it; a level-3
    // tile is not asked about its edges.
    const TCase cases[] = {{7.5, 41, 2, 8.5, 47.3, true}, {11.25, 43.2, 3, 8.5, 47.3, false}};
    for (const TCase& c : cases) {
        ConstantProps props = Props(c.cameraLon, c.cameraLat, 13.7f, 0);
        props.horizonValid = false;
        props.tileSize = 1 << 24;
        const uint64 id = TileAt(c.tileLon, c.tileLat, c.level);
        QuadTree node;
        EXPECT_EQ(c.kept ? TIdList{id} : TIdList{}, Judge(node, id, props)) << c.level;
    }
}

TEST_F(CullerNode, DeepTileSplitsOnlyWithItsElevationAndAsksForIt)
{
    m_fake.is3DMap = true;
    struct TCase {
        int level;
        bool known;
        bool online;
        bool split;
        bool forced;
    };
    // A level-13 tile splits whatever it knows, and its level-14 children then ask.
    const TCase cases[] = {{14, true, true, true, false},
                           {14, false, true, false, true},
                           {14, false, false, false, false},
                           {15, false, true, false, false},
                           {13, false, true, true, true}};
    // A state of its own, whose scene updates are counted.
    struct CountingNotifier : ISceneUpdateNotifier {
        int updates = 0;
        void SetUpdateScene() override { ++updates; }
    } notifier;
    CSphereDataCameraSpecific state(&notifier, m_globe.get(), nullptr);
    state.Init(m_renderer.get(), m_view.get());
    for (const TCase& c : cases) {
        ConstantProps props = Props(8.5, 47.3, 16.5f, 0);
        ASSERT_TRUE(props.horizonValid);
        props.pViewState = &state;
        state.GetCuller()->CullingTiles(true, m_camera.get(), m_view.get());
        ASSERT_FALSE(state.GetCuller()->IsForced());
        notifier.updates = 0;
        props.online = c.online;
        for (THorizonLine& line : props.horizonLines)
            line = Band(-1e12);
        const uint64 id = TileAt(8.5, 47.3, c.level);
        m_fake.boxes.clear();
        if (c.known)
            m_fake.boxes[(unsigned long)id] = {0, 0, (unsigned long)id};
        QuadTree node;
        const TIdList ids = Judge(node, id, props);
        EXPECT_EQ(c.split, HasChildren(node)) << c.level << c.known << c.online;
        if (!c.split) {
            EXPECT_EQ(TIdList{id}, ids) << c.level << c.known << c.online;
        }
        EXPECT_EQ(c.forced, state.GetCuller()->IsForced()) << c.level << c.known << c.online;
        EXPECT_EQ(c.forced, notifier.updates > 0) << c.level << c.known << c.online;
    }
}

TEST_F(CullerNode, ScreenModeAlwaysSplitsLevelZeroAndLevelOneBehindTheCamera)
{
    // From zoom 0 every corner is in the depth range, and no tile is large beside this threshold.
    ConstantProps props = Props(30, 0, 0, 0);
    ASSERT_FALSE(props.horizonValid);
    props.tileSize = 1 << 24;
    QuadTree root;
    const uint64 rootId = 0x80 | 1 << 4 | 3; // 0..60 E, 30 S..30 N
    const TIdList ids = Judge(root, rootId, props);
    using Ops = qttools::TTileIdOps64;
    const TIdList order = {Ops::BuildID64(6, 2, 1), Ops::BuildID64(7, 2, 1), Ops::BuildID64(7, 3, 1),
                           Ops::BuildID64(6, 3, 1)};
    EXPECT_EQ(order, ids) << "children (2x, 2y), (2x + 1, 2y), (2x + 1, 2y + 1), (2x, 2y + 1)";
    ASSERT_TRUE(root.GetChild(1));
    EXPECT_EQ(6u, root.GetChild(1)->GetX()) << "stored (2x + 1, 2y), (2x, 2y), ...";
    EXPECT_EQ(7u, root.GetChild(0)->GetX());

    QuadTree whole;
    EXPECT_EQ(TIdList{order[0]}, Judge(whole, order[0], props));
    EXPECT_FALSE(HasChildren(whole));

    // 1 km over its southern edge, looking north: two corners lie behind the camera.
    props = Props(15, -29.5, 13.7f, 90);
    props.tileSize = 1 << 24;
    QuadTree behind;
    Judge(behind, order[0], props);
    EXPECT_TRUE(HasChildren(behind));
}

TEST_F(CullerNode, FarTileOfLevelSixIsDroppedOnlyWithAViewedPosition)
{
    // From about 300 km, 70 degrees pitched towards the tiles some 700 km north.
    ConstantProps props = Props(8.5, 41, 5.45f, 70);
    ASSERT_FALSE(props.horizonValid);
    ASSERT_TRUE(props.pViewedPosition);
    props.tileSize = 1 << 24;
    // The ratio a camera 10 km up would have: 40 camera altitudes are 400 km.
    props.cameraAltitude = float(10000.0 / 6371000.0);
    const uint64 id6 = TileAt(8.5, 47.3, 6), id5 = TileAt(8.5, 47.3, 5);
    QuadTree far6, far5, unset6;
    EXPECT_TRUE(Judge(far6, id6, props).empty());
    EXPECT_FALSE(HasChildren(far6));
    EXPECT_EQ(TIdList{id5}, Judge(far5, id5, props)) << "level 5 is judged by its size";
    props.pViewedPosition = nullptr;
    EXPECT_EQ(TIdList{id6}, Judge(unset6, id6, props));
}

TEST_F(CullerNode, PolarRowsOfLevelThreeAreNeverSplit)
{
    struct TCase {
        double lat;
        bool horizon;
        bool split;
    };
    // Rows 0, 23 and 1 of level 3, 7.5 degrees each from the south; in screen mode far below their
    // size on the screen, in horizon mode pitched towards them with no tile beyond any band.
    const TCase cases[] = {{-86, false, false}, {86, false, false}, {-79, false, true},
                           {86, true, false},   {-86, true, false}, {-79, true, true}};
    for (const TCase& c : cases) {
        ConstantProps props = c.horizon ? Props(20, c.lat, 8.5f, 60) : Props(20, c.lat, 3.5f, 0);
        ASSERT_EQ(c.horizon, props.horizonValid) << c.lat;
        props.tileSize = 64;
        for (THorizonLine& line : props.horizonLines)
            line = Band(-1e12);
        QuadTree node;
        const uint64 id = TileAt(20, c.lat, 3);
        const TIdList ids = Judge(node, id, props);
        EXPECT_EQ(c.split, HasChildren(node)) << c.lat << " " << c.horizon;
        if (!c.split) {
            EXPECT_EQ(TIdList{id}, ids) << c.lat << " " << c.horizon;
        }
    }
}

TEST_F(CullerNode, OnlyATileAlreadyShownNeedsTheFivePercentMargin)
{
    // A level-4 tile wholly on the screen, judged by its longest edge alone (width factor 1).
    ConstantProps props = Props(8.5, 47.3, 4.5f, 0);
    ASSERT_FALSE(props.horizonValid);
    props.pViewedPosition = nullptr;
    const uint64 id = TileAt(8.5, 47.3, 4);
    pz::Envelope<int> e;
    qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
    pz::Vec2<double> s[4];
    int k = 0;
    for (const pz::Vec2<int>& corner : {pz::Vec2<int>(e.left, e.top), pz::Vec2<int>(e.right, e.top),
                                        pz::Vec2<int>(e.right, e.bottom), pz::Vec2<int>(e.left, e.bottom)}) {
        bool depth = false;
        s[k++] = m_view->TransformToScreen(m_globe->TransformShiftedToCartesian(corner), &depth);
        ASSERT_TRUE(depth);
    }
    const double longest = std::max({(s[0] - s[1]).Length(), (s[1] - s[2]).Length(), (s[2] - s[3]).Length(),
                                     (s[0] - s[3]).Length(), (s[1] - s[3]).Length(), (s[0] - s[2]).Length()});
    // The longest edge lies between the tile size and 5 % more.
    props.tileSize = int32(longest / 1.025);
    ASSERT_GT(longest, props.tileSize);
    ASSERT_LT(longest, 1.05 * props.tileSize);

    // Not shown: the lookup must not create a target (it would never be listed, so never erased).
    State()->EraseTile((unsigned long)id);
    QuadTree fresh;
    Judge(fresh, id, props);
    EXPECT_TRUE(HasChildren(fresh));
    EXPECT_FALSE(State()->GetTileProperties((unsigned long)id, true));

    // Shown: the same size keeps it whole.
    ASSERT_TRUE(State()->GetTileProperties((unsigned long)id, false));
    QuadTree shown;
    EXPECT_EQ(TIdList{id}, Judge(shown, id, props));
    EXPECT_FALSE(HasChildren(shown));
}

TEST_F(CullerNode, ScreenModeOnATerrainMapAssertsTheGlobesRadiusAndGoesOn)
{
    m_fake.is3DMap = true;
    ConstantProps props = Props(20, 40, 3.5f, 0);
    ASSERT_FALSE(props.horizonValid);
    ASSERT_TRUE(props.is3D);
    props.tileSize = 1 << 24;
    const uint64 id = TileAt(20, 40, 3);
    const std::string kText = "pConstantProps->pSphere->GetRadius() == EARTH_RADIUS_OPENGL_UNITS";
    // The node's corners come from the real globe; the other globe only answers the check.
    QuadTree node;
    {
        qortest::ScopedCaptureLog log;
        EXPECT_EQ(TIdList{id}, Judge(node, id, props));
        EXPECT_TRUE(qortest::AssertionLines(log).empty()) << "the globe's radius is 1";
    }
    pz::Vec3<double> centre(0, 0, 0);
    CSphere twice(7, nullptr, centre, 2.0);
    props.pSphere = &twice;
    qortest::ScopedCaptureLog log;
    EXPECT_EQ(TIdList{id}, Judge(node, id, props)) << "judged all the same";
    const std::vector<qortest::LogLine> asserted = log.Matching("<RUNTIME ASSERTION>");
    const std::vector<std::string> parts = qortest::AssertionLines(log);
    ASSERT_EQ(4u, asserted.size()) << "once for each corner";
    ASSERT_EQ(4u, parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k) {
        EXPECT_EQ(kText, parts[k].substr(parts[k].find('|') + 1));
        EXPECT_NE(std::string::npos, asserted[k].text.find(" ( Src/Sphere/Src/Culler:")) << asserted[k].text;
    }
}

TEST(CullerWidth, FactorFallsWithTheRatioAndShownTilesNeedFivePercentMore)
{
    struct TCase {
        float ratio;
        float factor;
    };
    const TCase cases[] = {{-0.5f, 1.5f}, {0.0f, 1.5f}, {0.5f, 1.15f}, {1.0f, 0.8f}, {3.0f, 0.8f}};
    for (const TCase& c : cases)
        EXPECT_FLOAT_EQ(c.factor, CCuller::WidthFactor(c.ratio)) << c.ratio;
    EXPECT_NEAR(215.04, CCuller::SplitThreshold(256, CCuller::WidthFactor(1.0f), true), 1e-3);
    EXPECT_NEAR(204.8, CCuller::SplitThreshold(256, CCuller::WidthFactor(1.0f), false), 1e-3);
}

TEST_F(CullerPass, DeeperTilesComeFirst)
{
    TTiles tiles;
    for (int level : {11, 13, 12, 14})
        tiles.push_back(State()->GetTileProperties(TileAt(8.5, 47.3, level), false));
    pz::sort(tiles.begin(), tiles.end(), CCuller::SortTilesById);
    std::vector<uint32> levels;
    for (uint64 id : IdsOf(tiles))
        levels.push_back(LevelOf(id));
    EXPECT_EQ((std::vector<uint32>{14, 13, 12, 11}), levels);
    EXPECT_FALSE(CCuller::SortTilesById(tiles[0], tiles[0])) << "strict";
}

TEST_F(CullerPass, TilesThatLeftAreErasedAndTheOthersKeepTheirTargets)
{
    Pose(8.5, 47.3, 10, 0, 1280, 720, 0, 5);
    Pass();
    std::map<uint64, CTileRender*> first;
    for (const pz::shared_ptr<CTileRender>& t : Culler()->GetVisTiles())
        first[t->GetId()] = t.get();
    Pose(8.6, 47.3, 10, 0, 1280, 720, 0, 5);
    Pass();
    std::map<uint64, CTileRender*> second;
    for (const pz::shared_ptr<CTileRender>& t : Culler()->GetVisTiles())
        second[t->GetId()] = t.get();
    int kept = 0, left = 0;
    for (const auto& entry : first) {
        const pz::shared_ptr<CTileRender>& now = State()->GetTileProperties(entry.first, true);
        if (second.count(entry.first)) {
            ++kept;
            EXPECT_EQ(entry.second, now.get());
            EXPECT_EQ(entry.second, second[entry.first]);
        } else {
            ++left;
            EXPECT_FALSE(now) << std::hex << entry.first;
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(left, 0);
}

TEST_F(CullerPass, CameraTileBelowZoomThirteenTakesItsLevelFromTheListOrTheElevatedAltitude)
{
    Pose(8.5, 47.3, 10, 0);
    Pass();
    ASSERT_EQ(10, Culler()->GetZoomLevel());
    // An empty list: the level of the elevated altitude.
    Culler()->GetVisTiles().clear();
    State()->SetElevatedAltitude(m_globe->GetAltitudeForZoomLevel(7.5f, false));
    Culler()->AddCameraTiles();
    EXPECT_EQ(TIdList{TileAt(8.5, 47.3, 7)}, Ids(kElevationOnly));
    EXPECT_FALSE(Culler()->GetVisTiles()[0]->IsInsideFrustum());
    // A list with a tile in it: the level of the pass; a tile already listed is not added twice.
    Culler()->AddCameraTiles();
    const uint64 own = TileAt(8.5, 47.3, 10);
    EXPECT_EQ((TIdList{TileAt(8.5, 47.3, 7), own}), Ids(kElevationOnly));
    Culler()->AddCameraTiles();
    EXPECT_EQ(2u, Ids(kAll).size());
}

TEST_F(CullerPass, CameraTilesFromZoomThirteenAreTheBlockOnTheCamerasSide)
{
    using Ops = qttools::TTileIdOps64;
    // The 3 x 3 block of tiles from the one 1.5 sides south-west of the point under the camera.
    auto block = [this]() {
        const uint32 level = uint32(Culler()->GetZoomLevel());
        pz::Vec3<double> under = m_camera->GetPosition();
        under.Normalize();
        const pz::Vec2<int> n = m_globe->TransformCartesianToShifted(under);
        const int s = int(3 * qttools::CQTOps::m_QTDefs.GetTileSide(level) / 2);
        uint32 x, y, l;
        Ops::UnbuildID64(qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(pz::Vec2<int>(n.x - s, n.y - s), int(level)),
                         x, y, l);
        TIdList ids;
        for (uint32 i = x; i < x + 3; ++i)
            for (uint32 j = y; j < y + 3; ++j)
                ids.push_back(Ops::BuildID64(i, j, l));
        return ids;
    };
    auto listed = [this](uint64 id) {
        for (const pz::shared_ptr<CTileRender>& t : Culler()->GetVisTiles())
            if (t->GetId() == id)
                return t->IsElevationOnly() ? 2 : 1;
        return 0;
    };
    // Rolled, no horizon: all nine.
    Pose(8.5, 47.3, 14.5f, 60, 1280, 720, 0, 5);
    Pass();
    ASSERT_FALSE(Culler()->GetConstantProps().horizonValid);
    ASSERT_GE(Culler()->GetZoomLevel(), 13);
    for (uint64 id : block()) {
        EXPECT_NE(0, listed(id)) << std::hex << id;
    }

    // In horizon mode only tiles wholly behind the screen's bottom edge come as elevation tiles:
    // those that project below it are there, those reaching 20 px above it are not (unless drawn).
    Pose(8.5, 47.3, 14.5f, 40);
    Pass();
    ASSERT_TRUE(Culler()->GetConstantProps().horizonValid);
    ASSERT_EQ(14, Culler()->GetZoomLevel());
    int behind = 0, reaching = 0;
    for (uint64 id : block()) {
        pz::Envelope<int> e;
        qttools::CQTOps::m_QTDefs.GetTileEnvelope64_Shifted(id, e);
        // Corners behind the camera project mirrored: only tiles wholly in front are judged.
        double top = 1e9;
        bool inFront = true;
        for (const pz::Vec2<int>& corner : {pz::Vec2<int>(e.left, e.top), pz::Vec2<int>(e.right, e.top),
                                            pz::Vec2<int>(e.left, e.bottom), pz::Vec2<int>(e.right, e.bottom)}) {
            bool depth = false;
            top = std::min(top, m_view->TransformToScreen(m_globe->TransformShiftedToCartesian(corner), &depth).y);
            inFront = inFront && depth;
        }
        if (!inFront)
            continue;
        if (top > 720 + 20) {
            ++behind;
            EXPECT_EQ(2, listed(id)) << std::hex << id;
        } else if (top < 720 - 20) {
            ++reaching;
            EXPECT_NE(2, listed(id)) << std::hex << id;
        }
    }
    EXPECT_GT(behind, 0);
    EXPECT_GT(reaching, 0);
}

TEST_F(CullerPass, CameraTilesNearTheGridsEdgesStayOnTheGrid)
{
    using Ops = qttools::TTileIdOps64;
    const qttools::CQTDef& grid = qttools::CQTOps::m_QTDefs;
    struct TCase {
        double lon, lat;
    };
    // Next to 180 W the block reaches west of the grid; next to 180 E it must not name tiles past
    // the last column. (Near the poles the polar rows of level 3 keep the pass below level 13.)
    const TCase cases[] = {{-179.9999, 0}, {179.9999, 0}, {-179.9999, -30}};
    for (const TCase& c : cases) {
        Pose(c.lon, c.lat, 14.5f, 60, 1280, 720, 0, 5);
        Pass();
        ASSERT_FALSE(Culler()->GetConstantProps().horizonValid) << c.lon << " " << c.lat;
        const int level = Culler()->GetZoomLevel();
        ASSERT_GE(level, 13) << c.lon << " " << c.lat;
        pz::Vec3<double> under = m_camera->GetPosition();
        under.Normalize();
        const pz::Vec2<int> n = m_globe->TransformCartesianToShifted(under);
        const double side = grid.GetTileSide(uint32(level));
        const double s = std::floor(3 * side / 2);
        const int64 columns = int64(qttools::CQTDef::Qtree_TilesX) << level;
        const int64 rows = int64(qttools::CQTDef::Qtree_TilesY) << level;
        const auto cell = [side](double v, double origin) { return int64(std::floor((v - origin) / side)); };
        TIdList expected;
        for (int64 i = cell(n.x - s, qttools::CQTDef::Qtree_Left); i < cell(n.x + s, qttools::CQTDef::Qtree_Left); ++i)
            for (int64 j = cell(n.y - s, qttools::CQTDef::Qtree_Top); j < cell(n.y + s, qttools::CQTDef::Qtree_Top); ++j)
                if (i >= 0 && i < columns && j >= 0 && j < rows)
                    expected.push_back(Ops::BuildID64(uint32(i), uint32(j), uint32(level)));
        ASSERT_FALSE(expected.empty()) << c.lon << " " << c.lat;
        const TIdList all = Ids(kAll);
        for (uint64 id : expected) {
            EXPECT_TRUE(std::find(all.begin(), all.end(), id) != all.end())
                << c.lon << " " << c.lat << std::hex << " " << id;
        }
        for (uint64 id : Ids(kElevationOnly)) {
            uint32 x, y, l;
            ASSERT_TRUE(Ops::UnbuildID64(id, x, y, l));
            EXPECT_TRUE(std::find(expected.begin(), expected.end(), id) != expected.end())
                << c.lon << " " << c.lat << ": " << x << ", " << y << " of " << columns << " x " << rows;
        }
    }
}

} // namespace Culler_test
} // namespace
