// The NMEA export writers: GGA and RMC sentences of track points with their absent values left
// empty, the degrees-and-minutes texts, texts that could break a sentence, and the lines read
// back by pynmea2 and gpsbabel.
#include "support/PlatformFixture.h"

#include <Engine/Navigation/GPSLogGenerator.h>
#include <Platform/IO/MemStream.h>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace NmeaExport_test {

using geoparser::ExtraData;
using geoparser::TCoordinate;

// Keeps no state of its own: the builders hand out fresh points for a test to alter, and the two
// writers' output comes back as plain strings, so expectations cover the exact bytes including
// checksum and line end.
class NmeaExportTest : public qortest::PlatformTest {
protected:
    // Takes latitude first, while the stored position has longitude in x and latitude in y. With
    // extra false, m_extraData is not created, which is the case where neither sentence is
    // written.
    TCoordinate Point(double latitude, double longitude, bool extra = true)
    {
        TCoordinate p;
        // Engine units are 1/3,200,000 degree, so 48.5 becomes 155,200,000 and even 180 degrees
        // (576,000,000) fits an int. Rounding instead of truncating keeps a decimal such as 10.1
        // from landing one unit low.
        p.m_position = pz::Vec2<int>(int(std::lround(longitude * 3200000.0)), int(std::lround(latitude * 3200000.0)));
        if (extra) {
            p.m_extraData = pz::make_shared<ExtraData>();
            p.m_extraData->m_utcTime = "123519.00";
        }
        return p;
    }
    // Only the time given.
    TCoordinate TimeOnly(double latitude, double longitude)
    {
        // The fields not touched here stay as ExtraData constructs them, so the test with empty
        // fields also depends on those defaults meaning absent.
        TCoordinate p = Point(latitude, longitude);
        p.m_extraData->m_altitude = geoparser::kNotSetDouble;
        p.m_extraData->m_geoidSeparationUnit = "";
        return p;
    }
    // Every value given.
    TCoordinate Full()
    {
        // The expected sentences are spelled out for exactly these values, so changing one here
        // means changing texts and checksums in several tests. The speed is in metres per second:
        // 10.0 is written to RMC as 19.438 knots.
        TCoordinate p = Point(48.5, 10.1);
        ExtraData& e = *p.m_extraData;
        e.m_fixQuality = 1;
        e.m_satellitesCount = 8;
        e.m_altitude = 545.4;
        e.m_altitudeUnit = "M";
        e.m_geoidSeparation = 46.9;
        e.m_status = 'A';
        e.m_speed = 10.0;
        e.m_course = 84.4;
        e.m_date = "230394";
        e.m_magneticVariation = 3.1;
        e.m_magneticVariationDirection = 'W';
        // The dilution is an object apart from the extra data, so a test can drop it alone and see
        // just the GGA field go empty.
        p.m_dilution = pz::make_shared<geoparser::PointOfDillution>();
        p.m_dilution->m_hdop = 0.9;
        return p;
    }
    static std::string Gga(const TCoordinate& p)
    {
        // The string is built from the stream's size, so the writer need not end its output with a
        // zero; a writer that puts out nothing gives "".
        pz::BinMem out;
        GPSLogGenerator::GPGGA_MsgToStream(p, out);
        return std::string(reinterpret_cast<const char*>(out.GetBuffer()), size_t(out.GetSize()));
    }
    static std::string Rmc(const TCoordinate& p)
    {
        pz::BinMem out;
        GPSLogGenerator::GPRMC_MsgToStream(p, out);
        return std::string(reinterpret_cast<const char*>(out.GetBuffer()), size_t(out.GetSize()));
    }
};

TEST_F(NmeaExportTest, SentencesOfAPointWithEveryValue)
{
    // 48.5 degrees is 48 degrees 30 minutes, hence 4830.0000, and 10.1 is 10 degrees 6 minutes,
    // hence 01006.0000. The two hex digits after the star are the XOR of the characters between $
    // and *, so any altered field alters them as well.
    EXPECT_EQ(Gga(Full()), "$GPGGA,123519.00,4830.0000,N,01006.0000,E,1,8,0.900,545.400,M,46.900,M,,0000*53\n");
    EXPECT_EQ(Rmc(Full()), "$GPRMC,123519.00,A,4830.0000,N,01006.0000,E,19.438,84.400,230394,3.100,W*4D\n");
}

TEST_F(NmeaExportTest, AbsentValuesAreLeftEmpty)
{
    EXPECT_EQ(Gga(TimeOnly(0.0, 0.0)), "$GPGGA,123519.00,0000.0000,S,00000.0000,W,,,,,,,,,0000*41\n")
        << "0 is written S and W";
    TCoordinate p = Full();
    p.m_dilution.reset();
    p.m_extraData->m_speed = geoparser::kNotSetDouble;
    p.m_extraData->m_course = geoparser::kNotSetDouble;
    // Variation and direction are written as a pair: if either is absent, both fields stay empty.
    // The same point is used further down with the absent half swapped, and must give the same RMC
    // sentence.
    p.m_extraData->m_magneticVariationDirection = 0; // a variation without direction
    EXPECT_EQ(Gga(p), "$GPGGA,123519.00,4830.0000,N,01006.0000,E,1,8,,545.400,M,46.900,M,,0000*74\n");
    EXPECT_EQ(Rmc(p), "$GPRMC,123519.00,A,4830.0000,N,01006.0000,E,,,230394,,*39\n");
    p.m_extraData->m_magneticVariationDirection = 'E';
    p.m_extraData->m_magneticVariation = geoparser::kNotSetDouble;
    EXPECT_EQ(Rmc(p), "$GPRMC,123519.00,A,4830.0000,N,01006.0000,E,,,230394,,*39\n") << "a direction alone";
    EXPECT_EQ(Gga(Point(48.5, 10.1, false)), "") << "no extra data, no sentence";
    EXPECT_EQ(Rmc(Point(48.5, 10.1, false)), "");
}

TEST_F(NmeaExportTest, DegreesAndMinutesTexts)
{
    // Degrees take two digits for latitude and three for longitude, and minutes have four
    // decimals. For 1.000001 the rest is 0.00006 minutes, rounded to 0.0001. For -89.99999999 it
    // is 59.9999994 minutes, which rounds to 60 and has to carry into the degrees, giving
    // 9000.0000.
    const struct {
        double latitude, longitude;
        const char* lat;
        const char* lon;
    } cases[] = {
        {48.5, 10.1, "4830.0000,N", "01006.0000,E"},
        {48.1, -0.5, "4806.0000,N", "00030.0000,W"},
        {-33.75, 151.125, "3345.0000,S", "15107.5000,E"},
        {0.0, 0.0, "0000.0000,S", "00000.0000,W"},
        {-89.99999999, 179.99999999, "9000.0000,S", "18000.0000,E"}, // never minute 60
        {1.000001, -1e-9, "0100.0001,N", "00000.0000,W"},
    };
    for (const auto& c : cases) {
        const auto texts = geoparser::ConvertDecimalToDegreesAndMinutes(c.latitude, c.longitude);
        EXPECT_STREQ(texts.first.GetString(), c.lat) << c.latitude;
        EXPECT_STREQ(texts.second.GetString(), c.lon) << c.longitude;
    }
    // Both values give zero digits, yet the letter still follows the comparison with 0: NaN is not
    // greater, so S, while 1e300 is, so E.
    const auto nan = geoparser::ConvertDecimalToDegreesAndMinutes(std::nan(""), 1e300);
    EXPECT_STREQ(nan.first.GetString(), "0000.0000,S") << "no number: 0";
    EXPECT_STREQ(nan.second.GetString(), "00000.0000,E");
}

TEST_F(NmeaExportTest, TextsThatWouldBreakTheSentenceAreWrittenEmpty)
{
    // Each text holds a field or sentence delimiter or a control character. One such character
    // empties the whole field instead of being cut out, which is why all six texts share one
    // expected sentence.
    const char* bad[] = {"12$519", "12*519", "12,519", "1235\r\n", "12\t519", "\x7F"};
    for (const char* text : bad) {
        TCoordinate p = Full();
        p.m_extraData->m_utcTime = text;
        p.m_extraData->m_date = text;
        p.m_extraData->m_altitudeUnit = text;
        p.m_extraData->m_geoidSeparationUnit = text;
        // The commas remain, so later fields keep their places, and the numbers 545.400 and 46.900
        // stay although their units are gone.
        EXPECT_EQ(Gga(p), "$GPGGA,,4830.0000,N,01006.0000,E,1,8,0.900,545.400,,46.900,,,0000*70\n") << text;
        EXPECT_EQ(Rmc(p), "$GPRMC,,A,4830.0000,N,01006.0000,E,19.438,84.400,,3.100,W*61\n") << text;
    }
    // The single-character fields follow the same rule. A rejected direction also takes the
    // variation 3.100 with it, as an absent one does.
    for (char c : {'$', '*', ',', '\n', '\r'}) {
        TCoordinate p = Full();
        p.m_extraData->m_status = c;
        p.m_extraData->m_magneticVariationDirection = c;
        EXPECT_EQ(Rmc(p), "$GPRMC,123519.00,,4830.0000,N,01006.0000,E,19.438,84.400,230394,,*77\n") << int(c);
    }
}

TEST_F(NmeaExportTest, Pynmea2AndGpsbabelReadTheExportedLinesBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("export.nmea").toStdString();
    std::vector<std::pair<double, double>> fixes;
    {
        // The stream lives in this inner block so that it is flushed and closed before another
        // process opens the file.
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 30; ++i) {
            TCoordinate p = Full();
            // Over 30 steps latitude runs from -70 to about 68 and longitude from -175 to about
            // 148, so all four hemisphere letters occur.
            const double lat = -70.0 + i * 4.7654321, lon = -175.0 + i * 11.1234567;
            p.m_position = pz::Vec2<int>(int(std::lround(lon * 3200000.0)), int(std::lround(lat * 3200000.0)));
            char time[16];
            // The step serves as the seconds, 00 to 29, so every fix has a valid time of its own.
            std::snprintf(time, sizeof time, "1235%02d.00", i);
            p.m_extraData->m_utcTime = time;
            out << Gga(p) << Rmc(p);
            // The expected value is taken back from the rounded engine units, so the tolerance has
            // to cover just the rounding of the text.
            fixes.emplace_back(double(p.m_position.y) / 3200000.0, double(p.m_position.x) / 3200000.0);
        }
    }
    const double tolerance = 0.5e-4 / 60.0 + 1e-9; // rounded to 1/10,000 minute

    QProcess python;
    // The path goes in as its own argument and needs no quoting. With check=True a sentence
    // without a checksum is refused too, and the exception ends Python with a non-zero exit code.
    python.start("/usr/bin/python3",
                 {"-c",
                  "import sys, pynmea2\n"
                  "for line in open(sys.argv[1]):\n"
                  "    m = pynmea2.parse(line.strip(), check=True)\n"
                  "    print(m.sentence_type, repr(m.latitude), repr(m.longitude))\n",
                  QString::fromStdString(path)});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    std::istringstream lines(python.readAllStandardOutput().toStdString());
    size_t n = 0;
    // Each fix wrote two lines, so n / 2 is the fix and an odd n is its RMC line. The bound is
    // asserted before indexing, because surplus output would read past the fixes.
    for (std::string type; lines >> type; ++n) {
        double lat = 0, lon = 0;
        lines >> lat >> lon;
        ASSERT_LT(n / 2, fixes.size());
        EXPECT_EQ(type, n % 2 ? "RMC" : "GGA");
        EXPECT_NEAR(lat, fixes[n / 2].first, tolerance) << n;
        EXPECT_NEAR(lon, fixes[n / 2].second, tolerance) << n;
    }
    // Output that stops early passes the loop unnoticed; this count catches it.
    EXPECT_EQ(n, 2 * fixes.size());

    QProcess babel;
    babel.start("gpsbabel", {"-t", "-i", "nmea", "-f", QString::fromStdString(path), "-o", "gpx", "-F", "-"});
    ASSERT_TRUE(babel.waitForFinished(60000));
    ASSERT_EQ(babel.exitCode(), 0) << babel.readAllStandardError().toStdString();
    std::istringstream gpx(babel.readAllStandardOutput().toStdString());
    // GGA and RMC of one time are expected as a single track point, so k counts fixes, not
    // sentences.
    size_t k = 0;
    for (std::string line; std::getline(gpx, line);) {
        double lat = 0, lon = 0;
        const size_t at = line.find("<trkpt ");
        if (at == std::string::npos || std::sscanf(line.c_str() + at, "<trkpt lat=\"%lf\" lon=\"%lf\"", &lat, &lon) != 2)
            continue;
        ASSERT_LT(k, fixes.size());
        EXPECT_NEAR(lat, fixes[k].first, tolerance) << k;
        EXPECT_NEAR(lon, fixes[k].second, tolerance) << k;
        ++k;
    }
    EXPECT_EQ(k, fixes.size());
}

} // namespace NmeaExport_test
} // namespace
