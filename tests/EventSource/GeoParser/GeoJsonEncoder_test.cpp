// The GeoJSON writer: the "track_points" collection, one feature per point, its properties.
#include <EventSource/GeoParser/GeoJsonEncoder.h>

#include <Platform/IO/MemStream.h>

#include "support/CommaLocale.h"

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace geoparser;

// Checks the exact text GeoJsonEncoder writes for tracks, points and lists. At and TrackOf build
// the items, Write encodes them into a memory stream and returns its bytes, and Feature, kHead and
// kTail compose the expected text. Comparisons cover the whole document, so a changed space or
// line break fails as well. The last two tests concern number formatting, under a locale with a
// decimal comma and against printf.
class GeoJsonEncoderTest : public qortest::PlatformTest {};
using TItems = pz::vector<pz::shared_ptr<TGenericType>>;

// Ends with the line break before the first feature, while kTail starts with the one after the
// last. Features are joined by a comma and a line break, and a document without any is simply
// kHead + kTail.
const char kHead[] = "{\n\"type\":\"FeatureCollection\",\n\"name\":\"track_points\",\n\"features\":[\n";
const char kTail[] = "\n]\n}\n";

// Takes engine units, 3,200,000 per degree, and leaves the optional parts of the coordinate unset.
TCoordinate At(int x, int y)
{
    TCoordinate c;
    c.m_position = pz::Vec2<int>(x, y);
    return c;
}

// Returns the base type so that tracks can stand beside other kinds in one TItems.
pz::shared_ptr<TGenericType> TrackOf(std::initializer_list<TCoordinate> points)
{
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    for (const TCoordinate& c : points)
        track->m_coordinates.push_back(c);
    return track;
}

// Takes everything from the first byte up to the stream's size, wherever the stream is positioned.
std::string Text(const pz::BinMem& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.GetBuffer()), stream.GetSize());
}

// Takes the encoder from the caller, so a test can use one twice. The check is EXPECT since ASSERT
// cannot be used in a function that returns a value.
std::string Write(GeoJsonEncoder& encoder, const TItems& items)
{
    pz::BinMem out;
    EXPECT_TRUE(encoder.Write(items, out));
    return Text(out);
}

std::string Write(const TItems& items)
{
    GeoJsonEncoder encoder;
    return Write(encoder, items);
}

// The feature text of number id at (x, y) with the properties between.
std::string Feature(int id, const std::string& properties, const char* coordinates)
{
    // The properties directly follow the number, so a non-empty text must bring its own leading
    // comma. The track and segment ids are 0 for every feature; only the point id changes.
    return "{ \"type\" : \"Feature\", \"properties\" : { \"track_id\" : 0, \"track_seg_id\" : 0, "
           "\"track_seg_point_id\" : " +
           std::to_string(id) + properties + "},\"geometry\" : { \"type\" : \"Point\", \"coordinates\" : [" +
           coordinates + "] } }";
}

TEST_F(GeoJsonEncoderTest, OnePointTrackIsTheWholeDocument)
{
    const std::string text = Write({TrackOf({At(6400000, 4800000)})});
    // Spelled out in full instead of using kHead and Feature, so this test also anchors the
    // helpers that the others rely on.
    EXPECT_EQ(text, "{\n\"type\":\"FeatureCollection\",\n\"name\":\"track_points\",\n\"features\":[\n"
                    "{ \"type\" : \"Feature\", \"properties\" : { \"track_id\" : 0, \"track_seg_id\" : 0, "
                    "\"track_seg_point_id\" : 1},\"geometry\" : { \"type\" : \"Point\", \"coordinates\" : "
                    "[2.00000000,1.50000000] } }\n]\n}\n");
}

TEST_F(GeoJsonEncoderTest, EmptyListLeavesTheStreamUntouched)
{
    GeoJsonEncoder encoder;
    pz::BinMem out;
    out.Write("keep", 4);
    EXPECT_FALSE(encoder.Write({}, out));
    EXPECT_EQ(Text(out), "keep");
    // The position is checked besides the content: a refused call must not even rewind the stream.
    EXPECT_EQ(out.Tell(), 4);

    // Otherwise the document starts at the stream's first byte.
    pz::BinMem used;
    used.Write("xxxx", 4);
    // The list holds one track without points, so it is not empty and Write succeeds. The four
    // bytes written before are gone from the result.
    EXPECT_TRUE(encoder.Write({TrackOf({})}, used));
    EXPECT_EQ(Text(used), std::string(kHead) + kTail);
}

TEST_F(GeoJsonEncoderTest, FeaturesPerItemKindAndNumbering)
{
    // The items alternate between kinds that yield features and kinds that do not. Metadata,
    // routes, descriptions and route points add nothing and use up no number.
    pz::shared_ptr<TPoint> point = pz::make_shared<TPoint>();
    point->m_coordinate = At(-3200000, 1600000);
    point->m_pointKind = 1;
    pz::shared_ptr<TCoordinateList> list = pz::make_shared<TCoordinateList>();
    list->m_coordinates.push_back(At(0, 0));
    pz::shared_ptr<TRoute> route = pz::make_shared<TRoute>();
    route->m_coordinates.push_back(At(5, 5));
    pz::shared_ptr<TPoint> routePoint = pz::make_shared<TPoint>();
    // Same class as the point above; only m_type differs, and that is enough to leave it out.
    routePoint->m_type = RoutePoint;
    routePoint->m_coordinate = At(5, 5);
    // A coordinate is left out when x and y are both INT_MAX. INT_MAX in x alone is an ordinary
    // position: 2147483647 / 3200000 gives the 671.08863969 of feature 4.
    const TItems items = {TrackOf({At(3200000, 0), At(INT_MAX, INT_MAX), At(6400000, -3200000)}),
                          pz::make_shared<TMetadata>(),
                          route,
                          point,
                          pz::make_shared<TDescription>(),
                          routePoint,
                          TrackOf({At(INT_MAX, 5)}),
                          list};
    const std::string expected = std::string(kHead) + Feature(1, "", "1.00000000,0.00000000") + ",\n" +
                                 Feature(2, "", "2.00000000,-1.00000000") + ",\n" +
                                 Feature(3, "", "-1.00000000,0.50000000") + ",\n" +
                                 Feature(4, "", "671.08863969,0.00000156") + ",\n" +
                                 Feature(5, "", "0.00000000,0.00000000") + kTail;
    GeoJsonEncoder encoder;
    EXPECT_EQ(Write(encoder, items), expected);
    EXPECT_EQ(Write(encoder, items), expected) << "a reused encoder numbers from 1 again";

    EXPECT_EQ(Write({route}), std::string(kHead) + kTail);
}

TEST_F(GeoJsonEncoderTest, PropertiesFromExtraDataAndDilution)
{
    // fill sets up the coordinate, and properties is the exact text expected after the point id.
    // The lambdas capture nothing, so they convert to plain function pointers.
    struct Case {
        const char* name;
        void (*fill)(TCoordinate&);
        const char* properties;
    } const cases[] = {
        {"default extra data", [](TCoordinate& c) { c.m_extraData = pz::make_shared<ExtraData>(); },
         ", \"ele\" : 0.00000 , \"speedUnit\" : \"m/s\""},
        {"hdop alone",
         [](TCoordinate& c) {
             c.m_dilution = pz::make_shared<PointOfDillution>();
             c.m_dilution->m_hdop = 1.25;
             // Set only to show that vdop produces no property.
             c.m_dilution->m_vdop = 2.0;
         },
         ", \"hdop\" : 1.25000"},
        {"unset dilution", [](TCoordinate& c) { c.m_dilution = pz::make_shared<PointOfDillution>(); }, ""},
        {"every property",
         [](TCoordinate& c) {
             c.m_extraData = pz::make_shared<ExtraData>();
             c.m_extraData->m_altitude = 312.125;
             c.m_extraData->m_isoTime.SetString("2026-05-01T10:00:00Z");
             // A speed of 0 is written, because only the unset marker suppresses it.
             c.m_extraData->m_speed = 0.0;
             c.m_extraData->m_speedUnit.SetString("km/h");
             c.m_extraData->m_course = 270.5;
             // Magnetic variation, satellite count and the point's name have no property, so these
             // settings must leave no trace in the text.
             c.m_extraData->m_magneticVariation = 3.0;
             c.m_extraData->m_satellitesCount = 9;
             c.m_dilution = pz::make_shared<PointOfDillution>();
             c.m_dilution->m_hdop = 0.75;
             c.m_pointDescription = pz::make_shared<PointDescription>();
             c.m_pointDescription->m_name.SetString("name");
         },
         ", \"ele\" : 312.12500 , \"time\" : \"2026-05-01T10:00:00Z\", \"speed\" : 0.00000, \"speedUnit\" : "
         "\"km/h\", \"course\" : 270.50000, \"hdop\" : 0.75000"},
        {"unset altitude, no unit, texts unescaped",
         [](TCoordinate& c) {
             c.m_extraData = pz::make_shared<ExtraData>();
             // Altitude needs the explicit marker to disappear: fresh extra data holds 0 and is
             // written as 0.00000, as the first case shows.
             c.m_extraData->m_altitude = kNotSetDouble;
             c.m_extraData->m_speedUnit.SetString("");
             c.m_extraData->m_isoTime.SetString("a\"b");
         },
         ", \"time\" : \"a\"b\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pz::shared_ptr<TPoint> point = pz::make_shared<TPoint>();
        point->m_coordinate = At(6400000, 4800000);
        c.fill(point->m_coordinate);
        EXPECT_EQ(Write({point}), std::string(kHead) + Feature(1, c.properties, "2.00000000,1.50000000") + kTail);
    }
}

TEST_F(GeoJsonEncoderTest, NumbersKeepTheDecimalPointInAnyLocale)
{
    const locale_t comma = qortest::CommaLocale();
    if (!comma)
        GTEST_SKIP() << "no comma locale (localedef missing)";
    TItems items;
    // 1.5 would come out as 1,50000 if the locale were followed, and 1e15 checks a number with
    // many digits before the point.
    for (double altitude : {1.5, 1e15}) {
        pz::shared_ptr<TPoint> point = pz::make_shared<TPoint>();
        point->m_coordinate = At(6400000, 4800000);
        point->m_coordinate.m_extraData = pz::make_shared<ExtraData>();
        point->m_coordinate.m_extraData->m_altitude = altitude;
        items.push_back(point);
    }
    const std::string expected =
        std::string(kHead) + Feature(1, ", \"ele\" : 1.50000 , \"speedUnit\" : \"m/s\"", "2.00000000,1.50000000") +
        ",\n" +
        Feature(2, ", \"ele\" : 1000000000000000.00000 , \"speedUnit\" : \"m/s\"", "2.00000000,1.50000000") + kTail;
    // Switches the locale of this thread only. It is put back before the comparison, so that a
    // failing check cannot leave the comma locale to later tests.
    const locale_t before = uselocale(comma);
    const std::string text = Write(items);
    uselocale(before);
    EXPECT_EQ(text, expected);
}

TEST_F(GeoJsonEncoderTest, NumbersAreThoseOfPrintf)
{
    // Ties of the exact binary value (multiples of 1/64 at five decimals), values either side of
    // them, negative zero and small negatives, large and huge values.
    std::vector<double> values = {0.0, -0.0, -0.000001, -0.000004, 0.000005, 1.0 / 64, 3.0 / 64, 5.0 / 128,
                                  0.015625000001, 0.015624999999, 2.5, 299.999995, 299.9999951, 1e-300,
                                  12345678.123456, 99999999.999995, 1e12, -4.5e15, 1e300, -1.7e308, 671.0886396875};
    // The first series moves in steps of 1/256 from just above -3, so it meets many exact ties:
    // 1/64 is 0.015625, halfway between 0.01562 and 0.01563. The other two series fall mostly off
    // the ties.
    for (int i = 1; i < 3000; ++i)
        values.push_back(i * 0.00390625 - 3.0), values.push_back(i * 1.0000001e-3), values.push_back(i * 123.4567e-5);
    for (double v : values) {
        pz::shared_ptr<TPoint> point = pz::make_shared<TPoint>();
        // x / 3200000 at eight decimals as well.
        const double units = std::fmod(std::fabs(v), 2000.0) * 1e6;
        // y is fixed at 1, so the pair can never be the INT_MAX pair that is left out.
        point->m_coordinate = At(static_cast<int>(v < 0 ? -units : units), 1);
        point->m_coordinate.m_extraData = pz::make_shared<ExtraData>();
        point->m_coordinate.m_extraData->m_altitude = v;
        // An empty unit suppresses speedUnit, which leaves ele as the only property to compare.
        point->m_coordinate.m_extraData->m_speedUnit.SetString("");
        // At five decimals -1.7e308 takes more than 300 characters, hence the large buffer.
        char ele[400], lon[64];
        std::snprintf(ele, sizeof ele, ", \"ele\" : %.5f ", v);
        std::snprintf(lon, sizeof lon, "%.8f,%.8f", point->m_coordinate.m_position.x / 3200000.0, 1 / 3200000.0);
        // ASSERT stops at the first wrong value and prints it, instead of reporting thousands.
        ASSERT_EQ(Write({point}), std::string(kHead) + Feature(1, ele, lon) + kTail) << v;
    }
}

} // namespace
