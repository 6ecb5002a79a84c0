#include <Platform/Math/EnvelopeBuilder.h>

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace EnvelopeBuilder_test {

using Box = pz::Envelope<int>;
using Point = pz::Vec2<int>;

// Points in the order given, the origin among them wherever it stands; the box is the same as the
// whole-list bounding box, which never starts from the all-zero value.
TEST(EnvelopeBuilder, EveryPointCountsTheOriginToo)
{
    const struct {
        const char* name;
        std::vector<Point> points;
        Box box;
    } cases[] = {
        {"the origin first", {{0, 0}, {1000, 0}, {1000, 1000}}, {0, 0, 1000, 1000, false}},
        {"the origin last", {{1000, 0}, {1000, 1000}, {0, 0}}, {0, 0, 1000, 1000, false}},
        {"the origin twice, then negative", {{0, 0}, {0, 0}, {-5, 7}}, {-5, 0, 0, 7, false}},
        {"the origin alone", {{0, 0}}, {0, 0, 0, 0, false}},
        {"one point", {{3, -4}}, {3, -4, 3, -4, false}},
    };
    for (const auto& c : cases) {
        pz::EnvelopeBuilder<int> builder;
        for (const Point& p : c.points)
            builder.Add(p);
        EXPECT_FALSE(builder.IsEmpty()) << c.name;
        EXPECT_EQ(builder.Get(), c.box) << c.name;
        EXPECT_EQ(builder.Get(), Box(c.points.data(), unsigned(c.points.size()))) << c.name;
    }
}

TEST(EnvelopeBuilder, BoxesComeInByTheirCorners)
{
    pz::EnvelopeBuilder<int> builder;
    EXPECT_TRUE(builder.IsEmpty());
    EXPECT_TRUE(builder.Get().IsNull()) << "nothing added: no box";
    // The all-zero box is the point at the origin here; a flipped one comes in normalised.
    builder.Add(Box(0, 0, 0, 0, false));
    EXPECT_FALSE(builder.IsEmpty());
    builder.Add(Box(1000, 1000, 500, 0, false));
    EXPECT_EQ(builder.Get(), Box(0, 0, 1000, 1000, false));
    builder.Add(-3, 2000);
    EXPECT_EQ(builder.Get(), Box(-3, 0, 1000, 2000, false));
}

} // namespace EnvelopeBuilder_test
} // namespace
