// The scene view's numbered commands over a real camera, camera view and globe. One table runs
// every number from -1 to 26 through a view and, on a twin view in the same state, the operation
// the number stands for; after a few frames both must agree (camera pose, flight state, orbit,
// piloted speed, tracking offsets, the gesture handler's calls, the redraw flag). Beside it: the
// last command stored, nothing at all without a gesture handler, the argument-count rules with
// the view's own gesture handler, the orbit and fly-to steps and the camera file round trip.
#include <Sphere/C3DCameraView.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <Sphere/CameraUtils.h>
#include <Sphere/SceneView.h>
#include <support/CameraMotionFixture.h>
#include <support/FakeLabeller.h>
#include <support/RecordingGestureHandler.h>
#include <support/SceneViewInputProbe.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {
namespace SceneViewCommands_test {

using V2 = pz::Vec2<double>;
using V3 = pz::Vec3<double>;
constexpr double kEarthM = 6371000.0;

// One view of a scene with the unit globe, its camera 1000 km over (0, 0) looking straight down,
// and a recording gesture handler in the view's own's place (or the view's own).
struct Rig {
    Rig(qortest::GlobeRenderRecorder& renderer, bool recording, ICameraView::flightType status)
    {
        scene.reset(new CSceneNew(0));
        scene->Init();
        camera = pz::make_shared<qortest::MotionRecordCamera>();
        camera->SetFocusObject(scene->GetSceneObject(0));
        V3 p = CameraUtils::LonLatDegToXYZUnitVec(V2(0, 0));
        p.SetLength(1 + 1000000.0 / kEarthM);
        camera->SetPosition(p, false);
        camera->SetYawPitchRoll(0, 0, 0, false);
        view.reset(new SceneView(1, 0, 0, 1280, 720, scene.get(), &renderer, nullptr, 160, 1.0, nullptr, false));
        view->Init(&renderer, nullptr, pz::shared_ptr<Camera>(camera), 160);
        CameraView().InitIntersection(scene.get());
        CameraView().ComputeCamera();
        if (recording) {
            handler = new qortest::RecordingGestureHandler();
            SceneViewInputProbe::SetHandler(*view, handler);
        }
        camera->m_orbitMetersAboveTopo = 500.0;
        camera->SetFlightStatus(status);
        SceneViewInputProbe::ClearRedraw(*view);
    }
    ~Rig()
    {
        view.reset();
        camera = pz::shared_ptr<qortest::MotionRecordCamera>();
        scene.reset();
    }
    C3DCameraView& CameraView() { return *view->GetCameraView(); }
    GestureHandler& Handler() { return *view->GetGestureHandler(); }

    // What a command may have changed.
    std::string State()
    {
        std::ostringstream out;
        out.precision(15);
        const V3& p = camera->GetPosition();
        const pz::Quat<double>& q = camera->GetOrientation();
        pz::Vec3<double> offsets(0, 0, 0);
        pz::Vec2<double> angles(0, 0);
        Camera::trackingAutoZoomStates zoom = Camera::trackingAutoZoomStates(0);
        camera->GetTrackingModeOffsets(offsets, angles, zoom);
        out << "position " << p.x << ' ' << p.y << ' ' << p.z << " orientation " << q.x << ' ' << q.y << ' ' << q.z
            << ' ' << q.w << " status " << int(camera->GetFlightStatus()) << " orbit "
            << camera->m_orbitMetersAboveTopo << " piloted " << CameraView().FlyPilotedSpeedGet() << " tracking "
            << offsets.x << ' ' << offsets.y << ' ' << offsets.z << " redraw " << view->IsRedrawRaised();
        if (handler)
            for (const std::string& call : handler->calls)
                out << " | " << call;
        return out.str();
    }

    std::unique_ptr<CSceneNew> scene;
    pz::shared_ptr<qortest::MotionRecordCamera> camera;
    std::unique_ptr<SceneView> view;
    qortest::RecordingGestureHandler* handler = nullptr;
};

// A fresh folder under /tmp as the working folder while it lives, then the old one again; the
// camera file a failed check left behind goes with it.
struct ScopedWorkingFolder {
    ScopedWorkingFolder()
    {
        made = mkdtemp(folder) != nullptr && getcwd(previous, sizeof previous) != nullptr && chdir(folder) == 0;
    }
    ~ScopedWorkingFolder()
    {
        if (!made)
            return;
        std::remove("d:\\camera.txt");
        if (chdir(previous) == 0)
            rmdir(folder);
    }
    char folder[32] = "/tmp/qor_commands_XXXXXX";
    char previous[4096] = {};
    bool made = false;
};

class SceneViewCommands : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        clock.reset(new qortest::ScopedFakeCameraClock());
    }
    void TearDown() override
    {
        clock.reset();
        renderer.shaders.Forget(); // the globe's programs keep their listener sets on the platform heap
        qortest::PlatformTest::TearDown();
    }
    // Frames of 20 ms on each rig given.
    void Frames(std::initializer_list<Rig*> rigs, int count = 15)
    {
        for (int i = 0; i < count; ++i) {
            clock->Advance(20);
            for (Rig* rig : rigs)
                rig->CameraView().Update();
        }
    }

    qortest::ScopedFakeLabeller labeller;
    qortest::RecordingGL gl;
    qortest::GlobeRenderRecorder renderer;
    std::unique_ptr<qortest::ScopedFakeCameraClock> clock;
};

struct Row {
    int command;
    std::vector<float> args;
    ICameraView::flightType status;
    // What the command stands for, done on the twin.
    std::function<void(Rig&)> same;
};

const std::vector<Row>& Rows()
{
    using F = ICameraView;
    const auto none = [](Rig&) {};
    static const std::vector<Row> rows = {
        {-1, {1, 2, 3, 4}, F::eIdle, none},
        {0, {100, 200}, F::eIdle,
         [](Rig& r) {
             r.Handler().PickSelect(100, 200);
             r.view->SetForceRedrawFlag();
         }},
        {1, {1, 2, 3}, F::eIdle, [](Rig& r) { r.handler->Write("Pan", "[1,2,3]"); }},
        {1, {10, 20, 30, 40}, F::eIdle, [](Rig& r) { r.handler->Write("Pan", "[10,20,30,40]"); }},
        {2, {1, 2, 3, 4}, F::eIdle, none},
        {3, {1, 2, 3, 4}, F::eIdle, none},
        {4, {1, 0, 640, 360}, F::eIdle,
         [](Rig& r) { r.handler->Write("PowerZoomForwardInCursorDirection", 4, "[1,0,640,360]"); }},
        // Neither tracking nor in orbit drive: the handler's rotating zoom, without rotation flag.
        {5, {-120, 0, 640, 360}, F::eIdle,
         [](Rig& r) { r.handler->Write("RotatingPowerZoomForwardInCursorDirection", 4, "[-120,0,640,360]", false); }},
        {6, {120, 0, 640, 360}, F::eIdle,
         [](Rig& r) { r.handler->Write("RotatingPowerZoomForwardInCursorDirection", 4, "[120,0,640,360]", false); }},
        {5, {-300, 0, 640, 360}, F::eOrbitDrive, [](Rig& r) { r.CameraView().OrbitDriveSetMetersAboveTopo(497); }},
        {6, {300.7f, 0, 640, 360}, F::eOrbitDrive, [](Rig& r) { r.CameraView().OrbitDriveSetMetersAboveTopo(503); }},
        // Tracking comes first, even in orbit drive.
        {5, {-3.9f}, F::flightType(F::eTracking | F::eOrbitDrive),
         [](Rig& r) { r.CameraView().TrackZoomForwardEasing(true, 3); }},
        {6, {2}, F::eTracking, [](Rig& r) { r.CameraView().TrackZoomForwardEasing(false, 2); }},
        {7, {1, 2, 3, 4}, F::eIdle, none},
        {8, {}, F::eIdle, [](Rig& r) { r.CameraView().FlyToCancel(); }},
        {9, {}, F::eIdle, [](Rig& r) { r.CameraView().RollLeft(0); }},
        {10, {}, F::eIdle, [](Rig& r) { r.CameraView().RollRight(0); }},
        {11, {}, F::eIdle, [](Rig& r) { r.CameraView().PitchUp(0); }},
        {12, {}, F::eIdle, [](Rig& r) { r.CameraView().PitchDown(0); }},
        {13, {}, F::eIdle, [](Rig& r) { r.CameraView().HeadingLeft(0); }},
        {14, {}, F::eIdle, [](Rig& r) { r.CameraView().HeadingRight(0); }},
        {15, {}, F::eIdle, [](Rig& r) { r.CameraView().HeadingLeftAlongHorizon(0); }},
        {16, {}, F::eIdle, [](Rig& r) { r.CameraView().HeadingRightAlongHorizon(0); }},
        {17, {}, F::eIdle, [](Rig& r) { r.CameraView().FlyPilotedSpeedZero(); }},
        {18, {}, F::eIdle, [](Rig& r) { r.CameraView().FlyPilotedSpeedDown(0); }},
        {19, {}, F::eIdle, [](Rig& r) { r.CameraView().FlyPilotedSpeedUp(0); }},
        {20, {10, 20, 1.5f, 400.9f}, F::eIdle,
         [](Rig& r) { r.camera->GlobeFlyToCoordinate(V2(10, 20), V3(0, 0, 1500), 400, nullptr, F::easingType(10)); }},
        {21, {300.8f, 3.2f}, F::eIdle, [](Rig& r) { r.CameraView().AutoCenterEarth(300, F::easingType(3), nullptr); }},
        {22, {1, 2, 3, 4}, F::eIdle, none},
        {23, {1, 2, 3, 4}, F::eIdle, none},
        {26, {1, 2, 3, 4}, F::eIdle, none},
    };
    return rows;
}

TEST_F(SceneViewCommands, EachNumberDoesWhatItStandsForAndStoresItself)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE("command " + std::to_string(row.command) + " with " + std::to_string(row.args.size()));
        Rig rig(renderer, true, row.status), twin(renderer, true, row.status);
        rig.handler->m_lastCommand = twin.handler->m_lastCommand = 99;
        ASSERT_EQ(rig.State(), twin.State());
        std::vector<float> args = row.args;
        rig.view->ExecuteCommandN(row.command, args.empty() ? nullptr : args.data(), int(args.size()), false);
        row.same(twin);
        EXPECT_EQ(rig.handler->m_lastCommand, row.command);
        EXPECT_EQ(rig.State(), twin.State());
        Frames({&rig, &twin});
        EXPECT_EQ(rig.State(), twin.State());
    }
}

TEST_F(SceneViewCommands, StepsMoveTheCamera)
{
    // The table's twin would agree with a view that did nothing for a step that does nothing.
    for (int command : {9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21}) {
        SCOPED_TRACE(command);
        Rig rig(renderer, true, ICameraView::eIdle), still(renderer, true, ICameraView::eIdle);
        float args[4] = {10, 20, 1.5f, 400};
        if (command == 21) {
            // Centring needs something off centre.
            rig.camera->SetYawPitchRoll(0, 30, 0, false);
            still.camera->SetYawPitchRoll(0, 30, 0, false);
            args[0] = 300;
            args[1] = 0;
        }
        rig.view->ExecuteCommandN(command, args, 4, false);
        Frames({&rig, &still}, 30);
        if (command == 19)
            EXPECT_GT(rig.CameraView().FlyPilotedSpeedGet(), still.CameraView().FlyPilotedSpeedGet());
        else
            EXPECT_NE(rig.State(), still.State());
    }
}

TEST_F(SceneViewCommands, WithoutAGestureHandlerNothingHappensNotEvenTheStoredNumber)
{
    ScopedWorkingFolder here;
    ASSERT_TRUE(here.made);
    Rig rig(renderer, true, ICameraView::eIdle), twin(renderer, true, ICameraView::eIdle);
    rig.handler = twin.handler = nullptr;
    SceneViewInputProbe::SetHandler(*twin.view, nullptr);
    SceneViewInputProbe::SetHandler(*rig.view, nullptr);
    for (int command = -1; command <= 26; ++command) {
        float args[4] = {10, 20, 1.5f, 0};
        rig.view->ExecuteCommandN(command, args, 4, false);
    }
    Frames({&rig, &twin});
    EXPECT_EQ(rig.State(), twin.State());
    struct stat info;
    EXPECT_NE(stat("d:\\camera.txt", &info), 0); // command 24 saved nothing
}

TEST_F(SceneViewCommands, CommandsNotGivenTheArgumentsTheyReadOnlyStoreTheNumber)
{
    for (int command = -1; command <= 26; ++command) {
        SCOPED_TRACE(command);
        Rig rig(renderer, false, ICameraView::eIdle), twin(renderer, false, ICameraView::eIdle);
        if (command == 24 || command == 25)
            continue; // the camera file needs no arguments (its own test)
        // Commands that read no arguments act as they would with any.
        if (command >= 8 && command <= 19)
            continue;
        rig.view->ExecuteCommandN(command, nullptr, 0, false);
        float one = 7;
        rig.view->ExecuteCommandN(command, &one, command == 0 || command == 21 ? 1 : 0, false);
        EXPECT_EQ(rig.Handler().m_lastCommand, command);
        Frames({&rig, &twin});
        EXPECT_EQ(rig.State(), twin.State());
    }
    // In orbit drive a step with no delta moves nothing either.
    Rig orbit(renderer, false, ICameraView::eOrbitDrive);
    orbit.view->ExecuteCommandN(6, nullptr, 3, false);
    EXPECT_EQ(orbit.camera->m_orbitMetersAboveTopo, 500.0);
}

TEST_F(SceneViewCommands, PanNeedsFourArgumentsAndTheCursorZoomMoreThanThree)
{
    for (int command : {1, 4}) {
        SCOPED_TRACE(command);
        Rig three(renderer, false, ICameraView::eIdle), four(renderer, false, ICameraView::eIdle),
            still(renderer, false, ICameraView::eIdle);
        float args[4] = {600, 300, 700, 420};
        if (command == 4)
            args[0] = 1;
        three.view->ExecuteCommandN(command, args, 3, false);
        four.view->ExecuteCommandN(command, args, 4, false);
        Frames({&three, &four, &still}, 30);
        EXPECT_EQ(three.State(), still.State());
        EXPECT_NE(four.State(), still.State());
    }
}

TEST_F(SceneViewCommands, WheelStepsInOrbitDriveMoveTheOrbitOneCentimetrePerUnit)
{
    Rig rig(renderer, true, ICameraView::eOrbitDrive);
    float down[4] = {-300, 0, 640, 360};
    rig.view->ExecuteCommandN(5, down, 4, false);
    EXPECT_DOUBLE_EQ(rig.camera->m_orbitMetersAboveTopo, 497.0);
    float up[4] = {300, 0, 640, 360};
    rig.view->ExecuteCommandN(6, up, 4, false);
    rig.view->ExecuteCommandN(6, up, 4, false);
    EXPECT_DOUBLE_EQ(rig.camera->m_orbitMetersAboveTopo, 503.0);
    EXPECT_TRUE(rig.handler->calls.empty());
    // A delta beyond int is held at its largest, not wrapped into a step the other way.
    float huge[1] = {-1e30f};
    rig.view->ExecuteCommandN(6, huge, 1, false);
    EXPECT_GT(rig.camera->m_orbitMetersAboveTopo, 503.0);
}

TEST_F(SceneViewCommands, FlightOfUnderOneMillisecondPlacesTheCameraAtOnce)
{
    // The altitude is a2 x 1000 in single precision: 1000.0001f makes 1000000.125 there, not the
    // 1000000.1220703125 of a double product.
    const struct {
        float a2;
        double metres;
    } rows[] = {{2.5f, 2500}, {1000.0001f, 1000000.125}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.a2);
        Rig rig(renderer, true, ICameraView::eIdle);
        float args[4] = {10, 20, row.a2, 0.9f};
        rig.view->ExecuteCommandN(20, args, 4, false);
        const V3& p = rig.camera->GetPosition();
        const V2 lonLat = CameraUtils::XYZUnitVecToLonLatDeg(p, false);
        EXPECT_NEAR(lonLat.x, 10, 1e-6);
        EXPECT_NEAR(lonLat.y, 20, 1e-6);
        EXPECT_NEAR((p.Length() - 1) * kEarthM, row.metres, 1e-4);
    }
}

TEST_F(SceneViewCommands, CameraFileRoundTripsUnderItsFixedRelativeName)
{
    ScopedWorkingFolder here;
    ASSERT_TRUE(here.made);
    {
        Rig rig(renderer, true, ICameraView::eIdle);
        const V3 saved = rig.camera->GetPosition();
        const pz::Quat<double> orientation = rig.camera->GetOrientation();
        rig.view->ExecuteCommandN(25, nullptr, 0, false); // no file yet: nothing
        EXPECT_EQ(rig.camera->GetPosition(), saved);
        rig.view->ExecuteCommandN(24, nullptr, 0, false);
        struct stat info;
        ASSERT_EQ(stat("d:\\camera.txt", &info), 0);
        EXPECT_EQ(info.st_size, 96);
        rig.camera->SetPosition(V3(0, 2, 0), false);
        rig.camera->SetYawPitchRoll(40, 20, 0, false);
        rig.view->ExecuteCommandN(25, nullptr, 0, false);
        EXPECT_NEAR(rig.camera->GetPosition().Distance(saved), 0, 1e-12);
        const pz::Quat<double>& q = rig.camera->GetOrientation();
        // The same rotation (q or -q).
        EXPECT_NEAR(std::fabs(q.x * orientation.x + q.y * orientation.y + q.z * orientation.z + q.w * orientation.w),
                    1, 1e-9);
        EXPECT_EQ(rig.handler->m_lastCommand, 25);
    }
}

} // namespace SceneViewCommands_test
} // namespace
