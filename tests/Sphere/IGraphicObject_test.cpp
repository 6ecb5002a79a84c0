// The scene-object base: the neutral answers of an object without a feature, the globe answering
// its centre and radius through the base the scene and the camera views hold, scene-node state,
// the focus chain, and the basic object's construction and colour notice.
#include <Sphere/BasicObject.h>
#include <Sphere/CCamera.h>
#include <Sphere/CSphere.h>
#include <Sphere/IGraphicObject.h>
#include <Sphere/ISceneCore.h>
#include <Sphere/ISceneUpdateNotifier.h>
#include <Sphere/Layers/LayerCustomization.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {
namespace IGraphicObject_test {

// Objects here are built with null views, cameras and contexts, so the calls must answer without
// touching their arguments.
class IGraphicObjectTest : public qortest::PlatformTest {};

// A bare base object stands for one whose class overrides nothing. The pipeline steps (Update,
// UploadDataToGPU, EraseOldVisibleObjects) answer true so that processing goes on, while queries
// give a fixed "nothing" value.
TEST_F(IGraphicObjectTest, PlainObjectAnswersNeutrally)
{
    // A negative id is kept as given; the base neither rejects nor renumbers it.
    IGraphicObject object(-3);
    EXPECT_EQ(object.GetObjectId(), -3);
    EXPECT_EQ(object.GetSceneNotifier(), nullptr);
    // The scene goes on to the next object only while Update answers true.
    EXPECT_TRUE(object.Update(nullptr, nullptr, nullptr));
    EXPECT_TRUE(object.UploadDataToGPU(nullptr, nullptr));
    EXPECT_TRUE(object.EraseOldVisibleObjects(nullptr, nullptr));
    EXPECT_FALSE(object.RenderLateSubObjects(nullptr, nullptr, nullptr));
    // The neutral collision offset is the largest 32-bit int, not 0, so code that adds to it must
    // beware of overflow.
    EXPECT_EQ(object.GetCollisionOffset(nullptr, nullptr, nullptr), 2147483647);
    EXPECT_EQ(object.GetCurrentZoomLevel(nullptr), -1);
    // The neutral answer is -1 in both directions, altitude from zoom level and zoom level from
    // altitude. A caller has to test for it before using the number as a height or a level.
    EXPECT_EQ(object.GetAltitudeForZoomLevel(3.0f, true), -1.0);
    EXPECT_EQ(object.GetZoomLevelForAltitude(1000.0, true), -1.0f);
    EXPECT_EQ(object.GetCustomElementsMap(nullptr), nullptr);
    // The boundaries start at two different non-zero values, so a base that wrote zeros or swapped
    // them would be noticed.
    float lo = 7, hi = 9;
    object.GetZoomLevelBoundaries(lo, hi, true);
    EXPECT_EQ(lo, 7.0f);
    EXPECT_EQ(hi, 9.0f);
    float w2s = 2, s2w = 3;
    EXPECT_FALSE(object.GetWorldToScreenAndScreenToWorldFactors(w2s, s2w, nullptr));
    EXPECT_EQ(w2s, 2.0f);
}

// The calls go through an IGraphicObject pointer, so they only reach the globe's values if the
// virtual functions are really overridden in CSphere.
TEST_F(IGraphicObjectTest, GlobeAnswersThroughTheBase)
{
    // These coordinates and the radius 1.5 are exact in binary, which is why they can be compared
    // without a tolerance.
    pz::Vec3<double> centre(0.25, -1, 2);
    CSphere globe(4, nullptr, centre, 1.5);
    IGraphicObject* object = &globe;
    EXPECT_EQ(object->GetObjectId(), 4);
    EXPECT_EQ(object->GetCenter(), centre);
    EXPECT_EQ(object->GetRadius(), 1.5);
    // The centre is set through the base and read back through GetPosition on the globe itself. If
    // centre and position were two separate fields, the second would still hold the old value.
    pz::Vec3<double> moved(3, 4, 5);
    object->SetCenter(moved);
    EXPECT_EQ(globe.GetPosition(), moved) << "the centre is the scene-node position";
    // The conversion compiles only while CSphere publicly derives from INotifyCameraViewErased.
    // The call then shows that a null view is accepted.
    INotifyCameraViewErased* erased = &globe;
    erased->NotifyCameraViewErased(nullptr);
}

// The plain ISceneCore must report no hit even though the segment runs from outside straight to
// the origin.
TEST_F(IGraphicObjectTest, SceneCoreHitsNothingUntilTheSceneAnswers)
{
    ISceneCore core;
    // Both the hit point and the object pointer go in with real values. A caller may rely on them
    // staying unchanged when the answer is false, so the base must not clear them.
    pz::Vec3<double> hit(1, 2, 3);
    CSphere globe(0);
    IGraphicObject* object = &globe;
    EXPECT_FALSE(core.CalcIntersection(pz::Vec3<double>(0, 0, 3), pz::Vec3<double>(0, 0, 0), hit, object, nullptr));
    EXPECT_EQ(hit, pz::Vec3<double>(1, 2, 3));
    EXPECT_EQ(object, &globe);
    EXPECT_EQ(core.GetNearestSceneObject(pz::Vec3<double>(0, 0, 2)), nullptr);
    EXPECT_EQ(core.GetCurrentZoomLevel(true), -1);
}

// What objects and scenes without an own answer inherit: no zoom level, no labels, no surface
// point and no depth test, the outputs left as they were.
TEST_F(IGraphicObjectTest, SceneDefaultsAnswerNothingAndLeaveOutputsAlone)
{
    IFocusedObject focused;
    EXPECT_EQ(focused.GetCurrentZoomLevel(false), -1);
    ISceneCore core;
    core.UpdateLabels(nullptr, nullptr, nullptr);
    EXPECT_EQ(core.GetCurrentZoomLevel(false), -1);

    // The empty class can be instantiated only while ISceneUpdateNotifier has no pure virtual
    // function. Adding one would stop this test from compiling.
    class Notifier : public ISceneUpdateNotifier {
    } notifier;
    // The same vector serves both calls below, so it is checked after each one to show which call
    // changed it.
    pz::Vec3<double> out(1.5, -2, 3);
    EXPECT_FALSE(notifier.ProjectLongLatToObjectSurface(nullptr, pz::Vec2<double>(10, 20), out, -1));
    EXPECT_EQ(out, pz::Vec3<double>(1.5, -2, 3));
    EXPECT_FALSE(notifier.GetDepthTest(nullptr, out, 0));
    EXPECT_EQ(out, pz::Vec3<double>(1.5, -2, 3));
}

// A scene node with only the operations ISceneNode leaves open, all of them inert.
class BareNode : public ISceneNode {
public:
    // Answers true but stores nothing, so the position stays as it was constructed.
    bool SetPosition(const pz::Vec3<double>&) override { return true; }
    const pz::Vec3<double>& GetPosition() const override { return m_position; }
    bool SetOrientation(const pz::Quat<double>&) override { return true; }
    // Declaring this override hides the base overload that takes a double. The using declaration
    // after it brings that overload back, and the orientation cases below need it.
    const pz::Quat<double>& GetOrientation() const override { return m_orientation; }
    using ISceneNode::GetOrientation;
    void SetScale(double) override {}
    double GetScale() const override { return 1.0; }
    void SetCustomData(void*) override {}
    void* GetCustomData() const override { return nullptr; }

private:
    // The getters return references, so the values have to live in the node and not in a
    // temporary.
    pz::Vec3<double> m_position;
    pz::Quat<double> m_orientation;
};

// Compares each component exactly. Two quaternions of opposite sign describe the same rotation but
// count as different here, and a NaN component never matches, so a NaN leaking into a result fails
// the check.
bool SameQuat(const pz::Quat<double>& a, const pz::Quat<double>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Each case is a closure that runs only in the loop at the end, in table order. They capture by
// reference and share the same node, object and output variables, so a call that wrote to an
// output would show in its own comparison.
TEST_F(IGraphicObjectTest, NeutralDefaultsOfNodesAndObjects)
{
    BareNode node;
    IGraphicObject object(5);
    const pz::Quat<double> identity(0, 0, 0, 1);
    // The outputs start with recognisable values because the cases check that they survive the
    // call, not just what the call returns.
    pz::Vec3<double> outPos(1, 2, 3), boxLo(4, 5, 6), boxHi(7, 8, 9);
    pz::Quat<double> outRot(0.5, 0.5, 0.5, 0.5);
    // The smallest customization that can be built: no data provider and an empty type. It exists
    // only so that CreateCustomElement gets a valid reference, and the answer must still be -1.
    struct NoCustomization : ILayerCustomization {
        pz::shared_ptr<dp::CDataProvider> GetDataProvider() const override { return pz::shared_ptr<dp::CDataProvider>(); }
        pz::StringA GetType() const override { return pz::StringA(); }
        int GetDataType() const override { return 2; }
    } custom;
    struct Case {
        const char* name;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"node colour", [&] { return node.GetColor() == pz::Vec4<double>(0, 0, 0, 0); }},
        {"node orientation at 0", [&] { return SameQuat(node.GetOrientation(0.0), identity); }},
        {"node orientation at -725.5", [&] { return SameQuat(node.GetOrientation(-725.5), identity); }},
        {"node orientation at NaN",
         [&] { return SameQuat(node.GetOrientation(std::numeric_limits<double>::quiet_NaN()), identity); }},
        {"object orientation at 90", [&] { return SameQuat(object.GetOrientation(90.0), identity); }},
        {"next frame keeps the outputs",
         [&] {
             // The call stands first in the && chain, so the outputs are compared after it has
             // run. It answers true and yet leaves them alone: a caller must fill in the current
             // position and orientation beforehand.
             return object.GetNextFramePositionAndOrientation(nullptr, outPos, outRot) &&
                    outPos == pz::Vec3<double>(1, 2, 3) && SameQuat(outRot, pz::Quat<double>(0.5, 0.5, 0.5, 0.5));
         }},
        {"collision offset", [&] { return object.GetCollisionOffset(nullptr, nullptr, nullptr) == 2147483647; }},
        {"zoom level", [&] { return object.GetCurrentZoomLevel(nullptr) == -1; }},
        {"altitude for zoom level", [&] { return object.GetAltitudeForZoomLevel(4.0f, false) == -1.0; }},
        {"custom element", [&] { return object.CreateCustomElement(custom, nullptr, 3) == -1; }},
        {"visible in all views", [&] {
             // The base ignores the setter: after asking for false the getter still says true. A
             // class that needs the switch has to override both.
             object.SetObjectAutomaticallyVisibleInAllViews(false);
             return object.IsObjectAutomaticallyVisibleInAllViews();
         }},
        {"position on the sphere", [&] { return object.GetPositionOnSphere(nullptr) == pz::Vec3<double>(0, 0, 0); }},
        {"selected", [&] { return !object.IsSelected(pz::Envelope<int>(-100, -100, 100, 100, true), nullptr); }},
        {"box", [&] {
             // Without a box the answer is false and neither corner is written, so the corners
             // mean nothing unless the result is checked.
             return !object.GetBBox(boxLo, boxHi) && boxLo == pz::Vec3<double>(4, 5, 6) && boxHi == pz::Vec3<double>(7, 8, 9);
         }},
        {"no name", [&] { return object.GetName().IsEmpty(); }},
        {"main pass", [&] { return !object.IsRenderLate(); }},
    };
    // The closures yield only a bool, so the name is what identifies a failing case.
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds()) << c.name;
}

// Both constructors must leave the same defaults; only position and orientation differ between the
// two nodes.
TEST_F(IGraphicObjectTest, SceneNodeDefaultsAndAutoScaleFunction)
{
    SceneNode plain;
    SceneNode placed(pz::Vec3<double>(1, -2, 3), pz::Quat<double>(0, 1, 0, 0));
    for (SceneNode* node : {&plain, &placed}) {
        EXPECT_EQ(node->GetScale(), 1.0);
        // SceneNode starts with all ones, unlike the ISceneNode default of all zeros seen with
        // BareNode above.
        EXPECT_EQ(node->GetColor(), pz::Vec4<double>(1, 1, 1, 1));
        EXPECT_EQ(node->GetCustomData(), nullptr);
        EXPECT_EQ(node->GetFocusObject(), nullptr);
        // obj_ref tells whether a function is stored at all; it has to be tested before the
        // function is called.
        EXPECT_FALSE(node->GetAutoScaleFunction().obj_ref());
    }
    EXPECT_EQ(plain.GetPosition(), pz::Vec3<double>(0, 0, 0));
    EXPECT_TRUE(SameQuat(plain.GetOrientation(), pz::Quat<double>(0, 0, 0, 1)));
    EXPECT_EQ(placed.GetPosition(), pz::Vec3<double>(1, -2, 3));
    EXPECT_TRUE(SameQuat(placed.GetOrientation(), pz::Quat<double>(0, 1, 0, 0)));

    using Fn = ISceneNode::TAutoScaleFunction;
    // With z = 1 the second function gives 3 + 1 = 4 and the first gives 2, so the result shows
    // which one is kept.
    const pz::Vec3<double> at(0, 0, 1);
    EXPECT_TRUE(plain.RegisterAutoScaleFunction(Fn([](const ICamera*, const IView*, const pz::Vec3<double>&) { return 2.0; })));
    EXPECT_TRUE(plain.RegisterAutoScaleFunction(Fn([](const ICamera*, const IView*, const pz::Vec3<double>& p) { return 3.0 + p.z; })));
    // Asserted, not merely expected, because the next step calls the function.
    ASSERT_TRUE(plain.GetAutoScaleFunction().obj_ref());
    EXPECT_EQ(plain.GetAutoScaleFunction()(nullptr, nullptr, at), 4.0) << "the second replaced the first";
    EXPECT_TRUE(plain.ResetRegisteredFunctions());
    EXPECT_FALSE(plain.GetAutoScaleFunction().obj_ref());
}

TEST_F(IGraphicObjectTest, FocusChainEndsAtTheGlobeAndRefusesCycles)
{
    CSphere globe(0);
    SceneNode a, b;
    // With no focus set, the walk ends where it began: the deepest focus object is the node
    // itself, and there is no globe.
    EXPECT_EQ(a.GetSphere(), nullptr);
    EXPECT_EQ(a.GetFocusObjectDepth(), &a);
    a.SetFocusObject(&b);
    EXPECT_EQ(a.GetFocusObjectDepth(), &b);
    EXPECT_EQ(a.GetSphere(), nullptr) << "a chain ending at a node that is no globe";
    b.SetFocusObject(&globe);
    // Setting the same focus again is accepted. The walk from a now passes b and ends at the
    // globe.
    a.SetFocusObject(&b);
    EXPECT_EQ(a.GetSphere(), &globe);
    EXPECT_EQ(a.GetFocusObjectDepth(), &globe);

    std::unique_ptr<Camera> camera(new Camera());
    camera->SetFocusObject(&globe);
    EXPECT_EQ(camera->GetSphere(), &globe);

    // Each would close the chain onto itself; the old focus stays. (Asserted: a cycle would hang
    // the walks below.)
    globe.SetFocusObject(&globe);
    ASSERT_EQ(globe.GetFocusObject(), nullptr);
    // Here the loop would have three links: globe to a, a to b, b back to globe. The check
    // therefore has to follow the whole chain and not only compare the new focus with the node
    // itself.
    globe.SetFocusObject(&a);
    ASSERT_EQ(globe.GetFocusObject(), nullptr);
    EXPECT_EQ(a.GetSphere(), &globe);
    // A refused focus must not clear the old one: b still points at the globe.
    b.SetFocusObject(&a);
    ASSERT_EQ(b.GetFocusObject(), &globe);

    // A camera reached through its other scene-node part is still the camera.
    SceneNode c;
    // The camera has two scene-node bases, and casting to either may give a different address.
    // Comparing plain pointers could miss that c leads back to the camera, so both routes are
    // tried, first through ICamera and then through SceneNode.
    c.SetFocusObject(static_cast<ICamera*>(camera.get()));
    camera->SetFocusObject(&c);
    ASSERT_EQ(camera->GetFocusObject(), &globe);
    EXPECT_EQ(camera->GetSphere(), &globe);
    c.SetFocusObject(static_cast<SceneNode*>(camera.get()));
    camera->SetFocusObject(&c);
    EXPECT_EQ(camera->GetFocusObject(), &globe);
}

// Records what the scene is told about its objects.
class ObjectNotices : public ISceneUpdateNotifier {
public:
    void NotifyObjectHasChanged(IGraphicObject* object) override
    {
        ++count;
        last = object;
    }
    int count = 0;
    // Only remembers the pointer for comparison; it does not own the object.
    IGraphicObject* last = nullptr;
};

TEST_F(IGraphicObjectTest, BasicObjectConstructionAndColourNotice)
{
    // The flags are not public, so a derived class exposes them to the test.
    class Probe : public BasicObject {
    public:
        Probe() : BasicObject(9) {}
        unsigned char Flags() const { return m_nFlags; }
    } object;
    EXPECT_EQ(object.GetObjectId(), 9);
    EXPECT_EQ(object.GetScale(), 7.848061528802386e-7);
    EXPECT_EQ(object.Flags(), 0x02) << "only bit 1, visible in all views";
    EXPECT_TRUE(SameQuat(object.GetOrientation(), pz::Quat<double>(0, 0, 0, 1)));
    EXPECT_TRUE(SameQuat(object.GetLocalOrientation(), pz::Quat<double>(0, 0, 0, 1)));
    // A freshly built object asks to be initialised before anything else has happened to it.
    EXPECT_TRUE(object.NeedsReinit());

    // Outside a scene the colour is kept and nobody is told.
    const pz::Vec4<double> base(0.25, 0.5, 0.75, 1.0);
    object.SetColor(base);
    EXPECT_EQ(object.GetColor(), base);

    ObjectNotices scene;
    object.SetSceneNotifier(&scene);
    object.SetColor(base);
    EXPECT_EQ(scene.count, 0) << "the stored colour";
    // Each component is changed alone, by the smallest possible step upwards: nextafter moves
    // towards 2.0, which lies above all four values. A comparison with a tolerance, or one that
    // skipped alpha, would give no notice and fail.
    for (int component = 0; component < 4; ++component) {
        pz::Vec4<double> changed = base;
        (&changed.x)[component] = std::nextafter((&base.x)[component], 2.0);
        // Going back to the base colour at the end of the previous round is itself a change and
        // sends a notice, so the count starts afresh.
        scene.count = 0;
        object.SetColor(changed);
        EXPECT_EQ(scene.count, 1) << component;
        EXPECT_EQ(scene.last, &object) << component;
        EXPECT_EQ(object.GetColor(), changed) << component;
        // The new colour is already stored, so the count stays at 1.
        object.SetColor(changed);
        EXPECT_EQ(scene.count, 1) << component << " again";
        object.SetColor(base);
    }
}

TEST_F(IGraphicObjectTest, FreeObjectKeepsTheOrientationAsGiven)
{
    FreeObject object(3);
    ASSERT_TRUE(object.SetPosition(pz::Vec3<double>(0, 1, 0)));
    // The quaternion has unit length, 0.36 + 0.64 = 1, and the object sits away from the origin.
    // The exact comparison shows that the position is not mixed into the orientation.
    const pz::Quat<double> q(0, 0, 0.6, 0.8);
    EXPECT_TRUE(object.SetOrientation(q));
    EXPECT_TRUE(SameQuat(object.GetOrientation(), q));
    EXPECT_TRUE(SameQuat(object.GetLocalOrientation(), pz::Quat<double>(0, 0, 0, 1))) << "nothing more is kept";
    EXPECT_EQ(object.GetScale(), 7.848061528802386e-7);
}

// Degrees become integers at 3200000 units per degree, so half a unit is 0.5 / 3200000 degrees.
TEST_F(IGraphicObjectTest, CallbackPointRoundsHalfAwayFromZero)
{
    CCallbackVisibilePoint point;
    // This comes to -0.5 units and must give -1. Rounding by floor(x + 0.5) would give 0.
    point.SetPosition(-0.5 / 3200000.0, 0);
    EXPECT_EQ(point.GetPosition(), pz::Vec2<int>(-1, 0)) << "without a callback";

    int calls = 0;
    point.SetCallback(pz::function<void>([&calls]() { ++calls; }));
    struct Case {
        double lon, lat;
        int x, y;
    };
    // At the limits, -180 x 3200000 = -576000000 still fits. 1000 degrees would be 3200000000,
    // beyond a 32-bit int, so the result is held at the largest or smallest int instead of
    // wrapping round.
    const Case cases[] = {
        {0.5 / 3200000.0, -0.5 / 3200000.0, 1, -1},
        {1.49 / 3200000.0, -1.49 / 3200000.0, 1, -1},
        {-180.0, 90.0, -576000000, 288000000},
        {1000.0, -1000.0, 2147483647, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        point.SetPosition(c.lon, c.lat);
        EXPECT_EQ(point.GetPosition(), pz::Vec2<int>(c.x, c.y)) << c.lon;
    }
    // One call for each SetPosition since the callback was set. The first two cases both round to
    // (1, -1), so the callback also runs when the stored point does not change.
    EXPECT_EQ(calls, 4);
}

} // namespace IGraphicObject_test
} // namespace
