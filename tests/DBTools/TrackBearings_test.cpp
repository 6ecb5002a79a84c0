#include "../../Src/DBTools/Src/TrackBearings.h"

#include "support/PlatformFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace TrackBearings_test {

using V = pz::Vec2<int>;

class TrackBearings : public qortest::PlatformTest {};

// The table serves only two consecutive points of the track's own array; any other pair (points
// of the track that do not follow each other, copies) gets its bearings worked out.
TEST_F(TrackBearings, TableOnlyForConsecutiveTrackPoints)
{
    // North, east, south.
    const std::vector<V> track = {V(0, 0), V(0, 100), V(100, 100), V(100, 0)};
    dbtools::CTrackBearings bearings;
    ASSERT_TRUE(bearings.Init(track.data(), uint32(track.size())));
    const V copies[2] = {track[2], track[3]};
    const V beyond[2] = {track[3], V(0, 0)};
    struct Case {
        const char* what;
        const V& a;
        const V& b;
        double forward, backward;
    } cases[] = {
        {"consecutive", track[1], track[2], 90.0, 270.0},
        {"not consecutive", track[0], track[2], 45.0, 225.0},
        {"copies", copies[0], copies[1], 180.0, 0.0},
        {"the last point and a copy", track[3], beyond[1], 270.0, 90.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.forward, bearings.Forward(c.a, c.b)) << c.what;
        EXPECT_DOUBLE_EQ(c.backward, bearings.Backward(c.a, c.b)) << c.what;
    }
}

} // namespace TrackBearings_test
} // namespace
