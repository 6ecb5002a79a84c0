// The NMEA log reader: the extension, the leading kind and the grouping of lines into entries, the
// line ends, the last entry of the file, the warning of a file without a usable sentence, the
// metadata, and the positions gpsbabel reads from the same file.
#include <EventSource/DataStorage/NmeaReader.h>

#include <support/CaptureLog.h>
#include <support/PlatformFixture.h>
#include <support/PositionLogTest.h>
#include <support/ProgramOutput.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace {
namespace NmeaReader_test {

using esm::datastorage::NmeaReader;
using qortest::NmeaSentence;
using qortest::TempLog;

constexpr double kMin = 0.0166666666666667;

int64 Utc(int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 23;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<int64>(timegm(&t)) * 1000;
}

// Fix i: 08:15:(10 + i), 52 deg 30.i' N, 13 deg 22.25' E; RMC carries the date 23 March 2024 and
// latitudes one minute further north, so that which sentence a position came from shows.
std::string Gga(int i)
{
    return NmeaSentence("GPGGA,0815" + std::to_string(10 + i) + ".000,5230." + std::to_string(i) +
                        "00,N,01322.250,E,1,07,1.2,35.0,M,44.0,M,,");
}
std::string Rmc(int i)
{
    return NmeaSentence("GPRMC,0815" + std::to_string(10 + i) + ".000,A,5231." + std::to_string(i) +
                        "00,N,01322.250,E,022.4,084.4,230324,,");
}
const std::string kGsa = NmeaSentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1");
const std::string kGsv = NmeaSentence("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");

std::string Lines(const std::vector<std::string>& lines, const std::string& end, bool finalEnd = true)
{
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += lines[i] + (i + 1 < lines.size() || finalEnd ? end : "");
    return out;
}

class NmeaReaderTest : public qortest::PositionLogTest<NmeaReader> {
protected:
    NmeaReaderTest() : PositionLogTest("log.nmea") {}
};

TEST_F(NmeaReaderTest, GgaLedFixesWithSatelliteLinesGiveGgaPositionsOnRmcDates)
{
    const auto records = Read(Lines({Gga(0), kGsa, kGsv, kGsv, Rmc(0), Gga(1), kGsa, kGsv, kGsv, Rmc(1)}, "\r\n"));
    ASSERT_EQ(records.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(records[i]->GetAcquisitionTimestamp(), Utc(8, 15, 10 + i));
        EXPECT_DOUBLE_EQ(records[i]->GetLatitude(), 52 + (30 + 0.1 * i) * kMin);
        EXPECT_DOUBLE_EQ(records[i]->GetLongitude(), 13 + 22.25 * kMin);
    }
    const esm::datastorage::TMetadata* m = m_reader.GetMetadata();
    EXPECT_EQ(m->m_storageType, esm::datastorage::EStorageType::Nmea);
    EXPECT_STREQ(m->m_dataSourceDescription.GetString(), "NMEA log");
    ASSERT_EQ(m->m_dataTypes.size(), 1u);
    EXPECT_EQ(m->m_dataTypes[0].first, 1);
    EXPECT_STREQ(pz::StringA(m->m_dataTypes[0].second).GetString(), "Nmea position");
    EXPECT_EQ(m->m_startTimestamp, Utc(8, 15, 10));
    EXPECT_EQ(m->m_endTimestamp, Utc(8, 15, 11));
    EXPECT_DOUBLE_EQ(m->m_startPosition.first, 13 + 22.25 * kMin);
    EXPECT_DOUBLE_EQ(m->m_startPosition.second, 52 + 30 * kMin);
    EXPECT_DOUBLE_EQ(m->m_endPosition.second, 52 + 30.1 * kMin);
}

// Every line end, with and without one after the last line: the same three fixes, the last one
// included.
TEST_F(NmeaReaderTest, RmcLedFilesOfAnyLineEndsGiveEveryFixUpToTheLast)
{
    const std::vector<std::string> lines = {Rmc(0), kGsa, Gga(0), Rmc(1), Gga(1), Rmc(2), kGsv, Gga(2)};
    for (const char* end : {"\n", "\r", "\r\n", "\n\n\r\n"}) {
        for (bool finalEnd : {true, false}) {
            const auto records = Read(Lines(lines, end, finalEnd));
            ASSERT_EQ(records.size(), 3u) << int(end[0]) << " " << finalEnd;
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(records[i]->GetAcquisitionTimestamp(), Utc(8, 15, 10 + i)) << i;
        }
    }
}

TEST_F(NmeaReaderTest, TheFirstUsableLineDecidesWhereEntriesBegin)
{
    // Led by GSA: each entry runs from one GSA line to the next.
    auto records = Read(Lines({"$PZ_LOG,header *1e", kGsa, Rmc(0), Gga(0), kGsa, Gga(1), Rmc(1), kGsa}, "\n"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]->GetAcquisitionTimestamp(), Utc(8, 15, 11));

    // Malformed RMC lines first: each logs, the first valid line leads. Led by GGA, the second
    // entry's RMC comes after its GGA; an entry missing its RMC gives nothing.
    qortest::ScopedCaptureLog log;
    const std::string shortRmc = NmeaSentence("GPRMC,081510.000,A,5230.000,N,01322.250,E,022.4,084.4,230324");
    records = Read(Lines({shortRmc, shortRmc, Gga(0), Rmc(0), Gga(1), kGsa, Gga(2), Rmc(2)}, "\n"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->GetAcquisitionTimestamp(), Utc(8, 15, 10));
    EXPECT_EQ(records[1]->GetAcquisitionTimestamp(), Utc(8, 15, 12));
    EXPECT_EQ(log.Matching("Invalid GPRMC sentence format").size(), 2u);
}

TEST_F(NmeaReaderTest, FilesWithoutAUsableSentenceOrRecordAreRefused)
{
    const struct {
        std::string text;
        bool warned;
    } cases[] = {
        {"", true},
        {Lines({"$PZ_LOG,header *1e", "junk"}, "\r\n"), true},
        // GN talkers are not read.
        {Lines({"$GNGGA,081510.000,5230.000,N,01322.250,E,1,07,1.2,35.0,M,44.0,M,,*00"}, "\n"), true},
        // The one usable line ends the file without a line end.
        {Lines({"junk", Rmc(0)}, "\n", false), true},
        // Usable, but no entry holds both sentences.
        {Lines({Gga(0), Gga(1), Gga(2)}, "\n"), false},
        {Lines({Rmc(0)}, "\n"), false},
    };
    for (const auto& c : cases) {
        qortest::ScopedCaptureLog log;
        EXPECT_TRUE(Read(c.text, false).empty());
        const auto warnings = log.Matching("NMEA file does not contains relevant informations");
        ASSERT_EQ(warnings.size(), c.warned ? 1u : 0u) << c.text;
        if (c.warned) {
            EXPECT_EQ(warnings[0].level, pz::Log::eWarning);
            EXPECT_EQ(qortest::LoggedMessage(warnings[0]).rfind("<EventSource><", 0), 0u);
        }
    }
}

TEST_F(NmeaReaderTest, OnlyTheLowerCaseExtensionAndReadableFiles)
{
    const std::string text = Lines({Gga(0), Rmc(0)}, "\n");
    EXPECT_TRUE(Read(text, false, "track.NMEA").empty());
    EXPECT_TRUE(Read(text, false, "track.nmea.txt").empty());
    EXPECT_EQ(Read(text, true, "track.nmea").size(), 1u);
    NmeaReader missing;
    EXPECT_FALSE(missing.Init(pz::StringW(u"/nonexistent/folder/track.nmea")));
    EXPECT_FALSE(missing.ReadNextDataSet());
    EXPECT_FALSE(missing.Seek(0));
}

TEST_F(NmeaReaderTest, TheFactoryMakesTheReaderForNmeaLogs)
{
    TempLog file(Lines({Gga(0), Rmc(0), Gga(1), Rmc(1)}, "\n"), "trip.nmea");
    const pz::shared_ptr<esm::datastorage::ILogReader> reader =
        esm::datastorage::ILogReader::CreateReader(esm::datastorage::EStorageType::Nmea, file.wide(), nullptr);
    ASSERT_TRUE(reader);
    EXPECT_EQ(qortest::PlayedRecords(*reader).size(), 2u);
    EXPECT_EQ(pz::StringA(reader->GetPath()).GetString(), file.path());
    EXPECT_EQ(reader->GetUserDataCount(), 0u);
    EXPECT_FALSE(reader->GetUserData(0));
    EXPECT_EQ(reader->GetId(), 0u);
}

// gpsbabel reads the same file to the same positions (to its six printed decimals) and times.
TEST_F(NmeaReaderTest, GpsbabelReadsTheSamePositions)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 6; ++i) {
        // South and west too, and the fixes RMC's alone.
        const std::string lat = "4" + std::to_string(i) + "07.123" + std::to_string(i), ns = i % 2 ? "S" : "N";
        const std::string lon = "0110" + std::to_string(i) + ".98" + std::to_string(i), ew = i % 3 ? "E" : "W";
        const std::string time = "1203" + std::to_string(10 + i) + ".500";
        lines.push_back(NmeaSentence("GPGGA," + time + "," + lat + "," + ns + "," + lon + "," + ew +
                                     ",1,08,0.9,545.4,M,46.9,M,,"));
        lines.push_back(NmeaSentence("GPRMC," + time + ",A," + lat + "," + ns + "," + lon + "," + ew +
                                     ",10.5,231.8,010224,,"));
    }
    const std::string text = Lines(lines, "\r\n");
    const std::string csv = qortest::ProgramOutput("gpsbabel -t -i nmea -f - -o unicsv -F -", text);
    if (csv.empty())
        GTEST_SKIP() << "gpsbabel is not installed";
    const auto records = Read(text);
    const auto points = qortest::UnicsvPositions(csv);
    ASSERT_EQ(points.size(), records.size());
    for (size_t n = 0; n < points.size(); ++n) {
        EXPECT_NEAR(records[n]->GetLatitude(), points[n].first, 5e-7) << n;
        EXPECT_NEAR(records[n]->GetLongitude(), points[n].second, 5e-7) << n;
    }
}

} // namespace NmeaReader_test
} // namespace
