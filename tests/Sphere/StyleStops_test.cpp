// Zoom-stop evaluation over the four value kinds: the easing choice, the ends of the stop range,
// the blends and the stops that lack their value.
#include <Sphere/EasingFunctions.h>
#include <Sphere/StyleContainer.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace StyleStops_test {

using pz::shared_ptr;

constexpr int kValue = 10; // the component a stop holds its value under
constexpr unsigned int kBlack = 0xFF000000;
constexpr unsigned int kBlue = 0xFF0000FF;

// A stops container filled stop by stop.
class Stops {
public:
    Stops() : m_stops(pz::make_shared<CStyleContainer>()) {}
    // A stop at zoom without a value.
    CStyleContainer& Add(long zoom)
    {
        shared_ptr<CStyleContainer> stop = pz::make_shared<CStyleContainer>();
        stop->InsertKeyValue(IStyleContainer::eComponentIdentifier, static_cast<unsigned int>(zoom));
        shared_ptr<IStyleContainer> child = stop;
        m_stops->InsertKeyValue(zoom, child);
        return *stop;
    }
    template <class T> Stops& Add(long zoom, T value)
    {
        Add(zoom).InsertKeyValue(kValue, value);
        return *this;
    }
    Stops& Easing(unsigned int type)
    {
        m_stops->InsertKeyValue(IStyleContainer::eComponentEasingType, type);
        return *this;
    }
    IStyleContainer* get() const { return m_stops.get(); }

private:
    shared_ptr<CStyleContainer> m_stops;
};

class StyleStopsTest : public qortest::PlatformTest {};

// Evaluates with every operation of one kind; out starts as sentinel.
struct Kind {
    const char* name;
    Stops stops;
    double low, high;
    // out after the call, as a double, and the result.
    std::function<bool(IStyleContainer*, int zoom, int easing, double& out)> eval;
};

TEST_F(StyleStopsTest, EndsAndEmptyContainerOverTheFourKinds)
{
    std::vector<Kind> kinds;
    kinds.push_back({"double", Stops().Add(5, 1.5).Add(10, 4.5), 1.5, 4.5, [](IStyleContainer* s, int z, int e, double& o) {
        double v = -1;
        const bool r = IStyleContainer::ComputeDoubleValueFromStops(v, s, kValue, z, e);
        o = v;
        return r;
    }});
    kinds.push_back({"uint32", Stops().Add(5, 3u).Add(10, 8u), 3, 8, [](IStyleContainer* s, int z, int e, double& o) {
        unsigned int v = 999;
        const bool r = IStyleContainer::ComputeUINT32ValueFromStops(v, s, kValue, z, e);
        o = v;
        return r;
    }});
    kinds.push_back({"colour", Stops().Add(5, 0x01020304u).Add(10, 0x05060708u), 0x01020304, 0x05060708,
                     [](IStyleContainer* s, int z, int e, double& o) {
                         unsigned int v = 999;
                         const bool r = IStyleContainer::ComputeColorUINT32ValueFromStops(v, s, kValue, z, e);
                         o = v;
                         return r;
                     }});
    kinds.push_back({"bool", Stops().Add(5, true).Add(10, false), 1, 0, [](IStyleContainer* s, int z, int e, double& o) {
        bool v = false;
        const bool r = IStyleContainer::ComputeBOOLValueFromStops(v, s, kValue, z, e);
        o = v;
        return r;
    }});
    for (Kind& k : kinds) {
        double out = 0;
        for (int zoom : {0, 4, 5}) {
            EXPECT_TRUE(k.eval(k.stops.get(), zoom, 0, out)) << k.name << " " << zoom;
            EXPECT_EQ(out, k.low) << k.name << " at or below the first key " << zoom;
        }
        for (int zoom : {11, 30}) {
            EXPECT_TRUE(k.eval(k.stops.get(), zoom, 0, out)) << k.name << " " << zoom;
            EXPECT_EQ(out, k.high) << k.name << " above the last key " << zoom;
        }
        EXPECT_TRUE(k.eval(k.stops.get(), 10, 0, out)) << k.name;
        if (std::string(k.name) != "bool") { // bool ORs the lower stop in at the upper key
            EXPECT_EQ(out, k.high) << k.name << " at the last key";
        }

        Stops empty;
        out = 0;
        EXPECT_FALSE(k.eval(empty.get(), 7, 0, out)) << k.name;
        EXPECT_EQ(out, k.name == std::string("bool") ? 0 : (k.name == std::string("double") ? -1 : 999)) << k.name;
        EXPECT_FALSE(k.eval(nullptr, 7, 0, out)) << k.name;
    }
}

TEST_F(StyleStopsTest, ColourChannelsAreEasedOnTheirOwn)
{
    // Black to blue from zoom 5 to 10, zoom 7: t = 0.4 and the blue channel 255 * 0.4 = 102.
    Stops stops;
    stops.Add(5, kBlack).Add(10, kBlue).Easing(0);
    unsigned int out = 0;
    EXPECT_TRUE(IStyleContainer::ComputeColorUINT32ValueFromStops(out, stops.get(), kValue, 7, 0));
    EXPECT_EQ(out, 0xFF000066u);
    // Each channel truncated and kept to 8 bits: the red channel falls from 0x80 to 0x10.
    Stops mixed;
    mixed.Add(0, 0x80FF0010u).Add(3, 0x1000FF10u);
    EXPECT_TRUE(IStyleContainer::ComputeColorUINT32ValueFromStops(out, mixed.get(), kValue, 1, 0));
    // t is 1/3 in single precision: alpha 128 - 112/3 = 90.67, green 255/3 = 85.0000..., red 255 * 2/3.
    EXPECT_EQ(out >> 24, 90u);
    EXPECT_EQ((out >> 16) & 0xFF, 169u);
    EXPECT_EQ((out >> 8) & 0xFF, 85u);
    EXPECT_EQ(out & 0xFF, 0x10u);
    // A curve that leaves 0..1 takes a channel outside 0..255: only its low 8 bits are kept. Back-in
    // at 0.5 is -0.0876975: the rising red channel truncates to -22 (0xEA), the falling blue one to
    // 277 (0x15).
    Stops overshoot;
    overshoot.Add(0, 0x000000FFu).Add(2, 0x00FF0000u);
    EXPECT_TRUE(IStyleContainer::ComputeColorUINT32ValueFromStops(out, overshoot.get(), kValue, 1,
                                                                  ICameraView::EasingBackIn));
    EXPECT_EQ(out, 0x00EA0015u);
}

TEST_F(StyleStopsTest, Uint32StepsAtTheUpperKey)
{
    Stops stops;
    stops.Add(5, kBlack).Add(10, kBlue);
    for (int zoom = 6; zoom <= 10; ++zoom) {
        unsigned int out = 0;
        EXPECT_TRUE(IStyleContainer::ComputeUINT32ValueFromStops(out, stops.get(), kValue, zoom, 0));
        EXPECT_EQ(out, zoom < 10 ? kBlack : kBlue) << zoom;
    }
    // The factor of an overshooting curve truncates to 1 before the upper key: lower + (upper - lower).
    Stops wrap;
    wrap.Add(0, 10u).Add(10, 4u);
    unsigned int out = 0;
    EXPECT_TRUE(IStyleContainer::ComputeUINT32ValueFromStops(out, wrap.get(), kValue, 7, ICameraView::EasingBackOut));
    EXPECT_EQ(out, 4u);
}

TEST_F(StyleStopsTest, DoubleBlendUsesSinglePrecisionPositionAndTheChosenCurve)
{
    Stops stops;
    stops.Add(0, 0.0).Add(3, 3.0);
    double out = 0;
    // Default curve quadratic-in: t = float(1/3) widened, squared, times 3.
    EXPECT_TRUE(IStyleContainer::ComputeDoubleValueFromStops(out, stops.get(), kValue, 1, ICameraView::EasingQuadraticIn));
    const double t = static_cast<double>(1.0f / 3.0f);
    EXPECT_EQ(out, 3.0 * (t * t));
    EXPECT_NE(out, 3.0 * ((1.0 / 3.0) * (1.0 / 3.0)));
    // A stored easing type other than 0 wins over the default; a stored 0 does not.
    stops.Easing(ICameraView::EasingLinear);
    EXPECT_TRUE(IStyleContainer::ComputeDoubleValueFromStops(out, stops.get(), kValue, 1, ICameraView::EasingQuadraticIn));
    EXPECT_EQ(out, 3.0 * (t * t));
    stops.Easing(ICameraView::EasingQuadraticOut);
    EXPECT_TRUE(IStyleContainer::ComputeDoubleValueFromStops(out, stops.get(), kValue, 1, ICameraView::EasingLinear));
    EXPECT_EQ(out, 3.0 * EasingFunctions::Tween_QuadraticOutEasing(t));
    // An unset easing type is the default too.
    stops.Easing(IStyleContainer::kUnsetValue);
    EXPECT_TRUE(IStyleContainer::ComputeDoubleValueFromStops(out, stops.get(), kValue, 1, ICameraView::EasingLinear));
    EXPECT_EQ(out, 3.0 * t);
}

TEST_F(StyleStopsTest, BoolFollowsTheFactorThenOrsTheStops)
{
    struct Case {
        bool at5, at10;
        int zoom;
        bool expected;
    };
    const Case cases[] = {
        {false, true, 5, false}, {false, true, 6, true},  {false, true, 10, true}, {false, true, 11, true},
        {true, false, 5, true},  {true, false, 6, true},  {true, false, 10, true}, {true, false, 11, false},
        {false, false, 7, false},
    };
    for (const Case& c : cases) {
        Stops stops;
        stops.Add(5, c.at5).Add(10, c.at10);
        bool out = !c.expected;
        EXPECT_TRUE(IStyleContainer::ComputeBOOLValueFromStops(out, stops.get(), kValue, c.zoom, ICameraView::EasingQuadraticIn));
        EXPECT_EQ(out, c.expected) << c.at5 << " " << c.at10 << " zoom " << c.zoom;
    }
}

TEST_F(StyleStopsTest, StopsWithoutTheirValue)
{
    // A lower stop without the value leaves out as the caller set it (false); an upper one keeps
    // the lower value.
    Stops lowerMissing;
    lowerMissing.Add(5);
    lowerMissing.Add(10, 8.0);
    double out = -3;
    EXPECT_FALSE(IStyleContainer::ComputeDoubleValueFromStops(out, lowerMissing.get(), kValue, 7, 0));
    EXPECT_EQ(out, -3 + (8.0 - -3) * static_cast<double>(0.4f));

    Stops upperMissing;
    upperMissing.Add(5, 2.0);
    upperMissing.Add(10);
    out = -3;
    EXPECT_TRUE(IStyleContainer::ComputeDoubleValueFromStops(out, upperMissing.get(), kValue, 7, 0));
    EXPECT_EQ(out, 2.0);
    // Above the last stop, which lacks the value: nothing is read.
    out = -3;
    EXPECT_FALSE(IStyleContainer::ComputeDoubleValueFromStops(out, upperMissing.get(), kValue, 12, 0));
    EXPECT_EQ(out, -3);

    // Unset uint32 and colour values read as 0, below and above.
    Stops unset;
    unset.Add(5, IStyleContainer::kUnsetValue).Add(10, 0xFF0000FFu);
    unsigned int u = 77;
    EXPECT_FALSE(IStyleContainer::ComputeColorUINT32ValueFromStops(u, unset.get(), kValue, 7, 0));
    EXPECT_EQ(u, 0x66000066u);
    Stops unsetAbove;
    unsetAbove.Add(5, 0xFF0000FFu).Add(10, IStyleContainer::kUnsetValue);
    EXPECT_TRUE(IStyleContainer::ComputeColorUINT32ValueFromStops(u, unsetAbove.get(), kValue, 7, 0));
    // 255 - 255 * float(0.4) is just below 153, truncated.
    EXPECT_EQ(u, 0x98000098u);
    EXPECT_TRUE(IStyleContainer::ComputeUINT32ValueFromStops(u, unsetAbove.get(), kValue, 10, 0));
    EXPECT_EQ(u, 0u);
}

} // namespace StyleStops_test
} // namespace
