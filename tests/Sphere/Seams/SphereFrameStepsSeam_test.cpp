// The globe's frame steps for one view behind the fake layer factory: the first frame's factors,
// zoom changes with and without a camera flight, views without a renderer, two views on one
// renderer, the sky and its light, the surface and altitude queries and the tiles' info labels.
#include <QTreeTools/QTreeDef.h>
#include <Sphere/Culler.h>
#include <Sphere/GLESAtmosphereRenderer.h>
#include <Sphere/IView.h>
#include <Sphere/Labels/NCLabeller.h>
#include <Sphere/Layers/CLayerFactory.h>
#include <Sphere/RenderContainer.h>
#include <Sphere/TileRender.h>
#include <support/FakeLayerFactory.h>
#include <support/FakeRenderContainerSeams.h>
#include <support/GlobeViewFixture.h>
#include <support/NullFontRenderer.h>
#include <support/TileRenderFakes.h>
#include <support/NeutralView.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
namespace SphereFrameStepsSeam_test {

using Vec3d = pz::Vec3<double>;

// Level 10 at 12,800 m, level 12 at 3,200 m, level 0 above 13,107 km.
const double kLevel10 = 12800.0;
// Each level halves the altitude: 13,107,200 m / 2^10 is 12,800 and / 2^12 is 3,200, so going from
// one constant to the other is a change of two levels.
const double kLevel12 = 3200.0;
// Well above the 13,107 km boundary, so small differences in altitude cannot move it out of level
// 0.
const double kLevel0 = 20000000.0;

// A line of the container seams' log for a float argument, in the fake's own form.
std::string SeamLine(const char* name, float value)
{
    char buffer[64];
    // %g keeps six significant digits, so two factors compare as equal in the log when they agree
    // to that precision.
    std::snprintf(buffer, sizeof buffer, "%s(%g)", name, double(value));
    return buffer;
}

// Stands in for a layer's tile stash and counts how often the globe tells it to release
// everything.
struct CountingStash : qortest::TileStash {
    int all = 0;
    void ReleaseAllComponents() override { ++all; }
};

// Reports whatever type it was built with, so a test can see which layer types a zoom change
// affects.
struct TypedLayer : qortest::TileLayer {
    explicit TypedLayer(int t) : type(t) {}
    int GetLayerType() const override { return type; }
    int type;
};

// Attached as a parent view, it turns wireframe mode on without any wireframe layer; the two empty
// overrides only swallow notifications.
struct WireFrameView : qortest::NeutralView {
    void SetCullerUpdate() override {}
    void SetForceUpdateFlag() override {}
    bool IsWireFrameMode() const override { return true; }
};

// Every string drawn, at its position, with the text state it was drawn in.
struct RecordingFontRenderer : qortest::NullFontRenderer {
    struct Drawn {
        std::u16string text;
        float x, y;
        TTextState state;
    };
    std::vector<Drawn> drawn;
    void DrawString(const char16_t* text, const TPosition& pos, const pz::Vec2<float>&, int, float) override
    {
        // The state is copied at the moment of the call, since the drawing code may change it
        // before the next string.
        drawn.push_back({text, pos.x, pos.y, m_State});
    }
};

// The base fixture supplies the globe, view, camera and renderer. Tests move the camera with Frame
// and then read the state, the fakes' logs or the renderer's recordings.
class FrameSteps : public qortest::GlobeViewTest {
protected:
    void SetUp() override
    {
        qortest::GlobeViewTest::SetUp();
        // Has to follow the base SetUp, which creates both the camera and the globe.
        m_camera->SetFocusObject(m_globe.get());
    }
    // One scene update of the view, as the scene runs it.
    void Frame(double meters)
    {
        PlaceCamera(10, 20, meters);
        EXPECT_TRUE(m_globe->Update(m_view.get(), m_camera.get(), &m_labeller));
    }
    // Matches whole entries, so a call logged with arguments must be given with them, as in
    // "Render(none)".
    size_t Count(const std::string& call) const
    {
        return size_t(std::count(m_fake.calls.begin(), m_fake.calls.end(), call));
    }
    // In place of the culler's list, for the drawings that read it: the level-10 tiles around
    // (10, 20), each with a texture of its own.
    std::vector<CTileRender*> ListTiles()
    {
        CSphereDataCameraSpecific* state = State();
        state->GetCuller()->GetVisTiles().clear();
        std::vector<CTileRender*> tiles;
        for (int dx = 0; dx < 3; ++dx) {
            // Shifted coordinates have 3,200,000 units to the degree. The three tiles lie one tile
            // side west of, at and one east of longitude 10, so index 1 is the tile that contains
            // (10, 20).
            const int side = int(qttools::CQTOps::m_QTDefs.GetTileSide(10));
            const pz::Vec2<int> p((10 * 3200000) + (dx - 1) * side, 20 * 3200000);
            const unsigned long id = qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(p, 10);
            pz::shared_ptr<CTileRender>& tile = state->GetTileProperties(id, false);
            Texture(*tile);
            state->GetCuller()->GetVisTiles().push_back(tile);
            // The raw pointers are good only as long as the culler's list or the state holds the
            // tiles.
            tiles.push_back(tile.get());
        }
        return tiles;
    }
    // The tile's texture drawn, as the upload step draws it.
    void Texture(CTileRender& tile)
    {
        // The texture must exist before it can be drawn into, so the upload comes before
        // RenderToTexture.
        tile.UploadComponents(256);
        EXPECT_NE(CTileRender::kNoObject, tile.GetTexture());
        tile.RenderToTexture(256, m_view.get(), 0, nullptr);
        EXPECT_FALSE(tile.GetRedraw());
    }
    // Every tile of the culler's list textured; the list, held.
    std::vector<pz::shared_ptr<CTileRender>> TextureListed()
    {
        // Shared pointers keep the tiles alive even if the culler drops them, so their textures
        // can still be inspected after later frames.
        std::vector<pz::shared_ptr<CTileRender>> tiles;
        for (pz::shared_ptr<CTileRender>& tile : State()->GetCuller()->GetVisTiles()) {
            Texture(*tile);
            tiles.push_back(tile);
        }
        // An empty list would let the callers' loops pass without checking a single tile.
        EXPECT_FALSE(tiles.empty());
        return tiles;
    }
    // Taken before and after a zoom change, the ids prove that a frozen view still lists the same
    // tiles in the same order.
    std::vector<uint64> ListedIds()
    {
        std::vector<uint64> ids;
        for (const pz::shared_ptr<CTileRender>& tile : State()->GetCuller()->GetVisTiles())
            ids.push_back(tile->GetId());
        return ids;
    }

    // The lines of the container seams' log that start with the prefix.
    std::vector<std::string> SeamCalls(const std::string& prefix) const
    {
        // Keeps the order of the log, so the result shows both how often a call was made and with
        // which values.
        std::vector<std::string> lines;
        for (const std::string& line : m_seams.ownLog)
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line);
        return lines;
    }

    // Members are built before SetUp runs and destroyed after TearDown, so the fakes are in place
    // for the globe's whole life.
    qortest::ScopedFakeLayerFactory m_fake;
    qortest::ScopedFakeRenderContainerSeams m_seams;
    NCLabeller m_labeller;
};

// The view starts at level 0 and the frame is at level 0 too, so the factors checked here cannot
// come from a level change: the first update has to compute them by itself.
TEST_F(FrameSteps, FirstUpdateComputesTheFactorsAtAnUnchangedLevel)
{
    Frame(kLevel0);
    CSphereDataCameraSpecific* state = State();
    ASSERT_NE(nullptr, state);
    EXPECT_EQ(0, state->GetMapZoomRange()) << "the level did not change";
    EXPECT_GT(state->GetScreenToWorldFactor(), 0.0f);
    EXPECT_EQ(m_globe->GetScreenToWorldFactor(), state->GetScreenToWorldFactor());
    EXPECT_EQ(m_globe->GetWorldToScreenFactor(), state->GetWorldToScreenFactor());
    EXPECT_EQ(1u, Count("HandleElevationLayer"));
    // The call log is not cleared in this test, so the counts add up: loading happens on both
    // frames and reaches 2, while handling the elevation layer stays at 1.
    EXPECT_EQ(1u, Count("Load"));
    // The view reads back the elevated altitude the step copied into its state.
    EXPECT_EQ(double(state->GetElevatedAltitude()), m_view->GetElevatedAltitude());
    // There is no terrain in the fake, so the elevated altitude is the camera's own, within a
    // metre.
    EXPECT_NEAR(kLevel0, m_view->GetElevatedAltitude(), 1.0);

    Frame(kLevel0);
    EXPECT_EQ(1u, Count("HandleElevationLayer")) << "nothing to handle on the second frame";
    EXPECT_EQ(2u, Count("Load"));
}

// The texture and the median go to the container on every frame, the two factors only when the
// level has changed.
TEST_F(FrameSteps, UpdateGivesTheContainerItsTextureMedianAndNewFactors)
{
    struct Step {
        double meters;
        // Whether this frame is expected to send factors: true when the level differs from the
        // frame before, false when it repeats.
        bool factors;
    } frames[] = {{kLevel10, true}, {kLevel10, false}, {kLevel12, true}, {kLevel12, false}};
    float level10[2] = {0.0f, 0.0f};
    for (const Step& f : frames) {
        // Cleared in each round, so the lists below hold the calls of one frame only.
        m_seams.ownLog.clear();
        m_seams.preparedFor.clear();
        Frame(f.meters);
        CSphereDataCameraSpecific* state = State();
        ASSERT_NE(nullptr, state);
        EXPECT_EQ(std::vector<std::string>{"PrepareMapTexture(0,0,0)"}, SeamCalls("PrepareMapTexture"));
        EXPECT_EQ(std::vector<renderer::IRenderer*>{m_renderer.get()}, m_seams.preparedFor);
        EXPECT_EQ(std::vector<std::string>{SeamLine("SetCosArcMedian", m_globe->GetCosArcMedian())},
                  SeamCalls("SetCosArcMedian"));
        // The globe's current factors are the reference for both the container's log and the
        // view's state.
        const float toScreen = m_globe->GetWorldToScreenFactor(), toWorld = m_globe->GetScreenToWorldFactor();
        const std::vector<std::string> none;
        EXPECT_EQ(f.factors ? std::vector<std::string>{SeamLine("SetWorldToScreenFactor", toScreen)} : none,
                  SeamCalls("SetWorldToScreenFactor")) << f.meters;
        EXPECT_EQ(f.factors ? std::vector<std::string>{SeamLine("SetScreenToWorldFactor", toWorld)} : none,
                  SeamCalls("SetScreenToWorldFactor")) << f.meters;
        // The state must hold the same factors also on the frames that send nothing.
        EXPECT_EQ(toScreen, state->GetWorldToScreenFactor());
        EXPECT_EQ(toWorld, state->GetScreenToWorldFactor());
        // Remembers the factors of level 10 so that the level 12 frames can prove they were
        // computed anew and not carried over.
        if (f.meters == kLevel10) {
            level10[0] = toScreen;
            level10[1] = toWorld;
        } else {
            EXPECT_NE(level10[0], state->GetWorldToScreenFactor()) << "the new level's factors";
            EXPECT_NE(level10[1], state->GetScreenToWorldFactor());
        }
    }
    // The median is the cosine of the latitude under the camera: cos 20 degrees is about 0.9397.
    EXPECT_NEAR(std::cos(20.0 * 3.14159265358979323846 / 180.0), m_globe->GetCosArcMedian(), 1e-6);
}

// While frozen the median stays at cos 20 degrees, about 0.9397, although the camera has gone to
// latitude 60. It is still sent to the container on each update.
TEST_F(FrameSteps, FrozenViewKeepsTheMedianOfWhereItFroze)
{
    Frame(kLevel10);
    const float frozen = m_globe->GetCosArcMedian();
    m_view->Freeze(true);
    m_seams.ownLog.clear();
    PlaceCamera(10, 60, kLevel10);
    EXPECT_TRUE(m_globe->Update(m_view.get(), m_camera.get(), &m_labeller));
    EXPECT_EQ(frozen, m_globe->GetCosArcMedian());
    EXPECT_EQ(std::vector<std::string>{SeamLine("SetCosArcMedian", frozen)}, SeamCalls("SetCosArcMedian"));

    m_view->Freeze(false);
    // The camera does not move between the two updates; thawing alone lets the median follow it to
    // cos 60 degrees, 0.5.
    EXPECT_TRUE(m_globe->Update(m_view.get(), m_camera.get(), &m_labeller));
    EXPECT_NEAR(0.5, m_globe->GetCosArcMedian(), 1e-6) << "latitude 60 once thawed";
}

TEST_F(FrameSteps, UpdateRunsTheCullingPassOfTheFrame)
{
    for (bool is3D : {false, true}) {
        SCOPED_TRACE(is3D);
        // The 3D flag has to travel from the layer factory to the globe's state and on into the
        // culler's pass.
        m_fake.is3DMap = is3D;
        Frame(kLevel10);
        CCuller* culler = State()->GetCuller().get();
        ASSERT_FALSE(culler->GetVisTiles().empty());
        const ConstantProps& pass = culler->GetConstantProps();
        EXPECT_EQ(is3D, pass.is3D) << "the state's 3D flag";
        // The pass must work with the very camera and view given to Update, so the pointers are
        // compared.
        EXPECT_EQ(m_camera.get(), pass.pCamera);
        EXPECT_EQ(m_view.get(), pass.pView);
        // This frame's elevated altitude, copied into the state (before the pass: see the level
        // change below, as here the old one equals it).
        EXPECT_EQ(float(m_globe->GetElevatedAltitude()), State()->GetElevatedAltitude());
        // In 3D the pass measures from the elevated altitude in the state, in 2D from the view's
        // height over the bare sphere; both are turned into globe radii.
        EXPECT_FLOAT_EQ(float(CameraUtils::metersToSphereRadii(is3D ? State()->GetElevatedAltitude()
                                                                       : m_view->GetAltitudeMetersToSphereSurface())),
                        pass.cameraAltitude);
        EXPECT_EQ(10, culler->GetZoomLevel());
    }
    // Down to level 12 on the 3D map: the pass's altitude and, after a 3D pass, its zoom come
    // from the elevated altitude, so they show whether this frame's was in the state before it.
    {
        m_fake.is3DMap = true;
        // The altitude of the previous frame, kept to show that the next frame really changes it.
        const float before = State()->GetElevatedAltitude();
        Frame(kLevel12);
        // If the old and new altitudes were equal, the check after this could not tell whether the
        // copy was made before or after the pass.
        ASSERT_NE(before, float(m_globe->GetElevatedAltitude()));
        const CCuller* culler = State()->GetCuller().get();
        EXPECT_FLOAT_EQ(float(CameraUtils::metersToSphereRadii(float(m_globe->GetElevatedAltitude()))),
                        culler->GetConstantProps().cameraAltitude);
        // The continuous zoom must lie from 12 up to but not including 13, so that level 12 is its
        // whole part.
        EXPECT_LE(12.0f, culler->GetContinuousZoomLevel());
        EXPECT_GT(13.0f, culler->GetContinuousZoomLevel());
        EXPECT_EQ(12, culler->GetZoomLevel());
    }
    m_fake.is3DMap = false;
    // The camera moved without the view's matrices: the step computes them before the pass, so
    // the tiles drawn are those around the new point.
    pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(100, -30));
    // 12,800 m above a sphere of radius 1 is a length of 1 + 12800 / 6371000, about 1.002.
    p.SetLength(1 + kLevel10 / 6371000.0);
    // The camera is moved directly and not through the fixture's helper, so the view's matrices
    // still belong to the old point when Update starts.
    ASSERT_TRUE(m_camera->SetPosition(p, false));
    ASSERT_TRUE(m_camera->SetYawPitchRoll(0, 0, 0, false));
    ASSERT_TRUE(m_globe->Update(m_view.get(), m_camera.get(), &m_labeller));
    int drawn = 0;
    for (const pz::shared_ptr<CTileRender>& tile : State()->GetCuller()->GetVisTiles()) {
        // Tiles listed only for their elevation are not drawn and may lie elsewhere, so they are
        // left out of the position check.
        if (tile->IsElevationOnly())
            continue;
        ++drawn;
        const pz::Envelope<int>& e = tile->GetRectEnclosing();
        // The middle of the tile over 3,200,000 is its longitude in degrees; tiles computed from
        // the old matrices would be near 10 instead of 100.
        EXPECT_NEAR(100.0, (double(e.left) + e.right) / 2 / 3200000, 1.0) << tile->GetId();
        EXPECT_NEAR(-30.0, (double(e.top) + e.bottom) / 2 / 3200000, 1.0) << tile->GetId();
    }
    // Without this the loop could skip every tile and still pass.
    EXPECT_GT(drawn, 0);
}

// Without a flight a new level marks the tiles for redrawing but leaves their textures, so there
// is still something to show until the new content is drawn.
TEST_F(FrameSteps, ZoomChangeKeepsTexturesAndRebuildsAreaAndLineLayers)
{
    Frame(kLevel10);
    // Recorded before the level changes, to be compared with the list afterwards.
    const std::vector<uint64> ids = ListedIds();
    const std::vector<pz::shared_ptr<CTileRender>> tiles = TextureListed();
    std::vector<uint32> textures;
    for (const pz::shared_ptr<CTileRender>& tile : tiles)
        textures.push_back(tile->GetTexture());
    CLayerFactory* factory = State()->GetLayerFactory().get();
    std::vector<pz::shared_ptr<CountingStash>> stashes;
    // One layer of each type from 0 to 3, with a stash of its own, is placed among the factory's
    // visible layers.
    for (int type : {0, 1, 2, 3}) {
        pz::shared_ptr<TypedLayer> layer = pz::make_shared<TypedLayer>(type);
        pz::shared_ptr<CountingStash> stash = pz::make_shared<CountingStash>();
        layer->m_pStash = stash;
        stashes.push_back(stash);
        factory->GetVisibleLayers()->push_back(layer);
    }

    // Frozen, the view keeps the culler's list while the camera and the level move on.
    m_view->Freeze(true);
    Frame(kLevel12);
    EXPECT_EQ(12, State()->GetMapZoomRange());
    // The tiles below are the ones held from before, so they say something about the step only if
    // the culler still lists them.
    ASSERT_EQ(ids, ListedIds());
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_TRUE(tiles[i]->GetRedraw());
        EXPECT_EQ(textures[i], tiles[i]->GetTexture()) << "kept until drawn again";
    }
    // Indexed by layer type: the stashes of types 1 and 2 are released exactly once by the level
    // change, those of 0 and 3 are left alone.
    const int released[] = {0, 1, 1, 0};
    for (size_t i = 0; i < stashes.size(); ++i)
        EXPECT_EQ(released[i], stashes[i]->all) << "layer type " << i;
    m_view->Freeze(false);
}

// A level change during a flight is remembered and not acted on with a release; the textures go on
// the first frame that finds the camera idle.
TEST_F(FrameSteps, ZoomChangeDuringAFlightReleasesTheTexturesOnceItEnds)
{
    Frame(kLevel10);
    const std::vector<uint64> ids = ListedIds();
    const std::vector<pz::shared_ptr<CTileRender>> tiles = TextureListed();
    // Frozen, so the culler keeps listing the tiles textured here while the flight moves the
    // level.
    m_view->Freeze(true);
    m_camera->SetFlightStatus(ICameraView::eGlobeFly);
    // A first frame of flight at the old level, so the change comes while the flight is already
    // under way.
    Frame(kLevel10);
    Frame(kLevel12);
    EXPECT_EQ(12, State()->GetMapZoomRange());
    // A further frame in flight at the new level must not release the textures either.
    Frame(kLevel12);
    ASSERT_EQ(ids, ListedIds());
    for (const pz::shared_ptr<CTileRender>& tile : tiles)
        EXPECT_NE(CTileRender::kNoObject, tile->GetTexture()) << "no texture goes during the flight";

    // Only the flight status changes here: the level is still 12, so the release comes from the
    // earlier change being remembered.
    m_camera->SetFlightStatus(ICameraView::eIdle);
    Frame(kLevel12);
    for (const pz::shared_ptr<CTileRender>& tile : tiles) {
        EXPECT_TRUE(tile->GetRedraw());
        EXPECT_EQ(CTileRender::kNoObject, tile->GetTexture()) << "released on the first frame after the flight";
    }
    // Only once: the next frames keep what they draw.
    for (const pz::shared_ptr<CTileRender>& tile : tiles)
        Texture(*tile);
    Frame(kLevel12);
    for (const pz::shared_ptr<CTileRender>& tile : tiles)
        EXPECT_NE(CTileRender::kNoObject, tile->GetTexture());
    m_view->Freeze(false);
}

// The end of a flight is not enough to release textures: without a level change on the way, the
// tiles keep both their texture and their finished drawing.
TEST_F(FrameSteps, FlightWithoutAZoomChangeReleasesNothing)
{
    Frame(kLevel10);
    const std::vector<pz::shared_ptr<CTileRender>> tiles = TextureListed();
    m_camera->SetFlightStatus(ICameraView::eGlobeFly);
    Frame(kLevel10);
    m_camera->SetFlightStatus(ICameraView::eIdle);
    Frame(kLevel10);
    for (const pz::shared_ptr<CTileRender>& tile : tiles) {
        EXPECT_FALSE(tile->GetRedraw());
        EXPECT_NE(CTileRender::kNoObject, tile->GetTexture());
    }
}

// The second view is never passed to InitGraphics, so the globe finds no renderer for it and makes
// no state. The steps that return a value still answer true, as having nothing to do is no
// failure.
TEST_F(FrameSteps, ViewWithoutARendererHasNoStateAndEveryStepDoesNothing)
{
    C3DCameraView other(m_camera);
    ASSERT_TRUE(other.Init(600, 800));
    ASSERT_TRUE(other.ComputeCamera());
    // Cleared after the setup, so any entry left at the end was caused by one of the steps.
    m_renderer->log.clear();
    EXPECT_EQ(nullptr, m_globe->GetSphereDataCameraSpecific(&other));
    // The scene updates its objects before InitGraphics registers the view's renderer.
    EXPECT_TRUE(m_globe->Update(&other, m_camera.get(), &m_labeller));
    m_globe->UpdateLabels(&other, m_camera.get(), &m_labeller);
    EXPECT_TRUE(m_globe->UploadDataToGPU(&other, m_camera.get()));
    EXPECT_TRUE(m_globe->Render(m_renderer.get(), &other, m_camera.get()));
    EXPECT_TRUE(m_globe->RenderLateSubObjects(m_renderer.get(), &other, m_camera.get()));
    EXPECT_TRUE(m_globe->EraseOldVisibleObjects(&other, m_camera.get()));
    RecordingFontRenderer font;
    m_globe->DrawTilesInfo(&other, &font);
    m_globe->DrawFreeze(&other);
    m_globe->DrawWireframe(&other);
    EXPECT_TRUE(m_fake.calls.empty());
    EXPECT_TRUE(m_renderer->log.empty());
    // Asked again at the end: none of the steps may have created a state along the way.
    EXPECT_EQ(nullptr, m_globe->GetSphereDataCameraSpecific(&other));
}

TEST_F(FrameSteps, StepsReachTheLayerFactoryInTheirOrder)
{
    Frame(kLevel10);
    // The update has already logged its own calls, so they are cleared to leave only those of the
    // later steps.
    m_fake.calls.clear();
    m_globe->UpdateLabels(m_view.get(), m_camera.get(), &m_labeller);
    EXPECT_TRUE(m_globe->UploadDataToGPU(m_view.get(), m_camera.get()));
    EXPECT_TRUE(m_globe->Render(m_renderer.get(), m_view.get(), m_camera.get()));
    EXPECT_TRUE(m_globe->RenderLateSubObjects(m_renderer.get(), m_view.get(), m_camera.get()));
    EXPECT_TRUE(m_globe->EraseOldVisibleObjects(m_view.get(), m_camera.get()));
    std::vector<std::string> steps;
    for (const std::string& call : m_fake.calls)
        if (call != "Is3DMap" && call != "HasAtmosphereLayer" && call != "HasWireframeLayer")
            steps.push_back(call);
    const std::vector<std::string> want = {"CollectLabels", "RenderToTexture", "Render(none)", "RenderLateObjects",
                                           "ClearComponents"};
    EXPECT_EQ(want, steps);
}

// The container belongs to the renderer and not to a view: erasing one of two views takes only
// that view's state, and the container goes with the last.
TEST_F(FrameSteps, TwoViewsOnOneRendererShareTheContainerUntilBothAreErased)
{
    C3DCameraView second(m_camera);
    ASSERT_TRUE(second.Init(600, 800));
    // InitGraphics links the new view to the renderer, and only after that can the state be
    // created for it.
    m_globe->InitGraphics(m_renderer.get(), nullptr, &second);
    m_globe->CreateCameraSphereObject(&second);
    ASSERT_NE(nullptr, m_globe->GetSphereDataCameraSpecific(&second));
    ASSERT_NE(nullptr, State());
    RenderContainer* container = m_globe->GetRenderContainer(m_renderer.get());
    ASSERT_NE(nullptr, container);

    m_globe->NotifyCameraViewErased(&second);
    // The same pointer must come back, since the first view's state still works with this
    // container.
    EXPECT_EQ(container, m_globe->GetRenderContainer(m_renderer.get()));
    EXPECT_EQ(nullptr, m_globe->GetSphereDataCameraSpecific(&second)) << "no renderer registered any more";
    m_fake.calls.clear();
    // For an erased view the step reports success without reaching the layer factory.
    EXPECT_TRUE(m_globe->RenderLateSubObjects(m_renderer.get(), &second, m_camera.get()));
    EXPECT_TRUE(m_fake.calls.empty());

    // Called through the interface this time, to show that a caller knowing only the interface
    // gets the same clean-up.
    static_cast<INotifyCameraViewErased*>(m_globe.get())->NotifyCameraViewErased(m_view.get());
    EXPECT_EQ(nullptr, m_globe->GetRenderContainer(m_renderer.get()));
    EXPECT_EQ(nullptr, State());
}

TEST_F(FrameSteps, GlobeGoneWithItsViewsGivesTheTileFramebuffersBackWhileThePoolIsThere)
{
    Frame(kLevel10);
    const std::vector<CTileRender*> tiles = ListTiles();
    std::vector<std::string> framebuffers;
    // The names are read before the globe is reset, because the raw tile pointers are dangling
    // after that.
    for (CTileRender* tile : tiles)
        framebuffers.push_back("DeleteFramebuffer(" + std::to_string(tile->GetFramebuffer()) + ")");
    m_renderer->log.clear();
    // Drops the fixture's globe without erasing the view first, so the destructor has to do the
    // whole clean-up.
    m_globe.reset();
    // The tiles go first, each giving its framebuffer back to the pool; the container's
    // atmosphere and pool leave the renderer after them.
    const std::vector<std::string>& log = m_renderer->log;
    ASSERT_FALSE(log.empty());
    EXPECT_NE(framebuffers.end(), std::find(framebuffers.begin(), framebuffers.end(), log.front())) << log.front();
    // Exactly one deletion for each framebuffer: none is left behind and none is given back twice.
    for (const std::string& framebuffer : framebuffers)
        EXPECT_EQ(1, std::count(log.begin(), log.end(), framebuffer)) << framebuffer;
    // The two observers must leave as the last entries, because the tiles still need the pool when
    // they return their framebuffers.
    const std::vector<std::string> last = {"UnregisterObserver", "UnregisterObserver"};
    EXPECT_EQ(last, std::vector<std::string>(log.end() - 2, log.end()));
}

TEST_F(FrameSteps, SkyWithItsLightOnlyWithAnAtmosphereLayer)
{
    Frame(kLevel10);
    GLESAtmosphereRenderer* atmosphere = m_globe->GetRenderContainer(m_renderer.get())->GetAtmosphereRenderer();
    ASSERT_NE(nullptr, atmosphere);
    // A marker value: it has to stay at 0.5 when no sky is drawn and become 0 when one is.
    atmosphere->SetGroundAtmosphereColorMultiplier(0.5f);
    m_renderer->log.clear();
    EXPECT_TRUE(m_globe->Render(m_renderer.get(), m_view.get(), m_camera.get()));
    EXPECT_TRUE(m_renderer->Of("Draw(").empty()) << "no sky without an atmosphere layer";
    EXPECT_EQ(1u, Count("Render(none)"));
    EXPECT_EQ(0.5f, atmosphere->GetGroundMultiplier());

    m_fake.hasAtmosphere = true;
    // The marker goes into the renderer's log and not the factory's, so the moment the tiles draw
    // can be compared with the renderer's own calls.
    m_fake.onRender = [this](C3DCameraView*, Camera*, GLESAtmosphereRenderer*) {
        m_renderer->log.push_back("TilesRender");
    };
    m_renderer->log.clear();
    EXPECT_TRUE(m_globe->Render(m_renderer.get(), m_view.get(), m_camera.get()));
    EXPECT_FALSE(m_renderer->Of("Draw(").empty()) << "the sky";
    EXPECT_EQ(1u, Count("Render(atmosphere)"));
    EXPECT_EQ(0.0f, atmosphere->GetGroundMultiplier());
    const pz::Vec2<double> under = m_camera->GetLonLatDeg(true);
    // The light's expected place is worked out from this point, so it is confirmed before the
    // light is checked.
    EXPECT_NEAR(10.0, under.x, 1e-6);
    EXPECT_NEAR(20.0, under.y, 1e-6);
    // 45 degrees west and 20 north of the point under the camera: (-35, 40), that is
    // (cos 40 cos 35, -cos 40 sin 35, sin 40).
    const pz::Vec3<float>& light = atmosphere->GetLightLoc();
    EXPECT_NEAR(0.6275069, light.x, 1e-6);
    EXPECT_NEAR(-0.4393851, light.y, 1e-6);
    EXPECT_NEAR(0.6427876, light.z, 1e-6);
    // The direction must have length 1.
    EXPECT_NEAR(1.0, std::sqrt(double(light.x) * light.x + double(light.y) * light.y + double(light.z) * light.z),
                1e-6);
    // The tiles are drawn after the sky with the renderer's shader choice off, and the sky's
    // program got the light set before it drew.
    const std::vector<std::string>& log = m_renderer->log;
    // Finds the next line with the prefix from a given place on. Since each search starts where
    // the last one ended, finding them all proves their order.
    const auto position = [&log](const std::string& prefix, std::vector<std::string>::const_iterator from) {
        return std::find_if(from, log.end(), [&prefix](const std::string& line) {
            return line.compare(0, prefix.size(), prefix) == 0;
        });
    };
    const auto sky = position("Draw(", log.begin());
    ASSERT_NE(log.end(), sky);
    // The sky's uniforms go up just before it draws: the light among them.
    char uploaded[96];
    // Nine significant digits identify a float exactly, so the text matches only if the same three
    // values were uploaded.
    std::snprintf(uploaded, sizeof uploaded, "=%.9g,%.9g,%.9g", double(light.x), double(light.y), double(light.z));
    const std::string lightValues = uploaded;
    // The range ends at the first sky draw, and only the end of a line is compared, because the
    // name before the equals sign does not matter here.
    EXPECT_NE(sky, std::find_if(log.begin(), sky, [&lightValues](const std::string& line) {
                  return line.size() > lightValues.size() &&
                         line.compare(line.size() - lightValues.size(), lightValues.size(), lightValues) == 0;
              })) << "light set before the sky drew";
    const auto off = position("DisableShaderAutoselect", sky);
    ASSERT_NE(log.end(), off) << "shader choice turned off after the sky";
    const auto tiles = position("TilesRender", off);
    ASSERT_NE(log.end(), tiles);
    const auto on = position("EnableShaderAutoselect", tiles);
    ASSERT_NE(log.end(), on);
    EXPECT_EQ(1, std::count(log.begin(), log.end(), "TilesRender"));
    // The search starts after the shader choice is back on, so a second part of the sky drawn
    // there would be found.
    EXPECT_EQ(log.end(), position("Draw(", on)) << "nothing of the sky after the tiles";
}

// Either condition is enough to draw the frame: the factory reporting a wireframe layer, or a
// parent view in wireframe mode.
TEST_F(FrameSteps, WireframeLayerOrModeDrawsTheOutlineFrame)
{
    Frame(kLevel10);
    // The frame alone first: no tile listed.
    State()->GetCuller()->GetVisTiles().clear();
    m_renderer->log.clear();
    m_globe->Render(m_renderer.get(), m_view.get(), m_camera.get());
    EXPECT_TRUE(m_renderer->Of("PushMatrix").empty());

    // The whole expected log: both matrices are pushed and popped again, with three state flags
    // reset in between.
    const std::vector<std::string> frame = {"PushMatrix(0)", "PushMatrix(1)", "ResetFlag(4)", "ResetFlag(1)",
                                            "ResetFlag(16)", "PopMatrix(0)", "PopMatrix(1)"};
    m_fake.hasWireframe = true;
    m_renderer->log.clear();
    m_globe->Render(m_renderer.get(), m_view.get(), m_camera.get());
    EXPECT_EQ(frame, m_renderer->log);
    EXPECT_EQ(0xFFFFFF00u, m_renderer->colour.value);

    m_fake.hasWireframe = false;
    // The layer is off again, so the frame drawn next can only come from the parent view's mode.
    WireFrameView parent;
    m_view->SetParentView(&parent);
    m_renderer->log.clear();
    m_globe->Render(m_renderer.get(), m_view.get(), m_camera.get());
    EXPECT_EQ(frame, m_renderer->log);

    // Each tile of the culler's list, which the next pass fills again, draws its border inside
    // the frame.
    Frame(kLevel10);
    // Frame has refilled the list that was cleared above; its size is the number of borders
    // expected.
    const size_t listed = State()->GetCuller()->GetVisTiles().size();
    ASSERT_NE(0u, listed);
    m_renderer->lines.clear();
    m_globe->DrawWireframe(m_view.get());
    ASSERT_EQ(listed, m_renderer->lines.size());
    for (const auto& border : m_renderer->lines) {
        EXPECT_TRUE(border.strip);
        EXPECT_EQ(0xFF0000FFu, border.colour);
    }
    // After the borders, which use a colour of their own, the frame's colour is the one left set.
    EXPECT_EQ(0xFFFFFF00u, m_renderer->colour.value);
    // The parent is a local of this test, so the view must let go of it before it is destroyed.
    m_view->SetParentView(nullptr);
}

TEST_F(FrameSteps, FrozenFrustumEdgesEndOnTheGround)
{
    Frame(kLevel10);
    m_view->Freeze(true);
    // The camera moves on; the drawing shows where the view looked when it froze.
    Frame(2 * kLevel10);
    for (bool is3D : {false, true}) {
        // The mode is switched between drawings without an update; it changes the colour of the
        // lines but not their geometry.
        m_fake.is3DMap = is3D;
        m_renderer->lines.clear();
        m_globe->DrawFreeze(m_view.get());
        // The frustum, its edges to the ground and the culler's bands.
        ASSERT_EQ(3u, m_renderer->lines.size());
        const auto& rectangle = m_renderer->lines[0];
        const auto& edges = m_renderer->lines[1];
        EXPECT_TRUE(rectangle.strip);
        EXPECT_FALSE(edges.strip);
        EXPECT_EQ(is3D ? 0xFFFFFFFFu : 0xFF000000u, rectangle.colour);
        // The corners saved when the view froze: the first four start the edges and the four after
        // them are the far ends.
        const pz::Vec3<double>* corners = m_view->GetOldFrustumPoints();
        // Five points of three floats: the strip returns to its first corner to close the
        // rectangle, hence i % 4.
        ASSERT_EQ(15u, rectangle.points.size());
        for (int i = 0; i < 5; ++i)
            EXPECT_FLOAT_EQ(float(corners[i % 4].x), rectangle.points[3 * i]) << i;
        // Four separate segments of two points with three floats each, so edge i starts at 6 * i
        // and ends at 6 * i + 3.
        ASSERT_EQ(24u, edges.points.size());
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(float(corners[i].y), edges.points[6 * i + 1]);
            // Straight down from 12.8 km every edge meets the globe.
            const Vec3d end(edges.points[6 * i + 3], edges.points[6 * i + 4], edges.points[6 * i + 5]);
            // Length 1 means that the end lies on the surface of the unit globe.
            EXPECT_NEAR(1.0, end.Length(), 1e-6) << i;
        }
    }
    m_view->Freeze(false);
}

TEST_F(FrameSteps, FrozenViewDrawsTheCullersBandsOnTheGlobe)
{
    // Tilted at zoom 10: the culler's pass is in horizon mode, its eight bands filled.
    PlaceCamera(10, 20, kLevel10, 60);
    ASSERT_TRUE(m_globe->Update(m_view.get(), m_camera.get(), &m_labeller));
    // The bands are filled only in horizon mode, so without it there would be nothing to compare.
    ASSERT_TRUE(State()->GetCuller()->GetConstantProps().horizonValid);
    m_view->Freeze(true);
    // Points into the culler itself, so it shows the bands as they are at the time of the drawing.
    const THorizonLine* bands = State()->GetCuller()->GetHorizonLines();
    // Copied before the second view changes the globe's value; the bands' x coordinates were
    // multiplied by it.
    const double c = m_globe->GetCosArcMedian();
    // A second view that is not frozen moves the globe's median on: the frozen view's bands
    // still come back with the one they were stretched by.
    {
        pz::shared_ptr<Camera> camera = pz::make_shared<Camera>();
        camera->SetFocusObject(m_globe.get());
        C3DCameraView other(camera);
        ASSERT_TRUE(other.Init(600, 800));
        m_globe->InitGraphics(m_renderer.get(), nullptr, &other);
        pz::Vec3<double> p = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(10, 60));
        p.SetLength(1 + kLevel10 / 6371000.0);
        ASSERT_TRUE(camera->SetPosition(p, false));
        ASSERT_TRUE(camera->SetYawPitchRoll(0, 60, 0, false));
        ASSERT_TRUE(other.ComputeCamera());
        // The result is kept and checked only after the view has been unregistered, because a
        // failing ASSERT here would leave the globe knowing a view that no longer exists.
        const bool updated = m_globe->Update(&other, camera.get(), &m_labeller);
        m_globe->NotifyCameraViewErased(&other);
        ASSERT_TRUE(updated);
        // Proves that the globe's median has moved away from the frozen view's, otherwise the
        // bands would come out right with either.
        ASSERT_NEAR(0.5, m_globe->GetCosArcMedian(), 1e-6);
    }
    for (bool is3D : {false, true}) {
        SCOPED_TRACE(is3D);
        m_fake.is3DMap = is3D;
        m_renderer->lines.clear();
        m_globe->DrawFreeze(m_view.get());
        ASSERT_EQ(3u, m_renderer->lines.size());
        const auto& drawn = m_renderer->lines[2];
        EXPECT_FALSE(drawn.strip) << "one segment per band";
        EXPECT_EQ(is3D ? 0xFFFFFFFFu : 0xFF000000u, drawn.colour);
        // Eight bands, each with two end points of three floats: 48 values.
        ASSERT_EQ(8u * 6u, drawn.points.size());
        for (int i = 0; i < 8; ++i) {
            const pz::Vec2<double>* ends[2] = {&bands[i].A, &bands[i].B};
            for (int k = 0; k < 2; ++k) {
                // Divides the stretch out of x, then turns units into degrees. At latitude 20 an x
                // of 30,070,163 gives 30,070,163 / 0.9396926 / 3,200,000 = 10 degrees; with the
                // second view's 0.5 it would be 18.8.
                const Vec3d want = CameraUtils::LonLatDegToXYZUnitVec(
                    pz::Vec2<double>(ends[k]->x / c / 3200000.0, ends[k]->y / 3200000.0));
                const float* got = &drawn.points[size_t(6 * i + 3 * k)];
                EXPECT_NEAR(want.x, got[0], 1e-6) << i << "," << k;
                EXPECT_NEAR(want.y, got[1], 1e-6) << i << "," << k;
                EXPECT_NEAR(want.z, got[2], 1e-6) << i << "," << k;
            }
        }
        // The nearest band starts at the screen's bottom corners, where their rays meet the globe.
        const float* p = drawn.points.data();
        // Projecting the drawn points back through the frozen view should give the lower corners
        // of its 600 x 800 screen, within a pixel.
        const pz::Vec2<double> left = m_view->TransformToScreen(Vec3d(p[0], p[1], p[2]), nullptr);
        const pz::Vec2<double> right = m_view->TransformToScreen(Vec3d(p[3], p[4], p[5]), nullptr);
        EXPECT_NEAR(0.0, left.x, 1.0);
        EXPECT_NEAR(800.0, left.y, 1.0);
        EXPECT_NEAR(600.0, right.x, 1.0);
        EXPECT_NEAR(800.0, right.y, 1.0);
    }
    m_fake.is3DMap = false;
    m_view->Freeze(false);

    // Below zoom 6 a new view's bands were never filled: nothing of them is drawn.
    C3DCameraView high(m_camera);
    ASSERT_TRUE(high.Init(600, 800));
    m_globe->InitGraphics(m_renderer.get(), nullptr, &high);
    PlaceCamera(10, 20, kLevel0);
    ASSERT_TRUE(m_globe->Update(&high, m_camera.get(), &m_labeller));
    high.Freeze(true);
    m_renderer->lines.clear();
    // Only two sets of lines follow: the frustum and its edges, with no third for the bands.
    m_globe->DrawFreeze(&high);
    EXPECT_EQ(2u, m_renderer->lines.size());
    // The view is local, so the globe has to forget it before it goes out of scope.
    m_globe->NotifyCameraViewErased(&high);
}

// Whether the segment from a to b meets the unit sphere: the smaller root of |a + t (b - a)| = 1
// within [0, 1].
bool SegmentMeetsUnitSphere(const Vec3d& a, const Vec3d& b)
{
    const Vec3d d = b - a;
    const double qa = d.DotProduct(d), qb = 2.0 * a.DotProduct(d), qc = a.DotProduct(a) - 1.0;
    // Negative when the whole line passes the sphere without touching it; the root below may then
    // not be taken.
    const double disc = qb * qb - 4.0 * qa * qc;
    if (disc < 0.0)
        return false;
    // The smaller root is where the line enters the sphere. For a start inside the sphere it is
    // negative, so such a segment counts as not meeting it.
    const double t = (-qb - std::sqrt(disc)) / (2.0 * qa);
    return t >= 0.0 && t <= 1.0;
}

TEST_F(FrameSteps, FrozenFrustumEdgesThatMissTheGroundEndAtTheFarCorners)
{
    // Pitched near the horizon: the upper edges pass over the globe.
    PlaceCamera(10, 20, kLevel10, 80);
    ASSERT_TRUE(m_globe->Update(m_view.get(), m_camera.get(), &m_labeller));
    m_view->Freeze(true);
    m_renderer->lines.clear();
    m_globe->DrawFreeze(m_view.get());
    // At least two sets of lines are needed; the bands may or may not follow them and do not
    // matter here.
    ASSERT_LE(2u, m_renderer->lines.size());
    const std::vector<float>& edges = m_renderer->lines[1].points;
    ASSERT_EQ(24u, edges.size());
    const Vec3d* corners = m_view->GetOldFrustumPoints();
    int misses = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec3d end(edges[6 * i + 3], edges[6 * i + 4], edges[6 * i + 5]);
        // The geometry decides for each edge which end to expect: on the globe if the segment
        // reaches it, otherwise the far corner of the same index.
        if (SegmentMeetsUnitSphere(corners[i], corners[i + 4])) {
            EXPECT_NEAR(1.0, end.Length(), 1e-6) << i;
            continue;
        }
        ++misses;
        // Compared exactly, because a far corner is only converted to float and not computed
        // again.
        EXPECT_EQ(float(corners[i + 4].x), edges[6 * i + 3]) << i;
        EXPECT_EQ(float(corners[i + 4].y), edges[6 * i + 4]) << i;
        EXPECT_EQ(float(corners[i + 4].z), edges[6 * i + 5]) << i;
    }
    // Guards against a pitch at which every edge hits or every edge misses, where one of the two
    // branches would go untested.
    EXPECT_EQ(2, misses) << "the two upper edges";
    m_view->Freeze(false);
}

TEST_F(FrameSteps, LayerOperationsReachTheViewsFactory)
{
    Frame(kLevel10);
    m_fake.calls.clear();
    pz::vector<unsigned long> ids;
    // The fake's own answers come back through the globe, so these results show that nothing is
    // replaced on the way.
    EXPECT_FALSE(m_globe->RemoveLayer(5, m_view.get()));
    EXPECT_FALSE(m_globe->MoveLayer(3, 1, m_view.get()));
    EXPECT_FALSE(m_globe->HideLayer(true, 7, m_view.get()));
    EXPECT_FALSE(m_globe->IsElementFromObjectHidden(7, m_view.get()));
    EXPECT_NE(nullptr, m_globe->GetCustomElementsMap(m_view.get()));
    EXPECT_FALSE(m_globe->GetLayersByType(u"atmosphere", ids, m_view.get()));
    const Vec3d axes[3] = {Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, 1)};
    const Vec3d position(0.5, 0.25, -0.75);
    EXPECT_EQ(IGraphicObject::kNoCollision, m_globe->GetCollisionOffset(m_view.get(), &position, axes));
    const std::vector<std::string> want = {"RemoveLayer(5)",  "MoveLayer(3,1)",     "HideLayer(1,7)",    "IsLayerHidden(7)",
                                           "GetCustomLayersMap", "GetLayersByType", "GetCollisionOffset"};
    EXPECT_EQ(want, m_fake.calls);
    // The collision test gets the position and axes as given, the globe's own set of directions
    // and the camera's altitude floor.
    ASSERT_EQ(1u, m_fake.collisionAsks.size());
    const auto& ask = m_fake.collisionAsks[0];
    EXPECT_EQ(position.x, ask.position.x);
    EXPECT_EQ(position.y, ask.position.y);
    EXPECT_EQ(position.z, ask.position.z);
    // The addresses are compared: the caller's array itself is passed on, not a copy.
    EXPECT_EQ(axes, ask.axes);
    EXPECT_EQ(m_globe->GetCollisionSphere(), ask.directions);
    EXPECT_EQ(CameraUtils::GetMinimumAltitude(), ask.minimumAltitude);
    ASSERT_NE(nullptr, ask.directions);
    EXPECT_EQ(1.0, ask.directions[0].z) << "the first direction points to the pole";

    // A view without a renderer has no factory to ask, so each call gives its empty answer: false,
    // null or 0.
    C3DCameraView other(m_camera);
    ASSERT_TRUE(other.Init(600, 800));
    m_fake.calls.clear();
    EXPECT_FALSE(m_globe->RemoveLayer(5, &other));
    EXPECT_EQ(nullptr, m_globe->GetCustomElementsMap(&other));
    EXPECT_EQ(0, m_globe->GetAltitudeForCoordinates(&other, pz::Vec2<double>(1, 2), true, false));
    EXPECT_TRUE(m_fake.calls.empty());
}

// Negative heights are held at the sphere's surface and positive ones lift the point along its own
// direction.
TEST_F(FrameSteps, SurfacePointsStayOnOrAboveTheSphere)
{
    Frame(kLevel10);
    struct Case {
        // In units of 1/32 m, since 203,872,000 is 32 * 6,371,000: 3200 is 100 m above the sphere
        // and -320 is 10 m below it.
        int height;
        double radius;
    } cases[] = {{-320, 1.0}, {0, 1.0}, {3200, 1.0 + 3200.0 / 203872000.0}};
    for (const Case& c : cases) {
        m_fake.elevation = c.height;
        m_fake.elevationAsks.clear();
        Vec3d out;
        m_globe->ProjectLongLatOnObjectSurface(m_view.get(), pz::Vec2<double>(12.3456789, -45.0000001), out,
                                               eElevationOnPointPlanarTriangle);
        EXPECT_NEAR(c.radius, out.Length(), 1e-15) << c.height;
        const Vec3d direction = CameraUtils::LonLatDegToXYZUnitVec(pz::Vec2<double>(12.3456789, -45.0000001));
        // The cosine of the angle between the point and its direction is 1 when the height moved
        // it only outwards.
        EXPECT_NEAR(1.0, out.DotProduct(direction) / out.Length(), 1e-12);
        ASSERT_EQ(1u, m_fake.elevationAsks.size());
        // 12.3456789 * 3,200,000 is 39,506,172.48 and the fraction is dropped. For latitude,
        // -144,000,000.32 becomes -144,000,000: truncation goes toward zero, where rounding down
        // would give -144,000,001.
        EXPECT_EQ(39506172, m_fake.elevationAsks[0].point.x);
        EXPECT_EQ(-144000000, m_fake.elevationAsks[0].point.y);
        EXPECT_EQ(int(eElevationOnPointPlanarTriangle), m_fake.elevationAsks[0].mode);
        EXPECT_FALSE(m_fake.elevationAsks[0].first);
        EXPECT_FALSE(m_fake.elevationAsks[0].second);
    }
}

TEST_F(FrameSteps, AltitudeAsksForTheTruncatedShiftedPoint)
{
    Frame(kLevel10);
    m_fake.elevation = 777;
    struct Case {
        bool bilinear, flag;
        // The mode the factory should see: 0 whenever bilinear is set, 1 otherwise, whatever the
        // flag is.
        int mode;
    } cases[] = {{true, false, 0}, {false, true, 1}, {true, true, 0}};
    for (const Case& c : cases) {
        m_fake.elevationAsks.clear();
        EXPECT_EQ(777, m_globe->GetAltitudeForCoordinates(m_view.get(), pz::Vec2<double>(12.3456789, 45.0000001),
                                                          c.bilinear, c.flag));
        ASSERT_EQ(1u, m_fake.elevationAsks.size());
        const auto& ask = m_fake.elevationAsks[0];
        EXPECT_EQ(39506172, ask.point.x);
        EXPECT_EQ(144000000, ask.point.y);
        EXPECT_EQ(c.mode, ask.mode);
        EXPECT_FALSE(ask.first);
        // The caller's flag arrives as the second of the two switches, while the first stays off
        // in every case.
        EXPECT_EQ(c.flag, ask.second);
    }
}

TEST_F(FrameSteps, TilesInfoLabelsTheVisibleTilesAtTheirLiftedCentres)
{
    Frame(4 * kLevel10);
    RecordingFontRenderer font;
    // Without a font renderer the function must return before it pushes any matrix.
    m_globe->DrawTilesInfo(m_view.get(), nullptr);
    EXPECT_TRUE(m_renderer->Of("PushMatrix").empty()) << "nothing without a font renderer";

    const std::vector<CTileRender*> tiles = ListTiles();
    // One tile a quarter of the globe away: not in the frustum, not labelled.
    const unsigned long back =
        qttools::CQTOps::m_QTDefs.GetTileId64_Shifted(pz::Vec2<int>(100 * 3200000, 20 * 3200000), 10);
    // Added last, so the first three entries of the list still match the drawn strings index by
    // index.
    State()->GetCuller()->GetVisTiles().push_back(State()->GetTileProperties(back, false));
    m_view->SetDPI(160);
    // 10 km of terrain under every centre, seen from 51.2 km.
    const int lift = 320000;
    m_fake.elevation = lift;
    m_fake.elevationAsks.clear();
    m_renderer->log.clear();
    m_globe->DrawTilesInfo(m_view.get(), &font);
    ASSERT_EQ(tiles.size(), font.drawn.size());
    // Each visible tile's centre is asked for in the bilinear mode, the unseen one's too.
    const pz::vector<pz::shared_ptr<CTileRender>>& listed = State()->GetCuller()->GetVisTiles();
    // Four centres are asked for but only three labels are drawn: the height is looked up before
    // the visibility is decided.
    ASSERT_EQ(listed.size(), m_fake.elevationAsks.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        const pz::Envelope<int>& e = listed[i]->GetRectEnclosing();
        const auto& ask = m_fake.elevationAsks[i];
        EXPECT_EQ(int((int64(e.left) + e.right) / 2), ask.point.x) << i;
        EXPECT_EQ(int((int64(e.top) + e.bottom) / 2), ask.point.y) << i;
        EXPECT_EQ(int(eElevationOnPointBilinear), ask.mode);
        EXPECT_FALSE(ask.first);
        EXPECT_FALSE(ask.second);
    }
    for (size_t i = 0; i < tiles.size(); ++i) {
        const pz::Vec2<int> centre = m_fake.elevationAsks[i].point;
        // The label belongs where the centre appears once raised by the terrain's height, in the
        // view's own screen coordinates.
        const pz::Vec2<double> at = m_view->TransformToScreen(
            m_globe->TransformShiftedToCartesian(pz::Vec3<int>(centre.x, centre.y, lift)), nullptr);
        EXPECT_NEAR(at.x, font.drawn[i].x, 1e-3) << i;
        EXPECT_NEAR(at.y, font.drawn[i].y, 1e-3) << i;
        // The same centre without the lift has to be more than 3 pixels away, otherwise the
        // position check could not tell a lifted label from one on the ground.
        const pz::Vec2<double> ground = m_globe->ProjectShiftedPointToScreen(centre, m_view.get());
        EXPECT_GT(std::hypot(ground.x - font.drawn[i].x, ground.y - font.drawn[i].y), 3.0) << "lifted, " << i;
        // 2.5 mm at 160 dpi is 15.7 pixels: 16, plus 2.
        EXPECT_EQ(18, font.drawn[i].state.m_fontSize);
        EXPECT_EQ(0xFF0000FFu, font.drawn[i].state.m_color.value);
    }
    // The tile at (10, 20): level 10's side is 187,520, so column (32,000,000 + 576,000,000) / 187,520
    // and row (64,000,000 + 288,000,000) / 187,520; its id is level 10's marker 0x08000000 with the
    // row above the low 14 bits.
    EXPECT_EQ(std::u16string(u"164973738[3242,1877,10](256)"), font.drawn[1].text);
    for (size_t i = 0; i < tiles.size(); ++i) {
        uint32 column = 0, row = 0, level = 0;
        // Takes the id apart again, so the column and row in the text are checked against the
        // tile's own id and not against the drawing code.
        ASSERT_TRUE(qttools::TTileIdOps64::UnbuildID64(tiles[i]->GetId(), column, row, level));
        const std::string want = std::to_string(tiles[i]->GetId()) + "[" + std::to_string(column) + "," +
                                 std::to_string(row) + ",10](256)";
        // The label holds only digits and ASCII signs, so copying its 16-bit characters one by one
        // into a string loses nothing.
        EXPECT_EQ(want, std::string(font.drawn[i].text.begin(), font.drawn[i].text.end()));
    }
    const std::vector<std::string> pushes = {"PushMatrix(0)", "PushMatrix(1)", "PushMatrix(2)"};
    EXPECT_EQ(pushes, m_renderer->Of("PushMatrix"));
    // As many pops as pushes, so the matrices are back as they were before the labels.
    EXPECT_EQ(3u, m_renderer->Of("PopMatrix").size());
}

// The computed size can be larger than a byte or below 1, so it has to be limited before it is
// stored.
TEST_F(FrameSteps, TilesInfoTextSizeStaysWithinWhatTheStateCarries)
{
    Frame(4 * kLevel10);
    ListTiles();
    // The size is a byte: 2.5 mm plus 2 pixels, held to 1..255 where it would wrap.
    struct Case {
        int dpi;
        int size;
    } cases[] = {{160, 18}, {0, 2}, {2540, 252}, {2600, 255}, {2147483647, 255}, {-500, 1}};
    for (const Case& c : cases) {
        // A new recorder in each round, so the first string belongs to the current dpi.
        RecordingFontRenderer font;
        m_view->SetDPI(c.dpi);
        m_globe->DrawTilesInfo(m_view.get(), &font);
        ASSERT_FALSE(font.drawn.empty()) << c.dpi;
        EXPECT_EQ(c.size, font.drawn[0].state.m_fontSize) << c.dpi;
    }
}

} // namespace SphereFrameStepsSeam_test
} // namespace
