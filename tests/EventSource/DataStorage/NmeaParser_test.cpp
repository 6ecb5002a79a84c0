// The NMEA sentence parser: kinds, tokens, coordinates, timestamps, the GGA and RMC decoders with
// their format errors, validity, and entries of one fix.
#include <EventSource/DataStorage/NmeaParser.h>

#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/PositionLogFiles.h>
#include <support/ProgramOutput.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>

namespace {
namespace NmeaParser_test {

using esm::datastorage::ENmeaSentenceType;
using esm::datastorage::NmeaParser;
namespace ds = esm::datastorage;

// Degrees in one minute of arc, 1/60. The expected coordinates are built with it: 30.5 minutes are
// 30.5 * kMin, about 0.5083 degrees.
constexpr double kMin = 0.0166666666666667;

// Milliseconds since 1970 of a UTC calendar time, by the C library.
int64 Utc(int year, int month, int day, int hour, int minute, int second, int ms)
{
    // The braces set every field to zero, including those not assigned below. The structure counts
    // years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // timegm reads the fields as UTC, so the result does not depend on the time zone of the
    // machine, as it would with mktime.
    return static_cast<int64>(timegm(&t)) * 1000 + ms;
}

// Latitude and longitude are degrees followed by two digits of minutes: 5230.500 is 52 degrees and
// 30.5 minutes. The sentence carries a time of day but no date, so its decoder has to be given
// one.
const char* const kGga = "$GPGGA,081530.250,5230.500,N,01322.250,E,1,07,1.2,35.0,M,44.0,M,,*62";
// The same time and place as kGga, so that both together form one fix. The date 230324 is day,
// month, year: 23 March 2024. Speed is in knots, and the variation is 3.1 degrees west.
const char* const kRmc = "$GPRMC,081530.250,A,5230.500,N,01322.250,E,022.4,084.4,230324,003.1,W*6A";

// Takes all its set-up from PlatformTest; the name only groups the parser tests.
class NmeaParserTest : public qortest::PlatformTest {};

TEST_F(NmeaParserTest, KindsByTheFirstSixCharacters)
{
    // The comparison is case-sensitive and looks at nothing after the sixth character, so
    // "$GPGGAX" still counts as GGA. Shorter lines, a missing dollar sign and another talker such
    // as GN all fall under Other.
    const struct {
        const char* line;
        ENmeaSentenceType kind;
    } cases[] = {
        {kGga, ds::GPGGA},          {"$GPGGAX", ds::GPGGA},   {"$GPRMC,", ds::GPRMC},
        {"$GPGSA,A,3*1E", ds::GPGSA}, {"$GPGSV", ds::GPGSV}, {"$GNGGA,081530", ds::Other},
        {"$GPGG", ds::Other},       {"GPGGA,1,2*00", ds::Other}, {"", ds::Other},
        {"$gpgga,1*00", ds::Other},
    };
    NmeaParser parser;
    for (const auto& c : cases) {
        pz::StringA line(c.line);
        EXPECT_EQ(parser.GetSentenceType(line), c.kind) << c.line;
    }
}

TEST_F(NmeaParserTest, TokensNeedADollarAndAStarAndTheFinalTokenFollowsTheLastComma)
{
    // The return value counts the tokens, the sentence name included. Empty fields count too:
    // "$GPXXX,a,,b*" gives four, the third of them empty. A line without a leading dollar sign or
    // without a star gives 0.
    const struct {
        const char* line;
        unsigned count;
        std::vector<std::string> tokens;
    } cases[] = {
        {"$GPGSA,A,3*1E", 3, {"$GPGSA", "A", "3"}},
        {"$GPXXX,a,,b*", 4, {"$GPXXX", "a", "", "b"}},
        {"$GPXXX*00", 1, {"$GPXXX"}},
        // The last "*" lies before the last comma: no final token, one field per comma.
        {"$GPXXX,a*1,b", 2, {"$GPXXX", "a*1"}},
        {"$GPXXX,a,b", 0, {}},
        {"GPXXX,a,b*00", 0, {}},
    };
    for (const auto& c : cases) {
        // A new parser for each line, because the token table keeps text from earlier lines and
        // could make a missing token look right.
        NmeaParser parser;
        EXPECT_EQ(parser.GetSentenceTokens(pz::StringA(c.line)), c.count) << c.line;
        for (size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_STREQ(parser.Token(unsigned(i)).GetString(), c.tokens[i].c_str()) << c.line << " " << i;
    }
}

// The count returned by the last call is the only guide to which slots belong to the current line;
// code that reads beyond it gets text of an earlier sentence.
TEST_F(NmeaParserTest, TheTokenTableIsNeverClearedAndHoldsThirtyTwoFields)
{
    NmeaParser parser;
    ASSERT_EQ(parser.GetSentenceTokens(pz::StringA("$GPAAA,1,2,3,4*00")), 5u);
    // Two tokens overwrite slots 0 and 1 and leave slots 2 to 4 with the values of the line
    // before.
    ASSERT_EQ(parser.GetSentenceTokens(pz::StringA("$GPBBB,x*00")), 2u);
    EXPECT_STREQ(parser.Token(1).GetString(), "x");
    EXPECT_STREQ(parser.Token(2).GetString(), "2") << "slots above the count keep older text";
    // A refused line leaves the table alone.
    EXPECT_EQ(parser.GetSentenceTokens(pz::StringA("$GPCCC,y")), 0u);
    EXPECT_STREQ(parser.Token(1).GetString(), "x");

    // The name and 39 numbered fields make 40 tokens. As the name takes slot 0, field i lands in
    // slot i, and the last of the 32 slots holds "31".
    std::string longLine = "$GPLONG";
    for (int i = 1; i < 40; ++i)
        longLine += "," + std::to_string(i);
    longLine += "*00";
    // The count stops at the size of the table, so it can be used as a bound for Token even when
    // the line has more fields.
    EXPECT_EQ(parser.GetSentenceTokens(pz::StringA(longLine.c_str())), NmeaParser::kMaxTokens);
    EXPECT_STREQ(parser.Token(31).GetString(), "31") << "fields beyond the table are dropped";
}

// The value is split at its hundreds: 1322.25 is 13 degrees and 22.25 minutes. Only 'S' and 'W'
// turn the sign, and 'n' gives a positive latitude.
TEST_F(NmeaParserTest, CoordinatesFromDegreesAndMinutesWithTheHemisphereByItsFirstCharacter)
{
    const struct {
        double lat;
        char ns;
        double lon;
        char ew;
        double outLat, outLon;
    } cases[] = {
        {5230.5, 'N', 1322.25, 'E', 52 + 30.5 * kMin, 13 + 22.25 * kMin},
        {5230.5, 'S', 1322.25, 'W', -(52 + 30.5 * kMin), -(13 + 22.25 * kMin)},
        {100.0, 'S', 100.0, 'W', -1.0, -1.0},
        {59.999, 'n', 0.0, 'w', 59.999 * kMin, 0.0},
        {18000.0, 'N', 17959.9, 'E', 180.0, 179 + 59.9 * kMin},
    };
    NmeaParser parser;
    for (const auto& c : cases) {
        // Both outputs start at 0 for each case, so a result from the case before cannot carry
        // over. Latitude comes first in this call.
        double lat = 0, lon = 0;
        parser.GetDegreesGPSPosition(c.lat, c.ns, c.lon, c.ew, lat, lon);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, enough for sums made in a
        // different order but not for a different minute factor of any size.
        EXPECT_DOUBLE_EQ(lat, c.outLat) << c.lat << c.ns;
        EXPECT_DOUBLE_EQ(lon, c.outLon) << c.lon << c.ew;
    }
}

TEST_F(NmeaParserTest, TimestampsThroughTheClampingCalendar)
{
    // Time and date are plain numbers read as hhmmss and ddmmyy, so leading zeros are lost: 1200
    // is twelve minutes past midnight and 10100 is 1 January 2000. Two-digit years fall in 2000 to
    // 2099, which makes 99 the year 2099.
    const struct {
        double time;
        int date;
        int64 expected;
    } cases[] = {
        {81530.25, 230324, Utc(2024, 3, 23, 8, 15, 30, 250)},
        {235959.5, 230324, Utc(2024, 3, 23, 23, 59, 59, 500)},
        {1200, 230324, Utc(2024, 3, 23, 0, 12, 0, 0)},
        // An empty date: year 2000, month 0 as January, day 0 the last of the month before.
        {0, 0, Utc(1999, 12, 31, 0, 0, 0, 0)},
        {120000, 311299, Utc(2099, 12, 31, 12, 0, 0, 0)},
        {120000, 10100, Utc(2000, 1, 1, 12, 0, 0, 0)},
        // Out of range: hour 23, minute and second 59, the 31st of February its 29th.
        {996161, 310224, Utc(2024, 2, 29, 23, 59, 59, 0)},
    };
    NmeaParser parser;
    for (const auto& c : cases)
        EXPECT_EQ(parser.GetTimestampFromNmeaUTCFormat(c.time, c.date), c.expected) << c.time << " " << c.date;
}

// The checksum after the star is not compared with the sentence: the same fields with *62 and with
// *00 decode alike.
TEST_F(NmeaParserTest, TheGgaLineOfAFixWhateverItsChecksum)
{
    for (const char* line : {kGga, "$GPGGA,081530.250,5230.500,N,01322.250,E,1,07,1.2,35.0,M,44.0,M,,*00"}) {
        NmeaParser parser;
        // Every output starts at a value that the sentence does not contain, so an output left
        // untouched cannot pass.
        int64 timestamp = -1;
        double lon = -1, lat = -1, alt = -1;
        float hdop = -1;
        // Longitude comes before latitude here, the other way round from GetDegreesGPSPosition.
        // Both are doubles, so swapping them compiles without a warning.
        const unsigned decoded = parser.DecodeGPGGASentence(pz::StringA(line), 230324, timestamp, lon, lat, alt, hdop);
        // Compares the whole mask, so an extra bit fails as well as a missing one. Callers learn
        // from these bits which outputs were written.
        EXPECT_EQ(decoded, NmeaParser::kTimestamp | NmeaParser::kCoordinates | NmeaParser::kAltitude | NmeaParser::kHdop);
        EXPECT_DOUBLE_EQ(lat, 52 + 30.5 * kMin);
        EXPECT_DOUBLE_EQ(lon, 13 + 22.25 * kMin);
        EXPECT_DOUBLE_EQ(alt, 35.0);
        EXPECT_FLOAT_EQ(hdop, 1.2f);
        EXPECT_EQ(timestamp, Utc(2024, 3, 23, 8, 15, 30, 250));
    }
}

TEST_F(NmeaParserTest, TheRmcLineWithKnotsAndAWesterlyVariation)
{
    NmeaParser parser;
    int64 timestamp = -1;
    double lon = -1, lat = -1, speed = -1, course = -1, variation = -1;
    int date = 0;
    const unsigned decoded =
        parser.DecodeGPRMCSentence(pz::StringA(kRmc), timestamp, lon, lat, speed, course, variation, date);
    // All of the low eight bits except the two that only GGA supplies, altitude and HDOP.
    EXPECT_EQ(decoded, 0xFFu & ~(NmeaParser::kAltitude | NmeaParser::kHdop));
    EXPECT_EQ(date, 230324);
    EXPECT_EQ(timestamp, Utc(2024, 3, 23, 8, 15, 30, 250));
    EXPECT_DOUBLE_EQ(lat, 52 + 30.5 * kMin);
    EXPECT_DOUBLE_EQ(lon, 13 + 22.25 * kMin);
    // Knots become metres per second: 22.4 knots are about 11.52 m/s. The factor has to match the
    // decoder's digit for digit at this precision; 1852/3600 differs from it in the seventh
    // decimal place.
    EXPECT_DOUBLE_EQ(speed, 22.4 * 0.5144439935684204);
    EXPECT_DOUBLE_EQ(course, 84.4);
    // A westerly variation is given as an angle from 0 to 360: 360 - 3.1 = 356.9. An easterly one
    // stays as it is.
    EXPECT_DOUBLE_EQ(variation, 356.9);

    // An easterly variation and empty fields: what is absent keeps the presets.
    timestamp = -1, lon = lat = speed = course = variation = -1, date = 7;
    // Only the variation field is filled, so only its bit may come back. The outputs for the empty
    // fields must keep the values set just before, which means a caller can tell absent data by
    // its own presets.
    EXPECT_EQ(parser.DecodeGPRMCSentence(pz::StringA("$GPRMC,,A,,,,,,,,003.1,E,*00"), timestamp, lon, lat, speed, course,
                                         variation, date),
              unsigned(NmeaParser::kMagneticVariation));
    EXPECT_DOUBLE_EQ(variation, 3.1);
    EXPECT_EQ(timestamp, -1);
    EXPECT_EQ(date, 7);
    EXPECT_DOUBLE_EQ(lat, -1);
}

TEST_F(NmeaParserTest, ShortSentencesLogTheFormatError)
{
    // Has to exist before the decoders run, since it collects the messages they log.
    qortest::ScopedCaptureLog log;
    NmeaParser parser;
    int64 timestamp = 5;
    double lon = 7, lat = 7, alt = 7, speed = 7, course = 7, variation = 7;
    float hdop = 7;
    int date = 7;
    // The last two fields are cut off: 13 tokens, where kGga has 15. The result is 0 although the
    // time and the coordinates in the line are readable.
    EXPECT_EQ(parser.DecodeGPGGASentence(pz::StringA("$GPGGA,081530.250,5230.500,N,01322.250,E,1,07,1.2,35.0,M,44.0,M*00"),
                                         230324, timestamp, lon, lat, alt, hdop),
              0u);
    EXPECT_EQ(timestamp, 5) << "GGA leaves every output";
    EXPECT_DOUBLE_EQ(lat, 7);
    // Ends after the date, giving 10 tokens where kRmc has 12.
    EXPECT_EQ(parser.DecodeGPRMCSentence(pz::StringA("$GPRMC,081530.250,A,5230.500,N,01322.250,E,022.4,084.4,230324*00"),
                                         timestamp, lon, lat, speed, course, variation, date),
              0u);
    // The two decoders differ here: after a refused sentence RMC has set the timestamp to -1,
    // while GGA has not touched its own. The other outputs keep their presets in both.
    EXPECT_EQ(timestamp, -1) << "RMC drops the timestamp";
    EXPECT_DOUBLE_EQ(lat, 7);
    EXPECT_EQ(date, 7);

    const std::vector<qortest::LogLine> lines = log.Snapshot();
    // One message for each refused sentence and no others. Fatal, because both lines are indexed
    // next.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, pz::Log::eError);
    const std::string gga = qortest::LoggedMessage(lines[0]), rmc = qortest::LoggedMessage(lines[1]);
    // rfind with position 0 can only match at the start, so this is a test for a prefix.
    EXPECT_EQ(gga.rfind("<EventSource><", 0), 0u) << gga;
    EXPECT_NE(gga.find("DecodeGPGGASentence> Invalid GPGGA sentence format"), std::string::npos) << gga;
    EXPECT_NE(rmc.find("DecodeGPRMCSentence> Invalid GPRMC sentence format"), std::string::npos) << rmc;
}

TEST_F(NmeaParserTest, ValidSentences)
{
    // RMC and GGA must decode to a timestamp and coordinates. The status letter does not matter,
    // so a line with V passes, while an empty time or missing coordinates fail. GSA and GSV pass
    // by their first six characters alone, and a kind that counts as Other never passes.
    const struct {
        const char* line;
        bool valid;
    } cases[] = {
        {kGga, true},
        {kRmc, true},
        {"$GPRMC,081530.250,V,5230.500,N,01322.250,E,,,230324,,*00", true},
        {"$GPRMC,081530.250,A,5230.500,N,01322.250,E,022.4,084.4,230324*00", false},
        {"$GPRMC,,A,5230.500,N,01322.250,E,,,230324,,*00", false},
        {"$GPGGA,081530.250,,,,,0,,,,,,,,*00", false},
        // A real coordinate of exactly -1 degree is a coordinate.
        {"$GPGGA,081530.250,0100.000,S,00100.000,W,1,07,1.2,35.0,M,44.0,M,,*00", true},
        {"$GPGSA", true},
        {"$GPGSVjunk", true},
        {"$GNRMC,081530.250,A,5230.500,N,01322.250,E,022.4,084.4,230324,,*00", false},
        {"", false},
    };
    NmeaParser parser;
    for (const auto& c : cases) {
        pz::StringA line(c.line);
        EXPECT_EQ(parser.IsValidSentence(line), c.valid) << c.line;
    }
}

TEST_F(NmeaParserTest, EntriesSplitAtLineFeedsWithoutEmptyPieces)
{
    // One parser for the whole test, since part of it is about what stays in place after a refused
    // entry.
    NmeaParser parser;
    // Line feeds at the start, doubled in the middle and at the end: each would make an empty
    // piece, and none may count as a sentence.
    pz::StringA entry("\n$GPGSA,x*00\n\n$GPGGA,1*00\n");
    ASSERT_TRUE(parser.SetNmeaEntry(entry));
    EXPECT_STREQ(parser.GetSentenceFromEntry(ds::GPGGA).GetString(), "$GPGGA,1*00");
    EXPECT_STREQ(parser.GetSentenceFromEntry(ds::GPGSA).GetString(), "$GPGSA,x*00");
    // A kind that the entry lacks gives an empty string, not the line of another kind.
    EXPECT_TRUE(parser.GetSentenceFromEntry(ds::GPRMC).IsEmpty());

    pz::StringA empty;
    // An empty entry is refused before the stored lines are replaced, so the GGA line of the entry
    // before can still be read.
    EXPECT_FALSE(parser.SetNmeaEntry(empty));
    EXPECT_STREQ(parser.GetSentenceFromEntry(ds::GPGGA).GetString(), "$GPGGA,1*00") << "lines unchanged";
    pz::StringA feeds("\n\n");
    // Text that consists of line feeds only holds no sentence and is refused like an empty one.
    EXPECT_FALSE(parser.SetNmeaEntry(feeds));
    // -1 stands for no timestamp; none of the entries set here held an RMC line.
    EXPECT_EQ(parser.GetEntryTimestamp(), -1);
}

// Uses EXPECT because the fatal checks of gtest need a function that returns void. After a refused
// entry it therefore still goes on to decode.
pz::shared_ptr<esm::datatypes::IPosition> Decoded(NmeaParser& parser, const std::string& text)
{
    pz::StringA entry(text.c_str());
    EXPECT_TRUE(parser.SetNmeaEntry(entry));
    return parser.DecodeEntry();
}

// RMC comes first and a GSA line stands between the two, so sentences are found by kind and not by
// position.
TEST_F(NmeaParserTest, AnEntryOfGgaAndRmcIsOneFix)
{
    NmeaParser parser;
    const pz::shared_ptr<esm::datatypes::IPosition> p =
        Decoded(parser, std::string(kRmc) + "\n$GPGSA,A,3*00\n" + kGga + "\n");
    // Fatal, as every following line goes through the pointer.
    ASSERT_TRUE(p);
    // GGA has only the time of day; the day comes from the RMC line of the same entry.
    EXPECT_EQ(p->GetAcquisitionTimestamp(), Utc(2024, 3, 23, 8, 15, 30, 250)) << "the date from RMC";
    EXPECT_EQ(p->GetSatelliteTime(), p->GetAcquisitionTimestamp());
    EXPECT_EQ(p->GetProvider(), esm::datatypes::LP_Provider1);
    EXPECT_DOUBLE_EQ(p->GetLatitude(), 52 + 30.5 * kMin);
    EXPECT_DOUBLE_EQ(p->GetLongitude(), 13 + 22.25 * kMin);
    EXPECT_DOUBLE_EQ(p->GetAltitude(), 35.0);
    EXPECT_DOUBLE_EQ(p->GetCourse(), 84.4);
    EXPECT_DOUBLE_EQ(p->GetSpeed(), 22.4 * 0.5144439935684204);
    // HDOP passes through a float, so the expected value is 1.2f widened to double, which is not
    // the double 1.2. The same number serves as horizontal and vertical accuracy.
    EXPECT_DOUBLE_EQ(p->GetHorizontalAccuracy(), double(1.2f));
    EXPECT_DOUBLE_EQ(p->GetVerticalAccuracy(), double(1.2f));
    // Neither sentence has a speed accuracy, and -1 marks it as unknown.
    EXPECT_DOUBLE_EQ(p->GetSpeedAccuracy(), -1);
    // The field named for course accuracy carries the magnetic variation: 3.1 degrees west, so
    // 356.9.
    EXPECT_DOUBLE_EQ(p->GetCourseAccuracy(), 356.9) << "the magnetic variation";
    EXPECT_EQ(p->GetFixQuality(), esm::datatypes::FQ_Quality3);
    EXPECT_EQ(parser.GetEntryTimestamp(), p->GetAcquisitionTimestamp());
}

TEST_F(NmeaParserTest, EntryFallbacks)
{
    NmeaParser parser;
    // GGA without its time: RMC's timestamp and coordinates, GGA's altitude and HDOP.
    pz::shared_ptr<esm::datatypes::IPosition> p =
        Decoded(parser, "$GPGGA,,5230.500,N,01322.250,E,1,07,1.2,35.0,M,44.0,M,,*00\n"
                        "$GPRMC,101010,A,4800.000,N,01100.000,E,,090.0,010124,,*00\n");
    ASSERT_TRUE(p);
    // The GGA line has no time, so time and coordinates both come from RMC, even though the
    // coordinates of GGA could be read: 48 and 11, not 52.5 and 13.4.
    EXPECT_EQ(p->GetAcquisitionTimestamp(), Utc(2024, 1, 1, 10, 10, 10, 0));
    EXPECT_DOUBLE_EQ(p->GetLatitude(), 48.0);
    EXPECT_DOUBLE_EQ(p->GetLongitude(), 11.0);
    EXPECT_DOUBLE_EQ(p->GetAltitude(), 35.0);
    // With a course present but no variation the value is 0, while without both it is -1, as the
    // next entry shows.
    EXPECT_DOUBLE_EQ(p->GetCourseAccuracy(), 0) << "a course without a variation";
    EXPECT_DOUBLE_EQ(p->GetSpeed(), -1);

    // A fix at exactly 1 degree south and west is GGA's own.
    p = Decoded(parser, "$GPGGA,101010,0100.000,S,00100.000,W,1,07,1.2,35.0,M,44.0,M,,*00\n"
                        "$GPRMC,101011,A,4800.000,N,01100.000,E,,,010124,,*00\n");
    ASSERT_TRUE(p);
    // -1 degree is also the number used for unknown values. The coordinates must stay those of GGA
    // and not give way to the 48 and 11 of RMC, so the choice cannot rest on comparing with -1.
    EXPECT_DOUBLE_EQ(p->GetLatitude(), -1.0);
    EXPECT_DOUBLE_EQ(p->GetLongitude(), -1.0);
    EXPECT_EQ(p->GetAcquisitionTimestamp(), Utc(2024, 1, 1, 10, 10, 10, 0));
    EXPECT_DOUBLE_EQ(p->GetCourseAccuracy(), -1) << "neither course nor variation";

    // RMC without its date: the fix falls on 1999-12-31.
    p = Decoded(parser, std::string(kGga) + "\n$GPRMC,081530.250,A,5230.500,N,01322.250,E,,,,,*00\n");
    ASSERT_TRUE(p);
    // An empty date is read as 0: year 2000, month taken as January, day 0 as the day before the
    // first. The time of day is kept.
    EXPECT_EQ(p->GetAcquisitionTimestamp(), Utc(1999, 12, 31, 8, 15, 30, 250));

    // Without an RMC or a GGA line there is no fix.
    EXPECT_FALSE(Decoded(parser, std::string(kGga) + "\n$GPGSA,A*00\n$GPGSV,1*00\n"));
    // The failed decode must not leave the timestamp of the fix before it; -1 says that this entry
    // has none.
    EXPECT_EQ(parser.GetEntryTimestamp(), -1);
    EXPECT_FALSE(Decoded(parser, std::string(kRmc) + "\n"));
}

// pynmea2 reads the fields gpsbabel drops (speed, course, variation, HDOP, altitude) and the times
// from the same sentences: ours are the same, the knots in m/s and a westerly variation from 360.
TEST_F(NmeaParserTest, Pynmea2ReadsTheSameSentenceFields)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 8; ++i) {
        // From i = 0 to 7 the hours run from 01 to 08 and the fraction grows by 125 ms, from .0 to
        // .875.
        const std::string time = "0" + std::to_string(1 + i) + "1530." + std::to_string(125 * i);
        // Minutes can pass 59 here: for i = 7 the latitude is 5277.4321, and both readers should
        // take it as 52 degrees plus 77.4321 / 60.
        const std::string lat = std::to_string(1000 + 611 * i) + ".4321", lon = "0" + std::to_string(1000 + 1733 * i) + ".5";
        // The two different periods give all four pairs of hemispheres within the first four
        // sentences. The variation changes direction with every line.
        const std::string ns = i % 2 ? "S" : "N", ew = i % 3 ? "E" : "W", var = i % 2 ? "W" : "E";
        // The helper builds the complete line, because the script parses with check=True and
        // pynmea2 then insists on a correct checksum. The dates run from 10 to 17 August 2024.
        lines.push_back(qortest::NmeaSentence("GPRMC," + time + ",A," + lat + "," + ns + "," + lon + "," + ew + "," +
                                              std::to_string(3 * i) + ".7," + std::to_string(40 * i) + ".2,1" +
                                              std::to_string(i) + "0824,00" + std::to_string(i) + ".4," + var));
        // The first altitude is -50.5, so a negative value is covered too.
        lines.push_back(qortest::NmeaSentence("GPGGA," + time + "," + lat + "," + ns + "," + lon + "," + ew + ",1,07,0." +
                                              std::to_string(i + 1) + "," + std::to_string(100 * i - 50) + ".5,M,44.0,M,,"));
    }
    std::string input;
    for (const std::string& l : lines)
        input += l + "\n";
    // One row a sentence: the kind, then its numbers.
    const std::string script =
        "import sys, pynmea2, datetime\n"
        "for line in sys.stdin:\n"
        "    m = pynmea2.parse(line.strip(), check=True)\n"
        "    if m.sentence_type == \"RMC\":\n"
        "        t = datetime.datetime.combine(m.datestamp, m.timestamp).replace(tzinfo=datetime.timezone.utc)\n"
        "        print(\"RMC\", round(t.timestamp() * 1000), repr(m.latitude), repr(m.longitude), m.spd_over_grnd,\n"
        "              m.true_course, float(m.mag_variation), m.mag_var_dir)\n"
        "    else:\n"
        "        print(\"GGA\", repr(m.latitude), repr(m.longitude), m.horizontal_dil, m.altitude)\n";
    // mkstemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char path[] = "/tmp/qor_pynmea2_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, script.data(), script.size()), ssize_t(script.size()));
    // Closed before Python opens the same path.
    close(fd);
    const std::string out = qortest::ProgramOutput(std::string("/usr/bin/python3 ") + path, input);
    // Removed before the output is looked at, so that the skip below does not leave the script
    // behind.
    std::remove(path);
    // No output at all is taken to mean that the module could not be loaded, and the test is
    // skipped, not failed.
    if (out.empty())
        GTEST_SKIP() << "pynmea2 (python3-nmea2) is not installed";

    std::istringstream rows(out);
    NmeaParser parser;
    size_t n = 0;
    // Reading by whitespace makes the line breaks of the script irrelevant. n pairs each row with
    // the sentence it came from, so the script must print exactly one row for each line, in order.
    for (std::string kind; rows >> kind; ++n) {
        ASSERT_LT(n, lines.size());
        const pz::StringA line(lines[n].c_str());
        double lat = 0, lon = 0;
        if (kind == "RMC") {
            int64 ms = 0;
            double knots = 0, course = 0, variation = 0;
            std::string direction;
            // The order of the values must match the print statement of the script, with latitude
            // before longitude.
            rows >> ms >> lat >> lon >> knots >> course >> variation >> direction;
            int64 timestamp = -1;
            double oLat = -1, oLon = -1, oSpeed = -1, oCourse = -1, oVariation = -1;
            int date = 0;
            parser.DecodeGPRMCSentence(line, timestamp, oLon, oLat, oSpeed, oCourse, oVariation, date);
            EXPECT_EQ(timestamp, ms) << lines[n];
            // The two sides reach degrees by slightly different arithmetic, so a small absolute
            // tolerance is used in place of EXPECT_DOUBLE_EQ.
            EXPECT_NEAR(oLat, lat, 1e-12) << lines[n];
            EXPECT_NEAR(oLon, lon, 1e-12) << lines[n];
            EXPECT_DOUBLE_EQ(oSpeed, knots * 0.5144439935684204) << lines[n];
            EXPECT_DOUBLE_EQ(oCourse, course) << lines[n];
            // pynmea2 gives the size and the direction separately. For i = 1 that is 1.4 and W, so
            // the parser should return 358.6.
            EXPECT_DOUBLE_EQ(oVariation, direction == "W" ? 360 - variation : variation) << lines[n];
        } else {
            double hdop = 0, altitude = 0;
            rows >> lat >> lon >> hdop >> altitude;
            int64 timestamp = -1;
            double oLat = -1, oLon = -1, oAltitude = -1;
            float oHdop = -1;
            // The date is passed as 0 because a GGA row has no timestamp to compare; only the
            // other outputs matter here.
            parser.DecodeGPGGASentence(line, 0, timestamp, oLon, oLat, oAltitude, oHdop);
            EXPECT_NEAR(oLat, lat, 1e-12) << lines[n];
            EXPECT_NEAR(oLon, lon, 1e-12) << lines[n];
            EXPECT_FLOAT_EQ(oHdop, float(hdop)) << lines[n];
            EXPECT_DOUBLE_EQ(oAltitude, altitude) << lines[n];
        }
    }
    // Catches a script that stopped half-way: fewer rows than sentences would otherwise pass, with
    // the rest never compared.
    EXPECT_EQ(n, lines.size());
}

} // namespace NmeaParser_test
} // namespace
