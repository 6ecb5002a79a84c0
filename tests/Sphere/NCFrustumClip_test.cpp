// The view frustum: corners and planes from a pose, the separating planes of the box test, the
// point, sphere, enclosure and box classifications, clipping and the edge intersections.
#include <Sphere/NCFrustumClip.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {
namespace NCFrustumClip_test {

using Vec3d = pz::Vec3<double>;

// Camera at the origin looking along -z, 45 degree half-angles, near 1 and far 10: the corners
// are (+-1.01, +-1.01, -1.01) and (+-10, +-10, -10).
class Frustum : public qortest::PlatformTest {
protected:
    // The base set-up runs first because the frustum takes heap memory that the platform provides.
    // TearDown goes through the same two steps in the opposite order.
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        m_frustum.reset(new NCFrustumClip);
        // Every test in this fixture starts from this symmetric pose. Tests that need another one
        // call Build again on the same object, so the frustum must accept repeated Init and Update
        // calls.
        Build(45, 45, 45, 45, 1, 10);
    }
    // Its lists go back to the platform heap before the platform stops.
    void TearDown() override
    {
        m_frustum.reset();
        qortest::PlatformTest::TearDown();
    }
    // Angles are half-angles in degrees, measured from the view axis to each side. Update runs
    // last, once the angles and both distances are in place, because the corners, planes and
    // separating planes checked by the tests are those it leaves behind.
    void Build(double top, double bottom, double left, double right, double nearDist, double farDist,
               const Vec3d* axes = kAxes, const Vec3d& position = Vec3d(0, 0, 0))
    {
        NCFrustumClip::TFrustumData data;
        data.top = top;
        data.bottom = bottom;
        data.left = left;
        data.right = right;
        m_frustum->Init(data);
        m_frustum->SetNearDistance(nearDist);
        m_frustum->SetFarDistance(farDist);
        m_frustum->Update(axes, position, 1);
    }
    static const Vec3d kAxes[3];
    std::unique_ptr<NCFrustumClip> m_frustum;
};
// The identity pose: with it the frustum's own axes coincide with the world axes, so expected
// corners can be written down by hand.
const Vec3d Frustum::kAxes[3] = {Vec3d(1, 0, 0), Vec3d(0, 1, 0), Vec3d(0, 0, 1)};

// The index appears only in the failure message. A tolerance of 0 is allowed and then demands
// equal components, which some callers rely on.
void ExpectNear(const Vec3d& got, const Vec3d& want, double tol, int index)
{
    EXPECT_NEAR(got.x, want.x, tol) << index;
    EXPECT_NEAR(got.y, want.y, tol) << index;
    EXPECT_NEAR(got.z, want.z, tol) << index;
}

// An oblique pose: the axes turned 30 degrees about z, then 40 about x.
void ObliqueAxes(Vec3d* axes, double aboutZ = 30, double aboutX = 40)
{
    // Angles come in as degrees, while sin and cos take radians.
    const double a = aboutZ * M_PI / 180, b = aboutX * M_PI / 180;
    for (int i = 0; i < 3; ++i) {
        // The comparisons turn into 0 or 1, so v is the i-th unit vector: i = 1 gives (0, 1, 0).
        const Vec3d v(i == 0, i == 1, i == 2);
        // The turn about z must come before the one about x, since rotations do not commute. With
        // the default angles the first axis becomes (0.866, 0.5, 0) here and (0.866, 0.383, 0.321)
        // after the second turn. The three axes stay perpendicular and of unit length.
        const Vec3d rz(v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z);
        axes[i] = Vec3d(rz.x, rz.y * std::cos(b) - rz.z * std::sin(b), rz.y * std::sin(b) + rz.z * std::cos(b));
    }
}

TEST_F(Frustum, CornersAndOutwardPlanes)
{
    // The corner index is a bit pattern: 1 means +x, 2 means +y and 4 means the far end. Corner 5
    // = 4 + 1 is thus (10, -10, -10). The edge pairs named in later tests, such as (1, 5), use
    // these numbers and join a near corner to the far one behind it.
    const Vec3d want[8] = {Vec3d(-1.01, -1.01, -1.01), Vec3d(1.01, -1.01, -1.01), Vec3d(-1.01, 1.01, -1.01),
                           Vec3d(1.01, 1.01, -1.01),   Vec3d(-10, -10, -10),      Vec3d(10, -10, -10),
                           Vec3d(-10, 10, -10),        Vec3d(10, 10, -10)};
    for (int i = 0; i < 8; ++i)
        ExpectNear(m_frustum->GetCorners()[i], want[i], 1e-12, i);
    // Each plane's normal points away from the frustum: toward the camera, beyond far, to -x,
    // +x, -y and +y.
    const Vec3d outward[6] = {Vec3d(0, 0, 1),  Vec3d(0, 0, -1), Vec3d(-1, 0, 1),
                              Vec3d(1, 0, 1),  Vec3d(0, -1, 1), Vec3d(0, 1, 1)};
    // The face order is near, far, left, right, bottom, top, and the normals must have unit
    // length, hence the Normalize on the expected side only.
    for (int i = 0; i < 6; ++i) {
        const Vec3d n = m_frustum->GetPlane(NCFrustumClip::TFaces(i)).normal;
        Vec3d w = outward[i];
        w.Normalize();
        ExpectNear(n, w, 1e-12, i);
    }
    // The masks follow the signs of the plane normal: a negative x, y or z sets 1, 2 or 4, and a
    // component that is zero or positive sets 8, 16 or 32 instead. Left has the normal direction
    // (-1, 0, 1), giving 1 | 16 | 32; far has (0, 0, -1), giving 8 | 16 | 4.
    EXPECT_EQ(m_frustum->GetVertexMask(NCFrustumClip::FaceLeft), 1 | 16 | 32);
    EXPECT_EQ(m_frustum->GetVertexMask(NCFrustumClip::FaceFar), 8 | 16 | 4);
}

TEST_F(Frustum, TangentsFromAngles)
{
    // A frustum that was never given angles holds 0.4 rounded to float and widened to double. The
    // comparison is exact, so a default of plain double 0.4 would not match.
    NCFrustumClip fresh;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fresh.GetTangents()[i], 0.4000000059604645);
    // With both vertical angles at 0, all four tangents become 0, even those for the 30 degree
    // left and right angles.
    Build(0, 0, 30, 30, 1, 10);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_frustum->GetTangents()[i], 0.0) << i;
    // Four different angles show that the tangents keep the order top, bottom, left, right; equal
    // ones would hide a swap.
    Build(10, 20, 30, 40, 1, 10);
    const double want[4] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(m_frustum->GetTangents()[i], std::tan(want[i] * M_PI / 180), 1e-15) << i;
}

TEST_F(Frustum, PointsOnAPlaneAreInside)
{
    // A left half-angle of 0 makes the left plane exactly x = 0.
    Build(45, 45, 0, 45, 1, 10);
    // The rows step over one boundary at a time. In the last one y = 9 is still below the top
    // plane's 9.5 at that depth, and 9.5 is still short of the far distance 10.
    struct Case {
        Vec3d p;
        bool inside;
    } cases[] = {
        {Vec3d(0, 0, -5), true},
        {Vec3d(0, 3, -5), true}, // exactly on the left plane
        {Vec3d(-0.001, 3, -5), false},
        {Vec3d(0, 0, -0.5), false}, // before the near corners
        {Vec3d(0, 0, -10.5), false},
        {Vec3d(0, 9, -9.5), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_frustum->CheckPointIsInside(c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
    }
    // The distance has to be exactly 0, or the boundary row above would be testing a point
    // slightly to one side. PlanePosition also counts such a point as inside.
    EXPECT_EQ(m_frustum->GetPlane(NCFrustumClip::FaceLeft).GetDistance(Vec3d(0, 3, -5)), 0.0);
    EXPECT_TRUE(NCFrustumClip::PlanePosition(m_frustum->GetPlane(NCFrustumClip::FaceLeft), Vec3d(0, 3, -5)));
}

TEST_F(Frustum, SphereStopsAtTheFirstPlaneItReaches)
{
    // A centre farther than r beyond a plane gives outside, one within r of it gives intersects,
    // and otherwise the next plane is tried. For (50, 0, -1.01) the near distance is 0, so the
    // answer is given before the right plane, about 34.6 away, is looked at. FrustumIntersects is
    // therefore no proof of overlap.
    struct Case {
        Vec3d c;
        double r;
        eFrustumIntersection want;
    } cases[] = {
        {Vec3d(0, 0, -5), 0.1, FrustumInside},
        {Vec3d(0, 0, 5), 1, FrustumOutside},
        {Vec3d(0, 0, -10), 1, FrustumIntersects},
        // Touches the near plane and lies far outside the right one: near decides.
        {Vec3d(50, 0, -1.01), 1, FrustumIntersects},
        {Vec3d(50, 0, -5), 1, FrustumOutside},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_frustum->GetSpherePositionToFrustum(c.c, c.r), c.want) << c.c.x << " " << c.c.z;
}

TEST_F(Frustum, TileEnclosureUsesTheSidePlanesOnly)
{
    // These points lie at z = -50, far past the far distance of 10, yet between the side planes
    // because 1 < 50. They count as inside, so a caller that cares about depth must test it
    // separately.
    const Vec3d beyondFar[4] = {Vec3d(-1, -1, -50), Vec3d(1, -1, -50), Vec3d(1, 1, -50), Vec3d(-1, 1, -50)};
    EXPECT_EQ(m_frustum->GetTileEnclosurePositionToFrustum(beyondFar, 4), FrustumInside);
    const Vec3d straddling[2] = {Vec3d(0, 0, -5), Vec3d(9, 0, -5)};
    EXPECT_EQ(m_frustum->GetTileEnclosurePositionToFrustum(straddling, 2), FrustumIntersects);
    const Vec3d right[2] = {Vec3d(8, 0, -5), Vec3d(9, 0, -5)};
    EXPECT_EQ(m_frustum->GetTileEnclosurePositionToFrustum(right, 2), FrustumOutside);
    // No points at all count as outside, but a negative count gives inside. A common early return
    // for counts of 0 or less would change the second result.
    EXPECT_EQ(m_frustum->GetTileEnclosurePositionToFrustum(beyondFar, 0), FrustumOutside);
    EXPECT_EQ(m_frustum->GetTileEnclosurePositionToFrustum(beyondFar, -1), FrustumInside);
}

TEST_F(Frustum, BoxesAgainstTheSixPlanes)
{
    // Boxes are given as minimum corner, then maximum corner. For the third box even the corner
    // deepest inside the right plane x = -z, (7, -1, -6), has x + z = 1 > 0, so the whole box is
    // beyond it. In the second, that sum runs from -7 to 4, so the plane cuts the box.
    struct Case {
        Vec3d lo, hi;
        eFrustumIntersection want;
    } cases[] = {
        {Vec3d(-1, -1, -6), Vec3d(1, 1, -4), FrustumInside},
        {Vec3d(-1, -1, -6), Vec3d(8, 1, -4), FrustumIntersects},
        {Vec3d(7, -1, -6), Vec3d(8, 1, -4), FrustumOutside},
        {Vec3d(-1, -1, -20), Vec3d(1, 1, -11), FrustumOutside},
    };
    for (const Case& c : cases) {
        const Vec3d box[2] = {c.lo, c.hi};
        EXPECT_EQ(m_frustum->GetAABoxPositionToFrustum(box), c.want) << c.lo.x << " " << c.hi.x;
    }
    const Vec3d box[2] = {Vec3d(-1, -1, -6), Vec3d(8, 1, -4)};
    Vec3d point;
    // The near point is the box corner lying farthest to the inner side of the plane, the far
    // point the one farthest to the outer side. A return of 0 means that corner is inside the
    // plane, 2 that it is beyond. A near point beyond a plane excludes the whole box.
    EXPECT_EQ(m_frustum->GetAABoxNearPointToFrustumPlane(box, NCFrustumClip::FaceRight, point), 0);
    ExpectNear(point, Vec3d(-1, -1, -6), 0, 0);
    EXPECT_EQ(m_frustum->GetAABoxFarPointToFrustumPlane(box, NCFrustumClip::FaceRight, point), 2);
    ExpectNear(point, Vec3d(8, 1, -4), 0, 0);
}

// Over a grid of small boxes around an oblique frustum: no box that reaches into the frustum is
// called outside, and some box that no frustum plane excludes is excluded by a separating plane.
TEST_F(Frustum, SeparatingPlanesExcludeWithoutLosingBoxes)
{
    Vec3d axes[3];
    ObliqueAxes(axes);
    // Unequal angles, turned axes and a shifted camera avoid symmetries under which a wrong sign
    // or swapped side could still give the right answer.
    Build(30, 25, 35, 40, 0.5, 6, axes, Vec3d(0.5, -0.25, 1));
    const auto& separating = m_frustum->GetSeparatingPlanes();
    // The upper bound comes from three box axes times four side edges, one candidate plane for
    // each pair.
    ASSERT_LE(separating.size(), 12u);
    ASSERT_GT(separating.size(), 0u);
    // A plane may exclude boxes only if the whole frustum lies on its non-positive side. The
    // corners of the edge that defines it are at distance 0 up to rounding, which the tolerance
    // allows for.
    for (const auto& sp : separating) {
        for (int k = 0; k < 8; ++k)
            EXPECT_LE(sp.plane.GetDistance(m_frustum->GetCorners()[k]), 1e-9) << k;
    }
    int bySeparating = 0;
    // From -8 in steps of 0.75 there are 22 positions per axis, so 10648 boxes, well past the far
    // distance of 6 on all sides. The step exceeds the size, so the boxes do not overlap.
    const double step = 0.75, size = 0.6;
    for (double x = -8; x < 8; x += step) {
        for (double y = -8; y < 8; y += step) {
            for (double z = -8; z < 8; z += step) {
                const Vec3d box[2] = {Vec3d(x, y, z), Vec3d(x + size, y + size, z + size)};
                // Only the answer outside is checked further: calling a visible box outside would
                // lose it, while a needless intersects costs no correctness.
                if (m_frustum->GetAABoxPositionToFrustum(box) != FrustumOutside)
                    continue;
                const int samples = 6;
                // Seven positions per axis, both ends included, give 343 sample points with the
                // box corners among them.
                for (int i = 0; i <= samples; ++i)
                    for (int j = 0; j <= samples; ++j)
                        for (int k = 0; k <= samples; ++k) {
                            const Vec3d p(x + size * i / samples, y + size * j / samples, z + size * k / samples);
                            ASSERT_FALSE(m_frustum->CheckPointIsInside(p)) << x << " " << y << " " << z;
                        }
                // Repeats the six plane tests by hand. If no frustum plane has the near point
                // beyond it, the outside answer can only have come from a separating plane.
                bool planeExcludes = false;
                for (int f = 0; f < 6; ++f) {
                    Vec3d point;
                    planeExcludes = planeExcludes ||
                                    m_frustum->GetAABoxNearPointToFrustumPlane(box, NCFrustumClip::TFaces(f), point) == 2;
                }
                if (!planeExcludes)
                    ++bySeparating;
            }
        }
    }
    // Without this count the test would still pass if the separating planes were never consulted.
    EXPECT_GT(bySeparating, 0);
}

// The kept candidates of the oblique pose, in z, y, x times edges (3, 7), (2, 6), (1, 5), (0, 4)
// order, worked out apart from this code in 50-digit arithmetic.
TEST_F(Frustum, SeparatingPlanesOfAnObliquePose)
{
    Vec3d axes[3];
    ObliqueAxes(axes);
    Build(30, 25, 35, 40, 0.5, 6, axes, Vec3d(0.5, -0.25, 1));
    // Each normal is perpendicular to its box axis, so that component is 0, and it is not scaled
    // to unit length: only the sign of a distance to these planes is meaningful, not its size. The
    // side edges meet at the camera, so d = -(normal . position): for the first row 3.598 * 0.5 +
    // 5.274 * 0.25 = 3.118. The masks follow the normal's signs as for the frustum faces.
    struct Want {
        Vec3d normal;
        double d;
        int mask;
    } want[] = {
        {Vec3d(3.5982711227949845, -5.2742956657775563, 0), -3.1177094778418813, 2 | 8 | 32},   // z, (1, 5)
        {Vec3d(-0.3584803828075955, -2.0509740596994307, 0), -0.33350332352105991, 1 | 2 | 32}, // z, (0, 4)
        {Vec3d(0.96145583735397419, 0, 2.4068455103982009), -2.887573429075188, 8 | 16 | 32},    // y, (3, 7)
        {Vec3d(-3.6799630523689593, 0, 4.9184242150787861), -3.0784426888943064, 1 | 16 | 32},  // y, (2, 6)
        {Vec3d(0, 0.96145583735397419, 7.4028839803106925), -7.162520020972199, 8 | 16 | 32},    // x, (3, 7)
        {Vec3d(0, -6.8724122978827274, -0.3584803828075955), -1.3596226916630863, 2 | 4 | 8},   // x, (0, 4)
    };
    const auto& separating = m_frustum->GetSeparatingPlanes();
    ASSERT_EQ(separating.size(), sizeof(want) / sizeof(want[0]));
    for (std::size_t i = 0; i < separating.size(); ++i) {
        ExpectNear(separating[i].plane.normal, want[i].normal, 1e-12, int(i));
        EXPECT_NEAR(separating[i].plane.d, want[i].d, 1e-12) << i;
        EXPECT_EQ(separating[i].mask, want[i].mask) << i;
    }
}

// Each Update starts the list afresh: after a second pose it holds what a new frustum given only
// that pose holds.
TEST_F(Frustum, SeparatingPlanesAreRebuiltOnEachUpdate)
{
    // The second pass reuses the frustum of the first, so entries left over from the earlier pose
    // would show up as extra planes.
    struct Pose {
        double aboutZ, aboutX;
        Vec3d position;
    } poses[] = {{30, 40, Vec3d(0.5, -0.25, 1)}, {-65, -20, Vec3d(-0.75, 0.5, -1.5)}};
    for (const Pose& pose : poses) {
        Vec3d axes[3];
        ObliqueAxes(axes, pose.aboutZ, pose.aboutX);
        Build(30, 25, 35, 40, 0.5, 6, axes, pose.position);
        // Made inside the loop, it is destroyed before TearDown stops the platform that its lists
        // depend on.
        NCFrustumClip fresh;
        fresh.Init(m_frustum->GetFrustumData());
        fresh.SetNearDistance(0.5);
        fresh.SetFarDistance(6);
        fresh.Update(axes, pose.position, 1);
        const auto& got = m_frustum->GetSeparatingPlanes();
        ASSERT_GT(fresh.GetSeparatingPlanes().size(), 0u) << pose.aboutZ;
        ASSERT_EQ(got.size(), fresh.GetSeparatingPlanes().size()) << pose.aboutZ;
        EXPECT_LE(got.size(), 12u);
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Tolerance 0 is right here: both objects run the same arithmetic on the same input,
            // so any difference means state carried over from an earlier pose.
            ExpectNear(got[i].plane.normal, fresh.GetSeparatingPlanes()[i].plane.normal, 0, int(i));
            EXPECT_EQ(got[i].plane.d, fresh.GetSeparatingPlanes()[i].plane.d) << i;
        }
    }
}

TEST_F(Frustum, ClassificationAllocatesNothing)
{
    const Vec3d box[2] = {Vec3d(-1, -1, -6), Vec3d(8, 1, -4)};
    const Vec3d points[2] = {Vec3d(0, 0, -5), Vec3d(9, 0, -5)};
    // While this object lives, heap requests are refused from the first one on. Refused() staying
    // at 0 shows that the four queries never asked for memory, and not merely that they coped with
    // a refusal.
    qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
    EXPECT_TRUE(m_frustum->CheckPointIsInside(Vec3d(0, 0, -5)));
    EXPECT_EQ(m_frustum->GetSpherePositionToFrustum(Vec3d(50, 0, -1.01), 1), FrustumIntersects);
    EXPECT_EQ(m_frustum->GetTileEnclosurePositionToFrustum(points, 2), FrustumIntersects);
    EXPECT_EQ(m_frustum->GetAABoxPositionToFrustum(box), FrustumIntersects);
    EXPECT_EQ(faults.Refused(), 0u);
}

TEST_F(Frustum, ClipsClosedOutlines)
{
    const Vec3d inside[4] = {Vec3d(-1, -1, -5), Vec3d(1, -1, -5), Vec3d(1, 1, -5), Vec3d(-1, 1, -5)};
    Vec3d out[12];
    int outCount = -1;
    // The result is 2 when no plane cuts through the outline, 1 when one does and 0 on failure.
    EXPECT_EQ(m_frustum->ClipPolyline(inside, 4, out, outCount, true), 2);
    ASSERT_EQ(outCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], inside[i]) << i;

    const Vec3d behind[4] = {Vec3d(-1, -1, 1), Vec3d(1, -1, 1), Vec3d(1, 1, 1), Vec3d(-1, 1, 1)};
    // An outline removed as a whole also gives 2, as no edge was cut. Callers must read outCount
    // to tell it from one that is fully visible.
    EXPECT_EQ(m_frustum->ClipPolyline(behind, 4, out, outCount, true), 2);
    EXPECT_EQ(outCount, 0);

    // Half across the right plane x = -z: the cut edge ends on it.
    const Vec3d across[4] = {Vec3d(0, -1, -5), Vec3d(8, -1, -5), Vec3d(8, 1, -5), Vec3d(0.00005, 1, -5)};
    EXPECT_EQ(m_frustum->ClipPolyline(across, 4, out, outCount, true), 1);
    // Two kept points plus two cut points. At z = -5 the right plane lies at x = 5, so the edges
    // from 0 to 8 are cut there, and the order of the outline is kept.
    ASSERT_EQ(outCount, 4);
    ExpectNear(out[1], Vec3d(5, -1, -5), 1e-12, 1);
    ExpectNear(out[2], Vec3d(5, 1, -5), 1e-12, 2);
    EXPECT_EQ(out[3].x, 0.0); // |x| < 1e-4 is stored as 0
}

TEST_F(Frustum, ClippingStage)
{
    // A single open segment keeps both ends; a longer open polyline drops its last point.
    const Vec3d seg[2] = {Vec3d(0, 0, -5), Vec3d(0, 0, 5)};
    Vec3d out[6];
    int outCount = -1;
    // The segment leaves through the near plane at z = -1.01, so its second end is replaced by the
    // crossing point and the result is 1.
    EXPECT_EQ(m_frustum->ClipAfterPlane(NCFrustumClip::FaceNear, seg, 2, out, outCount, false), 1);
    ASSERT_EQ(outCount, 2);
    ExpectNear(out[1], Vec3d(0, 0, -1.01), 1e-12, 1);
    const Vec3d line[3] = {Vec3d(0, 0, -5), Vec3d(0, 0, -6), Vec3d(0, 0, -7)};
    EXPECT_EQ(m_frustum->ClipAfterPlane(NCFrustumClip::FaceNear, line, 3, out, outCount, false), 2);
    EXPECT_EQ(outCount, 2);
}

TEST_F(Frustum, ClippingWithoutBufferFails)
{
    const Vec3d inside[4] = {Vec3d(-1, -1, -5), Vec3d(1, -1, -5), Vec3d(1, 1, -5), Vec3d(-1, 1, -5)};
    Vec3d out[12];
    int outCount = -1;
    {
        qortest::ScopedHeapFaults faults(qortest::ScopedHeapFaults::AtLeast(1));
        // Clipping needs heap memory. When that is refused it reports 0 and sets outCount to 0, so
        // the caller never reads stale points.
        EXPECT_EQ(m_frustum->ClipPolyline(inside, 4, out, outCount, true), 0);
        EXPECT_EQ(outCount, 0);
        EXPECT_GT(faults.Refused(), 0u);
    }
    // The failure must not stick: once memory is available again, the same object clips normally.
    EXPECT_EQ(m_frustum->ClipPolyline(inside, 4, out, outCount, true), 2);
    EXPECT_EQ(outCount, 4);
}

// Self-crossing quadrilaterals whose stage would write more than the 3 * 4 points the buffers
// hold: clipping stops instead of writing past them. Even stages write into the clipping buffer,
// odd ones into out.
TEST_F(Frustum, ClippingStopsBeforeOverrunningItsBuffers)
{
    struct Case {
        Vec3d quad[4];
        int firstOverflowingStage;
    } cases[] = {
        {{Vec3d(2.74, -14.24, -48.94), Vec3d(-7.21, 3.11, 26.62), Vec3d(23.68, 9.44, -49.18),
          Vec3d(-21.80, 3.43, 68.83)},
         4},
        {{Vec3d(22.24, 6.29, -29.81), Vec3d(-28.68, 17.75, 67.04), Vec3d(-1.15, -10.27, -12.19),
          Vec3d(-24.23, 3.06, 20.67)},
         5},
    };
    for (const Case& c : cases) {
        // Finds the overflowing stage independently, by running the planes one at a time into
        // roomy buffers and noting the first that yields more than 12 points.
        int first = -1;
        {
            std::vector<Vec3d> a(64), b(64);
            const Vec3d* src = c.quad;
            int n = 4;
            for (int plane = 0; plane < 6 && n > 0 && first < 0; ++plane) {
                // Source and destination alternate, so a stage never overwrites the points it is
                // still reading.
                Vec3d* dst = plane % 2 ? b.data() : a.data();
                int m = 0;
                m_frustum->ClipAfterPlane(plane, src, n, dst, m, true);
                if (m > 12)
                    first = plane;
                src = dst;
                n = m;
            }
        }
        // Confirms that each outline still exercises its intended buffer: stage 4 is even and
        // would overrun the clipping buffer, stage 5 is odd and would overrun out.
        ASSERT_EQ(first, c.firstOverflowingStage);
        // A stage writes at most two points per input point, so 64 holds any overrun.
        const Vec3d sentinel(123, 456, 789);
        // Larger than the 12 points a caller has to provide. The extra entries act as a guard zone
        // whose sentinel values reveal a write past the limit.
        Vec3d out[64];
        for (Vec3d& p : out)
            p = sentinel;
        int outCount = -1;
        EXPECT_EQ(m_frustum->ClipPolyline(c.quad, 4, out, outCount, true), 0) << first;
        EXPECT_EQ(outCount, 0) << first;
        // Starts at 12 because earlier odd stages may rightly have written the first 12 entries
        // before clipping stopped.
        for (int i = 12; i < 64; ++i)
            EXPECT_EQ(out[i], sentinel) << first << " " << i;
    }
}

TEST_F(Frustum, CopiesOwnTheirBuffers)
{
    const Vec3d inside[3] = {Vec3d(-1, -1, -5), Vec3d(1, -1, -5), Vec3d(0, 1, -5)};
    Vec3d out[9];
    int outCount = 0;
    // Clipping once before copying means the copies are taken from a frustum that has already used
    // its clipping memory. If they shared it, the three destructors would release the same block.
    ASSERT_EQ(m_frustum->ClipPolyline(inside, 3, out, outCount, true), 2);
    NCFrustumClip copy(*m_frustum);
    NCFrustumClip assigned;
    assigned = *m_frustum;
    EXPECT_EQ(copy.GetSeparatingPlanes().size(), m_frustum->GetSeparatingPlanes().size());
    EXPECT_EQ(copy.ClipPolyline(inside, 3, out, outCount, true), 2);
    EXPECT_EQ(assigned.ClipPolyline(inside, 3, out, outCount, true), 2);
    EXPECT_EQ(outCount, 3);
}

TEST_F(Frustum, EdgesAgainstAPlane)
{
    const pz::Plane<double> across(Vec3d(0, 0, 1), 5.0); // z = -5
    Vec3d points[12];
    int count = -1;
    // The plane lies between the near corners at 1.01 and the far ones at 10, so it crosses the
    // four side edges and no others.
    EXPECT_TRUE(m_frustum->IntersectionWithPlane(across, count, points));
    EXPECT_EQ(count, 4);
    // Through far corner 4: the three edges meeting there report it once.
    const pz::Plane<double> corner(Vec3d(1, 1, 0), m_frustum->GetCorners()[4]);
    // The plane is x + y = -20, and all other corners have a larger sum, so it touches the frustum
    // at this one corner.
    EXPECT_TRUE(m_frustum->IntersectionWithPlane(corner, count, points));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(points[0], m_frustum->GetCorners()[4]);
    EXPECT_TRUE(m_frustum->FastIntersectionWithPlane(corner, count, points));
    EXPECT_EQ(count, 2); // edges (4, 6) and (4, 0), no duplicate check

    // The flat form keeps x and z and drops y: edge (2, 6) meets the plane at (-5, 5, -5) and is
    // stored as (-5, -5).
    pz::Vec2<int> flat[6];
    EXPECT_TRUE(m_frustum->FastIntersectionWithPlane(across, count, flat));
    ASSERT_EQ(count, 4);
    EXPECT_EQ(flat[0], pz::Vec2<int>(-5, -5)); // edge (2, 6)
    EXPECT_EQ(flat[2], pz::Vec2<int>(5, -5));  // edge (1, 5)

    // With the far distance at 1e10, the plane at z = -5e9 gives coordinates beyond the int range.
    // The precise variant must limit them before converting, since an out-of-range double to int
    // conversion is undefined. The limits sit one short of each end of the range.
    Build(45, 45, 45, 45, 1, 1e10);
    const pz::Plane<double> deep(Vec3d(0, 0, 1), 5e9);
    EXPECT_TRUE(m_frustum->FastIntersectionWithPlane_Precise(deep, count, flat));
    ASSERT_EQ(count, 4);
    EXPECT_EQ(flat[0], pz::Vec2<int>(-2147483647, -2147483647));
    EXPECT_EQ(flat[2], pz::Vec2<int>(2147483646, -2147483647));
}

TEST(FrustumLines, RayAgainstEnvelope)
{
    const int big = 1 << 30;
    // The fields are origin, direction and rectangle; d is a direction, not a second point. With d
    // = (0, 0) the test becomes whether the origin lies in the rectangle, as the (3, 3) and (5, 3)
    // rows show. In the last two rows the line has dropped to about INT_MIN at x = INT_MAX - 2, so
    // it meets the lower rectangle and misses the one starting 5 higher.
    struct Case {
        pz::Vec2<int> o, d;
        pz::Envelope<int> e;
        bool want;
    } cases[] = {
        {{0, 0}, {1, 1}, pz::Envelope<int>(2, 2, 4, 4, false), true},
        {{0, 0}, {1, -1}, pz::Envelope<int>(2, 2, 4, 4, false), false},
        {{0, 0}, {-3, -3}, pz::Envelope<int>(2, 2, 4, 4, false), true}, // a line, both ways
        {{0, 0}, {0, 5}, pz::Envelope<int>(0, 2, 4, 4, false), true},   // along the edge
        {{0, 0}, {0, 5}, pz::Envelope<int>(1, 2, 4, 4, false), false},
        {{3, 3}, {0, 0}, pz::Envelope<int>(2, 2, 4, 4, false), true},
        {{5, 3}, {0, 0}, pz::Envelope<int>(2, 2, 4, 4, false), false},
        // Products beyond 32 bits: y = x misses a rectangle above it.
        {{0, 0}, {big, big}, pz::Envelope<int>(big, big + 3, big + 2, big + 5, false), false},
        {{0, 0}, {big, big}, pz::Envelope<int>(big, big - 1, big + 2, big + 1, false), true},
        // Full-range ints: each product fits in 64 bits, their difference does not.
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, pz::Envelope<int>(INT_MIN, INT_MIN, INT_MAX, INT_MAX, false), true},
        {{INT_MIN, INT_MIN}, {INT_MIN, INT_MAX}, pz::Envelope<int>(INT_MIN, INT_MIN, INT_MAX, INT_MAX, false), true},
        {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, pz::Envelope<int>(INT_MAX - 2, INT_MIN, INT_MAX, INT_MIN + 2, false), true},
        {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}, pz::Envelope<int>(INT_MAX - 2, INT_MIN + 5, INT_MAX, INT_MIN + 7, false), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NCFrustumClip::RayIntersectsEnvelope(c.o, c.d, c.e), c.want) << c.d.x << "," << c.d.y;
}

TEST(FrustumLines, RayAgainstBoxProjections)
{
    const pz::Vec3<int> box[2] = {pz::Vec3<int>(2, 2, 2), pz::Vec3<int>(4, 4, 4)};
    // Along (1, 1, 0) from the origin: the x-y projection meets the box, the x-z one (z = 0) not.
    const pz::Vec3<int> o(0, 0, 0), d(1, 1, 0);
    EXPECT_TRUE(NCFrustumClip::RayIntersectsBBox(o, d, box, 2));
    EXPECT_FALSE(NCFrustumClip::RayIntersectsBBox(o, d, box, 1));
    EXPECT_FALSE(NCFrustumClip::RayIntersectsBBox(o, d, box, 4));
    // Mask 3 joins projection 2, which hits, with projection 1, which misses: every selected
    // projection has to meet the box.
    EXPECT_FALSE(NCFrustumClip::RayIntersectsBBox(o, d, box, 3));
    // With no projection selected nothing can fail, so the answer is true.
    EXPECT_TRUE(NCFrustumClip::RayIntersectsBBox(o, d, box, 0));
    EXPECT_TRUE(NCFrustumClip::RayIntersectsBBox(o, pz::Vec3<int>(1, 1, 1), box, 7));
    // The whole int range: the line through its minimum corner meets every projection.
    const pz::Vec3<int> all[2] = {pz::Vec3<int>(INT_MIN, INT_MIN, INT_MIN), pz::Vec3<int>(INT_MAX, INT_MAX, INT_MAX)};
    EXPECT_TRUE(NCFrustumClip::RayIntersectsBBox(all[0], pz::Vec3<int>(INT_MAX, INT_MIN, INT_MAX), all, 7));
}

TEST_F(Frustum, PolygonCodesPerSidePlane)
{
    const Vec3d points[2] = {Vec3d(0, 0, -5), Vec3d(8, 0, -5)};
    eFrustumIntersection codes = FrustumInside;
    EXPECT_TRUE(m_frustum->IntersectsPolygon(points, 2, codes));
    // IntersectsPolygon does not store a single enumerator but four one-byte codes, for left,
    // right, bottom and top: 1 when all points are within that plane, 2 when some are beyond and 3
    // when none is within. The pointer stays on codes, so it also shows the results of the later
    // calls.
    const byte* bytes = reinterpret_cast<const byte*>(&codes);
    EXPECT_EQ(bytes[0], 1); // left
    EXPECT_EQ(bytes[1], 2); // right: one point beyond
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 1);
    const Vec3d above[2] = {Vec3d(0, 8, -5), Vec3d(1, 9, -5)};
    // Both points lie above the top plane, where y may reach only 5 at z = -5. One plane with code
    // 3 is enough for the result false.
    EXPECT_FALSE(m_frustum->IntersectsPolygon(above, 2, codes));
    EXPECT_EQ(bytes[3], 3);
    // An empty polygon has no point within any plane, so it gets code 3 and is rejected.
    EXPECT_FALSE(m_frustum->IntersectsPolygon(above, 0, codes));
    EXPECT_EQ(bytes[0], 3);
}

} // namespace NCFrustumClip_test
} // namespace
