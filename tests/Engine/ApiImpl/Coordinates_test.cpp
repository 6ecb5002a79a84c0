/*
 * Checks the engine's geographic position: its no-position value, validity limits, tolerant
 * equality, bearings, interpolation along a list, binary form and the shared handle. Angles are
 * held as doubles in degrees, while distances are measured after conversion to integer engine
 * units, so some checks are exact and others allow a tolerance. A default position holds
 * 2147483647 in both angles, and validity, equality and saving each treat that value in their own
 * way.
 */
#include "support/FakeSdkFixture.h"

#include <API/Coordinates.h>
#include <DBTools/WGS84Utils.h>
#include <Engine/ApiImpl/CoordinatesImpl.h>
#include <Platform/IO/MemStream.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {
namespace Coordinates_test {

namespace {

using qorImpl::CCoordinates;
using CoordinatesList = qorImpl::CObjListImpl<qor::ICoordinates, CCoordinates, qor::Coordinates>;

class CoordinatesTest : public qortest::FakeSdkTest {
protected:

    static CoordinatesList ListOf(std::initializer_list<CCoordinates> items)
    {
        CoordinatesList list;
        for (const CCoordinates& c : items)
            list.AppendItem(c);
        return list;
    }
    // The record is three 32-bit integers, latitude, longitude and altitude, 12 bytes in all. They
    // are copied out with memcpy, which puts no demand on the alignment of the stream's block.
    static std::vector<int32_t> Saved(const CCoordinates& c)
    {
        pz::BinMem mem;
        EXPECT_TRUE(c.SaveTo(mem));
        EXPECT_EQ(12, mem.GetSize());
        std::vector<int32_t> fields(3);
        std::memcpy(fields.data(), mem.GetBuffer(), 12);
        return fields;
    }
};

TEST_F(CoordinatesTest, ProducedAndResetHoldTheNoPositionValue)
{
    qor::ICoordinates* made = nullptr;
    ASSERT_EQ(0, Sdk().Produce(made));
    EXPECT_EQ(2147483647.0, made->GetLatitude());
    EXPECT_EQ(2147483647.0, made->GetLongitude());
    // Only the angles carry the no-position value; the altitude starts at 0, so it cannot be used
    // to recognise an unset position.
    EXPECT_EQ(0.0, made->GetAltitude());
    EXPECT_FALSE(made->HasCoordinates());
    made->Assign(1.0, 2.0, 3.0, 0);
    EXPECT_TRUE(made->HasCoordinates());
    made->Reset();
    EXPECT_EQ(2147483647.0, made->GetLatitude());
    EXPECT_EQ(0.0, made->GetAltitude());
    // Produce hands over an object that the caller has to release.
    made->Release();
    // The no-position value saturates in engine units instead of overflowing.
    EXPECT_EQ(pz::Vec2<int>(INT_MAX, INT_MAX), CCoordinates().ToVec2i());
}

// The limits are 90 and 180 degrees with a millionth of tolerance: 90.0000005 still passes, while
// 90.000001, on the edge itself, does not.
TEST_F(CoordinatesTest, ValidityBoundsAreStrict)
{
    const struct {
        double latitude, longitude;
        bool valid;
    } cases[] = {
        {90.0000005, 0, true},   {90.000001, 0, false}, {-90.0000005, 0, true}, {-90.000001, 0, false},
        {0, -180.0000005, true}, {0, 180.000001, false}, {0, -180.000001, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.valid, CCoordinates(c.latitude, c.longitude, 0).HasCoordinates()) << c.latitude << " " << c.longitude;
}

// Each of the three values may differ by less than a millionth: a latitude off by 0.0000005 is
// equal, one off by 0.000002 is not. A NaN altitude makes the positions unequal, as comparisons
// with NaN are false.
TEST_F(CoordinatesTest, EqualityWithinAMillionth)
{
    const CCoordinates base(45.0, 7.0, 100.0);
    const struct {
        CCoordinates other;
        bool equal;
    } cases[] = {
        {CCoordinates(45.0000005, 7.0, 100.0), true},
        {CCoordinates(45.000002, 7.0, 100.0), false},
        {CCoordinates(45.0, 6.999998, 100.0), false},
        {CCoordinates(45.0, 7.0, 100.0000005), true},
        {CCoordinates(45.0, 7.0, 100.000002), false},
        {CCoordinates(45.0, 7.0, std::nan("")), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.equal, base.Equals(c.other)) << c.other.GetLatitude() << " " << c.other.GetLongitude();
        EXPECT_EQ(c.equal, c.other == base);
    }
    const CCoordinates invalid;
    // A position without coordinates equals nothing, not even itself. To find out whether a
    // position is unset, ask HasCoordinates and do not compare with a default one.
    EXPECT_FALSE(invalid.Equals(invalid));
    EXPECT_TRUE(invalid != invalid);
    EXPECT_FALSE(base.Equals(invalid));
}

// Bearings run clockwise from north: 0 north, 90 east, 180 south, 270 west. A tolerance of 0 asks
// for the exact number. From 10,10 to 11,11 the answer lies just under 45, because a degree of
// longitude is shorter than one of latitude there, and the way back is 180 more.
TEST_F(CoordinatesTest, AzimuthStaysInAFullTurn)
{
    const struct {
        double lat1, lon1, lat2, lon2;
        double azimuth, tolerance;
    } cases[] = {
        {0, 0, 1, 0, 0, 0},
        {0, 0, -1, 0, 180, 0},
        {0, 0, 0, 1, 90, 1e-6},
        {0, 0, 0, -1, 270, 1e-6},
        {0, 0, 0.000001, 0.000001, 0, 0}, // one step of 1/360,000 degree: the same position
        {10, 10, 11, 11, 44.6, 0.5},
        {10, 10, 9, 9, 224.6, 0.5},
        {45, 179.9, 45, -179.9, 90, 0.1}, // east across the antimeridian, not 450
        {45, -179.9, 45, 179.9, 270, 0.1},
    };
    for (const auto& c : cases) {
        const double a = CCoordinates(c.lat1, c.lon1, 0).GetAzimuth(CCoordinates(c.lat2, c.lon2, 0));
        EXPECT_NEAR(c.azimuth, a, c.tolerance) << c.lat1 << "," << c.lon1 << " -> " << c.lat2 << "," << c.lon2;
    }
    // Antipodal points and values without meaning still give a number in [0, 360).
    const double odd[][4] = {{0, 0, 0, 180}, {30, 10, -30, -170}, {0, 0, std::nan(""), 1}, {0, 0, 1e300, -1e300}};
    for (const auto& c : odd) {
        const double a = CCoordinates(c[0], c[1], 0).GetAzimuth(CCoordinates(c[2], c[3], 0));
        EXPECT_FALSE(std::isnan(a)) << c[2] << " " << c[3];
        EXPECT_GE(a, 0.0);
        // 360 itself is excluded because it would be a second number for north.
        EXPECT_LT(a, 360.0);
    }
}

TEST_F(CoordinatesTest, PositionInListRejectsBadFractionsAndCopiesOneItem)
{
    const CoordinatesList one = ListOf({CCoordinates(45.123456789, 7.987654321, 12.345)});
    // NaN is among the bad fractions because it is neither below 0 nor above 1, so a check for
    // those two cases alone would let it through.
    for (double bad : {1.5, -0.1, std::nan("")}) {
        CCoordinates c(1, 2, 3);
        EXPECT_EQ(-15, c.SetFromPositionInList(one, bad));
        // A refused call leaves the old position untouched.
        EXPECT_EQ(1.0, c.GetLatitude());
        EXPECT_EQ(3.0, c.GetAltitude());
    }
    CCoordinates c;
    // An empty list has nothing to take a position from, so even a valid fraction gets -15.
    EXPECT_EQ(-15, c.SetFromPositionInList(CoordinatesList(), 0.5));
    for (double fraction : {0.0, 0.7, 1.0}) {
        ASSERT_EQ(0, c.SetFromPositionInList(one, fraction));
        // Exact equality: with one item its doubles are copied and not passed through integer
        // units, which would round away the last decimals.
        EXPECT_EQ(45.123456789, c.GetLatitude());
        EXPECT_EQ(7.987654321, c.GetLongitude());
        EXPECT_EQ(12.345, c.GetAltitude());
    }
}

TEST_F(CoordinatesTest, PositionInListFollowsTheLegs)
{
    // 28,770 units of latitude measure exactly 1000 m on the local plane.
    const CCoordinates a(0, 0, 100), b(28770 / 3200000.0, 0, 500);
    ASSERT_EQ(1000u, CWGS84Utils::GetDistMFromWGS84(a.ToVec2i(), b.ToVec2i()));
    CCoordinates c;
    ASSERT_EQ(0, c.SetFromPositionInList(ListOf({a, b}), 0.25));
    // A quarter of 1000 m is 250 m. The metre of tolerance covers rounding to whole units and
    // whole metres.
    EXPECT_NEAR(250.0, CWGS84Utils::GetDistMFromWGS84(a.ToVec2i(), c.ToVec2i()), 1.0);
    // The altitude follows the same ratio as the way: 75 + 125 = 200.
    EXPECT_DOUBLE_EQ(0.75 * 100 + 0.25 * 500, c.GetAltitude());
    EXPECT_EQ(0.0, c.GetLongitude());

    // Three legs: 0.5 of 2000 m ends the first 1000 m leg exactly.
    const CCoordinates d(2 * 28770 / 3200000.0, 0, 0);
    ASSERT_EQ(0, c.SetFromPositionInList(ListOf({a, b, d}), 0.5));
    EXPECT_EQ(b.ToVec2i(), c.ToVec2i());
    EXPECT_DOUBLE_EQ(500.0, c.GetAltitude());

    // Coinciding items: no ratio on a zero-length leg, its first item is taken.
    const CCoordinates same(10, 20, 30);
    ASSERT_EQ(0, c.SetFromPositionInList(ListOf({same, same, same}), 0.5));
    EXPECT_EQ(same.ToVec2i(), c.ToVec2i());
    EXPECT_EQ(30.0, c.GetAltitude());
}

TEST_F(CoordinatesTest, StreamFormInTenMillionths)
{
    // Values are multiplied by ten million and rounded to the nearest integer: 0.0000123 gives
    // 123, and -0.00000005 gives -0.5, which becomes -1 and not 0.
    EXPECT_EQ((std::vector<int32_t>{123, -1, 1000000000}), Saved(CCoordinates(0.0000123, -0.00000005, 100.0)));
    // Beyond the field's range, on either side, a value is written as INT_MIN: the no-position
    // angles and an altitude above the field's reach alike.
    EXPECT_EQ((std::vector<int32_t>{INT_MIN, INT_MIN, 0}), Saved(CCoordinates()));
    EXPECT_EQ((std::vector<int32_t>{0, 0, INT_MIN}), Saved(CCoordinates(0, 0, -300.0)));
    // 214.7483648 becomes 2147483648, one more than the field can hold. The line after it shows
    // the largest angles that still fit, so -INT_MAX is a real value and only INT_MIN marks one
    // out of range.
    EXPECT_EQ((std::vector<int32_t>{0, INT_MIN, INT_MIN}), Saved(CCoordinates(0, 214.7483648, 300.0)));
    EXPECT_EQ((std::vector<int32_t>{INT_MAX, -INT_MAX, 0}), Saved(CCoordinates(214.7483647, -214.7483647, 0)));

    const CCoordinates source(48.1234567, -11.7654321, -12.5);
    pz::BinMem mem;
    ASSERT_TRUE(source.SaveTo(mem));
    mem.SeekStart();
    CCoordinates back;
    ASSERT_TRUE(back.LoadFrom(mem));
    // The stored step is a ten-millionth, finer than the millionth Equals allows, so a saved
    // position equals its source.
    EXPECT_TRUE(back.Equals(source));

    // A stream that ends after the longitude keeps the two fields read.
    const int32_t two[] = {450000000, 70000000};
    pz::BinMem shortMem(const_cast<int32_t*>(two), sizeof two, false);
    CCoordinates partial(1, 2, 3);
    EXPECT_FALSE(partial.LoadFrom(shortMem));
    EXPECT_EQ(45.0, partial.GetLatitude());
    EXPECT_EQ(7.0, partial.GetLongitude());
    // The altitude keeps the 3 it had before the load, so after a false answer the object may mix
    // new and old values.
    EXPECT_EQ(3.0, partial.GetAltitude());

    // A write that fails stops the record.
    char room[8];
    // Eight bytes take the latitude and the longitude; the altitude no longer fits and the save
    // reports it.
    pz::BinMem fixed(room, sizeof room, true);
    EXPECT_FALSE(source.SaveTo(fixed));
}

TEST_F(CoordinatesTest, HandleFromValues)
{
    // A single value makes no position, so it is ignored and the angles stay unset. Two values are
    // enough, a third is the altitude and a fourth has no effect.
    const qor::Coordinates one({45.0});
    EXPECT_EQ(2147483647.0, one->GetLatitude());
    EXPECT_FALSE(one->HasCoordinates());
    const qor::Coordinates four({45.0, 7.0, 300.0, 99.0});
    EXPECT_EQ(45.0, four->GetLatitude());
    EXPECT_EQ(7.0, four->GetLongitude());
    EXPECT_EQ(300.0, four->GetAltitude());
    const qor::Coordinates two({45.0, 7.0});
    EXPECT_EQ(7.0, two->GetLongitude());
    EXPECT_EQ(0.0, two->GetAltitude());
    const qor::Coordinates values(1.5, 2.5, 3.5);
    EXPECT_EQ(3.5, values->GetAltitude());
    EXPECT_FALSE(values.isDefault());
    // The default instance stays at the no-position value.
    EXPECT_FALSE(qor::Coordinates()->HasCoordinates());
}

} // namespace

} // namespace Coordinates_test
} // namespace
