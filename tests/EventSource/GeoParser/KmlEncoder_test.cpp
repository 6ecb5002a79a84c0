// The KML writer: the document head and its creator table, track placemarks and their split line
// strings, point placemarks and the order of what is written.
#include <EventSource/GeoParser/KmlDecoder.h>
#include <EventSource/GeoParser/KmlEncoder.h>

#include <Platform/IO/MemStream.h>

#include "support/CommaLocale.h"
#include "support/WallClock.h"

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

namespace kml_encoder_test {

using namespace geoparser;

using TItems = pz::vector<pz::shared_ptr<TGenericType>>;

// Builds small lists of geographic items, runs them through the KML writer into a memory stream
// and compares the resulting text with fragments spelled out in constants. The helpers make the
// items, Write turns a list into a string, and Body cuts off the head and tail so that a test can
// compare just the placemarks. Positions are integers at 3200000 units per degree, x for longitude
// and y for latitude, so 1600000 must come out as 0.50000000. An encoder keeps a point counter
// between calls, so the one-argument Write starts with a fresh encoder. The last tests read the
// output back with the decoder and with gpsbabel.
const char kAddress[] = "https://example.org/kml-info";

class KmlEncoderTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The information address is static state of the encoder class, so the value found here is
        // kept and put back in TearDown. Without that, later tests in the same process would see
        // the example address.
        m_address = KmlEncoder::GetInformationAddress();
        KmlEncoder::SetInformationAddress(kAddress);
    }
    void TearDown() override
    {
        // Restored before the base class tears down, in the reverse order of SetUp.
        KmlEncoder::SetInformationAddress(m_address.GetString());
        qortest::PlatformTest::TearDown();
    }
    pz::StringA m_address;
};

// Ends just inside the open description element. The creator table, when there is one, goes
// between this text and kFolder.
const char kHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<kml xmlns=\"http://earth.google.com/kml/2.0\">\n"
                     "   <Document>\n   <name>Tracks</name>\n   <open>1</open>\n"
                     "   <description>\n";
// Closes the description that kHead opened. Body searches for this whole text to find where the
// placemarks begin.
const char kFolder[] = "   </description>\n<Folder>\n   <name>GPS data</name>\n   <open>1</open>\n";
const char kTail[] = "</Folder>\n   </Document>\n</kml>\n";
// The name is the fixed word Track, whatever the item itself is called. The last line opens the
// coordinates element, so tuples can follow directly.
const char kTrackHead[] = "\t<Placemark>\n\t  <name>Track</name>\n\t  <visibility>1</visibility>\n"
                          "\t  <Style>\n\t  <LineStyle>\n"
                          "\t\t<color>C0FFA040</color>\n\t\t<width>5.0</width>\n"
                          "\t  </LineStyle>\n\t  </Style>\n"
                          "\t  <LineString>\n\t  <extrude>false</extrude>\n\t  <tessellate>true</tessellate>\n"
                          "\t\t<altitudeMode>clampToGround</altitudeMode>\n\t  <coordinates>\n";
const char kTrackTail[] = "\t\t</coordinates>\n\t  </LineString>\n\t</Placemark>\n";
// Closes one line string and opens the next inside the same placemark, which is why the name and
// style are not repeated. It has to stay in step with the end of kTrackHead and the start of
// kTrackTail.
const char kSplit[] = "\t\t</coordinates>\n\t  </LineString>\n"
                      "\t  <LineString>\n\t  <extrude>false</extrude>\n\t  <tessellate>true</tessellate>\n"
                      "\t\t<altitudeMode>clampToGround</altitudeMode>\n\t  <coordinates>\n";

// Leaves the extra data unset, which is one of the two ways for a point to have no altitude. The
// other is extra data that holds kNotSetDouble.
TCoordinate At(int x, int y)
{
    TCoordinate c;
    c.m_position = pz::Vec2<int>(x, y);
    return c;
}

TCoordinate AtAltitude(int x, int y, double altitude)
{
    TCoordinate c = At(x, y);
    // The extra data is made even when the altitude passed in is kNotSetDouble, so a test can tell
    // a missing object from an unset value.
    c.m_extraData = pz::make_shared<ExtraData>();
    c.m_extraData->m_altitude = altitude;
    return c;
}

pz::shared_ptr<TGenericType> TrackOf(const std::vector<TCoordinate>& points)
{
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    // The name would show up in the compared text if the encoder used it, as kTrackHead expects
    // the fixed name.
    track->m_name.SetString("not written");
    for (const TCoordinate& c : points)
        track->m_coordinates.push_back(c);
    return track;
}

// The kind decides where the point ends up: 1 gives a placemark of its own, while 0 and 7 are
// gathered into one track at the end of the document.
pz::shared_ptr<TGenericType> PointOf(const TCoordinate& c, int kind)
{
    pz::shared_ptr<TPoint> point = pz::make_shared<TPoint>();
    point->m_coordinate = c;
    point->m_pointKind = kind;
    return point;
}

pz::shared_ptr<TGenericType> MetadataOf(const char* creator)
{
    pz::shared_ptr<TMetadata> metadata = pz::make_shared<TMetadata>();
    metadata->m_creator.SetString(creator);
    return metadata;
}

std::string Write(KmlEncoder& encoder, const TItems& items)
{
    pz::BinMem out;
    EXPECT_TRUE(encoder.Write(items, out));
    // The size is passed explicitly because the buffer is raw bytes and need not end in a null
    // character.
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
}

std::string Write(const TItems& items)
{
    // A new encoder starts its point counter at zero, so line strings split at predictable places.
    // Tests that need the counter to carry over use the other overload.
    KmlEncoder encoder;
    return Write(encoder, items);
}

// The part of a document between the folder head and the tail.
std::string Body(const std::string& document)
{
    // The search takes the first folder head, so what is returned begins right after it. The
    // length of each constant is its sizeof less one, which leaves out the closing null character.
    const size_t from = document.find(kFolder);
    EXPECT_NE(from, std::string::npos);
    EXPECT_EQ(document.substr(document.size() - (sizeof kTail - 1)), kTail);
    const size_t begin = from + sizeof kFolder - 1;
    return document.substr(begin, document.size() - (sizeof kTail - 1) - begin);
}

std::string TrackLine(const char* tuple) { return std::string("\t\t") + tuple + "\n"; }

// The indentation differs from that of a track placemark: here a tab and two blanks stand before
// the tag, there a single tab. LineStrings relies on this to pass over points.
std::string PointPlacemark(const char* tuple)
{
    return std::string("\t  <Placemark>\n\t\t <Point>\n\t\t <coordinates>") + tuple +
           "</coordinates>\n\t\t </Point>\n\t  </Placemark>\n";
}

TEST_F(KmlEncoderTest, AnEmptyListWritesNothingAndLeavesTheStreamWhereItWas)
{
    pz::BinMem out;
    // Four bytes are put in first, so that both a cleared stream and a moved position would be
    // noticed.
    out.Write("kept");
    KmlEncoder encoder;
    EXPECT_FALSE(encoder.Write(TItems(), out));
    EXPECT_EQ(out.GetSize(), 4);
    EXPECT_EQ(out.Tell(), 4) << "not even rewound";
}

TEST_F(KmlEncoderTest, MetadataGivesTheHeadWithTheLastCreatorsTable)
{
    // The last metadata item decides alone, even when its creator is empty: First followed by an
    // empty creator gives no table, not the table of First.
    struct Case {
        std::vector<const char*> creators;
        const char* table; // the creator of the table, null for none
    };
    const Case cases[] = {
        {{"Qorvane"}, "Qorvane"},
        {{"First", "Second"}, "Second"},
        {{"First", ""}, nullptr},
        {{""}, nullptr},
    };
    for (const Case& c : cases) {
        TItems items;
        for (const char* creator : c.creators)
            items.push_back(MetadataOf(creator));
        // The clock is read on both sides of the write, so the time in the document must lie
        // between the two readings, ends included. A single reading would fail whenever the second
        // changed in between.
        const std::time_t before = qortest::WallSeconds();
        const std::string text = Write(items);
        const std::time_t after = qortest::WallSeconds();
        std::string expected = kHead;
        if (c.table) {
            // The creation time is checked apart: YYYY-MM-DDTHH:MM:SSZ, now in UTC.
            const std::string date = "   <TR><TD><B>Creation Date: ";
            const size_t at = text.find(date);
            ASSERT_NE(at, std::string::npos) << c.table;
            // A stamp such as 2024-02-29T12:35:19Z is 20 characters long. The pattern is checked
            // before parsing because strptime also takes numbers without their leading zeros.
            const std::string stamp = text.substr(at + date.size(), 20);
            ASSERT_TRUE(std::regex_match(stamp, std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ"))) << stamp;
            std::tm fields = {};
            ASSERT_TRUE(strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%SZ", &fields));
            // timegm reads the fields as UTC, as the Z in the stamp says. mktime would shift the
            // result by the machine's time zone.
            const std::time_t written = timegm(&fields);
            EXPECT_GE(written, before);
            EXPECT_LE(written, after);
            // The stamp taken from the output is put into the expected text once it has passed its
            // own checks, so the rest of the document can be compared exactly.
            expected += std::string("   <![CDATA[<TABLE>\n   <TR><TD><B>Created By:</B>") + c.table +
                        "</TD></TR>\n" + date + stamp + "</B></TD></TR>\n" +
                        "   <TR><TD><B>For More Information:</B><a href = \"" + kAddress + "\">" + kAddress +
                        "</a></TD></TR></TABLE>]]>\n";
        }
        expected += std::string(kFolder) + kTail;
        EXPECT_EQ(text, expected) << (c.table ? c.table : "no table");
    }
}

TEST_F(KmlEncoderTest, TrackPointsAreTabbedTuplesWithTheAltitudeWhenSet)
{
    // Eight points give seven lines, as the one with INT_MAX in both x and y counts as unset and
    // is left out. INT_MAX in x alone is written as a number: 2147483647 / 3200000 = 671.08863969.
    // One unit is 0.0000003125 degrees and appears as 0.00000031. An altitude of zero is still
    // written, NaN appears as nan, and -0.000000001 keeps its sign after rounding.
    const TItems items = {TrackOf({At(0, 0), AtAltitude(-3200000, 1600000, 0.0), AtAltitude(1, -1, kNotSetDouble),
                                   AtAltitude(32, 64, 12.5), AtAltitude(0, 0, std::numeric_limits<double>::quiet_NaN()),
                                   At(INT_MAX, INT_MAX), At(INT_MAX, 0), AtAltitude(0, 0, -1e-9)})};
    const std::string expected = std::string(kTrackHead) + TrackLine("0.00000000,0.00000000") +
                                 TrackLine("-1.00000000,0.50000000,0.00000000") +
                                 TrackLine("0.00000031,-0.00000031") + TrackLine("0.00001000,0.00002000,12.50000000") +
                                 TrackLine("0.00000000,0.00000000,nan") + TrackLine("671.08863969,0.00000000") +
                                 TrackLine("0.00000000,0.00000000,-0.00000000") + kTrackTail;
    EXPECT_EQ(Body(Write(items)), expected);
}

TEST_F(KmlEncoderTest, NumbersKeepTheDecimalPointInAnyLocale)
{
    // Tuples are separated by commas, so a decimal comma from the locale would make 1,50000000
    // read as two numbers.
    const locale_t comma = qortest::CommaLocale();
    if (!comma)
        GTEST_SKIP() << "no comma locale (localedef missing)";
    // uselocale changes the calling thread alone. The old locale is put back before the
    // comparison, so that only the encoder runs under the comma locale.
    const locale_t before = uselocale(comma);
    const std::string text = Write({PointOf(AtAltitude(4800000, -1600000, 2.25), 1)});
    uselocale(before);
    EXPECT_EQ(Body(text), PointPlacemark("1.50000000,-0.50000000,2.25000000"));
}

// The number of tuples of each line string, per track placemark.
std::vector<std::vector<int>> LineStrings(const std::string& body)
{
    // One inner vector for each track placemark, with one count for each of its line strings. A
    // line string without tuples stays as 0.
    std::vector<std::vector<int>> placemarks;
    size_t at = 0;
    while (at < body.size()) {
        // Depends on each line ending in a newline, as in the texts above: the next search starts
        // one past the newline just found.
        size_t end = body.find('\n', at);
        const std::string line = body.substr(at, end - at);
        at = end + 1;
        // Compared with the exact indentation of kTrackHead. A tuple line has two tabs followed by
        // a digit or a minus sign, so tags such as altitudeMode at the same depth are not counted.
        if (line == "\t<Placemark>")
            placemarks.emplace_back();
        else if (line == "\t  <coordinates>")
            placemarks.back().push_back(0);
        else if (line.rfind("\t\t", 0) == 0 && line.size() > 2 && (std::isdigit(line[2]) || line[2] == '-'))
            ++placemarks.back().back();
    }
    return placemarks;
}

// The split is written right after the point that takes the counter past 15000, before it is known
// whether another point follows. So 15001 points leave an empty second line string, and 15002
// leave one point in it. The counter does not restart with a new track: after 10000 points in the
// first, the second splits after 5001 and holds 4999 more.
TEST_F(KmlEncoderTest, LineStringsSplitPast15000PointsWithTheCounterRunningOn)
{
    const auto track = [](int points) {
        std::vector<TCoordinate> c;
        for (int i = 0; i < points; ++i)
            c.push_back(At(i, -i));
        return TrackOf(c);
    };
    struct Case {
        std::vector<int> tracks;
        std::vector<std::vector<int>> lineStrings;
    };
    const Case cases[] = {
        {{15000}, {{15000}}},
        {{15001}, {{15001, 0}}},
        {{15002}, {{15001, 1}}},
        {{10000, 10000}, {{10000}, {5001, 4999}}},
    };
    for (const Case& c : cases) {
        TItems items;
        for (int points : c.tracks)
            items.push_back(track(points));
        EXPECT_EQ(LineStrings(Body(Write(items))), c.lineStrings) << c.tracks.size() << " " << c.tracks[0];
    }
    // The split text itself, and the ending point not repeated after it.
    const std::string body = Body(Write({track(15002)}));
    // The point with index 15000 is the 15001st and the last before the split: 15000 / 3200000 =
    // 0.00468750. The next tuple is already that of index 15001, so the two line strings share no
    // point.
    EXPECT_NE(body.find(TrackLine("0.00468750,-0.00468750") + kSplit + TrackLine("0.00468781,-0.00468781") +
                        kTrackTail),
              std::string::npos);
    const std::string empty = Body(Write({track(15001)}));
    // With nothing after the split, the new line string is closed at once and the document ends in
    // kSplit followed by kTrackTail.
    EXPECT_EQ(empty.substr(empty.size() - (sizeof kSplit - 1) - (sizeof kTrackTail - 1)),
              std::string(kSplit) + kTrackTail);

    // Across Write calls on one encoder as well.
    KmlEncoder encoder;
    // The text is not looked at; the call just brings the counter to 15000. The first point of the
    // next call is then number 15001, so two points fall into two line strings of one each.
    Write(encoder, {track(15000)});
    EXPECT_EQ(LineStrings(Body(Write(encoder, {track(2)}))), (std::vector<std::vector<int>>{{1, 1}}));
}

TEST_F(KmlEncoderTest, WaypointsFollowTheTracksAndListsAndLooseTrackPointsComeLast)
{
    pz::shared_ptr<TCoordinateList> list = pz::make_shared<TCoordinateList>();
    list->m_coordinates.push_back(At(3200000, 3200000));
    // Unset in both x and y, so it is skipped, while the point after it has a valid x and is
    // written with latitude 671.08863969.
    list->m_coordinates.push_back(At(INT_MAX, INT_MAX));
    list->m_coordinates.push_back(At(0, INT_MAX));
    pz::shared_ptr<TRoute> route = pz::make_shared<TRoute>();
    route->m_coordinates.push_back(At(9, 9));
    // The input order is mixed on purpose. The waypoint at 2 degrees stands first but is written
    // after the list, whose points become placemarks of their own. Kinds 0 and 7 stand far apart
    // here and still share one closing track, in input order.
    const TItems items = {PointOf(At(6400000, 0), 1),
                          PointOf(At(-6400000, 0), 0),
                          TrackOf({At(0, 3200000)}),
                          route,
                          list,
                          MetadataOf(""),
                          PointOf(At(INT_MAX, INT_MAX), 1),
                          PointOf(AtAltitude(0, -6400000, 5.0), 1),
                          PointOf(At(0, 6400000), 7)};
    const std::string expected =
        std::string(kTrackHead) + TrackLine("0.00000000,1.00000000") + kTrackTail +
        PointPlacemark("1.00000000,1.00000000") + PointPlacemark("0.00000000,671.08863969") +
        PointPlacemark("2.00000000,0.00000000") + PointPlacemark("0.00000000,-2.00000000,5.00000000") + kTrackHead +
        TrackLine("-2.00000000,0.00000000") + TrackLine("0.00000000,2.00000000") + kTrackTail;
    EXPECT_EQ(Body(Write(items)), expected);
    // A list holding just a route is not empty, so Write succeeds and gives a head and a tail with
    // nothing between them.
    EXPECT_EQ(Body(Write({route})), "") << "routes are not written";
}

TEST_F(KmlEncoderTest, TheFactoriesMakeTheKmlCodecs)
{
    pz::shared_ptr<IGeographicFileEncoder> encoder = IGeographicFileEncoder::CreateEncoder(KML);
    ASSERT_TRUE(encoder);
    pz::BinMem out;
    ASSERT_TRUE(encoder->Write({PointOf(At(3200000, -3200000), 1)}, out));
    const std::string text(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
    EXPECT_EQ(Body(text), PointPlacemark("1.00000000,-1.00000000"));

    DecoderSettings settings;
    // Asks for waypoints as single Point items, the kind that the callback collects.
    settings.m_waypointsAsPoints = true;
    std::vector<pz::Vec2<int>> read;
    pz::shared_ptr<IGeographicFileDecoder> decoder = IGeographicFileDecoder::CreateDecoder(
        [&read](EGenericType kind, void* item, int) {
            // The item arrives as an untyped pointer, and the cast is valid only after the kind
            // has been checked.
            if (kind == Point)
                read.push_back(static_cast<TPoint*>(item)->m_coordinate.m_position);
            return true;
        },
        KML, settings);
    ASSERT_TRUE(decoder);
    // The same stream was written to above, so it is set back to the start for reading.
    out.SeekStart();
    EXPECT_TRUE(decoder->Decode(out, nullptr));
    EXPECT_EQ(read, (std::vector<pz::Vec2<int>>{pz::Vec2<int>(3200000, -3200000)}));
}

// gpsbabel's reading of a document as GPX text; empty when it cannot be run.
std::string ThroughGpsbabel(const std::string& kml)
{
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/qor-kml-XXXXXX";
    // mkstemp replaces the X characters in place and creates the file. It therefore needs the
    // string's own buffer, and afterwards path holds the real name.
    const int fd = mkstemp(&path[0]);
    if (fd < 0)
        return {};
    // A short write counts as a failure, so gpsbabel never gets a truncated document.
    const bool written = ::write(fd, kml.data(), kml.size()) == static_cast<ssize_t>(kml.size());
    close(fd);
    std::string gpx;
    if (written) {
        // The minus after -F sends the GPX to standard output, where the pipe picks it up.
        // Messages are dropped, so success is judged by the exit status.
        if (FILE* pipe = popen(("gpsbabel -w -t -i kml -f " + path + " -o gpx -F - 2>/dev/null").c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
                gpx.append(buffer, n);
            // popen succeeds even when gpsbabel is not installed, as the shell starts and then
            // exits with an error. Clearing the text here makes that case look like any other
            // failure to the caller.
            if (pclose(pipe) != 0)
                gpx.clear();
        }
    }
    // Reached whether or not the conversion worked, so no temporary file stays behind.
    std::remove(path.c_str());
    return gpx;
}

TEST_F(KmlEncoderTest, GpsbabelReadsTheDocumentToTheSamePositions)
{
    // Odd points have no altitude and even ones do, from -99.5 for the first to 243.5 for the
    // last. The odd steps of 17 and 1 units keep the values off round degrees while longitude
    // stays between -180 and 180 and latitude between -90 and 90.
    std::vector<TCoordinate> points;
    for (int i = 0; i < 30; ++i)
        points.push_back(i % 2 ? At(-575999999 + i * 19200017, 287999999 - i * 19200001)
                               : AtAltitude(-3 * i * 3200001, i * 1600003 - 40000000, i * 12.25 - 99.5));
    TItems items = {MetadataOf("Qorvane"), TrackOf(points)};
    // The first four track points are written again as waypoints, two of them with an altitude and
    // two without.
    for (int i = 0; i < 4; ++i)
        items.push_back(PointOf(points[i], 1));
    const std::string gpx = ThroughGpsbabel(Write(items));
    ASSERT_FALSE(gpx.empty()) << "gpsbabel (scripts/bootstrap) did not read the document";

    // Waypoints first in gpsbabel's output, then the track's points.
    const std::regex point("<(wpt|trkpt) lat=\"([-0-9.]+)\" lon=\"([-0-9.]+)\"(?:>\\s*<ele>([-0-9.]+)</ele>)?");
    std::vector<TCoordinate> expected(points.begin(), points.begin() + 4);
    expected.insert(expected.end(), points.begin(), points.end());
    size_t i = 0;
    for (std::sregex_iterator it(gpx.begin(), gpx.end(), point), end; it != end; ++it, ++i) {
        // Stops the test before expected is read past its end if gpsbabel returns more than the 34
        // points.
        ASSERT_LT(i, expected.size());
        const std::smatch& m = *it;
        EXPECT_EQ(m[1], i < 4 ? "wpt" : "trkpt") << i;
        // Eight decimals of a degree are steps of 0.032 units, well below one unit, so rounding
        // gives back the exact integer.
        EXPECT_EQ(std::lround(std::stod(m[2]) * 3200000.0), expected[i].m_position.y) << i;
        EXPECT_EQ(std::lround(std::stod(m[3]) * 3200000.0), expected[i].m_position.x) << i;
        ASSERT_EQ(m[4].matched, static_cast<bool>(expected[i].m_extraData)) << i;
        if (m[4].matched) {
            // Leaves room for an elevation rounded to three decimals.
            EXPECT_NEAR(std::stod(m[4]), expected[i].m_extraData->m_altitude, 0.0005) << i;
        }
    }
    // The loop alone would also pass with too few matches, or with none.
    EXPECT_EQ(i, expected.size());
}

} // namespace kml_encoder_test
