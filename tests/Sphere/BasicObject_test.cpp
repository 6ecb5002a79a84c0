// The basic scene object's geometry against a camera view: its screen rectangle (also behind the
// camera and across the camera's plane), the selection test with its depth rule and closed edges,
// the orientation in the local earth frame, and the scale with its view updates.
#include <Sphere/BasicObject.h>
#include <Sphere/IView.h>
#include <support/CameraViewFixture.h>
#include <support/NeutralView.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace {
namespace BasicObject_test {

const double kPi = 3.14159265358979323846;

// A basic object whose bounding box is a fixed world box, with its flags and views reachable.
class BoxObject : public BasicObject {
public:
    BoxObject(const pz::Vec3<double>& lo, const pz::Vec3<double>& hi) : BasicObject(7), m_lo(lo), m_hi(hi) {}
    bool GetBBoxCorners(pz::Vec3<double>* lower, pz::Vec3<double>* upper, C3DCameraView*) const override
    {
        for (int i = 0; i < 4; ++i) {
            const double x = (i & 1) ? m_hi.x : m_lo.x, y = (i & 2) ? m_hi.y : m_lo.y;
            if (lower)
                lower[i] = pz::Vec3<double>(x, y, m_lo.z);
            if (upper)
                upper[i] = pz::Vec3<double>(x, y, m_hi.z);
        }
        return true;
    }
    unsigned char& Flags() { return m_nFlags; }
    void AddView(C3DCameraView* view) { m_renderersByView[view] = nullptr; }

private:
    pz::Vec3<double> m_lo, m_hi;
};

class ForceUpdateCounter : public qortest::NeutralView {
public:
    void SetCullerUpdate() override {}
    void SetForceUpdateFlag() override { ++updates; }
    int updates = 0;
};

// A box of half-size h around p.
BoxObject BoxAround(const pz::Vec3<double>& p, double h)
{
    return BoxObject(p - pz::Vec3<double>(h, h, h), p + pz::Vec3<double>(h, h, h));
}

// The camera stands at (1.5, 0, 0), looking down at (1, 0, 0) on the globe, north up.
class BasicObjectTest : public qortest::CameraViewTest {
protected:
    void SetUp() override
    {
        qortest::CameraViewTest::SetUp();
        PoseRadii(0, 0, 0.5, 0, 0);
    }
};

TEST_F(BasicObjectTest, ScreenRectIsTheBoxAsProjected)
{
    // The box around the point under the camera, half-size 0.01 at 0.5 radii: about 30 pixels
    // either side of the view's centre, deeper corners nearer the centre.
    BoxObject box = BoxAround(pz::Vec3<double>(1, 0, 0), 0.01);
    pz::Envelope<int> rect;
    ASSERT_TRUE(box.GetScreenRect(rect, m_view.get()));
    // Symmetric about the centre up to the truncation of each bound.
    EXPECT_NEAR(rect.left + rect.right, 1280, 1);
    EXPECT_NEAR(rect.top + rect.bottom, 720, 1);
    EXPECT_GT(rect.right - rect.left, 20);
    EXPECT_LT(rect.right - rect.left, 80);
    // Each bound is the extreme corner truncated toward zero.
    const pz::Vec2<double> nearCorner = m_view->TransformToScreen(pz::Vec3<double>(1.01, 0.01, 0.01), nullptr);
    EXPECT_EQ(rect.right, int(nearCorner.x));
}

TEST_F(BasicObjectTest, ScreenRectIsGivenAlsoBehindTheCameraAndAcrossItsPlane)
{
    // Wholly behind: the corners as projected, still a rectangle.
    BoxObject behind = BoxAround(pz::Vec3<double>(2.5, 0.2, 0.1), 0.05);
    pz::Envelope<int> rect;
    ASSERT_TRUE(behind.GetScreenRect(rect, m_view.get()));
    EXPECT_LE(rect.left, rect.right);
    EXPECT_LE(rect.top, rect.bottom);
    EXPECT_NE(rect.left, INT_MAX);

    // Corners in the camera's own plane project without bound: the rectangle saturates at the int
    // range instead of converting an out-of-range double.
    BoxObject across(pz::Vec3<double>(1.5, -0.1, -0.1), pz::Vec3<double>(1.6, 0.1, 0.1));
    ASSERT_TRUE(across.GetScreenRect(rect, m_view.get()));
    EXPECT_EQ(rect.left, INT_MIN);
    EXPECT_EQ(rect.right, INT_MAX);
    EXPECT_EQ(rect.top, INT_MIN);
    EXPECT_EQ(rect.bottom, INT_MAX);
}

TEST_F(BasicObjectTest, SelectionMeetsTheAreaWithClosedEdges)
{
    BoxObject box = BoxAround(pz::Vec3<double>(1, 0, 0), 0.01);
    pz::Envelope<int> r;
    ASSERT_TRUE(box.GetScreenRect(r, m_view.get()));
    struct Case {
        const char* name;
        pz::Envelope<int> area;
        bool selected;
    };
    const Case cases[] = {
        {"the rectangle itself", r, true},
        {"inside it", {r.left + 5, r.top + 5, r.right - 5, r.bottom - 5, false}, true},
        {"around it", {0, 0, 1280, 720, false}, true},
        {"touching its right edge", {r.right, r.top, r.right + 50, r.bottom, false}, true},
        {"one pixel right of it", {r.right + 1, r.top, r.right + 50, r.bottom, false}, false},
        {"touching its left edge", {r.left - 50, r.top, r.left, r.bottom, false}, true},
        {"one pixel left of it", {r.left - 50, r.top, r.left - 1, r.bottom, false}, false},
        {"touching its top edge", {r.left, r.top - 50, r.right, r.top, false}, true},
        {"one pixel above it", {r.left, r.top - 50, r.right, r.top - 1, false}, false},
        {"touching its bottom edge", {r.left, r.bottom, r.right, r.bottom + 50, false}, true},
        {"one pixel below it", {r.left, r.bottom + 1, r.right, r.bottom + 50, false}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(box.IsSelected(c.area, m_view.get()), c.selected) << c.name;
}

TEST_F(BasicObjectTest, CornerOutsideTheDepthRangeIsNeverSelected)
{
    const pz::Envelope<int> everywhere(INT_MIN, INT_MIN, INT_MAX, INT_MAX, false);
    const double far = m_view->GetFrustum()->GetFarDistance();
    struct Case {
        const char* name;
        pz::Vec3<double> lo, hi;
        bool selected;
    };
    const Case cases[] = {
        {"in front", {0.99, -0.01, -0.01}, {1.01, 0.01, 0.01}, true},
        {"one corner behind the camera", {1.0, -0.01, -0.01}, {1.6, 0.01, 0.01}, false},
        {"wholly behind the camera", {2.0, -0.01, -0.01}, {2.1, 0.01, 0.01}, false},
        {"beyond the far plane", {1.5 - far * 2, -0.01, -0.01}, {1.5 - far * 1.5, 0.01, 0.01}, false},
    };
    for (const Case& c : cases) {
        BoxObject box(c.lo, c.hi);
        EXPECT_EQ(box.IsSelected(everywhere, m_view.get()), c.selected) << c.name;
    }
}

TEST_F(BasicObjectTest, ScaleIsInUnitsOfFiveMetresAndUpdatesEachViewsSceneView)
{
    ForceUpdateCounter firstParent, secondParent;
    BoxObject object = BoxAround(pz::Vec3<double>(1, 0, 0), 0.01);
    C3DCameraView second(m_camera);
    C3DCameraView orphan(m_camera);
    m_view->SetParentView(&firstParent);
    second.SetParentView(&secondParent);
    object.AddView(m_view.get());
    object.AddView(&second);
    object.AddView(&orphan);

    object.SetScale(1);
    EXPECT_EQ(object.GetScale(), 7.848061528802386e-07);
    EXPECT_EQ(firstParent.updates, 1);
    EXPECT_EQ(secondParent.updates, 1);
    object.SetScale(4);
    EXPECT_DOUBLE_EQ(object.GetScale(), 4 * 5 / 6371000.0);
    EXPECT_EQ(firstParent.updates, 2);
    m_view->SetParentView(nullptr);
}

bool SameQuat(const pz::Quat<double>& a, const pz::Quat<double>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

void ExpectAxisNear(const pz::Vec3<double>& got, const pz::Vec3<double>& want, const std::string& what)
{
    EXPECT_NEAR(got.x, want.x, 1e-12) << what;
    EXPECT_NEAR(got.y, want.y, 1e-12) << what;
    EXPECT_NEAR(got.z, want.z, 1e-12) << what;
}

// The local frame's y axis is the zenith and its -z axis (where a model points) north; a heading
// turns -z clockwise seen from above: 90 degrees points it east.
TEST(BasicObjectOrientation, HeadingTurnsTheLocalFrameClockwiseAboutItsDownAxis)
{
    BasicObject object(1);
    ASSERT_TRUE(object.SetPosition(pz::Vec3<double>(1, 0, 0)));
    const pz::Quat<double> frame = object.GetOrientation(0.0);
    ExpectAxisNear(frame.yAxis(), {1, 0, 0}, "zenith");
    ExpectAxisNear(-frame.zAxis(), {0, 0, 1}, "north");
    const pz::Quat<double> east = object.GetOrientation(90.0);
    ExpectAxisNear(-east.zAxis(), {0, 1, 0}, "heading 90 points east");
    // A quarter turn about the frame's -y axis: x goes to the frame's z, z to its -x, y stays.
    ExpectAxisNear(east.xAxis(), frame.zAxis(), "x");
    ExpectAxisNear(east.yAxis(), frame.yAxis(), "y");
    ExpectAxisNear(east.zAxis(), -frame.xAxis(), "z");
    EXPECT_TRUE(SameQuat(object.GetOrientation(), pz::Quat<double>(0, 0, 0, 1))) << "nothing is stored";
}

TEST(BasicObjectOrientation, SetOrientationIsRelativeToTheLocalFrameWherever)
{
    struct Place {
        double lonDeg, latDeg;
    };
    const Place places[] = {{0, 0}, {90, 45}, {-120, -30}, {200, 80}};
    for (const Place& at : places) {
        const std::string name = std::to_string(at.lonDeg) + ", " + std::to_string(at.latDeg);
        const double lon = at.lonDeg * kPi / 180, lat = at.latDeg * kPi / 180;
        const pz::Vec3<double> zenith(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat));
        const pz::Vec3<double> north(-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat));
        const pz::Vec3<double> east(-std::sin(lon), std::cos(lon), 0);

        class Probe : public BasicObject {
        public:
            Probe() : BasicObject(2) {}
            unsigned char& Flags() { return m_nFlags; }
        } object;
        ASSERT_TRUE(object.SetPosition(zenith * 1.0001));
        object.Flags() |= BasicObject::eFlagReapplyOrientation;
        ASSERT_TRUE(object.SetOrientation(pz::Quat<double>(0, 0, 0, 1)));
        ExpectAxisNear(object.GetOrientation().yAxis(), zenith, name + " zenith");
        ExpectAxisNear(-object.GetOrientation().zAxis(), north, name + " north");
        EXPECT_EQ(object.Flags() & BasicObject::eFlagReapplyOrientation, 0) << name;

        // A local heading turn is the same as asking for the heading.
        pz::Quat<double> turn;
        turn.FromAxisAngle(kPi / 2, pz::Vec3<double>(0, -1, 0));
        ASSERT_TRUE(object.SetOrientation(turn));
        EXPECT_TRUE(SameQuat(object.GetLocalOrientation(), turn)) << name;
        ExpectAxisNear(-object.GetOrientation().zAxis(), east, name + " east");
        const pz::Quat<double> asked = object.GetOrientation(90.0);
        ExpectAxisNear(object.GetOrientation().xAxis(), asked.xAxis(), name + " as asked");
    }
}

TEST(BasicObjectDefaults, NoBoxUntilTheObjectHasOne)
{
    BasicObject object(3);
    EXPECT_EQ(object.GetObjectId(), 3);
    pz::Vec3<double> corners[8];
    for (pz::Vec3<double>& c : corners)
        c = pz::Vec3<double>(9, 9, 9);
    EXPECT_FALSE(object.GetBBoxCorners(corners, corners + 4, nullptr));
    IGraphicObject plain(4);
    EXPECT_FALSE(plain.GetBBoxCorners(corners, corners + 4, nullptr));
    for (const pz::Vec3<double>& c : corners)
        EXPECT_EQ(c, pz::Vec3<double>(9, 9, 9));
}

} // namespace BasicObject_test
} // namespace
