// The culler's visible list checked independently on flat maps at 1280 x 720: every ray through
// every 8th pixel that meets the globe well inside the horizon and the screen lands in exactly one
// drawn tile, no drawn tile is an ancestor of another, and every drawn tile faces the camera and
// reaches into the view. Straight down from zoom 6 the view is in horizon mode too (its rays all
// meet the globe), which caps the level at the zoom level; a view straight down has no roll, so the
// screen-mode counterparts at zoom 10 and 17 look 10 degrees off the nadir, rolled 20 degrees. The
// lists of those poses are checked in (CullerLists/), so that any change is a diff.
#include <Platform/Math/Geometry3D.h>
#include <QTreeTools/QTreeDef.h>
#include <QTreeTools/QTreeIdOps.h>
#include <support/CullerFixture.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace CullerBruteForce_test {

struct TPose {
    const char* name;
    float zoom;
    double pitch;
    double roll;
    bool horizonMode;
    bool bruteForce;
};

// Over (8.5, 47.3), heading north.
const TPose kPoses[] = {
    {"down_z3", 3.0f, 0, 0, false, true},        {"down_z10", 10.0f, 0, 0, true, true},
    {"down_z17", 17.0f, 0, 0, true, true},       {"pitch60_z12", 12.0f, 60, 0, true, true},
    {"pitch60_z8", 8.0f, 60, 0, true, false},    {"rolled_z10", 10.0f, 10, 20, false, true},
    {"rolled_z17", 17.0f, 10, 20, false, true},
};

class CullerBruteForce : public qortest::CullerTest, public ::testing::WithParamInterface<TPose> {
protected:
    static const int kWidth = 1280;
    static const int kHeight = 720;

    void CheckRays()
    {
        std::vector<pz::Envelope<int>> drawn;
        for (const pz::shared_ptr<CTileRender>& t : Culler()->GetVisTiles())
            if (!t->IsElevationOnly())
                drawn.push_back(t->GetRectEnclosing());
        const pz::Vec3<double> eye = m_camera->GetPosition();
        pz::Vec3<double> down = eye * -1.0;
        down.Normalize();
        // The horizon is asin(1 / |eye|) off the nadir; hits must lie 1 degree inside it.
        const double limit = std::asin(1.0 / eye.Length()) - M_PI / 180.0;
        int hits = 0, wrong = 0;
        for (int y = 4; y <= kHeight - 4; y += 8) {
            for (int x = 4; x <= kWidth - 4; x += 8) {
                pz::Vec3<double> nearPoint, farPoint;
                m_view->GetRay(pz::Vec2<float>(float(x), float(y)), nearPoint, farPoint);
                pz::Vec3<double> d = farPoint - nearPoint;
                d.Normalize();
                if (std::acos(std::min(1.0, d.DotProduct(down))) > limit)
                    continue;
                int count = 0;
                pz::Vec3<double> points[2];
                if (!pz::Geometry3D<double>::RaySphereIntersection(nearPoint, d, pz::Vec3<double>(0, 0, 0), 1.0, count,
                                                                   points) ||
                    count < 1)
                    continue;
                ++hits;
                const pz::Vec2<int> s = m_globe->TransformCartesianToShifted(points[0]);
                const long in = std::count_if(drawn.begin(), drawn.end(), [&s](const pz::Envelope<int>& e) {
                    return e.PointInEnvelope(s.x, s.y);
                });
                if (in != 1 && ++wrong <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") lies in " << in << " drawn tiles";
            }
        }
        EXPECT_GT(hits, 1000);
        EXPECT_EQ(0, wrong);
    }

    void CheckNoAncestors()
    {
        std::vector<uint64> ids = Ids();
        for (uint64 a : ids)
            for (uint64 b : ids)
                if (LevelOf(a) < LevelOf(b)) {
                    EXPECT_NE(a, qttools::TTileIdOps64::BuildParentId64(b, LevelOf(a)))
                        << std::hex << a << " is an ancestor of " << b;
                }
    }

    // Every drawn tile faces the camera somewhere. Where the culler judges the tile against the
    // frustum (level 3 and deeper, 6 and deeper above zoom 10), its surface is not wholly beyond one
    // edge of the view. That a sample point projects into the view is not asked: the levels the
    // frustum skips and the tiles at the frustum's corners, which no single plane separates, may
    // lie just off the screen.
    void CheckEachFacesAndReaches(float zoom)
    {
        int wrong = 0;
        for (const pz::shared_ptr<CTileRender>& t : Culler()->GetVisTiles()) {
            if (t->IsElevationOnly())
                continue;
            const uint32 level = LevelOf(t->GetId());
            const pz::Envelope<int>& e = t->GetRectEnclosing();
            bool facing = false;
            int beyond[4] = {0, 0, 0, 0}, inDepth = 0;
            for (int i = 0; i <= 8; ++i) {
                for (int j = 0; j <= 8; ++j) {
                    const pz::Vec2<int> s(int(e.left + (int64(e.right) - e.left) * i / 8),
                                          int(e.top + (int64(e.bottom) - e.top) * j / 8));
                    pz::Vec3<double> p = m_globe->TransformShiftedToCartesian(s);
                    facing = facing || m_globe->IsNormalFrontFacing(p, m_camera.get());
                    bool depth = false;
                    const pz::Vec2<double> px = m_view->TransformToScreen(p, &depth);
                    if (!depth)
                        continue;
                    ++inDepth;
                    beyond[0] += px.x < 0;
                    beyond[1] += px.x > kWidth;
                    beyond[2] += px.y < 0;
                    beyond[3] += px.y > kHeight;
                }
            }
            const bool judged = level >= 3 && !(level <= 5 && zoom > 10);
            const bool offOneEdge = inDepth == 81 && std::any_of(beyond, beyond + 4, [](int n) { return n == 81; });
            if ((!facing || (judged && offOneEdge)) && ++wrong <= 5)
                ADD_FAILURE() << "tile " << std::hex << t->GetId() << std::dec << " (level " << level << ") "
                              << (facing ? "lies beyond one edge of the view" : "faces away");
        }
        EXPECT_EQ(0, wrong);
    }

    std::string Listing()
    {
        std::ostringstream out;
        for (const pz::shared_ptr<CTileRender>& t : Culler()->GetVisTiles()) {
            char line[48];
            const char* kind = t->IsElevationOnly() ? " elevation" : "";
            std::snprintf(line, sizeof line, "%016" PRIx64 "%s\n", t->GetId(), kind);
            out << line;
        }
        return out.str();
    }
};

TEST_P(CullerBruteForce, ListHoldsAgainstRaysAndTheCheckedInList)
{
    const TPose& pose = GetParam();
    Pose(8.5, 47.3, pose.zoom, pose.pitch, kWidth, kHeight, 0, pose.roll);
    Pass();
    ASSERT_FALSE(Culler()->GetVisTiles().empty());
    EXPECT_EQ(pose.horizonMode, Culler()->GetConstantProps().horizonValid) << "the view's roll " << m_view->GetRollDeg();
    const std::vector<uint64> all = Ids(kAll);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(), [](uint64 a, uint64 b) { return a > b; }));
    if (pose.bruteForce) {
        CheckRays();
        CheckNoAncestors();
        CheckEachFacesAndReaches(pose.zoom);
    }

    const std::string path = std::string(QOR_CULLER_LISTS_DIR) + "/" + pose.name + ".txt";
    const std::string listing = Listing();
    if (std::getenv("QOR_CULLER_LISTS_WRITE")) {
        std::ofstream(path) << listing;
        return;
    }
    std::ifstream file(path);
    ASSERT_TRUE(file.good()) << path << " is missing; QOR_CULLER_LISTS_WRITE=1 writes it";
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(expected.str(), listing) << "the visible list of " << pose.name << " changed";
}

INSTANTIATE_TEST_SUITE_P(Poses, CullerBruteForce, ::testing::ValuesIn(kPoses),
                         [](const ::testing::TestParamInfo<TPose>& info) { return std::string(info.param.name); });

} // namespace CullerBruteForce_test
} // namespace
