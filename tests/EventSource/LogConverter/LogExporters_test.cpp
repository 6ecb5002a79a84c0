// The exporters of recordings: the factory, the results of an export, and each format's text
// character for character (NMEA sentences with their checksum, record lines, GPX segments, KML
// line strings, GeoJSON features), with the two ISO 8601 time functions.
#include <EventSource/LogConverter/LogExporters.h>

#include <Platform/DateTime/Time.h>
#include <Platform/IO/MemStream.h>
#include <RecordingWriter/RecordingWriter.h>
#include <support/BinaryLogWriterFixture.h>
#include <support/PlatformFixture.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {
namespace LogExporters_test {

using namespace esm::logconverter;

// The same address is spelled out in kGpxHead and kKmlHead, so a change here has to be made there
// too.
const char* const kAddress = "https://maps.example.test/info";

// A memory stream that counts the writes it is handed.
class CountingStream : public pz::BinMem {
public:
    using pz::BinMem::Write;
    // Counts calls, not bytes, then lets the base class store the data. The using-declaration
    // above is needed because this override would otherwise hide other Write overloads of the
    // base.
    unsigned long Write(const void* src, unsigned long n) override
    {
        ++m_writes;
        return pz::BinMem::Write(src, n);
    }
    // Built from pointer and length, so it does not rely on a terminating null in the buffer.
    std::string Text() const
    {
        return std::string(reinterpret_cast<const char*>(GetBuffer()), static_cast<size_t>(GetSize()));
    }
    // Public so that a test can set it back to 0 after writing something of its own.
    int m_writes = 0;
};

// What one export left behind. The result starts at -99, a value no test expects, so an export
// that never ran cannot pass for a real result.
struct Exported {
    int m_result = -99;
    std::string m_text;
    int m_writes = 0;
};

// One position at 2024-01-02 03:04:05.678 UTC with every value given.
std::string Fix(double lat, double lon, long t = 1704164645678L, double alt = 545.4, double speed = 10.0)
{
    char line[200];
    // The GeoJSON test shows what the fixed numbers are: course 123.5, accuracies 4.5 horizontal,
    // 7.5 vertical, 0.25 speed and 1.5 course, fix quality 3. Nine decimals keep angles such as
    // 179.999999999 apart from 180, and %.6g keeps an altitude of 1e300 short enough for the
    // buffer.
    std::snprintf(line, sizeof line, "fix %ld %.9f %.9f %.6g 123.5 %.6g 4.5 7.5 0.25 1.5 3\n", t, lat, lon, alt, speed);
    return line;
}

// Points are one second and 0.0001 degree apart in both directions, so times rise strictly and no
// two positions are equal.
std::string Positions(int count)
{
    std::string list;
    for (int i = 0; i < count; ++i)
        list += Fix(48.0 + i * 1e-4, 11.0 + i * 1e-4, 1704164645000L + 1000L * i);
    return list;
}

class LogExporterTest : public qortest::PlatformTest {
protected:
    void SetUp() override
    {
        qortest::PlatformTest::SetUp();
        // Exporters put the address into their head when they are constructed, so it has to be in
        // place before the first one is made.
        AbstractLogExporter::SetInformationAddress(kAddress);
    }
    void TearDown() override
    {
        // Clears the static setting so that it does not reach tests of other fixtures.
        AbstractLogExporter::SetInformationAddress("");
        qortest::PlatformTest::TearDown();
    }

    // The finished recording of the records. Positions and frames are listed as kinds only when
    // there are some: the writer keeps no recording of a listed kind it never saw.
    std::string Record(const std::string& records)
    {
        // The kinds are found by searching the record text for the command words with their
        // trailing space; "track " yields positions just as "fix " does.
        const bool positions = records.find("fix ") != std::string::npos || records.find("track ") != std::string::npos;
        const bool frames = records.find("camera ") != std::string::npos;
        const std::string list = std::string("min-duration 0\n") + (positions ? "type 1 Position\n" : "") +
                                 "type 2 DeviceAcceleration\ntype 3 DeviceRotationRate\ntype 9 BatteryInformation\n" +
                                 (frames ? "type 12 CameraFrame\n" : "") + records;
        // A folder each: the tool names every recording after the same start time.
        m_folders.push_back(std::make_unique<qortest::RecordsFolder>());
        // Writes into the folder just added. The fixture keeps owning that folder, so the returned
        // path can be used until the test ends and several recordings can exist side by side.
        const recordingwriter::Result written = recordingwriter::WriteRecording(list, m_folders.back()->Path());
        EXPECT_TRUE(written.m_ok && !written.m_path.empty()) << written.m_error;
        return written.m_path;
    }

    // Makes an exporter for the path, runs it once into a counting stream and gathers result, text
    // and write count. If the factory returns nothing, the result stays at -99.
    static Exported Export(const std::string& path, EConverterType type)
    {
        Exported out;
        pz::shared_ptr<ILogExporter> exporter = ILogExporter::CreateExporter(qortest::RecordsFolder::Wide(path), type);
        EXPECT_TRUE(exporter);
        if (!exporter)
            return out;
        CountingStream stream;
        out.m_result = exporter->Export(stream);
        out.m_text = stream.Text();
        out.m_writes = stream.m_writes;
        return out;
    }

    Exported ExportRecords(const std::string& records, EConverterType type) { return Export(Record(records), type); }

    // For tests that place files themselves; recordings made by Record go into m_folders instead.
    qortest::RecordsFolder m_folder;
    std::vector<std::unique_ptr<qortest::RecordsFolder>> m_folders;
};

// Splits at line feeds and drops them. Text after the last feed is not returned but fails the
// check below: "a\nb" gives only "a", with at = 2 against a size of 3.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    EXPECT_EQ(at, text.size()) << "the text ends without a line feed";
    return lines;
}

// Counts occurrences that do not overlap, since each search resumes behind the last hit. The piece
// must not be empty, or the search would find the same place forever.
size_t Count(const std::string& text, const std::string& piece)
{
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++n;
    return n;
}

// The head's time texts replaced by a fixed mark, after checking they are ISO 8601 UTC seconds.
std::string WithoutHeadTime(std::string text, const char* before, const char* after)
{
    // Both surrounding texts become part of the regular expression, so they are patterns rather
    // than literals. They pick out the head's time where point times have the same form.
    const std::regex time(std::string(before) + "([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z)" + after);
    std::smatch m;
    EXPECT_TRUE(std::regex_search(text, m, time)) << text;
    // Only the captured time is replaced, and only at the first match. The match holds iterators
    // into text, so it must not be read after this replacement. Without a match the text comes
    // back unchanged.
    if (!m.empty())
        text.replace(static_cast<size_t>(m.position(1)), static_cast<size_t>(m.length(1)), "TIME");
    return text;
}

TEST_F(LogExporterTest, FactoryMakesTheFiveExportersAndNothingElseWithoutReading)
{
    // The path does not exist, so a factory that opened the recording would show itself here.
    const pz::StringW missing(u"/nonexistent/not-yet.xq");
    // The type is a plain int so that values outside the enumeration, 0, 6 and -1, can be tried;
    // these must give an empty pointer.
    const struct {
        int type;
        bool made;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, true}, {6, false}, {-1, false}};
    for (const auto& c : cases) {
        pz::shared_ptr<ILogExporter> exporter = ILogExporter::CreateExporter(missing, EConverterType(c.type));
        EXPECT_EQ(bool(exporter), c.made) << c.type;
    }
    // The temporary shared pointer lives until the end of the whole statement, so the cast looks
    // at an object that still exists.
    EXPECT_TRUE(dynamic_cast<NmeaExporter*>(ILogExporter::CreateExporter(missing, CT_Nmea).get()));
    EXPECT_TRUE(dynamic_cast<GpxExporter*>(ILogExporter::CreateExporter(missing, CT_Gpx).get()));
    EXPECT_TRUE(dynamic_cast<KmlExporter*>(ILogExporter::CreateExporter(missing, CT_Kml).get()));
    EXPECT_TRUE(dynamic_cast<GeoJsonExporter*>(ILogExporter::CreateExporter(missing, CT_GeoJson).get()));
    EXPECT_TRUE(dynamic_cast<CSVExporter*>(ILogExporter::CreateExporter(missing, CT_Csv).get()));
}

// The recording is read by Export only, and the head (with its time) is written at construction:
// the file is put in place after the exporter is made, and the export runs seconds later.
TEST_F(LogExporterTest, HeadsCarryTheConstructionTimeAndTheRecordingIsReadAtExport)
{
    // Recorded once under another path; each round copies it to the place its exporter was told
    // about.
    const std::string recorded = Record(Fix(48.1173, 11.5166667));
    std::filesystem::create_directories(m_folder.Path());
    const std::string path = m_folder.Path() + "/later.xq";
    for (EConverterType type : {CT_Gpx, CT_Kml, CT_GeoJson, CT_Nmea}) {
        // Removes the copy of the round before, so that each exporter is again constructed while
        // its recording is missing.
        std::filesystem::remove(path);
        // The two clock readings enclose the construction and form the range in which the head's
        // time must lie.
        pz::Time before;
        before.SetUniversalTime();
        pz::shared_ptr<ILogExporter> exporter = ILogExporter::CreateExporter(qortest::RecordsFolder::Wide(path), type);
        pz::Time after;
        after.SetUniversalTime();
        ASSERT_TRUE(exporter);
        std::filesystem::copy_file(recorded, path);
        // More than a second passes before the export, so a time taken by Export would fall in a
        // later second than the one read after construction and break the upper bound. The other
        // two formats have no head time and need no wait.
        if (type == CT_Gpx || type == CT_Kml)
            std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        CountingStream stream;
        ASSERT_EQ(exporter->Export(stream), 0) << type;
        const std::string text = stream.Text();
        if (type == CT_GeoJson || type == CT_Nmea) {
            // GeoJSON prints the longitude in degrees as 11.5166667000, which contains the piece
            // once. NMEA prints it as 01131.0000, so the piece cannot occur.
            EXPECT_EQ(Count(text, "11.5166667"), type == CT_GeoJson ? 1u : 0u);
            continue;
        }
        // The GPX pattern includes the closing metadata tag because every track point has a time
        // element as well.
        const std::regex stamp(type == CT_Gpx ? "<time>([^<]*)</time>\n</metadata>" : "Creation Date: ([^<]*)</B>");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(text, m, stamp)) << text;
        const long at = ISO8601StrToLongTimestamp(pz::StringW(pz::StringA(m.str(1).c_str())), true);
        // The head's time has whole seconds only, so the lower bound is cut to seconds too:
        // ...645678 becomes ...645000. The upper bound needs no such step, as cutting can only
        // make the stamp earlier.
        EXPECT_GE(at, before.GetLongTimeStamp() / 1000 * 1000) << m.str(1);
        EXPECT_LE(at, after.GetLongTimeStamp()) << m.str(1);
    }
}

TEST_F(LogExporterTest, ExportResultsAndTheOneWrite)
{
    // The name is the folder's path with a suffix, so the file lies beside the folder and does not
    // need it to exist.
    const std::string junk = m_folder.Path() + "-junk.xq";
    {
        std::FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fputs("not a recording at all", f);
        std::fclose(f);
    }
    // An unreadable recording leaves the stream as it was.
    for (const std::string& path : {std::string("/nonexistent/trip.xq"), junk}) {
        // Covers the five types the factory accepts, for a missing file and for one that is not a
        // recording.
        for (int type = 1; type <= 5; ++type) {
            pz::shared_ptr<ILogExporter> exporter =
                ILogExporter::CreateExporter(qortest::RecordsFolder::Wide(path), EConverterType(type));
            CountingStream stream;
            // Earlier content makes it visible if a failed export clears or overwrites the stream;
            // the counter is then reset so that this write is not counted.
            stream.Write("kept", 4);
            stream.m_writes = 0;
            // -2 is the result for a recording that cannot be read, the same for every format.
            EXPECT_EQ(exporter->Export(stream), -2) << path << " " << type;
            EXPECT_EQ(stream.m_writes, 0);
            EXPECT_EQ(stream.Text(), "kept");
        }
    }
    std::remove(junk.c_str());

    // Result 2 means the recording was read but held nothing the format can print. It occurs for
    // NMEA and CSV, which have no head; GPX, KML and GeoJSON still give a valid empty document and
    // 0. A battery record alone is nothing to print for CSV, while a single acceleration, rotation
    // or frame is enough.
    const struct {
        const char* name;
        std::string records;
        EConverterType type;
        int result;
    } cases[] = {
        {"nmea without positions", "acceleration 1000 1 2 3\ncamera 2000 640 480\n", CT_Nmea, 2},
        {"csv of a battery alone", "battery 1000 80\nbattery 2000 79\n", CT_Csv, 2},
        {"csv of an acceleration", "battery 1000 80\nacceleration 1500 1 2 3\n", CT_Csv, 0},
        {"csv of a rotation", "rotation 1500 1 2 3\n", CT_Csv, 0},
        {"csv of a frame", "camera 1500 640 480\n", CT_Csv, 0},
        {"gpx without positions", "acceleration 1000 1 2 3\n", CT_Gpx, 0},
        {"kml without positions", "acceleration 1000 1 2 3\n", CT_Kml, 0},
        {"geojson without positions", "acceleration 1000 1 2 3\n", CT_GeoJson, 0},
        {"nmea of a position", Fix(48.1, 11.5), CT_Nmea, 0},
    };
    for (const auto& c : cases) {
        const Exported out = ExportRecords(c.records, c.type);
        EXPECT_EQ(out.m_result, c.result) << c.name;
        // The text goes out in a single write, and that write takes place even when the text is
        // empty.
        EXPECT_EQ(out.m_writes, 1) << c.name;
        // Empty text and result 2 must come together; neither may occur without the other.
        EXPECT_EQ(out.m_text.empty(), c.result == 2) << c.name;
    }
}

TEST_F(LogExporterTest, NmeaSentencesOfAPosition)
{
    const Exported out = ExportRecords(Fix(48.1173, 11.5166667), CT_Nmea);
    ASSERT_EQ(out.m_result, 0);
    // 48.1173 degrees is 48 degrees and 0.1173 * 60 = 7.038 minutes, printed as 4807.0380. The
    // speed of 10 m/s appears as 19.438 knots, and the date is written day, month, year as 020124.
    EXPECT_EQ(out.m_text, "$GPGGA,030405.678,4807.0380,N,01131.0000,E,1,03,0.9,545.4,M,,,,0000*0C\n"
                          "$GPRMC,030405.678,A,4807.0380,N,01131.0000,E,19.438,,020124,,*16\n");
}

// Two sentences per position, each with the XOR of its characters between "$" and "*".
TEST_F(LogExporterTest, NmeaAnglesHemispheresAndChecksums)
{
    // The signs choose the letters, and zero falls on the S and W side. -33.5 gives 3330.0000,S.
    // 48.9999999 has 59.999994 minutes, which print as 60.0000 and must become 4900.0000 rather
    // than 4860.0000, while 7.999999 has 59.99994 minutes and stays at 59.9999.
    const struct {
        double lat, lon;
        const char* latText;
        const char* lonText;
    } cases[] = {
        {-33.5, -70.25, "3330.0000,S", "07015.0000,W"},
        {5.1, 0.0, "0506.0000,N", "00000.0000,W"},
        {0.0, 179.999, "0000.0000,S", "17959.9400,E"},
        // Minutes that round to 60 carry into the degrees.
        {48.9999999, 11.99999999, "4900.0000,N", "01200.0000,E"},
        {-0.99999999, -179.999999999, "0100.0000,S", "18000.0000,W"},
        {12.00000001, 7.999999, "1200.0000,N", "00759.9999,E"},
    };
    // All cases go into one recording, one second apart, so that the sentences come out in the
    // order of the table.
    std::string records;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        records += Fix(cases[i].lat, cases[i].lon, 1704164645678L + 1000L * long(i));
    const Exported out = ExportRecords(records, CT_Nmea);
    ASSERT_EQ(out.m_result, 0);
    const std::vector<std::string> lines = Lines(out.m_text);
    ASSERT_EQ(lines.size(), 2 * (sizeof cases / sizeof cases[0]));
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const auto& c = cases[i / 2];
        EXPECT_EQ(line.compare(0, 7, i % 2 ? "$GPRMC," : "$GPGGA,"), 0) << line;
        // The commas on both sides make the search match whole fields, so a surplus leading digit
        // would not go unnoticed.
        const std::string angles = std::string(",") + c.latText + "," + c.lonText + ",";
        EXPECT_NE(line.find(angles), std::string::npos) << line << " wants " << angles;
        const size_t star = line.find('*');
        // Exactly two characters may follow the star, and the line feed has already been taken off
        // by Lines.
        ASSERT_EQ(star, line.size() - 3) << line;
        unsigned sum = 0;
        // Starts at 1 to leave out the "$" and stops before the star. XOR of single bytes stays
        // below 256, so two hex digits always hold the sum.
        for (size_t k = 1; k < star; ++k)
            sum ^= static_cast<unsigned char>(line[k]);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", sum);
        EXPECT_EQ(line.substr(star + 1), hex) << line;
    }
}

// A position's 10 m/s is printed as 36.00 km/h, and the other values are rounded to five decimals,
// so 1e-6 becomes 0.00000 and 3.000004 becomes 3.00000. The battery record leaves no line, and a
// frame has its time only, without the image size.
TEST_F(LogExporterTest, CsvLinesPerKind)
{
    const Exported out = ExportRecords(Fix(48.1173, 11.5166667) +
                                           "acceleration 1704164646000 0.125 -9.80665 1e-6\n"
                                           "rotation 1704164647000 -0.5 0.25 3.000004\n"
                                           "battery 1704164648000 80\n"
                                           "camera 1704164649000 640 480\n",
                                       CT_Csv);
    ASSERT_EQ(out.m_result, 0);
    EXPECT_EQ(out.m_text, "POSITION;timestamp=1704164645678;lat=48.11730;lon=11.51667;alt=545.40000;speed=36.00\n"
                          "ACCELERATION;timestamp=1704164646000;x=0.12500;y=-9.80665;z=0.00000\n"
                          "ROTATION;timestamp=1704164647000;x=-0.50000;y=0.25000;z=3.00000\n"
                          "FRAME;timestamp=1704164649000;\n");

    // Leaves out acceleration and rotation to show that the battery record between two printed
    // kinds gives neither a line nor an empty one.
    const Exported two = ExportRecords(Fix(48.1173, 11.5166667) + "battery 1704164648000 80\ncamera 1704164649000 640 480\n", CT_Csv);
    const std::vector<std::string> lines = Lines(two.m_text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].compare(0, 9, "POSITION;"), 0);
    EXPECT_EQ(lines[1], "FRAME;timestamp=1704164649000;");
}

// TIME is the mark that WithoutHeadTime puts in place of the changing time. The head ends with the
// first segment already open, so even an export without points has one.
const char* const kGpxHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\">\n"
                             "<metadata>\n  <link href = \"https://maps.example.test/info\">\n"
                             "    <text>Pellucor Navigation &amp; Maps</text>\n  </link>\n"
                             "  <time>TIME</time>\n"
                             "</metadata>\n"
                             "  <trk>\n    <trkseg>\n";
// Closes the segment that is open at the end, whether or not it holds points.
const char* const kGpxTail = "    </trkseg>\n  </trk>\n</gpx>\n";

TEST_F(LogExporterTest, GpxDocumentOfOnePositionAndOfNone)
{
    // An acceleration keeps the recording readable while giving no position, so head and tail meet
    // directly.
    const Exported none = ExportRecords("acceleration 1000 1 2 3\n", CT_Gpx);
    ASSERT_EQ(none.m_result, 0);
    EXPECT_EQ(WithoutHeadTime(none.m_text, "<time>", "</time>"), std::string(kGpxHead) + kGpxTail);

    const Exported one = ExportRecords(Fix(48.1173, -11.5166667), CT_Gpx);
    ASSERT_EQ(one.m_result, 0);
    // The pattern reaches to the closing metadata tag so that the head's time is replaced and the
    // point's stays to be compared. That one loses its 678 milliseconds. The expected hdop 0.9 and
    // vdop 1.5 are a fifth of the accuracies 4.5 and 7.5 in the record.
    EXPECT_EQ(WithoutHeadTime(one.m_text, "<time>", "</time>\n</metadata>"),
              std::string(kGpxHead) +
                  "      <trkpt lat=\"48.11730000\" lon=\"-11.51666670\">\n"
                  "        <ele>545.400</ele>\n"
                  "        <time>2024-01-02T03:04:05Z</time>\n"
                  "        <speed>10.00000</speed>\n"
                  "        <hdop>0.90000</hdop>\n"
                  "        <vdop>1.50000</vdop>\n"
                  "      </trkpt>\n" +
                  kGpxTail);
}

// Track points per segment, in order.
std::vector<size_t> GpxSegments(const std::string& text)
{
    std::vector<size_t> segments;
    for (size_t at = text.find("<trkseg>\n"); at != std::string::npos; at = text.find("<trkseg>\n", at + 1)) {
        const size_t end = text.find("</trkseg>", at);
        // Counts between this segment's opening and its own closing tag, so points of later
        // segments are not included.
        segments.push_back(Count(text.substr(at, end - at), "<trkpt "));
    }
    return segments;
}

TEST_F(LogExporterTest, GpxSegmentsCloseAfter51PointsThenEvery50)
{
    // The 51st point closes the first segment and at once opens the next, so exactly 51 points
    // leave an empty second one. After that each 50 points do the same: 101 = 51 + 50 ends with an
    // empty third segment, and 102 puts one point there.
    const struct {
        int points;
        std::vector<size_t> segments;
    } cases[] = {
        {1, {1}}, {50, {50}}, {51, {51, 0}}, {52, {51, 1}}, {101, {51, 50, 0}}, {102, {51, 50, 1}},
    };
    for (const auto& c : cases) {
        const Exported out = ExportRecords(Positions(c.points), CT_Gpx);
        ASSERT_EQ(out.m_result, 0);
        EXPECT_EQ(GpxSegments(out.m_text), c.segments) << c.points;
        // Compares only the last characters, as many as the tail has, to show that the document
        // closes the same way after an empty segment.
        EXPECT_EQ(out.m_text.compare(out.m_text.size() - std::string(kGpxTail).size(), std::string::npos, kGpxTail), 0);
    }
}

// Runs up to the opened coordinates element, so the first line string exists before any point is
// seen. The time is again replaced by TIME, and the address appears twice, as link target and as
// link text.
const char* const kKmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://earth.google.com/kml/2.0\">\n"
    "  <Document>\n    <name>Tracks</name>\n    <open>1</open>\n"
    "  <description>\n"
    "  <![CDATA[<TABLE>\n"
    "    <TR><TD><B>Created By:</B>Pellucor Navigation &amp; Maps</TD></TR>\n"
    "    <TR><TD><B>Creation Date: TIME</B></TD></TR>\n"
    "    <TR><TD><B>For More Information:</B><a href = \"https://maps.example.test/info\">"
    "https://maps.example.test/info</a></TD></TR></TABLE>]]>\n"
    "  </description>\n"
    "  <Folder>\n    <name>GPS data</name>\n    <open>1</open>\n"
    "    <Placemark>\n      <name>Track</name>\n      <visibility>1</visibility>\n"
    "      <Style>\n      <LineStyle>\n"
    "        <color>C0FFA040</color>\n        <width>5.0</width>\n"
    "      </LineStyle>\n      </Style>\n"
    "      <MultiGeometry>\n"
    "      <LineString>\n      <extrude>false</extrude>\n      <tessellate>true</tessellate>\n"
    "        <altitudeMode>clampToGround</altitudeMode>\n      <coordinates>\n";
// Begins by closing the coordinates of the line string that is still open.
const char* const kKmlTail = "        </coordinates>\n      </LineString>\n      </MultiGeometry>\n    </Placemark>\n"
                             "  </Folder>\n  </Document>\n</kml>\n";

TEST_F(LogExporterTest, KmlDocumentOfOnePosition)
{
    const Exported out = ExportRecords(Fix(-48.1173, 11.5166667), CT_Kml);
    ASSERT_EQ(out.m_result, 0);
    // KML wants the longitude first, then the latitude and the altitude, so the two angles are
    // swapped against the order in the record.
    EXPECT_EQ(WithoutHeadTime(out.m_text, "Creation Date: ", "</B>"),
              std::string(kKmlHead) + "        11.51666670,-48.11730000,545.40000000\n" + kKmlTail);
}

// Points per line string, in order.
std::vector<size_t> KmlLineStrings(const std::string& text)
{
    std::vector<size_t> strings;
    for (size_t at = text.find("<coordinates>\n"); at != std::string::npos; at = text.find("<coordinates>\n", at + 1)) {
        const size_t end = text.find("</coordinates>", at);
        // Each point takes one line. The opening tag's own line feed is counted too and is taken
        // off again: one point gives two feeds and so 1.
        strings.push_back(Count(text.substr(at, end - at), "\n") - 1);
    }
    return strings;
}

TEST_F(LogExporterTest, KmlLineStringsHold15001Points)
{
    // As with GPX segments, the point that fills a line string also opens the next: 15001 points
    // leave an empty second string, and 15002 put one point into it.
    const struct {
        int points;
        std::vector<size_t> strings;
    } cases[] = {{0, {0}}, {15000, {15000}}, {15001, {15001, 0}}, {15002, {15001, 1}}};
    for (const auto& c : cases) {
        // One track command makes all the points, 100 ms apart. Its end time is not itself a
        // point: for 15000 points it runs from 1000 to 1501000, which is 15000 steps. With 0
        // points an acceleration stands in so that there is something to record.
        const Exported out = ExportRecords(c.points ? "track 1000 " + std::to_string(1000 + 100 * c.points) +
                                                          " 100 48.1 11.5 0.00001 0.00001\n"
                                                    : "acceleration 1000 1 2 3\n",
                                           CT_Kml);
        ASSERT_EQ(out.m_result, 0);
        EXPECT_EQ(KmlLineStrings(out.m_text), c.strings) << c.points;
        // Every line string, including those opened in mid-track, must repeat the whole opening
        // with the same settings as the first.
        EXPECT_EQ(Count(out.m_text, "      <LineString>\n      <extrude>false</extrude>\n      <tessellate>true</tessellate>\n"
                                    "        <altitudeMode>clampToGround</altitudeMode>\n      <coordinates>\n"),
                  c.strings.size());
        EXPECT_EQ(out.m_text.compare(out.m_text.size() - std::string(kKmlTail).size(), std::string::npos, kKmlTail), 0);
    }
}

TEST_F(LogExporterTest, GeoJsonFeaturesNumberedFromOne)
{
    // The four lines before the first feature; the line count and the indexes further down rest on
    // this number.
    const std::string head = "{\n\"type\":\"FeatureCollection\",\n\"name\":\"track_points\",\n\"features\":[\n";
    const Exported none = ExportRecords("acceleration 1000 1 2 3\n", CT_GeoJson);
    // The closing part starts with the line feed that would end the last feature, so without
    // features an empty line remains.
    EXPECT_EQ(none.m_text, head + "\n]\n}\n");

    // The second and third fix bring negative angles, a large and a negative altitude and a speed
    // of zero.
    const Exported out = ExportRecords(Fix(48.1173, 11.5166667) + Fix(-1.5, -2.25, 1704164646000L, 1e3, 0.5) +
                                           Fix(0.5, 0.25, 1704164647000L, -5, 0),
                                       CT_GeoJson);
    ASSERT_EQ(out.m_result, 0);
    // The coordinates are longitude first and have ten decimals, while the other measured values
    // have five. Only the point's number grows with each feature.
    const std::string feature1 =
        "{ \"type\" : \"Feature\", \"properties\" : { \"track_id\" : 0, \"track_seg_id\" : 0, \"track_seg_point_id\" : 1, "
        "\"ele\" : 545.40000, \"time\" : \"2024-01-02T03:04:05Z\", \"speed\" : 10.00000, \"speedUnit\" : \"m/s\", "
        "\"course\" : 123.50000, \"courseAcc\" : 1.50000, \"fixQuality\" : 3, \"horizontalAcc\" : 4.50000, "
        "\"speedAcc\" : 0.25000, \"verticalAcc\" : 7.50000 },"
        "\"geometry\" : { \"type\" : \"Point\", \"coordinates\" : [11.5166667000,48.1173000000] } }";
    // Compared without the comma behind the feature, which depends on whether another one follows.
    ASSERT_EQ(out.m_text.compare(0, head.size() + feature1.size(), head + feature1), 0) << out.m_text;
    const std::vector<std::string> lines = Lines(out.m_text);
    // Four lines of head, three features and the two closing brackets.
    ASSERT_EQ(lines.size(), 4u + 3u + 2u);
    EXPECT_EQ(lines[4], feature1 + ",");
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(lines[4 + i].find("\"track_seg_point_id\" : " + std::to_string(i + 1) + ","), std::string::npos);
        // Features are separated by commas, and one after the last would make the JSON invalid, so
        // the third line must end with its own brace.
        EXPECT_EQ(lines[4 + i].back(), i < 2 ? ',' : '}') << lines[4 + i];
    }
    EXPECT_NE(lines[5].find("\"ele\" : 1000.00000, \"time\" : \"2024-01-02T03:04:06Z\", \"speed\" : 0.50000,"),
              std::string::npos);
    EXPECT_NE(lines[5].find("\"coordinates\" : [-2.2500000000,-1.5000000000]"), std::string::npos);
    EXPECT_EQ(out.m_text.substr(out.m_text.size() - 5), "\n]\n}\n");
}

// Values far outside any real trip print in full, not cut at a piece's length.
TEST_F(LogExporterTest, ExtremeValuesPrintWhole)
{
    char huge[400];
    // 1e300 has 301 digits before the point, so the text with five decimals has 307 characters and
    // fits into the buffer.
    std::snprintf(huge, sizeof huge, "%.5f", 1e300);
    const Exported json = ExportRecords(Fix(48.1, 11.5, 1704164645000L, 1e300, 1e300), CT_GeoJson);
    EXPECT_NE(json.m_text.find(std::string("\"ele\" : ") + huge + ", \"time\""), std::string::npos);
    // What follows the long values must be intact too: the coordinates and the whole closing part.
    EXPECT_NE(json.m_text.find("\"coordinates\" : [11.5000000000,48.1000000000] } }\n]\n}\n"), std::string::npos);

    // NMEA prints the altitude with one decimal. The fields behind it up to the star belong to the
    // searched text, so a sentence cut off after the number would fail.
    std::snprintf(huge, sizeof huge, "%.1f,M,,,,0000*", 1e300);
    const Exported nmea = ExportRecords(Fix(48.1, 11.5, 1704164645000L, 1e300), CT_Nmea);
    EXPECT_NE(nmea.m_text.find(huge), std::string::npos);
    // The long altitude must not cost the position its second sentence.
    EXPECT_EQ(Count(nmea.m_text, "\n"), 2u);
}

// The time functions need neither recordings nor an address, so this fixture adds nothing to the
// platform's own set-up.
class LogExportTime : public qortest::PlatformTest {};

TEST_F(LogExportTime, Iso8601Texts)
{
    EXPECT_EQ(pz::StringA(ConvertTimeToISO8601(0)).GetString(), std::string("1970-01-01T00:00:00Z"));
    EXPECT_EQ(pz::StringA(ConvertTimeToISO8601(1704164645678L)).GetString(), std::string("2024-01-02T03:04:05Z"));
    // The 29th of February exists in 2000 because the year is divisible by 400. The 999
    // milliseconds are cut off, not rounded up to the next second.
    EXPECT_EQ(pz::StringA(ConvertTimeToISO8601(951782400999L)).GetString(), std::string("2000-02-29T00:00:00Z"));

    // Text that is not a full date and time reads as 0, a date alone included, which a caller
    // cannot tell from the start of 1970. A fraction of a second is accepted but dropped, so
    // 05.678 gives the same value as 05.
    const struct {
        const char16_t* text;
        long ms;
    } cases[] = {
        {u"", 0},
        {u"yesterday", 0},
        {u"2024-01-02", 0},
        {u"2024-01-02T03:04:05Z", 1704164645000L},
        {u"2024-01-02T03:04:05.678Z", 1704164645000L},
        {u"1970-01-01T00:00:00Z", 0},
        {u"2000-02-29T23:59:59Z", 951868799000L},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ISO8601StrToLongTimestamp(pz::StringW(c.text), true), c.ms) << pz::StringA(c.text).GetString();
    // A damaged record's time beyond the microsecond clock reads as its nearest end.
    const long limit = (std::numeric_limits<long>::max() / 1000000 - 1) * 1000;
    // The limit is the number of whole seconds that fit into a long as microseconds, less one,
    // turned back into milliseconds. Both calls must give the same text, so the largest long is
    // held at that limit instead of overflowing.
    EXPECT_EQ(pz::StringA(ConvertTimeToISO8601(std::numeric_limits<long>::max())).GetString(),
              std::string(pz::StringA(ConvertTimeToISO8601(limit)).GetString()));
    // The lower end is the same distance from 1970 in the other direction.
    EXPECT_EQ(pz::StringA(ConvertTimeToISO8601(std::numeric_limits<long>::min())).GetString(),
              std::string(pz::StringA(ConvertTimeToISO8601(-limit)).GetString()));
    // Read as local time, a UTC text moves by the present zone offset.
    EXPECT_EQ(ISO8601StrToLongTimestamp(pz::StringW(u"2024-01-02T03:04:05Z"), false),
              1704164645000L + long(pz::Time::GetTimeZone()) * 60000L);
}

} // namespace LogExporters_test
} // namespace
