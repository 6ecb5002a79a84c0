// The KML and KMZ reader: the point and line-string passes, the placemarks it reads and those it
// does not, descriptions without their tags, archives, errors and round trips through the writer.
#include <EventSource/GeoParser/KmlDecoder.h>
#include <EventSource/GeoParser/KmlEncoder.h>
#include <EventSource/GeoParser/XMLDecoderHelper.h>

#include <Platform/IO/MemStream.h>

#include "support/ZipBytes.h"

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

namespace kml_decoder_test {

using namespace geoparser;

class KmlDecoderTest : public qortest::PlatformTest {};

// One callback call, copied out. Which fields mean anything depends on kind: name and description
// are filled for a Description, points for the geometry kinds (one entry for a Point, all vertices
// for a list or track), and pointKind stays -1 unless the kind is Point.
struct Delivery {
    EGenericType kind;
    std::string name, description;
    std::vector<TCoordinate> points;
    int pointKind;
    int percent;
};

// Takes pointers to members, so a test names just the flags it switches on; each other flag keeps
// the value DecoderSettings gives it by default.
DecoderSettings Settings(std::initializer_list<bool DecoderSettings::*> flags)
{
    DecoderSettings s;
    for (bool DecoderSettings::*flag : flags)
        s.*flag = true;
    return s;
}

// Decodes bytes, keeping copies of what the callback got; the callback answers false at the
// delivery numbered stopAt (from 1).
struct Decoding {
    // The default of -1 never equals a count of deliveries, so without stopAt the callback answers
    // true each time.
    explicit Decoding(const DecoderSettings& settings, int stopAt = -1) : m_settings(settings), m_stopAt(stopAt) {}

    // Runs one whole decode and leaves its callbacks in m_deliveries, in order of arrival. A
    // second call starts from an empty list, so indexes in a test count from the latest call.
    bool Decode(const std::string& bytes, pz::StringA* error = nullptr)
    {
        // The stream below is given a pointer into m_bytes, so the member must stay unchanged
        // until Decode returns.
        m_bytes = bytes;
        m_deliveries.clear();
        pz::BinMem in(const_cast<char*>(m_bytes.data()), m_bytes.size(), false);
        KmlDecoder decoder(
            [this](EGenericType kind, void* item, int percent) {
                Delivery d{kind, {}, {}, {}, -1, percent};
                if (kind == Point) {
                    // The item arrives as void*, and kind alone tells its type. Each cast here has
                    // to match the type the decoder passes for that kind, because static_cast
                    // checks nothing.
                    const TPoint& p = *static_cast<TPoint*>(item);
                    d.points.push_back(p.m_coordinate);
                    d.pointKind = p.m_pointKind;
                } else if (kind == CoordinateList) {
                    for (const TCoordinate& c : static_cast<TCoordinateList*>(item)->m_coordinates)
                        d.points.push_back(c);
                } else if (kind == Track) {
                    const TTrack& t = *static_cast<TTrack*>(item);
                    // Holds for each track in each test: KML line strings deliver no name, and
                    // both travel values stay at 4294967295, the largest 32-bit unsigned number.
                    EXPECT_TRUE(t.m_name.IsEmpty());
                    EXPECT_EQ(t.m_travelTime, 4294967295u);
                    EXPECT_EQ(t.m_travelDistance, 4294967295u);
                    for (const TCoordinate& c : t.m_coordinates)
                        d.points.push_back(c);
                } else if (kind == Description) {
                    const TDescription& t = *static_cast<TDescription*>(item);
                    // The temporary pz::StringA lives until the end of the statement, which is
                    // long enough for the std::string to copy its characters.
                    d.name = pz::StringA(t.m_name).GetString();
                    d.description = pz::StringA(t.m_description).GetString();
                } else {
                    // A kind no test expects fails the test but is still recorded, so Kinds()
                    // shows where it came.
                    ADD_FAILURE() << "kind " << kind;
                }
                m_deliveries.push_back(d);
                // The size is taken after push_back, so the refused delivery is itself recorded:
                // stopAt 3 answers false with three entries held. Only that one call gets false;
                // should the decoder go on calling, later ones get true again.
                return static_cast<int>(m_deliveries.size()) != m_stopAt;
            },
            m_settings);
        return decoder.Decode(in, error);
    }

    // Turns the deliveries into one letter each, so a test can compare order and number in one
    // string: "DPT" is a description, a point, then a track.
    std::string Kinds() const
    {
        std::string kinds;
        // The numeric value of the kind is the index into this literal, so its letters must stay
        // in the order of EGenericType.
        for (const Delivery& d : m_deliveries)
            kinds += "MLPTRD"[d.kind];
        return kinds;
    }

    DecoderSettings m_settings;
    int m_stopAt;
    std::string m_bytes;
    std::vector<Delivery> m_deliveries;
};

std::string Document(const std::string& placemarks)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n" +
           placemarks + "</Document>\n</kml>\n";
}

// Both arguments go in without escaping. A caller may therefore pass markup or entities, but a
// bare & or < would break the document.
std::string PointPlacemark(const std::string& name, const std::string& coordinates)
{
    return "<Placemark><name>" + name + "</name><Point><coordinates>" + coordinates +
           "</coordinates></Point></Placemark>\n";
}

// Has no name element, so the Description that comes before its vertices has an empty name.
std::string LinePlacemark(const std::string& coordinates)
{
    return "<Placemark><LineString><coordinates>" + coordinates + "</coordinates></LineString></Placemark>\n";
}

// Positions are degrees times 3200000: longitude 10.5 gives x 33600000 and latitude 45.25 gives y
// 144800000.
void ExpectAt(const TCoordinate& c, int x, int y, const char* where)
{
    EXPECT_EQ(c.m_position.x, x) << where;
    EXPECT_EQ(c.m_position.y, y) << where;
}

TEST_F(KmlDecoderTest, APlacemarksPointAsWaypointOrInTheList)
{
    const std::string kml = Document(PointPlacemark("A", "10.5,45.25,100"));
    Decoding points(Settings({&DecoderSettings::m_readExtraData, &DecoderSettings::m_waypointsAsPoints}));
    ASSERT_TRUE(points.Decode(kml));
    ASSERT_EQ(points.Kinds(), "DP");
    EXPECT_EQ(points.m_deliveries[0].name, "A");
    EXPECT_EQ(points.m_deliveries[0].description, "");
    const Delivery& point = points.m_deliveries[1];
    ExpectAt(point.points[0], 33600000, 144800000, "point");
    EXPECT_EQ(point.pointKind, 1);
    ASSERT_TRUE(point.points[0].m_extraData);
    EXPECT_EQ(point.points[0].m_extraData->m_altitude, 100.0);
    EXPECT_STREQ(point.points[0].m_extraData->m_altitudeUnit.GetString(), "M");
    EXPECT_FALSE(point.points[0].m_dilution || point.points[0].m_pointDescription);
    // Just a range is checked, which leaves the exact progress formula open; the point lies in the
    // later part of this short document.
    EXPECT_GT(point.percent, 50);
    EXPECT_LE(point.percent, 100);

    Decoding list(Settings({&DecoderSettings::m_waypointsAsList}));
    ASSERT_TRUE(list.Decode(kml));
    // The description comes while the placemark is read, the list once its pass ends, so L stands
    // last however many points were gathered.
    ASSERT_EQ(list.Kinds(), "DL");
    ASSERT_EQ(list.m_deliveries[1].points.size(), 1u);
    ExpectAt(list.m_deliveries[1].points[0], 33600000, 144800000, "listed");
    EXPECT_FALSE(list.m_deliveries[1].points[0].m_extraData) << "no extra data asked for";

    // Four numbers give no altitude; a text of one number no point.
    Decoding more(Settings({&DecoderSettings::m_readExtraData, &DecoderSettings::m_waypointsAsPoints}));
    // " 1 ,\n 2 ,3,4" has four pieces: the first two give the point, 1 * 3200000 and 2 * 3200000,
    // and the others are dropped. "7" has no latitude, so placemark C ends as a Description with
    // no Point, hence "DPD".
    ASSERT_TRUE(more.Decode(Document(PointPlacemark("B", " 1 ,\n 2 ,3,4") + PointPlacemark("C", "7"))));
    ASSERT_EQ(more.Kinds(), "DPD");
    ExpectAt(more.m_deliveries[1].points[0], 3200000, 6400000, "trimmed pieces");
    EXPECT_FALSE(more.m_deliveries[1].points[0].m_extraData);
}

TEST_F(KmlDecoderTest, LineStringTuplesSplitAtSpaceAndLineFeedOnly)
{
    // The length of a row in points carries meaning: three values demand m_extraData with that
    // altitude, two demand that it is absent.
    struct Case {
        const char* coordinates;
        bool extra;
        std::vector<std::vector<double>> points; // longitude, latitude and, when there is one, altitude
    };
    // In the first row the last tuple, "8", has one number and is dropped. "1,2\t3,4" splits at
    // commas alone into "1", "2\t3" and "4"; the middle piece reads as 2, so 4 becomes the
    // altitude. In ",,4,,5,," the empty pieces are skipped, leaving 4 and 5.
    const Case cases[] = {
        {" 1,2 3,4\n5,6,7 8 ", true, {{1, 2}, {3, 4}, {5, 6, 7}}},
        {" 1,2 3,4\n5,6,7 8 ", false, {{1, 2}, {3, 4}, {5, 6}}},
        // A tab or a carriage return does not end a tuple; the number reader stops at them.
        {"1,2\t3,4", true, {{1, 2, 4}}},
        {"\t\t-1.5,2.25,3\r\n,,4,,5,,", true, {{-1.5, 2.25, 3}, {4, 5}}},
        {"1,2,3,4 9,8", true, {{1, 2}, {9, 8}}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        DecoderSettings settings = Settings({&DecoderSettings::m_tracksAsList});
        // The first two rows share one text and differ only here: without extra data the 7 of
        // "5,6,7" is read past and the position stays the same.
        settings.m_readExtraData = c.extra;
        Decoding decoding(settings);
        ASSERT_TRUE(decoding.Decode(Document(LinePlacemark(c.coordinates)))) << c.coordinates;
        // A line string that yields no vertex still announces its placemark, but no empty Track
        // follows.
        ASSERT_EQ(decoding.Kinds(), c.points.empty() ? "D" : "DT") << c.coordinates;
        if (c.points.empty())
            continue;
        const std::vector<TCoordinate>& got = decoding.m_deliveries[1].points;
        ASSERT_EQ(got.size(), c.points.size()) << c.coordinates;
        for (size_t i = 0; i < got.size(); ++i) {
            ExpectAt(got[i], static_cast<int>(std::lround(c.points[i][0] * 3200000)),
                     static_cast<int>(std::lround(c.points[i][1] * 3200000)), c.coordinates);
            // Asserted rather than expected, since the altitude check below dereferences
            // m_extraData.
            ASSERT_EQ(static_cast<bool>(got[i].m_extraData), c.points[i].size() == 3) << c.coordinates << " " << i;
            if (got[i].m_extraData) {
                EXPECT_EQ(got[i].m_extraData->m_altitude, c.points[i][2]) << c.coordinates << " " << i;
            }
        }
    }

    // One by one as track points, all line strings of the document into the one track.
    Decoding both(Settings({&DecoderSettings::m_trackPointsAsPoints, &DecoderSettings::m_tracksAsList}));
    ASSERT_TRUE(both.Decode(Document(LinePlacemark("1,1 2,2") + LinePlacemark("3,3"))));
    // Each line string sends its description and vertices at once, D P P and then D P; the single
    // T closes the pass with all three vertices gathered.
    ASSERT_EQ(both.Kinds(), "DPPDPT");
    // Vertices of a line string carry point kind 0, while the point of a Point element carries 1.
    EXPECT_EQ(both.m_deliveries[1].pointKind, 0);
    EXPECT_EQ(both.m_deliveries[5].points.size(), 3u);
}

TEST_F(KmlDecoderTest, TupleNumbersReadAsTheCLibraryReadsThem)
{
    // Each text becomes the third number of a tuple, so none may hold a space, line feed or comma,
    // which would split it. Leading tabs are allowed, as they end no tuple.
    const char* texts[] = {"12.5",   "-0.125", ".5",    "-.5",     "5.",      "1e5",     "1E+5",   "2.5e-3",
                           "00012",  "1.5abc", "+5",    "0x10",    "-0X1p4",  "1e400",   "-1e400", "1e-400",
                           "4e-320", "inf",    "-nan",  "infinity", "\t\t7.25", "-",      ".",
                           "e5",     "abc",    "0.1",   "179.99999999", "-45.00000031", "123456789012345678901234567890"};
    for (const char* text : texts) {
        Decoding decoding(Settings({&DecoderSettings::m_tracksAsList, &DecoderSettings::m_readExtraData}));
        ASSERT_TRUE(decoding.Decode(Document(LinePlacemark(std::string("0,0,") + text)))) << text;
        ASSERT_EQ(decoding.Kinds(), "DT") << text;
        const TCoordinate& c = decoding.m_deliveries[1].points.at(0);
        // Even "abc" or "-", which strtod reads as 0, must give an altitude: the presence of a
        // third piece decides, not whether it is a number.
        ASSERT_TRUE(c.m_extraData) << text;
        // strtod is the reference. Comparing bytes demands the same last bit and the same sign of
        // zero; NaN is let through separately because its sign and payload may differ.
        const double expected = std::strtod(text, nullptr), got = c.m_extraData->m_altitude;
        EXPECT_TRUE(std::memcmp(&expected, &got, sizeof got) == 0 || (std::isnan(expected) && std::isnan(got)))
            << text << ": " << got << " against " << expected;
    }
}

TEST_F(KmlDecoderTest, ReadsPlacemarksInFoldersAndGeometriesInsideMultiGeometry)
{
    const std::string kml = "<kml><Document><Folder><Folder><name>inner</name>"
                            "<Placemark><name>M</name><MultiGeometry>"
                            "<Point><coordinates>1,1</coordinates></Point>"
                            "<Point><coordinates>2,2</coordinates></Point>"
                            "<Point><coordinates>3,3</coordinates></Point>"
                            "<LineString><coordinates>4,4 5,5</coordinates></LineString>"
                            "</MultiGeometry></Placemark></Folder></Folder></Document>"
                            "<Folder><Placemark><name>F</name><Point><coordinates>6,6</coordinates></Point>"
                            "</Placemark></Folder></kml>";
    // Both flags make the decoder go through the text twice, so M turns up in both halves:
    // deliveries 0 to 5 are its three points, 6 and 7 belong to F, and 8 to 10 are the line string
    // of M with its two vertices.
    Decoding decoding(Settings({&DecoderSettings::m_waypointsAsPoints, &DecoderSettings::m_trackPointsAsPoints}));
    ASSERT_TRUE(decoding.Decode(kml));
    // The point pass, then the line-string pass: one description before each geometry.
    ASSERT_EQ(decoding.Kinds(), "DPDPDPDPDPP");
    for (int i : {0, 2, 4, 8})
        EXPECT_EQ(decoding.m_deliveries[i].name, "M") << i;
    EXPECT_EQ(decoding.m_deliveries[6].name, "F");
    ExpectAt(decoding.m_deliveries[5].points[0], 9600000, 9600000, "third point");
    ExpectAt(decoding.m_deliveries[10].points[0], 16000000, 16000000, "line vertex");

    // A placemark right under kml is not read; nor is anything when no setting asks.
    Decoding loose(Settings({&DecoderSettings::m_waypointsAsPoints, &DecoderSettings::m_trackPointsAsPoints}));
    EXPECT_TRUE(loose.Decode("<kml>" + PointPlacemark("L", "1,1") + "</kml>"));
    EXPECT_EQ(loose.Kinds(), "");
    Decoding none(DecoderSettings{});
    // With no flag set even malformed text succeeds, so a true result here says nothing about
    // whether the input is well formed.
    EXPECT_TRUE(none.Decode("<kml><Document><Placemark>not even XML"));
    EXPECT_EQ(none.Kinds(), "");
}

TEST_F(KmlDecoderTest, NothingCarriesOverFromThePreviousPlacemark)
{
    const std::string kml =
        Document("<Placemark><name>First</name><description>about it</description>"
                 "<Point><coordinates>1,1</coordinates></Point></Placemark>"
                 "<Placemark><Point><coordinates>2,2</coordinates></Point></Placemark>"
                 "<Placemark><name>Empty</name><Point></Point></Placemark>"
                 "<Placemark><name>Line</name><LineString><coordinates>5,5</coordinates></LineString></Placemark>"
                 "<Placemark><LineString></LineString></Placemark>");
    Decoding decoding(Settings({&DecoderSettings::m_waypointsAsPoints, &DecoderSettings::m_trackPointsAsPoints}));
    ASSERT_TRUE(decoding.Decode(kml));
    // The point pass gives D P, D P and a lone D for the empty Point; the line pass gives D P and
    // a lone D for the empty LineString. A geometry element is enough for a Description, whether
    // or not coordinates follow.
    ASSERT_EQ(decoding.Kinds(), "DPDPDDPD");
    EXPECT_EQ(decoding.m_deliveries[0].description, "about it");
    EXPECT_EQ(decoding.m_deliveries[2].name, "") << "the second placemark has no name";
    EXPECT_EQ(decoding.m_deliveries[2].description, "");
    EXPECT_EQ(decoding.m_deliveries[4].name, "Empty") << "and its point without coordinates gives no point";
    EXPECT_EQ(decoding.m_deliveries[5].name, "Line");
    EXPECT_EQ(decoding.m_deliveries[7].name, "");
}

TEST_F(KmlDecoderTest, DescriptionsLoseTheirTags)
{
    // The name passes through all steps: trimmed to "<i>N</i>\t1", then the tab is dropped, then
    // the tags, leaving "N1". In the second description the entities are decoded before the
    // removal, so &lt;b&gt; counts as a tag, and the line feed turns into a comma.
    const std::string kml =
        Document("<Placemark><name> <i>N</i>\t1 </name><description><![CDATA[<b>x</b>]]></description>"
                 "<Point><coordinates>0,0</coordinates></Point></Placemark>"
                 "<Placemark><name>T</name><description>a &lt;b&gt;bold&lt;/b&gt;\ntext</description>"
                 "<Point><coordinates>0,0</coordinates></Point></Placemark>");
    Decoding decoding(Settings({&DecoderSettings::m_waypointsAsPoints}));
    ASSERT_TRUE(decoding.Decode(kml));
    ASSERT_EQ(decoding.Kinds(), "DPDP");
    EXPECT_EQ(decoding.m_deliveries[0].name, "N1");
    EXPECT_EQ(decoding.m_deliveries[0].description, "x");
    EXPECT_EQ(decoding.m_deliveries[2].description, "a bold,text");
}

// The tag removal as the ECMAScript expression "\<.*?\>" gives it, after the trim steps.
std::string ByRegex(std::string text, bool trim)
{
    if (text.empty())
        return text;
    if (trim) {
        // These six characters are cut at both ends only. Inside the text just tabs and line feeds
        // are touched below, so a carriage return in the middle survives.
        const size_t first = text.find_first_not_of(" \t\n\r\f\v");
        // Text of white space alone has no first character to keep and becomes empty; without that
        // case substr would throw.
        text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\n\r\f\v") - first + 1);
        std::string kept;
        for (char c : text)
            if (c != '\t')
                kept += c == '\n' ? ',' : c;
        text = kept;
    }
    // The dot matches neither line feed nor carriage return, so a tag broken across lines stays
    // when trim is off. With trim on its line feed is already a comma: "a<b\nc>d<e>f" becomes
    // "adf", but "a<b\nc>df" without trim.
    return std::regex_replace(text, std::regex("\\<.*?\\>"), "");
}

TEST_F(KmlDecoderTest, TagRemovalMatchesTheShortestRunOnOneLine)
{
    // A match begins at the earliest < and ends at the next >, so "<<a>>" leaves ">" and "<a<b>c>"
    // leaves "c>". "1 < 2 and 3 > 2" loses its middle, as the removal knows nothing of tag names.
    const char* texts[] = {"a <b>bold</b>\ntext", "<<a>>", "a < b", "a > b < c", "<a\n>x<b>", "<a\r>y<c>",
                           "1 < 2 and 3 > 2", "<a<b>c>", "<>", "x<y", "  \t<p>\tp\n  ", "\n\n", "<\t>",
                           "é<b>ü</b>", "a<b\nc>d<e>f", "<open\n<close>"};
    for (const char* text : texts)
        for (bool trim : {true, false}) {
            pz::StringA ours(text);
            XMLDecoderHelper::TrimAndRemoveHTMLTags(ours, trim);
            EXPECT_EQ(ours.GetString(), ByRegex(text, trim)) << "\"" << text << "\" trim " << trim;
        }

    // Megabytes of description, tags and long runs between them, within the stack; many lines, which
    // the parser hands over one by one, gathered in time.
    std::string big;
    for (int i = 0; i < 200000; ++i)
        big += i % 2 ? "<b>x</b> " : "<b>x</b>\n";
    // One tag of 2 MiB, closed just before the z. The expected text below is built by hand,
    // because std::regex may recurse for each character of such a run.
    big += "<" + std::string(2 << 20, 'y') + ">z";
    pz::StringA text(big.c_str());
    XMLDecoderHelper::TrimAndRemoveHTMLTags(text, true);
    std::string expected;
    for (int i = 0; i < 200000; ++i)
        expected += i % 2 ? "x " : "x,";
    EXPECT_TRUE(text.GetString() == expected + "z");

    Decoding decoding(Settings({&DecoderSettings::m_waypointsAsPoints}));
    ASSERT_TRUE(decoding.Decode(Document("<Placemark><description><![CDATA[" + big + "]]></description>" +
                                         "<Point><coordinates>1,2</coordinates></Point></Placemark>")));
    // The same text now goes through the parser, so a description gathered from many pieces has to
    // equal the one cleaned in a single call.
    ASSERT_EQ(decoding.Kinds(), "DP");
    EXPECT_TRUE(decoding.m_deliveries[0].description == expected + "z");
}

TEST_F(KmlDecoderTest, AFalseCallbackAndMalformedXMLFailWithTheTextAroundThem)
{
    // Stopped at the first vertex: the rest of the line string still comes, then nothing more.
    Decoding stopped(Settings({&DecoderSettings::m_trackPointsAsPoints, &DecoderSettings::m_waypointsAsPoints}), 3);
    pz::StringA error;
    const std::string kml = Document(PointPlacemark("P", "1,1") + LinePlacemark("1,2 3,4 5,6") + LinePlacemark("7,8"));
    EXPECT_FALSE(stopped.Decode(kml, &error));
    // The third delivery is the Description of the first line string, in the second pass. Refusing
    // it holds back all the vertices and the second line string too.
    EXPECT_EQ(stopped.Kinds(), "DPD");
    Decoding inLine(Settings({&DecoderSettings::m_trackPointsAsPoints}), 2);
    error.Empty();
    EXPECT_FALSE(inLine.Decode(kml, &error));
    // Here the first vertex is refused. The two others of the same line string still arrive and
    // are answered true, yet the decode fails and the line string after it is never reported.
    EXPECT_EQ(inLine.Kinds(), "DPPP");
    const std::string text = error.GetString();
    // rfind with start position 0 can match only at the beginning, so this tests a prefix; the
    // input quoted after it is left open.
    EXPECT_EQ(text.rfind("\"Callback abort\" around here \"", 0), 0u) << text;
    EXPECT_EQ(text.back(), '"');

    // The list at the end of a pass: the plain text.
    Decoding list(Settings({&DecoderSettings::m_waypointsAsList}), 2);
    error.Empty();
    EXPECT_FALSE(list.Decode(kml, &error));
    // The list is delivered after the parser has finished its pass, so there is no place in the
    // input to quote.
    EXPECT_STREQ(error.GetString(), "Callback abort");

    // Expat's own text and at most 32 bytes of the input where it stopped.
    const std::string broken = Document(PointPlacemark("B", "1,1")) + "<after/>" + std::string(100, 'q');
    Decoding malformed(Settings({&DecoderSettings::m_waypointsAsPoints}));
    error.Empty();
    EXPECT_FALSE(malformed.Decode(broken, &error));
    EXPECT_EQ(malformed.Kinds(), "DP") << "what came before the error stays reported";
    const std::string expatText = error.GetString();
    const std::smatch* none = nullptr;
    (void)none;
    std::smatch parts;
    // The first group is the parser's text and the second the quoted input, which has to begin
    // exactly at the offending element.
    ASSERT_TRUE(std::regex_match(expatText, parts, std::regex("\"(.+)\" around here \"(.*)\""))) << expatText;
    EXPECT_EQ(parts[1], "junk after document element");
    EXPECT_LE(parts[2].length(), 32);
    EXPECT_EQ(parts[2].str().rfind("<after/>", 0), 0u) << parts[2];

    // Neither an empty nor a closed stream is read.
    Decoding empty(Settings({&DecoderSettings::m_waypointsAsPoints}));
    error.SetString("untouched");
    // Failure does not promise a message: with empty input the caller's string keeps what it held
    // before.
    EXPECT_FALSE(empty.Decode("", &error));
    EXPECT_STREQ(error.GetString(), "untouched");
}

std::string Kmz(const std::vector<qortest::ZipEntry>& entries)
{
    const std::string bytes = qortest::ZipBytes(entries);
    // A helper that returns a value cannot use ASSERT, which returns void, so an archive that
    // could not be built is reported here and the caller goes on with empty bytes.
    EXPECT_FALSE(bytes.empty());
    return bytes;
}

TEST_F(KmlDecoderTest, ArchivesGiveTheirFirstKmlEntry)
{
    const std::string a = Document(PointPlacemark("A", "1,1"));
    const std::string b = Document(PointPlacemark("B", "2,2") + LinePlacemark("3,3 4,4"));
    const std::string c = Document(PointPlacemark("C", "5,5"));
    struct Case {
        std::vector<qortest::ZipEntry> entries;
        std::string names; // the names of the placemarks read, one per Description
        std::string kinds;
    };
    // The ending is matched without regard to case and in subfolders too. In the second row b.kml
    // wins over the later c.kml, and its unnamed line string adds nothing to the names. An entry
    // called just "kml" does not count, and an archive without a match still decodes successfully,
    // to nothing.
    const Case cases[] = {
        {{{"doc.KML", a}}, "A", "DP"},
        {{{"a.txt", a}, {"b.kml", b, true}, {"c.kml", c}}, "B", "DPDPP"},
        {{{"files/images/pic.png", "\x89PNG"}, {"files/doc.kml", c}}, "C", "DP"},
        {{{"readme.txt", a}, {"kml", a}}, "", ""},
    };
    for (const Case& k : cases) {
        // Both passes read the archive, each from its start.
        Decoding decoding(Settings({&DecoderSettings::m_waypointsAsPoints, &DecoderSettings::m_trackPointsAsPoints}));
        pz::StringA error;
        ASSERT_TRUE(decoding.Decode(Kmz(k.entries), &error)) << k.names << ": " << error.GetString();
        std::string names;
        for (const Delivery& d : decoding.m_deliveries)
            names += d.name;
        EXPECT_EQ(names, k.names);
        EXPECT_EQ(decoding.Kinds(), k.kinds) << k.names;
    }

    // Junk behind "PK" is no archive: the text has no parser text and no input to show.
    Decoding junk(Settings({&DecoderSettings::m_waypointsAsPoints}));
    pz::StringA error;
    EXPECT_FALSE(junk.Decode("PK\x03\x04 not really an archive", &error));
    EXPECT_STREQ(error.GetString(), "\"(null)\" around here \"(null)\"");

    // A broken document inside the archive fails as the text does.
    Decoding broken(Settings({&DecoderSettings::m_waypointsAsPoints}));
    EXPECT_FALSE(broken.Decode(Kmz({{"doc.kml", "<kml><Document><Placemark>"}}), &error));
    // The string still held the message of the junk archive, so a match at position 0 also shows
    // that Decode replaces the text instead of appending to it.
    EXPECT_EQ(std::string(error.GetString()).rfind("\"no element found\" around here", 0), 0u) << error.GetString();
}

// A document of many placemarks, each of a point and a line string, some description text.
std::string ManyPlacemarks(size_t bytes)
{
    std::string placemarks;
    // Stops at the first placemark that reaches the size, so the result is slightly longer than
    // asked. Each placemark takes about 220 bytes and gives five deliveries: D P in the point
    // pass, D P P in the line pass.
    for (int i = 0; placemarks.size() < bytes; ++i) {
        const std::string n = std::to_string(i % 1000);
        // The accented letter and the entity put multi-byte and split character data in each
        // description, so a wrong join where one block meets the next would show in the
        // comparison.
        placemarks += "<Placemark><name>p" + std::to_string(i) + "</name><description>café &amp; " + n +
                      "</description><Point><coordinates>" + n + ".125,-" + n + ".5," + n +
                      "</coordinates></Point><LineString><coordinates>\n\t\t1," + n + ",2\n\t\t-3.75," + n +
                      "\n</coordinates></LineString></Placemark>\n";
    }
    return Document(placemarks);
}

TEST_F(KmlDecoderTest, AnEntryLongerThanOneBlockDecodesLikeTheText)
{
    const std::string kml = ManyPlacemarks(2 << 20);
    const DecoderSettings settings = Settings({&DecoderSettings::m_readExtraData, &DecoderSettings::m_waypointsAsPoints,
                                               &DecoderSettings::m_trackPointsAsPoints});
    Decoding text(settings), archive(settings), stored(settings);
    ASSERT_TRUE(text.Decode(kml));
    pz::StringA error;
    ASSERT_TRUE(archive.Decode(Kmz({{"doc.kml", kml}}), &error)) << error.GetString();
    ASSERT_TRUE(stored.Decode(Kmz({{"doc.kml", kml, true}}), &error)) << error.GetString();
    // Guards against comparing two short lists: 2 MiB hold roughly 9500 placemarks, which is about
    // 47000 deliveries.
    ASSERT_GT(text.m_deliveries.size(), 40000u);
    for (const Decoding* other : {&archive, &stored}) {
        ASSERT_EQ(other->m_deliveries.size(), text.m_deliveries.size());
        for (size_t i = 0; i < text.m_deliveries.size(); ++i) {
            const Delivery &x = text.m_deliveries[i], &y = other->m_deliveries[i];
            ASSERT_EQ(x.kind, y.kind) << i;
            ASSERT_EQ(x.name, y.name) << i;
            ASSERT_EQ(x.description, y.description) << i;
            // Progress has to agree too, so for an archive it must follow the unpacked text and
            // not the size of the packed bytes.
            ASSERT_EQ(x.percent, y.percent) << i;
            if (x.kind == Point) {
                ASSERT_EQ(x.points[0].m_position, y.points[0].m_position) << i;
                ASSERT_EQ(static_cast<bool>(x.points[0].m_extraData), static_cast<bool>(y.points[0].m_extraData)) << i;
            }
        }
    }
    EXPECT_EQ(text.m_deliveries.back().percent, 100);
}

TEST_F(KmlDecoderTest, TheProgressNeverPassesAHundred)
{
    // The repair filter writes each Latin-1 byte as two: the parsed text outgrows the input.
    const std::string kml =
        Document("<!-- " + std::string(4000, '\xE9') + " -->" + PointPlacemark("E", "1,1")) + "\n";
    Decoding decoding(Settings({&DecoderSettings::m_waypointsAsPoints}));
    // The 4000 bytes of the comment grow to 8000 before the point is reached, close to twice the
    // input length, so an uncapped percentage would come out far above 100.
    ASSERT_TRUE(decoding.Decode(kml));
    ASSERT_EQ(decoding.Kinds(), "DP");
    EXPECT_EQ(decoding.m_deliveries[1].percent, 100);
}

// The writer's points: negative longitudes, altitudes, one with none.
std::vector<TCoordinate> WrittenPoints()
{
    std::vector<TCoordinate> points;
    for (int i = 0; i < 40; ++i) {
        TCoordinate c;
        // Both values stay inside 180 and 90 degrees, that is 576000000 and 288000000 units, for
        // all 40 steps. The odd units keep most positions off round degrees, so they come back
        // only if the text carries enough digits.
        c.m_position = pz::Vec2<int>(-575999999 + i * 28800001, 287999999 - i * 14400007);
        // Points 0, 3, 6 and so on get no altitude, 14 of the 40. The others are multiples of
        // 0.25, such as -90.25 for i = 1, which a double holds exactly.
        if (i % 3) {
            c.m_extraData = pz::make_shared<ExtraData>();
            c.m_extraData->m_altitude = i * 10.25 - 100.5;
        }
        points.push_back(c);
    }
    return points;
}

TEST_F(KmlDecoderTest, TheWritersDocumentReadsBackToItsPositionsAndAltitudes)
{
    const std::vector<TCoordinate> points = WrittenPoints();
    pz::vector<pz::shared_ptr<TGenericType>> items;
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    for (const TCoordinate& c : points) {
        // The same coordinates go into the track and into single points, so one document tests
        // both ways of writing them against one reference.
        track->m_coordinates.push_back(c);
        pz::shared_ptr<TPoint> point = pz::make_shared<TPoint>();
        point->m_coordinate = c;
        point->m_pointKind = 1;
        items.push_back(point);
    }
    items.push_back(track);
    pz::shared_ptr<TMetadata> metadata = pz::make_shared<TMetadata>();
    metadata->m_creator.SetString("Qorvane");
    items.push_back(metadata);
    pz::BinMem out;
    KmlEncoder encoder;
    ASSERT_TRUE(encoder.Write(items, out));
    // The length is passed because the buffer is raw bytes and need not end in a null.
    const std::string kml(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());

    Decoding decoding(Settings({&DecoderSettings::m_readExtraData, &DecoderSettings::m_waypointsAsList,
                                &DecoderSettings::m_tracksAsList}));
    ASSERT_TRUE(decoding.Decode(kml));
    // 40 descriptions of points, the list, the description of the line string and the track make
    // 43. The list is therefore at index 40 and the track comes last.
    ASSERT_EQ(decoding.m_deliveries.size(), points.size() + 3) << decoding.Kinds();
    for (const Delivery* d : {&decoding.m_deliveries[points.size()], &decoding.m_deliveries.back()}) {
        ASSERT_EQ(d->points.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            // Positions must match to the unit, 1/3200000 of a degree, with no tolerance for
            // rounding on the way through text.
            EXPECT_EQ(d->points[i].m_position, points[i].m_position) << i;
            ASSERT_EQ(static_cast<bool>(d->points[i].m_extraData), static_cast<bool>(points[i].m_extraData)) << i;
            if (points[i].m_extraData) {
                EXPECT_EQ(d->points[i].m_extraData->m_altitude, points[i].m_extraData->m_altitude) << i;
            }
        }
    }
}

} // namespace kml_decoder_test
