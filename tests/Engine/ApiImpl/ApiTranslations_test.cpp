#include "support/FakeSdkServices.h"
#include "support/PlatformFixture.h"

#include <Engine/ApiImpl/ApiTranslations.h>
#include <Sphere/CSphere.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

namespace {
namespace ApiTranslations_test {

namespace {

using namespace qorTranslations;

class ApiTranslationsTest : public qortest::PlatformTest {
protected:
    static std::u16string Text(const char16_t* text) { return text; }
};

TEST_F(ApiTranslationsTest, DegreesAndUnitsRoundHalfAwayFromZero)
{
    const struct {
        double degrees;
        int units;
    } cases[] = {
        {45.5, 145600000}, {-0.0000001, 0}, {-0.00000016, -1}, {0.00000016, 1}, {-180.0, -576000000},
        // Beyond the 32-bit range (the no-position value) the units saturate.
        {2147483647.0, INT_MAX}, {-2147483647.0, INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.units, qor2pz(qorImpl::CCoordinates(c.degrees, c.degrees, 0)).y) << c.degrees;
    const qorImpl::CCoordinates one = pz2qor(pz::Vec2<int>(1, -1));
    EXPECT_DOUBLE_EQ(0.0000003125, one.GetLongitude());
    EXPECT_DOUBLE_EQ(-0.0000003125, one.GetLatitude());
    EXPECT_EQ(0.0, one.GetAltitude());
    EXPECT_EQ(pz::Vec2<int>(7, -8), qor2pz(qor::XyType<int>{7, -8}));
}

// The SDK rounds degrees to units, the globe truncates toward zero: a point the API hands in may
// land one unit apart on the globe's own conversion, never more.
TEST_F(ApiTranslationsTest, GlobeTruncatesWhereTheSdkRoundsOneUnitApartAtMost)
{
    CSphere globe(0);
    const struct {
        double lon, lat;
        int dx, dy; // globe minus SDK
    } cases[] = {
        {12.5, -45.25, 0, 0},                           // exact in units
        {0.00000016, -0.00000016, -1, 1},               // half a unit and more: the SDK goes away from zero
        {45.5 + 0.7 / 3200000, -(45.5 + 0.7 / 3200000), -1, 1},
        {-0.0000001, 0.0000001, 0, 0},                  // under half a unit: both give 0
    };
    for (const auto& c : cases) {
        const pz::Vec2<int> sdk = qor2pz(qorImpl::CCoordinates(c.lat, c.lon, 0));
        const pz::Vec2<int> own = globe.TransformLatLonToShifted(pz::Vec2<double>(c.lon, c.lat));
        EXPECT_EQ(c.dx, own.x - sdk.x) << c.lon;
        EXPECT_EQ(c.dy, own.y - sdk.y) << c.lat;
    }
    for (int i = 0; i < 1000; ++i) {
        const double lon = -180.0 + i * 0.36000037;
        const double lat = -90.0 + i * 0.18000011;
        const pz::Vec2<int> sdk = qor2pz(qorImpl::CCoordinates(lat, lon, 0));
        const pz::Vec2<int> own = globe.TransformLatLonToShifted(pz::Vec2<double>(lon, lat));
        EXPECT_LE(std::abs(own.x - sdk.x), 1) << lon;
        EXPECT_LE(std::abs(own.y - sdk.y), 1) << lat;
    }
}

TEST_F(ApiTranslationsTest, RectanglesBothWays)
{
    EXPECT_EQ(pz::Envelope<int>(10, 20, 40, 60, false), qor2pz(qor::RectType<int>{10, 20, 30, 40}));
    // A negative size is kept as it is, not normalised.
    pz::Envelope<int> e;
    qor2pz(qor::RectType<int>{10, 20, -30, -40}, e);
    EXPECT_EQ(pz::Envelope<int>(10, 20, -20, -20, false), e);

    const qorImpl::CRectangleGeographicArea area(qorImpl::CCoordinates(48, 11, 5), qorImpl::CCoordinates(47, 12, 5));
    const pz::Envelope<int> expected(35200000, 150400000, 38400000, 153600000, false);
    EXPECT_EQ(expected, qor2pz(area));
    const qorImpl::CRectangleGeographicArea back = pz2qor(expected);
    EXPECT_EQ(48.0, back.TopLeft().GetLatitude());
    EXPECT_EQ(11.0, back.TopLeft().GetLongitude());
    EXPECT_EQ(47.0, back.BottomRight().GetLatitude());
    EXPECT_EQ(12.0, back.BottomRight().GetLongitude());
    EXPECT_EQ(0.0, back.TopLeft().GetAltitude());
    qorImpl::CRectangleGeographicArea into;
    pz2qor(into, expected);
    EXPECT_TRUE(into.Equals(back));
}

TEST_F(ApiTranslationsTest, RouteErrorCodes)
{
    const int table[41] = {0,   -19, -14, -20, -35, -3,  -20, -14, -15, -5,  -15, -3,  -1,  -1,
                           -37, -25, -22, -25, -38, -1,  -1,  -1,  -1,  -1,  -15, -1,  -19, -19,
                           -19, -1,  -15, -15, -15, -19, -19, -19, -1,  -39, -25, -20, -18};
    for (int i = 0; i < 41; ++i)
        EXPECT_EQ(table[i], GetApiError(i)) << i;
    EXPECT_EQ(-1, GetApiError(41));
    EXPECT_EQ(-1, GetApiError(-1));
    EXPECT_EQ(-1, GetApiError(INT_MIN));
}

TEST_F(ApiTranslationsTest, RouteErrorTextsFollowTheCurrentLocalization)
{
    // Without an SDK the English texts; numbers without a text give "".
    EXPECT_EQ(u"Some databases expired", Text(GetApiErrorMsg(24)));
    EXPECT_EQ(u"Failed taxi call", Text(GetApiErrorMsg(35)));
    for (int none : {29, 23, 36, 0, -1, 40})
        EXPECT_EQ(u"", Text(GetApiErrorMsg(none))) << none;

    auto registry = std::make_unique<qortest::ScopedRegistry>();
    qortest::FakeLocalization first("first");
    registry->Lend(registry->m_pLocalization, &first);
    EXPECT_EQ(u"first:A8D9A606", Text(GetApiErrorMsg(24)));
    EXPECT_EQ(u"No resources", Text(GetApiErrorMsg(30))); // never translated
    ASSERT_EQ(1u, first.m_Asked.size());
    EXPECT_TRUE(first.m_Asked[0].second);
    registry.reset();

    // A new SDK's localization is used, not the first one kept.
    auto next = std::make_unique<qortest::ScopedRegistry>();
    qortest::FakeLocalization second("second");
    next->Lend(next->m_pLocalization, &second);
    EXPECT_EQ(u"second:1CCFF60D", Text(GetApiErrorMsg(33)));
    next.reset();
}

} // namespace

} // namespace ApiTranslations_test
} // namespace
