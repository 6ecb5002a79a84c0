// The scene's spatial queries over scripted objects and a real globe: list order decides the ray
// hit, ids 0 to n - 1 and the smaller id decide the nearest object, object -1 stands for the
// globe, and the debug axes of the other cameras are drawn in ascending id with their colours.
#include <Renderer/PackedPolygon.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSceneNew.h>
#include <Sphere/CSphere.h>
#include <support/GlobeRenderRecorder.h>
#include <support/PlatformFixture.h>
#include <support/SceneQueryObjects.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {
namespace CSceneNewQueries_test {

using Log = std::vector<std::string>;
using V3 = pz::Vec3<double>;

// Holds a scene on which Init has not been called, so it starts without a globe and object ids
// from 0 up are free for the scripted objects. A test that needs the real globe calls Init itself.
class SceneQueries : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        scene.reset(new CSceneNew(0));
    }
    void TearDown() override
    {
        // The scene goes before the base class takes the platform down, so its objects are still
        // freed with the platform up.
        scene.reset();
        qortest::PlatformTest::TearDown();
    }
    qortest::QueryObject* Add(long id, const V3& centre = V3(0, 0, 0))
    {
        return qortest::AddQueryObject(*scene, id, centre, log);
    }

    // Shared with the query objects, which write their calls into it; the order of the lines is
    // the order in which the scene asked them.
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::unique_ptr<CSceneNew> scene;
};

// A sentinel that no query may hand back.
IGraphicObject* Sentinel() { return reinterpret_cast<IGraphicObject*>(0x10); }

TEST_F(SceneQueries, IntersectionOfAnEmptySceneIsFalseWithANullObject)
{
    // Preset to a value no query produces, so the last check can show that a miss leaves the hit
    // point unwritten, while the object pointer is set to null.
    V3 hit(7, 8, 9);
    IGraphicObject* object = Sentinel();
    EXPECT_FALSE(scene->CalcIntersection(V3(3, 0, 0), V3(-3, 0, 0), hit, object, nullptr));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(hit, V3(7, 8, 9));
}

// The ray runs from x = 3 to x = -3. Object 4 is hit at x = -1, a distance of 4, and object 2 at x
// = 1, a distance of 2; object 4 still wins because it was inserted first. The ids 4, 2, 3 are out
// of order so that list order and id order differ.
TEST_F(SceneQueries, IntersectionAnswersTheFirstObjectInListOrderNotTheNearestHit)
{
    qortest::QueryObject* a = Add(4);
    qortest::QueryObject* b = Add(2);
    qortest::QueryObject* c = Add(3);
    a->hits = b->hits = c->hits = true;
    a->hitPoint = V3(-1, 0, 0); // farther from the origin of the ray than b's
    b->hitPoint = V3(1, 0, 0);
    V3 hit;
    IGraphicObject* object = nullptr;
    EXPECT_TRUE(scene->CalcIntersection(V3(3, 0, 0), V3(-3, 0, 0), hit, object, nullptr));
    EXPECT_EQ(object, a);
    EXPECT_EQ(hit, V3(-1, 0, 0));
    EXPECT_EQ(*log, (Log{"hit 4"})); // the objects after it are not asked

    // With the first object missing, the walk goes on to object 2 and stops there, so object 3 is
    // still not asked.
    a->hits = false;
    log->clear();
    EXPECT_TRUE(scene->CalcIntersection(V3(3, 0, 0), V3(-3, 0, 0), hit, object, nullptr));
    EXPECT_EQ(object, b);
    EXPECT_EQ(*log, (Log{"hit 4", "hit 2"}));

    b->hits = c->hits = false;
    log->clear();
    // The pointer starts non-null again, so the null below must have been written by the failing
    // query.
    object = Sentinel();
    EXPECT_FALSE(scene->CalcIntersection(V3(3, 0, 0), V3(-3, 0, 0), hit, object, nullptr));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(*log, (Log{"hit 4", "hit 2", "hit 3"}));
}

TEST_F(SceneQueries, NearestObjectIsNullForAnEmptyScene)
{
    EXPECT_EQ(scene->GetNearestSceneObject(V3(0, 0, 0)), nullptr);
}

// Three objects mean that ids 0, 1 and 2 are examined. Id 2 has no object and id 5 is out of
// range. From the origin the distances are 10 and 5, so object 1 wins; from x = 11 they are 1 and
// 6, so object 0 does.
TEST_F(SceneQueries, NearestObjectExaminesOnlyIdsBelowTheObjectCount)
{
    qortest::QueryObject* zero = Add(0, V3(10, 0, 0));
    qortest::QueryObject* one = Add(1, V3(5, 0, 0));
    Add(5, V3(0, 0, 0)); // at the point itself, but its id is not below the count of 3
    EXPECT_EQ(scene->GetNearestSceneObject(V3(0, 0, 0)), one);
    EXPECT_EQ(scene->GetNearestSceneObject(V3(11, 0, 0)), zero);
}

TEST_F(SceneQueries, NearestObjectSkipsMissingIdsAndAnswersNullWhenNoIdHasAnObject)
{
    // Two objects limit the search to ids 0 and 1, and neither exists, so the answer is null
    // although both objects lie at the point.
    Add(7, V3(0, 0, 0));
    Add(9, V3(0, 0, 0));
    EXPECT_EQ(scene->GetNearestSceneObject(V3(0, 0, 0)), nullptr);
    // The count is now 3 and id 1 comes into range. It wins from 100 away, since ids 7 and 9 are
    // still not examined.
    qortest::QueryObject* one = Add(1, V3(100, 0, 0)); // ids 0 and 2 have no object
    EXPECT_EQ(scene->GetNearestSceneObject(V3(0, 0, 0)), one);
}

// Objects 1 and 2 are both 3 away and object 0 is 9 away. Object 2 was inserted before object 1,
// so the answer follows from the id and not from the list order.
TEST_F(SceneQueries, NearestObjectOnEqualDistancesIsTheSmallerIdWhateverTheListOrder)
{
    Add(2, V3(0, 3, 0));
    qortest::QueryObject* one = Add(1, V3(0, -3, 0));
    Add(0, V3(0, 0, 9));
    EXPECT_EQ(scene->GetNearestSceneObject(V3(0, 0, 0)), one);
}

TEST_F(SceneQueries, ProjectionOfObjectMinusOneUsesObjectZeroInModeZeroAndIsTrueEvenWhenItFails)
{
    qortest::QueryObject* globe = Add(0);
    Add(3);
    globe->surfacePoint = V3(0.5, 0.25, 0.125);
    V3 out(9, 9, 9);
    EXPECT_TRUE(scene->ProjectLongLatToObjectSurface(nullptr, pz::Vec2<double>(10, 20), out, -1));
    EXPECT_EQ(out, V3(0.5, 0.25, 0.125));
    // The line ends with the mode and then the id of the object asked: -1 was turned into object
    // 0.
    EXPECT_EQ(*log, (Log{"project (10,20) mode 0 0"}));

    // The object now refuses, but the scene answers true all the same and the output keeps its 9s.
    // A caller cannot learn from the answer whether the point was written.
    globe->projects = false;
    out = V3(9, 9, 9);
    EXPECT_TRUE(scene->ProjectLongLatToObjectSurface(nullptr, pz::Vec2<double>(1, 2), out, -1));
    EXPECT_EQ(out, V3(9, 9, 9));

    log->clear();
    EXPECT_TRUE(scene->ProjectLongLatToObjectSurface(nullptr, pz::Vec2<double>(1, 2), out, 3));
    EXPECT_EQ(*log, (Log{"project (1,2) mode 0 3"}));
}

TEST_F(SceneQueries, ProjectionOntoAnUnknownObjectIsFalseAndLeavesTheOutputAlone)
{
    Add(0)->surfacePoint = V3(1, 1, 1);
    V3 out(9, 9, 9);
    EXPECT_FALSE(scene->ProjectLongLatToObjectSurface(nullptr, pz::Vec2<double>(10, 20), out, 4));
    EXPECT_EQ(out, V3(9, 9, 9));
    // Object 0 was not asked either: only -1 stands for the globe, and an unknown id does not fall
    // back to it.
    EXPECT_TRUE(log->empty());
}

// Seen from x = 3, a point p of the unit sphere faces the camera when 3 * p.x is greater than 1.
// That gives 3 for near, 1.8 for side and -3 for far, so side counts as visible although it is
// well off the axis.
TEST_F(SceneQueries, DepthTestIsTheGlobesFrontFacingTestAndFalseForOtherOrMissingObjects)
{
    scene->Init(); // the unit globe, id 0
    Add(1);
    pz::shared_ptr<ICamera> handle = scene->CreateCamera(1, V3(3, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
    // The cast leaves a null handle null, so the assertion below catches a camera that was not
    // created.
    Camera* camera = static_cast<Camera*>(handle.get());
    ASSERT_NE(camera, nullptr);
    V3 near(1, 0, 0), far(-1, 0, 0), side(0.6, 0.8, 0);
    EXPECT_TRUE(scene->GetDepthTest(camera, near, -1));
    EXPECT_TRUE(scene->GetDepthTest(camera, near, 0));
    EXPECT_TRUE(scene->GetDepthTest(camera, side, 0));
    EXPECT_FALSE(scene->GetDepthTest(camera, far, -1));
    EXPECT_FALSE(scene->GetDepthTest(camera, near, 1)); // not a globe
    EXPECT_FALSE(scene->GetDepthTest(camera, near, 2)); // no object
}

// Keeps the position-only lines drawn, with the colour set before each.
struct AxesRecorder : qortest::GlobeRenderRecorder {
    // Copies of what one call passed, so the test can examine the lines after the call has ended,
    // whatever becomes of the polygon's own arrays.
    struct Drawn {
        uint32 colour;
        std::vector<float> points;
        std::vector<uint16> indices;
        uint32 position, texture, colourAttribute, normal;
        int stride;
    };
    std::vector<Drawn> drawnLines;
    using qortest::GlobeRenderRecorder::DrawLines;
    // Overriding one DrawLines overload would hide the others of the base class; the using
    // declaration keeps them callable.
    void DrawLines(const renderer::IPackedPolygon& p) override
    {
        // Reads the vertices as tightly packed triples of floats, which holds only for a stride of
        // 12 bytes; the test checks that stride for each line.
        const float* f = static_cast<const float*>(p.vertices);
        drawnLines.push_back({colour.value, std::vector<float>(f, f + 3 * p.vertexCount),
                              std::vector<uint16>(p.indices, p.indices + p.indexCount), p.GetPositionAttribute(),
                              p.GetTexCoordAttribute() & 0xff, p.GetColorAttribute() & 0xff,
                              p.GetNormalAttribute() & 0xff, p.GetVertexSize()});
        log.push_back("DrawLines");
    }
};

TEST_F(SceneQueries, CamerasPositionsWithTheOnlyCameraPassedDrawNothingButClearFlag16)
{
    pz::shared_ptr<ICamera> only = scene->CreateCamera(1, V3(2, 0, 0), pz::Quat<float>(0, 0, 0, 1), u"c").first;
    AxesRecorder renderer;
    // Two flags are set and the log is then emptied, so the single ResetFlag(16) expected below
    // comes from the scene and shows that flag 2 is left alone.
    renderer.SetFlag(16 | 2);
    renderer.log.clear();
    scene->RenderCamerasPositions(&renderer, static_cast<Camera*>(only.get()));
    EXPECT_EQ(renderer.log, (Log{"ResetFlag(16)"}));
    EXPECT_TRUE(renderer.drawnLines.empty());
}

// The cameras are created as 3, 2, 1, so drawing 1 before 3 cannot come from creation order.
// Camera 2 is the one passed in and gets no lines, which leaves two cameras with three lines each.
TEST_F(SceneQueries, CamerasPositionsDrawEveryOtherCameraInAscendingIdWithItsThreeAxes)
{
    // A quarter turn about z: the camera's x axis is world y, its y axis world -x.
    const float s = std::sqrt(0.5f);
    scene->CreateCamera(3, V3(0, 0, 3), pz::Quat<float>(0, 0, s, s), u"three");
    pz::shared_ptr<ICamera> current =
        scene->CreateCamera(2, V3(9, 9, 9), pz::Quat<float>(0, 0, 0, 1), u"two").first;
    scene->CreateCamera(1, V3(1, 2, 3), pz::Quat<float>(0, 0, 0, 1), u"one");
    AxesRecorder renderer;
    scene->RenderCamerasPositions(&renderer, static_cast<Camera*>(current.get()));
    ASSERT_EQ(renderer.log, (Log{"ResetFlag(16)", "DrawLines", "DrawLines", "DrawLines", "DrawLines", "DrawLines",
                                 "DrawLines"}));
    // Indexed by axis in the order x, y, z; both cameras use the same three colours.
    const uint32 colours[3] = {0xff8080ff, 0xff40ff40, 0xffff4040};
    // Each line gets all four points, and each axis is drawn towards its negative side. For the
    // turned camera at (0, 0, 3), x is (0, 1, 0), so p - x is (0, -1, 3), and y is (-1, 0, 0), so
    // p - y is (1, 0, 3).
    const std::vector<std::vector<float>> points = {
        {1, 2, 3, 0, 2, 3, 1, 1, 3, 1, 2, 2},  // camera 1: p, p - x, p - y, p - z
        {0, 0, 3, 0, -1, 3, 1, 0, 3, 0, 0, 2}, // camera 3, turned
    };
    for (int camera = 0; camera < 2; ++camera) {
        for (int axis = 0; axis < 3; ++axis) {
            // Lines are stored camera by camera, so camera 3, at index 1, has its z axis at 1 * 3
            // + 2 = 5.
            const AxesRecorder::Drawn& d = renderer.drawnLines[size_t(camera * 3 + axis)];
            SCOPED_TRACE("camera " + std::to_string(camera) + " axis " + std::to_string(axis));
            EXPECT_EQ(d.colour, colours[axis]);
            // Index 0 is the camera's position and axis + 1 the end of that axis: the z line uses
            // points 0 and 3.
            EXPECT_EQ(d.indices, (std::vector<uint16>{0, uint16(axis + 1)}));
            ASSERT_EQ(d.points.size(), 12u);
            for (size_t i = 0; i < 12; ++i)
                EXPECT_NEAR(d.points[i], points[size_t(camera)][i], 1e-6) << i;
            // Three floats of position, nothing else.
            EXPECT_EQ(d.position & 0xff, 3u);
            EXPECT_EQ(d.texture | d.colourAttribute | d.normal, 0u);
            EXPECT_EQ(d.stride, 12);
        }
    }
}

} // namespace CSceneNewQueries_test
} // namespace
