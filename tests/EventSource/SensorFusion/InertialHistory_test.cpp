#include <EventSource/SensorFusion/InertialHistory.h>

#include <gtest/gtest.h>

#include <support/PlatformFixture.h>

namespace {
namespace InertialHistory_test {

using esm::sf::InertialHistory;

class VehicleFrameHistory : public qortest::PlatformTest {};

float X(const InertialHistory& h, double t)
{
    float x = -1, y, z;
    EXPECT_TRUE(h.GetData(t, x, y, z));
    return x;
}

TEST_F(VehicleFrameHistory, IgnoresInsertsAndDrops)
{
    InertialHistory h;
    float x = 5, y = 5, z = 5;
    EXPECT_FALSE(h.GetData(1.0, x, y, z));
    EXPECT_EQ(x, 0.0f);
    h.PushData(0.0, 1, 1, 1); // before the clock starts
    EXPECT_EQ(h.GetSize(), 0u);

    h.PushData(16, 16, 0, 0);
    h.PushData(10, 10, 0, 0); // more than 5 s back
    EXPECT_EQ(h.GetSize(), 1u);
    h.PushData(15.5, 15.5, 0, 0);
    EXPECT_EQ(h.GetSize(), 2u);
    EXPECT_EQ(X(h, 15.0), 15.5f); // inserted before 16: now the first
    h.PushData(16, 17, 0, 0);     // an equal time goes after its equal
    EXPECT_EQ(X(h, 16.5), 17.0f);
    h.PushData(15.8, 15.8, 0, 0);
    EXPECT_EQ(h.GetSize(), 4u);

    h.PushData(20.6, 20, 0, 0); // 15.5 is older than 20.6 - 5
    EXPECT_EQ(h.GetSize(), 4u);
    EXPECT_EQ(X(h, 1.0), 15.8f);
    EXPECT_FALSE(h.GetData(0.0, x, y, z));

    h.ResetData();
    EXPECT_EQ(h.GetSize(), 0u);
}

TEST_F(VehicleFrameHistory, OverlapWeightedWindow)
{
    InertialHistory constant;
    for (int k = 1; k <= 500; ++k)
        constant.PushData(k * 0.01, 1.5, -2.5, 9.75);
    float x, y, z;
    for (double t : {0.003, 0.5, 2.777, 4.99, 5.0, 7.0}) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(constant.GetData(t, x, y, z));
        EXPECT_FLOAT_EQ(x, 1.5f);
        EXPECT_FLOAT_EQ(y, -2.5f);
        EXPECT_FLOAT_EQ(z, 9.75f);
    }

    InertialHistory h;
    h.PushData(1.0, 0, 0, 0);
    h.PushData(1.5, 10, 1, 0);
    h.PushData(1.6, 20, 2, 0);
    h.PushData(3.0, 30, 3, 0);
    struct Case {
        double t;
        float x;
    } cases[] = {
        {0.5, 0},           // before the first: its values
        {3.5, 30},          // after the last: its values
        {1.2, (0.5f * 10 + 0.035f * 20) / 0.535f}, // window clipped at the first sample
        {1.5, (0.335f * 10 + 0.1f * 20 + 0.235f * 30) / 0.67f},
        {2.9, 30},          // clipped at the last sample
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        ASSERT_TRUE(h.GetData(c.t, x, y, z));
        EXPECT_NEAR(x, c.x, 1e-4);
        EXPECT_NEAR(y, c.x / 10, 1e-5);
    }
}

} // namespace InertialHistory_test
} // namespace
