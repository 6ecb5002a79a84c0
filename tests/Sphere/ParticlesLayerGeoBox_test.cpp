// The wind layer's geographic box from the screen corners: the corners' bounding box, the square
// around the centre when a corner is off the globe or the diagonal shares a longitude, all
// latitudes when it shares a latitude, and raw longitudes across the 180-degree meridian.
#include <Sphere/Layers/ParticlesLayer.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using V = pz::Vec2<int>;

TEST(ParticlesLayerGeoBox, FromTheCorners)
{
    struct Case {
        const char* what;
        V a, b, c, d, e;
        double altitude;
        V min, max;
    };
    const V e(1000, 2000);
    const std::vector<Case> cases = {
        {"all on the globe", {50, -10}, {-30, 40}, {-20, -15}, {60, 35}, e, 1e6, {-30, -15}, {60, 40}},
        {"corner off the globe", {576000000, 0}, {-30, 40}, {-20, -15}, {60, 35}, e, 1000.6, {1000 - 32019, 2000 - 32019},
         {1000 + 32019, 2000 + 32019}},
        {"diagonal shares a longitude, capped", {7, -10}, {7, 40}, {-20, -15}, {60, 35}, e, 1e7,
         {1000 - 144000000, 2000 - 144000000}, {1000 + 144000000, 2000 + 144000000}},
        {"diagonal shares a latitude", {50, 40}, {-30, 40}, {-20, -15}, {60, 35}, e, 1e6, {-30, -288000000},
         {60, 288000000}},
        {"unknown altitude: the widest square", {576000000, 0}, {-30, 40}, {-20, -15}, {60, 35}, e,
         std::numeric_limits<double>::quiet_NaN(), {1000 - 144000000, 2000 - 144000000},
         {1000 + 144000000, 2000 + 144000000}},
        {"raw longitudes over the meridian", {-570000000, -10}, {570000000, 40}, {560000000, -15}, {-565000000, 35},
         e, 1e6, {-570000000, -15}, {570000000, 40}},
    };
    for (const Case& c : cases) {
        V min, max;
        ParticlesLayer::GeoBox(c.a, c.b, c.c, c.d, c.e, c.altitude, min, max);
        EXPECT_EQ(c.min.x, min.x) << c.what;
        EXPECT_EQ(c.min.y, min.y) << c.what;
        EXPECT_EQ(c.max.x, max.x) << c.what;
        EXPECT_EQ(c.max.y, max.y) << c.what;
    }
}

} // namespace
