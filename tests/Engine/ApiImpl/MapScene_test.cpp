// The API scene and camera: cameras counted and enumerated by id through their API objects, the
// scene's objects enumerated in order, the camera's pose and saved state, the errors of their
// production, and what their release leaves of the core's scene.
#include <Engine/ApiImpl/CameraImpl.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Engine/ApiImpl/DataBufferImpl.h>
#include <Engine/ApiImpl/ListImpl.h>
#include <Engine/ApiImpl/MapSceneConfigurationImpl.h>
#include <Engine/ApiImpl/MapSceneObjectImpl.h>
#include <Engine/ApiImpl/SDKImpl.h>
#include <Sphere/CCamera.h>
#include <Sphere/Cartographic.h>
#include <Sphere/Spherical.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/IScene.h>
#include <Sphere/MainController.h>

#include <Platform/IO/Log.h>
#include <Platform/IO/MemStream.h>
#include <Platform/Utils/PlatformThreadData.h>

#include <support/CaptureLog.h>
#include <support/RecordingSceneObject.h>
#include <support/SdkObjectTest.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {
namespace MapScene_test {

using qorImpl::CCamera;
using qorImpl::CScene;
using DataList = qorImpl::CListImpl<qor::SceneObjectData, qor::SceneObjectData>;

// Given to the pose setters one component at a time, to check that each component is tested on its
// own.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fixture holding one API scene and the cameras made in it. Each camera in m_cameras stands for
// one reference that TearDown gives back, so a test either leaves a camera to the fixture or hands
// it to ReleaseCamera; calling Release directly on a listed camera would release it twice.
class SceneTest : public qortest::SdkObjectTest {
protected:
    void SetUp() override
    {
        SdkObjectTest::SetUp();
        // The shared pointer lets tests look at the core directly, beside the API objects under
        // test.
        m_pController = qorImpl::SDK::GetSphereRender(true).first;
        ASSERT_TRUE(m_pController);
        // Registers the recording object's factory function under the name that the object
        // iteration test later passes to CreateObjectInScene. The casts only fit the parameter
        // types: a non-const name and an untyped function pointer.
        m_pController->InsertIGraphicObjectElementInObjectFactory(
            const_cast<char16_t*>(u"groundObject"),
            reinterpret_cast<void*>(&IGraphicObject::createInstance<qortest::RecordingSceneObject>));
        // Produce answers a pair of pointer and error code, 0 meaning success. A failed assertion
        // here skips the test body but not TearDown, which is why m_pScene is tested for null
        // there.
        const CScene::TProduced made = CScene::Produce(false);
        ASSERT_EQ(made.second, 0);
        m_pScene = made.first;
    }
    void TearDown() override
    {
        // Cameras go before the scene, because a living API camera keeps the core scene in place
        // after the API scene is released.
        for (CCamera* c : m_cameras)
            c->Release();
        m_cameras.clear();
        if (m_pScene)
            m_pScene->Release();
        // The fixture's own share in the controller is dropped before the base class tears down,
        // so it does not keep the core alive past that point.
        m_pController.reset();
        SdkObjectTest::TearDown();
    }
    // Makes a camera in the fixture's scene and lists it for TearDown. On failure the expectation
    // is recorded and null comes back, with nothing listed.
    CCamera* MakeCamera()
    {
        const CCamera::TProduced made = CCamera::Produce(*m_pScene);
        EXPECT_EQ(made.second, 0);
        if (made.first)
            m_cameras.push_back(made.first);
        return made.first;
    }
    // Unlists the camera before releasing it, so TearDown does not release it again. The camera
    // must come from MakeCamera and still be listed, since erase needs an iterator to a real
    // element.
    void ReleaseCamera(CCamera* camera)
    {
        m_cameras.erase(std::find(m_cameras.begin(), m_cameras.end(), camera));
        camera->Release();
    }
    // Looks the core scene up by id on each call instead of caching it; the result shares
    // ownership, so holding on to it prolongs the core scene's life.
    pz::shared_ptr<::IScene> Core() const { return m_pController->GetScene(m_pScene->GetId()).first; }
    // Collects the visited cameras in visiting order; the callback returns true each time so that
    // the iteration runs to its end.
    std::vector<qor::ICamera*> Visited() const
    {
        std::vector<qor::ICamera*> seen;
        m_pScene->IterateCameras([&](qor::ICamera* c) {
            seen.push_back(c);
            return true;
        });
        return seen;
    }

    pz::shared_ptr<MainController> m_pController;
    // Owned through one reference. A test that disposes of the scene itself must set this to null
    // or to a replacement.
    CScene* m_pScene = nullptr;
    std::vector<CCamera*> m_cameras;
};

TEST_F(SceneTest, CamerasAreFoundByPositionInAscendingIdOrder)
{
    std::vector<CCamera*> made;
    for (int i = 0; i < 7; ++i)
        made.push_back(MakeCamera());
    // Ids start at 1 in a new scene, so made[i] has id i + 1; the indices 1, 3, 4 and 5 released
    // below are therefore the ids 2, 4, 5 and 6.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(made[i]->GetId(), unsigned(i + 1));
    // Releasing 2, 4, 5 and 6 leaves the ids 1, 3 and 7.
    for (int i : {1, 3, 4, 5})
        ReleaseCamera(made[i]);
    ASSERT_EQ(m_pScene->GetCamerasCount(), 3u);
    // Positions are dense while ids have gaps: after the releases, positions 0, 1 and 2 stand for
    // ids 1, 3 and 7.
    EXPECT_EQ(m_pScene->GetCamera(0), made[0]);
    EXPECT_EQ(m_pScene->GetCamera(1), made[2]) << "position 1 is camera 3";
    EXPECT_EQ(m_pScene->GetCamera(2), made[6]);
    // The first position past the end gives null, not an error or the last camera.
    EXPECT_EQ(m_pScene->GetCamera(m_pScene->GetCamerasCount()), nullptr);
    EXPECT_EQ(Visited(), (std::vector<qor::ICamera*>{made[0], made[2], made[6]}));

    std::vector<qor::ICamera*> seen;
    m_pScene->IterateCameras([&](qor::ICamera* c) {
        seen.push_back(c);
        // After the first camera the size is 1 and 1 < 2 goes on; after the second, 2 < 2 is
        // false, so camera 7 must not be visited.
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, (std::vector<qor::ICamera*>{made[0], made[2]})) << "the second false stops it";
}

TEST_F(SceneTest, ACameraTheCoreMadeIsCountedButHasNoApiObject)
{
    // Made straight on the core scene, bypassing CCamera::Produce. The result's second member is
    // the new camera's id.
    const ::IScene::TCameraResult core =
        Core()->CreateCamera(pz::Vec3<double>(0, 0, 1), pz::Quat<float>(0.f, 0.f, 0.f, 1.f), u"coreCam");
    ASSERT_TRUE(core.first);
    EXPECT_EQ(m_pScene->GetCamerasCount(), 1u);
    // A position below the count can still give null, so callers looping by position have to check
    // each result.
    EXPECT_EQ(m_pScene->GetCamera(0), nullptr);
    EXPECT_TRUE(Visited().empty());

    // An API camera beside it takes the next id and is the only one visited.
    CCamera* api = MakeCamera();
    EXPECT_EQ(api->GetId(), unsigned(core.second + 1));
    // The core's camera still occupies position 0, which puts the API camera at position 1
    // although it is the only one visited.
    EXPECT_EQ(m_pScene->GetCamera(1), api);
    EXPECT_EQ(Visited(), (std::vector<qor::ICamera*>{api}));
}

TEST_F(SceneTest, IterateObjectsVisitsTheApiObjectsInListOrderUntilFalse)
{
    // An empty property list is enough to create an object.
    DataList none;
    const std::pair<qor::IMapSceneObject*, int> first = m_pScene->CreateObject(none);
    const std::pair<qor::IMapSceneObject*, int> second = m_pScene->CreateObject(none);
    ASSERT_EQ(first.second, 0);
    ASSERT_EQ(second.second, 0);
    // An object of the core's own, without an API object, is skipped.
    unsigned long coreId = 0;
    // Created after both API objects, so if it were not skipped it would show up in the visited
    // list below.
    ASSERT_TRUE(m_pController->CreateObjectInScene(u"groundObject", m_pScene->GetId(), coreId).first);

    std::vector<qor::IMapSceneObject*> seen;
    m_pScene->IterateObjects([&](qor::IMapSceneObject* o) {
        seen.push_back(o);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<qor::IMapSceneObject*>{first.first, second.first}));

    int calls = 0;
    // The comma expression counts the call and then returns false, so a count of 1 shows that the
    // second object was not reached.
    m_pScene->IterateObjects([&](qor::IMapSceneObject*) { return ++calls, false; });
    EXPECT_EQ(calls, 1);
    // The fixture lists only cameras, so these objects are released here, before TearDown releases
    // their scene.
    first.first->Release();
    second.first->Release();
}

TEST_F(SceneTest, ACameraRefusesANotANumberAndKeepsItsPose)
{
    CCamera* camera = MakeCamera();
    // A new camera sits one globe radius from the centre on the z axis with the identity rotation;
    // orientations are ordered x, y, z, w.
    EXPECT_EQ(camera->GetPosition(), std::make_tuple(0.0, 0.0, 1.0));
    EXPECT_EQ(camera->GetOrientation(), std::make_tuple(0.0, 0.0, 0.0, 1.0));

    EXPECT_EQ(camera->SetPosition(std::make_tuple(0.5, 0.25, 1.5)), 0);
    EXPECT_EQ(camera->GetPosition(), std::make_tuple(0.5, 0.25, 1.5));
    // Each row has its NaN in a different component, so a check that forgot one would be caught.
    // The other numbers differ from the held position, so a partly applied position would show
    // too.
    const std::tuple<double, double, double> refused[] = {{kNaN, 0, 2}, {0, kNaN, 2}, {0, 0, kNaN}};
    for (const auto& p : refused) {
        EXPECT_EQ(camera->SetPosition(p), -15);
        EXPECT_EQ(camera->GetPosition(), std::make_tuple(0.5, 0.25, 1.5));
    }

    // About 0.7071; h * h + h * h is 1, so (0, 0, h, h) is a unit quaternion, a quarter turn about
    // z.
    const double h = std::sqrt(0.5);
    EXPECT_EQ(camera->SetOrientation(std::make_tuple(0.0, 0.0, h, h)), 0);
    const std::tuple<double, double, double, double> turned = camera->GetOrientation();
    EXPECT_EQ(camera->SetOrientation(std::make_tuple(0.0, kNaN, 0.0, 1.0)), -15);
    // Compared with the value read back earlier rather than with h, so that exact equality is fair
    // whatever rounding the setter did.
    EXPECT_EQ(camera->GetOrientation(), turned);
    // The tolerance is far below single precision, so an orientation that passed through floats
    // would fail.
    EXPECT_NEAR(std::get<2>(turned), h, 1e-12);
    EXPECT_NEAR(std::get<3>(turned), h, 1e-12);
}

TEST_F(SceneTest, ACameraStateComesBackIntoAnotherCamera)
{
    CCamera* from = MakeCamera();
    CCamera* to = MakeCamera();
    ASSERT_EQ(from->SetPosition(std::make_tuple(0.1, 0.2, 1.3)), 0);
    qorImpl::CDataBuffer state;
    ASSERT_EQ(from->SaveCameraState(state), 0);
    ASSERT_EQ(state.GetSize(), 65);
    // Pins the first and last of the 65 bytes, so a change in the saved layout's ends is noticed
    // here.
    EXPECT_EQ(static_cast<const unsigned char*>(state.GetBytes())[0], 0x03);
    EXPECT_EQ(static_cast<const unsigned char*>(state.GetBytes())[64], 0x04);

    EXPECT_EQ(to->RestoreCameraState(state), 0);
    // Exact equality on values such as 0.1, which float and double round differently: the position
    // must come back in full double precision.
    EXPECT_EQ(to->GetPosition(), std::make_tuple(0.1, 0.2, 1.3));
    EXPECT_EQ(to->GetOrientation(), from->GetOrientation());

    // A blob cut short is refused and the camera stays.
    qorImpl::CDataBuffer cut(state.GetBytes(), 20);
    // Moves the camera away from the saved position, so a refused restore that still wrote
    // something would be visible in the final check.
    ASSERT_EQ(to->SetPosition(std::make_tuple(0.0, 0.0, 2.0)), 0);
    EXPECT_EQ(to->RestoreCameraState(cut), -15);
    // Establishes that a default buffer is empty, which makes the next line the zero-length case.
    EXPECT_EQ(qorImpl::CDataBuffer().GetSize(), 0);
    EXPECT_EQ(to->RestoreCameraState(qorImpl::CDataBuffer()), -15);
    EXPECT_EQ(to->GetPosition(), std::make_tuple(0.0, 0.0, 2.0));
}

// Distance from the globe's centre. Positions are in globe radii, so a point on the surface has
// length 1.
double Length(const qor::ICamera::TPosition& p)
{
    return std::sqrt(std::get<0>(p) * std::get<0>(p) + std::get<1>(p) * std::get<1>(p) + std::get<2>(p) * std::get<2>(p));
}

TEST_F(SceneTest, PlacementsPutTheCameraOnTheGlobeInGeographicTerms)
{
    CCamera* camera = MakeCamera();
    // The expected values fix the axes and the unit: x points to latitude 0, longitude 0, y to 90
    // east and z to the north pole. An altitude of 6371000 is one radius, so the last case lies at
    // 1 + 6371000 / 6371000 = 2 along y.
    const struct {
        const char* name;
        double latitude, longitude, altitude;
        double x, y, z;
    } cases[] = {
        {"on the equator at 0", 0, 0, 0, 1, 0, 0},
        {"at the north pole", 90, 0, 0, 0, 0, 1},
        {"90 east, one radius up", 0, 90, 6371000, 0, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qorImpl::CCoordinates point(c.latitude, c.longitude, c.altitude);
        qor::ICamera::TPosition p;
        qor::ICamera::TOrientation q;
        EXPECT_EQ(camera->GeneratePositionAndOrientation(point, p, q), 0);
        EXPECT_NEAR(std::get<0>(p), c.x, 1e-9);
        EXPECT_NEAR(std::get<1>(p), c.y, 1e-9);
        EXPECT_NEAR(std::get<2>(p), c.z, 1e-9);
        // The setting twin applies the same pose.
        EXPECT_EQ(camera->SetCameraPosition(point), 0);
        EXPECT_EQ(camera->GetPosition(), p);
        EXPECT_EQ(camera->GetOrientation(), q);
    }

    // Range 0 from a target is the target itself; the position's length grows with the range.
    const qorImpl::CCoordinates target(0, 0, 0);
    qor::ICamera::TPosition p;
    qor::ICamera::TOrientation q;
    // The offset's third member is the range; with 0 there, the 45 in the second member cannot
    // move the position away from (1, 0, 0).
    EXPECT_EQ(camera->GeneratePositionAndOrientationTargetCentered(target, std::make_tuple(0.0, 45.0, 0.0), p, q), 0);
    EXPECT_NEAR(Length(p), 1.0, 1e-9);
    EXPECT_NEAR(std::get<0>(p), 1.0, 1e-9);
    EXPECT_EQ(camera->GeneratePositionAndOrientationTargetCentered(target, std::make_tuple(30.0, 60.0, 6371000.0), p, q), 0);
    // The target lies at (1, 0, 0), so taking 1 from x gives the vector from target to camera. Its
    // length is the range in radii: 6371000 / 6371000 = 1.
    EXPECT_NEAR(Length(std::make_tuple(std::get<0>(p) - 1.0, std::get<1>(p), std::get<2>(p))), 1.0, 1e-9)
        << "one radius from the target";

    // Turning the camera by angles does not move it.
    const qor::ICamera::TPosition before = camera->GetPosition();
    EXPECT_EQ(camera->SetCameraOrientation(std::make_tuple(30.0, 20.0, 0.0)), 0);
    EXPECT_EQ(camera->GetPosition(), before);

    // The camera's own angles turn the relative-to-target pose but keep its position.
    qor::ICamera::TPosition centred, turned;
    qor::ICamera::TOrientation centredQ, turnedQ;
    // Both relative forms get the same target, angles and offset, so a difference between their
    // results can come only from the camera's own angles of 20 in the first member.
    const qor::ICamera::TAngles targetAngles(10.0, 0.0, 0.0);
    const qor::ICamera::TOffset offset(0.0, 45.0, 1000.0);
    camera->GeneratePositionAndOrientationRelativeToCenteredTarget(target, targetAngles, offset, centred, centredQ);
    camera->GeneratePositionAndOrientationRelativeToTarget(target, targetAngles, offset, std::make_tuple(20.0, 0.0, 0.0),
                                                           turned, turnedQ);
    EXPECT_EQ(turned, centred);
    EXPECT_NE(turnedQ, centredQ);
    EXPECT_EQ(camera->SetCameraRelativeToTarget(target, targetAngles, offset, std::make_tuple(20.0, 0.0, 0.0)), 0);
    EXPECT_EQ(camera->GetPosition(), turned);
    EXPECT_EQ(camera->SetCameraRelativeToCenteredTarget(target, targetAngles, offset), 0);
    EXPECT_EQ(camera->GetPosition(), centred);
    EXPECT_EQ(camera->SetCameraTargetCentered(target, offset), 0);
}

// Each generating form answers what the engine camera computes for the point read as (longitude,
// latitude, altitude), and its setting twin leaves the camera in that very pose.
TEST_F(SceneTest, PlacementsAnswerAndApplyWhatTheEngineCameraComputes)
{
    using Pose = std::pair<qor::ICamera::TPosition, qor::ICamera::TOrientation>;
    // CCoordinates takes latitude first, while the reference below is filled by field name. The
    // two angles differ, so a swap of latitude and longitude would give another pose.
    const qorImpl::CCoordinates point(48.25, 11.5, 1200.0);
    Cartographic c;
    c.longitude = 11.5;
    c.latitude = 48.25;
    c.altitude = 1200.0;
    // The numbers are non-zero and distinct, with mixed signs, so a swapped, dropped or negated
    // argument changes the result.
    const qor::ICamera::TAngles target(15.0, -5.0, 2.0), own(20.0, 10.0, -3.0);
    const qor::ICamera::TOffset offset(30.0, 40.0, 2500.0);
    // The same offset as the tuple above, spelled out as longitude, latitude and radius.
    Spherical s;
    s.longitude = 30.0;
    s.latitude = 40.0;
    s.radius = 2500.0;
    const pz::Vec3<double> targetV(15.0, -5.0, 2.0), ownV(20.0, 10.0, -3.0);
    // Runs one reference computation on a fresh engine camera, so no case depends on the state
    // left by an earlier one, and repacks the vector and quaternion as the API's tuples for
    // comparison.
    auto engine = [](const std::function<void(Camera&, pz::Vec3<double>&, pz::Quat<double>&)>& generate) {
        Camera reference;
        pz::Vec3<double> p(0.0, 0.0, 0.0);
        pz::Quat<double> q(0.0, 0.0, 0.0, 1.0);
        generate(reference, p, q);
        return Pose(std::make_tuple(p.x, p.y, p.z), std::make_tuple(q.x, q.y, q.z, q.w));
    };
    CCamera* camera = MakeCamera();
    // One placement form in three versions: the API call that only answers a pose, the API call
    // that applies it, and the engine call both are measured against. The set member is empty for
    // a form tested without a setting twin.
    const struct Case {
        const char* name;
        std::function<int(CCamera&, Pose&)> generate;
        std::function<int(CCamera&)> set;
        std::function<void(Camera&, pz::Vec3<double>&, pz::Quat<double>&)> reference;
    } cases[] = {
        {"straight down", [&](CCamera& a, Pose& o) { return a.GeneratePositionAndOrientation(point, o.first, o.second); },
         [&](CCamera& a) { return a.SetCameraPosition(point); },
         [&](Camera& e, pz::Vec3<double>& p, pz::Quat<double>& q) { e.GeneratePositionAndOrientation(c, p, q); }},
        {"turned by angles",
         [&](CCamera& a, Pose& o) { return a.GeneratePositionAndOrientation(point, own, o.first, o.second); }, nullptr,
         [&](Camera& e, pz::Vec3<double>& p, pz::Quat<double>& q) { e.GeneratePositionAndOrientation(c, ownV, p, q); }},
        {"target centred",
         [&](CCamera& a, Pose& o) {
             return a.GeneratePositionAndOrientationTargetCentered(point, offset, o.first, o.second);
         },
         [&](CCamera& a) { return a.SetCameraTargetCentered(point, offset); },
         [&](Camera& e, pz::Vec3<double>& p, pz::Quat<double>& q) {
             e.GeneratePositionAndOrientationTargetCentered(c, s, p, q);
         }},
        {"relative to a centred target",
         [&](CCamera& a, Pose& o) {
             return a.GeneratePositionAndOrientationRelativeToCenteredTarget(point, target, offset, o.first, o.second);
         },
         [&](CCamera& a) { return a.SetCameraRelativeToCenteredTarget(point, target, offset); },
         [&](Camera& e, pz::Vec3<double>& p, pz::Quat<double>& q) {
             e.GeneratePositionAndOrientationRelativeToCenteredTarget(c, targetV, s, p, q);
         }},
        {"relative to a target",
         [&](CCamera& a, Pose& o) {
             return a.GeneratePositionAndOrientationRelativeToTarget(point, target, offset, own, o.first, o.second);
         },
         [&](CCamera& a) { return a.SetCameraRelativeToTarget(point, target, offset, own); },
         [&](Camera& e, pz::Vec3<double>& p, pz::Quat<double>& q) {
             e.GeneratePositionAndOrientationRelativeToTarget(c, targetV, s, ownV, p, q);
         }},
    };
    // One API camera serves all the cases; each setter replaces the pose left by the case before.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Pose expected = engine(k.reference);
        // Outputs start as junk: everything must come from the engine's result.
        Pose got(std::make_tuple(7.0, 7.0, 7.0), std::make_tuple(7.0, 7.0, 7.0, 7.0));
        EXPECT_EQ(k.generate(*camera, got), 0);
        // Exact equality, without a tolerance: the API form has to pass on the engine's result
        // unchanged.
        EXPECT_EQ(got, expected);
        // An empty std::function tests false here; calling it would throw.
        if (k.set) {
            EXPECT_EQ(k.set(*camera), 0);
            EXPECT_EQ(camera->GetPosition(), expected.first);
            EXPECT_EQ(camera->GetOrientation(), expected.second);
        }
    }

    // The angles at the camera's own place: its position stays, its orientation is the turned form's.
    ASSERT_EQ(camera->SetCameraPosition(point), 0);
    const qor::ICamera::TPosition before = camera->GetPosition();
    EXPECT_EQ(camera->SetCameraOrientation(own), 0);
    EXPECT_EQ(camera->GetPosition(), before);
    Pose turned;
    camera->GeneratePositionAndOrientation(point, own, turned.first, turned.second);
    const qor::ICamera::TOrientation q = camera->GetOrientation();
    // This orientation is reached in two steps, placing and then turning, so small rounding
    // differences are allowed. The signs must still agree: the negated quaternion, though the same
    // rotation, would fail.
    EXPECT_NEAR(std::get<0>(q), std::get<0>(turned.second), 1e-9);
    EXPECT_NEAR(std::get<1>(q), std::get<1>(turned.second), 1e-9);
    EXPECT_NEAR(std::get<2>(q), std::get<2>(turned.second), 1e-9);
    EXPECT_NEAR(std::get<3>(q), std::get<3>(turned.second), 1e-9);
}

TEST_F(SceneTest, ReleasesDeleteTheCoreCameraAndSceneAndLogAtInfo)
{
    std::vector<qortest::LogLine> lines;
    // The hook writes into the local vector, so it must be taken off the log before that vector
    // goes out of scope.
    pz::Platform::GetPlatformData()->m_pLog->SetLogHookInterface(new qortest::CaptureHook(&lines));
    const CScene::TProduced scene = CScene::Produce(true);
    ASSERT_EQ(scene.second, 0);
    // Both ids are read while the API objects are alive, because they are needed after the
    // releases for the core lookups and the expected log texts.
    const unsigned int sceneId = scene.first->GetId();
    const CCamera::TProduced camera = CCamera::Produce(*scene.first);
    ASSERT_EQ(camera.second, 0);
    const unsigned int cameraId = camera.first->GetId();
    // A weak pointer, so that the test itself does not keep the core scene alive and expired() can
    // tell whether the last owner is gone.
    pz::weak_ptr<::IScene> core = m_pController->GetScene(sceneId).first;
    ASSERT_FALSE(core.expired());
    // The core scene's custom data points back to its API object.
    EXPECT_EQ(core.lock()->GetCustomData(), scene.first);
    ASSERT_TRUE(core.lock()->GetCamera(cameraId).first);

    // The camera is released first; the other order would leave the core scene held by the camera.
    camera.first->Release();
    EXPECT_FALSE(core.lock()->GetCamera(cameraId).first);
    scene.first->Release();
    pz::Platform::GetPlatformData()->m_pLog->ResetLogHookInterface();
    // Gone from the core, the scene manager's list included.
    EXPECT_EQ(m_pController->GetScene(sceneId).second, -1);
    EXPECT_TRUE(core.expired());

    const std::string expected[] = {"Create scene " + std::to_string(sceneId), "Create camera " + std::to_string(cameraId),
                                    "Camera " + std::to_string(cameraId) + " deleted",
                                    "Scene " + std::to_string(sceneId) + " deleted"};
    for (const std::string& want : expected) {
        SCOPED_TRACE(want);
        int found = 0;
        for (const qortest::LogLine& line : lines) {
            const std::string text = qortest::LoggedMessage(line);
            // Accepts only lines with the SDK marker that end in the wanted text. Matching the end
            // keeps "Create camera 1" from matching "Create camera 11", and the size test comes
            // first because the subtraction below would wrap for a shorter line.
            if (text.find("<SDK>") == std::string::npos || text.size() < want.size() ||
                text.compare(text.size() - want.size(), want.size(), want) != 0)
                continue;
            ++found;
            EXPECT_EQ(line.level, pz::Log::eInfo);
        }
        // Exactly one, so both a missing and a repeated message fail.
        EXPECT_EQ(found, 1);
    }
}

// A camera outliving its scene keeps the core scene: were the id given to a new scene, the
// camera's release would delete that scene's camera of the same id.
TEST_F(SceneTest, AReleasedSceneStaysWhileAnApiCameraOfItLives)
{
    const CScene::TProduced scene = CScene::Produce(false);
    ASSERT_EQ(scene.second, 0);
    const unsigned int sceneId = scene.first->GetId();
    const CCamera::TProduced camera = CCamera::Produce(*scene.first);
    ASSERT_EQ(camera.second, 0);
    const unsigned int cameraId = camera.first->GetId();
    scene.first->Release();
    // Looked up after the scene's release to show that it is still registered. Holding the result
    // also allows the camera lookup below, whatever the camera's release does to the scene.
    const pz::shared_ptr<::IScene> core = m_pController->GetScene(sceneId).first;
    ASSERT_TRUE(core);
    // The link back to the API scene is cleared on release, so the surviving core scene does not
    // point to an object that is gone.
    EXPECT_EQ(core->GetCustomData(), nullptr);
    camera.first->Release();
    EXPECT_FALSE(core->GetCamera(cameraId).first);
}

TEST_F(SceneTest, ProductionWithoutACoreOrAScene)
{
    // A scene whose core scene was never made: -11 from the camera and the object.
    CScene never;
    DataList none;
    EXPECT_EQ(CCamera::Produce(never), CCamera::TProduced(nullptr, -11));
    EXPECT_EQ(qorImpl::CMapSceneObject::Produce(none, never).second, -11);
    EXPECT_EQ(never.CreateObject(none), (std::pair<qor::IMapSceneObject*, int>(nullptr, -11)));

    // No rendering core at all: -14 from every production.
    DropRegistry();
    EXPECT_EQ(CScene::Produce(true), CScene::TProduced(nullptr, -14));
    // The fixture's scene was properly produced, so the -14 here comes from the dropped core and
    // not, like the -11 above, from the scene.
    EXPECT_EQ(CCamera::Produce(*m_pScene), CCamera::TProduced(nullptr, -14));
    EXPECT_EQ(qorImpl::CMapSceneObject::Produce(none, *m_pScene).second, -14);
    EXPECT_EQ(CScene::GetDefaultScene(), nullptr);
    // A release now would leave the scene, and the core it holds, to the later tests.
    delete m_pScene;
    // Null makes TearDown skip its Release.
    m_pScene = nullptr;
}

TEST_F(SceneTest, TheDefaultSceneIsTheApiObjectOfTheCoresSceneOne)
{
    // The fixture's scene is the first in its core and so has id 1, the one the default scene
    // lookup answers with.
    ASSERT_EQ(m_pScene->GetId(), 1u);
    EXPECT_EQ(CScene::GetDefaultScene(), m_pScene);
    EXPECT_EQ(CScene::GetDefaultScene(), m_pScene) << "no second scene is made";
    EXPECT_EQ(m_pController->GetScenes().size(), 1u);
    // Released, it leaves the core: the next default scene is a new one with the globe.
    m_pScene->Release();
    // The fixture takes over the replacement, so TearDown releases this scene in place of the one
    // released above.
    m_pScene = CScene::GetDefaultScene();
    ASSERT_NE(m_pScene, nullptr);
    // The freed id 1 is given out again. This reuse is why a core scene has to stay while an API
    // camera still refers to it by id.
    EXPECT_EQ(m_pScene->GetId(), 1u);
    EXPECT_EQ(m_pController->GetScenes().size(), 1u);
    // Checks the link from the other side: the core's default scene names the new API object as
    // its own.
    EXPECT_EQ(m_pController->GetDefScene()->GetCustomData(), m_pScene);
}

} // namespace MapScene_test
} // namespace
