// The GPX writer: its literal lines and their indentation, the order of a point's optional parts,
// the open run of single track points, coordinates and the composed time.
#include <EventSource/GeoParser/GpxEncoder.h>

#include <Platform/IO/MemStream.h>

#include <support/CommaLocale.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {
namespace GpxEncoder_test {

using namespace geoparser;

// Compares the encoder's whole output, byte for byte, with texts put together from constants. The
// Write helpers encode a list of items into memory and return the bytes; one takes an encoder from
// the caller, so that a test can write several documents with it and see that no state carries
// over. At, PointItem, Meta and FullPoint build the items. The constants hold the expected lines
// with their indentation, so a change of spacing or order in the writer has to be made here too.
class GpxEncoderTest : public qortest::PlatformTest {};

using TItems = pz::vector<pz::shared_ptr<TGenericType>>;

// The root line as it stands without a creator, the usual case in these tests.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\">\n";
const std::string kEnd = "</gpx>\n";

// The bytes are returned even when a failure is expected, so the caller can also check that
// nothing was written.
std::string Write(GpxEncoder& encoder, const TItems& items, bool expected = true)
{
    pz::BinMem out;
    EXPECT_EQ(encoder.Write(items, out), expected);
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
}

std::string Write(const TItems& items)
{
    GpxEncoder encoder;
    return Write(encoder, items);
}

// x is the longitude and y the latitude, in units of 1/3200000 degree.
TCoordinate At(int x, int y)
{
    TCoordinate c;
    c.m_position = pz::Vec2<int>(x, y);
    return c;
}

// Kind 0 is written as a track point and 1 as a waypoint. Other kinds are accepted in the list but
// produce no output.
pz::shared_ptr<TPoint> PointItem(int kind, const TCoordinate& c)
{
    pz::shared_ptr<TPoint> p = pz::make_shared<TPoint>();
    p->m_coordinate = c;
    p->m_pointKind = kind;
    return p;
}

pz::shared_ptr<TMetadata> Meta(const char* creator)
{
    pz::shared_ptr<TMetadata> m = pz::make_shared<TMetadata>();
    m->m_creator.SetString(creator);
    return m;
}

// A point with every optional part that the writer writes.
TCoordinate FullPoint()
{
    TCoordinate c = At(6400000, 4800000);
    c.m_extraData = pz::make_shared<ExtraData>();
    c.m_extraData->m_altitude = 12.5;
    c.m_extraData->m_magneticVariation = -3.25;
    c.m_extraData->m_satellitesCount = 7;
    c.m_extraData->m_speed = 9.0; // not written
    c.m_extraData->m_isoTime.SetString("2026-05-01T10:00:00Z");
    c.m_dilution = pz::make_shared<PointOfDillution>();
    c.m_dilution->m_hdop = 1.5;
    c.m_dilution->m_vdop = 2.0;
    c.m_dilution->m_pdop = 2.5;
    c.m_pointDescription = pz::make_shared<PointDescription>();
    c.m_pointDescription->m_name.SetString("not written");
    c.m_pointDescription->m_link.SetString("L");
    c.m_pointDescription->m_description.SetString("D");
    c.m_pointDescription->m_symbol.SetString("S");
    c.m_pointDescription->m_source.SetString("R");
    return c;
}

// Numbers have three decimals. The indentation is twelve spaces whatever element the point is
// written as, so the same text serves for wpt, trkpt and rtept.
const std::string kExtra = "            <ele>12.500</ele>\n"
                           "            <magvar>-3.250</magvar>\n"
                           "            <sat>7</sat>\n"
                           "            <time>2026-05-01T10:00:00Z</time>\n";
const std::string kDop = "            <hdop>1.500</hdop>\n"
                         "            <vdop>2.000</vdop>\n"
                         "            <pdop>2.500</pdop>\n";
const std::string kDescription = "            <link>L</link>\n"
                                 "            <desc>D</desc>\n"
                                 "            <sym>S</sym>\n"
                                 "            <src>R</src>\n";
// 4800000 / 3200000 = 1.5 and 6400000 / 3200000 = 2, printed with eight decimals. The element's
// name and indentation are put in front by the tests.
const std::string kAt = "lat=\"1.50000000\" lon=\"2.00000000\">\n";

TEST_F(GpxEncoderTest, RootLineFollowsTheLastMetadataCreator)
{
    GpxEncoder encoder;
    // Not even the XML header appears, and the result is false.
    EXPECT_EQ(Write(encoder, TItems(), false), "") << "an empty list writes nothing";
    const std::string pellucor = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx creator=\"Pellucor\" version=\"1.1\">\n";
    const struct {
        std::vector<const char*> creators;
        std::string root;
    } cases[] = {{{"Some App & Co"}, pellucor}, {{""}, kHead}, {{"x", ""}, kHead}, {{"", "y"}, pellucor}};
    // The creator's text itself is never written. If the last metadata item has a non-empty
    // creator, the root gets a fixed one; if it is empty, the attribute is left out, even when an
    // earlier item had one.
    for (const auto& c : cases) {
        TItems items;
        for (const char* creator : c.creators)
            items.push_back(Meta(creator));
        EXPECT_EQ(Write(encoder, items), c.root + kEnd) << c.creators.size() << c.creators.back();
    }
}

TEST_F(GpxEncoderTest, EveryKindWithAllPartsIsWrittenLineForLine)
{
    pz::shared_ptr<TCoordinateList> list = pz::make_shared<TCoordinateList>();
    list->m_coordinates.push_back(FullPoint());
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    track->m_name.SetString("Fish & Chips");
    track->m_travelTime = 3600;
    track->m_travelDistance = 12000;
    track->m_coordinates.push_back(FullPoint());
    pz::shared_ptr<TRoute> route = pz::make_shared<TRoute>();
    route->m_coordinates.push_back(FullPoint());
    // The order puts the two single track points between waypoints, so the run has to be opened
    // after the list and closed before the next waypoint.
    TItems items = {list, PointItem(0, FullPoint()), PointItem(0, FullPoint()), PointItem(1, FullPoint()), track, route};
    // A point of a run and a point of a track item are written with identical lines.
    const std::string trkpt = "         <trkpt " + kAt + kExtra + kDop + kDescription + "         </trkpt>\n";
    // A waypoint from a list is indented by six spaces and one from a single point by three, and
    // their parts come in a different order. The ampersand in the name is written unescaped.
    const std::string expected =
        kHead +
        // The waypoints of a list: description, extra data, dilution.
        "      <wpt " + kAt + kDescription + kExtra + kDop + "      </wpt>\n" +
        // Single track points: one track, one segment, closed before the waypoint.
        "   <trk>\n      <trkseg>\n" + trkpt + trkpt + "      </trkseg>\n   </trk>\n" +
        "   <wpt " + kAt + kExtra + kDop + kDescription + "   </wpt>\n" +
        "   <trk>\n      <name>Fish & Chips</name>\n      <extensions>\n"
        "         <travel_time_sec>3600</travel_time_sec>\n         <travel_distance_m>12000</travel_distance_m>\n"
        "      </extensions>\n      <trkseg>\n" + trkpt + "      </trkseg>\n   </trk>\n" +
        "   <rte>\n      <rtept " + kAt + kExtra + kDop + kDescription + "      </rtept>\n   </rte>\n" + kEnd;
    const std::string written = Write(items);
    EXPECT_EQ(written, expected);
    // Lines end in a bare newline on every platform.
    EXPECT_EQ(written.find('\r'), std::string::npos);
}

TEST_F(GpxEncoderTest, CoordinatesAreLatitudeFirstAndSkippedOnlyWithoutBoth)
{
    // One unset axis is not enough to skip a point: INT_MAX is then written like any number,
    // 2147483647 / 3200000 = 671.08863969. A single unit is 0.0000003125 degrees and prints as
    // 0.00000031.
    const struct {
        int x, y;
        std::string line;
    } cases[] = {
        {3200000, -1600000, "   <wpt lat=\"-0.50000000\" lon=\"1.00000000\">\n   </wpt>\n"},
        {INT_MAX, 0, "   <wpt lat=\"0.00000000\" lon=\"671.08863969\">\n   </wpt>\n"},
        {-1, INT_MAX, "   <wpt lat=\"671.08863969\" lon=\"-0.00000031\">\n   </wpt>\n"},
        {INT_MAX, INT_MAX, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write({PointItem(1, At(c.x, c.y))}), kHead + c.line + kEnd) << c.x << "," << c.y;

    // Skipped in every list kind; a skipped track point opens no track.
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    track->m_coordinates.push_back(At(INT_MAX, INT_MAX));
    pz::shared_ptr<TRoute> route = pz::make_shared<TRoute>();
    route->m_coordinates.push_back(At(INT_MAX, INT_MAX));
    pz::shared_ptr<TCoordinateList> list = pz::make_shared<TCoordinateList>();
    list->m_coordinates.push_back(At(INT_MAX, INT_MAX));
    // The single point and the list leave nothing behind. The track and the route still write
    // their enclosing elements, as these do not depend on whether a point is usable.
    EXPECT_EQ(Write({PointItem(0, At(INT_MAX, INT_MAX)), track, route, list}),
              kHead + "   <trk>\n      <trkseg>\n      </trkseg>\n   </trk>\n   <rte>\n   </rte>\n" + kEnd);
}

TEST_F(GpxEncoderTest, ARunOfTrackPointsIsClosedByAWaypointOrTheEndOnly)
{
    // These lines surround a run of single points. The encoder has to remember between items
    // whether they are open, and that memory is what this test follows.
    const std::string open = "   <trk>\n      <trkseg>\n", close = "      </trkseg>\n   </trk>\n";
    const std::string p1 = "         <trkpt lat=\"0.00000000\" lon=\"0.00000031\">\n         </trkpt>\n";
    const std::string p2 = "         <trkpt lat=\"0.00000000\" lon=\"0.00000063\">\n         </trkpt>\n";
    GpxEncoder encoder;
    const TItems run = {PointItem(0, At(1, 0)), PointItem(0, At(2, 0))};
    // The end of the list closes the run, before the end of the root is written.
    EXPECT_EQ(Write(encoder, run), kHead + open + p1 + p2 + close + kEnd);
    // The same encoder starts the next document with no open track.
    EXPECT_EQ(Write(encoder, {PointItem(0, At(2, 0))}), kHead + open + p2 + close + kEnd);

    // A track item is written where it stands, inside the open run, which goes on after it.
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    // The track item brings its own trk lines, which end up nested in the open segment. The point
    // after it continues the run without a second opening.
    EXPECT_EQ(Write(encoder, {PointItem(0, At(1, 0)), track, PointItem(0, At(2, 0))}),
              kHead + open + p1 + "   <trk>\n      <trkseg>\n      </trkseg>\n   </trk>\n" + p2 + close + kEnd);

    // A point of another kind writes nothing and leaves the run as it was.
    TCoordinate full = FullPoint();
    // Kinds 2 and -1 carry a full point here, so any output for them would be visible between the
    // two track points.
    EXPECT_EQ(Write(encoder, {PointItem(0, At(1, 0)), PointItem(2, full), PointItem(-1, full), PointItem(0, At(2, 0))}),
              kHead + open + p1 + p2 + close + kEnd);
    // Alone, such a point does not open a run either.
    EXPECT_EQ(Write(encoder, {PointItem(2, full)}), kHead + kEnd);
}

TEST_F(GpxEncoderTest, TrackWithoutPointsHasOneEmptySegmentAndOnlyTheSetExtensions)
{
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    // A new track has neither time nor distance set, so the extensions element is left out as a
    // whole.
    EXPECT_EQ(Write({track}), kHead + "   <trk>\n      <trkseg>\n      </trkseg>\n   </trk>\n" + kEnd);
    track->m_travelTime = 3600;
    EXPECT_EQ(Write({track}), kHead + "   <trk>\n      <extensions>\n         <travel_time_sec>3600</travel_time_sec>\n"
                                      "      </extensions>\n      <trkseg>\n      </trkseg>\n   </trk>\n" + kEnd);
    // The largest unsigned value marks the time as unset again and its line disappears. The
    // distance of 0 is a real value and is written.
    track->m_travelTime = 4294967295u;
    track->m_travelDistance = 0;
    EXPECT_EQ(Write({track}), kHead + "   <trk>\n      <extensions>\n         <travel_distance_m>0</travel_distance_m>\n"
                                      "      </extensions>\n      <trkseg>\n      </trkseg>\n   </trk>\n" + kEnd);
}

TEST_F(GpxEncoderTest, DefaultPartsWriteOnlyTheAltitude)
{
    // 0,0 is a valid position and is not skipped.
    TCoordinate c = At(0, 0);
    // A new ExtraData starts with an altitude of 0.0, while its other values start as unset or
    // empty. That is why one ele line appears from parts that nobody filled.
    c.m_extraData = pz::make_shared<ExtraData>();
    c.m_dilution = pz::make_shared<PointOfDillution>();
    c.m_pointDescription = pz::make_shared<PointDescription>();
    EXPECT_EQ(Write({PointItem(1, c)}),
              kHead + "   <wpt lat=\"0.00000000\" lon=\"0.00000000\">\n            <ele>0.000</ele>\n   </wpt>\n" + kEnd);
    c.m_extraData->m_altitude = kNotSetDouble;
    EXPECT_EQ(Write({PointItem(1, c)}), kHead + "   <wpt lat=\"0.00000000\" lon=\"0.00000000\">\n   </wpt>\n" + kEnd);
}

// The time of a point: stored, composed from the NMEA fields (year 2000 plus two digits, fields
// clamped by the calendar), or none. Short fields, as a damaged sentence leaves them, count 0 for
// their missing pieces and are never read past their end.
TEST_F(GpxEncoderTest, TimeIsStoredOrComposedFromTheNmeaFields)
{
    // A stored time is taken verbatim. Otherwise both fields are needed: utc is read as hhmmss
    // without its fraction and date as ddmmyy, so 230394 gives 2094-03-23. In the row "1" and "2"
    // the missing month counts as 0 and is raised to 1. In the last row hour 99 becomes 23, second
    // 99 becomes 59, and day 32 of February 2099 becomes 28.
    const struct {
        const char *iso, *utc, *date, *time;
    } cases[] = {
        {"as stored & kept", "123519.00", "230394", "as stored & kept"},
        {"", "123519.00", "230394", "2094-03-23T12:35:19Z"},
        {"", "123519.00", "", nullptr},
        {"", "", "230394", nullptr},
        {"", "12", "2303", "2000-03-23T12:00:00Z"},
        {"", "1", "2", "2000-01-02T01:00:00Z"},
        {"", "995999", "320299", "2099-02-28T23:59:59Z"},
    };
    for (const auto& c : cases) {
        TCoordinate point = At(0, 0);
        point.m_extraData = pz::make_shared<ExtraData>();
        // An unset altitude suppresses the ele line, which leaves the time as the one possible
        // child.
        point.m_extraData->m_altitude = kNotSetDouble;
        point.m_extraData->m_isoTime.SetString(c.iso);
        point.m_extraData->m_utcTime.SetString(c.utc);
        point.m_extraData->m_date.SetString(c.date);
        // A null time in the table means that no time line is expected.
        const std::string line = c.time ? std::string("            <time>") + c.time + "</time>\n" : "";
        EXPECT_EQ(Write({PointItem(1, point)}),
                  kHead + "   <wpt lat=\"0.00000000\" lon=\"0.00000000\">\n" + line + "   </wpt>\n" + kEnd)
            << c.utc << " " << c.date;
    }
}

// A host application's locale with a decimal comma does not reach the numbers of the file.
TEST_F(GpxEncoderTest, NumbersKeepTheDecimalPointInAnyLocale)
{
    const locale_t comma = qortest::CommaLocale();
    if (!comma)
        GTEST_SKIP() << "no comma locale (localedef missing)";
    TCoordinate c = At(4800000, -1600000);
    c.m_extraData = pz::make_shared<ExtraData>();
    c.m_extraData->m_altitude = 12.5;
    std::string text;
    // The locale is set on a thread of its own, so it cannot affect the tests that run later.
    std::thread([&] {
        qortest::ScopedThreadLocale scope(comma);
        char probe[16];
        std::snprintf(probe, sizeof probe, "%.1f", 0.5);
        // This proves that the comma locale is active; without it the test would pass for the
        // wrong reason. A failing ASSERT leaves only the lambda, and text then stays empty, so the
        // comparison below fails as well.
        ASSERT_STREQ(probe, "0,5");
        text = Write({PointItem(1, c)});
    }).join();
    // The thread has been joined, so text can be read here without a lock.
    EXPECT_EQ(text, kHead + "   <wpt lat=\"-0.50000000\" lon=\"1.50000000\">\n            <ele>12.500</ele>\n   </wpt>\n" + kEnd);
}

} // namespace GpxEncoder_test
} // namespace
