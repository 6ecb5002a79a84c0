// One NMEA sentence into an API position: GGA and RMC, the values carried between them, the date
// from the sentence or the UTC clock.
#include <EventSource/ExternalSensorData.h>

#include <API/String.h>

#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
namespace NmeaSentenceParser_test {

// Gives single NMEA sentences to the parser and checks the position it produces, or that it
// produces none. The parser remembers speed, course and date from an RMC sentence and uses them
// for a later GGA, so tests use one parser to check this and a new one where nothing may carry
// over. A GGA without a remembered date takes its day from the clock, which the fixture replaces
// with m_now. Angles are in degrees, and this constant is one minute of arc as a part of a degree.
constexpr double kMin = 0.0166666666666667;
// Milliseconds in a day; it turns a time into a day number for the failure message.
constexpr int64_t kDay = 86400000;

// The minutes have four decimals here. The same sentence with 4807.038 is refused, as
// SentencesWithoutPosition shows.
const char kRmc[] = "$GPRMC,123519,A,4807.0380,N,01131.0000,E,022.4,084.4,230394,003.1,W*6A";
const char kGga[] = "$GPGGA,123519,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,*47";

// Milliseconds of a UTC calendar time.
int64_t Utc(int y, int mo, int d, int h, int mi, int s)
{
    // tm counts years from 1900 and months from 0. timegm takes the fields as UTC, so the result
    // does not depend on the machine's time zone.
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    return int64_t(timegm(&t)) * 1000;
}

class NmeaSentenceParserTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // The function reads m_now at each call, so a test can move the clock by assigning to it.
        NmeaSentenceParser::ClockSeam() = [this] { return m_now; };
    }
    void TearDown() override
    {
        // The clock function is shared by all parsers and holds a pointer to this fixture, so it
        // must be gone before the fixture is destroyed.
        NmeaSentenceParser::ClockSeam() = nullptr;
        qortest::PlatformTest::TearDown();
    }
    // Later in the day than the 12:35:19 of the sentences, so a GGA falls on this same date by
    // default.
    int64_t m_now = Utc(2027, 1, 3, 13, 0, 0);
};

TEST_F(NmeaSentenceParserTest, RmcSentence)
{
    NmeaSentenceParser parser;
    const std::shared_ptr<qor::sense::IPosition> p = parser.producePosition(qor::String(kRmc));
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->getLatitude(), 48 + 7.038 * kMin);
    EXPECT_DOUBLE_EQ(p->getLongitude(), 11 + 31.0 * kMin);
    EXPECT_DOUBLE_EQ(p->getSpeed(), 22.4 * 0.514444444);
    EXPECT_DOUBLE_EQ(p->getCourse(), 84.4);
    // -1 marks a value that the sentence does not give, as with the accuracies below.
    EXPECT_EQ(p->getAltitude(), -1.0);
    // Two-digit years are placed in the 2000s, so 94 becomes 2094.
    EXPECT_EQ(p->getAcquisitionTimestamp(), Utc(2094, 3, 23, 12, 35, 19));
    for (double accuracy : {p->getSpeedAccuracy(), p->getHorizontalAccuracy(), p->getVerticalAccuracy(),
                            p->getCourseAccuracy()}) {
        EXPECT_EQ(accuracy, -1.0);
    }
    // NMEA 2.3 and later send the mode field: accepted, not read.
    const std::shared_ptr<qor::sense::IPosition> mode = NmeaSentenceParser().producePosition(
        qor::String("$GPRMC,123519.25,A,4807.0380,S,01131.0000,W,022.4,084.4,290224,003.1,W,A*6A"));
    ASSERT_TRUE(mode);
    EXPECT_LT(mode->getLatitude(), 0);
    EXPECT_LT(mode->getLongitude(), 0);
    // The fraction of the seconds is kept: .25 adds 250 milliseconds.
    EXPECT_EQ(mode->getAcquisitionTimestamp(), Utc(2024, 2, 29, 12, 35, 19) + 250) << "29 February stays";
}

TEST_F(NmeaSentenceParserTest, GgaSentenceTakesWhatTheLastRmcKnew)
{
    NmeaSentenceParser parser;
    std::shared_ptr<qor::sense::IPosition> p = parser.producePosition(qor::String(kGga));
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->getAltitude(), 545.4);
    // No RMC has been seen yet, so speed and course are unknown.
    EXPECT_EQ(p->getSpeed(), -1.0);
    EXPECT_EQ(p->getCourse(), -1.0);
    EXPECT_EQ(p->getAcquisitionTimestamp(), Utc(2027, 1, 3, 12, 35, 19)) << "today's date by the UTC clock";

    ASSERT_TRUE(parser.producePosition(qor::String(kRmc)));
    p = parser.producePosition(qor::String(kGga));
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->getSpeed(), 22.4 * 0.514444444);
    EXPECT_DOUBLE_EQ(p->getCourse(), 84.4);
    EXPECT_EQ(p->getAcquisitionTimestamp(), Utc(2094, 3, 23, 12, 35, 19)) << "the RMC date";

    const std::shared_ptr<qor::sense::IPosition> west = NmeaSentenceParser().producePosition(
        qor::String("$GPGGA,123519,4807.0380,N,01131.0000,W,1,08,0.9,545.4,M,46.9,M,,*47"));
    ASSERT_TRUE(west);
    EXPECT_DOUBLE_EQ(west->getLongitude(), -(11 + 31.0 * kMin));
}

TEST_F(NmeaSentenceParserTest, GgaWithoutDateTakesTheDayOfTheClock)
{
    // A time of day more than about twelve hours ahead of the clock is taken to be from yesterday.
    // At 00:00:01 the sentence is 12:35:18 ahead and gets the day before; at 00:35:20 it is
    // 11:59:59 ahead and stays on the same day. The last case steps back over a month's end into
    // 29 February.
    const struct {
        int64_t now;
        int64_t expected;
    } cases[] = {
        {Utc(2027, 1, 3, 13, 0, 0), Utc(2027, 1, 3, 12, 35, 19)},
        {Utc(2027, 1, 3, 0, 0, 1), Utc(2027, 1, 2, 12, 35, 19)},  // 12 h 35 after the clock: yesterday
        {Utc(2027, 1, 3, 0, 35, 20), Utc(2027, 1, 3, 12, 35, 19)}, // 11 h 59 after: today
        {Utc(2024, 3, 1, 0, 0, 0), Utc(2024, 2, 29, 12, 35, 19)},
    };
    for (const auto& c : cases) {
        m_now = c.now;
        const std::shared_ptr<qor::sense::IPosition> p = NmeaSentenceParser().producePosition(qor::String(kGga));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->getAcquisitionTimestamp(), c.expected) << (c.now / kDay);
    }
}

TEST_F(NmeaSentenceParserTest, SentencesWithoutPosition)
{
    // Besides other sentence types, a fix quality of 0, a satellite count of 00 and the RMC status
    // V give no position. RMC may have one field after the direction letter but not two, and the
    // sentence name must be in capitals.
    const char* none[] = {
        "$GNGGA,123519,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,*47",
        "$GPGLL,4807.0380,N,01131.0000,E,123519,A,*47",
        "$GPGGA,123519,4807.0380,N,01131.0000,E,0,08,0.9,545.4,M,46.9,M,,*47",
        "$GPGGA,123519,4807.0380,N,01131.0000,E,1,00,0.9,545.4,M,46.9,M,,*47",
        "$GPRMC,123519,V,4807.0380,N,01131.0000,E,022.4,084.4,230394,003.1,W*6A",
        "$GPGGA,1",
        "$GPGGA,123519,4807.038,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,*47",
        "$GPGGA,123519,4807.0380,N,01131.0000,E,1,08,0.9,545.4,M,46.9,M,,,*47",
        "$GPRMC,123519,A,4807.0380,N,01131.0000,E,022.4,084.4,230394,003.1,W,A,X*6A",
        "$gprmc,123519,A,4807.0380,N,01131.0000,E,022.4,084.4,230394,003.1,W*6A",
        "",
    };
    for (const char* sentence : none) {
        // A new parser for each line, so no earlier sentence can influence the result.
        NmeaSentenceParser parser;
        EXPECT_FALSE(parser.producePosition(qor::String(sentence))) << sentence;
    }
}

TEST_F(NmeaSentenceParserTest, FieldsAndDates)
{
    // The empty field in the middle counts, the one after the last comma does not.
    EXPECT_EQ(splitStringByComma(qor::String("a,,b,")).size(), 3u) << "a comma at the end adds no field";
    EXPECT_TRUE(splitStringByComma(qor::String("")).empty());
    // Dates are day, month and year as one number, so 1 January 2000 loses its leading zero and is
    // 10100. 29 February 2023 does not exist and becomes the 28th.
    const struct {
        int date;
        int64_t expected;
    } dates[] = {
        {290224, Utc(2024, 2, 29, 0, 0, 0)},
        {290223, Utc(2023, 2, 28, 0, 0, 0)},
        {311299, Utc(2099, 12, 31, 0, 0, 0)},
        {10100, Utc(2000, 1, 1, 0, 0, 0)},
    };
    for (const auto& d : dates) {
        EXPECT_EQ(getTimestampFromNmeaUTCFormat(0.0, d.date), d.expected) << d.date;
    }
    EXPECT_EQ(getTimestampFromNmeaUTCFormat(235959.5, 10100), Utc(2000, 1, 1, 23, 59, 59) + 500);
}

} // namespace NmeaSentenceParser_test
} // namespace
