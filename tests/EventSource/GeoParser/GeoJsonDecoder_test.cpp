// The GeoJSON reader: one Point per feature delivered one feature late, the final list, the
// properties it attaches, and what ends a decoding.
#include <EventSource/GeoParser/GeoJsonDecoder.h>
#include <EventSource/GeoParser/GeoJsonEncoder.h>

#include <Platform/IO/MemStream.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace geoparser;

// Feeds hand-built GeoJSON texts to GeoJsonDecoder and checks what its callback receives, what
// Decode returns and what becomes of the error string. Collection and PointFeature assemble the
// text, Settings chooses the outputs, and a Decoding runs the decoder while recording a Delivery
// per callback call. The tests then read the recorded deliveries in order. Because that record is
// never cleared, a test makes a new Decoding for each text. Expected positions are in engine units
// of 3,200,000 per degree, so 2 degrees is 6400000.
class GeoJsonDecoderTest : public qortest::PlatformTest {};

// One callback call as recorded. For a Point, points holds one coordinate; for a CoordinateList it
// holds the whole list, possibly empty. pointKind stays -1 unless the item was a Point, so 0 means
// the decoder really supplied it.
struct Delivery {
    EGenericType kind;
    std::vector<TCoordinate> points;
    int pointKind;
    int percent;
};

// The flags are positional at every call: single points, final list, extra data. Settings(true,
// false, false) therefore asks for points only, without attached parts.
DecoderSettings Settings(bool asPoints, bool asList, bool extra)
{
    DecoderSettings s;
    s.m_trackPointsAsPoints = asPoints;
    s.m_tracksAsList = asList;
    s.m_readExtraData = extra;
    return s;
}

// Decodes a text, keeping copies of what the callback got; the callback answers false at the
// delivery numbered stopAt (from 1).
struct Decoding {
    // With the default of -1 the callback never refuses, since the number of deliveries is at
    // least 1 when it is compared with stopAt.
    explicit Decoding(const DecoderSettings& settings, int stopAt = -1) : m_settings(settings), m_stopAt(stopAt) {}

    // Returns the decoder's own result and passes error straight through, so a test can tell an
    // untouched string from a written one.
    bool Decode(const std::string& text, pz::StringA* error = nullptr)
    {
        // The stream is built over the member's characters, so m_text must not change while the
        // decoder reads.
        m_text = text;
        pz::BinMem in(const_cast<char*>(m_text.data()), m_text.size(), false);
        GeoJsonDecoder decoder(
            [this](EGenericType kind, void* item, int percent) {
                Delivery d{kind, {}, -1, percent};
                // The item comes as a void pointer, so kind alone decides the cast. The item's own
                // m_type is then compared with it, to show that both tags agree. These checks are
                // EXPECT because ASSERT returns without a value and would not compile in a lambda
                // that returns one.
                if (kind == Point) {
                    const TPoint& p = *static_cast<TPoint*>(item);
                    EXPECT_EQ(p.m_type, Point);
                    d.points.push_back(p.m_coordinate);
                    d.pointKind = p.m_pointKind;
                } else if (kind == CoordinateList) {
                    const TCoordinateList& l = *static_cast<TCoordinateList*>(item);
                    EXPECT_EQ(l.m_type, CoordinateList);
                    for (const TCoordinate& c : l.m_coordinates)
                        d.points.push_back(c);
                }
                // Recording comes before the comparison below, so a refused delivery is counted
                // too: with stopAt 1 the record ends with one entry, not none.
                m_deliveries.push_back(d);
                return static_cast<int>(m_deliveries.size()) != m_stopAt;
            },
            m_settings);
        return decoder.Decode(in, error);
    }

    DecoderSettings m_settings;
    int m_stopAt;
    std::string m_text;
    std::vector<Delivery> m_deliveries;
};

// Joins the features with commas and puts them last in the object. An empty vector gives a valid
// document with an empty array.
std::string Collection(const std::vector<std::string>& features)
{
    std::string text = "{\"type\":\"FeatureCollection\",\"name\":\"n\",\"features\":[";
    for (size_t i = 0; i < features.size(); ++i)
        text += (i ? "," : "") + features[i];
    return text + "]}";
}

// Both arguments are raw JSON text. That lets a test pass no number, one number or three as the
// position, and any object as the properties.
std::string PointFeature(const std::string& coordinates, const std::string& properties = "{}")
{
    return "{\"type\":\"Feature\",\"properties\":" + properties +
           ",\"geometry\":{\"type\":\"Point\",\"coordinates\":[" + coordinates + "]}}";
}

TEST_F(GeoJsonDecoderTest, OnePointFeatureDeliveredAfterTheParse)
{
    Decoding run(Settings(true, false, false));
    // A single feature has no successor to push it out, so this delivery can only come from the
    // end of the parse.
    ASSERT_TRUE(run.Decode(Collection({PointFeature("2, 1.5")})));
    ASSERT_EQ(run.m_deliveries.size(), 1u);
    const Delivery& d = run.m_deliveries[0];
    EXPECT_EQ(d.kind, Point);
    EXPECT_EQ(d.pointKind, 0);
    ASSERT_EQ(d.points.size(), 1u);
    EXPECT_EQ(d.points[0].m_position.x, 6400000);
    EXPECT_EQ(d.points[0].m_position.y, 4800000);
    // With the extra flag off, the three optional parts of a coordinate stay null.
    EXPECT_FALSE(d.points[0].m_extraData || d.points[0].m_dilution || d.points[0].m_pointDescription);
}

TEST_F(GeoJsonDecoderTest, EachFeatureArrivesWhenTheNextBegins)
{
    // Documents cut short show when the features came: a feature is out once the next one's
    // object has begun, the last one only after a whole parse.
    const std::string f1 = PointFeature("1, 1"), f2 = PointFeature("2, 2"), f3 = PointFeature("3, 3");
    // The texts are incomplete on purpose. In the second, f1 is followed by the start of another
    // object, so one point is out although the parse then fails; in the last, f3 is complete but
    // the outer object is not, so f3 is held back and two are out.
    struct Case {
        std::string text;
        size_t delivered;
    } const cases[] = {
        {"{\"features\":[" + f1 + ",", 0},
        {"{\"features\":[" + f1 + ",{\"type\":", 1},
        {"{\"features\":[" + f1 + "," + f2 + ",{", 2},
        {"{\"features\":[" + f1 + "," + f2 + "," + f3 + "]", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Decoding run(Settings(true, false, false));
        pz::StringA error;
        EXPECT_FALSE(run.Decode(c.text, &error));
        EXPECT_FALSE(error.IsEmpty());
        // ASSERT, because the loop below indexes the record up to this count.
        ASSERT_EQ(run.m_deliveries.size(), c.delivered);
        // Feature i + 1 lies at i + 1 degrees, so the position shows the order as well as the
        // identity: 3200000 for the first, 6400000 for the second.
        for (size_t i = 0; i < c.delivered; ++i)
            EXPECT_EQ(run.m_deliveries[i].points[0].m_position.x, int(i + 1) * 3200000);
    }

    // Each percent is that of the bytes consumed when the feature's geometry began.
    const std::string text = Collection({f1, f2, f3});
    Decoding run(Settings(true, false, false));
    ASSERT_TRUE(run.Decode(text));
    ASSERT_EQ(run.m_deliveries.size(), 3u);
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        // The searched text is 12 characters long, so the sum is the offset just past the
        // geometry's opening brace. The division truncates, as the expected percent must.
        const size_t geometry = text.find("\"geometry\":{", from) + 12;
        EXPECT_EQ(run.m_deliveries[i].percent, static_cast<int>(geometry * 100 / text.size())) << i;
        EXPECT_EQ(run.m_deliveries[i].points[0].m_position.x, (i + 1) * 3200000);
        // Moves the search past this geometry; otherwise the next round would find the same one
        // again.
        from = geometry;
    }
}

TEST_F(GeoJsonDecoderTest, PercentsNeverFallBelowOne)
{
    // The padding makes the share tiny: the geometry begins after 59 of 20102 bytes, and 5900 /
    // 20102 truncates to 0.
    const std::string text = "{\"features\":[" + PointFeature("0.5, 0.5") + std::string(20000, ' ') + "]}";
    Decoding run(Settings(true, false, false));
    ASSERT_TRUE(run.Decode(text));
    ASSERT_EQ(run.m_deliveries.size(), 1u);
    EXPECT_EQ(run.m_deliveries[0].percent, 1) << "0 % is raised to 1";
}

TEST_F(GeoJsonDecoderTest, FalseOnTheFirstItemStopsAfterOneCall)
{
    const std::string text = Collection({PointFeature("1, 1"), PointFeature("2, 2"), PointFeature("3, 3")});
    // The second setting also asks for the list. After the first point is refused, the list must
    // not follow, so one call is expected there too.
    for (const DecoderSettings& s : {Settings(true, false, false), Settings(true, true, true)}) {
        Decoding run(s, 1);
        pz::StringA error;
        EXPECT_FALSE(run.Decode(text, &error));
        EXPECT_EQ(run.m_deliveries.size(), 1u);
    }
    // The last feature's or the list's refusal: false, error untouched.
    for (const DecoderSettings& s : {Settings(true, false, false), Settings(false, true, false)}) {
        Decoding run(s, 1);
        // Starts with a known text, so that a refusal which wrote or cleared the string would
        // show. The document itself is complete, hence there is no parse error to report.
        pz::StringA error("kept");
        EXPECT_FALSE(run.Decode(Collection({PointFeature("1, 1")}), &error));
        EXPECT_EQ(run.m_deliveries.size(), 1u);
        EXPECT_STREQ(error.GetString(), "kept");
    }
}

TEST_F(GeoJsonDecoderTest, ListAloneComesAfterTheParseEvenEmpty)
{
    // xs lists the x positions expected in the list. The first case has three features but two
    // positions, because a feature with a single coordinate adds nothing.
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> xs;
    } const cases[] = {
        {"three features", Collection({PointFeature("1, 1"), PointFeature("0.5"), PointFeature("-2, 2")}), {3200000, -6400000}},
        {"no features key", "{\"type\":\"FeatureCollection\",\"name\":\"x\"}", {}},
        {"empty array", Collection({}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Decoding run(Settings(false, true, false));
        ASSERT_TRUE(run.Decode(c.text));
        // Even a document without features gives exactly one call, carrying an empty list; the
        // caller can rely on it as the end of a successful decoding.
        ASSERT_EQ(run.m_deliveries.size(), 1u);
        const Delivery& d = run.m_deliveries[0];
        EXPECT_EQ(d.kind, CoordinateList);
        EXPECT_EQ(d.percent, 100);
        ASSERT_EQ(d.points.size(), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_EQ(d.points[i].m_position.x, c.xs[i]);
    }
    // Both flags: the points during the parse, then the list.
    Decoding both(Settings(true, true, false));
    ASSERT_TRUE(both.Decode(Collection({PointFeature("1, 1"), PointFeature("2, 2")})));
    ASSERT_EQ(both.m_deliveries.size(), 3u);
    EXPECT_EQ(both.m_deliveries[0].kind, Point);
    EXPECT_EQ(both.m_deliveries[1].kind, Point);
    EXPECT_EQ(both.m_deliveries[2].kind, CoordinateList);
    EXPECT_EQ(both.m_deliveries[2].points.size(), 2u);
}

TEST_F(GeoJsonDecoderTest, ExtraDataFromTheProperties)
{
    // The first feature mixes properties that are read with others that are not, the second has a
    // different subset, and the third has none. Together they separate a value read as 0 from one
    // that was absent.
    const std::string text = Collection({
        PointFeature("2, 1.5, 300", "{\"ele\": 300, \"speed\": 0, \"time\": \"2026-05-01T10:00:00Z\", "
                                    "\"speedUnit\": \"km/h\", \"fixQuality\": 4, \"verticalAcc\": 3}"),
        PointFeature("2, 1.5, 300", "{\"horizontalAcc\": 4.5, \"course\": 90.25, \"ele\": 0}"),
        PointFeature("2, 1.5, 300"),
    });
    Decoding run(Settings(true, false, true));
    ASSERT_TRUE(run.Decode(text));
    ASSERT_EQ(run.m_deliveries.size(), 3u);
    for (const Delivery& d : run.m_deliveries) {
        // With the flag on, both parts exist even for the feature with empty properties. The
        // ASSERT also protects the dereferences below.
        ASSERT_TRUE(d.points[0].m_extraData && d.points[0].m_dilution);
        EXPECT_FALSE(d.points[0].m_pointDescription);
        EXPECT_STREQ(d.points[0].m_extraData->m_speedUnit.GetString(), "m/s") << "speedUnit is not read";
    }
    const ExtraData& first = *run.m_deliveries[0].points[0].m_extraData;
    // The unit becomes "M" when ele was read. The third feature shows the contrast: its altitude
    // is 0.0 too, but its unit is empty.
    EXPECT_EQ(first.m_altitude, 300.0);
    EXPECT_STREQ(first.m_altitudeUnit.GetString(), "M");
    // The property says 0, and that must stay distinct from kNotSetDouble, which marks an absent
    // speed.
    EXPECT_EQ(first.m_speed, 0.0);
    EXPECT_EQ(first.m_course, kNotSetDouble);
    EXPECT_STREQ(first.m_isoTime.GetString(), "2026-05-01T10:00:00Z");
    // INT_MAX is the unset value here: the fixQuality of 4 in the text is not taken over.
    EXPECT_EQ(first.m_fixQuality, INT_MAX);
    EXPECT_EQ(run.m_deliveries[0].points[0].m_dilution->m_hdop, kNotSetDouble);

    const TCoordinate& second = run.m_deliveries[1].points[0];
    // hdop is filled from horizontalAcc; the other two dilution values stay unset.
    EXPECT_EQ(second.m_dilution->m_hdop, 4.5);
    EXPECT_EQ(second.m_dilution->m_vdop, kNotSetDouble);
    EXPECT_EQ(second.m_dilution->m_pdop, kNotSetDouble);
    EXPECT_EQ(second.m_extraData->m_course, 90.25);
    EXPECT_EQ(second.m_extraData->m_speed, kNotSetDouble);

    // The third coordinate of the geometry is no altitude.
    const ExtraData& third = *run.m_deliveries[2].points[0].m_extraData;
    EXPECT_EQ(third.m_altitude, 0.0);
    EXPECT_TRUE(third.m_altitudeUnit.IsEmpty());
    EXPECT_TRUE(third.m_isoTime.IsEmpty());

    // Without the flag no part is attached, also to the list's points.
    Decoding plain(Settings(true, true, false));
    ASSERT_TRUE(plain.Decode(text));
    for (const Delivery& d : plain.m_deliveries)
        for (const TCoordinate& c : d.points)
            EXPECT_FALSE(c.m_extraData || c.m_dilution);
}

TEST_F(GeoJsonDecoderTest, FeaturesWithoutAFlatPositionAreSkipped)
{
    const std::string line = "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\",\"coordinates\":"
                             "[[5, 6], [7, 8]]}}";
    // Six features, of which the first and the last are usable. Between them are a nested position
    // array, a single number, an empty array and a feature without geometry.
    const std::string text = Collection({PointFeature("1, 1"), line, PointFeature("9"), PointFeature(""),
                                         "{\"type\":\"Feature\"}", PointFeature("-2.5, -1")});
    Decoding run(Settings(true, true, false));
    ASSERT_TRUE(run.Decode(text));
    // Two points and then the list. The skipped features neither cause a call nor end the
    // decoding.
    ASSERT_EQ(run.m_deliveries.size(), 3u);
    EXPECT_EQ(run.m_deliveries[0].points[0].m_position.x, 3200000);
    EXPECT_EQ(run.m_deliveries[1].points[0].m_position.x, -8000000);
    EXPECT_EQ(run.m_deliveries[1].points[0].m_position.y, -3200000);
    ASSERT_EQ(run.m_deliveries[2].kind, CoordinateList);
    EXPECT_EQ(run.m_deliveries[2].points.size(), 2u);
}

TEST_F(GeoJsonDecoderTest, PositionsRoundHalvesAwayFromZeroWithinTheIntegers)
{
    // One degree is 3,200,000 units, so 0.00000015625 gives exactly 0.5 and rounds to 1, while
    // 0.0000001 gives 0.32 and rounds to 0. 671.1 gives 2147520000, just above INT_MAX.
    struct Case {
        const char* coordinates;
        int x, y;
    } const cases[] = {
        // 1/6,400,000 degree is half an engine unit.
        {"0.00000015625, -0.00000015625", 1, -1},
        {"0.0000001, -0.0000001", 0, 0},
        {"-180, 90", -576000000, 288000000},
        // Beyond the integers: the nearest bound, not an undefined conversion.
        {"1e300, -1e300", INT_MAX, INT_MIN},
        {"-1e10, 671.1", INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coordinates);
        Decoding run(Settings(false, true, false));
        ASSERT_TRUE(run.Decode(Collection({PointFeature(c.coordinates)})));
        ASSERT_EQ(run.m_deliveries[0].points.size(), 1u);
        EXPECT_EQ(run.m_deliveries[0].points[0].m_position.x, c.x);
        EXPECT_EQ(run.m_deliveries[0].points[0].m_position.y, c.y);
    }
}

TEST_F(GeoJsonDecoderTest, UnreadableInputFails)
{
    Decoding run(Settings(true, true, true));
    pz::StringA error("kept");
    pz::BinMem empty;
    // Decoding only accepts text, so the empty stream needs a decoder of its own. It fails without
    // touching the error, whereas the cut-off text below replaces it.
    GeoJsonDecoder decoder([](EGenericType, void*, int) { return true; }, Settings(true, true, true));
    EXPECT_FALSE(decoder.Decode(empty, &error));
    EXPECT_STREQ(error.GetString(), "kept");

    EXPECT_FALSE(run.Decode("{\"features\":[" + PointFeature("1, 1") + ",", &error));
    EXPECT_STRNE(error.GetString(), "kept");
    EXPECT_FALSE(error.IsEmpty());
}

TEST_F(GeoJsonDecoderTest, ReadsBackWhatTheEncoderWrote)
{
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    // The last value is one unit short of 180 degrees. The encoder writes eight decimals, an error
    // of at most 0.016 unit, so rounding on reading restores every integer exactly.
    const int xs[] = {6400000, -123456789, 0, 575999999};
    for (int i = 0; i < 4; ++i) {
        TCoordinate c;
        c.m_position = pz::Vec2<int>(xs[i], -xs[i] / 3);
        c.m_extraData = pz::make_shared<ExtraData>();
        // Multiples of 10 and 1.5 are exact in the five decimals that the encoder writes, so the
        // comparison below can demand equality.
        c.m_extraData->m_altitude = 10.0 * i;
        c.m_extraData->m_speed = 1.5 * i;
        c.m_extraData->m_isoTime.SetString("2026-01-01T00:00:00Z");
        c.m_dilution = pz::make_shared<PointOfDillution>();
        c.m_dilution->m_hdop = 2.0;
        track->m_coordinates.push_back(c);
    }
    pz::vector<pz::shared_ptr<TGenericType>> items;
    items.push_back(track);
    pz::BinMem file;
    GeoJsonEncoder encoder;
    ASSERT_TRUE(encoder.Write(items, file));
    // The length is passed explicitly because the text is taken from the raw bytes of the stream.
    const std::string text(reinterpret_cast<const char*>(file.GetBuffer()), file.GetSize());

    Decoding run(Settings(false, true, true));
    ASSERT_TRUE(run.Decode(text));
    ASSERT_EQ(run.m_deliveries.size(), 1u);
    const std::vector<TCoordinate>& back = run.m_deliveries[0].points;
    ASSERT_EQ(back.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].m_position.x, xs[i]);
        EXPECT_EQ(back[i].m_position.y, -xs[i] / 3);
        EXPECT_EQ(back[i].m_extraData->m_altitude, 10.0 * i);
        EXPECT_EQ(back[i].m_extraData->m_speed, 1.5 * i);
        EXPECT_STREQ(back[i].m_extraData->m_isoTime.GetString(), "2026-01-01T00:00:00Z");
        // The encoder names the property hdop while the decoder takes the value from
        // horizontalAcc, so the 2.0 is lost in the round trip, although the dilution part itself
        // exists.
        EXPECT_EQ(back[i].m_dilution->m_hdop, kNotSetDouble) << "the encoder's hdop is not read back";
    }
}

} // namespace
