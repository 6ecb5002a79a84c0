// The GPX reader: its passes and their order, positions, the values a point's children give,
// what the element trees read and pass over, progress, what ends a decoding, and round trips
// through the GPX writer.
#include <EventSource/GeoParser/GpxDecoder.h>
#include <EventSource/GeoParser/GpxEncoder.h>

#include <Platform/IO/MemStream.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace GpxDecoder_test {

using namespace geoparser;

// Feeds small GPX texts to the decoder and checks what reaches its callback. Settings turns flag
// letters into decoder settings, and Decoding runs a decoder over a text and records every
// callback as a Delivery. Most tests then compare Summary, a compact string of kinds and
// longitudes, so the points are numbered by their longitude. Failing inputs are judged by the
// result, the error text and the deliveries made before the failure. The last tests write items
// with GpxEncoder first and decode its output, once with gpsbabel in between.
class GpxDecoderTest : public qortest::PlatformTest {};

// One callback, flattened so that a point, a list and a track can be checked alike: points holds
// one coordinate for a point and all of them for a list or track.
struct Delivery {
    EGenericType kind;
    std::vector<TCoordinate> points;
    // Stays -1 for lists and tracks. Waypoints carry 1, track points and route points 0.
    int pointKind;
    int percent;
    std::string name;
};

// Settings from letters: e extra data, t tracks as list, w waypoints as points, p track points
// as points, l waypoints as list, r routes.
DecoderSettings Settings(const std::string& flags)
{
    // Every flag is assigned, so a missing letter switches its option off whatever DecoderSettings
    // starts with.
    DecoderSettings s;
    s.m_readExtraData = flags.find('e') != std::string::npos;
    s.m_tracksAsList = flags.find('t') != std::string::npos;
    s.m_waypointsAsPoints = flags.find('w') != std::string::npos;
    s.m_trackPointsAsPoints = flags.find('p') != std::string::npos;
    s.m_waypointsAsList = flags.find('l') != std::string::npos;
    s.m_routes = flags.find('r') != std::string::npos;
    return s;
}

// Decodes a text, keeping copies of what the callback got; the callback answers false at the
// delivery numbered stopAt (from 1).
struct Decoding {
    // The default of -1 never equals a number of deliveries, so such a decoding is never refused.
    explicit Decoding(const std::string& flags, int stopAt = -1) : m_settings(Settings(flags)), m_stopAt(stopAt) {}

    bool Decode(const std::string& text, pz::StringA* error = nullptr)
    {
        m_text = text;
        pz::BinMem in(const_cast<char*>(m_text.data()), m_text.size(), false);
        GpxDecoder decoder(
            [this](EGenericType kind, void* item, int percent) {
                Delivery d{kind, {}, -1, percent, {}};
                // The item arrives as void*, and kind alone tells its real type: TPoint for Point
                // and RoutePoint, TCoordinateList for CoordinateList, TTrack for Track. A new kind
                // needs its own branch with the matching cast.
                if (kind == Point || kind == RoutePoint) {
                    const TPoint& p = *static_cast<TPoint*>(item);
                    // A route point is an ordinary TPoint whose own type says Point. The kind
                    // argument is what marks it as part of a route.
                    EXPECT_EQ(p.m_type, Point);
                    // The copied coordinate still shares its optional parts with the decoder's
                    // item. A decoder that refilled the same objects for the next point would
                    // therefore change deliveries already recorded here.
                    d.points.push_back(p.m_coordinate);
                    d.pointKind = p.m_pointKind;
                } else if (kind == CoordinateList) {
                    for (const TCoordinate& c : static_cast<TCoordinateList*>(item)->m_coordinates)
                        d.points.push_back(c);
                } else if (kind == Track) {
                    const TTrack& t = *static_cast<TTrack*>(item);
                    EXPECT_EQ(t.m_type, Track);
                    EXPECT_EQ(t.m_travelTime, 4294967295u);
                    d.name = t.m_name.GetString();
                    for (const TCoordinate& c : t.m_coordinates)
                        d.points.push_back(c);
                }
                m_deliveries.push_back(d);
                // The delivery is stored before the count is compared, so a refused one is still
                // listed. With stopAt 2 the second callback is recorded and then answered with
                // false.
                return static_cast<int>(m_deliveries.size()) != m_stopAt;
            },
            m_settings);
        return decoder.Decode(in, error);
    }
    // Kinds and x positions of the deliveries, as "P1 P2 T(1,2) L(3) R5".
    std::string Summary() const
    {
        std::string s;
        for (const Delivery& d : m_deliveries) {
            if (!s.empty())
                s += ' ';
            // The array is indexed by the value of EGenericType, so its order must follow the
            // enum: 1 is a list, 2 a point, 3 a track and 6 a route point. A point is split
            // further into W or P by its pointKind.
            const char* letters[] = {"M", "L", d.pointKind == 1 ? "W" : "P", "T", "X", "D", "R"};
            s += letters[d.kind];
            if (d.kind == CoordinateList || d.kind == Track) {
                s += '(';
                for (size_t i = 0; i < d.points.size(); ++i)
                    s += (i ? "," : "") + std::to_string(d.points[i].m_position.x / 3200000);
                s += ')';
            } else {
                s += std::to_string(d.points[0].m_position.x / 3200000);
            }
        }
        return s;
    }

    DecoderSettings m_settings;
    int m_stopAt;
    std::string m_text;
    std::vector<Delivery> m_deliveries;
};

// The closing tag is fixed, so a root passed in has to open an element named gpx.
std::string Gpx(const std::string& body, const std::string& root = "<gpx version=\"1.1\">")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + root + body + "</gpx>\n";
}
// The latitude is always 1, which leaves the longitude as the point's number in the summaries.
std::string Pt(const char* element, int lon, const std::string& children = "")
{
    return std::string("<") + element + " lat=\"1\" lon=\"" + std::to_string(lon) + "\">" + children + "</" +
           element + ">";
}

// A document with tracks, waypoints and a route interleaved; lon is the point's number.
const std::string kMixed = Gpx(Pt("wpt", 10) + "<trk><trkseg>" + Pt("trkpt", 1) + Pt("trkpt", 2) + "</trkseg></trk>" +
                               "<rte>" + Pt("rtept", 20) + Pt("rtept", 21) + "</rte>" + Pt("wpt", 11) +
                               "<trk><trkseg>" + Pt("trkpt", 3) + "</trkseg></trk>");

TEST_F(GpxDecoderTest, ClosedOrEmptyStreamFailsWithoutText)
{
    // All passes are switched on, so the failure comes from the stream and not from having nothing
    // to do.
    GpxDecoder decoder([](EGenericType, void*, int) { return true; }, Settings("etwplr"));
    pz::StringA error("untouched");
    pz::BinMem empty;
    EXPECT_FALSE(decoder.Decode(empty, &error));
    pz::BinMem closed;
    closed.Close();
    EXPECT_FALSE(decoder.Decode(closed, &error));
    EXPECT_STREQ(error.GetString(), "untouched");
}

TEST_F(GpxDecoderTest, PassesRunInTheirOrderAsTheSettingsAsk)
{
    // The order of the letters has no effect: "rwp" still gives track points, then waypoints, then
    // routes. Points and tracks share a pass, so with "pt" each track follows its own points, as
    // it is complete only at its end. The waypoint list likewise follows the single waypoints. "e"
    // alone asks for no items, and the decoding still succeeds.
    const struct {
        const char* flags;
        const char* summary;
    } cases[] = {
        {"p", "P1 P2 P3"},
        {"t", "T(1,2) T(3)"},
        {"pt", "P1 P2 T(1,2) P3 T(3)"},
        {"w", "W10 W11"},
        {"l", "L(10,11)"},
        {"wl", "W10 W11 L(10,11)"},
        {"r", "R20 R21"},
        {"rwp", "P1 P2 P3 W10 W11 R20 R21"},
        {"e", ""},
    };
    for (const auto& c : cases) {
        Decoding d(c.flags);
        EXPECT_TRUE(d.Decode(kMixed)) << c.flags;
        EXPECT_EQ(d.Summary(), c.summary) << c.flags;
        for (const Delivery& delivery : d.m_deliveries) {
            if (delivery.kind == RoutePoint) {
                EXPECT_EQ(delivery.pointKind, 0);
            }
        }
    }
}

TEST_F(GpxDecoderTest, PositionsRoundHalvesAwayFromZero)
{
    // A position is degrees times 3200000, rounded to an integer. In the last row 0.00000015625
    // gives exactly half a unit, which becomes 1, and its negative becomes -1 and not 0. The same
    // row has a space before the latitude, which is accepted.
    const struct {
        const char *lat, *lon;
        int x, y;
    } cases[] = {
        {"1.5", "2", 6400000, 4800000},
        {"-1.5", "-2", -6400000, -4800000},
        {" 0.00000015625", "-0.00000015625", -1, 1},
    };
    for (const auto& c : cases) {
        Decoding d("p");
        ASSERT_TRUE(d.Decode(Gpx(std::string("<trk><trkseg><trkpt lat=\"") + c.lat + "\" lon=\"" + c.lon +
                                 "\"/></trkseg></trk>")));
        ASSERT_EQ(d.m_deliveries.size(), 1u);
        EXPECT_EQ(d.m_deliveries[0].points[0].m_position.x, c.x) << c.lon;
        EXPECT_EQ(d.m_deliveries[0].points[0].m_position.y, c.y) << c.lat;
    }
    // Out of the integer's range: the nearest bound, a latitude at the upper one counting as missing.
    Decoding low("w");
    // -700 degrees would be -2240000000 units, below INT_MIN, so it is held at that bound.
    EXPECT_TRUE(low.Decode(Gpx("<wpt lat=\"-1e300\" lon=\"-700\"/>")));
    ASSERT_EQ(low.m_deliveries.size(), 1u);
    EXPECT_EQ(low.m_deliveries[0].points[0].m_position.x, INT_MIN);
    EXPECT_EQ(low.m_deliveries[0].points[0].m_position.y, INT_MIN);
    // The upper bound INT_MAX is also the value of a position that was never set. A latitude held
    // there cannot be told from a missing one, so the point is refused.
    EXPECT_FALSE(Decoding("w").Decode(Gpx("<wpt lat=\"1e300\" lon=\"1\"/>")));
}

// The error text: the parser's text and at most 32 bytes of the input where it failed.
void ExpectMessage(const pz::StringA& error, const std::string& first)
{
    const std::string text = error.GetString();
    // For a refused callback the expected text starts with "Callback abort" in quotes, then the
    // words around here and an opening quote. What follows is the excerpt of the input.
    const std::string head = "\"" + first + "\" around here \"";
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    ASSERT_EQ(text.back(), '"') << text;
    // Taking away the head and the closing quote leaves the length of the excerpt.
    EXPECT_LE(text.size() - head.size() - 1, 32u) << text;
}

TEST_F(GpxDecoderTest, MissingCoordinateOrMalformedXmlFailsWithItsText)
{
    // 200 further bytes follow the failure, so an excerpt without a limit would run past the 32
    // that are allowed.
    const std::string tail(200, ' ');
    // Longitude missing, latitude missing, then both. The error text is the one that a refusal by
    // the callback gives as well.
    for (const char* point : {"<trkpt lat=\"1\">", "<trkpt lon=\"1\">", "<trkpt>"}) {
        Decoding d("p");
        pz::StringA error;
        EXPECT_FALSE(d.Decode(Gpx(std::string("<trk><trkseg>") + Pt("trkpt", 1) + point + "</trkpt></trkseg></trk>" +
                                  "<!--" + tail + "-->"),
                              &error));
        ExpectMessage(error, "Callback abort");
        EXPECT_EQ(d.Summary(), "P1") << "the point before is delivered, the parse stops at the faulty one";
    }
    Decoding bad("pw");
    pz::StringA error;
    // The track is closed while its segment is still open, so the XML itself is malformed and the
    // text is the parser's own.
    EXPECT_FALSE(bad.Decode(Gpx("<trk><trkseg>" + Pt("trkpt", 1) + "</trk>" + tail), &error));
    ExpectMessage(error, "mismatched tag");
    EXPECT_EQ(bad.Summary(), "P1") << "the waypoints pass does not run";
}

TEST_F(GpxDecoderTest, TracksGatherTheirSegmentsAndOnlyRegisteredPathsAreRead)
{
    // The numbers 1 to 8 are longitudes, so a summary shows which of the points were taken and in
    // which track they landed.
    const std::string doc = Gpx(
        // Two tracks of two segments each, one empty track, a point outside any segment.
        "<trk><name>A</name><trkseg>" + Pt("trkpt", 1) + "</trkseg><trkseg>" + Pt("trkpt", 2) + Pt("trkpt", 3) +
        "</trkseg></trk><trk><trkseg>" + Pt("trkpt", 4) + "</trkseg><trkseg>" + Pt("trkpt", 5) +
        "</trkseg></trk><trk></trk><trk><trkseg></trkseg></trk><trk>" + Pt("trkpt", 6) + "</trk>" +
        // A waypoint inside an element the tree does not know, and one inside a track.
        "<metadata><wrap>" + Pt("wpt", 7) + "</wrap></metadata><trk>" + Pt("wpt", 8) + "</trk>");
    Decoding tracks("t");
    EXPECT_TRUE(tracks.Decode(doc));
    // The second track starts afresh without 1 to 3. The two tracks without points are not
    // delivered, and neither is the one holding 6, because a track point counts only inside a
    // trkseg.
    EXPECT_EQ(tracks.Summary(), "T(1,2,3) T(4,5)");
    EXPECT_EQ(tracks.m_deliveries[0].name, "") << "the track's name is not read";
    Decoding waypoints("w");
    EXPECT_TRUE(waypoints.Decode(doc));
    // Elements the reader does not know are passed through and do not hide what they contain, so a
    // waypoint is found at either place.
    EXPECT_EQ(waypoints.Summary(), "W7 W8");
}

TEST_F(GpxDecoderTest, ExtraDataComesFromThePointChildrenAndIsResetAtEachPoint)
{
    // Besides the children that are read, the text holds some that must leave no trace: cmt, type,
    // fix, sat, course and the prefixed x:speed. The numbers are exact in binary, which allows
    // comparing doubles with EXPECT_EQ.
    const std::string first =
        "<ele>12.5</ele><time>2026-05-01T10:00:00Z</time><magvar>3.5</magvar><geoidheight>47.25</geoidheight>"
        "<name>N</name><cmt>C</cmt><desc>D</desc><src>S</src><link href=\"http://h/\"><text> T x </text></link>"
        "<sym>Y</sym><type>K</type><fix>3d</fix><sat>9</sat><hdop>1.5</hdop><vdop>-1</vdop><pdop>2.5</pdop>"
        "<course>45</course><extensions><x:speed>1</x:speed><speed>4.25</speed></extensions>";
    // The first point fills everything, the second has values that read as absent or negative, and
    // the third has no children. Anything left over from the first would show in the other two.
    const std::string doc = Gpx("<trk><trkseg>" + Pt("trkpt", 1, first) +
                                Pt("trkpt", 2, "<ele>0</ele><hdop>-1</hdop><magvar>-2</magvar>") + Pt("trkpt", 3) +
                                "</trkseg></trk>");
    Decoding d("ep");
    ASSERT_TRUE(d.Decode(doc));
    ASSERT_EQ(d.m_deliveries.size(), 3u);
    // This is examined after all three points were decoded. It still holds its own values, so
    // every point gets new part objects.
    const TCoordinate& a = d.m_deliveries[0].points[0];
    ASSERT_TRUE(a.m_extraData && a.m_dilution && a.m_pointDescription);
    EXPECT_EQ(a.m_extraData->m_altitude, 12.5);
    // The value comes from the plain speed inside extensions. The x:speed before it, with 1, is a
    // different name and is ignored.
    EXPECT_EQ(a.m_extraData->m_speed, 4.25);
    // No unit stands in the file; this is the default of a new ExtraData.
    EXPECT_STREQ(a.m_extraData->m_speedUnit.GetString(), "m/s");
    EXPECT_EQ(a.m_extraData->m_magneticVariation, 3.5);
    EXPECT_EQ(a.m_extraData->m_geoidSeparation, 47.25);
    EXPECT_STREQ(a.m_extraData->m_isoTime.GetString(), "2026-05-01T10:00:00Z");
    // The document does give a course of 45, 9 satellites and a fix. They are not read, so these
    // fields keep their unset values.
    EXPECT_EQ(a.m_extraData->m_course, kNotSetDouble);
    EXPECT_EQ(a.m_extraData->m_satellitesCount, INT_MAX);
    EXPECT_EQ(a.m_dilution->m_hdop, 1.5);
    EXPECT_EQ(a.m_dilution->m_vdop, kNotSetDouble) << "-1 reads as absent";
    EXPECT_EQ(a.m_dilution->m_pdop, 2.5);
    const PointDescription& t = *a.m_pointDescription;
    EXPECT_STREQ(t.m_name.GetString(), "N");
    EXPECT_STREQ(t.m_description.GetString(), "D");
    EXPECT_STREQ(t.m_source.GetString(), "S");
    EXPECT_STREQ(t.m_link.GetString(), " T x ") << "the child's text, not the href";
    EXPECT_STREQ(t.m_symbol.GetString(), "Y");
    EXPECT_TRUE(t.m_sentenceId.IsEmpty());
    EXPECT_EQ(t.m_fixType, INT_MAX);
    EXPECT_TRUE(a.m_satellitesUsed.empty() && a.m_satellitesInView.empty());

    // "ele" 0 and "hdop" -1 read as absent; nothing of the point before survives.
    for (size_t i : {1u, 2u}) {
        const TCoordinate& c = d.m_deliveries[i].points[0];
        // With extra data switched on, all three parts exist even for a point without children.
        // Their presence says nothing about the file; the values inside have to be checked.
        ASSERT_TRUE(c.m_extraData && c.m_dilution && c.m_pointDescription) << i;
        // 0.0 is also the default altitude, so a written 0 and a missing ele give the same result.
        EXPECT_EQ(c.m_extraData->m_altitude, 0.0);
        EXPECT_EQ(c.m_extraData->m_speed, kNotSetDouble);
        // Being negative does not make a value absent: -2 is kept for the second point, while the
        // third has none.
        EXPECT_EQ(c.m_extraData->m_magneticVariation, i == 1 ? -2.0 : kNotSetDouble);
        EXPECT_TRUE(c.m_extraData->m_isoTime.IsEmpty());
        EXPECT_EQ(c.m_dilution->m_hdop, kNotSetDouble);
        EXPECT_EQ(c.m_dilution->m_pdop, kNotSetDouble);
        EXPECT_TRUE(c.m_pointDescription->m_name.IsEmpty() && c.m_pointDescription->m_link.IsEmpty());
    }

    // The same document without "e": the children are there, but no parts are created.
    Decoding bare("p");
    ASSERT_TRUE(bare.Decode(doc));
    for (const Delivery& delivery : bare.m_deliveries) {
        const TCoordinate& c = delivery.points[0];
        EXPECT_FALSE(c.m_extraData || c.m_dilution || c.m_pointDescription);
    }
}

// Element names compare as written: a default namespace changes nothing, a prefix hides the
// element. GPX 1.0 names its speed directly under the point.
TEST_F(GpxDecoderTest, NamesCompareAsWrittenForBothVersions)
{
    // The speed stands directly under the point, and it is read with the 1.1 root as well. The
    // version attribute does not decide which places are searched.
    const std::string body = "<trk><trkseg>" + Pt("trkpt", 1, "<speed>2.5</speed>") + "</trkseg></trk>";
    for (const char* root : {"<gpx version=\"1.0\">", "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\">"}) {
        Decoding d("ep");
        ASSERT_TRUE(d.Decode(Gpx(body, root))) << root;
        ASSERT_EQ(d.m_deliveries.size(), 1u) << root;
        EXPECT_EQ(d.m_deliveries[0].points[0].m_extraData->m_speed, 2.5);
    }
    // All the prefixed elements are passed over, the root included. The plain track inside that
    // unknown root is still read, so point 2 is the one delivery.
    const std::string prefixed = "<?xml version=\"1.0\"?><g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\">"
                                 "<g:trk><g:trkseg><g:trkpt lat=\"1\" lon=\"1\"/></g:trkseg></g:trk>"
                                 "<g:wpt lat=\"1\" lon=\"1\"/><trk><trkseg>" +
                                 Pt("trkpt", 2) + "</trkseg></trk></g:gpx>";
    Decoding d("pw");
    EXPECT_TRUE(d.Decode(prefixed));
    EXPECT_EQ(d.Summary(), "P2");
}

// Texts from outside: a bare "&" and Latin-1 bytes are mended by the repair filter.
TEST_F(GpxDecoderTest, BareAmpersandAndLatin1AreRepairedBeforeParsing)
{
    Decoding d("ew");
    // The header declares UTF-8, where a lone E9 byte is invalid. In the C++ literal the space
    // ends the first escape and the x ends the second, as neither is a hex digit.
    ASSERT_TRUE(d.Decode(Gpx(Pt("wpt", 1, "<name>Fish & Chips</name><desc>Caf\xE9 \xA0x</desc>"))));
    ASSERT_EQ(d.m_deliveries.size(), 1u);
    EXPECT_STREQ(d.m_deliveries[0].points[0].m_pointDescription->m_name.GetString(), "Fish & Chips");
    // Each Latin-1 byte has become its two-byte UTF-8 form: E9 is now C3 A9, and A0 is C2 A0.
    EXPECT_STREQ(d.m_deliveries[0].points[0].m_pointDescription->m_description.GetString(), "Caf\xC3\xA9 \xC2\xA0x");
}

TEST_F(GpxDecoderTest, ProgressIsTheEndTagsByteIndexInPercentRounded)
{
    // "</trkpt>" at byte 500 of 1000; the second point's end tag at byte 994.
    std::string doc = "<trk><trkseg><trkpt lat=\"1\" lon=\"1\">";
    // The text is built without the Gpx helper, as its header would shift the offsets. Padding
    // with spaces up to byte 500 puts the first end tag exactly there.
    doc += std::string(500 - doc.size(), ' ') + "</trkpt><trkpt lat=\"1\" lon=\"2\">";
    // These three tags take 8 + 9 + 6 = 23 bytes. Set at the end of 1000 bytes, the second point's
    // end tag starts at 977, and 97.7 percent rounds to 98.
    const std::string end = "</trkpt></trkseg></trk>";
    doc += std::string(1000 - doc.size() - end.size(), ' ') + end;
    ASSERT_EQ(doc.size(), 1000u);
    ASSERT_EQ(doc.find("</trkpt>"), 500u);
    Decoding d("pt");
    ASSERT_TRUE(d.Decode(doc));
    ASSERT_EQ(d.Summary(), "P1 P2 T(1,2)");
    EXPECT_EQ(d.m_deliveries[0].percent, 50);
    EXPECT_EQ(d.m_deliveries[1].percent, 98) << "977 of 1000";
    // The track's own end tag starts at byte 994, which would round to 99. The 98 shows that the
    // value was kept from the point.
    EXPECT_EQ(d.m_deliveries[2].percent, 98) << "a track carries the percent of its last point";

    // Repaired ampersands lengthen the input past the stream's size: the percent stays a percent.
    Decoding grown("w");
    // A five-byte entity in place of each ampersand turns 400 bytes into 2000. The end tag then
    // lies beyond the size of the stream, and the share has to be held at 100.
    ASSERT_TRUE(grown.Decode(Gpx(Pt("wpt", 1, "<name>" + std::string(400, '&') + "</name>"))));
    ASSERT_EQ(grown.m_deliveries.size(), 1u);
    EXPECT_EQ(grown.m_deliveries[0].percent, 100);
}

TEST_F(GpxDecoderTest, ARefusalStopsThePassAndTheLaterOnes)
{
    // In "pwr" the refusal at the second delivery ends the pass before P3, and neither waypoints
    // nor routes follow. In "r" the refused delivery is the last one, and the decoding fails all
    // the same. The waypoint list is handed over once the parse is done, so its refusal has no
    // place in the input to quote.
    const struct {
        const char* flags;
        int stopAt;
        const char* summary;
        bool quoted; // refused during the parse: the message form; after it: the bare text
    } cases[] = {
        {"wr", 1, "W10", true},
        {"pwr", 2, "P1 P2", true},
        {"tw", 1, "T(1,2)", true},
        {"l", 1, "L(10,11)", false},
        {"lr", 1, "L(10,11)", false},
        {"r", 2, "R20 R21", true},
    };
    for (const auto& c : cases) {
        Decoding d(c.flags, c.stopAt);
        pz::StringA error;
        EXPECT_FALSE(d.Decode(kMixed, &error)) << c.flags;
        EXPECT_EQ(d.Summary(), c.summary) << c.flags;
        if (c.quoted)
            ExpectMessage(error, "Callback abort");
        else
            EXPECT_STREQ(error.GetString(), "Callback abort") << c.flags;
    }
    // Without a place for the text the result alone tells.
    EXPECT_FALSE(Decoding("w", 1).Decode(kMixed, nullptr));
}

TEST_F(GpxDecoderTest, TheWaypointListComesOnceWithTheLastWaypointsPercent)
{
    Decoding d("wl");
    ASSERT_TRUE(d.Decode(kMixed));
    ASSERT_EQ(d.Summary(), "W10 W11 L(10,11)");
    // The list is delivered after the parse and has no end tag of its own to measure, so it
    // repeats the percent of waypoint 11.
    EXPECT_EQ(d.m_deliveries[2].percent, d.m_deliveries[1].percent);
    EXPECT_LT(d.m_deliveries[0].percent, d.m_deliveries[1].percent);
}

// ---- round trips through the writer ----

TCoordinate Full(int i)
{
    TCoordinate c;
    // Every i gives a different place, so a swapped or lost point shows. The writer's eight
    // decimals are off by at most 0.000000005 degrees, or 0.016 units, and rounding on reading
    // restores the exact integer.
    c.m_position = pz::Vec2<int>(6400000 + 12345 * i, -4800000 - 777 * i);
    c.m_extraData = pz::make_shared<ExtraData>();
    // The writer keeps three decimals. A fraction of .125 fits them and is exact in binary, so the
    // altitude can be compared for equality.
    c.m_extraData->m_altitude = 100.125 + i;
    c.m_extraData->m_magneticVariation = 2.5;
    c.m_extraData->m_isoTime.SetString("2026-05-01T10:00:00Z");
    c.m_dilution = pz::make_shared<PointOfDillution>();
    c.m_dilution->m_hdop = 1.25;
    c.m_dilution->m_vdop = 2.5;
    c.m_dilution->m_pdop = 3.75;
    c.m_pointDescription = pz::make_shared<PointDescription>();
    c.m_pointDescription->m_link.SetString("http://x/");
    // The ampersand is written as it stands, so the reader's repair is part of this round trip.
    c.m_pointDescription->m_description.SetString("d & e");
    c.m_pointDescription->m_symbol.SetString("flag");
    c.m_pointDescription->m_source.SetString("gps");
    return c;
}

// The helper returns a string, and the ASSERT macros need a void function, hence the EXPECT here.
std::string Encode(const pz::vector<pz::shared_ptr<TGenericType>>& items)
{
    GpxEncoder encoder;
    pz::BinMem out;
    EXPECT_TRUE(encoder.Write(items, out));
    // The length is passed along, as the buffer is not treated as a terminated string.
    return std::string(reinterpret_cast<const char*>(out.GetBuffer()), out.GetSize());
}

TEST_F(GpxDecoderTest, TheWritersTracksWaypointsAndRoutesReadBackTheSame)
{
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    pz::shared_ptr<TRoute> route = pz::make_shared<TRoute>();
    pz::shared_ptr<TCoordinateList> list = pz::make_shared<TCoordinateList>();
    pz::vector<pz::shared_ptr<TGenericType>> items;
    for (int i = 0; i < 4; ++i) {
        track->m_coordinates.push_back(Full(i));
        route->m_coordinates.push_back(Full(10 + i));
        list->m_coordinates.push_back(Full(20 + i));
    }
    items.push_back(track);
    items.push_back(list);
    items.push_back(route);
    for (int i = 0; i < 3; ++i) {
        pz::shared_ptr<TPoint> p = pz::make_shared<TPoint>();
        p->m_coordinate = Full(30 + i);
        // The points 30 and 31 become track points, and 32 becomes a waypoint.
        p->m_pointKind = i == 2 ? 1 : 0;
        items.push_back(p);
    }
    // These are the arguments given to Full, in the order of reading. The track pass gives the
    // track and then the run of single points, 30 and 31. The waypoint pass gives the list,
    // written as waypoints, and then 32. The routes come last, although the route was written
    // before the single points.
    const std::vector<int> expected = {0, 1, 2, 3, 30, 31, 20, 21, 22, 23, 32, 10, 11, 12, 13};
    for (bool extra : {false, true}) {
        Decoding d(extra ? "epwr" : "pwr");
        ASSERT_TRUE(d.Decode(Encode(items)));
        // This has to be an ASSERT, because the loop indexes the deliveries by the expected count.
        ASSERT_EQ(d.m_deliveries.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            const TCoordinate want = Full(expected[k]);
            const TCoordinate& got = d.m_deliveries[k].points[0];
            EXPECT_EQ(got.m_position.x, want.m_position.x) << k;
            EXPECT_EQ(got.m_position.y, want.m_position.y) << k;
            if (!extra) {
                EXPECT_FALSE(got.m_extraData);
                continue;
            }
            ASSERT_TRUE(got.m_extraData && got.m_dilution && got.m_pointDescription);
            EXPECT_EQ(got.m_extraData->m_altitude, want.m_extraData->m_altitude) << k;
            EXPECT_EQ(got.m_extraData->m_magneticVariation, 2.5);
            EXPECT_STREQ(got.m_extraData->m_isoTime.GetString(), "2026-05-01T10:00:00Z");
            EXPECT_EQ(got.m_dilution->m_hdop, 1.25);
            EXPECT_EQ(got.m_dilution->m_vdop, 2.5);
            EXPECT_EQ(got.m_dilution->m_pdop, 3.75);
            // The writer puts the link's text directly into the link element, and the reader takes
            // it from there as well as from a text child.
            EXPECT_STREQ(got.m_pointDescription->m_link.GetString(), "http://x/");
            EXPECT_STREQ(got.m_pointDescription->m_description.GetString(), "d & e");
            EXPECT_STREQ(got.m_pointDescription->m_symbol.GetString(), "flag");
            EXPECT_STREQ(got.m_pointDescription->m_source.GetString(), "gps");
        }
    }
}

// gpsbabel (installed by the bootstrap) reads the writer's 500-point track to the same positions;
// its own GPX, which keeps nine decimals, is read back here.
TEST_F(GpxDecoderTest, GpsbabelReadsTheWritersTrackToTheSamePositions)
{
    // The shell's own lookup returns 0 if the program exists. Without it the test is skipped and
    // does not fail.
    if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "gpsbabel is not installed";
    pz::shared_ptr<TTrack> track = pz::make_shared<TTrack>();
    track->m_name.SetString("t");
    for (int i = 0; i < 500; ++i) {
        TCoordinate c;
        // The track runs from longitude -180 and latitude 50 to about 12.5 and -52, so both signs
        // and small values near zero latitude occur. The products stay below 620 million and fit
        // an int.
        c.m_position = pz::Vec2<int>(-576000000 + 1234567 * i, 160000000 - 654321 * i);
        track->m_coordinates.push_back(c);
    }
    const std::string dir = ::testing::TempDir();
    const std::string in = dir + "/gpx_babel_in.gpx", out = dir + "/gpx_babel_out.gpx";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // gpsbabel opens it.
    std::ofstream(in, std::ios::binary) << Encode({track});
    // The paths are quoted for the shell, and error output is joined to the normal output so that
    // it appears in the test's log.
    const std::string command = "gpsbabel -t -i gpx -f '" + in + "' -o gpx,gpxver=1.1 -F '" + out + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::stringstream text;
    text << std::ifstream(out, std::ios::binary).rdbuf();
    Decoding d("t");
    ASSERT_TRUE(d.Decode(text.str())) << text.str().substr(0, 400);
    ASSERT_EQ(d.m_deliveries.size(), 1u);
    ASSERT_EQ(d.m_deliveries[0].points.size(), 500u);
    for (size_t i = 0; i < 500; ++i) {
        EXPECT_EQ(d.m_deliveries[0].points[i].m_position.x, track->m_coordinates[i].m_position.x) << i;
        EXPECT_EQ(d.m_deliveries[0].points[i].m_position.y, track->m_coordinates[i].m_position.y) << i;
    }
    // The files are removed only if the ASSERT checks above passed, so a failed run leaves them in
    // place to look at.
    std::remove(in.c_str());
    std::remove(out.c_str());
}

} // namespace GpxDecoder_test
} // namespace
