// The NMEA reader: GGA, RMC, GSA and GSV lines with their field counts and checksums, one waypoint
// per sentence, and the final list.
#include <EventSource/GeoParser/NmeaDecoder.h>
#include <EventSource/GeoParser/NmeaEncoder.h>

#include <Platform/IO/MemStream.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {
namespace NmeaDecoder_test {

using namespace geoparser;

// Feeds NMEA text to the decoder and checks which lines become points and what each point carries.
// Tests write a sentence body, Sum adds its checksum, and the fixture's Decode runs the text
// through a decoder whose callback collects points, progress and the final list in one Decoded
// record. Count reduces this to the number of points for tables of accepted and refused lines.
// Refused lines are skipped without making the decoder fail. Positions are integers at 3200000
// units per degree, with INT_MAX in both x and y for a sentence that has no position. The last
// test sends decoded points through the encoder and back.
const char kGga[] = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

// The line with its true checksum.
std::string Sum(const std::string& body)
{
    // Holds the star, two hexadecimal digits and the closing null. The body is passed with its
    // dollar sign and without a star.
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X", NmeaChecksum(body.c_str()));
    return body + tail;
}

// The checksum digits in lower case.
std::string Lower(std::string text)
{
    // Starts at the last star, so the sentence itself stays as it was. Without a star, rfind gives
    // npos and the loop does not run. The cast is needed because tolower is undefined for negative
    // char values.
    for (size_t i = text.rfind('*'); i < text.size(); ++i)
        text[i] = char(std::tolower(static_cast<unsigned char>(text[i])));
    return text;
}

// A GGA line whose true checksum digits occur in its fields, with wrong digits after the star.
std::string Damaged()
{
    // Varies four digits of the time until the checksum also appears somewhere among the fields. A
    // decoder that looked for the digits anywhere in the line would wrongly accept the result.
    for (int t = 0; t < 10000; ++t) {
        char body[96];
        std::snprintf(body, sizeof body, "$GPGGA,12%04d,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", t);
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", NmeaChecksum(body));
        // The search starts after the dollar sign. The digits put after the star differ from the
        // true ones in the first place: 0A gets 11, and 4A gets 00.
        if (std::string(body).find(digits, 1) != std::string::npos)
            return std::string(body) + (digits[0] == '0' ? "*11" : "*00");
    }
    ADD_FAILURE() << "no such line";
    return "";
}

// What one run of the decoder reported. The vectors points, progress and kinds are filled
// together, so one index refers to the same point in all three. list holds the positions from the
// closing list, and lists counts how often such a list came.
struct Decoded {
    bool result = false;
    std::vector<TCoordinate> points;
    std::vector<int> progress;
    std::vector<int> kinds;
    int lists = 0;
    std::vector<TCoordinate> list;
};

class NmeaDecoderTest : public qortest::PlatformTest {
protected:
    // extra asks the decoder for the fields beyond the position, and answer is what the callback
    // returns for each item.
    Decoded Decode(const std::string& text, bool extra = true, bool answer = true)
    {
        Decoded out;
        DecoderSettings settings;
        settings.m_readExtraData = extra;
        // Both forms are switched on, so one run gives the single points and also the list that
        // closes the file.
        settings.m_waypointsAsPoints = true;
        settings.m_waypointsAsList = true;
        pz::shared_ptr<IGeographicFileDecoder> decoder = IGeographicFileDecoder::CreateDecoder(
            [&out, answer](EGenericType kind, void* item, int progress) {
                // The kind tells what the untyped pointer refers to. Coordinates are copied out
                // here, so the tests do not depend on how long the decoder keeps its items.
                if (kind == Point) {
                    const TPoint& p = *static_cast<TPoint*>(item);
                    out.points.push_back(p.m_coordinate);
                    out.kinds.push_back(p.m_pointKind);
                    out.progress.push_back(progress);
                } else if (kind == CoordinateList) {
                    ++out.lists;
                    EXPECT_EQ(progress, 100);
                    for (const TCoordinate& c : static_cast<TCoordinateList*>(item)->m_coordinates)
                        out.list.push_back(c);
                }
                return answer;
            },
            NMEA, settings);
        EXPECT_TRUE(decoder);
        pz::BinMem in;
        // Passed as a C string, so the text must not contain a null character.
        in.Write(text.c_str());
        out.result = decoder->Decode(in, nullptr);
        return out;
    }
    size_t Count(const std::string& line) { return Decode(line + "\n").points.size(); }
};

TEST_F(NmeaDecoderTest, GgaLineGivesPositionAndExtraFields)
{
    const Decoded d = Decode(std::string(kGga) + "\n");
    ASSERT_EQ(d.points.size(), 1u);
    const TCoordinate& p = d.points[0];
    // 01131.000 is 11 degrees and 31 minutes: 11.516667 * 3200000 = 36853333. Likewise 4807.038 is
    // 48 + 7.038 / 60 = 48.1173 degrees, which gives 153975360.
    EXPECT_EQ(p.m_position.x, 36853333);
    EXPECT_EQ(p.m_position.y, 153975360);
    // These parts are optional, so they are checked before the lines below read through them.
    ASSERT_TRUE(p.m_extraData && p.m_dilution && p.m_pointDescription);
    EXPECT_EQ(p.m_extraData->m_fixQuality, 1);
    EXPECT_EQ(p.m_extraData->m_satellitesCount, 8);
    EXPECT_DOUBLE_EQ(p.m_dilution->m_hdop, 0.9);
    EXPECT_DOUBLE_EQ(p.m_extraData->m_altitude, 545.4);
    EXPECT_STREQ(p.m_extraData->m_altitudeUnit.GetString(), "M");
    EXPECT_DOUBLE_EQ(p.m_extraData->m_geoidSeparation, 46.9);
    EXPECT_STREQ(p.m_extraData->m_geoidSeparationUnit.GetString(), "M");
    EXPECT_STREQ(p.m_extraData->m_utcTime.GetString(), "123519");
    EXPECT_STREQ(p.m_pointDescription->m_sentenceId.GetString(), "$GPGGA");
    EXPECT_EQ(d.kinds, std::vector<int>{1}) << "a waypoint";

    // S turns the latitude negative. Only the capital W does the same for the longitude, so the
    // lower-case w leaves it at +36853333.
    const Decoded south = Decode(Sum("$GPGGA,123519,4807.038,S,01131.000,w,1,08,0.9,545.4,M,46.9,M,,") + "\n");
    ASSERT_EQ(south.points.size(), 1u);
    EXPECT_EQ(south.points[0].m_position.y, -153975360);
    EXPECT_EQ(south.points[0].m_position.x, 36853333) << "a lower-case hemisphere stays positive";
}

TEST_F(NmeaDecoderTest, FieldCountsDecideWhichLinesAreRead)
{
    // The bodies carry no checksum, so fields can be appended before Sum closes the line. That way
    // the refused variants still have a correct checksum, and the refusal comes from their fields.
    const std::string rmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
    const std::string gsa = "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1";
    const std::string gsv3 = "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39";
    // GGA must have exactly its usual fields: one comma more or less and it is refused. RMC may
    // carry one or two further fields but not four. GSA is refused with one more field, and GSV is
    // read with four satellites but not with three. GGA and GSV lines with the talkers GN and GL
    // give no point, nor does a line with a blank before the dollar sign.
    const struct {
        std::string line;
        size_t points;
    } cases[] = {
        {Sum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,"), 0}, // 15
        {Sum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,,"), 0}, // 17
        {Sum(rmc), 1},                    // 12
        {Sum(rmc + ",A"), 1},             // 13, with the mode
        {Sum(rmc + ",A,X"), 1},           // 14
        {Sum(rmc + ",A,X,Y,Z"), 0},       // 16
        {Sum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394"), 0}, // 11
        {Sum(gsa), 1},                    // 19
        {Sum(gsa + ",1"), 0},             // 20, with the system identifier
        {Sum(gsv3), 0},                   // 17
        {Sum(gsv3 + ",14,22,228,"), 1},   // 21
        {Sum("$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 0},
        {Sum("$GLGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,"), 0},
        {Sum("$PZ_LOG, Generated by 01/02/27 on App "), 0},
        {"$GPMAP, World, from Dep to Dest *73", 0},
        {Sum(" $GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 0}, // a leading blank
        {Sum("$GPGGA,123519,,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"), 0},          // no latitude
        {Sum("$GPRMC,123519,A,4807.038,N,01131.000,,022.4,084.4,230394,003.1,W"), 0}, // no hemisphere
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Count(c.line), c.points) << c.line;
    }

    const Decoded gsv = Decode(Sum(gsv3 + ",14,22,228,") + "\n");
    ASSERT_EQ(gsv.points.size(), 1u);
    const TCoordinate& p = gsv.points[0];
    // GSV carries no position, yet it still gives a point, so code that uses the positions has to
    // test for this value.
    EXPECT_EQ(p.m_position, pz::Vec2<int>(INT_MAX, INT_MAX));
    ASSERT_EQ(p.m_satellitesInView.size(), 4u);
    EXPECT_EQ(p.m_satellitesInView[0]->m_satelliteId, 1);
    EXPECT_EQ(p.m_satellitesInView[0]->m_azimuth, 83);
    // The fourth satellite ends in a comma with nothing after it, so 0 here can mean that no
    // signal strength was sent.
    EXPECT_EQ(p.m_satellitesInView[3]->m_snr, 0) << "an empty field reads 0";
    EXPECT_EQ(p.m_pointDescription->m_gsvMessagesCount, 2);
    EXPECT_FALSE(p.m_extraData || p.m_dilution);

    const Decoded sats = Decode(Sum(gsa) + "\n");
    ASSERT_EQ(sats.points.size(), 1u);
    const pz::vector<int>& used = sats.points[0].m_satellitesUsed;
    // The empty slots between the identifiers are dropped instead of being stored as zeros, so the
    // index in this list is not the slot number in the sentence.
    EXPECT_EQ(std::vector<int>(used.begin(), used.end()), (std::vector<int>{4, 5, 9, 12, 24}));
    EXPECT_EQ(sats.points[0].m_pointDescription->m_selectionMode, 'A');
    EXPECT_EQ(sats.points[0].m_pointDescription->m_fixType, 3);
    EXPECT_DOUBLE_EQ(sats.points[0].m_dilution->m_pdop, 2.5);
    EXPECT_DOUBLE_EQ(sats.points[0].m_dilution->m_vdop, 2.1);
}

TEST_F(NmeaDecoderTest, ChecksumMustStandAfterTheLastStar)
{
    const std::string body = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    // The checksum must be exactly two digits after the last star; one digit, three digits or no
    // star at all refuse the line. Either case is accepted. Changing 0.9 to 1.5 flips the checksum
    // by 0D, from 47 to 4A, so 4a is right for that line and wrong for the one before it.
    const struct {
        std::string line;
        size_t points;
    } cases[] = {
        {body + "*47", 1},
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4a", 0},
        {Lower(Sum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,1.5,545.4,M,46.9,M,,")), 1}, // *4a
        {Damaged(), 0}, // the true digits occur in the line, but not after the star
        {body + "*74", 0},
        {body + "*4", 0},
        {body + "*470", 0},
        {body, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Count(c.line), c.points) << c.line;
    }
}

TEST_F(NmeaDecoderTest, EverySentenceIsOnePointAndTheListFollows)
{
    const std::string gga = std::string(kGga);
    const std::string rmc = Sum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    // CRLF and LF read alike; blank lines never appear.
    for (const char* eol : {"\n", "\r\n"}) {
        // The doubled line end makes a blank line between the sentences, and the first line is no
        // sentence at all. Neither adds a point nor ends the reading.
        const std::string text = "junk\n" + gga + eol + eol + rmc + eol;
        // The callback returns false for each item here, and the decoder still goes on to the end
        // and reports success.
        const Decoded d = Decode(text, true, false);
        EXPECT_TRUE(d.result) << "the callback's false is not heeded";
        ASSERT_EQ(d.points.size(), 2u) << "GGA and RMC of one moment are two points";
        EXPECT_EQ(d.lists, 1);
        ASSERT_EQ(d.list.size(), 2u);
        // The list repeats the single points in the order in which they were read.
        EXPECT_EQ(d.list[1].m_position, d.points[1].m_position);
        ASSERT_TRUE(d.points[1].m_extraData);
        EXPECT_EQ(d.points[1].m_extraData->m_status, 'A');
        // The sentence gives the speed in knots, and the decoder stores metres per second.
        EXPECT_DOUBLE_EQ(d.points[1].m_extraData->m_speed, 22.4 * 0.514444);
        EXPECT_STREQ(d.points[1].m_extraData->m_date.GetString(), "230394");
        EXPECT_EQ(d.points[1].m_extraData->m_magneticVariationDirection, 'W');
        // RMC has no dilution fields, so that part stays unset instead of being taken over from
        // the GGA line before it.
        EXPECT_FALSE(d.points[1].m_dilution);
    }

    // With extra data switched off the same two sentences still give two points, but the optional
    // parts are not created.
    const Decoded bare = Decode(gga + "\n" + rmc + "\n", false);
    ASSERT_EQ(bare.points.size(), 2u);
    for (const TCoordinate& p : bare.points) {
        EXPECT_FALSE(p.m_extraData || p.m_dilution || p.m_pointDescription) << "positions only";
    }

    // Text without a usable sentence differs from an empty stream: the first succeeds and delivers
    // an empty list, the second fails without calling back at all.
    const Decoded empty = Decode("no sentence here\n");
    EXPECT_TRUE(empty.result);
    EXPECT_TRUE(empty.points.empty());
    EXPECT_EQ(empty.lists, 1) << "the list comes also when empty";

    pz::BinMem nothing;
    int calls = 0;
    DecoderSettings settings;
    settings.m_waypointsAsList = true;
    // The comma expression counts the call and then returns true.
    NMEADecoder decoder([&calls](EGenericType, void*, int) { return ++calls, true; }, settings);
    EXPECT_FALSE(decoder.Decode(nothing, nullptr)) << "an empty stream";
    EXPECT_EQ(calls, 0);
}

TEST_F(NmeaDecoderTest, ProgressIsAtLeastOneAndRounded)
{
    std::string text = std::string(kGga) + "\n";
    // Starts like a sentence but is of no known type, so it adds 308 bytes and no point.
    const std::string filler = "$GPXXX," + std::string(300, '0') + "\n";
    for (int i = 0; i < 2; ++i)
        text += filler;
    text += std::string(kGga) + "\n";
    for (int i = 0; i < 400; ++i)
        text += filler;
    const Decoded d = Decode(text);
    ASSERT_EQ(d.progress.size(), 2u);
    // The first sentence ends at byte 66 of 123948, which is 0.05 percent. The reported value is
    // raised to 1.
    EXPECT_EQ(d.progress[0], 1) << "below 1 %";
    // The search starts at 1 to pass the first copy and find the second. sizeof counts the closing
    // null, which here stands for the newline, so the position is the end of the line: 748 bytes,
    // or 0.60 percent, which rounds to 1.
    const double p = double(text.find(kGga, 1) + sizeof kGga) * 100.0 / double(text.size());
    EXPECT_EQ(d.progress[1], int(p + 0.5));
}

TEST_F(NmeaDecoderTest, WhatTheEncoderWritesReadsBack)
{
    const Decoded first = Decode(std::string(kGga) + "\n" +
                                 Sum("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W") + "\n");
    pz::shared_ptr<TCoordinateList> list = pz::make_shared<TCoordinateList>();
    // The decoded points keep their extra parts, from which the encoder can write whole sentences
    // again.
    for (const TCoordinate& c : first.points)
        list->m_coordinates.push_back(c);
    pz::vector<pz::shared_ptr<TGenericType>> items;
    items.push_back(list);
    pz::BinMem file;
    ASSERT_TRUE(NmeaEncoder().Write(items, file));
    const Decoded again = Decode(std::string(reinterpret_cast<const char*>(file.GetBuffer()), size_t(file.GetSize())));
    ASSERT_EQ(again.points.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // One step in the fourth decimal of a minute is about 5.3 units, so 6 lets the position
        // move by one such step.
        EXPECT_NEAR(again.points[i].m_position.x, first.points[i].m_position.x, 6);
        EXPECT_NEAR(again.points[i].m_position.y, first.points[i].m_position.y, 6);
        // The GGA point must come back as GGA and the RMC point as RMC, in the same order.
        EXPECT_STREQ(again.points[i].m_pointDescription->m_sentenceId.GetString(),
                     first.points[i].m_pointDescription->m_sentenceId.GetString());
    }
    EXPECT_DOUBLE_EQ(again.points[1].m_extraData->m_course, 84.4);
}

} // namespace NmeaDecoder_test
} // namespace
